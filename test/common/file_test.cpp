#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "common/config-manager.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/stream.h"
#include "test/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class FileTest : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_TRUE(getcwd(savedCwd, sizeof(savedCwd)) != nullptr);
		Common::File::resetDefaultDirectories();
	}
	void TearDown() override {
		Common::File::resetDefaultDirectories();
		EXPECT_EQ(chdir(savedCwd), 0);
	}

	std::string make(const std::string &relative, const std::string &contents) {
		std::string path = root + "/" + relative;
		fs::create_directories(fs::path(path).parent_path());
		std::ofstream(path, std::ios::binary) << contents;
		return path;
	}

	// The whole file that open finds under the name, or "<none>".
	std::string contentsOf(const char *name) {
		Common::File f;
		if (!f.open(name))
			return "<none>";
		std::string result;
		char buf[64];
		uint32 n;
		while ((n = f.read(buf, sizeof(buf))) > 0)
			result.append(buf, n);
		return result;
	}

	TempDir temp{ "file" };
	std::string root = temp.path();
	char savedCwd[1024];
};

TEST_F(FileTest, FindsFilesInTheDefaultDirectoriesInAnyLetterCase) {
	make("game/data.001", "cached");
	make("game/README.", "readme");
	make("game/Sub/Deep.Dat", "deep");
	Common::File::addDefaultDirectoryRecursive((root + "/game").c_str(), 2);
	// Added after the scan, so only the search of the directory finds them.
	make("game/DATA.002", "upper");
	make("game/Data.003", "capitalised");
	make("game/dAtA.004", "mixed");

	struct Case {
		const char *request;
		const char *contents;
	};
	const Case cases[] = {
		{"data.001", "cached"},
		{"DATA.001", "cached"},
		{"Data.001", "cached"},
		{"README", "readme"},
		{"sub/deep.dat", "deep"},
		{"SUB/DEEP.DAT", "deep"},
		{"data.002", "upper"},
		{"DATA.003", "capitalised"},
		{"data.004", "mixed"},
		{"missing.dat", "<none>"},
		{"sub/missing.dat", "<none>"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.request);
		EXPECT_EQ(contentsOf(c.request), c.contents);
	}
}

TEST_F(FileTest, ACachedFileIsLookedForNowhereElse) {
	std::string cached = make("first/level.dat", "first");
	make("second/LEVEL.DAT", "second");
	Common::File::addDefaultDirectory((root + "/first").c_str());
	Common::File::addDefaultDirectory((root + "/second").c_str());
	EXPECT_EQ(contentsOf("Level.dat"), "first");
	fs::remove(cached);
	EXPECT_EQ(contentsOf("Level.dat"), "<none>");
}

TEST_F(FileTest, TheFirstDirectoryScannedKeepsAName) {
	make("b/Top.dat", "b");
	make("a/top.dat", "a");
	Common::File::addDefaultDirectory((root + "/b").c_str());
	Common::File::addDefaultDirectory((root + "/a").c_str());
	EXPECT_EQ(contentsOf("TOP.DAT"), "b");
}

TEST_F(FileTest, ADirectoryIsScannedAgainOnlyDeeper) {
	// Only the cache reaches a file below the top whose path differs in
	// case from the request in more than the usual variants.
	make("game/Sub/X.dat", "deep");
	std::string game = root + "/game";
	Common::File::addDefaultDirectoryRecursive(game.c_str(), 1);
	EXPECT_EQ(contentsOf("sub/x.dat"), "<none>");
	Common::File::addDefaultDirectoryRecursive(game.c_str(), 1);
	EXPECT_EQ(contentsOf("sub/x.dat"), "<none>");
	Common::File::addDefaultDirectoryRecursive(game.c_str(), 0);
	EXPECT_EQ(contentsOf("sub/x.dat"), "<none>");
	Common::File::addDefaultDirectoryRecursive(game.c_str(), 2);
	EXPECT_EQ(contentsOf("sub/x.dat"), "deep");

	Common::File::resetDefaultDirectories();
	EXPECT_EQ(contentsOf("sub/x.dat"), "<none>");
}

TEST_F(FileTest, AFolderSearchedAgainShowsEveryChangeThatMovesItsTime) {
	// Added empty, so that only the search of the folder finds its files.
	const std::string game = root + "/game";
	fs::create_directories(game);
	Common::File::addDefaultDirectory(game.c_str());
	make("game/Old.dat", "old");
	const auto anHourAgo = fs::last_write_time(game) - std::chrono::hours(1);

	struct Case {
		const char *change;
		void (*apply)(const std::string &game);
		std::vector<std::pair<const char *, const char *>> found;
	};
	const Case cases[] = {
		{"none", [](const std::string &) {}, {{"old.dat", "old"}, {"new.dat", "<none>"}}},
		{"created", [](const std::string &g) { std::ofstream(g + "/NEW.DAT") << "new"; },
		 {{"new.dat", "new"}, {"OLD.DAT", "old"}}},
		{"removed", [](const std::string &g) { fs::remove(g + "/Old.dat"); }, {{"old.dat", "<none>"}, {"new.dat", "new"}}},
		{"renamed", [](const std::string &g) { fs::rename(g + "/NEW.DAT", g + "/Renamed.Dat"); },
		 {{"new.dat", "<none>"}, {"RENAMED.DAT", "new"}}},
		{"replaced by a folder", [](const std::string &g) {
			 fs::remove(g + "/Renamed.Dat");
			 fs::create_directories(g + "/rEnamed.dat");
		 }, {{"RENAMED.dat", "<none>"}}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.change);
		// The folder was last changed long ago when it was read.
		fs::last_write_time(game, anHourAgo);
		contentsOf("warm.dat");
		c.apply(game);
		for (const auto &request : c.found) {
			SCOPED_TRACE(request.first);
			EXPECT_EQ(contentsOf(request.first), request.second);
		}
	}
}

TEST_F(FileTest, AFolderChangedJustBeforeItWasReadIsReadAgainOutsideAHeldPass) {
	// A change in the same tick of the file system's clock as the one before
	// leaves the folder's time as it was: put back by hand here.
	const std::string game = root + "/game";
	fs::create_directories(game);
	Common::File::addDefaultDirectory(game.c_str());
	const auto now = fs::last_write_time(game);
	const auto anHourAgo = now - std::chrono::hours(1);

	struct Case {
		const char *folder;
		fs::file_time_type time;
		bool held;
		const char *name;
		const char *foundInThePass;
	};
	const Case cases[] = {
		{"just changed", now, false, "a.dat", "a"},
		{"just changed, in a held pass", now, true, "b.dat", "<none>"},
		// A folder read once is not read again while its time stays.
		{"changed long ago", anHourAgo, false, "c.dat", "<none>"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.folder);
		{
			std::unique_ptr<Common::FolderListingsHeld> pass(c.held ? new Common::FolderListingsHeld() : nullptr);
			fs::last_write_time(game, c.time);
			EXPECT_EQ(contentsOf(c.name), "<none>");
			make(std::string("game/") + c.name, std::string(c.name, 1));
			fs::last_write_time(game, c.time);
			EXPECT_EQ(contentsOf(c.name), c.foundInThePass);
		}
		// Any later change of the folder shows it.
		make("game/later.dat", "later");
		EXPECT_EQ(contentsOf(c.name), std::string(c.name, 1));
		fs::remove(game + "/later.dat");
	}
}

TEST_F(FileTest, TheCaseVariantsComeBeforeOtherSpellingsAndFoldersArePassedOver) {
	// Added empty, so that only the search of the folder finds its files.
	const std::string game = root + "/game";
	fs::create_directories(game);
	Common::File::addDefaultDirectory(game.c_str());
	make("game/a.dat", "lower");
	make("game/A.DAT", "upper");
	make("game/mIxEd.dat", "mixed");
	fs::create_directories(game + "/mixed.DAT");
	fs::create_directories(game + "/Only.Folder");

	struct Case {
		const char *request;
		const char *contents;
	};
	const Case cases[] = {
		{"a.dat", "lower"},
		{"A.DAT", "upper"},
		{"a.DAT", "upper"},
		{"A.dat", "upper"},
		{"MIXED.dat", "mixed"},
		{"only.folder", "<none>"},
	};
	for (const char *where : {"a default directory", "the current directory"}) {
		SCOPED_TRACE(where);
		for (const Case &c : cases) {
			SCOPED_TRACE(c.request);
			EXPECT_EQ(contentsOf(c.request), c.contents);
		}
		Common::File::resetDefaultDirectories();
		ASSERT_EQ(chdir(game.c_str()), 0);
	}
}

TEST_F(FileTest, WritingCreatesTheNameAsGivenInTheCurrentDirectory) {
	make("game/out.bin", "old");
	Common::File::addDefaultDirectory((root + "/game").c_str());
	fs::create_directories(root + "/work");
	ASSERT_EQ(chdir((root + "/work").c_str()), 0);
	{
		Common::File f;
		ASSERT_TRUE(f.open("Out.BIN", Common::File::kFileWriteMode));
		EXPECT_STREQ(f.name(), "Out.BIN");
		EXPECT_EQ(f.write("new", 3), 3u);
		f.writeUint16BE(0x4142);
	}
	std::ifstream in(root + "/work/Out.BIN");
	std::stringstream got;
	got << in.rdbuf();
	EXPECT_EQ(got.str(), "newAB");
	EXPECT_EQ(contentsOf((root + "/game/out.bin").c_str()), "old");
}

TEST_F(FileTest, ReadsToTheEndAndReportsIt) {
	make("f.bin", "abcdef");
	Common::File f;
	ASSERT_TRUE(f.open((root + "/f.bin").c_str()));
	EXPECT_EQ(f.size(), 6u);
	char buf[16];
	EXPECT_EQ(f.read(buf, 0), 0u);
	EXPECT_FALSE(f.ioFailed());
	EXPECT_EQ(f.read(buf, 6), 6u);
	EXPECT_FALSE(f.eos());
	EXPECT_FALSE(f.ioFailed());
	EXPECT_EQ(f.read(buf, 4), 0u);
	EXPECT_TRUE(f.eos());
	EXPECT_TRUE(f.ioFailed());
	EXPECT_TRUE(f.ioFailed());
	f.clearIOFailed();
	EXPECT_FALSE(f.ioFailed());

	// SEEK_END adds the offset to the size, as the runtime library does.
	f.seek(-2, SEEK_END);
	EXPECT_EQ(f.pos(), 4u);
	EXPECT_EQ(f.readByte(), 'e');
	// A seek that fails leaves the position and the error flag alone.
	f.seek(-100, SEEK_SET);
	EXPECT_EQ(f.pos(), 5u);
	EXPECT_FALSE(f.ioFailed());
	EXPECT_EQ(f.size(), 6u);
	EXPECT_EQ(f.pos(), 5u);
	f.seek(0);
	EXPECT_EQ(f.readUint32LE(), 0x64636261u);
}

TEST_F(FileTest, SeeksAndReadsLandAsTheRuntimeLibrarysOwnOverAnyMix) {
	// A fixed pseudo-random walk of reads and seeks (many of them to where
	// the file stands, before and after its end), each checked against the
	// runtime library's own stream over the same file.
	std::string contents;
	for (int i = 0; i < 12000; i++)
		contents += (char)(i * 7 + i / 251);
	const std::string path = make("walk.bin", contents);
	Common::File f;
	ASSERT_TRUE(f.open(path.c_str()));
	FILE *plain = fopen(path.c_str(), "rb");
	ASSERT_TRUE(plain != nullptr);
	uint32 seed = 4711;
	auto next = [&seed](uint32 range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % range;
	};
	std::vector<char> got(6000), want(6000);
	for (int step = 0; step < 3000; step++) {
		const long here = ftell(plain);
		switch (next(6)) {
		case 0:
		case 1: {
			const uint32 n = next(2) ? next(16) : next(6000);
			const uint32 read = f.read(got.data(), n);
			ASSERT_EQ(read, (uint32)fread(want.data(), 1, n, plain)) << "step " << step;
			ASSERT_EQ(std::string(got.data(), read), std::string(want.data(), read)) << "step " << step;
			break;
		}
		case 2: {
			const int32 to = next(2) ? (int32)here : (int32)next(12100);
			f.seek(to, SEEK_SET);
			fseek(plain, to, SEEK_SET);
			break;
		}
		case 3: {
			const int32 by = next(2) ? 0 : (int32)next(400) - 200;
			f.seek(by, SEEK_CUR);
			if (fseek(plain, by, SEEK_CUR) != 0)
				clearerr(plain);
			break;
		}
		case 4: {
			const int32 back = -(int32)next(300);
			f.seek(back, SEEK_END);
			fseek(plain, back, SEEK_END);
			break;
		}
		default:
			f.clearIOFailed();
			break;
		}
		ASSERT_EQ(f.pos(), (uint32)ftell(plain)) << "step " << step;
		ASSERT_EQ(f.eos(), feof(plain) != 0) << "step " << step;
	}
	fclose(plain);
}

TEST_F(FileTest, ASeekToWhereALineEndedReadsOnFromThere) {
	// The line reader puts back the byte after a lone carriage return.
	make("lines.txt", "one\rtwo\nthree");
	Common::File f;
	ASSERT_TRUE(f.open((root + "/lines.txt").c_str()));
	char buf[32];
	ASSERT_STREQ(f.readLine(buf, sizeof(buf)), "one");
	f.seek(f.pos());
	EXPECT_EQ(f.readByte(), 't');
	f.seek(0, SEEK_CUR);
	EXPECT_EQ(f.readByte(), 'w');
	// At the end, a seek to the same place clears the end of file.
	f.seek(0, SEEK_END);
	EXPECT_EQ(f.readByte(), 0);
	EXPECT_TRUE(f.eos());
	f.seek(f.pos());
	EXPECT_FALSE(f.eos());
}

TEST_F(FileTest, ReadAtLeavesThePositionAndReportsAShortRead) {
	std::string contents;
	for (int i = 0; i < 20000; i++)
		contents += (char)('a' + i % 26);
	make("big.bin", contents);
	Common::File f;
	ASSERT_TRUE(f.open((root + "/big.bin").c_str()));
	f.seek(3);
	EXPECT_EQ(f.readByte(), 'd');
	// A block past the runtime library's buffer, then the position reads on.
	std::vector<char> block(9000);
	EXPECT_EQ(f.readAt(5000, block.data(), 9000), 9000u);
	EXPECT_EQ(std::string(block.data(), 9000), contents.substr(5000, 9000));
	EXPECT_FALSE(f.ioFailed());
	EXPECT_EQ(f.pos(), 4u);
	EXPECT_EQ(f.readByte(), 'e');
	// Past the end: what is there, and the failure state.
	EXPECT_EQ(f.readAt(19990, block.data(), 100), 10u);
	EXPECT_EQ(std::string(block.data(), 10), contents.substr(19990));
	EXPECT_TRUE(f.ioFailed());
	EXPECT_EQ(f.readByte(), 'f');
}

TEST_F(FileTest, LinesOfAFileKeepAnUnterminatedLastLine) {
	make("lines.txt", "one\r\ntwo\rthree");
	Common::File f;
	ASSERT_TRUE(f.open((root + "/lines.txt").c_str()));
	std::vector<std::string> lines;
	char buf[32];
	while (char *line = f.readLine(buf, sizeof(buf)))
		lines.push_back(line);
	EXPECT_EQ(lines, std::vector<std::string>({"one", "two", "three"}));
	EXPECT_TRUE(f.eos());
	EXPECT_FALSE(f.ioFailed());
}

TEST_F(FileTest, LinesReadAlikeFromMemoryAWindowAndAFile) {
	struct Line {
		std::string text;
		uint32 posAfter;
		// The line ran into the end of the data: only then does a file's
		// end indicator stand (a memory stream's stands at its last byte).
		bool ranOut;
	};
	struct Case {
		const char *what;
		std::string data;
		uint32 bufSize;
		std::vector<Line> lines;
	};
	const std::string a255(255, 'a'), a299(299, 'a'), a600(600, 'a');
	const Case cases[] = {
	    {"lone CR puts the next byte back", "ab\rcd\n", 16, {{"ab", 3, false}, {"cd", 6, false}}},
	    {"CR LF", "ab\r\ncd\r\n", 16, {{"ab", 4, false}, {"cd", 8, false}}},
	    {"NUL ends a line", std::string("ab\0cd\n", 6), 16, {{"ab", 3, false}, {"cd", 6, false}}},
	    {"last line without end kept whole", "ab\ncd", 16, {{"ab", 3, false}, {"cd", 5, true}}},
	    {"LF as the last byte", "ab\n", 16, {{"ab", 3, false}}},
	    {"CR as the last byte", "ab\r", 16, {{"ab", 3, true}}},
	    {"CR then one last byte", "ab\rc", 16, {{"ab", 3, false}, {"c", 4, true}}},
	    {"empty lines", "\n\r\n\r", 16, {{"", 1, false}, {"", 3, false}, {"", 4, true}}},
	    {"buffer of one takes a byte a line", "xy\n", 1, {{"", 1, false}, {"", 2, false}, {"", 3, false}}},
	    {"line cut to the buffer drops a byte", "abcdef\n", 4, {{"abc", 4, false}, {"ef", 7, false}}},
	    {"cut falls on a CR", "abc\r\nd", 4, {{"abc", 4, false}, {"", 5, false}, {"d", 6, true}}},
	    {"CR LF just inside the buffer", "ab\r\nxy", 4, {{"ab", 4, false}, {"xy", 6, true}}},
	    {"cut line at the end of the data", "abcd", 4, {{"abc", 4, false}}},
	    {"long line in a large buffer", a600 + "\nb", 1024, {{a600, 601, false}, {"b", 602, true}}},
	    {"CR LF across pieces of the read", a255 + "\r\nz", 1024, {{a255, 257, false}, {"z", 258, true}}},
	    {"line longer than the buffer in pieces", std::string(700, 'a') + "\n", 300,
	     {{a299, 300, false}, {a299, 600, false}, {std::string(100, 'a'), 701, false}}},
	    {"empty stream", "", 16, {}},
	};
	// A class derived from File that reads its lines through read and seek,
	// as a scrambled game file does.
	struct DerivedFile : Common::File {
		char *readLine(char *buf, uint32 bufSize) override { return Common::SeekableReadStream::readLine(buf, bufSize); }
	};
	enum Kind { kMemory, kWindow, kFile, kDerivedFile };
	const char *const kindNames[] = {"memory", "window", "file", "derived file"};
	for (const Case &c : cases) {
		for (Kind kind : {kMemory, kWindow, kFile, kDerivedFile}) {
			SCOPED_TRACE(std::string(c.what) + " (" + kindNames[kind] + ")");
			const std::string parentBytes = "<<" + c.data + ">>";
			Common::MemoryReadStream memory((const byte *)c.data.data(), c.data.size());
			Common::MemoryReadStream parent((const byte *)parentBytes.data(), parentBytes.size());
			std::unique_ptr<Common::SeekableSubReadStream> window;
			Common::File file;
			DerivedFile derivedFile;
			Common::SeekableReadStream *s = &memory;
			if (kind == kWindow) {
				window.reset(new Common::SeekableSubReadStream(&parent, 2, 2 + c.data.size()));
				s = window.get();
			} else if (kind == kFile || kind == kDerivedFile) {
				make("lines.txt", c.data);
				Common::File &opened = kind == kFile ? file : derivedFile;
				ASSERT_TRUE(opened.open((root + "/lines.txt").c_str()));
				s = &opened;
			}
			std::vector<char> buf(c.bufSize);
			for (const Line &line : c.lines) {
				char *got = s->readLine(buf.data(), c.bufSize);
				ASSERT_EQ(got, buf.data());
				EXPECT_EQ(std::string(got), line.text);
				EXPECT_EQ(s->pos(), line.posAfter);
				EXPECT_EQ(s->eos(), kind == kFile || kind == kDerivedFile ? line.ranOut : line.posAfter == c.data.size());
				EXPECT_FALSE(s->ioFailed());
				// Another reader goes on right after the line.
				if (line.posAfter < c.data.size()) {
					EXPECT_EQ(s->readByte(), (byte)c.data[line.posAfter]);
					s->seek(-1, SEEK_CUR);
				}
			}
			EXPECT_EQ(s->readLine(buf.data(), c.bufSize), nullptr);
			EXPECT_TRUE(s->eos());
			EXPECT_FALSE(s->ioFailed());
		}
	}
}

TEST_F(FileTest, AShortWriteIsReportedThroughTheFlag) {
	if (access("/dev/full", W_OK) != 0)
		GTEST_SKIP() << "no /dev/full";
	Common::File f;
	ASSERT_TRUE(f.open(FilesystemNode("/dev/full"), Common::File::kFileWriteMode));
	std::vector<char> block(1 << 20, 'x');
	EXPECT_EQ(f.write(block.data(), block.size()), block.size());
	EXPECT_TRUE(f.ioFailed());
}

TEST_F(FileTest, OpensByNode) {
	make("dir/node.dat", "node");
	Common::File f;
	EXPECT_FALSE(f.open(FilesystemNode((root + "/dir/missing").c_str())));
	EXPECT_FALSE(f.open(FilesystemNode((root + "/dir").c_str())));
	EXPECT_FALSE(f.isOpen());
	FilesystemNode dir((root + "/dir").c_str());
	FilesystemNodeList files;
	ASSERT_TRUE(dir.listDir(files, FilesystemNode::kListFilesOnly));
	ASSERT_EQ(files.size(), 1u);
	ASSERT_TRUE(f.open(files[0]));
	EXPECT_STREQ(f.name(), "node.dat");
	EXPECT_EQ(f.readByte(), 'n');
	f.close();
	f.close();
	EXPECT_FALSE(f.isOpen());
}

TEST_F(FileTest, ExistsIsFalseForDirectories) {
	make("game/here.dat", "x");
	Common::File::addDefaultDirectory((root + "/game").c_str());
	EXPECT_TRUE(Common::File::exists("HERE.DAT"));
	EXPECT_FALSE(Common::File::exists("gone.dat"));
	EXPECT_FALSE(Common::File::exists((root + "/game").c_str()));
	EXPECT_FALSE(Common::File::exists(""));
}

TEST_F(FileTest, MisuseIsFatal) {
	make("f.bin", "abc");
	std::string path = root + "/f.bin";
	EXPECT_DEATH({
		Common::File f;
		f.open(path.c_str());
		f.open(path.c_str());
	}, "already is opened");
	EXPECT_DEATH({
		Common::File f;
		f.open("");
	}, "No filename was specified");

	struct Case {
		const char *message;
		void (*use)(Common::File &);
	};
	const Case cases[] = {
		{"File::read: File is not open!", [](Common::File &f) { char b; f.read(&b, 1); }},
		{"File::write: File is not open!", [](Common::File &f) { f.write("x", 1); }},
		{"File::seek: File is not open!", [](Common::File &f) { f.seek(0); }},
		{"File::pos: File is not open!", [](Common::File &f) { f.pos(); }},
		{"File::size: File is not open!", [](Common::File &f) { f.size(); }},
		{"File::eof: File is not open!", [](Common::File &f) { f.eof(); }},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		EXPECT_DEATH({
			Common::File f;
			c.use(f);
		}, c.message);
	}
}

// A line is read through the end-of-file test first, so a closed file
// stops the program with that test's message.
TEST_F(FileTest, ReadingALineFromAClosedFileFailsOnItsEndTest) {
	EXPECT_DEATH({
		Common::File f;
		char buf[8];
		f.readLine(buf, sizeof(buf));
	}, "File::eof: File is not open!");
}

// A line reader given no buffer, or one with no room for the terminator,
// is a caller's mistake wherever the file stands: also at its end, where
// every other stream's line reader stops on it first.
TEST_F(FileTest, ALineReadWithoutRoomStopsTheProgramAlsoAtTheEnd) {
	make("f.bin", "abc");
	const std::string path = root + "/f.bin";
	struct Case {
		const char *what;
		bool withBuffer;
		uint32 bufSize;
	};
	const Case cases[] = {
		{"no buffer", false, 8},
		{"size 0", true, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		EXPECT_DEATH({
			Common::File f;
			f.open(path.c_str());
			char block[8];
			f.read(block, sizeof(block));
			f.readLine(c.withBuffer ? block : nullptr, c.bufSize);
		}, "Assertion failed");
		// The same mistake on a memory stream at its end.
		EXPECT_DEATH({
			static const byte data[] = {'a'};
			Common::MemoryReadStream stream(data, sizeof(data));
			char block[8];
			stream.read(block, sizeof(block));
			stream.readLine(c.withBuffer ? block : nullptr, c.bufSize);
		}, "Assertion failed");
	}
}

} // End of anonymous namespace

// Names that data gives are looked up inside a folder; a name that could
// reach past it on any host is refused.
TEST(FileNames, ANameFromDataStaysInsideItsFolder) {
	struct Case {
		const char *name;
		bool inside;
	} cases[] = {
		{"scores.dat", true},     {"fonts/helvB12.bdf", true}, {"sub\\file.txt", true},
		{"a..b", true},           {"...", true},               {".hidden", true},
		{"", false},              {"..", false},               {"../x", false},
		{"..\\x", false},         {"sub/../x", false},         {"sub\\..\\..\\x", false},
		{"x/..", false},          {"/etc/passwd", false},      {"\\tmp\\secret.txt", false},
		{"\\\\server\\share", false}, {"C:/x", false},         {"D:\\x", false},
		{"c:x", false},           {"sub/c:x", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.inside, Common::isNameInsideFolder(c.name)) << c.name;
}

// The program's own files in a folder it shares with data: its settings,
// the files they and saves are replaced through, screenshots and font
// caches.
TEST(FileNames, TheProgramsOwnFilesAreKnownByName) {
	struct Case {
		const char *name;
		bool own;
	} cases[] = {
		{"zivezez.ini", true},      {"ZIVEZEZ.INI", true},          {"sub/ZiveZez.Ini", true},
		{"..\\zivezez.ini", true},  {"zivezez00003.bmp", true},     {"zivezez.ini.77-0.new", true},
		{"game.s01.123-4.new", true}, {"1a2b3c4d-helvB12.fcc", true}, {"FONT.FCC", true},
		{"scores.dat", false},      {"map.ini", false},             {"zive.ini", false},
		{"x.new", false},           {"fcc", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.own, Common::isNameOfProgramFile(c.name)) << c.name;
}

TEST(FileNames, TheConfigurationFileInUseIsTheProgramsWhateverItsName) {
	TempDir dir{"ownfiles"};
	testing::internal::CaptureStdout();
	Common::ConfigManager::instance().loadConfigFile((dir.path() + "/settings.ini").c_str());
	testing::internal::GetCapturedStdout();
	struct Case {
		const char *name;
		bool own;
	} cases[] = {
		{"settings.ini", true}, {"SETTINGS.INI", true}, {"sub/settings.ini", true},
		{"settings.ini.9-1.x", true}, {"settings.ini2", false}, {"other.ini", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.own, Common::isNameOfProgramFile(c.name)) << c.name;
}
