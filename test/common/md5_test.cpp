/*
 * Checks MD5 hashing on a context fed by hand, on a stream, and on a file given by path or by
 * node. Published digests anchor the first of these, and digestOfBytes then supplies the expected
 * value for data that has no listed digest. A context has to be initialised before its first
 * update and finished after its last.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/fs.h"
#include "common/md5.h"
#include "common/stream.h"
#include "test/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Each snprintf writes two digits and a terminator, and the next pair overwrites that terminator.
// The last one lands in text[32], which is why 33 chars are needed. A byte of 12 gives "0c",
// keeping the leading zero.
std::string hexOf(const uint8 digest[16]) {
	char text[33];
	for (int i = 0; i < 16; i++)
		snprintf(text + i * 2, 3, "%02x", digest[i]);
	return text;
}

std::string digestOfBytes(const std::string &data) {
	Common::md5_context ctx;
	Common::md5_init(&ctx);
	Common::md5_update(&ctx, (const uint8 *)data.data(), data.size());
	uint8 digest[16];
	Common::md5_final(&ctx, digest);
	return hexOf(digest);
}

TEST(Md5, DigestsOfTheReferenceSuite) {
	struct Case {
		std::string input;
		const char *digest;
	};
	const Case cases[] = {
		{"", "d41d8cd98f00b204e9800998ecf8427e"},
		{"a", "0cc175b9c0f1b6a831c399e269772661"},
		{"abc", "900150983cd24fb0d6963f7d28e17f72"},
		{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
		{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
		{"12345678901234567890123456789012345678901234567890123456789012345678901234567890", "57edf4a22be3c955ac49da2e2107b67a"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.input);
		EXPECT_EQ(digestOfBytes(c.input), c.digest);

		// Fed in pieces of every size, across block boundaries.
		for (uint32 piece = 1; piece <= 65; piece += 7) {
			Common::md5_context ctx;
			Common::md5_init(&ctx);
			for (size_t at = 0; at < c.input.size(); at += piece) {
				// The last piece is cut to what is left: 80 bytes in pieces of 64 are fed as 64
				// and then 16.
				uint32 n = (uint32)std::min<size_t>(piece, c.input.size() - at);
				Common::md5_update(&ctx, (const uint8 *)c.input.data() + at, n);
			}
			// An update with no bytes must not change the digest. For the empty input it is the
			// only update made.
			Common::md5_update(&ctx, (const uint8 *)"", 0);
			uint8 digest[16];
			Common::md5_final(&ctx, digest);
			EXPECT_EQ(hexOf(digest), c.digest) << "in pieces of " << piece;
		}

		Common::MemoryReadStream stream((const byte *)c.input.data(), c.input.size());
		char text[33];
		ASSERT_TRUE(Common::md5_file_string(stream, text));
		EXPECT_STREQ(text, c.digest);
	}
}

// Records the size of every read asked of it.
struct RecordingStream : Common::ReadStream {
	Common::MemoryReadStream inner;
	std::vector<uint32> asked;

	// The stream under test sees the same data and results as from inner; only the requested sizes
	// are noted on the way.
	RecordingStream(const std::vector<uint8_t> &data) : inner(data.data(), data.size()) {}
	bool eos() const override { return inner.eos(); }
	uint32 read(void *dataPtr, uint32 dataSize) override {
		asked.push_back(dataSize);
		return inner.read(dataPtr, dataSize);
	}
};

TEST(Md5, HashesTheHeadOfAStream) {
	// Adding i >> 8 keeps the pattern from repeating every 256 bytes: index 0 holds 0 and index
	// 256 holds 1. Blocks read twice or out of order therefore change the digest.
	std::vector<uint8_t> data(3000);
	for (size_t i = 0; i < data.size(); i++)
		data[i] = (uint8_t)(i * 7 + (i >> 8));
	auto head = [&](size_t n) { return digestOfBytes(std::string(data.begin(), data.begin() + n)); };

	struct Case {
		uint32 length;
		size_t hashed;
		std::vector<uint32> reads;
	};
	// Requests are for 1000 bytes at most, and a length cuts the last one: 2500 is asked for as
	// 1000, 1000 and 500. A length of 0 means up to the end. There, and with 5000, a fourth
	// request has to come back empty before the end is known, while 3000 is satisfied after three.
	const Case cases[] = {
		{999, 999, {999}},
		{1, 1, {1}},
		{2500, 2500, {1000, 1000, 500}},
		{0, 3000, {1000, 1000, 1000, 1000}},
		{5000, 3000, {1000, 1000, 1000, 1000}},
		{3000, 3000, {1000, 1000, 1000}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.length);
		RecordingStream stream(data);
		uint8 digest[16];
		EXPECT_TRUE(Common::md5_file(stream, digest, c.length));
		EXPECT_EQ(hexOf(digest), head(c.hashed));
		EXPECT_EQ(stream.asked, c.reads);
	}
}

TEST(Md5, HashesFilesByNameAndByNode) {
	TempDir temp("md5");
	std::string dir = temp.path();
	std::string path = dir + "/game.dat";
	// The temporary stream is closed at the end of this statement, so the bytes are in the file
	// before it is hashed.
	std::ofstream(path, std::ios::binary) << "abcdefgh";

	char text[33];
	// A length of 3 covers just "abc" of the eight bytes, so the digest is the one listed for
	// "abc" above.
	ASSERT_TRUE(Common::md5_file_string(path.c_str(), text, 3));
	EXPECT_STREQ(text, "900150983cd24fb0d6963f7d28e17f72");
	FilesystemNode node(path.c_str());
	ASSERT_TRUE(Common::md5_file_string(node, text, 0));
	EXPECT_EQ(std::string(text), digestOfBytes("abcdefgh"));

	// Failures leave the text alone.
	memset(text, 'z', sizeof(text));
	EXPECT_FALSE(Common::md5_file_string((dir + "/missing.dat").c_str(), text));
	EXPECT_FALSE(Common::md5_file_string("", text));
	EXPECT_FALSE(Common::md5_file_string(FilesystemNode(dir.c_str()), text));
	EXPECT_FALSE(Common::md5_file_string(FilesystemNode((dir + "/missing.dat").c_str()), text));
	EXPECT_FALSE(Common::md5_file_string(FilesystemNode(), text));
	uint8 digest[16];
	EXPECT_FALSE(Common::md5_file(FilesystemNode(dir.c_str()), digest));
	EXPECT_EQ(text[0], 'z');
	// A digest's terminator would go here, so this also catches a text that was terminated without
	// being filled.
	EXPECT_EQ(text[32], 'z');
}

} // End of anonymous namespace
