/*
 * Turns entries of the loaded part bundle into frames in the slots of animDataTable, which
 * everything here shares. A loader picked by the name reads its entry whole, checks the header
 * against the entry's size, reserves a slot, decodes into it and, for the kinds a saved game can
 * rebuild, records the source. Reserving clears that record, so recording comes last. Loaders
 * without a slot argument fill free slots from the lowest up, while the Abs loaders write where
 * they are told. After a saved game is restored, loadResourcesFromSave uses the records to decode
 * each marked frame again, changing parts as needed.
 */
#include "engines/cine/anim.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/pal.h"
#include "engines/cine/part.h"

#include <string.h>

namespace Cine {

// Starts null and is indexed here without a test, so the table must exist before the first load or
// reset. A slot counts as free when its ptr1 is null, whatever its other fields say.
AnimDataEntry *animDataTable = 0;

namespace {

struct TransparentColor {
	// Without extension: getAnimTransparentColor strips the one it is given before comparing.
	const char *name;
	byte color;
};

// The colour that stands for "transparent" in each animation's frames.
const TransparentColor kTransparentColors[] = {
	{ "ALPHA", 15 }, { "TITRE2", 15 }, { "ET", 12 }, { "L311", 3 }, { "L405", 1 }, { "L515", 12 },
	{ "L009", 14 }, { "L010", 14 }, { "FUTUR", 6 }, { "PAYSAN3", 11 }, { "L801", 12 }, { "L802", 12 },
	{ "L803", 12 }, { "L901", 13 }, { "L902", 8 }, { "L903", 13 }, { "L904", 13 }, { "L905", 13 },
	{ "L906", 13 }, { "L907", 13 }, { "LA03", 4 }, { "MOINE", 11 }, { "L908", 8 }, { "L909", 8 },
	{ "L807", 12 }, { "L808", 12 }, { "LA01", 11 }, { "L1201", 12 }, { "L1202", 12 }, { "L1203", 12 },
	{ "L1210", 5 }, { "L1211", 12 }, { "L1214", 12 }, { "L1215", 12 }, { "L1216", 12 }, { "L1217", 12 },
	{ "L1218", 12 }, { "L1219", 12 }, { "L1220", 12 }, { "SEIGNEUR", 6 }, { "PERE0", 13 }, { "L1302", 4 },
	{ "L1303", 4 }, { "L1304", 4 }, { "L1401", 15 }, { "L1402", 15 }, { "L1501", 8 }, { "L1503", 8 },
	{ "L1504", 4 }, { "L1505", 8 }, { "L1506", 8 }, { "L1601", 11 }, { "L1602", 11 }, { "L1603", 11 },
	{ "L1604", 4 }, { "L1605", 4 }, { "L1701", 4 }, { "L1702", 4 }, { "L1801", 6 }, { "L1904", 8 },
	{ "L2002", 8 }, { "L2003", 8 }, { "L2101", 4 }, { "L2102", 4 }, { "L2201", 7 }, { "L2202", 7 },
	{ "L2203", 14 }, { "L2305", 9 }, { "L2306", 9 }, { "GARDE1", 7 }, { "L2402", 7 }, { "L2407", 7 },
	{ "L2408", 7 }, { "GARDE2", 6 }, { "L2601", 6 }, { "L2602", 6 }, { "L2603", 6 }, { "L2604", 6 },
	{ "L2605", 8 }, { "L2606", 8 }, { "L2607", 8 }, { "L2610", 6 }, { "L2611", 6 }, { "L2612", 6 },
	{ "L2613", 8 }, { "L2614", 6 }, { "VOYAGEUR", 6 }, { "L2701", 13 }, { "L2702", 13 }, { "L2703", 6 },
	{ "L2801", 13 }, { "L2802", 13 }, { "L2803", 13 }, { "L2804", 13 }, { "L2807", 13 }, { "L2902", 8 },
	{ "L2903", 8 }, { "L3101", 10 }, { "L3102", 10 }, { "L3103", 10 }, { "L3203", 15 }, { "L3204", 15 },
	{ "L3001", 7 }, { "L3002", 7 }, { "L3416", 12 }, { "L3601", 5 }, { "L3602", 5 }, { "L3603", 5 },
	{ "L3607", 5 }, { "L3701", 8 }, { "L3702", 8 }, { "L3703", 8 }, { "L4001", 13 }, { "L4002", 13 },
	{ "L4103", 15 }, { "L4106", 15 }, { "CRUGHON1", 12 }, { "L4203", 12 }, { "L4301", 12 }, { "L4302", 12 },
	{ "L4303", 12 }, { "FUTUR2", 6 }, { "L4601", 14 }, { "L4603", 1 }, { "L4106", 15 }, { "L4801", 13 },
	{ "L4802", 13 }, { "FIN01", 11 }, { "FIN02", 11 }, { "FIN03", 11 }, { "FIN", 9 }
};

// Two animations change their transparent colour after their first frames.
struct FrameColorRule {
	// With extension, unlike the names in kTransparentColors, because frameTransparentColor
	// compares the full entry name.
	const char *name;
	// Frames numbered below this use firstColor, the rest laterColor.
	int firstFrames;
	byte firstColor, laterColor;
};

const FrameColorRule kFrameColorRules[] = {
	{ "L2202.ANI", 2, 0, 7 },
	{ "L4601.ANI", 1, 14, 0 }
};

// The frame number counts within the entry, not in slots. For L2202.ANI, frames 0 and 1 give
// colour 0 and frame 2 onwards gives 7; a name without a rule gets back the colour passed in.
byte frameTransparentColor(const char *name, int frame, byte color) {
	for (const FrameColorRule &r : kFrameColorRules) {
		if (strcmp(name, r.name) == 0)
			return frame < r.firstFrames ? r.firstColor : r.laterColor;
	}
	return color;
}

// The kinds of resources and how each is recognised in a name, in the
// order the names are tested.
enum ResourceKind {
	kResourceSample,
	kResourceMask,
	kResourceAnimation,
	kResourceSet,
	kResourceSequence,
	// Accepted by loadAbs, which then loads nothing.
	kResourceIgnored,
	// No part of the name matched; both dispatchers treat this as a fatal error.
	kResourceUnknown
};

struct NameKind {
	const char *part;
	ResourceKind kind;
};

const NameKind kResourceNames[] = {
	{ ".SPL", kResourceSample }, { ".MSK", kResourceMask }, { ".ANI", kResourceAnimation },
	{ ".ANM", kResourceAnimation }, { ".SET", kResourceSet }, { ".SEQ", kResourceSequence }
};

const NameKind kAbsNames[] = {
	{ ".SET", kResourceSet }, { ".H32", kResourceIgnored }, { ".SEQ", kResourceSequence },
	{ ".SPL", kResourceSample }, { ".AMI", kResourceIgnored }, { ".ANI", kResourceIgnored }
};

// The first table row found anywhere in the name wins, not just at its end, so row order matters
// for a name that holds two of the parts. The comparison is case sensitive.
template<size_t N>
ResourceKind kindOfName(const char *name, const NameKind (&table)[N]) {
	for (const NameKind &k : table) {
		if (strstr(name, k.part))
			return k.kind;
	}
	return kResourceUnknown;
}

// An entry read whole from the loaded bundle.
struct EntryData {
	const char *name;
	int16 index;
	byte *data;
	uint32 size;

	explicit EntryData(const char *entryName) : name(entryName), index(findBundleEntry(entryName)), data(0), size(0) {
		if (index < 0) {
			warning("Resource %s is not in the part bundle", name);
			return;
		}
		// A failed read leaves data null and size 0, and callers must test ok() before they touch
		// the bytes.
		data = readBundleEntry(index);
		size = data ? bundleEntryTable[index].unpackedSize : 0;
	}
	~EntryData() { delete[] data; }
	bool ok() const { return data != 0; }
};

// Fills h from big-endian words and returns false when the entry cannot be used. After true, the
// doubled width fits 16 bits: the limit 0x7FFF gives 65534.
bool readHeader(const EntryData &e, AnimHeader &h) {
	if (e.size < kAnimHeaderSize) {
		warning("Animation entry %s of %u bytes has no header", e.name, e.size);
		return false;
	}
	h.frameWidth = READ_BE_UINT16(e.data + 4);
	h.frameHeight = READ_BE_UINT16(e.data + 6);
	h.frameCount = READ_BE_UINT16(e.data + 14);
	// Frames are twice their source width in pixels, in a 16-bit width;
	// and a count beyond the frames the entry holds is cut to those.
	if (h.frameWidth > 0x7FFF) {
		warning("Animation %s: frames of %d bytes a row are too wide", e.name, h.frameWidth);
		return false;
	}
	const uint32 frameBytes = (uint32)h.frameWidth * h.frameHeight;
	// Frames without pixels read nothing, so the entry holds all of them:
	// they still take their slots, which the scripts count on.
	if (frameBytes == 0)
		return true;
	// frameBytes is not zero here, so the division is defined. With 1000 bytes a frame and 3500
	// bytes after the header, 3 frames are available, and a declared count of 5 becomes 3.
	const uint32 available = (e.size - kAnimHeaderSize) / frameBytes;
	if (h.frameCount > available) {
		warning("Animation %s declares %d frames but holds %u", e.name, h.frameCount, available);
		h.frameCount = (uint16)available;
	}
	return true;
}

// Whether frameBytes bytes at offset lie inside the entry.
bool frameInside(const EntryData &e, uint64 offset, uint64 frameBytes) {
	if (offset > e.size || frameBytes > e.size - offset) {
		warning("Frame data of %s lies outside its entry", e.name);
		return false;
	}
	return true;
}

// Call this after reserving, which sets both numbers to -1, and while the part the entry came from
// is still the current one, since its name is stored too. strncpy does not terminate a name that
// fills the buffer, hence the explicit zero.
void recordSource(int16 slot, int16 bundleIndex, int16 frame) {
	AnimDataEntry &a = animDataTable[slot];
	a.bundleIndex = bundleIndex;
	a.frameNumber = frame;
	strncpy(a.partName, currentPartName, kAnimPartNameSize - 1);
	a.partName[kAnimPartNameSize - 1] = 0;
}

// Leaves the size and source fields alone. Clearing the pointers marks the slot free and makes a
// second release harmless.
void releaseSlot(AnimDataEntry &a) {
	delete[] a.ptr1;
	delete[] a.maskData;
	a.ptr1 = 0;
	a.maskData = 0;
	a.dataSize = 0;
}

int16 firstFreeSlot() {
	for (int16 i = 0; i < NUM_MAX_ANIMDATA; ++i) {
		if (!animDataTable[i].ptr1)
			return i;
	}
	return -1;
}

// Mask frames get one buffer of 8 bytes a pixel and no maskData; image frames get pixels and mask
// of equal size. A frame without pixels still gets a one-byte buffer with dataSize 0, so its slot
// counts as taken.
void fillReservedFrame(int16 slot, uint16 width, uint16 height, byte maskOnly) {
	AnimDataEntry &a = animDataTable[slot];
	releaseSlot(a);
	const uint32 pixels = (uint32)width * height;
	if (maskOnly) {
		a.dataSize = pixels * 8;
		a.ptr1 = new byte[a.dataSize ? a.dataSize : 1];
		memset(a.ptr1, 0, a.dataSize ? a.dataSize : 1);
	} else {
		a.dataSize = pixels;
		a.ptr1 = new byte[pixels ? pixels : 1];
		a.maskData = new byte[pixels ? pixels : 1];
		memset(a.ptr1, 0, pixels ? pixels : 1);
		memset(a.maskData, 0, pixels ? pixels : 1);
	}
	a.width = width;
	a.widthUnits = width / 8;
	a.frameType = kFrameTypeReserved;
	a.height = height;
	// -1 means no known source, and loadResourcesFromSave passes over such a slot.
	a.bundleIndex = -1;
	a.frameNumber = -1;
}

// Does not check the slot; callers pass one that firstFreeSlot or validSlot has already cleared.
int16 reserveFrameAt(uint16 width, uint16 height, byte maskOnly, int16 slot) {
	fillReservedFrame(slot, width, height, maskOnly);
	return slot;
}

// A full table is fatal: error() does not return, so code after this call may index the table with
// the slot. Only -1 is caught, and line serves the message alone.
void checkSlot(int16 slot, int line) {
	if (slot == -1)
		error("Assertion failed entry != -1 (%s, %d)", "engines/cine/anim", line);
}

// Takes 32 bits so that a sum such as slot + i is tested before it is narrowed to int16.
bool validSlot(int32 slot) {
	if (slot < 0 || slot >= NUM_MAX_ANIMDATA) {
		warning("Animation slot %d does not exist", slot);
		return false;
	}
	return true;
}

// Every source byte gives 8 mask pixels, bit 7 first; a set bit is opaque.
void expandMaskBits(byte *destination, const byte *source, uint32 count) {
	for (uint32 i = 0; i < count; ++i) {
		for (int bit = 7; bit >= 0; --bit)
			*destination++ = ((source[i] >> bit) & 1) ? 0 : 1;
	}
}

// Each byte gives two pixels, high half first: 0x3A becomes 3, 10. The destination needs twice
// count bytes.
void convertNibbles(byte *destination, const byte *source, uint32 count) {
	for (uint32 i = 0; i < count; ++i) {
		*destination++ = source[i] >> 4;
		*destination++ = source[i] & 0x0F;
	}
}

// As convertNibbles, but each half indexes a 16-byte table: 0x3A becomes table[3], table[10].
void convertNibblesMapped(byte *destination, const byte *table, const byte *source, uint32 count) {
	for (uint32 i = 0; i < count; ++i) {
		*destination++ = table[source[i] >> 4];
		*destination++ = table[source[i] & 0x0F];
	}
}

// A group is 16 bytes, two for each of 8 planes, and gives 16 pixels. The first byte of every pair
// holds the left 8 pixels, bit 7 leftmost, and plane p supplies bit p of the value. If only
// source[0] and source[4] have bit 7 set, planes 0 and 2 make the first pixel 1 + 4 = 5.
void convertPlanar8(byte *destination, const byte *source, uint32 groups) {
	for (uint32 g = 0; g < groups; ++g) {
		for (int half = 0; half < 2; ++half) {
			for (int bit = 7; bit >= 0; --bit) {
				byte value = 0;
				for (int plane = 0; plane < 8; ++plane)
					value |= ((source[plane * 2 + half] >> bit) & 1) << plane;
				*destination++ = value;
			}
		}
		source += 16;
	}
}

// One mask frame of an entry into a slot.
void decodeMaskFrame(const EntryData &e, const AnimHeader &h, int frame, int16 slot) {
	const uint32 frameBytes = (uint32)h.frameWidth * h.frameHeight;
	const uint64 offset = kAnimHeaderSize + (uint64)frameBytes * frame;
	reserveFrameAt(h.frameWidth * 2, h.frameHeight, 1, slot);
	if (frameBytes && frameInside(e, offset, frameBytes))
		expandMaskBits(animDataTable[slot].ptr1, e.data + offset, frameBytes);
}

// One image frame of an animation into a slot.
void decodeImageFrame(const EntryData &e, const AnimHeader &h, int frame, int16 slot, const char *name, byte color) {
	const uint32 frameBytes = (uint32)h.frameWidth * h.frameHeight;
	const uint64 offset = kAnimHeaderSize + (uint64)frameBytes * frame;
	reserveFrameAt(h.frameWidth * 2, h.frameHeight, 0, slot);
	if (frameBytes == 0 || !frameInside(e, offset, frameBytes))
		return;
	AnimDataEntry &a = animDataTable[slot];
	convertPlanar4(a.ptr1, e.data + offset, h.frameWidth, h.frameHeight);
	// The mask is derived from the converted pixels, so it has to follow the conversion.
	makeMaskFromColor(a.maskData, a.ptr1, (uint32)h.frameWidth * 2 * h.frameHeight, frameTransparentColor(name, frame, color));
}

// Copies count bytes of a sample, as many as the slot holds.
void copyIntoSlot(int16 slot, const byte *source, uint32 count) {
	AnimDataEntry &a = animDataTable[slot];
	// dataSize is the real capacity, while count comes from the entry; the smaller of the two
	// keeps the copy inside the buffer.
	memcpy(a.ptr1, source, MIN(count, a.dataSize));
}

// Reserved as a mask-only frame one row high, so the buffer has 8 bytes for each sample byte: 1000
// bytes go into 8000, and the rest stays zero.
void decodeSample(const EntryData &e, int16 slot) {
	// The frame width is a 16-bit word: longer samples are cut.
	reserveFrameAt((uint16)e.size, 1, 1, slot);
	copyIntoSlot(slot, e.data, e.size);
}

// One entry of a set into a slot; false when the set has no entry i.
bool decodeSetEntry(const EntryData &e, int entry, int16 slot, bool atSlot) {
	if (e.size < 6 || memcmp(e.data, "SET", 3) != 0)
		error("Assertion failed !memcmp(dataPtr, \"SET\", 3) (%s, %d)", "engines/cine/anim", atSlot ? 750 : 663);
	const uint16 count = READ_BE_UINT16(e.data + 4);
	// The 16-byte entry headers follow the 6-byte set header, and pixel offsets count from their
	// end: with 3 entries that is 6 + 48 = 54, so a stored offset of 100 means byte 154.
	const uint32 headerEnd = 6 + 16 * (uint32)count;
	if (entry >= count || headerEnd > e.size) {
		warning("Set entry %d of %s does not exist", entry, e.name);
		return false;
	}
	const byte *header = e.data + 6 + 16 * entry;
	const uint64 offset = (uint64)headerEnd + READ_BE_UINT32(header);
	const uint16 width = READ_BE_UINT16(header + 4);
	const uint16 height = READ_BE_UINT16(header + 6);
	uint16 type = READ_BE_UINT16(header + 8);
	// Width counts source bytes a row, and type 5 has its 16-byte colour table ahead of the
	// pixels.
	const uint32 sourceBytes = (uint32)width * height + (type == 5 ? 16 : 0);
	// The frame is as large as its source allows: a source outside the
	// entry, or too wide for a frame, is damage.
	if (width > 0x7FFF || !frameInside(e, offset, sourceBytes)) {
		warning("Set entry %d of %s cannot be read", entry, e.name);
		return true;
	}
	// Type 4 is reserved and stored as type 5, which changes the slot's size and widthUnits. The
	// switch below reads the type from the header again, so the pixels are still decoded as type
	// 4.
	if (type == 4)
		type = 5;
	if (slot == -1)
		slot = reserveTypedFrame(width * 2, height, type);
	else
		slot = reserveTypedFrameAt(width * 2, height, type, slot);
	checkSlot(slot, atSlot ? 797 : 710);
	byte *out = animDataTable[slot].ptr1;
	const byte *source = e.data + offset;
	switch (READ_BE_UINT16(header + 8)) {
	case 1:
		convertNibbles(out, source, (uint32)width * height);
		break;
	case 4:
		convertPlanar4(out, source, width, height);
		break;
	case 5:
		convertNibblesMapped(out, source, source + 16, (uint32)width * height);
		break;
	default:
		// Whole groups only: up to 15 source bytes left over are not read.
		convertPlanar8(out, source, ((uint32)width * height) / 16);
		break;
	}
	recordSource(slot, e.index, (int16)entry);
	return true;
}

// With -1 each entry takes the first free slot; otherwise entry i goes to slot + i, so a set of 3
// at slot 10 fills 10 to 12. Loading stops at the end of the table.
void loadSetInto(const char *name, int16 slot) {
	EntryData e(name);
	if (!e.ok())
		return;
	if (e.size < 6 || memcmp(e.data, "SET", 3) != 0)
		error("Assertion failed !memcmp(dataPtr, \"SET\", 3) (%s, %d)", "engines/cine/anim", slot == -1 ? 663 : 750);
	const uint16 count = READ_BE_UINT16(e.data + 4);
	for (int i = 0; i < count; ++i) {
		if (slot != -1 && !validSlot(slot + i))
			return;
		if (!decodeSetEntry(e, i, slot == -1 ? -1 : (int16)(slot + i), slot != -1))
			return;
	}
}

// The slot is sized from the whole entry but receives only what follows the header. No source is
// recorded, so bundleIndex stays -1.
void loadSeqInto(const char *name, int16 slot) {
	EntryData e(name);
	if (!e.ok())
		return;
	if (e.size < kAnimHeaderSize) {
		warning("Sequence %s has no header", name);
		return;
	}
	const uint16 size = (uint16)e.size;
	slot = slot == -1 ? reserveTypedFrame(size, 1, 0) : reserveTypedFrameAt(size, 1, 0, slot);
	checkSlot(slot, 580);
	copyIntoSlot(slot, e.data + kAnimHeaderSize, e.size - kAnimHeaderSize);
}

} // End of anonymous namespace

// 1 marks a transparent pixel: for colour 12, pixels 12, 3, 12 give 1, 0, 1.
void makeMaskFromColor(byte *mask, const byte *pixels, uint32 count, byte color) {
	for (uint32 i = 0; i < count; ++i)
		mask[i] = pixels[i] == color ? 1 : 0;
}

// The whole name must match, and a name not in the table gives colour 0.
byte getAnimTransparentColor(const char *name) {
	const Common::String base = removeExtension(name);
	for (const TransparentColor &t : kTransparentColors) {
		if (base == t.name)
			return t.color;
	}
	return 0;
}

// Returns -1 without a warning when the table is full, so the caller has to test the result.
int16 reserveFrame(uint16 width, uint16 height, byte maskOnly) {
	const int16 slot = firstFreeSlot();
	if (slot == -1)
		return -1;
	return reserveFrameAt(width, height, maskOnly, slot);
}

// The buffer has two bytes for each pixel, plus 32 for type 5. A 32 by 10 frame takes 640 bytes
// and 2 widthUnits as type 0, but (320 + 16) * 2 = 672 bytes and 4 widthUnits as type 5.
int16 reserveTypedFrameAt(uint16 width, uint16 height, uint16 type, int16 slot) {
	if (!validSlot(slot))
		return -1;
	AnimDataEntry &a = animDataTable[slot];
	// Keep the mask a slot may still have; only the pixels are replaced.
	delete[] a.ptr1;
	const uint32 pixels = (uint32)width * height + (type == 5 ? 16 : 0);
	a.dataSize = pixels * 2;
	a.ptr1 = new byte[a.dataSize ? a.dataSize : 1];
	if (!a.ptr1)
		error("Assertion failed animDataTable[i].ptr1 (%s, %d)", "engines/cine/anim", 317);
	memset(a.ptr1, 0, a.dataSize ? a.dataSize : 1);
	a.width = width;
	a.widthUnits = type == 5 ? width / 8 : width / 16;
	a.frameType = type;
	a.height = height;
	a.bundleIndex = -1;
	a.frameNumber = -1;
	return slot;
}

int16 reserveTypedFrame(uint16 width, uint16 height, uint16 type) {
	const int16 slot = firstFreeSlot();
	if (slot == -1)
		return -1;
	return reserveTypedFrameAt(width, height, type, slot);
}

void freeAnimData(byte slot) {
	if (slot >= NUM_MAX_ANIMDATA)
		return;
	if (animDataTable[slot].ptr1)
		releaseSlot(animDataTable[slot]);
}

void freeAnimDataRange(byte start, byte count) {
	for (int i = 0; i < count; ++i)
		freeAnimData((byte)(start + i));
}

// Buffers are released before the memset, which would otherwise lose their only pointers. The
// source numbers then go to -1, because 0 is a valid bundle entry and a valid frame.
void resetAnimDataTable() {
	for (int i = 0; i < NUM_MAX_ANIMDATA; ++i) {
		AnimDataEntry &a = animDataTable[i];
		releaseSlot(a);
		memset(&a, 0, sizeof(a));
		a.bundleIndex = -1;
		a.frameNumber = -1;
	}
}

void loadSpl(const char *name) {
	EntryData e(name);
	if (!e.ok())
		return;
	const int16 slot = firstFreeSlot();
	checkSlot(slot, 389);
	decodeSample(e, slot);
	recordSource(slot, e.index, 0);
}

// Unlike loadSpl, this reserves a typed frame of two bytes for each sample byte and records no
// source.
void loadSplAbs(const char *name, int16 slot) {
	if (!validSlot(slot))
		return;
	EntryData e(name);
	if (!e.ok())
		return;
	reserveTypedFrameAt((uint16)e.size, 1, 0, slot);
	copyIntoSlot(slot, e.data, e.size);
}

void loadSeq(const char *name) {
	loadSeqInto(name, -1);
}

// The check comes first because loadSeqInto reads -1 as a request for any free slot.
void loadSeqAbs(const char *name, int16 slot) {
	if (validSlot(slot))
		loadSeqInto(name, slot);
}

// Each frame looks for a free slot of its own, so frames fill gaps and need not be adjacent: with
// slots 2, 5 and 6 free, frames 0, 1 and 2 land there.
void loadMsk(const char *name) {
	EntryData e(name);
	AnimHeader h;
	if (!e.ok() || !readHeader(e, h))
		return;
	for (int frame = 0; frame < h.frameCount; ++frame) {
		const int16 slot = firstFreeSlot();
		checkSlot(slot, 446);
		decodeMaskFrame(e, h, frame, slot);
		recordSource(slot, e.index, (int16)frame);
	}
}

void loadAni(const char *name) {
	EntryData e(name);
	AnimHeader h;
	if (!e.ok() || !readHeader(e, h))
		return;
	const byte color = getAnimTransparentColor(name);
	for (int frame = 0; frame < h.frameCount; ++frame) {
		const int16 slot = firstFreeSlot();
		checkSlot(slot, 501);
		decodeImageFrame(e, h, frame, slot, name, color);
		recordSource(slot, e.index, (int16)frame);
	}
}

void loadSet(const char *name) {
	loadSetInto(name, -1);
}

void loadSetAbs(const char *name, int16 slot) {
	if (validSlot(slot))
		loadSetInto(name, slot);
}

void loadResource(const char *name) {
	// Tested before the type, so a name containing ECHEC asks the game to exit and loads nothing,
	// whatever its extension.
	if (strstr(name, "ECHEC")) {
		exitRequested = 1;
		return;
	}
	switch (kindOfName(name, kResourceNames)) {
	case kResourceSample:
		loadSpl(name);
		break;
	case kResourceMask:
		loadMsk(name);
		break;
	case kResourceAnimation:
		loadAni(name);
		break;
	case kResourceSet:
		loadSet(name);
		break;
	case kResourceSequence:
		loadSeq(name);
		break;
	default:
		error("loadResource: Cannot determine type for '%s'", name);
	}
}

// A slot of 0xFFFF becomes -1 in the cast, which validSlot in the Abs loaders turns away. Mask
// names and .ANM names match no row of kAbsNames and end in the error.
void loadAbs(const char *name, uint16 slot) {
	switch (kindOfName(name, kAbsNames)) {
	case kResourceSet:
		loadSetAbs(name, (int16)slot);
		break;
	case kResourceSequence:
		loadSeqAbs(name, (int16)slot);
		break;
	case kResourceSample:
		loadSplAbs(name, (int16)slot);
		break;
	case kResourceIgnored:
		break;
	default:
		error("loadAbs: Cannot determine type for '%s'", name);
	}
}

// Handles slots whose reloadFlag is set and whose source is known. A slot that cannot be rebuilt
// is skipped and the loop goes on. Consecutive slots from one part share the loaded bundle, and
// the part that was current at the start is loaded again at the end.
void loadResourcesFromSave() {
	char previousPart[kPartNameSize];
	strncpy(previousPart, currentPartName, kPartNameSize - 1);
	previousPart[kPartNameSize - 1] = 0;
	// Each slot is rebuilt from its own entry and frame number into the
	// slot it had, so that objects find their frames where they were.
	for (int16 slot = 0; slot < NUM_MAX_ANIMDATA; ++slot) {
		AnimDataEntry &a = animDataTable[slot];
		if (!a.reloadFlag || a.bundleIndex == -1)
			continue;
		// Cleared before any check can skip the slot, so a failed frame is not tried again by a
		// later call.
		a.reloadFlag = false;
		if (strcmp(a.partName, currentPartName) != 0) {
			if (!Common::isNameInsideFolder(a.partName)) {
				warning("Saved frame %d names the part %s, which the game does not have", slot, a.partName);
				continue;
			}
			// Tested before releasePart, so a part that is not found leaves the current bundle
			// loaded for the slots that follow.
			if (!partFileFound(a.partName))
				continue;
			releasePart();
			loadPart(a.partName);
		}
		// Copied now because reserving the slot overwrites both fields with -1. A negative frame
		// number is read as frame 0.
		const int16 bundleIndex = a.bundleIndex;
		const int16 frame = a.frameNumber < 0 ? 0 : a.frameNumber;
		if (bundleIndex < 0 || bundleIndex >= bundleEntryCount) {
			warning("Saved frame %d names bundle entry %d of %s", slot, bundleIndex, a.partName);
			continue;
		}
		char name[kBundleNameSize + 1];
		strcpy(name, bundleEntryTable[bundleIndex].name);
		EntryData e(name);
		if (!e.ok())
			continue;
		selectRelatedPalette(name);
		AnimHeader h;
		if (strstr(name, ".SPL")) {
			decodeSample(e, slot);
		} else if (strstr(name, ".SET")) {
			if (e.size < 6 || memcmp(e.data, "SET", 3) != 0) {
				warning("Saved frame %d names %s, which is not a set", slot, name);
				continue;
			}
			decodeSetEntry(e, frame, slot, true);
		} else if (readHeader(e, h)) {
			// A frame the entry does not hold is not rebuilt: its slot
			// would be reserved at the size the header claims, up to
			// gigabytes, for nothing.
			const uint32 frameBytes = (uint32)h.frameWidth * h.frameHeight;
			// Frames of 1000 bytes with 3500 bytes after the header allow frames 0 to 2; frame 3
			// would end at 4000 and is refused.
			if (!frameInside(e, kAnimHeaderSize + (uint64)frameBytes * frame, frameBytes)) {
				warning("Saved frame %d names frame %d of %s, which it does not hold", slot, frame, name);
				continue;
			}
			if (strstr(name, ".MSK"))
				decodeMaskFrame(e, h, frame, slot);
			else
				decodeImageFrame(e, h, frame, slot, name, getAnimTransparentColor(name));
		} else {
			continue;
		}
		recordSource(slot, bundleIndex, frame);
	}
	// Skipped when no part was loaded at the start, when it is still the current one, or when its
	// file does not exist.
	if (previousPart[0] && strcmp(previousPart, currentPartName) != 0 && Common::File::exists(previousPart))
		loadPart(previousPart);
}

} // End of namespace Cine
