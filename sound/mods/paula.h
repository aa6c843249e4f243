#ifndef SOUND_MODS_PAULA_H
#define SOUND_MODS_PAULA_H

// The four-voice sample playback of the Amiga sound chip as an audio stream.
// A player derives from it and drives the voices from interrupt, which Paula
// calls every _interruptPeriod output frames while it produces samples.

#include "common/mutex.h"
#include "common/types.h"
#include "sound/audiostream.h"

namespace Audio {

class Paula : public AudioStream {
public:
	enum {
		NUM_VOICES = 4
	};

	// interruptFreq is the number of output frames between two interrupts;
	// 0 or less means one per second.
	Paula(bool stereo = false, int rate = 44100, int interruptFreq = 0);
	~Paula() override;

	// Always fills the whole buffer (silence when not playing).
	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return _stereo; }
	bool endOfData() const override { return _ended; }
	int getRate() const override { return _outputRate; }

	virtual void startPlay() {}
	virtual void stopPlay() {}
	virtual void pausePlay(bool pause) {}

	bool isPlaying() const { return _playing; }

protected:
	struct Voice {
		const int8 *data;        // null: silent; not owned
		const int8 *dataRepeat;  // the loop; not owned
		uint32 length;           // samples of data
		uint32 lengthRepeat;     // samples of the loop; 2 or less: no loop
		int16 period;            // 0 or less: silent
		byte volume;             // 0..64
		double offset;           // read position in data
		byte panning;            // 0 left .. 255 right, stereo only
	};

	// The player's tick, called with _mutex held.
	virtual void interrupt() {}

	// Zeroes every field of the voice but its panning.
	void clearVoice(byte voice);

	Voice _voices[NUM_VOICES];
	int _outputRate;
	int _interruptPeriod;
	int _framesSinceInterrupt;
	bool _stereo;
	bool _ended;
	bool _playing;
	Common::Mutex _mutex;

private:
	template<bool stereo>
	void mixVoice(Voice &voice, int16 *out, int frames);
};

} // End of namespace Audio

#endif
