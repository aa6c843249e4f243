#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/timer.h"
#include "engines/queen/command.h"
#include "engines/queen/debug.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/journal.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/scene_game.h"

#include <string>
#include <vector>

using namespace QueenScene;

namespace {

// Events that arrive once the manual clock has gone that far, delivered by
// the system's 10 ms timer while the engine waits.
struct ScriptedEvents {
	TestSystem *system;
	uint32 start;
	std::vector<std::pair<uint32, Common::Event>> events;
	size_t next;

	static void deliver(void *ref) {
		ScriptedEvents *s = (ScriptedEvents *)ref;
		while (s->next < s->events.size() && s->system->getMillis() - s->start >= s->events[s->next].first)
			s->system->pushEvent(s->events[s->next++].second);
	}
};

class QueenLogicVariantTest : public SceneTest {
protected:
	void TearDown() override {
		if (_scripted)
			_system.getTimerManager()->removeTimerProc(&ScriptedEvents::deliver);
		SceneTest::TearDown();
	}

	void script(std::vector<std::pair<uint32, Common::Event>> events) {
		if (_scripted)
			_system.getTimerManager()->removeTimerProc(&ScriptedEvents::deliver);
		_script = { &_system, _system.getMillis(), events, 0 };
		_scripted = _system.getTimerManager()->installTimerProc(&ScriptedEvents::deliver, 10000, &_script);
	}

	// The room entry of the current room; the cutaways it asked for.
	std::vector<std::string> enterRoom(uint16 room) {
		logic()->currentRoom(room);
		testing::internal::CaptureStderr();
		logic()->enterNewRoom();
		return cutawaysAskedFor(testing::internal::GetCapturedStderr());
	}

	ScriptedEvents _script;
	bool _scripted = false;
};

typedef std::vector<std::string> Names;

TEST_F(QueenLogicVariantTest, FeatureBitsChooseTheVariant) {
	struct Case {
		const char *version;
		const char *variant;
	} const cases[] = {
		{ "PEM10", "game" }, { "CEM10", "game" }, { "aEM10", "game" }, { "PE100", "demo" }, { "PEint", "interview" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		start(c.version, SceneTables::small(8));
		Queen::Logic *l = logic();
		const char *found = dynamic_cast<Queen::LogicDemo *>(l) ? "demo"
		                    : dynamic_cast<Queen::LogicInterview *>(l) ? "interview"
		                    : dynamic_cast<Queen::LogicGame *>(l) ? "game" : "none";
		EXPECT_STREQ(c.variant, found);
	}
}

TEST_F(QueenLogicVariantTest, GameIntroductionPlaysItsCutawaysOnce) {
	struct Case {
		const char *version;
		bool altIntro;
		Names cutaways;
	} const cases[] = {
		{ "CEM10", true, { "COPY.CUT", "CLOGO.CUT", "CINTR.CUT", "CRED.CUT", "C70D.CUT" } },
		{ "CEM10", false, { "COPY.CUT", "CLOGO.CUT", "CDINT.CUT", "CRED.CUT", "C70D.CUT" } },
		// The floppy release has no alternative introduction.
		{ "PEM10", true, { "COPY.CUT", "CLOGO.CUT", "CDINT.CUT", "CRED.CUT", "C70D.CUT" } },
		{ "aEM10", true, { "COPY.CUT", "CLOGO.CUT", "CRED.CUT", "C70D.CUT" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.version) + (c.altIntro ? " alt_intro" : ""));
		Common::ConfigManager::instance().set("alt_intro", c.altIntro);
		start(c.version, SceneTables::game());
		EXPECT_EQ(c.cutaways, enterRoom(95));
		EXPECT_EQ(73, logic()->currentRoom());
		EXPECT_EQ(1, logic()->gameState(117));
		// Once over, room 95 is a room like any other.
		EXPECT_EQ(Names(), enterRoom(95));
		EXPECT_EQ(95, logic()->currentRoom());
	}
}

TEST_F(QueenLogicVariantTest, DemoIntroductionIsShorter) {
	start("PE100", SceneTables::small(100));
	EXPECT_EQ(Names({ "CLOGO.CUT", "C70D.CUT" }), enterRoom(95));
	EXPECT_EQ(73, logic()->currentRoom());
	EXPECT_EQ(1, logic()->gameState(117));
	EXPECT_EQ(Names(), enterRoom(95));
	EXPECT_EQ(Names(), enterRoom(7));  // no panorama in the demo
	EXPECT_EQ(7, logic()->currentRoom());
}

TEST_F(QueenLogicVariantTest, InterviewOpensInRoom6) {
	start("PEint", SceneTables::small(8));
	EXPECT_EQ(Names({ "START.CUT" }), enterRoom(2));
	EXPECT_EQ(6, logic()->currentRoom());
	EXPECT_EQ(1, logic()->gameState(2));
	EXPECT_EQ(Names(), enterRoom(2));
	EXPECT_EQ(2, logic()->currentRoom());
}

TEST_F(QueenLogicVariantTest, LoadedGameBeforeTheIntroductionEndedPlaysItAgain) {
	start("PEM10", SceneTables::game());
	logic()->gameState(117, 0);
	EXPECT_EQ(5u, enterRoom(95).size());
	logic()->gameState(117, 0);  // as a game saved in room 95 holds it
	EXPECT_EQ(5u, enterRoom(95).size());
}

TEST_F(QueenLogicVariantTest, JournalKeyPerVariant) {
	struct Case {
		const char *version;
		bool clearsCommandLine;
	} const cases[] = { { "PE100", true }, { "PEint", false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		start(c.version, SceneTables::small(8));
		engine()->addCommand();
		engine()->command()->commandText().setVerbWord(Queen::VERB_LOOK_AT);
		_system.uploads().clear();
		const int millis = millisOf([&] { logic()->openJournal(); });
		// The demo's Joe says that saving is not possible: the sentence
		// line goes for his line; the interview does nothing at all.
		EXPECT_EQ(c.clearsCommandLine, engine()->command()->commandText().isEmpty());
		EXPECT_FALSE(engine()->quitRequested());
		if (!c.clearsCommandLine) {
			EXPECT_TRUE(_system.uploads().empty());
			EXPECT_EQ(0, millis);
		}
	}
}

TEST_F(QueenLogicVariantTest, GameJournalOpensAndHaltsJoe) {
	start("PEM10", SceneTables::small(8));
	engine()->addCommand();
	engine()->command()->commandText().setVerbWord(Queen::VERB_LOOK_AT);
	bob(0)->setPosition(10, 100);
	bob(0)->move(200, 100, 2);
	// Quitting the program closes the panel; it comes once the panel has
	// faded in and waits.
	script({ { 5000, TestSystem::simpleEvent(Common::kEventQuit) } });
	logic()->openJournal();
	EXPECT_TRUE(engine()->command()->commandText().isEmpty());
	EXPECT_TRUE(engine()->quitRequested());
	EXPECT_FALSE(bob(0)->moving);
}

TEST_F(QueenLogicVariantTest, TheJournalOpensAgainAtThePageAndSlotLastChosen) {
	start("PEM10", SceneTables::small(8));
	engine()->addCommand();
	// Page 3 (its marker at 300, 49 to 62), then slot 5 (131, 72 to 83);
	// quitting the program closes the panel.
	script({ { 5000, TestSystem::mouseEvent(Common::kEventLeftButtonDown, 305, 55) },
	         { 5100, TestSystem::mouseEvent(Common::kEventLeftButtonDown, 200, 77) },
	         { 6000, TestSystem::simpleEvent(Common::kEventQuit) } });
	logic()->openJournal();
	ASSERT_EQ(3, logic()->journal()->currentPage());
	ASSERT_EQ(5, logic()->journal()->currentSlot());

	// The page marker (bob 9) stands at page 3 from the moment the journal
	// shows.
	const int pageMarker = 9;
	int markerY = -1;
	_system.setDelayHook([&](uint) {
		if (markerY < 0 && bob(pageMarker)->active)
			markerY = bob(pageMarker)->y;
	});
	script({ { 5000, TestSystem::simpleEvent(Common::kEventQuit) } });
	logic()->openJournal();
	_system.setDelayHook(nullptr);
	EXPECT_EQ(3 + 3 * 15, markerY);
	EXPECT_EQ(3, logic()->journal()->currentPage());
	EXPECT_EQ(5, logic()->journal()->currentSlot());
}

TEST_F(QueenLogicVariantTest, StartGameFillsTheVariantsMoves) {
	start("PE100", SceneTables::small(8));
	logic()->runSpecialMove(14);
	EXPECT_FALSE(engine()->quitRequested());
	logic()->startGame();
	logic()->runSpecialMove(14);
	EXPECT_TRUE(engine()->quitRequested());
}

// The map has faded in and waits for the player after this long.
const uint32 kMapShown = 1500;

class QueenPanoramaTest : public QueenLogicVariantTest {
protected:
	// Room 7's destinations 41 to 48 have zones side by side, 40 pixels
	// wide; 42 leads to object 50 in room 20, 44 is hidden.
	void startPanorama() {
		SceneTables t = SceneTables::game();
		t.zoneCount[7 - 1] = 8;
		for (int k = 0; k < 8; ++k)
			t.boxes[41 + k] = { (int16)(40 * k), 10, (int16)(40 * k + 39), 100 };
		t.objects[42].entryObj = 50;
		t.objects[43].entryObj = 51;
		t.objects[44].entryObj = 52;
		t.objects[44].name = -44;
		start("PEM10", t);
		logic()->currentRoom(1);
	}
	// The mouse is where the zone of destination 41 + k shows: the map
	// scrolls as far as the mouse is from the left edge.
	static Common::Event over(int k) { return TestSystem::mouseEvent(Common::kEventMouseMove, 20 * k + 10, 50); }
	static Common::Event click(int k) { return TestSystem::mouseEvent(Common::kEventLeftButtonDown, 20 * k + 10, 50); }

};

TEST_F(QueenPanoramaTest, ClickOnADestinationChoosesItsRoomAndSong) {
	startPanorama();
	script({ { 0, over(1) }, { kMapShown, click(1) } });
	EXPECT_EQ(Names(), enterRoom(7));
	EXPECT_EQ(20, logic()->newRoom());
	EXPECT_EQ(std::vector<int>({ 3 }), engine()->recorder()->songsPlayed);
	EXPECT_FALSE(bob(6)->active);
	EXPECT_FALSE(bob(7)->active);
	EXPECT_EQ(0, engine()->graphics()->cameraBob());
	EXPECT_EQ(0, engine()->input()->mouseButton());
	EXPECT_STREQ("", engine()->display()->textAt(5).c_str());
}

TEST_F(QueenPanoramaTest, MapAndMarkersFollowTheMouse) {
	startPanorama();
	script({ { 0, over(2) }, { kMapShown, click(2) } });
	enterRoom(7);
	EXPECT_EQ(50, engine()->display()->horizontalScroll());
	EXPECT_EQ(50 * 3 / 4 + 200, bob(6)->x);
	EXPECT_EQ(50 * 3 / 4 + 200, bob(7)->x);
	EXPECT_EQ(50 / 36 + 45, bob(6)->frameNum);
	EXPECT_EQ(20, logic()->newRoom());  // object 51's room
}

TEST_F(QueenPanoramaTest, ClicksBesideOrOnAHiddenDestinationDoNothing) {
	startPanorama();
	// A click over nothing, then over the hidden 44: neither ends the map;
	// the last click over 43 does.
	script({ { 0, TestSystem::mouseEvent(Common::kEventMouseMove, 300, 140) },
	         { kMapShown, TestSystem::mouseEvent(Common::kEventLeftButtonDown, 300, 140) },
	         { kMapShown + 300, over(3) },
	         { kMapShown + 600, click(3) },
	         { kMapShown + 900, over(2) },
	         { kMapShown + 1200, click(2) } });
	const uint32 before = _system.getMillis();
	enterRoom(7);
	EXPECT_LE(kMapShown + 1200, _system.getMillis() - before);
	EXPECT_EQ(20, logic()->newRoom());
	EXPECT_EQ(std::vector<int>({ 3 }), engine()->recorder()->songsPlayed);
}

TEST_F(QueenPanoramaTest, TheConsolesRoomCommandEndsTheChoiceWithItsRoom) {
	startPanorama();
	Queen::Debugger console(engine());
	script({ { 0, over(1) } });
	// The console is opened over the map and given "room 2"; a click on a
	// destination much later ends a map that went on waiting instead.
	const uint32 start = _system.getMillis();
	bool typed = false, clicked = false;
	_system.setDelayHook([&](uint) {
		const uint32 now = _system.getMillis() - start;
		if (!typed && now >= kMapShown) {
			typed = true;
			EXPECT_FALSE(console.parseCommandLine("room 2"));
		} else if (!clicked && now >= kMapShown + 5000) {
			clicked = true;
			_system.pushEvent(click(1));
		}
	});
	enterRoom(7);
	_system.setDelayHook(nullptr);
	EXPECT_FALSE(clicked) << "the map waited on after the room command";
	EXPECT_EQ(2, logic()->newRoom());
	EXPECT_TRUE(engine()->recorder()->songsPlayed.empty());
	EXPECT_FALSE(bob(6)->active);
	EXPECT_FALSE(bob(7)->active);
	EXPECT_EQ(0, engine()->graphics()->cameraBob());
}

TEST_F(QueenPanoramaTest, PanoramaRunsOnEveryEntry) {
	startPanorama();
	for (int round = 0; round < 2; ++round) {
		SCOPED_TRACE(round);
		logic()->newRoom(0);
		script({ { 0, over(1) }, { kMapShown, click(1) } });
		enterRoom(7);
		EXPECT_EQ(20, logic()->newRoom());
	}
}

} // namespace
