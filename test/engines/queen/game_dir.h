#ifndef TEST_ENGINES_QUEEN_GAME_DIR_H
#define TEST_ENGINES_QUEEN_GAME_DIR_H

// A tiny game directory for the Queen engine, written into a temporary
// folder, and the headless system the tests share (nothing here needs the
// test framework):
//
//   QueenGameDir game;                       // a TempDir, removed at the end
//   game.writeRebuilt("PEM10");              // queen.1c with its own table
//   game.writeSparse("queen.1", 22677657);   // a file of that exact size
//
// The rebuilt data file holds QUEEN.JAS (two rooms, three objects, one item,
// one graphic, the version id where the engine checks it), QUEEN2.JAS (the
// texts of those tables), the room picture ROOM1.PCX (a 320x200 pattern)
// and the frame bank JOE_A.BBK (two PC frames).

#include "common/events.h"
#include "common/types.h"
#include "test/engines/queen/jas_writer.h"
#include "test/engines/queen/picture_fixture.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <deque>
#include <string>
#include <vector>

namespace QueenFixture {

struct Entry {
	std::string name;
	std::vector<byte> data;
};

// QUEEN.JAS of the tiny game, its version id at versionOffset.
std::vector<byte> jasFile(const char *version, size_t versionOffset = kJasVersionOffset, unsigned numDescriptions = 1);
// QUEEN2.JAS: the texts of those tables.
std::vector<byte> textFile(unsigned numDescriptions = 1);

using QueenPictures::roomPixel;

// A picture of the room pattern in runs of eight pixels.
std::vector<byte> pcxPicture(int width, int height);

// A PC frame bank: frame 1 is 3x2 pixels 1..6 with hotspot (1, 2), frame 2
// is 2x2 of colour 9.
std::vector<byte> pcBank();

std::vector<Entry> defaultEntries(const char *version);

// The entry table: a count and 21-byte records, sorted by name, the data
// starting at dataStart.
std::vector<byte> entryTable(std::vector<Entry> &entries, uint32 dataStart);

// A rebuilt data file: the "QTBL" header with the version id and
// compression, then the table, then the entries' data.
std::vector<byte> rebuiltDataFile(const char *version, const std::vector<Entry> &entries, byte compression = 0);

// A temporary game directory (see TempDir) that also writes the rebuilt
// data file.
class QueenGameDir : public TempDir {
public:
	QueenGameDir() : TempDir("queen-test") {}

	void writeRebuilt(const char *version, const std::vector<Entry> &entries, byte compression = 0,
	                  const char *name = "queen.1c") {
		writeFile(name, rebuiltDataFile(version, entries, compression));
	}
	void writeRebuilt(const char *version) { writeRebuilt(version, defaultEntries(version)); }
};

// Events for code that runs its own event loop (the journal), apart from
// the engine's input, which keeps the program-wide manager it took at start
// (so room fades cannot swallow these).
class ScriptedEvents : public Common::EventManager {
public:
	std::deque<Common::Event> queue;
	bool pollEvent(Common::Event &event) override;
	Common::Point getMousePos() const override { return Common::Point(0, 0); }
	int getButtonState() const override { return 0; }
	int getModifierState() const override { return 0; }
	bool shouldQuit() const override { return false; }

	void click(int x, int y);
	void type(const std::string &s);
};

// A headless system that also records each palette upload.
class PaletteCountingSystem : public TestSystem {
public:
	struct Upload {
		uint start, num;
		byte firstRed, firstGreen, firstBlue;
	};
	void setPalette(const byte *colors, uint start, uint num) override;
	std::vector<Upload> &uploads() { return _uploads; }

	// The event arrives once the engine has waited n more times.
	void pushEventAfterDelays(int n, const Common::Event &event) {
		_delaysLeft = n;
		_delayedEvent = event;
	}
	void delayMillis(uint msecs) override;
	int delayCount() const { return _delayCount; }

private:
	std::vector<Upload> _uploads;
	int _delaysLeft = 0;
	int _delayCount = 0;
	Common::Event _delayedEvent;
};

// One system for the whole test program, with a mixer: the GUI keeps the
// system it was first made with, so every test that may open a dialog (the
// console, the journal's) runs on this one.
PaletteCountingSystem &sharedSystem();

} // namespace QueenFixture

#endif
