/*
 * Turns map declarations held in memory into the bytes of two map formats, so that tests can state
 * a map instead of carrying a binary. Each writer appends to one ByteWriter from top to bottom, so
 * the order of its statements is the file layout, and moving one shifts all that follows. Short
 * lists are padded where the format has a fixed size, and count overrides let a test write a count
 * that differs from the data.
 */
#include "test/engines/gob/map_writer.h"

#include "test/support/byte_writer.h"

namespace GobFixture {

namespace {

void writeRecord(ByteWriter &w, const GoblinRecord &r) {
	std::vector<const GoblinStateDecl *> cells(40 * 6, nullptr);
	// Row 2, column 3 lands in cell 2 * 6 + 3 = 15; a later state for the same cell replaces the
	// earlier one.
	for (const GoblinStateDecl &s : r.states)
		cells[s.row * 6 + s.column] = &s;
	for (const GoblinStateDecl *c : cells)
		w.le32(c ? 1 : 0);
	w.fill(0, 160);
	w.u8(r.borrowedGoblin).u8(0);
	// Same cell order as the flags above, so the nth entry belongs to the nth set flag. An empty
	// cell adds nothing and a filled one 30 bytes.
	for (const GoblinStateDecl *c : cells) {
		if (!c)
			continue;
		const GoblinStateDecl::Entry &e = c->entry;
		w.le16((uint16)e.animation).le16((uint16)e.layer).fill(0, 8).le16(0).le16(0).fill(0, 2);
		w.le32(e.hasSound ? 1 : 0).le16((uint16)e.soundItem).le16((uint16)e.frequency);
		w.le16((uint16)e.repeatCount).le16((uint16)e.soundFrame);
	}
}

} // End of anonymous namespace

GoblinStateDecl stateEntry(int row, int column, int16 animation, int16 layer) {
	GoblinStateDecl s;
	s.row = row;
	s.column = column;
	s.entry.animation = animation;
	s.entry.layer = layer;
	return s;
}

Bytes writeMap(const MapFile &map, bool avoForm) {
	ByteWriter w;
	if (avoForm) {
		for (const auto &row : map.pass)
			w.raw(row, sizeof(row));
		for (const auto &row : map.items)
			w.raw(row, sizeof(row));
		// Always 40 points: missing ones become 0, 0 and those past the 40th are dropped.
		for (size_t i = 0; i < 40; i++) {
			const MapFile::Point p = i < map.wayPoints.size() ? map.wayPoints[i] : MapFile::Point{ 0, 0 };
			w.le16((uint16)p.x).le16((uint16)p.y);
		}
		for (size_t i = 0; i < 20; i++) {
			const MapFile::Place p = i < map.itemPlaces.size() ? map.itemPlaces[i] : MapFile::Place{ 0, 0, 0 };
			w.u8((byte)p.x).u8((byte)p.y).u8((byte)p.facing);
		}
	}
	w.fill(0, 132);
	for (int list = 0; list < 3; list++)
		w.le16(1).text("list", 14);
	w.le16((uint16)map.soundNames.size());
	for (const std::string &name : map.soundNames)
		w.text(name.c_str(), 14);
	w.fill(0, 28);
	w.le16((uint16)map.goblins.size()).le16((uint16)map.objects.size());
	// The positions of goblins and objects all come before the first record, and their number
	// follows the real list sizes, not the overrides.
	for (const auto *records : { &map.goblins, &map.objects })
		for (const GoblinRecord &r : *records)
			w.le16((uint16)r.x).le16((uint16)r.y).le16((uint16)r.order).le16((uint16)r.state);
	// The override changes this field alone: 5 with two goblins still writes two records.
	w.le16(map.goblinCountField >= 0 ? (uint16)map.goblinCountField : (uint16)map.goblins.size());
	for (const GoblinRecord &r : map.goblins)
		writeRecord(w, r);
	w.le16(map.objectCountField >= 0 ? (uint16)map.objectCountField : (uint16)map.objects.size());
	for (const GoblinRecord &r : map.objects)
		writeRecord(w, r);
	// Two skipped records, the second with its extra 30 bytes.
	w.le16(2);
	w.fill(0, 30).le32(0).fill(0, 56);
	w.fill(0, 30).le32(1).fill(0, 56).fill(0, 30);
	w.fill(0, 50);
	w.le16(map.hasItemTable ? 1 : 0);
	if (map.hasItemTable) {
		w.fill(0, 1456).le16((uint16)map.itemObjects.size());
		for (int16 object : map.itemObjects)
			w.fill(0, 20).le16((uint16)object).fill(0, 5);
	}
	return w.bytes();
}

byte passByte(char c) {
	// '.' and '#' are picked out first because their codes lie below '0', where the subtraction
	// would wrap.
	return c == '.' ? 1 : c == '#' ? 0 : (byte)(c - '0');
}

Bytes writeMapV2(const MapFileV2 &map) {
	ByteWriter w;
	const size_t wayPoints = map.wayPointCountField >= 0 ? (size_t)map.wayPointCountField : map.wayPoints.size();
	w.u8(map.screenType).u8((byte)wayPoints).le16((uint16)map.cellWidth).u8(map.cellHeight);
	w.u8(map.tallCells ? 0 : 1);
	const int screenWidth = map.screenType == 3 ? 640 : 320;
	// A cell size of 0 gives an empty grid instead of a division by zero. Partial cells are
	// dropped: width 12 on 320 pixels gives 26 columns.
	const int columns = map.cellWidth > 0 ? screenWidth / map.cellWidth : 0;
	const int rows = map.cellHeight > 0 ? 200 / map.cellHeight : 0;
	for (int y = 0; y < rows; y++)
		for (int x = 0; x < columns; x++)
			w.u8((size_t)y < map.pass.size() && (size_t)x < map.pass[y].size() ? passByte(map.pass[y][x]) : 0);
	// Screen type 1 has a fixed table of 40, whatever count the header gives.
	const size_t written = map.screenType == 1 ? 40 : wayPoints;
	for (size_t i = 0; i < written; i++) {
		const MapFileV2::WayPoint p = i < map.wayPoints.size() ? map.wayPoints[i] : MapFileV2::WayPoint{ -1, -1, 0 };
		w.u8((byte)p.x).u8((byte)p.y).u8((byte)p.closed);
	}
	w.le16(1).text("first", 14);
	w.le16(1).text("second", 14).fill(0, 28);
	// Unlike in writeMap, the override also sets how many names follow, though not how many state
	// lists.
	const size_t goblins = map.goblinCountField >= 0 ? (size_t)map.goblinCountField : map.goblins.size();
	w.le16((uint16)goblins);
	for (size_t i = 0; i < goblins; i++)
		w.text("goblin", 14);
	for (const std::vector<GoblinStateV2> &states : map.goblins) {
		// Slot i numbers the ith state written below; unused slots stay 0xFF.
		std::vector<byte> numbers(100, 0xFF);
		for (size_t i = 0; i < states.size() && i < numbers.size(); i++)
			numbers[i] = (byte)states[i].state;
		for (byte n : numbers)
			w.u8(n);
		for (const GoblinStateV2 &s : states) {
			w.le16((uint16)s.animation).le16((uint16)s.layer).u8((byte)s.sounds.size());
			for (const GoblinSoundV2 &sound : s.sounds) {
				w.u8(0).u8((byte)sound.item).u8(0).u8(sound.frame).u8(0);
				w.le16((uint16)sound.frequency).u8((byte)sound.repeatCount).u8(sound.speaker);
			}
		}
	}
	return w.bytes();
}

} // End of namespace GobFixture
