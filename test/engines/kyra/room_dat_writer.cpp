/*
 * Builds the bytes of a room animation file in memory from public fields that a test sets
 * beforehand. bytes() first collects the sprite and animation definitions in a buffer of their
 * own, because their total size is written ahead of them, then joins all sections in order.
 */
#include "test/engines/kyra/room_dat_writer.h"

#include "test/support/byte_writer.h"

#include <string.h>

RoomDatWriter::RoomDatWriter() : colours(60, 0) {
	memset(layers, 0, sizeof(layers));
	for (Entry &e : entries)
		e = { 0, 0 };
}

std::vector<byte> RoomDatWriter::bytes() const {
	ByteWriter defs;
	if (!sprites.empty()) {
		defs.le16(0xFF84);
		for (const SpriteDef &s : sprites)
			defs.le16(s.number).le16(s.x).le16(s.y).le16(s.w).le16(s.h);
		defs.le16(0xFF85);
	}
	for (const Anim &a : anims) {
		std::vector<byte> header(58, 0);
		auto put = [&](int at, unsigned v) {
			header[at] = (byte)v;
			header[at + 1] = (byte)(v >> 8);
		};
		put(0, 0xFF86);
		put(4, a.disable);
		put(8, a.layered);
		put(12, a.sortY);
		put(20, a.x);
		put(24, a.y);
		header[28] = a.width;
		header[32] = a.height;
		header[36] = a.sprite;
		put(40, a.mirrored);
		header[44] = a.extraWidth;
		header[48] = a.extraHeight;
		put(52, a.layerFlag);
		put(56, a.play);
		defs.raw(header);
		for (uint16 c : a.commands)
			defs.le16(c);
		defs.le16(0xFF87);
	}
	ByteWriter w;
	w.fill(0, 13).raw(layers, 8).le16(walkLimits).raw(colours).fill(0, 24);
	// The size word counts the closing 0xFF83 too: one sprite gives 2 + 10 + 2 + 2 = 16.
	if (defs.size() == 0) {
		w.le16(2).le16(0);
	} else {
		defs.le16(0xFF83);
		w.le16((unsigned)defs.size()).raw(defs.bytes());
	}
	for (const Entry &e : entries)
		w.le16(e.x).u8(e.y);
	w.fill(0, trailingBytes);
	return w.bytes();
}
