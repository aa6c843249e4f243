// The first game's final scene: Malcolm and his bead as two cooperating
// state machines stepped from the engine's waits, the gem palette fading
// of the room, the winning sequence and the reunion.

#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/seqplayer.h"
#include "engines/kyra/staticres.h"
#include "engines/kyra/text.h"
#include "engines/kyra/wsamovie.h"

#include <string.h>

namespace Kyra {

namespace {

// The first game's sequences, as their failed checks name them.
const char kSequencesSource[] = "engines/kyra/sequences_v1.cpp";

// Indexes into _panPagesTable: shapes 0 to 16 cycle while the bead hovers and 0 to 17 while it
// flies, 18 is drawn once when a dive begins, and 19 is the bead at rest. The gem colours fill
// palette entries 228 to 247.
enum {
	kDeathHandlerStone = 8,
	kBeadAtRest = 19,
	kBeadDiveFrame = 18,
	kBeadLastFlyingFrame = 17,
	kBeadLastHoverFrame = 16,
	kHoverSteps = 25,
	kFirstGemColour = 228,
	kGemColours = 20,
	kReunionColour = 179
};

// Offsets from the bead's base position, one pair every 4 ticks, so a full loop takes 100 ticks.
// The bead swings 7 pixels to either side and up to 5 below the base, and the last pair is 0, 0,
// which closes the loop without a jump.
const int kHoverX[kHoverSteps] = { -1, -2, -4, -5, -6, -7, -6, -5, -4, -2, -1, 0, 1, 2, 4, 5, 6, 7, 6, 5, 4, 2, 1, 0, 0 };
const int kHoverY[kHoverSteps] = { 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1, 0, 0, 0 };

// Six-bit colour levels from bright to dark, then black.
const uint8 kGemRamp[40] = { 63, 59, 56, 52, 50, 47, 44, 41, 37, 34, 31, 28, 25, 22, 18, 15, 12, 10, 6, 3,
                             0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };

// Gives initBeadState the step direction on an axis. The result is 0 where start and target agree,
// so that coordinate stays still however often the step is added.
int sign(int v) {
	return v > 0 ? 1 : (v < 0 ? -1 : 0);
}

} // End of anonymous namespace

// Turns a length in game ticks into an absolute time in milliseconds, to be compared with
// getMillis() or handed to delayUntil().
uint32 KyraEngine::ticksFromNow(int ticks) const {
	debugChannel(9, kDebugMain, "KyraEngine::ticksFromNow(%d)", ticks);
	return _system->getMillis() + ticks * _tickMillis;
}

// The gem colours of the final room.

void KyraEngine::updateGemFading() {
	// Writes the gem colours for the current three indices, then moves one index for the next
	// call. It may be called at any rate, because nextTime holds it to one step every 4 ticks.
	debugChannel(9, kDebugMain, "KyraEngine::updateGemFading()");
	const uint32 now = _system->getMillis();
	if (now < _gemFade.nextTime)
		return;
	_gemFade.nextTime = ticksFromNow(4);
	uint8 *palette = _screen->getPalette(0);
	for (int j = 0; j < kGemColours; ++j) {
		uint8 *colour = palette + (kFirstGemColour + j) * 3;
		// Each component reads a window of 20 levels that starts at its own index. Index 0 gives
		// 63 down to 3, while index 19 gives 3 followed by 19 zeros. The indices must stay within
		// 0 to 19: the highest read is then 19 + 19 = 38, inside the 40 entries.
		colour[0] = kGemRamp[_gemFade.red + j];
		colour[1] = kGemRamp[_gemFade.green + j];
		colour[2] = kGemRamp[_gemFade.blue + j];
	}
	_screen->setScreenPalette(palette);
	_animator->_updateScreen = true;

	// Each step darkens or brightens one component until its end, then
	// the next one moves after a pause.
	struct FadeStep {
		uint16 GemFade::*index;
		int delta, end;
	};
	// A smaller index means a brighter component. The cycle brightens blue, darkens red, brightens
	// green, darkens blue, brightens red and darkens green, then starts again, so each component
	// ends where it began.
	static const FadeStep kSteps[6] = {
		{ &GemFade::blue, -1, 0 }, { &GemFade::red, 1, 19 }, { &GemFade::green, -1, 0 },
		{ &GemFade::blue, 1, 19 }, { &GemFade::red, -1, 0 }, { &GemFade::green, 1, 19 }
	};
	const FadeStep &step = kSteps[_gemFade.operation % 6];
	uint16 &index = _gemFade.*step.index;
	index = (uint16)(index + step.delta);
	// The end is tested for equality after the move, so an index has to start on the side its
	// delta comes from: a blue index already at 0 in operation 0 would wrap to 65535. The 120 tick
	// pause replaces the 4 tick one set above.
	if (index == step.end) {
		_gemFade.operation = (uint16)((_gemFade.operation + 1) % 6);
		_gemFade.nextTime = ticksFromNow(120);
	}
}

// The bead.

void KyraEngine::initBeadState(int x, int y, int destX, int destY, int speed, BeadStep &step) {
	// Prepares a straight line for processBead: absolute distances, step directions and cleared
	// error terms. It doesn't move the bead, and it must run again for each new target because the
	// distances are those of the whole line, not of what remains.
	debugChannel(9, kDebugMain, "KyraEngine::initBeadState(%d, %d, %d, %d, %d, %p)",
	             x, y, destX, destY, speed, (const void *)&step);
	step.errorX = step.errorY = 0;
	step.distanceX = (int16)ABS(destX - x);
	step.distanceY = (int16)ABS(destY - y);
	step.destX = (int16)destX;
	step.destY = (int16)destY;
	step.stepX = (int16)sign(destX - x);
	step.stepY = (int16)sign(destY - y);
	step.speed = (int16)speed;
}

// Moves a point along the line by step.speed pixels on the longer axis and returns true once it
// already stands on the target. In that case outX and outY are left untouched, so callers use them
// only after false.
bool KyraEngine::processBead(int x, int y, int &outX, int &outY, BeadStep &step) {
	debugChannel(9, kDebugMain, "KyraEngine::processBead(%d, %d, %p, %p, %p)",
	             x, y, (const void *)&outX, (const void *)&outY, (const void *)&step);
	if (x == step.destX && y == step.destY)
		return true;
	int nx = x, ny = y;
	for (int i = 0; i < step.speed; ++i) {
		// The longer axis advances on each pass. The shorter one collects its distance in an error
		// term and advances when that reaches the longer distance: with distances of 10 and 5 it
		// moves on every second pass. The error terms live in step, so the slope carries over
		// between calls.
		if (step.distanceY > step.distanceX) {
			step.errorX = (int16)(step.errorX + step.distanceX);
			if (step.errorX >= step.distanceY) {
				step.errorX = (int16)(step.errorX - step.distanceY);
				nx += step.stepX;
			}
			ny += step.stepY;
		} else {
			step.errorY = (int16)(step.errorY + step.distanceY);
			if (step.errorY >= step.distanceX) {
				step.errorY = (int16)(step.errorY - step.distanceX);
				ny += step.stepY;
			}
			nx += step.stepX;
		}
	}
	// An axis closer than one stride snaps to the target, so the point can't step past it and the
	// equality test above succeeds on a later call. From (60, 40) to (60, 25) at speed 8, y goes
	// 40, 32, 25, and the next call returns true.
	outX = ABS(x - step.destX) < step.speed ? step.destX : nx;
	outY = ABS(y - step.destY) < step.speed ? step.destY : ny;
	return false;
}

void KyraEngine::saveBeadBackground() {
	debugChannel(9, kDebugMain, "KyraEngine::saveBeadBackground()");
	_screen->copyCurPageBlock(_bead.x / 8, _bead.y, _bead.columns, _bead.height, _endSequenceBackUpRect);
}

void KyraEngine::restoreBeadBackground() {
	debugChannel(9, kDebugMain, "KyraEngine::restoreBeadBackground()");
	// An x of -1 marks a bead that isn't on the screen, so there is nothing to put back. This lets
	// state 0 run on each step without drawing.
	if (_bead.x == -1 || !_endSequenceBackUpRect)
		return;
	_screen->copyFromCurPageBlock(_bead.x / 8, _bead.y, _bead.columns, _bead.height, _endSequenceBackUpRect);
	_screen->addBitBlitRects(_bead.x, _bead.y, _bead.pixelWidth, _bead.height);
}

void KyraEngine::drawBeadFrame(int frame) {
	debugChannel(9, kDebugMain, "KyraEngine::drawBeadFrame(%d)", frame);
	_screen->drawShape(2, _panPagesTable[frame], _bead.x, _bead.y, 0, 0);
	_screen->addBitBlitRects(_bead.x, _bead.y, _bead.pixelWidth, _bead.height);
}

void KyraEngine::drawNextBeadFrame(int limit) {
	debugChannel(9, kDebugMain, "KyraEngine::drawNextBeadFrame(%d)", limit);
	// The current shape is drawn before the index advances. The dive shape 18 lies above both
	// limits in use, so it appears once and the cycle then goes on from 0.
	drawBeadFrame(_beadShapeIndex);
	if (++_beadShapeIndex > limit)
		_beadShapeIndex = 0;
}

// The order matters: the old background goes back while _bead still holds the old position, and
// the new one is saved before the caller draws the bead over it.
void KyraEngine::moveBeadTo(int x, int y) {
	debugChannel(9, kDebugMain, "KyraEngine::moveBeadTo(%d, %d)", x, y);
	restoreBeadBackground();
	_bead.x = (int16)x;
	_bead.y = (int16)y;
	saveBeadBackground();
}

// Advances the bead by at most one step. State 0 is no bead, 1 a new launch, 2 the rise to the
// hover position, 3 hovering, 4 the dive at the player, 5 the flight that is thrown back, and 6
// one drawing at rest. It reports to handleMalcolmFlag through _beadHovering, _beadOutcome and
// _malcolmFlag.
bool KyraEngine::handleBeadState() {
	debugChannel(9, kDebugMain, "KyraEngine::handleBeadState()");
	const uint32 now = _system->getMillis();
	switch (_beadState) {
	case 0:
		restoreBeadBackground();
		_beadStepTime = _beadDiveTime = 0;
		_bead.x = -1;
		_beadShapeIndex = 0;
		_bead.hoverIndex = 0;
		return true;
	case 1:
		restoreBeadBackground();
		_bead.x = -1;
		_bead.hoverIndex = 0;
		_beadState = 2;
		return false;
	case 2: {
		if (now < _beadStepTime)
			return false;
		_beadStepTime = ticksFromNow(4);
		int x = _bead.x, y = _bead.y;
		// State 1 left x at -1, so this is the first step of a launch: measure the shape, allocate
		// the backup buffer if there is none, and start at (60, 40) without restoring a
		// background.
		if (_bead.x == -1) {
			const uint8 *rest = _panPagesTable[kBeadAtRest];
			_bead.pixelWidth = (int16)_animator->fetchAnimWidth(rest, 256);
			_bead.height = (int16)_animator->fetchAnimHeight(rest, 256);
			// The bead's picture comes from the game's files: keep its
			// rectangle on the screen.
			_bead.pixelWidth = (int16)CLIP<int>(_bead.pixelWidth, 1, SCREEN_W - 8);
			_bead.height = (int16)CLIP<int>(_bead.height, 1, SCREEN_H);
			// Blocks are copied in columns of 8 pixels from x / 8, so one extra column covers a
			// bead that doesn't start on a multiple of 8. A width of 16 gives 2 + 1 = 3 columns,
			// enough for 16 pixels after an offset of up to 7.
			_bead.columns = (int16)(((_bead.pixelWidth + 7) >> 3) + 1);
			if (!_endSequenceBackUpRect) {
				const int size = MAX(_bead.columns * 8 * _bead.height, 1);
				_endSequenceBackUpRect = new uint8[size];
				memset(_endSequenceBackUpRect, 0, size);
			}
			x = 60;
			y = 40;
			initBeadState(60, 40, 60, 25, 8, _beadStep);
		} else {
			if (processBead(_bead.x, _bead.y, x, y, _beadStep)) {
				_beadState = 3;
				// Hovering lasts at least 240 ticks before a dive. The arrival point becomes the
				// centre of the hover loop.
				_beadDiveTime = ticksFromNow(240);
				_beadHovering = 0;
				_bead.baseX = _bead.x;
				_bead.baseY = _bead.y;
				return false;
			}
			restoreBeadBackground();
		}
		_bead.x = (int16)x;
		_bead.y = (int16)y;
		saveBeadBackground();
		drawNextBeadFrame(kBeadLastFlyingFrame);
		return false;
	}
	case 3:
		if (now < _beadStepTime)
			return false;
		_beadStepTime = ticksFromNow(4);
		moveBeadTo(_bead.baseX + kHoverX[_bead.hoverIndex], _bead.baseY + kHoverY[_bead.hoverIndex]);
		drawNextBeadFrame(kBeadLastHoverFrame);
		if (++_bead.hoverIndex >= kHoverSteps)
			_bead.hoverIndex = 0;
		_beadHovering = 1;
		// The bead waits for Malcolm to reach state 7, which he enters after clearing
		// _beadOutcome, so a dive's result can't be wiped by that reset. A busy amulet or a talk
		// text on the screen also holds the dive back.
		if (now > _beadDiveTime && _malcolmFlag == 7 && !_amuletBusy && !_text->talkBackgroundSaved()) {
			snd_playSoundEffect(11);
			const Character &player = _characterList[0];
			int targetX = player.x1 - 4, targetY = player.y1 - 30;
			_beadState = 4;
			// An invisible player standing in this area isn't hit: the bead heads for the fixed
			// point (290, 40) and state 5 takes over from state 4.
			if (player.x1 >= 234 && player.x1 <= 304 && player.y1 >= 86 && player.y1 <= 104 && (_brandonStatusBits & kBrandonSpecialForm2)) {
				targetX = 290;
				targetY = 40;
				_beadState = 5;
			}
			initBeadState(_bead.x, _bead.y, targetX, targetY, 12, _beadStep);
			_beadShapeIndex = kBeadDiveFrame;
		}
		return false;
	case 4: {
		if (now < _beadStepTime)
			return false;
		_beadStepTime = ticksFromNow(1);
		int x = 0, y = 0;
		if (processBead(_bead.x, _bead.y, x, y, _beadStep)) {
			// With either bit set the dive fails: outcome 2 sends Malcolm back to state 3 for
			// another round. Otherwise outcome 1 leads him through state 8 to the player's turning
			// to stone.
			if (_brandonStatusBits & (kBrandonStatusBit2 | kBrandonStatusBit4)) {
				_beadState = 6;
				_beadOutcome = 2;
			} else {
				snd_playWanderScoreViaMap(52, 1);
				snd_playSoundEffect(12);
				_beadOutcome = 1;
				_beadState = 0;
			}
			return false;
		}
		moveBeadTo(x, y);
		drawNextBeadFrame(kBeadLastFlyingFrame);
		return false;
	}
	case 5: {
		if (now < _beadStepTime)
			return false;
		_beadStepTime = ticksFromNow(1);
		int x = 0, y = 0;
		if (!processBead(_bead.x, _bead.y, x, y, _beadStep)) {
			moveBeadTo(x, y);
			drawNextBeadFrame(kBeadLastFlyingFrame);
			return false;
		}
		restoreBeadBackground();
		// State 5 flies two legs and tells them apart by the target's x. Arriving at 290 starts
		// the return to (63, 60); arriving there ends the bead and puts Malcolm in state 9, the
		// winning branch.
		if (_beadStep.destX != 290) {
			_malcolmFlag = 9;
			_bead.x = -1;
			_bead.hoverIndex = 0;
			_beadState = 0;
			return false;
		}
		// The bead bounces off the invisible player back to Malcolm.
		playFinalFrames(_finalB, 224, 8, 0, 7);
		snd_playSoundEffect(13);
		playFinalFrames(_finalB, 224, 8, 7, 0);
		initBeadState(_bead.x, _bead.y, 63, 60, 12, _beadStep);
		return false;
	}
	case 6:
		drawBeadFrame(kBeadAtRest);
		_beadState = 0;
		return false;
	default:
		return false;
	}
}

// Shows the frames from one number to the other, both included and in either direction, one per
// tick. It blocks until done, and a quit ends it after the frame being shown.
void KyraEngine::playFinalFrames(WSAMovieV1 *movie, int x, int y, int from, int to) {
	debugChannel(9, kDebugMain, "KyraEngine::playFinalFrames(%p, %d, %d, %d, %d)", (const void *)movie, x, y, from, to);
	if (!movie)
		return;
	movie->setX(x);
	movie->setY(y);
	movie->setTargetPage(0);
	const int step = to < from ? -1 : 1;
	for (int frame = from;; frame += step) {
		const uint32 end = ticksFromNow(1);
		movie->displayFrame(frame);
		_screen->updateScreen();
		delayUntil(end);
		if (frame == to || _quitRequested)
			return;
	}
}

// Malcolm.

bool KyraEngine::showMalcolmFrame() {
	debugChannel(9, kDebugMain, "KyraEngine::showMalcolmFrame()");
	if (_system->getMillis() < _malcolm.nextTime)
		return false;
	_finalA->setX(8);
	_finalA->setY(46);
	_finalA->setTargetPage(0);
	_finalA->displayFrame(_malcolm.frame);
	_screen->updateScreen();
	_malcolm.nextTime = ticksFromNow(8);
	++_malcolm.frame;
	return true;
}

// Advances Malcolm by one step and returns true when the scene is decided: from state 8 with
// _deathHandler set to stone, or from state 9 after the winning movie. States 3 to 7 form the loop
// that repeats while his beads fail.
bool KyraEngine::handleMalcolmFlag() {
	debugChannel(9, kDebugMain, "KyraEngine::handleMalcolmFlag()");
	const uint32 now = _system->getMillis();
	switch (_malcolmFlag) {
	case 1:
		_malcolm.frame = 0;
		_malcolm.nextTime = 0;
		_malcolmFlag = 2;
		// fall through
	case 2:
		if (showMalcolmFrame() && _malcolm.frame > 13) {
			_malcolmFlag = 3;
			_malcolm.phaseEnd = ticksFromNow(180);
		}
		break;
	case 3:
		if (now < _malcolm.phaseEnd) {
			// The time is tested before picking one of frames 14 to 17, so a random number is
			// drawn only when a frame will be shown.
			if (now >= _malcolm.nextTime) {
				_malcolm.frame = (uint16)_rnd.getRandomNumberRng(14, 17);
				showMalcolmFrame();
			}
		} else {
			_malcolmFlag = 4;
			_malcolm.frame = 18;
		}
		break;
	case 4:
		if (showMalcolmFrame() && _malcolm.frame > 25) {
			// The bead is launched after frame 25. Malcolm then plays frames 26 to 31 while it
			// rises, and state 6 holds him until its first hover step sets _beadHovering.
			_beadState = 1;
			_malcolm.frame = 26;
			_malcolmFlag = 5;
		}
		break;
	case 5:
		if (showMalcolmFrame() && _malcolm.frame > 31) {
			_malcolm.frame = 32;
			_malcolmFlag = 6;
		}
		break;
	case 6:
		if (_beadHovering && showMalcolmFrame() && _malcolm.frame > 33) {
			_malcolm.frame = 32;
			_beadOutcome = 0;
			_malcolmFlag = 7;
		}
		break;
	case 7:
		if (_beadOutcome == 1) {
			_malcolm.frame = 34;
			_malcolmFlag = 8;
		} else if (_beadOutcome == 2) {
			_malcolmFlag = 3;
			_malcolm.phaseEnd = ticksFromNow(180);
		}
		break;
	case 8:
		if (showMalcolmFrame() && _malcolm.frame > 37) {
			_deathHandler = kDeathHandlerStone;
			_malcolmFlag = 0;
			return true;
		}
		break;
	case 9:
		snd_playSoundEffect(12);
		snd_playSoundEffect(12);
		if (_finalC) {
			_finalC->setX(16);
			_finalC->setY(50);
			_finalC->setTargetPage(0);
			for (int frame = 0; frame < 18 && !_quitRequested; ++frame) {
				const uint32 next = ticksFromNow(4);
				_finalC->displayFrame(frame);
				_screen->updateScreen();
				delayUntil(next);
			}
		}
		snd_playWanderScoreViaMap(51, 1);
		delay(60 * _tickMillis);
		_malcolmFlag = 0;
		return true;
	case 10:
		// seq_dispelMagicAnimation enters state 10 with the bead in state 6. That state draws the
		// bead at rest and drops to 0; the call below then removes it before the text is printed.
		// State 11 reuses nextTime to keep the text up for 180 ticks.
		if (_beadState)
			break;
		handleBeadState();
		_screen->bitBlitRects();
		_text->printTalkTextMessage(listString(kVeryCleverString, 0), 60, 31, 5, 0, 2);
		_malcolm.nextTime = ticksFromNow(180);
		_malcolmFlag = 11;
		break;
	case 11:
		if (now >= _malcolm.nextTime) {
			_text->restoreTalkTextMessageBkgd(2, 0);
			_malcolmFlag = 3;
			_malcolm.phaseEnd = ticksFromNow(180);
		}
		break;
	default:
		break;
	}
	return false;
}

// Loading and freeing.

void KyraEngine::setupPanPages() {
	debugChannel(9, kDebugMain, "KyraEngine::setupPanPages()");
	_screen->loadBitmap("BEAD.CPS", 3, 3, 0);
	for (int i = 0; i < kPanPages; ++i) {
		delete[] _panPagesTable[i];
		_panPagesTable[i] = 0;
	}
	// These releases keep the bead in a picture of its own layout.
	const bool beadCutFirst = _flags.platform == Common::kPlatformAmiga || _flags.platform == Common::kPlatformMacintosh;
	// In the separate layout the resting bead is a 16 by 9 picture at the left edge, followed by
	// 19 frames of 8 by 5: frame 0 at x 16, frame 18 at x 160.
	if (beadCutFirst) {
		const int oldPage = _screen->setCurPage(2);
		_panPagesTable[kBeadAtRest] = _screen->encodeShape(0, 0, 16, 9, 0);
		for (int i = 0; i < kBeadAtRest; ++i)
			_panPagesTable[i] = _screen->encodeShape(16 + 8 * i, 0, 8, 5, 0);
		_screen->setCurPage(oldPage);
	} else {
		for (int i = 0; i < kPanPages; ++i)
			_panPagesTable[i] = _seq->setPanPages(3, i);
	}
	for (int i = 0; i < kPanPages; ++i)
		if (!_panPagesTable[i])
			error("Assertion failed %s (%s, %d)", beadCutFirst && i == kBeadAtRest ? "_panPagesTable[19]" : "_panPagesTable[i]", kSequencesSource, __LINE__);
}

void KyraEngine::freePanPages() {
	debugChannel(9, kDebugMain, "KyraEngine::freePanPages()");
	delete[] _endSequenceBackUpRect;
	_endSequenceBackUpRect = 0;
	for (uint8 *&shape : _panPagesTable) {
		delete[] shape;
		shape = 0;
	}
}

// Frees the movies, the bead shapes and the background buffer and clears the pointers, so a second
// call does no harm. The bead's background has to be restored before this, since its buffer goes
// too.
void KyraEngine::closeFinalWsa() {
	debugChannel(9, kDebugMain, "KyraEngine::closeFinalWsa()");
	delete _finalA;
	delete _finalB;
	delete _finalC;
	_finalA = _finalB = _finalC = 0;
	freePanPages();
	_endSequenceNeedLoading = 1;
}

// The caller owns the returned movie. A file that doesn't open gives a warning and still a valid
// object, so callers can set its position without a null test.
WSAMovieV1 *KyraEngine::openFinalMovie(const char *name) {
	debugChannel(9, kDebugMain, "KyraEngine::openFinalMovie('%s')", name ? name : "");
	WSAMovieV1 *movie = new WSAMovieV1(this);
	movie->open(name, 1, 0);
	if (!movie->opened())
		warning("Couldn't open wsa file '%s'", name);
	return movie;
}

// The sequence.

bool KyraEngine::seq_playEnd() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_playEnd()");
	if (_endSequenceDone || _deathHandler == kDeathHandlerStone)
		return false;
	_screen->setCurPage(2);
	if (_endSequenceNeedLoading) {
		snd_playWanderScoreViaMap(50, 1);
		setupPanPages();
		_finalA = openFinalMovie("finala.wsa");
		_finalB = openFinalMovie("finalb.wsa");
		_endSequenceNeedLoading = 0;
		_finalC = openFinalMovie("finalc.wsa");
		_screen->setCurPage(0);
		_beadState = 0;
		_malcolmFlag = 0;
		_malcolmTimer = ticksFromNow(600);
		_screen->copyRegion(312, 0, 312, 0, 8, 136, 0, 2);
	}
	// Malcolm starts 600 ticks after loading, unless something has already moved him out of state
	// 0. The value 0xFFFFFFFF marks the timer as used up.
	if (_malcolmTimer != 0xFFFFFFFF && _system->getMillis() > _malcolmTimer) {
		if (!_malcolmFlag)
			_malcolmFlag = 1;
		_malcolmTimer = 0xFFFFFFFF;
	}
	if (!handleMalcolmFlag()) {
		handleBeadState();
		_screen->bitBlitRects();
		_screen->updateScreen();
		_screen->setCurPage(0);
		return false;
	}
	// State 12 matches no case, so Malcolm does nothing more, while bead state 0 restores the
	// background and resets the bead. Both come before closeFinalWsa, which frees what they work
	// with.
	_malcolmFlag = 12;
	_beadState = 0;
	handleMalcolmFlag();
	handleBeadState();
	closeFinalWsa();
	if (_deathHandler == kDeathHandlerStone) {
		_screen->setCurPage(0);
		checkSpecialAnimFlags();
		seq_brandonToStone();
		delay(60 * _tickMillis);
		return true;
	}

	// Set before the long waits below, so a call made from here on returns at once.
	_endSequenceDone = 1;
	if (_text->talkBackgroundSaved())
		_text->restoreTalkTextMessageBkgd(2, 0);
	_screen->setCurPage(0);
	_screen->hideMouse();
	_screen->fadeSpecialPalette(32, 228, 20, 60);
	delay(60 * _tickMillis);
	_screen->loadBitmap("GEMHEAL.CPS", 3, 3, _screen->getPalette(0));
	_screen->setScreenPalette(_screen->getPalette(0));
	_screen->shuffleScreen(8, 8, 304, 128, 2, 0, 1, false);
	uint32 next = ticksFromNow(120);
	_finalA = openFinalMovie("finald.wsa");
	_finalA->setX(8);
	_finalA->setY(8);
	_finalA->setTargetPage(0);
	delayUntil(next);
	snd_playSoundEffect(64);
	for (int frame = 0; frame < 22 && !_quitRequested; ++frame) {
		delayUntil(next);
		if (frame == 4)
			snd_playSoundEffect(62);
		else if (frame == 20)
			snd_playSoundEffect(14);
		const uint32 shown = _system->getMillis();
		_finalA->displayFrame(frame);
		_screen->updateScreen();
		// The next frame is due 8 ticks after this one began to be drawn, so drawing time isn't
		// added to the interval.
		next = shown + 8 * _tickMillis;
	}
	delete _finalA;
	_finalA = 0;
	seq_playEnding();
	return true;
}

void KyraEngine::seq_playEnding() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_playEnding()");
	if (_quitRequested)
		return;
	_screen->hideMouse();
	_screen->setCurPage(0);
	_screen->fadeToBlack();
	_screen->loadBitmap("REUNION.CPS", 3, 3, _screen->getPalette(0));
	_screen->copyRegion(8, 8, 8, 8, 304, 128, 2, 0);
	int count = 0;
	const char *const *home = _staticres->loadStrings(kOutroHomeString, count);
	drawSentenceCommand(home && count ? home[0] : "", kReunionColour);
	// Second palette is cleared and shown, which keeps the screen black until the reunion sequence
	// takes over.
	memset(_screen->getPalette(2), 0, kPaletteSize);
	_screen->setScreenPalette(_screen->getPalette(2));
	playSequenceTable(kOutroReunionSeq, false);
	_screen->fadeToBlack();
	_screen->showMouse();
	seq_playCredits();
}

} // End of namespace Kyra
