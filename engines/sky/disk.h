#ifndef ENGINES_SKY_DISK_H
#define ENGINES_SKY_DISK_H

#include "common/types.h"
#include "engines/sky/rnc.h"

namespace Common {
class File;
}

namespace Sky {

// The 22-byte header that starts sprite, pointer and packed files.
struct DataFileHeader {
	enum { kSize = 22 };
	uint8 flag;
	uint8 totalSizeHigh;
	uint16 x;
	uint16 y;
	uint16 width;
	uint16 height;
	uint16 frameSize;
	uint16 totalSizeLow;
	int16 offsetX;
	int16 offsetY;

	static DataFileHeader read(const byte *data);
};

// "sky.dsk" through its dinner table "sky.dnr": files by number, packed
// ones unpacked, and the files the current room needs kept in the engine's
// item list.
class Disk {
public:
	enum {
		kListSize = 60,
		// The engine's item list has this many slots.
		kItemSlots = 300,
		kDinnerEntrySize = 8
	};

	Disk();
	~Disk();

	uint32 determineVersion() const;

	// The entry of a file, or null.
	const byte *lookUpEntry(uint16 fileNr) const;
	bool hasFile(uint16 fileNr) const { return lookUpEntry(fileNr) != 0; }
	// A new buffer the caller frees with delete[], or null; four spare zero
	// bytes stand behind the lastFileSize bytes of data.
	byte *loadFile(uint16 fileNr);
	uint32 lastFileSize() const { return _lastFileSize; }

	void cacheChipFiles(const uint16 *list);
	void cacheFastFiles(const uint16 *list);
	void fnCacheFiles();
	void flushCaches();
	void loadOneFile(uint16 fileNr);
	void reloadResident(const uint32 *list);
	const uint32 *residentList() const { return _residentList; }

private:
	bool isResident(uint32 fileNr) const;
	// Lists fileNr as resident and loads loadNr (fileNr when 0) into its slot.
	void appendResident(uint32 fileNr, bool warnWhenMissing, uint32 loadNr = 0);
	static void freeItem(uint32 fileNr);

	uint32 _lastFileSize;
	uint32 _dinnerTableEntries;
	byte *_dinnerTable;
	// A bit for every file number the table lists: a number it lacks is
	// told without a walk through thousands of entries.
	byte _listed[65536 / 8];
	Common::File *_dataDisk;
	RncDecoder _decoder;
	uint16 _pendingList[kListSize];
	uint32 _residentList[kListSize];
};

} // End of namespace Sky

#endif
