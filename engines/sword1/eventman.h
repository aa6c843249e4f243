#ifndef SWORD1_EVENTMAN_H
#define SWORD1_EVENTMAN_H

#include "common/types.h"
#include "engines/sword1/object.h"

namespace Sword1 {

enum { TOTAL_EVENT_SLOTS_GLOBAL = 20 };

// Events that one object's script issues for a number of logic cycles and
// that any object listing the event number takes up with its own script.
class EventManager {
public:
	EventManager();

	void ageEvents();
	void fnIssueEvent(Compact *compact, int32 id, int32 event, int32 delay);
	bool isEventPending(int32 event) const;
	// Pushes the script of every pending event the compact listens for.
	void hasEventFor(Compact *compact, int32 id);
	int fnCheckForEvent(Compact *compact, int32 id, int32 pause);

private:
	// Takes up one pending event for the pair; false when none matches or
	// the compact's script tree is full.
	bool takeEvent(Compact *compact, int32 id, const EventSlot &pair, int slot);

	struct GlobalEvent {
		int32 eventNumber;
		int32 delay;
	};
	GlobalEvent _eventPendingList[TOTAL_EVENT_SLOTS_GLOBAL];
};

} // End of namespace Sword1

#endif
