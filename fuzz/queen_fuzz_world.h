#ifndef FUZZ_QUEEN_FUZZ_WORLD_H
#define FUZZ_QUEEN_FUZZ_WORLD_H

// What the Queen scene harnesses share: a platform whose clock runs by
// itself and whose keys are scripted, a small game built from hand-made
// tables in a temporary game directory, and the data file written there.
//
//   QueenFuzzSystem &sys = queenFuzzSystem();
//   sys.script(escapeAfter);                      // keys for the next run
//   QueenFuzzGame &game = queenFuzzGame();         // written once
//   game.writeDataFile({ { "C1A.CUT", bytes } });  // the world and these
//   Queen::QueenEngine *e = new Queen::QueenEngine(&sys);
//   e->init();
//
// The world: room 1 holds a door (mute), a guard (a person who talks, bob
// 1) and a lamp (bob 20, frame slot 39); room 2 a clerk (a person) and a
// hidden crate; room 3 is empty. Rooms 1 and 2 are walkable from row 100.

#include <stdint.h>
#include <string.h>

#include <string>
#include <utility>
#include <vector>

#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"
#include "test/engines/queen/cutaway_world.h"
#include "test/engines/queen/dog_writer.h"
#include "test/engines/queen/game_dir.h"
#include "test/engines/queen/picture_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"

inline void queenFuzzCheck(bool condition) {
	fuzzCheck(condition);
}

inline TestSystem::Options queenFuzzSystemOptions() {
	TestSystem::Options options = fuzzSystemOptions();
	// The clock advances by whatever the engine waits, at least 1 ms, and by
	// 1 ms a frame; the music driver installs its tick, which nothing drives.
	options.minimumDelayMillis = 1;
	options.millisPerScreenUpdate = 1;
	options.runTimersOnDelay = false;
	return options;
}

// The kit's platform with keys from a script counted in waits: Escape
// once, space (skip the text) and "1" (the first option) every few waits.
class QueenFuzzSystem : public TestSystem {
public:
	QueenFuzzSystem() : TestSystem(queenFuzzSystemOptions()) {
		setDelayHook([this](uint) { afterWait(); });
	}

	void script(int escapeAfter, int keyEvery = 7) {
		while (pendingEventCount()) {
			Common::Event dropped;
			pollEvent(dropped);
		}
		_waits = 0;
		_escapeAfter = escapeAfter;
		_keyEvery = keyEvery;
	}
	int waits() const { return _waits; }

private:
	void afterWait() {
		++_waits;
		if (_waits == _escapeAfter)
			pressKey(27, 27);
		if (_keyEvery > 0 && _waits % _keyEvery == 0)
			pressKey((_waits / _keyEvery) & 1 ? ' ' : '1', 0);
	}
	void pressKey(int keycode, uint16 ascii) {
		const uint16 a = ascii ? ascii : (uint16)keycode;
		pushEvent(keyDown(keycode, a));
		pushEvent(keyUp(keycode, a));
	}

	int _waits = 0;
	int _escapeAfter = -1;
	int _keyEvery = 0;
};

// One system for the whole run: the program-wide event manager stays bound
// to the first system that asked for it.
inline QueenFuzzSystem &queenFuzzSystem() {
	static QueenFuzzSystem *system = 0;
	if (!system) {
		system = new QueenFuzzSystem();
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

typedef QueenFixture::Entry QueenFuzzEntry;

namespace QueenFuzzWorld {

using QueenCutawayWorld::colourBank;

// A picture of the room pattern in runs of forty pixels: every input
// decodes its rooms again, and no harness steers their pixels.
inline std::vector<byte> pcxPicture(int width, int height) {
	return QueenPictures::pcxPicture(width, height, QueenPictures::roomPixel, 40);
}

inline std::vector<byte> dogFile(const std::vector<byte> &body) {
	std::vector<byte> file(20, 0);
	file.insert(file.end(), body.begin(), body.end());
	return file;
}

typedef QueenFixture::DogFile::Node Node;
typedef QueenFixture::DogFile::Line Line;

// A .DOG file without its 20-byte header: levels[l][n] is node n of level
// l + 1; Joe's list starts with his first line (id 0).
inline std::vector<byte> dogBody(const std::vector<std::vector<Node> > &levels, const std::vector<Line> &joe,
                                 const std::vector<Line> &person, const std::string &cutaway = "",
                                 int16 uniqueKey = 3) {
	QueenFixture::DogFile d;
	d.levels = levels;
	d.joe = joe;
	d.person = person;
	d.cutValue = 0;
	d.cutaway = cutaway;
	d.uniqueKey = uniqueKey;
	std::vector<byte> b = QueenFixture::dogBytes(d);
	b.erase(b.begin(), b.begin() + 20);
	return b;
}

// A conversation of two levels: option 1 leads on, option 2 ends it,
// option 3 shows only while game state 6 holds 2.
inline std::vector<byte> sampleDogBody(const std::string &cutaway = "") {
	const std::vector<std::vector<Node> > tree = {
		{ { 1, 0, 0, 0 }, { 10, 20, 5, 1 }, { 11, -1, 0, 0 }, { 12, 0, -6, 2 } },
		{ { 10, 0, 0, 0 }, { 13, -1, 0, 0 } },
	};
	const std::vector<Line> joe = { { 0, "Hi" }, { 10, "Ask" }, { 11, "Leave*FL" }, { 12, "Secret" }, { 13, "Thanks*WT" } };
	const std::vector<Line> person = { { 1, "Hello there" }, { 10, "About*00that" }, { 11, "Goodbye" } };
	return dogBody(tree, joe, person, cutaway);
}

} // namespace QueenFuzzWorld

// A temporary game directory, in the file search path, removed at exit.
class QueenFuzzGame {
public:
	QueenFuzzGame() {
		resetEngineEnvironment(_dir.path());
		using namespace QueenFuzzWorld;
		_world = {
			{ "QUEEN.JAS", QueenCutawayWorld::worldJas() },
			{ "QUEEN2.JAS", QueenCutawayWorld::worldTexts() },
			{ "PANEL.PCX", pcxPicture(320, 50) },
			{ "CONTROL.BBK", colourBank(4, 10, 8, 8) },
			{ "ROOM1.PCX", pcxPicture(320, 200) },
			{ "ROOM2.PCX", pcxPicture(320, 200) },
			{ "ROOM3.PCX", pcxPicture(320, 200) },
			{ "ROOM1.BBK", colourBank(30, 230, 8, 8) },
			{ "ROOM2.BBK", colourBank(30, 230, 8, 8) },
			{ "ROOM3.BBK", colourBank(30, 230, 8, 8) },
			{ "JOE_A.BBK", colourBank(30, 100) },
			{ "JOE_B.BBK", colourBank(9, 200) },
			{ "OBJECTS.BBK", colourBank(6, 150, 32, 32) },
			{ "CUT.BBK", colourBank(6, 60, 6, 6) },
			{ "TWO.BBK", colourBank(6, 70, 6, 6) },
			{ "TALK.DOG", dogFile(sampleDogBody()) },
		};
		for (const QueenFuzzEntry &e : _world)
			if (e.name == "QUEEN.JAS" || e.name == "QUEEN2.JAS")
				_tables.push_back(e);
	}

	// The world's tables (or only the two table files) and the given
	// entries, as "queen.1c" with its own entry table.
	void writeDataFile(const std::vector<QueenFuzzEntry> &extra, bool tablesOnly = false) {
		// The world's entries are not copied for each input: the given ones
		// go behind them for this file only.
		std::vector<QueenFuzzEntry> &entries = tablesOnly ? _tables : _world;
		const size_t own = entries.size();
		entries.insert(entries.end(), extra.begin(), extra.end());
		_dir.writeRebuilt("PEM10", entries);
		entries.resize(own);
	}

private:
	QueenFixture::QueenGameDir _dir;
	std::vector<QueenFuzzEntry> _world, _tables;
};

inline QueenFuzzGame &queenFuzzGame() {
	static QueenFuzzGame *game = 0;
	if (!game) {
		game = new QueenFuzzGame();
		atexit([] { delete game; });
	}
	return *game;
}

#endif
