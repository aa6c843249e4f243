// The scripts' command interface: immediate commands on the engine and on
// one player, commands queued behind a music marker, triggers that run when
// a marker of a sound is reached or the sound stops, and commands deferred
// by a time.

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "engines/klerm/klerm.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

// Decodes script commands and carries them out on the engine, on one player, or on three tables
// that hold commands for later. Each table feeds its commands back through runCommand: reachMarker
// runs the queued group behind a marker, fireTriggers runs the triggers of a sound, and
// runDeferredCommands runs what has waited long enough. Because of this a command can change the
// very table it came from, and those loops are ordered to allow for it. To queue a group, a script
// calls enqueueTrigger, then enqueueCommand for each command, then enqueueCommand with -1 to close
// it.
int32 IMuseInternal::runCommand(int a, int b, int c, int d, int e, int f, int g, int h) {
	int args[8] = {a, b, c, d, e, f, g, h};
	return runCommand(8, args);
}

// Works on a zero-filled copy of up to eight values, so arguments the caller left out read as 0.
// The caller's array is still used for the trace, for long trigger commands, and to hand back a
// count.
int32 IMuseInternal::runCommand(int numargs, int a[]) {
	if (numargs < 1)
		return -1;
	int args[8];
	memset(args, 0, sizeof(args));
	for (int i = 0; i < numargs && i < 8; i++)
		args[i] = a[i];
	// The low byte is the command and the next byte selects the group: 0 for the engine, 1 for a
	// player. 0x0107 is thus command 7 of group 1, a jump.
	const byte cmd = args[0] & 0xFF;
	const byte param = (args[0] >> 8) & 0xFF;
	if (!_initialized && (args[0] & 0xFFFF))
		return -1;

	char trace[128];
	int at = snprintf(trace, sizeof(trace), "doCommand - %d (%d/%d)", a[0], (int)param, (int)cmd);
	// snprintf returns the length it wanted, so at can pass the end of the buffer. The test on at
	// stops the loop before the remaining size would go below zero.
	for (int i = 1; i < numargs && at < (int)sizeof(trace); i++)
		at += snprintf(trace + at, sizeof(trace) - at, ", %d", a[i]);
	debugChannelMessage(kDebugIMuse, "%s", trace);

	if (param == 0) {
		switch (cmd) {
		case 2:
		case 3:
			return 0;
		case 6:
			if (args[1] > 127)
				return -1;
			debug(0, "IMuse doCommand(6) - setImuseMasterVolume (%d)", args[1]);
			// Doubles the script's scale, so 100 becomes 200, and sends 1 in place of 0.
			return setMasterVolume(args[1] ? args[1] * 2 : 1);
		case 7:
			debug(0, "IMuse doCommand(7) - getMasterVolume (%d)", args[1]);
			return _master_volume / 2;
		case 8:
			return startSoundNow(args[1]) ? 0 : -1;
		case 9:
			return stopSoundNow(args[1]);
		case 10:
		case 11:
			return stopAllNow();
		case 12: {
			Player *player = findActivePlayer(args[1]);
			if (!player)
				return -1;
			if (args[3] == 6)
				return player->setVolume((byte)args[4]);
			error("IMuseInternal::doCommand(12) unsupported sub-command %d", args[3]);
		}
		case 13:
			return soundStatus(args[1], true);
		case 14: {
			Player *player = findActivePlayer(args[1]);
			if (!player)
				return -1;
			return player->addParameterFader(args[3], args[4], args[5]);
		}
		case 15: {
			Player *player = findActivePlayer(args[1]);
			if (!player)
				return -1;
			player->setHook(0, (byte)args[3], 0);
			return 0;
		}
		case 16:
			debug(0, "IMuse doCommand(16) - set_volchan (%d, %d)", args[1], args[2]);
			return setVolumeChannel(args[1], args[2]);
		case 17:
			if (_game_id != GID_SAMNMAX) {
				debug(0, "IMuse doCommand(17) - set_channel_volume (%d, %d)", args[1], args[2]);
				return setChannelVolume(args[1], args[2]);
			}
			// A nonzero args[4] sets a trigger and 0 clears them. Setting reads up to index 11,
			// beyond the eight values in args, so the caller's array is copied again into a larger
			// zeroed one.
			if (args[4]) {
				int b[16];
				memset(b, 0, sizeof(b));
				for (int i = 0; i < numargs && i < 16; i++)
					b[i] = a[i];
				return setTrigger(b[1], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]);
			}
			return clearTriggers(args[1], args[3]);
		case 18:
			if (_game_id != GID_SAMNMAX)
				return setVolumeChannelEntry(args[1], args[2]);
			{
				int count = 0;
				for (const IMuseTrigger &t : _snm_triggers) {
					if (t.sound == args[1] && t.id && (args[3] == -1 || t.id == args[3]))
						count++;
				}
				// The count goes back both in the caller's first element and as the result.
				a[0] = count;
				return count;
			}
		case 19:
			return clearTriggers(args[1], args[3]);
		case 20:
			return addDeferredCommand(args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
		default:
			break;
		}
	} else if (param == 1) {
		Player *player = 0;
		// The mask has bits 0 to 13 and 19 to 22 set: those commands need an active player and
		// fail with -1 if there is none. The cmd < 32 test keeps the shift within the width of the
		// integer.
		if (cmd < 32 && ((1u << cmd) & 0x783FFF)) {
			player = findActivePlayer(args[1]);
			if (!player)
				return -1;
			if (cmd == 11 || cmd == 22) {
				// A channel outside the sixteen is the script's mistake.
				if (args[2] < 0 || args[2] > 15)
					return -1;
			}
		}
		switch (cmd) {
		case 0:
			if (_game_id == GID_SAMNMAX) {
				// Turns a beat counted from 1 into a measure of four beats, also counted from 1:
				// beat 4 gives 1 and beat 5 gives 2.
				if (args[3] == 1)
					return ((player->getBeatIndex() - 1) >> 2) + 1;
				if (args[3] == 2)
					return player->getBeatIndex();
				return -1;
			}
			return player->getParam(args[2], (byte)args[3]);
		case 1:
			if (_game_id == GID_SAMNMAX) {
				debug(0, "doCommand(%d [%d/%d], %d, %d, %d, %d, %d, %d, %d)", args[0], 1, 1, args[1], args[2],
				      args[3], args[4], args[5], args[6], args[7]);
				// The script counts from 1. Measure 3, beat 2 becomes (3 - 1) * 4 + 2 = 10, and
				// args[7] adds quarters of a beat to the ticks in args[6].
				player->jump(args[3] - 1, (args[4] - 1) * 4 + args[5], args[6] + (args[7] * kTicksPerBeat) / 4);
			} else {
				player->setPriority(args[2]);
			}
			return 0;
		case 2:
			return player->setVolume((byte)args[2]);
		case 3:
			player->setPan(args[2]);
			return 0;
		case 4:
			return player->setTranspose((byte)args[2], args[3]);
		case 5:
			player->setDetune(args[2]);
			return 0;
		case 6:
			player->setSpeed((byte)args[2]);
			return 0;
		case 7:
			return player->jump(args[2], args[3], args[4]) ? 0 : -1;
		case 8:
			return player->scan(args[2], args[3], args[4]);
		case 9:
			return player->setLoop(args[2], args[3], args[4], args[5], args[6]) ? 0 : -1;
		case 10:
			player->clearLoop();
			return 0;
		case 11: {
			Part *part = player->getPart((byte)args[2]);
			if (!part)
				return -1;
			part->setOnOff(args[3] != 0);
			return 0;
		}
		case 12:
		case 20:
			return player->setHook((byte)args[2], (byte)args[3], (byte)args[4]);
		case 13:
			return player->addParameterFader(ParameterFader::pfVolume, args[2], args[3]);
		case 14:
			return enqueueTrigger(args[1], args[2]);
		case 15:
			return enqueueCommand(args[1], args[2], args[3], args[4], args[5], args[6], args[7]);
		case 16:
			return clearQueue();
		case 19:
			return player->getParam(args[2], (byte)args[3]);
		case 21:
			return -1;
		case 22: {
			Part *part = player->getPart((byte)args[2]);
			if (!part)
				return -1;
			part->setVolume((byte)args[3]);
			return 0;
		}
		case 23:
			return queryQueue(args[1]);
		case 24:
			return 0;
		default:
			break;
		}
	} else {
		return -1;
	}
	error("doCommand(%d [%d/%d], %d, %d, %d, %d, %d, %d, %d) unsupported", args[0], param, cmd, args[1], args[2],
	      args[3], args[4], args[5], args[6], args[7]);
}

// --- The queue behind the markers ---

int IMuseInternal::enqueueTrigger(int sound, int marker) {
	// An entry starting with 0 is a marker, one starting with 1 a command. The slot at _queue_end
	// is always unused, so it can be filled before the check for room; the entry counts only once
	// _queue_end moves. One slot stays empty so that equal positions mean an empty queue, and the
	// mask needs a size that is a power of two.
	uint16 *p = _cmd_queue[_queue_end].array;
	p[0] = 0;
	p[1] = (uint16)sound;
	p[2] = (uint16)marker;
	const int pos = (_queue_end + 1) & (kCommandQueueSize - 1);
	if (_queue_pos == pos)
		return -1;
	_queue_end = pos;
	_queue_adding = true;
	_queue_sound = sound;
	_queue_marker = (byte)marker;
	return 0;
}

int IMuseInternal::enqueueCommand(int a, int b, int c, int d, int e, int f, int g) {
	// A command needs a marker entry ahead of it, so an empty queue refuses it.
	if (_queue_pos == _queue_end)
		return -1;
	// Closes the group: reachMarker may now run it, and _trigger_count includes it.
	if (a == -1) {
		_queue_adding = false;
		_trigger_count++;
		return 0;
	}
	uint16 *p = _cmd_queue[_queue_end].array;
	p[0] = 1;
	p[1] = (uint16)a;
	p[2] = (uint16)b;
	p[3] = (uint16)c;
	p[4] = (uint16)d;
	p[5] = (uint16)e;
	p[6] = (uint16)f;
	p[7] = (uint16)g;
	const int pos = (_queue_end + 1) & (kCommandQueueSize - 1);
	if (_queue_pos == pos)
		return -1;
	_queue_end = pos;
	return 0;
}

int32 IMuseInternal::queryQueue(int param) {
	switch (param) {
	case 0:
		return _trigger_count;
	case 1:
		return _queue_pos == _queue_end ? -1 : _cmd_queue[_queue_pos].array[1];
	case 2:
		return _queue_pos == _queue_end ? 255 : _cmd_queue[_queue_pos].array[2];
	default:
		return -1;
	}
}

void IMuseInternal::reachMarker(int id, byte data) {
	// The group for this marker is still being added to, so it must not run half finished.
	if (_queue_adding && _queue_sound == id && data == _queue_marker)
		return;
	int pos = _queue_pos;
	// Looks for the first entry of this sound and marker. If there is none the queue stays as it
	// is; if there is one, the entries before it are dropped.
	while (pos != _queue_end) {
		const uint16 *p = _cmd_queue[pos].array;
		if (p[0] == 0 && p[1] == (uint16)id && p[2] == data)
			break;
		pos = (pos + 1) & (kCommandQueueSize - 1);
	}
	if (pos == _queue_end)
		return;
	if (pos != _queue_pos)
		debug(0, "Skipping entries in iMuse command queue to reach marker");
	_trigger_count--;
	_queue_cleared = false;
	for (;;) {
		pos = (pos + 1) & (kCommandQueueSize - 1);
		if (pos == _queue_end)
			break;
		const uint16 *p = _cmd_queue[pos].array;
		if (p[0] != 1)
			break;
		// The position is stored before the command runs and read again afterwards, so the queue
		// is consistent for commands that use it.
		_queue_pos = pos;
		// 0x106 is the player command that sets the speed; for this game a speed of 0 on sound 183
		// is skipped.
		if (!(_game_id == GID_MONKEY2 && p[1] == 0x106 && p[2] == 183 && p[3] == 0)) {
			// The queue holds unsigned 16-bit values; the cast brings negative arguments back, so
			// 65535 becomes -1 again.
			int args[8] = {(int16)p[1], (int16)p[2], (int16)p[3], (int16)p[4], (int16)p[5], (int16)p[6], (int16)p[7],
			               0};
			runCommand(8, args);
		}
		// Leaves without the final store, which would put an old position over the cleared queue.
		if (_queue_cleared)
			return;
		pos = _queue_pos;
	}
	_queue_pos = pos;
}

// --- Triggers ---

int IMuseInternal::setTrigger(int sound, int id, int a, int b, int c, int d, int e, int f, int g, int h) {
	IMuseTrigger *oldest = 0;
	IMuseTrigger *slot = 0;
	uint16 oldestAge = 0;
	for (IMuseTrigger &t : _snm_triggers) {
		// Takes a free slot, or the one with the same id, sound and first command value, so that
		// setting a trigger again replaces it. An id of 0 marks a slot as free.
		if (!t.id || (t.id == id && t.sound == sound && t.command[0] == a)) {
			slot = &t;
			break;
		}
		// The 16-bit subtraction stays right when the counter wraps: index 2 less stamp 65535
		// gives an age of 3. With no slot to take, the oldest trigger is overwritten.
		const uint16 age = (uint16)(_snm_trigger_index - t.expire);
		if (!oldest || age > oldestAge) {
			oldest = &t;
			oldestAge = age;
		}
	}
	if (!slot) {
		if (!oldest)
			return -1;
		slot = oldest;
	}
	slot->id = (byte)id;
	slot->sound = sound;
	slot->expire = (_snm_trigger_index = (uint16)(_snm_trigger_index + 1));
	const int command[8] = {a, b, c, d, e, f, g, h};
	memcpy(slot->command, command, sizeof(command));
	// Command 8 starts sound b. If b and the trigger's own sound are both active, b is stopped at
	// once.
	if (a == 8 && soundStatus(b, true) && soundStatus(sound, true))
		stopSoundNow(b);
	return 0;
}

// -1 for sound or id matches any. The result is 0 if at least one trigger was cleared and -1
// otherwise.
int IMuseInternal::clearTriggers(int sound, int id) {
	int result = -1;
	for (IMuseTrigger &t : _snm_triggers) {
		if (t.id && (sound == -1 || t.sound == sound) && (id == -1 || t.id == id)) {
			t.sound = t.id = 0;
			result = 0;
		}
	}
	return result;
}

int IMuseInternal::fireTriggers(int sound) {
	// Cleared slots carry sound 0, so a call with 0 would match them.
	if (!sound)
		return 0;
	int result = -1;
	for (IMuseTrigger &t : _snm_triggers) {
		if (t.sound != sound)
			continue;
		// The slot is freed and its command copied before running, so the command can set a new
		// trigger in the same slot.
		t.id = 0;
		t.sound = 0;
		int command[8];
		memcpy(command, t.command, sizeof(command));
		runCommand(8, command);
		result = 0;
	}
	return result;
}

// --- Deferred commands ---

int IMuseInternal::addDeferredCommand(int time, int a, int b, int c, int d, int e, int f) {
	if (time <= 0)
		return 0;
	for (DeferredCommand &dc : _deferredCommands) {
		if (!dc.timeLeft) {
			// Scaled to the unit that runDeferredCommands subtracts; a time of 50 is stored as
			// 500000. A timeLeft of 0 marks a free slot, which is why times of 0 or less are
			// turned away above.
			dc.timeLeft = (uint32)time * 10000;
			dc.a = a;
			dc.b = b;
			dc.c = c;
			dc.d = d;
			dc.e = e;
			dc.f = f;
			return 0;
		}
	}
	return 0;
}

void IMuseInternal::runDeferredCommands(MidiDriver *midi) {
	const uint32 advance = midi->getBaseTempo();
	for (DeferredCommand &dc : _deferredCommands) {
		if (!dc.timeLeft)
			continue;
		// Comparing first keeps the unsigned subtraction from wrapping. With 25000 left and an
		// advance of 10000, two calls leave 15000 and 5000, and the third runs the command.
		if (dc.timeLeft <= advance) {
			// The slot stays taken while its command runs: a command that
			// defers another finds the table as it was.
			runCommand(dc.a, dc.b, dc.c, dc.d, dc.e, dc.f, 0, 0);
			dc.timeLeft = 0;
		} else {
			dc.timeLeft -= advance;
		}
	}
}

} // End of namespace Klerm
