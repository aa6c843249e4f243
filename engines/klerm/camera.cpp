// The camera of versions up to 6: horizontal, in steps of one strip.

#include "common/codes.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

void KlermEngine::setCameraAtX(int x) {
	camera._mode = kNormalCameraMode;
	camera._cur.x = x;
	setCameraAt(x, 0);
	camera._movingToActor = false;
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
}

void KlermEngine::panCameraTo(int x, int) {
	camera._dest.x = x;
	camera._mode = kPanningCameraMode;
	camera._movingToActor = false;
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

	// Following an actor comes with the actors.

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
	updateCameraPosition();

	if (VAR_EXISTS(VAR_SCROLL_SCRIPT) && VAR(VAR_SCROLL_SCRIPT) && pos != camera._cur.x) {
		VAR(VAR_CAMERA_POS_X) = camera._cur.x;
		runScript(VAR(VAR_SCROLL_SCRIPT), false, false, 0);
	}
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
