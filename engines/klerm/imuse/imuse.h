#ifndef KLERM_IMUSE_IMUSE_H
#define KLERM_IMUSE_IMUSE_H

// The MIDI music engine of the games whose music is MIDI-style: up to two
// drivers (a native one and an AdLib one), eight players, the scripts'
// command interface with its queue, triggers and deferred commands.

#include "common/types.h"
#include "engines/klerm/music_engine.h"

class MidiDriver;
class OSystem;

namespace Klerm {

class KlermEngine;
class Player;
class Serializer;

// The handler of the music's manufacturer-0x7D messages: (player, payload
// after the manufacturer byte, payload length minus one).
typedef void (*SysexHandler)(Player *player, const byte *payload, uint16 length);

class IMuse : public MusicEngine {
public:
	enum {
		PROP_TEMPO_BASE = 0,
		PROP_NATIVE_MT32 = 1,
		PROP_GS = 2,
		PROP_LIMIT_PLAYERS = 3,
		PROP_RECYCLE_PLAYERS = 4,
		PROP_DIRECT_PASSTHROUGH = 5,
		PROP_GAME_ID = 6
	};

	virtual void on_timer(MidiDriver *driver) = 0;
	virtual void pause(bool paused) = 0;
	virtual int save_or_load(Serializer *s, KlermEngine *engine) = 0;
	virtual int get_sound_active(int sound) = 0;
	virtual int32 doCommand(int numargs, int args[]) = 0;
	virtual int clearQueue() = 0;
	// The engine's table of stored sound blocks by number (count entries);
	// each block's data begins 4 bytes in.
	virtual void setBase(byte **base, int count) = 0;
	virtual uint32 property(int prop, uint32 value) = 0;
	virtual void addSysexHandler(byte mfgID, SysexHandler handler) = 0;

	// Either driver may be null; the engine owns both from here on.
	static IMuse *create(OSystem *syst, MidiDriver *nativeMidiDriver, MidiDriver *adlibMidiDriver);
};

// The general handler and the one of "samnmax", which adds marker triggers.
void sysexHandler(Player *player, const byte *payload, uint16 length);
void sysexHandlerTriggers(Player *player, const byte *payload, uint16 length);

} // End of namespace Klerm

#endif
