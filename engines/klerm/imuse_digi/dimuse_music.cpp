// The scripts' sound commands and the music each game plays for its states,
// sequences and cue points.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/klerm.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The script commands.
enum {
	kCommandNone = 0,
	kCommandStopAll = 10,
	kCommandSetParam = 12,
	kCommandFadeParam = 14,
	kCommandStartStream = 25,
	kCommandSwitchStream = 26,
	kCommandSetState = 0x1000,
	kCommandSetSequence = 0x1001,
	kCommandSetCuePoint = 0x1002,
	kCommandSetAttribute = 0x1003,
	kCommandSfxGroupVolume = 0x2000,
	kCommandVoiceGroupVolume = 0x2001,
	kCommandMusicGroupVolume = 0x2002
};

// The parameters of command 12, and the one of command 14.
enum {
	kParamVolumeGroup = 0x400,
	kParamPriority = 0x500,
	kParamVolume = 0x600,
	kParamPan = 0x700
};

// Script id 0 is turned into one of these before the search: for "comi" states, and for the
// sequences of "dig" and "comi". "dig" states get no such change, so 0 is looked up there as it
// stands.
const int kFirstStateId = 1000;
const int kFirstSequenceId = 2000;
// Names lie this many bytes apart: up to eight characters and the closing zero, so entry 2 starts
// at byte 18.
const int kAudioNameSize = 9;

// Where "dig" keeps the hook counters of its states and the played flag of
// each sequence row; "comi" its hook counters.
const int kDigHookCounters = 11;
// The flag of sequence row n is attribute 76 + n: row 38 uses 114, row 53 uses 129. The scripts
// write the same array through kCommandSetAttribute.
const int kDigPlayedSequences = 76;
const int kComiHookCounters = 3;
// The played flags of the sequence rows 38, 41, 46, 48 and 53 of "dig",
// which choose hook 3 of some state rows.
const int kDigPlayed38 = kDigPlayedSequences + 38, kDigPlayed41 = kDigPlayedSequences + 41;
const int kDigPlayed46 = kDigPlayedSequences + 46, kDigPlayed48 = kDigPlayedSequences + 48;
const int kDigPlayed53 = kDigPlayedSequences + 53;

// The "comi" demo's states and their bundle entries.
struct ComiDemoState {
	int state;
	const char *fileName;
	int soundId;
};
const ComiDemoState kComiDemoStates[] = {
	{2, "in1.imx", 1100}, {4, "in2.imx", 1120}, {8, "out1.imx", 1140}, {9, "out2.imx", 1150}, {16, "gun.imx", 1210}};

// Gives the row's position, not its id. A row with soundId -1 must close the table, or the search
// runs on past it. "dig" and "comi" keep these positions in _musicState and _musicSequence.
int findRow(const ImuseDigiTable *table, int soundId) {
	for (int l = 0; table[l].soundId != -1; l++)
		if (table[l].soundId == soundId)
			return l;
	return -1;
}

// The closing row is not counted, so valid positions run from 0 to one less than the result.
int rowCount(const ImuseDigiTable *table) {
	int l = 0;
	while (table[l].soundId != -1)
		l++;
	return l;
}

} // End of anonymous namespace

// Runs one script command: a is the command, b the sound, state or sequence it concerns, and for
// the parameter commands c is the parameter, d its value and e the fade time. States and sequences
// go on to the select methods of the running game. An unknown command is fatal, an unknown
// parameter gives a warning.
void IMuseDigital::doCommand(int a, int b, int c, int d, int e, int f, int g, int h) {
	const int cmd = a;
	const int soundId = b;
	const int sub = c;

	switch (cmd) {
	case kCommandNone:
		break;
	case kCommandStopAll:
		stopAllSounds();
		break;
	case kCommandSetParam:
		switch (sub) {
		case kParamVolumeGroup:
			selectVolumeGroup(soundId, d);
			break;
		case kParamPriority:
			setPriority(soundId, d);
			break;
		case kParamVolume:
			setVolume(soundId, d);
			break;
		case kParamPan:
			setPan(soundId, d);
			break;
		default:
			warning("IMuseDigital::doCommand SetParam DEFAULT command %d", sub);
			break;
		}
		break;
	case kCommandFadeParam:
		if (sub != kParamVolume) {
			warning("IMuseDigital::doCommand FadeParam DEFAULT sub command %d", sub);
			break;
		}
		// Volume d over time e: 100 with time 0 is set at once, 0 with time 0 stops the sound, and
		// anything else, such as 0 over 60, becomes a fade.
		if (d != 0 && e == 0)
			setVolume(soundId, d);
		else if (d == 0 && e == 0)
			stopSound(soundId);
		else
			setFade(soundId, d, e);
		break;
	// The two stream commands, like the three group volumes further down, are logged and have no
	// other effect here.
	case kCommandStartStream:
		debug(5, "ImuseStartStream (%d, %d, %d)", b, c, d);
		break;
	case kCommandSwitchStream:
		debug(5, "ImuseSwitchStream (%d, %d, %d, %d, %d)", b, c, d, e, f);
		break;
	case kCommandSetState:
		debug(5, "ImuseSetState (%d)", b);
		// The demos are tested first: they share the game id with the full games and would
		// otherwise reach the full games' tables.
		if (_vm->_game.id == GID_DIG && (_vm->_game.features & GF_DEMO)) {
			if (b == 1) {
				// State 1 starts sound 1 anew each time. Any other state starts sound 2 unless
				// that sound already has a status, so repeating it does not restart the music.
				fadeOutMusic(200);
				startMusicResource(1, 127);
			} else if (getSoundStatus(2) == 0) {
				fadeOutMusic(200);
				startMusicResource(2, 127);
			}
		} else if (_vm->_game.id == GID_CMI && (_vm->_game.features & GF_DEMO)) {
			// The old music fades out even if the state then proves to be unknown.
			fadeOutMusic(120);
			const ComiDemoState *row = 0;
			for (const ComiDemoState &s : kComiDemoStates)
				if (s.state == b)
					row = &s;
			if (row)
				startMusicBundle(row->fileName, row->soundId, 0, 127);
			else
				warning("imuse digital: set state unknown for cmi demo: %d, room: %d", b, _vm->_currentRoom);
		} else if (_vm->_game.id == GID_DIG) {
			selectDigState(b);
		} else if (_vm->_game.id == GID_CMI) {
			selectComiState(b);
		} else if (_vm->_game.id == GID_FT) {
			selectFtState(b);
		}
		break;
	case kCommandSetSequence:
		debug(5, "ImuseSetSequence (%d)", b);
		if (_vm->_game.id == GID_CMI)
			selectComiSequence(b);
		else if (_vm->_game.id == GID_DIG)
			selectDigSequence(b);
		else if (_vm->_game.id == GID_FT)
			selectFtSequence(b);
		break;
	case kCommandSetCuePoint:
		debug(5, "ImuseSetCuePoint (%d)", b);
		if (_vm->_game.id == GID_FT)
			selectFtCuePoint(b);
		break;
	case kCommandSetAttribute:
		debug(5, "ImuseSetAttribute (%d, %d)", b, c);
		if (_vm->_game.id != GID_DIG && _vm->_game.id != GID_FT)
			error("Assertion failed (_vm->_game.id == GID_DIG) || (_vm->_game.id == GID_FT)");
		// An index outside the array is dropped without a warning. For "ft" the command is
		// accepted but stores nothing.
		if (_vm->_game.id == GID_DIG && b >= 0 && b < kAttributes)
			_attributes[b] = c;
		break;
	case kCommandSfxGroupVolume:
		debug(5, "ImuseSetGroupSFXVolume (%d)", b);
		break;
	case kCommandVoiceGroupVolume:
		debug(5, "ImuseSetGroupVoiceVolume (%d)", b);
		break;
	case kCommandMusicGroupVolume:
		debug(5, "ImuseSetGroupMusicVolume (%d)", b);
		break;
	default:
		error("IMuseDigital::doCommand DEFAULT command %d", cmd);
	}
	(void)g;
	(void)h;
}

// Takes over names, which must come from malloc because the next call frees it, and which must
// hold num entries of kAudioNameSize bytes. A null table sets the count to 0, so searches find
// nothing.
void IMuseDigital::setAudioNames(int32 num, char *names) {
	free(_audioNameTable);
	_audioNameTable = names;
	_audioNameCount = names ? num : 0;
	// Each name is ended in its own entry, whatever the file held.
	for (int32 i = 0; i < _audioNameCount; i++)
		_audioNameTable[i * kAudioNameSize + kAudioNameSize - 1] = 0;
}

// The position found doubles as the sound resource number that playFtEntry starts. Case counts in
// the match; an empty or unknown name, or a missing table, gives -1.
int IMuseDigital::findAudioName(const char *name) const {
	if (!name || !name[0] || !_audioNameTable)
		return -1;
	for (int32 i = 0; i < _audioNameCount; i++)
		if (!strcmp(name, _audioNameTable + i * kAudioNameSize))
			return i;
	return -1;
}

// Ends a sequence whose music has run out. If no music track is left other than those already
// asked to stop, it sends sequence 0, which starts a waiting sequence or brings the state's music
// back. It looks at the tracks once per call, so it has to be called regularly.
void IMuseDigital::refreshScripts() {
	bool musicPlays = false;
	{
		Common::StackLock lock(_mutex, "IMuseDigital::refreshScripts()");
		debug(5, "refreshScripts()");
		for (int l = 0; l < kMaxTracks; l++) {
			const Track *t = _track[l];
			if (t->inUse && t->volGroupId == kMusicGroup && !t->stopRequested)
				musicPlays = true;
		}
	}
	// The sequence's end starts music, which waits for the timer: the lock
	// is let go first.
	if (!musicPlays && _musicSequence) {
		debug(5, "refreshScripts() Start Sequence");
		doCommand(kCommandSetSequence, 0, 0, 0, 0, 0, 0, 0);
	}
}

// Returns the hook to start with and moves its counter on for the next time. Rows with the same
// nonzero attribIndex share a counter; otherwise the position chooses it. From a zero counter,
// hookId 3 gives 0, 1, 2, 2 and hookId 1 gives 0, 1, 1 on successive calls. With hookId 0 the
// counter is left alone.
int IMuseDigital::nextHook(const ImuseDigiTable *table, int position, int counterBase) {
	if (table->attribIndex != 0)
		position = table->attribIndex;
	const int slot = counterBase + position;
	if (slot >= kAttributes)
		return 0;
	const int hook = _attributes[slot];
	if (table->hookId != 0) {
		if (hook != 0 && table->hookId > 1) {
			_attributes[slot] = 2;
		} else {
			_attributes[slot] = hook + 1;
			if (_attributes[slot] > table->hookId)
				_attributes[slot] = 1;
		}
	}
	return hook;
}

// --- "dig" and "comi" ---

void IMuseDigital::selectStateRow(int num, const ImuseDigiTable *states, PlayEntry play) {
	// Asking for the current state again leaves its music running. num is a table position, not a
	// script id.
	if (_musicState == num)
		return;
	// While a sequence runs the state is only remembered.
	if (_musicSequence == 0)
		(this->*play)(num == 0 ? 0 : states[num].name, &states[num], num, false);
	// Set after play, because the play methods compare the new row's attribIndex with that of the
	// old state, still held here.
	_musicState = num;
}

void IMuseDigital::selectSequenceRow(int num, const ImuseDigiTable *sequences, const ImuseDigiTable *states,
                                     PlayEntry play, bool markPlayed) {
	// Covers a repeat of the running sequence, and also an end when none is running.
	if (_musicSequence == num)
		return;
	if (num != 0) {
		// A sequence of these transitions is not broken off: the new one
		// waits for its end.
		if (_musicSequence && (sequences[_musicSequence].transition == 4 || sequences[_musicSequence].transition == 6)) {
			// One request can wait; a later one replaces it.
			_pendingSequence = num;
			return;
		}
		(this->*play)(sequences[num].name, &sequences[num], 0, true);
		_pendingSequence = 0;
		if (markPlayed)
			_attributes[kDigPlayedSequences + num] = 1;
		_musicSequence = num;
		return;
	}
	// With row 5 running and row 7 waiting, the first end starts 7 and the next end returns to the
	// state. For that the waiting number has to be cleared once it is used.
	if (_pendingSequence) {
		const int pending = _pendingSequence;
		(this->*play)(sequences[pending].name, &sequences[pending], 0, true);
		if (markPlayed)
			_attributes[kDigPlayedSequences + pending] = 1;
		_musicSequence = pending;
		_pendingSequence = 0;
	} else {
		(this->*play)(_musicState ? states[_musicState].name : 0, &states[_musicState], _musicState, true);
		// The state's row was played with sequence set, so it resumes at its counted hook instead
		// of being put back to 0. It may be a state that was chosen while the sequence ran.
		_musicSequence = 0;
	}
}

// --- "dig" ---

void IMuseDigital::selectDigState(int stateId) {
	// The state table comes first, so an id that is both a state and a room is taken as a state.
	int num = findRow(kDigStateMusicTable, stateId);
	if (num != -1) {
		debug(5, "Set music state: %s, %s", kDigStateMusicTable[num].name, kDigStateMusicTable[num].fileName);
	} else {
		// Not a state: a room, whose state the room map and the scripts'
		// attributes choose.
		int l = 0;
		// An unlisted room stops on the closing row, whose fields are then used like any other
		// row's. The range test below rejects a number outside the state table.
		while (kDigStateMusicMap[l].roomId != -1 && kDigStateMusicMap[l].roomId != stateId)
			l++;
		const ImuseDigiRoomMap &room = kDigStateMusicMap[l];
		const int offset = _attributes[room.offsetAttrib < kAttributes ? room.offsetAttrib : 0];
		// With firstState 10, condState 14 and altState 0, offset 0 gives 10, or 14 once the
		// condition attribute is set, and offset 2 gives 12. A nonzero altState takes the place of
		// the sum.
		if (offset == 0)
			num = _attributes[room.condAttrib < kAttributes ? room.condAttrib : 0] != 0 ? room.condState : room.firstState;
		else
			num = room.altState != 0 ? room.altState : room.firstState + offset;
		if (num < 0 || num >= rowCount(kDigStateMusicTable)) {
			warning("IMuseDigital: room %d chooses no state (%d)", stateId, num);
			return;
		}
		debug(5, "Set music state: %s, %s", kDigStateMusicTable[num].name, kDigStateMusicTable[num].fileName);
	}
	selectStateRow(num, kDigStateMusicTable, &IMuseDigital::playDigEntry);
}

void IMuseDigital::selectDigSequence(int seqId) {
	// Ending a sequence depends on this id standing in row 0, since selectSequenceRow takes
	// position 0 as the end.
	if (seqId == 0)
		seqId = kFirstSequenceId;
	const int num = findRow(kDigSeqMusicTable, seqId);
	if (num == -1)
		return;
	debug(5, "Set music sequence: %s, %s", kDigSeqMusicTable[num].name, kDigSeqMusicTable[num].fileName);
	selectSequenceRow(num, kDigSeqMusicTable, kDigStateMusicTable, &IMuseDigital::playDigEntry, true);
}

// Fades the music out and starts the row's file if the transition is 3 or 4; any other row leaves
// silence. position is the state's row, or 0 for a sequence, which therefore starts at hook 0.
void IMuseDigital::playDigEntry(const char *songName, const ImuseDigiTable *table, int position, bool sequence) {
	int hook = 0;
	if (songName) {
		// Played sequences overrule the counter: once rows 38 and 41 are both marked, states 43
		// and 44 start at hook 3. nextHook is then not called, so the counter does not move.
		if (_attributes[kDigPlayed38] && _attributes[kDigPlayed38] == _attributes[kDigPlayed41] &&
		    (position == 43 || position == 44))
			hook = 3;
		if (_attributes[kDigPlayed46] && !_attributes[kDigPlayed48] && (position == 38 || position == 39))
			hook = 3;
		if (_attributes[kDigPlayed53] && (position == 50 || position == 51))
			hook = 3;
		if (position != 0 && hook == 0)
			hook = nextHook(table, position, kDigHookCounters);
	}
	fadeOutMusic(120);
	if ((table->transition == 3 || table->transition == 4) && table->fileName[0]) {
		// A change between two states with the same attribIndex starts at hook 0, although the
		// counter has already moved on. _musicState is still the old state here.
		if (!sequence && table->attribIndex != 0 &&
		    table->attribIndex == kDigStateMusicTable[_musicState].attribIndex)
			hook = 0;
		startMusicBundle(table->fileName, table->soundId, hook, 127);
	}
}

// --- "comi" ---

void IMuseDigital::selectComiState(int stateId) {
	// State 4 changes neither the music nor the remembered state.
	if (stateId == 4)
		return;
	if (stateId == 0)
		stateId = kFirstStateId;
	const int num = findRow(kComiStateMusicTable, stateId);
	// An unknown id is fatal for "comi", while "dig" tries an unknown state as a room and ignores
	// an unknown sequence.
	if (num == -1)
		error("Assertion failed num != -1");
	debug(5, "Set music state: %s, %s", kComiStateMusicTable[num].name, kComiStateMusicTable[num].fileName);
	selectStateRow(num, kComiStateMusicTable, &IMuseDigital::playComiEntry);
}

void IMuseDigital::selectComiSequence(int seqId) {
	if (seqId == 0)
		seqId = kFirstSequenceId;
	const int num = findRow(kComiSeqMusicTable, seqId);
	if (num == -1)
		error("Assertion failed num != -1");
	debug(5, "Set music sequence: %s, %s", kComiSeqMusicTable[num].name, kComiSeqMusicTable[num].fileName);
	selectSequenceRow(num, kComiSeqMusicTable, kComiStateMusicTable, &IMuseDigital::playComiEntry, false);
}

// Plays a row by its transition: 0 fades out, 1 fades the new music in, 2 starts at the row's own
// hookId, and 3, 4 and 12 choose a hook first. A transition without a case leaves the music as it
// is.
void IMuseDigital::playComiEntry(const char *songName, const ImuseDigiTable *table, int position, bool sequence) {
	int hook = 0;
	// The counter moves on even if the transition then makes no use of the hook.
	if (songName && position != 0)
		hook = nextHook(table, position, kComiHookCounters);
	const bool hasFile = table->fileName[0] != 0;
	switch (table->transition) {
	case 0:
		fadeOutMusic(120);
		break;
	case 1:
		fadeOutMusic(120);
		if (hasFile) {
			// The new music fades in over two seconds.
			startMusicBundle(table->fileName, table->soundId, 0, 1);
			setFade(table->soundId, 127, 120);
		}
		break;
	case 2:
		if (!hasFile) {
			fadeOutMusic(60);
			break;
		}
		fadeOutMusic(table->fadeOutDelay);
		startMusicBundle(table->fileName, table->soundId, table->hookId, 127);
		break;
	case 3:
	case 4:
	case 12: {
		if (!hasFile) {
			fadeOutMusic(60);
			break;
		}
		fadeOutMusic(table->fadeOutDelay);
		// The counted hook gives way to 0 between states that share an attribIndex, and to the
		// row's own hookId for transition 12. If both apply, 0 wins.
		int h = hook;
		if (!sequence && table->attribIndex != 0 &&
		    table->attribIndex == kComiStateMusicTable[_musicState].attribIndex)
			h = 0;
		else if (table->transition == 12)
			h = table->hookId;
		startMusicBundle(table->fileName, table->soundId, h, 127);
		break;
	}
	case 8:
	case 9:
		setHookId(table->soundId, table->soundId);
		break;
	default:
		break;
	}
}

// --- "ft" ---

void IMuseDigital::selectFtState(int stateId) {
	// An "ft" state id is itself the row number, so a range test replaces the search.
	if (stateId < 0 || stateId >= kFtStateRows)
		return;
	const ImuseFtStateTable &row = kFtStateMusicTable[stateId];
	debug(5, "State music: %s, %s", row.name, row.audioName);
	if (_musicState == stateId)
		return;
	if (_musicSequence == 0) {
		if (stateId == 0)
			playFtEntry(0, 0, 0);
		else
			playFtEntry(row.audioName, row.transition, row.volume);
	}
	// Remembered during a sequence too; selectFtSequence plays this state's row when the sequence
	// ends.
	_musicState = stateId;
}

void IMuseDigital::selectFtSequence(int seqId) {
	// kFtSequences itself is allowed, since 0 means no sequence and the real ones count from 1.
	if (seqId < 0 || seqId > kFtSequences)
		return;
	debug(5, "Sequence music: %s", kFtSeqNames[seqId]);
	if (_musicSequence == seqId)
		return;
	if (seqId == 0) {
		const int state = (_musicState >= 0 && _musicState < kFtStateRows) ? _musicState : 0;
		if (state == 0)
			playFtEntry(0, 0, 0);
		else
			playFtEntry(kFtStateMusicTable[state].audioName, kFtStateMusicTable[state].transition,
			            kFtStateMusicTable[state].volume);
	} else {
		// Each sequence owns kFtCuesPerSequence neighbouring rows, the first being cue 0: sequence
		// 3 begins at row 2 * kFtCuesPerSequence.
		const ImuseFtSeqTable &cue = kFtSeqMusicTable[(seqId - 1) * kFtCuesPerSequence];
		playFtEntry(cue.audioName, cue.transition, cue.volume);
	}
	_musicSequence = seqId;
	// The first row has just been started, so a request for cue 0 right after this does nothing.
	_musicCuePoint = 0;
}

void IMuseDigital::selectFtCuePoint(int cueId) {
	if (cueId < 0 || cueId >= kFtCuesPerSequence)
		return;
	debug(5, "Cue point sequence: %d", cueId);
	if (_musicSequence <= 0 || _musicSequence > kFtSequences || cueId == _musicCuePoint)
		return;
	// Going back to cue 0 fades to silence; it does not replay the sequence's first row.
	if (cueId == 0) {
		playFtEntry(0, 0, 0);
	} else {
		const ImuseFtSeqTable &cue = kFtSeqMusicTable[(_musicSequence - 1) * kFtCuesPerSequence + cueId];
		playFtEntry(cue.audioName, cue.transition, cue.volume);
	}
	_musicCuePoint = cueId;
}

// Fades out the current music, then starts songName for transitions 1 to 3. A name that is not in
// the audio name table leaves silence. The callers that pass a null name pass transition 0 with
// it.
void IMuseDigital::playFtEntry(const char *songName, int transitionType, int volume) {
	fadeOutMusic(200);
	if (transitionType >= 1 && transitionType <= 3) {
		const int soundId = findAudioName(songName);
		if (soundId != -1)
			startMusicResource(soundId, volume);
	}
}

// What the save held is checked against the game's tables before it is used.
void IMuseDigital::checkLoadedState() {
	int states = 0, sequences = 0;
	if (_vm->_game.id == GID_DIG) {
		states = rowCount(kDigStateMusicTable);
		sequences = rowCount(kDigSeqMusicTable);
	} else if (_vm->_game.id == GID_CMI) {
		states = rowCount(kComiStateMusicTable);
		sequences = rowCount(kComiSeqMusicTable);
	} else {
		states = kFtStateRows;
		sequences = kFtSequences + 1;
	}
	// These numbers serve as table positions, so the closing row is out of range too: of five
	// rows, 4 is the last allowed. One bad value clears all four, since they describe one
	// situation together.
	if (_musicState < 0 || _musicState >= states || _musicSequence < 0 || _musicSequence >= sequences ||
	    _pendingSequence < 0 || _pendingSequence >= sequences || _musicCuePoint < 0 ||
	    _musicCuePoint >= kFtCuesPerSequence) {
		warning("IMuseDigital::saveOrLoad: the save's music state lies outside the game's tables, cleared");
		_musicState = _musicSequence = _pendingSequence = _musicCuePoint = 0;
	}
}

} // End of namespace Klerm
