/*
 * Cycles palette colours by rewriting chosen palette entries in timed steps. loadPalAnim parses
 * the entries, cycleStart queues the first one-shot event, and each cycleStep applies colours and
 * queues its successor, so the chain runs until a step finds nothing loaded. _loaded controls
 * this: it is set after the whole resource has parsed, and freePalAnim clears it.
 */
#include "engines/saga/palanim.h"

#include "common/debug.h"
#include "engines/saga/events.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"

#include <string.h>

namespace Saga {

namespace {

enum {
	kPalAnimHeaderSize = 2,
	kPalAnimEntryHeaderSize = 4,
	kColorBytes = 3
};

} // End of anonymous namespace

PalAnim::PalAnim(SagaEngine *vm) : _vm(vm), _loaded(false) {
	memset(_workPalette, 0, sizeof(_workPalette));
}

PalAnim::~PalAnim() {
	freePalAnim();
}

int PalAnim::loadPalAnim(const byte *resdata, size_t resdataLength) {
	if (_loaded)
		freePalAnim();
	if (!resdata || resdataLength == 0)
		return -1;
	// Reports success but leaves _loaded false, so cycleStart returns -1 and queues nothing.
	if (_vm->getGameType() == kGameTypeSecond)
		return 0;

	MemoryReadStreamEndian readS(resdata, (uint32)resdataLength, _vm->isBigEndian());
	if (resdataLength < kPalAnimHeaderSize) {
		warning("PalAnim::loadPalAnim(): Resource too short");
		return -1;
	}
	const uint16 entryCount = readS.readUint16();
	debug(3, "PalAnim::loadPalAnim(): Loading %d PALANIM entries.", entryCount);
	// Every entry takes at least its two counts: the count cannot claim more
	// entries than the resource holds.
	if ((size_t)entryCount * kPalAnimEntryHeaderSize > resdataLength - kPalAnimHeaderSize) {
		warning("PalAnim::loadPalAnim(): %d entries do not fit the resource", entryCount);
		return -1;
	}
	for (uint16 i = 0; i < entryCount; i++) {
		PalanimEntry entry;
		if (readS.pos() + kPalAnimEntryHeaderSize > resdataLength) {
			warning("PalAnim::loadPalAnim(): Entry %d is cut short", i);
			// freePalAnim does nothing while _loaded is false, so the entries parsed so far have
			// to be dropped here, or a later load would append to them.
			_entries.clear();
			return -1;
		}
		const uint16 colorCount = readS.readUint16();
		const uint16 palCount = readS.readUint16();
		debug(2, "PalAnim::loadPalAnim(): Entry %d: Loading %d palette indices.\n", i, palCount);
		debug(2, "PalAnim::loadPalAnim(): Entry %d: Loading %d SAGA_COLOR structures.", i, colorCount);
		// An index takes one byte and a colour three: 4 indices and 5 colours need 19 bytes after
		// the two counts.
		if (readS.pos() + palCount + (size_t)colorCount * kColorBytes > resdataLength) {
			warning("PalAnim::loadPalAnim(): Entry %d is cut short", i);
			_entries.clear();
			return -1;
		}
		// Indices without a colour to take would have nothing to show.
		if (colorCount == 0 && palCount != 0)
			warning("PalAnim::loadPalAnim(): Entry %d has no colours; it stays as it is", i);

		for (uint16 j = 0; j < palCount; j++)
			entry.palIndex.push_back(readS.readByte());
		for (uint16 j = 0; j < colorCount; j++) {
			PalEntry color;
			color.red = readS.readByte();
			color.green = readS.readByte();
			color.blue = readS.readByte();
			entry.colors.push_back(color);
		}
		_entries.push_back(entry);
	}

	_loaded = true;
	return 0;
}

void PalAnim::queueStep(int time) {
	Event event;
	event.type = kEvTOneshot;
	event.code = kPalAnimEvent;
	event.op = kEventCycleStep;
	event.time = time;
	_vm->_events->queueEvent(event);
}

int PalAnim::cycleStart() {
	if (!_loaded)
		return -1;
	queueStep(kPalAnimStepMillis);
	return 0;
}

int PalAnim::cycleStep(int vectortime) {
	if (!_loaded)
		return -1;

	// Starting from the current palette keeps the colours that no entry names.
	_vm->_gfx->getCurrentPal(_workPalette);
	for (PalanimEntry &entry : _entries) {
		const uint colorCount = entry.colors.size();
		// Also keeps the modulo below from dividing by zero.
		if (colorCount == 0)
			continue;
		for (uint i = 0; i < entry.palIndex.size(); i++) {
			// The colours shift one place per step and wrap: with 3 colours and cycle at 2, index
			// slots 0, 1 and 2 take colours 2, 0 and 1.
			const PalEntry &color = entry.colors[(entry.cycle + i) % colorCount];
			_workPalette[entry.palIndex[i]] = color;
		}
		entry.cycle++;
		if (entry.cycle == colorCount)
			entry.cycle = 0;
	}
	_vm->_gfx->setPalette(_workPalette);

	// Lateness is taken off the next wait so that it does not add up: a step 30 ms late passes
	// -30, and the next is queued for 70 ms.
	queueStep(vectortime + kPalAnimStepMillis);
	return 0;
}

int PalAnim::freePalAnim() {
	if (!_loaded)
		return -1;
	for (uint i = 0; i < _entries.size(); i++) {
		debug(2, "PalAnim::freePalAnim(): Entry %d: Freeing colors.", i);
		debug(2, "PalAnim::freePalAnim(): Entry %d: Freeing indices.", i);
	}
	debug(3, "PalAnim::freePalAnim(): Freeing entries.");
	_entries.clear();
	_loaded = false;
	return 0;
}

} // End of namespace Saga
