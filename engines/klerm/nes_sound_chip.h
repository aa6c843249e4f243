#ifndef KLERM_NES_SOUND_CHIP_H
#define KLERM_NES_SOUND_CHIP_H

#include "common/types.h"

namespace Klerm {

// The NES console's sound chip, counted in CPU cycles: two squares, a
// triangle and a noise channel, their length counters, envelopes, sweeps
// and the five-step frame sequence. No DMC channel and no frame interrupt;
// the output is the plain sum of the four channel levels, averaged over the
// cycles of each output sample.
class NesSoundChip {
public:
	enum {
		kCpuClock = 1789773,
		kStatusRegister = 21,
		kChannels = 4
	};

	explicit NesSoundChip(int outputRate);

	// The output rate stays.
	void reset();
	// 0-3 square 0, 4-7 square 1, 8-11 triangle, 12-15 noise, 21 status.
	void writeRegister(int reg, byte value);
	// Bit n: channel n's length counter is running (square 0, square 1,
	// triangle, noise).
	byte activeMask() const;
	// Runs the chip for one output sample's cycles, returns their average.
	int16 getSample();
	// The cycles the last getSample ran.
	int lastCycles() const { return _lastCycles; }

	static const byte kLengthTable[32];
	static const int8 kDutySequences[4][8];
	static const int8 kTriangleSequence[32];
	static const uint16 kNoisePeriods[16];

	// What one frame-sequence step clocks.
	struct FrameClocks {
		bool quarter, half;
	};

	struct Square {
		byte lengthHalt;
		uint32 period, dutyPosition;
		byte lengthCounter;
		int32 output;
		uint32 cycles;
		byte volumeValue, constantVolume, duty;
		byte sweepPeriod, sweepNegate, sweepShift, sweepEnable;
		byte volume, envelopeDivider, envelopeLevel, sweepDivider;
		byte enabled, validPeriod, active, envelopeRestart, sweepReload;

		void write(int reg, byte value);
		void setEnabled(bool on);
		void check();
		void step();
		uint32 stepCycles() const { return (period + 1) * 2; }
		int32 runSteps(uint32 count);
		void clock(const FrameClocks &clocks);
	};
	struct Triangle {
		byte lengthHalt;
		uint32 period, position;
		byte lengthCounter;
		int32 output;
		uint32 cycles;
		byte reloadValue, linearCounter, enabled, active, linearReload;

		void write(int reg, byte value);
		void setEnabled(bool on);
		void check();
		void step();
		uint32 stepCycles() const { return period + 1; }
		int32 runSteps(uint32 count);
		void clock(const FrameClocks &clocks);
	};
	struct Noise {
		byte lengthHalt;
		uint32 periodIndex, shiftRegister;
		byte lengthCounter;
		int32 output;
		uint32 cycles;
		byte volumeValue, constantVolume, shortMode, volume, envelopeDivider, envelopeLevel;
		byte enabled, envelopeRestart;

		void write(int reg, byte value);
		void setEnabled(bool on);
		void updateOutput();
		void step();
		uint32 stepCycles() const { return kNoisePeriods[periodIndex]; }
		int32 runSteps(uint32 count);
		void clock(const FrameClocks &clocks);
	};

	// Each channel's runSteps(count) takes count of its steps at once, none
	// of them on a frame-sequence event, as count calls of step() would:
	// the first ends after the cycles left (cycles), the others after
	// stepCycles() each. It returns the sum of the level over every cycle
	// they span, counted as run counts it.

private:
	template<class Channel> int32 run(Channel &channel, uint32 cycles) const;

	int32 _accumulator;
	int32 _rate;
	Square _square[2];
	Triangle _triangle;
	Noise _noise;
	int32 _frameCycles, _frameStep;
	int _lastCycles;
};

} // End of namespace Klerm

#endif
