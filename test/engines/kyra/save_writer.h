#ifndef TEST_ENGINES_KYRA_SAVE_WRITER_H
#define TEST_ENGINES_KYRA_SAVE_WRITER_H

// A saved game of the first game, field by field, big-endian:
//
//   KyraSave save;                          // version 7, floppy, room 5
//   save.characters[0].x = 120;
//   save.flags[25] = 0x02;                  // game flag 201
//   save.rooms.push_back(KyraSave::room(5)); // its item places
//   saves.writeFile("kyra1.004", save.bytes());
//
// Versions below 2 have no game type, below 3 no music, 4 five spare
// bytes and only 7 the sound bank, as the game writes them.

#include "common/types.h"

#include <string>
#include <vector>

struct KyraSave {
	struct CharacterRow {
		uint16 sceneId = 0;
		byte height = 48, facing = 3;
		uint16 animFrame = 7;
		byte inventory[10];
		int16 x = 160, y = 60, x2 = 160, y2 = 60;
		CharacterRow();
	};
	struct RoomRow {
		uint16 index;
		byte nameIndex;
		byte items[12];
		uint16 x[12];
		uint16 y[12];
		byte pending[12];
	};
	struct TimerRow {
		byte active = 1;
		int32 countdown = -1;
		uint32 remaining = 0;
	};

	KyraSave();
	// A room record named by its own number, no items.
	static RoomRow room(uint16 index);

	std::string magic = "KYRA";
	uint32 version = 7;
	std::string description = "A save";
	uint32 gameType = 1;
	CharacterRow characters[11];
	int16 marbleVaseItem = -1;
	byte mouseItem = 0xFF;
	byte birthstones[4] = { 0, 0, 0, 0 };
	byte idolGems[3] = { 0, 0, 0 };
	byte foyerItems[3] = { 0xFF, 0xFF, 0xFF };
	byte cauldron = 0;
	byte crystals[2] = { 0xFF, 0xFF };
	uint16 statusBits = 0;
	byte step1 = 10, step5 = 10;
	byte colourMap[256];
	int16 tint = 0;
	byte poisonCounter = 0;
	uint16 formFrame = 113;
	TimerRow timers[32];
	uint32 flagSize = 69;
	std::vector<byte> flags = std::vector<byte>(69, 0);
	std::vector<RoomRow> rooms;
	bool endOfRooms = true;
	int16 lastMusic = -1;
	byte soundBank = 1;

	std::vector<byte> bytes() const;
};

#endif
