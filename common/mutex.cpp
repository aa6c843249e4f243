/*
 * Forwards mutex calls to g_system, checked anew each time by requireSystem; Mutex owns its
 * handle, while StackLock borrows one between its constructor and destructor.
 */
#include "common/mutex.h"

#include "common/debug.h"

namespace Common {

namespace {

OSystem *requireSystem() {
	if (!g_system)
		error("A mutex was used without a system");
	return g_system;
}

} // End of anonymous namespace

Mutex::Mutex() {
	_mutex = requireSystem()->createMutex();
}

Mutex::~Mutex() {
	requireSystem()->deleteMutex(_mutex);
}

void Mutex::lock() {
	requireSystem()->lockMutex(_mutex);
}

void Mutex::unlock() {
	requireSystem()->unlockMutex(_mutex);
}

StackLock::StackLock(OSystem::MutexRef mutex, const char *mutexName)
	: _mutex(mutex), _mutexName(mutexName) {
	lock();
}

// Takes only the handle, so the Mutex must outlive this lock; mutexName is kept as a pointer and
// read again on unlocking.
StackLock::StackLock(const Mutex &mutex, const char *mutexName)
	: _mutex(mutex._mutex), _mutexName(mutexName) {
	lock();
}

StackLock::~StackLock() {
	unlock();
}

void StackLock::lock() {
	if (_mutexName)
		debug(6, "Locking mutex %s", _mutexName);
	requireSystem()->lockMutex(_mutex);
}

void StackLock::unlock() {
	if (_mutexName)
		debug(6, "Unlocking mutex %s", _mutexName);
	requireSystem()->unlockMutex(_mutex);
}

} // End of namespace Common
