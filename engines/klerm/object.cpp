// Objects: the global owner, state and class tables, the inventory, the
// room's object records, their images and the queue of objects to draw.

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/object.h"
#include "engines/klerm/util.h"

#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Size and two-letter tag.
const int kSmallHeaderSize = 6;

// Where the fields of a version-5 code header (CDHD data) lie.
enum {
	// These are byte offsets. Position and size are single bytes in units of 8 pixels; the number
	// and the walk point are 16-bit little-endian words.
	kCdhdNumber = 0,
	kCdhdX = 2,
	kCdhdY = 3,
	kCdhdWidth = 4,
	kCdhdHeight = 5,
	kCdhdParentState = 6,
	kCdhdParent = 7,
	kCdhdWalkX = 8,
	kCdhdWalkY = 10,
	kCdhdFacing = 12,
	kCdhdSize = 13
};

// Holds for tagged image headers below version 7. Version 7 has the number at byte 4, and version
// 8 has the object's name instead.
const int kImhdNumber = 0;

// The image blocks of object states 0 to 16.
const uint32 kImageTags[17] = {
	MKTAG('I', 'M', '0', '0'), MKTAG('I', 'M', '0', '1'), MKTAG('I', 'M', '0', '2'), MKTAG('I', 'M', '0', '3'),
	MKTAG('I', 'M', '0', '4'), MKTAG('I', 'M', '0', '5'), MKTAG('I', 'M', '0', '6'), MKTAG('I', 'M', '0', '7'),
	MKTAG('I', 'M', '0', '8'), MKTAG('I', 'M', '0', '9'), MKTAG('I', 'M', '0', 'A'), MKTAG('I', 'M', '0', 'B'),
	MKTAG('I', 'M', '0', 'C'), MKTAG('I', 'M', '0', 'D'), MKTAG('I', 'M', '0', 'E'), MKTAG('I', 'M', '0', 'F'),
	MKTAG('I', 'M', '1', '0')};

// The simple direction of an object's facing as an angle.
const int kFacingAngles[4] = {270, 90, 180, 0};

// Strip renderer flags of an object's image.
const byte kDrawMaskOnAllPlanes = 2, kDrawAsObject = 8;

// The class by which two games mark objects whose first mask plane hides
// actors on every plane.
const struct MaskOnAllPlanes {
	byte gameId;
	int objectClass;
} kMasksOnAllPlanes[] = {{GID_SAMNMAX, 22}, {GID_FT, 31}};

// The small-header games keep the four highest classes in the bits of
// lower ones: the bit of class n is n - 1, of these the bit of the class
// they are stored as.
const struct SmallHeaderClass {
	int cls;
	int storedAs;
} kSmallHeaderClasses[] = {{29, 18}, {30, 19}, {31, 23}, {32, 24}};

} // End of anonymous namespace

// In a small-header game class 29 becomes 18, so asking for either reads the same bit. getClass
// and putClass both go through here and so agree on the bit.
int KlermEngine::storedClass(int cls) const {
	if (_game.features & GF_SMALL_HEADER) {
		for (const SmallHeaderClass &c : kSmallHeaderClasses) {
			if (c.cls == cls)
				return c.storedAs;
		}
	}
	return cls;
}

// The owner table decides where to look: an object the room owns is searched for among the local
// records, any other in the inventory alone. An object whose owner was changed without an
// inventory entry is therefore not found.
int KlermEngine::whereIsObject(int object) const {
	if (object < 1 || object >= _numGlobalObjects)
		return WIO_NOT_FOUND;
	if (_objectOwnerTable[object] == _ownerRoomValue) {
		// Record 0 is left out, since a parent or slot number of 0 means none. Searching from the
		// top makes the highest record win if a number stands twice.
		for (int i = _numLocalObjects - 1; i > 0; i--) {
			if (_objs[i].objectNumber == object)
				return _objs[i].flObjectIndex ? WIO_FLOBJECT : WIO_ROOM;
		}
		return WIO_NOT_FOUND;
	}
	for (int i = 0; i < _numInventory; i++) {
		if (_inventory[i] == object)
			return WIO_INVENTORY;
	}
	return WIO_NOT_FOUND;
}

// Unlike whereIsObject this does not ask for the owner, so it can find a record of an object that
// now belongs to an actor. It gives -1 for no record, and also while there is no record table.
int KlermEngine::getObjectIndex(int object) const {
	if (object < 1 || !_objs)
		return -1;
	for (int i = _numLocalObjects - 1; i > 0; i--) {
		if (_objs[i].objectNumber == object)
			return i;
	}
	return -1;
}

int KlermEngine::getOwner(int obj) const {
	checkRange(0, obj, _numGlobalObjects - 1, "object");
	return _objectOwnerTable[obj];
}

void KlermEngine::putOwner(int obj, int owner) {
	checkRange(0, obj, _numGlobalObjects - 1, "object");
	// The table keeps one byte for each object, so a larger owner would be cut short by the cast
	// below.
	checkRange(0, owner, 0xFF, "owner");
	_objectOwnerTable[obj] = (byte)owner;
}

int KlermEngine::getState(int obj) const {
	checkRange(0, obj, _numGlobalObjects - 1, "object");
	return _objectStateTable[obj];
}

void KlermEngine::putState(int obj, int state) {
	checkRange(0, obj, _numGlobalObjects - 1, "object");
	checkRange(0, state, 0xFF, "state");
	_objectStateTable[obj] = (byte)state;
}

int KlermEngine::getObjectRoom(int obj) const {
	checkRange(0, obj, _numGlobalObjects - 1, "object");
	// Games without a room table get 0 for every object.
	return _objectRoomTable ? _objectRoomTable[obj] : 0;
}

bool KlermEngine::getClass(int obj, int cls) const {
	checkRange(0, obj, _numGlobalObjects - 1, "object");
	// Bit 0x80 is dropped before the range test: 0x94 asks for class 20, which is kept in bit 19.
	cls &= 0x7F;
	checkRange(1, cls, 32, "class");
	cls = storedClass(cls);
	return (_classData[obj] & (1u << (cls - 1))) != 0;
}

void KlermEngine::putClass(int obj, int cls, bool set) {
	checkRange(0, obj, _numGlobalObjects - 1, "object");
	cls &= 0x7F;
	checkRange(1, cls, 32, "class");
	// The mapped number is also what the actor receives below: in a small-header game class 30
	// reaches applyObjectClass as 19.
	cls = storedClass(cls);
	if (set)
		_classData[obj] |= (1u << (cls - 1));
	else
		_classData[obj] &= ~(1u << (cls - 1));
	// Up to version 4 the classes of an actor's number steer the actor too.
	if (_game.version <= 4 && obj >= 1 && obj < _numActors)
		_actors[obj]->applyObjectClass(cls, set);
}

void KlermEngine::setOwnerOf(int obj, int owner) {
	// From version 6 on the inventory script learns which object changed.
	const int arg = _game.version >= 6 ? obj : 0;
	// Owner 0 gives up the object's data. clearOwnerOf has to run while the table still holds the
	// old owner, because it reads that to choose between floating copies and inventory.
	if (owner == 0) {
		clearOwnerOf(obj);
		// Inventory code that gives its own object away: no game is known to
		// do it, so it is reported.
		if (_currentScript != 0xFF && vm_slot[_currentScript].where == WIO_INVENTORY) {
			const ScriptSlot &ss = vm_slot[_currentScript];
			if (ss.number < _numInventory && _inventory[ss.number] == obj) {
				warning("setOwnerOf: odd case 1 (object %d); please report where this happened", obj);
				putOwner(obj, 0);
				runInventoryScript(arg);
				stopObjectCode();
				return;
			}
			if (ss.number == obj)
				warning("setOwnerOf: odd case 2 (object %d); please report where this happened", obj);
		}
	}
	// The table is changed first, so that the inventory script starts with the new owner in place.
	putOwner(obj, owner);
	runInventoryScript(arg);
}

void KlermEngine::clearOwnerOf(int obj) {
	// Scripts stop first, since the resources freed below hold the code they would be running.
	stopObjectScript(obj);
	if (getOwner(obj) == _ownerRoomValue) {
		// Only floating copies are released here. An object that is part of the room keeps its
		// record, as its code and image belong to the room's resource.
		for (int i = 1; i < _numLocalObjects; i++) {
			if (_objs[i].objectNumber == obj && _objs[i].flObjectIndex) {
				_res->nukeResource(rtFlObject, _objs[i].flObjectIndex);
				_objs[i].objectNumber = 0;
				_objs[i].flObjectIndex = 0;
			}
		}
		return;
	}
	for (int i = 0; i < _numInventory; i++) {
		if (_inventory[i] != obj)
			continue;
		_res->nukeResource(rtInventory, i);
		_inventory[i] = 0;
		// The items after it move up, their code with them.
		for (int j = 0; j < _numInventory - 1; j++) {
			// One pass closes one gap: 5, 0, 9 becomes 5, 9, 0. An inventory slot and its
			// rtInventory resource share an index, so both must move together.
			if (!_inventory[j] && _inventory[j + 1]) {
				_inventory[j] = _inventory[j + 1];
				_inventory[j + 1] = 0;
				// The block itself stays where it is and just changes slots. Clearing the old
				// address keeps two slots from holding the same block.
				_res->address[rtInventory][j] = _res->address[rtInventory][j + 1];
				_res->address[rtInventory][j + 1] = 0;
			}
		}
		break;
	}
}

// Takes the first empty slot. A full inventory ends in the error, so callers use the result
// without testing it.
int KlermEngine::findInventorySlot() const {
	for (int i = 0; i < _numInventory; i++) {
		if (_inventory[i] == 0)
			return i;
	}
	error("Inventory full, %d max items", _numInventory);
}

// The size stands in three forms: a 16-bit little-endian word at the start, a 32-bit one at the
// start, or a big-endian one after a four-letter tag. The old bundle is asked for first, so its
// 16-bit size holds when both flags are set.
uint32 KlermEngine::codeBlockSize(const byte *block) const {
	if (_game.features & GF_OLD_BUNDLE)
		return READ_LE_UINT16(block);
	if (_game.features & GF_SMALL_HEADER)
		return READ_LE_UINT32(block);
	return READ_BE_UINT32(block + 4);
}

// Works out how many bytes drawBitmap is given for an image.
uint32 KlermEngine::imageSizeInRoom(const byte *image) {
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	const uint32 size = room ? getResourceSize(rtRoom, _roomResource) : 0;
	// A floating object's image lies in a resource of its own, outside the room; for tagged images
	// the claimed size is then taken as it stands.
	const bool inRoom = room && image >= room && image < room + size;
	// The old bundle's images carry no size, the small-header ones a strip
	// table of their own: they may reach to the room's end.
	if (_game.features & (GF_OLD_BUNDLE | GF_SMALL_HEADER))
		return inRoom ? size - (image - room) : 0;
	// A block of the room that claims more than the room holds after it
	// ends with the room.
	const uint32 claimed = READ_BE_UINT32(image + 4);
	// With a room of 1000 bytes, an image at 900 that claims 300 gets 100.
	return inRoom ? MIN<uint32>(claimed, size - (uint32)(image - room)) : claimed;
}

// Searches the verb table that stands at a fixed place in an untagged code block. A zero verb ends
// the table, 0xFF takes any verb, and the first match wins. The result is 0 if nothing matches.
uint32 KlermEngine::findVerbHandlerOffsetOld(const byte *code, int entry) {
	uint32 table;
	if (_game.version == 0)
		table = 14;
	else if (_game.version <= 2)
		table = 15;
	else if ((_game.id == GID_LOOM && _game.platform == Common::kPlatformPCEngine) || (_game.features & GF_OLD_BUNDLE))
		table = 17;
	else
		table = 19;
	const uint32 size = codeBlockSize(code);
	if (_game.version <= 2) {
		// Entries here are two bytes, verb and offset, so a handler starts within the first 255
		// bytes of the block.
		for (uint32 p = table; p + 2 <= size && code[p]; p += 2) {
			if (code[p] == entry || code[p] == 0xFF)
				return code[p + 1];
		}
		return 0;
	}
	// Entries here are three bytes: 0A 40 01 sends verb 10 to offset 0x140. The loop condition
	// keeps a whole entry inside the block before it is read.
	for (uint32 p = table; p + 3 <= size && code[p]; p += 3) {
		if (code[p] == entry || code[p] == 0xFF) {
			const uint32 offset = READ_LE_UINT16(code + p + 1);
			// These offsets count from 17 + 3 = 20 bytes into the block; the sum makes them count
			// from the block's start like the others.
			if (_game.id == GID_LOOM && _game.platform == Common::kPlatformPCEngine)
				return offset + table + 3;
			return offset;
		}
	}
	return 0;
}

// If no block carries the number, the pointers stay null as findObjectInRoom set them, and the
// caller has to test them. Later formats stop with an error instead.
void KlermEngine::findObjectInOldRoom(FindObjectInRoom *fo, byte what, int id, int room) {
	const byte *roomptr = fo->roomptr;
	const uint32 size = getResourceSize(rtRoom, room);
	const int numobj = size > 20 ? roomptr[20] : 0;
	if (numobj == 0)
		error("findObjectInRoom: No object found in room %d", room);
	if (numobj > _numLocalObjects)
		error("findObjectInRoom: More (%d) than %d objects in room %d", numobj, _numLocalObjects, room);
	const uint32 table = _game.version <= 2 ? 28 : 29;
	if (table + 4 * numobj > size)
		error("findObjectInRoom: the object table of room %d runs past the room", room);
	for (int i = 0; i < numobj; i++) {
		// Two tables of 16-bit offsets follow each other, images first and then code. With 5
		// objects and the table at 29, object 2 has its image offset at 33 and its code offset at
		// 29 + 2 * 7 = 43.
		const uint32 code = READ_LE_UINT16(roomptr + table + 2 * (numobj + i));
		// The object's number takes bytes 4 and 5 of the block, so a block without room for it is
		// passed over.
		if (code + 6 > size)
			continue;
		if (READ_LE_UINT16(roomptr + code + 4) == id) {
			if (what & FIND_CODE) {
				fo->cdhd = roomptr + code + 10;
				fo->obcd = roomptr + code;
			}
			if (what & FIND_IMAGE)
				fo->obim = roomptr + READ_LE_UINT16(roomptr + table + 2 * i);
			return;
		}
	}
}

// Copies the object's code into an inventory resource, so that its scripts no longer depend on the
// room. The owner table is left alone: until putOwner is called, findInventory and
// getInventoryCount still go by the old owner.
void KlermEngine::addObjectToInventory(int obj, int room) {
	debug(1, "Adding object %d from room %d into inventory", obj, room);
	if (whereIsObject(obj) == WIO_FLOBJECT) {
		// A floating object carries its code with it, whatever room it
		// came from.
		const int idx = getObjectIndex(obj);
		assert(idx >= 0);
		const int n = _objs[idx].flObjectIndex;
		const byte *flob = getResourceAddress(rtFlObject, n);
		const uint32 flobSize = flob ? getResourceSize(rtFlObject, n) : 0;
		// The code block follows the FLOB header, so its size word stands at byte 8 + 4 = 12. A
		// resource shorter than two headers cannot hold it and counts as size 0.
		const uint32 size = flobSize >= 2 * kBlockHeaderSize ? READ_BE_UINT32(flob + kBlockHeaderSize + 4) : 0;
		// The first test also catches the size 0 of a short resource, so the subtraction is not
		// reached with fewer than 8 bytes.
		if (size < kBlockHeaderSize || size > flobSize - kBlockHeaderSize)
			error("addObjectToInventory: floating object %d's code is broken", obj);
		const int slot = findInventorySlot();
		_inventory[slot] = obj;
		byte *copy = _res->createResource(rtInventory, slot, size);
		// Making the copy may move the floating object.
		memcpy(copy, getResourceAddress(rtFlObject, n) + kBlockHeaderSize, size);
		return;
	}
	FindObjectInRoom foir;
	findObjectInRoom(&foir, FIND_CODE, obj, room);
	if (!foir.obcd)
		error("addObjectToInventory: object %d not found in room %d", obj, room);
	const uint32 size = codeBlockSize(foir.obcd);
	// The size is the block's own word: it must end inside the room (the
	// old bundle's room header holds no total that would bound it).
	const int type = _game.version == 8 ? rtRoomScripts : rtRoom;
	const byte *code = getResourceAddress(type, room);
	const uint32 codeSize = code ? getResourceSize(type, room) : 0;
	if (!code || foir.obcd < code || foir.obcd >= code + codeSize || size > codeSize - (uint32)(foir.obcd - code))
		error("addObjectToInventory: object %d's code runs past the end of room %d", obj, room);
	// A slot is looked for after the object's block has been checked, so a failed search leaves no
	// half-filled entry.
	const int slot = findInventorySlot();
	_inventory[slot] = obj;
	byte *copy = _res->createResource(rtInventory, slot, size);
	// Making the copy may move the room: find the block again.
	findObjectInRoom(&foir, FIND_CODE, obj, room);
	memcpy(copy, foir.obcd, size);
}

int KlermEngine::getInventoryCount(int owner) const {
	int count = 0;
	for (int i = 0; i < _numInventory; i++) {
		int obj = _inventory[i];
		if (obj && getOwner(obj) == owner)
			count++;
	}
	return count;
}

// The index counts from 1 among the owner's items in slot order. An index past the last gives 0.
int KlermEngine::findInventory(int owner, int idx) const {
	int count = 1;
	for (int i = 0; i < _numInventory; i++) {
		int obj = _inventory[i];
		// The count goes up for this owner's items alone, because the tests before it must pass
		// first. If the owner holds slots 0, 2 and 5, index 2 returns the object in slot 2.
		if (obj && getOwner(obj) == owner && count++ == idx)
			return obj;
	}
	return 0;
}

int KlermEngine::findObject(int x, int y) const {
	// The lowest record wins where objects overlap. In the default order of drawRoomObjects that
	// is also the one painted on top.
	for (int i = 1; i < _numLocalObjects; i++) {
		const ObjectData &od = _objs[i];
		if (!od.objectNumber || getClass(od.objectNumber, kUntouchableClass))
			continue;
		// Versions 0 to 2 hide objects with the state bit 2 from the pointer.
		if ((_game.version == 1 || _game.version == 2) && (od.state & 2))
			continue;
		if (_game.version == 0 && od.flags == 0 && (od.state & 2))
			continue;
		// An object can be picked only while each parent up the chain is in the state its child
		// asks for. A child with parentState 1 is found while its parent's state is 1 and hidden
		// while it is 0.
		int b = i;
		bool visible = true;
		// A parent chain cannot be longer than the records: a loop ends.
		for (int depth = 0; _objs[b].parent && depth < _numLocalObjects; depth++) {
			const ObjectData &child = _objs[b];
			// The parent number is tested before it is used as an index into the records.
			if (child.parent >= _numLocalObjects || (_objs[child.parent].state & objectStateMask()) != child.parentState) {
				visible = false;
				break;
			}
			b = child.parent;
		}
		if (!visible)
			continue;
		// The polygon adds to the rectangle and does not replace it: a point outside the polygon
		// is still tried against the rectangle below.
		if (_game.heversion >= 70 && objectPolygonContains(od.objectNumber, x, y))
			return od.objectNumber;
		// The right and bottom edges lie outside: x = 16 with width 8 takes the columns 16 to 23.
		if (od.x <= x && od.width + od.x > x && od.y <= y && od.height + od.y > y)
			return od.objectNumber;
	}
	return 0;
}

// Finds the code block wherever the object lives: in its floating copy, in the room's code or in
// its inventory copy. The pointer leads into a resource, so it has to be fetched again after
// something that may move resources, such as making a new one.
const byte *KlermEngine::getObjectCodePointer(int obj) {
	if (getOwner(obj) == _ownerRoomValue) {
		int idx = getObjectIndex(obj);
		if (idx < 0)
			return 0;
		if (_objs[idx].flObjectIndex) {
			// loadFlObject puts the code right behind the FLOB header, and the pointer below
			// counts on that.
			if (_objs[idx].OBCDoffset != kBlockHeaderSize)
				error("Assertion failed _objs[idx].OBCDoffset == 8");
			byte *flob = getResourceAddress(rtFlObject, _objs[idx].flObjectIndex);
			assert(flob);
			return flob + kBlockHeaderSize;
		}
		const byte *code = getRoomCodeResource(_roomResource);
		assert(code);
		return code + _objs[idx].OBCDoffset;
	}
	for (int i = 0; i < _numInventory; i++) {
		if (_inventory[i] == obj)
			return getResourceAddress(rtInventory, i);
	}
	return 0;
}

// Gives the place of the code block within the resource that holds it. An inventory copy starts
// with the block itself, so its offset is 0. runObjectScript adds the handler's offset to this.
uint32 KlermEngine::getObjectCodeOffset(int obj) const {
	int idx = getObjectIndex(obj);
	if (getOwner(obj) != _ownerRoomValue || idx < 0)
		return 0;
	return _objs[idx].flObjectIndex ? 8 : _objs[idx].OBCDoffset;
}

// The result counts from the start of the code block. Since handlers lie behind the block's
// header, 0 is free to mean that there is none.
uint32 KlermEngine::findVerbHandlerOffset(int obj, int entry) {
	if (_game.id == GID_MONKEY2 && obj == 1047 && entry == 6 && whereIsObject(obj) == WIO_INVENTORY)
		return 0;
	if (whereIsObject(obj) == WIO_NOT_FOUND)
		return 0;
	const byte *objptr = getObjectCodePointer(obj);
	assert(objptr);
	if (_game.features & (GF_SMALL_HEADER | GF_OLD_BUNDLE))
		return findVerbHandlerOffsetOld(objptr, entry);
	const byte *const code = objptr;
	const byte *verbptr = findResource(MKTAG('V', 'E', 'R', 'B'), code);
	assert(verbptr);
	const byte *const verbs = verbptr;
	// Table offsets count from the VERB block. If that lies 40 bytes into the code and an entry
	// says 20, the handler is at 60.
	const uint32 verbOffs = verbs - code;
	const byte *end = verbs + READ_BE_UINT32(verbs + 4);
	if (_game.version == 8) {
		// Pairs of 32-bit verb and offset, the offset counted from the
		// table after the block's header; verb -1 takes any verb.
		for (const byte *p = verbs + kBlockHeaderSize; p + 8 <= end; p += 8) {
			const int32 verb = (int32)READ_LE_UINT32(p);
			if (verb == 0)
				break;
			if (verb == entry || verb == -1)
				return READ_LE_UINT32(p + 4) + verbOffs + kBlockHeaderSize;
		}
		return 0;
	}
	// Three-byte entries end at a zero verb or at the block's end. The first match wins, so a 0xFF
	// entry hides the ones behind it.
	for (const byte *p = verbs + kBlockHeaderSize; p < end && *p; p += 3) {
		if (p + 3 > end)
			break;
		if (*p == entry || *p == 0xFF)
			return READ_LE_UINT16(p + 1) + verbOffs;
	}
	return 0;
}

void KlermEngine::runObjectScript(int object, int entry, bool freezeResistant, bool recursive, const int *args,
                                  int slot, int cycle) {
	if (object == 0)
		return;
	// From version 3 a new run replaces the object's earlier one, unless the caller asks for a
	// recursive run.
	if (_game.version >= 3 && !recursive)
		stopObjectScript(object);
	int where = whereIsObject(object);
	if (where == WIO_NOT_FOUND) {
		warning("Code for object %d not in room %d", object, _roomResource);
		return;
	}
	if (slot == -1)
		slot = findFreeScriptSlot();
	// Without a handler nothing starts, although the object's earlier script may already have been
	// stopped above.
	uint32 handler = findVerbHandlerOffset(object, entry);
	if (handler == 0)
		return;
	cycle = scriptCycle(cycle);
	ScriptSlot &s = vm_slot[slot];
	s.number = object;
	// Script offsets count from the start of the resource: a code block at 200 with its handler at
	// 60 starts at 260. The slot's where field must name the matching kind of resource.
	s.codeOffset = getObjectCodeOffset(object) + handler;
	s.status = ssRunning;
	s.where = where;
	s.freezeResistant = freezeResistant;
	s.recursive = recursive;
	s.freezeCount = 0;
	s.frameDelayCount = 0;
	s.cycle = cycle;
	// Arguments go into the locals before the script is run on the next line.
	initializeLocals(slot, args);
	runScriptNested(slot);
}

const byte *KlermEngine::getObjOrActorName(int obj) {
	// Numbers below the actor count name actors, not objects.
	if (obj >= 0 && obj < _numActors && _game.version != 0) {
		Actor *a = derefActorSafe(obj, "getObjOrActorName");
		return a ? a->getActorName() : 0;
	}
	// A name given by setObjectName comes before the one in the object's code.
	for (int i = 0; i < _numNewNames; i++) {
		if (_newNames[i] == obj) {
			debug(5, "Found new name for object %d at _newNames[%d]", obj, i);
			return getResourceAddress(rtObjectName, i);
		}
	}
	const byte *code = getObjectCodePointer(obj);
	if (!code)
		return 0;
	if (_game.features & GF_SMALL_HEADER) {
		// The name's offset stands in the code block.
		const int at = _game.version == 0 ? 13 : (_game.version <= 2 ? 14 : ((_game.features & GF_OLD_BUNDLE) ? 16 : 18));
		// The offset is a single byte, so the name starts at most 255 bytes into the block.
		return code + code[at];
	}
	return findResourceData(MKTAG('O', 'B', 'N', 'A'), code);
}

void KlermEngine::setObjectName(int obj) {
	if (obj < _numActors)
		error("Can't set actor %d name with new-name-of", obj);
	// The old name is freed first, which keeps one entry for each object and lets a full table
	// still rename an object it already holds.
	for (int i = 0; i < _numNewNames; i++) {
		if (_newNames[i] == obj) {
			_res->nukeResource(rtObjectName, i);
			_newNames[i] = 0;
		}
	}
	for (int i = 0; i < _numNewNames; i++) {
		if (_newNames[i] == 0) {
			copyStringToResource(rtObjectName, i, 0);
			_newNames[i] = obj;
			// The inventory script runs again, as an item it shows may have changed its name.
			runInventoryScript(0);
			return;
		}
	}
	error("New name of %d overflows name table (max = %d)", obj, _numNewNames);
}

void KlermEngine::findObjectInRoom(FindObjectInRoom *fo, byte what, int id, int room) {
	// Pointers that were not asked for stay null, and so do those of an object missing from an old
	// room.
	memset(fo, 0, sizeof(*fo));
	const int idx = getObjectIndex(id);
	// Without this flag the room's own blocks are searched even if the object is loaded, so a
	// floating copy is passed over.
	if ((what & FIND_LOADED_FIRST) && idx != -1) {
		// An object of the loaded room (or floating) is found where it was
		// loaded from.
		if (_game.version < 6)
			error("Assertion failed _game.version >= 6");
		if (what & FIND_CODE) {
			fo->obcd = getObjectCodePointer(id);
			if (!fo->obcd)
				error("Assertion failed fo->obcd");
			fo->cdhd = findResourceData(MKTAG('C', 'D', 'H', 'D'), fo->obcd);
		}
		if (what & FIND_IMAGE) {
			fo->obim = getObjectImageBlock(_objs[idx]);
			if (!fo->obim)
				error("Assertion failed fo->obim");
		}
		return;
	}
	const byte *roomptr = getResourceAddress(rtRoom, room);
	if (!roomptr)
		error("findObjectInRoom: failed getting roomptr to %d", room);
	fo->roomptr = roomptr;
	if (_game.features & GF_OLD_BUNDLE) {
		findObjectInOldRoom(fo, what, id, room);
		return;
	}
	// The object count's place in the room header by version.
	const byte *rmhd = findResourceData(MKTAG('R', 'M', 'H', 'D'), roomptr);
	const int countAt = _game.version == 8 ? 12 : (_game.version == 7 ? 8 : 4);
	const int countSize = _game.version == 8 ? 4 : 2;
	int numobj = 0;
	// A header that is missing or too short for the count leaves it at 0, which ends in the error
	// below.
	if (rmhd && subBlockDataSize(rmhd) >= countAt + countSize)
		numobj = countSize == 4 ? (int)READ_LE_UINT32(rmhd + countAt) : READ_LE_UINT16(rmhd + countAt);
	if (numobj == 0)
		error("findObjectInRoom: No object found in room %d", room);
	if (numobj > _numLocalObjects)
		error("findObjectInRoom: More (%d) than %d objects in room %d", numobj, _numLocalObjects, room);

	if (what & FIND_CODE) {
		const byte *code = roomptr;
		if (_game.version == 8) {
			code = getResourceAddress(rtRoomScripts, room);
			if (!code)
				error("findObjectInRoom: failed getting the code of room %d", room);
			// Loading the code may have thrown the room out.
			fo->roomptr = roomptr = getResourceAddress(rtRoom, room);
		}
		const byte *obcd = 0;
		for (int i = 0; i < numobj; i++) {
			// Each search goes on behind the block found last; null starts with the first. numobj
			// bounds the walk, so the room must hold as many code blocks as its header says unless
			// the object turns up earlier.
			obcd = findNextResource(MKTAG('O', 'B', 'C', 'D'), code, obcd);
			if (!obcd)
				error("findObjectInRoom: Not enough code blocks in room %d", room);
			// The small-header code blocks hold the number themselves.
			const bool small = (_game.features & GF_SMALL_HEADER) != 0;
			const byte *cdhd = small ? obcd + kSmallHeaderSize : findResourceData(MKTAG('C', 'D', 'H', 'D'), obcd);
			// The block's size is tested before the number is read: a small-header block needs its
			// 6 header bytes and 2 for the number.
			const bool matches = small ? READ_LE_UINT32(obcd) >= (uint32)kSmallHeaderSize + 2 && READ_LE_UINT16(cdhd) == id
			                           : cdhd && getResourceDataSize(cdhd) >= cdhdNumberOffset() + 2 &&
			                                 READ_LE_UINT16(cdhd + cdhdNumberOffset()) == id;
			if (matches) {
				fo->cdhd = cdhd;
				fo->obcd = obcd;
				break;
			}
		}
		if (!fo->obcd)
			error("findObjectInRoom: Object %d not found in room %d", id, room);
	}
	if (what & FIND_IMAGE) {
		const byte *obim = 0;
		// Images are matched by their own number, not by their place among the code blocks, so the
		// two lists may differ in order.
		for (int i = 0; i < numobj; i++) {
			obim = findNextResource(MKTAG('O', 'B', 'I', 'M'), roomptr, obim);
			if (!obim)
				error("findObjectInRoom: Not enough image blocks in room %d", room);
			if (getObjectIdFromOBIM(obim) == id) {
				fo->obim = obim;
				break;
			}
		}
		if (!fo->obim)
			error("findObjectInRoom: Object %d image not found in room %d", id, room);
	}
}

// Walks the direct sub-blocks of a block and returns the next one with the tag, or null at the
// end. The after pointer must be a sub-block of the same block, since the position is worked out
// from the distance between the two.
const byte *KlermEngine::findNextResource(uint32 tag, const byte *block, const byte *after) {
	if (_game.features & GF_SMALL_HEADER) {
		// Sizes first, little-endian, and two-letter tags.
		const uint32 total = READ_LE_UINT32(block);
		const uint16 small = smallHeaderTag(tag);
		uint32 pos = after ? (uint32)(after - block) + READ_LE_UINT32(after) : (uint32)kSmallHeaderSize;
		while (pos + kSmallHeaderSize <= total) {
			const byte *sub = block + pos;
			const uint32 size = READ_LE_UINT32(sub);
			// A size below the header's would keep the walk on one spot or move it too little, and
			// one beyond the parent's rest would lead out of the block.
			if (size < (uint32)kSmallHeaderSize || size > total - pos)
				error("(%s) Not found in %d... illegal block len %d", tagToString(tag), 0, size);
			if (READ_LE_UINT16(sub + 4) == small)
				return sub;
			pos += size;
		}
		return 0;
	}
	const uint32 total = READ_BE_UINT32(block + 4);
	// Sizes include the header. The first sub-block lies at 8, and if it takes 30 bytes the next
	// one is at 38.
	uint32 pos = after ? (uint32)(after - block) + READ_BE_UINT32(after + 4) : (uint32)kBlockHeaderSize;
	while (pos + kBlockHeaderSize <= total) {
		const byte *sub = block + pos;
		const uint32 size = READ_BE_UINT32(sub + 4);
		if (size < (uint32)kBlockHeaderSize || size > total - pos)
			error("(%s) Not found in %d... illegal block len %d", tagToString(tag), 0, size);
		if (READ_BE_UINT32(sub) == tag)
			return sub;
		pos += size;
	}
	return 0;
}

// Callers ask for at least 2 bytes behind this place before they read the 16-bit number.
int KlermEngine::cdhdNumberOffset() const {
	return _game.version >= 7 ? 4 : kCdhdNumber;
}

int KlermEngine::getObjectIdFromOBIM(const byte *obim) {
	if (_game.features & GF_SMALL_HEADER)
		return READ_LE_UINT16(obim + kSmallHeaderSize);
	const byte *imhd = findResourceData(MKTAG('I', 'M', 'H', 'D'), obim);
	if (_game.version == 8) {
		// The image names its object.
		const int nameSize = (int)sizeof(ObjectNameEntry().name);
		// The whole name field must be there, as the copy below takes its full length.
		if (!imhd || getResourceDataSize(imhd) < nameSize)
			error("Object image without a header");
		ObjectNameEntry key;
		memcpy(key.name, imhd, nameSize);
		// A name that fills the whole field has no zero of its own, so the last byte is made one.
		key.name[nameSize - 1] = 0;
		const int number = findObjectByName(key.name);
		if (number < 0)
			error("Object image of unknown name \"%s\"", key.name);
		return number;
	}
	const int at = _game.version == 7 ? 4 : kImhdNumber;
	if (!imhd || getResourceDataSize(imhd) < at + 2)
		error("Object image without a header");
	return READ_LE_UINT16(imhd + at);
}

void KlermEngine::getObjectXYPos(int object, int &x, int &y, int &dir) {
	int idx = getObjectIndex(object);
	assert(idx >= 0);
	const ObjectData &od = _objs[idx];
	if (_game.version >= 6) {
		// The later versions keep each state's hot spot in the image header.
		const int state = MAX(getState(object) - 1, 0);
		const byte *obim = getObjectImageBlock(od);
		if (!obim) {
			// The outputs keep what the caller put into them.
			debug(0, "getObjectXYPos: Can't find object %d", object);
			return;
		}
		const byte *imhd = findResourceData(MKTAG('I', 'M', 'H', 'D'), obim);
		assert(imhd);
		uint32 at;
		bool wide = false;
		if (_game.version == 6) {
			at = 18 + 4 * state;
		} else if (_game.version == 7) {
			at = 22 + 4 * state;
		} else {
			wide = true;
			const uint32 headerVersion = getResourceDataSize(imhd) >= 44 ? READ_LE_UINT32(imhd + 40) : 0;
			if (headerVersion == 800)
				at = 68 + 8 * state;
			else if (headerVersion == 801)
				at = 72 + 8 * state;
			else
				error("Unsupported image header version %d\n", headerVersion);
		}
		x = od.x;
		y = od.y;
		// A header too short for this state's hot spot leaves the object's own corner as the
		// position.
		if (at + (wide ? 8 : 4) <= (uint32)getResourceDataSize(imhd)) {
			x += wide ? (int32)READ_LE_UINT32(imhd + at) : (int16)READ_LE_UINT16(imhd + at);
			y += wide ? (int32)READ_LE_UINT32(imhd + at + 4) : (int16)READ_LE_UINT16(imhd + at + 2);
		}
		// Version 8 keeps one of eight directions, so facing 3 is 135 degrees. Earlier versions
		// index the table of four.
		dir = _game.version == 8 ? od.facing * 45 : kFacingAngles[od.facing & 3];
		return;
	}
	x = od.walkX;
	y = od.walkY;
	// Versions 0 to 2 count actor places in columns of 8 pixels and rows of 2.
	if (_game.version <= 2) {
		// A walk point of (100, 50) becomes (12, 25).
		x = od.walkX >> 3;
		y = od.walkY >> 1;
	}
	dir = kFacingAngles[od.facing & 3];
}

// Returns 0 with the position, or -1 if the thing has no place in the current room.
int KlermEngine::getObjectOrActorXY(int object, int &x, int &y) {
	if (object > 0 && object < _numActors) {
		const Actor *a = derefActorSafe(object, "getObjectOrActorXY");
		if (!a || !a->inCurrentRoom())
			return -1;
		x = a->_position.x;
		y = a->_position.y;
		return 0;
	}
	switch (whereIsObject(object)) {
	case WIO_NOT_FOUND:
		return -1;
	case WIO_INVENTORY: {
		const int owner = getOwner(object);
		// A carried object stands where its owner stands. The call goes one level deep, because an
		// actor's number is answered at the top of the method.
		if (owner > 0 && owner < _numActors)
			return getObjectOrActorXY(owner, x, y);
		return -1;
	}
	default:
		break;
	}
	int dir;
	getObjectXYPos(object, x, y, dir);
	return 0;
}

// The order of the arguments matters: an actor given first and an object second are measured
// through the actor's walk boxes, while the reverse order measures the plain points.
int KlermEngine::getObjActToObjActDist(int a, int b) {
	int x = 0, y = 0, x2 = 0, y2 = 0;
	if (a > 0 && a < _numActors && b > 0 && b < _numActors) {
		const Actor *acta = derefActorSafe(a, "getObjActToObjActDist");
		const Actor *actb = derefActorSafe(b, "getObjActToObjActDist(2)");
		// Two actors together in some other room count as touching; getObjectOrActorXY would
		// refuse them both.
		if (acta && actb && acta->_roomNum == actb->_roomNum && acta->_roomNum && !acta->inCurrentRoom())
			return 0;
	}
	// 255 stands for a distance that cannot be measured, but real distances may be as large or
	// larger.
	if (getObjectOrActorXY(a, x, y) == -1 || getObjectOrActorXY(b, x2, y2) == -1)
		return 255;
	// An actor measures to where it could stand at the object, inside its
	// walk boxes.
	if (a > 0 && a < _numActors && !(b > 0 && b < _numActors)) {
		Actor *acta = derefActorSafe(a, "getObjActToObjActDist(3)");
		if (acta) {
			byte box;
			const Common::Point p = acta->adjustToNearestBox(x2, y2, &box);
			x2 = p.x;
			y2 = p.y;
		}
	}
	return getDist(x, y, x2, y2);
}

int KlermEngine::getDist(int x, int y, int x2, int y2) {
	// Version 8's points are 32-bit: the distance is worked out wide and kept
	// within an int.
	const int64 dx = (int64)x - x2, dy = (int64)y - y2;
	// The distance is the longer of the two sides, not the diagonal: from (10, 20) to (40, 25) it
	// is 30.
	return (int)MIN<int64>(MAX(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy), 0x7FFFFFFF);
}

// putState changes the global table alone. The records keep the old state, which findObject and
// drawRoomObject read, until this copies the new one over.
void KlermEngine::refreshObjectStates() {
	for (int i = 1; i < _numLocalObjects; i++) {
		if (_objs[i].objectNumber)
			_objs[i].state = getState(_objs[i].objectNumber);
	}
}

// The slot is not reserved: it counts as free until the caller writes an object number, so two
// calls in a row return the same record.
int KlermEngine::findLocalObjectSlot() {
	for (int i = 1; i < _numLocalObjects; i++) {
		if (!_objs[i].objectNumber) {
			memset(&_objs[i], 0, sizeof(_objs[i]));
			return i;
		}
	}
	return -1;
}

void KlermEngine::clearRoomObjects() {
	if (_game.features & GF_SMALL_HEADER) {
		// Only the numbers are cleared for these games; no floating resource is looked for.
		for (int i = 0; i < _numLocalObjects; i++)
			_objs[i].objectNumber = 0;
		return;
	}
	for (int i = 0; i < _numLocalObjects; i++) {
		ObjectData &od = _objs[i];
		if (!od.objectNumber)
			continue;
		if (od.flObjectIndex) {
			// A locked floating object goes along into the next room.
			if (_res->isLocked(rtFlObject, od.flObjectIndex))
				continue;
			// The resource goes together with its record, since the record's index is what leads
			// to it.
			_res->nukeResource(rtFlObject, od.flObjectIndex);
			od.flObjectIndex = 0;
		}
		od.objectNumber = 0;
	}
}

// Slot 0 is left out because a flObjectIndex of 0 marks an object that does not float.
int KlermEngine::findFlObjectSlot() {
	for (int i = 1; i < _numFlObject; i++) {
		if (!getResourceAddress(rtFlObject, i))
			return i;
	}
	error("findFlObjectSlot: Out of FLObject slots");
}

// Copies an object's code and image out of a room into one FLOB resource, so that it can be used
// while another room is loaded. An object that already has a record is left as it is.
void KlermEngine::loadFlObject(int obj, int room) {
	if (getObjectIndex(obj) != -1)
		return;
	FindObjectInRoom foir;
	findObjectInRoom(&foir, FIND_CODE | FIND_IMAGE, obj, room);
	const int slot = findLocalObjectSlot();
	if (slot == -1)
		error("loadFlObject: Local Object Table overflow");

	if (_dumpScripts)
		dumpObjectCode(foir.obcd, room, obj);
	const byte *roomptr = foir.roomptr;
	const uint32 roomSize = getResourceSize(rtRoom, room);
	// Version 8 keeps the code block in the room's code resource.
	const int codeType = _game.version == 8 ? rtRoomScripts : rtRoom;
	const byte *codeptr = getResourceAddress(codeType, room);
	const uint32 codeResourceSize = getResourceSize(codeType, room);
	// Both sizes include their 8-byte headers.
	const uint32 codeSize = READ_BE_UINT32(foir.obcd + 4);
	const uint32 imageSize = READ_BE_UINT32(foir.obim + 4);
	// Both blocks are copied whole: they must lie in their resources.
	if (codeSize < kBlockHeaderSize || imageSize < kBlockHeaderSize || foir.obcd < codeptr ||
	    codeSize > codeResourceSize - (uint32)(foir.obcd - codeptr) || imageSize > roomSize - (uint32)(foir.obim - roomptr) ||
	    getResourceDataSize(foir.cdhd) < cdhdNumberOffset() + 2)
		error("loadFlObject: object %d's blocks in room %d are broken", obj, room);
	// Code of 120 bytes and an image of 300 make 120 + 300 + 8 = 428.
	const uint32 total = codeSize + imageSize + kBlockHeaderSize;

	// Making the new resource must not expire the resources it copies from.
	const bool wasLocked = _res->isLocked(rtRoom, room);
	if (!wasLocked)
		_res->lock(rtRoom, room);
	const bool codeWasLocked = _res->isLocked(codeType, room);
	if (!codeWasLocked)
		_res->lock(codeType, room);
	const int n = findFlObjectSlot();
	byte *flob = _res->createResource(rtFlObject, n, total);
	if (!flob)
		error("loadFlObject: no memory for object %d", obj);
	// "FLOB" stored as a little-endian number.
	WRITE_LE_UINT32(flob, MKTAG('F', 'L', 'O', 'B'));
	WRITE_BE_UINT32(flob + 4, total);
	memcpy(flob + kBlockHeaderSize, foir.obcd, codeSize);
	memcpy(flob + kBlockHeaderSize + codeSize, foir.obim, imageSize);
	if (!codeWasLocked)
		_res->unlock(codeType, room);
	if (!wasLocked)
		_res->unlock(rtRoom, room);

	ObjectData &od = _objs[slot];
	// Both offsets count from the start of the FLOB and must stand before the reset, which finds
	// the headers through them. With 120 bytes of code the image is at 128.
	od.OBCDoffset = kBlockHeaderSize;
	od.OBIMoffset = codeSize + kBlockHeaderSize;
	// The copy holds both blocks.
	if (_game.version == 8)
		resetTaggedRoomObject(&od, flob, flob);
	else
		resetRoomObject(&od, flob);
	// Set last, because the reset writes 0 here; in the other order the object would pass for one
	// of the room's own.
	od.flObjectIndex = (byte)n;
}

// Writes out the verb block alone; an object without one leaves no file.
void KlermEngine::dumpObjectCode(const byte *obcd, int room, int obj) {
	const byte *verbs = findResource(MKTAG('V', 'E', 'R', 'B'), obcd);
	if (!verbs)
		return;
	char prefix[32];
	snprintf(prefix, sizeof(prefix), "roomobj-%d-", room);
	dumpResourceToFile(prefix, obj, verbs, -1);
}

void KlermEngine::nukeFlObjects(int min, int max) {
	debug(0, "nukeFlObjects(%d,%d)", min, max);
	for (int i = 1; i < _numLocalObjects; i++) {
		ObjectData &od = _objs[i];
		// Both ends of the range are included.
		if (od.flObjectIndex && od.objectNumber >= min && od.objectNumber <= max) {
			_res->nukeResource(rtFlObject, od.flObjectIndex);
			od.objectNumber = 0;
			od.flObjectIndex = 0;
		}
	}
}

// Fills the records in three rounds: code blocks claim a record each, image blocks are joined to
// them by object number, and then the fields are read. The last round needs both offsets, because
// later versions keep the position in the image header.
void KlermEngine::resetRoomObjects() {
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	if (_numObjectsInRoom == 0)
		return;
	if (_numObjectsInRoom > _numLocalObjects)
		error("More than %d objects in room %d", _numLocalObjects, _roomResource);
	const byte *code = getRoomCodeResource(_roomResource);
	if (!code)
		error("Assertion failed searchptr (%s, %d)", __FILE__, __LINE__);

	const byte *obcd = 0;
	for (int i = 0; i < _numObjectsInRoom; i++) {
		int slot = findLocalObjectSlot();
		obcd = findNextResource(MKTAG('O', 'B', 'C', 'D'), code, obcd);
		if (!obcd || slot < 0)
			error("Room %d missing object code block(s)", _roomResource);
		const byte *cdhd = findResourceData(MKTAG('C', 'D', 'H', 'D'), obcd);
		if (!cdhd || getResourceDataSize(cdhd) < cdhdNumberOffset() + 2)
			error("Room %d missing CDHD blocks(s)", _roomResource);
		_objs[slot].OBCDoffset = obcd - code;
		// Writing the number claims the record; without it the next round would get the same slot
		// again.
		_objs[slot].objectNumber = READ_LE_UINT16(cdhd + cdhdNumberOffset());
		if (_dumpScripts)
			dumpObjectCode(obcd, _roomResource, _objs[slot].objectNumber);
	}
	const byte *obim = 0;
	for (int i = 0; i < _numObjectsInRoom; i++) {
		obim = findNextResource(MKTAG('O', 'B', 'I', 'M'), room, obim);
		if (!obim)
			error("Room %d missing image blocks(s)", _roomResource);
		int id = getObjectIdFromOBIM(obim);
		for (int j = 1; j < _numLocalObjects; j++) {
			if (_objs[j].objectNumber == id)
				_objs[j].OBIMoffset = obim - room;
		}
	}
	for (int i = 1; i < _numLocalObjects; i++) {
		// Floating records are passed over: their offsets count from their own resource, and
		// loadFlObject has filled them.
		if (_objs[i].objectNumber && !_objs[i].flObjectIndex)
			resetRoomObject(&_objs[i], room);
	}
}

void KlermEngine::resetRoomObject(ObjectData *od, const byte *room) {
	// In version 8 the code offset counts from the room's code resource, in other versions from
	// the room itself.
	resetTaggedRoomObject(od, room, _game.version == 8 ? getRoomCodeResource(_roomResource) : room);
}

// The caller passes the base for each offset: OBIMoffset counts from room, OBCDoffset from code.
// For a floating object both are its FLOB.
void KlermEngine::resetTaggedRoomObject(ObjectData *od, const byte *room, const byte *code) {
	const byte *cdhd = code ? findResourceData(MKTAG('C', 'D', 'H', 'D'), code + od->OBCDoffset) : 0;
	if (!cdhd)
		error("Room %d missing CDHD blocks(s)", _roomResource);
	if (_game.version >= 6) {
		resetLaterRoomObject(od, room, cdhd);
		return;
	}
	od->objectNumber = READ_LE_UINT16(cdhd + kCdhdNumber);
	od->x = cdhd[kCdhdX] * 8;
	od->y = cdhd[kCdhdY] * 8;
	od->width = cdhd[kCdhdWidth] * 8;
	od->height = cdhd[kCdhdHeight] * 8;
	// 0x80 is folded to 1; of any other value the low four bits stay, so 0x23 gives 3.
	od->parentState = (cdhd[kCdhdParentState] == 0x80) ? 1 : (cdhd[kCdhdParentState] & 0xF);
	od->parent = cdhd[kCdhdParent];
	od->walkX = (int16)READ_LE_UINT16(cdhd + kCdhdWalkX);
	od->walkY = (int16)READ_LE_UINT16(cdhd + kCdhdWalkY);
	od->facing = cdhd[kCdhdFacing];
	od->flags = 1;
	od->flObjectIndex = 0;
	// drawRoomObject uses the parent number as it stands, so one outside the table is turned into
	// 0 here, which means no parent.
	if (od->parent >= _numLocalObjects) {
		warning("Object %d has parent record %d of %d", od->objectNumber, od->parent, _numLocalObjects);
		od->parent = 0;
	}
}

namespace {

// Where the later versions keep an object's fields: the code header (CDHD)
// and, from version 7, the image header (IMHD).
struct LaterObjectLayout {
	byte version;
	// Code header: the number, the parent's state and the parent.
	uint32 number, parentState, parent;
	// The least data a code header must have: the last field read from it, plus its size.
	uint32 cdhdSize;
	// The position and size: in the code header in version 6, else in the
	// image header; 32 bits wide in version 8.
	uint32 x, y, width, height, facing;
	// The same for the image header, or 0 in version 6, where none of these fields are read from
	// it.
	uint32 imhdSize;
};

// The columns follow the order of the fields above: in version 7 the number is at 4, the parent's
// state at 7 and the parent at 6 of the code header, and x is at 8 of the image header.
const LaterObjectLayout kLaterObjectLayouts[] = {
	{6, 0, 10, 11, 17, 2, 4, 6, 8, 16, 0},
	{7, 4, 7, 6, 8, 8, 10, 12, 14, 19, 20},
	{8, 4, 7, 6, 8, 48, 52, 56, 60, 64, 68},
};

} // End of anonymous namespace

void KlermEngine::resetLaterRoomObject(ObjectData *od, const byte *room, const byte *cdhd) {
	const LaterObjectLayout *layout = &kLaterObjectLayouts[0];
	for (const LaterObjectLayout &l : kLaterObjectLayouts) {
		if (l.version == _game.version)
			layout = &l;
	}
	// Tested before the first read, so the fields below need no tests of their own.
	if ((uint32)getResourceDataSize(cdhd) < layout->cdhdSize)
		error("Room %d missing CDHD blocks(s)", _roomResource);
	od->objectNumber = READ_LE_UINT16(cdhd + layout->number);
	// Version 6 folds 0x80 to 1 and keeps the low bits; later code headers hold
	// the state itself.
	const byte parentState = cdhd[layout->parentState];
	od->parentState = _game.version >= 7 ? parentState : (parentState == 0x80 ? 1 : (parentState & 0xF));
	od->parent = cdhd[layout->parent];
	od->walkX = od->walkY = 0;
	od->flags = 1;
	od->flObjectIndex = 0;
	// HE images say themselves whether they are drawn transparent.
	if (_game.version == 6 && _game.heversion >= 60 && od->OBIMoffset) {
		const uint32 kImhdFlags = 6;
		const byte *imhd = findResourceData(MKTAG('I', 'M', 'H', 'D'), room + od->OBIMoffset);
		if (imhd && (uint32)getResourceDataSize(imhd) > kImhdFlags)
			od->flags = imhd[kImhdFlags] & 1;
	}
	// Version 6 reads position and size from the code header; later versions switch this to the
	// image header.
	const byte *fields = cdhd;
	if (_game.version >= 7) {
		const byte *imhd = od->OBIMoffset ? findResourceData(MKTAG('I', 'M', 'H', 'D'), room + od->OBIMoffset) : 0;
		// A version 7 object without an image gets an empty rectangle, so that findObject does not
		// hit it and drawObject leaves at once. Version 8 requires the header.
		if (!imhd || (uint32)getResourceDataSize(imhd) < layout->imhdSize) {
			if (_game.version == 8)
				error("Room %d: object %d has no image header", _roomResource, od->objectNumber);
			od->x = od->y = od->width = od->height = 0;
			od->facing = 0;
			return;
		}
		fields = imhd;
	}
	if (_game.version == 8) {
		od->x = (int32)READ_LE_UINT32(fields + layout->x);
		od->y = (int32)READ_LE_UINT32(fields + layout->y);
		od->width = (int32)READ_LE_UINT32(fields + layout->width);
		od->height = (int32)READ_LE_UINT32(fields + layout->height);
		// Kept as an index of eight directions, which getObjectXYPos multiplies by 45 again.
		od->facing = angleToDirectionIndex(true, (int32)READ_LE_UINT32(fields + layout->facing));
		const uint32 kImhdDrawFlags = 68;
		// The version word must be asked first: in an 801 header byte 68 holds flags, while in an
		// 800 header the hot spots begin there.
		if (READ_LE_UINT32(fields + 40) == 801 && (uint32)getResourceDataSize(fields) > kImhdDrawFlags &&
		    (fields[kImhdDrawFlags] & 0x10))
			od->flags = 0;
	} else {
		od->x = (int16)READ_LE_UINT16(fields + layout->x);
		od->y = (int16)READ_LE_UINT16(fields + layout->y);
		od->width = (int16)READ_LE_UINT16(fields + layout->width);
		od->height = (int16)READ_LE_UINT16(fields + layout->height);
		od->facing = fields[layout->facing];
	}
	if (od->parent >= _numLocalObjects) {
		warning("Object %d has parent record %d of %d", od->objectNumber, od->parent, _numLocalObjects);
		od->parent = 0;
	}
}

const byte *KlermEngine::getObjectImageBlock(const ObjectData &od) {
	if (od.flObjectIndex) {
		const byte *flob = getResourceAddress(rtFlObject, od.flObjectIndex);
		return flob ? flob + od.OBIMoffset : 0;
	}
	const byte *room = getResourceAddress(rtRoom, _roomResource);
	// An offset of 0 would point at the room's own header, so it stands for an object without an
	// image.
	if (!room || !od.OBIMoffset)
		return 0;
	return room + od.OBIMoffset;
}

// The state picks an image in the tagged formats alone; the old bundle and small-header games have
// one image for an object, whatever its state.
const byte *KlermEngine::getObjectImage(const byte *obim, int state) {
	assert(obim);
	if (_game.features & GF_OLD_BUNDLE)
		return obim;
	if (_game.features & GF_SMALL_HEADER)
		return obim + kBlockHeaderSize;
	if (_game.version == 8)
		return getImageOfTable(obim, state);
	// A state without a tag gives null, and drawObject then draws nothing.
	if (state < 0 || state >= (int)ARRAYSIZE(kImageTags))
		return 0;
	return findResource(kImageTags[state], obim);
}

// Follows IMAG, WRAP and OFFS down to the table of image offsets. Null comes back if one of them
// is missing or the state has no entry.
const byte *KlermEngine::getImageOfTable(const byte *block, int state) {
	const byte *imag = findResource(MKTAG('I', 'M', 'A', 'G'), block);
	const byte *wrap = imag ? findResource(MKTAG('W', 'R', 'A', 'P'), imag) : 0;
	const byte *offs = wrap ? findResource(MKTAG('O', 'F', 'F', 'S'), wrap) : 0;
	// States count from 1; the table holds one offset for each.
	if (!offs || state < 1 || 8 + 4 * (uint32)state > READ_BE_UINT32(offs + 4))
		return 0;
	// The table starts 8 bytes into OFFS, and state 1 is its first entry: state 2 reads at 4 + 8 =
	// 12, which needs a block of at least 16 bytes.
	const uint32 offset = READ_LE_UINT32(offs + 4 + 4 * state);
	// The image is a block of its own inside the table's wrapper.
	const uint32 left = (uint32)(wrap + READ_BE_UINT32(wrap + 4) - offs);
	if (offset > left || left - offset < (uint32)kBlockHeaderSize ||
	    READ_BE_UINT32(offs + offset + 4) < (uint32)kBlockHeaderSize ||
	    READ_BE_UINT32(offs + offset + 4) > left - offset) {
		warning("Image %d lies outside its table", state);
		return 0;
	}
	return offs + offset;
}

// Takes the index of a local record, not an object number. An arg above 0 limits drawing to that
// many strips at the left edge of the screen, one below 0 to strips at the right edge, and 0 draws
// all that show.
void KlermEngine::drawObject(int obj, int arg) {
	ObjectData &od = _objs[obj];
	if (isObjectDrawingSkipped() || !od.objectNumber)
		return;
	checkRange(0, od.objectNumber, _numGlobalObjects - 1, "object");
	// A background about to be redrawn loses the whole object, so the limit to the edge strips is
	// dropped.
	if (_backgroundNeedsRedraw)
		arg = 0;
	const int xpos = od.x / 8;
	const int ypos = od.y;
	const int width = od.width / 8;
	// The height is cut to whole rows of eight, 45 to 40, and stays so in the record.
	od.height &= 0xFFF8;
	const int height = od.height;
	if (width == 0 || xpos > _screenEndStrip || xpos + width < _screenStartStrip)
		return;
	const byte *ptr = getObjectImageBlock(od);
	if (!ptr)
		return;
	ptr = getObjectImage(ptr, getState(od.objectNumber));
	if (!ptr)
		return;

	int first = 0, count = 0;
	for (int a = xpos; a < xpos + width; a++) {
		if (a < _screenStartStrip || a > _screenEndStrip)
			continue;
		// With the screen starting at strip 10 and arg 2, the strips 10 and 11 pass.
		if (arg > 0 && _screenStartStrip + arg <= a)
			continue;
		// With the screen ending at strip 49 and arg -2, the strips 48 and 49 pass.
		if (arg < 0 && a <= _screenEndStrip + arg)
			continue;
		if (a >= 0 && a < kNumUsageStrips)
			setGfxUsageBit(a, USAGE_BIT_DIRTY);
		// The strips that pass lie side by side, so the first one and a count describe them all.
		if (count == 0)
			first = a;
		count++;
	}
	if (count == 0)
		return;
	byte flags = od.flags | kDrawAsObject;
	for (const MaskOnAllPlanes &m : kMasksOnAllPlanes) {
		if (_game.id == m.gameId && getClass(od.objectNumber, m.objectClass))
			flags |= kDrawMaskOnAllPlanes;
	}
	// From HE 70 an image without strips is one block of run-length rows.
	if (_game.heversion >= 70 && !findResource(MKTAG('S', 'M', 'A', 'P'), ptr)) {
		_gdi->drawBMAPObject(ptr, &_virtScreens[kMainVirtScreen], od.x, od.y, od.width, od.height);
		return;
	}
	// The strips are marked either way; an object lower than one row of
	// eight has nothing left to draw.
	if (height == 0)
		return;
	// The strip within the image is first - xpos: an object at strip 8 that is drawn from strip 10
	// starts with its strip 2.
	_gdi->drawBitmap(ptr, imageSizeInRoom(ptr), &_virtScreens[kMainVirtScreen], first, ypos, width * 8, height,
	                 first - xpos, count, flags);
}

// Used wherever a parent's state is compared with parentState, so that hit testing and drawing
// look at the same bits.
byte KlermEngine::objectStateMask() const {
	// The oldest games keep other flags beside the state bit that shows.
	return _game.version <= 2 ? 8 : 0xF;
}

void KlermEngine::drawRoomObject(int i, int arg) {
	if (i < 1 || !_objs[i].objectNumber || !_objs[i].state)
		return;
	const byte mask = objectStateMask();
	int b = i;
	// The same parent rule as in findObject: one parent in another state hides the object.
	for (int depth = 0; _objs[b].parent && depth < _numLocalObjects; depth++) {
		const ObjectData &child = _objs[b];
		if ((_objs[child.parent].state & mask) != child.parentState)
			return;
		// After the loop b is the topmost parent, and the test for floating objects below looks at
		// that record, not at the object's own.
		b = child.parent;
	}
	// From version 7 floating objects are drawn by the scripts alone.
	if (_game.version >= 7 && _objs[b].flObjectIndex)
		return;
	drawObject(i, arg);
}

void KlermEngine::drawRoomObjects(int arg) {
	const byte mask = objectStateMask();
	if (_game.heversion >= 60) {
		// The room's own objects first, the floating ones over them.
		for (int pass = 0; pass < 2; pass++) {
			for (int i = _numLocalObjects - 1; i > 0; i--) {
				const ObjectData &od = _objs[i];
				const bool floating = od.flObjectIndex != 0;
				// Floating objects skip the mask test here, but drawRoomObject still wants a state
				// other than 0.
				if (od.objectNumber && (pass == 1 ? floating : (!floating && (od.state & mask))))
					drawRoomObject(i, arg);
			}
		}
		return;
	}
	if (_game.id == GID_SAMNMAX) {
		// This game draws its objects the other way round: later records
		// over earlier ones.
		for (int i = 1; i < _numLocalObjects; i++) {
			if (_objs[i].objectNumber)
				drawRoomObject(i, arg);
		}
		return;
	}
	// Later records are drawn first, earlier records over them.
	for (int i = _numLocalObjects - 1; i > 0; i--) {
		if (_objs[i].objectNumber && (_objs[i].state & mask))
			drawRoomObject(i, arg);
	}
}

void KlermEngine::addObjectToDrawQueue(int object) {
	if (_drawObjectQueNr >= kMaxDrawObjectQueue)
		error("Draw Object Que overflow");
	// The queue holds indexes of local records, as processDrawQueue passes them to drawObject.
	_drawObjectQue[_drawObjectQueNr++] = object;
}

void KlermEngine::removeObjectFromDrawQueue(int index) {
	for (int i = 0; i < _drawObjectQueNr; i++) {
		if (_drawObjectQue[i] == index)
			_drawObjectQue[i] = 0;
	}
}

void KlermEngine::clearDrawObjectQueue() {
	_drawObjectQueNr = 0;
}

void KlermEngine::processDrawQueue() {
	for (int i = 0; i < _drawObjectQueNr; i++) {
		int j = _drawObjectQue[i];
		if (j)
			drawObject(j, 0);
	}
	_drawObjectQueNr = 0;
}

// Marks the strips under an object so that they are drawn again, for the first record with this
// number.
void KlermEngine::markObjectStripsDirty(int object) {
	for (int i = 1; i < _numLocalObjects; i++) {
		const ObjectData &od = _objs[i];
		if (od.objectNumber != object)
			continue;
		if (od.width != 0) {
			int first = MAX<int>(_screenStartStrip, od.x / 8);
			// The end is exclusive: x = 80 and width 32 mark the strips 10 to 13.
			int last = MIN<int>(_screenEndStrip + 1, od.x / 8 + od.width / 8);
			for (int s = first; s < last; s++) {
				if (s >= 0 && s < kNumUsageStrips)
					setGfxUsageBit(s, USAGE_BIT_DIRTY);
			}
		}
		// Set even if no strip was marked, and makes drawObject draw each object in full.
		_backgroundNeedsRedraw = true;
		return;
	}
}

void KlermEngine::doSentence(int verb, int objectA, int objectB) {
	// From version 7 on a sentence about one object twice, or the same
	// sentence again, is not queued.
	if (_game.version >= 7) {
		if (objectA == objectB)
			return;
		if (_sentenceNum) {
			const SentenceTab &last = _sentence[_sentenceNum - 1];
			if (last.verb == verb && last.objectA == objectA && last.objectB == objectB)
				return;
		}
	}
	if (!(_sentenceNum < kNumSentences))
		error("Assertion failed _sentenceNum < NUM_SENTENCE");
	// Sentences form a stack: runNextSentence takes the one added last.
	SentenceTab &st = _sentence[_sentenceNum++];
	st.verb = verb;
	st.objectA = objectA;
	st.objectB = objectB;
	st.preposition = objectB != 0;
	st.freezeCount = 0;
}

namespace {

// ft runs another sentence script for a sentence that names no actor; the
// numbers differ between its releases (the larger have over 460 scripts).
const int kFtLargeReleaseScripts = 460;
// The sentence script of versions 0 to 2.
const int kOldSentenceScript = 2;
// Each row names a script and the one that runs in its place: in the larger release 104 gives way
// to 29.
const struct SentenceScriptChoice {
	bool largeRelease;
	int actorScript, objectScript;
} kFtSentenceScripts[] = {{true, 104, 29}, {false, 103, 28}};

} // End of anonymous namespace

void KlermEngine::runNextSentence() {
	int script = _game.version <= 2 ? kOldSentenceScript : VAR(VAR_SENTENCE_SCRIPT);
	for (int i = 0; i < kNumScriptSlots; i++) {
		// Sentences run one at a time: while the sentence script is alive and not frozen, the next
		// one waits.
		if (vm_slot[i].number == script && vm_slot[i].status != ssDead && vm_slot[i].freezeCount == 0)
			return;
	}
	// A frozen sentence on top also holds back the ones beneath it.
	if (!_sentenceNum || _sentence[_sentenceNum - 1].freezeCount)
		return;
	// The sentence leaves the stack before its script runs, so doSentence may fill the same place
	// again. Its values are therefore copied into arguments or variables first.
	_sentenceNum--;
	const SentenceTab &st = _sentence[_sentenceNum];
	// Versions below 7 drop a sentence about one object twice here, after it has left the stack;
	// later versions refuse it in doSentence.
	if (_game.version < 7 && st.preposition && st.objectB == st.objectA)
		return;
	int args[kNumScriptArguments];
	memset(args, 0, sizeof(args));
	if (_game.version <= 2) {
		// The sentence script of these versions reads the sentence from variables.
		VAR(VAR_ACTIVE_VERB) = st.verb;
		VAR(VAR_ACTIVE_OBJECT1) = st.objectA;
		VAR(VAR_ACTIVE_OBJECT2) = st.objectB;
		VAR(VAR_VERB_ALLOWED) = findVerbHandlerOffset(st.objectA, st.verb) != 0;
	} else {
		args[0] = st.verb;
		args[1] = st.objectA;
		args[2] = st.objectB;
	}
	if (_game.id == GID_FT && !isValidActor(st.objectA) && !isValidActor(st.objectB)) {
		for (const SentenceScriptChoice &c : kFtSentenceScripts) {
			// The replacement needs both the matching release and the script number of the row, so
			// any other sentence script stays as it is.
			if (c.largeRelease == (_numScripts > kFtLargeReleaseScripts) && script == c.actorScript)
				script = c.objectScript;
		}
	}
	// 0xFF means that no script is running, which setOwnerOf tests for, so the sentence script
	// does not start as the child of an earlier one.
	_currentScript = 0xFF;
	// If the script number is 0, the sentence is gone without effect.
	if (script)
		runScript(script, false, false, args);
}

void KlermEngine::runInventoryScript(int i) {
	// Does nothing while the variable is 0, so owner and name changes may come before a game has
	// set its inventory script.
	if (VAR(VAR_INVENTORY_SCRIPT)) {
		// The Macintosh indy3 shows its inventory in verbs of its own.
		if (isIndy3MacInventory()) {
			showIndy3MacInventory();
			return;
		}
		int args[kNumScriptArguments];
		memset(args, 0, sizeof(args));
		// The script gets this value as its first argument and zeroes for the rest; setOwnerOf
		// passes the object from version 6 on, else 0.
		args[0] = i;
		runScript(VAR(VAR_INVENTORY_SCRIPT), false, false, args);
	}
}

} // End of namespace Klerm
