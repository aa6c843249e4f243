#ifndef SWORD1_SCREEN_H
#define SWORD1_SCREEN_H

#include "common/types.h"

class OSystem;

namespace Sword1 {

class ObjectMan;
class ResMan;
class Text;
struct Compact;
struct FrameHeader;

enum {
	SCREEN_WIDTH = 640,
	SCREEN_DEPTH = 400,
	SCREEN_TOP = 40,        // the room view's first row on the game screen
	ROOM_MARGIN = 128,      // room coordinates start this far left of and above the picture
	CELL_WIDTH = 16,
	CELL_HEIGHT = 8,
	MAX_FORE = 20,
	MAX_BACK = 20,
	MAX_SORT = 20,
	RLE_BUFFER_SIZE = 50000,
	MAX_SHRINK_COLUMNS = 160,
	ROOM_TABLE_SIZE = 100,
	MAX_LAYERS = 4,
	NO_ROOM = 0xFFFF,
	ICON_SIZE = 40,
	ICON_BACKGROUND = 199,
	SHADOW_COLOUR = 200
};

enum DrawList { LIST_FORE = 0, LIST_SORT = 1, LIST_BACK = 2 };

// One row of the room table: how a room's picture is made.
struct RoomDef {
	int32 totalLayers;
	int32 sizeX, sizeY;
	int32 gridWidth;
	uint32 layers[MAX_LAYERS];
	uint32 grids[MAX_LAYERS - 1];
	uint32 palettes[2];
	uint32 parallax[2];
};

// Composes the room view (rows 40 to 439 of the game screen) from the
// room's layers, parallaxes and the objects' sprites, copies the changed
// 16x8 cells to the system's screen, scrolls big rooms and fades the
// palette. The menu bars draw their icons straight to the screen.
class Screen {
public:
	Screen(OSystem *system, ResMan *resMan, ObjectMan *objMan);
	~Screen();

	void setTextMaker(Text *textMan) { _textMan = textMan; }

	void openRoom(uint16 room);
	void closeRoom();
	void queueSprite(int list, uint32 id);
	void draw();
	void updateScreen();
	void updateScroll(int16 x, int16 y);
	bool showHalfStepFrame();

	void fnSetPalette(uint8 start, uint16 length, uint32 id, bool fadeUp);
	void redrawAll();
	// Blanks the room view (before a cut-scene).
	void clearScreen();
	void startFadeOut();
	void startFadeIn();
	bool isFading() const { return _fadingStep != 0; }
	void fnSetParallax(uint32 room, uint32 id);
	void fnFlash(uint8 colour);
	void drawIconFrame(uint16 x, uint16 y, uint32 id, uint32 frame, const byte *fadeMask = 0, int8 fadeStatus = 0);
	static int16 clampToRange(int16 low, int16 value, int16 high);
	// Draws a straight line in colour 0 into the room's buffer, from one
	// end to the other, for showing routes and grids while debugging;
	// what lies outside the room is left out.
	void plotLine(int32 x1, int32 y1, int32 x2, int32 y2);

	uint16 currentRoom() const { return _currentScreen; }
	const byte *screenBuffer() const { return _screenBuf; }
	const byte *currentPalette() const { return _currentPalette; }

	// The room table as the game runs it (fnSetParallax changes it). Tests
	// and later releases give their rows here; restoreRoomTable puts the
	// built-in rows back.
	static RoomDef &roomDefinition(uint16 room);
	static void restoreRoomTable();

	// The sprite decoders, into at most destSize bytes; each returns false
	// when the data would not fit.
	static bool decompressRLE7(const byte *src, uint32 compSize, byte *dest, uint32 destSize);
	static bool decompressRLE0(const byte *src, uint32 compSize, byte *dest, uint32 destSize);
	static bool decompressRunCopy(const byte *src, uint32 compSize, byte *dest, uint32 destSize);

private:
	struct SortEntry {
		uint32 id;
		int32 y;
	};
	struct Layer {
		const byte *data;   // blocks of 16x8 pixels (layer 0: the picture)
		uint32 blockCount;
	};
	struct Parallax {
		const byte *data;
		uint32 length;
		uint16 width, height;
	};

	void drawObject(Compact *compact, uint32 id);
	// The frame's pixels, uncompressed; null (with a warning) for data that
	// does not fit. ownBuffer: the caller frees the result.
	const byte *decodeFrame(const FrameHeader *frame, uint32 available, uint16 width, uint16 height, bool &ownBuffer);
	bool shrinkSprite(const byte *src, uint16 srcWidth, uint16 srcHeight, int32 scale, uint16 &width, uint16 &height);
	void clipSprite(int32 &x, int32 &y, int32 &width, int32 &height, int64 &skip, int32 pitch);
	struct CellRange {
		int32 firstColumn, firstRow, columns, rows;
	};
	// The 16x8 cells a rectangle of the room picture touches; false when
	// none.
	bool cellRange(int32 x, int32 y, int32 width, int32 height, CellRange &cells) const;
	void flagCells(int32 x, int32 y, int32 width, int32 height);
	void maskWithLayers(int32 x, int32 y, int32 width, int32 height);
	void drawParallaxLayer(const Parallax &parallax);
	void fadePalette();
	void setFullPalette(const byte *palette);
	void copyDirtyCells();
	void loadRoomPalettes(bool fade);
	void lockResource(uint32 id, uint32 minimumLength, const char *what);
	// The bytes of the open resource id from ptr on.
	uint32 bytesAfter(uint32 id, const void *data, const void *ptr);

	OSystem *_system;
	ResMan *_resMan;
	ObjectMan *_objMan;
	Text *_textMan;

	uint16 _currentScreen;
	byte *_screenBuf;
	byte *_screenGrid;
	uint16 _scrnSizeX, _scrnSizeY, _gridSizeX, _gridSizeY;
	int32 _layerCount;
	Layer _layers[MAX_LAYERS];
	const byte *_layerGrid[MAX_LAYERS - 1];
	Parallax _parallax[2];
	uint32 _roomResources[MAX_LAYERS * 2 + 1];
	int _roomResourceCount;

	byte _rleBuffer[RLE_BUFFER_SIZE];
	byte _shrinkBuffer[RLE_BUFFER_SIZE];
	bool _fullRefresh;
	uint16 _oldScrollX, _oldScrollY;

	uint32 _foreList[MAX_FORE];
	uint32 _backList[MAX_BACK];
	SortEntry _sortList[MAX_SORT];
	uint8 _foreLength, _backLength, _sortLength;

	byte _targetPalette[256 * 4];
	byte _currentPalette[256 * 4];
	uint8 _fadingStep;
	int8 _fadingDirection;
	bool _isBlack;
};

} // End of namespace Sword1

#endif
