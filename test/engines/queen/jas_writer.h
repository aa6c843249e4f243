#ifndef TEST_ENGINES_QUEEN_JAS_WRITER_H
#define TEST_ENGINES_QUEEN_JAS_WRITER_H

// QUEEN.JAS, the game's tables, from a struct that names every table in the
// order the logic reads them (nothing here needs the test framework):
//
//   JasTables t;
//   t.rooms = 1;
//   t.names = 1;
//   t.objects = { { 1, 100, 120, 1, 0, 1, 0, 0 } };  // name, x, y, ...
//   t.roomData = { 0, 1 };
//   std::vector<byte> jas = jasBytes(t);              // then the version id
//
// Every count is the size of its table; a table left empty is written
// empty (a count of 0, and for the tables that store one record even then,
// a record of zeros), so tables left out read as zeros, as a file padded
// with zeros reads. The version id follows the tables (where the logic
// checks it) and stands once more at versionOffset (where the data file
// check finds it in a full game), zeros between.

#include "common/types.h"
#include "test/support/byte_writer.h"

#include <string.h>

#include <string>
#include <vector>

namespace QueenFixture {

// Where the version id lies inside QUEEN.JAS of a full PC game.
const size_t kJasVersionOffset = 74884;

struct JasTables {
	struct Object {
		int16 name;
		uint16 x, y, description;
		int16 entryObj;
		uint16 room, state;
		int16 image;
	};
	struct Item {
		int16 name;
		uint16 description, state, frame;
		int16 sfxDescription;
	};
	struct Graphic {
		int16 x, y, firstFrame, lastFrame;
		uint16 speed;
	};
	struct Area {
		int16 neighbourMask;
		int16 x1, y1, x2, y2;
		uint16 scaleAtBottom, scaleAtTop, object;
	};
	// A room's walkable areas, and how many of its objects have a zone.
	struct RoomGrid {
		uint16 objMax;
		std::vector<Area> areas;
	};
	struct Box {
		int16 x1, y1, x2, y2;
	};
	struct WalkOff {
		int16 entryObj;
		uint16 x, y;
	};
	struct ObjectDescription {
		uint16 object, type, lastDescription, lastSeenNumber;
	};
	struct CommandEntry {
		uint16 verb;
		int16 subject1, subject2, song;
		uint16 setAreas, setObjects, setItems, setConditions;
		int16 newImage, specialAction;
	};
	struct CommandAreaChange {
		int16 command, area;
		uint16 room;
	};
	struct CommandObjectChange {
		int16 command, dstObj, srcObj;
	};
	struct CommandItemChange {
		int16 command, dstItem, srcItem;
	};
	struct CommandCondition {
		int16 command, gameStateSlot, gameStateValue, speakDescription;
	};
	struct Furniture {
		int16 room, objNum;
	};
	struct Actor {
		int16 room, bobNum;
		uint16 name;
		int16 gsSlot, gsValue;
		uint16 color, bobFrameStanding, x, y, anim, bankNum, file;
	};
	struct GraphicAnim {
		int16 keyFrame, frame;
		uint16 speed;
	};

	uint16 rooms = 0, names = 0, descriptions = 0;
	std::vector<Object> objects;  // object 1 first
	// rooms + 1 values: room r owns objects roomData[r - 1] + 1 to roomData[r].
	std::vector<uint16> roomData;
	// The PC demo and the Amiga interview keep no room sounds.
	bool hasRoomSounds = true;
	std::vector<uint16> roomSounds;  // room 1 first; missing ones are 0
	std::vector<Item> items;
	std::vector<Graphic> graphics;
	std::vector<RoomGrid> grid;  // room 1 first; missing rooms have none
	std::vector<Box> boxes;      // object 1 first; missing ones are 0
	std::vector<WalkOff> walkOffs;
	std::vector<ObjectDescription> objectDescriptions;
	std::vector<CommandEntry> commands;
	std::vector<CommandAreaChange> areaChanges;
	std::vector<CommandObjectChange> objectChanges;
	std::vector<CommandItemChange> itemChanges;
	std::vector<CommandCondition> conditions;
	uint16 entryObj = 0;
	std::vector<Furniture> furniture;
	uint16 actorAnims = 0, actorNames = 0, actorFiles = 0;
	std::vector<Actor> actors;
	std::vector<GraphicAnim> graphicAnims;

	// Five characters; written behind the tables when versionBehindTables,
	// and with a zero at versionOffset (0: not there).
	std::string version = "PEM10";
	bool versionBehindTables = true;
	size_t versionOffset = kJasVersionOffset;
};

// Where the parts of the written tables begin.
struct JasLayout {
	size_t commandsAt = 0;  // the command tables
	size_t tablesEnd = 0;   // the end of the last table
};

std::vector<byte> jasBytes(const JasTables &t, JasLayout *layout = nullptr);

namespace JasWriterDetail {

// A table that counts none still stores one record of zeros.
template <class Record, class Write>
inline void storedTable(ByteWriter &w, const std::vector<Record> &records, size_t recordSize, Write write) {
	w.be16((unsigned)records.size());
	if (records.empty())
		w.fill(0, recordSize);
	for (const Record &r : records)
		write(r);
}

} // namespace JasWriterDetail

inline std::vector<byte> jasBytes(const JasTables &t, JasLayout *layout) {
	using JasWriterDetail::storedTable;
	typedef JasTables T;
	ByteWriter w;
	w.fill(0, 20);
	w.be16(t.rooms).be16(t.names).be16((unsigned)t.objects.size()).be16(t.descriptions);
	for (const T::Object &o : t.objects)
		w.be16((uint16)o.name).be16(o.x).be16(o.y).be16(o.description).be16((uint16)o.entryObj).be16(o.room).be16(o.state).be16((uint16)o.image);
	for (size_t r = 0; r <= t.rooms; ++r)
		w.be16(r < t.roomData.size() ? t.roomData[r] : 0);
	if (t.hasRoomSounds)
		for (size_t r = 0; r < t.rooms; ++r)
			w.be16(r < t.roomSounds.size() ? t.roomSounds[r] : 0);
	w.be16((unsigned)t.items.size());
	for (const T::Item &i : t.items)
		w.be16((uint16)i.name).be16(i.description).be16(i.state).be16(i.frame).be16((uint16)i.sfxDescription);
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
	for (size_t i = 0; i < t.objects.size(); ++i) {
		const T::Box b = i < t.boxes.size() ? t.boxes[i] : T::Box{ 0, 0, 0, 0 };
		w.be16((uint16)b.x1).be16((uint16)b.y1).be16((uint16)b.x2).be16((uint16)b.y2);
	}
	w.be16((unsigned)t.walkOffs.size());
	for (const T::WalkOff &o : t.walkOffs)
		w.be16((uint16)o.entryObj).be16(o.x).be16(o.y);
	w.be16((unsigned)t.objectDescriptions.size());
	for (const T::ObjectDescription &d : t.objectDescriptions)
		w.be16(d.object).be16(d.type).be16(d.lastDescription).be16(d.lastSeenNumber);
	if (layout)
		layout->commandsAt = w.size();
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
		w.be16((uint16)f.room).be16((uint16)f.objNum);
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
		if (b.size() < t.versionOffset + 6)
			b.resize(t.versionOffset + 6, 0);
		memcpy(&b[t.versionOffset], t.version.c_str(), 5);
		b[t.versionOffset + 5] = 0;
	}
	return b;
}


} // namespace QueenFixture

#endif
