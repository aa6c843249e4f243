// The seeds of the Kyra archive harness in fuzz/corpus are what the writers
// make now: a change of a writer or of a format shows here.
// ZZ_WRITE_SEEDS=1 writes them anew instead.
//
// Layout of fuzz/kyra_pak's input: a mode byte (0 PAK, 1 big-endian PAK,
// 2 installer package, 3 KYRA.DAT tables), then the file; for mode 3 five
// members, each as the length the fuzzer's integer reading takes from the
// end of the input and that many bytes.

#include <gtest/gtest.h>

#include "test/engines/kyra/pak_writer.h"
#include "test/support/byte_writer.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct Seed {
	std::string name;
	std::vector<byte> bytes;
};

std::vector<byte> withMode(byte mode, const std::vector<byte> &file) {
	std::vector<byte> out(1, mode);
	out.insert(out.end(), file.begin(), file.end());
	return out;
}

std::vector<Seed> seeds() {
	const PakWriter pak = PakWriter().add("A.CPS", { 1, 2, 3 }).add("B.EMC", std::vector<byte>(40, 7)).add("C", { 9 });
	ByteWriter strings;
	strings.be32(2).tag("One").u8(0).tag("Two").u8(0);
	return {
		{ "pak_le", withMode(0, pak.bytes()) },
		{ "pak_be", withMode(1, pak.bytes(true)) },
		{ "installer", withMode(2, InstallerWriter().add("DIR\\A.TXT", { 1, 2 }).add("B.BIN", { 3 }).bytes()) },
		{ "kyradat_strings", withMode(3, strings.bytes()) },
	};
}

TEST(KyraFuzzSeeds, AreTheWritersOutput) {
	const std::string dir = std::string(ZZ_SOURCE_DIR) + "/fuzz/corpus/kyra_pak";
	const bool write = getenv("ZZ_WRITE_SEEDS") != nullptr;
	if (write)
		mkdir(dir.c_str(), 0755);
	for (const Seed &s : seeds()) {
		const std::string path = dir + "/" + s.name;
		if (write) {
			std::ofstream out(path, std::ios::binary);
			out.write((const char *)s.bytes.data(), s.bytes.size());
			continue;
		}
		std::ifstream in(path, std::ios::binary);
		ASSERT_TRUE(in.good()) << path;
		const std::vector<byte> stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		EXPECT_EQ(s.bytes, stored) << path;
	}
}

} // End of anonymous namespace
