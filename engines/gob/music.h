#ifndef GOB_MUSIC_H
#define GOB_MUSIC_H

#include "common/mutex.h"
#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/fmopl.h"
#include "sound/mixer.h"

namespace Gob {

class GobEngine;

// The AdLib music of ADL data, played on an emulated OPL2 chip. It is a
// permanent music channel; the mixer's thread reads it under its lock, and
// the game thread replaces or frees the data only under the same.
class Adlib : public Audio::AudioStream {
public:
	enum {
		kVoices = 9,
		kVoiceRecords = 11,
		kInstrumentSize = 56,
		kBendRows = 25
	};

	explicit Adlib(GobEngine *vm);
	~Adlib() override;

	void loadData(byte *data, uint32 size, int16 slot = -1);
	int loadFile(const char *name);
	void unloadMusic();
	void startMusic();
	void stopMusic();
	void playTrack(const char *name);
	void playRoomMusic();

	bool isPlaying() const { return _playing; }
	int16 slot() const { return _slot; }
	int32 _repeat;

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	bool endOfData() const override { return !_playing; }
	bool endOfStream() const override { return false; }
	int getRate() const override { return _rate; }

	// The OPL frequency number of a note of a bend row (for the tests of
	// the table).
	uint16 frequency(int row, int column) const { return _freqTable[row][column]; }

private:
	void writeOPL(byte reg, byte value);
	void resetChip();
	void loadInstruments();
	void loadInstrument(int voice, int instrument, bool set);
	bool instrumentInData(int instrument) const;
	void setVoiceVolume(int voice, byte volume);
	void setNote(int voice, int value, bool keyOn, bool bend);
	void nextEvent();
	// After the last event: plays the music again or ends it.
	void endRun();
	// The next byte of the data; past its end the music ends.
	byte fetch();
	uint32 eventStart() const;
	void setFreqTable();

	GobEngine *_vm;
	OplChip *_opl;
	Audio::SoundHandle _handle;
	int _rate;
	Common::Mutex _mutex;

	byte *_data;
	bool _ownsData;
	uint32 _dataSize;
	uint32 _pos;
	int16 _slot;
	int _instruments;

	int16 _baseNote[kVoiceRecords];
	int16 _bendShift[kVoiceRecords];
	int16 _bendRow[kVoiceRecords];
	bool _keyOn[kVoiceRecords];
	byte _lastNote[16];
	uint16 _freqTable[kBendRows][12];

	uint32 _wait;
	bool _playing;
	bool _starting;
	bool _ended;
	// Bad data ends the music for good: no repeat.
	bool _stopped;
};

} // End of namespace Gob

#endif
