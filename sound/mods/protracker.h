#ifndef SOUND_MODS_PROTRACKER_H
#define SOUND_MODS_PROTRACKER_H

// Plays ProTracker "M.K." modules on Paula. The song starts at once and
// repeats from its first position for as long as the stream is played.

#include "sound/mods/module.h"
#include "sound/mods/paula.h"

namespace Common {
class ReadStream;
}

namespace Modules {

class ProtrackerStream : public Audio::Paula {
public:
	// Loads the module (reading the stream to its end) and starts playing;
	// loaded() tells whether the stream held a module.
	ProtrackerStream(Common::ReadStream &stream, int rate, bool stereo);
	~ProtrackerStream() override {}

	void startPlay() override {
		_ended = false;
		_playing = true;
	}

	bool loaded() const { return _loaded; }

protected:
	void interrupt() override;

	Module _module;
	bool _loaded;

	int _tick;
	int _row;
	int _position;
	int _speed;
	int _tempo;

	bool _jumpPending;
	int _jumpPosition;
	bool _breakPending;
	int _breakRow;
	bool _loopPending;
	int _loopCount;
	int _loopRow;
	byte _rowDelay;

	struct Track {
		byte sample;      // to start on the voice at the end of this tick
		uint16 period;
		double offset;
		byte volume;
		byte finetune;
		bool arpeggioOn;
		byte arpeggioNotes[3];
		uint16 slideTarget;
		byte slideSpeed;
		int vibratoOffset;
		byte vibratoPosition;
		byte vibratoSpeed;
		byte vibratoDepth;
		byte delayedSample;
		byte delayTick;
	} _tracks[4];

private:
	const Note &currentNote(int track) const;
	void updateRow();
	void updateEffects();
	void updateVoices();
	void doPorta(int track);
	void doVibrato(int track);
	void doVolSlide(int track, byte speedUp, byte speedDown);
	void doSlides(int track, int effect, byte ex, byte ey);
};

// A new player of the module in the stream, owned by the caller and already
// playing; null when the stream holds no module.
Audio::AudioStream *makeProtrackerStream(Common::ReadStream *stream, int rate = 44100, bool stereo = true);

} // End of namespace Modules

#endif
