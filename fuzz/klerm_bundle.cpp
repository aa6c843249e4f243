// Bundle files over arbitrary bytes: the input is a bundle, whose directory
// is read and whose first entries are decoded over ranges that cross their
// blocks, with every codec a block may name; the decoded bytes are then
// unpacked as 12-bit samples. A fatal error is a right answer to a bad
// bundle; a crash, a sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

#include <memory>
#include <vector>

#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "engines/klerm/imuse_digi/bundle_mgr.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/bundle_writer.h"

namespace {

const int kEntriesTried = 16;

void writeSeeds(const char *dir) {
	KlermTest::LzStream lz;
	lz.literal(1).literal(2).shortCopy(2, 6).longCopy(5, 18);
	const std::vector<byte> lzBlock = lz.end();
	std::vector<byte> adpcm = {0, 0, 5, 0, 0, 0, 0, 0, 0, 0x10, 0x00, 0x6A, 0x35, 0xC3};
	std::vector<byte> stereo = {0, 0, 9, 0, 0, 0, 0, 0, 0, 1, 0, 30, 0, 0, 0, 0, 0xFF, 0, 0x7B, 0x21, 0x9E};
	std::vector<KlermTest::BundleEntry> entries;
	const int lzCodecs[] = {1, 2, 3, 4, 5, 6, 10, 11, 12};
	for (int codec : lzCodecs)
		entries.push_back({"LZ" + std::to_string(codec) + ".IMU", {{codec, lzBlock}, {0, {7, 8, 9}}}});
	entries.push_back({"RAW.IMU", {{0, std::vector<byte>(300, 0x42)}, {0, {1, 2}}}});
	entries.push_back({"MONO.WAV", {{13, adpcm}, {13, {0x00, 0x02, 0x11, 0x22, 0x80}}}});
	entries.push_back({"STEREO.WAV", {{15, stereo}}});
	KlermFuzz::writeSeed(dir, "every_codec", KlermTest::blockBundle(entries));
	KlermFuzz::writeSeed(dir, "whole_files",
	                     KlermTest::compressedBundle({{"intro.map", {'M', 'A', 'P', ' ', 1}}, {"intro_1.ogg", {2, 3}}}));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::runInReusedChild(data, size, [&] {
		Klerm::DetectorResult result = KlermTarget::unstartedGame("dig", Klerm::GID_DIG, 7, 0, Common::kPlatformPC);
		TestSystem system;
		TempGameDir dir;
		dir.writeFile("digmusic.bun", std::vector<byte>(data, data + size));
		std::unique_ptr<Klerm::KlermEngine> engine(new Klerm::KlermEngine_v7(&system, result));
		Klerm::BundleCodecs::buildWidthTable();
		Klerm::BundleDirCache cache(engine.get());
		bool compressed = false;
		{
			Klerm::BundleMgr mgr(&cache);
			if (!mgr.open("digmusic.bun", compressed) || compressed) {
				int32 offset = 0, length = 0;
				mgr.findEntry("intro.map", offset, length);
				return;
			}
		}
		const int32 ranges[][2] = {{0, 64}, {8100, 200}, {0, 3 * 8192}};
		for (int e = 0; e < kEntriesTried && e < cache.getNumFiles(0); e++) {
			Klerm::BundleMgr mgr(&cache);
			mgr.open("digmusic.bun", compressed);
			for (const int32 *range : ranges) {
				byte *out = nullptr;
				const int32 n = mgr.decompressSampleByIndex(e, range[0], range[1], &out, e % 3 * 10, e & 1);
				byte *samples = nullptr;
				Klerm::BundleCodecs::unpack12BitSamples(out, &samples, n);
				free(samples);
				free(out);
			}
		}
	});
}
