/*
 * Plays a CUP movie from a tree of tagged blocks, each with a big-endian tag and a size that
 * counts its own 8-byte header. open() must succeed before play(), which reads the header blocks
 * up to DATA and then handles the frames' blocks one by one. Picture blocks change the 8-bit
 * off-screen picture, which lasts from frame to frame, and copy the touched rectangle to the
 * screen. Sound requests and palettes are only noted while blocks are parsed and take effect once
 * per frame. Packed blocks are decoded to memory and sent through the same block parser.
 */
#include "engines/klerm/he/cup_player_he.h"

#include "common/array.h"
#include "common/endian.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"
#include "sound/audiostream.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Must stay a power of two, because window positions wrap with a mask of kLzssWindow - 1. A
// match's 12-bit offset reaches exactly this many positions.
const uint32 kLzssWindow = 4096;
// The decoded size an LZSS block may ask for.
const uint32 kMaxLzssSize = 16 * 1024 * 1024;
const int kMaxFrameTime = 4000;
const int kSfxRate = 11025;

} // End of anonymous namespace

// The null buffers and zero sizes let the first close(), which open() calls, run on a player that
// has loaded nothing.
CupPlayer::CupPlayer(KlermEngine_vCUPhe *vm, OSystem *sys, Audio::Mixer *mixer)
	: _playbackRate(kDefaultFrameTime), _width(kDefaultWidth), _height(kDefaultHeight), _paletteChanged(false),
	  _offscreenBuffer(0), _dataSize(0), _sfxCount(0), _sfxBuffer(0), _sfxBufferSize(0), _sfxQueuePos(0),
	  _lastSfxChannel(-1), _vm(vm), _mixer(mixer), _system(sys), _inLzssBuffer(0), _inLzssBufferSize(0),
	  _outLzssBuffer(0), _outLzssBufferSize(0) {
	memset(_paletteData, 0, sizeof(_paletteData));
	for (int i = 0; i < kSfxChannels; i++) {
		_sfxChannels[i].sfxNum = -1;
		_sfxChannels[i].flags = 0;
	}
	memset(_sfxQueue, 0, sizeof(_sfxQueue));
}

CupPlayer::~CupPlayer() {
	close();
}

// One byte per pixel, rows w bytes apart without padding, cleared to colour 0. The size is not
// checked here, so callers must bound it. The drawing code tests the pointer, as the allocation
// may leave it null.
void CupPlayer::allocatePicture(int w, int h) {
	free(_offscreenBuffer);
	_width = w;
	_height = h;
	_offscreenBuffer = (byte *)calloc(w * h, 1);
}

// Resets what an earlier movie left, so one player can show several in turn. On false the player
// is left closed.
bool CupPlayer::open(const char *filename) {
	debug(1, "opening '%s'", filename);
	close();
	if (!_fileStream.open(filename))
		return false;
	const uint32 tag = _fileStream.readUint32BE();
	_fileStream.readUint32BE();
	// Tested after the size is read too, so a file shorter than the 8-byte header is also turned
	// away.
	if (tag != MKTAG('B', 'E', 'A', 'N') || _fileStream.ioFailed() || _fileStream.eos()) {
		_fileStream.close();
		return false;
	}
	_playbackRate = kDefaultFrameTime;
	memset(_paletteData, 0, sizeof(_paletteData));
	_paletteChanged = false;
	_dataSize = 0;
	_sfxCount = 0;
	for (int i = 0; i < kSfxChannels; i++) {
		_sfxChannels[i].sfxNum = -1;
		_sfxChannels[i].flags = 0;
	}
	memset(_sfxQueue, 0, sizeof(_sfxQueue));
	_sfxQueuePos = 0;
	_lastSfxChannel = -1;
	allocatePicture(kDefaultWidth, kDefaultHeight);
	return true;
}

void CupPlayer::close() {
	// The effects play from the bank: they stop before it goes.
	if (_mixer) {
		for (int i = 0; i < kSfxChannels; i++)
			_mixer->stopHandle(_sfxChannels[i].handle);
	}
	_fileStream.close();
	free(_offscreenBuffer);
	_offscreenBuffer = 0;
	free(_inLzssBuffer);
	_inLzssBuffer = 0;
	// The capacity must go to 0 with the pointer: growBuffer() trusts it, and an old value would
	// make it skip the allocation and hand back a null buffer.
	_inLzssBufferSize = 0;
	free(_outLzssBuffer);
	_outLzssBuffer = 0;
	_outLzssBufferSize = 0;
	free(_sfxBuffer);
	_sfxBuffer = 0;
	_sfxBufferSize = 0;
	_sfxCount = 0;
}

void CupPlayer::play() {
	parseHeaderTags();
	debug(1, "rate %d width %d height %d", _playbackRate, _width, _height);
	uint32 ticks = _system->getMillis();
	// _dataSize is nonzero only if the header parsing reached a DATA block, so a movie without one
	// ends here at once.
	while (_dataSize != 0 && !_vm->_quitFlag) {
		bool ok = true;
		// Runs until the next BLOK tag, so what is shown below comes from the blocks read before
		// that tag.
		while (!parseNextBlockTag(_fileStream, ok)) {
			if (!ok)
				return;
		}
		if (!ok)
			return;
		const int32 diff = (int32)(_system->getMillis() - ticks);
		// Waits out the rest of the frame time: with a rate of 66 and 20 ms spent, 46 ms remain. A
		// late frame, or a clock that stepped back, waits 1 ms. The clock restarts after each
		// frame, so lost time is not caught up.
		_system->delayMillis(diff < 0 || diff > _playbackRate ? 1 : _playbackRate - diff);
		updateSfx();
		// Set just before the screen update, so that new colours and the pixels drawn for them
		// appear together.
		if (_paletteChanged) {
			_system->setPalette(_paletteData, 0, 256);
			_paletteChanged = false;
		}
		_system->updateScreen();
		_vm->parseEvents();
		ticks = _system->getMillis();
	}
}

void CupPlayer::parseHeaderTags() {
	_dataSize = 0;
	while (!_vm->_quitFlag) {
		const uint32 tag = _fileStream.readUint32BE();
		const uint32 size = _fileStream.readUint32BE();
		if (_fileStream.ioFailed() || _fileStream.eos())
			return;
		if (size < 8) {
			warning("CUP header block %s of size %u", tagToString(tag), size);
			return;
		}
		const uint32 dataSize = size - 8;
		const uint32 start = _fileStream.pos();
		debug(1, "New header tag %s %d dataSize %d", tagToString(tag), dataSize, _dataSize);
		switch (tag) {
		case MKTAG('H', 'E', 'A', 'D'):
			handleHEAD(_fileStream, dataSize);
			break;
		case MKTAG('S', 'F', 'X', 'B'):
			handleSFXB(_fileStream, dataSize);
			break;
		case MKTAG('R', 'G', 'B', 'S'):
			handleRGBS(_fileStream, dataSize);
			break;
		case MKTAG('D', 'A', 'T', 'A'):
			// Cut to the largest int32, so a huge size does not turn negative. Returning without
			// the seek below leaves the stream at the first block inside DATA.
			_dataSize = (int32)MIN<uint32>(dataSize, 0x7FFFFFFF);
			return;
		default:
			warning("Unhandled tag %s", tagToString(tag));
			break;
		}
		// Compared by subtraction, since start + dataSize could wrap round in 32 bits and pass.
		if (dataSize > _fileStream.size() - start)
			return;
		// An absolute seek: a handler may return early or leave bytes unread, and the next tag is
		// still found.
		_fileStream.seek(start + dataSize, SEEK_SET);
	}
}

// Returns true when the caller's loop must stop: at a frame's BLOK tag, or on a failure, which
// also clears ok. False means a block was handled or skipped and another may follow. ok is never
// set to true here, so the caller must do it.
bool CupPlayer::parseNextBlockTag(Common::SeekableReadStream &dataStream, bool &ok) {
	const uint32 tag = dataStream.readUint32BE();
	const uint32 size = dataStream.readUint32BE();
	if (dataStream.ioFailed() || dataStream.eos() || size < 8) {
		ok = false;
		return true;
	}
	const uint32 dataSize = size - 8;
	const uint32 start = dataStream.pos();
	debug(1, "New block tag %s %d dataSize %d", tagToString(tag), size, _dataSize);
	// A frame block's data are the blocks read next, not skipped: only the
	// other blocks must lie within the data.
	if (tag != MKTAG('B', 'L', 'O', 'K') && dataSize > dataStream.size() - start) {
		warning("CUP block %s of %u bytes runs past its data", tagToString(tag), size);
		ok = false;
		return true;
	}
	switch (tag) {
	case MKTAG('B', 'L', 'O', 'K'):
		// The frame's blocks are read as the next ones. The count may pass
		// below 0: the frames then go on until the file ends.
		_dataSize = (int32)((uint32)_dataSize - size);
		return true;
	case MKTAG('F', 'R', 'A', 'M'):
		handleFRAM(dataStream, dataSize);
		break;
	case MKTAG('L', 'Z', 'S', 'S'):
		handleLZSS(dataStream, dataSize);
		break;
	case MKTAG('R', 'A', 'T', 'E'):
		handleRATE(dataStream, dataSize);
		break;
	case MKTAG('R', 'G', 'B', 'S'):
		handleRGBS(dataStream, dataSize);
		break;
	case MKTAG('S', 'N', 'D', 'E'):
		handleSNDE(dataStream, dataSize);
		break;
	case MKTAG('T', 'O', 'I', 'L'):
		handleTOIL(dataStream, dataSize);
		break;
	case MKTAG('S', 'R', 'L', 'E'):
		handleSRLE(dataStream, dataSize);
		break;
	default:
		warning("Unhandled tag %s", tagToString(tag));
		break;
	}
	dataStream.seek(start + dataSize, SEEK_SET);
	return false;
}

void CupPlayer::handleHEAD(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize < 6)
		return;
	_playbackRate = dataStream.readUint16LE();
	const int w = dataStream.readUint16LE();
	const int h = dataStream.readUint16LE();
	// The screen is 640 x 480: a larger picture could not be shown.
	if (w <= 0 || h <= 0 || w > kDefaultWidth || h > kDefaultHeight) {
		warning("CUP picture of %dx%d refused", w, h);
		return;
	}
	// A picture of unchanged size is kept with its contents.
	if (w != _width || h != _height || !_offscreenBuffer)
		allocatePicture(w, h);
}

// The bank follows 16 bytes of WRAP and OFFS headers, so _sfxBuffer begins with the table of
// 32-bit offsets, and the effects come after it.
void CupPlayer::handleSFXB(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize <= 16)
		return;
	if (dataStream.readUint32BE() != MKTAG('W', 'R', 'A', 'P'))
		return;
	dataStream.readUint32BE();
	if (dataStream.readUint32BE() != MKTAG('O', 'F', 'F', 'S'))
		return;
	const uint32 offsSize = dataStream.readUint32BE();
	const uint32 bankSize = dataSize - 16;
	if (offsSize < 8 || offsSize - 8 > bankSize) {
		warning("CUP effect table of %u bytes in a bank of %u", offsSize, bankSize);
		return;
	}
	// A bank claimed past the file's end holds what the file has left:
	// only that much is read, and only that much is allocated.
	const uint32 left = dataStream.size() > dataStream.pos() ? dataStream.size() - dataStream.pos() : 0;
	free(_sfxBuffer);
	_sfxBuffer = (byte *)malloc(MAX<uint32>(MIN(bankSize, left), 1));
	_sfxBufferSize = dataStream.read(_sfxBuffer, MIN(bankSize, left));
	// The OFFS size includes its 8-byte header: 48 gives (48 - 8) / 4 = 10 effects. The count is
	// then cut to the entries really read, so that updateSfx() can index the table without a
	// further check.
	_sfxCount = (int32)((offsSize - 8) / 4);
	if ((uint32)_sfxCount * 4 > _sfxBufferSize)
		_sfxCount = (int32)(_sfxBufferSize / 4);
}

void CupPlayer::handleRGBS(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize < 768)
		return;
	// Three bytes from the file fill a four-byte entry; the fourth stays 0 from open().
	for (int i = 0; i < 256; i++)
		dataStream.read(&_paletteData[i * 4], 3);
	_paletteChanged = true;
}

// right and bottom are the last column and row included, hence the + 1 in the sizes: 0 to 639
// copies 640 columns. A rectangle left empty by the clipping is dropped.
void CupPlayer::copyRectToScreen(int left, int top, int right, int bottom) {
	left = MAX(left, 0);
	top = MAX(top, 0);
	right = MIN(right, _width - 1);
	bottom = MIN(bottom, _height - 1);
	if (!_offscreenBuffer || left > right || top > bottom)
		return;
	_system->copyRectToScreen(_offscreenBuffer + top * _width + left, _width, left, top, right - left + 1,
	                          bottom - top + 1);
}

void CupPlayer::handleFRAM(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize < 1)
		return;
	const uint32 blockEnd = dataStream.pos() + dataSize;
	const byte flags = dataStream.readByte();
	// 256 lies outside a byte's range, so it can stand for a frame that gives no type.
	int type = 256;
	if (flags & 1)
		type = dataStream.readByte();
	int left = 0, top = 0, right = 0, bottom = 0;
	if (flags & 2) {
		left = dataStream.readUint16LE();
		top = dataStream.readUint16LE();
		right = dataStream.readUint16LE();
		bottom = dataStream.readUint16LE();
	}
	// Bit 7 says that pixel rows follow.
	if (!(flags & 0x80))
		return;
	if (type != 256) {
		warning("Unhandled FRAM type %d", type);
		return;
	}
	// A row's codes go on until the row is full, whatever its byte count
	// says, but never past the frame's own data.
	const uint32 rowsStart = dataStream.pos();
	Common::Array<byte> rows;
	if (rowsStart < blockEnd) {
		rows.resize(blockEnd - rowsStart);
		rows.resize(dataStream.read(rows.begin(), rows.size()));
	}
	const byte *data = rows.begin();
	const uint32 end = rows.size();
	uint32 rowStart = 0;
	// Each row begins with a 16-bit byte count, which must lie within the data before it is read.
	for (int y = top; y <= bottom && rowStart + 2 <= end; y++) {
		uint32 p = rowStart + 2;
		int x = left;
		// Pixels outside the picture are dropped, but x still advances, so the codes after them
		// keep their columns.
		auto put = [&](byte c) {
			if (_offscreenBuffer && y < _height && x < _width)
				_offscreenBuffer[y * _width + x] = c;
			x++;
		};
		while (x <= right && p < end) {
			const byte code = data[p++];
			// An odd code skips pixels and leaves the earlier picture there: 0x0B skips 5.
			if (code & 1) {
				x += code >> 1;
				continue;
			}
			// 0x0E has bit 1 set and gives (14 >> 2) + 1 = 4 pixels of the next byte's colour;
			// with bit 1 clear, as in 0x0C, 4 separate pixels follow. The run is cut at the right
			// edge.
			const int n = MIN((code >> 2) + 1, right - x + 1);
			if (code & 2) {
				if (p >= end)
					break;
				const byte c = data[p++];
				for (int i = 0; i < n; i++)
					put(c);
			} else {
				for (int i = 0; i < n && p < end; i++)
					put(data[p++]);
			}
		}
		// The next row is found by the count, not by where the codes stopped. The step is at least
		// 2, so the loop ends even with counts of 0.
		rowStart += 2 + READ_LE_UINT16(data + rowStart);
	}
	copyRectToScreen(left, top, right, bottom);
}

// The codes run through the whole picture from its first pixel, row after row; the rectangle only
// selects what is copied to the screen. Skipped pixels keep their earlier colour but count towards
// the unpacked size.
void CupPlayer::handleSRLE(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize < 8 + 32 + 4)
		return;
	const int left = dataStream.readUint16LE();
	const int top = dataStream.readUint16LE();
	const int right = dataStream.readUint16LE();
	const int bottom = dataStream.readUint16LE();
	byte colorMap[32];
	dataStream.read(colorMap, 32);
	int32 unpackedSize = (int32)dataStream.readUint32LE();
	// The picture's pixels bound the codes whatever the count says.
	uint32 dst = 0;
	// With no picture the total is 0 and the loop never touches the null buffer.
	const uint32 total = _offscreenBuffer ? (uint32)(_width * _height) : 0;
	while (unpackedSize > 0 && dst < total && !dataStream.eos()) {
		int code = dataStream.readByte();
		if (dataStream.ioFailed())
			break;
		int len;
		// Odd codes are long skips: 0x0B skips 5 pixels, while 0x01 takes a 16-bit count plus 1,
		// so a following 299 skips 300.
		if (code & 1) {
			len = code >> 1;
			if (len == 0)
				len = dataStream.readUint16LE() + 1;
			dst += len;
		} else if (!(code & 2)) {
			// Low bits 00 skip 1 to 64 pixels: 0x0C skips 4.
			len = (code >> 2) + 1;
			dst += len;
		} else if (!(code & 4)) {
			// Low bits 010 draw one pixel through the block's colour map: 0x1A uses entry 3.
			len = 1;
			_offscreenBuffer[dst++] = colorMap[(code >> 3) & 31];
		} else {
			// Low bits 110 draw a run of one colour: 0x2E gives 5 pixels. A length of 0 takes the
			// next byte plus 1, up to 256.
			len = code >> 3;
			if (len == 0)
				len = dataStream.readByte() + 1;
			const byte color = dataStream.readByte();
			const uint32 n = MIN<uint32>(MIN<int32>(len, unpackedSize), total - dst);
			memset(_offscreenBuffer + dst, color, n);
			dst += n;
		}
		unpackedSize -= len;
	}
	copyRectToScreen(left, top, right, bottom);
}

// Buffers only grow and are reused by later blocks. On failure the old buffer and its capacity
// stay valid, as realloc leaves the block alone.
bool CupPlayer::growBuffer(byte *&buffer, uint32 &capacity, uint32 size) {
	if (size > kMaxLzssSize) {
		warning("CUP LZSS data of %u bytes refused", size);
		return false;
	}
	if (size > capacity) {
		byte *grown = (byte *)realloc(buffer, size);
		if (!grown)
			return false;
		buffer = grown;
		capacity = size;
	}
	return true;
}

// Reads three streams side by side: flag bytes from offset 8, literals and matches from the two
// offsets at the start of src. Succeeds only on reaching the end mark, a match with offset 0;
// running out of input or of room in dst fails.
bool CupPlayer::decompressLZSS(const byte *src, uint32 srcSize, byte *dst, uint32 dstSize) {
	if (srcSize < 8)
		return false;
	byte window[kLzssWindow];
	// The window starts cleared: a match before anything was written reads
	// zeros.
	memset(window, 0, sizeof(window));
	// Writing starts at 1 because offset 0 is the end mark and no match can begin there.
	uint32 windowPos = 1;
	const uint32 literalsAt = READ_LE_UINT32(src);
	const uint32 matchesAt = READ_LE_UINT32(src + 4);
	if (literalsAt < 8 || matchesAt < 8 || literalsAt > srcSize || matchesAt > srcSize)
		return false;
	uint32 flagPos = 8, literalPos = literalsAt, matchPos = matchesAt, out = 0;
	for (;;) {
		if (flagPos >= srcSize)
			return false;
		const byte flags = src[flagPos++];
		for (int bit = 0; bit < 8; bit++) {
			if (flags & (1 << bit)) {
				if (literalPos >= srcSize || out >= dstSize)
					return false;
				const byte b = src[literalPos++];
				dst[out++] = b;
				window[windowPos] = b;
				windowPos = (windowPos + 1) & (kLzssWindow - 1);
			} else {
				if (matchPos + 2 > srcSize)
					return false;
				// The low 12 bits are the window position and the top 4 the length less 2: 0x3005
				// copies 5 bytes from position 5.
				const uint16 m = READ_LE_UINT16(src + matchPos);
				matchPos += 2;
				uint32 offset = m & 0xFFF;
				if (offset == 0)
					return true;
				const int count = (m >> 12) + 2;
				for (int i = 0; i < count; i++) {
					if (out >= dstSize)
						return false;
					// Copied byte by byte, since a match may read what it has just written: after
					// one literal at position 1, a match at offset 1 repeats that byte.
					const byte b = window[offset];
					dst[out++] = b;
					window[windowPos] = b;
					windowPos = (windowPos + 1) & (kLzssWindow - 1);
					offset = (offset + 1) & (kLzssWindow - 1);
				}
			}
		}
	}
}

void CupPlayer::handleLZSS(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize < 16 + 8 + 16)
		return;
	if (dataStream.readUint32BE() != MKTAG('L', 'Z', 'H', 'D'))
		return;
	dataStream.readUint32BE();  // the header's own size
	const uint32 window = dataStream.readUint32LE();
	const uint32 decodedSize = dataStream.readUint32LE();
	if (window != 8192)
		return;
	if (dataStream.readUint32BE() != MKTAG('D', 'A', 'T', 'A'))
		return;
	const uint32 size = dataStream.readUint32BE();
	// The 24 bytes are the LZHD block and the DATA header before the packed bytes. The size check
	// above keeps dataSize - 24 from wrapping.
	if (size < 16 || size - 8 > dataSize - 24) {
		warning("CUP LZSS data of %u bytes in a block of %u", size, dataSize);
		return;
	}
	const uint32 inSize = size - 8;
	if (!growBuffer(_inLzssBuffer, _inLzssBufferSize, inSize) ||
	    !growBuffer(_outLzssBuffer, _outLzssBufferSize, MAX<uint32>(decodedSize, 1)))
		return;
	if (dataStream.read(_inLzssBuffer, inSize) != inSize)
		return;
	// Clears the whole capacity, not just decodedSize, because the memory stream below spans all
	// of it and would otherwise show bytes of an earlier, larger block.
	memset(_outLzssBuffer, 0, _outLzssBufferSize);
	if (decompressLZSS(_inLzssBuffer, inSize, _outLzssBuffer, decodedSize)) {
		Common::MemoryReadStream memoryStream(_outLzssBuffer, _outLzssBufferSize);
		// A flag of its own: a bad block inside the packed data does not end the movie.
		bool ok = true;
		parseNextBlockTag(memoryStream, ok);
	}
}

void CupPlayer::handleRATE(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize < 2)
		return;
	const int16 rate = (int16)dataStream.readUint16LE();
	// The rate is signed, so 0xFFFF reads as -1 and becomes 1.
	_playbackRate = CLIP<int>(rate, 1, kMaxFrameTime);
}

void CupPlayer::handleSNDE(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	if (dataSize < 10)
		return;
	if (_sfxQueuePos >= kSfxQueueSize)
		error("Assertion failed _sfxQueuePos < kSfxQueueSize (%s, %d)", "../../../engines/klerm/he/cup_player_he", 470);
	const uint32 flags = dataStream.readUint32LE();
	const int16 num = (int16)dataStream.readUint16LE();
	dataStream.readUint16LE();
	const uint16 loop = dataStream.readUint16LE();
	if (!(loop & 0x8000))
		error("Assertion failed (loop & 0x8000) != 0 (%s, %d)", "../../../engines/klerm/he/cup_player_he", 476);
	// Only queued here; updateSfx() starts the sound when the frame is shown.
	_sfxQueue[_sfxQueuePos].num = num;
	_sfxQueue[_sfxQueuePos].flags = flags;
	_sfxQueuePos++;
}

void CupPlayer::updateSfx() {
	for (int i = 0; i < _sfxQueuePos; i++) {
		const SfxSlot &slot = _sfxQueue[i];
		// Number -1 is a request to stop the channel that last started an effect.
		if (slot.num == -1) {
			debug(1, "Stopping sound channel %d", _lastSfxChannel);
			if (_lastSfxChannel != -1 && _mixer)
				_mixer->stopHandle(_sfxChannels[_lastSfxChannel].handle);
			continue;
		}
		// Bit 1 restarts an effect: its running copy is stopped first, which also frees a channel
		// for the search below.
		if (slot.flags & 2) {
			for (int ch = 0; ch < kSfxChannels; ch++) {
				if (_mixer && _mixer->isSoundHandleActive(_sfxChannels[ch].handle) &&
				    _sfxChannels[ch].sfxNum == slot.num) {
					_mixer->stopHandle(_sfxChannels[ch].handle);
					break;
				}
			}
		}
		int ch;
		for (ch = 0; ch < kSfxChannels; ch++) {
			if (!_mixer || !_mixer->isSoundHandleActive(_sfxChannels[ch].handle))
				break;
		}
		if (ch == kSfxChannels) {
			warning("Unable to find a free channel to play sound %d", slot.num);
			continue;
		}
		SfxChannel &c = _sfxChannels[ch];
		c.flags = slot.flags;
		c.sfxNum = slot.num;
		debug(1, "Start sound %d channel %d flags 0x%X", slot.num, ch, slot.flags);
		// Effect numbers count from 1, table entries from 0.
		const int index = slot.num - 1;
		if (index < 0 || index >= _sfxCount)
			error("Assertion failed sfxIndex >= 0 && sfxIndex < _sfxCount (%s, %d)",
			      "../../../engines/klerm/he/cup_player_he", 163);
		// Offsets count from the OFFS block's tag, 8 bytes before the bank.
		const uint32 offset = READ_LE_UINT32(_sfxBuffer + index * 4);
		// Checked in this order so that neither subtraction wraps; the last test leaves room for
		// the effect's 8-byte header. An offset of 48 means byte 40 of the bank.
		if (offset < 8 || offset - 8 > _sfxBufferSize || _sfxBufferSize - (offset - 8) < 8) {
			warning("CUP effect %d lies outside its bank", slot.num);
			continue;
		}
		const byte *sfx = _sfxBuffer + offset - 8;
		if (READ_BE_UINT32(sfx) == MKTAG('D', 'A', 'T', 'A')) {
			const uint32 size = READ_BE_UINT32(sfx + 4);
			const uint32 avail = _sfxBufferSize - (offset - 8) - 8;
			const uint32 len = size < 8 ? 0 : MIN<uint32>(size - 8, avail);
			if (len && _mixer) {
				const byte rawFlags = Audio::Unsigned | ((slot.flags & 1) ? Audio::Loop : 0);
				_mixer->playInputStream(Audio::SFX, &c.handle,
				                        Audio::makeLinearInputStream(sfx + 8, len, kSfxRate, rawFlags), -1, 255, 0,
				                        true);
			}
			_lastSfxChannel = ch;
		}
	}
	_sfxQueuePos = 0;
}

void CupPlayer::waitForSfxChannel(int channel) {
	debug(1, "waitForSfxChannel %d", channel);
	if (channel < 0 || channel >= kSfxChannels)
		error("Assertion failed channel >= 0 && channel < kSfxChannels (%s, %d)",
		      "../../../engines/klerm/he/cup_player_he", 186);
	SfxChannel &c = _sfxChannels[channel];
	// A looping effect does not end by itself, so waiting for it would hang the movie.
	if (c.flags & 1)
		return;
	while (_mixer && _mixer->isSoundHandleActive(c.handle) && !_vm->_quitFlag) {
		// Events are handled while waiting, so that a request to quit can end the wait.
		_vm->parseEvents();
		_system->delayMillis(10);
	}
}

void CupPlayer::handleTOIL(Common::SeekableReadStream &dataStream, uint32 dataSize) {
	const uint32 end = dataStream.pos() + dataSize;
	int codesCount = dataStream.readUint16LE();
	while (codesCount-- > 0 && dataStream.pos() < end && !dataStream.eos()) {
		uint32 size = dataStream.readByte();
		if (size == 0)
			size = dataStream.readUint16LE();
		// A code byte of 0 means that the code follows in 16 bits.
		int code = dataStream.readByte();
		if (code == 0)
			code = dataStream.readUint16LE();
		switch (code) {
		case 1:
			for (int i = 0; i < kSfxChannels; i++)
				waitForSfxChannel(i);
			// Set only after the waits, as waitForSfxChannel() returns at once when the flag is
			// set and the last sounds would be cut off. The flag also ends the loop in play().
			_vm->_quitFlag = true;
			break;
		case 7: {
			const int channel = (int)dataStream.readUint32LE();
			waitForSfxChannel(channel);
			break;
		}
		default:
			warning("Unhandled TOIL code=%d", code);
			break;
		}
	}
}

} // End of namespace Klerm
