#ifndef CINE_TEXTE_H
#define CINE_TEXTE_H

// The engine's own texts in the game's language, the bitmap font of
// "texte.dat" with its glyph tables, and the justified text boxes.

#include "common/types.h"

namespace Cine {

enum {
	kNumVerbs = 7,
	kNumSystemMenuItems = 6,
	kNumConfirmMenuItems = 2,
	kNumMiscTexts = 8,
	kNumFailureTexts = 24,
	kGlyphSlotSize = 256,
	kNumGlyphSlots = 256,
	kGlyphWidthUnits = 2,
	kGlyphHeight = 8,
	kSpaceAdvance = 5,
	kFailureRecordSize = 60
};

enum MiscText {
	kTextSaveMissing = 0,
	kTextSaveNotCreated = 1,
	kTextPause = 2,
	kTextLoading = 3,
	kTextLoadingCancelled = 4,
	kTextNoSave = 5,
	kTextAskSaveName = 6,
	kTextVerbPreposition = 7
};

struct GlyphEntry {
	byte glyph;
	byte advance;
};

extern const char *const *verbNames;
extern const char *const *systemMenuItems;
extern const char *const *confirmMenuItems;
extern const char *const *miscTexts;
extern const char *verbPreposition;
extern const char *const *failureTexts;
extern const GlyphEntry *fontGlyphTable;
extern byte glyphImages[kNumGlyphSlots][kGlyphSlotSize];

void initLanguage(int language);
void loadFontData(const char *fileName, byte *buffer);
void loadGlyphMetrics(const char *fileName);
void loadFailureTexts(const char *fileName);
void freeGlyphMetrics();
void freeFailureTexts();

uint16 fitTextLine(const byte *text, int16 maxWidth, uint16 &spaces, uint16 &glyphsWidth, uint16 &lineWidth);
void drawCharacter(byte c, byte *page, int x, int y);
// Draws text on one line from (x, y): spaces 5 pixels, characters their
// advance + 1, characters without a glyph skipped; the pen's end.
int drawPlainText(const char *text, byte *page, int x, int y);
// The frame of a box from (x, y) to (right, bottom + 4): colour 0 inside,
// colour 2 on the edges.
void drawBoxFrame(int x, int y, int right, int bottom, byte *page);
// A justified text box with its frame; the height it took.
int drawTextBox(const char *text, int x, int y, int width, byte color, byte *page);

} // End of namespace Cine

#endif
