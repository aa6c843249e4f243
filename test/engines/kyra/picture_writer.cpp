/*
 * Builds the bytes of Kyra pictures, fonts and shape files in memory. CpsWriter::bytes codes
 * pixels through format80, format3 or not at all and puts a header and palette in front. Both
 * encoders walk the input with runAt and choose at each position between a run and a literal
 * block. FntWriter and ShapeFileWriter write offsets ahead of the data they point to, so a change
 * of layout must change the offset sums too.
 */
#include "test/engines/kyra/picture_writer.h"

#include "test/support/byte_writer.h"

#include <algorithm>

namespace {

// How many bytes from i on equal data[i], at most limit.
size_t runAt(const std::vector<byte> &data, size_t i, size_t limit) {
	// Counts data[i] itself, so i must be a valid index. The result is never 0, which keeps the
	// encoders' loops moving.
	size_t run = 1;
	while (i + run < data.size() && data[i + run] == data[i] && run < limit)
		++run;
	return run;
}

} // End of anonymous namespace

std::vector<byte> format80(const std::vector<byte> &data) {
	ByteWriter w;
	size_t i = 0;
	while (i < data.size()) {
		const size_t run = runAt(data, i, 0xFFFF);
		if (run >= 4) {
			w.u8(0xFE).le16((unsigned)run).u8(data[i]);
			i += run;
			continue;
		}
		size_t n = 0;
		// Stops where a run of four begins and leaves it to the fill branch. The run at i was just
		// found shorter, so n is at least 1 and no block is coded as 0x80, the end mark.
		while (i + n < data.size() && n < 63 && runAt(data, i + n, 4) < 4)
			++n;
		w.u8((unsigned)(0x80 | n)).raw(&data[i], n);
		i += n;
	}
	w.u8(0x80);
	return w.bytes();
}

std::vector<byte> format3(const std::vector<byte> &data) {
	ByteWriter w;
	size_t i = 0;
	while (i < data.size()) {
		const size_t run = runAt(data, i, 0xFFFF);
		// The long form stores the count high byte first: a run of 300 gives 0, 1, 44 and the
		// value.
		if (run > 128) {
			w.u8(0).u8((unsigned)(run >> 8)).u8((unsigned)(run & 0xFF)).u8(data[i]);
			i += run;
		} else if (run >= 3) {
			// Runs of 3 to 128 give codes 253 down to 128, clear of the literal counts below.
			w.u8((unsigned)(256 - run)).u8(data[i]);
			i += run;
		} else {
			const size_t n = std::min<size_t>(run, 0x7F);
			w.u8((unsigned)n).raw(&data[i], n);
			i += n;
		}
	}
	return w.bytes();
}

std::vector<byte> roomPicture(uint32 seed) {
	std::vector<byte> p(320 * 200);
	uint32 r = seed * 2654435761u + 1;
	auto next = [&]() { r = r * 1103515245u + 12345u; return (r >> 16) & 0x7FFF; };
	for (int y = 0; y < 200; ++y) {
		for (int x = 0; x < 320; ++x) {
			byte v;
			if (y < 60)
				v = (byte)(16 + y / 4);                           // sky gradient
			else if (y < 136)
				v = (byte)(64 + ((x * 3 + y * 5) / 7 + (next() & 3)) % 48); // dithered scenery
			else
				v = (byte)(128 + (x / 40) * 4 + ((x ^ y) & 1));  // panel bands
			p[y * 320 + x] = v;
		}
	}
	for (int k = 0; k < 30; ++k) {
		// A line drops one row every 8 pixels. With y0 at most 129 and i at most 68 the lowest row
		// is 137, so only x needs a bound.
		const int x0 = next() % 300, y0 = next() % 130, len = 10 + next() % 60;
		for (int i = 0; i < len && x0 + i < 320; ++i)
			p[(y0 + (i / 8)) * 320 + x0 + i] = (byte)(200 + k);
	}
	return p;
}

std::vector<byte> CpsWriter::bytes(const std::vector<byte> &pixels) const {
	std::vector<byte> body;
	if (coding == kFormat80)
		body = format80(pixels);
	else if (coding == kFormat3)
		body = format3(pixels);
	else
		body = pixels;
	ByteWriter w;
	w.le16(0).u8((unsigned)coding).u8(0).le32(declaredSize ? declaredSize : (uint32)pixels.size());
	w.le16((unsigned)palette.size()).raw(palette).raw(body);
	return w.bytes();
}

FntWriter::FntWriter() {
	Glyph a;
	a.code = 'A';
	a.width = 4;
	a.blankAbove = 1;
	a.lines = { { 1, 1, 1, 1 }, { 1, 0, 0, 1 }, { 1, 1, 1, 1 } };
	glyphs.push_back(a);
}

std::vector<byte> FntWriter::bytes() const {
	// Header, description, glyph table, width table, height table, glyphs.
	const uint32 descAt = 14, glyphTableAt = descAt + 6, widthAt = glyphTableAt + 512;
	// The tables start at 14, 20, 532 and 788, the bitmaps at 1300.
	const uint32 heightAt = widthAt + 256, bitmapsAt = heightAt + 512;
	std::vector<uint16> glyphPos(256, 0);
	std::vector<byte> widths(256, (byte)defaultWidth), heights(512, 0);
	ByteWriter bitmaps;
	for (const Glyph &g : glyphs) {
		// The code indexes all three tables, so it must lie within 0 to 255.
		glyphPos[g.code] = (uint16)(bitmapsAt + bitmaps.size());
		widths[g.code] = (byte)g.width;
		heights[g.code * 2] = (byte)g.blankAbove;
		heights[g.code * 2 + 1] = (byte)g.lines.size();
		for (const std::vector<byte> &line : g.lines) {
			// Two pixels share a byte, the left one in the low nibble, and each row starts a new
			// byte: 1, 0, 0, 1 becomes 0x01, 0x10.
			for (int x = 0; x < g.width; x += 2) {
				const byte lo = line[x] & 0x0F;
				const byte hi = (x + 1 < g.width) ? (line[x + 1] & 0x0F) : 0;
				bitmaps.u8((unsigned)(lo | (hi << 4)));
			}
		}
	}
	ByteWriter w;
	w.le16(0).le16(formatTag).le16(descAt).le16(glyphTableAt).le16(widthAt).le16(0).le16(heightAt);
	w.fill(0, 4).u8((unsigned)height).u8((unsigned)width);
	for (uint16 p : glyphPos)
		w.le16(p);
	w.raw(widths).raw(heights).raw(bitmaps.bytes());
	return w.bytes();
}

std::vector<byte> ShapeFileWriter::bytes() const {
	ByteWriter w;
	w.le16((unsigned)shapes.size());
	// Offsets count from the end of the 16-bit shape count: shapes of 10 and 6 bytes get 8 and 18.
	uint32 offset = 4 * (uint32)shapes.size();
	for (const std::vector<byte> &s : shapes) {
		w.le32(offset);
		offset += (uint32)s.size();
	}
	for (const std::vector<byte> &s : shapes)
		w.raw(s);
	return w.bytes();
}
