// The widget primitives of the modern theme, built from its pixmaps,
// gradients and shadows.

#include "gui/ThemeModern.h"

#include "common/debug.h"

#include <string.h>

namespace GUI {

namespace {

inline int minValue(int a, int b) {
	return a < b ? a : b;
}

inline int maxValue(int a, int b) {
	return a > b ? a : b;
}

// Left and right as asked, centred for anything else.
Graphics::TextAlignment textAlignment(int align) {
	if (align == Theme::kTextAlignLeft)
		return Graphics::kTextAlignLeft;
	if (align == Theme::kTextAlignRight)
		return Graphics::kTextAlignRight;
	return Graphics::kTextAlignCenter;
}

// Takes its edges as top, left, bottom, right, while Common::Rect wants left, top, right, bottom,
// so swapped arguments compile without complaint.
Common::Rect box(int top, int left, int bottom, int right) {
	// Equal edges pass, so an empty box is allowed; a missing pixmap of size 0 by 0 depends on
	// that. Callers have to clamp sizes from layout settings before they get here.
	assert(left <= right && top <= bottom);
	return Common::Rect(left, top, right, bottom);
}

} // End of anonymous namespace

// Expands to four arguments, the images with the id given and the three ids after it, so the
// members of such a set must stay consecutive and in order in the id list. The argument is
// evaluated four times and should have no side effects.
#define BOX_SET(first) image(first), image((first) + 1), image((first) + 2), image((first) + 3)

// True only for a redraw: the caller asked for a saved background, this is not the first draw, and
// no full redraw is being forced. The background methods then copy pixels back instead of
// rendering the gradient again.
bool ThemeModern::restoresSavedBackground(const Common::Rect &r, uint16 hints) {
	return (hints & kHintSaveBackground) && !(hints & kHintFirstDraw) && !_forceRedraw;
}

void ThemeModern::drawDialogBackground(const Common::Rect &r, uint16 hints, WidgetState state) {
	if (!_initOk)
		return;
	// Everything restored or marked dirty here uses the rectangle widened for the shadow, since
	// the shadow is drawn outside r.
	const Common::Rect s = shadowRect(r, kShadowFull);
	if (restoresSavedBackground(r, hints)) {
		restoreBackground(s, true);
		addDirtyRect(s, false, false);
		return;
	}

	// A main dialog is a bare gradient over r, with neither corner masks nor a shadow.
	if (hints & kHintMainDialog) {
		fillGradient(r, _colors[kMainDialogStart], _colors[kMainDialogEnd], _gradientFactors[kMainDialogFactor]);
	} else {
		// The special hint is tested first and wins over the plain one. Plain colour works by
		// making the start colour equal to the end colour, so the same gradient call paints a
		// single colour.
		int start = kDialogStart, end = kDialogEnd, factor = kDialogFactor;
		if (hints & kHintSpecialDialog) {
			start = kMainDialogStart;
			end = kMainDialogEnd;
			factor = kDialogSpecialFactor;
		} else if (hints & kHintPlainColor) {
			start = kDialogEnd;
		}
		drawShadow(r, BOX_SET(kDialogBkgdCorner), kShadowFull, false, false);
		drawRectMasked(r, BOX_SET(kDialogBkgdCorner), 256, _colors[start], _colors[end], _gradientFactors[factor], false,
		               false);
	}
	// The save hint is handed on only after a full draw; the restore path above passes false, as
	// its pixels came from the saved copy.
	addDirtyRect(s, (hints & kHintSaveBackground) != 0, true);
}

void ThemeModern::drawWidgetBackground(const Common::Rect &r, uint16 hints, WidgetBackground background,
                                       WidgetState state) {
	if (!_initOk)
		return;

	// The defaults serve each background without a case of its own. A case has to replace all five
	// values together, because mask set, shadow and colours are used as one style below.
	int set = kWidgetBkgdCorner, shadow = kShadowFull;
	int start = kWidgetBackgroundStart, end = kWidgetBackgroundEnd, factor = kWidgetFactor;
	switch (background) {
	case kBackgroundSmallBorder:
		set = kWidgetSmallBkgdCorner;
		shadow = kShadowSmall;
		start = kWidgetBackgroundSmallStart;
		end = kWidgetBackgroundSmallEnd;
		factor = kWidgetSmallFactor;
		break;
	case kBackgroundEditText:
		set = kEditTextBkgdCorner;
		shadow = kShadowEmboss;
		start = kEditTextBackgroundStart;
		end = kEditTextBackgroundEnd;
		factor = kEditTextFactor;
		break;
	case kBackgroundSlider:
		set = kSliderBkgdCorner;
		shadow = kShadowEmboss;
		start = kSliderBackgroundStart;
		end = kSliderBackgroundEnd;
		factor = kTabFactor;
		break;
	// Only this default style honours kHintPlainColor; the small border, edit text and slider
	// styles keep their gradient even when the hint is set.
	default:
		if (hints & kHintPlainColor)
			start = kWidgetBackgroundEnd;
		break;
	}

	// Without kHintShadow the area shrinks to r itself, so that neither the restore nor the dirty
	// rectangle touches pixels beside the widget.
	const bool withShadow = (hints & kHintShadow) != 0;
	const Common::Rect area = withShadow ? shadowRect(r, shadow) : r;
	if (restoresSavedBackground(r, hints)) {
		restoreBackground(area, false);
		addDirtyRect(area, false, false);
		return;
	}

	// The box drawn next covers r but not the margin the shadow falls on, so that margin must be
	// put back first or the previous drawing would remain under the new shadow.
	if (withShadow) {
		restoreBackground(area, false);
		drawShadow(r, BOX_SET(set), shadow, false, false);
	}
	drawRectMasked(r, BOX_SET(set), disabledAlpha(state), _colors[start], _colors[end], _gradientFactors[factor], false,
	               false);
	addDirtyRect(area, (hints & kHintSaveBackground) != 0, false);
}

void ThemeModern::drawButton(const Common::Rect &r, const Common::String &str, WidgetState state, uint16 hints) {
	if (!_initOk)
		return;
	const Common::Rect s = shadowRect(r, kShadowButton);
	// The restore is skipped only if the caller passes kHintNoRestore and the button is not
	// disabled. A disabled button is drawn with the alpha from disabledAlpha() instead of a fixed
	// 256, so it gets a fresh background even with the hint set.
	if (!(state != kStateDisabled && (hints & kHintNoRestore)))
		restoreBackground(s, false);

	drawShadow(r, BOX_SET(kButtonBkgdCorner), kShadowButton, false, false);

	OverlayColor textColor;
	if (state == kStateHighlighted) {
		drawRectMasked(r, BOX_SET(kButtonBkgdCorner), 256, _colors[kButtonBackgroundHighlightStart],
		               _colors[kButtonBackgroundHighlightEnd], _gradientFactors[kButtonFactor], false, false);
		textColor = _colors[kButtonTextHighlight];
	} else {
		drawRectMasked(r, BOX_SET(kButtonBkgdCorner), disabledAlpha(state), _colors[kButtonBackgroundStart],
		               _colors[kButtonBackgroundEnd], _gradientFactors[kButtonFactor], false, false);
		textColor = _colors[state == kStateDisabled ? kButtonTextDisabled : kButtonTextEnabled];
	}

	const Graphics::Font *font = drawingFont(kFontStyleBold);
	// Centres the line of text: a button 28 high with a font 14 high starts its text 7 rows down.
	// A font taller than the button gives a negative offset, and the text then starts above r.top.
	const int y = r.top + (r.height() - font->getFontHeight()) / 2;
	font->drawString(&_screen, str, r.left, y, r.width(), (uint16)textColor, Graphics::kTextAlignCenter, 0, true);
	addDirtyRect(s, false, false);
}

void ThemeModern::drawSlider(const Common::Rect &r, int width, WidgetState state) {
	if (!_initOk)
		return;
	// The trough is one pixel wider and higher than r, and the bar below is measured against this
	// larger box.
	const Common::Rect t = box(r.top, r.left, r.bottom + 1, r.right + 1);
	// The trough is drawn as enabled whatever the state; only the bar shows highlighted or
	// disabled.
	drawWidgetBackground(t, kHintShadow, kBackgroundSlider, kStateEnabled);

	// A bar of no width (a slider at its minimum) is left out.
	const int barRight = minValue(t.left + width - 1, t.right);
	// With r from 10 to 110, t runs from 10 to 111. A width of 1 or less gives a barRight of at
	// most 10 and stops here, a width of 2 gives a bar one pixel wide, and a width of 200 is cut
	// to 111.
	if (barRight <= t.left) {
		addDirtyRect(t, false, false);
		return;
	}
	const Common::Rect bar = box(t.top, t.left, t.bottom - 1, barRight);
	drawShadow(bar, BOX_SET(kButtonBkgdCorner), kShadowButton, false, false);
	const bool high = state == kStateHighlighted;
	// BOX_SET does not fit here, as the fourth image is kSliderBkgd and not simply the id after
	// the three corner images.
	drawRectMasked(bar, image(kSliderCorner), image(kSliderCorner + 1), image(kSliderCorner + 2), image(kSliderBkgd),
	               high ? 256 : disabledAlpha(state), _colors[high ? kSliderHighStart : kSliderStart],
	               _colors[high ? kSliderHighEnd : kSliderEnd], _gradientFactors[kSliderFactor], false, false);
	addDirtyRect(t, false, false);
}

void ThemeModern::drawCheckbox(const Common::Rect &r, const Common::String &str, bool checked, WidgetState state) {
	if (!_initOk)
		return;
	const Graphics::Surface *pixmap = image(checked ? kCheckboxChecked : kCheckboxEmpty);
	// A missing pixmap counts as 0 by 0: its box is empty and the label moves left to 5 pixels
	// from the edge.
	const int pw = pixmap ? pixmap->w : 0, ph = pixmap ? pixmap->h : 0;
	const Common::Rect b = box(r.top, r.left, r.top + ph, r.left + pw);
	restoreBackground(b, false);
	// Half of the full alpha of 256 fades the mark of a disabled checkbox, while the label shows
	// the state through its colour.
	drawPixmap(b, pixmap, false, false, state == kStateDisabled ? 128 : 256);

	const int x = r.left + pw + 5;
	drawingFont(kFontStyleBold)->drawString(&_screen, str, x, r.top, r.right - x, (uint16)getColor(state),
	                                        Graphics::kTextAlignLeft, 0, false);
	addDirtyRect(r, false, false);
}

void ThemeModern::drawTab(const Common::Rect &r, int tabHeight, int tabWidth, const Common::Array<Common::String> &tabs,
                          int active, uint16 hints, int titleVPad, WidgetState state) {
	if (!_initOk)
		return;
	// The tab sizes are layout settings a theme file gives: tabs of no
	// width and a row of tabs within the widget keep every box the right
	// way round. A row of no height is drawn as it is (the page is then the
	// whole widget), except under an active tab, whose frame ends a row
	// above the page's top.
	if (r.height() < 1)
		return;
	// The limit to the widget's height comes first, then the lower bound. In a widget 200 high,
	// 500 becomes 200 and 0 stays 0, or becomes 1 if a tab is active. The early return for heights
	// below 1 ensures that the lower bound never exceeds the upper one.
	tabHeight = maxValue(active >= 0 ? 1 : 0, minValue(tabHeight, r.height()));
	tabWidth = maxValue(0, tabWidth);

	const Graphics::Font *font = drawingFont(kFontStyleBold);
	const OverlayColor titleColor = getColor(kStateEnabled);
	const int factor = _gradientFactors[kTabFactor];

	restoreBackground(r, false);
	drawRectMasked(r, BOX_SET(kTabBkgdCorner), 256, _colors[kTabBackgroundStart], _colors[kTabBackgroundEnd], factor,
	               false, false);

	// The active tab at its lower edge has the colour the page starts with.
	const OverlayColor pageStart =
		calcGradient(_colors[kTabActiveStart], _colors[kTabActiveEnd], tabHeight, r.height() - 1, factor);

	// Shadows get a loop of their own so that all of them lie under all tabs; drawn together with
	// its tab, a shadow could fall on the neighbour already finished.
	for (uint i = 0; i < tabs.size(); ++i) {
		// Tabs stand one pixel apart: with a width of 70 they start at 0, 71 and 142 from the left
		// edge. The same formula places the inactive and the active tab, so the three places must
		// change together.
		const int x = r.left + i * (tabWidth + 1);
		drawShadow(box(r.top, x, r.top + tabHeight, x + tabWidth), BOX_SET(kTabBkgdCorner), kShadowSmall, true, false);
	}

	// The active tab is left out because it has to go on top of the page, which is drawn after
	// this loop. With a negative active index every tab is drawn as inactive.
	for (uint i = 0; i < tabs.size(); ++i) {
		if ((int)i == active)
			continue;
		const int x = r.left + i * (tabWidth + 1);
		// The box reaches 5 rows below the tab row. The page is painted later from r.top +
		// tabHeight and covers that overlap, so the tab's lower edge does not show above it.
		drawRectMasked(box(r.top, x, r.top + tabHeight + 5, x + tabWidth), BOX_SET(kTabBkgdCorner), 256,
		               _colors[kTabInactiveStart], _colors[kTabInactiveEnd], factor, true, false);
		font->drawString(&_screen, tabs[i], x, r.top + titleVPad, tabWidth, (uint16)titleColor,
		                 Graphics::kTextAlignCenter, 0, true);
	}

	// If the tab row takes the full height, the page is an empty box, which box() accepts.
	const Common::Rect page = box(r.top + tabHeight, r.left, r.bottom, r.right);
	drawShadow(page, BOX_SET(kTabBkgdCorner), kShadowSmall, false, false);
	drawRectMasked(page, BOX_SET(kTabBkgdCorner), 256, pageStart, _colors[kTabActiveEnd], factor, false, false);
	// The page passes true here without looking at hints, where the background methods pass on the
	// save hint.
	addDirtyRect(page, true, false);

	if (active >= 0) {
		// A negative index means no active tab, but an index beyond the array is a caller's
		// mistake and must not reach tabs[active].
		assert(active < (int)tabs.size());
		const int x = r.left + active * (tabWidth + 1);
		// The frame ends one row above the page's top, so tabHeight must be at least 1 here; with
		// exactly 1 the box has no height and is still valid.
		drawShadow(box(r.top, x, r.top + tabHeight - 1, x + tabWidth), BOX_SET(kTabBkgdCorner), kShadowSmall, false,
		           true);
		// Drawn after the page, this tab paints over the page's top 5 rows. Its gradient ends in
		// pageStart, the colour the page begins with, so that tab and page join without a visible
		// edge.
		drawRectMasked(box(r.top, x, r.top + tabHeight + 5, x + tabWidth), BOX_SET(kTabBkgdCorner), 256,
		               _colors[kTabActiveStart], pageStart, factor, true, false);
		font->drawString(&_screen, tabs[active], x, r.top + titleVPad, tabWidth, (uint16)titleColor,
		                 Graphics::kTextAlignCenter, 0, true);
	}

	addDirtyRect(box(r.top - 2, r.left, r.bottom, r.right), false, false);
}

// Relies on drawScrollbar() for its checks: sliderHeight must be at least 1 and r at least 4 wide,
// or the boxes below would have their edges the wrong way round and fail the assertion. sliderY
// counts from the top of r, arrow box included.
void ThemeModern::drawScrollbarSlider(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part) {
	const int st = r.top + sliderY, half = sliderHeight / 2;
	const bool sliderHigh = part == kScrollPartSlider;
	const OverlayColor c1 = _colors[sliderHigh ? kScrollbarSliderHighlightStart : kScrollbarSliderStart];
	const OverlayColor c2 = _colors[sliderHigh ? kScrollbarSliderHighlightEnd : kScrollbarSliderEnd];
	const int sliderFactor = _gradientFactors[kScrollbarFactor];
	drawShadow(box(st, r.left + 1, st + sliderHeight - 1, r.right - 1), image(kSliderCorner), image(kSliderCorner + 1),
	           image(kSliderCorner + 2), image(kSliderBkgd), kShadowSmall, false, false);
	const Graphics::Surface *sliderCorner = image(kScrollbarCorner);
	const int cornerHeight = sliderCorner ? sliderCorner->h : 0;
	// The slider is two mirrored gradients, c1 to c2 and back to c1. The upper one runs past the
	// middle so that the second draw hides its lower edge. With a height of 40 and a corner 4
	// high, it spans 0 to 28 and the lower one then covers 20 to 40.
	drawRectMasked(box(st, r.left + 2, st + half + cornerHeight + 4, r.right - 2), image(kScrollbarCorner),
	               image(kScrollbarCorner + 1), image(kScrollbarCorner + 2), image(kScrollbarBkgd), 256, c1, c2,
	               sliderFactor, false, false);
	// The end is twice the rounded half and not sliderHeight: a height of 15 gives a half of 7 and
	// an end at 14, the same end as the shadow's box.
	drawRectMasked(box(st + half, r.left + 2, st + 2 * half, r.right - 2), image(kScrollbarCorner),
	               image(kScrollbarCorner + 1), image(kScrollbarCorner + 2), image(kScrollbarBkgd), 256, c2, c1,
	               sliderFactor, false, false);
}

void ThemeModern::drawScrollbar(const Common::Rect &r, int sliderY, int sliderHeight, ScrollbarState part,
                                WidgetState state) {
	if (!_initOk)
		return;
	const int w = r.width();
	const Graphics::Surface *arrow = image(kWidgetArrow);
	const int aw = arrow ? arrow->w : 0, ah = arrow ? arrow->h : 0;
	const int trackFactor = _gradientFactors[kScrollbarBkgdFactor];

	drawRectMasked(r, BOX_SET(kScrollbarBkgdCorner), 256, _colors[kScrollbarBackgroundStart],
	               _colors[kScrollbarBackgroundEnd], trackFactor, false, false);

	const bool upHigh = part == kScrollPartUpArrow;
	// The arrow boxes are one row higher than the bar is wide, and the lower one mirrors this by
	// starting w + 1 above r.bottom.
	const Common::Rect up = box(r.top, r.left, r.top + w + 1, r.right);
	drawRectMasked(up, BOX_SET(kScrollbarBkgdCorner), 256,
	               _colors[upHigh ? kScrollbarButtonHighlightStart : kScrollbarButtonStart],
	               _colors[upHigh ? kScrollbarButtonHighlightEnd : kScrollbarButtonEnd], trackFactor, false, false);
	// An arrow 7 wide in a bar 15 wide lands at (15 - 7) / 2 + 1 = 5 from the left. Without an
	// arrow image both sizes are 0 and the pixmap's box is empty.
	int x = up.left + (w - aw) / 2 + 1, y = up.top + (up.height() - ah) / 2;
	drawPixmap(box(y, x, y + ah, x + aw), arrow, false, false, 256);

	// A slider of no height, or a bar too narrow for one, shows the track
	// and the arrow boxes alone.
	if (sliderHeight >= 1 && w >= 4)
		drawScrollbarSlider(r, sliderY, sliderHeight, part);

	const bool downHigh = part == kScrollPartDownArrow;
	const Common::Rect down = box(r.bottom - (w + 1), r.left, r.bottom, r.right);
	drawRectMasked(down, BOX_SET(kScrollbarBkgdCorner), 256,
	               _colors[downHigh ? kScrollbarButtonHighlightStart : kScrollbarButtonStart],
	               _colors[downHigh ? kScrollbarButtonHighlightEnd : kScrollbarButtonEnd], trackFactor, false, false);
	x = down.left + (w - aw) / 2 + 1;
	y = down.top + (down.height() - ah) / 2;
	// The same image serves both ends of the bar; the third argument, true here and false for the
	// upper arrow, is what tells the two calls apart.
	drawPixmap(box(y, x, y + ah, x + aw), arrow, true, false, 256);

	addDirtyRect(r, false, false);
}

void ThemeModern::drawPopUpWidget(const Common::Rect &r, const Common::String &sel, int deltax, WidgetState state,
                                  TextAlign align) {
	if (!_initOk)
		return;
	const Common::Rect s = shadowRect(r, kShadowSmall);
	restoreBackground(s, false);
	drawShadow(r, BOX_SET(kDialogBkgdCorner), kShadowPopUp, false, false);
	const bool high = state == kStateHighlighted;
	drawRectMasked(r, BOX_SET(kPopUpWidgetBkgdCorner), disabledAlpha(state),
	               _colors[high ? kPopUpWidgetHighlightStart : kPopUpWidgetStart],
	               _colors[high ? kPopUpWidgetHighlightEnd : kPopUpWidgetEnd], _gradientFactors[kPopUpWidgetFactor],
	               false, false);

	const Graphics::Surface *arrow = image(kWidgetArrow);
	const int aw = arrow ? arrow->w : 0, ah = arrow ? arrow->h : 0;
	// The two arrows meet at the middle of the field. With a height of 18 and an arrow 5 high the
	// upper one takes rows 4 to 9 and the lower one 9 to 14. If half the field is less than an
	// arrow, both start from the top edge and the clipping below cuts off what sticks out.
	const int top0 = r.top + maxValue(0, r.height() / 2 - ah);
	Common::Rect upper = box(top0, r.right - 4 - aw, top0 + ah, r.right - 4);
	upper.clip(r);
	drawPixmap(upper, arrow, false, false, disabledAlpha(state));
	Common::Rect lower = box(top0 + ah, r.right - 4 - aw, top0 + 2 * ah, r.right - 4);
	lower.clip(r);
	drawPixmap(lower, arrow, true, false, disabledAlpha(state));

	// A field narrower than the text's insets has no room for it.
	if (!sel.empty() && r.right - 4 >= r.left + 2) {
		// The text is inset by 2 on the left and 4 on the right, so a field 100 wide leaves 94 for
		// it and one of 6 leaves nothing but is still accepted.
		const Graphics::Font *font = drawingFont(kFontStyleBold);
		box(r.top + 3, r.left + 2, r.top + 3 + font->getFontHeight(), r.right - 4);
		font->drawString(&_screen, sel, r.left + 2, r.top + 3, (r.right - 4) - (r.left + 2), (uint16)getColor(state),
		                 textAlignment(align), deltax, false);
	}
	addDirtyRect(s, false, false);
}

void ThemeModern::drawCaret(const Common::Rect &r, bool erase, WidgetState state) {
	if (!_initOk)
		return;
	// Restoring comes first in both cases: it removes the old line, and the search below then
	// looks at the background and not at the caret itself.
	restoreBackground(r, false);
	if (!erase) {
		_screen.vLine(r.left, r.top, r.bottom - 1, (uint16)_colors[kCaretColor]);
	} else if (r.top >= 0) {
		// A caret inside a selected row is erased to the selection colour.
		const uint16 selection = (uint16)_colors[kTextInvertedBackground];
		// The search covers one row above the caret to one row below it, in its own column and the
		// two beside it. A caret at row 10 with a height of 12 is searched from row 9 up to, but
		// not including, row 23, within the screen.
		const int firstRow = maxValue(r.top - 1, 0);
		const int lastRow = minValue(r.top - 1 + r.height() + 2, _screen.h);
		bool inSelection = false;
		for (int y = firstRow; y < lastRow && !inSelection; ++y) {
			for (int x = r.left - 1; x <= r.left + 1; ++x) {
				// The rows were limited beforehand but the columns were not, so x is checked
				// before the pixel is read; a caret at the screen's edge has a neighbour outside.
				// One matching pixel settles the search, because drawText() fills selected rows
				// with this very colour.
				if (x >= 0 && x < _screen.w && *static_cast<const uint16 *>(_screen.getBasePtr(x, y)) == selection) {
					inSelection = true;
					break;
				}
			}
		}
		if (inSelection)
			_screen.vLine(r.left, r.top, r.bottom - 1, selection);
	}
	addDirtyRect(r, false, false);
}

void ThemeModern::drawLineSeparator(const Common::Rect &r, WidgetState state) {
	if (!_initOk)
		return;
	// The line runs through the middle row, 8 rows down for a height of 16. Black comes from
	// RGBToColor() so that it fits the pixel format in use.
	_screen.hLine(r.left - 1, r.top + r.height() / 2, r.right, (uint16)_system->RGBToColor(0, 0, 0));
	addDirtyRect(r, false, false);
}

void ThemeModern::drawSurface(const Common::Rect &r, const Graphics::Surface &surface, WidgetState state, int alpha,
                              bool themeTrans) {
	if (!_initOk)
		return;
	// Only the top left corner of r counts; the size comes from the surface, so a smaller r does
	// not crop the picture.
	Common::Rect b = box(r.top, r.left, r.top + surface.h, r.left + surface.w);
	b.clip(_screen.w, _screen.h);
	if (b.isEmpty())
		return;
	// The loop below reads and writes pixels as 16-bit values, so a surface of another depth would
	// be misread.
	assert(surface.bytesPerPixel == sizeof(OverlayColor));

	// Anything but full alpha mixes with the pixels on the screen, so a repeated draw would mix
	// with its own earlier result unless the background is restored first.
	if (alpha != 256)
		restoreBackground(b, false);

	if (themeTrans) {
		drawPixmap(b, &surface, false, false, alpha);
	} else {
		// Each row's address is looked up anew on both surfaces, since their pitches can differ
		// and one copy of the whole block would then skew the picture.
		for (int y = 0; y < b.height(); ++y) {
			const uint16 *src = static_cast<const uint16 *>(surface.getBasePtr(0, y));
			uint16 *dst = static_cast<uint16 *>(_screen.getBasePtr(b.left, b.top + y));
			if (alpha == 256) {
				memcpy(dst, src, b.width() * sizeof(OverlayColor));
			} else {
				// dst is read as well as written here, which is why the background had to be
				// restored above.
				for (int x = 0; x < b.width(); ++x)
					dst[x] = (uint16)blendColor(src[x], dst[x], alpha);
			}
		}
	}
	addDirtyRect(b, false, false);
}

void ThemeModern::drawText(const Common::Rect &r, const Common::String &str, WidgetState state, TextAlign align,
                           bool inverted, int deltax, bool useEllipsis, FontStyle font) {
	if (!_initOk)
		return;
	restoreBackground(r, false);
	OverlayColor color = getColor(state);
	// Inverted text fills all of r and replaces the colour of the state, so a disabled selected
	// row looks like an enabled one. drawCaret() recognises a selected row by this background
	// colour, so both must use the same entry.
	if (inverted) {
		_screen.fillRect(r, (uint16)_colors[kTextInvertedBackground]);
		color = _colors[kTextInvertedColor];
	}
	drawingFont(font)->drawString(&_screen, str, r.left, r.top, r.width(), (uint16)color, textAlignment(align), deltax,
	                              useEllipsis);
	addDirtyRect(r, false, false);
}

void ThemeModern::drawChar(const Common::Rect &r, byte ch, const Graphics::Font *font, WidgetState state) {
	if (!_initOk)
		return;
	// Only r is cleaned, while the glyph is placed by r's top left corner alone, so r has to cover
	// the whole character or parts of the previous one stay. A null font means the bold theme
	// font.
	restoreBackground(r, false);
	(font ? font : drawingFont(kFontStyleBold))->drawChar(&_screen, ch, r.left, r.top, (uint16)getColor(state));
	addDirtyRect(r, false, false);
}

#undef BOX_SET

} // End of namespace GUI
