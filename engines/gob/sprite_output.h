#ifndef GOB_SPRITE_OUTPUT_H
#define GOB_SPRITE_OUTPUT_H

#include "common/util.h"
#include "engines/gob/video.h"

#include <string.h>

namespace Gob {

// Where a packed sprite's decoder puts its pixels: left to right from
// (x, y), width pixels a row, height rows. Pixels outside the surface are
// counted but not written.
class SpriteOutput {
public:
	SpriteOutput(SurfaceDesc *dest, int16 width, int16 height, int16 x, int16 y, bool transparent)
		: _dest(dest->_vidMem), _destWidth(dest->_width), _destHeight(dest->_height), _width(width),
		  _x(x), _col(0), _row(y), _lastRow(y + height), _transparent(transparent) {}

	bool done() const { return _width <= 0 || _row >= _lastRow; }

	// False once the last row is complete.
	bool put(byte pixel) {
		const int px = _x + _col;
		if (px >= 0 && px < _destWidth && _row >= 0 && _row < _destHeight && (pixel || !_transparent))
			_dest[_row * _destWidth + px] = pixel;
		if (++_col == _width) {
			_col = 0;
			_row++;
		}
		return _row < _lastRow;
	}

	// put for each of count pixels in turn, a row's part at a time.
	bool putRun(const byte *pixels, uint32 count) {
		while (count > 0 && _row < _lastRow) {
			const int span = (int)MIN<uint32>(count, (uint32)(_width - _col));
			const int px = _x + _col;
			if (_row >= 0 && _row < _destHeight) {
				// The part of the span on the surface.
				const int from = MAX(0, -px), to = MIN(span, _destWidth - px);
				if (from < to) {
					byte *d = _dest + _row * _destWidth + px;
					if (_transparent) {
						for (int i = from; i < to; i++)
							d[i] = pixels[i] ? pixels[i] : d[i];
					} else {
						memcpy(d + from, pixels + from, to - from);
					}
				}
			}
			pixels += span;
			count -= span;
			_col += span;
			if (_col == _width) {
				_col = 0;
				_row++;
			}
		}
		return _row < _lastRow;
	}

	// Moves on by count pixels without drawing them.
	void skip(uint32 count) {
		const uint32 at = (uint32)_col + count;
		_row += (int)(at / (uint32)_width);
		_col = (int)(at % (uint32)_width);
	}

	// The pixels still to come before the last row is complete.
	uint32 pixelsLeft() const { return done() ? 0 : (uint32)(_lastRow - _row) * _width - _col; }

private:
	byte *_dest;
	int _destWidth;
	int _destHeight;
	int _width;
	int _x;
	int _col;
	int _row;
	int _lastRow;
	bool _transparent;
};

enum {
	kSpriteWindowFill = 4078,
	kSpriteLongWindowFill = 273,
	kSpriteHeaderSize = 7
};

} // End of namespace Gob

#endif
