/*
 * Builds the about text once, in the constructor, and moves it past the reader on a timer. Stored
 * lines keep their leading codes: \C, \L and \R for alignment, \c and a digit for colour. addLine
 * repeats these codes on wrapped pieces and drawDialog reads them again at each draw.
 * computeGeometry has to run before lines are added, since wrapping needs the dialog's width.
 * After open, handleTickle turns elapsed time into a pixel offset, from which drawDialog works out
 * the lines to show.
 */
#include "gui/about.h"

#include "base/plugins.h"
#include "base/version.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/rect.h"
#include "common/system.h"
#include "common/util.h"
#include "graphics/font.h"
#include "gui/credits.h"
#include "gui/newgui.h"

namespace GUI {

namespace {

enum {
	kScrollStartDelay = 1500,
	kScrollMillisPerPixel = 60
};

const char *const kCopyrightLines[] = {
	"\\CCopyright (C) the Zivezez team",
	"\\CSee the project's documentation for the full list of contributors",
};

const char *const kLicenceLines[] = {
	"\\CYou may use, copy, share and change this program under the terms of the licence that comes with its "
	"source code.",
	"\\C",
	"\\CThe program is offered as it is, without any warranty: not that it works, not that it suits any purpose, "
	"not that it is free of faults. Whoever uses it does so at their own risk.",
	"\\C",
	"\\CThe full licence text is in the file that comes with the program's source code; ask whoever gave you "
	"the program for it if it is missing.",
	"\\C",
};

} // End of anonymous namespace

AboutDialog::AboutDialog()
	: Dialog(10, 20, 300, 174), _scrollOffset(0), _nextScrollTime(0), _lineSpacing(0), _closeOnKeyUp(false),
	  _textInsetX(0), _textOffsetY(0) {
	computeGeometry();

	addLineAsIs("");
	addLineAsIs(Common::String("\\C\\c0Zivezez ") + gVersion);
	addLineAsIs(Common::String("\\C\\c2(built on ") + gBuildDate + ")");
	addLine("");

	for (int i = 0; i < ARRAYSIZE(kCopyrightLines); ++i)
		addLine(kCopyrightLines[i]);
	addLine("");

	addLine("\\C\\c1Features compiled in:");
	addLine((Common::String("\\C") + gFeatures).c_str());
	addLineAsIs("");

	addLine("\\C\\c1Available engines:");
	const PluginList &plugins = PluginManager::instance().getPlugins();
	for (uint i = 0; i < plugins.size(); ++i) {
		addLine((Common::String("\\C") + plugins[i]->getName()).c_str());
		addLine((Common::String("\\C\\c2") + plugins[i]->getCopyright()).c_str());
	}
	addLineAsIs("");

	for (int i = 0; i < ARRAYSIZE(credits); ++i)
		addLine(credits[i]);
	addLineAsIs("");

	for (int i = 0; i < ARRAYSIZE(kLicenceLines); ++i)
		addLine(kLicenceLines[i]);
}

AboutDialog::~AboutDialog() {
}

void AboutDialog::computeGeometry() {
	const int screenW = g_system->getOverlayWidth();
	const int screenH = g_system->getOverlayHeight();
	// A theme's margins are taken as given: the theme and the fonts clip
	// what lies off the screen. Only values whose box would no longer fit
	// the 16-bit coordinates of a rectangle are cut.
	LayoutEvaluator *ev = g_gui.evaluator();
	const int outerBorder = ev->getMargin("aboutOuterBorder");
	_textInsetX = ev->getMargin("aboutXOff");
	_textOffsetY = ev->getMargin("aboutYOff");

	int width = screenW - 2 * outerBorder;
	const int height = screenH - 2 * outerBorder;
	_lineSpacing = g_gui.theme()->getFontHeight() + 3;

	int widest = 0;
	const int limit = width - 2 * _textInsetX;
	for (int i = 0; i < ARRAYSIZE(credits); ++i) {
		const Common::String line(credits[i]);
		// Five is the length of a prefix such as \C\c0, which is not drawn and so must not be
		// measured. A line of five characters or fewer counts as empty.
		const Common::String text = line.size() > 5 ? Common::String(line.c_str() + 5) : Common::String();
		const int w = g_gui.theme()->getStringWidth(text);
		// Credits wider than the limit do not count, since addLine wraps them later. With widths
		// 180, 240 and 400 and a limit of 260, widest becomes 240.
		if (w > widest && w <= limit)
			widest = w;
	}
	width = widest + 2 * _textInsetX;

	// Margins that turn the box inside out fail the rectangle's check; the
	// dialog still opens, empty.
	if (width < 0 || height < 0)
		warning("Assertion failed isValidRect() (%s, %d)", __FILE__, __LINE__);
	_w = width > 0 ? width : 0;
	_h = height > 0 ? height : 0;
	_x = (screenW - _w) / 2;
	_y = (screenH - _h) / 2;
}

// Takes the leading codes off, wraps the rest to the inner width and puts the codes back on each
// piece, because drawDialog starts each line from its default alignment and colour. If "\c1ab cd"
// wraps after "ab", it is stored as "\c1ab" and "\c1cd".
void AboutDialog::addLine(const char *str) {
	const char *p = str;
	Common::String prefix;
	while (*p == '\\') {
		switch (p[1]) {
		case 'C':
		case 'L':
		case 'R':
			prefix += p[0];
			prefix += p[1];
			p += 2;
			break;
		case 'c':
			prefix += p[0];
			prefix += p[1];
			// A \c at the very end has no digit; the step of three below would then pass the
			// terminator.
			if (!p[2])
				error("Unknown scroller opcode '%c'\n", p[1]);
			prefix += p[2];
			p += 3;
			break;
		default:
			error("Unknown scroller opcode '%c'\n", p[1]);
		}
	}

	// A text with nothing after its codes is not wrapped, so a spacer such as \C still takes up
	// one line.
	if (*p == 0) {
		_textLines.push_back(prefix);
		return;
	}

	Common::StringList wrapped;
	g_gui.theme()->getFont()->wrapText(p, _w - 2 * _textInsetX, wrapped);
	for (uint i = 0; i < wrapped.size(); ++i)
		_textLines.push_back(prefix + wrapped[i]);
}

void AboutDialog::open() {
	_scrollOffset = 0;
	_nextScrollTime = g_gui.getMillis() + kScrollStartDelay;
	_closeOnKeyUp = false;
	Dialog::open();
}

void AboutDialog::close() {
	Dialog::close();
}

void AboutDialog::relayout() {
	Dialog::relayout();
	computeGeometry();
}

void AboutDialog::drawDialog() {
	Theme *theme = g_gui.theme();
	theme->setDrawArea(Common::Rect(_x, _y, _x + _w, _y + _h));
	Dialog::drawDialog();

	const int fontHeight = theme->getFontHeight();
	const int first = _scrollOffset / (int)_lineSpacing;
	int last = (_scrollOffset + _h) / (int)_lineSpacing + 1;
	if (last > (int)_textLines.size())
		last = _textLines.size();

	int lineTop = _y + _textOffsetY - (_scrollOffset % (int)_lineSpacing);
	for (int line = first; line < last; ++line) {
		const char *str = _textLines[line].c_str();
		Theme::TextAlign align = Theme::kTextAlignCenter;
		Theme::WidgetState state = Theme::kStateEnabled;

		while (str[0] == '\\') {
			switch (str[1]) {
			case 'C':
				align = Theme::kTextAlignCenter;
				break;
			case 'L':
				align = Theme::kTextAlignLeft;
				break;
			case 'R':
				align = Theme::kTextAlignRight;
				break;
			case 'c':
				switch (str[2]) {
				case '0':
					state = Theme::kStateEnabled;
					break;
				case '1':
					state = Theme::kStateHighlighted;
					break;
				case '2':
					state = Theme::kStateDisabled;
					break;
				case '3':
				case '4':
					warning("Need state for color %c", str[2]);
					break;
				default:
					error("Unknown color type '%c'", str[2]);
				}
				str++;
				break;
			default:
				error("Unknown scroller opcode '%c'\n", str[1]);
			}
			str += 2;
		}
		if (align == Theme::kTextAlignCenter) {
			while (*str == ' ')
				str++;
		}

		const int left = _x + _textInsetX;
		int right = _x + _w - _textInsetX;
		if (right < left)
			right = left;
		theme->drawText(Common::Rect(left, lineTop, right, lineTop + fontHeight), str, state, align, false, 0, false,
		                Theme::kFontStyleBold);
		lineTop += _lineSpacing;
	}

	theme->resetDrawArea();
}

void AboutDialog::handleTickle() {
	const uint32 now = g_gui.getMillis();
	// The signed cast makes the difference negative before _nextScrollTime, so nothing moves
	// during the start delay; 180 ms after it gives 3 pixels.
	int32 steps = (int32)(now - _nextScrollTime) / kScrollMillisPerPixel;
	if (steps <= 0)
		return;

	const int modifiers = g_system->getEventManager()->getModifierState();
	if (modifiers & Common::KBD_SHIFT)
		steps *= 4;
	if (modifiers & Common::KBD_ALT)
		steps = -steps;

	_scrollOffset += steps;
	// Time short of a full pixel is dropped: after 100 ms the text moves by 1 pixel and the other
	// 40 ms are not carried over.
	_nextScrollTime = now;

	// The negative case has to come first: the unsigned cast below would turn it into a huge
	// offset that looks like the end of the text.
	if (_scrollOffset < 0) {
		_scrollOffset = 0;
	} else if ((uint32)_scrollOffset > _textLines.size() * _lineSpacing) {
		_scrollOffset = 0;
		_nextScrollTime = now + kScrollStartDelay;
	}

	drawDialog();
}

void AboutDialog::handleMouseUp(int x, int y, int button, int clickCount) {
	close();
}

// Closing waits for a key release that follows a press seen since open, so the release of a key
// pressed before the dialog opened is ignored. Keys without a character (ascii 0) neither arm the
// flag nor close.
bool AboutDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	if (ascii)
		_closeOnKeyUp = true;
	return true;
}

bool AboutDialog::handleKeyUp(uint16 ascii, int keycode, int modifiers) {
	if (ascii && _closeOnKeyUp)
		close();
	return true;
}

} // End of namespace GUI
