// The Klerm rooms of versions 1 and 2 over arbitrary bytes: byte 0 picks
// the version, the rest is room 1's whole untagged block (header, objects'
// table, boxes, code blocks, the cells or the picture stream), which the
// boot script enters; frames are played with the ego walking and an
// object's state changed, so that the room's tables, objects, boxes and
// strips are all read and drawn. A fatal error is a right answer to a bad
// room; a crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/old_index_writer.h"
#include "test/engines/klerm/program_game.h"

namespace {

using KlermTest::V2Assembler;

const int kEgoVar = 0;

KlermTest::V2Game gameOf(int version, const KlermTest::V2Room &room) {
	KlermTest::V2Game game;
	game.version = version;
	if (version == 1) {
		game.numGlobalObjects = 775;
		game.numRooms = 61;
		game.numCostumes = 37;
		game.numScripts = 155;
		game.numSounds = 120;
	}
	game.rooms.push_back(room);
	V2Assembler boot;
	boot.assignVarByte(kEgoVar, 1).lights(11, 0, 0).putActorInRoom(1, 1).putActor(1, 5, 50).loadRoom(1);
	boot.cursorCommand((0xF7 << 8) | 1).setState(KlermTest::kV2Door, 8).walkActorTo(1, 30, 60).setCameraAt(30);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	game.scripts.push_back({5, 1, V2Assembler().stopObjectCode().code()});
	return game;
}

// The room block alone, as the room file holds it before the scripts.
std::vector<byte> roomBlock(int version, const KlermTest::V2Room &room) {
	KlermTest::V2Game game = gameOf(version, room);
	game.scripts.clear();
	return KlermTest::v2RoomFile(game, room, 0);
}

KlermTest::V2Room seedRoom(int version) {
	KlermTest::V2Room room = KlermTest::v2SentenceGame().rooms[0];
	room.width = 96;
	room.height = 32;
	std::vector<byte> pixels = KlermTest::stripedPixels(96, 32);
	std::vector<byte> mask(12 * 32, 0);
	for (size_t i = 40; i < 80; i++)
		mask[i] = 0x3C;
	room.picture = KlermTest::v2Picture(pixels, 96, 32, mask);
	room.objects[0].x = 16;
	room.objects[0].y = 8;
	room.objects[0].width = 16;
	room.objects[0].height = 16;
	room.objects[0].image = KlermTest::v2Picture(std::vector<byte>(16 * 16, 5), 16, 16);
	if (version == 1) {
		KlermTest::V1Cells &c = room.cells;
		c.colors[1] = 3;
		c.colors[2] = 7;
		for (int i = 0; i < 64; i++)
			c.charset.push_back((byte)(i * 29));
		for (int i = 0; i < 12 * 4; i++) {
			c.cells.push_back((byte)(i % 8));
			c.cellColors.push_back((byte)(i % 15));
			c.maskCells.push_back((byte)(i % 2));
		}
		c.maskCharset = std::vector<byte>(16, 0x0F);
	}
	return room;
}

void writeSeeds(const char *dir) {
	for (int version = 1; version <= 2; version++) {
		std::vector<uint8_t> bytes(1, (uint8_t)version);
		const std::vector<byte> block = roomBlock(version, seedRoom(version));
		bytes.insert(bytes.end(), block.begin(), block.end());
		KlermFuzz::writeSeed(dir, version == 1 ? "cells" : "stream", bytes);
	}
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const int version = (data[0] & 1) ? 1 : 2;
	return KlermFuzz::playInChild([&](KlermTarget &t) {
		KlermTest::V2Game game = gameOf(version, seedRoom(version));
		KlermTest::writeV2Game(t.dir, game);
		// Room 1's block becomes the input, the scripts after it kept where
		// the index says.
		std::vector<byte> file = KlermTest::v2RoomFile(game, game.rooms[0], 0);
		const std::vector<byte> seed = roomBlock(version, game.rooms[0]);
		std::vector<byte> input(data + 1, data + size);
		input.resize(seed.size(), 0);
		std::copy(input.begin(), input.end(), file.begin());
		t.dir.writeFile("01.LFL", KlermTest::scrambled(file, 0xFF));
		if (version == 1)
			t.dir.writeFile("58.LFL", std::vector<byte>{1, 2, 3});
	}, 10, nullptr, version == 1 ? "zak" : "maniac");
}
