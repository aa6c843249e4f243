// The camera of versions up to 6: horizontal, in steps of one strip.

#include "common/codes.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

void KlermEngine::setCameraAtX(int x) {
	camera._mode = kNormalCameraMode;
	camera._cur.x = x;
	setCameraAt(x, 0);
	camera._catchingUp = false;
}

void KlermEngine::setCameraAt(int posX, int) {
	if (camera._mode != kFollowActorCameraMode || ABS(posX - camera._cur.x) > (_screenWidth / 2))
		camera._cur.x = posX;
	camera._dest.x = posX;

	if (VAR_EXISTS(VAR_CAMERA_MIN_X) && camera._cur.x < VAR(VAR_CAMERA_MIN_X))
		camera._cur.x = VAR(VAR_CAMERA_MIN_X);
	if (VAR_EXISTS(VAR_CAMERA_MAX_X) && camera._cur.x > VAR(VAR_CAMERA_MAX_X))
		camera._cur.x = VAR(VAR_CAMERA_MAX_X);

	if (VAR_EXISTS(VAR_SCROLL_SCRIPT) && VAR(VAR_SCROLL_SCRIPT)) {
		VAR(VAR_CAMERA_POS_X) = camera._cur.x;
		runScript(VAR(VAR_SCROLL_SCRIPT), false, false, 0);
	}

	// Talk text stays where it was printed: a jump of the camera ends it.
	if (camera._cur.x != camera._previous.x && _charset->_hasMask && _game.version > 3)
		stopTalk();
}

void KlermEngine::panCameraTo(int x, int) {
	camera._dest.x = x;
	camera._mode = kPanningCameraMode;
	camera._catchingUp = false;
}

void KlermEngine::moveCamera() {
	const int pos = camera._cur.x;
	const bool snap = VAR_EXISTS(VAR_CAMERA_FAST_X) && VAR(VAR_CAMERA_FAST_X) != 0;
	camera._cur.x &= 0xFFF8;

	if (VAR_EXISTS(VAR_CAMERA_MIN_X) && camera._cur.x < VAR(VAR_CAMERA_MIN_X)) {
		camera._cur.x = snap ? VAR(VAR_CAMERA_MIN_X) : camera._cur.x + 8;
		updateCameraPosition();
		return;
	}
	if (VAR_EXISTS(VAR_CAMERA_MAX_X) && camera._cur.x > VAR(VAR_CAMERA_MAX_X)) {
		camera._cur.x = snap ? VAR(VAR_CAMERA_MAX_X) : camera._cur.x - 8;
		updateCameraPosition();
		return;
	}

	if (camera._mode == kFollowActorCameraMode) {
		const Actor *a = derefActor(camera._followedActor, "moveCamera");
		const int actorx = a->_position.x;
		const int t = actorx / 8 - _screenStartStrip;
		if (t < camera._scrollLeftStrip || t > camera._scrollRightStrip) {
			if (snap) {
				if (t > 35)
					camera._dest.x = actorx + 80;
				if (t < 5)
					camera._dest.x = actorx - 80;
			} else {
				camera._catchingUp = true;
			}
		}
	}
	if (camera._catchingUp)
		camera._dest.x = derefActor(camera._followedActor, "moveCamera(2)")->_position.x;

	if (VAR_EXISTS(VAR_CAMERA_MIN_X) && camera._dest.x < VAR(VAR_CAMERA_MIN_X))
		camera._dest.x = VAR(VAR_CAMERA_MIN_X);
	if (VAR_EXISTS(VAR_CAMERA_MAX_X) && camera._dest.x > VAR(VAR_CAMERA_MAX_X))
		camera._dest.x = VAR(VAR_CAMERA_MAX_X);

	if (snap) {
		camera._cur.x = camera._dest.x;
	} else {
		if (camera._cur.x < camera._dest.x)
			camera._cur.x += 8;
		if (camera._cur.x > camera._dest.x)
			camera._cur.x -= 8;
	}
	if (camera._catchingUp && camera._cur.x / 8 == derefActor(camera._followedActor, "moveCamera(2)")->_position.x / 8)
		camera._catchingUp = false;
	updateCameraPosition();

	if (VAR_EXISTS(VAR_SCROLL_SCRIPT) && VAR(VAR_SCROLL_SCRIPT) && pos != camera._cur.x) {
		VAR(VAR_CAMERA_POS_X) = camera._cur.x;
		runScript(VAR(VAR_SCROLL_SCRIPT), false, false, 0);
	}
}

void KlermEngine::setCameraFollows(Actor *a, bool setCamera) {
	camera._mode = kFollowActorCameraMode;
	camera._followedActor = a->_actorNum;
	if (!a->inCurrentRoom()) {
		startScene(a->_roomNum, 0, 0);
		camera._mode = kFollowActorCameraMode;
		camera._cur.x = a->_position.x;
		setCameraAt(camera._cur.x, 0);
	}
	const int t = a->_position.x / 8 - _screenStartStrip;
	if (t < camera._scrollLeftStrip || t > camera._scrollRightStrip || setCamera)
		setCameraAt(a->_position.x, 0);
	for (int i = 1; i < _numActors; i++) {
		if (_actors[i]->inCurrentRoom())
			_actors[i]->_redrawNeeded = true;
	}
	runInventoryScript(0);
}

void KlermEngine::actorFollowCamera(int act) {
	const int old = camera._followedActor;
	setCameraFollows(derefActor(act, "actorFollowCamera"));
	if (camera._followedActor != old)
		runInventoryScript(0);
	camera._catchingUp = false;
}

void KlermEngine::updateCameraPosition() {
	// A room narrower than the screen keeps the camera at the screen's
	// centre, so that the window never starts left of the room.
	if (camera._cur.x > _roomWidth - _screenWidth / 2)
		camera._cur.x = _roomWidth - _screenWidth / 2;
	if (camera._cur.x < _screenWidth / 2)
		camera._cur.x = _screenWidth / 2;
	_screenStartStrip = camera._cur.x / 8 - _gdi->_numStrips / 2;
	_screenEndStrip = _screenStartStrip + _gdi->_numStrips - 1;
	_screenTop = camera._cur.y - _screenHeight / 2;
	_virtscr[kMainVirtScreen].xstart = _screenStartStrip * 8;
}

} // End of namespace Klerm
