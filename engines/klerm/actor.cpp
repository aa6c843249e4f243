// Actors: placing, showing and hiding them, their costumes and animations,
// and drawing them in depth order over the room each frame.

#include "engines/klerm/actor.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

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

// Old-scheme animate commands: 65 - anim / 4.
enum {
	kAnimCommandStand = 2,
	kAnimCommandFace = 3,
	kAnimCommandTurn = 4
};

// An actor of this class is drawn over every z-plane.
const int kNeverMaskedClass = 20;
const int kNoExtent = 0x7FFFFFFF;
// The search radii of adjustToNearestBox, the last one unlimited.
const int kBoxSearchThresholds[] = {30, 80, 0};

} // End of anonymous namespace

void LimbAnimState::reset() {
	stoppedLimbs = 0;
	for (int i = 0; i < kNumLimbs; i++) {
		limbMode[i] = 0;
		stepPos[i] = loopStart[i] = loopEnd[i] = animNum[i] = kNoStep;
	}
}

Actor::Actor(KlermEngine *vm, int number) : _vm(vm), _actorNum(number) {
	assert(_vm != 0);
	_position = Common::Point(0, 0);
	initActor(-1);
}

void Actor::initActor(int mode) {
	if (mode == -1) {
		_drawnTop = _drawnBottom = 0;
		_redrawNeeded = _bgRestoreNeeded = _initAnimPending = _shown = false;
		_walkSpeedX = 8;
		_walkSpeedY = 2;
		_currentAnim = _currentBox = _animTick = 0;
		memset(_colorMap, 0, sizeof(_colorMap));
		memset(_soundList, 0, sizeof(_soundList));
		_limbState.reset();
		_limbState.markerCount = 0;
		_limbState.soundRequest = 0;
	}
	if (mode == 1 || mode == -1) {
		_costumeNum = 0;
		_roomNum = 0;
		_position = Common::Point(0, 0);
		_direction = 180;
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
	stopActorMoving();
	_walkSpeedX = 8;
	_walkSpeedY = 2;
	_animDelay = 0;
	_ignoreBoxes = false;
	_forcedZPlane = 0;
	_noTurning = false;
	_initAnim = kDefaultInitAnim;
	_walkAnim = kDefaultWalkAnim;
	_standAnim = kDefaultStandAnim;
	_talkStartAnim = kDefaultTalkStartAnim;
	_talkStopAnim = kDefaultTalkStopAnim;
	if (_vm->_classData && _actorNum < _vm->_numGlobalObjects)
		_vm->_classData[_actorNum] = 0;
}

bool Actor::inCurrentRoom() const {
	return _roomNum == _vm->_currentRoom;
}

void Actor::stopActorMoving() {
	_walkState = 0;
}

void Actor::putActor(int x, int y, int room) {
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
			hideActor();
		}
	} else if (inCurrentRoom()) {
		revealActor();
	}
}

void Actor::revealActor() {
	if (!_vm->_currentRoom || _shown)
		return;
	snapToBoxes();
	if (_costumeNum)
		_vm->ensureResourceLoaded(rtCostume, _costumeNum);
	if (_initAnimPending) {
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
}

void Actor::snapToBoxes() {
	byte box = kNoBox;
	_position = adjustToNearestBox(_position.x, _position.y, &box);
	enterBox(box);
	stopActorMoving();
	_limbState.soundRequest = 0;
	if (_currentBox != kNoBox && (_vm->getBoxFlags(_currentBox) & 7))
		turnToDirection(_direction);
}

void Actor::enterBox(int box) {
	_currentBox = box;
	setScaleFromBox();
}

void Actor::setScaleFromBox() {
	if (_ignoreBoxes)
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
		uint32 bestDist = 0xFFFF;
		byte bestBox = kNoBox;
		for (int b = lastBox; b >= firstBox; b--) {
			const int flags = _vm->getBoxFlags(b);
			if ((flags & kBoxHidden) && !((flags & kBoxPlayerRule) && !_vm->getClass(_actorNum, 31)))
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
	_initAnimPending = true;
	if (_shown) {
		hideActor();
		_limbState.reset();
		_costumeNum = c;
		revealActor();
	} else {
		_costumeNum = c;
		_limbState.reset();
	}
	for (int i = 0; i < 32; i++)
		_colorMap[i] = 0xFF;
}

void Actor::setDirection(int direction) {
	if (_direction == direction)
		return;
	_direction = normalizeAngle(direction);
	if (_costumeNum) {
		for (int i = 0; i < kNumLimbs; i++) {
			const uint16 frame = _limbState.animNum[i];
			if (frame != kNoStep)
				_vm->_costumeLoader->decodeAnimation(this, frame, 0x8000 >> i);
		}
	}
	_redrawNeeded = true;
}

void Actor::turnToDirection(int direction) {
	if (direction == -1 || _noTurning)
		return;
	_walkState = kWalkTurning;
	_wantedDirection = direction;
}

void Actor::startAnim(int frame) {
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
	if (frame == _initAnim)
		_limbState.reset();
	_vm->_costumeLoader->decodeAnimation(this, frame, 0xFFFF);
	_currentAnim = frame;
}

void Actor::animateActor(int anim) {
	const int cmd = 65 - anim / 4;
	const int dir = simpleDirectionToAngle(anim % 4);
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
		startAnim(anim);
		break;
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

void Actor::drawActorCostume() {
	if (!_costumeNum || !_redrawNeeded)
		return;
	_redrawNeeded = false;
	setScaleFromBox();
	ClassicCostumeRenderer *bcr = _vm->_costumeRenderer;
	bcr->_drawActorNum = _actorNum;
	bcr->_drawX = _position.x - _vm->_virtscr[kMainVirtScreen].xstart;
	bcr->_drawY = _position.y - _elevation;
	bcr->_drawScaleX = _scaleH;
	bcr->_drawScaleY = _scaleV;
	bcr->_shadowKind = _shadowKind;
	bcr->_shadowMap = _vm->_shadowPalette;
	bcr->setCostume(_costumeNum);
	bcr->setPalette(_colorMap);
	bcr->setFacing(this);
	if (_forcedZPlane) {
		bcr->_zPlane = _forcedZPlane;
	} else if (_vm->getClass(_actorNum, kNeverMaskedClass)) {
		bcr->_zPlane = 0;
	} else {
		int mask = _vm->getBoxMask(_currentBox);
		bcr->_zPlane = MIN(mask, (int)_vm->_gdi->_numZBuffer - 1);
	}
	if (bcr->_zPlane >= _vm->_gdi->_numZBuffer)
		bcr->_zPlane = _vm->_gdi->_numZBuffer > 0 ? _vm->_gdi->_numZBuffer - 1 : 0;
	bcr->_extentTop = kNoExtent;
	bcr->_extentBottom = 0;
	if (bcr->drawCostume(_vm->_virtscr[kMainVirtScreen], _vm->_gdi->_numStrips, this, false) & 1)
		_redrawNeeded = true;
	_drawnTop = bcr->_extentTop;
	_drawnBottom = bcr->_extentBottom;
}

bool KlermEngine::isValidActor(int id) const {
	return id >= 0 && id < _numActors && _actors[id] && _actors[id]->_actorNum == id;
}

Actor *KlermEngine::derefActor(int id, const char *errmsg) {
	if (id == 0)
		debugChannel(1, kDebugActors, "derefActor(0, \"%s\") in script %d, opcode 0x%x", errmsg,
		             _currentScript != 0xFF ? vm_slot[_currentScript].number : -1, _opcode);
	if (!isValidActor(id)) {
		if (errmsg)
			error("Invalid actor %d in %s", id, errmsg);
		error("Invalid actor %d", id);
	}
	return _actors[id];
}

Actor *KlermEngine::derefActorSafe(int id, const char *errmsg) {
	if (!isValidActor(id)) {
		debugChannel(1, kDebugActors, "Invalid actor %d in %s (script %d, opcode 0x%x)", id, errmsg,
		             _currentScript != 0xFF ? vm_slot[_currentScript].number : -1, _opcode);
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

void KlermEngine::hideActors() {
	for (int i = 1; i < _numActors; i++)
		_actors[i]->hideActor();
}

void KlermEngine::setActorRedrawFlags() {
	if (_fullRedraw) {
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

void KlermEngine::resetActorBackgrounds() {
	for (int i = 0; i < _gdi->_numStrips; i++) {
		const int strip = _screenStartStrip + i;
		if (strip < 0 || strip >= kNumUsageStrips)
			continue;
		clearGfxUsageBit(strip, USAGE_BIT_DIRTY);
		clearGfxUsageBit(strip, USAGE_BIT_RESTORED);
		for (int j = 1; j < _numActors; j++) {
			Actor *a = _actors[j];
			if (!testGfxUsageBit(strip, j))
				continue;
			if ((a->_drawnTop != kNoExtent && a->_redrawNeeded) || a->_bgRestoreNeeded) {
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
		if (_actors[i]->inCurrentRoom())
			_drawOrder[numactors++] = _actors[i];
	}
	if (!numactors)
		return;
	// The depth sort as the games expect it: the order of equal depths is
	// what this exact loop leaves.
	for (int j = 0; j < numactors; j++) {
		for (int i = 0; i < numactors; i++) {
			if (_drawOrder[j]->_position.y < _drawOrder[i]->_position.y)
				SWAP(_drawOrder[i], _drawOrder[j]);
		}
	}
	for (int i = 0; i < numactors; i++) {
		Actor *a = _drawOrder[i];
		if (a->_costumeNum) {
			a->drawActorCostume();
			a->tickAnimation();
		}
	}
}

} // End of namespace Klerm
