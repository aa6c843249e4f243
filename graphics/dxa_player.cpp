#include "graphics/dxa_player.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

namespace Graphics {

namespace {

// Larger pictures than this are taken for a damaged header rather than
// allocated (4096 x 4096 pixels).
const uint32 kMaxFrameSize = 4096 * 4096;

const uint32 kPaletteSize = 768;

// A run of bytes in the inflated data that no read may leave.
struct ByteSource {
	const byte *pos;
	const byte *end;

	bool has(uint32 count) const { return (uint32)(end - pos) >= count; }
	uint32 readUint16BE() {
		uint32 v = READ_BE_UINT16(pos);
		pos += 2;
		return v;
	}
	uint32 readUint32BE() {
		uint32 v = READ_BE_UINT32(pos);
		pos += 4;
		return v;
	}
};

// Motion byte: bits 4 to 6 the horizontal distance, bit 7 its sign; bits 0 to
// 2 the vertical distance, bit 3 its sign.
inline void motionVector(byte m, int &dx, int &dy) {
	dx = (m >> 4) & 7;
	if (m & 0x80)
		dx = -dx;
	dy = m & 7;
	if (m & 0x08)
		dy = -dy;
}

// A frame of width x rows pixels, rows width bytes apart.
struct Frame {
	byte *pixels;
	const byte *previous;
	int width;
	int rows;

	// The size x size block at (x, y) from the previous frame displaced by
	// the motion byte; source pixels outside the frame leave theirs as it was.
	void moveBlock(int x, int y, int size, byte m) {
		int dx, dy;
		motionVector(m, dx, dy);
		const int sx = x + dx, sy = y + dy;
		if (sx >= 0 && sy >= 0 && sx + size <= width && sy + size <= rows) {
			for (int r = 0; r < size; r++)
				memcpy(pixels + (y + r) * width + x, previous + (sy + r) * width + sx, size);
			return;
		}
		for (int r = 0; r < size; r++) {
			if (sy + r < 0 || sy + r >= rows)
				continue;
			for (int c = 0; c < size; c++) {
				if (sx + c >= 0 && sx + c < width)
					pixels[(y + r) * width + x + c] = previous[(sy + r) * width + sx + c];
			}
		}
	}

	void fill(int x, int y, int size, byte color) {
		for (int r = 0; r < size; r++)
			memset(pixels + (y + r) * width + x, color, size);
	}

	// size x size pixels from the source, rows top to bottom.
	void copyIn(int x, int y, int size, const byte *src) {
		for (int r = 0; r < size; r++)
			memcpy(pixels + (y + r) * width + x, src + r * size, size);
	}

	// The pixels of the 4 x 4 block whose mask bit is set (bit 15 is the top
	// left pixel) take the next source bytes.
	void maskedPixels(int x, int y, uint32 mask, const byte *&src) {
		for (int i = 0; i < 16; i++) {
			if (mask & (0x8000 >> i))
				pixels[(y + i / 4) * width + x + i % 4] = *src++;
		}
	}
};

int countBits(uint32 mask) {
	int n = 0;
	for (; mask; mask &= mask - 1)
		n++;
	return n;
}

// Types 10 to 15 change two rows of the block: the upper and the lower row
// whose four-bit masks the mask byte's nibbles are.
const int kTwoRowPairs[6][2] = {{2, 3}, {0, 3}, {0, 1}, {0, 2}, {1, 3}, {1, 2}};

} // End of anonymous namespace

DXAPlayer::DXAPlayer()
    : _input(0), _currentFrame(0), _workFrame(0), _rowScaledFrame(0), _drawBuffer(0), _doubledFrame(0),
      _inflated(0), _inflatedCapacity(0), _coded(0), _codedCapacity(0), _width(0), _height(0), _codedHeight(0),
      _frameCount(0), _frameTicks(0), _frameNumber(0), _frameSize(0), _framesSkipped(0), _frameRate(0),
      _scaleMode(0), _scaleFactor(1) {
}

DXAPlayer::~DXAPlayer() {
	_file.close();
	releaseBuffers();
}

bool DXAPlayer::loadFile(const char *filename) {
	// A movie that is not there leaves the open one as it is.
	if (!Common::File::exists(filename))
		return false;
	closeFile();
	if (!_file.open(filename))
		return false;
	_input = &_file;
	if (!readHeader()) {
		closeFile();
		return false;
	}
	return true;
}

bool DXAPlayer::loadStream(Common::SeekableReadStream &stream) {
	closeFile();
	_input = &stream;
	if (!readHeader()) {
		closeFile();
		return false;
	}
	return true;
}

bool DXAPlayer::readHeader() {
	// Bytes past the end of a cut file read as 0; a header cut before its
	// height then names an empty frame, which is refused below.
	byte header[15] = {};
	_input->read(header, sizeof(header));
	if (READ_BE_UINT32(header) != MKTAG('D', 'E', 'X', 'A')) {
		warning("Assertion failed tag == MKID_BE('DEXA') (%s, %d)", __FILE__, __LINE__);
		return false;
	}
	const byte flags = header[4];
	_frameCount = READ_BE_UINT16(header + 5);
	const int32 rate = (int32)READ_BE_UINT32(header + 7);
	_width = READ_BE_UINT16(header + 11);
	_height = READ_BE_UINT16(header + 13);

	if (rate > 0) {
		_frameTicks = 1000 / rate;
		_frameRate = rate;
	} else if (rate < 0) {
		const int64 hundredths = -(int64)rate;
		_frameTicks = (int)(100000 / hundredths);
		_frameRate = (int)(hundredths / 100);
	} else {
		_frameTicks = 10;
		_frameRate = 0;
	}

	if (flags & 0x80)
		_scaleMode = 1;
	else if (flags & 0x40)
		_scaleMode = 2;
	else
		_scaleMode = 0;
	_codedHeight = _scaleMode ? _height / 2 : _height;

	debug(2, "flags 0x0%x framesCount %d width %d height %d rate %d ticks %d", flags, _frameCount, _width, _height,
	      _frameRate, _frameTicks);

	const uint32 frameSize = (uint32)_width * _height;
	if (frameSize == 0 || frameSize > kMaxFrameSize) {
		warning("DXAPlayer: unusable picture size %dx%d", _width, _height);
		return false;
	}
	_frameSize = (int)frameSize;

	_currentFrame = (byte *)calloc(_frameSize, 1);
	_workFrame = (byte *)calloc(_frameSize, 1);
	// Block-coded data can be a little larger than the frame it codes.
	_inflatedCapacity = 2 * _frameSize + 64;
	_inflated = (byte *)malloc(_inflatedCapacity);
	if (!_currentFrame || !_workFrame || !_inflated)
		error("DXAPlayer: Error allocating frame buffers (size %d)", _frameSize);
	if (_scaleMode) {
		_rowScaledFrame = (byte *)calloc(_frameSize, 1);
		if (!_rowScaledFrame)
			error("Error allocating scale buffer (size %d)", _frameSize);
	}
	_drawBuffer = _currentFrame;
	_frameNumber = 0;
	_framesSkipped = 0;
	_scaleFactor = 1;
	return true;
}

bool DXAPlayer::loadFileForScreen(const char *filename, int screenWidth, int screenHeight) {
	if (!loadFile(filename))
		return false;
	int factor = MIN(screenWidth / _width, screenHeight / _height);
	if (factor < 1)
		factor = 1;
	if (factor > 2)
		factor = 2;
	_scaleFactor = factor;
	if (_scaleFactor == 2) {
		_doubledFrame = (byte *)calloc((size_t)_frameSize * 4, 1);
		if (!_doubledFrame)
			_scaleFactor = 1;
		else
			// Until a frame is decoded the doubled picture (blank) is the one shown.
			_drawBuffer = _doubledFrame;
	}
	return true;
}

void DXAPlayer::releaseBuffers() {
	free(_currentFrame);
	free(_workFrame);
	free(_rowScaledFrame);
	free(_doubledFrame);
	free(_inflated);
	free(_coded);
	_currentFrame = _workFrame = _rowScaledFrame = _doubledFrame = _inflated = _coded = 0;
	_drawBuffer = 0;
	_inflatedCapacity = _codedCapacity = 0;
}

void DXAPlayer::closeFile() {
	if (!_input)
		return;
	if (_input == &_file)
		_file.close();
	_input = 0;
	releaseBuffers();
	_scaleFactor = 1;
}

int DXAPlayer::getWidth() const {
	return _input ? _width * _scaleFactor : 0;
}

int DXAPlayer::getHeight() const {
	return _input ? _height * _scaleFactor : 0;
}

int DXAPlayer::getCurFrame() const {
	return _input ? _frameNumber : -1;
}

int DXAPlayer::getFrameCount() const {
	return _input ? _frameCount : 0;
}

void DXAPlayer::copyFrameToBuffer(byte *dst, uint x, uint y, uint pitch) {
	if (!_drawBuffer)
		return;
	const uint width = getWidth(), height = getHeight();
	const byte *src = _drawBuffer;
	dst += y * pitch + x;
	for (uint r = 0; r < height; r++) {
		memcpy(dst, src, width);
		src += width;
		dst += pitch;
	}
}

bool DXAPlayer::readFrameData(uint32 size) {
	// The size is checked against what the file holds before it is allocated.
	if (size > _input->size() - MIN(_input->size(), _input->pos())) {
		warning("DXAPlayer: frame data of %u bytes reaches past the end of the movie", size);
		return false;
	}
	if (size > _codedCapacity) {
		byte *grown = (byte *)realloc(_coded, size);
		if (!grown)
			error("DXAPlayer: Error allocating frame buffers (size %d)", (int)size);
		_coded = grown;
		_codedCapacity = size;
	}
	return _input->read(_coded, size) == size;
}

bool DXAPlayer::decodeZlib(uint32 codedSize, uint32 &outSize) {
	z_stream d;
	memset(&d, 0, sizeof(d));
	d.next_in = _coded;
	d.avail_in = codedSize;
	d.next_out = _inflated;
	d.avail_out = _inflatedCapacity;
	if (inflateInit(&d) != Z_OK)
		return false;
	// What inflate says of the stream's end is not what decides: the frame
	// is whole when its bytes came out, which the decoders check from the
	// size inflated.
	inflate(&d, Z_FINISH);
	outSize = _inflatedCapacity - d.avail_out;
	inflateEnd(&d);
	return true;
}

bool DXAPlayer::blocksFit() const {
	if (_width % 4 || _codedHeight % 4) {
		warning("DXAPlayer: block-coded frame of %dx%d pixels is no whole number of blocks", _width, _codedHeight);
		return false;
	}
	return true;
}

bool DXAPlayer::decode12(uint32 inflatedSize) {
	if (!blocksFit())
		return false;
	memcpy(_workFrame, _currentFrame, _frameSize);
	// This codec covers the whole picture height, also in movies coded at
	// half height: the rows below the coded ones are kept in the frame and
	// moved blocks may come from them. Only whole blocks fit the buffer.
	Frame frame = {_workFrame, _currentFrame, _width, _height};
	ByteSource in = {_inflated, _inflated + inflatedSize};

	int y = 0;
	for (; y + 4 <= _height; y += 4) {
		for (int x = 0; x < _width; x += 4) {
			if (!in.has(1))
				goto ended;
			const byte type = *in.pos++;
			uint32 mask;
			switch (type) {
			case 0:
			case 5:
				break;
			case 1:
				if (!in.has(2))
					goto ended;
				mask = READ_LE_UINT16(in.pos);
				in.pos += 2;
				if (!in.has(countBits(mask)))
					goto ended;
				frame.maskedPixels(x, y, mask, in.pos);
				break;
			case 10:
			case 11:
			case 12:
			case 13:
			case 14:
			case 15: {
				if (!in.has(1))
					goto ended;
				const byte e = *in.pos++;
				const int *rows = kTwoRowPairs[type - 10];
				mask = ((e >> 4) << (12 - 4 * rows[0])) | ((e & 0x0F) << (12 - 4 * rows[1]));
				if (!in.has(countBits(mask)))
					goto ended;
				frame.maskedPixels(x, y, mask, in.pos);
				break;
			}
			case 2:
				if (!in.has(1))
					goto ended;
				frame.fill(x, y, 4, *in.pos++);
				break;
			case 3:
				if (!in.has(16))
					goto ended;
				frame.copyIn(x, y, 4, in.pos);
				in.pos += 16;
				break;
			case 4:
				if (!in.has(1))
					goto ended;
				frame.moveBlock(x, y, 4, *in.pos++);
				break;
			default:
				warning("decode12: Unknown type %d", type);
				return false;
			}
		}
	}
	return true;

ended:
	// Data that ends below the shown rows still gives a whole picture.
	if (y >= _codedHeight)
		return true;
	warning("decode12: the block data ends early");
	return false;
}

bool DXAPlayer::decode13(uint32 inflatedSize) {
	if (!blocksFit())
		return false;
	if (inflatedSize < 12) {
		warning("decode13: the block data ends early");
		return false;
	}
	const uint32 typeCount = (uint32)_width * _codedHeight / 16;
	const uint64 pixelBytes = READ_BE_UINT32(_inflated);
	const uint64 motionBytes = READ_BE_UINT32(_inflated + 4);
	if (12 + typeCount + pixelBytes + motionBytes > inflatedSize) {
		warning("decode13: the streams reach past the block data");
		return false;
	}
	const byte *typesStart = _inflated + 12;
	ByteSource types = {typesStart, typesStart + typeCount};
	ByteSource pixels = {types.end, types.end + pixelBytes};
	ByteSource motion = {pixels.end, pixels.end + motionBytes};
	ByteSource masks = {motion.end, _inflated + inflatedSize};

	memcpy(_workFrame, _currentFrame, _frameSize);
	// Only the coded rows are walked, but moved blocks may come from the
	// whole previous picture, the rows below the coded ones included.
	Frame frame = {_workFrame, _currentFrame, _width, _height};

	for (int y = 0; y < _codedHeight; y += 4) {
		for (int x = 0; x < _width; x += 4) {
			const byte type = *types.pos++;
			switch (type) {
			case 0:
				break;
			case 1: {
				if (!masks.has(2))
					goto ended;
				const uint32 mask = masks.readUint16BE();
				if (!pixels.has(countBits(mask)))
					goto ended;
				frame.maskedPixels(x, y, mask, pixels.pos);
				break;
			}
			case 2:
				if (!pixels.has(1))
					goto ended;
				frame.fill(x, y, 4, *pixels.pos++);
				break;
			case 3:
				if (!pixels.has(16))
					goto ended;
				frame.copyIn(x, y, 4, pixels.pos);
				pixels.pos += 16;
				break;
			case 4:
				if (!motion.has(1))
					goto ended;
				frame.moveBlock(x, y, 4, *motion.pos++);
				break;
			case 8: {
				if (!masks.has(1))
					goto ended;
				const byte quarters = *masks.pos++;
				for (int q = 0; q < 4; q++) {
					const int qx = x + (q & 1) * 2, qy = y + (q >> 1) * 2;
					switch ((quarters >> (6 - 2 * q)) & 3) {
					case 0:
						break;
					case 1:
						if (!pixels.has(1))
							goto ended;
						frame.fill(qx, qy, 2, *pixels.pos++);
						break;
					case 2:
						if (!motion.has(1))
							goto ended;
						frame.moveBlock(qx, qy, 2, *motion.pos++);
						break;
					case 3:
						if (!pixels.has(4))
							goto ended;
						frame.copyIn(qx, qy, 2, pixels.pos);
						pixels.pos += 4;
						break;
					}
				}
				break;
			}
			case 32: {
				if (!pixels.has(2) || !masks.has(2))
					goto ended;
				const byte colors[2] = {pixels.pos[0], pixels.pos[1]};
				pixels.pos += 2;
				uint32 map = masks.readUint16BE();
				byte block[16];
				for (int i = 0; i < 16; i++, map >>= 1)
					block[i] = colors[map & 1];
				frame.copyIn(x, y, 4, block);
				break;
			}
			case 33:
			case 34: {
				const int colorCount = type - 30;
				if (!pixels.has(colorCount) || !masks.has(4))
					goto ended;
				// A three-colour map that names a fourth colour gets black.
				byte colors[4] = {0, 0, 0, 0};
				memcpy(colors, pixels.pos, colorCount);
				pixels.pos += colorCount;
				uint32 map = masks.readUint32BE();
				byte block[16];
				for (int i = 0; i < 16; i++, map >>= 2)
					block[i] = colors[map & 3];
				frame.copyIn(x, y, 4, block);
				break;
			}
			default:
				warning("decode13: Unknown type %d", type);
				return false;
			}
		}
	}
	return true;

ended:
	warning("decode13: the block data ends early");
	return false;
}

void DXAPlayer::finishPicture() {
	_drawBuffer = _currentFrame;
	if (_scaleMode) {
		for (int r = 0; r < _codedHeight; r++) {
			const byte *src = _currentFrame + r * _width;
			memcpy(_rowScaledFrame + 2 * r * _width, src, _width);
			if (_scaleMode == 1)
				memset(_rowScaledFrame + (2 * r + 1) * _width, 0, _width);
			else
				memcpy(_rowScaledFrame + (2 * r + 1) * _width, src, _width);
		}
		_drawBuffer = _rowScaledFrame;
	}
	if (_scaleFactor == 2) {
		const int doubledWidth = 2 * _width;
		for (int r = 0; r < _height; r++) {
			const byte *src = _drawBuffer + r * _width;
			byte *dst = _doubledFrame + 2 * r * doubledWidth;
			for (int c = 0; c < _width; c++)
				dst[2 * c] = dst[2 * c + 1] = src[c];
			memcpy(dst + doubledWidth, dst, doubledWidth);
		}
		_drawBuffer = _doubledFrame;
	}
}

bool DXAPlayer::decodeFrame() {
	if (!_input)
		return false;

	byte tag[4];
	if (_input->read(tag, 4) != 4) {
		warning("DXAPlayer: the movie ends early");
		return false;
	}
	if (READ_BE_UINT32(tag) == MKTAG('C', 'M', 'A', 'P')) {
		byte palette[kPaletteSize];
		if (_input->read(palette, kPaletteSize) != kPaletteSize) {
			warning("DXAPlayer: the movie ends early");
			return false;
		}
		setPalette(palette);
	}

	byte frameHeader[9];
	if (_input->read(frameHeader, 4) != 4) {
		warning("DXAPlayer: the movie ends early");
		return false;
	}
	bool ok = true;
	if (READ_BE_UINT32(frameHeader) == MKTAG('F', 'R', 'A', 'M')) {
		if (_input->read(frameHeader + 4, 5) != 5) {
			warning("DXAPlayer: the movie ends early");
			return false;
		}
		const byte type = frameHeader[4];
		const uint32 size = READ_BE_UINT32(frameHeader + 5);
		if (!readFrameData(size))
			return false;

		// The coded rows of a full or delta frame.
		const uint32 codedBytes = (uint32)_width * _codedHeight;
		uint32 inflatedSize = 0;
		switch (type) {
		case 2:
		case 3:
			ok = decodeZlib(size, inflatedSize);
			if (ok && inflatedSize < codedBytes) {
				warning("DXAPlayer: frame %d holds %u of its %u bytes", _frameNumber, inflatedSize, codedBytes);
				ok = false;
			}
			if (!ok)
				break;
			if (type == 2) {
				memcpy(_currentFrame, _inflated, MIN<uint32>(inflatedSize, _frameSize));
			} else {
				for (uint32 i = 0; i < codedBytes; i++)
					_currentFrame[i] ^= _inflated[i];
			}
			break;
		case 12:
		case 13:
			ok = decodeZlib(size, inflatedSize) && (type == 12 ? decode12(inflatedSize) : decode13(inflatedSize));
			if (ok)
				memcpy(_currentFrame, _workFrame, _frameSize);
			break;
		default:
			warning("decodeFrame: Unknown compression type %d", type);
			ok = false;
			break;
		}
	}
	finishPicture();
	return ok;
}

} // End of namespace Graphics
