#ifndef SOUND_MODS_SOUNDFX_H
#define SOUND_MODS_SOUNDFX_H

// Plays "SONG" modules, a 15-instrument tracker format, on Paula. The
// samples follow the patterns in the stream, or an engine's loader fetches
// each instrument by name. The song plays once and then ends.

#include "sound/mods/paula.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

// Returns the sample data of the named instrument in a buffer from malloc,
// which the player frees, or null when there is none; may store the data's
// byte size through size when size is not null, and the player then keeps
// the instrument's header within it.
typedef int8 *(*LoadSoundFxInstrumentCallback)(const char *name, uint32 *size);

class SoundFx : public Paula {
public:
	enum {
		NUM_CHANNELS = 4,
		NUM_INSTRUMENTS = 15
	};

	SoundFx(int rate, bool stereo);
	~SoundFx() override;

	// Reads the module, and the samples from the stream (no callback) or
	// through the callback; false with a warning on a damaged module.
	bool load(Common::SeekableReadStream *data, LoadSoundFxInstrumentCallback loadCb);
	void play();

protected:
	struct InstrumentInfo {
		char name[23];
		int8 *data;
		uint16 len;
		byte finetune;
		byte volume;
		uint16 repeatPos;
		uint16 repeatLen;
	};

	void interrupt() override;

	void handlePattern(int ch, uint32 pat);
	void updateEffects(int ch);

	byte _ticks;
	uint16 _delay;
	InstrumentInfo _instruments[NUM_INSTRUMENTS];
	byte _numOrders;
	byte _curOrder;
	uint16 _curPos;
	byte _ordersTable[128];
	byte *_patternData;
	uint32 _patternSize;
	int _eventsFreq;
	uint16 _effects[NUM_CHANNELS];
};

// A new player of the module, owned by the caller and playing; null when the
// module does not load.
AudioStream *makeSoundFxStream(Common::SeekableReadStream *data, LoadSoundFxInstrumentCallback loadCb,
                               int rate = 44100, bool stereo = true);

} // End of namespace Audio

#endif
