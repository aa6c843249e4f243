#ifndef GOB_DRAW_H
#define GOB_DRAW_H

#include "common/types.h"

namespace Gob {

class GobEngine;
class SurfaceDesc;
class Font;

// The drawing state: the sprite slots every component draws into, the
// front and back surfaces, the rectangles of the back surface still to be
// copied to the front, the parameters the scripts set before a drawing
// operation, the fonts, the cursor and the palettes the opcodes fill.
class Draw {
public:
	enum {
		kSpriteCount = 50,
		kFrontSurface = 20,
		kBackSurface = 21,
		kAnimSurface = 22,
		kCursorSurface = 23,
		kCaptureSurface = 30,
		// Sprite numbers from here name slot number minus 80.
		kSpriteAlias = 100,
		kSpriteAliasShift = 80,
		kFontCount = 8,
		kSpriteFontCount = 4,
		kMaxInvalidRects = 30,
		kCursorCount = 40,
		kPaletteRegsCount = 18,
		kPaletteExtraCount = 16,
		// The scale mode that leaves coordinates as they are.
		kScaleNone = 2
	};

	enum DrawFlags {
		kNoInvalidate = 0x01,
		kCaptureText = 0x02,
		kWaitAfterText = 0x04,
		kRestoreText = 0x08,
		kBackOffsets = 0x10,
		kNoBlitBeforeTrack = 0x200,
		kHideMarkedTexts = 0x400
	};

	enum SpriteOperation {
		kOpBlit = 0,
		kOpPutPixel = 1,
		kOpFillRect = 2,
		kOpDrawLine = 3,
		kOpInvalidate = 4,
		kOpLoadSprite = 5,
		kOpPrintText = 6,
		kOpDrawRect = 7,
		kOpFillRectLow = 8,
		kOpFillRectAny = 9,
		kOpDrawLetter = 10
	};

	struct FontToSprite {
		int8 sprite;
		int8 firstChar;
		int8 cellWidth;
		int8 cellHeight;
	};

	explicit Draw(GobEngine *vm);
	virtual ~Draw();

	virtual void initScreen() = 0;
	virtual void closeScreen() = 0;
	virtual void blitCursor() = 0;
	virtual void animateCursor(int16 cursor) = 0;
	virtual void printTotText(int16 id) = 0;
	virtual void spriteOperation(int16 operation) = 0;

	void scaleCoords(uint8 op, int16 *a, int16 *b) const;
	void invalidateRect(int16 left, int16 top, int16 right, int16 bottom);
	void blitInvalidatedRects();
	void copyBackFront(bool toBack);
	void applyPalette();
	void blackPalette();
	void createSpriteSurface(int16 index, int16 width, int16 height, int16 flags);
	uint32 getSpriteRectSize(int16 index) const;
	void drawString(const char *str, int16 x, int16 y, int16 color1, int16 color2, int16 transp, SurfaceDesc *dest,
	                const Font *font);
	// Prints str centred across left..right at top, after the TOT's
	// centring function (if it names one) has seen the rectangle.
	void printTextCentered(int16 id, int16 left, int16 top, int16 right, int16 bottom, const char *str,
	                       int16 fontIndex, int16 color);
	// The font of slot index, or null.
	const Font *font(int16 index) const;

	// Counted references: the new surface gains one, the old one loses one.
	static void setSurface(SurfaceDesc *&holder, SurfaceDesc *surface);
	void setSprite(int16 index, SurfaceDesc *surface);
	void freeSprite(int16 index);
	void freeAllSprites();
	// The surface of slot index, or null for an empty slot or a bad index.
	SurfaceDesc *sprite(int16 index) const;

	uint16 _drawFlags;
	int16 _curFont;
	int16 _rectLeft;
	int16 _rectTop;
	int16 _rectRight;
	int16 _rectBottom;
	int16 _destX;
	int16 _destY;
	int16 _bgColor;
	int16 _fgColor;
	int16 _transparent;
	int16 _srcSprite;
	int16 _destSprite;
	byte _letter;
	const char *_text;
	int16 _backOffsetX;
	int16 _backOffsetY;
	FontToSprite _spriteFonts[kSpriteFontCount];
	Font *_fonts[kFontCount];

	SurfaceDesc *_sprites[kSpriteCount];
	SurfaceDesc *_backSurface;
	SurfaceDesc *_frontSurface;

	int16 _invalidCount;
	int16 _invalidLefts[kMaxInvalidRects];
	int16 _invalidTops[kMaxInvalidRects];
	int16 _invalidRights[kMaxInvalidRects];
	int16 _invalidBottoms[kMaxInvalidRects];
	bool _nothingInvalid;

	byte _palette256[256 * 3];
	byte _palette16[16 * 3];
	int16 _paletteRegs[kPaletteRegsCount];
	int16 _paletteExtra[kPaletteExtraCount];
	static const int16 _egaLevelsA[4];
	static const int16 _egaLevelsB[4];
	bool _paletteRegsLoaded;
	bool _paletteBlacked;
	bool _paletteDirty;

	byte _cursorState;
	int16 _cursorIndex;
	uint32 _cursorAnimTime;
	int16 _cursorX;
	int16 _cursorY;
	int16 _cursorWidth;
	int16 _cursorHeight;
	int16 _hotspotXVar;
	int16 _hotspotYVar;
	SurfaceDesc *_cursorSheet;
	SurfaceDesc *_cursorSheetStore;
	SurfaceDesc *_backendCursor;
	int16 _cursorFrame;
	int8 _cursorFirstFrame[kCursorCount];
	int8 _cursorLastFrame[kCursorCount];
	int8 _cursorFrameDelay[kCursorCount];

	int16 _scaleMode;
	int16 _viewScrollX;
	int16 _viewScrollY;

	// What printTotText prints for a variable mark: it lives here so that
	// _text never points at a buffer that is gone.
	char _valueText[20];

protected:
	GobEngine *_vm;

	// The cursor the collision areas under the mouse ask for (version 1:
	// 3 for an area with a high kind, 1 for any other, 0 for none).
	virtual int16 cursorForAreas() const;
	// Hands the frame to the cursor manager and redraws what the cursor
	// needs; the shared part of animateCursor.
	void showCursorFrame(int16 frame, int16 hotspotX, int16 hotspotY);
	// animateCursor of both versions: the later one keeps a pass in bit 0
	// of _cursorState instead of setting whole states.
	void runCursor(int16 cursor, bool laterVersion);
};

class Draw_v1 : public Draw {
public:
	explicit Draw_v1(GobEngine *vm) : Draw(vm) {}

	void initScreen() override;
	void closeScreen() override;
	void blitCursor() override;
	void animateCursor(int16 cursor) override;
	void printTotText(int16 id) override;
	void spriteOperation(int16 operation) override;

protected:
	// The bytes of one text item: every read past its end gives 0, so a cut
	// item ends instead of reading on.
	class ItemReader {
	public:
		ItemReader(const byte *data, uint32 size) : _data(data), _size(size) {}

		byte byteAt(uint32 pos) const { return pos < _size ? _data[pos] : 0; }
		uint16 wordAt(uint32 pos) const { return byteAt(pos) | (byteAt(pos + 1) << 8); }
		bool has(uint32 pos, uint32 count) const { return pos <= _size && _size - pos >= count; }
		const byte *at(uint32 pos) const { return _data + pos; }
		uint32 size() const { return _size; }

	private:
		const byte *_data;
		uint32 _size;
	};

	// What the back-surface offsets added to the parameters.
	struct Shifts {
		int16 rectLeft, rectTop, destX, destY;
	};

	// Slot numbers from 100 down to their slots; with offsets, the
	// back-surface offsets added where the operation draws on or from it.
	Shifts settleSlotsAndOffsets(int16 operation, bool offsets);
	// The operation itself, once the slots and offsets are settled.
	virtual void drawOperation(int16 operation);
	void drawSpriteResource();
	void drawLetterOperation(SurfaceDesc *dest);
	// Formats a variable mark's value into _valueText; separator comes
	// before a fixed-point value's decimals.
	void printVariable(const byte *record, bool &flowAfter, char separator = ',');
	// The capture, the background and the shapes of a text item; returns
	// where its text stream starts. The caller puts savedFlags back.
	uint32 drawItemFrame(const ItemReader &item, int16 left, int16 top, int16 right, int16 bottom,
	                     uint16 &savedFlags);
};

// Versions 2 and 3: the operation code carries a flag, the caller's
// parameters are kept, circles and proportional and sprite-font texts are
// drawn; text items gain colours, underlining, centring and areas.
class Draw_v2 : public Draw_v1 {
public:
	enum {
		kOperationMask = 0x0F,
		kNoBackOffsets = 0x10,
		kLineLength = 80
	};

	explicit Draw_v2(GobEngine *vm);

	void initScreen() override;
	void closeScreen() override;
	void blitCursor() override;
	void animateCursor(int16 cursor) override;
	void printTotText(int16 id) override;
	void spriteOperation(int16 operation) override;

protected:
	int16 cursorForAreas() const override;
	void drawOperation(int16 operation) override;

private:
	// What a text item prints next: a run of characters in one font,
	// colour and place, each cell with its underline flag.
	struct Line {
		int16 font, color, x, y, area, centring;
		bool underline;
		int16 length, endMark;
		bool underlined[kLineLength];
	};

	void drawText(SurfaceDesc *dest);
	void drawTwoByteText(SurfaceDesc *dest, const Font *font);
	void flushLine(Line &line);
	void addTextArea(int16 area, int16 left, int16 top, int16 right, int16 bottom);
	// One byte into the next cell of the line; false, with a warning, when
	// the line is full.
	bool putIntoLine(Line &line, char c);
	void putIntoLine(Line &line, const char *str);

	// The line a text item fills before it is printed; operation 6 finds
	// its two-byte marker here.
	char _lineText[kLineLength + 1];
};

// Bargon Attack: the version-2 drawing on a screen twice as wide.
class Draw_Bargon : public Draw_v2 {
public:
	explicit Draw_Bargon(GobEngine *vm) : Draw_v2(vm) {}

	void initScreen() override;
};

} // End of namespace Gob

#endif
