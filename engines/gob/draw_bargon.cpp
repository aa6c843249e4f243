/*
 * Sets video mode 0x14 and the 640-pixel width before the version-2 setup runs, so that setup
 * already finds both in place.
 */
#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/video.h"

namespace Gob {

namespace {

enum {
	kVideoModeWide = 0x14,
	kWideScreenWidth = 640
};

} // End of anonymous namespace

void Draw_Bargon::initScreen() {
	_vm->_global->_videoMode = kVideoModeWide;
	_vm->_video->_surfWidth = kWideScreenWidth;
	_vm->_video->setVideoMode(kVideoModeWide);
	Draw_v2::initScreen();
}

} // End of namespace Gob
