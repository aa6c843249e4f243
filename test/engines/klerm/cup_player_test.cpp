// The HE cutscene engine and its player: the 640 x 480 screen, frames at
// their rate, the codecs of the frames, the effects through the mixer,
// control codes and the quit event, and damaged files.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "common/events.h"
#include "common/file.h"
#include "engines/klerm/he/cup_player_he.h"
#include "engines/klerm/klerm.h"
#include "sound/mixer.h"
#include "test/engines/klerm/cup_writer.h"
#include "test/engines/klerm/debug_capture.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace KlermTest;

namespace {

// The cutscene engine of a detected CUP entry over a file of the test.
struct CupRig {
	TempDir dir{"klermcup"};
	TestSystem system;
	Audio::Mixer mixer;
	std::unique_ptr<Klerm::KlermEngine_vCUPhe> e;
	std::vector<uint> delays;
	std::vector<int16> mixed;

	explicit CupRig(const CupBytes &file, const TestSystem::Options &options = TestSystem::Options())
		: system(options) {
		Klerm::DetectorResult result = KlermTarget::unstartedGame("movie", 0, 6, 200, Common::kPlatformWindows);
		result.fp.pattern = "movie.cup";
		Common::File::addDefaultDirectory(dir.path().c_str());
		dir.writeFile("movie.cup", std::string(file.begin(), file.end()));
		mixer.setReady(true);
		system.setMixer(&mixer);
		e.reset(new Klerm::KlermEngine_vCUPhe(&system, result));
		// Every wait mixes what the mixer plays meanwhile.
		system.setDelayHook([this](uint ms) {
			delays.push_back(ms);
			std::vector<int16> out(64 * 2);
			Audio::Mixer::mixCallback(&mixer, (byte *)out.data(), 64 * 4);
			mixed.insert(mixed.end(), out.begin(), out.end());
		});
	}
	~CupRig() {
		system.setDelayHook(nullptr);
		e.reset();
		mixer.stopAll();
		system.setMixer(nullptr);
		Common::File::resetDefaultDirectories();
	}
	void run() {
		ASSERT_EQ(0, e->init());
		EXPECT_EQ(0, e->go());
	}
	bool heard() const {
		for (int16 s : mixed)
			if (s)
				return true;
		return false;
	}
};

CupBytes square(int n) {
	CupBytes s(n);
	for (int i = 0; i < n; i++)
		s[i] = (i / 4) % 2 ? 0xE0 : 0x20;
	return s;
}

} // namespace

TEST(KlermCupPlayer, AFileWithoutHeadPlaysAt640x480With66msFrames) {
	CupFile cup;
	cup.frames = {{}, {}, {}};
	CupRig rig(cup.bytes());
	// The engine comes with its player, before anything is opened.
	EXPECT_TRUE(rig.e->_cupPlayer);
	rig.run();
	EXPECT_EQ(640, rig.system.getWidth());
	EXPECT_EQ(480, rig.system.getHeight());
	EXPECT_EQ((std::vector<uint>{66, 66, 66}), rig.delays);
	EXPECT_EQ(3, rig.system.updateScreenCount());
}

TEST(KlermCupPlayer, FramesFollowTheirRate) {
	struct Case {
		int rate;
		uint wait;
	};
	const Case cases[] = {{30, 30}, {0, 1}, {-5, 1}, {5000, 4000}};
	for (const Case &c : cases) {
		CupFile cup;
		cup.header = {cupHead(50, 320, 200)};
		cup.frames = {{}, {cupRate(c.rate)}, {}};
		CupRig rig(cup.bytes());
		rig.run();
		// The first frame waits the header's time; the rate applies to the
		// frames read after it.
		EXPECT_EQ((std::vector<uint>{50, 50, c.wait}), rig.delays) << c.rate;
	}
}

TEST(KlermCupPlayer, AFrameLateForItsTimeWaitsOneMillisecond) {
	// Each clock read moves the clock 100 ms: every frame has taken 100 ms
	// by the time its wait is worked out.
	struct Case {
		int rate;
		uint wait;
	};
	const Case cases[] = {{50, 1}, {500, 400}};
	for (const Case &c : cases) {
		TestSystem::Options slow;
		slow.millisPerClockRead = 100;
		CupFile cup;
		cup.header = {cupHead(c.rate, 320, 200)};
		cup.frames = {{}, {}, {}};
		CupRig rig(cup.bytes(), slow);
		rig.run();
		EXPECT_EQ((std::vector<uint>{c.wait, c.wait, c.wait}), rig.delays) << c.rate;
	}
}

TEST(KlermCupPlayer, ARunLengthPictureOfNoPixelsStillCopiesItsRectangle) {
	CupBytes map(32, 0);
	map[3] = 44;
	// The first picture draws pixels 0 to 5 but shows only pixel 0; the
	// second draws nothing and shows pixels 0 to 9 as they stand.
	CupFile cup;
	cup.frames = {{},
	              {cupSrle(0, 0, 0, 0, map, 6, {0x05, (3 << 3) | 2, (3 << 3) | 6, 55})},
	              {},
	              {cupSrle(0, 0, 9, 0, map, 0, {})},
	              {}};
	CupRig rig(cup.bytes());
	rig.run();
	EXPECT_EQ(44, rig.system.screenPixel(2, 0));
	EXPECT_EQ(55, rig.system.screenPixel(5, 0));
	EXPECT_EQ(0, rig.system.screenPixel(6, 0));
}

TEST(KlermCupPlayer, FramesDrawTheirRowsSkipsKeepThePicture) {
	CupBytes pal(768, 0);
	pal[3 * 7] = 200;
	CupFile cup;
	cup.header = {cupHead(20, 640, 480), cupPalette(pal)};
	// Frame 2 (shown after frame 1 is read): a literal, a skip, a repeat.
	// Frame 3 skips the pixels around the one it draws.
	cup.frames = {{},
	              {cupFram(10, 5, 17, 6, {{0x04, 7, 8, 0x05, 0x0A, 9}, {0x1E, 3}})},
	              {cupFram(10, 5, 13, 5, {{0x03, 0x02, 4, 0x05}})},
	              {}};
	CupRig rig(cup.bytes());
	rig.run();
	const byte row0[] = {7, 8, 0, 0, 9, 9, 9, 0};
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(i == 1 ? 4 : row0[i], rig.system.screenPixel(10 + i, 5)) << i;
	EXPECT_EQ(3, rig.system.screenPixel(17, 6));
	EXPECT_EQ(200, rig.system.palette()[7 * 4]);
}

TEST(KlermCupPlayer, RunLengthPicturesAndLzssBlocks) {
	CupBytes map(32, 0);
	map[3] = 44;
	// SRLE from the picture's first pixel: skip 2, one map colour, a run of
	// 3 of colour 55.
	const CupBytes srle = cupSrle(0, 0, 9, 0, map, 6, {0x05, (3 << 3) | 2, (3 << 3) | 6, 55});
	CupFile cup;
	cup.frames = {{}, {srle}, {cupLzss(cupFram(20, 0, 21, 0, {{0x04, 61, 62}}))}, {}};
	CupRig rig(cup.bytes());
	rig.run();
	EXPECT_EQ(0, rig.system.screenPixel(1, 0));
	EXPECT_EQ(44, rig.system.screenPixel(2, 0));
	EXPECT_EQ(55, rig.system.screenPixel(5, 0));
	EXPECT_EQ(0, rig.system.screenPixel(6, 0));
	EXPECT_EQ(61, rig.system.screenPixel(20, 0));
	EXPECT_EQ(62, rig.system.screenPixel(21, 0));
}

TEST(KlermCupPlayer, AnLzssBlockIsDecodedWhateverItsHeadersOwnSizeSays) {
	// Only the window value of the head and the data chunk behind its two
	// values decide whether the block is decoded; the head's size word is
	// not used.
	for (uint32 headSize : {0u, 8u, 24u, 0xFFFFFFFFu}) {
		CupBytes lzss = cupLzss(cupFram(20, 0, 21, 0, {{0x04, 61, 62}}));
		WRITE_BE_UINT32(&lzss[8 + 4], headSize);
		CupFile cup;
		cup.frames = {{}, {lzss}, {}};
		CupRig rig(cup.bytes());
		rig.run();
		EXPECT_EQ(61, rig.system.screenPixel(20, 0)) << headSize;
		EXPECT_EQ(62, rig.system.screenPixel(21, 0)) << headSize;
	}
}

TEST(KlermCupPlayer, EffectsAreMixedAndTheEndCodeWaitsForThem) {
	CupFile cup;
	cup.header = {cupHead(10, 640, 480), cupEffects({square(2000), square(100)})};
	cup.frames = {{}, {cupSound(0, 1)}, {}, {cupControl({1})}, {}, {}};
	CupRig rig(cup.bytes());
	rig.run();
	EXPECT_TRUE(rig.heard());
	// Code 1 waited for the effect, then ended the film.
	EXPECT_TRUE(rig.e->_quitFlag);
	EXPECT_LT(rig.system.updateScreenCount(), 6);
}

TEST(KlermCupPlayer, AnEffectAskedAgainWithFlagTwoRestartsInsteadOfPlayingTwice) {
	const struct Case {
		uint32 flags;
		int copies;
	} cases[] = {{0, 2}, {2, 1}};
	for (const Case &c : cases) {
		CupFile cup;
		cup.header = {cupHead(10, 640, 480), cupEffects({square(20000)})};
		cup.frames = {{}, {cupSound(0, 1)}, {cupSound(c.flags, 1)}, {}, {}};
		CupRig rig(cup.bytes());
		// The most channels that played at once, seen at every wait.
		int most = 0;
		rig.system.setDelayHook([&](uint) {
			int playing = 0;
			for (const Klerm::CupPlayer::SfxChannel &ch : rig.e->_cupPlayer->_sfxChannels)
				playing += rig.mixer.isSoundHandleActive(ch.handle) ? 1 : 0;
			most = std::max(most, playing);
		});
		rig.run();
		EXPECT_EQ(c.copies, most) << "flags " << c.flags;
	}
}

TEST(KlermCupPlayer, TheControlCodesDoNotWaitForALoopingEffect) {
	for (uint16 code : {7, 1}) {
		CupFile cup;
		cup.header = {cupHead(10, 640, 480), cupEffects({square(200)})};
		cup.frames = {{}, {cupSound(1, 1)}, {cupControl({code}, 0)}, {}, {}};
		CupRig rig(cup.bytes());
		// A wait for the loop would never end: the film is stopped after
		// many waits, and the count shows it.
		int waits = 0;
		rig.system.setDelayHook([&](uint) {
			if (++waits > 500)
				rig.e->_quitFlag = true;
		});
		rig.run();
		EXPECT_LT(waits, 20) << "code " << code;
		EXPECT_EQ(code == 1, rig.e->_quitFlag) << "code " << code;
	}
}

TEST(KlermCupPlayer, AQuitEventStopsIt) {
	CupFile cup;
	cup.frames = std::vector<std::vector<CupBytes>>(50);
	CupRig rig(cup.bytes());
	rig.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	rig.run();
	EXPECT_EQ(1, rig.system.updateScreenCount());
}

TEST(KlermCupPlayer, AFileThatIsNotACutsceneIsNotPlayed) {
	CupRig rig(CupBytes{'R', 'I', 'F', 'F', 0, 0, 0, 8});
	rig.run();
	EXPECT_EQ(0, rig.system.updateScreenCount());
}

#if defined(__SANITIZE_ADDRESS__)
#define KLERM_CUP_TEST_SEES_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KLERM_CUP_TEST_SEES_ALLOCATIONS 1
#endif
#endif

#ifdef KLERM_CUP_TEST_SEES_ALLOCATIONS
// The sanitizer's runtime calls these on every allocation and free.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
                                                         void (*)(const volatile void *));

// The largest allocation made while watching.
static bool g_watchAllocations = false;
static size_t g_largestAllocation = 0;

static void noteAllocation(const volatile void *, size_t size) {
	if (g_watchAllocations && size > g_largestAllocation)
		g_largestAllocation = size;
}

static void noteFree(const volatile void *) {
}
#endif

TEST(KlermCupPlayer, AnEffectBankClaimedPastTheFilesEndTakesOnlyWhatTheFileHolds) {
#ifndef KLERM_CUP_TEST_SEES_ALLOCATIONS
	GTEST_SKIP() << "allocations are seen through the address sanitizer";
#else
	CupFile cup;
	cup.header = {cupEffects({square(600)})};
	cup.frames = {{}, {cupSound(0, 1)}, {}};
	CupBytes bytes = cup.bytes();
	// The bank's chunk claims almost 4 GB.
	const CupBytes tag = {'S', 'F', 'X', 'B'};
	auto at = std::search(bytes.begin(), bytes.end(), tag.begin(), tag.end());
	ASSERT_NE(bytes.end(), at);
	at[4] = at[5] = at[6] = 0xFF;
	static const bool installed = __sanitizer_install_malloc_and_free_hooks(noteAllocation, noteFree) != 0;
	ASSERT_TRUE(installed);
	CupRig rig(bytes);
	g_largestAllocation = 0;
	g_watchAllocations = true;
	rig.run();
	g_watchAllocations = false;
	EXPECT_LT(g_largestAllocation, (size_t)1 << 24);
#endif
}

TEST(KlermCupPlayer, DamagedBlocksStayInsideTheirDataAndThePicture) {
	CupBytes bigRows;
	for (int i = 0; i < 40; i++)
		bigRows.push_back(0xFE), bigRows.push_back(9);
	const std::vector<CupBytes> damaged = {
	    cupHead(10, 5000, 5000),                                 // refused: the screen is 640 x 480
	    cupFram(600, 470, 65535, 65535, {bigRows, bigRows}),     // a rectangle past the picture
	    cupSrle(0, 0, 65535, 65535, CupBytes(32, 1), 0x7FFFFFFF, // a count past the picture
	            {(0 << 3) | 6, 255, 9, (0 << 3) | 6, 255, 9}),
	    cupChunk("LZSS", cupChunk("LZHD", {0, 0x20, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F})),
	    cupChunk("FRAM", {0x82, 1}),                             // cut short
	};
	for (const CupBytes &block : damaged) {
		CupFile cup;
		cup.frames = {{}, {block}, {}};
		CupBytes bytes = cup.bytes();
		CupRig rig(bytes);
		rig.run();
		EXPECT_GE(rig.system.updateScreenCount(), 1);
	}
	// A file cut in the middle of a block ends the film.
	CupFile cup;
	cup.frames = {{}, {cupFram(0, 0, 3, 0, {{0x0C, 1, 2, 3, 4}})}, {}};
	CupBytes cut = cup.bytes();
	cut.resize(cut.size() - 12);
	CupRig rig(cut);
	rig.run();
	EXPECT_LE(rig.system.updateScreenCount(), 2);
}

TEST(KlermCupPlayer, AnLzssPictureWhoseLastCodeIsAPixelDrawsThatPixel) {
	// The decoded data end with the SRLE's one code, a pixel of map colour 3:
	// the end of the decoded data is no reason to drop it.
	CupBytes map(32, 0);
	map[3] = 44;
	CupFile cup;
	cup.frames = {{}, {cupLzss(cupSrle(0, 0, 1, 0, map, 1, {(3 << 3) | 2}))}, {}};
	CupRig rig(cup.bytes());
	rig.run();
	EXPECT_EQ(44, rig.system.screenPixel(0, 0));
}

TEST(KlermCupPlayer, TheHeaderDebugLineGivesEachChunksDataSize) {
	// HEAD holds 6 bytes behind its 8-byte head; nothing of the block
	// stream is counted yet.
	CupFile cup;
	cup.header = {cupHead(10, 640, 480)};
	cup.frames = {{}};
	CupRig rig(cup.bytes());
	const std::string out = debugOutput(1, 0, [&] { rig.run(); });
	EXPECT_NE(std::string::npos, out.find("New header tag HEAD 6 dataSize 0")) << out;
}

TEST(KlermCupPlayer, AFilmWhoseBlocksOverrunTheDataSizePlaysOnUntilTheFileEnds) {
	// The DATA chunk claims one byte less than its frames hold: the count of
	// what is left passes 0 without meeting it, and the frames go on until
	// the file itself ends.
	CupFile cup;
	cup.frames = {{}, {cupFram(0, 0, 0, 0, {{0x00, 9}})}, {}};
	CupBytes bytes = cup.bytes();
	ASSERT_EQ(0, memcmp(&bytes[8], "DATA", 4));
	const uint32 claimed = READ_BE_UINT32(&bytes[12]);
	// BLOK 3 is an empty 8-byte frame: take it and one byte more off.
	WRITE_BE_UINT32(&bytes[12], claimed - 9);
	CupRig rig(bytes);
	rig.run();
	EXPECT_EQ(9, rig.system.screenPixel(0, 0));
	EXPECT_EQ(3u, rig.delays.size());
}

TEST(KlermCupPlayer, AFrameRowsCodesFillTheRowWhateverItsByteCountSays) {
	// The row's count says 1 byte, its one code asks for a literal of two:
	// the row is filled from the bytes behind the code all the same.
	const CupBytes fram = cupChunk("FRAM", {0x82, 0, 0, 0, 0, 1, 0, 0, 0, // rectangle (0, 0)-(1, 0)
	                                        1, 0, 0x04, 7, 8});          // count 1, a literal of 2
	CupFile cup;
	cup.frames = {{}, {fram}, {}};
	CupRig rig(cup.bytes());
	rig.run();
	EXPECT_EQ(7, rig.system.screenPixel(0, 0));
	EXPECT_EQ(8, rig.system.screenPixel(1, 0));
}

TEST(KlermCupPlayer, AFrameRowsCodesStopAtTheEndOfTheFramesData) {
	// The row asks for a literal of four but the frame holds two: the
	// block behind it is not drawn, and is read as the next block.
	CupFile cup;
	cup.frames = {{}, {cupFram(0, 0, 3, 0, {{0x0C, 7, 8}}), cupRate(30)}, {}};
	CupRig rig(cup.bytes());
	rig.run();
	const byte row[] = {7, 8, 0, 0};
	for (int i = 0; i < 4; i++)
		EXPECT_EQ(row[i], rig.system.screenPixel(i, 0)) << i;
	EXPECT_EQ((std::vector<uint>{66, 66, 30}), rig.delays);
}

TEST(KlermCupPlayer, AFrameBlockCutByTheFilesEndStillEndsTheFrameBeforeIt) {
	// The second BLOK claims one byte more than the file holds. A BLOK's own
	// data are not read when it is met: it ends the frame before it, whose
	// palette is then shown with the screen; the film stops only when a read
	// fails.
	CupBytes rgb(768, 0);
	rgb[3] = 0x40;
	CupFile cup;
	cup.frames = {{cupPalette(rgb)}, {cupRate(30)}};
	CupBytes bytes = cup.bytes();
	bytes.pop_back();
	CupRig rig(bytes);
	rig.run();
	EXPECT_EQ((std::vector<uint>{66, 66}), rig.delays);
	EXPECT_EQ(2, rig.system.updateScreenCount());
	EXPECT_EQ(0x40, rig.system.palette()[4]);
}
