// The pointer over made-up objects with hot spots and scripts: which
// scripts run as it moves and clicks, the cursors it shows, and its waits.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>

using namespace SkyFixture;

namespace {

const uint16 kLog = 600;  // script variables 600.. record what ran

// Script n adds 1 to variable kLog + n.
std::vector<uint16> bump(uint16 n) {
	return { PUSH_VARIABLE, (uint16)((kLog + n) * 4), PUSH_NUMBER, 1, PLUS, POP_VAR, (uint16)((kLog + n) * 4), SCRIPT_EXIT };
}

class SkyMouseTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		Sky::SkyEngine::_state.flags = 0;
		_system.setEventManager(nullptr);
	}
	void TearDown() override {
		_mouse.reset();
		_logic.reset();
		_compacts.reset();
		_disk.reset();
	}

	void open() {
		DataDisk d;
		d.add(60400, scriptModuleBytes({ bump(0), bump(1), bump(2), bump(3), bump(4), bump(5) }));
		// Pointer frames: 8 x 8, frame f all of colour 10 + f.
		d.add(60300, spriteFile(8, 8, 8, 0, 0, [](int, int, int f) { return (byte)(10 + f); }));
		d.add(60301, _objectCursors.empty() ? spriteFile(8, 8, 6, 0, 0, [](int, int, int f) { return (byte)(100 + f); })
		                                    : _objectCursors);
		// The terminal world's object cursors.
		d.add(60302, spriteFile(8, 8, 6, 0, 0, [](int, int, int f) { return (byte)(150 + f); }));
		writeGame(_dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		cpt.lists[0].resize(8);
		// A: world (200..220, 150..160), enter script 1, leave script 2, click 5.
		cpt.lists[0][5] = CompactSlot{ 1, objectRecord({ { 2, Sky::ST_MOUSE }, { 6, 1 }, { 12, 200 }, { 14, 150 },
		                                                  { 20, 1 }, { 22, 2 }, { 24, 5 }, { 30, 20 }, { 32, 10 } }), "A" };
		// B: world (230..240, 150..160), enter script 3, leave script 4.
		cpt.lists[0][6] = CompactSlot{ 1, objectRecord({ { 2, Sky::ST_MOUSE }, { 6, 1 }, { 12, 230 }, { 14, 150 },
		                                                  { 20, 3 }, { 22, 4 }, { 30, 10 }, { 32, 10 } }), "B" };
		cpt.lists[0][7] = CompactSlot{ 7, { 5, 6, 0 }, "mouse list" };
		_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_compacts.reset(new Sky::CompactDatabase());
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get()));
		_logic->setCurrentCompact(_compacts->compactAt(0));
		_mouse.reset(new Sky::Mouse(&_system, _disk.get(), _compacts.get()));
		_mouse->useLogicInstance(_logic.get());
		uint32 *vars = Sky::Logic::_scriptVariables;
		vars[6] = 7;  // mouse_list_no
		vars[Sky::SCREEN] = 1;
		vars[Sky::MOUSE_STATUS] = 6;
	}

	// The pointer at world (x, y).
	void pointAt(int x, int y) {
		_mouse->movedTo((uint16)(x - 128), (uint16)(y - 136));
		_mouse->stepPointer();
	}
	uint32 ran(int script) const { return Sky::Logic::_scriptVariables[kLog + script]; }

	// The held-object cursor file; empty for 8 x 8 frames of colour 100 + f.
	Bytes _objectCursors;
	TempGameDir _dir{ "sky-mouse" };
	TestSystem _system{ 320, 200 };
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Logic> _logic;
	std::unique_ptr<Sky::Mouse> _mouse;
};

TEST_F(SkyMouseTest, MovingBetweenObjectsRunsTheirMouseScripts) {
	open();
	pointAt(220, 160);  // A's bottom right corner: still A
	EXPECT_EQ(5u, Sky::Logic::_scriptVariables[17]) << "special_item";
	EXPECT_EQ(1u, ran(1)) << "A's mouse-on";
	pointAt(210, 155);
	EXPECT_EQ(1u, ran(1)) << "still on A: nothing new";
	pointAt(235, 155);
	EXPECT_EQ(1u, ran(2)) << "A's mouse-off first";
	EXPECT_EQ(1u, ran(3)) << "then B's mouse-on";
	EXPECT_EQ(4u, Sky::Logic::_scriptVariables[Sky::GET_OFF]) << "B's mouse-off waits";
	pointAt(100, 100);
	pointAt(100, 101);
	EXPECT_EQ(1u, ran(4)) << "off everything: B's mouse-off once";
	EXPECT_EQ(0u, Sky::Logic::_scriptVariables[17]);
	EXPECT_EQ(0u, Sky::Logic::_scriptVariables[Sky::GET_OFF]);

	pointAt(205, 155);
	_mouse->setButton(2);
	_mouse->stepPointer();
	EXPECT_EQ(1u, ran(5)) << "a click runs the object's click script";
	EXPECT_EQ(2u, Sky::Logic::_scriptVariables[15]) << "button";
	EXPECT_TRUE(_mouse->takeClick());
	EXPECT_FALSE(_mouse->takeClick());

	Sky::Logic::_scriptVariables[Sky::MOUSE_STOP] = 1;
	pointAt(235, 155);
	EXPECT_EQ(1u, ran(3)) << "mouse_stop: the pointer engine rests";
}

TEST_F(SkyMouseTest, CursorsShowFramesAndTheHeldObject) {
	open();
	_mouse->setPointerSprite(2, 1, 1);
	EXPECT_TRUE(_system.cursor().visible);
	ASSERT_EQ(64u, _system.cursor().image.size());
	EXPECT_EQ(12, _system.cursor().image[0]);
	_mouse->setPointerSprite(Sky::Mouse::kEmptyPointer, 0, 0);
	EXPECT_FALSE(_system.cursor().visible) << "frame 6 hides the pointer";

	Sky::Logic::_scriptVariables[Sky::OBJECT_HELD] = 9;  // second in the table
	_mouse->toggleHand(true);
	EXPECT_EQ(103, _system.cursor().image[0]) << "frame 2 x 1 + 1 of the object cursors";
	EXPECT_EQ(5, _system.cursor().hotspotX);
	EXPECT_EQ(5, _system.cursor().hotspotY);
	Sky::Logic::_scriptVariables[Sky::OBJECT_HELD] = 0;
	_mouse->toggleHand(false);
	EXPECT_EQ(11, _system.cursor().image[0]) << "closed and empty: frame 1";

	_mouse->movedTo(30, 0);
	_mouse->fnAddHuman();
	EXPECT_EQ(2, _mouse->pointerY());
	EXPECT_EQ(2, _system.cursor().y);
	EXPECT_EQ(6u, Sky::Logic::_scriptVariables[Sky::MOUSE_STATUS] & 6);
	EXPECT_EQ(0x17u, Sky::Logic::_scriptVariables[Sky::GET_OFF]);
}

// The object cursors' frames lie where their own file's header puts them,
// even when that file's frames are smaller than the pointer's.
TEST_F(SkyMouseTest, TheHeldObjectCursorIsFoundByItsOwnFilesFrameSize) {
	_objectCursors = spriteFile(4, 4, 16, 0, 0, [](int, int, int f) { return (byte)(100 + f); });
	open();
	Sky::Logic::_scriptVariables[Sky::OBJECT_HELD] = 9;  // second in the table
	struct Case {
		bool open;
		byte colour;  // frame 2 x 1 (+ 1 when open) of the 4 x 4 object cursors
	};
	for (const Case &c : { Case{ true, 103 }, Case{ false, 102 } }) {
		_mouse->toggleHand(c.open);
		ASSERT_EQ(64u, _system.cursor().image.size()) << "the pointer's own 8 x 8 frame 0";
		EXPECT_EQ(c.colour, _system.cursor().image[0]) << (c.open ? "open" : "closed");
		EXPECT_EQ(c.colour, _system.cursor().image[15]) << (c.open ? "open" : "closed");
	}
}

TEST_F(SkyMouseTest, TheTerminalWorldHasItsOwnObjectCursors) {
	open();
	Sky::Logic logic(_compacts.get(), _disk.get(), nullptr, nullptr, _mouse.get());
	enum : uint16 { FN_LEAVE_SECTION = 92, FN_ENTER_SECTION = 93 };
	struct Case {
		uint16 function;
		uint32 section, held;
		byte colour;  // of the open hand with the held object
	};
	const Case cases[] = {
		{ FN_ENTER_SECTION, 5, 0x6049, 153 },  // second of the terminal table: frame 3
		{ FN_LEAVE_SECTION, 5, 9, 103 },       // back to the world's cursors
		{ FN_ENTER_SECTION, 4, 9, 103 },
	};
	for (const Case &c : cases) {
		logic.callMcodeByNumber(c.function, c.section, 0, 0);
		Sky::Logic::_scriptVariables[Sky::OBJECT_HELD] = c.held;
		_mouse->toggleHand(true);
		EXPECT_EQ(c.colour, _system.cursor().image[0]) << c.function << " " << c.section;
	}
}

TEST_F(SkyMouseTest, WaitingForTheButtonEndsAtEscape) {
	open();
	_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
	Common::Event e;
	_system.getEventManager()->pollEvent(e);
	ASSERT_NE(0, _system.getEventManager()->getButtonState());
	_system.pushEvent(TestSystem::keyDown(27, 27));
	const uint32 start = _system.getMillis();
	_mouse->waitButtonUp(5000);
	EXPECT_LT(_system.getMillis() - start, 100u);
}

} // End of anonymous namespace
