/*
 * Encodes the parts of a fixture game and writes them as the files of a version 2 or version 3 AGI
 * game. writeGame() turns the logics, pictures, views and sounds into one resource list, appends
 * them to a volume while noting where each starts, and builds the directories from both, so list
 * and offsets must keep the same indices. Encoders whose tables point forward write zeros first
 * and patch them once the position is known.
 */
#include "test/engines/agi/agi_writers.h"

#include "test/support/byte_writer.h"

#include <stdio.h>
#include <string.h>

namespace AgiFixture {

namespace {

// Overwrites two bytes that must already be written; it does not extend the buffer.
void patchLE16(ByteWriter &w, size_t at, unsigned v) {
	w.bytes()[at] = (byte)(v & 0xFF);
	w.bytes()[at + 1] = (byte)((v >> 8) & 0xFF);
}

void patchBE16(ByteWriter &w, size_t at, unsigned v) {
	w.bytes()[at] = (byte)((v >> 8) & 0xFF);
	w.bytes()[at + 1] = (byte)(v & 0xFF);
}

} // namespace

const char kScrambleKey[] = "Mira Tolven";
const char kScrambleKeyAgds[] = "Nels Pardow";

// XOR undoes itself, so the same call restores the bytes. The key restarts at from, not at the
// start of the buffer, and must have at least 11 characters.
void scramble(Bytes &bytes, size_t from, size_t length, const char *key) {
	for (size_t i = 0; i < length; i++)
		bytes[from + i] ^= (byte)key[i % 11];
}

Bytes writeLogic(const LogicSpec &logic, const char *key) {
	ByteWriter w;
	w.le16((unsigned)logic.code.size()).raw(logic.code);
	const size_t count = logic.messages.size();
	w.u8((unsigned)count);
	// Message offsets count from the byte after the count.
	Bytes texts;
	std::vector<unsigned> offsets;
	for (const std::string &m : logic.messages) {
		// The 2 skips the block length that follows the count. For "hi" and "yo" the offsets are 2
		// + 4 + 0 = 6 and 2 + 4 + 3 = 9.
		offsets.push_back((unsigned)(2 + 2 * count + texts.size()));
		texts.insert(texts.end(), m.begin(), m.end());
		texts.push_back(0);
	}
	// The length leaves out its own two bytes: 4 + 6 = 10 for those two messages.
	w.le16((unsigned)(2 * count + texts.size()));
	for (unsigned o : offsets)
		w.le16(o);
	// Scrambling starts here, so the offset table stays readable.
	size_t textStart = w.size();
	w.raw(texts);
	Bytes out = w.bytes();
	if (!logic.plainMessages && count)
		scramble(out, textStart, texts.size(), key);
	return out;
}

CelSpec solidCel(int width, int height, int colour, int transparent) {
	CelSpec c;
	c.width = width;
	c.height = height;
	c.transparent = transparent;
	c.pixels.assign(width * height, (byte)colour);
	return c;
}

namespace {

// Rows are runs of colour in the high nibble and length in the low one. A row of 20 pixels in
// colour 4 becomes 4F 45 00. A run has a length of at least 1, so the closing 0 can't be mistaken
// for one.
Bytes encodeCel(const CelSpec &cel) {
	Bytes out;
	out.push_back((byte)cel.width);
	out.push_back((byte)cel.height);
	// Low four bits the transparent colour, the next three the mirrored loop's number, the top bit
	// the mirror flag.
	out.push_back((byte)((cel.transparent & 0x0F) | ((cel.mirrorLoop & 7) << 4) | (cel.mirrored ? 0x80 : 0)));
	for (int y = 0; y < cel.height; y++) {
		int x = 0;
		while (x < cel.width) {
			byte colour = cel.pixels[y * cel.width + x];
			int run = 1;
			while (x + run < cel.width && run < 15 && cel.pixels[y * cel.width + x + run] == colour)
				run++;
			out.push_back((byte)((colour << 4) | run));
			x += run;
		}
		out.push_back(0);
	}
	return out;
}

} // namespace

// Loop offsets count from the start of the view, cel offsets from the start of their loop. With
// one loop of one cel, the loop starts at 7 and the cel at 10, stored as 3.
Bytes writeView(const ViewSpec &view) {
	ByteWriter w;
	const size_t loops = view.loops.size();
	w.le16(0x0101).u8((unsigned)loops).le16(0);
	size_t loopTable = w.size();
	for (size_t i = 0; i < loops; i++)
		w.le16(0);
	for (size_t i = 0; i < loops; i++) {
		size_t loopStart = w.size();
		patchLE16(w, loopTable + 2 * i, (unsigned)loopStart);
		const LoopSpec &loop = view.loops[i];
		w.u8((unsigned)loop.cels.size());
		size_t celTable = w.size();
		for (size_t j = 0; j < loop.cels.size(); j++)
			w.le16(0);
		for (size_t j = 0; j < loop.cels.size(); j++) {
			patchLE16(w, celTable + 2 * j, (unsigned)(w.size() - loopStart));
			w.raw(encodeCel(loop.cels[j]));
		}
	}
	if (!view.description.empty()) {
		// Byte 3 is the description's slot in the header; it stays 0 when there is no description.
		patchLE16(w, 3, (unsigned)w.size());
		w.tag(view.description.c_str()).u8(0);
	}
	return w.bytes();
}

// The header fills one entry's size, and name offsets count from after it. Two objects at entry
// size 3 put the first name at offset 6, which is byte 9 of the file. An entry needs at least 3
// bytes.
Bytes writeObjects(const std::vector<ObjectSpec> &objects, bool scrambled, int entrySize) {
	ByteWriter w;
	const size_t count = objects.size();
	w.le16((unsigned)(entrySize * count));
	w.fill(0, entrySize - 2);
	Bytes names;
	std::vector<unsigned> offsets;
	for (const ObjectSpec &o : objects) {
		offsets.push_back((unsigned)(entrySize * count + names.size()));
		names.insert(names.end(), o.name.begin(), o.name.end());
		names.push_back(0);
	}
	for (size_t i = 0; i < count; i++) {
		w.le16(offsets[i]).u8(objects[i].room);
		w.fill(0, entrySize - 3);
	}
	w.raw(names);
	Bytes out = w.bytes();
	if (scrambled)
		scramble(out, 0, out.size());
	return out;
}

Bytes writeWords(const std::map<std::string, int> &words) {
	// std::map keeps the words in alphabetical order.
	ByteWriter w;
	// One 2-byte offset for each letter from a to z, high byte first.
	w.fill(0, 52);
	std::string previous;
	int letter = -1;
	for (const auto &entry : words) {
		const std::string &word = entry.first;
		// Words must not be empty and must start with a to z, as this indexes the letter table.
		int first = word[0] - 'a';
		if (first != letter) {
			// Letters skipped on the way share the next word's offset: after b, a first word in e
			// sets c, d and e alike.
			for (int l = letter + 1; l <= first; l++)
				patchBE16(w, 2 * l, (unsigned)w.size());
			letter = first;
		}
		// After "lock", "look" is stored as 2 shared letters, then 10 94 for "ok". The map's
		// sorted, distinct keys mean a word is not a prefix of the one before, so a last letter
		// remains to carry the 0x80 end mark.
		size_t shared = 0;
		while (shared < previous.size() && shared < word.size() && previous[shared] == word[shared])
			shared++;
		w.u8((unsigned)shared);
		for (size_t i = shared; i < word.size(); i++) {
			byte c = (byte)(word[i] ^ 0x7F);
			if (i + 1 == word.size())
				c |= 0x80;
			w.u8(c);
		}
		w.be16((unsigned)entry.second);
		previous = word;
	}
	// Letters without words point at the end.
	for (int l = letter + 1; l < 26; l++)
		patchBE16(w, 2 * l, (unsigned)w.size());
	w.u8(0);
	return w.bytes();
}

// Codes go in from the low bit up. 0x100 and 0x41 at 9 bits each give 00 83 00, then the four
// padding bytes.
Bytes packCodes(const std::vector<std::pair<unsigned, int>> &codes) {
	Bytes out;
	uint32 buffer = 0;
	int bits = 0;
	for (const auto &c : codes) {
		buffer |= c.first << bits;
		bits += c.second;
		while (bits >= 8) {
			out.push_back((byte)(buffer & 0xFF));
			buffer >>= 8;
			bits -= 8;
		}
	}
	if (bits)
		out.push_back((byte)buffer);
	out.resize(out.size() + 4, 0);
	return out;
}

Bytes writeLzw(const Bytes &data) {
	// The expander grows its code width as it defines entries; literal
	// codes define one entry each after the first, so the width is known.
	std::vector<std::pair<unsigned, int>> codes;
	int width = 9;
	// The first free code, after the start code 0x100 and the end code 0x101.
	unsigned nextCode = 258;
	codes.push_back({ 0x100, 9 });
	bool first = true;
	for (byte b : data) {
		codes.push_back({ b, width });
		if (first) {
			first = false;
			continue;
		}
		// The test comes after the code is queued, so a new width holds from the next code on: the
		// 255th byte is the last at 9 bits, the 256th goes out at 10.
		if (nextCode > (1u << width) - 2 && width < 11)
			width++;
		nextCode++;
	}
	codes.push_back({ 0x101, width });
	return packCodes(codes);
}

// The argument of 0xF0 and 0xF2 shrinks to a nibble and shifts what follows by half a byte: F0 04
// F2 01 becomes F0 4F 21. Packing stops after 0xFF.
Bytes packPicture(const Bytes &picture) {
	// Writes bytes and nibbles into a stream that can be off by half a byte.
	Bytes out;
	bool aligned = true;
	auto putByte = [&](byte b) {
		if (aligned) {
			out.push_back(b);
		} else {
			out.back() |= b >> 4;
			out.push_back((byte)(b << 4));
		}
	};
	auto putNibble = [&](byte n) {
		if (aligned) {
			out.push_back((byte)(n << 4));
		} else {
			out.back() |= n & 0x0F;
		}
		aligned = !aligned;
	};
	for (size_t i = 0; i < picture.size(); i++) {
		byte b = picture[i];
		putByte(b);
		if ((b == 0xF0 || b == 0xF2) && i + 1 < picture.size()) {
			putNibble(picture[++i] & 0x0F);
		}
		if (b == 0xFF)
			break;
	}
	return out;
}

// The table has four slots, so missing voices still get an offset and an end mark, and voices past
// the fourth are left out.
Bytes writeSound(const std::vector<std::vector<NoteSpec>> &voices) {
	ByteWriter w;
	size_t table = w.size();
	for (int i = 0; i < 4; i++)
		w.le16(0);
	for (size_t v = 0; v < 4; v++) {
		patchLE16(w, table + 2 * v, (unsigned)w.size());
		if (v < voices.size()) {
			for (const NoteSpec &n : voices[v]) {
				w.le16((unsigned)n.duration);
				// The divider splits into its upper six and lower four bits: 0x1AB becomes 1A 0B.
				w.u8((unsigned)((n.divider >> 4) & 0x3F)).u8((unsigned)(n.divider & 0x0F));
				w.u8((unsigned)(n.attenuation & 0x0F));
			}
		}
		w.le16(0xFFFF);
	}
	return w.bytes();
}

// Must name a file that writeGame() writes, since the detection checksum is taken from it.
std::string characteristicFile(const GameSpec &game) {
	return game.version == 3 ? game.name + "dir" : "logdir";
}

namespace {

void writeFile(const std::string &path, const Bytes &bytes) {
	FILE *f = fopen(path.c_str(), "wb");
	if (!f)
		return;
	if (!bytes.empty())
		fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

struct Resource {
	int type;  // 0 logic, 1 picture, 2 view, 3 sound (directory order)
	int number;
	Bytes stored;
	unsigned unpackedLength;
	bool packedPicture;
};

Bytes directoryBytes(const std::vector<Resource> &resources, const std::vector<uint32> &offsets, int type) {
	int highest = -1;
	for (const Resource &r : resources) {
		if (r.type == type && r.number > highest)
			highest = r.number;
	}
	// Numbers without a resource keep FF FF FF. A type with no resources gives an empty directory.
	Bytes dir((size_t)(highest + 1) * 3, 0xFF);
	for (size_t i = 0; i < resources.size(); i++) {
		const Resource &r = resources[i];
		if (r.type != type)
			continue;
		uint32 o = offsets[i];
		// The high nibble is the volume number, 0 here, which leaves 20 bits for the offset:
		// 0x1234 is stored as 00 12 34.
		dir[r.number * 3] = (byte)((0 << 4) | ((o >> 16) & 0x0F));
		dir[r.number * 3 + 1] = (byte)((o >> 8) & 0xFF);
		dir[r.number * 3 + 2] = (byte)(o & 0xFF);
	}
	return dir;
}

} // namespace

void writeGame(const std::string &dir, const GameSpec &game) {
	const bool v3 = game.version == 3;
	std::vector<Resource> resources;
	for (const auto &l : game.logics) {
		// A copy, because version 3 turns scrambling off before it compresses the logic.
		LogicSpec spec = l.second;
		Bytes plain;
		if (v3) {
			spec.plainMessages = true;
			plain = writeLogic(spec);
			resources.push_back({ 0, l.first, writeLzw(plain), (unsigned)plain.size(), false });
		} else {
			plain = writeLogic(spec, game.messageKey);
			resources.push_back({ 0, l.first, plain, (unsigned)plain.size(), false });
		}
	}
	for (const auto &p : game.pictures) {
		if (v3) {
			Bytes packed = packPicture(p.second);
			resources.push_back({ 1, p.first, packed, (unsigned)p.second.size(), true });
		} else {
			resources.push_back({ 1, p.first, p.second, (unsigned)p.second.size(), false });
		}
	}
	// Views and sounds are stored unpacked in both versions, so a version 3 header gives the same
	// length twice.
	for (const auto &v : game.views) {
		Bytes bytes = writeView(v.second);
		resources.push_back({ 2, v.first, bytes, (unsigned)bytes.size(), false });
	}
	for (const auto &s : game.sounds)
		resources.push_back({ 3, s.first, s.second, (unsigned)s.second.size(), false });

	ByteWriter vol;
	std::vector<uint32> offsets;
	for (const Resource &r : resources) {
		// Taken before the header, so a directory entry points at the 12 34 mark. The header has 7
		// bytes in version 3 and 5 in version 2.
		offsets.push_back((uint32)vol.size());
		vol.u8(0x12).u8(0x34);
		if (v3) {
			vol.u8(r.packedPicture ? 0x80 : 0).le16(r.unpackedLength).le16((unsigned)r.stored.size());
		} else {
			vol.u8(0).le16((unsigned)r.stored.size());
		}
		vol.raw(r.stored);
	}
	const std::string prefix = dir + "/";
	if (v3) {
		writeFile(prefix + game.name + "vol.0", vol.bytes());
		Bytes dirs[4];
		for (int t = 0; t < 4; t++)
			dirs[t] = directoryBytes(resources, offsets, t);
		ByteWriter d;
		// The four directories follow 8 bytes of offsets. If the first two take 3 and 6 bytes, the
		// offsets begin 8, 11, 17.
		unsigned at = 8;
		for (int t = 0; t < 4; t++) {
			d.le16(at);
			at += (unsigned)dirs[t].size();
		}
		for (int t = 0; t < 4; t++)
			d.raw(dirs[t]);
		writeFile(prefix + game.name + "dir", d.bytes());
	} else {
		writeFile(prefix + "vol.0", vol.bytes());
		// Same order as the type numbers in Resource.
		static const char *const names[4] = { "logdir", "picdir", "viewdir", "snddir" };
		for (int t = 0; t < 4; t++)
			writeFile(prefix + names[t], directoryBytes(resources, offsets, t));
	}
	writeFile(prefix + "object", writeObjects(game.objects, game.scrambleObjects));
	if (game.writeWordsFile)
		writeFile(prefix + "words.tok", writeWords(game.words));
}

} // namespace AgiFixture
