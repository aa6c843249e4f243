/*
 * Reads the first game's fixed tables out of KYRA.DAT, turns them into arrays and keeps those for
 * the engine. A load call looks among the resident tables first; if the id isn't there, prefetchId
 * finds its type and name in kKyra1Tables and readTable passes both to the reader for that type.
 * The readers fetch their bytes through memberData, which adds the running version's suffix to the
 * name. releaseTable must free just what the reader of that type allocated, so the two change
 * together. At start-up init checks the index and reads the whole list, and
 * KyraEngine::initStaticResource then borrows or copies what the engine needs.
 */
#include "engines/kyra/staticres.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/md5.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string.h>

namespace Kyra {

namespace {

// Sizes are in bytes as stored in the file: the index is three 32-bit words, a room record one
// byte and four 16-bit exits, a shape record seven single bytes. They are not the sizes of Room
// and Shape in memory.
enum {
	kIndexSize = 12,
	kRoomRecordSize = 9,
	kShapeRecordSize = 7,
	kDigestSize = 16,
	kMaxPalettePrefix = 64,
	kFullPaletteBytes = 768,
	// Only the version bits of the feature word are compared.
	kVersionFeatureMask = 0x2000F
};

// init picks exactly one of these for the running game. Together they make up kVersionFeatureMask
// (0x1 + 0x2 + 0x4 + 0x8 + 0x20000 = 0x2000F), so a new bit has to go into the mask as well, or
// the comparison would drop it.
enum GameFeature {
	kFeatureFloppy = 0x1,
	kFeatureSpeech = 0x2,
	kFeatureFMTowns = 0x4,
	kFeatureDemo = 0x8,
	kFeatureAmiga = 0x20000
};

// The code is appended to a table name that ends in a dot, so "ITEMLIST." becomes "ITEMLIST.GER"
// for a German game.
struct LanguageCode {
	int32 language;
	uint32 feature;
	const char *code;
};

// Languages with tables of their own; every other one is 0x10000 and reads
// the English tables.
const LanguageCode kLanguageCodes[] = {
	{ Common::EN_ANY, 0x10, "ENG" },
	{ Common::EN_GRB, 0x10, "ENG" },
	{ Common::EN_USA, 0x10, "ENG" },
	{ Common::FR_FRA, 0x20, "FRE" },
	{ Common::DE_DEU, 0x40, "GER" },
	{ Common::ES_ESP, 0x80, "SPA" },
	{ Common::IT_ITA, 0x100, "ITA" },
	{ Common::JA_JPN, 0x200, "JPN" }
};

// For most types the name is a member name without the version suffix. A language list still lacks
// its language code, and a palette table gives a number range and a prefix instead.
struct StaticTableEntry {
	int id;
	int type;
	const char *name;
};

// Entries are found by id, so their order is free, but the row with the null name has to stay last
// because the loops over the list stop there.
const StaticTableEntry kKyra1Tables[] = {
	{ kForestSeq, kTypeRawData, "FOREST.SEQ" },
	{ kKallakWritingSeq, kTypeRawData, "KALLAK-WRITING.SEQ" },
	{ kKyrandiaLogoSeq, kTypeRawData, "KYRANDIA-LOGO.SEQ" },
	{ kKallakMalcolmSeq, kTypeRawData, "KALLAK-MALCOLM.SEQ" },
	{ kMalcolmTreeSeq, kTypeRawData, "MALCOLM-TREE.SEQ" },
	{ kWestwoodLogoSeq, kTypeRawData, "WESTWOOD-LOGO.SEQ" },
	{ kDemo1Seq, kTypeRawData, "DEMO1.SEQ" },
	{ kDemo2Seq, kTypeRawData, "DEMO2.SEQ" },
	{ kDemo3Seq, kTypeRawData, "DEMO3.SEQ" },
	{ kDemo4Seq, kTypeRawData, "DEMO4.SEQ" },
	{ kOutroReunionSeq, kTypeRawData, "REUNION.SEQ" },
	{ kIntroCPSStrings, kTypeStringList, "INTRO-CPS.TXT" },
	{ kIntroCOLStrings, kTypeStringList, "INTRO-COL.TXT" },
	{ kIntroWSAStrings, kTypeStringList, "INTRO-WSA.TXT" },
	{ kIntroStrings, kTypeLanguageList, "INTRO-STRINGS." },
	{ kOutroHomeString, kTypeLanguageList, "HOME." },
	{ kItemNames, kTypeLanguageList, "ITEMLIST." },
	{ kTakenStrings, kTypeLanguageList, "TAKEN." },
	{ kPlacedStrings, kTypeLanguageList, "PLACED." },
	{ kDroppedStrings, kTypeLanguageList, "DROPPED." },
	{ kNoDropStrings, kTypeLanguageList, "NODROP." },
	{ kPutDownString, kTypeLanguageList, "PUTDOWN." },
	{ kWaitAmuletString, kTypeLanguageList, "WAITAMUL." },
	{ kBlackJewelString, kTypeLanguageList, "BLACKJEWEL." },
	{ kPoisonGoneString, kTypeLanguageList, "POISONGONE." },
	{ kHealingTipString, kTypeLanguageList, "HEALINGTIP." },
	{ kThePoisonStrings, kTypeLanguageList, "THEPOISON." },
	{ kFluteStrings, kTypeLanguageList, "FLUTE." },
	{ kWispJewelStrings, kTypeLanguageList, "WISPJEWEL." },
	{ kMagicJewelStrings, kTypeLanguageList, "MAGICJEWEL." },
	{ kFlaskFullString, kTypeLanguageList, "FLASKFULL." },
	{ kFullFlaskString, kTypeLanguageList, "FULLFLASK." },
	{ kVeryCleverString, kTypeLanguageList, "VERYCLEVER." },
	{ kNewGameString, kTypeLanguageList, "NEWGAME." },
	{ kGUIStrings, kTypeLanguageList, "GUISTRINGS." },
	{ kConfigStrings, kTypeLanguageList, "CONFIGSTRINGS." },
	{ kRoomList, kTypeRoomList, "ROOM-TABLE.ROOM" },
	{ kRoomFilenames, kTypeStringList, "ROOM-FILENAMES.TXT" },
	{ kDefaultShapes, kTypeShapeList, "SHAPES-DEFAULT.SHP" },
	{ kHealing1Shapes, kTypeShapeList, "HEALING.SHP" },
	{ kHealing2Shapes, kTypeShapeList, "HEALING2.SHP" },
	{ kPoisonDeathShapes, kTypeShapeList, "POISONDEATH.SHP" },
	{ kFluteShapes, kTypeShapeList, "FLUTE.SHP" },
	{ kWinter1Shapes, kTypeShapeList, "WINTER1.SHP" },
	{ kWinter2Shapes, kTypeShapeList, "WINTER2.SHP" },
	{ kWinter3Shapes, kTypeShapeList, "WINTER3.SHP" },
	{ kDrinkAnimationShapes, kTypeShapeList, "DRINK.SHP" },
	{ kWispShapes, kTypeShapeList, "WISP.SHP" },
	{ kMagicAnimShapes, kTypeShapeList, "MAGICANIM.SHP" },
	{ kBranStoneShapes, kTypeShapeList, "BRANSTONE.SHP" },
	{ kCharacterImageFilenames, kTypeStringList, "CHAR-IMAGE.TXT" },
	{ kAmuleteAnimSeq, kTypeRawData, "AMULETEANIM.SEQ" },
	{ kPaletteList, kTypePaletteTable, "1 33 PALTABLE" },
	{ kSfxTable, kTypeRawData, "SFXTABLE" },
	{ kCreditsStrings, kTypeRawData, "CREDITS" },
	{ 0, 0, 0 }
};

const StaticTableEntry *findEntry(int id) {
	// The null name ends the search, not the id: 0 is a real id, kForestSeq.
	for (const StaticTableEntry *e = kKyra1Tables; e->name; ++e) {
		if (e->id == id)
			return e;
	}
	return 0;
}

uint32 readBE32(const byte *p) {
	// The bytes are widened before the shift, because a byte of 0x80 or more shifted by 24 as a
	// plain int would run into the sign bit. The bytes 00 00 00 11 (hex) give 17.
	return ((uint32)p[0] << 24) | ((uint32)p[1] << 16) | ((uint32)p[2] << 8) | p[3];
}

uint16 readBE16(const byte *p) {
	return (uint16)((p[0] << 8) | p[1]);
}

// Shared by all StaticResource objects, so the fallback to English is reported once per run and
// not once per table.
bool g_englishFallbackWarned = false;

} // End of anonymous namespace

StaticResource::~StaticResource() {
	// Pointers handed out by the load calls end here, including the string tables the engine
	// borrows.
	unloadId(-1);
}

bool StaticResource::checkKyraDat() {
	Common::File file;
	if (!file.open("KYRA.DAT"))
		return false;
	const uint32 size = file.size();
	// Tested before the subtraction below, which is unsigned and would wrap to a huge offset for a
	// shorter file.
	if (size < kDigestSize)
		return false;
	file.seek(size - kDigestSize);
	uint8 stored[kDigestSize];
	if (file.read(stored, kDigestSize) != kDigestSize)
		return false;

	uint8 digest[kDigestSize];
	// A file holding nothing but the digest has no bytes in front of it, so the digest of empty
	// input is worked out directly instead of passing a length of 0 to md5_file.
	if (size == kDigestSize) {
		Common::md5_context context;
		Common::md5_init(&context);
		Common::md5_final(&context, digest);
	} else {
		file.seek(0);
		if (!Common::md5_file(file, digest, size - kDigestSize))
			return false;
	}
	return memcmp(stored, digest, kDigestSize) == 0;
}

// The order of the tests decides when several flags are set: a speech version that is also a demo
// gets ".CD". init chooses its feature bit in the same order, and the two must agree, or the index
// found under one suffix would be checked against another version's bit.
const char *StaticResource::versionSuffix() const {
	const GameVariantFlags &flags = _engine->gameFlags();
	if (flags.speech)
		return ".CD";
	if (flags.demo)
		return ".DEM";
	if (flags.platform == Common::kPlatformFMTowns)
		return ".TNS";
	if (flags.platform == Common::kPlatformAmiga)
		return ".AMG";
	return "";
}

// The suffix comes after everything else in the name: "ITEMLIST." with "FRE" in a speech version
// is looked up as "ITEMLIST.FRE.CD". The caller owns the returned array and frees it with delete[]
// or passes it on; null means there is no such member.
byte *StaticResource::memberData(const Common::String &name, uint32 &size) {
	size = 0;
	const Common::String member = name + versionSuffix();
	return _engine->resource()->fileData(member.c_str(), &size);
}

bool StaticResource::init() {
	const GameVariantFlags &flags = _engine->gameFlags();
	// The second and third game have no tables in this list, so they succeed without KYRA.DAT
	// being read.
	if (flags.gameNumber == kGameKyra2 || flags.gameNumber == kGameKyra3)
		return true;
	if (flags.gameNumber > kGameKyra3)
		error("unknown game ID");

	uint32 size = 0;
	byte *index = memberData("INDEX", size);
	if (!index || size < kIndexSize) {
		delete[] index;
		warning("no matching INDEX file found");
		return false;
	}
	// The index is three big-endian words: format version, game number and feature word. They are
	// copied out first so that the buffer can be freed before the checks, since error() does not
	// return.
	const uint32 version = readBE32(index);
	const uint32 gameNumber = readBE32(index + 4);
	// Bits outside the mask are ignored: a stored 0x12 becomes 0x2, which matches a speech
	// version.
	const uint32 features = readBE32(index + 8) & kVersionFeatureMask;
	delete[] index;

	if (version != kKyraDatVersion)
		error("invalid KYRA.DAT file version (%d, required %d)", (int)version, (int)kKyraDatVersion);
	if (gameNumber != flags.gameNumber)
		error("invalid game id (%d)", (int)gameNumber);

	// Floppy is what remains when none of the tests below applies, just as versionSuffix then
	// returns an empty suffix.
	uint32 running = kFeatureFloppy;
	if (flags.speech)
		running = kFeatureSpeech;
	else if (flags.demo)
		running = kFeatureDemo;
	else if (flags.platform == Common::kPlatformFMTowns)
		running = kFeatureFMTowns;
	else if (flags.platform == Common::kPlatformAmiga)
		running = kFeatureAmiga;
	if (features != running)
		error("your data file has a different game flags (0x%.08X has the data and your version has 0x%.08X)", features, running);

	// Tables that can't be read do not change the result of init; a load call for such an id tries
	// to read it again and returns null if that fails too.
	prefetchId(-1);
	return true;
}

// The result points into _resident, and adding a table can move that array, so don't keep it
// across a prefetchId.
const StaticResource::ResidentTable *StaticResource::findResident(int id) const {
	for (uint i = 0; i < _resident.size(); ++i) {
		if (_resident[i].id == id)
			return &_resident[i];
	}
	return 0;
}

// The void pointer is cast by the load calls without further checks, so the type comparison at the
// end is what keeps a shape table from being read as rooms. On a mismatch the size is still that
// of the table found, so callers have to test the pointer and not the size.
const void *StaticResource::getData(int id, int type, int &size) {
	size = 0;
	const ResidentTable *table = findResident(id);
	if (!table) {
		if (!prefetchId(id))
			return 0;
		// Looked up afresh because prefetchId has just appended the table to the array.
		table = findResident(id);
		if (!table)
			return 0;
	}
	size = table->size;
	return table->type == type ? table->data : 0;
}

// Both kinds of string table have the same layout in memory, so the caller need not know which one
// an id is. For kItemNames the first call reads the table but returns null because of its type,
// and the second finds it resident. kCreditsStrings is raw data and gives null here.
const char *const *StaticResource::loadStrings(int id, int &strings) {
	const void *data = getData(id, kTypeStringList, strings);
	if (!data)
		data = getData(id, kTypeLanguageList, strings);
	return (const char *const *)data;
}

const uint8 *StaticResource::loadRawData(int id, int &size) {
	return (const uint8 *)getData(id, kTypeRawData, size);
}

const Shape *StaticResource::loadShapeTable(int id, int &entries) {
	return (const Shape *)getData(id, kTypeShapeList, entries);
}

const Room *StaticResource::loadRoomTable(int id, int &entries) {
	return (const Room *)getData(id, kTypeRoomList, entries);
}

const uint8 *const *StaticResource::loadPaletteTable(int id, int &entries) {
	return (const uint8 *const *)getData(id, kTypePaletteTable, entries);
}

// An id of -1 stands for the whole list and returns true whatever the single reads gave. For one
// id, true means that it has an entry in _resident, and false that it is unknown or could not be
// read.
bool StaticResource::prefetchId(int id) {
	if (id == -1) {
		for (const StaticTableEntry *e = kKyra1Tables; e->name; ++e)
			prefetchId(e->id);
		return true;
	}
	// Keeps ids unique in _resident; findResident and unloadId both stop at the first match.
	if (findResident(id))
		return true;
	const StaticTableEntry *entry = findEntry(id);
	if (!entry)
		return false;
	// Stored only once the read has succeeded, so a failed read leaves no entry behind.
	ResidentTable table = { id, entry->type, 0, 0 };
	if (!readTable(entry->type, entry->name, table.data, table.size))
		return false;
	_resident.push_back(table);
	return true;
}

// Frees one table, or all of them for -1. Pointers from earlier load calls for that id dangle
// afterwards, so copy first what is still needed, as copyStaticTable does.
void StaticResource::unloadId(int id) {
	for (uint i = 0; i < _resident.size(); ++i) {
		if (id == -1 || _resident[i].id == id) {
			releaseTable(_resident[i]);
			if (id != -1)
				break;
		}
	}
}

// Each case casts back to the type the reader allocated, because delete[] needs the same element
// type as new[]. For lists of strings and palettes the size is the number of inner arrays, which
// go before the outer one.
void StaticResource::releaseTable(ResidentTable &table) {
	if (table.data) {
		switch (table.type) {
		case kTypeLanguageList:
		case kTypeStringList: {
			char **strings = (char **)table.data;
			for (int i = table.size - 1; i >= 0; --i)
				delete[] strings[i];
			delete[] strings;
			break;
		}
		case kTypePaletteTable: {
			byte **palettes = (byte **)table.data;
			for (int i = table.size - 1; i >= 0; --i)
				delete[] palettes[i];
			delete[] palettes;
			break;
		}
		case kTypeRoomList:
			delete[] (Room *)table.data;
			break;
		case kTypeShapeList:
			delete[] (Shape *)table.data;
			break;
		default:
			delete[] (byte *)table.data;
			break;
		}
	}
	// Cleared so that the destructor, which goes through all entries again, does not free a table
	// twice after a single unloadId.
	table.data = 0;
	table.size = 0;
}

// Readers set data and size only on success; on failure they free what they have allocated and
// leave both untouched.
bool StaticResource::readTable(int type, const char *name, void *&data, int &size) {
	switch (type) {
	case kTypeLanguageList:
		return readLanguageList(name, data, size);
	case kTypeStringList:
		return readStringList(name, data, size);
	case kTypeRoomList:
		return readRoomList(name, data, size);
	case kTypeShapeList:
		return readShapeList(name, data, size);
	case kTypeRawData:
		return readRawData(name, data, size);
	case kTypePaletteTable:
		return readPaletteTable(name, data, size);
	default:
		return false;
	}
}

// The member is a big-endian count followed by that many zero-terminated strings. With a count of
// 2 and the bytes "A", 0, "BC", 0 the file has 9 bytes: the first string has length 1 and moves
// pos from 4 to 6, the second has length 2 and moves it to 9, the end.
bool StaticResource::readStringList(const Common::String &member, void *&data, int &size) {
	uint32 fileSize = 0;
	byte *file = memberData(member, fileSize);
	if (!file)
		return false;
	// Has to come before the count check, where fileSize - 4 would wrap for a shorter file.
	if (fileSize < 4) {
		warning("string table '%s' is too short", member.c_str());
		delete[] file;
		return false;
	}
	const uint32 count = readBE32(file);
	// Every string takes at least its end mark.
	if (count > fileSize - 4) {
		warning("string table '%s' claims %u strings in %u bytes", member.c_str(), count, fileSize);
		delete[] file;
		return false;
	}
	// An empty list still gets a real array, so a load call returns a pointer with size 0 and not
	// the null that means failure.
	char **strings = new char *[count ? count : 1];
	uint32 pos = 4;
	for (uint32 i = 0; i < count; ++i) {
		// The search is limited to the bytes left. If the count is too high, pos reaches fileSize,
		// the search covers no bytes and the table is refused.
		const byte *end = (const byte *)memchr(file + pos, 0, fileSize - pos);
		if (!end) {
			warning("string %u of table '%s' runs past its end", i, member.c_str());
			for (uint32 j = 0; j < i; ++j)
				delete[] strings[j];
			delete[] strings;
			delete[] file;
			return false;
		}
		const uint32 length = (uint32)(end - (file + pos));
		strings[i] = new char[length + 1];
		// The extra byte copies the end mark along with the text.
		memcpy(strings[i], file + pos, length + 1);
		pos += length + 1;
	}
	delete[] file;
	data = strings;
	size = (int)count;
	return true;
}

// Tries the table of the game's own language, then the English one. A language table that is there
// but malformed counts as missing and also leads to English.
bool StaticResource::readLanguageList(const char *name, void *&data, int &size) {
	const int32 language = _engine->gameFlags().lang;
	for (const LanguageCode &code : kLanguageCodes) {
		if (code.language != language)
			continue;
		if (readStringList(Common::String(name) + code.code, data, size))
			return true;
		// An English game has looked for the English table already.
		if (!strcmp(code.code, "ENG"))
			return false;
	}
	// Reached by languages without a code in the list and by those whose own table failed.
	if (!readStringList(Common::String(name) + "ENG", data, size))
		return false;
	if (!g_englishFallbackWarned) {
		g_englishFallbackWarned = true;
		warning("couldn't find specific language table for your version, using English now");
	}
	return true;
}

bool StaticResource::readRoomList(const char *name, void *&data, int &size) {
	uint32 fileSize = 0;
	byte *file = memberData(name, fileSize);
	if (!file)
		return false;
	const uint32 count = fileSize >= 4 ? readBE32(file) : 0;
	// Dividing the space instead of multiplying the count avoids an overflow with a huge count. A
	// file of 22 bytes has room for (22 - 4) / 9 = 2 rooms.
	if (fileSize < 4 || count > (fileSize - 4) / kRoomRecordSize) {
		warning("room table '%s' does not hold its records", name);
		delete[] file;
		return false;
	}
	Room *rooms = new Room[count ? count : 1];
	for (uint32 i = 0; i < count; ++i) {
		const byte *record = file + 4 + i * kRoomRecordSize;
		Room &room = rooms[i];
		memset(&room, 0, sizeof(room));
		room.nameIndex = record[0];
		// The exits start at odd offsets in the record, so they are put together byte by byte and
		// not read through a uint16 pointer.
		room.northExit = readBE16(record + 1);
		room.eastExit = readBE16(record + 3);
		room.southExit = readBE16(record + 5);
		room.westExit = readBE16(record + 7);
		memset(room.itemsTable, 0xFF, kRoomItemSlots / 2);
	}
	delete[] file;
	data = rooms;
	size = (int)count;
	return true;
}

bool StaticResource::readShapeList(const char *name, void *&data, int &size) {
	uint32 fileSize = 0;
	byte *file = memberData(name, fileSize);
	if (!file)
		return false;
	const uint32 count = fileSize >= 4 ? readBE32(file) : 0;
	if (fileSize < 4 || count > (fileSize - 4) / kShapeRecordSize) {
		warning("shape table '%s' does not hold its records", name);
		delete[] file;
		return false;
	}
	Shape *shapes = new Shape[count ? count : 1];
	for (uint32 i = 0; i < count; ++i) {
		// Stored as image, x, y, width, height, x offset, y offset.
		const byte *record = file + 4 + i * kShapeRecordSize;
		Shape &shape = shapes[i];
		shape.imageIndex = record[0];
		shape.x = record[1];
		shape.y = record[2];
		shape.w = record[3];
		shape.h = record[4];
		// The offsets are signed, unlike the other fields: a stored 0xFE means -2.
		shape.xOffset = (int8)record[5];
		shape.yOffset = (int8)record[6];
	}
	delete[] file;
	data = shapes;
	size = (int)count;
	return true;
}

// Takes over the buffer from memberData without a copy. There is no count in front, so the size is
// the length of the whole member in bytes.
bool StaticResource::readRawData(const char *name, void *&data, int &size) {
	uint32 fileSize = 0;
	byte *file = memberData(name, fileSize);
	if (!file)
		return false;
	data = file;
	size = (int)fileSize;
	return true;
}

// One member is read per number: "1 33 PALTABLE" gives 33 palettes, from "PALTABLE1.PAL" to
// "PALTABLE33.PAL", each with the version suffix added. Index 0 holds the palette numbered 1, so
// an index is the number less the first one.
bool StaticResource::readPaletteTable(const char *name, void *&data, int &size) {
	// The entry's name holds the first and last number and the prefix.
	const char *firstSpace = strchr(name, ' ');
	if (!firstSpace)
		return false;
	// atoi stops at the space, so the numbers can be read in place without splitting the name.
	const int first = atoi(name);
	const char *secondSpace = strchr(firstSpace + 1, ' ');
	if (!secondSpace)
		return false;
	const int last = atoi(firstSpace + 1);
	if (last < first)
		return false;
	// The cap keeps the member name within its buffer: 64 characters of prefix, up to 11 for the
	// number, 4 for ".PAL" and the end mark make 80.
	const Common::String prefix = Common::String(secondSpace + 1, MIN<uint32>(strlen(secondSpace + 1), kMaxPalettePrefix));

	const int count = last - first + 1;
	byte **palettes = new byte *[count];
	for (int i = 0; i < count; ++i) {
		char member[kMaxPalettePrefix + 16];
		snprintf(member, sizeof(member), "%s%d.PAL", prefix.c_str(), first + i);
		uint32 paletteSize = 0;
		byte *palette = memberData(member, paletteSize);
		// Callers copy colour ranges out of these: a short palette reads
		// as black past its end.
		if (palette && paletteSize < kFullPaletteBytes) {
			byte *full = new byte[kFullPaletteBytes];
			memset(full, 0, kFullPaletteBytes);
			memcpy(full, palette, paletteSize);
			delete[] palette;
			palette = full;
		}
		palettes[i] = palette;
		// One missing palette fails the whole table, as a gap would leave a null among the
		// pointers callers index. Those already read are freed first.
		if (!palettes[i]) {
			for (int j = i - 1; j >= 0; --j)
				delete[] palettes[j];
			delete[] palettes;
			return false;
		}
	}
	data = palettes;
	size = count;
	return true;
}

} // End of namespace Kyra

namespace Kyra {

// A table the engine changes: its own copy, and the reader's released.
template<class Row>
static void copyStaticTable(StaticResource *tables, const Row *rows, int count, int id, Row *&copy, int &copySize) {
	// Without rows the present copy and its size stay as they are.
	if (!rows || count <= 0)
		return;
	// copy must be null or come from an earlier new[]. The rows are copied bytewise, so Row has to
	// be a plain struct without pointers it owns.
	delete[] copy;
	copy = new Row[count];
	memcpy(copy, rows, count * sizeof(Row));
	copySize = count;
	// Must come after the memcpy, since it frees the array rows points to.
	tables->unloadId(id);
}

// Null for an index outside the table, and for any index while the table is empty. The pointer
// leads into the engine's own copy, so changes made through it last.
Room *KyraEngine::room(int index) {
	debugChannel(9, kDebugMain, "KyraEngine::room(%d)", index);
	return index >= 0 && index < _roomTableSize ? &_roomTable[index] : 0;
}

const Shape *KyraEngine::defaultShape(int index) const {
	debugChannel(9, kDebugMain, "KyraEngine::defaultShape(%d)", index);
	return index >= 0 && index < _defaultShapeTableSize ? &_defaultShapeTable[index] : 0;
}

void KyraEngine::initStaticResource() {
	debugChannel(9, kDebugMain, "KyraEngine::initStaticResource()");
	// StaticResource::init has read every table, so that a missing or
	// broken one shows at start-up; the engine keeps copies of the two it
	// changes.
	int count = 0;
	// These two are borrowed, not copied: they stay valid only while _staticres lives and their
	// ids are not unloaded.
	_characterImageTable = _staticres->loadStrings(kCharacterImageFilenames, _characterImageTableSize);
	_roomFilenameTable = _staticres->loadStrings(kRoomFilenames, _roomFilenameTableSize);

	// count can serve both tables because getData resets it to 0 at the start of each load.
	const Room *rooms = _staticres->loadRoomTable(kRoomList, count);
	copyStaticTable(_staticres, rooms, count, kRoomList, _roomTable, _roomTableSize);
	const Shape *shapes = _staticres->loadShapeTable(kDefaultShapes, count);
	copyStaticTable(_staticres, shapes, count, kDefaultShapes, _defaultShapeTable, _defaultShapeTableSize);
}

} // End of namespace Kyra
