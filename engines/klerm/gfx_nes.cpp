// The NES release's tile patterns and palettes: the run-length stream its
// tiles are packed in, and the two costume sets the scripts switch between,
// each with its own sprite tiles and sprite colours.

#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <string.h>

namespace Klerm {

namespace {

// The costume resources of a set: each block of set n is the resource of
// set 0 plus n.
const int kNESCostumeDescriptions = 25;
const int kNESCostumeLengths = 27;
const int kNESCostumeOffsets = 29;
const int kNESCostumeData = 31;
const int kNESCostumeTiles = 33;
const int kNESCostumePalette = 35;
const int kNESCostumeSets = 2;
// The background tiles every room shares; a room's own follow from
// costume 37 + its tile set.
const int kNESCommonTiles = 37;
const int kNESTileBytes = 16;
const int kNESPaletteBytes = 16;

// The resources of the NES release begin with their own 16-bit length.
const uint32 kNESResourceHeader = 2;

// A stream byte with this bit gives literals; without it, one repeated byte.
const byte kNESLiteralRun = 0x80;

// Returns where the stream goes on.
const byte *decodeNESStream(const byte *src, const byte *srcEnd, byte *dst, byte *dstEnd) {
	while (src < srcEnd && dst < dstEnd) {
		const byte code = *src++;
		int count = code & 0x7F;
		if (code & kNESLiteralRun) {
			while (count-- > 0 && src < srcEnd && dst < dstEnd)
				*dst++ = *src++;
		} else {
			if (src >= srcEnd)
				return src;
			const byte value = *src++;
			while (count-- > 0 && dst < dstEnd)
				*dst++ = value;
		}
	}
	return src;
}

// The two bit planes of a tile row side by side, two bits a pixel: bit k of
// plane0 at bit 2k, of plane1 at bit 2k + 1.
uint32 interleaveNESPlanes(byte plane0, byte plane1) {
	uint32 bits = plane0 | ((uint32)plane1 << 16);
	bits = (bits | (bits << 4)) & 0x0F0F0F0F;
	bits = (bits | (bits << 2)) & 0x33333333;
	bits = (bits | (bits << 1)) & 0x55555555;
	return (bits | (bits >> 15)) & 0xFFFF;
}

// One row of a tile's 8 pixels, the leftmost from bit 7. Written out, with
// no look-up per pixel: this runs for every row of every strip, and a loop
// over the pixels cost several times as much.
void drawNESTileRow(byte *row, byte plane0, byte plane1, uint32 colors) {
	const uint32 pixels = interleaveNESPlanes(plane0, plane1);
	const byte out[8] = {twoBitPixelColor(pixels, 14, colors), twoBitPixelColor(pixels, 12, colors),
	                     twoBitPixelColor(pixels, 10, colors), twoBitPixelColor(pixels, 8, colors),
	                     twoBitPixelColor(pixels, 6, colors),  twoBitPixelColor(pixels, 4, colors),
	                     twoBitPixelColor(pixels, 2, colors),  twoBitPixelColor(pixels, 0, colors)};
	memcpy(row, out, sizeof(out));
}

byte exchangeNESColor(byte color) {
	// The engine's NES palette has black at 0 and the ROM's colour 0, a
	// grey, at 29; the ROM's 13 is black too.
	if (color == 0)
		return 29;
	if (color == 13 || color == 29)
		return 0;
	return color;
}

} // End of anonymous namespace

void KlermEngine::decodeNESTiles(const byte *src, uint32 srcSize, byte *dst, byte *dstEnd) {
	// The length, then a tile count the stream does not need.
	if (!src || srcSize < 3)
		return;
	const uint32 length = READ_LE_UINT16(src);
	const byte *end = src + MIN<uint32>(srcSize, kNESResourceHeader + length);
	decodeNESStream(src + 3, end, dst, dstEnd);
}

void KlermEngine::loadNESCostumeSet(int n) {
	if (n < 0 || n >= kNESCostumeSets) {
		warning("NES costume set %d does not exist, set 0 is taken", n);
		n = 0;
	}
	static const int kBlocks[] = {kNESCostumeDescriptions, kNESCostumeLengths, kNESCostumeOffsets, kNESCostumeData,
	                              kNESCostumeTiles, kNESCostumePalette};
	// The other set's blocks may expire; this set's stay where the pointers
	// below find them.
	for (int block : kBlocks) {
		const int other = block + (1 - n);
		if (other < _res->num[rtCostume])
			_res->unlock(rtCostume, other);
	}
	_nesCostumeSet = n;
	uint32 size[ARRAYSIZE(kBlocks)];
	const byte *res[ARRAYSIZE(kBlocks)];
	for (uint i = 0; i < ARRAYSIZE(kBlocks); i++) {
		const int costume = kBlocks[i] + n;
		res[i] = getResourceAddress(rtCostume, costume);
		size[i] = res[i] ? getResourceSize(rtCostume, costume) : 0;
		if (res[i])
			_res->lock(rtCostume, costume);
		else
			warning("NES costume set %d lacks costume %d", n, costume);
	}
	const byte **pointers[] = {&_nesCostumeDescriptions, &_nesCostumeLengths, &_nesCostumeOffsets, &_nesCostumeData};
	for (uint i = 0; i < ARRAYSIZE(pointers); i++)
		*pointers[i] = size[i] >= kNESResourceHeader ? res[i] + kNESResourceHeader : 0;

	// A set of fewer tiles leaves those past its own as they were.
	decodeNESTiles(res[4], size[4], _nesTiles[0], _nesTiles[0] + sizeof(_nesTiles[0]));

	if (size[5] < kNESResourceHeader + kNESPaletteSize) {
		warning("NES costume set %d has no sprite palette", n);
		return;
	}
	for (int i = 0; i < kNESPaletteSize; i++)
		_nesPalette[1][i] = exchangeNESColor(res[5][kNESResourceHeader + i]);
}

void KlermEngine::initNESSpriteTiles() {
	const byte *res = getResourceAddress(rtCostume, kNESCommonTiles);
	if (!res) {
		warning("The NES release lacks costume %d, its common tiles", kNESCommonTiles);
		return;
	}
	const uint32 size = getResourceSize(rtCostume, kNESCommonTiles);
	_nesBaseTiles = size > 2 ? res[2] : 0;
	decodeNESTiles(res, size, _nesTiles[1], _nesTiles[1] + sizeof(_nesTiles[1]));
}

void GdiNES::roomChanged(int roomResource) {
	const byte *room = _engine->getResourceAddress(rtRoom, roomResource);
	if (!room)
		return;
	const uint32 size = _engine->getResourceSize(rtRoom, roomResource);
	if (size < 16)
		return;
	const byte *end = room + size;
	auto at = [&](int word) -> const byte * {
		const uint32 offset = READ_LE_UINT16(room + word);
		return offset < size ? room + offset : end;
	};
	const byte *gfx = at(10);
	if (gfx + 1 + kNESPaletteBytes > end)
		return;
	const int tileset = gfx[0];
	int width = READ_LE_UINT16(room + 4);
	_engine->_nesStartStrip = width < 32 ? (32 - width) >> 1 : 0;
	// The room's own tiles after the common ones.
	const int costume = kNESCommonTiles + tileset;
	const byte *tiles = _engine->getResourceAddress(rtCostume, costume);
	if (tiles) {
		byte *table = _engine->_nesTiles[1];
		_engine->decodeNESTiles(tiles, _engine->getResourceSize(rtCostume, costume), table + _engine->_nesBaseTiles * kNESTileBytes,
		                    table + sizeof(_engine->_nesTiles[1]));
	}
	for (int i = 0; i < kNESPaletteBytes; i++)
		_engine->_nesPalette[0][i] = exchangeNESColor(gfx[1 + i]);
	// Two empty columns each side of the room's.
	if (width + 4 > kTileColumns) {
		warning("NES room %d is %d tiles wide; %d are shown", roomResource, width, kTileColumns - 4);
		width = kTileColumns - 4;
	}
	memset(_nes.nametable, 0, sizeof(_nes.nametable));
	const byte *p = gfx + 1 + kNESPaletteBytes;
	for (int row = 0; row < kTileRows; row++)
		p = decodeNESStream(p, end, &_nes.nametable[row][2], &_nes.nametable[row][2] + width);
	memcpy(_nes.objectNametable, _nes.nametable, sizeof(_nes.nametable));

	// A room of 28 tiles keeps its attributes in every other group of 8.
	memset(_nes.attributes, 0, sizeof(_nes.attributes));
	byte attributes[kAttributeBytes];
	memset(attributes, 0, sizeof(attributes));
	decodeNESStream(at(12), end, attributes, attributes + kAttributeBytes);
	for (int i = 0, pos = 0; i < kAttributeBytes && pos < kAttributeBytes; i++) {
		_nes.attributes[pos++] = attributes[i];
		if (width == 28 && (pos & 7) == 0)
			pos += 8;
	}
	memcpy(_nes.objectAttributes, _nes.attributes, sizeof(_nes.attributes));

	memset(_nes.maskBits, 0, sizeof(_nes.maskBits));
	const byte *mask = at(14);
	const int count = mask < end ? mask[0] : 0;
	_nes.hasMask = count != 0;
	if (_nes.hasMask) {
		if (count != 1)
			debug(0, "NES room %i has irregular mask count %i", _engine->_currentRoom, count);
		int maskWidth = mask + 1 < end ? mask[1] : 0;
		if (maskWidth > kMaskBytesPerRow) {
			warning("NES room %d has a mask %d bytes wide; %d are kept", roomResource, maskWidth, kMaskBytesPerRow);
			maskWidth = kMaskBytesPerRow;
		}
		p = mask + 2;
		for (int row = 0; row < kTileRows; row++)
			p = decodeNESStream(p, end, _nes.maskBits[row], _nes.maskBits[row] + maskWidth);
	}
	memcpy(_nes.objectMaskBits, _nes.maskBits, sizeof(_nes.maskBits));
	_nes.objectColumn = 0;
}

void GdiNES::prepareDrawBitmap(const byte *ptr, VirtScreen *, int x, int y, int width, int height, int stripnr, int) {
	if (!_objectMode)
		return;
	const byte *room = _engine->getResourceAddress(rtRoom, _engine->_roomResource);
	const byte *end = room ? room + _engine->getResourceSize(rtRoom, _engine->_roomResource) : ptr;
	if (ptr < room || ptr >= end)
		return;
	_nes.objectColumn = x - stripnr;
	const int columns = width / 8, rows = height / 8, top = y / 8;
	const int column = _nes.objectColumn + 2;
	const byte *p = ptr;
	for (int row = top; row < top + rows && row < kTileRows; row++) {
		if (column < 0 || column >= kTileColumns)
			break;
		p = decodeNESStream(p, end, &_nes.objectNametable[row][column],
		                    &_nes.objectNametable[row][0] + MIN<int>(kTileColumns, column + columns));
	}
	// Two bits per 2 x 2 tiles, low bits first, a new byte every four; the
	// blocks cover half the height in rows, so an odd last tile row keeps its
	// palette.
	int bits = 0, left = 0;
	for (int row = top; row < top + (rows / 2) * 2; row += 2) {
		for (int c = column; c < column + columns; c += 2) {
			if (left == 0) {
				bits = p < end ? *p++ : 0;
				left = 4;
			}
			const int value = bits & 3;
			bits >>= 2;
			left--;
			if (row < 0 || row >= kTileRows || c < 0 || c >= kTileColumns)
				continue;
			byte &a = _nes.objectAttributes[((row << 2) & 0x30) | ((c >> 2) & 0x0F)];
			const int shift = ((row & 2) ? 4 : 0) + ((c & 2) ? 2 : 0);
			a = (a & ~(3 << shift)) | (value << shift);
		}
	}
	if (!_nes.hasMask || end - p < 4)
		return;
	const int mx = p[0], maskWidth = p[1];
	const byte leftMask = p[2], rightMask = p[3];
	p += 4;
	for (int row = top; row < top + rows && row < kTileRows; row++) {
		for (int i = 0; i < maskWidth; i++) {
			const byte b = p < end ? *p++ : 0;
			if (mx + i < 0 || mx + i >= kMaskBytesPerRow)
				continue;
			byte &m = _nes.objectMaskBits[row][mx + i];
			if (i == 0)
				m = (m & leftMask) | b;
			else if (i == maskWidth - 1)
				m = (m & rightMask) | b;
			else
				m = b;
		}
	}
}

bool GdiNES::drawStrip(byte *dst, VirtScreen *vs, int roomStrip, int y, int, int height, int stripnr, const byte *,
                       const byte *) {
	const int x = stripnr + 2 + (_objectMode ? _nes.objectColumn : 0);
	if (x < 0 || x >= kTileColumns) {
		debug(0, "NES tried to render invalid strip %i", stripnr);
		return false;
	}
	const byte (*names)[kTileColumns] = _objectMode ? _nes.objectNametable : _nes.nametable;
	const byte *attributes = _objectMode ? _nes.objectAttributes : _nes.attributes;
	const int first = y / 8;
	int maskRows;
	byte *const maskTop = getMaskColumn(roomStrip, first * 8, 1, &maskRows);
	// Taken out of the loops: each look-up through the engine or the
	// screen costs more under checks than a row's pixels.
	const byte *const tiles = _engine->_nesTiles[1];
	const byte *const palettes = _engine->_nesPalette[0];
	const int pitch = vs->pitch, maskPitch = _numStrips;
	const int end = MIN<int>(first + height / 8, kTileRows);
	byte *row = dst;
	int maskRow = 0;
	for (int r = first; r < end; r++) {
		const int shift = ((r & 2) << 1) | (x & 2);
		const int palette = (attributes[((r << 2) & 0x30) | ((x >> 2) & 0x0F)] >> shift) & 3;
		const byte *tile = tiles + names[r][x] * kNESTileBytes;
		const uint32 colors = READ_LE_UINT32(palettes + (palette << 2));
		for (int i = 0; i < 8; i++, maskRow++, row += pitch) {
			const byte c0 = tile[i], c1 = tile[i + 8];
			drawNESTileRow(row, c0, c1, colors);
			if (maskRow < maskRows)
				maskTop[maskRow * maskPitch] = c0 | c1;
		}
	}
	return false;
}

void GdiNES::decodeMask(int roomStrip, int y, int height, int stripnr, int, const byte *const *, const byte *const *, bool,
                        byte) {
	const int x = stripnr + (_objectMode ? _nes.objectColumn : 0);
	if (x < 0 || x >= kTileColumns) {
		debug(0, "NES tried to mask invalid strip %i", stripnr);
		return;
	}
	const byte (*bits)[kMaskBytesPerRow] = _objectMode ? _nes.objectMaskBits : _nes.maskBits;
	const int first = y / 8;
	int maskRows;
	byte *const maskTop = getMaskColumn(roomStrip, first * 8, 1, &maskRows);
	const bool hasMask = _nes.hasMask;
	const int maskPitch = _numStrips;
	const int end = MIN<int>(first + height / 8, kTileRows);
	for (int r = first; r < end; r++) {
		if (hasMask && (x >> 3) < kMaskBytesPerRow && (bits[r][x >> 3] & (1 << (x & 7))))
			continue;
		// The tile's rows that lie inside the buffer.
		const int top = (r - first) * 8, bottom = MIN(top + 8, maskRows);
		for (int maskRow = top; maskRow < bottom; maskRow++)
			maskTop[maskRow * maskPitch] = 0;
	}
}

} // End of namespace Klerm
