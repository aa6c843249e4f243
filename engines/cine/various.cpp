#include "engines/cine/various.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/msg.h"
#include "engines/cine/object.h"
#include "engines/cine/rel.h"
#include "engines/cine/prc.h"
#include "engines/cine/script.h"
#include "engines/cine/texte.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Cine {

OverlayEntry overlayList;
SeqListElement seqList;
BgIncrustEntry bgIncrustList;
byte currentBgSlot = 0;
byte scrollBgSlot = 0;
int16 additionalBgVScroll = 0;

byte allowPlayerInput = 0;
byte disableSystemMenu = 0;
byte menuOpen = 0;
int16 selectedVerb = kNoVerb;
char commandLine[kCommandLineSize];
byte commandLineDirty = 0;
int16 defaultMenuColor = 0;
int16 defaultMenuColor2 = 0;
int16 lastMoveKey = 0;
char objectListNames[kMaxListedObjects][20];
int16 objectListIndex[kMaxListedObjects];
int16 selectedObjects[kMaxSelectedObjects];
int16 selectedObjectCount = 0;
int16 hoveredObject = kNoHoveredObject;
byte objectMenuPending = 0;

OverlayEntry *newOverlayNode(uint16 objIdx, uint16 type) {
	OverlayEntry *node = new OverlayEntry();
	if (!node)
		error("Assertion failed pNewElement (%s, %d)", "engines/cine/various", 250);
	node->next = node->previous = 0;
	node->objIdx = objIdx;
	node->type = type;
	node->x = node->y = node->width = node->color = 0;
	return node;
}

void insertOverlayBefore(OverlayEntry *node, OverlayEntry *before) {
	node->next = before;
	node->previous = before ? before->previous : overlayList.previous;
	if (node->previous)
		node->previous->next = node;
	else
		overlayList.next = node;
	if (before)
		before->previous = node;
	else
		overlayList.previous = node;
}

void resetOverlayList() {
	overlayList.next = overlayList.previous = 0;
}

void freeOverlayList() {
	OverlayEntry *node = overlayList.next;
	while (node) {
		OverlayEntry *next = node->next;
		delete node;
		node = next;
	}
	resetOverlayList();
}

int removeOverlay(uint16 objIdx, uint16 type) {
	for (OverlayEntry *node = overlayList.next; node; node = node->next) {
		if (node->objIdx != objIdx || node->type != type)
			continue;
		if (node->previous)
			node->previous->next = node->next;
		else
			overlayList.next = node->next;
		if (node->next)
			node->next->previous = node->previous;
		else
			overlayList.previous = node->previous;
		delete node;
		return 0;
	}
	return -1;
}

int unlinkOverlay(uint16 objIdx, uint16 type) {
	// Nothing uses an unlinked node again, so it is released as well.
	return removeOverlay(objIdx, type);
}

void addMessageOverlay(uint16 msgIdx, int16 x, int16 y, int16 width, int16 color) {
	OverlayEntry *node = newOverlayNode(msgIdx & 0xFF, kOverlayMessage);
	node->x = x;
	node->y = y;
	node->width = width;
	node->color = color;
	insertOverlayBefore(node, 0);
}

void addFailureOverlay(int16 verb) {
	insertOverlayBefore(newOverlayNode((uint16)verb, kOverlayFailure), 0);
}

int16 objectUnderCursor(uint16 x, uint16 y) {
	const bool futureWars = g_cine->getGameType() == GType_FW;
	for (OverlayEntry *node = overlayList.previous; node; node = node->previous) {
		if (node->type != kOverlaySprite && node->type != kOverlayHitOnly)
			continue;
		const ObjectEntry &o = objectTable[node->objIdx & 0xFF];
		if (!o.name[0])
			continue;
		const int frame = abs(o.frame);
		if (frame >= NUM_MAX_ANIMDATA)
			continue;
		const AnimDataEntry &a = animDataTable[frame];
		if (!a.ptr1)
			continue;
		const int boxWidth = node->type == kOverlaySprite ? a.widthUnits * 16 : (a.width / 2) * 16;
		const int16 dx = (int16)(x - o.x), dy = (int16)(y - o.y);
		if (dx < 0 || dx >= boxWidth || dy <= 0 || dy >= a.height)
			continue;
		if (!futureWars)
			return (int16)node->objIdx;
		// A hit-only node tests its frame's bytes as a mask four times as
		// wide.
		const int maskWidth = node->type == kOverlaySprite ? a.width : a.width * 4;
		const int maskHeight = maskWidth > 0 ? (int)(a.dataSize / maskWidth) : 0;
		const byte *mask = node->type == kOverlaySprite ? a.maskData : a.ptr1;
		const bool opaque = mask && maskPixelOpaque(dx, dy, mask, maskWidth, MIN(maskHeight, (int)a.height));
		if (opaque)
			return (int16)node->objIdx;
	}
	return -1;
}

void restoreBackground() {
	const byte *current = currentBgSlot < kNumBackgroundSlots ? backgroundSlots[currentBgSlot] : 0;
	if (!current)
		return;
	const byte *below = scrollBgSlot < kNumBackgroundSlots ? backgroundSlots[scrollBgSlot] : 0;
	// A scroll outside the page, or without a second background, shows
	// the current one unscrolled.
	if (additionalBgVScroll <= 0 || additionalBgVScroll >= kScreenHeight || !below) {
		copyPage(current, workPage);
		return;
	}
	const int split = kScreenHeight - additionalBgVScroll;
	memcpy(workPage, current + additionalBgVScroll * kScreenWidth, split * kScreenWidth);
	memcpy(workPage + split * kScreenWidth, below, additionalBgVScroll * kScreenWidth);
}

void drawMessageBox(byte msgIdx, int16 x, int16 y, int16 width, int16 color) {
	const char *text = messageText(msgIdx);
	if (text)
		drawTextBox(text, x, y, width, (byte)color, workPage);
	unlinkOverlay(msgIdx, kOverlayMessage);
}

void drawFailureBox(byte verb) {
	const char *text = failureTexts[((rand() % 4) + 4 * verb) % kNumFailureTexts];
	const int width = MIN((int)strlen(text) * 6 + 20, 300);
	drawTextBox(text, (kScreenWidth - width) / 2, 80, width, 4, workPage);
	unlinkOverlay(verb, kOverlayFailure);
}

namespace {

void checkOverlayObject(const OverlayEntry *node) {
	if (node->objIdx > NUM_MAX_OBJECT)
		error("Assertion failed currentOverlay->objIdx <= NUM_MAX_OBJECT (%s, %d)", "engines/cine/various", 1210);
}

void checkPart(const ObjectEntry &o) {
	if (o.transColor > NUM_MAX_ANIMDATA)
		error("Assertion failed part >= 0 && part <= NUM_MAX_ANIMDATA (%s, %d)", "engines/cine/various", 1220);
}

// The frame of an object that can be drawn, or null.
const AnimDataEntry *drawableFrame(const ObjectEntry &o) {
	if (o.frame < 0 || o.frame >= NUM_MAX_ANIMDATA)
		return 0;
	const AnimDataEntry &a = animDataTable[o.frame];
	return a.ptr1 ? &a : 0;
}

// Work buffers of the masked sprites, kept between frames so that the
// frame itself allocates nothing once they are large enough.
byte *g_workSprite = 0;
byte *g_workMask = 0;
uint32 g_workSize = 0;

void ensureWorkBuffers(uint32 size) {
	if (size <= g_workSize)
		return;
	delete[] g_workSprite;
	delete[] g_workMask;
	g_workSprite = new byte[size];
	g_workMask = new byte[size];
	g_workSize = size;
}

void drawObjectSprite(const OverlayEntry *node, const AnimDataEntry &a, int16 x, int16 y) {
	if (g_cine->getGameType() == GType_OS) {
		drawSpriteRawKeyed(a.ptr1, (byte)objectTable[node->objIdx].transColor, a.widthUnits, a.height, workPage, x, y);
		return;
	}
	if (!a.maskData)
		return;
	// Masks later in the list cut into this sprite.
	int cuts = 0;
	for (const OverlayEntry *n = node; n; n = n->next) {
		if (n->type != kOverlayMask)
			continue;
		const ObjectEntry &o5 = objectTable[n->objIdx & 0xFF];
		const AnimDataEntry *a5 = drawableFrame(o5);
		if (!a5)
			continue;
		if (cuts == 0)
			ensureWorkBuffers((uint32)a.widthUnits * 8 * a.height);
		const int otherUnits = a5->width / 2;
		// The cutting mask must hold what its size says.
		if ((uint32)otherUnits * 8 * a5->height > a5->dataSize)
			continue;
		combineSpriteMask(a.ptr1, a.maskData, a.widthUnits, a.height, a5->ptr1, otherUnits, a5->height,
		                  g_workSprite, g_workMask, x, y, o5.x, o5.y, cuts != 0);
		++cuts;
	}
	if (cuts)
		drawMaskedSprite(g_workSprite, g_workMask, a.widthUnits, a.height, workPage, x, y);
	else
		drawMaskedSprite(a.ptr1, a.maskData, a.widthUnits, a.height, workPage, x, y);
}

// A frame's pixels hold widthUnits x 8 x height bytes.
bool frameHoldsItsSize(const AnimDataEntry &a, int widthUnits) {
	return (uint32)widthUnits * 8 * a.height <= a.dataSize;
}

} // End of anonymous namespace

void composeFrame() {
	restoreBackground();
	OverlayEntry *node = overlayList.next;
	while (node) {
		// Message and failure nodes leave the list as they are drawn.
		OverlayEntry *next = node->next;
		switch (node->type) {
		case kOverlaySprite: {
			checkOverlayObject(node);
			const ObjectEntry &o = objectTable[node->objIdx];
			if (o.frame < 0)
				break;
			if (g_cine->getGameType() == GType_FW)
				checkPart(o);
			const AnimDataEntry *a = drawableFrame(o);
			if (a && frameHoldsItsSize(*a, a->widthUnits))
				drawObjectSprite(node, *a, o.x, o.y);
			break;
		}
		case kOverlayMessage:
			drawMessageBox((byte)node->objIdx, node->x, node->y, node->width, node->color);
			waitForClick = 1;
			break;
		case kOverlayFailure:
			drawFailureBox((byte)node->objIdx);
			waitForClick = 1;
			break;
		case kOverlayFilled: {
			checkOverlayObject(node);
			const ObjectEntry &o = objectTable[node->objIdx];
			if (o.frame < 0)
				break;
			checkPart(o);
			const AnimDataEntry *a = drawableFrame(o);
			if (a && frameHoldsItsSize(*a, a->width / 2))
				fillSpriteMask(a->ptr1, a->width / 2, a->height, workPage, o.x, o.y, 0);
			break;
		}
		case kOverlayGfxElement:
			engineWord5 = (uint16)node->x;
			checkOverlayObject(node);
			break;
		default:
			break;
		}
		node = next;
	}
}

void addSeqListElement(int16 objIdx, int16 state, int16 frameBase, int16 animIdx, int16 varC,
                       int16 extra1, int16 extra2, int16 key, int16 delay) {
	SeqListElement *e = new SeqListElement();
	e->state = state;
	e->objIdx = objIdx;
	e->frameBase = frameBase;
	e->animIdx = animIdx;
	e->varC = varC;
	e->key = key;
	e->delay = delay;
	e->delayCount = delay;
	e->moveX = e->moveY = e->lastDirection = e->wasMoving = 0;
	e->extra1 = extra1;
	e->extra2 = extra2;
	SeqListElement *before = &seqList;
	while (before->next && before->next->key < key)
		before = before->next;
	e->next = before->next;
	before->next = e;
}

void resetSeqList() {
	// Nothing else points at the elements, so they go with the list.
	SeqListElement *e = seqList.next;
	while (e) {
		SeqListElement *next = e->next;
		delete e;
		e = next;
	}
	seqList.next = 0;
}

SeqListElement *findSeqElement(int16 objIdx, int16 key) {
	for (SeqListElement *e = seqList.next; e; e = e->next) {
		if (e->objIdx == objIdx && e->state == 0 && e->key == key)
			return e;
	}
	return 0;
}

namespace {

// Movement data: the blocking zone value, the tolerances, the reference
// point's offsets and the offsets of the eight direction sequences.
enum {
	kMoveZoneValue = 0,
	kMoveToleranceX = 1,
	kMoveToleranceY = 2,
	kMoveRefX = 4,
	kMoveRefY = 5,
	kMoveSequences = 8,
	kMoveHeaderSize = 8 + 2 * 8,
	kStepSize = 8
};

enum Direction {
	kDirNone = 0,
	kDirRight = 1,
	kDirLeft = 2,
	kDirUp = 3,
	kDirDown = 4
};

// The sequence a move along an axis plays.
enum SequenceIndex {
	kSeqWalkRight = 0,
	kSeqWalkLeft = 1,
	kSeqWalkUp = 2,
	kSeqWalkDown = 3
};

} // End of anonymous namespace

int stepMovement(int direction, int16 objIdx, const byte *data, uint32 dataSize, SeqListElement *element,
                 bool applyNow, int16 *deferred) {
	if (!data)
		error("Assertion failed ptr (%s, %d)", "engines/cine/various", 1810);
	if (!element)
		error("Assertion failed element (%s, %d)", "engines/cine/various", 1811);
	if (!deferred)
		error("Assertion failed param4 (%s, %d)", "engines/cine/various", 1812);
	if (dataSize < kMoveHeaderSize) {
		warning("Movement data of %u bytes has no sequence table", dataSize);
		return 0;
	}
	const uint32 seq = READ_BE_UINT16(data + kMoveSequences + 2 * direction);
	if (seq >= dataSize) {
		warning("Movement sequence %d lies outside its data", direction);
		return 0;
	}
	const byte count = data[seq];
	if (count == 0)
		error("Assertion failed *ptrData (%s, %d)", "engines/cine/various", 1830);
	ObjectEntry &o = objectTable[objIdx & 0xFF];
	// A carried object has a negative location: its sequence starts anew.
	const int step = o.location < 0 ? 0 : (o.location + 1) % count;
	const uint32 at = seq + 1 + kStepSize * step;
	if (at + kStepSize > dataSize) {
		warning("Movement step %d lies outside its data", step);
		return 0;
	}
	const byte *r = data + at;
	if (checkCollision((byte)objIdx, r[0], r[1], r[2], data[kMoveZoneValue]) & 1)
		return 0;
	o.x = (int16)(o.x + (int8)r[4]);
	o.y = (int16)(o.y + (int8)r[5]);
	o.order = (uint16)(o.order + (int8)r[6]);
	o.frame = (int16)(element->frameBase + r[7]);
	if (applyNow || element->moveX == 0)
		o.location = (int16)step;
	else
		*deferred = (int16)step;
	return 1;
}

void processSeqListElement(SeqListElement &e) {
	if (e.delayCount < e.delay) {
		++e.delayCount;
		return;
	}
	e.delayCount = 0;
	ObjectEntry &o = objectTable[e.objIdx & 0xFF];
	if (e.animIdx < 0 || e.animIdx >= NUM_MAX_ANIMDATA)
		return;
	const AnimDataEntry &a = animDataTable[e.animIdx];
	const byte *data = a.ptr1;
	if (!data)
		return;
	if (a.dataSize < kMoveHeaderSize) {
		warning("processSeqListElement: movement data of %u bytes", a.dataSize);
		return;
	}
	if (e.varC != kPlayerSequence)
		warning("processSeqListElement: varC = %d", e.varC);
	const int16 tx = globalVars[kTargetXVar], ty = globalVars[kTargetYVar];
	e.moveX = e.moveY = 0;
	if (tx || ty) {
		const int rx = o.x + data[kMoveRefX], ry = o.y + data[kMoveRefY];
		if (ty) {
			if (ry - data[kMoveToleranceY] > ty)
				e.moveY = 2;
			else if (ty > ry + data[kMoveToleranceY])
				e.moveY = 1;
		}
		if (tx) {
			if (rx - data[kMoveToleranceX] > tx)
				e.moveX = 2;
			else if (tx > rx + data[kMoveToleranceX])
				e.moveX = 1;
		}
	}
	int direction = kDirNone;
	if (e.moveX == 1)
		direction = kDirRight;
	else if (e.moveX == 2)
		direction = kDirLeft;
	else if (e.moveY == 1)
		direction = kDirDown;
	else if (e.moveY == 2)
		direction = kDirUp;
	if (direction != kDirNone)
		e.lastDirection = e.wasMoving = (int16)direction;

	int16 deferred = -1;
	if (e.moveY) {
		const int seq = e.moveY == 1 ? kSeqWalkDown : kSeqWalkUp;
		if (!stepMovement(seq, e.objIdx, data, a.dataSize, &e, false, &deferred) && e.varC == kPlayerSequence)
			globalVars[kTargetYVar] = 0;
	}
	if (e.moveX) {
		const int seq = e.moveX == 1 ? kSeqWalkRight : kSeqWalkLeft;
		if (!stepMovement(seq, e.objIdx, data, a.dataSize, &e, true, &deferred) && e.varC == kPlayerSequence) {
			globalVars[kTargetXVar] = 0;
			if (deferred != -1)
				o.location = deferred;
		}
	}
	if (e.moveX + e.moveY == 0 && e.lastDirection != kDirNone) {
		if (e.wasMoving) {
			o.location = 0;
			e.wasMoving = 0;
		}
		stepMovement(e.lastDirection + 3, e.objIdx, data, a.dataSize, &e, true, &deferred);
	}
}

void processSeqList() {
	for (SeqListElement *e = seqList.next; e; e = e->next) {
		if (e->state != -1)
			processSeqListElement(*e);
	}
}

// The background incrusts.

namespace {

// The object's frame when it holds an image of its stated size.
const AnimDataEntry *stampFrame(const ObjectEntry &o, int widthUnits) {
	if (o.frame < 0 || o.frame >= NUM_MAX_ANIMDATA)
		return 0;
	const AnimDataEntry &a = animDataTable[o.frame];
	if (!a.ptr1)
		return 0;
	const int units = widthUnits < 0 ? a.widthUnits : widthUnits;
	if ((uint32)units * 8 * a.height > a.dataSize)
		return 0;
	return &a;
}

} // End of anonymous namespace

void createBgIncrustEntry(int16 obj, int16 param) {
	const ObjectEntry &o = objectTable[obj & 0xFF];
	BgIncrustEntry *e = new BgIncrustEntry();
	e->next = 0;
	e->objIdx = obj;
	e->param = param;
	e->x = o.x;
	e->y = o.y;
	e->frame = o.frame;
	e->transColor = (int16)o.transColor;
	BgIncrustEntry *tail = &bgIncrustList;
	while (tail->next)
		tail = tail->next;
	tail->next = e;
}

void addToBGList(int16 obj, bool addList) {
	const ObjectEntry &o = objectTable[obj & 0xFF];
	if (const AnimDataEntry *a = stampFrame(o, -1)) {
		if (g_cine->getGameType() == GType_FW) {
			drawSpriteRaw(a->ptr1, a->maskData, a->widthUnits, a->height, backgroundPage, o.x, o.y);
		} else {
			drawSpriteRawKeyed(a->ptr1, (byte)o.transColor, a->widthUnits, a->height, backgroundPage, o.x, o.y);
		}
	}
	if (addList)
		createBgIncrustEntry(obj, 0);
}

void addFilledIncrust(int16 obj, bool addList) {
	const ObjectEntry &o = objectTable[obj & 0xFF];
	const int units = (o.frame >= 0 && o.frame < NUM_MAX_ANIMDATA) ? animDataTable[o.frame].width / 2 : 0;
	if (const AnimDataEntry *a = stampFrame(o, units))
		fillSpriteMask(a->ptr1, units, a->height, backgroundPage, o.x, o.y, 0);
	if (addList)
		createBgIncrustEntry(obj, 1);
}

void restampAllIncrusts() {
	for (BgIncrustEntry *e = bgIncrustList.next; e; e = e->next) {
		if (e->param == 0)
			addToBGList(e->objIdx, false);
		else
			addFilledIncrust(e->objIdx, false);
	}
}

void resetBgIncrustList() {
	bgIncrustList.next = 0;
}

void freeBgIncrustList() {
	BgIncrustEntry *e = bgIncrustList.next;
	while (e) {
		BgIncrustEntry *next = e->next;
		delete e;
		e = next;
	}
	resetBgIncrustList();
}

// Menus and dialog boxes.

namespace {

const int kMenuBand = 9;

// Waits until no button is down; the last mouse state through the
// arguments.
void waitForButtonRelease(uint16 &button, uint16 &x, uint16 &y) {
	do {
		g_cine->pumpEvents(7);
		g_cine->readMouse(button, x, y);
	} while (button && !exitRequested);
}

void waitForButtonRelease() {
	uint16 button, x, y;
	waitForButtonRelease(button, x, y);
}

byte menuColor() {
	return (byte)(defaultMenuColor2 & 0xFF);
}

struct MenuBox {
	int16 x, y, right;
	uint16 count;
};

// Moves a box of count items inside the screen.
MenuBox placeMenu(uint16 count, int16 x, int16 y, uint16 width) {
	MenuBox box;
	box.x = x;
	box.y = y;
	box.right = (int16)(x + width);
	box.count = count;
	if (box.right >= kScreenWidth) {
		box.x = (int16)(kScreenWidth - 1 - width);
		box.right = kScreenWidth - 1;
	}
	const int height = count * kMenuBand + 10;
	if (box.y + height > kScreenHeight - 1)
		box.y = (int16)(189 - count * kMenuBand);
	return box;
}

void drawMenuItem(const MenuBox &box, const char *text, int i, byte fill) {
	const int top = box.y + 4 + kMenuBand * i;
	drawPlainBox(box.x, top, box.right, top + kMenuBand, fill, workPage);
	drawPlainText(text, workPage, box.x + 4, top);
}

void highlightItem(const MenuBox &box, const char *text, int i, byte fill) {
	const int top = box.y + 3 + kMenuBand * i;
	drawPlainBox(box.x + 2, top, box.right - 2, top + 8, fill, workPage);
	drawPlainText(text, workPage, box.x + 4, box.y + 4 + kMenuBand * i);
}

void drawMenu(const MenuBox &box, const char *const *items) {
	const byte c = menuColor();
	showWorkPage();
	drawPlainBox(box.x, box.y, box.right, box.y + 4, c, workPage);
	for (uint16 i = 0; i < box.count; ++i)
		drawMenuItem(box, items[i], i, c);
	const int b = box.y + 4 + kMenuBand * box.count;
	drawPlainBox(box.x, b, box.right, b + 4, c, workPage);
	drawBoxFrame(box.x, box.y, box.right, b, workPage);
	showWorkPage();
}

// The objects that pass the test, in index order, at most the list's 20.
template<class Test>
int buildList(Test test) {
	memset(objectListNames, 0, sizeof(objectListNames));
	int count = 0;
	for (int i = 0; i < NUM_MAX_OBJECT && count < kMaxListedObjects; ++i) {
		const ObjectEntry &o = objectTable[i];
		if (!o.name[0] || !test(o))
			continue;
		memcpy(objectListNames[count], o.name, sizeof(objectListNames[count]));
		objectListNames[count][19] = 0;
		objectListIndex[count] = (int16)i;
		++count;
	}
	return count;
}

// The list names as menu items.
const char *const *listItems() {
	static const char *items[kMaxListedObjects];
	for (int i = 0; i < kMaxListedObjects; ++i)
		items[i] = objectListNames[i];
	return items;
}

// Keys that type a character into the text entry.
bool isTypedCharacter(int32 key) {
	return (key >= '0' && key <= '9') || (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || key == ' ';
}

enum {
	kKeyBackspace = 8,
	kKeyDelete = 127,
	kKeyLeft = 276,
	kKeyRight = 275
};

} // End of anonymous namespace

int16 choiceMenu(const char *const *items, uint16 count, int16 x, int16 y, uint16 width) {
	if (disableSystemMenu || count == 0)
		return -1;
	const MenuBox box = placeMenu(count, x, y, width);
	const byte c = menuColor();
	drawMenu(box, items);
	waitForButtonRelease();
	int current = 0;
	highlightItem(box, items[0], 0, 0);
	showWorkPage();
	uint16 button = 0, mx, my;
	do {
		g_cine->pumpEvents(7);
		g_cine->readMouse(button, mx, my);
		if (mx > box.x && mx < box.right && my > box.y && my < box.y + kMenuBand * count) {
			int s = ((int)my - box.y - 4) / kMenuBand;
			s = CLIP(s, 0, (int)count - 1);
			if (s != current) {
				highlightItem(box, items[current], current, c);
				highlightItem(box, items[s], s, 0);
				showWorkPage();
				current = s;
			}
		}
	} while (!button && !exitRequested);
	const uint16 chosenWith = button;
	waitForButtonRelease();
	if (chosenWith == 2)
		return g_cine->getGameType() == GType_FW ? -1 : (int16)(current + kRightPickOffset);
	return (int16)current;
}

void drawListBox(const char *const *items, uint16 count, int16 x, int16 y, uint16 width) {
	drawMenu(placeMenu(count, x, y, width), items);
}

int buildInventoryList() {
	if (g_cine->getGameType() != GType_FW)
		error("Assertion failed g_cine->getGameType() == Cine::GType_FW (%s, %d)", "engines/cine/various", 1410);
	return buildList([](const ObjectEntry &o) { return o.location == kLocationCarried; });
}

int buildObjectList(int16 location) {
	if (g_cine->getGameType() != GType_OS)
		error("Assertion failed g_cine->getGameType() == Cine::GType_OS (%s, %d)", "engines/cine/various", 1430);
	return buildList([location](const ObjectEntry &o) { return o.location == location; });
}

void showInventory(int16 x, int16 y) {
	// Operation Stealth lists its carried objects with its own builder.
	const int count = g_cine->getGameType() == GType_FW ? buildInventoryList() : buildObjectList(kLocationCarried);
	if (!count)
		return;
	drawListBox(listItems(), count, x, y, 140);
	uint16 button, mx, my;
	do {
		g_cine->pumpEvents(7);
		g_cine->readMouse(button, mx, my);
	} while (!button && !exitRequested);
}

int16 pickInventoryObject(int16 x, int16 y) {
	const int count = buildInventoryList();
	if (!count)
		return -2;
	const int16 s = choiceMenu(listItems(), count, x, y, 140);
	if (s == -1)
		return -1;
	return objectListIndex[s];
}

int16 pickObjectFromList(int16 x, int16 y, int16 location) {
	const int count = buildObjectList(location);
	if (!count)
		return -2;
	const int16 s = choiceMenu(listItems(), count, x, y, 140);
	if (s == -1)
		return -1;
	if (s < kRightPickOffset)
		return objectListIndex[s];
	return (int16)(objectListIndex[s - kRightPickOffset] + kRightPickOffset);
}

void drawCommandLine(const char *text, int16 x, int16 y) {
	drawPlainBox(x, y, x + 300, y + 10, 0, backgroundPage);
	drawLine(x - 1, y - 1, x + 301, y - 1, 2, backgroundPage);
	drawLine(x - 1, y + 11, x + 301, y + 11, 2, backgroundPage);
	drawLine(x - 1, y - 1, x - 1, y + 11, 2, backgroundPage);
	drawLine(x + 301, y - 1, x + 301, y + 11, 2, backgroundPage);
	drawPlainText(text, backgroundPage, x + 2, y + 2);
}

bool textEntryDialog(const char *prompt, char *buffer, int size, int16 y) {
	const int w = CLIP((int)strlen(prompt) * 6 + 20, 180, 250);
	const int tx = (kScreenWidth - w) / 2;
	const int x0 = tx - 16, x1 = tx + w + 16;
	const byte c = menuColor();
	drawPlainBox(x0, y, x1, y + 4, c, workPage);
	g_cine->takeLastKey();

	// The prompt as a justified text box over the wider band.
	const byte *p = (const byte *)prompt;
	int top = y + 4;
	for (;;) {
		while (*p == ' ')
			++p;
		uint16 spaces, glyphsWidth, lineWidth;
		const uint16 n = fitTextLine(p, (int16)w, spaces, glyphsWidth, lineWidth);
		uint16 spaceAdvance = kSpaceAdvance, firstExtra = 0;
		if (lineWidth != 0 && spaces != 0) {
			const uint16 extra = (uint16)(w - glyphsWidth);
			spaceAdvance = extra / spaces;
			firstExtra = extra % spaces;
		}
		drawPlainBox(x0, top, x1, top + 9, c, workPage);
		int cx = tx + 4;
		bool firstSpace = true, ended = false;
		for (uint16 i = 0; i < n; ++i, ++p) {
			if (*p == 0) {
				ended = true;
				break;
			}
			if (*p == ' ') {
				cx += spaceAdvance + (firstSpace ? firstExtra : 0);
				firstSpace = false;
			} else if (fontGlyphTable[*p].advance) {
				drawCharacter(*p, workPage, cx, top);
				cx += fontGlyphTable[*p].advance + 1;
			}
		}
		if (ended)
			break;
		top += 9;
	}
	const int b = top + 9;
	drawPlainBox(x0, b, x1, b + 9, c, workPage);
	drawPlainBox(x0, b + 9, x1, b + 13, c, workPage);
	drawBoxFrame(x0, y, x1, b + 9, workPage);

	const int limit = MIN(size, 64) - 1;
	char text[64];
	strncpy(text, buffer, limit);
	text[limit] = 0;
	int length = (int)strlen(text);
	int cursor = length + 1;
	bool redraw = true;
	for (;;) {
		if (redraw) {
			drawPlainBox(tx, b - 1, tx + w, b + 8, 0, workPage);
			int x = tx + 4, cursorX = tx + 4;
			for (int i = 0; i < length; ++i) {
				const byte ch = (byte)text[i];
				if (ch == ' ') {
					x += kSpaceAdvance;
				} else if (fontGlyphTable[ch].advance) {
					drawCharacter(ch, workPage, x, b);
					x += fontGlyphTable[ch].advance + 1;
				}
				if (i + 2 == cursor)
					cursorX = x;
			}
			drawLine(cursorX, b - 1, cursorX, b + 8, 2, workPage);
			showWorkPage();
			redraw = false;
		}
		g_cine->pumpEvents(7);
		const int32 key = g_cine->takeLastKey();
		uint16 button, mx, my;
		g_cine->readMouse(button, mx, my);
		if (key == kKeyBackspace && cursor > 1) {
			--cursor;
			memmove(text + cursor - 1, text + cursor, length - cursor + 1);
			--length;
			redraw = true;
		} else if (key == kKeyDelete && cursor <= length) {
			memmove(text + cursor - 1, text + cursor, length - cursor + 1);
			--length;
			redraw = true;
		} else if (key == kKeyLeft && cursor > 1) {
			--cursor;
			redraw = true;
		} else if (key == kKeyRight && cursor <= length) {
			++cursor;
			redraw = true;
		} else if (isTypedCharacter(key) && length < limit) {
			memmove(text + cursor, text + cursor - 1, length - cursor + 2);
			text[cursor - 1] = (char)key;
			++length;
			++cursor;
			redraw = true;
		}
		if ((button & 2) || exitRequested)
			return false;
		if (button == 1) {
			memcpy(buffer, text, length + 1);
			return true;
		}
	}
}

// Player commands.

namespace {

struct VerbRule {
	int16 objectCount;
	// Operation Stealth: the list menu shows the objects whose location
	// is minus this value.
	int16 menuObjectLocation;
	// Operation Stealth: after a right-button first pick the second
	// object comes from a list too.
	byte secondPickMode;
};

const VerbRule kVerbRules[kNumVerbs] = {
	{ 1, 3, 1 }, // examine
	{ 1, 3, 0 }, // take
	{ 1, 3, 0 }, // inventory
	{ 2, 3, 1 }, // use
	{ 1, 3, 1 }, // operate
	{ 1, 0, 0 }, // speak
	{ 1, 0, 0 }  // no action
};

bool validVerb(int16 verb) {
	return verb >= 0 && verb < kNumVerbs;
}

void appendToCommandLine(const char *text) {
	const size_t used = strlen(commandLine);
	strncat(commandLine, text, kCommandLineSize - 1 - used);
}

void resetCommand() {
	selectedVerb = kNoVerb;
	commandLine[0] = 0;
	selectedObjectCount = 0;
}

// Both buttons together open the system menu.
bool bothButtons(uint16 button) {
	return (button & 3) == 3;
}

// Collects the buttons seen until none is down.
uint16 collectButtons(uint16 button) {
	uint16 seen = button, x, y;
	do {
		g_cine->pumpEvents(7);
		g_cine->readMouse(button, x, y);
		seen |= button;
	} while (button && !exitRequested);
	return seen;
}

int16 verbFromMenu(int16 x, int16 y) {
	const int16 s = choiceMenu(verbNames, 6, x, y, 70);
	if (g_cine->getGameType() == GType_OS && s >= kRightPickOffset) {
		objectMenuPending = 1;
		return (int16)(s - kRightPickOffset);
	}
	return s;
}

void addSelectedObject(int16 obj) {
	if (selectedObjectCount >= kMaxSelectedObjects) {
		warning("A command holds at most %d objects", (int)kMaxSelectedObjects);
		return;
	}
	selectedObjects[selectedObjectCount++] = obj;
}

void runCommand() {
	drawCommandLine(commandLine, 10, defaultMenuColor);
	const int16 r = findRelation(selectedVerb, selectedObjectCount, selectedObjects);
	if (r != -1)
		startObjectScript(r);
	else
		addFailureOverlay(selectedVerb);
	resetCommand();
}

} // End of anonymous namespace

int16 findRelation(int16 verb, int16 count, const int16 *objects) {
	if (count != 1 && count != 2)
		return -1;
	for (int i = 0; i < NUM_MAX_REL; ++i) {
		const RelObjectScript &r = relTable[i];
		if (!r.data || r.verb != verb || r.obj1 != objects[0])
			continue;
		if (count == 2 && r.obj2 != objects[1])
			continue;
		return (int16)i;
	}
	return -1;
}

void startObjectScript(int16 relIdx) {
	if (relIdx < 0 || relIdx >= NUM_MAX_REL || !relTable[relIdx].data) {
		warning("startObjectScript: relation %d has no script", relIdx);
		return;
	}
	addObjectScript(relIdx, relTable[relIdx].data, relTable[relIdx].size);
}

void restoreScriptPointers() {
	for (ScriptElement *e = globalScripts.next; e; e = e->next) {
		if (e->index < 0)
			continue;
		if (e->index >= NUM_MAX_SCRIPT) {
			e->index = -1;
			continue;
		}
		e->scriptPtr = scriptTable[e->index].ptr;
		e->scriptSize = scriptTable[e->index].size;
		if (!e->scriptPtr)
			e->index = -1;
	}
	for (ScriptElement *e = objectScripts.next; e; e = e->next) {
		if (e->index < 0)
			continue;
		if (e->index >= NUM_MAX_REL) {
			e->index = -1;
			continue;
		}
		e->scriptPtr = relTable[e->index].data;
		e->scriptSize = relTable[e->index].size;
		if (!e->scriptPtr)
			e->index = -1;
	}
}

void openVerbMenu() {
	menuOpen = 1;
	uint16 button, x, y;
	g_cine->readMouse(button, x, y);
	selectedVerb = verbFromMenu(x, y);
	menuOpen = 0;
}

void buildCommandLine() {
	hoveredObject = kNoHoveredObject;
	selectedObjectCount = 0;
	commandLine[0] = 0;
	if (validVerb(selectedVerb))
		appendToCommandLine(verbNames[selectedVerb]);
	else
		selectedVerb = kNoVerb;
	const bool futureWars = g_cine->getGameType() == GType_FW;
	uint16 button, x, y;
	if (selectedVerb != kNoVerb && kVerbRules[selectedVerb].objectCount == 2) {
		g_cine->readMouse(button, x, y);
		int16 obj = futureWars ? pickInventoryObject(x, y + 8)
		                       : pickObjectFromList(x, y + 8, (int16)-kVerbRules[selectedVerb].menuObjectLocation);
		if (obj < 0) {
			resetCommand();
		} else {
			if (!futureWars) {
				if (obj >= kRightPickOffset) {
					objectMenuPending = kVerbRules[selectedVerb].secondPickMode;
					obj = (int16)(obj - kRightPickOffset);
				} else {
					objectMenuPending = 0;
				}
			}
			addSelectedObject(obj);
			appendToCommandLine(" ");
			appendToCommandLine(objectTable[obj & 0xFF].name);
			appendToCommandLine(" ");
			appendToCommandLine(verbPreposition);
		}
	} else if (selectedVerb == kVerbInventory) {
		g_cine->readMouse(button, x, y);
		showInventory(x, y + 8);
		resetCommand();
	}
	if (!futureWars && selectedVerb != kNoVerb && objectMenuPending) {
		g_cine->readMouse(button, x, y);
		int16 obj = pickObjectFromList(x, y + 8, (int16)-kVerbRules[selectedVerb].menuObjectLocation);
		if (obj != 0) {
			if (obj >= kRightPickOffset)
				obj = (int16)(obj - kRightPickOffset);
			addSelectedObject(obj);
		}
		commandLineDirty = 1;
		if (selectedObjectCount == kVerbRules[selectedVerb].objectCount) {
			const int16 r = findRelation(selectedVerb, selectedObjectCount, selectedObjects);
			if (r != -1)
				startObjectScript(r);
		}
	}
	if (!disableSystemMenu)
		commandLineDirty = 1;
}

void handlePlayerInput() {
	objectMenuPending = 0;
	uint16 button, mx, my;
	if (!allowPlayerInput) {
		g_cine->readMouse(button, mx, my);
		if (button && bothButtons(collectButtons(button)))
			runSystemMenu();
		return;
	}
	if (commandLineDirty) {
		drawCommandLine(commandLine, 10, defaultMenuColor);
		commandLineDirty = 0;
	}
	g_cine->readMouse(button, mx, my);
	if (selectedVerb != kNoVerb) {
		if (button & 1) {
			if (bothButtons(button)) {
				runSystemMenu();
				return;
			}
			uint16 released, rx, ry;
			waitForButtonRelease(released, rx, ry);
			const int16 o = objectUnderCursor(mx, my);
			if (o == -1) {
				globalVars[kTargetXVar] = (int16)mx;
				globalVars[kTargetYVar] = (int16)my;
				return;
			}
			addSelectedObject(o);
			appendToCommandLine(" ");
			appendToCommandLine(objectTable[o].name);
			commandLineDirty = 1;
			if (validVerb(selectedVerb) && selectedObjectCount >= kVerbRules[selectedVerb].objectCount)
				runCommand();
		} else if (button & 2) {
			openVerbMenu();
			buildCommandLine();
		} else {
			const int16 o = objectUnderCursor(mx, my);
			if (o != hoveredObject) {
				if (o == -1) {
					commandLineDirty = 1;
				} else {
					char text[kCommandLineSize + 24];
					snprintf(text, sizeof(text), "%s %s", commandLine, objectTable[o].name);
					drawCommandLine(text, 10, defaultMenuColor);
				}
			}
			hoveredObject = o;
		}
		return;
	}
	if (button & 2) {
		if (bothButtons(button)) {
			runSystemMenu();
			return;
		}
		selectedVerb = verbFromMenu((int16)mx, (int16)my);
		buildCommandLine();
	} else if (button & 1) {
		globalVars[kTargetXVar] = mx == 0 ? 1 : (int16)mx;
		globalVars[kTargetYVar] = (int16)my;
		const int16 o = objectUnderCursor(mx, my);
		if (o != -1) {
			const int16 objects[2] = { o, -1 };
			const int16 r = findRelation(kVerbNoAction, 1, objects);
			if (r != -1)
				startObjectScript(r);
		}
	}
}

} // End of namespace Cine
