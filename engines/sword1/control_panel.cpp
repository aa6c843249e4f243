/*
 * Runs the game's option panels and the disc prompt as modal loops that draw into one 8-bit buffer
 * and copy the changed rectangles to the screen. runPanelLoop builds a screen, lets pumpEvents
 * gather input for a short pass, and hands it to takeClicks, which turns keys, clicks and wheel
 * turns into button ids for onButton. The id that comes back selects the next screen, and 0 keeps
 * the current one. Buffer, fonts and strings exist only between openPanel and closePanel, so
 * drawing has to happen between those calls. Buttons and text share the buffer, so redrawing a
 * button wipes the text on it.
 */
#include "engines/sword1/control.h"

#include "common/debug.h"
#include "common/events.h"
#include "common/file.h"
#include "common/system.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/music.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sound.h"
#include "engines/sword1/sword1.h"

#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

// Panel graphics and fonts (mapped through the resource manager's list).
enum PanelResource : uint32 {
	SR_FONT = 0x04050000,
	SR_BUTTON = 0x04050001,
	SR_REDFONT = 0x04050002,
	SR_PALETTE = 0x04050003,
	// buildMainScreen adds a language number from 0 to 4 to this id, so the ids up to 0x04050008
	// have to stay the panels of those languages, in language order.
	SR_PANEL_ENGLISH = 0x04050004,
	SR_TEXT_BUTTON = 0x0405000A,
	SR_CONFIRM = 0x0405000E,
	SR_VOLUME = 0x0405000F,
	SR_VLIGHT = 0x04050010,
	SR_VKNOB = 0x04050011,
	SR_WINDOW = 0x04050012,
	// The four slab ids are consecutive: kSlotButtons reaches them as SR_SLAB1 plus 0 to 3, and
	// isSlotButton recognises a slot by this id range alone.
	SR_SLAB1 = 0x04050013,
	SR_SLAB4 = 0x04050016,
	SR_BUTUF = 0x04050017,
	SR_DEATHPANEL = 0x0405001B,
	CZECH_SR_FONT = 0x04000005,
	CZECH_SR_REDFONT = 0x04000006
};

// This is both the language number that switches to the Czech fonts and the row of the Czech texts
// in kPanelStrings, so the two must move together.
const uint8 kCzech = 5;
// Languages with a main panel of their own; the others take the first.
const uint8 kPanelLanguages = 5;
// Bit 7 of printText's mode picks the red font, while the low seven bits hold a TextAlign value,
// so both travel in one byte.
const uint8 kRedFont = 0x80;
enum TextAlign { TEXT_LEFT = 0, TEXT_CENTER = 1, TEXT_RIGHT_ALIGN = 2 };
const uint16 kTextRows = 28;
// Characters overlap their neighbours by this many columns.
const int kCharOverlap = 3;
// Each pass of a panel lasts at least this long, which also sets the pace of the cursor blink and
// of a held volume knob.
const uint32 kPanelPassMs = 83;
const int32 kPanelTune = 61;
// Both count passes: the cursor appears at tick 7 (about 580 ms) and goes at tick 14 (about 1160
// ms), where the count starts again.
const uint8 kCursorShowTick = 7, kCursorHideTick = 14;

// These values index the columns of kPanelStrings, so a new string needs the same position here
// and in each language's row.
enum PanelString {
	STR_PAUSED, STR_INSERT_CD_A, STR_INSERT_CD_B, STR_INCORRECT_CD, STR_SAVE, STR_RESTORE, STR_RESTART, STR_START,
	STR_QUIT, STR_SPEED, STR_VOLUME, STR_TEXT, STR_DONE, STR_OK, STR_CANCEL, STR_MUSIC, STR_SPEECH, STR_FX,
	STR_THE_END, STR_DRIVE_FULL
};

// The panel's texts per language, in the fonts' encoding (ISO 8859-1, code
// page 852 for Czech).
const char kPanelStrings[PANEL_LANGUAGES][PANEL_STRING_COUNT][43] = {
	{ "PAUSED", "PLEASE INSERT CD-", "THEN PRESS A KEY", "INCORRECT CD", "Save", "Restore", "Restart", "Start", "Quit",
	  "Speed", "Volume", "Text", "Done", "OK", "Cancel", "Music", "Speech", "Fx", "The End", "DRIVE FULL!" },
	{ "PAUSE", "INS\xC9REZ LE CD-", "ET APPUYES SUR UNE TOUCHE", "CD INCORRECT", "Sauvegarder", "Recharger",
	  "Recommencer", "Commencer", "Quitter", "Vitesse", "Volume", "Texte", "Termin\xE9", "OK", "Annuler", "Musique",
	  "Voix", "Fx", "Fin", "DISQUE PLEIN!" },
	{ "PAUSE", "BITTE LEGEN SIE CD-", "EIN UND DR\xDC CKEN SIE EINE BELIEBIGE TASTE", "FALSCHE CD", "Speichern", "Laden",
	  "Neues Spiel", "Start", "Beenden", "Geschwindigkeit", "Lautst\xE4rke", "Text", "Fertig", "OK", "Abbrechen", "Musik",
	  "Sprache", "Fx", "Ende", "DRIVE FULL!" },
	{ "PAUSA", "INSERITE IL CD-", "E PREMETE UN TASTO", "CD ERRATO", "Salva", "Ripristina", "Ricomincia", "Inizio", "Esci",
	  "Velocit\xE0", "Volume", "Testo", "Fatto", "OK", "Annula", "Musica", "Parlato", "Fx", "Fine", "DISCO PIENO!" },
	{ "PAUSA", "POR FAVOR INTRODUCE EL CD-", "Y PULSA UNA TECLA", "CD INCORRECTO", "Guardar", "Recuperar", "Reiniciar",
	  "Empezar", "Abandonar", "Velocidad", "Volumen", "Texto", "Hecho", "OK", "Cancelar", "M\xFAsica", "Di\xE1logo", "Fx",
	  "Fin", "DISCO LLENO" },
	{ "\xAC" "AS SE ZASTAVIL", "VLO\xA6TE DO MECHANIKY CD DISK", "PAK STISKN\xB7TE LIBOVOLNOU KL\xB5VESU",
	  "TO NEBUDE TO SPR\xB5VN\x90 CD", "Ulo\xA7it pozici", "Nahr\xA0t pozici", "Za\x9F\xA1t znovu", "Start",
	  "Ukon\x9Fit hru", "Rychlost", "Hlasitost", "Titulky", "Souhlas\xA1m", "Ano", "Ne", "Hudba", "Mluven, slovo", "Zvuky",
	  "Konec", "Disk pln\xEC" },
	{ "PAUSA", "FAVOR INSERIR CD", "E DIGITAR UMA TECLA", "CD INCORRETO", "Salvar", "Restaurar", "Reiniciar", "Iniciar",
	  "Sair", "Velocidade", "Volume", "Texto", "Feito", "OK", "Cancelar", "M\xFAsica", "Voz", "Efeitos", "Fim",
	  "UNIDADE CHEIA!" }
};

// One row describes a button for createButton. A position of (0, 0) would be taken as a request to
// centre the graphic.
struct ButtonDef {
	uint16 x, y;
	uint32 resId;
	// The id is what a click passes to onButton, and 0 means the click does nothing there. The
	// flag names the key that triggers the button without the mouse, or KEY_NONE.
	uint8 id, flag;
};

// Escape quits and Enter is Done here. The text button is a toggle that is looked up by its id
// after creation, so its place in the table is free.
const ButtonDef kMainButtons[] = {
	{ 145, 228, SR_BUTTON, BUTTON_SAVE_PANEL, KEY_NONE },    { 145, 264, SR_BUTTON, BUTTON_RESTORE_PANEL, KEY_NONE },
	{ 145, 300, SR_BUTTON, BUTTON_RESTART, KEY_NONE },       { 145, 336, SR_BUTTON, BUTTON_QUIT, KEY_ESCAPE },
	{ 475, 228, SR_BUTTON, BUTTON_VOLUME_PANEL, KEY_NONE },  { 475, 264, SR_TEXT_BUTTON, BUTTON_TEXT, KEY_NONE },
	{ 475, 372, SR_BUTTON, BUTTON_DONE, KEY_ENTER }
};

// Used for each panel mode other than PANEL_NORMAL. There is no Done button, and Enter restarts or
// starts the game.
const ButtonDef kDeathButtons[] = {
	{ 250, 264, SR_BUTTON, BUTTON_RESTORE_PANEL, KEY_NONE },
	{ 250, 300, SR_BUTTON, BUTTON_RESTART, KEY_ENTER },
	{ 250, 336, SR_BUTTON, BUTTON_QUIT, KEY_ESCAPE }
};

// The eight slabs must come first and from top to bottom, because drawSlotNames takes the button
// index as the row of the list. Their ids 15 to 22 must run in step with BUTTON_SAVE_SELECT1
// onwards, because pickSlot gets the row by subtraction.
const ButtonDef kSlotButtons[] = {
	{ 114, 72, SR_SLAB1, 15, KEY_NONE },       { 114, 108, SR_SLAB1 + 1, 16, KEY_NONE },
	{ 114, 144, SR_SLAB1 + 2, 17, KEY_NONE },  { 114, 180, SR_SLAB1 + 3, 18, KEY_NONE },
	{ 114, 216, SR_SLAB1, 19, KEY_NONE },      { 114, 252, SR_SLAB1 + 1, 20, KEY_NONE },
	{ 114, 288, SR_SLAB1 + 2, 21, KEY_NONE },  { 114, 324, SR_SLAB1 + 3, 22, KEY_NONE },
	{ 516, 65, SR_BUTUF, BUTTON_SCROLL_UP_FAST, KEY_NONE },
	{ 516, 85, SR_BUTUF + 1, BUTTON_SCROLL_UP_SLOW, KEY_NONE },
	{ 516, 329, SR_BUTUF + 2, BUTTON_SCROLL_DOWN_SLOW, KEY_NONE },
	{ 516, 350, SR_BUTUF + 3, BUTTON_SCROLL_DOWN_FAST, KEY_NONE },
	{ 125, 378, SR_BUTTON, BUTTON_SAVE_RESTORE_OKAY, KEY_ENTER },
	{ 462, 378, SR_BUTTON, BUTTON_SAVE_CANCEL, KEY_ESCAPE }
};

// The closing button must stay at index 0, the only one takeClicks tests with the mouse on this
// screen. The knobs carry id 0 and are served by onVolumeKnob instead.
const ButtonDef kVolumeButtons[] = {
	{ 478, 378, SR_BUTTON, BUTTON_MAIN_PANEL, KEY_ENTER },
	{ 138, 135, SR_VKNOB, 0, KEY_NONE },
	{ 273, 135, SR_VKNOB, 0, KEY_NONE },
	{ 404, 135, SR_VKNOB, 0, KEY_NONE }
};

// The knobs' button slots in the volume panel: music, speech, effects.
const int kKnobCount = 3;
// Added to a knob's zero-based number, this gives its index both in kVolumeButtons and in
// _buttons, so the knobs have to stay next to each other.
const int kFirstKnobButton = 1;

// How a knob's zone moves the (left, right) channels.
const int8 kKnobZoneSteps[9][2] = {
	{ 0, 0 }, { 8, 8 }, { 0, 8 }, { -8, 8 }, { 0, -8 }, { -8, -8 }, { -8, 0 }, { 8, -8 }, { 8, 0 }
};
// Distances in pixels: the centre lies 48 right of and below the knob's corner, and only a ring 8
// to 42 from it reacts. Offsets of up to 8 along an axis count as straight on the other axis.
const int kKnobCentre = 48, kKnobInner = 8, kKnobOuter = 42, kKnobDead = 8;

// The characters a save name takes from the keyboard (ISO 8859-1).
const char kNameExtraChars[] = "\xE9\xE8\xE1\xE0\xFA\xF9\xE4\xF6\xFC\xC4\xD6\xDC\xDF,.:-()?! \"'";

// Decides which keys onSaveNameKey may append. Control codes such as Enter (13) and Escape (27)
// fail, so they can reach that method without changing the name.
bool isNameChar(uint8 key) {
	if ((key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9'))
		return true;
	// strchr also finds the terminating zero, so without the first test a key of 0 would pass as a
	// name character.
	return key != 0 && strchr(kNameExtraChars, (char)key) != 0;
}

// The sum is made in int so that it cannot wrap in a byte: 250 + 8 gives 255 rather than 2, and 5
// - 8 gives 0.
void clampedAdd(uint8 &value, int delta) {
	const int v = value + delta;
	value = (uint8)(v < 0 ? 0 : v > 255 ? 255 : v);
}

// Copies a frame over the buffer at (x, y), colour 0 transparent, clipped
// to the panel.
void blitFrame(const byte *src, uint16 width, uint16 height, byte *dst, int x, int y) {
	for (int row = 0; row < height; row++) {
		const int dy = y + row;
		if (dy < 0 || dy >= PANEL_HEIGHT)
			continue;
		for (int col = 0; col < width; col++) {
			const int dx = x + col;
			const byte c = src[row * width + col];
			if (c && dx >= 0 && dx < PANEL_WIDTH)
				dst[dy * PANEL_WIDTH + dx] = c;
		}
	}
}

// Copies a rectangle of the panel's buffer to the screen, clipped.
void copyPanelRect(OSystem *system, const byte *buf, int x, int y, int width, int height) {
	// Cutting the left edge has to shorten the width as well: x = -5 with width 20 becomes x = 0
	// with width 15. The same goes for the top edge.
	if (x < 0) {
		width += x;
		x = 0;
	}
	if (y < 0) {
		height += y;
		y = 0;
	}
	if (x + width > PANEL_WIDTH)
		width = PANEL_WIDTH - x;
	if (y + height > PANEL_HEIGHT)
		height = PANEL_HEIGHT - y;
	if (width > 0 && height > 0)
		system->copyRectToScreen(buf + y * PANEL_WIDTH + x, PANEL_WIDTH, x, y, width, height);
}

} // End of anonymous namespace

// Finds a frame's pixels inside a loaded resource and reports its size. On failure it returns 0
// with width and height 0, so callers test the pointer and skip the drawing. The pointer leads
// into the resource's own memory, so the resource has to stay loaded while it is used.
const byte *panelFramePixels(ResMan *resMan, uint32 resId, void *resData, uint32 frameNo, uint16 &width,
                             uint16 &height) {
	width = height = 0;
	const char *failure;
	const FrameHeader *frame = resMan->findFrame(resData, frameNo, failure);
	if (!frame) {
		warning("Panel graphic %08X has no frame %d", resId, frameNo);
		return 0;
	}
	// Counts the bytes from behind the frame header to the end of the resource. A frame whose
	// width times height is larger is refused, because blitFrame would read past the data.
	const uint32 available = resMan->resourceLength(resId) - (uint32)((const byte *)frame - (const byte *)resData) -
	                         FRAME_HEADER_SIZE;
	width = resMan->frameWidth(frame);
	height = resMan->frameHeight(frame);
	if ((uint32)width * height > available) {
		warning("Panel graphic %08X: frame %d is larger than its resource", resId, frameNo);
		width = height = 0;
		return 0;
	}
	return (const byte *)frame + FRAME_HEADER_SIZE;
}

// --- Buttons ---------------------------------------------------------------

ControlButton::ControlButton(uint16 x, uint16 y, uint32 resId, uint8 id, uint8 flag, ResMan *pResMan, byte *screenBuf,
                             OSystem *system)
	: _id(id), _flag(flag), _frameIdx(0), _x(x), _y(y), _width(0), _height(0), _resId(resId), _resMan(pResMan),
	  _dstBuf(screenBuf), _system(system) {
	// The resource is held from here until the destructor releases it, which lets draw fetch it
	// again without a further acquire.
	void *data = _resMan->acquireData(_resId);
	// Frame 0 sets the size for hit tests and screen copies, whichever frame is shown later. If it
	// cannot be read, the size is 0 by 0.
	panelFramePixels(_resMan, _resId, data, 0, _width, _height);
	// (0, 0) stands for "centre on the panel", which is how drawCentredPanel places its
	// backgrounds. The size must already be known here.
	if (_x == 0 && _y == 0) {
		_x = (uint16)((PANEL_WIDTH - _width) / 2);
		_y = (uint16)((PANEL_HEIGHT - _height) / 2);
	}
}

ControlButton::~ControlButton() {
	_resMan->release(_resId);
}

// Blits the current frame into the shared buffer and copies the button's rectangle to the screen.
// Transparent pixels keep what the buffer held before, and any label inside the rectangle has to
// be printed again by the caller.
void ControlButton::draw() {
	uint16 width, height;
	const byte *pixels = panelFramePixels(_resMan, _resId, _resMan->fetchRes(_resId), _frameIdx, width, height);
	if (pixels)
		blitFrame(pixels, width, height, _dstBuf, _x, _y);
	copyPanelRect(_system, _dstBuf, _x, _y, _width, _height);
}

// The value is a frame number rather than a yes or no: plain buttons use 0 and 1, while the volume
// knobs use 0 to 8 for the direction pushed.
void ControlButton::setPressed(uint8 frame) {
	_frameIdx = frame;
	draw();
}

// Both edges count as inside, so the area is one pixel wider and higher than the graphic.
bool ControlButton::hitTest(uint16 mouseX, uint16 mouseY) const {
	return mouseX >= _x && mouseX <= _x + _width && mouseY >= _y && mouseY <= _y + _height;
}

bool ControlButton::isSlotButton() const {
	return _resId >= SR_SLAB1 && _resId <= SR_SLAB4;
}

// --- The panel's loop --------------------------------------------------------

void Control::createButton(uint16 x, uint16 y, uint32 resId, uint8 id, uint8 flag) {
	// A full table drops the button silently, so code that relies on fixed indices has to check
	// _numButtons, as onVolumeKnob does.
	if (_numButtons >= PANEL_MAX_BUTTONS)
		return;
	ControlButton *button = new ControlButton(x, y, resId, id, flag, _resMan, _screenBuf, _system);
	button->draw();
	_buttons[_numButtons++] = button;
}

// Also forgets the pressed button, since _selectedButton is an index into the list that has just
// been emptied.
void Control::destroyButtons() {
	for (uint8 i = 0; i < _numButtons; i++)
		delete _buttons[i];
	_numButtons = 0;
	_selectedButton = NO_SLOT;
}

// The temporary button only serves to place and draw the graphic. Its pixels stay in the buffer
// after the object has released the resource.
void Control::drawCentredPanel(uint32 resId) {
	ControlButton panel(0, 0, resId, 0, KEY_NONE, _resMan, _screenBuf, _system);
	panel.draw();
}

void Control::showWholeBuffer() {
	_system->copyRectToScreen(_screenBuf, PANEL_WIDTH, 0, 0, PANEL_WIDTH, PANEL_HEIGHT);
	_system->updateScreen();
}

// Allocates the black buffer, holds both fonts and sets the panel's palette. closePanel undoes the
// buffer and the fonts, so each call needs its counterpart.
void Control::openPanel() {
	_screenBuf = (byte *)calloc(PANEL_WIDTH * PANEL_HEIGHT, 1);
	showWholeBuffer();
	// Czech texts are in code page 852 and the others in ISO 8859-1, so the font has to match the
	// encoding of the strings.
	const bool czech = SwordEngine::_state.language == kCzech;
	_fontId = czech ? CZECH_SR_FONT : SR_FONT;
	_redFontId = czech ? CZECH_SR_REDFONT : SR_REDFONT;
	_font = _resMan->acquireData(_fontId);
	_redFont = _resMan->acquireData(_redFontId);

	const byte *pal = (const byte *)_resMan->acquireData(SR_PALETTE);
	const uint32 colours = _resMan->resourceLength(SR_PALETTE) / 3;
	byte palette[256 * 4];
	memset(palette, 0, sizeof(palette));
	// Entry 0 is skipped and stays black, which is also the colour of the cleared buffer. Entries
	// the resource does not supply stay black too.
	for (uint32 c = 1; c < 256 && c < colours; c++) {
		// Stored components have six bits, so shifting by two brings them to the eight-bit range:
		// 63 becomes 252.
		palette[c * 4] = (byte)(pal[c * 3] << 2);
		palette[c * 4 + 1] = (byte)(pal[c * 3 + 1] << 2);
		palette[c * 4 + 2] = (byte)(pal[c * 3 + 2] << 2);
	}
	if (colours < 256)
		warning("The panel palette holds %d colours, not 256", colours);
	_resMan->release(SR_PALETTE);
	_system->setPalette(palette, 0, 256);
}

void Control::closePanel() {
	// The buttons hold plain pointers to _screenBuf, so they go before the buffer is freed.
	destroyButtons();
	_resMan->release(_fontId);
	_resMan->release(_redFontId);
	_font = _redFont = 0;
	// The screen is blanked through the buffer while it still exists. Setting the pointer to 0
	// afterwards is what drawSlotNames tests before it draws.
	memset(_screenBuf, 0, PANEL_WIDTH * PANEL_HEIGHT);
	showWholeBuffer();
	free(_screenBuf);
	_screenBuf = 0;
}

// Shows the main panel first and stays in the loop until Done, a restart, a restore or a request
// to quit. Returns the _panelResult bits, which stay PANEL_RESULT_NONE when the player just leaves
// or quits.
int Control::runPanelLoop() {
	// A language number without a row of its own falls back to row 0, the English texts.
	_lStrings = kPanelStrings[SwordEngine::_state.language < PANEL_LANGUAGES ? SwordEngine::_state.language : 0];
	openPanel();
	if (_sound)
		_sound->closeRoom();
	if (_mouse)
		_mouse->panelActive(true);
	if (_music)
		_music->startMusic(kPanelTune, 1);

	_panelResult = PANEL_RESULT_NONE;
	_keyPressed = 0;
	_mouseState = 0;
	_mouseDown = false;
	_cursorVisible = false;
	_cursorTick = 0;
	// mode is the screen on display, and newMode is non-zero only when a screen has to be built.
	// Starting with BUTTON_MAIN_PANEL makes the first pass build the main screen.
	uint8 mode = 0, newMode = BUTTON_MAIN_PANEL;
	do {
		bool fullRefresh = false;
		if (newMode) {
			mode = newMode;
			fullRefresh = true;
			// The old buttons and pixels must be gone before the builders run, because
			// createButton appends to the list and graphics are drawn transparently over the
			// buffer.
			destroyButtons();
			memset(_screenBuf, 0, PANEL_WIDTH * PANEL_HEIGHT);
			if (mode != BUTTON_SAVE_PANEL)
				_cursorVisible = false;
		}
		switch (newMode) {
		case BUTTON_MAIN_PANEL: buildMainScreen(); break;
		case BUTTON_SAVE_PANEL: buildSlotScreen(true); break;
		case BUTTON_RESTORE_PANEL: buildSlotScreen(false); break;
		case BUTTON_VOLUME_PANEL: buildVolumeScreen(); break;
		default: break;
		}
		// Cleared so that the next pass keeps the screen, unless takeClicks below asks for another
		// one.
		newMode = 0;
		// Name editing is active only while a slot is selected on the save screen. The on-screen
		// keyboard is asked for only during that time.
		if (mode == BUTTON_SAVE_PANEL && _selectedSavegame < MAX_SAVE_SLOTS) {
			_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, true);
			bool redraw = false;
			if (++_cursorTick == kCursorShowTick) {
				_cursorVisible = true;
				redraw = true;
			} else if (_cursorTick == kCursorHideTick) {
				_cursorVisible = false;
				_cursorTick = 0;
				redraw = true;
			}
			// The key comes from the previous pass, after takeClicks has seen it. onSaveNameKey
			// redraws the names itself, so a cursor change in the same pass is not lost.
			if (_keyPressed)
				onSaveNameKey(_keyPressed);
			else if (redraw)
				drawSlotNames();
		} else if (mode == BUTTON_SAVE_PANEL) {
			_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
		}
		if (fullRefresh)
			showWholeBuffer();
		// Input is read after drawing, and takeClicks must follow directly, since the next call to
		// pumpEvents clears the key and the mouse bits.
		pumpEvents(kPanelPassMs);
		newMode = takeClicks(mode);
	} while (newMode != BUTTON_DONE && _panelResult == PANEL_RESULT_NONE && !SwordEngine::_state.mustQuit);

	closePanel();
	if (_mouse)
		_mouse->panelActive(false);
	// Replaces the panel's tune with the one the script variable names at this moment, which a
	// restore may have changed.
	if (_music)
		_music->startMusic((int32)Logic::_scriptVars[SV_MUSIC_TUNE], 1);
	return _panelResult;
}

// Collects input for about ms milliseconds and keeps the screen updated. The loop runs at least
// once and does not end early on a key, only on a request to quit. Of several keys in one pass the
// last one counts, while mouse bits add up.
void Control::pumpEvents(uint32 ms) {
	_keyPressed = 0;
	_mouseState = 0;
	const uint32 endTime = _system->getMillis() + ms;
	Common::EventManager *events = _system->getEventManager();
	do {
		Common::Event event;
		while (events->pollEvent(event)) {
			switch (event.type) {
			case Common::kEventKeyDown:
				// Backspace is set to 8 by its key code, the value onSaveNameKey tests for. Other
				// keys keep the low byte of their character, so keys without one leave 0, meaning
				// no key.
				_keyPressed = event.kbd.keycode == Common::KEYCODE_BACKSPACE ? 8 : (uint8)(event.kbd.ascii & 0xFF);
				break;
			case Common::kEventMouseMove:
				_mouseX = (uint16)event.mouse.x;
				_mouseY = (uint16)event.mouse.y;
				break;
			case Common::kEventLeftButtonDown:
				// _mouseDown outlives the pass so that a held knob keeps turning, whereas the bits
				// in _mouseState report only what happened during this pass.
				_mouseDown = true;
				_mouseState |= PANEL_LEFT_DOWN;
				_mouseX = (uint16)event.mouse.x;
				_mouseY = (uint16)event.mouse.y;
				break;
			case Common::kEventLeftButtonUp:
				_mouseDown = false;
				_mouseState |= PANEL_LEFT_UP;
				break;
			case Common::kEventWheelUp:
				_mouseDown = false;
				_mouseState |= PANEL_WHEEL_UP;
				break;
			case Common::kEventWheelDown:
				_mouseDown = false;
				_mouseState |= PANEL_WHEEL_DOWN;
				break;
			case Common::kEventQuit:
				SwordEngine::_state.mustQuit = true;
				break;
			default:
				break;
			}
		}
		_system->updateScreen();
		_system->delayMillis(10);
	} while (_system->getMillis() < endTime && !SwordEngine::_state.mustQuit);
}

// Turns the input of one pass into a button action and returns the screen to build next, or 0.
// Keys come first, then press, release and wheel. A button acts on release, and only if the
// pointer is still over it.
uint8 Control::takeClicks(uint8 mode) {
	uint8 checkButtons = _numButtons;
	if (mode == BUTTON_VOLUME_PANEL) {
		onVolumeKnob();
		// On the volume screen only the button at index 0 takes clicks here, since onVolumeKnob
		// has already dealt with the knobs.
		checkButtons = _numButtons ? 1 : 0;
	}
	const uint8 keyFlag = _keyPressed == 27 ? KEY_ESCAPE : (_keyPressed == 13 || _keyPressed == 10) ? KEY_ENTER : KEY_NONE;
	if (keyFlag != KEY_NONE) {
		for (uint8 i = 0; i < _numButtons; i++)
			if (_buttons[i]->_flag == keyFlag)
				return onButton(_buttons[i]->_id, mode);
	}
	if (!_mouseState)
		return 0;
	// Press is handled before release, so a quick click with both in one pass still selects its
	// button and then fires it.
	if (_mouseState & PANEL_LEFT_DOWN) {
		for (uint8 i = 0; i < checkButtons; i++) {
			if (_buttons[i]->hitTest(_mouseX, _mouseY)) {
				_selectedButton = i;
				_buttons[i]->setPressed(1);
				// Drawing the slab covered the name on it, so the names are printed again.
				if (_buttons[i]->isSlotButton())
					drawSlotNames();
			}
		}
	}
	if (_mouseState & PANEL_LEFT_UP) {
		uint8 clicked = 0;
		if (_selectedButton < _numButtons) {
			ControlButton *button = _buttons[_selectedButton];
			if (button->hitTest(_mouseX, _mouseY)) {
				// A released slab keeps its pressed frame, because pickSlot decides which slab
				// stays down as the selection.
				if (!button->isSlotButton())
					button->setPressed(0);
				clicked = button->_id;
			} else if (button->isSlotButton()) {
				button->setPressed(0);
				drawSlotNames();
			} else {
				button->setPressed(0);
			}
		}
		_selectedButton = NO_SLOT;
		if (clicked)
			return onButton(clicked, mode);
	}
	const uint8 wheelId = (_mouseState & PANEL_WHEEL_UP) ? BUTTON_SCROLL_UP_SLOW
	                      : (_mouseState & PANEL_WHEEL_DOWN) ? BUTTON_SCROLL_DOWN_SLOW : 0;
	// The wheel acts as a click on a slow scroll button, and only on screens that have one, so it
	// does nothing on the main and volume panels.
	if (wheelId) {
		for (uint8 i = 0; i < _numButtons; i++)
			if (_buttons[i]->_id == wheelId)
				return onButton(wheelId, mode);
	}
	return 0;
}

// Carries out a button for the given screen and returns the next screen to build, BUTTON_DONE to
// leave, or 0 to stay. The same id can be valid on one screen and ignored on another.
uint8 Control::onButton(uint8 id, uint8 mode) {
	if (mode == BUTTON_MAIN_PANEL) {
		switch (id) {
		case BUTTON_RESTART:
			// Only a running game asks before restarting. In the other panel modes the first test
			// is true and the box is not shown.
			if (SwordEngine::_state.panelMode != PANEL_NORMAL || confirmBox(_lStrings[STR_RESTART])) {
				_panelResult |= PANEL_RESULT_RESTART;
				return 0;
			}
			// The confirm box was painted into the shared buffer, so a refusal rebuilds the main
			// screen to remove it.
			return BUTTON_MAIN_PANEL;
		case BUTTON_SAVE_PANEL:
		case BUTTON_RESTORE_PANEL:
		case BUTTON_DONE:
		case BUTTON_VOLUME_PANEL:
			return id;
		case BUTTON_TEXT:
			SwordEngine::_state.showText = !SwordEngine::_state.showText;
			// The release has just drawn the button with frame 0, so the frame that matches the
			// new setting is put back.
			for (uint8 i = 0; i < _numButtons; i++)
				if (_buttons[i]->_id == BUTTON_TEXT)
					_buttons[i]->setPressed(SwordEngine::_state.showText ? 1 : 0);
			return 0;
		case BUTTON_QUIT:
			if (confirmBox(_lStrings[STR_QUIT]))
				SwordEngine::_state.mustQuit = true;
			return BUTTON_MAIN_PANEL;
		default:
			return 0;
		}
	}
	if (mode == BUTTON_SAVE_PANEL || mode == BUTTON_RESTORE_PANEL) {
		const bool saving = mode == BUTTON_SAVE_PANEL;
		if (id >= BUTTON_SCROLL_UP_FAST && id <= BUTTON_SCROLL_DOWN_FAST) {
			scrollSlots(id, saving);
		} else if (id >= BUTTON_SAVE_SELECT1 && id <= BUTTON_SAVE_SELECT8) {
			pickSlot(id, saving);
		} else if (id == BUTTON_SAVE_RESTORE_OKAY) {
			if (saving) {
				_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
				// A successful save leaves the panels altogether. On failure the method falls
				// through to 0, and the slot screen stays open.
				if (saveSlot())
					return BUTTON_DONE;
			} else if (restoreSlot()) {
				// The result bit ends the loop in runPanelLoop, so the main panel returned here is
				// not built.
				_panelResult |= PANEL_RESULT_RESTORED;
				return BUTTON_MAIN_PANEL;
			}
		} else if (id == BUTTON_SAVE_CANCEL) {
			_system->setFeatureState(OSystem::kFeatureVirtualKeyboard, false);
			return BUTTON_MAIN_PANEL;
		}
		return 0;
	}
	// The volume screen's button has BUTTON_MAIN_PANEL as its id, so handing the id back is enough
	// to return to the main screen.
	return mode == BUTTON_VOLUME_PANEL ? id : 0;
}

// --- The panels ----------------------------------------------------------------

void Control::buildMainScreen() {
	const uint8 panelMode = SwordEngine::_state.panelMode;
	const uint8 language = SwordEngine::_state.language;
	// Languages 0 to 4 have a panel at that offset, while Czech (5), for example, takes the first
	// one. The death panel is the same for all languages.
	drawCentredPanel(panelMode == PANEL_DEATH ? (uint32)SR_DEATHPANEL
	                                          : SR_PANEL_ENGLISH + (language < kPanelLanguages ? language : 0));
	if (panelMode == PANEL_NORMAL) {
		for (const ButtonDef &b : kMainButtons)
			createButton(b.x, b.y, b.resId, b.id, b.flag);
		for (uint8 i = 0; i < _numButtons; i++)
			if (_buttons[i]->_id == BUTTON_TEXT)
				_buttons[i]->setPressed(SwordEngine::_state.showText ? 1 : 0);
		printText(_lStrings[STR_SAVE], 180, 228, TEXT_LEFT);
		printText(_lStrings[STR_RESTORE], 180, 264, TEXT_LEFT);
		printText(_lStrings[STR_RESTART], 180, 300, TEXT_LEFT);
		printText(_lStrings[STR_QUIT], 180, 336, TEXT_LEFT);
		printText(_lStrings[STR_VOLUME], 460, 228, TEXT_RIGHT_ALIGN);
		printText(_lStrings[STR_TEXT], 460, 264, TEXT_RIGHT_ALIGN);
		printText(_lStrings[STR_DONE], 460, 372, TEXT_RIGHT_ALIGN);
	} else {
		for (const ButtonDef &b : kDeathButtons)
			createButton(b.x, b.y, b.resId, b.id, b.flag);
		printText(_lStrings[STR_RESTORE], 285, 264, TEXT_LEFT);
		// The button is the same BUTTON_RESTART in both cases. Only its label changes when no game
		// has begun.
		printText(_lStrings[panelMode == PANEL_NEW_GAME ? STR_START : STR_RESTART], 285, 300, TEXT_LEFT);
		printText(_lStrings[STR_QUIT], 285, 336, TEXT_LEFT);
		if (panelMode == PANEL_THE_END)
			printText(_lStrings[STR_THE_END], 480, 228, TEXT_RIGHT_ALIGN);
	}
}

void Control::buildSlotScreen(bool saving) {
	drawCentredPanel(SR_WINDOW);
	for (const ButtonDef &b : kSlotButtons)
		createButton(b.x, b.y, b.resId, b.id, b.flag);
	printText(_lStrings[STR_CANCEL], 452, 378, TEXT_RIGHT_ALIGN);
	printText(_lStrings[saving ? STR_SAVE : STR_RESTORE], 155, 378, TEXT_LEFT);
	// The names are loaded and the selection cleared before drawing, so a fresh screen shows no
	// slot in red.
	loadSlotNames();
	_selectedSavegame = NO_SLOT;
	drawSlotNames();
}

void Control::buildVolumeScreen() {
	drawCentredPanel(SR_VOLUME);
	printText(_lStrings[STR_MUSIC], 149, 79, TEXT_LEFT);
	printText(_lStrings[STR_SPEECH], 320, 79, TEXT_CENTER);
	printText(_lStrings[STR_FX], 438, 79, TEXT_LEFT);
	for (const ButtonDef &b : kVolumeButtons)
		createButton(b.x, b.y, b.resId, b.id, b.flag);
	printText(_lStrings[STR_DONE], 468, 378, TEXT_RIGHT_ALIGN);
	for (int knob = 1; knob <= kKnobCount; knob++)
		drawVolumeBar(knob);
}

// Draws a yes/no box over the current screen and waits for an answer. Enter or the first button
// gives true, while Escape, the second button or a request to quit gives false. The box stays in
// the buffer, so the caller has to rebuild its screen.
bool Control::confirmBox(const char *title) {
	drawCentredPanel(SR_CONFIRM);
	printText(title, 320, 160, TEXT_CENTER);
	ControlButton yes(260, 232, SR_BUTTON, 1, KEY_ENTER, _resMan, _screenBuf, _system);
	ControlButton no(260, 296, SR_BUTTON, 2, KEY_ESCAPE, _resMan, _screenBuf, _system);
	ControlButton *const buttons[2] = { &yes, &no };
	yes.draw();
	no.draw();
	printText(_lStrings[STR_OK], 380, 232, TEXT_RIGHT_ALIGN);
	printText(_lStrings[STR_CANCEL], 380, 296, TEXT_RIGHT_ALIGN);
	_system->updateScreen();
	int selected = -1, answer = -1;
	while (answer < 0 && !SwordEngine::_state.mustQuit) {
		pumpEvents(kPanelPassMs);
		if (_keyPressed == 27)
			answer = 0;
		else if (_keyPressed == 13 || _keyPressed == 10)
			answer = 1;
		if (answer >= 0)
			break;
		if (_mouseState & PANEL_LEFT_DOWN) {
			for (int i = 0; i < 2; i++) {
				if (buttons[i]->hitTest(_mouseX, _mouseY)) {
					selected = i;
					buttons[i]->setPressed(1);
				}
			}
		}
		// Only a release over the button that was pressed answers. Letting go elsewhere raises the
		// button and the wait goes on.
		if ((_mouseState & PANEL_LEFT_UP) && selected >= 0) {
			if (buttons[selected]->hitTest(_mouseX, _mouseY))
				answer = selected == 0 ? 1 : 0;
			buttons[selected]->setPressed(0);
			selected = -1;
		}
	}
	// The input that answered the box is dropped so that the calling code does not act on it
	// again.
	_mouseState = 0;
	_keyPressed = 0;
	return answer == 1;
}

// Knobs are numbered from 1 here: music, speech, effects. A missing music or sound object is shown
// as volume 0.
void Control::drawVolumeBar(int knob) {
	uint8 left = 0, right = 0;
	if (knob == 1 && _music) {
		_music->volumeLevel(&left, &right);
	} else if (knob == 2 && _sound) {
		left = _sound->_speechVolumeLeft;
		right = _sound->_speechVolumeRight;
	} else if (knob == 3 && _sound) {
		left = _sound->_fxVolumeLeft;
		right = _sound->_fxVolumeRight;
	}
	const ButtonDef &def = kVolumeButtons[kFirstKnobButton + knob - 1];
	void *lights = _resMan->acquireData(SR_VLIGHT);
	const uint8 volumes[2] = { left, right };
	for (int channel = 0; channel < 2; channel++) {
		// The two lights sit below the knob, 32 pixels apart: for the knob at (138, 135) they are
		// at (158, 251) and (190, 251).
		const int x = def.x + 20 + 32 * channel, y = def.y + 116;
		uint16 width, height;
		// Rounding up means that only volume 0 shows frame 0: 1 to 16 give frame 1, 17 gives frame
		// 2 and 255 gives frame 16.
		const byte *pixels = panelFramePixels(_resMan, SR_VLIGHT, lights, (volumes[channel] + 15) >> 4, width, height);
		if (!pixels)
			continue;
		blitFrame(pixels, width, height, _screenBuf, x, y);
		copyPanelRect(_system, _screenBuf, x, y, width, height);
	}
	_resMan->release(SR_VLIGHT);
}

// Called on each pass of the volume screen. While the button is held over a knob's ring, the
// volume moves by one step per pass, so holding it turns the sound up or down gradually.
void Control::onVolumeKnob() {
	if (_numButtons < kFirstKnobButton + kKnobCount)
		return;
	if (_mouseState & PANEL_LEFT_UP) {
		for (int k = 0; k < kKnobCount; k++)
			_buttons[kFirstKnobButton + k]->setPressed(0);
	}
	if (!_mouseDown)
		return;
	for (int k = 0; k < kKnobCount; k++) {
		ControlButton *knob = _buttons[kFirstKnobButton + k];
		if (!knob->hitTest(_mouseX, _mouseY))
			continue;
		const int dx = (int)_mouseX - (knob->x() + kKnobCentre);
		const int dy = (int)_mouseY - (knob->y() + kKnobCentre);
		const int r = (int)sqrt((double)(dx * dx + dy * dy));
		uint8 zone = 0;
		if (r >= kKnobInner && r <= kKnobOuter) {
			// Zones run clockwise from 1 at the top to 8 at the upper left. With dx = 20 and dy =
			// -20 the distance is 28, inside the ring, and the zone is 2, which raises only the
			// right channel by 8.
			if (dx > kKnobDead)
				zone = dy < -kKnobDead ? 2 : dy > kKnobDead ? 4 : 3;
			else if (dx < -kKnobDead)
				zone = dy < -kKnobDead ? 8 : dy > kKnobDead ? 6 : 7;
			else
				zone = dy < -kKnobDead ? 1 : dy > kKnobDead ? 5 : 0;
		}
		// Zone 0 is drawn too, so the knob springs back to rest when the pointer leaves the ring,
		// and then no volume changes.
		knob->setPressed(zone);
		if (!zone)
			continue;
		uint8 left = 0, right = 0;
		if (k == 0 && _music) {
			_music->volumeLevel(&left, &right);
		} else if (k == 1 && _sound) {
			left = _sound->_speechVolumeLeft;
			right = _sound->_speechVolumeRight;
		} else if (_sound) {
			left = _sound->_fxVolumeLeft;
			right = _sound->_fxVolumeRight;
		}
		clampedAdd(left, kKnobZoneSteps[zone][0]);
		clampedAdd(right, kKnobZoneSteps[zone][1]);
		if (k == 0 && _music) {
			_music->setVolume(left, right);
		} else if (k == 1 && _sound) {
			_sound->_speechVolumeLeft = left;
			_sound->_speechVolumeRight = right;
		} else if (_sound) {
			_sound->_fxVolumeLeft = left;
			_sound->_fxVolumeRight = right;
		}
		drawVolumeBar(k + 1);
	}
}

// --- Text ------------------------------------------------------------------------

uint16 Control::textWidth(const char *text, bool red) const {
	void *font = red ? _redFont : _font;
	const uint32 fontId = red ? _redFontId : _fontId;
	int width = 0;
	for (const byte *c = (const byte *)text; *c; c++) {
		uint16 w, h;
		// The first glyph in a font belongs to the space, code 32. Lower codes and glyphs without
		// a frame take no width.
		if (*c >= 32 && panelFramePixels(_resMan, fontId, font, *c - 32, w, h))
			width += w - kCharOverlap;
	}
	return (uint16)(width > 0 ? width : 0);
}

// Draws a line of text at row y, with x as its left end, middle or right end depending on the
// alignment. The buffer is changed first, and then one rectangle is copied to the screen.
void Control::printText(const char *text, uint16 x, uint16 y, uint8 mode) {
	const bool red = (mode & kRedFont) != 0;
	void *font = red ? _redFont : _font;
	const uint32 fontId = red ? _redFontId : _fontId;
	// Measured in the font it is drawn in, so that the copied rectangle
	// holds every letter.
	const uint16 width = textWidth(text, red);
	// Kept as int because aligning a wide text can push its start below 0. For x = 460 and width
	// 100, right alignment starts at 360 and centring at 410.
	int left = x;
	if ((mode & 0x7F) == TEXT_RIGHT_ALIGN)
		left -= width;
	else if ((mode & 0x7F) == TEXT_CENTER)
		left -= width / 2;
	int pos = left;
	for (const byte *c = (const byte *)text; *c; c++) {
		uint16 w, h;
		const byte *pixels = *c >= 32 ? panelFramePixels(_resMan, fontId, font, *c - 32, w, h) : 0;
		if (!pixels)
			continue;
		blitFrame(pixels, w, h, _screenBuf, pos, y);
		pos += w - kCharOverlap;
	}
	// The overlap is added back for the last letter, which has no neighbour covering its final
	// columns.
	copyPanelRect(_system, _screenBuf, left, y, width + kCharOverlap, kTextRows);
}

// --- The slot list in the panels ---------------------------------------------------

void Control::clearSlotSelection() {
	for (uint8 i = 0; i < _numButtons; i++)
		if (_buttons[i]->isSlotButton())
			_buttons[i]->setPressed(0);
}

// Moves the eight-row window over the list and drops the selection. Saving may scroll through all
// slots, while restoring stops at the last one in use.
void Control::scrollSlots(uint8 id, bool saving) {
	const int limit = saving ? (int)MAX_SAVE_SLOTS : (int)_saveFiles;
	int pos = _saveScrollPos;
	switch (id) {
	case BUTTON_SCROLL_UP_FAST: pos = pos > 8 ? pos - 8 : 0; break;
	case BUTTON_SCROLL_UP_SLOW:
		if (pos > 0)
			pos--;
		break;
	case BUTTON_SCROLL_DOWN_SLOW:
		if (pos + 8 < limit)
			pos++;
		break;
	case BUTTON_SCROLL_DOWN_FAST:
		// With 20 slots, position 3 moves to 11, since 19 is below 20. From 11 the window stops at
		// 12, which shows the last eight slots. Lists shorter than eight stay at 0.
		if (pos + 16 < limit)
			pos += 8;
		else
			pos = limit >= 8 ? limit - 8 : 0;
		break;
	default: break;
	}
	_saveScrollPos = (uint8)pos;
	_selectedSavegame = NO_SLOT;
	clearSlotSelection();
	drawSlotNames();
}

// Selects the slot behind a clicked slab. When saving, the slot chosen before gets back the name
// it had, so an edit that was not saved does not linger in the list.
void Control::pickSlot(uint8 id, bool saving) {
	clearSlotSelection();
	const uint8 index = (uint8)(id - BUTTON_SAVE_SELECT1);
	for (uint8 i = 0; i < _numButtons; i++)
		if (_buttons[i]->_id == id)
			_buttons[i]->setPressed(1);
	// The row plus the scroll position gives the slot: the third slab (2) scrolled by 5 is slot 7,
	// shown to the player as number 8.
	const uint8 slot = (uint8)(index + _saveScrollPos);
	if (slot >= MAX_SAVE_SLOTS)
		return;
	// This must come before _oldName is overwritten below, also when the same slot is clicked
	// twice.
	if (saving && _selectedSavegame < MAX_SAVE_SLOTS)
		strcpy(_saveNames[_selectedSavegame], _oldName);
	if (slot < _saveFiles) {
		_selectedSavegame = slot;
		strcpy(_oldName, _saveNames[slot]);
	} else if (saving) {
		// Choosing a slot past the used ones extends the list up to it, and its old name is empty.
		_saveFiles = (uint8)(slot + 1);
		_selectedSavegame = slot;
		_oldName[0] = 0;
	} else {
		// There is nothing to restore in an unused slot, so the slab pressed above is raised
		// again.
		_selectedSavegame = NO_SLOT;
		for (uint8 i = 0; i < _numButtons; i++)
			if (_buttons[i]->_id == id)
				_buttons[i]->setPressed(0);
	}
	if (_selectedSavegame < MAX_SAVE_SLOTS)
		_cursorTick = 0;
	drawSlotNames();
}

// Edits the selected name in place: backspace removes the last character, and accepted characters
// are appended. The list is redrawn even if the key changed nothing.
void Control::onSaveNameKey(uint8 key) {
	if (_selectedSavegame >= MAX_SAVE_SLOTS)
		return;
	char *name = _saveNames[_selectedSavegame];
	const size_t length = strlen(name);
	if (key == 8) {
		if (length)
			name[length - 1] = 0;
	} else if (isNameChar(key) && length < SAVE_NAME_LENGTH - 1) {
		name[length] = (char)key;
		name[length + 1] = 0;
	}
	drawSlotNames();
}

// Redraws each slab with its number and name, the selected one in red with the cursor. The slab
// has to be drawn first, because that wipes the old text, including a cursor that should vanish.
void Control::drawSlotNames() {
	if (!_screenBuf)
		return;
	for (uint8 k = 0; k < 8 && k < _numButtons; k++) {
		ControlButton *slab = _buttons[k];
		if (!slab->isSlotButton())
			continue;
		slab->draw();
		const uint8 slot = (uint8)(k + _saveScrollPos);
		if (slot >= MAX_SAVE_SLOTS)
			continue;
		// The eight spare bytes cover the prefix and the cursor: a slot number has at most three
		// digits, then come a dot, a space, the underscore and the terminating zero.
		char text[SAVE_NAME_LENGTH + 8];
		snprintf(text, sizeof(text), "%d. %s", slot + 1, _saveNames[slot]);
		if (slot == _selectedSavegame) {
			if (_cursorVisible)
				strcat(text, "_");
			// The selected slab is shown pressed, so its text sits two pixels lower than the
			// others.
			printText(text, (uint16)(slab->x() + 6), (uint16)(slab->y() + 4), kRedFont | TEXT_LEFT);
		} else {
			printText(text, (uint16)(slab->x() + 6), (uint16)(slab->y() + 2), TEXT_LEFT);
		}
	}
}

// --- The disc prompt -------------------------------------------------------------------

void Control::promptForDisc() {
	_lStrings = kPanelStrings[SwordEngine::_state.language < PANEL_LANGUAGES ? SwordEngine::_state.language : 0];
	openPanel();
	const uint32 cd = SwordEngine::_state.currentCd;
	char idFile[16], prompt[64];
	// The disc is recognised by the presence of a small file: for disc 2 it is "cd2.id".
	snprintf(idFile, sizeof(idFile), "cd%d.id", cd);
	snprintf(prompt, sizeof(prompt), "%s%d", _lStrings[STR_INSERT_CD_A], cd);
	bool redraw = true;
	while (!SwordEngine::_state.mustQuit) {
		if (redraw) {
			memset(_screenBuf, 0, PANEL_WIDTH * PANEL_HEIGHT);
			printText(prompt, 320, 220, TEXT_CENTER);
			printText(_lStrings[STR_INSERT_CD_B], 320, 240, TEXT_CENTER);
			showWholeBuffer();
			redraw = false;
		}
		pumpEvents(300);
		if (!_keyPressed)
			continue;
		// The disc is checked only after a key press. A miss shows the error text for two seconds
		// and then the prompt again.
		if (Common::File::exists(idFile))
			break;
		memset(_screenBuf, 0, PANEL_WIDTH * PANEL_HEIGHT);
		printText(_lStrings[STR_INCORRECT_CD], 320, 230, TEXT_CENTER);
		showWholeBuffer();
		pumpEvents(2000);
		redraw = true;
	}
	closePanel();
}

} // End of namespace Sword1
