// The pictures of versions 0 and 1: 8 x 8 cells drawn from a character set,
// each cell with its character, its fourth colour and its mask character;
// the room's tables and an object's are packed in one run-length stream
// each.

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <string.h>

namespace Klerm {

namespace {

const int kCellSize = 8;

// One row of a cell: four pixels of two bits, the leftmost from bits 7
// and 6, each shown twice. Written out, with no look-up per pixel: this
// runs for every row of every strip, and a loop over the pixels cost
// several times as much.
void drawCellRow(byte *row, byte bits, uint32 colors) {
	const byte c0 = twoBitPixelColor(bits, 6, colors), c1 = twoBitPixelColor(bits, 4, colors);
	const byte c2 = twoBitPixelColor(bits, 2, colors), c3 = twoBitPixelColor(bits, 0, colors);
	const byte out[kCellSize] = {c0, c0, c1, c1, c2, c2, c3, c3};
	memcpy(row, out, sizeof(out));
}

} // End of anonymous namespace

void GdiV1::decodeC64Stream(const byte *src, const byte *srcEnd, byte *dst, int size) {
	if (srcEnd - src < 4)
		return;
	byte common[4];
	memcpy(common, src, 4);
	src += 4;
	int written = 0;
	while (written < size && src < srcEnd) {
		const byte b = *src++;
		if (b & 0x80) {
			const byte value = common[(b >> 5) & 3];
			for (int n = (b & 0x1F) + 1; n > 0 && written < size; n--)
				dst[written++] = value;
		} else if (b & 0x40) {
			if (src >= srcEnd)
				return;
			const byte value = *src++;
			for (int n = (b & 0x3F) + 1; n > 0 && written < size; n--)
				dst[written++] = value;
		} else {
			for (int n = b + 1; n > 0 && written < size && src < srcEnd; n--)
				dst[written++] = *src++;
		}
	}
}

void GdiV1::roomChanged(int roomResource) {
	const byte *room = _engine->getResourceAddress(rtRoom, roomResource);
	if (!room)
		return;
	const uint32 size = _engine->getResourceSize(rtRoom, roomResource);
	if (size < 20)
		return;
	const byte *end = room + size;
	auto at = [&](int word) -> const byte * {
		const uint32 offset = READ_LE_UINT16(room + word);
		return offset < size ? room + offset : end;
	};
	for (int i = 0; i < 4; i++)
		_v1.cellColors[i] = room[6 + i];
	decodeC64Stream(at(10), end, _v1.cellCharset, kCharsetSize);
	int cells = room[4] * room[5];
	if (cells > kRoomCellsSize) {
		warning("Room %d has %d cells; only %d are kept", roomResource, cells, kRoomCellsSize);
		cells = kRoomCellsSize;
	}
	decodeC64Stream(at(12), end, _v1.roomCells, cells);
	decodeC64Stream(at(14), end, _v1.roomCellColors, cells);
	decodeC64Stream(at(16), end, _v1.roomMaskCells, cells);
	const byte *mask = at(18);
	if (mask + 2 <= end) {
		int length = READ_LE_UINT16(mask);
		if (length > kMaskCharsetSize) {
			warning("Room %d has a mask character set of %d bytes; only %d are kept", roomResource, length, kMaskCharsetSize);
			length = kMaskCharsetSize;
		}
		decodeC64Stream(mask + 2, end, _v1.maskCharset, length);
	}
	_objectMode = true;
}

void GdiV1::prepareDrawBitmap(const byte *ptr, VirtScreen *, int, int, int width, int height, int, int) {
	if (!_objectMode)
		return;
	_objectColumns = width / kCellSize;
	_objectRows = height / kCellSize;
	int count = _objectColumns * _objectRows * 3;
	if (count > kObjectCellsSize) {
		warning("An object of %d x %d cells is larger than %d bytes of cells", _objectColumns, _objectRows, kObjectCellsSize);
		count = kObjectCellsSize;
	}
	const byte *room = _engine->getResourceAddress(rtRoom, _engine->_roomResource);
	const byte *end = room ? room + _engine->getResourceSize(rtRoom, _engine->_roomResource) : ptr;
	if (ptr < room || ptr >= end)
		end = ptr;
	memset(_v1.objectCells, 0, sizeof(_v1.objectCells));
	decodeC64Stream(ptr, end, _v1.objectCells, count);
}

bool GdiV1::drawStrip(byte *dst, VirtScreen *vs, int, int, int, int height, int stripnr, const byte *, const byte *) {
	const int rows = height / kCellSize;
	const int pitch = vs->pitch;
	for (int y = 0; y < rows; y++) {
		int character;
		if (_objectMode) {
			const int colorAt = (y + _objectRows) * _objectColumns + stripnr;
			const int charAt = y * _objectColumns + stripnr;
			if (stripnr < 0 || stripnr >= _objectColumns || colorAt >= kObjectCellsSize)
				return false;
			_v1.cellColors[3] = _v1.objectCells[colorAt] & 7;
			character = _v1.objectCells[charAt];
		} else {
			const int at = stripnr * rows + y;
			if (stripnr < 0 || at >= kRoomCellsSize)
				return false;
			_v1.cellColors[3] = _v1.roomCellColors[at] & 7;
			if (_roomPalette[0] == 255) {
				_v1.cellColors[2] = _roomPalette[2];
				_v1.cellColors[1] = _roomPalette[1];
			}
			character = _v1.roomCells[at];
		}
		const uint32 colors = READ_LE_UINT32(_v1.cellColors);
		const byte *glyph = _v1.cellCharset + character * kCellSize;
		byte *row = dst + y * kCellSize * pitch;
		for (int i = 0; i < kCellSize; i++, row += pitch)
			drawCellRow(row, glyph[i], colors);
	}
	return false;
}

void GdiV1::decodeMask(int x, int y, int height, int stripnr, int, const byte *const *, const byte *const *, bool, byte) {
	const int rows = height / kCellSize;
	// The mask buffer's column looked up once, at the first row written,
	// from the first row at or below the buffer's top: a look-up for each
	// of the strip's rows cost more than the writing.
	const int firstRow = y < 0 ? -y : 0;
	byte *column = nullptr;
	int columnRows = 0;
	bool lookedUp = false;
	const int maskPitch = _numStrips;
	for (int r = 0; r < rows; r++) {
		int character;
		if (_objectMode) {
			const int at = (r + 2 * _objectRows) * _objectColumns + stripnr;
			if (stripnr < 0 || stripnr >= _objectColumns || at >= kObjectCellsSize)
				return;
			character = _v1.objectCells[at];
		} else {
			const int at = stripnr * rows + r;
			if (stripnr < 0 || at >= kRoomCellsSize)
				return;
			character = _v1.roomMaskCells[at];
		}
		if (!lookedUp) {
			column = maskColumnIn(_engine->getResourceAddress(rtBuffer, kZBufferIndex), x, y + firstRow, 1, &columnRows);
			lookedUp = true;
		}
		const byte *glyph = _v1.maskCharset + character * kCellSize;
		for (int i = 0; i < kCellSize; i++) {
			const int k = r * kCellSize + i - firstRow;
			if (k >= 0 && k < columnRows && character * kCellSize + i < kMaskCharsetSize)
				column[k * maskPitch] = glyph[i] ^ 0xFF;
		}
	}
}

} // End of namespace Klerm
