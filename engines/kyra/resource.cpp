/*
 * Finds the game's files by name, first as plain files and then in a list of archives searched in
 * the order they were loaded. Archive constructors read the table of a PAK or installer file once
 * into a list of hash, start and size; later accesses open the physical file anew and seek to the
 * entry. Resource owns the archives and fills its list on construction, and an archive may itself
 * be an entry of one opened before it. Closing an archive only hides it from lookups and keeps its
 * table, so loading it again is cheap. A size of 0 stands for "not there" throughout the archive
 * lookups.
 */
#include "engines/kyra/resource.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/fs.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	// The longest entry name a PAK table may hold, and the bytes one table
	// step reads: a name, its end mark and the next offset fit in them.
	kMaxPakNameLength = 59,
	// 59 bytes of name, one end mark and four bytes of offset make exactly 64; the two limits have
	// to change together.
	kPakTableStep = 64
};

const char *const kStaticDataName = "KYRA.DAT";
const char *const kStaticDataMissing = "You're missing the 'KYRA.DAT' file or it got corrupted, (re)get it from the Zivezez website";

// The archives of the first game's speech version, which lists more files
// than it uses; loaded in this order and never closed again.
const char *const kSpeechArchives[] = {
	"ADL.PAK", "CHAPTER1.VRM", "COL.PAK", "FINALE.PAK", "INTRO1.PAK", "INTRO2.PAK",
	"INTRO3.PAK", "INTRO4.PAK", "MISC.PAK", "SND.PAK", "STARTUP.PAK", "XMI.PAK",
	"CAVE.APK", "DRAGON1.APK", "DRAGON2.APK", "LAGOON.APK"
};

// Names and table entries must both be hashed here, or they would not match. An archive whose name
// hash is 0 counts as not loaded.
uint32 hashName(const char *name) {
	return Common::hashStringLowercase(name);
}

// Names come from scripts and tables of the game: a name that could reach
// outside the game directory never reaches the file system. Archives know
// their entries by hash alone, so any name is looked up there.
bool isPlainName(const char *name) {
	if (!name || !*name)
		return false;
	// Two dots are refused anywhere in the name, so "A..B" fails as well, while "ITEMS.TRE"
	// passes.
	if (strchr(name, '/') || strchr(name, '\\') || strchr(name, ':') || strstr(name, ".."))
		return false;
	return true;
}

// The plain-file step of a lookup.
bool openPlainFile(const char *name, Common::File &file) {
	return isPlainName(name) && file.open(name);
}

// A name found nowhere that the plain-file step refused says so.
void warnIfRefused(const char *name) {
	if (!isPlainName(name))
		warning("refusing file name '%s'", name ? name : "");
}

// Reads from the file's current position; the caller frees the result with delete[]. Size 0 still
// gives a buffer of one byte, so that null always means failure.
byte *readEntry(Common::File &file, uint32 size) {
	byte *data = new byte[size ? size : 1];
	if (file.read(data, size) != size || file.ioFailed()) {
		warning("couldn't read %u bytes of '%s'", size, file.name());
		delete[] data;
		return 0;
	}
	return data;
}

} // End of anonymous namespace

// If two entries share a hash, the first one in the table wins. The pointer leads into _files and
// holds only while that list isn't changed.
const ArchiveEntry *ResourceFile::findEntry(uint32 hash) const {
	for (uint i = 0; i < _files.size(); ++i) {
		if (_files[i].nameHash == hash)
			return &_files[i];
	}
	return 0;
}

// On failure _filename stays 0, which is how isValid() tells that the archive can't be used.
PAKFile::PAKFile(const char *name, const char *physName, Common::File &file, uint32 size, bool bigEndian)
	: _physOffset(0) {
	if (!file.isOpen()) {
		debug(3, "couldn't open pakfile '%s'\n", name);
		return;
	}
	// Kept as an absolute position in the physical file. For an archive lying at 1000 in an outer
	// one, its entry with start 200 is read at 1200, which works at any depth of nesting.
	const uint32 start = file.pos();
	if (!readTable(file, size, bigEndian)) {
		warning("PAK file '%s' is corrupted", name);
		_files.clear();
		return;
	}
	_open = true;
	_filename = hashName(name);
	_physfile = physName;
	_physOffset = start;
}

// The table begins with the start of the first entry; then follow a name, its end mark and the
// start of the next entry, which is also the end of this one. With a first start of 30, "A.B" and
// 50, the entry covers 30 to 50, and the table goes on at 4 + 3 + 1 + 4 = 12.
bool PAKFile::readTable(Common::File &file, uint32 size, bool bigEndian) {
	const uint32 base = file.pos();
	if (size < 4)
		return false;
	uint32 start = bigEndian ? file.readUint32BE() : file.readUint32LE();
	if (file.ioFailed() || size < start)
		return false;

	uint32 tablePos = 4;
	while (tablePos < size) {
		byte step[kPakTableStep];
		// Never more than the archive's own rest, so the table of a nested archive isn't read on
		// into the outer file.
		const uint32 want = MIN<uint32>(kPakTableStep, size - tablePos);
		file.seek(base + tablePos);
		const uint32 got = file.read(step, want);
		// The shortest step is an end mark and four bytes of offset.
		if (got < 5)
			return false;
		// Searching just the bytes read also makes sure that the name handed to hashName() below
		// is terminated.
		const byte *end = (const byte *)memchr(step, 0, got);
		if (!end)
			return false;
		const uint32 nameLength = (uint32)(end - step);
		// An empty name closes the table; an entry reaching up to the archive's end does so too.
		if (nameLength == 0)
			break;
		if (nameLength > kMaxPakNameLength || nameLength + 1 + 4 > got)
			return false;
		const byte *offsetBytes = step + nameLength + 1;
		const uint32 next = bigEndian
			? ((uint32)offsetBytes[0] << 24) | ((uint32)offsetBytes[1] << 16) | ((uint32)offsetBytes[2] << 8) | offsetBytes[3]
			: ((uint32)offsetBytes[3] << 24) | ((uint32)offsetBytes[2] << 16) | ((uint32)offsetBytes[1] << 8) | offsetBytes[0];
		// Starts may not run backwards or past the end; otherwise the size computed below would
		// wrap around. 0 marks the last entry, which extends to the end of the archive.
		if (next != 0 && (next < start || next > size))
			return false;
		const uint32 entryEnd = next ? next : size;
		// Entries without data are left out, as their size of 0 would read as absent anyway.
		if (entryEnd != start) {
			ArchiveEntry entry = { hashName((const char *)step), start, entryEnd - start };
			_files.push_back(entry);
		}
		if (entryEnd == size)
			break;
		start = entryEnd;
		tablePos += nameLength + 1 + 4;
	}
	return true;
}

// Opens the physical file once more for the caller, so handles don't share a position. An unknown
// hash returns false before file is touched.
bool ResourceFile::openEntry(uint32 hash, Common::File &file, const Common::String &physfile, uint32 physOffset) const {
	const ArchiveEntry *entry = findEntry(hash);
	if (!entry)
		return false;
	file.close();
	if (!file.open(physfile))
		return false;
	file.seek(physOffset + entry->start);
	return !file.ioFailed();
}

byte *ResourceFile::readWholeEntry(uint32 hash, const Common::String &physfile, uint32 physOffset) const {
	const ArchiveEntry *entry = findEntry(hash);
	Common::File file;
	if (!entry || !openEntry(hash, file, physfile, physOffset))
		return 0;
	return readEntry(file, entry->size);
}

// Unknown entries give 0, which callers take as "not in this archive".
uint32 ResourceFile::getFileSize(uint32 hash) {
	const ArchiveEntry *entry = findEntry(hash);
	return entry ? entry->size : 0;
}

bool PAKFile::getFileHandle(uint32 hash, Common::File &file) {
	return openEntry(hash, file, _physfile, _physOffset);
}

byte *PAKFile::getFile(uint32 hash) {
	return readWholeEntry(hash, _physfile, _physOffset);
}

// Opens the package directly by name, as Resource has no archive to search at that point.
INSFile::INSFile(const char *name) {
	Common::File file;
	if (!file.open(name)) {
		debug(3, "couldn't open insfile '%s'\n", name);
		return;
	}
	if (!readTable(file)) {
		warning("installer file '%s' is corrupted", name);
		_files.clear();
		return;
	}
	_filename = hashName(name);
	_physfile = name;
	_open = true;
}

// The package has 3 leading bytes, then blocks of a 4-byte length and their data. The first block
// is the name list, so its length is at 3 and its text at 7, and a file under 7 bytes can't be
// valid.
bool INSFile::readTable(Common::File &file) {
	const uint32 fileSize = file.size();
	if (fileSize < 7)
		return false;
	file.seek(3);
	const uint32 listLength = file.readUint32LE();
	if (file.ioFailed() || listLength > fileSize - 7)
		return false;

	// One entry per line ended by CR LF; a backslash starts the name anew.
	Common::String name;
	for (uint32 i = 0; i < listLength; ++i) {
		const byte c = file.readByte();
		if (c == 0x0D) {
			// A carriage return is always followed by its line feed, the
			// list's last one too.
			// Kept as a warning: the package is refused, and a game that needs
			// it stops on its missing files.
			if (i + 1 >= listLength || file.readByte() != 0x0A) {
				warning("Assertion failed %s (%s, %d)", "c == 0x0A", __FILE__, __LINE__);
				return false;
			}
			// Counts the line feed just read, so that i keeps in step with the position in the
			// list.
			++i;
			ArchiveEntry entry = { hashName(name.c_str()), 0, 0 };
			_files.push_back(entry);
			name.clear();
		} else if (c == '\\') {
			// Drops the directory part: "DIR\FOO.PAK" is entered as FOO.PAK.
			name.clear();
		} else {
			name += (char)c;
		}
	}
	if (file.ioFailed())
		return false;

	// Entry k is block k; block 0 is the name list itself.
	uint32 pos = 3;
	// Sizes and starts are filled in by walking the blocks. With a list of 100 bytes, entry 0 gets
	// start 7 and size 100; the next length is at 107 and entry 1 starts at 111.
	for (uint i = 0; i < _files.size(); ++i) {
		if (pos > fileSize - 4)
			return false;
		file.seek(pos);
		const uint32 length = file.readUint32LE();
		pos += 4;
		// Written as a subtraction because pos + length could overflow; pos is at most fileSize
		// here, thanks to the check at the top of the loop.
		if (file.ioFailed() || length > fileSize - pos)
			return false;
		_files[i].start = pos;
		_files[i].size = length;
		pos += length;
	}
	return true;
}

bool INSFile::getFileHandle(uint32 hash, Common::File &file) {
	// The package's starts are positions in the file itself.
	return openEntry(hash, file, _physfile, 0);
}

byte *INSFile::getFile(uint32 hash) {
	return readWholeEntry(hash, _physfile, 0);
}

// The order of loading is the order of searching. The first game needs its static data before
// anything else, and its demo stops there; the third game puts its installer package first, so
// archives inside it can be opened by loadPakFile().
Resource::Resource(KyraEngine *engine) : _engine(engine) {
	const GameVariantFlags &flags = _engine->gameFlags();

	if (flags.gameNumber == kGameKyra1) {
		if (!loadPakFile(kStaticDataName) || !StaticResource::checkKyraDat())
			_engine->fatalWithDialog(kStaticDataMissing);
		if (flags.demo)
			return;
		if (flags.speech)
			loadPakFile("CHAPTER1.VRM");
	}

	if (flags.gameNumber == kGameKyra3) {
		INSFile *installer = new INSFile("WESTWOOD.001");
		if (!installer->isValid()) {
			delete installer;
			error("'WESTWOOD.001' file not found or corrupt");
		}
		_pakfiles.push_back(installer);
	}

	loadArchivesOfGameDirectory();
}

// The list owns its archives, closed ones included.
Resource::~Resource() {
	for (uint i = 0; i < _pakfiles.size(); ++i)
		delete _pakfiles[i];
}

// The first game's speech version takes a fixed list; otherwise the files in the game directory
// whose names end in PAK or APK are loaded, in the order the directory lists them.
void Resource::loadArchivesOfGameDirectory() {
	const GameVariantFlags &flags = _engine->gameFlags();
	const Common::String path = Common::ConfigManager::instance().get("path");
	FilesystemNodeList files;
	if (!FilesystemNode(path).listDir(files, FilesystemNode::kListFilesOnly))
		error("invalid game path '%s'", path.c_str());

	if (flags.gameNumber == kGameKyra1 && flags.speech) {
		for (const char *name : kSpeechArchives)
			loadPakFile(name);
		// Protection makes close() do nothing, so unloadPakFile() can't hide these archives. It
		// covers those loaded earlier too.
		for (uint i = 0; i < _pakfiles.size(); ++i)
			_pakfiles[i]->protect(true);
		return;
	}

	for (uint i = 0; i < files.size(); ++i) {
		const Common::String name = files[i].name();
		Common::String upper = name;
		upper.toUppercase();
		// The FM-Towns music file is read whole by its sound driver.
		if (upper == "TWMUSIC.PAK")
			continue;
		if (upper.hasSuffix("PAK") || upper.hasSuffix("APK")) {
			// The upper-case copy is just for comparing; the file is opened under its name as
			// listed, which matters where the file system tells cases apart.
			if (!loadPakFile(name))
				error("couldn't open pakfile '%s'", name.c_str());
		}
	}

	// Taken out only after the loop has loaded the archives. English drops JMC.PAK, other
	// languages drop EMC.PAK, and so entries both have in common come from the right one.
	if (flags.platform == Common::kPlatformFMTowns) {
		// The FM-Towns release carries the scripts of both languages.
		const uint32 unused = hashName(isEnglish(flags.lang) ? "JMC.PAK" : "EMC.PAK");
		for (uint i = 0; i < _pakfiles.size(); ++i) {
			if (_pakfiles[i]->filename() == unused) {
				delete _pakfiles[i];
				_pakfiles.remove_at(i);
				break;
			}
		}
	}
}

// Finds closed archives as well, which lets loadPakFile() reopen them.
ResourceFile *Resource::findArchive(uint32 hash) const {
	for (uint i = 0; i < _pakfiles.size(); ++i) {
		if (_pakfiles[i]->filename() == hash)
			return _pakfiles[i];
	}
	return 0;
}

// An archive already in the list is just reopened and keeps its place in the search order. A new
// one goes to the end.
bool Resource::loadPakFile(const Common::String &name) {
	ResourceFile *known = findArchive(hashName(name.c_str()));
	if (known) {
		known->open();
		return true;
	}

	Common::File file;
	uint32 size = 0;
	// Looks in the open archives too, so an archive within another can be loaded; the handle then
	// stands at its first byte and size is that of the entry.
	if (!getFileHandle(name.c_str(), &size, file)) {
		if (name.equalsIgnoreCase(kStaticDataName))
			warning("couldn't load file: '%s'", name.c_str());
		else
			error("couldn't load file: '%s'", name.c_str());
		return false;
	}

	// Table offsets are big endian on the Amiga, except in the static data file, whose table is
	// read as little endian on each platform.
	const bool bigEndian = _engine->gameFlags().platform == Common::kPlatformAmiga && !name.equalsIgnoreCase(kStaticDataName);
	const Common::String physName = file.name();
	PAKFile *archive = new PAKFile(name.c_str(), physName.c_str(), file, size, bigEndian);
	// The table has been read by now, and later accesses open the file by its physical name.
	file.close();
	if (!archive->isValid()) {
		delete archive;
		// The static data file's caller tells the player in its dialog.
		if (name.equalsIgnoreCase(kStaticDataName)) {
			warning("'%s' is no valid pak file", name.c_str());
			return false;
		}
		error("'%s' is no valid pak file", name.c_str());
		return false;
	}
	_pakfiles.push_back(archive);
	return true;
}

// The archive stays in the list with its table. Unknown names and protected archives are passed
// over silently.
void Resource::unloadPakFile(const Common::String &name) {
	ResourceFile *archive = findArchive(hashName(name.c_str()));
	if (archive)
		archive->close();
}

// True for a closed archive too, so it doesn't tell whether its entries can be found.
bool Resource::isInPakList(const Common::String &name) const {
	return findArchive(hashName(name.c_str())) != 0;
}

int Resource::findArchiveWithEntry(uint32 hash, uint from, uint32 &size) const {
	for (uint i = from; i < _pakfiles.size(); ++i) {
		if (!_pakfiles[i]->isOpen())
			continue;
		size = _pakfiles[i]->getFileSize(hash);
		if (size)
			return (int)i;
	}
	size = 0;
	return -1;
}

// A plain file takes precedence over an archive entry of the same name. On success file stands at
// the first byte of the data, which in an archive isn't position 0, and reading must be limited to
// size.
bool Resource::getFileHandle(const char *name, uint32 *size, Common::File &file) {
	if (size)
		*size = 0;
	file.close();
	if (openPlainFile(name, file)) {
		if (size)
			*size = file.size();
		return true;
	}
	if (name) {
		const uint32 hash = hashName(name);
		uint32 entrySize = 0;
		// If an archive lists the entry but its physical file can't be opened, the search goes on
		// with the next archive.
		for (int i = findArchiveWithEntry(hash, 0, entrySize); i >= 0; i = findArchiveWithEntry(hash, i + 1, entrySize)) {
			if (_pakfiles[i]->getFileHandle(hash, file)) {
				if (size)
					*size = entrySize;
				return true;
			}
		}
	}
	warnIfRefused(name);
	return false;
}

// Settles on the first match: if reading it fails the result is null, without trying further
// archives as getFileHandle() does.
byte *Resource::fileData(const char *name, uint32 *size) {
	if (size)
		*size = 0;
	Common::File file;
	if (openPlainFile(name, file)) {
		const uint32 fileSize = file.size();
		byte *data = readEntry(file, fileSize);
		if (data && size)
			*size = fileSize;
		return data;
	}
	if (name) {
		const uint32 hash = hashName(name);
		uint32 entrySize = 0;
		const int i = findArchiveWithEntry(hash, 0, entrySize);
		if (i >= 0) {
			byte *data = _pakfiles[i]->getFile(hash);
			if (data && size)
				*size = entrySize;
			return data;
		}
	}
	warnIfRefused(name);
	return 0;
}

// An empty plain file and a missing one both give 0.
uint32 Resource::getFileSize(const char *name) {
	Common::File file;
	if (openPlainFile(name, file))
		return file.size();
	uint32 entrySize = 0;
	if (name && findArchiveWithEntry(hashName(name), 0, entrySize) >= 0)
		return entrySize;
	warnIfRefused(name);
	return 0;
}

// Loads a file that fits into the buffer and fills the rest with zeros. A missing or oversized
// file leaves the buffer untouched, while a failed read leaves it cleared or partly filled.
bool Resource::loadFileToBuf(const char *name, void *buffer, uint32 bufferSize) {
	Common::File file;
	uint32 size = 0;
	if (!getFileHandle(name, &size, file) || size > bufferSize)
		return false;
	memset(buffer, 0, bufferSize);
	if (file.read(buffer, size) != size || file.ioFailed()) {
		warning("couldn't read %u bytes of '%s'", size, name);
		return false;
	}
	return true;
}

} // End of namespace Kyra
