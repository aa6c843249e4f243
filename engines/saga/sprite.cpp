/*
 * Loads lists of run-length encoded sprites, scales them down and draws them or tests them for
 * hits. Images are unpacked on loading into pixel blocks owned by their SpriteSet. One scratch
 * buffer serves both the unpacking and the scaling, so a scaled picture lasts until the next load
 * or scaled request. Drawing and hit testing both start from getScaledImage, and the drawing
 * methods then share one clipping loop.
 */
#include "engines/saga/sprite.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "graphics/surface.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

enum {
	kSecondGameArrowSprites = 13,
	kSecondGameReminderSprites = 14,
	// Scales count in 256ths: 128 draws at half size.
	kFullScale = 256
};

} // End of anonymous namespace

// Leaves an empty set, so it may be called again or the set filled anew.
void SpriteSet::freeMem() {
	for (int i = 0; i < count; i++)
		free(images[i].pixels);
	free(images);
	images = 0;
	count = 0;
}

Sprite::Sprite(SagaEngine *vm) : _reminderSet(0), _arrowSet(0), _inventorySet(0), _vm(vm) {
	debug(8, "Initializing sprite subsystem...");
	_spriteContext = _vm->_resource->findContext(kFileTypeResources, 0);
	if (!_spriteContext)
		error("Sprite::Sprite resource context not found");
	// A fixed size that bounds the images: decodeRLEBuffer stops with an error on one with more
	// pixels than this.
	_decodeBufLen = kSpriteDecodeBufferLength;
	_decodeBuf = (byte *)malloc(_decodeBufLen);
	if (!_decodeBuf)
		error("%s Memory allocation error.", "Sprite::Sprite");

	if (_vm->getGameType() == kGameTypeFirst) {
		loadList(_vm->getResourceDescription()->mainSprites, _mainSet);
		// In the first game the three pointers share the main set. They are aliases and own
		// nothing, so the destructor frees the sets themselves and not what these point to.
		_reminderSet = _arrowSet = _inventorySet = &_mainSet;
	} else {
		loadList(kSecondGameArrowSprites, _secondArrowSet);
		loadList(kSecondGameReminderSprites, _secondReminderSet);
		_arrowSet = &_secondArrowSet;
		_reminderSet = &_secondReminderSet;
		_inventorySet = &_mainSet;
	}
}

Sprite::~Sprite() {
	debug(8, "Shutting down sprite subsystem...");
	_mainSet.freeMem();
	_chapterInventorySet.freeMem();
	_secondArrowSet.freeMem();
	_secondReminderSet.freeMem();
	free(_decodeBuf);
}

void Sprite::loadList(int resourceId, SpriteSet &spriteSet) {
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(_spriteContext, resourceId, resource, length);
	loadListData(resource, length, resourceId, spriteSet);
	free(resource);
}

// Appends to the set instead of replacing its contents: a list of 5 loaded into a set of 10 gets
// indices 10 to 14. An empty resource leaves the set unchanged. The data is a 16-bit count, a
// table of offsets, and at each offset a header followed by packed pixels.
void Sprite::loadListData(const byte *resource, size_t length, int resourceId, SpriteSet &spriteSet) {
	if (length == 0)
		return;
	const bool bigHeaders = _vm->getGameType() != kGameTypeFirst || _vm->isMacResources();
	// Second-game and Mac data use 4-byte offsets and 16-bit header fields; the other lists use
	// 2-byte offsets and single bytes.
	const size_t offsetSize = bigHeaders ? 4 : 2;
	const size_t headerSize = bigHeaders ? 8 : 4;
	MemoryReadStreamEndian readS(resource, length, _spriteContext->isBigEndian);
	const int count = length >= 2 ? readS.readUint16() : 0;
	debug(9, "Sprites: %d", count);
	// The whole offset table must lie in the resource: 10 sprites with 4-byte offsets need at
	// least 42 bytes.
	if (2 + count * offsetSize > length)
		error("Sprite::loadList offset exceed");

	const int oldCount = spriteSet.count;
	// Existing images may move, so pointers to SpriteImage entries do not survive a load. The
	// extra byte keeps the size above zero, as realloc to zero bytes may return null.
	SpriteImage *images = (SpriteImage *)realloc(spriteSet.images, (oldCount + count) * sizeof(SpriteImage) + 1);
	if (!images)
		error("%s Memory allocation error.", "Sprite::loadList");
	spriteSet.images = images;
	spriteSet.resourceId = resourceId;

	for (int i = 0; i < count; i++) {
		readS.seek(2 + i * offsetSize);
		const uint32 offset = bigHeaders ? readS.readUint32() : readS.readUint16();
		// The first test guards the subtraction in the second; adding the header size to a huge
		// offset could wrap around instead.
		if (offset >= length || headerSize > length - offset)
			error("Sprite::loadList offset exceed");

		readS.seek(offset);
		SpriteImage &image = images[oldCount + i];
		if (bigHeaders) {
			image.offsetX = readS.readSint16();
			image.offsetY = readS.readSint16();
			image.width = readS.readUint16();
			image.height = readS.readUint16();
		} else {
			// The casts restore the sign of the byte: 0xFB is an offset of -5.
			image.offsetX = (int8)readS.readByte();
			image.offsetY = (int8)readS.readByte();
			image.width = readS.readByte();
			image.height = readS.readByte();
		}
		image.pixels = 0;
		spriteSet.count = oldCount + i;

		const size_t outputLength = (size_t)image.width * image.height;
		const size_t start = offset + headerSize;
		// The packed length is not stored, so the decoder gets the rest of the resource and stops
		// when the image is full.
		decodeRLEBuffer(resource + start, length - start, outputLength);
		image.pixels = (byte *)malloc(outputLength ? outputLength : 1);
		if (!image.pixels)
			error("%s Memory allocation error.", "Sprite::loadList");
		if (_vm->getGameType() == kGameTypeSecond) {
			// The second game stores its images bottom row first.
			for (int row = 0; row < image.height; row++)
				memcpy(image.pixels + row * image.width, _decodeBuf + (image.height - 1 - row) * image.width, image.width);
		} else {
			memcpy(image.pixels, _decodeBuf, outputLength);
		}
		// Counted once its pixels are in place, so that freeMem does not meet an entry without
		// them.
		spriteSet.count = oldCount + i + 1;
	}
}

// The input is a series of groups: a count of transparent pixels, a count of opaque ones, then the
// opaque bytes. For 5 pixels the input 2 3 7 8 9 gives 0 0 7 8 9. Input that ends early leaves the
// rest transparent, and runs that go too far are cut at the last pixel.
void Sprite::decodeRLEBuffer(const byte *input, size_t inputLength, size_t outputLength) {
	if (outputLength > _decodeBufLen)
		error("Sprite::decodeRLEBuffer outLength > _decodeBufLen");
	memset(_decodeBuf, 0, outputLength);
	if (outputLength == 0)
		return;

	const size_t last = outputLength - 1;
	size_t in = 0, out = 0;
	bool full = false;
	while (in < inputLength && out < last && !full) {
		const int transparent = input[in++];
		const int opaque = in < inputLength ? input[in++] : 0;
		// The buffer is already clear: a transparent run only moves on.
		for (int i = 0; i < transparent && !full; i++) {
			if (out == last)
				full = true;
			else
				out++;
		}
		for (int i = 0; i < opaque && in < inputLength && !full; i++) {
			_decodeBuf[out] = input[in++];
			if (out == last)
				full = true;
			else
				out++;
		}
	}
}

// Shrinks by dropping whole rows and columns. The 8-bit accumulators gain 256 - scale at each
// step, and a wrap past 255 drops that row or column. At scale 128 a row of 4 goes 0, 128, 0, 128,
// which drops columns 0 and 2 and keeps 1 and 3.
void Sprite::scaleBuffer(const byte *pixels, int width, int height, int scale) {
	// At scale 0 this wraps to 0 and the image is copied whole; that does no harm, as
	// getScaledImage then reports a size of 0.
	const byte skip = (byte)(kFullScale - scale);
	byte rowAccumulator = 0x80;
	byte *out = _decodeBuf;
	for (int row = 0; row < height; row++, pixels += width) {
		rowAccumulator += skip;
		if (rowAccumulator < skip)
			continue;
		byte columnAccumulator = 0x80;
		for (int column = 0; column < width; column++) {
			*out++ = pixels[column];
			// The pixel is written first and taken back if the column is dropped, so the next one
			// overwrites it.
			columnAccumulator += skip;
			if (columnAccumulator < skip)
				out--;
		}
	}
}

// At full scale and above the pixels are the set's own; below it they lie in the scratch buffer
// and must be used before the next call.
void Sprite::getScaledImage(const SpriteSet &spriteSet, int index, int scale, int &width, int &height,
		int &offsetX, int &offsetY, const byte *&pixels) {
	if (index < 0 || index >= spriteSet.count)
		error("Assertion failed %s (%s, %d)", "spriteList.spriteCount>spriteNumber", "engines/saga/sprite", 0);
	const SpriteImage &image = spriteSet.images[index];
	if (scale >= kFullScale) {
		width = image.width;
		height = image.height;
		offsetX = image.offsetX;
		offsetY = image.offsetY;
		pixels = image.pixels;
		return;
	}
	offsetX = (image.offsetX * scale) >> 8;
	offsetY = (image.offsetY * scale) >> 8;
	// A scale of 0 or less leaves nothing to draw.
	width = MAX(0, (image.width * scale + 127) >> 8);
	// Adding 127 matches the starting value of 128 in scaleBuffer, so the size equals the rows and
	// columns kept there: 3 at scale 128 gives 511 >> 8 = 1. Another rounding would slant the
	// picture.
	height = MAX(0, (image.height * scale + 127) >> 8);
	scaleBuffer(image.pixels, image.width, image.height, scale);
	pixels = _decodeBuf;
}

void Sprite::drawClipped(Graphics::Surface &surface, const Common::Rect &clipRect, int x, int y, int width,
		int height, const byte *pixels, int depth, const DepthMask *mask) {
	const DisplayLayout &display = _vm->getDisplayInfo();
	const int limitWidth = MIN<int>(surface.w, display.logicalWidth);
	const int limitHeight = MIN<int>(surface.h, display.logicalHeight);
	if (!clipRect.isValidRect() || clipRect.left < 0 || clipRect.top < 0 || clipRect.right > limitWidth ||
			clipRect.bottom > limitHeight || surface.bytesPerPixel != 1)
		error("Assertion failed %s (%s, %d)", "clipRect within the display", "engines/saga/sprite", 0);

	// Turns the clip rectangle into sprite coordinates: with x at -3 and a clip edge at 0, drawing
	// starts at column 3. A sprite wholly outside gives an empty range and draws nothing.
	const int firstRow = MAX(0, clipRect.top - y), endRow = MIN(height, clipRect.bottom - y);
	const int firstColumn = MAX(0, clipRect.left - x), endColumn = MIN(width, clipRect.right - x);
	for (int row = firstRow; row < endRow; row++) {
		const byte *source = pixels + row * width;
		byte *destination = static_cast<byte *>(surface.getBasePtr(0, y + row));
		for (int column = firstColumn; column < endColumn; column++) {
			const byte pixel = source[column];
			// Colour 0 is transparent, as in the cleared runs of the decoder.
			if (!pixel)
				continue;
			const int screenX = x + column, screenY = y + row;
			// The low four bits of the mask hold the depth, and a value up to the sprite's own
			// hides the pixel: at depth 3 a mask byte of 0x12 hides it and 0x15 does not. Pixels
			// beyond the mask's edges are drawn.
			if (mask && screenX < mask->width && screenY < mask->height &&
					(mask->data[screenY * mask->width + screenX] & 0x0F) <= depth)
				continue;
			destination[screenX] = pixel;
		}
	}
}

void Sprite::drawAt(Graphics::Surface &surface, const Common::Rect &clipRect, const SpriteSet &spriteSet,
		int index, const Common::Point &point, int scale) {
	// Without a mask the depth has no effect.
	drawBehindMask(surface, clipRect, spriteSet, index, point, scale, 0, 0);
}

void Sprite::drawBehindMask(Graphics::Surface &surface, const Common::Rect &clipRect, const SpriteSet &spriteSet,
		int index, const Common::Point &point, int scale, int depth, const DepthMask *mask) {
	int width, height, offsetX, offsetY;
	const byte *pixels;
	getScaledImage(spriteSet, index, scale, width, height, offsetX, offsetY, pixels);
	if (mask) {
		// Occluded drawing intersects the sprite's rectangle with the clip rectangle.
		const Common::Rect spriteRect(point.x + offsetX, point.y + offsetY, point.x + offsetX + width,
			point.y + offsetY + height);
		if (!clipRect.isValidRect() || !spriteRect.isValidRect())
			error("Assertion failed %s (%s, %d)", "isValidRect()", "engines/saga/sprite", __LINE__);
	}
	drawClipped(surface, clipRect, point.x + offsetX, point.y + offsetY, width, height, pixels, depth, mask);
}

void Sprite::drawCentred(Graphics::Surface &surface, const Common::Rect &clipRect, const SpriteSet &spriteSet,
		int index, const Common::Rect &rect, int scale) {
	int width, height, offsetX, offsetY;
	const byte *pixels;
	getScaledImage(spriteSet, index, scale, width, height, offsetX, offsetY, pixels);
	// A sprite of 30 in a rectangle of 50 starts 10 in, plus its own offset. One wider than the
	// rectangle starts at the left edge instead of spilling out on both sides.
	const int x = rect.left + offsetX + MAX(0, (rect.width() - width) / 2);
	const int y = rect.top + offsetY + MAX(0, (rect.height() - height) / 2);
	drawClipped(surface, clipRect, x, y, width, height, pixels, 0, 0);
}

// Uses the same scaling and offsets as drawing, so a hit matches the picture at that scale.
// Clipping and depth masks are not considered, so a hidden pixel still counts.
bool Sprite::isOpaqueAt(const SpriteSet &spriteSet, int index, const Common::Point &point, int scale,
		const Common::Point &testPoint) {
	int width, height, offsetX, offsetY;
	const byte *pixels;
	getScaledImage(spriteSet, index, scale, width, height, offsetX, offsetY, pixels);
	const int column = testPoint.x - (point.x + offsetX);
	const int row = testPoint.y - (point.y + offsetY);
	if (column < 0 || row < 0 || column >= width || row >= height)
		return false;
	return pixels[row * width + column] != 0;
}

} // End of namespace Saga
