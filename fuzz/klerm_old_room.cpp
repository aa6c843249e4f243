// The Klerm rooms of versions 1 to 4 over arbitrary bytes: byte 0 picks the
// form, the rest is room 1's whole block: the untagged rooms of versions 1
// and 2 (header, objects' table, boxes, code blocks, the cells or the
// picture stream) and of the old bundle of version 3, and the rooms of
// two-letter blocks of versions 3 and 4 (images with their chained mask
// planes, boxes, objects). The boot script enters it; frames are played
// with the ego walking and an object's state changed, so that the room's
// tables, objects, boxes and strips are all read and drawn. A fatal error
// is a right answer to a bad room; a crash, a sanitizer report or a hang
// is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/config-manager.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/old_game_writer.h"
#include "test/engines/klerm/old_index_writer.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/small_header_writer.h"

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

// The forms of byte 0 beyond versions 1 and 2.
enum { kOldBundle = 3, kTaggedV3 = 4, kTaggedV4 = 5, kForms = 6 };
const uint32 kV4RoomInDisk = 6 + 6 + 1 + 5 + 6 + 2;

KlermTest::SmallHeaderGame smallGame(int form) {
	KlermTest::SmallHeaderGame game;
	game.version = form == kTaggedV4 ? 4 : 3;
	game.oldBundle = form == kOldBundle;
	game.old256 = form == kTaggedV3;
	game.sixteenColors = form != kTaggedV3;
	KlermTest::SmallHeaderRoom room{1};
	// As wide as the screen, its detail sparse: the seed must fit the
	// fuzzer's input size.
	room.picture = KlermTest::Picture(320, 32);
	for (int x = 0; x < 320; x += 7)
		room.picture.at(x, (x * 5) % 32) = (byte)(1 + x % 15);
	if (form == kTaggedV3)
		room.picture.codes = {KlermTest::kBasicColumns + 4, KlermTest::kComplex + 4};
	KlermTest::MaskPlane plane(320, 32);
	for (int y = 8; y < 20; y++)
		for (int x = 20; x < 60; x++)
			plane.set(x, y);
	if (!game.oldBundle)
		room.planes = {plane};
	KlermTest::SmallHeaderObject door{20, 16, 8, 16, 16};
	door.name = "door";
	door.verbs.push_back({2, {0xA0}});
	room.objects.push_back(door);
	room.boxes = {KlermTest::rectangleBox(0, 20, 319, 31), KlermTest::rectangleBox(40, 0, 60, 19)};
	room.matrix = {0, 1, 1, 0xFF, 0, 1, 0, 0xFF};
	room.localScripts = {{200, {0xA0}}};
	game.rooms.push_back(room);
	KlermTest::Assembler boot;
	boot.loadRoom(1).putActorInRoom(1, 1).putActor(1, 10, 25).walkActorTo(1, 80, 28).setState(20, 1);
	const size_t loop = boot.here();
	boot.breakHere().jumpTo(loop);
	game.scripts.push_back({1, 1, boot.code()});
	return game;
}

std::vector<byte> smallRoomBytes(int form) {
	const KlermTest::SmallHeaderGame game = smallGame(form);
	return game.oldBundle ? KlermTest::oldBundleRoom(game, game.rooms[0])
	                      : KlermTest::smallHeaderRoomBlock(game, game.rooms[0]);
}

void writeSeeds(const char *dir) {
	static const char *const kNames[kForms] = {"", "cells", "stream", "old_bundle", "tagged_v3", "tagged_v4"};
	for (int form = 1; form < kForms; form++) {
		std::vector<uint8_t> bytes(1, (uint8_t)form);
		const std::vector<byte> block = form <= 2 ? roomBlock(form, seedRoom(form)) : smallRoomBytes(form);
		bytes.insert(bytes.end(), block.begin(), block.end());
		KlermFuzz::writeSeed(dir, kNames[form], bytes);
	}
}

// The input over room 1's bytes in the file the game keeps it in.
void replaceRoom(KlermTarget &t, const char *name, uint32 at, size_t seedSize, byte key, const uint8_t *data, size_t size) {
	std::vector<byte> file = t.dir.readFile(name);
	std::vector<byte> input(data, data + size);
	input.resize(seedSize, 0);
	for (size_t i = 0; i < seedSize && at + i < file.size(); i++)
		file[at + i] = input[i] ^ key;
	t.dir.writeFile(name, file);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	// Byte 0 of 0 is the stream form too: one game, so that inputs of the
	// two go on playing on the same kept engine.
	const int form = data[0] % kForms ? data[0] % kForms : 2;
	// Each form's game, made once: only room 1's bytes come from the input.
	static KlermFuzz::FolderFiles games[kForms];
	if (form >= kOldBundle) {
		static const char *const kGames[kForms] = {"", "", "", "indy3", "zak", "monkey"};
		static size_t seedSizes[kForms];
		return KlermFuzz::playOnKeptEngine(data, size, [&](KlermTarget &t) {
			games[form].write(t, [&] {
				KlermTest::writeSmallHeaderGame(t.dir, smallGame(form));
				seedSizes[form] = smallRoomBytes(form).size();
			});
			if (form == kTaggedV4) {
				// The EGA release, of 16 colours.
				Common::ConfigManager::instance().set("platform", "pc");
				replaceRoom(t, "DISK01.LEC", kV4RoomInDisk, seedSizes[form], 0x69, data + 1, size - 1);
			} else {
				replaceRoom(t, "01.LFL", 0, seedSizes[form], form == kOldBundle ? 0xFF : 0, data + 1, size - 1);
				if (form == kOldBundle)
					t.dir.writeFile("84.LFL", std::vector<byte>{1});
			}
		}, 10, nullptr, kGames[form], form);
	}
	const int version = form == 1 ? 1 : 2;
	// Room 1's file as the game writes it, and the size of its block.
	static std::vector<byte> roomFiles[3];
	static size_t blockSizes[3];
	return KlermFuzz::playOnKeptEngine(data, size, [&](KlermTarget &t) {
		games[form].write(t, [&] {
			KlermTest::V2Game game = gameOf(version, seedRoom(version));
			KlermTest::writeV2Game(t.dir, game);
			roomFiles[version] = KlermTest::v2RoomFile(game, game.rooms[0], 0);
			blockSizes[version] = roomBlock(version, game.rooms[0]).size();
		});
		// Room 1's block becomes the input, the scripts after it kept where
		// the index says.
		std::vector<byte> file = roomFiles[version];
		std::vector<byte> input(data + 1, data + size);
		input.resize(blockSizes[version], 0);
		std::copy(input.begin(), input.end(), file.begin());
		t.dir.writeFile("01.LFL", KlermTest::scrambled(file, 0xFF));
		if (version == 1)
			t.dir.writeFile("58.LFL", std::vector<byte>{1, 2, 3});
	}, 10, nullptr, version == 1 ? "zak" : "maniac", form);
}
