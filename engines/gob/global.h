#ifndef GOB_GLOBAL_H
#define GOB_GLOBAL_H

#include "common/types.h"

namespace Gob {

class GobEngine;
class SurfaceDesc;

// A palette: RGB triples of 6-bit components (256 or 16 of them) and the
// colour ranges the palette animation cycles.
struct PaletteDesc {
	byte *colors;
	int16 *unused1;
	int16 *unused2;

	PaletteDesc() : colors(0), unused1(0), unused2(0) {}
};

// The state every component of the engine shares; each field belongs to
// the component that writes it.
class Global {
public:
	explicit Global(GobEngine *vm);
	~Global();

	enum {
		kResultStringSize = 200,
		kPaletteSize = 256,
		// The language fields before the engine maps the configured language.
		kLanguageUnset = 0x8000
	};

	int16 _videoMode;
	int16 _recordedVideoMode;
	int16 _reportedVideoMode;

	int16 _frameDuration;
	uint32 _frameStartTime;

	int16 _soundFlags;
	int16 _language;
	int16 _requestedLanguage;
	byte _useMouse;

	int16 _colorCount;
	byte _redPalette[kPaletteSize];
	byte _greenPalette[kPaletteSize];
	byte _bluePalette[kPaletteSize];
	PaletteDesc _paletteStruct;
	PaletteDesc *_pPaletteDesc;
	bool _setAllPalette;
	bool _suppressPaletteLoad;
	SurfaceDesc *_primarySurface;

	char _resultString[kResultStringSize];
	int32 _resultValue;

	byte *_variableSizes;
	byte *_variables;
	// Bytes in _variables (and in _variableSizes).
	uint32 _variablesSize;
	const byte *_scriptPtr;
	int16 _varRecordSize;

	int16 _interMouseX;
	int16 _interMouseY;
	byte _speedFactor;

	GobEngine *_vm;
};

} // End of namespace Gob

#endif
