/*
 * Tests the engine object itself: settings, strings tables, colours, verb excuses, frame timing
 * and the frame loop. Each test writes or picks a release, starts an engine on it and checks the
 * engine's answers directly. Only the last test runs the frame loop, with timed steps that look at
 * a surface while a queued event waits and after it has run.
 */
#include "engines/saga/events.h"
#include "engines/saga/script.h"

#include "test/engines/saga/saga_fixture.h"
#include "test/engines/saga/strings_writer.h"

#include "graphics/surface.h"

using namespace SagaFixture;

namespace {

class SagaEngineObjectTest : public SagaEngineTest {};

TEST_F(SagaEngineObjectTest, SettingsAreReadAtTheStart) {
	// One reading speed step is 85 on the talk speed scale, and the nearest step counts: 60 gives
	// 1. 297 is just under three and a half steps and still gives 3, while 298 would round to 4,
	// beyond the highest speed, and reads as 0.
	struct Case {
		int talkspeed;
		int readingSpeed;
	} cases[] = { { 0, 0 }, { 60, 1 }, { 85, 1 }, { 170, 2 }, { 255, 3 }, { 297, 3 }, { 298, 0 } };
	writeRelease(0, firstDemoFiles());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	for (const Case &c : cases) {
		conf.set("talkspeed", c.talkspeed);
		conf.set("sfx_volume", 200);
		conf.set("music_volume", 24);
		conf.set("subtitles", true);
		Saga::SagaEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		EXPECT_EQ(c.readingSpeed, engine->_readingSpeed) << "talkspeed " << c.talkspeed;
		// The volumes fit whole steps of 25: 200 gives 8, while 24 falls just short of the first
		// step and gives 0.
		EXPECT_EQ(8, engine->_soundVolume);
		EXPECT_EQ(0, engine->_musicVolume);
		EXPECT_TRUE(engine->_subtitlesEnabled);
		EXPECT_EQ(320, engine->_displayClip.width());
		EXPECT_EQ(200, engine->_displayClip.height());
		// The settings are read at the start, so every case needs an engine of its own, and this
		// one must end before the next starts.
		_driver.endEngine();
	}
}

TEST_F(SagaEngineObjectTest, TheReadingSpeedRoundTripsThroughTheTalkSpeedScale) {
	writeRelease(0, firstDemoFiles());
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	const int stored[] = { 0, 85, 170, 255 };
	for (int speed = 0; speed <= 3; ++speed) {
		// Goes through the configuration both ways: speed 2 is stored as 170 and must read back as
		// 2.
		engine->storeReadingSpeed(speed);
		EXPECT_EQ(stored[speed], Common::ConfigManager::instance().getInt("talkspeed"));
		EXPECT_EQ(speed, engine->readReadingSpeed());
	}
}

TEST_F(SagaEngineObjectTest, StringsTablesInBothByteOrders) {
	struct Case {
		const char *what;
		Bytes table;
		bool bigEndian;
		std::vector<std::string> strings;
	};
	// Five offset slots, the fourth at the end of the resource: three strings.
	Bytes endsEarly = { 10, 0, 12, 0, 14, 0, 16, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0 };
	// A last text without its zero byte stays within the copy.
	Bytes unterminated = { 2, 0, 'x', 'y' };
	// In the third case the first offset, 10, means 10 / 2 = 5 slots. The fourth offset, 16,
	// equals the resource's size and ends the list, so the 0 in the fifth slot does no harm. A
	// single byte cannot hold even one offset and gives an empty list, whereas a size of 0 is
	// fatal, as the next test shows.
	const Case cases[] = {
		{ "little-endian", stringsTableBytes({ "Walk to", "", "Look at" }, false), false, { "Walk to", "", "Look at" } },
		{ "big-endian", stringsTableBytes({ "Pick Up", "Use" }, true), true, { "Pick Up", "Use" } },
		{ "an offset at the end", endsEarly, false, { "a", "b", "c" } },
		{ "unterminated", unterminated, false, { "xy" } },
		{ "a single byte", { 7 }, false, {} },
	};
	for (const Case &c : cases) {
		// loadStrings takes no byte order; it uses that of the running release. Row 1 is a
		// big-endian release and row 0 a little-endian one.
		writeRelease(c.bigEndian ? 1 : 0, c.bigEndian ? filesOfRow(1) : firstDemoFiles());
		Saga::SagaEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		ASSERT_EQ(c.bigEndian, engine->isBigEndian()) << c.what;
		Saga::StringList list;
		engine->loadStrings(list, c.table.data(), c.table.size());
		ASSERT_EQ((int)c.strings.size(), list.stringsCount) << c.what;
		for (size_t i = 0; i < c.strings.size(); ++i)
			EXPECT_EQ(c.strings[i], list.getString((int)i)) << c.what << " " << i;
		_driver.endEngine();
	}
}

TEST_F(SagaEngineObjectTest, BadStringsTablesAndIndicesAreFatal) {
	writeRelease(0, firstDemoFiles());
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Saga::StringList list;
	// The first offset, 4, makes two slots, and the second points to 9 in a resource of six bytes.
	const Bytes beyond = { 4, 0, 9, 0, 'a', 0 };
	// EXPECT_DEATH runs its statement in a child process, so the engine and the list here survive
	// each fatal error and can be used again.
	EXPECT_DEATH(engine->loadStrings(list, beyond.data(), beyond.size()), "SagaEngine::loadStrings wrong strings table");
	// The first offset promises more slots than the resource holds.
	const Bytes tooManySlots = { 40, 0, 'a', 0 };
	EXPECT_DEATH(engine->loadStrings(list, tooManySlots.data(), tooManySlots.size()), "SagaEngine::loadStrings wrong strings table");
	EXPECT_DEATH(engine->loadStrings(list, beyond.data(), 0), "Error loading strings list resource");

	const Bytes two = stringsTableBytes({ "a", "b" }, false);
	engine->loadStrings(list, two.data(), two.size());
	// Two strings allow the indices 0 and 1. The message shows the index in hex and in decimal,
	// and its parentheses are escaped because the expected text is a regular expression.
	EXPECT_DEATH(list.getString(2), "StringList::getString wrong index 0x2 \\(2\\)");
	EXPECT_DEATH(list.getString(-1), "StringList::getString wrong index");
}

TEST_F(SagaEngineObjectTest, ColoursTextsAndExcusesOfTheFirstGame) {
	const int germanRow = rowOf(Saga::kGameTypeFirst, Common::DE_DEU);
	// A negative row would mean that no such release was found, so the test stops before it is
	// used.
	ASSERT_LE(0, germanRow);
	Saga::SagaEngine *engine = startRow(germanRow);
	ASSERT_NE(nullptr, engine) << _driver.lastError();

	const int colours[] = { 0, 1, 15, 255, 147, 15, 96 };
	for (int known = 0; known < 7; ++known)
		EXPECT_EQ(colours[known], engine->KnownColor2ColorId(known)) << known;
	EXPECT_DEATH(engine->KnownColor2ColorId(7), "SagaEngine::KnownColor2ColorId unknown color 7");

	// The literal is split after \x99 because a hex escape takes in all hex digits that follow,
	// and the two f's would become part of it.
	EXPECT_STREQ("\x99" "ffne", engine->interfaceText(4));
	EXPECT_STREQ("OK", engine->interfaceText(26)) << "no German text";
	EXPECT_STREQ("Schlie$e", engine->interfaceText(5));

	struct Case {
		int verbType;
		const char *text;
		int voice;
	} excuses[] = {
		{ Saga::kVerbPickUp, "Das kann ich nicht aufnehmen.", 246 },
		{ Saga::kVerbClose, "Hier ist keine \x99" "ffnung zum Schlie$en.", 241 },
		{ Saga::kVerbWalkTo, "", -1 },
	};
	for (const Case &c : excuses) {
		// Starts with some text so that a verb without an excuse is seen to clear it, while the
		// voice keeps its -1.
		Common::String text("unchanged");
		int voice = -1;
		engine->verbExcuse(engine->_script->getVerbType(c.verbType), text, voice);
		EXPECT_STREQ(c.text, text.c_str()) << c.verbType;
		EXPECT_EQ(c.voice, voice) << c.verbType;
	}
}

TEST_F(SagaEngineObjectTest, ColoursAndVerbsOfTheSecondGame) {
	Saga::SagaEngine *engine = startRow(rowOf(Saga::kGameTypeSecond, Common::EN_ANY));
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	EXPECT_EQ(640, engine->_displayClip.width());
	EXPECT_EQ(480, engine->_displayClip.height());
	EXPECT_EQ(250, engine->KnownColor2ColorId(Saga::kKnownColorBlack));
	EXPECT_EQ(253, engine->KnownColor2ColorId(Saga::kKnownColorVerbText));
	EXPECT_DEATH(engine->KnownColor2ColorId(Saga::kKnownColorBrightWhite), "unknown color 1");
	// The verb constants are the engine's own; getVerbType turns them into the running game's
	// numbers. -2 marks a verb this game lacks, which is an ordinary answer, unlike the fatal
	// error for an unknown constant such as 13.
	EXPECT_EQ(4, engine->_script->getVerbType(Saga::kVerbUse));
	EXPECT_EQ(-2, engine->_script->getVerbType(Saga::kVerbOpen));
	EXPECT_DEATH(engine->_script->getVerbType(13), "Script::getVerbType\\(\\) unknown verb type 13");

	// The verbs the game lacks have no excuse.
	Common::String text;
	int voice = -1;
	engine->verbExcuse(engine->_script->getVerbType(Saga::kVerbOpen), text, voice);
	EXPECT_EQ(-1, voice);
	engine->verbExcuse(engine->_script->getVerbType(Saga::kVerbUse), text, voice);
	EXPECT_STREQ("I don't know how to do that.", text.c_str());
	EXPECT_EQ(244, voice);
}

TEST_F(SagaEngineObjectTest, AFrameAdvancesAtMostAHundredMillisecondsAndSurvivesAWrap) {
	writeRelease(0, firstDemoFiles());
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	// From 1000 on, 1030 gives 30. The step to 6000 is 4870 and is cut to 100. At 5 the clock has
	// wrapped and is below the last value, which gives 0, yet 5 is still taken as the new base,
	// since 25 then gives 20.
	struct Case {
		uint32 now;
		uint32 msec;
	} frames[] = { { 1030, 30 }, { 1130, 100 }, { 6000, 100 }, { 0xFFFFFFF0u, 100 }, { 5, 0 }, { 25, 20 } };
	sagaSystem().setMillis(1000);
	// Sets the base time to 1000; the result of this first call has no meaning for the test.
	engine->takeFrameMillis();
	for (const Case &c : frames) {
		sagaSystem().setMillis(c.now);
		EXPECT_EQ(c.msec, engine->takeFrameMillis()) << c.now;
	}
}

TEST_F(SagaEngineObjectTest, TheFrameLoopRunsQueuedEventsUntilQuit) {
	writeRelease(0, firstDemoFiles());
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	Graphics::Surface surface;
	surface.create(8, 8, 1);
	Saga::Event fill;
	fill.type = Saga::kEvTOneshot;
	fill.code = Saga::kGraphicsEvent;
	fill.op = Saga::kEventFillRect;
	// Colour 9 on rows 0 to 7 and columns 0 to 7, as the end values are exclusive. Pixel 63 is
	// therefore the last one painted.
	fill.param = 9;
	fill.param2 = 0;
	fill.param3 = 8;
	fill.param4 = 0;
	fill.param5 = 8;
	// The event keeps a plain pointer to the surface, which has to outlive the frame loop and is
	// freed only after play returns.
	fill.data = &surface;
	fill.time = 300;
	engine->_events->queueEvent(fill);

	const byte *pixels = static_cast<const byte *>(surface.pixels);
	_driver.setQuitAction([engine] { engine->_quit = true; });
	// The waits add up: the first look is at about 200 ms, before the event's 300, and the second
	// at about 350.
	GameDriver::Result r = _driver.play({
		_driver.after(200, [&] { EXPECT_EQ(0, pixels[0]) << "not yet due"; }),
		_driver.after(150, [&] { EXPECT_EQ(9, pixels[63]); }),
		_driver.after(10, [&] { _driver.quit(); }),
	});
	EXPECT_TRUE(r.ok()) << r.failure;
	surface.free();
}

} // End of anonymous namespace
