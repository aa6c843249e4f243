/*
 * Turns a scene's binary zone table into shapes on the heap and answers which zone a point lies
 * in. ObjectMap::load wraps the resource in one stream, and each HitZone constructor reads on from
 * where the last one stopped, so zones have to be built in file order. hitTest asks the zones in
 * turn and the first to accept wins, so the lower index has precedence where shapes overlap. The
 * zones stay allocated until freeMem, which has to run before another map is loaded.
 */
#include "engines/saga/objectmap.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/isomap.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "gui/debugger.h"

#include <stdlib.h>

namespace Saga {

namespace {

// Bytes a zone takes before its click areas: four single bytes and two 16-bit words.
const int kZoneHeaderSize = 8;
const int kPointSize = 4;

// A point of the first zone of one scene lies six rows too high in the
// games' data.
struct ZonePointFix {
	int sceneNumber;
	int zone;
	int clickArea;
	int point;
	int16 wrongY;
	int16 rightY;
};

// Matched by scene, zone, click area, point and the wrong value itself, so a point that already
// holds another y is left alone: here a y of 123 becomes 129.
const ZonePointFix kZonePointFixes[] = {
	{ 18, 0, 0, 0, 123, 129 },
};

// The memory comes zeroed from calloc, so it must go back through free, not delete. A count of 0
// still gets room for one element, since calloc may return null for 0 bytes and that would look
// like a failure.
template<typename T>
T *allocate(int count, const char *who) {
	T *memory = (T *)calloc(count ? count : 1, sizeof(T));
	if (!memory)
		error("%s Memory allocation error.", who);
	return memory;
}

} // End of anonymous namespace

HitZone::HitZone(MemoryReadStreamEndian *readStream, int index, int sceneNumber) : _index(index) {
	_flags = readStream->readByte();
	_clickAreasCount = readStream->readByte();
	_rightButtonVerb = readStream->readByte();
	// The fourth header byte is skipped to reach the name index.
	readStream->readByte();
	_nameIndex = readStream->readUint16();
	_scriptNumber = readStream->readUint16();

	_clickAreas = allocate<ClickArea>(_clickAreasCount, "HitZone::HitZone");
	for (int i = 0; i < _clickAreasCount; i++) {
		ClickArea &clickArea = _clickAreas[i];
		clickArea.pointsCount = readStream->readUint16LE();
		if (!clickArea.pointsCount)
			error("Assertion failed %s (%s, %d)", "clickArea->pointsCount", "engines/saga/objectmap", __LINE__);
		// Checked before allocating, so a damaged count neither reserves memory for points the
		// stream cannot supply nor reads past its end. Five points, for example, need 20 remaining
		// bytes.
		if ((uint32)clickArea.pointsCount * kPointSize > readStream->size() - readStream->pos())
			error("HitZone::HitZone zone %d: click area %d runs past the map's end", index, i);
		clickArea.points = allocate<Common::Point>(clickArea.pointsCount, "HitZone::HitZone");
		for (int j = 0; j < clickArea.pointsCount; j++) {
			clickArea.points[j].x = readStream->readSint16();
			clickArea.points[j].y = readStream->readSint16();
			for (const ZonePointFix &fix : kZonePointFixes) {
				if (sceneNumber == fix.sceneNumber && index == fix.zone && i == fix.clickArea && j == fix.point &&
						clickArea.points[j].y == fix.wrongY)
					clickArea.points[j].y = fix.rightY;
			}
		}
	}
}

// The point arrays hang off the click areas, so they have to be freed first.
HitZone::~HitZone() {
	for (int i = 0; i < _clickAreasCount; i++)
		free(_clickAreas[i].points);
	free(_clickAreas);
}

// Takes the first one-point click area. Without one the result is false and specialPoint keeps
// what the caller had in it.
bool HitZone::getSpecialPoint(Common::Point &specialPoint) const {
	for (int i = 0; i < _clickAreasCount; i++) {
		if (_clickAreas[i].pointsCount == 1) {
			specialPoint = _clickAreas[i].points[0];
			return true;
		}
	}
	return false;
}

// A disabled zone accepts nothing. One-point areas match neither branch, so a special point does
// not react to the pointer. A box includes its edges: corners (10, 10) and (20, 20) accept x = 20
// but not 21.
bool HitZone::hitTest(const Common::Point &testPoint) const {
	if (!(_flags & kHitZoneEnabled))
		return false;
	for (int i = 0; i < _clickAreasCount; i++) {
		const ClickArea &clickArea = _clickAreas[i];
		if (clickArea.pointsCount == 2) {
			const Common::Point &a = clickArea.points[0];
			const Common::Point &b = clickArea.points[1];
			if (testPoint.x >= a.x && testPoint.x <= b.x && testPoint.y >= a.y && testPoint.y <= b.y)
				return true;
		} else if (clickArea.pointsCount > 2) {
			if (hitTestPoly(clickArea.points, clickArea.pointsCount, testPoint))
				return true;
		}
	}
	return false;
}

void HitZone::draw(SagaEngine *vm, Surface &ds, int color) {
	// In an isometric scene the points are tiles (u, v) on the ground.
	const bool iso = vm->_scene && vm->_scene->isIsoScene();
	Common::Array<Common::Point> screenPoints;
	for (int i = 0; i < _clickAreasCount; i++) {
		const ClickArea &clickArea = _clickAreas[i];
		const Common::Point *points = clickArea.points;
		if (iso) {
			screenPoints.clear();
			for (int j = 0; j < clickArea.pointsCount; j++)
				screenPoints.push_back(vm->_isoMap->tileCoordsToScreenPoint(WorldPos(points[j].x, points[j].y, 0)));
			// There is an element 0 to point at because the constructor rejects an area without
			// points.
			points = &screenPoints[0];
		}
		if (clickArea.pointsCount == 2) {
			const Common::Point &a = points[0];
			const Common::Point &b = points[1];
			// Both corners are inside the box.
			Common::Rect box(MIN(a.x, b.x), MIN(a.y, b.y), MAX(a.x, b.x) + 1, MAX(a.y, b.y) + 1);
			ds.outlineRect(box, color);
		} else if (clickArea.pointsCount > 2) {
			ds.drawPolyLine(points, clickArea.pointsCount, color);
		}
	}
}

// An empty resource leaves the object as it was. A map with zero zones still allocates a list, so
// even after that one freeMem must come before the next load.
void ObjectMap::load(const byte *resourcePointer, size_t resourceLength) {
	if (resourceLength == 0)
		return;
	if (resourceLength < 4)
		error("ObjectMap::load wrong resourceLength");
	MemoryReadStreamEndian readS(resourcePointer, (uint32)resourceLength, _vm->isBigEndian());
	const int count = readS.readSint16();
	if (count < 0)
		error("ObjectMap::load _hitZoneListCount < 0");
	if (_hitZoneList)
		error("ObjectMap::load _hitZoneList != NULL");
	_hitZoneList = allocate<HitZone *>(count, "ObjectMap::load");
	const int sceneNumber = _vm->_scene ? _vm->_scene->currentSceneNumber() : 0;
	for (int i = 0; i < count; i++) {
		if (readS.size() - readS.pos() < kZoneHeaderSize)
			error("ObjectMap::load zone %d runs past the map's end", i);
		_hitZoneList[i] = new HitZone(&readS, i, sceneNumber);
		// Raised zone by zone, so the count covers just the zones that are already built.
		_hitZoneListCount = i + 1;
	}
}

void ObjectMap::freeMem() {
	for (int i = 0; i < _hitZoneListCount; i++)
		delete _hitZoneList[i];
	free(_hitZoneList);
	// Resetting the pointer and the count lets load run again and makes a repeated call harmless.
	_hitZoneList = 0;
	_hitZoneListCount = 0;
}

int ObjectMap::hitTest(const Common::Point &testPoint) const {
	for (int i = 0; i < _hitZoneListCount; i++) {
		if (_hitZoneList[i]->hitTest(testPoint))
			return i;
	}
	return -1;
}

// A bad index ends in error() instead of a null result, so callers have to filter out the -1 of
// hitTest first.
HitZone *ObjectMap::getHitZone(int16 index) const {
	if (index < 0 || index >= _hitZoneListCount)
		error("ObjectMap::getHitZone wrong index 0x%X", index);
	return _hitZoneList[index];
}

void ObjectMap::draw(Surface &ds, const Common::Point &testPoint, int color, int color2) {
	// An isometric scene's zones lie on the ground: the pointer is lowered
	// to the protagonist's height and turned into the tile under it.
	Common::Point pickPoint = testPoint;
	if (_vm->_scene && _vm->_scene->isIsoScene()) {
		const ActorEntry *protagonist = _vm->_actor->protagonist();
		if (!protagonist)
			error("Assertion failed %s (%s, %d)", "_vm->_actor->_protagonist", "engines/saga/objectmap", __LINE__);
		pickPoint.y = (int16)(pickPoint.y - protagonist->_place.z);
		const WorldPos tile = _vm->_isoMap->screenPointToTileCoords(pickPoint);
		pickPoint = Common::Point((int16)tile.x, (int16)tile.y);
	}
	// When no zone is hit, -1 matches no index below and the zones all get the plain colour.
	const int hitZoneIndex = hitTest(pickPoint);
	for (int i = 0; i < _hitZoneListCount; i++)
		_hitZoneList[i]->draw(_vm, ds, i == hitZoneIndex ? color2 : color);
	if (hitZoneIndex != -1) {
		char text[32];
		snprintf(text, sizeof(text), "hitZone %d", hitZoneIndex);
		_vm->_font->drawText(_vm->_font->fontIdFor(kKnownFontSmall), ds, text, Common::Point(2, 2), 1, 15, kFontOutline);
	}
}

void ObjectMap::cmdInfo() {
	if (GUI::Debugger *console = _vm->getDebugger())
		console->consolePrintf("%d zone(s) loaded.\n\n", _hitZoneListCount);
}

} // End of namespace Saga
