#ifndef COMMON_MUTEX_H
#define COMMON_MUTEX_H

#include "common/noncopyable.h"
#include "common/system.h"

namespace Common {

class Mutex;

// Holds a mutex from construction to destruction, on every way out of the
// scope. With a name, each lock and unlock is logged at debug level 6.
class StackLock {
public:
	explicit StackLock(OSystem::MutexRef mutex, const char *mutexName = 0);
	explicit StackLock(const Mutex &mutex, const char *mutexName = 0);
	~StackLock();

	StackLock(const StackLock &) = delete;
	StackLock &operator=(const StackLock &) = delete;

private:
	void lock();
	void unlock();

	OSystem::MutexRef _mutex;
	const char *_mutexName;
};

// Owns one mutex of the platform. As re-entrant as g_system's mutexes are
// (recursive on every system). g_system must exist while a Mutex does.
class Mutex : NonCopyable {
	friend class StackLock;

public:
	Mutex();
	~Mutex();

	void lock();
	void unlock();

private:
	OSystem::MutexRef _mutex;
};

} // End of namespace Common

#endif
