// The Klerm saved-game reader over arbitrary bytes. A real save of the
// builder's game holds more than a fuzz input may (its thumbnail and its
// 8 KB cursor alone), so each input is a patch on such a save: the engine
// plays a few frames, saves slot 1, and the input then changes the saved
// state before the engine loads it again and plays on.
//
// Input: byte 0 the flags (bit 0: the state ends after the patch; bit 1:
// the file claims the save version 7 + (flags >> 2)), bytes 1..3 where the
// patch goes in the state (24-bit little-endian, taken modulo its size),
// then the patch. A refused load is a right answer; a crash, a sanitizer
// report or a hang is not.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_save -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "backends/saves/compressed/compressed-saves.h"
#include "common/savefile.h"
#include "engines/klerm/saveload.h"
#include "fuzz/klerm_fuzz.h"
#include "test/support/memory_saves.h"

namespace {

using KlermTest::Assembler;

const int kSlot = 1;
const char *const kSaveName = "klermtest.s01";

enum PatchFlags {
	kCutAfterPatch = 1,
	kOlderVersion = 2
};

// A small game with something in every part of the state: a room with an
// object and boxes, an actor in costume, a string, a verb, a running
// script with a delay, a colour cycle.
KlermTest::Game saveGame() {
	KlermTest::Picture pic(320, 16);
	for (int x = 0; x < 320; x += 7)
		pic.at(x, x % 16) = (byte)(x % 16);
	// Raw strips: the room is redrawn at every frame the loaded camera
	// moves, and the save steers none of its decoding.
	pic.codes = {KlermTest::kRaw};
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	room.cycles = {{1, 4096, 0, 200, 203}};
	room.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 4, 319, 15)};
	KlermTest::Object o;
	o.number = 5;
	o.x = 64;
	o.width = 16;
	o.height = 8;
	o.images = {KlermTest::Picture(16, 8)};
	o.verbs = {{3, {0xA0}}};
	room.objects = {o};

	KlermTest::Costume costume;
	KlermTest::Picture cel(8, 8);
	for (byte &p : cel.pixels)
		p = 3;
	costume.cels = {{cel, -4, -8, 0, 0}};
	costume.commands = {0};
	costume.anims = {{1, 0, 1, false}, {3, 0, 1, false}};

	Assembler boot;
	boot.move(19, 4).move(1, 1).initCharset(1).loadRoom(1).actorCostume(1, 1).putActorInRoom(1, 1).putActor(1, 100, 12);
	boot.raw({0x27, 0x01, 4, 'h', 'i', 0}).newVerb(2, 10, 150, "Look", 'l').setState(5, 1);
	boot.walkActorTo(1, 200, 12).cursorCommand(1);
	size_t loop = boot.here();
	boot.breakHere().increment(100).jumpTo(loop);

	KlermTest::Game game;
	game.rooms = {room};
	game.scripts = {{1, 1, boot.code()}};
	game.costumes = {costume};
	game.charsets = {KlermTest::simpleFont("Lok")};
	game.numGlobalObjects = 20;
	// Tables no larger than the game needs: every slot of each is saved
	// value by value, and the builder's 200 objects and 50 verbs were most
	// of the state; each kind of entry is still there.
	game.numLocalObjects = 16;
	game.numVerbs = 8;
	return game;
}

// The saves in memory, compressed as the program's save folder compresses
// them: the folder's opens, writes and renames were waits on the disk.
class CompressedMemorySaves : public MemorySaves {
public:
	Common::OutSaveFile *openForSaving(const char *name) override {
		return wrapCompressedWriteStream(MemorySaves::openForSaving(name));
	}
	Common::InSaveFile *openForLoading(const char *name) override {
		return wrapCompressedReadStream(MemorySaves::openForLoading(name));
	}
};

// A save's bytes as the engine reads them: the manager may compress.
std::vector<uint8_t> readSave(Common::SaveFileManager &manager) {
	std::vector<uint8_t> out;
	Common::InSaveFile *in = manager.openForLoading(kSaveName);
	if (!in)
		return out;
	uint8_t buf[4096];
	uint32 n;
	while ((n = in->read(buf, sizeof(buf))) > 0)
		out.insert(out.end(), buf, buf + n);
	delete in;
	return out;
}

// A patched save into the folder as a gzip stream, which the folder's reader
// inflates as it does the writer's. The writer's default level spent about
// a millisecond an input deflating (and the reader inflating) what no input
// steers; stored blocks make a gzip stream all the same, checked and read
// through the same calls of the reader, and the writer itself still makes
// the save the patches start from.
void writeSave(MemorySaves &manager, const std::vector<uint8_t> &bytes) {
	z_stream z;
	memset(&z, 0, sizeof(z));
	fuzzCheck(deflateInit2(&z, Z_NO_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY) == Z_OK);
	std::vector<byte> &file = manager.files[kSaveName];
	file.resize(deflateBound(&z, (uLong)bytes.size()));
	z.next_in = (Bytef *)bytes.data();
	z.avail_in = (uInt)bytes.size();
	z.next_out = file.data();
	z.avail_out = (uInt)file.size();
	fuzzCheck(deflate(&z, Z_FINISH) == Z_STREAM_END);
	file.resize(z.total_out);
	deflateEnd(&z);
}

// The game played up to its save, made once per run: each input's child
// starts from it, so that what an input changes goes with its child.
struct SavedGame {
	KlermTarget t;
	CompressedMemorySaves manager;
	Klerm::KlermEngine *e = nullptr;
	// The save file: what comes before the state, and the state.
	std::vector<uint8_t> prefix, body;

	SavedGame() {
		t.system.setSavefileManager(&manager);
		t.write(saveGame());
		e = t.start();
		fuzzCheck(e != nullptr);
		e->_maxOpcodesWithoutBreak = 100000;
		e->runBootscript();
		for (int frame = 0; frame < 3; frame++)
			e->runFrame(1);
		fuzzCheck(e->saveState(kSlot, false));
		std::vector<uint8_t> file = readSave(manager);
		// The state is what the serializer writes; everything before it is
		// the header, the thumbnail and the information block.
		Klerm::MemoryWriteStream state;
		Klerm::Serializer s(0, &state, Klerm::CURRENT_VER);
		e->saveOrLoad(&s);
		fuzzCheck(state.size() <= file.size());
		prefix.assign(file.begin(), file.end() - state.size());
		body.assign(state.data(), state.data() + state.size());
	}
};

SavedGame &savedGame() {
	static SavedGame *game = new SavedGame();
	return *game;
}

void playPatchedSave(SavedGame &g, const uint8_t *data, size_t size) {
	g.t.system.setQuitHook(KlermFuzz::publishCounters);
	std::vector<uint8_t> prefix = g.prefix, body = g.body;
	const uint8_t flags = size > 0 ? data[0] : 0;
	size_t at = 0;
	if (size >= 4)
		at = (data[1] | data[2] << 8 | data[3] << 16) % (body.size() + 1);
	const uint8_t *patch = size > 4 ? data + 4 : data;
	const size_t patchSize = size > 4 ? size - 4 : 0;
	if (at + patchSize > body.size())
		body.resize(at + patchSize);
	std::copy(patch, patch + patchSize, body.begin() + at);
	if (flags & kCutAfterPatch)
		body.resize(at + patchSize);
	if ((flags & kOlderVersion) && prefix.size() >= 12) {
		const uint32 version = Klerm::kOldestSaveVersion + (flags >> 2) % (Klerm::CURRENT_VER - Klerm::kOldestSaveVersion + 1);
		prefix[8] = (uint8_t)version;
		prefix[9] = prefix[10] = prefix[11] = 0;
	}
	prefix.insert(prefix.end(), body.begin(), body.end());
	writeSave(g.manager, prefix);

	g.e->loadState(kSlot, false);
	for (int frame = 0; frame < 4 && !g.e->_quitFlag; frame++)
		g.e->runFrame(1);
}

void writeSeeds(const char *dir) {
	struct Seed {
		const char *name;
		std::vector<uint8_t> bytes;
	};
	const Seed seeds[] = {
		{"unchanged", {0, 0, 0, 0}},
		{"first_bytes", {0, 0, 0, 0, 0xFF, 0xFF, 0x7F, 0x00}},
		{"cut_short", {kCutAfterPatch, 0x00, 0x04, 0x00}},
		{"middle", {0, 0x00, 0x10, 0x00, 0x10, 0x00, 0x00, 0x00, 0x0F, 0x0F}},
		{"version_26", {kOlderVersion | (19 << 2), 0, 0, 0}},
		{"near_end", {0, 0xF0, 0xFF, 0x00, 0x01, 0x02, 0x03}},
	};
	for (const Seed &s : seeds)
		KlermFuzz::writeSeed(dir, s.name, s.bytes);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	SavedGame &game = savedGame();
	// One child loads input after input into the game, as a player loads
	// one save after another.
	return ForkFuzz::runInReusedChild(
		1, [&] { playPatchedSave(game, data, size); }, data, size, "KLERM_FUZZ_VERBOSE", KlermFuzz::kChildSeconds);
}
