#ifndef TEST_ENGINES_KYRA_ADL_WRITER_H
#define TEST_ENGINES_KYRA_ADL_WRITER_H

// AdLib sound files (".ADL"): a track table, then the sound data block
// with its program offset table, its instrument offset table, the
// instruments and the channel programs, hand-assembled:
//
//   AdlWriter adl;
//   const int ins = adl.instrument({ 0x01, 0x01, 0x01, 0, 0, 0x10, 0x00, 0xF0, 0xF0, 0x00, 0x00 });
//   const int id = adl.program(0, 100, { Adl::kSetupInstrument, (byte)ins, 0x3A, 20, Adl::kStopChannel, 0 });
//   adl.track(2, id);
//   game.writeFile("INTRO.ADL", adl.bytes());
//
// Sound ids count from 1: id 0, on track 0, silences every channel at the
// highest priority, as the engine's halt expects, unless setProgram
// replaces it. The first layout has a 120-byte track table and
// its instrument table at block offset 500; the second (second game) 250
// 16-bit tracks and 1000.

#include "common/types.h"

#include <vector>

namespace Adl {

enum Op {
	kSetRepeat = 0x80, kCheckRepeat = 0x81, kSetupProgram = 0x82, kSetNoteSpacing = 0x83, kJump = 0x84,
	kJumpToSubroutine = 0x85, kReturnFromSubroutine = 0x86, kSetBaseOctave = 0x87, kStopChannel = 0x88,
	kPlayRest = 0x89, kWriteAdlib = 0x8A, kSetupNoteAndDuration = 0x8B, kSetBaseNote = 0x8C,
	kSetupSecondaryEffect1 = 0x8D, kStopOtherChannel = 0x8E, kWaitForEndOfProgram = 0x8F, kSetupInstrument = 0x90,
	kSetupPrimaryEffect1 = 0x91, kSetBaseFreq = 0x93, kSetupPrimaryEffect2 = 0x95, kSetPriority = 0x9A,
	kSetBeatDivider = 0x9C, kWaitForBeat = 0x9D, kSetExtraLevel1 = 0x9E, kSetupDuration = 0xA0, kPlayNote = 0xA1,
	kSetTempo = 0xA6, kSetChannelTempo = 0xA9, kSetExtraLevel2 = 0xAC, kSetupRhythmSection = 0xC1,
	kPlayRhythmSection = 0xC2, kSetRhythmExtra = 0xC4, kAddRhythmAdjust = 0xC5, kSetRhythmAdjust = 0xC6,
	kSetSoundTrigger = 0xC7, kResetChannel = 0xB3, kSetTempoReset = 0xC8, kChangeChannelTempo = 0xBD
};

}  // namespace Adl

class AdlWriter {
public:
	explicit AdlWriter(bool secondGame = false) : _v2(secondGame), _tracks(secondGame ? 250 : 120, secondGame ? 0xFFFF : 0xFF) {
		std::vector<byte> stopAll;
		for (byte c = 0; c < 9; ++c)
			stopAll.insert(stopAll.end(), { Adl::kResetChannel, c });
		stopAll.insert(stopAll.end(), { Adl::kStopChannel, 0 });
		_programs.push_back({ 9, 0xFF, stopAll });
		_tracks[0] = 0;
	}

	// A program on channel at priority; the body starts with its first
	// byte code. Returns its sound id.
	int program(byte channel, byte priority, const std::vector<byte> &body) {
		_programs.push_back({ channel, priority, body });
		return (int)_programs.size() - 1;
	}
	void setProgram(int id, byte channel, byte priority, const std::vector<byte> &body) {
		_programs.at(id) = { channel, priority, body };
	}
	// Eleven bytes: operator registers 0x20, 0x23, connection, 0xE0,
	// 0xE3, modulator and carrier level, 0x60, 0x63, 0x80, 0x83.
	int instrument(const std::vector<byte> &bytes) {
		_instruments.push_back(bytes);
		return (int)_instruments.size() - 1;
	}
	AdlWriter &track(int track, int soundId) {
		_tracks.at(track) = soundId;
		return *this;
	}

	// The block the driver takes.
	std::vector<byte> soundData() const {
		const size_t programTable = _v2 ? 1000 : 500;
		std::vector<byte> out(programTable + _instruments.size() * 2, 0);
		for (size_t i = 0; i < _instruments.size(); ++i) {
			put16(out, programTable + i * 2, out.size());
			out.insert(out.end(), _instruments[i].begin(), _instruments[i].end());
		}
		for (size_t i = 0; i < _programs.size(); ++i) {
			put16(out, i * 2, out.size());
			out.push_back(_programs[i].channel);
			out.push_back(_programs[i].priority);
			out.insert(out.end(), _programs[i].body.begin(), _programs[i].body.end());
		}
		return out;
	}
	// Where a sound id's program (its channel byte) lies in the block.
	size_t programOffset(int id) const {
		const std::vector<byte> data = soundData();
		return data[id * 2] | (data[id * 2 + 1] << 8);
	}
	// The whole file.
	std::vector<byte> bytes() const {
		std::vector<byte> out;
		for (int t : _tracks) {
			out.push_back(t & 0xFF);
			if (_v2)
				out.push_back((t >> 8) & 0xFF);
		}
		const std::vector<byte> data = soundData();
		out.insert(out.end(), data.begin(), data.end());
		return out;
	}

private:
	struct Program {
		byte channel, priority;
		std::vector<byte> body;
	};
	static void put16(std::vector<byte> &out, size_t at, size_t value) {
		out[at] = value & 0xFF;
		out[at + 1] = (value >> 8) & 0xFF;
	}

	bool _v2;
	std::vector<int> _tracks;
	std::vector<Program> _programs;
	std::vector<std::vector<byte>> _instruments;
};

#endif
