#ifndef BENCH_QUEEN_ROOM_GAME_H
#define BENCH_QUEEN_ROOM_GAME_H

// A small but whole game for the Queen engine, and a headless engine over
// it, for benchmarks and fuzz harnesses that run the engine itself:
//
//   QueenRoomGame::RoomGame game;            // written, initialised, started
//   game.engine->logic()->enterNewRoom();
//
// Two rooms. Room 1 holds a door (the entry object, with no walk-off), a
// static lamp, an animated fan, a vase stamped on the backdrop, a clock
// whose animation runs back and forth, a rug, and three pieces of furniture
// (two still, one animated); room 2 holds a hatch back to the door, a box
// and a piece of furniture.
// Every table of QUEEN.JAS is there, the five command tables too, and every
// bank that a room entry, the panel and Joe's three outfits load.

#include "backends/timer/default/default-timer.h"
#include "base/defaults.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "sound/mixer.h"
#include "test/engines/queen/game_dir.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <string.h>

#include <string>
#include <vector>

namespace QueenRoomGame {

const uint16 kRooms = 2;
const uint16 kObjects = 8;
const uint16 kItems = 4;
const uint16 kDescriptions = 2;

// Facing bits of an object's state word (1 left, 2 right, 3 front, 4 back).
inline uint16 stateFacing(uint16 facing) {
	static const uint16 kBits[5] = { 0, 2, 1, 3, 0 };
	return kBits[facing] << 2;
}

// The counts of a whole release's tables, for a game whose saves are of a
// whole game's size (some 25 KB): rooms 3 to kWholeRooms hold seven objects
// and two areas each, a walk-off and a described object, and are never
// entered (they have no pictures).
const uint16 kWholeRooms = 150;
const uint16 kWholeObjectsPerRoom = 7;
const uint16 kWholeItems = 75;

// QUEEN.JAS, ending in the release's version id; without the padding that
// puts the id where a full PC game has it when pad is false; with the
// tables of a whole release when whole is true.
inline std::vector<byte> jas(bool pad = true, const char *version = "PEM10", bool whole = false) {
	QueenFixture::JasTables t;
	t.rooms = kRooms;
	t.names = kObjects;
	t.descriptions = kDescriptions;
	t.objects = {
		{ 1, 100, 120, 1, 7, 1, stateFacing(4), 0 },  // door
		{ 2, 0, 0, 2, 0, 1, 0, 1 },                   // lamp: graphic 1
		{ 3, 0, 0, 2, 0, 1, 0, 2 },                   // fan: graphic 2
		{ 4, 0, 0, 2, 0, 1, 0, 5003 },                // vase: stamped graphic 3
		{ 5, 0, 0, 2, 0, 1, 0, 4 },                   // clock: graphic 4
		{ 6, 0, 0, 2, 0, 1, 0, 0 },                   // rug
		{ 7, 60, 110, 1, 1, 2, stateFacing(2), 0 },   // hatch
		{ 8, 0, 0, 2, 0, 2, 0, 1 },                   // box
	};
	t.roomData = { 0, 6, kObjects };
	for (uint16 i = 1; i <= kItems; ++i)
		t.items.push_back({ (int16)(i <= 2 ? i : -(int16)i), 1, 0, i, 0 });
	// Graphics: x, y, first and last frame, speed. A last frame of 0 is a
	// still; a negative one runs back and forth.
	t.graphics = {
		{ 200, 60, 1, 0, 0 }, { 40, 60, 2, 5, 4 }, { 260, 80, 6, 0, 0 }, { 120, 90, 7, -10, 2 },
		{ 30, 140, 11, 0, 0 }, { 290, 140, 12, 0, 0 }, { 160, 40, 1, 4, 3 },
	};
	// Grid: room 1 has six object slots and two areas, room 2 two slots and
	// one area.
	t.grid = {
		{ 6, { { 1, 0, 100, 159, 149, 60, 100, 0 }, { 2, 160, 100, 319, 149, 80, 100, 0 } } },
		{ 2, { { 0, 0, 100, 319, 149, 100, 100, 0 } } },
	};
	for (int16 i = 1; i <= (int16)kObjects; ++i)
		t.boxes.push_back({ (int16)(i * 30), 20, (int16)(i * 30 + 20), 60 });
	t.walkOffs = { { 7, 40, 140 } };  // the hatch's only
	t.objectDescriptions = { { 1, 0, 1, 0 }, { 2, 1, 2, 0 } };
	t.commands = { { 1, 1, 0, 0, 1, 1, 0, 0, 0, 0 }, { 9, 2, 0, 0, 0, 0, 0, 1, 0, 0 } };
	t.areaChanges = { { 1, 2, 1 } };
	t.objectChanges = { { 1, 2, 3 } };
	t.conditions = { { 2, 5, 1, 0 } };
	t.entryObj = 1;  // the door
	t.furniture = { { 1, 5 }, { 1, 6 }, { 1, 7 }, { 2, 5 } };
	if (whole) {
		t.rooms = kWholeRooms;
		for (uint16 r = kRooms + 1; r <= kWholeRooms; ++r) {
			const uint16 first = (uint16)t.objects.size() + 1;
			for (uint16 k = 0; k < kWholeObjectsPerRoom; ++k) {
				t.objects.push_back({ (int16)(1 + k % kObjects), (uint16)(20 + 40 * k), 120, 1, 0, r, stateFacing(1 + k % 4), 0 });
				t.boxes.push_back({ (int16)(40 * k), 20, (int16)(40 * k + 30), 60 });
			}
			t.roomData.push_back((uint16)t.objects.size());
			t.grid.push_back({ kWholeObjectsPerRoom, { { 1, 0, 100, 159, 149, 60, 100, 0 }, { 2, 160, 100, 319, 149, 80, 100, first } } });
			t.walkOffs.push_back({ (int16)first, 40, 140 });
			t.objectDescriptions.push_back({ first, 0, 1, 0 });
		}
		// Items no one carries: their frames need no bank.
		for (uint16 i = kItems + 1; i <= kWholeItems; ++i)
			t.items.push_back({ (int16)-(1 + i % kObjects), 1, 0, 1, 0 });
	}
	t.version = version;
	if (!pad)
		t.versionOffset = 0;
	return QueenFixture::jasBytes(t);
}

inline std::vector<byte> texts() {
	std::string t = "A plain door\r\nA thing\r\n";
	const char *names[kObjects] = { "Door", "Lamp", "Fan", "Vase", "Clock", "Rug", "Hatch", "Box" };
	for (const char *n : names)
		t += std::string(n) + "\r\n";
	t += "ROOM1\r\nROOM2\r\n";
	const char *verbs[12] = { "Open", "Close", "Move", "", "Give", "Use", "Pick up", "Talk to", "Look at", "Walk to", "", "" };
	for (const char *v : verbs)
		t += std::string(v) + "\r\n";
	for (int i = 1; i <= 40; ++i)
		t += "Response " + std::to_string(i) + (i < 40 ? "\r\n" : "");
	return std::vector<byte>(t.begin(), t.end());
}

// A room picture: runs and single pixels mixed, as painted backdrops have.
inline std::vector<byte> roomPicture(int seed) {
	ByteWriter w;
	QueenPictures::pcxHeader(w, 320, 200);
	for (int y = 0; y < 200; ++y)
		for (int x = 0; x < 320; x += 8) {
			w.u8(0xC0 | 5).u8(((x + y + seed) / 8) % 100 + 1);
			w.u8((x * 3 + seed) % 100 + 1).u8((y * 5) % 100 + 1).u8((x + y) % 100 + 1);
		}
	QueenPictures::pcxPalette(w);
	return w.bytes();
}

// A PC bank of frames of w x h with a transparent border; frame k is drawn
// in colours from base + k.
inline std::vector<byte> bank(int frames, int base, int width, int height) {
	ByteWriter b;
	b.le16(frames);
	for (int k = 1; k <= frames; ++k) {
		b.le16(width).le16(height).le16(width / 2).le16(height);
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
				b.u8((x == 0 || y == 0 || x == width - 1) ? 0 : (byte)(base + k + (x + y) % 3));
	}
	return b.bytes();
}

inline std::vector<QueenFixture::Entry> entries(bool whole = false) {
	return {
		{ "QUEEN.JAS", jas(true, "PEM10", whole) },
		{ "QUEEN2.JAS", texts() },
		{ "PANEL.PCX", QueenFixture::pcxPicture(320, 50) },
		{ "CONTROL.BBK", bank(4, 10, 8, 8) },
		{ "OBJECTS.BBK", bank(6, 150, 32, 32) },
		{ "ROOM1.PCX", roomPicture(0) },
		{ "ROOM2.PCX", roomPicture(7) },
		{ "ROOM1.BBK", bank(12, 160, 32, 48) },
		{ "ROOM2.BBK", bank(12, 180, 32, 48) },
		{ "JOE_A.BBK", bank(30, 100, 24, 60) },
		{ "JOE_B.BBK", bank(9, 200, 24, 60) },
		{ "JOEU_A.BBK", bank(30, 60, 24, 60) },
		{ "JOEU_B.BBK", bank(9, 170, 24, 60) },
		{ "JOED_A.BBK", bank(30, 30, 24, 60) },
		{ "JOED_B.BBK", bank(9, 180, 24, 60) },
	};
}

inline TestSystem::Options roomGameSystemOptions() {
	TestSystem::Options options;
	// The MIDI driver's tick is installed, never driven.
	options.runTimersOnDelay = false;
	return options;
}

// The kit's platform with a mouse that moves now and then, so that the
// player never counts as idle (an idle player's screen blanks until the
// next event).
class RoomGameSystem : public TestSystem {
public:
	RoomGameSystem() : TestSystem(roomGameSystemOptions()) {}
	bool pollEvent(Common::Event &event) override {
		if (++_polls % 64 != 0)
			return false;
		event = Common::Event();
		event.type = Common::kEventMouseMove;
		event.mouse.x = 160;
		event.mouse.y = 100;
		return true;
	}

private:
	uint32 _polls = 0;
};

// The game written into a temporary directory and an engine initialised on
// it with the panel, Joe and the inventory set up, in room 1 before its
// first entry. saves, when given, must outlive the game. whole: with the
// tables of a whole release (see kWholeRooms).
struct RoomGame {
	explicit RoomGame(Common::SaveFileManager *saves = 0, bool whole = false) {
		system.setSavefileManager(saves);
		mixer.setReady(true);
		system.setMixer(&mixer);
		resetEngineEnvironment(dir.path());
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("music_driver", "null");
		conf.set("autosave_period", 0);
		dir.writeRebuilt("PEM10", entries(whole));
		engine = new Queen::QueenEngine(&system);
		engine->init();
		engine->logic()->startGame();
	}
	~RoomGame() {
		delete engine;
		Common::File::resetDefaultDirectories();
	}

	RoomGameSystem system;
	Audio::Mixer mixer;
	QueenFixture::QueenGameDir dir;
	Queen::QueenEngine *engine = 0;
};

} // namespace QueenRoomGame

#endif
