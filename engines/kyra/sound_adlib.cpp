/*
 * Interprets byte-coded music and effect programs, turns them into register writes for an emulated
 * OPL chip and renders that chip as a mixer stream. The mixer pulls readSamples, which runs a
 * sequencer tick 72 times a second: queued sounds are started on one of ten channels, then each
 * channel's program advances until a note or rest takes up time. The engine side maps track
 * numbers to sounds, loads the sound block and reaches the driver through numbered calls, which
 * take the same mutex as the tick and the rendering. Sound data has to be handed over before a
 * sound can start.
 */
#include "engines/kyra/sound_adlib.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/str.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/sound.h"
#include "sound/fmopl.h"

#include <string.h>

namespace Kyra {

namespace {

// Channels 0 to 8 each drive a chip voice. Channel 9 runs programs but has no voice, so noteOff
// and unkOutput2 write nothing for it. kStartPending is a bit of _flags; SoundAdlibPC::play polls
// it as the number 8.
enum {
	kCallbacksPerSecond = 72,
	kControlChannel = 9,
	kInstrumentBytes = 11,
	kStartPending = 8,
	// Opcodes one channel may run in one tick before its program counts
	// as a loop without a note.
	kMaxStepsPerTick = 1024
};

// Register offset of each voice's first operator; the second lies 3 higher, so voice 4 (0x09) has
// its levels at 0x49 and 0x4C. The tenth entry keeps the lookup for channel 9 inside the table.
const uint8 kRegOffset[] = { 0x00, 0x01, 0x02, 0x08, 0x09, 0x0A, 0x10, 0x11, 0x12, 0x00 };

// Ten-bit F-numbers of the twelve semitones of one octave. The octave itself goes into the chip's
// block bits, so one row serves the whole range.
const uint16 kFreqTable[] = { 0x134, 0x147, 0x15A, 0x16F, 0x184, 0x19C, 0x1B4, 0x1CE, 0x1E9, 0x207, 0x225, 0x246 };

// Pitch bend distances in F-number units. The column is the size of the bend; the row is the raw
// note's low nibble, plus 2 when bending up, which is why twelve notes need fourteen rows. Column
// 0 is zero in each row, so a bend of 0 leaves the pitch as it was.
const uint8 kPitchTable[14][32] = {
	{ 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21 },
	{ 0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x07, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x22, 0x24 },
	{ 0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x08, 0x09, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x19, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x22, 0x24, 0x25, 0x26 },
	{ 0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x1A, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x23, 0x25, 0x27, 0x28 },
	{ 0x00, 0x01, 0x02, 0x03, 0x04, 0x06, 0x08, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x11, 0x13, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1B, 0x1D, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x28, 0x2A },
	{ 0x00, 0x01, 0x02, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x13, 0x15, 0x16, 0x17, 0x18, 0x19, 0x1B, 0x1D, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x25, 0x27, 0x29, 0x2B, 0x2D },
	{ 0x00, 0x01, 0x02, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x13, 0x15, 0x16, 0x17, 0x18, 0x1A, 0x1C, 0x1E, 0x21, 0x24, 0x25, 0x26, 0x27, 0x29, 0x2B, 0x2D, 0x2F, 0x30 },
	{ 0x00, 0x01, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x13, 0x15, 0x18, 0x19, 0x1A, 0x1C, 0x1D, 0x1F, 0x21, 0x23, 0x25, 0x26, 0x27, 0x29, 0x2B, 0x2D, 0x2F, 0x30, 0x32 },
	{ 0x00, 0x01, 0x02, 0x04, 0x06, 0x08, 0x0A, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x14, 0x17, 0x1A, 0x19, 0x1A, 0x1C, 0x1E, 0x20, 0x22, 0x25, 0x28, 0x29, 0x2A, 0x2B, 0x2D, 0x2F, 0x31, 0x33, 0x35 },
	{ 0x00, 0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0E, 0x0F, 0x10, 0x12, 0x14, 0x16, 0x18, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x20, 0x22, 0x24, 0x26, 0x29, 0x2A, 0x2C, 0x2E, 0x30, 0x32, 0x34, 0x36, 0x39 },
	{ 0x00, 0x01, 0x03, 0x05, 0x07, 0x09, 0x0B, 0x0E, 0x0F, 0x10, 0x12, 0x14, 0x16, 0x19, 0x1B, 0x1E, 0x1F, 0x21, 0x23, 0x25, 0x27, 0x29, 0x2B, 0x2D, 0x2E, 0x2F, 0x31, 0x32, 0x34, 0x36, 0x39, 0x3C },
	{ 0x00, 0x01, 0x03, 0x05, 0x07, 0x0A, 0x0C, 0x0F, 0x10, 0x11, 0x13, 0x15, 0x17, 0x19, 0x1B, 0x1E, 0x1F, 0x20, 0x22, 0x24, 0x26, 0x28, 0x2B, 0x2E, 0x2F, 0x30, 0x32, 0x34, 0x36, 0x39, 0x3C, 0x3F },
	{ 0x00, 0x02, 0x04, 0x06, 0x08, 0x0B, 0x0D, 0x10, 0x11, 0x12, 0x14, 0x16, 0x18, 0x1B, 0x1E, 0x21, 0x22, 0x23, 0x25, 0x27, 0x29, 0x2C, 0x2F, 0x32, 0x33, 0x34, 0x36, 0x38, 0x3B, 0x34, 0x41, 0x44 },
	{ 0x00, 0x02, 0x04, 0x06, 0x08, 0x0B, 0x0D, 0x11, 0x12, 0x13, 0x15, 0x17, 0x1A, 0x1D, 0x20, 0x23, 0x24, 0x25, 0x27, 0x29, 0x2C, 0x2F, 0x32, 0x35, 0x36, 0x37, 0x39, 0x3B, 0x3E, 0x41, 0x44, 0x47 }
};

// The level tables of opcode 0xBF.
struct LevelTables {
	uint8 a[130], b[128], c[130];
	LevelTables() {
		for (int i = 0; i < 130; ++i)
			a[i] = (uint8)(0x50 - i / 2);
		for (int i = 0; i < 128; ++i)
			b[i] = (uint8)i;
		// The single departure from b[i] = i.
		b[0x5F] = 0x6F;
		for (int i = 0; i < 129; ++i)
			c[i] = (uint8)(0x40 - i / 3);
		// The loop stops one short; this is the value its formula would give, 0x40 - 129 / 3 =
		// 0x15.
		c[129] = 0x15;
	}
};

const LevelTables &levelTables() {
	// Static because _tablePtr1 and _tablePtr2 keep pointing into it after the call returns.
	static const LevelTables tables;
	return tables;
}

// Hi-hat, cymbal, tom-tom, snare drum, bass drum: the mask bits' order.
const uint8 kRhythmRegister[5] = { 0x51, 0x55, 0x52, 0x54, 0x53 };

} // End of anonymous namespace

// Holds the handler, its name for debug output, and the number of operand bytes after the opcode's
// parameter byte. executePrograms checks that many bytes before the call, so n must cover what the
// handler reads.
#define OP(f, n) { &AdlibDriver::f, #f, n }
// Indexed by the opcode byte without its top bit, so the order is part of the data format. The
// last entry stops the channel and also serves larger opcodes, since executePrograms caps the
// index at 74: 0xCA and 0xFF reach the same handler.
const AdlibDriver::ParserOpcode AdlibDriver::_parserOpcodeTable[75] = {
	OP(update_setRepeat, 0), OP(update_checkRepeat, 1), OP(update_setupProgram, 0), OP(update_setNoteSpacing, 0),
	OP(update_jump, 1), OP(update_jumpToSubroutine, 1), OP(update_returnFromSubroutine, 0), OP(update_setBaseOctave, 0),
	OP(update_stopChannel, 0), OP(update_playRest, 0), OP(update_writeAdlib, 1), OP(update_setupNoteAndDuration, 1),
	OP(update_setBaseNote, 0), OP(update_setupSecondaryEffect1, 4), OP(update_stopOtherChannel, 0),
	OP(update_waitForEndOfProgram, 0),
	// 0x90
	OP(update_setupInstrument, 0), OP(update_setupPrimaryEffect1, 2), OP(update_removePrimaryEffect1, 0),
	OP(update_setBaseFreq, 0), OP(update_stopChannel, 0), OP(update_setupPrimaryEffect2, 3), OP(update_stopChannel, 0),
	OP(update_stopChannel, 0), OP(update_stopChannel, 0), OP(update_stopChannel, 0), OP(update_setPriority, 0),
	OP(update_stopChannel, 0), OP(updateCallback23, 0), OP(updateCallback24, 0), OP(update_setExtraLevel1, 0),
	OP(update_stopChannel, 0),
	// 0xA0
	OP(update_setupDuration, 0), OP(update_playNote, 0), OP(update_stopChannel, 0), OP(update_stopChannel, 0),
	OP(update_setFractionalNoteSpacing, 0), OP(update_stopChannel, 0), OP(update_setTempo, 0),
	OP(update_removeSecondaryEffect1, 0), OP(update_stopChannel, 0), OP(update_setChannelTempo, 0),
	OP(update_stopChannel, 0), OP(update_setExtraLevel3, 0), OP(update_setExtraLevel2, 1),
	OP(update_changeExtraLevel2, 1), OP(update_setAMDepth, 0), OP(update_setVibratoDepth, 0),
	// 0xB0
	OP(update_changeExtraLevel1, 0), OP(update_stopChannel, 0), OP(update_stopChannel, 0), OP(updateCallback38, 0),
	OP(update_stopChannel, 0), OP(updateCallback39, 1), OP(update_removePrimaryEffect2, 0), OP(update_stopChannel, 0),
	OP(update_stopChannel, 0), OP(updateCallback41, 0), OP(update_resetToGlobalTempo, 0), OP(update_nop1, 0),
	OP(update_setDurationRandomness, 0), OP(update_changeChannelTempo, 0), OP(update_stopChannel, 0),
	OP(updateCallback46, 1),
	// 0xC0
	OP(update_nop2, 0), OP(update_setupRhythmSection, 8), OP(update_playRhythmSection, 0),
	OP(update_removeRhythmSection, 0), OP(updateCallback51, 1), OP(updateCallback52, 1), OP(updateCallback53, 1),
	OP(update_setSoundTrigger, 0), OP(update_setTempoReset, 0), OP(updateCallback56, 1), OP(update_stopChannel, 0)
};
#undef OP

// Sets up tables, chip and tick timing first and joins the mixer last, because readSamples may be
// called from that moment on.
AdlibDriver::AdlibDriver(Audio::Mixer *mixer, bool v2)
	: _syncJumpMask(0), _rate((int)mixer->getOutputRate()), _lastProcessed(0), _flagTrigger(0), _curChannel(0),
	  _soundTrigger(0), _soundsPlaying(0), _rnd(0x1234), _unkValue1(0), _unkValue2(0), _callbackTimer(0xFF),
	  _unkValue4(0), _unkValue5(0), _flags(0), _soundData(0), _soundDataSize(0), _vibratoAndAMDepthBits(0),
	  _rhythmSectionBits(0), _curRegOffset(0), _tempo(0), _mixer(mixer), _v2(v2) {
	const LevelTables &t = levelTables();
	_tablePtr1 = t.a;
	_tablePtr2 = t.b;
	memset(_rhythm, 0, sizeof(_rhythm));
	memset(_soundIdTable, 0, sizeof(_soundIdTable));
	memset(_regs, 0, sizeof(_regs));
	_adlib = createAdlibOPL(_rate);
	KYRA_ASSERT(_adlib);
	for (Channel &c : _channels) {
		memset(&c, 0, sizeof(c));
		// A null pointer to member need not be all zero bits, so the memset alone would not
		// reliably clear the two effects.
		c.primaryEffect = 0;
		c.secondaryEffect = 0;
	}
	// Whole samples per tick, with the rest of the division kept apart. At 44100 Hz that is 612
	// samples and a remainder of 36, so readSamples makes every second tick one sample longer and
	// the average stays at 612.5.
	_samplesPerCallback = MAX(1, _rate / kCallbacksPerSecond);
	_samplesPerCallbackRemainder = _rate % kCallbacksPerSecond;
	_samplesTillCallback = 0;
	_samplesTillCallbackRemainder = 0;
	// The mixer is told not to free the stream, since the object belongs to SoundAdlibPC.
	_mixer->playInputStream(Audio::Plain, &_soundHandle, this, -1, 255, 0, false, true, false);
}

AdlibDriver::~AdlibDriver() {
	// The stream has to leave the mixer before the chip is destroyed, or readSamples could still
	// render from it. The sound block is not freed here; SoundAdlibPC does that.
	_mixer->stopHandle(_soundHandle);
	oplDestroy(_adlib);
	_adlib = 0;
}

// Indexed by the number passed to callback, so the order has to match the k... call constants of
// the class.
const AdlibDriver::DriverCall AdlibDriver::_driverCallTable[kDriverCalls] = {
	{ &AdlibDriver::snd_ret0x100, "snd_ret0x100" }, { &AdlibDriver::snd_ret0x1983, "snd_ret0x1983" },
	{ &AdlibDriver::snd_initDriver, "snd_initDriver" }, { &AdlibDriver::snd_deinitDriver, "snd_deinitDriver" },
	{ &AdlibDriver::snd_setSoundData, "snd_setSoundData" }, { &AdlibDriver::snd_unkOpcode1, "snd_unkOpcode1" },
	{ &AdlibDriver::snd_startSong, "snd_startSong" }, { &AdlibDriver::snd_unkOpcode2, "snd_unkOpcode2" },
	{ &AdlibDriver::snd_unkOpcode3, "snd_unkOpcode3" }, { &AdlibDriver::snd_readByte, "snd_readByte" },
	{ &AdlibDriver::snd_writeByte, "snd_writeByte" }, { &AdlibDriver::snd_getSoundTrigger, "snd_getSoundTrigger" },
	{ &AdlibDriver::snd_unkOpcode4, "snd_unkOpcode4" }, { &AdlibDriver::snd_dummy, "snd_dummy" },
	{ &AdlibDriver::snd_getNullvar4, "snd_getNullvar4" }, { &AdlibDriver::snd_setNullvar3, "snd_setNullvar3" },
	{ &AdlibDriver::snd_setFlag, "snd_setFlag" }, { &AdlibDriver::snd_clearFlag, "snd_clearFlag" }
};

// Runs one driver call under the mutex, so a call and a sequencer tick exclude each other. The
// arguments are untyped: each handler reads them with va_arg, and the caller must pass exactly the
// types it reads (int, uint8 pointer, uint32). An unknown number warns and gives 0.
int AdlibDriver::callback(int opcode, ...) {
	Common::StackLock lock(_mutex);
	if (opcode < 0 || opcode >= kDriverCalls) {
		warning("AdlibDriver: calling unknown opcode '%d'", opcode);
		return 0;
	}
	debugChannel(9, kDebugSound, "Calling opcode '%s' (%d)", _driverCallTable[opcode].name, opcode);
	const DriverCall &call = _driverCallTable[opcode];
	va_list list;
	va_start(list, opcode);
	const int result = (this->*call.function)(list);
	va_end(list);
	return result;
}

// Renders in slices that end where the next tick is due, so register changes land on the right
// sample. The lock is taken anew for each tick and slice, which lets engine calls in between.
int AdlibDriver::readSamples(int16 *buffer, const int numSamples) {
	memset(buffer, 0, sizeof(int16) * numSamples);
	int left = numSamples;
	while (left > 0) {
		if (!_samplesTillCallback) {
			runCallback();
			_samplesTillCallback = _samplesPerCallback;
			_samplesTillCallbackRemainder += _samplesPerCallbackRemainder;
			// Pays out a saved-up sample. With a remainder of 36 the sum is 36 after one tick and
			// 72 after the next, which adds one sample and returns the sum to 0.
			if (_samplesTillCallbackRemainder >= kCallbacksPerSecond) {
				++_samplesTillCallback;
				_samplesTillCallbackRemainder -= kCallbacksPerSecond;
			}
		}
		const int render = MIN(left, _samplesTillCallback);
		{
			Common::StackLock lock(_mutex);
			oplGenerate(_adlib, buffer, render);
		}
		buffer += render;
		left -= render;
		_samplesTillCallback -= render;
	}
	return numSamples;
}

void AdlibDriver::runCallback() {
	Common::StackLock lock(_mutex);
	// A start sets the counter to 1: the first tick takes it to 0 and keeps the flag, the second
	// takes it to -1 and clears it. By then setupPrograms has seen the queued sound.
	if (--_flagTrigger < 0)
		_flags &= ~kStartPending;
	setupPrograms();
	executePrograms();
	const uint8 old = _callbackTimer;
	// The 8-bit timer gains _tempo per tick and acts only when it wraps, so a tempo of 128 gives
	// one step every two ticks and a tempo of 0 gives none. Every _unkValue1 steps, _unkValue4
	// goes up by one, which updateCallback24 waits on.
	_callbackTimer = (uint8)(_callbackTimer + _tempo);
	if (_callbackTimer < old) {
		if (!--_unkValue2) {
			_unkValue2 = _unkValue1;
			++_unkValue4;
		}
	}
}

void AdlibDriver::writeOPL(int reg, int val) {
	_regs[reg & 0xFF] = (uint8)val;
	oplWriteRegister(_adlib, reg & 0xFF, val & 0xFF);
}

// Adds a constant and rotates right by three bits: 0x1234 becomes 0xA47C and then 0x948F.
// resetAdlibState restores the seed, so the sequence repeats after a reset.
uint16 AdlibDriver::nextRandom() {
	_rnd = (uint16)(_rnd + 0x9248);
	_rnd = (uint16)((_rnd >> 3) | (_rnd << 13));
	return _rnd;
}

// Tells whether bytes bytes from ptr lie inside the sound data. bytes is compared with the size
// first, so that the subtraction cannot wrap below zero.
bool AdlibDriver::inData(const uint8 *ptr, uint32 bytes) const {
	return _soundData && ptr >= _soundData && bytes <= _soundDataSize &&
	       (uint32)(ptr - _soundData) <= _soundDataSize - bytes;
}

// Finds a sound through the table of 16-bit little-endian offsets at the start of the data: 250
// entries, or 500 for v2. A program starts with its channel and its priority, followed by opcodes.
// Callers index _channels with the first byte, so a program naming a channel above 9 is refused
// with null.
const uint8 *AdlibDriver::program(int soundId, const char *who) {
	const uint32 tableBytes = _v2 ? 1000 : 500;
	if (!_soundData || soundId < 0 || (uint32)soundId * 2 + 2 > MIN(tableBytes, _soundDataSize)) {
		warning("AdlibDriver: %s: no sound %d in the sound data", who, soundId);
		return 0;
	}
	const uint32 offset = READ_LE_UINT16(_soundData + soundId * 2);
	if (offset + 2 > _soundDataSize || _soundData[offset] > kControlChannel) {
		warning("AdlibDriver: %s: sound %d has no program for one of the ten channels", who, soundId);
		return 0;
	}
	return _soundData + offset;
}

// The instrument offsets follow the sound offsets, so the table starts at byte 500, or 1000 for
// v2. A non-null result has all eleven bytes that setupInstrument reads.
const uint8 *AdlibDriver::instrument(int instrumentId) {
	const uint32 entry = (_v2 ? 1000 : 500) + (uint32)instrumentId * 2;
	if (!_soundData || entry + 2 > _soundDataSize) {
		warning("AdlibDriver: no instrument %d in the sound data", instrumentId);
		return 0;
	}
	const uint32 offset = READ_LE_UINT16(_soundData + entry);
	if (offset + kInstrumentBytes > _soundDataSize) {
		warning("AdlibDriver: instrument %d lies outside the sound data", instrumentId);
		return 0;
	}
	return _soundData + offset;
}

// Works on offsets rather than pointers, so that no pointer outside the block is formed. Null
// means the target is before the data or at or past its end.
const uint8 *AdlibDriver::jumpTarget(const uint8 *from, int offset) const {
	const long target = (long)(from - _soundData) + offset;
	if (target < 0 || target >= (long)_soundDataSize)
		return 0;
	return _soundData + target;
}

// Ends a broken program. Clearing the caller's dataptr ends the opcode loop, clearing the
// channel's own keeps later ticks from resuming it, and the result 2 skips the effects. Priority 0
// lets a later sound of any priority take the channel.
int AdlibDriver::badProgram(const uint8 *&dataptr, Channel &channel, const char *what) {
	dataptr = 0;
	warning("AdlibDriver: channel %d stopped: %s", _curChannel, what);
	channel.priority = 0;
	if (_curChannel != kControlChannel)
		noteOff(channel);
	channel.dataptr = 0;
	return 2;
}

// Driver calls.

int AdlibDriver::snd_ret0x100(va_list &) {
	return 0x100;
}

int AdlibDriver::snd_ret0x1983(va_list &) {
	return 0x1983;
}

int AdlibDriver::snd_initDriver(va_list &) {
	_lastProcessed = _soundsPlaying = 0;
	resetAdlibState();
	return 0;
}

int AdlibDriver::snd_deinitDriver(va_list &) {
	resetAdlibState();
	return 0;
}

// Takes ownership of data, which must come from new[], and frees the block held before. Subroutine
// return addresses point into the old block as well, so the stacks are emptied along with the
// program pointers.
int AdlibDriver::snd_setSoundData(va_list &list) {
	uint8 *data = va_arg(list, uint8 *);
	const uint32 size = va_arg(list, uint32);
	// No program may go on reading the block that goes away.
	for (Channel &c : _channels) {
		c.dataptr = 0;
		c.dataptrStackPos = 0;
	}
	delete[] _soundData;
	_soundData = data;
	_soundDataSize = data ? size : 0;
	return 0;
}

int AdlibDriver::snd_unkOpcode1(va_list &) {
	warning("unimplemented snd_unkOpcode1");
	return 0;
}

// Queues a sound for the next tick. Flag 2 refuses sounds for channel 9 and flag 1 those for the
// voices, but sound 0 passes both. The pending flag is raised before these checks, so a refused
// start also counts as pending until the ticks clear it.
int AdlibDriver::snd_startSong(va_list &list) {
	const int songId = va_arg(list, int);
	_flags |= kStartPending;
	_flagTrigger = 1;
	const uint8 *ptr = program(songId, "snd_startSong");
	if (!ptr)
		return 0;
	const int chan = ptr[0];
	if (songId != 0 && ((chan == kControlChannel && (_flags & 2)) || (chan != kControlChannel && (_flags & 1))))
		return 0;
	// A ring of sixteen entries: this index is the write end, _lastProcessed the read end, and
	// setupPrograms takes equal indexes to mean an empty queue.
	_soundIdTable[_soundsPlaying++] = (uint8)songId;
	_soundsPlaying &= 0x0F;
	return 0;
}

int AdlibDriver::snd_unkOpcode2(va_list &) {
	warning("unimplemented snd_unkOpcode2");
	return 0;
}

// Stops channels: a negative argument means 0 to 9, 0 to 9 means that one, and a larger one is
// treated as 9.
int AdlibDriver::snd_unkOpcode3(va_list &list) {
	int value = va_arg(list, int);
	int loop = value;
	if (value < 0) {
		value = 0;
		loop = kControlChannel;
	}
	if (loop > kControlChannel)
		loop = value = kControlChannel;
	const int savedChannel = _curChannel;
	for (int i = value; i <= loop; ++i) {
		Channel &c = _channels[i];
		// noteOff picks the register from _curChannel and the value from its argument, so both
		// have to name the same channel.
		_curChannel = i;
		c.priority = 0;
		c.dataptr = 0;
		if (i != kControlChannel)
			noteOff(c);
	}
	_curChannel = savedChannel;
	return 0;
}

// Offsets count from the start of the program: 0 is the channel, 1 the priority, 2 the first
// opcode and 3 its parameter. A missing sound or an offset outside the data reads as 0.
int AdlibDriver::snd_readByte(va_list &list) {
	const int soundId = va_arg(list, int);
	const int offset = va_arg(list, int);
	const uint8 *ptr = program(soundId, "snd_readByte");
	if (!ptr || offset < 0 || !inData(ptr + offset, 1))
		return 0;
	return ptr[offset];
}

// Patches the loaded data itself, so the change lasts until it is written back or the block is
// replaced. Returns the old byte.
int AdlibDriver::snd_writeByte(va_list &list) {
	const int soundId = va_arg(list, int);
	const int offset = va_arg(list, int);
	const int value = va_arg(list, int);
	const uint8 *ptr = program(soundId, "snd_writeByte");
	if (!ptr || offset < 0 || !inData(ptr + offset, 1))
		return 0;
	uint8 *byte = _soundData + (ptr - _soundData) + offset;
	const uint8 old = *byte;
	*byte = (uint8)value;
	return old;
}

int AdlibDriver::snd_getSoundTrigger(va_list &) {
	return _soundTrigger;
}

int AdlibDriver::snd_unkOpcode4(va_list &) {
	warning("unimplemented snd_unkOpcode4");
	return 0;
}

int AdlibDriver::snd_dummy(va_list &) {
	return 0;
}

int AdlibDriver::snd_getNullvar4(va_list &) {
	warning("unimplemented snd_getNullvar4");
	return 0;
}

int AdlibDriver::snd_setNullvar3(va_list &) {
	warning("unimplemented snd_setNullvar3");
	return 0;
}

// Returns the flags as they were before, so setting 0 is a way to read them without a change.
int AdlibDriver::snd_setFlag(va_list &list) {
	const int old = _flags;
	_flags |= va_arg(list, int);
	return old;
}

int AdlibDriver::snd_clearFlag(va_list &list) {
	const int old = _flags;
	_flags &= ~va_arg(list, int);
	return old;
}

// The sequencer.

void AdlibDriver::startProgram(Channel &channel, const uint8 *ptr) {
	initChannel(channel);
	channel.priority = ptr[1];
	channel.dataptr = ptr + 2;
	channel.duration = 1;
	// Makes the program run in its first tick: position 0xFF plus tempo 0xFF wraps to 0xFE, which
	// counts as a step, and that step takes the duration from 1 to 0.
	channel.tempo = channel.position = 0xFF;
	unkOutput2((uint8)(&channel - _channels));
}

// Starts the sounds queued since the last tick. A sound replaces the program on its channel when
// its priority is equal or higher; otherwise it is dropped and not tried again.
void AdlibDriver::setupPrograms() {
	while (_lastProcessed != _soundsPlaying) {
		const uint8 *ptr = program(_soundIdTable[_lastProcessed], "setupPrograms");
		_lastProcessed = (_lastProcessed + 1) & 0x0F;
		if (!ptr)
			continue;
		Channel &channel = _channels[ptr[0]];
		if (channel.priority > ptr[1])
			continue;
		const int savedChannel = _curChannel;
		_curChannel = ptr[0];
		startProgram(channel, ptr);
		_curChannel = savedChannel;
	}
}

void AdlibDriver::executePrograms() {
	// Channels in the mask wait for each other after their jumps, which keeps looping parts in
	// step. They are released together once each of them that still has a program is locked; a
	// finished channel does not hold up the rest.
	if (_syncJumpMask) {
		bool forceUnlock = true;
		for (_curChannel = kControlChannel; _curChannel >= 0; --_curChannel) {
			if (!(_syncJumpMask & (1 << _curChannel)))
				continue;
			if (_channels[_curChannel].dataptr && !_channels[_curChannel].lock)
				forceUnlock = false;
		}
		if (forceUnlock)
			for (_curChannel = kControlChannel; _curChannel >= 0; --_curChannel)
				if (_syncJumpMask & (1 << _curChannel))
					_channels[_curChannel].lock = 0;
	}

	// Runs from channel 9 down, so a program that update_setupProgram starts on a lower channel
	// gets its first step in the same tick, and one on a higher channel in the next.
	for (_curChannel = kControlChannel; _curChannel >= 0; --_curChannel) {
		Channel &channel = _channels[_curChannel];
		if (!channel.dataptr)
			continue;
		if (channel.lock && (_syncJumpMask & (1 << _curChannel)))
			continue;
		_curRegOffset = kRegOffset[_curChannel];
		if (channel.tempoReset)
			channel.tempo = _tempo;

		// The tempo is a fraction of 256: position gains it each tick, and only a wrap counts as a
		// step of the duration. Tempo 64 gives a step every fourth tick, and tempo 0 stops the
		// program where it is.
		const uint8 old = channel.position;
		channel.position = (uint8)(channel.position + channel.tempo);
		bool effects = true;
		if (channel.position < old) {
			// While the note lasts, its key is released when spacing1 or spacing2 steps remain.
			// The duration is at least 1 here, so a spacing of 0 means no early release.
			if (--channel.duration) {
				if (channel.duration == channel.spacing2)
					noteOff(channel);
				if (channel.duration == channel.spacing1 && _curChannel != kControlChannel)
					noteOff(channel);
			} else {
				// Handlers return 0 to go on with the next opcode, 1 when the program has taken up
				// time, and 2 to stop for this tick without running the effects.
				int result = 1;
				int steps = 0;
				const uint8 *dataptr = channel.dataptr;
				while (dataptr) {
					// A program made of jumps and zero durations would keep this loop, and with it
					// the audio thread, busy forever.
					if (++steps > kMaxStepsPerTick) {
						result = badProgram(dataptr, channel, "it loops without a note");
						break;
					}
					if (!inData(dataptr, 2)) {
						result = badProgram(dataptr, channel, "its program runs out of the sound data");
						break;
					}
					const uint8 opcode = *dataptr++;
					// Two bytes are taken for each opcode; a handler for an opcode without a
					// parameter steps dataptr back by one.
					const uint8 param = *dataptr++;
					if (opcode & 0x80) {
						const ParserOpcode &op = _parserOpcodeTable[MIN(opcode & 0x7F, 74)];
						if (op.operands && !inData(dataptr, op.operands)) {
							result = badProgram(dataptr, channel, "its program runs out of the sound data");
							break;
						}
						debugChannel(9, kDebugSound, "Calling opcode '%s' (%d) (channel: %d)", op.name, opcode & 0x7F, _curChannel);
						result = (this->*op.function)(dataptr, channel, param);
						channel.dataptr = dataptr;
						if (!channel.dataptr)
							break;
						if (result)
							break;
					} else {
						debugChannel(9, kDebugSound, "Note on opcode 0x%02X (duration: %d) (channel: %d)", opcode, param, _curChannel);
						// A byte below 0x80 is a note and the next byte its duration. With
						// duration 0 the loop goes on to the next opcode in the same tick.
						setupNote(opcode, channel, false);
						noteOn(channel);
						setupDuration(param, channel);
						if (param) {
							channel.dataptr = dataptr;
							result = 1;
							break;
						}
					}
				}
				effects = result == 1;
			}
		}
		if (effects) {
			if (channel.primaryEffect)
				(this->*channel.primaryEffect)(channel);
			if (channel.secondaryEffect)
				(this->*channel.secondaryEffect)(channel);
		}
	}
}

// Brings the chip and the ten channels back to a silent start. The sound data and the queue are
// left alone.
void AdlibDriver::resetAdlibState() {
	debugChannel(9, kDebugSound, "resetAdlibState()");
	_rnd = 0x1234;
	// This bit makes the chip obey the waveform registers from 0xE0 on, which setupInstrument
	// writes.
	writeOPL(0x01, 0x20);
	writeOPL(0x08, 0x00);
	writeOPL(0xBD, 0x00);
	for (int loop = kControlChannel; loop >= 0; --loop) {
		if (loop != kControlChannel) {
			writeOPL(0x40 + kRegOffset[loop], 0x3F);
			writeOPL(0x43 + kRegOffset[loop], 0x3F);
		}
		initChannel(_channels[loop]);
	}
	// Takes back mutes set by muteAtLevelZero, which belong to the emulated chip and are not
	// undone by register writes.
	for (int voice = 0; voice < kControlChannel; ++voice)
		oplSetChannelMuted(_adlib, voice, false);
}

// Clears the channel except for opExtraLevel2. Another channel's program sets that level through
// setOtherExtraLevel2, so it has to outlast a new program starting here.
void AdlibDriver::initChannel(Channel &channel) {
	debugChannel(9, kDebugSound, "initChannel(%lu)", (unsigned long)(&channel - _channels));
	const uint8 level2 = channel.opExtraLevel2;
	memset(&channel, 0, sizeof(channel));
	channel.opExtraLevel2 = level2;
	channel.primaryEffect = 0;
	channel.secondaryEffect = 0;
	channel.tempo = 0xFF;
	channel.spacing1 = 1;
}

// Clears the key-on bit (0x20) and leaves the pitch, so the note goes into its release. While the
// rhythm section is on, voices 6 to 8 belong to the drums and are left alone.
void AdlibDriver::noteOff(Channel &channel) {
	debugChannel(9, kDebugSound, "noteOff(%lu)", (unsigned long)(&channel - _channels));
	if (_curChannel >= kControlChannel)
		return;
	if (_rhythmSectionBits && _curChannel >= 6)
		return;
	channel.regBx &= 0xDF;
	writeOPL(0xB0 + _curChannel, channel.regBx);
}

// Cuts off whatever the voice was playing: with the fastest envelope rates and the lowest sustain
// level, keying it off and on again makes the old sound die away at once, before the new program
// sets its instrument.
void AdlibDriver::unkOutput2(uint8 chan) {
	debugChannel(9, kDebugSound, "unkOutput2(%d)", chan);
	if (chan >= kControlChannel)
		return;
	if (_rhythmSectionBits && chan >= 6)
		return;
	const uint8 offset = kRegOffset[chan];
	writeOPL(0x60 + offset, 0xFF);
	writeOPL(0x63 + offset, 0xFF);
	writeOPL(0x80 + offset, 0xFF);
	writeOPL(0x83 + offset, 0xFF);
	writeOPL(0xB0 + chan, 0x00);
	writeOPL(0xB0 + chan, 0x20);
}

// Sets the pitch of _curChannel without touching its key bit. The high nibble of rawNote is the
// octave, the low one the semitone. For example 0x2A with baseNote 3 gives semitone 13, which
// becomes semitone 1 in octave 3: F-number 0x147, so regAx is 0x47 and regBx 0x0D with the key
// off.
void AdlibDriver::setupNote(uint8 rawNote, Channel &channel, bool flag) {
	debugChannel(9, kDebugSound, "setupNote(%d, %lu)", rawNote, (unsigned long)(&channel - _channels));
	channel.rawNote = rawNote;
	int8 note = (int8)((rawNote & 0x0F) + channel.baseNote);
	// baseOctave is added before the shift, so one octave is 0x10.
	int8 octave = (int8)(((rawNote + channel.baseOctave) >> 4) & 0x0F);
	if (note >= 12) {
		note -= 12;
		++octave;
	} else if (note < 0) {
		note += 12;
		--octave;
	}
	if (note < 0 || note >= 12) {
		warning("AdlibDriver: note %d of channel %d out of the octave", note, _curChannel);
		note = (int8)CLIP<int>(note, 0, 11);
	}
	uint16 freq = (uint16)(kFreqTable[note] + channel.baseFreq);
	// The bend row comes from the raw note, not from the semitone after baseNote. rawNote was
	// stored above so that updateCallback41 can work out the same note again with another bend.
	if (channel.pitchBend || flag) {
		const int row = rawNote & 0x0F;
		const int bend = channel.pitchBend;
		if (bend >= 0 && row + 2 < 14 && bend < 32)
			freq = (uint16)(freq + kPitchTable[row + 2][bend]);
		else if (bend < 0 && row < 14 && -bend < 32)
			freq = (uint16)(freq - kPitchTable[row][-bend]);
		else
			warning("AdlibDriver: pitch offset %d of note %d outside the pitch tables", bend, rawNote);
	}
	channel.regAx = freq & 0xFF;
	// Bit 5 is the key, bits 2 to 4 the octave, and bits 0 and 1 the top of the F-number.
	channel.regBx = (uint8)((channel.regBx & 0x20) | ((uint8)octave << 2) | ((freq >> 8) & 0x03));
	writeOPL(0xA0 + _curChannel, channel.regAx);
	writeOPL(0xB0 + _curChannel, channel.regBx);
}

// Loads eleven bytes in the order the data stores them. regOffset and _curChannel have to describe
// the same voice, because the 0xC0 register is addressed by voice and the others by operator.
void AdlibDriver::setupInstrument(uint8 regOffset, const uint8 *dataptr, Channel &channel) {
	debugChannel(9, kDebugSound, "setupInstrument(%d, %p, %lu)", regOffset, (const void *)dataptr, (unsigned long)(&channel - _channels));
	writeOPL(0x20 + regOffset, *dataptr++);
	writeOPL(0x23 + regOffset, *dataptr++);
	const uint8 temp = *dataptr++;
	writeOPL(0xC0 + _curChannel, temp);
	// With this bit set both operators are heard directly; without it the first one only modulates
	// the second.
	channel.twoChan = temp & 1;
	writeOPL(0xE0 + regOffset, *dataptr++);
	writeOPL(0xE3 + regOffset, *dataptr++);
	// The two levels are kept instead of being written as they are, since the extra levels are
	// added to them now and at each later volume change.
	channel.opLevel1 = *dataptr++;
	channel.opLevel2 = *dataptr++;
	writeOPL(0x40 + regOffset, calculateOpLevel1(channel));
	writeOPL(0x43 + regOffset, calculateOpLevel2(channel));
	writeOPL(0x60 + regOffset, *dataptr++);
	writeOPL(0x63 + regOffset, *dataptr++);
	writeOPL(0x80 + regOffset, *dataptr++);
	writeOPL(0x83 + regOffset, *dataptr++);
	muteAtLevelZero(channel);
}

// Keys the voice on at the pitch in regAx and regBx, so the pitch has to be set first.
void AdlibDriver::noteOn(Channel &channel) {
	debugChannel(9, kDebugSound, "noteOn(%lu)", (unsigned long)(&channel - _channels));
	channel.regBx |= 0x20;
	writeOPL(0xB0 + _curChannel, channel.regBx);
	// The vibrato step is a fraction of the F-number, so the depth follows the pitch. With
	// F-number 308 and vibratoShift 4 the step is 308 >> 5 = 9.
	const int8 shift = (int8)(9 - channel.vibratoShift);
	const uint16 freq = ((channel.regBx << 8) | channel.regAx) & 0x3FF;
	channel.vibratoStep = (uint8)(shift >= 0 && shift < 16 ? freq >> shift : 0);
	channel.vibratoDelay = channel.vibratoDelayReload;
}

// Levels are attenuations: 0 is loudest, 0x3F quietest. The extra levels apply to the first
// operator only when it is heard directly; otherwise they would change the tone colour instead of
// the volume. The top two bits are key scaling and pass through.
uint8 AdlibDriver::calculateOpLevel1(Channel &channel) {
	int8 value = (int8)(channel.opLevel1 & 0x3F);
	if (channel.twoChan) {
		value = (int8)(value + channel.opExtraLevel1 + channel.opExtraLevel2 + channel.opExtraLevel3);
		value = (int8)CLIP<int>(value, 0, 0x3F);
	}
	return (uint8)(value | (channel.opLevel1 & 0xC0));
}

uint8 AdlibDriver::calculateOpLevel2(Channel &channel) {
	int8 value = (int8)(channel.opLevel2 & 0x3F);
	// The sum is cut to a signed byte, so an extra level of 0xF8 acts as -8 and makes the voice
	// louder. Level 0x8A with extras of 5 and 3 gives 0x0A + 8 = 0x12, and 0x92 with the top bits.
	value = (int8)(value + channel.opExtraLevel1 + channel.opExtraLevel2 + channel.opExtraLevel3);
	value = (int8)CLIP<int>(value, 0, 0x3F);
	return (uint8)(value | (channel.opLevel2 & 0xC0));
}

// Writes the levels again after an extra level changed. The registers are chosen by _curChannel,
// so a caller acting on another channel has to switch it first.
void AdlibDriver::adjustVolume(Channel &channel) {
	debugChannel(9, kDebugSound, "adjustVolume(%lu)", (unsigned long)(&channel - _channels));
	writeOPL(0x43 + kRegOffset[MIN(_curChannel, (int)kControlChannel)], calculateOpLevel2(channel));
	if (channel.twoChan)
		writeOPL(0x40 + kRegOffset[MIN(_curChannel, (int)kControlChannel)], calculateOpLevel1(channel));
	muteAtLevelZero(channel);
}

// The chip's largest attenuation (level 63) still sounds at about -47 dB:
// a voice whose heard operators were all turned down that far, by its
// instrument or by the programs' extra levels (a fade ends there), is muted
// in the chip instead so that it is silent. The registers keep the levels
// and the voice sounds again with the next louder level. The rhythm
// instruments share voices 6 to 8 and set their levels elsewhere, so those
// voices are never muted while the rhythm section is on.
void AdlibDriver::muteAtLevelZero(Channel &channel) {
	if (_curChannel >= kControlChannel)
		return;
	bool silent = (calculateOpLevel2(channel) & 0x3F) == 0x3F;
	if (channel.twoChan && (calculateOpLevel1(channel) & 0x3F) != 0x3F)
		silent = false;
	if (_rhythmSectionBits && _curChannel >= 6)
		silent = false;
	oplSetChannelMuted(_adlib, _curChannel, silent);
}

// Sets how many steps the note or rest lasts. With randomness 7 a duration of 12 becomes 12 to 19,
// and spacing2 keeps its earlier value.
void AdlibDriver::setupDuration(uint8 duration, Channel &channel) {
	debugChannel(9, kDebugSound, "setupDuration(%d, %lu)", duration, (unsigned long)(&channel - _channels));
	if (channel.durationRandomness) {
		channel.duration = (uint8)(duration + (nextRandom() & channel.durationRandomness));
		return;
	}
	if (channel.fractionalSpacing)
		channel.spacing2 = (uint8)((duration >> 3) * channel.fractionalSpacing);
	channel.duration = duration;
}

// Pitch slide. When slideTimer wraps, slideStep is added to the F-number, and the octave is
// changed when the number leaves its useful range.
void AdlibDriver::primaryEffect1(Channel &channel) {
	debugChannel(9, kDebugSound, "Calling primaryEffect1 (channel: %d)", _curChannel);
	const uint8 old = channel.slideTimer;
	channel.slideTimer = (uint8)(channel.slideTimer + channel.slideSpeed);
	if (channel.slideTimer >= old)
		return;
	int16 freq = (int16)(((channel.regBx & 0x03) << 8) | channel.regAx);
	uint8 octave = channel.regBx & 0x1C;
	const uint8 keyOn = channel.regBx & 0x20;
	freq = (int16)(freq + channel.slideStep);
	if (channel.slideStep >= 0) {
		// Halving the F-number and going up an octave keeps the pitch but leaves room to slide on:
		// 730 + 10 = 740 becomes 370 one octave higher. Downwards, 390 - 10 = 380 becomes 760 one
		// octave lower.
		if (freq >= 734) {
			freq = (int16)((uint16)freq >> 1);
			if (!(freq & 0x3FF))
				++freq;
			// The octave sits in bits 2 to 4, so 4 is one octave; the mask makes it wrap within 0
			// to 7.
			octave = (uint8)((octave + 4) & 0x1C);
		}
	} else {
		if (freq < 388) {
			freq = (int16)((uint16)freq << 1);
			if (!(freq & 0x3FF))
				--freq;
			octave = (uint8)((octave - 4) & 0x1C);
		}
	}
	freq &= 0x3FF;
	channel.regAx = freq & 0xFF;
	channel.regBx = (uint8)(keyOn | octave | ((freq >> 8) & 0x03));
	writeOPL(0xA0 + _curChannel, channel.regAx);
	writeOPL(0xB0 + _curChannel, channel.regBx);
}

// Vibrato. It waits vibratoDelay ticks after noteOn, then adds vibratoStep to the F-number at each
// wrap of the timer and turns around when the step count runs out.
void AdlibDriver::primaryEffect2(Channel &channel) {
	debugChannel(9, kDebugSound, "Calling primaryEffect2 (channel: %d)", _curChannel);
	if (channel.vibratoDelay) {
		--channel.vibratoDelay;
		return;
	}
	const uint8 old = channel.vibratoTimer;
	channel.vibratoTimer = (uint8)(channel.vibratoTimer + channel.vibratoSpeed);
	if (channel.vibratoTimer >= old)
		return;
	if (!--channel.vibratoSteps) {
		channel.vibratoStep = (uint16)-channel.vibratoStep;
		channel.vibratoSteps = channel.vibratoStepsReload;
	}
	const uint16 freq = (uint16)((((channel.regBx << 8) | channel.regAx) & 0x3FF) + channel.vibratoStep);
	channel.regAx = freq & 0xFF;
	channel.regBx = (uint8)((channel.regBx & 0xFC) | (freq >> 8));
	writeOPL(0xA0 + _curChannel, channel.regAx);
	writeOPL(0xB0 + _curChannel, channel.regBx);
}

// Steps through a table in the sound data and writes each byte to one operator register of the
// voice. The channel keeps an offset into the data, which is checked at each step.
void AdlibDriver::secondaryEffect1(Channel &channel) {
	debugChannel(9, kDebugSound, "Calling secondaryEffect1 (channel: %d)", _curChannel);
	const uint8 old = channel.secondaryEffectTimer;
	channel.secondaryEffectTimer = (uint8)(channel.secondaryEffectTimer + channel.secondaryEffectSpeed);
	if (channel.secondaryEffectTimer >= old)
		return;
	// Runs backwards and starts over at secondaryEffectSize, so the table has one byte more than
	// the size: with size 3 the order is 2, 1, 0, 3, 2.
	if (--channel.secondaryEffectPos < 0)
		channel.secondaryEffectPos = channel.secondaryEffectSize;
	const uint32 at = (uint32)channel.secondaryEffectData + (uint32)(int)channel.secondaryEffectPos;
	if (channel.secondaryEffectPos < 0 || at >= _soundDataSize) {
		warning("AdlibDriver: modulation table of channel %d outside the sound data", _curChannel);
		channel.secondaryEffect = 0;
		return;
	}
	writeOPL(channel.secondaryEffectRegbase + _curRegOffset, _soundData[at]);
}

// Opcodes.

int AdlibDriver::update_setRepeat(const uint8 *&, Channel &channel, uint8 value) {
	channel.repeatCounter = value;
	return 0;
}

// Ends a loop whose count update_setRepeat set: 3 jumps back twice and then falls through, so the
// body plays three times. The offset is signed, low byte first, and counts from the byte after it.
int AdlibDriver::update_checkRepeat(const uint8 *&dataptr, Channel &channel, uint8 value) {
	const int16 offset = (int16)(value | (*dataptr++ << 8));
	if (--channel.repeatCounter) {
		const uint8 *target = jumpTarget(dataptr, offset);
		if (!target)
			return badProgram(dataptr, channel, "a repeat jumps outside the sound data");
		dataptr = target;
	}
	return 0;
}

// Starts another sound straight away instead of through the queue, under the same priority rule as
// setupPrograms. The value 0xFF starts nothing.
int AdlibDriver::update_setupProgram(const uint8 *&, Channel &, uint8 value) {
	if (value == 0xFF)
		return 0;
	const uint8 *ptr = program(value, "update_setupProgram");
	if (!ptr)
		return 0;
	const uint8 chan = ptr[0];
	Channel &target = _channels[chan];
	if (target.priority <= ptr[1]) {
		_flags |= kStartPending;
		_flagTrigger = 1;
		const int savedChannel = _curChannel;
		_curChannel = chan;
		startProgram(target, ptr);
		_curChannel = savedChannel;
		_curRegOffset = kRegOffset[_curChannel];
	}
	return 0;
}

int AdlibDriver::update_setNoteSpacing(const uint8 *&, Channel &channel, uint8 value) {
	channel.spacing1 = value;
	return 0;
}

int AdlibDriver::update_jump(const uint8 *&dataptr, Channel &channel, uint8 value) {
	const int16 offset = (int16)(value | (*dataptr++ << 8));
	const uint8 *target = jumpTarget(dataptr, offset);
	if (!target)
		return badProgram(dataptr, channel, "a jump leaves the sound data");
	dataptr = target;
	// The lock acts from the next tick on: this program still runs to its next note, then waits
	// until executePrograms releases the channels of the mask.
	if (_syncJumpMask & (1 << (&channel - _channels)))
		channel.lock = 1;
	return 0;
}

int AdlibDriver::update_jumpToSubroutine(const uint8 *&dataptr, Channel &channel, uint8 value) {
	const int16 offset = (int16)(value | (*dataptr++ << 8));
	if (channel.dataptrStackPos >= ARRAYSIZE(channel.dataptrStack))
		return badProgram(dataptr, channel, "its subroutines nest deeper than four");
	const uint8 *target = jumpTarget(dataptr, offset);
	if (!target)
		return badProgram(dataptr, channel, "a subroutine call leaves the sound data");
	// dataptr is already past the operand here, so the return goes on with the opcode after the
	// call.
	channel.dataptrStack[channel.dataptrStackPos++] = dataptr;
	dataptr = target;
	return 0;
}

int AdlibDriver::update_returnFromSubroutine(const uint8 *&dataptr, Channel &channel, uint8) {
	if (!channel.dataptrStackPos)
		return badProgram(dataptr, channel, "it returns from no subroutine");
	dataptr = channel.dataptrStack[--channel.dataptrStackPos];
	return 0;
}

int AdlibDriver::update_setBaseOctave(const uint8 *&, Channel &channel, uint8 value) {
	channel.baseOctave = (int8)value;
	return 0;
}

int AdlibDriver::update_stopChannel(const uint8 *&dataptr, Channel &channel, uint8) {
	channel.priority = 0;
	if (_curChannel != kControlChannel)
		noteOff(channel);
	dataptr = 0;
	return 2;
}

// A result of 0 for a zero rest lets the program go on in the same tick; the other opcodes that
// set a duration do the same.
int AdlibDriver::update_playRest(const uint8 *&, Channel &channel, uint8 value) {
	setupDuration(value, channel);
	noteOff(channel);
	return value != 0;
}

int AdlibDriver::update_writeAdlib(const uint8 *&dataptr, Channel &, uint8 value) {
	writeOPL(value, *dataptr++);
	return 0;
}

// Changes the pitch without keying on, so a note already sounding moves to the new pitch with no
// new attack.
int AdlibDriver::update_setupNoteAndDuration(const uint8 *&dataptr, Channel &channel, uint8 value) {
	setupNote(value, channel, false);
	value = *dataptr++;
	setupDuration(value, channel);
	return value != 0;
}

int AdlibDriver::update_setBaseNote(const uint8 *&, Channel &channel, uint8 value) {
	channel.baseNote = (int8)value;
	return 0;
}

int AdlibDriver::update_setupSecondaryEffect1(const uint8 *&dataptr, Channel &channel, uint8 value) {
	channel.secondaryEffectTimer = channel.secondaryEffectSpeed = value;
	channel.secondaryEffectSize = channel.secondaryEffectPos = (int8)*dataptr++;
	channel.secondaryEffectRegbase = *dataptr++;
	// An offset from the start of the sound data, not a position relative to the program.
	channel.secondaryEffectData = READ_LE_UINT16(dataptr);
	dataptr += 2;
	channel.secondaryEffect = &AdlibDriver::secondaryEffect1;
	return 0;
}

int AdlibDriver::update_stopOtherChannel(const uint8 *&, Channel &, uint8 value) {
	if (value > kControlChannel) {
		warning("AdlibDriver: update_stopOtherChannel: no channel %d", value);
		return 0;
	}
	// Writes nothing to the chip; updateCallback38 is the opcode that also resets the stopped
	// channel's voice registers.
	Channel &other = _channels[value];
	other.duration = 0;
	other.priority = 0;
	other.dataptr = 0;
	return 0;
}

// Waits as long as the channel used by the given sound has a program, whichever sound that program
// came from. Stepping back over the opcode's two bytes makes it run again the next time.
int AdlibDriver::update_waitForEndOfProgram(const uint8 *&dataptr, Channel &, uint8 value) {
	const uint8 *ptr = program(value, "update_waitForEndOfProgram");
	if (!ptr || !_channels[ptr[0]].dataptr)
		return 0;
	dataptr -= 2;
	return 2;
}

int AdlibDriver::update_setupInstrument(const uint8 *&, Channel &channel, uint8 value) {
	const uint8 *ptr = instrument(value);
	if (ptr)
		setupInstrument(_curRegOffset, ptr, channel);
	return 0;
}

int AdlibDriver::update_setupPrimaryEffect1(const uint8 *&dataptr, Channel &channel, uint8 value) {
	channel.slideSpeed = value;
	// High byte first, unlike the jump offsets.
	channel.slideStep = (int16)((dataptr[0] << 8) | dataptr[1]);
	dataptr += 2;
	// Starting at 0xFF makes the first tick wrap for any speed but 0, so the slide begins at once.
	channel.slideTimer = 0xFF;
	channel.primaryEffect = &AdlibDriver::primaryEffect1;
	return 0;
}

int AdlibDriver::update_removePrimaryEffect1(const uint8 *&dataptr, Channel &channel, uint8) {
	// This opcode has no parameter, so the byte that executePrograms took as one is given back as
	// the next opcode.
	--dataptr;
	channel.primaryEffect = 0;
	channel.slideStep = 0;
	return 0;
}

int AdlibDriver::update_setBaseFreq(const uint8 *&, Channel &channel, uint8 value) {
	channel.baseFreq = value;
	return 0;
}

int AdlibDriver::update_setupPrimaryEffect2(const uint8 *&dataptr, Channel &channel, uint8 value) {
	channel.vibratoSpeed = value;
	channel.vibratoShift = *dataptr++;
	const uint8 steps = *dataptr++;
	// The first swing is half as long as the later ones, which centres the vibrato on the note.
	// With 4 the pitch takes 4 steps one way, then 8 back, then 8 forward again.
	channel.vibratoSteps = (uint8)(steps + 1);
	channel.vibratoStepsReload = (uint8)(steps * 2);
	channel.vibratoDelayReload = *dataptr++;
	channel.primaryEffect = &AdlibDriver::primaryEffect2;
	return 0;
}

int AdlibDriver::update_setPriority(const uint8 *&, Channel &channel, uint8 value) {
	channel.priority = value;
	return 0;
}

int AdlibDriver::updateCallback23(const uint8 *&, Channel &, uint8 value) {
	_unkValue1 = _unkValue2 = value >> 1;
	_callbackTimer = 0xFF;
	_unkValue4 = _unkValue5 = 0;
	return 0;
}

// Waits until the chosen bits of _unkValue4 have been clear and one of them is then set.
// _unkValue5 remembers that the clear phase was seen, so bits already set on arrival do not end
// the wait.
int AdlibDriver::updateCallback24(const uint8 *&dataptr, Channel &channel, uint8 value) {
	if (_unkValue5) {
		if (_unkValue4 & value) {
			_unkValue5 = 0;
			return 0;
		}
		++_unkValue5;
	} else if (!(value & _unkValue4)) {
		++_unkValue5;
	}
	dataptr -= 2;
	// Without this the duration would be 0 and the next step would wrap it to 255 instead of
	// repeating the opcode.
	channel.duration = 1;
	return 2;
}

int AdlibDriver::update_setExtraLevel1(const uint8 *&, Channel &channel, uint8 value) {
	channel.opExtraLevel1 = value;
	adjustVolume(channel);
	return 0;
}

int AdlibDriver::update_setupDuration(const uint8 *&, Channel &channel, uint8 value) {
	setupDuration(value, channel);
	return value != 0;
}

int AdlibDriver::update_playNote(const uint8 *&, Channel &channel, uint8 value) {
	setupDuration(value, channel);
	noteOn(channel);
	return value != 0;
}

int AdlibDriver::update_setFractionalNoteSpacing(const uint8 *&, Channel &channel, uint8 value) {
	channel.fractionalSpacing = value & 7;
	return 0;
}

int AdlibDriver::update_setTempo(const uint8 *&, Channel &, uint8 value) {
	_tempo = value;
	return 0;
}

int AdlibDriver::update_removeSecondaryEffect1(const uint8 *&dataptr, Channel &channel, uint8) {
	--dataptr;
	channel.secondaryEffect = 0;
	return 0;
}

int AdlibDriver::update_setChannelTempo(const uint8 *&, Channel &channel, uint8 value) {
	channel.tempo = value;
	return 0;
}

int AdlibDriver::update_setExtraLevel3(const uint8 *&, Channel &channel, uint8 value) {
	// Only stored: it is heard with the next opcode that writes the voice's levels.
	channel.opExtraLevel3 = value;
	return 0;
}

// Sets or adds to the extra level of another channel and applies it at once. _curChannel is
// switched meanwhile because adjustVolume takes its registers from it.
void AdlibDriver::setOtherExtraLevel2(uint8 chan, uint8 level, bool add, const char *who) {
	if (chan > kControlChannel) {
		warning("AdlibDriver: %s: no channel %d", who, chan);
		return;
	}
	const int savedChannel = _curChannel;
	_curChannel = chan;
	Channel &other = _channels[chan];
	other.opExtraLevel2 = (uint8)(add ? other.opExtraLevel2 + level : level);
	adjustVolume(other);
	_curChannel = savedChannel;
}

int AdlibDriver::update_setExtraLevel2(const uint8 *&dataptr, Channel &, uint8 value) {
	setOtherExtraLevel2(value, *dataptr++, false, "update_setExtraLevel2");
	return 0;
}

int AdlibDriver::update_changeExtraLevel2(const uint8 *&dataptr, Channel &, uint8 value) {
	setOtherExtraLevel2(value, *dataptr++, true, "update_changeExtraLevel2");
	return 0;
}

// Bit 7 of register 0xBD is the tremolo depth and bit 6 the vibrato depth. Both are kept in one
// variable so that changing one does not lose the other.
int AdlibDriver::update_setAMDepth(const uint8 *&, Channel &, uint8 value) {
	if (value & 1)
		_vibratoAndAMDepthBits |= 0x80;
	else
		_vibratoAndAMDepthBits &= 0x7F;
	writeOPL(0xBD, _vibratoAndAMDepthBits);
	return 0;
}

int AdlibDriver::update_setVibratoDepth(const uint8 *&, Channel &, uint8 value) {
	if (value & 1)
		_vibratoAndAMDepthBits |= 0x40;
	else
		_vibratoAndAMDepthBits &= 0xBF;
	writeOPL(0xBD, _vibratoAndAMDepthBits);
	return 0;
}

int AdlibDriver::update_changeExtraLevel1(const uint8 *&, Channel &channel, uint8 value) {
	channel.opExtraLevel1 = (uint8)(channel.opExtraLevel1 + value);
	adjustVolume(channel);
	return 0;
}

// Stops another channel, drops the extra level that initChannel would have kept, and silences its
// voice with the quietest second-operator level, the fastest release and the key off.
int AdlibDriver::updateCallback38(const uint8 *&, Channel &, uint8 value) {
	if (value > kControlChannel) {
		warning("AdlibDriver: updateCallback38: no channel %d", value);
		return 0;
	}
	const int savedChannel = _curChannel;
	_curChannel = value;
	Channel &other = _channels[value];
	other.dataptr = 0;
	other.opExtraLevel2 = 0;
	other.priority = 0;
	other.duration = 0;
	if (value != kControlChannel) {
		const uint8 offset = kRegOffset[value];
		writeOPL(0xC0 + value, 0x00);
		writeOPL(0x43 + offset, 0x3F);
		writeOPL(0x83 + offset, 0xFF);
		writeOPL(0xB0 + value, 0x00);
	}
	_curChannel = savedChannel;
	return 0;
}

// Shifts the pitch by a random amount within the mask, whose high byte comes first. regAx and
// regBx keep the plain pitch, so repeated calls scatter around it rather than drift away.
int AdlibDriver::updateCallback39(const uint8 *&dataptr, Channel &channel, uint8 value) {
	const uint16 mask = (uint16)((value << 8) | *dataptr++);
	uint16 freq = (uint16)(((channel.regBx & 0x1F) << 8) | channel.regAx);
	freq = (uint16)(freq + (nextRandom() & mask));
	if (channel.regBx & 0x20)
		freq |= 0x2000;
	writeOPL(0xA0 + _curChannel, freq & 0xFF);
	writeOPL(0xB0 + _curChannel, (freq >> 8) & 0xFF);
	return 0;
}

int AdlibDriver::update_removePrimaryEffect2(const uint8 *&dataptr, Channel &channel, uint8) {
	--dataptr;
	channel.primaryEffect = 0;
	return 0;
}

int AdlibDriver::updateCallback41(const uint8 *&, Channel &channel, uint8 value) {
	channel.pitchBend = (int8)value;
	setupNote(channel.rawNote, channel, true);
	return 0;
}

int AdlibDriver::update_resetToGlobalTempo(const uint8 *&dataptr, Channel &channel, uint8) {
	--dataptr;
	channel.tempo = _tempo;
	return 0;
}

int AdlibDriver::update_nop1(const uint8 *&dataptr, Channel &, uint8) {
	--dataptr;
	return 0;
}

int AdlibDriver::update_nop2(const uint8 *&dataptr, Channel &channel, uint8 value) {
	return update_nop1(dataptr, channel, value);
}

int AdlibDriver::update_setDurationRandomness(const uint8 *&, Channel &channel, uint8 value) {
	channel.durationRandomness = value;
	return 0;
}

int AdlibDriver::update_changeChannelTempo(const uint8 *&, Channel &channel, uint8 value) {
	const int tempo = channel.tempo + (int8)value;
	// The lower limit is 1 because a tempo of 0 would stop the program before it could reach
	// another opcode. 250 plus 10 gives 255.
	channel.tempo = (uint8)CLIP(tempo, 1, 255);
	return 0;
}

int AdlibDriver::updateCallback46(const uint8 *&dataptr, Channel &, uint8 value) {
	const LevelTables &t = levelTables();
	// Each entry selects two neighbours, so the list has one more item than there are valid
	// entries: entry 3 picks t.b and t.c.
	const uint8 *const list[6] = { t.a, t.b, t.a, t.b, t.c, t.b };
	const uint8 entry = *dataptr++;
	if (entry >= 5) {
		warning("AdlibDriver: updateCallback46: no tables at %d", entry);
		return 0;
	}
	_tablePtr1 = list[entry];
	_tablePtr2 = list[entry + 1];
	if (value == 2)
		writeOPL(0xA0, _tablePtr2[0]);
	return 0;
}

// Loads three instruments into voices 6 to 8 and remembers the levels of the five drums as their
// base. The calling channel's level fields serve as scratch space, so they hold the last
// instrument's levels afterwards.
int AdlibDriver::update_setupRhythmSection(const uint8 *&dataptr, Channel &channel, uint8 value) {
	const int savedChannel = _curChannel;
	const uint8 savedOffset = _curRegOffset;
	const uint8 instruments[3] = { value, dataptr[0], dataptr[1] };
	static const int kBase[3][2] = { { -1, 4 }, { 0, 3 }, { 2, 1 } };  // modulator, carrier instrument
	for (int i = 0; i < 3; ++i) {
		_curChannel = 6 + i;
		_curRegOffset = kRegOffset[6 + i];
		const uint8 *ptr = instrument(instruments[i]);
		if (ptr)
			setupInstrument(_curRegOffset, ptr, channel);
		// Voice 6 is the bass drum, of which only the second operator's level is kept. On voices 7
		// and 8 each operator is a drum of its own.
		if (kBase[i][0] >= 0)
			_rhythm[kBase[i][0]].base = channel.opLevel1;
		_rhythm[kBase[i][1]].base = channel.opLevel2;
	}
	dataptr += 2;
	for (int i = 0; i < 3; ++i) {
		// The pitches come as pairs, octave byte first. The mask keeps the octave's two lower
		// bits, the top of the F-number and the key bit.
		_channels[6 + i].regBx = *dataptr++ & 0x2F;
		writeOPL(0xB6 + i, _channels[6 + i].regBx);
		writeOPL(0xA6 + i, *dataptr++);
	}
	_rhythmSectionBits = 0x20;
	// setupInstrument may have muted these voices while the rhythm section still counted as off.
	for (int voice = 6; voice < kControlChannel; ++voice)
		oplSetChannelMuted(_adlib, voice, false);
	_curChannel = savedChannel;
	_curRegOffset = savedOffset;
	return 0;
}

int AdlibDriver::update_playRhythmSection(const uint8 *&, Channel &, uint8 value) {
	// A drum is struck when its bit goes from 0 to 1, so the bits are cleared first; otherwise a
	// drum already on would not sound again.
	writeOPL(0xBD, (_rhythmSectionBits & ~(value & 0x1F)) | 0x20);
	_rhythmSectionBits |= value & 0x1F;
	writeOPL(0xBD, _vibratoAndAMDepthBits | 0x20 | _rhythmSectionBits);
	return 0;
}

int AdlibDriver::update_removeRhythmSection(const uint8 *&dataptr, Channel &, uint8) {
	--dataptr;
	_rhythmSectionBits = 0;
	writeOPL(0xBD, _vibratoAndAMDepthBits);
	return 0;
}

void AdlibDriver::writeRhythmLevel(int instrument, int value) {
	writeOPL(kRhythmRegister[instrument], CLIP(value, 0, 0x3F));
}

// Each bit of value picks a drum in the order of kRhythmRegister: 0x11 is hi-hat and bass drum. A
// drum's level is the sum of base, adjust and extra, and this opcode replaces extra.
int AdlibDriver::updateCallback51(const uint8 *&dataptr, Channel &, uint8 value) {
	const uint8 extra = *dataptr++;
	for (int i = 0; i < 5; ++i)
		if (value & (1 << i)) {
			_rhythm[i].extra = extra;
			writeRhythmLevel(i, _rhythm[i].base + _rhythm[i].adjust + _rhythm[i].extra);
		}
	return 0;
}

int AdlibDriver::updateCallback52(const uint8 *&dataptr, Channel &, uint8 value) {
	const uint8 add = *dataptr++;
	for (int i = 0; i < 5; ++i)
		if (value & (1 << i)) {
			_rhythm[i].adjust = (uint8)CLIP(add + _rhythm[i].base + _rhythm[i].adjust + _rhythm[i].extra, 0, 0x3F);
			writeRhythmLevel(i, _rhythm[i].adjust);
		}
	return 0;
}

int AdlibDriver::updateCallback53(const uint8 *&dataptr, Channel &, uint8 value) {
	const uint8 adjust = *dataptr++;
	for (int i = 0; i < 5; ++i)
		if (value & (1 << i)) {
			_rhythm[i].adjust = adjust;
			writeRhythmLevel(i, _rhythm[i].base + _rhythm[i].adjust + _rhythm[i].extra);
		}
	return 0;
}

int AdlibDriver::update_setSoundTrigger(const uint8 *&, Channel &, uint8 value) {
	// SoundAdlibPC::process polls this value and starts the track it stands for.
	_soundTrigger = value;
	return 0;
}

int AdlibDriver::update_setTempoReset(const uint8 *&, Channel &channel, uint8 value) {
	// While this is not 0, executePrograms copies the global tempo to the channel in each tick, so
	// later tempo changes reach it too.
	channel.tempoReset = value;
	return 0;
}

int AdlibDriver::updateCallback56(const uint8 *&dataptr, Channel &, uint8) {
	// The operand is skipped, or it would be run as the next opcode.
	++dataptr;
	return 0;
}

} // End of namespace Kyra

namespace Kyra {

namespace {

// Indexed by the trigger value: trigger 1 starts track 4, 2 starts track 5 and 3 starts track 3. A
// 0 starts nothing.
const int kKyra1SoundTriggers[] = { 0, 4, 5, 3 };

enum {
	kTracksV1 = 120,
	kTracksV2 = 250
};

} // End of anonymous namespace

SoundAdlibPC::SoundAdlibPC(KyraEngine *engine, Audio::Mixer *mixer)
	: Sound(engine, mixer), _v2(engine->gameFlags().gameNumber == kGameKyra2), _soundDataPtr(0),
	  _sfxPlayingSound(-1), _soundFileLoaded(-1), _sfxPriority(0), _sfxFourthByteOfSong(0) {
	memset(_trackEntries, 0, sizeof(_trackEntries));
	_driver = new AdlibDriver(mixer, _v2);
	KYRA_ASSERT(_driver);
	if (_v2) {
		_numSoundTriggers = 0;
		_soundTriggers = 0;
	} else {
		_numSoundTriggers = ARRAYSIZE(kKyra1SoundTriggers);
		_soundTriggers = kKyra1SoundTriggers;
	}
}

SoundAdlibPC::~SoundAdlibPC() {
	// The driver goes first because its stream reads the sound block. It does not free the block
	// it holds at the end, so that is done here.
	delete _driver;
	delete[] _soundDataPtr;
}

bool SoundAdlibPC::init() {
	_driver->callback(AdlibDriver::kInitDriver);
	_driver->callback(AdlibDriver::kSetFlag, 4);
	return true;
}

void SoundAdlibPC::process() {
	const int trigger = _driver->callback(AdlibDriver::kGetSoundTrigger);
	if (trigger < _numSoundTriggers) {
		const int track = _soundTriggers[trigger];
		if (track)
			playTrack((uint8)track);
	} else {
		warning("Unknown sound trigger %d", trigger);
	}
}

// For track 4 of KYRA1B the mask 0x000F makes channels 0 to 3 wait for each other at their jumps.
// It is set before the start, and other tracks clear it.
void SoundAdlibPC::playTrack(uint8 track) {
	if (!_musicEnabled)
		return;
	const bool kyra1b = track == 4 && _soundFileLoaded >= 0 && Common::String(soundFilename((uint)_soundFileLoaded)).equalsIgnoreCase("KYRA1B");
	_driver->_syncJumpMask = kyra1b ? 0x000F : 0;
	play(track);
}

void SoundAdlibPC::haltTrack() {
	playSoundEffect(0);
	playSoundEffect(0);
}

void SoundAdlibPC::playSoundEffect(uint8 track) {
	if (!_sfxEnabled)
		return;
	play(track);
}

void SoundAdlibPC::beginFadeOut() {
	playSoundEffect(1);
}

void SoundAdlibPC::play(uint8 track) {
	// The second game's table has 250 tracks: the track numbers above
	// name no sound.
	if (_v2 && track >= kTracksV2)
		return;
	// The first game's table has one byte per track with 0xFF for none, the second's two bytes
	// with 0xFFFF for none.
	const int soundId = _v2 ? READ_LE_UINT16(_trackEntries + track * 2) : _trackEntries[track];
	if (soundId == (_v2 ? 0xFFFF : 0xFF) || !_soundDataPtr)
		return;

	// A start stays pending for two of the driver's callbacks; only an
	// audio thread that pulls the stream ends it, so without one nothing
	// is waited for.
	if (_mixer && _mixer->isReady()) {
		OSystem *system = _engine->system();
		// Setting no flag returns the current ones. Each call gives the lock back before the
		// delay, so the audio thread can run the ticks that end the wait.
		while (_driver->callback(AdlibDriver::kSetFlag, 0) & 8)
			system->delayMillis(10);
	}

	// Puts back the two bytes changed for the last effect. Without this an effect played again
	// would get softer and lose priority each time. It comes after the wait because a queued start
	// still has to read the lowered priority.
	if (_sfxPlayingSound != -1) {
		_driver->callback(AdlibDriver::kWriteByte, _sfxPlayingSound, 1, (int)_sfxPriority);
		_driver->callback(AdlibDriver::kWriteByte, _sfxPlayingSound, 3, (int)_sfxFourthByteOfSong);
		_sfxPlayingSound = -1;
	}

	const int chan = _driver->callback(AdlibDriver::kReadByte, soundId, 0);
	if (chan != 9) {
		_sfxPlayingSound = soundId;
		_sfxPriority = (uint8)_driver->callback(AdlibDriver::kReadByte, soundId, 1);
		_sfxFourthByteOfSong = (uint8)_driver->callback(AdlibDriver::kReadByte, soundId, 3);
		// A level is an attenuation, so the distance from 63 is scaled: 20 gives 43 * 255 >> 8 =
		// 42 and thus level 21. The priority drops likewise, from 200 to 199.
		const int level = 63 - ((((63 - _sfxFourthByteOfSong) * 255) >> 8) & 0xFF);
		const int priority = ((_sfxPriority * 255) >> 8) & 0xFF;
		_driver->callback(AdlibDriver::kWriteByte, soundId, 3, level);
		_driver->callback(AdlibDriver::kWriteByte, soundId, 1, priority);
	}
	_driver->callback(AdlibDriver::kStartSong, soundId);
}

void SoundAdlibPC::loadSoundFile(uint file) {
	// Loading the current file again does nothing, so its music plays on.
	if ((int)file == _soundFileLoaded)
		return;
	if (_soundDataPtr)
		haltTrack();

	const Common::String name = Common::String(soundFilename(file)) + ".ADL";
	uint32 size = 0;
	byte *data = _engine->resource()->fileData(name.c_str(), &size);
	if (!data) {
		warning("Couldn't find music file: '%s'", name.c_str());
		return;
	}
	// The track table comes first in the file and takes 500 bytes in the second game, which just
	// fills _trackEntries, or 120 in the first. The rest is the driver's sound data.
	const uint32 tableBytes = _v2 ? kTracksV2 * 2 : kTracksV1;
	// A file of only its track table loads with an empty sound block; a
	// shorter one would be read past its end.
	if (size < tableBytes) {
		warning("Music file '%s' holds no sound data", name.c_str());
		delete[] data;
		return;
	}

	playSoundEffect(0);
	playSoundEffect(0);
	_driver->callback(AdlibDriver::kStopChannels, -1);

	// In the first game's format the entries past 120 stay 0, so such track numbers lead to sound
	// 0.
	memset(_trackEntries, 0, sizeof(_trackEntries));
	memcpy(_trackEntries, data, tableBytes);
	const uint32 soundDataSize = size - tableBytes;
	_soundDataPtr = new uint8[soundDataSize];
	KYRA_ASSERT(_soundDataPtr);
	memcpy(_soundDataPtr, data + tableBytes, soundDataSize);
	delete[] data;

	// The driver frees the block it held; the last effect's bytes went
	// with it.
	_sfxPlayingSound = -1;
	// From here on the driver deletes this block when the next one arrives. The size has to be
	// passed as a uint32, the type the driver reads from its arguments.
	_driver->callback(AdlibDriver::kSetSoundData, _soundDataPtr, soundDataSize);
	// Set only after success, so a file that failed to load is tried again at the next request.
	_soundFileLoaded = (int)file;
}

} // End of namespace Kyra
