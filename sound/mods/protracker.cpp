/*
 * Plays a loaded module by turning its rows into periods, volumes and sample starts for the four
 * voices. The mixer calls the tick handler, which on tick 0 settles any pending jump, break or
 * loop and reads a new row, and on the other ticks continues the running effects. Both work on
 * per-track state, which is copied to the voices at the end of the tick. Jumps, breaks and loops
 * are only noted while a row is read and take effect when the next one starts.
 */
#include "sound/mods/protracker.h"

#include "common/debug.h"
#include "common/stream.h"

#include <string.h>

namespace Modules {

namespace {

const int16 kVibratoTable[64] = {
	0, 24, 49, 74, 97, 120, 141, 161, 180, 197, 212, 224, 235, 244, 250, 253,
	255, 253, 250, 244, 235, 224, 212, 197, 180, 161, 141, 120, 97, 74, 49, 24,
	0, -24, -49, -74, -97, -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
	-255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120, -97, -74, -49, -24
};

} // End of anonymous namespace

// One interrupt every rate / 50 frames matches the starting tempo of 125, since 125 * 0.4 = 50
// ticks a second; at speed 6 a row then lasts 0.12 seconds. Playing starts only if the module
// loaded, as the tick needs its patterns.
ProtrackerStream::ProtrackerStream(Common::ReadStream &stream, int rate, bool stereo)
	: Paula(stereo, rate, rate / 50) {
	_loaded = _module.load(stream);

	_tick = _row = _position = 0;
	_speed = 6;
	_tempo = 125;
	_jumpPending = false;
	_jumpPosition = 0;
	_breakPending = false;
	_breakRow = 0;
	_loopPending = false;
	_loopCount = 0;
	_loopRow = 0;
	_rowDelay = 0;
	memset(_tracks, 0, sizeof(_tracks));

	if (_loaded)
		startPlay();
}

// Needs _row in 0..63, which interrupt restores before a row is read, and _position within the 128
// song positions.
const Note &ProtrackerStream::currentNote(int track) const {
	return _module.pattern[_module.songpos[_position]][_row][track];
}

// Moves the period towards the target without passing it: from 428 to 404 at speed 10 it goes 418,
// 408, 404. A target or speed of 0 means none has been set yet.
void ProtrackerStream::doPorta(int track) {
	Track &t = _tracks[track];
	if (!t.slideTarget || !t.slideSpeed)
		return;
	if (t.period < t.slideTarget) {
		t.period = (uint16)(t.period + t.slideSpeed);
		if (t.period > t.slideTarget)
			t.period = t.slideTarget;
	} else if (t.period > t.slideTarget) {
		t.period = (uint16)(t.period - t.slideSpeed);
		if (t.period < t.slideTarget)
			t.period = t.slideTarget;
	}
}

void ProtrackerStream::doVibrato(int track) {
	Track &t = _tracks[track];
	// The swing is kept apart from the period, so the note's own pitch survives it. The largest is
	// 255 * 15 / 128 = 29 period units.
	t.vibratoOffset = kVibratoTable[t.vibratoPosition] * t.vibratoDepth / 128;
	// The mask wraps the position within the 64 table entries: 62 + 4 becomes 2.
	t.vibratoPosition = (byte)((t.vibratoPosition + t.vibratoSpeed) & 0x3F);
}

void ProtrackerStream::doVolSlide(int track, byte speedUp, byte speedDown) {
	Track &t = _tracks[track];
	int vol = t.volume;
	// With both speeds set the volume stays as it is.
	if (speedUp && !speedDown)
		vol += speedUp;
	else if (!speedUp)
		vol -= speedDown;
	if (vol > 64)
		vol = 64;
	if (vol < 0)
		vol = 0;
	t.volume = (byte)vol;
}

// One step of the portamento (3), vibrato (4), both with a volume slide
// (5, 6) or the volume slide alone (A).
void ProtrackerStream::doSlides(int track, int effect, byte ex, byte ey) {
	if (effect == 0x3 || effect == 0x5)
		doPorta(track);
	if (effect == 0x4 || effect == 0x6)
		doVibrato(track);
	if (effect == 0x5 || effect == 0x6 || effect == 0xA)
		doVolSlide(track, ex, ey);
}

void ProtrackerStream::updateRow() {
	for (int track = 0; track < 4; track++) {
		Track &t = _tracks[track];
		const Note &note = currentNote(track);
		t.delayTick = 0;
		t.vibratoOffset = 0;
		t.arpeggioOn = false;

		const int effect = note.effect >> 8;
		const byte exy = note.effect & 0xFF;
		const byte ex = (exy >> 4) & 0x0F;
		const byte ey = exy & 0x0F;

		// A sample number reloads volume and finetune; a note without one keeps those of the
		// track.
		if (note.sample) {
			t.vibratoPosition = 0;
			t.sample = note.sample;
			t.finetune = _module.sample[note.sample - 1].finetune;
			t.volume = _module.sample[note.sample - 1].volume;
		}

		// With effect 3 the note is the target of the slide, so the current period must stay for
		// doPorta to move.
		if (note.period && effect != 3 && effect != 5) {
			// At finetune 0 the stored period is used exactly, even if it lies between table
			// entries. Otherwise the note is looked up in the finetune's row: period 428 is note
			// 24, which at finetune 1 gives 425.
			t.period = t.finetune ? (uint16)Module::noteToPeriod(note.note, t.finetune) : note.period;
			t.offset = 0;
		}

		switch (effect) {
		case 0x0:
			if (exy) {
				t.arpeggioOn = true;
				// Parameter 0x47 on note 24 gives notes 24, 28 and 31. A row without a period goes
				// on with the notes of the earlier one.
				if (note.period) {
					t.arpeggioNotes[0] = note.note;
					t.arpeggioNotes[1] = (byte)(note.note + ex);
					t.arpeggioNotes[2] = (byte)(note.note + ey);
				}
			}
			break;
		case 0x1:
		case 0x2:
		case 0xA:
			break;
		case 0x3:
			if (note.period)
				t.slideTarget = note.period;
			if (exy)
				t.slideSpeed = exy;
			break;
		case 0x4:
			if (exy) {
				t.vibratoSpeed = ex;
				t.vibratoDepth = ey;
			}
			break;
		case 0x5:
		case 0x6:
			doSlides(track, effect, ex, ey);
			break;
		case 0x9:
			if (exy) {
				t.offset = exy * 256;
				// Written to the voice as well, because updateVoices copies the offset only when a
				// sample starts. Parameter 0x0A means 10 * 256 = 2560 samples in.
				_voices[track].offset = t.offset;
			}
			break;
		case 0xB:
			_jumpPending = true;
			// Positions past the table have no pattern: the song restarts.
			_jumpPosition = exy < Module::NUM_POSITIONS ? exy : 0;
			break;
		case 0xC:
			t.volume = exy;
			break;
		case 0xD:
			_breakPending = true;
			// The parameter holds two decimal digits: 0x32 is row 32, not 50.
			_breakRow = ex * 10 + ey;
			break;
		case 0xE:
			switch (ex) {
			case 0x0:
			case 0x9:
				break;
			case 0x1:
				t.period = (uint16)(t.period - ey);
				break;
			case 0x2:
				t.period = (uint16)(t.period + ey);
				break;
			case 0x5:
				t.finetune = ey;
				// Changes the module's own sample, so later notes that name it use the new
				// finetune too.
				if (note.sample)
					_module.sample[note.sample - 1].finetune = ey;
				if (note.period)
					t.period = ey ? (uint16)Module::noteToPeriod(note.note, ey) : note.period;
				break;
			case 0x6:
				if (!ey) {
					_loopRow = _row;
				} else {
					// With parameter 2 the count reaches 1 and 2, looping back each time, then 3,
					// which resets it and lets the song go on: the section plays three times.
					_loopCount++;
					if (_loopCount > ey)
						_loopCount = 0;
					else
						_loopPending = true;
				}
				break;
			case 0xA:
				t.volume = (byte)(t.volume + ey > 64 ? 64 : t.volume + ey);
				break;
			case 0xB:
				t.volume = (byte)(t.volume < ey ? 0 : t.volume - ey);
				break;
			case 0xD:
				// Clearing the sample keeps updateVoices from starting it, and volume 0 silences
				// the voice meanwhile. updateEffects starts the kept sample once the tick equals
				// the parameter, restoring its volume.
				t.delayedSample = t.sample;
				t.delayTick = ey;
				t.sample = 0;
				t.volume = 0;
				break;
			case 0xE:
				_rowDelay = ey;
				break;
			default:
				warning("Unimplemented effect %X\n", note.effect);
				break;
			}
			break;
		case 0xF:
			if (exy < 32) {
				// Speed 0 would stop the tick counter: it is ignored.
				if (exy)
					_speed = exy;
			} else {
				_tempo = exy;
				// Tempo 150 is 60 ticks a second, or 735 frames each at 44100 Hz. The value is at
				// least 32 here, so the divisor cannot be 0.
				_interruptPeriod = (int)(getRate() / (_tempo * 0.4));
			}
			break;
		default:
			warning("Unimplemented effect %X\n", note.effect);
			break;
		}
	}
}

void ProtrackerStream::updateEffects() {
	for (int track = 0; track < 4; track++) {
		Track &t = _tracks[track];
		const Note &note = currentNote(track);
		t.vibratoOffset = 0;

		const int effect = note.effect >> 8;
		const byte exy = note.effect & 0xFF;
		const byte ex = (exy >> 4) & 0x0F;
		const byte ey = exy & 0x0F;

		switch (effect) {
		case 0x0:
			if (exy) {
				const int idx = (_tick == 1) ? 0 : (_tick % 3);
				t.period = (uint16)Module::noteToPeriod(t.arpeggioNotes[idx], t.finetune);
			}
			break;
		case 0x1:
			t.period = (uint16)(t.period - exy);
			break;
		case 0x2:
			t.period = (uint16)(t.period + exy);
			break;
		case 0x3:
		case 0x4:
		case 0x5:
		case 0x6:
		case 0xA:
			doSlides(track, effect, ex, ey);
			break;
		case 0xE:
			if (ex == 0x9) {
				if (ey && _tick % ey == 0)
					t.offset = 0;
			} else if (ex == 0xD) {
				if (t.delayTick == _tick) {
					t.sample = t.delayedSample;
					t.offset = 0;
					if (t.sample)
						t.volume = _module.sample[t.sample - 1].volume;
				}
			}
			break;
		default:
			break;
		}
	}
}

void ProtrackerStream::updateVoices() {
	for (int track = 0; track < 4; track++) {
		Track &t = _tracks[track];
		Voice &v = _voices[track];
		// Period and volume are refreshed on every tick, so slides are heard even when no sample
		// starts.
		v.period = (int16)(t.period + t.vibratoOffset);
		v.volume = t.volume;
		if (t.sample) {
			const Sample &s = _module.sample[t.sample - 1];
			v.data = s.data;
			v.dataRepeat = s.repeatLength > 2 ? s.data + s.repeatStart : 0;
			v.length = s.length;
			v.lengthRepeat = s.repeatLength;
			v.offset = t.offset;
			// Clears the request, so that later ticks leave the read position to the mixer instead
			// of setting the sample up again.
			t.sample = 0;
		}
	}
}

void ProtrackerStream::interrupt() {
	if (!_loaded)
		return;

	// Fetches how far the mixer has read, so a sample number without a note carries on from there;
	// a new note then overwrites it with 0.
	for (int track = 0; track < 4; track++)
		_tracks[track].offset = _voices[track].offset;

	if (_tick == 0) {
		// The arpeggio overwrote the period, so the base note is put back before the new row. The
		// flag still belongs to the row just finished; updateRow clears it.
		for (int track = 0; track < 4; track++)
			if (_tracks[track].arpeggioOn)
				_tracks[track].period =
					(uint16)Module::noteToPeriod(_tracks[track].arpeggioNotes[0], _tracks[track].finetune);

		if (_jumpPending) {
			_jumpPending = false;
			_row = 0;
			_position = _jumpPosition;
		} else {
			if (_breakPending) {
				_breakPending = false;
				_row = _breakRow;
				_position = (_position + 1) % _module.songlen;
				_loopRow = 0;
			} else if (_loopPending) {
				_loopPending = false;
				_row = _loopRow;
			}
			if (_row > 63) {
				_row = 0;
				_position = (_position + 1) % _module.songlen;
				_loopRow = 0;
			}
		}
		updateRow();
	} else {
		updateEffects();
	}

	// A row delay stretches the row: speed 6 with delay 2 gives 18 ticks, with the effects running
	// on all but the first. At speed 1 without a delay, every tick reads a new row.
	_tick = (_tick + 1) % (_speed * (_rowDelay + 1));
	if (_tick == 0) {
		_row++;
		_rowDelay = 0;
	}

	updateVoices();
}

// The stream is read only during this call and is not deleted here, so it stays the caller's.
Audio::AudioStream *makeProtrackerStream(Common::ReadStream *stream, int rate, bool stereo) {
	ProtrackerStream *player = new ProtrackerStream(*stream, rate, stereo);
	if (!player->loaded()) {
		delete player;
		return 0;
	}
	return player;
}

} // End of namespace Modules
