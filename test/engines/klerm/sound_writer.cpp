/*
 * Builds sound resources, voice files and music files as byte vectors in memory. A part whose size
 * must stand in front of it is first written to a ByteWriter of its own, then copied behind its
 * tag and size. For a MIDI sound the path runs from events through smfFile and midiDeviceBlock to
 * deviceSound, which adds the outer wrappers. Some containers count their own 8-byte header in the
 * size and others do not, so each writer keeps its own rule. The two file structs grow with each
 * add, and the offsets they return are positions in the bytes gathered so far.
 */
#include "test/engines/klerm/sound_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

// Writes seven bits per byte, highest group first, with bit 7 set on all but the last byte. 480
// (0x1E0) becomes 83 60. Four groups hold 28 bits, so v must stay below 0x10000000.
void varLength(ByteWriter &w, uint32 v) {
	if (v >= 0x200000)
		w.u8(((v >> 21) & 0x7F) | 0x80);
	if (v >= 0x4000)
		w.u8(((v >> 14) & 0x7F) | 0x80);
	if (v >= 0x80)
		w.u8(((v >> 7) & 0x7F) | 0x80);
	w.u8(v & 0x7F);
}

// An iMUSE message of manufacturer 0x7D: F0, its length, the payload, F7.
MidiEvent imuseSysEx(uint32 delta, const std::vector<byte> &payload) {
	MidiEvent e{delta, {0xF0}};
	// Counts the 0x7D and the closing F7 as well. It goes out as a single length byte, so it must
	// stay below 0x80, which limits the payload to 125 bytes.
	const size_t n = payload.size() + 2;
	e.bytes.push_back((byte)n);
	e.bytes.push_back(0x7D);
	e.bytes.insert(e.bytes.end(), payload.begin(), payload.end());
	e.bytes.push_back(0xF7);
	return e;
}

// A 16-bit value as four nibbles, high first.
void nibbles16(std::vector<byte> &out, int v) {
	// Data bytes inside a SysEx must keep bit 7 clear, which nibbles do: 480 (0x1E0) becomes 00 01
	// 0E 00.
	out.push_back((v >> 12) & 0xF);
	out.push_back((v >> 8) & 0xF);
	out.push_back((v >> 4) & 0xF);
	out.push_back(v & 0xF);
}

} // End of anonymous namespace

std::vector<byte> smfFile(const std::vector<MidiEvent> &events, int ppqn) {
	ByteWriter track;
	for (const MidiEvent &e : events) {
		// The delta counts from the event before, so the order of the events matters. Their bytes
		// are copied as they are, and each event has to bring its own status byte.
		varLength(track, e.delta);
		track.raw(e.bytes);
	}
	track.u8(0).u8(0xFF).u8(0x2F).u8(0);
	ByteWriter w;
	w.tag("MThd").be32(6).be16(0).be16(1).be16(ppqn);
	w.tag("MTrk").be32((uint32)track.size()).raw(track.bytes());
	return w.bytes();
}

MidiEvent markerEvent(uint32 delta, byte id) {
	return imuseSysEx(delta, {0x40, 0x00, id});
}

MidiEvent loopEvent(uint32 delta, int count, int toBeat, int toTick, int fromBeat, int fromTick) {
	std::vector<byte> p = {0x50, 0x00};
	// The target of the jump goes before the point it leaves from, and the count before both.
	nibbles16(p, count);
	nibbles16(p, toBeat);
	nibbles16(p, toTick);
	nibbles16(p, fromBeat);
	nibbles16(p, fromTick);
	return imuseSysEx(delta, p);
}

std::vector<byte> adlibSineSong(const std::vector<byte> &notes) {
	std::vector<byte> sine(30, 0);
	sine[0] = 0x02;
	sine[2] = 0xFF;  // stored inverted: attack 0, decay 0 (the modulator is silent)
	sine[3] = 0xFF;
	sine[5] = 0x22;  // sustained, multiple 2
	sine[6] = 0x3F;  // loudest
	sine[7] = 0x0F;
	sine[8] = 0xF0;
	// Three leading bytes, then the 30 instrument bytes as 60 nibbles: 63 in all, within the limit
	// of imuseSysEx.
	std::vector<byte> payload = {0x10, 0x00, 0x00};
	for (byte b : sine) {
		payload.push_back(b >> 4);
		payload.push_back(b & 0x0F);
	}
	std::vector<MidiEvent> events = {imuseSysEx(0, payload)};
	for (byte n : notes) {
		events.push_back({0, {0x90, n, 127}});
		// 480 ticks are a quarter only at the default ppqn of smfFile, which the call below relies
		// on. The next note-on has delta 0, so it follows this note-off at once.
		events.push_back({480, {0x80, n, 0}});
	}
	return smfFile(events);
}

std::vector<byte> midiDeviceBlock(const char *tag, const std::vector<byte> &midi) {
	ByteWriter w;
	// The block's size does not count its header.
	w.tag(tag).be32((uint32)midi.size()).raw(midi);
	return w.bytes();
}

std::vector<byte> deviceSound(const std::vector<std::vector<byte>> &blocks) {
	ByteWriter inner;
	for (const std::vector<byte> &b : blocks)
		inner.raw(b);
	ByteWriter sou;
	sou.tag("SOU ").be32((uint32)inner.size()).raw(inner.bytes());
	return block("SOUN", sou.bytes());
}

std::vector<byte> baseSound(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	w.tag(tag).be32((uint32)data.size()).raw(data);
	return block("SOUN", w.bytes());
}

std::vector<byte> sblDeviceBlock(const std::vector<byte> &samples, byte vocRate) {
	ByteWriter body;
	// What stands before the VOC block: 19 bytes the player skips.
	body.tag("AUhd").be32(11).fill(0, 3).tag("AUdt").be32((uint32)samples.size() + 6);
	// The VOC block: type 1, a 24-bit length, the rate, codec 0, the samples. Its length counts
	// rate and codec too, and the AUdt size above adds the four bytes of type and length: 100
	// samples give 102 and 106.
	body.u8(1).le24((uint32)samples.size() + 2).u8(vocRate).u8(0).raw(samples);
	return midiDeviceBlock("SBL ", body.bytes());
}

std::vector<byte> cdTrackSound(int track, int loops, const byte start[3], const byte end[3]) {
	// Laid out as the FM-TOWNS sounds: the type byte at 0x0F, the track
	// from 0x18; the first word is the description's own size.
	ByteWriter d;
	const uint32 size = 24;
	// These 16 bytes and the 8 below make up the 24. With the 8 bytes of the block header in
	// front, the type byte at 7 lands on 0x0F and the track at 16 on 0x18.
	d.le32(size).fill(0, 3).u8(2).fill(0, 8);
	d.u8(track).u8(loops).u8(start[0]).u8(start[1]).u8(start[2]).u8(end[0]).u8(end[1]).u8(end[2]);
	return block("SOUN", d.bytes());
}

VoiceLine VoiceFile::add(const std::vector<uint16> &times, const std::vector<byte> &voc) {
	ByteWriter w;
	w.tag("VCTL").be32(8 + 2 * (uint32)times.size());
	for (uint16 t : times)
		w.be16(t);
	w.raw(voc);
	// Taken before the bytes are appended, so the offset points at the VCTL tag. The length covers
	// header and sync times but not the VOC data: two times give 12.
	VoiceLine line{(uint32)bytes.size(), 8 + 2 * (uint32)times.size()};
	entries.push_back({line.offset, times, {}});
	const std::vector<byte> written = w.bytes();
	bytes.insert(bytes.end(), written.begin(), written.end());
	return line;
}

// Needs one element in data for each added line, in the order of the add calls. The index takes 16
// bytes a line: the offset in the uncompressed file, the position in the body, the size of the
// times in bytes and the size of the data.
std::vector<byte> VoiceFile::compressed(const std::vector<std::vector<byte>> &data) const {
	ByteWriter index, body;
	for (size_t i = 0; i < entries.size(); i++) {
		// The body size is read before this line's times go in, so it is where they start, counted
		// from the end of the index. After a line with two times and 100 data bytes the next one
		// starts at 104.
		index.be32(entries[i].offset).be32((uint32)body.size()).be32(2 * (uint32)entries[i].times.size());
		for (uint16 t : entries[i].times)
			body.be16(t);
		index.be32((uint32)data[i].size());
		body.raw(data[i]);
	}
	ByteWriter w;
	w.be32((uint32)index.size()).raw(index.bytes()).raw(body.bytes());
	return w.bytes();
}

std::vector<byte> soundCode(const std::vector<SoundCodeStep> &steps) {
	ByteWriter w;
	for (const SoundCodeStep &step : steps) {
		ByteWriter ops;
		for (const SoundCodeOp &op : step.ops) {
			// A 1 announces another operation and a 0 ends the step. Operation 16 with mode 2
			// gives 18 << 4, or 0x120.
			ops.le16(1).le16(((op.op | op.mode) & 0xFF) << 4);
			for (uint16 a : op.args)
				ops.le16(a);
		}
		ops.le16(0);
		// The step's size counts itself and the time (6 bytes) along with the operations and their
		// closing 0. One operation with one argument takes 8 bytes, so the size is 14. A size of 0
		// ends the whole code.
		w.le16((unsigned)(6 + ops.bytes().size())).le32(step.time).raw(ops.bytes());
	}
	w.le16(0);
	return w.bytes();
}

std::vector<byte> heDigiSound(const std::vector<byte> &samples, int rate, int priority,
                              const std::vector<SoundCodeStep> &code, const char *tag) {
	ByteWriter hshd;
	hshd.le16(0).u8(priority).u8(0).le16(0).le16(rate).fill(0, 8);
	ByteWriter body;
	// 24 is the 16 bytes of hshd plus the chunk's own header. All sizes in this resource count
	// their headers, unlike those of midiDeviceBlock.
	body.tag("HSHD").be32(24).raw(hshd.bytes());
	if (!code.empty()) {
		const std::vector<byte> c = soundCode(code);
		body.tag("SBNG").be32((uint32)c.size() + 8).raw(c);
	}
	body.tag("SDAT").be32((uint32)samples.size() + 8).raw(samples);
	ByteWriter w;
	w.tag(tag).be32((uint32)body.bytes().size() + 8).raw(body.bytes());
	return w.bytes();
}

std::vector<byte> heMusicFile(const std::vector<MusicTrackData> &tracks, int heversion) {
	const uint32 dirStart = heversion >= 80 ? 56 : 20;
	const uint32 entrySize = heversion >= 80 ? 21 : 25;
	ByteWriter w;
	w.tag("SONG").be32(0).fill(0, 8).le32((uint32)tracks.size());
	// 20 bytes are written so far, so this pads 36 bytes for HE 80 and later and none for the
	// earlier layout.
	w.fill(0, dirStart - w.bytes().size());
	// The data starts right behind the directory: at 98 for two tracks in the later layout (56 + 2
	// * 21). Both loops must run in the same order, or the positions no longer match the data.
	uint32 at = dirStart + entrySize * (uint32)tracks.size();
	for (const MusicTrackData &t : tracks) {
		w.le32(t.id).le32(at).le32((uint32)t.data.size()).fill(0, entrySize - 12);
		at += (uint32)t.data.size();
	}
	for (const MusicTrackData &t : tracks)
		w.raw(t.data);
	return w.bytes();
}

uint32 HESpeechFile::add(const std::vector<byte> &talk) {
	const uint32 at = (uint32)bytes.size();
	bytes.insert(bytes.end(), talk.begin(), talk.end());
	return at;
}

std::vector<byte> HESpeechFile::scrambled() const {
	std::vector<byte> out = bytes;
	// Works on a copy, so more lines can be added afterwards. No byte moves, and the offsets from
	// add hold for the scrambled file too.
	for (byte &b : out)
		b ^= 0x69;
	return out;
}

} // End of namespace KlermTest
