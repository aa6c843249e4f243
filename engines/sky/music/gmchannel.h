/*
 * Declares a MIDI channel player that borrows its music data, driver and tables and deletes none
 * of them itself.
 */
#ifndef ENGINES_SKY_MUSIC_GMCHANNEL_H
#define ENGINES_SKY_MUSIC_GMCHANNEL_H

#include "engines/sky/music/musicbase.h"

class MidiDriver;

namespace Sky {

// One channel of a MIDI piece: its byte code as MIDI messages.
class GmChannel : public ChannelBase {
public:
	enum { kEventsPerProcess = 1000 };

	GmChannel(const byte *musicData, uint32 musicSize, uint16 startOfData, MidiDriver *midiDrv, const byte *programMap,
	          const byte *velocityTable);
	~GmChannel() override;

	uint8 process(uint16 ticks) override;
	void applyVolume(uint16 volume) override;
	bool isActive() override { return _isActive != 0; }
	void noteOff();

private:
	uint8 readByte();
	int32 readDelta();
	void send(uint8 status, uint8 data1, uint8 data2);
	void sendVolume();

	// Either table may be null, which leaves the value unchanged; otherwise it is indexed with 0
	// to 127.
	const byte *_programMap;
	const byte *_velocityTable;
	MidiDriver *_midiDrv;
	MusicData _music;
	uint16 _musicVolume;
	uint16 _readPos;
	// Below zero when an event is due.
	int32 _ticksToNext;
	uint16 _loopStart;
	uint8 _midiChannelNumber;
	uint8 _note;
	uint8 _isActive;
	uint8 _chanVolume;
};

} // End of namespace Sky

#endif
