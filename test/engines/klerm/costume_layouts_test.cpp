// Classic costumes in the layouts of each version: where the fields start
// behind each resource header, the byte-wide animation entries of the
// oldest versions, the sound steps, the two-bit cels of version 1 and the
// row-by-row cels of the Amiga, each read and drawn by the engine's
// loader and renderer.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/detection.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/costume_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/byte_writer.h"

#include <functional>
#include <string.h>
#include <vector>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kFrames = 100;
const int kActor = 1;
const int kCostume = 3;
const byte kMarker = 0x7C;

// Where a layout's fields start behind the resource's address, and what
// they hold.
struct Layout {
	const char *what;
	int version;
	uint32 features;
	byte format;
	int platform;
};

int fieldsOffset(const Layout &l) {
	if (l.version >= 6)
		return 8;
	if (l.features & Klerm::GF_OLD_BUNDLE)
		return -2;
	if (l.features & Klerm::GF_SMALL_HEADER)
		return 0;
	return 2;
}

// A costume of one limb (limb 0) in the layout: animation 0 in every
// direction loops over the steps {cel 0, a marker, cel 1}, each cel's
// data given whole. The bytes as the resource holds them.
std::vector<byte> layoutCostume(const Layout &l, const std::vector<std::vector<byte>> &cels,
                                const std::vector<byte> &steps = {0, kMarker, 1}) {
	const bool oldBundle = (l.features & Klerm::GF_OLD_BUNDLE) != 0;
	const bool twoBit = l.format == Klerm::kCostumeFormatTwoBit;
	const int fields = fieldsOffset(l);
	const int base = fields + (oldBundle ? 2 : 0) + (twoBit ? 4 : 0);
	const int colors = l.format == Klerm::kCostumeFormat32 || l.format == Klerm::kCostumeFormat32Shared ? 32 : 16;
	const int paletteBytes = oldBundle ? (twoBit ? 0 : 1) : (twoBit ? 0 : colors);
	const int limbs = twoBit ? 8 : 16;
	// Offsets from the base: the fields, then steps, the animation, the
	// frame table and the cels.
	const int fromBase = fields - base;
	const int p = fromBase + 8 + paletteBytes;
	const int animOffsets = p + 2 + 2 * limbs;
	const int stepTable = animOffsets + 2 * 4;
	const int animDef = stepTable + (int)steps.size();
	const bool byteIndexes = l.version <= 3;
	const int animDefSize = (l.version == 1 ? 1 : 2) + (byteIndexes ? 1 : 2) + 1;
	const int frameTable = animDef + animDefSize;
	int celAt = frameTable + 2 * (int)cels.size();

	ByteWriter w;
	// The resource header, as far as it lies before the fields.
	for (int i = 0; i < fields + 6; i++)
		w.u8(0xEE);
	w.u8(3).u8(l.format);
	for (int i = 0; i < paletteBytes; i++)
		w.u8(0);
	w.le16(stepTable).le16(frameTable);
	for (int i = 1; i < limbs; i++)
		w.le16(0);
	for (int d = 0; d < 4; d++)
		w.le16(animDef);
	w.raw(steps);
	if (l.version == 1)
		w.u8(0x80);
	else
		w.le16(0x8000);
	if (byteIndexes)
		w.u8(0);
	else
		w.le16(0);
	w.u8((byte)(steps.size() - 1));
	for (const std::vector<byte> &c : cels) {
		w.le16(celAt);
		celAt += (int)c.size();
	}
	for (const std::vector<byte> &c : cels)
		w.raw(c);
	return w.bytes();
}

// A cel of run-length columns with its 12-byte header; 32-colour runs
// keep their colour above 3 bits.
std::vector<byte> columnCel(const Picture &pic, int relX, int relY, int shift = 4) {
	ByteWriter w;
	w.le16(pic.width).le16(pic.height).le16(relX).le16(relY).le16(0).le16(0);
	w.raw(KlermTest::celColumnRuns(pic, shift));
	return w.bytes();
}

// A cel of run-length rows (the Amiga's) with its 12-byte header.
std::vector<byte> rowCel(const Picture &pic, int relX, int relY) {
	Picture turned(pic.height, pic.width);
	for (int y = 0; y < pic.height; y++)
		for (int x = 0; x < pic.width; x++)
			turned.at(y, x) = pic.at(x, y);
	ByteWriter w;
	w.le16(pic.width).le16(pic.height).le16(relX).le16(relY).le16(0).le16(0);
	w.raw(KlermTest::celColumnRuns(turned));
	return w.bytes();
}

// The engine's requests to start sounds, kept.
class StepSound : public Klerm::Sound {
public:
	explicit StepSound(Klerm::KlermEngine *vm) : Klerm::Sound(vm, nullptr) {}
	void addSoundToQueue2(int sound, int, int, int) override { queued.push_back(sound); }
	std::vector<int> queued;
};

struct CostumeGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void play(const std::function<void()> &check) {
		Assembler boot;
		boot.loadRoom(1).putActorInRoom(kActor, 1);
		const size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);
		KlermTest::Game game;
		game.rooms.push_back(KlermTest::pictureRoom(1, Picture(320, 128)));
		game.scripts.push_back({1, 1, boot.code()});
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		GameDriver::Result r = t.driver.play({t.driver.when([&] { return e->_klermVars[kFrames] >= 1; }, [&] {
			const Klerm::GameSettings settings = e->_game;
			check();
			e->_game = settings;
			e->quitGame();
		})}, 20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}

	// The costume's bytes become costume kCostume, worn by the actor, in the
	// layout's game.
	Klerm::Actor *wear(const Layout &l, const std::vector<byte> &bytes) {
		e->_game.version = (byte)l.version;
		e->_game.features = l.features;
		e->_game.platform = (Common::Platform)l.platform;
		// The oldest versions keep a costume's block when it is made again.
		e->_res->nukeResource(Klerm::rtCostume, kCostume);
		memcpy(e->_res->createResource(Klerm::rtCostume, kCostume, (uint32)bytes.size()), bytes.data(), bytes.size());
		// The actors' colours are on.
		if (l.version < 6)
			e->VAR(e->VAR_CURRENT_LIGHTS) = 11;
		Klerm::Actor *a = e->derefActor(kActor, "test");
		a->_costumeNum = kCostume;
		a->_direction = 90;
		memset(&a->_limbState, 0, sizeof(a->_limbState));
		return a;
	}
};

const uint32 kOldBundle = Klerm::GF_OLD_BUNDLE | Klerm::GF_SMALL_HEADER;
const Layout kLayouts[] = {
	{"version 1, two-bit cels", 1, kOldBundle, Klerm::kCostumeFormatTwoBit, Common::kPlatformPC},
	{"version 2, an old bundle", 2, kOldBundle, Klerm::kCostumeFormat16, Common::kPlatformPC},
	{"version 3, small headers", 3, Klerm::GF_SMALL_HEADER, Klerm::kCostumeFormat16, Common::kPlatformPC},
	{"version 4, small headers", 4, Klerm::GF_SMALL_HEADER, Klerm::kCostumeFormat32, Common::kPlatformPC},
	{"version 5", 5, 0, Klerm::kCostumeFormat16, Common::kPlatformPC},
	{"version 6", 6, 0, Klerm::kCostumeFormat16, Common::kPlatformPC},
};

TEST(KlermCostumeLayouts, EachVersionFindsItsAnimationsAndStepsThroughThem) {
	CostumeGame g;
	g.play([&] {
		for (const Layout &l : kLayouts) {
			const std::vector<byte> cel = l.format == Klerm::kCostumeFormatTwoBit
			                                  ? std::vector<byte>{1, 1, 0, 0, 0, 0, 1, 0x40}
			                                  : columnCel(Picture(1, 1), 0, 0);
			Klerm::Actor *a = g.wear(l, layoutCostume(l, {cel, cel}));
			Klerm::ClassicCostumeLoader loader(g.e);
			loader.decodeAnimation(a, 0, 0xFFFF);
			Klerm::LimbAnimState &ls = a->_limbState;
			EXPECT_EQ(0, ls.stepPos[0]) << l.what;
			EXPECT_EQ(2, ls.loopEnd[0]) << l.what;
			// Past the marker to cel 1: the cel changed, the marker counted.
			EXPECT_EQ(1, loader.stepLimb(a, 0)) << l.what;
			EXPECT_EQ(2, ls.stepPos[0]) << l.what;
			EXPECT_EQ(1, ls.markerCount) << l.what;
			// The loop goes round to cel 0.
			EXPECT_EQ(1, loader.stepLimb(a, 0)) << l.what;
			EXPECT_EQ(0, ls.stepPos[0]) << l.what;
		}
	});
}

// The worn costume drawn at a place of the cleared main screen, colour c of
// the costume as paletteBase + c, for the actor drawNumber when one is
// given.
// The rows the drawing reached, from the top down to below the bottom.
struct Extent {
	int top, bottom;
};

Klerm::VirtScreen &drawWorn(CostumeGame &g, Klerm::Actor *a, int x, int y, int paletteBase = 64, int drawNumber = -1,
                            Extent *extent = nullptr, byte scaleX = 255, byte scaleY = 255) {
	Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
	memset(vs.getPixels(0, 0), 0, vs.pitch * vs.h);
	Klerm::ClassicCostumeRenderer r(g.e);
	r.setCostume(kCostume);
	byte palette[32];
	for (int i = 0; i < 32; i++)
		palette[i] = (byte)(paletteBase + i);
	r.setPalette(palette);
	r.setFacing(a);
	r._loader.decodeAnimation(a, 0, 0xFFFF);
	if (drawNumber >= 0)
		r._drawActorNum = drawNumber;
	r._drawX = x;
	r._drawY = y;
	r._drawScaleX = scaleX;
	r._drawScaleY = scaleY;
	r._extentTop = 0x7FFFFFFF;
	r._extentBottom = 0;
	r.drawCostume(vs, g.e->_gdi->_numStrips, a, false);
	if (extent)
		*extent = Extent{r._extentTop, r._extentBottom};
	return vs;
}

TEST(KlermCostumeLayouts, EachVersionDrawsItsCelWhereItsHeaderPutsIt) {
	Picture pic(5, 7);
	for (int y = 0; y < pic.height; y++)
		for (int x = 0; x < pic.width; x++)
			pic.at(x, y) = (byte)(1 + (x * 3 + y) % 15);
	const int kX = 100, kY = 40, kRelX = -2, kRelY = -7;
	CostumeGame g;
	g.play([&] {
		for (const Layout &l : kLayouts) {
			if (l.format == Klerm::kCostumeFormatTwoBit)
				continue;
			const int shift = l.format == Klerm::kCostumeFormat32 ? 3 : 4;
			Klerm::Actor *a = g.wear(l, layoutCostume(l, {columnCel(pic, kRelX, kRelY, shift)}, {0}));
			// The old bundles of version 2 place their limbs from a corner
			// 72 columns left of and 100 rows above the actor.
			const bool corner = (l.features & Klerm::GF_OLD_BUNDLE) && l.version >= 2;
			Extent extent;
			Klerm::VirtScreen &vs = drawWorn(g, a, kX + (corner ? 72 : 0), kY + (corner ? 100 : 0), 64, -1, &extent);
			const int left = kX + kRelX, top = kY + kRelY;
			int wrong = 0, drawn = 0;
			for (int y = 0; y < vs.h; y++)
				for (int x = 0; x < 320; x++) {
					const bool on = x >= left && x < left + pic.width && y >= top && y < top + pic.height;
					const byte got = *vs.getPixels(x, y);
					drawn += got != 0;
					wrong += got != (on ? 64 + pic.at(x - left, y - top) : 0);
				}
			EXPECT_EQ(pic.width * pic.height, drawn) << l.what;
			EXPECT_EQ(0, wrong) << l.what;
			EXPECT_EQ(top, extent.top) << l.what;
			EXPECT_EQ(top + pic.height, extent.bottom) << l.what;
		}
	});
}

TEST(KlermCostumeLayouts, SoundStepsQueueTheActorsSoundsFromVersion6) {
	struct Case {
		const char *what;
		int version, heversion;
		byte step;
		std::vector<int> queued;
		int requests;
	};
	const Case cases[] = {
		{"version 6 counts from 0x71", 6, 0, 0x72, {12}, 0},
		{"HE 60 counts from 0x78 down", 6, 60, 0x72, {17}, 0},
		{"version 5 asks with 0x78", 5, 0, 0x78, {}, 1},
		{"version 3 asks with a step's high bit", 3, 0, 0x81, {}, 1},
	};
	CostumeGame g;
	g.play([&] {
		StepSound *sound = new StepSound(g.e);
		Klerm::Sound *old = g.e->_sound;
		g.e->_sound = sound;
		for (const Case &c : cases) {
			sound->queued.clear();
			Layout l = kLayouts[4];
			l.version = c.version;
			if (c.version == 3)
				l.features = Klerm::GF_SMALL_HEADER;
			g.e->_game.heversion = (byte)c.heversion;
			const std::vector<byte> cel = columnCel(Picture(1, 1), 0, 0);
			// The high bit asks when the limb leaves the step.
			const std::vector<byte> steps = c.version == 3 ? std::vector<byte>{c.step, 0, 1}
			                                               : std::vector<byte>{0, c.step, 1};
			Klerm::Actor *a = g.wear(l, layoutCostume(l, {cel, cel}, steps));
			for (int i = 0; i < 8; i++)
				a->_soundList[i] = (uint16)(11 + i);
			Klerm::ClassicCostumeLoader loader(g.e);
			loader.decodeAnimation(a, 0, 0xFFFF);
			loader.stepLimb(a, 0);
			EXPECT_EQ(c.queued, sound->queued) << c.what;
			EXPECT_EQ(c.requests, a->_limbState.soundRequest) << c.what;
			g.e->_game.heversion = 0;
		}
		g.e->_sound = old;
		delete sound;
	});
}

// A sound step hands on whatever the actor's entry holds, an empty one too:
// the sound queue itself passes over a 0.
TEST(KlermCostumeLayouts, ASoundStepQueuesAnEmptySoundEntryToo) {
	struct Case {
		const char *what;
		int heversion;
		byte step;
	};
	const Case cases[] = {
		{"version 6, entry 0", 0, 0x71},
		{"HE 60, entry 0", 60, 0x78},
	};
	CostumeGame g;
	g.play([&] {
		StepSound *sound = new StepSound(g.e);
		Klerm::Sound *old = g.e->_sound;
		g.e->_sound = sound;
		for (const Case &c : cases) {
			sound->queued.clear();
			Layout l = kLayouts[4];
			l.version = 6;
			g.e->_game.heversion = (byte)c.heversion;
			const std::vector<byte> cel = columnCel(Picture(1, 1), 0, 0);
			Klerm::Actor *a = g.wear(l, layoutCostume(l, {cel, cel}, {0, c.step, 1}));
			memset(a->_soundList, 0, sizeof(a->_soundList));
			Klerm::ClassicCostumeLoader loader(g.e);
			loader.decodeAnimation(a, 0, 0xFFFF);
			loader.stepLimb(a, 0);
			EXPECT_EQ(std::vector<int>{0}, sound->queued) << c.what;
			g.e->_game.heversion = 0;
		}
		g.e->_sound = old;
		delete sound;
	});
}

TEST(KlermCostumeLayouts, TwoBitCelsDrawFourDoubleWidePixelsAByte) {
	// One column of 8 pixels by 2 rows: 0b00011011 is the pairs 0, 1, 2, 3
	// from the left; the second row repeats the first.
	const std::vector<byte> cel = {1, 2, 0, 0, 0, 0, 0x82, 0x1B};
	const int kX = 80, kY = 30;
	CostumeGame g;
	g.play([&] {
		const Layout l = kLayouts[0];
		for (int direction : {90, 270}) {
			Klerm::Actor *a = g.wear(l, layoutCostume(l, {cel}, {0}));
			a->_direction = direction;
			Klerm::VirtScreen &vs = drawWorn(g, a, kX, kY, 40, kActor);
			// Colours: 0 shows nothing, 1 is 8, 2 the actor's palette entry,
			// 3 none set here (0). Facing left the pairs read the other way.
			const std::vector<byte> want = direction == 90 ? std::vector<byte>{0, 0, 8, 8, 40 + kActor, 40 + kActor, 0, 0}
			                                               : std::vector<byte>{0, 0, 40 + kActor, 40 + kActor, 8, 8, 0, 0};
			for (int y = 0; y < 2; y++) {
				const std::vector<byte> got(vs.getPixels(kX, kY + y), vs.getPixels(kX, kY + y) + 8);
				EXPECT_EQ(want, got) << "facing " << direction << ", row " << y;
			}
		}
	});
}

TEST(KlermCostumeLayouts, AmigaCelsAreDrawnRowByRow) {
	Picture pic(6, 4);
	for (int y = 0; y < pic.height; y++)
		for (int x = 0; x < pic.width; x++)
			pic.at(x, y) = (byte)(1 + (x + 2 * y) % 7);
	const int kX = 60, kY = 20;
	CostumeGame g;
	g.play([&] {
		Layout l = kLayouts[4];
		l.platform = Common::kPlatformAmiga;
		Klerm::Actor *a = g.wear(l, layoutCostume(l, {rowCel(pic, 0, 0)}, {0}));
		Klerm::VirtScreen &vs = drawWorn(g, a, kX, kY);
		int wrong = 0;
		for (int y = 0; y < pic.height; y++)
			for (int x = 0; x < pic.width; x++)
				wrong += *vs.getPixels(kX + x, kY + y) != 64 + pic.at(x, y);
		EXPECT_EQ(0, wrong);
	});
}

// A row cel's rows go down the screen only as far as x moved along them:
// a row whose every column the horizontal scale drops leaves the next row
// on the same line. Scale 16 keeps no entry of the table from 124 to 126,
// where a cel 4 pixels left of the actor starts its ramp.
TEST(KlermCostumeLayouts, AnAmigaRowWhoseColumnsTheScaleDropsLeavesTheNextRowOnItsLine) {
	Picture pic(3, 4);
	for (int y = 0; y < pic.height; y++)
		for (int x = 0; x < pic.width; x++)
			pic.at(x, y) = (byte)(1 + x + 3 * y);
	const int kX = 60, kY = 20;
	CostumeGame g;
	g.play([&] {
		Layout l = kLayouts[4];
		l.platform = Common::kPlatformAmiga;
		Klerm::Actor *a = g.wear(l, layoutCostume(l, {rowCel(pic, -4, 0)}, {0}));
		Klerm::VirtScreen &vs = drawWorn(g, a, kX, kY, 64, -1, nullptr, 16, 255);
		// Every pixel of every row lands on (kX, kY): the last one stays.
		EXPECT_EQ(64 + pic.at(2, 3), (int)*vs.getPixels(kX, kY));
		for (int y = 1; y < pic.height; y++)
			EXPECT_EQ(0, (int)*vs.getPixels(kX, kY + y)) << "row " << y;
	});
}

// The PC-Engine release of loom keeps its people in a form these costumes
// do not decode: none of them is drawn, where the PC release of the same
// costume draws its cel.
TEST(KlermCostumeLayouts, ThePcEngineLoomDrawsNoPeople) {
	Picture pic(4, 3);
	for (int y = 0; y < pic.height; y++)
		for (int x = 0; x < pic.width; x++)
			pic.at(x, y) = (byte)(1 + (x + y) % 5);
	CostumeGame g;
	g.play([&] {
		for (int32 platform : {Common::kPlatformPC, Common::kPlatformPCEngine}) {
			Layout l = kLayouts[3];  // version 4, as the PC-Engine release
			l.platform = platform;
			Klerm::Actor *a = g.wear(l, layoutCostume(l, {columnCel(pic, 0, 0, 3)}, {0}));
			g.e->_game.id = Klerm::GID_LOOM;
			Klerm::VirtScreen &vs = drawWorn(g, a, 80, 30);
			int drawn = 0;
			for (int y = 0; y < vs.h; y++)
				for (int x = 0; x < 320; x++)
					drawn += *vs.getPixels(x, y) != 0;
			EXPECT_EQ(platform == Common::kPlatformPC ? pic.width * pic.height : 0, drawn) << platform;
		}
	});
}

} // End of anonymous namespace
