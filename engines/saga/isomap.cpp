/*
 * Turns the resources of an isometric scene into arrays and answers lookups on them. A tile lookup
 * goes from the map cell to a metatile, through that metatile's stack to a platform, and from the
 * platform to a tile index; a negative index goes on through the door table, where the door's
 * current state picks the real tile. The load methods must have run before any lookup, since an
 * index with no entry behind it ends in an error. The view scroll is shared: adjustScroll moves it
 * towards the centre actor, and both coordinate conversions read it.
 */
#include "engines/saga/isomap.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"

#include <initializer_list>
#include <string.h>

namespace Saga {

namespace {


// Where world location (0, 0, 0) falls on the screen before the scroll is taken off.
const int16 kScreenOriginX = 2064, kScreenOriginY = 2048;
const int kWorldMapResource = 226;
const uint16 kWorldMapTicket = 0x400E;
const int kHoleLevel = 6;
const int kMaxMultiTile = 255;

struct HoleProbe {
	int du, dv;
	int facing;
};

// Where a hole is looked for around a tile, i steps away, and the facing
// of a fall into it.
const HoleProbe kFirstProbes[] = { { -1, 0, 5 }, { 0, -1, 3 }, { -1, -1, 4 }, { 1, -1, 2 }, { -1, 1, 6 } };
const HoleProbe kSecondProbes[] = { { 1, 0, 1 }, { 0, 1, 7 }, { 1, 1, 0 } };

} // End of anonymous namespace

IsoMap::IsoMap(SagaEngine *vm)
	: _vm(vm), _edgeType(0), _viewScroll(1856, 0), _platformHeight(0), _queueCount(0), _cheapestCost(0),
	  _searchBaseU(0), _searchBaseV(0), _searchStamp(0) {
	memset(_mapMetaTiles, 0, sizeof(_mapMetaTiles));
	memset(_searchArray, 0, sizeof(_searchArray));
	memset(_costRings, 0, sizeof(_costRings));
	memset(_searchCells, 0, sizeof(_searchCells));
	memset(_pathDirections, 0, sizeof(_pathDirections));
}

void IsoMap::loadImages(const byte *resource, size_t length) {
	if (length == 0)
		error("IsoMap::loadImages wrong resourceLength");
	_tileData.resize((uint)length);
	// The whole resource is kept, because a tile's offset counts from its first byte and drawTile
	// reads the pixels through it.
	memcpy(_tileData.begin(), resource, length);
	MemoryReadStreamEndian readS(_tileData.begin(), (uint32)length, _vm->isBigEndian());
	readS.readUint16();
	// These are bytes 2 and 3, the offset field of the first record. An offset of 800 means 100
	// records of 8 bytes stand before the first picture.
	size_t count = readS.readUint16() / kIsoTileRecordLength;
	// The first picture's offset gives the count; records past the data are
	// not there.
	if (count * kIsoTileRecordLength > length) {
		warning("IsoMap::loadImages %d tile records in %d bytes", (int)count, (int)length);
		count = length / kIsoTileRecordLength;
	}
	// The count came out of the first record, so that record is read again from its start.
	readS.seek(0);
	_tiles.resize((uint)count);
	// Emptied first, so that every place starts unmade, not only new ones.
	_tileDirectionMasks.resize(0);
	_tileDirectionMasks.resize((uint)count);
	for (IsoTileData &tile : _tiles) {
		tile.height = readS.readByte();
		tile.attributes = readS.readByte();
		tile.offset = readS.readUint16();
		tile.terrainMask = readS.readUint16();
		tile.fgdBgdAttr = readS.readByte();
		readS.readByte();
	}
}

void IsoMap::loadPlatforms(const byte *resource, size_t length) {
	if (length == 0)
		error("IsoMap::loadPlatforms wrong resourceLength");
	MemoryReadStreamEndian readS(resource, (uint32)length, _vm->isBigEndian());
	// A record is three words, two bytes and 64 tile words, 136 bytes in all. The division drops
	// an incomplete record at the end.
	_platforms.resize((uint)(length / kIsoPlatformRecordLength));
	for (TilePlatformData &platform : _platforms) {
		platform.metaTile = readS.readSint16();
		platform.height = readS.readSint16();
		platform.highestPixel = readS.readSint16();
		platform.vBits = readS.readByte();
		platform.uBits = readS.readByte();
		for (int u = 0; u < kIsoPlatformTiles; ++u)
			for (int v = 0; v < kIsoPlatformTiles; ++v)
				platform.tiles[u][v] = readS.readSint16();
	}
}

void IsoMap::loadMetaTiles(const byte *resource, size_t length) {
	if (length == 0)
		error("IsoMap::loadMetaTiles wrong resourceLength");
	MemoryReadStreamEndian readS(resource, (uint32)length, _vm->isBigEndian());
	_metaTiles.resize((uint)(length / kIsoMetaTileRecordLength));
	for (MetaTileData &metaTile : _metaTiles) {
		metaTile.highestPlatform = readS.readUint16();
		metaTile.highestPixel = readS.readUint16();
		for (int16 &level : metaTile.stack)
			level = readS.readSint16();
	}
}

void IsoMap::loadMap(const byte *resource, size_t length) {
	// Two leading bytes and 16 by 16 words make exactly 514 bytes, so no read below can run past
	// the end.
	if (length != kIsoMapResourceLength)
		error("IsoMap::loadMap wrong resourceLength");
	MemoryReadStreamEndian readS(resource, (uint32)length, _vm->isBigEndian());
	_edgeType = readS.readByte();
	readS.readByte();
	for (int u = 0; u < kIsoMapSize; ++u)
		for (int v = 0; v < kIsoMapSize; ++v)
			_mapMetaTiles[u][v] = readS.readSint16();
}

void IsoMap::loadMulti(const byte *resource, size_t length) {
	if (length < 2)
		error("IsoMap::loadMetaTiles wrong resourceLength");
	MemoryReadStreamEndian readS(resource, (uint32)length, _vm->isBigEndian());
	// The resource holds a count, that many 14-byte door records, then the tile indices of all
	// doors as words.
	size_t count = readS.readUint16();
	if (2 + count * kIsoMultiRecordLength > length) {
		warning("IsoMap::loadMulti %d doors in %d bytes", (int)count, (int)length);
		count = (length - 2) / kIsoMultiRecordLength;
	}
	_multiTable.resize((uint)count);
	for (MultiTileEntryData &multi : _multiTable) {
		readS.readUint32();
		multi.offset = readS.readSint16();
		multi.u = readS.readByte();
		multi.v = readS.readByte();
		multi.h = readS.readByte();
		multi.uSize = readS.readByte();
		multi.vSize = readS.readByte();
		multi.numStates = readS.readByte();
		multi.currentState = readS.readByte();
		readS.readByte();
	}
	const size_t dataStart = 2 + count * kIsoMultiRecordLength;
	// What is left after the records is taken as words; an odd last byte is dropped. The offsets
	// stay in bytes: with 3 records a stored offset of 42 becomes 0, the first index.
	_multiTableData.resize((uint)((length - dataStart) / 2));
	for (int16 &entry : _multiTableData)
		entry = readS.readSint16();
	// The offsets count from the first record; the indices follow them all.
	for (MultiTileEntryData &multi : _multiTable)
		multi.offset = (int16)(multi.offset - (int)(count * kIsoMultiRecordLength));
}

// Afterwards isLoaded is false, and record pointers handed out by getTileRecord no longer hold.
// The map cells, edge rule and scroll keep their values.
void IsoMap::freeMem() {
	_tileData.clear();
	_tiles.clear();
	_tileDirectionMasks.clear();
	_platforms.clear();
	_metaTiles.clear();
	_multiTable.clear();
	_multiTableData.clear();
}

const TilePlatformData *IsoMap::platformAt(int16 u, int16 v, int16 z) const {
	// Past the map the edge rule says which metatile, or that there is none.
	const int metaTileIndex = metaTileAt((int16)(u >> 3), (int16)(v >> 3));
	// A map cell may hold -1 itself, and under edge rule 0 it too means no platform. Under the
	// other rules -1 is an error.
	if (metaTileIndex == -1 && _edgeType == 0)
		return 0;
	if (metaTileIndex < 0 || metaTileIndex >= (int)_metaTiles.size())
		error("IsoMap::getTile wrong metaTileIndex");
	const int16 platformIndex = _metaTiles[metaTileIndex].stack[z];
	// A negative stack entry is a level without a platform.
	if (platformIndex < 0)
		return 0;
	if (platformIndex >= (int)_platforms.size())
		error("IsoMap::getTile wrong platformIndex");
	return &_platforms[platformIndex];
}

int16 IsoMap::getTile(int16 u, int16 v, int16 z) {
	// Only sixteen levels stack on a metatile.
	if (z < 0 || z >= kIsoPlatformLevels)
		return 0;
	const TilePlatformData *platform = platformAt(u, v, z);
	// The low three bits pick the tile within its platform, for negative coordinates too: u = -1
	// lies in map cell -1 as its tile 7.
	return platform ? platform->tiles[u & 7][v & 7] : 0;
}

const IsoTileData *IsoMap::tileRecordOf(int16 tileIndex, int16 u, int16 v, int16 z) {
	if (tileIndex == 0)
		return 0;
	// A negative index stands for a part of a door, and the result can differ from call to call as
	// the door's state changes.
	if (tileIndex < 0)
		tileIndex = findMulti(tileIndex, u, v, z);
	// An index past the tile records names no tile.
	if (tileIndex < 0 || tileIndex >= (int)_tiles.size())
		return 0;
	return &_tiles[tileIndex];
}

const IsoTileData *IsoMap::getTileRecord(int16 u, int16 v, int16 z) {
	return tileRecordOf(getTile(u, v, z), u, v, z);
}

int16 IsoMap::findMulti(int16 tileIndex, int16 absU, int16 absV, int16 absH) {
	// The index holds how far this tile lies from the door's corner: bits 13 and 14 along u, bits
	// 11 and 12 along v. With 0xA800 both are 1, so a tile at (20, 13) belongs to the door at (19,
	// 12).
	const int ru = (tileIndex >> 13) & 3, rv = (tileIndex >> 11) & 3;
	const int16 u = (int16)(absU - ru), v = (int16)(absV - rv);
	for (const MultiTileEntryData &multi : _multiTable) {
		if (multi.u != u || multi.v != v || multi.h != absH)
			continue;
		// The indices run state by state, and within a state row by row along v. For a door of
		// uSize 2 and vSize 3 in state 1, the part (1, 2) is entry (1 + 1 * 2) * 3 + 2 = 11, so 22
		// bytes past the door's offset.
		const int offset = multi.offset + 2 * ((ru + multi.currentState * multi.uSize) * multi.vSize + rv);
		if (offset < 0 || (size_t)offset + 2 > _multiTableData.size() * 2)
			error("wrong multiTileEntryData->offset");
		const int16 result = _multiTableData[offset / 2];
		if (result > kMaxMultiTile) {
			warning("something terrible happened");
			return 1;
		}
		return result;
	}
	// No door has its corner there, so tile 1 stands in.
	return 1;
}

void IsoMap::setTileDoorState(int doorNumber, int doorState) {
	if (doorNumber < 0 || doorNumber >= (int)_multiTable.size())
		error("setTileDoorState: doorNumber >= _multiCount");
	// findMulti reads the state at each lookup, so the change shows from the next one on.
	_multiTable[doorNumber].currentState = (byte)doorState;
}

Common::Point IsoMap::tileCoordsToScreenPoint(const WorldPos &location) const {
	// Moving along x goes right and up, along y left and up, two units across for each one up; z
	// goes straight up. With the scroll at (1856, 1800), location (160, 32, 8) lands on (336,
	// 144).
	return Common::Point((int16)(location.x - location.y + kScreenOriginX - _viewScroll.x),
		(int16)(kScreenOriginY - ((location.x + location.y) >> 1) - _viewScroll.y - location.z));
}

WorldPos IsoMap::screenPointToTileCoords(const Common::Point &point) const {
	int y = point.y;
	if (_vm->_scene->currentSceneResourceId() == kWorldMapResource && y < 16)
		y = 16;
	// A screen point fits many locations, one for each height, so the protagonist's height settles
	// which is meant; without a protagonist it is 0.
	const ActorEntry *protagonist = _vm->_actor->protagonist();
	const int z = protagonist ? protagonist->_place.z : 0;
	const int x = point.x + _viewScroll.x - kScreenOriginX;
	y = y + _viewScroll.y - kScreenOriginY + z;
	// This undoes tileCoordsToScreenPoint: for (336, 144) with the same scroll and z = 8, x is 128
	// and y is -96, which gives (160, 32, 8) again.
	return WorldPos((x - 2 * y) >> 1, (-x - 2 * y) >> 1, z);
}

namespace {

int16 slideTowards(int16 value, int16 minimum, int16 maximum) {
	if (value < minimum) {
		const int gap = minimum - value;
		// Gaps of 4 to 100 close by 4 a call; smaller ones would overshoot and larger ones take
		// too long, so both go straight to the bound. From 200, a minimum of 250 gives 204 and one
		// of 301 gives 301.
		return gap > 100 || gap < 4 ? minimum : (int16)(value + 4);
	}
	if (value > maximum) {
		const int gap = value - maximum;
		return gap > 100 || gap < 4 ? maximum : (int16)(value - 4);
	}
	return value;
}

} // End of anonymous namespace

void IsoMap::adjustScroll(bool jump) {
	const ActorEntry *centre = _vm->_actor->cameraActor();
	if (!centre)
		return;
	Common::Point p = tileCoordsToScreenPoint(centre->_place);
	const bool worldMap = _vm->_scene->currentSceneResourceId() == kWorldMapResource;
	// Adding the scroll back makes the position independent of the view. This must come before p
	// is shifted below.
	if (worldMap)
		_mapPosition = Common::Point((int16)((p.x + _viewScroll.x) * 30 / 100 - 381),
			(int16)((p.y + _viewScroll.y) * 30 / 100 - 342));
	p.y = (int16)(p.y - 28);
	if (centre != _vm->_actor->protagonist())
		p.y = (int16)(p.y - 24);
	// From here p is the scroll that would put the actor in the middle of the scene, no longer a
	// screen point.
	p.x = (int16)(p.x + _viewScroll.x - _vm->getDisplayInfo().logicalWidth / 2);
	p.y = (int16)(p.y + _viewScroll.y - _vm->_scene->getHeight() / 2);
	// Inside these bounds the view rests, so small steps of the actor do not move it. A centring
	// scroll of 500 lets x stay anywhere from 468 to 532.
	const int16 minX = (int16)(p.x - 32), maxX = (int16)(p.x + 32);
	const int16 minY = (int16)(p.y - 8), maxY = (int16)(p.y + 32);
	if (jump) {
		_viewScroll.y = CLIP(_viewScroll.y, minY, maxY);
		_viewScroll.x = CLIP(_viewScroll.x, minX, maxX);
	} else {
		_viewScroll.y = slideTowards(_viewScroll.y, minY, maxY);
		_viewScroll.x = slideTowards(_viewScroll.x, minX, maxX);
	}
	// This comes last because it overrides whatever scroll was worked out above.
	if (worldMap && _vm->_actor->validObjId(kWorldMapTicket) && _vm->_actor->getObj(kWorldMapTicket)->_homeScene != -1)
		_viewScroll = Common::Point(1560, 1464);
}

bool IsoMap::findNearestHole(int16 &u, int16 &v, int &direction) {
	// The first table is tried out to four steps before the second is looked at, so a hole four
	// steps off in the first wins over one next to the tile in the second.
	for (const HoleProbe *probes : { kFirstProbes, kSecondProbes }) {
		const int count = probes == kFirstProbes ? (int)ARRAYSIZE(kFirstProbes) : (int)ARRAYSIZE(kSecondProbes);
		for (int i = 1; i <= 4; ++i) {
			for (int p = 0; p < count; ++p) {
				const HoleProbe &probe = probes[p];
				const int16 pu = (int16)(u + probe.du * i), pv = (int16)(v + probe.dv * i);
				// A place without a tile record at this level counts as a hole.
				if (getTileRecord(pu, pv, kHoleLevel))
					continue;
				// The target lies one step beyond the hole's near edge: from u = 10, a hole found
				// two steps down u at 8 gives 7. When nothing is found, u, v and direction stay as
				// they were.
				u = (int16)(u + probe.du * (i + 1));
				v = (int16)(v + probe.dv * (i + 1));
				direction = probe.facing;
				return true;
			}
		}
	}
	return false;
}

} // End of namespace Saga
