/*
 * Turns a saved game described by plain fields into big-endian bytes. Values are written
 * unchecked, so a test can make files the game must refuse, and the version number decides which
 * optional fields appear.
 */
#include "test/engines/kyra/save_writer.h"

#include "test/support/byte_writer.h"

#include <string.h>

KyraSave::CharacterRow::CharacterRow() {
	memset(inventory, 0xFF, sizeof(inventory));
}

KyraSave::KyraSave() {
	characters[0].sceneId = 5;
	for (int i = 0; i < 256; ++i)
		colourMap[i] = (byte)i;
}

KyraSave::RoomRow KyraSave::room(uint16 index) {
	RoomRow row;
	row.index = index;
	row.nameIndex = (byte)index;
	memset(row.items, 0xFF, sizeof(row.items));
	memset(row.x, 0xFF, sizeof(row.x));
	memset(row.y, 0, sizeof(row.y));
	memset(row.pending, 0, sizeof(row.pending));
	return row;
}

std::vector<byte> KyraSave::bytes() const {
	ByteWriter w;
	w.tag(magic.c_str()).be32(version);
	std::string name = description;
	// Cut or padded to 31 bytes, so the game type lies at 4 + 4 + 31 = 39.
	name.resize(31, '\0');
	w.raw(name.data(), 31);
	if (version >= 2)
		w.be32(gameType);
	for (const CharacterRow &c : characters) {
		w.be16(c.sceneId).u8(c.height).u8(c.facing).be16(c.animFrame).raw(c.inventory, 10);
		w.be16((uint16)c.x).be16((uint16)c.y).be16((uint16)c.x2).be16((uint16)c.y2);
	}
	w.be16((uint16)marbleVaseItem).u8(mouseItem).raw(birthstones, 4).raw(idolGems, 3).raw(foyerItems, 3);
	w.u8(cauldron).raw(crystals, 2).be16(statusBits).u8(step1).u8(step5).raw(colourMap, 256);
	w.be16((uint16)tint).u8(poisonCounter).be16(formFrame);
	for (const TimerRow &t : timers)
		w.u8(t.active).be32((uint32)t.countdown).be32(t.remaining);
	// The count is not taken from flags.size(); whoever changes one has to change the other.
	w.be32(flagSize).raw(flags);
	for (const RoomRow &r : rooms) {
		w.be16(r.index).u8(r.nameIndex);
		for (int place = 0; place < 12; ++place)
			w.u8(r.items[place]).be16(r.x[place]).be16(r.y[place]).u8(r.pending[place]);
	}
	// Without the mark, a following music number of -1 gives the same two bytes.
	if (endOfRooms)
		w.be16(0xFFFF);
	if (version >= 3)
		w.be16((uint16)lastMusic);
	if (version == 4)
		w.fill(0, 5);
	if (version >= 7)
		w.u8(soundBank);
	return w.bytes();
}
