// The camera. Up to version 6 it moves horizontally only, in steps of one
// strip; from version 7 in both axes, with the speed, acceleration and dead
// zone the scripts keep in variables.

#include "common/codes.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

namespace {

// The room column an actor stands at: versions 0 to 2 count actors' x in
// units of 8 pixels.
int actorColumn(const KlermEngine *vm, const Actor *a) {
	return vm->_game.version <= 2 ? a->_position.x * 8 : a->_position.x;
}

} // End of anonymous namespace

// A pan or pursuit under way ends here. Leaving follow mode first makes setCameraAt take x at once
// whatever the distance, and clearing _catchingUp keeps moveCamera from aiming at the followed
// actor again.
void KlermEngine::setCameraAtX(int x) {
	if (_game.version >= 7)
		return;
	camera._mode = kNormalCameraMode;
	camera._cur.x = x;
	setCameraAt(x, 0);
	camera._catchingUp = false;
}

// In follow mode a target within half a screen only becomes the destination, and moveCamera walks
// there strip by strip. With a screen 320 wide, a distance of 160 is walked and one of 161 jumps.
// The second parameter is unused.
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
	if (camera._cur.x != camera._previous.x && _charsetRenderer->_hasMask && _game.version > 3)
		stopTalk();
}

// Only the target is set; moveCamera does the moving. _catchingUp has to be cleared, or moveCamera
// would replace the target with the followed actor's column.
void KlermEngine::panCameraTo(int x, int) {
	camera._dest.x = x;
	camera._mode = kPanningCameraMode;
	camera._catchingUp = false;
}

void KlermEngine::moveCamera() {
	// Taken before the rounding below, so a camera that is merely rounded, say from 325 to 320,
	// also counts as moved for the scroll script.
	const int pos = camera._cur.x;
	const bool snap = VAR_EXISTS(VAR_CAMERA_FAST_X) && VAR(VAR_CAMERA_FAST_X) != 0;
	camera._cur.x &= 0xFFF8;

	// A camera outside its limits is brought back first, a strip a frame or at once with snap.
	// These frames return early, so they neither follow the actor nor run the scroll script.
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
		const int actorx = actorColumn(this, a);
		// The actor's strip within the window: column 400 with a window starting at strip 20 gives
		// 50 - 20 = 30.
		const int t = actorx / 8 - _screenStartStrip;
		if (t < camera._scrollLeftStrip || t > camera._scrollRightStrip) {
			if (snap) {
				// A snapping camera aims 80 pixels past the actor on the side it is leaving by.
				// Between strips 5 and 35 the destination stays as it was.
				if (t > 35)
					camera._dest.x = actorx + 80;
				if (t < 5)
					camera._dest.x = actorx - 80;
			} else {
				camera._catchingUp = true;
			}
		}
	}
	// The aim is renewed on each call, so an actor who keeps walking is still caught.
	if (camera._catchingUp)
		camera._dest.x = actorColumn(this, derefActor(camera._followedActor, "moveCamera(2)"));

	if (VAR_EXISTS(VAR_CAMERA_MIN_X) && camera._dest.x < VAR(VAR_CAMERA_MIN_X))
		camera._dest.x = VAR(VAR_CAMERA_MIN_X);
	if (VAR_EXISTS(VAR_CAMERA_MAX_X) && camera._dest.x > VAR(VAR_CAMERA_MAX_X))
		camera._dest.x = VAR(VAR_CAMERA_MAX_X);

	if (snap) {
		camera._cur.x = camera._dest.x;
	} else {
		// Both tests run in turn on purpose: with the camera at 320 and a destination of 324, the
		// first gives 328 and the second returns it to 320. The camera so rests on the strip
		// holding the destination instead of swinging around it.
		if (camera._cur.x < camera._dest.x)
			camera._cur.x += 8;
		if (camera._cur.x > camera._dest.x)
			camera._cur.x -= 8;
	}
	// Strips are compared, not pixels, because the stepping camera stops on multiples of 8 and may
	// never equal the actor's column.
	if (camera._catchingUp && camera._cur.x / 8 == actorColumn(this, derefActor(camera._followedActor, "moveCamera(2)")) / 8)
		camera._catchingUp = false;
	updateCameraPosition();

	// This comes after updateCameraPosition, which may still clamp the position, so the script
	// reads the final value.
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
		// Set again so that follow mode holds whatever the room change did to it.
		camera._mode = kFollowActorCameraMode;
		camera._cur.x = actorColumn(this, a);
		setCameraAt(camera._cur.x, 0);
	}
	const int x = actorColumn(this, a);
	const int t = x / 8 - _screenStartStrip;
	// An actor inside the scroll strips leaves the camera alone unless the caller insists with
	// setCamera.
	if (t < camera._scrollLeftStrip || t > camera._scrollRightStrip || setCamera)
		setCameraAt(x, 0);
	for (int i = 1; i < _numActors; i++) {
		if (_actors[i]->inCurrentRoom())
			_actors[i]->_redrawNeeded = true;
	}
	runInventoryScript(0);
}

void KlermEngine::actorFollowCamera(int act) {
	if (_game.version >= 7)
		return;
	const int old = camera._followedActor;
	setCameraFollows(derefActor(act, "actorFollowCamera"));
	if (camera._followedActor != old)
		runInventoryScript(0);
	camera._catchingUp = false;
}

// Derives the strips, the top line and the main screen's start from camera._cur, so it has to run
// after a change of position for the window to follow.
void KlermEngine::updateCameraPosition() {
	if (_game.version >= 7) {
		checkCameraCentre();
	} else {
		// A room narrower than the screen keeps the camera at the screen's
		// centre, so that the window never starts left of the room.
		if (camera._cur.x > _roomWidth - _screenWidth / 2)
			camera._cur.x = _roomWidth - _screenWidth / 2;
		// Coming second, this bound wins: a room 240 wide on a screen 320 wide first gives 80,
		// which is then raised to 160.
		if (camera._cur.x < _screenWidth / 2)
			camera._cur.x = _screenWidth / 2;
	}
	_screenStartStrip = camera._cur.x / 8 - _gdi->_numStrips / 2;
	_screenEndStrip = _screenStartStrip + _gdi->_numStrips - 1;
	_screenTop = camera._cur.y - _screenHeight / 2;
	// From version 7 the window moves by the pixel, not by the strip.
	_virtScreens[kMainVirtScreen].xstart =
	    _game.version >= 7 ? camera._cur.x - _screenWidth / 2 : _screenStartStrip * 8;
}

// A centre nearer than half a screen to the left or top edge would give the window a negative
// origin. Only these two edges are checked.
void KlermEngine::checkCameraCentre() const {
	if (!(camera._cur.x >= (_screenWidth / 2) && camera._cur.y >= (_screenHeight / 2)))
		error("Assertion failed camera._cur.x >= (_screenWidth / 2) && camera._cur.y >= (_screenHeight / 2)");
}

// The limits are read without a VAR_EXISTS test, so all four variables must exist. The maximum is
// applied last and wins if the limits cross.
void KlermEngine::clampCameraPos(CameraData::Point *pt) {
	if (pt->x < VAR(VAR_CAMERA_MIN_X))
		pt->x = VAR(VAR_CAMERA_MIN_X);
	if (pt->x > VAR(VAR_CAMERA_MAX_X))
		pt->x = VAR(VAR_CAMERA_MAX_X);
	if (pt->y < VAR(VAR_CAMERA_MIN_Y))
		pt->y = VAR(VAR_CAMERA_MIN_Y);
	if (pt->y > VAR(VAR_CAMERA_MAX_Y))
		pt->y = VAR(VAR_CAMERA_MAX_Y);
}

namespace {

bool samePoint(const CameraData::Point &a, const CameraData::Point &b) {
	return a.x == b.x && a.y == b.y;
}

// The camera's speed after a frame of acceleration: never below this.
const int kMinimumCameraSpeed = 8;
// The acceleration counts in hundredths of the speed.
const int kAccelerationUnit = 100;

// One axis of a step towards dest, stopping there. The speed is the
// scripts' own number: any value is taken.
int16 stepTowards(int16 cur, int16 dest, int32 speed) {
	// The sum is made in 64 bits so that a huge speed cannot wrap before it is cut to dest. From
	// 100 towards 105 at speed 8 the result is 105.
	if (cur < dest)
		return (int16)MIN<int64>((int64)cur + speed, dest);
	if (cur > dest)
		return (int16)MAX<int64>((int64)cur - speed, dest);
	return cur;
}

// A speed after a frame of acceleration, at least the minimum.
int32 acceleratedSpeed(int32 speed, int16 accel) {
	// The division drops the remainder: a speed of 10 with an acceleration of 250 becomes 12.
	const int64 next = (int64)speed + accel / kAccelerationUnit;
	return (int32)CLIP<int64>(next, kMinimumCameraSpeed, 0x7FFFFFFF);
}

} // End of anonymous namespace

void KlermEngine_v7::setDestination(const CameraData::Point &dest) {
	camera._dest = dest;
	VAR(VAR_CAMERA_DEST_X) = dest.x;
	VAR(VAR_CAMERA_DEST_Y) = dest.y;
}

void KlermEngine_v7::publishCameraPosition() {
	VAR(VAR_CAMERA_POS_X) = camera._cur.x;
	VAR(VAR_CAMERA_POS_Y) = camera._cur.y;
}

void KlermEngine_v7::setCameraAt(int posX, int posY) {
	const CameraData::Point old = camera._cur;
	camera._cur.x = posX;
	camera._cur.y = posY;
	clampCameraPos(&camera._cur);
	// The destination follows the jump, or the next moveCamera would glide back towards the old
	// one.
	setDestination(camera._cur);
	checkCameraCentre();
	if (samePoint(camera._cur, old))
		return;
	if (VAR(VAR_SCROLL_SCRIPT)) {
		publishCameraPosition();
		runScript(VAR(VAR_SCROLL_SCRIPT), false, false, 0);
	}
	updateCameraPosition();
}

// Distance is measured from the camera's centre, not in strips. An actor within both the dead zone
// and half a screen causes no jump; moveCamera deals with later movement.
void KlermEngine_v7::setCameraFollows(Actor *a, bool) {
	const byte old = camera._followedActor;
	camera._followedActor = a->_actorNum;
	VAR(VAR_CAMERA_FOLLOWED_ACTOR) = a->_actorNum;
	if (!a->inCurrentRoom())
		startScene(a->_roomNum, 0, 0);
	const int ax = ABS(a->_position.x - camera._cur.x);
	const int ay = ABS(a->_position.y - camera._cur.y);
	if (ax > VAR(VAR_CAMERA_THRESHOLD_X) || ay > VAR(VAR_CAMERA_THRESHOLD_Y) || ax > (_screenWidth / 2) ||
	    ay > (_screenHeight / 2))
		setCameraAt(a->_position.x, a->_position.y);
	if (a->_actorNum != old)
		runInventoryScript(0);
}

void KlermEngine_v7::panCameraTo(int x, int y) {
	// Following no actor is what turns moveCamera to the pan: it then clears _catchingUp and
	// leaves the destination alone.
	camera._followedActor = 0;
	VAR(VAR_CAMERA_FOLLOWED_ACTOR) = 0;
	CameraData::Point dest;
	dest.x = x;
	dest.y = y;
	setDestination(dest);
}

void KlermEngine_v7::moveCamera() {
	const CameraData::Point old = camera._cur;
	const Actor *a = 0;
	if (camera._followedActor) {
		a = derefActor(camera._followedActor, "moveCamera");
		if (ABS(camera._cur.x - a->_position.x) > VAR(VAR_CAMERA_THRESHOLD_X) ||
		    ABS(camera._cur.y - a->_position.y) > VAR(VAR_CAMERA_THRESHOLD_Y)) {
			// The flag stays set until the destination is reached, even if the actor is back
			// inside the dead zone before that.
			camera._catchingUp = true;
			// A dead zone of 0 holds the actor at the centre.
			if (VAR(VAR_CAMERA_THRESHOLD_X) == 0)
				camera._cur.x = a->_position.x;
			if (VAR(VAR_CAMERA_THRESHOLD_Y) == 0)
				camera._cur.y = a->_position.y;
			// Centring on an actor near the room's edge can leave the limits, and
			// checkCameraCentre below stops the engine on a centre too near the left or top.
			clampCameraPos(&camera._cur);
		}
	} else {
		camera._catchingUp = false;
	}
	// The actor pointer is set here, since the branch without a followed actor has just cleared
	// the flag.
	if (camera._catchingUp) {
		CameraData::Point dest;
		dest.x = a->_position.x;
		dest.y = a->_position.y;
		setDestination(dest);
	}
	checkCameraCentre();
	// Neither a pan nor an actor's position has been limited yet, and the limits may have changed
	// since the last frame.
	clampCameraPos(&camera._dest);

	// The step uses the speed left by the frame before. After a rest that is 0 unless a script set
	// it, so the first frame only builds up speed.
	camera._cur.x = stepTowards(camera._cur.x, camera._dest.x, VAR(VAR_CAMERA_SPEED_X));
	camera._cur.y = stepTowards(camera._cur.y, camera._dest.y, VAR(VAR_CAMERA_SPEED_Y));

	if (samePoint(camera._cur, camera._dest)) {
		camera._catchingUp = false;
		camera._accel.x = camera._accel.y = 0;
		VAR(VAR_CAMERA_SPEED_X) = VAR(VAR_CAMERA_SPEED_Y) = 0;
	} else {
		// The acceleration itself adds up from frame to frame. With 100 in the variable and a
		// start from rest, the speed goes 8 (1 raised to the minimum), 10, 13.
		camera._accel.x += (int16)VAR(VAR_CAMERA_ACCEL_X);
		camera._accel.y += (int16)VAR(VAR_CAMERA_ACCEL_Y);
		VAR(VAR_CAMERA_SPEED_X) = acceleratedSpeed(VAR(VAR_CAMERA_SPEED_X), camera._accel.x);
		VAR(VAR_CAMERA_SPEED_Y) = acceleratedSpeed(VAR(VAR_CAMERA_SPEED_Y), camera._accel.y);
	}
	updateCameraPosition();
	if (!samePoint(camera._cur, old)) {
		publishCameraPosition();
		if (VAR(VAR_SCROLL_SCRIPT))
			runScript(VAR(VAR_SCROLL_SCRIPT), false, false, 0);
	}
}

} // End of namespace Klerm
