// Sky's screen files over arbitrary bytes, chosen by the first byte: a
// sequence file (frames of skip and copy runs), played on the timer to its
// end; or a sprite file (its header and frames), drawn by six objects of
// the room's draw list in every way the screen draws them: half off each
// edge, sorted by their bottoms, in the foreground and the background, in
// every frame the input's second byte names. Nothing may be drawn outside
// the screen or read outside the file.
//
//   SKY_SCREEN_SEEDS=<dir> fuzz_sky_screen -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <vector>

#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sky_fuzz.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

using namespace SkyFixture;

namespace {

enum Kind {
	kSequence,
	kSprites,
	kKinds
};

const uint16 kSequenceFile = 300;
const uint16 kLayerItem = 20, kSpriteItem = 21;
const uint16 kDrawList = 5;
// Timer ticks a sequence may take: three a frame, 255 frames at most.
const int kTicks = 3 * 256;

byte roomPixel(int x, int y) {
	return (byte)(1 + (x * 7 + y * 3) % 200);
}

void putItem(uint16 slot, const Bytes &data) {
	delete[] Sky::SkyEngine::_items[slot];
	Sky::SkyEngine::_items[slot] = new byte[data.size() + 1]();
	if (!data.empty())
		memcpy(Sky::SkyEngine::_items[slot], data.data(), data.size());
	Sky::SkyEngine::_itemSizes[slot] = (uint32)data.size();
}

// The game's folder with the compact file: objects 6 to 11 on screen 1 in
// the draw list, each (x, y, status), their frames set per input.
struct ScreenGame {
	TempGameDir dir{ "sky-fuzz-screen" };
	static const int kObjects = 6;

	ScreenGame() {
		resetEngineEnvironment(dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		const uint16 places[kObjects][3] = {
			{ 128 - 8, 136 + 10, Sky::ST_BACKGROUND }, { 128 + 309, 136 + 20, Sky::ST_FOREGROUND },
			{ 128 + 100, 136 + 110, Sky::ST_SORT },    { 128 + 100, 136 + 104, Sky::ST_SORT },
			{ 128 + 200, 136 + 190, Sky::ST_SORT },    { 128 - 30, 136 - 30, Sky::ST_FOREGROUND | Sky::ST_SORT },
		};
		CompactFile cpt = minimalCompactFile();
		cpt.lists[0].resize(6);
		CompactSlot list;
		list.type = 7;
		list.name = "draw list";
		for (int i = 0; i < kObjects; i++) {
			CompactSlot o;
			o.type = 1;
			o.words = objectRecord({ { 12, places[i][0] }, { 14, places[i][1] }, { 16, (uint16)(kSpriteItem << 6) },
			                         { 2, places[i][2] }, { 6, 1 } });
			o.name = "object";
			cpt.lists[0].push_back(o);
			list.words.push_back((uint16)(6 + i));
		}
		list.words.push_back(0);
		cpt.lists[0][kDrawList] = list;
		dir.writeFile("sky.cpt", compactFileBytes(cpt));
		putItem(kLayerItem, layerFile(roomPixel));
	}
};

ScreenGame &screenGame() {
	static ScreenGame *game = new ScreenGame();
	return *game;
}

void writeDisk(const DataDisk &d) {
	static SkyFuzz::OneFileDisk disk;
	disk.write(screenGame().dir, d);
}

void playSequence(const Bytes &file) {
	DataDisk d;
	d.add(kSequenceFile, file);
	writeDisk(d);
	Sky::Disk disk;
	Sky::CompactDatabase compacts;
	Sky::Screen screen(&fuzzSystem(), &disk, &compacts);
	screen.clearScreen();
	screen.playSequence(kSequenceFile);
	for (int tick = 0; tick < kTicks && screen.sequenceRunning(); tick++)
		screen.onTimerTick();
	fuzzCheck(!screen.sequenceRunning());
}

void drawSprites(uint8 frames, const Bytes &file) {
	writeDisk(DataDisk());
	Sky::Disk disk;
	Sky::CompactDatabase compacts;
	Sky::Screen screen(&fuzzSystem(), &disk, &compacts);
	memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
	Sky::Logic::_scriptVariables[Sky::SCREEN] = 1;
	Sky::Logic::_scriptVariables[8] = kDrawList;
	Sky::Logic::_scriptVariables[Sky::LAYER_0_ID] = kLayerItem;
	putItem(kSpriteItem, file);
	for (int pass = 0; pass < 2; pass++) {
		for (int i = 0; i < ScreenGame::kObjects; i++) {
			Sky::Compact *o = compacts.compactAt((uint16)(6 + i));
			// Frame numbers: the input's byte, spread over the objects.
			o->frame = (uint16)(kSpriteItem << 6 | ((frames >> (i % 4)) + pass * i) % 64);
		}
		screen.recreate();
		screen.drawAllSprites();
		screen.flip();
	}
}

void writeSeeds(const char *dir) {
	// Two frames: 3 bytes on row 1, then 2 bytes at the top, as the screen
	// test's sequence.
	ByteWriter seq;
	seq.u8(kSequence).u8(2);
	seq.u8(255).u8(65).u8(3).u8(11).u8(12).u8(13).u8(0).u8(0);
	for (int i = 0; i < 240; i++)
		seq.u8(255);
	seq.u8(0).u8(0);
	seq.u8(0).u8(2).u8(21).u8(22).u8(0).u8(0);
	for (int i = 0; i < 241; i++)
		seq.u8(255);
	seq.u8(0).u8(0);
	writeSeedFile(dir, "sequence", seq.bytes());
	ByteWriter sprites;
	sprites.u8(kSprites).u8(0x1B);
	sprites.raw(spriteFile(16, 16, 3, 2, -1, [](int x, int y, int f) { return (byte)((x == 3 && y == 3) ? 0 : 201 + f); }));
	writeSeedFile(dir, "sprites", sprites.bytes());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("SKY_SCREEN_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	screenGame();
	FuzzInput input(data, size);
	const Kind kind = (Kind)(input.frontByte() % kKinds);
	if (kind == kSequence) {
		playSequence(input.rest());
	} else {
		const uint8 frames = input.frontByte();
		drawSprites(frames, input.rest());
	}
	return 0;
}
