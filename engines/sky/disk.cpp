#include "engines/sky/disk.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/sky/sky.h"

#include <stdio.h>
#include <string.h>

namespace Sky {

namespace {

const char *const kDinnerTableName = "sky.dnr";
const char *const kDataDiskName = "sky.dsk";

const uint32 kSizeMask = 0x3FFFFF;
const uint32 kNoHeaderBit = 1 << 22;
const uint32 kNeverUnpackBit = 1 << 23;
const uint32 kPositionMask = 0x7FFFFF;
const uint32 kPositionInUnitsBit = 1 << 23;
const uint32 kPackedFlag = 0x80;
// Spare zero bytes behind every loaded file, for readers that look one
// word ahead.
const uint32 kSpareBytes = 4;

uint32 itemSlot(uint32 fileNr) {
	return fileNr & 0x7FF;
}

} // End of anonymous namespace

DataFileHeader DataFileHeader::read(const byte *data) {
	DataFileHeader h;
	h.flag = data[0];
	h.totalSizeHigh = data[1];
	h.x = READ_LE_UINT16(data + 2);
	h.y = READ_LE_UINT16(data + 4);
	h.width = READ_LE_UINT16(data + 6);
	h.height = READ_LE_UINT16(data + 8);
	h.frameSize = READ_LE_UINT16(data + 10);
	h.totalSizeLow = READ_LE_UINT16(data + 12);
	h.offsetX = (int16)READ_LE_UINT16(data + 16);
	h.offsetY = (int16)READ_LE_UINT16(data + 18);
	return h;
}

Disk::Disk() : _lastFileSize(0), _dinnerTableEntries(0), _dinnerTable(0), _dataDisk(new Common::File()) {
	Common::File dinner;
	if (!dinner.open(kDinnerTableName))
		error("Could not open %s", kDinnerTableName);
	_dinnerTableEntries = dinner.readUint32LE();
	if (dinner.ioFailed() || _dinnerTableEntries == 0)
		error("Error reading from sky.dnr");
	// The count is checked against the file before anything is allocated.
	const uint32 available = dinner.size() >= 4 ? (dinner.size() - 4) / kDinnerEntrySize : 0;
	if (available < _dinnerTableEntries)
		error("entriesRead != dinnerTableEntries. [%d/%d]", (int)available, (int)_dinnerTableEntries);
	_dinnerTable = new byte[_dinnerTableEntries * kDinnerEntrySize];
	const uint32 entriesRead = dinner.read(_dinnerTable, _dinnerTableEntries * kDinnerEntrySize) / kDinnerEntrySize;
	if (entriesRead != _dinnerTableEntries)
		error("entriesRead != dinnerTableEntries. [%d/%d]", (int)entriesRead, (int)_dinnerTableEntries);
	memset(_listed, 0, sizeof(_listed));
	for (uint32 i = 0; i < _dinnerTableEntries; i++) {
		const uint16 fileNr = READ_LE_UINT16(_dinnerTable + i * kDinnerEntrySize);
		_listed[fileNr >> 3] |= (byte)(1 << (fileNr & 7));
	}

	if (!_dataDisk->open(kDataDiskName))
		error("Error opening %s", kDataDiskName);

	printf("Found BASS version v0.0%d (%d dnr entries)\n", (int)determineVersion(), (int)_dinnerTableEntries);
	fflush(stdout);
	memset(_pendingList, 0, sizeof(_pendingList));
	memset(_residentList, 0, sizeof(_residentList));
}

Disk::~Disk() {
	if (_dataDisk->isOpen())
		_dataDisk->close();
	flushCaches();
	delete[] _dinnerTable;
	delete _dataDisk;
}

uint32 Disk::determineVersion() const {
	const uint32 diskSize = _dataDisk->isOpen() ? _dataDisk->size() : 0;
	for (const VersionEntry *v = kVersions; v->dnrEntries; v++) {
		if (v->dnrEntries == _dinnerTableEntries && (v->dataDiskSize < 0 || (uint32)v->dataDiskSize == diskSize))
			return v->version;
	}
	error("Unknown game version! %d dinner table entries", (int)_dinnerTableEntries);
}

const byte *Disk::lookUpEntry(uint16 fileNr) const {
	if (!(_listed[fileNr >> 3] & (1 << (fileNr & 7))))
		return 0;
	for (uint32 i = 0; i < _dinnerTableEntries; i++) {
		const byte *entry = _dinnerTable + i * kDinnerEntrySize;
		if (READ_LE_UINT16(entry) == fileNr) {
			debug(2, "file %d found", fileNr);
			return entry;
		}
	}
	return 0;
}

byte *Disk::loadFile(uint16 fileNr) {
	debug(2, "load file %d,%d (%d)", fileNr >> 11, fileNr & 2047, fileNr);
	const byte *entry = lookUpEntry(fileNr);
	if (!entry) {
		debug(1, "File %d not found", fileNr);
		return 0;
	}
	const uint32 sizeWord = entry[5] | entry[6] << 8 | entry[7] << 16;
	uint32 position = (entry[2] | entry[3] << 8 | entry[4] << 16);
	if (position & kPositionInUnitsBit)
		position = (position & kPositionMask) << (determineVersion() == 331 ? 3 : 4);
	const uint32 size = sizeWord & kSizeMask;
	_lastFileSize = size;

	// A file the data disk holds only in part is loaded as far as it goes:
	// the rest of its buffer reads as zeros.
	byte *stored = new byte[size + kSpareBytes];
	const uint32 diskSize = _dataDisk->size();
	uint32 got = 0;
	if (position < diskSize) {
		_dataDisk->seek(position, SEEK_SET);
		got = _dataDisk->read(stored, MIN(size, diskSize - position));
	}
	_dataDisk->clearIOFailed();
	memset(stored + got, 0, size - got + kSpareBytes);
	if (got != size)
		warning("Unable to read %d bytes from datadisk (%d bytes read)", (int)size, (int)got);

	if ((sizeWord & kNeverUnpackBit) || size == 0 || !(stored[0] & kPackedFlag))
		return stored;

	debug(2, "File is RNC compressed.");
	// A packed file is its header and a stream; one too short for either,
	// or whose total could not hold the header it keeps, is not unpacked.
	if (size < DataFileHeader::kSize) {
		warning("File %d: packed file too short (%d bytes stored)", fileNr, (int)size);
		return stored;
	}
	const DataFileHeader header = DataFileHeader::read(stored);
	const uint32 total = (uint32)header.totalSizeHigh << 16 | header.totalSizeLow;
	const bool keepHeader = !(sizeWord & kNoHeaderBit);
	if (keepHeader && total < DataFileHeader::kSize) {
		warning("File %d: packed file too short (%d bytes stored, %d unpacked)", fileNr, (int)size, (int)total);
		return stored;
	}
	const byte *stream = stored + DataFileHeader::kSize;
	const uint32 streamSize = size - DataFileHeader::kSize;
	// Only a signed stream unpacks: the total (up to 16 MB) is not
	// allocated for a file that only says it is packed.
	if (!RncDecoder::isPacked(stream, streamSize)) {
		debug(3, "UnpackM1 returned: %d", 0);
		return stored;
	}
	byte *output = new byte[total + kSpareBytes];
	memset(output, 0, total + kSpareBytes);
	int32 result;
	if (keepHeader) {
		memcpy(output, stored, DataFileHeader::kSize);
		result = _decoder.unpackM1(stream, streamSize, output + DataFileHeader::kSize, total - DataFileHeader::kSize);
	} else {
		result = _decoder.unpackM1(stream, streamSize, output, total);
	}
	if (result == RncDecoder::kNotPacked) {
		debug(3, "UnpackM1 returned: %d", 0);
		delete[] output;
		return stored;
	}
	// The failure codes too are counted behind the header.
	if (keepHeader)
		result += DataFileHeader::kSize;
	debug(3, "UnpackM1 returned: %d", result);
	if (result != (int32)total)
		debug(1, "ERROR: File %d: invalid decomp size! (was: %d, should be: %d)", fileNr, result, (int)total);
	_lastFileSize = total;
	delete[] stored;
	return output;
}

bool Disk::isResident(uint32 fileNr) const {
	for (uint i = 0; i < kListSize && _residentList[i]; i++) {
		if (_residentList[i] == fileNr)
			return true;
	}
	return false;
}

void Disk::freeItem(uint32 fileNr) {
	const uint32 slot = itemSlot(fileNr);
	if (slot < kItemSlots) {
		delete[] SkyEngine::_items[slot];
		SkyEngine::_items[slot] = 0;
		SkyEngine::_itemSizes[slot] = 0;
	}
}

// The list keeps one place for its terminator, and the item list has
// kItemSlots places: a room that asks for more is refused there.
void Disk::appendResident(uint32 fileNr, bool warnWhenMissing, uint32 loadNr) {
	if (!loadNr)
		loadNr = fileNr;
	if (itemSlot(fileNr) >= kItemSlots) {
		warning("File %d cannot be kept resident: the item list has %d slots", (int)fileNr, kItemSlots);
		return;
	}
	uint i = 0;
	while (i < kListSize && _residentList[i])
		i++;
	if (i >= kListSize - 1) {
		warning("File %d cannot be kept resident: %d files already are", (int)fileNr, kListSize - 1);
		return;
	}
	_residentList[i] = fileNr;
	_residentList[i + 1] = 0;
	freeItem(fileNr);
	byte *data = loadFile((uint16)loadNr);
	SkyEngine::_items[itemSlot(fileNr)] = data;
	SkyEngine::_itemSizes[itemSlot(fileNr)] = data ? _lastFileSize : 0;
	if (!data && warnWhenMissing)
		warning("fnCacheFiles: Disk::loadFile() returned NULL for file %d", (int)fileNr);
}

void Disk::fnCacheFiles() {
	uint kept = 0;
	for (uint i = 0; i < kListSize && _residentList[i]; i++) {
		const uint32 file = _residentList[i];
		bool pending = false;
		for (uint j = 0; j < kListSize && _pendingList[j]; j++) {
			if ((_pendingList[j] & 0x7FFF) == file) {
				pending = true;
				break;
			}
		}
		if (pending)
			_residentList[kept++] = file;
		else
			freeItem(file);
	}
	for (uint i = kept; i < kListSize; i++)
		_residentList[i] = 0;

	for (uint i = 0; i < kListSize && _pendingList[i]; i++) {
		const uint32 file = _pendingList[i] & 0x7FFF;
		if (itemSlot(file) == 0x7FF || isResident(file))
			continue;
		appendResident(file, true);
	}
	_pendingList[0] = 0;
}

void Disk::cacheChipFiles(const uint16 *list) {
	// Without a list nothing is added, but the files asked for before are
	// still loaded.
	static const uint16 kNoFiles[] = { 0 };
	if (!list)
		list = kNoFiles;
	uint at = 0;
	while (at < kListSize && _pendingList[at])
		at++;
	for (uint i = 0; list[i]; i++) {
		if (at >= kListSize - 1) {
			warning("cacheChipFiles: more than %d files asked for; the rest are not loaded", kListSize - 1);
			break;
		}
		_pendingList[at++] = list[i] & 0x7FFF;
	}
	if (at < kListSize)
		_pendingList[at] = 0;
	fnCacheFiles();
}

void Disk::cacheFastFiles(const uint16 *list) {
	if (!list)
		return;
	uint at = 0;
	for (; list[at] && at < kListSize - 1; at++)
		_pendingList[at] = list[at] & 0x7FFF;
	if (list[at])
		warning("cacheFastFiles: more than %d files asked for; the rest are not loaded", kListSize - 1);
	_pendingList[at] = 0;
}

void Disk::flushCaches() {
	for (uint i = 0; i < kListSize && _residentList[i]; i++)
		freeItem(_residentList[i]);
	memset(_residentList, 0, sizeof(_residentList));
}

void Disk::loadOneFile(uint16 fileNr) {
	if (isResident(fileNr))
		return;
	// Listed by its low 15 bits, as the cache lists keep files, but loaded
	// by its whole number.
	appendResident(fileNr & 0x7FFF, false, fileNr);
}

void Disk::reloadResident(const uint32 *list) {
	flushCaches();
	// Each number is listed as saved and its file loaded by the low 15 bits.
	for (uint i = 0; list && list[i] && i < kListSize - 1; i++)
		appendResident(list[i], false, list[i] & 0x7FFF);
}

} // End of namespace Sky
