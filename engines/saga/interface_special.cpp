#include "engines/saga/interface.h"

#include "common/debug.h"
#include "common/events.h"
#include "engines/saga/actor.h"
#include "engines/saga/events.h"
#include "engines/saga/gfx.h"
#include "engines/saga/music.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sound.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// The second game's decoy picture in its interface resources.
const int kBossImageResource = 19;
const int kImagePaletteBytes = 256 * 3;
const int kImageHeaderBytes = 8;

} // End of anonymous namespace

void Interface::bossKey() {
	if (_vm->getGameType() != kGameTypeSecond || _modeBeforeBoss != -1 || _fadeMode != 0)
		return;
	_vm->_sound->pauseSound();
	_vm->_sound->pauseSpeech();
	_vm->_music->pause();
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
	byte *image = 0;
	size_t imageLength = 0;
	int width = 0, height = 0;
	_vm->_gfx->getCurrentPal(_keptPalette);
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	if (_vm->decodeBGImage(resource, length, &image, &imageLength, &width, &height) == 0) {
		if (width <= backBuffer.w && height <= backBuffer.h)
			backBuffer.blit(Common::Rect(width, height), image);
		if (length >= (size_t)(kImageHeaderBytes + kImagePaletteBytes)) {
			const byte *colours = _vm->getImagePal(resource, length);
			PalEntry palette[256];
			for (int c = 0; c < 256; ++c) {
				palette[c].red = colours[c * 3];
				palette[c].green = colours[c * 3 + 1];
				palette[c].blue = colours[c * 3 + 2];
			}
			_vm->_gfx->setPalette(palette, true);
		}
	} else {
		warning("Interface::bossKey the boss picture cannot be decoded");
	}
	free(image);
	free(resource);
}

void Interface::leaveBoss() {
	_vm->_render->clearFlag(RF_DEMO_SUBST);
	_vm->_sound->resumeSound();
	_vm->_sound->resumeSpeech();
	_vm->_music->resume();
	PalEntry dark[256];
	memset(dark, 0, sizeof(dark));
	_vm->_gfx->setPalette(dark, true);
	setMode(_modeBeforeBoss);
	_vm->_render->drawScene();
	_vm->_gfx->setPalette(_keptPalette, true);
	_modeBeforeBoss = -1;
}

void Interface::leaveSceneSubstitute() {
	_vm->_render->clearFlag(RF_DEMO_SUBST);
	_vm->_gfx->setPalette(_keptPalette);
	setMode(kPanelMain);
	_vm->_script->clearPendingVerb();
}

void Interface::chapterSelectionMouseMoved(const Common::Point &mousePoint) {
	const uint16 id = _vm->_actor->pickAt(mousePoint, true);
	_vm->_script->_hoverObject = objectTypeId(id) == kGameObjectActor ? id : 0;
}

void Interface::chapterSelectionClicked() {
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
