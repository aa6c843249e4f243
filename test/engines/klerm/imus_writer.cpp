/*
 * Builds iMUS sounds in memory: the map comes first and holds absolute offsets that depend on its
 * own length, so it is built once to measure it and again with the real offsets.
 */
#include "test/engines/klerm/imus_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

std::vector<byte> mapChunks(const ImusSound &s, uint32 headerSize) {
	ByteWriter m;
	m.text("FRMT", 4).be32(20).be32(0).be32(0).be32(s.bits).be32(s.rate).be32(s.channels);
	std::vector<uint32> offsets;
	uint32 at = headerSize;
	for (const std::vector<byte> &r : s.regions) {
		offsets.push_back(at);
		m.text("REGN", 4).be32(8).be32(at).be32((uint32)r.size());
		at += (uint32)r.size();
	}
	// Jumps name regions by index but are stored as byte offsets; at() throws for an index without
	// a region.
	for (const ImusJump &j : s.jumps)
		m.text("JUMP", 4).be32(16).be32(offsets.at(j.fromRegion)).be32(offsets.at(j.toRegion)).be32(j.hookId).be32(j.fadeMs);
	for (const std::vector<byte> &sync : s.syncs)
		m.text("SYNC", 4).be32((uint32)sync.size()).raw(sync);
	return m.bytes();
}

} // End of anonymous namespace

// Offset 0 will do for measuring, as offsets have a fixed width: two regions alone give 28 + 2 *
// 16 = 60 map bytes, so samples start at 84.
uint32 imusHeaderSize(const ImusSound &s) {
	// "iMUS", "MAP " and "DATA" headers around the map's chunks.
	return 16 + (uint32)mapChunks(s, 0).size() + 8;
}

std::vector<byte> imusData(const ImusSound &s) {
	const uint32 headerSize = imusHeaderSize(s);
	const std::vector<byte> map = mapChunks(s, headerSize);
	uint32 samples = 0;
	for (const std::vector<byte> &r : s.regions)
		samples += (uint32)r.size();
	ByteWriter w;
	// Leaves out its own 8-byte header but counts those of MAP and DATA.
	w.text("iMUS", 4).be32(8 + (uint32)map.size() + 8 + samples);
	w.text("MAP ", 4).be32((uint32)map.size()).raw(map);
	w.text("DATA", 4).be32(samples);
	for (const std::vector<byte> &r : s.regions)
		w.raw(r);
	return w.bytes();
}

std::vector<byte> imusResource(const ImusSound &s) {
	return block("SOUN", imusData(s));
}

// Four bytes an entry, in the order given, without sorting by time.
std::vector<byte> lipSync(const std::vector<LipSyncEntry> &entries) {
	ByteWriter w;
	for (const LipSyncEntry &e : entries)
		w.be16(e.time).u8(e.width).u8(e.height);
	return w.bytes();
}

} // End of namespace KlermTest
