#include "engines/gob/mult.h"

#include "engines/gob/draw.h"
#include "engines/gob/video.h"
#include "engines/gob/gob.h"
#include "engines/gob/scenery.h"

namespace Gob {

static_assert(sizeof(Mult::MultAnimData) == Mult::kAnimDataSize, "the scripts' layout of an object's animation data");

namespace {

bool overlaps(int16 l1, int16 t1, int16 r1, int16 b1, int16 l2, int16 t2, int16 r2, int16 b2) {
	return r1 >= l2 && r2 >= l1 && b1 >= t2 && b2 >= t1;
}

} // End of anonymous namespace

Mult::Mult(GobEngine *vm)
	: _objCount(0), _multObjects(0), _rectTables(0), _animLeft(0), _animTop(0), _animWidth(320), _animHeight(200),
	  _animSurface(0), _vm(vm) {
}

Mult::~Mult() {
	freeObjects();
	Draw::setSurface(_animSurface, 0);
}

void Mult::freeMult() {
	freeObjects();
	Draw::setSurface(_animSurface, 0);
	_vm->_draw->freeSprite(Draw::kAnimSurface);
}

void Mult::initObjects(int16 count, int32 *posX, int32 *posY, byte *animData, uint32 animDataStride) {
	freeObjects();
	if (count <= 0)
		return;
	_objCount = count;
	_multObjects = new MultObject[count];
	_rectTables = new RectEntry[count];
	for (int16 i = 0; i < count; i++) {
		MultObject &obj = _multObjects[i];
		obj.screenX = posX + i;
		obj.screenY = posY + i;
		obj.animData = (MultAnimData *)(animData + animDataStride * i);
		obj.animData->still = 1;
		obj.tick = 0;
		obj.lastLeft = obj.lastRight = obj.lastTop = obj.lastBottom = kNothingShown;
	}
}

void Mult::freeObjects() {
	delete[] _multObjects;
	delete[] _rectTables;
	_multObjects = 0;
	_rectTables = 0;
	_objCount = 0;
}

void Mult_v1::animate() {
	if (!_rectTables)
		return;
	Scenery &scenery = *_vm->_scenery;
	Draw &draw = *_vm->_draw;
	int16 minOrder = 100, maxOrder = 0;

	// Which objects change, and the rectangles they change.
	for (int16 i = 0; i < _objCount; i++) {
		MultObject &obj = _multObjects[i];
		const MultAnimData &anim = *obj.animData;
		RectEntry &rect = _rectTables[i];
		rect.redraw = 0;
		rect.dirtyLeft = rect.dirtyRight = rect.dirtyTop = rect.dirtyBottom = kUntouched;
		if (!anim.still && !anim.paused && obj.tick == anim.ticksPerFrame) {
			if (anim.order < minOrder)
				minOrder = anim.order;
			if (anim.order > maxOrder)
				maxOrder = anim.order;
			rect.redraw = 1;
			scenery.updateAnimLayer(anim.layer, anim.frame, anim.animation, 0, (int16)*obj.screenX,
			                        (int16)*obj.screenY, 0);
			if (scenery._redrawLeft == Scenery::kEmptyRect) {
				// An empty frame leaves only what was shown last to wipe.
				rect.left = rect.right = rect.top = rect.bottom = kUntouched;
				if (obj.lastLeft != kNothingShown) {
					rect.dirtyLeft = obj.lastLeft;
					rect.dirtyTop = obj.lastTop;
					rect.dirtyRight = obj.lastRight;
					rect.dirtyBottom = obj.lastBottom;
				}
				continue;
			}
			rect.left = scenery._redrawLeft;
			rect.top = scenery._redrawTop;
			rect.right = scenery._redrawRight;
			rect.bottom = scenery._redrawBottom;
			rect.dirtyLeft = rect.left;
			rect.dirtyTop = rect.top;
			rect.dirtyRight = rect.right;
			rect.dirtyBottom = rect.bottom;
			if (obj.lastLeft != kNothingShown) {
				if (obj.lastLeft < rect.dirtyLeft)
					rect.dirtyLeft = obj.lastLeft;
				if (obj.lastTop < rect.dirtyTop)
					rect.dirtyTop = obj.lastTop;
				if (obj.lastRight > rect.dirtyRight)
					rect.dirtyRight = obj.lastRight;
				if (obj.lastBottom > rect.dirtyBottom)
					rect.dirtyBottom = obj.lastBottom;
			}
		} else if (obj.lastLeft != kNothingShown) {
			if (anim.order < minOrder)
				minOrder = anim.order;
			if (anim.order > maxOrder)
				maxOrder = anim.order;
			// The games' data was made with the first object's flag set
			// here: a still object stays on screen, the first object is
			// restored and drawn again.
			if (anim.still)
				_rectTables[0].redraw = 1;
			rect.dirtyLeft = rect.left = obj.lastLeft;
			rect.dirtyTop = rect.top = obj.lastTop;
			rect.dirtyRight = rect.right = obj.lastRight;
			rect.dirtyBottom = rect.bottom = obj.lastBottom;
		}
	}

	for (int16 i = 0; i < _objCount; i++) {
		MultAnimData &anim = *_multObjects[i].animData;
		anim.overlapWith = kNoOverlap;
		if (anim.still)
			continue;
		const RectEntry &a = _rectTables[i];
		for (int16 j = 0; j < _objCount; j++) {
			if (j == i || _multObjects[j].animData->still)
				continue;
			const RectEntry &b = _rectTables[j];
			if (overlaps(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom)) {
				anim.overlapWith = (byte)j;
				break;
			}
		}
	}

	// Wipe what changes with the clean background.
	for (int16 i = 0; i < _objCount; i++) {
		MultObject &obj = _multObjects[i];
		const RectEntry &rect = _rectTables[i];
		if (!rect.redraw || obj.lastLeft == kNothingShown)
			continue;
		draw._srcSprite = Draw::kAnimSurface;
		draw._destSprite = Draw::kBackSurface;
		draw._rectLeft = rect.dirtyLeft - _animLeft;
		draw._rectTop = rect.dirtyTop - _animTop;
		draw._rectRight = rect.dirtyRight - rect.dirtyLeft + 1;
		draw._rectBottom = rect.dirtyBottom - rect.dirtyTop + 1;
		draw._destX = rect.dirtyLeft;
		draw._destY = rect.dirtyTop;
		draw._transparent = 0;
		draw.spriteOperation(Draw::kOpBlit);
		obj.lastLeft = kNothingShown;
	}

	for (int16 order = minOrder; order <= maxOrder; order++) {
		for (int16 i = 0; i < _objCount; i++) {
			MultObject &obj = _multObjects[i];
			const MultAnimData &anim = *obj.animData;
			const RectEntry &rect = _rectTables[i];
			if (anim.order != order)
				continue;
			const int16 x = (int16)*obj.screenX, y = (int16)*obj.screenY;
			if (rect.redraw) {
				if (!anim.still) {
					scenery.updateAnimLayer(anim.layer, anim.frame, anim.animation, Scenery::kClipToAnimArea, x, y,
					                        1);
					if (scenery._redrawLeft == Scenery::kEmptyRect) {
						obj.lastLeft = kNothingShown;
						continue;
					}
					obj.lastLeft = scenery._redrawLeft;
					obj.lastTop = scenery._redrawTop;
					obj.lastRight = scenery._redrawRight;
					obj.lastBottom = scenery._redrawBottom;
				}
				scenery.updateStatic(order + 1);
			} else if (!anim.still) {
				// Parts of this object inside another's wiped rectangle.
				for (int16 j = 0; j < _objCount; j++) {
					const RectEntry &other = _rectTables[j];
					if (!other.redraw || other.dirtyLeft == kUntouched)
						continue;
					if (!overlaps(rect.dirtyLeft, rect.dirtyTop, rect.dirtyRight, rect.dirtyBottom, other.dirtyLeft,
					              other.dirtyTop, other.dirtyRight, other.dirtyBottom))
						continue;
					scenery._redrawLeft = other.dirtyLeft;
					scenery._redrawTop = other.dirtyTop;
					scenery._redrawRight = other.dirtyRight;
					scenery._redrawBottom = other.dirtyBottom;
					scenery.updateAnimLayer(anim.layer, anim.frame, anim.animation, Scenery::kClipToRedrawRect, x, y,
					                        1);
					scenery.updateStatic(order + 1);
				}
			}
		}
	}

	for (int16 i = 0; i < _objCount; i++) {
		MultObject &obj = _multObjects[i];
		MultAnimData &anim = *obj.animData;
		if (anim.still || anim.paused)
			continue;
		if (obj.tick == anim.ticksPerFrame) {
			obj.tick = 0;
			if (anim.animationType == kTypeStopped) {
				anim.frame = 0;
				anim.paused = 1;
			} else {
				advanceAnim(obj);
			}
		} else {
			obj.tick++;
		}
	}
}

void Mult_v1::advanceAnim(MultObject &object) {
	MultAnimData &anim = *object.animData;
	const Scenery::AnimLayer &layer = *_vm->_scenery->getAnimLayer(anim.animation, anim.layer);
	anim.frame++;
	if (anim.frame < layer.framesCount) {
		anim.cycleEnded = 0;
		return;
	}
	switch (anim.animationType) {
	case kTypeLoop:
		anim.frame = 0;
		break;
	case kTypeMovingLoop:
		anim.frame = 0;
		*object.screenX += layer.deltaX;
		*object.screenY += layer.deltaY;
		break;
	case kTypeNextAnimation:
		anim.frame = 0;
		anim.animation = anim.nextAnimation;
		anim.layer = anim.nextLayer;
		break;
	case kTypeStopAfterNext:
		anim.frame = 0;
		anim.animationType = kTypeStopped;
		break;
	case kTypeStill:
		anim.frame = 0;
		anim.still = 1;
		break;
	case kTypeHoldLast:
		anim.frame--;
		anim.paused = 1;
		break;
	default:
		break;
	}
	anim.cycleEnded = 1;
}

} // End of namespace Gob
