#include "test/engines/saga/music_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

Bytes chunk(const char *name, const Bytes &body) {
	ByteWriter w;
	w.tag(name).be32((uint32)body.size()).raw(body);
	if (body.size() & 1)
		w.u8(0);
	return w.bytes();
}

} // End of anonymous namespace

Bytes xmidiSongBytes(const Bytes &events) {
	Bytes track = events;
	track.insert(track.end(), { 0xFF, 0x2F, 0x00 });
	ByteWriter inner;
	inner.tag("XMID").raw(chunk("TIMB", { 0x00, 0x00 })).raw(chunk("EVNT", track));
	ByteWriter dir;
	dir.tag("XDIR").raw(chunk("INFO", { 0x01, 0x00 }));
	ByteWriter cat;
	cat.tag("XMID").raw(chunk("FORM", inner.bytes()));
	ByteWriter w;
	w.raw(chunk("FORM", dir.bytes())).raw(chunk("CAT ", cat.bytes()));
	return w.bytes();
}

Bytes smfSongBytes(const Bytes &events, int ticksPerQuarter) {
	ByteWriter header;
	header.be16(0).be16(1).be16((unsigned)ticksPerQuarter);
	ByteWriter w;
	w.raw(chunk("MThd", header.bytes())).raw(chunk("MTrk", events));
	return w.bytes();
}

Bytes xmidiNote(int channel, int note, int velocity, int ticks) {
	return { (byte)(0x90 | channel), (byte)note, (byte)velocity, (byte)ticks };
}

} // End of namespace SagaFixture
