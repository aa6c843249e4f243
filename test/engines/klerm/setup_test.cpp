// What the engine's construction fixes from the game and the configuration:
// the render mode, the screen, the strip renderer, the actors' clipping;
// and the Hercules screen those settings lead to.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <string.h>
#include <new>
#include <memory>
#include <string>
#include <vector>

namespace {

struct Made {
	// The engine is built with a pointer to this system. Members are destroyed in reverse order,
	// so declaring the system first keeps it alive until the engine is gone.
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine> engine;
};

// An engine of the given game, constructed with "render_mode" (null: unset)
// and never initialised.
std::unique_ptr<Made> construct(int id, int version, int heversion, Common::Platform platform, uint32 features,
                                const char *renderMode) {
	Klerm::DetectorResult result = KlermTarget::unstartedGame("game", id, version, heversion, platform);
	// This replaces whatever features the helper put in the result. It has to happen before the
	// engine is built, because the engine receives the result in its constructor.
	result.game.features = features;
	// The setting goes into the shared configuration rather than into the result, and it must be
	// there before the constructor runs. A null leaves the key untouched.
	if (renderMode)
		Common::ConfigManager::instance().set("render_mode", renderMode);
	// The holder lives on the heap so that the address of its system stays the same when the
	// unique_ptr is returned. A Made returned by value could move and leave the engine with a
	// stale pointer.
	std::unique_ptr<Made> m(new Made);
	// The same class is built whatever the version, so differences between the cases come from the
	// detector result and the setting, not from a subclass.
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
		// Zero is expected both when no mode is asked for and when the requested one does not suit
		// the game.
		int mode;
		// The game's own screen. It stays 320 by 200 under Hercules, where just the backend screen
		// below grows to 720 by 350.
		int width, height;
		// The backend screen.
		int backendWidth, backendHeight;
	};
	// Many rows come in pairs on either side of a limit: HE 70 keeps 320 by 200 while HE 71 gets
	// 640 by 480, and Indy3 gets CGA without GF_OLD256 but not with it.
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
		// The classes of versions 2 and 3 make their games 16-colour ones.
		{"CGA for a version-2 game", Klerm::GID_MANIAC, 2, 0, Common::kPlatformPC, 0, "cga", Common::kRenderCGA, 320, 200,
		 320, 200},
		{"CGA for a version-3 EGA game", Klerm::GID_INDY3, 3, 0, Common::kPlatformPC, 0, "cga", Common::kRenderCGA, 320,
		 200, 320, 200},
		{"no CGA for a version-3 VGA game", Klerm::GID_INDY3, 3, 0, Common::kPlatformPC, Klerm::GF_OLD256, "cga", 0, 320,
		 200, 320, 200},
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
		// A backend width of 720 occurs in the Hercules rows alone, so it doubles as the sign that
		// a buffer is expected. The check comes before initBackendScreen because the constructor
		// must already have made the buffer.
		EXPECT_EQ(c.backendWidth == 720, e._herculesBuf != nullptr) << c.what;
		// The constructor settles the game's size; the backend's size is compared after this call,
		// which passes it on.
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
		// Game, features and HE version are the same for all rows, so the version and the platform
		// alone decide which renderers are chosen.
		std::unique_ptr<Made> m = construct(Klerm::GID_MANIAC, c.version, 0, c.platform, 0, nullptr);
		Klerm::Gdi *gdi = m->engine->_gdi;
		// "strips" stands for any renderer that is none of the three special classes.
		std::string got = dynamic_cast<Klerm::GdiNES *>(gdi) ? "NES"
		                  : dynamic_cast<Klerm::GdiV1 *>(gdi) ? "V1"
		                  : dynamic_cast<Klerm::GdiV2 *>(gdi) ? "V2"
		                                                      : "strips";
		// The found name is a std::string, so this compares the text and not two pointers.
		EXPECT_EQ(c.renderer, got) << c.what;
		m->engine->setupCharsetRenderer();
		// Read after the setup call, which chooses the renderer. A cast also accepts subclasses,
		// so V2 has to be tried before V3 in the chain below; the other way round, the version-2
		// row would report "V3".
		Klerm::CharsetRenderer *charset = m->engine->_charsetRenderer;
		// The version-2 renderer is a version-3 one with fonts of its own.
		got = dynamic_cast<Klerm::CharsetRendererNut *>(charset)       ? "NUT"
		      : dynamic_cast<Klerm::CharsetRendererNES *>(charset)     ? "NES"
		      : dynamic_cast<Klerm::CharsetRendererV2 *>(charset)      ? "V2"
		      : dynamic_cast<Klerm::CharsetRendererV3 *>(charset)      ? "V3"
		      : dynamic_cast<Klerm::CharsetRendererClassic *>(charset) ? "classic"
		                                                               : "other";
		EXPECT_EQ(c.charset, got) << c.what;
	}

	// The second half needs real actors, so it starts a whole game, with a boot script that does
	// nothing but yield.
	KlermTarget t;
	KlermTest::Assembler boot;
	boot.breakHere();
	t.write(KlermTarget::bootGame(boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	// A copy, so it keeps the clip the actor had at the start even after the actor is reset below.
	const Common::Rect full = e->_actors[3]->_clipRect;
	EXPECT_EQ(std::vector<int>({0, 0, 640, 480}), std::vector<int>({full.left, full.top, full.right, full.bottom}));
	// A changed default reaches an actor at its next full reset.
	e->_defaultActorClip = Common::Rect(10, 20, 300, 180);
	// The -1 asks for the full reset, the one that takes over the default clip.
	e->_actors[3]->initActor(-1);
	// The old clip had 0 and 640 for these two edges, so an actor that kept it would fail both
	// checks.
	EXPECT_EQ(20, e->_actors[3]->_clipRect.top);
	EXPECT_EQ(300, e->_actors[3]->_clipRect.right);
}

// The room drawn on the Hercules screen: every colour a two-pixel pattern
// of the two Hercules colours, 4 rows of the picture 7 rows high, centred in
// the 720 columns.
TEST(KlermSetup, TheHerculesScreenShowsTheRoomDitheredAndStretched) {
	KlermTest::Picture picture(320, 128);
	// The picture starts at screen row 16, so its rows 0 to 63 (white) land on 16 to 79, rows 64
	// to 67 (red) on 80 to 83, and the black rest on 84 to 143.
	for (int y = 0; y < 128; y++)
		for (int x = 0; x < 320; x++)
			picture.at(x, y) = y < 64 ? 15 : (y < 68 ? 4 : 0);
	KlermTest::Assembler boot;
	boot.loadRoom(1);
	// The loop target is taken after the room load, so the script yields once per round without
	// loading the room again.
	const size_t idle = boot.here();
	boot.breakHere().jumpTo(idle);
	KlermTarget t;
	t.write(KlermTarget::roomGame(KlermTest::pictureRoom(1, picture), boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	// What the constructor makes for the releases that have the mode.
	e->_renderMode = Common::kRenderHercG;
	// One zeroed byte per Hercules pixel. Mode and buffer are put in by hand after the start, so
	// initBackendScreen has to follow them to set up the larger screen.
	e->_herculesBuf = (byte *)calloc(Klerm::kHerculesWidth * Klerm::kHerculesHeight, 1);
	e->initBackendScreen();
	// The boot script has to load the room before the frame can draw it.
	e->runBootscript();
	e->runFrame(1);
	ASSERT_EQ(720, t.system.getWidth());

	// Screen rows 16 to 79 are white, 80 to 83 red, below them black.
	auto hercRow = [](int y) { return 2 * y - y / 4; };
	// Four rows become seven: 16 gives 32 - 4 = 28, 80 gives 160 - 20 = 140, 84 gives 147 and 144
	// gives 252. The red band thus covers the 7 rows 140 to 146.
	const int whiteTop = hercRow(16), redTop = hercRow(80), blackTop = hercRow(84), blackEnd = hercRow(144);
	int wrong = 0;
	for (int y = whiteTop; y < blackEnd; y++) {
		// The 320 columns are doubled to 640, which leaves 40 free on each side of the 720: the
		// picture spans columns 40 to 679.
		for (int x = 40; x < 680; x++) {
			// The expected pixel, 1 for lit and 0 for dark. In the red band one pixel in four is
			// lit: row 140 (140 % 7 = 0) has columns 40, 44 and so on, row 141 has 42, 46 and so
			// on.
			int want;
			if (y < redTop)
				want = 1;
			else if (y < blackTop)
				// Red is on for the first pixel of an even column pair in an
				// even row of the 7-row cycle, for the second one in an odd.
				want = ((y % 7) % 2 == 0) ? ((x - 40) % 4 == 0) : ((x - 40) % 4 == 2);
			else
				want = 0;
			// Mismatches are counted and checked once after the loops, because a check per pixel
			// could report 224 * 640 = 143360 failures.
			wrong += t.system.screenPixel(x, y) != want;
		}
	}
	EXPECT_EQ(0, wrong);
	// Ties the row formula to the 7:4 stretch by a second route: 140 - 28 = 112 = 7 * 64 / 4.
	EXPECT_EQ(redTop - whiteTop, 7 * 64 / 4);
	// Nothing is drawn into the side borders.
	EXPECT_EQ(0, t.system.screenPixel(20, whiteTop + 3));
	// Columns 20 and 700 lie outside 40 to 679, and row 31 is white inside the picture, so an
	// image drawn too wide or off centre would show up as a 1.
	EXPECT_EQ(0, t.system.screenPixel(700, whiteTop + 3));
}

} // End of anonymous namespace

// The deprecated "nosubtitles" still works when "subtitles" is not set, and
// muted speech always shows the subtitles.
TEST(KlermSetup, TheSubtitleKeysGiveTheVoiceMode) {
	struct Case {
		const char *what;
		// Null means that the key is not set, which differs from "false": "nosubtitles" set to
		// "false" turns subtitles on, while nothing set leaves them off.
		const char *nosubtitles, *subtitles, *speechMute;
		// What the configuration itself says afterwards, since the constructor writes its decision
		// back to "subtitles".
		bool subtitlesAfter;
		// In these rows 0 goes with subtitles off, 1 with subtitles on, and 2 with muted speech,
		// whatever the subtitle keys say.
		int voiceMode;
		// The note depends on "nosubtitles" being present, even when "subtitles" overrides it.
		bool deprecationNoted;
	};
	const Case cases[] = {
		{"nothing set", nullptr, nullptr, nullptr, false, 0, false},
		{"subtitles", nullptr, "true", nullptr, true, 1, false},
		{"nosubtitles alone", "true", nullptr, nullptr, false, 0, true},
		{"nosubtitles false alone", "false", nullptr, nullptr, true, 1, true},
		{"nosubtitles with subtitles set", "true", "true", nullptr, true, 1, true},
		{"nosubtitles with muted speech", "true", nullptr, "true", true, 2, true},
		{"muted speech", nullptr, "false", "true", true, 2, false},
	};
	for (const Case &c : cases) {
		Klerm::DetectorResult result =
		    KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
		Common::ConfigManager &config = Common::ConfigManager::instance();
		const char *keys[] = {"nosubtitles", "subtitles", "speech_mute"};
		const char *values[] = {c.nosubtitles, c.subtitles, c.speechMute};
		for (int i = 0; i < 3; i++) {
			if (values[i])
				config.set(keys[i], values[i], Common::ConfigManager::kTransientDomain);
		}
		TestSystem system;
		// The capture encloses just the constructor, which prints the note. It has to end before
		// the checks, or their own failure messages would be swallowed.
		testing::internal::CaptureStdout();
		std::unique_ptr<Klerm::KlermEngine> e(new Klerm::KlermEngine_v5(&system, result));
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(c.voiceMode, e->_voiceMode) << c.what;
		EXPECT_EQ(c.subtitlesAfter, config.getBool("subtitles")) << c.what;
		EXPECT_EQ(c.deprecationNoted,
		          out.find("Configuration key 'nosubtitles' is deprecated. Use 'subtitles' instead") != std::string::npos)
		    << c.what;
	}
}

// An engine of class T built over memory full of another pattern, so that a
// field its constructor forgets shows up, and destroyed by the holder.
struct Dirty {
	TestSystem system;
	Klerm::KlermEngine *engine = nullptr;
	// The address exactly as operator new returned it, kept because the memory must be released
	// through it and the engine pointer has a base class type.
	void *raw = nullptr;

	// Being static, each instance of this template is a plain function pointer that a table of
	// cases can hold.
	template<class T>
	static Klerm::KlermEngine *build(Dirty &d, const Klerm::DetectorResult &dr) {
		d.raw = ::operator new(sizeof(T));
		// The pattern is not zero, so a field the constructor leaves alone reads as 0xA5 bytes.
		// Fresh memory is often zero by chance and would hide the omission.
		memset(d.raw, 0xA5, sizeof(T));
		return new (d.raw) T(&d.system, dr);
	}
	~Dirty() {
		// The engine was built in place, so its destructor is called by hand and the memory
		// released separately. This runs before the system member goes away. A null engine means
		// nothing was built.
		if (engine) {
			engine->~KlermEngine();
			::operator delete(raw);
		}
	}
};

// Looks at the raw bytes, so it works for arrays of pointers and of structs alike, padding
// included. It needs the object itself: given a pointer, it would test just the pointer's own
// bytes.
template<class T>
bool allZero(const T &value) {
	const byte *p = (const byte *)&value;
	for (size_t i = 0; i < sizeof(T); i++) {
		if (p[i])
			return false;
	}
	return true;
}

TEST(KlermSetup, EachClassStartsWithItsOwnStateEmptyAndItsFeatures) {
	typedef Klerm::KlermEngine *(*Build)(Dirty &, const Klerm::DetectorResult &);
	struct Case {
		const char *what;
		int version, heversion;
		Common::Platform platform;
		// The features the game has before construction; the two masks below describe what must be
		// set and what must be clear afterwards.
		uint32 gameFeatures;
		Build build;
		uint32 featuresAdded, featuresAbsent;
		int resourceHeaderSize;
	};
	const uint32 oldFeatures = Klerm::GF_USE_KEY | Klerm::GF_SMALL_HEADER | Klerm::GF_OLD_BUNDLE | Klerm::GF_16COLOR;
	// Rows sharing a class show that the data matters too: HE 60 and HE 61 use the same one, but
	// new costumes are expected from 61 on, and GF_OLD256 keeps version 2 from gaining the
	// 16-colour and key flags.
	const Case cases[] = {
		{"version 0", 0, 0, Common::kPlatformC64, 0, Dirty::build<Klerm::KlermEngine_v0>, oldFeatures,
		 Klerm::GF_NEW_COSTUMES, 4},
		{"version 2", 2, 0, Common::kPlatformPC, 0, Dirty::build<Klerm::KlermEngine_v2>, oldFeatures,
		 Klerm::GF_NEW_COSTUMES, 4},
		{"version 2 with old 256-colour data", 2, 0, Common::kPlatformPC, Klerm::GF_OLD256,
		 Dirty::build<Klerm::KlermEngine_v2>, Klerm::GF_SMALL_HEADER | Klerm::GF_OLD_BUNDLE,
		 Klerm::GF_16COLOR | Klerm::GF_USE_KEY, 4},
		{"version 6", 6, 0, Common::kPlatformPC, 0, Dirty::build<Klerm::KlermEngine_v6>, 0,
		 Klerm::GF_NEW_COSTUMES | Klerm::GF_USE_KEY | Klerm::GF_SMALL_HEADER, 8},
		{"version 7", 7, 0, Common::kPlatformPC, 0, Dirty::build<Klerm::KlermEngine_v7>, Klerm::GF_NEW_COSTUMES,
		 Klerm::GF_USE_KEY, 8},
		{"version 8", 8, 0, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v8>, Klerm::GF_NEW_COSTUMES,
		 Klerm::GF_USE_KEY, 8},
		{"HE 60", 6, 60, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v60he>, 0,
		 Klerm::GF_NEW_COSTUMES, 8},
		{"HE 61", 6, 61, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v60he>, Klerm::GF_NEW_COSTUMES,
		 0, 8},
		{"HE 70", 6, 70, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v70he>, Klerm::GF_NEW_COSTUMES,
		 0, 8},
		{"HE 71", 6, 71, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v71he>, Klerm::GF_NEW_COSTUMES,
		 0, 8},
		{"HE 72", 6, 72, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v72he>, Klerm::GF_NEW_COSTUMES,
		 0, 8},
		{"HE 80", 6, 80, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v80he>, Klerm::GF_NEW_COSTUMES,
		 0, 8},
		{"HE 90", 6, 90, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v90he>, Klerm::GF_NEW_COSTUMES,
		 0, 8},
		{"HE 100", 6, 100, Common::kPlatformWindows, 0, Dirty::build<Klerm::KlermEngine_v100he>,
		 Klerm::GF_NEW_COSTUMES, 0, 8},
	};
	for (const Case &c : cases) {
		Klerm::DetectorResult dr = KlermTarget::unstartedGame("game", Klerm::GID_MANIAC, c.version, c.heversion, c.platform);
		dr.game.features = c.gameFeatures;
		Dirty d;
		// The builder fills in the raw memory but not the engine pointer; without this assignment
		// the holder would destroy nothing.
		d.engine = c.build(d, dr);
		Klerm::KlermEngine &e = *d.engine;
		// Comparing the masked value with the whole mask demands that all its bits are set.
		// Features outside both masks are ignored.
		EXPECT_EQ(c.featuresAdded, e._game.features & c.featuresAdded) << c.what;
		EXPECT_EQ(0u, e._game.features & c.featuresAbsent) << c.what;
		EXPECT_EQ(c.resourceHeaderSize, (int)e._resourceHeaderSize) << c.what;
		// No version has an engine variable before its index and its
		// numbering are read.
		std::vector<std::string> numbered;
// 0xFF marks a variable without a number. Collecting the names, instead of checking one by one,
// lets a failure list all the offenders at once.
#define KLERM_COLLECT_NUMBERED(name) \
	if (e.name != 0xFF) \
		numbered.push_back(#name);
		KLERM_ENGINE_VARIABLES(KLERM_COLLECT_NUMBERED)
#undef KLERM_COLLECT_NUMBERED
		EXPECT_EQ(std::vector<std::string>(), numbered) << c.what;

		// The cast gives null for an engine outside the class, which skips the block, and succeeds
		// for subclasses, so inherited state is checked as well.
		if (Klerm::KlermEngine_v2 *v2 = dynamic_cast<Klerm::KlermEngine_v2 *>(&e)) {
			EXPECT_TRUE(allZero(v2->_mouseOverBoxes)) << c.what;
			EXPECT_EQ(0, v2->_highlightedBox) << c.what;
			EXPECT_EQ(0, v2->_inventoryScroll) << c.what;
		}
		if (Klerm::KlermEngine_v0 *v0 = dynamic_cast<Klerm::KlermEngine_v0 *>(&e)) {
			EXPECT_EQ(0, v0->_currentMode) << c.what;
		}
		if (Klerm::KlermEngine_v6 *v6 = dynamic_cast<Klerm::KlermEngine_v6 *>(&e)) {
			EXPECT_EQ(0, v6->_blastObjectQueuePos) << c.what;
			EXPECT_EQ(0, v6->_blastTextQueuePos) << c.what;
			EXPECT_TRUE(allZero(v6->_blastObjectQueue)) << c.what;
			EXPECT_TRUE(allZero(v6->_blastTextQueue)) << c.what;
		}
		if (Klerm::KlermEngine_v7 *v7 = dynamic_cast<Klerm::KlermEngine_v7 *>(&e)) {
			EXPECT_EQ(0, v7->_subtitleQueuePos) << c.what;
			EXPECT_TRUE(allZero(v7->_subtitleQueue)) << c.what;
		}
		if (Klerm::KlermEngine_v60he *he = dynamic_cast<Klerm::KlermEngine_v60he *>(&e)) {
			EXPECT_TRUE(allZero(he->_hInFileTable)) << c.what;
			EXPECT_TRUE(allZero(he->_hOutFileTable)) << c.what;
			EXPECT_TRUE(allZero(he->_heTimers)) << c.what;
		}
		if (Klerm::KlermEngine_v70he *he = dynamic_cast<Klerm::KlermEngine_v70he *>(&e)) {
			// An assertion, not an expectation, because the loop below reads through this pointer.
			ASSERT_TRUE(he->_savedFlObjects) << c.what;
			EXPECT_EQ(0, he->_numSavedFlObjects) << c.what;
			// The records are reached through a pointer, so they are tested one at a time; allZero
			// on the member itself would see the pointer.
			for (int i = 0; i < Klerm::KlermEngine_v70he::kSavedFlObjects; i++)
				EXPECT_TRUE(allZero(he->_savedFlObjects[i])) << c.what << ", record " << i;
		}
		if (Klerm::KlermEngine_v71he *he = dynamic_cast<Klerm::KlermEngine_v71he *>(&e)) {
			EXPECT_EQ(0, he->_auxBlocksNum) << c.what;
			EXPECT_EQ(0, he->_auxEntriesNum) << c.what;
			EXPECT_TRUE(allZero(he->_auxBlocks)) << c.what;
			EXPECT_TRUE(allZero(he->_auxEntries)) << c.what;
		}
	}
}

// A file slot the scripts left open is closed with the engine.
TEST(KlermSetup, AnHEEngineClosesTheFilesItsScriptsLeftOpen) {
	const Klerm::DetectorResult dr = KlermTarget::unstartedGame("game", Klerm::GID_HEGAME, 6, 72, Common::kPlatformWindows);
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine_v72he> e(new Klerm::KlermEngine_v72he(&system, dr));
	// Streams that say when they are closed.
	struct ClosingReadStream : Common::MemoryReadStream {
		// Points to a flag in the test, which outlives the stream and can still be read once the
		// stream is gone.
		bool *closed;
		ClosingReadStream(const byte *data, uint32 size, bool *c) : Common::MemoryReadStream(data, size), closed(c) {}
		~ClosingReadStream() override { *closed = true; }
	};
	struct ClosingWriteStream : Common::MemoryWriteStream {
		bool *closed;
		ClosingWriteStream(byte *data, uint32 size, bool *c) : Common::MemoryWriteStream(data, size), closed(c) {}
		~ClosingWriteStream() override { *closed = true; }
	};
	static const byte data[4] = {1, 2, 3, 4};
	static byte written[4];
	bool inClosed = false, outClosed = false;
	// The streams are handed over to the engine's tables and not deleted here; the engine is
	// expected to do that. One is for reading and one for writing, as the two tables are cleared
	// separately.
	e->_hInFileTable[3] = new ClosingReadStream(data, sizeof(data), &inClosed);
	e->_hOutFileTable[16] = new ClosingWriteStream(written, sizeof(written), &outClosed);
	// Destroys the engine while the system and the flags still exist. After this the flags are all
	// that may be looked at.
	e.reset();
	EXPECT_TRUE(inClosed);
	EXPECT_TRUE(outClosed);
}
