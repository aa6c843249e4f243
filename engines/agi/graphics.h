/*
 * Splits output into a working screen addressed in 320-pixel rows and a display screen that
 * drawing has to be copied to. Drawing calls take pixel coordinates; small inline helpers turn
 * picture columns, character cells or the whole screen into pixels and pass them to copyToDisplay,
 * flushArea or drawChar. The corners given to those area calls both belong to the area, hence the
 * limits of width - 1 and height - 1. The update area is static, so it is one rectangle shared by
 * the whole program.
 */
#ifndef AGI_GRAPHICS_H
#define AGI_GRAPHICS_H

// The engine's screen: a working screen that everything draws into, a
// display screen that holds what the platform was last given, the 32-colour
// palette, the 8x8 font, the cursor, and the update area that limits what is
// copied to the platform.

#include "common/types.h"

namespace Agi {

class AgiEngine;

enum {
	kScreenWidth = 320,
	kScreenHeight = 200,
	kPaletteColours = 32
};

class GraphicsManager {
public:
	explicit GraphicsManager(AgiEngine *vm);
	~GraphicsManager();

	int initScreen();
	int freeScreen();
	int initDisplay();
	void freeDisplay();

	void loadPalette(const uint8 *table16);
	void applyPalette();
	void loadAgipalPalette(int n);
	int agipalFileNumber() const { return _agipalFileNumber; }
	const uint8 *palette() const { return _palette; }

	void putPictureRow(int x, int y, int count, const uint8 *pixels);
	static void addToUpdateArea(int x1, int y1, int x2, int y2);
	void copyToDisplay(int x1, int y1, int x2, int y2);
	void flushArea(int x1, int y1, int x2, int y2);
	void flushWholeScreen() { flushArea(0, 0, kScreenWidth - 1, kScreenHeight - 1); }
	void flushUpdateArea();
	// A picture column is two pixels wide: columns 10 to 12 become pixels 20 to 25, both ends
	// included.
	void copyPictureArea(int x1, int y1, int x2, int y2) { copyToDisplay(2 * x1, y1, 2 * x2 + 1, y2); }
	void copyWholeScreen() { copyToDisplay(0, 0, kScreenWidth - 1, kScreenHeight - 1); }
	void clearScreen(int colour);

	void fillRect(int x1, int y1, int x2, int y2, int colour);
	void drawFrame(int x1, int y1, int x2, int y2, int colour1, int colour2);
	void drawBox(int x1, int y1, int x2, int y2, int fillColour, int frameColour, int margin);
	void drawChar(int x, int y, uint8 ch, int fg, int bg, bool greyed);
	void drawCharAtCell(int column, int row, uint8 ch, int fg, int bg) { drawChar(8 * column, 8 * row, ch, fg, bg, false); }
	void drawButton(int x, int y, const char *label, bool highlighted, bool pressed, int fg, int bg);
	bool isMouseOverButton(int x, int y, const char *label) const;
	void saveArea(int x1, int y1, int x2, int y2, uint8 *buffer) const;
	void restoreArea(int x1, int y1, int x2, int y2, const uint8 *buffer);

	void beginShake();
	void shakeOffset(bool on);
	void endShake();

	void waitForTick();
	int readKey();
	bool isKeyWaiting();

	// The working screen, row after row.
	const uint8 *workingScreen() const { return _workingScreen; }
	const uint8 *displayScreen() const { return _displayScreen; }
	// A character takes eight consecutive bytes, so 'A' (65) starts at byte 520.
	const uint8 *glyph(uint8 ch) const { return _font + ch * 8; }

	static int updateX1, updateY1, updateX2, updateY2;

private:
	void buildFont();
	void buildBoxDrawing();
	// Does no range check, so the point must already be known to lie on the screen, which is what
	// inside() tells.
	uint8 &at(int x, int y) { return _workingScreen[y * kScreenWidth + x]; }
	static bool inside(int x, int y) { return x >= 0 && y >= 0 && x < kScreenWidth && y < kScreenHeight; }

	AgiEngine *_vm;
	uint8 _palette[kPaletteColours * 3];
	uint8 *_workingScreen;
	uint8 *_displayScreen;
	uint8 *_shakeTop;
	uint8 *_shakeLeft;
	uint8 _agipalPalette[16 * 3];
	int _agipalFileNumber;
	uint8 _font[256 * 8];
};

} // End of namespace Agi

#endif
