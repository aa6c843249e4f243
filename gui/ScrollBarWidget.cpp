/*
 * Turns presses, wheel turns and drags into a new first entry. The handlers change _currentPos and
 * pass its old value to clampPosition(), which brings it into range and, only if it has really
 * moved, places the slider, redraws and sends the command. Normally the slider's pixels follow
 * from the position; during a drag the position follows from the slider.
 */
#include "gui/ScrollBarWidget.h"

#include "gui/newgui.h"

namespace GUI {

ScrollBarWidget::ScrollBarWidget(GuiObject *boss, int x, int y, int w, int h)
	: Widget(boss, x, y, w, h), CommandSender(boss), _entryCount(0), _entriesPerPage(0), _currentPos(0), _part(kNoPart),
	  _sliderHeight(0), _sliderPos(0), _draggingPart(kNoPart), _sliderDeltaMouseDownPos(0) {
	_flags = kWidgetEnabled | kWidgetClearBackground | kWidgetWantsTickle | kWidgetTracksMouse;
	_type = kScrollBarWidget;
}

// The arrows are tested first and win over the slider. In a bar 10 wide and 100 high the up arrow
// reaches to y = 11 and the down arrow starts at 89.
ScrollBarWidget::Part ScrollBarWidget::partAt(int y) const {
	const int boxHeight = _w + 1;
	if (y <= boxHeight)
		return kUpArrowPart;
	if (y >= _h - boxHeight)
		return kDownArrowPart;
	if (y < _sliderPos)
		return kPageUpPart;
	if (y >= _sliderPos + _sliderHeight)
		return kPageDownPart;
	return kSliderPart;
}

void ScrollBarWidget::handleMouseDown(int x, int y, int button, int clickCount) {
	if (_entryCount <= _entriesPerPage)
		return;

	const int oldPos = _currentPos;
	switch (partAt(y)) {
	case kUpArrowPart:
		_currentPos--;
		_draggingPart = kUpArrowPart;
		break;
	case kDownArrowPart:
		_currentPos++;
		_draggingPart = kDownArrowPart;
		break;
	case kPageUpPart:
		_currentPos -= _entriesPerPage;
		break;
	case kPageDownPart:
		_currentPos += _entriesPerPage;
		break;
	default:
		_draggingPart = kSliderPart;
		// Remembers where on the slider it was grabbed, so that it does not jump to the pointer at
		// the first move.
		_sliderDeltaMouseDownPos = y - _sliderPos;
		break;
	}
	clampPosition(oldPos);
}

void ScrollBarWidget::handleMouseUp(int x, int y, int button, int clickCount) {
	_draggingPart = kNoPart;
}

void ScrollBarWidget::handleMouseWheel(int x, int y, int direction) {
	if (_entryCount < _entriesPerPage)
		return;
	const int oldPos = _currentPos;
	if (direction < 0)
		_currentPos--;
	else
		_currentPos++;
	clampPosition(oldPos);
}

void ScrollBarWidget::handleMouseMoved(int x, int y, int button) {
	if (_entryCount <= _entriesPerPage)
		return;

	const int boxHeight = _w + 1;
	if (_draggingPart == kSliderPart) {
		const int oldPos = _currentPos;
		_sliderPos = y - _sliderDeltaMouseDownPos;
		if (_sliderPos < boxHeight)
			_sliderPos = boxHeight;
		if (_sliderPos > _h - boxHeight - _sliderHeight)
			_sliderPos = _h - boxHeight - _sliderHeight;

		// A track without free length cannot be dragged along.
		const int freeTrack = _h - 2 * boxHeight - _sliderHeight;
		// For 100 entries, 20 a page, in a 10 by 100 bar the slider is 15 high and 63 pixels are
		// free: a slider at 42 gives (42 - 11) * 80 / 63 = 39.
		if (freeTrack > 0)
			_currentPos = (_sliderPos - boxHeight) * (_entryCount - _entriesPerPage) / freeTrack;
		clampPosition(oldPos);
		// The slider moves in whole entries: less than one leaves it put.
		if (_currentPos == oldPos)
			updateSlider();
	} else {
		const Part oldPart = _part;
		_part = partAt(y);
		if (oldPart != _part)
			draw();
	}
}

void ScrollBarWidget::handleMouseLeft(int button) {
	clearFlags(kWidgetHighlighted);
	_part = kNoPart;
	draw();
}

// The last position keeps the last page full: 100 entries at 20 a page stop at 80.
void ScrollBarWidget::clampPosition(int oldPos) {
	if (_entryCount <= _entriesPerPage || _currentPos < 0)
		_currentPos = 0;
	else if (_currentPos > _entryCount - _entriesPerPage)
		_currentPos = _entryCount - _entriesPerPage;

	if (oldPos != _currentPos) {
		updateSlider();
		draw();
		sendCommand(kSetPositionCmd, _currentPos);
	}
}

void ScrollBarWidget::updateSlider() {
	const int boxHeight = _w + 1;
	const int track = _h - 2 * boxHeight;
	if (_entryCount > _entriesPerPage) {
		// A track of 78 with 20 of 100 entries on a page gives 15. Long lists would shrink the
		// slider to nothing, so it keeps at least an arrow box's height.
		_sliderHeight = track * _entriesPerPage / _entryCount;
		if (_sliderHeight < boxHeight)
			_sliderHeight = boxHeight;
		// The branch keeps the divisor above 0. At the last position, 80 of 80, the slider starts
		// at 11 + 63 = 74 and ends where the down arrow's box begins.
		_sliderPos = boxHeight + (track - _sliderHeight) * _currentPos / (_entryCount - _entriesPerPage);
		if (_sliderPos < 0)
			_sliderPos = 0;
		clearFlags(kWidgetHidden);
	} else {
		_sliderHeight = track;
		_sliderPos = boxHeight;
		setFlags(kWidgetHidden);
	}
}

void ScrollBarWidget::drawWidget(bool hilite) {
	// A held part stays marked even when the pointer has left it.
	if (_draggingPart != kNoPart)
		_part = _draggingPart;

	Theme::ScrollbarState state;
	if (_entryCount <= _entriesPerPage)
		state = Theme::kScrollPartAllVisible;
	else if (_part == kUpArrowPart)
		state = Theme::kScrollPartUpArrow;
	else if (_part == kDownArrowPart)
		state = Theme::kScrollPartDownArrow;
	else if (_part == kSliderPart)
		state = Theme::kScrollPartSlider;
	else
		state = Theme::kScrollPartNone;

	g_gui.theme()->drawScrollbar(Common::Rect(_x, _y, _x + _w, _y + _h), _sliderPos, _sliderHeight, state,
	                             controlState(this, hilite));
}

} // End of namespace GUI
