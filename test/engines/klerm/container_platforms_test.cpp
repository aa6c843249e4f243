// The releases whose data are one container that the engine rebuilds into
// the PC layout: the NES cartridge dump and the two floppy images of the
// Commodore 64 and Apple IIgs, read as "00.LFL" (the index) and "NN.LFL"
// (room NN), and the engine's choice of them by platform.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/md5.h"
#include "common/stream.h"
#include "engines/klerm/file.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/container_writer.h"
#include "test/engines/klerm/disk_image_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/nes_rom_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using Klerm::KlermNESFile;

// Reads what a file object presents after the engine's descrambling.
std::vector<byte> readAll(Klerm::BaseKlermFile &f, byte enc = 0xFF) {
	// Every caller here takes the default 0xFF, the same byte the engine tests pass to
	// openResourceFile for these room files, so the expected values can be written as plain bytes.
	f.setEnc(enc);
	// The whole file is wanted wherever an earlier read left the position. An empty file gives an
	// empty vector and skips the read, since data() may then be null.
	f.seek(0, SEEK_SET);
	std::vector<byte> bytes(f.size());
	if (!bytes.empty())
		f.read(bytes.data(), (uint32)bytes.size());
	return bytes;
}

std::string md5Of(const std::vector<byte> &bytes) {
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	// An MD5 sum is 32 hex digits, and the 33rd char holds the terminator.
	char md5[33];
	Common::md5_file_string(in, md5);
	return md5;
}

// A ROM with room file 1's room, its graphics, a script and both kinds of
// sound; room file 54's costume-set resources; the global objects.
struct NESFixture {
	KlermTest::NESRom rom;
	KlermTest::NESRomImage image;
	std::string md5;
	// Points into this same object: the checksum text of md5 and the layout inside image. A copied
	// fixture would still point at the original's, so use a fixture in place.
	KlermNESFile::KnownRom known;
	TempGameDir dir;

	std::vector<byte> roomBody = {0x10, 0x20, 0x30, 0x40};
	// 1 tile of 16 bytes: 3 literals, a run of 5 and a run of 8.
	std::vector<byte> tiles = KlermTest::nesTiles(1, {0x83, 1, 2, 3, 0x05, 9, 0x08, 7});
	// Sounds are told apart by their first two bytes: 2, 100 here and 0, 10 for the effects below.
	// Any new sound must keep one of these pairs, as the 3, 3 case further down shows another pair
	// stopping the game.
	std::vector<byte> music = {2, 100, 2, 0xA, 0xB, 0xC, 0xD, 0x11, 0xFE};
	// The 0xFF ends the effects, so it must be the last byte and appear at no earlier point where
	// a command is read. With it, the length found by walking the data equals the 10 bytes stored.
	std::vector<byte> effects = {0, 10, 0x20, 0x55, 0x03, 1, 2, 3, 4, 0xFF};

	NESFixture() {
		// Steps of 3 taken modulo 256 repeat only after 256 bytes, so objects copied from a
		// slightly wrong offset would not compare equal.
		std::vector<byte> objects(KlermNESFile::kGlobalObjectBytes);
		for (size_t i = 0; i < objects.size(); i++)
			objects[i] = (byte)(i * 3);
		// This has to be the first resource put, because the index test takes resources[0] to be
		// the global objects.
		rom.put(Klerm::kNESObjects, 0, objects);
		// A room or script starts with two bytes holding its whole length, those two included: the
		// 4 bytes of roomBody become a resource of 6. The offsets in the index test are built on
		// these sizes.
		rom.put(Klerm::kNESRooms, 1, KlermTest::nesSized(roomBody));
		rom.put(Klerm::kNESRoomGraphics, 1, tiles);
		rom.put(Klerm::kNESScripts, 57, KlermTest::nesSized({0xAA, 0xBB}));
		rom.put(Klerm::kNESSounds, 5, music);
		rom.put(Klerm::kNESSounds, 39, effects);
		rom.put(Klerm::kNESRooms, 54, KlermTest::nesSized({0x54}));
		rom.put(Klerm::kNESCharsetMap, 0, {0, 1, 2, 3});
		rom.put(Klerm::kNESPrepositions, 0, KlermTest::nesPrepositions({"in", "with", "on", "to"}));
		// A count byte of 0 stands for 256 tiles, or 4096 bytes. The 32 runs of 127 give 4064 and
		// the 32 literals after 0xA0 give the rest. Encoded, that is 1 + 64 + 1 + 32 = 98 bytes,
		// the number the tests below use.
		std::vector<byte> allTiles = {0};
		for (int i = 0; i < 32; i++)
			allTiles.insert(allTiles.end(), {0x7F, (byte)i});
		allTiles.insert(allTiles.end(), {0xA0});
		allTiles.insert(allTiles.end(), 32, 0x33);
		rom.put(Klerm::kNESCostumeGraphics, 1, allTiles);
		build();
	}
	// Call it again after any change to rom: the image, its checksum, the known entry and the file
	// on disk all follow from the resources, and a stale checksum would leave the dump
	// unidentified.
	void build() {
		image = KlermTest::nesRomImage(rom);
		md5 = md5Of(image.bytes);
		// Filled in only after md5 has its new value, since assigning to a string may move its
		// characters and leave an earlier c_str() dangling.
		known = {md5.c_str(), "the test cartridge", 1, &image.layout};
		dir.writeFile("mm.nes", image.bytes);
	}
};

TEST(KlermNESFile, TheIndexPlacesEachResourceAtItsFileAndOffset) {
	NESFixture f;
	// The list of one known ROM is passed in so that the made-up cartridge is recognised; a file
	// object built without a list refuses it, as a later test checks.
	KlermNESFile file(&f.known, 1);
	EXPECT_EQ(KlermNESFile::kRomUnidentified, file.romVersion());
	ASSERT_TRUE(file.open("mm.nes"));
	EXPECT_EQ(KlermNESFile::kRomUSA, file.romVersion());
	ASSERT_TRUE(file.openSubFile("00.LFL"));
	const std::vector<byte> index = readAll(file);
	// 2 magic bytes, 775 of global objects, then 3 bytes for each slot of the four tables: 55
	// rooms, 80 costumes, 200 scripts and 100 sounds, so 2 + 775 + 3 * 435 = 2082.
	ASSERT_EQ(2082u, index.size());
	EXPECT_EQ(0x43, index[0]);
	EXPECT_EQ(0x46, index[1]);
	EXPECT_EQ(f.rom.resources[0].second, std::vector<byte>(index.begin() + 2, index.begin() + 2 + 775));

	const byte *layout = index.data() + 2 + 775;
	// Each table holds one file number per slot, followed by one 16-bit offset per slot, low byte
	// first. For costume 38 the file is at 165 + 38 and the offset at 245 + 76.
	auto fileAndOffset = [&](int files, int offsets, int slot) {
		return std::make_pair((int)layout[files + slot], (int)(layout[offsets + 2 * slot] | layout[offsets + 2 * slot + 1] << 8));
	};
	// Room file 1: room 1 (6 bytes), graphics (9 + 2), scripts 57 (4), 61,
	// 76, 105, 111 (none), sound 5 (9 + 2), scripts 132 to 156 (none),
	// sound 39.
	struct Case {
		const char *what;
		int files, offsets, slot;
		int file, offset;
	};
	// Offsets add up the sizes of what comes before in the same room file. A missing script still
	// gets the running offset, so script 61 and sound 5 both stand at 21, while a slot that no
	// room file lists stays at file 0, offset 0.
	const Case cases[] = {
		{"room 1", 0, 55, 1, 1, 0},
		{"room graphics 1 as costume 38", 165, 245, 38, 1, 6},
		{"script 57", 405, 605, 57, 1, 6 + 11},
		{"a script the ROM lacks takes no room", 405, 605, 61, 1, 6 + 11 + 4},
		{"sound 5", 1005, 1105, 5, 1, 6 + 11 + 4},
		{"sound 39 after the empty scripts", 1005, 1105, 39, 1, 6 + 11 + 4 + 11},
		{"room 54", 0, 55, 54, 54, 0},
		{"costume-set graphics 1 as costume 34", 165, 245, 34, 54, 3},
		{"the character map as costume 77", 165, 245, 77, 54, 3 + 2 + 98},
		{"the prepositions as costume 78", 165, 245, 78, 54, 3 + 2 + 98 + 2 + 4},
		{"a resource no file lists", 405, 605, 0, 0, 0},
	};
	for (const Case &c : cases)
		EXPECT_EQ(std::make_pair(c.file, c.offset), fileAndOffset(c.files, c.offsets, c.slot)) << c.what;
}

TEST(KlermNESFile, ARoomFileHoldsItsResourcesInTheirPCFormsAndEndsWithItsTrailer) {
	NESFixture f;
	KlermNESFile file(&f.known, 1);
	ASSERT_TRUE(file.open("mm.nes"));
	ASSERT_TRUE(file.openSubFile("01.LFL"));
	const std::vector<byte> room = readAll(file);
	// Rooms and scripts already carry their length and are copied as they are; only graphics and
	// sounds gain a new length word.
	std::vector<byte> want = KlermTest::nesSized(f.roomBody);
	// The graphics, a sound of each kind: each gets its length + 2 first.
	for (const std::vector<byte> *part : {&f.tiles, &f.music}) {
		// One byte is enough for the low half and the high half is 0, as both parts are 9 bytes
		// long and give 11.
		want.push_back((byte)(part->size() + 2));
		want.push_back(0);
		want.insert(want.end(), part->begin(), part->end());
		// The script lies between the graphics and the first sound in room file 1, so it has to be
		// added in the middle of the loop.
		if (part == &f.tiles) {
			std::vector<byte> script = KlermTest::nesSized({0xAA, 0xBB});
			want.insert(want.end(), script.begin(), script.end());
		}
	}
	want.insert(want.end(), {(byte)(f.effects.size() + 2), 0});
	want.insert(want.end(), f.effects.begin(), f.effects.end());
	// The trailer closes the room file but belongs to no resource, which is why the preposition
	// offset below steps back over 2 more bytes.
	want.insert(want.end(), {0xD1, 0xF5});
	EXPECT_EQ(want, room);

	// The costume-set file: a tile count of 0 decodes 4096 bytes; the
	// prepositions are 42 bytes with a lone space first.
	ASSERT_TRUE(file.openSubFile("54.LFL"));
	const std::vector<byte> last = readAll(file);
	// Room 54 comes first and takes 3 bytes: its length word and the single 0x54.
	const size_t graphics = 3;
	// Stops the test before a short file could make the indexing below run outside the vector or
	// the unsigned subtraction wrap.
	ASSERT_GT(last.size(), graphics + 2 + 98);
	// The tiles stay encoded in the room file, so the length is 98 + 2 and not 4096. Had the count
	// of 0 been taken as no tiles, the walk would have ended after the first byte.
	EXPECT_EQ(2 + 98, last[graphics] | last[graphics + 1] << 8);
	const size_t prepositions = last.size() - 2 - 42;
	EXPECT_EQ(42, last[prepositions] | last[prepositions + 1] << 8);
	// Five entries of 8 bytes, each a space and a word padded with zeros. The explicit length is
	// needed because the text contains zero bytes.
	const std::string entries((const char *)&last[prepositions + 2], 40);
	EXPECT_EQ(std::string(" \0\0\0\0\0\0\0 in\0\0\0\0\0 with\0\0\0 on\0\0\0\0\0 to\0\0\0\0\0", 40), entries);
}

TEST(KlermNESFile, DamagedAndUnknownDumpsStopWithTheirMessages) {
	{
		NESFixture f;
		KlermNESFile file(&f.known, 1);
		ASSERT_TRUE(file.open("mm.nes"));
		// Identified once: another dump under the same name is not checked.
		f.dir.writeFile("mm.nes", std::vector<byte>(64, 1));
		file.close();
		EXPECT_TRUE(file.open("mm.nes"));
		// A room file the cartridge does not have is an ordinary failure that returns false,
		// unlike the damaged resources below, which end the process.
		EXPECT_FALSE(file.openSubFile("99.LFL"));
	}
	NESFixture f;
	// Built without a list, the object falls back on the engine's own, which does not hold the
	// fixture's checksum.
	KlermNESFile released;
	// The exit happens in a child process, so the test goes on afterwards. The message is a
	// regular expression, hence the escaped parentheses in the cases below.
	EXPECT_EXIT(released.open("mm.nes"), testing::ExitedWithCode(1),
	            "Unsupported Maniac Mansion ROM, md5: " + f.md5);

	struct Case {
		const char *what;
		int table, number;
		std::vector<byte> bytes;
		const char *message;
	};
	// Each entry spoils one resource of room file 1. The effects stop at their 0xFF after 3 of 4
	// bytes, and the tiles encode 3 bytes where one tile needs 16, so the walk goes past the 5
	// bytes stored.
	const Case cases[] = {
		{"a room whose own length differs", Klerm::kNESRooms, 1, {9, 0, 1, 2},
		 "length mismatch while extracting room/script resource \\(was 0009, should be 0004\\)"},
		{"a sound of no known kind", Klerm::kNESSounds, 5, {3, 3, 0xFF}, "unknown sound type 3/3 detected"},
		{"effects that end before their length", Klerm::kNESSounds, 5, {0, 10, 0xFF, 0},
		 "length mismatch while extracting sound resource \\(was 0003, should be 0004\\)"},
		{"tiles that run short", Klerm::kNESRoomGraphics, 1, {1, 0x83, 1, 2, 3},
		 "length mismatch while extracting graphics resource"},
	};
	for (const Case &c : cases) {
		NESFixture bad;
		// The bytes are replaced in place, so that the resource keeps its position among the
		// others.
		for (auto &r : bad.rom.resources) {
			if (r.first == std::make_pair(c.table, c.number))
				r.second = c.bytes;
		}
		bad.build();
		KlermNESFile file(&bad.known, 1);
		// Opening succeeds because the rebuilt checksum matches the altered image; the bad
		// resource is met only when room file 1 is put together.
		ASSERT_TRUE(file.open("mm.nes"));
		EXPECT_EXIT(file.openSubFile("01.LFL"), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

// Room 3 on disk 1 at track 19, sector 3; room 5 on disk 2.
struct DiskFixture {
	KlermTest::DiskGame game;
	TempGameDir dir;

	explicit DiskFixture(int platform = Common::kPlatformC64, bool zak = false) {
		game.platform = platform;
		game.zak = zak;
		game.objects = {0x21, 0x43};
		// The entry gives disk, sector position as track then sector, and blocks, which write()
		// fills in. Room 5 names its disk with the character '2' where room 3 uses the number 1,
		// so both spellings are covered.
		game.rooms[3] = {1, 19, 3, {}};
		game.rooms[5] = {'2', 4, 0, {}};
		game.scripts[7] = {3, 0x1234};
	}
	// Takes the number of blocks for each room. Their first bytes count up from 0x30 and 0x50, so
	// a block that is lost, repeated or out of order shows in the comparison. Clearing first lets
	// it be called again with other counts.
	void write(int roomBlocks3, int roomBlocks5) {
		game.rooms[3].blocks.clear();
		for (int i = 0; i < roomBlocks3; i++)
			game.rooms[3].blocks.push_back({(byte)(0x30 + i), 0x33});
		game.rooms[5].blocks.clear();
		for (int i = 0; i < roomBlocks5; i++)
			game.rooms[5].blocks.push_back({(byte)(0x50 + i)});
		KlermTest::DiskImages images = KlermTest::diskImages(game);
		const bool c64 = game.platform == Common::kPlatformC64;
		const std::string stem = game.zak ? "zak" : "maniac";
		dir.writeFile(stem + (c64 ? "1.d64" : "1.dsk"), images.disk1);
		dir.writeFile(stem + (c64 ? "2.d64" : "2.dsk"), images.disk2);
	}
	Klerm::GameSettings settings() const {
		Klerm::GameSettings s;
		// Everything but the id and the platform is left at zero.
		memset(&s, 0, sizeof(s));
		s.id = game.zak ? Klerm::GID_ZAK : Klerm::GID_MANIAC;
		s.platform = game.platform;
		return s;
	}
};

// The released cartridges are known by their checksums but their resource
// layouts are not carried: such a dump is refused by its name.
TEST(KlermNESFile, AKnownCartridgeWithoutItsLayoutIsRefusedByName) {
	NESFixture f;
	const KlermNESFile::KnownRom noLayout = {f.md5.c_str(), "Maniac Mansion (Test)", 1, nullptr};
	KlermNESFile file(&noLayout, 1);
	EXPECT_EXIT(file.open("mm.nes"), testing::ExitedWithCode(1),
	            "The resources of Maniac Mansion \\(Test\\) are not known to this build");
}

TEST(KlermDiskImage, TheIndexIsTheDirectoryUnderTheVersionMagic) {
	struct Case {
		const char *what;
		int platform;
		byte magicHigh;
	};
	const Case cases[] = {
		{"Commodore 64", Common::kPlatformC64, 0x01},
		{"Apple IIgs", Common::kPlatformApple2GS, 0x00},
	};
	for (const Case &c : cases) {
		DiskFixture f(c.platform);
		f.write(3, 1);
		const bool c64 = c.platform == Common::kPlatformC64;
		Klerm::KlermDiskImage file(c64 ? "maniac1.d64" : "maniac1.dsk", c64 ? "maniac2.d64" : "maniac2.dsk",
		                           f.settings());
		// The name given here is not used: the two disk names come from the constructor.
		ASSERT_TRUE(file.open("ignored")) << c.what;
		ASSERT_TRUE(file.openSubFile("00.LFL")) << c.what;
		const std::vector<byte> index = readAll(file);
		// The magic, 256 bytes of objects, then a disk or room byte and a two-byte position for
		// each slot of tables with 55, 25, 160 and 70 slots: 1188 bytes in all.
		ASSERT_EQ(2u + 256 + 3 * 55 + 3 * 25 + 3 * 160 + 3 * 70, index.size()) << c.what;
		EXPECT_EQ(0x32, index[0]) << c.what;
		EXPECT_EQ(c.magicHigh, index[1]) << c.what;
		EXPECT_EQ(0x21, index[2]) << c.what;
		const size_t rooms = 2 + 256;
		EXPECT_EQ(1, index[rooms + 3]) << c.what;
		// The index passes the disk byte on as it is stored, so '2' is not turned into the number
		// 2 here.
		EXPECT_EQ('2', index[rooms + 5]) << c.what;
		EXPECT_EQ(3, index[rooms + 55 + 2 * 3]) << c.what;      // sector
		EXPECT_EQ(19, index[rooms + 55 + 2 * 3 + 1]) << c.what; // track
		// Skips the 55-slot and 25-slot tables at 3 bytes per slot and lands at 498. Script 7 then
		// has its room at 498 + 7 and its offset at 498 + 160 + 14.
		const size_t scripts = rooms + 3 * 55 + 3 * 25;
		EXPECT_EQ(3, index[scripts + 7]) << c.what;
		EXPECT_EQ(0x1234, index[scripts + 160 + 14] | index[scripts + 160 + 15] << 8) << c.what;
	}
}

TEST(KlermDiskImage, RoomsAreReadFromTheirTrackAndSectorSwitchingDisks) {
	DiskFixture f;
	f.write(3, 2);
	// On a 1541 disk tracks 1 to 17 have 21 sectors and track 18 has 19, so 17 * 21 + 19 = 376
	// sectors come before track 19. Sector 3 of it starts at 379 * 256 = 97024.
	EXPECT_EQ((376u + 3) * 256, KlermTest::diskSectorOffset(f.game, 19, 3));
	Klerm::KlermDiskImage file("maniac1.d64", "maniac2.d64", f.settings());
	ASSERT_TRUE(file.open(""));
	// Room 3 of "maniac" has 3 blocks, room 5 has 12 of which the image
	// holds 2: the room ends at the first block without a length.
	ASSERT_TRUE(file.openSubFile("03.LFL"));
	EXPECT_EQ(1, file.openedDisk());
	// A block's length word counts itself, so 2 bytes of data give 4. The blocks follow one
	// another without the sector padding.
	EXPECT_EQ(std::vector<byte>({4, 0, 0x30, 0x33, 4, 0, 0x31, 0x33, 4, 0, 0x32, 0x33}), readAll(file));
	ASSERT_TRUE(file.openSubFile("05.LFL"));
	EXPECT_EQ(2, file.openedDisk());
	EXPECT_EQ(std::vector<byte>({3, 0, 0x50, 3, 0, 0x51}), readAll(file));
	// Going back to a room on the first disk must reopen that disk, and the size of 12 shows that
	// the room replaces the one before it and is not added to it.
	ASSERT_TRUE(file.openSubFile("03.LFL"));
	EXPECT_EQ(1, file.openedDisk());
	EXPECT_EQ(12u, file.size());
	// Past the game's rooms the engine falls back to a plain file.
	EXPECT_FALSE(file.openSubFile("55.LFL"));

	DiskFixture zak(Common::kPlatformC64, true);
	zak.write(1, 1);
	Klerm::KlermDiskImage zakFile("zak1.d64", "zak2.d64", zak.settings());
	ASSERT_TRUE(zakFile.open(""));
	EXPECT_TRUE(zakFile.openSubFile("58.LFL"));
	EXPECT_FALSE(zakFile.openSubFile("60.LFL"));

	// A disk that ends inside a block: its bytes past the end read as 0,
	// and the room ends at the length after it.
	DiskFixture cut;
	cut.write(1, 2);
	std::vector<byte> disk2 = cut.dir.readFile("maniac2.d64");
	// Keeps 4 bytes of room 5: 3, 0, 0x50 and the low length byte of the second block. The high
	// length byte and the 0x51 then read as 0, and so does the next length, which ends the room.
	disk2.resize(KlermTest::diskSectorOffset(cut.game, 4, 0) + 4);
	cut.dir.writeFile("maniac2.d64", disk2);
	Klerm::KlermDiskImage cutFile("maniac1.d64", "maniac2.d64", cut.settings());
	ASSERT_TRUE(cutFile.open(""));
	ASSERT_TRUE(cutFile.openSubFile("05.LFL"));
	EXPECT_EQ(std::vector<byte>({3, 0, 0x50, 3, 0, 0}), readAll(cutFile));

	// A disk without its signature is not a game disk.
	DiskFixture bad;
	bad.write(1, 1);
	bad.dir.writeFile("maniac2.d64", std::vector<byte>(1024, 0));
	Klerm::KlermDiskImage badFile("maniac1.d64", "maniac2.d64", bad.settings());
	// Both disks are checked on opening, before any room on the second is asked for.
	EXPECT_EXIT(badFile.open(""), testing::ExitedWithCode(1), "signature not found in disk 2");
}

// The engine picks the file object by platform and reads the container
// through it under the room-file names.
TEST(KlermContainerPlatforms, TheEngineReadsTheIndexAndARoomThroughThePlatformsContainer) {
	Klerm::DetectorResult result = KlermTarget::unstartedGame("maniac", Klerm::GID_MANIAC, 1, 0, Common::kPlatformC64);
	result.fp.pattern = "maniac1.d64";
	result.fp.genMethod = Klerm::kGenUnchanged;
	TestSystem system;
	DiskFixture f;
	f.write(3, 1);
	Klerm::KlermEngine_v2 engine(&system, result);
	engine.setupGameFile();
	EXPECT_EQ("maniac1.d64", std::string(engine._containerFile.c_str()));
	// The container's own name must not leak into the room names, which stay in the "NN.LFL" form.
	EXPECT_EQ("03.LFL", std::string(engine.generateFilename(3).c_str()));
	ASSERT_TRUE(engine.openResourceFile("00.LFL", 0xFF));
	EXPECT_EQ(0x32, engine._fileHandle->readByte());
	EXPECT_EQ(0x01, engine._fileHandle->readByte());
	ASSERT_TRUE(engine.openResourceFile(engine.generateFilename(3), 0xFF));
	// Three blocks of 4 bytes each. The two reads that follow go on from the start of the room, so
	// their order matters: first the length word, then the first data byte.
	EXPECT_EQ(4u + 4 + 4, engine._fileHandle->size());
	EXPECT_EQ(4, engine._fileHandle->readUint16LE());
	EXPECT_EQ(0x30, engine._fileHandle->readByte());

	struct Case {
		const char *what;
		int id;
		Common::Platform platform;
		const char *message;
	};
	// The escaped "\\(" after GID_MANIAC pins the end of the condition, so a check that also let
	// zak through would not match. The bars of the C64 condition are escaped because a bare one
	// means "or" in the expression.
	const Case refused[] = {
		{"an NES game other than maniac", Klerm::GID_ZAK, Common::kPlatformNES, "_game.id == GID_MANIAC \\("},
		{"an Apple IIgs game other than maniac", Klerm::GID_ZAK, Common::kPlatformApple2GS, "_game.id == GID_MANIAC \\("},
		{"a C64 game other than maniac and zak", Klerm::GID_LOOM, Common::kPlatformC64,
		 "_game.id == GID_MANIAC \\|\\| _game.id == GID_ZAK"},
		{"a container on the PC", Klerm::GID_MANIAC, Common::kPlatformPC, "kGenUnchanged used with unsupported platform"},
	};
	for (const Case &c : refused) {
		Klerm::DetectorResult r = KlermTarget::unstartedGame("maniac", c.id, 1, 0, c.platform);
		r.fp.genMethod = Klerm::kGenUnchanged;
		TestSystem s;
		Klerm::KlermEngine_v2 e(&s, r);
		EXPECT_EXIT(e.setupGameFile(), testing::ExitedWithCode(1), c.message) << c.what;
	}

	// The NES dump is the container; one the engine does not know stops it.
	Klerm::DetectorResult nes = KlermTarget::unstartedGame("maniac", Klerm::GID_MANIAC, 1, 0, Common::kPlatformNES);
	nes.fp.pattern = "mm.nes";
	nes.fp.genMethod = Klerm::kGenUnchanged;
	TestSystem nesSystem;
	NESFixture rom;
	Klerm::KlermEngine_v2 nesEngine(&nesSystem, nes);
	// Setting up only records the container; the dump is identified when the first room file is
	// opened, so the exit is expected there and not here.
	nesEngine.setupGameFile();
	EXPECT_EQ("mm.nes", std::string(nesEngine._containerFile.c_str()));
	EXPECT_EQ("01.LFL", std::string(nesEngine.generateFilename(1).c_str()));
	EXPECT_EXIT(nesEngine.openResourceFile("00.LFL", 0xFF), testing::ExitedWithCode(1), "Unsupported Maniac Mansion ROM");
}

// A container that has gone since detection stops the game: no loose file
// of the room's name is read instead.
TEST(KlermContainerPlatforms, AMissingContainerStopsTheGame) {
	struct Case {
		const char *what;
		int version;
		Common::Platform platform;
		const char *container;
	};
	const Case cases[] = {
		{"an NES dump", 1, Common::kPlatformNES, "mm.nes"},
		{"a Macintosh container", 5, Common::kPlatformMacintosh, "Monkey Island 2"},
	};
	for (const Case &c : cases) {
		Klerm::DetectorResult r = KlermTarget::unstartedGame("maniac", Klerm::GID_MANIAC, c.version, 0, c.platform);
		if (c.platform == Common::kPlatformNES) {
			r.fp.pattern = c.container;
			r.fp.genMethod = Klerm::kGenUnchanged;
		}
		TempGameDir dir("maniac");
		// A bait: if the engine fell back to loose files, this one would open and the expected
		// exit would not come.
		dir.writeFile("00.LFL", std::vector<byte>(16, 0x55));
		TestSystem system;
		std::unique_ptr<Klerm::KlermEngine> made;
		// The class has to suit the version, and the base pointer lets both engines go through the
		// same steps.
		if (c.version < 3)
			made.reset(new Klerm::KlermEngine_v2(&system, r));
		else
			made.reset(new Klerm::KlermEngine_v5(&system, r));
		Klerm::KlermEngine &engine = *made;
		engine.setupGameFile();
		// Set after setupGameFile(), so that whatever it found is replaced by a container name the
		// directory does not hold.
		engine._containerFile = c.container;
		EXPECT_EXIT(engine.openResourceFile("00.LFL", 0), testing::ExitedWithCode(1),
		            "Assertion failed file.isOpen\\(\\)")
		    << c.what;
	}
}

// A Macintosh container names its data files by the game; the demo's
// names make the game a demo.
TEST(KlermContainerPlatforms, TheMacintoshContainersSubFilesTellTheFullGameFromTheDemo) {
	struct Case {
		const char *what;
		const char *subFile;
		const char *pattern;
		bool demo;
	};
	const Case cases[] = {
		{"the full game", "ft.la0", "ft.la%d", false},
		{"the demo", "ftdemo.la0", "ftdemo.la%d", true},
	};
	for (const Case &c : cases) {
		Klerm::DetectorResult r = KlermTarget::unstartedGame("ft", Klerm::GID_FT, 7, 0, Common::kPlatformMacintosh);
		// The same container name in both cases, so only the name of the file inside it can tell
		// the demo from the full game.
		r.fp.pattern = "Full Throttle Data";
		r.fp.genMethod = Klerm::kGenUnchanged;
		TempGameDir dir("ft");
		dir.writeFile("Full Throttle Data", KlermTest::containerFile({{c.subFile, {1, 2, 3, 4}}}));
		TestSystem system;
		Klerm::KlermEngine_v7 engine(&system, r);
		engine.setupGameFile();
		EXPECT_EQ("Full Throttle Data", std::string(engine._containerFile.c_str())) << c.what;
		EXPECT_EQ(c.pattern, std::string(engine._filenamePattern.c_str())) << c.what;
		EXPECT_EQ(c.demo, (engine._game.features & Klerm::GF_DEMO) != 0) << c.what;
		// Room 0 put into the pattern found above gives back the sub-file's name, such as
		// "ft.la0", so this also proves that the pattern fits the container.
		ASSERT_TRUE(engine.openResourceFile(engine.generateFilename(0), 0)) << c.what;
		// The size is that of the 4-byte sub-file and not of the container around it.
		EXPECT_EQ(4u, engine._fileHandle->size()) << c.what;
	}
}

} // End of anonymous namespace
