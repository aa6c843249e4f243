// Tests that start the real program: the zivezez binary for the command
// line and the configuration file, and this test binary itself, started
// again as the program with a scripted game, for a run on a real X display.

#include <gtest/gtest.h>

#include "test/support/xvfb_server.h"

#include "backends/sdl/sdl_system.h"
#include "base/plugins.h"
#include "base/program.h"
#include "common/events.h"
#include "common/system.h"
#include "test/base/scripted_plugin.h"
#include "test/support/temp_dir.h"

#include <SDL.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// The program's game for the screen test: it paints a picture, presses the
// screenshot key through SDL's own event queue and waits for the file.
const char kChildVariable[] = "ZZ_PROGRAM_TEST_CHILD";
const char kScreenshotName[] = "zivezez00000.bmp";

void paintAndShoot(ScriptedEngine &engine) {
	OSystem *system = engine.system();
	system->beginGFXTransaction();
	engine.initCommonGraphics(false);
	system->initSize(320, 200);
	system->endGFXTransaction();

	static const byte palette[] = {
		0, 0, 0, 255,    // 0 black
		255, 0, 0, 255,  // 1 red
		0, 255, 0, 255,  // 2 green
		0, 0, 255, 255,  // 3 blue
	};
	system->setPalette(palette, 0, 4);

	static byte picture[320 * 200];
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			byte c = x < 160 ? 1 : 3;
			if (x >= 100 && x < 140 && y >= 50 && y < 90)
				c = 2;
			picture[y * 320 + x] = c;
		}
	}
	system->copyRectToScreen(picture, 320, 0, 0, 320, 200);
	system->updateScreen();

	// Alt+s, as a user would press it, once the window's first events are
	// through: the display's own keyboard state arrives with them and would
	// reset the modifiers. Pressed again if the first press got lost.
	Common::EventManager *events = system->getEventManager();
	for (int i = 0; i < 600 && access(kScreenshotName, F_OK) != 0; ++i) {
		if (i % 200 == 20) {
			SDL_SetModState(KMOD_LALT);
			SDL_Event ev;
			memset(&ev, 0, sizeof(ev));
			ev.type = SDL_KEYDOWN;
			ev.key.state = SDL_PRESSED;
			ev.key.keysym.sym = SDLK_s;
			ev.key.keysym.mod = KMOD_LALT;
			SDL_PushEvent(&ev);
		}
		Common::Event event;
		while (events->pollEvent(event)) {
		}
		system->updateScreen();
		system->delayMillis(10);
	}
	SDL_SetModState(KMOD_NONE);
}

// This binary started again as the program: the SDL system and the driver,
// with the painter's plugin beside the engines.
int runAsProgram() {
	scriptedGames()["painter"].description = "Painter";
	scriptedGames()["painter"].onGo = paintAndShoot;
	PluginMan.addPluginProvider(new ScriptedPluginProvider({ { "Painter Engine", { "painter" } } }));

	g_system = new OSystem_SDL();
	const char *argv[] = { "zivezez", "-c", "test.ini", "-g", "1x", "painter" };
	const int result = programMain(6, argv);
	g_system->quit();
	return result;
}

struct Result {
	int exitCode = -1;
	std::string out, err;
};

std::string readAllFrom(int fd) {
	std::string text;
	char buf[4096];
	ssize_t n;
	while ((n = read(fd, buf, sizeof(buf))) > 0)
		text.append(buf, n);
	return text;
}

// True once the process has a handler of its own for the signal: SDL turns
// SIGTERM into a quit event from the moment its event loop starts.
bool catchesSignal(pid_t pid, int sig) {
	char path[64];
	snprintf(path, sizeof(path), "/proc/%d/status", (int)pid);
	FILE *f = fopen(path, "r");
	if (!f)
		return false;
	char line[256];
	unsigned long long caught = 0;
	while (fgets(line, sizeof(line), f)) {
		if (sscanf(line, "SigCgt: %llx", &caught) == 1)
			break;
	}
	fclose(f);
	return (caught >> (sig - 1)) & 1;
}

// Runs a program in dir with a time limit; its output goes to two files.
// With quitWhenReady the program is asked to quit (SIGTERM, which SDL turns
// into a quit event) as soon as its event loop is running.
Result runIn(const std::string &dir, const std::vector<std::string> &argv, const std::vector<std::string> &env = {},
             int timeLimitSeconds = 60, bool quitWhenReady = false) {
	Result r;
	const std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";
	pid_t pid = fork();
	if (pid == 0) {
		if (chdir(dir.c_str()) != 0)
			_exit(127);
		int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
		dup2(out, 1);
		dup2(err, 2);
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		for (const std::string &e : env) {
			const size_t eq = e.find('=');
			if (eq == std::string::npos)
				unsetenv(e.c_str());
			else
				setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
		}
		std::vector<char *> args;
		for (const std::string &a : argv)
			args.push_back(const_cast<char *>(a.c_str()));
		args.push_back(nullptr);
		execv(args[0], args.data());
		_exit(127);
	}

	int status = 0;
	const time_t deadline = time(nullptr) + timeLimitSeconds;
	bool quitSent = false;
	for (;;) {
		pid_t done = waitpid(pid, &status, WNOHANG);
		if (done == pid)
			break;
		if (quitWhenReady && !quitSent && catchesSignal(pid, SIGTERM)) {
			kill(pid, SIGTERM);
			quitSent = true;
		}
		if (time(nullptr) > deadline) {
			kill(pid, SIGKILL);
			waitpid(pid, &status, 0);
			ADD_FAILURE() << "time limit reached: " << argv[0];
			break;
		}
		poll(nullptr, 0, 20);
	}
	if (WIFEXITED(status))
		r.exitCode = WEXITSTATUS(status);

	int fd = open(outPath.c_str(), O_RDONLY);
	r.out = readAllFrom(fd);
	close(fd);
	fd = open(errPath.c_str(), O_RDONLY);
	r.err = readAllFrom(fd);
	close(fd);
	unlink(outPath.c_str());
	unlink(errPath.c_str());
	return r;
}

std::string readFile(const std::string &path) {
	int fd = open(path.c_str(), O_RDONLY);
	if (fd < 0)
		return "";
	std::string text = readAllFrom(fd);
	close(fd);
	return text;
}

void writeFile(const std::string &path, const std::string &text) {
	FILE *f = fopen(path.c_str(), "wb");
	fputs(text.c_str(), f);
	fclose(f);
}

bool exists(const std::string &path) {
	return access(path.c_str(), F_OK) == 0;
}

class ProgramTest : public ::testing::Test {
protected:

	Result zivezez(std::vector<std::string> args, bool quitWhenReady = false) {
		args.insert(args.begin(), ZZ_BINARY_DIR "/zivezez");
		return runIn(_dir, args, {}, 60, quitWhenReady);
	}

	TempDir _temp{ "program" };
	std::string _dir = _temp.path();
};

const char kUsingDefault[] = "Using configuration file: zivezez.ini\n";
const char kCreatingDefault[] = "Creating configuration file: zivezez.ini\n";
const char kDashes[] = "-------------------- ------------------------------------------------------\n";

TEST_F(ProgramTest, InformationalCommands) {
	writeFile(_dir + "/zivezez.ini", "[zivezez]\n\n[monkey]\ndescription=The Secret\n");
	struct Case {
		std::vector<std::string> args;
		std::string expectedStart;  // after the configuration line
		std::string expectedEnd;
	};
	const Case cases[] = {
		{ { "--version" }, "Zivezez 0.10.0svn (", ")\nFeatures compiled in: Tremor MP3 zLib \n" },
		{ { "-v", "--nonsense" }, "Zivezez 0.10.0svn (", ")\nFeatures compiled in: Tremor MP3 zLib \n" },
		{ { "-h" }, "Zivezez - Graphical Adventure Game Interpreter\nUsage: zivezez [OPTIONS]... [GAME]\n",
		  "\"no-\", e.g. \"--no-aspect-ratio\".\n" },
		{ { "help" }, "Zivezez - Graphical Adventure Game Interpreter\n", "\"--no-aspect-ratio\".\n" },
		{ { "--list-games" }, std::string("Game ID              Full Title                                            \n") + kDashes, "\n" },
		{ { "-t" }, std::string("Target               Description                                           \n") + kDashes,
		  "monkey               The Secret\n" },
		{ { "--test-detector" }, "Looking at target 'monkey', gameid '', path '' ...\n ... no path specified, skipping\n",
		  "Detector test run: 0 fail, 0 success, 1 skipped, out of 1\n" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.args[0]);
		Result r = zivezez(c.args);
		EXPECT_EQ(0, r.exitCode);
		ASSERT_EQ(0u, r.out.find(kUsingDefault)) << r.out;
		const std::string rest = r.out.substr(strlen(kUsingDefault));
		EXPECT_EQ(0u, rest.find(c.expectedStart)) << rest;
		ASSERT_GE(rest.size(), c.expectedEnd.size());
		EXPECT_EQ(c.expectedEnd, rest.substr(rest.size() - c.expectedEnd.size())) << rest;
		EXPECT_EQ("", r.err);
	}
}

TEST_F(ProgramTest, FirstStartCreatesTheConfigurationFile) {
	Result first = zivezez({ "--version" });
	EXPECT_EQ(0u, first.out.find(std::string(kCreatingDefault) + kUsingDefault)) << first.out;
	EXPECT_TRUE(exists(_dir + "/zivezez.ini"));

	Result second = zivezez({ "--version" });
	EXPECT_EQ(0u, second.out.find(kUsingDefault)) << second.out;
	EXPECT_EQ(std::string::npos, second.out.find("Creating"));
}

TEST_F(ProgramTest, ConfigurationIsWrittenBackInOrderWithComments) {
	const std::string text =
		"# settings of my machine\n"
		"[zivezez]\n"
		"gfx_mode=2x\n"
		"# loud\n"
		"music_volume=250\n"
		"\n"
		"# the first game\n"
		"[zebra]\n"
		"path=/games/zebra\n"
		"\n"
		"[alpha]\n"
		"description=Alpha\n";
	writeFile(_dir + "/zivezez.ini", text);
	Result r = zivezez({ "-t" });
	EXPECT_EQ(0, r.exitCode);
	const std::string written = readFile(_dir + "/zivezez.ini");
	size_t last = 0;
	for (const char *piece : { "# settings of my machine\n[zivezez]\n", "gfx_mode=2x\n", "# loud\nmusic_volume=250\n",
	                           "# the first game\n[zebra]\n", "path=/games/zebra\n", "[alpha]\n", "description=Alpha\n" }) {
		const size_t at = written.find(piece, last);
		ASSERT_NE(std::string::npos, at) << piece << "\nin:\n" << written;
		last = at;
	}
	// Defaults and the transient settings are never written.
	EXPECT_EQ(std::string::npos, written.find("autosave_period"));
}

TEST_F(ProgramTest, AlternativeConfigurationFile) {
	writeFile(_dir + "/other.ini", "[t1]\ndescription=From the other file\n");
	Result r = zivezez({ "-c", "other.ini", "-t" });
	EXPECT_EQ(0, r.exitCode);
	EXPECT_EQ(0u, r.out.find("Using configuration file: other.ini\n"));
	EXPECT_NE(std::string::npos, r.out.find("t1                   From the other file\n"));
	EXPECT_FALSE(exists(_dir + "/zivezez.ini"));
}

TEST_F(ProgramTest, BadCommandLineEndsBeforeTheConfigurationIsRead) {
	struct Case {
		std::vector<std::string> args;
		std::string message;
	};
	const Case cases[] = {
		{ { "--bogus" }, "Unrecognized option '--bogus'" },
		{ { "a", "b" }, "Stray argument 'a'" },
		{ { "-m" }, "Option '-m' requires an argument" },
		{ { "-s", "loud" }, "--sfx-volume: Invalid number 'loud'" },
		{ { "-g", "huge" }, "Unrecognized graphics mode 'huge'" },
		{ { "-c", "x.ini", "-e", "fm" }, "Unrecognized music driver 'fm'" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.message);
		Result r = zivezez(c.args);
		EXPECT_EQ(1, r.exitCode);
		EXPECT_EQ("zivezez: " + c.message + "\nUsage: zivezez [OPTIONS]... [GAME]\n\nTry 'zivezez --help' for more options.\n", r.out);
		EXPECT_FALSE(exists(_dir + "/zivezez.ini"));
		EXPECT_FALSE(exists(_dir + "/x.ini"));
	}
}

TEST_F(ProgramTest, UnknownTargetIsRefusedAfterTheConfigurationIsRead) {
	writeFile(_dir + "/zivezez.ini", "[known]\ngameid=whatever\n");
	Result r = zivezez({ "unknown" });
	EXPECT_EQ(1, r.exitCode);
	EXPECT_EQ(std::string(kUsingDefault) +
	          "zivezez: Unrecognized game target 'unknown'\nUsage: zivezez [OPTIONS]... [GAME]\n\nTry 'zivezez --help' for more options.\n",
	          r.out);
}

// The next two reach the launcher. They rely on the stand-in that ends the
// program; the launcher dialog needs its own way to be closed here.
TEST_F(ProgramTest, ConfiguredTargetWithoutAnEngineGoesToTheLauncher) {
	writeFile(_dir + "/zivezez.ini", "[known]\ngameid=NoEngineHasThis\n");
	// The launcher waits for the user; quitting it ends the program.
	Result r = zivezez({ "known" }, true);
	EXPECT_EQ(0, r.exitCode);
	EXPECT_NE(std::string::npos, r.out.find("Looking for noenginehasthis\nFailed game detection\n"));
	EXPECT_NE(std::string::npos, r.err.find("WARNING: noenginehasthis is an invalid gameid. Use the --list-games option to list supported gameid!"));
}

TEST_F(ProgramTest, WithoutATargetTheLauncherRunsUntilTheUserQuits) {
	Result r = zivezez({ "--music-volume=10" }, true);
	EXPECT_EQ(0, r.exitCode);
	EXPECT_EQ(std::string::npos, r.out.find("Looking for")) << "no game is started without a choice";
}

// 24- or 32-bit BMP pixel at (x, y) from the top, as red, green, blue.
bool bmpPixel(const std::string &bmp, int x, int y, int *r, int *g, int *b) {
	if (bmp.size() < 54 || bmp[0] != 'B' || bmp[1] != 'M')
		return false;
	auto le32 = [&](size_t at) { return (uint32)(byte)bmp[at] | (uint32)(byte)bmp[at + 1] << 8 | (uint32)(byte)bmp[at + 2] << 16 | (uint32)(byte)bmp[at + 3] << 24; };
	const uint32 offset = le32(10);
	const int32 width = (int32)le32(18);
	int32 height = (int32)le32(22);
	const int bpp = (byte)bmp[28] | (byte)bmp[29] << 8;
	if (bpp != 24 && bpp != 32)
		return false;
	const bool bottomUp = height > 0;
	if (height < 0)
		height = -height;
	const size_t pitch = ((size_t)width * (bpp / 8) + 3) & ~(size_t)3;
	const int row = bottomUp ? height - 1 - y : y;
	const size_t at = offset + row * pitch + (size_t)x * (bpp / 8);
	if (x >= width || y >= height || at + 3 > bmp.size())
		return false;
	*b = (byte)bmp[at];
	*g = (byte)bmp[at + 1];
	*r = (byte)bmp[at + 2];
	return true;
}

TEST_F(ProgramTest, ScreenshotHotKeyOnARealDisplay) {
	if (system("command -v xvfb-run > /dev/null 2>&1 && command -v Xvfb > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "xvfb-run or Xvfb is not installed";

	XServer server;
	const std::string display = server.start();
	ASSERT_FALSE(display.empty()) << "Xvfb did not start";

	writeFile(_dir + "/test.ini", "[painter]\npath=.\n");
	char self[4096];
	const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
	ASSERT_GT(n, 0);
	self[n] = 0;

	// The program ends through quit(), never freeing what it holds, and the
	// X library keeps some memory to the end: no leak report for it.
	Result r = runIn(_dir, { self },
	                 { std::string(kChildVariable) + "=1", "DISPLAY=" + display, "SDL_VIDEODRIVER=x11",
	                   "SDL_AUDIODRIVER=dummy", "LSAN_OPTIONS=detect_leaks=0" }, 90);
	ASSERT_EQ(0, r.exitCode) << r.out << r.err;
	EXPECT_NE(std::string::npos, r.out.find("Trying to start game 'Painter'\n")) << r.out;
	EXPECT_NE(std::string::npos, r.out.find(std::string("Saved '") + kScreenshotName + "'")) << r.out << r.err;

	const std::string bmp = readFile(_dir + "/" + kScreenshotName);
	ASSERT_FALSE(bmp.empty());
	struct Probe {
		int x, y;  // in game pixels
		int r, g, b;
	};
	const Probe probes[] = {
		{ 10, 10, 255, 0, 0 },    // red left half
		{ 300, 190, 0, 0, 255 },  // blue right half
		{ 120, 70, 0, 255, 0 },   // green square
		{ 99, 70, 255, 0, 0 },    // just left of it
		{ 120, 90, 255, 0, 0 },   // just below it
	};
	int r0, g0, b0;
	ASSERT_TRUE(bmpPixel(bmp, 0, 0, &r0, &g0, &b0)) << "not a 24- or 32-bit BMP";
	const int32 width = (int32)((byte)bmp[18] | (byte)bmp[19] << 8);
	const int scale = width / 320;
	ASSERT_GE(scale, 1);
	for (const Probe &p : probes) {
		SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
		int r, g, b;
		ASSERT_TRUE(bmpPixel(bmp, p.x * scale, p.y * scale, &r, &g, &b));
		// 16-bit screens keep 5 or 6 bits of each channel.
		EXPECT_NEAR(p.r, r, 8);
		EXPECT_NEAR(p.g, g, 8);
		EXPECT_NEAR(p.b, b, 8);
	}
}

} // namespace

// Our own entry, in place of the test framework's: the screen test starts
// this binary again as the program.
int main(int argc, char **argv) {
	if (getenv(kChildVariable))
		return runAsProgram();
	testing::InitGoogleTest(&argc, argv);
	return RUN_ALL_TESTS();
}
