/*
 * Runs the option, quit, load and save dialogs, from their layout through mouse and key input to
 * drawing. initDialogs must come first, as it connects the panels to their button tables. A click
 * marks a button as pressed, and dialogMouseMoved carries it out through releaseButton once no
 * mouse button is held; pressDialogKey goes to releaseButton directly. The option panel, its
 * slider and the save dialog share the selected line and the top line of the save list. The
 * slider's rectangles are derived from that list, so placeListSlider has to follow a change of its
 * length or top.
 */
#include "engines/saga/interface.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/util.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/music.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/sound.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

const int kNoKey = '-';

// The first game's dialogs, placed from their panel's origin.
ButtonRecord kFirstGameOptionButtons[] = {
	{ kPanelButtonOptionSlider, 284, 19, 13, 75, 0, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOption, 113, 18, 45, 17, 21, 'r', 0, 0, 0, 0 },
	{ kPanelButtonOption, 113, 37, 45, 17, 22, 'm', 0, 0, 0, 0 },
	{ kPanelButtonOption, 113, 56, 45, 17, 23, 'n', 0, 0, 0, 0 },
	{ kPanelButtonOption, 13, 79, 135, 17, 12, 'q', 0, 0, 0, 0 },
	{ kPanelButtonOption, 13, 98, 135, 17, 17, 'c', 0, 0, 0, 0 },
	{ kPanelButtonOption, 164, 98, 57, 17, 18, 'l', 0, 0, 0, 0 },
	{ kPanelButtonOption, 241, 98, 57, 17, 19, 's', 0, 0, 0, 0 },
	{ kPanelButtonOptionSaveFiles, 166, 20, 112, 74, 0, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionText, 106, 4, 0, 0, 20, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionText, 11, 22, 0, 0, 21, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionText, 28, 22, 0, 0, 50, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionText, 73, 41, 0, 0, 22, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionText, 69, 60, 0, 0, 23, kNoKey, 0, 0, 0, 0 },
};

// The id is both the button's action, as tested in quitReleased, and the number of its label text.
// An x offset of -1 makes drawLabel centre the text.
ButtonRecord kFirstGameQuitButtons[] = {
	{ kPanelButtonQuit, 11, 17, 60, 16, 25, 'q', 0, 0, 0, 0 },
	{ kPanelButtonQuit, 121, 17, 60, 16, 24, 'c', 0, 0, 0, 0 },
	{ kPanelButtonQuitText, -1, 5, 0, 0, 39, kNoKey, 0, 0, 0, 0 },
};

ButtonRecord kFirstGameLoadButtons[] = {
	{ kPanelButtonLoad, 101, 19, 60, 16, 26, 'o', 0, 0, 0, 0 },
	{ kPanelButtonLoadText, -1, 5, 0, 0, 40, kNoKey, 0, 0, 0, 0 },
};

// The name field must stay at index 2, where the layout's saveEditIndex looks for it.
ButtonRecord kFirstGameSaveButtons[] = {
	{ kPanelButtonSave, 11, 37, 60, 16, 19, 's', 0, 0, 0, 0 },
	{ kPanelButtonSave, 101, 37, 60, 16, 24, 'c', 0, 0, 0, 0 },
	{ kPanelButtonSaveEdit, 26, 17, 119, 17, 0, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonSaveText, -1, 5, 0, 0, 41, kNoKey, 0, 0, 0, 0 },
};

// The layout finds the save list at index 10 and the slider at index 11, so records added before
// them mean changing those two numbers.
ButtonRecord kSecondGameOptionButtons[] = {
	{ kPanelButtonOptionText, 28, 36, 0, 0, 21, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionText, 60, 61, 0, 0, 22, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionText, 60, 86, 0, 0, 23, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOption, 154, 30, 79, 23, 21, 'r', 0, 0, 0, 0 },
	{ kPanelButtonOption, 154, 55, 79, 23, 22, 'm', 0, 0, 0, 0 },
	{ kPanelButtonOption, 154, 80, 79, 23, 23, 'n', 0, 0, 0, 0 },
	{ kPanelButtonOption, 19, 149, 200, 25, 12, 'q', 0, 0, 0, 0 },
	{ kPanelButtonOption, 19, 177, 200, 25, 17, 'c', 0, 0, 0, 0 },
	{ kPanelButtonOption, 244, 164, 79, 23, 18, 'l', 0, 0, 0, 0 },
	{ kPanelButtonOption, 335, 164, 79, 23, 19, 's', 0, 0, 0, 0 },
	// The game's own data gives no list of saves: ours beside the volumes,
	// above Load and Save, so that its saves can be chosen and loaded.
	{ kPanelButtonOptionSaveFiles, 244, 30, 155, 122, 0, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonOptionSlider, 401, 30, 13, 122, 0, kNoKey, 0, 0, 0, 0 },
};

ButtonRecord kSecondGameQuitButtons[] = {
	{ kPanelButtonQuit, 25, 80, 80, 25, 25, 'q', 0, 0, 0, 0 },
	{ kPanelButtonQuit, 155, 80, 80, 25, 24, 'c', 0, 0, 0, 0 },
	{ kPanelButtonQuitText, -1, 5, 0, 0, 39, kNoKey, 0, 0, 0, 0 },
};

// The second game's own data has no load and save dialogs: these follow
// its quit dialog's look, a name field in the middle.
ButtonRecord kSecondGameLoadButtons[] = {
	{ kPanelButtonLoad, 90, 80, 80, 25, 26, 'o', 0, 0, 0, 0 },
	{ kPanelButtonLoadText, -1, 5, 0, 0, 40, kNoKey, 0, 0, 0, 0 },
};

ButtonRecord kSecondGameSaveButtons[] = {
	{ kPanelButtonSave, 25, 80, 80, 25, 19, 's', 0, 0, 0, 0 },
	{ kPanelButtonSave, 155, 80, 80, 25, 24, 'c', 0, 0, 0, 0 },
	{ kPanelButtonSaveEdit, 30, 40, 200, 25, 0, kNoKey, 0, 0, 0, 0 },
	{ kPanelButtonSaveText, -1, 5, 0, 0, 41, kNoKey, 0, 0, 0, 0 },
};

struct DialogLayout {
	// The option panel has just an origin here, since initDialogs takes its size from its picture.
	// The other dialogs have no picture and need full rectangles.
	int optionX, optionY;
	ButtonRecord *optionButtons;
	int optionButtonsCount;
	// A negative index means that the panel has no such control; initDialogs then leaves its
	// pointer null, which drawing and the slider code test for. saveEditIndex has no such case and
	// must be valid.
	int optionSliderIndex, optionListIndex;
	int visibleSaveLines;
	Common::Rect quit, load, save;
	ButtonRecord *quitButtons, *loadButtons, *saveButtons;
	int quitCount, loadCount, saveCount;
	int saveEditIndex;
};

const DialogLayout kDialogLayouts[2] = {
	{ 8, 8, kFirstGameOptionButtons, ARRAYSIZE(kFirstGameOptionButtons), 0, 8, 8,
	  Common::Rect(64, 54, 64 + 192, 54 + 38), Common::Rect(74, 53, 74 + 172, 53 + 40),
	  Common::Rect(74, 44, 74 + 172, 44 + 58), kFirstGameQuitButtons, kFirstGameLoadButtons, kFirstGameSaveButtons,
	  ARRAYSIZE(kFirstGameQuitButtons), ARRAYSIZE(kFirstGameLoadButtons), ARRAYSIZE(kFirstGameSaveButtons), 2 },
	{ 92, 46, kSecondGameOptionButtons, ARRAYSIZE(kSecondGameOptionButtons), 11, 10, 8,
	  Common::Rect(190, 180, 190 + 260, 180 + 115), Common::Rect(190, 180, 190 + 260, 180 + 115),
	  Common::Rect(190, 180, 190 + 260, 180 + 115), kSecondGameQuitButtons, kSecondGameLoadButtons,
	  kSecondGameSaveButtons, ARRAYSIZE(kSecondGameQuitButtons), ARRAYSIZE(kSecondGameLoadButtons),
	  ARRAYSIZE(kSecondGameSaveButtons), 2 },
};

// The kText values are numbers of interface texts and also serve as button ids in the tables
// above, so a change here must be matched there.
enum {
	kTextQuitGame = 12,
	kTextOn = 15,
	kTextOff = 16,
	kTextContinuePlaying = 17,
	kTextLoad = 18,
	kTextSave = 19,
	kTextReadingSpeed = 21,
	kTextMusic = 22,
	kTextSound = 23,
	kTextCancel = 24,
	kTextQuit = 25,
	kTextOK = 26,
	// First of a run of texts that buttonLabel indexes by volume: steps 1 to 9 use 29 to 37,
	// directly before kTextMax.
	kTextPercent10 = 29,
	kTextMax = 38,
	kTextShowDialog = 50,
	kTextSaveFailed = 51,
	// Counts the steps 0 to 10, with 0 as off and 10 as the maximum.
	kVolumeSteps = 11,
	kVolumeScale = 25,
	kReadingSpeeds = 4,
	// Must not go below 6, the smallest box that drawBevelBox accepts.
	kMinSliderHeight = 7,
	kListColour = 12,
	kListTextColour = 1,
	kSliderColumnColour = 11,
	kFieldTextColour = 2,
	kFieldCursorTextColour = 15,
	kBevelSpecialColour = 150
};

// Reading speeds 0 to 3 by their label.
const int kReadingSpeedTexts[kReadingSpeeds] = { 28, 14, 27, 13 };

enum BevelKind {
	kBevelButtonUp,
	kBevelButtonDown,
	kBevelSlider,
	kBevelEdit
};

struct BevelColours {
	int corner, frame, outerDark, outerLight, innerDark, innerLight, fill;
};

// Indexed by BevelKind, so the rows must keep the order of that enum.
const BevelColours kBevelColours[] = {
	{ 139, 15, 138, 148, 151, 149, 150 },
	{ 139, 15, 148, 138, 149, 151, 150 },
	{ 139, 15, 138, 146, 137, 148, 150 },
	{ 150, 150, 148, 138, 149, 151, 12 },
};

void setupPanel(PanelRecord &panel, const Common::Rect &rect, ButtonRecord *buttons, int count) {
	panel.x = rect.left;
	panel.y = rect.top;
	panel.width = rect.width();
	panel.height = rect.height();
	panel.buttons = buttons;
	panel.buttonsCount = count;
	panel.currentButton = 0;
}

// The rectangle is taken by value, so clipping does not change the caller's copy. One that lies
// outside the surface draws nothing.
void fillClipped(Surface &surface, Common::Rect rect, int colour) {
	rect.clip(Common::Rect(surface.w, surface.h));
	if (rect.isValidRect() && !rect.isEmpty())
		surface.fillRect(rect, colour);
}

// Stores one byte per pixel, so the surface has to be 8-bit. Points outside it are ignored, which
// lets the line and bevel code skip clipping.
void putPixel(Surface &surface, int x, int y, int colour) {
	if (x >= 0 && y >= 0 && x < surface.w && y < surface.h)
		*(byte *)surface.getBasePtr(x, y) = (byte)colour;
}

// Both ends are included, unlike the right and bottom of a Rect, and nothing is drawn if x2 is
// less than x1.
void hLine(Surface &surface, int x1, int x2, int y, int colour) {
	for (int x = x1; x <= x2; ++x)
		putPixel(surface, x, y, colour);
}

void vLine(Surface &surface, int x, int y1, int y2, int colour) {
	for (int y = y1; y <= y2; ++y)
		putPixel(surface, x, y, colour);
}

// A raised or sunken box with a double bevel.
void drawBevelBox(Surface &surface, const Common::Rect &r, int kind, bool pressed) {
	// The frame and the two bevels take three pixels on each side. A box of 6 leaves an empty
	// middle, and a smaller one would turn the fill rectangle inside out.
	if (r.width() < 6 || r.height() < 6)
		error("Assertion failed %s (%s, %d)", "isValidRect()", "engines/saga/interface", __LINE__);
	// A copy, so that the pressed fill colours set below do not alter the shared table.
	BevelColours c = kBevelColours[kind];
	if (kind == kBevelSlider && pressed)
		c.fill = 148;
	if (kind == kBevelEdit && pressed)
		c.fill = 147;
	const int l = r.left, t = r.top, right = r.right, b = r.bottom;
	putPixel(surface, l, t, c.corner);
	putPixel(surface, right - 1, t, c.corner);
	putPixel(surface, l, b - 1, c.corner);
	putPixel(surface, right - 1, b - 1, c.corner);
	hLine(surface, l + 1, right - 2, t, c.frame);
	hLine(surface, l + 1, right - 2, b - 1, c.frame);
	vLine(surface, l, t + 1, b - 2, c.frame);
	vLine(surface, right - 1, t + 1, b - 2, c.frame);
	// The order settles the shared corners: the light lines come later and take the bottom right
	// pixel, but start one pixel in at the top, so the top left one stays dark.
	vLine(surface, l + 1, t + 1, b - 2, c.outerDark);
	hLine(surface, l + 1, right - 2, b - 2, c.outerDark);
	vLine(surface, right - 2, t + 1, b - 2, c.outerLight);
	hLine(surface, l + 2, right - 2, t + 1, c.outerLight);
	putPixel(surface, l + 2, t + 2, kBevelSpecialColour);
	putPixel(surface, right - 3, b - 3, kBevelSpecialColour);
	vLine(surface, l + 2, t + 3, b - 3, c.innerDark);
	hLine(surface, l + 3, right - 3, b - 3, c.innerDark);
	vLine(surface, right - 3, t + 2, b - 3, c.innerLight);
	hLine(surface, l + 3, right - 3, t + 2, c.innerLight);
	fillClipped(surface, Common::Rect(l + 3, t + 3, right - 3, b - 3), c.fill);
}

} // End of anonymous namespace

void Interface::loadPanelImage(PanelRecord &panel, int resourceId) {
	ResourceContext *context = _vm->_resource->findContext(kFileTypeResources, 0);
	if (!context)
		error("Interface::Interface() resource context not found");
	byte *resource = 0;
	size_t length = 0;
	_vm->_resource->loadResource(context, resourceId, resource, length);
	// An empty resource skips the decoding without a warning and leaves the panel's image fields
	// as they were.
	size_t imageLength = 0;
	// A panel without its picture still works; only its picture is missing.
	if (length > 0 && _vm->decodeBGImage(resource, length, &panel.image, &imageLength, &panel.imageWidth,
			&panel.imageHeight) != 0) {
		warning("Interface: the panel picture %d cannot be decoded", resourceId);
		// drawPanelImage and drawOptionPanel go by the null image, and initDialogs copies the zero
		// size.
		panel.image = 0;
		panel.imageWidth = panel.imageHeight = 0;
	}
	// Reached on both success and failure. The pointer starts as null, which free accepts.
	free(resource);
}

void Interface::initDialogs() {
	const DialogLayout &layout = kDialogLayouts[_vm->getGameType() == kGameTypeFirst ? 0 : 1];
	_optionPanel.x = layout.optionX;
	_optionPanel.y = layout.optionY;
	_optionPanel.buttons = layout.optionButtons;
	_optionPanel.buttonsCount = layout.optionButtonsCount;
	setupPanel(_quitPanel, layout.quit, layout.quitButtons, layout.quitCount);
	setupPanel(_loadPanel, layout.load, layout.loadButtons, layout.loadCount);
	setupPanel(_savePanel, layout.save, layout.saveButtons, layout.saveCount);
	// The button tables are static and may still hold states from earlier use. The panels must
	// have their tables by now.
	_optionPanel.zeroAllButtonState();
	_quitPanel.zeroAllButtonState();
	_loadPanel.zeroAllButtonState();
	_savePanel.zeroAllButtonState();
	_optionSaveFileSlider = layout.optionSliderIndex >= 0 ? &layout.optionButtons[layout.optionSliderIndex] : 0;
	_optionSaveFilePanel = layout.optionListIndex >= 0 ? &layout.optionButtons[layout.optionListIndex] : 0;
	_saveEdit = &layout.saveButtons[layout.saveEditIndex];
	_visibleSaveLines = layout.visibleSaveLines;

	// Must come before the size is copied, because loading the picture is what sets imageWidth and
	// imageHeight.
	loadPanelImage(_optionPanel, _vm->getResourceDescription()->optionsPanelImage);
	_optionPanel.width = _optionPanel.imageWidth;
	_optionPanel.height = _optionPanel.imageHeight;
}

int Interface::saveListLines() const {
	return (int)_vm->saveFilesCount() + (_vm->isSaveListFull() ? 0 : 1);
}

bool Interface::saveLineSelected() const {
	return saveListLines() > 0 && (_vm->isSaveListFull() || _optionSaveFileTitleNumber > 0);
}

void Interface::fitSaveListToItsLines() {
	// Saves may have gone from the disk since the last visit: the selection
	// and the list's top stay within the lines there are now.
	const int lines = saveListLines();
	_optionSaveFileTitleNumber = CLIP(_optionSaveFileTitleNumber, 0, MAX(lines - 1, 0));
	// A list shorter than the window has its top at 0; the inner MAX keeps the upper limit from
	// going negative.
	_optionSaveFileTop = CLIP(_optionSaveFileTop, 0, MAX(lines - _visibleSaveLines, 0));
}

// Splits the slider's column into the part above the slider, the slider and the part below it.
// Clicks, dragging and drawing all use these three rectangles.
void Interface::placeListSlider() {
	if (!_optionSaveFileSlider)
		return;
	const int visible = _visibleSaveLines;
	const int lines = MAX(saveListLines(), visible);
	const int buttonHeight = _optionSaveFileSlider->height;
	// The slider covers the same share of the column as the window does of the list. With 20
	// lines, 8 visible and a column of 75 pixels it is 8 * 75 / 20 = 30 high.
	const int sliderHeight = MAX((int)kMinSliderHeight, visible * buttonHeight / MAX(lines, 1));
	// Maps the top line to the free travel. In the same example a top of 6 gives 6 * (75 - 30) /
	// (20 - 8) = 22. The condition also keeps the divisor from being zero.
	const int position = lines > visible ? _optionSaveFileTop * (buttonHeight - sliderHeight) / (lines - visible) : 0;
	Common::Rect rect;
	_optionPanel.calcPanelButtonRect(_optionSaveFileSlider, rect);
	_optionSaveRectTop = rect;
	_optionSaveRectTop.bottom = (int16)(rect.top + position);
	// With the slider at the very top this makes the height -1, which is why the users of this
	// rectangle test for a height above 0.
	_optionSaveRectTop.top++;
	_optionSaveRectTop.right--;
	_optionSaveRectSlider = rect;
	_optionSaveRectSlider.top = _optionSaveRectTop.bottom;
	_optionSaveRectSlider.bottom = (int16)(_optionSaveRectSlider.top + sliderHeight);
	_optionSaveRectBottom = rect;
	_optionSaveRectBottom.top = _optionSaveRectSlider.bottom;
	_optionSaveRectBottom.right--;
}

void Interface::optionPanelClicked(const Common::Point &mousePoint) {
	ButtonRecord *button = _optionPanel.hitTest(mousePoint,
		kPanelButtonOption | kPanelButtonOptionSlider | kPanelButtonOptionSaveFiles);
	// Load has nothing to load while the new-save line is chosen.
	if (button && button->type == kPanelButtonOption && button->id == kTextLoad && !saveLineSelected())
		button = 0;
	// States are cleared before the new one is set below, so at most one button of the panel is
	// pressed.
	_optionPanel.currentButton = button;
	_optionPanel.zeroAllButtonState();
	if (!button)
		return;
	const int lines = saveListLines();
	const int visible = _visibleSaveLines;
	if (button->type == kPanelButtonOptionSlider) {
		// A click above the slider pages up and one below it pages down, each by a full window. In
		// between, the slider itself has been grabbed.
		if (_optionSaveRectTop.height() > 0 && mousePoint.y < _optionSaveRectTop.bottom) {
			_optionSaveFileTop -= visible;
		} else if (_optionSaveRectBottom.height() == 0 || mousePoint.y < _optionSaveRectBottom.top) {
			if (lines > visible) {
				button->state = 1;
				// Remembers where on the slider the mouse took hold, so that it does not jump when
				// the drag starts.
				_optionSaveFileMouseOff = mousePoint.y - _optionSaveRectSlider.top;
			}
		} else {
			_optionSaveFileTop += visible;
		}
		_optionSaveFileTop = CLIP(_optionSaveFileTop, 0, MAX(0, lines - visible));
		placeListSlider();
	} else if (button->type == kPanelButtonOptionSaveFiles) {
		const int lineHeight = _vm->_font->glyphHeight(_vm->_font->fontIdFor(kKnownFontSmall)) + 1;
		int line = (mousePoint.y - (_optionPanel.y + button->yOffset)) / lineHeight;
		// Space left below the last full row counts as that row, and a click past the end of a
		// short list selects its last line.
		if (line >= visible)
			line = visible - 1;
		line += _optionSaveFileTop;
		if (line >= lines)
			line = lines - 1;
		_optionSaveFileTitleNumber = MAX(line, 0);
	} else {
		button->state = 1;
	}
}

void Interface::optionPanelMouseMoved(const Common::Point &mousePoint) {
	const bool held = _vm->_leftMouseButtonPressed || _vm->_rightMouseButtonPressed;
	if (held && _optionSaveFileSlider && _optionSaveFileSlider->state) {
		const int d = saveListLines() - _visibleSaveLines;
		const int travel = _optionSaveFileSlider->height - _optionSaveRectSlider.height();
		if (d > 0 && travel > 0)
			_optionSaveFileTop = d * (mousePoint.y - _optionSaveFileSlider->yOffset - _optionPanel.y - _optionSaveFileMouseOff) /
				travel;
		else
			_optionSaveFileTop = 0;
		_optionSaveFileTop = CLIP(_optionSaveFileTop, 0, MAX(d, 0));
		placeListSlider();
	}
	// Comes last, as it clears the button states once the mouse is let go, and that ends the drag.
	dialogMouseMoved(_optionPanel, mousePoint, kPanelButtonOption | kPanelButtonOptionSlider | kPanelButtonOptionSaveFiles);
}

void Interface::optionPanelWheel(int direction) {
	const int last = saveListLines() - _visibleSaveLines;
	// The limits are tested before the step and the result is not clipped, so direction has to be
	// -1, 0 or 1.
	if ((direction < 0 && _optionSaveFileTop > 0) || (direction > 0 && _optionSaveFileTop < last))
		_optionSaveFileTop += direction;
	placeListSlider();
}

void Interface::dialogClicked(PanelRecord &panel, const Common::Point &mousePoint, int buttonTypes) {
	ButtonRecord *button = panel.hitTest(mousePoint, buttonTypes);
	// A save needs a name, so with an empty field the Save button counts as not hit.
	if (button && button->type == kPanelButtonSave && button->id == kTextSave && !_textInputStringLength)
		button = 0;
	// Clicking the field starts the typing and clicking beside the buttons ends it. Clicking a
	// button leaves it as it is.
	if (&panel == &_savePanel) {
		if (button && button->type == kPanelButtonSaveEdit)
			_textInput = true;
		else if (!button)
			_textInput = false;
	}
	panel.currentButton = button;
	panel.zeroAllButtonState();
	if (button)
		button->state = 1;
}

void Interface::dialogMouseMoved(PanelRecord &panel, const Common::Point &mousePoint, int buttonTypes) {
	ButtonRecord *button = panel.hitTest(mousePoint, buttonTypes);
	// A pressed button acts once the mouse lets go over it.
	if (_vm->_leftMouseButtonPressed || _vm->_rightMouseButtonPressed) {
		// The pressed state is left alone while the mouse is held. Sliding off a button and back
		// still carries it out, whereas letting go elsewhere cancels it.
		panel.currentButton = button;
		return;
	}
	// Has to be read before the states are cleared. The slider and the name field use their state
	// for other things and have no release action.
	ButtonRecord *released = button && button->state == 1 && button->type != kPanelButtonOptionSlider &&
		button->type != kPanelButtonSaveEdit ? button : 0;
	panel.zeroAllButtonState();
	panel.currentButton = button;
	// Runs last because the release methods reset currentButton and may change the mode; the
	// assignment above would undo that reset.
	if (released)
		releaseButton(released);
}

void Interface::releaseButton(ButtonRecord *button) {
	switch (button->type) {
	case kPanelButtonOption:
		optionReleased(button);
		break;
	case kPanelButtonSave:
		saveReleased(button);
		break;
	case kPanelButtonQuit:
		quitReleased(button);
		break;
	case kPanelButtonLoad:
		loadReleased(button);
		break;
	default:
		break;
	}
}

void Interface::optionReleased(ButtonRecord *button) {
	_optionPanel.currentButton = 0;
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	switch (button->id) {
	case kTextQuitGame:
		setMode(kPanelQuit);
		break;
	case kTextContinuePlaying:
		// The settings below go into the configuration in memory as they change; leaving the panel
		// this way writes them to the file.
		conf.writeConfigFile();
		setMode(kPanelMain);
		break;
	case kTextLoad:
		// Tested again because a key press gets here without passing the check in
		// optionPanelClicked.
		if (saveLineSelected()) {
			// A line in the list is not a slot number, so the slot is looked up first. The main
			// panel is restored before the load begins.
			const uint slot = _vm->getSaveFileName(_optionSaveFileTitleNumber)->slotNumber;
			setMode(kPanelMain);
			_vm->load(_vm->calcSaveFileName(slot));
		}
		break;
	case kTextSave:
		_textInputString[0] = 0;
		if (saveLineSelected()) {
			// strncpy adds no terminator when the name fills the whole length, hence the explicit
			// zero after it.
			strncpy(_textInputString, _vm->getSaveFileName(_optionSaveFileTitleNumber)->name, kSaveNameFieldLength - 1);
			_textInputString[kSaveNameFieldLength - 1] = 0;
		}
		_textInputStringLength = (int)strlen(_textInputString);
		// Drops a failure from an earlier visit, which would otherwise replace the dialog's title
		// in drawLabel.
		_saveFailed = false;
		setMode(kPanelSave);
		break;
	case kTextReadingSpeed:
		// One button has two roles: with speech it turns the subtitles on or off, without it it
		// steps through the reading speeds 0 to 3.
		if (_vm->getFeatures() & kGameFeatureSpeechForTexts) {
			_vm->_subtitlesEnabled = !_vm->_subtitlesEnabled;
			conf.set("subtitles", _vm->_subtitlesEnabled);
		} else {
			_vm->_readingSpeed = (_vm->_readingSpeed + 1) % kReadingSpeeds;
			_vm->storeReadingSpeed(_vm->_readingSpeed);
		}
		break;
	case kTextMusic:
		_vm->_musicVolume = (_vm->_musicVolume + 1) % kVolumeSteps;
		// Step 4 plays at 4 * 25 = 100. The top step is passed as -1 instead of 250, although 250
		// is what the configuration stores.
		_vm->_music->setVolume(_vm->_musicVolume == kVolumeSteps - 1 ? -1 : _vm->_musicVolume * kVolumeScale, 1);
		conf.set("music_volume", _vm->_musicVolume * kVolumeScale);
		break;
	case kTextSound:
		_vm->_soundVolume = (_vm->_soundVolume + 1) % kVolumeSteps;
		// Here the top step becomes 255, not the 250 that is stored.
		_vm->_sound->setVolume(_vm->_soundVolume == kVolumeSteps - 1 ? 255 : _vm->_soundVolume * kVolumeScale);
		conf.set("sfx_volume", _vm->_soundVolume * kVolumeScale);
		break;
	default:
		break;
	}
}

void Interface::saveReleased(ButtonRecord *button) {
	_savePanel.currentButton = 0;
	if (button->id == kTextCancel) {
		_textInput = false;
		setMode(kPanelOption);
		return;
	}
	// The key shortcut does not go through dialogClicked, so the empty name is refused here as
	// well.
	if (button->id != kTextSave || !_textInputStringLength)
		return;
	bool saved;
	// An existing save is overwritten in its own slot, under whatever name is now in the field.
	if (saveLineSelected()) {
		saved = _vm->save(_vm->calcSaveFileName(_vm->getSaveFileName(_optionSaveFileTitleNumber)->slotNumber),
			_textInputString);
	} else {
		uint line;
		uint slot;
		// A new save whose name is already in the list reuses that slot instead of adding a second
		// entry, and the selection moves to its line.
		if (_vm->locateSaveFile(_textInputString, line)) {
			slot = _vm->getSaveFileName(line)->slotNumber;
			_optionSaveFileTitleNumber = (int)line;
		} else {
			slot = _vm->getNewSaveSlotNumber();
		}
		saved = _vm->save(_vm->calcSaveFileName(slot), _textInputString);
		// The new save can lengthen the list, so the list is read again before the slider is
		// fitted to it.
		_vm->fillSaveList();
		placeListSlider();
	}
	// A save that did not reach the disk keeps the dialog up and says so.
	_saveFailed = !saved;
	if (!saved)
		return;
	_textInput = false;
	setMode(kPanelOption);
}

void Interface::quitReleased(ButtonRecord *button) {
	_quitPanel.currentButton = 0;
	if (button->id == kTextCancel)
		setMode(kPanelOption);
	else if (button->id == kTextQuit)
		_vm->_quit = true;
}

// Loading has already been started by optionReleased; this button does no more than close the
// dialog.
void Interface::loadReleased(ButtonRecord *button) {
	_loadPanel.currentButton = 0;
	if (button->id == kTextOK)
		setMode(kPanelMain);
}

// Carries out the first button with this key and returns false if there is none. The type mask
// matters because fields and labels also hold a character, kNoKey, that could match a typed one.
bool Interface::pressDialogKey(PanelRecord &panel, int ascii, int buttonTypes) {
	for (int i = 0; i < panel.buttonsCount; ++i) {
		ButtonRecord &button = panel.buttons[i];
		if ((button.type & buttonTypes) && button.ascii == ascii) {
			releaseButton(&button);
			return true;
		}
	}
	return false;
}

// _textInputPos counts from 1: it is the character under the cursor, and length + 1 means behind
// the last one. The result is true when the key is used up here, including refused characters;
// Return gives false and is left to the caller.
bool Interface::editName(int ascii) {
	switch (ascii) {
	case Common::KEYCODE_BACKSPACE:
		if (_textInputPos <= 1)
			return true;
		_textInputPos--;
		// The character before the cursor goes, as Delete takes the one after it.
		// fall through
	case Common::KEYCODE_DELETE:
		if (_textInputPos <= _textInputStringLength) {
			// The count includes the terminator. In "abcd" with the cursor at 2, three bytes (c, d
			// and the zero) move down and leave "acd".
			memmove(_textInputString + _textInputPos - 1, _textInputString + _textInputPos,
				_textInputStringLength - _textInputPos + 1);
			_textInputStringLength--;
		}
		return true;
	case Common::KEYCODE_RETURN:
		return false;
	case Common::KEYCODE_ESCAPE:
		_textInput = false;
		return true;
	case Common::KEYCODE_RIGHT:
		if (_textInputPos <= _textInputStringLength)
			_textInputPos++;
		return true;
	case Common::KEYCODE_LEFT:
		if (_textInputPos > 1)
			_textInputPos--;
		return true;
	default:
		break;
	}
	const bool printable = (ascii >= '0' && ascii <= '9') || (ascii >= 'a' && ascii <= 'z') ||
		(ascii >= 'A' && ascii <= 'Z') || ascii == ' ';
	// Stops one short of the field length to keep room for the terminator.
	if (!printable || _textInputStringLength >= kSaveNameFieldLength - 1)
		return true;
	const int fontId = _vm->_font->fontIdFor(kKnownFontSmall);
	const char character[2] = { (char)ascii, 0 };
	// The name is limited by its drawn width as well, so wide letters can fill the field before
	// the length limit is reached.
	if (_vm->_font->textWidth(fontId, _textInputString, 0, 0) + _vm->_font->textWidth(fontId, character, 0, 0) >
			_textInputMaxWidth)
		return true;
	// Opens a gap at the cursor and takes the terminator along. In "abc" with the cursor at 2,
	// three bytes (b, c and the zero) move up; at the end just the zero moves.
	memmove(_textInputString + _textInputPos, _textInputString + _textInputPos - 1,
		_textInputStringLength - _textInputPos + 2);
	_textInputString[_textInputPos - 1] = (char)ascii;
	_textInputStringLength++;
	_textInputPos++;
	return true;
}

// Buttons that change a setting show its current value; the others show the text whose number is
// their id.
const char *Interface::buttonLabel(const ButtonRecord *button) const {
	switch (button->id) {
	case kTextReadingSpeed:
		if (_vm->getFeatures() & kGameFeatureSpeechForTexts)
			return _vm->interfaceText(_vm->_subtitlesEnabled ? kTextOn : kTextOff);
		// Clipped because the speed indexes a table of four.
		return _vm->interfaceText(kReadingSpeedTexts[CLIP(_vm->_readingSpeed, 0, kReadingSpeeds - 1)]);
	case kTextMusic:
	case kTextSound: {
		const int volume = button->id == kTextMusic ? _vm->_musicVolume : _vm->_soundVolume;
		if (volume <= 0)
			return _vm->interfaceText(kTextOff);
		if (volume >= kVolumeSteps - 1)
			return _vm->interfaceText(kTextMax);
		// Volume 3 gives text 29 + 3 - 1 = 31. The ends were handled above, so the result stays
		// within 29 to 37.
		return _vm->interfaceText(kTextPercent10 + volume - 1);
	}
	default:
		return _vm->interfaceText(button->id);
	}
}

int Interface::dialogFontId() const {
	return _vm->_font->fontIdFor(_vm->getGameType() == kGameTypeFirst ? kKnownFontMedium : kKnownFontVerb);
}

void Interface::drawLabelButton(Surface &surface, PanelRecord &panel, ButtonRecord *button) {
	Common::Rect rect;
	panel.calcPanelButtonRect(button, rect);
	// The bevel follows the pressed state and the label's colour follows the mouse, so a button
	// held while the mouse is elsewhere is sunken but not highlighted.
	drawBevelBox(surface, rect, button->state ? kBevelButtonDown : kBevelButtonUp, button->state != 0);
	const char *label = buttonLabel(button);
	const int fontId = dialogFontId();
	Font *font = _vm->_font;
	const int colour = _vm->KnownColor2ColorId(panel.currentButton == button ? kKnownColorVerbTextActive : kKnownColorVerbText);
	const Common::Point at((int16)(rect.left + rect.width() / 2 - font->textWidth(fontId, label, 0, 0) / 2),
		(int16)(rect.top + rect.height() / 2 - font->glyphHeight(fontId) / 2));
	font->drawText(fontId, surface, label, at, colour, _vm->KnownColor2ColorId(kKnownColorVerbTextShadow), kFontShadow);
}

void Interface::drawLabel(Surface &surface, PanelRecord &panel, ButtonRecord *button) {
	const bool speech = (_vm->getFeatures() & kGameFeatureSpeechForTexts) != 0;
	// Two labels describe the same button; which one is drawn depends on whether it switches
	// subtitles or reading speed.
	if ((button->id == kTextReadingSpeed && speech) || (button->id == kTextShowDialog && !speech))
		return;
	const char *text = button->type == kPanelButtonSaveText && _saveFailed ? _vm->interfaceText(kTextSaveFailed)
		: _vm->interfaceText(button->id);
	const int fontId = dialogFontId();
	Font *font = _vm->_font;
	int x = panel.x + button->xOffset;
	// A negative offset centres the text and still counts in x. For a panel 192 wide and a text of
	// 60 that is -1 + (192 - 60 - 1) / 2 + 2 = 66 pixels from the left edge.
	if (button->xOffset < 0)
		x += (panel.width - font->textWidth(fontId, text, 0, 0) - 1) / 2 + 2;
	font->drawText(fontId, surface, text, Common::Point((int16)x, (int16)(panel.y + button->yOffset + 1)),
		_vm->KnownColor2ColorId(kKnownColorVerbText), _vm->KnownColor2ColorId(kKnownColorVerbTextShadow), kFontShadow);
}

void Interface::drawNameField(Surface &surface, PanelRecord &panel, ButtonRecord *button) {
	Common::Rect rect;
	panel.calcPanelButtonRect(button, rect);
	drawBevelBox(surface, rect, kBevelEdit, _textInput);
	Font *font = _vm->_font;
	const int fontId = font->fontIdFor(kKnownFontSmall);
	const int height = font->glyphHeight(fontId);
	int x = rect.left + 4;
	const int y = rect.top + 4;
	// Drawn one character at a time so that the one under the cursor can be shown inverted.
	for (int i = 0; i < _textInputStringLength; ++i) {
		const char character[2] = { _textInputString[i], 0 };
		const int width = font->textWidth(fontId, character, 0, 0);
		int colour = kFieldTextColour;
		if (_textInput && i == _textInputPos - 1) {
			fillClipped(surface, Common::Rect(x, y, x + width, y + height), kFieldTextColour);
			colour = kFieldCursorTextColour;
		}
		font->drawText(fontId, surface, character, Common::Point((int16)x, (int16)(y + 1)), colour, 0, 0);
		x += width;
	}
	// Behind the last character there is nothing to invert, so the cursor is a block as wide as a
	// space.
	if (_textInput && _textInputPos > _textInputStringLength)
		fillClipped(surface, Common::Rect(x, y, x + font->textWidth(fontId, " ", 0, 0), y + height), kFieldTextColour);
}

// Draws the box first, then its records over it. A record that is neither of the given text type
// nor a name field is drawn as a button.
void Interface::drawDialogPanel(PanelRecord &panel, int textType) {
	Surface &surface = _vm->_gfx->getBackBuffer();
	Common::Rect rect;
	panel.getRect(rect);
	drawBevelBox(surface, rect, kBevelButtonUp, false);
	for (int i = 0; i < panel.buttonsCount; ++i) {
		ButtonRecord *button = &panel.buttons[i];
		if (button->type == textType)
			drawLabel(surface, panel, button);
		else if (button->type == kPanelButtonSaveEdit)
			drawNameField(surface, panel, button);
		else
			drawLabelButton(surface, panel, button);
	}
}

void Interface::drawOptionPanel() {
	Surface &surface = _vm->_gfx->getBackBuffer();
	if (_optionPanel.image) {
		Common::Rect rect(_optionPanel.x, _optionPanel.y, _optionPanel.x + _optionPanel.imageWidth,
			_optionPanel.y + _optionPanel.imageHeight);
		if (rect.left >= 0 && rect.top >= 0 && rect.right <= surface.w && rect.bottom <= surface.h)
			surface.blit(rect, _optionPanel.image);
	}
	for (int i = 0; i < _optionPanel.buttonsCount; ++i) {
		ButtonRecord *button = &_optionPanel.buttons[i];
		// The slider and the save list match neither type here; they are drawn after the loop.
		if (button->type == kPanelButtonOption)
			drawLabelButton(surface, _optionPanel, button);
		else if (button->type == kPanelButtonOptionText)
			drawLabel(surface, _optionPanel, button);
	}
	if (_optionSaveFileSlider) {
		if (_optionSaveRectTop.height() > 0)
			fillClipped(surface, _optionSaveRectTop, kSliderColumnColour);
		// placeListSlider must have run before the first drawing, since drawBevelBox stops with an
		// error on a rectangle that is still empty.
		drawBevelBox(surface, _optionSaveRectSlider, kBevelSlider, _optionSaveFileSlider->state != 0);
		if (_optionSaveRectBottom.height() > 0)
			fillClipped(surface, _optionSaveRectBottom, kSliderColumnColour);
	}
	if (_optionSaveFilePanel) {
		Font *font = _vm->_font;
		const int fontId = font->fontIdFor(kKnownFontSmall);
		const int height = font->glyphHeight(fontId);
		Common::Rect list;
		_optionPanel.calcPanelButtonRect(_optionSaveFilePanel, list);
		const int lines = saveListLines();
		for (int n = 0; n < _visibleSaveLines && _optionSaveFileTop + n < lines; ++n) {
			const int line = _optionSaveFileTop + n;
			// One pixel is left free between rows; optionPanelClicked counts on this same spacing.
			const int top = list.top + 1 + n * (height + 1);
			const bool selected = line == _optionSaveFileTitleNumber;
			// The selected line swaps the two list colours, here for the background and below for
			// the text.
			fillClipped(surface, Common::Rect(list.left, top, list.right, top + height),
				selected ? kListTextColour : kListColour);
			font->drawText(fontId, surface, _vm->getSaveFileName(line)->name, Common::Point(list.left + 1, (int16)top),
				selected ? kListColour : kListTextColour, 0, 0);
		}
	}
}

void Interface::drawQuitPanel() {
	drawDialogPanel(_quitPanel, kPanelButtonQuitText);
}

void Interface::drawLoadPanel() {
	drawDialogPanel(_loadPanel, kPanelButtonLoadText);
}

void Interface::drawSavePanel() {
	drawDialogPanel(_savePanel, kPanelButtonSaveText);
}

} // End of namespace Saga
