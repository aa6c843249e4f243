#ifndef SOUND_MODS_RJP1_H
#define SOUND_MODS_RJP1_H

// Plays "RJP1" songs (a song file and an instruments file) on Paula. Each
// channel walks its own sequence of patterns; every note starts a volume
// envelope, and instruments may modulate period and volume from tables in
// the sample data.

#include "sound/mods/paula.h"

namespace Common {
class SeekableReadStream;
}

namespace Audio {

class Rjp1 : public Paula {
public:
	enum {
		NUM_SECTIONS = 7
	};

	Rjp1(int rate, bool stereo);
	~Rjp1() override;

	// Reads both files; false with a warning when either lacks its tags or
	// claims more data than it holds.
	bool load(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData);

	// Starts the channels of a subsong (1 and up) and plays.
	void startSong(int song);

protected:
	struct Channel {
		const int8 *waveData;
		const int8 *periodModData;
		const int8 *volumeModData;
		const byte *envelopeData;
		uint16 instrumentVolume;
		int16 volume;
		uint16 periodModLoop;
		uint32 periodModEnd;
		uint32 periodModPos;
		uint16 volumeModLoop;
		uint32 volumeModEnd;
		uint32 volumeModPos;
		byte portamentoTicks;
		int32 portamentoStep;
		int32 portamentoOffset;
		const byte *instrument;
		// Byte offsets into the sequence and pattern sections.
		uint32 sequencePos;
		uint32 patternPos;
		bool hasPattern;  // false once the song of the channel has ended
		byte speed;
		byte speedCounter;
		byte noteLength;
		byte noteLengthCounter;
		bool active;
		uint16 notePeriod;
		uint16 modulatedPeriod;
		bool newNote;
		int8 envelopeMode;
		int8 envelopeDelta;
		byte envelopeCounter;
		byte envelopeLength;
		byte envelopeTarget;
		int8 envelopeLevel;
		byte instrumentNumber;
		const int8 *noteData;
		uint16 sampleStart;
		uint16 sampleLength;
		uint16 loopStart;
		uint16 loopLength;
	};

	void interrupt() override;

	void runSequencer(int ch);
	bool nextPattern(int ch);
	void playNote(int ch, int16 period);
	void setInstrument(int ch, byte number);
	void setRelease(int ch);
	void updateEnvelope(Channel &channel);
	void updateVolume(int ch);
	void updatePeriod(int ch);
	void setupNoteVoice(int ch);
	void stopChannel(int ch);

	// The byte at offset in a section; false past its end.
	bool sectionByte(int section, uint32 offset, byte &value) const;
	// Start of a pattern or sequence from its offset table; false when out of range.
	bool sectionOffset(int table, int target, uint32 number, uint32 &offset) const;
	// The bytes of the sample data from p up to its end (0 when p is outside).
	uint32 bytesFrom(const int8 *p) const;

	int8 *_instData;
	uint32 _instDataSize;
	byte *_sections[NUM_SECTIONS];
	uint32 _sectionSizes[NUM_SECTIONS];
	int _subsongsCount;
	int _instrumentsCount;
	Channel _channels[4];
};

// A new player of the subsong, owned by the caller and playing; null when
// the files do not load.
AudioStream *makeRjp1Stream(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData,
                            int num, int rate = 44100, bool stereo = true);

} // End of namespace Audio

#endif
