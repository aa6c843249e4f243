#ifndef TEST_ENGINES_SAGA_ISOMAP_WRITER_H
#define TEST_ENGINES_SAGA_ISOMAP_WRITER_H

// Writers of the five resources of an isometric scene, in either byte
// order:
//
//   IsoSpec iso;                              // one metatile, one platform
//   iso.platforms[0].tiles[2][3] = 5;         // tile 5 at (2, 3)
//   Bytes map = isoMapBytes(iso, false);      // and isoImagesBytes, ...

#include "test/engines/saga/resource_writer.h"

#include <array>
#include <vector>

namespace Saga {
class IsoMap;
}

namespace SagaFixture {

struct IsoTileSpec {
	byte height = 2;
	byte attributes = 0;
	uint16 terrainMask = 0xFFFF;
	byte terrain = 0;
	// The run-length picture, as the drawing reads it.
	Bytes picture;
};

struct IsoPlatformSpec {
	int16 metaTile = 0, height = 0, highestPixel = 0;
	byte vBits = 0xFF, uBits = 0xFF;
	// u-major: tiles[u][v].
	std::array<std::array<int16, 8>, 8> tiles{};
};

struct IsoMetaTileSpec {
	uint16 highestPlatform = 0, highestPixel = 0;
	// The platform of each level; -1 for none.
	std::array<int16, 16> stack;
	IsoMetaTileSpec() { stack.fill(-1); }
};

struct IsoDoorSpec {
	byte u = 0, v = 0, h = 0;
	byte uSize = 1, vSize = 1;
	byte states = 2, currentState = 0;
	// Per state uSize x vSize tile indices, v varying fastest.
	std::vector<int16> tiles;
};

struct IsoSpec {
	IsoSpec();

	std::vector<IsoTileSpec> tiles;
	std::vector<IsoPlatformSpec> platforms;
	std::vector<IsoMetaTileSpec> metaTiles;
	byte edgeType = 0;
	// u-major metatile indices.
	std::array<std::array<int16, 16>, 16> map{};
	std::vector<IsoDoorSpec> doors;
};

// A tile picture of solid rows of one colour, 32 pixels wide.
Bytes isoSolidTile(int rows, byte colour);

Bytes isoImagesBytes(const IsoSpec &iso, bool bigEndian);
Bytes isoPlatformsBytes(const IsoSpec &iso, bool bigEndian);
Bytes isoMetaTilesBytes(const IsoSpec &iso, bool bigEndian);
Bytes isoMapBytes(const IsoSpec &iso, bool bigEndian);
Bytes isoMultiBytes(const IsoSpec &iso, bool bigEndian);
// The five resources written and loaded into the map, as a scene loads them.
void loadIsoSpec(Saga::IsoMap &map, const IsoSpec &iso, bool bigEndian);

} // End of namespace SagaFixture

#endif
