#ifndef TEST_SUPPORT_PROGRAM_RUN_H
#define TEST_SUPPORT_PROGRAM_RUN_H

// Runs of the real programs as a player would use them: a scripted hand
// (test/programs/sdl_input_script.c, loaded into the program) taps and
// presses, and the places to tap come from the layout the program itself
// evaluates for its overlay.
//
//   ProgramRun run("zivezez", dir);            // the program from the build
//   run.script << "wait 1500;";
//   run.tap(layout.centreOf("", "launcher_start_button"));
//   run.script << "wait 2500;shot " << dir << "/screen.bmp;quit";
//   EXPECT_EQ(0, run.exitCode("--config=zz.ini"));
//
// The program runs in dir with the dummy video and audio drivers, at most 60
// seconds.

#include "common/config-file.h"
#include "common/file.h"
#include "gui/ThemeClassic.h"
#include "gui/ThemeModern.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>

namespace ProgramTest {

inline std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::string &path, const std::string &text) {
	std::ofstream out(path, std::ios::binary);
	out << text;
}

// A BMP screenshot shows something: its pixels are not all one colour.
inline bool showsAPicture(const std::string &bmp) {
	const size_t pixels = 54;
	return bmp.size() > pixels + 3 && bmp.find_first_not_of(bmp[pixels], pixels) != std::string::npos;
}

struct Point {
	int x, y;
};

// The layout of one theme on an overlay of one size, as the program reads it.
class Layout {
public:
	Layout(int overlayW, int overlayH, bool modern) : _system(overlayW, overlayH) {
		if (!modern) {
			auto *theme = new Readable<GUI::ThemeClassic>(&_system, "classic (builtin)", nullptr);
			_var = [theme](const std::string &name) { return theme->var(name); };
			_theme = theme;
		} else {
			Common::File::resetDefaultDirectories();
			Common::File::addDefaultDirectory(ZZ_SOURCE_DIR "/themes");
			// The theme keeps its fonts' cache files where it is told.
			GUI::Theme::setFontCacheDirectory(_fontCache.c_str());
			Common::String type;
			GUI::Theme::isThemeConfigUsable("modern", "", &type, &_modern);
			auto *theme = new Readable<GUI::ThemeModern>(&_system, "modern", &_modern);
			_var = [theme](const std::string &name) { return theme->var(name); };
			_theme = theme;
		}
		_theme->init();
		Common::File::resetDefaultDirectories();
		GUI::Theme::setFontCacheDirectory("");
	}
	~Layout() { delete _theme; }
	Layout(const Layout &) = delete;
	Layout &operator=(const Layout &) = delete;

	int var(const std::string &name) const { return _var(name); }
	// The centre of a widget; parent names the dialog the widget's place is
	// relative to (empty for a dialog-sized widget such as the launcher's).
	Point centreOf(const std::string &parent, const std::string &name) const {
		const int px = parent.empty() ? 0 : var(parent + ".x");
		const int py = parent.empty() ? 0 : var(parent + ".y");
		return { px + var(name + ".x") + var(name + ".w") / 2, py + var(name + ".y") + var(name + ".h") / 2 };
	}
	// The middle of a list's row.
	Point rowOf(const std::string &parent, const std::string &list, int row) const {
		const int py = parent.empty() ? 0 : var(parent + ".y");
		const int fontHeight = _theme->getFontHeight();
		return { centreOf(parent, list).x,
		         py + var(list + ".y") + var("ListWidget.topPadding") + row * (fontHeight + 2) + fontHeight / 2 };
	}

private:
	template<class ThemeType>
	class Readable : public ThemeType {
	public:
		Readable(OSystem *system, const Common::String &style, const Common::ConfigFile *cfg)
			: ThemeType(system, style, cfg) {}
		int var(const std::string &name) const { return this->_evaluator->getVar(name.c_str()); }
	};

	TestSystem _system;
	TempDir _fontCache{ "font-cache" };
	Common::ConfigFile _modern;
	GUI::Theme *_theme = nullptr;
	std::function<int(const std::string &)> _var;
};

class ProgramRun {
public:
	ProgramRun(const std::string &program, const std::string &dir) : _program(program), _dir(dir) {}

	// Where a tap lands on the window for a point of the overlay.
	std::function<Point(Point)> toWindow = [](Point p) { return p; };
	std::ostringstream script;
	std::string environment;  // more variables for the program

	void tap(Point overlay) {
		const Point p = toWindow(overlay);
		script << "click " << p.x << " " << p.y << ";wait 300;";
	}

	int exitCode(const std::string &args) const {
		const std::string cmd = "cd '" + _dir + "' && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy " + environment +
		                        " ZZ_INPUT_SCRIPT='" + script.str() + "' LD_PRELOAD='" ZZ_BINARY_DIR
		                        "/sdl_input_script.so' ASAN_OPTIONS=\"$ASAN_OPTIONS:verify_asan_link_order=0\" "
		                        "timeout 60 '" + _program + "' " + args + " > '" + _dir + "/out.txt' 2> '" + _dir +
		                        "/err.txt'";
		const int status = system(cmd.c_str());
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

private:
	std::string _program, _dir;
};

} // End of namespace ProgramTest

#endif
