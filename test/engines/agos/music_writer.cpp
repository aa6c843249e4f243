/*
 * Builds small music files in memory as byte vectors, so tests need no game data. The song makers'
 * output feeds the containers: gmfSong strips an SMF down to its events, and multipleSmf,
 * stingFile and bundleFile join finished songs.
 */
#include "test/engines/agos/music_writer.h"

#include "test/support/byte_writer.h"

namespace AGOSFixture {

std::vector<uint8_t> smfSong(unsigned note, unsigned channel) {
	ByteWriter track;
	// The channel is ORed into the status byte, so it must stay below 16.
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
	// Skips the 14-byte MThd and 8-byte MTrk heads, so the input must be laid out as smfSong does.
	const size_t trackAt = 14 + 8;
	for (size_t i = trackAt; i < smf.size(); i++)
		w.u8(smf[i]);
	return w.bytes();
}

std::vector<uint8_t> stingFile(const std::vector<std::vector<uint8_t>> &stings) {
	ByteWriter w;
	// Offsets count from the file's start: three 19-byte stings lie at 6, 25 and 44.
	uint32 at = 2 * (uint32)stings.size();
	for (const std::vector<uint8_t> &s : stings) {
		w.le16(at);
		at += (uint32)s.size();
	}
	for (const std::vector<uint8_t> &s : stings)
		w.raw(s);
	return w.bytes();
}

std::vector<uint8_t> xmidiSong(const std::vector<uint8_t> &events) {
	std::vector<uint8_t> body = events;
	body.insert(body.end(), { 0xFF, 0x2F, 0x00 });
	// Padding comes before the sizes are taken, so they include it: 7 bytes become 8, form 20, CAT
	// 32.
	if (body.size() & 1)
		body.push_back(0);
	ByteWriter w;
	w.tag("FORM").be32(4 + 8 + 2).tag("XDIR").tag("INFO").be32(2).le16(1);
	const uint32 form = 4 + 8 + (uint32)body.size();
	w.tag("CAT ").be32(4 + 8 + form).tag("XMID");
	w.tag("FORM").be32(form).tag("XMID").tag("EVNT").be32((uint32)body.size()).raw(body);
	return w.bytes();
}

std::vector<uint8_t> silentModule() {
	ByteWriter w;
	w.fill(0, 20);
	for (int i = 0; i < 31; i++)
		w.fill(0, 22).be16(0).u8(0).u8(64).be16(0).be16(1);
	w.u8(1).u8(0).fill(0, 128).tag("M.K.").fill(0, 64 * 4 * 4);
	return w.bytes();
}

std::vector<uint8_t> bundleFile(const std::map<unsigned, std::vector<uint8_t>> &resources, unsigned count) {
	const uint32 tableSize = 4 * (count + 2);
	ByteWriter table, body;
	table.le32(tableSize);
	for (unsigned n = 1; n <= count + 1; n++) {
		// A number without a resource gets the same offset as the next, making it empty.
		table.le32(tableSize + (uint32)body.bytes().size());
		auto it = resources.find(n);
		if (it != resources.end())
			body.raw(it->second);
	}
	table.raw(body.bytes());
	return table.bytes();
}

} // namespace AGOSFixture
