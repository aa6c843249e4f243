#include "engines/agos/agos.h"

#include "common/array.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "gui/message.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

const uint32 kNoSavedItem = 0xFFFFFFFF;
const uint kElvira1CaptionSize = 8;
const uint32 kQuickSaveMessageMillis = 1500;

// The name of each game's saves, filled in with the slot.
struct SaveNamePattern {
	int gameType;
	const char *pattern;
};

const SaveNamePattern kSaveNames[] = {
	{ kGameTypeElvira1, "elvira1.%.3d" }, { kGameTypeElvira2, "elvira2.%.3d" }, { kGameTypeWaxworks, "waxworks.%.3d" },
	{ kGameTypeSimon1, "simon1.%.3d" }, { kGameTypeSimon2, "simon2.%.3d" }, { kGameTypeFeeble, "feeble.%.3d" }
};

// Bytes of the caption that start a save of each game.
uint captionSize(int gameType) {
	switch (gameType) {
	case kGameTypeFeeble:
		return 100;
	case kGameTypeSimon1:
	case kGameTypeSimon2:
		return 18;
	default:
		return kElvira1CaptionSize;
	}
}

// The subroutines Elvira 1 runs to bring its display back after a load.
const uint16 kElvira1AfterLoad[] = { 265, 129, 131 };

uint32 savedItem(uint number) {
	return number == 0 ? kNoSavedItem : number - 1;
}

// What a save says of one Elvira 1 item, read before anything changes.
struct SavedItem {
	uint16 parent;
	int16 state;
	uint16 classBits;
	uint16 containerSize, weight;
	uint32 score;
	int16 value2, size, playerWeight, carryFactor;
	int16 flags[kUserFlagCount];
	uint16 flagItem;
};

} // End of anonymous namespace

Common::String AGOSEngine::saveFileName(uint slot) const {
	char name[32];
	if (getGameType() == kGameTypePuzzlePack) {
		snprintf(name, sizeof(name), "%s", getGameId() == kGameIdDimp ? "dimp.sav" : "swampy.sav");
		return name;
	}
	for (const SaveNamePattern &p : kSaveNames) {
		if (p.gameType == getGameType())
			snprintf(name, sizeof(name), p.pattern, slot);
	}
	return name;
}

bool AGOSEngine::saveGame(uint slot, const char *caption) {
	if (getGameType() != kGameTypeElvira1) {
		warning("saveGame: the saves of this game are not in place yet");
		return false;
	}
	_lockWord |= kLockSaving;
	const Common::String name = saveFileName(slot);
	Common::OutSaveFile *f = _saveFileManager ? _saveFileManager->openForSaving(name.c_str()) : nullptr;
	if (!f) {
		warning("saveGame: Failed to save slot %d", slot);
		_lockWord &= ~kLockSaving;
		return false;
	}
	char field[100];
	memset(field, 0, sizeof(field));
	strncpy(field, caption, sizeof(field) - 1);
	f->write(field, captionSize(getGameType()));
	f->writeUint32BE(_itemArrayInited - 1);
	f->writeUint32BE(0xFFFFFFFF);
	f->writeUint32BE(0);
	f->writeUint32BE(0);
	uint32 events = 0;
	for (TimeEvent *te = _timeEventList; te; te = te->next)
		events++;
	f->writeUint32BE(events);
	for (TimeEvent *te = _timeEventList; te; te = te->next) {
		f->writeUint32BE(te->time + _stoppedClockTotal);
		f->writeUint16BE(te->subroutineId);
	}
	for (uint i = 1; i < _itemArrayInited; i++) {
		Item *item = _itemArray[i];
		if (!item) {
			f->writeUint32BE(kNoSavedItem);
			f->writeUint16BE(0);
			f->writeUint16BE(0);
			continue;
		}
		f->writeUint32BE(savedItem(item->parent));
		f->writeUint16BE((uint16)item->state);
		f->writeUint16BE(item->classBits);
		if (ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType))) {
			f->writeUint16BE(o->containerSize);
			f->writeUint16BE(o->weight);
		}
		if (PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(item, kPlayerType))) {
			f->writeUint32BE(p->score);
			f->writeUint16BE((uint16)p->value2);
			f->writeUint16BE((uint16)p->size);
			f->writeUint16BE((uint16)p->weight);
			f->writeUint16BE((uint16)p->carryFactor);
		}
		if (UserFlagProperty *u = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType))) {
			for (int16 flag : u->flagValues)
				f->writeUint16BE((uint16)flag);
			f->writeUint32BE(savedItem(u->flagItem));
		}
	}
	for (int i = 0; i < _numVars; i++)
		f->writeUint16BE((uint16)readVariable(i));
	f->finalize();
	const bool ok = !f->ioFailed();
	delete f;
	if (!ok)
		warning("saveGame: Failed to save slot %d", slot);
	_lockWord &= ~kLockSaving;
	return ok;
}

bool AGOSEngine::loadGame(const char *name, bool restartMode) {
	if (getGameType() != kGameTypeElvira1) {
		warning("loadGame: the saves of this game are not in place yet");
		return false;
	}
	_lockWord |= kLockSaving;
	Common::SeekableReadStream *f = nullptr;
	if (restartMode) {
		Common::File *file = new Common::File();
		if (file->open(name))
			f = file;
		else
			delete file;
	} else if (_saveFileManager) {
		f = _saveFileManager->openForLoading(name);
	}
	if (!f) {
		warning("loadGame: Failed to load %s", name);
		_lockWord &= ~kLockSaving;
		return false;
	}
	const bool ok = readSave(*f, restartMode);
	delete f;
	_lockWord &= ~kLockSaving;
	return ok;
}

bool AGOSEngine::readSave(Common::SeekableReadStream &f, bool restartMode) {
	if (!restartMode)
		f.seek(captionSize(getGameType()), SEEK_CUR);
	const uint32 count = f.readUint32BE();
	const uint32 marker = f.readUint32BE();
	f.readUint32BE();
	f.readUint32BE();
	if (f.ioFailed() || marker != 0xFFFFFFFF || count != _itemArrayInited - 1)
		return false;

	// Everything is read and checked before the game changes: a damaged
	// save fails whole and the game goes on as it was.
	const uint32 eventCount = f.readUint32BE();
	if (f.ioFailed() || eventCount > (f.size() - f.pos()) / 6) {
		warning("loadGame: the save holds more time events than it can");
		return false;
	}
	Common::Array<uint32> eventTimes;
	Common::Array<uint16> eventIds;
	for (uint32 i = 0; i < eventCount; i++) {
		eventTimes.push_back(f.readUint32BE());
		eventIds.push_back(f.readUint16BE());
	}
	Common::Array<SavedItem> items;
	for (uint i = 1; i < _itemArrayInited; i++) {
		SavedItem s;
		memset(&s, 0, sizeof(s));
		Item *item = _itemArray[i];
		const uint32 parent = f.readUint32BE();
		s.parent = parent == kNoSavedItem ? 0 : (uint16)(parent + 1);
		if (parent != kNoSavedItem && parent + 1 >= _itemArraySize) {
			warning("loadGame: item %d lies in item %u, which does not exist", i, parent + 1);
			return false;
		}
		s.state = (int16)f.readUint16BE();
		s.classBits = f.readUint16BE();
		if (item && findProperty(item, kObjectType)) {
			s.containerSize = f.readUint16BE();
			s.weight = f.readUint16BE();
		}
		if (item && findProperty(item, kPlayerType)) {
			s.score = f.readUint32BE();
			s.value2 = (int16)f.readUint16BE();
			s.size = (int16)f.readUint16BE();
			s.playerWeight = (int16)f.readUint16BE();
			s.carryFactor = (int16)f.readUint16BE();
		}
		if (item && findProperty(item, kUserFlagType)) {
			for (int16 &flag : s.flags)
				flag = (int16)f.readUint16BE();
			const uint32 flagItem = f.readUint32BE();
			s.flagItem = flagItem == kNoSavedItem ? 0 : (uint16)(flagItem + 1);
		}
		items.push_back(s);
	}
	Common::Array<uint16> variables;
	for (int i = 0; i < _numVars; i++)
		variables.push_back(f.readUint16BE());
	if (f.ioFailed()) {
		warning("loadGame: the save ends too soon");
		return false;
	}
	// Every chain of parents must end: no item may lie inside itself.
	for (uint i = 1; i < _itemArrayInited; i++) {
		if (!_itemArray[i])
			continue;
		uint steps = 0;
		for (uint at = items[i - 1].parent; at != 0; at = items[at - 1].parent) {
			if (!_itemArray[at] || ++steps >= _itemArrayInited) {
				warning("loadGame: item %d lies inside itself or in an item that does not exist", i);
				return false;
			}
			// Rooms loaded later keep their own links.
			if (at >= _itemArrayInited)
				break;
		}
	}

	_noInventoryRefresh = true;
	killAllTimeEvents();
	const uint32 now = currentSeconds();
	for (uint i = 0; i < eventTimes.size(); i++) {
		// Due times come back as due times: an event already overdue runs
		// at once.
		const uint32 timeout = eventTimes[i] > now ? eventTimes[i] - now : 0;
		addTimeEvent((uint16)MIN<uint32>(timeout, 0xFFFF), eventIds[i]);
	}
	for (uint i = 1; i < _itemArrayInited; i++) {
		Item *item = _itemArray[i];
		if (!item)
			continue;
		const SavedItem &s = items[i - 1];
		setItemParent(item, derefItem(s.parent));
		item->state = s.state;
		item->classBits = s.classBits;
		if (ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType))) {
			o->containerSize = s.containerSize;
			o->weight = s.weight;
		}
		if (PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(item, kPlayerType))) {
			p->score = s.score;
			p->value2 = s.value2;
			p->size = s.size;
			p->weight = s.playerWeight;
			p->carryFactor = s.carryFactor;
		}
		if (UserFlagProperty *u = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType))) {
			memcpy(u->flagValues, s.flags, sizeof(u->flagValues));
			u->flagItem = s.flagItem;
		}
	}
	for (int i = 0; i < _numVars; i++)
		writeVariable(i, variables[i]);
	_noInventoryRefresh = false;
	return true;
}

void AGOSEngine::runQuickSaveLoad() {
	const Common::String name = saveFileName(_quickSlot);
	if (_quickRequest == kQuickSave) {
		if (saveGame(_quickSlot, _quickSaveName.c_str())) {
			GUI::TimedMessageDialog dialog(Common::String("Successfully saved game state in file:\n\n") + name, kQuickSaveMessageMillis);
			dialog.runModal();
		} else {
			GUI::MessageDialog dialog(Common::String("Failed to save game state to file:\n\n") + name, "OK");
			dialog.runModal();
		}
	} else if (_quickRequest == kQuickLoad) {
		if (!loadGame(name.c_str(), false)) {
			GUI::MessageDialog dialog(Common::String("Failed to load game state to file:\n\n") + name, "OK");
			dialog.runModal();
		} else if (getGameType() == kGameTypeElvira1) {
			for (uint16 id : kElvira1AfterLoad) {
				if (Subroutine *sub = getSubroutineByID(id))
					runSubroutine(sub);
			}
		}
	}
	_quickRequest = 0;
}

} // End of namespace AGOS
