#ifndef TEST_BACKENDS_WINCE_ACTIONS_FIXTURE_H
#define TEST_BACKENDS_WINCE_ACTIONS_FIXTURE_H

// What the handheld tests share: a headless system that is also the
// handheld side the action sets call (it records every call), the SDL event
// queue that the injector fills, and a configuration file of its own in a
// temporary folder.

#include "backends/wince/CEActionsHandheld.h"
#include "common/config-manager.h"
#include "test/support/test_system.h"
#include "test/support/temp_dir.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace wince_test {

class RecordingHandheld : public TestSystem, public CEActionsHandheld {
public:
	std::vector<std::string> calls;

	void swapPanelVisibility() override { calls.push_back("swapPanelVisibility"); }
	void swapPanel() override { calls.push_back("swapPanel"); }
	void swapKeyboardPanel() override { calls.push_back("swapKeyboardPanel"); }
	void swapZoomUp() override { calls.push_back("swapZoomUp"); }
	void swapZoomDown() override { calls.push_back("swapZoomDown"); }
	void rotateScreen() override { calls.push_back("rotateScreen"); }
	void swapSound() override { calls.push_back("swapSound"); }
	void addRightClick(bool pushed) override { calls.push_back(pushed ? "addRightClick(1)" : "addRightClick(0)"); }
	void addLeftClick(bool pushed) override { calls.push_back(pushed ? "addLeftClick(1)" : "addLeftClick(0)"); }
	void swapMouseVisibility() override { calls.push_back("swapMouseVisibility"); }
	void swapFreeLook() override { calls.push_back("swapFreeLook"); }
	void moveCursorUp() override { calls.push_back("moveCursorUp"); }
	void moveCursorDown() override { calls.push_back("moveCursorDown"); }
	void moveCursorLeft() override { calls.push_back("moveCursorLeft"); }
	void moveCursorRight() override { calls.push_back("moveCursorRight"); }
	void switchZone() override { calls.push_back("switchZone"); }
};

// SDL's event queue on the dummy video driver.
// A test that ran an SDL backend before shut SDL down with it, so the check
// is SDL's own, not a flag of ours.
inline void startSdlEvents() {
	if (SDL_WasInit(SDL_INIT_VIDEO))
		return;
	setenv("SDL_VIDEODRIVER", "dummy", 1);
	ASSERT_EQ(0, SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
}

inline std::vector<SDL_Event> takeSdlEvents() {
	std::vector<SDL_Event> out;
	SDL_Event e;
	while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_ALLEVENTS) > 0)
		out.push_back(e);
	return out;
}

inline void setGameId(const char *gameid) {
	Common::ConfigManager::instance().set("gameid", gameid, Common::ConfigManager::kTransientDomain);
}

// The key symbol as the integer it was pushed as (it may lie outside the
// enumeration).
inline int keySymbolOf(const SDL_Event &e) {
	int symbol;
	memcpy(&symbol, &e.key.keysym.sym, sizeof(symbol));
	return symbol;
}

// A configuration file of the test's own, removed with the object.
class TempConfig {
public:
	TempConfig() {
		_path = _dir.file("zivezez.ini");
		Common::ConfigManager &cfg = Common::ConfigManager::instance();
		cfg.loadConfigFile(_path.c_str());
		// Loading empties the transient domain, where the dialog tests keep
		// their theme.
		cfg.set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	}
	const std::string &path() const { return _path; }
	std::string text() const {
		std::string s;
		if (FILE *f = fopen(_path.c_str(), "r")) {
			char buf[512];
			size_t n;
			while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
				s.append(buf, n);
			fclose(f);
		}
		return s;
	}

private:
	TempDir _dir{ "ce2-helper" };
	std::string _path;
};

} // End of namespace wince_test

#endif
