/*
 * Serialises a JasTables struct into one byte buffer, table after table, in a fixed order. Most
 * tables are a 16-bit count followed by their records, but some take their length from an earlier
 * count, and some store a blank record when empty. Nothing marks where a table starts, so a field
 * added, dropped or moved shifts everything behind it.
 */
#include "test/engines/queen/jas_writer.h"

#include "test/support/byte_writer.h"

#include <string.h>

namespace QueenFixture {

namespace {

// A table that counts none still stores one record of zeros.
template <class Record, class Write>
void storedTable(ByteWriter &w, const std::vector<Record> &records, size_t recordSize, Write write) {
	w.be16((unsigned)records.size());
	if (records.empty())
		w.fill(0, recordSize);
	for (const Record &r : records)
		write(r);
}

} // namespace

std::vector<byte> jasBytes(const JasTables &t, JasLayout *layout) {
	typedef JasTables T;
	ByteWriter w;
	w.fill(0, 20);
	w.be16(t.rooms).be16(t.names).be16((unsigned)t.objects.size()).be16(t.descriptions);
	for (const T::Object &o : t.objects)
		w.be16((uint16)o.name).be16(o.x).be16(o.y).be16(o.description).be16((uint16)o.entryObj).be16(o.room).be16(o.state).be16((uint16)o.image);
	// One value more than there are rooms, because room r needs both entry r - 1 and entry r as
	// its bounds. With one room, two values are written.
	for (size_t r = 0; r <= t.rooms; ++r)
		w.be16(r < t.roomData.size() ? t.roomData[r] : 0);
	// Without sounds not even a placeholder is stored, so all later tables move forward by two
	// bytes per room.
	if (t.hasRoomSounds)
		for (size_t r = 0; r < t.rooms; ++r)
			w.be16(r < t.roomSounds.size() ? t.roomSounds[r] : 0);
	w.be16((unsigned)t.items.size());
	for (const T::Item &i : t.items)
		w.be16((uint16)i.name).be16(i.description).be16(i.state).be16(i.frame).be16((uint16)i.refusalDescription);
	w.be16((unsigned)t.graphics.size());
	for (const T::Graphic &g : t.graphics)
		w.be16((uint16)g.x).be16((uint16)g.y).be16((uint16)g.firstFrame).be16((uint16)g.lastFrame).be16(g.speed);
	for (size_t r = 0; r < t.rooms; ++r) {
		const T::RoomGrid room = r < t.grid.size() ? t.grid[r] : T::RoomGrid{ 0, {} };
		w.be16(room.objMax).be16((unsigned)room.areas.size());
		for (const T::Area &a : room.areas)
			w.be16((uint16)a.neighbourMask).be16((uint16)a.x1).be16((uint16)a.y1).be16((uint16)a.x2).be16((uint16)a.y2)
			    .be16(a.scaleAtBottom).be16(a.scaleAtTop).be16(a.object);
	}
	// No count precedes the boxes: there is one per object, so surplus boxes are dropped and
	// missing ones become zeros.
	for (size_t i = 0; i < t.objects.size(); ++i) {
		const T::Box b = i < t.boxes.size() ? t.boxes[i] : T::Box{ 0, 0, 0, 0 };
		w.be16((uint16)b.x1).be16((uint16)b.y1).be16((uint16)b.x2).be16((uint16)b.y2);
	}
	w.be16((unsigned)t.walkOffs.size());
	for (const T::WalkOff &o : t.walkOffs)
		w.be16((uint16)o.entryObj).be16(o.x).be16(o.y);
	w.be16((unsigned)t.objectDescriptions.size());
	for (const T::ObjectDescription &d : t.objectDescriptions)
		w.be16(d.object).be16(d.type).be16(d.endDescription).be16(d.lastShown);
	// This offset is that of the command count, two bytes before the first command record.
	if (layout)
		layout->commandsAt = w.size();
	// The size passed must match what the lambda writes, here ten 16-bit fields or 20 bytes, since
	// it is used only to pad an empty table.
	storedTable(w, t.commands, 20, [&w](const T::CommandEntry &c) {
		w.be16(c.verb).be16((uint16)c.subject1).be16((uint16)c.subject2).be16((uint16)c.song);
		w.be16(c.setAreas).be16(c.setObjects).be16(c.setItems).be16(c.setConditions);
		w.be16((uint16)c.newImage).be16((uint16)c.specialAction);
	});
	storedTable(w, t.areaChanges, 6, [&w](const T::CommandAreaChange &c) {
		w.be16((uint16)c.command).be16((uint16)c.area).be16(c.room);
	});
	storedTable(w, t.objectChanges, 6, [&w](const T::CommandObjectChange &c) {
		w.be16((uint16)c.command).be16((uint16)c.dstObj).be16((uint16)c.srcObj);
	});
	storedTable(w, t.itemChanges, 6, [&w](const T::CommandItemChange &c) {
		w.be16((uint16)c.command).be16((uint16)c.dstItem).be16((uint16)c.srcItem);
	});
	storedTable(w, t.conditions, 8, [&w](const T::CommandCondition &c) {
		w.be16((uint16)c.command).be16((uint16)c.gameStateSlot).be16((uint16)c.gameStateValue).be16((uint16)c.speakDescription);
	});
	w.be16(t.entryObj);
	w.be16((unsigned)t.furniture.size());
	for (const T::Furniture &f : t.furniture)
		w.be16((uint16)f.room).be16((uint16)f.graphic);
	w.be16((unsigned)t.actors.size()).be16(t.actorAnims).be16(t.actorNames).be16(t.actorFiles);
	for (const T::Actor &a : t.actors) {
		w.be16((uint16)a.room).be16((uint16)a.bobNum).be16(a.name).be16((uint16)a.gsSlot).be16((uint16)a.gsValue);
		w.be16(a.color).be16(a.bobFrameStanding).be16(a.x).be16(a.y).be16(a.anim).be16(a.bankNum).be16(a.file);
	}
	storedTable(w, t.graphicAnims, 6, [&w](const T::GraphicAnim &a) {
		w.be16((uint16)a.keyFrame).be16((uint16)a.frame).be16(a.speed);
	});
	if (layout)
		layout->tablesEnd = w.size();
	if (t.versionBehindTables)
		w.tag(t.version.c_str());
	std::vector<byte> &b = w.bytes();
	if (t.versionOffset) {
		// Five characters and a closing zero need six bytes, so the default offset 74884 gives a
		// buffer of at least 74890. A longer buffer keeps its size, and the six bytes at the
		// offset are overwritten.
		if (b.size() < t.versionOffset + 6)
			b.resize(t.versionOffset + 6, 0);
		memcpy(&b[t.versionOffset], t.version.c_str(), 5);
		b[t.versionOffset + 5] = 0;
	}
	return b;
}


} // namespace QueenFixture
