#include "engines/klerm/nes_sound_chip.h"

#include <string.h>

namespace Klerm {

const byte NesSoundChip::kLengthTable[32] = {10, 254, 20, 2,  40, 4,  80, 6,  160, 8,  60, 10, 14, 12, 26, 14,
                                             12, 16,  24, 18, 48, 20, 96, 22, 192, 24, 72, 26, 16, 28, 32, 30};
const int8 NesSoundChip::kDutySequences[4][8] = {{-4, 4, -4, -4, -4, -4, -4, -4},
                                                 {-4, 4, 4, -4, -4, -4, -4, -4},
                                                 {-4, 4, 4, 4, 4, -4, -4, -4},
                                                 {4, -4, -4, 4, 4, 4, 4, 4}};
const int8 NesSoundChip::kTriangleSequence[32] = {-8, -7, -6, -5, -4, -3, -2, -1, 0,  1,  2,  3,  4,  5,  6,  7,
                                                  7,  6,  5,  4,  3,  2,  1,  0,  -1, -2, -3, -4, -5, -6, -7, -8};
const uint16 NesSoundChip::kNoisePeriods[16] = {4, 8, 16, 32, 64, 96, 128, 160, 202, 254, 380, 508, 762, 1016, 2034, 4068};

namespace {

// Cycles the frame-sequence steps last after step n has ended.
const int32 kShortFrameStep = 7457, kLongFrameStep = 7458;

// Ends frame-sequence step number step: what it clocks, and the next step's
// length and number.
NesSoundChip::FrameClocks endFrameStep(int32 &counter, int32 &step) {
	NesSoundChip::FrameClocks clocks = {false, false};
	if (step == 4) {
		counter = kShortFrameStep;
		step = 0;
		return clocks;
	}
	clocks.quarter = true;
	clocks.half = (step & 1) == 0;
	counter = (step & 1) ? kLongFrameStep : kShortFrameStep;
	step++;
	return clocks;
}

void clockEnvelope(byte &restart, byte &level, byte &divider, byte period, byte loop) {
	if (restart) {
		restart = 0;
		level = 15;
		divider = period + 1;
		return;
	}
	if (--divider)
		return;
	divider = period + 1;
	if (level)
		level--;
	else if (loop)
		level = 15;
}

// Registers 2 and 3 of a square or the triangle: the period's low 8 bits,
// then its top 3.
void writePeriod(uint32 &period, int reg, byte value) {
	period = reg == 2 ? (period & 0x700) | value : (period & 0xFF) | ((value & 7) << 8);
}

// A status bit: a channel switched off loses its length count.
void enableLength(byte &enabled, byte &length, bool on) {
	enabled = on;
	if (!on)
		length = 0;
}

void clockLength(byte &length, byte halt) {
	if (length && !halt)
		length--;
}

// The sums of a repeating sequence's values up to each position, so that
// the sum over any run of steps costs no loop.
template<int Length> struct SequenceSums {
	int32 upTo[Length + 1];
	explicit SequenceSums(const int8 *sequence) {
		upTo[0] = 0;
		for (int i = 0; i < Length; i++)
			upTo[i + 1] = upTo[i] + sequence[i];
	}
	// The values at positions from, from + 1, ... (count of them, wrapping).
	int32 over(uint32 from, uint32 count) const {
		from &= Length - 1;
		int32 sum = (int32)(count / Length) * upTo[Length];
		const uint32 end = from + count % Length;
		if (end <= (uint32)Length)
			return sum + upTo[end] - upTo[from];
		return sum + upTo[Length] - upTo[from] + upTo[end - Length];
	}
};

const SequenceSums<8> kDutySums[4] = {SequenceSums<8>(NesSoundChip::kDutySequences[0]),
                                      SequenceSums<8>(NesSoundChip::kDutySequences[1]),
                                      SequenceSums<8>(NesSoundChip::kDutySequences[2]),
                                      SequenceSums<8>(NesSoundChip::kDutySequences[3])};
const SequenceSums<32> kTriangleSums(NesSoundChip::kTriangleSequence);

// The level summed over the cycles of count steps (count >= 1), counted as
// NesSoundChip::run counts it: the cycle that ends a step holds the level
// the step gave. first: the level before the first step, which ends after
// firstCycles; the others last period cycles each. untilLast: the levels
// the steps gave but the last, all: with the last.
int32 levelOverSteps(int32 first, uint32 firstCycles, uint32 period, int32 untilLast, int32 all) {
	return first * (int32)(firstCycles - 1) + (int32)(period - 1) * untilLast + all;
}

// A level that no step changes, over the cycles of count steps.
int32 steadyLevel(int32 level, uint32 firstCycles, uint32 period, uint32 count) {
	return level * (int32)(firstCycles + (count - 1) * period);
}

} // End of anonymous namespace

// Square channel.

void NesSoundChip::Square::write(int reg, byte value) {
	switch (reg) {
	case 0:
		constantVolume = (value >> 4) & 1;
		volumeValue = value & 15;
		volume = constantVolume ? volumeValue : envelopeLevel;
		lengthHalt = (value >> 5) & 1;
		duty = value >> 6;
		break;
	case 1:
		sweepPeriod = (value >> 4) & 7;
		sweepNegate = (value >> 3) & 1;
		sweepShift = value & 7;
		sweepEnable = value >> 7;
		sweepReload = 1;
		break;
	case 2:
		writePeriod(period, reg, value);
		break;
	default:
		writePeriod(period, reg, value);
		if (enabled)
			lengthCounter = kLengthTable[value >> 3];
		dutyPosition = 0;
		envelopeRestart = 1;
		break;
	}
	check();
}

void NesSoundChip::Square::setEnabled(bool on) {
	enableLength(enabled, lengthCounter, on);
	check();
}

void NesSoundChip::Square::check() {
	// An upward sweep that would carry the period past 11 bits mutes the
	// channel, whether or not the sweep is enabled.
	validPeriod = period >= 8 && (sweepNegate || ((period + (period >> sweepShift)) & 0x800) == 0);
	active = lengthCounter && validPeriod;
	output = active ? volume * kDutySequences[duty][dutyPosition] : 0;
}

void NesSoundChip::Square::step() {
	cycles = (period + 1) * 2;
	dutyPosition = (dutyPosition + 1) & 7;
	if (active)
		output = volume * kDutySequences[duty][dutyPosition];
}

int32 NesSoundChip::Square::runSteps(uint32 count) {
	const uint32 first = cycles, each = stepCycles();
	const uint32 from = dutyPosition;
	cycles = each;
	dutyPosition = (dutyPosition + count) & 7;
	if (!active)
		return steadyLevel(output, first, each, count);
	const int32 before = output;
	output = volume * kDutySequences[duty][dutyPosition];
	const int32 all = volume * kDutySums[duty].over(from + 1, count);
	return levelOverSteps(before, first, each, all - output, all);
}

void NesSoundChip::Square::clock(const FrameClocks &clocks) {
	if (clocks.quarter) {
		clockEnvelope(envelopeRestart, envelopeLevel, envelopeDivider, volumeValue, lengthHalt);
		volume = constantVolume ? volumeValue : envelopeLevel;
		check();
	}
	if (clocks.half) {
		if (!--sweepDivider) {
			sweepDivider = sweepPeriod + 1;
			if (sweepEnable && sweepShift && validPeriod) {
				const uint32 change = period >> sweepShift;
				period = sweepNegate ? period - change : period + change;
			}
		}
		if (sweepReload) {
			sweepReload = 0;
			sweepDivider = sweepPeriod + 1;
		}
		clockLength(lengthCounter, lengthHalt);
		check();
	}
}

// Triangle channel.

void NesSoundChip::Triangle::write(int reg, byte value) {
	switch (reg) {
	case 0:
		reloadValue = value & 0x7F;
		lengthHalt = value >> 7;
		break;
	case 1:
		break;
	case 2:
		writePeriod(period, reg, value);
		break;
	default:
		writePeriod(period, reg, value);
		if (enabled)
			lengthCounter = kLengthTable[value >> 3];
		linearReload = 1;
		break;
	}
	check();
}

void NesSoundChip::Triangle::setEnabled(bool on) {
	enableLength(enabled, lengthCounter, on);
	check();
}

void NesSoundChip::Triangle::check() {
	active = lengthCounter && linearCounter;
	// A stopped triangle holds the level of its last step.
	if (active)
		output = period < 4 ? 0 : 8 * kTriangleSequence[position];
}

void NesSoundChip::Triangle::step() {
	cycles = period + 1;
	if (active) {
		position = (position + 1) & 31;
		output = period < 4 ? 0 : 8 * kTriangleSequence[position];
	}
}

int32 NesSoundChip::Triangle::runSteps(uint32 count) {
	const uint32 first = cycles, each = stepCycles();
	cycles = each;
	if (!active)
		return steadyLevel(output, first, each, count);
	const uint32 from = position;
	position = (position + count) & 31;
	const int32 before = output;
	if (period < 4) {
		output = 0;
		return levelOverSteps(before, first, each, 0, 0);
	}
	output = 8 * kTriangleSequence[position];
	const int32 all = 8 * kTriangleSums.over(from + 1, count);
	return levelOverSteps(before, first, each, all - output, all);
}

void NesSoundChip::Triangle::clock(const FrameClocks &clocks) {
	if (clocks.quarter) {
		if (linearReload)
			linearCounter = reloadValue;
		else if (linearCounter)
			linearCounter--;
		if (!lengthHalt)
			linearReload = 0;
		check();
	}
	if (clocks.half) {
		clockLength(lengthCounter, lengthHalt);
		check();
	}
}

// Noise channel.

void NesSoundChip::Noise::write(int reg, byte value) {
	switch (reg) {
	case 0:
		constantVolume = (value >> 4) & 1;
		volumeValue = value & 15;
		volume = constantVolume ? volumeValue : envelopeLevel;
		lengthHalt = (value >> 5) & 1;
		updateOutput();
		break;
	case 1:
		break;
	case 2:
		shortMode = value >> 7;
		periodIndex = value & 15;
		break;
	default:
		if (enabled)
			lengthCounter = kLengthTable[value >> 3];
		envelopeRestart = 1;
		break;
	}
}

void NesSoundChip::Noise::setEnabled(bool on) {
	enableLength(enabled, lengthCounter, on);
}

void NesSoundChip::Noise::updateOutput() {
	// A noise whose length has run out keeps its last level.
	if (lengthCounter)
		output = volume * ((shiftRegister >> 14) & 1 ? -2 : 2);
}

void NesSoundChip::Noise::step() {
	cycles = kNoisePeriods[periodIndex];
	const uint32 feedback = ((shiftRegister >> (shortMode ? 8 : 13)) ^ (shiftRegister >> 14)) & 1;
	shiftRegister = ((shiftRegister << 1) | feedback) & 0x7FFF;
	updateOutput();
}

int32 NesSoundChip::Noise::runSteps(uint32 count) {
	const uint32 first = cycles, each = stepCycles();
	cycles = each;
	const int32 before = output;
	// The level follows the register's top bit while the length runs; the
	// loop only counts the steps that set it.
	const uint32 tap = shortMode ? 8 : 13;
	uint32 reg = shiftRegister, setUntilLast = 0;
	for (uint32 i = 1; i < count; i++) {
		reg = ((reg << 1) | (((reg >> tap) ^ (reg >> 14)) & 1)) & 0x7FFF;
		setUntilLast += reg >> 14;
	}
	shiftRegister = ((reg << 1) | (((reg >> tap) ^ (reg >> 14)) & 1)) & 0x7FFF;
	if (!lengthCounter)
		return steadyLevel(output, first, each, count);
	output = volume * ((shiftRegister >> 14) & 1 ? -2 : 2);
	const int32 untilLast = volume * 2 * ((int32)(count - 1) - 2 * (int32)setUntilLast);
	return levelOverSteps(before, first, each, untilLast, untilLast + output);
}

void NesSoundChip::Noise::clock(const FrameClocks &clocks) {
	if (clocks.quarter) {
		clockEnvelope(envelopeRestart, envelopeLevel, envelopeDivider, volumeValue, lengthHalt);
		volume = constantVolume ? volumeValue : envelopeLevel;
		updateOutput();
	}
	if (clocks.half)
		clockLength(lengthCounter, lengthHalt);
}

// The chip.

// A sample spans at least one cycle: a rate above the CPU's clock is not
// one the mixer gives.
NesSoundChip::NesSoundChip(int outputRate)
    : _rate(outputRate > 0 && outputRate <= kCpuClock ? outputRate : 22050) {
	reset();
}

void NesSoundChip::reset() {
	_accumulator = 0;
	memset(_square, 0, sizeof(_square));
	memset(&_triangle, 0, sizeof(_triangle));
	memset(&_noise, 0, sizeof(_noise));
	for (Square &s : _square) {
		s.cycles = 1;
		s.envelopeDivider = 1;
		s.sweepDivider = 1;
	}
	_triangle.cycles = 1;
	_noise.cycles = 1;
	_noise.envelopeDivider = 1;
	_noise.shiftRegister = 1;
	_frameCycles = 1;
	_frameStep = 0;
	_lastCycles = 0;
}

void NesSoundChip::writeRegister(int reg, byte value) {
	if (reg >= 0 && reg < 8)
		_square[reg >> 2].write(reg & 3, value);
	else if (reg >= 8 && reg < 12)
		_triangle.write(reg & 3, value);
	else if (reg >= 12 && reg < 16)
		_noise.write(reg & 3, value);
	else if (reg == kStatusRegister) {
		_square[0].setEnabled(value & 1);
		_square[1].setEnabled(value & 2);
		_triangle.setEnabled(value & 4);
		_noise.setEnabled(value & 8);
	}
}

byte NesSoundChip::activeMask() const {
	return (_square[0].lengthCounter ? 1 : 0) | (_square[1].lengthCounter ? 2 : 0) |
	       (_triangle.lengthCounter ? 4 : 0) | (_noise.lengthCounter ? 8 : 0);
}

// One channel over the cycles of a sample, with its own copy of the frame
// sequence: the sum of its level over every cycle.
template<class Channel> int32 NesSoundChip::run(Channel &channel, uint32 cycles) const {
	int32 frameCounter = _frameCycles, frameStep = _frameStep;
	int32 sum = 0;
	while (cycles) {
		// The channel's steps that end within the sample and before the
		// frame sequence's next event, taken at once.
		if (channel.cycles <= cycles && channel.cycles < (uint32)frameCounter) {
			const uint32 limit = cycles < (uint32)frameCounter - 1 ? cycles : (uint32)frameCounter - 1;
			const uint32 each = channel.stepCycles();
			const uint32 count = 1 + (limit - channel.cycles) / each;
			const uint32 spanned = channel.cycles + (count - 1) * each;
			sum += channel.runSteps(count);
			frameCounter -= spanned;
			cycles -= spanned;
			continue;
		}
		uint32 step = cycles;
		if ((uint32)frameCounter < step)
			step = frameCounter;
		if (channel.cycles < step)
			step = channel.cycles;
		const int32 old = channel.output;
		channel.cycles -= step;
		if ((uint32)frameCounter == step)
			channel.clock(endFrameStep(frameCounter, frameStep));
		else
			frameCounter -= step;
		if (!channel.cycles)
			channel.step();
		sum += old * (int32)(step - 1) + channel.output;
		cycles -= step;
	}
	return sum;
}

int16 NesSoundChip::getSample() {
	const int32 cycles = (kCpuClock - 1 - _accumulator) / _rate + 1;
	_accumulator += _rate * cycles - kCpuClock;
	int32 sum = run(_square[0], cycles) + run(_square[1], cycles) + run(_triangle, cycles) + run(_noise, cycles);
	for (int32 left = cycles; left;) {
		if (_frameCycles <= left) {
			left -= _frameCycles;
			endFrameStep(_frameCycles, _frameStep);
		} else {
			_frameCycles -= left;
			left = 0;
		}
	}
	_lastCycles = cycles;
	return (int16)(sum * 64 / cycles);
}

} // End of namespace Klerm
