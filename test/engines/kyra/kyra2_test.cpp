// The second game's demo from a "GENERAL.PAK": its opening sequences, the
// title, the title menu in the game's language, the introduction the menu
// plays, and a skip that cuts the opening short.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/program_game.h"

#include <string.h>
#include <string>
#include <vector>

namespace {

using Kyra::KyraEngine_v2;

struct Kyra2DemoTest : public ::testing::Test {
	KyraEngine_v2 &start() {
		rig.game.writeFile("GENERAL.PAK", KyraFixture::demo2GeneralPak());
		Common::ConfigManager::instance().set("language", "de", Common::ConfigManager::kTransientDomain);
		Kyra::GameVariantFlags demo = KyraRig::flags(Kyra::kGameKyra2);
		demo.demo = true;
		return static_cast<KyraEngine_v2 &>(rig.started(demo));
	}
	~Kyra2DemoTest() override {
		rig.system.setDelayHook(nullptr);
		rig.system.setUpdateHook(nullptr);
		Common::ConfigManager::instance().set("language", "en", Common::ConfigManager::kTransientDomain);
	}
	// The title menu's box: fill 200, its top line 25, its bottom line 40.
	bool menuShown(KyraEngine_v2 &e) {
		Kyra::Screen &s = *e.screen();
		return s.getPagePixel(0, 84, 190) == 200 && s.getPagePixel(0, 120, 150) == 25 && s.getPagePixel(0, 120, 197) == 40;
	}
	static std::vector<int> sequencesPlayed(const KyraEngine_v2 &e) {
		return std::vector<int>(e.sequencesPlayed().begin(), e.sequencesPlayed().end());
	}
	void clickEntry(KyraEngine_v2 &e, int entry) {
		const int y = 150 + 4 + entry * e.screen()->getFontHeight() + 1;
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 160, (int16)y));
		rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 160, (int16)y));
	}
	KyraRig rig;
};

TEST_F(Kyra2DemoTest, TheOpeningTheTitleMenuAndTheIntroductionPlayInTurn) {
	KyraEngine_v2 &e = start();
	EXPECT_STREQ("Neues Spiel starten", e.titleMenuTexts()[0]);
	int menus = 0;
	bool wasShown = false, westwoodSeen = false;
	rig.system.setDelayHook([&](uint) {
		const int pixel = rig.system.screen()[0];
		if (pixel >= 100 && pixel < 120)
			westwoodSeen = true;
		const bool shown = menuShown(e);
		// The introduction the first time, then the exit.
		if (shown && !wasShown)
			clickEntry(e, menus++ == 0 ? 1 : 3);
		wasShown = shown;
	});
	EXPECT_EQ(0, e.go());
	EXPECT_TRUE(westwoodSeen) << "westwood.wsa's frames were shown";
	EXPECT_EQ(2, menus);
	EXPECT_EQ(std::vector<int>({ 0, 1, 2, 3, 4, 2 }), sequencesPlayed(e));
}

TEST_F(Kyra2DemoTest, ASkipInTheFirstSequenceSkipsTheSecondToo) {
	KyraEngine_v2 &e = start();
	bool skipped = false, wasShown = false;
	rig.system.setDelayHook([&](uint) {
		if (!skipped) {
			skipped = true;
			rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
		}
		const bool shown = menuShown(e);
		if (shown && !wasShown)
			clickEntry(e, 3);
		wasShown = shown;
	});
	EXPECT_EQ(0, e.go());
	EXPECT_EQ(std::vector<int>({ 0, 2 }), sequencesPlayed(e));
}

// A skip does not cut the picture on screen short: its passes go on to its
// end time, and the skip only keeps the next sequence of the run from starting.
TEST_F(Kyra2DemoTest, ASkipDuringThePassesOfASequenceLetsItRunToItsEndTime) {
	KyraEngine_v2 &e = start();
	uint32 firstWait = 0, skippedAt = 0, titleAt = 0;
	bool wasShown = false;
	// Drawing takes time, as on a machine: passes that no longer wait still
	// move the clock.
	rig.system.setUpdateHook([&] { rig.system.advanceMillis(1); });
	rig.system.setDelayHook([&](uint) {
		const uint32 now = rig.system.getMillis();
		const std::vector<int> played = sequencesPlayed(e);
		if (played == std::vector<int>({ 0 })) {
			if (!firstWait)
				firstWait = now;
			// Well past the fade-in of "virgin.cps", well before its 100 ticks end.
			if (!skippedAt && now - firstWait >= 1000) {
				skippedAt = now;
				rig.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
			}
		}
		if (!titleAt && played.size() == 2)
			titleAt = now;
		const bool shown = menuShown(e);
		if (shown && !wasShown)
			clickEntry(e, 3);
		wasShown = shown;
	});
	EXPECT_EQ(0, e.go());
	ASSERT_NE(0u, skippedAt);
	EXPECT_EQ(std::vector<int>({ 0, 2 }), sequencesPlayed(e));
	EXPECT_GE(titleAt - firstWait, 100u * Kyra::kTickMillis) << "skipped at " << skippedAt - firstWait;
}

TEST_F(Kyra2DemoTest, CaptionsOfTheSpokenLinesPaceTheIntroAndThePlaceholdersShowNothing) {
	KyraEngine_v2 &e = start();
	for (int i = 0; i < 12; ++i)
		EXPECT_GT(e.captionDuration(i), 60) << "line " << i;
	for (int placeholder : { 14, 15, 17, 19 })
		EXPECT_EQ(8 * 17, e.captionDuration(placeholder)) << "eight ticks a character of \" DUMMY STRING... \"";
	EXPECT_EQ(0, e.captionDuration(20));
}

// A caption stays eight ticks for each character of its text, the spoken
// lines' captions as much as the others.
TEST_F(Kyra2DemoTest, EveryCaptionStaysEightTicksACharacterOfItsText) {
	KyraEngine_v2 &e = start();
	for (int i = 0; i < KyraEngine_v2::kIntroStrings; ++i) {
		EXPECT_EQ(0, e.captionDuration(i) % 8) << "caption " << i << " stays " << e.captionDuration(i) << " ticks";
		EXPECT_EQ(8 * (int)strlen(KyraEngine_v2::captionText(i)), e.captionDuration(i)) << "caption " << i;
	}
}

// The title's callback ends it 200 ticks after its 25th pass, a pass a tick.
TEST_F(Kyra2DemoTest, TheTitleEnds200TicksAfterItsTwentyFifthPass) {
	KyraEngine_v2 &e = start();
	uint32 titleAt = 0, menuAt = 0;
	rig.system.setDelayHook([&](uint) {
		const uint32 now = rig.system.getMillis();
		if (!titleAt && sequencesPlayed(e).size() == 3)
			titleAt = now;
		if (!menuAt && menuShown(e)) {
			menuAt = now;
			clickEntry(e, 3);
		}
	});
	EXPECT_EQ(0, e.go());
	ASSERT_NE(0u, titleAt);
	ASSERT_NE(0u, menuAt);
	// Its fade-in of delay 40 comes first: about 42 ticks.
	EXPECT_GE(menuAt - titleAt, (25u + 200u) * Kyra::kTickMillis);
	EXPECT_LE(menuAt - titleAt, (25u + 200u + 60u) * Kyra::kTickMillis);
}

} // namespace
