#ifndef SOUND_MIDIPARSER_H
#define SOUND_MIDIPARSER_H

// Plays MIDI events held in memory against a MidiDriver. The engine's timer
// callback on the driver calls onTimer once per driver tick; the parser then
// sends every event due within that tick. The base does the timing, the
// bookkeeping of sounding notes, note durations (hanging notes), tracks,
// jumps and looping; a subclass finds the tracks and decodes one event at a
// time. All times are microseconds.
//
// Nothing here locks: callers that change the music from the game thread
// while the callback may run serialise that themselves.

#include "common/types.h"

class MidiDriver;

class MidiParser {
public:
	// A note whose note-off the parser sends itself.
	struct NoteTimer {
		byte channel;
		byte note;
		uint32 timeLeft;  // microseconds; 0 = free
		NoteTimer() : channel(0), note(0), timeLeft(0) {}
	};

	struct Tracker {
		byte *playPos;  // null when nothing plays
		uint32 playTime;
		uint32 playTick;
		uint32 lastEventTime;
		uint32 lastEventTick;
		byte runningStatus;
		Tracker() { clear(); }
		void clear() {
			playPos = 0;
			playTime = playTick = lastEventTime = lastEventTick = 0;
			runningStatus = 0;
		}
	};

	struct EventInfo {
		byte *start;   // first byte of the event's delta
		uint32 delta;  // ticks since the previous event
		byte event;    // status: command in the high nibble, channel in the low
		byte param1;   // first data byte; a meta event's type
		byte param2;
		byte *data;     // body of a system-exclusive or meta event
		uint32 length;  // that body's length; a note-on's duration in ticks
		EventInfo() : start(0), delta(0), event(0), param1(0), param2(0), data(0), length(0) {}
		byte channel() const { return event & 0x0F; }
		byte command() const { return event >> 4; }
	};

	enum {
		kMaxTracks = 120,
		kMaxHangingNotes = 32
	};

	// Properties; a value other than 0 switches one on.
	enum {
		MP_MALFORMED_PITCH_BENDS = 1,         // the Standard MIDI File parser only
		MP_AUTO_LOOP = 2,                     // the track starts again at its end
		MP_SMART_JUMP = 3,                    // sounding notes end on their own at a jump
		MP_CENTER_PITCH_WHEEL_ON_UNLOAD = 4   // unloading centres every channel's wheel
	};

	MidiParser();
	virtual ~MidiParser();

	virtual bool loadMusic(byte *data, uint32 size) = 0;
	virtual void unloadMusic();
	virtual void property(int prop, int value);
	// The play position in ticks; a format may count it its own way.
	virtual uint32 getTick() const { return _position.playTick; }
	uint32 getPPQN() const { return _ppqn; }

	void setMidiDriver(MidiDriver *driver) { _driver = driver; }
	void setTimerRate(uint32 rate) { _timerRate = rate; }
	void setTempo(uint32 tempo);
	void onTimer();

	bool setTrack(int track);
	bool jumpToTick(uint32 tick, bool fireEvents = false);

	static MidiParser *createSMFParser();
	static MidiParser *createXMIDIParser();

	// A variable-length number of at most four bytes; the pointer moves past it.
	static uint32 readVLQ(byte *&data);
	// As readVLQ, but reads nothing at or past end (a number cut short ends
	// there).
	static uint32 readVLQ(byte *&data, const byte *end);

protected:
	virtual void resetTracking();
	virtual void allNotesOff();
	// Decodes the event at the play position into info and moves past it.
	// A status below 0x80 left in info means a bad event.
	virtual void parseNextEvent(EventInfo &info) = 0;

	void activeNote(byte channel, byte note, bool active);
	void hangingNote(byte channel, byte note, uint32 timeLeft, bool recycle = true);
	void hangAllActiveNotes();

	// True when n more bytes are there at pos, before end.
	static bool bytesLeft(const byte *pos, const byte *end, uint32 n) {
		return pos && pos <= end && (uint32)(end - pos) >= n;
	}
	// The end of the active track's data: no decoder reads at or past it.
	const byte *trackEnd() const;
	// Turns info into an end-of-track meta event, for a track whose data
	// runs out before its own end-of-track event. Warns once per loaded
	// music, however often a looping track reaches the cut.
	void endTrackCutShort(EventInfo &info, const char *parserName);
	// Decodes the rest of a system or meta event (status 0xF0-0xFF, already
	// in info.event) with pos just past the status byte. False when the
	// event runs past end; pos then is unchanged.
	static bool parseSystemEvent(EventInfo &info, byte *&pos, const byte *end, const char *parserName);
	// Reads count (0 to 2) data bytes into param1 and param2 (0 where
	// absent); false when they run past end.
	static bool readChannelParams(EventInfo &info, byte *&pos, const byte *end, int count);

	uint16 _activeNotes[128];
	NoteTimer _hangingNotes[kMaxHangingNotes];
	byte _hangingNotesCount;

	MidiDriver *_driver;
	uint32 _timerRate;
	uint32 _ppqn;
	uint32 _tempo;
	uint32 _psecPerTick;
	bool _autoLoop;
	bool _smartJump;
	bool _centerPitchWheelOnUnload;
	byte *_tracks[kMaxTracks];
	// One past the last byte of each track's data, set by the loader.
	const byte *_trackEnds[kMaxTracks];
	byte _numTracks;
	byte _activeTrack;

	Tracker _position;
	EventInfo _nextEvent;
	bool _abortParse;
	bool _warnedCutShort;

	// Sends a message to the driver.
	void sendToDriver(uint32 b);
	void sendToDriver(byte status, byte firstOp, byte secondOp) {
		sendToDriver(status | ((uint32)firstOp << 8) | ((uint32)secondOp << 16));
	}
};

#endif
