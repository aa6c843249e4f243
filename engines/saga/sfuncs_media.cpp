// The script functions for background animations, music, sound effects and
// voices, waiting, random numbers, skipping speech, and the second game's
// chapter points and global flags.

#include "engines/saga/script.h"

#include "common/debug.h"
#include "engines/saga/animation.h"
#include "engines/saga/music.h"
#include "engines/saga/puzzle.h"
#include "engines/saga/scene.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"

namespace Saga {

namespace {

// Script times are ticks of 1/72 second.
const int kTicksPerSecond = 72;
// This is 24 ticks, a third of a second, which integer division cuts to 333 milliseconds.
const int32 kBackgroundAnimationFrameMillis = 24 * 1000 / kTicksPerSecond;
// The first game's tracks are music resources from 9 on; past the last one
// the music stops.
const uint32 kFirstGameMusicBase = 9;
// Track numbers 0 to 25 are played, which makes resources 9 to 34.
const uint32 kFirstGameLastTrack = 25;
const int kFadeOutMillis = 1000;
// The CD releases of the first game keep their effects 14 resources below
// the floppy numbering the effect table uses.
const int kCdEffectResourceShift = 14;
// The first game's spoken lines of the scripts' own voice resources.
const int kFirstGameScriptVoiceBase = 3712;
// One bit for each flag of a 32-bit set. The handlers compare with this before shifting, since a
// shift by 32 or more is undefined in C++.
const uint32 kGlobalFlagsCount = 32;
// The barometer's full scale: the chapter's points at their maximum.
const int kBarometerScale = 256;

} // End of anonymous namespace

// The value is widened before the multiplication, so even 32767 ticks do not overflow. 36 ticks
// give 500 milliseconds, one tick gives 13, and negative times stay negative.
int32 Script::ticksToMillis(int16 ticks) {
	return (int32)ticks * 1000 / kTicksPerSecond;
}

// The cycle count and delay are set before the step to frame 0, so that the animation starts under
// the new settings.
void Script::sfStartBgdAnim(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId = thread->pop();
	const int16 cycles = thread->pop();
	_vm->_anim->setStepCount(animId, cycles);
	_vm->_anim->setStepDelay(animId, kBackgroundAnimationFrameMillis);
	_vm->_anim->step(animId, 0, true);
	debug(1, "sfStartBgdAnim(%d, %d)", animId, cycles);
}

// The speed is a delay between frames in ticks, so a larger number plays more slowly: 6 ticks are
// 83 milliseconds.
void Script::sfStartBgdAnimSpeed(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId = thread->pop();
	const int16 cycles = thread->pop();
	const int16 speed = thread->pop();
	_vm->_anim->setStepCount(animId, cycles);
	_vm->_anim->setStepDelay(animId, ticksToMillis(speed));
	_vm->_anim->step(animId, 0, true);
	debug(1, "sfStartBgdAnimSpeed(%d, %d, %d)", animId, cycles, speed);
}

// Changes the delay alone; the cycle count and the frame shown are not set here, so it suits an
// animation that is already running.
void Script::sfSetBgdAnimSpeed(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId = thread->pop();
	const int16 speed = thread->pop();
	_vm->_anim->setStepDelay(animId, ticksToMillis(speed));
	debug(1, "sfSetBgdAnimSpeed(%d, %d)", animId, speed);
}

void Script::sfStopBgdAnim(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId = thread->pop();
	_vm->_anim->halt(animId);
	debug(1, "sfStopBgdAnim(%d)", animId);
}

void Script::sfFinishBgdAnim(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId = thread->pop();
	_vm->_anim->stopAtLoopEnd(animId);
	debug(1, "sfFinishBgdAnim(%d)", animId);
}

void Script::sfResumeBgdAnim(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId = thread->pop();
	const int16 cycles = thread->pop();
	_vm->_anim->continuePlaying(animId, cycles);
	debug(1, "sfResumeBgdAnimSpeed(%d, %d)", animId, cycles);
}

// Makes the second animation follow the first. A negative speed leaves the follower's count and
// delay as they were, and the cycles argument is then ignored.
void Script::sfChainBgdAnim(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId1 = thread->pop();
	const int16 animId = thread->pop();
	const int16 cycles = thread->pop();
	const int16 speed = thread->pop();
	if (speed >= 0) {
		_vm->_anim->setStepCount(animId, cycles);
		// The follower is halted so that it does not play on by itself ahead of the chain.
		_vm->_anim->halt(animId);
		_vm->_anim->setStepDelay(animId, ticksToMillis(speed));
	}
	_vm->_anim->chainTo(animId1, animId);
	debug(1, "sfChainBgdAnim(%d, %d, %d, %d)", animId1, animId, cycles, speed);
}

void Script::sfGetDeltaFrame(ScriptThread *thread, int nArgs, bool &) {
	const int16 animId = thread->pop();
	thread->_returnValue = (int16)_vm->_anim->frameOf(animId);
}

void Script::sfScriptStartCutAway(ScriptThread *thread, int nArgs, bool &) {
	const int16 cut = thread->pop();
	thread->pop();  // not used by either game
	const int16 fade = thread->pop();
	_vm->_anim->playCutaway(cut, fade != 0);
}

void Script::sfReturnFromCutAway(ScriptThread *, int, bool &) {
	_vm->_anim->returnFromCutaway();
}

void Script::sfEndCutAway(ScriptThread *, int, bool &) {
	_vm->_anim->endCutaway();
}

// The first game's scripts push one argument and the others two, so the game type decides how much
// is popped. The pops come before the check for missing music, to keep the thread's stack balanced
// without it.
void Script::sfPlayMusic(ScriptThread *thread, int nArgs, bool &) {
	Music *music = _vm->_music;
	if (_vm->getGameType() == kGameTypeFirst) {
		// Read as unsigned, so -1 becomes 65535, lies past the last track and stops the music.
		const uint16 track = (uint16)thread->pop();
		if (!music)
			return;
		if (track > kFirstGameLastTrack) {
			music->stop();
			return;
		}
		// An earlier sfFadeMusic has taken the volume to 0, so it is set again before a track
		// starts.
		music->setVolume(-1, 1);
		music->play(track + kFirstGameMusicBase, kMusicDefault);
		return;
	}

	const int16 song = thread->pop();
	const int16 loop = thread->pop();
	if (!music)
		return;
	if (song < 0) {
		music->stop();
		return;
	}
	// The table is indexed from 0: with ten songs, 9 is the last one accepted.
	if (song >= music->_songTableLen) {
		warning("sfPlayMusic: Wrong song number (%d > %d)", song, music->_songTableLen - 1);
		return;
	}
	music->setVolume(-1, 1);
	music->play(music->_songTable[song], loop ? kMusicLoop : kMusicNormal);
}

void Script::sfFadeMusic(ScriptThread *, int, bool &) {
	if (_vm->_music)
		_vm->_music->setVolume(0, kFadeOutMillis);
}

// Shared by the plain and the looped sound handlers. An effect number outside the table, negative
// ones included, stops the current sound instead of starting one.
void Script::playEffect(int16 effect, bool loop) {
	SndRes *sndRes = _vm->_sndRes;
	if (effect < 0 || effect >= sndRes->_fxTableLen) {
		if (_vm->_sound)
			_vm->_sound->stopSound();
		return;
	}
	int resource = sndRes->_fxTable[effect].resourceNumber;
	// Where this feature is set, a table entry of 50 plays resource 36.
	if (_vm->getFeatures() & kGameFeatureSpeechForTexts)
		resource -= kCdEffectResourceShift;
	sndRes->playSound(resource, sndRes->_fxTable[effect].volume, loop);
}

void Script::sfPlaySound(ScriptThread *thread, int nArgs, bool &) {
	playEffect(thread->pop(), false);
}

void Script::sfPlayLoopedSound(ScriptThread *thread, int nArgs, bool &) {
	playEffect(thread->pop(), true);
}

void Script::sfPlayVoice(ScriptThread *thread, int nArgs, bool &) {
	const int16 voice = thread->pop();
	warning("sfPlayVoice(%d)", voice);
	// Voices count from 1, so voice 1 is resource 3713. Zero and negative numbers stop the sound.
	if (voice > 0)
		_vm->_sndRes->playVoice(voice + kFirstGameScriptVoiceBase);
	else if (_vm->_sound)
		_vm->_sound->stopSound();
}

void Script::sfVstopFX(ScriptThread *, int, bool &) {
	if (_vm->_sound)
		_vm->_sound->stopSound();
}

// The looped effects stop with all the others.
void Script::sfVstopLoopedFX(ScriptThread *thread, int nArgs, bool &stopParsing) {
	sfVstopFX(thread, nArgs, stopParsing);
}

void Script::sfWait(ScriptThread *thread, int nArgs, bool &) {
	// The argument is popped before the skip test, as it must leave the stack even when the wait
	// is dropped.
	const int16 ticks = thread->pop();
	if (_skipSpeech)
		return;
	// A negative time is no time: the thread sleeps until the next pass.
	const int32 millis = ticksToMillis(ticks);
	thread->waitDelay(millis > 0 ? (uint32)millis : 0);
}

// The upper bound of getRandomNumber is inclusive, hence the minus one: a range of 6 gives 0 to 5.
void Script::sfRand(ScriptThread *thread, int nArgs, bool &) {
	const int16 range = thread->pop();
	// A range of none or less gives the one number every range holds.
	thread->_returnValue = range > 0 ? (int16)_vm->_rnd.getRandomNumber((uint32)range - 1) : 0;
}

void Script::sfEnableEscape(ScriptThread *thread, int nArgs, bool &) {
	if (thread->pop()) {
		_skipAllowed = true;
	} else {
		_skipAllowed = false;
		// A skip already under way ends with the permission; left set, it would keep cancelling
		// later calls of sfWait.
		_skipSpeech = false;
	}
}

void Script::sfCheckUserInterrupt(ScriptThread *thread, int nArgs, bool &) {
	thread->_returnValue = _skipSpeech ? 1 : 0;
}

// A game without a puzzle object counts as not won; the null test comes first and guards the call.
void Script::sfPuzzleWon(ScriptThread *thread, int nArgs, bool &) {
	thread->_returnValue = _vm->_puzzle && _vm->_puzzle->isSolved() ? 1 : 0;
}

void Script::sfDemoIsInteractive(ScriptThread *thread, int nArgs, bool &) {
	thread->_returnValue = 0;
}

void Script::sfWaitFramesEsc(ScriptThread *thread, int nArgs, bool &) {
	thread->_returnValue = (int16)_vm->_framesEsc;
}

// The second argument is the chapter's maximum, so 30 points of 120 give a barometer of 30 * 256 /
// 120 = 64. A maximum of 0 gives 0 and avoids the division.
void Script::sfSetChapterPoints(ScriptThread *thread, int nArgs, bool &) {
	const int16 points = thread->pop();
	const int16 barometer = thread->pop();
	const uint32 chapter = (uint32)_vm->_scene->currentChapterNumber();
	// The chapter was cast to unsigned, so a negative number fails this test too. The barometer is
	// still updated in that case.
	if (chapter < kMaxChapterPoints)
		_vm->_chapterPoints[chapter] = points;
	_vm->_barometer = barometer ? points * kBarometerScale / barometer : 0;
}

// A chapter outside the table reads as 0 points; a negative number becomes a large unsigned one
// and falls under the same rule.
void Script::sfGetPoints(ScriptThread *thread, int nArgs, bool &) {
	const uint16 chapter = (uint16)thread->pop();
	thread->_returnValue = chapter < kMaxChapterPoints ? _vm->_chapterPoints[chapter] : 0;
}

// Unlike sfSetChapterPoints, this names the chapter itself and leaves the barometer alone.
void Script::sfSetPoints(ScriptThread *thread, int nArgs, bool &) {
	const uint16 chapter = (uint16)thread->pop();
	const int16 points = thread->pop();
	if (chapter < kMaxChapterPoints)
		_vm->_chapterPoints[chapter] = points;
}

// Flag 5 sets bit 0x20. Numbers from 32 up, and negative ones once cast, change nothing.
void Script::sfSetGlobalFlag(ScriptThread *thread, int nArgs, bool &) {
	const uint16 flag = (uint16)thread->pop();
	if (flag < kGlobalFlagsCount)
		_vm->_globalFlags |= 1u << flag;
}

void Script::sfClearGlobalFlag(ScriptThread *thread, int nArgs, bool &) {
	const uint16 flag = (uint16)thread->pop();
	if (flag < kGlobalFlagsCount)
		_vm->_globalFlags &= ~(1u << flag);
}

void Script::sfTestGlobalFlag(ScriptThread *thread, int nArgs, bool &) {
	const uint16 flag = (uint16)thread->pop();
	// The range test comes first, so the shift is not evaluated for a number out of range, and
	// such a flag reads as clear.
	thread->_returnValue = flag < kGlobalFlagsCount && (_vm->_globalFlags & (1u << flag)) ? 1 : 0;
}

} // End of namespace Saga
