// The picture of a game cycle: the frames the scripts register in seven
// lists by depth, the room's layers sorted in with the middle list, the
// dirty cells copied to the system, the room set-up and the scroll.

#include "engines/sword2/screen.h"

#include "common/endian.h"
#include "common/system.h"
#include "engines/sword2/debug.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/maketext.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/screen";

// The detail level's render flags, by level 0..3.
const uint8 kDetailFlags[] = {
	0,
	RDBLTFX_SPRITEBLEND,
	RDBLTFX_SPRITEBLEND | RDBLTFX_SHADOWBLEND,
	RDBLTFX_SPRITEBLEND | RDBLTFX_SHADOWBLEND | RDBLTFX_EDGEBLEND,
};

// The graphic type's low 16 bits choose the list.
enum SpriteList {
	// The values are compared whole, not as bits: 8 picks the sorted list, but 24 (8 and 16
	// together) picks none and the frame is ignored.
	BGP0_SPRITE = 1,
	BGP1_SPRITE = 2,
	BACK_SPRITE = 4,
	SORT_SPRITE = 8,
	FORE_SPRITE = 16,
	FGP0_SPRITE = 32,
	FGP1_SPRITE = 64
};

// Lies above the 16 bits that choose the list, so type 0x10008 is a shaded frame in the sorted
// list.
const uint32 kShadedSprite = 0x10000;

// Where the player's feet should appear in the view after a room set-up.
const int16 kTargetFootX = 320;
const int16 kTargetFootY = 340;

// Script variables the screen reads.
const uint32 kSystemTestingAnims = 912;
// If either of these two is nonzero, updateScroll takes the view position from both and ignores
// the player.
const uint32 kScrollForcedX = 345;
const uint32 kScrollForcedY = 346;

const int kMaxScrollStep = 8;

// Full-screen messages: white text on black.
const uint8 kMessagePen = 187;
const uint8 kMessageBorder = 194;
const float kMessageFadeSeconds = 0.75f;
const uint8 kScrollDivisor = 16;

} // End of anonymous namespace

// The picture must divide into whole cells, because the dirty grid has no partial cells at the
// right or bottom edge. The pixel buffer and grid allocated here belong to this object, and the
// destructor frees them.
Screen::Screen(Sword2Engine *vm, int16 width, int16 height)
	: _vm(vm), _screenWidth(width), _screenHeight(height), _fullRedraw(false), _detailLevel(0), _detailFlags(0),
	  _curBgp0(0), _curBgp1(0), _curBack(0), _curSort(0), _curFore(0), _curFgp0(0), _curFgp1(0), _locationWidth(0),
	  _locationHeight(0), _viewX(0), _viewY(0), _viewTargetX(0), _viewTargetY(0), _viewStartX(0), _viewStartY(0),
	  _layerViewX(0), _layerViewY(0), _cycleStartMs(0), _cycleEndMs(0), _frameStartMs(0), _averageRenderMs(60),
	  _frameTimeSlot(0), _framesThisCycle(0), _renderLate(false), _layer(0), _lightMap(nullptr), _lightMapWidth(0), _lightMapHeight(0),
	  _fadeState(RDFADE_NONE), _fadeStart(0), _fadeLength(0), _paletteResource(0), _scrollDivisor(kScrollDivisor),
	  _framesCounted(0), _framesPerSecond(0), _secondEnds(0) {
	if ((width % CELL_WIDTH) || (height % CELL_HEIGHT))
		error("Bad cell size");
	_vm->system()->initSize(width, height);
	_gridWidth = width / CELL_WIDTH;
	_gridHeight = height / CELL_HEIGHT;
	_dirtyCells = (byte *)calloc(_gridWidth * _gridHeight, 1);
	if (!_dirtyCells)
		error("Could not initialise dirty grid");
	_pixels = (byte *)calloc(width * height, 1);
	if (!_pixels)
		error("Could not initialise display");
	memset(&_roomInfo, 0, sizeof(_roomInfo));
	for (int i = 0; i < MAXLAYERS; i++) {
		_blockColumns[i] = _blockRows[i] = 0;
		_layerBlocks[i] = nullptr;
	}
	// The samples start at the same 60 ms as _averageRenderMs, so the average has a plausible
	// value before a frame has been timed.
	for (int i = 0; i < 4; i++)
		_frameTimes[i] = 60;
	memset(_colours, 0, sizeof(_colours));
	memset(_matchTable, 0, sizeof(_matchTable));
	memset(_drawOrder, 0, sizeof(_drawOrder));
	_biggestLayerArea = _biggestSpriteArea = 0;
	strcpy(_biggestLayerText, "largest layer:  none registered");
	strcpy(_biggestSpriteText, "largest sprite: none registered");
}

// The index follows the drawing order from back to front and must agree with listCapacity. An
// index outside 0 to 6 gives 0.
int Screen::listCount(int n) const {
	const int counts[7] = { _curBgp0, _curBgp1, _curBack, _curSort, _curFore, _curFgp0, _curFgp1 };
	return n >= 0 && n < 7 ? counts[n] : 0;
}

int Screen::listCapacity(int n) const {
	static const int capacities[7] = { MAX_bgp0_sprites, MAX_bgp1_sprites, MAX_back_sprites, MAX_sort_sprites,
	                                   MAX_fore_sprites, MAX_fgp0_sprites, MAX_fgp1_sprites };
	return n >= 0 && n < 7 ? capacities[n] : 0;
}

Screen::~Screen() {
	CloseBackgroundLayer();
	free(_lightMap);
	free(_pixels);
	free(_dirtyCells);
}

// Levels outside 0 to 3 are pulled to the nearest end, which also keeps the table index in range.
void Screen::setDetailLevel(int level) {
	if (level < 0)
		level = 0;
	if (level > 3)
		level = 3;
	_detailLevel = level;
	_detailFlags = kDetailFlags[level];
}

// Both corners are inclusive: a rectangle from 0 to 639 covers 640 pixels. One that lies wholly
// outside the picture marks nothing.
void Screen::markCells(int x0, int y0, int x1, int y1) {
	// Callers mark what they drew; clip to the picture anyway.
	if (x0 < 0)
		x0 = 0;
	if (y0 < 0)
		y0 = 0;
	if (x1 >= _screenWidth)
		x1 = _screenWidth - 1;
	if (y1 >= _screenHeight)
		y1 = _screenHeight - 1;
	if (x0 > x1 || y0 > y1)
		return;
	// A mark of 2 lasts for two redrawn frames, as showFrame halves it after each. The second copy
	// is needed when a sprite moves away: the pixels under its old place have been redrawn in the
	// buffer but must still reach the screen.
	for (int row = y0 / CELL_HEIGHT; row <= y1 / CELL_HEIGHT; row++)
		for (int col = x0 / CELL_WIDTH; col <= x1 / CELL_WIDTH; col++)
			_dirtyCells[row * _gridWidth + col] = 2;
}

// Input and the fade advance on each call, even when the scene is not redrawn, so loops that wait
// must keep calling this.
void Screen::showFrame(bool redrawScene) {
	_vm->pollInput();
	fadeStep();
	if (redrawScene) {
		if (_fullRedraw) {
			// Copies just the rows between the two menu bands, which clearGameArea changes too.
			// Marked cells in the bands are not copied on this pass.
			_vm->system()->copyRectToScreen(_pixels + MENU_BAND * _screenWidth, _screenWidth, 0, MENU_BAND, _screenWidth,
			                               _screenHeight - 2 * MENU_BAND);
			_fullRedraw = false;
		} else {
			for (int row = 0; row < _gridHeight; row++) {
				int col = 0;
				while (col < _gridWidth) {
					if (!_dirtyCells[row * _gridWidth + col]) {
						col++;
						continue;
					}
					// Neighbouring dirty cells in a row are joined into one copy: marks at columns
					// 3, 4 and 5 cost one call instead of three.
					const int first = col;
					while (col < _gridWidth && _dirtyCells[row * _gridWidth + col])
						col++;
					const int x = first * CELL_WIDTH, y = row * CELL_HEIGHT;
					_vm->system()->copyRectToScreen(_pixels + y * _screenWidth + x, _screenWidth, x, y,
					                               (col - first) * CELL_WIDTH, CELL_HEIGHT);
				}
			}
		}
		// Turns 2 into 1 and 1 into 0, so a cell that is not marked again drops out after its
		// second frame.
		for (int i = 0; i < _gridWidth * _gridHeight; i++)
			_dirtyCells[i] >>= 1;
	}
	_vm->system()->updateScreen();
}

// Blanks the buffer between the menu bands. The full redraw is requested because no cells are
// marked for the cleared area.
void Screen::clearGameArea() {
	memset(_pixels + MENU_BAND * _screenWidth, 0, _screenWidth * (_screenHeight - 2 * MENU_BAND));
	_fullRedraw = true;
}

// Replaces the game picture with one text, waits, then fades back to the old palette over a
// cleared area. A time of 0 waits for a key, a click or quitting; other times are seconds. The
// scene itself is not redrawn here, which is left to the next room drawing.
void Screen::displayMsg(const byte *text, int time) {
	debug(2, "DisplayMsg: %s", (const char *)text);
	// The screen must be black before the picture and palette change, or the change would be seen.
	if (_fadeState != RDFADE_BLACK) {
		fadeOut(kMessageFadeSeconds);
		awaitFade();
	}
	Mouse *mouse = _vm->_mouse;
	mouse->setCursor(0);
	mouse->setCarried(0);
	mouse->hideBarsAtOnce();
	clearGameArea();

	byte *sprite = _vm->_textRenderer->makeTextSprite(text, SCREEN_WIDTH, kMessagePen, _vm->_textRenderer->_speechFont,
	                                                  kMessageBorder);
	// Cleared first, so the fields not set below, such as the scale and colour table, are zero.
	SpriteDesc s;
	memset(&s, 0, sizeof(s));
	s.width = READ_LE_UINT16(sprite + 4);
	s.height = READ_LE_UINT16(sprite + 6);
	s.x = (int16)((SCREEN_WIDTH - s.width) / 2);
	// With no time limit the text is centred on the whole screen height, less one menu band: on
	// 480 rows a text 60 high gets 240 - 30 = 210 minus the band. A timed text sits at the bottom
	// of the view.
	s.y = (int16)(time == 0 ? _screenHeight / 2 - s.height / 2 - MENU_BAND : VIEW_HEIGHT - s.height);
	s.drawFlags = RDSPR_TRANS | RDSPR_DISPLAYALIGN | RDSPR_NOCOMPRESSION;
	s.data = sprite + FrameHead::SIZE;
	s.dataSize = (uint32)s.width * s.height;
	const int32 result = renderSprite(&s);
	if (result)
		error("Driver Error %.8x (in DisplayMsg)", result);

	// Must be taken before setColours replaces the palette, since it is what the final fade
	// returns to.
	byte saved[PALETTE_SIZE];
	memcpy(saved, _colours, sizeof(saved));
	byte message[PALETTE_SIZE];
	memset(message, 0, sizeof(message));
	// Each colour takes four bytes, so pen 187 sets bytes 748 to 750. All other entries stay
	// black, the border pen included.
	message[4 * kMessagePen] = message[4 * kMessagePen + 1] = message[4 * kMessagePen + 2] = 255;
	setColours(0, 256, message, RDPAL_FADE);
	fadeIn(kMessageFadeSeconds);
	// The text has been rendered into the picture by now, so its sprite can go while the fade is
	// still running.
	free(sprite);
	awaitFade();

	if (time == 0) {
		// Calling showFrame in the loop keeps the picture updated, and the short delay keeps the
		// wait from taking all the processor time.
		while (!_vm->shouldQuit()) {
			_vm->pollInput();
			MouseEvent *me = _vm->takeMouseEvent();
			if ((me && (me->buttons & (RD_LEFTBUTTONDOWN | RD_RIGHTBUTTONDOWN))) || _vm->takeKey())
				break;
			showFrame(true);
			_vm->system()->delayMillis(50);
		}
	} else {
		_vm->sleepUntil(_vm->getMillis() + time * 1000);
	}
	fadeOut(kMessageFadeSeconds);
	awaitFade();
	clearGameArea();
	setColours(0, 256, saved, RDPAL_FADE);
	// This fade is started but not waited for; later frames carry it on.
	fadeIn(kMessageFadeSeconds);
}

// The sorted list keeps its first entries, the room's layers stored by setUpLocation. With three
// layers _curSort becomes 3, the order 0, 1, 2, and the first sprite goes to index 3. Resetting
// the order undoes the last cycle's sort.
void Screen::clearDrawLists() {
	_curBgp0 = _curBgp1 = _curBack = _curFore = _curFgp0 = _curFgp1 = 0;
	_curSort = _roomInfo.layerCount;
	for (int i = 0; i < _curSort; i++)
		_drawOrder[i] = (uint16)i;
}

// Works out where and how large a frame is drawn. The animation is open only during this call, so
// the entry keeps its resource and frame numbers, and processImage opens it again for the pixels.
void Screen::fillDrawEntry(DrawEntry &unit, const byte *graphic, const byte *mega) {
	const uint32 animation = (uint32)readField(graphic, ObjectGraphic::ANIM_RESOURCE);
	if (!animation)
		error("Assertion failed obGraph.getAnimResource() (%s, %d)", kFile, __LINE__);
	const uint32 frame = (uint32)readField(graphic, ObjectGraphic::ANIM_FRAME) & 0xffff;
	ResourceData anim = { _vm->_resman->openResource(animation), _vm->_resman->fetchLen(animation), animation };
	const FrameEntry entry = animFrameEntry(anim, frame);
	byte *pixels;
	uint32 pixelBytes;
	const FrameHead head = animFrameHeader(anim, frame, pixels, pixelBytes);

	unit.animation = animation;
	unit.frame = (uint16)frame;
	// Zero marks a sprite; entries for room layers hold the layer number plus one.
	unit.layerIndex = 0;
	unit.shaded = (readField(graphic, ObjectGraphic::TYPE) & kShadedSprite) != 0;
	// Such a frame is placed relative to the feet and scaled by their height on the screen, 256
	// being full size. With SCALE_A 100, SCALE_B 24000 and feet at row 400 the scale is 64000 /
	// 256 = 250; a frame 100 wide is drawn 97 wide, and an x offset of -50 becomes -48.
	if ((entry.flags & FRAME_OFFSET) && mega) {
		const int64 scale = ((int64)readField(mega, ObjectMega::SCALE_A) * readField(mega, ObjectMega::FEET_Y) +
		                     readField(mega, ObjectMega::SCALE_B)) / 256;
		const int32 feetX = readField(mega, ObjectMega::FEET_X), feetY = readField(mega, ObjectMega::FEET_Y);
		unit.x = (int16)(feetX + entry.x * scale / 256);
		unit.y = (int16)(feetY + entry.y * scale / 256);
		unit.drawWidth = (uint16)(scale * head.width / 256);
		unit.drawHeight = (uint16)(scale * head.height / 256);
		unit.scale = (uint16)scale;
	} else {
		// The frame's own position is used as it is. Scale 0 means unscaled, which processImage
		// tests when it picks the fast drawing path.
		unit.x = entry.x;
		unit.y = entry.y;
		unit.drawWidth = head.width;
		unit.drawHeight = head.height;
		unit.scale = 0;
	}
	// The bottom row decides the depth: y 100 and height 50 give 149, so frames standing lower on
	// the screen are drawn later and in front.
	unit.sortKey = (int16)(unit.y + unit.drawHeight - 1);
	// Done while the player is the object being run, for the debugger's display; frames are
	// counted from 1 there.
	if (_vm->_logic->getVar(ID) == PLAYER_OBJECT) {
		PlayerFrameInfo &info = _vm->_debugger->_playerFrameInfo;
		info.resource = animation;
		info.frame = (int32)frame + 1;
		info.frames = animHeaderOf(anim).frameCount;
	}
	_vm->_resman->releaseResource(animation);
}

// A full list stops the game instead of dropping the frame; the assertion text tells which list it
// was.
void Screen::addToList(DrawEntry *list, int &count, int capacity, const char *assertion, const DrawEntry &unit) {
	if (count >= capacity)
		error("Assertion failed %s (%s, %d)", assertion, kFile, __LINE__);
	list[count++] = unit;
}

// Appends the frame to the list its type names and, if mouse data is given, registers a hotspot
// from the same entry, so the clickable area matches the drawn one. An unknown type returns early
// and gets no hotspot either.
void Screen::addFrame(const byte *mouse, const byte *graphic, const byte *mega) {
	DrawEntry unit;
	switch (readField(graphic, ObjectGraphic::TYPE) & 0xffff) {
	case BGP0_SPRITE:
		fillDrawEntry(unit, graphic, mega);
		addToList(_bgp0List, _curBgp0, MAX_bgp0_sprites, "_curBgp0 < MAX_bgp0_sprites", unit);
		break;
	case BGP1_SPRITE:
		fillDrawEntry(unit, graphic, mega);
		addToList(_bgp1List, _curBgp1, MAX_bgp1_sprites, "_curBgp1 < MAX_bgp1_sprites", unit);
		break;
	case BACK_SPRITE:
		fillDrawEntry(unit, graphic, mega);
		addToList(_backList, _curBack, MAX_back_sprites, "_curBack < MAX_back_sprites", unit);
		break;
	case SORT_SPRITE:
		fillDrawEntry(unit, graphic, mega);
		// The order slot must be written before addToList raises _curSort. When the list is full
		// the index falls back to 0 to stay in range, and addToList then stops the game.
		_drawOrder[_curSort < MAX_sort_sprites ? _curSort : 0] = (uint16)_curSort;
		addToList(_sortList, _curSort, MAX_sort_sprites, "_curSort < MAX_sort_sprites", unit);
		break;
	case FORE_SPRITE:
		fillDrawEntry(unit, graphic, mega);
		addToList(_foreList, _curFore, MAX_fore_sprites, "_curFore < MAX_fore_sprites", unit);
		break;
	case FGP0_SPRITE:
		fillDrawEntry(unit, graphic, mega);
		addToList(_fgp0List, _curFgp0, MAX_fgp0_sprites, "_curFgp0 < MAX_fgp0_sprites", unit);
		break;
	case FGP1_SPRITE:
		fillDrawEntry(unit, graphic, mega);
		addToList(_fgp1List, _curFgp1, MAX_fgp1_sprites, "_curFgp1 < MAX_fgp1_sprites", unit);
		break;
	default:
		return;
	}
	if (mouse)
		_vm->_mouse->addHotspot(mouse, &unit);
}

// Turns a list entry into a sprite description: the entry supplies place, scale and drawn size,
// the animation its pixels, compression and blending.
void Screen::processImage(const DrawEntry &unit) {
	ResourceData anim = { _vm->_resman->openResource(unit.animation), _vm->_resman->fetchLen(unit.animation),
	                      unit.animation };
	const AnimHead head = animHeaderOf(anim);
	const FrameEntry entry = animFrameEntry(anim, unit.frame);
	SpriteDesc s;
	uint32 pixelBytes;
	byte *pixels;
	const FrameHead frame = animFrameHeader(anim, unit.frame, pixels, pixelBytes);

	uint16 flags = head.blend ? (RDSPR_TRANS | RDSPR_BLEND) : RDSPR_TRANS;
	if (entry.flags & FRAME_FLIPPED)
		flags |= RDSPR_FLIP;
	s.colourTable = nullptr;
	if (entry.flags & FRAME_256_FAST) {
		// The fast variant is chosen only for frames drawn plainly; scaling, blending or shading
		// takes the general one.
		flags |= (!unit.scale && !head.blend && !unit.shaded) ? RDSPR_RLE256FAST : RDSPR_RLE256;
	} else if (head.compression == ANIM_UNCOMPRESSED) {
		flags |= RDSPR_NOCOMPRESSION;
	} else if (head.compression == ANIM_RLE256) {
		flags |= RDSPR_RLE256;
	} else {
		// The remaining compression uses 16 colours, whose table of 16 bytes follows the frame
		// entries directly.
		s.colourTable = resourceBytes(anim, AnimHead::SIZE + FrameEntry::SIZE * head.frameCount, 16);
	}
	if (unit.shaded)
		flags |= RDSPR_SHADOW;

	s.x = unit.x;
	s.y = unit.y;
	s.width = frame.width;
	s.height = frame.height;
	s.scale = unit.scale;
	s.scaledWidth = unit.drawWidth;
	s.scaledHeight = unit.drawHeight;
	s.drawFlags = flags;
	s.blend = head.blend;
	s.data = pixels;
	s.dataSize = pixelBytes;

	// Keeps the largest frame drawn since drawRoom last handled a palette flag, as text for
	// display.
	if ((uint32)s.width * s.height > _biggestSpriteArea) {
		_biggestSpriteArea = (uint32)s.width * s.height;
		snprintf(_biggestSpriteText, sizeof(_biggestSpriteText), "largest sprite: %s frame(%d) is %dx%d",
		         ResourceManager::fetchName(anim.data).c_str(), unit.frame, s.width, s.height);
	}
	// While animations are tested the frame is pushed inside the view: width 100 at x 600 moves to
	// 539. The left and top limits come last, so a frame too large to fit shows its upper left
	// corner. The rectangle lies one pixel outside the frame.
	if (_vm->_logic->getVar(kSystemTestingAnims)) {
		if (s.x + s.scaledWidth > 638)
			s.x = (int16)(639 - s.scaledWidth);
		if (s.y + s.scaledHeight > 398)
			s.y = (int16)(399 - s.scaledHeight);
		if (s.x < 1)
			s.x = 1;
		if (s.y < 1)
			s.y = 1;
		Debugger *d = _vm->_debugger;
		d->_rectLeft = s.x - 1;
		d->_rectTop = s.y - 1;
		d->_rectRight = s.x + s.scaledWidth;
		d->_rectBottom = s.y + s.scaledHeight;
	}

	const int32 result = renderSprite(&s);
	if (result)
		error("Driver Error %.8x with sprite %s (%d) in processImage", result,
		      ResourceManager::fetchName(anim.data).c_str(), unit.animation);
	// Released after drawing, as the pixels and the name in the error message come from this
	// resource.
	_vm->_resman->releaseResource(unit.animation);
}

// Takes the layer number from 0. The pixels are read straight from the room's resource, which the
// caller must keep open.
void Screen::processLayer(const ResourceData &screen, uint32 layer) {
	const SortLayerHeader header = screenLayerHeader(screen, layer);
	SpriteDesc s;
	s.x = (int16)header.x;
	s.y = (int16)header.y;
	s.width = header.width;
	s.height = header.height;
	s.scale = 0;
	s.scaledWidth = s.scaledHeight = 0;
	s.drawFlags = RDSPR_TRANS | RDSPR_RLE256FAST;
	s.blend = 0;
	s.data = resourceBytes(screen, header.spriteOffset, 0);
	s.dataSize = bytesFrom(screen, header.spriteOffset);
	s.colourTable = nullptr;
	if ((uint32)s.width * s.height > _biggestLayerArea) {
		_biggestLayerArea = (uint32)s.width * s.height;
		snprintf(_biggestLayerText, sizeof(_biggestLayerText), "largest layer:  %s layer(%d) is %dx%d",
		         ResourceManager::fetchName(screen.data).c_str(), layer, s.width, s.height);
	}
	const int32 result = renderSprite(&s);
	if (result)
		error("Driver Error %.8x in processLayer(%d)", result, layer);
}

// Frames are drawn in the order they were registered, so later ones cover earlier ones.
void Screen::drawList(const DrawEntry *list, int count) {
	for (int i = 0; i < count; i++)
		processImage(list[i]);
}

// Just the indexes in _drawOrder move; the entries stay put, so the layers remain at the front of
// _sortList for the next cycle. Keys 300, 150 and 200 turn the order 0, 1, 2 into 1, 2, 0. The
// smallest key is drawn first and lies furthest back.
void Screen::drawSortedList() {
	// A bubble sort keeps entries of equal keys in their order.
	for (int pass = 0; pass < _curSort - 1; pass++) {
		for (int i = 0; i < _curSort - 1; i++) {
			if (_sortList[_drawOrder[i + 1]].sortKey < _sortList[_drawOrder[i]].sortKey) {
				const uint16 t = _drawOrder[i];
				_drawOrder[i] = _drawOrder[i + 1];
				_drawOrder[i + 1] = t;
			}
		}
	}
}

// Draws one game cycle, repeating frames until endFrame reports that the cycle is over.
void Screen::drawRoom() {
	if (_roomInfo.paletteFlag) {
		fadeInRoomPalette();
		// Starts the size records afresh, so they speak of the room now being shown.
		_biggestLayerArea = _biggestSpriteArea = 0;
	}

	if (!_roomInfo.roomResource) {
		// Nothing to draw, but the cycle keeps its pace, and showFrame polls
		// the input by which the player can still quit.
		beginFrame();
		do
			showFrame(true);
		while (!endFrame());
		return;
	}

	setScrollGoal((int16)_roomInfo.scrollX, (int16)_roomInfo.scrollY);
	_vm->_mouse->animateCursor();
	beginFrame();
	// Sorting once is enough, because the lists do not change while the frames of this cycle are
	// drawn.
	drawSortedList();
	do {
		buildFrame();
		showFrame(true);
		_framesCounted++;
		const uint32 now = _vm->getMillis();
		// The count is published when the second has run out, so the shown rate is that of the
		// last full period.
		if (now > _secondEnds) {
			_framesPerSecond = _framesCounted;
			_framesCounted = 0;
			_secondEnds = now + 1000;
		}
	} while (!endFrame());
}

// Draws from back to front into the buffer; showFrame then sends it to the screen. The order of
// the calls is the depth of the picture.
void Screen::buildFrame() {
	const uint32 room = _roomInfo.roomResource;
	ResourceData screen = { _vm->_resman->openResource(room), _vm->_resman->fetchLen(room), room };
	// The five layers: background parallax 0 and 1, the background,
	// foreground parallax 0 and 1; each list is drawn over its layer.
	LayerImages images;
	locationLayers(screen, images);
	const DrawEntry *const lists[MAXLAYERS] = { _bgp0List, _bgp1List, _backList, _fgp0List, _fgp1List };
	const int counts[MAXLAYERS] = { _curBgp0, _curBgp1, _curBack, _curFgp0, _curFgp1 };
	for (int layer = 0; layer < MAXLAYERS; layer++) {
		// A room without this layer may still have frames in its list, so the list is drawn either
		// way.
		if (images.image[layer])
			drawParallaxLayer(images.image[layer], images.size[layer], layer);
		drawList(lists[layer], counts[layer]);
		if (layer == 2) {
			// The sorted list with the room's layers, then the fore list.
			for (int i = 0; i < _curSort; i++) {
				const DrawEntry &entry = _sortList[_drawOrder[i]];
				// The stored number is one higher than the layer's, hence the subtraction.
				if (entry.layerIndex)
					processLayer(screen, entry.layerIndex - 1);
				else
					processImage(entry);
			}
			drawList(_foreList, _curFore);
		}
	}
	// Markers, text and bars come after the scene so that they lie on top of it.
	_vm->_debugger->drawMarkers();
	_vm->_textRenderer->printTextBlocs();
	_vm->_mouse->animateBars();
	// The layer images point into this resource, so it is released after the last of them is
	// drawn.
	_vm->_resman->releaseResource(room);
}

// Each kind has a fixed place: 0 and 1 the back parallaxes, 2 the background, 3 and 4 the fore
// parallaxes. A missing parallax leaves a null image with size 0, which buildFrame skips.
void Screen::locationLayers(const ResourceData &screen, LayerImages &images) {
	const ScreenFileHeader header = screenHeader(screen);
	for (int i = 0; i < MAXLAYERS; i++) {
		images.image[i] = nullptr;
		images.size[i] = 0;
	}
	for (int i = 0; i < 2; i++) {
		if (header.bg_parallax[i])
			images.image[i] = screenBackParallax(screen, i, images.size[i]);
		if (header.fg_parallax[i])
			images.image[3 + i] = screenForeParallax(screen, i, images.size[3 + i]);
	}
	images.image[2] = screenBackgroundImage(screen, images.size[2]);
}

// Closes the old room and prepares the new one. The draw lists' counts are not reset here, so
// clearDrawLists must follow before the new layers are sorted and drawn.
void Screen::setUpLocation(uint32 res, uint8 newPalette) {
	SWORD2_ASSERT(res, kFile);
	// Effects of the old location must not play on into the new one.
	_vm->_sound->clearEffectQueue(false);
	awaitFade();
	// The flag and resource number still belong to the old room here, so both tests must come
	// before the fields are overwritten.
	if (_roomInfo.hasLightMask && closeLightMap() != DRAW_OK)
		error("Could not close light mask");
	if (_roomInfo.roomResource)
		CloseBackgroundLayer();
	_roomInfo.paletteFlag = newPalette;
	_roomInfo.roomResource = res;

	ResourceData screen = { _vm->_resman->openResource(res), _vm->_resman->fetchLen(res), res };
	if (_vm->_resman->fetchType(screen.data) != SCREEN_FILE)
		error("Resource %u (%s) is not a screen", res, ResourceManager::fetchName(screen.data).c_str());
	debug(1, "CHANGED TO LOCATION \"%s\"", ResourceManager::fetchName(screen.data).c_str());
	const BackgroundHeader background = screenBackgroundHeader(screen);
	debug(2, "layers=%d width=%d depth=%d", background.layerCount, background.width, background.height);
	_roomInfo.layerCount = background.layerCount;
	_roomInfo.roomWidth = background.width;
	_roomInfo.roomHeight = background.height;
	setLocationSize(background.width, background.height);

	// The sorted list starts with the room's layers.
	if (background.layerCount > MAX_sort_sprites)
		error("Location %u has %d sort layers, more than %d", res, background.layerCount, MAX_sort_sprites);
	for (int i = 0; i < background.layerCount; i++) {
		debug(3, "init layer %d", i);
		const SortLayerHeader layer = screenLayerHeader(screen, i);
		// Counted from 1, because 0 marks an entry as a sprite. The key is the row just below the
		// layer, so a sprite with the same bottom row has a key one lower and goes behind it.
		_sortList[i].layerIndex = (uint16)(i + 1);
		_sortList[i].sortKey = (int16)(layer.y + layer.height);
	}

	// A room scrolls when it is wider than the screen or taller than the
	// whole screen, bars included (a room of 401 to 480 rows at most 640
	// wide stays still); one that does not must not keep the last room's
	// limits.
	_roomInfo.scrollX = _roomInfo.scrollY = 0;
	_roomInfo.maxScrollX = _roomInfo.maxScrollY = 0;
	if (background.width > SCREEN_WIDTH || background.height > SCREEN_HEIGHT) {
		// Makes the first unforced updateScroll jump to its goal, so the room does not open with
		// the view sliding in.
		_roomInfo.scrollMode = SCROLL_FIRST;
		_roomInfo.maxScrollX = (uint16)(background.width > SCREEN_WIDTH ? background.width - SCREEN_WIDTH : 0);
		// Once the width makes a room scroll, extra height counts as well: 800 by 440 gives limits
		// of 160 and 40.
		_roomInfo.maxScrollY = (uint16)(background.height > VIEW_HEIGHT ? background.height - VIEW_HEIGHT : 0);
	} else {
		_roomInfo.scrollMode = SCROLL_NONE;
	}
	resetView();
	// Defaults for a new room; a caller that wants other values, as restoreFromBlock does, must
	// set them after this call.
	_roomInfo.targetFootX = kTargetFootX;
	_roomInfo.targetFootY = kTargetFootY;

	const ScreenFileHeader header = screenHeader(screen);
	// Stays false unless the map is opened below, so the next set-up closes just what was opened.
	_roomInfo.hasLightMask = false;
	if (header.lightMask) {
		SpriteDesc s;
		memset(&s, 0, sizeof(s));
		s.width = background.width;
		s.height = background.height;
		s.data = screenLightMask(screen, s.dataSize);
		if (openLightMap(&s) != DRAW_OK)
			error("Could not open light mask");
		_roomInfo.hasLightMask = true;
	}

	// An absent layer still takes its index, so the background is always
	// layer 2.
	LayerImages images;
	locationLayers(screen, images);
	for (int i = 0; i < MAXLAYERS; i++)
		initialiseBackgroundLayer(images.image[i], images.size[i]);
	_vm->_resman->releaseResource(res);
}

// Moves the view towards the place where the player's feet appear at the target position, a
// limited step per call and axis.
void Screen::updateScroll() {
	const int32 forcedX = _vm->_logic->getVar(kScrollForcedX);
	const int32 forcedY = _vm->_logic->getVar(kScrollForcedY);
	// One nonzero variable fixes both axes, so the other one at 0 means position 0. Returning here
	// leaves SCROLL_FIRST in place, and the first unforced call still jumps.
	if (forcedX || forcedY) {
		const uint16 x = (uint16)forcedX, y = (uint16)forcedY;
		_roomInfo.scrollX = x < _roomInfo.maxScrollX ? x : _roomInfo.maxScrollX;
		_roomInfo.scrollY = y < _roomInfo.maxScrollY ? y : _roomInfo.maxScrollY;
		return;
	}
	// Feet at 900 with the target at 320 ask for 580; a room whose limit is 360 stops there.
	int16 dx = (int16)(_roomInfo.playerFootX - _roomInfo.targetFootX);
	int16 dy = (int16)(_roomInfo.playerFootY - _roomInfo.targetFootY);
	if (dx < 0)
		dx = 0;
	else if (dx > (int)_roomInfo.maxScrollX)
		dx = (int16)_roomInfo.maxScrollX;
	if (dy < 0)
		dy = 0;
	else if (dy > (int)_roomInfo.maxScrollY)
		dy = (int16)_roomInfo.maxScrollY;

	if (_roomInfo.scrollMode == SCROLL_FIRST) {
		debug(5, "init scroll");
		_roomInfo.scrollMode = SCROLL_ON;
		_roomInfo.scrollX = (uint16)dx;
		_roomInfo.scrollY = (uint16)dy;
		return;
	}
	uint16 *const current[2] = { &_roomInfo.scrollX, &_roomInfo.scrollY };
	const int16 desired[2] = { dx, dy };
	for (int axis = 0; axis < 2; axis++) {
		const int16 d = (int16)(*current[axis] - desired[axis]);
		if (d < 0) {
			// The step grows with the distance: with divisor 16, 40 pixels away gives 1 + 2 = 3,
			// and 200 away gives 13, cut to 8. Adding 1 keeps the view moving when the division
			// gives 0.
			int step = 1 - d / _scrollDivisor;
			if (step > kMaxScrollStep)
				step = kMaxScrollStep;
			*current[axis] = (uint16)(*current[axis] + step);
		} else if (d > 0) {
			// The same step in the other direction. With divisor 16 it is at most the distance
			// left, so the view settles on its goal without swinging past it.
			int step = d / _scrollDivisor + 1;
			if (step > kMaxScrollStep)
				step = kMaxScrollStep;
			*current[axis] = (uint16)(*current[axis] - step);
		}
	}
}

} // End of namespace Sword2
