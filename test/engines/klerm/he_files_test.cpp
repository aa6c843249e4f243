// The files and settings of the HE games' scripts: files written into the
// save directory and read back (from there or from the game's files), the
// names the scripts give them, the settings they read and write, and the
// configuration files of the HE 80 games.

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/savefile.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/temp_dir.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const byte kOpCloseFile = 0xD9;
const byte kOpOpenFile = 0xDA;
const byte kOpReadFile = 0xDB;
const byte kOpWriteFile = 0xDC;
const byte kOpReadINI = 0xF3;
const byte kOpWriteINI = 0xF4;
const byte kOpGetFileSize = 0x46;
const byte kOpReadConfigFile = 0x4D;
const byte kOpWriteConfigFile = 0x4E;
const byte kOpArrayOps = 0xA4;

const byte kByte = 4, kWord = 5, kNumber = 6, kString = 7;
const int kRead = 1, kWrite = 2;
const int kSlot = 200, kResult = 100;

// A game whose scripts' files go to a save directory of their own.
struct HEFileGame {
	TempDir saves{"klermhesaves"};
	DefaultSaveFileManager manager;
	StackGame g;

	explicit HEFileGame(const char *gameid = "airport") : g(gameid) {
		Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
		g.t.system.setSavefileManager(&manager);
	}
	~HEFileGame() {
		g.t.driver.endEngine();
		g.t.system.setSavefileManager(nullptr);
	}
	void run(StackAssembler &s) { g.boot(s.stopObjectCode()); }
	// The boot script run as the game of that platform, whose scripts name
	// their folders with ":" (Macintosh) or "\\" (Windows).
	void runOn(Common::Platform platform, StackAssembler &s) {
		g.start(g.game(s.stopObjectCode()));
		if (!g.e)
			return;
		g.e->_game.platform = platform;
		g.e->runBootscript();
	}
	// Saves into the folder "inner" of the save directory, so that the
	// directory itself is the place beside it that a script may not reach.
	std::string saveInside() {
		const std::string inner = saves.makeDir("inner");
		Common::ConfigManager::instance().set("savepath", inner.c_str(), Common::ConfigManager::kTransientDomain);
		return inner;
	}
	int var(int n) const { return g.var(n); }
	// A file of the save directory as the save manager reads it back.
	std::string saved(const char *name) {
		std::unique_ptr<Common::InSaveFile> in(manager.openForLoading(name));
		std::string text;
		if (!in)
			return "(none)";
		for (uint32 i = 0; i < in->size(); i++)
			text += (char)in->readByte();
		return text;
	}
};

// HE 72: a string argument names the file.
StackAssembler &openFile(StackAssembler &s, const std::string &name, int mode, int var) {
	return s.pushString(name).push(-1).push(mode).byte_(kOpOpenFile).writeVar(var);
}

std::string readText(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	std::stringstream ss;
	ss << in.rdbuf();
	return ss.str();
}

} // End of anonymous namespace

TEST(KlermHEFiles, AFileTheScriptWritesLandsInTheSaveDirectoryAndReadsBack) {
	HEFileGame t;
	StackAssembler s;
	openFile(s, "scores.dat", kWrite, kSlot);
	s.pushVar(kSlot).push('A').byte_(kOpWriteFile).byte_(kByte);
	s.pushVar(kSlot).push(0x1234).byte_(kOpWriteFile).byte_(kWord);
	s.pushVar(kSlot).byte_(kOpCloseFile);
	openFile(s, "scores.dat", kRead, kSlot + 1);
	s.pushVar(kSlot + 1).byte_(kOpReadFile).byte_(kByte).writeVar(kResult);
	s.pushVar(kSlot + 1).byte_(kOpReadFile).byte_(kWord).writeVar(kResult + 1);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	// HE 72 never hands out slot 0.
	EXPECT_EQ(1, t.var(kSlot));
	EXPECT_EQ(1, t.var(kSlot + 1));
	EXPECT_EQ(std::string("A\x34\x12"), t.saved("scores.dat"));
	EXPECT_EQ('A', t.var(kResult));
	EXPECT_EQ(0x1234, t.var(kResult + 1));
}

// HE 100 numbers the element sizes of its file opcodes apart: 45 a byte,
// 42 16 bits and 43 32 bits, little-endian, 5 an array of bytes.
TEST(KlermHEFiles, HE100WritesAndReadsBytesWordsAndDwords) {
	const byte kOpen100 = 0xC5, kClose100 = 0x13, kRead100 = 0xD3, kWrite100 = 0x90;
	HEFileGame t("pjgames");
	StackAssembler s(StackAssembler::kHE100);
	s.pushString("hiscore.dat").push(-1).push(kWrite).byte_(kOpen100).writeVar(kSlot);
	s.pushVar(kSlot).push('Z').byte_(kWrite100).byte_(45);
	s.pushVar(kSlot).pushWord(0x1234).byte_(kWrite100).byte_(42);
	s.pushVar(kSlot).pushDWord(-2).byte_(kWrite100).byte_(43);
	s.pushVar(kSlot).byte_(kClose100);
	s.pushString("hiscore.dat").push(-1).push(kRead).byte_(kOpen100).writeVar(kSlot + 1);
	s.pushVar(kSlot + 1).byte_(kRead100).byte_(45).writeVar(kResult);
	s.pushVar(kSlot + 1).byte_(kRead100).byte_(42).writeVar(kResult + 1);
	s.pushVar(kSlot + 1).byte_(kRead100).byte_(43).writeVar(kResult + 2);
	s.pushVar(kSlot + 1).byte_(kClose100);
	// 5 reads a number of bytes into a new array and writes an array out.
	s.pushString("hiscore.dat").push(-1).push(kRead).byte_(kOpen100).writeVar(kSlot + 2);
	s.pushVar(kSlot + 2).push(7).byte_(kRead100).byte_(5).byte_(0).writeVar(kResult + 3);
	s.pushVar(kSlot + 2).byte_(kClose100);
	s.pushString("copy.dat").push(-1).push(kWrite).byte_(kOpen100).writeVar(kSlot + 3);
	s.pushVar(kSlot + 3).pushVar(kResult + 3).byte_(kWrite100).byte_(5).byte_(0);
	s.pushVar(kSlot + 3).byte_(kClose100);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	EXPECT_EQ(std::string("Z\x34\x12\xFE\xFF\xFF\xFF"), t.saved("hiscore.dat"));
	EXPECT_EQ('Z', t.var(kResult));
	EXPECT_EQ(0x1234, t.var(kResult + 1));
	EXPECT_EQ(-2, t.var(kResult + 2));
	EXPECT_NE(0, t.var(kResult + 3));
	// The array of 7 bytes holds one element more, which the copy keeps.
	EXPECT_EQ(t.saved("hiscore.dat") + std::string(1, '\0'), t.saved("copy.dat"));
}

TEST(KlermHEFiles, AnHE61ScriptNamesItsFileInline) {
	HEFileGame t("fbear");
	StackAssembler s;
	s.push(kWrite).byte_(kOpOpenFile).text("hiscore.txt").writeVar(kSlot);
	s.pushVar(kSlot).push('Q').push(-1).byte_(kOpWriteFile);
	s.pushVar(kSlot).byte_(kOpCloseFile);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	EXPECT_EQ(0, t.var(kSlot));
	EXPECT_EQ("Q", t.saved("hiscore.txt"));
}

// The names as the scripts give them: a drive's folders are dropped for
// "c:" only, "./" and "*/" are dropped, and a name that would leave the
// game's and the save directory's folders is refused.
TEST(KlermHEFiles, ScriptFileNamesAreConvertedAndKeptInsideTheirFolders) {
	struct Case {
		const char *name;
		bool opens;
	} cases[] = {
		{"c:\\games\\scores.dat", true}, {"./scores.dat", true},        {"*/scores.dat", true},
		{"scores.dat", true},           {"C:\\GAMES\\SCORES.DAT", false}, {"../scores.dat", false},
		{"sub/../../scores.dat", false}, {"/tmp/scores.dat", false},    {"missing.dat", false},
	};
	for (const Case &c : cases) {
		HEFileGame t;
		t.saves.writeFile("scores.dat", std::string("Z"));
		StackAssembler s;
		openFile(s, c.name, kRead, kSlot);
		t.run(s);
		ASSERT_NE(nullptr, t.g.e);
		EXPECT_EQ(c.opens ? 1 : -1, t.var(kSlot)) << c.name;
	}
	HEFileGame t;
	StackAssembler s;
	openFile(s, "../escaped.dat", kWrite, kSlot);
	t.run(s);
	EXPECT_EQ(-1, t.var(kSlot));
	EXPECT_FALSE(std::ifstream(t.saves.path() + "/../escaped.dat").good());
}

// Whatever the game's platform, "/" and "\" both separate, and a name
// with a ".." part, a leading separator or a drive is refused (-1): on a
// Macintosh game "\" was left for the save manager to turn into "/", past
// the check, and a drive other than "c:" opened as it stood.
TEST(KlermHEFiles, NoScriptFileNameReachesPastTheSaveFolder) {
	const Common::Platform kMac = Common::kPlatformMacintosh, kWin = Common::kPlatformWindows;
	struct Case {
		const char *name;
		Common::Platform platform;
		bool opens;
	} cases[] = {
		{"scores.dat", kMac, true},
		{"scores.dat", kWin, true},
		{"c:\\games\\scores.dat", kWin, true},
		{"Disk:scores.dat", kMac, true},
		{"..\\secret.txt", kMac, false},
		{"..\\secret.txt", kWin, false},
		{"sub\\..\\..\\secret.txt", kMac, false},
		{"::secret.txt", kMac, false},
		{"D:\\x", kWin, false},
		{"C:\\x", kWin, false},
		{"D:/x", kMac, false},
	};
	for (const Case &c : cases) {
		HEFileGame t("freddi2");
		const std::string inner = t.saveInside();
		t.saves.writeFile("inner/scores.dat", std::string("Z"));
		t.saves.makeDir("inner/Disk");
		t.saves.writeFile("inner/Disk/scores.dat", std::string("Z"));
		t.saves.writeFile("secret.txt", std::string("secret"));
		// A drive's folder inside the save folder, which a drive prefix
		// taken as it stands would open.
		t.saves.makeDir("inner/D:");
		t.saves.makeDir("inner/C:");
		t.saves.writeFile("inner/D:/x", std::string("x"));
		t.saves.writeFile("inner/C:/x", std::string("x"));
		StackAssembler s;
		openFile(s, c.name, kRead, kSlot);
		s.pushString(c.name).push(-1).byte_(kOpGetFileSize).writeVar(kResult);
		t.runOn(c.platform, s);
		ASSERT_NE(nullptr, t.g.e);
		const bool mac = c.platform == kMac;
		EXPECT_EQ(c.opens ? 1 : -1, t.var(kSlot)) << c.name << (mac ? " on a Macintosh" : "");
		EXPECT_EQ(c.opens ? 1 : -1, t.var(kResult)) << c.name << (mac ? " on a Macintosh" : "");
	}
	// An absolute name in either form.
	for (Common::Platform platform : {kMac, kWin}) {
		HEFileGame t("freddi2");
		t.saveInside();
		std::string absolute = t.saves.writeFile("secret.txt", std::string("secret"));
		for (char &ch : absolute)
			if (ch == '/')
				ch = '\\';
		StackAssembler s;
		openFile(s, absolute, kRead, kSlot);
		s.pushString(absolute).push(-1).byte_(kOpGetFileSize).writeVar(kResult);
		t.runOn(platform, s);
		ASSERT_NE(nullptr, t.g.e);
		EXPECT_EQ(-1, t.var(kSlot)) << absolute;
		EXPECT_EQ(-1, t.var(kResult)) << absolute;
	}
	// Written, the name lands nowhere beside the save folder.
	for (Common::Platform platform : {kMac, kWin}) {
		HEFileGame t("freddi2");
		const std::string inner = t.saveInside();
		StackAssembler s;
		openFile(s, "..\\escaped.dat", kWrite, kSlot);
		s.pushVar(kSlot).byte_(kOpCloseFile);
		t.runOn(platform, s);
		ASSERT_NE(nullptr, t.g.e);
		EXPECT_EQ(-1, t.var(kSlot));
		EXPECT_FALSE(t.saves.exists("escaped.dat"));
		EXPECT_FALSE(t.saves.exists("inner/..\\escaped.dat"));
	}
}

// The configuration file lies where saves go when no save or game folder
// is set; a script opening it, in any letter case, would replace the
// user's settings with its own bytes.
TEST(KlermHEFiles, NoScriptOpensTheProgramsOwnFiles) {
	const char *const names[] = {"zivezez.ini", "ZIVEZEZ.INI", ".\\Zivezez.ini", "zivezez00000.bmp"};
	for (Common::Platform platform : {Common::kPlatformWindows, Common::kPlatformMacintosh}) {
		for (const char *name : names) {
			HEFileGame t("freddi2");
			t.saves.writeFile("zivezez.ini", std::string("[zivezez]\nsavepath=/mine\n"));
			t.saves.writeFile("zivezez00000.bmp", std::string("BM"));
			StackAssembler s;
			openFile(s, name, kWrite, kSlot);
			s.pushVar(kSlot).byte_(kOpCloseFile);
			openFile(s, name, kRead, kSlot + 1);
			s.pushString(name).push(-1).pushString("zivezez").push(-1).pushString("savepath").push(-1);
			s.pushString("/theirs").push(-1).byte_(kOpWriteConfigFile).byte_(kString);
			s.pushString(name).push(-1).pushString("zivezez").push(-1).pushString("savepath").push(-1);
			s.byte_(kOpReadConfigFile).byte_(kString).writeVar(kResult);
			t.runOn(platform, s);
			ASSERT_NE(nullptr, t.g.e);
			EXPECT_EQ(-1, t.var(kSlot)) << name;
			EXPECT_EQ(-1, t.var(kSlot + 1)) << name;
			EXPECT_STREQ("", (const char *)t.g.e->getStringAddress(t.var(kResult))) << name;
			EXPECT_EQ("[zivezez]\nsavepath=/mine\n", readText(t.saves.file("zivezez.ini"))) << name;
			EXPECT_EQ("BM", readText(t.saves.file("zivezez00000.bmp"))) << name;
		}
	}
}

// The HE 80 games' ini files: a name beside the save folder is neither read
// nor written, and a value with a line break, which would add a section
// and keys of the script's choosing, is not stored.
TEST(KlermHESettings, TheGamesIniFilesStayInTheSaveFolderAndTakeNoLineBreaks) {
	for (Common::Platform platform : {Common::kPlatformMacintosh, Common::kPlatformWindows}) {
		HEFileGame t("freddi2");
		t.saveInside();
		t.saves.writeFile("secret.ini", std::string("[Map]\nStart=7\n"));
		StackAssembler s;
		s.pushString("..\\secret.ini").push(-1).pushString("Map").push(-1).pushString("Start").push(-1);
		s.byte_(kOpReadConfigFile).byte_(kNumber).writeVar(kResult);
		s.pushString("..\\secret.ini").push(-1).pushString("Map").push(-1).pushString("Start").push(-1).push(9);
		s.byte_(kOpWriteConfigFile).byte_(kNumber);
		s.pushString("map.ini").push(-1).pushString("Map").push(-1).pushString("Start").push(-1);
		s.pushString("1\n[Evil]\nStart=2").push(-1).byte_(kOpWriteConfigFile).byte_(kString);
		s.pushString("map.ini").push(-1).pushString("Map").push(-1).pushString("Level").push(-1);
		s.pushString("3").push(-1).byte_(kOpWriteConfigFile).byte_(kString);
		t.runOn(platform, s);
		ASSERT_NE(nullptr, t.g.e);
		EXPECT_EQ(0, t.var(kResult));
		EXPECT_EQ("[Map]\nStart=7\n", readText(t.saves.file("secret.ini")));
		EXPECT_FALSE(t.saves.exists("inner/..\\secret.ini"));
		const std::string map = t.saved("map.ini");
		EXPECT_EQ(std::string::npos, map.find("Evil")) << map;
		EXPECT_NE(std::string::npos, map.find("Level=3")) << map;
	}
}

// A setting a script writes goes into the configuration file; one with a
// line break in its value or its name, or a name the file would read back
// as another, is refused there and the file keeps its own sections.
TEST(KlermHESettings, AScriptsSettingWithALineBreakIsNotWritten) {
	HEFileGame t;
	t.g.t.useConfigurationFile();
	StackAssembler s;
	s.pushString("Player").push(-1).pushString("Ann\n[evil]\nsavepath=/tmp").push(-1);
	s.byte_(kOpWriteINI).byte_(kString);
	s.pushString("Name\r[evil]\rpath").push(-1).pushString("x").push(-1).byte_(kOpWriteINI).byte_(kString);
	s.pushString("Rounds\n[evil]\nsavepath").push(-1).push(3).byte_(kOpWriteINI).byte_(kNumber);
	// Nor is one whose name would read back as one of the program's keys.
	s.pushString("savepath=/elsewhere").push(-1).pushString("x").push(-1).byte_(kOpWriteINI).byte_(kString);
	s.pushString(" savepath").push(-1).pushString("/elsewhere").push(-1).byte_(kOpWriteINI).byte_(kString);
	s.pushString("Level").push(-1).pushString("4").push(-1).byte_(kOpWriteINI).byte_(kString);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	const std::string ini = readText(t.g.t.dir.file("zivezez.ini"));
	EXPECT_NE(std::string::npos, ini.find("Level=4")) << ini;
	EXPECT_EQ(std::string::npos, ini.find("evil")) << ini;
	EXPECT_EQ(std::string::npos, ini.find("Ann")) << ini;
	EXPECT_EQ(std::string::npos, ini.find("/elsewhere")) << ini;
	EXPECT_FALSE(Common::ConfigManager::instance().hasGameDomain("evil"));
}

TEST(KlermHEFiles, SixteenFilesOpenAtOnceInHE72) {
	HEFileGame t;
	StackAssembler s;
	for (int i = 0; i < 17; i++)
		openFile(s, "f" + std::to_string(i), kWrite, kSlot + i);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(i + 1, t.var(kSlot + i));
	EXPECT_EQ(-1, t.var(kSlot + 16));
}

TEST(KlermHESettings, TheScriptsReadAndWriteTheGamesSettings) {
	HEFileGame t;
	t.g.t.useConfigurationFile();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("Level", "abc");
	conf.set("Rounds", "12");
	StackAssembler s;
	s.pushString("HighScore").push(-1).push(42).byte_(kOpWriteINI).byte_(kNumber);
	s.pushString("Player").push(-1).pushString("Ann").push(-1).byte_(kOpWriteINI).byte_(kString);
	// The program's own keys are not the game's to change.
	s.pushString("savepath").push(-1).pushString("/elsewhere").push(-1).byte_(kOpWriteINI).byte_(kString);
	s.pushString("Rounds").push(-1).byte_(kOpReadINI).byte_(kNumber).writeVar(kResult);
	s.pushString("Level").push(-1).byte_(kOpReadINI).byte_(kNumber).writeVar(kResult + 1);
	s.pushString("NoPrinting").push(-1).byte_(kOpReadINI).byte_(kNumber).writeVar(kResult + 2);
	s.pushString("SaveGamePath").push(-1).byte_(kOpReadINI).byte_(kString).writeVar(kResult + 3);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	EXPECT_EQ(12, t.var(kResult));
	EXPECT_EQ(0, t.var(kResult + 1));
	EXPECT_EQ(1, t.var(kResult + 2));
	EXPECT_STREQ("*", (const char *)t.g.e->getStringAddress(t.var(kResult + 3)));
	const std::string ini = readText(t.g.t.dir.file("zivezez.ini"));
	EXPECT_NE(std::string::npos, ini.find("HighScore=42")) << ini;
	EXPECT_NE(std::string::npos, ini.find("Player=Ann")) << ini;
	EXPECT_EQ(std::string::npos, ini.find("/elsewhere")) << ini;
	EXPECT_STRNE("/elsewhere", conf.get("savepath").c_str());
}

TEST(KlermHESettings, TheMapOfAnHE80GameIsReadFromTheGameAndWrittenToTheSaves) {
	HEFileGame t("freddi2");
	t.g.t.dir.writeFile("map.ini", std::string("[Map]\nStart=7\n"));
	StackAssembler s;
	s.pushString("map.ini").push(-1).pushString("Map").push(-1).pushString("Start").push(-1);
	s.byte_(kOpReadConfigFile).byte_(kNumber).writeVar(kResult);
	s.pushString("map.ini").push(-1).pushString("Map").push(-1).pushString("Start").push(-1).push(9);
	s.byte_(kOpWriteConfigFile).byte_(kNumber);
	s.pushString("c:\\freddi\\other.ini").push(-1).pushString("Map").push(-1).pushString("Missing").push(-1);
	s.byte_(kOpReadConfigFile).byte_(kString).writeVar(kResult + 1);
	s.pushString("map.ini").push(-1).byte_(kOpGetFileSize).writeVar(kResult + 2);
	s.pushString("nothing.dat").push(-1).byte_(kOpGetFileSize).writeVar(kResult + 3);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	EXPECT_EQ(7, t.var(kResult));
	EXPECT_EQ("[Map]\nStart=7\n", readText(t.g.t.dir.file("map.ini")));
	EXPECT_NE(std::string::npos, t.saved("map.ini").find("Start=9")) << t.saved("map.ini");
	EXPECT_STREQ("", (const char *)t.g.e->getStringAddress(t.var(kResult + 1)));
	// The saved map is the one the game reads its size from first.
	EXPECT_EQ((int)t.saved("map.ini").size(), t.var(kResult + 2));
	EXPECT_EQ(-1, t.var(kResult + 3));
}

// A saved game keeps the HE 72 arrays with their bounds, the string arrays,
// which script owns an array, and the polygons.
TEST(KlermHESaves, ArraysStringsOwnersAndPolygonsLoadBack) {
	const int grid = 210, name = 211;
	HEFileGame t;
	StackAssembler s;
	s.push(2).push(3).byte_(0xC0).byte_(6).word(grid);
	s.push(1).push(2).pushDWord(-70000).raw({0x4B}).word(grid);
	s.pushString("saved text").push(-1).byte_(0xA4).byte_(7).word(name);
	s.push(5).push(10).push(10).push(20).push(10).push(20).push(20).push(10).push(20).byte_(0xFB).byte_(68);
	s.breakHere().stopObjectCode();
	t.run(s);
	Klerm::KlermEngine_v72he *e = static_cast<Klerm::KlermEngine_v72he *>(t.g.e);
	ASSERT_NE(nullptr, e);
	const int gridNumber = t.var(grid);
	e->_arraySlot[gridNumber] = 3;
	ASSERT_TRUE(e->saveState(1, false));

	e->writeArray(grid, 1, 2, 0);
	e->nukeArray(name);
	e->_arraySlot[gridNumber] = 0;
	e->_wiz->erasePolygons(0, 100);
	ASSERT_TRUE(e->loadState(1, false));

	EXPECT_EQ(-70000, e->readArray(grid, 1, 2));
	EXPECT_EQ(0, e->readArray(grid, 2, 3));
	EXPECT_EQ(std::string("saved text"), std::string((const char *)e->getStringAddress(t.var(name))));
	EXPECT_EQ(3, e->_arraySlot[gridNumber]);
	EXPECT_EQ(5, e->_wiz->hitPolygon(0, 15, 15));
	EXPECT_EQ(0, e->_wiz->hitPolygon(0, 25, 15));
}

namespace {

const byte kOpSeekFilePos = 0xE9;
const byte kOpReadFilePos = 0xEB;
const byte kFileArray = 8;

// HE 60 and 70 name the file inline; the mode is on the stack.
StackAssembler &openInline(StackAssembler &s, const std::string &name, int mode, int var) {
	return s.push(mode).byte_(kOpOpenFile).text(name).writeVar(var);
}

// The bytes of the array whose number variable var holds, and its count
// of elements.
std::vector<int> arrayBytes(const HEFileGame &t, int var) {
	const int number = t.var(var);
	Klerm::KlermEngine_v60he *e = static_cast<Klerm::KlermEngine_v60he *>(t.g.e);
	uint32 bytes = 0;
	const byte *data = e->arrayElements(number, &bytes);
	std::vector<int> out;
	for (uint32 i = 0; data && i < e->arrayElementCount(number); i++)
		out.push_back(data[i]);
	return out;
}

} // End of anonymous namespace

// HE 60 and 70 hand out all 17 slots, 0 first; a close of a slot out of
// range or of a free one changes nothing, and a slot closed is the next
// one handed out.
TEST(KlermHEFiles, SeventeenSlotsFromZeroInHE61AndClosingOutOfRangeDoesNothing) {
	HEFileGame t("fbear");
	StackAssembler s;
	for (int i = 0; i < 18; i++)
		openInline(s, "f" + std::to_string(i), kWrite, kSlot + i);
	s.push(17).byte_(kOpCloseFile);
	s.push(-1).byte_(kOpCloseFile);
	openInline(s, "after.dat", kWrite, kResult);
	s.push(5).byte_(kOpCloseFile);
	s.push(5).byte_(kOpCloseFile);
	openInline(s, "again.dat", kWrite, kResult + 1);
	openInline(s, "more.dat", kWrite, kResult + 2);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	for (int i = 0; i < 17; i++)
		EXPECT_EQ(i, t.var(kSlot + i)) << i;
	EXPECT_EQ(-1, t.var(kSlot + 17));
	EXPECT_EQ(-1, t.var(kResult));
	EXPECT_EQ(5, t.var(kResult + 1));
	EXPECT_EQ(-1, t.var(kResult + 2));
}

// Seeks from the start, the current place and the end, the place read
// back, and a read of size 0 that takes the rest of the file: at 4 of a
// 10-byte file it makes an array of 7 elements holding the last 6 bytes,
// and in HE 72 a 0 after them. Slot -1 seeks nowhere and stands at 0.
TEST(KlermHEFiles, SeekPositionAndAReadOfTheRestOfTheFile) {
	const std::string ten("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10);
	const std::vector<int> rest = {5, 6, 7, 8, 9, 10, 0};
	struct Case {
		const char *gameid;
		bool inlineNames;
	} cases[] = {{"fbear", true}, {"airport", false}};
	for (const Case &c : cases) {
		HEFileGame t(c.gameid);
		t.saves.writeFile("ten.dat", ten);
		StackAssembler s;
		if (c.inlineNames)
			openInline(s, "ten.dat", kRead, kSlot);
		else
			openFile(s, "ten.dat", kRead, kSlot);
		s.pushVar(kSlot).push(6).push(1).byte_(kOpSeekFilePos);
		s.pushVar(kSlot).push(-3).push(2).byte_(kOpSeekFilePos);
		s.pushVar(kSlot).byte_(kOpReadFilePos).writeVar(kResult);
		s.pushVar(kSlot).push(-2).push(3).byte_(kOpSeekFilePos);
		s.pushVar(kSlot).byte_(kOpReadFilePos).writeVar(kResult + 1);
		s.push(-1).push(5).push(1).byte_(kOpSeekFilePos);
		s.push(-1).byte_(kOpReadFilePos).writeVar(kResult + 2);
		s.pushVar(kSlot).push(4).push(1).byte_(kOpSeekFilePos);
		if (c.inlineNames)
			s.pushVar(kSlot).push(0).byte_(kOpReadFile).writeVar(kResult + 3);
		else
			s.pushVar(kSlot).push(0).byte_(kOpReadFile).byte_(kFileArray).byte_(0).writeVar(kResult + 3);
		s.pushVar(kSlot).byte_(kOpReadFilePos).writeVar(kResult + 4);
		t.run(s);
		ASSERT_NE(nullptr, t.g.e) << c.gameid;
		EXPECT_EQ(3, t.var(kResult)) << c.gameid;
		EXPECT_EQ(8, t.var(kResult + 1)) << c.gameid;
		EXPECT_EQ(0, t.var(kResult + 2)) << c.gameid;
		EXPECT_EQ(rest, arrayBytes(t, kResult + 3)) << c.gameid;
		EXPECT_EQ(10, t.var(kResult + 4)) << c.gameid;
	}
}

// The DOS game "fbear" gives its sizes negated: 1 is a byte, 2 a word.
TEST(KlermHEFiles, TheDOSFbearNegatesItsFileSizes) {
	HEFileGame t("fbear");
	StackAssembler s;
	openInline(s, "neg.dat", kWrite, kSlot);
	s.pushVar(kSlot).push('N').push(1).byte_(kOpWriteFile);
	s.pushVar(kSlot).push(0x4321).push(2).byte_(kOpWriteFile);
	s.pushVar(kSlot).byte_(kOpCloseFile);
	openInline(s, "neg.dat", kRead, kSlot + 1);
	s.pushVar(kSlot + 1).push(1).byte_(kOpReadFile).writeVar(kResult);
	s.pushVar(kSlot + 1).push(2).byte_(kOpReadFile).writeVar(kResult + 1);
	t.runOn(Common::kPlatformPC, s);
	ASSERT_NE(nullptr, t.g.e);
	EXPECT_EQ(std::string("N\x21\x43"), t.saved("neg.dat"));
	EXPECT_EQ('N', t.var(kResult));
	EXPECT_EQ(0x4321, t.var(kResult + 1));
}

// A script that uses a slot with no file of its kind, or gives a mode, an
// element size, a seek origin or a setting type the opcodes do not know,
// stops the game with the handler's message.
TEST(KlermHEFilesDeathTest, WrongSlotsModesAndCodesAreFatal) {
	struct Case {
		const char *gameid;
		std::function<void(StackAssembler &)> script;
		const char *message;
	} cases[] = {
		{"fbear", [](StackAssembler &s) { s.push(3).push(-1).byte_(kOpReadFile); }, "_hInFileTable\\[slot\\]"},
		{"fbear", [](StackAssembler &s) { s.push(3).push(1).push(-1).byte_(kOpWriteFile); }, "_hOutFileTable\\[slot\\]"},
		{"fbear",
		 [](StackAssembler &s) {
			 openInline(s, "w.dat", kWrite, kSlot);
			 s.pushVar(kSlot).push(-1).byte_(kOpReadFile);
		 },
		 "_hInFileTable\\[slot\\].*script_v60he"},
		{"fbear", [](StackAssembler &s) { s.push(3).push(0).push(1).byte_(kOpSeekFilePos); }, "_hInFileTable\\[slot\\]"},
		{"fbear", [](StackAssembler &s) { s.push(3).byte_(kOpReadFilePos); }, "_hInFileTable\\[slot\\]"},
		{"fbear", [](StackAssembler &s) { openInline(s, "x.dat", 3, kSlot); }, "o60_openFile\\(\\): wrong open file mode 3"},
		{"airport", [](StackAssembler &s) { openFile(s, "x.dat", 0, kSlot); }, "o72_openFile\\(\\): wrong open file mode 0"},
		{"airport",
		 [](StackAssembler &s) {
			 openFile(s, "r.dat", kRead, kSlot);
			 s.pushVar(kSlot).byte_(kOpReadFile).byte_(9);
		 },
		 "o72_readFile: default case 9"},
		{"airport",
		 [](StackAssembler &s) {
			 openFile(s, "w.dat", kWrite, kSlot);
			 s.pushVar(kSlot).push(1).byte_(kOpWriteFile).byte_(3);
		 },
		 "o72_writeFile: default case 3"},
		{"airport", [](StackAssembler &s) { s.push(2).push(1).byte_(kOpWriteFile).byte_(kByte); },
		 "_hOutFileTable\\[slot\\].*script_v72he"},
		// The slot is checked before the sub-opcode is looked at.
		{"airport", [](StackAssembler &s) { s.push(2).byte_(kOpReadFile).byte_(9); }, "_hInFileTable\\[slot\\].*script_v72he"},
		{"airport", [](StackAssembler &s) { s.push(2).push(1).byte_(kOpWriteFile).byte_(3); }, "_hOutFileTable\\[slot\\]"},
		{"airport",
		 [](StackAssembler &s) {
			 openFile(s, "r.dat", kRead, kSlot);
			 s.pushVar(kSlot).push(0).push(4).byte_(kOpSeekFilePos);
		 },
		 "o60_seekFilePos: default case 4"},
		{"freddi", [](StackAssembler &s) { s.push(3).byte_(kOpReadINI).text("Level"); }, "o70_readINI: default type 3"},
		{"freddi", [](StackAssembler &s) { s.push(1).push(0).byte_(kOpWriteINI).text("Level"); }, "o70_writeINI: default type 0"},
		{"airport", [](StackAssembler &s) { s.pushString("Level").push(-1).byte_(kOpReadINI).byte_(8); }, "o72_readINI: default type 8"},
		{"airport", [](StackAssembler &s) { s.byte_(kOpWriteINI).byte_(5); }, "o72_writeINI: default type 5"},
	};
	for (const Case &c : cases) {
		HEFileGame t(c.gameid);
		t.saves.writeFile("r.dat", std::string("R"));
		StackAssembler s;
		c.script(s);
		EXPECT_DEATH(t.run(s), c.message) << c.gameid << " " << c.message;
	}
}

// HE 70 reads its options inline: "NoPrinting" is 1, "TextOn" the
// subtitles setting, a string comes back as a string array; a setting it
// writes is kept in the configuration but the file is not written.
TEST(KlermHESettings, HE71ReadsAndWritesSettingsWithoutWritingTheFile) {
	HEFileGame t("freddi");
	t.g.t.useConfigurationFile();
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("subtitles", "true");
	conf.set("Rounds", "12");
	conf.set("Name", "Bo");
	StackAssembler s;
	s.push(kRead).byte_(kOpReadINI).text("NoPrinting").writeVar(kResult);
	s.push(kRead).byte_(kOpReadINI).text("TextOn").writeVar(kResult + 1);
	s.push(kRead).byte_(kOpReadINI).text("Rounds").writeVar(kResult + 2);
	s.push(kWrite).byte_(kOpReadINI).text("Name").writeVar(kResult + 3);
	s.push(33).push(1).byte_(kOpWriteINI).text("HighScore");
	s.push(0).push(2).byte_(kOpWriteINI).text("Player").text("Cy");
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	EXPECT_EQ(1, t.var(kResult));
	EXPECT_EQ(1, t.var(kResult + 1));
	EXPECT_EQ(12, t.var(kResult + 2));
	EXPECT_STREQ("Bo", (const char *)t.g.e->getStringAddress(t.var(kResult + 3)));
	EXPECT_EQ(33, conf.getInt("HighScore"));
	EXPECT_STREQ("Cy", conf.get("Player").c_str());
	EXPECT_EQ(std::string::npos, readText(t.g.t.dir.file("zivezez.ini")).find("HighScore"));
}

// A setting read as a number is read as the configuration reads any
// integer: one beyond the range of an int stops at its end instead of
// wrapping round to some other number.
TEST(KlermHESettings, ANumberSettingBeyondAnIntReadsAsTheLargestInt) {
	for (const char *gameid : {"freddi", "airport"}) {
		HEFileGame t(gameid);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("Rounds", "99999999999");
		StackAssembler s;
		if (!strcmp(gameid, "freddi"))
			s.push(kRead).byte_(kOpReadINI).text("Rounds").writeVar(kResult);
		else
			s.pushString("Rounds").push(-1).byte_(kOpReadINI).byte_(kNumber).writeVar(kResult);
		t.run(s);
		ASSERT_NE(nullptr, t.g.e) << gameid;
		EXPECT_EQ(INT_MAX, t.var(kResult)) << gameid;
	}
}

// HE 72: "SaveGamePath" read as a number is the key's value, not "*";
// "TextOn" written as a string is ignored and writes no file, written as
// a number it is stored and the file written.
TEST(KlermHESettings, HE72SaveGamePathAsANumberAndTextOnWrites) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	{
		HEFileGame t;
		t.g.t.useConfigurationFile();
		conf.set("SaveGamePath", "27");
		StackAssembler s;
		s.pushString("SaveGamePath").push(-1).byte_(kOpReadINI).byte_(kNumber).writeVar(kResult);
		s.pushString("NoFontsInstalled").push(-1).byte_(kOpReadINI).byte_(43).writeVar(kResult + 1);
		s.pushString("TextOn").push(-1).pushString("yes").push(-1).byte_(kOpWriteINI).byte_(kString);
		t.run(s);
		ASSERT_NE(nullptr, t.g.e);
		EXPECT_EQ(27, t.var(kResult));
		EXPECT_EQ(1, t.var(kResult + 1));
		EXPECT_FALSE(conf.hasKey("TextOn"));
		EXPECT_EQ(std::string::npos, readText(t.g.t.dir.file("zivezez.ini")).find("TextOn"));
	}
	HEFileGame t;
	t.g.t.useConfigurationFile();
	StackAssembler s;
	s.pushString("TextOn").push(-1).push(0).byte_(kOpWriteINI).byte_(kNumber);
	t.run(s);
	ASSERT_NE(nullptr, t.g.e);
	EXPECT_EQ(0, conf.getInt("TextOn"));
	EXPECT_NE(std::string::npos, readText(t.g.t.dir.file("zivezez.ini")).find("TextOn=0"));
}
