// The Gob game's other files over arbitrary bytes, chosen by the first
// byte: a TOT's EXT file with the shared "commun.exN" file (the EXT table
// read, every item it lists loaded, from either file), or a CD track list
// ".lic" (read, then tracks of the input's names started and stopped).
// Nothing may read or write out of bounds or allocate without bound.
//
//   GOB_FILES_SEEDS=<dir> fuzz_gob_files -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "engines/gob/cdrom.h"
#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/gob/rig.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

namespace {

enum Kind {
	kExtFiles,
	kTrackList,
	kKinds
};

// The shared file's number, from the TOT's header.
const int kCommonNumber = 1;
// Items looked at, at most.
const int kItems = 16;

void writeSeeds(const char *dir) {
	// Two items in the EXT file, one in the shared file; the EXT part's
	// length first.
	ByteWriter ext;
	ext.le16(3).u8(0);
	ext.le32(0).le16(4).le16(2).le16(2);
	ext.le32(4).le16(6).le16(0x8000 | 3).le16(2);
	ext.le32((uint32)-1).le16(5).le16(5).le16(1);
	ext.raw(std::vector<byte>({ 1, 2, 3, 4, 6, 0, 0, 0, 9, 9 }));
	ByteWriter extSeed;
	extSeed.u8(kExtFiles).be16((unsigned)ext.bytes().size()).raw(ext.bytes()).raw(std::vector<byte>({ 7, 7, 7, 7, 7 }));
	writeSeedFile(dir, "ext_and_common", extSeed.bytes());

	// Version 3, one block, two tracks of 22 bytes: a name, start, end.
	ByteWriter lic;
	lic.u8(kTrackList).u8(6).tag("TRACK1");
	lic.le16(3).le16(1).le16(2);
	for (int i = 6; i < 50; i++)
		lic.u8(0);
	lic.le16(4).le32(0);
	for (const char *name : { "TRACK1", "TRACK2" }) {
		lic.text(name, 12);
		lic.le32(100).le32(400).le16(0);
	}
	writeSeedFile(dir, "track_list", lic.bytes());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("GOB_FILES_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static GobFixture::Rig *rig = new GobFixture::Rig();
	Gob::GobEngine &engine = *rig->engine;
	FuzzInput input(data, size);
	const Kind kind = (Kind)(input.frontByte() % kKinds);

	if (kind == kExtFiles) {
		Gob::Game &game = *engine._game;
		const std::vector<byte> ext = input.front(input.frontBE16());
		rig->game->writeFile("fuzz.ext", ext);
		rig->game->writeFile("commun.ex" + std::to_string(kCommonNumber), input.rest());
		// The TOT only names the shared file.
		game.freeTotTables();
		game._totSize = Gob::Game::kTotExtNumber + 1;
		game._totData = new byte[game._totSize]();
		game._totData[Gob::Game::kTotExtNumber] = kCommonNumber;
		strcpy(game._extName, "fuzz.ext");
		game.openExtTable();
		for (int i = 0; i < kItems; i++) {
			int16 width = 0, height = 0;
			int32 length = 0;
			byte *item = game.loadExtData((int16)(Gob::Game::kExtIdBase + i), &width, &height, &length);
			fuzzCheck(!item || length >= 0);
			delete[] item;
		}
		game.closeExtTable();
		game.freeTotTables();
	} else {
		const int nameLength = input.frontByte() % 16;
		const std::vector<byte> nameBytes = input.front(nameLength);
		const std::string name(nameBytes.begin(), nameBytes.end());
		rig->game->writeFile("fuzz.lic", input.rest());
		Gob::CDROM &cd = *engine._cdrom;
		cd.readLIC("fuzz.lic");
		cd.startTrack(name.c_str());
		cd.startTrack("TRACK2");
		cd.getTrackPos();
		cd.stopPlaying();
		cd.freeTrackList();
	}
	return 0;
}
