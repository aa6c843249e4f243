#include "common/events.h"
#include "common/system.h"
#include "engines/saga/actor.h"
#include "engines/saga/console.h"
#include "engines/saga/interface.h"
#include "engines/saga/render.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"

namespace Saga {

namespace {

enum KeyAction {
	kKeyToggleFlag,
	kKeySkipIntro,
	kKeyEndSpeech,
	kKeyOpenConsole,
	kKeyRedraw,
	kKeyIgnored
};

// The keys the game answers itself; the rest go to the interface.
struct KeyRow {
	int keycode;
	KeyAction action;
	unsigned int flag;
};

const int kKeycodePause = 19;
const int kKeycodeConsole = 'd';
// F1 also switches the actors between their usual and a fast pace.
const int kSlowActionRate = kActorActionRate;
const int kFastActionRate = 50;

const KeyRow kKeyTable[] = {
	{ Common::KEYCODE_F1, kKeyToggleFlag, RF_SHOW_FPS },
	{ Common::KEYCODE_F2, kKeyToggleFlag, RF_PALETTE_TEST },
	{ Common::KEYCODE_F3, kKeyToggleFlag, RF_TEXT_TEST },
	{ Common::KEYCODE_F4, kKeyToggleFlag, RF_OBJECTMAP_TEST },
	{ Common::KEYCODE_F6, kKeyToggleFlag, RF_ACTOR_PATH_TEST },
	{ kKeycodePause, kKeyToggleFlag, RF_RENDERPAUSE },
	{ 'z', kKeyToggleFlag, RF_RENDERPAUSE },
	{ '#', kKeyOpenConsole, 0 },
	{ '`', kKeyOpenConsole, 0 },
	{ '~', kKeyOpenConsole, 0 },
	// "r" repaints the interface; the key does not reach the panel as a letter.
	{ 'r', kKeyRedraw, 0 },
	{ Common::KEYCODE_F7, kKeyIgnored, 0 },
	{ Common::KEYCODE_F8, kKeyIgnored, 0 },
	// Until the interface takes the keys, Escape skips the opening's scenes.
	{ Common::KEYCODE_ESCAPE, kKeySkipIntro, 0 },
	{ Common::KEYCODE_SPACE, kKeyEndSpeech, 0 },
};

} // End of anonymous namespace

void SagaEngine::processInput() {
	Common::EventManager *eventMan = _system->getEventManager();
	if (!eventMan)
		return;
	Common::Event event;
	while (eventMan->pollEvent(event)) {
		switch (event.type) {
		case Common::kEventKeyDown: {
			const int ascii = event.kbd.ascii ? event.kbd.ascii : event.kbd.keycode;
			if (event.kbd.flags == Common::KBD_CTRL && event.kbd.keycode == kKeycodeConsole && _console)
				_console->attach();
			// A name or a number being typed takes every key, one a frame.
			if (_interface->isTextInput() || _interface->isNumberInput()) {
				_interface->onKey(ascii);
				return;
			}
			// A dialog's buttons answer letters the game's own keys would take
			// (its "r" sets the reading speed); the keys no button takes act as
			// they do everywhere else.
			const bool dialogHadTheKey = _interface->isDialogMode();
			if (dialogHadTheKey && _interface->onKey(ascii))
				break;
			// The boss picture and the map go at any key, the keys of the game's
			// own too; Escape in a cutaway or the opening's videos skips them.
			if (_interface->getMode() == kPanelBoss || _interface->getMode() == kPanelMap ||
					(event.kbd.keycode == Common::KEYCODE_ESCAPE &&
						(_interface->getMode() == kPanelCutaway || _interface->getMode() == kPanelVideo))) {
				_interface->onKey(ascii);
				break;
			}
			if (event.kbd.keycode == Common::KEYCODE_F9) {
				_interface->bossKey();
				break;
			}
			if (event.kbd.keycode == Common::KEYCODE_F5) {
				if (_interface->reminderState() > 0)
					_interface->setMode(kPanelOption);
				break;
			}
			bool known = false;
			for (const KeyRow &row : kKeyTable) {
				if (row.keycode != event.kbd.keycode)
					continue;
				known = true;
				if (row.action == kKeyToggleFlag) {
					_render->toggleFlag(row.flag);
					if (row.flag == RF_SHOW_FPS)
						_actor->setActionRate(_actor->actionRate() == kSlowActionRate ? kFastActionRate : kSlowActionRate);
				}
				else if (row.action == kKeySkipIntro && _scene->isSceneLoaded() && !_scene->isInGame() &&
						!_scene->sceneQueue().empty())
					_scene->skip();
				// While a script holds the game, Escape cuts every speech short.
				else if (row.action == kKeySkipIntro && _scene->isInGame() && _interface->getMode() == kPanelNull)
					_interface->onKey(ascii);
				else if (row.action == kKeyEndSpeech)
					_actor->stopSpeech();
				else if (row.action == kKeyOpenConsole && _console)
					_console->attach();
				else if (row.action == kKeyRedraw)
					_interface->redraw();
				break;
			}
			if (!known && !dialogHadTheKey)
				_interface->onKey(ascii);
			break;
		}
		case Common::kEventLeftButtonDown:
			_leftMouseButtonPressed = true;
			_interface->onMouse(event.mouse, kMouseLeftClick);
			break;
		case Common::kEventLeftButtonUp:
			_leftMouseButtonPressed = false;
			break;
		case Common::kEventRightButtonDown:
			_rightMouseButtonPressed = true;
			_interface->onMouse(event.mouse, kMouseRightClick);
			break;
		case Common::kEventRightButtonUp:
			_rightMouseButtonPressed = false;
			break;
		case Common::kEventWheelUp:
			_interface->onMouse(event.mouse, kMouseWheelUp);
			break;
		case Common::kEventWheelDown:
			_interface->onMouse(event.mouse, kMouseWheelDown);
			break;
		case Common::kEventQuit:
			_quit = true;
			break;
		default:
			break;
		}
	}
}

} // End of namespace Saga
