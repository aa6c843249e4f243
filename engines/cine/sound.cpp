/*
 * Plays music modules and sound effects in two ways: as register writes to an emulated OPL2 chip,
 * or as samples handed to the mixer. On the chip path the driver is itself a mixer stream: while
 * it renders, it counts samples and calls the module player back on each tick, and the player
 * turns pattern rows into driver calls. The mixer's thread and the game thread share the driver's
 * lock, which is re-entrant because a tick calls back into the driver. A module must be loaded
 * before it is played, and stopping it on the chip path also frees it. On the sample path an
 * effect is first recorded per channel and started later by the periodic update.
 */
#include "engines/cine/sound.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/cine/cine.h"
#include "engines/cine/part.h"
#include "sound/fmopl.h"
#include "sound/mods/soundfx.h"

#include <stdlib.h>
#include <string.h>

namespace Cine {

namespace {

// OPL2 register offsets of operators 0..17.
const int kOperatorOffsets[18] = { 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21 };

// The two operators of each voice 0..10 (voices 6..10 are the rhythm
// instruments: bass drum, snare, tom, cymbal, hi-hat).
const int kVoiceOperators[11][2] = {
	{ 0, 3 }, { 1, 4 }, { 2, 5 }, { 6, 9 }, { 7, 10 }, { 8, 11 }, { 12, 15 }, { 16, 16 }, { 14, 14 }, { 17, 17 }, { 13, 13 }
};

// F-numbers for the twelve notes of an octave, sent in two parts: 385 is 0x181, so 0x81 goes to
// register 0xA0 and the high bits, 1, to 0xB0. The octave is chosen by the block bits.
const int kFreqTable[12] = { 343, 364, 385, 408, 433, 459, 486, 515, 546, 579, 614, 650 };

// Eight octaves of twelve notes. The values fall as the pitch rises, and findNote depends on that
// order.
const int kNoteTable[96] = {
	3822, 3607, 3405, 3212, 3033, 2863, 2702, 2551, 2407, 2272, 2145, 2024,
	1911, 1803, 1702, 1607, 1516, 1431, 1351, 1275, 1203, 1136, 1072, 1012,
	955, 901, 851, 803, 758, 715, 675, 637, 601, 568, 536, 506,
	477, 450, 425, 401, 379, 357, 337, 318, 300, 284, 268, 253,
	238, 225, 212, 200, 189, 178, 168, 159, 150, 142, 134, 126,
	119, 112, 106, 100, 94, 89, 84, 79, 75, 71, 67, 63,
	59, 56, 53, 50, 47, 44, 42, 39, 37, 35, 33, 31,
	29, 28, 26, 25, 23, 22, 21, 19, 18, 17, 16, 15
};

enum {
	kRhythmRegister = 0xBD,
	kRhythmOn = 0x20,
	kKeyOn = 0x20,
	kBassDrumVoice = 6,
	kLastVoice = 10, // the hi-hat, last of the voice table
	kBassDrumBit = 0x10,
	kOperatorDescriptionSize = 26,
	kInsSampleLeadIn = 257,
	// The INS loader reads up to byte 58, hence 59; the ADL loader reads 6 bytes and two
	// descriptions of 26, hence 58. Both sizes are checked before a loader runs, as the loaders
	// check nothing.
	kInsInstrumentSize = 59,
	kAdlInstrumentSize = 58,
	kTicksPerSecond = 50
};

// An operator description: 13 little-endian words.
AdlibRegisterSet loadRegisterSet(const byte *p) {
	uint16 w[13];
	for (int i = 0; i < 13; ++i)
		w[i] = READ_LE_UINT16(p + 2 * i);
	AdlibRegisterSet r;
	r.modulationFlags = (w[9] ? 0x80 : 0) + (w[10] ? 0x40 : 0) + (w[5] ? 0x20 : 0) + (w[11] ? 0x10 : 0) + (w[1] & 0x0F);
	// Packs two values into one register byte: 15 in word 3 and 3 in word 6 give 0xF3. Bits above
	// the low byte are dropped by writeRegister.
	r.attackDecay = (uint16)(((w[3] & 0x0FFF) << 4) + (w[6] & 0x0F));
	r.sustainRelease = (uint16)(((w[4] & 0x0FFF) << 4) + (w[7] & 0x0F));
	// Feedback sits above the connection bit, which is set when word 12 is zero: feedback 3 with
	// word 12 zero gives 7.
	r.feedbackConnection = (uint16)((uint16)(w[2] * 2) + (w[12] == 0 ? 1 : 0));
	r.keyScaleLevel = w[0];
	r.totalLevel = w[8];
	r.fmConnection = w[12];
	return r;
}

// A rhythm instrument may name any voice of the chip's voice table; a voice
// past its end has no operators to set up.
bool isChipVoice(int voice) {
	return voice >= 0 && voice <= kLastVoice;
}

} // End of anonymous namespace

// Callback and argument change together under the lock, so a tick cannot see one without the
// other. Once a call with nulls returns, no tick is still running in the old receiver.
void PCSoundDriver::setUpdateCallback(UpdateCallback upCb, void *ref) {
	Common::StackLock guard(_lock);
	_upCb = upCb;
	_upRef = ref;
}

// Returns the index of the first table value not above the given one, so a larger input means a
// lower note. Input 428 stops at 425, which is note 38 and octave 3. The note is the index in the
// whole table, not within the octave; inputs below 15 give the last note, 95.
void PCSoundDriver::findNote(int frequency, int *note, int *oct) {
	*note = 95;
	for (int i = 0; i < 96; ++i) {
		if (kNoteTable[i] <= frequency) {
			*note = i;
			break;
		}
	}
	*oct = *note / 12;
}

// Silences the whole chip, not just the given channel, because stopAll follows.
void PCSoundDriver::resetChannel(int channel) {
	Common::StackLock guard(_lock);
	stopChannel(channel);
	stopAll();
}

AdlibSoundDriver::AdlibSoundDriver(Audio::Mixer *mixer)
	: _opl(0), _sampleRate(mixer->getOutputRate()), _mixer(mixer), _rhythmRegister(kRhythmOn), _samplesUntilTick(0) {
	_opl = createAdlibOPL(_sampleRate);
	memset(_channelsVolumeTable, 0, sizeof(_channelsVolumeTable));
	// Zeroed entries have mode 0, so stopping a channel before its first setup just clears that
	// channel's key.
	memset(_instrumentsTable, 0, sizeof(_instrumentsTable));
	for (bool &s : _voiceSilent)
		s = true;
	// The chip is set up before the stream is registered, since the mixer's thread may ask for
	// samples from then on. No callback is set yet, so early ticks do nothing. The mixer is told
	// not to free the stream; the driver belongs to PCSound.
	initCard();
	_mixer->playInputStream(Audio::Plain, &_soundHandle, this, -1, 255, 0, false, true);
}

AdlibSoundDriver::~AdlibSoundDriver() {
	// The stream must be stopped before the chip is destroyed, or the mixer could render from a
	// freed chip.
	_mixer->stopHandle(_soundHandle);
	oplDestroy(_opl);
}

void adlibChannelCheckFailed(int line, bool fatal) {
	// error() does not return, so the warning below is reached by non-fatal callers alone.
	if (fatal)
		error("Assertion failed channel < 4 (%s, %d)", "engines/cine/sound", line);
	warning("Assertion failed channel < 4 (%s, %d)", "engines/cine/sound", line);
}

void AdlibSoundDriver::checkChannel(int channel, int line) const {
	if (channel < 0 || channel >= kAdlibChannels)
		adlibChannelCheckFailed(line, true);
}

// The mask lets callers pass a whole F-number and have its low byte written. Without a chip the
// write is dropped, while ticks and the player go on.
void AdlibSoundDriver::writeRegister(int reg, int value) {
	if (_opl)
		oplWriteRegister(_opl, reg, value & 0xFF);
}

// Voices 6 to 10 use bits 4 to 0: the bass drum gives 0x10, the hi-hat 0x01. The chip's registers
// cannot be read back, so _rhythmRegister holds the current bits and the whole byte is written
// each time.
void AdlibSoundDriver::setRhythmBit(int voice, bool on) {
	const byte bit = (byte)(1 << (10 - voice));
	if (on)
		_rhythmRegister |= bit;
	else
		_rhythmRegister &= ~bit;
	writeRegister(kRhythmRegister, _rhythmRegister);
}

// Scales the loudness, 63 minus the attenuation, by volume / 127 with rounding. For a stored level
// of 10, volume 127 gives 10 again, volume 100 gives 21 and volume 0 gives 63, the strongest
// attenuation.
int AdlibSoundDriver::scaledLevel(const AdlibRegisterSet &r, int volume) {
	return 63 - ((63 - (r.totalLevel & 63)) * volume * 2 + 127) / 254;
}

// The chip's largest attenuation still sounds (about -47 dB), so a channel
// set up at volume 0 (the end of a fade, a silent instrument) is muted in the
// chip instead; the registers keep their levels. In rhythm mode the snare and
// the hi-hat share chip channel 7, the tom and the cymbal channel 8: such a
// channel is muted only while both of its instruments are silent (a voice
// never set up counts as silent, as nothing keys it on).
void AdlibSoundDriver::muteAtVolumeZero(int voice, bool silent) {
	// Recorded first because the tests for shared channels read it back: a silent snare beside an
	// audible hi-hat leaves channel 7 unmuted.
	_voiceSilent[voice] = silent;
	if (!_opl)
		return;
	int channel = voice;
	bool muted = silent;
	if (voice == 7 || voice == 10) {
		channel = 7;
		muted = _voiceSilent[7] && _voiceSilent[10];
	} else if (voice == 8 || voice == 9) {
		channel = 8;
		muted = _voiceSilent[8] && _voiceSilent[9];
	}
	oplSetChannelMuted(_opl, channel, muted);
}

void AdlibSoundDriver::initCard() {
	Common::StackLock guard(_lock);
	_rhythmRegister = kRhythmOn;
	writeRegister(kRhythmRegister, kRhythmOn);
	writeRegister(0x08, 0x40);
	for (int op = 0; op < 18; ++op)
		writeRegister(0x40 + kOperatorOffsets[op], 0);
	// Clearing 0xB0 to 0xB8 releases the keys of all nine channels, so the zero attenuation
	// written above is not heard.
	for (int i = 0; i < 9; ++i)
		writeRegister(0xB0 + i, 0);
	for (int i = 0; i < 9; ++i)
		writeRegister(0xC0 + i, 0);
	for (int op = 0; op < 18; ++op) {
		writeRegister(0x60 + kOperatorOffsets[op], 0);
		writeRegister(0x80 + kOperatorOffsets[op], 0);
		writeRegister(0x20 + kOperatorOffsets[op], 0);
		writeRegister(0xE0 + kOperatorOffsets[op], 0);
	}
	writeRegister(0x01, 0x20);
	writeRegister(0x01, 0);
}

void AdlibSoundDriver::setupChannel(int channel, const byte *data, int, int volume) {
	checkChannel(channel, 255);
	// The player passes null for an instrument that could not be loaded; the channel then keeps
	// its former instrument and volume.
	if (!data)
		return;
	Common::StackLock guard(_lock);
	// A fading song can pass a negative volume, which becomes 0. The range 0 to 80 is stretched to
	// 0 to 100, so 63 becomes 78. The result must be stored before setupInstrument, which reads it
	// from the table.
	volume = CLIP(volume, 0, 80);
	_channelsVolumeTable[channel] = volume + volume / 4;
	setupInstrument(data, channel);
}

void AdlibSoundDriver::setupInstrument(const byte *data, int channel) {
	checkChannel(channel, 355);
	Common::StackLock guard(_lock);
	AdlibInstrument &ins = _instrumentsTable[channel];
	loadInstrument(data, &ins);
	// A melodic instrument sounds on the voice of its own channel, 0 to 3; a rhythm instrument
	// names its voice itself.
	const int voice = ins.mode == 0 ? channel : ins.percussionVoice;
	if (ins.mode != 0 && !isChipVoice(voice)) {
		warning("AdLib instrument names the rhythm voice %d", voice);
		// Mode 0 sends later stop and frequency calls down the melodic path, so the bad voice
		// number never reaches the operator table or the shift in setRhythmBit.
		ins.mode = 0;
		return;
	}
	const int m = kOperatorOffsets[kVoiceOperators[voice][0]];
	const int c = kOperatorOffsets[kVoiceOperators[voice][1]];
	const int volume = _channelsVolumeTable[channel];
	muteAtVolumeZero(voice, volume == 0);
	// Melodic voices and the bass drum have two operators. Voices 7 to 10 have one, listed twice
	// in kVoiceOperators, and the carrier block below sets it.
	if (ins.mode == 0 || voice == kBassDrumVoice) {
		const AdlibRegisterSet &r = ins.modulator;
		// With FM the modulator shapes the timbre, so its level stays as stored and the carrier
		// alone follows the volume. Without FM both operators are heard, and both are scaled.
		const int level = r.fmConnection ? (r.totalLevel & 63) : scaledLevel(r, volume);
		writeRegister(0x20 + m, r.modulationFlags);
		writeRegister(0x40 + m, level + r.keyScaleLevel * 64);
		writeRegister(0x60 + m, r.attackDecay);
		writeRegister(0x80 + m, r.sustainRelease);
		writeRegister(0xC0 + voice, r.feedbackConnection);
		writeRegister(0xE0 + m, ins.waveSelectModulator);
	}
	const AdlibRegisterSet &r = ins.carrier;
	writeRegister(0x20 + c, r.modulationFlags);
	writeRegister(0x40 + c, scaledLevel(r, volume) + r.keyScaleLevel * 64);
	writeRegister(0x60 + c, r.attackDecay);
	writeRegister(0x80 + c, r.sustainRelease);
	writeRegister(0xE0 + c, ins.waveSelectCarrier);
}

void AdlibSoundDriver::stopChannel(int channel) {
	checkChannel(channel, kAdlibStopChannelLine);
	Common::StackLock guard(_lock);
	const AdlibInstrument &ins = _instrumentsTable[channel];
	if (ins.mode == 0) {
		writeRegister(0xB0 + channel, 0);
		return;
	}
	if (ins.percussionVoice == kBassDrumVoice)
		writeRegister(0xB0 + kBassDrumVoice, 0);
	setRhythmBit(ins.percussionVoice, false);
}

// Turns all operators to the strongest attenuation and releases all keys, so a channel needs
// setupInstrument before it is heard again. _rhythmRegister is left alone: the next setRhythmBit
// writes it back and with it rhythm mode.
void AdlibSoundDriver::stopAll() {
	Common::StackLock guard(_lock);
	for (int op = 0; op < 18; ++op)
		writeRegister(0x40 + kOperatorOffsets[op], 63);
	for (int i = 0; i < 9; ++i)
		writeRegister(0xB0 + i, 0);
	writeRegister(kRhythmRegister, 0);
}

// Renders in slices that end exactly on ticks, so the music's tempo does not depend on the mixer's
// buffer size. At 44100 Hz a tick is 882 samples: a first request for 1000 ticks at once, renders
// 882, ticks again, renders 118 and leaves 764 for the next call.
int AdlibSoundDriver::readBuffer(int16 *buffer, const int numSamples) {
	Common::StackLock guard(_lock);
	int remaining = numSamples;
	while (remaining > 0) {
		const int n = MIN(_samplesUntilTick, remaining);
		if (n > 0) {
			if (_opl)
				oplGenerate(_opl, buffer, n);
			else
				memset(buffer, 0, n * sizeof(int16));
			buffer += n;
			remaining -= n;
			_samplesUntilTick -= n;
		}
		if (_samplesUntilTick == 0) {
			// Runs with the lock held, on the thread that asked for the samples.
			if (_upCb)
				_upCb(_upRef);
			// At least 1, as a rate below 50 would otherwise give 0 and the loop would never
			// advance.
			_samplesUntilTick = MAX(_sampleRate / kTicksPerSecond, 1);
		}
	}
	return numSamples;
}

void AdlibSoundDriverINS::loadInstrument(const byte *data, AdlibInstrument *ins) {
	ins->mode = data[0];
	ins->percussionVoice = data[1];
	ins->modulator = loadRegisterSet(data + 2);
	ins->carrier = loadRegisterSet(data + 2 + kOperatorDescriptionSize);
	// The chip has four waveforms, hence the mask of two bits.
	ins->waveSelectModulator = data[54] & 3;
	ins->waveSelectCarrier = data[56] & 3;
	ins->fixedNote = data[58];
}

void AdlibSoundDriverINS::setChannelFrequency(int channel, int frequency) {
	checkChannel(channel, 443);
	Common::StackLock guard(_lock);
	const AdlibInstrument &ins = _instrumentsTable[channel];
	int note, oct;
	findNote(frequency, &note, &oct);
	if (ins.mode == 0) {
		// For input 428 the note is 38: F-number 385 in block 3, so 0xA0 gets 0x81 and 0xB0 gets
		// 0x2D, made of key-on 0x20, block 3 shifted by two and high bits 1.
		const int f = kFreqTable[note % 12];
		writeRegister(0xA0 + channel, f);
		writeRegister(0xB0 + channel, (f >> 8) | ((note / 12) << 2) | kKeyOn);
	} else if (ins.percussionVoice == kBassDrumVoice) {
		// The bass drum always plays in block 0.
		const int f = kFreqTable[note % 12];
		writeRegister(0xA0 + kBassDrumVoice, f);
		writeRegister(0xB0 + kBassDrumVoice, f >> 8);
		// In rhythm mode the drum is started by its bit in the rhythm register, so no key-on is
		// written above.
		_rhythmRegister |= kBassDrumBit;
		writeRegister(kRhythmRegister, _rhythmRegister);
	} else {
		// The other rhythm voices ignore the frequency and are just switched on.
		setRhythmBit(ins.percussionVoice, true);
	}
}

void AdlibSoundDriverINS::playSample(const byte *data, int size, int channel, int) {
	checkChannel(channel, kAdlibInsPlaySampleLine);
	// The instrument starts after a lead-in of 257 bytes, so at least 316 bytes are needed.
	if (!data || size < kInsSampleLeadIn + kInsInstrumentSize) {
		warning("AdLib sample of %d bytes holds no instrument", size);
		return;
	}
	Common::StackLock guard(_lock);
	// Volume 127 makes scaledLevel return the instrument's stored level; the caller's volume is
	// not used.
	_channelsVolumeTable[channel] = 127;
	// Must come before the setup: it releases the voice by the old instrument's mode, and its
	// stopAll would wipe out the new levels.
	resetChannel(channel);
	setupInstrument(data + kInsSampleLeadIn, channel);
	const AdlibInstrument &ins = _instrumentsTable[channel];
	// The fixed note: the first F-number in block 1.
	if (ins.mode == 0) {
		// 0x57 is the low byte of 343 (0x157). 0x25 holds key-on, block 1 and high bits 1; the
		// bass drum's 0x05 is the same without key-on.
		writeRegister(0xA0 + channel, 0x57);
		writeRegister(0xB0 + channel, 0x25);
	} else if (ins.percussionVoice == kBassDrumVoice) {
		writeRegister(0xA6, 0x57);
		writeRegister(0xB6, 0x05);
		_rhythmRegister |= kBassDrumBit;
		writeRegister(kRhythmRegister, _rhythmRegister);
	} else {
		setRhythmBit(ins.percussionVoice, true);
	}
}

void AdlibSoundDriverADL::loadInstrument(const byte *data, AdlibInstrument *ins) {
	ins->mode = data[0];
	ins->percussionVoice = data[1];
	ins->waveSelectModulator = data[2] & 3;
	ins->waveSelectCarrier = data[3] & 3;
	ins->fixedNote = data[4];
	ins->modulator = loadRegisterSet(data + 6);
	ins->carrier = loadRegisterSet(data + 6 + kOperatorDescriptionSize);
}

// The chip has frequency registers for channels 0 to 8, so the cymbal and the hi-hat use those of
// the channels they share, 8 and 7.
int AdlibSoundDriverADL::rhythmVoice(int percussionVoice) {
	if (percussionVoice == 9)
		return 8;
	if (percussionVoice == 10)
		return 7;
	return percussionVoice;
}

void AdlibSoundDriverADL::setChannelFrequency(int channel, int frequency) {
	checkChannel(channel, 505);
	Common::StackLock guard(_lock);
	const AdlibInstrument &ins = _instrumentsTable[channel];
	const bool melodic = ins.mode == 0;
	const int voice = melodic ? channel : rhythmVoice(ins.percussionVoice);
	int note, oct;
	findNote(frequency, &note, &oct);
	int n = note + 12 * oct;
	// A non-zero fixed note replaces the pitch asked for, so the instrument sounds the same
	// whatever the pattern says.
	if (ins.fixedNote)
		n = ins.fixedNote;
	if (n < 0)
		n = 0;
	const int f = kFreqTable[n % 12];
	writeRegister(0xA0 + voice, f);
	writeRegister(0xB0 + voice, (f >> 8) | ((n / 12) << 2) | (melodic ? kKeyOn : 0));
	if (!melodic)
		setRhythmBit(voice, true);
}

// Unlike the INS driver, this one does not reset the chip first, so notes on other channels go on.
void AdlibSoundDriverADL::playSample(const byte *data, int size, int channel, int) {
	checkChannel(channel, kAdlibAdlPlaySampleLine);
	if (!data || size < kAdlInstrumentSize) {
		warning("AdLib sample of %d bytes holds no instrument", size);
		return;
	}
	Common::StackLock guard(_lock);
	_channelsVolumeTable[channel] = 127;
	setupInstrument(data, channel);
	const AdlibInstrument &ins = _instrumentsTable[channel];
	const bool melodic = ins.mode == 0;
	int voice = channel;
	if (!melodic) {
		if (ins.percussionVoice == kBassDrumVoice)
			writeRegister(0xB0 + channel, 0);
		setRhythmBit(ins.percussionVoice, false);
		voice = rhythmVoice(ins.percussionVoice);
	}
	int f, block;
	if (ins.fixedNote == 0) {
		f = kFreqTable[0];
		block = 4;
	} else {
		// A fixed note of 50 gives entry 2, F-number 385, in block 4.
		f = kFreqTable[ins.fixedNote % 12];
		block = ins.fixedNote / 12;
	}
	writeRegister(0xA0 + voice, f);
	writeRegister(0xB0 + voice, (f >> 8) | (block << 2) | (melodic ? kKeyOn : 0));
	if (!melodic)
		setRhythmBit(voice, true);
}

namespace {

// A soundfx module: instrument volumes and names, the orders and the
// patterns of 64 rows of 4 events.
enum {
	// The fields join up: 15 name entries of 30 bytes from 20 end at 470, and 128 orders from 472
	// end at 600, where the patterns start.
	kModuleNameOffset = 20,
	kModuleNameStride = 30,
	kModuleNameSize = 12,
	kModuleOrderCount = 470,
	kModuleSpeed = 471,
	kModuleOrders = 472,
	kModulePatterns = 600,
	kPatternSize = 1024,
	kRowSize = 16,
	kMaxOrders = 128,
	kFadeEnd = 100,
	kFadeWaitStepMillis = 50,
	// Longer than any fade takes (50 rows of at most 12 ticks).
	kFadeWaitLimitMillis = 15000
};

// The size an instrument entry needs for the driver's format.
uint32 instrumentSizeFor(const PCSoundDriver *driver) {
	return strcmp(driver->getInstrumentExtension(), ".INS") == 0 ? kInsInstrumentSize : kAdlInstrumentSize;
}

// fadeOut starts the counter at 1 and each row adds 2, so a fade lasts 50 rows and ends at 101. It
// stays there, which tells a finished fade from no fade, 0.
bool fading(int counter) {
	return counter > 0 && counter < kFadeEnd;
}

} // End of anonymous namespace

PCSoundFxPlayer::PCSoundFxPlayer(PCSoundDriver *driver)
	: _playing(false), _currentPos(0), _currentOrder(0), _numOrders(0), _eventsDelay(0), _fadeOutCounter(0),
	  _updateTicksCounter(0), _sfxData(0), _sfxSize(0), _driver(driver) {
	memset(_instrumentsData, 0, sizeof(_instrumentsData));
	for (int &c : _instrumentsChannelTable)
		c = -1;
	// Registered last, because ticks may arrive on the mixer's thread from here on and need the
	// fields set.
	_driver->setUpdateCallback(updateCallback, this);
}

PCSoundFxPlayer::~PCSoundFxPlayer() {
	_driver->setUpdateCallback(0, 0);
	// Only a song still playing is stopped: a fading one goes with the driver.
	bool playing;
	{
		Common::StackLock guard(_driver->lock());
		playing = _playing;
	}
	if (playing)
		stop();
	unload();
}

bool PCSoundFxPlayer::load(const char *song) {
	debug(9, "PCSoundFxPlayer::load('%s')", song);
	// The mixer's thread advances the fade, so the wait holds no lock.
	for (uint32 waited = 0; fading(_fadeOutCounter) && waited < kFadeWaitLimitMillis; waited += kFadeWaitStepMillis)
		g_system->delayMillis(kFadeWaitStepMillis);
	Common::StackLock guard(_driver->lock());
	// handlePattern subtracts the counter from each volume, so the 101 left by a finished fade
	// would silence the next song.
	_fadeOutCounter = 0;
	if (_playing)
		stop();
	unload();
	uint32 size = 0;
	_sfxData = readSoundBundleEntry(song, &size);
	if (!_sfxData) {
		warning("Unable to load soundfx module '%s'", song);
		return false;
	}
	// Everything before the patterns can be read without further checks after this; pattern rows
	// are checked as they are played.
	if (size < kModulePatterns) {
		warning("Unable to load soundfx module '%s'", song);
		unload();
		return false;
	}
	_sfxSize = size;
	const uint32 needed = instrumentSizeFor(_driver);
	for (int i = 0; i < NUM_INSTRUMENTS; ++i) {
		const char *stored = (const char *)_sfxData + kModuleNameOffset + kModuleNameStride * i;
		if (!stored[0])
			continue;
		// A stored name may fill all 12 bytes without a terminator, so one is added. Its extension
		// gives way to the driver's: BASS.INS is loaded as BASS.ADL by the ADL driver.
		char name[kModuleNameSize + 1];
		memcpy(name, stored, kModuleNameSize);
		name[kModuleNameSize] = 0;
		if (char *dot = strrchr(name, '.'))
			*dot = 0;
		Common::String fileName = Common::String(name) + _driver->getInstrumentExtension();
		uint32 instrumentSize = 0;
		byte *data = readSoundBundleEntry(fileName.c_str(), &instrumentSize);
		// An entry that is too short counts as missing. The song still loads, and events naming
		// that instrument set nothing up.
		if (data && instrumentSize < needed) {
			delete[] data;
			data = 0;
		}
		if (!data)
			warning("Unable to load soundfx instrument '%s'", fileName.c_str());
		_instrumentsData[i] = data;
	}
	return true;
}

void PCSoundFxPlayer::play() {
	debug(9, "PCSoundFxPlayer::play()");
	Common::StackLock guard(_driver->lock());
	if (!_sfxData)
		return;
	// No instrument matches -1, so the first one named on each channel is always set up.
	for (int &c : _instrumentsChannelTable)
		c = -1;
	_currentPos = 0;
	_currentOrder = 0;
	_numOrders = MIN<int>(_sfxData[kModuleOrderCount], kMaxOrders);
	if (_numOrders == 0) {
		warning("Soundfx module without orders");
		return;
	}
	// Rows are played every delay + 1 ticks: speed 124 gives a delay of 6, so a row on each
	// seventh tick. Speed 0 gives the longest, 12 ticks.
	_eventsDelay = (252 - _sfxData[kModuleSpeed]) * 50 / 1060;
	_updateTicksCounter = 0;
	_playing = true;
}

void PCSoundFxPlayer::stop() {
	Common::StackLock guard(_driver->lock());
	// After a finished fade the counter is still 101, so stop goes on and frees the module.
	if (!_playing && !_fadeOutCounter)
		return;
	_fadeOutCounter = 0;
	_playing = false;
	for (int i = 0; i < NUM_CHANNELS; ++i)
		_driver->stopChannel(i);
	_driver->stopAll();
	// Playing again needs a new load, as play returns at once without module data.
	unload();
}

void PCSoundFxPlayer::fadeOut() {
	Common::StackLock guard(_driver->lock());
	if (_playing) {
		// The song no longer counts as playing, but update keeps handling rows while the counter
		// is in the fading range.
		_playing = false;
		_fadeOutCounter = 1;
	}
}

void PCSoundFxPlayer::unload() {
	delete[] _sfxData;
	_sfxData = 0;
	_sfxSize = 0;
	for (byte *&data : _instrumentsData) {
		delete[] data;
		data = 0;
	}
}

void PCSoundFxPlayer::updateCallback(void *ref) {
	((PCSoundFxPlayer *)ref)->update();
}

void PCSoundFxPlayer::update() {
	if (!_playing && !fading(_fadeOutCounter))
		return;
	if (!_sfxData)
		return;
	++_updateTicksCounter;
	if (_updateTicksCounter > _eventsDelay) {
		handleEvents();
		_updateTicksCounter = 0;
	}
}

void PCSoundFxPlayer::handleEvents() {
	// The mask keeps pattern numbers within 0 to 63. Pattern 2 at position 32 starts at 600 + 2048
	// + 32 = 2680.
	const int pattern = _sfxData[kModuleOrders + _currentOrder] & 63;
	const uint32 row = kModulePatterns + (uint32)pattern * kPatternSize + _currentPos;
	// A pattern beyond the module's end plays silence.
	if (row + kRowSize <= _sfxSize) {
		for (int i = 0; i < NUM_CHANNELS; ++i)
			handlePattern(i, _sfxData + row + 4 * i);
	}
	if (fading(_fadeOutCounter))
		_fadeOutCounter += 2;
	// The position moves on even when the row was skipped, so a bad pattern takes its normal time.
	// After the last order the song starts over.
	_currentPos += kRowSize;
	if (_currentPos >= kPatternSize) {
		_currentPos = 0;
		if (++_currentOrder >= _numOrders)
			_currentOrder = 0;
	}
	debug(7, "_currentOrder=%d/%d _currentPos=%d", _currentOrder, _numOrders, _currentPos);
}

void PCSoundFxPlayer::handlePattern(int channel, const byte *p) {
	// The high four bits name instruments 1 to 15, and 0 keeps the current one, so the index below
	// stays within the 15 loaded entries.
	const int instrument = p[2] >> 4;
	if (instrument != 0) {
		const int i = instrument - 1;
		// An unchanged instrument is not set up again, except in a fade, where each event naming
		// one lowers the volume: 64 at counter 41 gives 23.
		if (_instrumentsChannelTable[channel] != i || fading(_fadeOutCounter)) {
			_instrumentsChannelTable[channel] = i;
			const int volume = _sfxData[i] - _fadeOutCounter;
			_driver->setupChannel(channel, _instrumentsData[i], i, volume);
		}
	}
	const int16 frequency = (int16)READ_BE_UINT16(p);
	// Zero or a value with the top bit set is no note, and the one sounding goes on.
	if (frequency > 0) {
		// The key must be released first, since the chip restarts a note's envelope when the key
		// goes from off to on.
		_driver->stopChannel(channel);
		_driver->setChannelFrequency(channel, frequency);
	}
}

PCSound::PCSound(Audio::Mixer *mixer, CineEngine *vm) : Sound(mixer, vm) {
	if (vm->getGameType() == GType_FW)
		_soundDriver = new AdlibSoundDriverINS(_mixer);
	else
		_soundDriver = new AdlibSoundDriverADL(_mixer);
	_player = new PCSoundFxPlayer(_soundDriver);
}

PCSound::~PCSound() {
	// The player goes first: its destructor still uses the driver and its lock.
	delete _player;
	delete _soundDriver;
}

void PCSound::loadMusic(const char *name) {
	_player->load(name);
}

void PCSound::playMusic() {
	_player->play();
}

void PCSound::stopMusic() {
	_player->stop();
}

void PCSound::fadeOutMusic() {
	_player->fadeOut();
}

void PCSound::playSound(int channel, int, const byte *data, int size, int, int, int volume, int) {
	Common::StackLock guard(_soundDriver->lock());
	_soundDriver->playSample(data, size, channel, volume);
}

void PCSound::stopSound(int channel) {
	// Through resetChannel this cuts the notes of all channels, music included.
	_soundDriver->resetChannel(channel);
}

namespace {

// The module player frees its instruments with free().
int8 *loadInstrumentForPaula(const char *name, uint32 *size) {
	uint32 entrySize = 0;
	byte *entry = readSoundBundleEntry(name, &entrySize);
	if (!entry)
		return 0;
	// At least one byte is requested, as malloc(0) may return null and an empty entry would look
	// like a failure.
	int8 *data = (int8 *)malloc(entrySize ? entrySize : 1);
	if (data)
		memcpy(data, entry, entrySize);
	delete[] entry;
	if (size)
		*size = entrySize;
	return data;
}

} // End of anonymous namespace

PaulaSound::PaulaSound(Audio::Mixer *mixer, CineEngine *vm) : Sound(mixer, vm), _moduleStream(0) {
	memset(_soundChannelsTable, 0, sizeof(_soundChannelsTable));
}

PaulaSound::~PaulaSound() {
	stopMusic();
	for (int i = 0; i < NUM_CHANNELS; ++i)
		stopSound(i);
	// A module that never played is still ours.
	delete _moduleStream;
}

void PaulaSound::loadMusic(const char *name) {
	// Only a missing module keeps the one loaded before; one that is there
	// but does not read replaces it with none.
	Audio::AudioStream *stream = 0;
	if (_vm->getGameType() == GType_FW) {
		Common::File f;
		if (!f.open(name))
			return;
		stream = Audio::makeSoundFxStream(&f, 0, _mixer->getOutputRate(), true);
	} else {
		uint32 size = 0;
		byte *entry = readSoundBundleEntry(name, &size);
		if (!entry)
			return;
		Common::MemoryReadStream s(entry, size);
		stream = Audio::makeSoundFxStream(&s, loadInstrumentForPaula, _mixer->getOutputRate(), true);
		delete[] entry;
	}
	// A song already playing is not touched: playMusic gave its stream to the mixer and cleared
	// this pointer.
	delete _moduleStream;
	_moduleStream = stream;
}

void PaulaSound::playMusic() {
	_mixer->stopHandle(_moduleHandle);
	if (!_moduleStream)
		return;
	// The mixer owns the stream from here; playing again needs a new load.
	_mixer->playInputStream(Audio::Music, &_moduleHandle, _moduleStream, -1, 255, 0, true, false);
	_moduleStream = 0;
}

void PaulaSound::stopMusic() {
	_mixer->stopHandle(_moduleHandle);
}

void PaulaSound::fadeOutMusic() {
	// There is no gradual fade here; the music stops at once.
	stopMusic();
}

// Only records the request; update starts the sound. The data is not copied here, so it must stay
// valid until the sound has been started, and for as long as it repeats.
void PaulaSound::playSound(int channel, int frequency, const byte *data, int size, int volumeStep, int stepCount, int volume, int repeat) {
	if (channel < 0 || channel >= NUM_CHANNELS) {
		warning("PaulaSound: channel %d does not exist", channel);
		return;
	}
	SoundChannel &c = _soundChannelsTable[channel];
	c.frequency = frequency;
	c.data = data;
	c.size = size;
	c.volumeStep = volumeStep;
	c.stepCount = stepCount;
	c.step = stepCount;
	c.repeat = repeat != 0;
	c.volume = volume;
}

void PaulaSound::stopSound(int channel) {
	if (channel < 0 || channel >= NUM_CHANNELS)
		return;
	_mixer->stopHandle(_channelsTable[channel]);
}

void PaulaSound::update() {
	for (int i = 0; i < NUM_CHANNELS; ++i) {
		SoundChannel &c = _soundChannelsTable[i];
		if (!c.data)
			continue;
		// Counts down before the first start as well. With step count 2, volume 40 and volume step
		// 5, two updates wait and the third plays at 45; a repeating sound plays again three
		// updates later at 50, up to the limit of 63.
		if (c.step) {
			--c.step;
			continue;
		}
		c.volume = CLIP(c.volume + c.volumeStep, 0, 63);
		c.step = c.stepCount;
		playSoundChannel(i, c.frequency, c.data, c.size, c.volume);
		if (!c.repeat)
			c.data = 0;
	}
}

void PaulaSound::playSoundChannel(int channel, int frequency, const byte *data, int size, int volume) {
	stopSound(channel);
	// The frequency divides PAULA_FREQ below, so zero must not get through.
	if (frequency <= 0)
		error("Assertion failed frequency > 0 (%s, %d)", "engines/cine/sound", 851);
	if (size < kSampleHeaderSize)
		return;
	// The header's length is capped by the bytes present: a size of 1022 with a stored length of
	// 4000 plays 1000 bytes.
	const int length = MIN<int>(size - kSampleHeaderSize, READ_BE_UINT16(data + 4));
	if (length <= 0)
		return;
	// The frame may be freed while the sample plays: the mixer gets a copy.
	byte *copy = (byte *)malloc(length);
	if (!copy)
		return;
	memcpy(copy, data + kSampleHeaderSize, length);
	// The frequency acts as a period: 428 gives 7093789 / 428 = 16574 samples per second. The
	// mixer frees the copy.
	_mixer->playRaw(Audio::SFX, &_channelsTable[channel], copy, length, PAULA_FREQ / frequency, Audio::AutoFree, -1, 255, 0);
	// Maps 0 to 63 onto the mixer's 0 to 255, so 45 becomes 182.
	_mixer->setChannelVolume(_channelsTable[channel], (byte)(volume * 255 / 63));
}

} // End of namespace Cine
