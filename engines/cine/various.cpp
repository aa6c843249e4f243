#include "engines/cine/various.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/cine/anim.h"
#include "engines/cine/cine.h"
#include "engines/cine/gfx.h"
#include "engines/cine/msg.h"
#include "engines/cine/object.h"
#include "engines/cine/texte.h"

#include <stdlib.h>
#include <string.h>

namespace Cine {

OverlayEntry overlayList;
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

} // End of namespace Cine
