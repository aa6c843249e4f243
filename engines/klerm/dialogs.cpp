// The engine's in-game dialogs: messages, questions, the value display, the
// options, the save/load chooser, the key help and the main menu.

#include "engines/klerm/dialogs.h"

#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/he/intern_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/saveload.h"
#include "engines/klerm/sound.h"
#include "graphics/cursorman.h"
#include "gui/ListWidget.h"
#include "gui/about.h"
#include "gui/eval.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/theme.h"
#include "gui/widget.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Where each version keeps the text of a message: the string resource of
// versions 3 to 5, the string variable of versions 6 and 7, the text itself
// in version 8; the English text serves when the game has none.
struct MessageRow {
	int stringNumber;
	int v6Variable;
	// A value of -1 means version 7 has no variable for the message; messageText then falls back
	// to the English text.
	int v7Variable;
	const char *fallback;
	// A null pointer and an empty text have the same effect: messageText returns the fallback.
	const char *v8Text;
};

// Messages 1 to 21. Versions 7 and 8 have no message 21.
const MessageRow kMessages[] = {
	{1, 90, 96, "Insert Disk %c and Press Button to Continue.", "/BT_100/Please insert disk %d. Press ENTER"},
	{2, 91, 83, "Unable to Find %s, (%c%d) Press Button.", "/BT__003/Unable to Find %s, (%s %d) Press Button."},
	{3, 92, 84, "Error reading disk %c, (%c%d) Press Button.", "/BT__004/Error reading disk %c, (%c%d) Press Button."},
	{4, 93, 85, "Game Paused.  Press SPACE to Continue.", "/BT__002/Game Paused.  Press SPACE to Continue."},
	{5, 94, 86, "Are you sure you want to restart?  (Y/N)", "/BT__005/Are you sure you want to restart?  (Y/N)"},
	{6, 95, 87, "Are you sure you want to quit?  (Y/N)", "/BT__006/Are you sure you want to quit?  (Y/N)"},
	{7, 96, 70, "Save", "/BT__008/Save"},
	{8, 97, 71, "Load", "/BT__009/Load"},
	{9, 98, 72, "Play", "/BT__010/Play"},
	{10, 99, 73, "Cancel", "/BT__011/Cancel"},
	{11, 100, 74, "Quit", "/BT__012/Quit"},
	{12, 101, 75, "OK", "/BT__013/OK"},
	{13, 102, 0, "Insert save/load game disk", ""},
	{14, 103, 78, "You must enter a name", "/BT__014/You must enter a name"},
	{15, 104, 81, "The game was NOT saved (disk full?)", "/BT__015/The game was NOT saved (disk full?)"},
	{16, 105, 82, "The game was NOT loaded", "/BT__016/The game was NOT loaded"},
	{17, 106, 79, "Saving '%s'", "/BT__017/Saving '%s'"},
	{18, 107, 80, "Loading '%s'", "/BT__018/Loading '%s'"},
	{19, 108, 76, "Name your SAVE game", "/BT__019/Name your SAVE game"},
	{20, 109, 77, "Select a game to LOAD", "/BT__020/Select a game to LOAD"},
	{28, 117, -1, "Game title", 0},
};

// Space in pixels between a box's edge and its content.
const int kMessagePadding = 4;
// A message text with a translation tag is looked up into this much.
const int kTranslatedMessageSize = 256;
// A message box's text is cut at this length.
const int kMessageBufferSize = 1024;
// A value display closes this long after the last step.
const uint32 kValueDisplayTime = 1500;
// ValueDisplayDialog::relayout picks between these by the GUI's widget size.
const int kSmallBarWidth = 50, kBigBarWidth = 75;
const int kThumbnailWidth = 160;
// Screens of these heights give the shorter thumbnail.
const int kShortThumbnailHeight = 100, kTallThumbnailHeight = 120;
// Slots run from 0 to 80. The load list shows them all, while the save list leaves out slot 0 and
// so has 80 rows.
const int kNumSaveSlots = 81;
const int kFirstSaveSlot = 1;
// Where a box of size starts when centred on the overlay.
int centredOn(int size, int overlaySize) {
	// The cast applies to the difference, before the halving. A box of 100 on an overlay of 320
	// starts at 110; one of 340 starts at -10, so it sticks out equally on both sides.
	return (int16)(overlaySize - size) / 2;
}

} // End of anonymous namespace

// The name selects the dialog's layout entries. The hint is added to those the base class has set,
// and HelpDialog::relayout takes it off again.
KlermDialog::KlermDialog(KlermEngine *vm, const Common::String &name) : GUI::Dialog(name, true), _vm(vm) {
	_drawingHints |= GUI::Theme::kHintSpecialDialog;
}

// Finds the text for message n, which counts from 1, and strips it for display. For message 6 in
// version 6, row 5 names variable 95, whose value is the number of the string to show. A number
// outside the table gives an empty string; a text that is missing or empty gives the row's English
// fallback. Format marks such as %s are left in the result.
Common::String KlermDialog::messageText(int n) {
	if (n < 1 || n > (int)ARRAYSIZE(kMessages))
		return Common::String();
	const MessageRow &row = kMessages[n - 1];
	// The game's text and how many bytes may be read from it.
	const byte *text = 0;
	uint32 textSize = 0;
	// The string resource the version keeps the text in, or -1.
	int string = -1;
	switch (_vm->_game.version) {
	case 8:
		if (row.v8Text) {
			text = (const byte *)row.v8Text;
			textSize = strlen(row.v8Text) + 1;
		}
		break;
	case 7:
	case 6: {
		const int var = _vm->_game.version == 7 ? row.v7Variable : row.v6Variable;
		// The game sets the number of variables, so the table's index is checked before the
		// variable is read.
		if (var >= 0 && var < _vm->_numVariables)
			string = _vm->_klermVars[var];
		break;
	}
	case 3:
	case 4:
	case 5:
		string = row.stringNumber;
		break;
	// Versions without a case of their own have no known place for the text, so they get the
	// English one at once.
	default:
		return row.fallback;
	}
	if (string >= 0) {
		// From HE 80 a string variable holds the array's number with a tag.
		const int index = _vm->_game.heversion >= 80 ? string & ~kArrayHandleTag : string;
		// The number comes from game data, so it is checked against the count of string resources
		// before the lookup.
		const byte *resource = index < _vm->_res->num[rtString] ? _vm->getResourceAddress(rtString, index) : 0;
		// The resource is looked up by the untagged index, but getStringAddress takes the number
		// as the variable holds it. The text may begin past the resource's start: with 40 bytes in
		// all and the text 12 bytes in, 28 bytes may be read.
		text = resource ? _vm->getStringAddress(string) : 0;
		if (text)
			textSize = _vm->getResourceSize(rtString, index) - (uint32)(text - resource);
	}
	// Declared outside the block below because text may point into it until the final loop is
	// done.
	byte translated[kTranslatedMessageSize];
	// A leading slash marks a translation tag, as in "/BT__008/Save".
	if (text && textSize && text[0] == '/') {
		_vm->translateText(text, textSize, translated, sizeof(translated));
		text = translated;
		textSize = sizeof(translated);
	}
	// The order matters: the first byte may be read only once there is a text with at least one
	// byte.
	if (!text || !textSize || !*text)
		return row.fallback;
	// A code's parameters may hold zeros: the text ends at a zero outside a
	// code, or where the text's bytes end.
	Common::String result;
	for (uint32 i = 0; i < textSize && text[i];) {
		// A code takes four bytes, the 0xFF and three more, which are skipped unread. The bytes
		// 'A', 0xFF, 4, 0, 0, 'B' give "AB". The jump may pass the end of the text, which is why
		// the loop tests i against textSize before it reads text[i].
		if (text[i] == 0xFF) {
			i += 4;
			continue;
		}
		// An '@' is dropped from the shown text.
		if (text[i] != '@')
			result += (char)text[i];
		i++;
	}
	return result;
}

InfoDialog::InfoDialog(KlermEngine *vm, int messageNumber) : KlermDialog(vm, "klermDummyDialog"), _messageText(0) {
	setMessage(messageText(messageNumber));
}

InfoDialog::InfoDialog(KlermEngine *vm, const Common::String &text) : KlermDialog(vm, "klermDummyDialog"), _messageText(0) {
	setMessage(text);
}

// Keeps the text for relayout to measure. The widget's size here is a placeholder until relayout
// sets it. A call adds a new widget without removing an earlier one, so each constructor calls
// this just once.
void InfoDialog::setMessage(const Common::String &text) {
	_message = text;
	_messageText = new GUI::StaticTextWidget(this, kMessagePadding, kMessagePadding, 10, 10, text,
	                                         GUI::Theme::kTextAlignCenter);
}

// Fits the box around the message. The base class goes first so that the size and position worked
// out here are the ones that stand. A text 100 pixels wide gives a box of 116 and a text widget of
// 108 starting at 4, which leaves the text 4 pixels to spare on either side within the widget.
void InfoDialog::relayout() {
	KlermDialog::relayout();
	const int overlayWidth = g_system->getOverlayWidth();
	const int overlayHeight = g_system->getOverlayHeight();
	const int width = g_gui.theme()->getStringWidth(_message) + 4 * kMessagePadding;
	const int height = g_gui.theme()->getFontHeight() + 2 * kMessagePadding;
	_w = width;
	_h = height;
	_x = centredOn(width, overlayWidth);
	_y = centredOn(height, overlayHeight);
	_messageText->resize(kMessagePadding, kMessagePadding, width - 2 * kMessagePadding, height);
}

void InfoDialog::handleMouseDown(int, int, int, int) {
	setResult(0);
	close();
}

// Whatever the key, the dialog closes and its character becomes the result.
bool InfoDialog::handleKeyDown(uint16 ascii, int, int) {
	setResult(ascii);
	close();
	return true;
}

// Space alone is handled here. Other keys go straight to GUI::Dialog, because InfoDialog's handler
// would close the box on the first key pressed.
bool PauseDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	if (ascii == ' ') {
		close();
		return true;
	}
	return GUI::Dialog::handleKeyDown(ascii, keycode, modifiers);
}

bool ConfirmDialog::handleKeyDown(uint16 ascii, int keycode, int modifiers) {
	// The mask keeps the argument in the range tolower accepts. The tests for ascii < 256 below
	// are still needed: 0x179 masks to 0x79, which is 'y', but must not count as an answer.
	const int answer = tolower(ascii & 0xFF);
	if (ascii < 256 && answer == 'y') {
		// The callers take any result other than 0 as yes.
		setResult(1);
		close();
		return true;
	}
	if (ascii < 256 && answer == 'n') {
		setResult(0);
		close();
		return true;
	}
	return GUI::Dialog::handleKeyDown(ascii, keycode, modifiers);
}

ValueDisplayDialog::ValueDisplayDialog(const Common::String &label, int minVal, int maxVal, int val, uint16 upKey,
                                       uint16 downKey)
	: GUI::Dialog("klermDummyDialog", false), _label(label), _min(minVal), _max(maxVal), _value(val), _upKey(upKey),
	  _downKey(downKey), _closeTime(0), _barWidth(kSmallBarWidth) {
	// drawDialog subtracts the minimum in unsigned arithmetic, where a value below it would wrap
	// to a huge bar length.
	if (!(_min <= _value && _value <= _max))
		error("Assertion failed _min <= _value && _value <= _max (%s, %d)", __FILE__, __LINE__);
}

// The 16 extra pixels are a margin of 4 at both ends and 8 of slack for the label. With a label of
// 60 and a bar of 50 the box is 126 wide: drawDialog gives the label 4 to 72 and the bar 72 to
// 122.
void ValueDisplayDialog::relayout() {
	GUI::Dialog::relayout();
	_barWidth = g_gui.getWidgetSize() == 2 ? kBigBarWidth : kSmallBarWidth;
	_w = g_gui.theme()->getStringWidth(_label) + 16 + _barWidth;
	_h = g_gui.theme()->getFontHeight() + 2 * kMessagePadding;
	_x = centredOn(_w, g_system->getOverlayWidth());
	_y = centredOn(_h, g_system->getOverlayHeight());
}

void ValueDisplayDialog::open() {
	GUI::Dialog::open();
	// Set at the start so that closing without a step hands back the value the dialog was opened
	// with.
	setResult(_value);
	_closeTime = g_gui.getMillis() + kValueDisplayTime;
}

void ValueDisplayDialog::drawDialog() {
	const int labelWidth = _w - 8 - _barWidth;
	const int fontHeight = g_gui.theme()->getFontHeight();
	GUI::Theme *theme = g_gui.theme();
	theme->drawDialogBackground(Common::Rect(_x, _y, _x + _w, _y + _h),
	                            GUI::Theme::kHintFirstDraw | GUI::Theme::kHintSaveBackground, GUI::Theme::kStateEnabled);
	theme->drawText(Common::Rect(_x + 4, _y + 4, _x + labelWidth + 4, _y + fontHeight + 4), _label,
	                GUI::Theme::kStateEnabled, GUI::Theme::kTextAlignCenter, false, 0, true);
	// The multiplication comes first, since dividing first would round any value below the maximum
	// down to 0. A value of 5 in the range 0 to 10 fills 25 of 50 pixels.
	const uint32 filled = (uint32)(_value - _min) * (uint32)_barWidth / (uint32)(_max - _min);
	theme->drawSlider(Common::Rect(_x + 4 + labelWidth, _y + 4, _x + _w - 4, _y + _h - 4), (int)filled,
	                  GUI::Theme::kStateEnabled);
}

void ValueDisplayDialog::handleTickle() {
	if (g_gui.getMillis() > _closeTime)
		close();
}

// The result keeps the value of the last step; a click does not cancel the change.
void ValueDisplayDialog::handleMouseDown(int, int, int, int) {
	close();
}

bool ValueDisplayDialog::handleKeyDown(uint16 ascii, int, int) {
	// A key other than the two step keys ends the display and is used up by doing so.
	if (ascii != _upKey && ascii != _downKey) {
		close();
		return true;
	}
	// At either limit the value stays put, but the key still restarts the closing time below.
	if (ascii == _upKey && _value < _max)
		_value++;
	else if (ascii == _downKey && _value > _min)
		_value--;
	// The result follows each step, so it is right whichever way the dialog closes.
	setResult(_value);
	_closeTime = g_gui.getMillis() + kValueDisplayTime;
	draw();
	return true;
}

// The controls come from OptionsDialog, and the prefix names their layout entries. The new buttons
// need no pointer kept here, as a widget joins the dialog given as its first argument.
ConfigDialog::ConfigDialog() : GUI::OptionsDialog("", "klermconfig") {
	addVolumeControls(this, "klermconfig_");
	addSubtitleControls(this, "klermconfig_", 255);
	new GUI::ButtonWidget(this, "klermconfig_ok", "OK", GUI::kOKCmd, 'O');
	new GUI::ButtonWidget(this, "klermconfig_cancel", "Cancel", GUI::kCloseCmd, 'C');
}

SaveLoadChooser::SaveLoadChooser(const Common::String &title, const Common::String &buttonLabel, bool saveMode,
                                 KlermEngine *engine)
	: GUI::Dialog("klermsaveload", true), _vm(engine), _saving(saveMode) {
	_drawingHints |= GUI::Theme::kHintSpecialDialog;
	// Black until relayout reads the layout's own fill colour.
	_fillColor[0] = _fillColor[1] = _fillColor[2] = 0;

	new GUI::StaticTextWidget(this, "klermsaveload_title", title);
	_slotList = new GUI::ListWidget(this, "klermsaveload_list");
	// The numbers shown are the slot numbers.
	_slotList->setNumberingMode(saveMode ? kFirstSaveSlot : 0);
	// Only saving lets the user type a description into a row.
	_slotList->setEditable(saveMode);

	// These five widgets get their real place and size in relayout, which also hides or shows them
	// together.
	_thumbFrame = new GUI::ContainerWidget(this, 0, 0, 10, 10);
	_thumbFrame->setHints(GUI::Theme::kHintShadow);
	_thumbWidget = new GUI::GraphicsWidget(this, 0, 0, 10, 10);
	_dateText = new GUI::StaticTextWidget(this, 0, 0, 10, 10, "No date saved", GUI::Theme::kTextAlignCenter);
	_timeText = new GUI::StaticTextWidget(this, 0, 0, 10, 10, "No time saved", GUI::Theme::kTextAlignCenter);
	_playTimeText = new GUI::StaticTextWidget(this, 0, 0, 10, 10, "No playtime saved", GUI::Theme::kTextAlignCenter);

	new GUI::ButtonWidget(this, "klermsaveload_cancel", "Cancel", GUI::kCloseCmd, 0);
	_chooseButton = new GUI::ButtonWidget(this, "klermsaveload_choose", buttonLabel, kChooseSlotCmd, 0);
	// Stays disabled until a selection that can be chosen arrives in handleCommand.
	_chooseButton->clearFlags(GUI::kWidgetEnabled);
}

void SaveLoadChooser::setList(const Common::StringList &list) {
	_slotList->setList(list);
}

// Meant for after runModal has returned a row of 0 or more; without a valid selection it stops
// with an error.
Common::String SaveLoadChooser::selectedDescription() const {
	const int row = _slotList->getSelected();
	if (row < 0 || row >= (int)_slotList->getList().size())
		error("Assertion failed _slotList->getSelected() >= 0 (%s, %d)", __FILE__, __LINE__);
	return _slotList->getSelectedString();
}

const Common::StringList &SaveLoadChooser::rows() const {
	return _slotList->getList();
}

bool SaveLoadChooser::detailsShown() const {
	// The frame can speak for the thumbnail and the texts because relayout changes the hidden flag
	// of all five at once.
	return !(_thumbFrame->getFlags() & GUI::kWidgetHidden);
}

Common::String SaveLoadChooser::detailText(int line) const {
	const GUI::StaticTextWidget *texts[] = {_dateText, _timeText, _playTimeText};
	return line >= 0 && line < 3 ? texts[line]->getLabel() : Common::String();
}

int SaveLoadChooser::runModal() {
	// The chooser is reused between runs, so the picture left by the last one is dropped first.
	_thumbWidget->setImage(0);
	return GUI::Dialog::runModal();
}

void SaveLoadChooser::choose(int row) {
	// Ending an edit sends the list's activate command, which chooses first.
	_slotList->endEditMode();
	// The nested call may already have set the result and closed the dialog. It is then no longer
	// visible, and this outer call has nothing left to do.
	if (isVisible()) {
		setResult(row);
		close();
	}
}

void SaveLoadChooser::handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) {
	const int row = _slotList->getSelected();
	// The bounds are checked before the row is read, as the selection may be -1 or the list empty.
	const bool rowHasText = row >= 0 && row < (int)_slotList->getList().size() && !_slotList->getList()[row].empty();
	switch (cmd) {
	case GUI::kListItemActivatedCmd:
	case GUI::kListItemDoubleClickedCmd:
		// An empty row is a fine place to save to, but holds nothing to load.
		if (row < 0 || (!_saving && !rowHasText))
			break;
		choose(row);
		break;
	// Needs no check of the row, since the button is enabled only for one that may be chosen.
	case kChooseSlotCmd:
		choose(row);
		break;
	case GUI::kListSelectionChangedCmd:
		showSlotDetails();
		// A selected row can be typed into at once when saving.
		if (_saving)
			_slotList->startEditMode();
		if (row >= 0 && (_saving || rowHasText))
			_chooseButton->setFlags(GUI::kWidgetEnabled);
		else
			_chooseButton->clearFlags(GUI::kWidgetEnabled);
		_chooseButton->draw();
		break;
	case GUI::kCloseCmd:
		// A negative row tells runSaveChooser and runLoadChooser that the user cancelled. The base
		// class then does the closing.
		setResult(-1);
		GUI::Dialog::handleCommand(sender, cmd, data);
		break;
	default:
		GUI::Dialog::handleCommand(sender, cmd, data);
	}
}

// Fills the thumbnail and the three texts for the selected row. Rows count from 0, so when saving
// row 3 stands for slot 4, while when loading row and slot are the same.
void SaveLoadChooser::showSlotDetails() {
	const int row = _slotList->getSelected();
	const int slot = _saving ? row + kFirstSaveSlot : row;

	Graphics::Surface *thumb = _vm->loadThumbnailFromSlot(slot);
	if (thumb) {
		_thumbWidget->setImage(thumb);
		_thumbWidget->setAlpha(256);
		// The surface is this method's to release: free() gives up the pixels and delete the
		// object that held them.
		thumb->free();
		delete thumb;
	} else {
		// The plain colour replaces the picture of the row selected before.
		_thumbWidget->setSolidColor(-1, -1, _fillColor[0], _fillColor[1], _fillColor[2]);
	}
	_thumbWidget->draw();

	InfoStuff infos;
	memset(&infos, 0, sizeof(infos));
	char date[32], time[32], playTime[32];
	if (_vm->loadInfosFromSlot(slot, &infos)) {
		// The date is packed into 32 bits: 0x190C07D5 splits into 0x19, 0x0C and 0x07D5 and shows
		// as 25.12.2005.
		snprintf(date, sizeof(date), "Date: %.2d.%.2d.%.4d", (infos.date >> 24) & 0xFF, (infos.date >> 16) & 0xFF,
		         infos.date & 0xFFFF);
		// The two low bytes hold the time: 0x0E1E shows as 14:30.
		snprintf(time, sizeof(time), "Time: %.2d:%.2d", (infos.time >> 8) & 0xFF, infos.time & 0xFF);
		// The play time is in seconds: 7500 make 125 minutes, shown as 02:05.
		const int32 minutes = (int32)infos.playtime / 60;
		snprintf(playTime, sizeof(playTime), "Playtime: %.2d:%.2d", (byte)(minutes / 60), (byte)(minutes % 60));
	} else {
		snprintf(date, sizeof(date), "No date saved");
		snprintf(time, sizeof(time), "No time saved");
		snprintf(playTime, sizeof(playTime), "No playtime saved");
	}
	_dateText->setLabel(date);
	_dateText->draw();
	_timeText->setLabel(time);
	_timeText->draw();
	_playTimeText->setLabel(playTime);
	_playTimeText->draw();
}

void SaveLoadChooser::relayout() {
	GUI::LayoutEvaluator *layout = g_gui.evaluator();
	GUI::Widget *details[] = {_thumbFrame, _thumbWidget, _dateText, _timeText, _playTimeText};
	// The layout decides whether there is room for the details; without it the five widgets are
	// only hidden, not removed.
	if (layout->getVar("klermsaveload_extinfo.visible") == 1) {
		const int thumbX = layout->getVar("klermsaveload_thumbnail.x");
		const int thumbY = layout->getVar("klermsaveload_thumbnail.y");
		const int hPad = layout->getVar("klermsaveload_thumbnail.hPad");
		const int vPad = layout->getVar("klermsaveload_thumbnail.vPad");
		const int screenHeight = g_system->getHeight();
		// Heights of 200, 400 and 350 give a thumbnail of 100 lines; 240 and 480 give one of 120.
		const int thumbHeight =
			(screenHeight % 200 != 0 && screenHeight != 350) ? kTallThumbnailHeight : kShortThumbnailHeight;
		const int fontHeight = g_gui.theme()->getFontHeight();

		// The 4 * fontHeight + 8 is the room for the texts: a gap of fontHeight + 2 and three
		// lines of the same height. It must change together with the placing of the texts below.
		_thumbFrame->resize(thumbX - hPad, thumbY - vPad, kThumbnailWidth + 2 * hPad,
		                    thumbHeight + 2 * vPad + 4 * fontHeight + 8);
		_thumbWidget->resize(thumbX, thumbY, kThumbnailWidth, thumbHeight);
		int y = thumbY + thumbHeight + fontHeight + 2;
		GUI::StaticTextWidget *texts[] = {_dateText, _timeText, _playTimeText};
		for (GUI::StaticTextWidget *text : texts) {
			text->resize(thumbX, y, kThumbnailWidth, fontHeight + 2);
			y += fontHeight + 2;
		}
		for (GUI::Widget *w : details)
			w->clearFlags(GUI::kWidgetHidden);
		// The colour has to be read before showSlotDetails, which paints with it when the slot has
		// no thumbnail.
		_fillColor[0] = (byte)layout->getVar("klermsaveload_thumbnail.fillR");
		_fillColor[1] = (byte)layout->getVar("klermsaveload_thumbnail.fillG");
		_fillColor[2] = (byte)layout->getVar("klermsaveload_thumbnail.fillB");
		showSlotDetails();
	} else {
		for (GUI::Widget *w : details)
			w->setFlags(GUI::kWidgetHidden);
	}
	GUI::Dialog::relayout();
}

// Makes one row for each slot, used or not. The empty rows must stay, because the callers work out
// the slot from the row's position.
Common::StringList buildSlotList(KlermEngine *vm, bool saveMode) {
	bool marks[kNumSaveSlots];
	vm->listSavegames(marks, kNumSaveSlots);
	Common::StringList list;
	for (int slot = saveMode ? kFirstSaveSlot : 0; slot < kNumSaveSlots; slot++) {
		char description[kSaveDescriptionSize];
		// An unused slot keeps this empty text, by which the chooser knows there is nothing to
		// load.
		description[0] = 0;
		if (marks[slot])
			vm->getSavegameName(slot, description);
		list.push_back(description);
	}
	return list;
}

HelpDialog::HelpDialog(KlermEngine *vm) : KlermDialog(vm, "klermhelp"), _game(vm->_game) {
	_titleText = new GUI::StaticTextWidget(this, "klermhelp_title", "");
	_page = 1;
	_pageCount = helpPageCount(_game.id);
	_prevButton = new GUI::ButtonWidget(this, "klermhelp_prev", "Previous", kPreviousPageCmd, 'P');
	_nextButton = new GUI::ButtonWidget(this, "klermhelp_next", "Next", kNextPageCmd, 'N');
	new GUI::ButtonWidget(this, "klermhelp_close", "Close", GUI::kCloseCmd, 'C');
	// Pages count from 1 and the dialog starts on the first, so there is none before it.
	_prevButton->clearFlags(GUI::kWidgetEnabled);
	for (int i = 0; i < kHelpLinesPerPage; i++) {
		_keyTexts[i] = new GUI::StaticTextWidget(this, 0, 0, 10, 10, "", GUI::Theme::kTextAlignLeft);
		_descTexts[i] = new GUI::StaticTextWidget(this, 0, 0, 10, 10, "", GUI::Theme::kTextAlignLeft);
	}
}

void HelpDialog::relayout() {
	KlermDialog::relayout();
	// The help reads best in the theme's ordinary colours.
	_drawingHints &= ~GUI::Theme::kHintSpecialDialog;
	GUI::LayoutEvaluator *layout = g_gui.evaluator();
	const int fontHeight = g_gui.theme()->getFontHeight();
	const int keyX = layout->getVar("klermhelp_key.x");
	const int keyY = layout->getVar("klermhelp_key.yoffset");
	const int keyW = layout->getVar("klermhelp_key.w");
	const int keyH = layout->getVar("klermhelp_key.h");
	const int dscX = layout->getVar("klermhelp_dsc.x");
	const int dscY = layout->getVar("klermhelp_dsc.yoffset");
	const int dscW = layout->getVar("klermhelp_dsc.w");
	const int dscH = layout->getVar("klermhelp_dsc.h");
	for (int i = 0; i < kHelpLinesPerPage; i++) {
		// Two line heights are left free above the first row. With a font height of 10 and an
		// offset of 5, the rows start at 25, 35, 45 and so on.
		_keyTexts[i]->resize(keyX, keyY + fontHeight * (i + 2), keyW, keyH);
		_descTexts[i]->resize(dscX, dscY + fontHeight * (i + 2), dscW, dscH);
	}
	showPage();
}

void HelpDialog::showPage() {
	Common::String title;
	// The strings start out empty, so a line the page does not fill clears what the previous page
	// showed there.
	Common::String keys[kHelpLinesPerPage], descriptions[kHelpLinesPerPage];
	helpPageText(_game.id, _game.version, _game.platform, _page, title, keys, descriptions);
	_titleText->setLabel(title);
	for (int i = 0; i < kHelpLinesPerPage; i++) {
		_keyTexts[i]->setLabel(keys[i]);
		_descTexts[i]->setLabel(descriptions[i]);
	}
}

void HelpDialog::handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
	// With three pages, going from 1 to 2 enables Previous and going from 2 to 3 disables Next.
	case kNextPageCmd:
		_page++;
		if (_page >= _pageCount)
			_nextButton->clearFlags(GUI::kWidgetEnabled);
		if (_page > 1)
			_prevButton->setFlags(GUI::kWidgetEnabled);
		showPage();
		draw();
		break;
	// The mirror of the case above: 3 to 2 enables Next again, and 2 to 1 disables Previous.
	case kPreviousPageCmd:
		_page--;
		if (_page <= _pageCount)
			_nextButton->setFlags(GUI::kWidgetEnabled);
		if (_page <= 1)
			_prevButton->clearFlags(GUI::kWidgetEnabled);
		showPage();
		draw();
		break;
	default:
		KlermDialog::handleCommand(sender, cmd, data);
	}
}

MainMenuDialog::MainMenuDialog(KlermEngine *vm) : KlermDialog(vm, "klermmain") {
	new GUI::ButtonWidget(this, "klermmain_resume", "Resume", kPlayCmd, 'P');
	new GUI::ButtonWidget(this, "klermmain_load", "Load", kLoadCmd, 'L');
	new GUI::ButtonWidget(this, "klermmain_save", "Save", kSaveCmd, 'S');
	new GUI::ButtonWidget(this, "klermmain_options", "Options", kOptionsCmd, 'O');
	new GUI::ButtonWidget(this, "klermmain_help", "Help", kHelpCmd, 'H');
	new GUI::ButtonWidget(this, "klermmain_about", "About", kAboutCmd, 'A');
	new GUI::ButtonWidget(this, "klermmain_quit", "Quit", kQuitCmd, 'Q');

	// The menu owns these five dialogs. They are built once, run as often as needed, and deleted
	// in the destructor.
	_aboutDlg = new GUI::AboutDialog();
	_optionsDlg = new ConfigDialog();
	_helpDlg = new HelpDialog(vm);
	_saveChooser = new SaveLoadChooser("Save game:", "Save", true, vm);
	_loadChooser = new SaveLoadChooser("Load game:", "Load", false, vm);
}

MainMenuDialog::~MainMenuDialog() {
	delete _aboutDlg;
	delete _optionsDlg;
	delete _helpDlg;
	delete _saveChooser;
	delete _loadChooser;
}

// Options, help and about return to the menu when they end. Resume and quit close it, while
// loading and saving do so only once a slot has been chosen.
void MainMenuDialog::handleCommand(GUI::CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
	case kPlayCmd:
		close();
		break;
	case kLoadCmd:
		runLoadChooser();
		break;
	case kSaveCmd:
		runSaveChooser();
		break;
	case kOptionsCmd:
		_optionsDlg->runModal();
		break;
	case kHelpCmd:
		_helpDlg->runModal();
		break;
	case kAboutCmd:
		_aboutDlg->runModal();
		break;
	case kQuitCmd:
		_vm->quitGame();
		close();
		break;
	default:
		KlermDialog::handleCommand(sender, cmd, data);
	}
}

void MainMenuDialog::runSaveChooser() {
	// The list is rebuilt for each run, since the saves may have changed since the last one.
	_saveChooser->setList(buildSlotList(_vm, true));
	const int row = _saveChooser->runModal();
	if (row < 0)
		return;
	Common::String description = _saveChooser->selectedDescription();
	// A save needs a name to show up as used in the lists, so an empty one is replaced: row 3
	// becomes "Save 4".
	if (description.empty()) {
		char name[kSaveDescriptionSize];
		snprintf(name, sizeof(name), "Save %d", row + kFirstSaveSlot);
		description = name;
	}
	_vm->requestSave(row + kFirstSaveSlot, description.c_str(), false);
	close();
}

void MainMenuDialog::runLoadChooser() {
	_loadChooser->setList(buildSlotList(_vm, false));
	const int row = _loadChooser->runModal();
	if (row < 0)
		return;
	// The load list starts at slot 0, so the row is the slot number.
	_vm->requestLoad(row);
	close();
}

// Runs a dialog with the game's sounds paused, then puts sounds, cursor and play time back as they
// were. If _engineStartTime is 100 and a dialog lasts from second 160 to 190, the start moves to
// 130 and the play time remains 60. The start of the pause is held in a single field, so calls
// must not be nested; the main menu opens its own dialogs with runModal.
int KlermEngine::runDialog(GUI::Dialog &dialog) {
	// Play time is kept in whole seconds of the clock; counting the pause
	// the same way leaves it exact whatever the milliseconds were.
	_loadStartTime = _system->getMillis() / 1000;
	// A missing file can be reported before the sound is made.
	const bool soundsWerePaused = _sound && _sound->_paused;
	if (_sound)
		_sound->pauseSounds(true);
	// Must be read before the dialog runs, as the GUI changes the cursor.
	const bool cursorWasShown = CursorMan.isVisible();
	const int result = dialog.runModal();
	// The dialogs used the GUI's own cursor: the game's comes back.
	updateCursor();
	CursorMan.showMouse(cursorWasShown);
	_system->updateScreen();
	// Sounds that were already paused before the dialog stay paused.
	if (_sound)
		_sound->pauseSounds(soundsWerePaused);
	// The time in a dialog is no play time.
	_engineStartTime += _system->getMillis() / 1000 - _loadStartTime;
	_loadStartTime = 0;
	return result;
}

// The message is a printf format for the arguments after it. At most 1023 characters are kept,
// plus the closing zero. The dialog's result is returned cut down to a char.
char KlermEngine::displayMessage(const char *altButton, const char *message, ...) {
	char text[kMessageBufferSize];
	va_list va;
	va_start(va, message);
	vsnprintf(text, sizeof(text), message, va);
	va_end(va);
	GUI::MessageDialog dialog(text, "OK", altButton);
	return (char)runDialog(dialog);
}

void KlermEngine::confirmExitDialog() {
	ConfirmDialog d(this, kMessageQuit);
	// Only the flag is set here; the dialog itself does not end the game.
	if (runDialog(d) != 0)
		_quitFlag = 1;
}

void KlermEngine::confirmRestart() {
	ConfirmDialog d(this, kMessageRestart);
	if (runDialog(d) != 0)
		restart();
}

void KlermEngine::pauseGame() {
	pauseDialog();
}

void KlermEngine::pauseDialog() {
	// Made on first use and kept. The message is looked up in the constructor, so later pauses
	// show the text found the first time.
	if (!_pauseDialog)
		_pauseDialog = new PauseDialog(this, kMessagePaused);
	runDialog(*_pauseDialog);
}

void KlermEngine::versionDialog() {
	if (!_versionDialog)
		_versionDialog = new PauseDialog(this, kMessageVersion);
	runDialog(*_versionDialog);
}

void KlermEngine::openMainMenu() {
	if (!_mainMenuDialog)
		_mainMenuDialog = new MainMenuDialog(this);
	runDialog(*_mainMenuDialog);
	// The options dialog can be opened from the menu, so the sound settings are applied again
	// however the menu was left.
	applySoundSettings();
}

// Returns the value after the user's steps: from 5 in the range 0 to 10, two presses of incKey
// give 7. CLIP moves a result outside the range to its nearer end.
int KlermEngine::showValueDisplay(const char *label, int minVal, int maxVal, int value, uint16 incKey, uint16 decKey) {
	ValueDisplayDialog d(label, minVal, maxVal, value, incKey, decKey);
	return CLIP(runDialog(d), minVal, maxVal);
}

} // End of namespace Klerm
