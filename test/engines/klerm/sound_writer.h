#ifndef TEST_ENGINES_KLERM_SOUND_WRITER_H
#define TEST_ENGINES_KLERM_SOUND_WRITER_H

// Sound resources of the version-5 games and their voice files.
//
//   KlermTest::Sound s{1, 1, KlermTest::deviceSound({
//       KlermTest::midiDeviceBlock("ADL ", KlermTest::smfFile(events))})};
//   game.sounds.push_back(s);                   // "SOUN" in room 1
//
//   KlermTest::VoiceFile voice;                 // "<base>.sou"
//   KlermTest::VoiceLine line = voice.add({20, 40}, voc);   // sync times, VOC
//   // a message's line escape gives line.offset and line.length

#include "common/types.h"

#include <string>
#include <vector>

namespace KlermTest {

struct Sound {
	int number;
	int room;
	// The whole resource block, "SOUN" header included.
	std::vector<byte> block;
};

// One MIDI event of a track: its delta in ticks and its bytes.
struct MidiEvent {
	uint32 delta;
	std::vector<byte> bytes;
};
// A format-0 standard MIDI file of one track at ppqn ticks per quarter
// note; an end of track is appended.
std::vector<byte> smfFile(const std::vector<MidiEvent> &events, int ppqn = 480);
// The iMUSE marker message with this id (a SysEx of manufacturer 0x7D).
MidiEvent markerEvent(uint32 delta, byte id);
// The iMUSE loop message: count loops back from (fromBeat, fromTick) to
// (toBeat, toTick).
MidiEvent loopEvent(uint32 delta, int count, int toBeat, int toTick, int fromBeat, int fromTick);

// A song for AdLib on channel 0: the part's instrument (a plain sine on the
// carrier, which sounds at the note's pitch) by its iMUSE message, then the
// notes, a quarter each.
std::vector<byte> adlibSineSong(const std::vector<byte> &notes);

// A device block of a "SOU " container: tag ("ADL ", "ROL ", ...), its
// size, then the MIDI file.
std::vector<byte> midiDeviceBlock(const char *tag, const std::vector<byte> &midi);
// "SOUN" around "SOU " around the device blocks.
std::vector<byte> deviceSound(const std::vector<std::vector<byte>> &blocks);
// "SOUN" around one base block (tag, big-endian size, data).
std::vector<byte> baseSound(const char *tag, const std::vector<byte> &data);
// An "SBL " device block of 8-bit unsigned samples at a VOC rate byte.
std::vector<byte> sblDeviceBlock(const std::vector<byte> &samples, byte vocRate);
// A CD-track description: track, loops (0xFF endless), start and end as
// minutes, seconds, frames.
std::vector<byte> cdTrackSound(int track, int loops, const byte start[3], const byte end[3]);

// A voice file: lines behind each other, each an 8-byte header, its sync
// times (big-endian) and its VOC data.
struct VoiceLine {
	uint32 offset;
	uint32 length;
};
struct VoiceFile {
	std::vector<byte> bytes;
	struct Entry {
		uint32 offset;
		std::vector<uint16> times;
		std::vector<byte> compressed;
	};
	std::vector<Entry> entries;

	VoiceLine add(const std::vector<uint16> &times, const std::vector<byte> &voc);
	// The compressed form: the index, then each line's times and its data
	// (the compressed bytes given for it, by line).
	std::vector<byte> compressed(const std::vector<std::vector<byte>> &data) const;
};

// The HE games' sounds: a "DIGI" (or "TALK") resource of 8-bit unsigned
// samples at a rate with a priority, and the sound code that runs with it.
struct SoundCodeOp {
	int op;   // 0, 16, 32, 48, 56, 64, 80, 96, 104
	int mode; // 2: the value names a variable
	std::vector<uint16> args;
};
struct SoundCodeStep {
	uint32 time; // in samples of 11025 Hz since the start
	std::vector<SoundCodeOp> ops;
};
std::vector<byte> heDigiSound(const std::vector<byte> &samples, int rate, int priority = 0,
                              const std::vector<SoundCodeStep> &code = {}, const char *tag = "DIGI");
// The sound code alone: its steps and the ending 0.
std::vector<byte> soundCode(const std::vector<SoundCodeStep> &steps);
// A music file (".he4") holding each track (id, data) behind its
// directory, in the layout of HE 80 and later or of the earlier games.
struct MusicTrackData {
	int id;
	std::vector<byte> data;
};
std::vector<byte> heMusicFile(const std::vector<MusicTrackData> &tracks, int heversion);
// A speech file (".he2"): the lines behind each other, each a "TALK"
// resource; where each starts. Scrambled with 0x69 as the games below
// HE 74 keep it.
struct HESpeechFile {
	std::vector<byte> bytes;
	uint32 add(const std::vector<byte> &talk);
	std::vector<byte> scrambled() const;
};

} // End of namespace KlermTest

#endif
