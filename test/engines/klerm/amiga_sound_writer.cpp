/*
 * Builds Amiga sound blocks byte by byte for the tests. The version 2 sounds pass through
 * amigaV2SoundBody, which fills in the size and count and then has crcRegister and forcingBytes
 * work out the last four bytes that give the wanted CRC. Music, effects, songs and instrument sets
 * are laid out field by field, with offsets that depend on the exact length of the fields before
 * them. Where the size is known only at the end, it is patched into the first bytes.
 */
#include "test/engines/klerm/amiga_sound_writer.h"

#include "engines/klerm/player_v2a.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

// Offset of the first byte the CRC covers, just behind the BE16 count at 8.
const size_t kCovered = 10;

uint32 crcTableEntry(uint32 i) {
	for (int k = 0; k < 8; k++)
		i = (i & 1) ? 0xEDB88320 ^ (i >> 1) : i >> 1;
	return i;
}

// The register of the CRC after bytes, before its final complement.
uint32 crcRegister(const byte *bytes, size_t n) {
	uint32 c = 0xFFFFFFFF;
	for (size_t i = 0; i < n; i++)
		c = crcTableEntry((c ^ bytes[i]) & 0xFF) ^ (c >> 8);
	return c;
}

// Four bytes more take the register from `from` to `to`: four bytes fold in
// as from XOR the bytes run four times through x -> table[x & 255] ^ (x >> 8),
// which the table's distinct top bytes make invertible.
uint32 forcingBytes(uint32 from, uint32 to) {
	uint32 x = to;
	for (int round = 0; round < 4; round++) {
		// In a forward step the shifted register has a zero top byte, so the top byte of x comes
		// from the table entry alone and identifies j. The older register then has j as its low
		// byte.
		uint32 j = 0;
		while ((crcTableEntry(j) >> 24) != (x >> 24))
			j++;
		x = ((x ^ crcTableEntry(j)) << 8) | j;
	}
	return x ^ from;
}

void put16BE(std::vector<byte> &b, size_t at, unsigned v) {
	b[at] = (byte)(v >> 8);
	b[at + 1] = (byte)v;
}

} // End of anonymous namespace

std::vector<byte> amigaSquare(size_t size, int period) {
	std::vector<byte> s(size);
	// The low half is stored as 156, the byte for -100. An odd period has the longer low part: 5
	// gives two high and three low.
	for (size_t i = 0; i < size; i++)
		s[i] = (byte)((int)(i % period) < period / 2 ? 100 : -100);
	return s;
}

// Works on its own copy of the block, which needs at least 14 bytes: ten in front and the four
// that are computed.
std::vector<byte> amigaV2SoundBody(uint32 crc, std::vector<byte> block) {
	block[0] = (byte)block.size();
	block[1] = (byte)(block.size() >> 8);
	block[2] = block[3] = 0;
	const size_t covered = block.size() - kCovered;
	put16BE(block, 8, (unsigned)covered);
	// The register is aimed at ~crc because the CRC is the register's complement.
	const uint32 x = forcingBytes(crcRegister(&block[kCovered], covered - 4), ~crc);
	for (int i = 0; i < 4; i++)
		block[block.size() - 4 + i] = (byte)(x >> (8 * i));
	// An empty result tells the caller that the player's own CRC disagrees.
	if (Klerm::Player_V2A::crc(&block[kCovered], covered) != crc)
		return std::vector<byte>();
	return std::vector<byte>(block.begin() + 4, block.end());
}

std::vector<byte> amigaV2SoundBody(uint32 crc, size_t total, int wavePeriod) {
	std::vector<byte> block = amigaSquare(total, wavePeriod);
	return amigaV2SoundBody(crc, block);
}

AmigaV2Music amigaV2Music(const AmigaV2MusicTrack (&tracks)[4], const std::vector<byte> &envelope,
                          const std::vector<byte> &attack, const std::vector<byte> &loop) {
	AmigaV2Music m;
	ByteWriter w;
	w.le16(0).le16(0).fill(0, 12);
	m.instruments = (int)w.size();
	// This record takes 32 bytes behind the 16 of the header, so the envelopes start at 48.
	w.be16(0).fill(0, 14).be16((unsigned)loop.size()).be16(0).be16(0).be16((unsigned)attack.size());
	w.be16((unsigned)attack.size()).fill(0, 6);
	m.envelopes = (int)w.size();
	// Always 256 entries of two bytes, the volume second; a short envelope is filled up with 0.
	for (int k = 0; k < 256; k++)
		w.u8(0).u8(k < (int)envelope.size() ? envelope[k] : 0);
	for (int t = 0; t < 4; t++) {
		m.tracks[t] = (int)w.size();
		for (const AmigaV2MusicNote &n : tracks[t].notes)
			w.be16(n.start).be16(n.period).be16(n.duration).u8(0).u8(n.channel).be16(0).fill(0, 6);
		// The end marker is as long as a note, 16 bytes, with 0xFFFF where a note has its period.
		w.be16(tracks[t].endTick).be16(0xFFFF).fill(0, 12);
	}
	m.samples = (int)w.size();
	w.raw(attack).raw(loop);
	w.bytes()[0] = (byte)w.size();
	w.bytes()[1] = (byte)(w.size() >> 8);
	m.block = w.bytes();
	return m;
}

std::vector<byte> amigaV3Effect(const AmigaV3Effect &e) {
	// The fields written below add up to exactly 48 bytes; adding or removing one moves the sample
	// away from this offset.
	const size_t sampleAt = 48;
	ByteWriter w;
	w.le16((unsigned)(sampleAt + e.sample.size())).le16(0).fill(0, 4);
	w.be16(sampleAt).be16(sampleAt + e.loopStart).be16((unsigned)e.sample.size()).be16(e.loopEnd);
	w.be16(e.bend ? 1 : 0).be16(0).be16(e.period).be16(0);
	w.u8(e.volume).u8(0).u8(0).u8(e.plays);
	w.fill(0, 4).be32((uint32)e.bendStep).fill(0, 4).be32((uint32)e.bendDuration).fill(0, 4);
	w.raw(e.sample);
	return w.bytes();
}

std::vector<byte> amigaV3Song(const std::vector<AmigaV3Note> &notes, byte endByte) {
	ByteWriter w;
	w.le16(0).fill(0, 24).u8(1).u8(0);
	for (const AmigaV3Note &n : notes)
		w.u8(0x80 | n.instrument).u8(n.pitch).u8(n.volume).u8(n.duration);
	w.u8(endByte).fill(0, 3);
	// The patch covers four bytes, so the mask keeps the two behind the 16-bit size at zero.
	w.patchLE32(0, (uint32)w.size() & 0xFFFF);
	return w.bytes();
}

std::vector<byte> amigaV3Instruments(const std::vector<AmigaV3Instrument> &instruments, int instrumentSize) {
	// Six ranges of 10 bytes and a closing word make 62, the pitch adjustment 64. Any other
	// instrumentSize would put the sample offsets out of step with the records; two instruments of
	// 64 end at 132.
	const size_t tableEnd = 4 + instruments.size() * instrumentSize;
	std::vector<byte> samples;
	ByteWriter w;
	w.le16(0).le16(0);
	for (const AmigaV3Instrument &inst : instruments) {
		for (const AmigaV3Range &r : inst.ranges) {
			w.be16((unsigned)(tableEnd + samples.size())).be16((unsigned)r.attack.size());
			samples.insert(samples.end(), r.attack.begin(), r.attack.end());
			w.be16((unsigned)(tableEnd + samples.size())).be16((unsigned)r.loop.size());
			samples.insert(samples.end(), r.loop.begin(), r.loop.end());
			w.be16(r.row);
		}
		w.be16(0);
		if (instrumentSize > 62)
			w.be16((unsigned)(inst.pitchAdjust & 0xFFFF));
	}
	w.raw(samples);
	w.bytes()[0] = (byte)w.size();
	w.bytes()[1] = (byte)(w.size() >> 8);
	return w.bytes();
}

} // End of namespace KlermTest
