// The handheld program itself, started on the Queen test game on every
// device class the program simulates, in the shipped modern theme and in the
// built-in classic layout, and on the other engines' test games on a Pocket
// PC (and a smartphone): the game-start check asks for the right-click key
// where the game needs one, the player maps one in the key-mapping dialog by
// tapping and pressing (and the toolbar's key, which a 640x480 game needs,
// leaving the zoom keys), the game runs for a few seconds and the window's
// close request ends it.

#include <gtest/gtest.h>

#include "test/backends/program_games.h"
#include "test/support/program_run.h"
#include "test/support/temp_dir.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

using namespace ProgramTest;

namespace {

// A simulated device: how the overlay of the game-start dialogs is scaled
// onto its screen and whether the picture is turned a quarter.
struct Device {
	const char *name;  // ZIVEZEZ_CE_DEVICE
	int overlayW, overlayH;
	int xMul, xDiv, yMul, yDiv;
	bool turned;
	int rightClickAction;  // its row in the dialog's list
	// The right-click key after the run: on a Pocket PC the one mapped when
	// asked; a smartphone has its own from the start and is not asked.
	const char *rightClickKey;
	// The same after a game that asks for none.
	const char *unaskedRightClickKey;
};

const Device kDevices[] = {
	{ "240x320", 320, 240, 3, 4, 1, 1, false, 7, "006b", "0000" },
	{ "176x220:smartphone", 320, 200, 2, 3, 7, 8, true, 5, "011b", "011b" },
	{ "240x240", 320, 240, 3, 4, 1, 1, false, 7, "006b", "0000" },
	{ "480x640", 320, 240, 1, 1, 1, 1, false, 7, "006b", "0000" },
	{ "640x480", 320, 240, 1, 1, 1, 1, false, 7, "006b", "0000" },
	{ "800x480", 320, 240, 1, 1, 1, 1, false, 7, "006b", "0000" },
};

// The Pocket PC's row of the action that hides the toolbar.
const int kHideToolbarAction = 4;

Point onDevice(const Device &d, Point overlay) {
	const int x = overlay.x * d.xMul / d.xDiv;
	const int y = overlay.y * d.yMul / d.yDiv;
	if (!d.turned)
		return { x, y };
	const int logicalH = d.overlayH * d.yMul / d.yDiv;
	return { logicalH - 1 - y, x };
}

// Taps an action of the key dialog's list: the list shows the first few
// actions, so one further down is first scrolled into view with the
// scroll bar's down arrow, one line a tap.
void tapAction(ProgramRun &run, const Layout &layout, int action) {
	const int kSafelyShownRows = 5;
	const int scroll = std::max(0, action - (kSafelyShownRows - 1));
	const Point downArrow = { layout.var("keysdialog.x") + layout.var("keysdialog_list.x") + layout.var("keysdialog_list.w") - 3,
	                          layout.var("keysdialog.y") + layout.var("keysdialog_list.y") + layout.var("keysdialog_list.h") - 3 };
	for (int i = 0; i < scroll; i++)
		run.tap(downArrow);
	run.tap(layout.rowOf("keysdialog", "keysdialog_list", action - scroll));
}

struct Run {
	const Game *game;
	const Device *device;
	bool modern;
};

std::string runName(const ::testing::TestParamInfo<Run> &info) {
	std::string name = rowName(*info.param.game) + "_" + info.param.device->name;
	for (char &c : name)
		if (!isalnum((unsigned char)c))
			c = '_';
	return name + (info.param.modern ? "_modern" : "_classic");
}

std::vector<Run> allRuns() {
	std::vector<Run> runs;
	for (const Device &d : kDevices)
		for (bool modern : { true, false })
			runs.push_back({ &kGames[0], &d, modern });
	// A smartphone's Escape is its right click, and its screen takes no
	// 640x480 game: games whose first steps press keys, and 640x480 games,
	// are started on the Pocket PC only.
	for (size_t g = 1; g < sizeof(kGames) / sizeof(kGames[0]); g++) {
		const Device *first = &kDevices[0];
		for (const Device &d : kDevices)
			if (!strcmp(d.name, kGames[g].handheldDevice))
				first = &d;
		runs.push_back({ &kGames[g], first, true });
		if (!strstr(kGames[g].firstSteps, "key ") && !kGames[g].highResolution)
			runs.push_back({ &kGames[g], &kDevices[1], false });
	}
	return runs;
}

class HandheldGameProgramTest : public ::testing::TestWithParam<Run> {
protected:
	void SetUp() override {
		// The log files go beside the program file: the program runs from
		// a copy in the test's own folder.
		ASSERT_EQ(0, system(("cp '" ZZ_BINARY_DIR "/" + program() + "' '" + _run.path() + "/'").c_str()));
		GetParam().game->write(_game);
	}

	std::string program() const { return programFor(*GetParam().game, "zivezez-ce"); }

	TempDir _game{ "ce-game" };
	TempDir _run{ "ce-game-run" };
	const std::string &_dir = _run.path();
};

TEST_P(HandheldGameProgramTest, StartsTheGameMapsTheAskedKeyAndQuits) {
	const Device &d = *GetParam().device;
	const bool modern = GetParam().modern;
	const std::string ini = _dir + "/zivezez.ini";
	writeFile(ini, "[zivezez]\ngui_theme=" + std::string(modern ? "modern" : "classic (builtin)") +
	                   "\nthemepath=" ZZ_SOURCE_DIR "/themes\n[" + GetParam().game->gameId + "]\ngameid=" +
	                   GetParam().game->gameId + "\npath=" + _game.path() +
	                   "\nsavepath=" + _dir + "\n" + GetParam().game->settings);

	const Layout layout(d.overlayW, d.overlayH, modern);
	ProgramRun run(_dir + "/" + program(), _dir);
	run.environment = "ZIVEZEZ_CE_DEVICE='" + std::string(d.name) + "' " + environmentFor(*GetParam().game, _game.path());
	run.toWindow = [&d](Point p) { return onDevice(d, p); };
	// The program starts, opens the game and asks for the key.
	const bool asked = GetParam().game->asksForRightClick;
	run.script << "wait 2500;";
	if (asked) {
		tapAction(run, layout, d.rightClickAction);
		run.tap(layout.centreOf("keysdialog", "keysdialog_map"));
		run.script << "key 107;wait 300;";  // 'k'
		run.tap(layout.centreOf("keysdialog", "keysdialog_ok"));
	}
	const bool asksToolbar = GetParam().game->handheldAsksToolbarAndZoom;
	if (asksToolbar) {
		// Then the toolbar's key, which such a game needs; the zoom keys
		// are left unmapped.
		run.script << "wait 1000;";
		tapAction(run, layout, kHideToolbarAction);
		run.tap(layout.centreOf("keysdialog", "keysdialog_map"));
		run.script << "key 104;wait 300;";  // 'h'
		run.tap(layout.centreOf("keysdialog", "keysdialog_ok"));
		for (int zoom = 0; zoom < 2; zoom++) {
			run.script << "wait 1000;";
			run.tap(layout.centreOf("keysdialog", "keysdialog_cancel"));
		}
	}
	run.script << "wait 2500;" << GetParam().game->firstSteps << "shot " << _dir << "/screen.bmp;quit";
	EXPECT_EQ(0, run.exitCode("--config='" + ini + "' " + GetParam().game->gameId)) << readFile(_dir + "/zivezez_stderr.txt");

	// The right-click action's group in the stored list.
	const std::string config = readFile(ini);
	const size_t at = config.find("action_mapping=");
	ASSERT_NE(std::string::npos, at) << config;
	const std::string mapping = config.substr(at + 15, config.find('\n', at) - at - 15);
	EXPECT_EQ(asked ? d.rightClickKey : d.unaskedRightClickKey, mapping.substr(5 * d.rightClickAction, 4)) << mapping;
	if (asksToolbar) {
		EXPECT_EQ("0068", mapping.substr(5 * kHideToolbarAction, 4)) << mapping;
	}

	EXPECT_TRUE(showsAPicture(readFile(_dir + "/screen.bmp")));
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, HandheldGameProgramTest, ::testing::ValuesIn(allRuns()), runName);

// A game whose picture none of the device's scalers fits (the Puzzle
// Pack's 496x400 on a 240x320 Pocket PC) ends the run with exit code 1 and
// the reason in the log, not as a game that ended well.
TEST(HandheldScreenProgramTest, AGameTheScreenCannotShowEndsWithItsReason) {
	const Game *dimp = nullptr;
	for (const Game &g : kGames)
		if (!strcmp(g.gameId, "dimp"))
			dimp = &g;
	ASSERT_NE(nullptr, dimp);
	TempDir game{ "ce-game" }, run{ "ce-game-run" };
	const std::string program = programFor(*dimp, "zivezez-ce");
	ASSERT_EQ(0, system(("cp '" ZZ_BINARY_DIR "/" + program + "' '" + run.path() + "/'").c_str()));
	dimp->write(game);
	const std::string ini = run.path() + "/zivezez.ini";
	writeFile(ini, "[zivezez]\nthemepath=" ZZ_SOURCE_DIR "/themes\n[dimp]\ngameid=dimp\npath=" + game.path() +
	                   "\nsavepath=" + run.path() + "\n");
	ProgramRun r(run.path() + "/" + program, run.path());
	r.environment = "ZIVEZEZ_CE_DEVICE='240x320' " + environmentFor(*dimp, game.path());
	r.script << "wait 2500;quit";
	EXPECT_EQ(1, r.exitCode("--config='" + ini + "' dimp"));
	const std::string log = readFile(run.path() + "/zivezez_stderr.txt");
	EXPECT_NE(std::string::npos, log.find("does not fit the 240x320 screen")) << log;
}

// The bytes of a rectangle of a 24-bit bottom-up BMP, the window's picture.
std::string pictureRegion(const std::string &bmp, int x, int y, int w, int h) {
	if (bmp.size() < 54)
		return "";
	auto u32 = [&bmp](size_t at) { return (uint32)(byte)bmp[at] | (byte)bmp[at + 1] << 8 | (byte)bmp[at + 2] << 16 | (uint32)(byte)bmp[at + 3] << 24; };
	const int width = (int)u32(18), height = (int)u32(22), offset = (int)u32(10);
	const int stride = (width * 3 + 3) & ~3;
	std::string region;
	for (int row = std::max(0, y); row < std::min(height, y + h); row++) {
		const size_t at = offset + (size_t)(height - 1 - row) * stride + std::max(0, x) * 3;
		const int bytes = (std::min(width, x + w) - std::max(0, x)) * 3;
		if (bytes > 0 && at + bytes <= bmp.size())
			region += bmp.substr(at, bytes);
	}
	return region;
}

class HandheldKeyDialogTest : public ::testing::TestWithParam<std::tuple<const Device *, bool>> {
protected:
	TempDir _game{ "ce-keys-game" };
	TempDir _run{ "ce-keys-run" };
	const std::string &_dir = _run.path();
};

// The key dialog the game-start check opens: every widget lies above the
// toolbar (rows 200 and below of a 320x240 overlay; a smartphone shows
// none), and the player sees both text lines change when he binds a key.
TEST_P(HandheldKeyDialogTest, EveryLineLiesAboveTheToolbarAndShowsTheBoundKey) {
	const Device &d = *std::get<0>(GetParam());
	const bool modern = std::get<1>(GetParam());
	const Layout layout(d.overlayW, d.overlayH, modern);
	const int toolbarTop = d.overlayH == 240 ? 200 : d.overlayH;
	const int dialogY = layout.var("keysdialog.y");
	for (const char *name : { "keysdialog_map", "keysdialog_ok", "keysdialog_cancel", "keysdialog_action",
	                          "keysdialog_list", "keysdialog_mapping" }) {
		SCOPED_TRACE(name);
		EXPECT_LE(dialogY + layout.var(std::string(name) + ".y") + layout.var(std::string(name) + ".h"), toolbarTop);
	}

	ASSERT_EQ(0, system(("cp '" ZZ_BINARY_DIR "/zivezez-ce' '" + _dir + "/'").c_str()));
	kGames[0].write(_game);
	const std::string ini = _dir + "/zivezez.ini";
	writeFile(ini, "[zivezez]\ngui_theme=" + std::string(modern ? "modern" : "classic (builtin)") +
	                   "\nthemepath=" ZZ_SOURCE_DIR "/themes\n[queen]\ngameid=queen\npath=" + _game.path() + "\n");
	ProgramRun run(_dir + "/zivezez-ce", _dir);
	run.environment = "ZIVEZEZ_CE_DEVICE='" + std::string(d.name) + "'";
	run.toWindow = [&d](Point p) { return onDevice(d, p); };
	// A smartphone has its right-click key from the start and is not asked:
	// its Bind Keys key (F4) opens the dialog, titled as it ends.
	const bool askedAtStart = strcmp(d.rightClickKey, d.unaskedRightClickKey) != 0;
	run.script << "wait 2500;" << (askedAtStart ? "" : "key 285;wait 1000;") << "shot " << _dir << "/asked.bmp;";
	run.tap(layout.rowOf("keysdialog", "keysdialog_list", 0));
	run.tap(layout.centreOf("keysdialog", "keysdialog_map"));
	run.script << "key 107;wait 300;shot " << _dir << "/bound.bmp;";
	run.tap(layout.centreOf("keysdialog", "keysdialog_ok"));
	run.script << "wait 1000;quit";
	EXPECT_EQ(0, run.exitCode("--config='" + ini + "' queen")) << readFile(_dir + "/zivezez_stderr.txt");

	const std::string asked = readFile(_dir + "/asked.bmp"), bound = readFile(_dir + "/bound.bmp");
	ASSERT_TRUE(showsAPicture(asked));
	for (const char *name : { "keysdialog_action", "keysdialog_mapping" }) {
		SCOPED_TRACE(name);
		const std::string widget(name);
		if (widget == "keysdialog_action" && !askedAtStart)
			continue;
		const Point from = onDevice(d, { layout.var("keysdialog.x") + layout.var(widget + ".x"), dialogY + layout.var(widget + ".y") });
		const Point to = onDevice(d, { layout.var("keysdialog.x") + layout.var(widget + ".x") + layout.var(widget + ".w"),
		                               dialogY + layout.var(widget + ".y") + layout.var(widget + ".h") });
		const int x = std::min(from.x, to.x), y = std::min(from.y, to.y);
		const std::string before = pictureRegion(asked, x, y, std::abs(to.x - from.x), std::abs(to.y - from.y));
		ASSERT_FALSE(before.empty());
		EXPECT_TRUE(before != pictureRegion(bound, x, y, std::abs(to.x - from.x), std::abs(to.y - from.y)));
	}
}

INSTANTIATE_TEST_SUITE_P(EveryDevice, HandheldKeyDialogTest,
                         ::testing::Combine(::testing::ValuesIn([] {
	                                            std::vector<const Device *> devices;
	                                            for (const Device &d : kDevices)
		                                            devices.push_back(&d);
	                                            return devices;
                                            }()),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<const Device *, bool>> &info) {
	                         std::string name = std::get<0>(info.param)->name;
	                         for (char &c : name)
		                         if (!isalnum((unsigned char)c))
			                         c = '_';
	                         return name + (std::get<1>(info.param) ? "_modern" : "_classic");
                         });

} // End of anonymous namespace
