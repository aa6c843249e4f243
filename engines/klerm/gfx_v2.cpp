// The pictures of version 2: one run-length stream for the whole picture,
// column by column, then the mask's stream. A table of where the streams
// stand at each 8-pixel column lets any strip of the room be drawn alone.

#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <string.h>

namespace Klerm {

namespace {

struct StreamReader {
	const byte *pos, *start, *end;
	// Past the end the stream reads as zeros.
	byte next() { return pos < end ? *pos++ : 0; }
	int32 offset() const { return (int32)(pos - start); }
};

const int kMaxObjectRows = 128;

} // End of anonymous namespace

void GdiV2::roomChanged(int roomResource) {
	const byte *room = _engine->getResourceAddress(rtRoom, roomResource);
	if (!room || !_engine->_roomImageOffset)
		return;
	const uint32 size = _engine->getResourceSize(rtRoom, roomResource);
	if (!roomStripTable)
		roomStripTable = new StripTable;
	memset(roomStripTable, 0, sizeof(*roomStripTable));
	StripTable &t = *roomStripTable;

	const byte *src = room + _engine->_roomImageOffset;
	StreamReader in = {src, src, room + size};
	const int width = _engine->_roomWidth, height = _engine->_roomHeight;
	int32 run = 1, color = 0;
	for (int x = 0; x < width; x++) {
		if ((x & 7) == 0) {
			if (!(x / 8 < kMaxStripColumns))
				error("Assertion failed x / 8 < 160");
			t.offsets[x / 8] = in.offset();
			t.runs[x / 8] = run;
			t.colors[x / 8] = color;
		}
		// The column's runs, a run at a time: one that goes past the
		// column's end goes on in the next, and one of 0 or less never ends.
		for (int y = 0; y < height;) {
			const int left = height - y;
			if (run <= 0 || run > left) {
				run -= left;
				break;
			}
			y += run;
			const byte d = in.next();
			run = (d & 0x80) ? (d & 0x7F) : (d >> 4);
			if (run == 0)
				run = in.next();
			color = d & 0x0F;
		}
	}

	// The mask follows: runs counted in bytes of one row of a column.
	const int columns = width / 8;
	int x = 0, y = height;
	while (x < columns && height > 0) {
		const byte length = in.next();
		const bool repeated = (length & 0x80) != 0;
		int count = length & 0x7F;
		// A length of 0 goes on until the table is complete.
		const bool endless = count == 0;
		const int32 valueOffset = in.offset();
		if (repeated)
			in.next();
		while ((endless || count-- > 0) && x < columns) {
			const int32 at = repeated ? valueOffset : in.offset();
			if (!repeated)
				in.next();
			if (y == height) {
				if (!(x < kMaxMaskColumns))
					error("Assertion failed x < 120");
				t.maskOffsets[x] = at;
				t.maskRuns[x] = length;
			}
			if (--y == 0) {
				x++;
				y = height;
			}
		}
	}
}

void GdiV2::prepareDrawBitmap(const byte *ptr, VirtScreen *vs, int x, int y, int width, int height, int stripnr,
                              int numstrip) {
	if (!(height <= kMaxObjectRows))
		error("Assertion failed height <= 128");
	const StripTable *table = _objectMode ? 0 : roomStripTable;
	if (!_objectMode && !table)
		return;
	// The stream may run to the end of the room that holds it.
	const byte *room = _engine->getResourceAddress(rtRoom, _engine->_roomResource);
	if (!room)
		return;
	const byte *roomEnd = room + _engine->getResourceSize(rtRoom, _engine->_roomResource);
	if (ptr < room || ptr >= roomEnd)
		return;

	const int left = stripnr * 8, right = left + numstrip * 8;
	byte *const buffer = vs->hasTwoBuffers ? vs->backBuf : vs->pixels;
	const uint32 origin = x * 8 + y * vs->pitch;

	StreamReader in = {ptr, ptr, roomEnd};
	int32 run = 1;
	byte color = 0;
	int column = 0;
	if (table) {
		const int c = CLIP(stripnr, 0, kMaxStripColumns - 1);
		column = c * 8;
		in.pos = ptr + MAX(0, table->offsets[c]);
		run = table->runs[c];
		color = _roomPalette[table->colors[c] & 0x0F];
	}
	byte previous[kMaxObjectRows];
	memset(previous, 0, sizeof(previous));
	bool dither = false;
	// Objects decode their whole width, so that the mask's stream follows.
	const int last = table ? MIN(right, width) : width;
	const int pitch = vs->pitch;
	const uint32 bufferSize = vs->bufferSize;
	for (int X = column; X < last; X++) {
		const bool shown = X >= left && X < right;
		// A run at a time: it covers the pixel it is read at and run - 1
		// after it; one of 0 or less never ends.
		for (int row = 0; row < height;) {
			if (--run == 0) {
				const byte d = in.next();
				dither = (d & 0x80) != 0;
				run = dither ? (d & 0x7F) : (d >> 4);
				color = _roomPalette[d & 0x0F];
				if (run == 0)
					run = in.next();
			}
			const int pixels = run >= 1 ? MIN(run, height - row) : height - row;
			const int end = row + pixels;
			// A dither run repeats the column before.
			if (!dither)
				memset(previous + row, color, pixels);
			if (shown) {
				uint32 at = origin + (X - left) + row * pitch;
				for (int r = row; r < end; r++, at += pitch) {
					if (at < bufferSize)
						buffer[at] = previous[r];
				}
			}
			run -= pixels - 1;
			row = end;
		}
	}

	// The mask: runs of rows, column after column.
	int maskColumn = 0;
	byte length;
	if (table) {
		maskColumn = CLIP(stripnr, 0, kMaxMaskColumns - 1);
		in.pos = ptr + MAX(0, table->maskOffsets[maskColumn]);
		length = (byte)table->maskRuns[maskColumn];
	} else {
		length = in.next();
	}
	int rowsLeft = height;
	// Each column of the mask buffer looked up at its first byte, from the
	// first row at or below the buffer's top: a look-up for every byte cost
	// more than the decoding.
	byte *planes = 0;
	bool planesLookedUp = false;
	const int firstRow = y < 0 ? -y : 0;
	const int maskPitch = _numStrips;
	int lookedUpColumn = -1;
	byte *maskTop = 0;
	int maskRows = 0;
	while (maskColumn < stripnr + numstrip && height > 0) {
		const bool repeated = (length & 0x80) != 0;
		int count = length & 0x7F;
		const bool endless = count == 0;
		const byte value = repeated ? in.next() : 0;
		while ((endless || count-- > 0) && maskColumn < stripnr + numstrip) {
			const byte b = repeated ? value : in.next();
			if (maskColumn >= stripnr) {
				if (!planesLookedUp) {
					planes = _engine->getResourceAddress(rtBuffer, kZBufferIndex);
					planesLookedUp = true;
				}
				if (maskColumn != lookedUpColumn) {
					maskTop = maskColumnIn(planes, x + maskColumn - stripnr, y + firstRow, 1, &maskRows);
					lookedUpColumn = maskColumn;
				}
				const int k = height - rowsLeft - firstRow;
				if (k >= 0 && k < maskRows)
					maskTop[k * maskPitch] = b;
			}
			if (--rowsLeft == 0) {
				maskColumn++;
				rowsLeft = height;
			}
		}
		length = in.next();
	}
}

bool GdiV2::drawStrip(byte *, VirtScreen *, int, int, int, int, int, const byte *, const byte *) {
	return false;
}

void GdiV2::decodeMask(int, int, int, int, int, const byte *const *, const byte *const *, bool, byte) {
}

} // End of namespace Klerm
