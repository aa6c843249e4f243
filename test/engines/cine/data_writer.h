#ifndef TEST_ENGINES_CINE_DATA_WRITER_H
#define TEST_ENGINES_CINE_DATA_WRITER_H

// Writers of the Cine file formats, a struct in and bytes out:
//
//   Bundle part;                                  // a part bundle
//   part.entries.push_back(plainEntry("AUTO00.PRC", prcBytes(prc)));
//   part.entries.push_back(packedEntry("BG.PI1", image));   // literal-only packing
//   Bytes file = bundleBytes(part);
//
//   PackedWriter p;                               // packed data by hand,
//   p.literal({ 'a' }).reference(1, 4);           // in output order from the
//   Bytes packed = p.finish();                    // end of the data backwards
//
//   PalTable pal; pal.records.push_back({ "PART01", colorsA, colorsB });
//   Bytes palFile = palTableBytes(pal);
//
//   ScriptAssembler s;                            // byte code
//   s.op(0x52).u8(3).u8(0).be16(7).op(0x4F);      // globalVars[3] = 7; break
//   Prc prc; prc.scripts = { {}, s.bytes() };     // script 1 starts the game
//
// and the little game the engine's tests, benchmarks and fuzz harnesses play
// (writeFixtureGame), in game_fixture.cpp.

#include "common/types.h"

#include <string>
#include <utility>
#include <vector>

namespace CineFixture {

typedef std::vector<byte> Bytes;

struct BundleEntryData {
	std::string name;
	// What is stored in the file.
	Bytes stored;
	uint32 unpackedSize = 0;
};

struct Bundle {
	std::vector<BundleEntryData> entries;
	// When set, the header declares this many entries instead.
	int declaredCount = -1;
};

BundleEntryData plainEntry(const std::string &name, const Bytes &data);
// The data packed with literal runs only.
BundleEntryData packedEntry(const std::string &name, const Bytes &data);
Bytes bundleBytes(const Bundle &bundle);

// Packed data assembled step by step. Steps are given in the order the
// unpacker takes them: the first step produces the last bytes of the
// output. A literal's bytes are given in their output order.
class PackedWriter {
public:
	PackedWriter &literal(const Bytes &bytes);
	// distance bytes after the write position, count 2 (8-bit distance),
	// 3 or 4 (9- or 10-bit) or 1..256 (12-bit).
	PackedWriter &reference(int distance, int count);
	// Ends the data; the checksum cancels unless breakChecksum.
	Bytes finish(bool breakChecksum = false) const;
	uint32 produced() const { return _produced; }

private:
	void bit(int b);
	void code(uint32 value, int bits);

	std::vector<int> _bits;
	uint32 _produced = 0;
};

Bytes packLiterals(const Bytes &data);

struct PaletteRecordData {
	std::string name;
	Bytes colorsA; // 16 bytes
	Bytes colorsB;
};

struct PalTable {
	std::vector<PaletteRecordData> records;
	int declaredCount = -1;
};

Bytes palTableBytes(const PalTable &table);

// .ANI, .MSK, .SEQ entries: the 22-byte header, then the frames' bytes
// (frameWidth x frameHeight each; planar for images, bits for masks).
struct Animation {
	int frameWidth = 0, frameHeight = 0;
	int declaredFrames = -1;
	std::vector<Bytes> frames;
};

Bytes animationBytes(const Animation &animation);

// Four-plane image bytes for rows of 16-pixel groups; pixels row by row.
Bytes planar4Bytes(const Bytes &pixels, int width, int height);

// .SET entries: the tag, the count, the entry headers and the data area.
struct SetEntryData {
	int width = 0, height = 0, type = 0; // width in bytes
	Bytes data;
	int offsetShift = 0; // added to the stored offset, to damage it
};

struct SetFile {
	std::vector<SetEntryData> entries;
};

Bytes setBytes(const SetFile &set);

struct ObjectRecord {
	int x = 0, y = 0, order = 0, frame = 0, location = 0;
	std::string name;
	int transColor = 0;
};

// An object file; entrySize at least 32 (the rest of each entry is padding).
struct ObjectFile {
	std::vector<ObjectRecord> objects;
	int entrySize = 32;
	int declaredCount = -1;
};

Bytes objectFileBytes(const ObjectFile &file);

// A global script file: script i's code is scripts[i].
struct Prc {
	std::vector<Bytes> scripts;
};

Bytes prcBytes(const Prc &prc);

// "texte.dat": glyphs of 16 x 8 pixels (one palette index each), stored as
// four planes, 64 bytes a glyph.
struct Font {
	std::vector<Bytes> glyphs;
	int entrySize = 64;
	int declaredCount = -1;
};

Bytes fontBytes(const Font &font);
// count glyphs, each a small pattern of its own.
Font fixtureFont(int count);
// "poldat.dat": a glyph index and advance for each of the 256 bytes.
Bytes glyphMetricsBytes(const std::vector<std::pair<int, int>> &metrics);
// "errmess.dat": 24 texts in 60-byte records.
Bytes failureTextsBytes(const std::vector<std::string> &texts);

// A background entry: 16 colours and a 320 x 200 image as planes, or
// with mode 8 a 256-colour palette and the bytes.
struct Background {
	bool colors256 = false;
	std::vector<uint16> palette16; // 16 entries 0x0RGB
	Bytes palette256;              // 768 bytes
	Bytes pixels;                  // 64000, one a pixel
};

Bytes backgroundBytes(const Background &bg);
// A Future Wars collision page: a 128-byte header, then the planes.
Bytes neoBytes(const Bytes &pixels);

// Movement data of a sequence element: the blocking zone value, the
// tolerances, the reference point and eight sequences of 8-byte steps
// (walk right, left, up, down; stand right, left, up, down).
struct MoveStep {
	int testDx = 0, testDy = 0, testCount = 0;
	int dx = 0, dy = 0, dOrder = 0, frame = 0;
};

struct MoveData {
	int zoneValue = 0, toleranceX = 0, toleranceY = 0, refX = 0, refY = 0;
	std::vector<MoveStep> sequences[8];
};

Bytes moveDataBytes(const MoveData &move);

// An AdLib instrument: the shared fields of both file formats.
struct AdlibOperator {
	int keyScaleLevel = 0, multiplier = 1, feedback = 0, attack = 15, sustainLevel = 2, sustaining = 1;
	int decay = 4, release = 5, totalLevel = 0, amplitudeModulation = 0, vibrato = 0, keyScaleRate = 0, connection = 0;
};

struct AdlibInstrumentData {
	int mode = 0, percussionVoice = 0, waveModulator = 0, waveCarrier = 0, fixedNote = 0;
	AdlibOperator modulator, carrier;
};

// ".INS" (Future Wars) and ".ADL" (Operation Stealth) instruments.
Bytes insBytes(const AdlibInstrumentData &ins);
Bytes adlBytes(const AdlibInstrumentData &ins);

// The DOS soundfx music module: instrument volumes and names, the speed
// byte, the orders and the patterns (64 rows of 4 events each).
struct PcModuleEvent {
	int frequency = 0, instrument = 0;
};

struct PcModule {
	std::vector<int> volumes;            // up to 15
	std::vector<std::string> instruments; // names, up to 15
	int speed = 252;
	std::vector<int> orders;
	// pattern p, row r, channel c: patterns[p][r * 4 + c]
	std::vector<std::vector<PcModuleEvent>> patterns;
};

Bytes pcModuleBytes(const PcModule &module);

// The Amiga SoundFx module ("SONG"): with sizes first and the samples
// after the patterns (a loose Future Wars file), or for a loader (names
// only, samples fetched by name).
struct AmigaInstrument {
	std::string name;
	Bytes data; // signed 8-bit samples
	int volume = 64;
};

struct AmigaModule {
	int delay = 14000;
	std::vector<AmigaInstrument> instruments; // up to 15
	std::vector<int> orders;
	std::vector<Bytes> patterns; // 1024 bytes each
};

Bytes amigaModuleBytes(const AmigaModule &module, bool withSamples);
// A pattern whose first row plays instrument 1 on every channel.
Bytes amigaNotePattern(int period);

// An Amiga effect sample as the players take it: the 22-byte header with
// the length at 4, then the samples.
Bytes amigaSampleBytes(const Bytes &samples, int declaredLength = -1);

struct Relation {
	Bytes code;
	int verb = 0, obj1 = 0, obj2 = 0;
};

struct Rel {
	std::vector<Relation> relations;
	int declaredCount = -1;
};

Bytes relBytes(const Rel &rel);

// A message file: each text gets its terminator unless raw.
struct Msg {
	std::vector<std::string> texts;
	bool raw = false;
	int declaredCount = -1;
};

Bytes msgBytes(const Msg &msg);

class ScriptAssembler {
public:
	// The opcode number; the byte written is number + 1.
	ScriptAssembler &op(int opcode) { return u8(opcode + 1); }
	ScriptAssembler &u8(int v) { _code.push_back((byte)v); return *this; }
	ScriptAssembler &be16(int v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
	ScriptAssembler &str(const std::string &s) {
		_code.insert(_code.end(), s.begin(), s.end());
		return u8(0);
	}
	const Bytes &bytes() const { return _code; }
	size_t size() const { return _code.size(); }

private:
	Bytes _code;
};

// Opcode numbers the tests assemble.
enum {
	kOpLoadVar = 0x09,
	kOpAddVar = 0x0A,
	kOpCompareVar = 0x0E,
	kOpLabel = 0x1D,
	kOpGoto = 0x1E,
	kOpGotoIfEqual = 0x23,
	kOpLoop = 0x26,
	kOpStartScript = 0x31,
	kOpLoadPart = 0x3F,
	kOpLoadNewName = 0x41,
	kOpRequestDataLoad = 0x42,
	kOpBreak = 0x4F,
	kOpEndScript = 0x50,
	kOpSetGlobalVar = 0x52,
	kOpCompareGlobalVar = 0x53,
	kOpComment = 0x59,
	kOpAllowPlayerInput = 0x69,
	kOpGotoIfEqualNearest = 0x88
};

} // End of namespace CineFixture

#endif
