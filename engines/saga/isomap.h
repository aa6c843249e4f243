#ifndef SAGA_ISOMAP_H
#define SAGA_ISOMAP_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"
#include "engines/saga/actor.h"

namespace Saga {

class SagaEngine;
class Surface;
struct SpriteSet;

enum {
	kIsoPlatformTiles = 8,
	kIsoPlatformLevels = 16,
	kIsoMapSize = 16,
	kIsoMapResourceLength = 514,
	kIsoMultiRecordLength = 14,
	kIsoTileRecordLength = 8,
	kIsoPlatformRecordLength = 136,
	kIsoMetaTileRecordLength = 36,
	SAGA_SEARCH_DIAMETER = 30,
	SAGA_SEARCH_QUEUE_SIZE = 128,
	kIsoPathBufferSize = 256
};

enum {
	SAGA_DRAGON_SEARCH_DIAMETER = 48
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

	// The whole world back to front into the scene's part of the surface.
	void draw(Surface &surface);
	// The sprite, then the tiles standing in front of it at its location.
	void drawSprite(Surface &surface, const SpriteSet &spriteList, int spriteNumber, const WorldPos &location,
		const Common::Point &screenPosition, int scale);

	// The tile steps from start towards end into the actor's walk, as far
	// as the terrain lets it come; 0 steps when it cannot move.
	void findTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end);
	// The next tile step of the walk as the actor's step goal; false at its end.
	bool nextTileTarget(ActorEntry *actor);
	void testPossibleDirections(int16 u, int16 v, uint16 masks[8], bool skipCenter);
	// A free tile about distance tiles from start, the preferred direction
	// first; its centre goes into result's u and v.
	void placeOnTileMap(const WorldPos &start, WorldPos &result, int16 distance, uint16 direction);
	// The dragon's walk: straight runs and sideways turns, never back.
	void findDragonTilePath(ActorEntry *actor, const WorldPos &start, const WorldPos &end, uint16 initialDirection);
	bool checkDragonPoint(int16 u, int16 v, uint16 direction);
	void pushDragonPoint(int16 u, int16 v, uint16 direction);

	void setMapPosition(int16 x, int16 y) { _mapPosition = Common::Point(x, y); }
	const Common::Point &mapPosition() const { return _mapPosition; }
	const Common::Point &viewScroll() const { return _viewScroll; }
	void setViewScroll(const Common::Point &scroll) { _viewScroll = scroll; }
	int tilesCount() const { return (int)_tiles.size(); }
	int multiCount() const { return (int)_multiTable.size(); }
	const MultiTileEntryData &multi(int index) const { return _multiTable[index]; }
	bool isLoaded() const { return !_metaTiles.empty() && !_platforms.empty(); }

private:
	struct SearchPoint {
		bool visited;
		byte direction;
		uint16 cost;
	};
	struct QueueCell {
		byte u, v;
		byte direction;
		uint16 cost;
	};
	// A search's cells go out cheapest first, and of equally dear ones the
	// first queued first; a full queue takes no more. A step costs at most
	// 10, so every queued cost lies within kCostRings of the cheapest, and a
	// ring per cost modulo kCostRings keeps them in that order without
	// sorting.
	enum { kCostRings = 16 };
	struct CostRing {
		int first, count;
		QueueCell cells[SAGA_SEARCH_QUEUE_SIZE];
	};
	void startSearch(int baseU, int baseV);
	void pushPoint(int16 u, int16 v, uint16 cost, uint16 direction);
	QueueCell popCheapest();
	// The tile record at the walker's level of a cell of the search's grid
	// (0 to SAGA_SEARCH_DIAMETER - 1 each way), read in the search whose
	// stamp it carries. A cell's directions look at its neighbours too, so
	// each tile was read up to nine times.
	struct SearchCell {
		const IsoTileData *tile;
		uint16 tileStamp;
	};
	const IsoTileData *searchTile(SearchCell &cell, int u, int v);
	// testPossibleDirections at a cell of the search's grid.
	void searchDirections(int u, int v, uint16 masks[8], bool skipCenter);
	void directionMasks(const IsoTileData *centre, const IsoTileData *const neighbours[8], uint16 masks[8],
		bool skipCenter);
	// What a tile's terrain adds to the directions out of a cell, as the
	// cell's own tile and as each of its eight neighbours, made the first
	// time they are needed: a search needs them at every cell it takes.
	struct TileDirectionMasks {
		bool made;
		uint16 asCentre[8];
		uint16 asNeighbour[8][3];
	};
	const TileDirectionMasks &directionMasksOf(const IsoTileData *tile);
	void collectPath(ActorEntry *actor, int bestU, int bestV);
	void setPlatformHeight();
	int metaTileAt(int u, int v) const;
	// The platform at level z (0 to 15) of the metatile that holds tile (u,
	// v); null where there is none.
	const TilePlatformData *platformAt(int16 u, int16 v, int16 z) const;
	// The record of the tile of that index at (u, v, z), a door's tile
	// through its state; null for none.
	const IsoTileData *tileRecordOf(int16 tileIndex, int16 u, int16 v, int16 z);
	void drawTiles(Surface &surface, const WorldPos *location);
	void drawMetaTile(Surface &surface, int index, const Common::Point &point, int absU, int absV);
	void drawSpriteMetaTile(Surface &surface, int index, const Common::Point &point, int absU, int absV,
		const WorldPos &location);
	void drawLevels(Surface &surface, int index, Common::Point point, int absU, int absV, const WorldPos *location);
	void drawPlatformAt(Surface &surface, int index, const Common::Point &point, int absU, int absV, int level,
		const WorldPos *location);
	void drawTile(Surface &surface, int tileIndex, const Common::Point &point, const WorldPos *location);

	SagaEngine *_vm;
	Common::Array<byte> _tileData;
	Common::Array<IsoTileData> _tiles;
	Common::Array<TileDirectionMasks> _tileDirectionMasks;
	Common::Array<TilePlatformData> _platforms;
	Common::Array<MetaTileData> _metaTiles;
	Common::Array<MultiTileEntryData> _multiTable;
	Common::Array<int16> _multiTableData;
	byte _edgeType;
	int16 _mapMetaTiles[kIsoMapSize][kIsoMapSize];
	Common::Point _mapPosition;
	Common::Point _viewScroll;
	Common::Rect _tileClip;
	int16 _platformHeight;
	SearchPoint _searchArray[SAGA_SEARCH_DIAMETER][SAGA_SEARCH_DIAMETER];
	CostRing _costRings[kCostRings];
	int _queueCount;
	uint16 _cheapestCost;
	int _searchBaseU, _searchBaseV;
	SearchCell _searchCells[SAGA_SEARCH_DIAMETER * SAGA_SEARCH_DIAMETER];
	uint16 _searchStamp;
	byte _pathDirections[kIsoPathBufferSize];
	SearchPoint _dragonSearchArray[SAGA_DRAGON_SEARCH_DIAMETER][SAGA_DRAGON_SEARCH_DIAMETER];
	QueueCell _dragonQueue[SAGA_SEARCH_QUEUE_SIZE];
	int16 _writeCount = 0, _readCount = 0;
};

} // End of namespace Saga

#endif
