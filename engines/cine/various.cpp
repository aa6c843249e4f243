#include "engines/cine/various.h"

#include "common/debug.h"

namespace Cine {

OverlayEntry overlayList;

byte allowPlayerInput = 0;
byte disableSystemMenu = 0;
byte menuOpen = 0;
int16 selectedVerb = kNoVerb;
char commandLine[kCommandLineSize];
byte commandLineDirty = 0;
int16 defaultMenuColor = 0;
int16 defaultMenuColor2 = 0;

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

} // End of namespace Cine
