// The AGOS game files read whole over arbitrary bytes; the front byte picks
// the format (and the game that reads it), the rest is the file:
//   0  a packed (crunched) file of the Amiga and Atari ST releases, read
//      and unpacked as the engine reads every packed file;
//   1  a zlib-packed release's index and its data file (two bytes of the
//      index's size, the index, the data), each of the first records
//      inflated;
//   2  an icon file, each of the first icons drawn in a window of the game
//      the input's second byte picks (the formats of every game);
//   3  Waxworks's table, text or room-item loading (the next byte picks
//      which), over the list naming the file and the file: two bytes of the
//      id looked up, two of the list's size, the list, the file.
// A damaged packed file or icon entry is refused with its reason; a record
// the data file cannot hold ends the game with a fatal error, so the
// inputs run in a reused child of the harness.
//
// The seeds in fuzz/corpus/agos_files/ are the test kit's packed files,
// index and icon files;
//   AGOS_SEEDS=<dir> fuzz_agos_files -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/icon_writer.h"
#include "test/engines/agos/packed_writer.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

using namespace AGOSFixture;

enum Format { kCrunched, kPacked, kIcons, kListed, kFormatCount };

// What the lists of Waxworks name, the list's file and the file it names.
struct Listed {
	int list;
	const char *file;
};
const Listed kListedFiles[] = {
	{ AGOS::kFileTableList, "TABLES01" },
	{ AGOS::kFileStrip, "TEXT01" },
	{ AGOS::kFileRoomsList, "ROOMS01" },
};
const size_t kListedCount = sizeof(kListedFiles) / sizeof(kListedFiles[0]);

// The Waxworks release the lists are read in: a database of a hall and
// two items, room for four more items that the rooms files bring.
const ReleaseFiles &waxworks() {
	static const ReleaseFiles game = [] {
		ReleaseFiles g(waxworksRow());
		g.database.strings = { "" };
		g.database.item(4);
		g.database.item(3).properties = { g.database.room(0, {}) };
		g.database.extraItems = 4;
		return g;
	}();
	return game;
}


struct IconGame {
	int gameId, platform;
};
const IconGame kIconGames[] = {
	{ AGOS::kGameIdElvira1, Common::kPlatformPC },   { AGOS::kGameIdElvira1, Common::kPlatformAmiga },
	{ AGOS::kGameIdElvira2, Common::kPlatformPC },   { AGOS::kGameIdElvira2, Common::kPlatformAmiga },
	{ AGOS::kGameIdWaxworks, Common::kPlatformPC },  { AGOS::kGameIdSimon1Dos, Common::kPlatformPC },
	{ AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga }, { AGOS::kGameIdSimon2, Common::kPlatformPC },
};
const size_t kIconGameCount = sizeof(kIconGames) / sizeof(kIconGames[0]);
const unsigned kRecordsTried = 8, kIconsDrawn = 8;

std::vector<uint8_t> seed(Format format, const std::vector<uint8_t> &file) {
	std::vector<uint8_t> out = { (uint8_t)format };
	out.insert(out.end(), file.begin(), file.end());
	return out;
}

std::vector<uint8_t> listedSeed(unsigned kind, uint16_t id, const std::vector<uint8_t> &list,
                                const std::vector<uint8_t> &file) {
	ByteWriter w;
	w.u8(kind).be16(id).be16((unsigned)list.size()).raw(list).raw(file);
	return seed(kListed, w.bytes());
}

std::vector<std::vector<uint8_t>> seeds() {
	std::vector<uint8_t> text(3000);
	for (size_t i = 0; i < text.size(); i++)
		text[i] = (uint8_t)("the room of the tower "[i % 22] + (i / 500));
	std::vector<std::vector<uint8_t>> out = { seed(kCrunched, crunch(text)) };

	PackedIndex packed;
	packed.put(1, text, 1);
	packed.put(2, std::vector<uint8_t>(text.begin(), text.begin() + 300), 1, true);
	const std::vector<uint8_t> index = packed.index.bytes(), data = packed.data.bytes();
	ByteWriter both;
	both.be16((unsigned)index.size()).raw(index).raw(data);
	out.push_back(seed(kPacked, both.bytes()));

	// Two icons behind their offsets, as nibbles and as packed planes.
	std::vector<uint8_t> pixels(24 * 24);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)((i / 3 + i / 24) % 16);
	const std::vector<uint8_t> nibbles = nibbleIcon(pixels, 24, 12);
	const std::vector<uint8_t> planes = packIconPlanes(iconPlanes(pixels));
	for (size_t g = 0; g < kIconGameCount; g++) {
		const bool planar = kIconGames[g].platform == Common::kPlatformAmiga;
		const std::vector<uint8_t> &icon = planar ? planes : nibbles;
		ByteWriter file;
		file.u8((unsigned)g);
		if (planar)
			file.be32(8).be32(8 + (uint32_t)icon.size());
		else
			file.le16(4).le16(4 + (unsigned)icon.size());
		file.raw(icon).raw(icon);
		out.push_back(seed(kIcons, file.bytes()));
	}

	const int type = AGOS::kGameTypeWaxworks;
	out.push_back(listedSeed(0, 250, tableNameList({ { "TABLES01", { { 200, 299 } } } }),
	                         tableFile(type, { { 250, { Line(Script(type).end()) } } })));
	out.push_back(listedSeed(1, 0x8001, stripList({ { "TEXT01", 0x8003 } }),
	                         textFile({ "one", "two", "three", "spare" })));
	ItemRecord hall;
	hall.properties = { waxworks().database.room(0, {}) };
	out.push_back(listedSeed(2, 5, tableNameList({ { "ROOMS01", { { 3, 3 } } } }), roomsFile(type, { { 5, hall } })));
	return out;
}

TempGameDir &gameDir() {
	static TempGameDir dir("agos-fuzz-files");
	return dir;
}

std::unique_ptr<AGOS::AGOSEngine> engineOf(int gameId, int platform) {
	const AGOS::AGOSGameDescription *row = releaseRow(gameId, platform);
	return row ? makeEngine(&fuzzSystem(), row) : nullptr;
}

bool setUp() {
	fuzzSystem();
	if (getenv("AGOS_SEEDS"))
		AGOSFuzz::writeSeedsOnRequest(seeds());
	resetEngineEnvironment(gameDir().path());
	// Every file an input writes is there from the start, so that the
	// search path knows it whatever it keeps of the folder.
	for (const char *name : { "packed", "gfxindex.dat", "GFX1.VGA" })
		gameDir().writeFile(name, std::vector<byte>());
	for (const IconGame &game : kIconGames) {
		std::unique_ptr<AGOS::AGOSEngine> e = engineOf(game.gameId, game.platform);
		if (e && e->getFileName(AGOS::kFileIcons))
			gameDir().writeFile(e->getFileName(AGOS::kFileIcons), std::vector<byte>());
	}
	for (const auto &file : waxworks().files())
		gameDir().writeFile(file.first, file.second);
	for (const Listed &listed : kListedFiles)
		gameDir().writeFile(listed.file, std::vector<byte>());
	return true;
}

void readCrunched(const std::vector<byte> &file) {
	gameDir().writeFile("packed", file);
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga);
	if (!e)
		return;
	uint32 size = 0;
	byte *data = e->readWholeFile("packed", size, true);
	fuzzCheck(data ? size <= AGOS::crunchedSizeLimit((uint32)file.size()) : !e->dataFault().empty());
	delete[] data;
}

void readPacked(FuzzInput &input) {
	const uint16 indexSize = input.frontBE16();
	gameDir().writeFile("gfxindex.dat", input.front(indexSize));
	gameDir().writeFile("GFX1.VGA", input.rest());
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(AGOS::kGameIdFeeble, Common::kPlatformAmiga);
	if (!e)
		return;
	for (unsigned record = 0; record < kRecordsTried; record++) {
		uint32 size = 0;
		byte *data = e->readPackedEntry("gfxindex.dat", "GFX%d.VGA", record, size);
		fuzzCheck(!data || size < e->vgaHeapSize());
		delete[] data;
	}
}

void drawIcons(FuzzInput &input) {
	const IconGame &game = kIconGames[input.frontByte() % kIconGameCount];
	std::unique_ptr<AGOS::AGOSEngine> e = engineOf(game.gameId, game.platform);
	if (!e)
		return;
	const char *name = e->getFileName(AGOS::kFileIcons);
	if (!name)
		return;
	gameDir().writeFile(name, input.rest());
	e->loadIcons();
	AGOS::WindowRecord *window = e->openWindow(0, 100, 30, 8, 0, 0, 15);
	for (unsigned icon = 0; icon < kIconsDrawn; icon++)
		e->drawIcon(window, icon, icon % 4 * 3, icon / 4);
}

void loadListed(FuzzInput &input) {
	const Listed &listed = kListedFiles[input.frontByte() % kListedCount];
	const uint16 id = input.frontBE16();
	const uint16 listSize = input.frontBE16();
	// The lists of the release as they were, then this input's.
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&fuzzSystem(), waxworks().row);
	if (!e)
		return;
	const std::map<std::string, std::vector<uint8_t>> files = waxworks().files();
	for (const Listed &other : kListedFiles) {
		const char *name = e->getFileName(other.list);
		fuzzCheck(name && files.count(name));
		gameDir().writeFile(name, other.list == listed.list ? input.front(listSize) : files.at(name));
	}
	gameDir().writeFile(listed.file, input.rest());
	e->loadGamePcFile();
	switch (listed.list) {
	case AGOS::kFileTableList:
		if (e->loadTablesIntoMem(id))
			e->getSubroutineByID(id);
		break;
	case AGOS::kFileStrip:
		e->fetchString(id);
		break;
	default:
		e->loadRoomItems(id);
		fuzzCheck(e->checkItemTree());
		fuzzCheck(e->itemHeapUsed() <= e->itemHeapSize());
		break;
	}
}

void play(const uint8_t *data, size_t size) {
	FuzzInput input(data, size);
	switch (input.frontByte() % kFormatCount) {
	case kCrunched:
		readCrunched(input.rest());
		break;
	case kPacked:
		readPacked(input);
		break;
	case kIcons:
		drawIcons(input);
		break;
	default:
		loadListed(input);
		break;
	}
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static const bool ready = setUp();
	(void)ready;
	return ForkFuzz::runInReusedChild(1, [&] { play(data, size); }, data, size);
}
