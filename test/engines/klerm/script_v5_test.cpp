// The verb, cursor, string and text handlers of the version-5 byte code,
// and the faults of every handler of that table that a script can make:
// a version-5 game built here runs one boot script in a room with a
// charset, and the test looks at the verbs, variables and strings it left.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/object.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/verbs.h"
#include "test/engines/klerm/charset_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/object_writer.h"
#include "test/support/temp_dir.h"

#include <algorithm>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;

const int kResult = 120, kSecond = 121;

KlermTest::Room plainRoom() {
	return KlermTest::pictureRoom(1, KlermTest::Picture(320, 128));
}

KlermTest::Game roomWithCharset(const Assembler &code, const KlermTest::Room &room = plainRoom()) {
	Assembler boot;
	boot.initCharset(1).loadRoom(1);
	boot.raw(code.code());
	boot.stopObjectCode();
	KlermTest::Game game = KlermTarget::roomGame(room, boot);
	game.charsets.push_back(KlermTest::simpleFont("CIahmos."));
	game.numGlobalObjects = 200;
	return game;
}

struct V5Game {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;

	void run(const Assembler &code, const KlermTest::Room &room = plainRoom()) {
		t.write(roomWithCharset(code, room));
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
	}
	int var(int n) const { return e->_klermVars[n]; }
	const Klerm::VerbSlot *verb(int id, int saveId = 0) const {
		const int slot = e->getVerbSlot(id, saveId);
		return slot ? &e->_verbs[slot] : nullptr;
	}
	std::string verbName(int id, int saveId = 0) const {
		const byte *name = e->getResourceAddress(Klerm::rtVerb, e->getVerbSlot(id, saveId));
		return name ? (const char *)name : "";
	}
};

// o5_verbOps for verb id: the sub-opcode bytes, then the list's end.
Assembler verbOps(int id, const std::vector<byte> &subOps) {
	std::vector<byte> code = {0x7A, (byte)id};
	code.insert(code.end(), subOps.begin(), subOps.end());
	code.push_back(0xFF);
	return Assembler().raw(code);
}

TEST(KlermV5Opcodes, FaultsOfTheHandlersAreFatalWithTheHandlersName) {
	struct Case {
		const char *what;
		Assembler code;
		const char *message;
	};
	std::vector<Case> cases;
	cases.push_back({"a verb sub-opcode of none", verbOps(5, {10}), "o5_verbOps: unknown subopcode 10"});
	// Sub-opcode 0x81: the first verb from a variable, and no operation.
	cases.push_back({"the parameter bits of a verb save", Assembler().raw({0xAB, 0x81, kResult, 0, 1, 1}),
	                 "o5_saveRestoreVerbs: unknown subopcode 129"});
	cases.push_back({"a fifth built-in cursor", Assembler().raw({0x2C, 0x0C, 4}), "SO_CURSOR_SET: unsupported cursor id 4"});
	cases.push_back({"a print's erase", Assembler().raw({0x14, 0xFF, 0x03, 1, 0, 2, 0, 0xFF}),
	                 "KlermEngine_v5::decodeParseString: Unhandled case 3: 1, 2"});
	cases.push_back({"a print sub-opcode of none", Assembler().raw({0x14, 0xFF, 0x05, 0xFF}),
	                 "KlermEngine_v5::decodeParseString: Unhandled case 5"});
	cases.push_back({"an object drawn by sub-opcode 3", Assembler().raw({0x05, 60, 0, 0x03}),
	                 "o5_drawObject: unknown subopcode 3"});
	cases.push_back({"a room colour", Assembler().raw({0x33, 0x02, 1, 0, 2, 0}), "room-color is no longer a valid command"});
	cases.push_back({"a room sub-opcode of none", Assembler().raw({0x33, 0x11}), "o5_roomOps: unknown subopcode 17"});
	cases.push_back({"colour cycle 17", Assembler().raw({0x33, 0x10, 17, 1}),
	                 "o5_roomOps: 16: color cycle 17 is out of bounds \\(1,16\\)"});
	cases.push_back({"a resource operation of none", Assembler().raw({0x0C, 0x15, 1}), "o5_resourceRoutines: default case 21"});
	cases.push_back({"a resource operation of the FM-TOWNS releases", Assembler().raw({0x0C, 0x21, 1}),
	                 "Oops, this shouldn't happen: o5_resourceRoutines opcode 33"});
	cases.push_back({"actor sub-opcode 15", Assembler().raw({0x13, 1, 0x0F, 0xFF}), "o5_actorOps: default case 15"});
	cases.push_back({"an actor's palette slot 32", Assembler().raw({0x13, 1, 0x0B, 32, 1, 0xFF}),
	                 "o5_actorOps: palette slot 32 is out of bounds \\(0,31\\)"});
	cases.push_back({"a wait of none", Assembler().raw({0xAE, 0x05}), "o5_wait: unknown subopcode 5"});
	cases.push_back({"a write to bit 0x1000 alone", Assembler().move(0x1234, 1), "Illegal varbits \\(w\\)"});
	cases.push_back({"a byte of a string never made", Assembler().raw({0x27, 0x03, 5, 0, 65}), "String 5 does not exist"});
	// stringOps 5: string 6 made of no bytes is no string; then a byte read.
	cases.push_back({"a byte of a string made of none", Assembler().raw({0x27, 0x05, 6, 0}).raw({0x27, 0x04, kResult, 0, 6, 0}),
	                 "String 6 does not exist"});
	// An expression of 151 values: one more than the value stack holds.
	std::vector<byte> pushes = {0xAC, kResult, 0};
	for (int i = 0; i < 151; i++)
		pushes.insert(pushes.end(), {0x01, 1, 0});
	pushes.push_back(0xFF);
	cases.push_back({"a 151st value on the stack", Assembler().raw(pushes),
	                 "_klermStackPos >= 0 && _klermStackPos < ARRAYSIZE\\(_vmStack\\)"});
	for (Case &c : cases) {
		KlermTarget t;
		t.write(roomWithCharset(c.code));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		EXPECT_EXIT(e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}

	// Every verb slot taken: the next new verb has none.
	Assembler fill;
	fill.move(kResult, 1);
	const size_t top = fill.here();
	fill.raw({0xFA, kResult, 0, 0x09, 0xFF}).increment(kResult).jumpTo(top);
	KlermTarget t;
	t.write(roomWithCharset(fill));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	EXPECT_EXIT(e->runBootscript(), testing::ExitedWithCode(1), "Too many verbs");
}

// The cursor state and the user-input count go up and down without a
// bound, and versions 4 and 5 copy them into their variables.
// The script's own debug line goes to the general channel, which has no
// name to switch it on by: it prints from debug level 9 on.
TEST(KlermV5Opcodes, TheScriptsDebugLinePrintsAtLevelNine) {
	struct Case {
		int level;
		bool printed;
	};
	const Case cases[] = {{9, true}, {8, false}};
	for (const Case &c : cases) {
		V5Game g;
		g.t.write(roomWithCharset(Assembler().raw({0x6B, 5, 0})));
		g.e = g.t.start();
		ASSERT_TRUE(g.e) << g.t.lastError();
		const int level = gDebugLevel;
		gDebugLevel = c.level;
		testing::internal::CaptureStdout();
		g.e->runBootscript();
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		EXPECT_EQ(c.printed, out.find("o5_debug(5)\n") != std::string::npos) << c.level << ": " << out;
	}
}

TEST(KlermV5Opcodes, TheCursorAndUserInputCountsAndTheCharsetColours) {
	V5Game g;
	Assembler a;
	// The cursor off, then on twice: 2.
	a.raw({0x2C, 0x02, 0x2C, 0x05, 0x2C, 0x05});
	// No user input, then off twice more: -2.
	a.raw({0x2C, 0x04, 0x2C, 0x08, 0x2C, 0x08});
	a.raw({0x2C, 0x0C, 3});
	// Five colours: the other eleven become 0.
	a.raw({0x2C, 0x0E, 0x01, 7, 0, 0x01, 8, 0, 0x01, 9, 0, 0x01, 10, 0, 0x01, 11, 0, 0xFF});
	g.run(a);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(2, g.e->_cursorState);
	EXPECT_EQ(2, g.var(g.e->VAR_CURSORSTATE));
	EXPECT_EQ(-2, g.e->_userPut);
	EXPECT_EQ(-2, g.var(g.e->VAR_USERPUT)) << "sign-extended";
	EXPECT_EQ(3, g.e->_builtinCursorNumber);
	const int charset = g.e->_textSlots[1]._default.charset;
	for (int i = 0; i < 16; i++) {
		const int want = i < 5 ? 7 + i : 0;
		EXPECT_EQ(want, g.e->_charsetColorMap[i]) << i;
		EXPECT_EQ(want, g.e->_charsetData[charset][i]) << i;
	}

	V5Game down;
	down.run(Assembler().raw({0x2C, 0x02, 0x2C, 0x06}));
	ASSERT_TRUE(down.e);
	EXPECT_EQ(-1, down.e->_cursorState);
	EXPECT_EQ(-1, down.var(down.e->VAR_CURSORSTATE));
}

// A verb without a slot is worked on in slot 0 until a new-verb
// sub-opcode gives it one; slot 0 keeps no name. A new verb for a verb
// that has a slot takes that slot again and starts it afresh.
TEST(KlermV5Opcodes, AVerbWithoutASlotAndANewVerbOverAnOldOne) {
	V5Game g;
	Assembler a;
	// Verb 5: colour 3 and a name while in slot 0, then new, colour 4.
	a.raw({0x7A, 5, 0x03, 3, 0x02, 'N', 'o', 0, 0x09, 0x03, 4, 0x02, 'Y', 'e', 's', 0, 0xFF});
	// Verb 6 with key 20, shown, highlight 9 and image object; then new again.
	a.newVerb(6, 10, 20, "Old", 20, 5, 9);
	a.raw({0x7A, 6, 0x10, 12, 0x09, 0xFF});
	g.run(a);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(nullptr, g.e->getResourceAddress(Klerm::rtVerb, 0)) << "slot 0 keeps no name";
	const Klerm::VerbSlot *five = g.verb(5);
	ASSERT_TRUE(five);
	EXPECT_EQ(4, five->color);
	EXPECT_EQ("Yes", g.verbName(5));
	EXPECT_EQ(Klerm::kVerbHidden, five->mode);
	const Klerm::VerbSlot *six = g.verb(6);
	ASSERT_TRUE(six);
	EXPECT_EQ(2, six->color);
	EXPECT_EQ(0, six->highlightColor);
	EXPECT_EQ(8, six->dimColor);
	EXPECT_EQ(0, six->key);
	EXPECT_EQ(Klerm::kVerbHidden, six->mode);
	EXPECT_EQ(10, six->rect.left) << "the place stays";
}

// Verbs are put aside under a save id, brought back over the verb that
// took their place, and deleted by that id.
TEST(KlermV5Opcodes, VerbsAreSavedRestoredAndDeleted) {
	V5Game g;
	Assembler a;
	a.newVerb(10, 0, 0, "Ten").newVerb(11, 0, 8, "Eleven");
	a.raw({0xAB, 0x01, 10, 11, 3});          // save 10 and 11 under id 3
	a.newVerb(10, 0, 16, "New");             // a new verb 10 in their place
	a.raw({0xAB, 0x02, 10, 10, 3});          // restore 10: the new one goes
	a.raw({0xAB, 0x03, 11, 11, 3});          // delete the saved 11
	a.raw({0xAB, 0x03, 12, 11, 3});          // first past last: nothing
	g.run(a);
	ASSERT_TRUE(g.e);
	ASSERT_TRUE(g.verb(10));
	EXPECT_EQ("Ten", g.verbName(10));
	EXPECT_EQ(0, g.verb(10)->rect.top);
	EXPECT_EQ(nullptr, g.verb(11, 3));
	EXPECT_EQ(nullptr, g.verb(11));
}

// String resources made from the script, copied, written and read byte by
// byte; a copy of no string leaves none.
TEST(KlermV5Opcodes, StringsAreMadeCopiedAndReadByteByByte) {
	V5Game g;
	Assembler a;
	a.raw({0x27, 0x01, 3, 'h', 'a', 'm', 0});            // string 3 = "ham"
	a.raw({0x27, 0x02, 4, 3});                            // string 4 = string 3
	a.raw({0x27, 0x03, 4, 0, 's'});                       // "sam"
	a.raw({0x27, 0x04, kResult, 0, 3, 2});                // 'm'
	a.raw({0x27, 0x05, 5, 4});                            // four zero bytes
	a.raw({0x27, 0x04, kSecond, 0, 5, 3});
	a.raw({0x27, 0x01, 7, 'x', 0}).raw({0x27, 0x02, 7, 9}); // string 9 is none
	g.run(a);
	ASSERT_TRUE(g.e);
	EXPECT_STREQ("ham", (const char *)g.e->getResourceAddress(Klerm::rtString, 3));
	EXPECT_STREQ("sam", (const char *)g.e->getResourceAddress(Klerm::rtString, 4));
	EXPECT_EQ('m', g.var(kResult));
	EXPECT_EQ(4u, g.e->getResourceSize(Klerm::rtString, 5));
	EXPECT_EQ(0, g.var(kSecond));
	EXPECT_EQ(nullptr, g.e->getResourceAddress(Klerm::rtString, 7));
}

// n bytes of the alphabet over and over.
std::vector<byte> letters(size_t n) {
	std::vector<byte> bytes(n);
	for (size_t i = 0; i < bytes.size(); i++)
		bytes[i] = (byte)('a' + i % 26);
	return bytes;
}

// Room operations 13 and 14: a string written to a file beside the saved
// games and files read back into strings, each ended by a zero of its own.
// A file comes back whole, its length no multiple of the reads' 256 bytes
// or beyond 64 KB.
TEST(KlermV5Opcodes, StringsGoToFilesAndFilesComeBackAsStrings) {
	TempDir saves{"klermv5strings"};
	DefaultSaveFileManager manager;
	struct Case {
		int string;
		const char *file;
		size_t bytes;
	};
	const Case cases[] = {
		{5, "empty", 0},
		{6, "odd", 600},
		{7, "full", 65536},
		{8, "big", 70000},
	};
	for (const Case &c : cases)
		saves.writeFile(c.file, letters(c.bytes));

	// The target's configuration is made anew with it.
	V5Game g;
	Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
	g.t.system.setSavefileManager(&manager);
	Assembler a;
	a.raw({0x27, 0x01, 3, 'h', 'a', 'm', 0});
	a.raw({0x33, 0x0D, 3, 'h', 'a', 'm', 0});
	a.raw({0x33, 0x0E, 4, 'h', 'a', 'm', 0});
	for (const Case &c : cases) {
		a.raw({0x33, 0x0E, (byte)c.string});
		a.raw(std::vector<byte>(c.file, c.file + strlen(c.file) + 1));
	}
	a.raw({0x33, 0x0E, 9, 'n', 'o', 'n', 'e', 0});
	g.run(a);
	ASSERT_TRUE(g.e);

	// The saved file holds the string's zero, and the load adds one.
	EXPECT_TRUE(saves.exists("ham"));
	ASSERT_EQ(5u, g.e->getResourceSize(Klerm::rtString, 4));
	EXPECT_STREQ("ham", (const char *)g.e->getResourceAddress(Klerm::rtString, 4));
	for (const Case &c : cases) {
		SCOPED_TRACE(c.file);
		ASSERT_EQ(c.bytes + 1, g.e->getResourceSize(Klerm::rtString, c.string));
		const byte *text = g.e->getResourceAddress(Klerm::rtString, c.string);
		std::vector<byte> want = letters(c.bytes);
		want.push_back(0);
		EXPECT_EQ(want, std::vector<byte>(text, text + c.bytes + 1));
	}
	EXPECT_EQ(nullptr, g.e->getResourceAddress(Klerm::rtString, 9));
	g.t.driver.endEngine();
	g.t.system.setSavefileManager(nullptr);
}

// The text slot of a print follows the actor number: 253 is the debug
// slot 2, 254 slot 1, 252 slot 3, anyone else slot 0; a list ended by
// 0xFF keeps its settings as the slot's defaults.
TEST(KlermV5Opcodes, ThePrintActorChoosesTheTextSlot) {
	const struct {
		int actor, slot;
	} cases[] = {{253, 2}, {254, 1}, {252, 3}, {255, 0}};
	for (const auto &c : cases) {
		V5Game g;
		g.run(Assembler().raw({0x14, (byte)c.actor, 0x00, 30, 0, 40, 0, 0x01, 6, 0xFF}));
		ASSERT_TRUE(g.e);
		for (int s = 0; s < 4; s++) {
			const bool chosen = s == c.slot;
			EXPECT_EQ(chosen, g.e->_textSlots[s]._default.xpos == 30) << c.actor << " slot " << s;
			EXPECT_EQ(chosen, g.e->_textSlots[s]._default.color == 6) << c.actor << " slot " << s;
		}
	}
}

// Sound 0 never runs; an object that is nowhere has no code to start, and
// the script goes on.
TEST(KlermV5Opcodes, NothingToAskAboutAndNothingToStart) {
	V5Game g;
	testing::internal::CaptureStderr();
	g.run(Assembler().move(kResult, 7).raw({0x7C, kResult, 0, 0}).raw({0x37, 150, 0, 1, 0xFF}).move(kSecond, 1));
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(g.e);
	EXPECT_EQ(0, g.var(kResult));
	EXPECT_EQ(1, g.var(kSecond));
	EXPECT_NE(std::string::npos, err.find("Code for object 150 not in room 1")) << err;
}

// An object drawn at a place moves there in units of 8 pixels, its walk
// point with it; every other object of exactly its rectangle gets state 0,
// one of another size keeps its own.
TEST(KlermV5Opcodes, AnObjectDrawnAtAPlaceTakesTheStateOfItsTwins) {
	KlermTest::Room room = plainRoom();
	KlermTest::Object drawn = KlermTest::pictureObject(60, 16, 16, KlermTest::Picture(16, 16));
	drawn.walkX = 20;
	drawn.walkY = 40;
	KlermTest::Object twin = KlermTest::pictureObject(61, 80, 80, KlermTest::Picture(16, 16));
	KlermTest::Object wider = KlermTest::pictureObject(62, 80, 80, KlermTest::Picture(24, 16));
	KlermTest::Object later = KlermTest::pictureObject(63, 40, 40, KlermTest::Picture(8, 8));
	room.objects = {drawn, twin, wider, later};
	V5Game g;
	Assembler a;
	a.setState(61, 1).setState(62, 1);
	a.raw({0x05, 60, 0, 0x01, 10, 0, 10, 0});  // drawObject 60 at (10, 10)
	a.raw({0x05, 63, 0, 0x02, 3, 0});          // drawObject 63 in state 3
	g.run(a, room);
	ASSERT_TRUE(g.e);
	const int i = g.e->getObjectIndex(60);
	ASSERT_GE(i, 0);
	const Klerm::ObjectData &od = g.e->_objs[i];
	EXPECT_EQ(80, od.x);
	EXPECT_EQ(80, od.y);
	EXPECT_EQ(20 + 80 - 16, od.walkX);
	EXPECT_EQ(40 + 80 - 16, od.walkY);
	EXPECT_EQ(1, g.e->getState(60));
	EXPECT_EQ(0, g.e->getState(61)) << "the same rectangle";
	EXPECT_EQ(1, g.e->getState(62)) << "a wider one";
	EXPECT_EQ(3, g.e->getState(63));
	const int j = g.e->getObjectIndex(63);
	EXPECT_EQ(40, g.e->_objs[j].x) << "no place given";
}

// The camera's limits are kept half a screen inside the room.
TEST(KlermV5Opcodes, TheCameraLimitsStayHalfAScreenInsideTheRoom) {
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(640, 128));
	V5Game g;
	g.run(Assembler().roomScroll(10, 700), room);
	ASSERT_TRUE(g.e);
	EXPECT_EQ(160, g.var(g.e->VAR_CAMERA_MIN_X));
	EXPECT_EQ(480, g.var(g.e->VAR_CAMERA_MAX_X));
}

// Picking an object up in version 5: into the ego's inventory, untouchable,
// state 1, and the inventory script told so.
TEST(KlermV5Opcodes, APickedUpObjectIsTheEgosAndTheInventoryScriptHearsOfIt) {
	const int kInventorySaw = 125;
	KlermTest::Room room = plainRoom();
	room.objects = {KlermTest::pictureObject(60, 16, 16, KlermTest::Picture(16, 16))};
	KlermTest::Game game = roomWithCharset(Assembler().move(1, 3).raw({0x25, 60, 0, 0}), room);
	game.scripts.push_back({7, 1, Assembler().moveVar(kInventorySaw, 0x4000).stopObjectCode().code()});
	KlermTarget t;
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->VAR(e->VAR_INVENTORY_SCRIPT) = 7;
	e->runBootscript();
	EXPECT_EQ(3, e->getOwner(60));
	EXPECT_EQ(Klerm::WIO_INVENTORY, e->whereIsObject(60));
	EXPECT_TRUE(e->getClass(60, 32));
	EXPECT_EQ(1, e->getState(60));
	EXPECT_EQ(1, e->_klermVars[kInventorySaw]);
}

// A small-header game does not enter the room it is in again, but draws
// it anew.
TEST(KlermV5Opcodes, ASmallHeaderGameLoadsTheRoomItIsInOnlyAsARedraw) {
	const int kEntries = 126;
	KlermTest::Room room = plainRoom();
	room.entryCode = Assembler().increment(kEntries).stopObjectCode().code();
	for (bool smallHeader : {true, false}) {
		V5Game g;
		g.run(Assembler().breakHere().loadRoom(1), room);
		ASSERT_TRUE(g.e);
		ASSERT_EQ(1, g.var(kEntries));
		if (smallHeader)
			g.e->_game.features |= Klerm::GF_SMALL_HEADER;
		g.e->_fullRedraw = false;
		g.e->runAllScripts();
		EXPECT_EQ(smallHeader ? 1 : 2, g.var(kEntries)) << smallHeader;
		EXPECT_TRUE(g.e->_fullRedraw) << smallHeader;
	}
}

} // End of anonymous namespace

namespace {

// Room operation 14 on a file beside the saves: string 6 as it came back
// (its terminator included) and what was warned on the way.
struct LoadedFile {
	std::vector<byte> text;
	std::string warnings;
};

LoadedFile loadIntoString(const std::vector<byte> &bytes) {
	TempDir saves{"klermv5longfile"};
	DefaultSaveFileManager manager;
	saves.writeFile("long", bytes);

	V5Game g;
	Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
	g.t.system.setSavefileManager(&manager);
	testing::internal::CaptureStderr();
	g.run(Assembler().raw({0x33, 0x0E, 6, 'l', 'o', 'n', 'g', 0}));
	LoadedFile loaded;
	loaded.warnings = testing::internal::GetCapturedStderr();
	if (g.e) {
		const byte *text = g.e->getResourceAddress(Klerm::rtString, 6);
		if (text)
			loaded.text.assign(text, text + g.e->getResourceSize(Klerm::rtString, 6));
	}
	g.t.driver.endEngine();
	g.t.system.setSavefileManager(nullptr);
	return loaded;
}

// Room operation 14 reads its file whole, whatever its length: a file
// longer than 64 KB is not cut short.
TEST(KlermV5Opcodes, AFileLongerThan64KbComesBackWholeAsAString) {
	const std::vector<byte> bytes = letters(70000);
	const LoadedFile loaded = loadIntoString(bytes);
	ASSERT_EQ(bytes.size() + 1, loaded.text.size());
	EXPECT_EQ(0, memcmp(bytes.data(), loaded.text.data(), bytes.size()));
	EXPECT_EQ(0, loaded.text[bytes.size()]);
	EXPECT_EQ(std::string::npos, loaded.warnings.find("Script file")) << loaded.warnings;
}

// A file of more than 4 MB is no string a game wrote: its first 4 MB come
// back, with a warning, rather than all of it held in memory. A file of
// exactly 4 MB is read without one.
TEST(KlermV5Opcodes, AFileBeyondFourMegabytesIsReadUpToThemWithAWarning) {
	const size_t kLimit = 4 * 1024 * 1024;
	const struct {
		size_t bytes;
		bool warned;
	} cases[] = {{kLimit, false}, {kLimit + 100, true}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.bytes);
		const std::vector<byte> bytes = letters(c.bytes);
		const LoadedFile loaded = loadIntoString(bytes);
		ASSERT_EQ(kLimit + 1, loaded.text.size());
		EXPECT_EQ(0, memcmp(bytes.data(), loaded.text.data(), kLimit));
		EXPECT_EQ(0, loaded.text[kLimit]);
		EXPECT_EQ(c.warned, loaded.warnings.find("Script file 'long' is longer than 4194304 bytes: only those are "
		                                         "read") != std::string::npos)
		    << loaded.warnings;
	}
}

} // End of anonymous namespace

namespace {

// Version 3 writes the two operands of a room operation before its
// sub-opcode byte, whichever the operation: the operation takes those and
// reads nothing more, so the script goes on right after the sub-opcode.
TEST(KlermV5Opcodes, AVersionThreeRoomOperationTakesTheOperandsWrittenBeforeItsSubOpcode) {
	struct Case {
		const char *what;
		byte subOpcode;
		int a, b;
		std::function<bool(Klerm::KlermEngine *)> done;
	};
	const Case cases[] = {
	    {"room effects", 0x0A, 0x0302, 0,
	     [](Klerm::KlermEngine *e) { return e->_roomExitEffect == 2 && e->_roomEntryEffect == 3; }},
	    {"a save request", 0x09, 1, 5,
	     [](Klerm::KlermEngine *e) {
		     return e->_saveLoadRequest == 1 && e->_saveLoadSlot == 99 && e->_saveLoadTemporary;
	     }},
	};
	for (const Case &c : cases) {
		Assembler code;
		code.breakHere().raw({0x33, (byte)(c.a & 0xFF), (byte)(c.a >> 8), (byte)(c.b & 0xFF), (byte)(c.b >> 8), c.subOpcode});
		code.move(kResult, 1);
		V5Game g;
		g.run(code);
		ASSERT_TRUE(g.e);
		g.e->_game.version = 3;
		g.e->runAllScripts();
		EXPECT_TRUE(c.done(g.e)) << c.what;
		EXPECT_EQ(1, g.var(kResult)) << c.what << ": the script goes on after the sub-opcode";
	}
}

} // End of anonymous namespace
