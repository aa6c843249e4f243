#include "gui/ThemeClassic.h"

#include "common/config-file.h"
#include "common/config-manager.h"
#include "common/file.h"
#include "common/stream.h"
#include "graphics/font.h"
#include "test/support/test_system.h"
#include "test/support/temp_dir.h"
#include "test/support/zip_writer.h"

#include <gtest/gtest.h>

#include <stdio.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using GUI::ThemeClassic;

// Exposes the theme's protected file and layout operations.
class TestTheme : public ThemeClassic {
public:
	TestTheme(OSystem *system, const Common::String &style = "classic (builtin)", const Common::ConfigFile *cfg = 0)
		: ThemeClassic(system, style, cfg) {}
	using ThemeClassic::loadFont;
	using ThemeClassic::loadConfigFile;
	using ThemeClassic::layoutColor;
	using ThemeClassic::layoutColorComponents;
	const Common::ConfigFile &defaultConfig() const { return *_defaultConfig; }
	int var(const char *name) const { return _evaluator->getVar(name); }
};

Common::ConfigFile parseConfig(const std::string &text) {
	Common::ConfigFile config;
	Common::MemoryReadStream stream(reinterpret_cast<const byte *>(text.data()), text.size());
	EXPECT_TRUE(config.loadFromStream(stream));
	return config;
}

bool fileExists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

// The cache files in a directory whose names end in suffix.
std::vector<std::string> filesEndingIn(const std::string &dir, const std::string &suffix) {
	std::vector<std::string> out;
	if (DIR *d = opendir(dir.c_str())) {
		while (dirent *e = readdir(d)) {
			const std::string name = e->d_name;
			if (name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
				out.push_back(dir + "/" + name);
		}
		closedir(d);
	}
	return out;
}

// ---------------------------------------------------------------------------
// The built-in layout

TEST(BuiltinLayout, SizesPerOverlay) {
	struct Case {
		int w, h;
		const char *name;
		int value;
	};
	const int undefined = GUI::kLayoutUndefined;
	const Case cases[] = {
		{320, 200, "widgetSize", 1},
		{320, 200, "buttonWidth", 72},
		{320, 200, "kLineHeight", 12},
		{320, 200, "tabPopupsLabelW", 100},
		{320, 200, "TabWidget.tabHeight", 16},
		{320, 200, "TabWidget.tabWidth", 0},
		{320, 200, "klermsaveload_extinfo.visible", 0},
		{320, 200, "browser.x", 20},
		{320, 200, "browser.y", 10},
		{320, 200, "browser_path.y", 24},
		{320, 200, "launcher_quit_button.y", 176},
		{320, 200, "launcher_addGame_button.y", 144},
		{320, 200, "globaloptions.h", 170},
		{320, 200, "volumeControlsInAudio", undefined},
		{320, 200, "aboutOuterBorder", 10},
		{320, 240, "globaloptions.h", 210},
		{320, 240, "buttonHeight", 16},
		{256, 240, "buttonWidth", 72},
		{256, 240, "kLineHeight", 12},
		{480, 272, "buttonWidth", 100},
		{480, 272, "buttonHeight", 23},
		{480, 272, "kLineHeight", 16},
		{480, 272, "volumeControlsInAudio", 0},
		{480, 272, "globaloptions.x", 20},
		{480, 272, "globaloptions.w", 440},
		{480, 272, "aboutXOff", 3},
		{480, 272, "launcherVersionX", 50},
		{640, 480, "widgetSize", 2},
		{640, 480, "buttonWidth", 108},
		{640, 480, "kLineHeight", 16},
		{640, 480, "TabWidget.tabHeight", 21},
		{640, 480, "klermsaveload_extinfo.visible", 1},
		{640, 480, "aboutOuterBorder", 80},
		{640, 480, "browser.x", 40},
		{640, 480, "browser_path.y", 32},
		{640, 480, "browser_headline.align", 1},
		{640, 480, "launcher_version.align", 1},
		{640, 480, "ListWidget.leftPadding", 4},
		{640, 480, "defaultChooser_chooser.w", 624},
		{640, 480, "launcherVersionX", undefined},
	};
	for (const Case &c : cases) {
		TestSystem sys(c.w, c.h);
		TestTheme theme(&sys);
		ASSERT_TRUE(theme.init());
		EXPECT_EQ(theme.var(c.name), c.value) << c.name << " on " << c.w << "x" << c.h;
	}
}

struct Box {
	int x, y, w, h;
};

class LayoutChecker {
public:
	LayoutChecker(const TestTheme &theme, int w, int h) : _theme(theme), _w(w), _h(h) {}

	Box box(const std::string &name) const {
		Box b = {_theme.var((name + ".x").c_str()), _theme.var((name + ".y").c_str()),
		         _theme.var((name + ".w").c_str()), _theme.var((name + ".h").c_str())};
		EXPECT_NE(b.x, GUI::kLayoutUndefined) << name << " on " << _w << "x" << _h;
		EXPECT_NE(b.h, GUI::kLayoutUndefined) << name << " on " << _w << "x" << _h;
		return b;
	}

	// Every widget lies inside the area (width, height) of its container.
	void inside(const std::vector<std::string> &names, int width, int height, const std::string &container) const {
		for (const std::string &name : names) {
			Box b = box(name);
			EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.w >= 0 && b.h >= 0 && b.x + b.w <= width && b.y + b.h <= height)
				<< name << " (" << b.x << "," << b.y << " " << b.w << "x" << b.h << ") outside " << container
				<< " " << width << "x" << height << " on " << _w << "x" << _h;
		}
	}

	Box dialog(const std::string &name) const {
		Box b = box(name);
		EXPECT_TRUE(b.x >= 0 && b.y >= 0 && b.x + b.w <= _w && b.y + b.h <= _h)
			<< name << " outside the " << _w << "x" << _h << " overlay";
		return b;
	}

private:
	const TestTheme &_theme;
	int _w, _h;
};

std::vector<std::string> prefixed(const std::string &prefix, const std::vector<std::string> &names) {
	std::vector<std::string> out;
	for (const std::string &n : names)
		out.push_back(prefix + n);
	return out;
}

const std::vector<std::string> kGraphicsRows = {"grModePopup", "grRenderPopup", "grFullscreenCheckbox", "grAspectCheckbox"};
const std::vector<std::string> kAudioRows = {"auMidiPopup", "auSampleRatePopup"};
const std::vector<std::string> kVolumeRows = {"vcMusicText", "vcMusicSlider", "vcMusicLabel", "vcSfxText", "vcSfxSlider",
                                              "vcSfxLabel", "vcSpeechText", "vcSpeechSlider", "vcSpeechLabel"};
const std::vector<std::string> kSubtitleRows = {"subToggleDesc", "subToggleButton", "subSubtitleSpeedDesc",
                                                "subSubtitleSpeedSlider", "subSubtitleSpeedLabel"};
const std::vector<std::string> kMidiRows = {"mcFontButton", "mcFontPath", "mcFontClearButton", "mcMixedCheckbox", "mcMt32Checkbox",
                                            "mcGSCheckbox", "mcMidiGainText", "mcMidiGainSlider", "mcMidiGainLabel"};

void checkOptionsDialog(const LayoutChecker &check, const TestTheme &theme, const std::string &dialog,
                        const std::vector<std::string> &ownRows) {
	const Box d = check.dialog(dialog);
	check.inside({dialog + "_tabwidget", dialog + "_cancel", dialog + "_ok"}, d.w, d.h, dialog);
	const Box tabs = check.box(dialog + "_tabwidget");
	const int bodyHeight = tabs.h - theme.var("TabWidget.tabHeight");
	const std::string prefix = dialog + "_";
	for (const auto *rows : {&kGraphicsRows, &kAudioRows, &kVolumeRows, &kSubtitleRows, &kMidiRows})
		check.inside(prefixed(prefix, *rows), tabs.w, bodyHeight, dialog + " tab");
	check.inside(prefixed(prefix, ownRows), tabs.w, bodyHeight, dialog + " tab");
}

// The overlay sizes that select the layout's sections, among them every one
// the handheld's screens give its dialogs (320x200 on small screens, 320x240
// for a 320x200 game with the toolbar, 640x480 for the large games), with
// the built-in layout alone and under the shipped modern theme.
TEST(BuiltinLayout, EveryDialogFitsItsOverlay) {
	Common::File::resetDefaultDirectories();
	Common::File::addDefaultDirectory(ZZ_SOURCE_DIR "/themes");
	Common::ConfigFile modern;
	Common::String modernType;
	ASSERT_TRUE(GUI::Theme::isThemeConfigUsable("modern", "", &modernType, &modern));
	Common::File::resetDefaultDirectories();

	const int sizes[][2] = {{320, 200}, {320, 240}, {480, 272}, {640, 480}, {800, 600}};
	for (const Common::ConfigFile *themeConfig : {(const Common::ConfigFile *)nullptr, (const Common::ConfigFile *)&modern})
	for (const auto &size : sizes) {
		const int w = size[0], h = size[1];
		SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + (themeConfig ? " modern" : " classic"));
		TestSystem sys(w, h);
		TestTheme theme(&sys, themeConfig ? "modern" : "classic (builtin)", themeConfig);
		theme.init();
		LayoutChecker check(theme, w, h);

		check.inside({"launcher_version", "launcher_quit_button", "launcher_about_button", "launcher_options_button",
		              "launcher_start_button", "launcher_addGame_button", "launcher_editGame_button",
		              "launcher_removeGame_button", "launcher_list"}, w, h, "launcher");

		Box d = check.dialog("browser");
		check.inside({"browser_headline", "browser_path", "browser_list", "browser_up", "browser_cancel", "browser_choose"},
		             d.w, d.h, "browser");

		d = check.dialog("defaultChooser_chooser");
		check.inside({"defaultChooser_chooser_headline", "defaultChooser_chooser_list", "defaultChooser_chooser_cancel",
		              "defaultChooser_chooser_ok"}, d.w, d.h, "chooser");

		checkOptionsDialog(check, theme, "globaloptions",
		                   {"savebutton", "savepath", "extrabutton", "extrapath", "themebutton", "themepath",
		                    "themebutton2", "curtheme", "autosaveperiod", "keysbutton"});
		checkOptionsDialog(check, theme, "gameoptions",
		                   {"id", "domain", "name", "desc", "lang", "platform", "savepath", "savepathText", "extrapath",
		                    "extrapathText", "gamepath", "gamepathText", "graphicsCheckbox", "audioCheckbox", "midiCheckbox"});
		if (theme.var("volumeControlsInAudio") == 0)
			check.inside({"gameoptions_volumeCheckbox"}, check.box("gameoptions_tabwidget").w, check.box("gameoptions_tabwidget").h, "gameoptions tab");

		d = check.dialog("massadddialog");
		check.inside({"massadddialog_caption", "massadddialog_dirprogress", "massadddialog_gameprogress", "massadddialog_ok",
		              "massadddialog_cancel"}, d.w, d.h, "massadddialog");

		d = check.dialog("keysdialog");
		check.inside({"keysdialog_map", "keysdialog_ok", "keysdialog_cancel", "keysdialog_action", "keysdialog_list",
		              "keysdialog_mapping"}, d.w, d.h, "keysdialog");

		d = check.dialog("klermmain");
		check.inside({"klermmain_resume", "klermmain_load", "klermmain_save", "klermmain_options", "klermmain_about",
		              "klermmain_help", "klermmain_quit"}, d.w, d.h, "klermmain");

		d = check.dialog("klermconfig");
		check.inside({"klermconfig_keys", "klermconfig_cancel", "klermconfig_ok"}, d.w, d.h, "klermconfig");
		check.inside(prefixed("klermconfig_", kVolumeRows), d.w, d.h, "klermconfig");
		check.inside(prefixed("klermconfig_", kSubtitleRows), d.w, d.h, "klermconfig");

		d = check.dialog("klermhelp");
		// The help title is as wide as the dialog, 10 pixels in; only its
		// start is checked.
		check.inside({"klermhelp_prev", "klermhelp_next", "klermhelp_close"}, d.w, d.h, "klermhelp");
		EXPECT_LT(check.box("klermhelp_title").x, d.w);

		d = check.dialog("klermsaveload");
		check.inside({"klermsaveload_title", "klermsaveload_list", "klermsaveload_cancel", "klermsaveload_choose"},
		             d.w, d.h, "klermsaveload");

		EXPECT_GE(theme.var("aboutXOff"), 0);
		EXPECT_NE(theme.var("tabPopupsLabelW"), GUI::kLayoutUndefined);
		EXPECT_NE(theme.var("gameOptionsLabelWidth"), GUI::kLayoutUndefined);
	}
}

// The shape of the built-in text that themes and the option dialogs build
// on: its sections with their number of key lines, and the re-pulled option
// rows of the small screens.
TEST(BuiltinLayout, SectionsOfTheBuiltinText) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	const Common::ConfigFile &config = theme.defaultConfig();
	const struct {
		const char *section;
		uint lines;
	} sections[] = {
		{"320xY", 54}, {"256x240", 1}, {"XxY", 210}, {"chooser", 7}, {"graphicsControls", 10}, {"audioControls", 6},
		{"volumeControls", 18}, {"midiControls", 16}, {"subtitleControls", 13}, {"klermmain", 21},
		// 480x272 also fits the help dialog into the 272 lines of its screen
		{"480x272", 32}
	};
	for (const auto &c : sections) {
		SCOPED_TRACE(c.section);
		EXPECT_EQ(config.getKeys(c.section).size(), c.lines);
	}
	EXPECT_FALSE(config.hasSection("theme"));

	// Each small screen sets the parent once for the option rows and starts
	// every pulled-in group of rows from its own offset.
	for (const char *section : {"320xY", "480x272"}) {
		SCOPED_TRACE(section);
		int parents = 0, offsets = 0, pulls = 0;
		bool offsetBeforePull = true, sawUse = false;
		const Common::ConfigFile::SectionKeyList keys = config.getKeys(section);
		Common::String last;
		for (Common::ConfigFile::SectionKeyList::const_iterator i = keys.begin(); i != keys.end(); ++i) {
			sawUse |= i->key == "use";
			if (!sawUse)
				continue;
			if (i->key == "set_parent" && i->value == "gameoptions")
				++parents;
			if (i->key == "opYoffset")
				++offsets;
			if (i->key == "useWithPrefix") {
				++pulls;
				offsetBeforePull &= last == "opYoffset";
			}
			last = i->key;
		}
		EXPECT_EQ(parents, 1);
		EXPECT_EQ(offsets, 6);
		EXPECT_EQ(pulls, 6);
		EXPECT_TRUE(offsetBeforePull);
	}
}

TEST(BuiltinLayout, ReevaluatedOnlyWhenTheOverlayChanges) {
	TestSystem sys(320, 200);
	TestTheme theme(&sys);
	theme.init();
	EXPECT_EQ(theme.var("buttonWidth"), 72);
	// A change made to a layout variable survives an init at the same size...
	theme._evaluator->setVar("buttonWidth", 5);
	theme.init();
	EXPECT_EQ(theme.var("buttonWidth"), 5);
	// ...and the layout is evaluated again for a new size, also when someone
	// asked whether the size differs before init ran.
	sys.setOverlaySize(640, 480);
	EXPECT_TRUE(theme.overlaySizeDiffers());
	EXPECT_TRUE(theme.overlaySizeDiffers());
	theme.init();
	EXPECT_FALSE(theme.overlaySizeDiffers());
	EXPECT_EQ(theme.var("buttonWidth"), 108);
	EXPECT_FALSE(theme.overlaySizeChanged());
}

// ---------------------------------------------------------------------------
// Configuration processing on hand-made configurations

TEST(ThemeConfig, SectionOrderAndKeywords) {
	TestSystem sys(256, 240);
	const Common::ConfigFile config = parseConfig(
		"[XxY]\n"
		"def_size=1\n"
		"order=1\n"
		"a=1 2\n"
		"col=1 2 3\n"
		"single=5\n"
		"b=10 20 30 40\n"
		"after=prev.x2\n"
		"txt=\"hello\"\n"
		"[256xY]\n"
		"order=2\n"
		"[Xx240]\n"
		"order=3\n"
		"[256x240]\n"
		"def_size=2\n"
		"useAsIs=small\n"
		"[small]\n"
		"def_smallDef=7\n"
		"running=0\n"
		"useWithPrefix=rows p_\n"
		"[rows]\n"
		"def_notApplied=1\n"
		"row=size (running + 1) 4 4\n"
		"running=(running + 10)\n"
		"self=1 2 (self.x + 5) 1\n");
	Common::ConfigFile copy = config;
	TestTheme theme(&sys);
	theme._evaluator->setVar("earlier", 1);
	theme.processConfig(copy, false);

	EXPECT_EQ(theme.var("order"), 3);        // XxY, then 256xY, then Xx240, then 256x240
	EXPECT_EQ(theme.var("a.x"), 1);
	EXPECT_EQ(theme.var("a.y"), 2);
	EXPECT_EQ(theme.var("col.r"), 1);
	EXPECT_EQ(theme.var("col.b"), 3);
	EXPECT_EQ(theme.var("col.x"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme.var("single"), 5);
	EXPECT_EQ(theme.var("b.x2"), 40);
	EXPECT_EQ(theme.var("b.y2"), 60);
	EXPECT_EQ(theme.var("after"), 40);      // prev stood for b
	EXPECT_EQ(theme._evaluator->getStringVar("txt"), "hello");
	EXPECT_EQ(theme.var("size"), 2);
	EXPECT_EQ(theme.var("smallDef"), 7);    // useAsIs keeps def_ lines
	EXPECT_EQ(theme.var("notApplied"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme.var("p_row.x"), 2);
	EXPECT_EQ(theme.var("p_row.y"), 1);
	EXPECT_EQ(theme.var("running"), 10);    // single values carry no prefix
	EXPECT_EQ(theme.var("p_running"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme.var("p_self.w"), 6);    // self stands for the widget of its line
	EXPECT_EQ(theme.var("prev.x"), 1);

	EXPECT_EQ(theme.var("earlier"), 1);

	// With reset, what was there before goes; the configuration is applied anew.
	theme.processConfig(copy, true);
	EXPECT_EQ(theme.var("earlier"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme.var("running"), 10);
}

// prev stands for the last line of two or more values; a single value is a
// running variable and leaves it alone.
TEST(ThemeConfig, PrevFollowsLinesOfSeveralValues) {
	TestSystem sys(320, 200);
	Common::ConfigFile config = parseConfig(
		"[XxY]\n"
		"a=1 2\n"
		"single=5\n"
		"afterSingle=prev.y\n"
		"b=3 4 5 6\n"
		"afterFour=prev.y2\n");
	TestTheme theme(&sys);
	theme.processConfig(config, true);
	EXPECT_EQ(theme.var("a.x"), 1);
	EXPECT_EQ(theme.var("a.y"), 2);
	EXPECT_EQ(theme.var("single"), 5);
	EXPECT_EQ(theme.var("single.x"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme.var("afterSingle"), 2);
	EXPECT_EQ(theme.var("afterFour"), 4 + 6);
}

// A quoted value fills the string variable and marks the integer variable
// of its line as a string; a new layout forgets the mark but not the text.
TEST(ThemeConfig, QuotedStrings) {
	TestSystem sys(320, 200);
	Common::ConfigFile first = parseConfig("[XxY]\ntxt=\"hello\"\n");
	Common::ConfigFile second = parseConfig("[XxY]\nother=1\n");
	TestTheme theme(&sys);
	theme.processConfig(first, true);
	EXPECT_EQ(theme._evaluator->getStringVar("txt"), "hello");
	EXPECT_EQ(theme.var("txt"), GUI::kLayoutString);
	theme.processConfig(second, true);
	EXPECT_EQ(theme.var("txt"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme._evaluator->getStringVar("txt"), "hello");
}

// The section is the first word of a useWithPrefix value, the prefix the
// last; a pulled-in section's own pulls replace the prefix.
TEST(ThemeConfig, UseWithPrefixWords) {
	TestSystem sys(320, 200);
	Common::ConfigFile config = parseConfig(
		"[XxY]\n"
		"useWithPrefix=a b c_\n"
		"[a]\n"
		"w1=1 2\n"
		"useWithPrefix=inner d_\n"
		"[b]\n"
		"w2=3 4\n"
		"[inner]\n"
		"w3=5 6\n");
	TestTheme theme(&sys);
	theme.processConfig(config, false);
	EXPECT_EQ(theme.var("c_w1.x"), 1);
	EXPECT_EQ(theme.var("c_w1.y"), 2);
	EXPECT_EQ(theme.var("d_w3.x"), 5);
	EXPECT_EQ(theme.var("c_d_w3.x"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme.var("c_w2.x"), GUI::kLayoutUndefined);
	EXPECT_EQ(theme.var("b_w1.x"), GUI::kLayoutUndefined);
}

// The words of a useWithPrefix value are parted by white space, as the
// values of a layout line are: a tab parts them as a space does. (Run in a
// child: a value taken as a single word ends the program.)
TEST(ThemeConfigDeathTest, UseWithPrefixWordsPartedByAnyBlank) {
	const char *const values[] = {"rows\tp_", "rows \tp_", "rows\t p_"};
	for (const char *value : values) {
		SCOPED_TRACE(value);
		EXPECT_EXIT(
			{
				TestSystem sys(320, 200);
				Common::ConfigFile config =
					parseConfig(std::string("[XxY]\nuseWithPrefix=") + value + "\n[rows]\nw=1 2\n");
				TestTheme theme(&sys);
				theme.processConfig(config, false);
				exit(theme.var("p_w.x") == 1 && theme.var("p_w.y") == 2 ? 0 : 3);
			},
			::testing::ExitedWithCode(0), "");
	}
}

// Colours are three layout variables; an undefined one is 0 and only the low
// byte of each counts, also when the name is an alias.
TEST(ThemeConfig, LayoutColours) {
	TestSystem sys(320, 200);
	Common::ConfigFile config = parseConfig(
		"[XxY]\n"
		"full=10 20 30\n"
		"big=300 256 511\n"
		"partial.r=40\n"
		"partial.b=60\n");
	TestTheme theme(&sys);
	theme.processConfig(config, true);
	theme._evaluator->setAlias("shade.r", "full.r");
	theme._evaluator->setAlias("shade.g", "full.g");
	theme._evaluator->setAlias("shade.b", "full.b");
	struct Case {
		const char *name;
		uint8 r, g, b;
	};
	const Case cases[] = {
		{"full", 10, 20, 30}, {"big", 44, 0, 255}, {"shade", 10, 20, 30}, {"partial", 40, 0, 60}, {"missing", 0, 0, 0}
	};
	for (const Case &c : cases) {
		uint8 r = 1, g = 1, b = 1;
		theme.layoutColorComponents(c.name, r, g, b);
		EXPECT_EQ(r, c.r) << c.name;
		EXPECT_EQ(g, c.g) << c.name;
		EXPECT_EQ(b, c.b) << c.name;
		EXPECT_EQ(theme.layoutColor(c.name), sys.RGBToColor(c.r, c.g, c.b)) << c.name;
	}
}

TEST(ThemeConfig, SkipFor) {
	struct Case {
		const char *value;
		int w, h;
		bool applied;
	};
	const Case cases[] = {
		{"320xY,x240", 320, 200, false},
		{"320xY,x240", 640, 240, false},
		{"320xY,x240", 640, 480, true},
		{"X", 640, 480, false},
		{"x", 320, 200, false},
		{"640x480", 640, 480, false},
		{"640x480", 640, 400, true},
		{"320X200,480x272", 480, 272, false},
	};
	for (const Case &c : cases) {
		TestSystem sys(c.w, c.h);
		Common::ConfigFile config = parseConfig(std::string("[XxY]\nskipFor=") + c.value + "\nmarker=1\n");
		TestTheme theme(&sys);
		// The line itself is a layout line once the section is applied; a
		// value starting with a letter would fail, so these are set first.
		theme._evaluator->setVar("X", 0);
		theme._evaluator->setVar("x", 0);
		theme.processConfig(config, false);
		EXPECT_EQ(theme.var("marker") == 1, c.applied) << c.value << " on " << c.w << "x" << c.h;
	}
}

// The keyword keys of a section are compared with case, skipFor as well:
// another spelling is an ordinary layout line, and its section is applied
// whatever its value says.
TEST(ThemeConfig, SkipForSkipsOnlyWhenSpelledSo) {
	struct Case {
		const char *key;
		bool applied;
	};
	const Case cases[] = {
		{"skipFor", false},
		{"skipfor", true},
		{"SKIPFOR", true},
		{"SkipFor", true},
	};
	for (const Case &c : cases) {
		TestSystem sys(320, 200);
		Common::ConfigFile config = parseConfig(std::string("[XxY]\n") + c.key + "=320x200\nmarker=1\n");
		TestTheme theme(&sys);
		theme.processConfig(config, false);
		EXPECT_EQ(theme.var("marker") == 1, c.applied) << c.key;
		if (c.applied) {
			// A layout line: its variable holds the value's leading number.
			EXPECT_EQ(theme.var(c.key), 320) << c.key;
		}
	}
}

// A resolution in skipFor is any number of digits: a width or height no
// overlay has is an item that never matches, and the section is applied.
TEST(ThemeConfigDeathTest, SkipForWithAWidthNoOverlayHasNeverMatches) {
	const char *const values[] = {"123456x", "0x250000Y", "640x480,1000000x1000000", "99999999999999999999x200"};
	for (const char *value : values) {
		const auto applied = [value]() {
			TestSystem sys(320, 200);
			Common::ConfigFile config = parseConfig(std::string("[XxY]\nskipFor=") + value + "\nmarker=1\n");
			TestTheme theme(&sys);
			theme.processConfig(config, false);
			return theme.var("marker") == 1;
		};
		EXPECT_EXIT(exit(applied() ? 0 : 3), testing::ExitedWithCode(0), "") << value;
	}
}

// The items of skipFor are tried in order, each as soon as it ends: a
// resolution that matches the overlay skips the section at its "Y", before
// whatever follows it is read.
TEST(ThemeConfigDeathTest, SkipForAnswersAtTheFirstMatchingItem) {
	struct Case {
		const char *value;
		int w, h;
	};
	const Case cases[] = {
		{"320xYz", 320, 200},
		{"xYY", 640, 480},
		{"320x200Y!,640xY", 320, 200},
		{"640xY,x200Y 1", 320, 200},
	};
	for (const Case &c : cases) {
		const auto applied = [&c]() {
			TestSystem sys(c.w, c.h);
			Common::ConfigFile config = parseConfig(std::string("[XxY]\nskipFor=") + c.value + "\nmarker=1\n");
			TestTheme theme(&sys);
			theme.processConfig(config, false);
			return theme.var("marker") == 1;
		};
		// 3: skipped; 0: applied; a fatal error ends with another code.
		EXPECT_EXIT(exit(applied() ? 0 : 3), testing::ExitedWithCode(3), "")
			<< c.value << " on " << c.w << "x" << c.h;
	}
}

TEST(ThemeConfigDeathTest, FatalErrors) {
	struct Case {
		const char *text;
		const char *message;
	};
	const Case cases[] = {
		{"[XxY]\nskipFor=\n", "Wrong resolution in skipFor in section XxY"},
		{"[XxY]\nskipFor=Xx240\n", "Wrong resolution in skipFor in section XxY"},
		{"[XxY]\nskipFor=320,\n", "Wrong resolution in skipFor in section XxY"},
		{"[XxY]\nskipFor=640xYz\n", "Wrong resolution in skipFor in section XxY"},
		{"[XxY]\nuse=XxY\n", "Theme section \\[XxY\\]: cannot use itself"},
		{"[XxY]\nuse=nothing\n", "Undefined use of section \\[XxY\\]"},
		{"[XxY]\nuseAsIs=nothing\n", "Undefined use of section \\[XxY\\]"},
		{"[XxY]\nuse=no such [name]\n", "Undefined use of section \\[XxY\\]"},
		{"[XxY]\nuseWithPrefix=bad/name p_\n", "Undefined use of section \\[bad/name\\]"},
		{"[XxY]\nuseWithPrefix=rows\n[rows]\na=1\n", "2 arguments required for useWithPrefix keyword"},
		{"[XxY]\nuseWithPrefix=XxY p_\n", "Theme section \\[XxY\\]: cannot use itself"},
		{"[XxY]\nuseWithPrefix=gone p_\n", "Undefined use of section \\[gone\\]"},
		{"[XxY]\na=1 2)\n", "Extra '\\)' in section: \\[XxY\\] expression: \"a\" start is at: 0"},
		{"[XxY]\na=(1 2\n", "Missing '\\)' in section: \\[XxY\\] expression: \"a\" start is at: 0"},
		{"[XxY]\na=1  2\n", "Bad expression in section \\[XxY\\] expression: \"a.g\""},
		{"[XxY]\na=self.w 1 2 3\n", "Undefined variable in section \\[XxY\\] expression: \"a.x\""},
		{"[XxY]\na=1 2 3 4 5\n", "Too many values"},
		{"[XxY]\nuse=b\n[b]\nuse=c\n[c]\nuse=b\n", "too deeply"},
	};
	for (const Case &c : cases) {
		EXPECT_DEATH({
			TestSystem sys(320, 200);
			Common::ConfigFile config = parseConfig(c.text);
			TestTheme theme(&sys);
			theme.processConfig(config, false);
		}, c.message) << c.text;
	}
}

// ---------------------------------------------------------------------------
// Theme files

const char kClassicTheme[] =
	"[theme]\nversion=21\ntype=Classic\nname=Green\n"
	"[XxY]\ncolor=1 2 3\n";

TEST(ThemeFiles, UsabilityCheck) {
	TestSystem sys(320, 200);
	TempDir dir;
	dir.writeFile("loose.ini", kClassicTheme);
	dir.writeFile("notype.ini", "[theme]\nversion=21\n");
	dir.writeFile("broken.ini", "not an ini file at all\n");
	dir.writeFile("zipped.zip", zipOfStoredMembers({{"ZIPPED.INI", "[theme]\ntype=modern\n"}}));
	dir.writeFile("both.ini", "[theme]\ntype=classic\n");
	dir.writeFile("both.zip", zipOfStoredMembers({{"both.ini", "[theme]\ntype=modern\n"}}));
	dir.writeFile("empty.zip", zipOfStoredMembers({{"other.ini", "[theme]\ntype=modern\n"}}));

	struct Case {
		const char *style;
		const char *type;
		bool usable;
		const char *foundType;
	};
	const Case cases[] = {
		{"loose", "classic", true, "Classic"},
		{"loose", "modern", false, "Classic"},
		{"loose", "", true, "Classic"},
		{"notype", "", false, ""},
		{"notype", "classic", false, ""},
		{"zipped", "modern", true, "modern"},
		{"both", "classic", true, "classic"},     // the loose file wins
		{"empty", "modern", false, ""},
		{"missing", "", false, ""},
	};
	for (const Case &c : cases) {
		Common::String found;
		EXPECT_EQ(GUI::Theme::isThemeConfigUsable(dir.file(c.style).c_str(), c.type, &found), c.usable) << c.style << "/" << c.type;
		EXPECT_EQ(found, c.foundType) << c.style;
	}
	// Without a type, a type out or a configuration, existence is enough.
	EXPECT_TRUE(GUI::Theme::isThemeConfigUsable(dir.file("broken").c_str()));
	EXPECT_TRUE(GUI::Theme::isThemeConfigUsable(dir.file("zipped").c_str()));
	EXPECT_FALSE(GUI::Theme::isThemeConfigUsable(dir.file("empty").c_str()));

	// The configuration asked for is filled.
	Common::ConfigFile config;
	ASSERT_TRUE(GUI::Theme::isThemeConfigUsable(dir.file("loose").c_str(), "classic", 0, &config));
	Common::String name;
	EXPECT_TRUE(config.getKey("name", "theme", name));
	EXPECT_EQ(name, "Green");

	// Bare style names are looked for in the configured theme path.
	TempDir themes;
	themes.writeFile("paththeme.ini", kClassicTheme);
	Common::ConfigManager::instance().set("themepath", themes.path().c_str(), Common::ConfigManager::kApplicationDomain);
	EXPECT_TRUE(GUI::Theme::isThemeConfigUsable("paththeme", "classic"));
	Common::ConfigManager::instance().set("themepath", "", Common::ConfigManager::kApplicationDomain);
}

// A bare style is looked for in the folders of the file search, to which
// "themepath" adds its folder and "extrapath" its folder with those below.
TEST(ThemeFiles, SearchFoldersComeFromTheSettings) {
	TestSystem sys(320, 200);
	TempDir dir;
	dir.writeFile("themes/inpath.ini", kClassicTheme);
	dir.writeFile("extra/inextra.ini", kClassicTheme);
	dir.writeFile("extra/deeper/below.zip", zipOfStoredMembers({{"below.ini", kClassicTheme}}));
	Common::ConfigManager &config = Common::ConfigManager::instance();
	struct Case {
		const char *themepath, *extrapath;
		const char *style;
		bool found;
	};
	const std::string themes = dir.file("themes"), extra = dir.file("extra");
	const Case cases[] = {
		{nullptr, nullptr, "inpath", false},
		{nullptr, nullptr, "inextra", false},
		{themes.c_str(), nullptr, "inpath", true},
		{themes.c_str(), nullptr, "inextra", false},
		{nullptr, extra.c_str(), "inextra", true},
		{nullptr, extra.c_str(), "deeper/below", true},
		{nullptr, extra.c_str(), "inpath", false},
	};
	for (const Case &c : cases) {
		Common::File::resetDefaultDirectories();
		config.removeKey("themepath", Common::ConfigManager::kApplicationDomain);
		config.removeKey("extrapath", Common::ConfigManager::kApplicationDomain);
		if (c.themepath)
			config.set("themepath", c.themepath, Common::ConfigManager::kApplicationDomain);
		if (c.extrapath)
			config.set("extrapath", c.extrapath, Common::ConfigManager::kApplicationDomain);
		EXPECT_EQ(GUI::Theme::isThemeConfigUsable(c.style, "classic"), c.found)
			<< c.style << " themepath " << (c.themepath ? "set" : "unset") << " extrapath " << (c.extrapath ? "set" : "unset");
	}
	config.removeKey("themepath", Common::ConfigManager::kApplicationDomain);
	config.removeKey("extrapath", Common::ConfigManager::kApplicationDomain);
	Common::File::resetDefaultDirectories();
}

// The program's own themes are found only through the folders a setting or
// the file search names: with neither "themepath" nor "extrapath" set and no
// theme in the current folder, the modern theme of the source tree is not
// found until its folder is in the file search.
TEST(ThemeFiles, WithoutThemeFoldersOnlyTheFileSearchFindsThemes) {
	TestSystem sys(320, 200);
	ASSERT_TRUE(fileExists(ZZ_SOURCE_DIR "/themes/modern.zip"));
	TempDir empty;
	char previous[4096];
	ASSERT_TRUE(getcwd(previous, sizeof(previous)) != nullptr);
	ASSERT_EQ(chdir(empty.c_str()), 0);

	Common::ConfigManager &config = Common::ConfigManager::instance();
	config.removeKey("themepath", Common::ConfigManager::kApplicationDomain);
	config.removeKey("extrapath", Common::ConfigManager::kApplicationDomain);
	Common::File::resetDefaultDirectories();

	Common::String type;
	EXPECT_FALSE(GUI::Theme::isThemeConfigUsable("modern"));
	EXPECT_FALSE(GUI::Theme::isThemeConfigUsable("modern", "modern", &type));
	EXPECT_EQ(type, "");
	{
		TestTheme theme(&sys);
		EXPECT_FALSE(theme.loadConfigFile("modern"));
	}

	// Once the folder is in the file search, the same look-ups find it.
	Common::File::addDefaultDirectory(ZZ_SOURCE_DIR "/themes");
	EXPECT_TRUE(GUI::Theme::isThemeConfigUsable("modern", "modern", &type));
	EXPECT_TRUE(type.equalsIgnoreCase("modern"));

	Common::File::resetDefaultDirectories();
	ASSERT_EQ(chdir(previous), 0);
}

TEST(ThemeFiles, DamagedArchivesAreNoThemes) {
	TestSystem sys(320, 200);
	TempDir dir;
	std::string zip = zipOfStoredMembers({{"bad.ini", "[theme]\ntype=classic\n"}});
	std::vector<std::string> damaged;
	damaged.push_back(zip.substr(0, zip.size() - 5));                  // end record cut
	damaged.push_back(zip.substr(0, 10) + zip.substr(40));             // entry data lost
	std::string sizes = zip;
	sizes[26] = (char)0xFF; sizes[27] = (char)0xFF; // local name length: the data would start past the end
	damaged.push_back(sizes);
	std::string central = zip;
	const size_t cd = central.find("PK\x01\x02");
	central[cd + 24] = (char)0xFF; central[cd + 25] = (char)0xFF; central[cd + 26] = (char)0xFF; // uncompressed size
	damaged.push_back(central);
	damaged.push_back("PK\x05\x06");
	for (size_t i = 0; i < damaged.size(); ++i) {
		dir.writeFile("bad.zip", damaged[i]);
		EXPECT_FALSE(GUI::Theme::isThemeConfigUsable(dir.file("bad").c_str(), "classic")) << i;
	}
}

// Whether the allocator can be told, through its options, to refuse a big
// block in a child process.
#if defined(__SANITIZE_ADDRESS__)
#define ZZ_ALLOCATOR_REFUSES_ON_REQUEST 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZZ_ALLOCATOR_REFUSES_ON_REQUEST 1
#endif
#endif

// A theme archive's entry whose buffer cannot be had stops the program with
// the check that names the buffer. The entry claims 2 MB (in its local header
// and in the central directory alike), and the child's allocator refuses any
// block above one megabyte.
TEST(ThemeFilesDeathTest, AnEntryWithoutMemoryForItsBufferIsFatal) {
#ifndef ZZ_ALLOCATOR_REFUSES_ON_REQUEST
	GTEST_SKIP() << "the allocator cannot be made to refuse a block here";
#else
	TempDir dir;
	std::string zip = zipOfStoredMembers({{"huge.ini", "[theme]\ntype=classic\n"}});
	const uint32 claimed = 2 * 1024 * 1024;
	const size_t cd = zip.find("PK\x01\x02");
	ASSERT_NE(cd, std::string::npos);
	for (int i = 0; i < 4; ++i) {
		zip[22 + i] = (char)((claimed >> (8 * i)) & 0xFF);      // local header: uncompressed size
		zip[cd + 24 + i] = (char)((claimed >> (8 * i)) & 0xFF); // central directory: uncompressed size
	}
	dir.writeFile("huge.zip", zip);
	const std::string style = dir.file("huge");

	const char *previous = getenv("ASAN_OPTIONS");
	const std::string saved = previous ? previous : "";
	const std::string refusing = saved + (saved.empty() ? "" : ":") + "allocator_may_return_null=1:max_allocation_size_mb=1";
	ASSERT_EQ(setenv("ASAN_OPTIONS", refusing.c_str(), 1), 0);
	const std::string deathTestStyle = GTEST_FLAG_GET(death_test_style);
	GTEST_FLAG_SET(death_test_style, "threadsafe");
	EXPECT_DEATH({
		TestSystem sys(320, 200);
		GUI::Theme::isThemeConfigUsable(style.c_str(), "classic");
	}, "Assertion failed buffer \\(");
	GTEST_FLAG_SET(death_test_style, deathTestStyle);
	if (previous)
		setenv("ASAN_OPTIONS", saved.c_str(), 1);
	else
		unsetenv("ASAN_OPTIONS");
#endif
}

TEST(ThemeFiles, CacheFileName) {
	EXPECT_EQ(GUI::Theme::cacheFileName("a.bdf"), "a.fcc");
	EXPECT_EQ(GUI::Theme::cacheFileName("fonts/helv.b.bdf"), "fonts/helv.b.fcc");
	EXPECT_EQ(GUI::Theme::cacheFileName("nodot"), "");
	EXPECT_EQ(GUI::Theme::cacheFileName("a."), "a.fcc");
}

// A two-glyph font: '!' and 'A', 4 pixels wide and 6 high.
const char kSmallBdf[] =
	"STARTFONT 2.1\n"
	"FONT -test-small\n"
	"FONTBOUNDINGBOX 4 6 0 -1\n"
	"FONT_ASCENT 5\nFONT_DESCENT 1\n"
	"CHARS 2\n"
	"STARTCHAR exclam\nENCODING 33\nDWIDTH 4 0\nBBX 4 6 0 -1\nBITMAP\n40\n40\n40\n00\n40\n00\nENDCHAR\n"
	"STARTCHAR A\nENCODING 65\nDWIDTH 4 0\nBBX 4 6 0 -1\nBITMAP\n60\n90\nF0\n90\n90\n00\nENDCHAR\n"
	"ENDFONT\n";

TEST(ThemeFiles, FontCacheIsWrittenOnlyIntoTheCacheDirectory) {
	TestSystem sys(320, 200);
	TempDir dir;
	const std::string cacheDir = dir.file("cache");
	mkdir(cacheDir.c_str(), 0755);
	mkdir(dir.file("theme").c_str(), 0755);
	dir.writeFile("theme/small.bdf", kSmallBdf);
	GUI::Theme::setFontCacheDirectory(cacheDir.c_str());
	// The theme's fonts are found in its search folders.
	Common::File::addDefaultDirectory(dir.path().c_str());

	TestTheme theme(&sys);
	// A name with a folder of its own: the cache file lands in the cache
	// directory under its last component.
	const std::string fontName = "theme/small.bdf";
	const Graphics::Font *font = theme.loadFont(fontName.c_str());
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->getFontHeight(), 6);
	EXPECT_EQ(font->getCharWidth('A'), 4);
	delete font;
	const std::vector<std::string> caches = filesEndingIn(cacheDir, "-small.fcc");
	ASSERT_EQ(caches.size(), 1u);
	EXPECT_FALSE(fileExists(dir.file("theme/small.fcc")));
	EXPECT_EQ(filesEndingIn(dir.path(), ".fcc").size(), 0u);

	// The second load reads the cache alone: the BDF file may be gone.
	unlink(dir.file("theme/small.bdf").c_str());
	font = theme.loadFont(fontName.c_str());
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->getCharWidth('A'), 4);
	delete font;

	// Another font of the same name gets a cache of its own.
	mkdir(dir.file("other").c_str(), 0755);
	dir.writeFile("other/small.bdf", kSmallBdf);
	font = theme.loadFont("other/small.bdf");
	ASSERT_NE(font, nullptr);
	delete font;
	EXPECT_EQ(filesEndingIn(cacheDir, "-small.fcc").size(), 2u);

	// A damaged cache falls back to the BDF file, and the cache is rewritten.
	std::ofstream(caches[0], std::ios::binary) << "junk";
	dir.writeFile("theme/small.bdf", kSmallBdf);
	font = theme.loadFont(fontName.c_str());
	ASSERT_NE(font, nullptr);
	delete font;
	struct stat st;
	ASSERT_EQ(stat(caches[0].c_str(), &st), 0);
	EXPECT_GT(st.st_size, 24);

	// Without a dot there is no cache: the BDF text is read every time.
	dir.writeFile("theme/plainfont", kSmallBdf);
	font = theme.loadFont("theme/plainfont");
	ASSERT_NE(font, nullptr);
	delete font;

	EXPECT_EQ(theme.loadFont("theme/none.bdf"), nullptr);

	// Until the program names a directory, the saved-games directory serves.
	GUI::Theme::setFontCacheDirectory("");
	const std::string saves = dir.file("saves");
	mkdir(saves.c_str(), 0755);
	Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kApplicationDomain);
	dir.writeFile("theme/other.bdf", kSmallBdf);
	font = theme.loadFont("theme/other.bdf");
	ASSERT_NE(font, nullptr);
	delete font;
	EXPECT_EQ(filesEndingIn(saves, "-other.fcc").size(), 1u);
	Common::ConfigManager::instance().set("savepath", "", Common::ConfigManager::kApplicationDomain);
	Common::File::resetDefaultDirectories();
}

// A theme names its fonts; a downloaded one may name any file. Only a name
// inside the theme's folders is opened: an absolute one, one going up out
// of them or one with a drive leaves the built-in font in use, and no font
// cache is written for it.
TEST(ThemeFiles, AThemesFontOutsideItsFoldersIsNotRead) {
	TempDir dir;
	dir.writeFile("small.bdf", kSmallBdf);
	dir.writeFile("themes/fonts/small.bdf", kSmallBdf);
	mkdir(dir.file("cache").c_str(), 0755);
	struct Case {
		std::string font;
		int height;
	} cases[] = {
		{"fonts/small.bdf", 6},
		{dir.file("small.bdf"), 12},
		{"../small.bdf", 12},
		{"fonts/../../small.bdf", 12},
		{"..\\small.bdf", 12},
		{"C:small.bdf", 12},
	};
	for (const Case &c : cases) {
		TestSystem sys(320, 200);
		GUI::Theme::setFontCacheDirectory(dir.file("cache").c_str());
		// The theme's folder is in the file search, as loading it by name puts it.
		Common::File::addDefaultDirectory(dir.file("themes").c_str());
		const Common::ConfigFile config =
			parseConfig("[theme]\nversion=21\ntype=classic\n[XxY]\nfont=\"" + c.font + "\"\n");
		const size_t caches = filesEndingIn(dir.file("cache"), ".fcc").size();
		{
			TestTheme theme(&sys, "downloaded", &config);
			theme.enable();
			EXPECT_EQ(theme.getFontHeight(), c.height) << c.font;
		}
		const size_t expected = c.height == 12 ? caches : caches + 1;
		EXPECT_EQ(filesEndingIn(dir.file("cache"), ".fcc").size(), expected) << c.font;
		GUI::Theme::setFontCacheDirectory("");
		Common::File::resetDefaultDirectories();
	}
}

TEST(ThemeFiles, FontsInsideTheThemeArchive) {
	TestSystem sys(320, 200);
	TempDir dir;
	GUI::Theme::setFontCacheDirectory(dir.path().c_str());
	dir.writeFile("packed.zip", zipOfStoredMembers({{"packed.ini", kClassicTheme}, {"inner.bdf", kSmallBdf}}));
	TestTheme theme(&sys, dir.file("packed").c_str());
	EXPECT_EQ(theme.getThemeName(), "Green");
	const Graphics::Font *font = theme.loadFont("inner.bdf");
	ASSERT_NE(font, nullptr);
	EXPECT_EQ(font->getFontHeight(), 6);
	delete font;
	EXPECT_EQ(filesEndingIn(dir.path(), "-inner.fcc").size(), 1u);
	GUI::Theme::setFontCacheDirectory("");
}

} // namespace
