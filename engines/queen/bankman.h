#ifndef QUEEN_BANKMAN_H
#define QUEEN_BANKMAN_H

#include "common/types.h"

namespace Queen {

class Resource;

struct BobFrame {
	uint16 width, height;
	uint16 xhotspot, yhotspot;
	uint8 *data;

	void reset() {
		width = height = xhotspot = yhotspot = 0;
		data = 0;
	}
};

enum {
	MAX_BANK_SIZE = 110,
	MAX_FRAMES_NUMBER = 256,
	MAX_BANKS_NUMBER = 18,
	// Frame slots 0..37 hold the player character's frames.
	FRAMES_JOE = 38
};

class BankManager {
public:
	// platform: the detected platform, which decides the bank layout.
	BankManager(Resource *res, int32 platform);
	~BankManager();

	void load(const char *bankname, uint32 bankslot);
	// The bank data is taken over (freed with delete[]). A bank whose frame
	// table does not fit its data is refused with a warning and the slot
	// stays closed.
	bool loadFromBuffer(const char *bankname, uint32 bankslot, uint8 *data, uint32 size);

	void unpack(uint32 srcframe, uint32 dstframe, uint32 bankslot);
	void overpack(uint32 srcframe, uint32 dstframe, uint32 bankslot);
	void close(uint32 bankslot);

	BobFrame *fetchFrame(uint32 index);
	void eraseFrame(uint32 index);
	void eraseFrames(bool joe);

	bool isLoaded(uint32 bankslot) const;
	uint16 frameCount(uint32 bankslot) const;

	// Decodes the zero-run packed planes of an Amiga frame into dst, which
	// holds h rows of pitch bytes (pitch >= w). Input running out leaves the
	// rest of the planes zero.
	static void convertPlanarBitmap(uint8 *dst, int dstPitch, const uint8 *src, uint32 srcSize, int w, int h, int plane);

private:
	struct PackedBank {
		uint32 indexes[MAX_BANK_SIZE];
		uint16 count;
		uint8 *data;
		uint32 size;
		char name[20];
	};

	struct FrameHeader {
		uint16 width, height, xhotspot, yhotspot, planes;
		uint32 dataOffset, dataSize;
	};

	bool frameHeader(const PackedBank &bank, uint32 srcframe, FrameHeader *header) const;
	void decodeInto(uint8 *dst, int dstPitch, const PackedBank &bank, const FrameHeader &header);

	BobFrame _frames[MAX_FRAMES_NUMBER];
	PackedBank _banks[MAX_BANKS_NUMBER];
	Resource *_res;
	int32 _platform;
};

} // End of namespace Queen

#endif
