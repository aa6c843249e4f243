// What the Kyra games leave out: the first game's introduction prints no
// copyright notice, the second game's introduction shows no captions, and
// a new game of the second goes back to its title.

#include <gtest/gtest.h>

#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/seqplayer.h"
#include "engines/kyra/text.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/program_game.h"
#include "test/engines/kyra/seq_writer.h"
#include "test/support/byte_writer.h"

#include <vector>

namespace {

using Kyra::KyraEngine_v2;

int pixelsOfColour(Kyra::Screen &screen, int page, int colour) {
	int n = 0;
	for (int y = 0; y < 200; ++y)
		for (int x = 0; x < Kyra::SCREEN_W; ++x)
			n += screen.getPagePixel(page, x, y) == colour;
	return n;
}

TEST(KyraReadmeLimits, TheFirstGamesIntroductionPrintsNoCopyrightNotice) {
	NullSoundScope nullSound;
	KyraRig rig;
	Kyra::KyraEngine &e = rig.started();
	// The whole screen in one colour, then the command that sets up the
	// notice, and the page it would be drawn on shown.
	ByteWriter p;
	p.u8(Seq::kFillRect).le16(0).u8(0).le16(319).u8(199).u8(9).u8(0);
	p.u8(Seq::kCopyRegionSpecial).u8(4);
	p.u8(Seq::kEndOfScript);
	e.seq()->seq_playSequence(p.data(), (uint32)p.size(), false);
	EXPECT_EQ(Kyra::SCREEN_W * 200, pixelsOfColour(*e.screen(), 0, 9));
}

// The second game's demo with a caption font that has letters: the
// introduction still draws no caption in the captions' colour.
struct KyraSecondGameLimitsTest : public ::testing::Test {
	enum { kCaptionColour = 254, kCaptionFont = 5 };
	KyraEngine_v2 &start() {
		rig.game.writeFile("GENERAL.PAK", KyraFixture::demo2GeneralPak());
		// Letters enough for any caption to leave a mark, and "abc" below.
		FntWriter font;
		for (int c = ' ' + 1; c < 127; ++c)
			font.glyphs.push_back({ c, 4, 0, { { 1, 1, 1, 0 }, { 1, 0, 1, 0 } } });
		font.defaultWidth = 3;
		// A plain file is found before the package's member of its name.
		rig.game.writeFile("GOLDFONT.FNT", font.bytes());
		Kyra::GameVariantFlags demo = KyraRig::flags(Kyra::kGameKyra2);
		demo.demo = true;
		return static_cast<KyraEngine_v2 &>(rig.started(demo));
	}
	~KyraSecondGameLimitsTest() override { rig.system.setDelayHook(nullptr); }
	// The title menu's box: fill 200, its top line 25, its bottom line 40.
	static bool menuShown(KyraEngine_v2 &e) {
		Kyra::Screen &s = *e.screen();
		return s.getPagePixel(0, 84, 190) == 200 && s.getPagePixel(0, 120, 150) == 25 && s.getPagePixel(0, 120, 197) == 40;
	}
	// Plays to the menu, picks the entries in turn and quits at the end.
	std::vector<int> play(KyraEngine_v2 &e, const std::vector<int> &entries, int *captionPixels) {
		size_t menus = 0;
		bool wasShown = false;
		rig.system.setDelayHook([&](uint) {
			const bool shown = menuShown(e);
			if (shown && !wasShown) {
				const int entry = menus < entries.size() ? entries[menus] : 3;
				menus++;
				const int y = 150 + 4 + entry * e.screen()->getFontHeight() + 1;
				rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 160, (int16)y));
				rig.system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 160, (int16)y));
			}
			wasShown = shown;
			const Common::Array<int> &played = e.sequencesPlayed();
			if (captionPixels && !played.empty() && played.back() >= 3) {
				// The captions' band, from the top of a caption's line down.
				const byte *screen = rig.system.screen();
				for (int i = 160 * Kyra::SCREEN_W; i < Kyra::SCREEN_W * 200; ++i)
					*captionPixels += screen[i] == kCaptionColour;
			}
		});
		EXPECT_EQ(0, e.go());
		return std::vector<int>(e.sequencesPlayed().begin(), e.sequencesPlayed().end());
	}
	NullSoundScope nullSound;
	KyraRig rig;
};

TEST_F(KyraSecondGameLimitsTest, TheIntroductionShowsNoCaptions) {
	KyraEngine_v2 &e = start();
	int captionPixels = 0;
	EXPECT_EQ(std::vector<int>({ 0, 1, 2, 3, 4, 2 }), play(e, { 1 }, &captionPixels));
	EXPECT_EQ(0, captionPixels);
	// The font and colour draw a caption that has words.
	e.text()->printIntroTextMessage("abc", 160, 180, kCaptionColour, 150, 0, 0, kCaptionFont);
	EXPECT_GT(pixelsOfColour(*e.screen(), 0, kCaptionColour), 0);
}

TEST_F(KyraSecondGameLimitsTest, ANewGameGoesBackToTheTitle) {
	KyraEngine_v2 &e = start();
	EXPECT_EQ(std::vector<int>({ 0, 1, 2, 2 }), play(e, { 0 }, nullptr));
}

} // End of anonymous namespace
