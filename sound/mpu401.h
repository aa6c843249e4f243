#ifndef SOUND_MPU401_H
#define SOUND_MPU401_H

// The base of drivers that pass messages on to a MIDI port: sixteen channels
// that pack their calls into short messages, channel allocation under a
// mask, and a 10 ms callback in the backend's timer manager.

#include "sound/mididrv.h"

class MidiDriver_MPU401;

class MidiChannel_MPU401 : public MidiChannel {
	friend class MidiDriver_MPU401;

public:
	MidiChannel_MPU401() : _owner(0), _allocated(false), _channel(0) {}

	MidiDriver *getDriver() override;
	byte getNumber() override { return _channel; }
	void release() override { _allocated = false; }

	void send(uint32 b) override;

	void noteOff(byte note) override;
	void noteOn(byte note, byte velocity) override;
	void programChange(byte program) override;
	void pitchBend(int16 bend) override;
	void controlChange(byte control, byte value) override;
	void setPitchBendRange(byte range) override;
	void setCustomInstrument(uint32 type, const byte *instr) override;

	void init(MidiDriver_MPU401 *owner, byte channel);
	// Marks a free channel allocated; false when it already was.
	bool allocate();

private:
	MidiDriver_MPU401 *_owner;
	bool _allocated;
	byte _channel;
};

class MidiDriver_MPU401 : public MidiDriver {
public:
	MidiDriver_MPU401();
	// Does not close: the owner closes the driver before deleting it.
	~MidiDriver_MPU401() override {}

	// Removes the timer callback and silences all sixteen channels, whether
	// or not the driver was opened.
	void close() override;
	uint32 property(int prop, uint32 param) override;
	// The first callback stays until null is installed.
	void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) override;
	uint32 getBaseTempo() override { return 10000; }
	// Channels 0..15 but 9, in order, under the channel mask.
	MidiChannel *allocateChannel() override;
	MidiChannel *getPercussionChannel() override { return &_midiChannels[9]; }

private:
	MidiChannel_MPU401 _midiChannels[16];
	Common::TimerManager::TimerProc _timerProc;
	uint16 _channelMask;
};

// Takes every message and drops it, so that music logic runs at its pace with
// the music switched off.
class MidiDriver_NULL : public MidiDriver_MPU401 {
public:
	int open() override { return MERR_NONE; }
	void send(uint32 b) override {}
};

#endif
