/*
 * Drives the global, per-game and in-game options dialogs the way a user would, then checks what
 * the controls show and what reaches the configuration and the ini file. A test puts settings into
 * cfg(), builds a dialog, measures its buttons and queues steps with call(), click(), key() and
 * escape(). The queued steps run in order inside runModal(), so a call() placed between two clicks
 * sees the dialog as it stands between them. The last step has to close the dialog, and its result
 * tells which way it was closed.
 */
#include "gui/options.h"

#include "common/config-manager.h"
#include "gui/PopUpWidget.h"
#include "gui/TabWidget.h"
#include "gui/browser.h"
#include "gui/launcher.h"
#include "gui/message.h"
#include "gui/EditTextWidget.h"
#include "gui/newgui.h"
#include "gui/themebrowser.h"
#include "gui/widget.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace launcher_test;

namespace {

// The launcher's own settings live in this domain. value() reads it by default; tests pass a
// game's id instead to look at that game.
const Common::String &kApp = Common::ConfigManager::kApplicationDomain;

// The dialogs with their controls in reach, as a user sees them.
class GlobalOptions : public GUI::GlobalOptionsDialog {
public:
	using GUI::GlobalOptionsDialog::_aspectCheckbox;
	using GUI::GlobalOptionsDialog::_autosavePeriodPopUp;
	using GUI::GlobalOptionsDialog::_curTheme;
	using GUI::GlobalOptionsDialog::_enableGSCheckbox;
	using GUI::GlobalOptionsDialog::_extraPath;
	using GUI::GlobalOptionsDialog::_fullscreenCheckbox;
	using GUI::GlobalOptionsDialog::_gfxPopUp;
	using GUI::GlobalOptionsDialog::_midiGainLabel;
	using GUI::GlobalOptionsDialog::_midiGainSlider;
	using GUI::GlobalOptionsDialog::_midiPopUp;
	using GUI::GlobalOptionsDialog::_mt32Checkbox;
	using GUI::GlobalOptionsDialog::_multiMidiCheckbox;
	using GUI::GlobalOptionsDialog::_musicVolumeLabel;
	using GUI::GlobalOptionsDialog::_musicVolumeSlider;
	using GUI::GlobalOptionsDialog::_outputRatePopUp;
	using GUI::GlobalOptionsDialog::_renderModePopUp;
	using GUI::GlobalOptionsDialog::_savePath;
	using GUI::GlobalOptionsDialog::_sfxVolumeSlider;
	using GUI::GlobalOptionsDialog::_soundFont;
	using GUI::GlobalOptionsDialog::_soundFontClearButton;
	using GUI::GlobalOptionsDialog::_speechVolumeSlider;
	using GUI::GlobalOptionsDialog::_subSpeedLabel;
	using GUI::GlobalOptionsDialog::_subSpeedSlider;
	using GUI::GlobalOptionsDialog::_subToggleButton;
	using GUI::GlobalOptionsDialog::_themePath;

	// The cast is not checked at run time, so the name has to be that of a tab widget.
	GUI::TabWidget *tabs() { return static_cast<GUI::TabWidget *>(findWidgetByName("globaloptions_tabwidget")); }
	// The centre of a control of the active tab.
	Common::Point inTab(const char *name) {
		// Positions are read from the widgets, so the layout is brought up to date first. The
		// wanted tab must be made active before the call, since only the chain of its controls is
		// searched.
		relayout();
		GUI::Widget *w = GUI::Widget::findWidgetInChainByName(tabs()->firstChild(), name);
		// EXPECT rather than ASSERT, because ASSERT leaves the function without a value and this
		// one must return a point. The streamed name tells which control was not found.
		EXPECT_TRUE(w != nullptr) << name;
		return w ? Common::Point(w->getAbsoluteX() + w->getWidth() / 2, w->getAbsoluteY() + w->getHeight() / 2)
		         : Common::Point(0, 0);
	}
};

// The per-game counterpart of GlobalOptions. The override boxes are what sets it apart: a checked
// one makes OK store its group of settings in the game's domain, an unchecked one makes OK remove
// them.
class EditGame : public GUI::EditGameDialog {
public:
	// desc is what the description field shows while the domain holds no description.
	EditGame(const char *domain, const char *desc) : GUI::EditGameDialog(domain, desc) {}
	using GUI::EditGameDialog::_descriptionWidget;
	using GUI::EditGameDialog::_domainWidget;
	using GUI::EditGameDialog::_extraPathWidget;
	using GUI::EditGameDialog::_gamePathWidget;
	using GUI::EditGameDialog::_globalAudioOverride;
	using GUI::EditGameDialog::_globalGraphicsOverride;
	using GUI::EditGameDialog::_globalMIDIOverride;
	using GUI::EditGameDialog::_globalVolumeOverride;
	using GUI::EditGameDialog::_langPopUp;
	using GUI::EditGameDialog::_musicVolumeSlider;
	using GUI::EditGameDialog::_outputRatePopUp;
	using GUI::EditGameDialog::_platformPopUp;
	using GUI::EditGameDialog::_savePathWidget;
	using GUI::EditGameDialog::_gfxPopUp;
	using GUI::EditGameDialog::_fullscreenCheckbox;
	using GUI::EditGameDialog::_subToggleButton;
	using GUI::EditGameDialog::_subSpeedSlider;
	using GUI::EditGameDialog::_soundFont;
	using GUI::EditGameDialog::_soundFontClearButton;

	GUI::TabWidget *tabs() { return static_cast<GUI::TabWidget *>(findWidgetByName("gameoptions_tabwidget")); }
};

// Returning std::string makes EXPECT_EQ compare text; two plain C strings would be compared by
// address.
std::string label(GUI::StaticTextWidget *w) { return w->getLabel().c_str(); }

// Adds two readers: value() for the configuration in memory and drawnTabs() for what the theme was
// asked to draw. The ini file is read separately through tree, because memory and file can differ
// until the configuration is written.
class OptionsTest : public LauncherTestBase {
protected:
	// This gives the value only. Whether the domain itself holds the key is a question for
	// hasKey(), which the tests ask where a key must be absent.
	std::string value(const char *key, const Common::String &domain = kApp) { return cfg().get(key, domain).c_str(); }
	// The titles of the tab row as last drawn.
	std::string drawnTabs() {
		// The last recorded call counts, as the row is drawn again while tabs are switched. With
		// no call recorded back() would have no element to return, hence the empty text.
		const auto tabs = theme->callsOf("tab");
		return tabs.empty() ? "" : tabs.back().text;
	}
};

// Shows how a pop-up entry turns into a stored value: entry 2 of the autosave periods is ten
// minutes and is kept in seconds, 10 * 60 = 600, and entry 4 of the output rates is kept as 44100.
TEST_F(OptionsTest, OkWritesEveryGroupToTheApplicationDomainAndTheFile) {
	GlobalOptions dlg;
	// The click is queued with fixed coordinates, so the point must be known before the event loop
	// starts.
	const Common::Point ok = centerOf(dlg, "globaloptions_ok");
	// Runs inside runModal(), when the dialog is open and its controls already show the
	// configuration, so these values are the ones OK finds.
	call([&] {
		dlg._gfxPopUp->setSelected(3);        // "2x"
		dlg._renderModePopUp->setSelected(5); // "EGA"
		dlg._fullscreenCheckbox->setState(true);
		dlg._aspectCheckbox->setState(false);
		dlg._midiPopUp->setSelected(2);       // "Adlib"
		dlg._outputRatePopUp->setSelected(4); // "44 kHz"
		dlg._musicVolumeSlider->setValue(10);
		dlg._sfxVolumeSlider->setValue(20);
		dlg._speechVolumeSlider->setValue(256);
		dlg._multiMidiCheckbox->setState(true);
		dlg._mt32Checkbox->setState(false);
		dlg._enableGSCheckbox->setState(true);
		dlg._midiGainSlider->setValue(250);
		dlg._subSpeedSlider->setValue(77);
		dlg._autosavePeriodPopUp->setSelected(2); // "every 10 mins"
		// With nothing stored the mode is Speech Only. One toggle makes it Speech and Subtitles,
		// which is kept as two keys: subtitles=true and speech_mute=false.
		dlg.handleCommand(nullptr, GUI::kSubtitleToggle, 0);
	});
	click(ok);
	// 1 is the result of OK; Cancel gives 0 and Escape -1.
	EXPECT_EQ(1, dlg.runModal());

	struct Expect {
		const char *key, *value;
	};
	const Expect expected[] = {
		{ "gfx_mode", "2x" }, { "render_mode", "ega" }, { "fullscreen", "true" }, { "aspect_ratio", "false" },
		{ "music_driver", "adlib" }, { "output_rate", "44100" }, { "music_volume", "10" }, { "sfx_volume", "20" },
		{ "speech_volume", "256" }, { "multi_midi", "true" }, { "native_mt32", "false" }, { "enable_gs", "true" },
		{ "midi_gain", "250" }, { "subtitles", "true" }, { "speech_mute", "false" }, { "talkspeed", "77" },
		{ "autosave_period", "600" },
	};
	const std::string ini = tree.read("zivezez.ini");
	for (const Expect &e : expected) {
		SCOPED_TRACE(e.key);
		EXPECT_TRUE(cfg().hasKey(e.key, kApp));
		EXPECT_EQ(e.value, value(e.key));
		// The line end is part of the search text, so that music_volume=10 does not match a line
		// holding music_volume=100.
		EXPECT_NE(std::string::npos, ini.find(std::string(e.key) + "=" + e.value + "\n"));
	}
	// No path was chosen: none is written.
	for (const char *key : { "savepath", "themepath", "extrapath", "soundfont" })
		EXPECT_FALSE(cfg().hasKey(key, kApp)) << key;
}

// The two ways out differ in their result but not in their effect: the slider and the pop-up were
// moved, yet the volume stays 100, gfx_mode is not added and the file keeps its text.
TEST_F(OptionsTest, CancelAndEscapeLeaveTheConfigurationAlone) {
	cfg().set("music_volume", 100, kApp);
	// Puts the volume of 100 into the file, so that the text read next is a known state to compare
	// with.
	cfg().writeConfigFile();
	const std::string before = tree.read("zivezez.ini");
	for (bool useEscape : { false, true }) {
		SCOPED_TRACE(useEscape);
		GlobalOptions dlg;
		const Common::Point cancel = centerOf(dlg, "globaloptions_cancel");
		call([&] {
			dlg._musicVolumeSlider->setValue(3);
			dlg._gfxPopUp->setSelected(3);
		});
		if (useEscape)
			escape();
		else
			click(cancel);
		EXPECT_EQ(useEscape ? -1 : 0, dlg.runModal());
		EXPECT_EQ("100", value("music_volume"));
		EXPECT_FALSE(cfg().hasKey("gfx_mode", kApp));
		EXPECT_EQ(before, tree.read("zivezez.ini"));
	}
}

// One row of the test below: settings put into an empty configuration, the entries and texts the
// controls then have to show, and the configuration after the untouched dialog is closed with OK.
struct OpenCase {
	const char *name;
	std::vector<std::pair<const char *, const char *>> settings;
	// What the controls show, then what OK stores.
	int gfxEntry, renderEntry, driverEntry, rateEntry, autosaveEntry;
	// The gain text is the stored number divided by 100 with two decimals: 1000 shows as 10.00 and
	// 5 as 0.05. An empty speedLabel means that the row does not check the speed text.
	std::string toggleLabel, gainLabel, speedLabel;
	std::vector<std::pair<const char *, const char *>> stored;
	// Keys the application domain must not hold after OK, which is different from holding them
	// with a default value.
	std::vector<const char *> removed;
};

// Opening a dialog and pressing OK can change settings without a control being touched. With
// subtitles and speech both off, the button shows Subtitles Only, and OK stores subtitles=true.
TEST_F(OptionsTest, OpeningShowsTheStoredValuesAndOkStoresWhatIsShown) {
	// Entry 0 of the graphics mode and of the output rate stands for no choice, so OK drops the
	// key: "huge" matches no mode, shows entry 0 and is removed. Other unmatched values end at an
	// entry that is stored: 120 seconds is no autosave entry, so entry 1 shows and 300 is written,
	// and a rate of 16000 ends at entry 1, which is 22050.
	const OpenCase cases[] = {
		// The registered defaults: no output rate, gain 100, speech only.
		{ "nothing stored", {}, 0, 0, 0, 0, 1, "Speech Only", "1.00", "60",
		  { { "music_driver", "auto" }, { "autosave_period", "300" }, { "render_mode", "" }, { "talkspeed", "60" } },
		  { "gfx_mode", "output_rate" } },
		{ "known values in another letter case",
		  { { "gfx_mode", "2X" }, { "render_mode", "CGA" }, { "music_driver", "pcspk" }, { "output_rate", "8000" },
		    { "autosave_period", "0" }, { "midi_gain", "1000" }, { "subtitles", "true" }, { "speech_mute", "true" } },
		  3, 4, 3, 2, 0, "Subtitles Only", "10.00", "",
		  { { "gfx_mode", "2x" }, { "render_mode", "cga" }, { "music_driver", "pcspk" }, { "output_rate", "8000" },
		    { "autosave_period", "0" }, { "midi_gain", "1000" }, { "subtitles", "true" }, { "speech_mute", "true" } },
		  {} },
		{ "values that match no entry",
		  { { "gfx_mode", "huge" }, { "render_mode", "vga" }, { "music_driver", "nosuchdriver" },
		    { "output_rate", "16000" }, { "autosave_period", "120" }, { "midi_gain", "5" } },
		  0, 0, 0, 1, 1, "Speech Only", "0.05", "",
		  { { "music_driver", "auto" }, { "output_rate", "22050" }, { "autosave_period", "300" }, { "midi_gain", "5" } },
		  { "gfx_mode" } },
		{ "subtitles and speech both off",
		  { { "subtitles", "false" }, { "speech_mute", "true" }, { "talkspeed", "200" }, { "midi_gain", "0" } },
		  0, 0, 0, 0, 1, "Subtitles Only", "0.00", "200",
		  { { "subtitles", "true" }, { "speech_mute", "true" }, { "talkspeed", "200" } }, {} },
	};
	for (const OpenCase &c : cases) {
		SCOPED_TRACE(c.name);
		// Loading with the file gone empties the configuration. Otherwise a key that this row does
		// not set would still hold what the previous row stored.
		fs::remove(iniPath);
		cfg().loadConfigFile(iniPath.c_str());
		for (const auto &kv : c.settings)
			cfg().set(kv.first, kv.second, kApp);

		GlobalOptions dlg;
		const Common::Point ok = centerOf(dlg, "globaloptions_ok");
		call([&] {
			EXPECT_EQ(c.gfxEntry, dlg._gfxPopUp->getSelected());
			EXPECT_EQ(c.renderEntry, dlg._renderModePopUp->getSelected());
			EXPECT_EQ(c.driverEntry, dlg._midiPopUp->getSelected());
			EXPECT_EQ(c.rateEntry, dlg._outputRatePopUp->getSelected());
			EXPECT_EQ(c.autosaveEntry, dlg._autosavePeriodPopUp->getSelected());
			EXPECT_EQ(c.toggleLabel, label(dlg._subToggleButton));
			EXPECT_EQ(c.gainLabel, label(dlg._midiGainLabel));
			if (!c.speedLabel.empty()) {
				EXPECT_EQ(c.speedLabel, label(dlg._subSpeedLabel));
			}
		});
		click(ok);
		EXPECT_EQ(1, dlg.runModal());
		for (const auto &kv : c.stored)
			EXPECT_EQ(kv.second, value(kv.first)) << kv.first;
		for (const char *key : c.removed)
			EXPECT_FALSE(cfg().hasKey(key, kApp)) << key;
		modEvents().reset();
	}
}

// A stored value wins over the state of the screen; only without one does the box follow the
// system. Full screen with "false" stored therefore shows an unchecked box. The same table serves
// the global and the per-game dialog.
TEST_F(OptionsTest, FullscreenShowsTheScreenAsTheProgramKeepsItUntilOneIsStored) {
	struct Case {
		bool systemFullscreen;
		const char *stored;  // in the dialog's domain; null: none
		bool shown;
	} const cases[] = {
		{ true, nullptr, true },
		{ false, nullptr, false },
		{ true, "false", false },
		{ false, "true", true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.systemFullscreen ? "full screen, " : "window, ") + (c.stored ? c.stored : "none"));
		gui_test::system().setFeatureState(OSystem::kFeatureFullScreen, c.systemFullscreen);
		// A value left by the previous row would hide the system state, so the key is removed
		// first and set again only where the row has one.
		cfg().removeKey("fullscreen", kApp);
		if (c.stored)
			cfg().set("fullscreen", c.stored, kApp);
		{
			GlobalOptions dlg;
			call([&] { EXPECT_EQ(c.shown, dlg._fullscreenCheckbox->getState()); });
			escape();
			dlg.runModal();
		}
		// A game that stores none shows what the program keeps for it too.
		cfg().addGameDomain("game");
		if (c.stored)
			cfg().set("fullscreen", c.stored, "game");
		{
			EditGame dlg("game", "");
			call([&] { EXPECT_EQ(c.shown, dlg._fullscreenCheckbox->getState()); });
			escape();
			dlg.runModal();
		}
		// Removing the whole domain takes the game's fullscreen key with it, so the next pass
		// begins with a new, empty one.
		cfg().removeGameDomain("game");
		modEvents().reset();
	}
	// The feature belongs to the system object and not to a dialog, so closing the dialogs does
	// not put it back.
	gui_test::system().setFeatureState(OSystem::kFeatureFullScreen, false);
}

// The launcher's slider has a step for each speed from 0 to 255, so opening and confirming must
// not shift a value by rounding. The speeds are both ends, their neighbours and the middle pair,
// where an error of one would show.
TEST_F(OptionsTest, TalkSpeedSurvivesTheRoundTripForTheLauncherMaximum) {
	for (int speed : { 0, 1, 127, 128, 254, 255 }) {
		SCOPED_TRACE(speed);
		cfg().set("talkspeed", speed, kApp);
		GlobalOptions dlg;
		click(centerOf(dlg, "globaloptions_ok"));
		EXPECT_EQ(1, dlg.runModal());
		EXPECT_EQ(std::to_string(speed), value("talkspeed"));
		modEvents().reset();
	}
}

// An engine's own options dialog: no domain of its own, only the volume and
// subtitle controls, and a subtitle-speed slider of ten steps.
class InGameOptions : public GUI::OptionsDialog {
public:
	// The empty domain makes OK write to the active domain. The prefix goes in front of the
	// control names, and 9 is the top of the speed slider, so it runs from 0 to 9. The buttons
	// carry the names by which a test finds them.
	InGameOptions() : GUI::OptionsDialog("", "klermconfig") {
		addVolumeControls(this, "klermconfig_");
		addSubtitleControls(this, "klermconfig_", 9);
		new GUI::ButtonWidget(this, "klermconfig_ok", "OK", GUI::kOKCmd, 0);
		new GUI::ButtonWidget(this, "klermconfig_cancel", "Cancel", GUI::kCloseCmd, 0);
	}
	using GUI::OptionsDialog::_subSpeedLabel;
	using GUI::OptionsDialog::_subSpeedSlider;
	using GUI::OptionsDialog::_musicVolumeSlider;
};

// The running game holds neither setting, so both are read from the application domain. OK then
// writes them to the game's domain and leaves the application's 60 as it was.
TEST_F(OptionsTest, AnInGameDialogReadsInTheUsualOrderAndWritesTheRunningGamesDomain) {
	cfg().set("talkspeed", 60, kApp);
	cfg().set("music_volume", 100, kApp);
	cfg().addGameDomain("running");
	// The dialog names no domain and relies on this one, so it has to be active before the dialog
	// opens.
	cfg().setActiveDomain("running");

	InGameOptions dlg;
	call([&] {
		// 60 of 255 is step 2 of 9; the slider's steps are all it keeps.
		EXPECT_EQ(2, dlg._subSpeedSlider->getValue());
		EXPECT_EQ("2", label(dlg._subSpeedLabel));
		EXPECT_EQ(100, dlg._musicVolumeSlider->getValue());
	});
	click(centerOf(dlg, "klermconfig_ok"));
	EXPECT_EQ(1, dlg.runModal());
	// Step 2 goes back to the scale of 0 to 255 as 2 * 255 / 9 = 56.67, rounded to 57. The coarse
	// slider thus turns the 60 it read into 57 without the user moving it.
	EXPECT_EQ("57", value("talkspeed", "running"));
	EXPECT_EQ("100", value("music_volume", "running"));
	EXPECT_EQ("60", value("talkspeed"));
	// A domain left active would go on answering lookups that name no domain.
	cfg().setActiveDomain("");
}

// The speed is limited before it is shown, so OK replaces the odd number with the limit: 300 shows
// as 255 and is then stored as 255.
TEST_F(OptionsTest, ATalkSpeedOutsideItsRangeShowsTheNearestEnd) {
	struct Case {
		const char *stored;
		int shown;
	};
	// The two large numbers fit a 32-bit int themselves, but merely doubling one passes
	// 2147483647. They have to be limited before any scaling multiplies them.
	const Case cases[] = { { "2000000000", 255 }, { "300", 255 }, { "-2000000000", 0 }, { "-1", 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.stored);
		cfg().set("talkspeed", c.stored, kApp);
		GlobalOptions dlg;
		call([&] {
			EXPECT_EQ(c.shown, dlg._subSpeedSlider->getValue());
			EXPECT_EQ(std::to_string(c.shown), label(dlg._subSpeedLabel));
		});
		click(centerOf(dlg, "globaloptions_ok"));
		EXPECT_EQ(1, dlg.runModal());
		EXPECT_EQ(std::to_string(c.shown), value("talkspeed"));
		modEvents().reset();
	}
}

// Hand-edited volumes and gains beyond their sliders' ranges show as the
// nearer end, are drawn without overflowing the slider scaling, and OK
// stores what was shown.
TEST_F(OptionsTest, VolumesAndGainOutsideTheirRangesShowTheNearestEnd) {
	struct Case {
		const char *key;
		const char *stored;
		int shown;
	};
	const Case cases[] = {
		{ "music_volume", "2000000000", 256 }, { "sfx_volume", "300", 256 }, { "speech_volume", "-2000000000", 0 },
		{ "music_volume", "-1", 0 }, { "midi_gain", "2000000000", 1000 }, { "midi_gain", "-7", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
		cfg().set(c.key, c.stored, kApp);
		GlobalOptions dlg;
		const Common::Point ok = centerOf(dlg, "globaloptions_ok");
		call([&] {
			// sliders and keys run in parallel: index i must mean the same setting in both, since
			// the row's key is what finds its slider.
			GUI::SliderWidget *const sliders[] = { dlg._musicVolumeSlider, dlg._sfxVolumeSlider, dlg._speechVolumeSlider,
			                                       dlg._midiGainSlider };
			const char *const keys[] = { "music_volume", "sfx_volume", "speech_volume", "midi_gain" };
			for (int i = 0; i < 4; ++i) {
				if (!strcmp(keys[i], c.key)) {
					EXPECT_EQ(c.shown, sliders[i]->getValue());
				}
			}
			if (!strcmp(c.key, "music_volume")) {
				EXPECT_EQ(std::to_string(c.shown), label(dlg._musicVolumeLabel));
			}
			if (!strcmp(c.key, "midi_gain")) {
				// After limiting, the gain rows leave only 1000 or 0, and 1000 / 100 shows as
				// 10.00.
				EXPECT_EQ(c.shown ? "10.00" : "0.00", label(dlg._midiGainLabel));
			}
			// Every tab is drawn once, its sliders with it.
			GUI::TabWidget *tabs = dlg.tabs();
			for (int i = 0; i < tabs->getTabCount(); ++i) {
				tabs->setActiveTab(i);
				dlg.drawDialog();
			}
		});
		// The point was measured before the tabs were switched. It still holds because the OK
		// button sits outside the tab pages.
		click(ok);
		EXPECT_EQ(1, dlg.runModal());
		EXPECT_EQ(std::to_string(c.shown), value(c.key));
		// music_volume and midi_gain come up in two rows each, and every row is to start without
		// the value that OK has just stored.
		cfg().removeKey(c.key, kApp);
		modEvents().reset();
	}
}

// Four rounds for three modes: a round records the label before it toggles, so the fourth label
// shows the button back at its first mode.
TEST_F(OptionsTest, TextAndSpeechButtonCyclesThroughTheThreeModes) {
	GlobalOptions dlg;
	std::vector<std::string> labels;
	for (int i = 0; i < 4; ++i) {
		call([&] { labels.push_back(label(dlg._subToggleButton)); });
		call([&] { dlg.handleCommand(nullptr, GUI::kSubtitleToggle, 0); });
	}
	escape();
	dlg.runModal();
	EXPECT_EQ((std::vector<std::string>{ "Speech Only", "Speech and Subtitles", "Subtitles Only", "Speech Only" }), labels);
}

// The values are set in code and not by dragging, so the test passes in the command that a moved
// slider would send. Its handler brings the text up to date; a gain of 123 becomes 1.23.
TEST_F(OptionsTest, SlidersUpdateTheirValueTexts) {
	GlobalOptions dlg;
	call([&] {
		dlg._musicVolumeSlider->setValue(42);
		dlg.handleCommand(nullptr, GUI::kMusicVolumeChanged, 0);
		EXPECT_EQ("42", label(dlg._musicVolumeLabel));
		dlg._midiGainSlider->setValue(123);
		dlg.handleCommand(nullptr, GUI::kMidiGainChanged, 0);
		EXPECT_EQ("1.23", label(dlg._midiGainLabel));
		dlg._subSpeedSlider->setValue(9);
		dlg.handleCommand(nullptr, GUI::kSubtitleSpeedChanged, 0);
		EXPECT_EQ("9", label(dlg._subSpeedLabel));
	});
	escape();
	dlg.runModal();
}

// The labels carry the state that OK saves: "None" makes it remove the key, other text is stored.
// A registered default is not a choice, so the theme path shows None although a default for it
// exists.
TEST_F(OptionsTest, PathsShowNoneUntilChosenAndOkWritesOrRemovesThem) {
	cfg().registerDefault("themepath", "/only/a/default");
	cfg().set("extrapath", "/old/extra", kApp);
	const std::string saves = tree.dir("saves");
	// The browser starts in the folder used last, so pressing its choose button at once picks this
	// one.
	cfg().set("browser_lastpath", saves.c_str(), kApp);

	GlobalOptions dlg;
	const Common::Point ok = centerOf(dlg, "globaloptions_ok");
	// The browser opens only while the queue runs, so its button is located beforehand through the
	// dialog's type.
	const Common::Point choose = centerIn<GUI::BrowserDialog>("browser_choose", "t", true);
	// Counted from the end, because the number of tabs depends on the layout. Of Graphics, Audio,
	// MIDI, Paths and Misc, 5 - 2 = 3 is Paths, and it is Paths too when a Volume tab makes six.
	// inTab() below needs this tab active.
	dlg.tabs()->setActiveTab(dlg.tabs()->getTabCount() - 2);
	const Common::Point saveButton = dlg.inTab("globaloptions_savebutton");
	call([&] {
		EXPECT_EQ("None", label(dlg._savePath));
		EXPECT_EQ("None", label(dlg._themePath));
		EXPECT_EQ("/old/extra", label(dlg._extraPath));
	});
	// This click opens the browser on top of the options dialog and the next one lands in the
	// browser and closes it. The steps after that reach the options dialog again.
	click(saveButton);
	click(choose);
	call([&] {
		EXPECT_EQ(std::string(FilesystemNode(saves.c_str()).path().c_str()), label(dlg._savePath));
		// The extra path is taken away again.
		dlg._extraPath->setLabel("None");
	});
	click(ok);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_EQ(std::string(FilesystemNode(saves.c_str()).path().c_str()), value("savepath"));
	EXPECT_FALSE(cfg().hasKey("themepath", kApp));
	EXPECT_FALSE(cfg().hasKey("extrapath", kApp));
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("savepath="));
}

// The clear command works on the controls: it sets the label to None and disables its own button.
// OK then goes by the label and removes the key.
TEST_F(OptionsTest, ClearingTheSoundFontRemovesItOnOk) {
	cfg().set("soundfont", "/fonts/gm.sf2", kApp);
	GlobalOptions dlg;
	const Common::Point ok = centerOf(dlg, "globaloptions_ok");
	call([&] {
		EXPECT_EQ("/fonts/gm.sf2", label(dlg._soundFont));
		EXPECT_TRUE(dlg._soundFontClearButton->isEnabled());
		dlg.handleCommand(nullptr, GUI::kClearSoundFontCmd, 0);
		EXPECT_EQ("None", label(dlg._soundFont));
		EXPECT_FALSE(dlg._soundFontClearButton->isEnabled());
	});
	click(ok);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_FALSE(cfg().hasKey("soundfont", kApp));
}

// The overlay size decides the tab list. At 480 by 272 Volume stands between Audio and MIDI; at
// 320 by 200 the volume sliders share the Audio tab.
TEST_F(OptionsTest, VolumeSlidersGetATabOfTheirOwnWhereTheLayoutSaysSo) {
	struct Case {
		int w, h;
		const char *tabs;
	};
	const Case cases[] = {
		{ 320, 200, "Graphics|Audio|MIDI|Paths|Misc" },
		{ 480, 272, "Graphics|Audio|Volume|MIDI|Paths|Misc" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.tabs);
		// Must come before the dialog is built, since the tabs are made in the constructor.
		gui_test::system().setOverlaySize(c.w, c.h);
		GlobalOptions dlg;
		call([&] {
			GUI::TabWidget *tabs = dlg.tabs();
			for (int i = 0; i < tabs->getTabCount(); ++i) {
				tabs->setActiveTab(i);
			}
		});
		escape();
		dlg.runModal();
		EXPECT_EQ(c.tabs, drawnTabs());
		modEvents().reset();
	}
	// Back to the size without a Volume tab, the layout in which the volume sliders belong to the
	// audio group.
	gui_test::system().setOverlaySize(320, 200);
}

// A chosen theme takes effect at once and does not wait for OK: gui_theme is set in memory and the
// GUI switches over. Cancel does not undo this, but it does not write the file either.
TEST_F(OptionsTest, ChoosingTheThemeInUseChangesNothingAndAnotherOneIsKeptEvenOnCancel) {
	const std::string themes = tree.dir("themes");
	// The file name without its extension becomes the id kept in gui_theme, here "bright", while
	// the name line is the text shown to the user.
	tree.file("themes/bright.ini", "[theme]\ntype=classic\nname=Bright Theme\n");
	cfg().set("themepath", themes.c_str(), kApp);

	// The first row is the built-in theme, the one in use.
	{
		GlobalOptions dlg;
		const Common::Point choose = centerIn<GUI::ThemeBrowser>("browser_choose");
		call([&] { dlg.handleCommand(nullptr, GUI::GlobalOptionsDialog::kChooseThemeCmd, 0); });
		// One press selects the first row; the second dialog below presses twice to reach the
		// theme from the file.
		key(Common::KEYCODE_DOWN);
		click(choose);
		escape();
		dlg.runModal();
		EXPECT_FALSE(cfg().hasKey("gui_theme", kApp));
	}
	// The snapshot comes from a file written just now, so a difference at the end could only stem
	// from the second dialog.
	cfg().writeConfigFile();
	const std::string before = tree.read("zivezez.ini");
	{
		GlobalOptions dlg;
		const Common::Point choose = centerIn<GUI::ThemeBrowser>("browser_choose");
		const Common::Point cancel = centerOf(dlg, "globaloptions_cancel");
		call([&] { dlg.handleCommand(nullptr, GUI::GlobalOptionsDialog::kChooseThemeCmd, 0); });
		key(Common::KEYCODE_DOWN);
		key(Common::KEYCODE_DOWN);
		click(choose);
		call([&] { EXPECT_EQ("Bright Theme", label(dlg._curTheme)); });
		click(cancel);
		EXPECT_EQ(0, dlg.runModal());
	}
	EXPECT_EQ("bright", value("gui_theme"));
	EXPECT_EQ("Bright Theme", std::string(g_gui.theme()->getThemeName().c_str()));
	EXPECT_EQ(before, tree.read("zivezez.ini"));
	// The GUI now runs another theme than the one this pointer was set for. drawnTabs() reads
	// through the pointer, so it must not be called after this.
	theme = nullptr;
}

// Adds a game domain that holds an id and a path but no key of an override group and no
// description. Tests switch a group on by adding one of its keys before they build the dialog.
class EditGameTest : public OptionsTest {
protected:
	// The base class goes first, because cfg() is used right after it.
	void SetUp() override {
		OptionsTest::SetUp();
		cfg().addGameDomain("game");
		cfg().set("gameid", "alpha", "game");
		cfg().set("path", "/games/alpha", "game");
	}
	Common::Point okOf(GUI::Dialog &dlg) { return centerOf(dlg, "gameoptions_ok"); }
};

// A single key is enough to check the box of its group. Graphics stays on, so OK writes the whole
// group, including three keys the game did not hold. The audio box is cleared, so its volumes,
// output rate and subtitle settings all go.
TEST_F(EditGameTest, OverrideBoxesFollowTheDomainAndUncheckedGroupsLoseTheirKeys) {
	cfg().set("gfx_mode", "2x", "game");
	cfg().set("music_volume", 50, "game");  // the volume sliders sit in the audio tab here
	cfg().set("output_rate", 44100, "game");
	EditGame dlg("game", "Alpha Quest");
	// No box of its own means that the volumes belong to the audio box. ASSERT ends the test here,
	// as the checks below rest on that.
	ASSERT_EQ(nullptr, dlg._globalVolumeOverride);
	const Common::Point ok = okOf(dlg);
	call([&] {
		EXPECT_TRUE(dlg._globalGraphicsOverride->getState());
		EXPECT_TRUE(dlg._globalAudioOverride->getState());
		EXPECT_FALSE(dlg._globalMIDIOverride->getState());
		EXPECT_TRUE(dlg._gfxPopUp->isEnabled());
		EXPECT_TRUE(dlg._musicVolumeSlider->isEnabled());
		// The user takes the audio override away again.
		dlg._globalAudioOverride->setState(false);
		// Clearing the box disables the controls of its group at once, before OK.
		EXPECT_FALSE(dlg._musicVolumeSlider->isEnabled());
	});
	click(ok);
	EXPECT_EQ(1, dlg.runModal());

	EXPECT_EQ("2x", value("gfx_mode", "game"));
	for (const char *key : { "fullscreen", "aspect_ratio", "render_mode" })
		EXPECT_TRUE(cfg().hasKey(key, "game")) << key;
	for (const char *key : { "music_volume", "sfx_volume", "speech_volume", "music_driver", "output_rate", "subtitles",
	                         "talkspeed", "speech_mute", "multi_midi", "native_mt32", "enable_gs", "midi_gain", "soundfont" })
		EXPECT_FALSE(cfg().hasKey(key, "game")) << key;
	// The global settings are not touched.
	EXPECT_FALSE(cfg().hasKey("gfx_mode", kApp));
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("gfx_mode=2x"));
}

// The same kind of key counts for another box once the layout has a Volume tab: sfx_volume checks
// the volume box and leaves the audio box clear.
TEST_F(EditGameTest, WithAVolumeTabItsBoxIsSetOnItsOwn) {
	gui_test::system().setOverlaySize(480, 272);
	cfg().set("sfx_volume", 10, "game");
	EditGame dlg("game", "");
	ASSERT_NE(nullptr, dlg._globalVolumeOverride);
	call([&] {
		EXPECT_FALSE(dlg._globalAudioOverride->getState());
		EXPECT_TRUE(dlg._globalVolumeOverride->getState());
	});
	escape();
	dlg.runModal();
	gui_test::system().setOverlaySize(320, 200);
}

// OK stores the text in the field, wherever it came from, so the fallback given to the constructor
// becomes a setting of the game.
TEST_F(EditGameTest, MissingDescriptionShowsTheFallbackAndOkStoresIt) {
	EditGame dlg("game", "Alpha Quest");
	const Common::Point ok = okOf(dlg);
	call([&] { EXPECT_EQ("Alpha Quest", std::string(dlg._descriptionWidget->getEditString().c_str())); });
	click(ok);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_EQ("Alpha Quest", value("description", "game"));
}

// One stored code, the entry it has to select and the code that OK writes back. The same row type
// serves both pop-ups, with key telling them apart.
struct CodeCase {
	const char *key, *stored;
	int entry;             // shown pop-up entry
	const char *expected;  // after OK; null when removed
};

// Table rows begin at entry 2, so the seventh platform row, index 6, is entry 8. OK writes the
// table's own code and not the stored spelling: "dos" comes back as "pc" and "SE" as "se". A code
// without a row loses its key.
TEST_F(EditGameTest, LanguageAndPlatformShowTheirTableRowsAndStoreTheirCodes) {
	const CodeCase cases[] = {
		{ "platform", "dos", 2 + 6, "pc" },      // DOS, the seventh row
		{ "platform", "amiga", 2 + 3, "amiga" },
		{ "platform", "spectrum", 0, nullptr },  // no row: "<default>", removed
		{ "language", "en", 2 + 3, "en" },       // English
		{ "language", "SE", 2 + 17, "se" },      // Swedish, the last row
		{ "language", "xx", 0, nullptr },
	};
	for (const CodeCase &c : cases) {
		SCOPED_TRACE(std::string(c.key) + "=" + c.stored);
		cfg().set(c.key, c.stored, "game");
		EditGame dlg("game", "");
		const Common::Point ok = okOf(dlg);
		call([&] {
			GUI::PopUpWidget *popup = std::string(c.key) == "platform" ? dlg._platformPopUp : dlg._langPopUp;
			EXPECT_EQ(c.entry, popup->getSelected());
		});
		click(ok);
		EXPECT_EQ(1, dlg.runModal());
		if (c.expected)
			EXPECT_EQ(c.expected, value(c.key, "game"));
		else
			EXPECT_FALSE(cfg().hasKey(c.key, "game"));
		cfg().removeKey(c.key, "game");
		modEvents().reset();
	}
}

// A refused id leaves the dialog open and the old domain in place, so one run can go through the
// refused ids and end with a free one. "OTHER" is refused because ids are compared without regard
// to case. A rename carries the keys over and leaves nothing under the old id.
TEST_F(EditGameTest, ATakenIdIsRefusedAndAFreeOneMovesEveryKey) {
	cfg().addGameDomain("other");
	cfg().set("description", "Alpha", "game");
	const char *taken = "This game ID is already taken. Please choose another one.";
	// Carries the text the dialog will show, so its OK button sits where that of the real message
	// will be.
	GUI::MessageDialog probe(taken);
	const Common::Point messageOk = buttonCenter(probe, "OK");

	EditGame dlg("game", "");
	const Common::Point ok = okOf(dlg);
	for (const char *refused : { "other", "OTHER", "" }) {
		// refused is captured by value because the step runs in runModal(), after the loop has
		// ended and its variable is gone. Loops that call runModal() in their body can capture by
		// reference.
		call([&, refused] { dlg._domainWidget->setEditString(refused); });
		click(ok);
		call([&] {
			EXPECT_EQ(2, g_gui.dialogCount()) << "the message is on top of the dialog";
			EXPECT_TRUE(cfg().hasGameDomain("game"));
		});
		// Closes the message, so that the next id is typed and confirmed in the dialog beneath it.
		click(messageOk);
	}
	call([&] { dlg._domainWidget->setEditString("renamed"); });
	click(ok);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_TRUE(drewTextContaining("already taken"));
	EXPECT_FALSE(cfg().hasGameDomain("game"));
	ASSERT_TRUE(cfg().hasGameDomain("renamed"));
	EXPECT_EQ("alpha", value("gameid", "renamed"));
	EXPECT_EQ("/games/alpha", value("path", "renamed"));
	EXPECT_EQ("Alpha", value("description", "renamed"));
	EXPECT_NE(std::string::npos, tree.read("zivezez.ini").find("[renamed]"));
}

// The two unset paths differ in their text: the extra path shows None, the save path Default.
// Neither text is stored as a path, and the registered save path is not copied into the game's
// domain.
TEST_F(EditGameTest, PathsShowNoneAndDefaultUntilSetAndAChosenExtraPathIsStored) {
	const std::string extra = tree.dir("extra");
	cfg().set("browser_lastpath", extra.c_str(), kApp);
	cfg().registerDefault("savepath", "/default/saves");

	EditGame dlg("game", "");
	const Common::Point ok = okOf(dlg);
	const Common::Point choose = centerIn<GUI::BrowserDialog>("browser_choose", "t", true);
	call([&] {
		EXPECT_EQ("/games/alpha", label(dlg._gamePathWidget));
		EXPECT_EQ("None", label(dlg._extraPathWidget));
		EXPECT_EQ("Default", label(dlg._savePathWidget));
		// Sending the command opens the browser without a click, so the tab that holds the button
		// need not be active.
		dlg.handleCommand(nullptr, GUI::EditGameDialog::kCmdExtraBrowser, 0);
	});
	click(choose);
	click(ok);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_EQ(std::string(FilesystemNode(extra.c_str()).path().c_str()), value("extrapath", "game"));
	EXPECT_FALSE(cfg().hasKey("savepath", "game"));
	EXPECT_EQ("/games/alpha", value("path", "game"));
}

// Only a sound font of the game's own domain is shown and kept: a default or
// a global one leaves "None", and OK with the MIDI group on writes none.
TEST_F(EditGameTest, ASoundFontTheGameDoesNotHoldShowsNoneAndOkWritesNone) {
	cfg().registerDefault("soundfont", "/default/gm.sf2");
	cfg().set("soundfont", "/global/gm.sf2", kApp);
	cfg().set("multi_midi", true, "game");  // the MIDI override is on
	EditGame dlg("game", "");
	const Common::Point ok = okOf(dlg);
	call([&] {
		EXPECT_TRUE(dlg._globalMIDIOverride->getState());
		EXPECT_EQ("None", label(dlg._soundFont));
		EXPECT_FALSE(dlg._soundFontClearButton->isEnabled());
	});
	click(ok);
	EXPECT_EQ(1, dlg.runModal());
	EXPECT_FALSE(cfg().hasKey("soundfont", "game"));
	EXPECT_EQ("true", value("multi_midi", "game"));
	EXPECT_EQ("/global/gm.sf2", value("soundfont"));

	// The same for the global dialog when only the default is there.
	cfg().removeKey("soundfont", kApp);
	GlobalOptions global;
	const Common::Point globalOk = centerOf(global, "globaloptions_ok");
	call([&] {
		EXPECT_EQ("None", label(global._soundFont));
		EXPECT_FALSE(global._soundFontClearButton->isEnabled());
	});
	click(globalOk);
	EXPECT_EQ(1, global.runModal());
	EXPECT_FALSE(cfg().hasKey("soundfont", kApp));
	cfg().registerDefault("soundfont", "");
}

// The game's own settings show over the global ones; where the game holds
// none, the global ones do not show either.
TEST_F(EditGameTest, SettingsTheGameHoldsShowOverTheGlobalOnes) {
	struct Case {
		const char *what;
		bool gameHoldsThem;
		const char *mode;
		int volume;
	} const cases[] = {
		{ "the game's own", true, "Speech Only", 60 },
		{ "the registered defaults", false, "Speech Only", 192 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		cfg().set("subtitles", true, kApp);
		cfg().set("music_volume", 90, kApp);
		// Both keys go before each row; otherwise the second row would still show what the first
		// one gave the game.
		cfg().removeKey("subtitles", "game");
		cfg().removeKey("music_volume", "game");
		if (c.gameHoldsThem) {
			cfg().set("subtitles", false, "game");
			cfg().set("music_volume", 60, "game");
		}
		EditGame dlg("game", "");
		call([&] {
			EXPECT_EQ(c.mode, label(dlg._subToggleButton));
			EXPECT_EQ(c.volume, dlg._musicVolumeSlider->getValue());
		});
		escape();
		dlg.runModal();
		modEvents().reset();
	}
}

// A setting the game's own domain does not hold is read from that domain,
// which gives the registered default: not the global value, not an engine's.
TEST_F(EditGameTest, SettingsTheGameDoesNotHoldShowTheRegisteredDefaults) {
	cfg().registerDefault("subtitles", false);
	cfg().registerDefault("talkspeed", 60);
	cfg().registerDefault("music_volume", 192);
	struct Case {
		const char *what;
		const char *gameid;
		bool globalValues;
	} const cases[] = {
		{ "the global values are set", "alpha", true },
		{ "no global values, another engine's game", "gamma", false },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		// The id is changed so that the second row shows the defaults do not depend on which
		// engine the game belongs to.
		cfg().set("gameid", c.gameid, "game");
		if (c.globalValues) {
			cfg().set("subtitles", true, kApp);
			cfg().set("talkspeed", 30, kApp);
			cfg().set("music_volume", 90, kApp);
			cfg().set("output_rate", 44100, kApp);
		}
		EditGame dlg("game", "");
		call([&] {
			EXPECT_EQ("Speech Only", label(dlg._subToggleButton));
			EXPECT_EQ(60, dlg._subSpeedSlider->getValue());
			EXPECT_EQ(192, dlg._musicVolumeSlider->getValue());
			// The tag is the number behind the entry. 0 means that no rate is set, even in the row
			// where the application domain holds 44100.
			EXPECT_EQ(0, (int)dlg._outputRatePopUp->getSelectedTag());  // "Default"
		});
		escape();
		dlg.runModal();
		// The second row needs an application domain without these keys, so those set for the
		// first one are taken out.
		for (const char *key : { "subtitles", "talkspeed", "music_volume", "output_rate" })
			cfg().removeKey(key, kApp);
		modEvents().reset();
	}
}

// A game that never ran holds no settings of its own: OK with its audio
// settings taken over stores what it showed, the game's own value where it
// holds one and otherwise the registered default, whatever the global one.
TEST_F(EditGameTest, TakingOverAGamesAudioStoresWhatItShowed) {
	// A null subtitles column means that the key is not set in that domain, which is not the same
	// as setting it to "false".
	struct Case {
		const char *what;
		const char *gameid;
		const char *globalSubtitles, *gameSubtitles;
		const char *mode;
		int speed;
	} const cases[] = {
		{ "nothing set", "gamma", nullptr, nullptr, "Speech Only", 60 },
		{ "the global setting on", "alpha", "true", nullptr, "Speech Only", 60 },
		{ "the game's own", "gamma", "false", "true", "Speech and Subtitles", 60 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		cfg().set("gameid", c.gameid, "game");
		cfg().removeKey("subtitles", kApp);
		cfg().removeKey("subtitles", "game");
		if (c.globalSubtitles)
			cfg().set("subtitles", c.globalSubtitles, kApp);
		if (c.gameSubtitles)
			cfg().set("subtitles", c.gameSubtitles, "game");
		EditGame dlg("game", "");
		const Common::Point ok = okOf(dlg);
		call([&] {
			EXPECT_EQ(c.mode, label(dlg._subToggleButton));
			EXPECT_EQ(c.speed, dlg._subSpeedSlider->getValue());
			// Checks the audio box with the controls left as they stand. OK then stores their
			// values for the game; in the first row that includes a talkspeed of 60 which the game
			// did not hold.
			dlg._globalAudioOverride->setState(true);
		});
		click(ok);
		EXPECT_EQ(1, dlg.runModal());
		// Both modes other than Speech Only have subtitles on, so a strcmp() result other than
		// zero means "true".
		EXPECT_EQ(strcmp(c.mode, "Speech Only") ? "true" : "false", value("subtitles", "game"));
		EXPECT_EQ(std::to_string(c.speed), value("talkspeed", "game"));
		// OK has just stored this. Left in place, it would be read in the next row as the game's
		// own speed and no longer as the default.
		cfg().removeKey("talkspeed", "game");
		modEvents().reset();
	}
	cfg().removeKey("subtitles", kApp);
}

// Two spellings of one folder are given as the place where the browser starts. Both have to lead
// to that folder, and OK stores the host's own form in either case.
TEST_F(EditGameTest, AChosenSavePathIsStoredAsTheHostOpensIt) {
	const std::string saves = tree.dir("saves");
	for (const std::string &start : { saves, windowsForm(saves) }) {
		SCOPED_TRACE(start);
		cfg().set("browser_lastpath", start.c_str(), kApp);
		EditGame dlg("game", "");
		const Common::Point ok = okOf(dlg);
		const Common::Point choose = centerIn<GUI::BrowserDialog>("browser_choose", "t", true);
		call([&] { dlg.handleCommand(nullptr, GUI::EditGameDialog::kCmdSaveBrowser, 0); });
		click(choose);
		click(ok);
		EXPECT_EQ(1, dlg.runModal());
		EXPECT_EQ(saves, value("savepath", "game"));
	}
}

// With OK each of these would leave a trace: the new id would move the domain, the graphics box
// would add fullscreen, and the fallback text would be stored as the description. The checks after
// Cancel look for all three and compare the file.
TEST_F(EditGameTest, CancelWritesNothing) {
	cfg().writeConfigFile();
	const std::string before = tree.read("zivezez.ini");
	EditGame dlg("game", "Alpha Quest");
	const Common::Point cancel = centerOf(dlg, "gameoptions_cancel");
	call([&] {
		dlg._domainWidget->setEditString("renamed");
		dlg._globalGraphicsOverride->setState(true);
	});
	click(cancel);
	EXPECT_EQ(0, dlg.runModal());
	EXPECT_TRUE(cfg().hasGameDomain("game"));
	EXPECT_FALSE(cfg().hasKey("description", "game"));
	EXPECT_FALSE(cfg().hasKey("fullscreen", "game"));
	EXPECT_EQ(before, tree.read("zivezez.ini"));
}

} // namespace
