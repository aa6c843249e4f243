/*
 * Keeps a fixed table of pending events, where a slot is free while its delay is 0. A script
 * issues an event, the logic cycle counts its delay down, and an object that lists the number in
 * its own table takes it up: the slot is cleared and the event's script goes on top of the
 * object's script tree. Taking an event uses it up, so later listeners no longer find it.
 */
#include "engines/sword1/eventman.h"

#include "common/debug.h"
#include "engines/sword1/logic.h"

#include <string.h>

namespace Sword1 {

EventManager::EventManager() {
	memset(_eventPendingList, 0, sizeof(_eventPendingList));
}

// Called at the start of a cycle, so an event issued with delay 1 lasts for the rest of that cycle
// and is gone when the next one begins.
void EventManager::ageEvents() {
	for (GlobalEvent &e : _eventPendingList)
		if (e.delay)
			e.delay--;
}

void EventManager::fnIssueEvent(Compact *, int32, int32 event, int32 delay) {
	for (GlobalEvent &e : _eventPendingList) {
		if (!e.delay) {
			e.eventNumber = event;
			e.delay = delay;
			return;
		}
	}
	error("EventManager ran out of event slots!");
}

bool EventManager::isEventPending(int32 event) const {
	for (const GlobalEvent &e : _eventPendingList)
		if (e.delay && e.eventNumber == event)
			return true;
	return false;
}

bool EventManager::takeEvent(Compact *compact, int32 id, const EventSlot &pair, int slot) {
	ScriptTree &tree = compact->scriptStack;
	const int32 level = tree.stackLevel + 1;
	// Tested before anything changes, so that with a full tree the event stays pending.
	if (level < 0 || level >= SCRIPT_STACK_LEVELS) {
		warning("Compact %d: no script level left for event %d", id, pair.eventNumber);
		return false;
	}
	compact->logic = LT_RUN_SCRIPT;
	_eventPendingList[slot].delay = 0;
	tree.stackLevel = level;
	tree.scriptIds[level] = tree.resumePositions[level] = pair.eventScript;
	return true;
}

void EventManager::hasEventFor(Compact *compact, int32 id) {
	for (const EventSlot &pair : compact->eventTable) {
		if (!pair.eventNumber)
			continue;
		for (int slot = 0; slot < TOTAL_EVENT_SLOTS_GLOBAL; slot++)
			if (_eventPendingList[slot].delay && _eventPendingList[slot].eventNumber == pair.eventNumber)
				takeEvent(compact, id, pair, slot);
	}
}

int EventManager::fnCheckForEvent(Compact *compact, int32 id, int32 pause) {
	if (pause) {
		compact->pause = pause;
		compact->logic = LT_AWAIT_EVENT;
		return CALL_YIELD;
	}
	for (const EventSlot &pair : compact->eventTable) {
		if (!pair.eventNumber)
			continue;
		for (int slot = 0; slot < TOTAL_EVENT_SLOTS_GLOBAL; slot++)
			if (_eventPendingList[slot].delay && _eventPendingList[slot].eventNumber == pair.eventNumber &&
			    takeEvent(compact, id, pair, slot))
				return CALL_YIELD;
	}
	return CALL_GO_ON;
}

} // End of namespace Sword1
