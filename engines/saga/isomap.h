#ifndef SAGA_ISOMAP_H
#define SAGA_ISOMAP_H

#include "common/rect.h"
#include "common/types.h"
#include "engines/saga/actor.h"

#include <vector>

namespace Saga {

class SagaEngine;

enum {
	kIsoPlatformTiles = 8,
	kIsoPlatformLevels = 16,
	kIsoMapSize = 16,
	kIsoMapResourceLength = 514,
	kIsoMultiRecordLength = 14,
	kIsoTileRecordLength = 8,
	kIsoPlatformRecordLength = 136,
	kIsoMetaTileRecordLength = 36,
	kIsoSearchDiameter = 30,
	kIsoSearchCenter = 15,
	kIsoDragonSearchDiameter = 48,
	kIsoDragonSearchCenter = 24,
	kIsoSearchQueueSize = 128,
	kIsoPathDirectionsMax = 256
};

struct IsoTileData {
	byte height;
	byte attributes;
	uint16 offset;
	uint16 terrainMask;
	byte fgdBgdAttr;
};

struct TilePlatformData {
	int16 metaTile;
	int16 height;
	int16 highestPixel;
	byte vBits;
	byte uBits;
	int16 tiles[kIsoPlatformTiles][kIsoPlatformTiles];
};

struct MetaTileData {
	uint16 highestPlatform;
	uint16 highestPixel;
	int16 stack[kIsoPlatformLevels];
};

struct MultiTileEntryData {
	int16 offset;
	byte u, v, h;
	byte uSize, vSize;
	byte numStates;
	byte currentState;
};

// The map of an isometric scene: metatiles of stacked platforms of tiles,
// the doors among them, and the view that follows the centre actor.
// Everything is read from the scene's resources and checked as it is read.
class IsoMap {
public:
	explicit IsoMap(SagaEngine *vm);

	void loadImages(const byte *resource, size_t length);
	void loadPlatforms(const byte *resource, size_t length);
	void loadMetaTiles(const byte *resource, size_t length);
	void loadMap(const byte *resource, size_t length);
	void loadMulti(const byte *resource, size_t length);
	void freeMem();

	int16 getTile(int16 u, int16 v, int16 z);
	const IsoTileData *getTileRecord(int16 u, int16 v, int16 z);
	int16 findMulti(int16 tileIndex, int16 absU, int16 absV, int16 absH);
	void setTileDoorState(int doorNumber, int doorState);

	Common::Point tileCoordsToScreenPoint(const WorldPos &location) const;
	WorldPos screenPointToTileCoords(const Common::Point &point) const;
	void adjustScroll(bool jump);
	bool findNearestHole(int16 &u, int16 &v, int &direction);

	void setMapPosition(int16 x, int16 y) { _mapPosition = Common::Point(x, y); }
	const Common::Point &mapPosition() const { return _mapPosition; }
	const Common::Point &viewScroll() const { return _viewScroll; }
	void setViewScroll(const Common::Point &scroll) { _viewScroll = scroll; }
	int tilesCount() const { return (int)_tiles.size(); }
	int multiCount() const { return (int)_multiTable.size(); }
	const MultiTileEntryData &multi(int index) const { return _multiTable[index]; }
	bool isLoaded() const { return !_metaTiles.empty() && !_platforms.empty(); }

	// Walking from tile to tile, at the protagonist's platform level. The
	// paths go into the actor's tile directions and walk step count.
	void testPossibleDirections(int16 u, int16 v, uint16 terrainMasks[8], bool skipCenter);
	void pushPoint(int16 u, int16 v, uint16 cost, uint16 direction);
	void findTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end);
	void placeOnTileMap(const WorldPos &start, WorldPos &result, int16 distance, uint16 direction);
	bool checkDragonPoint(int16 u, int16 v, uint16 direction);
	void pushDragonPoint(int16 u, int16 v, uint16 direction);
	void findDragonTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end, uint16 initialDirection);
	bool nextTileTarget(ActorEntry *actor);

private:
	SagaEngine *_vm;
	std::vector<byte> _tileData;
	std::vector<IsoTileData> _tiles;
	std::vector<TilePlatformData> _platforms;
	std::vector<MetaTileData> _metaTiles;
	std::vector<MultiTileEntryData> _multiTable;
	std::vector<int16> _multiTableData;
	byte _edgeType;
	int16 _mapMetaTiles[kIsoMapSize][kIsoMapSize];
	Common::Point _mapPosition;
	Common::Point _viewScroll;

	struct TilePoint {
		bool visited;
		byte direction;
		uint16 cost;
	};
	struct TileCell {
		byte u, v;
		byte direction;
		uint16 cost;
	};
	void clearSearch();
	void clearDragonSearch();
	void blockActorTiles(const ActorEntry *walker, int16 baseU, int16 baseV, int low, int high);
	int collectPath(int bestU, int bestV, int centre, bool dragon);
	void givePath(ActorEntry *actor, int count);

	int16 _platformHeight = 0;
	TilePoint _searchArray[kIsoSearchDiameter][kIsoSearchDiameter];
	TileCell _queue[kIsoSearchQueueSize];
	int16 _queueCount = 0;
	TilePoint _dragonSearchArray[kIsoDragonSearchDiameter][kIsoDragonSearchDiameter];
	TileCell _dragonQueue[kIsoSearchQueueSize];
	int16 _writeCount = 0, _readCount = 0;
	byte _pathDirections[kIsoPathDirectionsMax];
};

} // End of namespace Saga

#endif
