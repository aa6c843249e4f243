#ifndef TEST_SUPPORT_AUDIO_TEST_STREAM_H
#define TEST_SUPPORT_AUDIO_TEST_STREAM_H

// An AudioStream over a vector of samples, for tests of the converters, the
// mixer and their callers. It can hand out fewer samples per call than asked
// (chunk), count its destruction, and report endOfData without endOfStream.

#include "sound/audiostream.h"

#include <algorithm>
#include <vector>

class TestAudioStream : public Audio::AudioStream {
public:
	TestAudioStream(std::vector<int16> samples, int rate, bool stereo = false)
		: _samples(std::move(samples)), _rate(rate), _stereo(stereo) {}
	~TestAudioStream() override {
		if (_deleted)
			*_deleted = true;
	}

	int readSamples(int16 *buffer, const int numSamples) override {
		int n = std::min<int>(numSamples, (int)(_samples.size() - _pos));
		if (_chunk > 0)
			n = std::min(n, _chunk);
		// A caller may ask for nothing with a null buffer, which no copy may
		// be handed.
		if (n <= 0 || !buffer)
			n = 0;
		else
			std::copy(_samples.begin() + _pos, _samples.begin() + _pos + n, buffer);
		_pos += n;
		_calls++;
		return n;
	}
	bool isStereo() const override { return _stereo; }
	bool endOfData() const override { return _pos >= _samples.size(); }
	bool endOfStream() const override { return _neverEnds ? false : endOfData(); }
	int getRate() const override { return _rate; }

	// Samples handed out per call at most (0: no limit).
	void setChunk(int chunk) { _chunk = chunk; }
	// Sets *flag when the stream is destroyed.
	void watchDeletion(bool *flag) { _deleted = flag; }
	// endOfStream stays false when the data runs out (a stream that may be refilled).
	void setNeverEnds(bool neverEnds) { _neverEnds = neverEnds; }
	void append(const std::vector<int16> &more) { _samples.insert(_samples.end(), more.begin(), more.end()); }

	size_t position() const { return _pos; }
	int calls() const { return _calls; }

private:
	std::vector<int16> _samples;
	size_t _pos = 0;
	int _rate;
	bool _stereo;
	int _chunk = 0;
	bool *_deleted = nullptr;
	bool _neverEnds = false;
	int _calls = 0;
};

// n samples counting up from first by step.
inline std::vector<int16> rampSamples(size_t n, int first = 0, int step = 1) {
	std::vector<int16> v(n);
	for (size_t i = 0; i < n; i++)
		v[i] = (int16)(first + (int)i * step);
	return v;
}

// Reads s in calls of chunk samples until it reports endOfData or limit
// samples have been read.
inline std::vector<int16> drainStream(Audio::AudioStream &s, size_t limit, int chunk = 1024) {
	std::vector<int16> out;
	std::vector<int16> buf(chunk);
	while (out.size() < limit && !s.endOfData()) {
		int want = (int)std::min<size_t>(chunk, limit - out.size());
		int got = s.readSamples(buf.data(), want);
		if (got <= 0)
			break;
		out.insert(out.end(), buf.begin(), buf.begin() + got);
	}
	return out;
}

// One channel (0 or 1) of interleaved samples with the given channel count.
inline std::vector<int16> channelOf(const std::vector<int16> &samples, int channels, int channel) {
	std::vector<int16> out;
	for (size_t i = channel; i < samples.size(); i += channels)
		out.push_back(samples[i]);
	return out;
}

// The frequency of a sine from its sign changes between from and to.
inline double measuredFrequency(const std::vector<int16> &samples, size_t from, size_t to, int rate) {
	int crossings = 0;
	for (size_t i = from + 1; i < to && i < samples.size(); i++) {
		if ((samples[i - 1] < 0) != (samples[i] < 0))
			crossings++;
	}
	return crossings / 2.0 * rate / (double)(to - from);
}

#endif
