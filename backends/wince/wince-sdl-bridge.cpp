// Where the system object meets the toolbar and the key actions.

#include "backends/wince/wince-sdl.h"

void OSystem_WINCE3::toolbarCreate() {
	_toolbarShown = false;
	_toolbarActive.clear();
	_toolbarOffsetRow = 0;
	_toolbarDirty = true;
}

void OSystem_WINCE3::toolbarDestroy() {
}

bool OSystem_WINCE3::toolbarVisible() {
	return _toolbarShown;
}

void OSystem_WINCE3::toolbarSetVisible(bool visible) {
	if (visible && !_toolbarShown)
		_toolbarDirty = true;
	_toolbarShown = visible;
}

Common::String OSystem_WINCE3::toolbarActiveName() {
	return _toolbarActive;
}

void OSystem_WINCE3::toolbarSetActive(const char *name) {
	_toolbarActive = name;
	_toolbarDirty = true;
}

void OSystem_WINCE3::toolbarForceRedraw() {
	_toolbarDirty = true;
}

bool OSystem_WINCE3::toolbarRedrawNeeded() {
	return _toolbarDirty;
}

bool OSystem_WINCE3::toolbarAction(int x, int y, bool pushed) {
	return false;
}

bool OSystem_WINCE3::toolbarDraw(SDL_Surface *surf, SDL_Rect *rect) {
	return false;
}

void OSystem_WINCE3::toolbarSetOffset(int offset) {
	_toolbarOffsetRow = offset;
}

int OSystem_WINCE3::toolbarOffset() {
	return _toolbarOffsetRow;
}

void OSystem_WINCE3::toolbarBuildMainPanel() {
}

void OSystem_WINCE3::initActions() {
}

bool OSystem_WINCE3::performMappedKey(int key, bool pushed) {
	return false;
}

bool OSystem_WINCE3::keyMappingActive() {
	return false;
}

void OSystem_WINCE3::checkMappings() {
}
