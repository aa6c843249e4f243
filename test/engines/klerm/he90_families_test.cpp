// The HE 90 to 100 sub-opcode families through the plugin on the
// headless system: a Wiz request built field by field (and its remap list
// as each table numbers it), the image queries, the palette slots of an
// HE 99 game with an image remapped on drawing, and the flood fill.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"
#include "test/engines/klerm/wiz_writer.h"
#include "test/support/dxa_writer.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const int kVarTimerNext = 2;
const int kFrames = 100, kResult = 200;
const int kWidth = 640, kHeight = 480;
const int kImage = 1;
const int kTransparent = 5;

// The families' opcodes in the HE 90 table and in the HE 100 table.
struct Family {
	byte wizImageOps, getWizData, paletteOps, getPaletteData, floodFill;
};
const Family kHE90 = {0x1C, 0x29, 0x9E, 0x94, 0x2F};
const Family kHE100 = {0x37, 0xBA, 0x50, 0xC8, 0x2E};

// Plays the started game until its frame counter reaches frames, runs
// check there and quits.
void checkAtFrame(StackGame &g, int frames, const std::function<void()> &check) {
	EXPECT_EQ("", g.playUntil(kFrames, frames, check));
}

void countFrames(StackAssembler &s) {
	const size_t top = s.here();
	s.breakHere().incVar(kFrames).jumpTo(top);
}

KlermTest::Picture imagePicture() {
	KlermTest::Picture p = KlermTest::detailedPicture(40, 24, 8, 5);
	for (byte &c : p.pixels)
		c = (byte)(16 + c % 200);
	// Two colours the remap tests look for, and holes.
	for (int x = 0; x < p.width; x++) {
		p.at(x, 3) = 20;
		p.at(x, 7) = 21;
		p.at(x, 11) = kTransparent;
	}
	return p;
}

Klerm::KlermEngine_v90he *he90(StackGame &g) {
	return dynamic_cast<Klerm::KlermEngine_v90he *>(g.e);
}

// The game of the boot script in the one room given, with one image.
KlermTest::Game roomGame(const StackGame &g, const StackAssembler &s, const KlermTest::Room &room,
                         const std::vector<byte> &image) {
	KlermTest::Game game = g.game(s);
	game.rooms.clear();
	game.rooms.push_back(room);
	game.images.push_back({kImage, 1, image});
	return game;
}

} // End of anonymous namespace

// A remap list: HE 90 records every pair; HE 100 drops the first pair of
// a request and records the later ones.
TEST(KlermHE90Families, TheRemapListOfARequest) {
	const struct {
		const char *gameid;
		Family f;
		byte start, remap, state;
		int wantNum;
		std::vector<int> wantIndex;
	} rows[] = {
		{"spyfox", kHE90, 57, 66, 52, 2, {5, 7}},
		{"pjgames", kHE100, 0, 21, 73, 1, {7}},
	};
	for (const auto &row : rows) {
		StackGame g(row.gameid);
		StackAssembler s(row.f.wizImageOps == kHE100.wizImageOps ? StackAssembler::kHE100 : 6);
		s.push(kImage).byte_(row.f.wizImageOps).byte_(row.start);
		s.push(5).push(9).byte_(row.f.wizImageOps).byte_(row.remap);
		s.push(7).push(3).byte_(row.f.wizImageOps).byte_(row.remap);
		s.push(2).byte_(row.f.wizImageOps).byte_(row.state);
		s.stopObjectCode();
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		const Klerm::WizParameters &p = he90(g)->_wizParams;
		EXPECT_EQ(kImage, p.img.resNum) << row.gameid;
		EXPECT_EQ(6, p.processMode) << row.gameid;
		EXPECT_EQ(Klerm::kWPFRemap | Klerm::kWPFNewState, p.processFlags) << row.gameid;
		EXPECT_EQ(2, p.img.state) << row.gameid;
		ASSERT_EQ(row.wantNum, p.remapNum) << row.gameid;
		for (int i = 0; i < row.wantNum; i++)
			EXPECT_EQ(row.wantIndex[i], p.remapIndex[i]) << row.gameid << " entry " << i;
		EXPECT_EQ(3, p.remapColor[7]) << row.gameid;
	}
}

// The image queries of both tables on an image of two states.
TEST(KlermHE90Families, TheImageQueries) {
	const KlermTest::Picture pic = imagePicture();
	KlermTest::Picture second = KlermTest::detailedPicture(12, 9, 4, 3);
	const std::vector<byte> mult = KlermTest::multImage(
	    {KlermTest::WizImage(pic).rle(kTransparent).withSpot(4, -6).bytes(), KlermTest::WizImage(second).raw().bytes()});
	const struct Query {
		const char *what;
		std::vector<int> pushes;
		byte he90, he100;
		int want;
		// Only games with a transparent-colour variable may ask it.
		bool needsTransparentColor;
	} queries[] = {
		{"spot x", {kImage, 0}, 30, 85, 4, false},
		{"spot y", {kImage, 0}, 31, 86, -6, false},
		{"width", {kImage, 1}, 32, 84, 12, false},
		{"height", {kImage, 1}, 33, 39, 9, false},
		{"states", {kImage}, 36, 26, 2, false},
		{"a hole is transparent", {kImage, 0, 3, 11}, 45, 33, 0, false},
		{"a pixel is not", {kImage, 0, 3, 3}, 45, 33, 1, false},
		{"its colour", {kImage, 0, 3, 7}, 66, 20, 21, true},
	};
	for (const char *gameid : {"spyfox", "pjgames"}) {
		const bool h100 = std::string(gameid) == "pjgames";
		StackGame g(gameid);
		StackAssembler s(h100 ? StackAssembler::kHE100 : 6);
		int var = kResult;
		for (const Query &q : queries) {
			if (q.needsTransparentColor && !h100) {
				var++;
				continue;
			}
			for (int v : q.pushes)
				s.push(v);
			s.byte_(h100 ? kHE100.getWizData : kHE90.getWizData).byte_(h100 ? q.he100 : q.he90).writeVar(var++);
		}
		// The histogram of the whole first state: each colour counted once
		// a pixel.
		s.push(kImage).push(0).push(-1).push(-1).push(-1).push(-1);
		s.byte_(h100 ? kHE100.getWizData : kHE90.getWizData).byte_(h100 ? 132 : 130).writeVar(var);
		s.stopObjectCode();
		KlermTest::Game game = g.game(s);
		game.images.push_back({kImage, 1, mult});
		g.start(game);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		g.e->runBootscript();
		for (size_t i = 0; i < ARRAYSIZE(queries); i++) {
			if (!queries[i].needsTransparentColor || h100) {
				EXPECT_EQ(queries[i].want, g.var(kResult + (int)i)) << gameid << ": " << queries[i].what;
			}
		}
		Klerm::KlermEngine_v72he *e = he90(g);
		const int handle = g.var(var);
		ASSERT_NE(0, handle) << gameid;
		int twenties = 0;
		for (byte c : pic.pixels)
			twenties += c == 20;
		g.e->_klermVars[0] = handle;
		EXPECT_EQ(twenties, e->readArray(0, 0, 20)) << gameid;
		EXPECT_LT(0, twenties);
	}
}

// The HE 100 scripts ask which of the optional blocks an image state
// carries, and its compression.
TEST(KlermHE90Families, AnHE100ScriptAsksWhatAStateCarries) {
	KlermTest::WizImage first(KlermTest::detailedPicture(6, 4, 4, 3));
	first.rle(kTransparent);
	first.palette.assign(768, 7);
	first.xmap.assign(65536, 1);
	KlermTest::WizImage second(KlermTest::detailedPicture(6, 4, 4, 5));
	second.raw();
	second.trns = true;
	second.rmap.assign(256, 0);
	const std::vector<byte> mult = KlermTest::multImage({first.bytes(), second.bytes()});
	const struct {
		int state, type, want;
	} asks[] = {
	    {0, 0, 1}, {1, 0, 0}, {0, 1, 1}, {1, 1, 0}, {0, 2, 0}, {1, 2, 1},
	    {0, 3, 0}, {1, 3, 1}, {0, 4, 1}, {1, 4, 0},
	};
	StackAssembler s(StackAssembler::kHE100);
	for (size_t i = 0; i < ARRAYSIZE(asks); i++)
		s.push(kImage).push(asks[i].state).push(asks[i].type).byte_(kHE100.getWizData).byte_(54).writeVar(kResult + (int)i);
	s.stopObjectCode();
	StackGame g("pjgames");
	KlermTest::Game game = g.game(s);
	game.images.push_back({kImage, 1, mult});
	g.start(game);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	g.e->runBootscript();
	for (size_t i = 0; i < ARRAYSIZE(asks); i++)
		EXPECT_EQ(asks[i].want, g.var(kResult + (int)i)) << "state " << asks[i].state << " type " << asks[i].type;
}

// An HE 99 game's palette slots: slot 2 copied from the screen's, two of
// its colours remapped to colour 7, the queries of the slot and of the
// screen's palette, and an image drawn through the slot.
TEST(KlermHE90Families, AnImageDrawnThroughAPaletteSlot) {
	const KlermTest::Picture roomPic = KlermTest::detailedPicture(kWidth, kHeight, 4, 9);
	KlermTest::Room room = KlermTest::pictureRoom(1, roomPic);
	room.entryCode = room.exitCode = {0x65};
	const KlermTest::Picture pic = imagePicture();
	const int x0 = 100, y0 = 50, kSlot = 2;
	const Family &f = kHE90;

	StackAssembler s;
	s.setVar(kVarTimerNext, 4).loadRoom(1);
	s.push(kSlot).byte_(f.paletteOps).byte_(57);
	s.byte_(f.paletteOps).byte_(217);
	s.push(20).push(21).push(7).byte_(f.paletteOps).byte_(70);
	s.push(30).push(31).push(250).push(1).push(2).byte_(f.paletteOps).byte_(66);
	s.push(kSlot).push(20).byte_(f.getPaletteData).byte_(66).writeVar(kResult);
	s.push(kSlot).push(30).push(0).byte_(f.getPaletteData).byte_(52).writeVar(kResult + 1);
	s.pushWord(300).push(-4).push(0).byte_(f.getPaletteData).byte_(217).writeVar(kResult + 2);
	// With no slot selected an operation only pops its operands.
	s.push(0).byte_(f.paletteOps).byte_(57);
	s.push(77).push(20).push(21).push(1).push(1).push(1).byte_(f.paletteOps).byte_(66).writeVar(kResult + 3);
	const size_t top = s.here();
	s.push(kImage).byte_(f.wizImageOps).byte_(57);
	s.byte_(f.wizImageOps).byte_(48);
	s.push(x0).push(y0).byte_(f.wizImageOps).byte_(65);
	s.push(kSlot).byte_(f.wizImageOps).byte_(86);
	s.byte_(f.wizImageOps).byte_(255);
	s.breakHere().incVar(kFrames).jumpTo(top);

	StackGame g("mustard");
	g.start(roomGame(g, s, room, KlermTest::WizImage(pic).rle(kTransparent).bytes()));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	checkAtFrame(g, 3, [&] {
		EXPECT_EQ(7, g.var(kResult));
		EXPECT_EQ(250, g.var(kResult + 1));
		EXPECT_EQ(245, g.var(kResult + 2));
		EXPECT_EQ(77, g.var(kResult + 3));
		Klerm::KlermEngine_v99he *e = dynamic_cast<Klerm::KlermEngine_v99he *>(g.e);
		EXPECT_EQ(21, e->getHEPaletteColor(1, 21)) << "the screen's slot keeps its colours";
		int wrong = 0;
		for (int y = 0; y < pic.height; y++)
			for (int x = 0; x < pic.width; x++) {
				const byte c = pic.at(x, y);
				const byte want = c == kTransparent ? roomPic.at(x0 + x, y0 + y) : (c == 20 || c == 21) ? 7 : c;
				wrong += g.t.system.screenPixel(x0 + x, y0 + y) != want;
			}
		EXPECT_EQ(0, wrong);
	});
}

// The system's whites of a room palette keep the colours the screen's slot
// had, and an image draws them as their own colours from the game's start.
TEST(KlermHE90Families, AnHE99ImageDrawsTheRoomsWhitesAsThemselves) {
	const KlermTest::Picture roomPic = KlermTest::detailedPicture(kWidth, kHeight, 4, 9);
	KlermTest::Room room = KlermTest::pictureRoom(1, roomPic);
	room.entryCode = room.exitCode = {0x65};
	const int kWhite = 100, kNearWhite = 101, kPlain = 102;
	room.palette[kWhite * 3] = room.palette[kWhite * 3 + 1] = room.palette[kWhite * 3 + 2] = 255;
	room.palette[kNearWhite * 3] = 252, room.palette[kNearWhite * 3 + 1] = 253, room.palette[kNearWhite * 3 + 2] = 254;
	KlermTest::Picture pic(6, 3);
	for (int x = 0; x < pic.width; x++) {
		pic.at(x, 0) = kWhite;
		pic.at(x, 1) = kNearWhite;
		pic.at(x, 2) = kPlain;
	}
	const int x0 = 100, y0 = 50;
	const Family &f = kHE90;
	StackAssembler s;
	s.setVar(kVarTimerNext, 4).loadRoom(1);
	const size_t top = s.here();
	s.push(kImage).byte_(f.wizImageOps).byte_(57);
	s.byte_(f.wizImageOps).byte_(48);
	s.push(x0).push(y0).byte_(f.wizImageOps).byte_(65);
	s.byte_(f.wizImageOps).byte_(255);
	s.breakHere().incVar(kFrames).jumpTo(top);

	StackGame g("mustard");
	g.start(roomGame(g, s, room, KlermTest::WizImage(pic).rle(kTransparent).bytes()));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	checkAtFrame(g, 3, [&] {
		for (int y = 0; y < pic.height; y++)
			for (int x = 0; x < pic.width; x++)
				EXPECT_EQ(pic.at(x, y), g.t.system.screenPixel(x0 + x, y0 + y)) << x << "," << y;
	});
}

// A flood fill from a seed inside a framed area, limited by its box: the
// area's pixels inside the box take the colour, the frame and the rest
// stay.
TEST(KlermHE90Families, AFloodFillStaysInsideItsAreaAndBox) {
	KlermTest::Picture roomPic(kWidth, kHeight);
	for (int y = 0; y < kHeight; y++)
		for (int x = 0; x < kWidth; x++) {
			const bool frame = x >= 100 && x <= 200 && y >= 100 && y <= 150;
			const bool inside = x > 100 && x < 200 && y > 100 && y < 150;
			roomPic.at(x, y) = inside ? 3 : frame ? 2 : 1;
		}
	KlermTest::Room room = KlermTest::pictureRoom(1, roomPic);
	// Into the background, which the frames show.
	const int kFill = 200, kBoxRight = 160;
	for (const char *gameid : {"spyfox", "pjgames"}) {
		const bool h100 = std::string(gameid) == "pjgames";
		// The stop of the room's code in each table.
		room.entryCode = room.exitCode = {(byte)(h100 ? 0x2B : 0x65)};
		const Family &f = h100 ? kHE100 : kHE90;
		StackAssembler s(h100 ? StackAssembler::kHE100 : 6);
		// The fill comes once the room is on the screen.
		s.setVar(kVarTimerNext, 4).loadRoom(1).breakHere().breakHere().breakHere();
		s.byte_(f.floodFill).byte_(h100 ? 0 : 57);
		s.push(150).push(125).byte_(f.floodFill).byte_(h100 ? 6 : 65);
		s.pushWord(kFill).byte_(f.floodFill).byte_(h100 ? 20 : 66);
		s.push(0).push(0).push(kBoxRight).push(479).byte_(f.floodFill).byte_(h100 ? 18 : 67);
		s.byte_(f.floodFill).byte_(h100 ? 92 : 255);
		countFrames(s);
		StackGame g(gameid);
		KlermTest::Game game = g.game(s);
		game.rooms.clear();
		game.rooms.push_back(room);
		g.start(game);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		checkAtFrame(g, 3, [&] {
			int wrong = 0;
			for (int y = 0; y < kHeight; y++)
				for (int x = 0; x < kWidth; x++) {
					const byte before = roomPic.at(x, y);
					const byte want = before == 3 && x <= kBoxRight ? (kFill & 0xFF) : before;
					wrong += g.t.system.screenPixel(x, y) != want;
				}
			EXPECT_EQ(0, wrong) << gameid;
		});
	}
}

namespace {

// A clip of w x h frames, each a full frame with a palette.
std::vector<byte> videoClip(int w, int h, int frames) {
	DxaMovie m(w, h, 0, 15, frames);
	m.soundTag("NULL");
	for (int k = 0; k < frames; k++) {
		std::vector<byte> rgb(768);
		for (int i = 0; i < 768; i++)
			rgb[i] = (byte)(i * 5 + k * 11);
		m.palette(rgb);
		std::vector<byte> pixels(w * h);
		for (size_t i = 0; i < pixels.size(); i++)
			pixels[i] = (byte)(i * 3 + k * 17);
		m.rawFrame(2, dxaDeflate(pixels), true);
	}
	return m.bytes();
}

} // End of anonymous namespace

// The video family loads a clip into an image: the scripts see one frame
// an engine frame and the image until the clip ends; a missing clip gives
// -1 in variable 119. A name with the games' path prefixes (".\\", a
// drive and folders) finds the clip by its bare name.
TEST(KlermHE90Families, AVideoClipPlaysIntoAnImage) {
	const int kFrameCount = 3, kVar119 = 119;
	for (const char *name : {"movie.smk", ".\\movie.smk", "c:\\games\\spy\\movie.smk", "nothere.smk"}) {
		const bool present = std::string(name) != "nothere.smk";
		StackAssembler s;
		s.setVar(kVarTimerNext, 4);
		s.push(0).byte_(0x2D).byte_(57);
		s.pushString(name).push(-1).byte_(0x2D).byte_(49);
		s.push(kImage).byte_(0x2D).byte_(63);
		s.byte_(0x2D).byte_(255);
		s.pushVar(kVar119).writeVar(kResult);
		const size_t top = s.here();
		s.breakHere().incVar(kFrames);
		for (int i = 0; i < 3; i++) {
			static const byte kQueries[] = {63, 52, 36};
			s.push(0).byte_(0x2E).byte_(kQueries[i]).writeVar(kResult + 1 + i);
		}
		s.jumpTo(top);
		StackGame g("spyfox");
		if (present)
			g.t.dir.writeFile("movie.dxa", videoClip(16, 8, kFrameCount));
		g.start(g.game(s));
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		std::vector<GameDriver::Step> steps;
		std::vector<int> images, frames;
		for (int f = 1; f <= kFrameCount + 2; f++)
			steps.push_back(g.t.driver.when([&g, f] { return g.var(kFrames) >= f; }, [&, f] {
				images.push_back(g.var(kResult + 1));
				frames.push_back(g.var(kResult + 2));
				if (f == kFrameCount + 2)
					g.e->quitGame();
			}));
		g.t.driver.setQuitAction([&] { g.e->quitGame(); });
		GameDriver::Result r = g.t.driver.play(steps, 20000);
		ASSERT_TRUE(r.ok()) << r.failure;
		EXPECT_EQ(present ? 0 : -1, g.var(kResult)) << name;
		if (!present) {
			EXPECT_EQ(std::vector<int>(kFrameCount + 2, 0), images);
			continue;
		}
		// The clip's frames, one an engine frame, then no image.
		EXPECT_EQ(kImage, images.front());
		EXPECT_EQ(0, images.back());
		int shown = 0;
		for (size_t i = 0; i < images.size(); i++) {
			if (images[i] != kImage)
				continue;
			shown++;
			if (i > 0 && images[i - 1] == kImage) {
				EXPECT_EQ(frames[i - 1] + 1, frames[i]) << "frame " << i;
			}
		}
		EXPECT_GE(shown, kFrameCount - 1);
		EXPECT_LE(shown, kFrameCount);
	}
}

// A colour range beyond the palette's 256 colours is cut to them.
TEST(KlermHE90Families, APaletteRangeIsCutToThePalette) {
	StackAssembler s;
	s.push(2).byte_(kHE90.paletteOps).byte_(57);
	s.push(-5).pushWord(300).push(1).push(2).push(3).byte_(kHE90.paletteOps).byte_(66);
	s.push(-9).pushWord(1000).push(40).byte_(kHE90.paletteOps).byte_(70);
	s.stopObjectCode();
	StackGame g("mustard");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::KlermEngine_v99he *e = dynamic_cast<Klerm::KlermEngine_v99he *>(g.e);
	for (int c : {0, 128, 255}) {
		EXPECT_EQ(40, e->getHEPaletteColor(2, c)) << c;
		EXPECT_EQ(e->getHEPaletteColorComponent(1, 40, 2), e->getHEPaletteColorComponent(2, c, 2)) << c;
	}
}

// A colour range that starts below 0 goes by the colours' low eight bits,
// as each colour of it does: -2 and -1 are the palette's last two.
TEST(KlermHE90Families, APaletteRangeBelowZeroWrapsToThePalettesLastColours) {
	StackAssembler s;
	s.push(2).byte_(kHE90.paletteOps).byte_(57);
	s.push(-2).push(1).push(10).push(20).push(30).byte_(kHE90.paletteOps).byte_(66);
	s.push(-1).push(0).push(40).byte_(kHE90.paletteOps).byte_(70);
	s.stopObjectCode();
	StackGame g("mustard");
	g.boot(s);
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	Klerm::KlermEngine_v99he *e = dynamic_cast<Klerm::KlermEngine_v99he *>(g.e);
	EXPECT_EQ(10, e->getHEPaletteColorComponent(2, 254, 0));
	EXPECT_EQ(30, e->getHEPaletteColorComponent(2, 254, 2));
	EXPECT_EQ(254, e->getHEPaletteColor(2, 254));
	EXPECT_EQ(40, e->getHEPaletteColor(2, 255));
	EXPECT_EQ(10, e->getHEPaletteColorComponent(2, 1, 0));
}

// HE 100's video family hands the image on only when the flags are
// exactly 2: with another bit as well the clip plays without one.
TEST(KlermHE90Families, AnHE100ClipReceivesItsImageOnlyWithFlagsTwo) {
	for (bool extraBit : {false, true}) {
		StackAssembler s(StackAssembler::kHE100);
		s.setVar(kVarTimerNext, 4);
		s.push(0).byte_(0x8C).byte_(0);
		s.push(kImage).byte_(0x8C).byte_(40);
		if (extraBit)
			s.push(1).byte_(0x8C).byte_(67);
		s.pushString("movie.smk").push(-1).byte_(0x8C).byte_(47);
		s.byte_(0x8C).byte_(92);
		s.pushVar(119).writeVar(kResult);
		s.push(0).byte_(0xEC).byte_(40).writeVar(kResult + 1);
		s.stopObjectCode();
		StackGame g("pjgames");
		g.t.dir.writeFile("movie.dxa", videoClip(16, 8, 3));
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		EXPECT_EQ(0, g.var(kResult)) << extraBit;
		EXPECT_EQ(extraBit ? 0 : kImage, g.var(kResult + 1)) << extraBit;
	}
}

// The lines that the stubbed and renumbered sub-opcodes write to the debug
// output carry the name of the handler the script ran: an HE 100 query
// or array operation names its own handler and case, and the HE 100 room
// operation that asks for a save writes no line of its own.
TEST(KlermHE90Families, TheDebugLinesNameTheHandlerOfTheTable) {
	const int kArray = 300;
	struct Case {
		const char *gameid;
		StackAssembler s;
		const char *line;    // written
		const char *absent;  // not written; null: not looked at
	};
	std::vector<Case> cases;
	{
		StackAssembler s;
		s.push(1).pushString("x").push(-1).push(2).byte_(kHE90.getWizData).byte_(141).writeVar(kResult);
		cases.push_back({"spyfox", s, "o90_getWizData() case 111 unhandled\n", nullptr});
	}
	{
		StackAssembler s(StackAssembler::kHE100);
		s.push(1).pushString("x").push(-1).push(2).byte_(kHE100.getWizData).byte_(131).writeVar(kResult);
		cases.push_back({"pjgames", s, "o100_getWizData() case 111 unhandled\n", "o90_getWizData"});
	}
	{
		StackAssembler s(StackAssembler::kHE100);
		s.pushString("hi").push(-1).byte_(0x04).byte_(77).word(kArray);
		cases.push_back({"pjgames", s, "o100_arrayOps: array 300 case 77\n", "o72_arrayOps"});
	}
	{
		StackAssembler s;
		s.push(0).pushString("save").push(-1).byte_(0x9C).byte_(221);
		cases.push_back({"airport", s, "o72_roomOps: case 221: filename save\n", nullptr});
	}
	{
		StackAssembler s(StackAssembler::kHE100);
		s.push(0).pushString("save").push(-1).byte_(0x68).byte_(137);
		cases.push_back({"pjgames", s, "", "case 221"});
	}
	// Without a current actor the actor sub-opcodes do nothing, and say so
	// under the name of the table's handler, whichever handler runs them.
	for (int sub : {59, 25}) {
		StackAssembler s(StackAssembler::kHE100);
		s.push(3).byte_(0x00).byte_(sub);
		cases.push_back({"pjgames", s, "derefActorSafe(0, \"o100_actorOps\")", "derefActorSafe(0, \"o6"});
	}
	const int level = gDebugLevel;
	gDebugLevel = 9;
	for (Case &c : cases) {
		StackGame g(c.gameid);
		g.start(g.game(c.s.stopObjectCode()));
		ASSERT_NE(nullptr, g.e) << c.gameid << ": " << g.t.lastError();
		Common::enableEngineDebugLevel("ACTORS");
		testing::internal::CaptureStdout();
		g.e->runBootscript();
		const std::string out = testing::internal::GetCapturedStdout();
		Common::disableEngineDebugLevel("ACTORS");
		EXPECT_NE(std::string::npos, out.find(c.line)) << c.gameid << " " << c.line << "\n" << out;
		if (c.absent) {
			EXPECT_EQ(std::string::npos, out.find(c.absent)) << c.gameid << " " << c.absent << "\n" << out;
		}
	}
	gDebugLevel = level;
}

// Each field sub-opcode of a Wiz request, in both tables' numbers: what it
// sets after a request was started with an image of 0 (so that the run
// sub-opcode afterwards does nothing), and the process flags it adds.
TEST(KlermHE90Families, EachRequestFieldSubOpcodeSetsItsFields) {
	using namespace Klerm;
	const int kText = INT_MIN; // the string operand "f.bmp" at this place
	typedef std::function<void(const WizParameters &)> Check;
	const auto rect = [](const Common::Rect &r) {
		return std::vector<int>{r.left, r.top, r.right, r.bottom};
	};
	const struct Case {
		const char *what;
		byte he90, he100;
		std::vector<int> pushes;
		int mode;   // -1: left as it was (0)
		int32 flags;
		Check check;
	} cases[] = {
		{"capture box", 51, 11, {3, 1, 2, -1, 9}, 2, kWPFClipBox | 0x100, [&](const WizParameters &p) {
			 EXPECT_EQ(3, p.compressionType);
			 EXPECT_EQ((std::vector<int>{1, 2, -1, 10}), rect(p.box));
		 }},
		{"clip box", 67, 18, {1, 2, 30, 40}, -1, kWPFClipBox,
		 [&](const WizParameters &p) { EXPECT_EQ((std::vector<int>{1, 2, 31, 41}), rect(p.box)); }},
		{"plain box", 47, 36, {1, 2, 30, 40}, -1, 0,
		 [&](const WizParameters &p) { EXPECT_EQ((std::vector<int>{1, 2, 30, 40}), rect(p.box)); }},
		{"mode 15", 142, 128, {kText, 1, 2, 3, 4}, 15, 0, [](const WizParameters &p) {
			 EXPECT_EQ((std::vector<int>{3, 4, 1, 2}), std::vector<int>(p.modeArgs, p.modeArgs + 4));
			 EXPECT_STREQ("f.bmp", (const char *)p.string2);
		 }},
		{"mode 16", 143, 130, {kText, 5, 6}, 16, 0, [](const WizParameters &p) {
			 EXPECT_EQ((std::vector<int>{5, 6}), std::vector<int>(p.modeArgs + 4, p.modeArgs + 6));
			 EXPECT_STREQ("f.bmp", (const char *)p.string1);
		 }},
		{"mode 17", 189, 133, {1, 2, 3, 4, 5, 6, 7, 8}, 17, 0, [](const WizParameters &p) {
			 EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}), std::vector<int>(p.modeArgs + 6, p.modeArgs + 14));
		 }},
		{"params", 139, 54, {20, 10}, -1, kWPFParams, [](const WizParameters &p) {
			 EXPECT_EQ(10, p.param1);
			 EXPECT_EQ(20, p.param2);
		 }},
		{"fill rectangle", 133, 138, {1, 2, 3, 4, 9}, 9, kWPFFillColor | kWPFFillBox, [&](const WizParameters &p) {
			 EXPECT_EQ((std::vector<int>{1, 2, 3, 4}), rect(p.fillBox));
			 EXPECT_EQ(9, p.fillColor);
		 }},
		{"fill rectangle 10", 134, 136, {1, 2, 3, 4, 9}, 10, kWPFFillColor | kWPFFillBox, nullptr},
		{"fill point", 135, 137, {5, 6, 9}, 11, kWPFFillColor | kWPFFillBox, [&](const WizParameters &p) {
			 EXPECT_EQ((std::vector<int>{5, 6, 5, 6}), rect(p.fillBox));
			 EXPECT_EQ(9, p.fillColor);
		 }},
		{"fill point 12", 136, 134, {5, 6, 9}, 12, kWPFFillColor | kWPFFillBox, nullptr},
		{"polygons", 131, 58, {2, 7, 8}, 7, 0x1000 | 0x100 | 0x2, [](const WizParameters &p) {
			 EXPECT_EQ(2, p.compressionType);
			 EXPECT_EQ(7, p.polygonId1);
			 EXPECT_EQ(8, p.polygonId2);
		 }},
		{"onto a polygon", 246, 68, {9}, -1, kWPFPosition | kWPFNewFlags | 0x2, [](const WizParameters &p) {
			 EXPECT_EQ(9, p.polygonId1);
			 EXPECT_EQ(9, p.img.x1);
			 EXPECT_EQ(9, p.img.y1);
			 EXPECT_EQ(kWIFPolygon, p.img.flags);
		 }},
		{"save to a file", 50, 64, {1, kText}, 4, kWPFUseFile, [](const WizParameters &p) {
			 EXPECT_EQ(1, p.fileWriteMode);
			 EXPECT_STREQ("f.bmp", (const char *)p.fileName);
		 }},
		{"load from a file", 49, 47, {kText}, 3, kWPFUseFile,
		 [](const WizParameters &p) { EXPECT_STREQ("f.bmp", (const char *)p.fileName); }},
		{"destination", 137, 135, {4}, -1, kWPFDstResNum, [](const WizParameters &p) { EXPECT_EQ(4, p.dstResNum); }},
		{"source", 62, 7, {4}, -1, kWPFSourceImage, [](const WizParameters &p) { EXPECT_EQ(4, p.sourceImage); }},
		{"angle", 53, 2, {90}, -1, kWPFRotate, [](const WizParameters &p) { EXPECT_EQ(90, p.angle); }},
		{"scale", 92, 65, {300}, -1, kWPFScale, [](const WizParameters &p) { EXPECT_EQ(300, p.scale); }},
		{"shadow", 98, 70, {3}, -1, kWPFShadow, [](const WizParameters &p) { EXPECT_EQ(3, p.img.shadow); }},
		{"palette", 86, 57, {2}, -1, kWPFPalette, [](const WizParameters &p) { EXPECT_EQ(2, p.img.palette); }},
		{"image flags", 54, 67, {0x14}, -1, kWPFNewFlags, [](const WizParameters &p) { EXPECT_EQ(0x14, p.img.flags); }},
		{"width", 32, 84, {33}, -1, kWPFImageWidth, [](const WizParameters &p) { EXPECT_EQ(33, p.imageWidth); }},
		{"height", 33, 39, {44}, -1, kWPFImageHeight, [](const WizParameters &p) { EXPECT_EQ(44, p.imageHeight); }},
		{"position", 65, 6, {7, 8}, -1, kWPFPosition, [](const WizParameters &p) {
			 EXPECT_EQ(7, p.img.x1);
			 EXPECT_EQ(8, p.img.y1);
		 }},
		{"mode 1", 48, 29, {}, 1, 0, nullptr},
		{"mode 8", 217, 53, {}, 8, 0, nullptr},
		{"mode 13", 141, 131, {}, 13, 0, nullptr},
		{"mode 14", 196, 129, {}, 14, 0, nullptr},
		{"a dropped value", 46, 37, {5}, -1, 0, nullptr},
	};
	for (const Family &f : {kHE90, kHE100}) {
		const bool h100 = f.wizImageOps == kHE100.wizImageOps;
		for (const Case &c : cases) {
			SCOPED_TRACE(std::string(c.what) + (h100 ? " in HE 100" : " in HE 90"));
			StackAssembler s(h100 ? StackAssembler::kHE100 : 6);
			s.push(0).byte_(f.wizImageOps).byte_(h100 ? 0 : 57);
			for (int v : c.pushes) {
				if (v == kText)
					s.pushString("f.bmp").push(-1);
				else
					s.pushWord(v);
			}
			s.byte_(f.wizImageOps).byte_(h100 ? c.he100 : c.he90);
			s.byte_(f.wizImageOps).byte_(h100 ? 92 : 255);
			s.stopObjectCode();
			StackGame g(h100 ? "pjgames" : "spyfox");
			g.boot(s);
			ASSERT_NE(nullptr, g.e) << g.t.lastError();
			const WizParameters &p = he90(g)->_wizParams;
			EXPECT_EQ(0, p.img.resNum);
			EXPECT_EQ(c.mode < 0 ? 0 : c.mode, p.processMode);
			EXPECT_EQ(c.flags, p.processFlags);
			EXPECT_EQ(0, g.e->_klermStackPos);
			if (c.check)
				c.check(p);
		}
	}
}

// The polygon request of both tables adds the bits 0x1000, 0x100 and 0x2,
// which nothing reads; it names no file, so the file bit stays clear.
TEST(KlermHE90Families, ThePolygonRequestAddsItsUnreadBitsAndNoFileBit) {
	for (const Family &f : {kHE90, kHE100}) {
		const bool h100 = f.wizImageOps == kHE100.wizImageOps;
		SCOPED_TRACE(h100 ? "HE 100" : "HE 90");
		StackAssembler s(h100 ? StackAssembler::kHE100 : 6);
		s.push(0).byte_(f.wizImageOps).byte_(h100 ? 0 : 57);
		s.push(2).push(7).push(8).byte_(f.wizImageOps).byte_(h100 ? 58 : 131);
		s.stopObjectCode();
		StackGame g(h100 ? "pjgames" : "spyfox");
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		const Klerm::WizParameters &p = he90(g)->_wizParams;
		EXPECT_EQ(7, p.processMode);
		EXPECT_EQ(0x1102, p.processFlags);
		EXPECT_EQ(0, p.processFlags & Klerm::kWPFUseFile);
	}
}
