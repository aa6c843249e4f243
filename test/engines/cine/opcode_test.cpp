// The opcodes that act on the scene, the data switches, the palette and
// the player input, run from assembled scripts.

#include <gtest/gtest.h>

#include "engines/cine/anim.h"
#include "engines/cine/bg.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/object.h"
#include "engines/cine/part.h"
#include "engines/cine/script.h"
#include "engines/cine/various.h"
#include "engines/cine/sound.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace CineFixture;

namespace {

// Assembles short bytecode scripts, runs each as global script 0 and then inspects the engine's
// globals, lists, background slots or a recording sound object. run() hands the assembled bytes to
// the script table and gives the interpreter a single pass, so whatever a test checks must happen
// before the first break. useGame() replaces the whole rig, so part files, sample frames and sound
// objects have to be set up after it. Many tests end their script by setting a global variable,
// which shows that the opcodes before it read exactly their own operands. The death tests go round
// run() and install raw bytes in a child process.
class CineOpcodeTest : public ::testing::Test {
protected:
	void SetUp() override { useGame(Cine::GType_FW); }
	void TearDown() override {
		Cine::freeGlobalScripts();
		Cine::resetGlobalScripts();
		Cine::freeOverlayList();
	}
	void useGame(int type, int32 platform = Common::kPlatformAmiga) {
		// The old rig is destroyed before the new one is built. With the second reset alone, the
		// new rig would be constructed while the old one was still alive, and the old one's
		// destructor would then run after the new setup.
		_rig.reset();
		_rig.reset(new Rig(type, platform, Common::EN_GRB, type == Cine::GType_OS ? Cine::GFeature_Demo : 0));
		Cine::resetGlobalScripts();
		Cine::freeOverlayList();
	}
	// Runs the code as global script 0 for one frame.
	void run(ScriptAssembler &s) {
		// The break is appended to the caller's own assembler. One that is run twice ends in two
		// breaks, which does no harm because each run starts at the beginning and stops at the
		// first.
		s.op(kOpBreak);
		installGlobalScript(0, s.bytes());
		// Drops the script instance left over from an earlier run, so that addGlobalScript()
		// starts the new code from its first instruction and nothing else runs beside it.
		Cine::freeGlobalScripts();
		Cine::resetGlobalScripts();
		Cine::addGlobalScript(0);
		Cine::runGlobalScripts();
	}
	std::unique_ptr<Rig> _rig;
};

TEST_F(CineOpcodeTest, PlainStateOpcodes) {
	// The disallow case first allows input, since the flag is already 0 when it starts and would
	// prove nothing otherwise. The system menu flag is stored as 0 or 1: operand 7 reads back as
	// 1. The message's third word, 3, is its width.
	struct Case {
		const char *what;
		std::function<void(ScriptAssembler &)> code;
		std::function<bool()> check;
	} cases[] = {
		{ "requestDataLoad", [](ScriptAssembler &s) { s.op(0x42); }, [] { return Cine::dataLoadRequested == 1; } },
		{ "loadNewName kinds", [](ScriptAssembler &s) { s.op(0x41).u8(1).str("A.REL").op(0x41).u8(3).str("A.MSG"); },
		  [] { return !strcmp(Cine::newRelName, "A.REL") && !strcmp(Cine::newMsgName, "A.MSG"); } },
		{ "allowPlayerInput", [](ScriptAssembler &s) { s.op(0x69); }, [] { return Cine::allowPlayerInput == 1; } },
		{ "disallowPlayerInput", [](ScriptAssembler &s) { s.op(0x69).op(0x6A); }, [] { return Cine::allowPlayerInput == 0; } },
		{ "disableSystemMenu", [](ScriptAssembler &s) { s.op(0x79).u8(7); }, [] { return Cine::disableSystemMenu == 1; } },
		{ "menu colours", [](ScriptAssembler &s) { s.op(0x68).u8(12).op(0x49).u8(9); },
		  [] { return Cine::defaultMenuColor == 12 && Cine::defaultMenuColor2 == 9; } },
		{ "message", [](ScriptAssembler &s) { s.op(0x51).u8(4).be16(1).be16(2).be16(3).be16(4); },
		  [] { return Cine::overlayList.previous && Cine::overlayList.previous->type == Cine::kOverlayMessage && Cine::overlayList.previous->width == 3; } },
		{ "stubs read their operands", [](ScriptAssembler &s) { s.op(0x63).be16(1).be16(2).be16(3).be16(4).op(0x71).u8(1).be16(2).op(0x52).u8(20).u8(0).be16(5); },
		  [] { return Cine::globalVars[20] == 5; } },
	};
	for (const Case &c : cases) {
		// Each global starts at a value that its check would reject, so a pass cannot come from
		// the case before.
		Cine::dataLoadRequested = 0;
		Cine::allowPlayerInput = 0;
		Cine::disableSystemMenu = 0;
		Cine::newRelName[0] = Cine::newMsgName[0] = 0;
		ScriptAssembler s;
		c.code(s);
		run(s);
		EXPECT_TRUE(c.check()) << c.what;
	}
	Cine::disableSystemMenu = 0;
	Cine::allowPlayerInput = 0;
}

// The opcodes without an effect read the operands of their format, say
// which they are and let the script go on. The operands are end-of-script
// bytes, so a stub that reads too few ends the script, and one that reads
// too many eats the next instruction.
TEST_F(CineOpcodeTest, StubsReadTheirOperandsAndWarn) {
	// Opcode 0x73 appears for both games because its handler differs: Future Wars reports o1_op73,
	// Operation Stealth o1_op72. The text expected for 0x9F has no STUB prefix.
	struct Case {
		int gameType;
		int opcode;
		int operandBytes;
		const char *warning;
	} cases[] = {
		{ Cine::GType_FW, 0x04, 4, "STUB: o1_add2ObjectParam()" },
		{ Cine::GType_FW, 0x05, 4, "STUB: o1_sub2ObjectParam()" },
		{ Cine::GType_FW, 0x63, 8, "STUB: o1_op63()" },
		{ Cine::GType_FW, 0x64, 0, "STUB: o1_op64()" },
		{ Cine::GType_FW, 0x71, 3, "STUB: o1_op71()" },
		{ Cine::GType_FW, 0x72, 5, "STUB: o1_op72()" },
		{ Cine::GType_FW, 0x73, 5, "STUB: o1_op73()" },
		{ Cine::GType_OS, 0x73, 5, "STUB: o1_op72()" },
		{ Cine::GType_OS, 0x81, 0, "STUB: o2_op81()" },
		{ Cine::GType_OS, 0x82, 4, "STUB: o2_op82()" },
		{ Cine::GType_OS, 0x8D, 16, "STUB: o2_op8D()" },
		{ Cine::GType_OS, 0x9A, 0, "STUB: o2_wasZoneChecked()" },
		{ Cine::GType_OS, 0x9B, 16, "STUB: o2_op9B()" },
		{ Cine::GType_OS, 0x9C, 8, "STUB: o2_op9C()" },
		{ Cine::GType_OS, 0x9F, 4, "o2_op9F()" },
		{ Cine::GType_OS, 0xA1, 4, "STUB: o2_opA1()" },
		{ Cine::GType_OS, 0xA2, 4, "STUB: o2_opA2()" },
		{ Cine::GType_OS, 0xA3, 4, "STUB: o2_opA3()" },
	};
	for (const Case &c : cases) {
		useGame(c.gameType);
		ScriptAssembler s;
		s.op(c.opcode);
		for (int i = 0; i < c.operandBytes; ++i)
			s.u8(kOpEndScript + 1);
		// For 0x63 with its 8 operand bytes, a handler that read only 6 would leave two end bytes
		// and variable 21 would stay 0; one that read 9 would swallow this instruction's opcode.
		s.op(kOpSetGlobalVar).u8(21).u8(0).be16(7);
		Cine::globalVars[21] = 0;
		// Capture begins after the rig is built, so the text searched below comes from the
		// script's run alone.
		testing::internal::CaptureStderr();
		run(s);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.warning)) << std::hex << c.opcode << ": " << err;
		EXPECT_EQ(7, Cine::globalVars[21]) << std::hex << c.opcode;
	}
}

// A sound object that writes down what the scripts ask of it.
class RecordingSound : public Cine::Sound {
public:
	RecordingSound() : Cine::Sound(0, 0) {}
	// Loading, starting and fading music leave no trace in the record, so the tests cannot notice
	// such calls.
	void loadMusic(const char *) override {}
	void playMusic() override {}
	void stopMusic() override { calls.push_back("stopMusic"); }
	void fadeOutMusic() override {}
	void playSound(int channel, int frequency, const byte *, int size, int volumeStep, int stepCount, int volume, int repeat) override {
		char text[96];
		// The expected strings follow this order: channel, frequency, size, volume step, step
		// count, volume, repeat. The data pointer is left out because its value changes from run
		// to run.
		snprintf(text, sizeof(text), "play %d %d %d %d %d %d %d", channel, frequency, size, volumeStep, stepCount, volume, repeat);
		calls.push_back(text);
	}
	void stopSound(int channel) override { calls.push_back("stop " + std::to_string(channel)); }
	std::vector<std::string> calls;
};

// A frame of 40 zero bytes in a sample slot, and a sound that records its
// calls, for as long as the scene lives.
struct SampleScene {
	explicit SampleScene(int slot) : slot(slot) {
		Cine::AnimDataEntry &a = Cine::animDataTable[slot];
		a.width = 10;
		a.height = 4;
		a.dataSize = 40;
		// The slot owns this buffer from here on; freeAnimData() in the destructor gives it back.
		// The size matches width times height, 10 x 4 = 40.
		a.ptr1 = new byte[40]();
		Cine::g_cineSound = &sound;
	}
	~SampleScene() {
		// The global points at a member of this scene, so it must be cleared before that member is
		// destroyed.
		Cine::g_cineSound = 0;
		Cine::freeAnimData(slot);
	}
	int slot;
	RecordingSound sound;
};

// The sample opcodes on each platform: Amiga and Atari channels below 10
// cross-fade over a pair, DOS plays only whole frames on its AdLib.
TEST_F(CineOpcodeTest, SamplesFollowEachPlatformsRules) {
	// Slot 6 is never filled; it stands for a sample whose frame is not loaded.
	enum { kSampleSlot = 5, kFreeSlot = 6 };
	// Size 0xFFFF asks for the whole frame and is played as 40 bytes. Channel 12 loses 10 and
	// becomes 2, and volume 80 is capped at 63. In a cross-fade the volume operand serves as the
	// step count instead: 20 gives one channel falling from 63 by 1 and its partner rising from 0
	// by 1, over 20 steps each. DOS passes frequency 0 and repeat 0 whatever the script says.
	// Operation Stealth's 0x78 on Amiga likewise ignores volume 20 and repeat 1 and plays at 63,
	// once.
	struct Case {
		const char *what;
		int type;
		int32 platform;
		int opcode, anim, channel, frequency, repeat, volume, size;
		std::vector<std::string> expected;
	} cases[] = {
		{ "Amiga, channel 12, whole frame", Cine::GType_FW, Common::kPlatformAmiga, 0x77, kSampleSlot, 12, 300, 1, 80, 0xFFFF,
		  { "play 2 300 40 0 0 63 1" } },
		{ "Amiga cross-fade on 0 and 1", Cine::GType_FW, Common::kPlatformAmiga, 0x77, kSampleSlot, 0, 300, 0, 20, 30,
		  { "play 0 300 30 -1 20 63 0", "play 1 300 30 1 20 0 0" } },
		{ "Atari cross-fade on 2 and 3", Cine::GType_FW, Common::kPlatformAtariST, 0x78, kSampleSlot, 5, 300, 1, 9, 30,
		  { "play 2 300 30 -1 9 63 1", "play 3 300 30 1 9 0 1" } },
		{ "DOS whole frame, volume raised to 50", Cine::GType_FW, Common::kPlatformPC, 0x77, kSampleSlot, 11, 300, 1, 10, 0xFFFF,
		  { "stopMusic", "play 1 0 40 0 0 50 0" } },
		{ "DOS part of a frame stops the channel", Cine::GType_FW, Common::kPlatformPC, 0x77, kSampleSlot, 2, 300, 0, 200, 7,
		  { "stopMusic", "stop 2" } },
		{ "no frame, no sound", Cine::GType_FW, Common::kPlatformAmiga, 0x77, kFreeSlot, 12, 300, 0, 63, 0xFFFF, {} },
		{ "Operation Stealth Amiga 0x77 reads only", Cine::GType_OS, Common::kPlatformAmiga, 0x77, kSampleSlot, 12, 300, 0, 63, 0xFFFF, {} },
		{ "Operation Stealth DOS 0x77", Cine::GType_OS, Common::kPlatformPC, 0x77, kSampleSlot, 1, 300, 0, 63, 0xFFFF,
		  { "stopMusic", "play 1 0 40 0 0 63 0" } },
		{ "Operation Stealth Amiga 0x78", Cine::GType_OS, Common::kPlatformAmiga, 0x78, kSampleSlot, 1, 300, 1, 20, 0xFFFF,
		  { "play 1 300 40 0 0 63 0" } },
		{ "Operation Stealth DOS 0x78 plays nothing", Cine::GType_OS, Common::kPlatformPC, 0x78, kSampleSlot, 1, 300, 1, 20, 0xFFFF, {} },
	};
	for (const Case &c : cases) {
		useGame(c.type, c.platform);
		// Declared after useGame() and inside the loop body, so the frame and the sound are
		// released while their own rig still exists.
		SampleScene scene(kSampleSlot);
		ScriptAssembler s;
		s.op(c.opcode).u8(c.anim).u8(c.channel).be16(c.frequency).u8(c.repeat).be16(c.volume).be16(c.size);
		s.op(0x52).u8(30).u8(0).be16(7); // the operands were all read
		Cine::globalVars[30] = 0;
		run(s);
		EXPECT_EQ(c.expected, scene.sound.calls) << c.what;
		EXPECT_EQ(7, Cine::globalVars[30]) << c.what;
	}
}

// A DOS script that names a sample channel the AdLib does not have (4 to
// 9 after the high channels lose 10) would stop the game in the driver's
// channel check; the game goes on after the music stops, saying which
// check failed.
TEST_F(CineOpcodeTest, ADosSampleOnAChannelTheAdLibLacksWarnsWithTheDriversCheck) {
	enum { kSampleSlot = 5 };
	// The check names the driver operation it stands in: the Future Wars
	// driver's sample play, or the channel stop.
	struct Case {
		// Channel 4 fails as it is, and 15 fails as 15 - 10 = 5; both ask for a whole frame and so
		// reach the play check. Channel 9 is below 10 and keeps its number, and its size of 7
		// leads to the stop check.
		int channel, size;
		const char *check;
	} cases[] = { { 4, 0xFFFF, "Assertion failed channel < 4 (engines/cine/sound, 469)" },
		{ 9, 7, "Assertion failed channel < 4 (engines/cine/sound, 272)" },
		{ 15, 0xFFFF, "Assertion failed channel < 4 (engines/cine/sound, 469)" } };
	for (const Case &c : cases) {
		useGame(Cine::GType_FW, Common::kPlatformPC);
		SampleScene scene(kSampleSlot);
		ScriptAssembler s;
		s.op(0x77).u8(kSampleSlot).u8(c.channel).be16(300).u8(0).be16(60).be16(c.size);
		s.op(0x52).u8(30).u8(0).be16(7);
		Cine::globalVars[30] = 0;
		testing::internal::CaptureStderr();
		run(s);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, err.find(c.check)) << c.channel << ": " << err;
		// The music stop is the only call recorded: the bad channel must not reach the sound
		// object as a play or a stop.
		EXPECT_EQ(std::vector<std::string>{ "stopMusic" }, scene.sound.calls) << c.channel;
		EXPECT_EQ(7, Cine::globalVars[30]) << c.channel;
	}
}

TEST_F(CineOpcodeTest, PaletteRotationAndRanges) {
	// Each active colour equals its own index, so after the rotation an entry's value tells which
	// slot it came from.
	for (int i = 0; i < 16; ++i) {
		Cine::activePalette[i] = (uint16)i;
		Cine::backgroundPalette[i] = 0x0333;
	}
	ScriptAssembler rotate;
	rotate.op(0x4A).u8(2).u8(5).u8(1);   // mode 1: 2..4 up, 5 to 2
	rotate.op(0x4A).u8(8).u8(9).u8(2);   // mode 2: nothing
	// The range opcode starts from the background palette, not the active one: 0x0333 with +1, 0,
	// -1 gives 0x0432, while entry 10 held 0x000A before. Both ends, 10 and 11, are included.
	rotate.op(0x47).u8(10).u8(11).be16(1).be16(0).be16(-1);
	run(rotate);
	EXPECT_EQ(5, Cine::activePalette[2]);
	EXPECT_EQ(2, Cine::activePalette[3]);
	EXPECT_EQ(4, Cine::activePalette[5]);
	EXPECT_EQ(8, Cine::activePalette[8]);
	EXPECT_EQ(0x0432, Cine::activePalette[10]);
	EXPECT_EQ(0x0432, Cine::activePalette[11]);
	EXPECT_EQ(12, Cine::activePalette[12]);

	ScriptAssembler fadeIn;
	// Only the background palette holds 0x0333 in entry 0, so finding it there shows that the
	// palette was copied over.
	fadeIn.op(0x45);
	run(fadeIn);
	EXPECT_EQ(0x0333, Cine::activePalette[0]);
}

TEST_F(CineOpcodeTest, LoadPartIsAFutureWarsOpcode) {
	Bundle part;
	part.entries = { plainEntry("X", { 1 }) };
	_rig->game->writeFile("PART07", bundleBytes(part));
	ScriptAssembler s;
	s.op(kOpLoadPart).str("PART07");
	run(s);
	EXPECT_STREQ("PART07", Cine::currentPartName);

	useGame(Cine::GType_OS);
	// The new rig needs the file again. With the part present, an empty part name cannot be put
	// down to a missing file.
	_rig->game->writeFile("PART07", bundleBytes(part));
	ScriptAssembler os;
	os.op(kOpLoadPart).str("PART07");
	run(os);
	EXPECT_STREQ("", Cine::currentPartName) << "Operation Stealth only traces it";
}

TEST_F(CineOpcodeTest, OperationStealthBackgroundSlots) {
	useGame(Cine::GType_OS);
	Background bg;
	bg.palette16 = std::vector<uint16>(16, 0);
	// One byte for each pixel of a 320 x 200 screen, all of colour 9, so that any position shows
	// whether the picture arrived.
	bg.pixels = Bytes(64000, 9);
	Bundle part;
	part.entries = { plainEntry("SKY.PI1", backgroundBytes(bg)) };
	_rig->game->writeFile("DEMO_OS", bundleBytes(part));
	Cine::loadPart("DEMO_OS");
	// Both selections start at 0, so the 4 expected below can only come from the script, and the 0
	// after the removal is a real change.
	Cine::currentBgSlot = Cine::scrollBgSlot = 0;
	ScriptAssembler s;
	s.op(0x8E).u8(4).str("SKY.PI1");  // addBackground
	s.op(0x91).u8(4);                 // useBg
	s.op(0x9D).u8(4);                 // useBgScroll
	s.op(0x91).u8(6);                 // an empty slot: no change
	s.op(0x9E).u8(0).be16(30);        // additionalBgVScroll
	run(s);
	EXPECT_EQ(4, Cine::currentBgSlot);
	EXPECT_EQ(4, Cine::scrollBgSlot);
	EXPECT_EQ(30, Cine::additionalBgVScroll);
	ASSERT_NE(nullptr, Cine::backgroundSlots[4]);
	EXPECT_EQ(9, Cine::backgroundSlots[4][100]);

	ScriptAssembler remove;
	remove.op(0x8F).u8(4);
	run(remove);
	EXPECT_EQ(nullptr, Cine::backgroundSlots[4]);
	EXPECT_EQ(0, Cine::currentBgSlot) << "both slots named it";
	EXPECT_EQ(0, Cine::scrollBgSlot);
	Cine::additionalBgVScroll = 0;

	// Slot 8 is the collision page: it stops being drawn, but the page the
	// collision test reads stays with its name.
	Cine::collisionPage[0] = 3;
	strcpy(Cine::currentCtName, "ROOM.CT");
	ScriptAssembler collision;
	// Slot 8 is selected for both uses first; otherwise the zeros expected after the removal would
	// hold without it doing anything.
	collision.op(0x91).u8(8).op(0x9D).u8(8);  // useBg, useBgScroll
	collision.op(0x8F).u8(8);                 // removeBackground
	run(collision);
	EXPECT_EQ(0, Cine::currentBgSlot);
	EXPECT_EQ(0, Cine::scrollBgSlot);
	// Compares addresses: the slot refers to the collision page itself, not to a copy, and must
	// still do so after the removal.
	EXPECT_EQ(Cine::collisionPage, Cine::backgroundSlots[8]);
	EXPECT_EQ(3, Cine::collisionPage[0]);
	EXPECT_STREQ("ROOM.CT", Cine::currentCtName);
}

// Stamps go into the background page and its list; a background loaded by
// a script starts with no stamps and no movement key.
TEST_F(CineOpcodeTest, StampsAndTheBackgroundThatClearsThem) {
	Background bg;
	bg.palette16 = std::vector<uint16>(16, 0);
	bg.pixels = Bytes(64000, 9);
	Bundle part;
	part.entries = { plainEntry("ROOM.PI1", backgroundBytes(bg)) };
	_rig->game->writeFile("PART01", bundleBytes(part));
	Cine::loadPart("PART01");
	Cine::freeBgIncrustList();
	Cine::objectTable[5].frame = 200;    // no image: entries, no drawing
	// Lists the param of each entry from first to last. Opcode 0x15 stores 0 and 0x1A stores 1, so
	// the values show both the kind and the order of the stamps.
	auto entries = [] {
		std::vector<int> params;
		for (Cine::BgIncrustEntry *e = Cine::bgIncrustList.next; e; e = e->next)
			params.push_back(e->param);
		return params;
	};
	ScriptAssembler stamps;
	stamps.op(0x15).u8(5).op(0x1A).u8(5).op(0x15).u8(5);  // addToBGList, op1A, addToBGList
	run(stamps);
	EXPECT_EQ((std::vector<int> { 0, 1, 0 }), entries());
	ScriptAssembler freeList;
	freeList.op(0x1B);
	run(freeList);
	EXPECT_TRUE(entries().empty());

	// Fills the list again after 0x1B emptied it, so that the background load has three stamps to
	// clear.
	run(stamps);
	Cine::lastMoveKey = 3;
	ScriptAssembler load;
	load.op(0x3C).str("ROOM.PI1");
	run(load);
	EXPECT_TRUE(entries().empty());
	EXPECT_EQ(0, Cine::lastMoveKey);
	EXPECT_EQ(9, Cine::backgroundPage[1000]);
	EXPECT_STREQ("ROOM.PI1", Cine::backgroundNames[0]);
}

TEST_F(CineOpcodeTest, GfxElementsAndObject3) {
	useGame(Cine::GType_OS);
	// Equal orders leave the sprite node as the difference between the two objects: object 3 gets
	// one below and object 7 has none.
	Cine::objectTable[3].order = 4;
	Cine::objectTable[7].order = 4;
	Cine::addOverlay(3, Cine::kOverlaySprite);
	ScriptAssembler s;
	s.op(0xA0).be16(3).be16(50).op(0xA0).be16(3).be16(50);  // the second decides on the first: nothing
	s.op(0xA0).be16(7).be16(60).op(0xA0).be16(7).be16(60);  // object 7: two nodes
	run(s);
	int object3 = 0, object7 = 0;
	for (Cine::OverlayEntry *n = Cine::overlayList.next; n; n = n->next) {
		// Object 3's sprite node is in the same list and would otherwise raise its count to 2.
		if (n->type != Cine::kOverlayGfxElement)
			continue;
		(n->objIdx == 3 ? object3 : object7)++;
	}
	EXPECT_EQ(1, object3);
	EXPECT_EQ(2, object7);
}

TEST(CineOpcodeDeathTest, BadOperandsAreFatal) {
	struct Case {
		const char *what;
		Bytes code;
		int gameType;
		const char *message;
	};
	// The bytes are raw, and a stored opcode is one higher than the number given to op(): 0x42
	// here is the name opcode 0x41, and 0x92 is useBg, 0x91. In the second case 200 + 100 = 300
	// runs past the table. The messages are matched as regular expressions, which is why the plus
	// sign and the bracket are escaped.
	const Case cases[] = {
		{ "data name kind 4", { 0x42, 4, 'x', 0 }, Cine::GType_FW, "Assertion failed param1 <= 3" },
		{ "free beyond the table", { 0x5B, 200, 100 }, Cine::GType_FW, "Assertion failed startIdx \\+ numIdx <= NUM_MAX_ANIMDATA" },
		{ "remove background 0", { 0x90, 0 }, Cine::GType_OS, "Assertion failed param \\(" },
		{ "use background 9", { 0x92, 9 }, Cine::GType_OS, "Assertion failed param <= 8" },
	};
	for (const Case &c : cases) {
		// The rig is built inside the statement, so it lives only in the child process that the
		// failed check ends with exit code 1.
		EXPECT_EXIT({
			Rig rig(c.gameType, Common::kPlatformAmiga, Common::EN_GRB, c.gameType == Cine::GType_OS ? Cine::GFeature_Demo : 0);
			installGlobalScript(0, c.code);
			Cine::resetGlobalScripts();
			Cine::addGlobalScript(0);
			Cine::runGlobalScripts();
		}, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
