/*
 * Draws a room and its objects into an in-memory picture of the whole room and sends the visible
 * part to the display. openRoom locks the room's resources and sizes the buffers; queueSprite then
 * collects object ids for a frame, and draw paints them back to front and empties the lists.
 * Drawing flags the touched cells in _screenGrid, and updateScreen sends either the full view,
 * when _fullRefresh is set, or just the flagged cells. updateScroll should run before draw, since
 * the parallax is painted for both the old and the new scroll position, and showHalfStepFrame must
 * come before updateScreen, which clears _fullRefresh.
 */
#include "engines/sword1/screen.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/object.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"
#include "engines/sword1/text.h"

#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

enum {
	TEXT_OBJECT_TYPE = 7,
	LAYER_HEADER_SIZE = 20,
	GRID_HEADER_SIZE = 28,
	PARALLAX_HEADER_SIZE = 20,
	BLOCK_SIZE = CELL_WIDTH * CELL_HEIGHT,
	// The layer grids carry the room margins as extra cells.
	GRID_MARGIN_COLUMNS = ROOM_MARGIN / CELL_WIDTH,
	GRID_MARGIN_ROWS = ROOM_MARGIN / CELL_HEIGHT,
	// Together with the sprite colours this fills the palette exactly: 184 + 72 = 256.
	MAIN_PALETTE_COLOURS = 184,
	SPRITE_PALETTE_COLOURS = 72,
	FADE_STEPS = 16,
	// Bounds each side of a room, so that the sizes fit the 16-bit members and the picture stays
	// within 4096 * 4096 bytes.
	MAX_ROOM_SIZE = 4096
};

// Room 54 draws its first parallax behind the room picture.
const uint16 kParallaxBehindRoom = 54;

// The rooms whose data the game is known to have; the others are filled in
// by later releases of the table.
const struct {
	uint16 room;
	RoomDef def;
} kRoomRows[] = {
	{ 1, { 3, 784, 400, 65, { 0x06010002, 0x06010003, 0x06010004, 0 }, { 0x06010005, 0x06010006, 0 },
	       { 0x06010001, 0x06010000 }, { 0x06010008, 0 } } },
	{ 54, { 2, 896, 1112, 72, { 0x0C070000, 0x0C070001, 0, 0 }, { 0x0C070002, 0, 0 },
	        { 0x0C070003, 0x0C020000 }, { 0x0C070005, 0 } } },
	{ 99, { 1, 640, 400, 56, { 0x05040001, 0, 0, 0 }, { 0, 0, 0 }, { 0x05040000, 0x05000003 }, { 0, 0 } } },
};

// A writable copy of the rows, indexed by room number. Rooms without a row stay all zero, and
// openRoom takes their zero layer count as a missing entry.
RoomDef g_roomTable[ROOM_TABLE_SIZE];
bool g_roomTableReady = false;

void fillRoomTable() {
	memset(g_roomTable, 0, sizeof(g_roomTable));
	for (const auto &row : kRoomRows)
		g_roomTable[row.room] = row.def;
	g_roomTableReady = true;
}

// The frame tags of the codecs.
bool isRle7(const FrameHeader *f) { return f->runTimeComp[3] == '7'; }
bool isRle0(const FrameHeader *f) { return f->runTimeComp[3] == '0'; }
// Looks at the second character of the tag where the RLE tests look at the fourth, so a tag could
// match both. decodeFrame asks for the RLE tags first, which settles such a case.
bool isRunCopy(const FrameHeader *f) { return f->runTimeComp[1] == 'I'; }

// The scale is a linear function of the object's posY, in units where 256 is full size. With a
// slope of 0 and a base of 32768 the result is 128, half size. The product is formed in 64 bits
// because slope times position may not fit in 32. The result can be zero or negative, which
// drawObject handles.
int32 scaleOf(const Compact *compact) {
	return (int32)(((int64)compact->scaleSlope * compact->posY + compact->scaleBase) / 256);
}

} // End of anonymous namespace

// Hands out a reference into the shared table, so a write through it, as in fnSetParallax, lasts
// until restoreRoomTable refills the table. The table is filled on first use, so callers need no
// Screen to exist. A room number past the table is a fatal error.
RoomDef &Screen::roomDefinition(uint16 room) {
	if (!g_roomTableReady)
		fillRoomTable();
	if (room >= ROOM_TABLE_SIZE)
		error("Screen: room %d lies outside the room table", room);
	return g_roomTable[room];
}

void Screen::restoreRoomTable() {
	fillRoomTable();
}

Screen::Screen(OSystem *system, ResMan *resMan, ObjectMan *objMan)
	: _system(system), _resMan(resMan), _objMan(objMan), _textMan(0), _currentScreen(NO_ROOM), _screenBuf(0),
	  _screenGrid(0), _scrnSizeX(0), _scrnSizeY(0), _gridSizeX(0), _gridSizeY(0), _layerCount(0),
	  _roomResourceCount(0), _fullRefresh(false), _oldScrollX(0), _oldScrollY(0), _foreLength(0), _backLength(0),
	  _sortLength(0), _fadingStep(0), _fadingDirection(0), _isBlack(false) {
	if (!g_roomTableReady)
		fillRoomTable();
	memset(_layers, 0, sizeof(_layers));
	memset(_layerGrid, 0, sizeof(_layerGrid));
	memset(_parallax, 0, sizeof(_parallax));
	memset(_targetPalette, 0, sizeof(_targetPalette));
	memset(_currentPalette, 0, sizeof(_currentPalette));
}

// Closing the room releases its resources through _resMan, so the resource manager has to outlive
// this object.
Screen::~Screen() {
	if (_currentScreen != NO_ROOM)
		closeRoom();
	free(_screenBuf);
	free(_screenGrid);
}

int16 Screen::clampToRange(int16 low, int16 value, int16 high) {
	if (value < low)
		return low;
	if (value > high)
		return high;
	return value;
}

// Draws in colour 0 and includes both end points. Pixels outside the room are skipped one by one
// while the walk goes on, so a line may start or end off the picture. From 0,0 to 4,2 the error
// starts at 2 and the pixels are 0,0 then 1,0 then 2,1 then 3,1 and 4,2.
void Screen::plotLine(int32 x1, int32 y1, int32 x2, int32 y2) {
	if (!_screenBuf)
		return;
	// One walk serves every slope: it steps along the longer axis and
	// carries the error of the shorter one, so horizontal, vertical and
	// the octants in between each get one pixel per step.
	const int32 dx = ABS(x2 - x1), dy = ABS(y2 - y1);
	const int32 sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
	int32 err = (dx > dy ? dx : -dy) / 2;
	int32 x = x1, y = y1;
	for (;;) {
		if (x >= 0 && y >= 0 && x < _scrnSizeX && y < _scrnSizeY)
			_screenBuf[y * _scrnSizeX + x] = 0;
		if (x == x2 && y == y2)
			break;
		// Both tests must see the error as it was before this step; testing the updated value
		// would bend diagonal lines.
		const int32 e = err;
		if (e > -dx) {
			err -= dy;
			x += sx;
		}
		if (e < dy) {
			err += dx;
			y += sy;
		}
	}
}

// --- Rooms --------------------------------------------------------------

void Screen::lockResource(uint32 id, uint32 minimumLength, const char *what) {
	_resMan->acquireData(id);
	_roomResources[_roomResourceCount++] = id;
	const uint32 length = _resMan->resourceLength(id);
	if (length < minimumLength)
		error("Room %d: its %s %08X holds %d bytes, it needs %d", _currentScreen, what, id, length, minimumLength);
}

// Counts the bytes from ptr to the end of the resource that starts at data. A ptr beyond the end
// gives 0 instead of letting the unsigned subtraction wrap to a huge size.
uint32 Screen::bytesAfter(uint32 id, const void *data, const void *ptr) {
	const uint32 length = _resMan->resourceLength(id);
	const uint32 used = (uint32)((const byte *)ptr - (const byte *)data);
	return used <= length ? length - used : 0;
}

// Checks the table entry before anything is changed for the new room, then sets the sizes, the
// scroll variables and the buffers, and last locks the resources and loads the palettes. An
// already open room is closed first, so its resources are released even when the same room is
// opened again.
void Screen::openRoom(uint16 room) {
	if (_currentScreen != NO_ROOM)
		closeRoom();
	const RoomDef &def = roomDefinition(room);
	if (def.totalLayers == 0)
		error("Room %d has no entry in the room table", room);
	if (def.totalLayers < 1 || def.totalLayers > MAX_LAYERS)
		error("Room %d: %d layers in the room table", room, def.totalLayers);
	// The sides must be whole numbers of cells, because the grid sizes come from plain divisions
	// and a remainder would leave a strip of the picture without cells.
	if (def.sizeX <= 0 || def.sizeY <= 0 || def.sizeX > MAX_ROOM_SIZE || def.sizeY > MAX_ROOM_SIZE ||
	    def.sizeX % CELL_WIDTH || def.sizeY % CELL_HEIGHT)
		error("Illegal screensize: %d: %d/%d", room, def.sizeX, def.sizeY);

	// Set before the resources are locked: lockResource names this room in its error, and
	// loadRoomPalettes looks up the definition by it.
	_currentScreen = room;
	_scrnSizeX = (uint16)def.sizeX;
	_scrnSizeY = (uint16)def.sizeY;
	_gridSizeX = _scrnSizeX / CELL_WIDTH;
	_gridSizeY = _scrnSizeY / CELL_HEIGHT;
	_layerCount = def.totalLayers;

	uint32 *vars = Logic::_scriptVars;
	if (_scrnSizeX > SCREEN_WIDTH || _scrnSizeY > SCREEN_DEPTH) {
		// Mode 2 makes the next updateScroll jump straight to its target instead of gliding there
		// from 0, 0.
		vars[SV_SCROLL_MODE] = 2;
		// The limits are the largest scroll positions that still fill the view, so a side that
		// fits in the view gets 0.
		vars[SV_SCROLL_LIMIT_X] = _scrnSizeX > SCREEN_WIDTH ? _scrnSizeX - SCREEN_WIDTH : 0;
		vars[SV_SCROLL_LIMIT_Y] = _scrnSizeY > SCREEN_DEPTH ? _scrnSizeY - SCREEN_DEPTH : 0;
	} else {
		vars[SV_SCROLL_MODE] = 0;
		vars[SV_SCROLL_LIMIT_X] = vars[SV_SCROLL_LIMIT_Y] = 0;
	}
	vars[SV_SCROLL_X] = vars[SV_SCROLL_Y] = 0;
	_oldScrollX = _oldScrollY = 0;

	free(_screenBuf);
	free(_screenGrid);
	_screenBuf = (byte *)malloc((size_t)_scrnSizeX * _scrnSizeY);
	_screenGrid = (byte *)calloc((size_t)_gridSizeX * _gridSizeY, 1);
	if (!_screenBuf || !_screenGrid)
		error("Screen: no memory for room %d", room);
	memset(_screenBuf, 0, (size_t)_scrnSizeX * _scrnSizeY);

	_roomResourceCount = 0;
	memset(_layers, 0, sizeof(_layers));
	memset(_layerGrid, 0, sizeof(_layerGrid));
	memset(_parallax, 0, sizeof(_parallax));
	// Each grid entry takes two bytes. The margin columns lie on both sides of the room, but the
	// margin rows are counted once, above it, which is how maskWithLayers addresses the entries.
	const uint32 gridBytes = 2u * (_gridSizeX + 2 * GRID_MARGIN_COLUMNS) * (_gridSizeY + GRID_MARGIN_ROWS);
	// Layer 0 is the room picture, raw pixels without header or grid. Each further layer n is a
	// set of blocks placed by grid n - 1, so a room of three layers has two grids.
	for (int32 n = 0; n < _layerCount; n++) {
		const uint32 id = def.layers[n];
		if (n == 0) {
			lockResource(id, (uint32)_scrnSizeX * _scrnSizeY, "picture");
			_layers[0].data = (const byte *)_resMan->fetchRes(id);
			continue;
		}
		lockResource(id, LAYER_HEADER_SIZE, "layer");
		_layers[n].data = (const byte *)_resMan->fetchRes(id) + LAYER_HEADER_SIZE;
		// Only whole blocks are counted; maskWithLayers skips grid entries with a higher number,
		// which would point past the data.
		_layers[n].blockCount = (_resMan->resourceLength(id) - LAYER_HEADER_SIZE) / BLOCK_SIZE;
		const uint32 gridId = def.grids[n - 1];
		lockResource(gridId, GRID_HEADER_SIZE + gridBytes, "layer grid");
		_layerGrid[n - 1] = (const byte *)_resMan->fetchRes(gridId) + GRID_HEADER_SIZE;
	}
	for (int p = 0; p < 2; p++) {
		const uint32 id = def.parallax[p];
		if (!id)
			continue;
		lockResource(id, PARALLAX_HEADER_SIZE, "parallax");
		Parallax &para = _parallax[p];
		para.data = (const byte *)_resMan->fetchRes(id);
		para.length = _resMan->resourceLength(id);
		para.width = _resMan->getUint16(para.data + 16);
		para.height = _resMan->getUint16(para.data + 18);
		// A parallax at least as large as the view keeps the size differences in drawParallaxLayer
		// from going negative.
		if (para.width < SCREEN_WIDTH || para.height < SCREEN_DEPTH)
			error("Room %d: parallax %08X is %dx%d, smaller than the view", room, id, para.width, para.height);
		// After the header comes a table with a four-byte offset for each line. Checking its full
		// size here lets drawParallaxLayer read any line's entry without a test.
		if (PARALLAX_HEADER_SIZE + 4u * para.height > para.length)
			error("Room %d: parallax %08X has no room for its %d lines", room, id, para.height);
	}

	loadRoomPalettes(SwordEngine::_state.fadeRooms);
	_fullRefresh = true;
}

void Screen::loadRoomPalettes(bool fade) {
	const RoomDef &def = roomDefinition(_currentScreen);
	fnSetPalette(0, MAIN_PALETTE_COLOURS, def.palettes[0], fade);
	fnSetPalette(MAIN_PALETTE_COLOURS, SPRITE_PALETTE_COLOURS, def.palettes[1], fade);
}

// Releases what lockResource recorded and drops the pointers into that data, which must not be
// used after the release. The picture and cell buffers stay allocated until the next openRoom or
// the destructor, so clearScreen still works with no room open.
void Screen::closeRoom() {
	for (int i = 0; i < _roomResourceCount; i++)
		_resMan->release(_roomResources[i]);
	_roomResourceCount = 0;
	memset(_layers, 0, sizeof(_layers));
	memset(_layerGrid, 0, sizeof(_layerGrid));
	memset(_parallax, 0, sizeof(_parallax));
	_currentScreen = NO_ROOM;
}

// Changes the table, not the room on display: _parallax is filled by openRoom, so the new id shows
// when the room is next opened. An id of 0 means no parallax.
void Screen::fnSetParallax(uint32 room, uint32 id) {
	if (room >= ROOM_TABLE_SIZE) {
		warning("fnSetParallax: room %d lies outside the room table", room);
		return;
	}
	roomDefinition((uint16)room).parallax[0] = id;
}

void Screen::fnFlash(uint8 colour) {
	warning("stub: Screen::fnFlash(%d)", colour);
}

// --- Palette --------------------------------------------------------------

void Screen::fnSetPalette(uint8 start, uint16 length, uint32 id, bool fadeUp) {
	const byte *data = (const byte *)_resMan->acquireData(id);
	const uint32 available = _resMan->resourceLength(id) / 3;
	if (start + length > 256)
		length = 256 - start;
	if (length > available) {
		warning("fnSetPalette: palette %08X holds %d colours, not %d", id, available, length);
		length = (uint16)available;
	}
	for (uint16 c = 0; c < length; c++) {
		byte *dest = _targetPalette + 4 * (start + c);
		// The resource stores three bytes a colour with components up to 63; the shift by two
		// brings them to the display's range, so 63 becomes 252. The fourth byte of each target
		// entry is unused and kept at 0.
		dest[0] = (byte)(data[3 * c] << 2);
		dest[1] = (byte)(data[3 * c + 1] << 2);
		dest[2] = (byte)(data[3 * c + 2] << 2);
		dest[3] = 0;
	}
	_resMan->release(id);
	// Colour 0 is forced to black whatever the resource holds.
	if (start == 0)
		_targetPalette[0] = _targetPalette[1] = _targetPalette[2] = 0;
	_isBlack = false;
	if (fadeUp) {
		// The fade restarts from a fully black palette, not just the loaded range, because
		// fadePalette scales all 256 colours together. Loading two ranges in a row, as
		// loadRoomPalettes does, therefore still gives one common fade.
		_fadingStep = 1;
		_fadingDirection = 1;
		memset(_currentPalette, 0, sizeof(_currentPalette));
		setFullPalette(_currentPalette);
	} else if (length) {
		// The current palette is kept in step with the target for this range, as it holds what the
		// display was last given.
		memcpy(_currentPalette + 4 * start, _targetPalette + 4 * start, 4 * length);
		_system->setPalette(_targetPalette + 4 * start, start, length);
	}
}

void Screen::setFullPalette(const byte *palette) {
	_system->setPalette(palette, 0, 256);
}

void Screen::clearScreen() {
	if (!_screenBuf)
		return;
	_fullRefresh = true;
	memset(_screenBuf, 0, (size_t)_scrnSizeX * _scrnSizeY);
	const uint16 width = _scrnSizeX < SCREEN_WIDTH ? _scrnSizeX : (uint16)SCREEN_WIDTH;
	const uint16 height = _scrnSizeY < SCREEN_DEPTH ? _scrnSizeY : (uint16)SCREEN_DEPTH;
	_system->copyRectToScreen(_screenBuf, _scrnSizeX, 0, 40, width, height);
}

// Sends the target palette at full strength. If a fade is under way, the next updateScreen puts
// the faded colours back.
void Screen::redrawAll() {
	_fullRefresh = true;
	setFullPalette(_targetPalette);
}

// Starts at 15 sixteenths, as the full palette is already showing, and reaches black after 15
// calls of fadePalette. A screen that is already black is left alone, since a new fade would flash
// the colours up again.
void Screen::startFadeOut() {
	if (_isBlack)
		return;
	_fadingStep = FADE_STEPS - 1;
	_fadingDirection = -1;
}

void Screen::startFadeIn() {
	_fadingStep = 1;
	_fadingDirection = 1;
}

// Does one step of a fade: computes the palette for _fadingStep, then moves the step on. A
// component of 252 becomes 15 at step 1, 126 at step 8 and 252 at step 16. The last step each way
// is set exactly, to the target or to zero, because the scaling would leave a remnant of one
// sixteenth when fading out.
void Screen::fadePalette() {
	if (_fadingStep == FADE_STEPS)
		memcpy(_currentPalette, _targetPalette, sizeof(_currentPalette));
	else if (_fadingStep == 1 && _fadingDirection < 0)
		memset(_currentPalette, 0, sizeof(_currentPalette));
	else
		for (int i = 0; i < 256 * 4; i++)
			_currentPalette[i] = (byte)((_targetPalette[i] * _fadingStep) >> 4);
	_fadingStep = (uint8)(_fadingStep + _fadingDirection);
	// A step of 0 means that no fade is running, which is what updateScreen tests. Fading in
	// passes 16 and is reset here from 17; fading out arrives at 0 by itself and marks the screen
	// black.
	if (_fadingStep == FADE_STEPS + 1) {
		_fadingStep = 0;
		_isBlack = false;
	} else if (_fadingStep == 0) {
		_isBlack = true;
	}
}

// --- Scrolling ------------------------------------------------------------

void Screen::updateScroll(int16 x, int16 y) {
	uint32 *vars = Logic::_scriptVars;
	const int32 limitX = (int32)vars[SV_SCROLL_LIMIT_X], limitY = (int32)vars[SV_SCROLL_LIMIT_Y];
	const int32 targetX = x < 0 ? 0 : (x > limitX ? limitX : x);
	const int32 targetY = y < 0 ? 0 : (y > limitY ? limitY : y);
	int32 scrollX = (int32)vars[SV_SCROLL_X], scrollY = (int32)vars[SV_SCROLL_Y];
	switch (vars[SV_SCROLL_MODE]) {
	case 2:
		scrollX = targetX;
		scrollY = targetY;
		// Old and new position are made equal, so a jump gets no half-step frame in between.
		_oldScrollX = (uint16)scrollX;
		_oldScrollY = (uint16)scrollY;
		vars[SV_SCROLL_MODE] = 1;
		_fullRefresh = true;
		break;
	case 1: {
		// The two still differ after the previous call's step or after a script has moved the
		// view, so a full refresh follows even when this call moves nothing.
		if (_oldScrollX != scrollX || _oldScrollY != scrollY)
			_fullRefresh = true;
		_oldScrollX = (uint16)scrollX;
		_oldScrollY = (uint16)scrollY;
		int32 steps[2];
		const int32 differences[2] = { targetX - scrollX, targetY - scrollY };
		for (int i = 0; i < 2; i++) {
			const int32 d = differences[i];
			// A sixteenth of the distance, rounded up and limited to 8 pixels: 300 pixels give 8,
			// 100 give 7 and 1 gives 1. Rounding up lets the glide arrive exactly on the target
			// instead of stalling just short of it.
			int32 s = ((d < 0 ? -d : d) + 15) / 16;
			if (s > 8)
				s = 8;
			steps[i] = d < 0 ? -s : s;
		}
		if (steps[0] || steps[1])
			_fullRefresh = true;
		scrollX += steps[0];
		scrollY += steps[1];
		break;
	}
	default:
		break;
	}
	// Clamped again for the modes that start from the script variables, which may hold a position
	// outside the room.
	scrollX = scrollX < 0 ? 0 : (scrollX > limitX ? limitX : scrollX);
	scrollY = scrollY < 0 ? 0 : (scrollY > limitY ? limitY : scrollY);
	vars[SV_SCROLL_X] = (uint32)scrollX;
	vars[SV_SCROLL_Y] = (uint32)scrollY;
	if (vars[SV_SCROLL_MODE] == 0 && (scrollX != _oldScrollX || scrollY != _oldScrollY)) {
		_fullRefresh = true;
		_oldScrollX = (uint16)scrollX;
		_oldScrollY = (uint16)scrollY;
	}
}

// Shows an extra frame midway through a glide step, for example at 104 between 100 and 108, and
// returns whether it did. It leaves _fullRefresh set, so updateScreen still sends the final
// position afterwards. It declines while a palette load is due, because the picture would appear
// before its new colours.
bool Screen::showHalfStepFrame() {
	const uint32 *vars = Logic::_scriptVars;
	if (_currentScreen == NO_ROOM || !_fullRefresh || vars[SV_PALETTE_DUE])
		return false;
	if (vars[SV_SCROLL_X] == _oldScrollX && vars[SV_SCROLL_Y] == _oldScrollY)
		return false;
	const uint16 halfX = (uint16)((vars[SV_SCROLL_X] + _oldScrollX) / 2);
	const uint16 halfY = (uint16)((vars[SV_SCROLL_Y] + _oldScrollY) / 2);
	const int width = _scrnSizeX - halfX < SCREEN_WIDTH ? _scrnSizeX - halfX : SCREEN_WIDTH;
	const int height = _scrnSizeY - halfY < SCREEN_DEPTH ? _scrnSizeY - halfY : SCREEN_DEPTH;
	_system->copyRectToScreen(_screenBuf + halfY * _scrnSizeX + halfX, _scrnSizeX, 0, SCREEN_TOP, width, height);
	_system->updateScreen();
	return true;
}

// --- The frame --------------------------------------------------------------

void Screen::updateScreen() {
	uint32 *vars = Logic::_scriptVars;
	if (vars[SV_PALETTE_DUE] && _currentScreen != NO_ROOM) {
		_fadingStep = 1;
		_fadingDirection = 1;
		loadRoomPalettes(true);
		vars[SV_PALETTE_DUE] = 0;
	}
	if (_fadingStep) {
		fadePalette();
		setFullPalette(_currentPalette);
	}
	if (_currentScreen != NO_ROOM) {
		if (_fullRefresh) {
			_fullRefresh = false;
			const uint16 scrollX = (uint16)vars[SV_SCROLL_X], scrollY = (uint16)vars[SV_SCROLL_Y];
			// Where less of the room than a full view lies right of the scroll position, only that
			// part is copied, which keeps the copy inside the buffer.
			const int width = _scrnSizeX - scrollX < SCREEN_WIDTH ? _scrnSizeX - scrollX : SCREEN_WIDTH;
			const int height = _scrnSizeY - scrollY < SCREEN_DEPTH ? _scrnSizeY - scrollY : SCREEN_DEPTH;
			_system->copyRectToScreen(_screenBuf + scrollY * _scrnSizeX + scrollX, _scrnSizeX, 0, SCREEN_TOP, width,
			                          height);
		} else {
			copyDirtyCells();
		}
	}
	_system->updateScreen();
}

// Copies the flagged cells of the view, joining each row's neighbouring
// cells into one rectangle. A flag is halved when its cell is visited, so a
// cell drawn in one frame is copied in that frame and the next.
void Screen::copyDirtyCells() {
	const int32 scrollX = (int32)Logic::_scriptVars[SV_SCROLL_X], scrollY = (int32)Logic::_scriptVars[SV_SCROLL_Y];
	const int32 viewRight = scrollX + SCREEN_WIDTH < _scrnSizeX ? scrollX + SCREEN_WIDTH : _scrnSizeX;
	const int32 viewBottom = scrollY + SCREEN_DEPTH < _scrnSizeY ? scrollY + SCREEN_DEPTH : _scrnSizeY;
	if (scrollX >= viewRight || scrollY >= viewBottom)
		return;
	const int32 firstColumn = scrollX / CELL_WIDTH, lastColumn = (viewRight - 1) / CELL_WIDTH;
	const int32 firstRow = scrollY / CELL_HEIGHT, lastRow = (viewBottom - 1) / CELL_HEIGHT;
	for (int32 row = firstRow; row <= lastRow; row++) {
		// Cells at the edges of the view may be partly scrolled out, so each rectangle is cut to
		// the view; otherwise it would be sent to a position outside the picture area.
		const int32 top = row * CELL_HEIGHT < scrollY ? scrollY : row * CELL_HEIGHT;
		const int32 bottom = (row + 1) * CELL_HEIGHT > viewBottom ? viewBottom : (row + 1) * CELL_HEIGHT;
		byte *cells = _screenGrid + row * _gridSizeX;
		int32 column = firstColumn;
		while (column <= lastColumn) {
			if (!cells[column]) {
				column++;
				continue;
			}
			const int32 runStart = column;
			while (column <= lastColumn && cells[column]) {
				// The flag goes from 2 to 1 to 0. The second copy is what restores the background
				// on the display where a sprite has moved away, since draw repaints the picture
				// there but flags nothing.
				cells[column] >>= 1;
				column++;
			}
			const int32 left = runStart * CELL_WIDTH < scrollX ? scrollX : runStart * CELL_WIDTH;
			const int32 right = column * CELL_WIDTH > viewRight ? viewRight : column * CELL_WIDTH;
			_system->copyRectToScreen(_screenBuf + top * _scrnSizeX + left, _scrnSizeX, left - scrollX,
			                          SCREEN_TOP + top - scrollY, right - left, bottom - top);
		}
	}
}

// Collects an object for the next draw; a full list is a fatal error. Entries of the sort list
// also get the depth that draw orders by.
void Screen::queueSprite(int list, uint32 id) {
	switch (list) {
	case LIST_FORE:
		if (_foreLength >= MAX_FORE)
			error("Assertion failed _foreLength < MAX_FORE (engines/sword1/screen, %d)", __LINE__);
		_foreList[_foreLength++] = id;
		break;
	case LIST_SORT: {
		if (_sortLength >= MAX_SORT)
			error("Assertion failed _sortLength < MAX_SORT (engines/sword1/screen, %d)", __LINE__);
		Compact *compact = _objMan->fetchObject(id);
		int32 y = compact->drawY;
		// An unscaled object is sorted by its bottom row: drawY 100 with a frame 50 high gives
		// 149. A scaled one is sorted by drawY itself, and so is a text whose sprite does not
		// exist.
		if (!(compact->status & ST_SCALED)) {
			if (compact->type == TEXT_OBJECT_TYPE) {
				const uint8 slot = (uint8)(compact->target & 0xFF);
				const FrameHeader *frame = _textMan && slot < MAX_TEXT_OBS ? _textMan->spriteOf(slot) : 0;
				if (frame)
					y += _resMan->frameHeight(frame) - 1;
			} else {
				void *data = _resMan->acquireData((uint32)compact->resource);
				y += _resMan->frameHeight(_resMan->fetchFrame(data, (uint32)compact->frame)) - 1;
				_resMan->release((uint32)compact->resource);
			}
		}
		_sortList[_sortLength].id = id;
		_sortList[_sortLength].y = y;
		_sortLength++;
		break;
	}
	case LIST_BACK:
		if (_backLength >= MAX_BACK)
			error("Assertion failed _backLength < MAX_BACK (engines/sword1/screen, %d)", __LINE__);
		_backList[_backLength++] = id;
		break;
	default:
		break;
	}
}

// Repaints the whole room picture and then the objects, from back to front: back list, sort list
// by depth, parallaxes, fore list. Since nothing of the last frame's sprites survives in the
// buffer, the lists must be queued anew for each frame.
void Screen::draw() {
	if (_currentScreen == NO_ROOM) {
		// The lists are emptied even without a room; otherwise ids would pile up until queueSprite
		// ran into its limits.
		_foreLength = _backLength = _sortLength = 0;
		return;
	}
	const size_t pictureSize = (size_t)_scrnSizeX * _scrnSizeY;
	const bool parallaxBehind = _currentScreen == kParallaxBehindRoom && _parallax[0].data;
	if (parallaxBehind) {
		drawParallaxLayer(_parallax[0]);
		const byte *src = _layers[0].data;
		// Colour 0 in the room picture is transparent here, so the parallax painted just before
		// shows through it.
		for (size_t i = 0; i < pictureSize; i++)
			if (src[i])
				_screenBuf[i] = src[i];
	} else {
		memcpy(_screenBuf, _layers[0].data, pictureSize);
	}

	for (uint8 i = 0; i < _backLength; i++)
		drawObject(_objMan->fetchObject(_backList[i]), _backList[i]);

	// A bubble sort that keeps entries of equal depth in the order they came.
	for (int i = 0; i + 1 < _sortLength; i++)
		for (int j = 0; j + 1 < _sortLength - i; j++)
			if (_sortList[j].y > _sortList[j + 1].y) {
				const SortEntry t = _sortList[j];
				_sortList[j] = _sortList[j + 1];
				_sortList[j + 1] = t;
			}
	for (uint8 i = 0; i < _sortLength; i++)
		drawObject(_objMan->fetchObject(_sortList[i].id), _sortList[i].id);

	if (!parallaxBehind && _parallax[0].data)
		drawParallaxLayer(_parallax[0]);
	if (_parallax[1].data)
		drawParallaxLayer(_parallax[1]);

	for (uint8 i = 0; i < _foreLength; i++)
		drawObject(_objMan->fetchObject(_foreList[i]), _foreList[i]);
	_foreLength = _backLength = _sortLength = 0;
}

// --- Sprite decoders ------------------------------------------------------------

namespace {

// The two run-length codecs differ in which codes are single pixels and
// in what a run repeats: RLE7 repeats the next byte code + 1 times, RLE0
// makes the next byte's count of transparent pixels.
bool decodeRuns(const byte *src, uint32 compSize, byte *dest, uint32 destSize, bool rle7) {
	uint32 out = 0;
	for (uint32 in = 0; in < compSize;) {
		const byte code = src[in++];
		// In RLE7 the bytes 05 20 90 (hexadecimal) give six pixels of 20 and one of 90. In RLE0
		// the bytes 20 00 05 give one pixel of 20 and five transparent ones.
		const bool literal = rle7 ? (code == 0 || code >= 0x80) : code != 0;
		if (literal) {
			if (out >= destSize)
				return false;
			dest[out++] = code;
			continue;
		}
		// A run whose second byte is missing ends the data without counting as a failure. The rest
		// of the destination keeps what the caller put there.
		if (in >= compSize)
			break;
		const byte next = src[in++];
		const uint32 count = rle7 ? code + 1u : next;
		// Comparing with the space left, rather than adding to out, cannot overflow, because out
		// never exceeds destSize.
		if (count > destSize - out)
			return false;
		if (count)
			memset(dest + out, rle7 ? next : 0, count);
		out += count;
	}
	return true;
}

} // End of anonymous namespace

bool Screen::decompressRLE7(const byte *src, uint32 compSize, byte *dest, uint32 destSize) {
	return decodeRuns(src, compSize, dest, destSize, true);
}

bool Screen::decompressRLE0(const byte *src, uint32 compSize, byte *dest, uint32 destSize) {
	return decodeRuns(src, compSize, dest, destSize, false);
}

// The data alternates between a run (count, then one colour) and a stretch of plain pixels (count,
// then the pixels); either count may be 0. The bytes 03 07 02 01 09 give 7 7 7 1 9. Data that
// stops early is accepted, while output that would pass destSize returns false.
bool Screen::decompressRunCopy(const byte *src, uint32 compSize, byte *dest, uint32 destSize) {
	uint32 out = 0, in = 0;
	while (in < compSize) {
		const uint32 run = src[in++];
		if (run) {
			if (in >= compSize)
				break;
			if (run > destSize - out)
				return false;
			memset(dest + out, src[in++], run);
			out += run;
		}
		if (in >= compSize)
			break;
		uint32 copy = src[in++];
		if (copy > compSize - in)
			copy = compSize - in;
		if (copy > destSize - out)
			return false;
		if (copy)
			memcpy(dest + out, src + in, copy);
		in += copy;
		out += copy;
	}
	return true;
}

// Returns the frame's pixels, or null if they cannot be used. They may lie in the shared
// _rleBuffer, good until the next RLE frame is decoded, in the resource itself for an uncompressed
// frame, or in a new buffer. Only in the last case is ownBuffer set, and the caller then has to
// free it.
const byte *Screen::decodeFrame(const FrameHeader *frame, uint32 available, uint16 width, uint16 height,
                                bool &ownBuffer) {
	ownBuffer = false;
	const byte *src = (const byte *)(frame + 1);
	const uint32 pixels = (uint32)width * height;
	uint32 compSize = _resMan->getUint32(frame->compSize);
	if (isRle7(frame) || isRle0(frame) || isRunCopy(frame)) {
		if (compSize > available) {
			warning("Screen: a sprite's %d bytes of data run past its resource", compSize);
			return 0;
		}
	}
	if (isRle7(frame) || isRle0(frame)) {
		if (pixels > RLE_BUFFER_SIZE) {
			warning("Screen: a %dx%d sprite does not fit the decoding buffer", width, height);
			return 0;
		}
		// Cleared first so that data ending early leaves transparent pixels instead of parts of
		// the previous sprite. A frame that decodes to too much is still drawn with the part that
		// fitted.
		memset(_rleBuffer, 0, pixels);
		const bool fits = isRle7(frame) ? decompressRLE7(src, compSize, _rleBuffer, pixels)
		                                : decompressRLE0(src, compSize, _rleBuffer, pixels);
		if (!fits)
			warning("Screen: a sprite decodes to more than its %dx%d pixels", width, height);
		return _rleBuffer;
	}
	if (isRunCopy(frame)) {
		// At least one byte is requested, because calloc may return null for a size of zero and
		// that would be reported as lack of memory.
		byte *buffer = (byte *)calloc(pixels ? pixels : 1, 1);
		if (!buffer) {
			warning("Screen: no memory to decode a %dx%d sprite", width, height);
			return 0;
		}
		if (!decompressRunCopy(src, compSize, buffer, pixels))
			warning("Screen: a sprite decodes to more than its %dx%d pixels", width, height);
		ownBuffer = true;
		return buffer;
	}
	if (pixels > available) {
		warning("Screen: a %dx%d sprite runs past its resource", width, height);
		return 0;
	}
	return src;
}

// Scales by picking the nearest source pixel, with the result in _shrinkBuffer. The scale must be
// above zero, since it is a divisor here; drawObject filters out the others. On failure width and
// height are left as they were.
bool Screen::shrinkSprite(const byte *src, uint16 srcWidth, uint16 srcHeight, int32 scale, uint16 &width,
                          uint16 &height) {
	// A scale from bad data times a wide sprite passes 32 bits.
	const uint64 wideWidth = (uint64)scale * srcWidth / 256, wideHeight = (uint64)scale * srcHeight / 256;
	if (wideWidth > MAX_SHRINK_COLUMNS || wideWidth * wideHeight > RLE_BUFFER_SIZE) {
		warning("Screen: a sprite scaled to %llux%llu does not fit the shrinking buffer", (unsigned long long)wideWidth,
		        (unsigned long long)wideHeight);
		return false;
	}
	const uint32 newWidth = (uint32)wideWidth, newHeight = (uint32)wideHeight;
	// The distance between sampled source pixels in units of 1/256. A scale of 128 gives 512, two
	// pixels; starting half a step in, the columns taken are 1, 3, 5 and so on.
	const uint32 step = 65536 / (uint32)scale;
	// Wide enough for any source column: a byte would wrap past column 255.
	uint16 columns[MAX_SHRINK_COLUMNS];
	for (uint32 c = 0; c < newWidth; c++) {
		uint32 from = (step / 2 + c * step) >> 8;
		if (from >= srcWidth)
			from = srcWidth - 1u;
		columns[c] = (uint16)from;
	}
	byte *dest = _shrinkBuffer;
	for (uint32 r = 0; r < newHeight; r++) {
		uint32 fromRow = (step / 2 + r * step) >> 8;
		if (fromRow >= srcHeight)
			fromRow = srcHeight - 1u;
		const byte *line = src + fromRow * srcWidth;
		for (uint32 c = 0; c < newWidth; c++)
			*dest++ = line[columns[c]];
	}
	// Shadows turn into a stipple, so the room shows through them.
	for (uint32 r = 0; r < newHeight; r++)
		for (uint32 c = r & 1; c < newWidth; c += 2)
			if (_shrinkBuffer[r * newWidth + c] == SHADOW_COLOUR)
				_shrinkBuffer[r * newWidth + c] = 0;
	// Set only at the end. drawObject passes the same variables as source size and as result,
	// which works because the source sizes are received by value.
	width = (uint16)newWidth;
	height = (uint16)newHeight;
	return true;
}

// Turns object coordinates, which include the room margin, into buffer coordinates and cuts the
// rectangle to the room. skip becomes the offset of the first visible source pixel: with a pitch
// of 20, a sprite at -5, -3 after the margin is removed skips 3 * 20 + 5 = 65. A sprite wholly
// outside ends with a width or height of 0, and its skip must not be used.
void Screen::clipSprite(int32 &x, int32 &y, int32 &width, int32 &height, int64 &skip, int32 pitch) {
	x -= ROOM_MARGIN;
	y -= ROOM_MARGIN;
	skip = 0;
	if (y < 0) {
		skip = -(int64)y * pitch;
		height += y;
		y = 0;
	}
	if (x < 0) {
		skip -= x;
		width += x;
		x = 0;
	}
	if (x + width > _scrnSizeX)
		width = _scrnSizeX - x;
	if (y + height > _scrnSizeY)
		height = _scrnSizeY - y;
	if (width < 0)
		width = 0;
	if (height < 0)
		height = 0;
}

// Finds the cells a rectangle touches, even partly. If cells were 16 wide, x 10 and width 10 would
// give (10 + 10 + 15) / 16 = 2 columns. x and y must not be negative, which clipSprite ensures.
// Returns false when no cell of the room is left.
bool Screen::cellRange(int32 x, int32 y, int32 width, int32 height, CellRange &cells) const {
	cells.firstColumn = x / CELL_WIDTH;
	cells.firstRow = y / CELL_HEIGHT;
	cells.columns = (width + x % CELL_WIDTH + CELL_WIDTH - 1) / CELL_WIDTH;
	cells.rows = (height + y % CELL_HEIGHT + CELL_HEIGHT - 1) / CELL_HEIGHT;
	if (cells.firstColumn + cells.columns > _gridSizeX)
		cells.columns = _gridSizeX - cells.firstColumn;
	if (cells.firstRow + cells.rows > _gridSizeY)
		cells.rows = _gridSizeY - cells.firstRow;
	return cells.columns > 0 && cells.rows > 0;
}

void Screen::flagCells(int32 x, int32 y, int32 width, int32 height) {
	CellRange cells;
	if (!cellRange(x, y, width, height, cells))
		return;
	for (int32 r = 0; r < cells.rows; r++)
		memset(_screenGrid + (cells.firstRow + r) * _gridSizeX + cells.firstColumn, 2, cells.columns);
}

// Paints the foreground layers back over a sprite just drawn, in whole cells. These are the same
// cells flagCells marked for that rectangle, so the repainted blocks reach the display too.
void Screen::maskWithLayers(int32 x, int32 y, int32 width, int32 height) {
	CellRange cells;
	if (_layerCount < 2 || !cellRange(x, y, width, height, cells))
		return;
	const int32 gridPitch = _gridSizeX + 2 * GRID_MARGIN_COLUMNS;
	const int32 firstRow = cells.firstRow, bottomRow = cells.firstRow + cells.rows - 1;
	for (int32 column = cells.firstColumn; column < cells.firstColumn + cells.columns; column++) {
		// The layer of grid 0 is painted last and so lies on top of the others.
		for (int32 g = _layerCount - 2; g >= 0; g--) {
			const byte *grid = _layerGrid[g];
			if (!grid)
				continue;
			const Layer &layer = _layers[g + 1];
			for (int32 row = bottomRow; row >= firstRow; row--) {
				const byte *cell = grid + 2 * ((row + GRID_MARGIN_ROWS) * gridPitch + column + GRID_MARGIN_COLUMNS);
				const uint16 block = _resMan->getUint16(cell);
				// The walk goes upwards from the sprite's lowest row and the first empty cell ends
				// it for this layer. A block therefore covers the sprite only if the layer is
				// unbroken from there down to the sprite's bottom; a sprite reaching below the
				// block stays in front of it.
				if (!block)
					break;
				if (block > layer.blockCount)
					continue;
				// Block numbers start at 1, since 0 marks an empty cell.
				const byte *blockData = layer.data + (block - 1) * BLOCK_SIZE;
				byte *dest = _screenBuf + row * CELL_HEIGHT * _scrnSizeX + column * CELL_WIDTH;
				for (int i = 0; i < CELL_HEIGHT; i++, dest += _scrnSizeX, blockData += CELL_WIDTH)
					for (int j = 0; j < CELL_WIDTH; j++)
						if (blockData[j])
							dest[j] = blockData[j];
			}
		}
	}
}

// Fetches an object's frame, decodes and scales it, updates its mouse area and paints it with
// colour 0 transparent. Text objects take their sprite from the text manager; the others acquire a
// resource, which is held until the end because an uncompressed frame is read directly from it.
void Screen::drawObject(Compact *compact, uint32 id) {
	const bool textObject = compact->type == TEXT_OBJECT_TYPE;
	const FrameHeader *frame;
	uint32 available;
	void *resourceData = 0;
	if (textObject) {
		const uint8 slot = (uint8)(compact->target & 0xFF);
		if (!_textMan || slot >= MAX_TEXT_OBS) {
			warning("Screen: text object %d has no text sprite %d", id, slot);
			return;
		}
		frame = _textMan->spriteOf(slot);
		if (!frame)
			return;
		available = (uint32)_resMan->frameWidth(frame) * _resMan->frameHeight(frame);
	} else {
		resourceData = _resMan->acquireData((uint32)compact->resource);
		frame = _resMan->fetchFrame(resourceData, (uint32)compact->frame);
		available = bytesAfter((uint32)compact->resource, resourceData, frame + 1);
	}

	uint16 width = _resMan->frameWidth(frame), height = _resMan->frameHeight(frame);
	const int16 offsetX = _resMan->getInt16(frame->offsetX), offsetY = _resMan->getInt16(frame->offsetY);
	const bool scaled = (compact->status & ST_SCALED) != 0;
	const int32 scale = scaled ? scaleOf(compact) : 256;
	// The frame's offsets shrink with the sprite: an offset of -40 at scale 128 moves it by -20.
	int32 x = compact->drawX + offsetX * scale / 256;
	int32 y = compact->drawY + offsetY * scale / 256;

	bool ownBuffer = false;
	const byte *decoded = 0;
	// An object scaled to nothing draws nothing, and its mouse area shrinks
	// to the point where it stands.
	const bool nothing = scaled && scale <= 0;
	if (nothing) {
		debug(5, "Screen: object %d is scaled to nothing", id);
		width = height = 0;
	} else {
		decoded = textObject ? (const byte *)(frame + 1) : decodeFrame(frame, available, width, height, ownBuffer);
	}
	const byte *pixels = decoded;
	if (decoded && scaled)
		pixels = shrinkSprite(decoded, width, height, scale, width, height) ? _shrinkBuffer : 0;

	if (pixels || nothing) {
		// Done before clipSprite changes x and y, so the mouse area keeps the margin-based
		// coordinates and the full size even when the sprite is partly or wholly out of the room.
		// If the frame could not be decoded or scaled, the previous area stays.
		if (!(compact->status & ST_FIXED_HOT_AREA)) {
			if (!offsetX && !offsetY) {
				compact->hotLeft = x;
				compact->hotTop = y;
				compact->hotRight = x + width;
				compact->hotBottom = y + height;
			} else {
				// A frame with offsets gets a smaller area: the middle half of its width and the
				// height without a tenth at either end. At 200, 100 with a size of 80 by 100 that
				// is 220 to 260 across and 110 to 190 down.
				compact->hotLeft = x + width / 4;
				compact->hotRight = x + 3 * width / 4;
				compact->hotTop = y + height / 10;
				compact->hotBottom = y + 9 * height / 10;
			}
		}
		int32 clipWidth = width, clipHeight = height;
		int64 skip = 0;
		if (pixels)
			clipSprite(x, y, clipWidth, clipHeight, skip, width);
		if (pixels && clipWidth && clipHeight) {
			flagCells(x, y, clipWidth, clipHeight);
			const byte *src = pixels + skip;
			byte *dest = _screenBuf + y * _scrnSizeX + x;
			for (int32 r = 0; r < clipHeight; r++, src += width, dest += _scrnSizeX)
				for (int32 c = 0; c < clipWidth; c++)
					if (src[c])
						dest[c] = src[c];
			if (!(compact->status & ST_FRONT_LAYER))
				maskWithLayers(x, y, clipWidth, clipHeight);
		}
	}
	// Frees decoded, not pixels, because after scaling pixels points to the member _shrinkBuffer.
	if (ownBuffer)
		free((void *)decoded);
	if (!textObject)
		_resMan->release((uint32)compact->resource);
}

namespace {

// How many of the first `most` pairs at `data` have both counts zero,
// sixteen pairs a step while they last.
uint32 emptyPairsAt(const byte *data, uint32 most) {
	uint32 n = 0;
	for (uint64 words[4]; n + 16 <= most; n += 16) {
		// Copying into words avoids unaligned reads. The loop's condition keeps the 32 bytes
		// within the pairs the caller allows, and the pairs left over are tested singly below.
		memcpy(words, data + 2 * n, sizeof(words));
		if (words[0] | words[1] | words[2] | words[3])
			break;
	}
	while (n < most && !data[2 * n] && !data[2 * n + 1])
		n++;
	return n;
}

} // End of anonymous namespace

// Paints a parallax over the part of the room that the old and the new view cover together. Each
// line is a chain of pairs, a count of pixels to pass over and a count to copy, the latter
// followed by its pixels.
void Screen::drawParallaxLayer(const Parallax &parallax) {
	const uint32 *vars = Logic::_scriptVars;
	const int32 scrollX = (int32)vars[SV_SCROLL_X], scrollY = (int32)vars[SV_SCROLL_Y];
	// Going from scroll 100 to 108, the area starts at 100 and is 8 pixels wider than the view, so
	// the half-step frame at 104 also finds the layer painted.
	const int32 areaX = scrollX < _oldScrollX ? scrollX : _oldScrollX;
	const int32 areaY = scrollY < _oldScrollY ? scrollY : _oldScrollY;
	int32 areaWidth = SCREEN_WIDTH + (scrollX > _oldScrollX ? scrollX - _oldScrollX : _oldScrollX - scrollX);
	int32 areaHeight = SCREEN_DEPTH + (scrollY > _oldScrollY ? scrollY - _oldScrollY : _oldScrollY - scrollY);
	if (areaX + areaWidth > _scrnSizeX)
		areaWidth = _scrnSizeX - areaX;
	if (areaY + areaHeight > _scrnSizeY)
		areaHeight = _scrnSizeY - areaY;
	if (areaWidth <= 0 || areaHeight <= 0)
		return;
	// The layer moves in proportion, so that both reach their far edge together. In a room 320
	// wider than the view, a parallax 160 wider is shifted by 50 at areaX 100. A room exactly as
	// wide as the view would divide by zero and gets 0.
	const int32 paraOffsetX = _scrnSizeX == SCREEN_WIDTH ? 0
	    : (int32)((double)areaX * (parallax.width - SCREEN_WIDTH) / (_scrnSizeX - SCREEN_WIDTH));
	const int32 paraOffsetY = _scrnSizeY <= SCREEN_DEPTH ? 0
	    : (int32)((double)areaY * (parallax.height - SCREEN_DEPTH) / (_scrnSizeY - SCREEN_DEPTH));

	for (int32 row = 0; row < areaHeight; row++) {
		const uint32 line = (uint32)(row + paraOffsetY);
		if (line >= parallax.height)
			break;
		// A line's offset comes from the file: one past the data's end has
		// nothing to draw.
		const uint32 firstAt = _resMan->getUint32(parallax.data + PARALLAX_HEADER_SIZE + 4 * line);
		if (firstAt >= parallax.length)
			continue;
		const byte *const data = parallax.data;
		const uint32 length = parallax.length;
		byte *dest = _screenBuf + (areaY + row) * _scrnSizeX + areaX;
		// Where the next pair's pixels fall, from the area's left edge: the
		// pixels left of the parallax's offset are not drawn.
		int32 x = -paraOffsetX;
		// Every pair but one of two zero counts passes a pixel at least, so
		// a line is drawn within this many pairs, twice over. A line of
		// empty pairs (bad data) would be read on to the end of the data,
		// for every row of every frame.
		int32 pairsLeft = 2 * (paraOffsetX + areaWidth) + 2;
		// The position at never passes length, because the copy count and the empty pairs are both
		// limited to the remaining bytes, so the unsigned subtraction cannot wrap.
		for (uint32 at = firstAt; x < areaWidth && pairsLeft-- > 0 && length - at >= 2;) {
			const uint32 pair = READ_LE_UINT16(data + at);
			at += 2;
			if (!pair) {
				// The empty pairs that follow pass nothing either: step over
				// them all at once, as far as the pairs left and the data allow.
				const uint32 empty = emptyPairsAt(data + at, MIN<uint32>((uint32)pairsLeft, (length - at) / 2));
				at += 2 * empty;
				pairsLeft -= (int32)empty;
				continue;
			}
			// The low byte is the count to pass over and the high byte the count to copy: the
			// bytes 03 02 skip three pixels and copy the two that follow.
			const int32 from = x + (int32)(pair & 0xFF);
			const int32 copyCount = (int32)MIN<uint32>(pair >> 8, length - at);
			x = from + copyCount;
			// A run that begins left of the area loses its hidden start: from -4 with ten pixels,
			// the first four are dropped and six land at the left edge.
			const int32 first = from < 0 ? -from : 0;
			const int32 to = x < areaWidth ? x : areaWidth;
			if (from + first < to)
				memcpy(dest + (from + first), data + (at + first), to - from - first);
			// Moves past all the run's pixels, drawn or not, to reach the next pair.
			at += copyCount;
		}
	}
}

// --- The menu bars' icons ---------------------------------------------------------

void Screen::drawIconFrame(uint16 x, uint16 y, uint32 id, uint32 frameNo, const byte *fadeMask, int8 fadeStatus) {
	byte cell[ICON_SIZE * ICON_SIZE];
	memset(cell, ICON_BACKGROUND, sizeof(cell));
	if (id != 0xFFFFFFFF) {
		void *data = _resMan->acquireData(id);
		const FrameHeader *frame = _resMan->fetchFrame(data, frameNo);
		const uint16 width = _resMan->frameWidth(frame), height = _resMan->frameHeight(frame);
		if ((uint32)width * height > bytesAfter(id, data, frame + 1)) {
			warning("Screen: icon %08X frame %d runs past its resource", id, frameNo);
		} else {
			const byte *src = (const byte *)(frame + 1);
			// The picture sits 2 pixels from the left and 4 from the top of the cell and is cut
			// off at the right and bottom edges.
			const int copyWidth = width < ICON_SIZE - 2 ? width : ICON_SIZE - 2;
			const int copyHeight = height < ICON_SIZE - 4 ? height : ICON_SIZE - 4;
			for (int r = 0; r < copyHeight; r++)
				memcpy(cell + (r + 4) * ICON_SIZE + 2, src + r * width, copyWidth);
		}
		_resMan->release(id);
	}
	// The 8 by 8 mask is tiled over the icon, and pixels whose mask value is at or above
	// fadeStatus turn black. A mask value of 3 is black at status 2 and visible at status 4, so a
	// rising status reveals the icon.
	if (fadeMask)
		for (int i = 0; i < ICON_SIZE; i++)
			for (int j = 0; j < ICON_SIZE; j++)
				if ((int8)fadeMask[(i % 8) * 8 + j % 8] >= fadeStatus)
					cell[i * ICON_SIZE + j] = 0;
	if (x + ICON_SIZE > 640 || y + ICON_SIZE > 480) {
		warning("Screen: icon at %d, %d lies outside the screen", x, y);
		return;
	}
	_system->copyRectToScreen(cell, ICON_SIZE, x, y, ICON_SIZE, ICON_SIZE);
}

} // End of namespace Sword1
