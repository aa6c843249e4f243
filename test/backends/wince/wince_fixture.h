#ifndef TEST_BACKENDS_WINCE_WINCE_FIXTURE_H
#define TEST_BACKENDS_WINCE_WINCE_FIXTURE_H

// A started handheld system on SDL's dummy drivers, over the device stand-in
// set to a device class, with a configuration file in a folder of its own,
// a manual tick count, and helpers that read the device window.

#include "backends/wince/CEDevice.h"
#include "backends/wince/device/ce-device.h"
#include "backends/wince/wince-sdl.h"

#include "common/config-manager.h"
#include "common/events.h"
#include "test/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

class TestWinceSystem : public OSystem_WINCE3 {
public:
	// Keys that drive the pointer, as the device's action set binds them.
	bool performMappedKey(int key, bool pushed) override {
		mappedCalls++;
		if (!pushed)
			return key >= SDLK_UP && key <= SDLK_LEFT;
		switch (key) {
		case SDLK_UP:
			moveCursorUp();
			return true;
		case SDLK_DOWN:
			moveCursorDown();
			return true;
		case SDLK_RIGHT:
			moveCursorRight();
			return true;
		case SDLK_LEFT:
			moveCursorLeft();
			return true;
		default:
			return false;
		}
	}
	int mappedCalls = 0;

	int xMul() const { return _scaleXMul; }
	int xDiv() const { return _scaleXDiv; }
	int yMul() const { return _scaleYMul; }
	int yDiv() const { return _scaleYDiv; }
	ScalerFunction scaler() const { return _scalerProc; }
	bool aspect() const { return _adjustAspectRatio; }
	int orientation() const { return _orientation; }
	SDL_Surface *logical() const { return _hwscreen; }
	int gameWidth() const { return _screenWidth; }
	int gameHeight() const { return _screenHeight; }
	bool panelShown() const { return _panelShown; }
	bool toolbarShown() { return toolbarVisible(); }
	Common::String activePanel() { return toolbarActiveName(); }
	int toolbarRow() { return toolbarOffset(); }
	int repeatTrigger() const { return _repeatTrigger; }
	int16 cursorX() const { return _mouseCurState.x; }
	int16 cursorY() const { return _mouseCurState.y; }
	bool hasFocus() const { return _hasFocus; }
	void setPanelsBuilt(bool built) { _panelsBuilt = built; }
	uint16 sampleRate() const { return _sampleRate; }
	int dirtyCount() const { return _numDirtyRects; }
	SDL_Rect dirty(int i) const { return _dirtyRectList[i]; }
	void clearDirty() {
		_numDirtyRects = 0;
		_forceFull = false;
	}
	SDL_Surface *gameScreen() const { return _screen; }
	SDL_Surface *overlaySurface() const { return _overlayscreen; }
};

class WinceTest : public ::testing::Test {
protected:
	TestWinceSystem *sys = nullptr;
	TempDir _temp{ "ce-system" };
	std::string dir = _temp.path();

	void SetUp() override {
		setenv("SDL_VIDEODRIVER", "dummy", 1);
		setenv("SDL_AUDIODRIVER", "dummy", 1);
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.loadConfigFile((dir + "/zivezez.ini").c_str());
		conf.registerDefault("joystick_num", -1);
		CEDevice::reset();
		CEPlatform::resetState();
		CEDevice::setManualClock(true);
		CEDevice::setTicks(5000);
		OSystem_WINCE3::_soundOn = true;
	}

	void TearDown() override {
		delete sys;
		sys = nullptr;
		g_system = nullptr;
		Common::ConfigManager::instance().loadConfigFile((dir + "/none.ini").c_str());
		CEDevice::reset();
	}

	// A device of that size and platform, its system started.
	void startDevice(int w, int h, const char *platform = "PocketPC") {
		CEDevice::setScreen(w, h);
		CEDevice::setPlatformType(platform);
		sys = new TestWinceSystem();
		g_system = sys;
		sys->initBackend();
	}

	// A game of that size in the orientation, in the "1x" mode unless told.
	void startGame(int w, int h, int orientation, const char *gameid = "monkey", int mode = 0) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		conf.set("gameid", gameid);
		conf.set("landscape", orientation);
		sys->setGraphicsMode(mode);
		sys->initSize(w, h);
		drainEvents();
	}

	void drainEvents() {
		Common::Event ev;
		while (sys->pollEvent(ev)) {
		}
	}

	// The game screen filled with index 1, with index 2 at (x, y); the
	// palette gives index 1 black and index 2 white.
	void paintMarker(int x, int y) {
		byte pal[3 * 4] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
		sys->setPalette(pal, 0, 3);
		const int w = sys->gameWidth(), h = sys->gameHeight();
		std::vector<byte> pixels(w * h, 1);
		pixels[y * w + x] = 2;
		sys->copyRectToScreen(pixels.data(), w, 0, 0, w, h);
		sys->updateScreen();
	}

	static uint16 windowPixel(int x, int y) {
		SDL_Surface *s = SDL_GetVideoSurface();
		return ((const uint16 *)((const byte *)s->pixels + y * s->pitch))[x];
	}

	static void pushButton(Uint8 type, Uint8 button, int x, int y) {
		// Positions are the device window's.
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = type;
		ev.button.type = type;
		ev.button.button = button;
		ev.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
		ev.button.x = (Uint16)x;
		ev.button.y = (Uint16)y;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
	}

	static void pushKey(Uint8 type, SDLKey sym, int mod = 0) {
		SDL_Event ev;
		memset(&ev, 0, sizeof(ev));
		ev.type = type;
		ev.key.type = type;
		ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
		ev.key.keysym.sym = sym;
		ev.key.keysym.mod = (SDLMod)mod;
		ASSERT_EQ(0, SDL_PushEvent(&ev));
	}

	// The events that the queue gives now, empty ones left out.
	std::vector<Common::Event> takeEvents() {
		std::vector<Common::Event> out;
		Common::Event ev;
		while (sys->pollEvent(ev))
			if (ev.type != Common::kEventInvalid)
				out.push_back(ev);
		return out;
	}
};

#endif
