/*
 * Declares the state and the interfaces through which music moves from a stored sound to a driver.
 * A driver's timer reaches IMuseInternal, which ticks the players bound to that driver; a player
 * takes its parser's output as if it were a MIDI device and keeps each channel's state in a Part.
 * Parts come from one pool shared by all players, and they hold driver channels only while their
 * priority earns them. Objects refer to each other by plain pointers into the engine's fixed
 * arrays, so the engine must outlive their use. One mutex guards this state against the timers.
 */
#ifndef KLERM_IMUSE_IMUSE_INTERNAL_H
#define KLERM_IMUSE_IMUSE_INTERNAL_H

// The MIDI music engine's inside: the players that each play one sequence,
// the parts that hold one MIDI channel's state of a sequence and borrow the
// driver's channels by priority, and the engine that owns them with its
// command queue, triggers and deferred commands.

#include "common/mutex.h"
#include "common/types.h"
#include "engines/klerm/imuse/imuse.h"
#include "engines/klerm/imuse/instrument.h"
#include "sound/mididrv.h"

class MidiParser;

namespace Klerm {

class IMuseInternal;
class Player;

// The queue size must stay a power of two, because positions wrap by masking with size - 1. The
// counts also size arrays that go into saved games, so changing one changes the save layout.
enum {
	kNumPlayers = 8,
	kNumParts = 32,
	kNumGlobalAdlibInstruments = 32,
	kCommandQueueSize = 64,
	kNumTriggers = 16,
	kNumDeferredCommands = 4,
	kTicksPerBeat = 480
};

// The data pointer given to a driver's timer. There is one for each driver, so that a tick can
// tell where it came from.
struct TimerBinding {
	IMuseInternal *engine;
	MidiDriver *driver;
};

// The arrays have sixteen entries, as many as MIDI has channels.
struct HookData {
	byte jump[2];
	byte transpose;
	byte partOnOff[16];
	byte partVolume[16];
	byte partProgram[16];
	byte partTranspose[16];
};

struct ParameterFader {
	enum { pfVolume = 1, pfTranspose = 3, pfSpeed = 4 };
	int32 param;
	int32 start;
	int32 end;
	uint32 totalTime;
	uint32 currentTime;
	// Only param is cleared. Zero is none of the pf values, so it marks a fader as unused whatever
	// the other fields hold.
	void init() { param = 0; }
};

// In use only while both sound and id are nonzero. command[0] is the command number and command[1]
// its first argument, which startSoundNow reads to find a start that is still to come.
struct IMuseTrigger {
	int32 sound;
	byte id;
	uint16 expire;
	int32 command[8];
};

struct CommandQueueEntry {
	// Words are 16 bits wide, so a sound number has to be cut to 16 bits before it is compared
	// with one of them.
	uint16 array[8];
};

// Idle while timeLeft is 0. a is the command number and b its first argument.
struct DeferredCommand {
	uint32 timeLeft;
	int32 a, b, c, d, e, f;
};

// One channel of a sequence, with the settings it would need on any driver channel. Because the
// state lives here, a part can lose its channel to a more important one and later get another, to
// which sendAll sends everything again.
class Part {
public:
	Part();
	~Part() {}

	void init();
	void setup(Player *player);
	void uninit();
	void off();
	void setOnOff(bool on);
	void noteOn(byte note, byte velocity);
	void noteOff(byte note);
	void allNotesOff();
	void setPitchBend(int16 value);
	void setPitchBendRange(byte value);
	void setSustain(bool value);
	void setModulation(byte value);
	void setEffectLevel(byte value);
	void setChorusLevel(byte value);
	void setVolume(byte value);
	void setPan(int8 value);
	void setDetune(int8 value);
	void setPriority(int8 value);
	void setTranspose(int8 value);
	void programChange(byte value);
	void setInstrumentBank(uint16 value);
	void loadGlobalInstrument(byte slot);
	void setAdlibInstrument(const byte *data);
	bool mayTransmit();
	void sendAll();
	void sendPitchBend();
	void fixAfterLoad();
	// False when a saved link names no part or player.
	bool saveOrLoad(Serializer *s);

	IMuseInternal *_se;
	int _slot;
	// Links in the owning player's list. The first part has a null _prev, and each later one
	// points back to the part before it; loading rejects a list that breaks this.
	Part *_next, *_prev;
	// The borrowed driver channel, null while the part has none.
	MidiChannel *_mc;
	// The owner; null marks the part as free for allocatePart.
	Player *_player;
	int16 _pitchbend;
	byte _pitchbendFactor;
	int8 _transpose, _transposeEff;
	byte _vol, _volEff;
	int8 _detune, _detuneEff;
	int8 _pan, _panEff;
	// A part that is off is passed over when channels are handed out.
	bool _on;
	byte _modwheel;
	bool _pedal;
	int8 _pri;
	// The value that ranks parts, both when a part is taken over and when channels are shared out.
	byte _priEff;
	byte _chan;
	byte _effectLevel;
	byte _chorus;
	// Percussion parts never compete for a channel in reassignChannels.
	bool _percussion;
	byte _bank;
	// Saved in a pass of its own after all the parts, and only from save version 11 on.
	Instrument _instrument;
	bool _unassignedInstrument;

	// Static, so one value is shared by the parts of all players.
	static byte _lastPercussionVolume;
};

// Plays one sound. It is a MidiDriver only so that a parser can send to it: the real device is
// _midi, and the calls a device would need for opening, timing and channels do nothing here. Time
// comes from onTimer, which the engine calls on the ticks of _midi.
class Player : public MidiDriver {
public:
	Player();
	~Player() override;

	// MidiDriver, as the parser's output.
	int open() override { return 0; }
	void close() override {}
	void send(uint32 b) override;
	void sysEx(const byte *msg, uint16 length) override;
	void metaEvent(byte type, byte *data, uint16 length) override;
	void setTimerCallback(void *, Common::TimerManager::TimerProc) override {}
	uint32 getBaseTempo() override;
	// No channels are lent at this level; the player's parts get theirs from the real driver
	// through the engine.
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }

	bool startSound(int sound, MidiDriver *midi, bool passThrough);
	void clear();
	void onTimer();
	bool isActive() const { return _active; }
	bool isFadingOut() const;
	int getID() const { return _id; }
	MidiDriver *getMidiDriver() const { return _midi; }
	byte getPriority() const { return _priority; }
	int getVolume() const { return _volume; }
	int getPan() const { return _pan; }
	int getTranspose() const { return _transpose; }
	int getDetune() const { return _detune; }
	byte getEffectiveVolume() const { return _vol_eff; }
	bool isMIDI() const { return _isMIDI; }
	bool isMT32() const { return _isMT32; }
	bool isScanning() const { return _scanning; }
	Part *getPartList() const { return _parts; }

	void setPriority(int pri);
	int setVolume(byte vol);
	void setPan(int pan);
	void setDetune(int detune);
	int setTranspose(byte relative, int b);
	void setSpeed(byte speed);
	byte getSpeed() const { return _speed; }
	bool jump(uint track, uint beat, uint tick);
	bool maybeJump(byte cmd, uint track, uint beat, uint tick);
	bool setLoop(uint count, uint tobeat, uint totick, uint frombeat, uint fromtick);
	// A counter of 0 means no loop; the loop's positions are left as they were.
	void clearLoop() { _loop_counter = 0; }
	int scan(uint totrack, uint tobeat, uint totick);
	int setHook(byte cls, byte value, byte chan);
	int queryHook(int param, int chan);
	int getParam(int param, byte chan);
	int addParameterFader(int param, int target, int time);
	int getMusicTimer() const;
	int getBeatIndex() const;

	Part *getPart(byte chan);
	Part *getActivePart(byte chan);
	void removePart(Part *part);
	void turnOffParts();
	void turnOffPedals();
	void fixAfterLoad();
	// False when the saved part list names no part.
	bool saveOrLoad(Serializer *s);
	void setEngine(IMuseInternal *se) { _se = se; }
	IMuseInternal *getEngine() const { return _se; }

	HookData _hook;

private:
	// The engine moves players between volume channels and checks or resets their links on
	// loading, all through the private fields.
	friend class IMuseInternal;
	int startSequence(int sound, bool reset);
	void transitionParameters();
	void uninitParts();
	void playActiveNotes();
	void keepTransposeEffect();

	// The device this player sends to. It also decides whose timer ticks drive the player.
	MidiDriver *_midi;
	MidiParser *_parser;
	bool _passThrough;
	// Head of the doubly linked list of parts this player owns, null when it has none.
	Part *_parts;
	bool _active;
	bool _scanning;
	// The sound number. For an active player, loading accepts only 1 to _num_sounds - 1.
	int _id;
	// The lowest value is the first to go when players run out or a volume channel is full.
	byte _priority;
	byte _volume;
	int8 _pan;
	int8 _transpose;
	int8 _detune;
	byte _vol_eff;
	int _track_index;
	uint _loop_to_beat;
	uint _loop_from_beat;
	uint _loop_counter;
	uint _loop_to_tick;
	uint _loop_from_tick;
	byte _speed;
	uint32 _music_tick;
	ParameterFader _parameterFaders[4];
	bool _isMT32;
	bool _isMIDI;
	IMuseInternal *_se;
	// The volume channel this player is in. Values outside 0 to 7 select none, and effectiveVolume
	// then uses the overall volumes alone.
	int _vol_chan;

	// One entry for each of MIDI's 128 note numbers. The table is static and so common to all
	// players, which means that only one of them can use it at a time.
	static uint16 _active_notes[128];
};

// Owns the drivers, players and parts. Calls from outside take the mutex and pass on to an
// unlocked twin, such as startSound to startSoundNow; code already running under the lock, as in a
// timer tick, uses the twin.
class IMuseInternal : public IMuse {
public:
	IMuseInternal();
	~IMuseInternal() override;

	int initialize(OSystem *syst, MidiDriver *nativeMidiDriver, MidiDriver *adlibMidiDriver);

	// MusicEngine.
	void setMusicVolume(int vol) override;
	void startSound(int sound) override;
	void stopSound(int sound) override;
	void stopAllSounds() override;
	int getSoundStatus(int sound) override;
	int getMusicTimer() override;
	void terminate() override;

	// IMuse.
	void on_timer(MidiDriver *midi) override;
	void pause(bool paused) override;
	int save_or_load(Serializer *s, KlermEngine *engine) override;
	int get_sound_active(int sound) override;
	int32 doCommand(int numargs, int args[]) override;
	int clearQueue() override;
	void setBase(byte **base, int count) override;
	uint32 property(int prop, uint32 value) override;
	void addSysexHandler(byte mfgID, SysexHandler handler) override;

	// For the players, parts and handlers; the mutex is already held.
	// A sound's stored block (its size word first), or null.
	byte *soundBlock(int sound) const {
		// Number 0 and numbers past the table give null, as does an empty entry, so callers have
		// one case to test.
		return (_base_sounds && sound > 0 && sound < _num_sounds) ? _base_sounds[sound] : 0;
	}
	// The sequence's first byte and, when asked, how many bytes of the
	// resource lie from there on.
	byte *findStartOfSound(int sound, uint32 *size = 0);
	bool isMidiSound(int sound);
	bool isMt32Sound(int sound);
	MidiDriver *pickDriver(int sound);
	Player *findActivePlayer(int id);
	Player *allocatePlayer(byte priority);
	Part *allocatePart(byte pri, MidiDriver *midi);
	void reassignChannels(MidiDriver *midi);
	int effectiveVolume(int chan) const;
	void reachMarker(int id, byte data);
	int fireTriggers(int sound);
	void copyGlobalAdlibInstrument(byte slot, Instrument *dest);
	void setGlobalAdlibInstrument(byte slot, const byte *data);
	int32 runCommand(int numargs, int a[]);
	int32 runCommand(int a, int b, int c, int d, int e, int f, int g, int h);
	bool startSoundNow(int sound);
	int stopSoundNow(int sound);
	int stopAllNow();
	int soundStatus(int sound, bool ignoreFadeouts) const;
	int setMasterVolume(uint vol);
	int setChannelVolume(uint channel, uint vol);
	int setVolumeChannel(int sound, uint channel);
	int setVolumeChannelEntry(uint channel, uint value);
	int getVolumeChannelEntry(uint channel) const;
	void updateVolumes();
	bool nativeMT32() const { return _native_mt32; }
	int gameId() const { return _game_id; }
	int tempoFactor() const { return _tempoFactor; }
	// The index is not checked here and must be 0 to kNumPlayers - 1.
	Player *player(int i) { return &_players[i]; }
	Part *part(int i) { return &_parts[i]; }
	// Null gives -1; any other pointer must point into the engine's own array, or the difference
	// means nothing.
	int playerIndex(const Player *p) const { return p ? (int)(p - _players) : -1; }
	int partIndex(const Part *p) const { return p ? (int)(p - _parts) : -1; }
	MidiDriver *nativeDriver() const { return _midi_native; }
	MidiDriver *adlibDriver() const { return _midi_adlib; }
	const Common::Mutex &mutex() const { return _mutex; }
	// The commands queued behind markers, for the console and the tests.
	int queueLength() const { return (_queue_end - _queue_pos) & (kCommandQueueSize - 1); }

	// Triggers and the queue.
	int enqueueTrigger(int sound, int marker);
	int enqueueCommand(int a, int b, int c, int d, int e, int f, int g);
	int32 queryQueue(int param);
	int setTrigger(int sound, int id, int a, int b, int c, int d, int e, int f, int g, int h);
	int clearTriggers(int sound, int id);
	int addDeferredCommand(int time, int a, int b, int c, int d, int e, int f);
	void runDeferredCommands(MidiDriver *midi);
	// Returns a reference, so a change made through it acts on the live trigger; i must be below
	// kNumTriggers.
	IMuseTrigger &trigger(int i) { return _snm_triggers[i]; }

	SysexHandler _sysex;

private:
	void sendGmGsSetup(MidiDriver *midi);
	void sendMt32Setup(MidiDriver *midi);
	// The device's reset, and the time it takes.
	void sendMt32Reset(MidiDriver *midi);
	void initPlayers();
	void initParts();
	void initQueue();
	static void midiTimerCallback(void *data);

	bool _native_mt32;
	bool _enable_gs;
	bool _sc55;
	MidiDriver *_midi_adlib;
	MidiDriver *_midi_native;
	TimerBinding _timer_info_adlib;
	TimerBinding _timer_info_native;
	int _game_id;
	byte **_base_sounds;
	// One more than the highest usable sound number.
	int _num_sounds;
	OSystem *_system;
	Common::Mutex _mutex;
	bool _paused;
	// True only between the end of initialize and the start of terminate. Ticks outside that span
	// do nothing.
	bool _initialized;
	int _tempoFactor;
	// Only the first _player_limit players are considered for a new sound.
	int _player_limit;
	bool _recycle_players;
	bool _direct_passthrough;
	// Read and write ends of the ring. Equal values mean empty, so at most 63 of the 64 entries
	// can be waiting. With _queue_pos 62 and _queue_end 2, four entries wait: 62, 63, 0 and 1.
	int _queue_end, _queue_pos;
	int _queue_sound;
	bool _queue_adding;
	byte _queue_marker;
	bool _queue_cleared;
	byte _master_volume;
	// The player's own setting, kept out of saved games, while _master_volume goes into them.
	byte _music_volume;
	uint16 _trigger_count;
	IMuseTrigger _snm_triggers[kNumTriggers];
	uint16 _snm_trigger_index;
	uint16 _channel_volume[8];
	// Each entry is _channel_volume scaled by the master and music volumes. It is stored ready for
	// use, so a change to any of the three has to refresh it.
	uint16 _channel_volume_eff[8];
	// How many players each volume channel may hold at once; 8 or more means no limit.
	uint16 _volchan_table[8];
	Player _players[kNumPlayers];
	Part _parts[kNumParts];
	Instrument _global_adlib_instruments[kNumGlobalAdlibInstruments];
	CommandQueueEntry _cmd_queue[kCommandQueueSize];
	DeferredCommand _deferredCommands[kNumDeferredCommands];
};

// A transpose moved by whole octaves into -limit..limit.
int foldTranspose(int x, int limit);

// Music formats the player reads besides standard MIDI and XMIDI.
MidiParser *createRoParser();
MidiParser *createEuphonyParser();

} // End of namespace Klerm

#endif
