/*
 * Plays the game's tunes, letting an old one fade out while a new one fades in. The mixer calls
 * Music::readSamples, which has a rate converter pull from each of two MusicHandles; a handle
 * pulls from its decoder and scales the result by its fade. WAV and AIFF tunes are decoded here by
 * the BaseAudioStream classes, Ogg and MP3 ones by the sound library. The mixer and the game
 * thread share the handles and converters: a handle is heard only once it has a converter, and
 * converters are swapped under _mutex. startMusic therefore removes the converter, opens the tune,
 * then installs a new converter.
 */
#include "engines/sword1/music.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "sound/aiff.h"
#include "sound/mp3.h"
#include "sound/rate.h"
#include "sound/vorbis.h"
#include "sound/wave.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

// A missing file of this tune is no surprise: the game never shipped it.
const int32 kTuneWithoutFile = 81;
// Serves both directions. Multiplied by the tune's rate it gives the fade's steps, one per sample:
// 3 * 22050 = 66150.
const int kFadeSeconds = 3;

} // End of anonymous namespace

// The file base name of each tune; 0 stops the music.
const char Music::tuneList[TOTAL_TUNES][8] = {
	"", "1m2", "1m3", "1m4", "1m6", "1m7", "1m8", "1m9", "1m10", "1m11", "1m12", "1m13", "1m14", "1m15", "1m16",
	"1m17", "1m18", "1m19", "1m20", "1m21", "1m22", "1m23", "1m24", "1m25", "1m26", "1m27", "1m28", "1m29",
	"1m28a", "1m30", "1m31", "1m32", "1m34", "1m35", "2m1", "2m2", "2m4", "2m5", "2m6", "2m7", "2m8", "2m9",
	"2m10", "2m11", "2m12", "2m13", "2m14", "2m15", "2m16", "2m17", "2m18", "2m19", "2m20", "2m21", "2m22",
	"2m23", "2m24", "2m25", "2m26", "2m27", "2m28", "2m29", "2m30", "2m31", "2m32", "2m33", "1m28", "2m24",
	"2m6", "1m25", "2m38", "2m39", "2m40", "3m1", "3m2", "3m3", "3m4", "1m28", "2m26", "3m7", "3m8", "3m9",
	"3m10", "2m13", "3m12", "3m13", "3m14", "2m9", "3m17", "3m18", "3m19", "3m20", "3m21", "3m22", "3m24",
	"3m26", "3m27", "2m26", "3m29", "3m30", "3m32", "3m33", "2m13", "4m3", "4m4", "4m5", "4m6", "4m8", "4m9",
	"4m10", "4m11", "4m12", "4m13", "4m14", "4m15", "4m17", "4m18", "4m19", "4m20", "4m21", "4m22", "4m24",
	"4m25", "4m28", "4m29", "4m31", "4m32", "5m1", "5m2", "5m3", "5m4", "5m5", "5m6", "5m8", "5m9", "5m10",
	"5m11", "5m12", "5m13", "5m14", "5m17", "5m22", "5m23", "5m24", "2m3", "6m1", "6m2", "6m3", "6m4", "6m5",
	"6m6", "6m7", "6m8", "6m12", "2m6", "5m1", "6m15", "7m1", "7m2", "7m4", "7m5", "7m6", "7m7", "7m8", "7m11",
	"7m14", "7m15", "5m18", "6m11", "7m17", "7m18", "7m19", "7m20", "7m21", "7m22", "7m23", "7m28", "7m30",
	"7m31", "7m32", "7m33", "7m34", "8m1", "8m2", "8m4", "8m7", "8m10", "8m11", "8m12", "8m13", "8m14", "8m15",
	"8m16", "8m18", "8m19", "8m20", "8m21", "8m22", "8m24", "8m26", "8m28", "8m29", "8m30", "8m31", "8m37",
	"8m38", "8m39", "8m40", "8m41", "9m1", "9m2", "9m3", "9m5", "9m6", "9m7", "9m8", "9m9", "9m10", "9m11",
	"9m13", "9m14", "9m15", "9m17", "9m18", "9m19", "9m20", "9m21", "9m22", "9m23", "9m24", "9m25", "10m1",
	"10m2", "10m3", "10m4", "11m1", "11m3", "11m4", "11m7", "11m8", "11m9", "12m1", "11m2", "spm2", "spm3",
	"spm4", "spm5", "spm6", "scm1", "scm2", "scm3", "scm4", "scm5", "scm6", "scm7", "scm8", "scm11", "rm3a",
	"rm3b", "scm16", "scm1b", "spm6b", "marquet", "rm4", "rm5", "rm6", "rm7", "rm8", "rm3c", "rm3d",
};

// --- WAV and AIFF tunes ---------------------------------------------------------

BaseAudioStream::BaseAudioStream(Common::SeekableReadStream *source, bool loop)
	: _sourceStream(source), _buffer((byte *)malloc(MUSIC_BUFFER_SIZE)), _rate(22050), _isStereo(false),
	  _remaining(0), _bitsPerSample(16), _loop(loop) {
}

BaseAudioStream::~BaseAudioStream() {
	// The source stream is not deleted here: MusicHandle passes in its own _file and closes it
	// itself.
	free(_buffer);
}

// Called from the derived constructors, because a virtual rewind() called while the base is being
// built would not reach their versions. A tune that is unreadable or empty loses its loop flag, so
// it ends instead of being rewound again.
void BaseAudioStream::start() {
	if (!rewind() || _remaining <= 0)
		_loop = false;
}

// Expects the stream to stand at the first sample, just after the header was parsed, since the
// bytes left are measured from there.
void BaseAudioStream::setFormat(int32 size, int32 rate, byte flags) {
	_rate = rate;
	_isStereo = (flags & Audio::Stereo) != 0;
	const uint32 left = _sourceStream->size() - _sourceStream->pos();
	// A tune cut short plays what there is.
	if (size < 0 || (uint32)size > left) {
		warning("Assertion failed (uint)size <= (_sourceStream->size() - _sourceStream->pos()) (engines/sword1/music, %d)", __LINE__);
		size = (int32)left;
	}
	_bitsPerSample = (flags & Audio::Bits16) ? 16 : 8;
	// 8-bit WAV samples lie around 0x80, as their header says; taken as
	// signed, silence would play as the loudest negative value.
	_unsignedBytes = _bitsPerSample == 8 && (flags & Audio::Unsigned);
	// From bytes to samples, counting both channels of a stereo tune: 1000 bytes are 500 samples
	// at 16 bits and 1000 at 8. The product is taken in 64 bits because size * 8 can overflow 32.
	_remaining = (int32)((int64)size * 8 / _bitsPerSample);
}

// Returns fewer samples than asked only when the tune has ended and does not loop.
int BaseAudioStream::readSamples(int16 *buffer, const int numSamples) {
	if (_bitsPerSample != 8 && _bitsPerSample != 16)
		error("BaseAudioStream: unknown sound type");
	int done = 0;
	const int bytesPerSample = _bitsPerSample / 8;
	const bool bigEndian = bigEndianSamples();
	while (done < numSamples && _remaining > 0) {
		// Bounded three ways: by the room left in the caller's buffer, by the samples left in the
		// tune and by what _buffer holds.
		const int wanted = MIN(numSamples - done, _remaining);
		const int chunk = MIN(wanted, MUSIC_BUFFER_SIZE / bytesPerSample);
		const uint32 got = _sourceStream->read(_buffer, chunk * bytesPerSample) / bytesPerSample;
		int16 *out = buffer + done;
		if (_bitsPerSample == 16) {
			if (bigEndian) {
				for (uint32 i = 0; i < got; i++)
					out[i] = (int16)READ_BE_UINT16(_buffer + 2 * i);
			} else {
				for (uint32 i = 0; i < got; i++)
					out[i] = (int16)READ_LE_UINT16(_buffer + 2 * i);
			}
		} else {
			// Bytes moved to the high byte, unsigned ones around 0x80.
			const byte flip = _unsignedBytes ? 0x80 : 0;
			// Unsigned 0x80 becomes 0 and 0xFF becomes 0x7F00; a signed 0x80 becomes -32768.
			for (uint32 i = 0; i < got; i++)
				out[i] = (int16)(uint16)((_buffer[i] ^ flip) << 8);
		}
		done += got;
		_remaining -= got;
		// A short read means the source has run out, whatever the header promised, so this pass
		// ends here.
		if (got < (uint32)chunk)
			_remaining = 0;
		// A successful rewind refills _remaining, so the same call goes on from the start without
		// a gap: with 100 samples wanted and 30 left, 70 come from the next pass.
		if (_remaining <= 0 && _loop && !rewind())
			_loop = false;
	}
	return done;
}

WaveAudioStream::WaveAudioStream(Common::SeekableReadStream *source, bool loop) : BaseAudioStream(source, loop) {
	start();
}

// Parses the header again on each pass, which leaves the stream at the samples and resets the
// count through setFormat.
bool WaveAudioStream::rewind() {
	_sourceStream->seek(0);
	int size, rate;
	byte flags;
	if (!Audio::getWavInfo(*_sourceStream, size, rate, flags)) {
		_remaining = 0;
		return false;
	}
	setFormat(size, rate, flags);
	return true;
}

AiffAudioStream::AiffAudioStream(Common::SeekableReadStream *source, bool loop) : BaseAudioStream(source, loop) {
	start();
}

bool AiffAudioStream::rewind() {
	_sourceStream->seek(0);
	int size, rate;
	byte flags;
	if (!Audio::loadAIFFFromStream(*_sourceStream, size, rate, flags)) {
		_remaining = 0;
		return false;
	}
	setFormat(size, rate, flags);
	return true;
}

// --- A handle --------------------------------------------------------------------

MusicHandle::~MusicHandle() {
	stop();
}

// Tries the extensions in table order and keeps the first that yields a decoder. The decoder reads
// straight from _file, so the file stays open as long as the decoder lives.
bool MusicHandle::play(const char *fileBase, bool loop) {
	stop();
	char name[32];
	enum { OGG, MP3, WAV, AIF };
	static const struct {
		int kind;
		const char *extension;
	} kKinds[] = { { OGG, "ogg" }, { MP3, "mp3" }, { WAV, "wav" }, { AIF, "aif" } };
	for (const auto &k : kKinds) {
		snprintf(name, sizeof(name), "%s.%s", fileBase, k.extension);
		if (!_file.open(name))
			continue;
		switch (k.kind) {
		case OGG:
			_decoder = Audio::makeVorbisStream(&_file, false, 0, 0, loop ? 0 : 1);
			break;
		case MP3:
			_decoder = Audio::makeMP3Stream(&_file, false, 0, 0, loop ? 0 : 1);
			break;
		case WAV:
			_decoder = new WaveAudioStream(&_file, loop);
			break;
		default:
			_decoder = new AiffAudioStream(&_file, loop);
			break;
		}
		if (_decoder)
			break;
		// Closed so that the next extension can be opened in the same _file.
		_file.close();
	}
	if (!_decoder)
		return false;
	fadeUp();
	return true;
}

// The sign of _fadeStepsLeft is the direction: negative fades up, positive fades down, 0 is no
// fade. Its size is the current loudness out of _fadeLength, so flipping the sign turns a fade
// around without a jump in volume.
void MusicHandle::fadeUp() {
	if (!isPlaying())
		return;
	if (_fadeStepsLeft > 0)
		_fadeStepsLeft = -_fadeStepsLeft;
	else if (_fadeStepsLeft == 0)
		_fadeStepsLeft = -1;
	_fadeLength = kFadeSeconds * getRate();
}

// A fade down already under way keeps its place, so repeated calls do not prolong it.
void MusicHandle::fadeDown() {
	if (!isPlaying())
		return;
	if (_fadeStepsLeft < 0)
		_fadeStepsLeft = -_fadeStepsLeft;
	else if (_fadeStepsLeft == 0)
		_fadeStepsLeft = kFadeSeconds * getRate();
	_fadeLength = kFadeSeconds * getRate();
}

void MusicHandle::stop() {
	// The decoder goes before the file it reads from.
	delete _decoder;
	_decoder = 0;
	_file.close();
	_fadeStepsLeft = 0;
}

int MusicHandle::readSamples(int16 *buffer, const int numSamples) {
	if (!_decoder)
		return 0;
	int got = 0;
	while (got < numSamples && _decoder) {
		const int n = _decoder->readSamples(buffer + got, numSamples - got);
		got += n;
		if (n == 0 || got < numSamples) {
			if (_decoder->endOfData()) {
				debug(2, "Music reached EOF");
				// Clears _decoder, which also ends the loop.
				stop();
			} else if (n == 0) {
				// No data yet but no end either: leave with what there is rather than spin.
				break;
			}
		}
	}
	if (_fadeStepsLeft > 0) {
		for (int i = 0; i < got; i++) {
			_fadeStepsLeft--;
			// 64 bits: a loud sample times a fade of seconds at a high rate
			// passes 32.
			buffer[i] = (int16)((int64)buffer[i] * _fadeStepsLeft / _fadeLength);
			// The fade down ends in silence, so the tune is stopped there and the rest of the
			// block cleared; only the samples up to this one are reported.
			if (_fadeStepsLeft == 0) {
				stop();
				memset(buffer + i + 1, 0, (got - i - 1) * sizeof(int16));
				return i + 1;
			}
		}
	} else if (_fadeStepsLeft < 0) {
		for (int i = 0; i < got && _fadeStepsLeft < 0; i++) {
			_fadeStepsLeft--;
			// The steps are negative here, so the minus restores the sample's sign: 1000 at step
			// -33075 of 66150 gives 500.
			buffer[i] = (int16)(-((int64)buffer[i] * _fadeStepsLeft) / _fadeLength);
			if (_fadeStepsLeft <= -_fadeLength)
				_fadeStepsLeft = 0;
		}
	}
	return got;
}

// --- The music ---------------------------------------------------------------------

Music::Music(Audio::Mixer *pMixer)
	: _volumeLeft(192), _volumeRight(192), _mixer(pMixer), _sampleRate(pMixer ? pMixer->getOutputRate() : 22050) {
	// Cleared before the mixer is given this object, as it may call readSamples from then on.
	_converters[0] = _converters[1] = 0;
	if (_mixer)
		_mixer->playInputStream(Audio::Plain, &_soundHandle, this, -1, 255, 0, false, true, false);
}

Music::~Music() {
	// The mixer must stop calling readSamples before the converters are deleted.
	if (_mixer)
		_mixer->stopHandle(_soundHandle);
	delete _converters[0];
	delete _converters[1];
}

void Music::setVolume(uint8 volL, uint8 volR) {
	_volumeLeft = volL;
	_volumeRight = volR;
}

void Music::volumeLevel(uint8 *volL, uint8 *volR) const {
	*volL = (uint8)_volumeLeft;
	*volR = (uint8)_volumeRight;
}

int Music::readSamples(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	// The converters add to what the buffer holds, so it has to start silent; that is also how two
	// tunes are heard together.
	memset(buffer, 0, numSamples * sizeof(int16));
	for (int i = 0; i < 2; i++)
		// The converter first: a handle without one is being given its tune
		// on the game thread, which may be deleting its old source.
		if (_converters[i] && _tuneHandles[i].isPlaying())
			_converters[i]->flow(_tuneHandles[i], buffer, numSamples / 2, _volumeLeft, _volumeRight);
	// Claims a full block even when nothing plays, so the channel goes on through silence.
	return numSamples;
}

void Music::fadeDown() {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < 2; i++)
		_tuneHandles[i].fadeDown();
}

void Music::startMusic(int32 tuneId, int32 loopFlag) {
	if (tuneId < 0 || tuneId >= TOTAL_TUNES) {
		// Returns before any handle is touched, so the current music plays on.
		warning("Music: tune %d does not exist", tuneId);
		return;
	}
	const char *name = tuneList[tuneId];
	if (!name[0]) {
		Common::StackLock lock(_mutex);
		for (int i = 0; i < 2; i++)
			if (_tuneHandles[i].isPlaying())
				_tuneHandles[i].fadeDown();
		return;
	}
	int target;
	{
		Common::StackLock lock(_mutex);
		if (_tuneHandles[0].isPlaying() && _tuneHandles[1].isPlaying()) {
			// Room for the new tune: the quieter fade ends at once.
			int stopped;
			// A handle that isn't fading is at full volume, so the other one goes; with neither
			// fading, handle 0 goes. With both fading, fewer steps mean quieter: 20000 on handle 0
			// against -5000 on handle 1 stops handle 1.
			if (!_tuneHandles[0].isFading())
				stopped = _tuneHandles[1].isFading() ? 1 : 0;
			else if (!_tuneHandles[1].isFading())
				stopped = 0;
			else
				stopped = abs(_tuneHandles[0].fadeStepsLeft()) < abs(_tuneHandles[1].fadeStepsLeft()) ? 0 : 1;
			_tuneHandles[stopped].stop();
		}
		// At most one handle is playing by now. It fades down through its own converter while the
		// other takes the new tune.
		if (_tuneHandles[0].isPlaying()) {
			_tuneHandles[0].fadeDown();
			target = 1;
		} else if (_tuneHandles[1].isPlaying()) {
			_tuneHandles[1].fadeDown();
			target = 0;
		} else {
			target = 0;
		}
		delete _converters[target];
		_converters[target] = 0;
	}
	// The mixer leaves the target alone while it has no converter.
	if (_tuneHandles[target].play(name, loopFlag != 0)) {
		// The rate comes from the tune's header; one the converters cannot
		// take would end the program.
		const int rate = _tuneHandles[target].getRate();
		const uint outputRate = _mixer ? _mixer->getOutputRate() : _sampleRate;
		// The rate is tested first, so a negative one is never cast to unsigned.
		const char *refusal = rate > 0 ? Audio::rateConverterRefusal((uint)rate, outputRate) : 0;
		if (rate <= 0) {
			warning("Music: %s has no sample rate", name);
			_tuneHandles[target].stop();
		} else if (refusal) {
			warning("%s", refusal);
			_tuneHandles[target].stop();
		} else {
			Common::StackLock lock(_mutex);
			// From here the mixer pulls from the handle, and the fade up that play() prepared
			// begins with the first sample pulled.
			_converters[target] = Audio::makeRateConverter((uint)rate, outputRate, _tuneHandles[target].isStereo(), false);
		}
	} else if (tuneId != kTuneWithoutFile) {
		// The previous tune is already fading down by now, so a failure here ends in silence, not
		// in the old music.
		warning("Can't find music file %s", name);
	}
}

} // End of namespace Sword1
