#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <linux/capability.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "common/config-manager.h"
#include "test/support/temp_dir.h"

using Common::ConfigManager;
using Common::String;

namespace {

ConfigManager &confMan() {
	return ConfigManager::instance();
}

// A fresh directory per test, removed with everything in it afterwards.
class ConfigFileTest : public ::testing::Test {
protected:
	void SetUp() override {
		_path = _dir + "/test.ini";
	}

	void writeFile(const std::string &text) {
		std::ofstream out(_path, std::ios::binary);
		out << text;
	}

	std::string readFile(const std::string &path) {
		std::ifstream in(path, std::ios::binary);
		std::stringstream ss;
		ss << in.rdbuf();
		return ss.str();
	}

	// Loads the file, returning what went to standard error (the warnings).
	std::string load() {
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		confMan().loadConfigFile(_path.c_str());
		testing::internal::GetCapturedStdout();
		return testing::internal::GetCapturedStderr();
	}

	std::string write() {
		testing::internal::CaptureStderr();
		confMan().writeConfigFile();
		return testing::internal::GetCapturedStderr();
	}

	// The names in a directory, sorted.
	static std::vector<std::string> filesIn(const std::string &dir) {
		std::vector<std::string> names;
		DIR *d = opendir(dir.c_str());
		if (!d)
			return names;
		while (struct dirent *e = readdir(d)) {
			if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
				names.push_back(e->d_name);
		}
		closedir(d);
		std::sort(names.begin(), names.end());
		return names;
	}

	TempDir _temp{ "confman" };
	std::string _dir = _temp.path();
	std::string _path;
};

std::string get(const char *key, const String &domain = String()) {
	return confMan().get(key, domain).c_str();
}

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// Domains and lookup

class ConfigManagerTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Loading a file that does not exist empties every domain but the
		// defaults.
		testing::internal::CaptureStdout();
		confMan().loadConfigFile("/nonexistent/zz_none.ini");
		testing::internal::GetCapturedStdout();
		confMan().setActiveDomain("");
	}
};

TEST_F(ConfigManagerTest, LookupOrderTransientGameApplicationDefaults) {
	confMan().registerDefault("music_volume", 50);
	EXPECT_EQ(get("music_volume"), "50");

	confMan().set("music_volume", "192", ConfigManager::kApplicationDomain);
	EXPECT_EQ(get("music_volume"), "192");

	confMan().setActiveDomain("monkey");
	confMan().set("music_volume", "150", "monkey");
	EXPECT_EQ(get("music_volume"), "150");

	confMan().set("music_volume", "100", ConfigManager::kTransientDomain);
	EXPECT_EQ(get("music_volume"), "100");

	// A plain set goes to the active game domain and drops the transient
	// value, so the new value shows at once.
	confMan().set("music_volume", "80");
	EXPECT_EQ(get("music_volume"), "80");
	EXPECT_FALSE(confMan().hasKey("music_volume", ConfigManager::kTransientDomain));
	EXPECT_EQ(get("music_volume", "monkey"), "80");
	EXPECT_EQ(get("music_volume", ConfigManager::kApplicationDomain), "192");

	// Without an active domain a plain set goes to the application domain.
	confMan().setActiveDomain("");
	EXPECT_EQ(confMan().getActiveDomain(), nullptr);
	confMan().set("music_volume", "60");
	EXPECT_EQ(get("music_volume"), "60");
	EXPECT_EQ(get("music_volume", "monkey"), "80");
}

TEST_F(ConfigManagerTest, DefaultsCountForGetButNotForHasKey) {
	confMan().registerDefault("zz_only_default", "dflt");
	confMan().registerDefault("zz_bool_default", true);
	EXPECT_EQ(get("zz_only_default"), "dflt");
	EXPECT_EQ(get("zz_bool_default"), "true");
	EXPECT_FALSE(confMan().hasKey("zz_only_default"));

	// A named domain without the key gives the default, not the global value.
	confMan().set("zz_only_default", "global", ConfigManager::kApplicationDomain);
	confMan().addGameDomain("target");
	EXPECT_EQ(get("zz_only_default", "target"), "dflt");
	EXPECT_FALSE(confMan().hasKey("zz_only_default", "target"));
	EXPECT_TRUE(confMan().hasKey("zz_only_default"));

	EXPECT_EQ(get("zz_unknown_key"), "");
	EXPECT_FALSE(confMan().hasKey("zz_unknown_key", "no_such_domain"));
}

TEST_F(ConfigManagerTest, IntegerAndBooleanValues) {
	struct IntCase {
		const char *value;
		int expected;
	} ints[] = {
		{"0x10", 16}, {"010", 8}, {"12abc", 12}, {"", 0}, {"  -7", -7}, {"+3", 3},
		{"99999999999", 2147483647}, {"-99999999999", -2147483647 - 1},
	};
	for (const IntCase &c : ints) {
		confMan().set("zz_int", c.value, ConfigManager::kApplicationDomain);
		EXPECT_EQ(confMan().getInt("zz_int"), c.expected) << "'" << c.value << "'";
	}
	confMan().set("zz_int", 42, ConfigManager::kApplicationDomain);
	EXPECT_EQ(get("zz_int"), "42");
	EXPECT_EQ(confMan().getInt("zz_int", ConfigManager::kApplicationDomain), 42);

	struct BoolCase {
		const char *value;
		bool expected;
	} bools[] = {
		{"true", true}, {"yes", true}, {"1", true}, {"false", false}, {"no", false}, {"0", false},
	};
	for (const BoolCase &c : bools) {
		confMan().set("zz_bool", c.value, ConfigManager::kApplicationDomain);
		EXPECT_EQ(confMan().getBool("zz_bool"), c.expected) << c.value;
	}
	confMan().set("zz_bool", false, ConfigManager::kApplicationDomain);
	EXPECT_EQ(get("zz_bool"), "false");
}

TEST_F(ConfigManagerTest, UnreadableValuesAndMissingDomainsAreFatal) {
	confMan().set("zz_int", "abc", ConfigManager::kApplicationDomain);
	EXPECT_DEATH(confMan().getInt("zz_int"), "ConfigManager::getInt\\(zz_int,\\): 'abc' is not a valid integer!");
	confMan().set("zz_bool", "TRUE", ConfigManager::kApplicationDomain);
	EXPECT_DEATH(confMan().getBool("zz_bool"), "ConfigManager::getBool\\(zz_bool,\\): 'TRUE' is not a valid bool!");
	EXPECT_DEATH(confMan().getBool("zz_never_set"), "'' is not a valid bool");

	EXPECT_DEATH(confMan().get("k", "nodomain"), "ConfigManager::get\\(k,nodomain\\) called on non-existent domain");
	EXPECT_DEATH(confMan().set("k", "v", "nodomain"), "ConfigManager::set\\(k,v,nodomain\\) called on non-existent domain");
	EXPECT_DEATH(confMan().removeKey("k", "nodomain"), "ConfigManager::removeKey\\(k, nodomain\\) called on non-existent domain");
	EXPECT_DEATH(confMan().addGameDomain("bad name"), "Assertion failed");
}

TEST_F(ConfigManagerTest, DomainNames) {
	struct Case {
		const char *name;
		bool valid;
	} cases[] = {
		{"monkey", true}, {"monkey-vga_2", true}, {"", true},
		{"mon key", false}, {"a.b", false}, {"a/b", false}, {"\xE5", false},
	};
	for (const Case &c : cases)
		EXPECT_EQ(ConfigManager::isValidDomainName(c.name), c.valid) << c.name;

	// The special names match exactly; other spellings are game domains.
	EXPECT_EQ(confMan().getDomain("__TRANSIENT"), confMan().getDomain(ConfigManager::kTransientDomain));
	EXPECT_EQ(confMan().getDomain("__transient"), nullptr);
	ConfigManager::Domain *lower = confMan().addGameDomain("__transient");
	EXPECT_EQ(confMan().getDomain("__transient"), lower);
	EXPECT_NE(lower, confMan().getDomain("__TRANSIENT"));

	// Game domains ignore letter case.
	confMan().addGameDomain("monkey");
	EXPECT_TRUE(confMan().hasGameDomain("Monkey"));
	EXPECT_FALSE(confMan().hasGameDomain("mon key"));
	EXPECT_EQ(confMan().getDomain("MONKEY"), confMan().getDomain("monkey"));

	confMan().removeGameDomain("MONKEY");
	EXPECT_FALSE(confMan().hasGameDomain("monkey"));
	confMan().removeGameDomain("monkey");  // missing: nothing happens

	// Activating a missing domain creates it.
	confMan().setActiveDomain("fresh");
	EXPECT_TRUE(confMan().hasGameDomain("fresh"));
	EXPECT_EQ(confMan().getActiveDomainName(), String("fresh"));
	EXPECT_EQ(confMan().getActiveDomain(), confMan().getDomain("fresh"));
}

TEST_F(ConfigManagerTest, RemovingAKeyAndComments) {
	ConfigManager::Domain *d = confMan().addGameDomain("g");
	confMan().set("a", "1", "g");
	confMan().removeKey("a", "g");
	confMan().removeKey("a", "g");
	EXPECT_FALSE(confMan().hasKey("a", "g"));

	EXPECT_FALSE(d->hasKVComment("a"));
	EXPECT_EQ(d->getKVComment("a"), String(""));
	d->setKVComment("a", "# note\n");
	EXPECT_TRUE(d->hasKVComment("A"));
	d->setDomainComment("# dom\n");
	EXPECT_EQ(d->getDomainComment(), String("# dom\n"));
	EXPECT_EQ(d->get("missing"), String(""));
}

TEST_F(ConfigManagerTest, RenamingMovesKeysButNotComments) {
	ConfigManager::Domain *oldDom = confMan().addGameDomain("old");
	confMan().set("path", "/games/old", "old");
	confMan().set("music_volume", "10", "old");
	oldDom->setKVComment("path", "# where\n");
	confMan().addGameDomain("new");
	confMan().set("music_volume", "99", "new");
	confMan().set("subtitles", "true", "new");

	confMan().setActiveDomain("old");
	confMan().renameGameDomain("old", "new");
	EXPECT_FALSE(confMan().hasGameDomain("old"));
	EXPECT_EQ(get("path", "new"), "/games/old");
	EXPECT_EQ(get("music_volume", "new"), "10");
	EXPECT_EQ(get("subtitles", "new"), "true");
	EXPECT_FALSE(confMan().getDomain("new")->hasKVComment("path"));
	// The active selection follows the domain instead of pointing at freed
	// memory.
	EXPECT_EQ(confMan().getActiveDomainName(), String("new"));
	EXPECT_EQ(get("path"), "/games/old");

	// A rename that changes only the letter case keeps the domain whole.
	confMan().renameGameDomain("new", "NEW");
	EXPECT_TRUE(confMan().hasGameDomain("new"));
	EXPECT_EQ(get("path", "NEW"), "/games/old");
	confMan().renameGameDomain("NEW", "NEW");
	EXPECT_EQ(get("subtitles", "new"), "true");

	// Removing the active domain leaves none active.
	confMan().removeGameDomain("new");
	EXPECT_EQ(confMan().getActiveDomain(), nullptr);
	EXPECT_EQ(get("path"), "");
}

// ---------------------------------------------------------------------------
// The configuration file

TEST_F(ConfigFileTest, ReadingSplitsTrimsAndKeepsComments) {
	writeFile("#Global\n"
	          "[zivezez]\n"
	          "  music_volume =  192  \n"
	          "a=b=c\n"
	          "\n"
	          "# about the key\n"
	          "\n"
	          "key with blanks = v\r\n"
	          "[monkey]\r"
	          "path=/games/monkey\n"
	          "# trailing comment\n");
	EXPECT_EQ(load(), "");
	EXPECT_EQ(get("music_volume", "zivezez"), "192");
	EXPECT_EQ(get("a", "zivezez"), "b=c");
	EXPECT_EQ(get("key with blanks", "zivezez"), "v");
	EXPECT_EQ(get("path", "monkey"), "/games/monkey");

	const ConfigManager::Domain *app = confMan().getDomain("zivezez");
	EXPECT_EQ(app->getDomainComment(), String("#Global\n"));
	// Blank lines between a comment and its key do not break the link.
	EXPECT_EQ(app->getKVComment("key with blanks"), String("# about the key\n"));
	EXPECT_EQ(confMan().getActiveDomain(), nullptr);
}

TEST_F(ConfigFileTest, RoundTripKeepsCommentsAndDomainOrder) {
	writeFile("#Global\n"
	          "[zivezez]\n"
	          "gfx_mode=2x\n"
	          "# second target\n"
	          "[zeta]\n"
	          "# its path\n"
	          "path=/z\n"
	          "[alpha]\n"
	          "path=/a\n"
	          "# lost at the end\n");
	load();
	EXPECT_EQ(write(), "");
	EXPECT_EQ(readFile(_path),
	          "#Global\n[zivezez]\ngfx_mode=2x\n\n"
	          "# second target\n[zeta]\n# its path\npath=/z\n\n"
	          "[alpha]\npath=/a\n\n");

	// Reading what was written gives the same text again.
	load();
	write();
	EXPECT_EQ(readFile(_path),
	          "#Global\n[zivezez]\ngfx_mode=2x\n\n"
	          "# second target\n[zeta]\n# its path\npath=/z\n\n"
	          "[alpha]\npath=/a\n\n");
}

// Comments given to domains and keys after the load are written as they
// were given, in place of the ones the file had.
TEST_F(ConfigFileTest, CommentsSetAfterTheLoadAreWritten) {
	writeFile("#Global\n[zivezez]\n# old key comment\ngfx_mode=2x\n\n# old target comment\n[zeta]\npath=/z\n\n");
	ASSERT_EQ(load(), "");
	confMan().getDomain(ConfigManager::kApplicationDomain)->setDomainComment("# new global\n");
	confMan().getDomain(ConfigManager::kApplicationDomain)->setKVComment("gfx_mode", "# new key comment\n");
	confMan().getDomain("zeta")->setDomainComment("");
	confMan().getDomain("zeta")->setKVComment("path", "# where it is\n");
	EXPECT_EQ(write(), "");
	EXPECT_EQ(readFile(_path),
	          "# new global\n[zivezez]\n# new key comment\ngfx_mode=2x\n\n"
	          "[zeta]\n# where it is\npath=/z\n\n");
	EXPECT_EQ(std::string(confMan().getDomain(ConfigManager::kApplicationDomain)->getDomainComment().c_str()), "# new global\n");
}

TEST_F(ConfigFileTest, OnlyTheExactApplicationNameOpensTheApplicationDomain) {
	// Another spelling of the program's name is a target of its own: its keys
	// stay out of the global settings and it keeps its place and spelling.
	writeFile("[Zivezez]\n"
	          "gfx_mode=3x\n"
	          "[zivezez]\n"
	          "gfx_mode=2x\n");
	load();
	EXPECT_EQ(get("gfx_mode", "zivezez"), "2x");
	EXPECT_EQ(get("gfx_mode", "Zivezez"), "3x");
	EXPECT_TRUE(confMan().hasGameDomain("ZIVEZEZ"));
	EXPECT_NE(confMan().getDomain("Zivezez"), confMan().getDomain(ConfigManager::kApplicationDomain));
	EXPECT_EQ(write(), "");
	EXPECT_EQ(readFile(_path), "[Zivezez]\ngfx_mode=3x\n\n[zivezez]\ngfx_mode=2x\n\n");
}

TEST_F(ConfigFileTest, KeysThatLookLikeCommentsOrHeadersSurvive) {
	// Indented, these lines are keys; written flush left they would turn
	// into a comment and a broken header.
	writeFile("[zivezez]\n  #x=1\n  [y=2\n");
	load();
	EXPECT_EQ(get("#x", "zivezez"), "1");
	EXPECT_EQ(write(), "");
	EXPECT_EQ(load(), "");
	EXPECT_EQ(get("#x", "zivezez"), "1");
	EXPECT_EQ(get("[y", "zivezez"), "2");
}

// A value or key with a line break (a game folder named so, a game's
// script) would add a domain and keys of its own choosing when the file is
// read again; it is refused where it is set and the file keeps its lines.
TEST_F(ConfigFileTest, ALineBreakInASettingIsRefusedAndNeverWritten) {
	struct Case {
		const char *key;
		const char *value;
	} cases[] = {
		{"path", "/games/x\n[evil]\nsavepath=/tmp"},
		{"path", "/games/x\r[evil]"},
		{"path", "\r\n"},
		{"a\n[evil]\nsavepath", "/tmp"},
	};
	for (const Case &c : cases) {
		writeFile("[game]\npath=/g\n");
		load();
		testing::internal::CaptureStderr();
		confMan().set(c.key, c.value, "game");
		confMan().setActiveDomain("game");
		confMan().set(c.key, c.value);
		confMan().set(c.key, c.value, ConfigManager::kApplicationDomain);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find("line break")) << warnings;
		EXPECT_EQ(get("path", "game"), "/g");
		EXPECT_FALSE(confMan().hasGameDomain("evil"));
		// Stored past set, straight into a domain, it is still not written;
		// nor is it from the transient domain, which takes it as given.
		(*confMan().getDomain("game"))[(std::string(c.key) + "2").c_str()] = c.value;
		confMan().set(c.key, c.value, ConfigManager::kTransientDomain);
		EXPECT_EQ(confMan().get(c.key, ConfigManager::kTransientDomain), c.value);
		EXPECT_EQ(write(), "");
		EXPECT_EQ(readFile(_path), "[game]\npath=/g\n\n") << c.key;
		EXPECT_EQ(load(), "");
		EXPECT_FALSE(confMan().hasGameDomain("evil"));
		EXPECT_FALSE(confMan().hasKey("savepath", ConfigManager::kApplicationDomain));
		confMan().getDomain(ConfigManager::kTransientDomain)->erase(c.key);
		confMan().setActiveDomain("");
	}
}

// A key the reader would take for another (it trims the blanks at the ends
// and splits at the first "=") is refused too: "savepath=/tmp" as a key
// would set savepath when the file is read again.
TEST_F(ConfigFileTest, AKeyThatReadsBackAsAnotherIsRefused) {
	const char *const keys[] = {"savepath=/tmp", "savepath ", " savepath", "\tsavepath", "a=b"};
	for (const char *key : keys) {
		writeFile("[game]\npath=/g\n");
		load();
		testing::internal::CaptureStderr();
		confMan().set(key, "1", "game");
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find("would read back as another")) << warnings;
		(*confMan().getDomain("game"))[key] = "2";
		EXPECT_EQ(write(), "");
		EXPECT_EQ(readFile(_path), "[game]\npath=/g\n\n") << key;
		EXPECT_EQ(load(), "");
		EXPECT_FALSE(confMan().hasKey("savepath", "game")) << key;
	}
	// Blanks inside a key are kept, as the reader keeps them.
	confMan().set("two words", "x", "game");
	EXPECT_EQ(write(), "");
	EXPECT_EQ(load(), "");
	EXPECT_EQ(get("two words", "game"), "x");
}

TEST_F(ConfigFileTest, NewTargetsComeLastAndTheApplicationDomainBeforeThem) {
	writeFile("[zeta]\npath=/z\n");
	load();
	confMan().set("path", "/new", ConfigManager::kApplicationDomain);
	confMan().addGameDomain("added");
	confMan().set("path", "/added", "added");
	write();
	EXPECT_EQ(readFile(_path), "[zeta]\npath=/z\n\n[zivezez]\npath=/new\n\n[added]\npath=/added\n\n");
}

TEST_F(ConfigFileTest, EmptyValuesAndEmptyDomains) {
	writeFile("# gone\n[gone]\nk=1\n# kept\n[blank]\nk=2\n[zivezez]\nx=1\n");
	load();
	confMan().removeKey("k", "gone");
	confMan().set("k", "", "blank");
	// An activated domain without keys is not written.
	confMan().setActiveDomain("unused");
	write();
	EXPECT_EQ(readFile(_path), "# kept\n[blank]\n\n[zivezez]\nx=1\n\n");
}

// The file cannot show everything the settings hold: a key set to the empty
// value and a target without keys are left out, and the blanks around a
// value are trimmed when it is read. A later write, with nothing changed
// since, writes the same text and leaves the settings as they were.
TEST_F(ConfigFileTest, LaterWritesKeepWhatTheFileCannotShow) {
	writeFile("# kept\n[blank]\nk=2\n[zivezez]\nx=1\n");
	load();
	confMan().set("k", "", "blank");
	confMan().set("y", "", ConfigManager::kApplicationDomain);
	// A target added and given no setting yet is not written either.
	confMan().addGameDomain("fresh");
	confMan().set("padded", " both ", ConfigManager::kApplicationDomain);
	std::string expected;
	for (int pass = 1; pass <= 3; ++pass) {
		write();
		if (pass == 1) {
			expected = readFile(_path);
			EXPECT_EQ(expected.find("# kept\n[blank]\n\n[zivezez]\n"), 0u) << expected;
			EXPECT_NE(expected.find("\nx=1\n"), std::string::npos) << expected;
			EXPECT_NE(expected.find("\npadded= both \n"), std::string::npos) << expected;
		}
		EXPECT_EQ(readFile(_path), expected) << "write " << pass;
		EXPECT_EQ(get("padded", ConfigManager::kApplicationDomain), " both ") << "write " << pass;
		EXPECT_TRUE(confMan().hasGameDomain("blank")) << "write " << pass;
		EXPECT_TRUE(confMan().hasGameDomain("fresh")) << "write " << pass;
		EXPECT_TRUE(confMan().hasKey("k", "blank")) << "write " << pass;
		EXPECT_TRUE(confMan().hasKey("y", ConfigManager::kApplicationDomain)) << "write " << pass;
	}
}

TEST_F(ConfigFileTest, RepeatedHeadersMergeAndAreWrittenOnce) {
	writeFile("[Game]\na=1\nb=1\n# later\n[GAME]\nb=2\n");
	load();
	EXPECT_EQ(get("a", "game"), "1");
	EXPECT_EQ(get("b", "game"), "2");
	EXPECT_EQ(confMan().getDomain("game")->getDomainComment(), String("# later\n"));
	write();
	std::string text = readFile(_path);
	EXPECT_EQ(text.find("[GAME]"), std::string::npos) << text;
	EXPECT_NE(text.find("# later\n[Game]\n"), std::string::npos) << text;
	EXPECT_NE(text.find("a=1\n"), std::string::npos);
	EXPECT_NE(text.find("b=2\n"), std::string::npos);
}

TEST_F(ConfigFileTest, SkippedLinesAreWarnedAboutAndWrittenBackInPlace) {
	const std::string longPath = "/games/" + std::string(293, 'p');
	writeFile("key=outside\n"
	          "[zivezez]\n"
	          "good=1\n"
	          "junk line\n"
	          "  # indented comment\n"
	          "path=" + longPath + "\n"
	          "[bad.name]\n"
	          "lost=1\n"
	          "[unclosed\n"
	          "[]\n"
	          "# about the game\n"
	          "[game]\n"
	          "path=/g\n"
	          "junk at the end\n"
	          "# a comment at the end belongs to nothing\n");
	std::string warnings = load();
	EXPECT_NE(warnings.find("WARNING: Config file buggy: Key/value pair found outside a domain in line 1!"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("WARNING: Config file buggy: Junk found in line line 4: 'junk line'!"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("Junk found in line line 5: '# indented comment'"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("Invalid character '.' occured in domain name in line 7"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("Key/value pair found outside a domain in line 8"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("missing ] in line 9"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("Empty domain name in line 10"), std::string::npos) << warnings;
	EXPECT_NE(warnings.find("Junk found in line line 14"), std::string::npos) << warnings;

	EXPECT_EQ(get("good", "zivezez"), "1");
	// A long line is a setting like a short one.
	EXPECT_EQ(get("path", "zivezez"), longPath);
	EXPECT_EQ(confMan().getDomain("zivezez")->size(), 2u);
	EXPECT_FALSE(confMan().hasKey("lost", "zivezez"));
	EXPECT_EQ(get("path", "game"), "/g");

	// Each skipped line comes back as it was, before the setting or header
	// that followed it; the keys of a domain may change their order.
	EXPECT_EQ(write(), "");
	const std::string written = readFile(_path);
	for (const std::string &piece : {
	         std::string("key=outside\n[zivezez]\n"),
	         "junk line\n  # indented comment\npath=" + longPath + "\n",
	         std::string("good=1\n"),
	         std::string("\n[bad.name]\nlost=1\n[unclosed\n[]\n# about the game\n[game]\npath=/g\n\njunk at the end\n"),
	     })
		EXPECT_NE(written.find(piece), std::string::npos) << piece << "\nin:\n" << written;
	EXPECT_EQ(written.find("a comment at the end"), std::string::npos) << written;

	// Read again, the file gives the same settings, the same warnings (in
	// lines moved by the blank line after each domain) and the same text.
	const auto count = [](const std::string &text) {
		size_t n = 0;
		for (size_t at = text.find("WARNING"); at != std::string::npos; at = text.find("WARNING", at + 1))
			++n;
		return n;
	};
	EXPECT_EQ(count(load()), count(warnings));
	EXPECT_EQ(get("path", "zivezez"), longPath);
	write();
	EXPECT_EQ(readFile(_path), written);
}

TEST_F(ConfigFileTest, SkippedLinesAtTheEndStayAheadOfNewDomains) {
	writeFile("[zivezez]\nx=1\n[broken\nk=v\n");
	load();
	confMan().addGameDomain("added");
	confMan().set("path", "/added", "added");
	write();
	EXPECT_EQ(readFile(_path), "[zivezez]\nx=1\n\n[broken\nk=v\n[added]\npath=/added\n\n");
	load();
	EXPECT_FALSE(confMan().hasKey("k", "added"));
}

TEST_F(ConfigFileTest, MissingFileIsCreatedByTheDefaultLoad) {
	char oldDir[4096];
	ASSERT_NE(getcwd(oldDir, sizeof(oldDir)), nullptr);
	ASSERT_EQ(chdir(_dir.c_str()), 0);

	testing::internal::CaptureStdout();
	confMan().loadDefaultConfigFile();
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(out, "Creating configuration file: zivezez.ini\nUsing configuration file: zivezez.ini\n");
	EXPECT_EQ(readFile(_dir + "/zivezez.ini"), "");

	confMan().set("gfx_mode", "2x", ConfigManager::kApplicationDomain);
	confMan().writeConfigFile();
	EXPECT_EQ(readFile(_dir + "/zivezez.ini"), "[zivezez]\ngfx_mode=2x\n\n");
	// No temporary file is left behind.
	EXPECT_EQ(filesIn(_dir), std::vector<std::string>{ "zivezez.ini" });

	ASSERT_EQ(chdir(oldDir), 0);
}

// A file named with "\" separators (the handheld's own form) is
// written where reading it looks, and read back from there.
TEST_F(ConfigFileTest, AFileNamedWithBackslashesIsWrittenWhereItIsRead) {
	char oldDir[4096];
	ASSERT_NE(getcwd(oldDir, sizeof(oldDir)), nullptr);
	ASSERT_EQ(chdir(_dir.c_str()), 0);
	ASSERT_EQ(mkdir("conf", 0700), 0);
	_path = "conf\\zz.ini";

	load();
	confMan().set("gfx_mode", "2x", ConfigManager::kApplicationDomain);
	EXPECT_EQ(write(), "");
	EXPECT_EQ(readFile(_dir + "/conf/zz.ini"), "[zivezez]\ngfx_mode=2x\n\n");

	load();
	EXPECT_EQ(get("gfx_mode"), "2x");
	confMan().set("gfx_mode", "3x", ConfigManager::kApplicationDomain);
	EXPECT_EQ(write(), "");
	EXPECT_EQ(readFile(_dir + "/conf/zz.ini"), "[zivezez]\ngfx_mode=3x\n\n");
	EXPECT_EQ(filesIn(_dir), std::vector<std::string>{ "conf" });
	EXPECT_EQ(filesIn(_dir + "/conf"), std::vector<std::string>{ "zz.ini" });

	ASSERT_EQ(chdir(oldDir), 0);
}

TEST_F(ConfigFileTest, FailedWriteKeepsTheOldFile) {
	const std::string original = "#mine\n[zivezez]\ngfx_mode=2x\n\n";

	// A name that leaves no room for a temporary name beside it.
	_path = _dir + "/" + std::string(250, 'c') + ".ini";
	writeFile(original);
	load();
	confMan().set("gfx_mode", "3x", ConfigManager::kApplicationDomain);
	std::string warnings = write();
	EXPECT_NE(warnings.find("WARNING: Unable to write configuration file: " + _path + "!"), std::string::npos) << warnings;
	EXPECT_EQ(readFile(_path), original);
	ASSERT_EQ(unlink(_path.c_str()), 0);

	_path = _dir + "/test.ini";
	writeFile(original);
	load();
	confMan().set("gfx_mode", "3x", ConfigManager::kApplicationDomain);

	// The disk fills up part way: a file size limit makes the writes fail.
	std::string big(200, 'v');
	confMan().set("big", big.c_str(), ConfigManager::kApplicationDomain);
	struct rlimit oldLimit;
	ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &oldLimit), 0);
	struct rlimit small = oldLimit;
	small.rlim_cur = 64;
	void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
	ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
	warnings = write();
	setrlimit(RLIMIT_FSIZE, &oldLimit);
	signal(SIGXFSZ, oldHandler);
	EXPECT_NE(warnings.find("Unable to write configuration file"), std::string::npos) << warnings;
	EXPECT_EQ(readFile(_path), original);
	EXPECT_EQ(filesIn(_dir), std::vector<std::string>{ "test.ini" });

	// Another program put a directory in the file's place since it was
	// read: the directory stays as it is.
	ASSERT_EQ(unlink(_path.c_str()), 0);
	ASSERT_EQ(mkdir(_path.c_str(), 0700), 0);
	warnings = write();
	EXPECT_NE(warnings.find("Unable to write configuration file: " + _path), std::string::npos) << warnings;
	struct stat st;
	ASSERT_EQ(stat(_path.c_str(), &st), 0);
	EXPECT_TRUE(S_ISDIR(st.st_mode));
	EXPECT_EQ(filesIn(_dir), std::vector<std::string>{ "test.ini" });
	ASSERT_EQ(rmdir(_path.c_str()), 0);

	// Once the disk has room again the write goes through.
	EXPECT_EQ(write(), "");
	EXPECT_NE(readFile(_path).find("gfx_mode=3x\n"), std::string::npos);
	EXPECT_EQ(readFile(_path).find("#mine\n[zivezez]\n"), 0u);
}

// A write that cannot reach the disk changes nothing in this program: not
// even what another program wrote into the file since the load is taken
// over.
TEST_F(ConfigFileTest, AFailedWriteLeavesTheSettingsAsTheyWere) {
	// A name that leaves no room for a temporary name beside it.
	_path = _dir + "/" + std::string(250, 'c') + ".ini";
	writeFile("[zivezez]\ngfx_mode=2x\n\n[queen]\ngameid=queen\nsfx_volume=10\n\n");
	ASSERT_EQ(load(), "");
	confMan().set("music_volume", "80", ConfigManager::kApplicationDomain);

	const std::string theirs = "[zivezez]\ngfx_mode=3x\n\n[queen]\ngameid=queen\nsfx_volume=30\n\n[monkey]\ngameid=monkey\n\n";
	writeFile(theirs);
	const std::string warnings = write();
	EXPECT_NE(warnings.find("WARNING: Unable to write configuration file: " + _path + "!"), std::string::npos) << warnings;
	EXPECT_EQ(readFile(_path), theirs);

	EXPECT_EQ(get("gfx_mode", ConfigManager::kApplicationDomain), "2x");
	EXPECT_EQ(get("music_volume", ConfigManager::kApplicationDomain), "80");
	EXPECT_EQ(get("sfx_volume", "queen"), "10");
	EXPECT_FALSE(confMan().hasGameDomain("monkey"));
	ASSERT_EQ(unlink(_path.c_str()), 0);
}

// Gives up the power to read and write past file modes, which root has.
static bool dropFileModeOverride() {
	__user_cap_header_struct header = { _LINUX_CAPABILITY_VERSION_3, 0 };
	__user_cap_data_struct caps[2];
	if (syscall(SYS_capget, &header, caps) != 0)
		return false;
	const uint32 overrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
	caps[0].effective &= ~overrides;
	caps[0].permitted &= ~overrides;
	caps[0].inheritable &= ~overrides;
	return syscall(SYS_capset, &header, caps) == 0;
}

// A file that is there but cannot be read is reported with the system's
// reason and never written over: the settings in it would be lost.
TEST_F(ConfigFileTest, UnreadableFileIsReportedAndLeftAlone) {
	struct Case {
		const char *what;
		void (*make)(const std::string &path);
		const char *reason;
	} cases[] = {
		{ "mode 000", [](const std::string &path) {
			  std::ofstream(path) << "[zivezez]\nsecret=1\n";
			  chmod(path.c_str(), 0);
		  }, "Permission denied" },
		{ "a symbolic link to itself", [](const std::string &path) {
			  ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0);
		  }, "Too many levels of symbolic links" },
		{ "a directory", [](const std::string &path) {
			  ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
			  std::ofstream(path + "/inside") << "kept";
		  }, "Is a directory" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		const std::string path = _dir + "/" + std::string(c.what).substr(0, 4) + ".ini";
		c.make(path);
		struct stat before;
		ASSERT_EQ(lstat(path.c_str(), &before), 0);

		// Run where file modes bind (root reads a mode 000 file unless it
		// gives up overriding them): the program loads the file and writes
		// the settings back, as at every start.
		const std::string out = _dir + "/out.txt", err = _dir + "/err.txt";
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			if (freopen(out.c_str(), "w", stdout) == nullptr || freopen(err.c_str(), "w", stderr) == nullptr)
				_exit(2);
			if (!dropFileModeOverride())
				_exit(3);
			confMan().loadConfigFile(path.c_str());
			confMan().set("gfx_mode", "2x", ConfigManager::kApplicationDomain);
			confMan().writeConfigFile();
			fflush(stdout);
			fflush(stderr);
			_exit(0);
		}
		int status = 0;
		ASSERT_EQ(waitpid(pid, &status, 0), pid);
		ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;

		const std::string warnings = readFile(err);
		EXPECT_NE(warnings.find("WARNING: Unable to read configuration file: " + path + " (" + c.reason), std::string::npos) << warnings;
		// The write is refused, and says so.
		EXPECT_NE(warnings.find("WARNING: Unable to write configuration file: " + path + " ("), std::string::npos) << warnings;
		EXPECT_EQ(readFile(out).find("Creating configuration file"), std::string::npos) << readFile(out);

		struct stat after;
		ASSERT_EQ(lstat(path.c_str(), &after), 0);
		EXPECT_EQ(after.st_ino, before.st_ino);
		EXPECT_EQ(after.st_mode, before.st_mode);
		EXPECT_EQ(after.st_size, before.st_size);
		if (S_ISREG(before.st_mode)) {
			chmod(path.c_str(), 0600);
			EXPECT_EQ(readFile(path), "[zivezez]\nsecret=1\n");
		}
		unlink(out.c_str());
		unlink(err.c_str());
	}
	// No temporary file either.
	EXPECT_EQ(filesIn(_dir), (std::vector<std::string>{ "a di.ini", "a sy.ini", "mode.ini" }));
}

// Programs started side by side each read the file and write it back, as
// every start does. Whenever one of them reads it, the file is there and
// whole; none leaves a temporary file behind.
TEST_F(ConfigFileTest, ProgramsStartedSideBySideNeverLoseTheFile) {
	const int kTargets = 200, kPrograms = 12, kRounds = 40;
	std::string text = "# my settings\n[zivezez]\ngfx_mode=2x\n\n";
	for (int i = 0; i < kTargets; ++i)
		text += "[target" + std::to_string(i) + "]\npath=/games/target" + std::to_string(i) + "\n\n";
	writeFile(text);

	// Every program starts when the pipe closes, at once.
	int startSignal[2];
	ASSERT_EQ(pipe(startSignal), 0);
	const std::string err = _dir + "/err";
	std::vector<pid_t> programs;
	for (int p = 0; p < kPrograms; ++p) {
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			close(startSignal[1]);
			char c;
			if (read(startSignal[0], &c, 1) != 0)
				_exit(2);
			if (freopen("/dev/null", "w", stdout) == nullptr || freopen((err + std::to_string(p)).c_str(), "w", stderr) == nullptr)
				_exit(2);
			const time_t deadline = time(nullptr) + 5;
			for (int round = 0; round < kRounds && time(nullptr) <= deadline; ++round) {
				confMan().loadConfigFile(_path.c_str());
				int found = 0;
				for (int i = 0; i < kTargets; ++i) {
					const String name(("target" + std::to_string(i)).c_str());
					if (confMan().hasGameDomain(name) && get("path", name) == "/games/target" + std::to_string(i))
						++found;
				}
				if (found != kTargets || get("gfx_mode", "zivezez") != "2x") {
					fprintf(stderr, "round %d: %d of %d targets\n", round, found, kTargets);
					fflush(stderr);
					_exit(1);
				}
				confMan().writeConfigFile();
			}
			_exit(0);
		}
		programs.push_back(pid);
	}
	close(startSignal[0]);
	close(startSignal[1]);

	for (size_t p = 0; p < programs.size(); ++p) {
		int status = 0;
		ASSERT_EQ(waitpid(programs[p], &status, 0), programs[p]);
		const std::string errors = readFile(err + std::to_string(p));
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "program " << p << " ended with status " << status << ": " << errors;
		EXPECT_EQ(errors, "") << "program " << p;
		unlink((err + std::to_string(p)).c_str());
	}

	EXPECT_EQ(load(), "");
	EXPECT_EQ(confMan().getGameDomains().size(), (size_t)kTargets);
	EXPECT_EQ(readFile(_path).find("# my settings\n[zivezez]\ngfx_mode=2x\n\n[target0]\n"), 0u);
	EXPECT_EQ(filesIn(_dir), std::vector<std::string>{ "test.ini" });
}

// The text with the key lines of each domain in sorted order: a domain's
// keys are written in no particular order.
std::string keysSorted(const std::string &text) {
	std::string result;
	std::vector<std::string> keys;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		if (line.find('=') != std::string::npos) {
			keys.push_back(line + "\n");
			continue;
		}
		std::sort(keys.begin(), keys.end());
		for (const std::string &k : keys)
			result += k;
		keys.clear();
		result += line + "\n";
	}
	std::sort(keys.begin(), keys.end());
	for (const std::string &k : keys)
		result += k;
	return result;
}

// Another program wrote the file between this program's load and its write:
// what each of the two changed is in the file, and in this program's
// settings afterwards.
TEST_F(ConfigFileTest, WritingKeepsWhatAnotherProgramWroteSince) {
	const std::string start = "[zivezez]\ngfx_mode=2x\nmusic_volume=100\n\n[queen]\ngameid=queen\nsfx_volume=10\n\n"
	                          "[sky]\ngameid=sky\n\n";
	struct Case {
		const char *what;
		void (*mine)();         // this program's changes after its load
		std::string theirs;     // the file as the other program left it
		std::string written;
	} cases[] = {
		{ "they add a target, I change a setting",
		  [] { confMan().set("music_volume", "200", ConfigManager::kApplicationDomain); },
		  start + "[monkey]\ngameid=monkey\n\n",
		  "[zivezez]\ngfx_mode=2x\nmusic_volume=200\n\n[queen]\ngameid=queen\nsfx_volume=10\n\n[sky]\ngameid=sky\n\n"
		  "[monkey]\ngameid=monkey\n\n" },
		{ "both change keys: theirs where I changed nothing, mine where I did",
		  [] {
			  confMan().set("sfx_volume", "20", "queen");
			  confMan().set("talkspeed", "5", "queen");
		  },
		  "[zivezez]\ngfx_mode=3x\n\n[queen]\ngameid=queen\nsfx_volume=30\nsubtitles=true\n\n[sky]\ngameid=sky\n\n",
		  "[zivezez]\ngfx_mode=3x\n\n[queen]\ngameid=queen\nsfx_volume=20\nsubtitles=true\ntalkspeed=5\n\n[sky]\ngameid=sky\n\n" },
		{ "I remove a key and a target they changed",
		  [] {
			  confMan().removeKey("sfx_volume", "queen");
			  confMan().removeGameDomain("sky");
		  },
		  "[zivezez]\ngfx_mode=2x\nmusic_volume=100\n\n[queen]\ngameid=queen\nsfx_volume=10\n\n[sky]\ngameid=sky\npath=/sky\n\n",
		  "[zivezez]\ngfx_mode=2x\nmusic_volume=100\n\n[queen]\ngameid=queen\n\n" },
		{ "they remove a target I left alone and one I changed",
		  [] { confMan().set("sfx_volume", "99", "queen"); },
		  "[zivezez]\ngfx_mode=2x\nmusic_volume=100\n\n",
		  "[zivezez]\ngfx_mode=2x\nmusic_volume=100\n\n[queen]\ngameid=queen\nsfx_volume=99\n\n" },
		{ "I rename a target, they add a comment to it",
		  [] { confMan().renameGameDomain("sky", "sky-cd"); },
		  "[zivezez]\ngfx_mode=2x\nmusic_volume=100\n\n[queen]\ngameid=queen\nsfx_volume=10\n\n# mine\n[sky]\ngameid=sky\n\n",
		  "[zivezez]\ngfx_mode=2x\nmusic_volume=100\n\n[queen]\ngameid=queen\nsfx_volume=10\n\n[sky-cd]\ngameid=sky\n\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		writeFile(start);
		ASSERT_EQ(load(), "");
		c.mine();
		writeFile(c.theirs);
		EXPECT_EQ(write(), "");
		EXPECT_EQ(keysSorted(readFile(_path)), c.written);
		// This program now holds what the file holds: writing again changes
		// nothing.
		EXPECT_EQ(write(), "");
		EXPECT_EQ(keysSorted(readFile(_path)), c.written);
	}

	// Their target shows here after the write, and a later change of theirs
	// to a key this program only took over is theirs again.
	writeFile(start);
	load();
	writeFile(start + "[monkey]\ngameid=monkey\n\n");
	write();
	EXPECT_EQ(get("gameid", "monkey"), "monkey");
	writeFile(start + "[monkey]\ngameid=monkey\npath=/m\n\n");
	write();
	EXPECT_EQ(get("path", "monkey"), "/m");
	EXPECT_EQ(filesIn(_dir), std::vector<std::string>{ "test.ini" });

	// Lines the other program's file has that no reader takes are warned
	// about at the load only, not at every write.
	writeFile(start);
	load();
	writeFile(start + "junk\n");
	EXPECT_EQ(write(), "");
	EXPECT_NE(readFile(_path).find("junk\n"), std::string::npos);
}

// Comments follow the same rule as values: the other program's wherever
// this program left the comment as it read it, this program's where it set
// one since.
TEST_F(ConfigFileTest, CommentsAnotherProgramWroteSinceMeetMine) {
	writeFile("[zivezez]\ngfx_mode=2x\n\n[queen]\ngameid=queen\n\n# old sky\n[sky]\ngameid=sky\n\n");
	ASSERT_EQ(load(), "");
	confMan().getDomain(ConfigManager::kApplicationDomain)->setDomainComment("# my global\n");
	confMan().getDomain("queen")->setKVComment("gameid", "# my queen id\n");

	writeFile("# their global\n[zivezez]\n# their mode\ngfx_mode=2x\n\n"
	          "# their queen\n[queen]\n# their queen id\ngameid=queen\n\n"
	          "[sky]\ngameid=sky\n\n# their monkey\n[monkey]\ngameid=monkey\n\n");
	const std::string written = "# my global\n[zivezez]\n# their mode\ngfx_mode=2x\n\n"
	                            "# their queen\n[queen]\n# my queen id\ngameid=queen\n\n"
	                            "[sky]\ngameid=sky\n\n# their monkey\n[monkey]\ngameid=monkey\n\n";
	EXPECT_EQ(write(), "");
	EXPECT_EQ(readFile(_path), written);
	EXPECT_EQ(write(), "");
	EXPECT_EQ(readFile(_path), written);
}

// Two programs: the first, a game that runs a while, read the file before
// the second added a target; it then changes a setting and writes. Both
// changes are in the file.
TEST_F(ConfigFileTest, ARunningGameKeepsTheTargetAnotherProgramAdded) {
	writeFile("[zivezez]\ngfx_mode=2x\n\n[queen]\ngameid=queen\n\n");
	int loaded[2], added[2];
	ASSERT_EQ(pipe(loaded), 0);
	ASSERT_EQ(pipe(added), 0);
	// The game loads and tells, waits for the launcher, then saves its
	// setting.
	pid_t game = fork();
	ASSERT_GE(game, 0);
	if (game == 0) {
		if (freopen("/dev/null", "w", stdout) == nullptr)
			_exit(2);
		confMan().loadConfigFile(_path.c_str());
		confMan().setActiveDomain("queen");
		char c;
		if (::write(loaded[1], "x", 1) != 1 || read(added[0], &c, 1) != 1)
			_exit(2);
		confMan().set("music_volume", "150");
		confMan().writeConfigFile();
		_exit(0);
	}
	// The launcher starts once the game has loaded, adds a target, writes.
	pid_t launcher = fork();
	ASSERT_GE(launcher, 0);
	if (launcher == 0) {
		if (freopen("/dev/null", "w", stdout) == nullptr)
			_exit(2);
		char c;
		if (read(loaded[0], &c, 1) != 1)
			_exit(2);
		confMan().loadConfigFile(_path.c_str());
		confMan().addGameDomain("sky");
		confMan().set("gameid", "sky", "sky");
		confMan().writeConfigFile();
		_exit(::write(added[1], "x", 1) == 1 ? 0 : 2);
	}
	for (pid_t pid : { launcher, game }) {
		int status = 0;
		ASSERT_EQ(waitpid(pid, &status, 0), pid);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	}
	for (int fd : { loaded[0], loaded[1], added[0], added[1] })
		close(fd);
	EXPECT_EQ(keysSorted(readFile(_path)), "[zivezez]\ngfx_mode=2x\n\n[queen]\ngameid=queen\nmusic_volume=150\n\n[sky]\ngameid=sky\n\n");
}

// Programs started at once that each change their own target all keep
// their change: reading, changing and writing the file is one step.
TEST_F(ConfigFileTest, ProgramsWritingAtOnceKeepEveryChange) {
	const int kPrograms = 20;
	std::string text = "[zivezez]\ngfx_mode=2x\n\n";
	for (int i = 0; i < kPrograms; ++i)
		text += "[target" + std::to_string(i) + "]\ngameid=queen\n\n";
	writeFile(text);

	int startSignal[2];
	ASSERT_EQ(pipe(startSignal), 0);
	std::vector<pid_t> programs;
	for (int p = 0; p < kPrograms; ++p) {
		pid_t pid = fork();
		ASSERT_GE(pid, 0);
		if (pid == 0) {
			close(startSignal[1]);
			if (freopen("/dev/null", "w", stdout) == nullptr)
				_exit(2);
			confMan().loadConfigFile(_path.c_str());
			char c;
			if (read(startSignal[0], &c, 1) != 0)
				_exit(2);
			confMan().set("upgraded", "yes", ("target" + std::to_string(p)).c_str());
			confMan().writeConfigFile();
			_exit(0);
		}
		programs.push_back(pid);
	}
	close(startSignal[0]);
	close(startSignal[1]);
	for (pid_t pid : programs) {
		int status = 0;
		ASSERT_EQ(waitpid(pid, &status, 0), pid);
		EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
	}
	EXPECT_EQ(load(), "");
	int upgraded = 0;
	for (int i = 0; i < kPrograms; ++i)
		upgraded += get("upgraded", ("target" + std::to_string(i)).c_str()) == "yes";
	EXPECT_EQ(upgraded, kPrograms);
	EXPECT_EQ(filesIn(_dir), std::vector<std::string>{ "test.ini" });
}
