/*
 * Calls from the game enter through callback, which hands its arguments as a va_list to one of the
 * snd_ handlers. On the playing side readSamples runs the callback between stretches of samples;
 * there the channel programs are parsed, and their instructions reach the update_ handlers through
 * the parser table. The handlers move the program pointer and change the state of their Channel,
 * from which the note, level and effect methods derive register values for writeOPL. Both sides
 * share the channels and the sound data, hence the mutex.
 */
#ifndef KYRA_SOUND_ADLIB_H
#define KYRA_SOUND_ADLIB_H

// The AdLib sequencer: up to ten channel programs of the sound data run 72
// times a second inside the stream's readSamples and play the emulated OPL.
// The sound data comes from the game files and is checked as it is read: a
// program that leaves its data, overflows its return stack or loops
// without a note is stopped with a warning.

#include "common/mutex.h"
#include <stdarg.h>
#include "common/types.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"

// Only a pointer to it is kept, so users of this header don't need the emulator's own.
struct OplChip;

namespace Kyra {

class AdlibDriver : public Audio::AudioStream {
public:
	// Driver calls; the numbers are those of callback.
	enum {
		// Numbered from 0 without gaps, so kDriverCalls comes to 18 and sizes _driverCallTable. A
		// new call goes before it and needs a table entry at the same position; an entry missing
		// at the end would compile and leave a null function pointer.
		kRet0x100 = 0, kRet0x1983, kInitDriver, kDeinitDriver, kSetSoundData, kUnkOpcode1, kStartSong,
		kUnkOpcode2, kStopChannels, kReadByte, kWriteByte, kGetSoundTrigger, kUnkOpcode4, kDummy,
		kGetNullvar4, kSetNullvar3, kSetFlag, kClearFlag, kDriverCalls
	};

	AdlibDriver(Audio::Mixer *mixer, bool v2);
	~AdlibDriver() override;

	// kSetSoundData takes a byte block from new[] and its size (uint32); the
	// others take ints.
	int callback(int opcode, ...);

	int readSamples(int16 *buffer, const int numSamples) override;
	bool isStereo() const override { return false; }
	// Silence is not the end: the mixer goes on asking for samples while no program plays, so a
	// later song can start on the same stream.
	bool endOfData() const override { return false; }
	int getRate() const override { return _rate; }

	// Channels of the sync jump; set by the owner without the lock.
	uint16 _syncJumpMask;

	// The field order matters: whatever stands before dataptr survives a channel reset, so a new
	// field has to go on the side that suits it.
	struct Channel {
		uint8 lock;
		// May be set by another channel through setOtherExtraLevel2, and so outlasts the start of
		// a new program here.
		uint8 opExtraLevel2;
		// Everything from here on is cleared by a channel reset.
		const uint8 *dataptr;
		uint8 duration;
		// The only repeat count of the channel, so a repeat inside another would overwrite the
		// outer count.
		uint8 repeatCounter;
		int8 baseOctave;
		uint8 priority;
		uint8 dataptrStackPos;
		// Return addresses inside the sound data, dataptrStackPos telling how many are in use.
		// Subroutines nest four deep at most; a fifth has no slot.
		const uint8 *dataptrStack[4];
		int8 baseNote;
		uint8 slideSpeed, slideTimer;
		int16 slideStep;
		uint16 vibratoStep;
		uint8 vibratoShift;
		uint8 vibratoSteps, vibratoStepsReload;
		uint8 vibratoDelayReload;
		uint8 vibratoSpeed, vibratoTimer;
		uint8 vibratoDelay;
		uint8 opExtraLevel1;
		uint8 spacing2;
		uint8 baseFreq;
		uint8 tempo;
		uint8 position;
		// Copies of the OPL's pitch registers, which can't be read back. The low byte of the
		// 10-bit frequency goes to Ax; Bx takes its top two bits, the octave from bit 2 and key-on
		// in bit 5. Frequency 0x244 in octave 4 with the key on gives 0x44 and 0x32.
		uint8 regAx;
		uint8 regBx;
		// One slot each, so a channel has at most one primary and one secondary effect. A reset
		// leaves both null, which must be tested before calling through them.
		void (AdlibDriver::*primaryEffect)(Channel &);
		void (AdlibDriver::*secondaryEffect)(Channel &);
		uint8 fractionalSpacing;
		// On the OPL a level is an attenuation in the low six bits: 0 is loudest, 63 softest. The
		// upper two bits are key scaling and must not be touched by level sums.
		uint8 opLevel1, opLevel2;
		uint8 opExtraLevel3;
		uint8 twoChan;
		uint8 spacing1;
		uint8 durationRandomness;
		uint8 secondaryEffectSpeed, secondaryEffectTimer;
		int8 secondaryEffectSize, secondaryEffectPos;
		uint8 secondaryEffectRegbase;
		uint16 secondaryEffectData;
		uint8 tempoReset;
		uint8 rawNote;
		int8 pitchBend;
	};

	// For tests and the debugger: read without the lock.
	const Channel &channel(int n) const { return _channels[n]; }
	uint8 tempo() const { return _tempo; }
	int samplesTillCallback() const { return _samplesTillCallback; }
	// The callback itself, as readSamples runs it.
	void runCallback();
	// Every register write also lands here, for tests.
	uint8 reg(int r) const { return _regs[r & 0xFF]; }
	// Not const: a call moves the generator on, so a test that calls it changes the random values
	// the programs get afterwards.
	uint16 nextRandom();

	// dataptr is a reference, so a handler steps over its operands or jumps by changing it, and
	// parsing goes on from there. value is the parameter byte, already read. The result steers the
	// parser; 2 is what badProgram gives for a stopped channel.
	typedef int (AdlibDriver::*OpcodeProc)(const uint8 *&dataptr, Channel &channel, uint8 value);

private:
	struct Rhythm {
		uint8 base, adjust, extra;
	};

	// Writes must go through here and not straight to the chip, or _regs would stop matching it.
	void writeOPL(int reg, int val);
	void resetAdlibState();
	void initChannel(Channel &channel);
	void noteOff(Channel &channel);
	void unkOutput2(uint8 num);
	void setupPrograms();
	void executePrograms();
	void setupNote(uint8 rawNote, Channel &channel, bool flag);
	// dataptr is the instrument's data, passed by value, so reading it leaves the channel's
	// program where it was.
	void setupInstrument(uint8 regOffset, const uint8 *dataptr, Channel &channel);
	// The OPL starts an envelope when key-on goes from 0 to 1, so a note still held needs noteOff
	// first to be struck again.
	void noteOn(Channel &channel);
	void adjustVolume(Channel &channel);
	void muteAtLevelZero(Channel &channel);
	uint8 calculateOpLevel1(Channel &channel);
	uint8 calculateOpLevel2(Channel &channel);
	void setupDuration(uint8 duration, Channel &channel);
	void primaryEffect1(Channel &channel);
	void primaryEffect2(Channel &channel);
	void secondaryEffect1(Channel &channel);
	void startProgram(Channel &channel, const uint8 *program);
	void writeRhythmLevel(int instrument, int value);
	// Extra level 2 of another channel, set or added to, and its volume.
	void setOtherExtraLevel2(uint8 chan, uint8 level, bool add, const char *who);

	// The program of a sound id, null (with a warning) when the data holds
	// none or it names no channel.
	const uint8 *program(int soundId, const char *who);
	const uint8 *instrument(int instrumentId);
	// The whole range has to fit: in a block of 100 bytes, offset 98 passes for 2 bytes but not
	// for 3.
	bool inData(const uint8 *ptr, uint32 bytes) const;
	// Where a jump by offset from lands, null outside the sound data.
	const uint8 *jumpTarget(const uint8 *from, int offset) const;
	// Stops the channel with a warning; result 2.
	int badProgram(const uint8 *&dataptr, Channel &channel, const char *what);

	// The list is callback's own, passed by reference. Small arguments are promoted to int in a
	// variadic call, so handlers must fetch them as int, never as uint8.
	int snd_ret0x100(va_list &list);
	int snd_ret0x1983(va_list &list);
	int snd_initDriver(va_list &list);
	int snd_deinitDriver(va_list &list);
	int snd_setSoundData(va_list &list);
	int snd_unkOpcode1(va_list &list);
	int snd_startSong(va_list &list);
	int snd_unkOpcode2(va_list &list);
	// Serves kStopChannels, despite the different name.
	int snd_unkOpcode3(va_list &list);
	int snd_readByte(va_list &list);
	int snd_writeByte(va_list &list);
	int snd_getSoundTrigger(va_list &list);
	int snd_unkOpcode4(va_list &list);
	int snd_dummy(va_list &list);
	int snd_getNullvar4(va_list &list);
	int snd_setNullvar3(va_list &list);
	int snd_setFlag(va_list &list);
	int snd_clearFlag(va_list &list);

	int update_setRepeat(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_checkRepeat(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setupProgram(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setNoteSpacing(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_jump(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_jumpToSubroutine(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_returnFromSubroutine(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setBaseOctave(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_stopChannel(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_playRest(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_writeAdlib(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setupNoteAndDuration(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setBaseNote(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setupSecondaryEffect1(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_stopOtherChannel(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_waitForEndOfProgram(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setupInstrument(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setupPrimaryEffect1(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_removePrimaryEffect1(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setBaseFreq(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setupPrimaryEffect2(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setPriority(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback23(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback24(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setExtraLevel1(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setupDuration(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_playNote(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setFractionalNoteSpacing(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setTempo(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_removeSecondaryEffect1(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setChannelTempo(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setExtraLevel3(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setExtraLevel2(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_changeExtraLevel2(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setAMDepth(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setVibratoDepth(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_changeExtraLevel1(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback38(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback39(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_removePrimaryEffect2(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback41(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_resetToGlobalTempo(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_nop1(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_nop2(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setDurationRandomness(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_changeChannelTempo(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback46(const uint8 *&dataptr, Channel &channel, uint8 value);
	// The OPL's rhythm mode takes over voices 6 to 8, which can't play ordinary notes until it is
	// switched off.
	int update_setupRhythmSection(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_playRhythmSection(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_removeRhythmSection(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback51(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback52(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback53(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setSoundTrigger(const uint8 *&dataptr, Channel &channel, uint8 value);
	int update_setTempoReset(const uint8 *&dataptr, Channel &channel, uint8 value);
	int updateCallback56(const uint8 *&dataptr, Channel &channel, uint8 value);

	// With operands the parser can check that an instruction lies within the data before its
	// handler reads it. An entry with operands 1 describes three bytes: opcode, parameter and one
	// more.
	struct ParserOpcode {
		OpcodeProc function;
		const char *name;
		uint8 operands;  // bytes after the parameter
	};
	static const ParserOpcode _parserOpcodeTable[75];

	struct DriverCall {
		int (AdlibDriver::*function)(va_list &);
		const char *name;
	};
	static const DriverCall _driverCallTable[kDriverCalls];

	int _rate;
	// The rate rarely divides by 72, so the remainder is carried along. At 44100 Hz a callback is
	// due after 612 samples with 36 left over; two such remainders make 72, so every second gap is
	// 613 samples and the tempo doesn't drift.
	int _samplesPerCallback, _samplesPerCallbackRemainder;
	int _samplesTillCallback, _samplesTillCallbackRemainder;
	int _lastProcessed;
	int8 _flagTrigger;
	int _curChannel;
	uint8 _soundTrigger;
	int _soundsPlaying;
	uint16 _rnd;
	uint8 _unkValue1, _unkValue2, _callbackTimer, _unkValue4, _unkValue5;
	// One entry for each drum of the OPL's rhythm mode, so an instrument number must stay within 0
	// to 4.
	Rhythm _rhythm[5];
	int _flags;
	OplChip *_adlib;
	// Comes from new[], so it is released with delete[]. Channel programs and their return
	// addresses point into it and must not be used after it is replaced.
	uint8 *_soundData;
	uint32 _soundDataSize;
	uint8 _soundIdTable[16];
	// An OPL with 256 registers has nine voices, 0 to 8, so the last channel has none of its own.
	// channel() doesn't check its index.
	Channel _channels[10];
	// These bits and _rhythmSectionBits share register 0xBD. Kept apart, one can change without
	// losing the other: 0xC0 and 0x31 are written as 0xF1.
	uint8 _vibratoAndAMDepthBits;
	uint8 _rhythmSectionBits;
	// Operator registers don't follow the voice number evenly: voices 0 to 8 start at 0, 1, 2, 8,
	// 9, 10, 16, 17 and 18. It belongs to _curChannel, so code that turns to another channel must
	// switch both and put both back.
	uint8 _curRegOffset;
	uint8 _tempo;
	const uint8 *_tablePtr1, *_tablePtr2;
	// reg() masks its index, so 0x1BD reads entry 0xBD and no index leaves the array.
	uint8 _regs[256];
	Common::Mutex _mutex;
	Audio::Mixer *_mixer;
	// The mixer may call readSamples until this handle is stopped, so that has to come before the
	// chip and the sound data are freed.
	Audio::SoundHandle _soundHandle;
	bool _v2;
};

} // End of namespace Kyra

#endif
