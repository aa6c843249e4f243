#ifndef SOUND_FMOPL_H
#define SOUND_FMOPL_H

// A software model of the two-operator FM chip of the AdLib card: 9
// channels, the rhythm mode with five percussion voices, four waveforms,
// tremolo and vibrato, key scaling, and the chip's register interface.
// Callers write registers as they would write the card's ports and pull
// signed 16-bit mono samples at their own output rate.
//
// The tables are shared by every chip, and so is per-sample scratch: no two
// generations may run at once and a register write must not overlap a
// generation of the same chip. The mixer's single audio thread keeps
// generations apart; callers serialise their register writes with it.

#include "common/types.h"

struct OplChip;

enum OplChipType {
	OPL_TYPE_WAVESEL = 0x01,  // waveform selection available
	OPL_TYPE_YM3812 = OPL_TYPE_WAVESEL
};

// The emulation qualities, set by "FM_high_quality" and "FM_medium_quality".
enum OplQuality {
	kOplQualityLow = 0,
	kOplQualityMedium = 1,
	kOplQualityHigh = 2
};

// A YM3812 at 3579545 Hz producing samples at rate Hz, in the quality the
// configuration asks for; null when memory runs out. While any chip lives
// the shared tables stay in the quality they were built for.
OplChip *createAdlibOPL(int rate);

// The quality the configuration selects now.
OplQuality oplConfiguredQuality();
// The quality of the shared tables (the configured one when no chip lives).
OplQuality oplCurrentQuality();

// Sets the envelope resolution: 2^envelopeBits counter units a level step,
// envelopeEntries steps over 96 dB.
void oplBuildTables(int envelopeBits, int envelopeEntries);

OplChip *oplCreate(int type, int clock, int rate);
void oplDestroy(OplChip *chip);
void oplReset(OplChip *chip);

// register 0..0xFF, value 0..0xFF.
void oplWriteRegister(OplChip *chip, int reg, int value);
// Even port: address latch; odd port: data. Returns the IRQ bit.
int oplWritePort(OplChip *chip, int port, int value);
unsigned char oplReadPort(OplChip *chip, int port);
// Mutes or unmutes channel 0..8 (others are ignored) without touching its
// registers: a muted channel goes on exactly as before, envelopes and phases
// moving, but adds nothing to the samples. The chip's largest attenuation
// is not silence; a caller that needs silence (a volume of 0) mutes. A
// reset unmutes every channel.
void oplSetChannelMuted(OplChip *chip, int channel, bool muted);
// Marks timer 0 or 1 as overflowed; returns the IRQ bit.
int oplTimerExpired(OplChip *chip, int timer);

// Writes (does not mix) length mono samples.
void oplGenerate(OplChip *chip, int16 *buffer, int length);

#endif
