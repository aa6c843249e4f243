#ifndef QUEEN_DISPLAY_H
#define QUEEN_DISPLAY_H

#include "common/random.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/types.h"

class OSystem;

namespace Queen {

class QueenEngine;

enum {
	GAME_SCREEN_WIDTH = 320,
	GAME_SCREEN_HEIGHT = 200,
	ROOM_ZONE_HEIGHT = 150,
	PANEL_ZONE_HEIGHT = 50,
	BACKDROP_W = 640,
	BACKDROP_H = 200
};

enum {
	INK_BG_PANEL = 0,
	INK_JOURNAL,
	INK_PINNACLE_ROOM,
	INK_CMD_SELECT,
	INK_CMD_NORMAL,
	INK_TALK_NORMAL,
	INK_TALK_SELECT,
	INK_OUTLINED_TEXT,
	INK_COUNT
};

class Display {
public:
	Display(QueenEngine *vm, OSystem *system);
	~Display();

	// Palettes and their effects.
	void palSet(const uint8 *pal, int start, int end, bool updateScreen = false);
	void palClothesDress();
	void palClothesNormal();
	void palSetPanel();
	void palFadeIn(uint16 roomNum, bool dynalum = false, int16 dynaX = 0, int16 dynaY = 0);
	void palFadeOut(uint16 roomNum);
	void palGreyPanel();
	void palScroll(int start, int end);
	void palCustomColors(uint16 roomNum);
	void palCustomScroll(uint16 roomNum);
	void palLightsOff(uint16 roomNum);
	void palLightsOn(uint16 roomNum);
	void palFlash();
	void palSetAmigaColor(uint8 color, uint16 rgb);
	void palSetAllDirty() { _pal.dirtyMin = 0; _pal.dirtyMax = 255; }
	int dirtyColourMin() const { return _pal.dirtyMin; }
	int dirtyColourMax() const { return _pal.dirtyMax; }
	bool isPalScrollable() const { return _pal.scrollable; }
	const uint8 *roomPalette() const { return _pal.room; }
	const uint8 *screenPalette() const { return _pal.screen; }
	uint8 *roomPaletteForWriting() { return _pal.room; }

	// Dynamic luminance of the player character's colours.
	void dynalumInit(const char *roomName, uint16 roomNum);
	void dynalumUpdate(int16 x, int16 y);

	// Per frame: texts, luminance, colours and the changed blocks to the device.
	void update(bool dynalum = false, int16 dynaX = 0, int16 dynaY = 0);

	void composeFrame();

	void blit(uint8 *dstBuf, uint16 dstPitch, uint16 x, uint16 y, const uint8 *srcBuf, uint16 srcPitch, uint16 w, uint16 h, bool xflip, bool masked);
	void fill(uint8 *dstBuf, uint16 dstPitch, uint16 x, uint16 y, uint16 w, uint16 h, uint8 color);
	void drawSpriteFrame(const uint8 *src, int16 x, int16 y, uint16 w, uint16 h, uint16 srcPitch, bool xflip);
	void pasteOntoBackdrop(const uint8 *src, uint16 x, uint16 y, uint16 w, uint16 h);
	void drawInventoryItem(const uint8 *data, uint16 x, uint16 y, uint16 w, uint16 h);
	void drawBox(int16 x1, int16 y1, int16 x2, int16 y2, uint8 col);

	void markBlocksDirty(int16 x, int16 y, uint16 w, uint16 h);
	void requestFullRefresh() { _refresh = 2; }
	void forceFullRefresh() { requestFullRefresh(); }

	void horizontalScroll(int16 scroll);
	int16 horizontalScroll() const { return _horizontalScroll; }
	void horizontalScrollUpdate(int16 xCamera);

	void screenMode(int comPanel, bool inCutaway);
	bool fullscreen() const { return _fullscreen; }
	// Leaving full-screen mode redraws the whole screen: the panel rows still
	// show the bottom of the room's picture, and only a full refresh puts
	// the panel back over them.
	void fullscreen(bool fs) {
		if (_fullscreen && !fs)
			requestFullRefresh();
		_fullscreen = fs;
	}
	void shake(bool reset);
	void markSpeakerArea(const Common::Rect &rect);

	void loadPanelPicture();
	void loadRoomPicture(const char *roomName, uint16 roomNum);
	uint16 backdropWidth() const { return _bdWidth; }
	uint16 backdropHeight() const { return _bdHeight; }

	void setMouseCursor(const uint8 *buf, uint16 w, uint16 h);
	void showMouseCursor(bool show);

	// Text overlay, one slot per screen row.
	void setText(uint16 x, uint16 y, const char *text, bool outlined = true);
	void placeCentredText(uint16 y, const char *text, bool outlined = true);
	void eraseTextRows(uint16 y1, uint16 y2);
	void textCurrentColor(uint8 color) { _curTextColor = color; }
	uint8 textCurrentColor() const { return _curTextColor; }
	uint16 textWidth(const char *text) const;
	uint16 textWidth(const char *text, uint16 len) const;
	int16 centredTextX(const char *text) const;
	uint8 charWidth(uint8 c) const { return _charWidth[c]; }
	const Common::String &textAt(uint16 y) const { return _texts[y].text; }
	uint16 textXAt(uint16 y) const { return _texts[y].x; }
	void drawTexts();
	void drawText(uint16 x, uint16 y, uint8 color, const char *text, bool outlined = true);
	void drawChar(int x, int y, uint8 color, const uint8 *chr);

	uint8 getInkColor(int ink) const { return _inkColors[ink]; }

	void blankScreen();

	uint8 *screenBuffer() { return _screenBuf; }
	uint8 *panelBuffer() { return _panelBuf; }
	uint8 *backdropBuffer() { return _backdropBuf; }

	// The picture decoders. False (with a warning) for a picture that does
	// not fit the destination or whose data ends early; the pixels decoded
	// up to that point stay.
	static bool decodePCX(const uint8 *src, uint32 srcSize, uint8 *dst, uint16 dstPitch, uint16 dstRows, uint16 *w, uint16 *h, uint8 *pal, uint16 palStart, uint16 palEnd);
	static bool decodeILBM(const uint8 *src, uint32 srcSize, uint8 *dst, uint16 dstPitch, uint16 dstRows, uint16 *w, uint16 *h, uint8 *pal, uint16 palStart, uint16 palEnd, uint8 colorBase = 0);

private:
	// One step of a fade: colours 0 to n - 1 of from at step / FADE_SPEED of
	// their brightness, kept in to and shown, then a wait.
	void palFadeStep(const uint8 *from, uint8 *to, int n, int step);
	// The two glowing rooms' palette steps, and the colours they and the
	// cycling send to the screen with the next update.
	void palGlowSteady();
	void palGlowFlickering();
	// The room's colours first to last, their red raised by 8 and their
	// green by 4 for each level, onto the screen palette.
	void palBrighten(int first, int last, int level);
	void markColoursDirty(int first, int last);

	enum {
		FADE_SPEED = 16,
		D_BLOCK_W = 8,
		D_BLOCK_H = 8
	};

	struct TextSlot {
		uint16 x;
		uint8 color;
		Common::String text;
		bool outlined;
	};

	struct Palettes {
		uint8 room[256 * 3];
		uint8 screen[256 * 3];
		uint8 panel[112 * 3];
		int dirtyMin, dirtyMax;
		bool scrollable;
	};

	struct Dynalum {
		bool valid;
		uint8 *mskBuf;
		uint32 mskSize;
		int8 *lumBuf;
		uint32 lumSize;
		uint8 prevColMask;
	};

	void blankScreenEffect1();
	void blankScreenEffect2();
	void blankScreenEffect3();
	bool idleLongEnough() const;

	Palettes _pal;

	uint8 *_screenBuf;
	uint8 *_panelBuf;
	uint8 *_backdropBuf;

	uint8 _refresh;
	uint8 *_dirtyBlocks;
	uint16 _dirtyBlocksWidth, _dirtyBlocksHeight;

	bool _fullscreen;
	uint16 _horizontalScroll;
	uint16 _bdWidth, _bdHeight;
	const char *_imageExt;

	TextSlot _texts[GAME_SCREEN_HEIGHT];
	uint8 _curTextColor;
	uint8 _charWidth[256];
	uint8 _inkColors[INK_COUNT];

	Common::RandomSource _rnd;
	Dynalum _dynalum;

	const uint8 *_font;

	QueenEngine *_vm;
	OSystem *_system;

	int _blankEffect;
	uint16 _customScrollCounter;
	int16 _glowALevel, _glowAStep;
	int16 _glowBLevel, _glowBStep;
};

} // End of namespace Queen

#endif
