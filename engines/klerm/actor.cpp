// Actors: placing, showing and hiding them, their costumes and animations,
// and drawing them in depth order over the room each frame.

#include "engines/klerm/actor.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/akos.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/he/sound_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/util.h"

#include <math.h>
#include <string.h>

namespace Klerm {

namespace {

// The animation frames an actor starts with.
enum {
	kDefaultInitAnim = 1,
	kDefaultWalkAnim = 2,
	kDefaultStandAnim = 3,
	kDefaultTalkStartAnim = 4,
	kDefaultTalkStopAnim = 5
};

// Version 8's speech settings of a new actor.
const int kUnchangedTalkFrequency = 256, kCentredTalkPan = 64, kFullTalkVolume = 127;

// The frames of the actors of versions 0 to 2.
enum {
	kOldInitAnim = 2,
	kOldWalkAnim = 0,
	kOldStandAnim = 1,
	kOldTalkStartAnim = 5,
	kOldTalkStopAnim = 4
};

// Old-scheme animate commands: 65 - anim / 4.
enum {
	kAnimCommandStand = 2,
	kAnimCommandFace = 3,
	kAnimCommandTurn = 4
};

// HE 61 and later: the costume numbers that hide and show every limb.
const int kHideAllLimbs = -1, kShowAllLimbs = -2;

// From version 7, the forced z-plane that means "the box's".
const int kZPlaneFromBox = 100;

// An actor of this class is drawn over every z-plane.
const int kNeverMaskedClass = 20;
// Versions 0 to 4: the object classes that set an actor's z-plane and
// its ignoring of the boxes.
const int kForcedZPlaneClass = 21;
const int kIgnoreBoxesClass = 22;
// The boxes' player rules apply to the actors of this class.
const int kPlayerClass = 31;
// Versions 1 and 2: the first and last player's actor numbers.
const int kFirstPlayerVar = 42;
const int kLastPlayerVar = 43;
// What nearestPointOnBox gives for a box too far away to measure.
const uint32 kNoNearestPoint = 0xFFFFFF;
// The search radii of adjustToNearestBox, the last one unlimited.
const int kBoxSearchThresholds[] = {30, 80, 0};

} // End of anonymous namespace

byte Actor::kNoBox = kInvalidBox;

void LimbAnimState::reset() {
	// Every actor of the game is reset at each restart: the tables are
	// filled whole rather than limb by limb. kNoStep has all its bits set.
	static_assert(kNoStep == 0xFFFF, "the step tables are filled with 0xFF bytes");
	stoppedLimbs = 0;
	memset(limbMode, 0, sizeof(limbMode));
	memset(stepPos, 0xFF, sizeof(stepPos));
	memset(loopStart, 0xFF, sizeof(loopStart));
	memset(loopEnd, 0xFF, sizeof(loopEnd));
	memset(animNum, 0xFF, sizeof(animNum));
	// The HE tables stay: each animation started on a limb sets its own.
}

namespace {

// The talk conditions' bits: 0 to 9, from HE 85 0 to 12.
uint32 talkConditionBits(int heversion) {
	return heversion >= 85 ? 0x1FFF : 0x3FF;
}

const int kUserConditionShift = 15;

} // End of anonymous namespace

void Actor::setTalkCondition(int n) {
	checkRange(1, n, 32, "setTalkCondition: Condition");
	_heCondMask = (_heCondMask & ~talkConditionBits(_vm->_game.heversion)) | 1;
	if (n != 1)
		_heCondMask = (_heCondMask | (1u << (n - 1))) & ~1u;
}

bool Actor::isTalkConditionSet(int n) const {
	checkRange(1, n, 32, "isTalkConditionSet: Condition");
	return (_heCondMask & (1u << (n - 1))) != 0;
}

void Actor::setUserCondition(int n, bool set) {
	checkRange(1, n, 31 - kUserConditionShift, "setUserCondition: Condition");
	const uint32 bit = 1u << (n + kUserConditionShift);
	_heCondMask = set ? (_heCondMask | bit) : (_heCondMask & ~bit);
	// Bit 0 is the start's talk condition: it goes when another talk
	// condition is set and comes back when none is. Counting bit 0 itself
	// among the set bits would take it away at every other call while no
	// other talk condition is set, and give it back at the next.
	if (_heCondMask & talkConditionBits(_vm->_game.heversion) & ~1u)
		_heCondMask &= ~1u;
	else
		_heCondMask |= 1;
}

bool Actor::isUserConditionSet(int n) const {
	checkRange(1, n, 31 - kUserConditionShift, "isUserConditionSet: Condition");
	return (_heCondMask & (1u << (n + kUserConditionShift))) != 0;
}

void Actor::setHEFlag(int bits, int clear) {
	if (clear)
		_heFlagBits &= (byte)~bits;
	else
		_heFlagBits |= (byte)bits;
}

Actor::Actor(KlermEngine *vm, int number) : _vm(vm) {
	assert(_vm != 0);
	_actorNum = number;
	_position = Common::Point(0, 0);
	initActor(-1);
}

void Actor::setElevation(int elevation) {
	if (elevation != _elevation) {
		_elevation = elevation;
		_redrawNeeded = true;
	}
}

void Actor::setDefaultAnims() {
	_initAnim = 1;
	_walkAnim = 2;
	_standAnim = 3;
	_talkStartAnim = 4;
	_talkStopAnim = 5;
}

void ActorState::resetState(int mode, int version, int heversion, const Common::Rect &clip) {
	if (mode != -1) {
		setFields(mode, version, heversion, clip);
		return;
	}
	// Mode -1 sets every field but the number from the version and the clip
	// alone, and every actor is reset so at each restart: a record set once
	// for them is copied.
	static ActorState fresh;
	static int freshVersion = -1, freshHeVersion = -1;
	static Common::Rect freshClip;
	if (version != freshVersion || heversion != freshHeVersion || clip.left != freshClip.left ||
	    clip.top != freshClip.top || clip.right != freshClip.right || clip.bottom != freshClip.bottom) {
		fresh.setFields(-1, version, heversion, clip);
		freshVersion = version;
		freshHeVersion = heversion;
		freshClip = clip;
	}
	const byte number = _actorNum;
	*this = fresh;
	_actorNum = number;
}

void ActorState::setFields(int mode, int version, int heversion, const Common::Rect &clip) {
	if (mode == -1) {
		memset(_heSpeechQueue, 0, sizeof(_heSpeechQueue));
		_heDrawOffsetX = _heDrawOffsetY = 0;
		_drawnTop = _drawnBottom = 0;
		_mirrorFlip = _drawIntoBackground = false;
		_redrawNeeded = _bgRestoreNeeded = _initAnimPending = _shown = false;
		_walkSpeedX = 8;
		_walkSpeedY = 2;
		_currentAnim = _currentBox = _animTick = 0;
		memset(_colorMap, 0, sizeof(_colorMap));
		memset(_soundList, 0, sizeof(_soundList));
		memset(_animVar, 0, sizeof(_animVar));
		// The whole limb state, HE tables included, is zeroed; a costume's
		// own reset marks the steps as none when one is set.
		_limbState = LimbAnimState();
		_walkPlan = WalkPlan();
		_walkPlan.pendingPoint.x = kNoPendingPoint;
		_walkAnimScript = 0;
	}
	// Modes 1, 2 and -1 start the HE conditions and limbs anew; mode 1
	// and -1 the skipped talk condition too.
	if (mode == 1 || mode == 2 || mode == -1) {
		_heCondMask = 1;
		_heHideLimbs = false;
	}
	if (mode == 1 || mode == -1)
		_heSkipTalkCondition = 0;
	if (mode == 1 || mode == -1) {
		_costumeNum = 0;
		_roomNum = 0;
		_position = Common::Point(0, 0);
		_direction = 180;
		if (version >= 7)
			_shown = false;
	} else if (mode == 2) {
		_direction = 180;
	}
	_elevation = 0;
	_actorWidth = 24;
	_speechColor = 15;
	_speechOffsetX = 0;
	_speechOffsetY = -80;
	_boxScaleValue = _scaleH = _scaleV = 255;
	_charsetNum = 0;
	memset(_soundList, 0, sizeof(_soundList));
	_wantedDirection = _direction;
	_shadowKind = 0;
	_heFlagBits = 0;
	_heColorMapNum = 0;
	_heRenderPalette = 0;
	// Standing, as stopActorMoving leaves it.
	_walkState = 0;
	_walkSpeedX = 8;
	_walkSpeedY = 2;
	_animDelay = 0;
	if (version >= 6)
		_animTick = 0;
	_ignoreBoxes = false;
	// From version 7 the z-plane comes from the box unless forced.
	_forcedZPlane = version >= 7 ? kZPlaneFromBox : 0;
	_noTurning = false;
	_initAnim = kDefaultInitAnim;
	_walkAnim = kDefaultWalkAnim;
	_standAnim = kDefaultStandAnim;
	_talkStartAnim = kDefaultTalkStartAnim;
	_talkStopAnim = kDefaultTalkStopAnim;
	_talkAnimScript = _walkAnimScript = 0;
	_drawLayer = 0;
	_heIsTalking = false;
	_speechFrequency = kUnchangedTalkFrequency;
	_speechPan = kCentredTalkPan;
	_speechVolume = kFullTalkVolume;
	// The other resets keep the facing flip and the drawing offset of the
	// costume's steps, and a stamped actor, up to HE 61.
	if (heversion >= 61)
		_mirrorFlip = false;
	_auxBlock.reset();
	_clipRect = clip;
}

void Actor::initActor(int mode) {
	// A full reset forgets the walk script before it would be stopped.
	if (mode != -1)
		stopActorMoving();
	resetState(mode, _vm->_game.version, _vm->_game.heversion, _vm->_defaultActorClip);
	// From version 7 an actor starts with the classes of object 0.
	if (_vm->_classData && _actorNum < _vm->_numGlobalObjects)
		_vm->_classData[_actorNum] = _vm->_game.version >= 7 ? _vm->_classData[0] : 0;
}

bool Actor::inCurrentRoom() const {
	return _roomNum == _vm->_currentRoom;
}

const byte *Actor::getActorName() {
	// The first game names its kids in the engine.
	static const char *const kVersion0Names[] = {"Syd", "Razor", "Dave", "Michael", "Bernard", "Wendy", "Jeff"};
	const byte *name = 0;
	if (_vm->_game.version == 0) {
		if (_actorNum >= 1 && _actorNum <= 7)
			name = (const byte *)kVersion0Names[_actorNum - 1];
	} else {
		name = _vm->getResourceAddress(rtActorName, _actorNum);
	}
	if (!name)
		debugChannelMessage(kDebugActors, "Failed to find name of actor %d", _actorNum);
	return name;
}

void Actor::stopActorMoving() {
	if (_walkAnimScript)
		_vm->stopScript(_walkAnimScript);
	_walkState = 0;
}

void Actor::putActor(int x, int y, int room) {
	// A line of an actor that leaves the room goes with it.
	if (_shown && room != _vm->_currentRoom && _vm->getTalkingActor() == _actorNum)
		_vm->stopTalk();
	// The scripts of one samnmax room put this actor a pixel off its place.
	if (_vm->_game.id == GID_SAMNMAX && _actorNum == 5 && x == 235 && y == 236 && room == 16)
		x = 236;
	_position = Common::Point(x, y);
	_roomNum = room;
	_redrawNeeded = true;
	if (VAR_EXISTS(_vm->VAR_EGO) && _vm->VAR(_vm->VAR_EGO) == _actorNum)
		_vm->_egoPositioned = true;
	if (_shown) {
		if (inCurrentRoom()) {
			if (_walkState) {
				stopActorMoving();
				startAnim(_standAnim);
			}
			snapToBoxes();
		} else {
			queueAuxBlock();
			hideActor();
		}
	} else if (inCurrentRoom()) {
		revealActor();
	}
}

void Actor::queueAuxBlock() {
	if (_vm->_game.heversion >= 71)
		static_cast<KlermEngine_v71he *>(_vm)->queueAuxBlock(this);
}

void Actor::revealActor() {
	if (!_vm->_currentRoom || _shown)
		return;
	snapToBoxes();
	if (_costumeNum)
		_vm->ensureResourceLoaded(rtCostume, _costumeNum);
	if (_vm->_game.version <= 2) {
		// The oldest actors come in standing, their init and talk-stop
		// frames over it, whatever they showed before.
		_limbState.reset();
		startAnim(_standAnim);
		startAnim(_initAnim);
		startAnim(_talkStopAnim);
	} else if (_initAnimPending) {
		startAnim(_initAnim);
		_initAnimPending = false;
	}
	stopActorMoving();
	_shown = true;
	_redrawNeeded = true;
}

void Actor::hideActor() {
	if (!_shown)
		return;
	if (_walkState) {
		stopActorMoving();
		startAnim(_standAnim);
	}
	_shown = false;
	_limbState.soundRequest = 0;
	_redrawNeeded = false;
	_bgRestoreNeeded = true;
	_auxBlock.reset();
}

void Actor::snapToBoxes() {
	byte box = kNoBox;
	_position = adjustToNearestBox(_position.x, _position.y, &box);
	_walkPlan.targetBox = box;
	enterBox(box);
	_walkPlan.walkTarget.x = -1;
	stopActorMoving();
	_limbState.soundRequest = 0;
	if (_currentBox != kNoBox && (_vm->getBoxFlags(_currentBox) & 7))
		turnToDirection(_direction);
}

void Actor::enterBox(int box) {
	_currentBox = box;
	setScaleFromBox();
}

bool Actor::isPlayer() {
	return _vm->getClass(_actorNum, kPlayerClass);
}

void Actor::setScaleFromBox() {
	if (_ignoreBoxes)
		return;
	// Samnmax's boxes of the player rule keep the scale the scripts set.
	if (_vm->_game.id == GID_SAMNMAX && (_vm->getBoxFlags(_currentBox) & kBoxPlayerRule))
		return;
	_boxScaleValue = _vm->getBoxScale(_currentBox);
	int scale = _vm->boxScaleAt(_currentBox, _position.x, _position.y);
	if (scale > 0xFF)
		error("Assertion failed scale <= 0xFF");
	_scaleH = _scaleV = scale;
}

Common::Point Actor::adjustToNearestBox(int x, int y, byte *box) {
	Common::Point result(x, y);
	*box = kNoBox;
	if (_ignoreBoxes)
		return result;
	const int firstBox = (_vm->_game.features & GF_SMALL_HEADER) ? 0 : 1;
	for (uint t = 0; t < ARRAYSIZE(kBoxSearchThresholds); t++) {
		const int threshold = kBoxSearchThresholds[t];
		const int lastBox = _vm->getNumBoxes() - 1;
		if (lastBox < firstBox)
			return result;
		// Up to version 6 a box farther than 0xFFFF (squared) is never taken.
		uint32 bestDist = _vm->_game.version >= 7 ? 0x7FFFFFFF : 0xFFFF;
		byte bestBox = kNoBox;
		for (int b = lastBox; b >= firstBox; b--) {
			const int flags = _vm->getBoxFlags(b);
			if ((flags & kBoxHidden) && !((flags & kBoxPlayerRule) && !isPlayer()))
				continue;
			const BoxCorners c = _vm->getBoxCoordinates(b);
			if (threshold > 0) {
				if ((x - threshold > c.ul.x && x - threshold > c.ur.x && x - threshold > c.lr.x && x - threshold > c.ll.x) ||
				    (x + threshold < c.ul.x && x + threshold < c.ur.x && x + threshold < c.lr.x && x + threshold < c.ll.x) ||
				    (y - threshold > c.ul.y && y - threshold > c.ur.y && y - threshold > c.lr.y && y - threshold > c.ll.y) ||
				    (y + threshold < c.ul.y && y + threshold < c.ur.y && y + threshold < c.lr.y && y + threshold < c.ll.y))
					continue;
			}
			if (_vm->isPointInBox(b, x, y)) {
				*box = b;
				return Common::Point(x, y);
			}
			Common::Point p;
			const uint32 dist = nearestPointOnBox(c, x, y, p);
			// A box more than 4095 pixels away gives no point to go to.
			if (dist >= kNoNearestPoint)
				continue;
			if (dist < bestDist) {
				result = p;
				if (dist == 0) {
					*box = b;
					return result;
				}
				bestDist = dist;
				bestBox = b;
			}
		}
		if (threshold == 0 || (uint32)(threshold * threshold) >= bestDist) {
			*box = bestBox;
			return result;
		}
	}
	return result;
}

void Actor::setActorCostume(int c) {
	const int heversion = _vm->_game.heversion;
	if (heversion >= 61 && (c == kHideAllLimbs || c == kShowAllLimbs)) {
		_heHideLimbs = c == kHideAllLimbs;
		_redrawNeeded = true;
		return;
	}
	if (heversion == 61)
		c &= 0xFF;
	_initAnimPending = true;
	const bool akos = (_vm->_game.features & GF_NEW_COSTUMES) != 0;
	if (akos) {
		// An AKOS actor keeps its place, its walk and its box: the new
		// costume starts its init animation where the actor stands.
		memset(_animVar, 0, sizeof(_animVar));
		queueAuxBlock();
		_costumeNum = c;
		_limbState.reset();
		_auxBlock.reset();
		if (_shown) {
			if (c)
				_vm->ensureResourceLoaded(rtCostume, c);
			startAnim(_initAnim);
			if (heversion >= 60)
				_redrawNeeded = true;
		}
	} else if (_shown) {
		hideActor();
		_limbState.reset();
		_costumeNum = c;
		revealActor();
	} else {
		_costumeNum = c;
		_limbState.reset();
	}
	// The first versions colour their costumes from a table of their own.
	if (_vm->_game.version <= 1)
		return;
	if (akos) {
		memset(_colorMap, 0xFF, sizeof(_colorMap));
	} else if (_vm->_game.features & GF_OLD_BUNDLE) {
		for (int i = 0; i < 16; i++)
			_colorMap[i] = (byte)i;
		// CGA has no brown and no light grey.
		if (_vm->_renderMode == Common::kRenderCGA && _vm->_game.version >= 3) {
			_colorMap[6] = 5;
			_colorMap[7] = 15;
		}
	} else {
		for (int i = 0; i < 32; i++)
			_colorMap[i] = 0xFF;
	}
	// A talking HE actor that changes costume ends its talk, but where the
	// game keeps the talk going: always in HE 96 and 97, and from HE 98
	// when its variable asks for it.
	if (heversion >= 71 && _vm->getTalkingActor() == _actorNum) {
		const bool keepTalker = heversion == 96 || heversion == 97 ||
		                        (heversion >= 98 && VAR_EXISTS(_vm->VAR_SKIP_RESET_TALK_ACTOR) &&
		                         _vm->VAR(_vm->VAR_SKIP_RESET_TALK_ACTOR) != 0);
		if (!keepTalker)
			_vm->setTalkingActor(0);
	}
}

void Actor::setDirection(int direction) {
	if (_direction == direction)
		return;
	_direction = normalizeAngle(direction);
	if (_costumeNum) {
		for (int i = 0; i < kNumLimbs; i++) {
			const uint16 frame = _limbState.animNum[i];
			if (frame != kNoStep)
				_vm->_costumeLoader->decodeAnimation(this, frame, _vm->_game.version <= 2 ? 0xFFFF : 0x8000 >> i);
		}
	}
	_redrawNeeded = true;
}

void Actor::turnToDirection(int direction) {
	if (direction == -1 || _noTurning)
		return;
	if (_vm->_game.version <= 6) {
		_walkState = kWalkTurning;
		_wantedDirection = direction;
		return;
	}
	// Later versions turn while they walk on.
	_walkState &= ~kWalkTurning;
	if (direction != _direction) {
		_walkState |= kWalkTurning;
		_wantedDirection = direction;
	}
}

void Actor::faceToObject(int obj) {
	int x = 0, y = 0;
	if (!inCurrentRoom() || _vm->getObjectOrActorXY(obj, x, y) == -1)
		return;
	turnToDirection(x > _position.x ? 90 : 270);
}

void Actor::startAnim(int frame) {
	if (usesLaterAnimations()) {
		// 1001 to 1005 stand for the actor's five frames; the room is not
		// asked.
		const byte frames[5] = {_initAnim, _walkAnim, _standAnim, _talkStartAnim, _talkStopAnim};
		if (frame >= 1001 && frame <= 1005)
			frame = frames[frame - 1001];
		if (!_costumeNum)
			return;
		_animTick = 0;
		_redrawNeeded = true;
		if (frame == _initAnim)
			_limbState.reset();
		_vm->_costumeLoader->decodeAnimation(this, frame, 0xFFFF);
		_currentAnim = frame;
		return;
	}
	switch (frame) {
	case 0x38:
		frame = _initAnim;
		break;
	case 0x39:
		frame = _walkAnim;
		break;
	case 0x3A:
		frame = _standAnim;
		break;
	case 0x3B:
		frame = _talkStartAnim;
		break;
	case 0x3C:
		frame = _talkStopAnim;
		break;
	default:
		break;
	}
	if (frame == 0x3E)
		error("Assertion failed f != 0x3E");
	if (!inCurrentRoom() || !_costumeNum)
		return;
	_animTick = 0;
	_redrawNeeded = true;
	_limbState.markerCount = 0;
	if (frame == _initAnim && _vm->_game.version >= 3) {
		_limbState.reset();
		_auxBlock.reset();
	}
	_vm->_costumeLoader->decodeAnimation(this, frame, 0xFFFF);
	_currentAnim = frame;
}

bool Actor::usesLaterAnimations() const {
	// The PC demo of ft keeps the older numbers.
	return _vm->_game.version >= 7 && !(_vm->_game.id == GID_FT && (_vm->_game.features & GF_DEMO) &&
	                                    _vm->_game.platform == Common::kPlatformPC);
}

void Actor::animateActor(int anim) {
	int cmd, dir;
	if (usesLaterAnimations()) {
		if (anim == 0xFF) {
			startAnim(_standAnim);
			stopActorMoving();
			return;
		}
		cmd = anim / 1000;
		dir = anim % 1000;
	} else {
		cmd = 65 - anim / 4;
		dir = simpleDirectionToAngle(anim % 4);
	}
	switch (cmd) {
	case kAnimCommandStand:
		stopActorMoving();
		startAnim(_standAnim);
		break;
	case kAnimCommandFace:
		_walkState &= ~kWalkTurning;
		setDirection(dir);
		break;
	case kAnimCommandTurn:
		turnToDirection(dir);
		break;
	default:
		startAnim(_vm->_game.version < 3 ? anim / 4 : anim);
		break;
	}
}

void Actor::runActorTalkScript(int frame) {
	if (_vm->_game.version == 8 && _vm->VAR(_vm->VAR_HAVE_MSG) == 2)
		return;
	if (_talkAnimScript) {
		const int args[kNumLocalVariables] = {_actorNum, frame};
		_vm->runScript(_talkAnimScript, true, false, args);
	} else if (_currentAnim != frame) {
		startAnim(frame);
	}
}

void Actor::tickAnimation() {
	if (!_costumeNum)
		return;
	_animTick++;
	if (_animTick >= _animDelay) {
		_animTick = 0;
		_vm->_costumeLoader->loadCostume(_costumeNum);
		if (_vm->_costumeLoader->increaseAnims(this))
			_redrawNeeded = true;
	}
}

void Actor::drawActorCostume(bool hitTestMode) {
	if (!_costumeNum || (!hitTestMode && !_redrawNeeded))
		return;
	if (!hitTestMode)
		_redrawNeeded = false;
	setScaleFromBox();
	BaseCostumeRenderer *bcr = _vm->_costumeRenderer;
	bcr->_drawActorNum = _actorNum;
	int drawX = _position.x + _heDrawOffsetX, drawY = _position.y + _heDrawOffsetY - _elevation;
	if (_vm->_game.version < 3) {
		// Those games count in units of 8 by 2 pixels.
		drawX *= 8;
		drawY *= 2;
	}
	drawX -= _vm->_virtscr[kMainVirtScreen].xstart;
	if (_vm->_game.platform == Common::kPlatformNES) {
		if (_direction == 90)
			drawX -= 8;
	} else if (_vm->_game.version < 3) {
		if (_direction == 270)
			drawX += 16;
		else if (_vm->_game.version == 2)
			drawX += 8;
	}
	bcr->_drawX = drawX;
	bcr->_drawY = drawY;
	if (_vm->_game.version == 4 && (_boxScaleValue & 0x8000)) {
		bcr->_drawScaleX = bcr->_drawScaleY =
		    _vm->scaleFromRamp((_boxScaleValue & 0x7FFF) + 1, _position.x, _position.y);
	} else {
		bcr->_drawScaleX = _scaleH;
		bcr->_drawScaleY = _scaleV;
	}
	bcr->_clipRect = _clipRect;
	bcr->_shadowKind = _shadowKind;
	// The older games keep the renderer's table.
	if (_vm->_game.heversion == 70)
		bcr->_shadowMap = static_cast<KlermEngine_v70he *>(_vm)->_heRemapTable;
	else if (_vm->_game.version >= 5 && !_vm->_game.heversion)
		bcr->_shadowMap = _vm->_shadowPalette;
	// An HE actor's shadow names the image of its blending colour table.
	bcr->setCostume(_costumeNum, _vm->_game.heversion ? _heColorMapNum : 0);
	bcr->setPalette(_colorMap);
	bcr->setFacing(this);
	if (_vm->_game.version >= 7) {
		bcr->_zPlane = _forcedZPlane;
		if (_forcedZPlane == kZPlaneFromBox)
			bcr->_zPlane = MIN(_vm->getBoxMask(_currentBox), (int)_vm->_gdi->_numZBuffer - 1);
	} else if (_forcedZPlane) {
		bcr->_zPlane = _forcedZPlane;
	} else if (_vm->getClass(_actorNum, kNeverMaskedClass)) {
		bcr->_zPlane = 0;
	} else {
		int mask = _vm->getBoxMask(_currentBox);
		bcr->_zPlane = MIN(mask, (int)_vm->_gdi->_numZBuffer - 1);
	}
	if (bcr->_zPlane >= _vm->_gdi->_numZBuffer)
		bcr->_zPlane = _vm->_gdi->_numZBuffer > 0 ? _vm->_gdi->_numZBuffer - 1 : 0;
	bcr->_extentTop = Actor::kNoExtent;
	bcr->_extentBottom = 0;
	bcr->_hePaletteSel = (byte)_heRenderPalette;
	bcr->_hideAllLimbs = _heHideLimbs;
	if (_vm->_game.heversion >= 80) {
		// A condition a script has just set holds for this one drawing.
		if (!_heSkipTalkCondition && _animTick == 0)
			updateTalkCondition();
		_heSkipTalkCondition = 0;
	}
	// A clipped costume is drawn again next frame, up to version 6.
	const byte result = bcr->drawCostume(_vm->_virtscr[kMainVirtScreen], _vm->_gdi->_numStrips, this, _drawIntoBackground);
	if (result & 1)
		_redrawNeeded = _vm->_game.version <= 6;
	if (hitTestMode)
		return;
	_drawnTop = bcr->_extentTop;
	_drawnBottom = bcr->_extentBottom;
}

namespace {

// The sound that speaks an HE line, the variable of its sound code that
// tells the mouth's shape, the random shapes without one and the highest.
const int kHETalkSound = 1, kHETalkStateVar = 19;
const int kRandomTalkStates = 10, kMaxTalkState = 13;

} // End of anonymous namespace

void Actor::updateTalkCondition() {
	if (_vm->getTalkingActor() != _actorNum || _vm->_textSlots[0].noTalkAnim) {
		setTalkCondition(1);
		return;
	}
	// The speech's sound code shapes the mouth; without one it moves at
	// random.
	SoundHE *sound = static_cast<SoundHE *>(_vm->_sound);
	int state = 0;
	if (sound->isSoundRunning(kHETalkSound) && sound->getSoundCodeValue(kHETalkSound))
		state = sound->getSoundVar(kHETalkSound, kHETalkStateVar);
	if (!state)
		state = 1 + _vm->randomUpTo(kRandomTalkStates - 1);
	checkRange(1, state, kMaxTalkState, "Talk state");
	setTalkCondition(state);
}

void Actor::drawToBackgroundBuffer(int x, int y) {
	// The area to restore later covers the old drawing and the new.
	const int32 oldTop = _drawnTop, oldBottom = _drawnBottom;
	if (x != _position.x || y != _position.y)
		putActor(x, y, _roomNum);
	_drawIntoBackground = true;
	_redrawNeeded = true;
	drawActorCostume();
	_drawIntoBackground = false;
	_redrawNeeded = true;
	drawActorCostume();
	_redrawNeeded = false;
	_drawnTop = MIN(_drawnTop, oldTop);
	_drawnBottom = MAX(_drawnBottom, oldBottom);
}

bool Actor::hitTest(int x, int y) {
	AkosRenderer *akos = dynamic_cast<AkosRenderer *>(_vm->_costumeRenderer);
	if (!akos)
		return false;
	akos->_actorHitX = (int16)x;
	akos->_actorHitY = (int16)y;
	akos->_actorHitMode = true;
	akos->_actorHitFound = false;
	drawActorCostume(true);
	akos->_actorHitMode = false;
	return akos->_actorHitFound;
}

namespace {

// The walk commands of walkAnimCommand.
enum {
	kWalkCommandStart = 1,
	kWalkCommandFace = 2,
	kWalkCommandStop = 3
};

// A direction to be reached by turning, not at once.
const int kTurnToDirection = 1024;

int vectorToAngle(int x, int y, bool exact) {
	if (exact)
		return normalizeAngle((int)(atan2((double)x, (double)-y) * 180 / M_PI));
	if (ABS((int64)y) * 2 < ABS((int64)x))
		return x > 0 ? 90 : 270;
	return y > 0 ? 180 : 0;
}

} // End of anonymous namespace

void Actor::setWalkSpeed(uint32 speedX, uint32 speedY) {
	if (speedX == _walkSpeedX && speedY == _walkSpeedY)
		return;
	_walkSpeedX = speedX;
	_walkSpeedY = speedY;
	if (_walkState)
		beginLeg(_walkPlan.legEnd);
}

void Actor::startWalkActor(int destX, int destY, int dir) {
	byte box = kNoBox;
	Common::Point dest(destX, destY);
	// From version 5 the destination is first fitted into the boxes.
	const bool fitFirst = _vm->_game.version >= 5;
	if (!inCurrentRoom()) {
		if (_vm->_game.version >= 7) {
			debugChannelMessage(kDebugActors, "startWalkActor: attempting to walk actor %d who is not in this room",
			             _actorNum);
			return;
		}
		if (fitFirst)
			dest = adjustToNearestBox(destX, destY, &box);
		_position = dest;
		if (!_noTurning && dir != -1)
			_direction = dir;
		return;
	}
	if (_vm->_game.version <= 2) {
		// The oldest games take the fitted point and its box as they are.
		dest = adjustToNearestBox(destX, destY, &box);
		if (dest == _position && (dir == -1 || dir == _direction))
			return;
	} else {
		if (fitFirst)
			dest = adjustToNearestBox(destX, destY, &box);
		if (_ignoreBoxes) {
			box = kNoBox;
			_currentBox = kNoBox;
		} else if (_vm->isPointInBox(_walkPlan.targetBox, dest.x, dest.y)) {
			box = _walkPlan.targetBox;
		} else {
			dest = adjustToNearestBox(dest.x, dest.y, &box);
		}
		if (_walkState && _walkPlan.targetDirection == dir && _walkPlan.walkTarget == dest)
			return;
		if (_position == dest) {
			if (dir != _direction)
				turnToDirection(dir);
			return;
		}
	}
	_walkPlan.legBox = _currentBox;
	_walkState = (_walkState & kWalkInLeg) | kWalkNewLeg;
	_walkPlan.walkTarget = dest;
	_walkPlan.targetBox = box;
	_walkPlan.targetDirection = dir;
	_walkPlan.pendingPoint.x = kNoPendingPoint;
}

int Actor::beginLeg(Common::Point next) {
	if (next == _position)
		return 0;
	const int diffX = next.x - _position.x;
	const int diffY = next.y - _position.y;
	// 16.16 factors, worked out in 64 bits: a far destination and a fast
	// actor would overflow 32; what is kept always fits.
	int64 deltaY = (int64)_walkSpeedY << 16;
	if (diffY < 0)
		deltaY = -deltaY;
	int64 deltaX = deltaY * diffX;
	if (diffY != 0)
		deltaX /= diffY;
	else
		deltaY = 0;
	if ((uint64)ABS(deltaX >> 16) > _walkSpeedX) {
		deltaX = (int64)_walkSpeedX << 16;
		if (diffX < 0)
			deltaX = -deltaX;
		deltaY = deltaX * diffY;
		if (diffX != 0)
			deltaY /= diffX;
		else
			deltaX = 0;
	}
	_walkPlan.legStart = _position;
	_walkPlan.legEnd = next;
	_walkPlan.stepX = (int32)deltaX;
	_walkPlan.stepY = (int32)deltaY;
	_walkPlan.fracX = _walkPlan.fracY = 0;
	// Versions 0 to 2 move in units of 8 by 2 pixels.
	// The last two games turn to the exact angle of their way.
	const bool exact = _vm->_game.id == GID_DIG || _vm->_game.id == GID_CMI;
	if (_vm->_game.version <= 2)
		_wantedDirection = vectorToAngle(_walkPlan.stepX * 8, _walkPlan.stepY * 2, false);
	else
		_wantedDirection = vectorToAngle(_walkPlan.stepX, _walkPlan.stepY, exact);
	return stepAlongLeg();
}

int Actor::stepAlongLeg() {
	_redrawNeeded = true;
	const int nextFacing = nextTurnDirection(true);
	if (!(_walkState & kWalkInLeg) || nextFacing != _direction) {
		if (_walkAnim != _currentAnim || nextFacing != _direction)
			walkAnimCommand(kWalkCommandStart, nextFacing);
		_walkState |= kWalkInLeg;
	}
	if (_currentBox != _walkPlan.legBox && _vm->isPointInBox(_walkPlan.legBox, _position.x, _position.y))
		enterBox(_walkPlan.legBox);

	const int distX = ABS(_walkPlan.legEnd.x - _walkPlan.legStart.x);
	const int distY = ABS(_walkPlan.legEnd.y - _walkPlan.legStart.y);
	if (ABS(_position.x - _walkPlan.legStart.x) >= distX && ABS(_position.y - _walkPlan.legStart.y) >= distY) {
		_walkState &= ~kWalkInLeg;
		return 0;
	}
	// 16.16 fixed point in unsigned arithmetic: a position left of the
	// room is negative, and shifting a negative number is undefined.
	const uint32 tmpX = ((uint32)(int32)_position.x << 16) + _walkPlan.fracX + (uint32)((int64)(_walkPlan.stepX >> 8) * _scaleH);
	_walkPlan.fracX = (uint16)tmpX;
	_position.x = (int16)(uint16)(tmpX >> 16);
	const uint32 tmpY = ((uint32)(int32)_position.y << 16) + _walkPlan.fracY + (uint32)((int64)(_walkPlan.stepY >> 8) * _scaleV);
	_walkPlan.fracY = (uint16)tmpY;
	_position.y = (int16)(uint16)(tmpY >> 16);
	if (ABS(_position.x - _walkPlan.legStart.x) > distX)
		_position.x = _walkPlan.legEnd.x;
	if (ABS(_position.y - _walkPlan.legStart.y) > distY)
		_position.y = _walkPlan.legEnd.y;
	// Versions 4 to 6 end the leg on the step that reaches its end; the
	// others on the next call.
	if (_vm->_game.version >= 4 && _vm->_game.version <= 6 && _position == _walkPlan.legEnd) {
		_walkState &= ~kWalkInLeg;
		return 0;
	}
	return 1;
}

void Actor::walkAnimCommand(int cmd, int angle) {
	if (angle == -1)
		angle = _direction;
	if (_walkAnimScript) {
		const int args[kNumLocalVariables] = {_actorNum, cmd, angle};
		_vm->runScript(_walkAnimScript, true, false, args);
		return;
	}
	switch (cmd) {
	case kWalkCommandStart:
		setDirection(angle);
		startAnim(_walkAnim);
		break;
	case kWalkCommandFace:
		setDirection(angle);
		break;
	case kWalkCommandStop:
		turnToDirection(angle);
		startAnim(_standAnim);
		break;
	default:
		break;
	}
}

int Actor::applyBoxDirection(int dir, bool walking) {
	// Loom's actors keep to the rules of their box even when they ignore it.
	if (_ignoreBoxes && _vm->_game.id != GID_LOOM)
		return normalizeAngle(dir) | kTurnToDirection;
	const int flags = _vm->getBoxFlags(_currentBox);
	// The extra facings of the boxes of version 7 and later.
	const int extra = _currentBox < kNumBoxDirectionFlags ? _vm->_boxDirectionFlags[_currentBox] : 0;
	if (extra) {
		const int s = extra & 0x3FFF;
		if (extra & 0x8000)
			dir = s;
		else
			dir = (s - 90 < dir && dir < s + 90) ? s : s + 180;
	}
	bool flipX = _walkPlan.stepX > 0;
	bool flipY = _walkPlan.stepY > 0;
	if ((flags & kBoxXFlip) || _vm->getClass(_actorNum, 30)) {
		dir = 360 - dir;
		flipX = !flipX;
	}
	if ((flags & kBoxYFlip) || _vm->getClass(_actorNum, 29)) {
		dir = 180 - dir;
		flipY = !flipY;
	}
	const bool later = _vm->_game.version >= 7;
	switch (flags & 7) {
	case 1:
		if (later)
			return dir < 180 ? 90 : 270;
		if (walking)
			return flipX ? 90 : 270;
		return dir == 90 ? 90 : 270;
	case 2:
		if (later)
			return (dir > 90 && dir < 270) ? 180 : 0;
		if (walking)
			return flipY ? 180 : 0;
		return dir == 0 ? 0 : 180;
	case 3:
		return 270;
	case 4:
		return 90;
	case 5:
		return 0;
	case 6:
		return 180;
	default:
		return normalizeAngle(dir) | kTurnToDirection;
	}
}

int Actor::nextTurnDirection(bool walking) {
	if (_vm->_game.version == 6 && _noTurning)
		return _direction;
	const int from = angleToDirectionIndex(false, _direction);
	const int d = applyBoxDirection(_wantedDirection, walking);
	// From version 7 an actor faces the new way at once.
	if (_vm->_game.version >= 7 || !(d & kTurnToDirection))
		return d & 1023;
	const int to = angleToDirectionIndex(false, d & 1023);
	int diff = to - from;
	if (ABS(diff) > 2)
		diff = -diff;
	int next = from;
	if (diff > 0)
		next = from + 1;
	else if (diff < 0)
		next = from - 1;
	return directionIndexToAngle(false, (next + 4) % 4);
}

bool Actor::crossingPoint(int box1, int box2, int box3, Common::Point &point) {
	if (!(_vm->_game.version >= 3))
		error("Assertion failed _vm->_game.version >= 3");
	BoxCorners box2nr = _vm->getBoxCoordinates(box2);
	for (int j = 0; j < 4; j++) {
		BoxCorners box1nr = _vm->getBoxCoordinates(box1);
		for (int k = 0; k < 4; k++) {
			if (box1nr.ur.x == box1nr.ul.x && box1nr.ul.x == box2nr.ul.x && box1nr.ul.x == box2nr.ur.x) {
				int16 a1 = box1nr.ul.y, a2 = box1nr.ur.y, b1 = box2nr.ul.y, b2 = box2nr.ur.y;
				if (a1 > a2)
					SWAP(a1, a2);
				if (b1 > b2)
					SWAP(b1, b2);
				if (!(b2 < a1 || b1 > a2 || ((b2 == a1 || b1 == a2) && a1 != a2 && b1 != b2))) {
					int pos = _position.y;
					if (box2 == box3 && _walkPlan.walkTarget.x != _position.x) {
						const int64 p = (int64)(_walkPlan.walkTarget.y - _position.y) * (box1nr.ul.x - _position.x);
						const int d = _walkPlan.walkTarget.x - _position.x;
						int t = (int)(p / d);
						if (t == 0 && (p <= 0 || d <= 0) && (p >= 0 || d >= 0))
							t = -1;
						pos = _position.y + t;
					}
					int q = CLIP<int>(pos, b1, b2);
					q = CLIP<int>(q, a1, a2);
					if (q == pos && box2 == box3)
						return true;
					point = Common::Point(box1nr.ul.x, q);
					return false;
				}
			}
			if (box1nr.ur.y == box1nr.ul.y && box1nr.ul.y == box2nr.ul.y && box1nr.ul.y == box2nr.ur.y) {
				int16 a1 = box1nr.ul.x, a2 = box1nr.ur.x, b1 = box2nr.ul.x, b2 = box2nr.ur.x;
				if (a1 > a2)
					SWAP(a1, a2);
				if (b1 > b2)
					SWAP(b1, b2);
				if (!(b2 < a1 || b1 > a2 || ((b2 == a1 || b1 == a2) && a1 != a2 && b1 != b2))) {
					int pos = _position.x;
					if (box2 == box3 && _walkPlan.walkTarget.y != _position.y)
						pos = _position.x + (int)((int64)(_walkPlan.walkTarget.x - _position.x) *
						                          (box1nr.ul.y - _position.y) / (_walkPlan.walkTarget.y - _position.y));
					int q = CLIP<int>(pos, b1, b2);
					q = CLIP<int>(q, a1, a2);
					if (q == pos && box2 == box3)
						return true;
					point = Common::Point(q, box1nr.ul.y);
					return false;
				}
			}
			Common::Point t = box1nr.ul;
			box1nr.ul = box1nr.ur;
			box1nr.ur = box1nr.lr;
			box1nr.lr = box1nr.ll;
			box1nr.ll = t;
		}
		Common::Point t = box2nr.ul;
		box2nr.ul = box2nr.ur;
		box2nr.ur = box2nr.lr;
		box2nr.lr = box2nr.ll;
		box2nr.ll = t;
	}
	return false;
}

void Actor::turnStep() {
	const int facing = nextTurnDirection(false);
	if (facing != _direction)
		setDirection(facing);
	else
		_walkState = 0;
}

void Actor::standAtTheEnd() {
	startAnim(_standAnim);
	if (_wantedDirection != _walkPlan.targetDirection)
		turnToDirection(_walkPlan.targetDirection);
}

bool Actor::inTargetBox() {
	// An actor in no box goes straight for the destination.
	if (_currentBox == kNoBox) {
		enterBox(_walkPlan.targetBox);
		_walkPlan.legBox = _walkPlan.targetBox;
		return true;
	}
	return _currentBox == _walkPlan.targetBox;
}

void Actor::walkStep() {
	if (_vm->_game.version >= 7 && (_walkState & kWalkFrozen)) {
		if (_walkState & kWalkTurning) {
			const int facing = nextTurnDirection(false);
			if (facing != _direction)
				setDirection(facing);
			else
				_walkState &= ~kWalkTurning;
		}
		return;
	}
	if (!_walkState)
		return;
	if (!(_walkState & kWalkNewLeg)) {
		if ((_walkState & kWalkInLeg) && stepAlongLeg())
			return;
		if (_walkState & kWalkLastLeg) {
			_walkState = 0;
			enterBox(_walkPlan.targetBox);
			if (_vm->_game.version >= 7)
				walkAnimCommand(kWalkCommandStop, _walkPlan.targetDirection);
			else
				standAtTheEnd();
			return;
		}
		if (_walkState & kWalkTurning) {
			turnStep();
			return;
		}
		enterBox(_walkPlan.legBox);
		_walkState &= kWalkInLeg;
	}
	_walkState &= ~kWalkNewLeg;
	// A path can pass each box once: more steps than boxes is a loop in
	// the matrix.
	for (int guard = 0; guard <= 256; guard++) {
		if (inTargetBox())
			break;
		const int next = _vm->nextBoxTowards(_currentBox, _walkPlan.targetBox);
		if (next < 0) {
			_walkPlan.targetBox = _currentBox;
			_walkState |= kWalkLastLeg;
			return;
		}
		_walkPlan.legBox = next;
		Common::Point point;
		if (crossingPoint(_currentBox, next, _walkPlan.targetBox, point))
			break;
		if (beginLeg(point))
			return;
		enterBox(_walkPlan.legBox);
	}
	_walkState |= kWalkLastLeg;
	beginLeg(_walkPlan.walkTarget);
}

void Actor_v3::setScaleFromBox() {
	_scaleH = _scaleV = 255;
}

namespace {

uint32 integerSquareRoot(uint32 n) {
	uint32 r = 0;
	while ((r + 1) * (r + 1) <= n)
		r++;
	return r;
}

// A corner of one box and the nearest point on the other, with the squared
// distance between them.
struct GateEntry {
	Common::Point corner, closest;
	uint32 distance;
	bool ofSecondBox;
};

} // End of anonymous namespace

void Actor_v3::passageThroughGate(int box1, int box2, int box3, Common::Point &p2, Common::Point &p3) {
	const BoxCorners b1 = _vm->getBoxCoordinates(box1), b2 = _vm->getBoxCoordinates(box2);
	const Common::Point corners1[4] = {b1.ul, b1.ur, b1.lr, b1.ll};
	const Common::Point corners2[4] = {b2.ul, b2.ur, b2.lr, b2.ll};
	GateEntry entries[8];
	for (int i = 0; i < 4; i++) {
		entries[i].corner = corners1[i];
		entries[i].distance = nearestPointOnBox(b2, corners1[i].x, corners1[i].y, entries[i].closest);
		entries[i].ofSecondBox = false;
		entries[4 + i].corner = corners2[i];
		entries[4 + i].distance = nearestPointOnBox(b1, corners2[i].x, corners2[i].y, entries[4 + i].closest);
		entries[4 + i].ofSecondBox = true;
	}
	// The three closest pairs, the first on a tie.
	bool used[8] = {};
	int pick[3];
	int dist[3];
	for (int k = 0; k < 3; k++) {
		int best = -1;
		uint32 bestDistance = 0xFFFF;
		for (int i = 0; i < 8; i++) {
			if (!used[i] && entries[i].distance < bestDistance) {
				best = i;
				bestDistance = entries[i].distance;
			}
		}
		// Boxes far apart have no pair close enough: the first left stands.
		for (int i = 0; best < 0 && i < 8; i++)
			if (!used[i])
				best = i;
		used[best] = true;
		pick[k] = best;
		dist[k] = (int)integerSquareRoot(MIN(entries[best].distance, (uint32)0xFFFF));
	}
	const bool s0 = entries[pick[0]].ofSecondBox, s1 = entries[pick[1]].ofSecondBox,
	           s2 = entries[pick[2]].ofSecondBox;
	int l1 = pick[0], l2 = pick[0];
	if (s0 == s1 && ABS(dist[0] - dist[1]) < 4) {
		l2 = pick[1];
	} else if (s0 == s2 && dist[0] == dist[2]) {
		l2 = pick[2];
	} else if (s1 == s2 && dist[1] == dist[2]) {
		l1 = pick[1];
		l2 = pick[2];
	} else if (s0 == s2 && ABS(dist[0] - dist[2]) < 4) {
		l2 = pick[2];
	} else if (ABS(dist[0] - dist[2]) < 4) {
		l1 = pick[1];
		l2 = pick[2];
	} else if (ABS(dist[0] - dist[1]) < 4) {
		l2 = pick[1];
	}
	// A gate runs from box 1's side to box 2's.
	auto gate = [&](int k, Common::Point &from, Common::Point &to) {
		from = entries[k].ofSecondBox ? entries[k].closest : entries[k].corner;
		to = entries[k].ofSecondBox ? entries[k].corner : entries[k].closest;
	};
	Common::Point a0, a1, b0, b1Point;
	gate(l1, a0, a1);
	gate(l2, b0, b1Point);

	p2.x = p3.x = kNoPendingPoint;
	const Common::Point pos = _position, dest = _walkPlan.walkTarget;
	const bool sameMask = _vm->getBoxMask(box1) == _vm->getBoxMask(box2);
	if (box2 == box3 && (_vm->_game.id != GID_INDY3 || sameMask)) {
		// The straight line to the destination passes through the gate.
		if (sideOfLine(pos, dest, a0) != sideOfLine(pos, dest, b0) &&
		    sideOfLine(pos, dest, a1) != sideOfLine(pos, dest, b1Point))
			return;
	}
	p3 = nearestPointOnSegment(a1, b1Point, pos.x, pos.y);
	if (sideOfLine(pos, p3, a0) == sideOfLine(pos, p3, b0))
		p2 = nearestPointOnSegment(a0, b0, pos.x, pos.y);
}

void Actor_v3::walkStep() {
	if (!_walkState)
		return;
	WalkPlan &w = _walkPlan;
	if (!(_walkState & kWalkNewLeg)) {
		if ((_walkState & kWalkInLeg) && stepAlongLeg())
			return;
		if (_walkState & kWalkLastLeg) {
			_walkState = 0;
			standAtTheEnd();
			return;
		}
		if (_walkState & kWalkTurning) {
			turnStep();
			return;
		}
		if (w.pendingPoint.x != kNoPendingPoint) {
			const Common::Point next = w.pendingPoint;
			w.pendingPoint.x = kNoPendingPoint;
			if (beginLeg(next))
				return;
		}
		enterBox(w.legBox);
		_walkState &= kWalkInLeg;
	}
	_walkState &= ~kWalkNewLeg;
	// A path can pass each box once: more steps than boxes is a loop in
	// the matrix.
	for (int guard = 0; guard <= 256; guard++) {
		if (inTargetBox())
			break;
		const int next = _vm->nextBoxTowards(_currentBox, w.targetBox);
		if (next < 0) {
			_walkState |= kWalkLastLeg;
			return;
		}
		const int flags = _vm->getBoxFlags(next);
		if ((flags & kBoxClosed) && !((flags & kBoxPlayerRule) && !isPlayer())) {
			_walkState |= kWalkLastLeg;
			return;
		}
		w.legBox = next;
		Common::Point p2, p3;
		passageThroughGate(_currentBox, next, w.targetBox, p2, p3);
		if (p2.x == kNoPendingPoint && p3.x == kNoPendingPoint)
			break;
		if (p2.x != kNoPendingPoint && beginLeg(p2)) {
			w.pendingPoint = p3;
			return;
		}
		if (p3.x != kNoPendingPoint && beginLeg(p3))
			return;
		enterBox(w.legBox);
	}
	_walkState |= kWalkLastLeg;
	beginLeg(w.walkTarget);
}

void Actor_v2::setOldFrames() {
	_initAnim = kOldInitAnim;
	_walkAnim = kOldWalkAnim;
	_standAnim = kOldStandAnim;
	_talkStartAnim = kOldTalkStartAnim;
	_talkStopAnim = kOldTalkStopAnim;
	// One unit a frame: 8 pixels across, 2 down.
	_walkSpeedX = _walkSpeedY = 1;
}

void Actor_v2::initActor(int mode) {
	Actor::initActor(mode);
	setOldFrames();
}

bool Actor_v2::isPlayer() {
	// The games name the range of the players in two variables.
	return _vm->_klermVars[kFirstPlayerVar] <= _actorNum && _actorNum <= _vm->_klermVars[kLastPlayerVar];
}

Common::Point Actor_v2::adjustToNearestBox(int x, int y, byte *box) {
	Common::Point result(x, y);
	*box = kNoBox;
	int bestDist = 255;
	for (int b = _vm->getNumBoxes() - 1; b >= 0; b--) {
		const int flags = _vm->getBoxFlags(b);
		if ((flags & kBoxHidden) && !((flags & kBoxPlayerRule) && !isPlayer()))
			continue;
		const BoxCorners c = _vm->getBoxCoordinates(b);
		int foundY, dy, left, right;
		if (y < c.ul.y) {
			foundY = c.ul.y;
			dy = y - c.ul.y;
			left = c.ul.x;
			right = c.ur.x;
		} else if (y >= c.ll.y) {
			foundY = c.ll.y;
			dy = y - c.ll.y;
			left = c.ll.x;
			right = c.lr.x;
		} else {
			foundY = y;
			dy = 0;
			if (x >= c.ul.x && x >= c.ll.x && x < c.ur.x && x < c.lr.x) {
				left = right = x;
			} else {
				// The box's x range at row y, found by halving it.
				int top = c.ul.y, bottom = c.ll.y;
				int l1 = c.ul.x, l2 = c.ll.x, r1 = c.ur.x, r2 = c.lr.x;
				int mid = (top + bottom) / 2;
				left = (l1 + l2) / 2;
				right = (r1 + r2) / 2;
				for (int guard = 0; mid != y && guard < 32; guard++) {
					if (mid < y) {
						top = mid;
						l1 = left;
						r1 = right;
					} else {
						bottom = mid;
						l2 = left;
						r2 = right;
					}
					mid = (top + bottom) / 2;
					left = (l1 + l2) / 2;
					right = (r1 + r2) / 2;
				}
			}
		}
		const int foundX = x < left ? left : (x > right ? right : x);
		const int dx = ABS(x - foundX), ady = ABS(dy);
		const int dist = dx < ady / 4 ? dx / 2 + ady / 4 : dx + ady / 8;
		if (dist == 0) {
			*box = b;
			return Common::Point(foundX, foundY);
		}
		if (dist < bestDist) {
			bestDist = dist;
			result = Common::Point(foundX, foundY);
			*box = b;
		}
	}
	return result;
}

void Actor_v2::walkStep() {
	if (_walkState & kWalkTurning) {
		turnStep();
		return;
	}
	if (!_walkState)
		return;
	if (_walkState & kWalkInLeg) {
		stepAlongLeg();
		return;
	}
	if (_walkState & kWalkLastLeg) {
		_walkState = 0;
		standAtTheEnd();
		return;
	}
	WalkPlan &w = _walkPlan;
	enterBox(w.legBox);
	Common::Point point;
	if (_currentBox == w.targetBox) {
		point = w.walkTarget;
		_walkState |= kWalkLastLeg;
	} else {
		const int next = _vm->nextBoxTowards(_currentBox, w.targetBox);
		if (next < 0) {
			_walkState |= kWalkLastLeg;
			return;
		}
		const int flags = _vm->getBoxFlags(next);
		if ((flags & kBoxClosed) && !((flags & kBoxPlayerRule) && !isPlayer()))
			_walkState |= kWalkLastLeg;
		w.legBox = next;
		// Toward the nearest point of the next box, as near as this one
		// lets the actor come.
		Common::Point onNext;
		nearestPointOnBox(_vm->getBoxCoordinates(next), _position.x, _position.y, onNext);
		nearestPointOnBox(_vm->getBoxCoordinates(_currentBox), onNext.x, onNext.y, point);
	}
	beginLeg(point);
}

void ActorC64::initActor(int mode) {
	Actor_v2::initActor(mode);
	if (mode == -1)
		_c64Flags = 0;
}

void KlermEngine::playActorSounds() {
	for (int i = 1; i < _numActors; i++) {
		if (!_actors[i]->_limbState.soundRequest || !_actors[i]->inCurrentRoom())
			continue;
		_currentScript = 0xFF;
		_sound->addSoundToQueue(_actors[i]->_soundList[0]);
		for (int j = 0; j < _numActors; j++)
			_actors[j]->_limbState.soundRequest = 0;
		return;
	}
}

void KlermEngine::walkActors() {
	for (int i = 1; i < _numActors; i++) {
		if (_actors[i]->inCurrentRoom())
			_actors[i]->walkStep();
	}
}

void KlermEngine::resetActorTalkColors() {
	// The talk colours of actors 1 to 24 in the first maniac releases,
	// which have no script to set them.
	static const byte kTalkColors[2][24] = {
		{7, 2, 14, 8, 15, 3, 7, 7, 15, 1, 13, 1, 4, 5, 5, 4, 3, 1, 5, 1, 1, 1, 1, 7},
		{7, 2, 14, 8, 1, 3, 7, 7, 12, 1, 13, 1, 4, 5, 5, 4, 3, 1, 5, 1, 1, 1, 7, 7},
	};
	const byte *colors = kTalkColors[_game.version == 0 ? 0 : 1];
	for (int i = 1; i < _numActors && i <= 24; i++)
		_actors[i]->_speechColor = colors[i - 1];
}

bool KlermEngine::isValidActor(int id) const {
	return id >= 0 && id < _numActors && _actors[id] && _actors[id]->_actorNum == id;
}

Actor *KlermEngine::derefActor(int id, const char *errmsg) {
	if (id == 0)
		debugChannelMessage(kDebugActors, "derefActor(0, \"%s\") in script %d, opcode 0x%x", errmsg,
		             currentScriptNumber(), _opcode);
	if (!isValidActor(id)) {
		if (errmsg)
			error("Invalid actor %d in %s", id, errmsg);
		error("Invalid actor %d", id);
	}
	return _actors[id];
}

Actor *KlermEngine::derefActorSafe(int id, const char *errmsg) {
	if (id == 0)
		debugChannelMessage(kDebugActors, "derefActorSafe(0, \"%s\") in script %d, opcode 0x%x", errmsg,
		             currentScriptNumber(), _opcode);
	if (!isValidActor(id)) {
		debugChannelMessage(kDebugActors, "Invalid actor %d in %s (script %d, opcode 0x%x)", id, errmsg,
		             currentScriptNumber(), _opcode);
		return 0;
	}
	return _actors[id];
}

void KlermEngine::showActors() {
	for (int i = 1; i < _numActors; i++) {
		if (_actors[i]->inCurrentRoom())
			_actors[i]->revealActor();
	}
}

void KlermEngine::redrawAllActors() {
	for (int i = 1; i < _numActors; i++) {
		_actors[i]->_redrawNeeded = true;
		_actors[i]->_bgRestoreNeeded = true;
	}
}

void KlermEngine::hideActors() {
	for (int i = 1; i < _numActors; i++)
		_actors[i]->hideActor();
}

void KlermEngine::setActorRedrawFlags() {
	if (_fullRedraw || _game.version == 8 || (VAR_EXISTS(VAR_REDRAW_ALL_ACTORS) && VAR(VAR_REDRAW_ALL_ACTORS) != 0)) {
		for (int j = 1; j < _numActors; j++)
			_actors[j]->_redrawNeeded = true;
		return;
	}
	for (int i = 0; i < _gdi->_numStrips; i++) {
		const int strip = _screenStartStrip + i;
		if (strip < 0 || strip >= kNumUsageStrips || !testGfxAnyUsageBits(strip))
			continue;
		for (int j = 1; j < _numActors; j++) {
			if (testGfxUsageBit(strip, j) && testGfxOtherUsageBits(strip, j))
				_actors[j]->_redrawNeeded = true;
		}
	}
}

int KlermEngine::getActorFromPos(int x, int y) {
	const int strip = x / kStripWidth;
	if (x < 0 || strip >= kNumUsageStrips || !testGfxAnyUsageBits(strip))
		return 0;
	// From HE 70 the actor nearest the viewer (lowest on the screen) is
	// hit, the lower number among equals; before, the first one found.
	const bool nearest = _game.heversion >= 70;
	int found = 0, foundY = 0;
	for (int i = 1; i < _numActors; i++) {
		if (!testGfxUsageBit(strip, i) || getClass(i, kUntouchableClass))
			continue;
		// The oldest games leave their ego out.
		if (!nearest && _game.version < 3 && i == VAR(VAR_EGO))
			continue;
		const Actor *a = _actors[i];
		if (y < a->_drawnTop || y > a->_drawnBottom)
			continue;
		if (!nearest)
			return i;
		const int actorY = _game.version < 3 ? a->_position.y * 2 : a->_position.y;
		if (!found || actorY > foundY) {
			found = i;
			foundY = actorY;
		}
	}
	return found;
}

namespace {

// The HE actor flag that keeps an actor's drawing from being restored.
const byte kHEFlagKeepsBackground = 0x01;

} // End of anonymous namespace

void KlermEngine::resetActorBackgrounds() {
	for (int i = 0; i < _gdi->_numStrips; i++) {
		const int strip = _screenStartStrip + i;
		if (strip < 0 || strip >= kNumUsageStrips)
			continue;
		clearGfxUsageBit(strip, USAGE_BIT_DIRTY);
		clearGfxUsageBit(strip, USAGE_BIT_RESTORED);
		// Most strips hold no actor: one look at the strip's bits spares a
		// test of each actor's.
		if (!testGfxAnyUsageBits(strip))
			continue;
		for (int j = 1; j < _numActors; j++) {
			Actor *a = _actors[j];
			// An HE actor with this flag leaves what it drew in place.
			if ((a->_heFlagBits & kHEFlagKeepsBackground) || !testGfxUsageBit(strip, j))
				continue;
			if ((a->_drawnTop != Actor::kNoExtent && a->_redrawNeeded) || a->_bgRestoreNeeded) {
				clearGfxUsageBit(strip, j);
				if (a->_drawnBottom - a->_drawnTop >= 0)
					_gdi->resetBackground(a->_drawnTop, a->_drawnBottom, i);
			}
		}
	}
	for (int i = 1; i < _numActors; i++)
		_actors[i]->_bgRestoreNeeded = false;
}

void KlermEngine::processActors() {
	int numactors = 0;
	for (int i = 1; i < _numActors; i++) {
		// Version 8 draws the actors of a layer below 0 elsewhere.
		if (_actors[i]->inCurrentRoom() && !(_game.version == 8 && _actors[i]->_drawLayer < 0))
			_drawOrder[numactors++] = _actors[i];
	}
	if (!numactors)
		return;
	// The depth sort as the games expect it: the order of equal depths is
	// what this exact loop leaves.
	// Samnmax orders the actors at one depth by their numbers.
	const bool byNumber = _game.id == GID_SAMNMAX;
	// In the depth order each layer counts as 2000 rows.
	const int kLayerDepth = 2000;
	auto key = [&](const Actor *a) {
		const int y = _game.version < 3 ? a->_position.y * 2 : a->_position.y;
		return byNumber ? y : y - a->_drawLayer * kLayerDepth;
	};
	// Each actor's key once, moved with it: the loop compares every pair.
	int keys[ARRAYSIZE(_drawOrder)];
	for (int i = 0; i < numactors; i++)
		keys[i] = key(_drawOrder[i]);
	for (int j = 0; j < numactors; j++) {
		for (int i = 0; i < numactors; i++) {
			int keyJ = keys[j], keyI = keys[i];
			if (byNumber && keyJ == keyI) {
				keyJ += _drawOrder[j]->_actorNum;
				keyI += _drawOrder[i]->_actorNum;
			}
			if (keyJ < keyI) {
				SWAP(_drawOrder[i], _drawOrder[j]);
				SWAP(keys[i], keys[j]);
			}
		}
	}
	for (int i = 0; i < numactors; i++) {
		Actor *a = _drawOrder[i];
		if (a->_costumeNum) {
			a->drawActorCostume();
			a->tickAnimation();
		}
	}
	// What the AKOS steps asked for waits until every actor is drawn.
	if (_game.features & GF_NEW_COSTUMES)
		akos_processQueue();
}

void KlermEngine::drawUpperLayerActors() {
	for (int i = 1; i < _numActors; i++) {
		Actor *a = _actors[i];
		if (a->inCurrentRoom() && a->_costumeNum && a->_drawLayer < 0) {
			a->drawActorCostume();
			a->tickAnimation();
		}
	}
}

int Actor::getAnimVar(int n) const {
	checkRange(0, n, kNumAnimVariables - 1, "getAnimVar:");
	return (int16)_animVar[n];
}

void Actor::setAnimVar(int n, int value) {
	checkRange(0, n, kNumAnimVariables - 1, "setAnimVar:");
	_animVar[n] = (uint16)value;
}

void Actor::remapActorPaletteColor(int oldColor, int newColor) {
	const byte *akos = _costumeNum ? _vm->getResourceAddress(rtCostume, _costumeNum) : 0;
	if (!akos) {
		debugChannelMessage(kDebugActors, "Actor::remapActorPaletteColor: Can't remap actor %d, costume %d not found",
		             _actorNum, _costumeNum);
		return;
	}
	const byte *akpl = _vm->findResourceData(MKTAG('A', 'K', 'P', 'L'), akos);
	if (!akpl) {
		debugChannelMessage(kDebugActors,
		             "Actor::remapActorPaletteColor: Can't remap actor %d, costume %d doesn't contain an AKPL block",
		             _actorNum, _costumeNum);
		return;
	}
	const int entries = MIN(_vm->getResourceDataSize(akpl), 256);
	for (int i = 0; i < entries; i++) {
		if (akpl[i] == oldColor) {
			_colorMap[i] = (byte)newColor;
			return;
		}
	}
}

bool Actor::hasObjectClass(int cls) const {
	return _vm->getClass(_actorNum, cls);
}

void Actor::applyObjectClass(int cls, int value) {
	switch (cls) {
	case kForcedZPlaneClass:
		_forcedZPlane = (byte)value;
		break;
	case kIgnoreBoxesClass:
		_ignoreBoxes = value != 0;
		break;
	default:
		break;
	}
}

} // End of namespace Klerm
