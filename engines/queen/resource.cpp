#include "engines/queen/resource.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"

#include <stdio.h>
#include <string.h>

namespace Queen {

namespace {

const char *const kTableFilename = "queen.tbl";
const int kEntryRecordSize = 21;

struct ReleaseRow {
	const char *version;
	uint8 tableVersion;
	uint32 tableOffset;
	uint32 dataFileSize;
};

const ReleaseRow kReleases[] = {
	{ "PEM10", 1, 8, 22677657 },
	{ "CEM10", 1, 22606, 190787021 },
	{ "PFM10", 1, 183699, 22157304 },
	{ "CFM10", 1, 206213, 186689095 },
	{ "PGM10", 1, 367306, 22240013 },
	{ "CGM10", 1, 389799, 217648975 },
	{ "PIM10", 1, 550577, 22461366 },
	{ "CIM10", 1, 573154, 190795582 },
	{ "CSM10", 1, 734268, 190730602 },
	{ "CHM10", 1, 895361, 190705558 },
	{ "PE100", 1, 1056454, 3724538 },
	{ "PE100", 1, 1059711, 3732177 },
	{ "PEint", 1, 1062968, 1915913 },
	{ "aEM10", 2, 1064734, 351775 },
	{ "CE101", 2, 1080717, 563335 },
	{ "PE100", 2, 1083092, 597032 }
};

const int kAmigaDemoRow = 14;
const int kAmigaInterviewRow = 15;

// The entries of the English floppy release that are known here: its first
// and its last files. Without "queen.tbl" that release runs on these alone;
// a packed file outside this list is reported missing by whoever asks.
ResourceEntry kBuiltinPEM10Table[] = {
	{ "1000SSSS.SB", 1, 0, 10238 },
	{ "1001SSSS.SB", 1, 10238, 31480 },
	{ "1002SSSS.SB", 1, 41718, 18914 },
	{ "ZOMBIE.ACT", 1, 22639621, 30954 },
	{ "ZOMBIE1.DOG", 1, 22670575, 3946 },
	{ "ZOMBIE2.DOG", 1, 22674521, 3136 }
};

// Offset of the version id inside QUEEN.JAS, which differs per kind of release.
uint32 jasVersionOffset(const DetectedGameVersion &version) {
	if (version.features & GF_DEMO)
		return 72104;
	if (version.features & GF_INTERVIEW)
		return 3320;
	return 74884;
}

bool languageFromLetter(char letter, int32 *language) {
	switch (letter) {
	case 'E':
		*language = Common::EN_ANY;
		if (Common::parseLanguage(Common::ConfigManager::instance().get("language")) == Common::RU_RUS)
			*language = Common::RU_RUS;
		return true;
	case 'F': *language = Common::FR_FRA; return true;
	case 'G': *language = Common::DE_DEU; return true;
	case 'H': *language = Common::HB_ISR; return true;
	case 'I': *language = Common::IT_ITA; return true;
	case 'S': *language = Common::ES_ESP; return true;
	default: return false;
	}
}

int compareEntryName(const char *name, const ResourceEntry &entry) {
	return strcmp(name, entry.filename);
}

} // End of anonymous namespace

Resource::Resource()
	: _currentResourceFileNum(1), _numEntries(0), _resourceTable(0), _builtinTable(false) {
	memset(&_version, 0, sizeof(_version));
	if (!_resourceFile.open("queen.1c") && !_resourceFile.open("queen.1"))
		error("Could not open resource file 'queen.1[c]'");
	if (!identifyRelease(&_version, &_resourceFile, true))
		error("Unable to detect game version");

	// The data file's name as it was found, for the messages.
	const Common::String dataFileName(_resourceFile.name());
	if (_version.features & GF_REBUILT) {
		_resourceFile.seek(13);
		_resourceTable = readTableEntries(&_resourceFile, &_numEntries);
		// The entries' data follows the table in the same file: an entry
		// that reaches past its end means the file lost its end.
		checkTable(dataFileName.c_str(), _resourceFile.pos(), true);
		_tableName = dataFileName;
	} else {
		readTableFile(_version.queenTblVersion, _version.queenTblOffset);
	}

	checkJASVersion();
	debug(5, "Detected game version: %s, which has %d resource entries", _version.str, _numEntries);
}

Resource::~Resource() {
	_resourceFile.close();
	if (!_builtinTable)
		delete[] _resourceTable;
}

ResourceEntry *Resource::findEntry(const char *filename) {
	assert(filename[0] && strlen(filename) < 14);
	char name[14];
	strcpy(name, filename);
	for (char *p = name; *p; ++p)
		if (*p >= 'a' && *p <= 'z')
			*p -= 'a' - 'A';

	// The tables are sorted by name in byte order.
	int low = 0, high = _numEntries - 1;
	while (low <= high) {
		int mid = (low + high) / 2;
		int cmp = compareEntryName(name, _resourceTable[mid]);
		if (cmp == 0)
			return &_resourceTable[mid];
		if (cmp < 0)
			high = mid - 1;
		else
			low = mid + 1;
	}
	// A table from a file that is not sorted still finds its names.
	for (int i = 0; i < _numEntries; ++i)
		if (compareEntryName(name, _resourceTable[i]) == 0)
			return &_resourceTable[i];
	return 0;
}

uint8 *Resource::loadFile(const char *filename, uint32 skipBytes, uint32 *size) {
	debug(7, "Resource::loadFile('%s')", filename);
	ResourceEntry *re = findEntry(filename);
	if (!re) {
		// The game asks for names from its own tables; a damaged table must
		// not end the game.
		warning("Resource::loadFile('%s'): the data file holds no such entry", filename);
		if (size)
			*size = 0;
		return 0;
	}
	if (skipBytes > re->size) {
		warning("Resource::loadFile('%s'): entry of %u bytes is shorter than its %u-byte header", filename, re->size, skipBytes);
		return 0;
	}
	uint32 sz = re->size - skipBytes;
	seekEntry(re->bundle, re->offset + skipBytes);
	if (re->offset > _resourceFile.size() || _resourceFile.size() - re->offset < re->size) {
		warning("Resource::loadFile('%s'): entry reaches past the end of its data file", filename);
		return 0;
	}
	uint8 *dstBuf = new uint8[sz ? sz : 1];
	if (_resourceFile.read(dstBuf, sz) != sz) {
		warning("Resource::loadFile('%s') failed to read", filename);
		delete[] dstBuf;
		return 0;
	}
	if (size)
		*size = sz;
	return dstBuf;
}

void Resource::loadTextFile(const char *filename, Common::StringList &stringList) {
	debug(7, "Resource::loadTextFile('%s')", filename);
	ResourceEntry *re = findEntry(filename);
	assert(re != NULL);
	seekEntry(re->bundle, re->offset);
	// The window ends the last line at the entry's end even without a line end.
	Common::SeekableSubReadStream stream(&_resourceFile, re->offset, re->offset + re->size);
	char buf[512];
	while (stream.readLine(buf, sizeof(buf)))
		stringList.push_back(buf);
}

Common::File *Resource::openSoundEntry(const char *filename, uint32 *size) {
	assert(strstr(filename, ".SB") != NULL || strstr(filename, ".AMR") != NULL || strstr(filename, ".INS") != NULL);
	ResourceEntry *re = findEntry(filename);
	if (!re)
		return 0;
	seekEntry(re->bundle, re->offset);
	if (re->offset > _resourceFile.size() || _resourceFile.size() - re->offset < re->size) {
		warning("Resource::openSoundEntry('%s'): entry reaches past the end of its data file", filename);
		return 0;
	}
	*size = re->size;
	return &_resourceFile;
}

void Resource::seekEntry(uint8 bundle, uint32 offset) {
	if (_currentResourceFileNum != bundle) {
		debug(7, "Opening resource file %d, current %d", bundle, _currentResourceFileNum);
		_resourceFile.close();
		char name[20];
		snprintf(name, sizeof(name), "queen.%d", bundle);
		if (!_resourceFile.open(name))
			error("Could not open resource file '%s'", name);
		_currentResourceFileNum = bundle;
	}
	_resourceFile.seek(offset);
}

bool Resource::identifyRelease(DetectedGameVersion *ver, Common::File *f, bool lettersFatal) {
	memset(ver, 0, sizeof(DetectedGameVersion));
	f->seek(0);
	uint32 tag = f->readUint32BE();
	if (!f->ioFailed() && tag == MKTAG('Q', 'T', 'B', 'L')) {
		f->read(ver->str, 6);
		ver->str[5] = '\0';
		f->seek(2, SEEK_CUR);
		ver->compression = f->readByte();
		if (f->ioFailed()) {
			warning("Truncated header in the rebuilt data file");
			return false;
		}
		ver->features = GF_REBUILT;
	} else {
		uint32 size = f->size();
		int row = -1;
		for (int i = 0; i < ARRAYSIZE(kReleases); ++i) {
			if (kReleases[i].dataFileSize == size) {
				row = i;
				break;
			}
		}
		if (row < 0) {
			warning("Unknown/unsupported DUZUR version");
			return false;
		}
		strcpy(ver->str, kReleases[row].version);
		ver->queenTblVersion = kReleases[row].tableVersion;
		ver->queenTblOffset = kReleases[row].tableOffset;
		// The Amiga demo and interview ids do not follow the letter scheme.
		if (row == kAmigaDemoRow || row == kAmigaInterviewRow) {
			ver->features |= (row == kAmigaDemoRow ? GF_DEMO : GF_INTERVIEW) | GF_FLOPPY;
			ver->language = Common::EN_ANY;
			ver->platform = Common::kPlatformAmiga;
			return true;
		}
	}

	if (!languageFromLetter(ver->str[0] ? ver->str[1] : 0, &ver->language)) {
		if (lettersFatal)
			error("Invalid language id '%c'", ver->str[1]);
		warning("Invalid language id '%c'", ver->str[1]);
		return false;
	}
	switch (ver->str[0]) {
	case 'P':
		ver->features |= GF_FLOPPY;
		ver->platform = Common::kPlatformPC;
		break;
	case 'a':
		ver->features |= GF_FLOPPY;
		ver->platform = Common::kPlatformAmiga;
		break;
	case 'C':
		ver->features |= GF_TALKIE;
		ver->platform = Common::kPlatformPC;
		break;
	default:
		if (lettersFatal)
			error("Invalid platform id '%c'", ver->str[0]);
		warning("Invalid platform id '%c'", ver->str[0]);
		return false;
	}
	if (strcmp(ver->str + 2, "100") == 0 || strcmp(ver->str + 2, "101") == 0)
		ver->features |= GF_DEMO;
	else if (strcmp(ver->str + 2, "int") == 0)
		ver->features |= GF_INTERVIEW;
	return true;
}

ResourceEntry *Resource::readTableEntries(Common::SeekableReadStream *stream, int *count) {
	*count = 0;
	uint16 num = stream->readUint16BE();
	if (stream->ioFailed() || stream->eos() || num == 0)
		return 0;
	uint32 available = stream->size() > stream->pos() ? stream->size() - stream->pos() : 0;
	if ((uint32)num * kEntryRecordSize > available)
		return 0;
	ResourceEntry *table = new ResourceEntry[num];
	for (int i = 0; i < num; ++i) {
		ResourceEntry *re = &table[i];
		stream->read(re->filename, 12);
		re->filename[12] = '\0';
		re->bundle = stream->readByte();
		re->offset = stream->readUint32BE();
		re->size = stream->readUint32BE();
	}
	if (stream->ioFailed()) {
		delete[] table;
		return 0;
	}
	*count = num;
	return table;
}

void Resource::checkTable(const char *tableName, uint32 dataStart, bool tableInDataFile) {
	if (!_resourceTable)
		error("%s has a damaged entry table", tableName);

	const uint32 dataFileSize = _resourceFile.size();
	bool pastTheEnd = false;
	for (int i = 0; i < _numEntries; ++i) {
		const ResourceEntry &re = _resourceTable[i];
		// Names are printable text without blanks; anything else is a
		// table read from the wrong place, or bytes of the data.
		bool nameIsText = re.filename[0] != 0;
		for (const char *p = re.filename; *p; ++p)
			nameIsText = nameIsText && *p > ' ' && *p <= '~';
		if (!nameIsText || re.offset < dataStart)
			error("%s has a damaged entry table", tableName);
		if (re.bundle == _currentResourceFileNum && (re.offset > dataFileSize || dataFileSize - re.offset < re.size))
			pastTheEnd = true;
	}
	if (pastTheEnd)
		error(tableInDataFile ? "%s is truncated" : "%s has a damaged entry table", tableName);
}

void Resource::readTableFile(uint8 version, uint32 offset) {
	Common::File tableFile;
	if (tableFile.open(kTableFilename) && tableFile.readUint32BE() == MKTAG('Q', 'T', 'B', 'L')) {
		uint32 fileVersion = tableFile.readUint32BE();
		if (version > fileVersion)
			error("The game you are trying to play requires version %d of queen.tbl, you have version %d ; please update it", version, fileVersion);
		tableFile.seek(offset);
		_resourceTable = readTableEntries(&tableFile, &_numEntries);
		tableFile.close();
		// The release was known by its data file's exact size, so an entry
		// past its end is the table's fault.
		checkTable(kTableFilename, 0, false);
		_tableName = kTableFilename;
		return;
	}
	if (strcmp(_version.str, "PEM10") == 0) {
		_resourceTable = kBuiltinPEM10Table;
		_numEntries = ARRAYSIZE(kBuiltinPEM10Table);
		_builtinTable = true;
		return;
	}
	error("Could not find tablefile '%s'", kTableFilename);
}

void Resource::checkJASVersion() {
	if (_version.platform == Common::kPlatformAmiga)
		return;
	ResourceEntry *re = findEntry("QUEEN.JAS");
	if (!re) {
		// The few entries known without the table file hold no logic.
		if (_builtinTable)
			error("Could not find tablefile '%s'", kTableFilename);
		error("%s lacks QUEEN.JAS", _tableName.c_str());
	}
	uint32 offset = jasVersionOffset(_version);
	// Six bytes: the id and the zero byte that ends it, which must be there
	// too. One more zero keeps a wrong sixth byte printable.
	char versionStr[7];
	memset(versionStr, 0, sizeof(versionStr));
	if (offset + 6 <= re->size) {
		seekEntry(re->bundle, re->offset + offset);
		_resourceFile.read(versionStr, 6);
	}
	if (memcmp(_version.str, versionStr, 6) != 0)
		error("Verifying game version failed! (expected: '%s', found: '%s')", _version.str, versionStr);
}

} // End of namespace Queen
