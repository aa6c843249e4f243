/*
 * Switches between normal play and the full-screen pictures (the decoy and the world map), leaves
 * a scene substitute, and handles the pointer during chapter selection. Entering a picture saves
 * the palette in _keptPalette and leaving puts it back, so that one slot must not be overwritten
 * in between. Pictures are decoded straight into the back buffer, while fades redraw the scene
 * frame by frame and block until they finish.
 */
#include "engines/saga/interface.h"

#include "common/debug.h"
#include "common/events.h"
#include "common/system.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/isomap.h"
#include "engines/saga/music.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sound.h"
#include "engines/saga/sprite.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// The second game's decoy picture in its interface resources.
const int kBossImageResource = 19;
// The first game's map of the world, and the cross-hair's two looks.
const int kMapImageResource = 1686;
const int kMapMarkerSprites[2] = { 82, 83 };
const int kFadeSteps = 6;
const uint32 kFadeStepMillis = 5;
const int kImagePaletteBytes = 256 * 3;
const int kImageHeaderBytes = 8;

} // End of anonymous namespace

// _modeBeforeBoss doubles as the "picture is up" flag: at -1 the key works, otherwise it holds the
// mode to return to and a second press does nothing until leaveBoss() resets it. A running fade
// blocks the key too.
void Interface::bossKey() {
	if (_vm->getGameType() != kGameTypeSecond || _modeBeforeBoss != -1 || _fadeMode != 0)
		return;
	_vm->_sound->pauseSound();
	_vm->_sound->pauseSpeech();
	_vm->_music->pause();
	_vm->_gfx->showCursor(false);
	ResourceContext *context = _vm->_resource->findContext(kFileTypeResources, 0);
	byte *resource = 0;
	size_t length = 0;
	if (context)
		_vm->_resource->loadResource(context, kBossImageResource, resource, length);
	if (!length) {
		free(resource);
		error("Interface::bossKey() unable to load Boss image resource");
	}
	_modeBeforeBoss = _currentMode;
	setMode(kPanelBoss);
	_vm->_gfx->getCurrentPal(_keptPalette);
	// Works on a copy, so that a picture without a palette of its own keeps the current colours
	// and _keptPalette stays as leaveBoss() needs it.
	PalEntry palette[256];
	memcpy(palette, _keptPalette, sizeof(palette));
	showFullScreenPicture(resource, length, palette);
	_vm->_gfx->setPalette(palette, true);
	free(resource);
}

// Fills palette only if decoding succeeds and the resource has at least 8 + 768 = 776 bytes;
// otherwise the caller's colours stand, so the caller must fill it beforehand.
void Interface::showFullScreenPicture(const byte *resource, size_t length, PalEntry palette[256]) {
	byte *image = 0;
	size_t imageLength = 0;
	int width = 0, height = 0;
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	if (_vm->decodeBGImage(resource, length, &image, &imageLength, &width, &height) != 0) {
		warning("Interface: a full-screen picture cannot be decoded");
		return;
	}
	// A picture larger than the back buffer is not drawn at all, but its palette is still handed
	// back.
	if (width <= backBuffer.w && height <= backBuffer.h)
		backBuffer.blit(Common::Rect(width, height), image);
	free(image);
	// A picture too short for its palette leaves the one given.
	if (length < (size_t)(kImageHeaderBytes + kImagePaletteBytes))
		return;
	const byte *colours = _vm->getImagePal(resource, length);
	for (int c = 0; c < 256; ++c) {
		palette[c].red = colours[c * 3];
		palette[c].green = colours[c * 3 + 1];
		palette[c].blue = colours[c * 3 + 2];
	}
}

void Interface::fadeThroughFrames(const PalEntry *palette, bool towardsBlack) {
	// The frames of a fade read input too; the map is not left halfway in.
	_mapFading = true;
	for (int i = 0; i < kFadeSteps; ++i) {
		// The six steps give 0.0, 0.2 and so on to 1.0, so the last frame reaches the target
		// colours. The factor and kFadeSteps have to change together.
		const double percent = i * 0.2;
		if (towardsBlack)
			_vm->_gfx->palToBlack(palette, percent);
		else
			_vm->_gfx->blackToPal(palette, percent);
		_vm->_render->drawScene();
		g_system->delayMillis(kFadeStepMillis);
	}
	_mapFading = false;
}

void Interface::mapPanelShow() {
	_vm->_gfx->showCursor(false);
	ResourceContext *context = _vm->_resource->findContext(kFileTypeResources, 0);
	byte *resource = 0;
	size_t length = 0;
	if (context)
		_vm->_resource->loadResource(context, _vm->_resource->convertMacResourceId(kMapImageResource), resource, length);
	if (!length) {
		free(resource);
		error("Interface::mapPanelShow() unable to load Tycho map resource");
	}
	_vm->_gfx->getCurrentPal(_keptPalette);
	fadeThroughFrames(_keptPalette, true);
	// The flag goes up between the two fades, while the screen is black, so the change of view is
	// not seen.
	_vm->_render->setFlag(RF_MAP);
	PalEntry palette[256];
	memcpy(palette, _keptPalette, sizeof(palette));
	showFullScreenPicture(resource, length, palette);
	fadeThroughFrames(palette, false);
	free(resource);
	_reminderState = 0;
	redraw();
	_mapMarkerShown = true;
}

void Interface::drawMapMarker() {
	// The flip comes before the bounds test, so the cross-hair keeps its rhythm even while its
	// position lies outside the room. After mapPanelShow() sets true, the first call flips to
	// false and draws sprite 83, the next one 82.
	_mapMarkerShown = !_mapMarkerShown;
	const Common::Point &position = _vm->_isoMap->mapPosition();
	const Common::Rect room(_vm->getDisplayInfo().logicalWidth, _vm->_scene->getHeight());
	if (!room.contains(position))
		return;
	const SpriteSet &sprites = _vm->_sprite->_mainSet;
	const int sprite = kMapMarkerSprites[_mapMarkerShown ? 0 : 1];
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	if (sprite < sprites.count)
		_vm->_sprite->drawAt(backBuffer, Common::Rect(backBuffer.w, backBuffer.h), sprites, sprite, position, 256);
}

void Interface::leaveMap() {
	PalEntry current[256];
	_vm->_gfx->getCurrentPal(current);
	fadeThroughFrames(current, true);
	_vm->_render->clearFlag(RF_MAP);
	setMode(kPanelMain);
	_vm->_gfx->showCursor(true);
	// Draws the scene once under the black palette, before the kept colours fade in.
	_vm->_render->drawScene();
	fadeThroughFrames(_keptPalette, false);
}

void Interface::leaveBoss() {
	_vm->_render->clearFlag(RF_DEMO_SUBST);
	_vm->_sound->resumeSound();
	_vm->_sound->resumeSpeech();
	_vm->_music->resume();
	// An all-black palette covers the change: the scene is redrawn in its old mode first, and the
	// kept colours come back after that.
	PalEntry dark[256];
	memset(dark, 0, sizeof(dark));
	_vm->_gfx->setPalette(dark, true);
	setMode(_modeBeforeBoss);
	_vm->_render->drawScene();
	_vm->_gfx->setPalette(_keptPalette, true);
	_vm->_gfx->showCursor(true);
	_modeBeforeBoss = -1;
}

void Interface::leaveSceneSubstitute() {
	_vm->_render->clearFlag(RF_DEMO_SUBST);
	_vm->_gfx->setPalette(_keptPalette);
	setMode(kPanelMain);
	_vm->_script->clearPendingVerb();
}

void Interface::chapterSelectionMouseMoved(const Common::Point &mousePoint) {
	// Only an actor counts as hovered; anything else stores 0, which chapterSelectionClicked()
	// takes as nothing to do.
	const uint16 id = _vm->_actor->pickAt(mousePoint, true);
	_vm->_script->_hoverObject = objectTypeId(id) == kGameObjectActor ? id : 0;
}

void Interface::chapterSelectionClicked() {
	// Speech stops before the test below, so a click on empty ground silences it too.
	_vm->_actor->stopSpeech();
	const uint16 id = _vm->_script->_hoverObject;
	if (!id)
		return;
	int script = 0;
	switch (objectTypeId(id)) {
	case kGameObjectActor:
	case kGameObjectObject:
		script = _vm->_actor->getObjectScriptEntrypointNumber(id);
		break;
	case kGameObjectHitZone: {
		const HitZone *zone = _vm->_scene->_actionMap->getHitZone(objectIdToIndex(id));
		// A zone without the exit flag leaves script at 0, and the click ends at the test below.
		if (zone->getFlags() & kHitZoneExit)
			script = zone->getScriptNumber();
		break;
	}
	default:
		break;
	}
	if (script < 1)
		return;
	_vm->_events->queueEvent(scriptEvent(kEventExecNonBlocking, _vm->_scene->getScriptModuleNumber(), script,
		_vm->_script->getVerbType(kVerbUse), id, 0, id));
}

} // End of namespace Saga
