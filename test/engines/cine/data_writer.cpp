/*
 * Turns plain structs into the byte layouts the engine reads, mostly by appending fields to a
 * local ByteWriter and returning its bytes. Formats with a directory are written in two passes
 * over the same list, first the sizes or offsets and then the data, so both passes must keep the
 * same order. Where a struct has a declaredCount, a value of zero or more replaces the real count
 * in the header while the data stays as it is, which yields damaged files on demand. Images stored
 * as planes go through planar4Bytes, and packed entries go through PackedWriter, which collects
 * single bits and turns them into words only in finish.
 */
#include "test/engines/cine/data_writer.h"

#include "test/support/byte_writer.h"

namespace CineFixture {

BundleEntryData plainEntry(const std::string &name, const Bytes &data) {
	BundleEntryData e;
	e.name = name;
	e.stored = data;
	e.unpackedSize = (uint32)data.size();
	return e;
}

// Keeps the size of the original data as unpackedSize. The stored bytes are always longer, since
// literal runs add their prefixes and finish adds 12 bytes.
BundleEntryData packedEntry(const std::string &name, const Bytes &data) {
	BundleEntryData e;
	e.name = name;
	e.stored = packLiterals(data);
	e.unpackedSize = (uint32)data.size();
	return e;
}

Bytes bundleBytes(const Bundle &bundle) {
	ByteWriter w;
	const size_t count = bundle.entries.size();
	w.be16(bundle.declaredCount >= 0 ? (unsigned)bundle.declaredCount : (unsigned)count).be16(30);
	// Data starts after the 4-byte header and the 30-byte records (14 for the name, four 32-bit
	// fields), so at 64 with two entries. The real count is used here, which keeps the offsets
	// right even when the header declares another number.
	uint32 offset = (uint32)(4 + 30 * count);
	for (const BundleEntryData &e : bundle.entries) {
		w.text(e.name.c_str(), 14).be32(offset).be32((uint32)e.stored.size()).be32(e.unpackedSize).be32(0);
		offset += (uint32)e.stored.size();
	}
	for (const BundleEntryData &e : bundle.entries)
		w.raw(e.stored);
	return w.bytes();
}

void PackedWriter::bit(int b) {
	_bits.push_back(b & 1);
}

// Emits the highest bit first: code(5, 3) gives 1, 0, 1. Bits of value above the given width are
// dropped without notice.
void PackedWriter::code(uint32 value, int bits) {
	for (int i = bits - 1; i >= 0; --i)
		bit((value >> i) & 1);
}

// Takes 1 to 264 bytes. Up to 8 use the prefix 00 and a 3-bit length less 1; 9 to 264 use 111 and
// an 8-bit length less 9, so 264 is stored as 255.
PackedWriter &PackedWriter::literal(const Bytes &bytes) {
	// The output grows towards the start: the run's last byte comes first.
	const size_t n = bytes.size();
	if (n <= 8) {
		bit(0);
		bit(0);
		code((uint32)(n - 1), 3);
	} else {
		bit(1);
		code(3, 2);
		code((uint32)(n - 9), 8);
	}
	for (size_t i = 0; i < n; ++i)
		code(bytes[n - 1 - i], 8);
	_produced += (uint32)n;
	return *this;
}

// The count picks the form: 2 has the prefix 01, 3 and 4 have 100 and 101, and the rest have 110
// with an explicit count less 1. For example, reference(1, 4) emits 101 and then the distance 1 in
// 10 bits. The distance must fit the width of its form.
PackedWriter &PackedWriter::reference(int distance, int count) {
	if (count == 2) {
		bit(0);
		bit(1);
		code(distance, 8);
	} else if (count == 3 || count == 4) {
		bit(1);
		code(count - 3, 2);
		code(distance, count - 3 + 9);
	} else {
		bit(1);
		code(2, 2);
		code(count - 1, 8);
		code(distance, 12);
	}
	_produced += (uint32)count;
	return *this;
}

// Leaves the collected steps untouched, so it can be called repeatedly, for instance once with a
// good and once with a broken checksum.
Bytes PackedWriter::finish(bool breakChecksum) const {
	// The first bit word holds no bits (only its marker), so every bit
	// comes from the full words that follow it.
	std::vector<uint32> words;
	for (size_t i = 0; i < _bits.size(); i += 32) {
		uint32 word = 0;
		// Bits fill a word from its lowest position upwards, so the first step's first bit is bit
		// 0 of the first word. Unused high bits of the last word stay 0.
		for (size_t j = 0; j < 32 && i + j < _bits.size(); ++j)
			word |= (uint32)_bits[i + j] << j;
		words.push_back(word);
	}
	const uint32 firstBitWord = 1;
	// The checksum is the XOR of the marker word and the data words, so XORing all of them with it
	// gives 0. Flipping a single bit is enough to break that.
	uint32 checksum = firstBitWord;
	for (uint32 word : words)
		checksum ^= word;
	if (breakChecksum)
		checksum ^= 0x10;
	ByteWriter w;
	// The first word fetched lies just below the header.
	for (size_t i = words.size(); i-- > 0;)
		w.be32(words[i]);
	// The trailer is read from the end of the file backwards: unpacked size, checksum, marker
	// word, then the data words in the order they were filled.
	w.be32(firstBitWord).be32(checksum).be32(_produced);
	return w.bytes();
}

Bytes packLiterals(const Bytes &data) {
	PackedWriter p;
	// Steps run from the end of the data towards its start.
	size_t end = data.size();
	while (end > 0) {
		// 264 is the longest run literal can encode. With 600 bytes the runs cover 336 to 599, 72
		// to 335 and 0 to 71; empty data produces no run and leaves just the 12-byte trailer.
		const size_t n = end >= 264 ? 264 : end;
		p.literal(Bytes(data.begin() + (end - n), data.begin() + end));
		end -= n;
	}
	return p.finish();
}

Bytes animationBytes(const Animation &a) {
	ByteWriter w;
	w.be32(0).be16(a.frameWidth).be16(a.frameHeight).fill(0, 6);
	w.be16(a.declaredFrames >= 0 ? (unsigned)a.declaredFrames : (unsigned)a.frames.size()).fill(0, 6);
	for (const Bytes &f : a.frames)
		w.raw(f);
	return w.bytes();
}

// Each group of 16 pixels becomes 8 bytes, two per plane, with the leftmost pixel in the top bit.
// Pixel 9 with value 5 sets 0x40 in bytes 1 and 5. The width must be a multiple of 16, as a
// remainder is not written, and bits above the lowest four are lost.
Bytes planar4Bytes(const Bytes &pixels, int width, int height) {
	ByteWriter w;
	for (int y = 0; y < height; ++y) {
		for (int g = 0; g < width / 16; ++g) {
			byte planes[8] = { 0 };
			for (int half = 0; half < 2; ++half) {
				for (int i = 0; i < 8; ++i) {
					const byte p = pixels[y * width + g * 16 + half * 8 + i];
					for (int plane = 0; plane < 4; ++plane) {
						if (p & (1 << plane))
							planes[plane * 2 + half] |= 0x80 >> i;
					}
				}
			}
			w.raw(planes, 8);
		}
	}
	return w.bytes();
}

Bytes setBytes(const SetFile &set) {
	ByteWriter w;
	w.tag("SET").u8(0).be16((unsigned)set.entries.size());
	uint32 offset = 0;
	for (const SetEntryData &e : set.entries) {
		// Offsets count from the start of the data area, not of the file. The shift changes just
		// the stored number; the running offset stays true for later entries.
		w.be32(offset + e.offsetShift).be16(e.width).be16(e.height).be16(e.type).fill(0, 6);
		offset += (uint32)e.data.size();
	}
	for (const SetEntryData &e : set.entries)
		w.raw(e.data);
	return w.bytes();
}

// Counts are little-endian here, unlike in the bundle. Short colour lists are padded with 0, which
// keeps each record at 10 + 16 + 16 = 42 bytes.
Bytes palTableBytes(const PalTable &table) {
	ByteWriter w;
	w.le16(table.declaredCount >= 0 ? (unsigned)table.declaredCount : (unsigned)table.records.size()).le16(0);
	for (const PaletteRecordData &r : table.records) {
		w.text(r.name.c_str(), 10);
		for (size_t i = 0; i < 16; ++i)
			w.u8(i < r.colorsA.size() ? r.colorsA[i] : 0);
		for (size_t i = 0; i < 16; ++i)
			w.u8(i < r.colorsB.size() ? r.colorsB[i] : 0);
	}
	return w.bytes();
}

Bytes objectFileBytes(const ObjectFile &file) {
	ByteWriter w;
	w.be16(file.declaredCount >= 0 ? (unsigned)file.declaredCount : (unsigned)file.objects.size()).be16(file.entrySize);
	for (const ObjectRecord &o : file.objects) {
		w.be16(o.x).be16(o.y).be16(o.order).be16(o.frame).be16(o.location).text(o.name.c_str(), 20).be16(o.transColor);
		// The fields above take 32 bytes, so a smaller entrySize would make this length negative.
		w.fill(0, file.entrySize - 32);
	}
	return w.bytes();
}

Bytes prcBytes(const Prc &prc) {
	ByteWriter w;
	w.be16((unsigned)prc.scripts.size());
	for (const Bytes &s : prc.scripts)
		w.be16((unsigned)s.size());
	for (const Bytes &s : prc.scripts)
		w.raw(s);
	return w.bytes();
}

// entrySize goes into the header alone; a glyph always takes 64 bytes, whatever size is declared.
Bytes fontBytes(const Font &font) {
	ByteWriter w;
	w.be16(font.entrySize).be16(font.declaredCount >= 0 ? (unsigned)font.declaredCount : (unsigned)font.glyphs.size());
	for (const Bytes &g : font.glyphs)
		w.raw(planar4Bytes(g, 16, 8));
	return w.bytes();
}

Font fixtureFont(int count) {
	Font f;
	for (int i = 0; i < count; ++i) {
		Bytes g(16 * 8, 0);
		for (int y = 0; y < 7; ++y)
			for (int x = 0; x < 5; ++x)
				if ((x * 7 + y * 3 + i) % 3 != 0)
					g[y * 16 + x] = (byte)(1 + i % 15);
		f.glyphs.push_back(g);
	}
	return f;
}

Bytes glyphMetricsBytes(const std::vector<std::pair<int, int>> &metrics) {
	ByteWriter w;
	for (size_t i = 0; i < 256; ++i) {
		const std::pair<int, int> m = i < metrics.size() ? metrics[i] : std::make_pair(0, 0);
		w.u8(m.first).u8(m.second);
	}
	return w.bytes();
}

Bytes failureTextsBytes(const std::vector<std::string> &texts) {
	ByteWriter w;
	for (size_t i = 0; i < 24; ++i)
		w.text(i < texts.size() ? texts[i].c_str() : "", 60);
	return w.bytes();
}

// A 256-colour entry takes 2 + 768 + 64000 bytes, a 16-colour one 2 + 32 + 32000. Palettes are
// padded with 0, but pixels must hold the full 64000 values.
Bytes backgroundBytes(const Background &bg) {
	ByteWriter w;
	if (bg.colors256) {
		w.be16(8);
		for (size_t i = 0; i < 768; ++i)
			w.u8(i < bg.palette256.size() ? bg.palette256[i] : 0);
		w.raw(bg.pixels);
	} else {
		w.be16(0);
		for (size_t i = 0; i < 16; ++i)
			w.be16(i < bg.palette16.size() ? bg.palette16[i] : 0);
		w.raw(planar4Bytes(bg.pixels, 320, 200));
	}
	return w.bytes();
}

Bytes neoBytes(const Bytes &pixels) {
	ByteWriter w;
	w.fill(0x77, 128);
	w.raw(planar4Bytes(pixels, 320, 200));
	return w.bytes();
}

Bytes moveDataBytes(const MoveData &move) {
	ByteWriter w;
	w.u8(move.zoneValue).u8(move.toleranceX).u8(move.toleranceY).u8(0).u8(move.refX).u8(move.refY).be16(0);
	// The first sequence follows 8 header bytes and eight 16-bit offsets. A sequence of two steps
	// takes 1 + 16 bytes, so the next one starts at 41. The count is a single byte, which limits a
	// sequence to 255 steps.
	uint32 offset = 8 + 16;
	for (const std::vector<MoveStep> &seq : move.sequences) {
		w.be16(offset);
		offset += (uint32)(1 + 8 * seq.size());
	}
	for (const std::vector<MoveStep> &seq : move.sequences) {
		w.u8((unsigned)seq.size());
		for (const MoveStep &st : seq)
			w.u8(st.testDx).u8(st.testDy).u8(st.testCount).u8(0).u8(st.dx & 0xFF).u8(st.dy & 0xFF).u8(st.dOrder & 0xFF).u8(st.frame);
	}
	return w.bytes();
}

namespace {

void adlibOperator(ByteWriter &w, const AdlibOperator &o) {
	w.le16(o.keyScaleLevel).le16(o.multiplier).le16(o.feedback).le16(o.attack).le16(o.sustainLevel).le16(o.sustaining);
	w.le16(o.decay).le16(o.release).le16(o.totalLevel).le16(o.amplitudeModulation).le16(o.vibrato).le16(o.keyScaleRate);
	w.le16(o.connection);
}

} // End of anonymous namespace

// Writes 2 + 26 + 26 + 6 = 60 bytes, with the wave forms after both operators. adlBytes puts them
// before the operators, one byte each, for a total of 58.
Bytes insBytes(const AdlibInstrumentData &ins) {
	ByteWriter w;
	w.u8(ins.mode).u8(ins.percussionVoice);
	adlibOperator(w, ins.modulator);
	adlibOperator(w, ins.carrier);
	w.u8(ins.waveModulator).u8(0).u8(ins.waveCarrier).u8(0).u8(ins.fixedNote).u8(0);
	return w.bytes();
}

Bytes adlBytes(const AdlibInstrumentData &ins) {
	ByteWriter w;
	w.u8(ins.mode).u8(ins.percussionVoice).u8(ins.waveModulator).u8(ins.waveCarrier).u8(ins.fixedNote).u8(0);
	adlibOperator(w, ins.modulator);
	adlibOperator(w, ins.carrier);
	return w.bytes();
}

Bytes pcModuleBytes(const PcModule &m) {
	ByteWriter w;
	for (size_t i = 0; i < 15; ++i)
		w.u8(i < m.volumes.size() ? m.volumes[i] : 0);
	w.fill(0, 5);
	for (size_t i = 0; i < 15; ++i)
		w.text(i < m.instruments.size() ? m.instruments[i].c_str() : "", 12).fill(0, 18);
	w.u8((unsigned)m.orders.size()).u8(m.speed);
	for (size_t i = 0; i < 128; ++i)
		w.u8(i < m.orders.size() ? m.orders[i] : 0);
	for (const std::vector<PcModuleEvent> &p : m.patterns) {
		for (size_t e = 0; e < 256; ++e) {
			const PcModuleEvent ev = e < p.size() ? p[e] : PcModuleEvent();
			// The instrument sits in the high half of its byte, so instrument 1 is stored as 0x10.
			w.be16(ev.frequency & 0xFFFF).u8(ev.instrument << 4).u8(0);
		}
	}
	return w.bytes();
}

Bytes amigaModuleBytes(const AmigaModule &m, bool withSamples) {
	ByteWriter w;
	if (withSamples) {
		for (size_t i = 0; i < 15; ++i)
			w.be32(i < m.instruments.size() ? (uint32)m.instruments[i].data.size() : 0);
	}
	w.tag("SONG").be16(m.delay).fill(0, 14);
	for (size_t i = 0; i < 15; ++i) {
		const AmigaInstrument ins = i < m.instruments.size() ? m.instruments[i] : AmigaInstrument();
		// The length is in 16-bit words: 400 bytes of sample are declared as 200. The size table
		// at the front of a file with samples counts bytes instead.
		w.text(ins.name.c_str(), 22).be16((unsigned)(ins.data.size() / 2)).u8(0).u8(ins.volume).be16(0).be16(1);
	}
	w.u8((unsigned)m.orders.size()).u8(0);
	for (size_t i = 0; i < 128; ++i)
		w.u8(i < m.orders.size() ? m.orders[i] : 0);
	for (const Bytes &p : m.patterns)
		w.raw(p);
	if (withSamples) {
		for (const AmigaInstrument &ins : m.instruments)
			w.raw(ins.data);
	}
	return w.bytes();
}

Bytes amigaNotePattern(int period) {
	ByteWriter w;
	for (int row = 0; row < 64; ++row) {
		for (int c = 0; c < 4; ++c) {
			if (row == 0)
				w.be16(period).u8(0x10).u8(0);
			else
				w.be32(0);
		}
	}
	return w.bytes();
}

Bytes amigaSampleBytes(const Bytes &samples, int declaredLength) {
	ByteWriter w;
	w.be32(0).be16(declaredLength >= 0 ? (unsigned)declaredLength : (unsigned)samples.size()).fill(0, 16);
	w.raw(samples);
	return w.bytes();
}

Bytes relBytes(const Rel &rel) {
	ByteWriter w;
	w.be16(rel.declaredCount >= 0 ? (unsigned)rel.declaredCount : (unsigned)rel.relations.size());
	for (const Relation &r : rel.relations)
		w.be16((unsigned)r.code.size()).be16(r.verb).be16(r.obj1).be16(r.obj2);
	for (const Relation &r : rel.relations)
		w.raw(r.code);
	return w.bytes();
}

Bytes msgBytes(const Msg &msg) {
	ByteWriter w;
	w.be16(msg.declaredCount >= 0 ? (unsigned)msg.declaredCount : (unsigned)msg.texts.size());
	// The length includes the terminator, so "key" counts 4, or 3 when raw. An empty text has
	// length 0 and no bytes at all, not even a terminator.
	for (const std::string &t : msg.texts)
		w.be16((unsigned)(t.empty() ? 0 : t.size() + (msg.raw ? 0 : 1)));
	for (const std::string &t : msg.texts) {
		if (t.empty())
			continue;
		w.tag(t.c_str());
		if (!msg.raw)
			w.u8(0);
	}
	return w.bytes();
}

} // End of namespace CineFixture
