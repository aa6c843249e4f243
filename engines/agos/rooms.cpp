/*
 * Finds where a room's exits lead, changes their states and moves an item through them. Plain
 * rooms pack two state bits per direction beside a compact list of targets, super rooms hold one
 * such word per grid cell, and Elvira 1 stores per direction a target that is a room or a door.
 * moveDirection picks among these by game type and by the properties of the item's parent. From
 * Waxworks on, it first has loadRoomItems read a target room that is not in memory yet.
 */
#include "engines/agos/agos.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"

#include <string.h>

namespace AGOS {

namespace {

// The table is its own inverse, pairing 0 with 2, 1 with 3 and 4 with 5, so taking the opposite
// twice gives the direction back.
const int kOppositeDirections[kDirectionCount] = { 2, 3, 0, 1, 5, 4 };

// Exit states and door states count differently: 1 is open for an exit but closed for a door, so
// the two must not be mixed.
enum { kExitOpen = 1, kDoorOpen = 0, kDoorClosed = 1 };

} // End of anonymous namespace

int AGOSEngine::oppositeDirection(int d) {
	return d >= 0 && d < kDirectionCount ? kOppositeDirections[d] : 0;
}

uint AGOSEngine::exitStateOf(Item *item, int d) const {
	RoomProperty *r = static_cast<RoomProperty *>(findProperty(item, kRoomType));
	if (!r || d < 0 || d >= kDirectionCount)
		return 0;
	return (r->exitStates >> (2 * d)) & 3;
}

// Where direction d stands in the compact list: one entry per direction
// whose state is not 0. Past the entries loaded there is none (-1).
static int exitPosition(const RoomProperty *r, int d) {
	// Counting starts at d and drops one for each lower direction in state 0. With states 1, 0, 1
	// for directions 0 to 2, direction 2 stands at 2 - 1 = 1. The state of d itself is not looked
	// at, so a caller has to test it separately.
	int k = d;
	for (int i = 0; i < d; i++) {
		if (((r->exitStates >> (2 * i)) & 3) == 0)
			k--;
	}
	return k < r->exitCount ? k : -1;
}

uint AGOSEngine::exitTargetOf(Item *item, int d) const {
	RoomProperty *r = static_cast<RoomProperty *>(findProperty(item, kRoomType));
	if (!r || d < 0 || d >= kDirectionCount)
		return 0;
	const int k = exitPosition(r, d);
	return k < 0 ? 0 : r->exits[k];
}

void AGOSEngine::putExitState(RoomProperty *r, int d, uint state) {
	// For d = 2 and state 1 the mask is 3 << 4 = 0x30: those two bits are cleared and 0x10 is put
	// in, while the other directions keep theirs.
	r->exitStates = (uint16)((r->exitStates & ~(3 << (2 * d))) | ((state & 3) << (2 * d)));
}

void AGOSEngine::setExitStateBothSides(Item *item, int d, uint state) {
	RoomProperty *r = static_cast<RoomProperty *>(findProperty(item, kRoomType));
	if (!r || d < 0 || d >= kDirectionCount)
		return;
	const int k = exitPosition(r, d);
	putExitState(r, d, state);
	Item *other = k < 0 ? nullptr : derefItem(r->exits[k]);
	RoomProperty *o = static_cast<RoomProperty *>(findProperty(other, kRoomType));
	if (!o)
		return;
	// The far side follows only if its exit in the opposite direction leads back to this room;
	// otherwise it keeps its own state.
	const int back = oppositeDirection(d);
	const int j = exitPosition(o, back);
	if (j >= 0 && derefItem(o->exits[j]) == item)
		putExitState(o, back, state);
}

uint AGOSEngine::gridExitStateOf(Item *item, int n, int d) const {
	SuperRoomProperty *g = static_cast<SuperRoomProperty *>(findProperty(item, kSuperRoomType));
	if (!g || getGameType() != kGameTypeElvira2 || n < 1 || (uint32)n > g->exitCount || d < 0 || d >= kDirectionCount)
		return 0;
	return (g->exits[n - 1] >> (2 * d)) & 3;
}

void AGOSEngine::setGridExitOneSide(Item *item, int n, int d, uint state) {
	SuperRoomProperty *g = static_cast<SuperRoomProperty *>(findProperty(item, kSuperRoomType));
	if (!g || getGameType() != kGameTypeElvira2 || n < 1 || (uint32)n > g->exitCount || d < 0 || d >= kDirectionCount)
		return;
	uint16 &word = g->exits[n - 1];
	word = (uint16)((word & ~(3 << (2 * d))) | ((state & 3) << (2 * d)));
}

void AGOSEngine::setGridExitBothSides(Item *item, int n, int d, uint state) {
	SuperRoomProperty *g = static_cast<SuperRoomProperty *>(findProperty(item, kSuperRoomType));
	if (!g || getGameType() != kGameTypeElvira2 || g->gridWidth == 0 || g->gridHeight == 0)
		return;
	const int w = g->gridWidth, h = g->gridHeight, p = w * h;
	int neighbour;
	bool allowed;
	switch (d) {
	case 0:
		allowed = (n % p) / w != 0;
		neighbour = n - w;
		break;
	case 1:
		// In a grid 3 cells wide, cells 3 and 6 end their rows and give 0 here, since n + 1 would
		// already lie in the next row.
		allowed = (n % p) % w != 0;
		neighbour = n + 1;
		break;
	case 2:
		allowed = (n % p) / w != h - 1;
		neighbour = n + w;
		break;
	case 3:
		allowed = (n % p) % w != 1;
		neighbour = n - 1;
		break;
	case 4:
		allowed = n >= p;
		neighbour = n - p;
		break;
	case 5:
		allowed = n <= (g->gridDepth - 1) * p;
		neighbour = n + p;
		break;
	default:
		return;
	}
	// A neighbour outside the grid has no side to write.
	if (!allowed || neighbour < 1 || (uint32)neighbour > g->exitCount)
		return;
	setGridExitOneSide(item, n, d, state);
	setGridExitOneSide(item, neighbour, oppositeDirection(d), state);
}

Item *AGOSEngine::getDoorOfExit(Item *room, int d) {
	GenExitProperty *g = static_cast<GenExitProperty *>(findProperty(room, kGenExitType));
	if (!g || d < 0 || d >= kDirectionCount)
		return nullptr;
	Item *target = derefItem(g->targets[d]);
	return target && !hasRoomProperty(target) ? target : nullptr;
}

Item *AGOSEngine::getRoomBehindExit(Item *room, int d) {
	GenExitProperty *g = static_cast<GenExitProperty *>(findProperty(room, kGenExitType));
	if (!g || d < 0 || d >= kDirectionCount)
		return nullptr;
	Item *target = derefItem(g->targets[d]);
	if (!target)
		return nullptr;
	if (hasRoomProperty(target))
		return target;
	// A door item lies in the room it leads to, so the parent of an open door is the destination;
	// any other door state gives no room.
	return target->state == kDoorOpen ? derefItem(target->parent) : nullptr;
}

void AGOSEngine::moveDirection(Item *item, int d) {
	Item *room = item ? derefItem(item->parent) : nullptr;
	if (!room)
		return;
	if (getGameType() == kGameTypeElvira1) {
		if (Item *destination = getRoomBehindExit(room, d)) {
			if (checkPlacement(item, destination) == 0)
				setItemParent(item, destination);
		} else if (Item *door = getDoorOfExit(room, d)) {
			printMessageFormat(door->state == kDoorClosed ? "%s is closed.\n" : "%s is locked.\n", (const char *)fetchString(door->nameText));
		} else {
			printMessageFormat("You can't go that way.\n");
		}
		return;
	}
	if (getGameType() == kGameTypeElvira2) {
		if (SuperRoomProperty *g = static_cast<SuperRoomProperty *>(findProperty(room, kSuperRoomType))) {
			if (gridExitStateOf(room, _superRoomIndex, d) != kExitOpen)
				return;
			const int w = g->gridWidth, p = g->gridWidth * g->gridHeight;
			const int steps[kDirectionCount] = { -w, 1, w, -1, -p, p };
			if (d >= 0 && d < kDirectionCount)
				_superRoomIndex = (int16)(_superRoomIndex + steps[d]);
			return;
		}
	}
	uint destination = exitTargetOf(room, d);
	// The comparison relies on the order of the game type constants. A target number with no item
	// behind it stands for a room that has not been read yet.
	if (getGameType() >= kGameTypeWaxworks && destination && !derefItem(destination)) {
		loadRoomItems(destination);
		destination = exitTargetOf(room, d);
	}
	Item *to = derefItem(destination);
	if (!to || exitStateOf(room, d) != kExitOpen || checkPlacement(item, to) != 0)
		return;
	setItemParent(item, to);
}

bool AGOSEngine::loadRoomItems(uint itemNumber) {
	// List numbers lie 2 below item numbers: item 52 is looked up as 50, falls in a range such as
	// 40 to 60, and the record numbered 50 in the file goes to slot 52.
	const uint id = itemNumber - 2;
	uint32 pos = 0;
	// An entry is a zero-ended name, then pairs of first and last number, then a zero word; an
	// empty name ends the list.
	while (_roomListData && pos < _roomListSize && _roomListData[pos]) {
		const byte *nameEnd = (const byte *)memchr(_roomListData + pos, 0, _roomListSize - pos);
		if (!nameEnd)
			break;
		const char *name = (const char *)_roomListData + pos;
		pos = (uint32)(nameEnd - _roomListData) + 1;
		for (; pos + 2 <= _roomListSize && READ_BE_UINT16(_roomListData + pos) != 0; pos += 4) {
			if (pos + 4 > _roomListSize)
				break;
			if (READ_BE_UINT16(_roomListData + pos) > id || id > READ_BE_UINT16(_roomListData + pos + 2))
				continue;
			// The list is the game's data: its names stay in the game's folders.
			if (!Common::isNameInsideFolder(name))
				error("loadRoomItems: '%s' names a file outside the game's folders", name);
			Common::File f;
			if (!f.open(name))
				error("loadRoomItems: Can't load rooms file '%s'", name);
			for (;;) {
				const uint item = f.readUint16BE() + 2u;
				if (f.ioFailed() || item == 2)
					break;
				if (item >= _itemArraySize || _itemArray[item]) {
					warning("loadRoomItems: item %d of '%s' cannot be placed", item, name);
					break;
				}
				if (!allocateItem(kItemSize))
					failOnFault();
				_itemArray[item] = new Item();
				if (!readItemRecord(f, _itemArray[item]))
					failOnFault();
			}
			// The file's items link to each other and to the rooms already
			// there; the tree operations trust those links as they trust
			// the database's.
			if (!checkItemTree())
				error("loadRoomItems: '%s' breaks the item tree: %s", name, _dataFault.c_str());
			return true;
		}
		pos += 2;
	}
	debug(1, "loadRoomItems: didn't find %d", id);
	return false;
}

} // End of namespace AGOS
