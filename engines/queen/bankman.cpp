/*
 * Loads banks of sprite frames and unpacks single frames from them into a table of frame slots. A
 * bank file stays in memory whole; loadFromBuffer walks it once to check every frame and note its
 * offset, and frameHeader and decodeInto later rely on those checks. unpack and overpack write to
 * buffers owned by the slots, so a bank can be closed while its unpacked frames stay in use. The
 * platform given to the constructor decides byte order, header layout and pixel format throughout.
 */
#include "engines/queen/bankman.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/str.h"
#include "engines/queen/resource.h"

#include <string.h>

namespace Queen {

namespace {

// The PC header is four 16-bit fields: width, height and the two hotspots. The Amiga one adds the
// plane count and the packed data size.
const uint32 kPCFrameHeaderSize = 8;
const uint32 kAmigaFrameHeaderSize = 12;
// Amiga frames are packed, so their size says nothing about the data
// behind them; no frame of the game comes near these limits.
const uint32 kMaxAmigaWidthUnits = 64;
const uint32 kMaxAmigaHeight = 1024;

} // End of anonymous namespace

BankManager::BankManager(Resource *res, int32 platform) : _res(res), _platform(platform) {
	// Zeroed slots hold null pointers, so closing or erasing one that was never filled is
	// harmless.
	memset(_frames, 0, sizeof(_frames));
	memset(_banks, 0, sizeof(_banks));
}

BankManager::~BankManager() {
	for (uint32 i = 0; i < MAX_BANKS_NUMBER; ++i)
		close(i);
	eraseFrames(true);
}

void BankManager::load(const char *bankname, uint32 bankslot) {
	debug(9, "BankManager::load(%s, %d)", bankname, bankslot);
	assert(bankslot < MAX_BANKS_NUMBER);
	PackedBank *bank = &_banks[bankslot];

	if (Common::String(bankname).equalsIgnoreCase(bank->name)) {
		debug(9, "BankManager::load() bank '%s' already loaded", bankname);
		return;
	}
	close(bankslot);

	// On the Amiga a missing bank is tolerated: the slot stays empty, isLoaded returns false for
	// it, and unpacking from it would fail the assert there.
	if (_platform == Common::kPlatformAmiga && !_res->fileExists(bankname)) {
		debug(9, "BankManager::load() bank '%s' doesn't exist", bankname);
		return;
	}
	uint32 size = 0;
	uint8 *data = _res->loadFile(bankname, 0, &size);
	if (!data)
		return;
	loadFromBuffer(bankname, bankslot, data, size);
}

// Takes ownership of data, which must come from new[]: it is deleted on each failure and otherwise
// kept until the slot is closed.
bool BankManager::loadFromBuffer(const char *bankname, uint32 bankslot, uint8 *data, uint32 size) {
	assert(bankslot < MAX_BANKS_NUMBER);
	close(bankslot);
	PackedBank *bank = &_banks[bankslot];

	const bool amiga = _platform == Common::kPlatformAmiga;
	const uint32 first = amiga ? 6 : 2;
	if (size < first) {
		warning("BankManager::load() bank '%s' of %u bytes has no frame count", bankname, size);
		delete[] data;
		return false;
	}
	uint16 entries = amiga ? READ_BE_UINT16(data + 4) : READ_LE_UINT16(data);
	debug(9, "BankManager::load() entries = %d", entries);
	if (entries >= MAX_BANK_SIZE) {
		warning("Assertion failed entries < MAX_BANK_SIZE (%s, %d): bank '%s' holds %d frames", __FILE__, __LINE__,
		        bankname, entries);
		delete[] data;
		return false;
	}

	uint32 offset = first;
	// Frames are numbered from 1, and entry 0 is a second name for frame 1. A bank of n frames
	// therefore fills entries 0 to n, so the count must stay below MAX_BANK_SIZE.
	bank->indexes[0] = offset;
	for (uint16 i = 1; i <= entries; ++i) {
		bank->indexes[i] = offset;
		uint32 headerSize = amiga ? kAmigaFrameHeaderSize : kPCFrameHeaderSize;
		// The header check comes first so that the subtraction for the pixel data below cannot
		// wrap below zero.
		if (offset > size || size - offset < headerSize) {
			warning("BankManager::load() bank '%s': frame %d lies past the end", bankname, i);
			// The slot goes back to empty, without the offsets noted so far. Its data pointer is
			// not set yet, so the buffer is deleted separately.
			memset(bank, 0, sizeof(*bank));
			delete[] data;
			return false;
		}
		const uint8 *p = data + offset;
		uint32 dataSize = amiga ? READ_BE_UINT16(p + 10) : (uint32)READ_LE_UINT16(p) * READ_LE_UINT16(p + 2);
		if (size - offset - headerSize < dataSize) {
			warning("BankManager::load() bank '%s': frame %d is cut short", bankname, i);
			memset(bank, 0, sizeof(*bank));
			delete[] data;
			return false;
		}
		// A 32 x 20 PC frame takes 8 + 640 bytes, so if it is frame 1 at offset 2, frame 2 starts
		// at 650.
		offset += headerSize + dataSize;
	}

	bank->count = entries;
	bank->data = data;
	bank->size = size;
	strncpy(bank->name, bankname, sizeof(bank->name) - 1);
	bank->name[sizeof(bank->name) - 1] = '\0';
	return true;
}

bool BankManager::frameHeader(const PackedBank &bank, uint32 srcframe, FrameHeader *header) const {
	// Number 0 is accepted as frame 1, but only when the bank has a frame at all.
	if (srcframe > bank.count || (srcframe == 0 && bank.count == 0)) {
		warning("BankManager: frame %u asked of bank '%s', which holds %d", srcframe, bank.name, bank.count);
		return false;
	}
	// Every entry up to the count was checked against the data when loading.
	const uint8 *p = bank.data + bank.indexes[srcframe];
	if (_platform == Common::kPlatformAmiga) {
		// Amiga widths are stored in units of 16 pixels, so 3 means 48. The limits keep a frame
		// within 1024 x 1024 before any buffer is allocated for it.
		uint32 widthUnits = READ_BE_UINT16(p + 0);
		if (widthUnits > kMaxAmigaWidthUnits || READ_BE_UINT16(p + 2) > kMaxAmigaHeight) {
			warning("BankManager: frame %u of bank '%s' is %u x %u, too large", srcframe, bank.name, widthUnits * 16, READ_BE_UINT16(p + 2));
			return false;
		}
		header->width = widthUnits * 16;
		header->height = READ_BE_UINT16(p + 2);
		header->planes = READ_BE_UINT16(p + 4);
		header->xhotspot = READ_BE_UINT16(p + 6);
		header->yhotspot = READ_BE_UINT16(p + 8);
		header->dataSize = READ_BE_UINT16(p + 10);
		header->dataOffset = bank.indexes[srcframe] + kAmigaFrameHeaderSize;
	} else {
		header->width = READ_LE_UINT16(p + 0);
		header->height = READ_LE_UINT16(p + 2);
		header->xhotspot = READ_LE_UINT16(p + 4);
		header->yhotspot = READ_LE_UINT16(p + 6);
		header->planes = 8;
		header->dataSize = (uint32)header->width * header->height;
		header->dataOffset = bank.indexes[srcframe] + kPCFrameHeaderSize;
	}
	return true;
}

void BankManager::decodeInto(uint8 *dst, int dstPitch, const PackedBank &bank, const FrameHeader &header) {
	const uint8 *src = bank.data + header.dataOffset;
	if (_platform == Common::kPlatformAmiga)
		convertPlanarBitmap(dst, dstPitch, src, header.dataSize, header.width, header.height, header.planes);
	else
		memcpy(dst, src, header.dataSize);
}

void BankManager::unpack(uint32 srcframe, uint32 dstframe, uint32 bankslot) {
	debug(9, "BankManager::unpack(%d, %d, %d)", srcframe, dstframe, bankslot);
	assert(bankslot < MAX_BANKS_NUMBER);
	PackedBank *bank = &_banks[bankslot];
	assert(bank->data != NULL);
	assert(dstframe < MAX_FRAMES_NUMBER);

	// The old frame is dropped before the new header is read, so a bad frame number leaves the
	// slot empty rather than showing the previous picture.
	BobFrame *bf = &_frames[dstframe];
	delete[] bf->data;
	bf->reset();

	FrameHeader header;
	if (!frameHeader(*bank, srcframe, &header))
		return;
	bf->width = header.width;
	bf->height = header.height;
	bf->xhotspot = header.xhotspot;
	bf->yhotspot = header.yhotspot;
	uint32 pixels = (uint32)header.width * header.height;
	if (pixels == 0) {
		// A frame without pixels has no size either, so that fetching it
		// never finds a size without a buffer.
		bf->width = bf->height = 0;
	} else {
		bf->data = new uint8[pixels];
		// The planar conversion only sets bits and skips runs of zeros, so it needs a cleared
		// buffer.
		memset(bf->data, 0, pixels);
		decodeInto(bf->data, header.width, *bank, header);
	}
}

// Draws a frame over the one already in the slot if it fits in both directions, keeping the slot's
// buffer, size and hotspots. Otherwise it falls back to unpack, which replaces them all.
void BankManager::overpack(uint32 srcframe, uint32 dstframe, uint32 bankslot) {
	debug(9, "BankManager::overpack(%d, %d, %d)", srcframe, dstframe, bankslot);
	assert(bankslot < MAX_BANKS_NUMBER);
	PackedBank *bank = &_banks[bankslot];
	assert(bank->data != NULL);
	assert(dstframe < MAX_FRAMES_NUMBER);

	FrameHeader header;
	if (!frameHeader(*bank, srcframe, &header))
		return;
	BobFrame *bf = &_frames[dstframe];
	if (bf->width < header.width || bf->height < header.height) {
		unpack(srcframe, dstframe, bankslot);
		return;
	}
	// An empty source leaves the larger frame in the slot as it is.
	if (header.width == 0 || header.height == 0 || !bf->data)
		return;
	if (_platform == Common::kPlatformAmiga) {
		// Only the area the new frame covers is cleared. A 48 x 20 frame put over a 64 x 30 one
		// clears the first 48 pixels of rows 0 to 19 and leaves the rest standing.
		for (uint16 y = 0; y < header.height; ++y)
			memset(bf->data + y * bf->width, 0, header.width);
		decodeInto(bf->data, bf->width, *bank, header);
	} else {
		decodeInto(bf->data, header.width, *bank, header);
	}
}

void BankManager::close(uint32 bankslot) {
	debug(9, "BankManager::close(%d)", bankslot);
	assert(bankslot < MAX_BANKS_NUMBER);
	PackedBank *bank = &_banks[bankslot];
	delete[] bank->data;
	// Clearing the name as well lets load read the same bank again instead of taking it for
	// loaded.
	memset(bank, 0, sizeof(PackedBank));
}

// The pointer leads into the manager's own table. Its pixel buffer is deleted by the next unpack
// or erase of that slot, so callers should not hold on to it.
BobFrame *BankManager::fetchFrame(uint32 index) {
	debug(9, "BankManager::fetchFrame(%d)", index);
	assert(index < MAX_FRAMES_NUMBER);
	BobFrame *bf = &_frames[index];
	assert((bf->width == 0 && bf->height == 0) || bf->data != 0);
	return bf;
}

void BankManager::eraseFrame(uint32 index) {
	debug(9, "BankManager::eraseFrame(%d)", index);
	assert(index < MAX_FRAMES_NUMBER);
	BobFrame *bf = &_frames[index];
	delete[] bf->data;
	bf->reset();
}

void BankManager::eraseFrames(bool joe) {
	// Slots below FRAMES_JOE survive unless joe is set.
	for (uint32 i = joe ? 0 : FRAMES_JOE; i < MAX_FRAMES_NUMBER; ++i)
		eraseFrame(i);
}

bool BankManager::isLoaded(uint32 bankslot) const {
	return bankslot < MAX_BANKS_NUMBER && _banks[bankslot].data != 0;
}

uint16 BankManager::frameCount(uint32 bankslot) const {
	return isLoaded(bankslot) ? _banks[bankslot].count : 0;
}

void BankManager::convertPlanarBitmap(uint8 *dst, int dstPitch, const uint8 *src, uint32 srcSize, int w, int h, int plane) {
	// A zero width or height would divide by zero below; unpack and overpack both sort out empty
	// frames before they get here.
	assert(w != 0 && h != 0);
	if (plane > 8) {
		warning("BankManager: frame with %d bit planes, only 8 are used", plane);
		plane = 8;
	}
	// Planes are stored one after the other, each with one bit per pixel. Widths from frameHeader
	// are multiples of 16, so the division leaves no remainder.
	const int planeBytesPerRow = w / 8;
	const uint32 planeSize = (uint32)planeBytesPerRow * h;
	const uint32 unpackedSize = planeSize * plane;

	// Walk the zero-run code and place each unpacked byte's bits directly,
	// so no plane buffer is needed.
	uint32 out = 0;
	uint32 in = 0;
	// Packed data that ends early leaves the remaining pixels as the caller cleared them.
	while (out < unpackedSize && in < srcSize) {
		uint8 value = src[in++];
		uint32 run = 1;
		// A zero byte is followed by a run length: 0 and then 5 stands for five zero bytes, which
		// are passed over without touching dst.
		if (value == 0) {
			run = in < srcSize ? src[in++] : 0;
			if (run > unpackedSize - out)
				run = unpackedSize - out;
			out += run;
			continue;
		}
		// The output position gives plane, row and column. At 32 x 20 a row has 4 bytes and a
		// plane 80, so byte 170 is plane 2, row 2, column 16. A value of 0x81 there adds 4 to
		// pixels 16 and 23 of that row.
		const uint32 q = out / planeSize;
		const uint32 within = out % planeSize;
		const uint32 y = within / planeBytesPerRow;
		const uint32 x = (within % planeBytesPerRow) * 8;
		uint8 *d = dst + y * dstPitch + x;
		for (int bit = 0; bit < 8; ++bit)
			if (value & (0x80 >> bit))
				d[bit] |= 1 << q;
		out += run;
	}
}

} // End of namespace Queen
