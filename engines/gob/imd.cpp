/*
 * Opens IMD videos, reads their frames one by one into a surface, and shows them with their
 * palette changes and sound. openImd loads the header and tables through loadImd, allocates the
 * two frame buffers and picks the surface to draw on. readFrame then walks the command words in
 * front of a frame, queues sound, takes palettes and hands the picture to decodeFrame, while
 * blitFrame and playFrame bring the result to the screen. The file position and curFrame have to
 * move together, because reading the next frame in order does no seek. The player holds one open
 * video at a time, and its sound state, buffers and position belong to that video until closeImd.
 */
#include "engines/gob/imd.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/lzss.h"
#include "engines/gob/palanim.h"
#include "engines/gob/sound.h"
#include "engines/gob/sprite_output.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "sound/audiostream.h"

#include <string.h>
#include <strings.h>

#include <functional>

namespace Gob {

namespace {

// The kVersion bits are tested in the header's version word, the kCmd values in the words that
// come before a frame's data, and the kTypeBit values in the first byte of that data. A command
// word that matches none of the kCmd values is the size of the frame.
enum {
	kVersionPalette = 0x0800,
	kVersionSizes = 0x2000,
	kVersionSound = 0x4000,
	kVersionFrameRects = 0x8000,
	kCmdSkip2 = 0xFFF0,
	kCmdEnd = 0xFFF1,
	kCmdEndSkip16 = 0xFFF2,
	kCmdEndSkip32 = 0xFFF3,
	kCmdPalette = 0xFFF4,
	kCmdBigFrame = 0xFFFC,
	kCmdJump = 0xFFFD,
	kCmdSlice = 0xFF00,
	kCmdAllSlices = 0xFF01,
	kTypeBitPalette = 0x10,
	kTypeBitPacked = 0x80,
	kFramePaletteBytes = 49,
	kVideoModeVGA = 0x13,
	kVideoModeWide = 0x14,
	kFrontSlot = 20,
	kBackSlot = 21,
	kEscapeKey = 0x11B,
	kFileFrameRate = 12,
	kEmptyFrameMillis = 30
};

// Reads a little-endian value of the handle; 0 past the end.
uint16 readWord(DataIO &io, int16 handle) {
	byte b[2] = { 0, 0 };
	io.readData(handle, b, 2);
	return (uint16)(b[0] | (b[1] << 8));
}

// The bytes are put together one at a time, so the byte order of the host does not matter. Each is
// widened before its shift, since a top byte of 0x80 or more does not fit a signed int once
// shifted by 24.
uint32 readLong(DataIO &io, int16 handle) {
	byte b[4] = { 0, 0, 0, 0 };
	io.readData(handle, b, 4);
	return (uint32)b[0] | ((uint32)b[1] << 8) | ((uint32)b[2] << 16) | ((uint32)b[3] << 24);
}

// Reads size bytes, in the pieces the data archives read.
uint32 readBytes(DataIO &io, int16 handle, byte *dest, uint32 size) {
	uint32 done = 0;
	while (done < size) {
		// A piece holds at most 65535 bytes: 100000 bytes are read as 65535 and then 34465.
		const uint16 piece = (uint16)MIN<uint32>(size - done, 0xFFFF);
		const int32 got = io.readData(handle, dest + done, piece);
		if (got <= 0)
			break;
		done += (uint32)got;
		// A short piece means the data has run out. The count returned lets the caller tell a full
		// read from a cut one.
		if ((uint32)got < piece)
			break;
	}
	return done;
}

void skipBytes(DataIO &io, int16 handle, uint32 size) {
	// A skip always goes forward, however long: past the end of the file
	// nothing more is read.
	const int64 target = (int64)io.getDataPos(handle) + size;
	// The sum is made in 64 bits because size may be any 32-bit value from the file; in 32 bits a
	// large one would wrap to a place before the current position.
	io.seekData(handle, (int32)MIN<int64>(target, 0x7FFFFFFF), SEEK_SET);
}

// A surface's pixel writes, clipped to it: the frame data of a damaged
// video may describe a picture larger than its surface.
struct FrameTarget {
	// One byte is one pixel. The pitch is both the distance between rows and the right edge for
	// clipping, and x, y is where the frame's corner lies on the surface, which may be negative.
	byte *pixels;
	int32 pitch, surfaceHeight;
	int32 x, y;

	bool rowInside(int32 row) const { return y + row >= 0 && y + row < surfaceHeight; }
	// Copies n source bytes to (column, row), clipped.
	void put(int32 column, int32 row, const byte *src, int32 n) const {
		if (!rowInside(row))
			return;
		int32 left = x + column;
		// Pixels left of the surface are dropped from the source too, so the rest keep their
		// columns. With x = -3, column 0 and n = 10, src moves on by 3 and 7 pixels go to column
		// 0.
		if (left < 0) {
			src -= left;
			n += left;
			left = 0;
		}
		// A run that starts beyond the right edge gets a negative n here, which the test below
		// turns into no copy at all.
		if (left + n > pitch)
			n = pitch - left;
		if (n > 0)
			memcpy(pixels + (y + row) * pitch + left, src, n);
	}
	// Clips like put, but has no source to move along. On a surface 10 wide, 4 pixels from column
	// 8 become 2.
	void fill(int32 column, int32 row, byte value, int32 n) const {
		if (!rowInside(row))
			return;
		int32 left = x + column;
		if (left < 0) {
			n += left;
			left = 0;
		}
		if (left + n > pitch)
			n = pitch - left;
		if (n > 0)
			memset(pixels + (y + row) * pitch + left, value, n);
	}
};

} // End of anonymous namespace

// Starts with no video open. _soundState is 0 without sound, 1 once a stream exists but has not
// been started, and 2 after the stream has gone to the mixer.
ImdPlayer::ImdPlayer(GobEngine *vm)
	: _imd(0), _frontSlot(kBackSlot), _targetSlot(kBackSlot), _frontPixels(0), _posX(0), _posY(0),
	  _frameData(0), _vidBuffer(0), _frameDataSize(0), _soundState(0), _soundOff(true), _soundStart(0),
	  _lateFrames(0), _lateness(0), _soundRate(0), _sliceBytes(0), _sliceCount(0), _sliceMillis(0), _stream(0), _vm(vm),
	  _streamPlaying(false) {
	_fileName[0] = 0;
	_frameRect.left = _frameRect.top = _frameRect.right = _frameRect.bottom = 0;
}

ImdPlayer::~ImdPlayer() {
	closeImd();
}

// Reads the header fields in file order, so a field that is not wanted still has to be passed
// over. paletteMode 0 skips the palette, 1 also sets it on the screen, and 3 keeps it without a
// separate changePalette. On success the caller owns the result and frees it with freeImd; on
// failure the handle is closed and null is returned.
ImdFile *ImdPlayer::loadImd(const char *path, SurfaceDesc *surface, int8 paletteMode) {
	DataIO &io = *_vm->_dataIO;
	// The 5 extra bytes hold ".IMD" and the terminator when a name of full length has no
	// extension.
	char name[kNameLength + 5];
	strncpy(name, path, kNameLength);
	// strncpy writes no terminator when the path fills the whole length.
	name[kNameLength] = 0;
	if (!strchr(name, '.'))
		strcat(name, ".IMD");
	const int16 handle = io.openData(name);
	if (handle < 0) {
		warning("Can't open IMD \"%s\"", name);
		return 0;
	}
	const uint16 word0 = readWord(io, handle);
	const int16 version = (int16)readWord(io, handle);
	// The low byte of the version is the format, at least 2, and the high bits say which optional
	// parts follow. 0xC004 is format 4 with sound and frame rectangles.
	if (word0 != 0 || (version & 0xFF) < 2) {
		warning("%s: Version incorrect (%d,%X)", name, word0, (uint16)version);
		io.closeData(handle);
		return 0;
	}

	ImdFile *imd = new ImdFile();
	// With the pointers null and the counts 0, freeImd can be called from each failure below,
	// whatever has been allocated by then.
	memset(imd, 0, sizeof(*imd));
	imd->handle = handle;
	imd->version = version;
	imd->frameCount = (int16)readWord(io, handle);
	imd->x = (int16)readWord(io, handle);
	imd->y = (int16)readWord(io, handle);
	imd->width = (int16)readWord(io, handle);
	imd->height = (int16)readWord(io, handle);
	imd->videoFlags = (int16)readWord(io, handle);
	imd->firstFrameOffset = (int16)readWord(io, handle);
	holdSurface(imd, surface);
	// A left edge of -1 means that there is no common rectangle; the other three values are then
	// not looked at.
	imd->commonLeft = -1;
	const uint16 flags = (uint16)version;
	const byte format = (byte)(version & 0xFF);

	// With a palette of its own for changes, a palette command leaves the one from the header as
	// it was, and readFrame can set that again at frame 0.
	if ((flags & kVersionPalette) && paletteMode != 3)
		imd->changePalette = new byte[kPaletteSize];
	if (paletteMode == 0) {
		skipBytes(io, handle, kPaletteSize);
	} else {
		imd->palette = new byte[kPaletteSize];
		memset(imd->palette, 0, kPaletteSize);
		readBytes(io, handle, imd->palette, kPaletteSize);
		if (paletteMode == 1)
			_vm->_video->setPaletteColors(imd->palette);
	}

	// From format 3 on, a count of common rectangles follows the palette. Only 0 or 1 is accepted,
	// as there is room for just one.
	if (format >= 3) {
		const uint16 quads = readWord(io, handle);
		if (quads > 1) {
			warning("%s: More than one standard coordinate quad found (%d)", name, quads);
			freeImd(imd);
			return 0;
		}
		if (quads == 1) {
			imd->commonLeft = (int16)readWord(io, handle);
			imd->commonTop = (int16)readWord(io, handle);
			imd->commonWidth = (int16)readWord(io, handle);
			imd->commonHeight = (int16)readWord(io, handle);
		}
	}
	uint32 framesPosOffset = 0, frameCoordsOffset = 0;
	// An offset of 0, whether stored or left from the line above, means that the video has no such
	// table.
	if (format >= 4)
		framesPosOffset = readLong(io, handle);
	if (flags & kVersionFrameRects)
		frameCoordsOffset = readLong(io, handle);

	_soundOff = true;
	_soundState = 0;
	if (flags & kVersionSound) {
		int16 rate = (int16)readWord(io, handle);
		const uint16 slice = readWord(io, handle);
		int16 count = (int16)readWord(io, handle);
		// A negative rate counts by its size: -11025 becomes 11025. -32768 has no positive 16-bit
		// form and stays as it is, but the casts to uint16 below read it as 32768.
		if (rate < 0)
			rate = (int16)-rate;
		// A negative count stands for one less than its size: -16 gives 15. The lowest value,
		// -32768, gives 32767 and is refused by the limit below.
		if (count < 0)
			count = (int16)(-count - 1);
		if (count > kMaxSlices) {
			warning("%s: More than 40 sound slices found (%d)", name, count);
			freeImd(imd);
			return 0;
		}
		// A rate of 0, or slices so short or so long that they last no
		// millisecond or divide by 0, cannot be kept in step with.
		const int32 slicesPerSecond = slice ? (int32)(uint16)rate / slice : 0;
		if (slicesPerSecond == 0 || 1000 / slicesPerSecond == 0) {
			warning("%s: Sound of %d Hz in slices of %d bytes cannot be played", name, rate, slice);
			freeImd(imd);
			return 0;
		}
		_soundRate = rate;
		_sliceBytes = slice;
		_sliceCount = count;
		// Both divisions round down: 11025 Hz in slices of 918 bytes is 12 slices a second and 83
		// ms a slice. waitForSound takes each frame to last one slice.
		_sliceMillis = (int16)(1000 / slicesPerSecond);
		_soundState = 1;
		_soundOff = false;
		// The stream of an earlier video has to go before its pointer is replaced. The new one
		// belongs to the player until readFrame passes it to the mixer.
		endSound();
		_stream = Audio::makeAppendableAudioStream((uint16)rate, 0);
	}

	if (flags & kVersionSizes) {
		const uint16 capacity = readWord(io, handle);
		// A 16-bit capacity of 0 announces that both sizes follow as 32-bit values, for buffers
		// that 16 bits cannot describe.
		if (capacity == 0) {
			imd->frameDataCapacity = readLong(io, handle);
			imd->videoBufferCapacity = readLong(io, handle);
		} else {
			imd->frameDataCapacity = capacity;
			imd->videoBufferCapacity = readWord(io, handle);
		}
	} else {
		// Without stored sizes the frame data gets a byte per pixel and some extra: 320x200 asks
		// for 64000 + kBufferExtra. The product is made in 32 bits, as it does not fit in 16.
		const int32 area = (int32)imd->width * imd->height;
		imd->frameDataCapacity = (uint32)MAX<int32>(area, 0) + kBufferExtra;
		const bool noBuffer = (imd->videoFlags & 0x0100) && !(imd->videoFlags & 0x1000);
		imd->videoBufferCapacity = noBuffer ? 0 : imd->frameDataCapacity;
	}
	// These sizes come straight from the file and openImd allocates by them, so they are limited
	// before anything uses them.
	if (imd->frameDataCapacity > kMaxCapacity || imd->videoBufferCapacity > kMaxCapacity) {
		warning("%s: Frame buffers of %u and %u bytes asked for", name, imd->frameDataCapacity,
		        imd->videoBufferCapacity);
		freeImd(imd);
		return 0;
	}
	if (imd->width > kMaxFrameSide || imd->height > kMaxFrameSide) {
		warning("%s: Frames of %dx%d pixels asked for", name, imd->width, imd->height);
		freeImd(imd);
		return 0;
	}

	// A negative frame count is taken as 0 here, so no table is allocated for it.
	const int32 frames = MAX<int16>(imd->frameCount, 0);
	const uint32 fileSize = frames > 0 && (framesPosOffset || frameCoordsOffset) ? (uint32)MAX<int32>(io.getDataSize(name), 0) : 0;
	// How many of the frames a table of entrySize bytes at offset holds.
	auto entriesInFile = [&](uint32 offset, uint32 entrySize) {
		// Only whole entries count: a table at offset 1000 in a file of 1010 bytes holds 2 entries
		// of 4 bytes. An offset at or past the end gives 0.
		const uint32 fit = offset < fileSize ? (fileSize - offset) / entrySize : 0;
		return (int32)MIN<uint32>(fit, (uint32)frames);
	};
	if (framesPosOffset != 0 && frames > 0) {
		imd->framesPos = new int32[frames];
		// The frames the table cannot place are put at the file's end, where
		// reading them ends the video.
		const int32 placed = entriesInFile(framesPosOffset, 4);
		if (placed < frames)
			warning("%s: the frame table runs past the end of the file: %d of its %d frames are placed", name, placed,
			        frames);
		if (placed > 0)
			io.seekData(handle, (int32)framesPosOffset, SEEK_SET);
		for (int32 i = 0; i < frames; i++)
			imd->framesPos[i] = i < placed ? (int32)readLong(io, handle) : (int32)fileSize;
	}
	if (frameCoordsOffset != 0 && frames > 0) {
		imd->frameCoords = new ImdFile::Rect[frames];
		// The frames past the file's end keep no rectangle of their own.
		const int32 placed = entriesInFile(frameCoordsOffset, 8);
		if (placed < frames)
			warning("%s: the frame rectangles run past the end of the file: %d of its %d frames have theirs", name,
			        placed, frames);
		if (placed > 0)
			io.seekData(handle, (int32)frameCoordsOffset, SEEK_SET);
		for (int32 i = 0; i < frames; i++) {
			ImdFile::Rect &r = imd->frameCoords[i];
			if (i >= placed) {
				// A left edge of -1 is the mark that readFrame, peekFrame, moveImd and blitFrame
				// test before they use a frame's rectangle.
				r.left = r.top = r.right = r.bottom = -1;
				continue;
			}
			r.left = (int16)readWord(io, handle);
			r.top = (int16)readWord(io, handle);
			r.right = (int16)readWord(io, handle);
			r.bottom = (int16)readWord(io, handle);
		}
	}
	// Reading the tables has moved the file position. It goes back to the first frame to agree
	// with curFrame, which is still 0.
	io.seekData(handle, imd->firstFrameOffset, SEEK_SET);
	return imd;
}

// Who deletes the stream depends on whether it was started: once playing, it belongs to the mixer
// and goes with its handle; before that it is deleted here. Clearing the pointer makes a second
// call do nothing.
void ImdPlayer::endSound() {
	if (!_stream)
		return;
	_stream->finalize();
	if (_streamPlaying)
		_vm->mixer()->stopHandle(_streamHandle);
	else
		delete _stream;
	_stream = 0;
	_streamPlaying = false;
}

// Besides the video's own memory this ends the player's sound, which is not kept in the ImdFile. A
// null video returns before that and leaves the sound alone.
void ImdPlayer::freeImd(ImdFile *imd) {
	if (!imd)
		return;
	if (_soundState == 2)
		_vm->_snd->stopSound(0);
	if (imd->handle >= 0)
		_vm->_dataIO->closeData(imd->handle);
	delete[] imd->frameCoords;
	delete[] imd->palette;
	delete[] imd->framesPos;
	delete[] imd->changePalette;
	SurfaceDesc::decRef(imd->surface);
	delete imd;
	endSound();
}

// The video keeps a reference to the surface it draws into, so that the
// drawing component may let its sprite go while the video stays open.
void ImdPlayer::holdSurface(ImdFile *imd, SurfaceDesc *surface) {
	// The new reference is taken before the old one is dropped, so that passing the surface
	// already held cannot release it in between.
	if (surface)
		surface->incRef();
	SurfaceDesc::decRef(imd->surface);
	imd->surface = surface;
}

// Can be called with nothing open, and twice in a row: the pointers are null afterwards. _fileName
// is left as it is, and openImd deals with it.
void ImdPlayer::closeImd() {
	freeImd(_imd);
	delete[] _frameData;
	delete[] _vidBuffer;
	_imd = 0;
	_frameData = 0;
	_vidBuffer = 0;
	_frameDataSize = 0;
}

// Keeps a video open from call to call. An empty path or the name of the open video loads nothing
// and only updates the position; another name closes the old video first. Returns 1 when a video
// is open at the end, 0 otherwise.
int8 ImdPlayer::openImd(const char *path, int16 x, int16 y, int16 startFrame, int16 flags) {
	Draw &draw = *_vm->_draw;
	// The name of a closed video may still be stored. Left there, it would match a request for the
	// same file, which would then not be loaded again.
	if (!_imd)
		_fileName[0] = 0;
	// Only the part after the last backslash is stored and compared, without regard to case, so
	// the same file name under another directory counts as the open video.
	const char *base = strrchr(path, '\\');
	base = base ? base + 1 : path;

	if (*path && strcasecmp(base, _fileName) != 0) {
		closeImd();
		_imd = loadImd(path, 0, 3);
		if (!_imd)
			return 0;
		_posX = _imd->x;
		_posY = _imd->y;
		strncpy(_fileName, base, kNameLength);
		_fileName[kNameLength] = 0;
		// readFrameData and decodeFrame work out their limits as capacity + kBufferExtra too, so
		// these sizes have to change together.
		_frameData = new byte[_imd->frameDataCapacity + kBufferExtra];
		memset(_frameData, 0, _imd->frameDataCapacity + kBufferExtra);
		_vidBuffer = new byte[_imd->videoBufferCapacity + kBufferExtra];
		memset(_vidBuffer, 0, _imd->videoBufferCapacity + kBufferExtra);

		// With flag 0x100 the video gets no surface: its frames are read, but not drawn.
		if (!(flags & 0x100)) {
			_targetSlot = (flags & 0x80) ? kFrontSlot : kBackSlot;
			if (_vm->_global->_videoMode != kVideoModeWide) {
				// Each coordinate is replaced on its own: x = -1 and y = 40 keep the file's x and
				// move only y.
				if (x != -1 || y != -1)
					moveImd(_imd, x != -1 ? x : _posX, y != -1 ? y : _posY);
				holdSurface(_imd, draw.sprite(_targetSlot));
			} else {
				// Unless 0x0100 is set and 0x2000 is clear, the video draws on a surface of its
				// own, with its corner at 0, 0. _posX and _posY then say where playFrame puts the
				// picture on the screen.
				if ((_imd->videoFlags & 0x2100) != 0x100) {
					moveImd(_imd, 0, 0);
					holdSurface(_imd, _vm->_video->createSurface(kVideoModeVGA, _imd->width, _imd->height, 0));
				} else {
					holdSurface(_imd, draw.sprite(_frontSlot));
					if (x != -1 || y != -1)
						moveImd(_imd, x != -1 ? x : _posX, y != -1 ? y : _posY);
				}
				if (flags & 0x40) {
					// The position is needed already here, because the background is copied from
					// the place where the video will appear.
					if (x != -1)
						_posX = x;
					if (y != -1)
						_posY = y;
					SurfaceDesc *target = _imd->surface;
					if (target && target->_mode == kVideoModeWide && draw._backSurface && _imd->width > 0 &&
					    _imd->height > 0) {
						SurfaceDesc *copy = _vm->_video->createSurface(kVideoModeVGA, _imd->width, _imd->height, 0);
						copy->incRef();
						_vm->_video->drawSprite(draw._backSurface, copy, _posX, _posY, _posX + _imd->width - 1,
						                        _posY + _imd->height - 1, 0, 0, 0);
						// Limited by both the frame and the target, so that the loop stays within
						// the target's memory.
						const int32 area = MIN<int32>((int32)_imd->width * _imd->height,
						                              (int32)target->_width * target->_height);
						const int32 quarter = copy->_width / 4;
						// Four neighbouring target pixels take the same source byte, from rows a
						// quarter of the copy's width apart. With a width of 320, p = 325 is row
						// 1, column 5, and reads byte 1 * 80 + 1 = 81. Past the end of the copy
						// the pixel becomes 0.
						for (int32 p = 0; p < area; p++) {
							const int32 i = p / _imd->width, j = p % _imd->width;
							const int32 from = i * quarter + j / 4;
							target->_vidMem[p] = from < (int32)copy->_width * copy->_height ? copy->_vidMem[from] : 0;
						}
						SurfaceDesc::decRef(copy);
					}
				}
			}
		}
	}
	if (!_imd)
		return 0;
	// A start frame of -1 is a request to close, even if the video has just been loaded by this
	// call.
	if (startFrame == -1) {
		closeImd();
		return 0;
	}
	if (x != -1)
		_posX = x;
	if (y != -1)
		_posY = y;
	// The frame count goes to variable 7 by way of a signed 32-bit value, so a negative count
	// stays negative.
	_vm->_inter->writeVariable(7, (uint32)(int32)_imd->frameCount);
	return 1;
}

// Shifts the video and its rectangles by the difference from the current place, so a move can be
// undone by a second one. From x = 10 to x = 50, a rectangle at 15 goes to 55.
void ImdPlayer::moveImd(ImdFile *imd, int16 x, int16 y) {
	if (!imd)
		return;
	const int16 dx = (int16)(x - imd->x), dy = (int16)(y - imd->y);
	if (imd->commonLeft != -1) {
		imd->commonLeft += dx;
		imd->commonTop += dy;
	}
	if (imd->frameCoords) {
		for (int16 i = 0; i < imd->frameCount; i++) {
			ImdFile::Rect &r = imd->frameCoords[i];
			// Shifting the mark -1 would turn a frame without a rectangle into one that seems to
			// have one.
			if (r.left == -1)
				continue;
			r.left += dx;
			r.top += dy;
			r.right += dx;
			r.bottom += dy;
		}
	}
	imd->x = x;
	imd->y = y;
}

// whence 0 counts from the start, 1 from curFrame and 2 back from the end: of 50 frames, frame 0
// with whence 2 is frame 49. A frame out of range leaves both the file position and curFrame as
// they were.
void ImdPlayer::seekImdFrame(ImdFile *imd, int16 frame, int16 whence, bool restart) {
	if (!imd || !imd->frameCount)
		return;
	if (whence == 1)
		frame = (int16)(frame + imd->curFrame);
	else if (whence == 2)
		frame = (int16)(imd->frameCount - frame - 1);
	if (frame < 0 || frame >= imd->frameCount)
		return;
	DataIO &io = *_vm->_dataIO;
	int32 pos;
	if (frame == 0) {
		pos = imd->firstFrameOffset;
	} else if (frame == 1) {
		io.seekData(imd->handle, imd->firstFrameOffset, SEEK_SET);
		// Frame 1 can be found without a table. The size word of frame 0 is itself 2 bytes and its
		// data is 2 bytes longer than it says, hence the 4; readFrame adds the same 2 when it
		// reads the data.
		pos = imd->firstFrameOffset + readWord(io, imd->handle) + 4;
	} else if (imd->framesPos) {
		pos = imd->framesPos[frame];
	} else if (restart && _soundState == 0) {
		// Without a table the frames before it have to be read.
		for (int16 i = 0; i <= frame; i++)
			readFrame(imd, i);
		return;
	} else {
		// error() does not return, so pos is set whenever the seek below is reached.
		error("%s: Frame %d is not directly accessible", _fileName, frame);
	}
	io.seekData(imd->handle, pos, SEEK_SET);
	imd->curFrame = frame;
}

// Keeps the picture in step with the sound by the clock: curFrame is due curFrame * _sliceMillis
// after _soundStart. At 83 ms a slice, frame 24 is due at 1992 ms. If 2200 ms have passed, wait is
// -208 and _lateFrames becomes 2, so the next two calls return at once to catch up.
void ImdPlayer::waitForSound(ImdFile *imd) {
	if (_lateFrames > 0) {
		_lateFrames--;
		return;
	}
	_vm->_video->retrace();
	const int32 wait = (int32)imd->curFrame * _sliceMillis - (int32)(_vm->_util->getTime() - _soundStart);
	if (wait < 0) {
		_lateFrames = (int16)(-wait / _sliceMillis);
		warning("IMD A/V sync broken, skipping %d frame(s)", _lateFrames + 1);
	} else if (wait > 0) {
		_vm->_util->delay((uint16)MIN<int32>(wait, 0xFFFF));
	}
}

void ImdPlayer::queueSound(ImdFile *imd, uint32 size, bool skip) {
	DataIO &io = *_vm->_dataIO;
	// Sound that is not played still has to be passed over, since the next command word lies
	// behind it.
	if (skip || !_stream) {
		skipBytes(io, imd->handle, size);
		return;
	}
	byte *buffer = new byte[size ? size : 1];
	const uint32 got = readBytes(io, imd->handle, buffer, size);
	// Bytes that the file did not supply are filled with 0x80, the middle of unsigned samples,
	// which the loop below turns into silence.
	memset(buffer + got, 0x80, size - got);
	// Turns unsigned samples into the signed ones the stream was made for: 0x80 becomes 0, 0xFF
	// becomes 127 and 0 becomes -128.
	for (uint32 i = 0; i < size; i++)
		buffer[i] = (byte)(buffer[i] - 128);
	// The buffer is not freed here, as it now belongs to the stream.
	_stream->queueBuffer(buffer, size);
}

// Fills _frameData with as much as it can hold and passes over the rest, so the file position ends
// at the next frame in either case. _frameDataSize is what was really read, and decodeFrame reads
// no further than that.
void ImdPlayer::readFrameData(ImdFile *imd, uint32 size) {
	DataIO &io = *_vm->_dataIO;
	const uint32 room = _frameData ? imd->frameDataCapacity + kBufferExtra : 0;
	const uint32 taken = MIN(size, room);
	_frameDataSize = taken ? readBytes(io, imd->handle, _frameData, taken) : 0;
	// What is there is drawn; the decoders stop at the data's end.
	if (_frameDataSize < taken)
		warning("%s: frame %d runs past the end of the file: %u of its %u bytes are there", _fileName, imd->curFrame,
		        _frameDataSize, size);
	if (taken < size) {
		warning("%s: A frame of %u bytes does not fit its buffer of %u", _fileName, size, room);
		skipBytes(io, imd->handle, size - taken);
	}
}

// Returns the next command word after stepping over each kCmdSkip2 and the two bytes behind it.
// Past the end of the file the word is 0, or at most a single low byte, which is no skip command,
// so the loop ends there.
uint16 ImdPlayer::readCommand(ImdFile *imd, bool *ended) {
	DataIO &io = *_vm->_dataIO;
	uint16 cmd;
	for (;;) {
		byte b[2] = { 0, 0 };
		const int32 got = io.readData(imd->handle, b, 2);
		if (ended)
			*ended = got < 2;
		cmd = (uint16)(b[0] | (b[1] << 8));
		if (cmd != kCmdSkip2)
			return cmd;
		skipBytes(io, imd->handle, 2);
	}
}

// Recognises the three end markers and also consumes the block that two of them carry. The length
// is read before skipBytes asks for the position, so the skip starts right behind the length
// field.
bool ImdPlayer::endCommand(ImdFile *imd, uint16 cmd) {
	DataIO &io = *_vm->_dataIO;
	if (cmd == kCmdEndSkip16)
		skipBytes(io, imd->handle, readWord(io, imd->handle));
	else if (cmd == kCmdEndSkip32)
		skipBytes(io, imd->handle, readLong(io, imd->handle));
	return cmd == kCmdEnd || cmd == kCmdEndSkip16 || cmd == kCmdEndSkip32;
}

// Tells what readFrame would meet at a frame, without drawing or queuing sound. The file position
// and curFrame are put back, but the first bytes of _frameData are overwritten, so it has to come
// before the frame is read, not between reading and decoding.
uint16 ImdPlayer::peekFrame(ImdFile *imd, int16 frame) {
	if (!imd)
		return kFrameEnd;
	DataIO &io = *_vm->_dataIO;
	const int32 pos = io.getDataPos(imd->handle);
	const int16 oldFrame = imd->curFrame;
	uint16 result = 0;
	if (frame != imd->curFrame) {
		result |= kFrameSeeked;
		seekImdFrame(imd, frame, 0);
	}
	const bool hasSound = _soundState != 0;
	// Frames that jump to each other in a ring would otherwise keep this loop going for ever.
	for (int32 guard = 0; guard <= imd->frameCount + 1; guard++) {
		if (frame != 0) {
			if (imd->commonLeft != -1)
				result |= kFrameCommonRect;
			if (imd->frameCoords && frame >= 0 && frame < imd->frameCount && imd->frameCoords[frame].left != -1)
				result |= kFrameOwnRect;
		}
		uint16 cmd = readCommand(imd);
		if (endCommand(imd, cmd)) {
			// An end marker drops the flags gathered so far, and the scan goes on, so the flags of
			// what follows are added to kFrameEnd.
			result = kFrameEnd;
			continue;
		}
		if (cmd == kCmdJump) {
			const int16 to = (int16)readWord(io, imd->handle);
			if (!imd->framesPos || to < 0 || to >= imd->frameCount || to == frame)
				break;
			frame = to;
			io.seekData(imd->handle, imd->framesPos[frame], SEEK_SET);
			result |= kFrameJumped;
			continue;
		}
		// A sound command stands in front of the frame's size, so the next word has to be read
		// after the sound is skipped. Without sound in the header, 0xFF00 and 0xFF01 are ordinary
		// sizes.
		if (hasSound && cmd == kCmdSlice) {
			skipBytes(io, imd->handle, _sliceBytes);
			cmd = readWord(io, imd->handle);
		} else if (hasSound && cmd == kCmdAllSlices) {
			skipBytes(io, imd->handle, (uint32)_sliceBytes * _sliceCount);
			cmd = readWord(io, imd->handle);
		}
		if (cmd != 0) {
			if (_frameData)
				readBytes(io, imd->handle, _frameData, 5);
			// Only the first byte is used: the frame's type, which goes into the low bits of the
			// result as in readFrame.
			result |= _frameData ? _frameData[0] : 0;
		} else {
			result |= kFrameEmpty;
		}
		break;
	}
	io.seekData(imd->handle, pos, SEEK_SET);
	imd->curFrame = oldFrame;
	return result;
}

// Handles one frame in the order of the file: end markers, sound, palette, jump, picture. The
// fields x, y, width and height of the video hold the frame's rectangle while it is decoded and
// get their old values back at the end. The result combines kFrame flags with the type byte of the
// data, and _frameRect is left for the caller to invalidate.
uint16 ImdPlayer::readFrame(ImdFile *imd, int16 frame) {
	if (!imd)
		return kFrameEnd;
	DataIO &io = *_vm->_dataIO;
	uint16 result = 0;
	if (frame != imd->curFrame) {
		result |= kFrameSeeked;
		seekImdFrame(imd, frame, 0, false);
	}
	_frameRect.left = imd->x;
	_frameRect.top = imd->y;
	_frameRect.right = (int16)(imd->x + imd->width - 1);
	_frameRect.bottom = (int16)(imd->y + imd->height - 1);
	const int16 savedX = imd->x, savedY = imd->y, savedW = imd->width, savedH = imd->height;
	// Sets the palette again when the video starts over, as palette commands may have changed the
	// screen's colours since.
	if (frame == 0 && (imd->version & kVersionPalette) && imd->palette)
		_vm->_video->setPaletteColors(imd->palette);

	bool jumped = false, startSound = false;
	int32 jumps = 0;
	for (;;) {
		// Frame 0 covers the whole picture. For later frames the common rectangle is applied first
		// and the frame's own second, so the own one wins.
		if (frame != 0) {
			if (imd->commonLeft != -1) {
				imd->x = imd->commonLeft;
				imd->y = imd->commonTop;
				imd->width = imd->commonWidth;
				imd->height = imd->commonHeight;
				_frameRect.left = imd->x;
				_frameRect.top = imd->y;
				_frameRect.right = (int16)(imd->x + imd->width - 1);
				_frameRect.bottom = (int16)(imd->y + imd->height - 1);
				result |= kFrameCommonRect;
			}
			if (imd->frameCoords && frame >= 0 && frame < imd->frameCount && imd->frameCoords[frame].left != -1) {
				const ImdFile::Rect &r = imd->frameCoords[frame];
				_frameRect = r;
				imd->x = r.left;
				imd->y = r.top;
				// The right and bottom edges are inside the rectangle: from 10 to 19 is a width of
				// 10.
				imd->width = (int16)(r.right - r.left + 1);
				imd->height = (int16)(r.bottom - r.top + 1);
				result |= kFrameOwnRect;
			}
		}

		// After a jump an end marker only drops the flags gathered: the
		// frame jumped to goes on with its next command, and its rectangle
		// is not counted again.
		uint16 cmd;
		bool stop = false;
		for (;;) {
			bool ended = false;
			cmd = readCommand(imd, &ended);
			// A file cut short would otherwise show its missing frames as
			// empty ones until the count runs out.
			if (ended && imd->curFrame < imd->frameCount) {
				if (!imd->endWarned)
					warning("%s: frame %d lies past the end of the file", _fileName, imd->curFrame);
				imd->endWarned = true;
				result = kFrameEnd;
				stop = true;
				break;
			}
			if (!endCommand(imd, cmd))
				break;
			result = kFrameEnd;
			if (!jumped) {
				stop = true;
				break;
			}
		}
		// This leaves only the loop: the video's fields are still put back below, and curFrame
		// still goes up by one.
		if (stop)
			break;

		if (_soundState != 0) {
			// The wait comes before the frame is decoded, so that the picture appears when its
			// slice is due. After a jump this frame has already waited once.
			if (_soundState == 2 && !jumped)
				waitForSound(imd);
			// The pass before a jump has already queued this frame's slice, so the sound of the
			// frame jumped to is passed over and not added as a second one.
			const bool skip = jumped || _soundOff;
			if (cmd == kCmdSlice) {
				queueSound(imd, _sliceBytes, skip);
				cmd = readWord(io, imd->handle);
			} else if (cmd == kCmdAllSlices) {
				// The first supply of sound comes as _sliceCount slices at once. It is only noted
				// here; the stream is started below, after the picture has been drawn.
				queueSound(imd, (uint32)_sliceBytes * _sliceCount, skip);
				if (!skip) {
					_soundState = 1;
					startSound = true;
				}
				cmd = readWord(io, imd->handle);
			} else if (!skip && _stream) {
				// A frame without a sound command adds a slice of silence, so that the sound still
				// grows by one slice per frame and later slices do not come too early.
				byte *silence = new byte[_sliceBytes ? _sliceBytes : 1];
				memset(silence, 0, _sliceBytes);
				_stream->queueBuffer(silence, _sliceBytes);
			}
		}

		if (cmd == kCmdPalette) {
			skipBytes(io, imd->handle, 2);
			// Without a changePalette the new colours replace imd->palette, where copyPalette
			// finds them when the caller sees kFramePalette.
			byte *target = imd->changePalette ? imd->changePalette : imd->palette ? imd->palette : _frameData;
			if (target)
				readBytes(io, imd->handle, target, kPaletteSize);
			else
				skipBytes(io, imd->handle, kPaletteSize);
			if (imd->changePalette)
				_vm->_video->setPaletteColors(imd->changePalette);
			result |= kFramePalette;
			cmd = readWord(io, imd->handle);
		}

		if (cmd == kCmdJump) {
			const int16 to = (int16)readWord(io, imd->handle);
			// A jump to the frame it is in, or a ring of jumps, would
			// never show a frame: the video ends there.
			if (imd->framesPos && (to == frame || ++jumps > imd->frameCount)) {
				warning("%s: Frame %d jumps back to itself", _fileName, frame);
				result = kFrameEnd;
				break;
			}
			if (!imd->framesPos || to < 0 || to >= imd->frameCount)
				break;
			// Playing goes on from the target: if frame 10 jumps to 3, frame 3 is shown and
			// curFrame ends at 4.
			frame = to;
			imd->curFrame = to;
			io.seekData(imd->handle, imd->framesPos[to], SEEK_SET);
			result |= kFrameJumped;
			jumped = true;
			continue;
		}

		if (cmd == kCmdBigFrame) {
			result |= kFrameBig;
			const uint32 size = readLong(io, imd->handle);
			readFrameData(imd, size + 2);
			if (imd->surface) {
				// A frame that reaches past an edge of the surface is moved to that side's start
				// and cut to size, each direction on its own. On a surface 320 wide, x = 200 with
				// width 200 would end at 400, so it is drawn from column 0, still 200 wide.
				int16 left = imd->x, top = imd->y;
				int32 right = (int32)imd->x + imd->width, bottom = (int32)imd->y + imd->height;
				if (imd->surface->_width < right) {
					right = MIN<int32>(imd->surface->_width, imd->width);
					left = 0;
				}
				if (imd->surface->_height < bottom) {
					bottom = MIN<int32>(imd->surface->_height, imd->height);
					top = 0;
				}
				imd->x = left;
				imd->y = top;
				imd->width = (int16)(right - left);
				imd->height = (int16)(bottom - top);
				decodeFrame(imd);
			}
			result |= _frameDataSize ? _frameData[0] : 0;
		} else if (cmd != 0) {
			// The size word leaves out 2 bytes of the data: a word of 100 is followed by 102
			// bytes.
			readFrameData(imd, (uint32)cmd + 2);
			if (imd->surface)
				decodeFrame(imd);
			result |= _frameDataSize ? _frameData[0] : 0;
		} else {
			// A size of 0 means that nothing changes, and the surface keeps the picture of the
			// earlier frame.
			result |= kFrameEmpty;
		}
		break;
	}

	if (startSound && _stream) {
		_vm->_snd->stopSound(0);
		Audio::Mixer &mixer = *_vm->mixer();
		mixer.playInputStream(Audio::SFX, &_streamHandle, _stream, -1, 255, 0, true);
		_streamPlaying = true;
		// A mixer without a free channel has already deleted the stream:
		// the video goes on without its sound.
		if (!mixer.isSoundHandleActive(_streamHandle)) {
			_stream = 0;
			_streamPlaying = false;
			_soundOff = true;
		}
		// The clock that waitForSound measures against starts together with the sound, and
		// lateness from before it no longer counts.
		_soundStart = _vm->_util->getTime();
		_lateFrames = 0;
		_soundState = 2;
	}
	imd->x = savedX;
	imd->y = savedY;
	imd->width = savedW;
	imd->height = savedH;
	imd->curFrame++;
	// curFrame has already been raised, so this waits until the last frame's slice has had its
	// time before the stream is stopped.
	if (imd->curFrame == imd->frameCount && _soundState == 2) {
		waitForSound(imd);
		endSound();
	}
	return result;
}

// The packed data starts with 4 bytes, the first two of which give the unpacked size: 00 FA is
// 64000. The size is cut to the room at dest, and data shorter than those 4 bytes unpacks to
// nothing.
void ImdPlayer::unpackFrame(const byte *src, uint32 srcSize, byte *dest, uint32 capacity) {
	if (srcSize < 4)
		return;
	const uint32 count = MIN<uint32>(src[0] | (src[1] << 8), capacity);
	const byte *in = src + 4;
	const byte *const end = src + srcSize;
	// Has to come before the decoder is made, since the marker decides both the window's first
	// contents and the form of the codes.
	const bool longForm = takeLongFormMarker(in, end);
	LzssDecoder decoder(in, end, longForm ? kSpriteLongWindowFill : kSpriteWindowFill, longForm);
	decoder.decode(dest, 0, count);
}

// Draws the data in _frameData at the rectangle that readFrame has put into the video's fields.
// The first byte gives the layout, with bits for a palette block to step over and for packed data.
// Data that ends early stops the drawing, and the pixels not reached keep what they held.
void ImdPlayer::decodeFrame(ImdFile *imd) {
	SurfaceDesc *surface = imd->surface;
	if (!surface || !surface->_vidMem || !_frameData || _frameDataSize == 0)
		return;
	const int32 width = imd->width, height = imd->height;
	if (width <= 0 || height <= 0)
		return;
	FrameTarget out = { surface->_vidMem, surface->_width, surface->_height, imd->x, imd->y };
	byte type = _frameData[0];
	const byte *src = _frameData + 1;
	const byte *end = _frameData + _frameDataSize;
	if (type & kTypeBitPalette)
		src += kFramePaletteBytes;
	if (src > end)
		return;

	if (type & kTypeBitPacked) {
		type &= (byte)~kTypeBitPacked;
		const uint32 room = _vidBuffer ? imd->videoBufferCapacity + kBufferExtra : 0;
		if (type == 2 && width == surface->_width && imd->x == 0 && imd->y >= 0 && imd->y < surface->_height) {
			// Rows follow each other in the surface: straight in. The frame's
			// own count says how much it fills, down to the surface's end.
			const uint32 fits = (uint32)(surface->_height - imd->y) * surface->_width;
			// On a surface of 320x200, a frame at y = 50 may fill at most 150 * 320 = 48000 bytes.
			unpackFrame(src, (uint32)(end - src), surface->_vidMem + imd->y * surface->_width, fits);
			return;
		}
		if (!room)
			return;
		// The buffer is cleared once, when the file is opened: a frame that
		// unpacks short of its picture keeps the earlier frame's bytes.
		unpackFrame(src, (uint32)(end - src), _vidBuffer, room);
		src = _vidBuffer;
		// unpackFrame does not report how much it wrote, so the whole buffer counts as data.
		end = _vidBuffer + room;
	}

	auto left = [&]() { return (int32)(end - src); };
	// Plain rows, one byte per pixel. If the data ends within a row, the start of that row is
	// still drawn.
	if (type == 2) {
		for (int32 row = 0; row < height && left() > 0; row++) {
			const int32 n = MIN<int32>(width, left());
			out.put(0, row, src, n);
			src += n;
		}
		return;
	}
	// Each byte fills four pixels of a row, so a row of 320 pixels takes 80 bytes.
	if (type == 0x42) {
		for (int32 row = 0; row < height; row++)
			for (int32 column = 0; column < width; column += 4) {
				if (left() <= 0)
					return;
				out.fill(column, row, *src++, 4);
			}
		return;
	}
	// Each source row is drawn twice. With an odd height the last one is drawn once: 5 rows need 3
	// source rows.
	if ((type & 0x0F) == 2) {
		for (int32 row = 0; row < height && left() > 0; row += 2) {
			const int32 n = MIN<int32>(width, left());
			out.put(0, row, src, n);
			if (row + 1 < height)
				out.put(0, row + 1, src, n);
			src += n;
		}
		return;
	}
	// Sparse rows: runs of copied pixels and gaps; with any other type
	// each row stands for two.
	const bool doubled = type != 1;
	for (int32 row = 0; row < height; row += doubled ? 2 : 1) {
		int32 column = 0;
		while (column < width) {
			if (left() <= 0)
				return;
			const byte c = *src++;
			// With the top bit set, the low seven bits plus 1 give the number of pixels that
			// follow: 0x83 copies 4. Otherwise the byte is a gap: 0x05 passes over 6 pixels, which
			// keep the earlier picture.
			if (c & 0x80) {
				// Cut to the end of the row and of the data. With no data left n is 0, and the
				// next turn of the loop returns.
				const int32 n = MIN<int32>(MIN<int32>((c & 0x7F) + 1, width - column), left());
				out.put(column, row, src, n);
				if (doubled && row + 1 < height)
					out.put(column, row + 1, src, n);
				src += n;
				column += n;
			} else {
				column += c + 1;
			}
		}
	}
}

// Copies only the part that the frame covers, chosen in the same order as in readFrame: its own
// rectangle, the common one, then the whole picture. A rectangle's place is added to x and y, so a
// left edge of 16 shown at x = 40 lands at 56. Without a dest the front surface is used.
void ImdPlayer::blitFrame(ImdFile *imd, int16 frame, int16 x, int16 y, SurfaceDesc *dest) {
	if (!imd || !imd->surface)
		return;
	if (!dest)
		dest = _vm->_draw->_frontSurface;
	if (!dest)
		return;
	Video &video = *_vm->_video;
	if (frame != 0 && imd->frameCoords && frame > 0 && frame < imd->frameCount &&
	    imd->frameCoords[frame].left != -1) {
		const ImdFile::Rect &r = imd->frameCoords[frame];
		video.drawSprite(imd->surface, dest, r.left, r.top, r.right, r.bottom, (int16)(x + r.left),
		                 (int16)(y + r.top), 0);
	} else if (frame != 0 && imd->commonLeft != -1) {
		video.drawSprite(imd->surface, dest, imd->commonLeft, imd->commonTop,
		                 (int16)(imd->commonLeft + imd->commonWidth - 1),
		                 (int16)(imd->commonTop + imd->commonHeight - 1), (int16)(x + imd->commonLeft),
		                 (int16)(y + imd->commonTop), 0);
	} else {
		video.drawSprite(imd->surface, dest, 0, 0, (int16)(imd->width - 1), (int16)(imd->height - 1), x, y, 0);
	}
}

// Copies a range of colours, 3 bytes each and both ends included, into the game's palette. A -1 at
// either end selects all 256, and a first above last copies nothing.
void ImdPlayer::copyPalette(ImdFile *imd, int16 first, int16 last) {
	PaletteDesc *desc = _vm->_global->_pPaletteDesc;
	if (!imd->palette || !desc || !desc->colors)
		return;
	if (first == -1 || last == -1) {
		first = 0;
		last = 255;
	}
	first = CLIP<int16>(first, 0, 255);
	last = CLIP<int16>(last, 0, 255);
	for (int16 i = first; i <= last; i++)
		memcpy(desc->colors + 3 * i, imd->palette + 3 * i, 3);
}

// Plays one frame of the open video, with a palette action that takes place only at palFrame, or
// also at lastFrame when palCmd is 8. Reading comes first, then palette, screen update, input and
// the wait for the next frame. Frames outside 0 to lastFrame only reset the cursor state.
void ImdPlayer::playFrame(int16 frame, int16 palCmd, int16 palStart, int16 palEnd, int16 palFrame, int16 lastFrame) {
	Draw &draw = *_vm->_draw;
	Video &video = *_vm->_video;
	Global &global = *_vm->_global;
	draw._cursorState = 0;
	if (!_imd || frame < 0 || frame > lastFrame)
		return;
	palCmd &= 0x3F;
	const bool paletteFrame = frame == palFrame || (frame == lastFrame && palCmd == 8);
	if (paletteFrame) {
		draw._paletteDirty = true;
		if (palCmd > 3)
			copyPalette(_imd, palStart, palEnd);
		if (palCmd == 8 && _targetSlot == kFrontSlot)
			video.setFullPalette(global._pPaletteDesc);
	}

	uint16 result;
	SurfaceDesc *front = draw.sprite(kFrontSlot), *back = draw.sprite(kBackSlot);
	// Exchanges the contents of the front and back sprites while f draws, and puts them back
	// afterwards. It needs both sprites and stops with an error if one is missing.
	auto swapped = [&](const std::function<void()> &f) {
		if (!front || !back)
			error("Assertion failed surf (%s, %d)", __FILE__, __LINE__);
		front->swapContents(*back);
		f();
		front->swapContents(*back);
	};
	const bool wideMode = global._videoMode == kVideoModeWide;
	if (_imd->surface && _imd->surface->_mode == kVideoModeWide) {
		if (front && _frontPixels == front->_vidMem && _frontSlot == kFrontSlot)
			swapped([&] { result = readFrame(_imd, frame); });
		else
			result = readFrame(_imd, frame);
		if (_frontSlot == kBackSlot)
			draw.invalidateRect(_frameRect.left, _frameRect.top, _frameRect.right, _frameRect.bottom);
	} else if ((_imd->videoFlags & 0x0100) && wideMode && _frontSlot == kFrontSlot && _targetSlot == kBackSlot &&
	           (peekFrame(_imd, frame) & kFrameEnd)) {
		// The other surface is only borrowed for this read, so no references are counted. The
		// video's own surface and its place at 0, 0 have to be put back before anything else uses
		// the video.
		SurfaceDesc *own = _imd->surface;
		moveImd(_imd, _posX, _posY);
		_imd->surface = front && _frontPixels == front->_vidMem ? back : front;
		result = readFrame(_imd, frame);
		_imd->surface = own;
		moveImd(_imd, 0, 0);
	} else {
		result = readFrame(_imd, frame);
		const bool shown = !(result & kFrameEmpty);
		if (shown && _targetSlot == kBackSlot) {
			if (!wideMode) {
				draw.invalidateRect(_frameRect.left, _frameRect.top, _frameRect.right, _frameRect.bottom);
			} else if (_frontSlot == kBackSlot) {
				swapped([&] { blitFrame(_imd, frame, _posX, _posY); });
				// Here the frame was drawn on a surface of its own, so its rectangle has to be
				// shifted to the place on the screen. Outside the wide mode it already has screen
				// coordinates.
				draw.invalidateRect((int16)(_frameRect.left + _posX), (int16)(_frameRect.top + _posY),
				                    (int16)(_frameRect.right + _posX), (int16)(_frameRect.bottom + _posY));
			} else if (front && _frontPixels == front->_vidMem) {
				swapped([&] { blitFrame(_imd, frame, _posX, _posY); });
			} else {
				blitFrame(_imd, frame, _posX, _posY);
			}
		} else if (shown && _targetSlot == kFrontSlot && wideMode) {
			blitFrame(_imd, frame, _posX, _posY);
		}
	}

	if (palCmd == 16 && paletteFrame) {
		if (_targetSlot == kBackSlot)
			draw.copyBackFront(false);
		_vm->_palAnim->fade(global._pPaletteDesc, -2, 0);
		draw._nothingInvalid = true;
	}
	// Done after the read, because it is readFrame that has just put the new colours into the
	// palette.
	if (result & kFramePalette) {
		copyPalette(_imd, palStart, palEnd);
		if (_targetSlot == kFrontSlot)
			video.setFullPalette(global._pPaletteDesc);
		else
			draw._paletteDirty = true;
	}
	// For the back slot the palette is set only now, after the frame has been read; for the front
	// slot that happened before it.
	if (palCmd == 8 && paletteFrame && _targetSlot == kBackSlot)
		video.setFullPalette(global._pPaletteDesc);

	const bool shown = !(result & kFrameEmpty);
	if (shown) {
		if (draw._cursorIndex != -1) {
			draw.animateCursor(-1);
		} else if (_frontSlot == kFrontSlot) {
			if (front && back)
				_frontPixels = _frontPixels == front->_vidMem ? back->_vidMem : front->_vidMem;
		} else {
			draw.blitInvalidatedRects();
		}
	}
	if ((palCmd == 4 || palCmd == 2) && paletteFrame)
		_vm->_palAnim->fade(global._pPaletteDesc, 0, 0);

	_vm->_util->processInput();
	if (_vm->_quitRequested)
		return;
	// With sound playing, waitForSound sets the pace, and a second wait here would make the video
	// fall behind.
	if (_soundState != 2) {
		Util &util = *_vm->_util;
		if (shown)
			util.waitEndFrame();
		else if (_lateness != 0)
			// An early frame leaves the lateness negative: that counts as
			// caught up, not as time to sleep away.
			_lateness = MAX<int32>(_lateness - kEmptyFrameMillis, 0);
		else
			util.delay(kEmptyFrameMillis);
	}
	_vm->_inter->animPalette();
}

// True only for Escape. The mouse buttons are passed back in either case, for playRange to store.
bool ImdPlayer::inputWantsOut(int16 &buttons) {
	int16 x, y;
	return _vm->_game->checkKeys(&x, &y, &buttons, 0) == kEscapeKey;
}

void ImdPlayer::fillVideoRect(ImdFile *imd, int16 x, int16 y) {
	// -1 keeps the video's own place.
	if (x == -1)
		x = _posX;
	if (y == -1)
		y = _posY;
	if (_vm->_draw->_frontSurface)
		_vm->_video->fillRect(_vm->_draw->_frontSurface, x, y, (int16)(x + imd->width - 1),
		                      (int16)(y + imd->height - 1), 0);
}

// Plays from startFrame up to the frame before endFrame. A positive frames is that end itself, not
// a number counted from startFrame: 5 and 10 show frames 5 to 9. A negative one plays to the end
// and then goes back over that many frames: with 50 frames and -10, from 49 down to 40.
void ImdPlayer::playRange(const char *path, int16 x, int16 y, int16 startFrame, int16 frames, bool fade,
                          bool interruptible) {
	Draw &draw = *_vm->_draw;
	Global &global = *_vm->_global;
	_vm->_util->setFrameRate(kFileFrameRate);
	if (!openImd(path, x, y, 0, 0))
		return;
	fillVideoRect(_imd, x, y);
	if (fade)
		_vm->_palAnim->fade(0, 0, 0);
	const int16 endFrame = frames > 0 ? frames : _imd->frameCount;
	bool stopped = false;
	int16 buttons = 0;
	auto show = [&](int16 i, bool seek) {
		if (seek)
			seekImdFrame(_imd, i, 0, true);
		else
			readFrame(_imd, i);
		blitFrame(_imd, i, x, y);
		// The fade in waits until the first frame is on the surface; the screen was faded out
		// before the loop.
		if (fade && i == startFrame)
			_vm->_palAnim->fade(global._pPaletteDesc, -2, 0);
		_vm->_video->waitRetrace();
		if (_vm->_quitRequested || (interruptible && inputWantsOut(buttons))) {
			stopped = true;
			return;
		}
		_vm->_util->waitEndFrame();
	};
	for (int16 i = startFrame; i < endFrame && !stopped && _imd; i++)
		show(i, false);
	// Counted in a wider type, from a frame that exists: a damaged count of
	// -32768 wrapped the frame number round for ever.
	if (frames < 0 && _imd)
		for (int i = _imd->frameCount - 1; i >= 0 && i >= _imd->frameCount + frames && !stopped && _imd; i--)
			show((int16)i, true);
	// Also reached when the engine is quitting. The screen and palette are cleared, and the
	// buttons, the Escape key and -1 are left in variables 4, 0 and 57.
	if (stopped) {
		_vm->_palAnim->fade(0, -2, 0);
		if (draw._frontSurface)
			_vm->_video->clearSurface(draw._frontSurface);
		memset(draw._palette256, 0, sizeof(draw._palette256));
		_vm->_inter->writeVariable(4, (uint32)(int32)buttons);
		_vm->_inter->writeVariable(0, kEscapeKey);
		_vm->_inter->writeVariable(57, (uint32)-1);
	}
	closeImd();
}

// Plays the whole video through playFrame. Palette command 4 at frame 0 with the range 0 to 255
// copies all the colours and fades them in once the first frame has been drawn.
void ImdPlayer::playFile(const char *path, int16 x, int16 y, bool interruptible) {
	_vm->_util->setFrameRate(kFileFrameRate);
	if (!openImd(path, x, y, 0, 2))
		return;
	fillVideoRect(_imd, x, y);
	// Counted in a wider type: a damaged count of -32768 made the last
	// frame 32767, which no 16-bit frame number passes.
	const int last = _imd->frameCount - 1;
	int16 buttons = 0;
	for (int i = 0; i <= last && _imd; i++) {
		playFrame((int16)i, 4, 0, 255, 0, (int16)last);
		if (_vm->_quitRequested || (interruptible && inputWantsOut(buttons)))
			break;
	}
	closeImd();
}

} // End of namespace Gob
