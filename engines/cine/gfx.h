#ifndef CINE_GFX_H
#define CINE_GFX_H

// The four 320 x 200 pages the engine draws into (one palette index a
// byte), the palettes of the 16- and 256-colour modes, the drawing
// primitives and the three mouse cursors.

#include "common/types.h"

namespace Cine {

enum {
	kScreenWidth = 320,
	kScreenHeight = 200,
	kPageSize = kScreenWidth * kScreenHeight,
	kNumBackgroundSlots = 9,
	kCollisionSlot = 8
};

enum CursorType {
	kCursorArrow = 0,
	kCursorDisk = 1,
	kCursorCross = 2,
	kNumCursors = 3
};

extern byte *screenPage;
extern byte *workPage;
extern byte *backgroundPage;
extern byte *collisionPage;
extern byte *backgroundSlots[kNumBackgroundSlots];

// Colours of the 16-colour mode: 3 bits a component, red in bits 8-10,
// green in 4-6, blue in 0-2.
extern uint16 activePalette[16];
extern uint16 backgroundPalette[16];
extern byte colorMode256;
extern byte palette256[256 * 3];

void initPages();
void clearPage(byte *page);
void copyPage(const byte *source, byte *destination);
void blitPage(const byte *page);
void showWorkPage();

uint16 transformColor(uint16 color, int blueOffset, int greenOffset, int redOffset);
void transformPaletteRange(byte first, byte last, int redOffset, int greenOffset, int blueOffset);
void fadeToBlack();

// Four interleaved bit planes, 8 bytes for 16 pixels, into one byte a pixel.
void convertPlanar4(byte *destination, const byte *source, int widthBytes, int height);

// Sprites: widthUnits x 8 pixels wide, row-major; a mask byte 0 is opaque.
// Everything is clipped to the page.
void drawSpriteRaw(const byte *sprite, const byte *mask, int widthUnits, int height, byte *page, int x, int y);
void drawSpriteRawKeyed(const byte *sprite, byte keyColor, int widthUnits, int height, byte *page, int x, int y);
void drawMaskedSprite(const byte *sprite, const byte *mask, int widthUnits, int height, byte *page, int x, int y);
void fillSpriteMask(const byte *mask, int widthUnits, int height, byte *page, int x, int y, byte color);
void drawLine(int x1, int y1, int x2, int y2, byte color, byte *page);
void drawPlainBox(int x1, int y1, int x2, int y2, byte color, byte *page);
void combineSpriteMask(const byte *sprite, const byte *spriteMask, int widthUnits, int height,
                       const byte *otherMask, int otherWidthUnits, int otherHeight,
                       byte *workSprite, byte *workMask, int spriteX, int spriteY, int otherX, int otherY, bool keepWork);
// 1 where the mask byte at (x, y) is opaque; 0 outside the mask.
int maskPixelOpaque(int x, int y, const byte *mask, int width, int height);

void setMouseCursor(int cursor);
// The cursor set last, -1 before the first.
int currentMouseCursor();
// Forgets the cursor, for a new engine run.
void resetMouseCursor();

} // End of namespace Cine

#endif
