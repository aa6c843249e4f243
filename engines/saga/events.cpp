#include "engines/saga/events.h"

#include "common/debug.h"
#include "common/rect.h"
#include "common/util.h"
#include "engines/saga/animation.h"
#include "engines/saga/music.h"
#include "engines/saga/saga.h"
#include "engines/saga/sndres.h"
#include "graphics/surface.h"

namespace Saga {

namespace {

// More events than this in one time step is worth a warning.
const uint kEventListWarnSize = 1000;

inline int eventCode(const Event *event) {
	return event->code & 0xFF;
}

} // End of anonymous namespace

// The one-shot operations of each event code. A code without a row is not
// carried out, but its event still runs its course.
const EventList::OneShotRow EventList::kOneShotHandlers[] = {
	{ kAnimEvent, &EventList::oneShotAnimation },
	{ kMusicEvent, &EventList::oneShotMusic },
	{ kVoiceEvent, &EventList::oneShotVoice },
	{ kGraphicsEvent, &EventList::oneShotGraphics },
};

EventList::EventList(SagaEngine *vm) : _vm(vm), _initialized(false) {
	debug(8, "Initializing event subsystem...");
	_initialized = true;
}

EventList::~EventList() {
	debug(8, "Shutting down event subsystem...");
	freeEvents();
}

int EventList::size() const {
	return (int)_eventList.size();
}

void EventList::initializeEvent(Event &event) {
	event.chain = 0;
	if (event.type == kEvTContinuous || event.type == kEvTImmediate)
		event.time += event.duration;
}

Event *EventList::queueEvent(const Event &event) {
	EventListType::iterator copy = _eventList.insert(_eventList.end(), event);
	initializeEvent(*copy);
	return &*copy;
}

Event *EventList::chainEvent(Event *headEvent, const Event &event) {
	if (!headEvent)
		return queueEvent(event);
	Event *last = headEvent;
	while (last->chain)
		last = last->chain;
	last->chain = new Event(event);
	initializeEvent(*last->chain);
	return last->chain;
}

void EventList::freeChain(Event *event) {
	Event *link = event->chain;
	event->chain = 0;
	while (link) {
		Event *next = link->chain;
		delete link;
		link = next;
	}
}

void EventList::clearEvents() {
	for (EventListType::iterator i = _eventList.begin(); i != _eventList.end();) {
		if (i->code & kEvFNoDestory) {
			++i;
			continue;
		}
		freeChain(&*i);
		i = _eventList.erase(i);
	}
}

void EventList::freeEvents() {
	for (EventListType::iterator i = _eventList.begin(); i != _eventList.end(); ++i)
		freeChain(&*i);
	_eventList.clear();
}

void EventList::advanceTimes(long msec) {
	uint counted = 0;
	for (EventListType::iterator i = _eventList.begin(); i != _eventList.end(); ++i) {
		if (++counted > kEventListWarnSize)
			warning("Event list exceeds %u", kEventListWarnSize);
		i->time -= msec;
		// What waits behind a running immediate event does not age.
		if (i->type == kEvTImmediate)
			break;
	}
}

void EventList::process(long msec) {
	advanceTimes(msec);

	EventListType::iterator i = _eventList.begin();
	while (i != _eventList.end()) {
		Event *event = &*i;
		int result;
		switch (event->type) {
		case kEvTOneshot:
			result = runOneShot(event);
			break;
		case kEvTContinuous:
			result = runContinuous(event);
			break;
		case kEvTInterval:
			result = runInterval(event);
			break;
		case kEvTImmediate:
			result = runImmediate(event);
			break;
		default:
			warning("Invalid event code encountered");
			result = kEvStInvalidCode;
			break;
		}

		if (result == kEvStInvalidCode || result == kEvStDelete) {
			if (Event *next = event->chain) {
				// The next event of the chain takes this one's place, and any
				// lateness of this one counts against it.
				const int32 lateness = event->time;
				*event = *next;
				event->time += lateness;
				delete next;
				continue;
			}
			i = _eventList.erase(i);
		} else if (result == kEvStContinue) {
			++i;
		} else {
			break;
		}
	}
}

double EventList::progress(Event *event, bool &finished) {
	double pc = event->duration == 0 ? 1.0 : (double)(event->duration - event->time) / event->duration;
	finished = pc >= 1.0;
	if (finished)
		pc = 1.0;
	if (pc < 0.0)
		return pc;
	if (!(event->code & kEvFSignaled)) {
		event->code |= kEvFSignaled;
		pc = 0.0;
	}
	return pc;
}

void EventList::runPalette(Event *event, double pc) {
	// The palette fades belong to the screen object, which is not built yet.
	debug(6, "palette event op %d at %f", event->op, pc);
}

int EventList::runContinuous(Event *event) {
	bool finished;
	const double pc = progress(event, finished);
	if (pc < 0.0)
		return kEvStContinue;
	if (eventCode(event) == kPalEvent)
		runPalette(event, pc);
	return finished ? kEvStDelete : kEvStContinue;
}

int EventList::runImmediate(Event *event) {
	bool finished;
	const double pc = progress(event, finished);
	if (pc < 0.0)
		return kEvStBreak;
	switch (eventCode(event)) {
	case kPalEvent:
		runPalette(event, pc);
		break;
	case kBgEvent:
	case kInterfaceEvent:
	case kScriptEvent:
		runOneShot(event);
		finished = true;
		break;
	default:
		break;
	}
	return finished ? kEvStDelete : kEvStBreak;
}

int EventList::runInterval(Event *) {
	return kEvStDelete;
}

int EventList::runOneShot(Event *event) {
	if (event->time > 0)
		return kEvStContinue;
	for (const OneShotRow &row : kOneShotHandlers) {
		if (row.code == eventCode(event))
			return (this->*row.handler)(event);
	}
	return kEvStDelete;
}

int EventList::oneShotAnimation(Event *event) {
	Anim *anim = _vm ? _vm->_anim : 0;
	if (!anim)
		return kEvStDelete;
	const int animId = (int16)event->param;
	switch (event->op) {
	case kEventPlay:
		anim->step(animId, event->time, true);
		break;
	case kEventStop:
		anim->halt(animId);
		break;
	case kEventFrame:
		anim->step(animId, event->time, false);
		break;
	case kEventSetFlag:
		anim->addFlags(animId, (uint16)event->param2);
		break;
	case kEventClearFlag:
		anim->removeFlags(animId, (uint16)event->param2);
		break;
	default:
		break;
	}
	return kEvStDelete;
}

int EventList::oneShotMusic(Event *event) {
	Music *music = _vm ? _vm->_music : 0;
	if (!music)
		return kEvStDelete;
	if (event->op == kEventPlay)
		music->play((uint32)event->param, (uint32)event->param2);
	else if (event->op == kEventStop)
		music->stop();
	return kEvStDelete;
}

int EventList::oneShotVoice(Event *event) {
	if (_vm && _vm->_sndRes && event->op == kEventPlay)
		_vm->_sndRes->playVoice(event->param);
	return kEvStDelete;
}

int EventList::oneShotGraphics(Event *event) {
	if (event->op != kEventFillRect)
		return kEvStDelete;
	Graphics::Surface *surface = static_cast<Graphics::Surface *>(event->data);
	if (!surface || !surface->pixels || surface->bytesPerPixel != 1) {
		warning("EventList: rectangle fill without an 8-bit surface");
		return kEvStDelete;
	}
	Common::Rect rect;
	rect.top = (int16)CLIP<int32>(event->param2, 0, surface->h);
	rect.bottom = (int16)CLIP<int32>(event->param3, 0, surface->h);
	rect.left = (int16)CLIP<int32>(event->param4, 0, surface->w);
	rect.right = (int16)CLIP<int32>(event->param5, 0, surface->w);
	if (rect.isValidRect())
		surface->fillRect(rect, (byte)event->param);
	return kEvStDelete;
}

} // End of namespace Saga
