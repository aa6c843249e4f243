#ifndef GUI_THEMEMODERN_H
#define GUI_THEMEMODERN_H

#include "common/rect.h"
#include "common/str.h"
#include "common/system.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "gui/theme.h"

namespace GUI {

// The theme that builds every widget from small pictures (pixmaps): they are
// tiled into boxes, tinted with vertical colour gradients, blended with what
// lies below and given soft shadows. Pixmaps are masks: white parts take the
// gradient colour, grey parts darken it, the key colour is never drawn.
//
// All drawing happens in a 16-bit copy of the overlay; finished rectangles
// are copied to the overlay at once. Colour arithmetic works on the packed
// pixel: alphas in 1/256 (256 opaque), gradient positions in 1/4096.
class ThemeModern : public Theme {
public:
	// Pixmaps, by number; a run of four (corner, top edge, left edge, fill)
	// is one box set.
	enum {
		kDialogBkgdCorner = 0,
		kWidgetBkgdCorner = 4,
		kCheckboxEmpty = 8,
		kCheckboxChecked = 9,
		kWidgetArrow = 10,
		kTabBkgdCorner = 11,
		kSliderBkgdCorner = 15,
		kSliderBkgd = 18,
		kSliderCorner = 19,
		kScrollbarBkgdCorner = 23,
		kScrollbarBkgd = 26,
		kScrollbarCorner = 27,
		kButtonBkgdCorner = 31,
		kWidgetSmallBkgdCorner = 35,
		kThemeLogo = 39,
		kPopUpWidgetBkgdCorner = 40,
		kEditTextBkgdCorner = 44,
		kCursorImage = 48,
		kImageHandlesMax = 49
	};

	// Colours, by number.
	enum {
		kMainDialogStart = 0,
		kMainDialogEnd = 1,
		kDialogStart = 2,
		kDialogEnd = 3,
		kColorStateDisabled = 4,
		kColorStateHighlight = 5,
		kColorStateEnabled = 6,
		kColorTransparency = 7,
		kTextInvertedBackground = 8,
		kTextInvertedColor = 9,
		kWidgetBackgroundStart = 10,
		kWidgetBackgroundEnd = 11,
		kWidgetBackgroundSmallStart = 12,
		kWidgetBackgroundSmallEnd = 13,
		kButtonBackgroundStart = 14,
		kButtonBackgroundEnd = 15,
		kButtonTextEnabled = 16,
		kButtonTextDisabled = 17,
		kButtonTextHighlight = 18,
		kSliderBackgroundStart = 19,
		kSliderBackgroundEnd = 20,
		kSliderStart = 21,
		kSliderEnd = 22,
		kTabBackgroundStart = 23,
		kTabBackgroundEnd = 24,
		kScrollbarBackgroundStart = 25,
		kScrollbarBackgroundEnd = 26,
		kScrollbarButtonStart = 27,
		kScrollbarButtonEnd = 28,
		kScrollbarSliderStart = 29,
		kScrollbarSliderEnd = 30,
		kCaretColor = 31,
		kSliderHighStart = 32,
		kSliderHighEnd = 33,
		kButtonBackgroundHighlightStart = 34,
		kButtonBackgroundHighlightEnd = 35,
		kScrollbarButtonHighlightStart = 36,
		kScrollbarButtonHighlightEnd = 37,
		kScrollbarSliderHighlightStart = 38,
		kScrollbarSliderHighlightEnd = 39,
		kPopUpWidgetStart = 40,
		kPopUpWidgetEnd = 41,
		kPopUpWidgetHighlightStart = 42,
		kPopUpWidgetHighlightEnd = 43,
		kEditTextBackgroundStart = 44,
		kEditTextBackgroundEnd = 45,
		kTabActiveStart = 46,
		kTabActiveEnd = 47,
		kTabInactiveStart = 48,
		kTabInactiveEnd = 49,
		kColorHandlesMax = 50
	};

	// Gradient factors, by number.
	enum {
		kMainDialogFactor = 0,
		kDialogFactor = 1,
		kDialogSpecialFactor = 2,
		kWidgetSmallFactor = 3,
		kWidgetFactor = 4,
		kButtonFactor = 5,
		kSliderFactor = 6,
		kTabFactor = 7,
		kScrollbarFactor = 8,
		kScrollbarBkgdFactor = 9,
		kPopUpWidgetFactor = 10,
		kEditTextFactor = 11,
		kMaxGradientFactors = 12
	};

	enum ShadowStyle {
		kShadowFull = 0,
		kShadowSmall = 1,
		kShadowButton = 2,
		kShadowEmboss = 3,
		kShadowPopUp = 4
	};

	ThemeModern(OSystem *system, const Common::String &stylefile, const Common::ConfigFile *cfg = 0);
	~ThemeModern() override;

	bool init() override;
	void refresh() override;

	bool ownCursor() override { return _useCursor; }

	void enable() override;
	void disable() override;

	void openDialog(bool top) override;

	void setDrawArea(const Common::Rect &r) override;
	void resetDrawArea() override;

	const Graphics::Font *getFont(FontStyle font = kFontStyleBold) const override { return styleFont(font); }
	int getFontHeight(FontStyle font = kFontStyleBold) const override;
	int getStringWidth(const Common::String &str, FontStyle font = kFontStyleBold) const override;
	int getCharWidth(byte c, FontStyle font = kFontStyleBold) const override;

	void drawDialogBackground(const Common::Rect &r, uint16 hints, WidgetState state) override;
	void drawText(const Common::Rect &r, const Common::String &str, WidgetState state, TextAlign align,
	              bool inverted, int deltax, bool useEllipsis, FontStyle font) override;
	void drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, WidgetState state) override;

	void drawWidgetBackground(const Common::Rect &r, uint16 hints, WidgetBackground background, WidgetState state) override;
	void drawButton(const Common::Rect &r, const Common::String &str, WidgetState state, uint16 hints) override;
	void drawSurface(const Common::Rect &r, const Graphics::Surface &surface, WidgetState state, int alpha, bool themeTrans) override;
	void drawSlider(const Common::Rect &r, int width, WidgetState state) override;
	void drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, WidgetState state) override;
	void drawTab(const Common::Rect &r, int tabHeight, int tabWidth, const Common::Array<Common::String> &tabs,
	             int active, uint16 hints, int titleVPad, WidgetState state) override;
	void drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part, WidgetState state) override;
	void drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax, WidgetState state, TextAlign align) override;
	void drawCaret(const Common::Rect &r, bool erase, WidgetState state) override;
	void drawLineSeparator(const Common::Rect &r, WidgetState state) override;

	void restoreBackground(Common::Rect r, bool special = false) override;
	bool addDirtyRect(Common::Rect r, bool backup = false, bool special = false) override;

	int getSpacing() const override { return 0; }
	int getPadding() const override { return 3; }

	bool hasImages() const override { return true; }
	const Graphics::Surface *getImage(int id) const override;

	// The colour of text and marks in a state.
	OverlayColor getColor(WidgetState state) const;

	// Colour arithmetic in the current overlay layout (565, or 555 with the
	// top bit set). A negative alpha blends the inverted colour with weight
	// -alpha - 256.
	OverlayColor blendColor(OverlayColor col, OverlayColor background, int alpha) const;
	// The colour pos rows down a gradient whose last row is max.
	OverlayColor calcGradient(OverlayColor start, OverlayColor end, int pos, int max, int factor) const;

	// A pixmap at r's top left corner: rows from the top (or the bottom with
	// upDown), columns mirrored with leftRight, each pixel masked with its
	// row's gradient colour. alpha >= 256 is opaque, -256..-1 darkens to
	// (100 + alpha) percent, other values blend.
	void drawSurfaceMasked(const Common::Rect &r, const Graphics::Surface *surf, bool upDown, bool leftRight,
	                       int alpha, OverlayColor start, OverlayColor end, int factor);
	void drawPixmap(const Common::Rect &r, const Graphics::Surface *surf, bool upDown, bool leftRight, int alpha);
	void fillGradient(const Common::Rect &r, OverlayColor start, OverlayColor end, int factor);
	// A box of any size tiled from a box set.
	void drawRectMasked(const Common::Rect &r, const Graphics::Surface *corner, const Graphics::Surface *top,
	                    const Graphics::Surface *left, const Graphics::Surface *fill, int alpha, OverlayColor start,
	                    OverlayColor end, int factor, bool skipLastRow, bool noTopCorners);

	// What a widget plus its shadow covers.
	Common::Rect shadowRect(const Common::Rect &r, int shadowStyle) const;
	void drawShadow(const Common::Rect &r, const Graphics::Surface *corner, const Graphics::Surface *top,
	                const Graphics::Surface *left, const Graphics::Surface *fill, int shadowStyle, bool skipLastRow,
	                bool noTopCorners);
	// One shadow layer s around the widget r: only the tiles outside r.
	void drawShadowRect(const Common::Rect &s, const Common::Rect &r, const Graphics::Surface *corner,
	                    const Graphics::Surface *top, const Graphics::Surface *left, const Graphics::Surface *fill,
	                    int alpha, bool skipLastRow, bool noTopCorners);

	// The shadings of inactive dialogs: the colour split into red, green
	// and blue by the platform, darkened by the dim factor or made grey by
	// its luminance, and packed by the platform again.
	OverlayColor calcDimColor(OverlayColor col) const;
	OverlayColor calcLuminance(OverlayColor col) const;

protected:
	typedef OverlayColor (ThemeModern::*ShadingOperation)(OverlayColor col) const;

	void setupConfig();
	void setupColors();
	void setupFonts();
	bool setupFont(const char *key, const char *name, FontStyle style);
	void deleteFonts();
	bool createCursor();
	void setupCursor();
	void checkPixelFormat();
	void loadImages();

	void tileBox(const Common::Rect &r, const Common::Rect *widget, const Graphics::Surface *corner,
	             const Graphics::Surface *top, const Graphics::Surface *left, const Graphics::Surface *fill, int alpha,
	             OverlayColor start, OverlayColor end, int factor, bool skipLastRow, bool noTopCorners);
	// The scroll bar's slider with its shadow, shaded from both ends toward
	// the middle.
	void drawScrollbarSlider(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part);
	const Graphics::Font *drawingFont(FontStyle style) const;
	// The font of a style; null when the theme has none for it, and for a
	// number that names no style (a layout setting may hold any).
	const Graphics::Font *styleFont(FontStyle style) const {
		return (int)style >= 0 && (int)style < (int)kFontStyleCount ? _fonts[style] : 0;
	}
	Common::Rect clipToArea(Common::Rect r, bool special) const;
	bool restoresSavedBackground(const Common::Rect &r, uint16 hints);
	int disabledAlpha(WidgetState state) const { return state == kStateDisabled ? -30 : 256; }
	const Graphics::Surface *image(int n) const { return _images ? _images[n] : 0; }

	int _shadowLeftWidth, _shadowRightWidth;
	int _shadowTopHeight, _shadowBottomHeight;

	Common::Rect _shadowDrawArea;

	// A font or cursor that the configuration names could not be used.
	bool _configBroken;
	bool _archiveAdded;

	int _pixelFormat;

	enum { kFontStyleCount = 6 };
	const Graphics::Font *_fonts[kFontStyleCount];

	int _dimPercentValue;

	// The shadings per channel value, made with the platform's colour
	// conversions once for a pixel format, so that whole screens and
	// pixmaps are shaded by look-ups alone. Each channel of a packed colour
	// depends on the same channel only; the grey of a luminance on the sum
	// of the three channels' parts.
	struct ShadeTables {
		OSystem *system;
		int format;
		// The dim factor the tables darken by; -1 for the luminance.
		int factor;
		uint16 masks[3];
		int shifts[3];
		// Dim: the darkened channel's bits. Luminance: the channel's part of
		// the grey value.
		uint16 channel[3][64];
		uint16 grey[256];
		// Bits the platform sets in every colour besides the channels.
		uint16 extra;
	};
	const ShadeTables &shadeTables(ShadeTables &tables, int factor);
	static uint16 shadePixel(const ShadeTables &tables, uint16 col);
	ShadeTables _dimTables;
	ShadeTables _luminanceTables;
	// Disabled pixmaps are dimmed by a factor of their own.
	ShadeTables _pixmapDimTables;
	ShadingOperation _shadingFunction;

	bool _useCursor;
	int _cursorHotspotX, _cursorHotspotY;
	int _cursorTargetScale;
	byte *_cursor;
	uint _cursorWidth, _cursorHeight;
	byte _cursorPal[4 * 255];

	Common::String _imageHandles[kImageHandlesMax];
	const Graphics::Surface **_images;

	OverlayColor _colors[kColorHandlesMax];
	int _gradientFactors[kMaxGradientFactors];
};

} // End of namespace GUI

#endif
