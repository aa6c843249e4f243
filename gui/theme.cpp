#include "gui/theme.h"

#include "common/config-file.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/zip-archive.h"
#include "graphics/font.h"

#include <ctype.h>
#include <limits.h>
#include <stdlib.h>

#include <ctype.h>
#include <stdio.h>
#include <string.h>

namespace GUI {

// The built-in layout configuration (gui/theme-config.cpp).
extern const char kBuiltinThemeConfig[];
extern const uint32 kBuiltinThemeConfigSize;

namespace {

// Sections pulled in by use, useAsIs and useWithPrefix nest at most this
// deep; a longer chain is a cycle in the configuration.
const int kMaxSectionDepth = 16;

Common::String s_fontCacheDirectory;

bool isLayoutBlank(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The last component of a path: the only part of a theme's font name that
// is used to name a file we write.
Common::String lastPathComponent(const Common::String &path) {
	const char *s = path.c_str();
	const char *last = s;
	for (const char *p = s; *p; ++p)
		if (*p == '/' || *p == '\\' || *p == ':')
			last = p + 1;
	return Common::String(last);
}

// Length 0 means "the whole text" to String; a part may well be empty.
Common::String substring(const char *text, int len) {
	return len > 0 ? Common::String(text, len) : Common::String();
}

bool parseConfigBuffer(Common::ConfigFile &config, const byte *data, uint32 size) {
	Common::MemoryReadStream stream(data, size);
	return config.loadFromStream(stream);
}

// The built-in configuration, read once: every theme starts from a copy,
// and a program makes a theme for each change of theme or overlay size.
const Common::ConfigFile &builtinConfig() {
	static Common::ConfigFile config;
	static const bool parsed = parseConfigBuffer(config, reinterpret_cast<const byte *>(kBuiltinThemeConfig), kBuiltinThemeConfigSize);
	(void)parsed;
	return config;
}

} // End of anonymous namespace

Theme::Theme(OSystem *system)
	: _evaluator(0), _drawArea(), _loadedOverlayWidth(0), _loadedOverlayHeight(0), _system(system), _dialog(0),
	  _initOk(false), _forceRedraw(false), _enabled(false), _sectionDepth(0) {
	_configFile = new Common::ConfigFile();
	_defaultConfig = new Common::ConfigFile(builtinConfig());
	_evaluator = new LayoutEvaluator();
}

Theme::~Theme() {
	delete _evaluator;
	delete _defaultConfig;
	delete _configFile;
}

void Theme::deinit() {
	if (_initOk) {
		_system->hideOverlay();
		_screen.free();
		_initOk = false;
	}
}

void Theme::closeAllDialogs() {
	if (_dialog) {
		_dialog->free();
		delete _dialog;
		_dialog = 0;
	}
	_forceRedraw = true;
}

void Theme::clearAll() {
	if (!_initOk)
		return;
	_system->clearOverlay();
	_system->grabOverlay(static_cast<OverlayColor *>(_screen.pixels), _screen.w);
}

void Theme::updateScreen() {
	_forceRedraw = false;
}

void Theme::createScreen() {
	_screen.create(_system->getOverlayWidth(), _system->getOverlayHeight(), sizeof(OverlayColor));
	_initOk = true;
	// A saved background of another size would be read outside its rows.
	if (_dialog && (_dialog->w != _screen.w || _dialog->h != _screen.h))
		closeAllDialogs();
	clearAll();
	resetDrawArea();
}

Common::Rect Theme::clipToScreen(Common::Rect r, const Common::Rect &area) const {
	// An inside-out rectangle is a caller's fault: clipping stops on it.
	r.clip(_screen.w, _screen.h);
	r.clip(area);
	return r;
}

bool Theme::restoreSavedRows(const Common::Rect &r) {
	if (!_dialog || !_dialog->pixels)
		return false;
	copyRows(_screen, *_dialog, r);
	return true;
}

void Theme::flushRect(const Common::Rect &r, bool backup) {
	if (r.isEmpty())
		return;
	_system->copyRectToOverlay(static_cast<const OverlayColor *>(_screen.getBasePtr(r.left, r.top)), _screen.w,
	                           r.left, r.top, r.width(), r.height());
	if (backup && _dialog && _dialog->pixels)
		copyRows(*_dialog, _screen, r);
}

void Theme::copyRows(Graphics::Surface &to, const Graphics::Surface &from, const Common::Rect &r) {
	for (int y = r.top; y < r.bottom; ++y)
		memcpy(to.getBasePtr(r.left, y), from.getBasePtr(r.left, y), r.width() * sizeof(OverlayColor));
}

void Theme::setFontCacheDirectory(const Common::String &directory) {
	s_fontCacheDirectory = directory;
}

const Common::String &Theme::getFontCacheDirectory() {
	// Unless the program named one, the saved-games directory: a place of
	// its own that the user chose for files the program writes.
	if (s_fontCacheDirectory.empty())
		return Common::ConfigManager::instance().get("savepath");
	return s_fontCacheDirectory;
}

// Layout processing

bool Theme::overlaySizeChanged() {
	const int w = (int16)g_system->getOverlayWidth();
	const int h = (int16)g_system->getOverlayHeight();
	if (w == _loadedOverlayWidth && h == _loadedOverlayHeight)
		return false;
	_loadedOverlayWidth = w;
	_loadedOverlayHeight = h;
	return true;
}

bool Theme::overlaySizeDiffers() const {
	return (int16)g_system->getOverlayWidth() != _loadedOverlayWidth ||
	       (int16)g_system->getOverlayHeight() != _loadedOverlayHeight;
}

void Theme::processConfig(Common::ConfigFile &config, bool reset) {
	const int w = (int16)g_system->getOverlayWidth();
	const int h = (int16)g_system->getOverlayHeight();
	char name[32];

	if (reset)
		_evaluator->reset();
	// Only the built-in configuration comes with a reset; every other one
	// is a theme's file.
	_evaluator->setThemeFileValues(!reset);
	// The outermost call: no section is being applied yet.
	_sectionDepth = 0;

	// From the general to the specific: later sections override earlier ones.
	const char *const patterns[] = {"XxY", "%dxY", "Xx%d", "%dx%d"};
	for (int i = 0; i < ARRAYSIZE(patterns); ++i) {
		if (i == 0)
			snprintf(name, sizeof(name), "%s", patterns[0]);
		else if (i == 1)
			snprintf(name, sizeof(name), patterns[1], w);
		else if (i == 2)
			snprintf(name, sizeof(name), patterns[2], h);
		else
			snprintf(name, sizeof(name), patterns[3], w, h);
		if (config.hasSection(name) && !sectionIsSkipped(config, name, w, h))
			processSection(config, name, false);
	}
	_evaluator->setThemeFileValues(false);

	debug(3, "Number of variables: %d", _evaluator->getNumVars());
}

// A number too long for an int stops growing: it is already larger than any
// overlay, so its item simply never matches.
static int appendDigit(int value, char digit) {
	if (value > (INT_MAX - 9) / 10)
		return value;
	return value * 10 + (digit - '0');
}

bool Theme::sectionIsSkipped(Common::ConfigFile &config, const char *name, int w, int h) {
	// Keyword keys are compared with case: "skipfor" is an ordinary layout
	// line, while the section name itself is looked up without case.
	const Common::ConfigFile::SectionKeyList keys = config.getKeys(name);
	Common::ConfigFile::SectionKeyList::const_iterator line = keys.begin();
	while (line != keys.end() && line->key != "skipFor")
		++line;
	if (line == keys.end())
		return false;
	const Common::String value = line->value;

	const char *p = value.c_str();
	if (!*p)
		layoutError("Syntax error. Wrong resolution in skipFor in section %s", name);

	while (true) {
		int x = 0, y = 0;
		bool any = false;
		while (isdigit((byte)*p)) {
			x = appendDigit(x, *p++);
			any = true;
		}
		if (*p != 'x' && *p != 'X')
			layoutError("Syntax error. Wrong resolution in skipFor in section %s", name);
		p++;
		while (isdigit((byte)*p)) {
			y = appendDigit(y, *p++);
			any = true;
		}
		(void)any;
		// An item ends at "Y", "," or the end of the value, and the first
		// that matches answers before anything after its "Y" is looked at.
		if (*p != 'Y' && *p != ',' && *p != '\0')
			layoutError("Syntax error. Wrong resolution in skipFor in section %s", name);
		if ((x == 0 || x == w) && (y == 0 || y == h))
			return true;
		if (*p == 'Y') {
			p++;
			if (*p != ',' && *p != '\0')
				layoutError("Syntax error. Wrong resolution in skipFor in section %s", name);
		}
		if (*p == '\0')
			return false;
		p++; // ','
		if (*p == '\0' || *p == ',')
			layoutError("Syntax error. Wrong resolution in skipFor in section %s", name);
	}
}

void Theme::setAlias(const Common::String &name, const Common::String &target) {
	const char *const suffixes[] = {".x", ".y", ".w", ".h", ".x2", ".y2"};
	for (int i = 0; i < ARRAYSIZE(suffixes); ++i)
		_evaluator->setAlias(name + suffixes[i], target + suffixes[i]);
}

void Theme::processSection(Common::ConfigFile &config, const Common::String &name, bool skipDefs, const Common::String &prefix) {
	debug(3, "Reading section: [%s]", name.c_str());

	if (_sectionDepth >= kMaxSectionDepth)
		layoutError("Theme section [%s]: sections use one another too deeply", name.c_str());
	_sectionDepth++;

	const Common::ConfigFile::SectionKeyList keys = config.getKeys(name);
	for (Common::ConfigFile::SectionKeyList::const_iterator i = keys.begin(); i != keys.end(); ++i) {
		const Common::String &key = i->key;
		const Common::String &value = i->value;

		if (key == "set_parent") {
			setAlias("parent", prefix + value);
		} else if (key.hasPrefix("set_")) {
			_evaluator->setAlias(key.c_str() + 4, prefix + value);
		} else if (key.hasPrefix("def_")) {
			if (!skipDefs)
				_evaluator->defineVar(name, key, value);
		} else if (key == "use" || key == "useAsIs") {
			if (value == name)
				layoutError("Theme section [%s]: cannot use itself", name.c_str());
			if (!Common::ConfigFile::isValidName(value) || !config.hasSection(value))
				layoutError("Undefined use of section [%s]", name.c_str());
			processSection(config, value, key == "use", "");
		} else if (key == "useWithPrefix") {
			// Blanks are any white space, as in every layout line.
			const char *text = value.c_str();
			const char *firstBlank = 0, *lastBlank = 0;
			for (const char *p = text; *p; ++p) {
				if (isspace((byte)*p)) {
					if (!firstBlank)
						firstBlank = p;
					lastBlank = p;
				}
			}
			if (!firstBlank)
				layoutError("2 arguments required for useWithPrefix keyword");
			const Common::String sectionName = substring(text, firstBlank - text);
			const Common::String newPrefix(lastBlank + 1);
			if (sectionName == name)
				layoutError("Theme section [%s]: cannot use itself", sectionName.c_str());
			if (!Common::ConfigFile::isValidName(sectionName) || !config.hasSection(sectionName))
				layoutError("Undefined use of section [%s]", sectionName.c_str());
			processSection(config, sectionName, true, newPrefix);
		} else {
			processLine(name, prefix, key, value);
		}
	}

	_sectionDepth--;
}

void Theme::processLine(const Common::String &section, const Common::String &prefix, const Common::String &key, const Common::String &value) {
	const char *const coordinates[] = {".x", ".y", ".w", ".h"};
	const char *const colors[] = {".r", ".g", ".b"};
	const Common::String full = prefix + key;

	// A plain name is a widget: self stands for it while its line is read,
	// and its geometry is undefined until the line sets it.
	if (!strchr(full.c_str(), '.')) {
		for (int i = 0; i < 4; ++i) {
			_evaluator->setAlias(Common::String("self") + coordinates[i], full + coordinates[i]);
			_evaluator->setVar(full + coordinates[i], kLayoutUndefined);
		}
	}

	// The values are separated by the blanks outside brackets.
	enum { kMaxValues = 4 };
	int separators[kMaxValues];
	int blanks = 0, depth = 0;
	const char *text = value.c_str();
	const int len = value.size();
	for (int i = 0; i < len; ++i) {
		if (text[i] == '(') {
			depth++;
		} else if (text[i] == ')') {
			if (--depth < 0)
				layoutError("Extra ')' in section: [%s] expression: \"%s\" start is at: %d", section.c_str(), key.c_str(), 0);
		} else if (depth == 0 && isLayoutBlank(text[i])) {
			if (blanks == kMaxValues - 1)
				layoutError("Too many values in section: [%s] expression: \"%s\" start is at: %d", section.c_str(), key.c_str(), i);
			separators[blanks++] = i;
		}
	}
	if (depth > 0)
		layoutError("Missing ')' in section: [%s] expression: \"%s\" start is at: %d", section.c_str(), key.c_str(), 0);

	const char *const *suffixes = blanks == 2 ? colors : coordinates;

	int start = 0;
	int n = 0;
	for (; n < blanks; ++n) {
		const Common::String part = substring(text + start, separators[n] - start);
		const int v = _evaluator->eval(part, section, key + suffixes[n], start);
		_evaluator->setVar(full + suffixes[n], v);
		start = separators[n] + 1;
	}

	const Common::String last(text + start);
	const int v = _evaluator->eval(last, section, key + suffixes[n], start);

	// A quoted string keeps its text in the string variable, and its line
	// sets the integer variable to kLayoutString like any other value: that
	// tells a string of the present layout from one an earlier layout left.
	if (v == kLayoutString)
		_evaluator->setStringVar(full, _evaluator->getStringToken());
	if (n == 0) {
		// A single value is a running variable of the layout; it keeps its
		// plain name inside prefixed sections.
		_evaluator->setVar(key, v);
	} else {
		_evaluator->setVar(full + suffixes[n], v);
		if (n == 3) {
			_evaluator->setVar(full + ".x2", _evaluator->getVar(full + ".x") + _evaluator->getVar(full + ".w"));
			_evaluator->setVar(full + ".y2", _evaluator->getVar(full + ".y") + _evaluator->getVar(full + ".h"));
		}
		setAlias("prev", full);
	}
}

// Colours

void Theme::layoutColorComponents(const Common::String &name, uint8 &r, uint8 &g, uint8 &b) const {
	int v = _evaluator->getVar(name + ".r");
	r = v == kLayoutUndefined ? 0 : (uint8)(v & 0xFF);
	v = _evaluator->getVar(name + ".g");
	g = v == kLayoutUndefined ? 0 : (uint8)(v & 0xFF);
	v = _evaluator->getVar(name + ".b");
	b = v == kLayoutUndefined ? 0 : (uint8)(v & 0xFF);
}

OverlayColor Theme::layoutColor(const Common::String &name) const {
	uint8 r, g, b;
	layoutColorComponents(name, r, g, b);
	return g_system->RGBToColor(r, g, b);
}

// Theme files

void Theme::addThemeSearchDirectories() {
	Common::ConfigManager &config = Common::ConfigManager::instance();
	if (config.hasKey("themepath"))
		Common::File::addDefaultDirectory(config.get("themepath"));
	if (config.hasKey("extrapath"))
		Common::File::addDefaultDirectoryRecursive(config.get("extrapath"), 4, "");
}

namespace {

// No theme's configuration, font or picture comes near this; a member that
// claims more is refused.
const uint32 kMaxThemeMemberSize = 16 * 1024 * 1024;

} // End of anonymous namespace

bool Theme::isThemeConfigUsable(const Common::String &style, const Common::String &type, Common::String *cStyle, Common::ConfigFile *cfg) {
	addThemeSearchDirectories();

	Common::ConfigFile localConfig;
	const bool onlyExistence = type.empty() && !cStyle && !cfg;
	Common::ConfigFile *config = cfg ? cfg : &localConfig;

	Common::File file;
	if (file.open(style + ".ini")) {
		if (onlyExistence)
			return true;
		if (!config->loadFromStream(file))
			return false;
	} else {
		// Inside the archive the configuration has the style's own name.
		const Common::String entry = lastPathComponent(style) + ".ini";
		Common::ZipArchive archive(style + ".zip");
		if (!archive.isOpen() || !archive.hasMember(entry))
			return false;
		if (onlyExistence)
			return true;
		byte *buffer = 0;
		uint32 size = 0;
		if (!archive.readMember(entry, buffer, size, kMaxThemeMemberSize))
			return false;
		const bool parsed = parseConfigBuffer(*config, buffer, size);
		free(buffer);
		if (!parsed)
			return false;
	}

	Common::String foundType;
	if (config->getKey("type", "theme", foundType)) {
		if (cStyle)
			*cStyle = foundType;
		return type.empty() || foundType.equalsIgnoreCase(type);
	}
	return false;
}

bool Theme::loadConfigFile(const Common::String &style) {
	addThemeSearchDirectories();

	if (_configFile->loadFromFile(style + ".ini"))
		return true;

	Common::ZipArchive archive(style + ".zip");
	byte *buffer = 0;
	uint32 size = 0;
	if (!archive.isOpen() || !archive.readMember(lastPathComponent(style) + ".ini", buffer, size, kMaxThemeMemberSize))
		return false;
	const bool parsed = parseConfigBuffer(*_configFile, buffer, size);
	free(buffer);
	return parsed;
}

Common::String Theme::cacheFileName(const Common::String &fontFileName) {
	const char *s = fontFileName.c_str();
	const char *dot = strrchr(s, '.');
	if (!dot)
		return Common::String();
	Common::String name(s, dot - s + 1);
	name += "fcc";
	return name;
}

const Graphics::Font *Theme::loadFont(const Common::String &filename) {
	addThemeSearchDirectories();
	// A theme's fonts lie in its folders or its archive; the name is the
	// theme's, and a downloaded theme is no more trusted than any data.
	if (!Common::isNameInsideFolder(filename)) {
		warning("Theme font '%s' refused: it names a file outside the theme's folders", filename.c_str());
		return 0;
	}
	const Common::String cacheName = cacheFileName(filename);
	// Cache files are written only into the program's cache directory, named
	// from the last component of the name whatever path the theme gave, and
	// told apart by the theme and the full font name, so that two themes'
	// fonts of one name do not share a cache.
	Common::String cachePath;
	if (!cacheName.empty()) {
		cachePath = getFontCacheDirectory();
		if (!cachePath.empty() && cachePath.lastChar() != '/' && cachePath.lastChar() != '\\')
			cachePath += '/';
		char tag[16];
		snprintf(tag, sizeof(tag), "%08x-", Common::hashString((_stylefile + "|" + filename).c_str()));
		cachePath += tag;
		cachePath += lastPathComponent(cacheName);
	}

	Common::ZipArchive archive(_stylefile + ".zip");

	if (!cacheName.empty()) {
		Common::File cache;
		if (cache.open(cachePath) || cache.open(cacheName)) {
			Graphics::NewFont *font = Graphics::NewFont::createFromCache(cache);
			if (font)
				return font;
		}
		byte *buffer = 0;
		uint32 size = 0;
		if (archive.isOpen() && archive.readMember(cacheName, buffer, size, kMaxThemeMemberSize)) {
			Common::MemoryReadStream stream(buffer, size);
			Graphics::NewFont *font = Graphics::NewFont::createFromCache(stream);
			free(buffer);
			if (font)
				return font;
		}
	}

	Graphics::NewFont *font = 0;
	Common::File bdf;
	if (bdf.open(filename))
		font = Graphics::NewFont::createFromBdf(bdf);
	if (!font) {
		byte *buffer = 0;
		uint32 size = 0;
		if (archive.isOpen() && archive.readMember(filename, buffer, size, kMaxThemeMemberSize)) {
			Common::MemoryReadStream stream(buffer, size);
			font = Graphics::NewFont::createFromBdf(stream);
			free(buffer);
		}
	}

	if (font && !cachePath.empty()) {
		if (!Graphics::NewFont::writeCache(*font, cachePath))
			warning("Couldn't create cache file for font '%s'", filename.c_str());
	}
	return font;
}

} // End of namespace GUI
