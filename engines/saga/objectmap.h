#ifndef SAGA_OBJECTMAP_H
#define SAGA_OBJECTMAP_H

#include "common/rect.h"
#include "common/types.h"

namespace Saga {

class SagaEngine;
class Surface;
class MemoryReadStreamEndian;

enum HitZoneFlags {
	kHitZoneEnabled = 1 << 0,
	kHitZoneExit = 1 << 1,
	kHitZoneAutoWalk = 1 << 2,
	kHitZoneTerminus = 1 << 3
};

// One shape of a zone: a special point (1 point), a box given by two
// corners (2), or a polygon (3 or more).
struct ClickArea {
	int pointsCount;
	Common::Point *points;
};

class HitZone {
public:
	HitZone(MemoryReadStreamEndian *readStream, int index, int sceneNumber);
	~HitZone();

	int getIndex() const { return _index; }
	int getFlags() const { return _flags; }
	void setFlag(int flag) { _flags |= flag; }
	void clearFlag(int flag) { _flags &= ~flag; }
	int getRightButtonVerb() const { return _rightButtonVerb; }
	int getNameIndex() const { return _nameIndex; }
	int getScriptNumber() const { return _scriptNumber; }
	// An exit keeps the scene it leads to in its name and the entrance in
	// its script number.
	int getSceneNumber() const { return _nameIndex; }
	int getActorsEntrance() const { return _scriptNumber; }
	int getClickAreasCount() const { return _clickAreasCount; }
	const ClickArea &getClickArea(int index) const { return _clickAreas[index]; }

	bool getSpecialPoint(Common::Point &specialPoint) const;
	bool hitTest(const Common::Point &testPoint) const;
	void draw(SagaEngine *vm, Surface &ds, int color);

private:
	int _flags;
	int _clickAreasCount;
	int _rightButtonVerb;
	int _nameIndex;
	int _scriptNumber;
	int _index;
	ClickArea *_clickAreas;
};

class ObjectMap {
public:
	explicit ObjectMap(SagaEngine *vm) : _vm(vm), _hitZoneListCount(0), _hitZoneList(0) {}
	~ObjectMap() { freeMem(); }

	void load(const byte *resourcePointer, size_t resourceLength);
	void freeMem();

	// The index of the first zone accepting the point, or -1.
	int hitTest(const Common::Point &testPoint) const;
	HitZone *getHitZone(int16 index) const;
	int getHitZoneCount() const { return _hitZoneListCount; }

	void draw(Surface &ds, const Common::Point &testPoint, int color, int color2);
	void cmdInfo();

private:
	SagaEngine *_vm;
	int _hitZoneListCount;
	HitZone **_hitZoneList;
};

} // End of namespace Saga

#endif
