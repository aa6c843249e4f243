#ifndef AGI_PICTURE_H
#define AGI_PICTURE_H

// Room pictures: a stream of vector drawing commands that paint the visual
// and the priority layer of the 160x168 picture buffer at once.

#include "common/types.h"

namespace Agi {

class AgiEngine;
class GraphicsManager;

class PictureDecoder {
public:
	PictureDecoder(AgiEngine *vm, GraphicsManager *gfx);

	int decodePicture(int n, int clear);
	int unloadPicture(int n);
	void showPicture();

	// Draws a stream into the buffer (160x168 bytes) with the decoder's
	// rules; decodePicture calls it, and so do the benchmarks.
	void drawStream(uint8 *buffer, const uint8 *data, uint32 length);

private:
	enum { kFillStackSize = 512 };

	void putPixel(int x, int y);
	void drawLine(int x1, int y1, int x2, int y2);
	bool fillTest(int x, int y) const;
	void floodFill(int x, int y);
	void plotPattern(int x, int y);

	int nextByte() { return _pos < _length ? _data[_pos++] : 0xFF; }
	int peekByte() const { return _pos < _length ? _data[_pos] : 0xFF; }

	void drawYCorner();
	void drawXCorner();
	void drawCorner(bool vertical);
	void drawAbsoluteLine();
	void drawRelativeLine();
	void fill();
	void plotWithPen();

	AgiEngine *_vm;
	GraphicsManager *_gfx;
	uint8 *_buffer;
	const uint8 *_data;
	uint32 _length;
	uint32 _pos;
	bool _visualOn;
	bool _priorityOn;
	uint8 _visualColour;
	uint8 _priorityColour;
	uint8 _patternCode;
	uint8 _patternNumber;
	uint16 _fillStack[kFillStackSize];
};

} // End of namespace Agi

#endif
