// A user's theme file may set any layout value to anything. Each dialog of
// the GUI must still open and draw with the value of one layout variable
// pushed to an extreme, with a warning at worst: never an assertion, a
// fatal error or a read outside a buffer (the sanitizers check).

#include "common/config-file.h"
#include "common/file.h"
#include "common/stream.h"
#include "gui/TabWidget.h"
#include "gui/ThemeModern.h"
#include "gui/about.h"
#include "gui/browser.h"
#include "gui/chooser.h"
#include "gui/console.h"
#include "gui/launcher.h"
#include "gui/message.h"
#include "gui/options.h"
#include "gui/themebrowser.h"
#include "test/gui/launcher_fixture.h"

#include <gtest/gtest.h>

#include <string.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace GUI {
extern const char kBuiltinThemeConfig[];
extern const uint32 kBuiltinThemeConfigSize;
} // End of namespace GUI

using namespace launcher_test;

namespace {

const Common::String &kApp = Common::ConfigManager::kApplicationDomain;

// The number of values of a layout line: blanks outside brackets part them.
int valueCount(const std::string &value) {
	int depth = 0, count = 1;
	for (char c : value) {
		if (c == '(')
			depth++;
		else if (c == ')')
			depth--;
		else if (c == ' ' && depth == 0)
			count++;
	}
	return count;
}

// Every variable the built-in layout sets, by the name a theme file sets
// it with, and the number of values its line has. Pulled-in sections are
// followed with their prefix, as the theme applies them.
void collectLayoutNames(const Common::ConfigFile &config, const std::string &section, const std::string &prefix,
                        std::map<std::string, int> &names, int depth = 0) {
	ASSERT_LT(depth, 8) << section;
	const Common::ConfigFile::SectionKeyList keys = config.getKeys(section.c_str());
	for (Common::ConfigFile::SectionKeyList::const_iterator i = keys.begin(); i != keys.end(); ++i) {
		const std::string key = i->key.c_str(), value = i->value.c_str();
		if (key == "use" || key == "useAsIs") {
			collectLayoutNames(config, value, "", names, depth + 1);
		} else if (key == "useWithPrefix") {
			collectLayoutNames(config, value.substr(0, value.find(' ')), value.substr(value.rfind(' ') + 1), names,
			                   depth + 1);
		} else if (key.compare(0, 4, "set_") == 0 || key == "skipFor") {
			continue;
		} else if (key.compare(0, 4, "def_") == 0) {
			names[key.substr(4)] = 1;
		} else if (valueCount(value) == 1) {
			// A line of one value sets its key without the prefix.
			names[key] = 1;
		} else {
			names[prefix + key] = valueCount(value);
		}
	}
}

std::map<std::string, int> builtinLayoutNames() {
	Common::ConfigFile config;
	Common::MemoryReadStream stream(reinterpret_cast<const byte *>(GUI::kBuiltinThemeConfig),
	                                GUI::kBuiltinThemeConfigSize);
	EXPECT_TRUE(config.loadFromStream(stream));
	std::map<std::string, int> names;
	for (const char *section : {"XxY", "320xY", "256x240", "480x272"})
		collectLayoutNames(config, section, "", names);
	// Read by the widgets themselves; only theme files set them.
	for (const char *name : {"EditTextWidget.leftPadding", "EditTextWidget.rightPadding", "EditTextWidget.font",
	                         "ListWidget.leftPadding", "ListWidget.rightPadding", "ListWidget.topPadding",
	                         "ListWidget.bottomPadding", "ListWidget.hlLeftPadding", "ListWidget.hlRightPadding",
	                         "PopUpWidget.leftPadding", "PopUpWidget.rightPadding", "PopUpWidget.labelSpacing",
	                         "TabWidget.navButtonRightPad", "TabWidget.navButtonTopPad", "TabWidget.navButtonW",
	                         "TabWidget.navButtonH", "Console.font", "Console.leftPadding", "Console.rightPadding",
	                         "Console.topPadding", "Console.bottomPadding", "launcher_logo.visible", "blending"})
		names[name] = 1;
	return names;
}

// The dialogs a case opens.
enum {
	kLauncher = 1 << 0,
	kGlobalOptions = 1 << 1,
	kEditGame = 1 << 2,
	kAbout = 1 << 3,
	kBrowser = 1 << 4,
	kThemeBrowser = 1 << 5,
	kMessage = 1 << 6,
	kChooser = 1 << 7,
	kConsole = 1 << 8,
	kEveryDialog = (1 << 9) - 1
};

// Which dialogs read a variable, by the start of its name. The Klerm
// engine's dialogs and the handheld's are not among the GUI's own.
int dialogsReading(const std::string &name) {
	static const struct {
		const char *prefix;
		int dialogs;
	} table[] = {
		{"launcher", kLauncher},
		{"globaloptions", kGlobalOptions},
		{"gameoptions", kEditGame},
		{"gameOptions", kEditGame},
		{"tabPopupsLabelW", kGlobalOptions | kEditGame},
		{"TabWidget.", kGlobalOptions | kEditGame},
		{"PopUpWidget.", kGlobalOptions | kEditGame},
		{"EditTextWidget.", kEditGame},
		{"ListWidget.", kLauncher | kBrowser | kThemeBrowser | kChooser},
		{"about", kAbout},
		{"browser", kBrowser | kThemeBrowser},
		{"brW", kBrowser | kThemeBrowser},
		{"brH", kBrowser | kThemeBrowser},
		{"defaultChooser_", kChooser},
		{"chooser", kChooser},
		{"opHeight", kChooser},
		{"Console.", kConsole},
		{"widgetSize", kEveryDialog},
		{"volumeControlsInAudio", kGlobalOptions | kEditGame},
		{"gradient_", kLauncher | kGlobalOptions | kMessage},
		{"shadow_", kLauncher | kGlobalOptions | kMessage},
		{"shading_", kLauncher | kMessage},
		{"cursor_", kLauncher},
		{"klerm", 0},
		{"keysdialog", 0},
		{"massadddialog", 0},
	};
	for (const auto &row : table)
		if (name.compare(0, strlen(row.prefix), row.prefix) == 0)
			return row.dialogs;
	// The sizes and running values the layout lines are computed from:
	// set by a theme file, they change no line already computed, and no
	// dialog reads them.
	return kLauncher;
}

class ThemeExtremesTest : public LauncherTestBase {
protected:
	void SetUp() override {
		LauncherTestBase::SetUp();
		// The file search keeps the names it found; the last test's theme
		// folder is gone.
		Common::File::resetDefaultDirectories();
		cfg().set("themepath", tree.dir("themes").c_str(), kApp);
		cfg().addGameDomain("alpha");
		cfg().set("gameid", "alpha", "alpha");
		cfg().set("description", "Alpha Quest", "alpha");
	}
	void TearDown() override {
		LauncherTestBase::TearDown();
		// The fixture's own theme again, for the tests that follow.
		g_gui.setTheme(new gui_test::RecordingTheme());
	}

	// Loads a classic theme whose file sets one layout line, or the
	// program's modern theme with that line added to its own file.
	void loadThemeWith(const std::string &line) {
		if (modern) {
			Common::ConfigFile config = modernConfig;
			const size_t equals = line.find('=');
			config.setKey(line.substr(0, equals).c_str(), "XxY", line.substr(equals + 1).c_str());
			ASSERT_TRUE(g_gui.setTheme(new GUI::ThemeModern(&gui_test::system(), "modern", &config))) << line;
			return;
		}
		std::ofstream(tree.path("themes/extreme.ini")) << "[theme]\nversion=21\ntype=classic\nname=Extreme\n[XxY]\n"
		                                                  << line << "\n";
		ASSERT_TRUE(g_gui.loadThemeStyle("extreme")) << line;
	}

	void useModernTheme() {
		// Its fonts' caches go to a folder of their own, which lives as
		// long as the binary runs.
		static TempDir fontCaches;
		GUI::Theme::setFontCacheDirectory(fontCaches.path().c_str());
		Common::File::addDefaultDirectory(ZZ_SOURCE_DIR "/themes");
		Common::String type;
		ASSERT_TRUE(GUI::Theme::isThemeConfigUsable("modern", "modern", &type, &modernConfig));
		modern = true;
	}
	bool modern = false;
	Common::ConfigFile modernConfig;

	static void run(GUI::Dialog &dialog) {
		escape();
		dialog.runModal();
	}

	// Shows every tab of the dialog's tab widget once.
	static void runThroughTabs(GUI::Dialog &dialog, const char *tabWidgetName) {
		call([&] {
			GUI::TabWidget *tabs = static_cast<GUI::TabWidget *>(dialog.findWidgetByName(tabWidgetName));
			ASSERT_TRUE(tabs != nullptr);
			for (int i = 0; i < tabs->getTabCount(); ++i)
				tabs->setActiveTab(i);
		});
		run(dialog);
	}

	void openDialogs(int dialogs) {
		if (dialogs & kLauncher) {
			GUI::LauncherDialog dlg;
			run(dlg);
		}
		if (dialogs & kGlobalOptions) {
			GUI::GlobalOptionsDialog dlg;
			runThroughTabs(dlg, "globaloptions_tabwidget");
		}
		if (dialogs & kEditGame) {
			GUI::EditGameDialog dlg("alpha", "Alpha Quest");
			runThroughTabs(dlg, "gameoptions_tabwidget");
		}
		if (dialogs & kAbout) {
			GUI::AboutDialog dlg;
			// Long enough for the text to scroll.
			wait(1700);
			run(dlg);
		}
		if (dialogs & kBrowser) {
			GUI::BrowserDialog dlg("Choose", true);
			run(dlg);
		}
		if (dialogs & kThemeBrowser) {
			GUI::ThemeBrowser dlg;
			run(dlg);
		}
		if (dialogs & kMessage) {
			// Over another dialog, which the theme then draws as inactive.
			GUI::LauncherDialog below;
			call([] {
				GUI::MessageDialog dlg("A message that is long enough to be wrapped over more than one line", "OK",
				                       "Cancel");
				run(dlg);
			});
			run(below);
		}
		if (dialogs & kChooser) {
			GUI::ChooserDialog dlg("Pick", "defaultChooser_", "Choose");
			Common::StringList items;
			items.push_back("first");
			items.push_back("second");
			dlg.setEntries(items);
			run(dlg);
		}
		if (dialogs & kConsole) {
			GUI::ConsoleDialog dlg(1.0f, 0.67f);
			// Past the slide, then a typed line.
			wait(250);
			key('a', 'a');
			key(Common::KEYCODE_RETURN, 13);
			run(dlg);
		}
	}

	// Each variable whose name starts as one of prefixes says (or, with
	// none given, each variable no other group takes) in turn very large,
	// negative and zero; its dialogs open and draw with every one.
	void runCases(const std::vector<std::string> &prefixes, const std::vector<std::string> &moreNames = {}) {
		std::map<std::string, int> names = builtinLayoutNames();
		for (const std::string &name : moreNames)
			names[name] = 1;
		ASSERT_GT(names.size(), 250u);
		int cases = 0;
		for (const auto &entry : names) {
			bool inGroup = prefixes.empty();
			for (const std::string &p : kGroupPrefixes)
				if (entry.first.compare(0, p.size(), p) == 0)
					inGroup = false;
			for (const std::string &p : prefixes)
				if (entry.first.compare(0, p.size(), p) == 0)
					inGroup = true;
			const int dialogs = dialogsReading(entry.first);
			if (!inGroup || !dialogs)
				continue;
			for (int value : {100000, -100000, 0}) {
				std::vector<std::string> lines;
				std::string all;
				for (int i = 0; i < entry.second; ++i)
					all += (i ? " " : "") + std::to_string(value);
				lines.push_back(entry.first + "=" + all);
				// Sizes alone, at a sane place.
				if (entry.second == 4 && value != 0)
					lines.push_back(entry.first + "=0 0 " + std::to_string(value) + " " + std::to_string(value));
				for (const std::string &line : lines) {
					SCOPED_TRACE(line);
					loadThemeWith(line);
					openDialogs(dialogs);
					if (HasFatalFailure())
						return;
					cases++;
				}
			}
		}
		EXPECT_GT(cases, 50);
	}

	// The groups with a test of their own; the rest is one more group.
	const std::vector<std::string> kGroupPrefixes = {"globaloptions", "gameoptions", "ListWidget.", "PopUpWidget.",
	                                                 "EditTextWidget.", "TabWidget.", "Console.", "widgetSize"};
};

TEST_F(ThemeExtremesTest, GlobalOptionsOpenWithAnyLayoutValue) {
	runCases({"globaloptions"});
}

TEST_F(ThemeExtremesTest, GameOptionsOpenWithAnyLayoutValue) {
	runCases({"gameoptions"});
}

// The big screens' layout places no volume check box of its own: a theme
// that asks for the separate volume tab there still gets the dialog, the
// tab included, with the box left empty.
TEST_F(ThemeExtremesTest, AVolumeTabTheLayoutDoesNotPlaceStillOpens) {
	gui_test::system().setOverlaySize(640, 480);
	int tabs[2] = {0, 0};
	for (int inAudio : {0, 1}) {
		loadThemeWith("volumeControlsInAudio=" + std::to_string(inAudio));
		GUI::EditGameDialog dlg("alpha", "Alpha Quest");
		call([&] {
			tabs[inAudio] = static_cast<GUI::TabWidget *>(dlg.findWidgetByName("gameoptions_tabwidget"))->getTabCount();
		});
		runThroughTabs(dlg, "gameoptions_tabwidget");
	}
	EXPECT_EQ(tabs[1] + 1, tabs[0]);
	gui_test::system().setOverlaySize(320, 200);
}

// The widgets' own settings, which many dialogs read.
TEST_F(ThemeExtremesTest, WidgetsDrawWithAnySettingOfTheirs) {
	runCases({"ListWidget.", "PopUpWidget.", "EditTextWidget.", "TabWidget.", "Console.", "widgetSize"});
}

// The modern theme draws with pixmaps and gradients: widgets squeezed to
// nothing or stretched over the screen by a theme's values.
TEST_F(ThemeExtremesTest, ModernThemeDrawsWithAnyLayoutValue) {
	useModernTheme();
	runCases({"ListWidget.", "PopUpWidget.", "EditTextWidget.", "TabWidget.", "Console.", "widgetSize",
	          "launcher_list", "launcher_start_button", "browser_list", "defaultChooser_chooser_list", "about",
	          "globaloptions_tabwidget", "gameoptions_desc", "gameoptions_lang", "globaloptions_grModePopup",
	          "globaloptions_vcMusicSlider", "globaloptions_grFullscreenCheckbox", "gradient_", "shadow_",
	          "shading_dim_percent", "cursor_"},
	         // The modern theme's own settings.
	         {"gradient_dialog_main", "gradient_dialog", "gradient_dialog_special", "gradient_widget_small",
	          "gradient_widget", "gradient_button", "gradient_slider", "gradient_tab", "gradient_scrollbar",
	          "gradient_scrollbar_background", "gradient_popupwidget", "gradient_edittext", "shadow_left_width",
	          "shadow_right_width", "shadow_top_height", "shadow_bottom_height", "shading_dim_percent",
	          "cursor_hotspot_x", "cursor_hotspot_y", "cursor_targetScale"});
}

TEST_F(ThemeExtremesTest, EveryOtherDialogOpensWithAnyLayoutValue) {
	runCases({});
}

} // End of anonymous namespace
