#ifndef FUZZ_QUEEN_SAVE_HARNESS_H
#define FUZZ_QUEEN_SAVE_HARNESS_H

// The Queen saved-game harnesses (fuzz/queen_save.cpp over the small game,
// fuzz/queen_save_whole.cpp over one with a whole release's tables): the
// input is a slot's file, which the engine loads through its save-file
// manager while the game runs; see fuzz/queen_save.cpp.

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "bench/queen_room_game.h"
#include "common/endian.h"
#include "common/savefile.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/walk.h"
#include "fuzz/fuzz_kit.h"

namespace QueenSaveFuzz {

typedef std::vector<uint8_t> Bytes;

// Saved games kept in memory by file name.
class MemorySaves : public Common::SaveFileManager {
public:
	class In : public Common::InSaveFile {
	public:
		explicit In(const Bytes &data) : _data(data) {}
		bool eos() const override { return _eos; }
		uint32 read(void *out, uint32 n) override {
			const size_t left = _data.size() - _pos;
			if (n > left) {
				n = (uint32)left;
				_eos = true;
			}
			if (n)
				memcpy(out, _data.data() + _pos, n);
			_pos += n;
			return n;
		}
		uint32 pos() const override { return (uint32)_pos; }
		uint32 size() const override { return (uint32)_data.size(); }
		void seek(int32 offset, int whence) override {
			const int64_t target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? (int64_t)_pos + offset : (int64_t)_data.size() + offset;
			if (target >= 0 && target <= (int64_t)_data.size())
				_pos = (size_t)target;
			_eos = false;
		}

	private:
		Bytes _data;
		size_t _pos = 0;
		bool _eos = false;
	};
	class Out : public Common::OutSaveFile {
	public:
		explicit Out(Bytes &target) : _target(target) { _target.clear(); }
		uint32 write(const void *data, uint32 n) override {
			_target.insert(_target.end(), (const uint8_t *)data, (const uint8_t *)data + n);
			return n;
		}

	private:
		Bytes &_target;
	};

	Common::OutSaveFile *openForSaving(const char *name) override { return new Out(files[name]); }
	Common::InSaveFile *openForLoading(const char *name) override {
		std::map<std::string, Bytes>::const_iterator it = files.find(name);
		return it == files.end() ? 0 : new In(it->second);
	}
	void listSavefiles(const char *prefix, bool *marks, int num) override {
		for (int i = 0; i < num; ++i) {
			char name[32];
			snprintf(name, sizeof(name), "%s%02d", prefix, i);
			marks[i] = files.count(name) != 0;
		}
	}

	std::map<std::string, Bytes> files;
};

const uint32 kHeaderSize = 48;
const uint16 kStartSlot = 1, kStateSlot = 2, kFuzzSlot = 5;

struct Harness {
	explicit Harness(bool whole) : game(&saves, whole) {
		engine = game.engine;
		logic = engine->logic();
		engine->saveGame(kStartSlot, "Start");
		start = saves.files["queen.s01"];
	}

	// The engine's state as its own writer puts it in a save.
	Bytes stateBlock() {
		engine->saveGame(kStateSlot, "State");
		const Bytes &f = saves.files["queen.s02"];
		fuzzCheck(f.size() >= kHeaderSize);
		return Bytes(f.begin() + kHeaderSize, f.end());
	}

	uint32 areaBytes() const {
		uint32 n = 0;
		for (int r = 1; r <= engine->grid()->numRooms(); ++r)
			n += 16 * engine->grid()->areaMax(r);
		return n;
	}

	// The block that a whole load of file leaves behind, as the writer
	// would put it: Joe's bob stays where it was (the load gives Joe an
	// entry position), dialogue flags become 0 or 1, the puzzle counter
	// keeps its low byte, and a version-0 file keeps the puzzle counter and
	// the object descriptions of before. Empty when the file holds no such
	// block.
	Bytes blockAfterWholeLoad(const Bytes &file, const Bytes &before, const Bytes &after) {
		if (file.size() < kHeaderSize || READ_BE_UINT32(file.data()) != MKTAG('Q', 'N', 'D', 'L'))
			return Bytes();
		const uint32 version = READ_BE_UINT32(file.data() + 4);
		const uint32 dataSize = READ_BE_UINT32(file.data() + 12);
		if (dataSize > file.size() - kHeaderSize)
			return Bytes();
		Bytes block(file.begin() + kHeaderSize, file.begin() + kHeaderSize + dataSize);
		const uint32 descriptionBytes = 2 + 8 * logic->numObjectDescriptions();
		if (version == 0) {
			if (block.size() < 2 || block.size() + descriptionBytes != before.size())
				return Bytes();
			block.insert(block.end() - 2, before.end() - 2 - descriptionBytes, before.end() - 2);
		}
		if (block.size() != before.size())
			return Bytes();

		// The action scene's play state: taken from the file, or kept where
		// the build has no action scene to give it to.
		if (memcmp(&block[0], &after[0], 2) != 0)
			memcpy(&block[0], &before[0], 2);
		const uint32 joeAt = 2 + areaBytes() + 8;
		memcpy(&block[joeAt], &before[joeAt], 4);
		const uint32 talkAt = joeAt + 4 + 2 + 16 * logic->numObjects() + 10 * logic->numItems() + 2 * Queen::GAME_STATE_COUNT;
		for (int i = 0; i < Queen::TALK_SELECTED_COUNT; ++i)
			WRITE_BE_UINT16(&block[talkAt + 10 * i], READ_BE_UINT16(&block[talkAt + 10 * i]) != 0 ? 1 : 0);
		const uint32 puzzleAt = talkAt + 10 * Queen::TALK_SELECTED_COUNT + 6 * logic->numWalkOffs() + 2;
		WRITE_BE_UINT16(&block[puzzleAt], READ_BE_UINT16(&block[puzzleAt]) & 0xFF);
		return block;
	}

	MemorySaves saves;
	QueenRoomGame::RoomGame game;
	Queen::QueenEngine *engine;
	Queen::Logic *logic;
	Bytes start;
};

// The one game of the run.
inline Harness &harness(bool whole) {
	static Harness *h = new Harness(whole);
	return *h;
}

inline void writeFile(const std::string &path, const Bytes &data) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return;
	fwrite(data.data(), 1, data.size(), f);
	fclose(f);
}

// Saves of a few states of the game, each as the engine wrote it; of the
// game of a whole release's tables, one save in the second room.
inline void writeSeeds(const char *dir, bool whole) {
	Harness &h = harness(whole);
	Queen::Logic *logic = h.logic;
	const std::string base = std::string(dir) + "/";
	if (!whole)
		writeFile(base + "start", h.start);

	// Room 2 through the hatch, an item picked up, a dialogue held, Joe in
	// his underwear.
	logic->currentRoom(2);
	logic->addItemToInventory(3, false);
	logic->gameState(Queen::VAR_JOE_DRESSING_MODE, 1);
	logic->gameState(100, -7);
	logic->talkSelected(4)->hasTalkedTo = true;
	logic->talkSelected(4)->values[2] = 3;
	logic->objectData(4)->name = -4;
	logic->joeFacing(Queen::DIR_LEFT);
	logic->puzzleAttemptCount(2);
	h.engine->graphics()->bob(0)->x = 60;
	h.engine->graphics()->bob(0)->y = 110;
	h.engine->saveGame(3, "In the second room");
	if (whole) {
		writeFile(base + "whole_game_room2", h.saves.files["queen.s03"]);
		return;
	}
	writeFile(base + "room2_underwear", h.saves.files["queen.s03"]);

	// In the dress, the areas switched about.
	logic->gameState(Queen::VAR_JOE_DRESSING_MODE, 2);
	h.engine->grid()->area(1, 2)->neighbourMask = -1;
	h.engine->grid()->area(2, 1)->scaleAtTop = 70;
	h.engine->saveGame(255, "Autosave");
	writeFile(base + "dress_autosave", h.saves.files["queen.asd"]);

	// The same state in a version-0 file: no puzzle counter and no object
	// descriptions before the song.
	Bytes old = h.saves.files["queen.asd"];
	const uint32 dropped = 2 + 8 * logic->numObjectDescriptions();
	old.erase(old.end() - 2 - dropped, old.end() - 2);
	WRITE_BE_UINT32(&old[4], 0);
	WRITE_BE_UINT32(&old[12], READ_BE_UINT32(&old[12]) - dropped);
	writeFile(base + "version0", old);
}


// Loads one input into the game.
inline int playSave(bool whole, const uint8_t *data, size_t size) {
	Harness &h = harness(whole);
	h.saves.files["queen.s01"] = h.start;
	h.engine->loadGame(kStartSlot);
	h.engine->graphics()->bob(0)->setPosition(0, 0);
	h.logic->newRoom(0);
	const Bytes before = h.stateBlock();

	const Bytes file(data, data + size);
	h.saves.files["queen.s05"] = file;
	// The journal's list shows the file's description, ended within its 32
	// bytes, or nothing.
	bool marks[Queen::QueenEngine::SAVESTATE_MAX_SLOTS];
	char descriptions[Queen::QueenEngine::SAVESTATE_MAX_SLOTS][32];
	memset(descriptions, 'x', sizeof(descriptions));
	h.engine->listSaves(marks, descriptions);
	fuzzCheck(marks[kFuzzSlot] && memchr(descriptions[kFuzzSlot], 0, 32) != 0);

	h.engine->loadGame(kFuzzSlot);
	const Bytes after = h.stateBlock();
	const bool restored = h.logic->newRoom() != 0;

	if (!restored) {
		// Turned down: nothing of the file may have reached the game.
		fuzzCheck(after == before);
		return 0;
	}
	// Taken: all of it, and the restore step ran on it.
	fuzzCheck(h.logic->newRoom() == h.logic->currentRoom());
	const Bytes expected = h.blockAfterWholeLoad(file, before, after);
	fuzzCheck(!expected.empty() && after == expected);
	const uint32 joeAt = kHeaderSize + 2 + h.areaBytes() + 8;
	fuzzCheck(h.logic->joeX() == READ_BE_UINT16(&file[joeAt]) && h.logic->joeY() == READ_BE_UINT16(&file[joeAt + 2]));

	// The game goes on in the loaded room, Joe where the save put him; the
	// rooms past the second have no pictures to show.
	if (h.logic->currentRoom() <= QueenRoomGame::kRooms)
		h.logic->displayRoom(h.logic->currentRoom(), Queen::RDM_FADE_JOE_XY, 100, 1, false);
	h.logic->newRoom(0);
	return 0;
}

} // End of namespace QueenSaveFuzz

#endif
