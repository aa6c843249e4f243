#include "engines/agos/agos.h"

#include "common/util.h"

#include <assert.h>
#include <stdlib.h>
#include <string.h>

namespace AGOS {

namespace {

// A rejected block tries again past the obstacle; more tries than there are
// zones and sprites to step over mean every place is taken.
const int kMaxPlacementTries = 2 * (kZoneCount + kVgaSpriteCount) + 2;

bool overlaps(const byte *start, const byte *end, const byte *blockStart, const byte *blockEnd) {
	return start && start < blockEnd && blockStart < end;
}

} // End of anonymous namespace

// Zeroed by the system: a heap of megabytes costs nothing until the zones
// reach its pages, and most runs never fill it.
void AGOSEngine::allocateVgaHeap() {
	_vgaHeap = (byte *)calloc(_vgaHeapSize, 1);
	if (!_vgaHeap)
		error("Out of memory for the VGA heap (%u bytes)", _vgaHeapSize);
	_vgaHeapNext = _vgaHeapWrapPoint = _vgaHeapUnlockPoint = _vgaHeap;
	_vgaHeapEnd = _vgaHeap + _vgaHeapSize;
}

void AGOSEngine::setVgaHeapSize(uint32 size) {
	assert(_vgaHeapNext == _vgaHeap && _vgaHeapWrapPoint == _vgaHeap);
	free(_vgaHeap);
	_vgaHeapSize = size;
	allocateVgaHeap();
}

void AGOSEngine::unfreezeAllZones() {
	_vgaHeapUnlockPoint = _vgaHeapNext = _vgaHeapWrapPoint = _vgaHeap;
}

void AGOSEngine::freezeBottom() {
	_vgaHeapUnlockPoint = _vgaHeapWrapPoint = _vgaHeapNext;
}

void AGOSEngine::loadZone(uint zoneNum) {
	if (zoneNum >= kZoneCount)
		error("Assertion failed %s (%s, %d)", "(uint)(zoneNum) < ARRAYSIZE(_vgaBufferPointers)", __FILE__, __LINE__);
	VgaZone &zone = _vgaBufferPointers[zoneNum];
	if (zone.vgaFile1)
		return;
	loadVGAVideoFile(zoneNum, 2);
	zone.vgaFile2 = _newBlockStart;
	zone.vgaFile2End = _newBlockEnd;
	if (zoneNum == 2 || zoneNum == 3)
		memset(_renderedText[zoneNum - 2], 0, sizeof(_renderedText[0]));
	loadVGAVideoFile(zoneNum, 1);
	zone.vgaFile1 = _newBlockStart;
	zone.vgaFile1End = _newBlockEnd;
	zone.sfxFile = zone.sfxFileEnd = nullptr;
	if (!(getFeatures() & kFeatureZlibCompressed) && loadVGASoundFile(zoneNum, 3)) {
		zone.sfxFile = _newBlockStart;
		zone.sfxFileEnd = _newBlockEnd;
	}
}

// A protected zone's files must survive the block. Every game tests the
// whole of each file, so that no block can overwrite the tail of a script
// that still runs, and moves on past the end of the file in the way.
void AGOSEngine::checkZoneConflict(uint zoneNum) {
	if (zoneNum >= kZoneCount)
		return;
	const VgaZone &zone = _vgaBufferPointers[zoneNum];
	const bool feeble = getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack;
	const byte *const starts[3] = { zone.vgaFile1, zone.vgaFile2, feeble ? zone.sfxFile : nullptr };
	const byte *const ends[3] = { zone.vgaFile1End, zone.vgaFile2End, zone.sfxFileEnd };
	for (int i = 0; i < 3; i++) {
		if (overlaps(starts[i], ends[i], _newBlockStart, _newBlockEnd)) {
			_vgaHeapNext = const_cast<byte *>(ends[i]);
			_newBlockRejected = true;
			return;
		}
	}
}

void AGOSEngine::checkNoOverWrite() {
	if (_keepZone != 0xFFFF)
		checkZoneConflict(_keepZone);
}

void AGOSEngine::checkAnims(uint zoneNum) {
	checkZoneConflict(zoneNum);
}

void AGOSEngine::checkZonePtrs() {
	const bool feeble = getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack;
	for (VgaZone &zone : _vgaBufferPointers) {
		const bool hit = overlaps(zone.vgaFile1, zone.vgaFile1End, _newBlockStart, _newBlockEnd) ||
			overlaps(zone.vgaFile2, zone.vgaFile2End, _newBlockStart, _newBlockEnd) ||
			(feeble && overlaps(zone.sfxFile, zone.sfxFileEnd, _newBlockStart, _newBlockEnd));
		if (!hit)
			continue;
		// The earlier games keep the effects of an evicted zone.
		zone.vgaFile1 = zone.vgaFile1End = zone.vgaFile2 = zone.vgaFile2End = nullptr;
		if (feeble)
			zone.sfxFile = zone.sfxFileEnd = nullptr;
	}
}

byte *AGOSEngine::allocateBlock(uint32 size) {
	if (size >= (uint32)(_vgaHeapEnd - _vgaHeapWrapPoint))
		error("allocateBlock: a block of %u bytes cannot fit the VGA heap", size);
	const bool feeble = getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack;
	for (int tries = 0;; tries++) {
		if (tries == kMaxPlacementTries)
			error("allocateBlock: no room for a block of %u bytes in the VGA heap", size);
		if (size >= (uint32)(_vgaHeapEnd - _vgaHeapNext))
			_vgaHeapNext = _vgaHeapWrapPoint;
		_newBlockStart = _vgaHeapNext;
		_newBlockEnd = _vgaHeapNext + size;
		_newBlockRejected = false;
		checkNoOverWrite();
		if (!_newBlockRejected && (feeble || !(_lockWord & kLockWindowImage))) {
			for (const VgaSprite &sprite : _vgaSprites) {
				if (sprite.id == 0 || _newBlockRejected)
					break;
				checkAnims(sprite.zoneNum);
			}
		}
		if (!_newBlockRejected)
			break;
	}
	checkZonePtrs();
	_vgaHeapNext = _newBlockEnd;
	return _newBlockStart;
}

} // End of namespace AGOS
