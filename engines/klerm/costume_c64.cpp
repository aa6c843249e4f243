// The costumes of the Commodore 64 games: a limb table and a step table
// give each of the eight limbs its cel for the actor's direction and
// whether it walks; the cels are rows of two-bit pixels.

#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/costume.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/util.h"

namespace Klerm {

namespace {

// The actors' colours, by actor number (and by costume number).
const byte kC64ActorColors[25] = {0, 7, 2, 6, 9, 1, 3, 7, 7, 1, 1, 9, 1, 4, 5, 5, 4, 1, 0, 5, 4, 2, 2, 7, 7};
const uint32 kDataBase = 9;
const int kC64Limbs = 8;
const int kCelHeader = 6;

} // End of anonymous namespace

C64CostumeLoader::C64CostumeLoader(KlermEngine *vm)
	: BaseCostumeLoader(vm), _costumeId(-1), _resource(0), _size(0), _limbTable(0), _stepTable(0), _firstCelDepth(0) {
}

void C64CostumeLoader::loadCostume(int id) {
	_costumeId = id;
	_resource = _vm->getResourceAddress(rtCostume, id);
	_size = _resource ? _vm->getResourceSize(rtCostume, id) : 0;
	_limbTable = kDataBase + (at(5) | (at(6) << 8));
	_stepTable = kDataBase + (at(7) | (at(8) << 8));
	// The depth below the actor's position the first cels reach.
	int depth = 0;
	for (int limb = 0; limb < kC64Limbs; limb++)
		depth = MAX<int>(depth, at(celOf(limb, 0) + 3));
	_firstCelDepth = depth + 1;
}

uint32 C64CostumeLoader::celOf(int limb, int code) const {
	const byte a = at(_limbTable + limb);
	const byte b = at(_limbTable + a + code);
	const byte d = at(_limbTable + b);
	const byte e = at(kDataBase + d);
	const uint32 cel = at(kDataBase + e + 2) | (at(kDataBase + ((e + at(4)) & 0xFF)) << 8);
	return kDataBase + cel;
}

C64CostumeRenderer::C64CostumeRenderer(KlermEngine *vm) : BaseCostumeRenderer(vm), _loader(vm) {
}

void C64CostumeRenderer::setCostume(int costume, int) {
	_loader.loadCostume(costume);
}

byte C64CostumeRenderer::drawLimb(Actor *a, int limb) {
	if (limb >= kC64Limbs || !_loader._resource)
		return 0;
	if (limb == 0) {
		_extentTop = 200;
		_extentBottom = 0;
	}
	const int direction = angleToSimpleDirection(a->_direction);
	const byte c = _loader.at(_loader._stepTable + limb + 8 * (direction + (a->_walkState == 0 ? 4 : 0)));
	const bool flipped = (c & 0x80) != 0;
	const uint32 cel = _loader.celOf(limb, c & 0x7F);

	byte palette[4] = {0, 0, 0, 0};
	if (_vm->getCurrentLights() & 8) {
		palette[1] = 10;
		palette[2] = kC64ActorColors[_drawActorNum % ARRAYSIZE(kC64ActorColors)];
	} else {
		palette[2] = palette[3] = 11;
	}
	const int width = _loader.at(cel), height = _loader.at(cel + 1);
	const int xOffset = _loader.at(cel + 2), yOffset = _loader.at(cel + 3);
	if (!width || !height)
		return 0;
	int o = 8 * xOffset;
	if (flipped)
		o = xOffset ? 8 * xOffset - 8 : 0;
	const int xOrigin = _drawX - (int)a->_actorWidth / 2 + 4 + o, yOrigin = _drawY - yOffset;
	const byte *mask = roomMask(_zPlane);
	const byte *end = maskEnd(mask);

	for (int r = 0; r < height; r++) {
		const int y = yOrigin + r;
		for (int j = 0; j < width; j++) {
			int column = 8 * j;
			if (flipped)
				column = 8 * (width - (xOffset == 2 ? 2 : 1) - j);
			const int x = xOrigin + column;
			// A column starting inside the output draws what falls inside
			// it; the pixels past its right edge are cut, not wrapped.
			if (y < 0 || y >= _height || x < 0 || x >= _width)
				continue;
			const byte bits = _loader.at(cel + kCelHeader + r * width + j);
			for (int p = 0; p < 4; p++) {
				const int value = flipped ? (bits >> (2 * p)) & 3 : (bits >> (6 - 2 * p)) & 3;
				if (!value)
					continue;
				for (int k = 0; k < 2; k++) {
					const int px = x + 2 * p + k;
					if (px >= _width || maskedAt(mask, end, px, y))
						continue;
					_pixels[y * _pitch + px] = palette[value];
				}
			}
		}
	}
	_extentTop = MIN<int32>(_extentTop, yOrigin);
	_extentBottom = MAX<int32>(_extentBottom, yOrigin + height);
	_vm->markRectAsDirty(kMainVirtScreen, xOrigin, xOrigin + 8 * width, yOrigin, yOrigin + height, _drawActorNum);
	return 0;
}

} // End of namespace Klerm
