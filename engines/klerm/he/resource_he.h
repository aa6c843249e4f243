#ifndef KLERM_HE_RESOURCE_HE_H
#define KLERM_HE_RESOURCE_HE_H

// The cursors of the HE games from version 70: taken from the program the
// game shipped with, the cursor groups of a Windows executable or the
// colour cursors ("crsr") of a Macintosh resource fork, and kept in a cache
// of ten.

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Klerm {

class KlermEngine;

class ResExtractor {
public:
	explicit ResExtractor(KlermEngine *vm);
	virtual ~ResExtractor();

	// The cursor's data in the program's file (the caller frees it with
	// free); 0 bytes when there is none.
	virtual uint32 extractResource(int id, byte **data) { return 0; }
	// The cursor's 8-bit pixels (the caller frees them) and hot spot from the
	// data; a palette of palSize entries of 4 bytes when it has colours.
	virtual int convertIcons(const byte *data, uint32 size, byte **bitmap, int *width, int *height, int *hotspotX,
	                         int *hotspotY, int *keyColor, byte **palette, int *palSize) {
		return 0;
	}

	// Makes cursor id current, from the cache or the program.
	void setCursor(int id);

	enum { kCursorCacheSize = 10 };
	struct CachedCursor {
		bool valid;
		int32 id;
		byte *bitmap;
		int32 width, height;
		int32 hotspotX, hotspotY;
		uint32 lastUsed;
		byte *palette;
		int32 palSize;
	};
	CachedCursor *findCachedCursor(int id);
	CachedCursor *getCachedCursorSlot();

	KlermEngine *_vm;
	Common::String _fileName;
	CachedCursor _cursorCache[kCursorCacheSize];

protected:
	// The program's file read whole (at most kMaxProgramFileSize bytes); a
	// file that cannot be is a fatal error, and so is an empty one when
	// emptyIsFatal.
	void readWholeFile(const Common::String &name, byte **data, uint32 *size, bool emptyIsFatal);
};

class Win32ResExtractor : public ResExtractor {
public:
	explicit Win32ResExtractor(KlermEngine *vm) : ResExtractor(vm) {}
	uint32 extractResource(int id, byte **data) override;
	int convertIcons(const byte *data, uint32 size, byte **bitmap, int *width, int *height, int *hotspotX,
	                 int *hotspotY, int *keyColor, byte **palette, int *palSize) override;
};

class MacResExtractor : public ResExtractor {
public:
	explicit MacResExtractor(KlermEngine *vm)
		: ResExtractor(vm), _resOffset(-1), _dataOffset(0), _mapOffset(0), _dataLength(0), _mapLength(0), _resMap() {}
	uint32 extractResource(int id, byte **data) override;
	int convertIcons(const byte *data, uint32 size, byte **bitmap, int *width, int *height, int *hotspotX,
	                 int *hotspotY, int *keyColor, byte **palette, int *palSize) override;

	// The resource fork, read with the first extraction and kept: where it
	// starts in the file (-1 until it was found), its data and map (absolute
	// positions), the map's header and its types with their references.
	int32 _resOffset;
	int32 _dataOffset, _mapOffset;
	int32 _dataLength, _mapLength;
	struct MacMap {
		uint16 attributes;
		uint16 typeListOffset;
		uint16 nameListOffset;
		int32 numTypes;
	};
	struct MacReference {
		int16 id;
		int16 nameOffset;
		byte attributes;
		uint32 dataOffset;
		Common::String name;
	};
	struct MacType {
		uint32 code;
		int32 numItems;
		uint16 referenceListOffset;
		Common::Array<MacReference> references;
	};
	MacMap _resMap;
	Common::Array<MacType> _resTypes;

private:
	// The fork's header and map from the program file's bytes.
	void readResourceFork(const byte *file, uint32 size);
};

} // End of namespace Klerm

#endif
