/*
 * Builds the bytes of a saved game for the tests, writing tags, versions and sizes as the caller
 * gives them, so that a broken file is made as easily as a whole one.
 */
#include "test/engines/klerm/save_writer.h"

#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

const int kThumbnailHeader = 14;

} // End of anonymous namespace

std::vector<byte> thumbnailBlock(const Thumbnail &t) {
	ByteWriter w;
	// The size counts the 14 header bytes too: 160 x 100 pixels of 2 bytes give 32014.
	const uint32 size = t.size >= 0 ? (uint32)t.size : (uint32)(t.width * t.height * t.bytesPerPixel + kThumbnailHeader);
	w.tag(t.tag.c_str()).be32(size).u8(t.version).be16(t.width).be16(t.height).u8(t.bytesPerPixel);
	for (uint16 p : t.pixels)
		w.be16(p);
	return w.bytes();
}

std::vector<byte> saveFileBytes(const SaveFile &s) {
	ByteWriter w;
	w.tag(s.tag.c_str()).le32(0).le32(s.version).text(s.description.c_str(), 32);
	if (s.hasThumbnail)
		w.raw(thumbnailBlock(s.thumbnail));
	if (s.hasInfo) {
		w.tag("INFO").be32(s.infoVersion).be32(s.infoSize);
		w.be32(s.savedAt).be32(s.playtime);
		if (s.infoVersion >= 2) {
			// The 15th of June 2001 becomes 0x0F0607D1.
			w.be32(((uint32)s.day << 24) | ((uint32)s.month << 16) | (uint32)s.year);
			w.be16((unsigned)((s.hour << 8) | s.minute));
		}
		w.raw(s.infoExtra);
	}
	w.raw(s.state);
	return w.bytes();
}

} // End of namespace KlermTest
