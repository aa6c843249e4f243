/*
 * Sets the shared state to its starting values and makes the 320 by 200 primary surface, on which
 * this object holds a reference until it is destroyed.
 */
#include "engines/gob/global.h"

#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

Global::Global(GobEngine *vm)
	: _videoMode(0), _recordedVideoMode(3), _reportedVideoMode(0), _frameDuration(0), _frameStartTime(0),
	  _soundFlags(0), _language((int16)kLanguageUnset), _requestedLanguage((int16)kLanguageUnset), _useMouse(2),
	  _colorCount(16), _pPaletteDesc(0), _setAllPalette(false), _suppressPaletteLoad(false), _primarySurface(0), _resultValue(0),
	  _variableSizes(0), _variables(0), _variablesSize(0), _scriptPtr(0), _varRecordSize(10), _interMouseX(0), _interMouseY(0),
	  _speedFactor(1), _vm(vm) {
	memset(_redPalette, 0, sizeof(_redPalette));
	memset(_greenPalette, 0, sizeof(_greenPalette));
	memset(_bluePalette, 0, sizeof(_bluePalette));
	_resultString[0] = 0;
	_primarySurface = new SurfaceDesc(0x13, 320, 200);
	_primarySurface->incRef();
}

Global::~Global() {
	// The reference taken in the constructor is dropped rather than the surface deleted, since
	// there may be other holders.
	SurfaceDesc::decRef(_primarySurface);
}

} // End of namespace Gob
