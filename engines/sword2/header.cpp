/*
 * Turns a loaded screen, animation or text resource into typed records and into pointers to its
 * bytes. The record readers decode little-endian fields one by one, so host byte order and struct
 * padding play no part. Screen accessors first read the screen header to learn where the wanted
 * part lies, and the picture accessors also report how many bytes remain from there. Returned
 * pointers lead into the resource itself, so they hold only while its data stays loaded.
 */
#include "engines/sword2/header.h"

#include "engines/sword2/defs.h"
#include "engines/sword2/resman.h"

namespace Sword2 {

static const char *const kFile = "engines/sword2/header";

// The sum is made in 64 bits, so an offset near the 32-bit limit cannot wrap round and pass. With
// a 44-byte resource header, offset 36 and length 6 need a resource of at least 86 bytes.
byte *resourceBytes(const ResourceData &res, uint64 offset, uint32 length) {
	const uint64 end = (uint64)RESOURCE_HEADER_SIZE + offset + length;
	if (res.size < RESOURCE_HEADER_SIZE || end > res.size)
		error("Resource %u (%s) has no %u bytes at offset %llu", res.number, ResourceManager::fetchName(res.data).c_str(),
		      length, (unsigned long long)offset);
	return res.data + RESOURCE_HEADER_SIZE + offset;
}

// Gives 0 instead of failing when the offset is at or past the end.
uint32 bytesFrom(const ResourceData &res, uint32 offset) {
	const uint64 at = (uint64)RESOURCE_HEADER_SIZE + offset;
	return at >= res.size ? 0 : (uint32)(res.size - at);
}

ScreenFileHeader screenHeader(const ResourceData &screen) {
	const byte *p = resourceBytes(screen, 0, ScreenFileHeader::SIZE);
	ScreenFileHeader h;
	h.palette = READ_LE_UINT32(p);
	h.bg_parallax[0] = READ_LE_UINT32(p + 4);
	h.bg_parallax[1] = READ_LE_UINT32(p + 8);
	h.screen = READ_LE_UINT32(p + 12);
	h.fg_parallax[0] = READ_LE_UINT32(p + 16);
	h.fg_parallax[1] = READ_LE_UINT32(p + 20);
	h.layers = READ_LE_UINT32(p + 24);
	h.matchTable = READ_LE_UINT32(p + 28);
	h.lightMask = READ_LE_UINT32(p + 32);
	return h;
}

BackgroundHeader screenBackgroundHeader(const ResourceData &screen) {
	const byte *p = resourceBytes(screen, screenHeader(screen).screen, BackgroundHeader::SIZE);
	BackgroundHeader h;
	h.width = READ_LE_UINT16(p);
	h.height = READ_LE_UINT16(p + 2);
	h.layerCount = READ_LE_UINT16(p + 4);
	return h;
}

// Records lie 16 bytes apart, so layer 2 starts 32 bytes after the layers offset. layerNo is
// bounded by the end of the resource, not by layerCount.
SortLayerHeader screenLayerHeader(const ResourceData &screen, uint32 layerNo) {
	const byte *p = resourceBytes(screen, (uint64)screenHeader(screen).layers + (uint64)SortLayerHeader::SIZE * layerNo,
	                              SortLayerHeader::SIZE);
	SortLayerHeader h;
	h.x = READ_LE_UINT16(p);
	h.y = READ_LE_UINT16(p + 2);
	h.width = READ_LE_UINT16(p + 4);
	h.height = READ_LE_UINT16(p + 6);
	h.maskBytes = READ_LE_UINT32(p + 8);
	h.spriteOffset = READ_LE_UINT32(p + 12);
	return h;
}

byte *screenPalette(const ResourceData &screen) {
	byte *p = resourceBytes(screen, screenHeader(screen).palette, PALETTE_SIZE);
	// All four bytes of entry 0 are written in the loaded data, despite the const reference.
	p[0] = p[1] = p[2] = p[3] = 0;
	return p;
}

byte *screenMatchTable(const ResourceData &screen) {
	return resourceBytes(screen, screenHeader(screen).matchTable, MATCH_TABLE_SIZE);
}

// A length of 0 checks just that the image does not start past the end; size then tells the caller
// how far it may read.
static byte *layerImage(const ResourceData &screen, uint32 offset, uint32 &size) {
	byte *image = resourceBytes(screen, offset, 0);
	size = bytesFrom(screen, offset);
	return image;
}

byte *screenBackgroundImage(const ResourceData &screen, uint32 &size) {
	const ScreenFileHeader mscreenHeader = screenHeader(screen);
	// Tested before the header size is added, since a missing background would otherwise pass as
	// offset 6.
	SWORD2_ASSERT(mscreenHeader.screen, kFile);
	return layerImage(screen, mscreenHeader.screen + BackgroundHeader::SIZE, size);
}

// layer indexes a two-entry array and must be 0 or 1.
byte *screenBackParallax(const ResourceData &screen, int layer, uint32 &size) {
	const ScreenFileHeader mscreenHeader = screenHeader(screen);
	SWORD2_ASSERT(mscreenHeader.bg_parallax[layer], kFile);
	return layerImage(screen, mscreenHeader.bg_parallax[layer], size);
}

byte *screenForeParallax(const ResourceData &screen, int layer, uint32 &size) {
	const ScreenFileHeader mscreenHeader = screenHeader(screen);
	SWORD2_ASSERT(mscreenHeader.fg_parallax[layer], kFile);
	return layerImage(screen, mscreenHeader.fg_parallax[layer], size);
}

byte *screenLightMask(const ResourceData &screen, uint32 &size) {
	return layerImage(screen, screenHeader(screen).lightMask, size);
}

// The fields are packed without padding, so 16-bit values start at odd bytes such as 1 and 13.
AnimHead animHeaderOf(const ResourceData &anim) {
	const byte *p = resourceBytes(anim, 0, AnimHead::SIZE);
	AnimHead h;
	h.compression = p[0];
	h.frameCount = READ_LE_UINT16(p + 1);
	h.startX = READ_LE_UINT16(p + 3);
	h.startY = READ_LE_UINT16(p + 5);
	h.startDir = p[7];
	h.endX = READ_LE_UINT16(p + 8);
	h.endY = READ_LE_UINT16(p + 10);
	h.endDir = p[12];
	h.blend = READ_LE_UINT16(p + 13);
	return h;
}

// Entries follow the 15-byte head, 9 bytes apart: frame 2 is at 15 + 18 = 33.
FrameEntry animFrameEntry(const ResourceData &anim, uint32 frameNo) {
	const byte *p = resourceBytes(anim, AnimHead::SIZE + (uint64)FrameEntry::SIZE * frameNo, FrameEntry::SIZE);
	FrameEntry e;
	// The cast restores the sign: 0xFFFE becomes -2.
	e.x = (int16)READ_LE_UINT16(p);
	e.y = (int16)READ_LE_UINT16(p + 2);
	e.dataOffset = READ_LE_UINT32(p + 4);
	e.flags = p[8];
	return e;
}

FrameHead animFrameHeader(const ResourceData &anim, uint32 frameNo, byte *&data, uint32 &dataSize) {
	const FrameEntry e = animFrameEntry(anim, frameNo);
	const byte *p = resourceBytes(anim, e.dataOffset, FrameHead::SIZE);
	FrameHead h;
	h.packedSize = READ_LE_UINT32(p);
	h.width = READ_LE_UINT16(p + 4);
	h.height = READ_LE_UINT16(p + 6);
	data = (byte *)p + FrameHead::SIZE;
	// The check above has shown that this sum fits in the resource, so it cannot wrap.
	dataSize = bytesFrom(anim, e.dataOffset + FrameHead::SIZE);
	return h;
}

bool textLineExists(const ResourceData &text, uint32 lineNo) {
	if (text.size < RESOURCE_HEADER_SIZE + 4)
		return false;
	return lineNo < READ_LE_UINT32(text.data + RESOURCE_HEADER_SIZE);
}

} // End of namespace Sword2
