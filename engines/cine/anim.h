#ifndef CINE_ANIM_H
#define CINE_ANIM_H

// The table of 255 frames (sprites, masks, samples, sequence data) that the
// scripts fill from part bundle entries by name. Every frame remembers the
// bundle entry and frame number it came from, so that a restored game can
// load it again.

#include "common/types.h"

namespace Cine {

enum {
	NUM_MAX_ANIMDATA = 255,
	kAnimHeaderSize = 22,
	kAnimPartNameSize = 15,
	kFrameTypeReserved = 4
};

struct AnimDataEntry {
	uint16 width;
	uint16 widthUnits;
	uint16 frameType;
	uint16 height;
	byte *ptr1;
	byte *maskData;
	int16 bundleIndex;
	int16 frameNumber;
	char partName[kAnimPartNameSize];
	bool reloadFlag;
	// Bytes in ptr1, for the readers' bounds.
	uint32 dataSize;
};

struct AnimHeader {
	uint16 frameWidth;
	uint16 frameHeight;
	uint16 frameCount;
};

extern AnimDataEntry *animDataTable;

void loadResource(const char *name);
void loadAbs(const char *name, uint16 slot);
void freeAnimData(byte slot);
void freeAnimDataRange(byte start, byte count);
// Empties every slot, for a new game or a restore.
void resetAnimDataTable();
void loadResourcesFromSave();
byte getAnimTransparentColor(const char *name);
// 1 (transparent) where a pixel has the colour, else 0.
void makeMaskFromColor(byte *mask, const byte *pixels, uint32 count, byte color);

int16 reserveFrame(uint16 width, uint16 height, byte maskOnly);
int16 reserveTypedFrame(uint16 width, uint16 height, uint16 type);
int16 reserveTypedFrameAt(uint16 width, uint16 height, uint16 type, int16 slot);

void loadSpl(const char *name);
void loadSplAbs(const char *name, int16 slot);
void loadSeq(const char *name);
void loadSeqAbs(const char *name, int16 slot);
void loadMsk(const char *name);
void loadAni(const char *name);
void loadSet(const char *name);
void loadSetAbs(const char *name, int16 slot);

} // End of namespace Cine

#endif
