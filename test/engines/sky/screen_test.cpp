// The screen over made-up rooms, sprites, palettes and sequences on the
// headless system: what reaches the platform's picture and palette.

#include <gtest/gtest.h>

#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>

using namespace SkyFixture;

namespace {

// Draws made-up rooms and sprites on a 320 x 200 test system and reads back the pixels and palette
// that arrive there. open() writes the game files, builds the disk, compacts and screen, and
// points the script variables at the room and the draw list. putItem() places layers, sprites and
// grids straight into the engine's static item table, after which frame() draws one picture.
// Fades, scrolls and sequences are driven by hand through the delay hook or timer ticks. The
// variables and the item table outlive a test, so SetUp clears the first and TearDown frees the
// second.
const uint16 kLayerItem = 20, kSpriteItem = 21, kTallItem = 22, kGridItem = 23, kFgLayerItem = 24;
const uint16 kDrawList = 5;  // slot of the draw list in list 0

// Values stay between 1 and 200. That keeps them apart from 0, which is transparent in sprites,
// and from the colours from 201 up that sprites and new rooms use here. For (5, 5) it gives 1 + 50
// = 51.
byte roomPixel(int x, int y) {
	return (byte)(1 + (x * 7 + y * 3) % 200);
}

// The table owns the copy: an earlier item in the slot is freed here and the last one in TearDown.
// Four zero bytes follow the data, but the recorded size leaves them out, so bounds checks see the
// true length.
void putItem(uint16 slot, const Bytes &data) {
	delete[] Sky::SkyEngine::_items[slot];
	Sky::SkyEngine::_items[slot] = new byte[data.size() + 4]();
	memcpy(Sky::SkyEngine::_items[slot], data.data(), data.size());
	Sky::SkyEngine::_itemSizes[slot] = (uint32)data.size();
}

// The callback gets the index of a component, not of an entry: entry n is made of components 3n to
// 3n + 2.
Bytes palette6(std::function<byte(int)> component) {
	Bytes p(768);
	for (int i = 0; i < 768; i++)
		p[i] = component(i);
	return p;
}

class SkyScreenTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
	}
	void TearDown() override {
		_screen.reset();
		_compacts.reset();
		_disk.reset();
		// Clearing the pointers matters as much as freeing them, since the next test's putItem
		// deletes whatever a slot holds.
		for (uint i = 0; i < Sky::SkyEngine::kItemSlots; i++) {
			delete[] Sky::SkyEngine::_items[i];
			Sky::SkyEngine::_items[i] = 0;
		}
	}

	// Objects 6.. stand on screen 1 in the draw list, each (x, y, frame word,
	// status).
	struct Object {
		// Positions are 128 and 136 more than on the screen, so (128 + 32, 136 + 8) is pixel (32,
		// 8). The frame word is the item number times 64 plus the frame: item 21, frame 1 is 1345.
		uint16 x, y, frame, status;
	};
	void open(const std::vector<Object> &objects, DataDisk d = DataDisk()) {
		writeGame(_dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		// Slots 0 to 5 come first, so the object at index i gets id 6 + i, the number the draw
		// list refers to it by.
		cpt.lists[0].resize(6);
		CompactSlot list;
		list.type = 7;
		list.name = "draw list";
		for (size_t i = 0; i < objects.size(); i++) {
			CompactSlot o;
			o.type = 1;
			o.words = objectRecord({ { 12, objects[i].x }, { 14, objects[i].y }, { 16, objects[i].frame },
			                         { 2, objects[i].status }, { 6, 1 } });
			o.name = "object";
			cpt.lists[0].push_back(o);
			list.words.push_back((uint16)(6 + i));
		}
		// A zero ends the draw list.
		list.words.push_back(0);
		cpt.lists[0][kDrawList] = list;
		_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_compacts.reset(new Sky::CompactDatabase());
		_screen.reset(new Sky::Screen(&_system, _disk.get(), _compacts.get()));
		// Has to match the 1 stored at byte 6 of each object, or the objects would count as
		// standing on another screen.
		Sky::Logic::_scriptVariables[Sky::SCREEN] = 1;
		Sky::Logic::_scriptVariables[8] = kDrawList;  // draw_list_no
		Sky::Logic::_scriptVariables[Sky::LAYER_0_ID] = kLayerItem;
		putItem(kLayerItem, layerFile(roomPixel));
	}

	// The order matters: the room goes down first, the sprites over it, and flip() then hands the
	// result to the platform. Until then the system still shows the old picture.
	void frame() {
		_screen->recreate();
		_screen->drawAllSprites();
		_screen->flip();
	}

	TempGameDir _dir{ "sky-screen" };
	TestSystem _system{ 320, 200 };
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Screen> _screen;
};

TEST_F(SkyScreenTest, PalettesAreConvertedDimmedAndFaded) {
	DataDisk d;
	d.add(60111, palette6([](int i) { return (byte)(i % 64); }));
	open({}, d);
	// The platform's palette has four bytes to an entry, so component c of entry n is at n * 4 +
	// c, while palette files use three.
	EXPECT_EQ(255, _system.palette()[242 * 4]) << "the fixed entries: 63 is 255";
	EXPECT_EQ(166, _system.palette()[249 * 4 + 2]) << "41 * 4 + 41 / 16";

	_screen->setPalette(60111);
	// Entry 21 is components 63, 0, 1: 63 * 4 + 3 = 255.
	EXPECT_EQ(255, _system.palette()[21 * 4]);
	EXPECT_EQ(0, _system.palette()[21 * 4 + 1]);
	EXPECT_EQ(4, _system.palette()[21 * 4 + 2]);
	EXPECT_EQ(255, _system.palette()[242 * 4]) << "entries from 240 on are the game's own";
	// Dimming halves what is shown: 255 becomes 127.
	_screen->dimPalette();
	EXPECT_EQ(127, _system.palette()[21 * 4]);
	EXPECT_EQ(255, _screen->palette()[21 * 4]) << "the kept palette is not dimmed";

	const uint32 before = _system.getMillis();
	const int updates = _system.updateScreenCount();
	_screen->fnFadeDown(0);
	EXPECT_EQ(0, _system.palette()[21 * 4]) << "255 reaches 0 in 32 steps";
	EXPECT_EQ(32, _system.updateScreenCount() - updates);
	EXPECT_EQ(640u, _system.getMillis() - before) << "32 steps of 20 ms";
	_screen->paletteFadeUp(60111);
	EXPECT_EQ(255, _system.palette()[21 * 4]) << "the target exactly at step 32";
	EXPECT_EQ(4, _system.palette()[21 * 4 + 2]);

	const int beforeScroll = _system.updateScreenCount();
	_screen->fnFadeDown(Sky::Screen::kScrollFromRight);
	EXPECT_EQ(beforeScroll, _system.updateScreenCount()) << "a scroll shows nothing yet";
	EXPECT_EQ(255, _system.palette()[21 * 4]);
}

// A component beyond the 6-bit range is not cut to 6 bits first: c * 4 +
// c / 16, kept to its low 8 bits.
TEST_F(SkyScreenTest, ComponentsAboveSixBitsConvertByTheSameRuleKeptToEightBits) {
	open({});
	Bytes p(768);
	// 64 gives 256 + 4 = 260, kept as 4; 100 gives 400 + 6 = 406, kept as 150; 255 gives 1020 + 15
	// = 1035, kept as 11. Cutting to 6 bits first would give 0, 146 and 255.
	const struct Case {
		byte stored, shown;
	} cases[] = { { 64, 4 }, { 100, 150 }, { 255, 11 } };
	for (size_t i = 0; i < ARRAYSIZE(cases); i++)
		p[i] = cases[i].stored;
	// The three values are the components of entry 0, where the index is the same in both palette
	// layouts. A fourth case would need its index converted.
	_screen->setPalette(p.data());
	for (size_t i = 0; i < ARRAYSIZE(cases); i++)
		EXPECT_EQ(cases[i].shown, _system.palette()[i]) << (int)cases[i].stored;
}

TEST_F(SkyScreenTest, TheRoomAndItsSpritesReachTheScreenClippedAndSorted) {
	// Sprite item: 16 x 16 of colour 201 + frame; the tall one 16 x 40.
	const Bytes sprite = spriteFile(16, 16, 2, 0, 0, [](int x, int y, int f) { return (byte)((x == 3 && y == 3) ? 0 : 201 + f); });
	const Bytes tall = spriteFile(16, 40, 1, 0, 0, [](int, int, int) { return (byte)230; });
	open({
	    { 128 - 8, 136 + 10, (uint16)(kSpriteItem << 6 | 1), Sky::ST_BACKGROUND },     // half off the left edge
	    { 128 + 309, 136 + 20, (uint16)(kSpriteItem << 6), Sky::ST_FOREGROUND },       // 5 pixels past the right edge
	    { 128 + 100, 136 + 110, (uint16)(kTallItem << 6), Sky::ST_SORT },              // bottom at 150
	    { 128 + 100, 136 + 104, (uint16)(kSpriteItem << 6), Sky::ST_SORT },            // bottom at 120
	    { 128 + 200, 136 + 190, (uint16)(kSpriteItem << 6), Sky::ST_SORT },            // only 2 rows show
	    { 128 + 60, 136 + 60, (uint16)(kSpriteItem << 6), 0 },                         // not drawn
	});
	// Sprites have to be in the table before frame() draws them; open() puts only the room there.
	putItem(kSpriteItem, sprite);
	putItem(kTallItem, tall);
	frame();
	EXPECT_EQ(roomPixel(5, 5), _system.screenPixel(5, 5));
	// Row 191 is the last row of the room picture, 8 rows above the bottom of the 200-line screen.
	EXPECT_EQ(roomPixel(319, 199 - 8), _system.screenPixel(319, 191));
	EXPECT_EQ(202, _system.screenPixel(0, 10)) << "the left half's visible columns";
	// The sprite starts at x = -8, so its columns 8 to 15 land on 0 to 7. This pixel is the last
	// visible one in both directions.
	EXPECT_EQ(202, _system.screenPixel(7, 25));
	EXPECT_EQ(roomPixel(8, 10), _system.screenPixel(8, 10));
	EXPECT_EQ(201, _system.screenPixel(309, 20));
	EXPECT_EQ(201, _system.screenPixel(318, 20)) << "crossing by 5 loses 6 columns: 309 to 318 stay";
	EXPECT_EQ(roomPixel(319, 20), _system.screenPixel(319, 20));
	// Both sorted sprites cover this pixel. The tall one comes first in the draw list, so only
	// sorting by the bottom edge can put it on top.
	EXPECT_EQ(230, _system.screenPixel(105, 112)) << "the lower bottom (150) is drawn last, over the other";
	EXPECT_EQ(201, _system.screenPixel(200, 190));
	EXPECT_EQ(201, _system.screenPixel(200, 191));
	EXPECT_EQ(roomPixel(60, 60), _system.screenPixel(60, 60));
	EXPECT_EQ(201, _system.screenPixel(105, 105)) << "above the tall sprite";
	// This is pixel (3, 3) of the sprite at (100, 104), the one its builder left at 0.
	EXPECT_EQ(roomPixel(103, 107), _system.screenPixel(103, 107)) << "pixel value 0 is transparent";
}

TEST_F(SkyScreenTest, AFrameBeyondItsFileIsNotDrawn) {
	// Frames of 65535 x 65535 pixels, 65535 bytes apart: the third frame's
	// end lies 4 GB past the file's start, which 32 bits wrap to its header.
	ByteWriter w;
	// The header is 22 bytes long, so frame 2 would end at 22 + 2 * 65535 + 65535 * 65535 =
	// 4,294,967,317. That is 2^32 + 21, which in 32 bits would look like 21 and pass a size check.
	w.u8(0).u8(0).le16(0).le16(0).le16(0xFFFF).le16(0xFFFF).le16(0xFFFF).le16(0).le16(0).le16(0).le16(0).le16(0);
	for (int i = 0; i < 64; i++)
		w.u8(77);
	// The same frame is used with two statuses, so that both the sorted and the foreground drawing
	// have to refuse it.
	open({ { 128 + 10, 136 + 10, (uint16)(kSpriteItem << 6 | 2), Sky::ST_SORT },
	       { 128 + 10, 136 + 10, (uint16)(kSpriteItem << 6 | 2), Sky::ST_FOREGROUND } });
	putItem(kSpriteItem, w.bytes());
	frame();
	EXPECT_EQ(roomPixel(10, 10), _system.screenPixel(10, 10));
	EXPECT_EQ(roomPixel(319, 199 - 8), _system.screenPixel(319, 191));
}

TEST_F(SkyScreenTest, ForegroundBlocksMaskTheSpritesBehindThem) {
	const Bytes sprite = spriteFile(16, 24, 1, 0, 0, [](int, int, int) { return (byte)201; });
	open({ { 128 + 32, 136 + 8, (uint16)(kSpriteItem << 6), Sky::ST_BACKGROUND } });
	putItem(kSpriteItem, sprite);
	// Foreground layer: block 1 of colour 250, block 2 with a hole.
	Bytes fg(256, 250);
	// Blocks are 16 x 8 pixels, 128 bytes each, and block 1 starts at byte 0. This is therefore
	// pixel 5 in the top row of block 2.
	fg[128 + 5] = 0;
	putItem(kFgLayerItem, fg);
	// Column 2 of the grid: rows 3 (bottom), 2 skipped by bit 15, 1 masked.
	Bytes grid(480 * 2, 0);
	// The grid has 20 little-endian words to a row, one for each 16 pixels of width. Row 3, column
	// 2 is word 62, at byte 124, and covers the block at pixel (32, 24).
	auto setGrid = [&](int row, int col, uint16 v) {
		grid[(row * 20 + col) * 2] = v & 0xFF;
		grid[(row * 20 + col) * 2 + 1] = v >> 8;
	};
	setGrid(3, 2, 2);
	setGrid(2, 2, 0x8001);
	setGrid(1, 2, 1);
	putItem(kGridItem, grid);
	Sky::Logic::_scriptVariables[42] = kFgLayerItem;  // layer_1_id
	Sky::Logic::_scriptVariables[45] = kGridItem;     // grid_1_id
	frame();
	EXPECT_EQ(250, _system.screenPixel(32, 24)) << "the bottom block is masked";
	EXPECT_EQ(201, _system.screenPixel(32 + 5, 24)) << "through the hole the sprite shows";
	EXPECT_EQ(201, _system.screenPixel(32, 16)) << "bit 15: not drawn";
	EXPECT_EQ(250, _system.screenPixel(32, 8)) << "but the column goes on upward";
}

TEST_F(SkyScreenTest, ANewRoomScrollsInFromEitherSide) {
	// Colours 201 to 250 do not occur in the old room, so one pixel is enough to tell which room
	// it shows.
	auto newRoom = [](int x, int y) { return (byte)(201 + (x + y) % 50); };
	struct Case {
		uint32 scroll;
		int newX, oldX;     // after the first step: a column of each room
		int newFrom, oldFrom;  // and where its pixels come from
	};
	// From the right: the old room moves left by 16 and the new one's first
	// 16 columns enter at 304; from the left the mirror image.
	const Case cases[] = { { Sky::Screen::kScrollFromRight, 304, 0, 0, 16 },
	                       { Sky::Screen::kScrollFromLeft, 0, 16, 304, 0 } };
	for (const Case &c : cases) {
		open({});
		frame();
		// Has to come while the old room is still the picture, as that is what the scroll will
		// push away.
		_screen->fnFadeDown(c.scroll);
		putItem(kLayerItem, layerFile(newRoom));
		_screen->forceRefresh();
		_screen->recreate();
		EXPECT_EQ(roomPixel(5, 5), _system.screenPixel(5, 5)) << "nothing shows before the scroll";
		int ticks = 0;
		byte firstNew = 0, firstOld = 0;
		// fnFadeUp waits for timer ticks while it scrolls, and the hook supplies them from inside
		// its delay. The pixels are sampled before the first tick, when one step has been shown.
		_system.setDelayHook([&](uint) {
			if (ticks++ == 0) {
				firstNew = _system.screenPixel(c.newX, 7);
				firstOld = _system.screenPixel(c.oldX, 7);
			}
			_screen->onTimerTick();
		});
		_screen->fnFadeUp(0, c.scroll);
		// The hook refers to local variables of this pass of the loop, so it must be removed
		// before they go.
		_system.setDelayHook(nullptr);
		EXPECT_EQ(newRoom(c.newFrom, 7), firstNew) << c.scroll;
		EXPECT_EQ(roomPixel(c.oldFrom, 7), firstOld) << c.scroll;
		// 19 steps bring in 304 of the 320 columns. The check below covers the rest by looking at
		// both edges.
		EXPECT_EQ(19, ticks) << "19 steps of 16 columns, a tick each";
		for (int x : { 0, 150, 319 })
			EXPECT_EQ(newRoom(x, 100), _system.screenPixel(x, 100)) << "the new room stands whole";
	}
}

// With no picture to scroll away (none was ever shown), the scroll has
// nothing to start from.
TEST_F(SkyScreenTest, AScrollWithoutAnOldPictureWarnsWithItsAssertionAndScrollsInFromBlack) {
	for (uint32 scroll : { (uint32)Sky::Screen::kScrollFromRight, (uint32)Sky::Screen::kScrollFromLeft }) {
		open({});
		ASSERT_EQ(nullptr, _screen->picture());
		_screen->fnFadeDown(scroll);
		_system.setDelayHook([&](uint) { _screen->onTimerTick(); });
		testing::internal::CaptureStderr();
		_screen->fnFadeUp(0, scroll);
		const std::string warnings = testing::internal::GetCapturedStderr();
		// The text sought stops at the bracket, because the source file and line that follow may
		// change.
		EXPECT_NE(std::string::npos, warnings.find("Assertion failed _currentScreen && _scrollScreen (")) << scroll;
		_system.setDelayHook(nullptr);
	}
}

TEST_F(SkyScreenTest, SequencesDrawTheirFramesOnTheTimer) {
	ByteWriter w;
	w.u8(2);  // frames
	// Frame 1: skip 255 + 65 = 320 (row 1), 3 bytes; a count of 0 ends
	// the run; then skip to the end.
	w.u8(255).u8(65).u8(3).u8(11).u8(12).u8(13).u8(0).u8(0);
	// 320 + 3 + 240 * 255 = 61,523, which is past the 61,440 pixels of a 320 x 192 picture and so
	// ends the frame.
	for (int i = 0; i < 240; i++)
		w.u8(255);
	w.u8(0).u8(0);
	// Frame 2: 2 bytes at 0, then past the end.
	w.u8(0).u8(2).u8(21).u8(22).u8(0).u8(0);
	// This frame has moved on by only 2 pixels, and 240 skips would stop at 61,202. It takes 241
	// to pass the end, at 61,457.
	for (int i = 0; i < 241; i++)
		w.u8(255);
	w.u8(0).u8(0);
	DataDisk d;
	d.add(300, w.bytes());
	open({}, d);
	_screen->clearScreen();
	_screen->playSequence(300);
	EXPECT_TRUE(_screen->sequenceRunning());
	_screen->onTimerTick();
	_screen->onTimerTick();
	EXPECT_EQ(0, _system.screenPixel(0, 1)) << "a frame every third tick";
	_screen->onTimerTick();
	EXPECT_EQ(11, _system.screenPixel(0, 1));
	EXPECT_EQ(13, _system.screenPixel(2, 1));
	for (int i = 0; i < 3; i++)
		_screen->onTimerTick();
	EXPECT_EQ(21, _system.screenPixel(0, 0));
	EXPECT_FALSE(_screen->sequenceRunning());

	// A sequence whose data ends inside a frame stops there.
	ByteWriter bad;
	// Five frames are promised, but the data ends in the middle of a skip: 255 means that another
	// skip byte follows.
	bad.u8(5).u8(255).u8(255);
	d.add(301, bad.bytes());
	// The disk files are written again with the new entry, so a new disk has to read them. The
	// screen is rebuilt as well, because it was given the old disk.
	writeGame(_dir, d, nullptr);
	testing::internal::CaptureStdout();
	_disk.reset(new Sky::Disk());
	testing::internal::GetCapturedStdout();
	_screen.reset(new Sky::Screen(&_system, _disk.get(), _compacts.get()));
	_screen->playSequence(301);
	for (int i = 0; i < 3; i++)
		_screen->onTimerTick();
	EXPECT_FALSE(_screen->sequenceRunning());
}

TEST_F(SkyScreenTest, MissingFilesLeaveTheScreenAsItWas) {
	open({});
	_screen->showScreen(999);
	EXPECT_EQ(nullptr, _screen->picture());
	Sky::Logic::_scriptVariables[Sky::LAYER_0_ID] = 77;
	// The call ends the process, so it runs in a child process and the text is looked for in that
	// child's error output. Item 77 was never put into the table.
	EXPECT_EXIT(_screen->recreate(), ::testing::ExitedWithCode(1), "returned NULL");
	EXPECT_EXIT(_screen->fnFadeUp(0x0FFF, 0), ::testing::ExitedWithCode(1), "Assertion failed");
}

} // End of anonymous namespace
