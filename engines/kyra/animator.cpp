/*
 * Runs the redraw cycle for a room's movable things: saved background blocks go back at the old
 * positions, blocks under the new positions are saved, the objects are drawn, and flagged areas
 * are copied to the visible page. The objects live in one array split into actors, sprites and
 * items, while a list linked through their next pointers and sorted by sortY fixes the drawing
 * order. Methods that change an object set its refreshFlag and bkgdChangeFlag, and the cycle
 * clears them as it handles them. The array must be allocated by init and filled by
 * setupAnimObjects before objects are queued.
 */
#include "engines/kyra/animator.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sprites.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

// The shape table serves two uses here: item pictures start at entry 216 and the items' background
// buffers at 361. The kStatus values are bits of _brandonStatusBits.
enum {
	kObjectSize = 64,
	kFirstItemShape = 216,
	kFirstItemBackground = 361,
	kPlayerSpecialFrame = 88,
	kRoomBottom = 136,
	kStatusFrame88 = 1 << 3,
	kStatusShadow = 1 << 5,
	kStatusTinted = 1 << 6
};

// Heads of talking characters, by object 0 to 4.
const int kHeadOffsetX[5] = { 6, 4, 8, 3, 6 };
// An offset and its mirrored partner add up to 8, for example 6 + 2 for object 0, so a change to
// one table needs the matching change in the other.
const int kHeadOffsetXMirrored[5] = { 2, 4, 0, 5, 2 };
const int kHeadOffsetY[5] = { 0, 8, 1, 1, 0 };
// These are shape numbers. A speaker's head is its base plus _headFrame, so object 1 with head
// frame 2 shows shape 55, and its idle head is shape 57.
const int kIdleHead[5] = { 21, 57, 93, 0, 0 };
const int kTalkingHeadBase[5] = { 17, 53, 89, 0, 0 };

// The rooms in which character 2 shows its idle head.
const int kRoomsWithHead2[] = { 86, 77 };

const uint8 kCharacterHeights[kCharacterCount] = { 48, 40, 48, 47, 56, 44, 42, 47, 38, 35, 40 };
const uint16 kInitFrames[5] = { 7, 41, 77, 0, 0 };

// A character's background buffer holds an 8 x 69 block.
const uint32 kCharBkgdBufferSize = 8 * 69 * 8;

} // End of anonymous namespace

ScreenAnimator::ScreenAnimator(KyraEngine *vm, OSystem *system)
	: _drawingSuspended(0), _updateScreen(false), _brandonFormFrame(kBrandonFormFirst), _lastPlayerScaleX(256),
	  _lastPlayerScaleY(256), _vm(vm), _screen(vm->screen()), _ready(false), _screenObjects(0), _actors(0),
	  _sprites(0), _items(0), _actorCount(0), _spriteCount(0), _itemCount(0), _objectQueue(0), _brandonScaleX(256),
	  _brandonScaleY(256), _savedWidth(0), _savedHeight(0) {
	// These two buffers last as long as the animator, while close and init replace the object
	// array.
	for (uint8 *&buffer : _charBkgdBuffers) {
		buffer = new uint8[kCharBkgdBufferSize];
		memset(buffer, 0, kCharBkgdBufferSize);
	}
}

ScreenAnimator::~ScreenAnimator() {
	close();
	for (uint8 *buffer : _charBkgdBuffers)
		delete[] buffer;
}

// May be called again: close frees the earlier array first. With 5 actors and 11 sprites the items
// start at index 16, the number prepDrawAllObjects tests for, so other counts would need a change
// there too.
void ScreenAnimator::init(int actors, int anims, int items) {
	close();
	_screenObjects = new AnimObject[actors + anims + items];
	if (!_screenObjects)
		error("Assertion failed _screenObjects (%s, %d)", __FILE__, __LINE__);
	memset(_screenObjects, 0, sizeof(AnimObject) * (actors + anims + items));
	_actorCount = actors;
	_spriteCount = anims;
	_itemCount = items;
	_actors = _screenObjects;
	_sprites = _screenObjects + actors;
	_items = _sprites + anims;
	_brandonFormFrame = kBrandonFormFirst;
	_ready = true;
}

void ScreenAnimator::close() {
	if (_ready) {
		delete[] _screenObjects;
		_screenObjects = 0;
	}
	_ready = false;
	_actors = _sprites = _items = 0;
	_objectQueue = 0;
}

void ScreenAnimator::setupAnimObjects() {
	_brandonFormFrame = kBrandonFormFirst;
	// Wiping an object also drops its queue link and its background pointer. The index is its
	// place in the whole array, and drawing uses it to tell the player, the other actors and the
	// items apart.
	for (int i = 0; i < objectCount(); ++i) {
		memset(&_screenObjects[i], 0, sizeof(AnimObject));
		_screenObjects[i].index = (uint8)i;
	}
	for (int i = 0; i < _actorCount; ++i) {
		AnimObject &o = _actors[i];
		o.flags = 0x800;
		// The buffers belong to the animator, so an object must not free its background. Actor 0
		// has the first one to itself; the other actors use the second.
		o.background = _charBkgdBuffers[i ? 1 : 0];
		o.active = i == 0;
		o.bkgdSize = (uint16)Screen::getRectSize(4, i ? 64 : 48);
		// This is the limit preserveOrRestoreBackground checks. A block of 4 columns and 48 rows
		// takes 4 * 8 * 48 = 1536 bytes and fits the 4416 of the buffer.
		o.bkgdCapacity = kCharBkgdBufferSize;
		o.width = 4;
		o.height = 48;
		o.extraWidth = 4;
		o.extraHeight = 3;
	}
	for (int i = 0; i < _itemCount; ++i) {
		AnimObject &o = _items[i];
		o.background = _vm->_shapeTable[kFirstItemBackground + i];
		o.bkgdSize = (uint16)Screen::getRectSize(3, 24);
		o.bkgdCapacity = o.bkgdSize;
		o.width = 3;
		o.height = 16;
	}
	_objectQueue = 0;
}

// Inserts by rising sortY and returns the head, which the caller must store. Among equal keys the
// new object goes first and is drawn earlier: adding 80 to 40, 80 gives 40, new 80, old 80.
AnimObject *ScreenAnimator::objectQueue(AnimObject *queue, AnimObject *add) {
	// An object linked to itself would make the walks along the list endless, so the link is cut
	// first.
	if (add->next == add)
		add->next = 0;
	if (queue && queue->sortY < add->sortY) {
		AnimObject *cur = queue;
		while (cur->next && cur->next->sortY < add->sortY)
			cur = cur->next;
		add->next = cur->next;
		cur->next = add;
		return queue;
	}
	add->next = queue;
	return add;
}

AnimObject *ScreenAnimator::objectAddHead(AnimObject *queue, AnimObject *head) {
	head->next = queue;
	return head;
}

// An object that is not in the list leaves it unchanged. The removed object keeps its own next
// pointer, which the next insertion overwrites.
AnimObject *ScreenAnimator::objectRemoveQueue(AnimObject *queue, AnimObject *rem) {
	if (!queue)
		return 0;
	if (queue == rem)
		return rem->next;
	for (AnimObject *cur = queue; cur->next; cur = cur->next) {
		if (cur->next == rem) {
			cur->next = rem->next;
			break;
		}
	}
	return queue;
}

// Does not look whether the object is linked already; refreshObject, which unlinks first, is the
// one for an object that may be queued.
void ScreenAnimator::addObjectToQueue(AnimObject *object) {
	if (!_objectQueue)
		_objectQueue = objectAddHead(0, object);
	else
		_objectQueue = objectQueue(_objectQueue, object);
}

// A new sortY does not move an object by itself, so it is taken out and inserted again at its new
// depth.
void ScreenAnimator::refreshObject(AnimObject *object) {
	_objectQueue = objectRemoveQueue(_objectQueue, object);
	if (_objectQueue)
		_objectQueue = objectQueue(_objectQueue, object);
	else
		_objectQueue = objectAddHead(0, object);
}

void ScreenAnimator::preserveOrRestoreBackground(AnimObject *obj, bool restore) {
	// The width counts columns of 8 pixels. An object without a buffer, or with a block larger
	// than its buffer, is neither saved nor restored.
	if (!obj->background || obj->width > 40 || obj->height > kRoomBottom ||
	    (uint32)obj->width * 8 * obj->height > obj->bkgdCapacity)
		return;
	int x = restore ? obj->x2 : obj->x1;
	int y = restore ? obj->y2 : obj->y1;
	// Saving and restoring clamp alike, so a block returns to where it was taken. With x1 = 300
	// and a width of 4, column 37 becomes 35 and x becomes 280.
	x = CLIP(x / 8, 0, 39 - obj->width) * 8;
	y = CLIP(y, 0, kRoomBottom - obj->height);
	// A width of 40 puts the upper column limit at -1, so x can still come out negative here.
	if (x < 0 || y < 0)
		return;
	if (restore)
		_screen->copyBlockToPage(_screen->_curPage, x, y, obj->width * 8, obj->height, obj->background);
	else
		_screen->copyRegionToBuffer(_screen->_curPage, x, y, obj->width * 8, obj->height, obj->background);
}

void ScreenAnimator::preserveAnyChangedBackgrounds() {
	_screen->_curPage = 2;
	for (AnimObject *cur = _objectQueue; cur; cur = cur->next) {
		if (cur->active && !cur->disable && cur->bkgdChangeFlag) {
			preserveOrRestoreBackground(cur, false);
			cur->bkgdChangeFlag = 0;
		}
	}
	_screen->_curPage = 0;
}

void ScreenAnimator::restoreAllObjectBackground() {
	_screen->_curPage = 2;
	for (AnimObject *cur = _objectQueue; cur; cur = cur->next) {
		if (cur->active && !cur->disable) {
			preserveOrRestoreBackground(cur, true);
			// From here on the old position equals the current one, where the next save takes its
			// block. The step must follow the restore, which still needs the former x2 and y2.
			cur->x2 = cur->x1;
			cur->y2 = cur->y1;
		}
	}
	_screen->_curPage = 0;
}

void ScreenAnimator::preserveAllBackgrounds() {
	// Unlike the two methods above, this one puts back whatever page was current instead of page
	// 0.
	const int previousPage = _screen->_curPage;
	_screen->_curPage = 2;
	for (AnimObject *cur = _objectQueue; cur; cur = cur->next) {
		if (cur->active && !cur->disable) {
			preserveOrRestoreBackground(cur, false);
			cur->bkgdChangeFlag = 0;
		}
	}
	_screen->_curPage = previousPage;
}

void ScreenAnimator::flagAllObjectsForBkgdChange() {
	for (AnimObject *cur = _objectQueue; cur; cur = cur->next)
		cur->bkgdChangeFlag = 1;
}

void ScreenAnimator::flagAllObjectsForRefresh() {
	for (AnimObject *cur = _objectQueue; cur; cur = cur->next)
		cur->refreshFlag = 1;
}

void ScreenAnimator::prepDrawAllObjects() {
	if (_drawingSuspended)
		return;
	const uint16 status = _vm->_brandonStatusBits;
	const int shadow = (status & kStatusShadow) ? 0x200 : 0;
	const bool tinted = (status & kStatusTinted) != 0;
	const uint8 *colourMap = _vm->_brandonPoisonColourMap;
	for (AnimObject *cur = _objectQueue; cur; cur = cur->next) {
		if (!cur->active)
			continue;
		// Objects without flag 0x800 take layer 7. The flag is set further down for each object
		// drawn, so later passes take the layer from sortY, or 0 for a disabled object.
		int layer = 7;
		if (cur->flags & 0x800)
			layer = cur->disable ? 0 : _vm->_sprites->getDrawLayer(cur->sortY);

		const int index = cur->index;
		// Heads are drawn during a chat, and the index test keeps the lookups inside the
		// five-entry head tables. The player in frame 88 gets no separate head.
		if (_vm->_chatCharNum != 0xFF && index < kAnimActors && !(index == 0 && _vm->_characterList[0].animFrame == kPlayerSpecialFrame)) {
			int head = (index == _vm->_speakerCharNum) ? kTalkingHeadBase[index] + _vm->_headFrame : kIdleHead[index];
			if (index == 2 && index != _vm->_speakerCharNum) {
				bool headRoom = false;
				for (int room : kRoomsWithHead2)
					headRoom |= _vm->_characterList[2].sceneId == room;
				if (!headRoom)
					head = -1;
			}
			// This also drops the -1 that hides the head of character 2.
			if (head >= 0 && head < kShapeTableSize) {
				const bool mirrored = cur->flags & 1;
				// The offset shrinks with the scale, where 256 is full size: 6 at scale 128
				// becomes 3.
				int x = cur->x1 + (mirrored ? kHeadOffsetXMirrored[index] : kHeadOffsetX[index]) * _lastPlayerScaleX / 256;
				const int y = cur->y1 + kHeadOffsetY[index] * _lastPlayerScaleY / 256;
				if (_vm->_scaleMode && _lastPlayerScaleX != 256)
					++x;
				const uint8 *shape = _vm->_shapeTable[head];
				if (index) {
					_screen->drawShape(2, shape, x, y, 0, (cur->flags & 1) | 0x800, layer);
				} else if (!(status & kBrandonSpecialForm1)) {
					// The poison colours go through the shade table once.
					if (tinted)
						_screen->drawShape(2, shape, x, y, 0, shadow | (cur->flags & 1) | 0x4904, colourMap, 1, (int)_vm->_brandonTint,
						                   layer, _brandonScaleX, _brandonScaleY);
					else
						_screen->drawShape(2, shape, x, y, 0, shadow | (cur->flags & 1) | 0x904, colourMap, 1, layer, _brandonScaleX,
						                   _brandonScaleY);
				}
				cur->flags |= 0x800;
			}
		}

		cur->flags |= 0x800;
		if (index == 0) {
			int flags = cur->flags;
			// The special form is not drawn mirrored. The bit is cleared in the local copy, so the
			// object keeps its facing for later.
			if (status & kBrandonSpecialForm1)
				flags &= ~1;
			const bool useMap = !shadow && !tinted;
			// Each added flag goes with its own extra arguments: 0x4000 with the tint, 0x100 with
			// the colour map and the 1, 0x4 with the two scales. Change a flag and its arguments
			// together.
			if (!_vm->_scaleMode) {
				if (tinted)
					_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, flags | shadow | 0x4000, (int)_vm->_brandonTint, layer);
				else if (useMap)
					_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, flags | shadow | 0x100, colourMap, 1, layer);
				else
					_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, flags | shadow, layer);
			} else {
				if (tinted)
					_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, flags | shadow | 0x4004, (int)_vm->_brandonTint, layer,
					                   _brandonScaleX, _brandonScaleY);
				else if (useMap)
					_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, flags | shadow | 0x104, colourMap, 1, layer,
					                   _brandonScaleX, _brandonScaleY);
				else
					_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, flags | shadow | 0x4, layer, _brandonScaleX, _brandonScaleY);
			}
		} else if (index >= 16) {
			// Items are scaled by the row they stand on, even when _scaleMode is off; the clip
			// keeps the row inside the table.
			const int scale = _vm->_scaleTable[CLIP<int>(cur->sortY, 0, kScaleTableSize - 1)];
			_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, cur->flags | 0x804, layer, scale, scale);
		} else {
			_screen->drawShape(2, cur->shape, cur->x1, cur->y1, 0, cur->flags, layer);
		}
	}
}

void ScreenAnimator::copyChangedObjectsForward(bool forceAll) {
	for (AnimObject *cur = _objectQueue; cur; cur = cur->next) {
		if (!cur->active || !(cur->refreshFlag || forceAll))
			continue;
		// The copied area is wider than the object by a column on either side. With x1 = 100, a
		// width of 4 and an extraWidth of 4, it starts at column 12 - 0 - 1 = 11 and spans 0 + 4 +
		// 2 = 6 columns.
		int column = MAX(cur->x1 / 8 - cur->extraWidth / 8 - 1, 1);
		if (column > 39)
			continue;
		const int columns = MIN<int>(cur->extraWidth / 8 + cur->width + 2, 39 - column);
		const int top = MAX<int>(cur->y1 - cur->extraHeight, 8);
		if (top > kRoomBottom)
			continue;
		const int rows = MIN<int>(cur->height + 2 * cur->extraHeight, kRoomBottom - top);
		if (columns > 0 && rows > 0)
			_screen->copyRegion(column * 8, top, column * 8, top, columns * 8, rows, 2, 0, 2);
		// The flag is cleared even if no rows or columns were left to copy, but an object skipped
		// above for lying past the edge stays flagged.
		cur->refreshFlag = 0;
		_updateScreen = true;
	}
	if (_updateScreen) {
		_screen->updateScreen();
		_updateScreen = false;
	}
}

// Restoring must come before saving, or a saved block would contain the pictures of objects still
// standing on page 2.
void ScreenAnimator::updateAllObjectShapes() {
	restoreAllObjectBackground();
	preserveAnyChangedBackgrounds();
	prepDrawAllObjects();
	copyChangedObjectsForward(false);
}

// Facings 0 and 4 match neither range and leave the mirroring as it was.
void ScreenAnimator::setMirroring(AnimObject *obj, int facing) {
	if (facing >= 1 && facing <= 3)
		obj->flags |= 1;
	else if (facing >= 5 && facing <= 7)
		obj->flags &= ~1;
}

void ScreenAnimator::placeCharacterObject(AnimObject *obj, int character, bool scaled) {
	const Character &ch = _vm->_characterList[character];
	int xOffset = 0, yOffset = 0;
	// The offset table starts at frame 7, so frame 7 uses record 0. Frames outside the table get
	// offsets of 0.
	const int record = ch.animFrame - 7;
	if (_vm->_defaultShapeTable && record >= 0 && record < _vm->_defaultShapeTableSize) {
		xOffset = _vm->_defaultShapeTable[record].xOffset;
		yOffset = _vm->_defaultShapeTable[record].yOffset;
	}
	if (scaled && _vm->_scaleMode) {
		const int scale = _vm->_scaleTable[CLIP<int>(ch.y1, 0, kScaleTableSize - 1)];
		// Any character's scaled placement changes the last scale, which positions the heads; the
		// size the player is drawn at changes for character 0 alone.
		_lastPlayerScaleX = _lastPlayerScaleY = scale;
		if (character == 0)
			_brandonScaleX = _brandonScaleY = scale;
		// At scale 128 an offset of -24 counts as -12, so feet at x 160 put the object at 148.
		obj->x1 = (int16)(ch.x1 + scale * xOffset / 256);
		obj->y1 = (int16)(ch.y1 + scale * yOffset / 256);
	} else {
		obj->x1 = (int16)(ch.x1 + xOffset);
		obj->y1 = (int16)(ch.y1 + yOffset);
	}
}

void ScreenAnimator::animAddNPC(int character) {
	if (character < 0 || character >= _actorCount)
		return;
	// Page 2 has to be free of objects before the new one's background is saved from it.
	restoreAllObjectBackground();
	AnimObject *obj = &_actors[character];
	const Character &ch = _vm->_characterList[character];
	obj->active = 1;
	obj->refreshFlag = 1;
	obj->bkgdChangeFlag = 1;
	obj->sortY = ch.y1;
	obj->shape = ch.animFrame < kShapeTableSize ? _vm->_shapeTable[ch.animFrame] : 0;
	obj->frameNumber = ch.animFrame;
	placeCharacterObject(obj, character, false);
	obj->x2 = obj->x1;
	obj->y2 = obj->y1;
	setMirroring(obj, ch.facing);
	addObjectToQueue(obj);
	preserveAnyChangedBackgrounds();
	// Saving has just cleared bkgdChangeFlag. Setting both flags again makes the next
	// updateAllObjectShapes save the block anew and show the character, which is not drawn here.
	obj->refreshFlag = 1;
	obj->bkgdChangeFlag = 1;
}

// Updates the object and its depth but draws nothing. x2 and y2 stay untouched, so the next
// restore still finds the old position.
void ScreenAnimator::animRefreshNPC(int character) {
	if (character < 0 || character >= _actorCount)
		return;
	AnimObject *obj = &_actors[character];
	Character &ch = _vm->_characterList[character];
	obj->refreshFlag = 1;
	obj->bkgdChangeFlag = 1;
	setMirroring(obj, ch.facing);
	obj->sortY = ch.y1;
	obj->shape = ch.animFrame < kShapeTableSize ? _vm->_shapeTable[ch.animFrame] : 0;
	obj->frameNumber = ch.animFrame;
	if (character == 0) {
		const uint16 status = _vm->_brandonStatusBits;
		if (status & (kBrandonSpecialForm1 | kStatusFrame88)) {
			ch.animFrame = kPlayerSpecialFrame;
			obj->frameNumber = kPlayerSpecialFrame;
		}
		// This comes after the frame 88 case because it overrides it. A step request shows frames
		// 113 to 121 over nine refreshes, then the counter returns to 113.
		if (status & kBrandonSpecialForm1) {
			obj->frameNumber = _brandonFormFrame;
			ch.animFrame = _brandonFormFrame;
			obj->shape = _vm->_shapeTable[_brandonFormFrame];
			// One step request runs the form through all its frames, one per
			// refresh; the request is used up when the run wraps around.
			if (_vm->_statusBit1StepPending && ++_brandonFormFrame > kBrandonFormLast) {
				_brandonFormFrame = kBrandonFormFirst;
				_vm->_statusBit1StepPending = 0;
			}
		}
	}
	// Placement reads ch.animFrame for its offsets, so it has to wait until the special frames
	// above are settled.
	placeCharacterObject(obj, character, true);
	obj->extraWidth = 4;
	obj->extraHeight = 3;
	refreshObject(obj);
}

void ScreenAnimator::setupScenePlayerObject() {
	// Unlike animRefreshNPC, this neither steps the special form's frame
	// nor rewrites the player's frame: entering a room shows the player
	// exactly as the record holds it.
	AnimObject *obj = &_actors[0];
	const Character &ch = _vm->_characterList[0];
	obj->active = 1;
	obj->sortY = ch.y1;
	obj->shape = ch.animFrame < kShapeTableSize ? _vm->_shapeTable[ch.animFrame] : 0;
	obj->frameNumber = ch.animFrame;
	setMirroring(obj, ch.facing);
	placeCharacterObject(obj, 0, true);
	// The old position belongs to the previous room, so it is set to the new one before a restore
	// can use it.
	obj->x2 = obj->x1;
	obj->y2 = obj->y1;
	_objectQueue = 0;
	obj->refreshFlag = 1;
	obj->bkgdChangeFlag = 1;
	addObjectToQueue(obj);
}

void ScreenAnimator::makeBrandonFaceMouse() {
	const Common::Point mouse = _vm->getMousePos();
	// Facing 5 clears the mirror bit and 3 sets it; a mouse exactly at the character's x counts as
	// right.
	_vm->_characterList[0].facing = mouse.x < _vm->_characterList[0].x1 ? 5 : 3;
	animRefreshNPC(0);
	updateAllObjectShapes();
}

// The restore needs the old size and the save the new one, so the change sits between them. A
// second call before resetBrandonAnimSeqSize would overwrite the remembered size.
void ScreenAnimator::setBrandonAnimSeqSize(int width, int height) {
	restoreAllObjectBackground();
	_savedWidth = _actors[0].width;
	_savedHeight = _actors[0].height;
	// Blocks start at a multiple of 8, so a shape may reach one column further: 4 columns at x 100
	// end at 132, but a block from 96 would end at 128.
	_actors[0].width = (uint16)(width + 1);
	_actors[0].height = (uint16)height;
	preserveAllBackgrounds();
}

void ScreenAnimator::resetBrandonAnimSeqSize() {
	restoreAllObjectBackground();
	_actors[0].width = _savedWidth;
	_actors[0].height = _savedHeight;
	preserveAllBackgrounds();
}

void ScreenAnimator::setCharactersHeight() {
	for (int i = 0; i < kCharacterCount; ++i)
		_vm->_characterList[i].height = kCharacterHeights[i];
}

void ScreenAnimator::setCharacterDefaultFrame(int character) {
	// The limit is the length of kInitFrames, which is shorter than the character list.
	if (character < 0 || character >= 5)
		error("Assertion failed character < 5 (%s, %d)", __FILE__, __LINE__);
	Character &ch = _vm->_characterList[character];
	ch.sceneId = 0xFFFF;
	ch.facing = 0;
	ch.animFrame = kInitFrames[character];
}

void ScreenAnimator::setBrandonScale(int scaleX, int scaleY) {
	_lastPlayerScaleX = _brandonScaleX = scaleX;
	_lastPlayerScaleY = _brandonScaleY = scaleY;
}

int ScreenAnimator::fetchAnimWidth(const uint8 *shape, int16 mult) const {
	if (!shape)
		return 0;
	if (_vm->gameFlags().altShapeHeader)
		shape += 2;
	// The scale counts in 256ths, so a width of 16 at 128 gives 8. A missing shape has already
	// returned 0.
	return (int16)((int16)READ_LE_UINT16(shape + 3) * mult / 256);
}

int8 ScreenAnimator::fetchAnimHeight(const uint8 *shape, int16 mult) const {
	if (!shape)
		return 0;
	if (_vm->gameFlags().altShapeHeader)
		shape += 2;
	return (int8)((int8)shape[2] * mult / 256);
}

void ScreenAnimator::animRemoveGameItem(int index) {
	if (index < 0 || index >= _itemCount)
		return;
	restoreAllObjectBackground();
	AnimObject *obj = &_items[index];
	obj->refreshFlag = 1;
	obj->bkgdChangeFlag = 1;
	obj->frameNumber = 0xFFFF;
	obj->shape = 0;
	// The object must still be active and queued for this update, or its area would not be
	// restored and copied and the item would stay on screen.
	updateAllObjectShapes();
	obj->active = 0;
	_objectQueue = objectRemoveQueue(_objectQueue, obj);
}

void ScreenAnimator::animPlaceGameItem(int index, int room) {
	if (room < 0 || room >= _vm->_roomTableSize)
		error("Assertion failed sceneId < _roomTableSize (%s, %d)", __FILE__, __LINE__);
	if (index < 0 || index >= _itemCount)
		return;
	restoreAllObjectBackground();
	setupGameItemObject(index, room);
	preserveAnyChangedBackgrounds();
	AnimObject *obj = &_items[index];
	obj->refreshFlag = 1;
	obj->bkgdChangeFlag = 1;
}

void ScreenAnimator::setupGameItemObject(int index, int room) {
	if (room < 0 || room >= _vm->_roomTableSize || index < 0 || index >= _itemCount)
		return;
	const Room &r = _vm->_roomTable[room];
	AnimObject *obj = &_items[index];
	obj->active = 1;
	obj->refreshFlag = 1;
	obj->bkgdChangeFlag = 1;
	obj->sortY = r.itemsYPos[index];
	const int item = r.itemsTable[index];
	// Item 5 shows shape 221. A number outside the item or shape range leaves the object queued
	// without a shape.
	obj->shape = item < kItemCount && kFirstItemShape + item < kShapeTableSize ? _vm->_shapeTable[kFirstItemShape + item] : 0;
	obj->frameNumber = 0xFFFF;
	const int16 scale = (int16)_vm->_scaleTable[CLIP<int>(obj->sortY, 0, kScaleTableSize - 1)];
	// The room stores the middle of the item's bottom edge. A 16 by 16 shape at scale 128 placed
	// at 100, 120 measures 8 by 8 and gets its corner at 96, 112.
	obj->x1 = (int16)(r.itemsXPos[index] - fetchAnimWidth(obj->shape, scale) / 2);
	obj->y1 = (int16)(r.itemsYPos[index] - fetchAnimHeight(obj->shape, scale));
	obj->x2 = obj->x1;
	obj->y2 = obj->y1;
	obj->extraWidth = 0;
	obj->extraHeight = 0;
	addObjectToQueue(obj);
}

} // End of namespace Kyra
