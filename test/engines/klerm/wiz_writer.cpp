/*
 * Builds image blocks in memory and gives a plain per-pixel drawing to compare against.
 * WizImage::bytes() wraps the output of pixels(), which calls wizRows() when comp is 1; finished
 * AWIZ blocks can then go to multImage() as states. No state is kept between calls, so equal
 * arguments give equal bytes.
 */
#include "test/engines/klerm/wiz_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

#include <algorithm>
#include <random>

namespace KlermTest {

// The order of the rng() calls decides the picture, so adding or moving one changes what every
// seed yields. Both kinds and longestRun must be above zero, as they are divisors. Run and noise
// colours lie in 16 to 215; a transparent of -1 is stored as 255, outside that range.
Picture detailedWizPicture(int w, int h, unsigned seed, int transparent, int kinds, int longestRun) {
	std::mt19937 rng(seed);
	Picture p(w, h);
	for (int y = 0; y < h; y++) {
		int x = 0;
		while (x < w) {
			const int kind = rng() % kinds;
			const int len = 1 + rng() % (kind == 0 ? longestRun : 8);
			const byte run = 16 + rng() % 200;
			for (int i = 0; i < len && x < w; i++, x++)
				p.at(x, y) = kind == 0 ? run : (kind == 1 ? (byte)transparent : (byte)(16 + rng() % 200));
		}
	}
	return p;
}

std::vector<byte> wizRows(const Picture &p, int transparent) {
	ByteWriter out;
	for (int y = 0; y < p.height; y++) {
		std::vector<byte> row;
		int x = 0;
		while (x < p.width) {
			const byte c = p.at(x, y);
			int run = 1;
			while (x + run < p.width && p.at(x + run, y) == c)
				run++;
			if (c == transparent) {
				// The count has seven bits above the flag bit: 300 transparent pixels become skips
				// of 127, 127 and 46.
				run = std::min(run, 127);
				row.push_back((byte)((run << 1) | 1));
			} else if (run > 2) {
				run = std::min(run, 64);
				// The count is stored less one in six bits, hence the cap of 64; a run of 5 gives
				// 18, then the colour.
				row.push_back((byte)(((run - 1) << 2) | 2));
				row.push_back(c);
			} else {
				// A literal up to the next transparent pixel or long run.
				run = 0;
				std::vector<byte> lit;
				while (x + run < p.width && run < 64) {
					const byte d = p.at(x + run, y);
					if (d == transparent)
						break;
					// Pairs stay in the literal, since only three or more equal pixels end it: 5 5
					// 7 7 7 gives 4, 5, 5 and then a repeat of 7.
					int same = 1;
					while (x + run + same < p.width && p.at(x + run + same, y) == d)
						same++;
					if (same > 2)
						break;
					lit.push_back(d);
					run++;
				}
				if (run == 0) {
					// A long run follows at once: take one pixel.
					lit.push_back(c);
					run = 1;
				}
				row.push_back((byte)((run - 1) << 2));
				row.insert(row.end(), lit.begin(), lit.end());
			}
			x += run;
		}
		// The length prefix doesn't count its own two bytes.
		out.le16((unsigned)row.size()).raw(row);
	}
	return out.bytes();
}

std::vector<byte> WizImage::pixels() const {
	if (comp == 1)
		return wizRows(picture, transparent);
	if (comp == 2) {
		std::vector<byte> units;
		for (byte c : picture.pixels) {
			units.push_back(c);
			units.push_back(0x80);
		}
		return units;
	}
	return picture.pixels;
}

std::vector<byte> WizImage::bytes() const {
	ByteWriter wizh;
	wizh.le32(comp).le32(picture.width).le32(picture.height);
	ByteWriter body;
	body.raw(block("WIZH", wizh.bytes()));
	if (!palette.empty())
		body.raw(block("RGBS", palette));
	if (spot)
		body.raw(block("SPOT", ByteWriter().le32(spotX).le32(spotY).bytes()));
	if (trns)
		body.raw(block("TRNS", {}));
	if (!rmap.empty()) {
		ByteWriter r;
		if (rmapReady)
			r.u8(0x01).u8(0x23).u8(0x45).u8(0x67);
		else
			r.le32(0);
		body.raw(block("RMAP", r.raw(rmap).bytes()));
	}
	if (!xmap.empty())
		body.raw(block("XMAP", xmap));
	body.raw(block("WIZD", pixels()));
	// These bytes come after WIZD but still inside the AWIZ block.
	body.raw(extra);
	return block("AWIZ", body.bytes());
}

std::vector<byte> multImage(const std::vector<std::vector<byte>> &states, const std::vector<byte> &defaults) {
	ByteWriter offs;
	// Offsets count from the start of the WRAP contents, so the first state lies past the OFFS
	// header and its entries. Two states of 100 and 60 bytes get 16 and 116.
	uint32 at = 8 + 4 * (uint32)states.size();
	ByteWriter tail;
	for (const std::vector<byte> &s : states) {
		offs.le32(at);
		tail.raw(s);
		at += (uint32)s.size();
	}
	ByteWriter wrap;
	wrap.raw(block("OFFS", offs.bytes())).raw(tail.bytes());
	ByteWriter mult;
	if (!defaults.empty())
		mult.raw(block("DEFA", defaults));
	mult.raw(block("WRAP", wrap.bytes()));
	return block("MULT", mult.bytes());
}

std::vector<byte> polygonData(const std::vector<RoomPolygon> &polygons) {
	ByteWriter w;
	w.le32((uint32)polygons.size());
	for (const RoomPolygon &p : polygons) {
		// The 4 is the corner count, followed by eight coordinates.
		w.le32(p.id).le32(4);
		for (int v : p.points)
			w.le32(v);
	}
	return w.bytes();
}

void referenceDraw(std::vector<byte> &dst, int dstW, int dstH, const Picture &p, int x, int y, int flags,
                   int clipL, int clipT, int clipR, int clipB, int transparent) {
	const bool flipX = flags & 0x400, flipY = flags & 0x800;
	for (int sy = 0; sy < p.height; sy++) {
		for (int sx = 0; sx < p.width; sx++) {
			const int dx = x + sx, dy = y + sy;
			// Right and bottom edges are exclusive, and clamping to the destination keeps the
			// index below within dst.
			if (dx < std::max(0, clipL) || dx >= std::min(dstW, clipR) || dy < std::max(0, clipT) ||
			    dy >= std::min(dstH, clipB))
				continue;
			// The mirrored picture: its pixel at (sx, sy).
			const int px = flipX ? p.width - 1 - sx : sx;
			// Mirroring changes only which source pixel is read, so a clipped mirrored picture
			// still covers the same destination area.
			const int py = flipY ? p.height - 1 - sy : sy;
			const byte c = p.at(px, py);
			if (c != transparent)
				dst[dy * dstW + dx] = c;
		}
	}
}

} // namespace KlermTest
