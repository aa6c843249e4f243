// Elvira 1's VGA side on the builder's zones: the heap that holds the
// zones, image scripts that draw, sprites whose scripts move them tick by
// tick, the frame shown on the screen, and scripts that go wrong.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

// Elvira 1's VGA opcode numbers.
enum {
	vcDraw = 10, vcDelay = 13, vcOffsetX = 14, vcSync = 16, vcWaitSync = 17, vcJumpRel = 19, vcSetRepeat = 21,
	vcEndRepeat = 22, vcSetPalette = 23, vcSetSpriteXY = 25, vcHalt = 26, vcSelectWindow = 32, vcSetVar = 52,
	vcAddVar = 53
};

// Window 4 of Elvira 1 lies at (48, 3) and is 224 by 127 pixels.
const int kWindow4X = 48, kWindow4Y = 3;

VgaScript vga() {
	return VgaScript(AGOS::kGameTypeElvira1);
}

// A room of diagonal stripes (colours 1 to 6), not a flat fill.
std::vector<uint8_t> roomPixels(unsigned width, unsigned height) {
	std::vector<uint8_t> p(width * height);
	for (unsigned y = 0; y < height; y++)
		for (unsigned x = 0; x < width; x++)
			p[y * width + x] = (uint8_t)(1 + ((x + y) / 5) % 6);
	return p;
}

class AgosVgaTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	AGOS::AGOSEngine *start() {
		_engine = makeEngine(&_system, elvira1Row());
		return _engine.get();
	}

	void writeZone(unsigned zone, const VgaZoneFiles &files) {
		char name[16];
		snprintf(name, sizeof(name), "%02u1.VGA", zone);
		_dir.writeFile(name, scriptsFile(files));
		snprintf(name, sizeof(name), "%02u2.VGA", zone);
		_dir.writeFile(name, imagesFile(files));
	}

	// Runs the VGA ticks that are due after ms more milliseconds.
	void tick(uint32 ms) {
		_system.advanceMillis(ms);
		_engine->delay(0);
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-vga" };
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// Zone 1: image 101 selects window 3 (the whole screen) and draws bitmap n
// at (x, y) in units of 8 pixels with the given flags.
VgaZoneFiles drawingZone(const VgaBitmap &bitmap, int x, int y, unsigned flags) {
	VgaZoneFiles zone;
	zone.bitmaps = { bitmap };
	zone.images = { { 101, 0, vga().op(vcSelectWindow).word(3).op(vcDraw).word(1).word((uint16_t)x).word((uint16_t)y).word(flags).end().bytes() } };
	return zone;
}

TEST_F(AgosVgaTest, ImagesDrawTheSameFromRowsAndFromPackedColumns) {
	// 16 by 20 pixels with runs that cross from one column to the next.
	std::vector<uint8_t> pixels(16 * 20);
	for (unsigned i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)(i % 37 < 30 ? 0 : 1 + i % 15);
	struct Case {
		const char *name;
		bool compressed;
		int x;
		unsigned flags;
		int firstColumn;  // of the image that shows, after clipping
		bool flipped;
	} cases[] = {
		{ "rows", false, 2, 0, 0, false },
		{ "packed columns", true, 2, 0, 0, false },
		{ "clipped by one unit", true, -1, 0, 8, false },
		{ "flipped rows", false, 2, 1, 0, true },
		{ "flipped packed columns", true, 2, 1, 0, true },
	};
	for (const Case &c : cases) {
		writeZone(1, drawingZone(VgaBitmap::fromPixels(pixels, 1, 20, c.compressed), c.x, 3, c.flags));
		AGOS::AGOSEngine *e = start();
		e->setImage(101);
		const byte *front = e->frontBuffer();
		const int left = c.x < 0 ? 0 : c.x * 8;
		for (int y = 0; y < 20; y++) {
			for (int col = c.firstColumn; col < 16; col++) {
				const int from = c.flipped ? 15 - col : col;
				ASSERT_EQ(pixels[y * 16 + from], front[(3 + y) * 320 + left + col - c.firstColumn]) << c.name << " at " << col << "," << y;
			}
		}
		// Nothing beside the image was touched.
		EXPECT_EQ(0, front[3 * 320 + left + 16 - c.firstColumn]) << c.name;
	}
}

TEST_F(AgosVgaTest, ARunOfTheColumnCodeCarriesIntoTheNextColumn) {
	// Control 0x7F repeats the next byte 128 times: over 8-row columns that
	// is all sixteen columns of the image, one colour pair each row.
	VgaBitmap b;
	b.widthUnits = 2;
	b.height = 8;
	b.compressed = true;
	b.data = { 0x7F, 0x35 };
	writeZone(1, drawingZone(b, 0, 0, 0));
	AGOS::AGOSEngine *e = start();
	e->setImage(101);
	const byte *front = e->frontBuffer();
	for (int y = 0; y < 8; y++)
		for (int x = 0; x < 32; x++)
			ASSERT_EQ(x % 2 ? 5 : 3, front[y * 320 + x]) << x << "," << y;
	EXPECT_EQ(0, front[32]);
}

// A control byte from 0x80 copies 256 minus it bytes as they are: 0x80
// copies 128, 0xFF one; the copies run on over the columns as runs do.
TEST_F(AgosVgaTest, ACopyOfTheColumnCodeTakesItsBytesAsTheyAre) {
	std::vector<uint8_t> bytes(128);
	for (unsigned i = 0; i < bytes.size(); i++)
		bytes[i] = (uint8_t)(0x11 * (1 + i % 15));
	std::vector<uint8_t> oneCopy = { 0x80 };
	oneCopy.insert(oneCopy.end(), bytes.begin(), bytes.end());
	std::vector<uint8_t> singleCopies;
	for (uint8_t b : bytes) {
		singleCopies.push_back(0xFF);
		singleCopies.push_back(b);
	}
	for (const std::vector<uint8_t> &code : { oneCopy, singleCopies }) {
		VgaBitmap b;
		b.widthUnits = 2;
		b.height = 8;
		b.compressed = true;
		b.data = code;
		writeZone(1, drawingZone(b, 0, 0, 0));
		AGOS::AGOSEngine *e = start();
		e->setImage(101);
		const byte *front = e->frontBuffer();
		// Byte i is row i % 8 of byte column i / 8, two pixels wide.
		for (unsigned i = 0; i < bytes.size(); i++) {
			const unsigned x = i / 8 * 2, y = i % 8;
			ASSERT_EQ(bytes[i] >> 4, front[y * 320 + x]) << code.size() << " byte " << i;
			ASSERT_EQ(bytes[i] & 15, front[y * 320 + x + 1]) << code.size() << " byte " << i;
		}
	}
}

TEST_F(AgosVgaTest, AnImageOffTheWindowDrawsNothing) {
	std::vector<uint8_t> pixels(16 * 4, 7);
	writeZone(1, drawingZone(VgaBitmap::fromPixels(pixels, 1, 4, false), -2, 0, 0));
	AGOS::AGOSEngine *e = start();
	e->setImage(101);
	for (int i = 0; i < 320 * 4; i++)
		ASSERT_EQ(0, e->frontBuffer()[i]) << i;
}

// Elvira 1's panel below row 133 takes the second 16 colours: an opaque
// image of rows drawn there adds 16 to every pixel, its zeros too; packed
// columns keep their colours, and so does an image above the panel or one
// drawn without the opaque flag.
TEST_F(AgosVgaTest, Elvira1sPanelShiftsOpaqueRowsByOneBank) {
	std::vector<uint8_t> pixels(16 * 2, 0);
	for (unsigned y = 0; y < 2; y++)
		for (unsigned x = 0; x < 8; x++)
			pixels[y * 16 + x] = 3;
	struct Case {
		const char *name;
		bool compressed;
		int y;
		unsigned flags;
		byte coloured, empty;  // what the colour-3 and the zero pixels show
	} cases[] = {
		{ "opaque rows on the panel", false, 140, 2, 19, 16 },
		{ "opaque columns on the panel", true, 140, 2, 3, 0 },
		{ "opaque rows above the panel", false, 100, 2, 3, 0 },
		{ "rows on the panel", false, 140, 0, 3, 0 },
	};
	for (const Case &c : cases) {
		writeZone(1, drawingZone(VgaBitmap::fromPixels(pixels, 1, 2, c.compressed), 0, c.y, c.flags));
		AGOS::AGOSEngine *e = start();
		e->setImage(101);
		const byte *front = e->frontBuffer();
		EXPECT_EQ(c.coloured, front[c.y * 320]) << c.name;
		EXPECT_EQ(c.coloured, front[(c.y + 1) * 320 + 7]) << c.name;
		EXPECT_EQ(c.empty, front[c.y * 320 + 8]) << c.name;
		EXPECT_EQ(c.empty, front[(c.y + 1) * 320 + 15]) << c.name;
	}
}

// The opaque image takes the panel's bank only when it is drawn below row
// 133: one whose top row is 133 itself keeps its colours, one a row lower
// is shifted.
TEST_F(AgosVgaTest, Elvira1sPanelShiftStartsBelowRow133) {
	std::vector<uint8_t> pixels(16 * 2, 0);
	for (unsigned y = 0; y < 2; y++)
		for (unsigned x = 0; x < 8; x++)
			pixels[y * 16 + x] = 3;
	struct Case {
		int y;
		byte coloured, empty;
	} cases[] = {
		{ 132, 3, 0 },
		{ 133, 3, 0 },
		{ 134, 19, 16 },
	};
	for (const Case &c : cases) {
		writeZone(1, drawingZone(VgaBitmap::fromPixels(pixels, 1, 2, false), 0, c.y, 2));
		AGOS::AGOSEngine *e = start();
		e->setImage(101);
		const byte *front = e->frontBuffer();
		EXPECT_EQ(c.coloured, front[c.y * 320]) << "top row " << c.y;
		EXPECT_EQ(c.empty, front[c.y * 320 + 8]) << "top row " << c.y;
	}
}

TEST_F(AgosVgaTest, ASpriteScriptMovesItsSpriteOverTheRoomTickByTick) {
	VgaZoneFiles zone;
	const std::vector<uint8_t> room = roomPixels(224, 127);
	std::vector<uint8_t> spritePixels(16 * 8, 9);
	zone.bitmaps = { VgaBitmap::fromPixels(room, 14, 127, true), VgaBitmap::fromPixels(spritePixels, 1, 8, false) };
	zone.palettes = { { 0x000, 0x700, 0x070, 0x007, 0x770, 0x077, 0x707, 0x777, 0x100, 0x321 } };
	zone.images = { { 101, 0, vga().op(vcSetPalette).word(1000).op(vcDraw).word(1).word(0).word(0).word(0).end().bytes() } };
	// Sprite 102: image 2, then one unit right after each DELAY.
	VgaScript walk = vga();
	walk.op(vcSetSpriteXY).word(2).word(0).word(0).word(0);
	const size_t loop = walk.size();
	walk.op(vcDelay).word(1).op(vcOffsetX).word(1).op(vcJumpRel);
	walk.word((uint16_t)-(int)(walk.size() + 2 - loop));
	zone.animations = { { 102, 0, walk.end().bytes() } };
	writeZone(1, zone);

	AGOS::AGOSEngine *e = start();
	e->addVgaEvent(4, nullptr, 0, 0, AGOS::kDisplayEvent);
	e->setWindowImageEx(4, 101);
	e->animate(4, 1, 102, 2, 10, 0);
	const int spriteY = kWindow4Y + 10;
	auto spriteAt = [&](int unit) {
		return _system.screenPixel(kWindow4X + unit * 8, spriteY) == 9 && _system.screenPixel(kWindow4X + unit * 8 + 15, spriteY + 7) == 9;
	};
	auto roomAt = [&](int x, int y) { return _system.screenPixel(kWindow4X + x, kWindow4Y + y) == room[y * 224 + x]; };

	std::vector<int> positions;
	for (int t = 0; t < 12; t++) {
		tick(50);
		for (int unit = 2; unit < 12; unit++) {
			if (spriteAt(unit)) {
				if (positions.empty() || positions.back() != unit)
					positions.push_back(unit);
			}
		}
	}
	ASSERT_GE(positions.size(), 3u);
	EXPECT_EQ(2, positions[0]);
	for (size_t i = 1; i < positions.size(); i++)
		EXPECT_EQ(positions[i - 1] + 1, positions[i]);
	// Where the sprite was, the room shows again; the room is intact elsewhere.
	EXPECT_TRUE(roomAt(16, 10));
	EXPECT_TRUE(roomAt(200, 100));
	// The palette went to the screen: entry 7 is 0x777.
	EXPECT_EQ(7 * 32, e->displayPalette()[7 * 4]);
	EXPECT_EQ(7 * 32, _system.palette()[7 * 4]);
}

// Elvira 1's special wall: while variable 293 is set every frame covers
// the room of window 4 with a dither, on the even pixels of even rows and
// the odd pixels of odd rows, in colour 13 when its bit 0 is set, else 15.
TEST_F(AgosVgaTest, Elvira1sSpecialWallDithersTheRoom) {
	VgaZoneFiles zone;
	const std::vector<uint8_t> room = roomPixels(224, 127);
	zone.bitmaps = { VgaBitmap::fromPixels(room, 14, 127, true), VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 8, 9), 1, 8, false) };
	zone.images = { { 101, 0, vga().op(vcDraw).word(1).word(0).word(0).word(0).end().bytes() } };
	// A sprite that changes the picture every tick.
	VgaScript blink = vga();
	const size_t loop = blink.size();
	blink.op(vcDelay).word(1).op(vcSetSpriteXY).word(2).word(20).word(10).word(0);
	blink.op(vcJumpRel).word((uint16_t)-(int)(blink.size() + 2 - loop));
	zone.animations = { { 102, 0, blink.end().bytes() } };
	writeZone(1, zone);
	struct Case {
		int value;
		byte colour;
	} cases[] = { { 1, 13 }, { 2, 15 } };
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start();
		e->addVgaEvent(4, nullptr, 0, 0, AGOS::kDisplayEvent);
		e->setWindowImageEx(4, 101);
		e->animate(4, 1, 102, 0, 0, 0);
		e->writeVariable(293, c.value);
		for (int t = 0; t < 6; t++)
			tick(50);
		struct Pixel {
			int x, y;
			bool wall;
		} pixels[] = { { 0, 0, true }, { 1, 0, false }, { 1, 1, true }, { 0, 1, false }, { 222, 126, true }, { 223, 126, false } };
		for (const Pixel &p : pixels) {
			const byte shown = _system.screenPixel(kWindow4X + p.x, kWindow4Y + p.y);
			const byte expected = p.wall ? c.colour : room[p.y * 224 + p.x];
			EXPECT_EQ(expected, shown) << c.value << " at " << p.x << "," << p.y;
		}
		_engine.reset();
	}
}

TEST_F(AgosVgaTest, FastModeTicksEveryTenMilliseconds) {
	writeZone(1, drawingZone(VgaBitmap::fromPixels(std::vector<uint8_t>(16, 1), 1, 1, false), 0, 0, 0));
	AGOS::AGOSEngine *e = start();
	EXPECT_EQ(50u, e->vgaPeriod());
	_system.pushEvent(TestSystem::keyDown('f', 'f', Common::KBD_CTRL));
	e->delay(0);
	EXPECT_TRUE(e->fastMode());
	EXPECT_EQ(10u, e->vgaPeriod());
}

TEST_F(AgosVgaTest, SyncWakesTheScriptsThatWaitForIt) {
	VgaZoneFiles zone;
	zone.images = { { 101, 0, vga().end().bytes() } };
	zone.animations = {
		{ 102, 0, vga().op(vcWaitSync).word(7).op(vcSetVar).word(1).word(11).end().bytes() },
		{ 103, 0, vga().op(vcDelay).word(2).op(vcSync).word(7).op(vcSetVar).word(2).word(22).end().bytes() },
	};
	writeZone(1, zone);
	AGOS::AGOSEngine *e = start();
	e->animate(4, 1, 102, 0, 0, 0);
	e->animate(4, 1, 103, 0, 0, 0);
	for (int t = 0; t < 10; t++)
		tick(50);
	EXPECT_EQ(11, e->vcReadVar(1));
	EXPECT_EQ(22, e->vcReadVar(2));
	// Both scripts ended; no timer is left.
	EXPECT_EQ(0, e->vgaTimers()[0].delay);
}

TEST_F(AgosVgaTest, ADelayOfNothingWaitsForTheNextPassOfTheTimers) {
	VgaZoneFiles zone;
	VgaScript s = vga();
	const size_t loop = s.size();
	s.op(vcAddVar).word(1).word(1).op(vcDelay).word(0).op(vcJumpRel);
	s.word((uint16_t)-(int)(s.size() + 2 - loop));
	zone.images = { { 101, 0, vga().end().bytes() } };
	zone.animations = { { 102, 0, s.end().bytes() } };
	writeZone(1, zone);
	AGOS::AGOSEngine *e = start();
	e->animate(4, 1, 102, 0, 0, 0);
	// Two ticks run the timer list five times: the script runs once a pass.
	tick(50);
	tick(50);
	EXPECT_EQ(5, e->vcReadVar(1));
}

TEST_F(AgosVgaTest, StoppingAnAnimationEndsItsSpriteAndWakesItsWaiters) {
	VgaZoneFiles zone;
	VgaScript walk = vga();
	const size_t loop = walk.size();
	walk.op(vcAddVar).word(1).word(1).op(vcDelay).word(1).op(vcJumpRel);
	walk.word((uint16_t)-(int)(walk.size() + 2 - loop));
	enum { vcWaitEnd = 18 };
	zone.images = { { 101, 0, vga().end().bytes() } };
	zone.animations = { { 102, 0, walk.end().bytes() }, { 103, 0, vga().op(vcWaitEnd).word(102).op(vcSetVar).word(2).word(7).end().bytes() } };
	writeZone(1, zone);
	AGOS::AGOSEngine *e = start();
	e->animate(4, 1, 102, 0, 0, 0);
	e->animate(4, 1, 103, 0, 0, 0);
	tick(50);
	tick(50);
	EXPECT_EQ(1u, e->vgaSpriteCount() - (e->isSpriteLoaded(103, 1) ? 1 : 0));
	e->stopAnimation(102);
	EXPECT_FALSE(e->isSpriteLoaded(102, 1));
	for (const AGOS::VgaTimer *t = e->vgaTimers(); t->delay; t++)
		EXPECT_NE(102, t->id);
	const int counted = e->vcReadVar(1);
	tick(50);
	tick(50);
	EXPECT_EQ(counted, e->vcReadVar(1));
	// The sprite that waited for 102's end went on.
	EXPECT_EQ(7, e->vcReadVar(2));
}

TEST_F(AgosVgaTest, RepeatsRunTheirBodyOneMoreTimeThanTheirCount) {
	VgaZoneFiles zone;
	VgaScript s = vga();
	s.op(vcSetRepeat).word(3).word(0);
	const size_t body = s.size();
	s.op(vcAddVar).word(1).word(1).op(vcEndRepeat);
	// The jump lands four bytes before the counter, where SET_REPEAT's
	// opcode and count lie.
	s.word((uint16_t)-(int)(s.size() + 2 - (body - 6)));
	zone.images = { { 101, 0, s.end().bytes() } };
	writeZone(1, zone);
	AGOS::AGOSEngine *e = start();
	e->setImage(101, true);
	EXPECT_EQ(4, e->vcReadVar(1));
}

// A script that starts a sprite of another zone draws on from its own
// zone's images: only the scripts file changed for the start.
TEST_F(AgosVgaTest, StartingASpriteOfAnotherZoneKeepsTheScriptsOwnImages) {
	enum { vcNewSprite = 3 };
	VgaZoneFiles other;
	other.animations = { { 201, 0, vga().end().bytes() } };
	other.bitmaps = { VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 2, 9), 1, 2, false) };
	writeZone(2, other);
	VgaZoneFiles own;
	own.bitmaps = { VgaBitmap::fromPixels(std::vector<uint8_t>(16 * 2, 5), 1, 2, false) };
	own.images = { { 101, 0, vga().op(vcSelectWindow).word(3).op(vcNewSprite).word(3).word(201).word(0).word(0).word(0)
		.op(vcDraw).word(1).word(0).word(0).word(0).end().bytes() } };
	writeZone(1, own);
	AGOS::AGOSEngine *e = start();
	e->setImage(101);
	ASSERT_NE(nullptr, e->zone(2).vgaFile1);
	EXPECT_EQ(201, e->vgaSprites()[0].id);
	EXPECT_EQ(5, e->frontBuffer()[0]);
	EXPECT_EQ(5, e->frontBuffer()[320 + 15]);
}

// CHAIN_TO starts the sprite's animation script over, without a new
// sprite: each pass counts once more.
TEST_F(AgosVgaTest, ChainToRestartsTheSpritesAnimation) {
	enum { vcChainTo = 20 };
	VgaZoneFiles zone;
	zone.animations = { { 102, 0, vga().op(vcAddVar).word(1).word(1).op(vcDelay).word(1).op(vcChainTo).end().bytes() } };
	writeZone(1, zone);
	AGOS::AGOSEngine *e = start();
	e->animate(4, 1, 102, 0, 0, 0);
	int last = 0;
	for (int t = 0; t < 8; t++) {
		tick(50);
		EXPECT_GE(e->vcReadVar(1), last);
		last = e->vcReadVar(1);
	}
	EXPECT_GE(last, 3);
	EXPECT_EQ(1u, e->vgaSpriteCount());
}

TEST_F(AgosVgaTest, DamagedScriptsEndWithoutRunningOutOfTheirZone) {
	struct Case {
		const char *name;
		VgaScript script;
	} cases[] = {
		{ "jump past the end", vga().op(vcJumpRel).word(0x7000) },
		{ "jump before the start", vga().op(vcJumpRel).word(0x9000) },
		{ "operands cut short", vga().op(vcDraw).word(1) },
		{ "loop for ever", vga().op(vcAddVar).word(1).word(1).op(vcJumpRel).word((uint16_t)-10) },
	};
	for (const Case &c : cases) {
		VgaZoneFiles zone;
		zone.images = { { 101, 0, c.script.bytes() } };
		writeZone(1, zone);
		AGOS::AGOSEngine *e = start();
		e->setImage(101, true);
		EXPECT_EQ(0, e->vgaTimers()[0].delay) << c.name;
	}
}

TEST_F(AgosVgaTest, TheHeapWrapsAndEvictsTheZonesItOverwrites) {
	// Zones of about 300 KB: the fourth no longer fits above the third.
	for (unsigned zone = 1; zone <= 4; zone++) {
		VgaZoneFiles files;
		files.images = { { (uint16_t)(zone * 100 + 1), 0, vga().end().bytes() } };
		VgaBitmap big;
		big.widthUnits = 1;
		big.height = 1;
		big.data.assign(300000, (uint8_t)zone);
		files.bitmaps = { big };
		writeZone(zone, files);
	}
	AGOS::AGOSEngine *e = start();
	for (unsigned zone = 1; zone <= 3; zone++)
		e->loadZone(zone);
	EXPECT_NE(nullptr, e->zone(1).vgaFile1);
	e->loadZone(4);
	// Zone 4 went to the bottom, over zone 1.
	EXPECT_EQ(nullptr, e->zone(1).vgaFile1);
	EXPECT_NE(nullptr, e->zone(2).vgaFile1);
	EXPECT_NE(nullptr, e->zone(4).vgaFile1);
	EXPECT_LT(e->zone(4).vgaFile2, e->zone(2).vgaFile2);

	// A kept zone is stepped over: zone 1 comes back past zone 2, over zone 3.
	e->setKeepZone(2);
	e->loadZone(1);
	EXPECT_NE(nullptr, e->zone(2).vgaFile1);
	EXPECT_EQ(nullptr, e->zone(3).vgaFile1);
	EXPECT_NE(nullptr, e->zone(1).vgaFile1);
	EXPECT_GE(e->zone(1).vgaFile2, e->zone(2).vgaFile2End);
}

using AgosVgaDeathTest = AgosVgaTest;

TEST_F(AgosVgaDeathTest, AnOpcodeWithoutHandlerEndsTheGame) {
	VgaZoneFiles zone;
	zone.images = { { 101, 0, vga().op(11).end().bytes() } };
	writeZone(1, zone);
	AGOS::AGOSEngine *e = start();
	EXPECT_DEATH(e->setImage(101, true), "Invalid VGA opcode '11' encountered");
	EXPECT_DEATH(e->loadZone(450), "zoneNum");
}

TEST_F(AgosVgaDeathTest, ChainToOfASpriteWithoutAnimationEndsTheGame) {
	enum { vcChainTo = 20 };
	VgaZoneFiles zone;
	zone.animations = { { 102, 0, vga().end().bytes() } };
	zone.images = { { 101, 0, vga().op(vcChainTo).end().bytes() } };
	writeZone(1, zone);
	AGOS::AGOSEngine *e = start();
	EXPECT_DEATH(e->setImage(101, true), "AnimationHeader_WW \\*\\) b\\)->id\\) == _vgaCurSpriteId");
}

// A script that breaks one of the interpreter's rules ends the game the way
// every failed check does: "Assertion failed", the check, file and line.
TEST_F(AgosVgaDeathTest, BrokenRulesFailAsAssertionsWithFileAndLine) {
	enum { vcIfEqual = 5, vcIfObjectHere = 6, vcIfObjectIsAt = 8, vcChainTo = 20 };
	const char *const kFileAndLine = " \\(.+, [0-9]+\\)";
	struct Case {
		const char *name;
		std::vector<uint8_t> script;
		std::string condition;
	} cases[] = {
		{ "variable past the last", vga().op(vcIfEqual).word(9999).word(0).end().bytes(), "var < _numVars" },
		{ "object past the array", vga().op(vcIfObjectHere).word(50).end().bytes(),
			"\\(uint\\)\\(a\\) < ARRAYSIZE\\(_objectArray\\)" },
		{ "second object past the array", vga().op(vcIfObjectIsAt).word(0).word(50).end().bytes(),
			"\\(uint\\)\\(b\\) < ARRAYSIZE\\(_objectArray\\)" },
		{ "chain without animation", vga().op(vcChainTo).end().bytes(),
			"READ_BE_UINT16\\(&\\(\\(AnimationHeader_WW \\*\\) b\\)->id\\) == _vgaCurSpriteId" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		VgaZoneFiles zone;
		zone.animations = { { 102, 0, vga().end().bytes() } };
		zone.images = { { 101, 0, c.script } };
		writeZone(1, zone);
		AGOS::AGOSEngine *e = start();
		EXPECT_DEATH(e->setImage(101, true), "Assertion failed " + c.condition + kFileAndLine);
		_engine.reset();
	}
	AGOS::AGOSEngine *e = start();
	EXPECT_DEATH(e->loadZone(450), std::string("Assertion failed \\(uint\\)\\(zoneNum\\) < ARRAYSIZE\\(_vgaBufferPointers\\)") + kFileAndLine);
}

} // namespace
