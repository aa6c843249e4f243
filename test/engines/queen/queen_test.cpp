/*
 * Runs the whole Queen engine on game directories built for each test, and checks detection,
 * startup, room changes, frame timing, settings and saving. The usual path is to write a game into
 * _game, set the configuration, start the engine, then drive it by single main loop passes or
 * frames and look at its state. Time comes from the test system's clock, which the tests can move
 * themselves, so waits can be checked to the millisecond. The configuration is one shared
 * instance, so values have to be in place before the code that reads them runs.
 */
#include <gtest/gtest.h>

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/fs.h"
#include "common/savefile.h"
#include "engines/queen/command.h"
#include "engines/queen/display.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "test/engines/queen/fixture.h"

#include <memory>
#include <string>
#include <vector>

namespace Queen {
EnginePluginRecord *registerPlugin();
}

using namespace QueenFixture;

namespace {

class QueenEngineTest : public QueenTestBase {
protected:
	GameList detect() { return detect(_game); }
	GameList detect(const QueenGameDir &game) {
		// The caller owns the record; it is freed on return, after _df has produced the list.
		std::unique_ptr<EnginePluginRecord> record(Queen::registerPlugin());
		FilesystemNodeList files;
		FilesystemNode(Common::String(game.path().c_str())).listDir(files, FilesystemNode::kListAll);
		return record->_df(files);
	}
};

TEST_F(QueenEngineTest, PluginRecordNamesTheGame) {
	std::unique_ptr<EnginePluginRecord> record(Queen::registerPlugin());
	EXPECT_STREQ("Zizare vo ved Erudid Evizi", record->_name);
	ASSERT_EQ(1u, record->_games.size());
	EXPECT_STREQ("queen", record->_games[0].gameid().c_str());
	// Lookup by id ignores case, and the id of another game gives an entry with an empty gameid
	// instead of an error.
	EXPECT_STREQ("queen", record->_qf("QUEEN").gameid().c_str());
	EXPECT_STREQ("Zizare vo ved Erudid Evizi", record->_qf("Queen").description().c_str());
	EXPECT_TRUE(record->_qf("sky").gameid().empty());

	Engine *engine = nullptr;
	// The factory hands over a new engine through the pointer, and the caller has to delete it.
	// The engine is only created here, not started.
	EXPECT_EQ(kPluginNoError, record->_ef(&_system, &engine));
	ASSERT_NE(nullptr, engine);
	delete engine;
}

TEST_F(QueenEngineTest, DetectionGivesTheReleaseKindAndLanguage) {
	struct Case {
		const char *file;
		const char *version;  // rebuilt; null for a published file of the size
		uint32 size;
		const char *description;
		const char *language;
	} const cases[] = {
		{ "queen.1c", "PEM10", 0, "Zizare vo ved Erudid Evizi (Floppy/DOS/English)", "en" },
		{ "QUEEN.1C", "CGM10", 0, "Zizare vo ved Erudid Evizi (Talkie/DOS/German)", "de" },
		{ "queen.1", nullptr, 3724538, "Zizare vo ved Erudid Evizi (Demo/DOS/English)", "en" },
		{ "queen.1", nullptr, 1915913, "Zizare vo ved Erudid Evizi (Interview/DOS/English)", "en" },
		{ "queen.1", nullptr, 597032, "Zizare vo ved Erudid Evizi (Interview/Amiga/English)", "en" },
		{ "queen.1", nullptr, 22240013, "Zizare vo ved Erudid Evizi (Floppy/DOS/German)", "de" },
		{ "queen.1", nullptr, 190730602, "Zizare vo ved Erudid Evizi (Talkie/DOS/Spanish)", "es" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.description);
		QueenGameDir game;
		// A rebuilt game is recognised with its version string and no listed size, while a sparse
		// one has only its name and size to go by. Each case gets its own directory, so earlier
		// files cannot add a second match.
		if (c.version)
			game.writeRebuilt(c.version, {}, 0, c.file);
		else
			game.writeSparse(c.file, c.size);
		GameList games = detect(game);
		// This has to stop the test, because the lines below index the first entry.
		ASSERT_EQ(1u, games.size());
		EXPECT_STREQ("queen", games[0].gameid().c_str());
		EXPECT_STREQ(c.description, games[0].description().c_str());
		EXPECT_STREQ(c.language, games[0].getVal("language").c_str());
	}
}

TEST_F(QueenEngineTest, DetectionFindsTheGameOnceAndSkipsOtherFiles) {
	_game.writeRebuilt("PEM10", {}, 0, "queen.1c");
	_game.writeSparse("queen.1", 190787021);
	_game.writeSparse("queen.2", 22677657);
	EXPECT_EQ(1u, detect().size());

	QueenGameDir other;
	other.writeSparse("queen.1", 1000);  // no release has that size
	// This is the size queen.2 has in the first directory, so a size match under an unrelated name
	// must not count as the game.
	other.writeSparse("other.1", 22677657);
	EXPECT_EQ(0u, detect(other).size());
}

TEST_F(QueenEngineTest, StartsAndShowsTheRoom) {
	std::unique_ptr<Queen::QueenEngine> engine(startEngine());
	Queen::Logic *logic = engine->logic();
	// This only requests the room. The next pass enters it and sets the request back to 0, and the
	// pass after that draws it.
	logic->newRoom(1);
	engine->runMainLoopPass();  // enters the room
	EXPECT_EQ(1, logic->currentRoom());
	EXPECT_EQ(0, logic->newRoom());
	engine->runMainLoopPass();  // one frame

	// The room's rows over the panel (still empty) at the bottom.
	uint32 checksum = 0, expected = 0;
	// Both sums fold the pixels in the same order and wrap at 32 bits, so one comparison covers
	// all 64000 pixels and also notices swapped ones. Rows 150 to 199 are expected to be colour 0.
	for (int y = 0; y < 200; ++y)
		for (int x = 0; x < 320; ++x) {
			checksum = checksum * 31 + _system.screenPixel(x, y);
			expected = expected * 31 + (y < 150 ? roomPixel(x, y) : 0);
		}
	EXPECT_EQ(expected, checksum);
	// The room's colours, faded all the way in.
	const byte *pal = _system.palette();
	// Palette entries are four bytes apart. The picture's palette gives colour 100 as (100, 255 -
	// 100, 100 / 2), and a fade stopped early would leave lower values.
	EXPECT_EQ(100, pal[100 * 4 + 0]);
	EXPECT_EQ(155, pal[100 * 4 + 1]);
	EXPECT_EQ(50, pal[100 * 4 + 2]);
}

TEST_F(QueenEngineTest, MainLoopPassesChangeRoomsRunActionsOrWaitAFrame) {
	std::vector<Entry> entries = defaultEntries("PEM10");
	entries.push_back({ "ROOM2.PCX", pcxPicture(320, 150) });
	_game.writeRebuilt("PEM10", entries);
	std::unique_ptr<Queen::QueenEngine> engine(startEngineOnWrittenGame());
	Queen::Logic *logic = engine->logic();
	logic->newRoom(1);
	engine->runMainLoopPass();
	// Switched on so that the check after the pass shows that changing rooms turns it off again.
	engine->display()->fullscreen(true);
	logic->newRoom(2);
	uint32 before = _system.getMillis();
	engine->runMainLoopPass();
	EXPECT_EQ(1, logic->oldRoom());
	EXPECT_EQ(2, logic->currentRoom());
	EXPECT_EQ(0, logic->newRoom());
	EXPECT_FALSE(engine->display()->fullscreen());

	// A pass that runs the chosen action runs the command: a sentence that no
	// command matches gets Joe's refusal, which he speaks.
	logic->joeWalk(Queen::WALK_EXECUTE);
	engine->command()->state().selectedAction = Queen::VERB_OPEN;
	engine->runMainLoopPass();
	EXPECT_EQ(Queen::WALK_SPEAK, logic->joeWalk());

	// With a finished walk and no new room, the pass goes back to normal and runs a frame, which
	// is why the clock has to move.
	logic->joeWalk(Queen::WALK_MOVE);
	before = _system.getMillis();
	engine->runMainLoopPass();
	EXPECT_EQ(Queen::WALK_NORMAL, logic->joeWalk());
	EXPECT_GT(_system.getMillis(), before);
}

TEST_F(QueenEngineTest, AFrameLastsAtLeastTheFramePeriod) {
	std::unique_ptr<Queen::QueenEngine> engine(startEngine());
	// This frame gives the period a starting point. The two measured after it take 200 to 210 ms
	// together, so about 100 ms each.
	engine->runFrame(false);
	uint32 start = _system.getMillis();
	engine->runFrame(false);
	engine->runFrame(false);
	EXPECT_GE(_system.getMillis() - start, 200u);
	EXPECT_LE(_system.getMillis() - start, 210u);
	// A frame that took longer than the period still waits a little.
	_system.advanceMillis(500);
	// Read after the 500 ms jump, so that only the frame's own wait of 1 ms is measured.
	start = _system.getMillis();
	engine->runFrame(false);
	EXPECT_EQ(start + 1, _system.getMillis());
}

TEST_F(QueenEngineTest, TalkSpeedSettings) {
	// Stored values 0 to 255 spread over 4 to 100 and are rounded: 21 * 96 / 255 is about 7.9,
	// which becomes 8, and 4 + 8 = 12. Cutting off the fraction would give 11.
	struct Case {
		int stored;
		int internal;
	} const cases[] = { { 0, 4 }, { 255, 100 }, { 21, 12 }, { 128, 52 } };
	std::unique_ptr<Queen::QueenEngine> engine(startEngine());
	for (const Case &c : cases) {
		SCOPED_TRACE(c.stored);
		Common::ConfigManager::instance().set("talkspeed", c.stored);
		engine->loadSettings();
		EXPECT_EQ(c.internal, engine->talkSpeed());
	}
	engine->talkSpeed(12);
	// Storing is the inverse: (12 - 4) * 255 / 96 is 21.25, stored as 21, which loads as 12 again.
	// A speed therefore survives saving and loading.
	engine->storeSettings();
	EXPECT_EQ(21, Common::ConfigManager::instance().getInt("talkspeed"));
	// 2 and 101 lie just outside the range at either end, and normalising pulls them to the
	// nearest limit.
	engine->talkSpeed(2);
	engine->normaliseSettings();
	EXPECT_EQ(4, engine->talkSpeed());
	engine->talkSpeed(101);
	engine->normaliseSettings();
	EXPECT_EQ(100, engine->talkSpeed());
}

TEST_F(QueenEngineTest, SubtitlesAreForcedWithoutSpeech) {
	struct Case {
		const char *version;
		bool speechMute;
		bool subtitles;
		bool speech;
	} const cases[] = {
		{ "CEM10", false, false, true },
		{ "CEM10", true, true, false },
		{ "PE100", false, true, false },  // the demo has no speech
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + (c.speechMute ? " muted" : ""));
		const bool demo = std::string(c.version) == "PE100";
		// The demo's QUEEN.JAS holds its version string at another offset, so the file has to be
		// built to suit the version.
		_game.writeRebuilt(c.version, { { "QUEEN.JAS", jasFile(c.version, demo ? 72104 : kJasVersionOffset) }, { "QUEEN2.JAS", textFile() } });
		Common::ConfigManager::instance().set("speech_mute", c.speechMute);
		// Subtitles are off in the configuration, so a true value in the engine can only come from
		// the missing speech.
		Common::ConfigManager::instance().set("subtitles", false);
		std::unique_ptr<Queen::QueenEngine> engine(startEngineOnWrittenGame());
		EXPECT_EQ(c.subtitles, engine->subtitles());
		EXPECT_EQ(c.speech, engine->sound()->speechOn());
		EXPECT_EQ(!demo, engine->saveAllowed());
	}
}

TEST_F(QueenEngineTest, StoredSettingsComeFromTheSound) {
	std::unique_ptr<Queen::QueenEngine> engine(startEngine());
	// The sound object holds what is on and the configuration holds what is muted, so each value
	// is inverted when stored. The mix of on and off would show a swapped pair.
	engine->sound()->musicToggle(false);
	engine->sound()->sfxToggle(true);
	engine->sound()->speechToggle(false);
	engine->storeSettings();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	EXPECT_TRUE(conf.getBool("music_mute"));
	EXPECT_FALSE(conf.getBool("sfx_mute"));
	EXPECT_TRUE(conf.getBool("speech_mute"));
	EXPECT_EQ(engine->sound()->getVolume(), conf.getInt("music_volume"));
}

TEST_F(QueenEngineTest, SavingIsAllowedOutsideCutawaysOfTheFullGame) {
	std::unique_ptr<Queen::QueenEngine> engine(startEngine());
	EXPECT_TRUE(engine->saveAllowed());
	engine->input()->cutawayRunning(true);
	EXPECT_FALSE(engine->saveAllowed());
}

// Saved games that are never there; it counts the slots asked for.
class CountingSaves : public Common::SaveFileManager {
public:
	Common::OutSaveFile *openForSaving(const char *) override { return nullptr; }
	// Recording the name before failing shows which slot was tried, and the null result lets the
	// engine carry on without a saved game.
	Common::InSaveFile *openForLoading(const char *name) override {
		opened.push_back(name);
		return nullptr;
	}
	void listSavefiles(const char *, bool *marks, int num) override {
		for (int i = 0; i < num; ++i)
			marks[i] = false;
	}
	std::vector<std::string> opened;
};

TEST_F(QueenEngineTest, AStartSlotIsLoadedOnlyWhereSavingIsAllowed) {
	struct Case {
		const char *version;
		uint32 jasVersionOffset;
		bool loads;
	} const cases[] = {
		{ "PEM10", kJasVersionOffset, true },
		{ "PE100", 72104, false },  // the demo saves nothing and loads nothing
	};
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		std::vector<Entry> entries = defaultEntries(c.version);
		entries[0] = { "QUEEN.JAS", jasFile(c.version, c.jasVersionOffset) };
		_game.writeRebuilt(c.version, entries);
		CountingSaves saves;
		_system.setSavefileManager(&saves);
		// The configuration outlives the loop pass, so this key is removed again below; otherwise
		// the slot would carry over to the next case.
		conf.set("save_slot", 3, Common::ConfigManager::kTransientDomain);
		{
			// The inner scope destroys the engine while the save manager it was given is still
			// installed and alive.
			std::unique_ptr<Queen::QueenEngine> engine(startEngineOnWrittenGame());
			engine->input()->fastMode(true);
			Queen::QueenEngine *running = engine.get();
			// go() returns only once the game quits, so the hook asks for that from inside a
			// delay.
			_system.setDelayHook([running](uint) { running->quitGame(); });
			EXPECT_EQ(0, engine->go());
			// The hook holds a plain pointer to the engine, so it has to be gone before the engine
			// is destroyed.
			_system.setDelayHook(nullptr);
		}
		_system.setSavefileManager(nullptr);
		conf.removeKey("save_slot", Common::ConfigManager::kTransientDomain);
		EXPECT_EQ(c.loads ? std::vector<std::string>{ "queen.s03" } : std::vector<std::string>{}, saves.opened);
	}
}

TEST_F(QueenEngineTest, TheScreenBlanksOnlyOutsideCutawaysAfterFiveIdleMinutes) {
	std::unique_ptr<Queen::QueenEngine> engine(startEngine());
	engine->input()->fastMode(true);
	engine->input()->cutawayRunning(true);
	// The idle time is brought to its limit while the cutaway runs, so the next frame meets every
	// condition for blanking except that one.
	while (engine->input()->idleTime() < (uint32)Queen::Input::IDLE_TIME_MAX)
		engine->input()->delay(10);
	const uint32 before = _system.getMillis();
	engine->runFrame(false);
	// A frame in fast mode, no blanker.
	EXPECT_LE(_system.getMillis() - before, 10u);

	// Outside the cutaway the blanker runs until an event comes; the
	// picture is shown whole again afterwards.
	engine->input()->cutawayRunning(false);
	const int delays = _system.delayCount();
	// The event has to be queued before the frame starts, because runFrame does not return while
	// the blanker waits for one.
	_system.pushEventAfterDelays(50, TestSystem::mouseEvent(Common::kEventMouseMove, 3, 3));
	engine->runFrame(false);
	// Since the event comes only after 50 delays, a frame that lasted that long must have been
	// held by the blanker.
	EXPECT_GE(_system.delayCount() - delays, 50);
	EXPECT_EQ(0u, engine->input()->idleTime());
}

} // namespace
