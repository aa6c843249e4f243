#ifndef SOUND_MIDIDRV_H
#define SOUND_MIDIDRV_H

// The MIDI output interfaces every engine plays its music through, and the
// table that turns the "music_driver" setting and an engine's abilities into
// a driver.
//
// A packed short message is one 32-bit value: status byte in bits 0-7, first
// data byte in bits 8-15, second data byte in bits 16-23.

#include "common/timer.h"
#include "common/types.h"

namespace Audio {
class Mixer;
}

namespace Common {
class String;
}

enum MidiDriverType {
	MD_AUTO = 0,
	MD_NULL = 1,
	MD_ADLIB = 13,
	MD_PCSPK = 14,
	MD_PCJR = 15,
	MD_TOWNS = 16
};

// What an engine can play, and what a driver provides.
enum MidiDriverFlags {
	MDT_NONE = 0x00,
	MDT_PCSPK = 0x01,
	MDT_ADLIB = 0x02,
	MDT_TOWNS = 0x04,
	MDT_MIDI = 0x08,
	// Engine side only: try the native MIDI driver first; needs MDT_MIDI.
	MDT_PREFER_MIDI = 0x10
};

enum MidiDriverError {
	MERR_NONE = 0,
	MERR_CANNOT_CONNECT = 1,
	MERR_STREAMING_NOT_AVAILABLE = 2,
	MERR_DEVICE_NOT_AVAILABLE = 3,
	MERR_ALREADY_OPEN = 4
};

// One row of the driver table; the table ends with a row whose name is null.
struct MidiDriverDescription {
	const char *name;
	const char *description;
	MidiDriverType id;
	int flags;
};

class MidiChannel;

class MidiDriver {
public:
	enum {
		// The AdLib driver's legacy switch.
		PROP_LEGACY_ADLIB = 2,
		// 16-bit mask of the channels allocateChannel may hand out.
		PROP_CHANNEL_MASK = 3
	};

	virtual ~MidiDriver() {}

	// A MidiDriverError; 0 is success.
	virtual int open() = 0;
	virtual void close() = 0;
	virtual void send(uint32 b) = 0;

	// A driver answers 0 for a property it does not know and changes nothing.
	virtual uint32 property(int prop, uint32 param) { return 0; }

	// Registered parameter 0 (pitch-bend sensitivity) through six controllers.
	virtual void setPitchBendRange(byte channel, byte range);

	// The body of a system-exclusive message without the leading 0xF0 and
	// without a trailing 0xF7.
	virtual void sysEx(const byte *msg, uint16 length) {}
	virtual void setCustomInstrument(byte channel, uint32 type, const byte *instr) {}
	virtual void metaEvent(byte type, byte *data, uint16 length) {}

	// Installs the periodic callback that drives the music; a null proc
	// removes it.
	virtual void setTimerCallback(void *timerParam, Common::TimerManager::TimerProc timerProc) = 0;
	// Microseconds between two timer callbacks.
	virtual uint32 getBaseTempo() = 0;

	// A free channel, or null when none is left.
	virtual MidiChannel *allocateChannel() = 0;
	// The channel for MIDI channel 9.
	virtual MidiChannel *getPercussionChannel() = 0;

	// The first row of the driver table.
	static const MidiDriverDescription *getAvailableDrivers();
	// The row whose name begins with the text before the first ':' (any
	// letter case); the "auto" row when none does. Never null.
	static const MidiDriverDescription *findDriverRow(const Common::String &name);
	static int driverIdFromName(const Common::String &name);
	static int getNativeMidiDriver();
	// The driver an engine with these flags uses, from "music_driver".
	static int detectMusicDriver(int flags);
	// A new, closed driver owned by the caller. Null for the speaker ids;
	// ids without a driver are fatal.
	static MidiDriver *createMidi(int midiDriver);
	static const char *getErrorName(int errorCode);

	// Program maps between the MT-32's sound set and General MIDI's, for
	// engines whose music names MT-32 programs but plays on a General MIDI
	// device, and back. Every entry of both is a valid program (below 128).
	static const byte mt32ToGm[128];
	static const byte gmToMt32[128];
};

class MidiChannel {
public:
	virtual ~MidiChannel() {}

	virtual MidiDriver *getDriver() = 0;
	virtual byte getNumber() = 0;
	virtual void release() = 0;

	// The channel puts its own number into bits 0-3.
	virtual void send(uint32 b) = 0;

	virtual void noteOff(byte note) = 0;
	virtual void noteOn(byte note, byte velocity) = 0;
	virtual void programChange(byte program) = 0;
	// -8192..8191, 0 = centre.
	virtual void pitchBend(int16 bend) = 0;
	virtual void controlChange(byte control, byte value) = 0;

	virtual void setModulation(byte value) { controlChange(1, value); }
	virtual void setVolume(byte value) { controlChange(7, value); }
	virtual void setPan(byte value) { controlChange(10, value); }
	virtual void setPitchBendRange(byte range) = 0;
	virtual void setDetune(byte value) { controlChange(17, value); }
	virtual void setPriority(byte value) {}
	virtual void setSustain(byte value) { controlChange(64, value); }
	virtual void setEffectLevel(byte value) { controlChange(91, value); }
	virtual void setChorusLevel(byte value) { controlChange(93, value); }
	virtual void allNotesOff() { controlChange(123, 0); }

	virtual void setCustomInstrument(uint32 type, const byte *instr) = 0;
};

// The factories behind createMidi.
MidiDriver *createNullMidiDriver();
MidiDriver *createAdlibMidiDriver(Audio::Mixer *mixer);
MidiDriver *createYM2612MidiDriver(Audio::Mixer *mixer);

#endif
