// The first game's 34 game timers and their procedures.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"

namespace Kyra {

namespace {

// A countdown of -1 keeps a timer from running, and a null func makes it a mere clock whose
// nextRun moves on.
struct TimerSetup {
	int32 countdown;
	TimerProc func;
};

// One row per timer, in timer order.
const TimerSetup kTimerSetup[kTimerCount] = {
	{ -1, 0 }, { -1, 0 }, { -1, 0 }, { -1, 0 }, { -1, 0 },  // per character, for the scripts
	{ 5, 0 },                                             // the player's walk delay
	{ 7, 0 }, { 8, 0 }, { 9, 0 }, { 7, 0 },                 // walk delays of characters 1 to 4
	{ 420, 0 }, { 420, 0 }, { 420, 0 }, { 420, 0 },
	{ 600, &KyraEngine::timerCheckAnimFlag1 },
	{ 11, &KyraEngine::timerUpdateHeadAnims },
	{ 7200, &KyraEngine::timerSetFlags },
	{ 7200, 0 },
	{ 600, &KyraEngine::timerCheckAnimFlag2 },
	{ 600, &KyraEngine::timerRedrawAmulet },
	{ 7200, 0 }, { 18000, 0 }, { 7200, 0 },
	{ 10800, 0 }, { 10800, 0 }, { 10800, 0 }, { 10800, 0 }, { 10800, 0 },
	{ 21600, 0 }, { 7200, 0 }, { 10800, 0 },
	{ -1, &KyraEngine::timerFadeText },
	{ 9, &KyraEngine::updateAnimFlag1 },
	{ 3, &KyraEngine::updateAnimFlag2 }
};

// Ticks per step of the player for the "walkspeed" settings 0 to 4.
const uint8 kWalkSpeeds[5] = { 11, 9, 6, 5, 3 };

// The talking head's frames, in order.
const int kHeadFrames[] = { 4, 5, 4, 5, 4, 5, 0, 1, 4, 5, 4, 4, 6, 4, 8, 1, 9, 4 };

enum {
	kRoomWithoutAmbientFlags = 28,
	kFirstAmbientFlag = 17,
	kFlagAmuletRecovering = 0xF1,
	kAmuletSteps = 11,
	// Five seconds, at the 60 ticks a second that setTextFadeTimerCountdown counts with.
	kSpecialFormReturnDelay = 300
};

// The four jewels of the amulet: the game flag that shows each, its place
// and its glow, as shape-table entries.
struct AmuletJewel {
	int flag;
	int x, y;
	// One shape per step. The first five are the same for all jewels, the last six belong to each
	// jewel, and the final one is what stays on the screen.
	int shapes[kAmuletSteps];
};

const AmuletJewel kAmuletJewels[] = {
	{ 87, 231, 170, { 359, 354, 349, 344, 339, 336, 341, 346, 351, 356, 325 } },
	{ 89, 275, 170, { 359, 354, 349, 344, 339, 338, 343, 348, 353, 358, 327 } },
	{ 86, 253, 159, { 359, 354, 349, 344, 339, 335, 340, 345, 350, 355, 324 } },
	{ 88, 253, 181, { 359, 354, 349, 344, 339, 337, 342, 347, 352, 357, 326 } }
};

} // End of anonymous namespace

bool KyraEngine::checkTimer(int timer) const {
	debugChannel(9, kDebugMain, "KyraEngine::checkTimer(%d)", timer);
	if (timer < 0 || timer >= kTimerCount) {
		warning("game timer %d does not exist", timer);
		return false;
	}
	return true;
}

// With nextRun at 0, each timer that has a countdown is due at the first update, not after one
// full countdown.
void KyraEngine::setupTimers() {
	debugChannel(9, kDebugMain, "KyraEngine::setupTimers()");
	for (int i = 0; i < kTimerCount; ++i) {
		_timers[i].active = 1;
		_timers[i].countdown = kTimerSetup[i].countdown;
		_timers[i].nextRun = 0;
		_timers[i].func = kTimerSetup[i].func;
	}
	_timersDue = 0;
}

// Makes the next updateGameTimers look at all timers, even if none was thought due.
void KyraEngine::clearNextEventTickCount() {
	debugChannel(9, kDebugMain, "KyraEngine::clearNextEventTickCount()");
	_timersDue = 0;
}

// _timersDue holds the earliest time at which any timer may be due, so most calls return at once.
// A pass raises it by a large step and then lowers it to the smallest nextRun it meets.
void KyraEngine::updateGameTimers() {
	debugChannel(9, kDebugMain, "KyraEngine::updateGameTimers()");
	const uint32 now = _system->getMillis();
	if (now < _timersDue)
		return;
	_timersDue += 99999;
	for (int i = 0; i < kTimerCount; ++i) {
		TimerState &t = _timers[i];
		// The clock is read again for each timer because a procedure may take long; drawAmulet
		// alone waits 33 ticks.
		if (t.active && t.countdown > -1 && t.nextRun <= _system->getMillis()) {
			if (i >= kFirstProcedureTimer && t.func)
				(this->*t.func)(i);
			// Set after the procedure and from the current countdown, so a procedure that changes
			// its own countdown, or stops itself with -1, has its way.
			t.nextRun = _system->getMillis() + t.countdown * _tickMillis;
		}
		// Stopped timers count too: one that enableTimer brings back is then found by the next
		// pass without a change to _timersDue.
		_timersDue = MIN(_timersDue, t.nextRun);
	}
}

// Leaves nextRun alone: a run already planned keeps its time, and the new delay counts from there.
// setTimerCountdown starts over from now instead.
void KyraEngine::setTimerDelay(int timer, int32 countdown) {
	debugChannel(9, kDebugMain, "KyraEngine::setTimerDelay(%d, %d)", timer, (int)countdown);
	if (checkTimer(timer))
		_timers[timer].countdown = countdown;
}

int16 KyraEngine::getTimerDelay(int timer) const {
	debugChannel(9, kDebugMain, "KyraEngine::getTimerDelay(%d)", timer);
	return checkTimer(timer) ? (int16)_timers[timer].countdown : 0;
}

void KyraEngine::setTimerCountdown(int timer, int32 countdown) {
	debugChannel(9, kDebugMain, "KyraEngine::setTimerCountdown(%d, %d)", timer, (int)countdown);
	if (!checkTimer(timer))
		return;
	_timers[timer].countdown = countdown;
	const uint32 due = _system->getMillis() + countdown * _tickMillis;
	_timers[timer].nextRun = due;
	// If the new time is earlier than the next planned pass, the pass must move forward, or
	// updateGameTimers would return early and run the timer late.
	if (due < _timersDue)
		_timersDue = due;
}

// nextRun is not moved, so a timer that came due while it was stopped runs at the next update.
void KyraEngine::enableTimer(int timer) {
	debugChannel(9, kDebugMain, "KyraEngine::enableTimer(%d)", timer);
	if (checkTimer(timer))
		_timers[timer].active = 1;
}

void KyraEngine::disableTimer(int timer) {
	debugChannel(9, kDebugMain, "KyraEngine::disableTimer(%d)", timer);
	if (checkTimer(timer))
		_timers[timer].active = 0;
}

// 15 seconds become 900 ticks.
void KyraEngine::setTextFadeTimerCountdown(int16 seconds) {
	debugChannel(9, kDebugMain, "KyraEngine::setTextFadeTimerCountdown(%d)", seconds);
	setTimerCountdown(kTimerTextFade, seconds * 60);
}

// A higher setting means fewer ticks per step and a faster walk: 0 gives 11 ticks, 4 gives 3.
// Other settings end in error().
void KyraEngine::setWalkspeed(uint8 speed) {
	debugChannel(9, kDebugMain, "KyraEngine::setWalkspeed(%d)", speed);
	if (speed >= ARRAYSIZE(kWalkSpeeds))
		error("Assertion failed speed < 5 (%s, %d)", __FILE__, __LINE__);
	setTimerDelay(kTimerPlayerWalk, kWalkSpeeds[speed]);
}

// Walks through the 18 head frames and starts over, but only during a chat. The player and the
// talking character are both refreshed, as either may show the head.
void KyraEngine::timerUpdateHeadAnims(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::timerUpdateHeadAnims(%d)", timerNum);
	if (_chatCharNum == 0xFF)
		return;
	_headFrame = (uint8)kHeadFrames[_headAnimPosition];
	++_headAnimPosition;
	if (_headAnimPosition >= ARRAYSIZE(kHeadFrames))
		_headAnimPosition = 0;
	_animator->animRefreshNPC(0);
	_animator->animRefreshNPC(_chatCharNum);
}

// Sets one of the flags 17 to 20, beginning at a random one and moving on past those already set.
// If r is 3 and flag 20 is set, (3 + 1) & 3 wraps to 0 and flag 17 is next. After four tries all
// are set and nothing changes.
void KyraEngine::timerSetFlags(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::timerSetFlags(%d)", timerNum);
	if (_characterList[0].sceneId == kRoomWithoutAmbientFlags)
		return;
	int r = _rnd.getRandomNumber(3);
	for (int tries = 0; tries < 4; ++tries) {
		if (!queryGameFlag(kFirstAmbientFlag + r)) {
			setGameFlag(kFirstAmbientFlag + r);
			return;
		}
		r = (r + 1) & 3;
	}
}

// Only asks for the fade; updateTextFade carries it out, one step per call.
void KyraEngine::timerFadeText(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::timerFadeText(%d)", timerNum);
	_textFadePending = true;
}

// Leaves a note that a step is due instead of taking it within the timer pass.
void KyraEngine::updateAnimFlag1(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::updateAnimFlag1(%d)", timerNum);
	if (_brandonStatusBits & kBrandonSpecialForm1)
		_statusBit1StepPending = 1;
}

void KyraEngine::updateAnimFlag2(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::updateAnimFlag2(%d)", timerNum);
	if (_brandonStatusBits & kBrandonSpecialForm2)
		_statusBit5StepPending = 1;
}

void KyraEngine::checkSpecialAnimFlags() {
	debugChannel(9, kDebugMain, "KyraEngine::checkSpecialAnimFlags()");
	// The player turns back from an expired form; the amulet's glow
	// follows either return.
	if (_brandonStatusBits & kBrandonSpecialForm1) {
		seq_makeBrandonNormal2();
		setTimerCountdown(kTimerAmulet, kSpecialFormReturnDelay);
	}
	if (_brandonStatusBits & kBrandonSpecialForm2) {
		seq_makeBrandonNormal();
		setTimerCountdown(kTimerAmulet, kSpecialFormReturnDelay);
	}
}

// Ends the form and then stops this timer with -1, which lasts until a new countdown is set. If
// the other form is on as well, checkSpecialAnimFlags ends both.
void KyraEngine::timerCheckAnimFlag1(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::timerCheckAnimFlag1(%d)", timerNum);
	if (_brandonStatusBits & kBrandonSpecialForm1) {
		checkSpecialAnimFlags();
		setTimerCountdown(kTimerSpecialForm1, -1);
	}
}

void KyraEngine::timerCheckAnimFlag2(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::timerCheckAnimFlag1(%d)", timerNum);
	if (_brandonStatusBits & kBrandonSpecialForm2) {
		checkSpecialAnimFlags();
		setTimerCountdown(kTimerSpecialForm2, -1);
	}
}

// Glows only while the recovery flag is set; otherwise the timer keeps its countdown and asks
// again later.
void KyraEngine::timerRedrawAmulet(int timerNum) {
	debugChannel(9, kDebugMain, "KyraEngine::timerRedrawAmulet(%d)", timerNum);
	if (queryGameFlag(kFlagAmuletRecovering)) {
		drawAmulet();
		setTimerCountdown(kTimerAmulet, -1);
	}
}

// The recovery flag is cleared before the first step, so a timer pass during the waits would not
// start a second glow. Eleven steps of three ticks take 33 ticks, and jewels whose flag is not set
// are left out.
void KyraEngine::drawAmulet() {
	debugChannel(9, kDebugMain, "KyraEngine::drawAmulet()");
	// The glow ends the amulet's recovery: its jewels work again.
	resetGameFlag(kFlagAmuletRecovering);
	_screen->hideMouse();
	for (int step = 0; step < kAmuletSteps; ++step) {
		for (const AmuletJewel &jewel : kAmuletJewels)
			if (queryGameFlag(jewel.flag))
				_screen->drawShape(0, _shapeTable[jewel.shapes[step]], jewel.x, jewel.y, 0, 0);
		_screen->updateScreen();
		// The room goes on moving through the glow.
		waitTicks(3);
	}
	_screen->showMouse();
}

} // End of namespace Kyra
