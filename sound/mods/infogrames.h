#ifndef SOUND_MODS_INFOGRAMES_H
#define SOUND_MODS_INFOGRAMES_H

// Plays Infogrames scores on Paula. The samples come from a separate bank
// that the caller owns and may share between scores. Each channel walks a
// list of blocks of notes and commands; every note restarts a volume and a
// period envelope. The score repeats when all channels have finished.

#include "sound/mods/paula.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class Infogrames : public Paula {
public:
	class Instruments {
	public:
		Instruments();
		~Instruments();

		// False (and an empty bank) when the stream holds no sample.
		bool load(Common::SeekableReadStream &ins);
		void unload();

		byte getCount() const { return _count; }

	private:
		friend class Infogrames;

		struct Sample {
			int8 *data;
			int8 *dataRepeat;
			uint32 length;
			uint32 lengthRepeat;
		} _samples[32];

		byte _count;
		int8 *_sampleData;
		// Counts the unloads: a player whose voices play samples of an
		// older load drops them.
		uint32 _generation;

		Instruments(const Instruments &);
		Instruments &operator=(const Instruments &);
	};

	Infogrames(Instruments &ins, bool stereo = false, int outputRate = 44100, int interruptFreq = 0);
	~Infogrames() override;

	// Reads the whole score and starts it; false when its header is damaged,
	// and then no score is loaded (the old one is gone either way, unless
	// the stream is too short to be one).
	bool load(Common::SeekableReadStream &dum);
	void unload();
	// Rewinds every channel to the start of its block list.
	void reset();

	void startPlay() override { _playing = true; }
	void stopPlay() override {
		Common::StackLock lock(_mutex);
		_playing = false;
	}
	void pausePlay(bool pause) override { _playing = !pause; }
	int readSamples(int16 *buffer, const int numSamples) override;

protected:
	struct Envelope {
		const byte *phases;  // four phases of {steps, delta, ticks per step}
		byte loopAdjust;
		byte phase;          // 0, 3, 6 or 9
		uint16 base;
		uint16 value;
		byte tick;
		byte step;
		byte state;          // 0x01 apply the delta, 0x04 finished, 0x80 loop
	};

	struct Channel {
		uint32 blockList;     // offsets into _data
		uint32 blockListPos;
		uint32 commandPos;
		byte durationCounter;
		byte duration;
		Envelope volumeEnvelope;
		Envelope periodEnvelope;
		uint16 basePeriod;
		int8 transpose;
		byte flags;           // 0x01 start the list, 0x40 finished
	};

	void interrupt() override;

	void init();
	// The header fields of the score in _data; false when one lies past it.
	bool readHeader();
	void processChannel(Channel &channel, int ch);
	bool nextBlock(Channel &channel);
	bool readCommands(Channel &channel, int ch);
	void selectEnvelope(Envelope &env, uint32 table, byte number, bool volume, byte state);
	int16 envelopeOutput(Envelope &env, uint16 input);
	static void restartEnvelope(Envelope &env);
	// The byte at offset in the score, or 0xFF (an end mark) past it.
	byte dataByte(uint32 offset) const;

	Instruments *_instruments;
	uint32 _bankGeneration;  // the bank's load the voices play from
	byte *_data;
	uint32 _dataSize;
	int32 _repeatCount;
	uint32 _header;  // offsets into _data
	uint32 _blockTable;
	uint32 _volumeEnvelopes;
	uint32 _periodEnvelopes;
	byte _speedCounter;
	byte _speed;
	int16 _volume;
	uint16 _period;
	byte _sample;
	Channel _channels[4];
	// Score bytes a channel may still read this tick.
	int _byteBudget;
};

} // End of namespace Audio

#endif
