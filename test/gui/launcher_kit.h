#ifndef TEST_GUI_LAUNCHER_KIT_H
#define TEST_GUI_LAUNCHER_KIT_H

// What drives the launcher's dialogs, without a test framework (the
// launcher tests' fixture, launcher_fixture.h, builds on it): a temporary
// folder for game directories and the configuration file, the scripted
// engine plugins (a directory holding "<id>.dat" holds that game), and
// events that track the modifier keys as a real event manager does.
//
//   launcher_test::loadTestPlugins();        // "alpha", "beta", "gamma"
//   launcher_test::TempTree tree;
//   tree.file("games/alpha/alpha.dat");
//   gui_test::system().setEventManager(&launcher_test::modEvents());

#include "common/str.h"
#include "test/gui/gui_kit.h"
#include "test/support/temp_dir.h"

#include <functional>
#include <string>
#include <vector>

namespace launcher_test {

// A folder of its own, removed with the object.
class TempTree {
public:
	TempTree() : _root(_dir.path()) {}
	const std::string &root() const { return _root; }
	std::string path(const std::string &rel) const { return rel.empty() ? _root : _root + "/" + rel; }
	std::string dir(const std::string &rel) const;
	std::string file(const std::string &rel, const std::string &text = "x") const;
	std::string read(const std::string &rel) const;

private:
	TempDir _dir{ "launcher" };
	std::string _root;
};

// Scripted events whose modifier state follows the key events, so that a
// held Shift reaches the dialogs that ask the event manager.
// A step of the script can also run a function of the test (to change
// the disk or look at a dialog while it runs).
class ModifierEvents : public gui_test::ScriptedEvents {
public:
	enum { kCallMarker = 0x7A7A };

	bool pollEvent(Common::Event &event) override;
	int getModifierState() const override { return modifiers; }

	void call(std::function<void()> fn);
	void reset();

	int modifiers = 0;
	std::vector<std::function<void()>> calls;
};

ModifierEvents &modEvents();

// The test engines, loaded once per binary: "alpha" and "beta" of one
// engine, "gamma" of another.
void loadTestPlugins();

// Paths compared with '/' between components and no separator at the
// end, whichever the node backend writes.
std::string normalPath(const Common::String &path);
// A host path with backslashes, as the handheld's nodes and earlier builds
// of the launcher give it.
std::string windowsForm(std::string path);

} // End of namespace launcher_test

#endif
