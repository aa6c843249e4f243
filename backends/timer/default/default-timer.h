#ifndef BACKENDS_TIMER_DEFAULT_DEFAULT_TIMER_H
#define BACKENDS_TIMER_DEFAULT_DEFAULT_TIMER_H

#include "common/mutex.h"
#include "common/timer.h"

struct TimerSlot;

// Timer procedures over one periodic tick: the backend calls handler() on
// its timer thread (every 10 ms for SDL), and each tick calls every due
// procedure once for each of its periods that has passed. Procedures run
// with the manager's mutex held; as it is recursive they may install and
// remove timers, themselves included.
class DefaultTimerManager : public Common::TimerManager {
public:
	DefaultTimerManager();
	~DefaultTimerManager() override;

	bool installTimerProc(TimerProc proc, int32 interval, void *refCon) override;
	void removeTimerProc(TimerProc proc) override;

	// The tick; now is g_system's getMillis.
	void handler();

private:
	Common::Mutex _mutex;
	// An anchor that is never called; after it the installed procedures,
	// ordered by their next due time.
	TimerSlot *_head;
};

#endif
