/*
 * Keeps one chain of child widgets per tab and shows one of them under a row of titles. The active
 * tab's chain lives in _firstWidget, where new children link in; the head stored in its Tab entry
 * is out of date until setActiveTab() writes it back on a switch. Code that walks all tabs
 * therefore has to take the active one from _firstWidget. Once a tab exists the two scroll buttons
 * are in no tab's chain, so they are drawn, found and freed here by hand.
 */
#include "gui/TabWidget.h"

#include "common/debug.h"
#include "common/system.h"
#include "gui/newgui.h"

namespace GUI {

TabWidget::TabWidget(GuiObject *boss, int x, int y, int w, int h) : Widget(boss, x, y, w, h) {
	init();
}

TabWidget::TabWidget(GuiObject *boss, const Common::String &name) : Widget(boss, name) {
	init();
}

void TabWidget::init() {
	_flags = kWidgetEnabled;
	_type = kTabWidget;
	_activeTab = -1;
	_firstVisibleTab = 0;
	_untabbedWidgets = 0;

	// Both layouts are read before the buttons are made, because their place depends on the tab
	// height as well as on their own sizes.
	readTabLayout();
	readNavigationLayout();
	_tabSpacing = g_gui.theme()->getSpacing();

	// Made as children, the buttons leave the chain when the first tab's
	// chain is installed; from then on this widget draws and finds them.
	const int d = _w - _navButtonRightPad;
	// Children are placed from below the title row, so taking off the tab height lifts the buttons
	// into it: a pad of 3 and a height of 20 give -17.
	const int y = _navButtonTopPad - _tabHeight;
	_navLeft = new ButtonWidget(this, d - 2 * _navButtonW - 2, y, _navButtonW, _navButtonH, "<", kTabLeftCmd, 0);
	_navRight = new ButtonWidget(this, d - _navButtonW, y, _navButtonW, _navButtonH, ">", kTabRightCmd, 0);
}

TabWidget::~TabWidget() {
	// The active chain is also kept in the widget's own chain.
	if (_activeTab >= 0)
		_tabs[_activeTab].firstWidget = _firstWidget;
	else
		takeUntabbedWidgets();
	// The chain is now held by a tab or by _untabbedWidgets, so the head must not lead to it a
	// second time.
	_firstWidget = 0;
	for (uint i = 0; i < _tabs.size(); ++i) {
		delete _tabs[i].firstWidget;
		_tabs[i].firstWidget = 0;
	}
	_tabs.clear();
	delete _untabbedWidgets;
	_untabbedWidgets = 0;
	// The buttons are the oldest children, last in the chain before the
	// first tab and in no tab's chain after it.
	_navLeft->setNext(0);
	// Both links are cut so that deleting one button does not reach the other.
	_navRight->setNext(0);
	delete _navLeft;
	delete _navRight;
}

// Cuts the chain in front of the buttons: from C, B, >, < the part C, B moves to _untabbedWidgets
// and > becomes the head.
void TabWidget::takeUntabbedWidgets() {
	// Widgets link in at the head, so the ones made before the first tab
	// come before the buttons, which were made first.
	if (!_firstWidget || _firstWidget == _navRight)
		return;
	Widget *last = _firstWidget;
	while (last->next() && last->next() != _navRight)
		last = last->next();
	last->setNext(0);
	_untabbedWidgets = _firstWidget;
	_firstWidget = _navRight;
}

int16 TabWidget::getChildOriginY() const {
	return (int16)(getAbsoluteY() + _tabHeight);
}

// A theme's sizes are kept within the screen; an unset one counts as 0
// (an unset tab width asks for automatic widths).
void TabWidget::readTabLayout() {
	LayoutEvaluator *ev = g_gui.evaluator();
	const int overlayW = g_system->getOverlayWidth();
	const int overlayH = g_system->getOverlayHeight();
	_tabWidth = ev->getVarInRange("TabWidget.tabWidth", 0, 0, overlayW);
	_tabHeight = ev->getVarInRange("TabWidget.tabHeight", 0, 0, overlayH);
	_titleVPad = ev->getVarInRange("TabWidget.titleVPad", 0, 0, overlayH);
	_autoWidth = _tabWidth == 0;
}

void TabWidget::readNavigationLayout() {
	LayoutEvaluator *ev = g_gui.evaluator();
	const int overlayW = g_system->getOverlayWidth();
	const int overlayH = g_system->getOverlayHeight();
	_navButtonRightPad = ev->getVarInRange("TabWidget.navButtonRightPad", 0, 0, overlayW);
	_navButtonTopPad = ev->getVarInRange("TabWidget.navButtonTopPad", 0, 0, overlayH);
	_navButtonW = ev->getVarInRange("TabWidget.navButtonW", 10, 0, overlayW);
	_navButtonH = ev->getVarInRange("TabWidget.navButtonH", 10, 0, overlayH);
}

void TabWidget::placeNavButtons() {
	const int d = _w - _navButtonRightPad;
	const int y = _navButtonTopPad - _tabHeight;
	_navLeft->resize(d - 2 * _navButtonW - 2, y, _navButtonW, _navButtonH);
	_navRight->resize(d - _navButtonW, y, _navButtonW, _navButtonH);
}

// The width only grows with longer titles, from 40 up, but is capped at an equal share of the row:
// a title needing 96 fits one tab in 200 pixels, while three tabs get 66 each. The tab must
// already be in _tabs, or the first one would divide by zero.
void TabWidget::widenForTitle(const Common::String &title) {
	if (_tabWidth == 0)
		_tabWidth = 40;
	const int titleWidth = g_gui.theme()->getStringWidth(title) + 6;
	if (_tabWidth < titleWidth)
		_tabWidth = titleWidth;
	const int fit = _w / (int)_tabs.size();
	if (fit < _tabWidth)
		_tabWidth = fit;
}

int TabWidget::addTab(const Common::String &title) {
	Tab newTab;
	newTab.title = title;
	newTab.firstWidget = 0;
	_tabs.push_back(newTab);

	if (_autoWidth)
		widenForTitle(title);

	// Activating the new tab installs its empty chain, so widgets made next belong to it.
	setActiveTab(_tabs.size() - 1);
	return _activeTab;
}

void TabWidget::setActiveTab(int tabID) {
	assert(0 <= tabID && tabID < (int)_tabs.size());
	if (_activeTab == tabID)
		return;

	if (_activeTab != -1) {
		// The head may have changed since the tab was opened, so it is stored before the next
		// chain replaces it.
		_tabs[_activeTab].firstWidget = _firstWidget;
		releaseFocus();
	} else {
		takeUntabbedWidgets();
		if (_untabbedWidgets)
			warning("TabWidget: widgets made before the first tab belong to no tab and are not shown");
	}
	_activeTab = tabID;
	_firstWidget = _tabs[tabID].firstWidget;
	_boss->draw();
}

void TabWidget::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	Widget::handleCommand(sender, cmd, data);

	switch (cmd) {
	case kTabLeftCmd:
		if (_firstVisibleTab > 0) {
			_firstVisibleTab--;
			draw();
		}
		break;
	case kTabRightCmd:
		// Scrolling stops once the last title is in the row: 200 / 60 shows 3 titles, so with 5
		// tabs the first visible one gets no further than 2. The first test also guards the
		// division.
		if (_tabWidth > 0 && _firstVisibleTab + _w / _tabWidth < (int)_tabs.size()) {
			_firstVisibleTab++;
			draw();
		}
		break;
	default:
		break;
	}
}

void TabWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	// findWidget() sends points below the title row to the children, so a press that arrives here
	// lies in the row.
	assert(y < _tabHeight);
	if (x < 0)
		return;

	const int step = _tabWidth + _tabSpacing;
	// A press in the gap between titles does nothing: with tabs 60 wide and 5 apart, x = 62 is
	// ignored and x = 130 gives tab 2 of the visible ones.
	if (step <= 0 || x % step >= _tabWidth)
		return;

	const int tabID = x / step;
	if (tabID >= 0 && tabID < (int)_tabs.size() && tabID + _firstVisibleTab < (int)_tabs.size())
		setActiveTab(tabID + _firstVisibleTab);
}

void TabWidget::relayout() {
	Widget::relayout();

	for (uint i = 0; i < _tabs.size(); ++i) {
		// The active tab's widgets are in the widget's own chain.
		Widget *w = (int)i == _activeTab ? _firstWidget : _tabs[i].firstWidget;
		for (; w; w = w->next())
			w->relayout();
	}

	readTabLayout();
	// readTabLayout() has just set an automatic width back to 0, so it is measured again over all
	// titles.
	if (_autoWidth && _tabs.size() > 0) {
		_tabWidth = 40;
		for (uint i = 0; i < _tabs.size(); ++i) {
			const int titleWidth = g_gui.theme()->getStringWidth(_tabs[i].title) + 6;
			if (_tabWidth < titleWidth)
				_tabWidth = titleWidth;
			const int fit = _w / (int)_tabs.size();
			if (fit < _tabWidth)
				_tabWidth = fit;
		}
	}

	readNavigationLayout();
	// Comes after both reads because it uses the new tab height and the new button sizes.
	placeNavButtons();
	_tabSpacing = g_gui.theme()->getSpacing();
}

void TabWidget::draw() {
	Widget::draw();
	if (navButtonsShown()) {
		_navLeft->draw();
		_navRight->draw();
	}
}

void TabWidget::drawWidget(bool hilite) {
	Common::Array<Common::String> tabs;
	for (int i = _firstVisibleTab; i < (int)_tabs.size(); ++i)
		tabs.push_back(_tabs[i].title);
	g_gui.theme()->drawTab(Common::Rect(_x, _y, _x + _w, _y + _h), _tabHeight, _tabWidth, tabs,
	                       _activeTab - _firstVisibleTab, _hints, _titleVPad, Theme::kStateEnabled);
}

Widget *TabWidget::findWidget(int x, int y) {
	if (y >= _tabHeight)
		return Widget::findWidgetInChain(_firstWidget, x, y - _tabHeight);

	if (navButtonsShown() && y >= _navButtonTopPad && y < _navButtonTopPad + _navButtonH) {
		// Has to match placeNavButtons(): with d = 200 and buttons 10 wide, "<" covers 178 to 187
		// and ">" 190 to 199, and the gap of two pixels belongs to the row.
		const int d = _w - _navButtonRightPad;
		if (x >= d - 2 * _navButtonW - 2 && x < d - _navButtonW - 2)
			return _navLeft;
		if (x >= d - _navButtonW && x < d)
			return _navRight;
	}
	return this;
}

} // End of namespace GUI
