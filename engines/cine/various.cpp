#include "engines/cine/various.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/msg.h"
#include "engines/cine/object.h"
#include "engines/cine/script.h"
#include "engines/cine/texte.h"

#include <stdlib.h>
#include <string.h>

namespace Cine {

OverlayEntry overlayList;
SeqListElement seqList;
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
		const bool opaque = node->type == kOverlaySprite
			? a.maskData && maskPixelOpaque(dx, dy, a.maskData, a.width, a.height)
			: maskPixelOpaque(dx, dy, a.ptr1, a.width * 4, a.dataSize / (a.width * 4 ? a.width * 4 : 1));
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

} // End of namespace Cine
