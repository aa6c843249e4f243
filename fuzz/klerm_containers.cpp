// The containers the engine rebuilds into the PC files: the input's first
// byte picks the NES cartridge dump or the Commodore 64 or Apple IIgs disk
// images, the rest is the dump, or is laid over the first disk's directory.
// Every file the engine could ask for is built and read. A fatal error is
// a right answer to a bad container; a crash, a sanitizer report or a hang
// is not.

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "common/md5.h"
#include "common/stream.h"
#include "engines/klerm/file.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/disk_image_writer.h"
#include "test/engines/klerm/nes_rom_writer.h"

namespace {

enum { kNES, kC64, kApple, kKinds };

KlermTest::NESRom seedRom() {
	KlermTest::NESRom rom;
	rom.put(Klerm::kNESObjects, 0, std::vector<byte>(Klerm::KlermNESFile::kGlobalObjectBytes, 0x11));
	rom.put(Klerm::kNESRooms, 1, KlermTest::nesSized({1, 2, 3, 4}));
	rom.put(Klerm::kNESRoomGraphics, 1, KlermTest::nesTiles(1, {0x83, 1, 2, 3, 0x05, 9, 0x08, 7}));
	rom.put(Klerm::kNESScripts, 57, KlermTest::nesSized({0xAA}));
	rom.put(Klerm::kNESSounds, 5, {2, 100, 1, 5, 6, 0xFE});
	rom.put(Klerm::kNESSounds, 39, {0, 10, 0x20, 0x55, 0xFF});
	rom.put(Klerm::kNESRooms, 54, KlermTest::nesSized({0x54}));
	rom.put(Klerm::kNESPrepositions, 0, KlermTest::nesPrepositions({"in", "with", "on", "to"}));
	return rom;
}

KlermTest::DiskGame seedDisks(int platform) {
	KlermTest::DiskGame game;
	game.platform = platform;
	game.rooms[1] = {1, 3, 0, {{1, 2, 3}, {4}}};
	game.rooms[3] = {2, 5, 1, {{7, 7}}};
	return game;
}

size_t directoryOffset(int kind) {
	return kind == kApple ? 142080 : 0;
}

void writeSeeds(const char *dir) {
	std::vector<uint8_t> nes = {kNES};
	const std::vector<byte> rom = KlermTest::nesRomImage(seedRom()).bytes;
	nes.insert(nes.end(), rom.begin(), rom.end());
	KlermFuzz::writeSeed(dir, "nes_rom", nes);
	for (int kind : {kC64, kApple}) {
		KlermTest::DiskImages images = KlermTest::diskImages(seedDisks(kind == kC64 ? Common::kPlatformC64 : Common::kPlatformApple2GS));
		std::vector<uint8_t> seed = {(uint8_t)kind};
		seed.insert(seed.end(), images.disk1.begin() + directoryOffset(kind),
		            images.disk1.begin() + directoryOffset(kind) + 1200);
		KlermFuzz::writeSeed(dir, kind == kC64 ? "c64_directory" : "apple_directory", seed);
	}
}

void readEveryFile(Klerm::BaseKlermFile &file, int files) {
	for (int n = 0; n < files; n++) {
		char name[16];
		snprintf(name, sizeof(name), "%02d.LFL", n);
		if (!file.openSubFile(name))
			continue;
		file.setEnc(0xFF);
		std::vector<byte> bytes(file.size());
		if (!bytes.empty())
			file.read(bytes.data(), (uint32)bytes.size());
		file.readByte();
	}
}

// The system, the folder and the seeds' images, made once per process:
// building the images for every input cost more than reading them. Each
// input writes its own files over the last one's.
struct ContainerRig {
	TestSystem system;
	TempGameDir dir;
	KlermTest::NESRomImage nesSeed = KlermTest::nesRomImage(seedRom());
	KlermTest::DiskImages disks[kKinds];

	ContainerRig() {
		disks[kC64] = KlermTest::diskImages(seedDisks(Common::kPlatformC64));
		disks[kApple] = KlermTest::diskImages(seedDisks(Common::kPlatformApple2GS));
	}
};

const ContainerRig &containerRig() {
	static const ContainerRig *rig = new ContainerRig();
	return *rig;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	const int kind = data[0] % kKinds;
	const ContainerRig &rig = containerRig();
	return KlermFuzz::runInReusedChild(data, size, [&] {
		if (kind == kNES) {
			// The input is taken for a known dump whose layout is the seed's.
			std::vector<byte> rom(data + 1, data + size);
			rig.dir.writeFile("mm.nes", rom);
			Common::MemoryReadStream in(rom.data(), (uint32)rom.size());
			char md5[33] = "";
			Common::md5_file_string(in, md5);
			const Klerm::KlermNESFile::KnownRom known = {md5, "fuzzed", 1, &rig.nesSeed.layout};
			Klerm::KlermNESFile file(&known, 1);
			if (file.open("mm.nes"))
				readEveryFile(file, 56);
			return;
		}
		const int platform = kind == kC64 ? Common::kPlatformC64 : Common::kPlatformApple2GS;
		std::vector<byte> disk1 = rig.disks[kind].disk1;
		const size_t at = directoryOffset(kind);
		for (size_t i = 1; i < size && at + i - 1 < disk1.size(); i++)
			disk1[at + i - 1] = data[i];
		rig.dir.writeFile("maniac1.img", disk1);
		// The second disk is the seed's: written again only for another kind.
		static int secondDiskKind = -1;
		if (secondDiskKind != kind) {
			rig.dir.writeFile("maniac2.img", rig.disks[kind].disk2);
			secondDiskKind = kind;
		}
		Klerm::GameSettings settings;
		memset(&settings, 0, sizeof(settings));
		settings.id = Klerm::GID_MANIAC;
		settings.platform = platform;
		Klerm::KlermDiskImage file("maniac1.img", "maniac2.img", settings);
		if (file.open(""))
			readEveryFile(file, 60);
	});
}
