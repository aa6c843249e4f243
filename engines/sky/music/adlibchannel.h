#ifndef ENGINES_SKY_MUSIC_ADLIBCHANNEL_H
#define ENGINES_SKY_MUSIC_ADLIBCHANNEL_H

#include "engines/sky/music/musicbase.h"

struct OplChip;

namespace Sky {

// Where the AdLib driver's tables lie in a section's music file.
struct AdlibTables {
	uint32 instruments;
	uint32 noteFrequencies;
	uint32 noteInstrumentMap;
	uint32 operatorTable;
	uint32 volumeTable;
	uint32 registerCache;
};

// One channel of an AdLib piece: its byte code played on one OPL channel,
// through the register mirror in the music file.
class AdlibChannel : public ChannelBase {
public:
	enum { kEventsPerProcess = 1000 };

	AdlibChannel(OplChip *opl, byte *musicData, uint32 musicSize, const AdlibTables &tables, uint16 startOfData);
	~AdlibChannel() override;

	uint8 process(uint16 ticks) override;
	void applyVolume(uint16 volume) override {}
	bool isActive() override { return _isActive != 0; }

	uint8 oplChannel() const { return _oplChannel; }
	uint16 lastFrequency() const { return _lastFrequency; }

	// The block and F-number of a note, with the channel's pitch offset.
	uint16 nextEvent(uint8 note) const;

private:
	int32 readDelta();
	uint8 readByte();
	uint8 instrumentByte(uint32 n) const;
	void writeRegister(uint8 reg, uint8 value);
	void noteOff();
	void setupInstrument();
	void playNote(uint8 note);
	void applyChannelVolume(uint8 volume);

	OplChip *_opl;
	MusicData _music;
	byte *_writable;
	uint16 _readPos;
	int32 _ticksToNext;
	uint16 _loopStart;
	uint8 _oplChannel;
	uint8 _lastNote;
	uint8 _isActive;
	uint8 _note;
	uint8 _modulatorSlot;
	uint8 _carrierSlot;
	int32 _instrumentData;  // offset of the instrument record, -1 for none
	uint8 _currentInstrument;
	uint8 _chanVolume;
	uint8 _perNoteInstrument;
	uint8 _pitchOffset;
	uint16 _lastFrequency;
	AdlibTables _tables;
};

} // End of namespace Sky

#endif
