// The control panel's dialogs driven through their modal loop: quitting,
// starting, saving and restoring through the slot list, and the options
// with their immediate changes, OK and cancel.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/events.h"
#include "common/system.h"
#include "engines/sword2/controls.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/mouse.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/panel_writer.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace Sword2Fixture;

namespace {

const uint32 kRoom = 2000;
const uint32 kRunList = 300;

// One input event per pass of the loop.
struct Input {
	enum Kind { kClick, kKey, kWheelDown } kind;
	int x, y;
	uint16 ascii;
};

Input click(int x, int y) {
	return { Input::kClick, x, y, 0 };
}

Input key(uint16 ascii) {
	return { Input::kKey, 0, 0, ascii };
}

Input wheelDown(int x, int y) {
	return { Input::kWheelDown, x, y, 0 };
}

class Sword2PanelTest : public ::testing::Test {
protected:
	void SetUp() override {
		Sword2::SaveRestoreDialog::setFirstVisibleSlot(0);
		ScreenSpec room;
		room.background = Picture(640, 400, 1);
		_rig.files.game.resource(kRoom) = screenResource(room);
		_rig.files.game.resource(kRunList) = runListResource({ kPlayer });
		_rig.files.game.resource(341) = fontResource(builderGlyphs());
		_rig.files.game.resource(kGameTexts) = textResource({ { 1, "save" }, { 382, "No such game" } });
		_rig.files.bootScript =
		    Script().pushInt(kRoom).pushInt(0).call(3, 2).pushInt(kRunList).call(4, 1).endScript().code();
		addControlPanel(_rig.files.game);
		for (uint32 icon : { 344, 335, 366, 364, 342 })
			_rig.files.game.resource(icon) = iconResource(50, 60);
		_e = _rig.start();
		ASSERT_NE(nullptr, _e);
	}

	void TearDown() override { sword2System().setDelayHook(nullptr); }

	// Runs the dialog over the inputs; escape when they are used up, and
	// quit if even that does not end it.
	int run(Sword2::Dialog &dialog, const std::vector<Input> &inputs) {
		return during(inputs, [&] { return dialog.runModal(); });
	}

	// Runs body while the inputs arrive one a pass of the dialog loop.
	int during(const std::vector<Input> &inputs, const std::function<int()> &body) {
		std::vector<Common::Event> events;
		for (const Input &in : inputs) {
			switch (in.kind) {
			case Input::kClick:
				events.push_back(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)in.x, (int16)in.y));
				events.push_back(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)in.x, (int16)in.y));
				events.push_back(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)in.x, (int16)in.y));
				break;
			case Input::kKey:
				events.push_back(TestSystem::keyDown(in.ascii, in.ascii));
				break;
			case Input::kWheelDown:
				events.push_back(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)in.x, (int16)in.y));
				events.push_back(TestSystem::mouseEvent(Common::kEventWheelDown, (int16)in.x, (int16)in.y));
				break;
			}
		}
		events.push_back(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
		TestSystem &sys = sword2System();
		size_t next = 0;
		int passes = 0;
		sys.setDelayHook([&](uint) {
			if (next < events.size())
				sys.pushEvent(events[next++]);
			if (++passes > 400 && _rig.engine)
				_rig.engine->requestQuit();
		});
		const int result = body();
		sys.setDelayHook(nullptr);
		// What the dialog did not take is not the next one's.
		Common::Event e;
		while (sys.pendingEventCount() > 0 && sys.pollEvent(e)) {
		}
		if (_rig.engine) {
			_rig.engine->takeKey();
			_rig.engine->takeMouseEvent();
		}
		return result;
	}

	// A new engine over the same game and saves, started with the settings
	// while the inputs arrive.
	void restart(const std::map<std::string, std::string> &settings, const std::vector<Input> &inputs) {
		_rig.engine.reset();
		_rig.settings = settings;
		_rig.closeMessageBox = false;
		during(inputs, [&] {
			_e = _rig.start();
			return 0;
		});
	}

	std::string description(int slot) {
		byte text[64];
		if (_e->readSaveDescription((uint16)slot, text) != Sword2::SR_OK)
			return "(none)";
		return (const char *)text;
	}

	Rig _rig;
	Sword2::Sword2Engine *_e = nullptr;
};

// Row r of the slot list, where a click lands.
int rowY(int r) {
	return 72 + 36 * r + 10;
}

// A click on a row of the slot list, count copies of a character, return.
std::vector<Input> typedIntoRow(int row, char ch, int count) {
	std::vector<Input> inputs = { click(120, rowY(row)) };
	for (int i = 0; i < count; i++)
		inputs.push_back(key((uint16)ch));
	inputs.push_back(key(13));
	return inputs;
}

} // End of anonymous namespace

TEST_F(Sword2PanelTest, QuitAsksFirstAndRestartCanBeCancelled) {
	{
		Sword2::QuitDialog quit(_e);
		EXPECT_EQ(0, run(quit, { click(250, 280) }));
		EXPECT_FALSE(_e->shouldQuit());
	}
	{
		Sword2::RestartDialog restart(_e);
		EXPECT_EQ(0, run(restart, {}));
	}
	Sword2::QuitDialog quit(_e);
	EXPECT_EQ(1, run(quit, { click(250, 220) }));
	EXPECT_TRUE(_e->shouldQuit());
}

TEST_F(Sword2PanelTest, SavingTypesADescriptionIntoTheChosenSlot) {
	{
		Sword2::SaveDialog save(_e);
		// OK with nothing selected stays open; escape while editing leaves.
		EXPECT_EQ(0, run(save, { click(135, 380), click(120, rowY(3)), key('x') }));
	}
	EXPECT_EQ("(none)", description(3));
	{
		Sword2::SaveDialog save(_e);
		// Backspace cannot eat the "5.  " prefix; return saves as OK does.
		const std::vector<Input> inputs = { click(120, rowY(5)), key(8), key('a'), key('b'), key('x'), key(8),
			                                key('c'), key(13) };
		EXPECT_EQ(1, run(save, inputs));
		EXPECT_EQ(4, save.firstEditablePos());
	}
	EXPECT_EQ("abc", description(5));
	EXPECT_STREQ("sword2.005", _e->saveFileName(5));
	{
		// An empty description is refused even with a slot selected.
		Sword2::SaveDialog save(_e);
		EXPECT_EQ(0, run(save, { click(120, rowY(6)), click(135, 380) }));
	}
	EXPECT_EQ("(none)", description(6));
}

TEST_F(Sword2PanelTest, EditingStopsAtTheTextLimit) {
	Sword2::SaveDialog save(_e);
	// 'd' glyphs advance 1 pixel, so only the length limit
	// holds: the cursor stops at 62.
	EXPECT_EQ(1, run(save, typedIntoRow(2, 'd', 80)));
	EXPECT_EQ(62, save.cursorPos());
	EXPECT_EQ(std::string(58, 'd'), description(2));
}

TEST_F(Sword2PanelTest, EditingStopsWhenTheTextIsTooWide) {
	// A font whose 'W' is 30 pixels wide (28 with the overlap): the slot
	// prefix "2.  " takes 7, so the twelfth W starts at 315 and the
	// thirteenth would start at 343, past 339.
	std::vector<Picture> glyphs = builderGlyphs(255);
	glyphs['W' - 32] = Picture(30, 5, 200);
	_rig.files.game.resource(kControlFont) = fontResource(glyphs);
	restart({}, {});
	ASSERT_NE(nullptr, _e);
	Sword2::SaveDialog save(_e);
	EXPECT_EQ(1, run(save, typedIntoRow(2, 'W', 20)));
	EXPECT_EQ(std::string(12, 'W'), description(2));
}

TEST_F(Sword2PanelTest, RestoringNeedsASavedSlot) {
	_e->_logic->setVar(700, 55);
	ASSERT_EQ(0u, _e->saveToSlot(4, "kept"));
	_e->_logic->setVar(700, 1);
	{
		Sword2::RestoreDialog restore(_e);
		// Slot 3 is empty: it cannot be chosen, so OK is ignored.
		EXPECT_EQ(0, run(restore, { click(120, rowY(3)), click(135, 380) }));
		EXPECT_EQ(-1, restore.selectedSlot());
	}
	EXPECT_EQ(1, globalVar(_e, 700));
	{
		Sword2::RestoreDialog restore(_e);
		// A second click deselects.
		EXPECT_EQ(0, run(restore, { click(120, rowY(4)), click(120, rowY(4)), click(135, 380) }));
	}
	Sword2::RestoreDialog restore(_e);
	EXPECT_EQ(1, run(restore, { click(120, rowY(4)), click(135, 380) }));
	EXPECT_EQ(55, globalVar(_e, 700));
}

TEST_F(Sword2PanelTest, TheSlotListScrollsWithinItsHundredSlots) {
	struct Case {
		int first;
		std::vector<Input> inputs;
		int expected;
	};
	const Input fastDown = click(520, 355), fastUp = click(520, 70), up = click(520, 90), down = click(520, 333);
	const Case cases[] = {
		{ 84, { fastDown }, 92 }, { 88, { fastDown }, 92 }, { 92, { fastDown, down }, 92 },
		{ 5, { fastUp }, 0 },     { 0, { up }, 0 },         { 10, { down, down }, 12 },
		{ 91, { down }, 92 },     { 20, { fastUp }, 12 },   { 3, { wheelDown(120, rowY(0)) }, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.first);
		Sword2::SaveRestoreDialog::setFirstVisibleSlot(c.first);
		Sword2::RestoreDialog restore(_e);
		run(restore, c.inputs);
		EXPECT_EQ(c.expected, Sword2::SaveRestoreDialog::firstVisibleSlot());
	}
	// The first visible slot stays for the next dialog: slot 13 is in row 3.
	Sword2::SaveRestoreDialog::setFirstVisibleSlot(10);
	Sword2::SaveDialog save(_e);
	EXPECT_EQ(1, run(save, { click(120, rowY(3)), key('q'), key(13) }));
	EXPECT_EQ("q", description(13));
	EXPECT_EQ(5, save.firstEditablePos());
}

TEST_F(Sword2PanelTest, StartAsksUntilAGameBeginsOrIsRestored) {
	{
		Sword2::StartDialog start(_e);
		// "Restore", then cancel the restore dialog, then "start".
		EXPECT_EQ(1, run(start, { click(250, 280), click(355, 380), click(250, 220) }));
	}
	ASSERT_EQ(0u, _e->saveToSlot(1, "one"));
	Sword2::StartDialog start(_e);
	EXPECT_EQ(0, run(start, { click(250, 280), click(120, rowY(1)), click(135, 380) }));
	EXPECT_FALSE(_e->shouldQuit());
}

TEST_F(Sword2PanelTest, OptionsOkAndReturnStoreTheTenSettingsEscapeNone) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const char *const keys[] = { "music_volume", "speech_volume", "sfx_volume", "music_mute", "speech_mute",
		                         "sfx_mute",     "reverse_stereo", "gfx_details", "subtitles", "object_labels" };
	struct Case {
		const char *name;
		Input end;
		bool stored;
	} cases[] = {
		{ "OK", click(210, 390), true },
		// Return is the dialog's OK: what was set is not dropped.
		{ "return", key(13), true },
		// Escape leaves as cancel does, storing nothing.
		{ "escape", key(27), false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		for (const char *k : keys)
			conf.removeKey(k, "sword2");
		_e->applySettings();
		const bool subtitles = _e->_subtitlesOn;
		{
			Sword2::OptionsDialog options(_e);
			// Subtitles, the speech switch and the reverse-stereo switch
			// change; then the dialog ends.
			EXPECT_EQ(c.stored ? 1 : 0, run(options, { click(515, 105), click(520, 210), click(310, 300), c.end }));
		}
		for (const char *k : keys)
			EXPECT_EQ(c.stored, conf.hasKey(k, "sword2")) << k;
		EXPECT_EQ(c.stored ? !subtitles : subtitles, _e->_subtitlesOn);
		EXPECT_EQ(c.stored, _e->_sound->isSpeechMuted());
		EXPECT_EQ(c.stored, _e->_sound->isReverseStereo());
		if (c.stored) {
			EXPECT_EQ(!subtitles, conf.getBool("subtitles", "sword2"));
			EXPECT_TRUE(conf.getBool("speech_mute", "sword2"));
			EXPECT_TRUE(conf.getBool("reverse_stereo", "sword2"));
			EXPECT_FALSE(conf.getBool("music_mute", "sword2"));
		}
	}
}

TEST_F(Sword2PanelTest, OptionsChangesShowAtOnceAndCancelUndoesThem) {
	// Cancel and Escape both leave the dialog without its changes.
	const struct {
		const char *name;
		Input end;
	} ends[] = { { "cancel", click(400, 390) }, { "escape", key(27) } };
	for (const auto &end : ends) {
		SCOPED_TRACE(end.name);
		_e->applySettings();
		_e->_screen->setDetailLevel(2);
		Sword2::OptionsDialog options(_e);
		Sword2::Slider *music = options.musicSlider();
		ASSERT_FALSE(_e->_sound->isMusicMuted());
		ASSERT_TRUE(options.musicSwitch()->getValue());
		// Dragged to the left end: muted, and the switch shows off.
		music->mousePressed(music->knobX() + 2, 170);
		music->mouseMoved(0, 170);
		EXPECT_EQ(0, music->getValue());
		EXPECT_TRUE(_e->_sound->isMusicMuted());
		EXPECT_FALSE(options.musicSwitch()->getValue());
		music->mouseReleasedAnywhere(0, 0);
		// The graphics slider moves the detail level at once.
		Sword2::Slider *gfx = options.gfxSlider();
		EXPECT_EQ(2, gfx->getValue());
		gfx->mousePressed(309, 345);
		for (int i = 0; i < 40; i++)
			gfx->tick();
		EXPECT_EQ(1, _e->_screen->getDetailLevel());
		// Cancel goes back to the stored settings.
		EXPECT_EQ(0, run(options, { end.end }));
		EXPECT_FALSE(_e->_sound->isMusicMuted());
		EXPECT_EQ(Common::ConfigManager::instance().getInt("gfx_details"), _e->_screen->getDetailLevel());
	}
}

TEST_F(Sword2PanelTest, ASystemBarIconOpensItsDialog) {
	struct Case {
		int pocket;
		std::vector<Input> inputs;
		bool quits;
	};
	// Quit confirmed; quit cancelled; the save dialog left with escape.
	const Case cases[] = { { 1, { click(250, 220) }, true }, { 1, { click(250, 280) }, false }, { 2, {}, false } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pocket);
		TestSystem &sys = sword2System();
		const int x = 24 + 40 * c.pocket + 10;
		sys.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)x, 10));
		_e->pollInput();
		_e->gameCycle();
		ASSERT_EQ(Sword2::MOUSE_system_menu, _e->_mouse->mode());
		sys.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)x, 10));
		_e->pollInput();
		during(c.inputs, [&] {
			_e->gameCycle();
			return 0;
		});
		EXPECT_EQ(c.quits, _e->shouldQuit());
		EXPECT_EQ(Sword2::MOUSE_normal, _e->_mouse->mode());
		EXPECT_EQ(Sword2::RDMENU_CLOSING, _e->_mouse->barState(0));
		_e->_quitRequested = false;
	}
}

TEST_F(Sword2PanelTest, StartUpOffersTheSavedGames) {
	_e->_logic->setVar(700, 55);
	ASSERT_EQ(0u, _e->saveToSlot(1, "one"));

	// A missing save slot opens the restore dialog; cancelled, a new game
	// begins.
	restart({ { "save_slot", "7" } }, { click(355, 380) });
	ASSERT_NE(nullptr, _e);
	EXPECT_EQ(kRunList, _e->_logic->currentRunList());
	EXPECT_EQ(0, globalVar(_e, 700));

	// With saves and no boot parameter the start dialog asks: restore one.
	restart({}, { click(250, 280), click(120, rowY(1)), click(135, 380) });
	ASSERT_NE(nullptr, _e);
	EXPECT_EQ(55, globalVar(_e, 700));

	// Or begin a new game.
	restart({}, { click(250, 220) });
	ASSERT_NE(nullptr, _e);
	EXPECT_EQ(0, globalVar(_e, 700));
	EXPECT_EQ(kRunList, _e->_logic->currentRunList());

	// A quit in the dialog ends the start at once.
	_rig.engine.reset();
	_rig.closeMessageBox = false;
	sword2System().setDelayHook([&](uint) { _rig.engine->requestQuit(); });
	_e = _rig.start();
	sword2System().setDelayHook(nullptr);
	ASSERT_NE(nullptr, _e);
	EXPECT_TRUE(_e->shouldQuit());
	EXPECT_EQ(0u, _e->_logic->currentRunList());
}
