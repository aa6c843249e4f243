// Sky's texts over arbitrary bytes: the input's parts are the decoding
// tree (a big-endian length, then nodes of four bytes), a section's text
// file (a big-endian length, then the file) and the rest, the main font.
// Texts of every block are unpacked through the tree and measured; one is
// then drawn into a sprite. Nothing may read or write out of bounds or
// hang.
//
//   SKY_TEXT_SEEDS=<dir> fuzz_sky_text -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/sky.h"
#include "engines/sky/text.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sky_fuzz.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

namespace {

using SkyFixture::Bytes;

const uint16 kSectionTexts = 60600;
const uint16 kMainFont = 60150;
// A release whose tree the build lacks: the input's tree is installed for it.
const uint32 kVersion = 368;

SkyFixture::DataDisk diskOf(const Bytes &texts, const Bytes &font) {
	SkyFixture::DataDisk disk;
	disk.add(kSectionTexts, texts);
	disk.add(kMainFont, font);
	return disk;
}

void writeSeeds(const char *dir) {
	const SkyFixture::TextTree tree = SkyFixture::textTree(" ABCDEFGHIJKLMNOPQRSTUVWXYZ.,");
	std::vector<std::string> texts;
	for (int i = 0; i < 40; i++)
		texts.push_back(i % 3 ? "A FEW WORDS" : "THE LONGER TEXT, OF SEVERAL WORDS.");
	const Bytes file = SkyFixture::textFileBytes(tree, texts);
	const Bytes font = SkyFixture::fontFile(12, [](int c) { return 4 + c % 5; },
	                                        [](int c, int row) { return std::make_pair((uint16)(0xF000 >> (row % 4)), (uint16)0xF800); });
	ByteWriter w;
	w.be16((unsigned)tree.nodes.size()).raw(tree.nodes).be16((unsigned)file.size()).raw(file).raw(font);
	writeSeedFile(dir, "texts_and_font", w.bytes());
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("SKY_TEXT_SEEDS", writeSeeds);
	return 0;
}

namespace {

// What an input leaves in the engine's shared state: the section's texts
// kept for the game, and the tree installed for the release. Put back
// before each input too, since a fatal error ends one half way.
void resetShared() {
	for (uint32 slot = 0; slot < Sky::SkyEngine::kItemSlots; slot++) {
		delete[] Sky::SkyEngine::_items[slot];
		Sky::SkyEngine::_items[slot] = nullptr;
	}
	Sky::Text::installHuffmanTree(kVersion, nullptr, 0);
}

void play(TestSystem &system, TempGameDir &dir, const uint8_t *data, size_t size) {
	resetShared();
	// A fatal error quits through the hook, not a trap.
	system.setQuitHook(ForkFuzz::publishCounters);
	FuzzInput input(data, size);
	const Bytes tree = input.front(input.frontBE16());
	const Bytes texts = input.front(input.frontBE16());
	const Bytes font = input.rest();
	// The two files' entries open the table; the rest of it stays.
	const SkyFixture::DataDisk files = diskOf(texts, font);
	const Bytes table = SkyFixture::dinnerTableBytes(files);
	SkyFuzz::writeInPlace(dir, "sky.dnr", 4, Bytes(table.begin() + 4, table.begin() + 4 + 2 * 8), false);
	dir.writeFile("sky.dsk", SkyFixture::dataDiskBytes(files));

	Sky::SkyEngine::_state = Sky::SystemState();
	Sky::SkyEngine::_state.dataVersion = kVersion;
	Sky::Text::installHuffmanTree(kVersion, tree.empty() ? nullptr : tree.data(), (uint32)(tree.size() / 4));
	Sky::Disk disk;
	Sky::CompactDatabase compacts;
	{
		Sky::Text text(&disk, &compacts);
		std::string longest;
		for (uint32 textNr : { 0u, 1u, 31u, 32u, 33u, 64u, 0x7FFu, 0x1000u }) {
			text.unpackText(textNr);
			const std::string unpacked = text.textBuffer();
			fuzzCheck(unpacked.size() < Sky::Text::kTextBufferSize);
			text.textWidth(unpacked.c_str());
			if (unpacked.size() > longest.size())
				longest = unpacked;
		}
		Sky::Text::DisplayedText shown = text.renderText(longest.c_str(), nullptr, true, 280, 241);
		delete[] shown.sprite;
	}
	resetShared();
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static TestSystem &system = fuzzSystem(TestSystem::Options());
	static TempGameDir *dir = nullptr;
	if (!dir) {
		dir = new TempGameDir("sky-text-fuzz");
		resetEngineEnvironment(dir->path());
		// The compacts are the same for every input, and so is the table
		// but for the entries of the input's two files.
		SkyFixture::writeGame(*dir, diskOf(Bytes(), Bytes()), nullptr);
		dir->writeFile("sky.cpt", SkyFixture::compactFileBytes(SkyFixture::minimalCompactFile()));
	}
	// Drawing a text of more lines than a sprite holds is a fatal error of
	// the game: the inputs run in a reused child.
	return ForkFuzz::runInReusedChild(1, [&] { play(system, *dir, data, size); }, data, size);
}
