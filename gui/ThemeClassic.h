#ifndef GUI_THEMECLASSIC_H
#define GUI_THEMECLASSIC_H

#include "common/str.h"
#include "common/system.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "gui/theme.h"

namespace GUI {

class BackgroundBlender;

// The built-in theme: five flat colours, bevelled frames and one font. It
// draws into a 16-bit surface of the overlay's size and copies every drawn
// rectangle to the overlay at once; one saved copy of the screen behind the
// stacked dialogs lets widgets restore their background.
class ThemeClassic : public Theme {
public:
	// style "classic (builtin)" uses the built-in layout alone; another
	// style reads its configuration file unless cfg already holds it.
	ThemeClassic(OSystem *system, const Common::String &style = "classic (builtin)", const Common::ConfigFile *cfg = 0);
	~ThemeClassic() override;

	bool init() override;
	void refresh() override;

	void enable() override;
	void disable() override;

	void openDialog(bool top) override;

	void resetDrawArea() override;

	const Graphics::Font *getFont(FontStyle font = kFontStyleBold) const override { return _font; }
	int getFontHeight(FontStyle font = kFontStyleBold) const override { return _initOk ? _font->getFontHeight() : 0; }
	int getStringWidth(const Common::String &str, FontStyle font = kFontStyleBold) const override { return _initOk ? _font->getStringWidth(str) : 0; }
	int getCharWidth(byte c, FontStyle font = kFontStyleBold) const override { return _initOk ? _font->getCharWidth(c) : 0; }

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

	int getSpacing() const override { return 2; }
	int getPadding() const override { return 3; }

	// The colour of text and marks in a state.
	OverlayColor getColor(WidgetState state) const;

private:
	void box(int x, int y, int width, int height);
	void bevelBox(int x, int y, int width, int height, OverlayColor light, OverlayColor dark, bool skipLastRow = false);
	void blendBackground();
	// Whether a background request only puts the saved background back.
	bool restoresSavedBackground(const Common::Rect &r, uint16 hints);

	bool loadConfig();
	void setupConfig();

	bool _enableBlending;
	// Kept from dialog to dialog: building its tables cost more than
	// blending a screen.
	BackgroundBlender *_blender;

	Common::String _fontName;
	const Graphics::Font *_font;

	OverlayColor _color, _shadowcolor;
	OverlayColor _bgcolor;
	OverlayColor _textcolor;
	OverlayColor _textcolorhi;

	enum {
		kColor = 0,
		kShadowColor = 1,
		kBGColor = 2,
		kTextColor = 3,
		kTextColorHi = 4,
		kMaxColors = 5
	};
	uint8 _colors[kMaxColors][3];
};

} // End of namespace GUI

#endif
