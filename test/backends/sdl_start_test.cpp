#include "sdl_fixture.h"

#include <algorithm>
#include <dlfcn.h>
#include <string>
#include <vector>

// What the start asks of SDL, seen by standing between the system and SDL:
// the subsystems handed to SDL_Init and the video drivers asked for by name
// (SDL_Init asks for the one SDL_VIDEODRIVER names itself), and the window
// icon and the joystick it opens.
// Every call goes on to SDL, but those a test hands to its stand-in pads.

namespace {

struct StartRecord {
	bool recording = false;
	std::vector<Uint32> initFlags;
	std::vector<std::string> videoDrivers;
	// The window icon as SDL got it.
	int iconCalls = 0;
	int iconW = 0, iconH = 0, iconPitch = 0;
	Uint32 iconMasks[4] = {};
	std::vector<Uint32> iconPixels;
	std::vector<Uint8> iconMask;
	// Two pads stand in for SDL's while set.
	bool fakePads = false;
	std::vector<int> padsOpened;
	int padsClosed = 0;
} s_start;

// What a stand-in pad handle points at; SDL never sees it.
char s_padHandle;

template<typename Function>
Function realSdl(const char *name) {
	return (Function)dlsym(RTLD_NEXT, name);
}

} // End of anonymous namespace

extern "C" {

int SDL_Init(Uint32 flags) {
	if (s_start.recording)
		s_start.initFlags.push_back(flags);
	return realSdl<int (*)(Uint32)>("SDL_Init")(flags);
}

int SDL_VideoInit(const char *driverName, Uint32 flags) {
	if (s_start.recording)
		s_start.videoDrivers.push_back(driverName ? driverName : "");
	return realSdl<int (*)(const char *, Uint32)>("SDL_VideoInit")(driverName, flags);
}

void SDL_WM_SetIcon(SDL_Surface *icon, Uint8 *mask) {
	if (s_start.recording && icon) {
		s_start.iconCalls++;
		s_start.iconW = icon->w;
		s_start.iconH = icon->h;
		s_start.iconPitch = icon->pitch;
		const SDL_PixelFormat *f = icon->format;
		const Uint32 masks[4] = {f->Rmask, f->Gmask, f->Bmask, f->Amask};
		memcpy(s_start.iconMasks, masks, sizeof(masks));
		if (f->BytesPerPixel == 4) {
			const Uint32 *pixels = (const Uint32 *)icon->pixels;
			s_start.iconPixels.assign(pixels, pixels + icon->h * icon->pitch / 4);
		}
		if (mask)
			s_start.iconMask.assign(mask, mask + (icon->w + 7) / 8 * icon->h);
	}
	realSdl<void (*)(SDL_Surface *, Uint8 *)>("SDL_WM_SetIcon")(icon, mask);
}

int SDL_NumJoysticks(void) {
	if (s_start.fakePads)
		return 2;
	return realSdl<int (*)(void)>("SDL_NumJoysticks")();
}

const char *SDL_JoystickName(int index) {
	if (s_start.fakePads)
		return index == 0 ? "Pad Zero" : "Pad One";
	return realSdl<const char *(*)(int)>("SDL_JoystickName")(index);
}

SDL_Joystick *SDL_JoystickOpen(int index) {
	if (s_start.fakePads) {
		s_start.padsOpened.push_back(index);
		if (index < 0 || index >= 2) {
			SDL_SetError("Invalid joystick device index");
			return nullptr;
		}
		return (SDL_Joystick *)&s_padHandle;
	}
	return realSdl<SDL_Joystick *(*)(int)>("SDL_JoystickOpen")(index);
}

void SDL_JoystickClose(SDL_Joystick *joystick) {
	if ((char *)joystick == &s_padHandle) {
		s_start.padsClosed++;
		return;
	}
	realSdl<void (*)(SDL_Joystick *)>("SDL_JoystickClose")(joystick);
}

} // extern "C"

namespace {

class SdlStartTest : public ::testing::Test {
protected:
	Common::ConfigManager &conf = Common::ConfigManager::instance();

	void SetUp() override {
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		conf.registerDefault("joystick_num", -1);
		for (const char *key : {"disable_sdl_parachute", "use_GDI", "joystick_num"})
			conf.removeKey(key, Common::ConfigManager::kApplicationDomain);
		s_start = StartRecord();
	}

	void TearDown() override {
		for (const char *key : {"disable_sdl_parachute", "use_GDI", "joystick_num"})
			conf.removeKey(key, Common::ConfigManager::kApplicationDomain);
		s_start.recording = false;
	}

	// Starts a system, takes the record of its start, and ends it again.
	std::string start(TestSdlSystem *&sys) {
		sys = new TestSdlSystem();
		g_system = sys;
		s_start.recording = true;
		testing::internal::CaptureStderr();
		sys->initBackend();
		s_start.recording = false;
		return testing::internal::GetCapturedStderr();
	}

	void end(TestSdlSystem *sys) {
		delete sys;
		g_system = nullptr;
	}
};

} // End of anonymous namespace

TEST_F(SdlStartTest, ConfigurationChoosesTheSubsystems) {
	struct Case {
		const char *key;
		const char *value;
		Uint32 flagsSet;
		Uint32 flagsClear;
	};
	const Uint32 basic = SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO;
	const Case cases[] = {
		{nullptr, nullptr, basic, SDL_INIT_NOPARACHUTE | SDL_INIT_JOYSTICK},
		// Present is enough, whatever the value says.
		{"disable_sdl_parachute", "false", basic | SDL_INIT_NOPARACHUTE, SDL_INIT_JOYSTICK},
		{"disable_sdl_parachute", "true", basic | SDL_INIT_NOPARACHUTE, SDL_INIT_JOYSTICK},
		{"use_GDI", "false", basic, SDL_INIT_NOPARACHUTE | SDL_INIT_JOYSTICK},
		{"joystick_num", "0", basic | SDL_INIT_JOYSTICK, SDL_INIT_NOPARACHUTE},
		{"joystick_num", "-1", basic, SDL_INIT_JOYSTICK},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.key ? std::string(c.key) + "=" + c.value : std::string("nothing set"));
		SetUp();
		if (c.key)
			conf.set(c.key, c.value, Common::ConfigManager::kApplicationDomain);
		TestSdlSystem *sys = nullptr;
		start(sys);
		ASSERT_EQ(1u, s_start.initFlags.size());
		EXPECT_EQ(c.flagsSet, s_start.initFlags[0] & c.flagsSet);
		EXPECT_EQ(0u, s_start.initFlags[0] & c.flagsClear);
		EXPECT_EQ(0, std::count(s_start.videoDrivers.begin(), s_start.videoDrivers.end(), "windib"));
		end(sys);
	}
}

TEST_F(SdlStartTest, GdiDriverIsAskedForAndItsAbsenceLeavesTheUsualVideo) {
	conf.set("use_GDI", "true", Common::ConfigManager::kApplicationDomain);
	TestSdlSystem *sys = nullptr;
	const std::string err = start(sys);
	// SDL_Init asks for its own driver after it.
	ASSERT_FALSE(s_start.videoDrivers.empty());
	EXPECT_EQ("windib", s_start.videoDrivers[0]);
	ASSERT_EQ(1u, s_start.initFlags.size());

	if (SDL_WasInit(SDL_INIT_VIDEO) && s_start.initFlags[0] & SDL_INIT_VIDEO) {
		// A host without that driver: the warning names it, and SDL starts
		// its own video instead of none at all.
		EXPECT_NE(std::string::npos, err.find("windib")) << err;
	} else {
		// The driver started: SDL_Init is not asked for video again.
		EXPECT_EQ(0u, s_start.initFlags[0] & SDL_INIT_VIDEO);
	}
	EXPECT_TRUE(SDL_WasInit(SDL_INIT_VIDEO));

	// The screen opens as usual.
	sys->beginGFXTransaction();
	sys->initSize(320, 200);
	sys->endGFXTransaction();
	ASSERT_NE(nullptr, SDL_GetVideoSurface());
	EXPECT_EQ(320, SDL_GetVideoSurface()->w);
	EXPECT_EQ(200, SDL_GetVideoSurface()->h);
	end(sys);
}

TEST_F(SdlStartTest, WindowIconIsA32By32PictureWithAMaskOfItsOpaquePixels) {
	TestSdlSystem *sys = nullptr;
	const std::string err = start(sys);
	EXPECT_EQ("", err);
	ASSERT_EQ(1, s_start.iconCalls);
	EXPECT_EQ(32, s_start.iconW);
	EXPECT_EQ(32, s_start.iconH);
	EXPECT_EQ(128, s_start.iconPitch);
	EXPECT_EQ(0xFF0000u, s_start.iconMasks[0]);
	EXPECT_EQ(0xFF00u, s_start.iconMasks[1]);
	EXPECT_EQ(0xFFu, s_start.iconMasks[2]);
	EXPECT_EQ(0xFF000000u, s_start.iconMasks[3]);
	ASSERT_EQ(32u * 32u, s_start.iconPixels.size());
	ASSERT_EQ(128u, s_start.iconMask.size());

	// One bit a pixel, the first pixel of a row in the top bit, four bytes
	// a row: set exactly where the picture is opaque. Every pixel is either
	// fully opaque or fully transparent (and then black).
	int opaque = 0;
	for (int y = 0; y < 32; y++) {
		for (int x = 0; x < 32; x++) {
			const Uint32 pixel = s_start.iconPixels[y * 32 + x];
			const bool maskBit = (s_start.iconMask[y * 4 + x / 8] & (0x80 >> (x % 8))) != 0;
			ASSERT_TRUE(pixel >> 24 == 0xFF || pixel == 0) << x << "," << y;
			EXPECT_EQ(pixel >> 24 == 0xFF, maskBit) << x << "," << y;
			opaque += maskBit;
		}
	}
	// A picture, not a blank or a filled square.
	EXPECT_GT(opaque, 100);
	EXPECT_LT(opaque, 32 * 32);
	end(sys);
}

TEST_F(SdlStartTest, ConfiguredJoystickIsOpenedWhenTheMachineHasOne) {
	struct Case {
		const char *number;  // null: not set
		int opened;          // -1: none asked for
		bool fails;
	};
	const Case cases[] = {
		{nullptr, -1, false},
		{"-1", -1, false},
		{"0", 0, false},
		// The name printed is always the first pad's.
		{"1", 1, false},
		// More than the machine has: a warning, and no pad.
		{"5", 5, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.number ? c.number : "not set");
		SetUp();
		s_start.fakePads = true;
		if (c.number)
			conf.set("joystick_num", c.number, Common::ConfigManager::kApplicationDomain);
		TestSdlSystem *sys = nullptr;
		testing::internal::CaptureStdout();
		const std::string err = start(sys);
		const std::string out = testing::internal::GetCapturedStdout();
		EXPECT_EQ(c.fails, err.find("Could not open joystick " + std::to_string(c.opened) +
		                            ": Invalid joystick device index") != std::string::npos)
		    << err;
		if (c.opened < 0) {
			EXPECT_TRUE(s_start.padsOpened.empty());
			EXPECT_EQ(std::string::npos, out.find("Using joystick")) << out;
		} else {
			ASSERT_EQ(1u, s_start.padsOpened.size());
			EXPECT_EQ(c.opened, s_start.padsOpened[0]);
			EXPECT_NE(std::string::npos, out.find("Using joystick: Pad Zero\n")) << out;
		}
		end(sys);
		EXPECT_EQ(c.opened < 0 || c.fails ? 0 : 1, s_start.padsClosed);
		s_start.fakePads = false;
	}
}

TEST_F(SdlStartTest, SystemCursorIsHiddenAndKeysComeWithTheirCharacters) {
	TestSdlSystem *sys = nullptr;
	start(sys);
	EXPECT_EQ(SDL_DISABLE, SDL_ShowCursor(SDL_QUERY));
	// Without it SDL sends no characters, and shifted keys and dead keys
	// would reach the games as their bare key symbols.
	EXPECT_EQ(1, SDL_EnableUNICODE(-1));
	end(sys);
}
