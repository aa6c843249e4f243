// The Klerm room over arbitrary bytes: the input is the inside of room 1's
// block (its header, palette, cycles, image with strips and planes,
// objects and code), which the boot script enters; then frames are played
// with the camera panning across it and an object's state set, so that the
// strips, masks, objects, palette and cycles are all decoded and drawn. A
// fatal error is a right answer to a bad room; a crash, a sanitizer report
// or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"

namespace {

using KlermTest::Assembler;

// The room block of the builder's room, without its own header.
std::vector<byte> roomInside(const KlermTest::Room &room) {
	KlermTest::Game game;
	game.rooms.push_back(room);
	std::vector<byte> disk = KlermTest::diskFile(game);
	// LECF, LOFF (1 + 5 bytes), LFLF, then the ROOM block.
	const size_t roomAt = 8 + 8 + 1 + 5 + 8;
	const size_t size = ((size_t)disk[roomAt + 4] << 24) | (disk[roomAt + 5] << 16) | (disk[roomAt + 6] << 8) | disk[roomAt + 7];
	return std::vector<byte>(disk.begin() + roomAt + 8, disk.begin() + roomAt + size);
}

void writeSeeds(const char *dir) {
	// A small room, quick to mutate.
	KlermTest::Picture pic(480, 16);
	for (int x = 0; x < 480; x += 23)
		pic.at(x, x % 16) = (byte)(x % 16);
	pic.codes = {KlermTest::kBasicColumns + 4, KlermTest::kComplex + 4, KlermTest::kByteRuns, KlermTest::kRaw,
	             KlermTest::kBasicRowsTransparent + 4};
	KlermTest::Room room = KlermTest::pictureRoom(1, pic);
	room.cycles = {{1, 4096, 0, 200, 203}};
	KlermTest::MaskPlane plane(480, 16);
	for (int y = 4; y < 12; y++)
		for (int x = 100; x < 300; x++)
			plane.set(x, y);
	room.planes = {plane};
	KlermTest::Object o;
	o.number = 5;
	o.x = 64;
	o.y = 32;
	o.width = 16;
	o.height = 16;
	o.images = {KlermTest::Picture(16, 16)};
	o.verbs = {{3, {0xA0}}};
	room.objects = {o};
	KlermFuzz::writeSeed(dir, "wide_room", roomInside(room));

	// The codecs of the older and the HE strips.
	KlermTest::Picture older(320, 16);
	for (int x = 0; x < 320; x += 11)
		older.at(x, x % 16) = (byte)(x % 16);
	older.codes = {KlermTest::kColumnRuns, KlermTest::kNibbleBanks, KlermTest::kLocalPalette, KlermTest::kColumnDeltas,
	               KlermTest::kEga, KlermTest::kBitStream + 4, KlermTest::kBitStreamTransparent + 3,
	               KlermTest::kRawTransparent};
	KlermFuzz::writeSeed(dir, "older_codecs", roomInside(KlermTest::pictureRoom(1, older)));

	// A room of a real game's size: a screen of drawn detail in the usual
	// codecs, a mask plane, two colour cycles and objects.
	KlermTest::Picture whole = KlermTest::detailedPicture(320, 144, 6, 37);
	whole.codes = {KlermTest::kBasicColumns + 8, KlermTest::kComplex + 8, KlermTest::kBasicRowsTransparent + 8,
	               KlermTest::kByteRuns};
	KlermTest::Room big = KlermTest::pictureRoom(1, whole);
	big.cycles = {{1, 4096, 0, 200, 203}, {2, 8192, 0, 16, 31}};
	KlermTest::MaskPlane mask(320, 144);
	for (int y = 60; y < 144; y++)
		for (int x = 0; x < 320; x++)
			if ((x / 40 + y / 24) % 3 == 0)
				mask.set(x, y);
	big.planes = {mask};
	for (int i = 0; i < 3; i++) {
		KlermTest::Object obj;
		obj.number = 5 + i;
		obj.x = 40 + 96 * i;
		obj.y = 32;
		obj.width = 32;
		obj.height = 40;
		obj.images = {KlermTest::detailedPicture(32, 40, 8, 100 + i)};
		obj.verbs = {{3, {0xA0}}};
		big.objects.push_back(obj);
	}
	KlermFuzz::writeSeed(dir, "whole_room", roomInside(big));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// The game around the input, made once: room 1, the input's, comes
	// last, after the boot script's room.
	static const KlermFuzz::LastBlockGame game = [] {
		Assembler boot;
		boot.move(19, 4).loadRoom(1).panCameraTo(2000).setState(5, 1);
		size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		KlermTest::Game made;
		made.rooms.push_back({2, {}});
		made.rooms.push_back({1, {}});
		made.scripts.push_back({1, 2, boot.code()});
		return KlermFuzz::LastBlockGame(made, "ROOM");
	}();
	return KlermFuzz::playOnKeptEngine(data, size, [&](KlermTarget &t) {
		game.write(t, std::vector<byte>(data, data + size));
	}, 12);
}
