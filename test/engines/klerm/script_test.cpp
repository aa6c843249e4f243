#include <gtest/gtest.h>

#include "base/defaults.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "test/engines/klerm/klerm_target.h"

#include "common/endian.h"
#include "engines/klerm/util.h"
#include "test/support/byte_writer.h"

#include <functional>
#include <string.h>
#include <vector>

namespace {

using KlermTest::Assembler;

const int kResult = 100;
const int kSecond = 101;
const int kThird = 102;

// Boots the game, runs frames until the scripts quit (or the frame limit),
// and hands back the engine for its variables.
Klerm::KlermEngine *playGame(KlermTarget &t, const KlermTest::Game &game, int maxFrames = 100) {
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	if (!e)
		return nullptr;
	e->_fastMode = 2;
	e->runBootscript();
	for (int i = 0; i < maxFrames && !e->_quitFlag; i++)
		e->runFrame(1);
	return e;
}

// The builder's files under another game's names.
void writeGameAs(KlermTarget &t, const std::string &gameid, const KlermTest::Game &game) {
	std::vector<byte> index = KlermTest::indexFile(game), disk = KlermTest::diskFile(game);
	KlermTest::scramble(index);
	KlermTest::scramble(disk);
	t.dir.writeFile(gameid + ".000", index);
	t.dir.writeFile(gameid + ".001", disk);
}

TEST(KlermIndex, CountsAndDirectoriesComeFromTheIndexFile) {
	KlermTarget t;
	Assembler boot;
	boot.quit();
	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.scripts.push_back({7, 2, Assembler().stopObjectCode().code()});
	game.rooms.push_back({2, {}});
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e);
	EXPECT_EQ(game.numScripts, e->_numScripts);
	EXPECT_EQ(game.numRooms, e->_numRooms);
	EXPECT_EQ(game.numVariables, e->_numVariables);
	EXPECT_EQ(game.numGlobalObjects, e->_numGlobalObjects);
	EXPECT_EQ(200, e->_numGlobalScripts);
	EXPECT_EQ(2, e->_res->room[Klerm::rtScript][7]);

	// The script block is loaded on demand, header included.
	byte *script = e->getResourceAddress(Klerm::rtScript, 7);
	ASSERT_TRUE(script);
	EXPECT_EQ(MKTAG('S', 'C', 'R', 'P'), READ_BE_UINT32(script));
	EXPECT_EQ(9u, e->getResourceSize(Klerm::rtScript, 7));
	EXPECT_EQ(0xA0, script[8]);
	// Script 0 has no place in the data files.
	EXPECT_EQ(nullptr, e->getResourceAddress(Klerm::rtScript, 0));
	// The current room's load sets the room flag.
	e->_roomResource = 1;
	ASSERT_TRUE(e->getResourceAddress(Klerm::rtRoom, 1));
	EXPECT_EQ(1, e->VAR(e->VAR_ROOM_FLAG));
}

TEST(KlermIndex, BrokenIndexFilesAreClearErrors) {
	struct Case {
		const char *what;
		std::vector<byte> index;
		const char *message;
	};
	ByteWriter dobjFirst;
	dobjFirst.raw(KlermTest::block("DOBJ", {0, 0}));
	ByteWriter shortBlock;
	shortBlock.tag("MAXS").be32(4);
	ByteWriter pastEnd;
	pastEnd.tag("MAXS").be32(400).fill(0, 18);
	ByteWriter unknown;
	unknown.raw(KlermTest::block("ZZZZ", {}));
	ByteWriter unreadable;
	unreadable.be32(0x01FF0203).be32(8);
	ByteWriter arrays;
	arrays.raw(KlermTest::block("AARY", {0, 0}));
	Case cases[] = {
		{"object table before the counts", dobjFirst.bytes(), "Assertion failed _objectStateTable"},
		{"block smaller than its header", shortBlock.bytes(), "Bad block size 4"},
		{"block past the end of the file", pastEnd.bytes(), "Bad block size 400"},
		{"unknown block", unknown.bytes(), "Bad ID 5A5A5A5A\\('ZZZZ'\\)"},
		// The number names the tag; its bytes themselves follow it.
		{"a tag of unprintable bytes", unreadable.bytes(), "Bad ID 1FF0203\\('"},
		// Only the later versions declare arrays in their index.
		{"arrays in a version-5 index", arrays.bytes(), "readArrayFromIndexFile\\(\\) not supported in pre-V6 games"},
	};
	for (Case &c : cases) {
		KlermTarget t;
		KlermTest::scramble(c.index);
		t.dir.writeFile("monkey2.000", c.index);
		ASSERT_EQ(kPluginNoError, t.createOnly()) << c.what;
		EXPECT_EXIT(t.engine()->init(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

TEST(KlermScripts, ArithmeticAndExpressions) {
	KlermTarget t;
	Assembler boot;
	boot.move(kResult, 7).multiply(kResult, 6).subtract(kResult, 2).divide(kResult, 8);  // (7*6-2)/8 = 5
	boot.move(kSecond, -7).divide(kSecond, 2);                                          // -3
	boot.expression(kThird, 2, 3, 3);                                                   // 2 - 3
	// A product too large for 32 bits wraps, in an operation and in an
	// expression.
	boot.move(kThird + 1, 30000).multiply(kThird + 1, 30000).multiply(kThird + 1, 30000);
	boot.move(kThird + 2, 30000).multiply(kThird + 2, 30000);
	// kThird + 3 = kThird + 2 * 30000
	boot.raw({0xAC, kThird + 3, 0, 0x81, kThird + 2, 0, 0x01, 0x30, 0x75, 0x04, 0xFF});
	boot.quit();
	Klerm::KlermEngine *e = playGame(t, KlermTarget::bootGame(boot));
	ASSERT_TRUE(e);
	EXPECT_EQ(5, e->_klermVars[kResult]);
	EXPECT_EQ(-3, e->_klermVars[kSecond]);
	EXPECT_EQ(-1, e->_klermVars[kThird]);
	EXPECT_EQ((int)(30000u * 30000u * 30000u), e->_klermVars[kThird + 1]);
	EXPECT_EQ(900000000, e->_klermVars[kThird + 2]);
	EXPECT_EQ((int)(900000000u * 30000u), e->_klermVars[kThird + 3]);
}

// The random opcode takes its limit from a variable too: a negative one
// has no number up to it and gives 0 (it was taken as 0xFFFFFFFF, whose
// count of numbers overflowed to 0, a division by zero).
TEST(KlermScripts, ARandomNumberUpToANegativeLimitIsZero) {
	const struct {
		int limit;
		std::function<void(int)> check;
	} cases[] = {
	    {-1, [](int n) { EXPECT_EQ(0, n); }},
	    {-5000, [](int n) { EXPECT_EQ(0, n); }},
	    {0, [](int n) { EXPECT_EQ(0, n); }},
	    {3, [](int n) {
		     EXPECT_GE(n, 0);
		     EXPECT_LE(n, 3);
	     }},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.limit);
		KlermTarget t;
		Assembler boot;
		boot.move(kSecond, c.limit).move(kResult, 77);
		// getRandomNr with its limit in a variable: kResult = 0 .. kSecond.
		boot.raw({0x96, kResult, 0, kSecond, 0}).quit();
		Klerm::KlermEngine *e = playGame(t, KlermTarget::bootGame(boot));
		ASSERT_TRUE(e);
		c.check(e->_klermVars[kResult]);
	}
}

// An expression's nested opcode may end the expression's own script:
// nothing more of the expression runs then (a second stop ran on no script
// at all), and no result is written.
TEST(KlermScripts, AnExpressionEndsWithTheScriptItsOpcodeStopped) {
	KlermTarget t;
	Assembler boot;
	boot.move(kResult, 9);
	// expression kResult = 5, then opcode 0xA0 (stop the object code) twice.
	boot.raw({0xAC, (byte)kResult, (byte)(kResult >> 8), 0x01, 5, 0, 0x06, 0xA0, 0x06, 0xA0, 0xFF});
	Klerm::KlermEngine *e = playGame(t, KlermTarget::bootGame(boot), 3);
	ASSERT_TRUE(e);
	EXPECT_EQ(9, e->_klermVars[kResult]);
}

TEST(KlermScripts, NestedScriptsRunToTheirFirstBreak) {
	KlermTarget t;
	Assembler boot;
	boot.startScript(2, {5, 6});
	boot.moveVar(kSecond, kResult);  // script 2 has set it before this runs
	size_t loop = boot.here();
	KlermTest::Assembler::Label done = boot.jumpUnlessAbove(kThird, 2);
	boot.quit();
	boot.bind(done);
	boot.breakHere().jumpTo(loop);

	Assembler second;
	second.moveVar(kResult, 0x4000 | 1);  // its second argument
	second.breakHere();
	size_t loop2 = second.here();
	second.increment(kThird).breakHere().jumpTo(loop2);

	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.scripts.push_back({2, 1, second.code()});
	Klerm::KlermEngine *e = playGame(t, game);
	ASSERT_TRUE(e);
	EXPECT_TRUE(e->_quitFlag);
	EXPECT_EQ(6, e->_klermVars[kSecond]);
	// The frame the boot script quits in still runs script 2 once more: the
	// quit stops the game only at the frame's next check.
	EXPECT_EQ(4, e->_klermVars[kThird]);
}

TEST(KlermScripts, DelaysCountFrameTicks) {
	KlermTarget t;
	Assembler boot;
	boot.delay(3).move(kResult, 1).breakHere().quit();
	t.write(KlermTarget::bootGame(boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e);
	e->runBootscript();
	for (int frame = 0; frame < 3; frame++) {
		e->runFrame(1);
		EXPECT_EQ(0, e->_klermVars[kResult]) << frame;
	}
	e->runFrame(1);
	EXPECT_EQ(1, e->_klermVars[kResult]);
}

// Freezes count from version 5 on, a forced freeze reaches freeze-resistant
// scripts too, and the script that begins a cutscene goes on while the
// cutscene's start script freezes everything else.
TEST(KlermScripts, FreezesCountAndSpareTheCutscenesStarter) {
	const int kPlain = 120, kResistant = 121;
	const int kVarCutsceneStart = 35, kVarCutsceneEnd = 36;
	enum { kBefore = 130, kTwiceFrozen, kOnceUnfrozen, kUnfrozen, kResistantBefore, kResistantForced,
	       kCutsceneBefore, kCutsceneDuring, kAfterCutscene, kStarterWentOn };
	auto counter = [](int var) {
		Assembler a;
		size_t loop = a.here();
		a.increment(var).breakHere().jumpTo(loop);
		return a.code();
	};
	auto frames = [](Assembler &a, int n) {
		for (int i = 0; i < n; i++)
			a.breakHere();
	};
	Assembler boot;
	boot.move(kVarCutsceneStart, 4).move(kVarCutsceneEnd, 5);
	boot.startScript(2).startScript(3, {}, true);
	frames(boot, 2);
	boot.freezeScripts(1).freezeScripts(1).moveVar(kBefore, kPlain);
	frames(boot, 3);
	boot.moveVar(kTwiceFrozen, kPlain).freezeScripts(0);
	frames(boot, 3);
	boot.moveVar(kOnceUnfrozen, kPlain).freezeScripts(0);
	frames(boot, 3);
	boot.moveVar(kUnfrozen, kPlain);
	boot.freezeScripts(0x80).moveVar(kResistantBefore, kResistant);
	frames(boot, 3);
	boot.moveVar(kResistantForced, kResistant).freezeScripts(0);
	frames(boot, 2);
	boot.cutscene().moveVar(kCutsceneBefore, kPlain);
	frames(boot, 3);
	boot.moveVar(kCutsceneDuring, kPlain).move(kStarterWentOn, 1).endCutscene();
	frames(boot, 3);
	boot.moveVar(kAfterCutscene, kPlain).quit();

	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.scripts.push_back({2, 1, counter(kPlain)});
	game.scripts.push_back({3, 1, counter(kResistant)});
	game.scripts.push_back({4, 1, Assembler().freezeScripts(1).stopObjectCode().code()});
	game.scripts.push_back({5, 1, Assembler().freezeScripts(0).stopObjectCode().code()});
	KlermTarget t;
	Klerm::KlermEngine *e = playGame(t, game);
	ASSERT_TRUE(e);
	ASSERT_TRUE(e->_quitFlag);
	const int32 *v = e->_klermVars;
	EXPECT_EQ(v[kBefore], v[kTwiceFrozen]);
	EXPECT_EQ(v[kBefore], v[kOnceUnfrozen]) << "one unfreeze of two freezes";
	EXPECT_LT(v[kOnceUnfrozen], v[kUnfrozen]);
	EXPECT_EQ(v[kResistantBefore], v[kResistantForced]);
	EXPECT_EQ(1, v[kStarterWentOn]);
	EXPECT_EQ(v[kCutsceneBefore], v[kCutsceneDuring]);
	EXPECT_LT(v[kCutsceneDuring], v[kAfterCutscene]);
}

// In one room of "atlantis" a script stops another only once the line
// being spoken is over; elsewhere, and in other games, the stop is at once.
TEST(KlermScripts, AtlantisStopsItsScriptOnlyAfterTheLine) {
	const int kStopped = 121, kBackground = 164, kStopper = 213;
	struct Case {
		const char *gameid;
		int room;
		bool waits;
	};
	const Case cases[] = {{"atlantis", 50, true}, {"atlantis", 49, false}, {"monkey2", 50, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.gameid) + " room " + std::to_string(c.room));
		Assembler boot;
		boot.initCharset(1).startScript(kBackground).loadRoom(c.room);
		boot.print(255, "A line that takes its time").startScript(kStopper);
		size_t idle = boot.here();
		boot.breakHere().jumpTo(idle);

		Assembler background;
		size_t loop = background.here();
		background.increment(kResult).breakHere().jumpTo(loop);
		Assembler stopper;
		stopper.stopScript(kBackground).move(kStopped, 1).stopObjectCode();
		std::vector<byte> local = {(byte)kStopper};
		local.reserve(stopper.code().size() + 1);
		local.insert(local.end(), stopper.code().begin(), stopper.code().end());

		KlermTest::Game game;
		game.numRooms = 51;
		game.numScripts = 200;
		game.rooms.push_back({1, {}});
		game.rooms.push_back(KlermTest::pictureRoom(c.room, KlermTest::Picture(320, 128)));
		game.rooms.back().blocks.push_back(KlermTest::block("LSCR", local));
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({kBackground, 1, background.code()});
		game.charsets.push_back(KlermTest::simpleFont("O"));
		KlermTarget t(c.gameid);
		writeGameAs(t, c.gameid, game);
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		for (int i = 0; i < 3; i++)
			e->runFrame(1);
		ASSERT_NE(0, e->_haveMsg);
		EXPECT_EQ(c.waits, e->isScriptRunning(kBackground));
		EXPECT_EQ(c.waits ? 0 : 1, e->_klermVars[kStopped]);
		for (int i = 0; i < 2000 && e->isScriptRunning(kBackground); i++)
			e->runFrame(1);
		EXPECT_FALSE(e->isScriptRunning(kBackground));
		if (c.waits) {
			EXPECT_EQ(0, e->_haveMsg) << "stopped only once the line was over";
		}
		EXPECT_EQ(1, e->_klermVars[kStopped]);
	}
}

// A text in the byte code ends at its terminator: the arguments of an
// escape are skipped whole (a variable number may hold a zero byte), and
// 0xFE is a letter like any other.
TEST(KlermScripts, InlineTextsEndAtTheirTerminatorOnly) {
	struct Case {
		const char *what;
		std::string text;
	};
	const Case cases[] = {
		{"an escape without arguments", std::string("ab\xFF\x03" "c")},
		{"a variable escape whose number holds a zero", std::string("ab\xFF\x04\x00\x01" "cd", 8)},
		{"a letter 0xFE", std::string("sk\xFE" "r")},
	};
	for (const Case &c : cases) {
		Assembler boot;
		boot.actorName(1, c.text).move(kResult, 7).quit();
		KlermTarget t;
		Klerm::KlermEngine *e = playGame(t, KlermTarget::bootGame(boot));
		ASSERT_TRUE(e) << c.what;
		EXPECT_EQ(7, e->_klermVars[kResult]) << c.what;
		const byte *name = e->getObjOrActorName(1);
		ASSERT_TRUE(name) << c.what;
		EXPECT_EQ(c.text, std::string((const char *)name, c.text.size())) << c.what;
		EXPECT_EQ(0, name[c.text.size()]) << c.what;
	}
}

// The FM-TOWNS releases have resource operations and screen effects of
// their own hardware: the scripts go on past them; elsewhere the operations
// are faults and the effects are the room's.
TEST(KlermScripts, TheFmTownsResourceOperationsAndEffectsArePassedOver) {
	const std::vector<byte> townsRoutines[] = {{0x0C, 0x21, 5}, {0x0C, 0x23, 5, 6}, {0x0C, 0x24, 5, 6, 7}};
	const std::vector<byte> effect9 = {0x33, 0x0A, 9, 0};
	{
		Assembler boot;
		for (const std::vector<byte> &op : townsRoutines)
			boot.raw(op);
		boot.raw(effect9).move(kResult, 1).quit();
		KlermTarget t;
		t.write(KlermTarget::bootGame(boot));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->_game.platform = Common::kPlatformFMTowns;
		e->runBootscript();
		EXPECT_EQ(1, e->_klermVars[kResult]);
		EXPECT_EQ(0, e->_roomExitEffect);
	}
	{
		Assembler boot;
		boot.raw(effect9).move(kResult, 1).breakHere().raw(townsRoutines[0]);
		KlermTarget t;
		t.write(KlermTarget::bootGame(boot));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		EXPECT_EQ(9, e->_roomExitEffect);
		EXPECT_EXIT(e->runFrame(1), testing::ExitedWithCode(1), "Oops, this shouldn't happen: o5_resourceRoutines opcode 33");
	}
}

// One line of atlantis names the wrong one of two numbers; the digit at
// its end says which was meant. Elsewhere the same bytes print as they are.
TEST(KlermScripts, AtlantisMendsItsPregodLine) {
	struct Case {
		int room;
		char digit;
		const char *printed;
	};
	const Case cases[] = {
		{23, '8', "0123456789abcdef^18^"},
		{23, '3', "0123456789abcdef^19^"},
		{22, '8', "0123456789abcdefpregod8x"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.printed);
		std::string line = std::string("0123456789abcdefpregod") + c.digit + "x";
		Assembler boot;
		boot.initCharset(1).loadRoom(c.room).startScript(167);
		size_t idle = boot.here();
		boot.breakHere().jumpTo(idle);
		KlermTest::Game game;
		game.numRooms = 24;
		game.numScripts = 200;
		game.rooms.push_back({1, {}});
		game.rooms.push_back(KlermTest::pictureRoom(c.room, KlermTest::Picture(320, 128)));
		game.scripts.push_back({1, 1, boot.code()});
		game.scripts.push_back({167, 1, Assembler().print(255, line).stopObjectCode().code()});
		game.charsets.push_back(KlermTest::simpleFont("O"));
		KlermTarget t("atlantis");
		writeGameAs(t, "atlantis", game);
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		EXPECT_STREQ(c.printed, (const char *)e->_charsetBuffer);
	}
}

TEST(KlermScripts, IndexedVariablesAndBits) {
	KlermTarget t;
	Assembler boot;
	boot.move(8, 42).move(7, 3);
	// 0x2005 + word 3 is global 8; 0x2005 + 0x2007 is global 5 + global 7.
	boot.raw({0x9A, 100, 0, 0x05, 0x20, 0x03, 0x00});
	boot.raw({0x9A, 101, 0, 0x05, 0x20, 0x07, 0x20});
	boot.move(0x8000 | 12, 1).moveVar(kThird, 0x8000 | 12);
	boot.setVarRange(110, {4, 5, 6});
	boot.move(120, 9).setVarRange(120, {}).move(121, 1);  // a range of none writes nothing
	boot.quit();
	Klerm::KlermEngine *e = playGame(t, KlermTarget::bootGame(boot));
	ASSERT_TRUE(e);
	EXPECT_EQ(42, e->_klermVars[100]);
	EXPECT_EQ(42, e->_klermVars[101]);
	EXPECT_EQ(1, e->_klermVars[kThird]);
	EXPECT_EQ(0x10, e->_bitVars[1]);
	EXPECT_EQ(6, e->_klermVars[112]);
	EXPECT_EQ(9, e->_klermVars[120]);
	EXPECT_EQ(1, e->_klermVars[121]);
}

TEST(KlermScripts, FaultsOfTheByteCodeAreFatal) {
	struct Case {
		const char *what;
		Assembler boot;
		const char *message;
	};
	std::vector<Case> cases;
	cases.push_back({"divide by zero", Assembler().move(kResult, 4).divideByVar(kResult, kSecond), "Divide by zero"});
	cases.push_back({"bit 0x1000 alone", Assembler().moveVar(kResult, 0x1234), "Illegal varbits \\(r\\)"});
	cases.push_back({"local 21", Assembler().moveVar(kResult, 0x4000 | 21),
	                 "local variable \\(reading\\) 21 is out of bounds \\(0,20\\)"});
	cases.push_back({"running past the end", Assembler().move(kResult, 1), "runs past the end of its code"});
	cases.push_back({"an unknown system operation", Assembler().raw({0x98, 7}), "o5_systemOps: unknown subopcode 7"});
	Assembler loop;
	size_t top = loop.here();
	loop.increment(kResult).jumpTo(top);
	cases.push_back({"a loop without a break", loop, "ran 10000000 opcodes without a break"});
	for (Case &c : cases) {
		KlermTarget t;
		t.write(KlermTarget::bootGame(c.boot));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e);
		EXPECT_EXIT(e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

// The script machine's tables have their limits: past them the game stops
// with a message that says which.
TEST(KlermScripts, TheLimitsOfTheScriptMachineAreFatal) {
	struct Case {
		const char *what;
		Assembler boot;
		std::vector<byte> second;
		const char *message;
	};
	std::vector<Case> cases;
	Assembler slots;
	for (int i = 0; i < 79; i++)
		slots.startScript(2, {}, false, true);
	Assembler idle;
	size_t top = idle.here();
	idle.breakHere().jumpTo(top);
	cases.push_back({"an 80th script", slots, idle.code(), "Too many scripts running, 80 max"});
	// Script 2 starts itself again before its first break, deeper each time.
	cases.push_back({"a 16th nested start", Assembler().startScript(2), Assembler().startScript(2, {}, false, true).code(),
	                 "Too many nested scripts"});
	Assembler cutscenes;
	for (int i = 0; i < 5; i++)
		cutscenes.cutscene();
	cases.push_back({"a fifth cutscene level", cutscenes, {}, "Cutscene stack overflow"});
	Assembler sentences;
	sentences.move(kResult, 3).move(kSecond, 5);
	for (int i = 0; i < 7; i++)
		sentences.doSentenceVars(kResult, kSecond);
	cases.push_back({"a seventh sentence", sentences, {}, "Assertion failed _sentenceNum < NUM_SENTENCE"});
	cases.push_back({"a script ending in its cutscene", Assembler().cutscene().stopObjectCode(), {},
	                 "Script 1 ending with active cutscene/override \\(1\\)"});
	for (Case &c : cases) {
		KlermTest::Game game = KlermTarget::bootGame(c.boot);
		if (!c.second.empty())
			game.scripts.push_back({2, 1, c.second});
		KlermTarget t;
		t.write(game);
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << c.what;
		EXPECT_EXIT(e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

// A local script that still holds a cutscene when its room is left is
// stopped with a warning and its count cleared, so the next script in its
// slot may end.
TEST(KlermScripts, LeavingARoomClearsTheCutsceneOfItsScripts) {
	std::vector<byte> local = {201};
	Assembler holder;
	holder.cutscene();
	size_t top = holder.here();
	holder.breakHere().jumpTo(top);
	local.insert(local.end(), holder.code().begin(), holder.code().end());
	Assembler boot;
	// Script 3 is the game's entry script: the first to take the freed slot.
	boot.loadRoom(1).startScript(201).breakHere().move(28, 3).loadRoom(2).move(kSecond, 1).quit();
	KlermTest::Game game;
	game.rooms.push_back(KlermTest::pictureRoom(1, KlermTest::Picture(320, 128)));
	game.rooms.back().blocks.push_back(KlermTest::block("LSCR", local));
	game.rooms.push_back(KlermTest::pictureRoom(2, KlermTest::Picture(320, 128)));
	game.scripts.push_back({1, 1, boot.code()});
	game.scripts.push_back({3, 1, Assembler().move(kResult, 1).stopObjectCode().code()});
	KlermTarget t;
	Klerm::KlermEngine *e = playGame(t, game);
	ASSERT_TRUE(e) << t.lastError();
	EXPECT_EQ(1, e->_klermVars[kResult]);
	EXPECT_EQ(1, e->_klermVars[kSecond]);
	EXPECT_FALSE(e->isScriptRunning(201));
}

// The console's hex switch prints the code from each opcode on: sixteen
// bytes, or what is left of the script.
TEST(KlermScripts, TheHexDumpShowsTheCodeFromEachOpcode) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(Assembler().move(kResult, 7).quit()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->_scriptHexDump = true;
	testing::internal::CaptureStdout();
	e->runBootscript();
	const std::string out = testing::internal::GetCapturedStdout();
	e->_scriptHexDump = false;
	// move: 1A, the variable 100, the value 7; then systemOps 3 (quit) and
	// the break.
	EXPECT_NE(std::string::npos, out.find(" 1a 64 00 07 00 98 03 80\n")) << out;
	EXPECT_NE(std::string::npos, out.find("\n 98 03 80\n")) << out;
	EXPECT_NE(std::string::npos, out.find("\n 80\n")) << out;
}

// The traces of the script machine print whenever their channel is on,
// at any debug level: a tester switches on "SCRIPTS", "OPCODES" or "VARS"
// and sees them without raising the level too.
TEST(KlermScripts, TheScriptOpcodeAndVariableTracesPrintOnTheirChannels) {
	struct Case {
		const char *channel;
		const char *line;
	};
	const Case cases[] = {
	    {"SCRIPTS", "runScript(Global-1) from "},
	    {"OPCODES", "Script 1, offset 0x"},
	    {"OPCODES", ": [1A] o5_move()\n"},
	    {"VARS", "writeVar(100, 7)\n"},
	    {"VARS", "readvar(100)\n"},
	};
	for (const Case &c : cases) {
		KlermTarget t;
		t.write(KlermTarget::bootGame(Assembler().move(kResult, 7).add(kResult, 1).quit()));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		ASSERT_TRUE(Common::enableEngineDebugLevel(c.channel)) << c.channel;
		const int level = gDebugLevel;
		gDebugLevel = -1;
		testing::internal::CaptureStdout();
		e->runBootscript();
		const std::string out = testing::internal::GetCapturedStdout();
		gDebugLevel = level;
		Common::disableEngineDebugLevel(c.channel);
		EXPECT_NE(std::string::npos, out.find(c.line)) << c.channel << ": " << out;
	}
}

TEST(KlermScripts, ErrorsNameTheScriptPosition) {
	KlermTarget t;
	t.write(KlermTarget::bootGame(Assembler().quit()));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e);
	char buf[256];
	e->errorString("plain", buf, sizeof(buf));
	EXPECT_STREQ("plain", buf);
}

TEST(KlermGame, TheMainLoopRunsUntilTheScriptsQuit) {
	KlermTarget t;
	Assembler boot;
	size_t loop = boot.here();
	boot.increment(kResult);
	KlermTest::Assembler::Label done = boot.jumpUnlessAbove(kResult, 4);
	boot.quit();
	boot.bind(done);
	boot.breakHere().jumpTo(loop);
	t.write(KlermTarget::bootGame(boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e);
	EXPECT_EQ(0, e->go());
	EXPECT_EQ(5, e->_klermVars[kResult]);
	// Start values of a version-5 game.
	EXPECT_EQ(11, e->VAR(e->VAR_CURRENT_LIGHTS));
	EXPECT_EQ(3, e->VAR(e->VAR_INPUTMODE));
}

TEST(KlermGame, PseudoRoomsMapToRealRooms) {
	KlermTarget t;
	Assembler boot;
	boot.pseudoRoom(2, {72}).quit();
	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.rooms.push_back({2, {KlermTest::block("RMHD", {1, 2, 3, 4, 5, 6})}});
	Klerm::KlermEngine *e = playGame(t, game);
	ASSERT_TRUE(e);
	e->ensureResourceLoaded(Klerm::rtRoom, 200);
	EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtRoom, 2));
	const byte *room = e->getResourceAddress(Klerm::rtRoom, 2);
	const byte *rmhd = e->findResource(MKTAG('R', 'M', 'H', 'D'), room);
	ASSERT_TRUE(rmhd);
	EXPECT_EQ(1, rmhd[8]);
	EXPECT_EQ(nullptr, e->findResource(MKTAG('C', 'L', 'U', 'T'), room));
}

// Scripts lock and unlock a room by its pseudo-room number too.
TEST(KlermGame, ResourceRoutinesLockAPseudoRoomsRealRoom) {
	const int kLockedThen = 110;
	KlermTarget t;
	Assembler boot;
	boot.pseudoRoom(2, {72});
	// resourceRoutines 4 (load room), 12 (lock room), 16 (unlock room)
	// on room 200, the pseudo room 72.
	boot.raw({0x0C, 0x04, 200}).raw({0x0C, 0x0C, 200});
	boot.breakHere().increment(kLockedThen).breakHere().breakHere();
	boot.raw({0x0C, 0x10, 200}).quit();
	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.rooms.push_back({2, {KlermTest::block("RMHD", {1, 2, 3, 4, 5, 6})}});
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	bool lockedInBetween = false;
	ASSERT_TRUE(e) << t.lastError();
	GameDriver::Result r = t.driver.play({t.driver.when([&] { return e->_klermVars[kLockedThen] == 1; }, [&] {
		lockedInBetween = e->_res->isLocked(Klerm::rtRoom, 2);
	})}, 5000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_TRUE(lockedInBetween);
	EXPECT_TRUE(e->_res->isResourceLoaded(Klerm::rtRoom, 2));
	EXPECT_FALSE(e->_res->isLocked(Klerm::rtRoom, 2));
}

} // End of anonymous namespace

namespace {

// A game of few locals knows the low four bits of a local's number only.
TEST(KlermScripts, AGameOfFewLocalsNumbersThemInFourBits) {
	const struct {
		bool fewLocals;
		int local3;
	} cases[] = {{true, 5}, {false, 0}};
	for (const auto &c : cases) {
		KlermTarget t;
		Assembler boot;
		boot.move(0x4000 | 0x13, 5).moveVar(kResult, 0x4000 | 3).moveVar(kSecond, 0x4000 | 0x13).quit();
		t.write(KlermTarget::bootGame(boot));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e);
		if (c.fewLocals)
			e->_game.features |= Klerm::GF_FEW_LOCALS;
		e->runBootscript();
		EXPECT_EQ(c.local3, e->_klermVars[kResult]) << c.fewLocals;
		EXPECT_EQ(5, e->_klermVars[kSecond]) << c.fewLocals;
	}
}

} // End of anonymous namespace

namespace {

// A cutscene level keeps its first argument for the end script, which
// gets it as its local 0, as the start script gets the whole list; a
// second override point replaces the first, and a skip sends the script
// there with the override variable set. Without an override point a skip
// does nothing at all.
TEST(KlermScripts, CutsceneLevelsOverridePointsAndSkips) {
	const int kStartSaw = 130, kEndSaw = 133, kSkipped = 136;
	Assembler boot;
	boot.raw({0x40, 0x01, 11, 0, 0x01, 12, 0, 0xFF});  // cutscene (11, 12)
	Assembler::Label first = boot.beginOverride();
	const size_t secondPoint = boot.here() + 2;  // the jump after the opcode
	Assembler::Label second = boot.beginOverride();
	boot.breakHere();
	boot.bind(first);
	boot.move(kSkipped, 1);
	boot.bind(second);
	boot.move(kSkipped + 1, 1).endCutscene();
	boot.raw({0x40, 0xFF});  // a level without an override point
	boot.breakHere().stopObjectCode();
	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.scripts.push_back({3, 1, Assembler().moveVar(kStartSaw, 0x4000).moveVar(kStartSaw + 1, 0x4001).stopObjectCode().code()});
	game.scripts.push_back({4, 1, Assembler().moveVar(kEndSaw, 0x4000).moveVar(kEndSaw + 1, 0x4001).stopObjectCode().code()});
	KlermTarget t;
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->VAR(e->VAR_CUTSCENE_START_SCRIPT) = 3;
	e->VAR(e->VAR_CUTSCENE_END_SCRIPT) = 4;
	e->runBootscript();
	EXPECT_EQ(11, e->_klermVars[kStartSaw]);
	EXPECT_EQ(12, e->_klermVars[kStartSaw + 1]);
	ASSERT_EQ(1, e->vm_cutScene.stackPointer);
	EXPECT_EQ((uint32)(e->_resourceHeaderSize + secondPoint), e->vm_cutScene.scriptOffs[1]) << "the second point";
	EXPECT_EQ(1, e->vm_slot[1].cutsceneOverrideCount) << "the level; an override point counts no more";

	e->abortCutscene();
	EXPECT_EQ(1, e->VAR(e->VAR_OVERRIDE));
	e->runAllScripts();
	EXPECT_EQ(0, e->_klermVars[kSkipped]) << "the first point was replaced";
	EXPECT_EQ(1, e->_klermVars[kSkipped + 1]);
	EXPECT_EQ(11, e->_klermVars[kEndSaw]) << "the end script gets the level's first argument";
	EXPECT_EQ(0, e->_klermVars[kEndSaw + 1]);
	EXPECT_EQ(0, e->VAR(e->VAR_OVERRIDE)) << "the end of the cutscene";

	ASSERT_EQ(1, e->vm_cutScene.stackPointer) << "the level without a point";
	e->VAR(e->VAR_OVERRIDE) = 7;
	const uint32 offset = e->vm_slot[1].codeOffset;
	e->abortCutscene();
	EXPECT_EQ(7, e->VAR(e->VAR_OVERRIDE));
	EXPECT_EQ(offset, e->vm_slot[1].codeOffset);
}

// Sentences are carried out last in, first out, one a frame, each when
// the sentence script has ended; a frozen last sentence holds the queue.
TEST(KlermScripts, SentencesRunLastInFirstOutWhenTheSentenceScriptIsDone) {
	const int kLog = 140;
	// The sentence script appends verb and objects to the log.
	Assembler sentence;
	sentence.raw({0x1B, kLog, 0, 100, 0}).raw({0xDA, kLog, 0, 0x00, 0x40}).stopObjectCode();
	Assembler boot;
	boot.move(kResult, 3).move(kSecond, 5).doSentenceVars(kResult, kSecond);
	boot.move(kResult, 4).doSentenceVars(kResult, kSecond);
	boot.breakHere().stopObjectCode();
	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.scripts.push_back({6, 1, sentence.code()});
	KlermTarget t;
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->VAR(e->VAR_SENTENCE_SCRIPT) = 6;
	e->runBootscript();
	ASSERT_EQ(2, e->_sentenceNum);
	EXPECT_FALSE(e->_sentence[1].preposition) << "no second object";

	e->_sentence[1].freezeCount = 1;
	e->runNextSentence();
	EXPECT_EQ(2, e->_sentenceNum) << "a frozen last sentence holds the queue";
	EXPECT_EQ(0, e->_klermVars[kLog]);
	e->_sentence[1].freezeCount = 0;
	e->runNextSentence();
	EXPECT_EQ(4, e->_klermVars[kLog]) << "the last one queued first";
	e->runNextSentence();
	EXPECT_EQ(403, e->_klermVars[kLog]);
	EXPECT_EQ(0, e->_sentenceNum);
}

} // End of anonymous namespace

namespace {

// A script started during the frame's pass runs to its first break then
// and not again in that pass, though its slot comes later.
TEST(KlermScripts, AScriptStartedDuringTheFramesPassRunsOnceInIt) {
	Assembler boot;
	boot.breakHere().startScript(2);
	const size_t idle = boot.here();
	boot.breakHere().jumpTo(idle);
	Assembler counter;
	const size_t top = counter.here();
	counter.increment(kResult).breakHere().jumpTo(top);
	KlermTest::Game game = KlermTarget::bootGame(boot);
	game.scripts.push_back({2, 1, counter.code()});
	KlermTarget t;
	t.write(game);
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e) << t.lastError();
	e->runBootscript();
	e->runAllScripts();
	EXPECT_EQ(1, e->_klermVars[kResult]);
	e->runAllScripts();
	EXPECT_EQ(2, e->_klermVars[kResult]);
}

} // End of anonymous namespace

namespace {

// A script that another one started stops or freezes its caller: the
// caller is not taken up again when the started one breaks.
TEST(KlermScripts, ACallerStoppedOrFrozenByItsScriptIsNotResumed) {
	struct Case {
		const char *what;
		Assembler second;
		int afterUnfreeze;
	};
	std::vector<Case> cases;
	cases.push_back({"stopped", Assembler().stopScript(1).breakHere().stopObjectCode(), 0});
	cases.push_back({"frozen", Assembler().freezeScripts(1).breakHere().stopObjectCode(), 1});
	for (Case &c : cases) {
		Assembler boot;
		boot.startScript(2).move(kResult, 1).breakHere().stopObjectCode();
		KlermTest::Game game = KlermTarget::bootGame(boot);
		game.scripts.push_back({2, 1, c.second.code()});
		KlermTarget t;
		t.write(game);
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		EXPECT_EQ(0xFF, e->_currentScript) << c.what;
		EXPECT_EQ(0, e->_klermVars[kResult]) << c.what;
		e->unfreezeScripts();
		e->runAllScripts();
		EXPECT_EQ(c.afterUnfreeze, e->_klermVars[kResult]) << c.what;
	}
}

} // End of anonymous namespace

namespace {

// The engine variables of the subtitles and of the talk speed stand for
// the player's settings; the oldest games keep bit variables inside the
// globals, the later HE games have 26 locals.
TEST(KlermScripts, VariablesThatStandForSettingsAndTheOtherVariableSpaces) {
	const int kSubtitlesOn = 62, kSubtitlesOff = 63, kCharInc = 37;
	Common::ConfigManager &config = Common::ConfigManager::instance();
	{
		// Script 1 may not turn the subtitles on; script 2 may.
		Assembler boot;
		boot.move(kSubtitlesOn, 1).moveVar(kResult, kSubtitlesOff).startScript(2).move(kSubtitlesOff, 1);
		boot.moveVar(kThird, kSubtitlesOn).stopObjectCode();
		KlermTest::Game game = KlermTarget::bootGame(boot);
		game.scripts.push_back({2, 1, Assembler().move(kSubtitlesOn, 1).moveVar(kSecond, kSubtitlesOff).stopObjectCode().code()});
		KlermTarget t;
		t.write(game);
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		config.set("subtitles", false);
		e->VAR_SUBTITLES_ON = kSubtitlesOn;
		e->VAR_SUBTITLES_OFF = kSubtitlesOff;
		e->runBootscript();
		EXPECT_EQ(1, e->_klermVars[kResult]) << "script 1's write changed nothing";
		EXPECT_EQ(0, e->_klermVars[kSecond]) << "script 2's did";
		EXPECT_EQ(1, e->_klermVars[kSubtitlesOn]);
		EXPECT_EQ(0, e->_klermVars[kThird]) << "the subtitles turned off by the other variable";
		EXPECT_FALSE(config.getBool("subtitles"));
	}
	for (bool configured : {true, false}) {
		KlermTarget t;
		if (configured)
			config.set("talkspeed", 255);
		t.write(KlermTarget::bootGame(Assembler().move(kCharInc, 2).stopObjectCode()));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->runBootscript();
		EXPECT_EQ(configured ? 9 : 2, e->_klermVars[kCharInc]) << configured;
		EXPECT_EQ(configured ? 255 : 57, config.getInt("talkspeed")) << configured;
	}
	{
		// Version 3: bit 3 of global 12.
		const int bit = 0x8000 | (12 << 4) | 3;
		KlermTarget t;
		t.write(KlermTarget::bootGame(Assembler().move(bit, 1).moveVar(kResult, bit).stopObjectCode()));
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		// Read under the builder's version, which lays out the files.
		e->getResourceAddress(Klerm::rtScript, 1);
		e->_game.version = 3;
		e->runBootscript();
		EXPECT_EQ(8, e->_klermVars[12]);
		EXPECT_EQ(1, e->_klermVars[kResult]);
	}
}

TEST(KlermScripts, FaultsOfTheVariableSpacesNameTheirSpace) {
	const int kSubtitlesOn = 62;
	struct Case {
		const char *what;
		Assembler boot;
		int heversion;
		const char *message;
	};
	std::vector<Case> cases;
	cases.push_back({"subtitles on of 2", Assembler().startScript(2), 0, "value == 0 \\|\\| value == 1"});
	cases.push_back({"a bit variable past the last, read", Assembler().moveVar(kResult, 0x9FFF), 0,
	                 "\\): variable \\(reading\\) 8191 is out of bounds \\(0,2047\\)"});
	cases.push_back({"a bit variable past the last, written", Assembler().move(0x9FFF, 1), 0,
	                 "bit variable \\(writing\\) 8191 is out of bounds"});
	cases.push_back({"local 26 of an HE 80 game", Assembler().moveVar(kResult, 0x4000 | 26), 80,
	                 "local variable \\(reading\\) 26 is out of bounds \\(0,25\\)"});
	for (Case &c : cases) {
		KlermTest::Game game = KlermTarget::bootGame(c.boot);
		game.scripts.push_back({2, 1, Assembler().move(kSubtitlesOn, 2).stopObjectCode().code()});
		KlermTarget t;
		t.write(game);
		Klerm::KlermEngine *e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		e->VAR_SUBTITLES_ON = kSubtitlesOn;
		e->_game.heversion = c.heversion;
		EXPECT_EXIT(e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

// The running script's inline message is copied with its terminator and
// one more 0 behind it, and the script goes on after the message; a buffer
// too small for the message holds its start, still ended twice.
TEST(KlermScripts, AnInlineMessageIsCopiedWithTwoEndsAndSkipped) {
	struct Case {
		const char *what;
		int destSize;
		std::string want;  // the destination's bytes, both ends included
	};
	const Case cases[] = {
		{"room for the message", 16, std::string("ab\xFF\x03" "c\0\0", 7)},
		{"exactly its length + 2", 7, std::string("ab\xFF\x03" "c\0\0", 7)},
		{"a buffer of 4", 4, std::string("ab\0\0", 4)},
	};
	for (const Case &c : cases) {
		TestSystem system;
		Klerm::KlermEngine_v5 e(&system, KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC));
		const std::string text("ab\xFF\x03" "c\0\x77", 7);
		std::vector<byte> code(text.begin(), text.end());
		Klerm::ScriptSlot &ss = e.vm_slot[1];
		ss.number = 7;
		ss.status = Klerm::ssRunning;
		ss.where = Klerm::WIO_GLOBAL;
		e._currentScript = 1;
		e._lastCodePtr = nullptr;
		e._scriptOrgPointer = e._scriptPointer = code.data();
		e._scriptEnd = code.data() + code.size();
		std::vector<byte> dest(c.destSize, 0xEE);
		e.copyScriptString(dest.data(), c.destSize);
		EXPECT_EQ(c.want, std::string((const char *)dest.data(), c.want.size())) << c.what;
		for (size_t i = c.want.size(); i < dest.size(); i++)
			EXPECT_EQ(0xEE, dest[i]) << c.what << " byte " << i;
		EXPECT_EQ(0x77, e.fetchScriptByte()) << c.what;
	}
}

// A script whose resource was freed and loaded again at another address
// between two of its opcodes goes on at the same offset in the new copy.
TEST(KlermScripts, AScriptGoesOnAtTheSameOffsetInTheNewCopyOfItsCode) {
	TestSystem system;
	Klerm::KlermEngine_v5 e(&system, KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC));
	e.setupEngine();
	e._numVariables = 800;
	e._numScripts = 10;
	e.allocateArrays();
	e.setupOpcodes();
	e._res->allocResTypeData(Klerm::rtScript, 0, 10, "script", Klerm::kDynamicResTypeMode);
	// move kResult, 1 / move kSecond, 2 / stop; the first move has run.
	const byte code[] = {0x1A, kResult, 0, 1, 0, 0x1A, kSecond, 0, 2, 0, 0x00};
	const uint32 resumeAt = 5;
	byte *first = e._res->createResource(Klerm::rtScript, 7, sizeof(code));
	memcpy(first, code, sizeof(code));
	// Something to tell the copies apart: the old one would store 9.
	std::vector<byte> old(code, code + sizeof(code));
	old[resumeAt + 3] = 9;
	Klerm::ScriptSlot &ss = e.vm_slot[1];
	ss.number = 7;
	ss.status = Klerm::ssRunning;
	ss.where = Klerm::WIO_GLOBAL;
	e._currentScript = 1;
	e.refreshScriptBase();
	// The copy the script ran in is gone; the new one lies elsewhere.
	e._res->nukeResource(Klerm::rtScript, 7);
	byte *second = e._res->createResource(Klerm::rtScript, 7, sizeof(code));
	memcpy(second, code, sizeof(code));
	e._scriptOrgPointer = old.data();
	e._scriptPointer = old.data() + resumeAt;
	e._scriptEnd = old.data() + old.size();
	e.executeScript();
	EXPECT_EQ(2, e._klermVars[kSecond]);
	EXPECT_EQ(0xFF, e._currentScript);
}

} // End of anonymous namespace

namespace {

// A quit only sets the flag the main loop stops at: the script that quit
// goes on to its break, as any other script would.
TEST(KlermScripts, AScriptThatQuitsRunsOnToItsBreak) {
	KlermTarget t;
	Assembler boot;
	boot.raw({0x98, 3}).move(kResult, 1).breakHere().move(kSecond, 1).breakHere();
	t.write(KlermTarget::bootGame(boot));
	Klerm::KlermEngine *e = t.start();
	ASSERT_TRUE(e);
	e->runBootscript();
	EXPECT_TRUE(e->_quitFlag);
	EXPECT_EQ(1, e->_klermVars[kResult]);
	EXPECT_EQ(0, e->_klermVars[kSecond]);
}

} // End of anonymous namespace

namespace {

// Looking up an object's handler for a verb needs the object's code and its
// verb table: an object whose code is gone, or whose code has no verb table,
// stops the game with the assertion that names the missing one.
TEST(KlermScripts, AVerbHandlerOfAnObjectWithoutCodeOrVerbTableIsAFailedAssertion) {
	const int kDoor = 30, kCarried = 31, kOpen = 3;
	struct Case {
		const char *what;
		int object;
		const char *message;
	};
	const Case cases[] = {
	    {"an object whose verb table is gone", kDoor, "Assertion failed verbptr"},
	    {"a carried object whose code is gone", kCarried, "Assertion failed objptr"},
	};
	for (const Case &c : cases) {
		KlermTest::Object door;
		door.number = kDoor;
		door.verbs = {{kOpen, Assembler().move(kResult, 1).stopObjectCode().code()}};
		KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::Picture(320, 128));
		room.objects = {door};
		Assembler boot;
		boot.loadRoom(1);
		const size_t loop = boot.here();
		boot.breakHere().jumpTo(loop);
		KlermTest::Game game = KlermTarget::roomGame(room, boot);
		game.numGlobalObjects = 100;
		KlermTarget t;
		Klerm::KlermEngine *e = playGame(t, game, 3);
		ASSERT_TRUE(e) << t.lastError();
		ASSERT_EQ(Klerm::WIO_ROOM, e->whereIsObject(kDoor)) << c.what;
		ASSERT_NE(0u, e->findVerbHandlerOffset(kDoor, kOpen)) << c.what;
		// The door's verb table loses its tag; the carried object is in the
		// inventory list without an inventory copy of its code.
		byte *code = const_cast<byte *>(e->getObjectCodePointer(kDoor));
		ASSERT_TRUE(code) << c.what;
		for (uint32 i = 0; i + 4 <= READ_BE_UINT32(code + 4); i++) {
			if (!memcmp(code + i, "VERB", 4))
				code[i] = 'X';
		}
		e->_objectOwnerTable[kCarried] = 1;
		e->_inventory[0] = kCarried;
		ASSERT_EQ(Klerm::WIO_INVENTORY, e->whereIsObject(kCarried)) << c.what;
		EXPECT_EXIT(e->findVerbHandlerOffset(c.object, kOpen), testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
