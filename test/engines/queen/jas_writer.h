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
		int16 refusalDescription;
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
		uint16 object, type, endDescription, lastShown;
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
		int16 room, graphic;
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

} // namespace QueenFixture

#endif
