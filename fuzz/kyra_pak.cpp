// The Kyra archives and the first game's static-resource tables over
// arbitrary bytes. The first input byte picks the reader:
//   0: a PAK archive (little-endian), every name in its first bytes looked up
//   1: the same, big-endian
//   2: the third game's installer package
//   3: KYRA.DAT tables: the rest, split into members of a valid file
// Nothing may read or write out of bounds, allocate beyond what the input
// can produce, or fail a table the engine would then use.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/staticres.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

TempGameDir &gameDir() {
	static TempGameDir *game = nullptr;
	if (!game) {
		game = new TempGameDir("kyrafuzz");
		resetEngineEnvironment(game->path());
		Common::ConfigManager::instance().set("path", game->path().c_str(), Common::ConfigManager::kTransientDomain);
	}
	return *game;
}

// Every NUL-ended run of printable bytes in the first part of the input.
std::vector<std::string> namesIn(const std::vector<byte> &file) {
	std::vector<std::string> names;
	std::string current;
	for (size_t i = 0; i < file.size() && i < 1024; ++i) {
		const byte c = file[i];
		if (c >= 0x20 && c < 0x7F && c != '\\') {
			current += (char)c;
		} else {
			if (!current.empty() && names.size() < 64)
				names.push_back(current);
			current.clear();
		}
	}
	return names;
}

template<class Archive>
void readEveryNamedEntry(Archive &archive, const std::vector<std::string> &names, uint32 fileSize) {
	for (const std::string &name : names) {
		const uint32 hash = Common::hashStringLowercase(name.c_str());
		const uint32 size = archive.getFileSize(hash);
		fuzzCheck(size <= fileSize);
		// A present entry, even of no bytes, reads; an absent one does not.
		byte *data = archive.getFile(hash);
		if (!size)
			fuzzCheck(!data || archive.getFileSize(hash) == 0);
		delete[] data;
	}
}

void fuzzPak(const std::vector<byte> &file, bool bigEndian) {
	gameDir().writeFile("F.PAK", file);
	Common::File in;
	if (!in.open("F.PAK"))
		return;
	Kyra::PAKFile archive("F.PAK", "F.PAK", in, in.size(), bigEndian);
	in.close();
	readEveryNamedEntry(archive, namesIn(file), (uint32)file.size());
}

void fuzzInstaller(const std::vector<byte> &file) {
	gameDir().writeFile("F.001", file);
	Kyra::INSFile archive("F.001");
	readEveryNamedEntry(archive, namesIn(file), (uint32)file.size());
}

// One first-game engine for the whole run: each input's KYRA.DAT is read
// by a new archive reader and new tables, as a new engine's start-up would
// read it, without the rest of a start-up (screen, sound, scripts) around
// them.
class TableEngine : public Kyra::KyraEngine_v1 {
public:
	TableEngine() : KyraEngine_v1(&fuzzSystem(), flags()) {}

	static Kyra::GameVariantFlags flags() {
		Kyra::GameVariantFlags f = { Common::EN_ANY, Common::kPlatformPC, false, false, false, false, Kyra::kGameKyra1 };
		return f;
	}

	// The engine's start-up steps that read KYRA.DAT, over the file now in
	// the game folder.
	void readTables() {
		delete _staticres;
		_staticres = nullptr;
		delete _res;
		_res = new Kyra::Resource(this);
		_staticres = new Kyra::StaticResource(this);
		fuzzCheck(_staticres->init());
		initStaticResource();
	}
};

TableEngine &tableEngine() {
	static TableEngine *engine = nullptr;
	if (!engine) {
		engine = new TableEngine();
		fuzzCheck(engine->init() == 0);
	}
	return *engine;
}

void fuzzStaticTables(FuzzInput &input) {
	const char *const members[] = { "INTRO-CPS.TXT", "ITEMLIST.ENG", "ROOM-TABLE.ROOM", "HEALING.SHP", "FOREST.SEQ" };
	KyraDatWriter dat;
	for (const char *member : members) {
		const size_t length = input.ConsumeIntegralInRange<size_t>(0, 512);
		dat.raw(member, input.ConsumeBytes<byte>(length));
	}
	// The first game opens every archive of its directory: none but this.
	gameDir().clear();
	gameDir().writeFile("KYRA.DAT", dat.bytes());

	TableEngine &engine = tableEngine();
	engine.readTables();
	Kyra::StaticResource &res = *engine.staticres();
	int count = 0;
	const char *const *strings = res.loadStrings(Kyra::kIntroCPSStrings, count);
	for (int i = 0; strings && i < count; ++i)
		fuzzCheck(strlen(strings[i]) < 512);
	strings = res.loadStrings(Kyra::kItemNames, count);
	for (int i = 0; strings && i < count; ++i)
		fuzzCheck(strlen(strings[i]) < 512);
	const Kyra::Room *rooms = res.loadRoomTable(Kyra::kRoomList, count);
	fuzzCheck(!rooms || count <= 512 / 9);
	const Kyra::Shape *shapes = res.loadShapeTable(Kyra::kHealing1Shapes, count);
	fuzzCheck(!shapes || count <= 512 / 7);
	res.loadRawData(Kyra::kForestSeq, count);
	fuzzCheck(count <= 512);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	fuzzSystem();
	gameDir();
	FuzzInput input(data, size);
	const uint8_t mode = input.frontByte() % 4;
	if (mode == 3) {
		fuzzStaticTables(input);
		return 0;
	}
	const std::vector<byte> file = input.rest();
	if (mode == 2)
		fuzzInstaller(file);
	else
		fuzzPak(file, mode == 1);
	return 0;
}
