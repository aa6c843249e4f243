// The script functions that reach the pointer, the text lines, speech,
// choices, the menu, sections and the screen, with those components over a
// made-up game on the headless system.

#include <gtest/gtest.h>

#include "common/debug.h"
#include "common/endian.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/grid.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "engines/sky/sound.h"
#include "engines/sky/text.h"
#include "sound/mixer.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>
#include <set>

using namespace SkyFixture;

namespace {

// Plain function numbers, as callMcodeByNumber() takes them. Scripts hold them times 4, like the
// 60 * 4 in SetUp.
enum Fn : uint16 {
	FN_SPEAK_ME = 35, FN_SPEAK_WAIT_DIR = 38, FN_CHOOSER = 39, FN_TEXT_KILL = 41, FN_START_MENU = 49,
	FN_NEW_LIST = 69, FN_ASK_THIS = 70, FN_ENTER_SECTION = 93, FN_PRINT_CREDIT = 100, FN_TEXT_KILL2 = 103,
	FN_CACHE_CHIP = 0, FN_CACHE_FAST = 1
};

// Places in list 0 of the compact file; an id below 4096 is simply its index there.
const uint16 kSpeaker = 60, kListener = 61, kTalkTable = 188;
// One of the compacts whose talk a click ends.
const uint16 kSkippableSpeaker = 137;
// Their ids lie above 51 to 58, the icons that pad the menu in the tests below, so object and
// padding can be told apart.
const uint16 kMenuObjects[3] = { 62, 63, 64 };
// A room file (section 1, number 8: item slot 8), the list compact naming
// it, an empty list, and an id that is no compact.
const uint16 kRoomFile = 2056, kRoomFileList = 150, kEmptyFileList = 151, kNoFileList = 152;

// The script functions are called by number, as a script would call them, on real components over
// a made-up game. The results are read from compacts, script variables and item slots. The
// listener is the current compact unless a test changes it, and tests that do so set it back.
class SkyFunctionsTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_TEXT;
		Sky::SkyEngine::_state.language = 0;
		// The variables are static and would otherwise carry values over from the test before.
		memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
		// The tree has codes for the space and the capital letters alone, so the texts below may
		// use no other characters.
		_tree = textTree(" ABCDEFGHIJKLMNOPQRSTUVWXYZ");
		// The tree is installed for the version set above, 368. The second number counts nodes of
		// four bytes each.
		Sky::Text::installHuffmanTree(368, _tree.nodes.data(), (uint32)(_tree.nodes.size() / 4));

		DataDisk d;
		// The highest text the tests print is 558, so the file needs more than that many.
		std::vector<std::string> texts(600, "SOME TEXT");
		texts[1] = "HELLO";
		d.add(60600, textFileBytes(_tree, texts));
		// A font 12 rows high with letters 6 wide; the height returns in the line positions the
		// tests expect.
		d.add(60150, fontFile(12, [](int) { return 6; }, [](int, int) { return std::make_pair<uint16, uint16>(0xF000, 0xF800); }));
		d.add(kRoomFile, plainFile(DataHeader(), Bytes(16, 5)));
		d.add(60001, gridFile([](int c, int r) { return c == 5 && r == 5; }));
		d.add(50001, plainFile(DataHeader(), Bytes(4000, 200)));  // the speech of text 1
		// Script 0x1000 pauses for 100 cycles: a talk that ends goes on there.
		d.add(60401, scriptModuleBytes({ { PUSH_NUMBER, 100, CALL_MCODE, 1, 60 * 4 } }));
		// The null leaves the compact file to the code below, which writes its own sky.cpt.
		writeGame(_dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		// Room for the ids up to 189. Slots not filled below, such as 152, name no compact.
		cpt.lists[0].resize(190);
		for (int id = 23; id <= 33; id++)
			cpt.lists[0][id] = CompactSlot{ 1, objectRecord(), "text line" };
		for (int id : { 47, 48 })
			cpt.lists[0][id] = CompactSlot{ 1, objectRecord(), "menu bar" };
		for (int id = 51; id <= 64; id++)
			cpt.lists[0][id] = CompactSlot{ 1, objectRecord(), "icon" };
		// The speaker on screen 1 at (200, 200), talk colour 7, direction 2.
		cpt.lists[0][kSpeaker] = CompactSlot{ 1, objectRecord({ { 6, 1 }, { 12, 200 }, { 14, 200 }, { 70, 2 }, { 88, 7 } }), "speaker" };
		cpt.lists[0][kListener] = CompactSlot{ 1, objectRecord({ { 6, 1 } }), "listener" };
		// A copy of the speaker's record, so that in the click test the two differ in their id
		// alone.
		cpt.lists[0][kSkippableSpeaker] = cpt.lists[0][kSpeaker];
		// The gardener of room 32, 16600: list 4, slot 0xD8.
		cpt.lists.resize(5);
		// 16600 is 4 * 4096 + 0xD8, so the list must reach slot 0xD8 whether or not it is filled.
		cpt.lists[4].resize(0xD9);
		// SetUp runs after the test object is fully constructed, so the call reaches the override
		// of a derived fixture.
		if (withGardener())
			cpt.lists[4][0xD8] = CompactSlot{ 1, objectRecord(), "gardener" };
		// Talk animations: 0 and 4 exist (offset 3, stand frame 9), the rest not.
		cpt.lists[0][kTalkTable] = CompactSlot{ 4, { 186, 0, 0, 0, 187, 0, 0 }, "talk anims" };
		cpt.lists[0][186] = CompactSlot{ 3, { 3, 9, 0, 0, 1, 0 }, "talk anim 0" };
		cpt.lists[0][187] = CompactSlot{ 3, { 3, 19, 0, 0, 1, 0 }, "talk anim 4" };
		cpt.lists[0][kRoomFileList] = CompactSlot{ 4, { kRoomFile, 0 }, "room files" };
		cpt.lists[0][kEmptyFileList] = CompactSlot{ 4, { 0 }, "no files" };
		// Has to be written before the CompactDatabase is built from it.
		_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_compacts.reset(new Sky::CompactDatabase());
		_screen.reset(new Sky::Screen(&_system, _disk.get(), _compacts.get()));
		_text.reset(new Sky::Text(_disk.get(), _compacts.get()));
		_mouse.reset(new Sky::Mouse(&_system, _disk.get(), _compacts.get()));
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get(), _screen.get(), _text.get(), _mouse.get()));
		// Mouse and Logic need each other. The Mouse is built first and gets its Logic here.
		_mouse->useLogicInstance(_logic.get());
		_logic->setCurrentCompact(_compacts->compactAt(kListener));
		// Equals the screen in the speaker's record; with another value speech would show no line.
		Sky::Logic::_scriptVariables[Sky::SCREEN] = 1;
	}
	// The components go before the static data they use: the tree is uninstalled while _tree still
	// exists, and the item slots are emptied for the next test.
	void TearDown() override {
		_logic.reset();
		_mouse.reset();
		_text.reset();
		_screen.reset();
		_compacts.reset();
		_disk.reset();
		Sky::Text::installHuffmanTree(368, nullptr, 0);
		for (uint i = 0; i < Sky::SkyEngine::kItemSlots; i++) {
			delete[] Sky::SkyEngine::_items[i];
			Sky::SkyEngine::_items[i] = 0;
		}
	}

	virtual bool withGardener() const { return true; }
	// The result is what a script sees: true lets it go on, false makes it yield for this cycle.
	bool call(uint16 fn, uint32 a = 0, uint32 b = 0, uint32 c = 0) { return _logic->callMcodeByNumber(fn, a, b, c); }
	// Gives null for an id without a compact, which some tests check on purpose.
	Sky::Compact *cpt(uint16 id) { return _compacts->compactAt(id); }

	TempGameDir _dir{ "sky-functions" };
	// Declared before the components, so it outlives those that keep a pointer to it.
	TestSystem _system{ 320, 200 };
	TextTree _tree;
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Screen> _screen;
	std::unique_ptr<Sky::Text> _text;
	std::unique_ptr<Sky::Mouse> _mouse;
	std::unique_ptr<Sky::Logic> _logic;
};

TEST_F(SkyFunctionsTest, SpeechShowsALineOverTheSpeakerUntilItsTimeRunsOut) {
	EXPECT_FALSE(call(FN_SPEAK_ME, kSpeaker, 1, 0)) << "yields";
	Sky::Compact *s = cpt(kSpeaker);
	EXPECT_EQ(Sky::L_TALK, s->logic);
	// Animation 0 picks entry 0 of the talk table, compact 186. The speaker's direction 2 plays no
	// part here.
	EXPECT_EQ(186, s->animListId);
	EXPECT_EQ(9, s->arrivalWord) << "the frame to stand in afterwards";
	EXPECT_EQ(23, s->talkTextId);
	Sky::Compact *line = cpt(23);
	EXPECT_EQ(0x4A, line->status);
	EXPECT_EQ(200 - 64, line->x) << "centred over the speaker";
	// 12 for the height of the font and 6 for the gap above the speaker.
	EXPECT_EQ(200 - 12 - 6, line->y);
	EXPECT_EQ(2u + 5u + 5u, s->talkTime) << "the letters counted, plus 5";
	EXPECT_TRUE(_system.hasFocusRectangle());

	_logic->setCurrentCompact(s);
	Sky::Logic::_scriptVariables[Sky::CUR_ID] = kSpeaker;
	s->mode = 0;
	// The talk time is 12, so eleven cycles leave 1 and the talk still stands; the next call ends
	// it.
	for (int cycle = 0; cycle < 11; cycle++)
		_logic->talk();
	EXPECT_EQ(Sky::L_TALK, s->logic);
	EXPECT_EQ(0x4A, line->status);
	EXPECT_EXIT(_logic->talk(), ::testing::ExitedWithCode(1), "Invalid Mode") << "then back to its script";
	_logic->setCurrentCompact(cpt(kListener));

	// On another screen: no line shows.
	cpt(kSpeaker)->screen = 2;
	call(FN_SPEAK_ME, kSpeaker, 1, 0);
	EXPECT_EQ(0, cpt(kSpeaker)->talkTextId);
	EXPECT_EQ(0, cpt(24)->status);

	// Animation 0 plus the direction only when it is not 0.
	cpt(kSpeaker)->screen = 1;
	call(FN_SPEAK_WAIT_DIR, kSpeaker, 1, 0);
	// Adding the direction would give 0 + 2 x 2 = 4 and with it compact 187; 186 shows that it was
	// left out.
	EXPECT_EQ(186, cpt(kSpeaker)->animListId);
	EXPECT_EQ(Sky::L_LISTEN, cpt(kListener)->logic);
	// The listener remembers whom it listens to by the speaker's id.
	EXPECT_EQ(kSpeaker, cpt(kListener)->flag);
	call(FN_TEXT_KILL2);
	cpt(kSpeaker)->dir = 1;
	call(FN_SPEAK_WAIT_DIR, kSpeaker, 1, 2);
	// Entry 4 of the talk table holds 187.
	EXPECT_EQ(187, cpt(kSpeaker)->animListId) << "2 + 2 x the speaker's direction 1";
}

TEST_F(SkyFunctionsTest, SpeechWithoutSubtitlesTalksAsLongAsTheSpeech) {
	Audio::Mixer mixer;
	_system.setMixer(&mixer);
	Sky::Sound sound(&mixer, _disk.get(), 255);
	// A second Logic, as the fixture's has no Sound. Its compact and the screen variable are set
	// anew for it.
	Sky::Logic logic(_compacts.get(), _disk.get(), _screen.get(), _text.get(), _mouse.get(), &sound);
	Sky::Logic::_scriptVariables[Sky::SCREEN] = 1;
	Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_SPEECH;
	Sky::Compact *s = cpt(kSpeaker);
	// Left over from an earlier talk with a line.
	s->talkTextId = 25;
	s->talkTime = 0;
	cpt(25)->status = 0x4A;
	logic.setCurrentCompact(cpt(kListener));
	EXPECT_FALSE(logic.callMcodeByNumber(FN_SPEAK_ME, kSpeaker, 1, 0));
	EXPECT_TRUE(sound.speechPlaying());
	EXPECT_EQ(Sky::L_TALK, s->logic);
	EXPECT_EQ(0, s->talkTextId) << "no line of its own";
	EXPECT_EQ(10, s->talkTime);
	EXPECT_EQ(0, cpt(23)->status) << "no line made";

	logic.setCurrentCompact(s);
	Sky::Logic::_scriptVariables[Sky::CUR_ID] = kSpeaker;
	// Twice the talk time of 10, so the time alone would have ended the talk.
	for (int cycle = 0; cycle < 20; cycle++)
		logic.talk();
	EXPECT_EQ(Sky::L_TALK, s->logic) << "waits while the speech plays";
	EXPECT_EQ(0x4A, cpt(25)->status) << "the earlier talk's line is not this talk's to clear";
	// The mixer is local to this test: the speech stops and the system lets go of the mixer before
	// it is destroyed.
	sound.stopSpeech();
	_system.setMixer(nullptr);
	Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_TEXT;
}

TEST_F(SkyFunctionsTest, AClickEndsTheTalkOfTheCompactsThatAllowIt) {
	struct Case {
		uint16 speaker;
		bool ends;
	};
	for (const Case &c : { Case{ kSkippableSpeaker, true }, Case{ kSpeaker, false } }) {
		// Clears the line of the case before, as the second speaker's talk goes on and would keep
		// it.
		call(FN_TEXT_KILL2);
		call(FN_SPEAK_ME, c.speaker, 1, 0);
		Sky::Compact *s = cpt(c.speaker);
		const uint16 line = s->talkTextId;
		ASSERT_NE(0, line);
		_logic->setCurrentCompact(s);
		Sky::Logic::_scriptVariables[Sky::CUR_ID] = c.speaker;
		s->mode = 0;
		// Script 0 of module 1, the one that pauses. With it a talk can end without stopping the
		// program, and L_PAUSE tells that the script ran.
		s->level0Script = 0x1000;
		_logic->talk();
		_mouse->setButton(2);
		// The press becomes a click in the pointer's own step, so it must come before the second
		// talk().
		_mouse->stepPointer();
		_logic->talk();
		if (c.ends) {
			EXPECT_EQ(Sky::L_PAUSE, s->logic) << "back in its script";
			EXPECT_EQ(0, cpt(line)->status) << "its line goes";
			EXPECT_EQ(9, s->frame) << "it stands in the talk animation's stand frame";
			EXPECT_EQ(0, s->animListId);
		} else {
			EXPECT_EQ(Sky::L_TALK, s->logic) << c.speaker;
			EXPECT_EQ(0x4A, cpt(line)->status);
			// Where the talk cannot be skipped, it must not use up the click.
			EXPECT_TRUE(_mouse->takeClick()) << "the click is left for the logic";
		}
		_logic->setCurrentCompact(cpt(kListener));
	}
}

TEST_F(SkyFunctionsTest, DrawingTheGardensWakesTheGardener) {
	enum : uint16 { FN_DRAW_SCREEN = 2, kGardener = 16600 };
	struct Case {
		uint32 screen;
		uint16 sync;
	};
	for (const Case &c : { Case{ 31, 0 }, Case{ 32, 1 } }) {
		// Set to 0 for each case, so that the 1 is seen to come from drawing room 32.
		cpt(kGardener)->sync = 0;
		Sky::Logic::_scriptVariables[Sky::SCREEN] = c.screen;
		// Whatever drawing this made-up room writes to stderr is thrown away; the checks are on
		// the sync and the palette.
		testing::internal::CaptureStderr();
		EXPECT_TRUE(call(FN_DRAW_SCREEN, 24, 0));
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(c.sync, cpt(kGardener)->sync) << "room " << c.screen;
		EXPECT_EQ(24u, Sky::SkyEngine::_state.paletteId);
	}
	Sky::Logic::_scriptVariables[Sky::SCREEN] = 1;
}

class SkyFunctionsWithoutGardenerTest : public SkyFunctionsTest {
protected:
	// Leaves slot 0xD8 empty in an otherwise equal game, so looking up the gardener gives null.
	bool withGardener() const override { return false; }
};

// The gardens send their sync, and say so, whether or not the gardener's
// compact is there to take it.
TEST_F(SkyFunctionsWithoutGardenerTest, DrawingTheGardensSaysItSendsTheGardenerSync) {
	enum : uint16 { FN_DRAW_SCREEN = 2, kGardener = 16600 };
	// Makes sure the fixture really has no gardener, without which the rest would prove nothing.
	ASSERT_EQ(nullptr, cpt(kGardener));
	Sky::Logic::_scriptVariables[Sky::SCREEN] = 32;
	// The message is debug output of level 1. The level is put back before the check.
	gDebugLevel = 1;
	testing::internal::CaptureStdout();
	testing::internal::CaptureStderr();
	EXPECT_TRUE(call(FN_DRAW_SCREEN, 24, 0));
	const std::string said = testing::internal::GetCapturedStdout();
	testing::internal::GetCapturedStderr();
	gDebugLevel = -1;
	EXPECT_NE(std::string::npos, said.find("sending gardener sync")) << said;
	Sky::Logic::_scriptVariables[Sky::SCREEN] = 1;
}

TEST_F(SkyFunctionsTest, OnlyTheFourSwingSequencesPlayFromTheItems) {
	enum : uint16 { FN_NEW_SWING_SEQ = 96 };
	// Item 50 is filled as well, so when it does not play, its number is the reason and not a
	// missing item.
	for (uint16 item : { 85, 106, 75, 15, 50 }) {
		delete[] Sky::SkyEngine::_items[item];
		Sky::SkyEngine::_items[item] = new byte[4]{ 3, 0, 0, 0 };  // three frames
		Sky::SkyEngine::_itemSizes[item] = 4;
	}
	struct Case {
		uint16 sequence;
		bool plays;
	};
	for (const Case &c : { Case{ 85, true }, Case{ 106, true }, Case{ 75, true }, Case{ 15, true }, Case{ 50, false } }) {
		// The function returns true even for the sequence it does not play, so the script goes on
		// either way.
		EXPECT_TRUE(call(FN_NEW_SWING_SEQ, c.sequence));
		EXPECT_EQ(c.plays, _screen->sequenceRunning()) << c.sequence;
		if (c.plays) {
			EXPECT_EQ(2u, _screen->sequenceFramesLeft()) << "an item's sequence plays one frame less";
		}
		// Each delay ticks the screen's timer by hand, as no timer runs here, so that a sequence
		// being aborted can move on while the system waits. The hook is removed again afterwards.
		_system.setDelayHook([&](uint) { _screen->onTimerTick(); });
		_screen->abortSequence();
		_system.setDelayHook(nullptr);
	}
}

TEST_F(SkyFunctionsTest, TextLinesCreditsAndKills) {
	EXPECT_TRUE(call(FN_PRINT_CREDIT, 558, 0, 215));
	const uint16 first = (uint16)Sky::Logic::_scriptVariables[Sky::RESULT];
	// The line moves up by 4 just when both match, text 558 and y 215. The same text at 190 and
	// text 557 at 215 stay where they were put.
	EXPECT_EQ(211, cpt(first)->y);
	EXPECT_EQ(168, cpt(first)->x);
	call(FN_PRINT_CREDIT, 558, 0, 190);
	EXPECT_EQ(190, cpt((uint16)Sky::Logic::_scriptVariables[Sky::RESULT])->y);
	call(FN_PRINT_CREDIT, 557, 0, 215);
	EXPECT_EQ(215, cpt((uint16)Sky::Logic::_scriptVariables[Sky::RESULT])->y);

	// Odd lines react to the pointer and even ones do not. The first kill must clear 33 and spare
	// 32; the second clears the rest.
	for (int id = 23; id <= 33; id++)
		cpt(id)->status = (id % 2) ? Sky::ST_MOUSE : 0x4A;
	call(FN_TEXT_KILL);
	EXPECT_EQ(0, cpt(33)->status) << "all eleven text lines, 33 too";
	EXPECT_EQ(0x4A, cpt(32)->status) << "only those that react to the pointer";
	call(FN_TEXT_KILL2);
	EXPECT_EQ(0, cpt(32)->status);
}

TEST_F(SkyFunctionsTest, HighlightsTerminalLinesAndTheHumanSwitch) {
	enum : uint16 { FN_NO_HUMAN = 27, FN_HIGHLIGHT = 40, FN_LINC_TEXT_MODULE = 102 };
	// Highlighting recolours the letters (above 240), not their outline.
	call(FN_PRINT_CREDIT, 1, 0, 150);
	const uint16 line = (uint16)Sky::Logic::_scriptVariables[Sky::RESULT];
	const byte *bitmap = Sky::SkyEngine::fetchItem(cpt(line)->flag);
	ASSERT_NE(nullptr, bitmap);
	// The sprite's header is 22 bytes long, and the word at offset 10 gives the size of the pixels
	// behind it.
	const uint32 pixels = READ_LE_UINT16(bitmap + 10);
	struct Case {
		uint32 pen;
		byte colour;
	};
	// ((pen - 11) XOR 1) + 241, modulo 256.
	for (const Case &c : { Case{ 12, 241 }, Case{ 11, 242 }, Case{ 14, 243 }, Case{ 10, 239 } }) {
		// Pen 12 gives (1 XOR 1) + 241 = 241 and pen 14 gives (3 XOR 1) + 241 = 243. Pen 10 falls
		// below the range: -1 XOR 1 is -2, and the colour is 239, so this case has to come last.
		call(FN_HIGHLIGHT, line, c.pen);
		// The sprite is recoloured in place, so the pointer taken before the loop sees every
		// change.
		std::set<byte> seen(bitmap + 22, bitmap + 22 + pixels);
		EXPECT_TRUE(seen.count(c.colour)) << "pen " << c.pen;
		EXPECT_TRUE(seen.count(240)) << "the outline stays";
		for (byte b : seen)
			EXPECT_TRUE(b == 0 || b == 240 || b == c.colour) << "pen " << c.pen << ": " << (int)b;
		if (c.colour <= 240)
			break;  // a colour of 240 or less is not recoloured again
	}

	// A compact whose item is no whole text sprite is not recoloured.
	const uint16 kShortItem = 100;
	// 22 header bytes and 8 pixels, while the size written below claims 5000. Recolouring by that
	// size would run far past the buffer.
	Sky::SkyEngine::_items[kShortItem] = new byte[30]();
	Sky::SkyEngine::_itemSizes[kShortItem] = 30;
	WRITE_LE_UINT16(Sky::SkyEngine::_items[kShortItem] + 10, 5000);  // its frame size
	// 250 lies above 240 and would be recoloured, so finding it unchanged shows that not even the
	// first pixel was touched.
	memset(Sky::SkyEngine::_items[kShortItem] + 22, 250, 8);
	cpt(33)->flag = kShortItem;
	testing::internal::CaptureStderr();
	EXPECT_TRUE(call(FN_HIGHLIGHT, 33, 12));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("is no text sprite"));
	EXPECT_EQ(250, Sky::SkyEngine::_items[kShortItem][22]);

	// Terminal lines: a row of the list, or an x on the bottom line; bit 15
	// of the button clears the digits first.
	for (int i = 0; i < 10; i++)
		Sky::Logic::_scriptVariables[Sky::LINC_DIGIT_0 + i] = 9;
	// Frees the text lines, so that the next two are 23 and 24.
	call(FN_TEXT_KILL2);
	// A small first number is a row: 170 + 13 * 3 = 209. In 0x8005 bit 15 clears the digits and
	// the rest, 5, is the digit then set to 1.
	call(FN_LINC_TEXT_MODULE, 3, 1, 0x8005);
	EXPECT_EQ(152, cpt(23)->x);
	EXPECT_EQ(170 + 13 * 3, cpt(23)->y);
	EXPECT_EQ(1, cpt(23)->arrivalWord);
	EXPECT_EQ(1u, Sky::Logic::_scriptVariables[Sky::LINC_DIGIT_0 + 5]);
	EXPECT_EQ(0u, Sky::Logic::_scriptVariables[Sky::LINC_DIGIT_0 + 4]);
	// 200 is too large for a row and is taken as x. Button 12 has no bit 15, so the digits stay as
	// the call before left them.
	call(FN_LINC_TEXT_MODULE, 200, 1, 12);
	EXPECT_EQ(200, cpt(24)->x);
	EXPECT_EQ(214, cpt(24)->y);
	EXPECT_EQ(0u, Sky::Logic::_scriptVariables[Sky::LINC_DIGIT_0 + 4]) << "no digit beyond 9, none cleared";
	EXPECT_EQ(1u, Sky::Logic::_scriptVariables[Sky::LINC_DIGIT_0 + 5]);

	// Taking the human away: not while the mouse is stopped.
	Sky::Logic::_scriptVariables[Sky::MOUSE_STATUS] = 7;
	Sky::Logic::_scriptVariables[Sky::MOUSE_STOP] = 1;
	call(FN_NO_HUMAN);
	EXPECT_EQ(7u, Sky::Logic::_scriptVariables[Sky::MOUSE_STATUS]);
	Sky::Logic::_scriptVariables[Sky::MOUSE_STOP] = 0;
	call(FN_NO_HUMAN);
	// Of 7, the bits 1 and 2 are cleared and bit 0 stays.
	EXPECT_EQ(1u, Sky::Logic::_scriptVariables[Sky::MOUSE_STATUS]) << "pointer and buttons off";
	EXPECT_EQ(6, _mouse->currentCursor()) << "the empty pointer";
}

TEST_F(SkyFunctionsTest, ChoicesAndTheMenu) {
	call(FN_NEW_LIST);
	call(FN_ASK_THIS, 1, 71);
	call(FN_ASK_THIS, 2, 72);
	EXPECT_FALSE(call(FN_CHOOSER));
	EXPECT_TRUE(Sky::SkyEngine::_state.flags & Sky::FLAG_CHOOSING);
	EXPECT_EQ(Sky::L_CHOOSE, cpt(kListener)->logic);
	// The choices stand 12 apart, the height of the font.
	EXPECT_EQ(136, cpt(23)->y);
	EXPECT_EQ(148, cpt(24)->y);
	// The line carries what the choice means: resultWord is the second argument, 72, and
	// arrivalWord the text number, 2.
	EXPECT_EQ(72, cpt(24)->resultWord);
	EXPECT_EQ(2, cpt(24)->arrivalWord);
	EXPECT_TRUE(cpt(24)->status & Sky::ST_MOUSE);
	// A text line's sprite lies in the item slot 251 above its id, here 274.
	const byte *bitmap = Sky::SkyEngine::fetchItem(23 + 251);
	EXPECT_EQ(1, bitmap[22 + 301]) << "a chequered backdrop: odd pixels in the first row";
	EXPECT_EQ(0, bitmap[22 + 300]);
	EXPECT_EQ(1, bitmap[22 + 320 + 300]) << "even ones in the next";

	// The objects are scattered with empty variables between them; the menu has to skip the zeros
	// and close the gaps.
	Sky::Logic::_scriptVariables[760] = kMenuObjects[0];
	Sky::Logic::_scriptVariables[762] = kMenuObjects[1];
	Sky::Logic::_scriptVariables[765] = kMenuObjects[2];
	// The list of objects is given as a byte offset into the variables, four bytes each.
	EXPECT_TRUE(call(FN_START_MENU, 760 * 4));
	EXPECT_EQ(3u, Sky::Logic::_scriptVariables[Sky::MENU_LENGTH]);
	// Three objects come first, then the icons from 51 on fill the bar to its 11 places. Eight are
	// needed, so 59 is not shown.
	const uint16 expected[11] = { 62, 63, 64, 51, 52, 53, 54, 55, 56, 57, 58 };
	for (int m = 0; m < 11; m++) {
		EXPECT_EQ(90, cpt(expected[m])->status) << m;
		// From 156 to 156 + 24 * 10 = 396.
		EXPECT_EQ(156 + 24 * m, cpt(expected[m])->x) << m;
		EXPECT_EQ(112, cpt(expected[m])->y) << m;
	}
	EXPECT_EQ(0, cpt(59)->status);
	EXPECT_EQ(90, cpt(47)->status);
}

// The menu list keeps what it held beyond the objects and padding of the
// last opening: an object that was shown at the end of a scrolled menu and
// is no longer held is hidden when the menu opens again, not left in the
// bar over the icon now in its place.
TEST_F(SkyFunctionsTest, AMenuOpenedWithFewerObjectsHidesTheObjectsListedBehindThem) {
	// Any compacts serve as held objects: the text lines 23 to 31 and 62 to 64.
	const uint16 held[12] = { 62, 63, 64, 23, 24, 25, 26, 27, 28, 29, 30, 31 };
	for (int i = 0; i < 12; i++)
		Sky::Logic::_scriptVariables[760 + i] = held[i];
	// Twelve objects are one more than the bar holds. Scrolled by 1, it leaves out 62 and ends
	// with 31.
	Sky::Logic::_scriptVariables[Sky::SCROLL_OFFSET] = 1;
	call(FN_START_MENU, 760 * 4);
	// 1 is the furthest that 12 objects can scroll in 11 places, so the offset is kept.
	ASSERT_EQ(1u, Sky::Logic::_scriptVariables[Sky::SCROLL_OFFSET]);
	ASSERT_EQ(90, cpt(31)->status) << "the last object stands at the end of the scrolled bar";
	ASSERT_EQ(156 + 24 * 10, cpt(31)->x);

	for (int i = 3; i < 12; i++)
		Sky::Logic::_scriptVariables[760 + i] = 0;
	// With three objects left the bar is 62, 63, 64 and 51 to 58, so 58 takes the place where 31
	// stood.
	call(FN_START_MENU, 760 * 4);
	EXPECT_EQ(3u, Sky::Logic::_scriptVariables[Sky::MENU_LENGTH]);
	EXPECT_EQ(90, cpt(58)->status) << "the last padding icon takes the end of the bar";
	EXPECT_EQ(156 + 24 * 10, cpt(58)->x);
	EXPECT_EQ(64, cpt(31)->status) << "the object listed behind the padding is hidden, not left shown under it";
}

TEST_F(SkyFunctionsTest, AChoiceMadeEndsTheChooserAndTakesTheHumanAway) {
	call(FN_NEW_LIST);
	call(FN_ASK_THIS, 1, 71);
	call(FN_CHOOSER);
	Sky::Compact *chooser = cpt(kListener);
	ASSERT_EQ(Sky::L_CHOOSE, chooser->logic);
	// Once the chooser ends, this script runs in the same call, so its pause tells that control
	// came back.
	chooser->level0Script = 0x1000;  // pauses
	chooser->mode = 0;
	_logic->setCurrentCompact(chooser);
	Sky::Logic::_scriptVariables[Sky::MOUSE_STATUS] = 6;
	_logic->choose();
	// While THE_CHOSEN_ONE is 0 the chooser waits, and the choosing flag must stay set.
	EXPECT_EQ(Sky::L_CHOOSE, chooser->logic) << "nothing chosen yet";
	EXPECT_TRUE(Sky::SkyEngine::_state.flags & Sky::FLAG_CHOOSING);
	Sky::Logic::_scriptVariables[Sky::THE_CHOSEN_ONE] = 24;
	_logic->choose();
	EXPECT_EQ(Sky::L_PAUSE, chooser->logic) << "back in its script";
	EXPECT_FALSE(Sky::SkyEngine::_state.flags & Sky::FLAG_CHOOSING) << "saving is allowed again";
	// 6 is the bits 1 and 2, the same two that fn_no_human clears.
	EXPECT_EQ(0u, Sky::Logic::_scriptVariables[Sky::MOUSE_STATUS]) << "the human is taken away";
	EXPECT_EQ(6, _mouse->currentCursor());
	_logic->setCurrentCompact(cpt(kListener));
}

TEST_F(SkyFunctionsTest, EnteringTheSectionAlreadyLoadedReloadsNothing) {
	call(FN_ENTER_SECTION, 1);
	Sky::Grid *grid = _logic->grid();
	EXPECT_TRUE(grid->isBlocked(grid->gridOf(1), 5, 5));
	// Alters the grid in memory alone: cells are 8 wide and high, so this is cell 5, 5, the one
	// blocked in the file. A reload would block it again.
	grid->clearCells(128 + 5 * 8, 136 + 5 * 8, 0, cpt(kSpeaker));
	call(FN_ENTER_SECTION, 1);
	EXPECT_FALSE(grid->isBlocked(grid->gridOf(1), 5, 5)) << "the same section: the grids stay";
	EXPECT_EQ(1u, Sky::Logic::_scriptVariables[Sky::CUR_SECTION]);
	Sky::SkyEngine::_state.flags |= Sky::FLAG_GAME_RESTORED;
	call(FN_ENTER_SECTION, 1);
	EXPECT_TRUE(grid->isBlocked(grid->gridOf(1), 5, 5)) << "after a restore they are reloaded";
	// The flag is used up by the reload, so entering the section once more would not load the
	// grids a second time.
	EXPECT_FALSE(Sky::SkyEngine::_state.flags & Sky::FLAG_GAME_RESTORED);
}

// A list id that names no compact gives no list: the files asked for
// before stay asked for, and the next room change loads them.
TEST_F(SkyFunctionsTest, AFastCacheOfAListThatIsNoCompactKeepsTheFilesAskedForBefore) {
	ASSERT_EQ(nullptr, cpt(kNoFileList));
	call(FN_CACHE_FAST, kRoomFileList);
	EXPECT_EQ(nullptr, Sky::SkyEngine::_items[kRoomFile & 0x7FF]) << "a fast cache alone loads nothing";
	call(FN_CACHE_FAST, kNoFileList);
	// A chip cache loads what was asked for. With an empty list of its own, what arrives can come
	// from the earlier fast cache alone.
	call(FN_CACHE_CHIP, kEmptyFileList);
	EXPECT_NE(nullptr, Sky::SkyEngine::_items[kRoomFile & 0x7FF]);
}

// A chip cache adds its own list, of which there is none here, and then
// makes resident what the room asked for: the files of the fast cache
// before it arrive all the same.
TEST_F(SkyFunctionsTest, AChipCacheOfAListThatIsNoCompactStillLoadsTheFilesAskedForBefore) {
	ASSERT_EQ(nullptr, cpt(kNoFileList));
	call(FN_CACHE_FAST, kRoomFileList);
	// Still empty here, so the file found below must have been loaded by the chip cache.
	ASSERT_EQ(nullptr, Sky::SkyEngine::_items[kRoomFile & 0x7FF]);
	call(FN_CACHE_CHIP, kNoFileList);
	EXPECT_NE(nullptr, Sky::SkyEngine::_items[kRoomFile & 0x7FF]);
	// The list holds the number 2056 with its section, although the item lies in slot 8.
	EXPECT_EQ(uint32(kRoomFile), _disk->residentList()[0]);
}

} // End of anonymous namespace
