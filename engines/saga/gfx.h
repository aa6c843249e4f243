#ifndef SAGA_GFX_H
#define SAGA_GFX_H

#include "common/rect.h"
#include "common/types.h"
#include "graphics/surface.h"

class OSystem;

namespace Saga {

class SagaEngine;

struct PalEntry {
	byte red;
	byte green;
	byte blue;
};

enum {
	kPaletteColors = 256,
	// The second game keeps its last eight colours for the interface.
	kSecondGameSceneColors = 248
};

enum CursorType {
	kCursorNormal = 0,
	kCursorBusy = 1
};

// An 8-bit surface with the drawing the engine does on its back buffer.
class Surface : public Graphics::Surface {
public:
	// A 16 x 16 grid of 8-pixel cells, one per colour.
	void drawPalette();
	// source holds the rectangle's rows, its width apart; what lies outside
	// the surface is left out.
	void blit(const Common::Rect &destRect, const byte *sourceBuffer);
	// A closed outline; fewer than three points draw nothing.
	void drawPolyLine(const Common::Point *points, int count, int color);
	// Writes the pixels of the source picture in a fixed pseudo-random order;
	// percent 1.0 has written all of them. flags 1 keeps what lies under
	// the source's colour 0.
	void transitionDissolve(const byte *sourceBuffer, const Common::Rect &sourceRect, int flags, double percent);
};

// Crossing-number test of a point against a closed polygon.
bool hitTestPoly(const Common::Point *points, unsigned int npoints, const Common::Point &test_point);

class Gfx {
public:
	Gfx(SagaEngine *vm, OSystem *system, int width, int height);
	~Gfx();

	Surface &getBackBuffer() { return _backBuffer; }

	void setPalette(const PalEntry *pal, bool full = false);
	void setPaletteColor(int n, int r, int g, int b);
	void getCurrentPal(PalEntry *src_pal) const;
	void palToBlack(const PalEntry *srcPal, double percent);
	void blackToPal(const PalEntry *srcPal, double percent);
	void initPalette();
	void showCursor(bool state);
	void setCursor(int cursorType = kCursorNormal);

	const PalEntry *getGlobalPalette() const { return _globalPalette; }
	// 256 entries of red, green, blue and 0: what the system was last given.
	const byte *getCurrentPalette() const { return _currentPal; }

private:
	int fadeColorCount() const;
	// Fills the current palette from the source as the fade at percent has it.
	void fadePalette(const PalEntry *srcPal, double percent, bool towardsBlack);
	void sendPalette();

	int _init;
	Surface _backBuffer;
	byte _currentPal[kPaletteColors * 4];
	OSystem *_system;
	SagaEngine *_vm;
	PalEntry _globalPalette[kPaletteColors];
};

} // End of namespace Saga

#endif
