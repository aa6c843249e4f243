/*
 * Feeds synthetic events into SDL's queue and checks which engine events the SDL backend reports
 * for them and which it swallows as hot keys. Most tests first call startScreen, which sets a mode
 * and drains the events this causes, so that whatever pollEvent returns afterwards comes from the
 * test's own input. Keys mostly go through tapKey, which polls press and release together, while
 * mouse and joystick events are pushed one by one. SDL's modifier state and the working directory
 * belong to the whole process, so tapKey and TempWorkingDir put them back. Pointer stepping
 * depends on the clock that the test moves by hand.
 */
#include "sdl_fixture.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

class SdlEventsTest : public SdlSystemTest {
protected:
	// Presses and releases a key with the modifiers held; the events the
	// system reported.
	std::vector<Common::Event> tapKey(SDLKey sym, SDLMod mod, Uint16 unicode = 0) {
		pushKey(SDL_KEYDOWN, sym, mod, unicode);
		// Both events are queued before the first poll, so the release is handled under the same
		// modifier state as the press.
		pushKey(SDL_KEYUP, sym, mod, unicode);
		std::vector<Common::Event> events = pollAll();
		// The modifiers are read from SDL's global state while polling, so they may be cleared
		// only after pollAll. Left set, they would also apply to later input that does not set its
		// own.
		SDL_SetModState(KMOD_NONE);
		return events;
	}
};

// A temporary directory that is the working directory while it lives.
class TempWorkingDir {
public:
	TempWorkingDir() {
		getcwd(_old, sizeof(_old));
		EXPECT_EQ(0, chdir(_dir.c_str()));
	}
	~TempWorkingDir() {
		// This body runs before _dir is destroyed, so the process has left the temporary folder by
		// then. _old is an absolute path and works even when a test has removed its current
		// folder.
		EXPECT_EQ(0, chdir(_old));
	}
	const std::string &path() const { return _dir.path(); }

private:
	TempDir _dir{ "sdl-events" };
	char _old[4096];
};

std::vector<byte> readFile(const std::string &name) {
	std::vector<byte> data;
	// A file that cannot be opened gives an empty vector, which the size check in the screenshot
	// test turns into a failure.
	FILE *f = fopen(name.c_str(), "rb");
	if (!f)
		return data;
	// An int keeps the byte 0xFF, read as 255, distinct from the negative EOF.
	int c;
	while ((c = fgetc(f)) != EOF)
		data.push_back((byte)c);
	fclose(f);
	return data;
}

uint32 le32(const std::vector<byte> &d, size_t at) {
	// Little-endian: the bytes 0x20, 0, 0, 0 give 32. The top byte is made unsigned first, as
	// shifting 0x80 or more up by 24 does not fit an int. The caller must make sure that at + 3 is
	// inside the data.
	return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | ((uint32)d[at + 3] << 24);
}

} // End of anonymous namespace

TEST_F(SdlEventsTest, ScreenChangeIsReportedOnceBeforeOtherEvents) {
	startScreen(1);
	// Read after startScreen, because setting up the screen changes the count too.
	const int count = sys->getScreenChangeCount();
	pushKey(SDL_KEYDOWN, SDLK_b, KMOD_NONE, 'b');
	// Modes 1 and 5 both double the picture, so the change is reported even though the output
	// stays 640 wide. The key was queued earlier and must still come out second.
	ASSERT_TRUE(sys->setGraphicsMode(5));

	Common::Event e;
	ASSERT_TRUE(sys->pollEvent(e));
	EXPECT_EQ(Common::kEventScreenChanged, e.type);
	EXPECT_EQ(count + 1, sys->getScreenChangeCount());
	ASSERT_TRUE(sys->pollEvent(e));
	EXPECT_EQ(Common::kEventKeyDown, e.type);
	EXPECT_EQ('b', e.kbd.keycode);
	EXPECT_FALSE(sys->pollEvent(e));
	EXPECT_EQ(count + 1, sys->getScreenChangeCount());
}

TEST_F(SdlEventsTest, KeysAreTranslatedToCharacters) {
	startScreen(0);
	struct Case {
		SDLKey sym;
		SDLMod mod;
		Uint16 unicode;
		uint16 ascii;
		byte flags;
	};
	// A nonzero unicode value is the character as it stands, so 0x00E4 wins over a shifted 'A'.
	// Without one the character follows from the key: F1 to F9 count up from 315, which makes F5
	// 315 + 4 = 319, while F10 and the arrows keep SDL's code. Num Lock and Shift alone give 0.
	const Case cases[] = {
		{SDLK_a, KMOD_LSHIFT, 0, 'A', Common::KBD_SHIFT},
		{SDLK_a, KMOD_NONE, 0, 'a', 0},
		{SDLK_a, KMOD_RSHIFT, 0x00E4, 0x00E4, Common::KBD_SHIFT},
		{SDLK_F1, KMOD_NONE, 0, 315, 0},
		{SDLK_F5, KMOD_NONE, 0, 319, 0},
		{SDLK_F9, KMOD_NONE, 0, 323, 0},
		{SDLK_F10, KMOD_NONE, 0, SDLK_F10, 0},
		{SDLK_KP7, KMOD_NONE, 0, '7', 0},
		{SDLK_KP0, KMOD_NONE, '0', '0', 0},
		{SDLK_UP, KMOD_NONE, 0, 273, 0},
		{SDLK_PAGEDOWN, KMOD_NONE, 0, 281, 0},
		{SDLK_NUMLOCK, KMOD_NONE, 0, 0, 0},
		{SDLK_LSHIFT, KMOD_LSHIFT, 0, 0, Common::KBD_SHIFT},
		{SDLK_RETURN, KMOD_NONE, 13, 13, 0},
		{SDLK_s, (SDLMod)(KMOD_LALT | KMOD_LSHIFT), 'S', 'S', Common::KBD_ALT | Common::KBD_SHIFT},
		{SDLK_c, KMOD_RCTRL, 3, 3, Common::KBD_CTRL},
		{SDLK_q, KMOD_LALT, 'q', 'q', Common::KBD_ALT},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "key " << c.sym << " mod " << c.mod);
		std::vector<Common::Event> events = tapKey(c.sym, c.mod, c.unicode);
		ASSERT_EQ(2u, events.size());
		EXPECT_EQ(Common::kEventKeyDown, events[0].type);
		EXPECT_EQ(Common::kEventKeyUp, events[1].type);
		// The release carries the same code, character and flags as the press, including Shift's
		// own flag when Shift is the key.
		for (const Common::Event &e : events) {
			EXPECT_EQ(c.sym, e.kbd.keycode);
			EXPECT_EQ(c.ascii, e.kbd.ascii);
			EXPECT_EQ(c.flags, e.kbd.flags);
		}
	}
}

TEST_F(SdlEventsTest, QuitKeysAndTheWindowCloseReportQuit) {
	startScreen(0);
	struct Case {
		SDLKey sym;
		SDLMod mod;
	};
	const Case cases[] = {{SDLK_x, KMOD_LALT}, {SDLK_x, KMOD_RALT}, {SDLK_z, KMOD_LCTRL}};
	for (const Case &c : cases) {
		pushKey(SDL_KEYDOWN, c.sym, c.mod);
		Common::Event e;
		ASSERT_TRUE(sys->pollEvent(e));
		EXPECT_EQ(Common::kEventQuit, e.type);
		// Empties SDL's queue directly, so that nothing left from one combination can answer the
		// poll of the next.
		drainSdlEvents();
	}

	SDL_Event quit;
	memset(&quit, 0, sizeof(quit));
	quit.type = SDL_QUIT;
	// SDL copies the event into its queue, so a local variable is enough.
	SDL_PushEvent(&quit);
	Common::Event e;
	ASSERT_TRUE(sys->pollEvent(e));
	EXPECT_EQ(Common::kEventQuit, e.type);
}

TEST_F(SdlEventsTest, AltReturnSwitchesFullScreenWithoutAnEvent) {
	startScreen(0);
	fillScreen(320, 200, [](int, int) { return 24; });
	sys->updateScreen();
	ASSERT_TRUE(sys->getFeatureState(OSystem::kFeatureFullScreen));

	std::vector<Common::Event> events = tapKey(SDLK_RETURN, KMOD_LALT);
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureFullScreen));
	EXPECT_FALSE(output()->flags & SDL_FULLSCREEN);
	// No updateScreen is called after the switch: the rebuilt output must already show the
	// picture.
	EXPECT_EQ(rampColor(24), outPixel(100, 100));
	// Only the screen change of the rebuild and the key release come out.
	for (const Common::Event &e : events)
		EXPECT_NE(Common::kEventKeyDown, e.type);

	// The keypad Enter and the right Alt key work as well, and a second press switches back. Its
	// events are polled inside tapKey, so they do not mix with those of the next key.
	tapKey(SDLK_KP_ENTER, KMOD_RALT);
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureFullScreen));

	// Ctrl + M grabs the input and gives no key event either.
	events = tapKey(SDLK_m, KMOD_LCTRL);
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ(Common::kEventKeyUp, events[0].type);
}

TEST_F(SdlEventsTest, ScalerHotKeysMoveWithinAndBetweenFamilies) {
	struct Case {
		int startMode;
		SDLKey sym;
		int expectedMode;
	};
	// Plus and minus change the factor inside a family and stop at its ends: hq3x (9) goes to hq2x
	// (8), and 3x stays 3x. Minus from advmame2x (6) ends at plain 1x. A digit picks a family and
	// keeps the factor where it can: "2" at 3x gives advmame3x (7), but "4" falls back to 2xsai
	// (3), which only doubles. "9" names no family, and "3" at 1x leaves mode 0 showing.
	const Case cases[] = {
		{1, SDLK_PLUS, 2},
		{1, SDLK_EQUALS, 2},
		{1, SDLK_KP_PLUS, 2},
		{2, SDLK_PLUS, 2},
		{6, SDLK_MINUS, 0},
		{9, SDLK_KP_MINUS, 8},
		{0, SDLK_MINUS, 0},
		{2, SDLK_4, 3},
		{2, SDLK_KP4, 3},
		{2, SDLK_9, 2},
		{1, SDLK_1, 1},
		{1, SDLK_2, 6},
		{1, SDLK_3, 8},
		{1, SDLK_4, 3},
		{1, SDLK_5, 4},
		{1, SDLK_6, 5},
		{1, SDLK_7, 10},
		{1, SDLK_8, 11},
		{2, SDLK_2, 7},
		{2, SDLK_3, 9},
		{2, SDLK_8, 11},
		{0, SDLK_3, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.startMode << " key " << c.sym);
		startScreen(c.startMode);
		std::vector<Common::Event> events = tapKey(c.sym, (SDLMod)(KMOD_LCTRL | KMOD_LALT));
		EXPECT_EQ(c.expectedMode, sys->getGraphicsMode());
		// Neither the key nor its release reaches the game; a new mode is
		// reported at the next poll.
		EXPECT_TRUE(events.empty());
		// Taken here because tapKey's polling has already ended without it. Where the mode stays
		// the same nothing is expected, and the next startScreen drains the queue anyway.
		if (c.expectedMode != c.startMode) {
			Common::Event e;
			ASSERT_TRUE(sys->pollEvent(e));
			EXPECT_EQ(Common::kEventScreenChanged, e.type);
		}
	}

	// The family stays chosen: "3" then "+" from 1x goes to hq2x.
	startScreen(0);
	tapKey(SDLK_3, (SDLMod)(KMOD_LCTRL | KMOD_LALT));
	tapKey(SDLK_PLUS, (SDLMod)(KMOD_LCTRL | KMOD_LALT));
	EXPECT_EQ(8, sys->getGraphicsMode());
	// Shift held as well does not disturb the hot key. The step leads to hq3x, and 320 * 3 = 960.
	tapKey(SDLK_PLUS, (SDLMod)(KMOD_LCTRL | KMOD_LALT | KMOD_LSHIFT));
	EXPECT_EQ(9, sys->getGraphicsMode());
	EXPECT_EQ(960, output()->w);
}

TEST_F(SdlEventsTest, CtrlAltASwitchesAspectCorrection) {
	startScreen(1);
	tapKey(SDLK_a, (SDLMod)(KMOD_LCTRL | KMOD_LALT));
	EXPECT_TRUE(sys->getFeatureState(OSystem::kFeatureAspectCorrection));
	// 200 lines are stretched to 240 and then doubled to 480; without correction they are 200 * 2
	// = 400.
	EXPECT_EQ(480, output()->h);
	tapKey(SDLK_a, (SDLMod)(KMOD_RCTRL | KMOD_RALT));
	EXPECT_FALSE(sys->getFeatureState(OSystem::kFeatureAspectCorrection));
	EXPECT_EQ(400, output()->h);
}

TEST_F(SdlEventsTest, PointerPositionsAreTurnedBackIntoGameCoordinates) {
	struct Case {
		int mode;
		bool aspect;
		bool overlay;
		Uint16 x, y;
		int16 gameX, gameY;
	};
	// Output pixels are divided by the factor: 101 / 2 gives 50 and 959 / 3 gives 319. With
	// correction the line is also squeezed back: 100 / 2 = 50, and 50 * 200 / 240 = 41.67 comes
	// out as 42. With the overlay shown, positions pass through unchanged, correction or not.
	const Case cases[] = {
		{1, true, false, 100, 100, 50, 42},
		{1, false, false, 101, 99, 50, 49},
		{2, false, false, 959, 599, 319, 199},
		{1, true, true, 100, 100, 100, 100},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "mode " << c.mode << " at " << c.x << "," << c.y);
		startScreen(c.mode, 320, 200, c.aspect);
		if (c.overlay)
			sys->showOverlay();
		drainSdlEvents();

		struct Button {
			Uint8 type;
			Uint8 button;
			Common::EventType expected;
		};
		const Button buttons[] = {
			{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, Common::kEventLeftButtonDown},
			{SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, Common::kEventLeftButtonUp},
			{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, Common::kEventRightButtonDown},
			{SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, Common::kEventRightButtonUp},
			{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELUP, Common::kEventWheelUp},
			{SDL_MOUSEBUTTONDOWN, SDL_BUTTON_WHEELDOWN, Common::kEventWheelDown},
		};
		for (const Button &b : buttons) {
			pushMouseButton(b.type, b.button, c.x, c.y);
			Common::Event e;
			ASSERT_TRUE(sys->pollEvent(e));
			EXPECT_EQ(b.expected, e.type);
			EXPECT_EQ(c.gameX, e.mouse.x);
			EXPECT_EQ(c.gameY, e.mouse.y);
		}
		// The middle button and its release, and wheel releases, are skipped.
		pushMouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, c.x, c.y);
		pushMouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, c.x, c.y);
		pushMouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_WHEELUP, c.x, c.y);
		EXPECT_TRUE(pollAll().empty());
	}
}

TEST_F(SdlEventsTest, MouseMotionMovesTheCursor) {
	startScreen(1);
	pushMotion(300, 201);
	Common::Event e;
	ASSERT_TRUE(sys->pollEvent(e));
	EXPECT_EQ(Common::kEventMouseMove, e.type);
	// 201 / 2 is cut to 100. The cursor state must hold the same game position as the event.
	EXPECT_EQ(Common::Point(150, 100), e.mouse);
	EXPECT_EQ(150, sys->cursorX());
	EXPECT_EQ(100, sys->cursorY());
}

TEST_F(SdlEventsTest, ScreenshotTakesTheFirstFreeNameAndHoldsTheOutput) {
	TempWorkingDir dir;
	// Empty files are enough, as a name counts as taken once a file has it. The first free number
	// is then 2.
	for (const char *name : {"zivezez00000.bmp", "zivezez00001.bmp"}) {
		FILE *f = fopen(name, "wb");
		ASSERT_NE(nullptr, f);
		fclose(f);
	}
	startScreen(1, 16, 8);
	// Steps of 8 stay distinct after the palette colours are cut to 5 or 6 bits per channel.
	auto pattern = [](int x, int y) { return 8 * ((x + 2 * y) % 32); };
	fillScreen(16, 8, pattern);
	sys->updateScreen();

	// Alt + Shift + S is an ordinary key.
	std::vector<Common::Event> events = tapKey(SDLK_s, (SDLMod)(KMOD_LALT | KMOD_LSHIFT), 'S');
	ASSERT_EQ(2u, events.size());
	EXPECT_EQ(Common::kEventKeyDown, events[0].type);
	struct stat st;
	EXPECT_NE(0, stat("zivezez00002.bmp", &st));

	// The press is used up by the screenshot and only the release is reported.
	events = tapKey(SDLK_s, KMOD_LALT);
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ(Common::kEventKeyUp, events[0].type);

	std::vector<byte> bmp = readFile("zivezez00002.bmp");
	// 54 bytes are the two headers of a plain BMP file. Checking this first keeps the header reads
	// below inside the vector.
	ASSERT_GE(bmp.size(), 54u);
	ASSERT_EQ('B', bmp[0]);
	ASSERT_EQ('M', bmp[1]);
	const uint32 offset = le32(bmp, 10);
	const int32 width = (int32)le32(bmp, 18);
	const int32 height = (int32)le32(bmp, 22);
	const int bpp = bmp[28] | (bmp[29] << 8);
	ASSERT_EQ(32, width);
	ASSERT_EQ(16, height);
	ASSERT_EQ(24, bpp);
	// BMP rows are padded to a multiple of four bytes: 32 * 3 + 3 = 99, rounded down to 96.
	const size_t rowBytes = (width * 3 + 3) & ~3;
	ASSERT_GE(bmp.size(), offset + rowBytes * height);

	int wrong = 0;
	for (int y = 0; y < 16; y++) {
		// Rows are stored bottom-up, pixels as blue, green, red.
		const byte *row = &bmp[offset + (15 - y) * rowBytes];
		// The output is doubled, so pixel (x, y) of the picture shows game pixel (x / 2, y / 2).
		// Counting the mismatches gives one failure with a number instead of up to 512.
		for (int x = 0; x < 32; x++) {
			Uint8 r, g, b;
			SDL_GetRGB(rampColor(pattern(x / 2, y / 2)), output()->format, &r, &g, &b);
			// SDL widens 5 and 6 bits to 8 in more than one way.
			wrong += (row[x * 3] & 0xF8) != (b & 0xF8) || (row[x * 3 + 1] & 0xFC) != (g & 0xFC) ||
			         (row[x * 3 + 2] & 0xF8) != (r & 0xF8);
		}
	}
	EXPECT_EQ(0, wrong);
	// One key press writes one file.
	EXPECT_NE(0, stat("zivezez00003.bmp", &st));
}

TEST_F(SdlEventsTest, ScreenshotThatCannotBeWrittenIsReportedAndPollingGoesOn) {
	TempWorkingDir dir;
	// A working folder that is gone: no file can be made in it.
	ASSERT_EQ(0, mkdir("gone", 0700));
	ASSERT_EQ(0, chdir("gone"));
	// The folder is removed by its full path while the process is still inside it.
	ASSERT_EQ(0, rmdir((dir.path() + "/gone").c_str()));
	startScreen(1, 16, 8);

	// Capturing starts after startScreen, so that only the output of the key press is compared.
	testing::internal::CaptureStdout();
	pushKey(SDL_KEYDOWN, SDLK_s, KMOD_LALT);
	EXPECT_TRUE(pollAll().empty());
	fflush(stdout);
	const std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ("Could not save screenshot!\n", out);

	// KMOD_NONE also clears the Alt key that the previous pushKey left held.
	pushKey(SDL_KEYDOWN, SDLK_b, KMOD_NONE, 'b');
	std::vector<Common::Event> events = pollAll();
	ASSERT_EQ(1u, events.size());
	EXPECT_EQ(Common::kEventKeyDown, events[0].type);
	EXPECT_EQ('b', events[0].kbd.ascii);
}

TEST_F(SdlEventsTest, ExposedWindowIsRedrawnWholeWithoutAnEvent) {
	startScreen(1, 16, 8);
	auto pattern = [](int x, int y) { return 3 * x + 7 * y; };
	fillScreen(16, 8, pattern);
	sys->updateScreen();
	ASSERT_EQ(rampColor(pattern(5, 3)), outPixel(10, 6));

	// Whatever covered the window spoilt it; nothing changed in the game.
	fillOutput(0x1234);
	// With no game change to draw, an update leaves the spoilt pixels alone. This shows that the
	// later repair comes from the expose event.
	sys->updateScreen();
	ASSERT_EQ(0x1234, outPixel(10, 6));

	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_VIDEOEXPOSE;
	ASSERT_EQ(0, SDL_PushEvent(&ev));
	// Polling swallows the expose event and only marks the work; the picture comes back at the
	// next updateScreen.
	EXPECT_TRUE(pollAll().empty());
	sys->updateScreen();
	int wrong = 0;
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 32; x++)
			wrong += outPixel(x, y) != rampColor(pattern(x / 2, y / 2));
	EXPECT_EQ(0, wrong);
}

TEST_F(SdlEventsTest, HotKeysBeforeTheFirstModeChangeNothing) {
	TempWorkingDir dir;
	// No startScreen here: the hot key is still recognised, so only the release comes out, but
	// there is no picture to save.
	EXPECT_TRUE(tapKey(SDLK_s, KMOD_LALT).size() == 1);
	struct stat st;
	EXPECT_NE(0, stat("zivezez00000.bmp", &st));
	tapKey(SDLK_RETURN, KMOD_LALT);
	tapKey(SDLK_a, (SDLMod)(KMOD_LCTRL | KMOD_LALT));
	tapKey(SDLK_PLUS, (SDLMod)(KMOD_LCTRL | KMOD_LALT));
	// SDL has no video surface until a mode is set, so null shows that none of the keys opened a
	// window.
	EXPECT_EQ(nullptr, output());
	EXPECT_EQ(0, sys->getWidth());
}

TEST_F(SdlEventsTest, JoystickAxesDriveTheKeyboardPointer) {
	startScreen(1);
	struct Case {
		Uint8 axis;
		Sint16 value;
		int16 speedX, speedY;
	};
	// The expected speeds fit a dead zone of 3200 and one unit per further 2000, cut towards zero:
	// (5200 - 3200) / 2000 = 1, and 32767 gives 29567 / 2000 = 14. The order of the rows matters,
	// since each axis keeps its speed while the other moves; axis 2 changes neither.
	const Case cases[] = {
		{0, 5200, 1, 0},
		{0, 3100, 0, 0},
		{0, -3201, 0, 0},
		{0, -9200, -3, 0},
		{1, 32767, -3, 14},
		{1, -32768, -3, -14},
		{2, 32767, -3, -14},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "axis " << (int)c.axis << " value " << c.value);
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_JOYAXISMOTION;
		ev.jaxis.axis = c.axis;
		ev.jaxis.value = c.value;
		SDL_PushEvent(&ev);
		Common::Event e;
		ASSERT_TRUE(sys->pollEvent(e));
		// Reported as a move to where the keyboard pointer is.
		EXPECT_EQ(Common::kEventMouseMove, e.type);
		// The keyboard pointer is kept in output pixels, so at factor 2 it is halved for the
		// event.
		EXPECT_EQ(sys->keyboardPointerX() / 2, e.mouse.x);
		EXPECT_EQ(c.speedX, sys->keyboardPointerSpeedX());
		EXPECT_EQ(c.speedY, sys->keyboardPointerSpeedY());
	}
}

TEST_F(SdlEventsTest, KeyboardPointerStepsEvery25msAndStopsAtTheEdges) {
	startScreen(1);
	pushMotion(100, 100);
	SDL_Event ev;
	// The motion must be polled before the axis event, as it also places the keyboard pointer at
	// (100, 100), where the steps start.
	pollAll();

	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_JOYAXISMOTION;
	ev.jaxis.axis = 0;
	// Four units beyond the dead zone, to the left: speed -4.
	ev.jaxis.value = -(3200 + 2000 * 4);
	SDL_PushEvent(&ev);
	pollAll();
	ASSERT_EQ(-4, sys->keyboardPointerSpeedX());

	// Each step moves 4 pixels left; the move comes back as SDL motion.
	std::vector<int> xs;
	for (uint32 t = 1000; t <= 1100; t += 25) {
		sys->now = t;
		Common::Event e;
		while (sys->pollEvent(e))
			if (e.type == Common::kEventMouseMove)
				xs.push_back(sys->keyboardPointerX());
		// A poll before the delay has passed does not step.
		sys->now = t + 24;
		EXPECT_TRUE(pollAll().empty());
	}
	EXPECT_EQ((std::vector<int>{96, 92, 88, 84, 80}), xs);

	// Held past the left edge the pointer stays at 0 and turns to speed -1.
	for (uint32 t = 1200; t <= 4000; t += 25) {
		// From 80 the edge is 20 steps away, and the loop makes 113 rounds, so most of them push
		// against it.
		sys->now = t;
		pollAll();
	}
	EXPECT_EQ(0, sys->keyboardPointerX());
	EXPECT_EQ(100, sys->keyboardPointerY());
}

TEST_F(SdlEventsTest, JoystickButtonsActAsMouseButtonsAndKeys) {
	startScreen(0);
	struct Case {
		Uint8 button;
		Common::EventType down, up;
		int keycode;
		uint16 ascii;
	};
	// Keycode 0 marks a mouse button and skips the key checks below. Button 5 acts as F5, whose
	// code 286 and character 319 differ as they do for the real key.
	const Case cases[] = {
		{0, Common::kEventLeftButtonDown, Common::kEventLeftButtonUp, 0, 0},
		{2, Common::kEventRightButtonDown, Common::kEventRightButtonUp, 0, 0},
		{1, Common::kEventKeyDown, Common::kEventKeyUp, '.', '.'},
		{3, Common::kEventKeyDown, Common::kEventKeyUp, 27, 27},
		{4, Common::kEventKeyDown, Common::kEventKeyUp, 32, 32},
		{5, Common::kEventKeyDown, Common::kEventKeyUp, 286, 319},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE((int)c.button);
		for (Uint8 type : {SDL_JOYBUTTONDOWN, SDL_JOYBUTTONUP}) {
			SDL_Event ev;
			memset(&ev, 0, sizeof(ev));
			ev.type = type;
			ev.jbutton.button = c.button;
			SDL_PushEvent(&ev);
			Common::Event e;
			ASSERT_TRUE(sys->pollEvent(e));
			EXPECT_EQ(type == SDL_JOYBUTTONDOWN ? c.down : c.up, e.type);
			if (c.keycode) {
				EXPECT_EQ(c.keycode, e.kbd.keycode);
				EXPECT_EQ(c.ascii, e.kbd.ascii);
			}
		}
	}
	// Further buttons have no meaning and are skipped.
	SDL_Event ev;
	memset(&ev, 0, sizeof(ev));
	ev.type = SDL_JOYBUTTONDOWN;
	ev.jbutton.button = 9;
	SDL_PushEvent(&ev);
	EXPECT_TRUE(pollAll().empty());
}
