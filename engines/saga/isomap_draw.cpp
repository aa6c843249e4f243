// Drawing of an isometric scene: the whole world back to front, and over a
// sprite the tiles that stand in front of it.

#include "engines/saga/isomap.h"

#include "common/util.h"
#include "engines/saga/gfx.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/sprite.h"

#include <string.h>

namespace Saga {

namespace {

const int kTileWidth = 32;
const int kTileMaxHeight = 64;
const int kTileMinHeight = 8;
const int kMaxHighestPlatform = 18;

// Whether the mask rule hides the tile from a sprite at (lu, lv) from it.
bool maskSkips(int rule, int lu, int lv) {
	// lu and lv are in world units, 16 to a tile. A larger value puts the sprite further back, so
	// the tile may cover it: rule 11 leaves the tile out at (10, 10) but draws it at (20, 10).
	// Rules 1 and 15 draw it at any place.
	switch (rule) {
	case 0:
		return true;
	case 2:
		return lu < 0;
	case 3:
		return lu < 8;
	case 4:
		return lu < 16;
	case 5:
		return lv < 0;
	case 6:
		return lv < 8;
	case 7:
		return lv < 16;
	case 8:
		return lu + lv < 0;
	case 9:
		return lu + lv < 16;
	case 10:
		return lu + lv < 32;
	case 11:
		return lu < 16 && lv < 16;
	case 12:
		return lu < 0 || lv < 0;
	case 13:
		return lu < 8 && lv < 8;
	case 14:
		return lu < 8 || lv < 8;
	default:
		return false;
	}
}

} // End of anonymous namespace

void IsoMap::draw(Surface &surface) {
	// The drawing methods below all cut to _tileClip, so it is set before drawTiles; drawSprite
	// leaves its own, smaller one behind.
	_tileClip = _vm->_scene->getSceneClip();
	Common::Rect fill = _tileClip;
	fill.clip(Common::Rect(surface.w, surface.h));
	if (!fill.isEmpty())
		surface.fillRect(fill, 0);
	drawTiles(surface, 0);
}

void IsoMap::drawSprite(Surface &surface, const SpriteSet &spriteList, int spriteNumber, const WorldPos &location,
		const Common::Point &screenPosition, int scale) {
	int width, height, xAlign, yAlign;
	const byte *pixels;
	_vm->_sprite->getScaledImage(spriteList, spriteNumber, scale, width, height, xAlign, yAlign, pixels);
	const Common::Point point(screenPosition.x + xAlign, screenPosition.y + yAlign);
	// The clip shrinks to the sprite's rectangle on the screen, so that tiles are drawn again only
	// where they could cover it.
	_tileClip.left = (int16)MAX<int>(point.x, 0);
	_tileClip.top = (int16)MAX<int>(point.y, 0);
	_tileClip.right = (int16)MIN<int>(point.x + width, _vm->getDisplayInfo().logicalWidth);
	_tileClip.bottom = (int16)MIN<int>(point.y + height, _vm->_scene->getHeight());
	// The sprite goes first, and the tiles in front of it are then painted over it.
	_vm->_sprite->drawAt(surface, _vm->_scene->getSceneClip(), spriteList, spriteNumber, screenPosition, scale);
	if (_tileClip.left < _tileClip.right && _tileClip.top < _tileClip.bottom)
		drawTiles(surface, &location);
}

// The metatile of a map cell; beyond the map the edge rule's, -1 for none.
int IsoMap::metaTileAt(int u, int v) const {
	if (u >= 0 && u < kIsoMapSize && v >= 0 && v < kIsoMapSize)
		return _mapMetaTiles[u][v];
	// For cell (-1, 17), rule 3 takes the nearest border cell, [0][15], while rule 4 repeats the
	// map and takes [15][1].
	switch (_edgeType) {
	case 0:
		return -1;
	case 2:
		return 1;
	case 3:
		return _mapMetaTiles[CLIP(u, 0, kIsoMapSize - 1)][CLIP(v, 0, kIsoMapSize - 1)];
	case 4:
		return _mapMetaTiles[u & (kIsoMapSize - 1)][v & (kIsoMapSize - 1)];
	default:
		return 0;
	}
}

void IsoMap::drawTiles(Surface &surface, const WorldPos *location) {
	const int16 vx = _viewScroll.x, vy = _viewScroll.y;
	const int16 my = (int16)(128 - (vy >> 4));
	int16 ub = (int16)(((vx >> 4) + 2 * my) >> 4);
	int16 vb = (int16)((2 * my - (vx >> 4) + 256) >> 4);
	// A metatile is 128 world units wide, so each step of u - v is 128 pixels across and each step
	// of u + v is 64 pixels up. Cell (9, 10) with a scroll x of 1856 starts at x = 64.
	int x = (ub - vb) * 128 - vx + 2048;
	int y = 2048 - vy - (ub + vb) * 64;
	const int workWidth = _vm->getDisplayInfo().logicalWidth + 128;
	// A platform reaches upwards from its point, so cells whose point lies below the view can
	// still show in it.
	const int workHeight = _vm->_scene->getHeight() + 208;
	while (y < workHeight) {
		// One pass draws two staggered rows, the second half a metatile left and 64 pixels lower.
		// Both u and v then drop by one, so the passes come nearer and later metatiles cover
		// earlier ones.
		for (int row = 0; row < 2; ++row) {
			int u = row == 0 ? ub : ub - 1, v = vb;
			for (Common::Point p(row == 0 ? x : x - 128, row == 0 ? y : y + 64); p.x < workWidth;
					p.x = (int16)(p.x + 256), ++u, --v) {
				const int index = metaTileAt(u, v);
				if (index < 0)
					continue;
				// The sprite's location is made relative to the metatile's corner, 8 tiles of 16
				// units each way.
				if (location)
					drawSpriteMetaTile(surface, index, p, u * 8, v * 8,
						WorldPos(location->x - 128 * u, location->y - 128 * v, location->z));
				else
					drawMetaTile(surface, index, p, u * 8, v * 8);
			}
		}
		y += 128;
		--ub;
		--vb;
	}
}

void IsoMap::drawMetaTile(Surface &surface, int index, const Common::Point &point, int absU, int absV) {
	drawLevels(surface, index, point, absU, absV, 0);
}

void IsoMap::drawSpriteMetaTile(Surface &surface, int index, const Common::Point &point, int absU, int absV,
		const WorldPos &location) {
	drawLevels(surface, index, point, absU, absV, &location);
}

void IsoMap::drawLevels(Surface &surface, int index, Common::Point point, int absU, int absV, const WorldPos *location) {
	if (index < 0 || index >= (int)_metaTiles.size())
		error("IsoMap::drawMetaTile wrong metaTileIndex");
	MetaTileData &metaTile = _metaTiles[index];
	// A value above 18 counts as 0, which leaves the lowest level to draw; it is written back into
	// the metatile.
	if (metaTile.highestPlatform > kMaxHighestPlatform)
		metaTile.highestPlatform = 0;
	WorldPos relative = location ? *location : WorldPos();
	for (int level = 0; level <= metaTile.highestPlatform; ++level) {
		if (level >= kIsoPlatformLevels)
			error("Assertion failed %s (%s, %d)", "SAGA_MAX_PLATFORM_H > high", "engines/saga/isomap", __LINE__);
		if (metaTile.stack[level] >= 0)
			drawPlatformAt(surface, metaTile.stack[level], point, absU, absV, level, location ? &relative : 0);
		// Each level stands 8 pixels higher, and the sprite's height is counted from it: a sprite
		// at z = 24 has a relative z of 0 at level 3.
		point.y = (int16)(point.y - 8);
		relative.z -= 8;
	}
}

void IsoMap::drawPlatformAt(Surface &surface, int index, const Common::Point &point, int absU, int absV, int level,
		const WorldPos *location) {
	if (index < 0 || index >= (int)_platforms.size())
		error("IsoMap::drawPlatform wrong platformIndex");
	if (point.y <= _tileClip.top || point.y - 192 >= _tileClip.bottom)
		return;
	const TilePlatformData &platform = _platforms[index];
	// This is the place of tile (7, 7), the furthest back. Tile (u, v) lies at point.x + 16 * (u -
	// v) and point.y - 8 * (u + v), so counting both down draws the nearer tiles over the further
	// ones.
	Common::Point s0(point.x, (int16)(point.y - 112));
	for (int v = 7; v >= 0 && s0.y - 64 < _tileClip.bottom && s0.x - 128 < _tileClip.right;
			--v, s0.x = (int16)(s0.x + 16), s0.y = (int16)(s0.y + 8)) {
		// A clear bit in vBits passes over all eight tiles of that v.
		if (!(platform.vBits & (1 << v)) || s0.x + 160 < _tileClip.left)
			continue;
		Common::Point s = s0;
		for (int u = 7; u >= 0 && s.x + 32 > _tileClip.left && s.y - 64 < _tileClip.bottom;
				--u, s.x = (int16)(s.x - 16), s.y = (int16)(s.y + 8)) {
			if (s.x >= _tileClip.right || s.y <= _tileClip.top)
				continue;
			int16 tile = platform.tiles[u][v];
			// The world pass leaves out tiles 0 and 1, the sprite pass just 0. Taken as unsigned,
			// a door's negative index is large and so gets through.
			if (location ? tile == 0 : (uint16)tile <= 1)
				continue;
			// The door table is searched by map coordinates, so the place within the platform is
			// added to the metatile's.
			if (tile & 0x8000)
				tile = findMulti(tile, (int16)(absU + u), (int16)(absV + v), (int16)level);
			if (location) {
				const WorldPos relative(location->x - 16 * u, location->y - 16 * v, location->z);
				drawTile(surface, tile, s, &relative);
			} else {
				drawTile(surface, tile, s, 0);
			}
		}
	}
}

void IsoMap::drawTile(Surface &surface, int tileIndex, const Common::Point &point, const WorldPos *location) {
	if (tileIndex < 0 || tileIndex >= (int)_tiles.size())
		error("IsoMap::drawTile wrong tileIndex");
	if (point.x + kTileWidth < _tileClip.left || point.x - kTileWidth >= _tileClip.right)
		return;
	const IsoTileData &tile = _tiles[tileIndex];
	const int height = tile.height;
	// Tiles of 8 rows or fewer, or of more than 64, are not drawn.
	if (height <= kTileMinHeight || height > kTileMaxHeight)
		return;
	const int top = point.y - height;
	if (top >= _tileClip.bottom)
		return;
	if (location) {
		const int lu = location->x, lv = location->y, lz = location->z;
		// Here the tile is at least 16 above the sprite and covers it unless the sprite stands
		// nearer the viewer; from 48 up, the sprite must be more than 8 units nearer to stay
		// uncovered. For a sprite at z = 0 that is level 2 and level 6. A tile 16 or more below it
		// cannot cover it, and between these the tile's own mask rule decides.
		if (lz <= -16) {
			if (lz <= -48 ? (lu < -8 || lv < -8) : (lu < 0 || lv < 0))
				return;
		} else if (lz >= 16) {
			return;
		} else if (maskSkips(tile.attributes & 0x0F, lu, lv)) {
			return;
		}
	}
	Common::Rect clip = _tileClip;
	// The clip may reach past the surface, and the copy below writes straight into its memory.
	clip.clip(Common::Rect(surface.w, surface.h));
	size_t at = tile.offset;
	const byte *const data = _tileData.begin();
	const size_t end = _tileData.size();
	const int bottom = MIN<int>(top + height, clip.bottom);
	for (int row = top; row < bottom; ++row) {
		// Rows above the clip are still decoded, without drawing, because the next row's data is
		// found just by reading through this one.
		byte *const line = row >= clip.top ? (byte *)surface.getBasePtr(0, row) : nullptr;
		int x = point.x;
		int count = 0;
		// A row is pairs of a skip and a run of pixels, and ends with the skip that brings the
		// count to 32. The bytes 4, 2, a, b, 26 put a and b at x + 4 and x + 5 and end the row; a
		// run that fills the row is still followed by a skip of 0.
		for (;;) {
			if (at >= end)
				return;
			const int skip = data[at++];
			x += skip;
			count += skip;
			if (count >= kTileWidth)
				break;
			if (at >= end)
				return;
			const int copy = data[at++];
			// A run cut short by the end of the data draws what there is.
			const int run = (size_t)copy <= end - at ? copy : (int)(end - at);
			if (line) {
				// A run that starts 3 pixels left of the clip is copied from its fourth byte on.
				const int from = MAX<int>(x, clip.left), to = MIN<int>(x + run, clip.right);
				if (from < to)
					memcpy(line + from, data + at + (from - x), to - from);
			}
			// The data moves on by the whole run, however little of it was drawn, or the next skip
			// would be read from among the pixels.
			at += run;
			x += run;
			if (run < copy)
				return;
			count += copy;
		}
	}
}

} // End of namespace Saga
