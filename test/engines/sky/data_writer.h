#ifndef TEST_ENGINES_SKY_DATA_WRITER_H
#define TEST_ENGINES_SKY_DATA_WRITER_H

// Writers of the Sky game's file formats, for tests, benchmarks and fuzz
// seeds: RNC method 1 streams, the 22-byte data-file header, the data disk
// with its dinner table, and a compact file padded to the size the engine
// wants. Nothing here comes from the game: every file is made up.
//
//   SkyFixture::DataDisk disk;
//   disk.entries = 5099;                                  // "v0.0368 cd"
//   disk.add(60600, SkyFixture::packedFile(header, text));
//   SkyFixture::CompactFile cpt = SkyFixture::minimalCompactFile();
//   SkyFixture::writeGame(dir, disk, &cpt);               // sky.dnr, sky.dsk, sky.cpt

#include "common/types.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

class TempDir;

namespace SkyFixture {

typedef std::vector<byte> Bytes;

// CRC-16 with the reflected polynomial 0xA001, as the streams carry it.
uint16 crc16(const byte *data, size_t size);

struct RncOptions {
	// Matched passes per block before a block ends (the rest go on in
	// the next block).
	unsigned maxPassesPerBlock = 0xFFF0;
	// Later blocks send no tables and keep those of the first.
	bool reuseTables = false;
	// How far back references may reach.
	unsigned window = 4096;
};

// An RNC method 1 stream (18-byte header and packed data) of data.
Bytes rncPack(const Bytes &data, const RncOptions &options = RncOptions());

// One pass of a block: a literal run, then (except in a block's last
// pass) a back reference.
struct RncPass {
	Bytes literals;
	unsigned distance = 0, length = 0;
};
typedef std::vector<RncPass> RncBlock;

// A stream made of the given passes, as they are, even where they make no
// sense (a reference before the start of the output); its header says
// unpackedLength bytes of that CRC. Later blocks with reuseTables send no
// tables. Each table sent names tableSymbols symbols (at most 31); those
// beyond the 16th have no code.
Bytes rncStream(const std::vector<RncBlock> &blocks, uint32 unpackedLength, uint16 unpackedCrc,
                bool reuseTables = false, unsigned tableSymbols = 16);

struct DataHeader {
	uint16 x = 0, y = 0, width = 0, height = 0, frameSize = 0;
	int16 offsetX = 0, offsetY = 0;
};

// The 22-byte header for a file of totalSize bytes (flag byte 0).
Bytes dataHeaderBytes(const DataHeader &h, uint32 totalSize, bool packed);
// A file as the engine loads it: the header and the data behind it.
Bytes plainFile(const DataHeader &h, const Bytes &data);
// That file as the data disk stores it packed: the header (flagged
// packed, with the unpacked total) and the stream of the data. Without
// keepHeader the total is the data's size alone (the entry's no-header
// bit must go with it).
Bytes packedFile(const DataHeader &h, const Bytes &data, bool keepHeader = true,
                 const RncOptions &options = RncOptions());

struct DiskFile {
	uint16 fileNr = 0;
	Bytes stored;
	bool noHeader = false;
	bool neverUnpack = false;
	// Stored at this position in units of 8 or 16 bytes (the entry's bit
	// 23); 0: at the next free byte position.
	uint32 unitPosition = 0;
};

struct DataDisk {
	// The dinner table's entry count: the files come first, entries of an
	// unused number fill the rest.
	uint32 entries = 5099;
	// The data disk's size; 0: as long as its files. A larger size is a
	// sparse file.
	uint32 dataDiskSize = 0;
	std::vector<DiskFile> files;

	DataDisk &add(uint16 fileNr, const Bytes &stored, bool noHeader = false) {
		DiskFile f;
		f.fileNr = fileNr;
		f.stored = stored;
		f.noHeader = noHeader;
		files.push_back(f);
		return *this;
	}
	// The version's unit (8 bytes for version 331, else 16) for unitPosition.
	uint32 unitSize = 16;
};

Bytes dinnerTableBytes(const DataDisk &disk);
Bytes dataDiskBytes(const DataDisk &disk);

struct CompactSlot {
	uint16 type = 0;        // 0 with no words: an empty slot
	std::vector<uint16> words;
	std::string name;
};

struct CompactDiff {
	uint16 id = 0, offset = 0;
	std::vector<uint16> words;
};

struct ResetPatch {
	uint16 version = 0;
	std::vector<std::pair<uint16, uint16>> pairs;  // word position, value
};

struct CompactFile {
	uint16 version = 0;
	std::vector<std::vector<CompactSlot>> lists;
	// Link id, target id, the link's name.
	struct Link {
		uint16 id, target;
		std::string name;
	};
	std::vector<Link> links;
	std::vector<CompactDiff> diffs;
	// Words of the differences as the file holds them; -1: as diffs gives.
	int diffSizeOverride = -1;
	std::vector<uint16> saveIds;
	std::vector<uint16> resetData;
	std::vector<ResetPatch> patches;
	// 0: not padded.
	uint32 padTo = 419427;
};

Bytes compactFileBytes(const CompactFile &cpt);

// A compact file of one list: slot 0 an object record named "foster" with
// logic 1 and x 100, slot 1 a three-word list named "list", slot 2 empty,
// slot 3 a turn table; reset data for versions 288 to 372.
CompactFile minimalCompactFile();

// The object record's words with the given fields set by byte offset.
std::vector<uint16> objectRecord(std::initializer_list<std::pair<uint16, uint16>> fields = {});

// A sprite file: the header and frames of width x height pixels, each
// frame's pixels from the function (x, y, frame).
Bytes spriteFile(uint16 width, uint16 height, int frames, int16 offsetX, int16 offsetY,
                 const std::function<byte(int, int, int)> &pixel);

// A room background: 480 blocks of 16 x 8 pixels in block-grid order, the
// pixel of screen position (x, y) from the function.
Bytes layerFile(const std::function<byte(int, int)> &pixel);

// A compact file that a game can start with: the minimal one, with list
// 0 grown to 150 slots and slot 141 the logic list (ids of the list,
// ended by 0).
CompactFile gameCompactFile(const std::vector<uint16> &logicList = {});

// A decoding tree over the given characters (0, the end of a text, among
// them), balanced, with the code of each character as '0' and '1'.
struct TextTree {
	Bytes nodes;
	std::string codes[256];
};
TextTree textTree(const std::string &characters);

// A section's text file: texts numbered from 0, 32 to a block, coded with
// the tree (each ended by its 0).
Bytes textFileBytes(const TextTree &tree, const std::vector<std::string> &texts);

// A font file: characters 32 to 159, the width of each, and its rows of
// data and mask words (16 bits, leftmost pixel in the top bit).
Bytes fontFile(int height, const std::function<int(int)> &width,
               const std::function<std::pair<uint16, uint16>(int c, int row)> &rows);

// A walk grid file: 24 rows of 40 cells, blocked where the function says.
Bytes gridFile(const std::function<bool(int column, int row)> &blocked);

// A section sound file: driver code with its signature, the rate table,
// the effect table and the samples (8-bit unsigned) of driver sounds 0 to
// n - 1.
struct SoundEffect {
	uint16 rate = 11025;
	Bytes samples;
	uint16 loopLength = 0;
};
// The driver's signature stands at 0x7E, in release 109 at 0x78 for
// section 0 and 0x7C for the others.
Bytes soundSectionFile(const std::vector<SoundEffect> &effects, uint8 fxCount, uint32 signatureAt = 0x7E);

// An AdLib music file of a release (109 and 267 keep their tables
// elsewhere than the others): its tables at their places (F-numbers
// 0x200 + step / 2, a linear volume curve, the nine operator pairs, no
// start-up registers), the instruments, and the pieces, each (tempo factor
// A, tempo factor B, channel streams).
struct MusicPiece {
	uint8 tempoA = 120, tempoB = 192;
	std::vector<Bytes> channels;
};
Bytes adlibMusicFile(const std::vector<MusicPiece> &pieces, const std::vector<Bytes> &instruments, uint32 version = 368);

// A MIDI music file (General MIDI and MT-32): the piece directory, named
// by the word at directoryWord (0x79B in the General MIDI file of release
// 109), and the MT-32 upload data (timbre records, then patch records up to
// one whose first byte has bit 7 set).
Bytes midiMusicFile(const std::vector<MusicPiece> &pieces, const Bytes &upload, uint16 directoryWord = 0x7DC);

// Script commands by number.
enum ScriptOp : uint16 {
	PUSH_VARIABLE = 0, LESS_THAN, PUSH_NUMBER, NOT_EQUAL, IF_AND, SKIP_ZERO, POP_VAR, MINUS, PLUS,
	SKIP_ALWAYS, IF_OR, CALL_MCODE, MORE_THAN, SCRIPT_EXIT, SWITCH, PUSH_OFFSET, POP_OFFSET, IS_EQUAL,
	SKIP_NZ, SCRIPT_EXIT2, RESTART_SCRIPT
};

// A script module: its table of script offsets (in words from the module's
// start), then the scripts' words.
Bytes scriptModuleBytes(const std::vector<std::vector<uint16>> &scripts);

// Save data (a slot file's contents, and the compact file's reset data):
// the header, the 838 variables, the resident list and the saved compacts'
// words in the save list's order.
struct SaveData {
	uint32 revision = 6, version = 368;
	uint16 savedFx[2] = { 0xFFFF, 0xFFFF };
	uint32 musicPiece = 0, font = 0, pointer = 0, paletteId = 0;
	std::vector<std::pair<uint16, uint32>> variables;  // number, value; the others 0
	std::vector<uint32> resident;                      // up to 60
	std::vector<std::vector<uint16>> compacts;
};
Bytes saveDataBytes(const SaveData &save);
// Bytes as the little-endian words the compact file keeps them in.
std::vector<uint16> asWords(const Bytes &bytes);

// The control panel's files on a data disk: its sprite files 60500 to
// 60509 (file f, frame n drawn in panelColour(f, n), the left column of
// each frame 0, which a masked drawing leaves out), the panel font 60520
// and its palette 60510. The sizes fit the places the panel gives them.
struct PanelSprite {
	uint16 file, width, height;
	int frames;
};
extern const PanelSprite kPanelSprites[10];
byte panelColour(uint16 file, int frame);
void addPanelFiles(DataDisk &disk);

// A font of height 12 whose characters are all width pixels wide, ink in
// the top rows.
Bytes plainFont(int width);

// sky.dnr, sky.dsk and, when given, sky.cpt in the directory.
void writeGame(const TempDir &dir, const DataDisk &disk, const CompactFile *cpt);

} // End of namespace SkyFixture

#endif
