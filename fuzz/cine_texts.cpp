// Operation Stealth's text files over arbitrary bytes, chosen by the first
// byte: the font "texte.dat", the glyph table "poldat.dat" or the failure
// texts "errmess.dat". Each is loaded as the engine loads it at start, and
// then every character is measured and drawn, in lines and in justified
// boxes (the failure texts as the game shows them). Afterwards the game's
// own file is loaded again for the next input. Nothing may read or
// write out of bounds.
//
//   CINE_TEXTS_SEEDS=<dir> fuzz_cine_texts -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/texte.h"
#include "fuzz/fuzz_kit.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

namespace {

enum Kind {
	kFont,
	kGlyphs,
	kFailureTexts,
	kKinds
};

const char *const kFileNames[kKinds] = { "texte.dat", "poldat.dat", "errmess.dat" };

CineFixture::Rig *makeRig() {
	return new CineFixture::Rig(Cine::GType_OS, Common::kPlatformPC, Common::EN_ANY, 0, &fuzzSystem());
}

std::vector<uint8_t> fileBytes(const TempDir &dir, const char *name) {
	std::vector<uint8_t> bytes;
	FILE *f = fopen((dir.path() + "/" + name).c_str(), "rb");
	if (!f)
		return bytes;
	int c;
	while ((c = fgetc(f)) != EOF)
		bytes.push_back((uint8_t)c);
	fclose(f);
	return bytes;
}

// The game's own files, as the rig wrote them.
void writeSeeds(const char *dir) {
	CineFixture::Rig *rig = makeRig();
	for (int kind = 0; kind < kKinds; kind++) {
		std::vector<uint8_t> seed(1, (uint8_t)kind);
		const std::vector<uint8_t> file = fileBytes(*rig->game, kFileNames[kind]);
		seed.insert(seed.end(), file.begin(), file.end());
		writeSeedFile(dir, kFileNames[kind], seed);
	}
	delete rig;
}

void load(Kind kind, const char *fileName) {
	switch (kind) {
	case kFont:
		Cine::loadFontData(fileName, Cine::fontDataBuffer);
		break;
	case kGlyphs:
		Cine::loadGlyphMetrics(fileName);
		break;
	default:
		Cine::loadFailureTexts(fileName);
		break;
	}
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	writeSeedsOnRequest("CINE_TEXTS_SEEDS", writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static CineFixture::Rig *rig = makeRig();
	static const std::string fuzzFile = "fuzztext.dat";
	FuzzInput input(data, size);
	const Kind kind = (Kind)(input.frontByte() % kKinds);
	rig->game->writeFile(fuzzFile, input.rest());
	load(kind, fuzzFile.c_str());

	static std::vector<byte> page(Cine::kPageSize);
	std::string every;
	for (int c = 1; c < 256; c++)
		every += (char)c;
	Cine::drawPlainText(every.c_str(), page.data(), 0, 10);
	Cine::drawPlainText(every.c_str() + 128, page.data(), 300, 190);
	uint16 spaces = 0, glyphs = 0, width = 0;
	Cine::fitTextLine((const byte *)every.c_str(), 200, spaces, glyphs, width);
	Cine::drawTextBox(every.c_str(), 10, 10, 200, 2, page.data());
	if (kind == kFailureTexts && Cine::failureTexts) {
		for (int i = 0; i < Cine::kNumFailureTexts; i++)
			Cine::drawTextBox(Cine::failureTexts[i], 20, 20, 280, 1, page.data());
	}

	load(kind, kFileNames[kind]);
	return 0;
}
