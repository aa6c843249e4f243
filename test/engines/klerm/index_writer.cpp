/*
 * Turns a LaterIndex description into the bytes of an index file, block by block in a fixed order,
 * so tests can feed the engine an index with chosen contents. Each helper fills its own ByteWriter
 * and wraps the result in a tagged block; laterIndexFile joins those blocks and scrambles the
 * whole at the end if asked. The version and heversion fields decide field widths and which blocks
 * appear, while the MAXS layout can also be set on its own. The counts in MAXS and in the
 * directories come from the same fields, which keeps the two in step.
 */
#include "test/engines/klerm/index_writer.h"

#include "test/engines/klerm/game_builder.h"
#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

// An explicit layout wins. Otherwise version is tested before heversion, and the HE thresholds run
// from high to low so that the first match is the closest: 95 gives kMaxsHE90, while 71 falls
// through to kMaxsV6.
MaxsLayout layoutOf(const LaterIndex &x) {
	if (x.layout != kMaxsOfTheVersion)
		return x.layout;
	if (x.version == 7)
		return kMaxsV7;
	if (x.version == 8)
		return kMaxsV8;
	if (x.heversion >= 99)
		return kMaxsHE99;
	if (x.heversion >= 90)
		return kMaxsHE90;
	if (x.heversion >= 72)
		return kMaxsHE72;
	return kMaxsV6;
}

// A directory of count resources in room 1 at offsets 100 apart.
std::vector<byte> directory(const LaterIndex &x, const char *tag, int count, const std::vector<uint32> &offsets) {
	ByteWriter w;
	if (x.version == 8)
		w.le32(count);
	else
		w.le16(count);
	// The table is stored by columns: all room numbers first, then all offsets, then the sizes
	// where there are any.
	for (int i = 0; i < count; i++)
		w.u8(1);
	// Given offsets fill the first entries and the rest fall back to i * 100: with offsets {50}
	// and a count of 3 the column is 50, 100, 200. Offsets past count are dropped.
	for (int i = 0; i < count; i++)
		w.le32(i < (int)offsets.size() ? offsets[i] : (uint32)(i * 100));
	if (x.heversion >= 70) {
		for (int i = 0; i < count; i++)
			w.le32(1000 + i);
	}
	return block(tag, w.bytes());
}

std::vector<byte> globalObjects(const LaterIndex &x) {
	ByteWriter w;
	const int n = (int)x.objects.size();
	// Only version 8 keeps an object's fields together in one record; the other forms write a
	// whole column per field, hence the repeated loops.
	if (x.version == 8) {
		w.le32(n);
		for (const GlobalObjectEntry &o : x.objects)
			w.text(o.name.c_str(), 40).u8(o.state).u8(o.room).le32(o.classes);
	} else if (x.version == 7) {
		w.le16(n);
		for (const GlobalObjectEntry &o : x.objects)
			w.u8(o.state);
		for (const GlobalObjectEntry &o : x.objects)
			w.u8(o.room);
		for (const GlobalObjectEntry &o : x.objects)
			w.le32(o.classes);
	} else if (x.heversion >= 70) {
		// States, owners and rooms, a byte each, then the classes.
		w.le16(n);
		for (const GlobalObjectEntry &o : x.objects)
			w.u8(o.state);
		for (const GlobalObjectEntry &o : x.objects)
			w.u8(o.owner);
		for (const GlobalObjectEntry &o : x.objects)
			w.u8(o.room);
		for (const GlobalObjectEntry &o : x.objects)
			w.le32(o.classes);
	} else {
		w.le16(n);
		// State and owner share a byte, state in the high four bits: state 1 with owner 15 gives
		// 0x1F.
		for (const GlobalObjectEntry &o : x.objects)
			w.u8((o.state << 4) | (o.owner & 0x0F));
		for (const GlobalObjectEntry &o : x.objects)
			w.le32(o.classes);
	}
	return block("DOBJ", w.bytes());
}

std::vector<byte> roomNames(const LaterIndex &x) {
	ByteWriter w;
	for (auto &r : x.roomNames) {
		if (x.heversion >= 80) {
			w.le16(r.first).raw(r.second.c_str(), r.second.size() + 1);
		} else {
			w.u8(r.first);
			// Exactly nine bytes, each inverted, so 'A' (0x41) becomes 0xBE. The padding 0xFF is
			// an inverted zero, and longer names are cut.
			for (size_t i = 0; i < 9; i++)
				w.u8(i < r.second.size() ? (byte)~r.second[i] : 0xFF);
		}
	}
	// A zero room number, as wide as the entries' own numbers, ends the list.
	if (x.heversion >= 80)
		w.le16(0);
	else
		w.u8(0);
	return block("RNAM", w.bytes());
}

} // End of anonymous namespace

std::vector<byte> maxsBlock(const LaterIndex &x) {
	ByteWriter w;
	// Taken from the object list itself, so MAXS agrees with the count in DOBJ.
	const int globals = (int)x.objects.size();
	// The values carry no labels: position alone gives them meaning, so the zeros must stay as
	// placeholders.
	switch (layoutOf(x)) {
	case kMaxsV7:
		for (int v : {x.numVariables, x.numBitVariables, 0, globals, x.numLocalObjects, x.numNewNames, x.numVerbs,
		              x.numFlObject, x.numInventory, x.numArray, x.numRooms, x.numScripts, x.numSounds, x.numCharsets,
		              x.numCostumes})
			w.le16(v);
		break;
	case kMaxsV8:
		w.fill(0, 100);
		for (int v : {x.numVariables, x.numBitVariables, 0, x.numScripts, x.numSounds, x.numCharsets, x.numCostumes,
		              x.numRooms, 0, globals, 0, x.numLocalObjects, x.numNewNames, x.numFlObject, x.numInventory,
		              x.numArray, x.numVerbs})
			w.le32(v);
		break;
	case kMaxsHE72:
		for (int v : {x.numVariables, 0, x.numBitVariables, x.numLocalObjects, x.numArray, 0, x.numVerbs, x.numFlObject,
		              x.numInventory, x.numRooms, x.numScripts, x.numSounds, x.numCharsets, x.numCostumes, globals,
		              x.numImages})
			w.le16(v);
		break;
	case kMaxsHE90:
	case kMaxsHE99:
		for (int v : {x.numVariables, 0, x.numRoomVariables, x.numLocalObjects, x.numArray, 0, 0, x.numFlObject,
		              x.numInventory, x.numRooms, x.numScripts, x.numSounds, x.numCharsets, x.numCostumes, globals,
		              x.numImages, x.numSprites, x.numLocalScripts, 0})
			w.le16(v);
		// The HE 99 layout is the HE 90 one with three more counts at its end.
		if (layoutOf(x) == kMaxsHE99)
			w.le16(x.numPalettes).le16(x.numUnk).le16(x.numTalkies);
		break;
	// Reached for kMaxsV6, since layoutOf never returns kMaxsOfTheVersion.
	default:
		for (int v : {x.numVariables, 0, x.numBitVariables, x.numLocalObjects, x.numArray, 0, x.numVerbs, x.numFlObject,
		              x.numInventory, x.numRooms, x.numScripts, x.numSounds, x.numCharsets, x.numCostumes, globals})
			w.le16(v);
		break;
	}
	return block("MAXS", w.bytes());
}

std::vector<byte> laterIndexFile(const LaterIndex &x) {
	ByteWriter w;
	w.raw(maxsBlock(x));
	w.raw(directory(x, "DROO", x.numRooms, x.roomOffsets));
	w.raw(directory(x, "DSCR", x.numScripts, {}));
	w.raw(directory(x, "DSOU", x.numSounds, {}));
	w.raw(directory(x, "DCOS", x.numCostumes, {}));
	w.raw(directory(x, "DCHR", x.numCharsets, {}));
	if (x.version >= 7)
		w.raw(directory(x, "DRSC", x.numRooms, {}));
	if (x.heversion >= 70) {
		w.raw(directory(x, "DIRI", x.numRooms, {}));
		// Only the later layouts count images and talkies.
		const MaxsLayout layout = layoutOf(x);
		const bool images = layout == kMaxsHE72 || layout == kMaxsHE90 || layout == kMaxsHE99;
		// Without a count in MAXS the directory is still written, with zero entries.
		w.raw(directory(x, "DIRM", images ? x.numImages : 0, {}));
		w.raw(directory(x, "DIRT", layout == kMaxsHE99 ? x.numTalkies : 0, {}));
		ByteWriter disks;
		disks.le16((unsigned)x.roomDisks.size()).raw(x.roomDisks);
		w.raw(block("DISK", disks.bytes()));
		ByteWriter offsets;
		offsets.le16((unsigned)x.roomOffsetBlock.size());
		for (uint32 o : x.roomOffsetBlock)
			offsets.le32(o);
		w.raw(block("DLFL", offsets.bytes()));
		w.raw(block("SVER", {1, 2, 3}));
		w.raw(block("INIB", {0, 0}));
	}
	w.raw(globalObjects(x));
	w.raw(roomNames(x));
	if (!x.arrays.empty()) {
		ByteWriter aary;
		for (const LaterIndex::Array &a : x.arrays) {
			if (x.version == 8)
				aary.le32(a.variable).le32(a.a).le32(a.b);
			else
				aary.le16(a.variable).le16(a.a).le16(a.b).le16(a.type);
		}
		// A zero in place of a variable number closes the list; with no arrays the whole block is
		// left out.
		if (x.version == 8)
			aary.le32(0);
		else
			aary.le16(0);
		w.raw(block("AARY", aary.bytes()));
	}
	for (const std::vector<byte> &b : x.moreBlocks)
		w.raw(b);
	std::vector<byte> bytes = w.bytes();
	// Must come last, as it covers the finished file, block headers and moreBlocks included.
	if (x.scrambled)
		scramble(bytes);
	return bytes;
}

} // End of namespace KlermTest
