#include "backends/timer/default/default-timer.h"

#include "common/debug.h"
#include "common/system.h"

struct TimerSlot {
	Common::TimerManager::TimerProc callback;
	void *refCon;
	int32 interval;       // microseconds, above 0
	uint32 nextFireTime;  // milliseconds of getMillis
	uint32 nextFireTimeMicro; // microseconds not yet carried into nextFireTime
	TimerSlot *next;
};

namespace {

// Due times are compared through their difference, so that the order stays
// right when getMillis wraps after 49 days (intervals are far below that).
bool isEarlier(uint32 a, uint32 b) {
	return (int32)(a - b) < 0;
}

// Places slot before the first slot that is due later, so that slots due
// at the same time keep the order in which they were inserted.
void insertPrioQueue(TimerSlot *head, TimerSlot *slot) {
	assert(slot);
	const uint32 nextFireTime = slot->nextFireTime;
	TimerSlot *before = head;
	while (before->next && !isEarlier(nextFireTime, before->next->nextFireTime))
		before = before->next;
	slot->next = before->next;
	before->next = slot;
}

} // End of anonymous namespace

DefaultTimerManager::DefaultTimerManager() : _head(new TimerSlot()) {
}

DefaultTimerManager::~DefaultTimerManager() {
	Common::StackLock lock(_mutex);
	TimerSlot *slot = _head;
	while (slot) {
		TimerSlot *next = slot->next;
		delete slot;
		slot = next;
	}
	_head = 0;
}

bool DefaultTimerManager::installTimerProc(TimerProc callback, int32 interval, void *refCon) {
	assert(interval > 0);
	Common::StackLock lock(_mutex);

	TimerSlot *slot = new TimerSlot();
	slot->callback = callback;
	slot->refCon = refCon;
	slot->interval = interval;
	slot->nextFireTime = g_system->getMillis() + interval / 1000;
	slot->nextFireTimeMicro = interval % 1000;
	slot->next = 0;

	insertPrioQueue(_head, slot);
	return true;
}

void DefaultTimerManager::removeTimerProc(TimerProc callback) {
	Common::StackLock lock(_mutex);

	TimerSlot *slot = _head;
	while (slot->next) {
		if (slot->next->callback == callback) {
			TimerSlot *next = slot->next->next;
			delete slot->next;
			slot->next = next;
		} else {
			slot = slot->next;
		}
	}
}

void DefaultTimerManager::handler() {
	Common::StackLock lock(_mutex);

	const uint32 curTime = g_system->getMillis();

	while (_head->next && isEarlier(_head->next->nextFireTime, curTime)) {
		TimerSlot *slot = _head->next;
		_head->next = slot->next;

		assert(slot->interval > 0);
		slot->nextFireTime += slot->interval / 1000;
		slot->nextFireTimeMicro += slot->interval % 1000;
		// Carried only above 1000, so a remainder of exactly 1000 waits one
		// more period; the average rate is the same.
		if (slot->nextFireTimeMicro > 1000) {
			slot->nextFireTime += slot->nextFireTimeMicro / 1000;
			slot->nextFireTimeMicro %= 1000;
		}

		// Back in the list before the call, so that the procedure may
		// remove itself.
		insertPrioQueue(_head, slot);

		assert(slot->callback);
		slot->callback(slot->refCon);
	}
}
