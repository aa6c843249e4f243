/*
 * Lays out speaker and PCjr sounds as resource bodies and encodes the command streams that go into
 * them. SpeakerCode gathers one stream through chained calls and converts to the byte vector that
 * a SpeakerSound slot holds. Offsets written into a body include the block header, although the
 * body itself leaves it out.
 */
#include "test/engines/klerm/speaker_sound_writer.h"

#include "test/support/byte_writer.h"

namespace KlermTest {

std::vector<byte> speakerSoundBody(const SpeakerSound &sound) {
	ByteWriter w;
	w.u8(sound.priority).u8(sound.restarts ? 1 : 0);
	// The first stream follows priority, flag and eight offset words (2 + 16 bytes). With a 4-byte
	// header that is 22, and a 6-byte stream there puts the next one at 28.
	uint32 at = sound.headerLength + 18;
	const std::vector<byte> *rows[2] = {sound.speaker, sound.pcjr};
	for (const std::vector<byte> *row : rows) {
		for (int i = 0; i < 4; i++) {
			w.le16(row[i].empty() ? 0 : at);
			at += row[i].size();
		}
	}
	for (const std::vector<byte> *row : rows) {
		for (int i = 0; i < 4; i++)
			w.raw(row[i]);
	}
	return w.bytes();
}

uint32 pcjrPartStart(const ChunkSound &sound) {
	// The block header, the part's offset word, the speaker's header and chunks.
	return 4 + 2 + 4 + 2 * sound.speaker.size();
}

std::vector<byte> chunkSoundBody(const ChunkSound &sound) {
	ByteWriter w;
	// Bit 7 is the restart flag, so priorities are limited to 0 .. 127: 5 with restart gives 0x85.
	const byte prio = (byte)((sound.priority & 0x7F) | (sound.restarts ? 0x80 : 0));
	w.le16(pcjrPartStart(sound)).u8(prio).u8(0).u8(0).u8(0);
	for (uint16 word : sound.speaker)
		w.le16(word);
	w.u8(prio).u8(0);
	for (uint16 word : sound.pcjr)
		w.le16(word);
	return w.bytes();
}

SpeakerCode &SpeakerCode::note(int target, int lengthIndex, int note, bool last) {
	// The length index has five bits, so above 31 it would run into the target. note(0, 20, 36,
	// true) gives 14 A4.
	_code.push_back((byte)(target << 5 | lengthIndex));
	_code.push_back((byte)(note | (last ? 0x80 : 0)));
	return *this;
}

SpeakerCode &SpeakerCode::rest(int ticks) {
	// Eleven bits of ticks, the upper three in the first byte: 300 gives 91 2C. Larger values are
	// cut.
	_code.push_back((byte)(0x90 | ((ticks >> 8) & 7)));
	_code.push_back((byte)ticks);
	return *this;
}

SpeakerCode &SpeakerCode::end() {
	return raw({0x00, 0xFF});
}

SpeakerCode &SpeakerCode::hull(int operand) {
	return raw({0xF8, (byte)operand});
}

SpeakerCode &SpeakerCode::freqmod(int operand) {
	return raw({0xF9, (byte)operand});
}

SpeakerCode &SpeakerCode::setParam(int fieldOffset, int value) {
	// The value goes low byte first, so tempo(1) writes FF 0E 01 00.
	return raw({0xFF, (byte)fieldOffset, (byte)value, (byte)(value >> 8)});
}

SpeakerCode &SpeakerCode::loop(int fieldOffset, int jump) {
	return raw({0xFE, (byte)fieldOffset, (byte)jump, (byte)(jump >> 8)});
}

SpeakerCode &SpeakerCode::raw(const std::vector<byte> &bytes) {
	_code.insert(_code.end(), bytes.begin(), bytes.end());
	return *this;
}

} // End of namespace KlermTest
