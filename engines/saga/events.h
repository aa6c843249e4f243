#ifndef SAGA_EVENTS_H
#define SAGA_EVENTS_H

#include "common/array.h"
#include "common/list.h"
#include "common/types.h"

namespace Saga {

class SagaEngine;

enum EventTypes {
	kEvTOneshot = 0,     // runs once when due
	kEvTContinuous = 1,  // runs every frame over its duration
	kEvTInterval = 2,    // kept for the data; finishes at once
	kEvTImmediate = 3    // as continuous, holding back what was queued after it
};

enum EventFlags {
	kEvFSignaled = 0x8000,  // a continuous or immediate event has run once
	kEvFNoDestory = 0x4000  // survives clearEvents
};

enum EventCodes {
	kBgEvent = 1,
	kAnimEvent = 2,
	kMusicEvent = 3,
	kVoiceEvent = 4,
	kSoundEvent = 5,
	kSceneEvent = 6,
	kTextEvent = 7,
	kPalEvent = 8,
	kPalAnimEvent = 9,
	kTransitionEvent = 10,
	kInterfaceEvent = 11,
	kScriptEvent = 13,
	kCursorEvent = 14,
	kGraphicsEvent = 15
};

enum EventOps {
	// Animation
	kEventPlay = 1,
	kEventStop = 2,
	kEventFrame = 3,
	kEventSetFlag = 4,
	kEventClearFlag = 5,
	// Scene
	kEventEnd = 2,
	// Graphics (and its flag operations above)
	kEventFillRect = 1,
	// Background and text
	kEventDisplay = 1,
	kEventRemove = 3,
	// Palette
	kEventPalToBlack = 1,
	kEventBlackToPal = 2,
	// Palette animation
	kEventCycleStart = 1,
	kEventCycleStep = 2,
	// Transition
	kEventDissolve = 1,
	kEventDissolveBGMask = 2,
	// Interface
	kEventActivate = 1,
	kEventDeactivate = 2,
	kEventSetStatus = 3,
	kEventClearStatus = 4,
	kEventSetFadeMode = 5,
	// Script
	kEventExecBlocking = 1,
	kEventExecNonBlocking = 2,
	kEventThreadWake = 3,
	// Cursor
	kEventShow = 1,
	kEventHide = 2,
	kEventSetNormalCursor = 3,
	kEventSetBusyCursor = 4
};

// The first parameter of a background event.
enum BackgroundPaletteParams {
	kKeepPalette = 0,
	kSetPalette = 1
};

// The interface's fade modes.
enum FadeModes {
	kNoFade = 0,
	kFadeIn = 1,
	kFadeOut = 2
};

enum EventStatusCode {
	kEvStInvalidCode = 0,
	kEvStDelete = 1,
	kEvStContinue = 2,
	kEvStBreak = 3
};

struct Event {
	uint32 type;
	uint32 code;  // the low byte is the event code, the high bits its flags
	int op;
	int32 param;
	int32 param2;
	int32 param3;
	int32 param4;
	int32 param5;
	int32 param6;
	void *data;
	int32 time;
	int32 duration;
	uint32 reserved;
	Event *chain;

	Event() : type(0), code(0), op(0), param(0), param2(0), param3(0), param4(0), param5(0), param6(0),
		data(0), time(0), duration(0), reserved(0), chain(0) {}
};

// A one-shot event that runs a script: module and entry point, the verb,
// its objects and the actor doing it.
Event scriptEvent(int op, int module, int entry, int verb, int object, int withObject, int actor = 0);

class EventList {
public:
	explicit EventList(SagaEngine *vm);
	~EventList();

	// Appends a copy; the copy heads any chain built on it.
	Event *queueEvent(const Event &event);
	// Attaches a copy at the end of head's chain; with no head, queues it.
	Event *chainEvent(Event *headEvent, const Event &event);
	void process(long msec);
	void clearEvents();
	void freeEvents();

	int size() const;
	// The events of the list in order, without their chains.
	Common::Array<const Event *> queuedEvents() const;

private:
	typedef Common::List<Event> EventListType;
	typedef int (EventList::*OneShotHandler)(Event *event);

	struct OneShotRow {
		int code;
		OneShotHandler handler;
	};
	static const OneShotRow kOneShotHandlers[];

	void advanceTimes(long msec);
	int runOneShot(Event *event);
	int runContinuous(Event *event);
	int runInterval(Event *event);
	int runImmediate(Event *event);
	void runPalette(Event *event, double pc);
	void runTransition(Event *event, double pc);
	// The share of a continuous or immediate event's duration that has
	// passed, or a negative value before it starts.
	double progress(Event *event, bool &finished);
	static void initializeEvent(Event &event);
	static void freeChain(Event *event);

	// Counts the clearings: a script run by an event can change the scene,
	// which clears the list under the pass that runs it.
	uint32 _clearCount = 0;

	int oneShotBackground(Event *event);
	int oneShotAnimation(Event *event);
	int oneShotScene(Event *event);
	int oneShotText(Event *event);
	int oneShotScript(Event *event);
	int oneShotCursor(Event *event);
	int oneShotMusic(Event *event);
	int oneShotVoice(Event *event);
	int oneShotSound(Event *event);
	int oneShotPalAnim(Event *event);
	int oneShotGraphics(Event *event);

	SagaEngine *_vm;
	bool _initialized;
	EventListType _eventList;
};

} // End of namespace Saga

#endif
