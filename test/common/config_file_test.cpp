#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/config-file.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "test/support/test_system.h"
#include "test/support/temp_dir.h"

using Common::ConfigFile;
using Common::String;

namespace {

// Parses text, returning what went to standard error (the warnings).
std::string load(ConfigFile &cf, const std::string &text, bool *result = nullptr) {
	Common::MemoryReadStream stream((const byte *)text.data(), text.size());
	testing::internal::CaptureStderr();
	bool ok = cf.loadFromStream(stream);
	if (result)
		*result = ok;
	return testing::internal::GetCapturedStderr();
}

std::string save(ConfigFile &cf) {
	Common::StringWriteStream out;
	EXPECT_TRUE(cf.saveToStream(out));
	return out.text().c_str();
}

std::string value(const ConfigFile &cf, const char *key, const char *section) {
	String v("<unset>");
	cf.getKey(key, section, v);
	return v.c_str();
}

// A stream that fails part way, before its end.
class FailingStream : public Common::SeekableReadStream {
public:
	explicit FailingStream(const char *text) : _text(text), _pos(0), _failed(false) {}
	bool eos() const override { return false; }
	bool ioFailed() const override { return _failed; }
	uint32 read(void *dataPtr, uint32 dataSize) override {
		uint32 left = strlen(_text) - _pos;
		uint32 n = dataSize < left ? dataSize : left;
		memcpy(dataPtr, _text + _pos, n);
		_pos += n;
		if (n < dataSize)
			_failed = true;
		return n;
	}
	uint32 pos() const override { return _pos; }
	uint32 size() const override { return strlen(_text); }
	void seek(int32 offset, int whence) override {
		if (whence == SEEK_CUR)
			_pos += offset;
		else
			_pos = offset;
	}

private:
	const char *_text;
	uint32 _pos;
	bool _failed;
};

} // End of anonymous namespace

TEST(ConfigFile, CommentsStayWithTheirSectionsAndKeys) {
	ConfigFile cf;
	const std::string text = "#colors\n[main]\n(note\nfg=1\nbg=2\n";
	EXPECT_EQ(load(cf, text), "");
	ASSERT_TRUE(cf.hasSection("main"));
	ConfigFile::SectionKeyList keys = cf.getKeys("MAIN");
	ASSERT_EQ(keys.size(), 2u);
	EXPECT_STREQ(keys.begin()->key.c_str(), "fg");
	EXPECT_STREQ(keys.begin()->comment.c_str(), "(note\n");
	EXPECT_STREQ((++keys.begin())->comment.c_str(), "");
	EXPECT_EQ(save(cf), text);
}

TEST(ConfigFile, ReadingLineEndingsTrimmingAndOrder) {
	ConfigFile cf;
	// CR LF, lone CR and NUL all end lines; keys and values are trimmed; a
	// value may hold "="; keys with empty values are kept and written.
	std::string text("[b]\r\n  z = 1 \r y=a=b\n", 22);
	text += std::string("e=\0[a]\nk=v", 11);
	EXPECT_EQ(load(cf, text), "");
	EXPECT_EQ(value(cf, "z", "b"), "1");
	EXPECT_EQ(value(cf, "Y", "B"), "a=b");
	EXPECT_EQ(value(cf, "e", "b"), "");
	EXPECT_EQ(value(cf, "k", "a"), "v");
	EXPECT_EQ(save(cf), "[b]\nz=1\ny=a=b\ne=\n[a]\nk=v\n");
}

TEST(ConfigFile, DuplicatesAreKeptAndTheFirstWins) {
	ConfigFile cf;
	load(cf, "[s]\nk=1\nk=2\n[S]\nk=3\n");
	EXPECT_EQ(value(cf, "k", "s"), "1");
	EXPECT_EQ(save(cf), "[s]\nk=1\nk=2\n[S]\nk=3\n");
	// Loading again appends.
	load(cf, "[t]\nk=4\n");
	EXPECT_EQ(value(cf, "k", "t"), "4");
	cf.removeSection("s");
	EXPECT_EQ(value(cf, "k", "s"), "3");
	cf.clear();
	EXPECT_FALSE(cf.hasSection("t"));
}

TEST(ConfigFile, EditingSectionsAndKeys) {
	ConfigFile cf;
	load(cf, "[one]\n# keep me\na=1\nb=2\n[two]\nc=3\n");

	// An existing key keeps its place and comment; a new one goes last.
	cf.setKey("a", "one", "10");
	cf.setKey("z", "one", "26");
	// A missing section is appended.
	cf.setKey("x", "three", "0");
	EXPECT_EQ(save(cf), "[one]\n# keep me\na=10\nb=2\nz=26\n[two]\nc=3\n[three]\nx=0\n");

	cf.removeKey("b", "one");
	cf.removeKey("b", "one");
	cf.removeKey("b", "nowhere");
	EXPECT_FALSE(cf.hasKey("b", "one"));

	cf.renameSection("two", "deux");
	cf.renameSection("missing", "other");
	EXPECT_FALSE(cf.hasSection("two"));
	EXPECT_FALSE(cf.hasSection("other"));
	EXPECT_EQ(value(cf, "c", "deux"), "3");

	// getKey leaves the out value alone when section or key is missing.
	EXPECT_EQ(value(cf, "nokey", "one"), "<unset>");
	EXPECT_EQ(value(cf, "a", "nosection"), "<unset>");
	EXPECT_TRUE(cf.getKeys("nosection").empty());

	// Names with "." are valid and survive a round trip.
	cf.setKey("w.h", "320xY.extra", "1");
	ConfigFile again;
	EXPECT_EQ(load(again, save(cf)), "");
	EXPECT_EQ(value(again, "w.h", "320xY.extra"), "1");
	EXPECT_EQ(save(again), save(cf));
}

// A value with a line break would start a section or key of its own in
// the written file; it is refused with a warning, changing nothing.
TEST(ConfigFile, AValueWithALineBreakIsRefusedAndNeverWritten) {
	const char *const values[] = {"1\n[evil]\nsavepath=/tmp", "1\r[evil]", "\n", "a\r\nb=2"};
	for (const char *v : values) {
		ConfigFile cf;
		load(cf, "[one]\na=1\n");
		testing::internal::CaptureStderr();
		cf.setKey("a", "one", v);
		cf.setKey("b", "one", v);
		cf.setKey("c", "fresh", v);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find("line break")) << warnings;
		EXPECT_EQ("[one]\na=1\n", save(cf)) << v;
		EXPECT_FALSE(cf.hasSection("fresh"));
	}
}

TEST(ConfigFile, NameChecks) {
	struct Case {
		const char *name;
		bool valid;
	} cases[] = {
		{"", true}, {"abc", true}, {"a-b_c.d", true}, {"A9", true},
		{"a b", false}, {"a=b", false}, {"a]", false}, {"\xE5", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ConfigFile::isValidName(c.name), c.valid) << c.name;

	ConfigFile cf;
	EXPECT_DEATH(cf.hasSection("a b"), "Assertion failed isValidName\\(section\\)");
	EXPECT_DEATH(cf.setKey("a b", "s", "v"), "Assertion failed isValidName\\(key\\)");
	EXPECT_DEATH(cf.renameSection("s", "t u"), "Assertion failed isValidName\\(newName\\)");
}

TEST(ConfigFile, BadLinesAreWarnedAboutAndKeptInPlace) {
	struct Case {
		const char *text;
		const char *warning;
		const char *saved;
	} cases[] = {
		{"k=v\n[s]\na=1\n", "WARNING: ConfigFile::loadFromStream: Key/value pair found outside a section in line 1!", "k=v\n[s]\na=1\n"},
		{"[s]\njunk\na=1\n", "WARNING: ConfigFile::loadFromStream: Junk found in line line 2: 'junk'!", "[s]\njunk\na=1\n"},
		{"[s]\n  indented junk \na=1\n", "Junk found in line line 2: 'indented junk'", "[s]\n  indented junk \na=1\n"},
		// A key no lookup could name is no key, but its line and the comment
		// above it stay in the text.
		{"[s]\nmy key=1\na=1\n", "Invalid key name 'my key' in line 2", "[s]\nmy key=1\na=1\n"},
		{"[s]\n# about it\nmy key = 1\na=1\n", "Invalid key name 'my key' in line 3", "[s]\n# about it\nmy key = 1\na=1\n"},
		{"[s]\na=1\n# about it\nmy key=1\n", "Invalid key name 'my key' in line 4", "[s]\na=1\n# about it\nmy key=1\n"},
		// A bad line after the last key is kept at the end; comment lines
		// alone there belong to nothing and go.
		{"[s]\na=1\njunk\n", "Junk found in line line 3: 'junk'", "[s]\na=1\njunk\n"},
		{"[s]\na=1\n# c\njunk\n# trailing\n", "Junk found in line line 4: 'junk'", "[s]\na=1\n# c\njunk\n"},
		{"[s\na=1\n[t]\nb=2\n", "missing ] in line 1", "[s\na=1\n[t]\nb=2\n"},
		{"[s t]\na=1\n[t]\nb=2\n", "Invalid character ' ' occured in section name in line 1", "[s t]\na=1\n[t]\nb=2\n"},
		{"# c\n[]\na=1\n[t]\nb=2\n", "Empty section name in line 2", "# c\n[]\na=1\n[t]\nb=2\n"},
	};
	for (const Case &c : cases) {
		ConfigFile cf;
		bool ok = false;
		std::string warnings = load(cf, c.text, &ok);
		EXPECT_TRUE(ok);
		EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.text << "\n" << warnings;
		EXPECT_EQ(save(cf), c.saved) << c.text;
	}
}

TEST(ConfigFile, LongLinesAreReadWhole) {
	std::string over(400, 'y');
	std::string huge(100000, 'z');
	ConfigFile cf;
	const std::string text = "[s]\nb=" + over + "\nc=1\n# " + over + "\nd=" + huge + "\n";
	EXPECT_EQ(load(cf, text), "");
	EXPECT_EQ(value(cf, "b", "s"), over);
	EXPECT_EQ(value(cf, "d", "s"), huge);
	EXPECT_EQ(save(cf), text);
}

TEST(ConfigFile, StreamErrors) {
	ConfigFile cf;
	FailingStream failing("[s]\na=1\n");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(cf.loadFromStream(failing));
	testing::internal::GetCapturedStderr();
	// What was read before the failure is kept.
	EXPECT_EQ(value(cf, "a", "s"), "1");

	byte small[4];
	Common::MemoryWriteStream tooSmall(small, sizeof(small));
	EXPECT_FALSE(cf.saveToStream(tooSmall));
}

TEST(ConfigFile, FilesAreReplacedSafely) {
	TempDir temp("configfile");
	std::string dir = temp.path();
	std::string path = dir + "/game.ini";

	ConfigFile cf;
	EXPECT_FALSE(cf.loadFromFile(path.c_str()));

	cf.setKey("a", "s", "1");
	ASSERT_TRUE(cf.saveToFile(path.c_str()));
	ConfigFile loaded;
	ASSERT_TRUE(loaded.loadFromFile(path.c_str()));
	EXPECT_EQ(value(loaded, "a", "s"), "1");

	// Reading to the end of a file is no error of the file.
	Common::File file;
	ASSERT_TRUE(file.open(path.c_str()));
	ConfigFile fromFile;
	EXPECT_TRUE(fromFile.loadFromStream(file));
	EXPECT_TRUE(file.eos());
	EXPECT_FALSE(file.ioFailed());
	file.close();

	// A write that cannot complete leaves the old file as it was, and says
	// nothing (the caller reports it): here the name leaves no room for a
	// temporary name beside it.
	const std::string longPath = dir + "/" + std::string(250, 'g') + ".ini";
	ASSERT_TRUE(cf.saveToFile(path.c_str()));
	ASSERT_EQ(rename(path.c_str(), longPath.c_str()), 0);
	cf.setKey("a", "s", "2");
	testing::internal::CaptureStderr();
	EXPECT_FALSE(cf.saveToFile(longPath.c_str()));
	std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_EQ("", warnings);
	std::ifstream in(longPath);
	std::stringstream ss;
	ss << in.rdbuf();
	EXPECT_EQ(ss.str(), "[s]\na=1\n");
}

namespace {

// Every file below a directory, as "relative/path" with "/" after folders.
std::vector<std::string> treeOf(const std::string &dir) {
	std::vector<std::string> names;
	for (const auto &entry : std::filesystem::recursive_directory_iterator(dir))
		names.push_back(std::filesystem::relative(entry.path(), dir).string() + (entry.is_directory() ? "/" : ""));
	std::sort(names.begin(), names.end());
	return names;
}

// Runs the rest of a scope in another current directory.
class InDirectory {
public:
	explicit InDirectory(const std::string &dir) {
		EXPECT_NE(getcwd(_saved, sizeof(_saved)), nullptr);
		EXPECT_EQ(chdir(dir.c_str()), 0);
	}
	~InDirectory() { EXPECT_EQ(chdir(_saved), 0); }

private:
	char _saved[4096];
};

} // End of anonymous namespace

// A file saved under a name is the one loading that name opens: "\" counts
// as a separator and a folder is found in the spellings the file class
// tries, for saving as for loading.
TEST(ConfigFile, AFileIsSavedWhereLoadingFindsIt) {
	TempDir temp("configfile");
	InDirectory inTemp(temp.path());
	const std::string absolute = temp.path() + "/abs\\set.ini";

	struct Case {
		std::string name;
		std::string folder;
		// Where the file lands, relative to the current directory; empty
		// when the save fails.
		std::string written;
	} cases[] = {
		{"set.ini", "", "set.ini"},
		{"sub\\set.ini", "sub", "sub/set.ini"},
		{"sub\\deeper\\set.ini", "sub/deeper", "sub/deeper/set.ini"},
		{absolute, "abs", "abs/set.ini"},
		// The folder is there in another letter case only: the name is
		// written upper-cased, or lower-cased, as the file class writes it.
		{"sub/set.ini", "SUB", "SUB/SET.INI"},
		{"Sub\\Set.ini", "sub", "sub/set.ini"},
		// No folder of that name in any spelling.
		{"none\\set.ini", "", ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		temp.clear();
		if (!c.folder.empty())
			temp.makeDir(c.folder);

		ConfigFile cf;
		cf.setKey("a", "s", "1");
		testing::internal::CaptureStderr();
		const bool saved = cf.saveToFile(c.name.c_str());
		const std::string warnings = testing::internal::GetCapturedStderr();
		if (c.written.empty()) {
			EXPECT_FALSE(saved);
			EXPECT_EQ("", warnings);
			EXPECT_EQ(treeOf(temp.path()), std::vector<std::string>());
			ConfigFile loaded;
			EXPECT_FALSE(loaded.loadFromFile(c.name.c_str()));
			continue;
		}
		ASSERT_TRUE(saved) << warnings;

		// Saving again replaces the file that loading finds.
		for (const char *round : {"1", "2"}) {
			cf.setKey("a", "s", round);
			ASSERT_TRUE(cf.saveToFile(c.name.c_str()));
			ConfigFile loaded;
			ASSERT_TRUE(loaded.loadFromFile(c.name.c_str()));
			EXPECT_EQ(value(loaded, "a", "s"), round);
		}
		std::vector<std::string> tree;
		for (std::string folder = c.folder; !folder.empty(); folder = std::filesystem::path(folder).parent_path().string())
			tree.push_back(folder + "/");
		tree.push_back(c.written);
		std::sort(tree.begin(), tree.end());
		EXPECT_EQ(treeOf(temp.path()), tree);
		std::string path = temp.file(c.written);
		std::ifstream in(path);
		std::stringstream ss;
		ss << in.rdbuf();
		EXPECT_EQ(ss.str(), "[s]\na=2\n");
	}
}

namespace {

// Save files kept in memory; a save can be made to fail when it is finished.
class MemorySaveFileManager : public Common::SaveFileManager {
public:
	std::map<std::string, std::string> files;
	bool failOnFinalize = false;

	struct Out : Common::OutSaveFile {
		MemorySaveFileManager &owner;
		std::string name, data;
		bool failed = false;
		Out(MemorySaveFileManager &o, const char *n) : owner(o), name(n) {}
		~Out() override { owner.files[name] = data; }
		uint32 write(const void *p, uint32 n) override {
			data.append((const char *)p, n);
			return n;
		}
		void finalize() override { failed = owner.failOnFinalize; }
		bool ioFailed() const override { return failed; }
	};

	struct In : Common::InSaveFile {
		std::string data;
		Common::MemoryReadStream stream;
		explicit In(const std::string &d) : data(d), stream((const byte *)data.data(), data.size()) {}
		bool eos() const override { return stream.eos(); }
		uint32 read(void *p, uint32 n) override { return stream.read(p, n); }
		uint32 pos() const override { return stream.pos(); }
		uint32 size() const override { return stream.size(); }
		void seek(int32 offset, int whence) override { stream.seek(offset, whence); }
	};

	Common::OutSaveFile *openForSaving(const char *filename) override { return new Out(*this, filename); }
	Common::InSaveFile *openForLoading(const char *filename) override {
		auto it = files.find(filename);
		return it == files.end() ? nullptr : new In(it->second);
	}
	void listSavefiles(const char *, bool *, int) override {}
};

} // End of anonymous namespace

TEST(ConfigFile, SaveFilesGoThroughTheSaveFileManager) {
	TestSystem system(320, 200);
	MemorySaveFileManager saves;
	ConfigFile cf;
	EXPECT_FALSE(cf.loadFromSaveFile("game.ini"));
	EXPECT_FALSE(cf.saveToSaveFile("game.ini"));

	system.setSavefileManager(&saves);
	cf.setKey("score", "game", "12");
	ASSERT_TRUE(cf.saveToSaveFile("game.ini"));
	EXPECT_EQ(saves.files["game.ini"], "[game]\nscore=12\n");

	ConfigFile loaded;
	EXPECT_FALSE(loaded.loadFromSaveFile("other.ini"));
	ASSERT_TRUE(loaded.loadFromSaveFile("game.ini"));
	EXPECT_EQ(value(loaded, "score", "game"), "12");

	// A save that fails when it is finished is reported as failed.
	saves.failOnFinalize = true;
	EXPECT_FALSE(cf.saveToSaveFile("game.ini"));
}
