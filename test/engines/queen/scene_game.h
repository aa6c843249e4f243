#ifndef TEST_ENGINES_QUEEN_SCENE_GAME_H
#define TEST_ENGINES_QUEEN_SCENE_GAME_H

// A whole engine over a data file with as many rooms as the scripted rooms
// of the game need (the introduction in room 95, the panorama in room 7,
// the fight in room 69, ...), with a sound that records what it was asked
// to play:
//
//   SceneTables t = SceneTables::game();      // 110 rooms, 600 objects
//   t.objects[41] = { 1, 0, 0, 0, 50, 7, 0, 0 };
//   start("PEM10", t);
//   engine()->logic()->runSpecialMove(15);
//   EXPECT_EQ(320, engine()->display()->horizontalScroll());
//
// Every room is named "ROOM1" and shows the fixture's 640-pixel picture with
// its two-frame bank; no cutaway file exists, so every cutaway asked for warns "Cutaway '<name>'
// is missing" and plays nothing (cutawaysAskedFor reads them back).

#include <gtest/gtest.h>

#include "engines/queen/command.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "test/engines/queen/fixture.h"
#include "test/support/byte_writer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QueenScene {

struct ObjectRecord {
	int16 name;
	uint16 x, y, description;
	int16 entryObj;
	uint16 room, state;
	int16 image;
};

struct AreaRecord {
	int16 neighbourMask;
	int16 x1, y1, x2, y2;
};

struct SceneTables {
	uint16 rooms = 0;
	// objects[0] is unused; objects of one room follow each other and the
	// rooms come in order.
	std::vector<ObjectRecord> objects;
	std::vector<uint16> roomSounds;           // index room - 1
	std::vector<std::vector<AreaRecord>> areas;  // index room - 1
	// Zones: object boxes, and how many of a room's objects have a zone.
	std::vector<std::vector<int16>> boxes;    // index object; empty: none
	std::vector<uint16> zoneCount;            // index room - 1
	uint16 entryObj = 1;
	uint16 descriptions = 1;

	// Objects 1 to 40 in room 1, the destinations 41 to 48 in room 7,
	// 49 to 593 in room 20, 594 (static) in room 69, 595 to 600 in
	// room 103.
	static SceneTables game(uint16 rooms = 110) {
		SceneTables t;
		t.rooms = rooms;
		t.objects.resize(601);
		t.objects[0] = {};
		for (int i = 1; i <= 600; ++i) {
			uint16 room = i <= 40 ? 1 : i <= 48 ? 7 : i <= 593 ? 20 : i == 594 ? 69 : 103;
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

	// A small world (the interview's tables must end early in the file):
	// two objects in each room.
	static SceneTables small(uint16 rooms) {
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

	uint16 numObjects() const { return (uint16)(objects.size() - 1); }
	// The last object of each room.
	std::vector<uint16> roomEnds() const {
		std::vector<uint16> ends(rooms + 1, 0);
		for (uint16 i = 1; i <= numObjects(); ++i)
			ends[objects[i].room] = i;
		for (uint16 r = 1; r <= rooms; ++r)
			if (ends[r] < ends[r - 1])
				ends[r] = ends[r - 1];
		return ends;
	}
};

inline std::vector<byte> sceneJas(const SceneTables &t, const char *version, size_t versionOffset, bool withRoomSounds) {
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
		jas.boxes.push_back(b.empty() ? QueenFixture::JasTables::Box{ 0, 0, 0, 0 } : QueenFixture::JasTables::Box{ b[0], b[1], b[2], b[3] });
	}
	jas.entryObj = t.entryObj;
	jas.version = version;
	jas.versionBehindTables = false;
	jas.versionOffset = versionOffset;
	QueenFixture::JasLayout layout;
	std::vector<byte> b = QueenFixture::jasBytes(jas, &layout);
	EXPECT_LE(layout.tablesEnd + 2, versionOffset) << "the tables overrun the version id";
	return b;
}

inline std::vector<byte> sceneText(const SceneTables &t) {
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

// What the engine asked the sound to play.
class RecordingSound : public Queen::Sound {
public:
	RecordingSound(Queen::Resource *resource, Queen::Input *input, Queen::Logic *logic)
		: Queen::Sound(0, resource, input, logic) {}
	void playSfx(uint16 sfx) override { sfxPlayed.push_back(sfx); }
	void playSong(int16 song) override { songsPlayed.push_back(song); }

	std::vector<int> sfxPlayed;
	std::vector<int> songsPlayed;
};

class SceneEngine : public Queen::QueenEngine {
public:
	explicit SceneEngine(OSystem *system) : Queen::QueenEngine(system) {}
	~SceneEngine() override {
		delete _command;
		_command = 0;
	}
	int init() override {
		const int result = Queen::QueenEngine::init();
		delete _sound;
		_sound = _recorder = new RecordingSound(_resource, _input, _logic);
		return result;
	}
	// A command part of the engine's own, as the full engine has it.
	void addCommand() {
		if (!_command)
			_command = new Queen::Command(this, 0);
	}
	RecordingSound *recorder() const { return _recorder; }

private:
	RecordingSound *_recorder = nullptr;
};

inline bool hasRoomSounds(const char *version) {
	// The PC demo and the Amiga interview keep no room sounds.
	const std::string v(version);
	return !(v == "PE100" || v == "aEint");
}

inline size_t versionOffsetOf(const char *version) {
	const std::string v(version);
	if (v.compare(2, 3, "100") == 0 || v.compare(2, 3, "101") == 0)
		return 72104;
	if (v.compare(2, 3, "int") == 0)
		return 3320;
	return QueenFixture::kJasVersionOffset;
}

class SceneTest : public QueenFixture::QueenTestBase {
protected:
	void TearDown() override {
		_engine.reset();
		QueenFixture::QueenTestBase::TearDown();
	}

	SceneEngine *start(const char *version, const SceneTables &t) {
		const std::vector<byte> picture = QueenFixture::pcxPicture(640, 200);
		_game.writeRebuilt(version, { { "QUEEN.JAS", sceneJas(t, version, versionOffsetOf(version), hasRoomSounds(version)) },
		                              { "QUEEN2.JAS", sceneText(t) },
		                              { "ROOM1.PCX", picture },
		                              // Not a picture the Amiga decoder takes: it warns.
		                              { "ROOM1.LBM", picture },
		                              { "ROOM1.BBK", QueenFixture::pcBank() },
		                              // Joe's outfits.
		                              { "JOE_A.BBK", QueenFixture::pcBank() },
		                              { "JOE_B.BBK", QueenFixture::pcBank() },
		                              { "JOED_A.BBK", QueenFixture::pcBank() },
		                              { "JOED_B.BBK", QueenFixture::pcBank() },
		                              { "JOEU_A.BBK", QueenFixture::pcBank() },
		                              { "JOEU_B.BBK", QueenFixture::pcBank() },
		                              // The panel, its controls and the items.
		                              { "PANEL.PCX", QueenFixture::pcxPicture(320, 50) },
		                              { "CONTROL.BBK", QueenFixture::pcBank() },
		                              { "OBJECTS.BBK", QueenFixture::pcBank() },
		                              { "JOURNAL.PCX", QueenFixture::pcxPicture(320, 200) },
		                              { "JOURNAL.BBK", QueenFixture::pcBank() } });
		_engine.reset(new SceneEngine(&_system));
		EXPECT_EQ(0, _engine->init());
		// One frame so that the next frames take their whole period.
		_engine->runFrame(false);
		return _engine.get();
	}
	SceneEngine *engine() { return _engine.get(); }
	Queen::Logic *logic() { return _engine->logic(); }
	Queen::Bob *bob(int n) { return _engine->graphics()->bob(n); }

	// Runs f; the frames it took, counted on the manual clock (frame
	// periods of 100 ms, 10 ms in fast mode).
	int millisOf(const std::function<void()> &f) {
		const uint32 before = _system.getMillis();
		f();
		return (int)(_system.getMillis() - before);
	}

	std::unique_ptr<SceneEngine> _engine;
};

// The cutaways that a stretch of engine work asked for, in order, read from
// its warnings.
inline std::vector<std::string> cutawaysAskedFor(const std::string &stderrText) {
	std::vector<std::string> names;
	const std::string marker = "Cutaway '";
	for (size_t at = stderrText.find(marker); at != std::string::npos; at = stderrText.find(marker, at + 1)) {
		const size_t start = at + marker.size();
		const size_t end = stderrText.find('\'', start);
		if (end != std::string::npos)
			names.push_back(stderrText.substr(start, end - start));
	}
	return names;
}

} // namespace QueenScene

#endif
