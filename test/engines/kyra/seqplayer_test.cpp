// The sequence player: its commands on movies, pages, captions, talk text
// and sound, loops, skipping, and the bounds of a broken program.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/seqplayer.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/text.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/seq_writer.h"
#include "test/engines/kyra/wsa_writer.h"
#include "test/support/byte_writer.h"

#include <string.h>

#include <algorithm>
#include <vector>

namespace {

using Kyra::SCREEN_W;

using namespace Seq;

enum { kW = 16, kH = 8, kFrames = 6 };

std::vector<std::vector<byte> > movieFrames() {
	std::vector<std::vector<byte> > frames;
	for (int f = 0; f < kFrames; ++f) {
		std::vector<byte> frame(kW * kH);
		for (int i = 0; i < kW * kH; ++i)
			frame[i] = (byte)(20 + (i * 7 + f * 13) % 40);
		frames.push_back(frame);
	}
	return frames;
}

FntWriter captionFont() {
	FntWriter font;
	for (int c = 'a'; c <= 'z'; ++c) {
		FntWriter::Glyph g;
		g.code = c;
		g.width = 5;
		g.blankAbove = 0;
		g.lines = { { 1, 1, 1, 1, 0 }, { 1, 0, 0, 1, 0 }, { 1, 1, 1, 1, 0 } };
		font.glyphs.push_back(g);
	}
	font.defaultWidth = 3;
	return font;
}

struct SeqPlayerTest : public ::testing::Test {
	NullSoundScope nullSound;  // first: before any engine is made
	Kyra::KyraEngine &start(Kyra::GameVariantFlags flags = KyraRig::flags()) {
		KyraDatWriter dat;
		const std::string suffix = flags.demo ? ".DEM" : "";
		dat.index(17, 0, KyraRig::datFeatures(flags), suffix);
		dat.strings("INTRO-WSA.TXT" + suffix, { "WALK.WSA", "MISSING.WSA" });
		dat.strings("INTRO-CPS.TXT" + suffix, { "BACK.CPS" });
		dat.strings("INTRO-COL.TXT" + suffix, { "BACK.COL" });
		dat.strings("INTRO-STRINGS.ENG" + suffix, { "hello there", "a talking tree", "\x81\x40" "aa" });
		rig.game.writeFile("KYRA.DAT", dat.bytes());
		WsaWriter wsa(kW, kH);
		wsa.frames = frames;
		CpsWriter cps;
		cps.palette = std::vector<byte>(768, 33);
		std::vector<byte> colours(768);
		for (size_t i = 0; i < colours.size(); ++i)
			colours[i] = (byte)(i % 64);
		rig.game.writeFile("INTRO.PAK", PakWriter()
		                                    .add("WALK.WSA", wsa.bytes())
		                                    .add("BACK.CPS", cps.bytes(roomPicture(8)))
		                                    .add("BACK.COL", colours)
		                                    .bytes());
		// The demo reads plain files only.
		rig.game.writeFile("8FAT.FNT", captionFont().bytes());
		Kyra::KyraEngine &e = rig.started(flags);
		e.screen()->loadFont(1, "8FAT.FNT");
		e.screen()->setFont(1);
		return e;
	}
	bool play(Kyra::KyraEngine &e, const ByteWriter &program, bool skip = false) {
		return e.seq()->seq_playSequence(program.data(), (uint32)program.size(), skip);
	}
	::testing::AssertionResult shows(Kyra::Screen &screen, int page, int x, int y, int frame) {
		for (int row = 0; row < kH; ++row)
			for (int col = 0; col < kW; ++col)
				if (screen.getPagePixel(page, x + col, y + row) != frames[frame][row * kW + col])
					return ::testing::AssertionFailure() << "frame " << frame << " differs at " << col << "," << row;
		return ::testing::AssertionSuccess();
	}
	KyraRig rig;
	std::vector<std::vector<byte> > frames = movieFrames();
};

TEST_F(SeqPlayerTest, ALoopRunsItsBodyCountTimes) {
	Kyra::KyraEngine &e = start();
	struct Case {
		int count, runs;
	};
	for (const Case &c : { Case{ 1, 1 }, Case{ 3, 3 }, Case{ 7, 7 } }) {
		ByteWriter p;
		p.u8(kLoopInit).u8(2).u8(kWaitTicks).le16(10).u8(kLoopInc).u8(2).le16((unsigned)c.count).u8(kEndOfScript);
		const uint32 t0 = rig.system.getMillis();
		play(e, p);
		const uint32 took = rig.system.getMillis() - t0;
		EXPECT_GE(took, (uint32)c.runs * 160) << c.count;
		EXPECT_LT(took, (uint32)(c.runs + 1) * 160) << c.count;
	}
}

// A loop runs its body as often as the program says, however many commands
// that takes: what follows the loop still runs.
TEST_F(SeqPlayerTest, ALongLoopRunsToItsEnd) {
	Kyra::KyraEngine &e = start();
	ByteWriter p;
	// 30000 runs of a one-command body: 60000 commands.
	p.u8(kLoopInit).u8(1).u8(kBreak).u8(kLoopInc).u8(1).le16(30000);
	p.u8(kFillRect).le16(0).u8(0).le16(3).u8(3).u8(77).u8(2).u8(kEndOfScript);
	memset(e.screen()->getPagePtr(2), 0, 64000);
	play(e, p);
	EXPECT_EQ(77, e.screen()->getPagePixel(2, 1, 1)) << "the command after the loop ran";
}

TEST_F(SeqPlayerTest, MoviesStepThroughTheirFramesInLoops) {
	Kyra::KyraEngine &e = start();
	ByteWriter p;
	p.u8(kWsaOpen).u8(0).u8(0);
	p.u8(kWsaPlayFrame).u8(0).u8(2).le16(40).u8(30);
	// Three times the next frame: 3, 4, 5.
	p.u8(kLoopInit).u8(4).u8(kWsaPlayNextFrame).u8(0).u8(kLoopInc).u8(4).le16(3);
	p.u8(kEndOfScript);
	EXPECT_FALSE(play(e, p));
	EXPECT_TRUE(shows(*e.screen(), 0, 40, 30, 5));
	EXPECT_EQ(10, e.seq()->commandsRun());
	EXPECT_EQ(frames[5][3], rig.system.screenPixel(43, 30));

	// The next frame after the last is frame 0; the one before 0 is the
	// last, not shown.
	ByteWriter q;
	q.u8(kWsaOpen).u8(0).u8(0).u8(kWsaPlayFrame).u8(0).u8(5).le16(40).u8(30);
	q.u8(kWsaPlayNextFrame).u8(0).u8(kEndOfScript);
	play(e, q);
	EXPECT_TRUE(shows(*e.screen(), 0, 40, 30, 0));
	ByteWriter r;
	r.u8(kWsaOpen).u8(0).u8(0).u8(kWsaPlayFrame).u8(0).u8(0).le16(40).u8(30);
	r.u8(kWsaPlayPrevFrame).u8(0).u8(kEndOfScript);
	play(e, r);
	EXPECT_TRUE(shows(*e.screen(), 0, 40, 30, 0));
	r.bytes().pop_back();
	r.u8(kWsaPlayPrevFrame).u8(0).u8(kEndOfScript);
	play(e, r);
	EXPECT_TRUE(shows(*e.screen(), 0, 40, 30, 4));
}

TEST_F(SeqPlayerTest, PicturesPalettesAndRegions) {
	Kyra::KyraEngine &e = start();
	Kyra::Screen &screen = *e.screen();
	ByteWriter p;
	p.u8(kLoadBitmap).u8(0);
	p.u8(kCopyView);
	p.u8(kFillRect).le16(0).u8(0).le16(9).u8(3).u8(77).u8(4);
	p.u8(kCopyRegion).u8(4).u8(6);
	p.u8(kLoadPalette).u8(0);
	p.u8(kCopyRegionSpecial).u8(3);
	p.u8(kEndOfScript);
	play(e, p);
	const std::vector<byte> back = roomPicture(8);
	// The view (rows 16 to 135) of page 2, which shares page 3's picture.
	EXPECT_EQ(back[20 * SCREEN_W + 5], screen.getPagePixel(0, 5, 20));
	EXPECT_EQ(back[135 * SCREEN_W + 5], screen.getPagePixel(0, 5, 135));
	EXPECT_NE(back[140 * SCREEN_W + 5], screen.getPagePixel(0, 5, 140));
	EXPECT_EQ(77, screen.getPagePixel(6, 9, 3));
	EXPECT_EQ(5, screen.getPalette(0)[5]);
	EXPECT_EQ(back[60 * SCREEN_W + 160], screen.getPagePixel(0, 160, 60));
}

TEST_F(SeqPlayerTest, CaptionsPrintCentredDirectlyOrAsTypewriter) {
	Kyra::KyraEngine &e = start();
	Kyra::Screen &screen = *e.screen();
	ByteWriter direct;
	direct.u8(kPrintText).u8(0).u8(kEndOfScript);
	play(e, direct);
	std::vector<byte> printed(screen.getPagePtr(0) + 180 * SCREEN_W, screen.getPagePtr(0) + 190 * SCREEN_W);
	// "hello there": 10 letters of 5 pixels and a space of 3, centred.
	const int x = (320 - 53) / 2;
	EXPECT_EQ(12, screen.getPagePixel(0, x - 1, 180));
	EXPECT_EQ(15, screen.getPagePixel(0, x, 180));

	memset(screen.getPagePtr(0) + 180 * SCREEN_W, 0, 10 * SCREEN_W);
	ByteWriter typed;
	typed.u8(kTextDisplayEnable).u8(kPrintText).u8(0);
	typed.u8(kLoopInit).u8(0).u8(kWaitTicks).le16(2).u8(kLoopInc).u8(0).le16(14);
	typed.u8(kEndOfScript);
	play(e, typed);
	EXPECT_EQ(printed, std::vector<byte>(screen.getPagePtr(0) + 180 * SCREEN_W, screen.getPagePtr(0) + 190 * SCREEN_W));
}

// The typewriter steps once a command at most, when its time has come: a
// French caption every 8 ms, others every 16 ms, from the caption's start.
// Each command takes 4 ms here, its screen update.
TEST_F(SeqPlayerTest, FrenchCaptionsTypeFaster) {
	struct Case {
		Common::Language lang;
		int lastLit;  // from the caption's left edge
	};
	// English: "hello " in 30 commands, one character every 5; its 'o' is
	// lit up to 4 x 5 + 3. French: "hello ther", one every 3; its 'r' is
	// lit up to 5 x 5 + 3 + 3 x 5 + 3.
	for (const Case &c : { Case{ Common::EN_ANY, 23 }, Case{ Common::FR_FRA, 46 } }) {
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.lang = c.lang;
		Kyra::KyraEngine &e = start(flags);
		ByteWriter p;
		p.u8(kTextDisplayEnable).u8(kPrintText).u8(0);
		for (int i = 0; i < 30; ++i)
			p.u8(kBreak);
		p.u8(kEndOfScript);
		rig.system.setUpdateHook([&] { rig.system.advanceMillis(4); });
		play(e, p);
		rig.system.setUpdateHook(nullptr);
		int rightmost = -1;
		for (int y = 180; y < 186; ++y)
			for (int x = 0; x < SCREEN_W; ++x)
				if (e.screen()->getPagePixel(0, x, y) == 15)
					rightmost = std::max(rightmost, x);
		const int left = (320 - 53) / 2;
		EXPECT_EQ(left + c.lastLit, rightmost) << "language " << c.lang;
	}
}

// A Japanese caption types two bytes at a time, one character: the next one
// goes after the whole character's width, as the printed line has it.
TEST_F(SeqPlayerTest, JapaneseTypewriterMovesOnByTheTwoByteCharactersWidth) {
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.lang = Common::JA_JPN;
	Kyra::KyraEngine &e = start(flags);
	Kyra::Screen &screen = *e.screen();
	ByteWriter p;
	p.u8(kTextDisplayEnable).u8(kPrintText).u8(2);
	for (int i = 0; i < 10; ++i)
		p.u8(kBreak);
	p.u8(kEndOfScript);
	rig.system.setUpdateHook([&] { rig.system.advanceMillis(20); });
	play(e, p);
	rig.system.setUpdateHook(nullptr);
	const int left = (320 - screen.getTextWidth("\x81\x40" "aa")) / 2;
	// The first character has no glyph in the test font; "aa" follows it.
	int leftmost = -1;
	for (int x = 0; x < SCREEN_W && leftmost < 0; ++x)
		if (screen.getPagePixel(0, x, 180) == 15)
			leftmost = x;
	EXPECT_EQ(left + screen.getCharWidth(0x4081), leftmost);
	EXPECT_EQ(9, screen.getCharWidth(0x4081));
}

// The frame operand is a signed byte: 133 is -123, which the movie ignores.
TEST_F(SeqPlayerTest, AFrameOperandOf128OrMoreShowsNothing) {
	Kyra::KyraEngine &e = start();
	Kyra::Screen &screen = *e.screen();
	screen.fillRect(40, 30, 40 + kW - 1, 30 + kH - 1, 7, 0);
	ByteWriter p;
	p.u8(kWsaOpen).u8(0).u8(0).u8(kWsaPlayFrame).u8(0).u8(133).le16(40).u8(30).u8(kEndOfScript);
	play(e, p);
	for (int y = 30; y < 30 + kH; ++y)
		for (int x = 40; x < 40 + kW; ++x)
			ASSERT_EQ(7, screen.getPagePixel(0, x, y)) << x << "," << y;
}

TEST_F(SeqPlayerTest, TalkTextKeepsItsBackground) {
	Kyra::KyraEngine &e = start();
	Kyra::Screen &screen = *e.screen();
	memset(screen.getPagePtr(0), 40, 64000);
	ByteWriter p;
	p.u8(kPrintTalkText).u8(1).le16(160).u8(60).u8(9).u8(kEndOfScript);
	play(e, p);
	EXPECT_TRUE(e.text()->talkBackgroundSaved());
	bool drawn = false;
	for (int x = 100; x < 220; ++x)
		drawn |= screen.getPagePixel(0, x, 50) == 9;
	EXPECT_TRUE(drawn);
	// Both commands in one run: printed, then restored.
	ByteWriter q;
	q.u8(kPrintTalkText).u8(1).le16(160).u8(60).u8(9).u8(kRestoreTalkText).u8(kEndOfScript);
	memset(screen.getPagePtr(0), 40, 64000);
	play(e, q);
	for (int x = 100; x < 220; ++x)
		ASSERT_EQ(40, screen.getPagePixel(0, x, 50)) << x;
}

TEST_F(SeqPlayerTest, SoundCommandsReachTheDriver) {
	Kyra::KyraEngine &e = start();
	Kyra::SoundNullDriver *driver = static_cast<Kyra::SoundNullDriver *>(e.sound());
	ByteWriter p;
	p.u8(kPlayTrack).u8(4).u8(kPlayEffect).u8(7).u8(kPlayTrack).u8(1).u8(kEndOfScript);
	play(e, p);
	EXPECT_EQ(4, driver->track());
	EXPECT_EQ(7, driver->lastEffect());
	EXPECT_EQ(1, driver->fadeOuts());
}

TEST_F(SeqPlayerTest, SkippingRunsOnFromTheNextStopPoint) {
	Kyra::KyraEngine &e = start();
	ByteWriter p;
	p.u8(kWaitTicks).le16(1000).u8(kBreak).u8(kFillRect).le16(0).u8(0).le16(3).u8(3).u8(55).u8(6);
	p.u8(kWaitTicks).le16(1000).u8(kEndOfScript);
	rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
	const uint32 t0 = rig.system.getMillis();
	EXPECT_TRUE(play(e, p, true));
	// The Escape ends the first wait; the scan then stops at the break,
	// the fill runs, and a second skip is not taken: the last wait ends at
	// once only because the skip request still stands.
	EXPECT_LT(rig.system.getMillis() - t0, 1000u);
	EXPECT_EQ(55, e.screen()->getPagePixel(6, 2, 2));
	EXPECT_TRUE(e.introAborted());

	// Without skipping allowed, nothing is skipped.
	ByteWriter q;
	q.u8(kBreak).u8(kEndOfScript);
	EXPECT_FALSE(play(e, q, false));
}

TEST_F(SeqPlayerTest, BrokenProgramsEndOrStopTheGame) {
	Kyra::KyraEngine &e = start();
	testing::internal::CaptureStderr();
	ByteWriter open;
	open.u8(kWaitTicks).le16(1);            // no end
	play(e, open);
	ByteWriter cut;
	cut.u8(kWsaPlayFrame).u8(0);             // a command cut by the end
	play(e, cut);
	// A loop that never ends and never waits is cut after the set number
	// of commands without a wait.
	ByteWriter endless;
	endless.u8(kLoopInit).u8(0).u8(kCopyView).u8(kLoopInc).u8(0).le16(0);
	e.seq()->setCommandLimit(5000);
	play(e, endless);
	EXPECT_EQ(5000, e.seq()->commandsRun());
	// Waits start the count again: a longer loop that waits runs to its end.
	ByteWriter waiting;
	waiting.u8(kLoopInit).u8(1).u8(kWaitTicks).le16(0).u8(kLoopInc).u8(1).le16(4000).u8(kEndOfScript);
	play(e, waiting);
	EXPECT_EQ(8002, e.seq()->commandsRun());
	ByteWriter farLoop;
	farLoop.u8(kLoopInit).u8(20).u8(kWaitTicks).le16(500).u8(kEndOfScript);
	const uint32 t0 = rig.system.getMillis();
	play(e, farLoop);
	EXPECT_LT(rig.system.getMillis() - t0, 500u);
	ByteWriter missing;
	missing.u8(kWsaOpen).u8(1).u8(0).u8(kWsaPlayFrame).u8(1).u8(0).le16(0).u8(0).u8(kEndOfScript);
	play(e, missing);
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("ran past its end"));
	EXPECT_NE(std::string::npos, err.find("ends inside a command"));
	EXPECT_NE(std::string::npos, err.find("ran 5000 commands without waiting"));

	ByteWriter badCode;
	badCode.u8(30);
	EXPECT_DEATH(play(e, badCode), "Invalid sequence opcode 30");
	ByteWriter badSlot;
	badSlot.u8(kWsaOpen).u8(12).u8(0);
	EXPECT_DEATH(play(e, badSlot), "wsaObj < ARRAYSIZE\\(_seqMovies\\)");
	ByteWriter emptySlot;
	emptySlot.u8(kWsaPlayFrame).u8(3).u8(0).le16(0).u8(0);
	EXPECT_DEATH(play(e, emptySlot), "_seqMovies\\[wsaObj\\].movie");
	ByteWriter badSub;
	badSub.u8(kCopyRegionSpecial).u8(6);
	EXPECT_DEATH(play(e, badSub), "Invalid subopcode 6 for s1_copyRegionSpecial");
}

TEST_F(SeqPlayerTest, TheDemoEndsAtTheTemporaryBuffer) {
	Kyra::GameVariantFlags demo = KyraRig::flags();
	demo.demo = true;
	Kyra::KyraEngine &e = start(demo);
	ByteWriter p;
	p.u8(kAllocTempBuffer).u8(kFillRect).le16(0).u8(0).le16(3).u8(3).u8(55).u8(6).u8(kEndOfScript);
	play(e, p);
	EXPECT_EQ(0, e.screen()->getPagePixel(6, 2, 2));
}

TEST_F(SeqPlayerTest, HandShapesComeFromTheWritingPicture) {
	// The picture holds a shape collection with 16-bit offsets.
	ByteWriter shape;
	shape.le16(2).u8(1).le16(3).u8(1).le16(13).le16(3).u8(4).u8(5).u8(6);
	ByteWriter collection;
	collection.le16(3).le16(8).le16(21).le16(34);
	collection.raw(shape.bytes()).raw(shape.bytes()).raw(shape.bytes());
	std::vector<byte> page = collection.bytes();
	page.resize(64000, 0);
	CpsWriter cps;
	cps.coding = CpsWriter::kPlain;
	rig.game.writeFile("WRITING.CPS", cps.bytes(page));
	Kyra::KyraEngine &e = start();
	e.seq()->makeHandShapes();
	for (int i = 0; i < 3; ++i) {
		ASSERT_TRUE(e.seq()->handShape(i));
		EXPECT_EQ(0, memcmp(shape.data(), e.seq()->handShape(i), shape.size()));
	}
	EXPECT_EQ(nullptr, e.seq()->setPanPages(3, 3));
	ByteWriter p;
	p.u8(kDrawShape).u8(1).le16(100).u8(50).u8(kEndOfScript);
	play(e, p);
	EXPECT_EQ(5, e.screen()->getPagePixel(2, 101, 50));
}

} // End of anonymous namespace

namespace {

// The Amiga release: no sound from the programs, palettes moved within the
// palette block, a black caption line and its own region copies.
TEST_F(SeqPlayerTest, TheAmigaReleaseHasItsOwnPalettesAndRegionsAndNoSound) {
	Kyra::GameVariantFlags amiga = KyraRig::flags();
	amiga.platform = Common::kPlatformAmiga;
	Kyra::KyraEngine &e = rig.started(amiga);
	Kyra::Screen &screen = *e.screen();
	Kyra::SoundNullDriver *driver = static_cast<Kyra::SoundNullDriver *>(e.sound());
	const int track = driver->track(), effect = driver->lastEffect();
	ByteWriter sound;
	sound.u8(kPlayTrack).u8(4).u8(kPlayEffect).u8(7).u8(kEndOfScript);
	play(e, sound);
	EXPECT_EQ(track, driver->track());
	EXPECT_EQ(effect, driver->lastEffect());

	// 32 colours from byte 576 for palette 0, 672 for 3, 288 for 4.
	uint8 *palette = screen.getPalette(0);
	struct Case {
		int number, from;
	};
	for (const Case &c : { Case{ 0, 576 }, Case{ 3, 672 }, Case{ 4, 288 } }) {
		for (int i = 96; i < 768; ++i)
			palette[i] = (byte)(i * 3 % 64);
		memset(palette, 0, 96);
		ByteWriter p;
		p.u8(kLoadPalette).u8((unsigned)c.number).u8(kEndOfScript);
		play(e, p);
		EXPECT_EQ(std::vector<byte>(palette + c.from, palette + c.from + 96), std::vector<byte>(palette, palette + 96))
		    << "palette " << c.number;
	}

	memset(screen.getPagePtr(0), 5, 64000);
	for (int i = 0; i < 64000; ++i)
		screen.getPagePtr(2)[i] = (byte)(30 + i % 200);
	ByteWriter regions;
	regions.u8(kClearCurrentScreen).u8(kCopyRegionSpecial).u8(1).u8(kEndOfScript);
	play(e, regions);
	EXPECT_EQ(0, screen.getPagePixel(0, 10, 180));
	EXPECT_EQ(0, screen.getPagePixel(0, 319, 195));
	EXPECT_EQ(5, screen.getPagePixel(0, 9, 180));
	EXPECT_EQ(5, screen.getPagePixel(0, 10, 196));
	// (0, 0) of page 2 to (8, 47), 312 x 55.
	EXPECT_EQ(screen.getPagePixel(2, 0, 0), screen.getPagePixel(0, 8, 47));
	EXPECT_EQ(screen.getPagePixel(2, 311, 54), screen.getPagePixel(0, 319, 101));
	EXPECT_EQ(5, screen.getPagePixel(0, 7, 47));
	EXPECT_EQ(5, screen.getPagePixel(0, 8, 102));
}

} // End of anonymous namespace

namespace {

// A writing picture without the hand's shapes stops the game with the
// assertion on the shape that could not be taken.
TEST_F(SeqPlayerTest, AWritingPictureWithoutHandShapesStopsTheGame) {
	std::vector<byte> page(64000, 0);
	CpsWriter cps;
	cps.coding = CpsWriter::kPlain;
	rig.game.writeFile("WRITING.CPS", cps.bytes(page));
	Kyra::KyraEngine &e = start();
	EXPECT_DEATH(e.seq()->makeHandShapes(), "Assertion failed _handShapes\\[i\\]");
}

} // End of anonymous namespace
