/*
 * Draws the GUI's widgets as bevelled boxes, lines and text on a 16-bit overlay. init() prepares
 * the screen, the colours and the font, which come from the style's config if it is accepted and
 * are built in otherwise. Opening a dialog copies the screen to _dialog and darkens the copy
 * through a look-up table. The draw methods do nothing until _initOk is set; they restore the
 * background where needed, paint into _screen and report the rectangle with addDirtyRect().
 */
#include "gui/ThemeClassic.h"

#include "common/config-file.h"
#include "common/debug.h"
#include "graphics/fontman.h"

#include <stdlib.h>
#include <string.h>

namespace GUI {

namespace {

const char *const kBuiltinStyle = "classic (builtin)";
// loadConfig() compares for equality, so a config with a higher number is turned down as well as
// one with a lower.
const int kThemeVersion = 21;

// Copied as a block over _colors, so the rows must keep the order of the names in loadConfig().
const uint8 kBuiltinColors[5][3] = {
	{104, 104, 104}, // colour: frames (light side), disabled text
	{64, 64, 64},    // shadow colour: frames (dark side)
	{0, 0, 0},       // background
	{32, 160, 32},   // text
	{0, 255, 0}      // highlighted text
};

// Gives the position of the lowest set bit: 0x07E0 gives 5. An empty mask gives 0 instead of
// looping for ever.
int maskShift(uint16 mask) {
	int shift = 0;
	while (mask && !(mask & 1)) {
		mask >>= 1;
		shift++;
	}
	return shift;
}

// Counts the set bits, so 0x07E0 gives 6.
int maskBits(uint16 mask) {
	int bits = 0;
	for (; mask; mask >>= 1)
		bits += mask & 1;
	return bits;
}

inline int minValue(int a, int b) {
	return a < b ? a : b;
}

inline int maxValue(int a, int b) {
	return a > b ? a : b;
}

Graphics::TextAlignment textAlignment(Theme::TextAlign align) {
	switch (align) {
	case Theme::kTextAlignLeft:
		return Graphics::kTextAlignLeft;
	case Theme::kTextAlignRight:
		return Graphics::kTextAlignRight;
	default:
		return Graphics::kTextAlignCenter;
	}
}

} // End of anonymous namespace

// Darkening a saved dialog background toward the background colour. The
// result of one channel depends only on that channel (and on the pixel's
// alpha bits), so the platform's colour conversions run once per possible
// channel value, outside the loop over the pixels (formats whose channels
// do not pack apart convert every pixel value once). The tables hold for one
// pixel format and background colour; the theme keeps them from dialog to
// dialog until either changes.
class BackgroundBlender {
public:
	BackgroundBlender(OSystem &system, OverlayColor background, bool alpha)
		: _system(&system), _background(background), _alpha(alpha), _tables(0), _blended(0), _identity(false) {
		// A pure colour at full strength sets the bits of its channel, so the converted values
		// serve as channel masks: 0xF800, 0x07E0 and 0x001F in a 5-6-5 format.
		const uint16 red = (uint16)system.RGBToColor(255, 0, 0);
		const uint16 green = (uint16)system.RGBToColor(0, 255, 0);
		const uint16 blue = (uint16)system.RGBToColor(0, 0, 255);
		_format[0] = red;
		_format[1] = green;
		_format[2] = blue;
		// Not used as a mask; it only helps suits() to notice a change of format.
		_format[3] = (uint16)system.ARGBToColor(255, 0, 0, 0);
		_masks[0] = red;
		_masks[1] = green;
		_masks[2] = blue;
		// Bits in none of the colours count as alpha: masks 0x0F00, 0x00F0 and 0x000F leave
		// 0xF000. If the platform's plain colours carry alpha bits themselves, the masks overlap
		// and buildChannelTables() refuses the format.
		_alphaMask = alpha ? (uint16)~(red | green | blue) : 0;
		if (!buildChannelTables(system, background, alpha))
			buildPixelTable(system, background, alpha);
	}

	~BackgroundBlender() {
		// Either table may be missing, depending on how the format was handled; free() accepts
		// null.
		free(_tables);
		free(_blended);
	}

	// Whether these tables blend for this system's present pixel format
	// toward this background.
	bool suits(OSystem &system, OverlayColor background, bool alpha) const {
		// The system object can stay the same while its pixel format changes, so the conversions
		// are asked again and compared with the stored results.
		return _system == &system && _background == background && _alpha == alpha &&
		       _format[0] == (uint16)system.RGBToColor(255, 0, 0) && _format[1] == (uint16)system.RGBToColor(0, 255, 0) &&
		       _format[2] == (uint16)system.RGBToColor(0, 0, 255) && _format[3] == (uint16)system.ARGBToColor(255, 0, 0, 0);
	}

	void blend(uint16 *pixels, int count) const {
		if (_identity)
			return;
		const uint16 *blended = _blended;
		// The table has an entry for each of the 65536 values of a uint16, so the index needs no
		// check.
		for (int i = 0; i < count; ++i)
			pixels[i] = blended[pixels[i]];
	}

private:
	// Three channels of up to 256 values, then the packed alpha.
	enum { kTableStride = 3 * 256 + 1 };
	enum { kPixelValues = 1 << 16 };

	// The background colour's channels and the share it takes of a pixel.
	void backgroundShare(OSystem &system, OverlayColor background, bool alpha, uint8 bg[3], int &a) {
		uint8 bgA = 255;
		if (alpha)
			system.colorToARGB(background, bgA, bg[0], bg[1], bg[2]);
		else
			system.colorToRGB(background, bg[0], bg[1], bg[2]);
		// The background takes three quarters of its own alpha: 255 gives 765 / 4 = 191.
		a = (3 * bgA) / 4;
		// A background alpha of 0 or 1 gives a share of 0. Blending would then leave the pixels as
		// they are, so the pixel table is not built and blend() returns at once.
		_identity = alpha && a == 0;
	}

	// A format whose colours carry bits beside their channels, or whose
	// channels overlap, cannot be blended channel by channel: every pixel
	// value then goes through the platform's conversions itself.
	void buildPixelTable(OSystem &system, OverlayColor background, bool alpha) {
		uint8 bg[3];
		int a;
		backgroundShare(system, background, alpha, bg, a);
		if (_identity)
			return;
		_blended = static_cast<uint16 *>(malloc(kPixelValues * sizeof(uint16)));
		assert(_blended);
		for (int p = 0; p < kPixelValues; ++p) {
			uint8 a2 = 255, rgb[3];
			if (alpha)
				system.colorToARGB((OverlayColor)p, a2, rgb[0], rgb[1], rgb[2]);
			else
				system.colorToRGB((OverlayColor)p, rgb[0], rgb[1], rgb[2]);
			int outA = 255, weight = 0;
			if (alpha) {
				// The background is laid over the pixel. With a = 191 and an opaque pixel, outA is
				// 191 + 255 - 191 = 255 and weight is 64 * 255 = 16320, so a channel of 200 over
				// black becomes (200 * 16320 / 255) / 255 = 50, a quarter of it.
				outA = a + a2 - (a * a2) / 255;
				weight = (255 - a) * a2;
			}
			uint8 out[3];
			// The plain 3 to 1 mix serves formats without alpha and also the case outA = 0, where
			// the other formula would divide by zero.
			for (int c = 0; c < 3; ++c)
				out[c] = (uint8)(alpha && outA > 0 ? (bg[c] * a + (rgb[c] * weight) / 255) / outA : (3 * bg[c] + rgb[c]) / 4);
			_blended[p] = (uint16)(alpha ? system.ARGBToColor((uint8)outA, out[0], out[1], out[2])
			                             : system.RGBToColor(out[0], out[1], out[2]));
		}
	}

	// Returns false before anything is allocated if the format does not suit; the constructor then
	// falls back to buildPixelTable().
	bool buildChannelTables(OSystem &system, OverlayColor background, bool alpha) {
		const uint16 red = _masks[0], green = _masks[1], blue = _masks[2];
		for (int c = 0; c < 3; ++c) {
			_shifts[c] = maskShift(_masks[c]);
			// A channel has 256 slots in a table, so more than 8 bits would not fit, and an empty
			// mask means that the channel could not be found.
			if (maskBits(_masks[c]) > 8 || !_masks[c])
				return false;
		}
		if ((red & green) || (red & blue) || (green & blue))
			return false;
		_alphaShift = maskShift(_alphaMask);
		const int alphaBits = maskBits(_alphaMask);
		// Each alpha value needs its own set of channel tables, because outA and weight depend on
		// it. Four bits mean 16 sets of 769 entries.
		if (alphaBits > 4)
			return false;
		_alphaKeys = 1 << alphaBits;

		// Zeroed memory matters: without alpha, slot 768 is not written, and a 0 there adds no
		// bits when the parts are joined.
		_tables = static_cast<uint16 *>(calloc(_alphaKeys * kTableStride, sizeof(uint16)));
		assert(_tables);

		uint8 bg[3];
		int a;
		backgroundShare(system, background, alpha, bg, a);

		for (int key = 0; key < _alphaKeys; ++key) {
			uint16 *table = _tables + key * kTableStride;
			int outA = 255, weight = 0;
			if (alpha) {
				uint8 a2, r, g, b;
				// The key is put in the alpha bits with the colours at 0, so the platform itself
				// tells which 8-bit alpha it stands for.
				system.colorToARGB((OverlayColor)(key << _alphaShift), a2, r, g, b);
				outA = a + a2 - (a * a2) / 255;
				weight = (255 - a) * a2;
				table[3 * 256] = (uint16)(system.ARGBToColor((uint8)outA, 0, 0, 0) & _alphaMask);
			}
			for (int c = 0; c < 3; ++c) {
				// One entry for each value the channel can hold: 0x07E0 shifted down by 5 is 63,
				// which makes 64.
				const int entries = (_masks[c] >> _shifts[c]) + 1;
				for (int i = 0; i < entries; ++i) {
					uint8 rgb[3], unusedA;
					// A sample carries this channel alone. Its own alpha is ignored, because the
					// pixel's alpha already went in through the key.
					const OverlayColor sample = (OverlayColor)((i << _shifts[c]) & _masks[c]);
					if (alpha)
						system.colorToARGB(sample, unusedA, rgb[0], rgb[1], rgb[2]);
					else
						system.colorToRGB(sample, rgb[0], rgb[1], rgb[2]);
					int v;
					if (alpha && outA > 0)
						v = (bg[c] * a + (rgb[c] * weight) / 255) / outA;
					else
						v = (3 * bg[c] + rgb[c]) / 4;
					uint8 out[3] = {0, 0, 0};
					out[c] = (uint8)v;
					const OverlayColor packed = alpha ? system.ARGBToColor((uint8)outA, out[0], out[1], out[2])
					                                  : system.RGBToColor(out[0], out[1], out[2]);
					// Masking keeps only this channel's bits, so that the parts of a pixel can
					// later be joined with a plain or.
					table[c * 256 + i] = (uint16)(packed & _masks[c]);
				}
			}
		}
		// Every 16-bit pixel blended once, so that a dialog costs one look-up
		// a pixel; the tables stay with the theme from dialog to dialog.
		if (!_identity) {
			_blended = static_cast<uint16 *>(malloc(kPixelValues * sizeof(uint16)));
			assert(_blended);
			for (int p = 0; p < kPixelValues; ++p)
				_blended[p] = blendedThroughChannels((uint16)p);
		}
		return true;
	}

	// Looks up each channel in its own block and joins the results. In a 5-6-5 format 0x8410 has
	// red 16, green 32 and blue 16, which reads slots 16, 288 and 528; without alpha the key is 0.
	uint16 blendedThroughChannels(uint16 p) const {
		const uint16 *table = _tables + ((p & _alphaMask) >> _alphaShift) * kTableStride;
		return table[(p & _masks[0]) >> _shifts[0]] | table[256 + ((p & _masks[1]) >> _shifts[1])] |
		       table[512 + ((p & _masks[2]) >> _shifts[2])] | table[768];
	}

	// What the tables were built for.
	OSystem *_system;
	OverlayColor _background;
	bool _alpha;
	uint16 _format[4];

	uint16 *_tables;
	uint16 *_blended;
	uint16 _masks[3];
	int _shifts[3];
	uint16 _alphaMask;
	int _alphaShift;
	int _alphaKeys;
	bool _identity;
};

ThemeClassic::ThemeClassic(OSystem *system, const Common::String &style, const Common::ConfigFile *cfg)
	: Theme(system), _enableBlending(true), _blender(0), _font(0), _color(0), _shadowcolor(0), _bgcolor(0), _textcolor(0), _textcolorhi(0) {
	memcpy(_colors, kBuiltinColors, sizeof(_colors));
	_stylefile = style;

	// The built-in style reads no config of its own. For another style a config handed in by the
	// caller is copied, which saves loading it by name.
	if (!style.equalsIgnoreCase(kBuiltinStyle)) {
		if (!cfg)
			loadConfigFile(style);
		else
			*_configFile = *cfg;
	}

	Common::String name;
	if (_configFile->getKey("name", "theme", name))
		_stylename = name;
	else
		_stylename = _stylefile;
}

ThemeClassic::~ThemeClassic() {
	deinit();
	closeAllDialogs();
	// A non-empty _fontName means that _font came from loadFont() and is owned here; a font picked
	// by usage belongs to the font manager and must not be deleted.
	if (!_fontName.empty())
		delete _font;
	delete _blender;
}

bool ThemeClassic::init() {
	deinit();
	createScreen();

	// The defaults go first and the style's own config second, so that its values come on top;
	// setupConfig() then reads colours and font from the result.
	if (overlaySizeChanged()) {
		processConfig(*_defaultConfig, true);
		processConfig(*_configFile, false);
		setupConfig();
	}

	// Converted at each init, even if the size is unchanged, so that the packed colours fit the
	// present pixel format.
	_color = _system->RGBToColor(_colors[kColor][0], _colors[kColor][1], _colors[kColor][2]);
	_shadowcolor = _system->RGBToColor(_colors[kShadowColor][0], _colors[kShadowColor][1], _colors[kShadowColor][2]);
	_bgcolor = _system->RGBToColor(_colors[kBGColor][0], _colors[kBGColor][1], _colors[kBGColor][2]);
	_textcolor = _system->RGBToColor(_colors[kTextColor][0], _colors[kTextColor][1], _colors[kTextColor][2]);
	_textcolorhi = _system->RGBToColor(_colors[kTextColorHi][0], _colors[kTextColorHi][1], _colors[kTextColorHi][2]);

	// Comes after setupConfig(), which may have loaded a font by name. Otherwise the size decides,
	// and both limits must be met: 640 by 480 gets the big font, 400 by 240 the small one.
	if (_fontName.empty()) {
		if (_screen.w >= 400 && _screen.h >= 300)
			_font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageBigGUI);
		else
			_font = FontMan.getFontByUsage(Graphics::FontManager::kFontUsageGUI);
	}
	return true;
}

void ThemeClassic::refresh() {
	init();
	if (_enabled)
		_system->showOverlay();
}

void ThemeClassic::enable() {
	init();
	// Needs the screen that init() has just made, since it takes the draw area from its size.
	resetDrawArea();
	_system->showOverlay();
	clearAll();
	_enabled = true;
}

void ThemeClassic::disable() {
	_system->hideOverlay();
	_enabled = false;
}

// The surface is made once and then reused. Only the copy in _dialog is darkened here; _screen
// itself is not touched.
void ThemeClassic::openDialog(bool top) {
	if (!_initOk)
		return;
	if (!_dialog) {
		_dialog = new Graphics::Surface();
		assert(_dialog);
		_dialog->create(_screen.w, _screen.h, sizeof(OverlayColor));
	}
	// One block copy for all rows, which relies on both surfaces having the same pitch and height.
	memcpy(_dialog->pixels, _screen.pixels, _screen.pitch * _screen.h);

	if (!_enableBlending)
		_dialog->fillRect(Common::Rect(0, 0, _dialog->w, _dialog->h), (uint16)_bgcolor);
	else
		blendBackground();
}

void ThemeClassic::resetDrawArea() {
	if (_initOk)
		_drawArea = Common::Rect(0, 0, _screen.w, _screen.h);
}

OverlayColor ThemeClassic::getColor(WidgetState state) const {
	switch (state) {
	case kStateEnabled:
		return _textcolor;
	case kStateHighlighted:
		return _textcolorhi;
	default:
		return _color;
	}
}

// Returns true if the caller has nothing left to paint, because its finished look was saved
// earlier. On a first draw or a forced redraw it returns false, and the caller has to paint and
// save the result by passing a true backup flag to addDirtyRect().
bool ThemeClassic::restoresSavedBackground(const Common::Rect &r, uint16 hints) {
	if ((hints & kHintSaveBackground) && !(hints & kHintFirstDraw) && !_forceRedraw) {
		restoreBackground(r);
		addDirtyRect(r);
		return true;
	}
	return false;
}

void ThemeClassic::drawDialogBackground(const Common::Rect &r, uint16 hints, WidgetState state) {
	if (!_initOk || restoresSavedBackground(r, hints))
		return;
	restoreBackground(r);
	bevelBox(r.left, r.top, r.width(), r.height(), _color, _shadowcolor);
	addDirtyRect(r, (hints & kHintSaveBackground) != 0);
}

// Inverted text fills the rectangle with the state's colour and writes in the background colour;
// the fill covers what was there, so only normal text restores the background first.
void ThemeClassic::drawText(const Common::Rect &r, const Common::String &str, WidgetState state, TextAlign align,
                            bool inverted, int deltax, bool useEllipsis, FontStyle font) {
	if (!_initOk)
		return;
	if (inverted) {
		_screen.fillRect(r, (uint16)getColor(state));
		_font->drawString(&_screen, str, r.left, r.top, r.width(), (uint16)_bgcolor, textAlignment(align), deltax, useEllipsis);
	} else {
		restoreBackground(r);
		_font->drawString(&_screen, str, r.left, r.top, r.width(), (uint16)getColor(state), textAlignment(align), deltax, useEllipsis);
	}
	addDirtyRect(r);
}

// A null font means the theme's own font.
void ThemeClassic::drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, WidgetState state) {
	if (!_initOk)
		return;
	restoreBackground(r);
	(font ? font : _font)->drawChar(&_screen, ch, r.left, r.top, (uint16)getColor(state));
	addDirtyRect(r);
}

void ThemeClassic::drawWidgetBackground(const Common::Rect &r, uint16 hints, WidgetBackground background, WidgetState state) {
	if (!_initOk || background == kBackgroundNone || restoresSavedBackground(r, hints))
		return;
	restoreBackground(r);
	if (background == kBackgroundBorder)
		bevelBox(r.left, r.top, r.width(), r.height(), _color, _shadowcolor);
	else
		box(r.left, r.top, r.width(), r.height());
	addDirtyRect(r, (hints & kHintSaveBackground) != 0);
}

void ThemeClassic::drawButton(const Common::Rect &r, const Common::String &str, WidgetState state, uint16 hints) {
	if (!_initOk)
		return;
	restoreBackground(r);
	// The hints are passed as 0, so the frame is really painted and not taken from a saved
	// background.
	drawWidgetBackground(r, 0, kBackgroundBorder, state);
	// Centres the text vertically: a button 20 high and a font 12 high give an offset of 4.
	const int offset = (r.height() - _font->getFontHeight()) / 2;
	_font->drawString(&_screen, str, r.left, r.top + offset, r.width(), (uint16)getColor(state), Graphics::kTextAlignCenter, 0, false);
	addDirtyRect(r);
}

// The pixels are copied unchanged; state, alpha and themeTrans have no effect here.
void ThemeClassic::drawSurface(const Common::Rect &r, const Graphics::Surface &surface, WidgetState state, int alpha, bool themeTrans) {
	if (!_initOk)
		return;
	assert(surface.bytesPerPixel == sizeof(OverlayColor));
	restoreBackground(r);

	// The picture's own rectangle, clipped to the screen; a picture clipped
	// at the left or top starts at its first visible pixel.
	const int left = maxValue(r.left, 0), top = maxValue(r.top, 0);
	const int right = minValue(r.left + surface.w, _screen.w), bottom = minValue(r.top + surface.h, _screen.h);
	if (left < right && top < bottom) {
		// A picture placed at -3 starts with its column 3, so the visible part keeps its place.
		const byte *src = static_cast<const byte *>(surface.getBasePtr(left - r.left, top - r.top));
		for (int y = top; y < bottom; ++y) {
			memcpy(_screen.getBasePtr(left, y), src, (right - left) * sizeof(OverlayColor));
			src += surface.pitch;
		}
	}
	addDirtyRect(r);
}

void ThemeClassic::drawSlider(const Common::Rect &r, int width, WidgetState state) {
	if (!_initOk)
		return;
	restoreBackground(r);
	bevelBox(r.left, r.top, r.width(), r.height(), _color, _shadowcolor);
	const int left = r.left + 2, top = r.top + 2;
	// Keeps the bar inside the frame and its edges in order: from 0 to 100 a width of 120 ends at
	// 98, and a negative width gives an empty bar.
	const int right = maxValue(left, minValue(r.left + 2 + width, r.right - 2));
	const int bottom = maxValue(top, r.bottom - 2);
	_screen.fillRect(Common::Rect(left, top, right, bottom), (uint16)getColor(state));
	addDirtyRect(r);
}

void ThemeClassic::drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, WidgetState state) {
	if (!_initOk)
		return;
	const int size = minValue(_font->getFontHeight(), r.height());
	restoreBackground(Common::Rect(r.left, r.top, r.right, r.top + size));
	bevelBox(r.left, r.top, size, size, _color, _shadowcolor);

	if (checked) {
		const uint32 color = (uint16)getColor(state);
		// The cross keeps 3 pixels from each side: in a box of 14 it runs from 3 to 10. Its length
		// of 7 is over the limit of 5, so it is drawn with doubled lines.
		const int x0 = r.left + 3, y0 = r.top + 3;
		const int x1 = r.left + size - 4, y1 = r.top + size - 4;
		_screen.drawLine(x0, y0, x1, y1, color);
		_screen.drawLine(x0, y1, x1, y0, color);
		// Bigger boxes get a cross twice as thick.
		if (size - 7 > 5) {
			_screen.drawLine(x0 + 1, y0, x1, y1 - 1, color);
			_screen.drawLine(x0, y0 + 1, x1 - 1, y1, color);
			_screen.drawLine(x0 + 1, y1, x1, y0 + 1, color);
			_screen.drawLine(x0, y1 - 1, x1 - 1, y0, color);
		}
	}

	const int textLeft = r.left + size + 10;
	_font->drawString(&_screen, str, textLeft, r.top, r.right - textLeft, (uint16)getColor(state), Graphics::kTextAlignLeft, 0, true);
	addDirtyRect(r);
}

void ThemeClassic::drawTab(const Common::Rect &r, int tabHeight, int tabWidth, const Common::Array<Common::String> &tabs,
                           int active, uint16 hints, int titleVPad, WidgetState state) {
	if (!_initOk)
		return;
	restoreBackground(r);

	// The inactive titles are drawn first, two pixels lower than the active one, which then stands
	// out and covers shared edges.
	for (int i = 0; i < (int)tabs.size(); ++i) {
		if (i == active)
			continue;
		bevelBox(r.left + i * tabWidth, r.top + 2, tabWidth, tabHeight - 2, _color, _shadowcolor);
		_font->drawString(&_screen, tabs[i], r.left + i * tabWidth, r.top + 4, tabWidth, (uint16)getColor(state), Graphics::kTextAlignCenter, 0, true);
	}

	// -1 is the only "no active tab"; any other number must name a tab.
	if (active != -1) {
		const Common::String &title = tabs[active];
		const int ax = r.left + active * tabWidth;
		bevelBox(ax, r.top, tabWidth, tabHeight, _color, _shadowcolor, true);
		_font->drawString(&_screen, title, ax, r.top + titleVPad, tabWidth, (uint16)getColor(kStateHighlighted), Graphics::kTextAlignCenter, 0, true);

		// The line under the titles is left open beneath the active tab, whose box also lacks its
		// bottom rows, so tab and page look like one piece.
		_screen.hLine(r.left, r.top + tabHeight, ax + 1, (uint16)_color);
		_screen.hLine(ax + tabWidth - 2, r.top + tabHeight, r.right, (uint16)_color);
		_screen.hLine(r.left, r.bottom - 1, r.right - 1, (uint16)_shadowcolor);
		_screen.vLine(r.left, r.top + tabHeight, r.bottom - 1, (uint16)_color);
		_screen.vLine(r.right - 1, r.top + tabHeight, r.bottom - 1, (uint16)_shadowcolor);
	}
	addDirtyRect(r);
}

void ThemeClassic::drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part, WidgetState state) {
	if (!_initOk)
		return;
	restoreBackground(r);
	const int width = r.width();
	// Has to equal the box height in ScrollBarWidget, or presses would not match the arrows drawn
	// here.
	const int boxHeight = width + 1;
	const int d = width / 2 - 2;
	const int centerX = r.left + width / 2;
	const bool allVisible = part == kScrollPartAllVisible;
	const bool highlighted = state == kStateHighlighted;

	bevelBox(r.left, r.top, width, r.height(), _color, _shadowcolor);

	bevelBox(r.left, r.top, width, boxHeight, _color, _shadowcolor);
	uint32 color = allVisible ? _color : (part == kScrollPartUpArrow && highlighted) ? _textcolorhi : _textcolor;
	// The arrow is a fan of lines from the apex to each point of its base. A width of 11 gives d =
	// 3, so the base is 7 pixels wide, 3 rows below an apex at row 4.
	int apexY = r.top + (width - d) / 2;
	for (int x = centerX - d; x <= centerX + d; ++x)
		_screen.drawLine(centerX, apexY, x, apexY + d, (uint16)color);

	if (!allVisible) {
		const int left = r.left + 2, right = maxValue(left, r.right - 2);
		// The slider's place is counted from the bar's top; maxValue keeps the rectangle in order
		// if the height is negative.
		const int top = r.top + sliderY, bottom = maxValue(top, r.top + sliderY + sliderHeight);
		color = (part == kScrollPartSlider && highlighted) ? _textcolorhi : _textcolor;
		_screen.fillRect(Common::Rect(left, top, right, bottom), (uint16)color);
		box(left, top, right - left, bottom - top);
		const int middle = top + sliderHeight / 2;
		for (int offset = -2; offset <= 2; offset += 2)
			_screen.hLine(r.left + 3, middle + offset, r.right - 4, (uint16)_color);
	}

	const int boxTop = r.bottom - boxHeight;
	bevelBox(r.left, boxTop, width, boxHeight, _color, _shadowcolor);
	color = allVisible ? _color : (part == kScrollPartDownArrow && highlighted) ? _textcolorhi : _textcolor;
	// The same fan turned over: the apex is at the bottom and the base lies d rows above it.
	apexY = boxTop + (width + d + 2) / 2;
	for (int x = centerX - d; x <= centerX + d; ++x)
		_screen.drawLine(centerX, apexY, x, apexY - d, (uint16)color);

	addDirtyRect(r);
}

void ThemeClassic::drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax, WidgetState state, TextAlign align) {
	if (!_initOk)
		return;
	restoreBackground(r);
	box(r.left, r.top, r.width(), r.height());

	const uint32 color = (uint16)getColor(state);
	const int x = r.right - r.height() / 2 + 1;
	int upper = r.top + 4, lower = r.bottom - 4;
	// Draws two triangles that widen towards each other. In a field 16 high at row 0 the lines go
	// from rows 4 and 12 to rows 7 and 9, and row 8 between them stays free.
	for (int half = 0; lower - upper > 1; ++half, ++upper, --lower) {
		_screen.hLine(x - half, upper, x + half, color);
		_screen.hLine(x - half, lower, x + half, color);
	}

	if (!sel.empty())
		_font->drawString(&_screen, sel, r.left + 2, r.top + 3, r.width() - 6, color, textAlignment(align), deltax, false);
	addDirtyRect(r);
}

void ThemeClassic::drawCaret(const Common::Rect &r, bool erase, WidgetState state) {
	if (!_initOk)
		return;
	// Erasing paints the background colour over the caret and does not bring back a saved
	// background.
	_screen.vLine(r.left, r.top, r.bottom - 2, (uint16)(erase ? _bgcolor : getColor(state)));
	addDirtyRect(r);
}

void ThemeClassic::drawLineSeparator(const Common::Rect &r, WidgetState state) {
	if (!_initOk)
		return;
	const int y = r.top + r.height() / 2;
	// A dark line directly above a light one looks like a groove.
	_screen.hLine(r.left - 1, y, r.right, (uint16)_shadowcolor);
	_screen.hLine(r.left, y + 1, r.right, (uint16)_color);
	addDirtyRect(r);
}

void ThemeClassic::restoreBackground(Common::Rect r, bool special) {
	if (!_initOk)
		return;
	r = clipToScreen(r, _drawArea);
	// Where no saved rows can be put back, the area gets the plain background colour.
	if (!restoreSavedRows(r))
		_screen.fillRect(r, (uint16)_bgcolor);
}

bool ThemeClassic::addDirtyRect(Common::Rect r, bool backup, bool special) {
	// Without a drawing surface there is nothing to copy, but the rectangle
	// is still taken.
	if (_initOk)
		flushRect(clipToScreen(r, _drawArea), backup);
	return true;
}

// The dark lines come last, so they take the corners they share with the light ones.
void ThemeClassic::box(int x, int y, int width, int height) {
	_screen.hLine(x, y, x + width - 1, (uint16)_color);
	_screen.vLine(x, y, y + height - 1, (uint16)_color);
	_screen.hLine(x, y + height - 1, x + width - 1, (uint16)_shadowcolor);
	_screen.vLine(x + width - 1, y, y + height - 1, (uint16)_shadowcolor);
}

// Draws a frame two pixels thick, light at the left and top and dark at the right and bottom, and
// leaves the inside untouched. With skipLastRow the two bottom rows are left out.
void ThemeClassic::bevelBox(int x, int y, int width, int height, OverlayColor light, OverlayColor dark, bool skipLastRow) {
	const uint32 a = (uint16)light, b = (uint16)dark;
	if (y >= 0) {
		_screen.hLine(x + 1, y, x + width - 2, a);
		_screen.hLine(x, y + 1, x + width - 1, a);
	} else {
		// Above the screen: the columns start at row 0, the bottom stays put.
		height += y;
		// The height must shrink before y is reset: y = -3 with a height of 20 becomes 0 and 17,
		// and the last row is 16 both times.
		y = 0;
	}
	_screen.vLine(x, y + 1, y + height - 2, a);
	_screen.vLine(x + 1, y, y + height - 1, a);
	_screen.vLine(x + width - 1, y + 1, y + height - 2, b);
	_screen.vLine(x + width - 2, y + 1, y + height - 1, b);
	if (!skipLastRow) {
		_screen.hLine(x + 1, y + height - 2, x + width - 1, b);
		_screen.hLine(x + 1, y + height - 1, x + width - 2, b);
	}
}

void ThemeClassic::blendBackground() {
	const bool alpha = _system->hasFeature((OSystem::Feature)kFeatureOverlaySupportsAlpha);
	// Building a table means work for 65536 pixel values, so it is kept until the format, the
	// background colour or the alpha support changes.
	if (!_blender || !_blender->suits(*_system, _bgcolor, alpha)) {
		delete _blender;
		_blender = new BackgroundBlender(*_system, _bgcolor, alpha);
	}
	// Goes through the surface as one run of pixels, which relies on rows without padding.
	_blender->blend(static_cast<uint16 *>(_dialog->pixels), _dialog->w * _dialog->h);
}

void ThemeClassic::setupConfig() {
	if (_configFile->hasSection("theme") && loadConfig())
		return;
	// Also undoes colours from an earlier config, as _colors keeps its values between calls of
	// init().
	memcpy(_colors, kBuiltinColors, sizeof(_colors));
}

// Accepts the config only if both version and type match, and then takes over colours, font and
// blending. A missing version leaves the text empty, which atoi() reads as 0 and the test rejects.
bool ThemeClassic::loadConfig() {
	Common::String temp;
	_configFile->getKey("version", "theme", temp);
	if (atoi(temp.c_str()) != kThemeVersion) {
		warning("Theme config uses a different version (you have: '%s', needed is: '%d')", temp.c_str(), kThemeVersion);
	} else {
		// Without this a missing type would be compared using the version text.
		temp.clear();
		_configFile->getKey("type", "theme", temp);
		if (!temp.equalsIgnoreCase("classic")) {
			warning("Theme config is not for the classic style theme");
		} else {
			const char *const names[kMaxColors] = {"color", "shadowcolor", "bgcolor", "textcolor", "textcolorhi"};
			for (int i = 0; i < kMaxColors; ++i)
				layoutColorComponents(names[i], _colors[i][0], _colors[i][1], _colors[i][2]);

			const Common::String fontName = _evaluator->getStringVar("font");
			if (fontName.empty() || fontName.equalsIgnoreCase("builtin")) {
				// _fontName tells who owns the font, so it is tested before it is cleared. Left
				// empty, it makes init() pick a built-in font.
				if (!_fontName.empty())
					delete _font;
				_font = 0;
				_fontName.clear();
			} else if (fontName != _fontName) {
				if (!_fontName.empty())
					delete _font;
				_font = 0;
				_fontName.clear();
				// The name is stored only after a successful load. On failure it stays empty, so
				// the destructor will not delete the font that init() picks. A font with an
				// unchanged name is not loaded again.
				const Graphics::Font *font = loadFont(fontName);
				if (font) {
					_font = font;
					_fontName = fontName;
				} else {
					// The built-in font stays in use (init picks it).
					warning("Couldn't load font '%s', using the built-in font", fontName.c_str());
				}
			}

			_enableBlending = _evaluator->getVar("blending") != 0;
			return true;
		}
	}

	// init() has already processed the rejected config, so it is emptied and the defaults are
	// processed once more to replace its values.
	_configFile->clear();
	processConfig(*_defaultConfig, true);
	return false;
}

} // End of namespace GUI
