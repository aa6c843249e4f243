/*
 * Builds byte images of a Windows executable, a Macintosh resource fork and a MacBinary file, from
 * which the cursor tests make program files. windowsProgram lays a cursor and a group for each
 * WinCursor into a resource section, then puts the executable's headers before it. macResourceFork
 * writes the cursor data first, noting offsets for the map behind it; macBinary puts a header
 * before such a fork.
 */
#include "test/engines/klerm/he_cursor_writer.h"

#include "test/support/byte_writer.h"

#include <string.h>

namespace KlermTest {

namespace {

void patch32(std::vector<byte> &b, size_t at, uint32 v) {
	b[at] = (byte)v;
	b[at + 1] = (byte)(v >> 8);
	b[at + 2] = (byte)(v >> 16);
	b[at + 3] = (byte)(v >> 24);
}

// A cursor resource: the hot spot, the bitmap header, two colours, the
// XOR rows from the bottom and an empty mask.
std::vector<byte> cursorResource(const WinCursor &c) {
	const Picture &p = c.picture;
	// Rows are padded to whole 32-bit words: 16 pixels take 4 bytes, 264 take 36.
	const int rowBytes = (p.width + 31) / 32 * 4;
	ByteWriter w;
	w.le16(c.hotspotX).le16(c.hotspotY);
	// The height counts the XOR rows and the mask rows together, hence twice the picture's.
	w.le32(40).le32(p.width).le32(p.height * 2).le16(1).le16(1).le32(0).le32(0).le32(0).le32(0).le32(0).le32(0);
	w.le32(0).le32(0x00FFFFFF);
	for (int y = p.height - 1; y >= 0; y--) {
		std::vector<byte> row(rowBytes, 0);
		// The leftmost pixel is the highest bit: x = 10 sets 0x20 in the row's second byte.
		for (int x = 0; x < p.width; x++)
			if (p.at(x, y))
				row[x / 8] |= 0x80 >> (x % 8);
		w.raw(row);
	}
	w.fill(0, rowBytes * p.height);
	return w.bytes();
}

} // End of anonymous namespace

std::vector<byte> windowsProgram(const std::vector<WinCursor> &cursors, uint32 sectionRva, uint32 rawPosition) {
	// The resource section: the root of two types, a directory of names for
	// each, one of languages for each name, the data entries, the data.
	const uint32 n = (uint32)cursors.size();
	// Offsets count from the section's start. A directory takes 16 bytes and 8 for each entry, a
	// data entry 16. One cursor gives typeGroup 56, langs 80, entries 128 and data 160.
	const uint32 root = 0, typeCursor = 32, typeGroup = typeCursor + 16 + 8 * n;
	const uint32 langs = typeGroup + 16 + 8 * n;
	const uint32 entries = langs + 2 * n * 24;
	uint32 data = entries + 2 * n * 16;
	std::vector<byte> s(data, 0);
	// This counts numbered entries; the count of named ones, two bytes before, stays 0.
	auto dirHeader = [&](uint32 at, uint32 count) {
		s[at + 14] = (byte)count;
		s[at + 15] = (byte)(count >> 8);
	};
	// The high bit of the offset marks a further directory; without it the offset leads to a data
	// entry.
	auto entry = [&](uint32 at, uint32 id, uint32 offset) {
		patch32(s, at, id);
		patch32(s, at + 4, offset);
	};
	dirHeader(root, 2);
	entry(root + 16, 1, 0x80000000 | typeCursor);
	entry(root + 24, 12, 0x80000000 | typeGroup);
	dirHeader(typeCursor, n);
	dirHeader(typeGroup, n);
	for (uint32 i = 0; i < n; i++) {
		const uint32 cursorLang = langs + 48 * i, groupLang = cursorLang + 24;
		entry(typeCursor + 16 + 8 * i, cursors[i].cursorId, 0x80000000 | cursorLang);
		entry(typeGroup + 16 + 8 * i, cursors[i].groupId, 0x80000000 | groupLang);
		dirHeader(cursorLang, 1);
		dirHeader(groupLang, 1);
		entry(cursorLang + 16, 0x409, entries + 32 * i);
		entry(groupLang + 16, 0x409, entries + 32 * i + 16);
	}
	for (uint32 i = 0; i < n; i++) {
		const WinCursor &c = cursors[i];
		const std::vector<byte> cursor = cursorResource(c);
		// A data entry holds an address in memory, so sectionRva is added. data must stay equal to
		// s.size(), where the bytes are appended.
		patch32(s, entries + 32 * i, sectionRva + data);
		patch32(s, entries + 32 * i + 4, (uint32)cursor.size());
		s.insert(s.end(), cursor.begin(), cursor.end());
		data += (uint32)cursor.size();
		ByteWriter group;
		group.le16(0).le16(2).le16(c.groupEntries);
		for (int e = 0; e < c.groupEntries; e++) {
			group.le16(c.picture.width).le16(c.picture.height * 2).le16(1).le16(1).le32((uint32)cursor.size() - 4);
			group.le16(c.cursorId);
		}
		patch32(s, entries + 32 * i + 16, sectionRva + data);
		patch32(s, entries + 32 * i + 20, (uint32)group.size());
		s.insert(s.end(), group.bytes().begin(), group.bytes().end());
		data += (uint32)group.size();
	}

	ByteWriter w;
	w.tag("MZ").fill(0, 58).le32(64);
	w.tag("PE").le16(0);
	w.le16(0x14C).le16(1).le32(0).le32(0).le32(0).le16(224).le16(0x102);
	ByteWriter optional;
	optional.le16(0x10B).fill(0, 94);
	// The data directories: the resources are the third.
	optional.le32(0).le32(0).le32(0).le32(0).le32(sectionRva).le32((uint32)s.size());
	optional.fill(0, 224 - optional.size());
	w.raw(optional.bytes());
	w.text(".rsrc", 8).le32((uint32)s.size()).le32(sectionRva).le32((uint32)s.size()).le32(rawPosition);
	w.le32(0).le32(0).le16(0).le16(0).le32(0x40000040);
	// The headers end at byte 352, so rawPosition must not be smaller.
	w.fill(0, rawPosition - w.size());
	w.raw(s);
	return w.bytes();
}

std::vector<byte> macResourceFork(const std::vector<MacCursor> &cursors) {
	ByteWriter data;
	std::vector<uint32> offsets;
	for (const MacCursor &c : cursors) {
		ByteWriter crsr;
		crsr.fill(0, 20);
		for (uint16 v : c.image)
			crsr.be16(v);
		for (uint16 v : c.mask)
			crsr.be16(v);
		crsr.be16(c.hotspotY).be16(c.hotspotX);
		crsr.fill(0, 12);
		const int rowBytes = 16 * c.bitsPerPixel / 8;
		// boundsWidth changes the bounds alone: row bytes and pixels stay those of 16 columns.
		crsr.be16(rowBytes).be16(0).be16(0).be16(c.boundsWidth ? c.boundsWidth : 16).be16(16);
		crsr.fill(0, 36);
		for (int y = 0; y < 16; y++) {
			for (int b = 0; b < rowBytes; b++) {
				byte v = 0;
				const int perByte = 8 / c.bitsPerPixel;
				// The first pixel takes the highest bits: at 4 bits, the values 0 and 1 make 0x01.
				for (int k = 0; k < perByte; k++)
					v |= (byte)(c.pixels[y * 16 + b * perByte + k] << (8 - c.bitsPerPixel * (k + 1)));
				crsr.u8(v);
			}
		}
		const int entries = (int)c.colors.size() / 3;
		crsr.be32(0).be16(0).be16(entries - 1);
		for (int i = 0; i < entries; i++)
			crsr.be16(i).be16(c.colors[i * 3] << 8).be16(c.colors[i * 3 + 1] << 8).be16(c.colors[i * 3 + 2] << 8);
		// The offset counts from the start of the data area and leads to the length before the
		// resource.
		offsets.push_back((uint32)data.size());
		data.be32((uint32)crsr.size()).raw(crsr.bytes());
	}
	ByteWriter map;
	map.fill(0, 16).be32(0).be16(0).be16(0).be16(28).be16(0xFFFF);
	// One type, crsr, its references 10 bytes after the type list.
	map.be16(0).tag("crsr").be16((unsigned)cursors.size() - 1).be16(10);
	// The offset's top byte is the attributes, 0 while the data stays below 16 MB.
	for (size_t i = 0; i < cursors.size(); i++)
		map.be16(cursors[i].id).be16(0xFFFF).be32(offsets[i]).be32(0);
	const uint32 dataOffset = 256, mapOffset = dataOffset + (uint32)data.size();
	ByteWriter fork;
	fork.be32(dataOffset).be32(mapOffset).be32((uint32)data.size()).be32((uint32)map.size());
	fork.fill(0, dataOffset - fork.size()).raw(data.bytes()).raw(map.bytes());
	return fork.bytes();
}

std::vector<byte> macBinary(const std::vector<byte> &fork) {
	ByteWriter w;
	w.u8(0).u8(4).tag("game").fill(0, 128 - 6);
	std::vector<byte> b = w.bytes();
	b[87] = (byte)(fork.size() >> 24);
	b[88] = (byte)(fork.size() >> 16);
	b[89] = (byte)(fork.size() >> 8);
	b[90] = (byte)fork.size();
	b.insert(b.end(), fork.begin(), fork.end());
	// Padded to whole blocks of 128: a fork of 300 bytes makes a file of 512.
	b.resize(128 + (fork.size() + 127) / 128 * 128, 0);
	return b;
}

} // End of namespace KlermTest
