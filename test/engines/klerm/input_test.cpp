// The player's mouse and keys through the plugin on the headless system:
// clicks and keys reach the game's input script with their area, value and
// button, the mouse reaches the script variables.

#include <gtest/gtest.h>

#include "backends/events/default/default_events.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "engines/klerm/sound.h"
#include "gui/newgui.h"
#include "test/engines/klerm/debug_capture.h"
#include "test/engines/klerm/klerm_target.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

namespace {

using KlermTest::Assembler;

// Engine variables of version 5.
const int kVarVirtMouseX = 20;
const int kVarVirtMouseY = 21;
const int kVarVerbScript = 32;
const int kVarMouseX = 44;
// The input script leaves its arguments and the mouse here.
const int kArea = 110, kValue = 111, kButton = 112, kSeenVirtX = 113, kCalls = 114;
const int kInputScript = 5;
// Verb operations the assembler has no call for.
const byte kVerbOpDim = 17, kVerbOpCenter = 19, kVerbOpImageInRoom = 22;

struct InputGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	std::vector<KlermTest::Object> objects;
	std::string gameid;
	// The data files' names before ".000" and ".001".
	std::string fileStem;

	explicit InputGame(const char *id = "monkey2", const char *stem = nullptr)
		: t(id), gameid(id), fileStem(stem ? stem : id) {}

	void start(const std::function<void(Assembler &)> &setUp, bool userPut = true) {
		Assembler boot;
		boot.initCharset(1).move(kVarVerbScript, kInputScript).cursorCommand(1);
		if (userPut)
			boot.cursorCommand(3);
		boot.loadRoom(1);
		if (setUp)
			setUp(boot);
		size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);

		Assembler input;
		input.moveVar(kArea, 0x4000 | 0).moveVar(kValue, 0x4000 | 1).moveVar(kButton, 0x4000 | 2);
		input.moveVar(kSeenVirtX, kVarVirtMouseX).increment(kCalls).stopObjectCode();

		KlermTest::Game game;
		game.rooms.push_back(KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 128, 4, 3)));
		game.rooms.back().objects = objects;
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({kInputScript, 1, input.code()});
		game.charsets.push_back(KlermTest::simpleFont("OpenPush"));
		// The builder's files under the game's own names.
		t.write(game, fileStem);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	int var(int n) const { return e->_klermVars[n]; }

	// Each action after a short pause, then a check once the input script
	// has run calls times (or the time is up).
	void play(const std::vector<std::function<void()>> &actions, int calls, const std::function<void()> &check) {
		std::vector<GameDriver::Step> steps;
		for (const std::function<void()> &a : actions)
			steps.push_back(t.driver.after(200, a));
		steps.push_back(t.driver.when([=] { return var(kCalls) >= calls; }, [=] {
			                             check();
			                             e->quitGame();
		                             }).within(3000));
		GameDriver::Result r = t.driver.play(steps, 20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

TEST(KlermInput, AClickInTheRoomRunsTheInputScript) {
	struct Case {
		const char *what;
		int x, y;
		bool right;
		int area, button;
	};
	const Case cases[] = {
		{"left click in the room", 100, 50, false, 2, 1},
		{"right click in the room", 30, 100, true, 2, 2},
		{"click below the room, on no verb", 100, 170, false, 1, 1},
	};
	for (const Case &c : cases) {
		InputGame g;
		g.start([](Assembler &a) { a.setCameraAt(400); });
		g.play({[&] { g.t.driver.click(c.x, c.y, c.right); }}, 1, [&] {
			EXPECT_EQ(c.area, g.var(kArea)) << c.what;
			EXPECT_EQ(0, g.var(kValue)) << c.what;
			EXPECT_EQ(c.button, g.var(kButton)) << c.what;
			// The camera at 400 shows the room from column 240.
			EXPECT_EQ(240 + c.x, g.var(kSeenVirtX)) << c.what;
			EXPECT_EQ(c.x, g.var(kVarMouseX)) << c.what;
			EXPECT_EQ(c.y < 144 ? c.y - 16 : -1, g.var(kVarVirtMouseY)) << c.what;
		});
	}
}

TEST(KlermInput, KeysGoToTheirVerbOrToTheScriptAsKeys) {
	struct Case {
		const char *what;
		char key;
		int area, value;
	};
	const Case cases[] = {
		{"the key of a shown verb", 'o', 1, 20},
		{"the key of a hidden verb", 'p', 4, 'p'},
		{"the key of a dimmed verb", 'n', 4, 'n'},
		{"a key of no verb", 'x', 4, 'x'},
	};
	for (const Case &c : cases) {
		InputGame g;
		g.start([](Assembler &a) {
			a.newVerb(20, 10, 150, "Open", 'o').newVerb(21, 60, 150, "Push", 'p').verbOff(21);
			a.newVerb(22, 110, 150, "On", 'n').raw({0x7A, 22, kVerbOpDim, 0xFF});
		});
		g.play({[&] { g.t.driver.key(c.key, (uint16)c.key); }}, 1, [&] {
			EXPECT_EQ(c.area, g.var(kArea)) << c.what;
			EXPECT_EQ(c.value, g.var(kValue)) << c.what;
			EXPECT_EQ(1, g.var(kButton)) << c.what;
		});
	}
}

// Below version 7 the arrow keys never reach the scripts, except in the SEGA
// CD release, whose scripts read the pad's arrows as the keys 54 to 57.
TEST(KlermInput, TheArrowKeysReachOnlyTheSegaCDScripts) {
	struct Case {
		const char *gameid, *stem;
		int keycode;
		int calls, value;
	};
	const Case cases[] = {
		{"monkey", "game", Common::KEYCODE_UP, 1, 54},
		{"monkey", "game", Common::KEYCODE_LEFT, 1, 57},
		{"monkey2", "monkey2", Common::KEYCODE_UP, 0, 0},
	};
	for (const Case &c : cases) {
		InputGame g(c.gameid, c.stem);
		g.start(nullptr);
		std::vector<std::function<void()>> keys = {[&] { g.t.driver.key(c.keycode, (uint16)c.keycode); }};
		// A dropped arrow: the script's first key is the one after it.
		if (!c.calls)
			keys.push_back([&] { g.t.driver.key('x', 'x'); });
		g.play(keys, 1, [&] {
			EXPECT_EQ(1, g.var(kCalls)) << c.gameid << " " << c.keycode;
			EXPECT_EQ(c.calls ? c.value : 'x', g.var(kValue)) << c.gameid << " " << c.keycode;
		});
	}
}

// The full release of the version-8 game has its menu on F1, and reads it as
// F5 like the other games; its demo keeps F1. From version 7 the arrows are
// keys like any other.
TEST(KlermInput, TheLaterGamesKeyValues) {
	struct Case {
		const char *what;
		int version;
		uint32 features;
		int keycode;
		int key;
	};
	const Case cases[] = {
		{"F1 of the full game", 8, 0, Common::KEYCODE_F1, 319},
		{"F1 of the demo", 8, Klerm::GF_DEMO, Common::KEYCODE_F1, 315},
		{"an arrow in version 7", 7, 0, Common::KEYCODE_UP, 273},
	};
	for (const Case &c : cases) {
		TestSystem system;
		DefaultEventManager events(&system);
		system.setEventManager(&events);
		Klerm::DetectorResult result = KlermTarget::unstartedGame("comi", Klerm::GID_CMI, c.version, 0, Common::kPlatformWindows);
		result.game.features = c.features;
		std::unique_ptr<Klerm::KlermEngine> engine;
		if (c.version == 8)
			engine.reset(new Klerm::KlermEngine_v8(&system, result));
		else
			engine.reset(new Klerm::KlermEngine_v7(&system, result));
		const uint16 ascii = (uint16)(c.keycode >= Common::KEYCODE_F1 ? c.keycode + 33 : c.keycode);
		system.pushEvent(TestSystem::keyDown(c.keycode, ascii));
		engine->parseEvents();
		EXPECT_EQ(c.key, engine->_keyPressed) << c.what;
		engine.reset();
		system.setEventManager(nullptr);
	}
}

// A key value past the key-down table is named on the general channel 1,
// down and up, and touches no table entry.
TEST(KlermInput, KeysPastTheKeyTableAreNamedOnChannelOne) {
	TestSystem system;
	DefaultEventManager events(&system);
	system.setEventManager(&events);
	Klerm::DetectorResult result = KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
	std::unique_ptr<Klerm::KlermEngine> engine(new Klerm::KlermEngine_v5(&system, result));
	const int kSkip = 3457;
	const std::string out = KlermTest::debugOutput(-1, 1, [&] {
		system.pushEvent(TestSystem::keyDown(0, kSkip));
		system.pushEvent(TestSystem::keyUp(0, kSkip));
		engine->parseEvents();
	});
	EXPECT_EQ(kSkip, engine->_keyPressed);
	EXPECT_NE(std::string::npos, out.find("_keyPressed > 512 (3457)\n")) << out;
	EXPECT_NE(std::string::npos, out.find("\nkeyPressed > 512 (3457)\n")) << out;
	engine.reset();
	system.setEventManager(nullptr);
}

TEST(KlermInput, SomeGamesReadTheDigitsAsTheKeypads) {
	struct Case {
		const char *gameid;
		char key;
		int value;
	};
	const Case cases[] = {
		{"atlantis", '5', 332}, {"atlantis", '0', 48}, {"atlantis", '9', 329},
		{"atlantis", 'a', 'a'}, {"monkey2", '5', '5'},
	};
	for (const Case &c : cases) {
		InputGame g(c.gameid);
		g.start(nullptr);
		ASSERT_EQ(std::string(c.gameid), g.e->_game.gameid);
		g.play({[&] { g.t.driver.key(c.key, (uint16)c.key); }}, 1, [&] {
			EXPECT_EQ(4, g.var(kArea)) << c.gameid << " " << c.key;
			EXPECT_EQ(c.value, g.var(kValue)) << c.gameid << " " << c.key;
		});
	}
}

TEST(KlermInput, AVerbIsDrawnHighlightedUnderTheMouseAndClickedAsItself) {
	const int kColor = 230, kHighlight = 231;
	InputGame g;
	g.start([&](Assembler &a) { a.newVerb(20, 10, 160, "Open", 0, kColor, kHighlight); });
	// The pixels of the verb's text in one colour; the rest of its box not.
	auto textPixels = [&](byte color) {
		int n = 0;
		for (int y = 160; y < 167; y++)
			for (int x = 10; x < 40; x++)
				n += g.t.system.screenPixel(x, y) == color;
		return n;
	};
	int drawn = 0;
	g.play({[&] {
		        drawn = textPixels(kColor);
		        EXPECT_GT(drawn, 0);
		        EXPECT_EQ(0, textPixels(kHighlight));
		        g.t.driver.moveMouse(15, 162);
	        },
	        [&] {
		        EXPECT_EQ(drawn, textPixels(kHighlight));
		        EXPECT_EQ(0, textPixels(kColor));
		        g.t.driver.click(15, 162);
	        }},
	       1, [&] {
		       EXPECT_EQ(1, g.var(kArea));
		       EXPECT_EQ(20, g.var(kValue));
	       });
}

// The box of the pixels in a colour on the screen, or an empty one.
struct PixelBox {
	int left = 10000, top = 10000, right = -1, bottom = -1;
};

PixelBox pixelsOf(const TestSystem &system, byte color, int fromY) {
	PixelBox b;
	for (int y = fromY; y < 200; y++)
		for (int x = 0; x < 320; x++)
			if (system.screenPixel(x, y) == color) {
				b.left = std::min(b.left, x);
				b.right = std::max(b.right, x);
				b.top = std::min(b.top, y);
				b.bottom = std::max(b.bottom, y);
			}
	return b;
}

TEST(KlermInput, AVerbIsClickedAnywhereInItsBoxAndNowhereElse) {
	const int kColor = 232;
	struct Point {
		int dx, dy;
		bool hits;
	};
	// Relative to the drawn name: its glyphs are 6 pixels apart with one
	// blank column after the last pattern column, and 7 rows high.
	const Point points[] = {
		{0, 0, true},    // the top left pixel of the name
		{1, 6, true},    // the last row
		{0, 7, false},   // below it
		{0, -1, false},  // above it
		{-1, 3, false},  // left of it
		{1, 3, true},    // the blank column after the last letter is in the box
		{2, 3, false},   // past it
	};
	struct Case {
		const char *what;
		bool centred;
	};
	const Case cases[] = {{"a verb", false}, {"a centred verb", true}};
	for (const Case &c : cases) {
		for (const Point &p : points) {
			InputGame g;
			g.start([&](Assembler &a) {
				a.newVerb(20, 100, 160, "Open", 0, kColor);
				if (c.centred)
					a.raw({0x7A, 20, kVerbOpCenter, 0xFF});
			});
			PixelBox box;
			g.play({[&] {
				        box = pixelsOf(g.t.system, kColor, 144);
				        ASSERT_GT(box.right, box.left) << c.what;
				        // A centred name stands on both sides of its left edge.
				        if (c.centred)
					        EXPECT_LT(box.left, 100);
				        else
					        EXPECT_EQ(100, box.left);
				        const int x = p.dx > 0 ? box.right + p.dx : box.left + p.dx;
				        g.t.driver.click(x, box.top + p.dy);
			        }},
			       1, [&] {
				       EXPECT_EQ(1, g.var(kArea)) << c.what << " " << p.dx << "," << p.dy;
				       EXPECT_EQ(p.hits ? 20 : 0, g.var(kValue)) << c.what << " " << p.dx << "," << p.dy;
			       });
		}
	}
}

TEST(KlermInput, OfTwoVerbsOnOnePlaceTheLaterSlotIsClicked) {
	InputGame g;
	g.start([](Assembler &a) { a.newVerb(20, 10, 160, "Open").newVerb(21, 10, 160, "Push"); });
	g.play({[&] { g.t.driver.click(12, 162); }}, 1, [&] {
		EXPECT_EQ(1, g.var(kArea));
		EXPECT_EQ(21, g.var(kValue));
	});
}

TEST(KlermInput, AnImageVerbShowsTheObjectsPictureAndIsClickedInIt) {
	const int kIcon = 7, kVerb = 30, kX = 160, kY = 152;
	KlermTest::Object icon;
	icon.number = kIcon;
	icon.x = 200;
	icon.y = 8;
	icon.width = 24;
	icon.height = 16;
	KlermTest::Picture picture = KlermTest::detailedPicture(24, 16, 4, 11);
	for (byte &px : picture.pixels)
		px = (byte)(px + 40);
	picture.codes = {KlermTest::kBasicColumns + 8};
	icon.images = {picture};

	InputGame g;
	g.objects = {icon};
	g.start([&](Assembler &a) {
		a.newVerb(kVerb, kX, kY, "x").raw({0x7A, (byte)kVerb, kVerbOpImageInRoom, (byte)kIcon, 0, 1, 0xFF});
	});
	g.play({[&] {
		        int wrong = 0;
		        for (int y = 0; y < 16; y++)
			        for (int x = 0; x < 24; x++)
				        wrong += g.t.system.screenPixel(kX + x, kY + y) != picture.at(x, y);
		        EXPECT_EQ(0, wrong);
		        // The picture's box is the verb's: its last pixel is in it.
		        g.t.driver.click(kX + 23, kY + 15);
	        }},
	       1, [&] {
		       EXPECT_EQ(1, g.var(kArea));
		       EXPECT_EQ(kVerb, g.var(kValue));
	       });
	InputGame outside;
	outside.objects = {icon};
	outside.start([&](Assembler &a) {
		a.newVerb(kVerb, kX, kY, "x").raw({0x7A, (byte)kVerb, kVerbOpImageInRoom, (byte)kIcon, 0, 1, 0xFF});
	});
	outside.play({[&] { outside.t.driver.click(kX + 24, kY + 15); }}, 1, [&] { EXPECT_EQ(0, outside.var(kValue)); });
}

TEST(KlermInput, WithoutUserInputNothingReachesTheScript) {
	InputGame g;
	g.start(nullptr, false);
	GameDriver::Result r = g.t.driver.play({g.t.driver.after(200, [&] { g.t.driver.click(100, 50); }),
	                                        g.t.driver.after(600, [&] {
		                                        EXPECT_EQ(0, g.var(kCalls));
		                                        g.e->quitGame();
	                                        })});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermInput, EngineKeysAreTakenBeforeTheScripts) {
	InputGame g;
	g.start(nullptr);
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.after(200, [&] { g.t.driver.key('5', '5', Common::KBD_ALT); }),
		// The save's report closes by itself, or on Return when it failed.
		g.t.driver.after(200, [&] { g.t.driver.key(Common::KEYCODE_RETURN, 13); }),
		g.t.driver.when([&] { return g_gui.topDialog() == nullptr && g.e->_saveLoadRequest == 0; }, [&] {
			// The quick save was taken by the save step, not by the scripts.
			EXPECT_EQ(0, g.e->_saveLoadRequest);
			EXPECT_STREQ("Quicksave 5", g.e->_saveLoadDescription.c_str());
			g.t.driver.key('f', 'f', Common::KBD_CTRL);
		}),
		g.t.driver.after(200, [&] {
			EXPECT_EQ(1, g.e->_fastMode);
			EXPECT_EQ(0, g.var(kCalls));
			g.e->quitGame();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermInput, TheExitKeyEndsACutscene) {
	const int kSkipped = 120, kOverride = 5;
	InputGame g;
	g.start([&](Assembler &a) {
		a.move(24, 27).cutscene();
		Assembler::Label skip = a.beginOverride();
		size_t body = a.here();
		a.breakHere().jumpTo(body);
		a.bind(skip);
		a.moveVar(kSkipped, kOverride).endCutscene();
	});
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.after(300, [&] {
			EXPECT_EQ(0, g.var(kSkipped));
			EXPECT_EQ(1, g.e->vm_cutScene.stackPointer);
			g.t.driver.key(27, 27);
		}),
		g.t.driver.after(300, [&] {
			// The script went on after the cutscene and saw the skip.
			EXPECT_EQ(1, g.var(kSkipped));
			EXPECT_EQ(0, g.e->vm_cutScene.stackPointer);
			// The scripts still get the key, as any key.
			EXPECT_EQ(4, g.var(kArea));
			EXPECT_EQ(27, g.var(kValue));
			g.e->quitGame();
		}),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
}

// The sound object of these tests: it counts the times the spoken line is
// stopped.
class SpeakingSound : public Klerm::Sound {
public:
	explicit SpeakingSound(Klerm::KlermEngine *vm) : Klerm::Sound(vm, nullptr) {}
	void stopTalkSound() override {
		stops++;
		Klerm::Sound::stopTalkSound();
	}
	int stops = 0;
};

// The talk-stop key ends the line on the screen, and the spoken line with it
// when one is spoken.
TEST(KlermInput, TheTalkStopKeyEndsTheLineAndItsSpeech) {
	const int kVarTalkStopKey = 57;
	for (bool speaking : {true, false}) {
		InputGame g;
		g.start([&](Assembler &a) { a.move(kVarTalkStopKey, '.'); });
		SpeakingSound *sound = new SpeakingSound(g.e);
		delete g.e->_sound;
		g.e->_sound = sound;
		GameDriver::Result r = g.t.driver.play({
			g.t.driver.after(200, [&] {
				g.e->_talkDelay = 500;
				if (speaking)
					sound->_voiceFlags = Klerm::Sound::kSpeechPlaying;
				g.t.driver.key('.', '.');
			}),
			g.t.driver.after(200, [&] {
				EXPECT_EQ(0, g.e->_talkDelay) << speaking;
				// The end of the line stops the speech once more.
				EXPECT_LE(speaking ? 1 : 0, sound->stops) << speaking;
				EXPECT_EQ(0, sound->_voiceFlags) << speaking;
				// The key is the engine's: the scripts never see it.
				EXPECT_EQ(0, g.var(kCalls)) << speaking;
				g.e->quitGame();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

TEST(KlermInput, TheVolumeKeysChangeTheMusicVolume) {
	struct Case {
		int start;
		char key;
		int stored;
	};
	const Case cases[] = {{256, ']', 256}, {250, ']', 256}, {250, '[', 224}, {0, '[', 0}};
	for (const Case &c : cases) {
		InputGame g;
		g.start(nullptr);
		Common::ConfigManager::instance().set("music_volume", c.start);
		GameDriver::Result r = g.t.driver.play({
			g.t.driver.after(200, [&] { g.t.driver.key(c.key, (uint16)c.key); }),
			// The volume shows until another key closes it.
			g.t.driver.after(200, [&] { g.t.driver.key('x', 'x'); }),
			g.t.driver.after(200, [&] {
				EXPECT_EQ(c.stored, Common::ConfigManager::instance().getInt("music_volume")) << c.start << c.key;
				g.e->quitGame();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

// '+' and '-' step the delay between a message's characters within 0 to
// 9: the display shows the speed, 9 less the delay.
TEST(KlermInput, TheTalkSpeedKeysStepTheTextDelay) {
	struct Case {
		int start;
		char key;
		int delay;
	};
	const Case cases[] = {{0, '+', 0}, {0, '-', 1}, {9, '-', 9}, {5, '+', 4}};
	for (const Case &c : cases) {
		InputGame g;
		g.start(nullptr);
		GameDriver::Result r = g.t.driver.play({
			g.t.driver.after(200, [&] {
				g.e->_charDelay = c.start;
				g.t.driver.key(c.key, (uint16)c.key);
			}),
			g.t.driver.after(200, [&] { g.t.driver.key('x', 'x'); }),
			g.t.driver.after(200, [&] {
				EXPECT_EQ(c.delay, g.e->_charDelay) << c.start << c.key;
				// The setting keeps the delay.
				EXPECT_EQ(c.delay, g.e->getTalkSpeed()) << c.start << c.key;
				g.e->quitGame();
			}),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
}

} // End of anonymous namespace

namespace {

TEST(KlermQuit, NoAtTheQuitQuestionPlaysOnAndYesQuits) {
	InputGame g;
	g.t.system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	g.start(nullptr);
	Common::ConfigManager::instance().set("confirm_exit", true);
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.after(200, [&] { g.t.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit)); }),
		g.t.driver.after(300, [&] { g.t.driver.key('n', 'n'); }),
		g.t.driver.after(300, [&] {
			// The answer was no: the game plays on.
			EXPECT_FALSE(g.e->_quitFlag);
			g.t.system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
		}),
		g.t.driver.after(300, [&] { g.t.driver.key('y', 'y'); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(g.e->_quitFlag);
}

} // End of anonymous namespace
