// Where the system object meets the toolbar and the key actions.

#include "backends/wince/wince-sdl.h"

#include "backends/wince/CEActions.h"
#include "backends/wince/CEActionsPocket.h"
#include "backends/wince/CEActionsSmartphone.h"
#include "backends/wince/CEDevice.h"
#include "backends/wince/KeysDialog.h"
#include "backends/wince/CEgui/Panel.h"
#include "backends/wince/CEgui/PanelKeyboard.h"
#include "backends/wince/CEgui/ToolbarHandler.h"
#include "backends/wince/CEgui/resources.h"
#include "backends/wince/device/ce-device.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "gui/message.h"

#include <SDL.h>

void OSystem_WINCE3::toolbarCreate() {
	_toolbar = new CEGUI::ToolbarHandler();
}

// The handler goes first, so it never holds pointers to freed panels; the panels and their items
// are owned by _toolbarElements. The null left in _toolbar is what the wrappers below test for.
void OSystem_WINCE3::toolbarDestroy() {
	delete _toolbar;
	_toolbar = 0;
	for (uint i = 0; i < _toolbarElements.size(); ++i)
		delete _toolbarElements[i];
	_toolbarElements.clear();
}

// Needs toolbarCreate to have run, since _toolbar is used here without a test. The keyboard
// becomes the active panel, but the toolbar stays hidden until something shows it.
void OSystem_WINCE3::addKeyboardPanel() {
	CEGUI::PanelKeyboard *keyboard = new CEGUI::PanelKeyboard(CEGUI::kResourceKeyboard);
	_toolbarElements.push_back(keyboard);
	_toolbar->add("Keyboard", keyboard);
	_toolbar->setActive("Keyboard");
	_toolbar->setVisible(false);
}

void OSystem_WINCE3::toolbarBuildMainPanel() {
	CEGUI::Panel *panel = new CEGUI::Panel(0, 32);
	_toolbarElements.push_back(panel);
	panel->setBackground(CEGUI::kResourceMainPanel);
	// The last slot stays null until the stored orientation has been read below, so the loop
	// registers only the first four.
	CEGUI::PanelItem *items[5] = {
	    new CEGUI::ItemAction(CEGUI::kResourceOptions, POCKET_ACTION_SAVE),
	    new CEGUI::ItemAction(CEGUI::kResourceSkip, POCKET_ACTION_SKIP),
	    new CEGUI::ItemSwitch(CEGUI::kResourceSoundOn, CEGUI::kResourceSoundOff, &_soundOn),
	    new CEGUI::ItemAction(CEGUI::kResourceBindkeys, POCKET_ACTION_BINDKEYS),
	    0,
	};
	const char *names[5] = {"Options", "Skip", "Sound", "Bindkeys", "Orientation"};
	for (int i = 0; i < 4; ++i) {
		_toolbarElements.push_back(items[i]);
		panel->add(names[i], items[i]);
	}
	// The switch shows the orientation stored for the game.
	_orientation = _pendingOrientation = readOrientation();
	// The switch is bound to _pendingOrientation, not to _orientation. After a press on the
	// toolbar pollEvent compares the two and, if they differ, saves the new value under
	// "landscape" and switches the mode. Starting them equal keeps the first tap on another item
	// from causing a switch.
	items[4] = new CEGUI::ItemSwitch(CEGUI::kResourceOrientationOther, CEGUI::kResourceOrientationZero,
	                                 &_pendingOrientation, 2);
	_toolbarElements.push_back(items[4]);
	panel->add(names[4], items[4]);
	_toolbar->add("MainPanel", panel);
}

bool OSystem_WINCE3::toolbarVisible() {
	return _toolbar && _toolbar->visible();
}

void OSystem_WINCE3::toolbarSetVisible(bool visible) {
	if (_toolbar)
		_toolbar->setVisible(visible);
}

Common::String OSystem_WINCE3::toolbarActiveName() {
	return _toolbar ? _toolbar->activeName() : Common::String();
}

void OSystem_WINCE3::toolbarSetActive(const char *name) {
	if (_toolbar)
		_toolbar->setActive(name);
}

void OSystem_WINCE3::toolbarForceRedraw() {
	if (_toolbar)
		_toolbar->forceRedraw();
}

bool OSystem_WINCE3::toolbarRedrawNeeded() {
	return _toolbar && !_toolbar->drawn();
}

// False without a toolbar or when the toolbar does not take the tap; pollEvent then hands the tap
// to the game, unless free look is on.
bool OSystem_WINCE3::toolbarAction(int x, int y, bool pushed) {
	return _toolbar && _toolbar->action(x, y, pushed);
}

bool OSystem_WINCE3::toolbarDraw(SDL_Surface *surf, SDL_Rect *rect) {
	return _toolbar && _toolbar->draw(surf, rect);
}

void OSystem_WINCE3::toolbarSetOffset(int offset) {
	if (_toolbar)
		_toolbar->setOffset(offset);
}

int OSystem_WINCE3::toolbarOffset() {
	return _toolbar ? _toolbar->getOffset() : 0;
}

void OSystem_WINCE3::initActions() {
	GUI::Actions::init();
	GUI::Actions *actions = GUI::Actions::instance();
	if (!actions)
		return;
	// The actions must know their system before the stored mapping is loaded. If loading fails,
	// the mapping they hold at that point is written out.
	actions->initForSystem(this);
	if (!actions->loadMapping()) {
		warning("Setting default action mappings.");
		actions->saveMapping();
	}
}

// A true answer makes pollEvent swallow the key; false, also given when no actions exist, lets it
// go on as an ordinary key event.
bool OSystem_WINCE3::performMappedKey(int key, bool pushed) {
	GUI::Actions *actions = GUI::Actions::instance();
	return actions && actions->performMapped(key, pushed);
}

// While this is true pollEvent performs no mapped action and mapKey returns the raw key code, so
// the dialog receives the very key pressed.
bool OSystem_WINCE3::keyMappingActive() {
	GUI::Actions *actions = GUI::Actions::instance();
	return actions && actions->mappingActive();
}

void OSystem_WINCE3::prepareDialogScreen() {
	// A game named on the command line has set no graphics mode yet when the
	// start-up check asks for its keys; the dialogs get the screen the
	// launcher would have given them, and the game sets its own afterwards.
	if (_hwscreen && getOverlayWidth() > 0 && getOverlayHeight() > 0)
		return;
	beginGFXTransaction();
	initSize(320, 200);
	endGFXTransaction();
}

void OSystem_WINCE3::runMappingDialog(const char *title) {
	prepareDialogScreen();
	GUI::KeysDialog dialog(title);
	dialog.runModal();
}

void OSystem_WINCE3::showMappingMessage(const char *text) {
	prepareDialogScreen();
	GUI::MessageDialog message(text, "OK");
	message.runModal();
}

// Insists until the action has a key: a mapping of 0 means unbound, and closing the dialog without
// binding one brings the reminder and then the dialog again. Returns at once if a key is already
// bound or no actions exist.
void OSystem_WINCE3::requireMapping(int action, const char *title, const char *reminder) {
	GUI::Actions *actions = GUI::Actions::instance();
	while (actions && actions->getMapping(action) == 0) {
		runMappingDialog(title);
		if (actions->getMapping(action) != 0)
			break;
		showMappingMessage(reminder);
	}
}

// setWindowCaption calls this before it computes the sample rate and opens the audio, so the
// dialogs come first. Without a game id, or once the actions report themselves initialised,
// nothing is asked.
void OSystem_WINCE3::checkMappings() {
	const Common::String gameid = Common::ConfigManager::instance().get("gameid");
	GUI::Actions *actions = GUI::Actions::instance();
	if (gameid.empty() || !actions || actions->initialized())
		return;
	actions->initForGame();

	// The casts tell the platform; if neither matches, needs answers false each time and no
	// mapping dialog opens.
	CEActionsPocket *pocket = dynamic_cast<CEActionsPocket *>(actions);
	CEActionsSmartphone *smartphone = dynamic_cast<CEActionsSmartphone *>(actions);
	// Each requirement is asked about only when its turn comes: the key bound
	// in one dialog is taken from whichever action held it, so an action that
	// had a key before the right-click dialog may have none after it.
	auto needs = [&](bool (CEActionsPocket::*onPocket)() const, bool (CEActionsSmartphone::*onSmartphone)() const) {
		if (pocket)
			return (pocket->*onPocket)();
		if (smartphone)
			return (smartphone->*onSmartphone)();
		return false;
	};
	const int rightClick = pocket ? (int)POCKET_ACTION_RIGHTCLICK : (int)SMARTPHONE_ACTION_RIGHTCLICK;

	if (needs(&CEActionsPocket::needsRightClickMapping, &CEActionsSmartphone::needsRightClickMapping))
		requireMapping(rightClick, "Map right click action",
		               "You must map a key to the 'Right Click' action to play this game");
	if (needs(&CEActionsPocket::needsHideToolbarMapping, &CEActionsSmartphone::needsHideToolbarMapping))
		requireMapping(POCKET_ACTION_HIDE, "Map hide toolbar action",
		               "You must map a key to the 'Hide toolbar' action to play this game");
	// Zoom keys are optional, so each dialog runs once and nobody checks whether a key was bound.
	if (needs(&CEActionsPocket::needsZoomMapping, &CEActionsSmartphone::needsZoomMapping)) {
		runMappingDialog("Map Zoom Up action (optional)");
		runMappingDialog("Map Zoom Down action (optional)");
	}
	// Only a reminder, and tested after the dialogs so that a key bound in them counts. Any game
	// id that starts with zak matches.
	if (pocket && gameid.hasPrefix("zak") && actions->getMapping(POCKET_ACTION_HIDE) == 0) {
		showMappingMessage("Don't forget to map a key to 'Hide Toolbar' action to see the whole inventory");
	}
}

Common::String OSystem_WINCE3::deviceKeyName(int keyCode) {
	return CEPlatform::getKeyName((unsigned int)keyCode);
}

int OSystem_WINCE3::deviceScreenWidth() {
	return CEDevice::screenWidth();
}

int OSystem_WINCE3::deviceScreenHeight() {
	return CEDevice::screenHeight();
}

// The size held in this object, while deviceScreenWidth asks the device anew; the about box prints
// this one as the real size.
int OSystem_WINCE3::deviceStartScreenWidth() {
	return _deviceScreenWidth;
}

int OSystem_WINCE3::deviceStartScreenHeight() {
	return _deviceScreenHeight;
}
