/*
 * Supplies the launcher tests with files on disk, scripted steps and fake engines. ModifierEvents
 * keeps test functions in calls and queues marker events that carry their index, so pollEvent()
 * runs each one at its place in the script. The queue and calls belong together and are emptied
 * together by reset().
 */
#include "test/gui/launcher_kit.h"

#include "base/defaults.h"
#include "base/plugins.h"
#include "test/base/scripted_plugin.h"

#include <filesystem>
#include <fstream>

namespace launcher_test {

namespace fs = std::filesystem;

std::string TempTree::dir(const std::string &rel) const {
	fs::create_directories(path(rel));
	return path(rel);
}

std::string TempTree::file(const std::string &rel, const std::string &text) const {
	fs::create_directories(fs::path(path(rel)).parent_path());
	// The temporary stream closes at the end of the statement, so the text is on disk before the
	// path is returned.
	std::ofstream(path(rel)) << text;
	return path(rel);
}

std::string TempTree::read(const std::string &rel) const {
	// A file that cannot be opened reads as an empty string.
	std::ifstream in(path(rel));
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool ModifierEvents::pollEvent(Common::Event &event) {
	for (;;) {
		if (!ScriptedEvents::pollEvent(event))
			return false;
		if (event.type == Common::kEventInvalid && event.kbd.ascii == kCallMarker) {
			// Runs inside the poll, then the loop looks for the next event, so the dialog never
			// sees the marker.
			calls.at(event.kbd.keycode)();
			continue;
		}
		if (event.type == Common::kEventKeyDown || event.type == Common::kEventKeyUp)
			modifiers = event.kbd.flags;
		return true;
	}
}

void ModifierEvents::call(std::function<void()> fn) {
	Common::Event e;
	e.type = Common::kEventInvalid;
	e.kbd.ascii = kCallMarker;
	// The index is taken before the push: the first function gets 0.
	e.kbd.keycode = (int)calls.size();
	calls.push_back(fn);
	push(e);
}

void ModifierEvents::reset() {
	clear();
	calls.clear();
	modifiers = 0;
}

ModifierEvents &modEvents() {
	static ModifierEvents *ev = new ModifierEvents();
	return *ev;
}

void loadTestPlugins() {
	static bool loaded = false;
	if (loaded)
		return;
	loaded = true;
	scriptedGames()["alpha"].description = "Alpha Quest";
	scriptedGames()["beta"].description = "Beta Saga";
	scriptedGames()["gamma"].description = "Gamma Tales";
	PluginMan.addPluginProvider(
		new ScriptedPluginProvider({ { "First Engine", { "alpha", "beta" } }, { "Second Engine", { "gamma" } } }));
	PluginMan.loadPlugins();
	// The settings' defaults of the program, which the option dialogs read.
	registerDefaults();
}

std::string normalPath(const Common::String &path) {
	std::string p = path.c_str();
	for (char &c : p)
		if (c == '\\')
			c = '/';
	// The size check keeps a lone "/", while "C:\games\" becomes "C:/games".
	while (p.size() > 1 && p.back() == '/')
		p.pop_back();
	return p;
}

std::string windowsForm(std::string path) {
	for (char &c : path)
		if (c == '/')
			c = '\\';
	return path;
}

} // End of namespace launcher_test
