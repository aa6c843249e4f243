// The object file and the word dictionary.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "test/engines/agi/agi_rig.h"

#include <stdio.h>
#include <string.h>

using namespace AgiFixture;

namespace {

// Feeds object files and word dictionaries, whole, scrambled, cut short or broken, to a started
// engine and checks what it makes of them. The fixture writes a game, sets up the game state and
// keeps the text printed meanwhile. Several object tests then hand bytes straight to the decoder
// through a helper, while the tests of damaged dictionaries write a second file into the game's
// folder and load it over the first. Lookups after that must answer from the new contents.
struct ObjectsRig {
	explicit ObjectsRig(GameSpec game = GameSpec()) {
		game.logics[0].code = { 0x00 };
		rig.write(game);
		testing::internal::CaptureStdout();
		vm = rig.create();
		if (vm)
			vm->initGameState();
		out = testing::internal::GetCapturedStdout();
	}
	GameRig rig;
	Agi::AgiEngine *vm = nullptr;
	std::string out;
};

// Puts zero bytes behind the file but passes the size without them, so the decoder sees where the
// file ends and a read just past it still lands in the buffer. The file comes by value because it
// is resized.
int decode(Agi::AgiEngine *vm, Bytes file) {
	file.resize(file.size() + Agi::kResourcePadding, 0);
	return vm->decodeObjects(file.data(), (uint32)(file.size() - Agi::kResourcePadding));
}

TEST(AgiObjectFileTest, ScrambledAndPlainFilesGiveTheSameObjects) {
	for (bool scrambled : { false, true }) {
		SCOPED_TRACE(scrambled);
		GameSpec game;
		game.objects = { { "lamp", 3 }, { "golden key", 255 }, { "?", 0 } };
		game.scrambleObjects = scrambled;
		ObjectsRig r(game);
		ASSERT_TRUE(r.vm);
		EXPECT_EQ(scrambled, r.out.find("Decrypting objects... done.") != std::string::npos);
		ASSERT_EQ(3, r.vm->_game.numObjects);
		EXPECT_STREQ("golden key", r.vm->objectName(1));
		EXPECT_EQ(255, r.vm->objectLocation(1));
		EXPECT_EQ(3, r.vm->objectLocation(0));
	}
}

TEST(AgiObjectFileTest, PaddedEntriesAndBadNamesAndCounts) {
	ObjectsRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	// Amiga padding: four bytes per entry, ten objects.
	vm->_game.gameFlags |= Agi::kGameFlagAmiga;
	testing::internal::CaptureStdout();
	int result = decode(vm, writeObjects(std::vector<ObjectSpec>(10, { "x", 7 }), false, 4));
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Agi::errOK, result);
	EXPECT_EQ(10, vm->_game.numObjects);
	EXPECT_EQ(7, vm->_objects[9].location);
	vm->_game.gameFlags &= ~Agi::kGameFlagAmiga;

	// Object 1's name offset points past the file.
	Bytes bad = writeObjects({ { "a", 1 }, { "b", 2 }, { "c", 3 } }, false);
	// A file starts with three bytes, then has three per object, so entry 1 begins at 3 * 2 = 6.
	// The low byte comes first: 0xF0, 0x7F is offset 0x7FF0, far past the end of this file.
	bad[3 * 2] = 0xF0;
	bad[3 * 2 + 1] = 0x7F;
	testing::internal::CaptureStdout();
	result = decode(vm, bad);
	out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(Agi::errOK, result);
	EXPECT_NE(std::string::npos, out.find("ERROR: object 1 name beyond object filesize!")) << out;
	EXPECT_EQ("a", vm->_objects[0].name);
	EXPECT_EQ("", vm->_objects[1].name);
	EXPECT_EQ("c", vm->_objects[2].name);

	// More than 255 objects: none. An entry the file's end cuts reads the
	// zero padding: the count stands.
	Bytes many = { 0x03, 0x03, 0 };
	// The first value, 0x0303 = 771, divided by three bytes per entry is 257 objects, over the
	// limit of 255. The 800 bytes cover that whole area, so only the count can lead to none.
	many.resize(800, 0);
	testing::internal::CaptureStdout();
	decode(vm, many);
	// Results are copied out because the next decode replaces them, and checked after the capture
	// ends, so a failure's message is not swallowed with the captured output.
	int manyCount = vm->_game.numObjects;
	decode(vm, { 6, 0, 0, 6, 0, 9 });
	int shortCount = vm->_game.numObjects;
	int shortRoom = vm->objectLocation(0);
	// Numbers outside the list read as room 0 and an empty name.
	int outsideRoom = vm->objectLocation(40);
	std::string outsideName = vm->objectName(40);
	vm->setObjectLocation(40, 9);
	out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(0, manyCount);
	EXPECT_EQ(2, shortCount);
	EXPECT_EQ(9, shortRoom);
	EXPECT_EQ(0, outsideRoom);
	EXPECT_EQ("", outsideName);
	EXPECT_NE(std::string::npos, out.find("Error: Can't access object 40.")) << out;
}


// A file cut inside its last entry still has the count its first value gives:
// the missing bytes of that entry read as the zero padding behind every file
// (room 0), which stays inside the buffer.
TEST(AgiObjectFileTest, AnEntryCutByTheFilesEndReadsThePadding) {
	struct Case {
		const char *what;
		bool amiga;
		Bytes file;
		int count;
		int firstRoom;
	};
	// The count is the first value over the entry size: 6 / 3 = 2, or 8 / 4 = 2 with padded
	// entries. An entry is a name offset, then the room, so in the first case 9, 0, 5 is object 0
	// in room 5 and 9, 0 is object 1 without its room.
	const Case cases[] = {
		{ "last room byte missing", false, { 6, 0, 0, 9, 0, 5, 9, 0 }, 2, 5 },
		{ "last entry wholly missing", false, { 6, 0, 0, 9, 0, 7 }, 2, 7 },
		{ "padded entries, last room byte missing", true, { 8, 0, 0, 0, 12, 0, 4, 0, 12, 0 }, 2, 4 },
	};
	ObjectsRig r;
	ASSERT_TRUE(r.vm);
	Agi::AgiEngine *vm = r.vm;
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		if (c.amiga)
			vm->_game.gameFlags |= Agi::kGameFlagAmiga;
		else
			vm->_game.gameFlags &= ~Agi::kGameFlagAmiga;
		testing::internal::CaptureStdout();
		int result = decode(vm, c.file);
		int count = vm->_game.numObjects;
		int firstRoom = vm->objectLocation(0);
		int lastRoom = vm->objectLocation(c.count - 1);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(Agi::errOK, result);
		EXPECT_EQ(c.count, count);
		EXPECT_EQ(c.firstRoom, firstRoom);
		EXPECT_EQ(0, lastRoom);
		EXPECT_EQ(std::string::npos, out.find("Can't access object")) << out;
		EXPECT_NE(std::string::npos, out.find("Reading objects: 2 objects read.")) << out;
	}
	vm->_game.gameFlags &= ~Agi::kGameFlagAmiga;
}
TEST(AgiObjectFileTest, AMissingObjectFileFailsTheStart) {
	GameRig rig;
	GameSpec game;
	game.logics[0].code = { 0x00 };
	rig.write(game);
	// Removed after the write and before the engine starts. Creating the engine still works; the
	// error comes from setting up the game state.
	unlink((rig.path() + "/object").c_str());
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	ASSERT_TRUE(vm);
	EXPECT_EQ(Agi::errBadFileOpen, vm->initGameState());
	testing::internal::GetCapturedStdout();
}

TEST(AgiDictionaryTest, FindWordTakesTheLongestFullMatch) {
	GameSpec game;
	game.words = { { "look", 20 }, { "look at", 21 }, { "tree", 30 }, { "a", 0 } };
	ObjectsRig r(game);
	ASSERT_TRUE(r.vm);
	struct Case {
		const char *text;
		int id;
		int length;
	};
	// "look at" beats "look" because it is longer. "lookup" finds nothing, as a match must end
	// where the typed word does, and "Look" shows that case counts. Group 0 is a found word; only
	// -1 means none.
	const Case cases[] = {
		{ "look at tree", 21, 7 },
		{ "look", 20, 4 },
		{ "look tree", 20, 4 },
		{ "lookup", -1, 0 },
		{ "tree", 30, 4 },
		{ "a tree", 0, 1 },
		{ "zebra", -1, 0 },
		{ "Look", -1, 0 },
		{ "", -1, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.text);
		int length = -1;
		EXPECT_EQ(c.id, r.vm->findWord(c.text, &length));
		EXPECT_EQ(c.length, length);
	}
}

TEST(AgiDictionaryTest, TypedLinesBecomeParsedWords) {
	GameSpec game;
	game.words = { { "get", 40 }, { "lamp", 50 }, { "the", 0 } };
	ObjectsRig r(game);
	ASSERT_TRUE(r.vm);
	struct Case {
		const char *line;
		std::vector<int> ids;
		std::vector<std::string> words;
		int unknown;
	};
	// "the" has group 0 and is dropped. "sword" is unknown: it is kept with id 19999, its place 2
	// goes into vWordNotFound, and parsing stops before "lamp".
	const Case cases[] = {
		{ "get the lamp", { 40, 50 }, { "get", "lamp" }, 0 },
		{ "get sword lamp", { 40, 19999 }, { "get", "sword" }, 2 },
		{ "  get", { 19999 }, { "" }, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		r.vm->setVar(Agi::vWordNotFound, 0);
		// Both flags start opposite to what is expected, so a pass means the parser changed them.
		r.vm->setFlag(Agi::fEnteredCli, 0);
		r.vm->setFlag(Agi::fSaidAcceptedInput, 1);
		r.vm->parseInputWords(c.line);
		ASSERT_EQ((int)c.ids.size(), r.vm->_game.numEgoWords);
		for (size_t i = 0; i < c.ids.size(); i++) {
			EXPECT_EQ(c.ids[i], r.vm->_game.egoWords[i].id);
			EXPECT_EQ(c.words[i], r.vm->_game.egoWords[i].word);
		}
		EXPECT_EQ(c.unknown, r.vm->getVar(Agi::vWordNotFound));
		EXPECT_EQ(1, r.vm->getFlag(Agi::fEnteredCli));
		EXPECT_EQ(0, r.vm->getFlag(Agi::fSaidAcceptedInput));
	}
}

TEST(AgiDictionaryTest, ADictionaryCutShortKeepsTheWordsItHoldsAndSaysSo) {
	GameSpec game;
	game.words = { { "apple", 1 } };
	ObjectsRig r(game);
	ASSERT_TRUE(r.vm);
	const Bytes whole = writeWords({ { "apple", 1 }, { "tree", 2 }, { "zebra", 3 } });
	// Cut inside the words of 't': the positions of the letters after it
	// (the writer places a letter without words where the next begin) lie
	// past the end.
	const size_t tAt = (whole[('t' - 'a') * 2] << 8) | whole[('t' - 'a') * 2 + 1];
	struct Case {
		const char *file;
		size_t size;
		const char *warning;  // null: none
	};
	// Cut two bytes into the words of 't', the file loses 'u' to 'z', six positions. Cut at 20
	// bytes it ends inside the table of 26 * 2 = 52 bytes, so all 26 positions, beginning with 'a'
	// at 52 = 0x34, lie behind its end.
	const Case cases[] = {
		{ "whole.tok", whole.size(), nullptr },
		{ "cut.tok", tAt + 2, "cut.tok: 6 of its letter positions lie past the end of the file, the first ('u') at 0x" },
		{ "table.tok", 20, "table.tok: 26 of its letter positions lie past the end of the file, the first ('a') at 0x34" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		FILE *f = fopen((r.rig.path() + "/" + c.file).c_str(), "wb");
		ASSERT_TRUE(f);
		fwrite(whole.data(), 1, c.size, f);
		fclose(f);
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		EXPECT_EQ(Agi::errOK, r.vm->loadDictionary(c.file));
		const std::string warnings = testing::internal::GetCapturedStderr();
		testing::internal::GetCapturedStdout();
		if (c.warning)
			EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
		else
			EXPECT_EQ(std::string::npos, warnings.find("past the end")) << warnings;
		int length;
		// The game's own dictionary also has apple as 1, so -1 for the file cut inside the table
		// shows that the old words are gone.
		EXPECT_EQ(c.size > 52 ? 1 : -1, r.vm->findWord("apple", &length));
		EXPECT_EQ(c.warning ? -1 : 3, r.vm->findWord("zebra", &length));
	}
}

TEST(AgiDictionaryTest, BrokenDictionariesFindNothingAndStayInside) {
	GameSpec game;
	game.words = { { "look", 20 } };
	ObjectsRig r(game);
	ASSERT_TRUE(r.vm);
	// Letter positions past the end, and entries without a last character.
	FILE *f = fopen((r.rig.path() + "/broken.tok").c_str(), "wb");
	Bytes broken(52, 0);
	// The high byte alone puts the position of 'l' at 0x7F00, past a file of 54 bytes. The one for
	// 't' is 52, directly behind the table.
	broken[('l' - 'a') * 2] = 0x7F;
	broken[('t' - 'a') * 2 + 1] = 52;
	broken.push_back(0);
	broken.push_back('t' ^ 0x7F);
	fwrite(broken.data(), 1, broken.size(), f);
	fclose(f);
	testing::internal::CaptureStdout();
	EXPECT_EQ(Agi::errOK, r.vm->loadDictionary("broken.tok"));
	testing::internal::GetCapturedStdout();
	int length;
	EXPECT_EQ(-1, r.vm->findWord("look", &length));
	EXPECT_EQ(-1, r.vm->findWord("tree", &length));
}

TEST(AgiDictionaryTest, ALastWordCutBeforeItsGroupReadsTheZeroPadding) {
	GameSpec game;
	game.words = { { "apple", 1 } };
	ObjectsRig r(game);
	ASSERT_TRUE(r.vm);
	// The file ends right after the last character of its last word: the
	// group number comes from the zero bytes kept behind the dictionary.
	const Bytes whole = writeWords({ { "apple", 1 }, { "zebra", 3 } });
	FILE *f = fopen((r.rig.path() + "/groupless.tok").c_str(), "wb");
	ASSERT_TRUE(f);
	fwrite(whole.data(), 1, whole.size() - 2, f);
	fclose(f);
	testing::internal::CaptureStdout();
	EXPECT_EQ(Agi::errOK, r.vm->loadDictionary("groupless.tok"));
	testing::internal::GetCapturedStdout();
	int length = -1;
	EXPECT_EQ(1, r.vm->findWord("apple", &length));
	EXPECT_EQ(5, length);
	// 0 and not -1: the word is found with its full length, and only its group 3 has become 0.
	EXPECT_EQ(0, r.vm->findWord("zebra", &length));
	EXPECT_EQ(5, length);
	// Group 0 is an ignored word: the line keeps only the known one.
	r.vm->setVar(Agi::vWordNotFound, 0);
	r.vm->parseInputWords("zebra apple");
	ASSERT_EQ(1, r.vm->_game.numEgoWords);
	EXPECT_EQ(1, r.vm->_game.egoWords[0].id);
	EXPECT_EQ(0, r.vm->getVar(Agi::vWordNotFound));
}

} // namespace

// A file too short to hold even the name area's offset has no objects, and
// says so in the same line as every other object file.
TEST(AgiObjectFileTest, AFileTooShortForItsFirstValueReportsNoObjectsRead) {
	struct Case {
		const char *what;
		Bytes file;
	};
	// The first value takes two bytes, so neither file holds it whole; decode passes the sizes 0
	// and 1, without the padding.
	const Case cases[] = {
		{ "empty file", {} },
		{ "one zero byte", { 0 } },
	};
	ObjectsRig r;
	ASSERT_TRUE(r.vm);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		testing::internal::CaptureStdout();
		int result = decode(r.vm, c.file);
		fflush(stdout);
		std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(Agi::errOK, result);
		EXPECT_EQ(0, r.vm->_game.numObjects);
		EXPECT_NE(std::string::npos, out.find("Reading objects: 0 objects read.")) << out;
	}
}
