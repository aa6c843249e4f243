#include "graphics/iff.h"

#include "common/debug.h"
#include "common/endian.h"

namespace Graphics {

namespace {

// The header's size is taken before any picture data is seen, and a BODY
// may end early or be missing (the rest stays black), so the file's own
// size cannot bound the surface: no picture is larger than 4096 x 4096.
const uint64 kMaxPixels = 4096 * 4096;

// BMHD masking: the rows hold a mask plane after their bit planes.
const byte kMaskHasMask = 1;

// Bytes the walk may read ahead of the current chunk: what is left of it.
uint32 chunkBytesLeft(const Common::IFFChunk &chunk) {
	return chunk.size - chunk.bytesRead;
}

} // End of anonymous namespace

const char *tagToText(uint32 tag) {
	static char text[5];
	WRITE_BE_UINT32(text, tag);
	text[4] = 0;
	return text;
}

PackBitsReadStream::PackBitsReadStream(Common::ReadStream &input, uint32 available)
    : _input(&input), _available(available), _availableKnown(available != 0), _runCut(false), _inPos(0), _inEnd(0),
      _wStoragePos(0), _rStoragePos(0), _out(0), _outEnd(0), _fed(0), _unpacked(0) {
}

bool PackBitsReadStream::inputEnded() const {
	if (_inPos != _inEnd)
		return false;
	return _availableKnown ? _available == 0 : _input->eos();
}

bool PackBitsReadStream::eos() const {
	return inputEnded() && _rStoragePos == _wStoragePos;
}

bool PackBitsReadStream::refill() {
	uint32 want = 1;
	if (_availableKnown) {
		if (_available == 0)
			return false;
		want = _available < sizeof(_inBuffer) ? _available : (uint32)sizeof(_inBuffer);
		_available -= want;
	}
	_inPos = 0;
	_inEnd = _input->read(_inBuffer, want);
	if (_availableKnown && _inEnd < want)
		_available = 0;  // the input ended early
	return _inEnd != 0;
}

void PackBitsReadStream::store(byte value) {
	if (_out < _outEnd) {
		*_out++ = value;
		_unpacked++;
		_rStoragePos = _wStoragePos = 0;
		return;
	}
	// One run holds at most 128 bytes, so the storage never fills.
	if (_wStoragePos == sizeof(_storage)) {
		warning("PackBitsReadStream: run storage full");
		return;
	}
	_storage[_wStoragePos++] = value;
	_rStoragePos = 0;
}

uint32 PackBitsReadStream::read(void *dataPtr, uint32 dataSize) {
	_out = static_cast<byte *>(dataPtr);
	_outEnd = _out + dataSize;

	uint32 stored = _wStoragePos - _rStoragePos;
	_fed = stored < dataSize ? stored : dataSize;
	memcpy(_out, _storage + _rStoragePos, _fed);
	_rStoragePos += _fed;
	_out += _fed;

	_unpacked = 0;
	while (_out < _outEnd && !inputEnded()) {
		byte control = nextInput();
		if (_runCut)
			break;
		if (control <= 127) {
			for (int i = 0; i <= control; i++)
				store(nextInput());
		} else if (control != 128) {
			byte value = nextInput();
			for (int i = 0; i < 257 - control; i++)
				store(value);
		}
	}
	return _fed + _unpacked;
}

IFFPictureDecoder::IFFPictureDecoder(Common::ReadStream &input, Surface &surface, byte *&colors, uint32 formType)
    : Common::IFFParser(input), _colorCount(0), _paletteEntries(0), _surface(&surface), _colors(&colors), _formType(formType) {
}

bool IFFPictureDecoder::fail() {
	_surface->free();
	delete[] *_colors;
	*_colors = 0;
	return false;
}

bool IFFPictureDecoder::decode() {
	*_colors = 0;
	if (_formChunk.ioFailed())
		return fail();
	if (_typeId != _formType) {
		warning("unsupported IFF subtype '%s'", tagToText(_typeId));
		return fail();
	}

	while (nextChunk()) {
		bool ok = true;
		switch (_chunk.id) {
		case MKTAG('B', 'M', 'H', 'D'):
			ok = readBMHD();
			break;
		case MKTAG('C', 'M', 'A', 'P'):
			ok = readCMAP();
			break;
		case MKTAG('B', 'O', 'D', 'Y'):
			ok = readBODY();
			break;
		default:
			break;
		}
		if (!ok || _chunk.ioFailed())
			return fail();
	}
	if (_formChunk.ioFailed())
		return fail();
	if (!*_colors) {
		warning("IFF picture without a BMHD chunk");
		return fail();
	}
	return true;
}

bool IFFPictureDecoder::checkRuns(const PackBitsReadStream &stream) {
	if (stream.runCut()) {
		warning("Chunk overead");
		return false;
	}
	return true;
}

bool IFFPictureDecoder::readBMHD() {
	BMHD &h = _bitmapHeader;
	h.width = _chunk.readUint16BE();
	h.height = _chunk.readUint16BE();
	h.x = _chunk.readUint16BE();
	h.y = _chunk.readUint16BE();
	h.depth = _chunk.readByte();
	h.masking = _chunk.readByte();
	h.pack = _chunk.readByte();
	h.flags = _chunk.readByte();
	h.transparentColor = _chunk.readUint16BE();
	h.xAspect = _chunk.readByte();
	h.yAspect = _chunk.readByte();
	h.pageWidth = _chunk.readUint16BE();
	h.pageHeight = _chunk.readUint16BE();
	if (_chunk.ioFailed())
		return false;

	const uint64 pixels = (uint64)h.width * h.height;
	if (pixels > kMaxPixels) {
		warning("IFF picture of %dx%d pixels is too large", h.width, h.height);
		return false;
	}

	// Every value the planes can make has a colour. The palette starts with
	// the entries an 8-bit surface can show; a deeper picture's colour map
	// makes it grow as its bytes arrive, so a header cannot claim a huge
	// palette its file does not hold.
	_colorCount = h.depth < 32 ? (1u << h.depth) : 0;
	_paletteEntries = _colorCount < 256 ? _colorCount : 256;
	delete[] *_colors;
	*_colors = new byte[3 * _paletteEntries];
	memset(*_colors, 0, 3 * _paletteEntries);
	_surface->create(h.width, h.height, 1);
	return true;
}

bool IFFPictureDecoder::readCMAP() {
	if (!*_colors) {
		warning("wrong input chunk sequence");
		return false;
	}
	const uint64 wanted = 3 * (uint64)_colorCount;
	if (wanted > chunkBytesLeft(_chunk)) {
		warning("Chunk overead");
		return false;
	}
	uint64 have = 0;
	while (have < wanted) {
		if (have == 3 * (uint64)_paletteEntries) {
			const uint32 entries = (uint64)_paletteEntries * 2 < _colorCount ? _paletteEntries * 2 : _colorCount;
			byte *grown = new byte[3 * (size_t)entries];
			memcpy(grown, *_colors, (size_t)have);
			memset(grown + have, 0, (size_t)(3 * (uint64)entries - have));
			delete[] *_colors;
			*_colors = grown;
			_paletteEntries = entries;
		}
		const uint32 step = (uint32)(3 * (uint64)_paletteEntries - have);
		const uint32 got = _chunk.read(*_colors + have, step);
		have += got;
		if (got < step)
			break;  // the input ended: the colours it lacks stay black
	}
	return !_chunk.ioFailed();
}

PBMDecoder::PBMDecoder(Common::ReadStream &input, Surface &surface, byte *&colors)
    : IFFPictureDecoder(input, surface, colors, MKTAG('P', 'B', 'M', ' ')) {
}

bool PBMDecoder::readBODY() {
	const uint32 pixelCount = (uint32)_surface->w * _surface->h;
	if (!_surface->pixels || pixelCount == 0)
		return true;  // no header yet: nothing to decode into

	byte *pixels = static_cast<byte *>(_surface->pixels);
	switch (_bitmapHeader.pack) {
	case 0: {
		uint32 left = chunkBytesLeft(_chunk);
		_chunk.read(pixels, left < pixelCount ? left : pixelCount);
		break;
	}
	case 1: {
		PackBitsReadStream stream(_chunk, chunkBytesLeft(_chunk));
		stream.read(pixels, pixelCount);
		return checkRuns(stream);
	}
	default:
		break;
	}
	return true;
}

ILBMDecoder::ILBMDecoder(Common::ReadStream &input, Surface &surface, byte *&colors)
    : IFFPictureDecoder(input, surface, colors, MKTAG('I', 'L', 'B', 'M')) {
}

bool ILBMDecoder::readBODY() {
	if (_bitmapHeader.pack == 0) {
		warning("unpacked ILBM files are not supported");
		return false;
	}
	if (_bitmapHeader.pack != 1 || !_surface->pixels)
		return true;

	const uint32 width = _surface->w;
	// Rows without columns hold no bytes, so the data would never end.
	if (width == 0)
		return true;
	const uint32 planeRowBytes = ((width + 15) / 16) * 2;
	byte *planeRow = new byte[planeRowBytes];
	PackBitsReadStream stream(_chunk, chunkBytesLeft(_chunk));
	// A mask plane follows the bit planes of each row; it is read past.
	const uint32 planes = _bitmapHeader.depth + (_bitmapHeader.masking == kMaskHasMask ? 1 : 0);
	// A header may claim far more rows and planes than its BODY holds; once
	// the data has ended every row left is black, as the surface already
	// is, so the work stops with the data.
	for (uint32 y = 0; y < _surface->h && !stream.eos(); y++) {
		byte *pixels = static_cast<byte *>(_surface->getBasePtr(0, y));
		for (uint32 plane = 0; plane < planes && !stream.eos(); plane++) {
			memset(planeRow, 0, planeRowBytes);
			stream.read(planeRow, planeRowBytes);
			// Planes 8 and above have no bit in an 8-bit pixel.
			if (plane >= 8 || plane >= _bitmapHeader.depth)
				continue;
			const byte bit = (byte)(1 << plane);
			for (uint32 x = 0; x < width; x++) {
				if (planeRow[x >> 3] & (0x80 >> (x & 7)))
					pixels[x] |= bit;
			}
		}
	}
	delete[] planeRow;
	return checkRuns(stream);
}

bool decodePBM(Common::ReadStream &input, Surface &surface, byte *&colors) {
	PBMDecoder decoder(input, surface, colors);
	return decoder.decode();
}

} // End of namespace Graphics
