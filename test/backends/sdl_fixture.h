#ifndef TEST_BACKENDS_SDL_FIXTURE_H
#define TEST_BACKENDS_SDL_FIXTURE_H

// A started SDL system on SDL's dummy video and audio drivers, with a clock
// the test moves by hand, and helpers that read the output surface and push
// SDL input events.

#include "backends/sdl/sdl_system.h"

#include "common/config-manager.h"
#include "common/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdlib.h>
#include <vector>

class TestSdlSystem : public OSystem_SDL {
public:
	// The clock of getMillis; the SDL timer and audio threads read it too.
	std::atomic<uint32> now{0};

	uint32 getMillis() override { return now.load(); }

	// A look at state that the output alone does not show.
	int scaleFactor() const { return _scaleFactor; }
	int scalerFamily() const { return _scalerType; }
	bool aspectCorrection() const { return _adjustAspectRatio; }
	int16 cursorX() const { return _mouseCurState.x; }
	int16 cursorY() const { return _mouseCurState.y; }
	int16 cursorRealW() const { return _mouseCurState.rW; }
	int16 cursorRealH() const { return _mouseCurState.rH; }
	int16 cursorVirtualW() const { return _mouseCurState.vW; }
	int16 cursorVirtualH() const { return _mouseCurState.vH; }
	int16 cursorVirtualHotX() const { return _mouseCurState.vHotX; }
	int16 cursorVirtualHotY() const { return _mouseCurState.vHotY; }
	int16 cursorRealHotX() const { return _mouseCurState.rHotX; }
	int16 cursorRealHotY() const { return _mouseCurState.rHotY; }
	SDL_Surface *scaledCursor() const { return _mouseSurface; }
	int16 keyboardPointerX() const { return _km.x; }
	int16 keyboardPointerY() const { return _km.y; }
	int16 keyboardPointerSpeedX() const { return _km.x_vel; }
	int16 keyboardPointerSpeedY() const { return _km.y_vel; }
};

class SdlSystemTest : public ::testing::Test {
protected:
	TestSdlSystem *sys = nullptr;

	void SetUp() override {
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		Common::ConfigManager::instance().registerDefault("joystick_num", -1);
		sys = new TestSdlSystem();
		g_system = sys;
		sys->initBackend();
		SDL_SetModState(KMOD_NONE);
	}

	void TearDown() override {
		delete sys;
		g_system = nullptr;
	}

	// Loads a mode for a w x h game screen in one transaction, with the
	// ramp palette below, and forgets the screen-change event it causes.
	void startScreen(int mode, int w = 320, int h = 200, bool aspect = false) {
		sys->beginGFXTransaction();
		sys->setGraphicsMode(mode);
		sys->initSize(w, h);
		sys->setFeatureState(OSystem::kFeatureAspectCorrection, aspect);
		sys->endGFXTransaction();
		setRampPalette();
		drainSdlEvents();
		pollAll();
	}

	// Copies a whole game screen of w x h whose pixel (x, y) has the index
	// pattern(x, y).
	template<typename Pattern>
	void fillScreen(int w, int h, Pattern pattern) {
		std::vector<byte> pixels(w * h);
		for (int y = 0; y < h; y++)
			for (int x = 0; x < w; x++)
				pixels[y * w + x] = (byte)pattern(x, y);
		sys->copyRectToScreen(pixels.data(), w, 0, 0, w, h);
	}

	// Palette entry i := (i, 255 - i, i / 2), so that every index has its
	// own colour in 565 and 555.
	void setRampPalette() {
		byte pal[256 * 4];
		for (int i = 0; i < 256; i++) {
			pal[i * 4] = (byte)i;
			pal[i * 4 + 1] = (byte)(255 - i);
			pal[i * 4 + 2] = (byte)(i / 2);
			pal[i * 4 + 3] = 0;
		}
		sys->setPalette(pal, 0, 256);
	}

	static SDL_Surface *output() { return SDL_GetVideoSurface(); }

	static uint16 outPixel(int x, int y) {
		SDL_Surface *s = output();
		return ((const uint16 *)((const byte *)s->pixels + y * s->pitch))[x];
	}

	static void fillOutput(uint16 value) {
		SDL_Surface *s = output();
		for (int y = 0; y < s->h; y++)
			for (int x = 0; x < s->w; x++)
				((uint16 *)((byte *)s->pixels + y * s->pitch))[x] = value;
	}

	// The colour that palette index i shows at on the output.
	static uint16 rampColor(int i) {
		return (uint16)SDL_MapRGB(output()->format, (Uint8)i, (Uint8)(255 - i), (Uint8)(i / 2));
	}

	static void pushKey(Uint8 type, SDLKey sym, SDLMod mod, Uint16 unicode = 0) {
		// pollEvent reads the modifiers from SDL's state, as for a real key.
		SDL_SetModState(mod);
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = type;
		ev.key.type = type;
		ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		ev.key.keysym.sym = sym;
		ev.key.keysym.mod = mod;
		ev.key.keysym.unicode = unicode;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
	}

	static void pushMouseButton(Uint8 type, Uint8 button, Uint16 x, Uint16 y) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = type;
		ev.button.type = type;
		ev.button.button = button;
		ev.button.x = x;
		ev.button.y = y;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
	}

	static void pushMotion(Uint16 x, Uint16 y) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = SDL_MOUSEMOTION;
		ev.motion.x = x;
		ev.motion.y = y;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
	}

	static void drainSdlEvents() {
		SDL_Event ev;
		while (SDL_PollEvent(&ev)) {
		}
	}

	// Polls until the system has nothing left; the events in order.
	std::vector<Common::Event> pollAll() {
		std::vector<Common::Event> events;
		Common::Event e;
		while (sys->pollEvent(e))
			events.push_back(e);
		return events;
	}
};

#endif
