// The VGA tick of each game: Simon 2's scrolling that follows the player,
// the Feeble Files' tick with its timer list every second tick, dimp's own
// tick with its playing-time clock and idle sounds, the Feeble Files'
// game clock that can stand still, and the order of the time events.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/events.h"
#include "engines/agos/agos.h"
#include "sound/mixer.h"
#include "common/stream.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/sound_writer.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { kScrollFollowVar = 15, kScrollHoldFlag = 80 };
enum { opAddVar = 40, opSubVar = 41 };

class AgosTickTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	// Simon 2 reading its zones from files of their own, as the releases
	// with a bundle of old do.
	AGOS::AGOSEngine *simon2(const std::vector<uint8_t> &script) {
		_row = *releaseRow(AGOS::kGameIdSimon2, Common::kPlatformPC);
		_row.features |= AGOS::kFeatureOldBundle;
		VgaZoneFiles zone;
		zone.gameType = AGOS::kGameTypeSimon2;
		zone.animations = { { 10, 0, script } };
		_dir.writeFile("0011.VGA", scriptsFile(zone));
		_dir.writeFile("0012.VGA", imagesFile(zone));
		_engine = makeEngine(&_system, &_row);
		return _engine.get();
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-tick" };
	AGOS::AGOSGameDescription _row;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

std::vector<uint8_t> varStep(unsigned op, unsigned var, int amount) {
	VgaScript s(AGOS::kGameTypeSimon2);
	s.op(op).word(var).word((unsigned)amount & 0xFFFF);
	return s.end().bytes();
}

TEST_F(AgosTickTest, Simon2ScrollsWhenThePlayerNearsAnEdge) {
	struct Case {
		const char *what;
		unsigned op;
		int start, amount, scrollX, scrollXMax;
		bool hold;
		int flag;
	} cases[] = {
		{ "30 to the right", opAddVar, 0, 40, 10, 100, false, 20 },
		{ "near the right end", opAddVar, 0, 100, 60, 70, false, 10 },
		{ "still inside", opAddVar, 0, 39, 10, 100, false, 0 },
		{ "held by the scripts", opAddVar, 0, 40, 10, 100, true, 0 },
		{ "10 from the left", opSubVar, 50, 25, 15, 100, false, -15 },
		{ "far from the left edge", opSubVar, 50, 25, 40, 100, false, -20 },
		{ "still inside to the left", opSubVar, 50, 20, 15, 100, false, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		AGOS::AGOSEngine *e = simon2(varStep(c.op, kScrollFollowVar, c.amount));
		ASSERT_NE(nullptr, e);
		e->writeVariable(kScrollFollowVar, c.start);
		e->changeBitFlag(kScrollHoldFlag, c.hold);
		e->setScroll((int16)c.scrollX, (int16)c.scrollXMax);
		e->animate(1, 1, 10, 0, 0, 0);
		for (int i = 0; i < 3; i++)
			e->processVgaEvents();
		const int moved = c.op == opAddVar ? c.start + c.amount : c.start - c.amount;
		EXPECT_EQ(moved, e->readVariable(kScrollFollowVar));
		// One step is taken at once and waits for the display to draw it.
		const int stepped = c.flag > 0 ? c.flag - 1 : c.flag < 0 ? c.flag + 1 : 0;
		for (int i = 0; i < 12; i++)
			e->processVgaEvents();
		EXPECT_EQ(stepped, e->scrollFlag());
		EXPECT_EQ(c.flag > 0 ? 1 : c.flag < 0 ? -1 : 0, e->scrollLastStep());
		_engine.reset();
	}
}

TEST_F(AgosTickTest, HaltedAnimationsPutOffSimonsPendingSteps) {
	struct Case {
		int gameId;
		int stepDelay;
	} cases[] = { { AGOS::kGameIdSimon1Dos, 13 }, { AGOS::kGameIdSimon2, 13 }, { AGOS::kGameIdElvira1, 3 } };
	const byte code[] = { 0, 0 };
	for (const Case &c : cases) {
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(c.gameId));
		ASSERT_NE(nullptr, e);
		e->addVgaEvent(3, code, 1, 1, AGOS::kContinueScriptEvent);
		e->addVgaEvent(4, nullptr, 0, 0, AGOS::kDisplayEvent);
		e->o_haltAnimation();
		EXPECT_TRUE(e->lockWord() & AGOS::kLockDisplay) << c.gameId;
		EXPECT_EQ(c.stepDelay, e->vgaTimerList()[0].delay) << c.gameId;
		// The display event keeps its time.
		EXPECT_EQ(4, e->vgaTimerList()[1].delay) << c.gameId;
		e->o_restartAnimation();
		EXPECT_FALSE(e->lockWord() & AGOS::kLockDisplay) << c.gameId;
	}
}

TEST_F(AgosTickTest, TheFeebleFilesRunsItsTimersEverySecondTick) {
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	const uint32 before = e->vgaTickTotal();
	for (int i = 0; i < 6; i++)
		e->vgaTick();
	EXPECT_EQ(before + 3, e->vgaTickTotal());
	e->changeBitFlag(99, 1);
	for (int i = 0; i < 4; i++)
		e->vgaTick();
	EXPECT_EQ(before + 7, e->vgaTickTotal());
}

TEST_F(AgosTickTest, DimpCountsItsPlayingSeconds) {
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdDimp));
	ASSERT_NE(nullptr, e);
	// Variables 122 and 123 hold the seconds, low half first.
	e->writeVariable(122, 0xFFFE);
	e->writeVariable(123, 1);
	_system.advanceMillis(1000);
	e->vgaTick();
	EXPECT_EQ(1, e->readVariable(121));
	// At most one of its ticks in 35 ms.
	const uint32 ticks = e->vgaTickTotal();
	_system.advanceMillis(20);
	e->vgaTick();
	EXPECT_EQ(ticks, e->vgaTickTotal());
	_system.advanceMillis(3000);
	e->vgaTick();
	EXPECT_EQ(1, e->readVariable(122));
	EXPECT_EQ(2, e->readVariable(123));
}

TEST_F(AgosTickTest, DimpWhistlesWhileItsDimpsIdle) {
	struct Case {
		int groupValue;
		bool quiet;
		bool whistles;
	} cases[] = { { 2, false, true }, { 3, false, false }, { 2, true, false } };
	std::vector<int16> tone(4000);
	for (size_t i = 0; i < tone.size(); i++)
		tone[i] = (i / 20) % 2 ? 12000 : -12000;
	_dir.writeFile("Whistle.WAV", wavSound(tone, 22050));
	for (const char *digits = "123456789abcdefghij"; *digits; digits++)
		_dir.writeFile(std::string("And0") + *digits + ".wav", wavSound(tone, 22050));
	for (const Case &c : cases) {
		Audio::Mixer mixer;
		_system.setMixer(&mixer);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdDimp));
		ASSERT_NE(nullptr, e);
		for (int v = 110; v <= 112; v++)
			e->writeVariable(v, c.groupValue);
		e->changeBitFlag(11, c.quiet);
		bool played = false;
		// 50 rounds of 30 ticks.
		for (int i = 0; i < 1500 && !played; i++) {
			_system.advanceMillis(40);
			e->vgaTick();
			played = mixer.hasActiveChannelOfType(Audio::SFX);
		}
		EXPECT_EQ(c.whistles, played) << c.groupValue << " " << c.quiet;
		e.reset();
		_system.setMixer(nullptr);
	}
}

TEST_F(AgosTickTest, NoTimeEventRunsWhileTheFeebleClockStands) {
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	e->addTimeEvent(2, 100);
	const uint32 due = e->timeEventList()->time;
	e->setClockStopTime(e->currentSeconds());
	_system.advanceMillis(10000);
	EXPECT_FALSE(e->checkTimeEvents());
	// Added while the clock stands: the ten seconds it stood do not count.
	e->addTimeEvent(2, 101);
	EXPECT_EQ(due, e->timeEventList()->time);
	e->setClockStopTime(0);
	EXPECT_TRUE(e->checkTimeEvents());
}

TEST_F(AgosTickTest, TheFeebleFilesTellsItsScriptsWhichButtonsAreDown) {
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows));
	ASSERT_NE(nullptr, e);
	e->changeBitFlag(92, 1);
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventRightButtonDown, 10, 10));
	e->delay(0);
	EXPECT_EQ(1, e->testBitFlag(89));
	EXPECT_EQ(0, e->testBitFlag(92));
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, 10, 10));
	e->delay(0);
	EXPECT_EQ(0, e->testBitFlag(89));
}

} // namespace

namespace {

enum { opLet = 64, opAdd = 65, opClearTimers = 281 };
enum { kLastVar = 20, kRunsVar = 21 };

// Elvira 1 with time-event subroutines: 300 and 301 write their number to
// variable 20 and count their runs in 21; 302 clears every timer.
std::unique_ptr<AGOS::AGOSEngine> timedGame(TestSystem *system, int gameId = AGOS::kGameIdElvira1) {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "" };
	auto writes = [](unsigned id) {
		Script s(AGOS::kGameTypeElvira1);
		s.op(opLet).word(kLastVar).word(id).op(opAdd).word(kRunsVar).word(1);
		return Line(s.end());
	};
	Script clear(AGOS::kGameTypeElvira1);
	clear.op(opClearTimers).op(opAdd).word(kRunsVar).word(1);
	db.subroutines = { { 300, { writes(300) } }, { 301, { writes(301) } }, { 302, { Line(clear.end()) } } };
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(system, releaseRow(gameId));
	if (!e)
		return e;
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	EXPECT_TRUE(e->readGameDatabase(in)) << e->dataFault().c_str();
	return e;
}

TEST(AgosTimeEventTest, EventsDueTogetherRunNewestFirst) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = timedGame(&system);
	ASSERT_NE(nullptr, e);
	e->addTimeEvent(2, 300);
	e->addTimeEvent(2, 301);
	// An earlier event goes before both.
	e->addTimeEvent(1, 302);
	e->addTimeEvent(1, 301);
	ASSERT_NE(nullptr, e->timeEventList());
	EXPECT_EQ(301, e->timeEventList()->subroutineId);

	e->delTimeEvent(const_cast<AGOS::TimeEvent *>(e->timeEventList()));
	system.advanceMillis(500);
	EXPECT_FALSE(e->checkTimeEvents()) << "nothing is due yet";
	system.advanceMillis(500);
	// 302 runs first and clears the list: nothing else runs.
	EXPECT_TRUE(e->checkTimeEvents());
	EXPECT_EQ(1, e->readVariable(kRunsVar));
	EXPECT_EQ(nullptr, e->timeEventList());

	e->addTimeEvent(0, 300);
	e->addTimeEvent(0, 301);
	EXPECT_TRUE(e->checkTimeEvents());
	EXPECT_EQ(3, e->readVariable(kRunsVar));
	EXPECT_EQ(300, e->readVariable(kLastVar)) << "the first added ran last";
	EXPECT_EQ(nullptr, e->timeEventList());
}

// A skipped cut-scene ends the running line; the events due meanwhile go
// without running, and once the line has ended the events run again.
TEST(AgosTimeEventTest, EventsDueAfterASkippedCutsceneAreDropped) {
	resetEngineEnvironment();
	TestSystem system;
	std::unique_ptr<AGOS::AGOSEngine> e = timedGame(&system);
	ASSERT_NE(nullptr, e);
	e->addTimeEvent(0, 300);
	e->addTimeEvent(0, 301);
	e->abortCutscene();
	e->checkTimeEvents();
	EXPECT_EQ(0, e->readVariable(kRunsVar)) << "neither event ran";
	EXPECT_EQ(nullptr, e->timeEventList());

	// Clearing the timers ends the skip.
	e->killAllTimeEvents();
	e->addTimeEvent(0, 300);
	EXPECT_TRUE(e->checkTimeEvents());
	EXPECT_EQ(1, e->readVariable(kRunsVar));
}

// dimp's game time runs at half the scripts' count.
TEST(AgosTimeEventTest, DimpHalvesItsTimeouts) {
	resetEngineEnvironment();
	TestSystem system;
	struct Case {
		int gameId;
		unsigned timeout, due;
	} cases[] = { { AGOS::kGameIdElvira1, 7, 7 }, { AGOS::kGameIdDimp, 7, 3 }, { AGOS::kGameIdDimp, 1, 0 } };
	for (const Case &c : cases) {
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, releaseRow(c.gameId));
		ASSERT_NE(nullptr, e);
		e->addTimeEvent((uint16)c.timeout, 1);
		EXPECT_EQ(e->currentSeconds() + c.due, e->timeEventList()->time) << c.gameId << " " << c.timeout;
	}
}

} // namespace

namespace {

// The VGA clock: 50 ms a tick, 45 in Simon 2, 10 in fast mode; a wait that
// comes late runs the ticks it missed back to back, but from three periods
// behind it runs one and starts again from the present.
TEST_F(AgosTickTest, TheVgaClockKeepsEachGamesPeriodAndCatchesUpOnlyALittle) {
	struct Case {
		const char *what;
		int gameId;
		bool fast;
		uint32 step, steps;
		unsigned ticks;
	} cases[] = {
		{ "Elvira 1, a second", AGOS::kGameIdElvira1, false, 10, 100, 20 },
		{ "Simon 2, a second", AGOS::kGameIdSimon2, false, 10, 100, 22 },
		{ "Simon 2 fast, a second", AGOS::kGameIdSimon2, true, 10, 100, 100 },
		{ "49 ms late", AGOS::kGameIdElvira1, false, 49, 1, 0 },
		{ "99 ms late", AGOS::kGameIdElvira1, false, 99, 1, 1 },
		{ "140 ms late", AGOS::kGameIdElvira1, false, 140, 1, 2 },
		{ "150 ms late", AGOS::kGameIdElvira1, false, 150, 1, 1 },
		{ "a second late", AGOS::kGameIdElvira1, false, 1000, 1, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_system.startOver();
		_engine = makeEngine(&_system, releaseRow(c.gameId, Common::kPlatformPC));
		ASSERT_NE(nullptr, _engine);
		// The start took some time; the VGA clock counts from 0.
		_system.setMillis(0);
		if (c.fast) {
			_system.pushEvent(TestSystem::keyDown('f', 'f', Common::KBD_CTRL));
			_system.pushEvent(TestSystem::keyUp('f', 'f', Common::KBD_CTRL));
			_engine->delay(0);
			ASSERT_TRUE(_engine->fastMode());
		}
		const uint16 before = _engine->timerTickCount();
		for (uint32 i = 0; i < c.steps; i++) {
			_system.advanceMillis(c.step);
			_engine->delay(0);
		}
		EXPECT_EQ(c.ticks, (unsigned)(uint16)(_engine->timerTickCount() - before));
		_engine.reset();
	}
}

} // namespace

namespace {

// Ctrl or Alt with a digit asks for a quick load or save of that slot (0
// is slot 10), named "Quick" and the slot; with the pointer hidden the
// request waits. Other modifiers ask for nothing.
TEST_F(AgosTickTest, TheQuickKeysAskForTheirSlot) {
	struct Case {
		const char *what;
		int key;
		byte flags;
		int request;  // 0 none, 1 save, 2 load
		unsigned slot;
	} cases[] = {
		{ "Ctrl+0", '0', Common::KBD_CTRL, 2, 10 },
		{ "Alt+3", '3', Common::KBD_ALT, 1, 3 },
		{ "Ctrl+Shift+3", '3', Common::KBD_CTRL | Common::KBD_SHIFT, 0, 0 },
		{ "3", '3', 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_system.startOver();
		_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC));
		ASSERT_NE(nullptr, _engine);
		_engine->mouseOff();
		_system.pushEvent(TestSystem::keyDown(c.key, (uint16)c.key, c.flags));
		_system.pushEvent(TestSystem::keyUp(c.key, (uint16)c.key, c.flags));
		_engine->delay(0);
		EXPECT_EQ(c.request, _engine->quickRequest());
		if (c.request) {
			EXPECT_EQ(c.slot, _engine->quickSlot());
			EXPECT_EQ("Quick " + std::to_string(c.slot), _engine->quickSaveName().c_str());
		}
		EXPECT_EQ(c.key, _engine->keyPressed()) << "the key goes to the game as well";
		_engine.reset();
	}
}

} // namespace

namespace {

// The engine's wait sleeps in steps of at most 20 ms (1 ms in fast mode)
// until its time is up, showing the screen each time round; a wait of 0
// shows it once and does not sleep.
TEST_F(AgosTickTest, TheWaitSleepsInShortStepsAndAWaitOfNothingNotAtAll) {
	struct Case {
		const char *what;
		bool fast;
		uint ms;
		std::vector<uint> sleeps;
	} cases[] = {
		{ "nothing", false, 0, {} },
		{ "50 ms", false, 50, { 20, 20, 20 } },
		{ "5 ms", false, 5, { 5 } },
		{ "3 ms, fast", true, 3, { 1, 1, 1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		_system.startOver();
		_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC));
		ASSERT_NE(nullptr, _engine);
		if (c.fast) {
			_system.pushEvent(TestSystem::keyDown('f', 'f', Common::KBD_CTRL));
			_system.pushEvent(TestSystem::keyUp('f', 'f', Common::KBD_CTRL));
			_engine->delay(0);
			ASSERT_TRUE(_engine->fastMode());
		}
		std::vector<uint> sleeps;
		_system.setDelayHook([&](uint ms) { sleeps.push_back(ms); });
		const int updates = _system.updateScreenCount();
		_engine->delay(c.ms);
		_system.setDelayHook(nullptr);
		EXPECT_EQ(c.sleeps, sleeps);
		EXPECT_EQ((int)std::max<size_t>(c.sleeps.size(), 1), _system.updateScreenCount() - updates);
		_engine.reset();
	}
}

} // namespace

namespace {

// P pauses the game: the VGA clock stands while the events are still
// read, until P comes again; the music's own switch then holds again.
TEST_F(AgosTickTest, PauseStopsTheVgaClockUntilPComesAgain) {
	_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC));
	ASSERT_NE(nullptr, _engine);
	AGOS::AGOSEngine *e = _engine.get();
	_system.setMillis(0);
	int waits = 0;
	uint16 ticksWhilePaused = 0xFFFF;
	_system.setDelayHook([&](uint) {
		// 300 waits of 1 ms, six VGA periods, then P again.
		if (++waits == 300) {
			ticksWhilePaused = e->timerTickCount();
			_system.pushEvent(TestSystem::keyDown('p', 'p'));
			_system.pushEvent(TestSystem::keyUp('p', 'p'));
		}
	});
	const uint16 before = e->timerTickCount();
	_system.pushEvent(TestSystem::keyDown('p', 'p'));
	_system.pushEvent(TestSystem::keyUp('p', 'p'));
	e->delay(0);
	e->handleKeys();
	_system.setDelayHook(nullptr);
	EXPECT_GE(waits, 300);
	EXPECT_EQ(before, ticksWhilePaused) << "no VGA tick while paused";
	EXPECT_FALSE(e->musicPaused());
	// The clock goes on afterwards.
	_system.advanceMillis(100);
	e->delay(0);
	EXPECT_NE(before, e->timerTickCount());
	_engine.reset();
}

} // namespace

namespace {

// The Puzzle Pack tells its scripts in variable 41 whether a key came
// with Shift alone (0) or not (1); Backspace reaches the game as 8.
TEST_F(AgosTickTest, ThePuzzlePackTellsItsScriptsOfTheShiftKey) {
	struct Case {
		int key;
		uint16 ascii;
		byte flags;
		int var41;
		byte pressed;
	} cases[] = {
		{ 'a', 'A', Common::KBD_SHIFT, 0, 'A' },
		{ 'a', 'a', 0, 1, 'a' },
		{ 'b', 'B', Common::KBD_SHIFT | Common::KBD_ALT, 1, 'B' },
		{ Common::KEYCODE_BACKSPACE, 0, 0, 1, 8 },
	};
	_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdJumble));
	ASSERT_NE(nullptr, _engine);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key);
		_engine->writeVariable(41, 7);
		_system.pushEvent(TestSystem::keyDown(c.key, c.ascii, c.flags));
		_system.pushEvent(TestSystem::keyUp(c.key, c.ascii, c.flags));
		_engine->delay(0);
		EXPECT_EQ(c.var41, _engine->readVariable(41));
		EXPECT_EQ(c.pressed, _engine->keyPressed());
	}
	_engine.reset();
}

} // namespace

namespace {

// The quit event ends the program; the synthesiser is closed first, so
// that it holds no note, and nothing reaches it afterwards.
TEST_F(AgosTickTest, TheQuitEventClosesTheSynthesiser) {
	struct ClosingDriver : RecordingMidiDriver {
		void close() override { closes++; }
		int closes = 0;
	} driver;
	_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC));
	ASSERT_NE(nullptr, _engine);
	AGOS::MidiPlayer &midi = _engine->midi();
	midi.close();
	midi.setDriver(&driver);
	ASSERT_EQ(0, midi.open());
	_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
	_engine->delay(0);
	EXPECT_TRUE(_engine->quitRequested());
	EXPECT_EQ(1, _system.quitCount());
	EXPECT_EQ(1, driver.closes);
	const size_t sent = driver._messages.size();
	midi.setVolume(100);
	midi.startTrack(0);
	EXPECT_EQ(sent, driver._messages.size());
	_engine.reset();
	EXPECT_EQ(1, driver.closes) << "closed once";
}

} // namespace
