/*
 * Draws the speakers' portraits over the main panel and loads the two sprite sets they come from.
 * Each draw works out the second game's dimmed background colour afresh, then takes the left
 * picture from the protagonist set and the right one from the speaker set. The setters only store
 * what the next drawPortraits() reads, so nothing changes on screen until it runs.
 */
#include "engines/saga/interface.h"

#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/render.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/sprite.h"

namespace Saga {

namespace {

struct PortraitLayout {
	// From the main panel's origin; a right x below 0: no right portrait.
	int leftX, leftY;
	int rightX, rightY;
};

const PortraitLayout kPortraitLayouts[2] = {
	{ 5, 4, 274, 4 },
	{ 11, 12, -1, -1 },
};

// The second game's portrait background, which its barometer dims.
const int kPortraitBgColorIndex = 254;
const int kFullBarometer = 256;

} // End of anonymous namespace

void Interface::setPortraitBgColor(int red, int green, int blue) {
	_portraitBgColor.red = (byte)red;
	_portraitBgColor.green = (byte)green;
	_portraitBgColor.blue = (byte)blue;
}

void Interface::loadSpeakerPortraits(int resourceId) {
	_speakerPortraits->freeMem();
	_vm->_sprite->loadList(resourceId, *_speakerPortraits);
}

void Interface::loadProtagonistPortraits(int resourceId) {
	_protagonistPortraits->freeMem();
	_vm->_sprite->loadList(resourceId, *_protagonistPortraits);
}

void Interface::drawPortraits() {
	if (!_vm->_scene->isInGame() || _fadeMode == kFadeOut)
		return;
	const bool first = _vm->getGameType() == kGameTypeFirst;
	if (!first) {
		// The stored colour is scaled in whole numbers: a red of 200 at a barometer of 128 gives
		// 200 * 128 / 256 = 100. From 256 up the entry turns white instead of the stored colour.
		const int barometer = _vm->_barometer;
		if (barometer >= kFullBarometer)
			_vm->_gfx->setPaletteColor(kPortraitBgColorIndex, 255, 255, 255);
		else
			_vm->_gfx->setPaletteColor(kPortraitBgColorIndex, _portraitBgColor.red * barometer / 256,
				_portraitBgColor.green * barometer / 256, _portraitBgColor.blue * barometer / 256);
	}
	const PortraitLayout &layout = kPortraitLayouts[first ? 0 : 1];
	Surface &surface = _vm->_gfx->getBackBuffer();
	const Common::Rect screen(surface.w, surface.h);
	const bool speaking = _currentMode == kPanelMain || _currentMode == kPanelConverse ||
		_modeWhileLocked == kPanelMain || _modeWhileLocked == kPanelConverse;
	if (speaking && _leftPortrait >= 0 && _leftPortrait < _protagonistPortraits->count)
		_vm->_sprite->drawAt(surface, screen, *_protagonistPortraits, _leftPortrait,
			Common::Point(_mainPanel.x + layout.leftX, _mainPanel.y + layout.leftY), 256);
	if (_mainPanelUp || layout.rightX < 0)
		return;
	// An index too high for the loaded set falls back to 0, and stays so since the field itself
	// changes. The next test is still needed for a negative index and for an empty set, where even
	// 0 is out of range.
	if (_rightPortrait >= _speakerPortraits->count)
		_rightPortrait = 0;
	if (_rightPortrait >= 0 && _rightPortrait < _speakerPortraits->count)
		_vm->_sprite->drawAt(surface, screen, *_speakerPortraits, _rightPortrait,
			Common::Point(_mainPanel.x + layout.rightX, _mainPanel.y + layout.rightY), 256);
}

} // End of namespace Saga
