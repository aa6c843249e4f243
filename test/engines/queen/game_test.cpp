// The whole game: a complete rebuilt data file made here, played through
// the engine's plugin on the headless system with scripted mouse and keys.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "base/defaults.h"
#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/savefile.h"
#include "gui/console.h"
#include "engines/queen/debug.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/journal.h"
#include "engines/queen/logic.h"
#include "engines/queen/music.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "test/engines/queen/game_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Queen {
EnginePluginRecord *registerPlugin();
}

using namespace QueenGame;

namespace {

struct Point {
	int x, y;
};

// Where the player clicks: the verbs of the panel, the door's zone, and
// points of the room.
const Point kVerbOpen = { 10, 170 };
const Point kDoor = { 220, 60 };
const Point kDoorStand = { 220, 110 };

class QueenGameTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("savepath", _saves.c_str(), Common::ConfigManager::kTransientDomain);
		conf.set("music_driver", "adlib", Common::ConfigManager::kTransientDomain);
		_system.setSavefileManager(&_saveManager);
		_system.setEventManager(nullptr);
	}
	void TearDown() override {
		endEngine();
		_system.setSavefileManager(nullptr);
		_system.setEventManager(nullptr);
		Common::File::resetDefaultDirectories();
	}

	void writeGame(const char *version = "CEM10", byte compression = 0, uint16 guardBob = 1) {
		QueenFixture::JasLayout layout;
		jasFile(version, &layout, guardBob);
		EXPECT_EQ(kJasVersionOffset, layout.tablesEnd);
		_game.writeRebuilt(version, gameEntries(version, compression, guardBob), compression);
	}

	GameList detect() { return GameDriver::detect(Queen::registerPlugin, _game.path()); }

	// The engine as the program makes it: created by the plugin, then
	// initialised.
	Queen::QueenEngine *createEngine() {
		_engine = static_cast<Queen::QueenEngine *>(_driver.start(Queen::registerPlugin, _game.path()));
		EXPECT_NE(nullptr, _engine) << _driver.lastError();
		Queen::QueenEngine *engine = _engine;
		_driver.setQuitAction([engine] { engine->quitGame(); });
		_driver.setIdleCheck([engine] { return gameLooksIdle(engine); });
		return _engine;
	}
	void endEngine() {
		_driver.endEngine();
		_engine = nullptr;
	}

	// Runs go over the script; the script's last step should quit.
	void play(std::vector<GameDriver::Step> steps, uint32 limitMillis = 120000) {
		ASSERT_TRUE(_engine);
		const GameDriver::Result result = _driver.play(std::move(steps), limitMillis);
		EXPECT_EQ(0, result.goResult);
		EXPECT_FALSE(result.hitLimit) << "the script did not end in time: " << result.failure;
		EXPECT_TRUE(result.scriptDone) << result.failure;
	}

	GameDriver::Step idle(std::function<void()> act) { return _driver.whenIdle(std::move(act)); }
	GameDriver::Step clickAt(Point p) {
		return idle([this, p] { _driver.click(p.x, p.y); });
	}
	GameDriver::Step quit() { return _driver.quitWhenIdle(); }

	Point joe() const {
		const Queen::Bob *b = _engine->graphics()->bob(0);
		return { b->x, b->y };
	}

	// Adds every text that newly appears on a screen row (the command line,
	// row 151, aside) to shown; last holds what each row showed before.
	void collectNewTexts(std::vector<std::string> &last, std::vector<std::string> &shown) const {
		last.resize(200);
		for (int y = 0; y < 200; ++y) {
			std::string t = _engine->display()->textAt(y).c_str();
			if (t != last[y]) {
				last[y] = t;
				if (!t.empty() && y != 151)
					shown.push_back(t);
			}
		}
	}

	QueenFixture::QueenGameDir _game;
	TempDir _saves{ "queen-saves" };
	DefaultSaveFileManager _saveManager;
	TestSystem &_system = gameSystem();
	GameDriver _driver{ _system };
	Queen::QueenEngine *_engine = nullptr;
};

TEST_F(QueenGameTest, TheDirectoryIsDetectedAsTheGame) {
	struct Case {
		const char *version;
		const char *description;
		const char *language;
	} const cases[] = {
		{ "CEM10", "Zizare vo ved Erudid Evizi (Talkie/DOS/English)", "en" },
		{ "PFM10", "Zizare vo ved Erudid Evizi (Floppy/DOS/French)", "fr" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		writeGame(c.version);
		GameList games = detect();
		ASSERT_EQ(1u, games.size());
		EXPECT_STREQ("queen", games[0].gameid().c_str());
		EXPECT_STREQ(c.description, games[0].description().c_str());
		EXPECT_STREQ(c.language, games[0].getVal("language").c_str());
		EXPECT_STREQ("pc", games[0].getVal("platform").c_str());
	}
}

TEST_F(QueenGameTest, StartsAndShowsTheFirstRoomWithThePanel) {
	writeGame();
	createEngine();
	std::vector<byte> screen;
	std::vector<byte> palette;
	play({
		idle([&] {
			screen.assign(_system.screen(), _system.screen() + 320 * 200);
			palette.assign(_system.palette(), _system.palette() + 256 * 4);
			_driver.quit();
		}),
	});
	ASSERT_EQ(320u * 200u, screen.size());
	EXPECT_EQ(1, _engine->logic()->currentRoom());

	// The room over the panel, with the guard's standing frame (10x30 of
	// colour 201) hanging from his place (180, 130). Joe stands at the entry
	// point (0, 0), so his frame lies above the screen.
	uint32 checksum = 0, expected = 0;
	for (int y = 0; y < 150; ++y)
		for (int x = 0; x < 320; ++x) {
			const bool guard = x >= 175 && x < 185 && y >= 100 && y < 130;
			checksum = checksum * 31 + screen[y * 320 + x];
			expected = expected * 31 + (guard ? 201 : room1Pixel(x, y));
		}
	EXPECT_EQ(expected, checksum);
	// The panel picture below its text row (the inventory slots are drawn
	// first when the game gives or takes an item).
	int panelMismatches = 0;
	for (int y = 160; y < 200; ++y)
		for (int x = 0; x < 320; ++x)
			panelMismatches += screen[y * 320 + x] != panelPixel(x, y - 160);
	EXPECT_EQ(0, panelMismatches);

	// Room and panel colours faded in whole.
	EXPECT_EQ(100, palette[100 * 4 + 0]);
	EXPECT_EQ(155, palette[100 * 4 + 1]);
	EXPECT_EQ(50, palette[100 * 4 + 2]);
	EXPECT_EQ(200, palette[200 * 4 + 0]);
	EXPECT_EQ(55, palette[200 * 4 + 1]);
	// The pointer is the control bank's first frame.
	EXPECT_TRUE(_system.cursor().visible);
	ASSERT_EQ(36u, _system.cursor().image.size());
	EXPECT_EQ(241, _system.cursor().image[0]);
}

TEST_F(QueenGameTest, JoeWalksToAClickAlongTheAreas) {
	writeGame();
	createEngine();
	std::vector<Point> ends;
	std::vector<Point> outside;
	// Joe's walking frames come from JOE_A.BBK (its 30 frames in colours 101
	// to 130; he walks with 11 to 18 sideways, 19 to 24 towards the viewer,
	// 25 to 30 away), his standing ones from JOE_B.BBK's frames 1, 3 and 5
	// (161, 163, 165).
	std::set<int> walkColours, sidewaysColours;
	std::vector<int> standing;
	Point last = { -1, -1 };
	_driver.setEveryWait([&] {
		if (!_engine->graphics())
			return;
		const Point p = joe();
		const bool inArea1 = p.x >= 0 && p.x <= 100 && p.y >= 0 && p.y <= 140;
		const bool inArea2 = p.x >= 100 && p.x <= 300 && p.y >= 100 && p.y <= 140;
		if (!inArea1 && !inArea2)
			outside.push_back(p);
		const Point was = last;
		last = p;
		if (!_engine->graphics()->bob(0)->moving)
			return;
		// A step along a row is a sideways one.
		const bool sideways = p.y == was.y && p.x != was.x;
		for (int i = 0; i < 320 * 150; ++i) {
			const int c = _system.screen()[i];
			if (c >= 101 && c <= 130) {
				walkColours.insert(c);
				if (sideways)
					sidewaysColours.insert(c);
			}
		}
	});
	auto record = [&] {
		ends.push_back(joe());
		standing.push_back(_system.screenPixel(joe().x, joe().y - 12));
	};
	play({
		clickAt({ 250, 120 }),  // across from area 1 into area 2
		idle(record),
		clickAt({ 250, 60 }),  // above area 2, outside every area
		idle(record),
		clickAt({ 40, 30 }),  // back into area 1
		idle(record),
		quit(),
	});
	ASSERT_EQ(3u, ends.size());
	struct Case {
		Point expected;
	} const cases[] = { { { 250, 120 } }, { { 250, 100 } }, { { 40, 30 } } };
	for (size_t i = 0; i < 3; ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(cases[i].expected.x, ends[i].x);
		EXPECT_EQ(cases[i].expected.y, ends[i].y);
	}
	EXPECT_TRUE(outside.empty()) << "Joe left the areas at (" << outside[0].x << ", " << outside[0].y << ")";
	// He was drawn stepping through his walking frames: the bank's sideways
	// frames 11 to 18 while he walked sideways, and the frames towards or
	// away from the viewer (19 to 30) up and down; never one of the bank's
	// first ten.
	const size_t sidewaysFrames = std::count_if(sidewaysColours.begin(), sidewaysColours.end(),
	                                            [](int c) { return c >= 111 && c <= 118; });
	EXPECT_GE(sidewaysFrames, 4u);
	EXPECT_GE(*walkColours.begin(), 111);
	EXPECT_GE(*walkColours.rbegin(), 119);
	EXPECT_LE(*walkColours.rbegin(), 130);
	for (int c : standing)
		EXPECT_TRUE(c == 161 || c == 163 || c == 165) << c;
}

TEST_F(QueenGameTest, WalkingThroughTheExitEntersTheNextRoom) {
	writeGame();
	createEngine();
	Point leftAt = { -1, -1 };
	int roomWhenLeaving = 0;
	_driver.setEveryWait([&] {
		if (_engine->logic() && _engine->logic()->currentRoom() == 1 && _engine->logic()->newRoom() == 2) {
			leftAt = joe();
			roomWhenLeaving = _engine->logic()->currentRoom();
		}
	});
	std::vector<byte> screen;
	play({
		clickAt({ 310, 100 }),
		idle([&] {
			screen.assign(_system.screen(), _system.screen() + 320 * 200);
			_driver.quit();
		}),
	});
	// Joe reached the exit's point before the room changed, then came in
	// at the lamp's walk-off and walked to the lamp.
	EXPECT_EQ(1, roomWhenLeaving);
	EXPECT_EQ(300, leftAt.x);
	EXPECT_EQ(120, leftAt.y);
	EXPECT_EQ(2, _engine->logic()->currentRoom());
	EXPECT_EQ(1, _engine->logic()->oldRoom());
	EXPECT_EQ(60, joe().x);
	EXPECT_EQ(120, joe().y);
	ASSERT_EQ(320u * 200u, screen.size());
	EXPECT_EQ(room2Pixel(200, 30), screen[30 * 320 + 200]);
	EXPECT_EQ(room2Pixel(5, 140), screen[140 * 320 + 5]);
}

TEST_F(QueenGameTest, OpeningTheDoorSetsTheStateAndJoeSaysItWithItsVoice) {
	struct Case {
		const char *name;
		byte compression;
		bool subtitles, speechMute;
		uint32 voiceMillis;  // how long the voice plays, 0 for none
		bool textShown;
	} const cases[] = {
		{ "raw", 0, true, false, 1000, true },
		{ "MP3", 1, true, false, 3200, true },
		{ "Ogg Vorbis", 2, true, false, 2000, true },
		{ "raw without subtitles", 0, false, false, 1000, false },
		// Without speech the subtitles are forced on.
		{ "speech muted", 0, false, true, 0, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Common::ConfigManager::instance().set("subtitles", c.subtitles, Common::ConfigManager::kTransientDomain);
		Common::ConfigManager::instance().set("speech_mute", c.speechMute, Common::ConfigManager::kTransientDomain);
		writeGame("CEM10", c.compression);
		createEngine();
		uint32 speechStart = 0, speechEnd = 0;
		bool textShown = false;
		int speechPeak = 0;
		_driver.setEveryWait([&] {
			for (int y = 0; y < 200; ++y)
				if (strstr(_engine->display()->textAt(y).c_str(), kDoorSays))
					textShown = true;
			if (!_engine->sound() || !_engine->sound()->isSpeechActive())
				return;
			if (!speechStart)
				speechStart = _system.getMillis();
			speechEnd = _system.getMillis();
			speechPeak = std::max(speechPeak, _driver.peak());
		});
		Point stood = { -1, -1 };
		int musicPeak = 0;
		std::vector<std::string> sentences;
		auto hover = [&](Point p) { _system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, p.x, p.y)); };
		auto sentence = [&] { sentences.push_back(_engine->display()->textAt(151).c_str()); };
		play({
			idle([&] { hover(kDoor); }),
			_driver.after(300, [&] {
				sentence();
				_driver.click(kVerbOpen.x, kVerbOpen.y);
			}),
			// Off the panel first: a pointer that leaves a verb for an object
			// within one frame leaves the bare verb on the line.
			_driver.after(300, [&] {
				sentence();
				hover({ 150, 20 });
			}),
			_driver.after(300, [&] { hover(kDoor); }),
			_driver.after(300, [&] {
				sentence();
				_driver.click(kDoor.x, kDoor.y);
			}),
			idle([&] {
				stood = joe();
				_driver.resetPeak();
			}),
			_driver.after(1000, [&] {
				musicPeak = _driver.peak();
				_driver.quit();
			}),
		});
		// The sentence line as the player built it.
		EXPECT_EQ((std::vector<std::string>{ "Walk to Door", "Open", "Open Door" }), sentences);
		// Joe walked to the door's point and the command ran.
		EXPECT_EQ(kDoorStand.x, stood.x);
		EXPECT_EQ(kDoorStand.y, stood.y);
		EXPECT_EQ(1, _engine->logic()->gameState(kSlotDoorOpened));
		EXPECT_EQ(1, Queen::StateWord::isOn(_engine->logic()->objectData(1)->state));
		// He said the description (as text when subtitles are on) while its
		// voice played through the mixer, for as long as the voice lasts.
		EXPECT_EQ(c.textShown, textShown);
		if (c.voiceMillis) {
			ASSERT_NE(0u, speechStart);
			EXPECT_NEAR((double)c.voiceMillis, (double)(speechEnd - speechStart), 250.0);
			EXPECT_GT(speechPeak, 500);
		} else {
			EXPECT_EQ(0u, speechStart);
		}
		// The door's song plays through the AdLib driver: song 1 starts
		// tune list 0, song 31 of the music file.
		Queen::PCSound *pc = dynamic_cast<Queen::PCSound *>(_engine->sound());
		ASSERT_NE(nullptr, pc);
		EXPECT_TRUE(pc->music()->isPlaying());
		EXPECT_EQ(31, pc->music()->currentSong());
		EXPECT_EQ(kDoorSong, pc->lastOverride());
		EXPECT_GT(musicPeak, 500);
		endEngine();
		_driver.setEveryWait(nullptr);
	}
}

TEST_F(QueenGameTest, TalkingToTheGuardRunsHisDialogue) {
	writeGame();
	createEngine();
	// Every text that appears, once, with who speaks (Joe's bob 0 or the
	// guard's bob 1 is nearest to it).
	std::vector<std::string> shown;
	std::vector<std::string> last(200);
	std::vector<std::string> panel;
	_driver.setEveryWait([&] {
		collectNewTexts(last, shown);
	});
	play({
		idle([&] { _driver.key('t', 't'); }),  // the "talk to" key
		_driver.after(300, [&] { _system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 150, 20)); }),
		_driver.after(300, [&] { _driver.click(180, 80); }),
		// The options on the panel: "Ask" in its first row.
		{ [&] { return _engine->display()->textAt(166) == "Leave"; },
			[&] {
				panel.push_back(_engine->display()->textAt(156).c_str());
				panel.push_back(_engine->display()->textAt(166).c_str());
				_driver.click(50, 160);
			} },
		quit(),
	});
	EXPECT_EQ((std::vector<std::string>{ "Ask", "Leave" }), panel);
	// Joe's opening, the guard's answer, the chosen option, the guard's line
	// of level 2 and Joe's only answer there.
	std::vector<std::string> lines;
	for (const std::string &t : shown)
		if (t != "Ask" && t != "Leave")
			lines.push_back(t);
	EXPECT_EQ((std::vector<std::string>{ "Hi.", "Hello there.", "Ask.", "About that.", "Thanks." }), lines);
	EXPECT_EQ(1, _engine->logic()->gameState(kSlotGuardTalked));
	EXPECT_EQ(1, _engine->logic()->gameState(kSlotGuardAsked));
	EXPECT_TRUE(_engine->logic()->talkSelected(3)->hasTalkedTo);
	// Joe went to the guard's point; the guard stands at his place again.
	EXPECT_EQ(150, joe().x);
	EXPECT_EQ(120, joe().y);
	EXPECT_EQ(180, _engine->graphics()->bob(1)->x);
	EXPECT_EQ(130, _engine->graphics()->bob(1)->y);
	EXPECT_FALSE(_engine->display()->fullscreen());
}

TEST_F(QueenGameTest, APersonOnBobTwoStaysWhileAnyoneSpeaks) {
	// The guard stands on bob 2, where a talking head would be shown.
	writeGame("CEM10", 0, 2);
	createEngine();
	std::vector<std::string> goneDuring;
	_driver.setEveryWait([&] {
		if (!_engine->graphics() || _engine->logic()->currentRoom() != 1)
			return;
		for (int y = 0; y < 150; ++y) {
			const std::string t = _engine->display()->textAt(y).c_str();
			if (!t.empty() && !_engine->graphics()->bob(2)->active)
				goneDuring.push_back(t);
		}
	});
	play({
		// Joe's reply to "look at", then the guard's conversation up to its
		// options, which the last step leaves.
		idle([&] { _driver.key('l', 'l'); }),
		_driver.after(300, [&] { _driver.click(180, 80); }),
		idle([&] { _driver.key('t', 't'); }),
		_driver.after(300, [&] { _driver.click(180, 80); }),
		_driver.when([&] { return _engine->display()->textAt(166) == "Leave"; }, [&] { _driver.click(50, 170); }),
		quit(),
	});
	EXPECT_TRUE(goneDuring.empty()) << "the guard vanished while \"" << goneDuring[0] << "\" was shown";
	EXPECT_TRUE(_engine->graphics()->bob(2)->active);
	// He is on the screen: his bank's colours (201 to 220) at his place.
	bool guardShown = false;
	for (int y = 100; y <= 130; ++y)
		for (int x = 175; x <= 185; ++x)
			guardShown |= _system.screenPixel(x, y) > 200 && _system.screenPixel(x, y) <= 220;
	EXPECT_TRUE(guardShown);
}

TEST_F(QueenGameTest, EscapeEndsTheDialogueAndJoeSaysSo) {
	// No scene that allows quitting runs first in either case: this game has
	// none, and a loaded game starts without one.
	struct Case {
		const char *name;
		bool loaded;
	} const cases[] = { { "a new game", false }, { "a game loaded after a restart", true } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		writeGame();
		if (c.loaded) {
			createEngine();
			play({ clickAt({ 250, 120 }), idle([&] { _driver.key(Common::KEYCODE_F11); }), quit() });
			endEngine();
			Common::ConfigManager::instance().set("save_slot", 0, Common::ConfigManager::kTransientDomain);
		}
		createEngine();
		Common::ConfigManager::instance().removeKey("save_slot", Common::ConfigManager::kTransientDomain);
		bool guardSpoke = false;
		std::vector<std::string> shown;
		std::vector<std::string> last(200);
		bool goodbyeVoiced = false;
		_driver.setEveryWait([&] {
			collectNewTexts(last, shown);
			// Of Joe's and the guard's lines only the goodbye has a voice file.
			if (!shown.empty() && shown.back() == "Response 15" && _engine->sound()->isSpeechActive())
				goodbyeVoiced = true;
		});
		play({
			// A right click takes the guard's default verb, "talk to".
			clickAt({ 150, 20 }),
			idle([&] { _driver.click(180, 80, true); }),
			_driver.when([&] { return !shown.empty() && shown.back() == "Hello there."; },
			             [&] {
				             guardSpoke = true;
				             _driver.key(Common::KEYCODE_ESCAPE, 27);
			             }),
			quit(),
		});
		EXPECT_TRUE(guardSpoke);
		// The guard's line was cut and no options came; Joe closed with
		// reply 15, in his voice for it.
		EXPECT_EQ((std::vector<std::string>{ "Hi.", "Hello there.", "Response 15" }), shown);
		EXPECT_TRUE(goodbyeVoiced);
		EXPECT_FALSE(_engine->logic()->talkSelected(3)->hasTalkedTo);
		EXPECT_EQ(0, _engine->logic()->gameState(kSlotGuardAsked));
		EXPECT_FALSE(_engine->input()->talkQuit());
		EXPECT_EQ(Queen::WALK_NORMAL, _engine->logic()->joeWalk());
		// Quitting is allowed only while the talk lasts.
		EXPECT_FALSE(_engine->input()->canQuit());
		_driver.setEveryWait(nullptr);
		endEngine();
	}
}

TEST_F(QueenGameTest, PickingUpTheLampPutsItInTheInventory) {
	writeGame();
	createEngine();
	std::vector<byte> screen;
	std::string hoverAfter;
	play({
		clickAt({ 310, 100 }),  // to room 2
		idle([&] { _driver.key('p', 'p'); }),
		_driver.after(300, [&] { _system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 200, 20)); }),
		_driver.after(300, [&] { _driver.click(60, 60); }),
		idle([&] {
			screen.assign(_system.screen(), _system.screen() + 320 * 200);
			_system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 200, 20));
		}),
		_driver.after(300, [&] { _system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, 60, 60)); }),
		_driver.after(300, [&] {
			hoverAfter = _engine->display()->textAt(151).c_str();
			_driver.quit();
		}),
	});
	EXPECT_EQ(2, _engine->logic()->currentRoom());
	// The lamp left the room: no name, no zone to point at any more.
	EXPECT_EQ(0, _engine->logic()->objectData(4)->name);
	EXPECT_EQ("", hoverAfter);
	// The panel shows the lamp first (a square of colour 222), then the key.
	EXPECT_EQ(2, _engine->logic()->inventoryItem(0));
	EXPECT_EQ(1, _engine->logic()->inventoryItem(1));
	ASSERT_EQ(320u * 200u, screen.size());
	EXPECT_EQ(222, screen[(150 + 14 + 16) * 320 + 182 + 16]);
	EXPECT_EQ(221, screen[(150 + 14 + 16) * 320 + 182 + 35 + 16]);
	// An empty slot is cleared to the panel's background ink.
	EXPECT_EQ(_engine->display()->getInkColor(Queen::INK_BG_PANEL), screen[(150 + 14 + 16) * 320 + 252 + 16]);
}

TEST_F(QueenGameTest, MusicStartsAtTheConfiguredVolume) {
	// Songs that set their channels' volume and songs that leave the
	// channels' own: the setting scales both from the first note.
	for (bool songsSetVolume : { true, false }) {
		SCOPED_TRACE(songsSetVolume ? "songs set the volume" : "songs leave the volume");
		std::vector<Entry> entries = gameEntries("CEM10", 0);
		for (Entry &e : entries)
			if (e.name == "AQ.RL")
				e.data = musicFile(40, songsSetVolume);
		std::map<int, int> peaks;
		for (int volume : { 0, 128, 255 }) {
			SCOPED_TRACE(volume);
			Common::ConfigManager::instance().set("music_volume", volume, Common::ConfigManager::kTransientDomain);
			_game.writeRebuilt("CEM10", entries, 0);
			createEngine();
			play({
				idle([&] {
					_engine->sound()->playSong(kDoorSong);
					_driver.resetPeak();
				}),
				_driver.after(1000, [&] {
					peaks[volume] = _driver.peak();
					_driver.quit();
				}),
			});
			endEngine();
		}
		// 0 is silence (the synthesizer's floor lies 47 dB down); half the
		// volume is a quarter of the level, as MIDI volume goes (-12 dB).
		EXPECT_GT(peaks[255], 5000);
		EXPECT_LT(peaks[0], peaks[255] / 100);
		EXPECT_NEAR(0.25, (double)peaks[128] / peaks[255], 0.08) << peaks[128] << " of " << peaks[255];
	}
}

TEST_F(QueenGameTest, QuickSaveAndQuickLoadKeysRestoreTheGame) {
	Common::ConfigManager::instance().set("autosave_period", 5, Common::ConfigManager::kTransientDomain);
	writeGame();
	createEngine();
	Point beforeLoad = { -1, -1 };
	Queen::QueenEngine::SaveHeader header;
	memset(&header, 0, sizeof(header));
	play({
		clickAt({ 250, 120 }),
		idle([&] {
			_engine->logic()->gameState(7, 42);
			_driver.key(Common::KEYCODE_F11);
		}),
		idle([&] {
			delete _engine->readSaveHeader(0, &header);
			_engine->logic()->gameState(7, 0);
			_driver.click(40, 30);
		}),
		idle([&] {
			beforeLoad = joe();
			_driver.key(Common::KEYCODE_F6);
		}),
		quit(),
	});
	EXPECT_STREQ("Quicksave", header.description);
	EXPECT_EQ((uint32)Queen::QueenEngine::SAVESTATE_CUR_VER, header.version);
	EXPECT_EQ(40, beforeLoad.x);
	EXPECT_EQ(30, beforeLoad.y);
	// The load put Joe back where he stood at the save, with the game state
	// of that moment, in the room entered again.
	EXPECT_EQ(250, joe().x);
	EXPECT_EQ(120, joe().y);
	EXPECT_EQ(42, _engine->logic()->gameState(7));
	EXPECT_EQ(1, _engine->logic()->currentRoom());
	FILE *f = fopen(_saves.file("queen.s00").c_str(), "rb");
	EXPECT_NE(nullptr, f);
	if (f)
		fclose(f);
	// The run was long enough for an autosave, which has its own file.
	Queen::QueenEngine::SaveHeader autosave;
	delete _engine->readSaveHeader(Queen::QueenEngine::SLOT_AUTOSAVE, &autosave);
	EXPECT_STREQ("Autosave", autosave.description);
	f = fopen(_saves.file("queen.asd").c_str(), "rb");
	EXPECT_NE(nullptr, f);
	if (f)
		fclose(f);

	// A new run told to start from slot 0 starts where the save was made.
	endEngine();
	Common::ConfigManager::instance().set("save_slot", 0, Common::ConfigManager::kTransientDomain);
	createEngine();
	Point started = { -1, -1 };
	int16 state = 0;
	play({
		idle([&] {
			started = joe();
			state = _engine->logic()->gameState(7);
			_driver.quit();
		}),
	});
	EXPECT_EQ(250, started.x);
	EXPECT_EQ(120, started.y);
	EXPECT_EQ(42, state);
}


TEST_F(QueenGameTest, TheJournalSavesAndLoadsThroughTheEngine) {
	writeGame();
	createEngine();
	_engine->input()->fastMode(true);
	_engine->logic()->startGame();
	_engine->runMainLoopPass();  // enters room 1
	ASSERT_EQ(1, _engine->logic()->currentRoom());
	_engine->runFrame(false);
	const std::vector<byte> roomBefore(_system.screen(), _system.screen() + 320 * 150);
	_engine->logic()->gameState(9, 77);
	QueenFixture::ScriptedEvents events;

	// Slot 4 of page 1: make an entry, type its name, Enter.
	const Point slot4 = { 200, 10 + 13 * 4 }, makeEntry = { 50, 70 }, review = { 50, 20 }, yes = { 50, 70 };
	events.click(slot4.x, slot4.y);
	events.click(makeEntry.x, makeEntry.y);
	events.type("At the door\r");
	_system.setEventManager(&events);
	{
		Queen::Journal journal(_engine, &_system);
		journal.open();
	}
	_system.setEventManager(nullptr);
	Queen::QueenEngine::SaveHeader header;
	delete _engine->readSaveHeader(4, &header);
	EXPECT_STREQ("At the door", header.description);
	EXPECT_EQ(0, _engine->logic()->newRoom());
	// Closing the journal showed the room again as it was: its picture
	// without the journal's bobs, and its zones (the door's among them)
	// instead of the journal's.
	_engine->runFrame(false);
	int mismatches = 0;
	for (int y = 0; y < 150; ++y)
		for (int x = 0; x < 320; ++x)
			mismatches += _system.screenPixel(x, y) != roomBefore[y * 320 + x];
	EXPECT_EQ(0, mismatches);
	EXPECT_EQ(1, _engine->grid()->findZoneForPos(Queen::GS_ROOM, kDoor.x, kDoor.y));
	EXPECT_EQ(5, _engine->grid()->findZoneForPos(Queen::GS_ROOM, 250, 120));  // area 2

	// Later the state changed; reviewing the entry brings it back and asks
	// for the saved room.
	_engine->logic()->gameState(9, 1);
	events.click(slot4.x, slot4.y);
	events.click(review.x, review.y);
	events.click(yes.x, yes.y);
	_system.setEventManager(&events);
	{
		Queen::Journal journal(_engine, &_system);
		journal.open();
	}
	_system.setEventManager(nullptr);
	EXPECT_TRUE(events.queue.empty());
	EXPECT_EQ(77, _engine->logic()->gameState(9));
	EXPECT_EQ(1, _engine->logic()->newRoom());
}

TEST_F(QueenGameTest, TheJournalKeyOpensTheJournalDuringPlay) {
	writeGame();
	createEngine();
	auto type = [this](const char *line) {
		for (const char *p = line; *p; ++p)
			_driver.key((uint8)*p, (uint8)*p);
		_driver.key(Common::KEYCODE_RETURN, 13);
	};
	uint16 roomAfter = 0;
	// F1 becomes the journal verb; the command hands it to the logic,
	// which opens the journal. Slot 4, make an entry, name it, close.
	play({
		idle([&] { _driver.key(Common::KEYCODE_F1); }),
		_driver.after(1000, [&] { _driver.click(200, 10 + 13 * 4); }),
		_driver.after(300, [&] { _driver.click(50, 70); }),
		_driver.after(300, [&] { type("By key"); }),
		_driver.after(300, [&] { _driver.key(Common::KEYCODE_ESCAPE, 27); }),
		idle([&] {
			roomAfter = _engine->logic()->currentRoom();
			_driver.quit();
		}),
	});
	Queen::QueenEngine::SaveHeader header;
	delete _engine->readSaveHeader(4, &header);
	EXPECT_STREQ("By key", header.description);
	EXPECT_EQ(1, roomAfter);
}

TEST_F(QueenGameTest, TheConsoleAnswersAndChangesTheRoom) {
	_system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	writeGame();
	createEngine();
	auto type = [this](const char *line) {
		for (const char *p = line; *p; ++p)
			_driver.key((uint8)*p, (uint8)*p);
		_driver.key(Common::KEYCODE_RETURN, 13);
	};
	std::vector<byte> screen;
	play({
		idle([&] { _driver.key('d', 'd', Common::KBD_CTRL); }),
		_driver.after(500, [&] { type("gs 5 7"); }),
		_driver.after(300, [&] { type("room 2"); }),
		idle([&] {
			screen.assign(_system.screen(), _system.screen() + 320 * 200);
			_driver.quit();
		}),
	});
	EXPECT_EQ(7, _engine->logic()->gameState(5));
	EXPECT_EQ(2, _engine->logic()->currentRoom());
	EXPECT_EQ(1, _engine->logic()->oldRoom());
	GUI::ConsoleDialog *console = static_cast<Queen::Debugger *>(_engine->getDebugger())->console();
	std::string text;
	for (int l = 0; l <= console->currentLine(); ++l)
		text += std::string(console->bufferLine(l).c_str()) + "\n";
	EXPECT_NE(std::string::npos, text.find("GAMESTATE[5] was 0 now 7")) << text;
	ASSERT_EQ(320u * 200u, screen.size());
	// The room's picture everywhere but where Joe stands: the console's
	// room command puts him at the room's first object, the lamp at
	// (60, 120), and his 8x24 frame hangs from that point.
	EXPECT_EQ(60, joe().x);
	EXPECT_EQ(120, joe().y);
	int mismatches = 0, joePixels = 0;
	for (int y = 0; y < 150; ++y)
		for (int x = 0; x < 320; ++x) {
			const bool onJoe = x >= 56 && x < 64 && y >= 96 && y < 120;
			if (onJoe)
				joePixels += screen[y * 320 + x] != room2Pixel(x, y);
			else
				mismatches += screen[y * 320 + x] != room2Pixel(x, y);
		}
	EXPECT_EQ(0, mismatches);
	EXPECT_EQ(8 * 24, joePixels);
}

} // namespace
