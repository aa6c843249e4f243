// Speech and music clusters: finding and opening them, their index, the
// plain delta-coded samples, and music tracks that loop and fade.

#include "engines/sword2/sound.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "sound/mp3.h"
#include "sound/vorbis.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword2 {

namespace {

// Tried in this order, each with and then without the CD number.
const struct {
	const char *ext;
	int32 kind;
} kClusterExtensions[] = {
	{ "clg", kAudioClusterVorbis },
	{ "cl3", kAudioClusterMP3 },
	{ "clu", kAudioClusterCLU },
};

const int kFadeSeconds = 3;

// One delta byte on the sample before: a magnitude of the low 3 bits
// shifted by the high 4, subtracted when bit 3 is set.
uint16 deltaSample(uint16 previous, byte b) {
	const uint16 magnitude = (uint16)((b & 7) << (b >> 4));
	return (b & 8) ? (uint16)(previous - magnitude) : (uint16)(previous + magnitude);
}

} // End of anonymous namespace

AudioClusterFile::~AudioClusterFile() {
	free(idxTab);
}

void AudioClusterFile::close() {
	if (file.isOpen())
		file.close();
}

Audio::AudioStream *getAudioStream(AudioClusterFile *fh, const char *base, int cd, uint32 id, uint32 *numSamples) {
	debug(3, "Playing %s from CD %d", base, cd);
	if (!fh->file.isOpen()) {
		char name[32];
		bool found = false;
		for (const auto &e : kClusterExtensions) {
			Common::File probe;
			snprintf(name, sizeof(name), "%s%d.%s", base, cd, e.ext);
			if (!probe.open(name)) {
				snprintf(name, sizeof(name), "%s.%s", base, e.ext);
				if (!probe.open(name))
					continue;
			}
			fh->fileType = e.kind;
			found = true;
			break;
		}
		if (!found)
			return nullptr;
		if (!fh->file.open(name)) {
			warning("BS2 getAudioStream: Failed opening file '%s'", name);
			return nullptr;
		}
		free(fh->idxTab);
		fh->idxTab = nullptr;
	}

	Common::File &f = fh->file;
	if (!fh->idxTab) {
		const bool plain = fh->fileType == kAudioClusterCLU;
		const uint32 entrySize = plain ? 8 : 12;
		f.seek(0, SEEK_SET);
		uint32 count = f.readUint32LE();
		// An index can only be as long as the file holds.
		const uint32 room = f.size() > entrySize ? (f.size() - entrySize) / entrySize : 0;
		if (f.ioFailed() || count > room) {
			warning("The index of the %s cluster of CD %d claims %u entries", base, cd, count);
			count = MIN(count, room);
			f.clearIOFailed();
		}
		fh->idxTab = (uint32 *)calloc(count * 3 + 3, sizeof(uint32));
		if (!fh->idxTab)
			return nullptr;
		fh->idxLen = count;
		f.seek(entrySize, SEEK_SET);
		for (uint32 i = 0; i < count; i++) {
			fh->idxTab[3 * i] = f.readUint32LE();
			const uint32 second = f.readUint32LE();
			if (plain) {
				fh->idxTab[3 * i + 1] = second ? second - 1 : 0;
				fh->idxTab[3 * i + 2] = second;
			} else {
				fh->idxTab[3 * i + 1] = second;
				fh->idxTab[3 * i + 2] = f.readUint32LE();
			}
		}
	}

	// A sample id past the index has no entry.
	const uint32 pos = id < fh->idxLen ? fh->idxTab[3 * id] : 0;
	const uint32 samples = id < fh->idxLen ? fh->idxTab[3 * id + 1] : 0;
	const uint32 encSize = id < fh->idxLen ? fh->idxTab[3 * id + 2] : 0;
	if (numSamples)
		*numSamples = samples;
	if (!pos || !samples) {
		fh->close();
		return nullptr;
	}
	if (pos > f.size() || encSize > f.size() - pos || encSize == 0) {
		warning("Sample %u of the %s cluster of CD %d lies outside the file", id, base, cd);
		return nullptr;
	}
	f.seek(pos, SEEK_SET);
	switch (fh->fileType) {
	case kAudioClusterCLU:
		// The first sample takes two bytes.
		if (encSize < 2)
			return nullptr;
		return new CLUInputStream(&f, encSize);
	case kAudioClusterMP3:
		return Audio::makeMP3Stream(&f, encSize);
	case kAudioClusterVorbis:
		return Audio::makeVorbisStream(&f, encSize);
	default:
		return nullptr;
	}
}

CLUInputStream::CLUInputStream(Common::File *file, uint32 size)
	: _file(file), _firstTime(true), _bufferEnd(_outbuf), _pos(_outbuf), _prev(0) {
	_filePos = file->pos();
	_endPos = _filePos + size;
	refill();
}

void CLUInputStream::refill() {
	_pos = _bufferEnd = _outbuf;
	// The file is shared: another stream may have moved it, or a failed
	// lookup may have closed it.
	if (!_file->isOpen())
		return;
	_file->seek(_filePos, SEEK_SET);
	const uint32 want = MIN<uint32>(AUDIO_BUFFER_SAMPLES, _endPos > _filePos ? _endPos - _filePos : 0);
	const uint32 got = _file->read(_inbuf, want);
	_filePos = _file->pos();
	int16 *out = _outbuf;
	uint32 i = 0;
	if (_firstTime && got >= 2) {
		_prev = READ_LE_UINT16(_inbuf);
		*out++ = (int16)_prev;
		i = 2;
		_firstTime = false;
	}
	for (; i < got; i++) {
		_prev = deltaSample(_prev, _inbuf[i]);
		*out++ = (int16)_prev;
	}
	_bufferEnd = out;
}

int CLUInputStream::readSamples(int16 *buffer, const int numSamples) {
	int delivered = 0;
	while (delivered < numSamples && _pos < _bufferEnd) {
		const int n = MIN<int>(numSamples - delivered, (int)(_bufferEnd - _pos));
		memcpy(buffer + delivered, _pos, n * sizeof(int16));
		delivered += n;
		_pos += n;
		if (_pos >= _bufferEnd)
			refill();
	}
	return delivered;
}

MusicInputStream::MusicInputStream(int cd, AudioClusterFile *fh, uint32 musicId, bool looping)
	: _cd(cd), _fh(fh), _musicId(musicId), _decoder(nullptr), _bufferEnd(_buffer), _pos(_buffer), _finished(false),
	  _numSamples(0), _samplesLeft(0), _looping(looping), _fading(0), _fadeSamples(kFadeSeconds * CLU_RATE) {
	_decoder = getAudioStream(_fh, "music", _cd, _musicId, &_numSamples);
	if (_decoder) {
		_samplesLeft = _numSamples;
		_fadeSamples = kFadeSeconds * _decoder->getRate();
		if (_fadeSamples <= 0)
			_fadeSamples = 1;
		startFadeIn();
		refill();
	}
}

MusicInputStream::~MusicInputStream() {
	delete _decoder;
}

bool MusicInputStream::endOfData() const {
	if (_looping)
		return false;
	return _finished || _pos >= _bufferEnd;
}

int MusicInputStream::readSamples(int16 *buffer, const int numSamples) {
	if (!_decoder || numSamples <= 0)
		return 0;
	int delivered = 0;
	while (delivered < numSamples && (_looping || (!_finished && _pos < _bufferEnd))) {
		const int n = MIN<int>(numSamples - delivered, (int)(_bufferEnd - _pos));
		memcpy(buffer + delivered, _pos, n * sizeof(int16));
		delivered += n;
		_pos += n;
		if (_pos >= _bufferEnd) {
			refill();
			// A track that gives nothing, even after re-opening, ends.
			if (_pos >= _bufferEnd) {
				_looping = false;
				_finished = true;
				break;
			}
		}
	}
	return delivered;
}

void MusicInputStream::refill() {
	_pos = _bufferEnd = _buffer;
	if (!_decoder) {
		_finished = true;
		return;
	}
	uint32 wanted = AUDIO_BUFFER_SAMPLES;
	if (_fading > 0 && (uint32)_fading < wanted)
		wanted = (uint32)_fading;
	wanted = MIN(wanted, _samplesLeft);

	bool fadeAfter = false;
	if (!_looping && _fading == 0) {
		const uint32 current = _numSamples - _samplesLeft;
		const uint32 fadePoint = _numSamples - (uint32)_fadeSamples;
		if (current == fadePoint) {
			startFadeOut();
		} else if (current < fadePoint && fadePoint <= current + wanted) {
			wanted = fadePoint - current;
			fadeAfter = true;
		}
	}

	int16 *buf = _buffer;
	const int got = wanted ? _decoder->readSamples(buf, (int)wanted) : 0;
	if ((uint32)got < wanted) {
		warning("Expected %d samples, but got %d", wanted, got);
		_samplesLeft = (uint32)got;
	}
	_samplesLeft -= (uint32)got;

	for (int i = 0; i < got; i++) {
		if (_fading > 0) {
			_fading--;
			buf[i] = (int16)((int32)buf[i] * _fading / _fadeSamples);
			if (_fading == 0) {
				_finished = true;
				_looping = false;
			}
		} else if (_fading < 0) {
			_fading--;
			buf[i] = (int16)(-((int32)buf[i] * _fading) / _fadeSamples);
			if (_fading <= -_fadeSamples)
				_fading = 0;
		} else if (_finished) {
			buf[i] = 0;
		}
	}
	if (fadeAfter)
		startFadeOut();

	if (_samplesLeft == 0) {
		if (_looping) {
			delete _decoder;
			_decoder = getAudioStream(_fh, "music", _cd, _musicId, &_numSamples);
			_samplesLeft = _decoder ? _numSamples : 0;
		} else {
			_finished = true;
		}
	}
	_bufferEnd = _buffer + got;
}

void MusicInputStream::startFadeOut() {
	if (_fading < 0)
		_fading = -_fading;
	else if (_fading == 0)
		_fading = _fadeSamples;
}

void MusicInputStream::startFadeIn() {
	if (_fading > 0)
		_fading = -_fading;
	else if (_fading == 0)
		_fading = -1;
}

uint32 MusicInputStream::secondsRemaining() const {
	const int rate = getRate();
	return rate > 0 ? (_samplesLeft + AUDIO_BUFFER_SAMPLES) / (uint32)rate : 0;
}

} // End of namespace Sword2
