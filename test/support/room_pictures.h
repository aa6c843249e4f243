#ifndef TEST_SUPPORT_ROOM_PICTURES_H
#define TEST_SUPPORT_ROOM_PICTURES_H

// Generated 16-bit (565) pictures that behave like the rooms of a
// 256-colour adventure game for the scalers: shades from a few colour
// ramps, ordered dithering between neighbouring shades, small detailed
// shapes with dark outlines, and a character standing on a background.
// Regular test pictures keep the scalers' branches predictable; these do
// not, as the frames of a game do not. Used by the scaler tests and the
// scaler benchmark, so no GoogleTest here.

#include <stdint.h>
#include <vector>

namespace RoomPictures {

enum Kind {
	kDitheredGradients,     // sky, sunset glow and ground, dithered between shades
	kDetailedShapes,        // bricks, a bookshelf, foliage and floor tiles
	kCharacterOnBackground, // a shaded, outlined figure on a softly dithered room
	kBusyShapes             // the detailed room with dark mortar and speckled bricks
};

// The detailed room has about the mix of windows the magnifiers meet in the
// most detailed rooms of a game (a third to a half of the pixels on flat
// areas, most of the rest in soft shading, a tenth on sharp edges); the busy
// one has sharp edges on every sixth row and twelfth column, more than a
// game's rooms have.
const char *const kKindNames[] = {"dithered", "detailed", "character", "busy"};
const Kind kKinds[] = {kDitheredGradients, kDetailedShapes, kCharacterOnBackground, kBusyShapes};
enum { kKindCount = 4 };

// The palette: kRamps ramps of kShades shades each, dark to light.
enum { kRamps = 8, kShades = 16 };

enum Ramp { kSky, kEarth, kLeaf, kStone, kSkin, kCloth, kWood, kDusk };

inline uint16_t rampColour(int ramp, int shade) {
	// End colours of each ramp, as 8-bit red, green, blue.
	static const uint8_t ends[kRamps][2][3] = {
		{{16, 24, 80}, {150, 200, 255}},  // sky
		{{40, 24, 8}, {200, 160, 100}},   // earth
		{{8, 40, 8}, {120, 220, 90}},     // leaf
		{{30, 30, 36}, {200, 200, 210}},  // stone
		{{90, 50, 30}, {255, 210, 170}},  // skin
		{{40, 8, 16}, {230, 60, 80}},     // cloth
		{{50, 24, 8}, {190, 120, 60}},    // wood
		{{80, 16, 40}, {255, 190, 80}},   // dusk
	};
	if (shade < 0)
		shade = 0;
	if (shade >= kShades)
		shade = kShades - 1;
	int c[3];
	for (int i = 0; i < 3; i++)
		c[i] = ends[ramp][0][i] + (ends[ramp][1][i] - ends[ramp][0][i]) * shade / (kShades - 1);
	return (uint16_t)(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}

// The 4x4 ordered dither threshold, 0 to 15.
inline int bayer(int x, int y) {
	static const int m[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
	return m[y & 3][x & 3];
}

// A shade of a ramp at a position given in sixteenths of a shade, dithered.
inline uint16_t ditheredShade(int ramp, int sixteenths, int x, int y) {
	return rampColour(ramp, (sixteenths + bayer(x, y)) >> 4);
}

struct Random {
	uint32_t state;
	explicit Random(uint32_t seed) : state(seed) {}
	uint32_t next() {
		state = state * 1103515245u + 12345u;
		return state >> 8;
	}
	int below(int n) { return (int)(next() % (uint32_t)n); }
};

// A picture of width x height pixels in rows of pitch pixels.
class Painter {
public:
	Painter(uint16_t *pixels, int width, int height, int pitch) : _p(pixels), _w(width), _h(height), _pitch(pitch) {}

	void set(int x, int y, uint16_t v) {
		if (x >= 0 && y >= 0 && x < _w && y < _h)
			_p[y * _pitch + x] = v;
	}
	uint16_t get(int x, int y) const { return _p[y * _pitch + x]; }
	int width() const { return _w; }
	int height() const { return _h; }

	// A box with an outline of the darkest stone shade, filled by fill(x, y).
	template<typename Fill>
	void box(int x0, int y0, int w, int h, Fill fill) {
		for (int y = y0; y < y0 + h; y++)
			for (int x = x0; x < x0 + w; x++) {
				const bool edge = x == x0 || y == y0 || x == x0 + w - 1 || y == y0 + h - 1;
				set(x, y, edge ? rampColour(kStone, 0) : fill(x, y));
			}
	}

	// An ellipse, outlined, filled with a ramp shaded from the top left.
	void blob(int cx, int cy, int rx, int ry, int ramp) {
		for (int y = cy - ry - 1; y <= cy + ry + 1; y++)
			for (int x = cx - rx - 1; x <= cx + rx + 1; x++) {
				const int dx = x - cx, dy = y - cy;
				const int d = dx * dx * ry * ry + dy * dy * rx * rx, r = rx * rx * ry * ry;
				if (d > r)
					continue;
				// The outer ring is the outline.
				if (d * 10 > r * 8) {
					set(x, y, rampColour(kStone, 0));
					continue;
				}
				const int light = 16 * 11 - 16 * 5 * (dx + dy) / (rx + ry);
				set(x, y, ditheredShade(ramp, light, x, y));
			}
	}

private:
	uint16_t *_p;
	int _w, _h, _pitch;
};

inline void paintDitheredGradients(Painter &p) {
	const int w = p.width(), h = p.height(), horizon = h * 3 / 5;
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++) {
			if (y < horizon) {
				// The sky lightens towards the horizon; a sunset glow around a
				// point right of centre blends into the dusk ramp.
				const int dx = x - w * 2 / 3, dy = y - horizon;
				const int glow = 16 * 15 - (dx * dx + 4 * dy * dy) / (w / 4 + 1);
				if (glow > 16 * 4)
					p.set(x, y, ditheredShade(kDusk, glow, x, y));
				else
					p.set(x, y, ditheredShade(kSky, 16 * 3 + 16 * 12 * y / horizon, x, y));
			} else {
				// The ground darkens towards the viewer, with furrows.
				const int depth = 16 * 13 - 16 * 10 * (y - horizon) / (h - horizon);
				const int furrow = ((x + (y - horizon) * (x - w / 2) / (h - horizon + 1)) / 12) & 1;
				p.set(x, y, ditheredShade(furrow ? kEarth : kLeaf, depth, x, y));
			}
		}
}

inline void paintDetailedShapes(Painter &p, bool busy) {
	Random rnd(20240611);
	const int w = p.width(), h = p.height(), floorTop = h * 3 / 4;
	// A brick wall: every brick a shade of its own with a speckle of the
	// next shade, dark mortar between them.
	for (int y = 0; y < floorTop; y++)
		for (int x = 0; x < w; x++) {
			const int row = y / 6, bx = (x + (row & 1) * 6) / 12;
			const bool mortar = y % 6 == 5 || (x + (row & 1) * 6) % 12 == 11;
			const int brickShade = 5 + (int)((bx * 7 + row * 13) % 5);
			const int speckle = rnd.below(busy ? 4 : 32) == 0 ? 1 : 0;
			if (busy)
				p.set(x, y, mortar ? rampColour(kStone, 2) : rampColour(kEarth, brickShade + speckle));
			else
				p.set(x, y, rampColour(kEarth, mortar ? 4 : 7 + speckle));
		}
	// Floor tiles, dithered from back to front (in the busy room), or a
	// shade a tile.
	for (int y = floorTop; y < h; y++)
		for (int x = 0; x < w; x++) {
			const int tile = ((x / 16) + ((y - floorTop) / 8)) & 1;
			const bool seam = x % 16 == 0 || (y - floorTop) % 8 == 0;
			const int shade = 16 * (tile ? 9 : 6) - 16 * 3 * (y - floorTop) / (h - floorTop);
			if (busy)
				p.set(x, y, seam ? rampColour(kWood, 2) : ditheredShade(tile ? kStone : kWood, shade, x, y));
			else
				p.set(x, y, rampColour(kWood, seam ? 5 : (shade >> 4) + tile));
		}
	// A bookshelf: books of random ramps and heights, two or three pixels
	// wide, with a light spine line.
	const int shelfX = w / 16, shelfW = w * 3 / 8;
	p.box(shelfX, h / 10, shelfW, h / 2, [](int, int) { return rampColour(kWood, 3); });
	for (int shelf = 0; shelf < 3; shelf++) {
		const int base = h / 10 + (shelf + 1) * (h / 6) - 1;
		for (int x = shelfX + 2; x < shelfX + shelfW - 4;) {
			const int bookW = busy ? 2 + rnd.below(2) : 3 + rnd.below(3), bookH = h / 9 + rnd.below(h / 24 + 1);
			const int ramp = rnd.below(kRamps), shade = 4 + rnd.below(8);
			for (int bx = 0; bx < bookW; bx++)
				for (int y = base - bookH; y < base; y++)
					p.set(x + bx, y, rampColour(ramp, shade + (bx == 0 ? 3 : 0) - (y == base - bookH ? 2 : 0)));
			x += bookW + (rnd.below(5) == 0 ? 1 : 0);
		}
		for (int x = shelfX; x < shelfX + shelfW; x++)
			p.set(x, base, rampColour(kWood, 1));
	}
	// A window onto a dithered sky, with a cross bar.
	p.box(w * 5 / 8, h / 8, w / 4, h / 3, [&](int x, int y) {
		if (x == w * 5 / 8 + w / 8 || y == h / 8 + h / 6)
			return rampColour(kWood, 4);
		return ditheredShade(kSky, 16 * 6 + 16 * 8 * (y - h / 8) / (h / 3), x, y);
	});
	// A potted plant: leaves of the leaf ramp with dark veins.
	for (int leaf = 0; leaf < 40; leaf++)
		p.blob(w * 7 / 8 + rnd.below(w / 10) - w / 20, h / 2 + rnd.below(h / 4) - h / 8, 2 + rnd.below(4),
		       1 + rnd.below(3), kLeaf);
	p.box(w * 7 / 8 - w / 24, h * 5 / 8, w / 12, floorTop - h * 5 / 8 + 4,
	      [](int x, int y) { return ditheredShade(kCloth, 16 * 5 + 8 * ((x + y) & 3), x, y); });
	// Odds and ends on the floor.
	for (int i = 0; i < 12; i++)
		p.blob(rnd.below(w), floorTop + 4 + rnd.below(h - floorTop - 8), 2 + rnd.below(6), 2 + rnd.below(3),
		       rnd.below(kRamps));
}

inline void paintCharacterOnBackground(Painter &p) {
	const int w = p.width(), h = p.height(), floorTop = h * 2 / 3;
	// A plain room: a wall with a soft vertical gradient and a floor.
	for (int y = 0; y < h; y++)
		for (int x = 0; x < w; x++) {
			if (y < floorTop)
				p.set(x, y, ditheredShade(kStone, 16 * 10 - 16 * 3 * y / floorTop, x, y));
			else
				p.set(x, y, ditheredShade(kWood, 16 * 5 + 16 * 4 * (y - floorTop) / (h - floorTop), x, y));
		}
	for (int x = 0; x < w; x++)
		p.set(x, floorTop, rampColour(kWood, 1));
	// The character: legs, body, arms and head, each outlined and shaded.
	const int cx = w / 2, feet = h * 9 / 10, height = h * 2 / 5;
	const int hip = feet - height * 9 / 20, shoulder = feet - height * 4 / 5;
	for (int leg = -1; leg <= 1; leg += 2)
		p.box(cx + leg * (height / 16) - height / 24, hip, height / 12, feet - hip,
		      [](int x, int y) { return ditheredShade(kSky, 16 * 4 + 8 * ((x * 3) & 7), x, y); });
	p.blob(cx, (hip + shoulder) / 2, height / 7, (hip - shoulder) / 2 + 1, kCloth);
	for (int arm = -1; arm <= 1; arm += 2)
		p.blob(cx + arm * (height / 6), (hip + shoulder) / 2, height / 24 + 1, (hip - shoulder) / 2, kCloth);
	p.blob(cx, shoulder - height / 10, height / 11, height / 9, kSkin);
	// Eyes and hair.
	p.set(cx - 2, shoulder - height / 8, rampColour(kStone, 0));
	p.set(cx + 2, shoulder - height / 8, rampColour(kStone, 0));
	for (int x = cx - height / 11; x <= cx + height / 11; x++)
		for (int y = shoulder - height / 10 - height / 9; y < shoulder - height / 10 - height / 14; y++)
			p.set(x, y, ditheredShade(kEarth, 16 * 3 + 4 * ((x ^ y) & 7), x, y));
}

// Paints a picture of the kind into width x height pixels, rows pitch pixels
// apart.
inline void paintRoom(Kind kind, uint16_t *pixels, int width, int height, int pitch) {
	Painter p(pixels, width, height, pitch);
	switch (kind) {
	case kDitheredGradients:
		paintDitheredGradients(p);
		break;
	case kDetailedShapes:
	case kBusyShapes:
		paintDetailedShapes(p, kind == kBusyShapes);
		break;
	case kCharacterOnBackground:
		paintCharacterOnBackground(p);
		break;
	}
}

// The same room for a 256-colour screen: one byte a pixel, colour 0 left
// unused (black, as games keep it), and the palette of the colours used,
// three bytes (red, green, blue) each, 256 entries.
struct IndexedRoom {
	std::vector<uint8_t> pixels;
	std::vector<uint8_t> palette;
};

inline IndexedRoom indexedRoom(Kind kind, int width, int height) {
	std::vector<uint16_t> colours((size_t)width * height);
	paintRoom(kind, colours.data(), width, height, width);
	IndexedRoom room;
	room.pixels.resize(colours.size());
	room.palette.assign(256 * 3, 0);
	std::vector<uint16_t> used;
	for (size_t i = 0; i < colours.size(); i++) {
		size_t index = 0;
		while (index < used.size() && used[index] != colours[i])
			index++;
		if (index == used.size() && used.size() < 255) {
			used.push_back(colours[i]);
			const uint16_t c = colours[i];
			room.palette[(index + 1) * 3] = (uint8_t)(((c >> 11) & 0x1F) << 3);
			room.palette[(index + 1) * 3 + 1] = (uint8_t)(((c >> 5) & 0x3F) << 2);
			room.palette[(index + 1) * 3 + 2] = (uint8_t)((c & 0x1F) << 3);
		}
		room.pixels[i] = (uint8_t)(index < used.size() ? index + 1 : used.size());
	}
	return room;
}

} // namespace RoomPictures

#endif
