#include "sound/mp3.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/stream.h"
#include "sound/audiostream.h"

#include <mad.h>
#include <string.h>

namespace Audio {

namespace {

enum {
	BUFFER_SIZE = 5 * 8192
};

enum State {
	MP3_STATE_INIT,   // the decoder must be set up
	MP3_STATE_READY,  // decoding
	MP3_STATE_EOS     // end of stream
};

class MP3InputStream : public AudioStream {
public:
	MP3InputStream(Common::SeekableReadStream *inStream, bool disposeAfterUse, mad_timer_t start, mad_timer_t end,
	               uint numLoops);
	~MP3InputStream() override;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _isStereo; }
	bool endOfData() const override { return _state == MP3_STATE_EOS; }
	int getRate() const override { return _rate; }

private:
	void decodeMP3Data();
	void readMP3Data();
	void initStream();
	void finishStream();

	Common::SeekableReadStream *_inStream;
	bool _disposeAfterUse;
	uint _numLoops;
	uint _posInFrame;
	State _state;

	mad_timer_t _startTime;
	mad_timer_t _endTime;
	mad_timer_t _totalTime;

	mad_stream _stream;
	mad_frame _frame;
	mad_synth _synth;

	// Channel count and rate are taken from the first frame header and
	// kept: the mixer builds its converter from them once, so a later frame
	// in another layout is converted to this one instead.
	bool _formatKnown;
	bool _isStereo;
	int _rate;
	// Frames synthesized since the window last started; a pass that found
	// none is not repeated, so that looping data without a playable frame
	// ends instead of spinning.
	uint _framesInPass;
	// The input was read to its end and the guard after it given to the
	// decoder: what is left in the buffer is all there is.
	bool _inputEnded;

	byte _buf[BUFFER_SIZE + MAD_BUFFER_GUARD];
};

MP3InputStream::MP3InputStream(Common::SeekableReadStream *inStream, bool disposeAfterUse, mad_timer_t start,
                               mad_timer_t end, uint numLoops)
	: _inStream(inStream), _disposeAfterUse(disposeAfterUse), _numLoops(numLoops), _posInFrame(0),
	  _state(MP3_STATE_INIT), _startTime(start), _endTime(end), _totalTime(mad_timer_zero), _formatKnown(false),
	  _isStereo(false), _rate(0), _framesInPass(0), _inputEnded(false) {
	assert(mad_timer_compare(_startTime, _endTime) < 0 || mad_timer_sign(_endTime) == 0);
	memset(&_stream, 0, sizeof(_stream));
	memset(&_frame, 0, sizeof(_frame));
	memset(&_synth, 0, sizeof(_synth));

	decodeMP3Data();
}

MP3InputStream::~MP3InputStream() {
	if (_state != MP3_STATE_INIT)
		finishStream();
	if (_disposeAfterUse)
		delete _inStream;
}

void MP3InputStream::initStream() {
	mad_stream_init(&_stream);
	mad_frame_init(&_frame);
	mad_synth_init(&_synth);

	_inStream->seek(0, SEEK_SET);
	_totalTime = mad_timer_zero;
	_posInFrame = 0;
	_framesInPass = 0;
	_inputEnded = false;
	_state = MP3_STATE_READY;

	readMP3Data();
}

void MP3InputStream::finishStream() {
	mad_synth_finish(&_synth);
	mad_frame_finish(&_frame);
	mad_stream_finish(&_stream);
}

void MP3InputStream::readMP3Data() {
	uint32 remaining = 0;

	if (_inputEnded) {
		_state = MP3_STATE_EOS;
		return;
	}

	if (_stream.next_frame) {
		remaining = (uint32)(_stream.bufend - _stream.next_frame);
		if (remaining >= BUFFER_SIZE) {
			// A whole buffer without a frame the decoder could finish (a
			// frame larger than the buffer): the refill cannot keep it, so
			// drop it and let the next read bring new data.
			warning("Assertion failed remaining < BUFFER_SIZE (%s, %d)", __FILE__, __LINE__);
			remaining = 0;
		} else {
			memmove(_buf, _stream.next_frame, remaining);
		}
	}

	uint32 size = _inStream->read(_buf + remaining, BUFFER_SIZE - remaining);
	if (size < BUFFER_SIZE - remaining || _inStream->eos()) {
		// The decoder finishes a frame only when MAD_BUFFER_GUARD bytes
		// follow it, so the last frame of the input needs them after it:
		// zeros, given once. _buf has room for them past BUFFER_SIZE.
		_inputEnded = true;
		if (size + remaining == 0) {
			_state = MP3_STATE_EOS;
			return;
		}
		memset(_buf + remaining + size, 0, MAD_BUFFER_GUARD);
		size += MAD_BUFFER_GUARD;
	}

	_stream.error = MAD_ERROR_NONE;
	mad_stream_buffer(&_stream, _buf, size + remaining);
}

void MP3InputStream::decodeMP3Data() {
	do {
		if (_state == MP3_STATE_INIT)
			initStream();

		if (_state == MP3_STATE_EOS)
			return;

		if (_stream.error == MAD_ERROR_BUFLEN)
			readMP3Data();

		while (_state == MP3_STATE_READY) {
			_stream.error = MAD_ERROR_NONE;

			if (mad_header_decode(&_frame.header, &_stream) == -1) {
				if (_stream.error == MAD_ERROR_BUFLEN) {
					break;
				} else if (MAD_RECOVERABLE(_stream.error)) {
					debug(6, "MP3InputStream: Recoverable error in mad_header_decode (%s)", mad_stream_errorstr(&_stream));
					continue;
				} else {
					warning("MP3InputStream: Unrecoverable error in mad_header_decode (%s)", mad_stream_errorstr(&_stream));
					break;
				}
			}

			if (!_formatKnown) {
				_formatKnown = true;
				_isStereo = _frame.header.mode != MAD_MODE_SINGLE_CHANNEL;
				_rate = (int)_frame.header.samplerate;
			}

			// Frames before the window cost their header only.
			mad_timer_add(&_totalTime, _frame.header.duration);
			if (mad_timer_compare(_totalTime, _startTime) < 0)
				continue;
			if (mad_timer_sign(_endTime) > 0 && mad_timer_compare(_totalTime, _endTime) >= 0) {
				_state = MP3_STATE_EOS;
				break;
			}

			if (mad_frame_decode(&_frame, &_stream) == -1) {
				if (_stream.error == MAD_ERROR_BUFLEN) {
					break;
				} else if (MAD_RECOVERABLE(_stream.error)) {
					// Expected right after skipped frames: the bit reservoir
					// points into frames that were not decoded.
					debug(6, "MP3InputStream: Recoverable error in mad_frame_decode (%s)", mad_stream_errorstr(&_stream));
					continue;
				} else {
					warning("MP3InputStream: Unrecoverable error in mad_frame_decode (%s)", mad_stream_errorstr(&_stream));
					break;
				}
			}

			mad_synth_frame(&_synth, &_frame);
			_posInFrame = 0;
			if (_synth.pcm.length > 0)
				_framesInPass++;
			break;
		}

		if (_state == MP3_STATE_EOS && _numLoops != 1) {
			if (_framesInPass == 0) {
				// Data that is not MPEG audio ends quietly, however often
				// it was to be repeated (0 would repeat it forever).
				debug(6, "MP3InputStream: no playable frame, not repeating");
			} else {
				if (_numLoops != 0)
					_numLoops--;
				finishStream();
				_state = MP3_STATE_INIT;
			}
		}
	} while (_state != MP3_STATE_EOS && _stream.error == MAD_ERROR_BUFLEN);

	if (_stream.error != MAD_ERROR_NONE)
		_state = MP3_STATE_EOS;
}

int MP3InputStream::readSamples(int16 *buffer, const int numSamples) {
	int samples = 0;
	const int channels = _isStereo ? 2 : 1;

	while (samples < numSamples && _state != MP3_STATE_EOS) {
		if (_state == MP3_STATE_READY) {
			const mad_pcm &pcm = _synth.pcm;
			const bool frameStereo = pcm.channels == 2;
			uint frames = (uint)(numSamples - samples) / channels;
			if (frames == 0)
				break;
			if (pcm.length > _posInFrame && frames > pcm.length - _posInFrame)
				frames = pcm.length - _posInFrame;
			else if (pcm.length <= _posInFrame)
				frames = 0;
			for (uint i = 0; i < frames; i++, _posInFrame++) {
				const int16 left = convertMadSample(pcm.samples[0][_posInFrame]);
				if (_isStereo) {
					buffer[samples++] = left;
					buffer[samples++] = frameStereo ? convertMadSample(pcm.samples[1][_posInFrame]) : left;
				} else {
					buffer[samples++] = left;
				}
			}
			if (_posInFrame < pcm.length)
				continue;
		}
		decodeMP3Data();
	}
	return samples;
}

} // End of anonymous namespace

int16 convertMadSample(int32 sample) {
	int64 value = (int64)sample + (1 << (MAD_F_FRACBITS - 16));
	if (value >= MAD_F_ONE)
		value = MAD_F_ONE - 1;
	else if (value < -MAD_F_ONE)
		value = -MAD_F_ONE;
	return (int16)(value >> (MAD_F_FRACBITS + 1 - 16));
}

namespace {

void millisToTimer(mad_timer_t &timer, uint32 millis) {
	mad_timer_set(&timer, millis / 1000, millis % 1000, 1000);
}

} // End of anonymous namespace

AudioStream *makeMP3Stream(Common::File *file, bool disposeAfterUse, uint32 startTime, uint32 duration,
                           uint numLoops) {
	mad_timer_t start;
	mad_timer_t end;
	millisToTimer(start, startTime);
	if (duration == 0)
		end = mad_timer_zero;
	else
		millisToTimer(end, startTime + duration);
	return new MP3InputStream(file, disposeAfterUse, start, end, numLoops);
}

AudioStream *makeMP3Stream(Common::SeekableReadStream *stream, uint32 size) {
	assert(stream);
	if (size == 0)
		size = stream->size() > stream->pos() ? stream->size() - stream->pos() : 0;
	Common::SeekableReadStream *copy = stream->readStream(size);
	return new MP3InputStream(copy, true, mad_timer_zero, mad_timer_zero, 1);
}

} // End of namespace Audio
