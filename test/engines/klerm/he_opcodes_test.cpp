// The HE opcode tables and the handlers of the HE 60 to 80 games, run on
// small games of the stack byte code.

#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/klerm_target.h"
#include "test/engines/klerm/stack_game.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using KlermTest::StackAssembler;

namespace {

const byte kOpArrayOps = 0xA4;
const byte kOpDimArray = 0xBC;
const byte kOpDim2DimArray = 0xC0;
const byte kOpKernelGet = 0xC8;
const byte kOpKernelSet = 0xC9;
const byte kOpCopyString = 0xEC;
const byte kOpAppendString = 0xEF;
const byte kOpCompareString = 0xF1;
const byte kOpGetCharIndex = 0xF6;
const byte kOpStringToInt = 0x48;
const byte kOpDrawLine = 0xE0;
const byte kOpCursorCommand = 0x6B;
const byte kOpGetArrayDimSize = 0x63;

const byte kArrayString = 7;
const byte kArrayFormat = 194;
const byte kArrayFillList = 126;
const byte kArrayCopy = 127;
const byte kArrayFillRange = 128;
const byte kDimDword = 6;
const byte kDimByte = 4;
const byte kDimWord = 5;
const byte kDimNibble = 3;

const int kArray = 200, kArray2 = 201, kResult = 100;

// Puts the string argument on top of the stack into a string array.
StackAssembler &stringToArray(StackAssembler &s, int var) {
	return s.push(-1).byte_(kOpArrayOps).byte_(kArrayString).word(var);
}

// A made engine of a class, never started.
template<class T>
std::unique_ptr<T> madeEngine(TestSystem &system, int heversion) {
	const Klerm::DetectorResult dr = KlermTarget::unstartedGame("game", Klerm::GID_HEGAME, 6, heversion, Common::kPlatformWindows);
	std::unique_ptr<T> e(new T(&system, dr));
	e->setupOpcodes();
	return e;
}

int validEntries(Klerm::KlermEngine &e) {
	int valid = 0;
	for (int i = 0; i < 256; i++)
		valid += strcmp(e.getOpcodeName((byte)i), "o6_invalid") != 0;
	return valid;
}

} // End of anonymous namespace

TEST(KlermHEGame, AnHE72GameStartsOnItsClassAndPopsTheStringStackInOrder) {
	StackGame g("airport");
	StackAssembler s;
	s.pushString("AB").pushString("C");
	stringToArray(s, kArray);
	stringToArray(s, kArray2);
	s.arrayRead(kArray, 0).writeVar(100).arrayRead(kArray2, 0).writeVar(101).arrayRead(kArray2, 1).writeVar(102);
	s.breakHere().stopObjectCode();
	g.boot(s);
	ASSERT_NE(nullptr, g.e);
	EXPECT_NE(nullptr, dynamic_cast<Klerm::KlermEngine_v72he *>(g.e));
	EXPECT_EQ('C', g.var(100));
	EXPECT_EQ('A', g.var(101));
	EXPECT_EQ('B', g.var(102));
}

TEST(KlermHEOpcodes, EachClassRunsTheTableOfItsVersion) {
	TestSystem system;
	auto he60 = madeEngine<Klerm::KlermEngine_v60he>(system, 61);
	auto he70 = madeEngine<Klerm::KlermEngine_v70he>(system, 70);
	auto he71 = madeEngine<Klerm::KlermEngine_v71he>(system, 71);
	auto he72 = madeEngine<Klerm::KlermEngine_v72he>(system, 72);
	auto he80 = madeEngine<Klerm::KlermEngine_v80he>(system, 80);
	struct Case {
		Klerm::KlermEngine *e;
		byte opcode;
		const char *name;
	} cases[] = {
		{he60.get(), 0x63, "o6_invalid"},          {he60.get(), 0x70, "o60_setState"},
		{he60.get(), 0xBD, "o6_stopObjectCode"},   {he60.get(), 0xE0, "o60_soundOps"},
		{he70.get(), 0xC9, "o70_kernelSetFunctions"}, {he71.get(), 0xEC, "o70_copyString"},
		{he71.get(), 0xFC, "o70_polygonHit"},      {he72.get(), 0x06, "o6_invalid"},
		{he72.get(), 0x02, "o72_pushDWord"},       {he72.get(), 0xE0, "o60_soundOps"},
		{he72.get(), 0xC9, "o70_kernelSetFunctions"}, {he80.get(), 0xE0, "o80_drawLine"},
		{he80.get(), 0x9E, "o6_invalid"},          {he80.get(), 0xE3, "o80_pickVarRandom"},
	};
	for (const Case &c : cases)
		EXPECT_STREQ(c.name, c.e->getOpcodeName(c.opcode)) << std::hex << (int)c.opcode;
	for (int i = 0; i < 256; i++)
		EXPECT_STREQ(he70->getOpcodeName((byte)i), he71->getOpcodeName((byte)i)) << i;
	EXPECT_EQ(187, validEntries(*he72));
	EXPECT_EQ(191, validEntries(*he80));
}

TEST(KlermHEOpcodes, AnOpcodeTheVersionDroppedIsFatal) {
	StackGame g("airport");
	g.start(g.game(StackAssembler().push(0).byte_(0x06).byte_(kArray).stopObjectCode()));
	ASSERT_NE(nullptr, g.e);
	EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), "Invalid opcode '6'");
}

// The packed rows of the screen-rectangle format.
TEST(KlermHEOpcodes, ScreenRowsPackIntoRunsAndLiterals) {
	struct Case {
		std::vector<byte> row;
		std::vector<byte> packed;
	} cases[] = {
		{{5, 5, 5, 5}, {7, 5}},
		{{1, 2, 3}, {4, 1, 2, 3}},
		{{1, 2, 2, 3}, {6, 1, 2, 2, 3}},
		{{7, 1, 1, 1}, {0, 7, 5, 1}},
		{{9}, {0, 9}},
		{{3, 3, 4, 4, 4, 4}, {3, 3, 7, 4}},
		{{1, 2, 3, 3, 3}, {2, 1, 2, 5, 3}},
	};
	StackGame g("airport");
	g.boot(StackAssembler().breakHere().stopObjectCode());
	ASSERT_NE(nullptr, g.e);
	Klerm::KlermEngine_v72he *e = static_cast<Klerm::KlermEngine_v72he *>(g.e);
	Klerm::VirtScreen &vs = e->_virtScreens[Klerm::kMainVirtScreen];
	for (const Case &c : cases) {
		const int width = (int)c.row.size();
		for (int x = 0; x < width; x++)
			*vs.getBackPixels(x, 3) = c.row[x];
		std::vector<byte> out(600, 0xEE);
		const int size = e->saveScreenRect(out.data(), 0, 3, width - 1, 3);
		EXPECT_EQ(std::vector<byte>(c.packed), std::vector<byte>(out.begin(), out.begin() + size));
		EXPECT_EQ(size, e->saveScreenRect(nullptr, 0, 3, width - 1, 3));
	}
	EXPECT_EQ(0, e->saveScreenRect(nullptr, 0, 5, 10, 4));
}

TEST(KlermHEOpcodes, ALongRowPacksIntoRunsOf128) {
	StackGame g("airport");
	g.boot(StackAssembler().breakHere().stopObjectCode());
	ASSERT_NE(nullptr, g.e);
	Klerm::KlermEngine_v72he *e = static_cast<Klerm::KlermEngine_v72he *>(g.e);
	Klerm::VirtScreen &vs = e->_virtScreens[Klerm::kMainVirtScreen];
	ASSERT_GE(vs.w, 300);
	for (int x = 0; x < 300; x++)
		*vs.getBackPixels(x, 0) = 4;
	std::vector<byte> out(16, 0);
	ASSERT_EQ(6, e->saveScreenRect(out.data(), 0, 0, 299, 0));
	EXPECT_EQ((std::vector<byte>{255, 4, 255, 4, 87, 4}), std::vector<byte>(out.begin(), out.begin() + 6));
}

// The kernel functions save a rectangle into an array and restore it into
// both buffers, for the version 6 arrays of HE 61 and the HE 72 ones.
TEST(KlermHEOpcodes, AScreenRectangleRoundTripsThroughItsArray) {
	for (const char *gameid : {"fbear", "airport"}) {
		StackGame g(gameid);
		StackAssembler s;
		s.breakHere();
		s.push(1).push(10).push(20).push(17).push(23).push(5).byte_(kOpKernelGet).writeVar(kArray);
		s.breakHere();
		s.push(1).pushVar(kArray).push(10).push(20).push(17).push(23).push(6).byte_(kOpKernelSet);
		s.breakHere().stopObjectCode();
		g.boot(s);
		ASSERT_NE(nullptr, g.e) << gameid;
		Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
		for (int y = 20; y <= 23; y++)
			for (int x = 10; x <= 17; x++)
				*vs.getBackPixels(x, y) = (byte)(x < 13 ? 9 : x * y);
		g.e->runAllScripts();
		EXPECT_NE(0, g.var(kArray)) << gameid;
		for (int y = 20; y <= 23; y++)
			for (int x = 10; x <= 17; x++) {
				*vs.getBackPixels(x, y) = 0;
				*vs.getPixels(x, y) = 0;
			}
		g.e->runAllScripts();
		for (int y = 20; y <= 23; y++)
			for (int x = 10; x <= 17; x++) {
				const byte want = (byte)(x < 13 ? 9 : x * y);
				EXPECT_EQ(want, *vs.getBackPixels(x, y)) << gameid << " " << x << "," << y;
				EXPECT_EQ(want, *vs.getPixels(x, y)) << gameid << " " << x << "," << y;
			}
	}
}

// The string operations of HE 70 and 71 on version 6 string arrays.
TEST(KlermHEOpcodes, StringArraysAreCutJoinedComparedAndSearched) {
	StackGame g("freddi");
	const int hello = 210, ab = 211, abc = 212, abd = 213;
	StackAssembler s;
	s.assignString(hello, 0, "HELLO").assignString(ab, 0, "AB").assignString(abc, 0, "ABC").assignString(abd, 0, "ABD");
	s.pushVar(hello).push(2).push(4).byte_(kOpAppendString).writeVar(kResult);
	s.pushVar(hello).push(2).push(1).byte_(kOpAppendString).writeVar(kResult + 1);
	s.pushVar(ab).pushVar(abc).byte_(kOpCompareString).writeVar(kResult + 2);
	s.pushVar(abd).pushVar(abc).byte_(kOpCompareString).writeVar(kResult + 3);
	s.pushVar(abc).pushVar(abc).byte_(kOpCompareString).writeVar(kResult + 4);
	// 'L' searched backward from the end, then forward from the start.
	s.pushVar(hello).push(5).push(0).push('L').byte_(kOpGetCharIndex).writeVar(kResult + 5);
	s.pushVar(hello).push(0).push(4).push('L').byte_(kOpGetCharIndex).writeVar(kResult + 6);
	s.pushVar(hello).push(0).push(4).push('Z').byte_(kOpGetCharIndex).writeVar(kResult + 7);
	s.pushVar(ab).pushVar(abc).byte_(0xF0).writeVar(kResult + 8);
	s.pushVar(hello).byte_(kOpCopyString).writeVar(kResult + 9);
	s.pushVar(hello).byte_(0xEE).writeVar(kResult + 10);
	s.breakHere().stopObjectCode();
	g.boot(s);
	ASSERT_NE(nullptr, g.e);
	EXPECT_NE(nullptr, dynamic_cast<Klerm::KlermEngine_v71he *>(g.e));
	const auto text = [&](int var) { return std::string((const char *)g.e->getStringAddress(g.var(var))); };
	EXPECT_EQ("LLO", text(kResult));
	EXPECT_EQ("", text(kResult + 1));
	EXPECT_EQ(-1, g.var(kResult + 2));
	EXPECT_EQ(1, g.var(kResult + 3));
	EXPECT_EQ(0, g.var(kResult + 4));
	EXPECT_EQ(3, g.var(kResult + 5));
	EXPECT_EQ(2, g.var(kResult + 6));
	EXPECT_EQ(-1, g.var(kResult + 7));
	EXPECT_EQ("ABABC", text(kResult + 8));
	EXPECT_EQ("HELLO", text(kResult + 9));
	EXPECT_EQ(5, g.var(kResult + 10));
}

// HE 80: numbers from strings, pixel lines and the cursor state.
TEST(KlermHEOpcodes, HE80TurnsStringsToNumbersAndDrawsPixelLines) {
	StackGame g("freddi2");
	StackAssembler s;
	s.pushString(" -42abc");
	stringToArray(s, kArray);
	s.pushString("abc");
	stringToArray(s, kArray + 1);
	s.pushVar(kArray).byte_(kOpStringToInt).writeVar(kResult);
	s.pushVar(kArray + 1).byte_(kOpStringToInt).writeVar(kResult + 1);
	s.breakHere();
	// From (0, 40) to (4, 40) every second point, in colour 7; the rows are
	// the screen's, the main screen starting below the top.
	s.push(0).push(40).push(4).push(40).push(7).push(2).byte_(kOpDrawLine).byte_(66);
	// A single point, and one past the screen's right edge.
	s.push(9).push(45).push(9).push(45).push(8).push(0).byte_(kOpDrawLine).byte_(66);
	s.pushWord(640).push(45).pushWord(640).push(45).push(8).push(1).byte_(kOpDrawLine).byte_(66);
	s.byte_(kOpCursorCommand).byte_(0x90).byte_(kOpCursorCommand).byte_(0x93);
	s.breakHere().stopObjectCode();
	g.boot(s);
	ASSERT_NE(nullptr, g.e);
	EXPECT_EQ(-42, g.var(kResult));
	EXPECT_EQ(0, g.var(kResult + 1));
	Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
	const int row = 40 - vs.topline;
	for (int x = 0; x < 12; x++) {
		*vs.getPixels(x, row) = 0;
		*vs.getPixels(x, row + 5) = 0;
	}
	g.e->runAllScripts();
	std::vector<int> drawn;
	for (int x = 0; x < 12; x++)
		if (*vs.getPixels(x, row) == 7)
			drawn.push_back(x);
	EXPECT_EQ((std::vector<int>{0, 1, 3, 4}), drawn);
	EXPECT_EQ(8, *vs.getPixels(9, row + 5));
	EXPECT_EQ(1, g.var(19));
	EXPECT_EQ(0, g.var(20));
}

TEST(KlermHEOpcodes, FaultsOfTheHEHandlersAreFatal) {
	struct Case {
		const char *gameid;
		StackAssembler boot;
		const char *message;
	} cases[] = {
		{"freddi2", StackAssembler().byte_(kOpCursorCommand).byte_(0x94).byte_(kOpCursorCommand).byte_(0x94),
		 "Cursor state greater than 1 in script"},
		{"freddi2", StackAssembler().byte_(kOpCursorCommand).byte_(0x12), "o80_cursorCommand: default case 12"},
		{"freddi2", StackAssembler().push(0).push(0).push(1).push(1).push(1).push(1).byte_(kOpDrawLine).byte_(1),
		 "o80_drawLine: default case 1"},
		{"airport", StackAssembler().push(2).push(1).byte_(kOpKernelSet), "o70_kernelSetFunctions: default case 2 \\(param count 1\\)"},
		{"fbear", StackAssembler().push(7).push(1).byte_(kOpKernelSet), "o60_kernelSetFunctions: default case 7 \\(param count 1\\)"},
		{"fbear", StackAssembler().push(2).push(1).byte_(kOpKernelGet), "o60_kernelGetFunctions: default case 2"},
		{"airport", StackAssembler().push(4).byte_(kOpDim2DimArray).byte_(9).word(kArray), "o72_dim2dimArray: default case 9"},
		// From HE 80 the class test of no class gives an object's classes,
		// here those of an object past the table.
		{"freddi2", StackAssembler().pushWord(-3).push(0).byte_(0x6D), "object -3 is out of bounds"},
		{"airport", StackAssembler().push(1).byte_(0x59).byte_(3), "TIMER command 3\\?"},
		{"freddi", StackAssembler().push(300).byte_(0xE2), "o60_localizeArrayToScript\\(300\\): array slot out of range"},
		// An unknown array operation just before the script's end names no array.
		{"Soccer2004", StackAssembler().byte_(0x04).byte_(9), "o100_arrayOps: default case 9 \\(array -1\\)"},
		{"fbear", StackAssembler().push(1).byte_(0xE0).byte_(0x10), "o60_soundOps: default case 0x10"},
		{"fbear", StackAssembler().byte_(0x9C).byte_(184), "o60_roomOps: default case 184"},
		{"fbear", StackAssembler().push(1).byte_(0x9D).byte_(197).byte_(0x9D).byte_(227), "o60_actorOps: default case 227"},
		{"airport", StackAssembler().byte_(0x9E).byte_(200), "o72_verbops: default case 200"},
		// The string opcodes that name no message of their own fail on a
		// missing array as reading it fails, in either array format.
		{"freddi", StackAssembler().push(9).byte_(kOpCopyString), "readArray: invalid array 0 \\(9\\)"},
		{"airport", StackAssembler().push(9).byte_(kOpCopyString), "readArray: invalid array 0 \\(9\\)"},
		{"airport", StackAssembler().push(0).push(2).push(4).byte_(kOpAppendString), "readArray: Reference to zeroed array pointer"},
		{"freddi", StackAssembler().push(9).push(0).push(-1).byte_(0xED), "readArray: invalid array 0 \\(9\\)"},
		{"airport", StackAssembler().push(9).push(-1).push(5).push(65).byte_(kOpGetCharIndex),
		 "readArray: invalid array 0 \\(9\\)"},
		{"freddi", StackAssembler().push(9).byte_(0xEE), "o70_getStringLen: Reference to zeroed array pointer \\(9\\)"},
		{"airport", StackAssembler().push(9).push(9).byte_(kOpCompareString),
		 "o70_compareString: Reference to zeroed array pointer \\(9\\)"},
		{"freddi", StackAssembler().push(20).push(500).push(2).byte_(kOpKernelSet),
		 "Invalid actor 500 in o70_kernelSetFunctions: 20"},
	};
	for (Case &c : cases) {
		StackGame g(c.gameid);
		g.start(g.game(c.boot.stopObjectCode()));
		ASSERT_TRUE(g.e) << c.gameid;
		EXPECT_EXIT(g.e->runBootscript(), testing::ExitedWithCode(1), c.message) << c.message;
	}
}

// Sub-opcode 86 of the HE actor opcodes names a colour of the costume's
// palette: the actor's map takes the new colour at that colour's place in
// the palette, and a colour the palette lacks changes nothing.
TEST(KlermHEOpcodes, TheActorPaletteOpcodeRemapsAColourOfTheCostume) {
	const byte kOpActorOps = 0x9D;
	for (const char *gameid : {"fbear", "airport"}) {
		SCOPED_TRACE(gameid);
		StackGame g(gameid);
		StackAssembler s;
		s.push(1).byte_(kOpActorOps).byte_(197);
		s.push(1).byte_(kOpActorOps).byte_(76);
		s.push(12).push(99).byte_(kOpActorOps).byte_(86);
		s.push(40).push(98).byte_(kOpActorOps).byte_(86);
		KlermTest::Game game = g.game(s.stopObjectCode());
		KlermTest::AkosCostume costume;
		KlermTest::Picture cel(8, 8);
		costume.cels = {{cel, 0, 0, 0, 0}};
		costume.sequences = {0x00};
		costume.palette.clear();
		for (int i = 0; i < 16; i++)
			costume.palette.push_back((byte)(10 + i));
		game.akosCostumes.push_back(costume);
		g.start(game);
		ASSERT_NE(nullptr, g.e);
		Klerm::Actor *a = g.e->derefActor(1, "test");
		a->setActorCostume(1);
		std::vector<byte> expected(a->_colorMap, a->_colorMap + 256);
		expected[2] = 99;
		g.e->runBootscript();
		ASSERT_TRUE(g.e->getResourceAddress(Klerm::rtCostume, 1));
		EXPECT_EQ(expected, std::vector<byte>(a->_colorMap, a->_colorMap + 256));
	}
}

namespace {

// The sound requests of the engine, kept instead of played.
class HESoundRequests : public Klerm::Sound {
public:
	struct Request {
		int sound, offset, channel, flags;
		bool operator==(const Request &o) const {
			return sound == o.sound && offset == o.offset && channel == o.channel && flags == o.flags;
		}
	};
	explicit HESoundRequests(Klerm::KlermEngine *vm) : Klerm::Sound(vm, nullptr) {}
	void addSoundToQueue(int sound, int offset, int channel, int flags) override {
		requests.push_back({sound, offset, channel, flags});
	}
	std::vector<Request> requests;
};

std::ostream &operator<<(std::ostream &os, const HESoundRequests::Request &r) {
	return os << "{" << r.sound << ", " << r.offset << ", " << r.channel << ", " << r.flags << "}";
}

// Runs the boot script of s with the sound requests recorded; null when
// the game did not start.
HESoundRequests *runRecordingSounds(StackGame &g, StackAssembler &s) {
	g.start(g.game(s.stopObjectCode()));
	if (!g.e)
		return nullptr;
	HESoundRequests *sound = new HESoundRequests(g.e);
	delete g.e->_sound;
	g.e->_sound = sound;
	g.e->runBootscript();
	return sound;
}

} // End of anonymous namespace

// The HE 70 sound start fills a pending request one sub-opcode at a time:
// 232 picks the sound with offset 0 and the channel of the sound-channel
// variable, 255 queues it and clears only the flags, 25 queues a sound at
// once with flags 8 and leaves flag 16 for the next start.
TEST(KlermHEOpcodes, TheHE70SoundStartBuildsItsRequestStepByStep) {
	const byte kOpStartSound = 0x74;
	StackAssembler s;
	s.setVar(14, 5);
	s.push(7).byte_(kOpStartSound).byte_(232);
	s.byte_(kOpStartSound).byte_(255);
	s.byte_(kOpStartSound).byte_(255);
	s.push(9).byte_(kOpStartSound).byte_(232);
	s.push(3).byte_(kOpStartSound).byte_(230);
	s.push(500).byte_(kOpStartSound).byte_(231);
	s.push(22050).byte_(kOpStartSound).byte_(224);
	for (int flag : {9, 164, 245, 56})
		s.byte_(kOpStartSound).byte_(flag);
	s.byte_(kOpStartSound).byte_(255);
	s.push(11).push(77).byte_(kOpStartSound).byte_(25);
	s.byte_(kOpStartSound).byte_(255);
	StackGame g("freddi");
	HESoundRequests *sound = runRecordingSounds(g, s);
	ASSERT_NE(nullptr, sound);
	const std::vector<HESoundRequests::Request> expected = {
		{7, 0, 5, 0}, {7, 0, 5, 0}, {9, 500, 3, 23}, {11, 0, 0, 8}, {11, 500, 3, 16},
	};
	EXPECT_EQ(expected, sound->requests);
	EXPECT_EQ(0, g.e->_klermStackPos);
	EXPECT_EQ(22050, static_cast<Klerm::KlermEngine_v70he *>(g.e)->_heSndPending.frequency);
}

// The HE 70 kernel functions: the image rectangle override (inclusive,
// made exclusive) on and off, object drawing skipped and resumed, an
// actor's aux rectangle emptied and its clip bottom set; resource
// routine 116 pops nothing, 120 drops one value.
TEST(KlermHEOpcodes, HE70KernelFunctionsAndResourceRoutinesThatPopNothing) {
	const byte kOpResourceRoutines = 0x9B;
	const auto kernel = [](StackAssembler &s, const std::vector<int> &args) {
		for (int a : args)
			s.push(a);
		s.push((int)args.size()).byte_(kOpKernelSet);
	};
	StackAssembler s;
	kernel(s, {42, 10, 20, 30, 40});
	kernel(s, {21});
	kernel(s, {26, 1});
	kernel(s, {30, 1, 150});
	s.push(5).byte_(kOpResourceRoutines).byte_(116).writeVar(kResult);
	s.push(6).push(8).byte_(kOpResourceRoutines).byte_(120).writeVar(kResult + 1);
	s.breakHere();
	kernel(s, {43});
	kernel(s, {22});
	StackGame g("freddi");
	g.boot(s.stopObjectCode());
	Klerm::KlermEngine_v70he *e = static_cast<Klerm::KlermEngine_v70he *>(g.e);
	ASSERT_NE(nullptr, e);
	EXPECT_TRUE(e->_wiz->_rectOverrideEnabled);
	const Common::Rect &r = e->_wiz->_rectOverride;
	EXPECT_EQ(std::vector<int>({10, 20, 31, 41}), std::vector<int>({r.left, r.top, r.right, r.bottom}));
	EXPECT_TRUE(e->_skipDrawObject);
	Klerm::Actor *a = e->derefActor(1, "test");
	EXPECT_EQ(0, a->_auxBlock.r.top);
	EXPECT_EQ(0, a->_auxBlock.r.left);
	EXPECT_EQ(-2, a->_auxBlock.r.bottom);
	EXPECT_EQ(-1, a->_auxBlock.r.right);
	EXPECT_EQ(150, a->_clipRect.bottom);
	EXPECT_EQ(5, g.var(kResult));
	EXPECT_EQ(6, g.var(kResult + 1));
	e->runAllScripts();
	EXPECT_FALSE(e->_wiz->_rectOverrideEnabled);
	EXPECT_FALSE(e->_skipDrawObject);
}

// The HE 80 deck: every deal of three cards holds each once, and a new
// deal never opens with the card the last one closed with (its first two
// cards change places); a deck in a local variable goes with its script.
TEST(KlermHEOpcodes, TheHE80DeckNeverRepeatsACardAcrossAShuffle) {
	const byte kOpPickVarRandom = 0xE3;
	const int kDeals = 12, kLocal = 0x4000;
	StackAssembler s;
	for (int i = 0; i < 3 * kDeals; i++)
		s.list({7, 8, 9}).byte_(kOpPickVarRandom).word(kArray).writeVar(kResult + i);
	s.list({1, 2}).byte_(kOpPickVarRandom).word(kLocal).writeVar(kArray2);
	s.pushVar(kLocal).writeVar(kArray2 + 1);
	s.breakHere().stopObjectCode();
	StackGame g("freddi2");
	g.boot(s);
	ASSERT_NE(nullptr, g.e);
	for (int deal = 0; deal < kDeals; deal++) {
		std::vector<int> cards;
		for (int i = 0; i < 3; i++)
			cards.push_back(g.var(kResult + 3 * deal + i));
		if (deal > 0) {
			EXPECT_NE(g.var(kResult + 3 * deal - 1), cards[0]) << deal;
		}
		std::sort(cards.begin(), cards.end());
		EXPECT_EQ((std::vector<int>{7, 8, 9}), cards) << deal;
	}
	const int deck = g.var(kArray2 + 1) & ~0x33539000;
	ASSERT_GT(deck, 0);
	EXPECT_TRUE(g.var(kArray2) == 1 || g.var(kArray2) == 2);
	EXPECT_NE(nullptr, g.e->getResourceAddress(Klerm::rtString, deck));
	g.e->runAllScripts();
	EXPECT_EQ(nullptr, g.e->getResourceAddress(Klerm::rtString, deck));
}

// A counter of 0 written into the deck by a script is still inside the deck:
// the HE 80 deal moves the counter to 1 and deals element 0 (now that 1)
// rather than shuffling the cards anew.
TEST(KlermHEOpcodes, AnHE80DeckWhoseCounterIsZeroDealsElementZero) {
	const byte kOpPickVarRandom = 0xE3;
	StackAssembler s;
	s.list({7, 8, 9}).byte_(kOpPickVarRandom).word(kArray).writeVar(kResult);
	s.arrayWrite(kArray, 0, 0);
	s.list({7, 8, 9}).byte_(kOpPickVarRandom).word(kArray).writeVar(kResult + 1);
	s.arrayRead(kArray, 0).writeVar(kResult + 2);
	s.breakHere().stopObjectCode();
	StackGame g("freddi2");
	g.boot(s);
	ASSERT_NE(nullptr, g.e);
	EXPECT_EQ(1, g.var(kResult + 1));
	EXPECT_EQ(1, g.var(kResult + 2));
}

// HE 100's sound start: 132 starts a request afresh (flags cleared, the
// channel of the sound-channel variable), the value sub-opcodes set their
// flags and drop the value, and 92 queues the request and keeps it, so
// that a second 92 queues the same sound again.
TEST(KlermHEOpcodes, TheHE100SoundStartKeepsItsRequestAfterQueueing) {
	const byte kOpStartSound = 0x77;
	StackAssembler s(StackAssembler::kHE100);
	s.push(5).byte_(kOpStartSound).byte_(132);
	s.push(2).byte_(kOpStartSound).byte_(129);
	s.byte_(kOpStartSound).byte_(131);
	s.pushWord(300).byte_(kOpStartSound).byte_(6);
	s.push(9).byte_(kOpStartSound).byte_(136);
	s.byte_(kOpStartSound).byte_(92);
	s.byte_(kOpStartSound).byte_(92);
	s.push(6).byte_(kOpStartSound).byte_(132);
	s.byte_(kOpStartSound).byte_(92);
	StackGame g("pjgames");
	HESoundRequests *sound = runRecordingSounds(g, s);
	ASSERT_NE(nullptr, sound);
	const int channel = g.e->_klermVars[g.e->VAR_SOUND_CHANNEL];
	const std::vector<HESoundRequests::Request> expected = {{5, 300, 2, 0x31}, {5, 300, 2, 0x31}, {6, 0, channel, 0}};
	EXPECT_EQ(expected, sound->requests);
	EXPECT_EQ(0, g.e->_klermStackPos);
}

// The HE 60 actor sub-opcodes of their own (default clip rectangle kept as
// given, shadow, talk charset, background reset, a talk queue entry), the
// text colours of the print opcodes (one colour, or a list that becomes
// the charset's colour map), a sound sub-opcode that drops its value, and
// the exchange of two object records only when the second stands first.
TEST(KlermHEOpcodes, TheHE60ActorTextSoundAndObjectHandlers) {
	const byte kOpActorOps = 0x9D, kOpPrintText = 0xB5, kOpSoundOps = 0xE0;
	StackAssembler s;
	s.push(1).byte_(kOpActorOps).byte_(197);
	s.push(1).push(2).push(3).push(4).byte_(kOpActorOps).byte_(30);
	s.push(3).byte_(kOpActorOps).byte_(98);
	s.push(2).byte_(kOpActorOps).byte_(156);
	s.byte_(kOpActorOps).byte_(219);
	s.push(4).byte_(kOpActorOps).byte_(225).text("hello");
	s.push(7).push(1).byte_(kOpPrintText).byte_(0xF9);
	s.breakHere();
	for (int i = 0; i < 16; i++)
		s.push(20 + i);
	s.push(16).byte_(kOpPrintText).byte_(0xF9);
	s.push(55).byte_(kOpSoundOps).byte_(0xDF);
	s.breakHere().stopObjectCode();
	StackGame g("fbear");
	g.boot(s);
	Klerm::KlermEngine_v60he *e = static_cast<Klerm::KlermEngine_v60he *>(g.e);
	ASSERT_NE(nullptr, e);
	EXPECT_EQ(7, e->_textSlots[1].color);
	e->runAllScripts();
	const Common::Rect &clip = e->_defaultActorClip;
	EXPECT_EQ(std::vector<int>({1, 2, 3, 4}), std::vector<int>({clip.left, clip.top, clip.right, clip.bottom}));
	Klerm::Actor *a = e->derefActor(1, "test");
	EXPECT_EQ(3, a->_shadowKind);
	EXPECT_EQ(2, a->_charsetNum);
	EXPECT_FALSE(a->_drawIntoBackground);
	EXPECT_TRUE(a->_bgRestoreNeeded);
	ASSERT_EQ((size_t)e->_numActors * 16, e->_heTalkQueues.size());
	const Klerm::KlermEngine_v60he::TalkQueueEntry &q = e->_heTalkQueues[1 * 16 + 4];
	EXPECT_STREQ("hello", (const char *)q.text);
	EXPECT_EQ(a->_speechColor, q.color);
	EXPECT_EQ(a->_speechOffsetX, q.x);
	EXPECT_EQ(20, e->_textSlots[1].color);
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(20 + i, e->_charsetColorMap[i]) << i;
	EXPECT_EQ(0, e->_klermStackPos);

	ASSERT_GE(e->_numLocalObjects, 3);
	e->_objs[1].objectNumber = 10;
	e->_objs[1].x = 11;
	e->_objs[2].objectNumber = 20;
	e->_objs[2].x = 22;
	e->swapObjects(10, 20);
	EXPECT_EQ(10, e->_objs[1].objectNumber);
	e->swapObjects(20, 10);
	EXPECT_EQ(20, e->_objs[1].objectNumber);
	EXPECT_EQ(22, e->_objs[1].x);
	EXPECT_EQ(10, e->_objs[2].objectNumber);
	EXPECT_EQ(11, e->_objs[2].x);
	e->swapObjects(10, 30);
	EXPECT_EQ(10, e->_objs[2].objectNumber);
}

// Without a current actor the HE 60 talk-queue sub-opcode does nothing,
// yet its inline text is passed over as the version 6 name's is: the
// script goes on after the text instead of running it as code.
TEST(KlermHEOpcodes, TheHE60TalkQueueWithoutAnActorPassesOverItsText) {
	const byte kOpActorOps = 0x9D;
	const int kNoSuchActor = 200;
	StackAssembler s;
	s.push(kNoSuchActor).byte_(kOpActorOps).byte_(197);
	s.push(4).byte_(kOpActorOps).byte_(225).text("AB");
	s.setVar(kResult, 9).breakHere().stopObjectCode();
	StackGame g("fbear");
	g.start(g.game(s));
	ASSERT_NE(nullptr, g.e) << g.t.lastError();
	// A text run as code ends the program: the run goes on in a child.
	EXPECT_EXIT(
	    {
		    g.e->runBootscript();
		    exit(g.var(kResult) == 9 ? 0 : 2);
	    },
	    testing::ExitedWithCode(0), "");
}

// The HE 60 room sub-opcodes: 220 copies the colour of the index pushed
// first to the index on top of the stack; 174 sets up the screens from
// the popped top to the popped bottom up to HE 70 and to the screen's
// height after it; 221 asks for a temporary save of slot 1.
TEST(KlermHEOpcodes, TheHE60RoomOpsCopyAColourSetTheScreensAndAskForASave) {
	const byte kOpRoomOps = 0x9C;
	for (const char *gameid : {"fbear", "freddi", "airport"}) {
		SCOPED_TRACE(gameid);
		StackAssembler s;
		s.push(3).push(5).byte_(kOpRoomOps).byte_(220);
		s.push(16).push(150).byte_(kOpRoomOps).byte_(174);
		s.breakHere();
		s.push(1);
		if (std::string(gameid) == "airport")
			s.pushString("save.dat").push(-1).byte_(kOpRoomOps).byte_(221);
		else
			s.byte_(kOpRoomOps).byte_(221).text("save.dat");
		s.breakHere().stopObjectCode();
		StackGame g(gameid);
		g.start(g.game(s));
		ASSERT_NE(nullptr, g.e);
		byte *pal = g.e->_currentPalette;
		pal[9] = 10, pal[10] = 20, pal[11] = 30;
		pal[15] = 40, pal[16] = 50, pal[17] = 60;
		g.e->runBootscript();
		EXPECT_EQ(std::vector<int>({10, 20, 30, 10, 20, 30}),
		          std::vector<int>({pal[9], pal[10], pal[11], pal[15], pal[16], pal[17]}));
		const Klerm::VirtScreen &vs = g.e->_virtScreens[Klerm::kMainVirtScreen];
		EXPECT_EQ(16, vs.topline);
		EXPECT_EQ(g.e->_game.heversion <= 70 ? 150 - 16 : g.e->_screenHeight - 16, vs.h);
		g.e->runAllScripts();
		EXPECT_EQ(1, g.e->_saveLoadRequest);
		EXPECT_EQ(1, g.e->_saveLoadSlot);
		EXPECT_TRUE(g.e->_saveLoadTemporary);
	}
}

// The HE 72 actor conditions: 21 sets the user conditions with bit 7 and
// clears the others; 24 sets a talk condition and marks it as the
// script's own, so the frame's talk animation leaves it alone. 67 takes
// an inclusive clip rectangle.
TEST(KlermHEOpcodes, TheHE72ActorOpsSetConditionsAndKeepTheScriptsTalkCondition) {
	const byte kOpActorOps = 0x9D;
	StackAssembler s;
	s.push(1).byte_(kOpActorOps).byte_(197);
	s.push(0x80 | 3).push(1).byte_(kOpActorOps).byte_(21);
	s.breakHere();
	s.push(0x80 | 2).push(3).push(2).byte_(kOpActorOps).byte_(21);
	s.push(4).byte_(kOpActorOps).byte_(24);
	s.push(1).push(2).push(3).push(4).byte_(kOpActorOps).byte_(67);
	s.breakHere().stopObjectCode();
	StackGame g("airport");
	g.boot(s);
	ASSERT_NE(nullptr, g.e);
	Klerm::Actor *a = g.e->derefActor(1, "test");
	EXPECT_TRUE(a->isUserConditionSet(3));
	EXPECT_EQ(0, a->_heSkipTalkCondition);
	g.e->runAllScripts();
	EXPECT_TRUE(a->isUserConditionSet(2));
	EXPECT_FALSE(a->isUserConditionSet(3));
	EXPECT_TRUE(a->isTalkConditionSet(4));
	EXPECT_EQ(1, a->_heSkipTalkCondition);
	EXPECT_EQ(std::vector<int>({1, 2, 4, 5}),
	          std::vector<int>({a->_clipRect.left, a->_clipRect.top, a->_clipRect.right, a->_clipRect.bottom}));
}

// Without a current actor every HE 72 actor sub-opcode does nothing and
// says so under the name of the HE 72 handler, also the ones it runs
// through the version 6 and HE 60 handlers.
TEST(KlermHEOpcodes, TheHE72ActorOpsNameTheirOwnHandlerForAMissingActor) {
	const byte kOpActorOps = 0x9D;
	const int kNoSuchActor = 200;
	for (int sub : {21, 76, 91, 218, 219}) {
		StackAssembler s;
		s.push(kNoSuchActor).byte_(kOpActorOps).byte_(197);
		s.push(0).push(3).byte_(kOpActorOps).byte_((byte)sub).stopObjectCode();
		StackGame g("airport");
		g.start(g.game(s));
		ASSERT_NE(nullptr, g.e) << g.t.lastError();
		const int level = gDebugLevel;
		gDebugLevel = 9;
		Common::enableEngineDebugLevel("ACTORS");
		testing::internal::CaptureStdout();
		g.e->runBootscript();
		const std::string out = testing::internal::GetCapturedStdout();
		Common::disableEngineDebugLevel("ACTORS");
		gDebugLevel = level;
		EXPECT_NE(std::string::npos, out.find("Invalid actor 200 in o72_actorOps")) << sub << "\n" << out;
	}
}

// Widths of the HE string opcodes come from the talk slot's default
// charset: each glyph's width plus its signed x offset. The width search
// names the character at which the sum reaches the width, or the length
// when it never does; a charset that is not there is fatal.
TEST(KlermHEOpcodes, StringWidthsAddTheGlyphWidthsAndOffsets) {
	const byte kOpGetStringWidth = 0xED, kOpGetStringLenForWidth = 0xF5;
	StackAssembler s;
	s.pushString("ABA");
	stringToArray(s, kArray);
	s.pushVar(kArray).push(0).push(-1).byte_(kOpGetStringWidth).writeVar(kResult);
	s.pushVar(kArray).push(1).push(1).byte_(kOpGetStringWidth).writeVar(kResult + 1);
	const int widths[] = {6, 14, 100};
	for (int i = 0; i < 3; i++)
		s.pushVar(kArray).push(0).push(widths[i]).byte_(kOpGetStringLenForWidth).writeVar(kResult + 2 + i);
	s.stopObjectCode();
	const auto started = [&](int charset) {
		std::unique_ptr<StackGame> g(new StackGame("airport"));
		KlermTest::Game game = g->game(s);
		KlermTest::Charset font;
		font.glyphs['A'].picture = KlermTest::Picture(4, 7);
		font.glyphs['A'].offsetX = 1;
		font.glyphs['B'].picture = KlermTest::Picture(6, 7);
		font.glyphs['B'].offsetX = -2;
		game.charsets.push_back(font);
		g->start(game);
		if (g->e) {
			g->e->_charsetRenderer->setCurID(1);
			g->e->_textSlots[0]._default.charset = (byte)charset;
		}
		return g;
	};
	std::unique_ptr<StackGame> g = started(1);
	ASSERT_NE(nullptr, g->e);
	g->e->runBootscript();
	EXPECT_EQ(5 + 4 + 5, g->var(kResult));
	EXPECT_EQ(4, g->var(kResult + 1));
	EXPECT_EQ(1, g->var(kResult + 2));
	EXPECT_EQ(2, g->var(kResult + 3));
	EXPECT_EQ(3, g->var(kResult + 4));

	std::unique_ptr<StackGame> missing = started(20);
	ASSERT_NE(nullptr, missing->e);
	EXPECT_EXIT(missing->e->runBootscript(), testing::ExitedWithCode(1), "Assertion failed ptr");
}
