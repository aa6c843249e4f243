/*
 * Turns register writes into the state of channels with two operators each, and that state into
 * samples. oplWriteRegister decodes a register into levels, rates and phase steps worked out
 * ahead, so the sample loop does little beyond adding and looking up. oplGenerate then steps both
 * low-frequency oscillators, runs each sounding channel's operators through stepEnvelope and
 * operatorOutput, adds the drums in rhythm mode, and clips the sum. The resolution must be set by
 * oplBuildTables before the first oplCreate allocates the shared tables; chips hold pointers into
 * those tables, which are counted by user and freed with the last one.
 */
#include "sound/fmopl.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/random.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

// Envelope scale: one level step is 2^B counter units; the attack runs from
// 0 to D, decay and release from D to the off point O. N and D are powers of
// two, so (counter & D) is non-zero exactly in the decay region [D, 2D).
static int s_envBits = 8;          // B
static int s_envEntries = 128;     // N
static int s_envDecayStart = 128 << 8;  // D
static int s_envOff = 256 << 8;         // O
static double s_levelStep = 0.75;  // S, dB per level step
static OplQuality s_tableQuality = kOplQualityLow;

// Four runs of N entries: falling positive amplitudes, zeros, the negated amplitudes, zeros again.
// A waveform reference lies at most N - 1 into its half and a sounding attenuation is below N - 1,
// so their sum never leaves that half.
static int *s_levelTable = 0;      // 4N
static int **s_sineTable = 0;      // 4 rows of 2048 references into s_levelTable
static int *s_envelopeCurve = 0;   // 2N + 1
static int *s_tremoloTable = 0;    // 2 x 512
static int *s_vibratoTable = 0;    // 2 x 512
static uint32 s_keyScaleLevelTable[128];
static int s_sustainLevelTable[16];
static int s_zeroRateTable[16];
static int s_tableUsers = 0;

// Shared per-sample scratch.
static int s_outputSum;
// Input to operator 2's phase. Operator 1 reaches it through op1Out, so it must be cleared before
// each channel.
static int s_modulation;
static int s_tremoloValue;
static int s_vibratoValue;

static Common::RandomSource s_noiseSource;

// Release is 0, so a chip fresh from calloc counts as already released and a key-off does nothing
// to it.
enum {
	kEnvRelease = 0,
	kEnvDecay = 1,
	kEnvAttack = 2
};

// Level fields count level steps, while the env fields and the three steps count envelope counter
// units. The rate pointers select a row by register value and rateKey picks the entry in it; the
// chosen entries are cached in attackStep, decayStep and releaseStep.
struct OplOperator {
	int totalLevel;
	int effectiveLevel;
	uint8 keyScaleRateShift;
	const int *attackRates;
	const int *decayRates;
	int sustainLevel;
	const int *releaseRates;
	uint8 keyScaleLevelShift;
	uint8 rateKey;
	uint32 multiplier;
	uint32 phase;
	uint32 phaseStep;
	uint8 sustained;
	uint8 envPhase;
	int envCounter;
	// Counter value at which stepEnvelope leaves the current phase.
	int envEnd;
	int envStep;
	int attackStep, decayStep, releaseStep;
	uint8 tremolo;
	uint8 vibrato;
	int **waveform;
};

// Pitch, key state and routing shared by two operators: op[0] can modulate op[1] or itself.
struct OplChannel {
	OplOperator op[2];
	uint8 connection;
	uint8 feedbackShift;
	// Points to s_modulation or s_outputSum, so the sample loop needs no test of the connection.
	int *op1Out;
	int *op2Out;
	int op1History[2];
	// 13 bits: block in bits 10 to 12, F-number in bits 0 to 9.
	uint32 blockFnum;
	uint8 keyCode;
	uint32 frequencyStepBase;
	uint32 keyScaleLevelBase;
	uint8 keyOn;
	// Set by the caller, not a register: the channel runs on (envelopes and
	// phases move) but adds nothing to the output.
	bool muted;
};

struct OplChip {
	uint8 type;
	int clock;
	int rate;
	double frequencyBase;
	double timerBase;
	uint8 address;
	uint8 status;
	uint8 statusMask;
	uint32 mode;
	int timerCount[2];
	uint8 timerEnable[2];
	OplChannel *channels;
	int channelCount;
	uint8 rhythm;
	// The highest row starts at 4 * 15 = 60 and the rate key adds up to 15, hence 76 entries.
	int attackTable[76];
	int decayTable[76];
	uint32 frequencyTable[1024];
	const int *tremoloRow;
	const int *vibratoRow;
	uint32 tremoloCounter;
	uint32 tremoloStep;
	uint32 vibratoCounter;
	uint32 vibratoStep;
	uint8 waveSelect;
	OplChannel channelStore[9];
};

// Low 5 bits of an operator register to the operator number (channel * 2 +
// operator); -1 where no operator sits.
static const int8 kOperatorMap[32] = {
	0, 2, 4, 1, 3, 5, -1, -1, 6, 8, 10, 7, 9, 11, -1, -1,
	12, 14, 16, 13, 15, 17, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1
};

// Twice the chip's frequency multiple.
static const uint32 kMultipleTable[16] = {1, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 20, 24, 24, 30, 30};

// Key-scale attenuation in dB at block 7 by the top four F-number bits.
static const double kKeyScaleLevelDb[16] = {
	0.0, 9.0, 12.0, 13.875, 15.0, 16.125, 16.875, 17.625,
	18.0, 18.75, 19.125, 19.5, 19.875, 20.25, 20.625, 21.0
};

// Also runs after a partly failed allocation; clearing the pointers makes a second call harmless.
static void freeTables() {
	free(s_levelTable);
	free(s_sineTable);
	free(s_envelopeCurve);
	free(s_tremoloTable);
	free(s_vibratoTable);
	s_levelTable = 0;
	s_sineTable = 0;
	s_envelopeCurve = 0;
	s_tremoloTable = 0;
	s_vibratoTable = 0;
}

static bool buildSharedTables() {
	const int n = s_envEntries;
	const double step = s_levelStep;

	s_levelTable = (int *)malloc(sizeof(int) * 4 * n);
	s_sineTable = (int **)malloc(sizeof(int *) * 4 * 2048);
	s_envelopeCurve = (int *)malloc(sizeof(int) * (2 * n + 1));
	s_tremoloTable = (int *)malloc(sizeof(int) * 1024);
	s_vibratoTable = (int *)malloc(sizeof(int) * 1024);
	if (!s_levelTable || !s_sineTable || !s_envelopeCurve || !s_tremoloTable || !s_vibratoTable) {
		freeTables();
		return false;
	}

	// Entry t is the full amplitude lowered by t steps. With 0.75 dB steps, entry 8 is 6 dB down,
	// about half of 67108863. From N - 1 on the value is exactly 0.
	for (int t = 0; t < n - 1; ++t)
		s_levelTable[t] = (int)(67108863.0 / pow(10.0, (step * t) / 20.0));
	for (int t = n - 1; t < 2 * n; ++t)
		s_levelTable[t] = 0;
	for (int t = 0; t < 2 * n; ++t)
		s_levelTable[2 * n + t] = -s_levelTable[t];

	int **sine = s_sineTable;
	sine[0] = sine[1024] = &s_levelTable[n - 1];
	// Stores each sine value as a reference to the level that has its attenuation. Adding an
	// envelope value to that reference then multiplies the two amplitudes, since decibels add. One
	// quarter wave fills all four: s = 512 has a sine of 1, so j = 0, the loudest entry.
	for (int s = 1; s <= 512; ++s) {
		const double a = sin((s * 2.0 * M_PI) * (1.0 / 2048.0));
		int j = (int)(20.0 * log10(1.0 / a) / step);
		if (j > n - 1)
			j = n - 1;
		sine[s] = sine[1024 - s] = &s_levelTable[j];
		sine[1024 + s] = sine[2048 - s] = &s_levelTable[2 * n + j];
	}
	// The other three waveforms come from the sine: its positive half followed by silence, its
	// positive half repeated, and the rising quarter of that half alternating with silence. Entry
	// N serves as silence because N plus any sounding attenuation still falls among the zeros.
	for (int s = 0; s < 2048; ++s) {
		sine[2048 + s] = (s < 1024) ? sine[s] : &s_levelTable[n];
		sine[4096 + s] = sine[s % 1024];
		sine[6144 + s] = ((s / 512) & 1) ? &s_levelTable[n] : sine[4096 + s];
	}

	// Maps the counter's level part to attenuation. The attack half falls along an eighth power,
	// from 120 at i = 0 to 0 at i = 127 when N is 128; the decay half rises one step per entry.
	for (int i = 0; i < n; ++i) {
		s_envelopeCurve[i] = (int)(pow((double)(n - 1 - i) / n, 8.0) * n);
		s_envelopeCurve[n + i] = i;
	}
	// The off point itself is index 2N, which needs this extra entry. N - 1 is silent whatever the
	// operator's own level.
	s_envelopeCurve[2 * n] = n - 1;

	// Tremolo depths of 1 dB and 4.8 dB in level steps, never negative. At 0.75 dB a step the deep
	// row runs from 0 to 6.
	for (int i = 0; i < 512; ++i) {
		const double p = (sin((i * 2.0 * M_PI) * (1.0 / 512.0)) + 1.0) * 0.5;
		s_tremoloTable[i] = (int)(p * (1.0 / step));
		s_tremoloTable[512 + i] = (int)(p * (4.8 / step));
	}
	// Factors scaled by 256, which advancePhase divides out again. The shallow row spans 254 to
	// 257, the deep one 253 to 258.
	for (int i = 0; i < 512; ++i) {
		const double p = sin((i * 2.0 * M_PI) * (1.0 / 512.0)) * 15.36;
		s_vibratoTable[i] = (int)(p * 0.07 + 256.0);
		s_vibratoTable[512 + i] = (int)(p * 0.14 + 256.0);
	}
	return true;
}

// Changes only the scale and the two tables held in static arrays. The allocated tables are sized
// from these values in buildSharedTables, so a call while a chip lives would leave them out of
// step.
void oplBuildTables(int envelopeBits, int envelopeEntries) {
	s_envBits = envelopeBits;
	s_envEntries = envelopeEntries;
	s_envDecayStart = envelopeEntries << envelopeBits;
	s_envOff = (2 * envelopeEntries) << envelopeBits;
	s_levelStep = 96.0 / envelopeEntries;

	for (int block = 0; block < 8; ++block) {
		for (int f = 0; f < 16; ++f) {
			double db = kKeyScaleLevelDb[f] - 3.0 * (7 - block);
			if (db < 0)
				db = 0;
			// Stored in half level steps so that a shift alone selects the slope. Block 7 with f =
			// 15 gives 21 / 0.375 = 56 at 0.75 dB a step; shifted by 1 that is 28 steps, again 21
			// dB.
			s_keyScaleLevelTable[block * 16 + f] = (uint32)(db / (s_levelStep * 0.5));
		}
	}
	for (int i = 0; i < 16; ++i) {
		// Sustain moves in 3 dB steps, except that the last value jumps to 93 dB. With 8 bits and
		// 0.75 dB steps each 3 dB is 1024 units, so i = 1 gives 32768 + 1024 = 33792. Even i = 15
		// stays below the off point.
		const int level = (i < 15) ? i : 31;
		s_sustainLevelTable[i] = (int)(level * ((double)(1 << envelopeBits) * (3.0 / s_levelStep))) + s_envDecayStart;
	}
}

// High quality wins when both settings are on.
OplQuality oplConfiguredQuality() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (conf.hasKey("FM_high_quality") && conf.getBool("FM_high_quality"))
		return kOplQualityHigh;
	if (conf.hasKey("FM_medium_quality") && conf.getBool("FM_medium_quality"))
		return kOplQualityMedium;
	return kOplQualityLow;
}

OplQuality oplCurrentQuality() {
	return s_tableUsers > 0 ? s_tableQuality : oplConfiguredQuality();
}

OplChip *createAdlibOPL(int rate) {
	// Tables sized for one quality stay in use while any chip lives: a chip
	// made meanwhile shares that quality instead of indexing past them.
	if (s_tableUsers == 0) {
		s_tableQuality = oplConfiguredQuality();
		switch (s_tableQuality) {
		case kOplQualityHigh:
			oplBuildTables(16, 4096);
			break;
		case kOplQualityMedium:
			oplBuildTables(8, 1024);
			break;
		default:
			oplBuildTables(8, 128);
			break;
		}
	}
	return oplCreate(OPL_TYPE_YM3812, 3579545, rate);
}

// An envelope step no larger than limit. A step of limit or more ends any
// envelope phase within one sample already, so the smaller step changes
// nothing but keeps the counter from overflowing at very low output rates.
static int envelopeStep(double step, int limit) {
	// The comparison is made in floating point because converting a double too large for int is
	// undefined.
	return step < (double)limit ? (int)step : limit;
}

// An LFO step per sample, taken modulo 2^32 like the counter it is added to.
static uint32 lfoStep(double step) {
	return (uint32)fmod(step, 4294967296.0);
}

OplChip *oplCreate(int type, int clock, int rate) {
	if (rate < 0) {
		warning("OPL: cannot run at %d Hz; the chip stays silent", rate);
		rate = 0;
	}
	// The first user builds the tables; a failed build gives the count back, so a later call tries
	// again.
	if (s_tableUsers++ == 0) {
		if (!buildSharedTables()) {
			--s_tableUsers;
			return 0;
		}
	}

	// The zero fill matters: oplReset finds unset rate rows by their null pointers, and a
	// blockFnum of 0 already agrees with a zero key code and zero step base.
	OplChip *chip = (OplChip *)calloc(1, sizeof(OplChip));
	if (!chip) {
		// No chip uses the tables: give the count back so they can go.
		if (--s_tableUsers == 0)
			freeTables();
		return 0;
	}

	chip->type = (uint8)type;
	chip->clock = clock;
	chip->rate = rate;
	chip->channels = chip->channelStore;
	chip->channelCount = 9;
	// Ratio of the chip's own sample rate, clock / 72, to the output rate: 3579545 Hz gives about
	// 49716 Hz, so at 44100 Hz the ratio is about 1.127. A rate of 0 gives 0, which avoids the
	// division and leaves every phase step at 0.
	chip->frequencyBase = rate ? ((double)clock / rate) / 72.0 : 0.0;
	chip->timerBase = 1.0 / ((double)clock / 72.0);

	const double envRange = (double)(s_envEntries << s_envBits);
	for (int i = 0; i < 4; ++i)
		chip->attackTable[i] = chip->decayTable[i] = 0;
	// The upper bits of the index double the speed and the low two add quarters. For i = 22 that
	// is 1.5 * 2^4 = 24 times the base. The first four entries stay 0, so such an envelope stands
	// still.
	for (int i = 4; i <= 60; ++i) {
		const double r = chip->frequencyBase * (i < 60 ? 1.0 + (i & 3) * 0.25 : 1.0) * (double)(1 << ((i >> 2) - 1)) *
		                 envRange;
		chip->attackTable[i] = envelopeStep(r / 141280.0, s_envDecayStart);
		chip->decayTable[i] = envelopeStep(r / 1956000.0, s_envOff);
	}
	// The fastest attacks go to D - 1 rather than D: the first sample still belongs to the attack,
	// at curve value 0, and the second one ends it.
	for (int i = 60; i < 76; ++i) {
		chip->attackTable[i] = s_envDecayStart - 1;
		chip->decayTable[i] = chip->decayTable[60];
	}

	for (int f = 0; f < 1024; ++f) {
		// Only rates of a few Hz give steps past 32 bits; they alias anyway.
		const double step = f * chip->frequencyBase * 16 * 128 * 0.5;
		// Phase step for block 7 at half the frequency multiple; one waveform cycle is 2^24 phase
		// units. F-number 577 in block 4 is shifted right by 3 and multiplied by 2 for multiple 1,
		// which sounds at about 438 Hz.
		chip->frequencyTable[f] = step < 4294967295.0 ? (uint32)step : 0xFFFFFFFFu;
	}

	chip->tremoloRow = s_tremoloTable;
	chip->vibratoRow = s_vibratoTable;
	if (rate) {
		// A full turn of the 32-bit counter is one cycle, here 3.7 Hz for tremolo and 6.4 Hz for
		// vibrato at a 3.6 MHz clock, scaled with the real clock.
		chip->tremoloStep = lfoStep((4294967296.0 / rate) * 3.7 * ((double)clock / 3600000.0));
		chip->vibratoStep = lfoStep((4294967296.0 / rate) * 6.4 * ((double)clock / 3600000.0));
	}

	oplReset(chip);
	return chip;
}

void oplDestroy(OplChip *chip) {
	free(chip);
	if (s_tableUsers > 0)
		--s_tableUsers;
	if (s_tableUsers == 0)
		freeTables();
}

// --- Register handling ---

static void updateOperatorFrequency(OplChannel &ch, OplOperator &op) {
	op.phaseStep = ch.frequencyStepBase * op.multiplier;
	const uint8 k = ch.keyCode >> op.keyScaleRateShift;
	// Only the cached steps are renewed. An envelope phase already running keeps its envStep until
	// the next phase begins or a rate register is written.
	if (k != op.rateKey) {
		op.rateKey = k;
		op.attackStep = op.attackRates[k];
		op.decayStep = op.decayRates[k];
		op.releaseStep = op.releaseRates[k];
	}
	op.effectiveLevel = op.totalLevel + (int)(ch.keyScaleLevelBase >> op.keyScaleLevelShift);
}

// The phase restarts at 0, so every note begins at the same point of its waveform.
static void keyOnOperator(OplOperator &op) {
	op.phase = 0;
	op.envPhase = kEnvAttack;
	op.envStep = op.attackStep;
	op.envCounter = 0;
	op.envEnd = s_envDecayStart;
}

// A repeated key-off returns early, so it cannot restart a release or change its level.
static void keyOffOperator(OplOperator &op) {
	if (op.envPhase == kEnvRelease)
		return;
	if (op.envPhase == kEnvAttack && op.envCounter == 0)
		op.envCounter = s_envOff;  // never sounded: silent at once
	else if (!(op.envCounter & s_envDecayStart))
		op.envCounter = s_envDecayStart;  // still attacking: release from full level
	op.envEnd = s_envOff;
	op.envStep = op.releaseStep;
	op.envPhase = kEnvRelease;
}

static void setFrequency(OplChannel &ch, uint32 blockFnum) {
	if (blockFnum == ch.blockFnum)
		return;
	ch.blockFnum = blockFnum;
	// The index is the block followed by the top four F-number bits, matching the table's block *
	// 16 + f.
	ch.keyScaleLevelBase = s_keyScaleLevelTable[(blockFnum >> 6) & 127];
	// frequencyStepBase is set by the caller, which knows the chip.
	ch.keyCode = (uint8)((blockFnum >> 9) & 15);
}

static void frequencyChange(OplChip *chip, OplChannel &ch, uint32 blockFnum) {
	if (blockFnum == ch.blockFnum)
		return;
	// The key code and both bases must be current before the operators are updated, since
	// updateOperatorFrequency reads all three.
	setFrequency(ch, blockFnum);
	const uint32 block = (blockFnum >> 10) & 7;
	ch.frequencyStepBase = chip->frequencyTable[blockFnum & 1023] >> (7 - block);
	updateOperatorFrequency(ch, ch.op[0]);
	updateOperatorFrequency(ch, ch.op[1]);
}

static void updateIrq(OplChip *chip) {
	// Bit 7 follows the flags: set while at least one unmasked flag is up, and dropped once none
	// is.
	if (chip->status & chip->statusMask)
		chip->status |= 0x80;
	else
		chip->status &= 0x7F;
}

void oplWriteRegister(OplChip *chip, int reg, int value) {
	reg &= 0xFF;
	value &= 0xFF;

	// Slot halves give the channel and the low bit the operator. Register 0x43 maps to slot 1,
	// operator 1 of channel 0; gaps in the map stay -1 and the write is ignored.
	int slot = -1;
	if (reg >= 0x20 && reg < 0xA0)
		slot = kOperatorMap[reg & 0x1F];
	if (reg >= 0xE0)
		slot = kOperatorMap[reg & 0x1F];

	switch (reg & 0xE0) {
	case 0x00:
		switch (reg) {
		case 0x01:
			if (chip->type & OPL_TYPE_WAVESEL) {
				chip->waveSelect = value & 0x20;
				// Turning selection off puts every operator back on the sine, and later writes
				// from 0xE0 up are ignored until it is on again.
				if (!chip->waveSelect) {
					for (int c = 0; c < 9; ++c)
						chip->channels[c].op[0].waveform = chip->channels[c].op[1].waveform = &s_sineTable[0];
				}
			}
			break;
		case 0x02:
			chip->timerCount[0] = (256 - value) * 4;
			break;
		case 0x03:
			chip->timerCount[1] = (256 - value) * 16;
			break;
		case 0x04:
			// With bit 7 set the write only clears the status; mask and timer bits are left as
			// they were.
			if (value & 0x80) {
				chip->status = 0;
			} else {
				chip->status &= ~(value & 0x78);
				chip->statusMask = (~value & 0x78) | 0x01;
				updateIrq(chip);
				chip->timerEnable[1] = (value >> 1) & 1;
				chip->timerEnable[0] = value & 1;
			}
			break;
		default:
			break;
		}
		return;
	case 0x20: {
		if (slot < 0)
			return;
		OplChannel &ch = chip->channels[slot / 2];
		OplOperator &op = ch.op[slot & 1];
		op.tremolo = value & 0x80;
		op.vibrato = value & 0x40;
		op.sustained = (value >> 5) & 1;
		// The four-bit key code is used whole, or cut to its top two bits so that pitch affects
		// the rates less.
		op.keyScaleRateShift = (value & 0x10) ? 0 : 2;
		op.multiplier = kMultipleTable[value & 0x0F];
		updateOperatorFrequency(ch, op);
		return;
	}
	case 0x40: {
		if (slot < 0)
			return;
		OplChannel &ch = chip->channels[slot / 2];
		OplOperator &op = ch.op[slot & 1];
		const int ksl = value >> 6;
		// A shift of 31 pushes the whole base out, which turns key scaling off.
		op.keyScaleLevelShift = ksl ? (uint8)(3 - ksl) : 31;
		// The register counts 0.75 dB units: one level step each with 128 entries, eight with
		// 1024.
		op.totalLevel = (int)((value & 0x3F) * (0.75 / s_levelStep));
		op.effectiveLevel = op.totalLevel + (int)(ch.keyScaleLevelBase >> op.keyScaleLevelShift);
		return;
	}
	case 0x60: {
		if (slot < 0)
			return;
		OplOperator &op = chip->channels[slot / 2].op[slot & 1];
		const int ar = value >> 4;
		const int dr = value & 0x0F;
		// Rate 0 needs its own row of zeros. In the chip's table, a rate key of 4 or more would
		// reach entries that move.
		op.attackRates = ar ? &chip->attackTable[4 * ar] : s_zeroRateTable;
		op.attackStep = op.attackRates[op.rateKey];
		// A write during the attack takes effect at once; the decay and release steps are treated
		// the same way in their own phases.
		if (op.envPhase == kEnvAttack)
			op.envStep = op.attackStep;
		op.decayRates = dr ? &chip->decayTable[4 * dr] : s_zeroRateTable;
		op.decayStep = op.decayRates[op.rateKey];
		if (op.envPhase == kEnvDecay)
			op.envStep = op.decayStep;
		return;
	}
	case 0x80: {
		if (slot < 0)
			return;
		OplOperator &op = chip->channels[slot / 2].op[slot & 1];
		op.sustainLevel = s_sustainLevelTable[value >> 4];
		if (op.envPhase == kEnvDecay)
			op.envEnd = op.sustainLevel;
		op.releaseRates = &chip->decayTable[4 * (value & 0x0F)];
		op.releaseStep = op.releaseRates[op.rateKey];
		if (op.envPhase == kEnvRelease)
			op.envStep = op.releaseStep;
		return;
	}
	case 0xA0: {
		if (reg == 0xBD) {
			chip->tremoloRow = (value & 0x80) ? s_tremoloTable + 512 : s_tremoloTable;
			chip->vibratoRow = (value & 0x40) ? s_vibratoTable + 512 : s_vibratoTable;
			// Drums are keyed by changed bits only, so writing the same value again does not
			// restart them.
			const uint8 changed = chip->rhythm ^ value;
			chip->rhythm = value & 0x3F;
			if (value & 0x20) {
				OplChannel *ch = chip->channels;
				if (changed & 0x10) {
					if (value & 0x10) {
						ch[6].op1History[0] = ch[6].op1History[1] = 0;
						keyOnOperator(ch[6].op[0]);
						keyOnOperator(ch[6].op[1]);
					} else {
						keyOffOperator(ch[6].op[0]);
						keyOffOperator(ch[6].op[1]);
					}
				}
				// The remaining bits each key one operator, the same pairing renderRhythm uses:
				// 0x08 snare, 0x04 tom, 0x02 top cymbal, 0x01 hi-hat.
				if (changed & 0x08) {
					if (value & 0x08)
						keyOnOperator(ch[7].op[1]);
					else
						keyOffOperator(ch[7].op[1]);
				}
				if (changed & 0x04) {
					if (value & 0x04)
						keyOnOperator(ch[8].op[0]);
					else
						keyOffOperator(ch[8].op[0]);
				}
				if (changed & 0x02) {
					if (value & 0x02)
						keyOnOperator(ch[8].op[1]);
					else
						keyOffOperator(ch[8].op[1]);
				}
				if (changed & 0x01) {
					if (value & 0x01)
						keyOnOperator(ch[7].op[0]);
					else
						keyOffOperator(ch[7].op[0]);
				}
			}
			return;
		}
		if ((reg & 0x0F) > 8)
			return;
		OplChannel &ch = chip->channels[reg & 0x0F];
		uint32 blockFnum;
		if (!(reg & 0x10)) {
			blockFnum = (ch.blockFnum & 0x1F00) | value;
		} else {
			blockFnum = ((value & 0x1F) << 8) | (ch.blockFnum & 0xFF);
			const uint8 key = (value >> 5) & 1;
			// Only a change of the key bit acts. A driver that wants to strike the same note again
			// must clear the bit first.
			if (key != ch.keyOn) {
				ch.keyOn = key;
				if (key) {
					ch.op1History[0] = ch.op1History[1] = 0;
					keyOnOperator(ch.op[0]);
					keyOnOperator(ch.op[1]);
				} else {
					keyOffOperator(ch.op[0]);
					keyOffOperator(ch.op[1]);
				}
			}
		}
		frequencyChange(chip, ch, blockFnum);
		return;
	}
	case 0xC0: {
		if ((reg & 0x10) || (reg & 0x0F) > 8)
			return;
		OplChannel &ch = chip->channels[reg & 0x0F];
		const int feedback = (value >> 1) & 7;
		// Feedback 1 gives a shift of 8 and feedback 7 a shift of 2, each value doubling the
		// depth; 0 means none.
		ch.feedbackShift = feedback ? (uint8)(9 - feedback) : 0;
		ch.connection = value & 1;
		// Connection 1 adds both operators to the output; connection 0 makes operator 1 bend the
		// phase of operator 2.
		ch.op1Out = ch.connection ? &s_outputSum : &s_modulation;
		ch.op2Out = &s_outputSum;
		return;
	}
	case 0xE0: {
		if (slot < 0 || !chip->waveSelect)
			return;
		chip->channels[slot / 2].op[slot & 1].waveform = &s_sineTable[(value & 3) * 2048];
		return;
	}
	default:
		return;
	}
}

// Keeps the tables, the operators' phases and the low-frequency counters; the registers are
// cleared through the normal write path so that derived values follow.
void oplReset(OplChip *chip) {
	chip->mode = 0;
	chip->status = 0;
	// Every operator needs valid rate rows before the writes below read them.
	for (int c = 0; c < 9; ++c) {
		OplChannel &ch = chip->channels[c];
		ch.op1Out = &s_modulation;
		ch.op2Out = &s_outputSum;
		ch.muted = false;
		for (int o = 0; o < 2; ++o) {
			OplOperator &op = ch.op[o];
			if (!op.attackRates)
				op.attackRates = s_zeroRateTable;
			if (!op.decayRates)
				op.decayRates = s_zeroRateTable;
			if (!op.releaseRates)
				op.releaseRates = s_zeroRateTable;
			op.waveform = &s_sineTable[0];
		}
	}
	oplWriteRegister(chip, 0x01, 0);
	oplWriteRegister(chip, 0x02, 0);
	oplWriteRegister(chip, 0x03, 0);
	oplWriteRegister(chip, 0x04, 0);
	for (int reg = 0xFF; reg >= 0x20; --reg)
		oplWriteRegister(chip, reg, 0);
	// The writes above can leave a release still running, so the envelopes are forced to the off
	// point. An end one unit beyond it keeps stepEnvelope from seeing a phase end and lets
	// settledSilent recognise the operator.
	for (int c = 0; c < 9; ++c) {
		for (int o = 0; o < 2; ++o) {
			OplOperator &op = chip->channels[c].op[o];
			op.waveform = &s_sineTable[0];
			op.envCounter = s_envOff;
			op.envEnd = s_envOff + 1;
			op.envStep = 0;
		}
	}
}

int oplWritePort(OplChip *chip, int port, int value) {
	if (!(port & 1))
		chip->address = value & 0xFF;
	else
		oplWriteRegister(chip, chip->address, value);
	return chip->status >> 7;
}

unsigned char oplReadPort(OplChip *chip, int port) {
	// Masked flags are hidden from the reader although they stay in status.
	if (!(port & 1))
		return chip->status & (chip->statusMask | 0x80);
	if (chip->address == 0x05)
		warning("OPL:read unmapped KEYBOARD port\n");
	else if (chip->address == 0x19)
		warning("OPL:read unmapped I/O port\n");
	return 0;
}

void oplSetChannelMuted(OplChip *chip, int channel, bool muted) {
	if (channel >= 0 && channel < 9)
		chip->channels[channel].muted = muted;
}

int oplTimerExpired(OplChip *chip, int timer) {
	chip->status |= timer ? 0x20 : 0x40;
	updateIrq(chip);
	return chip->status >> 7;
}

// --- Sample generation ---

// Advances the envelope by one sample and answers the attenuation in level
// steps; the operator sounds while it is below N - 1.
static inline uint32 stepEnvelope(OplOperator &op) {
	// At most one phase ends per sample, and the counter is set to the exact boundary, so any
	// overshoot is dropped.
	op.envCounter += op.envStep;
	if (op.envCounter >= op.envEnd) {
		switch (op.envPhase) {
		case kEnvAttack:
			op.envPhase = kEnvDecay;
			op.envCounter = s_envDecayStart;
			op.envEnd = op.sustainLevel;
			op.envStep = op.decayStep;
			break;
		case kEnvDecay:
			op.envCounter = op.sustainLevel;
			op.envEnd = s_envOff;
			// A sustained operator stays in the decay phase with a step of 0 until key-off.
			// Otherwise it fades on at its release rate while the key is still down.
			if (op.sustained) {
				op.envStep = 0;
			} else {
				op.envPhase = kEnvRelease;
				op.envStep = op.releaseStep;
			}
			break;
		default:
			op.envCounter = s_envOff;
			op.envEnd = s_envOff + 1;
			op.envStep = 0;
			break;
		}
	}
	return (uint32)(op.effectiveLevel + s_envelopeCurve[op.envCounter >> s_envBits] +
	                (op.tremolo ? s_tremoloValue : 0));
}

static inline void advancePhase(OplOperator &op, uint32 step) {
	// The product may wrap at 2^32. After the shift only multiples of 2^24 are lost, which are
	// whole waveform cycles, so the lookup is unaffected.
	if (op.vibrato)
		op.phase += (step * (uint32)s_vibratoValue) >> 8;
	else
		op.phase += step;
}

static inline int operatorOutput(const OplOperator &op, uint32 env, int modulation) {
	// Bits 13 to 23 of the phase pick the waveform entry and env moves further down the level
	// table. Callers must check that env is below N - 1 first. A negative modulation wraps
	// correctly in unsigned arithmetic.
	return op.waveform[((op.phase + (uint32)modulation) >> 13) & 2047][env];
}

// Operator 1 of a channel; answers its output (0 when silent) and keeps the
// feedback history.
static inline int renderModulator(OplChannel &ch, uint32 silence) {
	OplOperator &op = ch.op[0];
	const uint32 env = stepEnvelope(op);
	if (env < silence) {
		advancePhase(op, op.phaseStep);
		if (ch.feedbackShift) {
			const int feedback = (ch.op1History[0] + ch.op1History[1]) >> ch.feedbackShift;
			ch.op1History[1] = ch.op1History[0];
			ch.op1History[0] = operatorOutput(op, env, feedback);
			return ch.op1History[0];
		}
		return operatorOutput(op, env, 0);
	}
	// Two silent samples empty the history, after which oplGenerate may leave the channel out.
	ch.op1History[1] = ch.op1History[0];
	ch.op1History[0] = 0;
	return 0;
}

static void renderRhythm(OplChannel *ch, uint32 silence) {
	// A multiple of 6 dB in level steps, 6 / 0.75 = 8 at low quality, drawn once per sample and
	// added to the attenuation of both snare and hi-hat.
	const uint32 noise = (uint32)(s_noiseSource.getRandomNumber(1) * (6.0 / s_levelStep));

	// Bass drum: always an FM pair.
	s_modulation = renderModulator(ch[6], silence);
	OplOperator &bd = ch[6].op[1];
	const uint32 envBd = stepEnvelope(bd);
	if (envBd < silence) {
		advancePhase(bd, bd.phaseStep);
		if (!ch[6].muted)
			s_outputSum += 2 * operatorOutput(bd, envBd, s_modulation);
	}

	OplOperator &hh = ch[7].op[0];
	OplOperator &sd = ch[7].op[1];
	OplOperator &tom = ch[8].op[0];
	OplOperator &top = ch[8].op[1];

	const uint32 envSd = stepEnvelope(sd) + noise;
	const uint32 envTom = stepEnvelope(tom);
	const uint32 envTop = stepEnvelope(top);
	const uint32 envHh = stepEnvelope(hh) + noise;

	// These phases advance even when their own drum is silent, because the cymbal and hi-hat share
	// an index made from the sd and top phases. The factors 8 and 48 replace the operators' own
	// multipliers.
	advancePhase(hh, hh.phaseStep * 2);
	advancePhase(sd, ch[7].frequencyStepBase * 8);
	advancePhase(tom, tom.phaseStep);
	advancePhase(top, ch[8].frequencyStepBase * 48);

	const int t8 = top.waveform[(top.phase >> 13) & 2047][noise];

	// Each drum is heard through the channel that holds its operator.
	if (envSd < silence && !ch[7].muted)
		s_outputSum += 8 * hh.waveform[(hh.phase >> 13) & 2047][envSd];
	if (envTom < silence && !ch[8].muted)
		s_outputSum += 2 * operatorOutput(tom, envTom, 0);
	const uint32 cymbalIndex = ((sd.phase + (uint32)t8) >> 13) & 2047;
	if (envTop < silence && !ch[8].muted)
		s_outputSum += 2 * sd.waveform[cymbalIndex][envTop];
	if (envHh < silence && !ch[7].muted)
		s_outputSum += 2 * sd.waveform[cymbalIndex][envHh];
}

// An operator whose envelope stands still (no step, no phase to end) at an
// attenuation that no tremolo lowers to a sound: every sample leaves it as
// it was and silent. Tremolo only adds attenuation.
static bool settledSilent(const OplOperator &op, int silence) {
	// After a finished release the counter is at the off point, one below its end, with curve
	// value N - 1, so the test holds at any level.
	return op.envStep == 0 && op.envCounter < op.envEnd &&
	       op.effectiveLevel + s_envelopeCurve[op.envCounter >> s_envBits] >= silence;
}

void oplGenerate(OplChip *chip, int16 *buffer, int length) {
	if (length <= 0)
		return;

	const uint32 silence = (uint32)(s_envEntries - 1);
	const bool rhythm = (chip->rhythm & 0x20) != 0;
	// In rhythm mode channels 6 to 8 belong to renderRhythm and must not be rendered twice.
	const int melodicChannels = rhythm ? 6 : 9;
	uint32 tremoloCounter = chip->tremoloCounter;
	uint32 vibratoCounter = chip->vibratoCounter;
	OplChannel *channels = chip->channels;
	// Channels whose operators are both settled and silent and whose
	// feedback history has run out add nothing and change nothing, sample
	// after sample, until a register is written: they are left out. Most
	// drivers keep most channels so between their notes.
	OplChannel *sounding[9];
	int soundingCount = 0;
	for (int c = 0; c < melodicChannels; ++c) {
		OplChannel &ch = channels[c];
		if (!settledSilent(ch.op[0], (int)silence) || !settledSilent(ch.op[1], (int)silence) || ch.op1History[0] ||
		    ch.op1History[1])
			sounding[soundingCount++] = &ch;
	}

	for (int i = 0; i < length; ++i) {
		tremoloCounter += chip->tremoloStep;
		// The top nine bits of the counter index the 512 entries of the row.
		s_tremoloValue = chip->tremoloRow[tremoloCounter >> 23];
		vibratoCounter += chip->vibratoStep;
		s_vibratoValue = chip->vibratoRow[vibratoCounter >> 23];

		s_outputSum = 0;
		for (int c = 0; c < soundingCount; ++c) {
			OplChannel &ch = *sounding[c];
			// A muted channel is still computed in full and its share then taken back, so unmuting
			// resumes in the middle of the note.
			const int sumBefore = s_outputSum;
			s_modulation = 0;
			*ch.op1Out += renderModulator(ch, silence);
			OplOperator &carrier = ch.op[1];
			const uint32 env = stepEnvelope(carrier);
			if (env < silence) {
				advancePhase(carrier, carrier.phaseStep);
				s_outputSum += operatorOutput(carrier, env, s_modulation);
			}
			if (ch.muted)
				s_outputSum = sumBefore;
		}
		if (rhythm)
			renderRhythm(channels, silence);

		int out = s_outputSum;
		// The limits are 32767 * 8192 and -32768 * 8192, so the shift by 13 lands within 16 bits.
		// One operator at full level gives 8191, about a quarter of the range.
		if (out > 268427264)
			out = 268427264;
		else if (out < -268435456)
			out = -268435456;
		buffer[i] = (int16)(out >> 13);
	}

	// Saved so that the next call continues both oscillators without a jump.
	chip->tremoloCounter = tremoloCounter;
	chip->vibratoCounter = vibratoCounter;
}
