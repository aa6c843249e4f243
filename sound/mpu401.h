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

	virtual MidiDriver *getDriver();
	virtual byte getNumber() { return _channel; }
	virtual void release() { _allocated = false; }

	virtual void send(uint32 b);

	virtual void noteOff(byte note);
	virtual void noteOn(byte note, byte velocity);
	virtual void programChange(byte program);
	virtual void pitchBend(int16 bend);
	virtual void controlChange(byte control, byte value);
	virtual void setPitchBendRange(byte range);
	virtual void setCustomInstrument(uint32 type, const byte *instr);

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
	virtual ~MidiDriver_MPU401() {}

	// Removes the timer callback and silences all sixteen channels, whether
	// or not the driver was opened.
	virtual void close();
	virtual uint32 property(int prop, uint32 param);
	// The first callback stays until null is installed.
	virtual void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc);
	virtual uint32 getBaseTempo() { return 10000; }
	// Channels 0..15 but 9, in order, under the channel mask.
	virtual MidiChannel *allocateChannel();
	virtual MidiChannel *getPercussionChannel() { return &_midiChannels[9]; }

private:
	MidiChannel_MPU401 _midiChannels[16];
	Common::TimerManager::TimerProc _timerProc;
	uint16 _channelMask;
};

// Takes every message and drops it, so that music logic runs at its pace with
// the music switched off.
class MidiDriver_NULL : public MidiDriver_MPU401 {
public:
	virtual int open() { return MERR_NONE; }
	virtual void send(uint32 b) {}
};

#endif
