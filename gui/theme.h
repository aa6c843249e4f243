#ifndef GUI_THEME_H
#define GUI_THEME_H

#include "common/array.h"
#include "common/rect.h"
#include "common/str.h"
#include "common/system.h"
#include "graphics/font.h"
#include "graphics/surface.h"
#include "gui/eval.h"

namespace Common {
class ConfigFile;
}

namespace GUI {

// The drawing interface of the GUI. Dialogs and widgets never touch the
// overlay: they call these operations with rectangles in overlay
// coordinates, and read their geometry from the theme's layout evaluator.
// Until init() (or after deinit()) every drawing operation does nothing
// and the font queries answer 0.
class Theme {
public:
	enum WidgetState {
		kStateDisabled = 0,
		kStateEnabled = 1,
		kStateHighlighted = 2
	};

	enum TextAlign {
		kTextAlignLeft = 0,
		kTextAlignCenter = 1,
		kTextAlignRight = 2
	};

	enum FontStyle {
		kFontStyleBold = 0,
		kFontStyleNormal = 1,
		kFontStyleItalic = 2,
		kFontStyleFixedNormal = 3,
		kFontStyleFixedBold = 4,
		kFontStyleFixedItalic = 5
	};

	enum ShadingStyle {
		kShadingNone = 0,
		kShadingDim = 1,
		kShadingLuminance = 2
	};

	enum WidgetBackground {
		kBackgroundNone = 0,
		kBackgroundPlain = 1,
		kBackgroundBorder = 2,
		kBackgroundSmallBorder = 3,
		kBackgroundEditText = 4,
		kBackgroundSlider = 5
	};

	enum ScrollbarState {
		kScrollPartNone = 0,
		kScrollPartUpArrow = 1,
		kScrollPartDownArrow = 2,
		kScrollPartSlider = 3,
		kScrollPartAllVisible = 4
	};

	// Draw hints that dialogs and widgets keep and hand to the background
	// and button operations.
	enum {
		kHintFirstDraw = 1 << 0,
		kHintSaveBackground = 1 << 1,
		kHintMainDialog = 1 << 2,
		kHintSpecialDialog = 1 << 3,
		kHintPlainColor = 1 << 4,
		kHintShadow = 1 << 5,
		kHintNoRestore = 1 << 6
	};

	// Platform feature: overlay colours carry an alpha channel.
	enum {
		kFeatureOverlaySupportsAlpha = 5
	};

	// system is the platform whose overlay the theme draws on.
	explicit Theme(OSystem *system);
	virtual ~Theme();

	// Prepares the theme for the current overlay size (drawing surface,
	// layout, colours, fonts); false when it cannot be used.
	virtual bool init() = 0;
	// Releases what init made and hides the overlay.
	virtual void deinit();
	// init again after a screen change; shows the overlay when enabled.
	virtual void refresh() = 0;

	// Draws on another system from now on; refresh() afterwards.
	void setSystem(OSystem *system) { _system = system; }

	// Whether the theme sets the mouse cursor itself.
	virtual bool ownCursor() { return false; }

	virtual void enable() = 0;
	virtual void disable() = 0;

	// A stacked dialog is about to be drawn; top for the one on top.
	virtual void openDialog(bool top) = 0;
	// Forgets the saved dialog backgrounds; the next drawing is a full one.
	virtual void closeAllDialogs();

	// Start of a full redraw: the overlay shows the game picture again.
	virtual void clearAll();
	// End of a pass of the GUI loop: pending drawing reaches the overlay.
	virtual void updateScreen();

	virtual void setDrawArea(const Common::Rect &r) { _drawArea = r; }
	virtual void resetDrawArea() = 0;

	virtual Common::ConfigFile &getConfigFile() { return *_configFile; }

	virtual const Graphics::Font *getFont(FontStyle font = kFontStyleBold) const = 0;
	virtual int getFontHeight(FontStyle font = kFontStyleBold) const = 0;
	virtual int getStringWidth(const Common::String &str, FontStyle font = kFontStyleBold) const = 0;
	virtual int getCharWidth(byte c, FontStyle font = kFontStyleBold) const = 0;

	virtual void drawDialogBackground(const Common::Rect &r, uint16 hints, WidgetState state = kStateEnabled) = 0;
	// One line of text in r. inverted draws it on a filled bar; deltax moves
	// it after alignment; useEllipsis shortens text that does not fit.
	virtual void drawText(const Common::Rect &r, const Common::String &str, WidgetState state = kStateEnabled,
	                      TextAlign align = kTextAlignCenter, bool inverted = false, int deltax = 0,
	                      bool useEllipsis = true, FontStyle font = kFontStyleBold) = 0;
	virtual void drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, WidgetState state = kStateEnabled) = 0;

	virtual void drawWidgetBackground(const Common::Rect &r, uint16 hints,
	                                  WidgetBackground background = kBackgroundPlain, WidgetState state = kStateEnabled) = 0;
	virtual void drawButton(const Common::Rect &r, const Common::String &str, WidgetState state = kStateEnabled, uint16 hints = 0) = 0;
	// A 16-bit picture with its top left corner at r's top left corner.
	virtual void drawSurface(const Common::Rect &r, const Graphics::Surface &surface, WidgetState state = kStateEnabled,
	                         int alpha = 256, bool themeTrans = false) = 0;
	virtual void drawSlider(const Common::Rect &r, int width, WidgetState state = kStateEnabled) = 0;
	virtual void drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, WidgetState state = kStateEnabled) = 0;
	// Tabs of equal width across the top of r and the frame of the page
	// below; active is an index into tabs or -1.
	virtual void drawTab(const Common::Rect &r, int tabHeight, int tabWidth, const Common::Array<Common::String> &tabs,
	                     int active, uint16 hints, int titleVPad, WidgetState state = kStateEnabled) = 0;
	// A vertical scroll bar with its slider sliderY pixels below r's top.
	virtual void drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part,
	                           WidgetState state = kStateEnabled) = 0;
	virtual void drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax,
	                             WidgetState state = kStateEnabled, TextAlign align = kTextAlignLeft) = 0;
	virtual void drawCaret(const Common::Rect &r, bool erase, WidgetState state = kStateEnabled) = 0;
	virtual void drawLineSeparator(const Common::Rect &r, WidgetState state = kStateEnabled) = 0;

	virtual void restoreBackground(Common::Rect r, bool special = false) = 0;
	// r of the drawing surface is to reach the overlay; backup also adds it
	// to the saved dialog background.
	virtual bool addDirtyRect(Common::Rect r, bool backup = false, bool special = false) = 0;

	// Gap between two tabs of a tab widget, and the tab padding.
	virtual int getSpacing() const = 0;
	virtual int getPadding() const = 0;

	virtual bool hasImages() const { return false; }
	// Image by id, 0 being the logo.
	virtual const Graphics::Surface *getImage(int id) const { return 0; }

	// Looks up the configuration of style (style + ".ini", else that entry
	// of style + ".zip") in the theme search path. With a wanted type, the
	// configuration's theme.type must match it (ignoring case); an empty
	// type accepts any. cStyle receives the type found, cfg the parsed file.
	static bool isThemeConfigUsable(const Common::String &style, const Common::String &type = "",
	                                Common::String *cStyle = 0, Common::ConfigFile *cfg = 0);

	// The file name of a font's cache: the name up to its last "." followed
	// by "fcc"; empty for a name without a dot.
	static Common::String cacheFileName(const Common::String &fontFileName);

	// Where cache files of theme fonts are written: a directory the program
	// controls; until one is set, the "savepath" setting (the current
	// directory when that is empty too). Only the last path component of a
	// font's name is used inside it, after a tag of the theme and the font's
	// full name.
	static void setFontCacheDirectory(const Common::String &directory);
	static const Common::String &getFontCacheDirectory();

	// Applies a configuration's resolution sections to the evaluator for
	// the current overlay size; reset empties the evaluator first.
	void processConfig(Common::ConfigFile &config, bool reset);
	// True (and remembered) when the overlay size differs from the one the
	// layout was last evaluated for. Only the theme's own init may ask this:
	// the answer is given once, and init re-evaluates the layout on it.
	bool overlaySizeChanged();
	// The same comparison without remembering anything: for code that only
	// needs to know whether the layout is stale (a dialog asking for a
	// screen change, after which init must still see the change).
	bool overlaySizeDiffers() const;

	// Colour of the layout variables name.r, name.g and name.b; undefined
	// components count as 0, and only the low 8 bits are kept.
	OverlayColor layoutColor(const Common::String &name) const;
	void layoutColorComponents(const Common::String &name, uint8 &r, uint8 &g, uint8 &b) const;

	const Common::String &getStylefileName() const { return _stylefile; }
	const Common::String &getThemeName() const { return _stylename; }

	// The layout variables of this theme; dialogs and widgets read their
	// geometry from it.
	LayoutEvaluator *_evaluator;

protected:
	// The drawing surface made for the current overlay size, showing the
	// game picture; a saved dialog background of another size is dropped.
	void createScreen();
	// r within the drawing surface and area; empty for an invalid r.
	Common::Rect clipToScreen(Common::Rect r, const Common::Rect &area) const;
	// Puts the saved dialog background back in r (already clipped); false
	// when no background is saved.
	bool restoreSavedRows(const Common::Rect &r);
	// r (already clipped) of the drawing surface reaches the overlay;
	// backup also copies it into the saved dialog background.
	void flushRect(const Common::Rect &r, bool backup);
	// Rows of r from one surface to another of the same size.
	static void copyRows(Graphics::Surface &to, const Graphics::Surface &from, const Common::Rect &r);

	bool loadConfigFile(const Common::String &style);
	// Puts the folders themes are found in (the theme path, and the extra
	// path four levels deep) among the file search directories. A game's run
	// ends by clearing those, so a theme first loaded inside a game finds
	// its files again through this whenever it reads them.
	static void addThemeSearchDirectories();
	// A font of the theme: its cache file first, then the BDF file, each
	// loose or inside the theme's archive. The caller owns the font; null
	// when it cannot be read.
	const Graphics::Font *loadFont(const Common::String &filename);

	bool sectionIsSkipped(Common::ConfigFile &config, const char *name, int w, int h);
	void processSection(Common::ConfigFile &config, const Common::String &name, bool skipDefs,
	                    const Common::String &prefix = "");
	void processLine(const Common::String &section, const Common::String &prefix,
	                 const Common::String &key, const Common::String &value);
	void setAlias(const Common::String &name, const Common::String &target);

	Common::String _stylefile;
	Common::String _stylename;
	Common::Rect _drawArea;
	Common::ConfigFile *_configFile;
	Common::ConfigFile *_defaultConfig;
	int _loadedOverlayWidth;
	int _loadedOverlayHeight;

	OSystem *_system;
	// What the theme draws, of the overlay's size, and the copy of it
	// behind the stacked dialogs (null until a dialog is opened).
	Graphics::Surface _screen;
	Graphics::Surface *_dialog;
	bool _initOk;
	bool _forceRedraw;
	bool _enabled;

private:
	// How deep processSection is nested in sections that use others.
	int _sectionDepth;

	Theme(const Theme &);
	Theme &operator=(const Theme &);
};

} // End of namespace GUI

#endif
