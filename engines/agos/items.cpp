/*
 * Keeps the tree of game items and the property records that hang from them, and answers questions
 * about their names, flags, icons, weight and size. Items point at one another by number, so walks
 * go through derefItem, and number 0 ends a list. unlinkItem and linkItemFirst change the tree;
 * setItemParent adds the inventory redraws to them, moveItemSilently leaves those out. A record is
 * charged to the item heap before it joins a chain, and findProperty is the way back to it.
 * Weights and sizes are not stored as totals but added up from the tree at each call, so they
 * follow any move at once.
 */
#include "engines/agos/agos.h"

#include "common/debug.h"
#include "common/util.h"

namespace AGOS {

namespace {

enum {
	kPlayerNoun = 10000,
	// As a search word this reads as -1 in 16 bits, which matchesNounAdjective accepts as any
	// adjective.
	kPlayerAdjective = 65535,
	// checkPlacement multiplies this by 10, so the player's limit is 60000.
	kPlayerCarryFactor = 6000,
	// Deeper nesting counts nothing: a damaged tree must not recurse forever.
	kMaxContentsDepth = 32
};

// Attribute bits of the later games' object records.
enum {
	kObjectSizeBit = 0x2,
	kObjectWeightBit = 0x4,
	kObjectVolumeBit = 0x8,
	kObjectIconBit = 0x10,
	kObjectHollowBit = 0x200
};

// The Elvira 1 user flag that holds an item's icon.
const int kElvira1IconFlag = 7;

// Adding 3 and clearing the two low bits rounds up: 18 gives 21, then 20; 20 gives 23, then 20
// again.
uint32 roundUpTo4(uint32 size) {
	return (size + 3) & ~3u;
}

} // End of anonymous namespace

// Resets the charge alone; records already hung on items are not freed here.
void AGOSEngine::createItemHeap() {
	_itemHeapUsed = 0;
}

// Charges the heap's budget and hands out no memory, since the records themselves come from new. A
// room record of 18 bytes is charged as 20.
bool AGOSEngine::allocateItem(uint32 size) {
	const uint32 n = roundUpTo4(size);
	// MIN keeps the unsigned subtraction from wrapping if more is in use than the heap holds; the
	// free space is then 0.
	if (n > _itemHeapSize - MIN(_itemHeapUsed, _itemHeapSize))
		return fault("allocateItem: Itemheap overflow");
	_itemHeapUsed += n;
	return true;
}

// Number 0 and numbers past the array give null, and so does an empty slot, so callers have to
// test the result even for a number in range.
Item *AGOSEngine::derefItem(uint item) const {
	if (item == 0)
		return nullptr;
	if (item >= _itemArraySize) {
		debug(1, "derefItem: invalid item %d", item);
		return nullptr;
	}
	return _itemArray[item];
}

// Searches the whole array, so the cost grows with the number of items. Null gives 0, the number
// for no item; a pointer that is not in the array is an error.
uint AGOSEngine::itemPtrToID(const Item *item) const {
	if (!item)
		return 0;
	for (uint i = 0; i < _itemArraySize; i++) {
		if (_itemArray[i] == item)
			return i;
	}
	error("itemPtrToID: not found");
	return 0;
}

// Item 1 must exist by now, as it becomes the player. It gets a player record first and then a
// user flag record, which therefore stands ahead of it in the chain.
void AGOSEngine::createPlayer() {
	Item *player = derefItem(1);
	if (!player) {
		fault("createPlayer: player create failure");
		return;
	}
	player->noun = kPlayerNoun;
	player->adjective = kPlayerAdjective;
	_playerItem = player;
	PlayerProperty *p = new PlayerProperty();
	p->carryFactor = kPlayerCarryFactor;
	p->value1 = 1;
	p->value2 = 1;
	// addProperty deletes p when the heap is full, so p must not be used after a failure.
	if (!addProperty(player, kPlayerType, p, kPlayerSize) || !userFlagRecord(player)) {
		// The heap's own overflow is reported first; this names what it cost.
		fault("createPlayer: player create failure");
		return;
	}
	writeUserFlag(player, 0, 0);
}

// Takes ownership of the record: it is either linked to the item or deleted. The size is the heap
// charge of the games' layout, not sizeof. Being put in front, a new record hides an older one of
// the same type from findProperty.
ItemProperty *AGOSEngine::addProperty(Item *item, uint type, ItemProperty *record, uint32 size) {
	if (!allocateItem(size)) {
		delete record;
		return nullptr;
	}
	record->type = (uint16)type;
	record->next = item->properties;
	item->properties = record;
	return record;
}

// The item's own records win over inherited ones, wherever the inherit record stands in the chain.
// Callers cast the result by type, so a record must be added under the type that fits its struct.
ItemProperty *AGOSEngine::findProperty(Item *item, uint type) const {
	if (!item)
		return nullptr;
	const Item *inherited = nullptr;
	for (ItemProperty *p = item->properties; p; p = p->next) {
		if (p->type == type)
			return p;
		// The walk goes on after an inherit record; with several of them the one nearest the
		// chain's end counts.
		if (p->type == kInheritType)
			inherited = derefItem(static_cast<InheritProperty *>(p)->inheritItem);
	}
	// One level only: the inherited item's own inherit records are not followed.
	if (inherited) {
		for (ItemProperty *p = inherited->properties; p; p = p->next) {
			if (p->type == type)
				return p;
		}
	}
	return nullptr;
}

// Counts the set bits below the given one. With attributeBits 0x16 the icon bit 0x10 has 0x2 and
// 0x4 below it, so its value is params[2]. The bit itself is not tested here; callers check it
// first.
uint AGOSEngine::getObjectParamOffset(const ObjectProperty *object, uint32 bit) {
	uint n = 0;
	for (uint32 b = 1; b < bit && b < (1u << kObjectParamCount); b <<= 1) {
		if (object->attributeBits & b)
			n++;
	}
	return n;
}

int AGOSEngine::readUserFlag(Item *item, int n) const {
	UserFlagProperty *p = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType));
	if (!p || n < 0 || n >= kUserFlagCount)
		return 0;
	return p->flagValues[n];
}

// Finds the record or makes an empty one. A record reached through an inherit link counts as
// found, so a write to it changes the inherited item's flags.
UserFlagProperty *AGOSEngine::userFlagRecord(Item *item) {
	if (!item)
		return nullptr;
	if (ItemProperty *p = findProperty(item, kUserFlagType))
		return static_cast<UserFlagProperty *>(p);
	return static_cast<UserFlagProperty *>(addProperty(item, kUserFlagType, new UserFlagProperty(), kUserFlagSize));
}

UserFlagProperty *AGOSEngine::userFlagRecordInPlay(Item *item) {
	UserFlagProperty *p = userFlagRecord(item);
	// A record that cannot be made during play ends the game, as at load.
	if (item && !p)
		failOnFault();
	return p;
}

// Makes the record if it is missing, even when n is out of range and nothing is written. Values
// are cut to 16 bits.
void AGOSEngine::writeUserFlag(Item *item, int n, int value) {
	UserFlagProperty *p = userFlagRecordInPlay(item);
	if (p && n >= 0 && n < kUserFlagCount)
		p->flagValues[n] = (int16)value;
}

// The two placeholders are what readItemArgLenient returns for the player and the player's parent;
// they give -1, as a null item does.
int AGOSEngine::readUserFlagChecked(Item *item, int n) const {
	if (!item || item == &_placeholderItem2 || item == &_placeholderItem3)
		return -1;
	return readUserFlag(item, n);
}

uint AGOSEngine::readUserItem(Item *item, int n) const {
	UserFlagProperty *p = static_cast<UserFlagProperty *>(findProperty(item, kUserFlagType));
	if (!p || n != 0)
		return 0;
	return p->flagItem;
}

void AGOSEngine::writeUserItem(Item *item, int n, uint value) {
	UserFlagProperty *p = userFlagRecordInPlay(item);
	if (p && n == 0)
		p->flagItem = (uint16)value;
}

uint AGOSEngine::getItemIcon(Item *item) const {
	if (getGameType() == kGameTypeElvira1)
		return (uint16)readUserFlag(item, kElvira1IconFlag);
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(item, kObjectType));
	if (!o || !(o->attributeBits & kObjectIconBit))
		return 0;
	// Parameters are signed; the cast turns a stored -1 into 65535 rather than a huge unsigned
	// number.
	return (uint16)o->params[getObjectParamOffset(o, kObjectIconBit)];
}

// In Elvira 1 an icon of 0 means none. In the later games the attribute bit decides, so an icon
// numbered 0 still counts.
bool AGOSEngine::hasIcon(Item *item) const {
	if (getGameType() == kGameTypeElvira1)
		return readUserFlag(item, kElvira1IconFlag) != 0;
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(item, kObjectType));
	return o && (o->attributeBits & kObjectIconBit);
}

// The children form a singly linked list, so the sibling before the item has to be found to close
// the gap. Parent and next are cleared at the end, which lets linkItemFirst accept the item again.
void AGOSEngine::unlinkItem(Item *item) {
	if (!item || item->parent == 0)
		return;
	Item *parent = derefItem(item->parent);
	if (!parent || parent->child == 0)
		error("unlinkItem: parent empty");
	const uint self = itemPtrToID(item);
	if (parent->child == self) {
		parent->child = item->next;
	} else {
		// A damaged tree could loop: no walk takes more steps than there are items.
		Item *sibling = derefItem(parent->child);
		uint steps = 0;
		while (sibling && sibling->next != self && ++steps < _itemArraySize)
			sibling = derefItem(sibling->next);
		if (!sibling || sibling->next != self)
			error("unlinkItem: parent does not contain child");
		sibling->next = item->next;
	}
	item->parent = 0;
	item->next = 0;
}

// Does nothing for an item that still has a parent, so unlinkItem must come first. The item goes
// ahead of its new siblings; with a null parent it stays at the top of the tree.
void AGOSEngine::linkItemFirst(Item *item, Item *parent) {
	if (!item || item->parent != 0)
		return;
	item->parent = (uint16)itemPtrToID(parent);
	if (parent) {
		item->next = parent->child;
		parent->child = (uint16)itemPtrToID(item);
	} else {
		item->next = 0;
	}
}

void AGOSEngine::setItemParent(Item *item, Item *parent) {
	if (!item)
		return;
	if (item == parent)
		error("setItemParent: Trying to set item as its own parent");
	// Has to be read before unlinkItem, which clears the parent number.
	Item *oldParent = derefItem(item->parent);
	if (item->parent)
		unlinkItem(item);
	// Drawn while the item hangs nowhere, so the old container's icons already lack it.
	refreshInventoriesOf(oldParent);
	linkItemFirst(item, parent);
	refreshInventoriesOf(parent);
}

// Moves an item without touching the windows. Moving it out and back puts it first among its
// siblings, whatever its place was before.
void AGOSEngine::moveItemSilently(Item *item, Item *parent) {
	if (!item || item == parent)
		return;
	if (item->parent)
		unlinkItem(item);
	linkItemFirst(item, parent);
}

void AGOSEngine::refreshInventoriesOf(Item *item) {
	if (_noInventoryRefresh || !item)
		return;
	mouseOff();
	for (uint i = 0; i < kScriptWindowCount; i++) {
		WindowRecord *window = _windowTable[i];
		if (!window || !window->iconArray || window->iconArray->itemRef != item)
			continue;
		// A window that is being printed to is marked for later instead of drawn over now.
		if (_windowPrintState[i]) {
			_windowIconsDirty[i] = 1;
		} else {
			_windowIconsDirty[i] = 0;
			drawIconArray(i, item, window->iconArray->line, window->iconArray->classMask);
		}
	}
	mouseOn();
}

// The walk's position lies in _classIterNext, so one walk can run at a time: starting another
// loses the place of the first. A mask of 0 accepts any class.
Item *AGOSEngine::findFirstChildOfClass(Item *parent, uint mask) {
	if (!parent)
		return nullptr;
	_classIterNext = parent->child;
	return findNextChildOfClass(mask);
}

Item *AGOSEngine::findNextChildOfClass(uint mask) {
	uint steps = 0;
	while (_classIterNext && steps++ < _itemArraySize) {
		Item *child = derefItem(_classIterNext);
		if (!child)
			break;
		// Stepping on before returning lets the caller move the returned child without breaking
		// the walk.
		_classIterNext = child->next;
		if (mask == 0 || (child->classBits & mask))
			return child;
	}
	_classIterNext = 0;
	return nullptr;
}

bool AGOSEngine::matchesNounAdjective(const Item *item, int adjective, int noun) const {
	if ((uint16)noun != item->noun)
		return false;
	return (int16)adjective == -1 || (uint16)adjective == item->adjective;
}

Item *AGOSEngine::findFirstItemByName(int adjective, int noun) const {
	for (uint i = 1; i < _itemArraySize; i++) {
		Item *item = _itemArray[i];
		if (item && matchesNounAdjective(item, adjective, noun))
			return item;
	}
	return nullptr;
}

// A null item has number 0, so the search then starts at item 1, just as findFirstItemByName does.
Item *AGOSEngine::findNextItemByName(Item *after, int adjective, int noun) const {
	for (uint i = itemPtrToID(after) + 1; i < _itemArraySize; i++) {
		Item *item = _itemArray[i];
		if (item && matchesNounAdjective(item, adjective, noun))
			return item;
	}
	return nullptr;
}

// An item does not count as its own ancestor, and null on either side gives false.
bool AGOSEngine::isAncestor(Item *a, Item *b) const {
	if (!a || !b)
		return false;
	uint steps = 0;
	for (Item *p = derefItem(b->parent); p && steps < _itemArraySize; p = derefItem(p->parent), steps++) {
		if (p == a)
			return true;
	}
	return false;
}

int AGOSEngine::itemWeight(Item *item) const {
	if (getGameType() == kGameTypeElvira1) {
		if (ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType)))
			return o->weight;
		if (PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(item, kPlayerType)))
			return p->weight;
		return 0;
	}
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(item, kObjectType));
	if (!o || !(o->attributeBits & kObjectWeightBit))
		return 0;
	return o->params[getObjectParamOffset(o, kObjectWeightBit)];
}

// The depth limit bounds nesting and the step count bounds a looping sibling list; each guards
// against a different kind of damaged tree.
int AGOSEngine::totalWeightAtDepth(Item *item, int depth) {
	if (!item || depth > kMaxContentsDepth)
		return 0;
	int weight = itemWeight(item);
	uint steps = 0;
	for (Item *child = derefItem(item->child); child && steps < _itemArraySize; child = derefItem(child->next), steps++)
		weight += totalWeightAtDepth(child, depth + 1);
	return weight;
}

int AGOSEngine::totalWeight(Item *item) {
	return totalWeightAtDepth(item, 0);
}

int AGOSEngine::itemSizeAtDepth(Item *item, int depth) {
	if (!item || depth > kMaxContentsDepth)
		return 0;
	if (getGameType() == kGameTypeElvira1) {
		ObjectPropertyE1 *o = static_cast<ObjectPropertyE1 *>(findProperty(item, kObjectType));
		PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(item, kPlayerType));
		ContainerProperty *c = static_cast<ContainerProperty *>(findProperty(item, kContainerType));
		if (c && (c->containerFlags & 1))
			return (o ? o->containerSize : p ? p->size : 0) + contentsSizeAtDepth(item, depth + 1);
		return o ? o->weight : p ? p->weight : 0;
	}
	ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(item, kObjectType));
	if (!o)
		return 0;
	const int own = (o->attributeBits & kObjectSizeBit) ? o->params[getObjectParamOffset(o, kObjectSizeBit)] : 0;
	// Contents add to the size of hollow objects alone: one of size 5 holding two objects of size
	// 3 counts 11.
	if (o->attributeBits & kObjectHollowBit)
		return own + contentsSizeAtDepth(item, depth + 1);
	return own;
}

int AGOSEngine::contentsSizeAtDepth(Item *item, int depth) {
	if (!item || depth > kMaxContentsDepth)
		return 0;
	int size = 0;
	uint steps = 0;
	for (Item *child = derefItem(item->child); child && steps < _itemArraySize; child = derefItem(child->next), steps++)
		size += itemSizeAtDepth(child, depth);
	return size;
}

int AGOSEngine::contentsSize(Item *item) {
	return contentsSizeAtDepth(item, 0);
}

// Returns 0 if the item may go in, -1 if there is no room and -2 if it is too heavy. A container
// without the records that set a limit accepts anything.
int AGOSEngine::checkPlacement(Item *item, Item *container) {
	if (!item || !container)
		return 0;
	Item *oldParent = derefItem(item->parent);
	if (getGameType() != kGameTypeElvira1) {
		ObjectProperty *o = static_cast<ObjectProperty *>(findProperty(container, kObjectType));
		if (!o)
			return 0;
		// The item is taken out while the contents are measured, so one already inside is not
		// counted twice. It must be back under its old parent before any return.
		moveItemSilently(item, nullptr);
		const int used = contentsSize(container);
		moveItemSilently(item, oldParent);
		// With a volume of 10 and 7 in use, an item of size 3 fits exactly and one of size 4 gives
		// -1.
		if ((o->attributeBits & kObjectVolumeBit) &&
			o->params[getObjectParamOffset(o, kObjectVolumeBit)] - used - itemSizeAtDepth(item, 0) < 0)
			return -1;
		return 0;
	}
	PlayerProperty *p = static_cast<PlayerProperty *>(findProperty(container, kPlayerType));
	ContainerProperty *c = static_cast<ContainerProperty *>(findProperty(container, kContainerType));
	if (!p && !c)
		return 0;
	moveItemSilently(item, nullptr);
	int own;
	if (c) {
		const int used = contentsSize(container);
		own = itemWeight(container);
		moveItemSilently(item, oldParent);
		if (c->capacity - used - itemSizeAtDepth(item, 0) < 0)
			return -1;
	} else {
		own = itemWeight(container);
		moveItemSilently(item, oldParent);
	}
	// Comes after the test for room, so an item that fails both is reported as -1.
	if (p && itemWeight(item) + own > p->carryFactor * 10)
		return -2;
	return 0;
}

Item *AGOSEngine::readItemArg() {
	const int16 value = readCodeWord();
	switch (value) {
	case ITEM_A_PARENT:
		return derefItem(playerItem()->parent);
	case ACTOR_ITEM:
		error("actor: is this code ever used?");
		return nullptr;
	case ME_ITEM:
		return playerItem();
	case OBJECT_ITEM:
		return _commandItem2;
	case SUBJECT_ITEM:
		return _commandItem1;
	default:
		// The word was read as signed; the cast brings back item numbers from 32768 up.
		return derefItem((uint16)value);
	}
}

// Gives placeholder items for the player and the player's parent, so that callers can tell these
// by address from ordinary items.
Item *AGOSEngine::readItemArgLenient() {
	const int16 value = readCodeWord();
	switch (value) {
	case ITEM_A_PARENT:
		return &_placeholderItem3;
	case ACTOR_ITEM:
		return nullptr;
	case ME_ITEM:
		return &_placeholderItem2;
	case OBJECT_ITEM:
		return _commandItem2;
	case SUBJECT_ITEM:
		return _commandItem1;
	default:
		return derefItem((uint16)value);
	}
}

// Gives numbers without looking them up, so a plain number may name no item. The player is 1, the
// item createPlayer sets up, and a missing command item gives 0.
uint AGOSEngine::readItemNumberArg() {
	const int16 value = readCodeWord();
	switch (value) {
	case ITEM_A_PARENT:
		return playerItem()->parent;
	case ACTOR_ITEM:
		return 0;
	case ME_ITEM:
		return 1;
	case OBJECT_ITEM:
		return itemPtrToID(_commandItem2);
	case SUBJECT_ITEM:
		return itemPtrToID(_commandItem1);
	default:
		return (uint16)value;
	}
}

} // End of namespace AGOS
