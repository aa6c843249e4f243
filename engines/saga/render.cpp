#include "engines/saga/render.h"

#include "common/events.h"
#include "common/system.h"
#include "common/timer.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/interface.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/puzzle.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"

#include <stdio.h>

namespace Saga {

namespace {

const int32 kFrameRateTimerMicroseconds = 1000000;
const char kPauseText[] = "PAWS GAME";
const char kTextTestText[] = "The quick brown fox jumped over the lazy dog. She sells sea shells down by the sea shore.";
const int kPauseTextY = 90;
const int kFrameRateTextY = 2;
const int kTextTestWidth = 100;
const int kTextTestHeight = 50;
// The debug overlays draw in palette colours, not in known ones.
const int kDebugTextColor = 1;
const int kDebugTextEffectColor = 15;
const int kObjectMapColor = 1;
const int kActionMapColor = 101;
const int kMapHighlightColor = 15;

} // End of anonymous namespace

Render::Render(SagaEngine *vm, OSystem *system)
	: _vm(vm), _system(system), _initialized(false), _fps(0), _renderedFrameCount(0), _flags(0) {
	Common::TimerManager *timer = _system->getTimerManager();
	if (timer)
		timer->installTimerProc(&fpsTimerCallback, kFrameRateTimerMicroseconds, this);
	const DisplayLayout &layout = _vm->getDisplayInfo();
	_backGroundSurface.create(layout.logicalWidth, layout.logicalHeight, 1);
	_initialized = true;
}

Render::~Render() {
	if (Common::TimerManager *timer = _system->getTimerManager())
		timer->removeTimerProc(&fpsTimerCallback);
	_backGroundSurface.free();
	_initialized = false;
}

void Render::fpsTimerCallback(void *refCon) {
	static_cast<Render *>(refCon)->fpsTimer();
}

void Render::fpsTimer() {
	_fps = _renderedFrameCount.exchange(0);
}

void Render::drawOverScene(Surface &backBuffer, const Common::Point &mousePoint) {
	// While the interface fades out only the background is drawn; the fade
	// takes the actors away with the panel.
	if (_vm->_interface && _vm->_interface->fadeMode() == kFadeOut)
		return;
	if (_vm->_puzzle && _vm->_puzzle->isActive()) {
		_vm->_puzzle->movePiece(mousePoint);
		_vm->_actor->drawSpeechText();
	} else if (!(_flags & RF_DISABLE_ACTORS) && _vm->_actor) {
		_vm->_actor->drawAll();
	}
	if (_flags & RF_OBJECTMAP_TEST) {
		_vm->_scene->_objectMap->draw(backBuffer, mousePoint, kObjectMapColor, kMapHighlightColor);
		_vm->_scene->_actionMap->draw(backBuffer, mousePoint, kActionMapColor, kMapHighlightColor);
	}
	if ((_flags & RF_ACTOR_PATH_TEST) && _vm->_actor)
		_vm->_actor->drawPathOverlay();
}

void Render::drawScene() {
	if (!_initialized)
		error("Assertion failed %s (%s, %d)", "_initialized", "engines/saga/render", __LINE__);
	_renderedFrameCount++;

	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	Common::Point mousePoint;
	if (Common::EventManager *events = _system->getEventManager())
		mousePoint = events->getMousePos();

	if (!(_flags & (RF_PLACARD | RF_MAP | RF_DEMO_SUBST))) {
		_vm->_scene->draw();
		drawOverScene(backBuffer, mousePoint);
	}

	if ((_flags & RF_MAP) && _vm->_interface)
		_vm->_interface->drawMapMarker();
	// A placard, the substitute and boss pictures, the cutaways and the
	// videos cover the panels too: the interface painted them once, as the
	// mode came, and they draw over it every frame.
	if (_vm->_interface && !(_flags & (RF_PLACARD | RF_DEMO_SUBST)) && _vm->_interface->getMode() != kPanelCutaway &&
			_vm->_interface->getMode() != kPanelVideo)
		_vm->_interface->redraw();
	if (_vm->_interface && _vm->_interface->isDialogMode()) {
		Interface *panel = _vm->_interface;
		panel->drawOptionPanel();
		switch (panel->getMode()) {
		case kPanelQuit:
			panel->drawQuitPanel();
			break;
		case kPanelLoad:
			panel->drawLoadPanel();
			break;
		case kPanelSave:
			panel->drawSavePanel();
			break;
		default:
			break;
		}
	}
	_vm->_scene->drawTextList();
	_vm->processInput();
	// The update reads the pointer the step's events left: a dialog button
	// acts when an update finds the pointer over it with the mouse let go,
	// and a stale pointer counts as moved off, so a click whose move, press
	// and release all came in this frame would be lost.
	if (_vm->_interface) {
		Common::Point pointer = mousePoint;
		if (Common::EventManager *events = _system->getEventManager())
			pointer = events->getMousePos();
		_vm->_interface->onMouse(pointer, kMouseMoved);
	}

	Font *font = _vm->_font;
	if (_flags & RF_SHOW_FPS) {
		char text[20];
		snprintf(text, sizeof(text), "%d", (int)_fps.load());
		const int fontId = font->fontIdFor(kKnownFontSmall);
		const int width = font->textWidth(fontId, text, 0, kFontOutline);
		font->drawText(fontId, backBuffer, text, Common::Point(backBuffer.w - width, kFrameRateTextY), kDebugTextColor,
			kDebugTextEffectColor, kFontOutline);
	}
	if (_flags & RF_RENDERPAUSE) {
		const int fontId = font->fontIdFor(kKnownFontPause);
		const int width = font->textWidth(fontId, kPauseText, 0, kFontOutline);
		font->drawText(fontId, backBuffer, kPauseText, Common::Point((backBuffer.w - width) / 2, kPauseTextY),
			kDebugTextColor, kDebugTextEffectColor, kFontOutline);
	}
	if (_flags & RF_TEXT_TEST) {
		const Common::Rect rect(mousePoint.x, mousePoint.y, mousePoint.x + kTextTestWidth, mousePoint.y + kTextTestHeight);
		font->drawTextInRect(font->fontIdFor(kKnownFontMedium), backBuffer, kTextTestText, rect, kDebugTextColor,
			kDebugTextEffectColor, kFontOutline | kFontCentered);
	}
	if (_flags & RF_PALETTE_TEST)
		backBuffer.drawPalette();

	_system->copyRectToScreen((const byte *)backBuffer.pixels, backBuffer.w, 0, 0, backBuffer.w, backBuffer.h);
	_system->updateScreen();
}

} // End of namespace Saga
