// AKOS costumes of versions 7 and 8 and the later HE games: the palette
// blocks an actor's colours are remapped from.

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

void Actor::remapActorPalette(int r, int g, int b, int threshold) {
	if (!inCurrentRoom()) {
		debugChannel(1, kDebugActors, "Actor::remapActorPalette: Actor %d not in current room", _actorNum);
		return;
	}
	const byte *akos = _vm->getResourceAddress(rtCostume, _costumeNum);
	if (!akos) {
		debugChannel(1, kDebugActors, "Actor::remapActorPalette: Can't remap actor %d, costume %d not found", _actorNum,
		             _costumeNum);
		return;
	}
	const byte *akpl = _vm->findResourceData(MKTAG('A', 'K', 'P', 'L'), akos);
	if (!akpl) {
		debugChannel(1, kDebugActors,
		             "Actor::remapActorPalette: Can't remap actor %d, costume %d doesn't contain an AKPL block", _actorNum,
		             _costumeNum);
		return;
	}
	const byte *rgbs = _vm->findResourceData(MKTAG('R', 'G', 'B', 'S'), akos);
	if (!rgbs) {
		debugChannel(1, kDebugActors, "Actor::remapActorPalette: Can't remap actor %d costume %d doesn't contain an RGB block",
		             _actorNum, _costumeNum);
		return;
	}
	// One AKPL entry a colour, three RGBS bytes each; the shorter block
	// bounds both.
	const int entries = MIN(_vm->getResourceDataSize(akpl), _vm->getResourceDataSize(rgbs) / 3);
	for (int i = 0; i < entries && i < 256; i++) {
		if (_shadowKind && akpl[i] <= 15)
			continue;
		const byte *rgb = rgbs + i * 3;
		_colorMap[i] = (byte)_vm->remapPaletteColor(rgb[0] * r / 256, rgb[1] * g / 256, rgb[2] * b / 256, threshold);
	}
}

} // End of namespace Klerm
