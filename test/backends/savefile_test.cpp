#include <gtest/gtest.h>

#include "backends/saves/compressed/compressed-saves.h"
#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/stream.h"
#include "test/support/temp_dir.h"

#include <dirent.h>
#include <dlfcn.h>
#include <functional>
#include <sys/wait.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

namespace {

typedef std::vector<byte> Bytes;

Common::ConfigManager &conf() {
	return Common::ConfigManager::instance();
}

Bytes readFile(const std::string &path) {
	Bytes data;
	FILE *f = fopen(path.c_str(), "rb");
	if (!f)
		return data;
	byte buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
		data.insert(data.end(), buf, buf + n);
	fclose(f);
	return data;
}

void writeFile(const std::string &path, const Bytes &data) {
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_NE(nullptr, f);
	fwrite(data.data(), 1, data.size(), f);
	fclose(f);
}

bool fileExists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

std::string repeated(const std::string &piece, int times) {
	std::string text;
	for (int i = 0; i < times; ++i)
		text += piece;
	return text;
}

// The number of files whose name starts with the name of path, itself
// included: no temporary file is left beside a save.
size_t filesBeside(const std::string &path) {
	const size_t slash = path.rfind('/');
	const std::string dir = path.substr(0, slash), name = path.substr(slash + 1);
	size_t count = 0;
	DIR *d = opendir(dir.c_str());
	while (struct dirent *e = d ? readdir(d) : nullptr) {
		if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..") && std::string(e->d_name).compare(0, name.size(), name) == 0)
			++count;
	}
	if (d)
		closedir(d);
	return count;
}

// Bytes that compress somewhat but not to nothing.
Bytes pattern(size_t n, uint32 seed = 1) {
	Bytes data(n);
	for (size_t i = 0; i < n; ++i) {
		seed = seed * 1103515245 + 12345;
		data[i] = (i % 7 == 0) ? (byte)(seed >> 16) : (byte)(i & 0x3F);
	}
	return data;
}

Bytes zlibCompress(const Bytes &data) {
	uLongf len = compressBound(data.size());
	Bytes out(len);
	compress(out.data(), &len, data.data(), data.size());
	out.resize(len);
	return out;
}

Bytes readAll(Common::InSaveFile *in) {
	Bytes data;
	byte buf[777];  // not a divisor of the 16 KB blocks
	for (int guard = 0; guard < 100000 && !in->eos(); ++guard) {
		uint32 n = in->read(buf, sizeof(buf));
		data.insert(data.end(), buf, buf + n);
		if (n == 0)
			break;
	}
	return data;
}

// An InSaveFile over bytes in memory, standing in for a file on disk.
class MemoryInSaveFile : public Common::InSaveFile {
public:
	explicit MemoryInSaveFile(const Bytes &data) : _data(data) {}
	bool eos() const override { return _eos; }
	uint32 read(void *dst, uint32 n) override {
		uint32 left = _pos < _data.size() ? (uint32)_data.size() - _pos : 0;
		if (n > left) {
			n = left;
			_eos = true;
		}
		if (n)
			memcpy(dst, _data.data() + _pos, n);
		_pos += n;
		return n;
	}
	uint32 pos() const override { return _pos; }
	uint32 size() const override { return (uint32)_data.size(); }
	void seek(int32 offset, int whence) override {
		int64 target = whence == SEEK_SET ? offset : whence == SEEK_CUR ? (int64)_pos + offset : (int64)_data.size() + offset;
		if (target >= 0 && target <= (int64)_data.size())
			_pos = (uint32)target;
		_eos = false;
	}

private:
	Bytes _data;
	uint32 _pos = 0;
	bool _eos = false;
};

// What an OutSaveFile in memory received; outlives the file, which the
// compressing writer deletes.
struct Sink {
	Bytes data;
	std::vector<uint32> writeSizes;
	int finalizeCount = 0;
};

// An OutSaveFile that keeps the bytes and can refuse to take more than a
// limit.
class MemoryOutSaveFile : public Common::OutSaveFile {
public:
	MemoryOutSaveFile(Sink *sink, size_t limit = (size_t)-1) : _sink(sink), _limit(limit) {}
	uint32 write(const void *src, uint32 n) override {
		_sink->writeSizes.push_back(n);
		size_t room = _limit - _sink->data.size();
		if (n > room)
			n = (uint32)room;
		_sink->data.insert(_sink->data.end(), (const byte *)src, (const byte *)src + n);
		return n;
	}
	void finalize() override { _sink->finalizeCount++; }

private:
	Sink *_sink;
	size_t _limit;
};

Bytes compressThroughWrapper(const Bytes &data) {
	Sink sink;
	Common::OutSaveFile *out = wrapCompressedWriteStream(new MemoryOutSaveFile(&sink));
	EXPECT_EQ(data.size(), out->write(data.data(), (uint32)data.size()));
	out->finalize();
	EXPECT_FALSE(out->ioFailed());
	delete out;
	return sink.data;
}

// What the compressing and decompressing wrappers asked of zlib when they
// set up their streams.
struct ZlibSetUp {
	bool recording = false;
	std::vector<std::string> deflateVersions, inflateVersions;
	std::vector<std::vector<int>> deflateParameters;
	std::vector<int> inflateWindowBits;
} s_zlibSetUp;

} // End of anonymous namespace

extern "C" {

int deflateInit2_(z_streamp strm, int level, int method, int windowBits, int memLevel, int strategy,
                  const char *version, int stream_size) {
	typedef int (*Function)(z_streamp, int, int, int, int, int, const char *, int);
	if (s_zlibSetUp.recording) {
		s_zlibSetUp.deflateVersions.push_back(version ? version : "");
		s_zlibSetUp.deflateParameters.push_back({ level, method, windowBits, memLevel, strategy });
	}
	return ((Function)dlsym(RTLD_NEXT, "deflateInit2_"))(strm, level, method, windowBits, memLevel, strategy,
	                                                      version, stream_size);
}

int inflateInit2_(z_streamp strm, int windowBits, const char *version, int stream_size) {
	typedef int (*Function)(z_streamp, int, const char *, int);
	if (s_zlibSetUp.recording) {
		s_zlibSetUp.inflateVersions.push_back(version ? version : "");
		s_zlibSetUp.inflateWindowBits.push_back(windowBits);
	}
	return ((Function)dlsym(RTLD_NEXT, "inflateInit2_"))(strm, windowBits, version, stream_size);
}

} // extern "C"

namespace {

// Saves are written and read with one fixed set of deflate parameters and
// the zlib version text "1.2.1", whatever zlib the program was built with.
TEST(CompressedSaveTest, StreamsAreSetUpWithTheFixedParametersAndVersionText) {
	s_zlibSetUp = ZlibSetUp();
	s_zlibSetUp.recording = true;
	const Bytes data = pattern(3000);
	const Bytes gz = compressThroughWrapper(data);
	Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(gz));
	EXPECT_EQ(data, readAll(in));
	delete in;
	s_zlibSetUp.recording = false;

	ASSERT_EQ(1u, s_zlibSetUp.deflateVersions.size());
	EXPECT_EQ("1.2.1", s_zlibSetUp.deflateVersions[0]);
	EXPECT_EQ((std::vector<int>{ -1, 8, 31, 8, 0 }), s_zlibSetUp.deflateParameters[0]);
	ASSERT_FALSE(s_zlibSetUp.inflateVersions.empty());
	for (size_t i = 0; i < s_zlibSetUp.inflateVersions.size(); ++i) {
		EXPECT_EQ("1.2.1", s_zlibSetUp.inflateVersions[i]) << i;
		EXPECT_EQ(47, s_zlibSetUp.inflateWindowBits[i]) << i;
	}
}

TEST(CompressedSaveTest, GzipMemberHasTheFixedHeaderAndTrailer) {
	for (size_t n : { (size_t)0, (size_t)1, (size_t)5000, (size_t)100000 }) {
		SCOPED_TRACE(n);
		const Bytes data = pattern(n);
		const Bytes gz = compressThroughWrapper(data);
		ASSERT_GE(gz.size(), 18u);
		const Bytes header(gz.begin(), gz.begin() + 10);
		EXPECT_EQ((Bytes{ 0x1F, 0x8B, 0x08, 0x00, 0, 0, 0, 0, 0x00, 0xFF }), header);
		const uint32 crc = crc32(0, data.data(), (uInt)data.size());
		const byte *t = gz.data() + gz.size() - 8;
		EXPECT_EQ(crc, (uint32)(t[0] | t[1] << 8 | t[2] << 16 | (uint32)t[3] << 24));
		EXPECT_EQ((uint32)n, (uint32)(t[4] | t[5] << 8 | t[6] << 16 | (uint32)t[7] << 24));

		// Read back through the wrapper.
		Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(gz));
		EXPECT_EQ((uint32)n, in->size());
		EXPECT_EQ(data, readAll(in));
		EXPECT_TRUE(in->eos());
		EXPECT_FALSE(in->ioFailed());
		EXPECT_EQ((uint32)n, in->pos());
		delete in;
	}
}

TEST(CompressedSaveTest, WrappedFileGetsFullBlocksThenOneLast) {
	Sink sink;
	Common::OutSaveFile *out = wrapCompressedWriteStream(new MemoryOutSaveFile(&sink));
	// Random bytes do not compress: several blocks of output.
	Bytes noise(60000);
	uint32 seed = 7;
	for (byte &b : noise) {
		seed = seed * 1664525 + 1013904223;
		b = (byte)(seed >> 24);
	}
	out->write(noise.data(), (uint32)noise.size());
	out->finalize();
	out->finalize();  // nothing the second time
	ASSERT_GE(sink.writeSizes.size(), 4u);
	for (size_t i = 0; i + 1 < sink.writeSizes.size(); ++i)
		EXPECT_EQ(16384u, sink.writeSizes[i]);
	EXPECT_LE(sink.writeSizes.back(), 16384u);
	EXPECT_EQ(1, sink.finalizeCount);

	// Nothing is taken after finalize, and the destructor adds nothing.
	const size_t sizeAfterFinalize = sink.data.size();
	EXPECT_EQ(0u, out->write("more", 4));
	delete out;
	EXPECT_EQ(sizeAfterFinalize, sink.data.size());
	EXPECT_EQ(1, sink.finalizeCount);
}

TEST(CompressedSaveTest, ShortWriteToTheFileFailsTheSave) {
	Sink sink;
	Common::OutSaveFile *out = wrapCompressedWriteStream(new MemoryOutSaveFile(&sink, 1000));
	Bytes noise(40000);
	for (size_t i = 0; i < noise.size(); ++i)
		noise[i] = (byte)((i * 2654435761u) >> 13);
	out->write(noise.data(), (uint32)noise.size());
	out->finalize();
	EXPECT_TRUE(out->ioFailed());
	EXPECT_EQ(0u, out->write(noise.data(), 10));
	delete out;
	EXPECT_EQ(1000u, sink.data.size());
}

TEST(CompressedSaveTest, ZlibDataIsReadWithSizeZero) {
	const Bytes data = pattern(3000);
	const Bytes z = zlibCompress(data);
	ASSERT_EQ(0x78, z[0]);
	Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(z));
	EXPECT_EQ(0u, in->size());
	EXPECT_EQ(data, readAll(in));
	delete in;
}

TEST(CompressedSaveTest, PlainFilesByTheirFirstTwoBytes) {
	struct Case {
		Bytes data;
		bool plain;
	};
	const Case cases[] = {
		{ {}, true },
		{ { 0x1F }, true },
		{ { 'S', 'V', 'G', '1', 0, 1, 2 }, true },
		{ { 0x1F, 0x8C, 0, 0 }, true },
		// 0x0800 bits set and a multiple of 31: taken for zlib, never plain.
		{ { 0x08, 0x1D, 'a', 'b' }, false },
		{ { 0x78, 0x9C, 0x00 }, false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.data.size());
		MemoryInSaveFile *file = new MemoryInSaveFile(c.data);
		Common::InSaveFile *in = wrapCompressedReadStream(file);
		if (c.plain) {
			EXPECT_EQ(file, in);
			// From the first byte, also for a file too short for a header.
			EXPECT_EQ(0u, in->pos());
			EXPECT_EQ(c.data, readAll(in));
		} else {
			EXPECT_NE(file, in);
			// Damaged compressed data ends the stream with a failure.
			Bytes got = readAll(in);
			EXPECT_TRUE(got.empty());
			EXPECT_TRUE(in->eos());
			EXPECT_TRUE(in->ioFailed());
		}
		delete in;
	}
}

TEST(CompressedSaveTest, TruncatedOrCorruptSaveEndsItsStream) {
	const Bytes data = pattern(50000, 3);
	const Bytes gz = compressThroughWrapper(data);
	struct Case {
		const char *name;
		Bytes file;
	};
	Bytes flipped = gz;
	flipped[gz.size() / 2] ^= 0x55;
	Bytes badCrc = gz;
	badCrc[gz.size() - 6] ^= 1;
	const Case cases[] = {
		{ "header only", Bytes(gz.begin(), gz.begin() + 10) },
		{ "cut in the middle", Bytes(gz.begin(), gz.begin() + gz.size() / 2) },
		{ "cut before the trailer", Bytes(gz.begin(), gz.end() - 8) },
		{ "flipped byte", flipped },
		{ "wrong checksum", badCrc },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(c.file));
		const Bytes got = readAll(in);
		EXPECT_TRUE(in->eos());
		EXPECT_TRUE(in->ioFailed());
		EXPECT_LT(got.size(), data.size() + 1);
		EXPECT_EQ(0u, in->read((void *)got.data(), 0));
		byte b;
		EXPECT_EQ(0u, in->read(&b, 1));
		// A forward seek past what is there ends too.
		in->seek(100000, SEEK_SET);
		delete in;
	}
}

// gzip data at a given level; level 0 stores the bytes as they are, so
// that damage to them inflates without complaint and only the trailer can
// tell.
Bytes gzipAtLevel(const Bytes &data, int level) {
	z_stream z;
	memset(&z, 0, sizeof(z));
	EXPECT_EQ(Z_OK, deflateInit2(&z, level, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY));
	Bytes out(deflateBound(&z, data.size()));
	z.next_in = (Bytef *)data.data();
	z.avail_in = (uInt)data.size();
	z.next_out = out.data();
	z.avail_out = (uInt)out.size();
	EXPECT_EQ(Z_STREAM_END, deflate(&z, Z_FINISH));
	out.resize(z.total_out);
	deflateEnd(&z);
	return out;
}

// A loader reads a save's header and then the block it announces, never to
// the end of the stream: a damaged save must fail what it reads, as a whole.
TEST(CompressedSaveTest, DamagedSaveFailsAsAWholeHoweverLittleIsRead) {
	const Bytes data = pattern(40000, 5);
	const Bytes stored = gzipAtLevel(data, 0);
	const Bytes packed = gzipAtLevel(data, 9);
	ASSERT_GT(packed.size(), 1000u);

	struct Case {
		const char *what;
		Bytes file;
	};
	std::vector<Case> cases;
	Bytes changed = stored;
	for (size_t i = 0; i < 100; ++i)
		changed[stored.size() / 2 + i] ^= 0xA5;
	cases.push_back({ "stored bytes changed", changed });
	Bytes randomMiddle = packed;
	uint32 seed = 17;
	for (size_t i = 0; i < 100; ++i) {
		seed = seed * 1103515245 + 12345;
		randomMiddle[packed.size() / 2 + i] = (byte)(seed >> 16);
	}
	cases.push_back({ "100 random bytes in the middle", randomMiddle });
	Bytes badCrc = stored;
	badCrc[stored.size() - 8] ^= 1;
	cases.push_back({ "checksum does not match", badCrc });
	Bytes badLength = stored;
	badLength[stored.size() - 4] ^= 1;
	cases.push_back({ "length does not match", badLength });
	cases.push_back({ "trailer cut off", Bytes(stored.begin(), stored.end() - 8) });
	cases.push_back({ "end of the data cut off", Bytes(stored.begin(), stored.end() - 1000) });
	Bytes trailing = stored;
	trailing.insert(trailing.end(), { 'x', 'y', 'z' });
	cases.push_back({ "bytes after the stream", trailing });

	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(c.file));
		byte header[48];
		Bytes block(1000);
		const uint32 got = in->read(header, sizeof(header)) + in->read(block.data(), (uint32)block.size());
		EXPECT_TRUE(in->ioFailed());
		EXPECT_TRUE(in->eos());
		EXPECT_EQ(0u, got);
		delete in;
	}

	// A good save read in part is good.
	for (const Bytes *good : { &stored, &packed }) {
		Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(*good));
		Bytes block(1000);
		EXPECT_EQ(1000u, in->read(block.data(), 1000));
		EXPECT_EQ(Bytes(data.begin(), data.begin() + 1000), block);
		EXPECT_FALSE(in->ioFailed());
		EXPECT_EQ(data.size(), in->size());
		delete in;
	}
}

TEST(CompressedSaveTest, SeekingForward) {
	const Bytes data = pattern(10000);
	Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(compressThroughWrapper(data)));

	in->seek(0, SEEK_SET);  // where it is: nothing happens
	EXPECT_EQ(0u, in->pos());
	in->seek(2500, SEEK_SET);
	EXPECT_EQ(2500u, in->pos());
	EXPECT_EQ(data[2500], in->readByte());
	in->seek(99, SEEK_CUR);
	EXPECT_EQ(data[2600], in->readByte());
	in->seek(10, SEEK_END);  // counts back from the end
	EXPECT_EQ(9990u, in->pos());
	EXPECT_EQ(data[9990], in->readByte());
	in->seek(0, SEEK_END);
	EXPECT_EQ(10000u, in->pos());
	EXPECT_TRUE(in->eos());

	// Past the end stops there without hanging.
	in->seek(50000, SEEK_SET);
	EXPECT_EQ(10000u, in->pos());
	EXPECT_TRUE(in->eos());
	delete in;
}

TEST(CompressedSaveDeathTest, SeekingBackwardIsFatal) {
	const Bytes gz = compressThroughWrapper(pattern(100));
	EXPECT_EXIT({
		Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(gz));
		in->seek(10, SEEK_SET);
		in->seek(-1, SEEK_CUR);
	}, ::testing::ExitedWithCode(1), "Backward seeking not supported in compressed savefiles");
}

// A compressed save cannot seek back, so its lines must come without a
// seek back over bytes the line did not need. Run apart: today such a seek
// ends the program.
TEST(CompressedSaveDeathTest, LinesAreReadOneAfterAnother) {
	const std::string text = "first line\nsecond\r\nthird\n";
	const Bytes gz = compressThroughWrapper(Bytes(text.begin(), text.end()));
	EXPECT_EXIT({
		Common::InSaveFile *in = wrapCompressedReadStream(new MemoryInSaveFile(gz));
		char buf[64];
		std::string lines;
		while (char *line = in->readLine(buf, sizeof(buf)))
			lines += std::string(line) + "|";
		delete in;
		exit(lines == "first line|second|third|" ? 0 : 2);
	}, ::testing::ExitedWithCode(0), "");
}

TEST(CompressedSaveTest, WrappingNullGivesNull) {
	EXPECT_EQ(nullptr, wrapCompressedReadStream(nullptr));
	EXPECT_EQ(nullptr, wrapCompressedWriteStream(nullptr));
}

TEST(SavePathTest, JoinsDirectoryAndName) {
	struct Case {
		std::string dir;
		const char *name;
		std::string expected;
	};
	const std::string longDir(300, 'd');
	const Case cases[] = {
		{ "/games/save", "game.s01", "/games/save/game.s01" },
		{ "", "game.s01", "game.s01" },
		{ "C:\\", "game.s01", "C:/game.s01" },
		// Folders stored with backslashes open on this host.
		{ "C:\\saves", "game.s01", "C:/saves/game.s01" },
		{ "\\games\\q\\", "queen.s00", "/games/q//queen.s00" },
		{ "saves/", "x", "saves//x" },
		// Never cut: a cut name would put every slot into one file.
		{ longDir, "x", longDir + "/x" },
		{ std::string(250, 'e'), "abcdefgh", std::string(250, 'e') + "/abcdefgh" },
		// The name is the game's and stays as given: its "\" is no way out
		// of the folder.
		{ "/games/save", "..\\x", "/games/save/..\\x" },
		{ "C:\\saves", "a\\b.sav", "C:/saves/a\\b.sav" },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, joinSavePath(c.dir.c_str(), c.name).c_str()) << c.dir;
}

class SaveFileManagerTest : public ::testing::Test {
protected:
	void SetUp() override {
		_ini = _dir + "/test.ini";
		conf().loadConfigFile(_ini.c_str());
		conf().registerDefault("savepath", "");
		conf().registerDefault("path", "");
	}

	std::string saveTo(const char *name, const Bytes &data) {
		Common::OutSaveFile *out = _manager.openForSaving(name);
		EXPECT_NE(nullptr, out);
		if (!out)
			return "";
		EXPECT_EQ(data.size(), out->write(data.data(), (uint32)data.size()));
		out->finalize();
		EXPECT_FALSE(out->ioFailed());
		delete out;
		return _dir + "/" + name;
	}

	DefaultSaveFileManager _manager;
	TempDir _temp{ "saves" };
	std::string _dir = _temp.path(), _ini;
};

TEST_F(SaveFileManagerTest, RoundTripThroughTheManager) {
	conf().set("savepath", _dir.c_str(), Common::ConfigManager::kApplicationDomain);
	const Bytes data = pattern(70000);
	const std::string path = saveTo("game.001", data);

	const Bytes onDisk = readFile(path);
	ASSERT_GE(onDisk.size(), 4u);
	EXPECT_EQ((Bytes{ 0x1F, 0x8B, 0x08, 0x00 }), Bytes(onDisk.begin(), onDisk.begin() + 4));
	EXPECT_EQ(1u, filesBeside(path));

	Common::InSaveFile *in = _manager.openForLoading("game.001");
	ASSERT_NE(nullptr, in);
	EXPECT_EQ((uint32)data.size(), in->size());
	EXPECT_EQ(data, readAll(in));
	delete in;

	// The system's gzip accepts what was written.
	if (system("command -v gzip > /dev/null 2>&1") == 0) {
		EXPECT_EQ(0, system(("gzip -t < '" + path + "'").c_str()));
	}
}

TEST_F(SaveFileManagerTest, EmptySaveIsAValidMember) {
	conf().set("savepath", _dir.c_str(), Common::ConfigManager::kApplicationDomain);
	const std::string path = saveTo("empty.sav", Bytes());
	Common::InSaveFile *in = _manager.openForLoading("empty.sav");
	ASSERT_NE(nullptr, in);
	EXPECT_EQ(0u, in->size());
	EXPECT_TRUE(readAll(in).empty());
	EXPECT_TRUE(in->eos());
	EXPECT_FALSE(in->ioFailed());
	delete in;
	if (system("command -v gzip > /dev/null 2>&1") == 0) {
		EXPECT_EQ(0, system(("gzip -t < '" + path + "'").c_str()));
	}
}

TEST_F(SaveFileManagerTest, PlainSaveIsTheFileItself) {
	conf().set("savepath", _dir.c_str(), Common::ConfigManager::kApplicationDomain);
	const Bytes plain = { 'P', 'L', 'A', 'I', 'N', 1, 2, 3 };
	writeFile(_dir + "/plain.sav", plain);
	Common::InSaveFile *in = _manager.openForLoading("plain.sav");
	ASSERT_NE(nullptr, in);
	EXPECT_NE(nullptr, dynamic_cast<StdioSaveFile *>(in));
	EXPECT_EQ((uint32)plain.size(), in->size());
	EXPECT_EQ(plain, readAll(in));
	delete in;

	// zlib data on disk is read too.
	const Bytes data = pattern(1234);
	writeFile(_dir + "/zlib.sav", zlibCompress(data));
	in = _manager.openForLoading("zlib.sav");
	ASSERT_NE(nullptr, in);
	EXPECT_EQ(data, readAll(in));
	delete in;
}

TEST_F(SaveFileManagerTest, DamagedSaveIsReportedWhenOpened) {
	conf().set("savepath", _dir.c_str(), Common::ConfigManager::kApplicationDomain);
	const std::string path = saveTo("slot.2", pattern(20000, 4));
	Bytes file = readFile(path);
	file[file.size() - 6] ^= 0x40;
	writeFile(path, file);

	testing::internal::CaptureStderr();
	Common::InSaveFile *in = _manager.openForLoading("slot.2");
	const std::string warnings = testing::internal::GetCapturedStderr();
	ASSERT_NE(nullptr, in);
	EXPECT_TRUE(in->ioFailed());
	byte b;
	EXPECT_EQ(0u, in->read(&b, 1));
	delete in;
	EXPECT_NE(std::string::npos, warnings.find("WARNING: Corrupt save file: " + path + "!")) << warnings;
}

TEST_F(SaveFileManagerTest, MissingFilesAndDirectoriesGiveNull) {
	conf().set("savepath", _dir.c_str(), Common::ConfigManager::kApplicationDomain);
	EXPECT_EQ(nullptr, _manager.openForLoading("nothing.sav"));
	conf().set("savepath", (_dir + "/no/such/dir").c_str(), Common::ConfigManager::kApplicationDomain);
	EXPECT_EQ(nullptr, _manager.openForSaving("x.sav"));
}

TEST_F(SaveFileManagerTest, OldSaveSurvivesUntilTheNewOneIsComplete) {
	conf().set("savepath", _dir.c_str(), Common::ConfigManager::kApplicationDomain);
	const Bytes oldData = pattern(5000, 1);
	const std::string path = saveTo("slot.1", oldData);
	const Bytes oldFile = readFile(path);

	// While the new save is written, the old one is untouched.
	Common::OutSaveFile *out = _manager.openForSaving("slot.1");
	ASSERT_NE(nullptr, out);
	const Bytes newData = pattern(80000, 2);
	out->write(newData.data(), (uint32)newData.size());
	EXPECT_EQ(oldFile, readFile(path));

	// Deleting completes it.
	delete out;
	Common::InSaveFile *in = _manager.openForLoading("slot.1");
	ASSERT_NE(nullptr, in);
	EXPECT_EQ(newData, readAll(in));
	delete in;
	EXPECT_EQ(1u, filesBeside(path));
}

TEST_F(SaveFileManagerTest, UnfinishedStdioSaveLeavesTheOldOne) {
	const std::string path = _dir + "/direct.sav";
	writeFile(path, { 'o', 'l', 'd' });
	{
		StdioSaveFile sf(path.c_str(), true);
		ASSERT_TRUE(sf.isOpen());
		sf.write("new", 3);
		// Deleted without finalize: the half-written file goes away.
	}
	EXPECT_EQ((Bytes{ 'o', 'l', 'd' }), readFile(path));
	EXPECT_EQ(1u, filesBeside(path));

	StdioSaveFile sf(path.c_str(), true);
	sf.write("new", 3);
	sf.finalize();
	EXPECT_FALSE(sf.ioFailed());
	EXPECT_EQ((Bytes{ 'n', 'e', 'w' }), readFile(path));
}

TEST_F(SaveFileManagerTest, StdioSaveFileReads) {
	const std::string path = _dir + "/r.sav";
	writeFile(path, { 10, 20, 30, 40, 50 });
	StdioSaveFile sf(path.c_str(), false);
	ASSERT_TRUE(sf.isOpen());
	EXPECT_EQ(5u, sf.size());
	sf.seek(-2, SEEK_END);  // the C library's meaning: size plus offset
	EXPECT_EQ(3u, sf.pos());
	EXPECT_EQ(40, sf.readByte());
	EXPECT_FALSE(sf.eos());
	byte buf[8];
	EXPECT_EQ(1u, sf.read(buf, 8));
	EXPECT_TRUE(sf.eos());
	EXPECT_FALSE(sf.ioFailed());
	EXPECT_FALSE(StdioSaveFile((_dir + "/none").c_str(), false).isOpen());
}

TEST_F(SaveFileManagerTest, SavePathFallsBackToTheGamePath) {
	struct Case {
		const char *savepath;  // null: not set
		const char *path;
		std::string expected;
	};
	const Case cases[] = {
		{ nullptr, "/games/monkey", "/games/monkey" },
		{ "/saves", "/games/monkey", "/saves" },
		{ nullptr, nullptr, "" },
		{ "", "/g", "/g" },
	};
	for (const Case &c : cases) {
		conf().loadConfigFile(_ini.c_str());
		Common::ConfigManager::Domain *game = conf().addGameDomain("game");
		if (c.savepath)
			game->setVal("savepath", c.savepath);
		if (c.path)
			game->setVal("path", c.path);
		conf().setActiveDomain("game");
		EXPECT_EQ(c.expected, _manager.getSavePath()) << (c.savepath ? c.savepath : "(none)");
	}
}

TEST_F(SaveFileManagerTest, FoldersStoredWithBackslashesSaveAndLoad) {
	// As the launcher stored them: the save folder, or only the game's.
	std::string windowsForm = _dir + "\\";
	for (char &c : windowsForm)
		if (c == '/')
			c = '\\';
	for (const char *key : { "savepath", "path" }) {
		SCOPED_TRACE(key);
		conf().loadConfigFile(_ini.c_str());
		conf().addGameDomain("queen")->setVal(key, windowsForm.c_str());
		conf().setActiveDomain("queen");
		const Bytes data = pattern(300);
		const std::string path = saveTo("queen.s00", data);
		EXPECT_EQ(1u, filesBeside(path));
		Common::InSaveFile *in = _manager.openForLoading("queen.s00");
		ASSERT_NE(nullptr, in);
		EXPECT_EQ(data, readAll(in));
		delete in;
		remove(path.c_str());
	}
}

// A backslash in the name a game gives names no folder: "..\x" is saved
// and read as a file of the save folder, never as one beside it.
TEST_F(SaveFileManagerTest, ABackslashInTheNameStaysInsideTheSaveFolder) {
	const std::string inner = _dir + "/inner";
	ASSERT_EQ(0, mkdir(inner.c_str(), 0700));
	conf().set("savepath", inner.c_str(), Common::ConfigManager::kApplicationDomain);
	writeFile(_dir + "/outside.txt", pattern(10));
	Common::OutSaveFile *out = _manager.openForSaving("..\\escaped");
	ASSERT_NE(nullptr, out);
	out->write("x", 1);
	out->finalize();
	delete out;
	EXPECT_FALSE(fileExists(_dir + "/escaped"));
	EXPECT_TRUE(fileExists(inner + "/..\\escaped"));
	EXPECT_EQ(nullptr, _manager.openForLoading("..\\outside.txt"));
}

TEST_F(SaveFileManagerTest, SavePathNoneIsRemovedFromTheGameForGood) {
	{
		FILE *f = fopen(_ini.c_str(), "wb");
		fputs("[zivezez]\nsavepath=/global\n\n[game]\nsavepath=None\npath=/g\n", f);
		fclose(f);
	}
	conf().loadConfigFile(_ini.c_str());
	conf().setActiveDomain("game");
	EXPECT_STREQ("/global", _manager.getSavePath());
	EXPECT_FALSE(conf().hasKey("savepath", "game"));
	const Bytes text = readFile(_ini);
	EXPECT_EQ(std::string::npos, std::string(text.begin(), text.end()).find("None"));

	// Without a global one, the game path.
	conf().removeKey("savepath", Common::ConfigManager::kApplicationDomain);
	conf().getDomain("game")->setVal("savepath", "None");
	EXPECT_STREQ("/g", _manager.getSavePath());

	// A "None" in the global domain is no game's to remove: it stands.
	conf().set("savepath", "None", Common::ConfigManager::kApplicationDomain);
	EXPECT_STREQ("None", _manager.getSavePath());
}

TEST_F(SaveFileManagerTest, LongSavePathKeepsEverySlotApart) {
	// A save directory of 250 characters, as a user may give it.
	const std::string saveDir = _dir + "/" + std::string(250 - _dir.size() - 1, 's');
	ASSERT_EQ(250u, saveDir.size());
	ASSERT_EQ(0, mkdir(saveDir.c_str(), 0700));
	conf().set("savepath", saveDir.c_str(), Common::ConfigManager::kApplicationDomain);

	const char *names[] = { "queen.s00", "queen.s01", "queen.asd" };
	for (size_t i = 0; i < 3; ++i) {
		Common::OutSaveFile *out = _manager.openForSaving(names[i]);
		ASSERT_NE(nullptr, out) << names[i];
		const Bytes data = pattern(100 + i, (uint32)i);
		out->write(data.data(), (uint32)data.size());
		out->finalize();
		EXPECT_FALSE(out->ioFailed());
		delete out;
	}
	for (size_t i = 0; i < 3; ++i) {
		EXPECT_TRUE(fileExists(saveDir + "/" + names[i])) << names[i];
		Common::InSaveFile *in = _manager.openForLoading(names[i]);
		ASSERT_NE(nullptr, in) << names[i];
		EXPECT_EQ(pattern(100 + i, (uint32)i), readAll(in)) << names[i];
		delete in;
	}
}

TEST_F(SaveFileManagerTest, SaveNameThatDoesNotFitIsAnErrorForThatSave) {
	struct Case {
		const char *what;
		std::string savepath;
		const char *name;
	};
	const Case cases[] = {
		{ "a directory name longer than any allowed", _dir + "/" + std::string(300, 'l'), "game.s01" },
		{ "a path longer than any allowed", _dir + repeated("/a", 2100), "game.s01" },
		// The file's own name fits, its temporary twin does not.
		{ "a file name at the limit", _dir, "" },
	};
	const std::string atTheLimit(255, 'n');
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string name = *c.name ? c.name : atTheLimit;
		conf().set("savepath", c.savepath.c_str(), Common::ConfigManager::kApplicationDomain);
		testing::internal::CaptureStderr();
		Common::OutSaveFile *out = _manager.openForSaving(name.c_str());
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_EQ(nullptr, out);
		delete out;
		// A very long path is shown as far as a warning goes.
		EXPECT_NE(std::string::npos, warnings.find("WARNING: Save path too long: " + (c.savepath + "/" + name).substr(0, 500))) << warnings;
	}
	// Nothing was written anywhere, not even under a shortened name.
	EXPECT_EQ(0u, filesBeside(_dir + "/"));
}

TEST_F(SaveFileManagerTest, EverySlotIsMarked) {
	bool marks[100];
	memset(marks, 0, sizeof(marks));
	_manager.listSavefiles("game.", marks, 100);
	for (bool m : marks)
		EXPECT_TRUE(m);
}

// A save killed between its write and its rename leaves its temporary
// file. Listing the save folder, or saving into it, removes those of
// programs that no longer run; another running program's stays, and so
// does every file that is not such a leftover.
TEST_F(SaveFileManagerTest, LeftoversOfKilledSavesAreRemovedOnlyWhenTheirProgramIsGone) {
	conf().set("savepath", _dir.c_str(), Common::ConfigManager::kApplicationDomain);

	// A program that has ended, and one that runs until the test ends.
	pid_t ended = fork();
	ASSERT_GE(ended, 0);
	if (ended == 0)
		_exit(0);
	ASSERT_EQ(ended, waitpid(ended, nullptr, 0));
	int hold[2];
	ASSERT_EQ(0, pipe(hold));
	pid_t running = fork();
	ASSERT_GE(running, 0);
	if (running == 0) {
		close(hold[1]);
		char c;
		_exit(read(hold[0], &c, 1) < 0);
	}
	close(hold[0]);

	const std::string dead = std::to_string(ended), live = std::to_string(running), own = std::to_string(getpid());
	struct Entry {
		std::string name;
		bool stays;
	} entries[] = {
		{ "queen.s00." + dead + "-0.new", false },
		{ "queen.s01." + dead + "-17.new", false },
		{ "zivezez.ini." + dead + "-3.new", false },
		{ "queen.s02." + live + "-0.new", true },
		{ "queen.s03." + own + "-1.new", true },
		// Not a temporary file of a save.
		{ "queen.s00", true },
		{ "queen.s04.new", true },
		{ "queen.s05." + dead + ".new", true },
		{ "queen.s06." + dead + "-x.new", true },
		{ "." + dead + "-0.new", true },
		{ "queen.s07-" + dead + "-0.new", true },
		{ "queen.s08." + dead + "-0.new.txt", true },
	};
	struct Way {
		const char *what;
		std::function<void(DefaultSaveFileManager &)> act;
	} ways[] = {
		{ "listing", [](DefaultSaveFileManager &m) {
			  bool marks[10];
			  m.listSavefiles("queen.s", marks, 10);
		  } },
		{ "saving", [this](DefaultSaveFileManager &) { saveTo("queen.s09", pattern(100)); } },
	};
	for (const Way &way : ways) {
		SCOPED_TRACE(way.what);
		for (const Entry &e : entries)
			writeFile(_dir + "/" + e.name, pattern(10));
		// A folder under such a name is no file of a save.
		const std::string folder = _dir + "/queen.s10." + dead + "-0.new";
		ASSERT_EQ(0, mkdir(folder.c_str(), 0700));

		way.act(_manager);
		for (const Entry &e : entries)
			EXPECT_EQ(e.stays, fileExists(_dir + "/" + e.name)) << e.name;
		EXPECT_TRUE(fileExists(folder));
		ASSERT_EQ(0, rmdir(folder.c_str()));
		for (const Entry &e : entries)
			unlink((_dir + "/" + e.name).c_str());
	}

	close(hold[1]);
	waitpid(running, nullptr, 0);
}

} // namespace
