#ifndef COMMON_TIMER_H
#define COMMON_TIMER_H

#include "common/noncopyable.h"
#include "common/types.h"

namespace Common {

// Calls installed procedures at a steady rate on the backend's timer thread.
class TimerManager : NonCopyable {
public:
	// A timer procedure; it receives the reference given at installation.
	typedef void (*TimerProc)(void *refCon);

	virtual ~TimerManager() {}

	// Installs proc to be called every interval microseconds (above 0).
	virtual bool installTimerProc(TimerProc proc, int32 interval, void *refCon) = 0;

	// Removes every installation of proc, whatever its reference.
	virtual void removeTimerProc(TimerProc proc) = 0;
};

} // End of namespace Common

#endif
