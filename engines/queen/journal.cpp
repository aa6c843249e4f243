/*
 * Runs the journal screen, where the player loads, saves, changes settings or gives up. open()
 * does not return until the journal closes: it builds the screen, then passes events to the
 * handlers until one of them moves _quitMode away from QM_LOOP. A click becomes a zone number
 * through the grid, and _panelMode decides which handler gets it. The current page and slot
 * together select a save, and a typed name stays in _textField until makeSave() hands it on. The
 * journal takes over the room's zones, bobs and frames, so closing it must display the room again.
 */
#include "engines/queen/journal.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"

#include <stdio.h>
#include <string.h>

namespace Queen {

namespace {

// The field lies on the row of the selected save: slot n is at y 9 + 13 * n, in step with the
// description zones of setup().
const int kTextFieldX = 136;
const int kTextFieldY = 9;
const int kTextFieldW = 146;
const int kTextFieldH = 13;
const uint kTextFieldMaxChars = 30;

// Copies at most size - 1 characters and always ends the copy.
void copyText(char *dst, const char *src, size_t size) {
	// strncpy() writes no ending zero when the source fills the space, so the last byte is set by
	// hand. size must be at least 1.
	strncpy(dst, src, size - 1);
	dst[size - 1] = '\0';
}

} // namespace

// The page and slot start at 0 here and open() leaves them alone, so the journal reopens at the
// last selection.
Journal::Journal(QueenEngine *vm, OSystem *system)
	: _panelMode(PM_NORMAL), _quitMode(QM_LOOP), _currentSavePage(0), _currentSaveSlot(0),
	  _prevJoeX(0), _prevJoeY(0), _panelTextCount(0), _prevZoneNum(0), _system(system), _vm(vm) {
	memset(&_textField, 0, sizeof(_textField));
	memset(_saveDescriptions, 0, sizeof(_saveDescriptions));
	memset(_panelTextY, 0, sizeof(_panelTextY));
}

void Journal::listSaves(Common::String *descriptions, int count) {
	bool marks[QueenEngine::SAVESTATE_MAX_SLOTS];
	char found[QueenEngine::SAVESTATE_MAX_SLOTS][SAVE_DESCRIPTION_SIZE];
	// Both arrays are cleared so that slots which the engine does not fill in count as unused.
	memset(marks, 0, sizeof(marks));
	memset(found, 0, sizeof(found));
	_vm->listSaves(marks, found);
	for (int i = 0; i < count; ++i) {
		char description[SAVE_DESCRIPTION_SIZE + 1];
		// A header's description need not end inside its 32 bytes.
		memcpy(description, found[i], SAVE_DESCRIPTION_SIZE);
		description[SAVE_DESCRIPTION_SIZE] = '\0';
		// An unused slot gets an empty text, which handleYesNoClick() takes to mean that there is
		// nothing to load.
		descriptions[i] = (i < QueenEngine::SAVESTATE_MAX_SLOTS && marks[i]) ? description : "";
	}
}

void Journal::loadGame(int slot) {
	_vm->loadGame((uint16)slot);
}

void Journal::saveGame(int slot, const char *description) {
	_vm->saveGame((uint16)slot, description);
}

void Journal::displayRoomAfterClose() {
	const uint16 room = _vm->logic()->currentRoom();
	if (room < 1 || room > _vm->logic()->numRooms()) {
		warning("Journal: no room %d to go back to", room);
		return;
	}
	// The journal replaced the room's bobs, frames and zones with its own;
	// only a full room display brings them back, with Joe where he stood.
	_vm->logic()->displayRoom(room, RDM_FADE_JOE, 0, 0, false);
}

void Journal::open() {
	Bob *joe = _vm->graphics()->bob(0);
	// Joe's position must be noted before setup() clears the bobs.
	_prevJoeX = joe->x;
	_prevJoeY = joe->y;
	_panelMode = PM_NORMAL;
	_quitMode = QM_LOOP;
	// Without this the first drawPanel() would erase rows remembered from the previous visit.
	_panelTextCount = 0;
	memset(&_textField, 0, sizeof(_textField));
	_textField.x = kTextFieldX;
	_textField.y = kTextFieldY;
	_textField.w = kTextFieldW;
	_textField.h = kTextFieldH;

	memset(_saveDescriptions, 0, sizeof(_saveDescriptions));
	Common::String descriptions[SAVE_SLOT_COUNT];
	listSaves(descriptions, SAVE_SLOT_COUNT);
	for (int i = 0; i < SAVE_SLOT_COUNT; ++i)
		copyText(_saveDescriptions[i], descriptions[i].c_str(), SAVE_DESCRIPTION_SIZE);

	// The whole screen is put together while the palette is faded out, and the fade in comes last.
	setup();
	redraw();
	update();
	_vm->display()->palFadeIn(JOURNAL_ROOM);

	Common::EventManager *eventMan = _system->getEventManager();
	while (_quitMode == QM_LOOP) {
		Common::Event event;
		// The mode is tested before each poll too, so events that follow the closing one stay in
		// the queue.
		while (_quitMode == QM_LOOP && eventMan->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				keyPressed(event.kbd.ascii, event.kbd.keycode);
				break;
			case Common::kEventLeftButtonDown:
				mousePressed(event.mouse.x, event.mouse.y);
				break;
			case Common::kEventWheelUp:
				wheelTurned(-1);
				break;
			case Common::kEventWheelDown:
				wheelTurned(1);
				break;
			case Common::kEventQuit:
				_system->quit();
				// A system whose quit returns would keep the loop going forever.
				_vm->quitGame();
				_quitMode = QM_CONTINUE;
				break;
			default:
				break;
			}
		}
		_system->delayMillis(20);
		_system->updateScreen();
	}

	// Settings are stored on every way out, after loading a game as well.
	_vm->storeSettings();
	_vm->display()->eraseTextRows(0, GAME_SCREEN_HEIGHT - 1);
	_vm->graphics()->cameraBob(0);
	// After a load the mode is QM_RESTORE, and the room and position from before the journal are
	// not put back.
	if (_quitMode == QM_CONTINUE)
		continueGame();
}

void Journal::continueGame() {
	Logic *logic = _vm->logic();
	_vm->display()->fullscreen(false);
	logic->joePos(_prevJoeX, _prevJoeY);
	logic->joeCutFacing(logic->joeFacing());
	logic->oldRoom(logic->currentRoom());
	assert(logic->currentRoom() <= logic->numRooms());
	displayRoomAfterClose();
}

void Journal::setup() {
	Display *display = _vm->display();
	// Fading out first hides the exchange of picture, bobs and frames.
	display->palFadeOut(_vm->logic()->currentRoom());
	// mousePressed() looks up zones with the plain screen x, so the screen must not be scrolled.
	display->horizontalScroll(0);
	display->fullscreen(true);
	_vm->graphics()->clearBobs();
	display->eraseTextRows(0, GAME_SCREEN_HEIGHT - 1);
	_vm->bankMan()->eraseFrames(false);
	display->textCurrentColor(display->getInkColor(INK_JOURNAL));

	Grid *grid = _vm->grid();
	// The journal's zones use the same table as the room's, so the room's objects and areas must
	// go first.
	grid->clear(GS_ROOM);
	// The four buttons are 48 rows apart, like the boxes in drawPanel(): button 2 covers rows 104
	// to 136.
	for (int i = 0; i < 4; ++i)
		grid->setZone(GS_ROOM, ZN_REVIEW_ENTRY + i, 32, 8 + 48 * i, 96, 40 + 48 * i);
	// The sliders cover x 136 to 265, the 130 pixels that handleNormalClick() and
	// drawConfigPanel() reckon with.
	grid->setZone(GS_ROOM, ZN_TEXT_SPEED, 136, 169, 265, 176);
	grid->setZone(GS_ROOM, ZN_SFX_TOGGLE, 197, 155, 231, 164);
	grid->setZone(GS_ROOM, ZN_MUSIC_VOLUME, 136, 182, 265, 189);
	for (int i = 0; i < SAVE_PER_PAGE; ++i)
		grid->setZone(GS_ROOM, ZN_DESC_1 + i, 131, 7 + 13 * i, 290, 18 + 13 * i);
	for (int i = 0; i < NUM_SAVE_PAGES; ++i)
		grid->setZone(GS_ROOM, ZN_PAGE_A + i, 300, 4 + 15 * i, 319, 17 + 15 * i);
	grid->setZone(GS_ROOM, ZN_INFO_BOX, 273, 146, 295, 189);
	grid->setZone(GS_ROOM, ZN_MUSIC_TOGGLE, 109, 181, 135, 190);
	grid->setZone(GS_ROOM, ZN_VOICE_TOGGLE, 134, 155, 168, 164);
	grid->setZone(GS_ROOM, ZN_TEXT_TOGGLE, 109, 168, 135, 177);

	display->loadRoomPicture("journal", JOURNAL_ROOM);

	BankManager *bankMan = _vm->bankMan();
	// Picture and zones are already in place here, so without the frames the journal still opens
	// and takes clicks.
	if (!_vm->resource()->fileExists("journal.BBK")) {
		warning("Journal: no frames in 'journal.BBK'");
		return;
	}
	bankMan->load("journal.BBK", JOURNAL_BANK);
	if (!bankMan->isLoaded(JOURNAL_BANK))
		return;
	for (int f = 1; f <= 20; ++f) {
		// Frames 1 to 20 go behind JOURNAL_FRAMES, the base that showBob() adds again.
		const int frameNum = JOURNAL_FRAMES + f;
		bankMan->unpack(f, frameNum, JOURNAL_BANK);
		BobFrame *bf = bankMan->fetchFrame(frameNum);
		bf->xhotspot = 0;
		// Frame 20 is the info box. Its hotspot lies 200 rows down, which is why drawInfoPanel()
		// gives it a y as large as 221.
		bf->yhotspot = (f == 20) ? 200 : 0;
	}
	// The frames are unpacked by now, so the bank itself is no longer needed.
	bankMan->close(JOURNAL_BANK);
}

void Journal::redraw() {
	drawNormalPanel();
	drawConfigPanel();
	drawSaveDescriptions();
	drawSaveSlot();
}

void Journal::update() {
	_vm->graphics()->update(JOURNAL_ROOM);
	Display *display = _vm->display();
	display->update();
	// posCursor is the width of the text in pixels, so the line sits right behind the last
	// character. For slot 2 it is drawn at y 9 + 26 + 8 = 43.
	if (_textField.enabled) {
		const int16 x = (int16)(_textField.x + _textField.posCursor);
		const int16 y = (int16)(_textField.y + _currentSaveSlot * _textField.h + 8);
		display->drawBox(x, y, x + TEXT_CURSOR_LENGTH - 1, y, display->getInkColor(INK_JOURNAL));
	}
	display->forceFullRefresh();
}

// frameNum counts within the journal's own frames, from 1 to 20.
void Journal::showBob(int bobNum, int16 x, int16 y, int frameNum) {
	Bob *bob = _vm->graphics()->bob(bobNum);
	bob->active = true;
	bob->x = x;
	bob->y = y;
	bob->scale = 100;
	bob->frameNum = (uint16)(JOURNAL_FRAMES + frameNum);
}

void Journal::hideBob(int bobNum) {
	_vm->graphics()->bob(bobNum)->active = false;
}

void Journal::drawSaveDescriptions() {
	Display *display = _vm->display();
	for (int i = 0; i < SAVE_PER_PAGE; ++i) {
		// The index runs over all pages, and the number shown is one higher because players count
		// from 1.
		const int n = _currentSavePage * SAVE_PER_PAGE + i;
		const int y = _textField.y + i * _textField.h;
		char number[12];
		snprintf(number, sizeof(number), "%d", n + 1);
		display->setText(109, y + 1, number, false);
		display->setText(_textField.x, y, _saveDescriptions[n], false);
	}
	// The marker moves 15 rows a page, like the page zones, and every page has its own frame: page
	// 2 uses y 33 and frame 8.
	showBob(BOB_SAVE_PAGE, 300, 3 + _currentSavePage * 15, 6 + _currentSavePage);
}

void Journal::drawSaveSlot() {
	showBob(BOB_SAVE_DESC, 130, 6 + _currentSaveSlot * 13, 17);
}

// Keeps the zone of the button that asked, since handleYesNoClick() needs it to know what a yes
// means.
void Journal::enterYesNoPanelMode(int16 prevZoneNum, int titleNum) {
	_panelMode = PM_YES_NO;
	_prevZoneNum = prevZoneNum;
	drawYesNoPanel(titleNum);
}

void Journal::closeConfirmPanel() {
	_panelMode = PM_NORMAL;
	// Saving is the one question that opens the text field. The typed name is dropped, and
	// redraw() shows the stored description again.
	if (_prevZoneNum == ZN_MAKE_ENTRY)
		closeTextField();
	redraw();
}

void Journal::enterInfoPanelMode() {
	_panelMode = PM_INFO_BOX;
	// Wipes all texts before the box appears; the redraw() in exitInfoPanelMode() brings them
	// back.
	_vm->display()->eraseTextRows(0, GAME_SCREEN_HEIGHT - 1);
	drawInfoPanel();
}

void Journal::exitInfoPanelMode() {
	_vm->display()->eraseTextRows(0, GAME_SCREEN_HEIGHT - 1);
	hideBob(BOB_INFO_BOX);
	redraw();
	_panelMode = PM_NORMAL;
}

// Escape closes the journal in normal mode but just the question in yes/no mode, where it is
// tested before the text field sees the key. The info box ignores keys and waits for a click.
void Journal::keyPressed(uint16 ascii, int keycode) {
	switch (_panelMode) {
	case PM_NORMAL:
		if (ascii == 27)
			_quitMode = QM_CONTINUE;
		break;
	case PM_YES_NO:
		if (ascii == 27)
			closeConfirmPanel();
		else if (_textField.enabled)
			editTextField(ascii, keycode);
		break;
	case PM_INFO_BOX:
		break;
	}
}

void Journal::wheelTurned(int step) {
	// Scrolling stops while a question is open, or the answer would apply to another slot.
	if (_panelMode != PM_NORMAL)
		return;
	// Page and slot are joined into one index so that the wheel can cross pages. With ten saves a
	// page, one step on from page 0, slot 9 is index 10, which is page 1, slot 0.
	const int slot = _currentSavePage * SAVE_PER_PAGE + _currentSaveSlot + step;
	if (slot < 0 || slot >= SAVE_SLOT_COUNT)
		return;
	_currentSavePage = slot / SAVE_PER_PAGE;
	_currentSaveSlot = slot % SAVE_PER_PAGE;
	drawSaveDescriptions();
	drawSaveSlot();
	update();
}

void Journal::handleInfoBoxClick() {
	exitInfoPanelMode();
}

// Acts on the question kept in _prevZoneNum. Clicks outside yes and no leave the question open.
void Journal::handleYesNoClick(int zoneNum) {
	if (zoneNum == ZN_YES) {
		_panelMode = PM_NORMAL;
		const int slot = _currentSavePage * SAVE_PER_PAGE + _currentSaveSlot;
		switch (_prevZoneNum) {
		case ZN_REVIEW_ENTRY:
			// An empty description marks an unused slot, so the question is closed and nothing is
			// loaded.
			if (_saveDescriptions[slot][0]) {
				_vm->graphics()->clearBobs();
				_vm->display()->palFadeOut(JOURNAL_ROOM);
				_vm->sound()->stopSong();
				loadGame(slot);
				_vm->display()->eraseTextRows(0, GAME_SCREEN_HEIGHT - 1);
				_quitMode = QM_RESTORE;
			} else {
				closeConfirmPanel();
			}
			break;
		case ZN_MAKE_ENTRY:
			// A save needs a name; with an empty one the question is closed without saving.
			if (_textField.text[0]) {
				closeTextField();
				makeSave();
				_quitMode = QM_CONTINUE;
			} else {
				closeConfirmPanel();
			}
			break;
		case ZN_GIVEUP:
			// Ends the loop in open() as well, in case quitGame() returns.
			_quitMode = QM_CONTINUE;
			_vm->quitGame();
			break;
		}
	} else if (zoneNum == ZN_NO) {
		closeConfirmPanel();
	}
}

void Journal::handleNormalClick(int zoneNum, int x) {
	Sound *sound = _vm->sound();
	switch (zoneNum) {
	case ZN_REVIEW_ENTRY:
		enterYesNoPanelMode(zoneNum, TXT_REVIEW_ENTRY);
		break;
	case ZN_MAKE_ENTRY:
		// The field starts with the slot's present description, and must be set up before the
		// question appears because typing goes to it in yes/no mode.
		initTextField(_saveDescriptions[_currentSavePage * SAVE_PER_PAGE + _currentSaveSlot]);
		enterYesNoPanelMode(zoneNum, TXT_MAKE_ENTRY);
		break;
	case ZN_CLOSE:
		_quitMode = QM_CONTINUE;
		break;
	case ZN_GIVEUP:
		enterYesNoPanelMode(zoneNum, TXT_GIVE_UP);
		break;
	case ZN_TEXT_SPEED:
		// Turns the pixel into a percentage: x 201 gives 65 * 100 / 130 = 50, and the zone's edges
		// give 0 and 99.
		_vm->talkSpeed((x - 136) * 100 / 130);
		drawConfigPanel();
		break;
	case ZN_SFX_TOGGLE:
		sound->toggleSfx();
		drawConfigPanel();
		break;
	case ZN_MUSIC_VOLUME:
		// The same sum on a scale of 256: x 201 gives 128 and the right edge 254.
		sound->setVolume((x - 136) * 256 / 130);
		drawConfigPanel();
		break;
	case ZN_INFO_BOX:
		enterInfoPanelMode();
		break;
	case ZN_MUSIC_TOGGLE:
		sound->toggleMusic();
		// Tests the state after the toggle, so switching music on starts the last override song
		// again.
		if (sound->musicOn())
			sound->playSong(sound->lastOverride());
		else
			sound->stopSong();
		drawConfigPanel();
		break;
	case ZN_VOICE_TOGGLE:
		sound->toggleSpeech();
		drawConfigPanel();
		break;
	case ZN_TEXT_TOGGLE:
		_vm->subtitles(!_vm->subtitles());
		drawConfigPanel();
		break;
	default:
		// The zone numbers of the rows, and those of the pages, must stay consecutive, because
		// setup() makes them by adding an index and this takes it off again.
		if (zoneNum >= ZN_DESC_1 && zoneNum <= ZN_DESC_10) {
			_currentSaveSlot = zoneNum - ZN_DESC_1;
			drawSaveSlot();
		} else if (zoneNum >= ZN_PAGE_A && zoneNum <= ZN_PAGE_J) {
			_currentSavePage = zoneNum - ZN_PAGE_A;
			drawSaveDescriptions();
		}
		break;
	}
}

void Journal::mousePressed(int x, int y) {
	const int zoneNum = _vm->grid()->findZoneForPos(GS_ROOM, (uint16)x, (uint16)y);
	switch (_panelMode) {
	// Any click closes the info box, whatever zone it hits.
	case PM_INFO_BOX:
		handleInfoBoxClick();
		break;
	case PM_YES_NO:
		handleYesNoClick(zoneNum);
		break;
	case PM_NORMAL:
		handleNormalClick(zoneNum, x);
		break;
	}
	update();
}

// Erases the rows that drawPanelText() noted, which are the labels of the panel drawn last.
void Journal::clearPanelTexts() {
	for (int i = 0; i < _panelTextCount; ++i)
		_vm->display()->eraseTextRows(_panelTextY[i], _panelTextY[i]);
}

// Splits the text at its first space and calls itself for both halves, 5 rows up and 5 down, until
// single words are left. At y 20 two words land on rows 15 and 25; with three, the first is on 15
// and the others on 20 and 30.
void Journal::drawPanelText(int y, const char *text) {
	debug(7, "Journal::drawPanelText(%d, '%s')", y, text);
	char s[MAX_PANEL_TEXT_LENGTH + 1];
	// Works on a copy because the split writes a zero over the space. Longer texts are cut to
	// MAX_PANEL_TEXT_LENGTH.
	copyText(s, text, sizeof(s));
	char *p = strchr(s, ' ');
	if (!p) {
		Display *display = _vm->display();
		// A text wider than the column starts at its left edge.
		const int x = MAX((128 - (int)display->textWidth(s)) / 2, 0);
		// Centred in a column of 128 pixels: a word 50 wide starts at x 39.
		display->setText((uint16)x, (uint16)y, s, false);
		assert(_panelTextCount < MAX_PANEL_TEXTS);
		// Each word drawn takes one entry, so a panel's labels together may have at most
		// MAX_PANEL_TEXTS words.
		_panelTextY[_panelTextCount++] = y;
	} else {
		// Hebrew puts the second half of a split text first.
		*p++ = '\0';
		if (_vm->resource()->getLanguage() == Common::HB_ISR) {
			drawPanelText(y - 5, p);
			drawPanelText(y + 5, s);
		} else {
			drawPanelText(y - 5, s);
			drawPanelText(y + 5, p);
		}
	}
}

void Journal::drawCheckBox(bool active, int bobNum, int16 x, int16 y, int frameNum) {
	if (active)
		showBob(bobNum, x, y, frameNum);
	else
		hideBob(bobNum);
}

// The reverse of the click sums in handleNormalClick(): a talk speed of 50 moves the knob 50 * 130
// / 100 = 65 pixels, to x 201.
void Journal::drawSlideBar(int value, int hi, int lo, int bobNum, int16 x, int16 y, int frameNum) {
	showBob(bobNum, (int16)(x + value * hi / lo), y, frameNum);
}

void Journal::drawPanel(const int *frames, const int *titles, int n) {
	// The old rows are erased before the count is reset, since the count says how many there are.
	clearPanelTexts();
	_panelTextCount = 0;
	int bobNum = BOB_LEFT_RECT_1;
	int y = 8;
	for (int i = 0; i < n; ++i) {
		// Boxes start at rows 8, 56, 104 and 152 and take consecutive bobs, so the BOB_LEFT_RECT
		// numbers must follow one another.
		showBob(bobNum, 32, (int16)y, frames[i]);
		drawPanelText(y + 12, _vm->logic()->joeResponseText(titles[i]).c_str());
		y += 48;
		++bobNum;
	}
}

void Journal::drawNormalPanel() {
	static const int frames[] = { 1, 2, 1, 3 };
	static const int titles[] = { TXT_REVIEW_ENTRY, TXT_MAKE_ENTRY, TXT_CLOSE, TXT_GIVE_UP };
	drawPanel(frames, titles, 4);
}

// The question takes the first box, yes and no the next two. The fourth box and the settings' bobs
// are hidden until redraw() sets them again.
void Journal::drawYesNoPanel(int titleNum) {
	const int frames[] = { 5, 1, 2 };
	const int titles[] = { titleNum, TXT_YES, TXT_NO };
	drawPanel(frames, titles, 3);
	static const int hidden[] = { BOB_LEFT_RECT_4, BOB_TALK_SPEED, BOB_SFX_TOGGLE, BOB_MUSIC_VOLUME,
	                              BOB_SPEECH_TOGGLE, BOB_TEXT_TOGGLE, BOB_MUSIC_TOGGLE };
	for (int i = 0; i < ARRAYSIZE(hidden); ++i)
		hideBob(hidden[i]);
}

void Journal::drawConfigPanel() {
	// Runs first, so that the bars and boxes below show the settings as it leaves them.
	_vm->normaliseSettings();
	Sound *sound = _vm->sound();
	drawSlideBar(_vm->talkSpeed(), 130, 100, BOB_TALK_SPEED, 136, 164, 18);
	drawSlideBar(sound->getVolume(), 130, 256, BOB_MUSIC_VOLUME, 136, 177, 19);
	drawCheckBox(sound->sfxOn(), BOB_SFX_TOGGLE, 221, 155, 16);
	drawCheckBox(sound->speechOn(), BOB_SPEECH_TOGGLE, 158, 155, 16);
	drawCheckBox(_vm->subtitles(), BOB_TEXT_TOGGLE, 125, 167, 16);
	drawCheckBox(sound->musicOn(), BOB_MUSIC_TOGGLE, 125, 181, 16);
}

void Journal::drawInfoPanel() {
	showBob(BOB_INFO_BOX, 72, 221, 20);
	// The first character of the version string gives the platform, the second the language and
	// the next three the number. An unknown platform or language letter leaves its line blank.
	const char *ver = _vm->resource()->getJASVersion();
	Display *display = _vm->display();
	switch (ver[0]) {
	case 'P':
		display->placeCentredText(132, "PC Hard Drive", false);
		break;
	case 'C':
		display->placeCentredText(132, "PC CD-ROM", false);
		break;
	case 'a':
		display->placeCentredText(132, "Amiga A500/600", false);
		break;
	default:
		break;
	}
	switch (ver[1]) {
	case 'E':
		display->placeCentredText(144, "English", false);
		break;
	case 'F':
		// The literal is split because a hex escape takes in all hex digits that follow, and the a
		// would count as one.
		display->placeCentredText(144, "Fran\x87" "ais", false);
		break;
	case 'G':
		display->placeCentredText(144, "Deutsch", false);
		break;
	case 'H':
		display->placeCentredText(144, "Hebrew", false);
		break;
	case 'I':
		display->placeCentredText(144, "Italiano", false);
		break;
	case 'S':
		display->placeCentredText(144, "Espa\xa4" "ol", false);
		break;
	default:
		break;
	}
	// Eight characters of text, four of version and the ending zero fill this exactly.
	char versionId[13];
	snprintf(versionId, sizeof(versionId), "Version %c.%c%c", ver[2], ver[3], ver[4]);
	display->placeCentredText(156, versionId, false);
}

void Journal::initTextField(const char *desc) {
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
	_textField.enabled = true;
	// The cursor starts behind the last character, and editing happens at that end.
	_textField.posCursor = _vm->display()->textWidth(desc);
	_textField.textCharsCount = strlen(desc);
	memset(_textField.text, 0, sizeof(_textField.text));
	copyText(_textField.text, desc, sizeof(_textField.text));
}

void Journal::editTextField(uint16 ascii, int keycode) {
	bool dirty = false;
	switch (ascii) {
	case 8:
		if (_textField.textCharsCount > 0) {
			--_textField.textCharsCount;
			_textField.text[_textField.textCharsCount] = '\0';
			dirty = true;
		}
		break;
	case 10:
	case 13:
		// Enter does the same as a click on yes, except that an empty name keeps the question
		// open.
		if (_textField.text[0]) {
			closeTextField();
			makeSave();
			_quitMode = QM_CONTINUE;
		}
		break;
	default:
		// Takes printable characters while the count is below 31, so the last one goes to index 30
		// and the ending zero to index 31. The width tested is that of the text before the new
		// character.
		if (ascii >= 32 && ascii < 256 && ascii != 127 &&
		    _textField.textCharsCount < kTextFieldMaxChars + 1 &&
		    _vm->display()->textWidth(_textField.text) < _textField.w) {
			_textField.text[_textField.textCharsCount] = (char)ascii;
			++_textField.textCharsCount;
			_textField.text[_textField.textCharsCount] = '\0';
			dirty = true;
		}
		break;
	}
	// Redraws when the text has changed. The cursor position must be measured before update()
	// draws the cursor.
	if (dirty) {
		_vm->display()->setText(_textField.x, _textField.y + _currentSaveSlot * _textField.h, _textField.text, false);
		_textField.posCursor = _vm->display()->textWidth(_textField.text);
		update();
	}
}

// Undoes the keyboard request of initTextField(). The text itself stays, as callers run makeSave()
// afterwards.
void Journal::closeTextField() {
	_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
	_textField.enabled = false;
}

// _saveDescriptions is not changed here; the next open() reads the list anew.
void Journal::makeSave() {
	const int slot = _currentSavePage * SAVE_PER_PAGE + _currentSaveSlot;
	saveGame(slot, _textField.text);
}

} // End of namespace Queen
