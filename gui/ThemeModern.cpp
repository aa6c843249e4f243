/*
 * Sets up a theme from its configuration file and draws its pictures, gradients and shadows into
 * _screen, a 16-bit surface of the overlay's size. The constructor checks the configuration and
 * allocates the picture table; init() evaluates the settings after a change of overlay size and
 * tells whether the theme can be used. enable(), refresh() and disable() then handle the overlay
 * and the cursor. Boxes go through tileBox(), which cuts them into tiles, and drawSurfaceMasked(),
 * which colours and blends the pixels of a tile; a shadow is a stack of such boxes. What is drawn
 * stays in _screen until addDirtyRect() flushes a rectangle of it.
 */
#include "gui/ThemeModern.h"

#include "common/config-file.h"
#include "common/debug.h"
#include "common/file.h"
#include "graphics/cursorman.h"
#include "graphics/fontman.h"
#include "graphics/imageman.h"
#include "graphics/scaler.h"

#include <stdlib.h>
#include <string.h>

namespace GUI {

namespace {

// The constructor asks for exactly this number, so an older and a newer theme are both turned
// down.
const int kThemeVersion = 21;

// Indexed by the image handles: setupConfig() reads key i into _imageHandles[i], so the order here
// must follow the enum. A key left out at the end would compile and leave a null pointer.
const char *const kImageKeys[ThemeModern::kImageHandlesMax] = {
	"pix_dialog_corner", "pix_dialog_top", "pix_dialog_left", "pix_dialog_bkgd",
	"pix_widget_corner", "pix_widget_top", "pix_widget_left", "pix_widget_bkgd",
	"pix_checkbox_empty", "pix_checkbox_checked", "pix_widget_arrow",
	"pix_tab_corner", "pix_tab_top", "pix_tab_left", "pix_tab_bkgd",
	"pix_slider_bkgd_corner", "pix_slider_bkgd_top", "pix_slider_bkgd_left", "pix_slider_bkgd_bkgd",
	"pix_slider_corner", "pix_slider_top", "pix_slider_left", "pix_slider_bkgd",
	"pix_scrollbar_bkgd_corner", "pix_scrollbar_bkgd_top", "pix_scrollbar_bkgd_left", "pix_scrollbar_bkgd_bkgd",
	"pix_scrollbar_corner", "pix_scrollbar_top", "pix_scrollbar_left", "pix_scrollbar_bkgd",
	"pix_button_corner", "pix_button_top", "pix_button_left", "pix_button_bkgd",
	"pix_widget_small_corner", "pix_widget_small_top", "pix_widget_small_left", "pix_widget_small_bkgd",
	"pix_theme_logo",
	"pix_popupwidget_corner", "pix_popupwidget_top", "pix_popupwidget_left", "pix_popupwidget_bkgd",
	"pix_edittext_bkgd_corner", "pix_edittext_bkgd_top", "pix_edittext_bkgd_left", "pix_edittext_bkgd",
	"pix_cursor_image"
};

// Indexed by the colour handles in the same way; setupColors() looks up key i for _colors[i], so a
// new colour goes at the same position in both lists.
const char *const kColorKeys[ThemeModern::kColorHandlesMax] = {
	"main_dialog_start", "main_dialog_end",
	"dialog_start", "dialog_end",
	"color_state_disabled", "color_state_highlight", "color_state_enabled",
	"color_transparency",
	"text_inverted_background", "text_inverted_color",
	"widget_bkgd_start", "widget_bkgd_end",
	"widget_bkgd_small_start", "widget_bkgd_small_end",
	"button_bkgd_start", "button_bkgd_end",
	"button_text_enabled", "button_text_disabled", "button_text_highlight",
	"slider_background_start", "slider_background_end",
	"slider_start", "slider_end",
	"tab_background_start", "tab_background_end",
	"scrollbar_background_start", "scrollbar_background_end",
	"scrollbar_button_start", "scrollbar_button_end",
	"scrollbar_slider_start", "scrollbar_slider_end",
	"caret_color",
	"slider_highlight_start", "slider_highlight_end",
	"button_bkgd_highlight_start", "button_bkgd_highlight_end",
	"scrollbar_button_highlight_start", "scrollbar_button_highlight_end",
	"scrollbar_slider_highlight_start", "scrollbar_slider_highlight_end",
	"popupwidget_start", "popupwidget_end",
	"popupwidget_highlight_start", "popupwidget_highlight_end",
	"edittext_background_start", "edittext_background_end",
	"tab_active_start", "tab_active_end",
	"tab_inactive_start", "tab_inactive_end"
};

// Gradient keys in reading order with the factor each one sets. The
// misspelt slider key is read into the tab factor and then overwritten by
// "gradient_tab": themes that set it never changed the slider trough.
struct GradientKey {
	const char *key;
	int factor;
};
const GradientKey kGradientKeys[] = {
	{"gradient_dialog_main", ThemeModern::kMainDialogFactor},
	{"gradient_dialog", ThemeModern::kDialogFactor},
	{"gradient_dialog_special", ThemeModern::kDialogSpecialFactor},
	{"gradient_widget_small", ThemeModern::kWidgetSmallFactor},
	{"gradient_widget", ThemeModern::kWidgetFactor},
	{"gradient_button", ThemeModern::kButtonFactor},
	{"gradient_slider", ThemeModern::kSliderFactor},
	{"gradient_silder_bkgd", ThemeModern::kTabFactor},
	{"gradient_tab", ThemeModern::kTabFactor},
	{"gradient_scrollbar", ThemeModern::kScrollbarFactor},
	{"gradient_scrollbar_background", ThemeModern::kScrollbarBkgdFactor},
	{"gradient_popupwidget", ThemeModern::kPopUpWidgetFactor},
	{"gradient_edittext", ThemeModern::kEditTextFactor}
};

// key is looked up in the theme's settings, while name is what the loaded font is registered under
// in the font manager.
struct FontKey {
	const char *key;
	const char *name;
	Theme::FontStyle style;
};
// Loading order: the fixed bold font comes before the fixed normal one.
const FontKey kFontKeys[] = {
	{"fontfile_bold", "newgui_bold", Theme::kFontStyleBold},
	{"fontfile_normal", "newgui_normal", Theme::kFontStyleNormal},
	{"fontfile_italic", "newgui_italic", Theme::kFontStyleItalic},
	{"fontfile_fixed_bold", "newgui_fixed_bold", Theme::kFontStyleFixedBold},
	{"fontfile_fixed_normal", "newgui_fixed_normal", Theme::kFontStyleFixedNormal},
	{"fontfile_fixed_italic", "newgui_fixed_italic", Theme::kFontStyleFixedItalic}
};

// The channel masks of the overlay layout the scalers were set up for.
struct PixelLayout {
	uint16 red, green, blue;
	// Set in every computed colour (the 555 layout's top bit).
	uint16 extra;
};

// Any format other than 565 is treated as 555.
inline PixelLayout currentLayout() {
	PixelLayout layout;
	if (scalerPixelFormat == PixelFormat565) {
		layout.red = 0xF800;
		layout.green = 0x07E0;
		layout.blue = 0x001F;
		layout.extra = 0;
	} else {
		layout.red = 0x7C00;
		layout.green = 0x03E0;
		layout.blue = 0x001F;
		layout.extra = 0x8000;
	}
	return layout;
}

// from + (to - from) * weight >> shift on one channel's bits in place.
inline int mixChannel(uint16 mask, int to, int from, int weight, int shift) {
	// Half way (weight 128, shift 8) from blue 0 to blue 31 gives 3968 >> 8 = 15. The channel is
	// not shifted down first, so for red and green the fraction lands in the bits below the
	// channel, and the last mask removes it.
	const int f = from & mask;
	return (f + ((((to & mask) - f) * weight) >> shift)) & mask;
}

inline uint16 mixColors(const PixelLayout &l, uint16 to, uint16 from, int weight, int shift) {
	return (uint16)(mixChannel(l.red, to, from, weight, shift) | mixChannel(l.green, to, from, weight, shift) |
	                mixChannel(l.blue, to, from, weight, shift) | l.extra);
}

inline uint16 blendPixel(const PixelLayout &l, uint16 col, uint16 background, int alpha) {
	if (alpha < 0) {
		col = (uint16)~col;
		alpha = -alpha - 256;
	}
	if (alpha > 256)
		alpha = 256;
	return mixColors(l, col, background, alpha, 8);
}

// Gives 11 for 0xF800 and 5 for 0x07E0. The test for a zero mask keeps the loop from running
// forever.
int channelShift(uint16 mask) {
	int shift = 0;
	while (mask && !(mask & 1)) {
		mask >>= 1;
		shift++;
	}
	return shift;
}

inline int minValue(int a, int b) {
	return a < b ? a : b;
}

inline int maxValue(int a, int b) {
	return a > b ? a : b;
}

inline int absValue(int a) {
	return a < 0 ? -a : a;
}


// A rectangle given by its top, left, bottom and right, checked.
Common::Rect box(int top, int left, int bottom, int right) {
	// Checked on the ints, before they are narrowed to the rectangle's 16-bit coordinates. An
	// empty rectangle passes.
	assert(left <= right && top <= bottom);
	return Common::Rect(left, top, right, bottom);
}

} // End of anonymous namespace

// Construction and lifecycle

ThemeModern::ThemeModern(OSystem *system, const Common::String &stylefile, const Common::ConfigFile *cfg)
	: Theme(system), _shadowLeftWidth(2), _shadowRightWidth(4), _shadowTopHeight(2), _shadowBottomHeight(4),
	  _configBroken(false), _archiveAdded(false), _pixelFormat(0), _dimPercentValue(0), _shadingFunction(0), _useCursor(false), _cursorHotspotX(0), _cursorHotspotY(0),
	  _cursorTargetScale(1), _cursor(0), _cursorWidth(0), _cursorHeight(0), _images(0) {
	_stylefile = stylefile;
	memset(_fonts, 0, sizeof(_fonts));
	memset(_cursorPal, 0, sizeof(_cursorPal));
	memset(_colors, 0, sizeof(_colors));
	memset(_gradientFactors, 0, sizeof(_gradientFactors));
	memset(&_dimTables, 0, sizeof(_dimTables));
	memset(&_luminanceTables, 0, sizeof(_luminanceTables));
	memset(&_pixmapDimTables, 0, sizeof(_pixmapDimTables));

	// The surface and _initOk do not depend on the configuration: after one of the early returns
	// below, _initOk can be true while _images is still null.
	_screen.create(_system->getOverlayWidth(), _system->getOverlayHeight(), sizeof(OverlayColor));
	if (_screen.pixels) {
		_initOk = true;
		clearAll();
	}

	if (cfg) {
		*_configFile = *cfg;
	} else if (!loadConfigFile(stylefile)) {
		warning("Can not find theme config file '%s'", (stylefile + ".ini").c_str());
		return;
	}

	// Added before the version and type checks, so the result is remembered for the destructor,
	// which must remove the archive even if one of those checks ends the constructor early.
	_archiveAdded = ImageMan.addArchive(stylefile + ".zip");

	Common::String temp;
	_configFile->getKey("version", "theme", temp);
	// A missing version leaves an empty string, which atoi reads as 0, and so it is refused as
	// well.
	if (atoi(temp.c_str()) != kThemeVersion) {
		warning("Theme config uses a different version (you have: '%s', needed is: '%d')", temp.c_str(), kThemeVersion);
		return;
	}

	temp.clear();
	_configFile->getKey("type", "theme", temp);
	if (!temp.equalsIgnoreCase("modern")) {
		warning("Theme config is not for the modern style theme");
		return;
	}

	if (!_configFile->getKey("name", "theme", _stylename))
		_stylename = _stylefile;

	// Allocated only once the configuration has passed every check above. A null table is how
	// init() and checkPixelFormat() recognise a theme that was refused.
	_images = new const Graphics::Surface *[kImageHandlesMax];
	assert(_images);
	for (int i = 0; i < kImageHandlesMax; ++i)
		_images[i] = 0;
	// The pictures are loaded later, by init(); the format is noted here so that
	// checkPixelFormat() reloads them only after a real change.
	_pixelFormat = scalerPixelFormat;
}

// _imageHandles is walked rather than _images, because a picture can be registered and still have
// a null entry: loadImages() drops those of the wrong depth. The archive goes last, after the
// pictures have been unregistered.
ThemeModern::~ThemeModern() {
	deleteFonts();
	deinit();
	closeAllDialogs();
	delete[] _images;
	_images = 0;
	delete[] _cursor;
	for (int i = 0; i < kImageHandlesMax; ++i) {
		if (!_imageHandles[i].empty())
			ImageMan.unregisterSurface(_imageHandles[i]);
	}
	if (_archiveAdded)
		ImageMan.removeArchive(_stylefile + ".zip");
}

// Can be called again at any time; refresh() and enable() both do. It returns false for a refused
// configuration, a broken font or cursor, or a single missing picture.
bool ThemeModern::init() {
	if (!_images)
		return false;

	deinit();
	createScreen();

	// With an unchanged overlay size the settings are kept, and the checks below judge the result
	// of the earlier pass. setupConfig() comes last because it reads the evaluated variables of
	// both configurations.
	if (overlaySizeChanged()) {
		processConfig(*_defaultConfig, true);
		processConfig(*_configFile, false);
		setupConfig();
	}

	if (_configBroken)
		return false;
	for (int i = 0; i < kImageHandlesMax; ++i) {
		// loadImages() only warns about a missing picture; the decision not to use the theme is
		// made here.
		if (!_images[i])
			return false;
	}
	return true;
}

void ThemeModern::refresh() {
	init();
	checkPixelFormat();
	if (_enabled) {
		_system->showOverlay();
		if (_useCursor) {
			// Replaces instead of pushing: enable() has already pushed one palette and one cursor,
			// and disable() pops just one of each.
			CursorMan.replaceCursorPalette(_cursorPal, 0, 255);
			CursorMan.replaceCursor(_cursor, _cursorWidth, _cursorHeight, _cursorHotspotX, _cursorHotspotY, 255,
			                        _cursorTargetScale);
		}
	}
}

void ThemeModern::enable() {
	init();
	checkPixelFormat();
	resetDrawArea();
	// A second enable must not push the cursor twice: disable pops once.
	if (_useCursor && !_enabled)
		setupCursor();
	_system->showOverlay();
	clearAll();
	// Set last, since the cursor test above needs the state from before this call.
	_enabled = true;
}

void ThemeModern::disable() {
	_system->hideOverlay();
	// Pops only what enable() pushed; without the _enabled test, a second disable() would take
	// away a cursor belonging to someone else.
	if (_useCursor && _enabled) {
		CursorMan.popCursorPalette();
		CursorMan.popCursor();
	}
	_enabled = false;
}

const Graphics::Surface *ThemeModern::getImage(int id) const {
	return id == 0 ? image(kThemeLogo) : 0;
}

// Configuration

void ThemeModern::setupConfig() {
	// Cleared first, so that a failure under an earlier overlay size does not count against this
	// pass. setupFonts() and createCursor() can set it again.
	_configBroken = false;

	for (int i = 0; i < kImageHandlesMax; ++i)
		_imageHandles[i] = _evaluator->getStringVar(kImageKeys[i]);
	loadImages();

	// The gradient multiplies a row (a rectangle's 16-bit coordinate) by the
	// factor: a factor above 32768 would overflow that arithmetic, and a
	// negative one would run the colours backwards.
	const int kMaxGradientFactor = 32768;
	for (uint i = 0; i < ARRAYSIZE(kGradientKeys); ++i)
		_gradientFactors[kGradientKeys[i].factor] =
			_evaluator->getVarInRange(kGradientKeys[i].key, 1, 0, kMaxGradientFactor);

	// A negative shadow margin would turn the rectangles around every widget
	// inside out. Any other width is the theme's look, as long as a widget's
	// coordinates grown by it still fit in a rectangle's 16-bit coordinates:
	// half of their range is kept for the coordinates themselves.
	const int kMaxShadowMargin = 0x3FFF;
	// Written as a subtraction because 0x80000000 would be an unsigned constant. The pair covers
	// the whole range of int and so switches the range check off for the cursor settings.
	const int kNoLowest = -0x7FFFFFFF - 1, kNoHighest = 0x7FFFFFFF;
	// One row per plain number: where to store it, what to use if it is not set, and the limits it
	// must keep. A value outside the limits is replaced by the default, not moved to the nearest
	// limit: a shadow_left_width of -3 gives 2.
	struct Setting {
		const char *key;
		int defaultValue;
		int *value;
		int lowest, highest;
	};
	const Setting settings[] = {
		{"shadow_left_width", 2, &_shadowLeftWidth, 0, kMaxShadowMargin},
		{"shadow_right_width", 4, &_shadowRightWidth, 0, kMaxShadowMargin},
		{"shadow_top_height", 2, &_shadowTopHeight, 0, kMaxShadowMargin},
		{"shadow_bottom_height", 4, &_shadowBottomHeight, 0, kMaxShadowMargin},
		{"cursor_hotspot_x", 0, &_cursorHotspotX, kNoLowest, kNoHighest},
		{"cursor_hotspot_y", 0, &_cursorHotspotY, kNoLowest, kNoHighest},
		{"cursor_targetScale", 1, &_cursorTargetScale, kNoLowest, kNoHighest}
	};
	for (uint i = 0; i < ARRAYSIZE(settings); ++i) {
		const Setting &setting = settings[i];
		int value = _evaluator->getVar(setting.key);
		// Not set is the normal case and gets the default without a warning.
		if (value == kLayoutUndefined) {
			value = setting.defaultValue;
		} else if (value < setting.lowest || value > setting.highest) {
			warning("Theme setting '%s' is %d, outside %d to %d; %d is used", setting.key, value, setting.lowest,
			        setting.highest, setting.defaultValue);
			value = setting.defaultValue;
		}
		*setting.value = value;
	}

	const int shading = _evaluator->getVar("inactive_dialog_shading");
	if (shading == kLayoutUndefined || shading == kShadingNone) {
		_shadingFunction = 0;
	} else if (shading == kShadingDim) {
		int percent = _evaluator->getVar("shading_dim_percent");
		if (percent == kLayoutUndefined)
			percent = -1;
		if (percent < 0) {
			_dimPercentValue = 0;
		} else if (percent > 100) {
			_dimPercentValue = 0;
			_shadingFunction = &ThemeModern::calcDimColor;
		} else if (percent > 0) {
			// The part of the brightness that is left, in 256ths: 40 percent gives 60 * 256 / 100
			// = 153, which turns a channel of 200 into 200 * 153 >> 8 = 119.
			_dimPercentValue = ((100 - percent) * 256) / 100;
			_shadingFunction = &ThemeModern::calcDimColor;
		}
	} else if (shading == kShadingLuminance) {
		_shadingFunction = &ThemeModern::calcLuminance;
	} else {
		warning("no valid 'inactive_dialog_shading' specified");
	}

	setupFonts();
	setupColors();

	// Without palette cursors on the platform _useCursor stays false, and enable() and disable()
	// leave the cursor alone.
	if (_system->hasFeature(OSystem::kFeatureCursorPalette) && !createCursor())
		_configBroken = true;
}

// Fills _images from _imageHandles. It runs after the settings are read and again after a change
// of pixel format; a picture that is refused, missing or of the wrong depth leaves a null entry.
void ThemeModern::loadImages() {
	addThemeSearchDirectories();
	for (int i = 0; i < kImageHandlesMax; ++i) {
		_images[i] = 0;
		const Common::String &name = _imageHandles[i];
		// As the fonts: only a file of the theme's folders or archive.
		const bool refused = !name.empty() && !Common::isNameInsideFolder(name);
		if (refused)
			warning("Theme picture '%s' refused: it names a file outside the theme's folders", name.c_str());
		if (!name.empty() && !refused) {
			ImageMan.registerSurface(name, 0);
			_images[i] = ImageMan.getSurface(name);
		}
		// The drawing code reads the pictures as 16-bit pixels in the overlay's own layout, so
		// another depth cannot be used.
		if (_images[i] && _images[i]->bytesPerPixel != sizeof(OverlayColor))
			_images[i] = 0;
		if (!_images[i])
			warning("Theme picture '%s' for '%s' could not be loaded", name.c_str(), kImageKeys[i]);
	}
}

// The values are in the overlay's pixel format, which is why checkPixelFormat() has them read
// again when the format changes.
void ThemeModern::setupColors() {
	for (int i = 0; i < kColorHandlesMax; ++i)
		_colors[i] = layoutColor(kColorKeys[i]);
}

void ThemeModern::setupFonts() {
	// A small overlay, such as 320x200, uses the GUI font for the three proportional styles and
	// reads no font files. The fixed styles are not assigned here; drawingFont() covers a style
	// that has no font.
	if (_screen.w <= 399 || _screen.h < 270) {
		const Graphics::Font *font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageGUI);
		_fonts[kFontStyleBold] = _fonts[kFontStyleNormal] = _fonts[kFontStyleItalic] = font;
		return;
	}
	for (uint i = 0; i < ARRAYSIZE(kFontKeys); ++i) {
		// The loop goes on after a failure, so that each font that cannot be loaded gets its own
		// warning.
		if (!setupFont(kFontKeys[i].key, kFontKeys[i].name, kFontKeys[i].style))
			_configBroken = true;
	}
}

bool ThemeModern::setupFont(const char *key, const char *name, FontStyle style) {
	// Only a string of this layout names a font file; anything else means the
	// built-in font.
	if (_evaluator->getVar(key) != kLayoutString) {
		_fonts[style] = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageBigGUI);
		return true;
	}
	// A font already registered under this name is used again and its file is not read, which is
	// the usual case when init() runs for a new overlay size.
	const Graphics::Font *font = FontMan.getFontByName(name);
	if (!font) {
		const Common::String file = _evaluator->getStringVar(key);
		font = loadFont(file);
		if (!font) {
			// A theme with a missing font is not used; the GUI falls back to
			// the classic theme instead of ending the program.
			warning("Couldn't load %s font '%s'", key, file.c_str());
			_fonts[style] = 0;
			return false;
		}
		// Registered so that the next setup finds it by name.
		FontMan.registerFont(name, font);
	}
	_fonts[style] = font;
	return true;
}

void ThemeModern::deleteFonts() {
	const char *const names[] = {"newgui_normal", "newgui_bold", "newgui_italic"};
	for (uint i = 0; i < ARRAYSIZE(names); ++i) {
		const Graphics::Font *font = FontMan.getFontByName(names[i]);
		if (!font)
			continue;
		// One font may serve several styles, so each pointer to it is cleared before the font is
		// deleted; a style left behind would point to freed memory.
		for (int style = 0; style < kFontStyleCount; ++style) {
			if (_fonts[style] == font)
				_fonts[style] = 0;
		}
		delete font;
		// The font manager cannot forget a name: a null font reads as none.
		FontMan.registerFont(names[i], 0);
	}
}

// Converts the cursor picture into palette indexes. Returns false only if the picture has more
// than 255 colours; a theme without the picture is fine and simply sets up no cursor.
bool ThemeModern::createCursor() {
	const Graphics::Surface *picture = image(kCursorImage);
	if (!picture)
		return true;

	// One byte for each possible 565 colour, cleared by calloc so that no colour counts as seen.
	byte *table = static_cast<byte *>(calloc(65536, 1));
	assert(table);

	uint8 r, g, b;
	_system->colorToRGB(_colors[kColorTransparency], r, g, b);
	// Colours are compared as 565 values whatever the overlay's format is: red 255, green 0, blue
	// 255 gives 0xF800 | 0x001F = 0xF81F.
	const uint16 transparency = (uint16)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));

	// setupConfig() can run more than once, so the bitmap of the pass before is released here.
	delete[] _cursor;
	_cursorWidth = picture->w;
	_cursorHeight = picture->h;
	_cursor = new byte[_cursorWidth * _cursorHeight];
	assert(_cursor);
	// 255 is the index passed to the cursor manager as transparent. Pixels of the transparent
	// colour are skipped below and keep it, which leaves 0 to 254 for real colours.
	memset(_cursor, 255, _cursorWidth * _cursorHeight);

	// The table holds index + 1, so that 0 means a colour not seen yet.
	int colorsFound = 0;
	bool tooMany = false;
	for (uint y = 0; y < _cursorHeight && !tooMany; ++y) {
		const uint16 *src = static_cast<const uint16 *>(picture->getBasePtr(0, y));
		for (uint x = 0; x < _cursorWidth; ++x) {
			_system->colorToRGB(src[x], r, g, b);
			const uint16 key = (uint16)(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3));
			if (key == transparency)
				continue;
			if (!table[key]) {
				// The 256th colour would need index 255, the transparent one. The break leaves
				// only the inner loop; tooMany ends the outer one.
				if (colorsFound == 255) {
					tooMany = true;
					break;
				}
				// Four bytes per palette entry. Colours that share a 565 value share an entry,
				// which holds the RGB of the first one met.
				byte *entry = _cursorPal + colorsFound * 4;
				entry[0] = r;
				entry[1] = g;
				entry[2] = b;
				entry[3] = 255;
				// The count reaches at most 255, so index + 1 still fits in a byte.
				table[key] = (byte)++colorsFound;
			}
			_cursor[y * _cursorWidth + x] = table[key] - 1;
		}
	}
	free(table);

	if (tooMany) {
		// A picture a palette cannot show makes the theme unusable rather
		// than ending the program.
		warning("Cursor contains too much colors (%d, but only %d are allowed)", 256, 255);
		_useCursor = false;
		return false;
	}
	_useCursor = true;
	return true;
}

// Pushes exactly one palette and one cursor, to be matched by the two pops in disable().
void ThemeModern::setupCursor() {
	CursorMan.pushCursorPalette(_cursorPal, 0, 255);
	CursorMan.pushCursor(_cursor, _cursorWidth, _cursorHeight, _cursorHotspotX, _cursorHotspotY, 255, _cursorTargetScale);
	CursorMan.showMouse(true);
}

// Reloads what depends on the pixel format. The cursor is not rebuilt, as it holds indexes and RGB
// values, and the shade tables compare the format themselves.
void ThemeModern::checkPixelFormat() {
	if (scalerPixelFormat == _pixelFormat || !_initOk || !_images)
		return;
	_pixelFormat = scalerPixelFormat;
	for (int i = 0; i < kImageHandlesMax; ++i) {
		// Unregistered first, so that loadImages() registers each picture afresh instead of
		// finding the surface in the old format.
		if (!_imageHandles[i].empty())
			ImageMan.unregisterSurface(_imageHandles[i]);
	}
	loadImages();
	setupColors();
}

// Scales each channel by _dimPercentValue / 256. openDialog() compares _shadingFunction with this
// method to choose its tables, and shadeTables() repeats the arithmetic, so a change here must be
// made there too.
OverlayColor ThemeModern::calcDimColor(OverlayColor col) const {
	uint8 r, g, b;
	_system->colorToRGB(col, r, g, b);
	return _system->RGBToColor((uint8)((r * _dimPercentValue) >> 8), (uint8)((g * _dimPercentValue) >> 8),
	                           (uint8)((b * _dimPercentValue) >> 8));
}

OverlayColor ThemeModern::calcLuminance(OverlayColor col) const {
	uint8 r, g, b;
	_system->colorToRGB(col, r, g, b);
	// A quarter of red, half of green and an eighth of blue. White gives 63 + 127 + 31 = 221, so
	// the brightest areas become slightly darker too and the sum never exceeds a byte. The shifts
	// are repeated in shadeTables().
	const uint8 v = (uint8)(((r >> 2) + (g >> 1) + (b >> 3)) & 0xFF);
	return _system->RGBToColor(v, v, v);
}

// Fills t so that shadePixel() needs no colour conversion per pixel. A factor of 0 or more dims to
// factor / 256; a negative one selects the luminance grey. The tables are kept until the system,
// the pixel format or the factor changes, and a zeroed struct is filled on first use because its
// system is null.
const ThemeModern::ShadeTables &ThemeModern::shadeTables(ShadeTables &t, int factor) {
	if (t.system == _system && t.format == scalerPixelFormat && t.factor == factor)
		return t;
	// What each channel contributes to the grey of a luminance.
	static const int kLuminanceShifts[3] = {2, 1, 3};
	const PixelLayout l = currentLayout();
	t.masks[0] = l.red;
	t.masks[1] = l.green;
	t.masks[2] = l.blue;
	// Bits of black that belong to no channel; a dimmed pixel gets them back in shadePixel().
	t.extra = (uint16)((uint16)_system->RGBToColor(0, 0, 0) & (uint16)~(l.red | l.green | l.blue));
	for (int c = 0; c < 3; ++c) {
		const uint16 mask = t.masks[c];
		t.shifts[c] = channelShift(mask);
		// 32 entries for a five-bit channel and 64 for the six-bit green of 565.
		const int entries = (mask >> t.shifts[c]) + 1;
		for (int v = 0; v < entries; ++v) {
			uint8 rgb[3];
			// A colour with only this channel set, so that the conversion gives the channel's
			// 8-bit value on its own.
			_system->colorToRGB((OverlayColor)((v << t.shifts[c]) & mask), rgb[0], rgb[1], rgb[2]);
			if (factor < 0) {
				t.channel[c][v] = (uint16)(rgb[c] >> kLuminanceShifts[c]);
			} else {
				uint8 out[3] = {0, 0, 0};
				out[c] = (uint8)((rgb[c] * factor) >> 8);
				// Masked to its own channel, so that the three entries of a pixel can be joined
				// with OR.
				t.channel[c][v] = (uint16)((uint16)_system->RGBToColor(out[0], out[1], out[2]) & mask);
			}
		}
	}
	if (factor < 0) {
		for (int v = 0; v < 256; ++v)
			t.grey[v] = (uint16)_system->RGBToColor((uint8)v, (uint8)v, (uint8)v);
	}
	// These three identify what the tables hold and must be updated together with them; otherwise
	// the test at the top would return stale tables.
	t.system = _system;
	t.format = scalerPixelFormat;
	t.factor = factor;
	return t;
}

// Looks up each channel separately and joins the results. For the grey, the three shares are added
// to form an index, and the 0xFF mask keeps it inside the 256 entries.
uint16 ThemeModern::shadePixel(const ShadeTables &t, uint16 col) {
	const int r = (col & t.masks[0]) >> t.shifts[0];
	const int g = (col & t.masks[1]) >> t.shifts[1];
	const int b = (col & t.masks[2]) >> t.shifts[2];
	if (t.factor < 0)
		return t.grey[(t.channel[0][r] + t.channel[1][g] + t.channel[2][b]) & 0xFF];
	return (uint16)(t.channel[0][r] | t.channel[1][g] | t.channel[2][b] | t.extra);
}

// Fonts

const Graphics::Font *ThemeModern::drawingFont(FontStyle style) const {
	// Text can still be drawn in a style that has no font, whereas the measuring methods below
	// return 0 for such a style.
	const Graphics::Font *font = styleFont(style);
	return font ? font : FontMan.getFontByUsage(Graphics::FontManager::kFontUsageGUI);
}

int ThemeModern::getFontHeight(FontStyle style) const {
	const Graphics::Font *font = styleFont(style);
	return _initOk && font ? font->getFontHeight() : 0;
}

int ThemeModern::getStringWidth(const Common::String &str, FontStyle style) const {
	const Graphics::Font *font = styleFont(style);
	return _initOk && font ? font->getStringWidth(str) : 0;
}

int ThemeModern::getCharWidth(byte c, FontStyle style) const {
	const Graphics::Font *font = styleFont(style);
	return _initOk && font ? font->getCharWidth(c) : 0;
}

// Colour arithmetic

OverlayColor ThemeModern::getColor(WidgetState state) const {
	switch (state) {
	case kStateDisabled:
		return _colors[kColorStateDisabled];
	case kStateHighlighted:
		return _colors[kColorStateHighlight];
	default:
		return _colors[kColorStateEnabled];
	}
}

OverlayColor ThemeModern::blendColor(OverlayColor col, OverlayColor background, int alpha) const {
	return blendPixel(currentLayout(), (uint16)col, (uint16)background, alpha);
}

// The colour at row pos of max, where factor makes the gradient run faster: at 2 it reaches the
// end colour half way down and stays there. Row 10 of 100 with factor 2 gives 20 * 4096 / 100 =
// 819, about a fifth of the way.
OverlayColor ThemeModern::calcGradient(OverlayColor start, OverlayColor end, int pos, int max, int factor) const {
	pos *= factor;
	// Also guards the division: a box one pixel high has max 0, and its row 0 returns here.
	if (pos >= max)
		return end;
	const int f = (pos * 4096) / max;
	return mixColors(currentLayout(), (uint16)end, (uint16)start, f, 12);
}

// Draw areas and the saved background

void ThemeModern::setDrawArea(const Common::Rect &r) {
	if (!_initOk)
		return;
	_drawArea = r;
	// Grown from r itself and not from the clipped _drawArea, so that for a dialog reaching past
	// the screen the margins are still measured from its real edges. Both areas are clipped only
	// afterwards.
	_shadowDrawArea = box(r.top - _shadowTopHeight, r.left - _shadowLeftWidth, r.bottom + _shadowBottomHeight,
	                      r.right + _shadowRightWidth);
	_drawArea.clip(_screen.w, _screen.h);
	_shadowDrawArea.clip(_screen.w, _screen.h);
}

void ThemeModern::resetDrawArea() {
	if (_initOk)
		_drawArea = _shadowDrawArea = Common::Rect(0, 0, _screen.w, _screen.h);
}

// Saves the screen as the background of the dialog about to be drawn. The copy is made after
// shading, so what restoreBackground() later puts back is shaded as well.
void ThemeModern::openDialog(bool top) {
	if (!_initOk)
		return;
	if (!_dialog) {
		_dialog = new Graphics::Surface();
		assert(_dialog);
		_dialog->create(_screen.w, _screen.h, sizeof(OverlayColor));
		assert(_dialog->pixels);
	}

	const bool shade = _shadingFunction && top;
	if (shade) {
		uint16 *pixels = static_cast<uint16 *>(_screen.pixels);
		const int count = _screen.w * _screen.h;
		const ShadeTables &tables = _shadingFunction == &ThemeModern::calcDimColor
		                                ? shadeTables(_dimTables, _dimPercentValue)
		                                : shadeTables(_luminanceTables, -1);
		for (int i = 0; i < count; ++i)
			pixels[i] = shadePixel(tables, pixels[i]);
	}

	memcpy(_dialog->pixels, _screen.pixels, _screen.pitch * _screen.h);

	// Shading changed pixels over the whole surface, so the overlay needs more than the new
	// dialog's rectangle. addDirtyRect() still clips this to the current draw area.
	if (shade)
		addDirtyRect(Common::Rect(0, 0, _screen.w, _screen.h), false, false);
}

// special selects the draw area that includes the shadow margins, for widgets that draw a shadow
// around themselves.
Common::Rect ThemeModern::clipToArea(Common::Rect r, bool special) const {
	return clipToScreen(r, special ? _shadowDrawArea : _drawArea);
}

void ThemeModern::restoreBackground(Common::Rect r, bool special) {
	if (_initOk)
		restoreSavedRows(clipToArea(r, special));
}

bool ThemeModern::addDirtyRect(Common::Rect r, bool backup, bool special) {
	if (_initOk)
		flushRect(clipToArea(r, special), backup);
	return true;
}

// Pixmaps, gradients and tiled boxes

void ThemeModern::drawSurfaceMasked(const Common::Rect &r, const Graphics::Surface *surf, bool upDown, bool leftRight,
                                    int alpha, OverlayColor start, OverlayColor end, int factor) {
	// Every pixel of a theme picture ends up here. Another pixel depth is refused because the rows
	// are read as 16-bit values.
	if (!_initOk || !surf || !surf->pixels || surf->bytesPerPixel != sizeof(OverlayColor))
		return;

	// The columns of the pixmap that are drawn; those left of the screen
	// are skipped but still counted, so mirroring picks the same pixels.
	int columns = minValue(r.width(), surf->w);
	if (r.left + columns > _screen.w)
		columns = _screen.w - r.left;
	// With r.left at -3 the first column is 3. dst below starts at r.left, so dst[3] is the
	// leftmost pixel of the screen and nothing before it is written.
	const int firstColumn = maxValue(0, -r.left);
	// Never more rows than the pixmap has, whatever the caller asks.
	int rows = minValue(r.height(), surf->h);
	if (r.top + rows > _screen.h)
		rows = _screen.h - r.top;
	if (columns <= firstColumn || rows <= 0)
		return;

	const PixelLayout l = currentLayout();
	const uint16 key = (uint16)_colors[kColorTransparency];
	// Taken from the rectangle's height, not from the rows drawn, so a picture cut off at the
	// bottom keeps its gradient steps.
	const int max = r.height() - 1;
	// -256..-1 draws at (100 + alpha) percent of the brightness. Below -100
	// that is less than nothing: the pixmap is drawn black, rather than with
	// its channels wrapped around (a dark pixel would come out bright).
	const bool dimmed = alpha >= -256 && alpha < 0;
	const ShadeTables *dim =
	    dimmed ? &shadeTables(_pixmapDimTables, maxValue(0, ((alpha * 256) + 25600) / 100)) : 0;
	int drawnRow = 0;

	for (int i = 0; i < rows; ++i) {
		const int y = r.top + i;
		if (y < 0)
			continue;
		const int sourceRow = upDown ? surf->h - 1 - i : i;
		const uint16 *src = static_cast<const uint16 *>(surf->getBasePtr(0, sourceRow));
		uint16 *dst = static_cast<uint16 *>(_screen.getBasePtr(r.left, y));
		const uint16 rowColor = (uint16)calcGradient(start, end, drawnRow++, max, factor);

		for (int x = firstColumn; x < columns; ++x) {
			const uint16 p = src[leftRight ? columns - 1 - x : x];
			// Compared before the row colour is applied, since the AND below could change the
			// transparent colour into another one.
			if (p == key)
				continue;
			// The picture acts as a stencil for the gradient: white pixels take the row colour,
			// black ones stay black. With a white row colour the picture keeps its own colours,
			// and with a black one only its shape remains.
			const uint16 c = rowColor & p;
			// Fully opaque, so the screen pixel need not be read or mixed.
			if (alpha >= 256)
				dst[x] = c;
			else if (dimmed)
				dst[x] = shadePixel(*dim, c);
			else
				dst[x] = blendPixel(l, c, dst[x], alpha);
		}
	}
}

void ThemeModern::drawPixmap(const Common::Rect &r, const Graphics::Surface *surf, bool upDown, bool leftRight, int alpha) {
	// White at both ends makes the AND in drawSurfaceMasked() leave the picture's channels
	// unchanged.
	const OverlayColor white = _system->RGBToColor(255, 255, 255);
	drawSurfaceMasked(r, surf, upDown, leftRight, alpha, white, white, 1);
}

void ThemeModern::fillGradient(const Common::Rect &r, OverlayColor start, OverlayColor end, int factor) {
	if (!_initOk)
		return;
	const int max = r.height() - 1;
	const int left = maxValue(r.left, 0), right = minValue(r.right, _screen.w);
	for (int i = 0; i < r.height(); ++i) {
		const int y = r.top + i;
		// Rows off the screen are skipped while i goes on counting, so the visible part of a
		// gradient keeps the colours it has in the full rectangle.
		if (y < 0 || y >= _screen.h || left >= right)
			continue;
		const uint16 color = (uint16)calcGradient(start, end, i, max, factor);
		uint16 *dst = static_cast<uint16 *>(_screen.getBasePtr(left, y));
		for (int x = 0; x < right - left; ++x)
			dst[x] = color;
	}
}

// Builds a box from four pictures: corner, top edge, left edge and fill; the right and bottom
// sides are the same pictures mirrored. If widget is given, the box is a shadow layer around it
// and tiles in the middle may be left out. If a picture is missing or empty, nothing is drawn.
void ThemeModern::tileBox(const Common::Rect &r, const Common::Rect *widget, const Graphics::Surface *corner,
                          const Graphics::Surface *top, const Graphics::Surface *left, const Graphics::Surface *fill,
                          int alpha, OverlayColor start, OverlayColor end, int factor, bool skipLastRow,
                          bool noTopCorners) {
	if (!_initOk || !corner || !top || !left || !fill)
		return;
	// The grid uses the smallest of the four pictures, so each of them covers a whole tile.
	int tileWidth = minValue(minValue(corner->w, top->w), minValue(left->w, fill->w));
	int tileHeight = minValue(minValue(corner->h, top->h), minValue(left->h, fill->h));
	if (tileWidth <= 0 || tileHeight <= 0)
		return;
	// Every tile of an inside-out box is inside out: it stops here, before
	// tiles off the screen are passed over unchecked.
	box(r.top, r.left, r.bottom, r.right);

	const int width = r.width(), height = r.height();

	// Shadow layers draw only the tiles that lie outside the widget.
	int topMargin = 0, leftMargin = 0, bottomMargin = 0, rightMargin = 0;
	if (widget) {
		topMargin = absValue(widget->top - r.top) % tileHeight;
		leftMargin = absValue(widget->left - r.left) % tileWidth;
		bottomMargin = absValue(widget->bottom - r.bottom) % tileHeight;
		rightMargin = absValue(widget->right - r.right) % tileWidth;
	}

	// A box smaller than two tiles is two half tiles; otherwise the part
	// left over becomes the second row (column), between the edges.
	int rows, shortRow = 0;
	if (height < 2 * tileHeight) {
		rows = 2;
		tileHeight = height / 2;
	} else {
		// A height of 20 with tiles of 8 gives two rows and 4 left over, so three rows of 8, 4 and
		// 8. The edges thus keep their full tiles.
		rows = height / tileHeight;
		shortRow = height % tileHeight;
		if (shortRow)
			rows++;
	}
	int columns, shortColumn = 0;
	if (width < 2 * tileWidth) {
		// There are at least two columns, so no tile has to be the left and the right edge at
		// once.
		columns = 2;
		tileWidth = width / 2;
	} else {
		columns = width / tileWidth;
		shortColumn = width % tileWidth;
		if (shortColumn)
			columns++;
	}

	int rowTop = r.top;
	for (int y = 0; y < rows; ++y) {
		const int rowHeight = (shortRow && y == 1) ? shortRow : tileHeight;
		// Wide shadow margins make boxes far larger than the screen: rows
		// and tiles off it are passed over without looking at their pixmaps.
		if (rowTop >= _screen.h)
			break;
		if (rowTop + rowHeight <= 0) {
			// The position must advance for a skipped row too, or the rows after it would be drawn
			// too high.
			rowTop += rowHeight;
			continue;
		}
		const bool firstRow = y == 0, lastRow = y == rows - 1;
		// The gradient is worked out here over the whole box, and each tile gets only its own
		// section. The factor is used up in these two calls, which is why the tile is drawn with a
		// factor of 1 and not speeded up twice.
		const OverlayColor rowStart = calcGradient(start, end, rowTop - r.top, height - 1, factor);
		const OverlayColor rowEnd = calcGradient(start, end, rowTop + rowHeight - r.top, height - 1, factor);

		int columnLeft = r.left;
		for (int x = 0; x < columns; ++x) {
			const int columnWidth = (shortColumn && x == 1) ? shortColumn : tileWidth;
			if (columnLeft >= _screen.w)
				break;
			if (columnLeft + columnWidth <= 0) {
				columnLeft += columnWidth;
				continue;
			}
			const bool drawn = !widget || x < leftMargin + 1 || y < topMargin + 1 ||
			                   x > columns - (rightMargin + 1) || y > rows - (bottomMargin + 1);
			if (drawn) {
				const Graphics::Surface *pixmap;
				bool isFill = false;
				const bool edgeColumn = x == 0 || x == columns - 1;
				if (edgeColumn) {
					// Without top corners, or with the last row skipped, the side edge runs
					// straight on instead of closing the box, so that it can join what lies next
					// to it, as a tab does with its page.
					if (firstRow)
						pixmap = noTopCorners ? left : corner;
					else if (lastRow)
						pixmap = skipLastRow ? left : corner;
					else
						pixmap = left;
				} else if (firstRow) {
					pixmap = top;
				} else if (lastRow && !skipLastRow) {
					pixmap = top;
				} else {
					pixmap = fill;
					isFill = true;
				}
				// The bottom row is the top one upside down. A fill tile in the last row, which
				// occurs with skipLastRow, is turned over only in a shadow layer.
				const bool upDown = lastRow && (widget || !isFill);
				const bool leftRight = x == columns - 1 && edgeColumn;
				const Common::Rect tile = box(rowTop, columnLeft, rowTop + rowHeight, columnLeft + columnWidth);
				drawSurfaceMasked(tile, pixmap, upDown, leftRight, alpha, rowStart, rowEnd, 1);
			}
			columnLeft += columnWidth;
		}
		rowTop += rowHeight;
	}
}

void ThemeModern::drawRectMasked(const Common::Rect &r, const Graphics::Surface *corner, const Graphics::Surface *top,
                                 const Graphics::Surface *left, const Graphics::Surface *fill, int alpha,
                                 OverlayColor start, OverlayColor end, int factor, bool skipLastRow, bool noTopCorners) {
	// Without a widget no tile is left out.
	tileBox(r, 0, corner, top, left, fill, alpha, start, end, factor, skipLastRow, noTopCorners);
}

// Shadows

Common::Rect ThemeModern::shadowRect(const Common::Rect &r, int shadowStyle) const {
	// The area to restore and flush for a widget with this shadow. It must contain every layer
	// drawShadow() uses for the style, so a layer moved outwards needs a change here too, or
	// traces of it would stay on the screen.
	const int t = r.top, l = r.left, b = r.bottom, rt = r.right;
	switch (shadowStyle) {
	case kShadowFull:
		return box(t - 2, l - 2, b + 4, rt + 4);
	case kShadowButton:
	case kShadowEmboss:
		return box(t - 1, l - 1, b + 1, rt + 1);
	case kShadowPopUp:
		return box(t - 1, l - 1, b + 3, rt + 3);
	default:
		// With the default margins of 2 and 4 this reaches from 1 above to 3 below, one pixel more
		// than the outer small layer, which ends 2 below.
		return box(t - _shadowTopHeight / 2, l - _shadowLeftWidth / 2, b + _shadowBottomHeight / 2 + 1,
		           rt + _shadowRightWidth / 2 + 1);
	}
}

// Draws the layers of a style in list order, each blended over those before it, so that
// overlapping layers add up to a soft edge.
void ThemeModern::drawShadow(const Common::Rect &r, const Graphics::Surface *corner, const Graphics::Surface *top,
                             const Graphics::Surface *left, const Graphics::Surface *fill, int shadowStyle,
                             bool skipLastRow, bool noTopCorners) {
	struct Layer {
		int top, left, bottom, right;
		int alpha;
	};
	// Held as ints, so the layer edges are computed without 16-bit overflow and box() can check
	// them before they are narrowed.
	const int t = r.top, l = r.left, b = r.bottom, rt = r.right;
	const int st = _shadowTopHeight / 2, sl = _shadowLeftWidth / 2;
	const int sb = _shadowBottomHeight / 2, sr = _shadowRightWidth / 2;

	// Must hold the longest list below, because the memcpy calls do not check the size.
	Layer layers[4];
	int count = 0;
	switch (shadowStyle) {
	case kShadowFull: {
		// From the widest and faintest layer, 8 / 256 or about 3 percent black, to the narrowest
		// at 64 / 256 or 25 percent. They reach further down and right than up and left, as if lit
		// from the upper left.
		const Layer full[] = {{t - 1, l - 1, b + 4, rt + 4, 8}, {t + 1, l, b + 3, rt + 3, 16},
		                      {t + 1, l, b + 2, rt + 2, 32}, {t, l, b + 1, rt + 1, 64}};
		memcpy(layers, full, sizeof(full));
		count = 4;
		break;
	}
	case kShadowSmall: {
		// Default margins give an outer layer from 1 above to 2 below the widget and an inner one
		// from its top edge to 1 below.
		const Layer small[] = {{t - st, l - sl, b + sb, rt + sr, 16}, {t - st + 1, l - sl + 1, b + sb - 1, rt + sr - 1, 32}};
		memcpy(layers, small, sizeof(small));
		count = 2;
		break;
	}
	case kShadowButton: {
		// The layer at -352 comes out as white at 96 / 256 and is shifted up and left; the second
		// is half-strength black shifted down and right. Together they make the button look
		// raised.
		const Layer button[] = {{t - 1, l - 1, b, rt, -352}, {t, l, b + 1, rt + 1, 128}};
		memcpy(layers, button, sizeof(button));
		count = 2;
		break;
	}
	case kShadowEmboss: {
		// The reverse of the button: strong black, 192 / 256, at the top left and only a trace at
		// the bottom right, which looks pressed in.
		const Layer emboss[] = {{t - 1, l - 1, b, rt, 192}, {t + 1, l + 1, b + 1, rt + 1, 16}};
		memcpy(layers, emboss, sizeof(emboss));
		count = 2;
		break;
	}
	case kShadowPopUp: {
		// Three dark layers first, then the light one at the top left; drawn earlier, it would be
		// darkened by the others.
		const Layer popUp[] = {{t, l, b + 3, rt + 3, 16}, {t - 1, l - 1, b + 2, rt + 2, 32},
		                       {t, l, b + 1, rt + 1, 64}, {t - 1, l - 1, b, rt, -352}};
		memcpy(layers, popUp, sizeof(popUp));
		count = 4;
		break;
	}
	// Other styles have no shadow, and nothing is drawn.
	default:
		return;
	}

	for (int i = 0; i < count; ++i) {
		const Layer &layer = layers[i];
		// The small style's inner layer is its outer one shrunk by a pixel:
		// with small margins around a widget a pixel high or wide it turns
		// inside out and has nothing to draw. Any other inside-out layer
		// comes from an inside-out widget and stops on the box check.
		const bool shrunkInsideOut = layer.left > layer.right || layer.top > layer.bottom;
		if (shadowStyle == kShadowSmall && i == 1 && r.isValidRect() && shrunkInsideOut)
			continue;
		drawShadowRect(box(layer.top, layer.left, layer.bottom, layer.right), r, corner, top, left, fill, layer.alpha,
		               skipLastRow, noTopCorners);
	}
}

void ThemeModern::drawShadowRect(const Common::Rect &s, const Common::Rect &r, const Graphics::Surface *corner,
                                 const Graphics::Surface *top, const Graphics::Surface *left,
                                 const Graphics::Surface *fill, int alpha, bool skipLastRow, bool noTopCorners) {
	// Black at both ends turns each pixel that is not transparent black, so the pictures give the
	// shadow only its shape, and alpha its strength.
	const OverlayColor black = _system->RGBToColor(0, 0, 0);
	tileBox(s, &r, corner, top, left, fill, alpha, black, black, 1, skipLastRow, noTopCorners);
}

} // End of namespace GUI
