#ifndef GUI_SCROLLBARWIDGET_H
#define GUI_SCROLLBARWIDGET_H

#include "gui/widget.h"

namespace GUI {

enum {
	kSetPositionCmd = MKTAG('S', 'E', 'T', 'P')
};

// The vertical scroll bar of lists and the console. The owner sets the
// three counts and calls updateSlider; the bar sends kSetPositionCmd with
// the new first entry whenever the user moves it. It hides itself while
// everything fits on one page.
class ScrollBarWidget : public Widget, public CommandSender {
public:
	enum Part {
		kNoPart = 0,
		kUpArrowPart = 1,
		kDownArrowPart = 2,
		kSliderPart = 3,
		kPageUpPart = 4,
		kPageDownPart = 5
	};

	ScrollBarWidget(GuiObject *boss, int x, int y, int w, int h);

	void handleMouseDown(int x, int y, int button, int clickCount) override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	void handleMouseWheel(int x, int y, int direction) override;
	void handleMouseMoved(int x, int y, int button) override;
	void handleMouseEntered(int button) override { setFlags(kWidgetHighlighted); }
	void handleMouseLeft(int button) override;
	void handleTickle() override {}

	void updateSlider();

	int sliderPos() const { return _sliderPos; }
	int sliderHeight() const { return _sliderHeight; }

	int _entryCount;
	int _entriesPerPage;
	int _currentPos;

protected:
	void drawWidget(bool hilite) override;
	void clampPosition(int oldPos);
	Part partAt(int y) const;

	Part _part;
	int _sliderHeight;
	int _sliderPos;
	Part _draggingPart;
	int _sliderDeltaMouseDownPos;
};

} // End of namespace GUI

#endif
