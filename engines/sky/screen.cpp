/*
 * Builds the room picture in _currentScreen and sends it to the system. recreate copies marked
 * background blocks from the layer, drawAllSprites paints sprites over them and lets mask layers
 * cover them again, and flip sends the marked blocks; _blockGrid links these steps with a byte of
 * marks per block. Fades and scrolls make their caller wait, while sequences are advanced by
 * onTimerTick. Both sides work on the same picture, which is what _pictureLock is for.
 */
#include "engines/sky/screen.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/system.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"

#include <string.h>

namespace Sky {

namespace {

// The script variables that name the draw lists start here and run to
// the first that is 0.
const uint16 kFirstDrawListVariable = 8;
const uint16 kLayerVariables[3] = { 42, 43, 44 };  // layer_1_id .. layer_3_id
const uint16 kGridVariables[3] = { 45, 46, 47 };   // grid_1_id .. grid_3_id
const uint16 kListContinues = 0xFFFF;
// Ids one walk of a draw list may visit: lists that lead round in a
// circle end there.
const uint32 kListEntriesPerWalk = 4096;

const uint16 kStatusNoMasking = 1 << 9;
// Objects are placed in a space where x 128, y 136 is the top left corner of the room; drawSprite
// subtracts this.
const uint16 kSpriteOriginX = 128;
const uint16 kSpriteOriginY = 136;
const uint16 kFramesPerItem = 64;

// 32 steps of 20 ms make a fade of 640 ms. The fades rely on the count: paletteFadeUp divides by
// 32 with a shift of 5, and fnFadeDown takes off 8 per step, 256 in all.
const int kFadeSteps = 32;
const uint32 kFadeStepMillis = 20;
const uint32 kSequenceFrameTicks = 3;
const uint32 kSequenceBlockRows = 12;
const uint32 kSequenceBlockBytes = 320 * 16;

// Entries 240 to 255, which the game's palettes leave alone, in 6-bit
// values.
const byte kTopPalette[16 * 3] = {
	0, 0, 0, 38, 38, 38, 63, 63, 63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 54, 54, 54,
	45, 47, 49, 32, 31, 41, 29, 23, 37, 23, 18, 30, 49, 11, 11, 39, 5, 5, 29, 1, 1, 63, 63, 63
};

// Spreads 0 to 63 over 0 to 255 by repeating the top two bits at the bottom: 63 gives 252 + 3 =
// 255, and 38 gives 152 + 2 = 154.
byte vgaTo8Bit(byte c) {
	return (byte)((c * 4) + (c >> 4));
}

} // End of anonymous namespace

Screen::Screen(OSystem *system, Disk *disk, CompactDatabase *compacts)
	: _system(system), _disk(disk), _compacts(compacts), _blockGrid(new byte[kGridSize]), _currentScreen(0),
	  _scrollScreen(0), _drawX(0), _drawY(0), _drawW(0), _drawH(0), _skipLeft(0), _skipRight(0), _gotTick(false) {
	_system->initSize(kWidth, kHeight);
	memset(_blockGrid, kBlockRebuild, kGridSize);
	memset(_palette, 0, sizeof(_palette));
	for (int i = 0; i < 16; i++) {
		byte *entry = _palette + (kGamePaletteEntries + i) * 4;
		for (int c = 0; c < 3; c++)
			entry[c] = vgaTo8Bit(kTopPalette[i * 3 + c]);
	}
	_system->setPalette(_palette, 0, 256);
	_sequence.framesLeft = 0;
	_sequence.delay = 0;
	_sequence.data = 0;
	_sequence.size = 0;
	_sequence.position = 0;
	_sequence.running = false;
	_sequence.fromItem = false;
	memset(_sequenceBlocks, 0, sizeof(_sequenceBlocks));
}

Screen::~Screen() {
	endSequence();
	delete[] _blockGrid;
	delete[] _currentScreen;
	delete[] _scrollScreen;
}

void Screen::convertPalette(const byte *palette, byte *out) const {
	for (int i = 0; i < 256; i++) {
		for (int c = 0; c < 3; c++)
			out[i * 4 + c] = vgaTo8Bit(palette[i * 3 + c]);
		out[i * 4 + 3] = 0;
	}
}

// Sends only the entries below kGamePaletteEntries. The top entries set in the constructor
// therefore stay on the display, although setPalette overwrites them in _palette.
void Screen::setGamePalette(const byte *rgbx) {
	_system->setPalette(rgbx, 0, kGamePaletteEntries);
}

void Screen::setPalette(const byte *palette) {
	convertPalette(palette, _palette);
	setGamePalette(_palette);
	_system->updateScreen();
}

void Screen::setPalette(uint16 fileNr) {
	byte *palette = _disk->loadFile(fileNr);
	if (!palette || _disk->lastFileSize() < kPaletteSize) {
		warning("Screen::setPalette: can't load file nr. %d", fileNr);
		delete[] palette;
		return;
	}
	setPalette(palette);
	delete[] palette;
}

bool Screen::setCompactPalette(uint32 compactId) {
	const byte *palette = (const byte *)_compacts->compactAt((uint16)compactId);
	// compactSize counts 16-bit words, hence the factor 2 to compare with a size in bytes.
	if (!palette || _compacts->compactSize((uint16)compactId) * 2u < (uint32)kPaletteSize) {
		warning("Compact %04X is no palette", (uint16)compactId);
		return false;
	}
	setPalette(palette);
	return true;
}

// _palette itself is left alone, so a second call dims no further and the full colours can still
// be sent again.
void Screen::dimPalette() {
	byte dimmed[256 * 4];
	for (int i = 0; i < 256 * 4; i++)
		dimmed[i] = (byte)(_palette[i] >> 1);
	setGamePalette(dimmed);
}

// Waits for an absolute time, so a slow frame shortens the next wait instead of lengthening the
// fade. The signed difference keeps this right when the millisecond counter wraps, and a time
// already past gives no wait.
void Screen::waitUntil(uint32 start, uint32 stepMillis, int step) {
	const int32 wait = (int32)(start + stepMillis * step - _system->getMillis());
	if (wait > 0)
		_system->delayMillis((uint)wait);
}

void Screen::paletteFadeUp(const byte *palette) {
	byte target[256 * 4];
	convertPalette(palette, target);
	const uint32 start = _system->getMillis();
	for (int step = 1; step <= kFadeSteps; step++) {
		// A target of 200 gives 6 at step 1, 100 at step 16 and exactly 200 at step 32, so
		// _palette holds the new colours when the loop is done.
		for (int i = 0; i < kGamePaletteEntries * 4; i++)
			_palette[i] = (byte)((target[i] * step) >> 5);
		setGamePalette(_palette);
		_system->updateScreen();
		waitUntil(start, kFadeStepMillis, step);
	}
}

void Screen::paletteFadeUp(uint16 fileNr) {
	byte *palette = _disk->loadFile(fileNr);
	if (!palette || _disk->lastFileSize() < kPaletteSize) {
		warning("Screen::paletteFadeUp: Can't load palette #%d", fileNr);
		delete[] palette;
		return;
	}
	paletteFadeUp(palette);
	delete[] palette;
}

void Screen::fnFadeDown(uint32 scroll) {
	// For a scroll the old picture moves to _scrollScreen and a black one takes its place, to be
	// filled before fnFadeUp scrolls it in. The colours do not change.
	if (scroll == kScrollFromRight || scroll == kScrollFromLeft) {
		Common::StackLock lock(_pictureLock);
		delete[] _scrollScreen;
		_scrollScreen = _currentScreen;
		_currentScreen = new byte[kWidth * kHeight]();
		return;
	}
	const uint32 start = _system->getMillis();
	for (int step = 1; step <= kFadeSteps; step++) {
		// 255 comes down to 7 after 31 steps; values below 8 go to 0 instead of wrapping round.
		for (int i = 0; i < kGamePaletteEntries * 4; i++)
			_palette[i] = _palette[i] < 8 ? 0 : (byte)(_palette[i] - 8);
		setGamePalette(_palette);
		_system->updateScreen();
		waitUntil(start, kFadeStepMillis, step);
	}
}

void Screen::fnFadeUp(uint32 paletteId, uint32 scroll) {
	if (scroll == kScrollFromRight || scroll == kScrollFromLeft) {
		// A scroll with no picture before it scrolls in from black: the
		// script's order is the game's fault, not a reason to stop.
		if (!(_currentScreen && _scrollScreen)) {
			warning("Assertion failed _currentScreen && _scrollScreen (%s, %d)", __FILE__, __LINE__);
			Common::StackLock lock(_pictureLock);
			if (!_currentScreen)
				_currentScreen = new byte[kWidth * kHeight]();
			if (!_scrollScreen)
				_scrollScreen = new byte[kWidth * kHeight]();
		}
		const bool fromRight = scroll == kScrollFromRight;
		// Each step shifts the old picture by one block and fills the gap from the new one: from
		// the right with the strip at k, from the left with the strip at kWidth - kBlockWidth - k.
		// The loop ends one strip short, and showScreen below brings in the last.
		for (int k = 0; k <= kWidth - 2 * kBlockWidth; k += kBlockWidth) {
			{
				Common::StackLock lock(_pictureLock);
				for (int row = 0; row < kRoomHeight; row++) {
					byte *line = _scrollScreen + row * kWidth;
					const byte *next = _currentScreen + row * kWidth;
					if (fromRight) {
						memmove(line, line + kBlockWidth, kWidth - kBlockWidth);
						memcpy(line + kWidth - kBlockWidth, next + k, kBlockWidth);
					} else {
						memmove(line + kBlockWidth, line, kWidth - kBlockWidth);
						memcpy(line, next + kWidth - kBlockWidth - k, kBlockWidth);
					}
				}
				showRoom(_scrollScreen);
			}
			_system->updateScreen();
			// The lock is released before this wait, so that onTimerTick can advance a sequence in
			// the meantime.
			waitTick();
		}
		showScreen(_currentScreen);
	} else {
		const byte *palette = (const byte *)_compacts->compactAt((uint16)paletteId);
		if (!palette)
			error("Screen::fnFadeUp: can't fetch compact %X", paletteId);
		if (_compacts->compactSize((uint16)paletteId) * 2u < (uint32)kPaletteSize)
			warning("Screen::fnFadeUp: compact %X is too small for a palette", paletteId);
		else
			paletteFadeUp(palette);
	}
	delete[] _scrollScreen;
	_scrollScreen = 0;
}

// The order matters: the old picture leaves first, then the new one is built completely and copied
// to the system without an update. fnFadeUp makes it visible, by raising the colours or by
// scrolling it in.
void Screen::fnDrawScreen(uint32 paletteId, uint32 scroll) {
	fnFadeDown(scroll);
	forceRefresh();
	recreate();
	drawAllSprites();
	flip(false);
	fnFadeUp(paletteId, scroll);
}

void Screen::forceRefresh() {
	memset(_blockGrid, kBlockRebuild, kGridSize);
}

void Screen::showRoom(const byte *picture) {
	_system->copyRectToScreen(picture, kWidth, 0, 0, kWidth, kRoomHeight);
}

void Screen::showScreen(uint16 fileNr) {
	Common::StackLock lock(_pictureLock);
	// When the file can't be loaded there is no picture afterwards: _currentScreen stays 0, and
	// the drawing methods have to allow for that.
	delete[] _currentScreen;
	_currentScreen = 0;
	byte *file = _disk->loadFile(fileNr);
	if (!file) {
		warning("Screen::showScreen: can't load file nr. %d", fileNr);
		return;
	}
	// The picture buffer is always a whole screen, whatever the file held.
	_currentScreen = new byte[kWidth * kHeight]();
	const uint32 size = _disk->lastFileSize();
	memcpy(_currentScreen, file, size < (uint32)kRoomSize ? size : (uint32)kRoomSize);
	delete[] file;
	showRoom(_currentScreen);
	_system->updateScreen();
}

void Screen::showScreen(const byte *picture) {
	showRoom(picture);
	_system->updateScreen();
}

void Screen::clearScreen() {
	Common::StackLock lock(_pictureLock);
	if (!_currentScreen)
		_currentScreen = new byte[kWidth * kHeight];
	memset(_currentScreen, 0, kWidth * kHeight);
	showRoom(_currentScreen);
	_system->updateScreen();
}

// Colour 0 is transparent and pixels outside the screen are dropped, so x and y may be negative.
// No block is marked and nothing is sent, so the caller has to show the picture afterwards.
void Screen::drawOverPicture(const byte *pixels, uint16 width, uint16 height, int x, int y) {
	Common::StackLock lock(_pictureLock);
	if (!_currentScreen) {
		_currentScreen = new byte[kWidth * kHeight];
		memset(_currentScreen, 0, kWidth * kHeight);
	}
	for (int row = 0; row < height; row++) {
		if (y + row < 0 || y + row >= kHeight)
			continue;
		for (int column = 0; column < width; column++) {
			const byte pixel = pixels[row * width + column];
			if (pixel && x + column >= 0 && x + column < kWidth)
				_currentScreen[(y + row) * kWidth + x + column] = pixel;
		}
	}
}

void Screen::setFocusRectangle(const Common::Rect &rect) {
	_system->setFocusRectangle(rect);
}

void Screen::recreate() {
	const uint32 layerId = Logic::_scriptVariables[LAYER_0_ID];
	if (!layerId)
		return;
	const byte *layer = SkyEngine::fetchItem(layerId);
	if (!layer)
		error("Screen::recreate():\nSkyEngine::fetchItem(Logic::_scriptVariables[LAYER_0_ID](%X)) returned NULL", layerId);
	const uint32 layerSize = SkyEngine::fetchItemSize(layerId);
	Common::StackLock lock(_pictureLock);
	if (!_currentScreen)
		_currentScreen = new byte[kWidth * kHeight]();
	for (int block = 0; block < kGridSize; block++) {
		if (!(_blockGrid[block] & kBlockRebuild))
			continue;
		// The rebuild mark turns into a send mark even when the layer is too short for this block,
		// which then keeps its old pixels. The layer stores its blocks one after another, while
		// the picture is stored in lines, so the copy below spreads a block over kBlockHeight
		// lines.
		_blockGrid[block] = (byte)((_blockGrid[block] & ~kBlockRebuild) | kBlockSend);
		const uint32 from = (uint32)block * kBlockSize;
		if (from + kBlockSize > layerSize)
			continue;
		byte *to = _currentScreen + (block / kGridWidth) * kBlockHeight * kWidth + (block % kGridWidth) * kBlockWidth;
		for (int row = 0; row < kBlockHeight; row++)
			memcpy(to + row * kWidth, layer + from + row * kBlockWidth, kBlockWidth);
	}
}

// Calls visit for the objects named in a list of ids. 0 ends the list; 0xFFFF means that the next
// word is the id of the list to go on with, from its start. Ids without a compact are passed over.
template<class Visit> void Screen::forEachListedObject(uint16 listId, Visit visit) {
	const uint16 *list = (const uint16 *)_compacts->compactAt(listId);
	uint32 size = _compacts->compactSize(listId);
	uint32 pos = 0;
	for (uint32 walked = 0; list && walked < kListEntriesPerWalk && pos < size; walked++) {
		const uint16 id = list[pos++];
		if (id == 0)
			return;
		if (id == kListContinues) {
			if (pos >= size)
				return;
			listId = list[pos];
			list = (const uint16 *)_compacts->compactAt(listId);
			size = _compacts->compactSize(listId);
			pos = 0;
			continue;
		}
		if (Compact *object = _compacts->compactAt(id))
			visit(object);
	}
}

template<class Visit> void Screen::forEachDrawList(Visit visit) {
	for (uint16 v = kFirstDrawListVariable; v < kScriptVariableCount && Logic::_scriptVariables[v]; v++)
		visit((uint16)Logic::_scriptVariables[v]);
}

bool Screen::onCurrentScreen(const Compact *object) const {
	return object->screen == Logic::_scriptVariables[SCREEN];
}

// The upper bits of frame are the item and the low six bits the frame within it: 4660 is frame 52
// of item 72. False means that the item is absent or too short for a header.
bool Screen::spriteOf(Compact *object, SpriteItem &sprite) const {
	const uint16 item = object->frame >> 6;
	sprite.data = SkyEngine::fetchItem(item);
	sprite.size = SkyEngine::fetchItemSize(item);
	return sprite.data && sprite.size >= DataFileHeader::kSize;
}

void Screen::drawAllSprites() {
	Common::StackLock lock(_pictureLock);
	if (!_currentScreen)
		return;
	// Background sprites lie at the bottom, sorted ones above them and foreground ones on top. The
	// last are drawn without masking, so the mask layers do not cover them.
	drawSpriteList(ST_BACKGROUND, true);
	drawSortedSprites();
	drawSpriteList(ST_FOREGROUND, false);
}

void Screen::drawSpriteList(uint16 statusBit, bool mask) {
	forEachDrawList([&](uint16 listId) {
		forEachListedObject(listId, [&](Compact *object) {
			if (!(object->status & statusBit) || !onCurrentScreen(object))
				return;
			SpriteItem sprite;
			if (!spriteOf(object, sprite)) {
				debug(9, "Spritedata %d not loaded", object->frame >> 6);
				// With its status cleared the object drops out of later passes too, until its bits
				// are set again.
				object->status = 0;
				return;
			}
			drawSprite(sprite, object);
			if (mask)
				maskSprite();
			// With ST_RECREATE the next recreate puts the background back where the sprite was,
			// which removes it before it is drawn anew. Without the flag the sprite's pixels stay
			// in the picture.
			markSpriteBlocks((object->status & ST_RECREATE) ? (kBlockRebuild | kBlockSend) : kBlockSend);
		});
	});
}

void Screen::drawSortedSprites() {
	forEachDrawList([&](uint16 listId) {
		SortedSprite sorted[kMaxSortedSprites];
		int count = 0;
		bool warned = false;
		forEachListedObject(listId, [&](Compact *object) {
			if (!(object->status & ST_SORT) || !onCurrentScreen(object))
				return;
			SpriteItem sprite;
			if (!spriteOf(object, sprite)) {
				debug(9, "Missing file %d", object->frame >> 6);
				object->status = 0;
				return;
			}
			if (count == kMaxSortedSprites) {
				if (!warned)
					warning("Draw list %04X sorts more than %d sprites; the rest are not drawn", listId, kMaxSortedSprites);
				warned = true;
				return;
			}
			const DataFileHeader header = DataFileHeader::read(sprite.data);
			// The key is the sprite's bottom edge, so sprites that reach lower on the screen are
			// drawn later and cover the others: edges 30, 20 and 25 are drawn as 20, 25, 30. This
			// order holds within one draw list, not across lists.
			sorted[count].key = (uint16)(object->y + header.offsetY + header.height);
			sorted[count].object = object;
			sorted[count].sprite = sprite;
			count++;
		});
		for (int i = 0; i < count - 1; i++) {
			for (int j = i + 1; j < count; j++) {
				if (sorted[j].key < sorted[i].key) {
					const SortedSprite t = sorted[i];
					sorted[i] = sorted[j];
					sorted[j] = t;
				}
			}
		}
		for (int i = 0; i < count; i++) {
			Compact *object = sorted[i].object;
			drawSprite(sorted[i].sprite, object);
			markSpriteBlocks((object->status & ST_RECREATE) ? (kBlockRebuild | kBlockSend) : kBlockSend);
			if (!(object->status & kStatusNoMasking))
				maskSprite();
		}
	});
}

void Screen::drawSprite(const SpriteItem &sprite, Compact *object) {
	// A width of 0 means that nothing was drawn: after an early return markSpriteBlocks and
	// maskSprite find it and leave the previous sprite's area alone.
	_drawW = 0;
	if (!sprite.data) {
		warning("Screen::drawSprite Can't draw sprite. Data %d was not loaded", object->frame >> 6);
		object->status = 0;
		return;
	}
	const DataFileHeader header = DataFileHeader::read(sprite.data);
	const int frameWidth = header.width;
	int w = header.width, h = header.height;
	_skipLeft = _skipRight = 0;
	const uint32 frameStart = DataFileHeader::kSize + (uint32)header.frameSize * (object->frame & (kFramesPerItem - 1));
	// The frame's rows must lie inside the sprite file (summed in 64 bits:
	// a header's sizes alone may pass 32).
	if ((uint64)frameStart + (uint64)frameWidth * h > sprite.size) {
		warning("Sprite %d frame %d lies outside its file", object->frame >> 6, object->frame & (kFramesPerItem - 1));
		return;
	}
	const byte *source = sprite.data + frameStart;

	// Rows above the room are cut by moving source down: with object y 130, no offset and 20 rows,
	// y is -6, so six rows are skipped and 14 are drawn from the top.
	int y = (int16)object->y + header.offsetY - kSpriteOriginY;
	if (y < 0) {
		if (h <= -y)
			return;
		h += y;
		source += -y * frameWidth;
		y = 0;
	} else if (y + h > kRoomHeight) {
		if (h <= y + h - kRoomHeight)
			return;
		h = kRoomHeight - y;
	}
	int x = (int16)object->x + header.offsetX - kSpriteOriginX;
	if (x < 0) {
		if (w <= -x)
			return;
		w += x;
		_skipLeft = -x;
		x = 0;
	} else if (x + w > kWidth) {
		// One column more than the overhang: column 319 stays undrawn.
		const int cut = x + w - kWidth + 1;
		// At x 310 a width of 24 gives a cut of 15, and the 9 columns 310 to 318 are drawn.
		if (w <= cut)
			return;
		w -= cut;
		_skipRight = cut;
	}
	if (h > kRoomHeight || y > kRoomHeight)
		return;
	if (x + w > kWidth || y + h > kRoomHeight) {
		warning("Screen::drawSprite fatal error: got x = %d, y = %d, w = %d, h = %d", x, y, w, h);
		return;
	}

	byte *dest = _currentScreen + y * kWidth + x;
	source += _skipLeft;
	for (int row = 0; row < h; row++) {
		for (int col = 0; col < w; col++) {
			const byte pixel = source[col];
			if (pixel)
				dest[col] = pixel;
		}
		source += frameWidth;
		dest += kWidth;
	}
	// The touched area in blocks, rounded outwards: with blocks 16 wide, x 8 and w 16 touch blocks
	// 0 and 1, and _drawW is (24 + 15) / 16 - 0 = 2.
	_drawX = x / kBlockWidth;
	_drawY = y / kBlockHeight;
	_drawW = (x + w + kBlockWidth - 1) / kBlockWidth - x / kBlockWidth;
	_drawH = (y + h + kBlockHeight - 1) / kBlockHeight - y / kBlockHeight;
}

void Screen::markSpriteBlocks(byte value) {
	if (!_drawW)
		return;
	for (int row = _drawY; row < _drawY + _drawH && row < kGridHeight; row++)
		for (int col = _drawX; col < _drawX + _drawW && col < kGridWidth; col++)
			_blockGrid[row * kGridWidth + col] |= value;
}

// Lets the mask layers cover the sprite just drawn, whose area it takes from drawSprite, so it has
// to run before the next sprite. A layer is tested at the lowest row of blocks the sprite covers;
// where its grid has an entry there, maskColumn works upwards. Where it has none, the column is
// left out and the sprite stays in front of anything higher up.
void Screen::maskSprite() {
	if (!_drawW)
		return;
	for (int layer = 0; layer < 3; layer++) {
		const uint32 layerId = Logic::_scriptVariables[kLayerVariables[layer]];
		const uint32 gridId = Logic::_scriptVariables[kGridVariables[layer]];
		if (!gridId)
			continue;
		const uint16 *grid = (const uint16 *)SkyEngine::fetchItem(gridId);
		const byte *layerData = SkyEngine::fetchItem(layerId);
		if (!grid || !layerData)
			continue;
		const uint32 gridSize = SkyEngine::fetchItemSize(gridId) / 2;
		const uint32 bottomRow = (uint32)(_drawY + _drawH - 1);
		for (int col = _drawX; col < _drawX + _drawW && col < kGridWidth; col++) {
			const uint32 block = bottomRow * kGridWidth + col;
			if (block < gridSize && block < (uint32)kGridSize && READ_LE_UINT16((const byte *)(grid + block)))
				maskColumn(grid, gridSize, block, layerData, SkyEngine::fetchItemSize(layerId));
		}
	}
}

void Screen::maskColumn(const uint16 *grid, uint32 gridSize, uint32 block, const byte *layer, uint32 layerSize) {
	for (int n = 0; n < _drawH; n++) {
		if (block >= gridSize || block >= (uint32)kGridSize)
			return;
		const uint16 word = READ_LE_UINT16((const byte *)(grid + block));
		if (!word)
			return;
		// The top bit means that this block draws nothing but the climb goes on, unlike 0, which
		// ends the column. Other words count the layer's blocks from 1: word 3 starts at 2 *
		// kBlockSize.
		if (!(word & 0x8000)) {
			const uint32 from = (uint32)((word & 0x7FFF) - 1) * kBlockSize;
			if ((word & 0x7FFF) && from + kBlockSize <= layerSize) {
				byte *to = _currentScreen + (block / kGridWidth) * kBlockHeight * kWidth + (block % kGridWidth) * kBlockWidth;
				const byte *src = layer + from;
				for (int row = 0; row < kBlockHeight; row++, to += kWidth, src += kBlockWidth)
					for (int col = 0; col < kBlockWidth; col++)
						if (src[col])
							to[col] = src[col];
			}
		}
		// block is unsigned, so the climb has to stop in the top row before the subtraction would
		// wrap.
		if (block < (uint32)kGridWidth)
			return;
		block -= kGridWidth;
	}
}

void Screen::flip(bool doUpdate) {
	{
		Common::StackLock lock(_pictureLock);
		for (int row = 0; row < kGridHeight && _currentScreen; row++) {
			int col = 0;
			while (col < kGridWidth) {
				if (!(_blockGrid[row * kGridWidth + col] & kBlockSend)) {
					col++;
					continue;
				}
				// Neighbouring marked blocks of a row go out as one rectangle. Only the send mark
				// is cleared, since a rebuild mark has to last until the next recreate.
				const int first = col;
				while (col < kGridWidth && (_blockGrid[row * kGridWidth + col] & kBlockSend)) {
					_blockGrid[row * kGridWidth + col] &= ~kBlockSend;
					col++;
				}
				_system->copyRectToScreen(_currentScreen + row * kBlockHeight * kWidth + first * kBlockWidth, kWidth,
				                          first * kBlockWidth, row * kBlockHeight, (col - first) * kBlockWidth, kBlockHeight);
			}
		}
	}
	if (doUpdate)
		_system->updateScreen();
}

// One bit per cell, 40 cells to a row, highest bit first: cell 33 is bit 0x40000000 of the second
// word and puts a line of 8 pixels at x 264, y 0. The lines go into the picture itself and stay
// until something is drawn over them.
void Screen::showWalkGrid(const uint32 *gridBits) {
	Common::StackLock lock(_pictureLock);
	if (!_currentScreen || !gridBits)
		return;
	for (int cell = 0; cell < 24 * 40; cell++) {
		if (!(gridBits[cell / 32] & (0x80000000u >> (cell % 32))))
			continue;
		memset(_currentScreen + (cell / 40) * 8 * kWidth + (cell % 40) * 8, 255, 8);
	}
	showRoom(_currentScreen);
}

void Screen::playSequence(uint16 fileNr) {
	endSequence();
	byte *data = _disk->loadFile(fileNr);
	if (!data) {
		warning("Screen::playSequence: can't load file nr. %d", fileNr);
		return;
	}
	Common::StackLock lock(_pictureLock);
	// The first byte is the number of frames, and their data starts at position 1. An empty file
	// gives no frames, and the next tick ends the sequence. The buffer now belongs to the
	// sequence, and endSequence frees it.
	_sequence.data = data;
	_sequence.size = _disk->lastFileSize();
	_sequence.position = 1;
	_sequence.delay = kSequenceFrameTicks;
	_sequence.fromItem = false;
	_sequence.framesLeft = _sequence.size ? data[0] : 0;
	_sequence.running = true;
}

void Screen::playSequenceItem(uint16 itemNr) {
	endSequence();
	byte *data = SkyEngine::fetchItem(itemNr);
	if (!data) {
		warning("Screen::playSequenceItem: item %d is not loaded", itemNr);
		return;
	}
	Common::StackLock lock(_pictureLock);
	_sequence.data = data;
	_sequence.size = SkyEngine::fetchItemSize(itemNr);
	_sequence.position = 1;
	_sequence.delay = kSequenceFrameTicks;
	// The item's buffer is only borrowed, so endSequence must not free it.
	_sequence.fromItem = true;
	_sequence.framesLeft = _sequence.size && data[0] ? data[0] - 1 : 0;
	_sequence.running = true;
}

void Screen::discardEvents() {
	Common::Event event;
	Common::EventManager *events = _system->getEventManager();
	while (events && events->pollEvent(event)) {
	}
}

// Relies on onTimerTick to end the sequence; events that arrive meanwhile are thrown away.
void Screen::waitSequenceEnd() {
	while (_sequence.running) {
		_system->delayMillis(20);
		discardEvents();
	}
}

void Screen::abortSequence() {
	_sequence.running = false;
	waitTick();
	waitTick();
	endSequence();
}

// onTimerTick calls this while it holds _pictureLock, so the lock has to let the same thread take
// it twice. With no sequence loaded data is 0 and nothing is freed.
void Screen::endSequence() {
	Common::StackLock lock(_pictureLock);
	_sequence.running = false;
	_sequence.framesLeft = 0;
	if (!_sequence.fromItem)
		delete[] _sequence.data;
	_sequence.data = 0;
	_sequence.size = 0;
	_sequence.position = 0;
}

void Screen::onTimerTick() {
	// Set before the lock is taken, so waitTick gets its tick even while the picture is in use.
	// running is read first without the lock as a shortcut and again under it, as the sequence may
	// have ended in between.
	_gotTick = true;
	if (!_sequence.running)
		return;
	Common::StackLock lock(_pictureLock);
	if (!_sequence.running)
		return;
	if (_sequence.framesLeft && --_sequence.delay == 0) {
		_sequence.delay = kSequenceFrameTicks;
		stepSequence();
	}
	if (_sequence.framesLeft == 0)
		endSequence();
}

// One frame: runs of skipped bytes and of new bytes over the picture; the
// 16 x 16 blocks the new bytes touch are sent.
void Screen::stepSequence() {
	if (!_currentScreen)
		_currentScreen = new byte[kWidth * kHeight]();
	memset(_sequenceBlocks, 0, sizeof(_sequenceBlocks));
	const byte *data = _sequence.data;
	const uint32 size = _sequence.size;
	uint32 &pos = _sequence.position;
	uint32 p = 0;
	bool broken = false;
	// Gives the block at a byte position of the picture. Positions below the last block row are
	// held at the last block, so that the marks stay inside _sequenceBlocks.
	auto blockOf = [](uint32 position) -> uint32 {
		const uint32 index = (position / kSequenceBlockBytes) * kGridWidth + (position % kWidth) / kBlockWidth;
		return index < kSequenceBlockRows * kGridWidth ? index : kSequenceBlockRows * kGridWidth - 1;
	};
	while (p < (uint32)kRoomSize && !broken) {
		byte skip;
		// A skip of 255 says that another skip byte follows: 300 is stored as 255, 45 and exactly
		// 255 as 255, 0. The counts of new bytes below work likewise, each followed by its data.
		do {
			if (pos >= size) {
				broken = true;
				break;
			}
			skip = data[pos++];
			p += skip;
		} while (skip == 255);
		if (broken)
			break;
		byte count;
		do {
			if (pos >= size) {
				broken = true;
				break;
			}
			count = data[pos++];
			const uint32 first = blockOf(p), last = blockOf(p + count);
			if (last >= first) {
				memset(_sequenceBlocks + first, 1, last - first + 1);
			} else {
				// The run passed the end of a pixel line and stops further left. From 300, 220
				// bytes reach position 520, column 200 of the next line, so blocks 18 to 19 and 0
				// to 12 are marked.
				const uint32 rowEnd = (first / kGridWidth + 1) * kGridWidth;
				memset(_sequenceBlocks + first, 1, rowEnd - first);
				const uint32 rowStart = (last / kGridWidth) * kGridWidth;
				memset(_sequenceBlocks + rowStart, 1, last - rowStart + 1);
			}
			if (count == 0)
				break;
			if (pos + count > size || p + count > (uint32)(kWidth * kHeight)) {
				broken = true;
				break;
			}
			memcpy(_currentScreen + p, data + pos, count);
			pos += count;
			p += count;
		} while (count == 255);
	}
	if (broken) {
		warning("Sequence frame runs past its data; the sequence ends");
		// What was drawn before the break is still sent below; with no frames left, onTimerTick
		// then ends the sequence.
		_sequence.framesLeft = 0;
	}
	for (uint32 row = 0; row < kSequenceBlockRows; row++) {
		uint32 col = 0;
		while (col < (uint32)kGridWidth) {
			if (!_sequenceBlocks[row * kGridWidth + col]) {
				col++;
				continue;
			}
			const uint32 first = col;
			while (col < (uint32)kGridWidth && _sequenceBlocks[row * kGridWidth + col])
				col++;
			_system->copyRectToScreen(_currentScreen + row * 16 * kWidth + first * kBlockWidth, kWidth,
			                          first * kBlockWidth, row * 16, (col - first) * kBlockWidth, 16);
		}
	}
	_system->updateScreen();
	if (_sequence.framesLeft)
		_sequence.framesLeft = _sequence.framesLeft - 1;
}

void Screen::waitTick() {
	// Cleared first, so a tick from before the call does not count. The loop ends only through
	// onTimerTick, so the timer must be running.
	_gotTick = false;
	while (!_gotTick) {
		_system->delayMillis(10);
		discardEvents();
	}
}

} // End of namespace Sky
