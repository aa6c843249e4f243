// The NES cartridge dump behind the index and room files of the PC release.

#include "engines/klerm/file.h"

#include "common/debug.h"
#include "common/md5.h"
#include "common/util.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The released cartridges. Their resource layouts are not part of this
// build: such a dump is recognised and refused with a clear message.
const KlermNESFile::KnownRom kReleasedRoms[] = {
	{"3905799e081b80a61d4460b7b733c206", "Maniac Mansion (USA)", 1, 0},
	{"d8d07efcb88f396bee0b402b10c3b1c9", "Maniac Mansion (Europe)", 1, 0},
	{"22d07d6c386c9c25aca5dac2a0c0d94b", "Maniac Mansion (Sweden)", 1, 0},
	{"81bbfa181184cb494e7a81dcfa94fbd9", "Maniac Mansion (France)", 2, 0},
	{"257f8c14d8c584f7ddd601bcb00920c7", "Maniac Mansion (Germany)", 2, 0}
};


// The resource kinds of the ROM, one per table.
enum ResourceType {
	// The values follow the order of the kNES table constants, starting at 1, because
	// extractResource gets its type as table + 1. A kind inserted here needs the same place in
	// kIndexPlacement and in the table list of resource().
	kTypeRaw = 1,
	kTypeRoom,
	kTypeScript,
	kTypeSound,
	kTypeCostume,
	kTypeRoomGraphics,
	kTypeCostumeGraphics,
	kTypeCostumePalette,
	kTypeCostumeDescriptions,
	kTypeCostumeLengths,
	kTypeCostumeOffsets,
	kTypeCostumeData,
	kTypeCharsetMap,
	kTypePrepositions
};

// The index of the PC release: room files and offsets per resource kind.
enum {
	// Each resource kind has one file byte per slot, then two offset bytes per slot, and the kinds
	// lie end to end. Rooms have 55 slots: files at 0 to 54, offsets at 55 to 164, so costumes
	// start at 165.
	kIndexRoomFiles = 0,
	kIndexRoomOffsets = 55,
	kIndexCostumeFiles = 165,
	kIndexCostumeOffsets = 245,
	kIndexScriptFiles = 405,
	kIndexScriptOffsets = 605,
	kIndexSoundFiles = 1005,
	kIndexSoundOffsets = 1105,
	// The last block, the sound offsets, starts at 1105 and takes 2 * 100 bytes, which gives 1305.
	kIndexLayoutSize = 1305,
	kIndexRoomSlots = 55,
	kIndexCostumeSlots = 80,
	kIndexScriptSlots = 200,
	kIndexSoundSlots = 100
};

// Where each table's resource n goes in the index: the slot kind and the
// first slot (costume 37 + n for room graphics, and so on).
struct IndexPlacement {
	// files and offsets are byte positions in the index layout, and slots is the bound that a slot
	// number is tested against. Room graphics 3 goes to slot 37 + 3 = 40, so its file byte stands
	// at 165 + 40 = 205 and its offset at 245 + 80 = 325.
	int files, offsets, slots, first;
};

// Rows are looked up by table constant, so their order matters. The first row's -1 positions are
// not used as positions, because buildIndexFile stops on a table below kNESRooms. The tables that
// share the costume slots must not overlap: costumes run up to 24, the costume-set pairs from 25
// to 36, room graphics from 37 to 76.
const IndexPlacement kIndexPlacement[kNESNumTables] = {
	{-1, -1, 0, 0},                                                        // global objects: their own bytes
	{kIndexRoomFiles, kIndexRoomOffsets, kIndexRoomSlots, 0},                // rooms
	{kIndexScriptFiles, kIndexScriptOffsets, kIndexScriptSlots, 0},          // scripts
	{kIndexSoundFiles, kIndexSoundOffsets, kIndexSoundSlots, 0},             // sounds
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 0},       // costumes
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 37},      // room graphics
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 33},      // costume-set graphics
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 35},      // costume-set palettes
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 25},      // costume-set descriptions
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 27},      // costume-set lengths
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 29},      // costume-set offsets
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 31},      // costume-set data
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 77},      // character tile map
	{kIndexCostumeFiles, kIndexCostumeOffsets, kIndexCostumeSlots, 78}       // preposition list
};

struct RoomFileEntry {
	// A kNES table constant; number is the resource's place within that table, counted from 0.
	byte table;
	byte number;
};

// The resources of each room file 1 to 54, in file order; every file starts
// with its room.
struct RoomFile {
	// Both builders stop at this count, so it has to match the entries listed. The places after
	// them are zeroed and would read as resource 0 of table 0.
	int count;
	// Files 26 and 45 fill all 18 places; a longer list needs a larger array.
	RoomFileEntry entries[18];
};

// Room file n is element n - 1. buildRoomFile writes the entries in this order and buildIndexFile
// adds up their sizes in the same order, so moving an entry shifts the offsets of those around it
// in both results at once.
const RoomFile kRoomFiles[KlermNESFile::kNumRoomFiles] = {
	{13, {{kNESRooms, 1}, {kNESRoomGraphics, 1}, {kNESScripts, 57}, {kNESScripts, 61}, {kNESScripts, 76},
	      {kNESScripts, 105}, {kNESScripts, 111}, {kNESSounds, 5}, {kNESScripts, 132}, {kNESScripts, 148},
	      {kNESScripts, 155}, {kNESScripts, 156}, {kNESSounds, 39}}},
	{2, {{kNESRooms, 2}, {kNESRoomGraphics, 2}}},
	{4, {{kNESRooms, 3}, {kNESRoomGraphics, 3}, {kNESScripts, 21}, {kNESSounds, 26}}},
	{10, {{kNESRooms, 4}, {kNESRoomGraphics, 4}, {kNESScripts, 46}, {kNESScripts, 56}, {kNESScripts, 137},
	      {kNESScripts, 146}, {kNESSounds, 12}, {kNESSounds, 11}, {kNESSounds, 13}, {kNESSounds, 42}}},
	{13, {{kNESRooms, 5}, {kNESRoomGraphics, 5}, {kNESScripts, 30}, {kNESScripts, 31}, {kNESScripts, 32},
	      {kNESScripts, 33}, {kNESScripts, 34}, {kNESScripts, 35}, {kNESSounds, 22}, {kNESSounds, 23},
	      {kNESSounds, 24}, {kNESSounds, 21}, {kNESSounds, 46}}},
	{2, {{kNESRooms, 6}, {kNESRoomGraphics, 6}}},
	{14, {{kNESRooms, 7}, {kNESRoomGraphics, 7}, {kNESScripts, 17}, {kNESScripts, 58}, {kNESScripts, 59},
	      {kNESScripts, 60}, {kNESScripts, 74}, {kNESScripts, 81}, {kNESScripts, 82}, {kNESScripts, 150},
	      {kNESSounds, 14}, {kNESSounds, 15}, {kNESSounds, 16}, {kNESSounds, 17}}},
	{12, {{kNESRooms, 8}, {kNESRoomGraphics, 8}, {kNESScripts, 7}, {kNESScripts, 12}, {kNESScripts, 13},
	      {kNESScripts, 47}, {kNESScripts, 48}, {kNESScripts, 49}, {kNESScripts, 154}, {kNESSounds, 32},
	      {kNESSounds, 33}, {kNESSounds, 36}}},
	{9, {{kNESRooms, 9}, {kNESRoomGraphics, 9}, {kNESScripts, 10}, {kNESScripts, 11}, {kNESScripts, 45},
	      {kNESScripts, 55}, {kNESScripts, 84}, {kNESScripts, 85}, {kNESScripts, 86}}},
	{5, {{kNESRooms, 10}, {kNESRoomGraphics, 10}, {kNESScripts, 24}, {kNESScripts, 149}, {kNESSounds, 28}}},
	{5, {{kNESRooms, 11}, {kNESRoomGraphics, 11}, {kNESScripts, 166}, {kNESScripts, 167}, {kNESScripts, 168}}},
	{8, {{kNESRooms, 12}, {kNESRoomGraphics, 12}, {kNESScripts, 51}, {kNESScripts, 103}, {kNESScripts, 104},
	      {kNESScripts, 161}, {kNESSounds, 63}, {kNESCostumes, 14}}},
	{2, {{kNESRooms, 13}, {kNESRoomGraphics, 13}}},
	{2, {{kNESRooms, 14}, {kNESRoomGraphics, 14}}},
	{3, {{kNESRooms, 15}, {kNESRoomGraphics, 15}, {kNESSounds, 27}}},
	{8, {{kNESRooms, 16}, {kNESRoomGraphics, 16}, {kNESScripts, 14}, {kNESScripts, 121}, {kNESScripts, 122},
	      {kNESSounds, 40}, {kNESSounds, 64}, {kNESSounds, 68}}},
	{9, {{kNESRooms, 17}, {kNESRoomGraphics, 17}, {kNESScripts, 20}, {kNESScripts, 100}, {kNESSounds, 25},
	      {kNESSounds, 44}, {kNESSounds, 2}, {kNESSounds, 50}, {kNESSounds, 52}}},
	{17, {{kNESRooms, 18}, {kNESRoomGraphics, 18}, {kNESScripts, 25}, {kNESScripts, 26}, {kNESScripts, 27},
	      {kNESScripts, 28}, {kNESScripts, 64}, {kNESScripts, 65}, {kNESScripts, 66}, {kNESScripts, 67},
	      {kNESScripts, 68}, {kNESScripts, 69}, {kNESScripts, 70}, {kNESScripts, 71}, {kNESScripts, 73},
	      {kNESScripts, 101}, {kNESSounds, 35}}},
	{10, {{kNESRooms, 19}, {kNESRoomGraphics, 19}, {kNESScripts, 36}, {kNESScripts, 37}, {kNESScripts, 38},
	      {kNESScripts, 39}, {kNESScripts, 40}, {kNESScripts, 152}, {kNESScripts, 153}, {kNESCostumes, 10}}},
	{7, {{kNESRooms, 20}, {kNESRoomGraphics, 20}, {kNESScripts, 107}, {kNESScripts, 108}, {kNESScripts, 109},
	      {kNESScripts, 110}, {kNESScripts, 159}}},
	{10, {{kNESRooms, 21}, {kNESRoomGraphics, 21}, {kNESScripts, 41}, {kNESScripts, 42}, {kNESScripts, 43},
	      {kNESScripts, 53}, {kNESScripts, 136}, {kNESSounds, 29}, {kNESSounds, 20}, {kNESSounds, 37}}},
	{3, {{kNESRooms, 22}, {kNESRoomGraphics, 22}, {kNESScripts, 15}}},
	{7, {{kNESRooms, 23}, {kNESRoomGraphics, 23}, {kNESScripts, 77}, {kNESScripts, 79}, {kNESScripts, 80},
	      {kNESScripts, 83}, {kNESSounds, 41}}},
	{10, {{kNESRooms, 24}, {kNESRoomGraphics, 24}, {kNESScripts, 18}, {kNESScripts, 19}, {kNESScripts, 78},
	      {kNESSounds, 7}, {kNESSounds, 3}, {kNESSounds, 18}, {kNESSounds, 34}, {kNESCostumes, 12}}},
	{5, {{kNESRooms, 25}, {kNESRoomGraphics, 25}, {kNESScripts, 29}, {kNESSounds, 30}, {kNESSounds, 31}}},
	{18, {{kNESRooms, 26}, {kNESRoomGraphics, 26}, {kNESScripts, 87}, {kNESScripts, 88}, {kNESScripts, 89},
	      {kNESScripts, 90}, {kNESScripts, 91}, {kNESScripts, 92}, {kNESScripts, 93}, {kNESScripts, 94},
	      {kNESScripts, 95}, {kNESScripts, 96}, {kNESScripts, 97}, {kNESScripts, 98}, {kNESScripts, 116},
	      {kNESScripts, 151}, {kNESScripts, 174}, {kNESCostumes, 11}}},
	{8, {{kNESRooms, 27}, {kNESRoomGraphics, 27}, {kNESScripts, 16}, {kNESScripts, 52}, {kNESScripts, 54},
	      {kNESScripts, 113}, {kNESSounds, 45}, {kNESCostumes, 19}}},
	{4, {{kNESRooms, 28}, {kNESRoomGraphics, 28}, {kNESScripts, 22}, {kNESScripts, 23}}},
	{4, {{kNESRooms, 29}, {kNESRoomGraphics, 29}, {kNESScripts, 75}, {kNESSounds, 43}}},
	{13, {{kNESRooms, 30}, {kNESRoomGraphics, 30}, {kNESScripts, 63}, {kNESSounds, 0}, {kNESScripts, 123},
	      {kNESScripts, 125}, {kNESScripts, 126}, {kNESScripts, 127}, {kNESScripts, 129}, {kNESSounds, 55},
	      {kNESSounds, 59}, {kNESSounds, 60}, {kNESCostumes, 8}}},
	{14, {{kNESRooms, 31}, {kNESRoomGraphics, 31}, {kNESScripts, 99}, {kNESScripts, 115}, {kNESScripts, 117},
	      {kNESScripts, 119}, {kNESScripts, 147}, {kNESScripts, 157}, {kNESScripts, 158}, {kNESScripts, 160},
	      {kNESCostumes, 13}, {kNESCostumes, 9}, {kNESCostumes, 23}, {kNESCostumes, 24}}},
	{3, {{kNESRooms, 32}, {kNESRoomGraphics, 32}, {kNESCostumes, 15}}},
	{9, {{kNESRooms, 33}, {kNESRoomGraphics, 33}, {kNESScripts, 120}, {kNESScripts, 135}, {kNESSounds, 56},
	      {kNESSounds, 57}, {kNESSounds, 58}, {kNESSounds, 1}, {kNESCostumes, 22}}},
	{2, {{kNESRooms, 34}, {kNESRoomGraphics, 34}}},
	{2, {{kNESRooms, 35}, {kNESRoomGraphics, 35}}},
	{4, {{kNESRooms, 36}, {kNESRoomGraphics, 36}, {kNESSounds, 10}, {kNESSounds, 4}}},
	{2, {{kNESRooms, 37}, {kNESRoomGraphics, 37}}},
	{10, {{kNESRooms, 38}, {kNESRoomGraphics, 38}, {kNESScripts, 138}, {kNESScripts, 139}, {kNESScripts, 140},
	      {kNESScripts, 141}, {kNESScripts, 142}, {kNESScripts, 143}, {kNESScripts, 144}, {kNESScripts, 145}}},
	{2, {{kNESRooms, 39}, {kNESRoomGraphics, 39}}},
	{4, {{kNESRooms, 40}, {kNESRoomGraphics, 0}, {kNESScripts, 112}, {kNESCostumes, 17}}},
	{7, {{kNESRooms, 41}, {kNESScripts, 106}, {kNESSounds, 47}, {kNESSounds, 48}, {kNESSounds, 53},
	      {kNESSounds, 49}, {kNESSounds, 51}}},
	{3, {{kNESRooms, 42}, {kNESScripts, 124}, {kNESCostumes, 18}}},
	{3, {{kNESRooms, 43}, {kNESScripts, 44}, {kNESSounds, 19}}},
	{13, {{kNESRooms, 44}, {kNESScripts, 102}, {kNESSounds, 6}, {kNESSounds, 38}, {kNESSounds, 8},
	      {kNESSounds, 9}, {kNESCostumes, 1}, {kNESCostumes, 2}, {kNESCostumes, 5}, {kNESCostumes, 6},
	      {kNESCostumes, 3}, {kNESCostumes, 4}, {kNESCostumes, 7}}},
	{18, {{kNESRooms, 45}, {kNESScripts, 1}, {kNESScripts, 2}, {kNESScripts, 3}, {kNESScripts, 4},
	      {kNESScripts, 5}, {kNESScripts, 9}, {kNESScripts, 114}, {kNESScripts, 131}, {kNESScripts, 164},
	      {kNESScripts, 165}, {kNESScripts, 169}, {kNESScripts, 170}, {kNESScripts, 171}, {kNESScripts, 172},
	      {kNESScripts, 173}, {kNESScripts, 175}, {kNESSounds, 54}}},
	{5, {{kNESRooms, 46}, {kNESScripts, 130}, {kNESSounds, 65}, {kNESCostumes, 0}, {kNESCostumes, 21}}},
	{3, {{kNESRooms, 47}, {kNESScripts, 62}, {kNESSounds, 69}}},
	{1, {{kNESRooms, 48}}},
	{1, {{kNESRooms, 49}}},
	{3, {{kNESRooms, 50}, {kNESScripts, 133}, {kNESScripts, 163}}},
	{9, {{kNESRooms, 51}, {kNESScripts, 118}, {kNESScripts, 128}, {kNESSounds, 61}, {kNESSounds, 62},
	      {kNESSounds, 67}, {kNESSounds, 66}, {kNESCostumes, 16}, {kNESCostumes, 20}}},
	{1, {{kNESRooms, 52}}},
	{15, {{kNESRooms, 53}, {kNESScripts, 177}, {kNESScripts, 178}, {kNESSounds, 70}, {kNESSounds, 71},
	      {kNESSounds, 72}, {kNESSounds, 73}, {kNESSounds, 74}, {kNESSounds, 75}, {kNESSounds, 76},
	      {kNESSounds, 77}, {kNESSounds, 78}, {kNESSounds, 79}, {kNESSounds, 80}, {kNESSounds, 81}}},
	{15, {{kNESRooms, 54}, {kNESCostumeDescriptions, 0}, {kNESCostumeDescriptions, 1}, {kNESCostumeLengths, 0},
	      {kNESCostumeLengths, 1}, {kNESCostumeOffsets, 0}, {kNESCostumeOffsets, 1}, {kNESCostumeData, 0},
	      {kNESCostumeData, 1}, {kNESCostumeGraphics, 0}, {kNESCostumeGraphics, 1}, {kNESCostumePalettes, 0},
	      {kNESCostumePalettes, 1}, {kNESCharsetMap, 0}, {kNESPrepositions, 0}}}
};

// The sound headers the ROM holds: a music stream or a run of effects.
const byte kSoundMusic[2] = {2, 100};
// The second header byte of an effects sound; extractResource accepts 0, 1 or 4 as the first byte
// before it.
const byte kSoundEffectsSecond = 10;

// The preposition list: five entries of 8 bytes after its length.
const int kPrepositionEntries = 5;
const int kPrepositionEntrySize = 8;
// The length counts its own two bytes: 2 + 5 * 8 = 42.
const uint16 kPrepositionListSize = 2 + kPrepositionEntries * kPrepositionEntrySize;

// Room files end with these two bytes.
const byte kRoomFileTrailer[2] = {0xD1, 0xF5};

} // End of anonymous namespace

namespace {

// Only the pointer is kept, so the array has to outlive every KlermNESFile that was constructed
// while it was set.
const KlermNESFile::KnownRom *g_testRoms = 0;
int g_numTestRoms = 0;

} // End of anonymous namespace

// The constructor copies these values, so a call affects objects constructed after it, and
// existing ones keep their table. A null pointer or a count below 1 removes the test table.
void KlermNESFile::setTestRoms(const KnownRom *roms, int numRoms) {
	g_testRoms = roms && numRoms > 0 ? roms : 0;
	g_numTestRoms = g_testRoms ? numRoms : 0;
}

// A table passed by the caller comes first, then the one from setTestRoms, then the released
// cartridges.
KlermNESFile::KlermNESFile(const KnownRom *roms, int numRoms)
	: _roms(roms ? roms : kReleasedRoms), _numRoms(roms ? numRoms : (int)ARRAYSIZE(kReleasedRoms)),
	  _romVersion(kRomUnidentified) {
	if (!roms && g_testRoms) {
		_roms = g_testRoms;
		_numRoms = g_numTestRoms;
	}
	// _romVersion holds either a table index or kRomUnidentified. The cap keeps each index below
	// that marker, as a match at the marker's own value would read as no match.
	if (_numRoms > kRomUnidentified)
		_numRoms = kRomUnidentified;
}

// The ROM is identified once per object: _romVersion survives close(), so a later open() skips the
// checksum, even for another file name. The checksum comes before the file is opened for reading
// resources.
bool KlermNESFile::open(const Common::String &filename, AccessMode mode) {
	if (_romVersion == kRomUnidentified) {
		char md5[32 + 1];
		if (!Common::md5_file_string(filename.c_str(), md5))
			return false;
		for (int i = 0; i < _numRoms && _romVersion == kRomUnidentified; i++) {
			// The comparison is exact, so a table entry must spell its digest with the same letter
			// case as md5_file_string.
			if (!strcmp(md5, _roms[i].md5))
				_romVersion = i;
		}
		if (_romVersion == kRomUnidentified)
			error("Unsupported Maniac Mansion ROM, md5: %s", md5);
		debug(_roms[_romVersion].debugLevel, "ROM contents verified as %s", _roms[_romVersion].name);
		// resource() dereferences the layout without a test of its own, so a ROM that has none is
		// stopped here.
		if (!_roms[_romVersion].layout)
			error("The resources of %s are not known to this build", _roms[_romVersion].name);
	}
	if (!Common::File::open(filename, mode))
		return false;
	// Drops the room or index file built during an earlier open, so that its bytes are not taken
	// for the newly opened ROM's.
	replaceStream(0, 0);
	return true;
}

// The built file goes first, then the ROM. The identified version stays for the next open().
void KlermNESFile::close() {
	replaceStream(0, 0);
	Common::File::close();
}


byte KlermNESFile::romByte() {
	// A read that delivers nothing leaves this 0, so bytes past the ROM's end count as 0.
	byte b = 0;
	// The qualified name reads the ROM itself, not the room or index file set by replaceStream.
	Common::File::read(&b, 1);
	return b;
}

// Needs an identified ROM with a layout. A table or number out of range gives null. The returned
// pointer leads into the layout, not into the local list, so it stays valid after the return.
const KlermNESFile::Resource *KlermNESFile::resource(int table, int number) const {
	const RomLayout &l = *_roms[_romVersion].layout;
	struct Table {
		const Resource *entries;
		int count;
	};
	// The rows stand in the order of the table constants. The three single resources are treated
	// as arrays of one, so that one bounds check serves all kinds.
	const Table tables[kNESNumTables] = {
		{&l.objects, 1},
		{l.rooms, kNumRooms},
		{l.scripts, kNumScripts},
		{l.sounds, kNumSounds},
		{l.costumes, kNumCostumes},
		{l.roomGraphics, kNumRoomGraphics},
		{l.costumeGraphics, kNumCostumeSets},
		{l.costumePalettes, kNumCostumeSets},
		{l.costumeDescriptions, kNumCostumeSets},
		{l.costumeLengths, kNumCostumeSets},
		{l.costumeOffsets, kNumCostumeSets},
		{l.costumeData, kNumCostumeSets},
		{&l.charsetMap, 1},
		{&l.prepositions, 1}
	};
	// The table is tested before its count is read, since tables[table] is itself out of bounds
	// for a bad table.
	if (table < 0 || table >= kNESNumTables || number < 0 || number >= tables[table].count)
		return 0;
	return &tables[table].entries[number];
}

// Converts one ROM resource to the form of the PC files and returns its size there. The builders
// call it with a null stream to learn that size and again to write, so both passes must take the
// same path and give the same count.
uint16 KlermNESFile::extractResource(Common::WriteStream *out, int table, int number) {
	const Resource *res = resource(table, number);
	if (!res)
		error("extract_resource - no resource specified");
	// An offset and length of 0 mark an empty entry. It adds no bytes, so in buildIndexFile the
	// entry after it gets the same offset.
	if (res->offset == 0 && res->length == 0)
		return 0;
	Common::File::seek(res->offset, SEEK_SET);
	const int type = table + 1;
	const uint32 len = res->length;
	// written counts bytes put out, with any length word added in front; consumed counts bytes
	// taken from the ROM. A costume of 100 bytes ends with 102 written and 100 consumed.
	uint16 written = 0;
	uint32 consumed = 0;
	// The loops below read on until their data end, but never more than a
	// byte past the resource's length: a damaged ROM ends in the length
	// check instead of reading on.
	auto copy = [&](uint32 n) {
		for (uint32 i = 0; i < n; i++)
			written += writeScrambledByte(out, romByte());
		consumed += n;
	};
	// Copies one byte and also returns it, for the formats whose end can be found only by
	// following their data.
	auto copyOne = [&]() {
		const byte b = romByte();
		written += writeScrambledByte(out, b);
		consumed++;
		return b;
	};

	switch (type) {
	case kTypeRaw:
		copy(len);
		break;
	case kTypeRoom:
	case kTypeScript: {
		// Rooms and scripts already begin with their own length, low byte first, which counts
		// those two bytes too. It is checked against the layout, and then the seek back lets
		// copy() take the resource whole, with no second length in front.
		const byte lo = romByte();
		const uint16 own = (uint16)(lo | (romByte() << 8));
		if (own != len)
			error("extract_resource - length mismatch while extracting room/script resource (was %04X, should be %04X)",
			      own, len);
		Common::File::seek(-2, SEEK_CUR);
		copy(len);
		break;
	}
	case kTypeSound: {
		// The ROM stores no length here. The PC form's length includes its own two bytes, hence
		// len + 2.
		written += writeScrambledUint16LE(out, (uint16)(len + 2));
		const byte a = copyOne(), b = copyOne();
		if (a == kSoundMusic[0] && b == kSoundMusic[1]) {
			// The third byte gives the size of two blocks that follow one another. With c = 4 the
			// header and blocks take 3 + 8 = 11 bytes, and the stream comes after them.
			const byte c = copyOne();
			copy(c);
			copy(c);
			// The stream ends with a byte above 0xFD, which is copied before it is tested and so
			// belongs to the output. The bound stands first, so that no byte is read once consumed
			// has passed len.
			while (consumed <= len && copyOne() <= 0xFD) {
			}
		} else if ((a == 0 || a == 1 || a == 4) && b == kSoundEffectsSecond) {
			while (consumed <= len) {
				const byte x = copyOne();
				if (x > 0xFD)
					break;
				// A byte up to 0x0F has four more bytes after it, one from 0x10 to 0xFD has a
				// single one: 0x05 makes a group of 5 bytes, 0x20 a group of 2.
				copy(x > 0x0F ? 1 : 4);
			}
		} else {
			error("extract_resource - unknown sound type %d/%d detected", a, b);
		}
		// Both formats must end exactly at the layout's length, so an end byte that comes too
		// early is caught as well as one that comes too late.
		if (consumed != len)
			error("extract_resource - length mismatch while extracting sound resource (was %04X, should be %04X)",
			      consumed, len);
		break;
	}
	// These kinds are copied unchanged behind a new length word; their content is not examined.
	case kTypeCostume:
	case kTypeCostumePalette:
	case kTypeCostumeDescriptions:
	case kTypeCostumeLengths:
	case kTypeCostumeOffsets:
	case kTypeCostumeData:
	case kTypeCharsetMap:
		written += writeScrambledUint16LE(out, (uint16)(len + 2));
		copy(len);
		break;
	case kTypeRoomGraphics:
	case kTypeCostumeGraphics: {
		// The graphics stay packed in the output. The loop below follows the runs merely to find
		// where the data end.
		written += writeScrambledUint16LE(out, (uint16)(len + 2));
		const byte tiles = copyOne();
		// 16 bytes a tile; a count of 0 stands for 256 tiles.
		const uint32 decoded = tiles ? 16 * tiles : 4096;
		uint32 covered = 0;
		// With 2 tiles, 32 bytes must be covered. A code 0x10 and its one byte cover 16, a code
		// 0x90 and its 16 bytes cover the other 16, so consumed ends at 1 + 2 + 17 = 20.
		while (covered < decoded && consumed <= len) {
			const byte p = copyOne();
			// The low seven bits are the number of bytes covered. With the high bit set that many
			// bytes follow; without it one byte follows and is repeated. A number of 0 covers
			// nothing, but consumed still grows, so the loop ends.
			const uint32 n = p & 0x7F;
			copy((p & 0x80) ? n : 1);
			covered += n;
		}
		if (consumed != len)
			error("extract_resource - length mismatch while extracting graphics resource (was %04X, should be %04X)",
			      consumed, len);
		break;
	}
	case kTypePrepositions: {
		// The output has this size whatever the ROM's len is, because each entry below is filled
		// to exactly 8 bytes.
		written += writeScrambledUint16LE(out, kPrepositionListSize);
		// The first entry is a lone space; the others a space and the word.
		for (int e = 0; e < kPrepositionEntries; e++) {
			// Counts the bytes put into the current entry, its leading space included.
			int n = 0;
			written += writeScrambledByte(out, ' ');
			n++;
			if (e > 0) {
				// A word in the ROM ends with a 0 byte. Reading goes on after the entry is full,
				// so that the next word starts at the right place; the letters past the seventh
				// are dropped. A four-letter word gives a space, 4 letters and 3 zeros.
				for (byte c = romByte(); c && consumed < len; c = romByte()) {
					consumed++;
					if (n < kPrepositionEntrySize) {
						written += writeScrambledByte(out, c);
						n++;
					}
				}
				// Accounts for the byte that ended the loop, which the loop body did not count.
				consumed++;
			}
			for (; n < kPrepositionEntrySize; n++)
				written += writeScrambledByte(out, 0);
		}
		break;
	}
	default:
		error("extract_resource - unknown resource type %d specified!", type);
	}
	return written;
}

// Expects a number from 1 to kNumRoomFiles, which openSubFile has checked. A first pass adds up
// the sizes, and a second writes into a buffer of exactly that size.
void KlermNESFile::buildRoomFile(int file) {
	const RoomFile &entry = kRoomFiles[file - 1];
	uint32 size = sizeof(kRoomFileTrailer);
	for (int i = 0; i < entry.count; i++)
		size += extractResource(0, entry.entries[i].table, entry.entries[i].number);
	byte *buf = (byte *)malloc(size);
	Common::MemoryWriteStream out(buf, size);
	for (int i = 0; i < entry.count; i++)
		extractResource(&out, entry.entries[i].table, entry.entries[i].number);
	for (byte b : kRoomFileTrailer)
		writeScrambledByte(&out, b);
	// The buffer is handed over here and must not be freed or used by this method afterwards.
	replaceStream(buf, size);
}

// Finds every resource's offset by measuring the room files entry by entry, without building them.
// This reads the ROM, so it must be open.
void KlermNESFile::buildIndexFile() {
	byte layout[kIndexLayoutSize];
	// Slots that no entry names keep file 0 and offset 0.
	memset(layout, 0, sizeof(layout));
	for (int file = 1; file <= kNumRoomFiles; file++) {
		const RoomFile &entry = kRoomFiles[file - 1];
		// Offsets count from the start of each room file, so the room, its first entry, gets 0 and
		// the second entry gets the size of the room.
		uint32 offset = 0;
		for (int i = 0; i < entry.count; i++) {
			const RoomFileEntry &e = entry.entries[i];
			if (e.table < kNESRooms || e.table >= kNESNumTables)
				error("Unindexed entry found!");
			const IndexPlacement &place = kIndexPlacement[e.table];
			const int slot = place.first + e.number;
			// An entry past its kind's slots is left out of the index, but its size is still added
			// below, so the offsets after it stay right.
			if (slot < place.slots) {
				layout[place.files + slot] = (byte)file;
				// The low byte goes first: offset 0x1234 is stored as 0x34, 0x12.
				layout[place.offsets + 2 * slot] = offset & 0xFF;
				layout[place.offsets + 2 * slot + 1] = (offset >> 8) & 0xFF;
			}
			offset += extractResource(0, e.table, e.number);
		}
	}
	// The two bytes written first, the global object bytes, then the layout, in the order in which
	// they are written below.
	const uint32 size = 2 + kGlobalObjectBytes + kIndexLayoutSize;
	byte *buf = (byte *)malloc(size);
	Common::MemoryWriteStream out(buf, size);
	writeScrambledByte(&out, 'C');
	writeScrambledByte(&out, 'F');
	// The global object bytes fill their place whatever the ROM gives.
	const uint16 objects = extractResource(&out, kNESObjects, 0);
	// Starts at the count just extracted, so an empty object resource gives kGlobalObjectBytes
	// zeros and the layout keeps its place.
	for (uint32 i = objects; i < kGlobalObjectBytes; i++)
		writeScrambledByte(&out, 0);
	for (byte b : layout)
		writeScrambledByte(&out, b);
	replaceStream(buf, size);
}

// Needs a successful open() first. A name without a valid number returns false before anything is
// replaced, so the file built earlier stays current. Number 0 is the index; the others are room
// files, built anew at each call.
bool KlermNESFile::openSubFile(const Common::String &name) {
	assert(isOpen());
	const int file = roomFileNumber(name);
	if (file < 0 || file > kNumRoomFiles)
		return false;
	if (file == 0)
		buildIndexFile();
	else
		buildRoomFile(file);
	// A short read of the ROM is not one of the built file.
	clearIOFailed();
	return true;
}

uint32 KlermNESFile::write(const void *, uint32) {
	error("KlermNESFile does not support writing!");
}

} // End of namespace Klerm
