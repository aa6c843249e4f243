/*
 * Turns plain structs into the bytes of Touche data files, resources, episode programs, songs and
 * speech files. Small writers make the parts, such as an image, a room or a program, and
 * dataFileBytes() packs the finished parts behind its offset tables. Offsets come either from
 * fixed record sizes before writing or from the size of the body so far, so a record's layout and
 * the arithmetic beside it must change together. The functions share only constants and can be
 * called in any order.
 */
#include "test/engines/touche/data_writer.h"

#include "engines/touche/touche.h"
#include "test/support/byte_writer.h"
#include "test/support/voc_writer.h"

#include <string.h>

namespace ToucheFixture {

namespace {

// Where one resource type's table of 32-bit offsets lies in the file; it takes count * 4 bytes
// from tableOffset.
struct TypeTable {
	int type;
	uint32 tableOffset;
	int count;
};

// The tables must not overlap but may leave gaps: backdrops end at 72 + 100 * 4 = 472 and
// sequences start at 552. The bytes between stay zero.
const TypeTable kTables[] = {
	{ Touche::kResBackdrop, 72, 100 }, { Touche::kResSequence, 552, 30 }, { Touche::kResSpriteImage, 672, 50 },
	{ Touche::kResIconImage, 912, 100 }, { Touche::kResRoom, 1712, 80 }, { Touche::kResProgram, 2312, 150 },
	{ Touche::kResMusic, 2912, 50 }, { Touche::kResSound, 3112, 120 }
};

const uint32 kTablesEnd = 3592;

// Patches bytes that exist already, low byte first. It does not grow b, so at + 3 must lie inside
// it.
void putLE32(Bytes &b, uint32 at, uint32 v) {
	b[at] = v & 0xFF;
	b[at + 1] = (v >> 8) & 0xFF;
	b[at + 2] = (v >> 16) & 0xFF;
	b[at + 3] = (v >> 24) & 0xFF;
}

void rect(ByteWriter &w, const Program::Rect &r) {
	w.le16(r.x).le16(r.y).le16(r.w).le16(r.h);
}

} // End of anonymous namespace

Bytes imageBytes(const Image &image) {
	ByteWriter w;
	w.le16(image.width).le16(image.height);
	for (int y = 0; y < image.height; ++y) {
		const byte *line = &image.pixels[y * image.width];
		for (int x = 0; x < image.width;) {
			int run = 1;
			// A run stops at 63, the most that fits below the two top bits, and at the line's end,
			// so lines are coded separately.
			while (x + run < image.width && run < 63 && line[x + run] == line[x])
				++run;
			// A lone pixel of 0xC0 or more would read as a run count, so it is written as a run of
			// one: 5 5 5 200 becomes C3 05 C1 C8.
			if (run > 1 || line[x] >= 0xC0) {
				w.u8(0xC0 | run).u8(line[x]);
			} else {
				w.u8(line[x]);
			}
			x += run;
		}
	}
	return w.bytes();
}

Bytes roomBytes(int backdropNum, const Bytes &palette768) {
	ByteWriter w;
	w.le16(0).le16(backdropNum).le16(0).raw(palette768);
	return w.bytes();
}

Bytes textBlockBytes(const std::vector<std::string> &texts) {
	ByteWriter w;
	// The first string follows the table. For { "", "Hi" } the offsets are 8 and 9, as an empty
	// text still takes its zero byte.
	uint32 offset = texts.size() * 4;
	for (const std::string &t : texts) {
		w.le32(offset);
		offset += t.size() + 1;
	}
	for (const std::string &t : texts)
		w.raw(t.c_str(), t.size() + 1);
	return w.bytes();
}

Bytes dataFileBytes(const ToucheData &data) {
	Bytes file(kTablesEnd + 4, 0);
	file[2] = data.backdropWidth & 0xFF;
	file[3] = data.backdropWidth >> 8;
	file[4] = data.backdropHeight & 0xFF;
	file[5] = data.backdropHeight >> 8;
	const Bytes texts = textBlockBytes(data.texts);
	// The size before the insert is the position the texts will get, so this must come first.
	putLE32(file, 64, file.size());
	putLE32(file, 68, texts.size());
	file.insert(file.end(), texts.begin(), texts.end());
	// Each entry points where its resource starts; a missing resource is
	// empty (it starts where the next begins).
	for (const TypeTable &t : kTables) {
		for (int num = 0; num < t.count; ++num) {
			putLE32(file, t.tableOffset + num * 4, file.size());
			auto it = data.resources.find(std::make_pair(t.type, num));
			if (it != data.resources.end())
				file.insert(file.end(), it->second.begin(), it->second.end());
		}
	}
	// One more offset after the last table, at 3112 + 120 * 4, marks where sound 119 ends.
	putLE32(file, kTablesEnd, file.size());
	return file;
}

Bytes programBytes(const Program &p) {
	ByteWriter body;
	uint32 offsets[12] = {};
	// The twelve 32-bit offsets take 48 bytes before the body, and at() adds them to give
	// positions from the program's start. Entry 0 stays 0. A section's index does not follow its
	// order here: a 12-byte text block at 48 puts the clip rectangles, entry 5, at 60.
	const uint32 base = 48;
	auto at = [&]() { return base + (uint32)body.bytes().size(); };

	offsets[1] = at();
	body.raw(textBlockBytes(p.texts));
	offsets[5] = at();
	for (const Program::Rect &r : p.clipRects)
		rect(body, r);
	body.le16(0xFFFF).le16(0).le16(0).le16(0);
	offsets[6] = at();
	for (const Program::Point &pt : p.points)
		body.le16(pt.x).le16(pt.y).le16(pt.z).le16(0);
	body.le16(0xFFFF).le16(0).le16(0).le16(0);
	offsets[7] = at();
	for (const Program::Walk &wk : p.walks)
		body.le16(wk.point1).le16(wk.point2).le16(wk.clipRect).le16(wk.mask1).le16(wk.mask2).fill(0, 12);
	// From here the end mark is a single word, while clip rectangles and points end with a whole
	// 8-byte record.
	body.le16(0xFFFF);
	offsets[2] = at();
	for (const Program::Area &a : p.areas) {
		rect(body, a.r);
		body.le16(a.sourceX).le16(a.sourceY).le16(a.id).le16(a.state).le16(a.frameCount).le16(a.frameIndex);
	}
	body.le16(0xFFFF);
	offsets[3] = at();
	for (const Program::Background &b : p.backgrounds) {
		rect(body, b.r);
		body.le16(b.sourceX).le16(b.sourceY).le16(b.type).le16(b.offset).le16(b.parallaxMul).le16(b.parallaxDiv);
	}
	body.le16(0xFFFF);
	offsets[4] = at();
	for (const Program::HitBox &h : p.hitBoxes) {
		body.le16(h.item).le16(h.talkNum).le16(h.state).le16(h.labelNum).le16(h.defaultLabelNum);
		for (int a : h.actions)
			body.le16(a);
		rect(body, h.rects[0]);
		rect(body, h.rects[1]);
		body.fill(0, 8);
	}
	// Hit boxes, action scripts and key character scripts end with 0 instead of 0xFFFF; the
	// conversations get no end mark.
	body.le16(0);
	offsets[9] = at();
	for (const Program::ActionScript &a : p.actionScripts)
		body.le16(a.objectNum).le16(a.action).le16(a.targetNum).le16(a.offset);
	body.le16(0);
	offsets[10] = at();
	for (const Program::Conversation &c : p.conversations)
		body.le16(c.num).le16(c.offset).le16(c.msg);
	offsets[11] = at();
	for (const Program::KeyCharScript &k : p.keyCharScripts)
		body.le16(k.keyCharNum).le16(k.offset);
	body.le16(0);
	// The script offsets in the records above are written unchanged and count from the start of
	// this code, not of the program, as Script::here() gives them.
	offsets[8] = at();
	body.raw(p.code);

	ByteWriter w;
	for (uint32 o : offsets)
		w.le32(o);
	w.raw(body.bytes());
	return w.bytes();
}

Bytes sequenceBytes(const Sequence &s) {
	// Header, frame table (one part list per frame), animation table,
	// direction tables, step lists, part lists.
	const int frames = 2;
	const int anims = (int)s.animations.size();
	const uint32 frameTable = 8;
	const uint32 animTable = frameTable + 2 * frames;
	const uint32 dirTables = animTable + 4 * anims;
	const uint32 stepLists = dirTables + 8 * anims;
	// Fixed record sizes give every position before the first byte is written. With 3 animations
	// and 4 steps in all, the direction tables start at 24, the step lists at 48 and the part
	// lists at 88.
	uint32 partLists = stepLists;
	for (const auto &a : s.animations)
		partLists += 10 * a.size();

	ByteWriter w;
	w.le16(frameTable).le16(animTable).le16(0).le16(0);
	for (int f = 0; f < frames; ++f)
		w.le16(partLists + 8 * f);
	for (int a = 0; a < anims; ++a)
		w.le16(dirTables + 8 * a).le16(0);
	uint32 steps = stepLists;
	for (int a = 0; a < anims; ++a) {
		// All four directions hold the same offset, so an animation's steps are stored once.
		for (int d = 0; d < 4; ++d)
			w.le16(steps);
		steps += 10 * s.animations[a].size();
	}
	for (const auto &a : s.animations)
		for (const Sequence::Step &st : a)
			w.le16(st.frame).le16(st.dx).le16(st.dy).le16(st.dz).le16(st.delay);
	for (int f = 0; f < frames; ++f)
		w.le16(-s.frameWidth / 2).le16(-s.frameHeight).le16(f).le16(10000);
	Bytes out = w.bytes();
	// Pads with zeros to the fixed size; a longer sequence would be cut.
	out.resize(Touche::kSequenceReadSize, 0);
	return out;
}

Image spriteSheet(int frames, int w, int h, int colourBase) {
	Image img;
	img.width = frames * w;
	img.height = h + 1;
	img.pixels.assign(img.width * img.height, 0);
	for (int f = 0; f < frames; ++f)
		for (int y = 0; y < h; ++y)
			for (int x = 0; x < w; ++x) {
				// Leaves 3 columns free on either side and 2 rows on top, so w must be at least 7
				// for any body to show.
				const bool body = x > 2 && x < w - 3 && y > 1;
				img.pixels[y * img.width + f * w + x] = body ? (byte)((colourBase + f * 7 + y / 4) % 63 + 1) : 0;
			}
	// The marks use 64 because the body stops at 63. With a single frame, index w would already be
	// the first pixel of the second row.
	if (frames > 1)
		img.pixels[w] = 64;
	img.pixels[h * img.width] = 64;
	return img;
}

Bytes smfSong(int ticks) {
	ByteWriter track;
	track.u8(0).u8(0xB0).u8(7).u8(100);
	track.u8(0).u8(0x90).u8(0x3C).u8(0x64);
	// The delay is a two-byte variable-length number: 200 ticks give 0x81 0x48, or 1 * 128 + 72.
	// Two bytes hold at most 16383.
	track.u8(0x80 | ((ticks >> 7) & 0x7F)).u8(ticks & 0x7F).u8(0x80).u8(0x3C).u8(0);
	track.u8(0).u8(0xFF).u8(0x2F).u8(0);
	ByteWriter w;
	w.tag("MThd").be32(6).be16(0).be16(1).be16(96);
	w.tag("MTrk").be32(track.bytes().size()).raw(track.bytes());
	return w.bytes();
}

Bytes vocSound(int samples, int amplitude) {
	return TestSupport::vocFile(TestSupport::squareWave8(samples, amplitude), 10989);
}

Bytes speechFileBytes(const std::vector<Bytes> &segments) {
	ByteWriter table, data;
	const uint32 base = segments.size() * 8;
	for (const Bytes &s : segments) {
		// Offsets count from the file's start. With an empty segment 0 and a filled segment 1, the
		// entries are (0, 0) and (16, size).
		table.le32(s.empty() ? 0 : base + data.bytes().size()).le32(s.size());
		data.raw(s);
	}
	table.raw(data.bytes());
	return table.bytes();
}

Bytes compressedSpeechFileBytes(const std::map<int, std::vector<Bytes>> &groups) {
	const int kGroups = 140;
	ByteWriter body;
	uint32 offsets[kGroups] = {};
	const uint32 base = 4 + 4 * kGroups;
	for (const auto &g : groups) {
		// Group numbers outside 0..139 have no table entry and are dropped.
		if (g.first < 0 || g.first >= kGroups)
			continue;
		offsets[g.first] = base + body.bytes().size();
		// The data follows the group's own segment table: a first group of 2 segments has its
		// table at 564 and its data at 580.
		uint32 data = offsets[g.first] + 8 * g.second.size();
		for (const Bytes &segment : g.second) {
			body.le32(segment.empty() ? 0 : data).le32(segment.size());
			data += segment.size();
		}
		for (const Bytes &segment : g.second)
			body.raw(segment);
	}
	ByteWriter w;
	w.le32(0);
	for (uint32 o : offsets)
		w.le32(o);
	w.raw(body.bytes());
	return w.bytes();
}

} // End of namespace ToucheFixture
