// What the engine's construction fixes from the game and the configuration:
// the render mode, the screen, the strip renderer, the actors' clipping;
// and the Hercules screen those settings lead to.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Made {
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine> engine;
};

// An engine of the given game, constructed with "render_mode" (null: unset)
// and never initialised.
std::unique_ptr<Made> construct(int id, int version, int heversion, Common::Platform platform, uint32 features,
                                const char *renderMode) {
	Klerm::DetectorResult result = KlermTarget::unstartedGame("game", id, version, heversion, platform);
	result.game.features = features;
	if (renderMode)
		Common::ConfigManager::instance().set("render_mode", renderMode);
	std::unique_ptr<Made> m(new Made);
	m->engine.reset(new Klerm::KlermEngine_v6(&m->system, result));
	return m;
}

TEST(KlermSetup, TheRenderModeAndTheScreenFollowTheGame) {
	struct Case {
		const char *what;
		int id, version, heversion;
		Common::Platform platform;
		uint32 features;
		const char *renderMode;
		int mode;
		int width, height;
		// The backend screen.
		int backendWidth, backendHeight;
	};
	const Case cases[] = {
		{"Hercules for the EGA monkey", Klerm::GID_MONKEY_EGA, 4, 0, Common::kPlatformPC, Klerm::GF_16COLOR, "hercGreen",
		 Common::kRenderHercG, 320, 200, 720, 350},
		{"Hercules amber for a version-2 game", Klerm::GID_MANIAC, 2, 0, Common::kPlatformPC, 0, "hercAmber",
		 Common::kRenderHercA, 320, 200, 720, 350},
		{"no Hercules for a version-5 game", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC, 0, "hercGreen", 0, 320, 200,
		 320, 200},
		{"no EGA below version 2", Klerm::GID_MANIAC, 1, 0, Common::kPlatformPC, Klerm::GF_16COLOR, "ega", 0, 320, 200,
		 320, 200},
		{"EGA for a 16-colour game", Klerm::GID_LOOM, 3, 0, Common::kPlatformPC, Klerm::GF_16COLOR, "ega",
		 Common::kRenderEGA, 320, 200, 320, 200},
		{"no CGA for a 256-colour game", Klerm::GID_MONKEY_CD, 5, 0, Common::kPlatformPC, 0, "cga", 0, 320, 200, 320, 200},
		{"unset", Klerm::GID_MONKEY_CD, 5, 0, Common::kPlatformPC, Klerm::GF_16COLOR, nullptr, 0, 320, 200, 320, 200},
		{"FM-TOWNS version 3", Klerm::GID_ZAK, 3, 0, Common::kPlatformFMTowns, 0, nullptr, 0, 320, 240, 320, 240},
		{"HE 71", Klerm::GID_HEGAME, 6, 71, Common::kPlatformWindows, 0, nullptr, 0, 640, 480, 640, 480},
		{"HE 70", Klerm::GID_HEGAME, 6, 70, Common::kPlatformWindows, 0, nullptr, 0, 320, 200, 320, 200},
		{"version 8", Klerm::GID_CMI, 8, 0, Common::kPlatformWindows, 0, nullptr, 0, 640, 480, 640, 480},
		{"NES", Klerm::GID_MANIAC, 1, 0, Common::kPlatformNES, 0, nullptr, 0, 256, 240, 256, 240},
	};
	for (const Case &c : cases) {
		std::unique_ptr<Made> m = construct(c.id, c.version, c.heversion, c.platform, c.features, c.renderMode);
		Klerm::KlermEngine &e = *m->engine;
		EXPECT_EQ(c.mode, e._renderMode) << c.what;
		EXPECT_EQ(c.width, e._screenWidth) << c.what;
		EXPECT_EQ(c.height, e._screenHeight) << c.what;
		EXPECT_EQ(c.backendWidth == 720, e._herculesBuf != nullptr) << c.what;
		e.initBackendScreen();
		EXPECT_EQ(c.backendWidth, m->system.getWidth()) << c.what;
		EXPECT_EQ(c.backendHeight, m->system.getHeight()) << c.what;
	}
}

TEST(KlermSetup, EachVersionGetsItsRenderersAndActorsStartWithTheDefaultClip) {
	struct Case {
		const char *what;
		int version;
		Common::Platform platform;
		const char *renderer;
		const char *charset;
	};
	const Case cases[] = {
		{"NES", 1, Common::kPlatformNES, "NES", "NES"},
		{"version 0", 0, Common::kPlatformC64, "V1", "V2"},
		{"version 1", 1, Common::kPlatformPC, "V1", "V2"},
		{"version 2", 2, Common::kPlatformPC, "V2", "V2"},
		{"version 3", 3, Common::kPlatformPC, "strips", "V3"},
		{"version 4", 4, Common::kPlatformPC, "strips", "classic"},
		{"version 7", 7, Common::kPlatformPC, "strips", "classic"},
		{"version 8", 8, Common::kPlatformWindows, "strips", "NUT"},
	};
	for (const Case &c : cases) {
		std::unique_ptr<Made> m = construct(Klerm::GID_MANIAC, c.version, 0, c.platform, 0, nullptr);
		Klerm::Gdi *gdi = m->engine->_gdi;
		std::string got = dynamic_cast<Klerm::GdiNES *>(gdi) ? "NES"
		                  : dynamic_cast<Klerm::GdiV1 *>(gdi) ? "V1"
		                  : dynamic_cast<Klerm::GdiV2 *>(gdi) ? "V2"
		                                                      : "strips";
		EXPECT_EQ(c.renderer, got) << c.what;
		m->engine->setupCharsetRenderer();
		Klerm::CharsetRenderer *charset = m->engine->_charset;
		// The version-2 renderer is a version-3 one with fonts of its own.
		got = dynamic_cast<Klerm::CharsetRendererNut *>(charset)       ? "NUT"
		      : dynamic_cast<Klerm::CharsetRendererNES *>(charset)     ? "NES"
		      : dynamic_cast<Klerm::CharsetRendererV2 *>(charset)      ? "V2"
		      : dynamic_cast<Klerm::CharsetRendererV3 *>(charset)      ? "V3"
		      : dynamic_cast<Klerm::CharsetRendererClassic *>(charset) ? "classic"
		                                                               : "other";
		EXPECT_EQ(c.charset, got) << c.what;
	}

	KlermTarget t;
	KlermTest::Assembler boot;
	boot.breakHere();
	t.write(KlermTarget::bootGame(boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	const Common::Rect full = e->_actors[3]->_clipRect;
	EXPECT_EQ(std::vector<int>({0, 0, 640, 480}), std::vector<int>({full.left, full.top, full.right, full.bottom}));
	// A changed default reaches an actor at its next full reset.
	e->_defaultActorClip = Common::Rect(10, 20, 300, 180);
	e->_actors[3]->initActor(-1);
	EXPECT_EQ(20, e->_actors[3]->_clipRect.top);
	EXPECT_EQ(300, e->_actors[3]->_clipRect.right);
}

// The room drawn on the Hercules screen: every colour a two-pixel pattern
// of the two Hercules colours, 4 rows of the picture 7 rows high, centred in
// the 720 columns.
TEST(KlermSetup, TheHerculesScreenShowsTheRoomDitheredAndStretched) {
	KlermTest::Picture picture(320, 128);
	for (int y = 0; y < 128; y++)
		for (int x = 0; x < 320; x++)
			picture.at(x, y) = y < 64 ? 15 : (y < 68 ? 4 : 0);
	KlermTest::Assembler boot;
	boot.loadRoom(1);
	const size_t idle = boot.here();
	boot.breakHere().jumpTo(idle);
	KlermTarget t;
	t.write(KlermTarget::roomGame(KlermTest::pictureRoom(1, picture), boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	// What the constructor makes for the releases that have the mode.
	e->_renderMode = Common::kRenderHercG;
	e->_herculesBuf = (byte *)calloc(Klerm::kHerculesWidth * Klerm::kHerculesHeight, 1);
	e->initBackendScreen();
	e->runBootscript();
	e->runFrame(1);
	ASSERT_EQ(720, t.system.getWidth());

	// Screen rows 16 to 79 are white, 80 to 83 red, below them black.
	auto hercRow = [](int y) { return 2 * y - y / 4; };
	const int whiteTop = hercRow(16), redTop = hercRow(80), blackTop = hercRow(84), blackEnd = hercRow(144);
	int wrong = 0;
	for (int y = whiteTop; y < blackEnd; y++) {
		for (int x = 40; x < 680; x++) {
			int want;
			if (y < redTop)
				want = 1;
			else if (y < blackTop)
				// Red is on for the first pixel of an even column pair in an
				// even row of the 7-row cycle, for the second one in an odd.
				want = ((y % 7) % 2 == 0) ? ((x - 40) % 4 == 0) : ((x - 40) % 4 == 2);
			else
				want = 0;
			wrong += t.system.screenPixel(x, y) != want;
		}
	}
	EXPECT_EQ(0, wrong);
	EXPECT_EQ(redTop - whiteTop, 7 * 64 / 4);
	// Nothing is drawn into the side borders.
	EXPECT_EQ(0, t.system.screenPixel(20, whiteTop + 3));
	EXPECT_EQ(0, t.system.screenPixel(700, whiteTop + 3));
}

} // End of anonymous namespace
