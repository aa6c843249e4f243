/*
 * Turns a description of rooms, objects, areas and boxes into the bytes of the engine's table and
 * text files, and gives the engine a sound that records requests. game or small fills a
 * SceneTables, which a test may then alter. sceneJas and sceneText have to be given the same
 * tables, since the number of text lines follows from the counts in them. The other functions
 * answer questions about a version id or pick names out of captured warnings.
 */
#include "test/engines/queen/scene_world.h"

#include "engines/queen/command.h"
#include "test/engines/queen/game_dir.h"

namespace QueenScene {

SceneTables SceneTables::game(uint16 rooms) {
	SceneTables t;
	t.rooms = rooms;
	t.objects.resize(601);
	t.objects[0] = {};
	for (int i = 1; i <= 600; ++i) {
		uint16 room = i <= 40 ? 1 : i <= 48 ? 7 : i <= 593 ? 20 : i == 594 ? 69 : 103;
		// The cap keeps the rooms in ascending order when fewer are asked for: with 50 rooms,
		// objects 594 to 600 all land in room 50.
		if (room > rooms)
			room = rooms;
		t.objects[i] = { (int16)i, 0, 0, 1, 0, room, 0, 0 };
	}
	t.objects[594].image = -1;
	t.roomSounds.assign(rooms, 0);
	t.areas.assign(rooms, {});
	t.boxes.assign(601, {});
	t.zoneCount.assign(rooms, 0);
	return t;
}

SceneTables SceneTables::small(uint16 rooms) {
	SceneTables t;
	t.rooms = rooms;
	t.objects.resize(2 * rooms + 1);
	for (int i = 1; i <= 2 * rooms; ++i)
		t.objects[i] = { (int16)i, 0, 0, 1, 0, (uint16)((i + 1) / 2), 0, 0 };
	t.roomSounds.assign(rooms, 0);
	t.areas.assign(rooms, {});
	t.boxes.assign(2 * rooms + 1, {});
	t.zoneCount.assign(rooms, 0);
	return t;
}

std::vector<uint16> SceneTables::roomEnds() const {
	std::vector<uint16> ends(rooms + 1, 0);
	for (uint16 i = 1; i <= numObjects(); ++i)
		ends[objects[i].room] = i;
	// A room without objects takes the end of the room before it, so the ends never fall. For
	// game() rooms 2 to 6 get 40 from room 1, and rooms 103 to 110 all have 600.
	for (uint16 r = 1; r <= rooms; ++r)
		if (ends[r] < ends[r - 1])
			ends[r] = ends[r - 1];
	return ends;
}

std::vector<byte> sceneJas(const SceneTables &t, const char *version, size_t versionOffset, bool withRoomSounds,
                           QueenFixture::JasLayout *layout) {
	QueenFixture::JasTables jas;
	jas.rooms = t.rooms;
	jas.names = t.numObjects();
	jas.descriptions = t.descriptions;
	for (uint16 i = 1; i <= t.numObjects(); ++i) {
		const ObjectRecord &o = t.objects[i];
		jas.objects.push_back({ o.name, o.x, o.y, o.description, o.entryObj, o.room, o.state, o.image });
	}
	jas.roomData = t.roomEnds();
	jas.hasRoomSounds = withRoomSounds;
	jas.roomSounds = t.roomSounds;
	for (uint16 r = 0; r < t.rooms; ++r) {
		QueenFixture::JasTables::RoomGrid room = { t.zoneCount[r], {} };
		for (const AreaRecord &a : t.areas[r])
			room.areas.push_back({ a.neighbourMask, a.x1, a.y1, a.x2, a.y2, 100, 100, 0 });
		jas.grid.push_back(room);
	}
	for (uint16 i = 1; i <= t.numObjects(); ++i) {
		const std::vector<int16> &b = t.boxes[i];
		// A box is either empty or four values long; an empty one is written as four zeros.
		jas.boxes.push_back(b.empty() ? QueenFixture::JasTables::Box{ 0, 0, 0, 0 } : QueenFixture::JasTables::Box{ b[0], b[1], b[2], b[3] });
	}
	jas.entryObj = t.entryObj;
	jas.actors = t.actors;
	jas.version = version;
	jas.versionBehindTables = false;
	jas.versionOffset = versionOffset;
	return QueenFixture::jasBytes(jas, layout);
}

std::vector<byte> sceneText(const SceneTables &t) {
	std::string s;
	for (unsigned i = 1; i <= t.descriptions; ++i)
		s += "Description " + std::to_string(i) + "\r\n";
	for (unsigned i = 1; i <= t.numObjects(); ++i)
		s += "Object " + std::to_string(i) + "\r\n";
	for (unsigned i = 1; i <= t.rooms; ++i)
		s += "ROOM1\r\n";
	const char *verbs[12] = { "Open", "Close", "Move", "", "Give", "Use", "Pick up", "Talk to", "Look at", "Walk to", "", "" };
	for (int i = 0; i < 12; ++i)
		s += std::string(verbs[i]) + "\r\n";
	for (int i = 1; i <= 40; ++i)
		s += "Response " + std::to_string(i) + (i < 40 ? "\r\n" : "");
	return std::vector<byte>(s.begin(), s.end());
}

int SceneEngine::init() {
	const int result = Queen::QueenEngine::init();
	// The recorder is built from the resource, input and logic as the base init leaves them, so
	// the swap has to come after it. _recorder and _sound then point to the same object.
	delete _sound;
	_sound = _recorder = new RecordingSound(_resource, _input, _logic);
	return result;
}

bool hasRoomSounds(const char *version) {
	const std::string v(version);
	return !(v == "PE100" || v == "aEint");
}

size_t versionOffsetOf(const char *version) {
	const std::string v(version);
	if (v.compare(2, 3, "100") == 0 || v.compare(2, 3, "101") == 0)
		return 72104;
	if (v.compare(2, 3, "int") == 0)
		return 3320;
	return QueenFixture::kJasVersionOffset;
}

std::vector<std::string> cutawaysAskedFor(const std::string &stderrText) {
	std::vector<std::string> names;
	const std::string marker = "Cutaway '";
	// For "Cutaway 'X' is missing" the name starts at 9 and ends at 10, giving X. A name without
	// its closing quote is left out.
	for (size_t at = stderrText.find(marker); at != std::string::npos; at = stderrText.find(marker, at + 1)) {
		const size_t start = at + marker.size();
		const size_t end = stderrText.find('\'', start);
		if (end != std::string::npos)
			names.push_back(stderrText.substr(start, end - start));
	}
	return names;
}

} // namespace QueenScene
