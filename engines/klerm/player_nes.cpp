/*
 * Plays sound by driving an emulated NES chip: the mixer pulls samples through readSamples, which
 * reads the chip and runs frameStep once per sixtieth of a second of output. startSound fills one
 * of three slots, two for effects and one for music, and the slot's commands are then read frame
 * by frame. Effect commands write registers directly, while music commands give a channel a
 * program that runProgram turns into register writes. Both share one chip, so the music leaves it
 * alone while an effect plays, and _effectFlag tells musicStep when the squares may sound again.
 */
#include "engines/klerm/player_nes.h"

#include "common/mutex.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/nes_sound_chip.h"

#include <string.h>

namespace Klerm {

// Indexed by voice, together with kVoicePrograms: voice 7 plays on channel 1 and starts program
// 26. The direct commands use the same channels but take their program from kDirectPrograms.
const byte Player_NES::kVoiceChannels[16] = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 2, 2, 1, 3, 3, 3};
const byte Player_NES::kVoicePrograms[16] = {5, 3, 6, 8, 11, 1, 1, 26, 22, 6, 4, 23, 2, 16, 14, 13};
// Started without a new note, so a program here works on whatever note the channel already holds.
// Voice 3, for instance, runs program 9 on channel 0 and sounds the current note again with a slow
// fade.
const byte Player_NES::kDirectPrograms[16] = {15, 0, 0, 9, 0, 20, 21, 0, 0, 0, 27, 27, 15, 15, 15, 15};

// Indexed by note, twelve to the octave: twelve entries on, the period is about half, as from 2032
// to 1016 to 508. The values fit in 11 bits, which writeTone splits over two registers.
const uint16 Player_NES::kNotePeriods[kNumNotes] = {
	2032, 1918, 1810, 1710, 1614, 1523, 1438, 1357, 1281, 1209, 1141, 1077, 1016, 959, 905, 855,
	807,  761,  719,  678,  640,  604,  570,  538,  508,  479,  452,  427,  403,  380, 359, 338,
	319,  301,  284,  268,  253,  238,  225,  212,  200,  189,  178,  168,  159,  150, 141, 133,
	126,  118,  112,  105,  99,   94,   88,   83,   79,   74,   70,   66,   62,   58,  55,  52};

// Programs 9 and 10 hand over to each other, after 5 and 8 frames, and 17 and 18 swap every 2
// frames, until something else takes the channel. 255 lies outside the program table, so
// runProgram ignores it.
const byte Player_NES::kNextPrograms[kNumPrograms] = {255, 255, 255, 255, 23, 255, 7,  255, 255, 10, 9,  12, 0, 0,
                                                      0,   0,   17,  18,  17, 3,   255, 255, 24,  0,  25, 0,  0, 0};
// Frames until the next program runs. A 0 leaves the counter at rest, so the chain stops there and
// only the volume step goes on.
const byte Player_NES::kProgramDelays[kNumPrograms] = {0, 0, 0, 0, 3, 0, 3, 0, 0, 5, 8, 3, 0, 0,
                                                       0, 0, 2, 2, 2, 0, 0, 0, 3, 0, 3, 0, 0, 0};

namespace {

// Effect commands.
enum {
	kLastRegisterCommand = 0x0F,
	kEffectLoop = 0xFE,
	kEffectEnd = 0xFF,
	kMusicLoop = 0xFE,
	kMusicEnd = 0xFF
};

// Where the commands of a sound start: after the 2-byte header, its kind
// and its priority.
const int kFirstCommand = 4;

// The first three kinds double as slot numbers. Kind 4 is sent to the first effect slot, and kind
// 3 is refused as unknown.
enum SoundKind { kEffectSlot0, kEffectSlot1, kMusic, kEffectUnlessMusic = 4 };

// What one instrument program does when its counter runs out, in order:
// the note change, then the high bits, volume and volume step, then the
// register start, then the sound, then the chain to the next program.
enum ProgramStart {
	kNoStart,
	kStartWithSweep,     // register 0 = 0, register 1 = sweep, enable
	kSweepAndEnable,     // register 1 = sweep, enable
	kSweepOnly,          // register 1 = sweep
	kClearAndEnable      // register 0 = 0, enable
};
// Tones use the channel's note as an index into kNotePeriods, while noise uses its low four bits
// as the noise period.
enum ProgramSound { kNoSound, kTone, kToneOctaveDown, kNoise, kNoiseThreeUp };
// Must stay clear of the real values, and volume steps are themselves negative, so -1 would not
// do.
const int kKeep = -1000;

// A program without chains runs once: its counter has already reached 0 and nothing sets it again,
// so the channel just fades by its volume step.
struct ProgramActions {
	int noteShift;
	int highBits, volume, volumeStep;  // kKeep: unchanged
	ProgramStart start;
	int sweep;
	ProgramSound sound;
	bool chains;
};

// The row number is the program number, shared with kNextPrograms and kProgramDelays, so rows
// cannot be moved alone. Row 9 keeps the high bits and volume, fades by 2 a frame, writes the
// sweep, sounds the note and hands over to program 10.
const ProgramActions kPrograms[Player_NES::kNumPrograms] = {
	/*  0 */ {0, kKeep, kKeep, -10, kNoStart, 0, kNoSound, false},
	/*  1 */ {0, 0x30, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/*  2 */ {0, 0xB0, 111, 0, kStartWithSweep, 0x84, kTone, true},
	/*  3 */ {0, 0x30, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/*  4 */ {0, 0x80, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/*  5 */ {0, 0xF0, 111, -15, kSweepAndEnable, 0x7F, kTone, true},
	/*  6 */ {24, 0x80, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/*  7 */ {0, kKeep, kKeep, kKeep, kNoStart, 0, kToneOctaveDown, true},
	/*  8 */ {0, 0x30, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/*  9 */ {0, kKeep, kKeep, -2, kSweepOnly, 0x7F, kTone, true},
	/* 10 */ {0, kKeep, kKeep, kKeep, kSweepOnly, 0x86, kTone, true},
	/* 11 */ {0, 0x70, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/* 12 */ {0, 0xB0, kKeep, kKeep, kNoStart, 0, kNoSound, true},
	/* 13 */ {0, 0x30, 95, -22, kClearAndEnable, 0, kNoise, true},
	/* 14 */ {0, 0x30, 95, -6, kClearAndEnable, 0, kNoise, true},
	/* 15 */ {0, kKeep, kKeep, kKeep, kNoStart, 0, kNoSound, true},
	/* 16 */ {0, 0x30, 95, -6, kClearAndEnable, 0, kNoise, true},
	/* 17 */ {0, kKeep, kKeep, kKeep, kNoStart, 0, kNoise, true},
	/* 18 */ {0, kKeep, kKeep, kKeep, kNoStart, 0, kNoiseThreeUp, true},
	/* 19 */ {0, kKeep, kKeep, -10, kNoStart, 0, kNoSound, false},
	/* 20 */ {0, kKeep, kKeep, -12, kSweepOnly, 0x8C, kNoSound, true},
	/* 21 */ {0, kKeep, kKeep, -12, kSweepOnly, 0x84, kNoSound, true},
	/* 22 */ {0, 0x30, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/* 23 */ {12, 0x80, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/* 24 */ {0, 0x70, kKeep, kKeep, kNoStart, 0, kNoSound, true},
	/* 25 */ {0, 0xB0, kKeep, kKeep, kNoStart, 0, kNoSound, true},
	/* 26 */ {0, 0x70, 111, 0, kStartWithSweep, 0x7F, kTone, true},
	/* 27 */ {0, 0, kKeep, -10, kNoStart, 0, kNoSound, false},
};

} // End of anonymous namespace

Player_NES::Player_NES(KlermEngine *engine, Audio::Mixer *mixer)
    : _vm(engine), _mixer(mixer), _chip(0), _sampleRate(mixer->getOutputRate()), _currentSample(0),
      _masterVolume(0), _effectFlag(0), _previousEffectFlag(0), _entryCount(0), _voiceTable(0), _noteTable(0) {
	_chip = new NesSoundChip(_sampleRate);
	// Below 60 Hz of output a frame would never come.
	_samplesPerFrame = MAX<int32>(1, _sampleRate / 60);
	for (Slot &s : _slots) {
		memset(&s, 0, sizeof(s));
		s.id = -1;
	}
	memset(_channels, 0, sizeof(_channels));
	_chip->writeRegister(NesSoundChip::kStatusRegister, 0);
	// The stream is handed over last, because readSamples may be called from here on and needs the
	// chip, slots and channels in place.
	_mixer->playInputStream(Audio::Plain, &_soundHandle, this, -1, 255, 0, false, true);
}

Player_NES::~Player_NES() {
	// The stream has to stop before the chip goes, since readSamples reads from it.
	_mixer->stopHandle(_soundHandle);
	delete _chip;
}

// The game thread's changes take the mixer's lock: the audio thread holds
// it while it steps the slots and the chip.

void Player_NES::setMusicVolume(int volume) {
	Common::StackLock lock(_mixer->mutex());
	_masterVolume = volume;
}

// Switches the whole chip off unless a lower-numbered slot is busy. Music in slot 2 that starts or
// stops during an effect thus leaves the effect sounding, while slot 0 silences whatever plays.
void Player_NES::silenceFrom(int slot) {
	for (int i = 0; i < slot; i++) {
		if (_slots[i].framesToWait)
			return;
	}
	_chip->writeRegister(NesSoundChip::kStatusRegister, 0);
}

void Player_NES::startSound(int nr) {
	byte *data;
	uint32 size;
	if (!soundResourceOf(_vm, nr, data, size)) {
		warning("player_nes - sound %d is missing", nr);
		return;
	}
	if (size < (uint32)kFirstCommand) {
		warning("player_nes - sound %d is %u bytes, too short for its header", nr, size);
		return;
	}
	Common::StackLock lock(_mixer->mutex());
	const int kind = data[2], priority = data[3];
	int target = kind;
	if (kind == kEffectUnlessMusic) {
		if (_slots[kMusicSlot].framesToWait)
			return;
		target = kEffectSlot0;
	} else if (kind > kMusic) {
		warning("player_nes - sound %d is of unknown kind %d", nr, kind);
		return;
	}
	uint32 musicStart = 0;
	if (target == kMusicSlot) {
		// The entry count, the voice and note tables of that many bytes
		// each, then the commands.
		if (size < (uint32)kFirstCommand + 1 || size < (uint32)kFirstCommand + 1 + 2 * data[kFirstCommand]) {
			warning("player_nes - music %d is %u bytes, too short for its tables", nr, size);
			return;
		}
		// With 10 entries the tables take 20 bytes and the commands begin at byte 25.
		musicStart = kFirstCommand + 1 + 2 * data[kFirstCommand];
	}
	Slot &slot = _slots[target];
	// An equal priority replaces the running sound. Idle slots hold priority 0, so they accept a
	// sound of any priority.
	if (priority < slot.priority)
		return;
	// A wait of 1 runs out on the slot's next step, which then reads the first command.
	slot.framesToWait = 1;
	slot.priority = priority;
	slot.id = nr;
	// The slot points into the resource instead of copying it, so those bytes must stay in place
	// while the sound plays. Position 2 from here is byte 4 of the resource, the first command,
	// and an effect's loop returns to it.
	slot.data = data + 2;
	slot.size = size - 2;
	slot.position = 2;
	silenceFrom(target);
	if (target == kMusicSlot) {
		_entryCount = data[kFirstCommand];
		_voiceTable = data + kFirstCommand + 1;
		_noteTable = _voiceTable + _entryCount;
		// Music is based at its first command, so its loop goes back to position 0 and not 2.
		slot.data = data + musicStart;
		slot.size = size - musicStart;
		slot.position = 0;
		// Without this, an effect that ends before the new music has played a note would bring
		// back a note of the old music.
		for (MusicChannel &c : _channels)
			c.savedProgram = 0;
	}
}

void Player_NES::stopSound(int nr) {
	// Idle slots carry the id -1 and would all match.
	if (nr == -1)
		return;
	Common::StackLock lock(_mixer->mutex());
	for (int i = 0; i < kNumSlots; i++) {
		Slot &s = _slots[i];
		if (s.id != nr)
			continue;
		s.framesToWait = 0;
		s.priority = 0;
		s.id = -1;
		_effectFlag = 0;
		silenceFrom(i);
	}
}

void Player_NES::stopAllSounds() {
	Common::StackLock lock(_mixer->mutex());
	for (Slot &s : _slots) {
		s.framesToWait = 0;
		s.priority = 0;
		s.id = -1;
	}
	_effectFlag = 0;
	_chip->writeRegister(NesSoundChip::kStatusRegister, 0);
}

// A sound counts as playing from the moment it has a slot, even an effect still waiting in the
// second one.
int Player_NES::getSoundStatus(int nr) {
	for (const Slot &s : _slots) {
		if (s.id == nr)
			return 1;
	}
	return 0;
}

int Player_NES::readSamples(int16 *buffer, const int numSamples) {
	for (int i = 0; i < numSamples; i++) {
		// A volume of 255 passes the sample unchanged. At 0 the output is silent but frames still
		// go by, so the music keeps its place.
		buffer[i] = (int16)(_masterVolume * _chip->getSample() / 255);
		// At 44100 Hz a frame is 735 samples. What frameStep changes is heard from the following
		// sample on.
		if (++_currentSample == _samplesPerFrame) {
			_currentSample = 0;
			frameStep();
		}
	}
	return numSamples;
}

void Player_NES::frameStep() {
	// The second effect waits while the first plays.
	if (_slots[kEffectSlot0].framesToWait)
		effectStep(kEffectSlot0);
	else if (_slots[kEffectSlot1].framesToWait)
		effectStep(kEffectSlot1);
	// The music steps after the effects, so it sees in the same frame that one has started or
	// ended.
	musicStep();
}

void Player_NES::endSlot(Slot &slot) {
	slot.framesToWait = 0;
	slot.id = -1;
	slot.priority = 0;
}

// Counts down the wait and, when it runs out, carries out commands until one sets a new wait or
// the effect ends. Reading past the data counts as the end command.
void Player_NES::effectStep(int index) {
	Slot &slot = _slots[index];
	if (--slot.framesToWait)
		return;
	// A loop back to the start that meets no wait before it comes round
	// again would spin for ever on the audio thread: it ends the effect.
	bool looped = false;
	for (;;) {
		const int command = (uint32)slot.position < slot.size ? slot.data[slot.position] : (int)kEffectEnd;
		if (command == kEffectEnd)
			break;
		slot.position++;
		if (command == kEffectLoop) {
			if (looped) {
				warning("player_nes - effect %d loops without a wait", slot.id);
				break;
			}
			looped = true;
			slot.position = 2;
			continue;
		}
		if (command <= kLastRegisterCommand) {
			if ((uint32)slot.position + 4 > slot.size)
				break;
			// Commands 0 to 15 cover the chip's 16 channel registers, but only the channel
			// matters: command 5 gives channel 1 and writes registers 4 to 7 from the next four
			// bytes.
			const int channel = command >> 2;
			// The enable goes first, because the NES chip loads a channel's length counter from
			// its fourth register only while that channel is enabled.
			_chip->writeRegister(NesSoundChip::kStatusRegister, _chip->activeMask() | (1 << channel));
			for (int r = 0; r < 4; r++)
				_chip->writeRegister(channel * 4 + r, slot.data[slot.position + r]);
			slot.position += 4;
			_effectFlag = 1;
			continue;
		}
		if ((uint32)slot.position >= slot.size)
			break;
		slot.framesToWait = slot.data[slot.position++];
		return;
	}
	endSlot(slot);
	_effectFlag = 0;
	_chip->writeRegister(NesSoundChip::kStatusRegister, 0);
	// The second effect carries on from the next frame. Setting the flag again keeps musicStep
	// from taking the gap for the end of all effects and restarting its notes.
	if (index == kEffectSlot0 && _slots[kEffectSlot1].framesToWait) {
		_effectFlag = 1;
		_slots[kEffectSlot1].framesToWait = 1;
	}
}

// Works in three steps: bring back notes after an effect, read commands when the wait is over,
// then run each channel's program and envelope. Commands are read during an effect too, so the
// music stays in time.
void Player_NES::musicStep() {
	Slot &slot = _slots[kMusicSlot];
	if (!slot.framesToWait)
		return;
	if (_previousEffectFlag && !_effectFlag) {
		// An effect has just ended: the squares take up their notes again.
		for (int c = 1; c >= 0; c--) {
			// No entry of kVoicePrograms is 0, so 0 can mean that there is nothing to bring back.
			// The counter of 1 makes the program run further down in this same call.
			if (_channels[c].savedProgram) {
				_channels[c].program = _channels[c].savedProgram;
				_channels[c].counter = 1;
			}
		}
		_previousEffectFlag = 0;
	} else {
		_previousEffectFlag = _effectFlag;
	}

	if (!--slot.framesToWait) {
		bool looped = false;
		for (;;) {
			const int command = (uint32)slot.position < slot.size ? slot.data[slot.position] : (int)kMusicEnd;
			if (command == kMusicEnd) {
				endSlot(slot);
				break;
			}
			slot.position++;
			if (command == kMusicLoop) {
				if (looped) {
					warning("player_nes - music %d loops without a wait", slot.id);
					endSlot(slot);
					break;
				}
				looped = true;
				slot.position = 0;
				continue;
			}
			// The entry count divides the command range. With 40 entries, command 10 plays table
			// entry 10, command 45 starts direct voice 5, and command 60 waits 60 - 40 - 16 = 4
			// frames.
			if (command < _entryCount) {
				// Voices beyond the 16 of the tables wrap round.
				const int voice = _voiceTable[command] & 15;
				MusicChannel &c = _channels[kVoiceChannels[voice]];
				c.program = kVoicePrograms[voice];
				c.counter = 1;
				c.note = _noteTable[command];
				c.savedProgram = c.program;
			} else if (command < _entryCount + 16) {
				const int voice = command - _entryCount;
				MusicChannel &c = _channels[kVoiceChannels[voice]];
				c.program = kDirectPrograms[voice];
				c.counter = 1;
				// A direct program replaces the note for good: it is not brought back after an
				// effect.
				c.savedProgram = 0;
			} else {
				slot.framesToWait = command - _entryCount - 16;
				break;
			}
		}
	}

	const bool effectPlays = _slots[kEffectSlot0].framesToWait || _slots[kEffectSlot1].framesToWait;
	for (int ch = kNumChannels - 1; ch >= 0; ch--) {
		MusicChannel &c = _channels[ch];
		// The effect owns the registers, so nothing is written here and running programs are
		// dropped. savedProgram survives, and the squares later resume with the latest note read.
		if (effectPlays) {
			c.volume = 0;
			c.counter = 0;
			continue;
		}
		if (c.counter && !--c.counter)
			runProgram(ch);
		// The step already applies in the frame a program starts. Program 5 sets 111 and steps by
		// -15, so the first level written is 96 >> 3 = 12, then 81 >> 3 = 10.
		c.volume = CLIP<int32>(c.volume + c.volumeStep, 0, 127);
		_chip->writeRegister(ch * 4, (byte)(c.highBits | (c.volume >> 3)));
	}
}

void Player_NES::enableChannel(int channel) {
	_chip->writeRegister(NesSoundChip::kStatusRegister, _chip->activeMask() | (1 << channel));
}

void Player_NES::writeTone(int channel, int note) {
	// Notes outside the table (program 7 below note 12, notes raised past
	// the top) have no period: no tone is written.
	if (note < 0 || note >= kNumNotes)
		return;
	// Note 12 has period 1016, or 0x3F8: 0xF8 goes to the third register and 3 to the fourth.
	_chip->writeRegister(channel * 4 + 2, kNotePeriods[note] & 0xFF);
	_chip->writeRegister(channel * 4 + 3, kNotePeriods[note] >> 8);
}

void Player_NES::writeNoise(int channel, int value) {
	// The period wraps within 16 values, so note 14 raised by three gives 17 & 15 = 1.
	_chip->writeRegister(channel * 4 + 2, value & 15);
	_chip->writeRegister(channel * 4 + 3, 255);
}

void Player_NES::runProgram(int channel) {
	MusicChannel &c = _channels[channel];
	if (c.program < 0 || c.program >= kNumPrograms)
		return;
	const int program = c.program;
	const ProgramActions &a = kPrograms[program];
	// The shift stays in the channel for the programs that follow. Program 6 turns note 20 into
	// 44, and program 7, three frames later, plays it an octave down at 32.
	c.note += a.noteShift;
	if (a.highBits != kKeep)
		c.highBits = a.highBits;
	if (a.volume != kKeep)
		c.volume = a.volume;
	if (a.volumeStep != kKeep)
		c.volumeStep = a.volumeStep;
	// The channel is enabled before the tone or noise is written, as its length counter would not
	// load otherwise. A 0 in the first register is brief: musicStep writes the volume there right
	// after this program.
	switch (a.start) {
	case kStartWithSweep:
		_chip->writeRegister(channel * 4, 0);
		_chip->writeRegister(channel * 4 + 1, a.sweep);
		enableChannel(channel);
		break;
	case kSweepAndEnable:
		_chip->writeRegister(channel * 4 + 1, a.sweep);
		enableChannel(channel);
		break;
	case kSweepOnly:
		_chip->writeRegister(channel * 4 + 1, a.sweep);
		break;
	case kClearAndEnable:
		_chip->writeRegister(channel * 4, 0);
		enableChannel(channel);
		break;
	case kNoStart:
		break;
	}
	switch (a.sound) {
	case kTone:
		writeTone(channel, c.note);
		break;
	case kToneOctaveDown:
		writeTone(channel, c.note - 12);
		break;
	case kNoise:
		writeNoise(channel, c.note);
		break;
	case kNoiseThreeUp:
		writeNoise(channel, c.note + 3);
		break;
	case kNoSound:
		break;
	}
	if (a.chains) {
		c.program = kNextPrograms[program];
		c.counter = kProgramDelays[program];
	}
}

} // End of namespace Klerm
