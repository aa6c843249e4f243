/*
 * Plays WSA animations by keeping the packed deltas in memory and applying them to a picture held
 * in an offscreen buffer or on the page itself. Two open methods parse the two header layouts and
 * pass the result to openWith, which copies the frames and unpacks frame 0 into _deltaBuffer. The
 * first displayFrame applies that waiting delta if there is one; after that, stepTo walks from
 * _currentFrame and calls the virtual processFrame for each delta on the way. _deltaBuffer is
 * shared, so its content lasts only until the next processFrame. The Amiga class puts a planar
 * conversion between unpacking and drawing.
 */
#include "engines/kyra/wsamovie.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	kV1HeaderSize = 8,
	kV2HeaderSize = 14,
	kWsaPaletteSize = 768,
	kFileHasPalette = 1 << 0,
	kFileXorFirstFrame = 1 << 1,
	kCountBit = 0x8000,
	// WSA option of the later games: decode straight onto the page.
	kDecodeOntoPage = 1 << 1
};

} // End of anonymous namespace

WSAMovieV1::WSAMovieV1(KyraEngine *vm)
	: Movie(vm), _currentFrame(0), _numFrames(0), _width(0), _height(0), _flags(0), _deltaBuffer(0), _deltaBufferSize(0),
	  _offscreenBuffer(0), _frameOffsTable(0), _frameData(0), _frameDataSize(0), _targetSize(0) {
}

WSAMovieV1::~WSAMovieV1() {
	close();
}

int WSAMovieV1::open(const char *filename, int offscreenDecode, uint8 *palette) {
	debugChannel(9, kDebugMovie, "WSAMovieV1::open('%s', %d, %p)", filename, offscreenDecode, (void *)palette);
	close();
	uint32 fileSize = 0;
	uint8 *file = _vm->resource()->fileData(filename, &fileSize);
	if (!file)
		return 0;
	// The later format has a flags word after the common fields, which moves the frame table from
	// byte 8 to byte 10.
	const bool laterFormat = _vm->gameFlags().altShapeHeader;
	int result = 0;
	if (fileSize >= (uint32)kV1HeaderSize + (laterFormat ? 2 : 0)) {
		Header h;
		memset(&h, 0, sizeof(h));
		h.numFrames = READ_LE_UINT16(file);
		h.width = READ_LE_UINT16(file + 2);
		h.height = READ_LE_UINT16(file + 4);
		h.deltaBufferSize = READ_LE_UINT16(file + 6);
		h.hasFileFlags = laterFormat;
		h.fileFlags = laterFormat ? READ_LE_UINT16(file + 8) : 0;
		h.tableOffset = kV1HeaderSize + (laterFormat ? 2 : 0);
		result = openWith(filename, h, file, fileSize, false, offscreenDecode != 0, palette);
	} else {
		warning("wsa file '%s' is too short", filename);
	}
	delete[] file;
	return result;
}

int WSAMovieV1::openWith(const char *filename, const Header &h, const uint8 *file, uint32 fileSize, bool alwaysFirstFrame,
                         bool offscreen, uint8 *palette) {
	// The top bit of the count is a flag, not part of the number: 0x8014 means 20 frames with
	// kCountFlag set.
	const uint32 count = h.numFrames & ~kCountBit;
	if (!h.width || !h.height || h.width > SCREEN_W || h.height > SCREEN_H) {
		warning("wsa file '%s' has frames of %u x %u pixels", filename, h.width, h.height);
		return 0;
	}
	// The table has offsets for frames 0 to count and one closing offset, because number count is
	// the loop delta from the last frame back to the first. 20 frames take 22 entries, or 88
	// bytes.
	const uint32 tableSize = (count + 2) * 4;
	if (h.tableOffset + tableSize > fileSize) {
		warning("wsa file '%s' is shorter than its frame table", filename);
		return 0;
	}
	_flags = 0;
	uint32 dataStart = h.tableOffset + tableSize;
	// The palette lies between the table and the frames, so dataStart must move past it even when
	// the caller passes no palette to fill.
	if (h.hasFileFlags && (h.fileFlags & kFileHasPalette)) {
		if (dataStart + kWsaPaletteSize > fileSize) {
			warning("wsa file '%s' is shorter than its palette", filename);
			return 0;
		}
		_flags |= kHasPalette;
		if (palette)
			memcpy(palette, file + dataStart, kWsaPaletteSize);
		dataStart += kWsaPaletteSize;
	}
	if (h.hasFileFlags && (h.fileFlags & kFileXorFirstFrame) && alwaysFirstFrame)
		_flags |= kXorFirstFrame;
	if (offscreen) {
		_flags |= kOffscreen;
		_offscreenBuffer = new uint8[h.width * h.height];
		memset(_offscreenBuffer, 0, h.width * h.height);
	}
	if (h.numFrames & kCountBit)
		_flags |= kCountFlag;
	_numFrames = (uint16)count;
	// A current frame equal to the count marks a movie of which nothing has been drawn yet;
	// displayFrame tests for it and stepTo then keeps the value below the count.
	_currentFrame = _numFrames;
	_width = h.width;
	_height = h.height;

	_deltaBufferSize = h.deltaBufferSize;
	_deltaBuffer = new uint8[_deltaBufferSize ? _deltaBufferSize : 1];
	memset(_deltaBuffer, 0, _deltaBufferSize ? _deltaBufferSize : 1);

	const uint8 *table = file + h.tableOffset;
	// Offsets are rebased so that the first stored frame starts at 0 in _frameData. A first entry
	// of 0 means the movie has no frame 0, and the base then comes from entry 1, which leaves
	// frame 0 with a size of 0.
	uint32 base = READ_LE_UINT32(table);
	bool firstFrame = true;
	if (!base && !alwaysFirstFrame) {
		_flags |= kNoFirstFrame;
		base = READ_LE_UINT32(table + 4);
		firstFrame = false;
	}
	_frameOffsTable = new uint32[count + 2];
	_frameOffsTable[0] = 0;
	// An entry of 0 wraps round to a huge number here (0 - 100 gives 0xFFFFFF9C), which frameData
	// then turns down as outside the data.
	for (uint32 i = 1; i < count + 2; ++i)
		_frameOffsTable[i] = READ_LE_UINT32(table + 4 * i) - base;

	_frameDataSize = fileSize - dataStart;
	_frameData = new uint8[_frameDataSize ? _frameDataSize : 1];
	memcpy(_frameData, file + dataStart, _frameDataSize);

	_opened = true;
	// Frame 0 is unpacked now and applied by the first displayFrame, so nothing may write to
	// _deltaBuffer in between.
	if (firstFrame) {
		uint32 size = 0;
		const uint8 *data = frameData(0, size);
		Screen::decodeFrame4(data, size, _deltaBuffer, _deltaBufferSize);
	}
	return _numFrames;
}

void WSAMovieV1::close() {
	// openWith has no failing return after its first allocation, so a movie that is not open owns
	// none of these buffers.
	if (!_opened)
		return;
	delete[] _deltaBuffer;
	delete[] _offscreenBuffer;
	delete[] _frameOffsTable;
	delete[] _frameData;
	_deltaBuffer = 0;
	_offscreenBuffer = 0;
	_frameOffsTable = 0;
	_frameData = 0;
	_frameDataSize = 0;
	_opened = false;
}

const uint8 *WSAMovieV1::frameData(int frameNum, uint32 &size) const {
	size = 0;
	const uint32 start = _frameOffsTable[frameNum];
	const uint32 end = _frameOffsTable[frameNum + 1];
	// A frame outside the data (a missing loop delta among them) has none.
	if (start > _frameDataSize || end > _frameDataSize || end < start)
		return _frameData;
	size = end - start;
	return _frameData + start;
}

// The constructor sets position and page to -1, so a movie is refused here until setX, setY and
// setTargetPage have been called. The size returned runs to the end of the page, not just of the
// movie's rectangle, since the rows lie SCREEN_W bytes apart.
uint8 *WSAMovieV1::targetArea(uint32 &size) {
	size = 0;
	if (_drawPage < 0 || _drawPage >= SCREEN_PAGE_NUM || _x < 0 || _y < 0 || _x + _width > SCREEN_W || _y + _height > SCREEN_H) {
		warning("movie of %u x %u at %d, %d on page %d is not on the page", _width, _height, _x, _y, _drawPage);
		return 0;
	}
	size = SCREEN_PAGE_SIZE - (_y * SCREEN_W + _x);
	return _vm->screen()->getPageRect(_drawPage, _x, _y, _width, _height);
}

void WSAMovieV1::applyDelta(uint8 *dst, uint32 size, bool toPage, bool noXor) {
	if (toPage)
		Screen::decodeFrameDeltaPage(dst, size, _deltaBuffer, _deltaBufferSize, _width, noXor);
	else
		Screen::decodeFrameDelta(dst, size, _deltaBuffer, _deltaBufferSize, noXor);
}

void WSAMovieV1::processFrame(int frameNum, uint8 *dst) {
	if (!_opened)
		return;
	// The count itself is a valid number here, as it names the loop delta.
	if (frameNum > _numFrames)
		error("Assertion failed frameNum <= _numFrames (%s, %d)", __FILE__, __LINE__);
	uint32 size = 0;
	const uint8 *data = frameData(frameNum, size);
	// A frame of size 0 gives the decoder nothing to unpack, so the delta of the previous step
	// must not be left in the buffer.
	memset(_deltaBuffer, 0, _deltaBufferSize);
	Screen::decodeFrame4(data, size, _deltaBuffer, _deltaBufferSize);
	if (_flags & kOffscreen)
		applyDelta(dst, _width * _height, false, false);
	else
		applyDelta(dst, _targetSize, true, false);
}

// XOR undoes itself, so delta n leads from frame n - 1 to n and also back again. Both distances
// round the loop are compared and the shorter one is walked. With 20 frames, going from 2 to 18
// takes 16 steps forward but 4 backward, through deltas 2, 1, 20 and 19.
void WSAMovieV1::stepTo(int frameNum, uint8 *dst) {
	const int count = _numFrames;
	int frame = _currentFrame;
	bool forward;
	if (frameNum >= frame)
		forward = !(frame + count - frameNum < frameNum - frame);
	else
		forward = count - frame + frameNum < frame - frameNum;
	while (frame != frameNum) {
		if (forward) {
			processFrame(frame + 1, dst);
			frame = (frame + 1 == count) ? 0 : frame + 1;
		} else {
			// Frame 0 is left backward through the loop delta, which is stored under the number
			// count.
			if (frame == 0)
				frame = count;
			processFrame(frame, dst);
			--frame;
		}
	}
	_currentFrame = (uint16)frameNum;
}

bool WSAMovieV1::frameTarget(int frameNum, uint8 *&dst, uint32 &size) {
	if (frameNum < 0 || frameNum >= _numFrames || !_opened)
		return false;
	if (_flags & kOffscreen) {
		dst = _offscreenBuffer;
		size = _width * _height;
		return true;
	}
	dst = targetArea(size);
	// processFrame receives only the pointer, so the room behind it is kept here for its
	// applyDelta call.
	_targetSize = size;
	return dst != 0;
}

void WSAMovieV1::finishFrame(int frameNum, uint8 *dst) {
	stepTo(frameNum, dst);
	uint32 areaSize = 0;
	// targetArea serves only as a position check here. An offscreen movie placed off the page
	// still advances its picture, it just isn't copied.
	if ((_flags & kOffscreen) && targetArea(areaSize))
		_vm->screen()->copyBlockToPage(_drawPage, _x, _y, _width, _height, _offscreenBuffer);
}

void WSAMovieV1::displayFrame(int frameNum) {
	debugChannel(9, kDebugMovie, "WSAMovieV1::displayFrame(%d)", frameNum);
	uint8 *dst;
	uint32 size;
	if (!frameTarget(frameNum, dst, size))
		return;
	const bool offscreen = (_flags & kOffscreen) != 0;
	if (_currentFrame == _numFrames) {
		// The offscreen buffer was zeroed by openWith, so XORing the first frame onto it gives the
		// plain picture. A page holds other pixels, so there the frame overwrites them unless the
		// file asks for XOR.
		if (!(_flags & kNoFirstFrame))
			applyDelta(dst, size, !offscreen, !offscreen && !(_flags & kXorFirstFrame));
		_currentFrame = 0;
	}
	finishFrame(frameNum, dst);
}

int WSAMovieV2::open(const char *filename, int unk1, uint8 *palette) {
	debugChannel(9, kDebugMovie, "WSAMovieV2::open('%s', %d, %p)", filename, unk1, (void *)palette);
	close();
	uint32 fileSize = 0;
	uint8 *file = _vm->resource()->fileData(filename, &fileSize);
	if (!file) {
		warning("couldn't load wsa file: '%s'", filename);
		return 0;
	}
	int result = 0;
	if (fileSize >= (uint32)kV2HeaderSize) {
		Header h;
		memset(&h, 0, sizeof(h));
		h.numFrames = READ_LE_UINT16(file);
		h.xOrigin = (int16)READ_LE_UINT16(file + 2);
		h.yOrigin = (int16)READ_LE_UINT16(file + 4);
		h.width = READ_LE_UINT16(file + 6);
		h.height = READ_LE_UINT16(file + 8);
		h.deltaBufferSize = READ_LE_UINT16(file + 10);
		h.fileFlags = READ_LE_UINT16(file + 12);
		h.hasFileFlags = true;
		h.tableOffset = kV2HeaderSize;
		if (h.numFrames & kCountBit)
			warning("Unhandled wsa flags 0x80");
		// setX and setY add the origin at the moment they are called, so they have to come after
		// open to use this file's values.
		_xOrigin = h.xOrigin;
		_yOrigin = h.yOrigin;
		// Decoding is offscreen here unless the option bit is set, while the V1 open goes
		// offscreen for a nonzero argument. Frame 0 is taken as present whatever its table entry
		// says.
		result = openWith(filename, h, file, fileSize, true, !(unk1 & kDecodeOntoPage), palette);
	} else {
		warning("wsa file '%s' is too short", filename);
	}
	delete[] file;
	return result;
}

WSAMovieAmiga::~WSAMovieAmiga() {
	// The base destructor can no longer reach this class's close, so _buffer has to be freed here.
	// The base's own call then finds the movie closed.
	close();
}

int WSAMovieAmiga::open(const char *filename, int offscreenDecode, uint8 *palette) {
	const int result = WSAMovieV1::open(filename, offscreenDecode, palette);
	if (!result)
		return 0;
	// Width and height are known only after the base open, which has already released an earlier
	// _buffer through the virtual close.
	_buffer = new uint8[_width * _height];
	if (!_buffer)
		error("Assertion failed _buffer (%s, %d)", __FILE__, __LINE__);
	memset(_buffer, 0, _width * _height);
	return result;
}

void WSAMovieAmiga::close() {
	delete[] _buffer;
	_buffer = 0;
	WSAMovieV1::close();
}

void WSAMovieAmiga::xorPlanar(uint8 *dst, bool toPage) {
	// The conversion works in place, so _buffer holds pixels rather than planes afterwards and
	// must be cleared before the next delta goes in.
	Screen::convertAmigaGfx(_buffer, _width, _height, true);
	const int pitch = toPage ? (int)SCREEN_W : (int)_width;
	for (int row = 0; row < _height; ++row)
		for (int col = 0; col < _width; ++col)
			dst[row * pitch + col] ^= _buffer[row * _width + col];
}

void WSAMovieAmiga::processFrame(int frameNum, uint8 *dst) {
	if (!_opened)
		return;
	if (frameNum > _numFrames)
		error("Assertion failed frameNum <= _numFrames (%s, %d)", __FILE__, __LINE__);
	// With the scratch area zeroed and the delta written without XOR, bytes the delta skips stay 0
	// and change nothing when xorPlanar combines them with the picture.
	memset(_buffer, 0, _width * _height);
	uint32 size = 0;
	const uint8 *data = frameData(frameNum, size);
	memset(_deltaBuffer, 0, _deltaBufferSize);
	Screen::decodeFrame4(data, size, _deltaBuffer, _deltaBufferSize);
	Screen::decodeFrameDelta(_buffer, _width * _height, _deltaBuffer, _deltaBufferSize, true);
	xorPlanar(dst, !(_flags & kOffscreen));
}

void WSAMovieAmiga::displayFrame(int frameNum) {
	uint8 *dst;
	uint32 size;
	if (!frameTarget(frameNum, dst, size))
		return;
	memset(_buffer, 0, _width * _height);
	if (_currentFrame == _numFrames) {
		if (!(_flags & kNoFirstFrame)) {
			Screen::decodeFrameDelta(_buffer, _width * _height, _deltaBuffer, _deltaBufferSize, true);
			if (_flags & kOffscreen) {
				xorPlanar(dst, false);
			} else {
				// The first frame replaces what the page shows, so it is copied as a block instead
				// of being XORed.
				Screen::convertAmigaGfx(_buffer, _width, _height, true);
				_vm->screen()->copyBlockToPage(_drawPage, _x, _y, _width, _height, _buffer);
			}
		}
		_currentFrame = 0;
	}
	finishFrame(frameNum, dst);
}

} // End of namespace Kyra
