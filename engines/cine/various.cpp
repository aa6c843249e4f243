#include "engines/cine/various.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/endian.h"
#include "common/text_field.h"
#include "common/util.h"
#include "common/savefile.h"
#include "engines/cine/anim.h"
#include "engines/cine/bg.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/msg.h"
#include "engines/cine/part.h"
#include "engines/cine/sound.h"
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
char currentSaveName[kNumSaveSlots][kSaveNameSize];
int16 currentDisk = 0;

namespace {

char reservedName[kSaveFileNameSize];
int16 reservedWord = 0;

} // End of anonymous namespace

void clearSaveValues() {
	// The slot names and the values a restore brings belong to one run: a
	// save folder without a directory must not offer another run's names.
	memset(currentSaveName, 0, sizeof(currentSaveName));
	currentDisk = 0;
	memset(reservedName, 0, sizeof(reservedName));
	reservedWord = 0;
}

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
	// the current one unscrolled. A scroll of the whole page shows only
	// the background below.
	if (additionalBgVScroll <= 0 || additionalBgVScroll > kScreenHeight || !below) {
		copyPage(current, workPage);
		return;
	}
	const int split = kScreenHeight - additionalBgVScroll;
	if (split > 0)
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

BgIncrustEntry *newBgIncrust(int16 objIdx, int16 param, int16 x, int16 y, int16 frame, int16 transColor) {
	BgIncrustEntry *e = new BgIncrustEntry();
	e->next = 0;
	e->objIdx = objIdx;
	e->param = param;
	e->x = x;
	e->y = y;
	e->frame = frame;
	e->transColor = transColor;
	BgIncrustEntry *tail = &bgIncrustList;
	while (tail->next)
		tail = tail->next;
	tail->next = e;
	return e;
}

} // End of anonymous namespace

void createBgIncrustEntry(int16 obj, int16 param) {
	const ObjectEntry &o = objectTable[obj & 0xFF];
	newBgIncrust(obj, param, o.x, o.y, o.frame, (int16)o.transColor);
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
	if (relIdx < 0 || relIdx >= NUM_MAX_REL) {
		warning("startObjectScript: relation %d has no script", relIdx);
		return;
	}
	if (!relTable[relIdx].data) {
		// Such an element would stop the game at its first run.
		scriptWithoutCode(false);
		return;
	}
	addObjectScript(relIdx, relTable[relIdx].data, relTable[relIdx].size);
}

namespace {

// An element whose code the reloaded files no longer hold would end the game
// at its next run; it is stopped instead, with the check that run would fail.
template<typename Code>
void pointElementsAtCode(ScriptElement &head, int16 tableSize, Code code) {
	for (ScriptElement *e = head.next; e; e = e->next) {
		if (e->index < 0)
			continue;
		if (e->index >= tableSize) {
			e->index = -1;
			continue;
		}
		code(*e);
		if (!e->scriptPtr) {
			scriptWithoutCode(false);
			e->index = -1;
		}
	}
}

} // End of anonymous namespace

void restoreScriptPointers() {
	pointElementsAtCode(globalScripts, NUM_MAX_SCRIPT, [](ScriptElement &e) {
		e.scriptPtr = scriptTable[e.index].ptr;
		e.scriptSize = scriptTable[e.index].size;
	});
	pointElementsAtCode(objectScripts, NUM_MAX_REL, [](ScriptElement &e) {
		e.scriptPtr = relTable[e.index].data;
		e.scriptSize = relTable[e.index].size;
	});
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

// Saved games and the system menu.

namespace {

enum {
	kSaveObjectRecordSize = 32,
	kSaveAnimRecordSize = 23,
	kSaveElementSize = 206,
	kSaveNodeSize = 20,
	kSaveHeaderSize = 14858,
	kAnimPartNameBytes = 10
};

Common::String saveDirectoryName() {
	return g_cine->getTargetName() + ".dir";
}

void writeName(Common::WriteStream &out, const char *name) {
	char field[kSaveFileNameSize];
	Common::copyToField(field, name, kSaveFileNameSize);
	out.write(field, kSaveFileNameSize);
}

void writeWords(Common::WriteStream &out, const int16 *values, int count) {
	for (int i = 0; i < count; ++i)
		out.writeUint16BE((uint16)values[i]);
}

template<class T>
uint16 countList(const T *first) {
	uint16 n = 0;
	for (const T *e = first; e; e = e->next)
		++n;
	return n;
}

void writeElements(Common::WriteStream &out, const ScriptElement &head) {
	out.writeUint16BE(countList(head.next));
	for (const ScriptElement *e = head.next; e; e = e->next) {
		writeWords(out, e->stack, NUM_MAX_SCRIPT);
		writeWords(out, e->vars, NUM_MAX_SCRIPT);
		out.writeUint16BE(e->cmpFlags);
		out.writeUint16BE(e->position);
		out.writeUint16BE((uint16)e->index);
	}
}

// Reads a saved game from memory with every read checked.
struct SaveReader {
	const byte *data;
	uint32 size;
	uint32 pos;
	bool failed;

	bool has(uint32 n) {
		if (failed || n > size - pos) {
			failed = true;
			return false;
		}
		return true;
	}
	uint16 u16() {
		if (!has(2))
			return 0;
		const uint16 v = READ_BE_UINT16(data + pos);
		pos += 2;
		return v;
	}
	int16 s16() { return (int16)u16(); }
	void bytes(void *out, uint32 n) {
		if (!has(n)) {
			memset(out, 0, n);
			return;
		}
		memcpy(out, data + pos, n);
		pos += n;
	}
	void skip(uint32 n) {
		if (has(n))
			pos += n;
	}
	// A 13-byte name into a buffer of bufferSize, terminated.
	void name(char *out, uint32 bufferSize) {
		char field[kSaveFileNameSize + 1];
		bytes(field, kSaveFileNameSize);
		field[kSaveFileNameSize] = 0;
		strncpy(out, field, bufferSize - 1);
		out[bufferSize - 1] = 0;
	}
};

struct SavedElement {
	int16 stack[NUM_MAX_SCRIPT];
	int16 vars[NUM_MAX_SCRIPT];
	uint16 cmpFlags, position;
	int16 index;
};

struct SavedNode {
	int16 values[6];
};

// Where a list's records lie in the save data: they are read from there
// while the list is rebuilt, so that parsing copies nothing.
struct SavedList {
	uint32 at;
	uint16 count;
};

// Everything a slot file holds, read and checked before the game state is
// touched.
struct SavedGame {
	int16 currentDisk;
	char partName[kPartNameSize];
	char reservedName[kSaveFileNameSize];
	int16 reservedWord;
	char prcName[kDataNameSize], relName[kDataNameSize], msgName[kDataNameSize];
	char bgName[kBackgroundNameSize], ctName[kBackgroundNameSize];
	ObjectEntry objects[NUM_MAX_OBJECT];
	uint16 activePalette[16], backgroundPalette[16];
	int16 globalVars[kNumGlobalVars];
	int16 zoneData[NUM_MAX_ZONE];
	int16 selectedObjects[kMaxSelectedObjects];
	char commandLine[kCommandLineSize];
	int16 words[12];
	struct Anim {
		uint16 width, widthUnits, frameType, height;
		int16 bundleIndex, frameNumber;
		char partName[kAnimPartNameBytes + 1];
		bool hadImage;
	} anims[NUM_MAX_ANIMDATA];
	// The save data the lists below point into.
	const byte *data;
	uint32 size;
	SavedList globalElements, objectElements, overlays, incrusts;
};

// A list's count, then count records of recordSize bytes.
void readList(SaveReader &r, SavedList &out, uint32 recordSize) {
	out.count = r.u16();
	out.at = r.pos;
	if (!r.has((uint32)out.count * recordSize)) {
		out.count = 0;
		return;
	}
	r.pos += (uint32)out.count * recordSize;
}

SavedElement readElement(SaveReader &r) {
	SavedElement e;
	for (int16 &v : e.stack)
		v = r.s16();
	for (int16 &v : e.vars)
		v = r.s16();
	e.cmpFlags = r.u16();
	e.position = r.u16();
	e.index = r.s16();
	return e;
}

SavedNode readNode(SaveReader &r) {
	SavedNode n;
	r.skip(8);
	for (int16 &v : n.values)
		v = r.s16();
	return n;
}

// A reader over the records of a list.
SaveReader listReader(const SavedGame &g, const SavedList &list) {
	SaveReader r = { g.data, g.size, list.at, false };
	return r;
}

bool parseSave(SaveReader &r, SavedGame &g) {
	g.data = r.data;
	g.size = r.size;
	g.currentDisk = r.s16();
	r.name(g.partName, sizeof(g.partName));
	// Only the next save reads the reserved name, so its 13 bytes are kept
	// as they stand, unterminated or not.
	r.bytes(g.reservedName, kSaveFileNameSize);
	g.reservedWord = r.s16();
	r.name(g.prcName, sizeof(g.prcName));
	r.name(g.relName, sizeof(g.relName));
	r.name(g.msgName, sizeof(g.msgName));
	r.name(g.bgName, sizeof(g.bgName));
	r.name(g.ctName, sizeof(g.ctName));
	r.u16();
	r.u16();
	for (ObjectEntry &o : g.objects) {
		o.x = r.s16();
		o.y = r.s16();
		o.order = r.u16();
		o.frame = r.s16();
		o.location = r.s16();
		r.bytes(o.name, kObjectNameSize);
		o.name[kObjectNameSize - 1] = 0;
		o.transColor = r.u16();
	}
	for (uint16 &c : g.activePalette)
		c = r.u16();
	for (uint16 &c : g.backgroundPalette)
		c = r.u16();
	for (int16 &v : g.globalVars)
		v = r.s16();
	for (int16 &v : g.zoneData)
		v = r.s16();
	for (int16 &v : g.selectedObjects)
		v = r.s16();
	r.bytes(g.commandLine, kCommandLineSize);
	g.commandLine[kCommandLineSize - 1] = 0;
	for (int16 &w : g.words)
		w = r.s16();
	r.u16();
	r.u16();
	for (SavedGame::Anim &a : g.anims) {
		a.width = r.u16();
		a.widthUnits = r.u16();
		a.frameType = r.u16();
		a.height = r.u16();
		a.bundleIndex = r.s16();
		a.frameNumber = r.s16();
		r.bytes(a.partName, kAnimPartNameBytes);
		a.partName[kAnimPartNameBytes] = 0;
		byte flag = 0;
		r.bytes(&flag, 1);
		a.hadImage = flag != 0;
	}
	r.skip(12);
	readList(r, g.globalElements, kSaveElementSize);
	readList(r, g.objectElements, kSaveElementSize);
	readList(r, g.overlays, kSaveNodeSize);
	readList(r, g.incrusts, kSaveNodeSize);
	return !r.failed;
}

// The saved command values, in file order.
enum SavedWord {
	kWordDefaultMenuColor, kWordLastMoveKey, kWordAllowPlayerInput, kWordSelectedVerb, kWordSelectedObjectCount,
	kWordCommandLineDirty, kWordEngine5, kWordEngine4, kWordEngine3, kWordEngine2, kWordHoveredObject,
	kWordDefaultMenuColor2
};

void appendElements(ScriptElement &head, const SavedGame &g, const SavedList &saved, int limit) {
	SaveReader r = listReader(g, saved);
	ScriptElement *tail = &head;
	while (tail->next)
		tail = tail->next;
	for (uint16 i = 0; i < saved.count; ++i) {
		const SavedElement s = readElement(r);
		ScriptElement *e = new ScriptElement();
		memcpy(e->stack, s.stack, sizeof(e->stack));
		memcpy(e->vars, s.vars, sizeof(e->vars));
		e->cmpFlags = s.cmpFlags;
		e->position = s.position;
		// An index outside its table names no script: the element stays
		// stopped.
		e->index = (s.index >= 0 && s.index < limit) ? s.index : -1;
		e->scriptPtr = 0;
		e->scriptSize = 0;
		e->next = 0;
		tail->next = e;
		tail = e;
	}
}

// Object nodes name objects of the table; others any index.
bool nodeObjectValid(int16 type, int16 objIdx) {
	const bool objectNode = type == kOverlaySprite || type == kOverlayHitOnly || type == kOverlayFilled ||
	                        type == kOverlayMask || type == kOverlayGfxElement || type == kOverlayHidden;
	return objIdx >= 0 && (!objectNode || objIdx <= NUM_MAX_OBJECT);
}

// One background incrust in its saved form, appended to the list.
void readIncrustFromSave(SaveReader &r) {
	const SavedNode n = readNode(r);
	const int16 *v = n.values;
	newBgIncrust(v[0], v[1], v[2], v[3], v[4], v[5]);
}

void applySave(const SavedGame &g) {
	if (g_cineSound)
		g_cineSound->stopMusic();
	freeOverlayList();
	freeGlobalScripts();
	resetGlobalScripts();
	freeObjectScripts();
	resetObjectScripts();
	freeBgIncrustList();
	for (RelObjectScript &r : relTable) {
		if (r.data)
			r.verb = r.obj1 = r.obj2 = 0;
	}
	releaseRelTable();
	releaseScriptTable();
	releaseMessageTable();

	newPrcName[0] = newRelName[0] = newObjectName[0] = newMsgName[0] = 0;
	waitForClick = dataLoadRequested = 0;

	currentDisk = g.currentDisk;
	strncpy(currentPartName, g.partName, kPartNameSize - 1);
	currentPartName[kPartNameSize - 1] = 0;
	memcpy(reservedName, g.reservedName, sizeof(reservedName));
	reservedWord = g.reservedWord;
	setDataName(currentPrcName, g.prcName);
	setDataName(currentRelName, g.relName);
	setDataName(currentMsgName, g.msgName);
	memcpy(backgroundNames[0], g.bgName, kBackgroundNameSize);
	memcpy(currentCtName, g.ctName, kBackgroundNameSize);
	memcpy(objectTable, g.objects, sizeof(g.objects));
	// Future Wars objects name no colour: a larger value is damage that
	// would end the game at the next frame.
	if (g_cine->getGameType() == GType_FW) {
		for (int i = 0; i < NUM_MAX_OBJECT; ++i) {
			if (objectTable[i].transColor > NUM_MAX_ANIMDATA) {
				warning("Assertion failed part >= 0 && part <= NUM_MAX_ANIMDATA (%s, %d)", "engines/cine/various", 1220);
				objectTable[i].transColor = 0;
			}
		}
	}
	memcpy(activePalette, g.activePalette, sizeof(activePalette));
	memcpy(backgroundPalette, g.backgroundPalette, sizeof(backgroundPalette));
	memset(globalVars, 0, sizeof(globalVars));
	memcpy(globalVars, g.globalVars, sizeof(g.globalVars));
	memcpy(zoneData, g.zoneData, sizeof(zoneData));
	memcpy(selectedObjects, g.selectedObjects, sizeof(selectedObjects));
	memcpy(commandLine, g.commandLine, sizeof(commandLine));
	defaultMenuColor = g.words[kWordDefaultMenuColor];
	lastMoveKey = g.words[kWordLastMoveKey];
	allowPlayerInput = (byte)g.words[kWordAllowPlayerInput];
	selectedVerb = (g.words[kWordSelectedVerb] >= 0 && g.words[kWordSelectedVerb] < kNumVerbs) ? g.words[kWordSelectedVerb] : (int16)kNoVerb;
	selectedObjectCount = CLIP<int16>(g.words[kWordSelectedObjectCount], 0, kMaxSelectedObjects);
	commandLineDirty = (byte)g.words[kWordCommandLineDirty];
	engineWord5 = (uint16)g.words[kWordEngine5];
	engineWord4 = (uint16)g.words[kWordEngine4];
	engineWord3 = (uint16)g.words[kWordEngine3];
	engineWord2 = (uint16)g.words[kWordEngine2];
	hoveredObject = g.words[kWordHoveredObject];
	defaultMenuColor2 = g.words[kWordDefaultMenuColor2];

	for (int i = 0; i < NUM_MAX_ANIMDATA; ++i) {
		AnimDataEntry &a = animDataTable[i];
		delete[] a.ptr1;
		delete[] a.maskData;
		a.ptr1 = a.maskData = 0;
		a.dataSize = 0;
		const SavedGame::Anim &s = g.anims[i];
		a.width = s.width;
		a.widthUnits = s.widthUnits;
		a.frameType = s.frameType;
		a.height = s.height;
		a.bundleIndex = s.bundleIndex;
		a.frameNumber = s.frameNumber;
		memset(a.partName, 0, sizeof(a.partName));
		memcpy(a.partName, s.partName, kAnimPartNameBytes);
		a.reloadFlag = s.hadImage;
	}
	appendElements(globalScripts, g, g.globalElements, NUM_MAX_SCRIPT);
	appendElements(objectScripts, g, g.objectElements, NUM_MAX_REL);
	SaveReader overlays = listReader(g, g.overlays);
	for (uint16 i = 0; i < g.overlays.count; ++i) {
		const SavedNode n = readNode(overlays);
		const int16 *v = n.values;
		if (!nodeObjectValid(v[1], v[0])) {
			warning("Assertion failed currentOverlay->objIdx <= NUM_MAX_OBJECT (%s, %d)", "engines/cine/various", 1210);
			continue;
		}
		OverlayEntry *node = newOverlayNode((uint16)v[0], (uint16)v[1]);
		node->x = v[2];
		node->y = v[3];
		node->width = v[4];
		node->color = v[5];
		insertOverlayBefore(node, 0);
	}
	SaveReader incrusts = listReader(g, g.incrusts);
	for (uint16 i = 0; i < g.incrusts.count; ++i)
		readIncrustFromSave(incrusts);
}

// A file a restored game names that the game does not have, or one
// outside the game's folders, would end the engine: the restore goes on
// without it, warning with the check of the loader that would have stopped.
bool savedPartFound(const char *name) {
	if (!Common::isNameInsideFolder(name)) {
		warning("The saved game names %s, which the game does not have", name);
		return false;
	}
	return partFileFound(name);
}

// The named files of a restored game, loaded again.
void reloadSavedFiles() {
	beforeDataLoad(currentDisk);
	if (currentPartName[0] && savedPartFound(currentPartName))
		loadPart(currentPartName);
	if (currentPrcName[0] && scriptFileFound(currentPrcName))
		loadPrc(currentPrcName);
	// The relation and message loaders warn of a missing file themselves.
	if (currentRelName[0])
		loadRel(currentRelName);
	restoreScriptPointers();
	if (currentMsgName[0])
		loadMsg(currentMsgName);
	if (backgroundNames[0][0])
		loadBg(backgroundNames[0]);
	if (currentCtName[0]) {
		if (g_cine->getGameType() == GType_OS || strstr(currentCtName, ".NEO"))
			loadCt(currentCtName);
		else
			warning("Assertion failed strstr(ctName, \".NEO\") (%s, %d)", "engines/cine/bg", 60);
	}
	for (int i = 0; i < NUM_MAX_ANIMDATA; ++i) {
		AnimDataEntry &a = animDataTable[i];
		if (a.reloadFlag && a.bundleIndex != -1)
			completeCutPartName(a.partName, sizeof(a.partName), kAnimPartNameBytes);
		if (a.reloadFlag && a.bundleIndex != -1 && strcmp(a.partName, currentPartName) != 0 && !savedPartFound(a.partName))
			a.reloadFlag = false;
	}
	loadResourcesFromSave();
	restampAllIncrusts();
	setMouseCursor(kCursorArrow);
}

// Shows a text in a box until the player clicks.
void showNotice(const char *text) {
	const int width = MIN((int)strlen(text) * 6 + 20, 300);
	drawTextBox(text, (kScreenWidth - width) / 2, 80, width, 4, workPage);
	showWorkPage();
	uint16 button, x, y;
	waitForButtonRelease(button, x, y);
	do {
		g_cine->pumpEvents(7);
		g_cine->readMouse(button, x, y);
	} while (!button && !exitRequested);
	waitForButtonRelease(button, x, y);
}

bool confirm() {
	uint16 button, x, y;
	g_cine->readMouse(button, x, y);
	return choiceMenu(confirmMenuItems, kNumConfirmMenuItems, (int16)x, (int16)(y + 8), 100) == 0;
}

const char *const *saveNameItems() {
	static const char *items[kNumSaveSlots];
	for (int i = 0; i < kNumSaveSlots; ++i)
		items[i] = currentSaveName[i];
	return items;
}

int16 chooseSlot() {
	uint16 button, x, y;
	g_cine->readMouse(button, x, y);
	// Operation Stealth's right button answers with the slot + 8000, which
	// is no slot: a restore asks for that file and finds none.
	return choiceMenu(saveNameItems(), kNumSaveSlots, (int16)x, (int16)(y + 8), 180);
}

bool writeSaveDirectory() {
	const Common::String name = saveDirectoryName();
	Common::OutSaveFile *out = g_cineSaveManager ? g_cineSaveManager->openForSaving(name.c_str()) : 0;
	if (!out)
		return false;
	out->write(currentSaveName, sizeof(currentSaveName));
	out->finalize();
	const bool ok = !out->ioFailed();
	delete out;
	return ok;
}

void restoreFromMenu() {
	if (!loadSaveDirectory()) {
		beforeDataLoad(-1);
		return;
	}
	const int16 slot = chooseSlot();
	if (slot < 0 || !confirm()) {
		beforeDataLoad(-1);
		return;
	}
	loadGameFromSlot(saveSlotName(slot).c_str());
}

void saveFromMenu() {
	loadSaveDirectory();
	const int16 slot = chooseSlot();
	// A right-button answer names no entry of the directory: nothing to
	// name, nothing written.
	if (slot < 0 || slot >= kNumSaveSlots)
		return;
	char name[kSaveNameSize];
	memset(name, 0, sizeof(name));
	if (!textEntryDialog(miscTexts[kTextAskSaveName], name, kSaveNameSize, 120))
		return;
	if (!confirm()) {
		beforeDataLoad(-1);
		return;
	}
	char previous[kSaveNameSize];
	memcpy(previous, currentSaveName[slot], kSaveNameSize);
	memcpy(currentSaveName[slot], name, kSaveNameSize);
	if (!writeSaveDirectory()) {
		warning("Could not write the save directory");
		memcpy(currentSaveName[slot], previous, kSaveNameSize);
		showNotice(miscTexts[kTextSaveNotCreated]);
		return;
	}
	if (!writeGameToSlot(saveSlotName(slot).c_str())) {
		warning("Could not write %s", saveSlotName(slot).c_str());
		// The slot still holds the game it held: so does its name.
		memcpy(currentSaveName[slot], previous, kSaveNameSize);
		writeSaveDirectory();
		showNotice(miscTexts[kTextSaveNotCreated]);
	}
	beforeDataLoad(-1);
}

enum SystemMenuItem {
	kMenuPause = 0,
	kMenuRestart = 1,
	kMenuQuit = 2,
	kMenuBackupDrive = 3,
	kMenuRestore = 4,
	kMenuSave = 5
};

} // End of anonymous namespace

Common::String saveSlotName(int slot) {
	char name[64];
	snprintf(name, sizeof(name), "%s.%1d", g_cine->getTargetName().c_str(), slot);
	return Common::String(name);
}

bool writeGameToSlot(const char *fileName) {
	Common::OutSaveFile *out = g_cineSaveManager ? g_cineSaveManager->openForSaving(fileName) : 0;
	if (!out) {
		beforeDataLoad(-1);
		return false;
	}
	out->writeUint16BE((uint16)currentDisk);
	writeName(*out, currentPartName);
	out->write(reservedName, kSaveFileNameSize);
	out->writeUint16BE((uint16)reservedWord);
	writeName(*out, currentPrcName);
	writeName(*out, currentRelName);
	writeName(*out, currentMsgName);
	writeName(*out, backgroundNames[0]);
	writeName(*out, currentCtName);
	out->writeUint16BE(0x00FF);
	out->writeUint16BE(0x0020);
	for (int i = 0; i < NUM_MAX_OBJECT; ++i) {
		const ObjectEntry &o = objectTable[i];
		out->writeUint16BE((uint16)o.x);
		out->writeUint16BE((uint16)o.y);
		out->writeUint16BE(o.order);
		out->writeUint16BE((uint16)o.frame);
		out->writeUint16BE((uint16)o.location);
		out->write(o.name, kObjectNameSize);
		out->writeUint16BE(o.transColor);
	}
	writeWords(*out, (const int16 *)activePalette, 16);
	writeWords(*out, (const int16 *)backgroundPalette, 16);
	writeWords(*out, globalVars, kNumGlobalVars);
	writeWords(*out, zoneData, NUM_MAX_ZONE);
	writeWords(*out, selectedObjects, kMaxSelectedObjects);
	out->write(commandLine, kCommandLineSize);
	const int16 words[12] = {
		defaultMenuColor, lastMoveKey, allowPlayerInput, selectedVerb, selectedObjectCount, commandLineDirty,
		(int16)engineWord5, (int16)engineWord4, (int16)engineWord3, (int16)engineWord2, hoveredObject, defaultMenuColor2
	};
	writeWords(*out, words, 12);
	out->writeUint16BE(0x00FF);
	out->writeUint16BE(0x001E);
	for (int i = 0; i < NUM_MAX_ANIMDATA; ++i) {
		const AnimDataEntry &a = animDataTable[i];
		out->writeUint16BE(a.width);
		out->writeUint16BE(a.widthUnits);
		out->writeUint16BE(a.frameType);
		out->writeUint16BE(a.height);
		out->writeUint16BE((uint16)a.bundleIndex);
		out->writeUint16BE((uint16)a.frameNumber);
		char partName[kAnimPartNameBytes];
		Common::copyToField(partName, a.partName, kAnimPartNameBytes);
		out->write(partName, kAnimPartNameBytes);
		out->writeByte(a.ptr1 ? 1 : 0);
	}
	for (int i = 0; i < 6; ++i)
		out->writeUint16BE(0);
	writeElements(*out, globalScripts);
	writeElements(*out, objectScripts);
	out->writeUint16BE(countList(overlayList.next));
	for (const OverlayEntry *n = overlayList.next; n; n = n->next) {
		for (int i = 0; i < 4; ++i)
			out->writeUint16BE(0);
		const int16 values[6] = { (int16)n->objIdx, (int16)n->type, n->x, n->y, n->width, n->color };
		writeWords(*out, values, 6);
	}
	out->writeUint16BE(countList(bgIncrustList.next));
	for (const BgIncrustEntry *e = bgIncrustList.next; e; e = e->next) {
		for (int i = 0; i < 4; ++i)
			out->writeUint16BE(0);
		const int16 values[6] = { e->objIdx, e->param, e->x, e->y, e->frame, e->transColor };
		writeWords(*out, values, 6);
	}
	out->finalize();
	const bool ok = !out->ioFailed();
	delete out;
	setMouseCursor(kCursorArrow);
	return ok;
}

void saveGameToSlot(const char *fileName) {
	writeGameToSlot(fileName);
}

bool loadGameFromSlot(const char *fileName) {
	Common::InSaveFile *in = g_cineSaveManager ? g_cineSaveManager->openForLoading(fileName) : 0;
	if (!in) {
		beforeDataLoad(-1);
		return false;
	}
	// The whole file, to its end: the buffer starts at the size the file
	// reports and grows should the stream hold more.
	uint32 capacity = MAX<uint32>(in->size() + 1, 1);
	byte *data = new byte[capacity];
	uint32 size = 0;
	for (;;) {
		if (size == capacity) {
			const uint32 larger = capacity > 0x7FFFFFFFu ? 0xFFFFFFFFu : capacity * 2;
			if (larger == capacity)
				break;
			byte *grown = new byte[larger];
			memcpy(grown, data, size);
			delete[] data;
			data = grown;
			capacity = larger;
		}
		const uint32 n = in->read(data + size, capacity - size);
		if (n == 0)
			break;
		size += n;
	}
	delete in;
	SavedGame *saved = new SavedGame();
	SaveReader reader = { data, size, 0, false };
	if (!parseSave(reader, *saved)) {
		warning("%s is not a whole saved game", fileName);
		delete saved;
		delete[] data;
		beforeDataLoad(-1);
		return false;
	}
	applySave(*saved);
	delete saved;
	delete[] data;
	reloadSavedFiles();
	return true;
}

bool loadSaveDirectory() {
	const Common::String name = saveDirectoryName();
	Common::InSaveFile *in = g_cineSaveManager ? g_cineSaveManager->openForLoading(name.c_str()) : 0;
	if (!in)
		return false;
	// A short file replaces only the names it holds.
	in->read(currentSaveName, sizeof(currentSaveName));
	delete in;
	// Every name ends inside its 20 bytes.
	for (int i = 0; i < kNumSaveSlots; ++i)
		currentSaveName[i][kSaveNameSize - 1] = 0;
	return true;
}

void runSystemMenu() {
	if (disableSystemMenu)
		return;
	menuOpen = 1;
	g_cine->pumpEvents(7);
	// Then until no button is held, pumping only between reads.
	uint16 button, x, y;
	g_cine->readMouse(button, x, y);
	if (button)
		waitForButtonRelease(button, x, y);
	const int count = allowPlayerInput ? kNumSystemMenuItems : kNumSystemMenuItems - 1;
	// Operation Stealth's right button answers with the item + 8000, which
	// is no item of this menu.
	const int16 choice = choiceMenu(systemMenuItems, (uint16)count, (int16)x, (int16)y, 140);
	switch (choice) {
	case kMenuRestart:
		if (confirm())
			g_cine->restartGame();
		break;
	case kMenuQuit:
		if (confirm())
			exitRequested = 1;
		break;
	case kMenuRestore:
		restoreFromMenu();
		break;
	case kMenuSave:
		saveFromMenu();
		break;
	default:
		break;
	}
	menuOpen = 0;
}

} // End of namespace Cine
