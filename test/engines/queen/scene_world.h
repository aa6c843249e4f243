#ifndef TEST_ENGINES_QUEEN_SCENE_WORLD_H
#define TEST_ENGINES_QUEEN_SCENE_WORLD_H

// The tables of a whole engine with as many rooms as the scripted rooms of
// the game need, and an engine whose sound records what it was asked to
// play (see scene_game.h for the tests' base over them; nothing here needs
// the test framework).

#include "engines/queen/command.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "test/engines/queen/jas_writer.h"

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
	std::vector<QueenFixture::JasTables::Actor> actors;

	// Objects 1 to 40 in room 1, the destinations 41 to 48 in room 7,
	// 49 to 593 in room 20, 594 (static) in room 69, 595 to 600 in
	// room 103.
	static SceneTables game(uint16 rooms = 110);

	// A small world (the interview's tables must end early in the file):
	// two objects in each room.
	static SceneTables small(uint16 rooms);

	uint16 numObjects() const { return (uint16)(objects.size() - 1); }
	// The last object of each room.
	std::vector<uint16> roomEnds() const;
};

// QUEEN.JAS of the tables; layout receives where its parts begin.
std::vector<byte> sceneJas(const SceneTables &t, const char *version, size_t versionOffset, bool withRoomSounds,
                           QueenFixture::JasLayout *layout = nullptr);

std::vector<byte> sceneText(const SceneTables &t);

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
	int init() override;
	// A command part of the engine's own, as the full engine has it.
	void addCommand() {
		if (!_command)
			_command = new Queen::Command(this, 0);
	}
	RecordingSound *recorder() const { return _recorder; }

private:
	RecordingSound *_recorder = nullptr;
};

// The PC demo and the Amiga interview keep no room sounds.
bool hasRoomSounds(const char *version);

// Where the release's QUEEN.JAS holds its version id.
size_t versionOffsetOf(const char *version);

// The cutaways that a stretch of engine work asked for, in order, read from
// its warnings.
std::vector<std::string> cutawaysAskedFor(const std::string &stderrText);

} // namespace QueenScene

#endif
