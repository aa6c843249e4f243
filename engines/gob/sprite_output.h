#ifndef GOB_SPRITE_OUTPUT_H
#define GOB_SPRITE_OUTPUT_H

#include "engines/gob/video.h"

namespace Gob {

// Where a packed sprite's decoder puts its pixels: left to right from
// (x, y), width pixels a row, height rows. Pixels outside the surface are
// counted but not written.
class SpriteOutput {
public:
	SpriteOutput(SurfaceDesc *dest, int16 width, int16 height, int16 x, int16 y, bool transparent)
		: _dest(dest->_vidMem), _destWidth(dest->_width), _destHeight(dest->_height), _width(width),
		  _height(height), _x(x), _col(0), _row(y), _lastRow(y + height), _transparent(transparent) {}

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

private:
	byte *_dest;
	int _destWidth;
	int _destHeight;
	int _width;
	int _height;
	int _x;
	int _col;
	int _row;
	int _lastRow;
	bool _transparent;
};

enum {
	kSpriteWindowSize = 4096,
	kSpriteWindowMask = kSpriteWindowSize - 1,
	kSpriteWindowFill = 4078,
	kSpriteLongWindowFill = 273,
	kSpriteHeaderSize = 7
};

} // End of namespace Gob

#endif
