#include "engines/klerm/he/animation_he.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/str.h"
#include "common/util.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "sound/audiostream.h"

#include <string.h>

namespace Klerm {

namespace {

// The bytes after the movie header that name its sound; the sound itself
// lies in a file of its own.
const int kSoundTagSize = 4;

const char *const kSource = "../../../engines/klerm/he/animation_he";

// A clip name a script gives: a file in the game's folder, with an
// extension the clip's own replaces.
bool isClipNameAllowed(const char *filename) {
	const size_t len = strlen(filename);
	if (len < (size_t)MoviePlayer::kExtensionLength || len - MoviePlayer::kExtensionLength > MoviePlayer::kMaxBaseName)
		return false;
	return !strchr(filename, '/') && !strchr(filename, '\\') && !strstr(filename, "..");
}

} // End of anonymous namespace

MoviePlayer::MoviePlayer(KlermEngine_v90he *vm, Audio::Mixer *mixer)
	: _vm(vm), _mixer(mixer), _audioStream(0), _flags(0), _wizResNum(0) {
	_baseName[0] = 0;
}

MoviePlayer::~MoviePlayer() {
	closeFile();
}

void MoviePlayer::setPalette(byte *pal) {
	_vm->setPaletteFromPtr(pal, 256);
}

int MoviePlayer::getImageNum() {
	return _input ? _wizResNum : 0;
}

int MoviePlayer::load(const char *filename, int flags, int image) {
	if (_input)
		closeFile();

	if (!isClipNameAllowed(filename)) {
		warning("MoviePlayer: refused video file name '%s'", filename);
		return -1;
	}
	const size_t baseLength = strlen(filename) - kExtensionLength;
	memcpy(_baseName, filename, baseLength);
	_baseName[baseLength] = 0;
	const Common::String clip = Common::String(_baseName) + ".dxa";

	if (!loadFile(clip.c_str())) {
		warning("Failed to load video file %s", clip.c_str());
		return -1;
	}
	debug(1, "Playing video %s", clip.c_str());
	_input->seek(kSoundTagSize, SEEK_CUR);

	if (flags & kToImage)
		_vm->_wiz->createEmptyImage(image, 0, 0, getWidth(), getHeight());
	_flags = flags;
	_wizResNum = image;

	_audioStream = Audio::AudioStream::openCompressedFile(_baseName);
	if (_audioStream) {
		_mixer->stopHandle(_audioHandle);
		// The mixer owns and frees the stream from here on.
		_mixer->playInputStream(Audio::SFX, &_audioHandle, _audioStream, -1, 255, 0);
		_audioStream = 0;
	}
	return 0;
}

void MoviePlayer::copyFrame(byte *dst, int columns, int rows, int pitch) {
	const int width = getWidth();
	const byte *src = _drawBuffer;
	if (!src || columns <= 0 || rows <= 0)
		return;
	for (int y = 0; y < rows; y++) {
		memcpy(dst, src, columns);
		src += width;
		dst += pitch;
	}
}

void MoviePlayer::copyFrameToImage() {
	if (!_vm->getResourceAddress(rtImage, _wizResNum))
		error("Assertion failed dstPtr (%s, %d)", kSource, 96);
	Wiz::Header h;
	WizBlock wizd;
	if (!_vm->_wiz->readHeader(_wizResNum, 0, &h, &wizd, "MoviePlayer"))
		error("Assertion failed dst (%s, %d)", kSource, 98);
	// A script may have put a smaller image in the movie's place: the frame
	// is cut to the image and its pixel block.
	const int columns = MIN(getWidth(), (int)h.w);
	int rows = MIN(getHeight(), (int)h.h);
	if (columns > 0 && h.w > 0)
		rows = MIN<int64>(rows, ((int64)wizd.size - columns) / h.w + 1);
	copyFrame(const_cast<byte *>(wizd.data), columns, rows, h.w);
}

void MoviePlayer::clipToScreen(int *columns, int *rows) {
	const VirtScreen &vs = _vm->_virtScreens[kMainVirtScreen];
	*columns = MIN<int>(getWidth(), MIN<int>(vs.w, _vm->_screenWidth));
	*rows = MIN<int>(getHeight(), vs.h);
	// The rows end inside the buffer, whatever the scroll start.
	if (*columns > 0 && vs.pitch > 0) {
		const int64 room = (int64)vs.bufferSize - vs.xstart - *columns;
		*rows = room < 0 ? 0 : (int)MIN<int64>(*rows, room / vs.pitch + 1);
	}
}

void MoviePlayer::updateFrame() {
	if (!_input)
		return;
	decodeFrame();

	if (_flags & kToImage) {
		copyFrameToImage();
	} else {
		VirtScreen &vs = _vm->_virtScreens[kMainVirtScreen];
		int columns, rows;
		clipToScreen(&columns, &rows);
		if (_flags & kToBackground) {
			if (vs.backBuf) {
				copyFrame(vs.getBackPixels(0, 0), columns, rows, vs.pitch);
				_vm->restoreBackgroundRect(Common::Rect(0, 0, columns, rows));
			}
		} else if (vs.pixels) {
			copyFrame(vs.getPixels(0, 0), columns, rows, vs.pitch);
			_vm->markRectAsDirty(kMainVirtScreen, 0, columns, 0, rows);
		}
	}

	_frameNumber++;
	if (_frameNumber >= _frameCount)
		closeFile();
}

} // End of namespace Klerm
