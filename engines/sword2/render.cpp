// The location's layers cut into 64 x 64 blocks, drawn with parallax
// scrolling; the timing of the frames between two game cycles, which moves
// the view smoothly; and the primitives that put pixels on the screen.

#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sword2.h"
#include "graphics/surface.h"

#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/render";

// Comparing the run with itself shifted by one byte shows that each byte equals its neighbour; as
// the first is zero, all are.
bool isAllZero(const byte *bytes, size_t count) {
	return count == 0 || (bytes[0] == 0 && memcmp(bytes, bytes + 1, count - 1) == 0);
}

// Decodes a parallax image into buf (row stride w); false when its lines or
// packets point outside the image's bytes.
bool decodeParallax(const byte *image, uint32 size, uint16 w, uint16 h, byte *buf) {
	// After the 4-byte size header comes a table of one 32-bit offset per line, counted from the
	// start of the image. An offset of zero means an empty line, which keeps the zeros already in
	// buf.
	for (uint32 y = 0; y < h; y++) {
		const uint32 lineAt = READ_LE_UINT32(image + 4 + 4 * y);
		if (!lineAt)
			continue;
		// The first test keeps the subtraction in the second from wrapping; four bytes are needed
		// for the line's packet count and start column.
		if (lineAt > size || size - lineAt < 4)
			return false;
		const byte *line = image + lineAt;
		const byte *end = image + size;
		uint16 packets = READ_LE_UINT16(line);
		uint32 x = READ_LE_UINT16(line + 2);
		const byte *p = line + 4;
		byte *row = buf + y * w;
		// A packet count of zero marks an uncompressed line of w plain bytes.
		if (packets == 0) {
			if ((uint32)(end - p) < w)
				return false;
			memcpy(row, p, w);
			continue;
		}
		// Packets alternate between copying and skipping, beginning with a copy. With x = 5 and
		// counts 10, 3, 4, columns 5 to 14 are copied, 15 to 17 stay zero and 18 to 21 are copied.
		// A skip has no bytes after its count.
		bool copy = true;
		while (packets--) {
			if (p >= end)
				return false;
			const uint8 count = *p++;
			if (copy) {
				if ((uint32)(end - p) < count || x + count > w)
					return false;
				memcpy(row + x, p, count);
				p += count;
			}
			x += count;
			copy = !copy;
		}
	}
	return true;
}

// Adapter for Graphics::plotLine, which hands back the Screen as an untyped pointer.
void plotPoint(int x, int y, int colour, void *screen) {
	((Screen *)screen)->plotLocationPixel(x, y, (uint8)colour);
}

} // End of anonymous namespace

// Each call fills slot _layer and moves on to the next, so layers must arrive in order. A missing
// or unusable image still uses up its slot, which keeps the later layers at their own numbers with
// a null block table.
int32 Screen::initialiseBackgroundLayer(const byte *image, uint32 size) {
	debug(2, "initialiseBackgroundLayer");
	SWORD2_ASSERT(_layer < MAXLAYERS, kFile);
	if (!image) {
		_layer++;
		return DRAW_OK;
	}
	if (size < 4) {
		warning("Layer %d of the location has no header", _layer);
		_layer++;
		return DRAW_OK;
	}
	const uint16 w = READ_LE_UINT16(image), h = READ_LE_UINT16(image + 2);
	// Rounds up, so a width of 650 gives 11 columns, the last with only 10 pixels of the image.
	const int columns = (w + BLOCK_SIZE - 1) / BLOCK_SIZE, rows = (h + BLOCK_SIZE - 1) / BLOCK_SIZE;
	// The block counts are bytes: a layer of more than 255 block columns or
	// rows cannot be stored, and its line table must lie in its bytes.
	if (columns > 255 || rows > 255 || size - 4 < 4u * h) {
		warning("Layer %d of the location (%dx%d) does not fit its %u bytes", _layer, w, h, size);
		_layer++;
		return DRAW_OK;
	}
	_blockColumns[_layer] = (uint8)columns;
	_blockRows[_layer] = (uint8)rows;
	// The extra element keeps the request above zero bytes for an empty layer, as calloc may
	// return null for zero and that would pass for a lack of memory.
	_layerBlocks[_layer] = (LayerBlock **)calloc(columns * rows + 1, sizeof(LayerBlock *));
	if (!_layerBlocks[_layer])
		return DRAW_NO_MEMORY;
	// The blocks read 64 bytes from each of their rows, past the image's
	// right edge into the next row: the work buffer holds whole blocks.
	byte *work = (byte *)calloc((size_t)columns * rows * BLOCK_BYTES + 1, 1);
	if (!work)
		return DRAW_NO_MEMORY;
	// Damaged data is not fatal: the lines decoded so far are kept and the rest stay transparent.
	if (!decodeParallax(image, size, w, h, work))
		warning("Layer %d of the location has lines outside its data", _layer);

	for (int i = 0; i < columns * rows; i++) {
		const int left = (i % columns) * BLOCK_SIZE, top = (i / columns) * BLOCK_SIZE;
		bool hasData = false, hasHoles = false;
		const size_t width = (size_t)MIN((int)BLOCK_SIZE, w - left);
		// Only pixels inside the image count, not the padding of edge blocks, and the scan stops
		// once both answers are known.
		for (int y = top; y < top + BLOCK_SIZE && y < h && !(hasData && hasHoles); y++) {
			const byte *row = work + (size_t)y * w + left;
			hasHoles = hasHoles || memchr(row, 0, width) != nullptr;
			hasData = hasData || !isAllZero(row, width);
		}
		// A wholly transparent block keeps its null entry, which drawParallaxLayer passes over.
		if (!hasData)
			continue;
		LayerBlock *block = (LayerBlock *)malloc(sizeof(LayerBlock));
		if (!block) {
			free(work);
			return DRAW_NO_MEMORY;
		}
		for (int y = 0; y < BLOCK_SIZE; y++)
			memcpy(block->data + y * BLOCK_SIZE, work + (size_t)(top + y) * w + left, BLOCK_SIZE);
		block->hasHoles = hasHoles;
		_layerBlocks[_layer][i] = block;
	}
	free(work);
	_layer++;
	return DRAW_OK;
}

// Frees the blocks before the table that points to them and clears both, so a repeated call finds
// nothing to free. Resetting _layer lets the next location start at slot 0.
void Screen::CloseBackgroundLayer() {
	debug(2, "CloseBackgroundLayer");
	for (int l = 0; l < MAXLAYERS; l++) {
		if (!_layerBlocks[l])
			continue;
		for (int i = 0; i < _blockColumns[l] * _blockRows[l]; i++)
			free(_layerBlocks[l][i]);
		free(_layerBlocks[l]);
		_layerBlocks[l] = nullptr;
		_blockColumns[l] = _blockRows[l] = 0;
	}
	_layer = 0;
}

void Screen::drawParallaxLayer(const byte *image, uint32 size, int layerNo) {
	if (size < 4 || !_layerBlocks[layerNo])
		return;
	const int w = READ_LE_UINT16(image), h = READ_LE_UINT16(image + 2);
	int x = 0, y = 0;
	// Scales the scroll so that the layer reaches its far edge when the location does. With a
	// location of 1280, a screen of 640 and a layer of 960, a view at 320 puts the layer at 320 *
	// 320 / 640 = 160. A location no wider than the screen would divide by zero, so the offset
	// stays 0.
	if (_locationWidth != _screenWidth)
		x = _viewX * (w - _screenWidth) / (_locationWidth - _screenWidth);
	if (_locationHeight != _screenHeight - 2 * MENU_BAND)
		y = _viewY * (h - (_screenHeight - 2 * MENU_BAND)) / (_locationHeight - (_screenHeight - 2 * MENU_BAND));
	const Common::Rect clip(0, MENU_BAND, _screenWidth, _screenHeight - MENU_BAND);
	for (int row = 0; row < _blockRows[layerNo]; row++) {
		for (int col = 0; col < _blockColumns[layerNo]; col++) {
			const LayerBlock *block = _layerBlocks[layerNo][row * _blockColumns[layerNo] + col];
			if (!block)
				continue;
			const int left = BLOCK_SIZE * col - x, top = BLOCK_SIZE * row - y + MENU_BAND;
			drawBlock(block, Common::Rect(left, top, left + BLOCK_SIZE, top + BLOCK_SIZE), clip);
		}
	}
	// The distance between location and layer coordinates for the layer just drawn, 160 in the
	// example above: adding it to a layer position gives the location position. Each drawn layer
	// overwrites it.
	_layerViewX = (int16)(_viewX - x);
	_layerViewY = (int16)(_viewY - y);
}

void Screen::drawBlock(const LayerBlock *block, const Common::Rect &rect, const Common::Rect &clip) {
	// Right and bottom edges are exclusive, so blocks that merely touch the clip area are dropped
	// too.
	if (rect.left >= clip.right || rect.right <= clip.left || rect.top >= clip.bottom || rect.bottom <= clip.top)
		return;
	const int left = MAX<int>(rect.left, clip.left), right = MIN<int>(rect.right, clip.right);
	const int top = MAX<int>(rect.top, clip.top), bottom = MIN<int>(rect.bottom, clip.bottom);
	// Skips the clipped part of the source: a block starting at -10 is read from its column 10.
	const byte *src = block->data + (top - rect.top) * BLOCK_SIZE + (left - rect.left);
	byte *dst = _pixels + top * _screenWidth + left;
	const int width = right - left;
	for (int y = top; y < bottom; y++) {
		// Colour 0 is transparent, so blocks with holes are tested pixel by pixel, while the
		// others are copied in whole rows.
		if (block->hasHoles) {
			for (int i = 0; i < width; i++)
				if (src[i])
					dst[i] = src[i];
		} else {
			memcpy(dst, src, width);
		}
		src += BLOCK_SIZE;
		dst += _screenWidth;
	}
	// markCells takes inclusive corners, hence the -1.
	markCells(left, top, right - 1, bottom - 1);
}

void Screen::setLocationSize(uint16 width, uint16 height) {
	_locationWidth = width;
	_locationHeight = height;
	_fullRedraw = true;
}

void Screen::resetView() {
	_layerViewX = _layerViewY = 0;
	_viewX = _viewY = 0;
}

// Sets only the destination; beginFrame and endFrame move the view towards it.
void Screen::setScrollGoal(int16 x, int16 y) {
	_viewTargetX = x;
	_viewTargetY = y;
}

void Screen::beginGameCycle() {
	_cycleStartMs = (int32)_vm->getMillis();
	_cycleEndMs = _cycleStartMs + 1000 / _vm->cyclesPerSecond();
}

void Screen::interpolateView() {
	const int32 span = _cycleEndMs - _cycleStartMs;
	// Adds the average drawing time, so the position suits the moment the frame is finished rather
	// than the moment it is begun. Going from 0 to 24 in an 80 ms cycle, 20 ms gives 6.
	const int32 elapsed = _frameStartMs - _cycleStartMs + _averageRenderMs;
	if (span <= 0) {
		_viewX = _viewTargetX;
		_viewY = _viewTargetY;
		return;
	}
	_viewX = (int16)(_viewStartX + (_viewTargetX - _viewStartX) * elapsed / span);
	_viewY = (int16)(_viewStartY + (_viewTargetY - _viewStartY) * elapsed / span);
}

// Fixes the start of this cycle's scroll. If even one average frame would end after the cycle, the
// view jumps straight to its target and endFrame starts a fresh cycle.
void Screen::beginFrame() {
	_viewStartX = _viewX;
	_viewStartY = _viewY;
	_frameStartMs = (int32)_vm->getMillis();
	if (_frameStartMs + _averageRenderMs < _cycleEndMs) {
		interpolateView();
		_renderLate = false;
	} else {
		_viewX = _viewTargetX;
		_viewY = _viewTargetY;
		_renderLate = true;
	}
	if (_viewX != _viewStartX || _viewY != _viewStartY)
		_fullRedraw = true;
	_framesThisCycle = 0;
}

// Returns true when the next game cycle is due, and false when another frame should be drawn at
// the view position set here.
bool Screen::endFrame() {
	const int32 now = (int32)_vm->getMillis();
	_frameTimes[_frameTimeSlot] = now - _frameStartMs;
	_frameTimeSlot = (_frameTimeSlot + 1) % 4;
	// Has to be set before interpolateView below, which measures from it. The closing delay
	// therefore counts towards the next frame's time.
	_frameStartMs = now;
	_averageRenderMs = (_frameTimes[0] + _frameTimes[1] + _frameTimes[2] + _frameTimes[3]) >> 2;
	_framesThisCycle++;

	if (_renderLate) {
		beginGameCycle();
		return true;
	}
	if (now + _averageRenderMs >= _cycleEndMs) {
		// Counts on from the planned end, not from now, so small overruns do not add up; only the
		// late case above restarts the schedule.
		_cycleEndMs += 1000 / _vm->cyclesPerSecond();
		_cycleStartMs = now;
		return true;
	}
	// The scroll is done, so further frames would not move the view, and the rest of the cycle is
	// slept away.
	if (_viewX == _viewTargetX && _viewY == _viewTargetY) {
		_vm->sleepUntil((uint32)_cycleEndMs);
		_cycleStartMs = (int32)_vm->getMillis();
		_cycleEndMs += 1000 / _vm->cyclesPerSecond();
		return true;
	}
	// Within one pixel on both axes the view snaps to the target, since integer division could
	// leave it just short.
	if (ABS(_viewX - _viewTargetX) > 1 || ABS(_viewY - _viewTargetY) > 1) {
		interpolateView();
	} else {
		_viewX = _viewTargetX;
		_viewY = _viewTargetY;
	}
	if (_viewX != _viewStartX || _viewY != _viewStartY)
		_fullRedraw = true;
	_vm->system()->delayMillis(10);
	return false;
}

void Screen::copyToSystem(const Common::Rect &rect) {
	_vm->system()->copyRectToScreen(_pixels + rect.top * _screenWidth + rect.left, _screenWidth, rect.left, rect.top,
	                                rect.width(), rect.height());
}

// Takes location coordinates and drops points outside the view before the menu band is added, so
// nothing is drawn into the bars.
void Screen::plotLocationPixel(int x, int y, uint8 colour) {
	x -= _viewX;
	y -= _viewY;
	if (x < 0 || x >= SCREEN_WIDTH || y < 0 || y >= VIEW_HEIGHT)
		return;
	_pixels[(y + MENU_BAND) * _screenWidth + x] = colour;
	markCells(x, y + MENU_BAND, x, y + MENU_BAND);
}

// The ends may lie outside the view, as plotLocationPixel clips each point by itself.
void Screen::drawLocationLine(int x0, int y0, int x1, int y1, uint8 colour) {
	Graphics::plotLine(x0, y0, x1, y1, colour, plotPoint, this);
}

} // End of namespace Sword2
