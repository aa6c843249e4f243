/*
 * Plays VQA movies: open reads the header and frame index and allocates the buffers, play paces
 * the frames against the sound, and close releases everything, so one object can show several
 * movies in turn. Each frame passes through displayFrame, which queues its sound, lets handleFrame
 * update the code book, palette and vector pointers, and has drawBlocks build the picture in
 * _frame. These tables carry over from frame to frame, so a frame need only bring what changes.
 * Frames therefore depend on those before them and are shown in order.
 */
#include "engines/kyra/vqa.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/mutex.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound_digital.h"
#include "sound/audiostream.h"

#include <string.h>

namespace Kyra {

namespace {

// Puts the first character in the highest byte, matching how readTag joins the bytes of the file.
// The casts to uint8 keep a negative char from spreading its sign over the other bytes.
uint32 tagOf(const char *t) {
	return ((uint32)(uint8)t[0] << 24) | ((uint32)(uint8)t[1] << 16) | ((uint32)(uint8)t[2] << 8) | (uint8)t[3];
}

const uint32 kFORM = tagOf("FORM"), kWVQA = tagOf("WVQA"), kVQHD = tagOf("VQHD"), kFINF = tagOf("FINF"),
             kVQFR = tagOf("VQFR"), kSND0 = tagOf("SND0"), kSND1 = tagOf("SND1"), kSND2 = tagOf("SND2"),
             kCMDS = tagOf("CMDS"), kCBF0 = tagOf("CBF0"), kCBFZ = tagOf("CBFZ"), kCBP0 = tagOf("CBP0"),
             kCBPZ = tagOf("CBPZ"), kCPL0 = tagOf("CPL0"), kCPLZ = tagOf("CPLZ"), kVPT0 = tagOf("VPT0"),
             kVPTZ = tagOf("VPTZ");

enum {
	kHeaderSize = 42,
	kCodeBookBlocks = 3840,
	// The movies draw with blocks of 4x2 or 4x4; 16x16 keeps the code book
	// under a megabyte.
	kMaxBlockPixels = 16 * 16,
	kPaletteBytes = 3 * 256,
	// The top bit of an index entry tells that the frame brings a new palette; the other 31 bits
	// are its offset in the file.
	kNewPalette = 0x80000000u,
	kOffsetMask = 0x7FFFFFFFu,
	kScreenW = 320,
	kScreenH = 200,
	// How far the clock may run ahead of a sound that no longer plays on
	// before the movie follows the clock.
	kSoundStallMillis = 1000
};

// Tags in warnings, as their four characters.
struct TagText {
	// Bytes that cannot be printed become '?', so a damaged tag cannot upset the output.
	explicit TagText(uint32 tag) {
		for (int i = 0; i < 4; ++i) {
			const char c = (char)(tag >> (24 - 8 * i));
			text[i] = c >= 32 && c < 127 ? c : '?';
		}
		text[4] = 0;
	}
	char text[5];
};

} // End of anonymous namespace

VQAMovie::VQAMovie(KyraEngine *vm, OSystem *system)
	: _system(system), _vm(vm), _opened(false), _x(-1), _y(-1), _drawPage(-1), _fileSize(0), _frameInfo(0), _codeBookSize(0),
	  _codeBook(0), _partialCodeBook(0), _compressedCodeBook(false), _partialCodeBookSize(0), _numPartialCodeBooks(0),
	  _numVectorPointers(0), _vectorPointers(0), _frame(0), _stream(0), _streamPlaying(false) {
	memset(&_header, 0, sizeof(_header));
	_buffer[0] = _buffer[1] = 0;
	_bufferSize[0] = _bufferSize[1] = 0;
}

VQAMovie::~VQAMovie() {
	close();
}

// Returns one of two buffers that grow but never shrink. Growing drops the old contents, and the
// pointer holds until the same slot is asked for more. Code that needs two buffers at once must
// use both slots, as the packed vector pointers do.
uint8 *VQAMovie::scratch(int i, uint32 size) {
	if (_bufferSize[i] < size) {
		delete[] _buffer[i];
		_buffer[i] = new uint8[size];
		_bufferSize[i] = size;
	}
	return _buffer[i];
}

// Fails at the end of the file, which the callers use to end their loops.
bool VQAMovie::readTag(uint32 &tag) {
	uint8 bytes[4];
	if (_file.read(bytes, 4) != 4)
		return false;
	// Chunks are padded to even sizes: a zero before a tag belongs to the
	// chunk before.
	if (bytes[0] == 0) {
		// Moves the three good bytes down and reads the fourth, so the position ends up behind the
		// tag with or without padding.
		memmove(bytes, bytes + 1, 3);
		if (_file.read(bytes + 3, 1) != 1)
			return false;
	}
	tag = ((uint32)bytes[0] << 24) | ((uint32)bytes[1] << 16) | ((uint32)bytes[2] << 8) | bytes[3];
	return true;
}

// Reads the big-endian size of a chunk and checks it against end, the limit of the enclosing file
// or frame. Callers may then allocate and skip by this size.
bool VQAMovie::readSize(uint32 &size, uint32 end) {
	uint8 bytes[4];
	if (_file.read(bytes, 4) != 4)
		return false;
	size = ((uint32)bytes[0] << 24) | ((uint32)bytes[1] << 16) | ((uint32)bytes[2] << 8) | bytes[3];
	const uint32 pos = _file.pos();
	// pos is compared first because end - pos would wrap if pos were larger. Comparing size with
	// the difference also avoids the overflow that pos + size could have.
	if (pos > end || size > end - pos) {
		warning("VQAMovie: a chunk of %u bytes runs past the end of its file or frame", size);
		return false;
	}
	return true;
}

void VQAMovie::skip(uint32 size) {
	_file.seek(_file.pos() + size);
}

// Reads the 42 header bytes, whose numbers are little-endian unlike the chunk sizes, and allocates
// what the frames need. It returns false before the first allocation, and open calls it for one
// header only, so no buffer is allocated twice.
bool VQAMovie::readHeader(uint32 size) {
	uint8 h[kHeaderSize];
	memset(h, 0, sizeof(h));
	if (size < kHeaderSize || _file.read(h, kHeaderSize) != kHeaderSize) {
		warning("VQAMovie::open: a `VQHD' chunk of %u bytes", size);
		return false;
	}
	skip(size - kHeaderSize);
	Header &hd = _header;
	hd.version = READ_LE_UINT16(h + 0);
	hd.flags = READ_LE_UINT16(h + 2);
	hd.numFrames = READ_LE_UINT16(h + 4);
	hd.width = READ_LE_UINT16(h + 6);
	hd.height = READ_LE_UINT16(h + 8);
	hd.blockW = h[10];
	hd.blockH = h[11];
	hd.frameRate = h[12];
	hd.cbParts = h[13];
	hd.colors = READ_LE_UINT16(h + 14);
	hd.maxBlocks = READ_LE_UINT16(h + 16);
	hd.freq = READ_LE_UINT16(h + 24);
	hd.channels = h[26];
	hd.bits = h[27];
	hd.maxCBFZSize = READ_LE_UINT32(h + 34);
	// Version 1 headers may leave the sound format at zero, which stands for 22050 Hz, mono and 8
	// bits.
	if (hd.version == 1) {
		if (!hd.freq)
			hd.freq = 22050;
		if (!hd.channels)
			hd.channels = 1;
		if (!hd.bits)
			hd.bits = 8;
	}
	// What the frames are drawn with and onto: a screen page, blocks of
	// some size, and a rate to pace them.
	// A block larger than the picture draws nothing and would make a code
	// book of hundreds of megabytes.
	if (!hd.width || !hd.height || hd.width > kScreenW || hd.height > kScreenH || !hd.blockW || !hd.blockH ||
	    hd.blockW > hd.width || hd.blockH > hd.height || hd.blockW * hd.blockH > kMaxBlockPixels || !hd.frameRate) {
		warning("VQAMovie::open: a movie of %dx%d in blocks of %dx%d at %d frames a second", hd.width, hd.height, hd.blockW,
		        hd.blockH, hd.frameRate);
		return false;
	}
	// The stream only takes unsigned 8-bit mono samples: a movie with other
	// sound is refused, so the caller skips it.
	if (hd.flags & 1) {
		if (hd.bits != 8) {
			warning("Assertion failed _header.bits == 8 (%s, %d): sound of %d bits", __FILE__, __LINE__, hd.bits);
			return false;
		}
		if (hd.channels != 1) {
			warning("Assertion failed _header.channels == 1 (%s, %d): sound in %d channels", __FILE__, __LINE__,
			        hd.channels);
			return false;
		}
	}

	// Centres the picture: one of 320x156 goes to column 0, row 22.
	_x = (kScreenW - hd.width) / 2;
	_y = (kScreenH - hd.height) / 2;
	// The extra entry keeps the array from being empty in a movie without frames.
	_frameInfo = new uint32[hd.numFrames + 1];
	memset(_frameInfo, 0, sizeof(uint32) * (hd.numFrames + 1));
	_frame = new uint8[hd.width * hd.height];
	memset(_frame, 0, hd.width * hd.height);
	// Blocks of 4x2 make a book of 8 * 3840 = 30720 bytes. The partial book gets the same size, as
	// its parts add up to at most one whole book.
	_codeBookSize = hd.blockW * hd.blockH * kCodeBookBlocks;
	_codeBook = new uint8[_codeBookSize];
	_partialCodeBook = new uint8[_codeBookSize];
	memset(_codeBook, 0, _codeBookSize);
	memset(_partialCodeBook, 0, _codeBookSize);
	_numVectorPointers = (hd.width / hd.blockW) * hd.height * hd.blockH;
	_vectorPointers = new uint16[_numVectorPointers];
	memset(_vectorPointers, 0, sizeof(uint16) * _numVectorPointers);
	_partialCodeBookSize = 0;
	_numPartialCodeBooks = 0;
	if (hd.flags & 1)
		_stream = Audio::makeAppendableAudioStream(hd.freq, Audio::Unsigned);
	return true;
}

// Needs the header first, since the frame count gives both the size of the table and the size
// expected of the chunk.
bool VQAMovie::readFrameIndex(uint32 size) {
	if (!_frameInfo) {
		warning("VQAMovie::open: Found `FINF' before `VQHD'");
		return false;
	}
	if (size != (uint32)_header.numFrames * 4) {
		warning("VQAMovie::open: Expected size %d for `FINF' chunk, but got %d", _header.numFrames * 4, size);
		return false;
	}
	for (int i = 0; i < _header.numFrames; ++i) {
		uint8 b[4];
		_file.read(b, 4);
		// The file stores half the offset, so doubling also moves bit 30 into the palette bit. A
		// stored 0x40000800 becomes 0x80001000: offset 0x1000 with a new palette.
		_frameInfo[i] = 2 * READ_LE_UINT32(b);
	}
	// An unusable first offset: the frame starts at the first frame chunk
	// from here.
	if (_header.numFrames && (_frameInfo[0] & 0x01000000)) {
		const uint32 back = _file.pos();
		uint32 tag, chunkSize;
		while (readTag(tag) && readSize(chunkSize, _fileSize)) {
			if (tag == kVQFR) {
				// Tag and size have just been read, so the chunk began 8 bytes earlier.
				_frameInfo[0] = (_file.pos() - 8) | kNewPalette;
				break;
			}
			skip(chunkSize);
		}
		// The search moved the file position; play expects it right behind the index, where sound
		// may precede the first frame.
		_file.seek(back);
	}
	return true;
}

// Closes any earlier movie first, and closes again on each failure, so the object is either fully
// open or empty. On success the file stands just behind the frame index.
bool VQAMovie::open(const char *filename) {
	close();
	if (!_file.open(filename))
		return false;
	_fileSize = _file.size();
	uint32 tag = 0;
	uint8 form[12];
	if (_file.read(form, 12) != 12 || (tag = ((uint32)form[0] << 24 | (uint32)form[1] << 16 | form[2] << 8 | form[3])) != kFORM) {
		warning("VQAMovie::open: Cannot find `FORM' tag");
		close();
		return false;
	}
	if (((uint32)form[8] << 24 | (uint32)form[9] << 16 | form[10] << 8 | form[11]) != kWVQA) {
		warning("WQAMovie::open: Cannot find `WVQA' tag");
		close();
		return false;
	}
	bool haveHeader = false, haveIndex = false;
	while (!(haveHeader && haveIndex)) {
		uint32 size;
		if (!readTag(tag) || !readSize(size, _fileSize)) {
			warning("VQAMovie::open: the file ends before its header and frame index");
			close();
			return false;
		}
		// A second header falls through to the unknown tags and is skipped; reading it would lose
		// the buffers of the first.
		if (tag == kVQHD && !haveHeader) {
			haveHeader = readHeader(size);
			if (!haveHeader) {
				close();
				return false;
			}
		} else if (tag == kFINF) {
			haveIndex = readFrameIndex(size);
			if (!haveIndex) {
				close();
				return false;
			}
		} else {
			warning("VQAMovie::open: Unknown tag `%s'", TagText(tag).text);
			skip(size);
		}
	}
	_opened = true;
	return true;
}

// May be called at any time, even twice, since all pointers go back to null and deleting null does
// nothing.
void VQAMovie::close() {
	delete[] _frameInfo;
	delete[] _frame;
	delete[] _codeBook;
	delete[] _partialCodeBook;
	delete[] _vectorPointers;
	_frameInfo = 0;
	_frame = 0;
	_codeBook = _partialCodeBook = 0;
	_vectorPointers = 0;
	Audio::Mixer *mixer = _system->getMixer();
	// play clears _stream when it ends but leaves _streamPlaying set, so sound still playing out
	// is stopped here through its handle.
	if (_streamPlaying && mixer && mixer->isSoundHandleActive(_sound))
		mixer->stopHandle(_sound);
	// A stream the mixer never had is ours to free.
	if (!_streamPlaying)
		delete _stream;
	_stream = 0;
	_streamPlaying = false;
	if (_file.isOpen())
		_file.close();
	for (int i = 0; i < 2; ++i) {
		delete[] _buffer[i];
		_buffer[i] = 0;
		_bufferSize[i] = 0;
	}
	memset(&_header, 0, sizeof(_header));
	_opened = false;
}

// Returns true if the tag was one of the sound chunks, which is then used up even if it could not
// be played. On false nothing has been read, and the caller still has to handle or skip the chunk.
bool VQAMovie::handleSound(uint32 tag, uint32 size, const char *where) {
	if (tag == kSND0) {
		if (!_stream) {
			// Sound in a movie whose header has none: nothing can play it.
			warning("Assertion failed _stream (%s, %d): %u bytes of sound in a movie without sound", __FILE__, __LINE__,
			        size);
			skip(size);
			return true;
		}
		if (!size)
			return true;
		uint8 *samples = new uint8[size];
		_file.read(samples, size);
		// The stream takes over the array and frees it once played, so it has to come from new[]
		// and is not deleted here.
		_stream->queueBuffer(samples, size);
		return true;
	}
	if (tag == kSND1) {
		uint8 sizes[4];
		if (size < 4 || _file.read(sizes, 4) != 4) {
			skip(size);
			return true;
		}
		// The chunk begins with its size after and before decoding. Equal sizes mean plain
		// samples; otherwise AUDStream decodes them.
		const uint16 decodedSize = READ_LE_UINT16(sizes), encodedSize = READ_LE_UINT16(sizes + 2);
		const uint32 dataSize = size - 4;
		if (!_stream || !decodedSize) {
			skip(dataSize);
			return true;
		}
		uint8 *samples = new uint8[decodedSize];
		// 128 is silence for unsigned 8-bit samples, so whatever a short chunk leaves unfilled
		// makes no noise.
		memset(samples, 128, decodedSize);
		if (encodedSize == decodedSize) {
			_file.read(samples, MIN<uint32>(dataSize, decodedSize));
			skip(dataSize > decodedSize ? dataSize - decodedSize : 0);
		} else {
			uint8 *codes = scratch(0, dataSize + 1);
			const uint32 got = _file.read(codes, dataSize);
			AUDStream::decodeChunk(codes, got, samples, decodedSize);
		}
		_stream->queueBuffer(samples, decodedSize);
		return true;
	}
	if (tag == kSND2) {
		warning("VQAMovie::%s: `SND2' is not implemented", where);
		skip(size);
		return true;
	}
	return false;
}

// Works through the chunks inside one frame. Each is read into the table it belongs to and cut to
// that table's size, with the excess skipped. The last seek puts the file at the end of the frame
// even if a chunk was broken or not read in full.
void VQAMovie::handleFrame(uint32 size) {
	const uint32 end = _file.pos() + size;
	while (_file.pos() + 8 <= end) {
		uint32 tag, sub;
		if (!readTag(tag) || !readSize(sub, end))
			break;
		if (tag == kCBF0) {
			const uint32 n = MIN(sub, _codeBookSize);
			_file.read(_codeBook, n);
			skip(sub - n);
		} else if (tag == kCBFZ) {
			uint8 *packed = scratch(0, sub + 1);
			const uint32 got = _file.read(packed, sub);
			Screen::decodeFrame4(packed, got, _codeBook, _codeBookSize);
		} else if (tag == kCBP0 || tag == kCBPZ) {
			// Parts are appended one behind another, and displayFrame turns them into a code book
			// once enough have come. A part too large for the room left is cut but still counted,
			// so the count of parts keeps pace with the movie.
			const uint32 room = _codeBookSize - _partialCodeBookSize;
			if (sub > room)
				warning("VQAMovie: a code book part of %u bytes past the book's %u", sub, _codeBookSize);
			const uint32 n = MIN(sub, room);
			_file.read(_partialCodeBook + _partialCodeBookSize, n);
			skip(sub - n);
			_partialCodeBookSize += n;
			_compressedCodeBook = tag == kCBPZ;
			++_numPartialCodeBooks;
		} else if (tag == kCPL0) {
			if (sub > kPaletteBytes) {
				warning("Assertion failed size <= 3 * 256 (%s, %d): a palette of %u bytes", __FILE__, __LINE__, sub);
				skip(sub);
			} else {
				// This only changes the palette in memory; displayFrame sends it to the screen if
				// the frame's index entry says so.
				_file.read(_vm->screen()->getPalette(0), sub);
			}
		} else if (tag == kCPLZ) {
			uint8 *packed = scratch(0, sub + 1);
			const uint32 got = _file.read(packed, sub);
			Screen::decodeFrame4(packed, got, _vm->screen()->getPalette(0), kPaletteBytes);
		} else if (tag == kVPT0) {
			// Two bytes make one pointer. If fewer come than the table holds, the remaining ones
			// keep their values from the frame before.
			if (sub / 2 > _numVectorPointers)
				warning("VQAMovie: %u vector pointers for %u", sub / 2, _numVectorPointers);
			const uint32 count = MIN(sub / 2, _numVectorPointers);
			uint8 *raw = scratch(0, count * 2 + 1);
			_file.read(raw, count * 2);
			for (uint32 i = 0; i < count; ++i)
				_vectorPointers[i] = READ_LE_UINT16(raw + 2 * i);
			skip(sub - count * 2);
		} else if (tag == kVPTZ) {
			uint8 *packed = scratch(0, sub + 1);
			const uint32 got = _file.read(packed, sub);
			// The decoded bytes go to the second slot because packed still lies in the first.
			uint8 *raw = scratch(1, _numVectorPointers * 2);
			const uint32 count = Screen::decodeFrame4(packed, got, raw, _numVectorPointers * 2) / 2;
			for (uint32 i = 0; i < count; ++i)
				_vectorPointers[i] = READ_LE_UINT16(raw + 2 * i);
		} else {
			warning("VQAMovie::displayFrame: Unknown `VQFR' sub-tag `%s'", TagText(tag).text);
			skip(sub);
		}
	}
	_file.seek(end);
}

// Builds the picture from one pointer per block, row by row. Blocks that are not drawn keep the
// pixels of the previous frame.
void VQAMovie::drawBlocks() {
	const int bw = _header.blockW, bh = _header.blockH;
	const int columns = _header.width / bw, rows = _header.height / bh;
	const uint32 blockBytes = bw * bh;
	bool outside = false;
	for (int r = 0; r < rows; ++r) {
		for (int c = 0; c < columns; ++c) {
			const uint16 p = _vectorPointers[r * columns + c];
			uint8 *dst = _frame + r * bh * _header.width + c * bw;
			// A high byte of 0xFF means a block of one colour, counted down from 255: 0xFF0A fills
			// with colour 245.
			if ((p >> 8) == 0xFF) {
				const uint8 colour = (uint8)(255 - (p & 0xFF));
				for (int y = 0; y < bh; ++y)
					memset(dst + y * _header.width, colour, bw);
				continue;
			}
			// Any other pointer is eight times the block number. 80 is block 10, at byte 80 of the
			// book with 4x2 blocks and at byte 160 with 4x4.
			const uint32 offset = (uint32)(p / 8) * blockBytes;
			if (offset + blockBytes > _codeBookSize) {
				outside = true;
				continue;
			}
			const uint8 *src = _codeBook + offset;
			for (int y = 0; y < bh; ++y)
				memcpy(dst + y * _header.width, src + y * bw, bw);
		}
	}
	if (outside)
		warning("VQAMovie: a block beyond the %d of the code book", (int)kCodeBookBlocks);
}

// Decodes one frame and copies it to the draw page; making it visible is left to play, which waits
// for the right moment.
void VQAMovie::displayFrame(uint frameNum) {
	if (!_opened || frameNum >= _header.numFrames)
		return;
	_file.seek(_frameInfo[frameNum] & kOffsetMask);
	// A movie without sound does not wait for a sound chunk, and chunks may come in either order.
	bool soundDone = !_stream, frameDone = false;
	while (!(soundDone && frameDone)) {
		uint32 tag, size;
		if (!readTag(tag) || !readSize(size, _fileSize))
			break;
		if (handleSound(tag, size, "displayFrame")) {
			soundDone = true;
		} else if (tag == kVQFR) {
			handleFrame(size);
			frameDone = true;
		} else {
			warning("VQAMovie::displayFrame: Unknown tag `%s'", TagText(tag).text);
			skip(size);
		}
	}
	if (_frameInfo[frameNum] & kNewPalette)
		_vm->screen()->setScreenPalette(_vm->screen()->getPalette(0));
	drawBlocks();
	// Done after drawing on purpose: the frame that brings the last part is still drawn with the
	// old book, and the new one serves from the next frame on. If cbParts is 8, the eighth part
	// completes the book and the count starts again.
	if (_numPartialCodeBooks == _header.cbParts) {
		if (_compressedCodeBook)
			Screen::decodeFrame4(_partialCodeBook, _partialCodeBookSize, _codeBook, _codeBookSize);
		else
			memcpy(_codeBook, _partialCodeBook, _partialCodeBookSize);
		_partialCodeBookSize = 0;
		_numPartialCodeBooks = 0;
	}
	_vm->screen()->copyBlockToPage(_drawPage, _x, _y, _header.width, _header.height, _frame);
}

void VQAMovie::play() {
	if (!_opened)
		return;
	const uint32 start = _system->getMillis();
	Audio::Mixer *mixer = _system->getMixer();
	// Sound stored ahead of the first frame is queued before the mixer starts, so the stream has
	// something to play at once.
	if (_stream) {
		const uint32 firstFrame = _header.numFrames ? (_frameInfo[0] & kOffsetMask) : _fileSize;
		while (_file.pos() < firstFrame) {
			uint32 tag, size;
			if (!readTag(tag) || !readSize(size, _fileSize)) {
				warning("VQAMovie::play: Unexpected EOF");
				break;
			}
			if (tag == kCMDS) {
				debugChannel(9, kDebugMovie, "VQAMovie::play: skipping CMDS tag");
				skip(size);
			} else if (!handleSound(tag, size, "play")) {
				warning("VQAMovie::play: Unknown tag `%s'", TagText(tag).text);
				skip(size);
			}
		}
		if (mixer) {
			// From here the mixer owns the stream and frees it when it ends, so close must no
			// longer delete it.
			_streamPlaying = true;
			mixer->playInputStream(Audio::SFX, &_sound, _stream, -1, 255, 0, true, false, false);
		}
	}
	Common::EventManager *events = _system->getEventManager();
	for (uint i = 0; i < _header.numFrames; ++i) {
		displayFrame(i);
		// The time is worked out from the frame number instead of adding up delays, so rounding
		// does not build up. At 15 frames a second frame 31 is due at 2066 ms.
		const uint32 due = i * 1000 / _header.frameRate;
		bool stop = false;
		for (;;) {
			const uint32 clock = _system->getMillis() - start;
			uint32 elapsed = clock;
			// While the sound plays it sets the pace, which keeps picture and sound together even
			// if the clock drifts from it.
			if (_streamPlaying && mixer->isSoundHandleActive(_sound))
				elapsed = mixer->getSoundElapsedTime(_sound);
			// A sound that ran dry leaves the frames to the clock.
			if (elapsed >= due || clock >= due + kSoundStallMillis)
				break;
			Common::Event event;
			while (events->pollEvent(event)) {
				if (event.type == Common::kEventKeyDown && event.kbd.keycode == Common::KEYCODE_ESCAPE)
					stop = true;
				else if (event.type == Common::kEventQuit) {
					_vm->quitGame();
					stop = true;
				}
			}
			// Escape or quitting leaves the wait; the frame already drawn is still shown before
			// the movie ends.
			if (stop)
				break;
			_system->delayMillis(10);
		}
		_vm->screen()->updateScreen();
		if (stop)
			break;
	}
	// The sound plays out what it holds; the mixer then frees it.
	if (_streamPlaying) {
		// The mixer works in its own thread and may free the stream at any moment. Holding its
		// lock keeps the stream alive between the test of the handle and finalize.
		Common::StackLock lock(mixer->mutex());
		if (mixer->isSoundHandleActive(_sound))
			_stream->finalize();
		// The pointer may no longer be valid once the lock is gone, so it is dropped here.
		_stream = 0;
	}
}

} // End of namespace Kyra
