#ifndef GUI_TABWIDGET_H
#define GUI_TABWIDGET_H

#include "common/array.h"
#include "common/str.h"
#include "gui/widget.h"

namespace GUI {

enum {
	kTabLeftCmd = MKTAG('L', 'E', 'F', 'T'),
	kTabRightCmd = MKTAG('R', 'G', 'H', 'T')
};

// Pages under a row of title tabs. Widgets made with the tab widget as boss
// belong to the tab added last; only the active tab's widgets are shown and
// reached. When the tabs do not fit, "<" and ">" scroll the row by one.
class TabWidget : public Widget {
public:
	struct Tab {
		Common::String title;
		Widget *firstWidget;
	};

	TabWidget(GuiObject *boss, int x, int y, int w, int h);
	TabWidget(GuiObject *boss, const Common::String &name);
	~TabWidget() override;

	int16 getChildOriginY() const override;

	int addTab(const Common::String &title);
	void setActiveTab(int tabID);
	int getActiveTab() const { return _activeTab; }
	int getTabCount() const { return _tabs.size(); }
	int getFirstVisibleTab() const { return _firstVisibleTab; }
	int getTabWidth() const { return _tabWidth; }
	int getTabHeight() const { return _tabHeight; }
	// Whether the tabs overflow the row and the navigation buttons show.
	bool navButtonsShown() const { return _w < _tabWidth * (int)_tabs.size(); }
	ButtonWidget *navLeft() const { return _navLeft; }
	ButtonWidget *navRight() const { return _navRight; }

	void handleMouseDown(int x, int y, int button, int clickCount) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override { return false; }
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	void relayout() override;
	void draw() override;
	Widget *findWidget(int x, int y) override;

protected:
	void drawWidget(bool hilite) override;

	void init();
	void readTabLayout();
	void readNavigationLayout();
	void placeNavButtons();
	void widenForTitle(const Common::String &title);
	void takeUntabbedWidgets();

	int _activeTab;
	int _firstVisibleTab;
	Common::Array<Tab> _tabs;
	int _tabWidth;
	int _tabHeight;
	int _tabSpacing;
	int _titleVPad;
	int _navButtonRightPad;
	int _navButtonTopPad;
	int _navButtonW;
	int _navButtonH;
	ButtonWidget *_navLeft;
	ButtonWidget *_navRight;
	// Widgets made with this boss before it had a tab: no tab shows them,
	// but they are this widget's to free.
	Widget *_untabbedWidgets;
	// The layout asked for automatic tab widths.
	bool _autoWidth;
};

} // End of namespace GUI

#endif
