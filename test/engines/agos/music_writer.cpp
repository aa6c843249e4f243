#include "test/engines/agos/music_writer.h"

#include "test/support/byte_writer.h"

namespace AGOSFixture {

std::vector<uint8_t> smfSong(unsigned note, unsigned channel) {
	ByteWriter track;
	track.u8(0).u8(0x90 | channel).u8(note).u8(0x60);
	track.u8(0x60).u8(0x80 | channel).u8(note).u8(0);
	track.u8(0).u8(0xFF).u8(0x2F).u8(0);
	ByteWriter w;
	w.tag("MThd").be32(6).be16(0).be16(1).be16(96);
	w.tag("MTrk").be32((uint32_t)track.size()).raw(track.bytes());
	return w.bytes();
}

std::vector<uint8_t> multipleSmf(const std::vector<std::vector<uint8_t>> &songs) {
	ByteWriter w;
	w.u8((unsigned)songs.size());
	for (const std::vector<uint8_t> &s : songs)
		w.raw(s);
	return w.bytes();
}

std::vector<uint8_t> gmfSong(const std::vector<uint8_t> &smf, unsigned tempo, bool loop) {
	// The head replaces MThd; the parser reads the events after byte 7.
	ByteWriter w;
	w.tag("GMF").u8(1).u8(0).u8(tempo).u8(loop ? 1 : 0);
	const size_t trackAt = 14 + 8;
	for (size_t i = trackAt; i < smf.size(); i++)
		w.u8(smf[i]);
	return w.bytes();
}

} // namespace AGOSFixture
