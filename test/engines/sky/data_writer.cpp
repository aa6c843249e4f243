/*
 * Builds synthetic Sky data files as byte vectors and, through writeGame, puts them in a
 * directory. A payload becomes the stored bytes of a DiskFile either plainly, through plainFile,
 * or compressed, through packedFile, rncPack and rncStream. dinnerTableBytes and dataDiskBytes
 * both take their offsets from filePositions, so index and data agree as long as they get the same
 * disk. Offsets inside a format are either computed before writing or reserved as zeros and
 * patched once the target's place is known. Byte order varies: most fields are little-endian, but
 * the RNC header, the font rows and the sound effect tables are big-endian. No mutable state
 * outlives a call.
 */
#include "test/engines/sky/data_writer.h"

#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <stdlib.h>
#include <algorithm>
#include <string.h>

namespace SkyFixture {

namespace {

const uint32 kCompactRecordWords = 111;
const uint16 kFillerFileNr = 0x7FFF;

// Bits go into 16-bit little-endian words from their low end; a word is
// reserved at the end of the output when its first bit is written, and
// literal bytes go at the end of the output as they come. That is the
// order in which the decoder's window meets them.
class BitStream {
public:
	// Takes value's bits from the lowest up, so a code that must arrive top bit first has to be
	// reversed by the caller. A count of 0 writes nothing and reserves no word.
	void bits(uint32 value, unsigned count) {
		for (unsigned i = 0; i < count; i++) {
			if (_used == 16) {
				_word = _out.size();
				_out.push_back(0);
				_out.push_back(0);
				_used = 0;
			}
			// _word stays at the reserved place while literals grow the output behind it, so later
			// bits still land in front of those literals. Bit 9 of a word, for example, is bit 1
			// of the byte at _word + 1.
			if ((value >> i) & 1)
				_out[_word + _used / 8] |= (byte)(1 << (_used % 8));
			_used++;
		}
	}
	void literals(const byte *p, size_t n) { _out.insert(_out.end(), p, p + n); }
	Bytes &bytes() { return _out; }

private:
	Bytes _out;
	size_t _word = 0;
	// Starting at 16 makes the very first bit reserve a word; before that _word points at nothing.
	unsigned _used = 16;
};

// Every table: 16 symbols of 4 bits each, so the code of symbol s is s
// with its bits reversed. Symbols beyond the 16th, when asked for, get
// length 0 (no code).
void writeTable(BitStream &out, unsigned symbols) {
	out.bits(symbols, 5);
	for (unsigned s = 0; s < symbols; s++)
		out.bits(s < 16 ? 4 : 0, 4);
}

// Sends the symbol's top bit first: 1 becomes 1000 in binary, which bits() emits as 0, 0, 0, 1.
// Only the low four bits of s count, so s must be below 16.
void writeSymbol(BitStream &out, unsigned s) {
	unsigned reversed = 0;
	for (int b = 0; b < 4; b++)
		reversed |= ((s >> b) & 1) << (3 - b);
	out.bits(reversed, 4);
}

// 0 and 1 are symbols of their own; a larger value is the symbol of its
// bit length and the bits below the top one.
void writeValue(BitStream &out, unsigned v) {
	if (v < 2) {
		writeSymbol(out, v);
		return;
	}
	unsigned length = 0;
	while ((v >> length) > 1)
		length++;
	writeSymbol(out, length + 1);
	out.bits(v - (1u << length), length);
}

// A literal run, kept as a range of the input rather than a copy, and the match that follows it,
// if there is one.
struct Pass {
	size_t literalStart = 0, literalCount = 0;
	bool hasMatch = false;
	unsigned distance = 0, length = 0;
};

// Both upper limits come from writeValue's ceiling of 32767: a literal count is written as it is,
// a match length less 2, so 32769 still fits.
const unsigned kMaxLiteralRun = 32767;
const unsigned kMaxMatch = 32769;
const unsigned kMinMatch = 3;

} // End of anonymous namespace

// Works bit by bit from the low end with a starting value of 0, so empty data gives 0.
uint16 crc16(const byte *data, size_t size) {
	uint16 crc = 0;
	for (size_t i = 0; i < size; i++) {
		crc ^= data[i];
		for (int b = 0; b < 8; b++)
			crc = (crc & 1) ? (uint16)((crc >> 1) ^ 0xA001) : (uint16)(crc >> 1);
	}
	return crc;
}

Bytes rncPack(const Bytes &data, const RncOptions &options) {
	// Greedy matching into blocks: each block's passes but the last carry
	// a back reference; a long literal run or a full block ends a block.
	std::vector<std::vector<Pass>> blocks(1);
	Pass current;
	size_t i = 0;
	// Closes the block with a pass that has no match, since rncStream writes no back reference for
	// a block's last pass. It reads i by reference, so i must already stand behind everything
	// consumed when this is called.
	auto endBlock = [&]() {
		current.hasMatch = false;
		blocks.back().push_back(current);
		blocks.emplace_back();
		current = Pass();
		current.literalStart = i;
	};
	while (i < data.size()) {
		unsigned bestLength = 0, bestDistance = 0;
		// Near the start of the data only i bytes lie behind the position, so a reference can't
		// reach before the first byte.
		const size_t reach = i < options.window ? i : options.window;
		for (size_t d = 1; d <= reach; d++) {
			unsigned n = 0;
			// The source may run into the bytes being matched: five equal bytes become one literal
			// and a match of distance 1 and length 4. The comparison works because a copy made
			// byte by byte sees the same values.
			while (i + n < data.size() && n < kMaxMatch && data[i + n] == data[i - d + n])
				n++;
			// The strict comparison keeps the nearest of equally long matches, which gives the
			// smaller distance to encode.
			if (n > bestLength) {
				bestLength = n;
				bestDistance = (unsigned)d;
			}
		}
		if (bestLength >= kMinMatch) {
			current.hasMatch = true;
			current.distance = bestDistance;
			current.length = bestLength;
			blocks.back().push_back(current);
			i += bestLength;
			current = Pass();
			current.literalStart = i;
			// The + 1 leaves room for the closing pass that endBlock adds. With a limit of 3, a
			// block takes two matches and then that pass, which is empty here because current was
			// just reset.
			if (blocks.back().size() + 1 >= options.maxPassesPerBlock)
				endBlock();
			continue;
		}
		current.literalCount++;
		i++;
		if (current.literalCount == kMaxLiteralRun)
			endBlock();
	}
	// The closing pass is added even when it holds no literals, so empty input still gives one
	// block with one empty pass.
	current.hasMatch = false;
	blocks.back().push_back(current);
	// The stream header stores the block count in a single byte.
	if (blocks.size() > 255)
		abort();

	std::vector<RncBlock> stream;
	for (const std::vector<Pass> &block : blocks) {
		RncBlock passes;
		for (const Pass &p : block) {
			RncPass pass;
			pass.literals.assign(data.begin() + p.literalStart, data.begin() + p.literalStart + p.literalCount);
			pass.distance = p.hasMatch ? p.distance : 0;
			pass.length = p.hasMatch ? p.length : 0;
			passes.push_back(pass);
		}
		stream.push_back(passes);
	}
	return rncStream(stream, (uint32)data.size(), crc16(data.data(), data.size()), options.reuseTables);
}

Bytes rncStream(const std::vector<RncBlock> &blocks, uint32 unpackedLength, uint16 unpackedCrc, bool reuseTables,
                unsigned tableSymbols) {
	BitStream out;
	// Two zero bits come before the first table and share its first word, so every later bit
	// position depends on them.
	out.bits(0, 2);
	for (size_t b = 0; b < blocks.size(); b++) {
		for (int t = 0; t < 3; t++) {
			// A table of zero symbols stands for keeping the previous one. The first block has
			// nothing to keep and sends its three tables in full.
			if (b > 0 && reuseTables)
				out.bits(0, 5);
			else
				writeTable(out, tableSymbols);
		}
		// The pass count includes the last, literal-only pass and has 16 bits, so a block can hold
		// at most 65535 passes.
		out.bits((uint32)blocks[b].size(), 16);
		for (size_t i = 0; i < blocks[b].size(); i++) {
			const RncPass &p = blocks[b][i];
			writeValue(out, (unsigned)p.literals.size());
			out.literals(p.literals.data(), p.literals.size());
			// Distance is stored less 1 and length less 2, so passes before the last need a
			// distance of at least 1 and a length of at least 2, or the unsigned subtraction
			// wraps.
			if (i + 1 < blocks[b].size()) {
				writeValue(out, p.distance - 1);
				writeValue(out, p.length - 2);
			}
		}
	}
	// The decoder's window reads up to four bytes ahead.
	Bytes &packed = out.bytes();
	// This has to happen before the header is built, because the packed size and the packed CRC
	// cover these four bytes too.
	packed.insert(packed.end(), 4, 0);

	ByteWriter w;
	w.be32(0x524E4301).be32(unpackedLength).be32((uint32)packed.size());
	w.be16(unpackedCrc).be16(crc16(packed.data(), packed.size()));
	w.u8(0).u8((unsigned)blocks.size());
	w.raw(packed);
	return w.bytes();
}

// The total is split: bits 16 to 23 go into byte 1 and the low 16 bits to offset 12. For 70000
// (0x11170) these are 0x01 and 0x1170. Totals must fit in 24 bits.
Bytes dataHeaderBytes(const DataHeader &h, uint32 totalSize, bool packed) {
	ByteWriter w;
	w.u8(packed ? 0x80 : 0).u8((totalSize >> 16) & 0xFF);
	w.le16(h.x).le16(h.y).le16(h.width).le16(h.height).le16(h.frameSize);
	w.le16(totalSize & 0xFFFF).le16(0).le16((uint16)h.offsetX).le16((uint16)h.offsetY).le16(0);
	return w.bytes();
}

Bytes plainFile(const DataHeader &h, const Bytes &data) {
	Bytes out = dataHeaderBytes(h, (uint32)data.size() + 22, false);
	out.insert(out.end(), data.begin(), data.end());
	return out;
}

Bytes packedFile(const DataHeader &h, const Bytes &data, bool keepHeader, const RncOptions &options) {
	// The 22 header bytes are written in both cases; keepHeader only decides whether the total
	// counts them.
	const uint32 total = (uint32)data.size() + (keepHeader ? 22 : 0);
	Bytes out = dataHeaderBytes(h, total, true);
	const Bytes stream = rncPack(data, options);
	out.insert(out.end(), stream.begin(), stream.end());
	return out;
}

namespace {

// Where each file lies: its unit position, or the next free byte.
std::vector<uint32> filePositions(const DataDisk &disk) {
	std::vector<uint32> positions;
	uint32 next = 0;
	for (const DiskFile &f : disk.files) {
		const uint32 at = f.unitPosition ? f.unitPosition * disk.unitSize : next;
		positions.push_back(at);
		// next is the furthest end so far, so a file placed early never pulls it back. With
		// 16-byte units, a 10-byte file at unit 2 lies at 32 and moves next to 42. Placed files
		// aren't checked for overlap.
		if (at + f.stored.size() > next)
			next = at + (uint32)f.stored.size();
	}
	return positions;
}

} // End of anonymous namespace

Bytes dinnerTableBytes(const DataDisk &disk) {
	const std::vector<uint32> positions = filePositions(disk);
	ByteWriter w;
	w.le32(disk.entries);
	// Files beyond the entry count get no table entry, though dataDiskBytes still stores them.
	for (uint32 e = 0; e < disk.entries && e < disk.files.size(); e++) {
		const DiskFile &f = disk.files[e];
		// A placed file is listed by its unit number with bit 23 set, the others by byte position.
		// Byte positions must therefore stay below 1 << 23 to keep the two apart.
		const uint32 position = f.unitPosition ? (f.unitPosition | 1u << 23) : positions[e];
		// The flags share the 24-bit size field, so a stored size must stay below 1 << 22.
		uint32 size = (uint32)f.stored.size();
		if (f.noHeader)
			size |= 1u << 22;
		if (f.neverUnpack)
			size |= 1u << 23;
		w.le16(f.fileNr).le24(position).le24(size);
	}
	// Thousands of fillers, each a file number and zeros, written in
	// place: the fuzz harnesses write a table for every input.
	Bytes out = w.bytes();
	const size_t filesEnd = out.size();
	out.resize(4 + (size_t)disk.entries * 8, 0);
	for (size_t at = filesEnd; at < out.size(); at += 8) {
		out[at] = (byte)kFillerFileNr;
		out[at + 1] = (byte)(kFillerFileNr >> 8);
	}
	return out;
}

Bytes dataDiskBytes(const DataDisk &disk) {
	const std::vector<uint32> positions = filePositions(disk);
	Bytes out;
	for (size_t i = 0; i < disk.files.size(); i++) {
		const Bytes &s = disk.files[i].stored;
		// The output only grows, since a placed file may lie before one already written. Gaps are
		// zero, and where files overlap the later one in the list wins.
		if (out.size() < positions[i] + s.size())
			out.resize(positions[i] + s.size());
		std::copy(s.begin(), s.end(), out.begin() + positions[i]);
	}
	return out;
}

Bytes compactFileBytes(const CompactFile &cpt) {
	ByteWriter w;
	w.le16(cpt.version).le16((unsigned)cpt.lists.size());
	for (const auto &list : cpt.lists)
		w.le16((unsigned)list.size());
	uint32 rawSize = 0;
	ByteWriter source;
	std::string names;
	uint32 sourceWords = 0;
	for (const auto &list : cpt.lists) {
		for (const CompactSlot &slot : list) {
			source.le16((unsigned)slot.words.size());
			sourceWords++;
			// An empty slot is a lone zero word: it has no type, no name, and doesn't count
			// towards rawSize.
			if (slot.words.empty())
				continue;
			source.le16(slot.type);
			for (uint16 v : slot.words)
				source.le16(v);
			// A slot of three words adds 5 to sourceWords (count, type and words) but only 3 to
			// rawSize.
			sourceWords += 1 + (uint32)slot.words.size();
			rawSize += (uint32)slot.words.size();
			names += slot.name;
			names.push_back(0);
		}
	}
	// Link names follow all slot names in the same zero-ended block, so they must keep the order
	// of the links, whose ids and targets come after that block.
	for (const auto &link : cpt.links) {
		names += link.name;
		names.push_back(0);
	}
	w.le32(rawSize).le32(sourceWords).raw(source.bytes());
	w.le32((uint32)names.size()).raw(names.data(), names.size());
	w.le16((unsigned)cpt.links.size());
	for (const auto &link : cpt.links)
		w.le16(link.id).le16(link.target);

	ByteWriter diffs;
	uint32 diffWords = 0;
	for (const CompactDiff &d : cpt.diffs) {
		diffs.le16(d.id).le16(d.offset).le16((unsigned)d.words.size());
		for (uint16 v : d.words)
			diffs.le16(v);
		diffWords += 3 + (uint32)d.words.size();
	}
	// The size counts words, including the three leading each difference. An override changes the
	// data along with the size: the resize below cuts or zero-fills it to match.
	const uint32 diffSize = cpt.diffSizeOverride >= 0 ? (uint32)cpt.diffSizeOverride : diffWords;
	w.le16((unsigned)cpt.diffs.size()).le16(diffSize);
	Bytes diffBytes = diffs.bytes();
	diffBytes.resize(diffSize * 2, 0);
	w.raw(diffBytes);

	w.le16((unsigned)cpt.saveIds.size());
	for (uint16 id : cpt.saveIds)
		w.le16(id);
	w.le16((unsigned)cpt.resetData.size());
	for (uint16 v : cpt.resetData)
		w.le16(v);
	w.le16((unsigned)cpt.patches.size());
	for (const ResetPatch &p : cpt.patches) {
		w.le16(p.version).le16((unsigned)p.pairs.size());
		for (const auto &pair : p.pairs)
			w.le16(pair.first).le16(pair.second);
	}
	Bytes out = w.bytes();
	// Padding only lengthens; a file already longer than padTo stays whole.
	if (cpt.padTo && out.size() < cpt.padTo)
		out.resize(cpt.padTo, 0);
	return out;
}

// Byte offsets are halved to word indexes, so offset 12 sets word 6. They must stay below 222, the
// record's 111 words, and a repeated offset keeps its last value.
std::vector<uint16> objectRecord(std::initializer_list<std::pair<uint16, uint16>> fields) {
	std::vector<uint16> words(kCompactRecordWords, 0);
	for (const auto &f : fields)
		words[f.first / 2] = f.second;
	return words;
}

CompactFile minimalCompactFile() {
	CompactFile cpt;
	std::vector<CompactSlot> list(4);
	list[0].type = 1;
	list[0].words = objectRecord({ { 0, 1 }, { 12, 100 }, { 12 + 2, 80 }, { 110 + 26, 3 } });
	list[0].name = "foster";
	list[1].type = 7;
	list[1].words = { 1, 2, 0 };
	list[1].name = "list";
	list[3].type = 2;
	for (uint16 k = 0; k < 25; k++)
		list[3].words.push_back((uint16)(1000 + k));
	list[3].name = "turntable";
	cpt.lists.push_back(list);
	cpt.saveIds = { 0 };
	cpt.resetData = std::vector<uint16>(8, 7);
	// These patches carry a version and no pairs, so each one changes nothing in the reset data.
	for (uint16 v : { 288, 303, 331, 348, 365, 368, 372 }) {
		ResetPatch p;
		p.version = v;
		cpt.patches.push_back(p);
	}
	return cpt;
}

Bytes spriteFile(uint16 width, uint16 height, int frames, int16 offsetX, int16 offsetY,
                 const std::function<byte(int, int, int)> &pixel) {
	DataHeader h;
	h.width = width;
	h.height = height;
	// frameSize keeps only 16 bits, so width times height must stay below 65536 for it to be true.
	h.frameSize = (uint16)(width * height);
	h.offsetX = offsetX;
	h.offsetY = offsetY;
	Bytes data;
	for (int f = 0; f < frames; f++)
		for (int y = 0; y < height; y++)
			for (int x = 0; x < width; x++)
				data.push_back(pixel(x, y, f));
	return plainFile(h, data);
}

// Blocks run 20 to a row over 24 rows, which makes 320 x 192 pixels. Block 21 is column 1 of row 1
// and starts at pixel (16, 8); its 128 bytes are stored together.
Bytes layerFile(const std::function<byte(int, int)> &pixel) {
	Bytes out;
	for (int block = 0; block < 480; block++)
		for (int y = 0; y < 8; y++)
			for (int x = 0; x < 16; x++)
				out.push_back(pixel((block % 20) * 16 + x, (block / 20) * 8 + y));
	return out;
}

CompactFile gameCompactFile(const std::vector<uint16> &logicList) {
	CompactFile cpt = minimalCompactFile();
	cpt.lists[0].resize(150);
	// The reference is taken after the resize, which may move the slots.
	CompactSlot &list = cpt.lists[0][141];
	list.type = 7;
	list.words = logicList;
	list.words.push_back(0);
	list.name = "logic list";
	return cpt;
}

TextTree textTree(const std::string &characters) {
	TextTree tree;
	// Node i's children are 2i + 1 and 2i + 2 in a complete tree whose
	// leaves are the characters.
	std::vector<char> leaves(characters.begin(), characters.end());
	if (std::find(leaves.begin(), leaves.end(), 0) == leaves.end())
		leaves.push_back(0);
	// With n leaves, nodes 0 to n - 2 are inner and the rest are leaves. Child indexes are stored
	// in single bytes, so n can be at most 128.
	const size_t n = leaves.size();
	const size_t nodes = 2 * n - 1;
	tree.nodes.assign(nodes * 4, 0);
	for (size_t i = 0; i + 1 < n; i++) {
		tree.nodes[i * 4] = (byte)(2 * i + 1);
		tree.nodes[i * 4 + 1] = (byte)(2 * i + 2);
	}
	for (size_t leaf = 0; leaf < n; leaf++) {
		const size_t node = n - 1 + leaf;
		tree.nodes[node * 4 + 2] = (byte)leaves[leaf];
		std::string code;
		// Walks from the leaf up to the root, putting each step in front; odd nodes are first
		// children and give '0'. With three leaves, at nodes 2, 3 and 4, the codes are 1, 00 and
		// 01.
		for (size_t at = node; at != 0; at = (at - 1) / 2)
			code.insert(code.begin(), (at % 2) ? '0' : '1');
		tree.codes[(byte)leaves[leaf]] = code;
	}
	return tree;
}

Bytes textFileBytes(const TextTree &tree, const std::vector<std::string> &texts) {
	const size_t blocks = (texts.size() + 31) / 32;
	std::string bits;
	std::vector<uint32> lengths(blocks * 32, 0);
	for (size_t t = 0; t < texts.size(); t++) {
		const size_t start = bits.size();
		// A character that isn't in the tree has an empty code and drops out of the text without
		// notice.
		for (char c : texts[t])
			bits += tree.codes[(byte)c];
		bits += tree.codes[0];
		// Lengths count 2-bit units; above 127 they count 8 of them.
		uint32 units = (uint32)((bits.size() - start + 1) / 2);
		// A length byte has seven bits for the number, so long texts are counted in eights. A text
		// of 261 bits needs 131 units, is padded to 136 and is stored as 0x80 | 17. The limit is
		// 127 * 8 = 1016 units.
		if (units > 127)
			units = (units + 7) / 8 * 8;
		bits.resize(start + units * 2, '0');
		lengths[t] = units;
	}
	ByteWriter w;
	// Both offsets count from the file's start. For 33 texts there are two blocks, so the lengths
	// begin at 4 + 4 = 8 and the bits at 8 + 64 = 72.
	const uint32 lengthTable = 4 + 2 * (uint32)blocks;
	const uint32 bitStream = lengthTable + 32 * (uint32)blocks;
	w.le16(lengthTable).le16(bitStream);
	for (size_t b = 0; b < blocks; b++) {
		uint32 sum = 0;
		for (int i = 0; i < 32; i++)
			sum += lengths[b * 32 + i];
		// The sum is in 2-bit units after rounding, so it equals the space the block's texts
		// really take in the bit stream.
		w.le16(sum);
	}
	for (uint32 units : lengths)
		w.u8(units > 127 ? 0x80 | (units / 8) : units);
	bits.resize((bits.size() + 7) / 8 * 8, '0');
	for (size_t i = 0; i < bits.size(); i += 8) {
		byte b = 0;
		// The first bit of the stream goes into the top bit of the byte.
		for (int k = 0; k < 8; k++)
			b = (byte)(b << 1 | (bits[i + k] == '1'));
		w.u8(b);
	}
	w.fill(0, 4);
	return w.bytes();
}

Bytes fontFile(int height, const std::function<int(int)> &width,
               const std::function<std::pair<uint16, uint16>(int c, int row)> &rows) {
	ByteWriter w;
	for (int c = 32; c < 160; c++)
		w.u8(width(c));
	for (int c = 32; c < 160; c++) {
		for (int r = 0; r < height; r++) {
			const std::pair<uint16, uint16> row = rows(c, r);
			w.be16(row.first).be16(row.second);
		}
	}
	return w.bytes();
}

Bytes gridFile(const std::function<bool(int column, int row)> &blocked) {
	Bytes out(120, 0);
	for (int row = 0; row < 24; row++) {
		for (int column = 0; column < 40; column++) {
			if (!blocked(column, row))
				continue;
			// Bit 31 - (cell mod 32) of the little-endian word cell / 32.
			const int cell = row * 40 + column;
			const int bit = 31 - cell % 32;
			// Cell 40, the first of row 1, is in word 1 at bit 31 - 8 = 23, which is the top bit
			// of byte 6.
			out[(cell / 32) * 4 + bit / 8] |= (byte)(1 << (bit % 8));
		}
	}
	return out;
}

Bytes soundSectionFile(const std::vector<SoundEffect> &effects, uint8 fxCount, uint32 signatureAt) {
	const uint32 s = signatureAt;
	// The tables start at 0x100, so the last byte written at s + 0x32 has to lie below that, or it
	// would be overwritten by or mixed with the rates.
	const uint32 rateTable = 0x100;
	const uint32 fxBase = rateTable + 4 * (uint32)effects.size();
	// Sample starts are stored in 16-byte steps from this base. Three effects put the end of the
	// rate table at 0x10C, which rounds up to 0x110.
	const uint32 fxBaseAligned = (fxBase + 15) & ~15u;
	Bytes out(fxBaseAligned + 8 * effects.size(), 0);
	out[s] = 0x3C;
	out[s + 1] = fxCount;
	out[s + 0x27] = 0x8D;
	out[s + 0x28] = 0x1E;
	out[s + 0x29] = rateTable & 0xFF;
	out[s + 0x2A] = rateTable >> 8;
	out[s + 0x2F] = 0x8D;
	out[s + 0x30] = 0x36;
	out[s + 0x31] = fxBaseAligned & 0xFF;
	out[s + 0x32] = fxBaseAligned >> 8;
	for (size_t n = 0; n < effects.size(); n++) {
		out[rateTable + 4 * n] = effects[n].rate >> 8;
		out[rateTable + 4 * n + 1] = effects[n].rate & 0xFF;
		// Only a multiple of 16 can be expressed as a start. After the 24-byte table of three
		// effects, the first samples begin at 32 and get start 2.
		while ((out.size() - fxBaseAligned) % 16)
			out.push_back(0);
		const uint32 start = (uint32)(out.size() - fxBaseAligned) / 16;
		// This pointer holds only until the vector grows, so the padding comes before it and the
		// samples are appended after its last use.
		byte *entry = &out[fxBaseAligned + 8 * n];
		entry[0] = start >> 8;
		entry[1] = start & 0xFF;
		entry[2] = (byte)(effects[n].samples.size() >> 8);
		entry[3] = (byte)(effects[n].samples.size() & 0xFF);
		entry[6] = effects[n].loopLength >> 8;
		entry[7] = effects[n].loopLength & 0xFF;
		out.insert(out.end(), effects[n].samples.begin(), effects[n].samples.end());
	}
	return out;
}

namespace {

// The piece directory: count, piece table offset, piece table, pieces.
Bytes pieceDirectoryBytes(const std::vector<MusicPiece> &pieces) {
	ByteWriter d;
	const uint32 tableAt = 3;
	d.u8((unsigned)pieces.size()).le16(tableAt);
	// Reserves the table, to be patched as each piece's place becomes known.
	d.fill(0, 2 * pieces.size());
	for (size_t p = 0; p < pieces.size(); p++) {
		const size_t at = d.size();
		d.bytes()[tableAt + 2 * p] = at & 0xFF;
		d.bytes()[tableAt + 2 * p + 1] = (byte)(at >> 8);
		d.u8(pieces[p].tempoA).u8(pieces[p].tempoB).u8((unsigned)pieces[p].channels.size());
		const size_t offsets = d.size();
		d.fill(0, 2 * pieces[p].channels.size());
		for (size_t c = 0; c < pieces[p].channels.size(); c++) {
			const size_t stream = d.size();
			d.bytes()[offsets + 2 * c] = stream & 0xFF;
			d.bytes()[offsets + 2 * c + 1] = (byte)(stream >> 8);
			d.raw(pieces[p].channels[c]);
		}
	}
	return d.bytes();
}

} // End of anonymous namespace

Bytes adlibMusicFile(const std::vector<MusicPiece> &pieces, const std::vector<Bytes> &instruments, uint32 version) {
	// Where each release's driver keeps its tables: the words naming the
	// directory and the note map, the F-numbers, operators and volume curve.
	struct Layout {
		uint32 directoryWord, noteMapWord, frequencies, operators, volumes;
	};
	// In each layout the tables touch: 768 two-byte frequencies take 0x600 bytes and lead straight
	// to the operators, whose 18 bytes lead to the volumes. Changing a table's length would
	// overwrite its neighbour.
	const Layout layout = version == 109   ? Layout{ 0x1200, 0x1204, 0x868, 0xE68, 0xE7A }
	                      : version == 267 ? Layout{ 0x11F7, 0x11FB, 0x7F4, 0xDF4, 0xE06 }
	                                       : Layout{ 0x1201, 0x1205, 0x7FE, 0xDFE, 0xE10 };
	const uint32 directory = 0x1300, noteMap = 0x1400;
	Bytes out(directory, 0);
	for (int i = 0; i < 768; i++) {
		const int f = 0x200 + i / 2;
		out[layout.frequencies + 2 * i] = f & 0xFF;
		out[layout.frequencies + 2 * i + 1] = (byte)(f >> 8);
	}
	static const byte kOperators[18] = { 0, 3, 1, 4, 2, 5, 8, 11, 9, 12, 10, 13, 16, 19, 17, 20, 18, 21 };
	memcpy(&out[layout.operators], kOperators, 18);
	for (int i = 0; i <= 128; i++)
		out[layout.volumes + i] = (byte)(63 - i * 63 / 128);
	out[layout.directoryWord] = directory & 0xFF;
	out[layout.directoryWord + 1] = directory >> 8;
	out[layout.noteMapWord] = noteMap & 0xFF;
	out[layout.noteMapWord + 1] = noteMap >> 8;
	const Bytes d = pieceDirectoryBytes(pieces);
	out.insert(out.end(), d.begin(), d.end());
	// Puts the note map at its fixed place, which leaves the directory 0x100 bytes; the resize
	// would cut off a longer one.
	out.resize(noteMap, 0);
	out.resize(noteMap + 128, 0);
	for (const Bytes &instrument : instruments) {
		// Every instrument takes exactly 16 bytes, so a short one is zero-filled and a long one is
		// cut.
		Bytes record = instrument;
		record.resize(16, 0);
		out.insert(out.end(), record.begin(), record.end());
	}
	out.resize(out.size() + 16, 0);
	return out;
}

Bytes midiMusicFile(const std::vector<MusicPiece> &pieces, const Bytes &upload, uint16 directoryWord) {
	const uint32 directory = 0x800;
	Bytes out(directory, 0);
	out[directoryWord] = directory & 0xFF;
	out[directoryWord + 1] = directory >> 8;
	const Bytes d = pieceDirectoryBytes(pieces);
	out.insert(out.end(), d.begin(), d.end());
	// The upload follows the directory directly, so its offset has to be read before it is
	// appended. It is stored in 16 bits.
	const uint32 uploadAt = (uint32)out.size();
	out[0x7E0] = uploadAt & 0xFF;
	out[0x7E1] = (byte)(uploadAt >> 8);
	out.insert(out.end(), upload.begin(), upload.end());
	out.resize(out.size() + 16, 0);
	return out;
}

Bytes scriptModuleBytes(const std::vector<std::vector<uint16>> &scripts) {
	ByteWriter w;
	// The table takes one word per script, so the first script starts at the number of scripts.
	// Two scripts, the first of three words, get offsets 2 and 5.
	uint32 offset = (uint32)scripts.size();
	for (const auto &script : scripts) {
		w.le16(offset);
		offset += (uint32)script.size();
	}
	for (const auto &script : scripts)
		for (uint16 v : script)
			w.le16(v);
	return w.bytes();
}

void writeGame(const TempDir &dir, const DataDisk &disk, const CompactFile *cpt) {
	dir.writeFile("sky.dnr", dinnerTableBytes(disk));
	const Bytes data = dataDiskBytes(disk);
	// A dataDiskSize no larger than the files, 0 included, has no effect; the files are never cut
	// short.
	if (disk.dataDiskSize > data.size())
		dir.writeSparse("sky.dsk", disk.dataDiskSize, 0, data);
	else
		dir.writeFile("sky.dsk", data);
	if (cpt)
		dir.writeFile("sky.cpt", compactFileBytes(*cpt));
}

Bytes saveDataBytes(const SaveData &save) {
	ByteWriter w;
	// Holds the place of the total size, which is known only at the end. Without compacts that
	// total is 3624 bytes.
	w.le32(0);
	w.le32(save.revision);
	w.le32(save.version);
	w.le16(save.savedFx[0]);
	w.le16(save.savedFx[1]);
	w.le32(save.musicPiece);
	w.le32(save.font);
	w.le32(save.pointer);
	w.le32(save.paletteId);
	std::vector<uint32> variables(838, 0);
	// at() throws on a number above 837, and a repeated number keeps its last value.
	for (const auto &v : save.variables)
		variables.at(v.first) = v.second;
	for (uint32 v : variables)
		w.le32(v);
	// The list always fills 60 places: missing ones are 0, and entries past the sixtieth are left
	// out.
	for (size_t i = 0; i < 60; i++)
		w.le32(i < save.resident.size() ? save.resident[i] : 0);
	for (const std::vector<uint16> &cpt : save.compacts)
		for (uint16 word : cpt)
			w.le16(word);
	w.patchLE32(0, (uint32)w.size());
	return w.bytes();
}

std::vector<uint16> asWords(const Bytes &bytes) {
	std::vector<uint16> words;
	for (size_t i = 0; i + 1 < bytes.size(); i += 2)
		words.push_back((uint16)(bytes[i] | bytes[i + 1] << 8));
	// An odd last byte becomes a word with a zero high byte: 1, 2, 3 gives 0x0201 and 0x0003.
	if (bytes.size() % 2)
		words.push_back(bytes.back());
	return words;
}

const PanelSprite kPanelSprites[10] = {
	{ 60500, 200, 180, 1 },  // main panel picture
	{ 60501, 40, 16, 3 },    // buttons: up, pressed, on
	{ 60502, 16, 8, 1 },     // arrows
	{ 60503, 280, 160, 1 },  // save and restore panel picture
	{ 60504, 150, 70, 1 },   // yes/no box
	{ 60505, 8, 8, 1 },
	{ 60506, 8, 8, 1 },
	{ 60507, 10, 60, 1 },    // slider background
	{ 60508, 8, 6, 1 },      // slider knob
	{ 60509, 50, 30, 2 },    // picture under the text and speech cross
};

byte panelColour(uint16 file, int frame) {
	// Four values per file are enough to keep all frames in kPanelSprites distinct, as none has
	// more than three; file 60509, frame 1 gives 137.
	return (byte)(100 + 4 * (file - 60500) + frame);
}

void addPanelFiles(DataDisk &disk) {
	for (const PanelSprite &s : kPanelSprites) {
		const uint16 file = s.file;
		disk.add(file, spriteFile(s.width, s.height, s.frames, 0, 0,
		                          [file](int x, int, int f) { return x == 0 ? (byte)0 : panelColour(file, f); }));
	}
	disk.add(60520, plainFont(6));
	Bytes palette(768);
	for (size_t i = 0; i < palette.size(); i++)
		palette[i] = (byte)(i % 63);
	disk.add(60510, palette);
}

// width sets only the advance byte. The ink is the same for every character: in rows 0 to 7 the
// data covers four pixels and the mask five, and rows 8 to 11 are empty.
Bytes plainFont(int width) {
	return fontFile(12, [width](int) { return width; },
	                [](int, int row) { return row < 8 ? std::make_pair<uint16, uint16>(0xF000, 0xF800) : std::make_pair<uint16, uint16>(0, 0); });
}

} // End of namespace SkyFixture
