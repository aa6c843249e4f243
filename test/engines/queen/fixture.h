#ifndef TEST_ENGINES_QUEEN_FIXTURE_H
#define TEST_ENGINES_QUEEN_FIXTURE_H

// A tiny game directory for the Queen engine, written into a temporary
// folder:
//
//   QueenGameDir game;                       // a TempDir, removed at the end
//   game.writeRebuilt("PEM10");              // queen.1c with its own table
//   game.writeSparse("queen.1", 22677657);   // a file of that exact size
//
// The rebuilt data file holds QUEEN.JAS (two rooms, three objects, one item,
// one graphic, the version id where the engine checks it), QUEEN2.JAS (the
// texts of those tables), the room picture ROOM1.PCX (a 320x200 pattern)
// and the frame bank JOE_A.BBK (two PC frames).

#include <gtest/gtest.h>

#include "base/defaults.h"
#include "common/config-manager.h"
#include "common/events.h"
#include "common/file.h"
#include "common/types.h"
#include "engines/queen/queen.h"
#include "sound/mixer.h"
#include "test/engines/queen/picture_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace QueenFixture {

struct Entry {
	std::string name;
	std::vector<byte> data;
};

// Where the version id lies inside QUEEN.JAS of a full game.
const size_t kJasVersionOffset = 74884;

inline std::vector<byte> jasFile(const char *version, size_t versionOffset = kJasVersionOffset, unsigned numDescriptions = 1) {
	ByteWriter w;
	w.fill(0, 20);
	w.be16(2).be16(2).be16(3).be16(numDescriptions);  // rooms, names, objects, descriptions
	// objects: name, x, y, description, entryObj, room, state, image
	w.be16(1).be16(10).be16(20).be16(1).be16(0).be16(1).be16(0x0110).be16(0);
	w.be16(0xFFFE).be16(30).be16(40).be16(1).be16(0).be16(1).be16(0).be16(1);
	w.be16(2).be16(0).be16(0).be16(1).be16(3).be16(2).be16(0).be16(5001);
	w.be16(0).be16(2).be16(99);        // room data; the last value is replaced
	w.be16(7).be16(8);                 // room sounds
	w.be16(1).be16(0xFFFF).be16(1).be16(0x0400).be16(3).be16(1);  // one item
	w.be16(1).be16(5).be16(6).be16(1).be16(2).be16(10);           // one graphic
	std::vector<byte> &b = w.bytes();
	if (b.size() < versionOffset + 6)
		b.resize(versionOffset + 6, 0);
	memcpy(&b[versionOffset], version, 5);
	b[versionOffset + 5] = 0;
	return b;
}

inline std::vector<byte> textFile(unsigned numDescriptions = 1) {
	std::string t = "A plain door\r\n";
	for (unsigned i = 1; i < numDescriptions; ++i)
		t += "Description " + std::to_string(i + 1) + "\r\n";
	t += "Door\r\nLamp\r\nROOM1\r\nROOM2\r\n";
	const char *verbs[12] = { "Open", "Close", "Move", "", "Give", "Use", "Pick up", "Talk to", "Look at", "Walk to", "", "" };
	for (int i = 0; i < 12; ++i)
		t += std::string(verbs[i]) + "\r\n";
	for (int i = 1; i <= 40; ++i)
		t += "Response " + std::to_string(i) + (i < 40 ? "\r\n" : "");
	return std::vector<byte>(t.begin(), t.end());
}

using QueenPictures::roomPixel;

// A picture of the room pattern in runs of eight pixels.
inline std::vector<byte> pcxPicture(int width, int height) {
	return QueenPictures::pcxPicture(width, height, roomPixel, 8);
}

// A PC frame bank: frame 1 is 3x2 pixels 1..6 with hotspot (1, 2), frame 2
// is 2x2 of colour 9.
inline std::vector<byte> pcBank() {
	ByteWriter w;
	w.le16(2);
	w.le16(3).le16(2).le16(1).le16(2).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
	w.le16(2).le16(2).le16(0).le16(0).u8(9).u8(9).u8(9).u8(9);
	return w.bytes();
}

inline std::vector<Entry> defaultEntries(const char *version) {
	return {
		{ "QUEEN.JAS", jasFile(version) },
		{ "QUEEN2.JAS", textFile() },
		{ "ROOM1.PCX", pcxPicture(320, 200) },
		{ "JOE_A.BBK", pcBank() },
	};
}

// The entry table: a count and 21-byte records, sorted by name, the data
// starting at dataStart.
inline std::vector<byte> entryTable(std::vector<Entry> &entries, uint32 dataStart) {
	std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
	ByteWriter w;
	w.be16((unsigned)entries.size());
	uint32 offset = dataStart;
	for (const Entry &e : entries) {
		w.text(e.name.c_str(), 12).u8(1).be32(offset).be32((uint32)e.data.size());
		offset += (uint32)e.data.size();
	}
	return w.bytes();
}

// A temporary game directory (see TempDir) that also writes the rebuilt
// data file.
class QueenGameDir : public TempDir {
public:
	QueenGameDir() : TempDir("queen-test") {}

	// "queen.1c": the "QTBL" header with the version id and compression,
	// then the table, then the entries' data.
	void writeRebuilt(const char *version, std::vector<Entry> entries, byte compression = 0, const char *name = "queen.1c") {
		ByteWriter header;
		header.tag("QTBL").text(version, 6).u8(0).u8(0).u8(compression);
		uint32 dataStart = (uint32)(header.size() + 2 + 21 * entries.size());
		std::vector<byte> table = entryTable(entries, dataStart);
		header.raw(table);
		for (const Entry &e : entries)
			header.raw(e.data);
		writeFile(name, header.bytes());
	}
	void writeRebuilt(const char *version) { writeRebuilt(version, defaultEntries(version)); }
};

// Events for code that runs its own event loop (the journal), apart from
// the engine's input, which keeps the program-wide manager it took at start
// (so room fades cannot swallow these).
class ScriptedEvents : public Common::EventManager {
public:
	std::deque<Common::Event> queue;
	bool pollEvent(Common::Event &event) override {
		if (queue.empty())
			return false;
		event = queue.front();
		queue.pop_front();
		return true;
	}
	Common::Point getMousePos() const override { return Common::Point(0, 0); }
	int getButtonState() const override { return 0; }
	int getModifierState() const override { return 0; }
	bool shouldQuit() const override { return false; }

	void click(int x, int y) { queue.push_back(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y)); }
	void type(const std::string &s) {
		for (char c : s)
			queue.push_back(TestSystem::keyDown((uint8)c, (uint8)c));
	}
};

// A headless system that also records each palette upload.
class PaletteCountingSystem : public TestSystem {
public:
	struct Upload {
		uint start, num;
		byte firstRed, firstGreen, firstBlue;
	};
	void setPalette(const byte *colors, uint start, uint num) override {
		_uploads.push_back({ start, num, colors[0], colors[1], colors[2] });
		TestSystem::setPalette(colors, start, num);
	}
	std::vector<Upload> &uploads() { return _uploads; }

	// The event arrives once the engine has waited n more times.
	void pushEventAfterDelays(int n, const Common::Event &event) {
		_delaysLeft = n;
		_delayedEvent = event;
	}
	void delayMillis(uint msecs) override {
		TestSystem::delayMillis(msecs);
		++_delayCount;
		if (_delaysLeft > 0 && --_delaysLeft == 0)
			pushEvent(_delayedEvent);
	}
	int delayCount() const { return _delayCount; }

private:
	std::vector<Upload> _uploads;
	int _delaysLeft = 0;
	int _delayCount = 0;
	Common::Event _delayedEvent;
};

// One system for a whole test program: the program-wide event manager
// stays bound to the first system that asked for it.
inline PaletteCountingSystem &sharedSystem() {
	static PaletteCountingSystem *system = nullptr;
	if (!system) {
		system = new PaletteCountingSystem();
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

// A game directory in the file search path and a fresh configuration.
class QueenTestBase : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		_system.uploads().clear();
	}
	void TearDown() override { Common::File::resetDefaultDirectories(); }

	// An initialised engine over the given rebuilt release.
	Queen::QueenEngine *startEngine(const char *version = "PEM10") {
		_game.writeRebuilt(version);
		return startEngineOnWrittenGame();
	}
	Queen::QueenEngine *startEngineOnWrittenGame() {
		Queen::QueenEngine *engine = new Queen::QueenEngine(&_system);
		EXPECT_EQ(0, engine->init());
		return engine;
	}

	QueenGameDir _game;
	PaletteCountingSystem &_system = sharedSystem();
};

} // namespace QueenFixture

#endif
