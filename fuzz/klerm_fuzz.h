#ifndef FUZZ_KLERM_FUZZ_H
#define FUZZ_KLERM_FUZZ_H

// Runs one Klerm input in a child process (fuzz/fork_kit.h): a fatal error
// is a right answer to bad data, a crash, a sanitizer report or a hang is
// not.
//
//   extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
//       return KlermFuzz::playInChild(data, size, [&](KlermTarget &t) { ... write the game ... }, 10);
//   }
//
// Given the input (data, size), one child plays input after input; without
// it (playInChild(write, 10)) every input forks a child of its own, several
// times slower. A harness that makes its own engine runs it through
// runInReusedChild(data, size, [&] { ... }).
//
// A harness writes its seeds when KLERM_SEEDS names a folder:
//   KLERM_SEEDS=<dir> fuzz_klerm_<what> -runs=0

#include <dirent.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>

#include "common/endian.h"
#include "common/events.h"
#include "engines/klerm/music_engine.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "sound/mixer.h"
#include "test/engines/klerm/klerm_target.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace KlermFuzz {

// Seconds an input may run before it counts as a hang.
const unsigned kChildSeconds = ForkFuzz::kDefaultChildSeconds;
// A dialog waiting this many GUI passes gets an Escape.
const int kWaitsBeforeEscape = 50;
// A frame whose dialogs keep coming back (a script asking again and again
// for a load that fails, each failure a message) would wait for a player
// for ever: past this many waits in one frame the player quits the game.
const int kWaitsBeforeQuit = 10 * kWaitsBeforeEscape;

using ForkFuzz::publishCounters;

inline int runInChild(const std::function<void()> &input) {
	return ForkFuzz::runInChild(input, "KLERM_FUZZ_VERBOSE", kChildSeconds);
}

// Called once an input's files are in place (playInput does). Starting a
// game over (a new child, another game of the harness) removes the files
// and writes them again, and for two seconds after a change of its entries
// the file layer lists the folder again at every look (a change within the
// same tick of the folder's clock would go unseen): some listings an input.
// The folder's time is put a few seconds back, to a time no listing has
// seen; any later change (a file the game writes, the next input's) moves
// it to the present again, so none goes unseen.
inline void settleFolder(const KlermTarget &t) {
	const char *path = t.dir.path().c_str();
	struct stat st;
	struct timespec now;
	if (stat(path, &st) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0 || st.st_mtim.tv_sec + 3 <= now.tv_sec)
		return;
	now.tv_sec -= 3;
	const struct timespec times[2] = {now, now};
	utimensat(AT_FDCWD, path, times, 0);
}

// One input's play on the target made ready for it: write puts the game's
// files in, engine gives the engine initialised (null: none), and the boot
// script and a number of frames run. afterStart, when given, changes the
// engine between its init and the boot script.
inline void playInput(KlermTarget &t, const std::function<void(KlermTarget &)> &write, int frames,
                      const std::function<void(Klerm::KlermEngine *)> &afterStart,
                      const std::function<Klerm::KlermEngine *()> &engine) {
	t.system.setQuitHook(publishCounters);
	write(t);
	t.dir.removeNotRewritten();
	// A new child starts its game over, writing every file anew: without
	// this, the first seconds of every child listed the folder at each file
	// the game opened.
	settleFolder(t);
	// The frames here do not wait; a wait is a dialog's (a message, the
	// pause, a missing file) waiting for the player, who answers with
	// Escape.
	int waits = 0;
	Klerm::KlermEngine *e = nullptr;
	t.system.setDelayHook([&](uint) {
		if (++waits % kWaitsBeforeEscape == 0) {
			t.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
			t.system.pushEvent(TestSystem::keyUp(Common::KEYCODE_ESCAPE, 27));
		}
		if (waits >= kWaitsBeforeQuit && e)
			e->_quitFlag = 1;
	});
	e = engine();
	if (!e)
		return;
	// Many inputs loop without a break: stop them early.
	e->_maxOpcodesWithoutBreak = 100000;
	if (afterStart)
		afterStart(e);
	e->runBootscript();
	for (int frame = 0; frame < frames && !e->_quitFlag; frame++) {
		waits = 0;
		e->runFrame(1);
	}
}

// The game that write puts into the target's directory, played: init, the
// boot script and a number of frames. afterStart, when given, changes the
// engine between its init and the boot script. The target is "monkey2"
// unless another game is named.
inline void playGame(KlermTarget &t, const std::function<void(KlermTarget &)> &write, int frames,
                     const std::function<void(Klerm::KlermEngine *)> &afterStart, const char *gameid = "monkey2") {
	t.startOver(gameid);
	playInput(t, write, frames, afterStart, [&] { return t.start(); });
}

// What a restart leaves as the machine has it, not the game: where the
// mouse is, the colours and the strips on the screen (and the copy of
// them that colour changes start from), its fade, the random numbers
// drawn. A kept engine takes them back from its start before each input,
// so that an input plays as on a fresh engine.
struct MachineState {
	Common::RandomSource random;
	Common::Point mouse, virtualMouse;
	byte palette[3 * 256], savedPalette[3 * 256];
	bool fadedIn, skipNextFadeIn;
	int32 startStrip, endStrip, screenTop;

	void take(const Klerm::KlermEngine *e) {
		random = e->_randomSource;
		mouse = e->_mousePos;
		virtualMouse = e->_virtualMousePos;
		memcpy(palette, e->_currentPalette, sizeof(palette));
		memcpy(savedPalette, e->_savedPalette, sizeof(savedPalette));
		fadedIn = e->_screenFadedIn;
		skipNextFadeIn = e->_skipNextFadeIn;
		startStrip = e->_screenStartStrip;
		endStrip = e->_screenEndStrip;
		screenTop = e->_screenTop;
	}
	void putBack(Klerm::KlermEngine *e) const {
		e->_randomSource = random;
		e->_mousePos = mouse;
		e->_virtualMousePos = virtualMouse;
		memcpy(e->_currentPalette, palette, sizeof(palette));
		memcpy(e->_savedPalette, savedPalette, sizeof(savedPalette));
		e->markPaletteRangeDirty(0, 255);
		e->_screenFadedIn = fadedIn;
		e->_skipNextFadeIn = skipNextFadeIn;
		e->_screenStartStrip = startStrip;
		e->_screenEndStrip = endStrip;
		e->_screenTop = screenTop;
	}
};

// The same, on the engine an input before made when it was made for the
// same game (game tells a harness's games of one gameid apart): the engine
// restarts as the restart opcode does, its index read anew from the files
// write made, and the machine's state (MachineState) as at its start.
// Making and initialising an engine cost more than most inputs. An input
// ended by a fatal error leaves the engine to the next one, as a restart
// after the error would find it; should it break a later input, the kit
// runs that input alone in a child of its own (fork_kit.h). What the
// engine reads only at its init (the game's fonts, the voice file) stays
// the first input's: a harness whose input is such a file plays with
// playGame.
inline void playGameOnKeptEngine(KlermTarget &t, const std::function<void(KlermTarget &)> &write, int frames,
                                 const std::function<void(Klerm::KlermEngine *)> &afterStart, const char *gameid,
                                 int game) {
	// The engine whose init ended, its game and its machine then.
	static Klerm::KlermEngine *ready = nullptr;
	static std::string readyGame;
	static MachineState *readyMachine = new MachineState();
	const std::string key = std::string(gameid) + "/" + std::to_string(game);
	Klerm::KlermEngine *kept = t.engine();
	if (kept && kept == ready && readyGame == key) {
		t.startOverAroundEngine();
		playInput(t, write, frames, afterStart, [&] {
			// The files are new: the old ones' handles go.
			kept->closeRoom();
			kept->_quitFlag = 0;
			kept->_saveLoadRequest = 0;
			kept->resetToStart();
			readyMachine->putBack(kept);
			return kept;
		});
		return;
	}
	ready = nullptr;
	t.startOver(gameid);
	playInput(t, write, frames, afterStart, [&] {
		ready = t.start();
		readyGame = key;
		if (ready)
			readyMachine->take(ready);
		return ready;
	});
}

// The target (its folder, platform, events and settings) is made once per
// run; every input starts it over for its game and writes the game into the
// folder, so that one child plays the inputs of every game a harness names.
// generation counts the targets made.
inline KlermTarget &targetFor(unsigned *generation = nullptr) {
	static KlermTarget *target = nullptr;
	if (!target) {
		target = new KlermTarget();
		GameDriver::registerEngine(Klerm::registerEnginePlugin);
	}
	if (generation)
		*generation = 1;
	return *target;
}

// Plays the game in a child of its own.
inline int playInChild(const std::function<void(KlermTarget &)> &write, int frames,
                       const std::function<void(Klerm::KlermEngine *)> &afterStart = nullptr,
                       const char *gameid = "monkey2") {
	KlermTarget &t = targetFor();
	return runInChild([&] { playGame(t, write, frames, afterStart, gameid); });
}

// Plays the game in the reused child (fuzz/fork_kit.h), for a harness whose
// input is data: it calls this once per input, and write makes the game
// from the input alone. Many times faster than a child per input.
inline int playInChild(const uint8_t *data, size_t size, const std::function<void(KlermTarget &)> &write, int frames,
                       const std::function<void(Klerm::KlermEngine *)> &afterStart = nullptr,
                       const char *gameid = "monkey2") {
	unsigned generation = 0;
	KlermTarget &t = targetFor(&generation);
	return ForkFuzz::runInReusedChild(
		generation, [&] { playGame(t, write, frames, afterStart, gameid); }, data, size, "KLERM_FUZZ_VERBOSE",
		kChildSeconds);
}

// The same, input after input on one engine while they play the same game
// (playGameOnKeptEngine): several times faster again where making the
// engine is most of an input's time.
inline int playOnKeptEngine(const uint8_t *data, size_t size, const std::function<void(KlermTarget &)> &write,
                            int frames, const std::function<void(Klerm::KlermEngine *)> &afterStart = nullptr,
                            const char *gameid = "monkey2", int game = 0) {
	unsigned generation = 0;
	KlermTarget &t = targetFor(&generation);
	return ForkFuzz::runInReusedChild(
		generation, [&] { playGameOnKeptEngine(t, write, frames, afterStart, gameid, game); }, data, size,
		"KLERM_FUZZ_VERBOSE", kChildSeconds);
}

// Runs input in the reused child (fuzz/fork_kit.h), for a harness that
// makes afresh from the input's bytes all it plays (an engine of its own,
// its files): it calls this once per input.
inline int runInReusedChild(const uint8_t *data, size_t size, const std::function<void()> &input) {
	return ForkFuzz::runInReusedChild(0, input, data, size, "KLERM_FUZZ_VERBOSE", kChildSeconds);
}

// A game's files as KlermTest::writeGame writes them, made once by a
// harness that plays the same game around every input: making them (the
// rooms' pictures encoded) cost more than playing them.
struct GameFiles {
	std::vector<byte> index, disk;

	explicit GameFiles(const KlermTest::Game &game) : index(KlermTest::indexFile(game)), disk(KlermTest::diskFile(game)) {
		KlermTest::scramble(index);
		KlermTest::scramble(disk);
	}
	void write(const KlermTarget &t, const std::string &fileStem = "monkey2") const {
		t.dir.writeFile(fileStem + ".000", index);
		t.dir.writeFile(fileStem + ".001", disk);
	}
};

// The files a game's writer put into the target's folder, taken once and
// written again for every later input, for a harness whose game is made by
// a writer of its own (the builders encode the rooms' pictures as they
// write, which cost more than playing them).
struct FolderFiles {
	std::vector<std::pair<std::string, std::vector<byte>>> files;
	bool taken = false;

	void take(const KlermTarget &t) {
		files.clear();
		if (DIR *d = opendir(t.dir.path().c_str())) {
			while (const dirent *entry = readdir(d)) {
				const std::string name = entry->d_name;
				if (name != "." && name != "..")
					files.emplace_back(name, t.dir.readFile(name));
			}
			closedir(d);
		}
		taken = true;
	}
	// Writes the files taken, or, the first time, has writeGame write them
	// and takes them.
	void write(const KlermTarget &t, const std::function<void()> &writeGame) {
		if (!taken) {
			writeGame();
			take(t);
			return;
		}
		for (const auto &f : files)
			t.dir.writeFile(f.first, f.second);
	}
};

// The room as the builder lays it out for a game of the version, its
// picture, palette and code encoded once into blocks of its own: a game
// with it in place of room has the same files, and encoding the strips
// again for every input cost more than playing most inputs. Not for the
// HE games from HE 70, whose room image is a resource of its own.
inline KlermTest::Room encodedRoom(const KlermTest::Room &room, int version) {
	KlermTest::Game game;
	game.version = version;
	game.rooms.push_back(room);
	const std::vector<byte> disk = KlermTest::diskFile(game);
	const std::vector<byte> tag = {'R', 'O', 'O', 'M'};
	auto at = std::search(disk.begin(), disk.end(), tag.begin(), tag.end());
	fuzzCheck(at + 8 <= disk.end());
	const size_t start = at - disk.begin();
	const size_t end = start + READ_BE_UINT32(&disk[start + 4]);
	fuzzCheck(end <= disk.size());
	KlermTest::Room encoded;
	encoded.number = room.number;
	for (size_t pos = start + 8; pos + 8 <= end;) {
		const size_t size = READ_BE_UINT32(&disk[pos + 4]);
		fuzzCheck(size >= 8 && pos + size <= end);
		encoded.blocks.emplace_back(disk.begin() + pos, disk.begin() + pos + size);
		pos += size;
	}
	return encoded;
}

// Puts the input in place of the data of the seed's block inside a game
// file, cut or padded to the seed's size, so that the directories that
// point into the file stay right.
inline void replaceBlockBody(std::vector<uint8_t> &file, const std::vector<uint8_t> &seedBlock, const uint8_t *data,
                             size_t size) {
	auto at = std::search(file.begin(), file.end(), seedBlock.begin(), seedBlock.end());
	if (at == file.end())
		return;
	std::vector<uint8_t> body(data, data + size);
	body.resize(seedBlock.size() - 8, 0);
	std::copy(body.begin(), body.end(), at + 8);
}

// A game made once, one of whose blocks (block, as the disk file holds it)
// each input takes the place of.
struct BlockGame {
	std::vector<byte> index, disk, block;

	BlockGame(const KlermTest::Game &game, const std::vector<byte> &seedBlock)
		: index(KlermTest::indexFile(game)), disk(KlermTest::diskFile(game)), block(seedBlock) {
		KlermTest::scramble(index);
	}
	void write(const KlermTarget &t, const uint8_t *data, size_t size) const {
		std::vector<byte> withInput = disk;
		replaceBlockBody(withInput, block, data, size);
		KlermTest::scramble(withInput);
		t.dir.writeFile("monkey2.000", index);
		t.dir.writeFile("monkey2.001", withInput);
	}
};

// A game made once but for the last block of its disk file, which each
// input gives: the block lies alone in, or at the end of, the last room's
// block, so that neither the index nor any other block moves when its size
// does. Made per input, the game's rooms (their pictures encoded) cost
// more than playing them.
struct LastBlockGame {
	std::vector<byte> index, diskHead;
	std::string tag;
	// Where the last room's block starts in the disk file.
	size_t lastRoomAt = 0;

	// The last room of game ends with an empty block of the tag.
	LastBlockGame(const KlermTest::Game &game, const char *blockTag)
		: index(KlermTest::indexFile(game)), diskHead(KlermTest::diskFile(game)), tag(blockTag) {
		KlermTest::scramble(index);
		diskHead.resize(diskHead.size() - 8);
		// The room's offset in the room list after the disk's and the
		// list's headers (one byte of count, then a byte and 32 bits each).
		const size_t at = 8 + 8 + 1 + 5 * (game.rooms.size() - 1) + 1;
		lastRoomAt = (size_t)READ_LE_UINT32(&diskHead[at]) - 8;
	}
	void write(const KlermTarget &t, const std::vector<byte> &body) const {
		std::vector<byte> disk = diskHead;
		const std::vector<byte> last = KlermTest::block(tag.c_str(), body);
		disk.insert(disk.end(), last.begin(), last.end());
		WRITE_BE_UINT32(&disk[4], (uint32)disk.size());
		WRITE_BE_UINT32(&disk[lastRoomAt + 4], (uint32)(disk.size() - lastRoomAt));
		KlermTest::scramble(disk);
		t.dir.writeFile("monkey2.000", index);
		t.dir.writeFile("monkey2.001", disk);
	}
};

// The game, holding no scripts, whose boot script (script 1) each input
// gives: the script lies in a room of its own after the game's.
inline LastBlockGame bootScriptGame(KlermTest::Game game) {
	int room = 0;
	for (const KlermTest::Room &r : game.rooms)
		room = std::max(room, r.number);
	room++;
	game.rooms.push_back({room, {}});
	game.scripts = {{1, room, {}}};
	return LastBlockGame(game, "SCRP");
}

// Sound 1 of a music player, mixed in pieces of 256 frames: started at the
// first and the middle piece, stopped at the third, all stopped at the end.
inline void playSoundOne(Audio::Mixer *mixer, Klerm::MusicEngine *music, int pieces) {
	std::vector<int16> out(2 * 256);
	for (int i = 0; i < pieces; i++) {
		if (i == 0 || i == pieces / 2)
			music->startSound(1);
		if (i == pieces / 3)
			music->stopSound(1);
		Audio::Mixer::mixCallback(mixer, (byte *)out.data(), (int)out.size() * 2);
	}
	music->stopAllSounds();
}

inline void writeSeed(const char *dir, const char *name, const std::vector<uint8_t> &bytes) {
	writeSeedFile(dir, name, bytes);
}

inline void writeSeedsOnRequest(void (*writeSeeds)(const char *dir)) {
	if (const char *dir = getenv("KLERM_SEEDS"))
		writeSeeds(dir);
}

} // End of namespace KlermFuzz

#endif
