/*
 * Builds picture resources in memory: screens, animations, fonts, icons, pointers, palettes and
 * the credits logo. Pixels pass through rle256 (layer sprites, light masks, compressed frames) or
 * parallaxImage (backgrounds and parallax layers), or are stored as given. The larger writers
 * reserve zeroed tables first and fill in each offset once the position of its block is known. A
 * finished body goes through resourceOf with a type number and a name, except for the logo, which
 * is returned bare.
 */
#include "test/engines/sword2/screen_writer.h"

#include "test/engines/sword2/cluster_writer.h"
#include "test/support/byte_writer.h"

#include <algorithm>

namespace Sword2Fixture {

Picture &Picture::fill(int x, int y, int w, int h, byte colour) {
	for (int j = y; j < y + h; j++)
		for (int i = x; i < x + w; i++)
			at(i, j) = colour;
	return *this;
}

// The output alternates a repeat packet (count, colour) with a copy packet (count, pixels): 5 5 5
// 7 8 becomes 3 5 2 7 8. Empty input gives empty output.
Bytes rle256(const Bytes &pixels) {
	ByteWriter w;
	size_t i = 0;
	while (i < pixels.size()) {
		size_t run = 1;
		while (i + run < pixels.size() && pixels[i + run] == pixels[i] && run < 255)
			run++;
		if (run >= 3) {
			w.u8((unsigned)run).u8(pixels[i]);
			i += run;
		} else {
			// A zero repeat count keeps the alternation; no colour byte follows it.
			w.u8(0);
		}
		// Data that ends on a repeat gets no copy count after it.
		if (i >= pixels.size())
			break;
		// Copy up to the next run of three.
		size_t copy = 0;
		// A run longer than 255 goes on after an empty copy: 300 pixels of colour 9 become 255 9 0
		// 45 9.
		while (i + copy < pixels.size() && copy < 255) {
			const size_t k = i + copy;
			if (k + 2 < pixels.size() && pixels[k] == pixels[k + 1] && pixels[k] == pixels[k + 2])
				break;
			copy++;
		}
		w.u8((unsigned)copy).raw(pixels.data() + i, copy);
		i += copy;
	}
	return w.bytes();
}

Bytes parallaxImage(const Picture &p) {
	ByteWriter w;
	w.le16(p.width).le16(p.height);
	const size_t table = w.size();
	for (int y = 0; y < p.height; y++)
		w.le32(0);
	for (int y = 0; y < p.height; y++) {
		const byte *row = p.pixels.data() + (size_t)y * p.width;
		int first = 0;
		while (first < p.width && !row[first])
			first++;
		if (first == p.width)
			continue;
		// The row 0 0 5 6 0 7 gives first = 2 and three packets: copy 2 5 6, skip 1, copy 1 7.
		ByteWriter packets;
		int count = 0;
		int x = first;
		bool copy = true;
		while (x < p.width) {
			int run = 0;
			// A run stops at 255 and the next packet then has length 0, so copies and skips still
			// alternate: 300 visible pixels give copy 255, skip 0, copy 45.
			while (x + run < p.width && run < 255 && ((row[x + run] != 0) == copy))
				run++;
			if (copy)
				packets.u8(run).raw(row + x, run);
			else
				packets.u8(run);
			count++;
			x += run;
			copy = !copy;
		}
		// Offsets count from the image's own first byte, so they hold when the image is embedded
		// in a larger block.
		w.patchLE32(table + 4 * y, (uint32)w.size());
		w.le16(count).le16(first).raw(packets.bytes());
	}
	return w.bytes();
}

Bytes greyPalette() {
	ByteWriter w;
	for (int i = 0; i < 256; i++)
		w.u8(i).u8(i).u8(i).u8(0);
	return w.bytes();
}

Bytes greyMatchTable() {
	// The index has 6 bits per component, and the factor 4 scales the mean to 8 bits: (63, 0, 0)
	// gives grey 84.
	Bytes t(64 * 64 * 64);
	for (int r = 0; r < 64; r++)
		for (int g = 0; g < 64; g++)
			for (int b = 0; b < 64; b++)
				t[(r << 12) | (g << 6) | b] = (byte)((r + g + b) * 4 / 3);
	return t;
}

Bytes screenResource(const ScreenSpec &spec) {
	// The body after the resource header; offsets count from its start.
	ByteWriter body;
	// Nine 32-bit offsets; a field that is never placed stays 0.
	body.fill(0, 36);
	auto place = [&](int field, const Bytes &bytes) {
		// The offset is the size before the bytes are appended, so this patch must come first.
		body.patchLE32(4 * field, (uint32)body.size());
		body.raw(bytes);
	};
	place(0, spec.palette.empty() ? greyPalette() : spec.palette);
	for (int i = 0; i < 2; i++)
		if (spec.bgParallax[i].width)
			place(1 + i, parallaxImage(spec.bgParallax[i]));
	ByteWriter background;
	background.le16(spec.background.width).le16(spec.background.height).le16((unsigned)spec.sortLayers.size());
	background.raw(parallaxImage(spec.background));
	place(3, background.bytes());
	for (int i = 0; i < 2; i++)
		if (spec.fgParallax[i].width)
			place(4 + i, parallaxImage(spec.fgParallax[i]));
	// Layer headers, then each layer's sprite.
	const size_t layers = body.size();
	body.patchLE32(24, (uint32)layers);
	for (size_t i = 0; i < spec.sortLayers.size(); i++)
		body.fill(0, 16);
	for (size_t i = 0; i < spec.sortLayers.size(); i++) {
		const SortLayer &l = spec.sortLayers[i];
		const Bytes sprite = rle256(l.picture.pixels);
		const size_t at = layers + 16 * i;
		ByteWriter h;
		// The last field is where this layer's sprite will start, so the header is built before
		// the sprite is appended.
		h.le16(l.x).le16(l.y).le16(l.picture.width).le16(l.picture.height).le32(0).le32((uint32)body.size());
		for (size_t k = 0; k < 16; k++)
			body.bytes()[at + k] = h.bytes()[k];
		body.raw(sprite);
	}
	place(7, greyMatchTable());
	if (spec.lightMask.width)
		place(8, rle256(spec.lightMask.pixels));
	return resourceOf(2, spec.name, body.bytes());
}

Bytes animationResource(const AnimSpec &spec) {
	ByteWriter body;
	// These fields take 15 bytes, so with two frames and no colour table the first frame's data
	// starts at 15 + 2 * 9 = 33.
	body.u8(spec.compression).le16((unsigned)spec.frames.size()).le16(0).le16(0).u8(0).le16(0).le16(0).u8(0).le16(spec.blend);
	const size_t entries = body.size();
	for (size_t i = 0; i < spec.frames.size(); i++)
		body.fill(0, 9);
	if (spec.compression == 2)
		body.raw(spec.colourTable);
	for (size_t i = 0; i < spec.frames.size(); i++) {
		const AnimFrame &f = spec.frames[i];
		Bytes data = f.picture.pixels;
		if (!spec.rawFrameData && spec.compression == 1)
			data = rle256(f.picture.pixels);
		ByteWriter entry;
		entry.le16((uint16)f.x).le16((uint16)f.y).le32((uint32)body.size()).u8(f.flags);
		for (size_t k = 0; k < 9; k++)
			body.bytes()[entries + 9 * i + k] = entry.bytes()[k];
		body.le32((uint32)data.size()).le16(f.picture.width).le16(f.picture.height).raw(data);
	}
	return resourceOf(1, spec.name, body.bytes());
}

Bytes uniformAnimation(int frames, int size) {
	AnimSpec spec;
	for (int i = 0; i < frames; i++) {
		AnimFrame f;
		f.picture = Picture(size, size, 9);
		spec.frames.push_back(f);
	}
	return animationResource(spec);
}

Bytes fontResource(const std::vector<Picture> &glyphs) {
	AnimSpec font;
	font.name = "font";
	font.compression = 0;
	for (const Picture &g : glyphs) {
		AnimFrame f;
		f.picture = g;
		font.frames.push_back(f);
	}
	return animationResource(font);
}

std::vector<Picture> builderGlyphs(int lastCode) {
	std::vector<Picture> glyphs;
	for (int code = 32; code <= lastCode; code++) {
		Picture g(2 + code % 3, 5, 0);
		if (code != ' ') {
			g.fill(0, 0, g.width, 5, 200);
			// A glyph of width 2 still gets one letter column, which takes the place of its right
			// border.
			g.fill(1, 1, g.width - 2 > 0 ? g.width - 2 : 1, 3, 193);
		}
		glyphs.push_back(g);
	}
	return glyphs;
}

Bytes iconResource(byte dim, byte lit) {
	Bytes data(2 * 1050, dim);
	std::fill(data.begin() + 1050, data.end(), lit);
	return resourceOf(12, "icon", data);
}

Bytes mouseResource(int width, int height, int hotX, int hotY, const std::vector<byte> &frameColours) {
	ByteWriter w;
	w.u8(0).u8((unsigned)frameColours.size()).u8((byte)hotX).u8((byte)hotY).u8(width).u8(height);
	const size_t table = w.size();
	for (size_t i = 0; i < frameColours.size(); i++)
		w.le32(0);
	for (size_t i = 0; i < frameColours.size(); i++) {
		// Offsets count from the start of the body: two 4 x 4 frames lie at 14 and 30.
		w.patchLE32(table + 4 * i, (uint32)w.size());
		// A filled frame with a transparent first pixel: one skip, then pixels.
		w.u8(1);
		for (int p = 1; p < width * height; p++)
			w.u8(frameColours[i]);
	}
	return resourceOf(10, "pointer", w.bytes());
}

Bytes paletteResource(const Bytes &colours) {
	return resourceOf(13, "palette", colours);
}

Bytes creditsLogo(const Picture &logo, const std::vector<std::vector<byte>> &colours) {
	ByteWriter w;
	w.le16((uint16)logo.width).le16((uint16)logo.height);
	Bytes palette(3 * 256, 0);
	// Each entry needs four values; a later entry with the same index replaces the earlier one.
	for (const std::vector<byte> &c : colours)
		for (int k = 0; k < 3; k++)
			palette[3 * c[0] + k] = c[1 + k];
	w.raw(palette).raw(logo.pixels);
	return w.bytes();
}

} // End of namespace Sword2Fixture
