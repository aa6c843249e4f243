// The handheld program itself, started on the Queen test game on every
// device class the program simulates, in the shipped modern theme and in the
// built-in classic layout: the game-start check asks for the right-click key,
// the player maps one in the key-mapping dialog by tapping and pressing, the
// game runs for a few seconds and the window's close request ends it.
//
// The taps go in through test/programs/sdl_input_script.c, loaded into the
// program; where they land on the device follows from the layout the program
// evaluates and from the device's own scaling and turning.

#include <gtest/gtest.h>

#include "common/config-file.h"
#include "common/file.h"
#include "gui/ThemeClassic.h"
#include "gui/ThemeModern.h"
#include "test/engines/queen/game_fixture.h"
#include "test/support/test_system.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string &path, const std::string &text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// A simulated device: how the overlay of the game-start dialogs is scaled
// onto its screen and whether the picture is turned a quarter.
struct Device {
	const char *name;  // ZIVEZEZ_CE_DEVICE
	int width;
	int overlayW, overlayH;
	int xMul, xDiv, yMul, yDiv;
	bool turned;
	int rightClickAction;  // its row in the dialog's list
	// The right-click key after the run: on a Pocket PC the one mapped when
	// asked; a smartphone has its own from the start and is not asked.
	const char *rightClickKey;
};

const Device kDevices[] = {
	{ "240x320", 240, 320, 240, 3, 4, 1, 1, false, 7, "006b" },
	{ "176x220:smartphone", 176, 320, 200, 2, 3, 7, 8, true, 5, "011b" },
	{ "240x240", 240, 320, 240, 3, 4, 1, 1, false, 7, "006b" },
	{ "480x640", 480, 320, 240, 1, 1, 1, 1, false, 7, "006b" },
	{ "640x480", 640, 320, 240, 1, 1, 1, 1, false, 7, "006b" },
	{ "800x480", 800, 320, 240, 1, 1, 1, 1, false, 7, "006b" },
};

struct Point {
	int x, y;
};

Point onDevice(const Device &d, Point overlay) {
	const int x = overlay.x * d.xMul / d.xDiv;
	const int y = overlay.y * d.yMul / d.yDiv;
	if (!d.turned)
		return { x, y };
	const int logicalH = d.overlayH * d.yMul / d.yDiv;
	return { logicalH - 1 - y, x };
}

// The theme as the program builds it, with its layout readable.
template<class ThemeType>
class ReadableTheme : public ThemeType {
public:
	ReadableTheme(OSystem *system, const Common::String &style, const Common::ConfigFile *cfg)
		: ThemeType(system, style, cfg) {}
	Point centreOf(const std::string &parent, const std::string &name) const {
		return { var(parent + ".x") + var(name + ".x") + var(name + ".w") / 2,
		         var(parent + ".y") + var(name + ".y") + var(name + ".h") / 2 };
	}
	int var(const std::string &name) const { return this->_evaluator->getVar(name.c_str()); }
};

// Where the player taps in the key-mapping dialog: the list row of the
// action, the Map button and the OK button, in overlay pixels.
struct DialogTaps {
	Point action, map, ok;
};

template<class ThemeType>
DialogTaps tapsIn(ThemeType &theme, int row) {
	theme.init();
	DialogTaps taps;
	const Point list = theme.centreOf("keysdialog", "keysdialog_list");
	const int listTop = theme.var("keysdialog.y") + theme.var("keysdialog_list.y");
	taps.action = { list.x, listTop + theme.var("ListWidget.topPadding") + row * (theme.getFontHeight() + 2) +
		                        theme.getFontHeight() / 2 };
	taps.map = theme.centreOf("keysdialog", "keysdialog_map");
	taps.ok = theme.centreOf("keysdialog", "keysdialog_ok");
	return taps;
}

DialogTaps dialogTaps(const Device &d, bool modern) {
	TestSystem system(d.overlayW, d.overlayH);
	if (!modern) {
		ReadableTheme<GUI::ThemeClassic> theme(&system, "classic (builtin)", nullptr);
		return tapsIn(theme, d.rightClickAction);
	}
	Common::File::resetDefaultDirectories();
	Common::File::addDefaultDirectory(ZZ_SOURCE_DIR "/themes");
	Common::ConfigFile cfg;
	Common::String type;
	EXPECT_TRUE(GUI::Theme::isThemeConfigUsable("modern", "", &type, &cfg));
	ReadableTheme<GUI::ThemeModern> theme(&system, "modern", &cfg);
	DialogTaps taps = tapsIn(theme, d.rightClickAction);
	Common::File::resetDefaultDirectories();
	return taps;
}

struct Run {
	const Device *device;
	bool modern;
};

std::string runName(const ::testing::TestParamInfo<Run> &info) {
	std::string name = info.param.device->name;
	for (char &c : name)
		if (!isalnum((unsigned char)c))
			c = '_';
	return name + (info.param.modern ? "_modern" : "_classic");
}

std::vector<Run> allRuns() {
	std::vector<Run> runs;
	for (const Device &d : kDevices)
		for (bool modern : { true, false })
			runs.push_back({ &d, modern });
	return runs;
}

class HandheldGameProgramTest : public ::testing::TestWithParam<Run> {
protected:
	void SetUp() override {
		char tmpl[] = "/tmp/zz_ce_game_XXXXXX";
		_dir = mkdtemp(tmpl);
		// The log files go beside the program file: the program runs from
		// a copy in the test's own folder.
		ASSERT_EQ(0, system(("cp '" ZZ_BINARY_DIR "/zivezez-ce' '" + _dir + "/'").c_str()));
		_game.writeRebuilt("CEM10", QueenGame::gameEntries("CEM10", 0), 0);
	}
	void TearDown() override { system(("rm -rf '" + _dir + "'").c_str()); }

	std::string script(const Device &d, const DialogTaps &taps) const {
		std::ostringstream s;
		auto tap = [&](Point overlay) {
			const Point p = onDevice(d, overlay);
			s << "click " << p.x << " " << p.y << ";wait 300;";
		};
		// The program starts, opens the game and asks for the key.
		s << "wait 2500;";
		tap(taps.action);
		tap(taps.map);
		s << "key 107;wait 300;";  // 'k'
		tap(taps.ok);
		s << "wait 2500;shot " << _dir << "/screen.bmp;quit";
		return s.str();
	}

	QueenFixture::QueenGameDir _game;
	std::string _dir;
};

TEST_P(HandheldGameProgramTest, StartsTheGameMapsTheAskedKeyAndQuits) {
	const Device &d = *GetParam().device;
	const bool modern = GetParam().modern;
	const std::string ini = _dir + "/zivezez.ini";
	writeFile(ini, "[zivezez]\ngui_theme=" + std::string(modern ? "modern" : "classic (builtin)") +
	                   "\nthemepath=" ZZ_SOURCE_DIR "/themes\n[queen]\ngameid=queen\npath=" + _game.path() +
	                   "\nsavepath=" + _dir + "\n");

	const std::string cmd = "cd '" + _dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ZIVEZEZ_CE_DEVICE='" +
	                        d.name + "' ZZ_INPUT_SCRIPT='" + script(d, dialogTaps(d, modern)) +
	                        "' LD_PRELOAD='" ZZ_BINARY_DIR "/sdl_input_script.so' "
	                        "ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" timeout 60 ./zivezez-ce "
	                        "--config='" + ini + "' queen > /dev/null 2>&1";
	const int status = system(cmd.c_str());
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(0, WEXITSTATUS(status)) << readFile(_dir + "/zivezez_stderr.txt");

	// The right-click action's group in the stored list.
	const std::string config = readFile(ini);
	const size_t at = config.find("action_mapping=");
	ASSERT_NE(std::string::npos, at) << config;
	const std::string mapping = config.substr(at + 15, config.find('\n', at) - at - 15);
	EXPECT_EQ(d.rightClickKey, mapping.substr(5 * d.rightClickAction, 4)) << mapping;

	// The game was on the screen: the picture is not one colour.
	const std::string shot = readFile(_dir + "/screen.bmp");
	ASSERT_GT(shot.size(), 54u);
	EXPECT_NE(std::string::npos, shot.find_first_not_of(shot[60], 60));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, HandheldGameProgramTest, ::testing::ValuesIn(allRuns()), runName);

} // End of anonymous namespace
