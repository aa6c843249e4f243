/*
 * Runs the timed events behind a scene: fades, backgrounds, sounds, scripts and so on. Callers
 * queue an event or chain it behind another; process ages the queue by the elapsed milliseconds
 * and runs events according to their type, one-shot ones through a table of handlers. The result
 * tells process to drop the event, keep it and go on, or end the pass. A dropped event gives its
 * place in the list to the next one in its chain.
 */
#include "engines/saga/events.h"

#include "common/debug.h"
#include "common/rect.h"
#include "common/util.h"
#include "engines/saga/animation.h"
#include "engines/saga/gfx.h"
#include "engines/saga/music.h"
#include "engines/saga/palanim.h"
#include "engines/saga/render.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"
#include "engines/saga/interface.h"
#include "graphics/surface.h"
#include "gui/debugger.h"

namespace Saga {

namespace {

// More events than this in one time step is worth a warning.
const uint kEventListWarnSize = 1000;
// The frame drawn around a background smaller than the scene.
const int kBackgroundFrameWidth = 2;
const int kBackgroundFrameColor = 15;

// The low byte is the event's kind. Flags such as kEvFSignaled are set in the same field, so a
// plain comparison with code would fail once one is present.
inline int eventCode(const Event *event) {
	return event->code & 0xFF;
}

} // End of anonymous namespace

// The one-shot operations of each event code. A code without a row is not
// carried out, but its event still runs its course.
const EventList::OneShotRow EventList::kOneShotHandlers[] = {
	{ kBgEvent, &EventList::oneShotBackground },
	{ kAnimEvent, &EventList::oneShotAnimation },
	{ kMusicEvent, &EventList::oneShotMusic },
	{ kVoiceEvent, &EventList::oneShotVoice },
	{ kSoundEvent, &EventList::oneShotSound },
	{ kSceneEvent, &EventList::oneShotScene },
	{ kTextEvent, &EventList::oneShotText },
	{ kPalAnimEvent, &EventList::oneShotPalAnim },
	{ kScriptEvent, &EventList::oneShotScript },
	{ kCursorEvent, &EventList::oneShotCursor },
	{ kGraphicsEvent, &EventList::oneShotGraphics },
	{ kInterfaceEvent, &EventList::oneShotInterface },
};

// Packs a script call into the general fields that oneShotScript unpacks: module and entry choose
// the code, and param3 to param6 become the new thread's variables.
Event scriptEvent(int op, int module, int entry, int verb, int object, int withObject, int actor) {
	Event event;
	event.type = kEvTOneshot;
	event.code = kScriptEvent;
	event.op = op;
	event.param = module;
	event.param2 = entry;
	event.param3 = verb;
	event.param4 = object;
	event.param5 = withObject;
	event.param6 = actor;
	return event;
}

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

// Lists the head of each chain; waiting events are reached through its chain pointer. The pointers
// lead into the live list and hold until process or a clear changes it.
Common::Array<const Event *> EventList::queuedEvents() const {
	Common::Array<const Event *> events;
	for (EventListType::const_iterator i = _eventList.begin(); i != _eventList.end(); ++i)
		events.push_back(&*i);
	return events;
}

// A caller gives time as the delay before the start. Adding the duration turns it into the time
// left until the end: delay 100 and duration 400 give 500, and the event begins once that has
// fallen to 400.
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

// A chained event is not in the list itself, so its time stands still until its turn, and its
// delay counts from the end of the event before it. The returned link is deleted when process
// moves it into the list, so the pointer must not be kept beyond that.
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

// Deletes what waits behind an event, but not the event itself, which is an element of the list
// and goes when the list drops it.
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
	// Tells a running process call that its iterator and event may no longer exist. It counts even
	// when nothing is removed.
	_clearCount++;
	for (EventListType::iterator i = _eventList.begin(); i != _eventList.end();) {
		// The head's flag decides for its whole chain; the flags of waiting events are not looked
		// at.
		if (i->code & kEvFNoDestory) {
			++i;
			continue;
		}
		freeChain(&*i);
		i = _eventList.erase(i);
	}
}

// Spares no event, flagged or not, unlike clearEvents.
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
		// Times may fall below zero; the amount is the event's lateness, which process and several
		// handlers make use of.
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
		// Remembered before the event runs, since a handler may lead to clearEvents.
		const uint32 clearCount = _clearCount;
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
		// The event that ran may be gone with the list it was in; the new
		// scene's events wait for the next pass.
		if (_clearCount != clearCount)
			return;

		if (result == kEvStInvalidCode || result == kEvStDelete) {
			// The element is overwritten in place rather than erased, so the chain keeps its
			// position among the other events.
			if (Event *next = event->chain) {
				// The next event of the chain takes this one's place, and any
				// lateness of this one counts against it.
				const int32 lateness = event->time;
				*event = *next;
				// An event that ended 30 ms late has time -30, so a successor with a delay of 100
				// has 70 left.
				event->time += lateness;
				// The copy took over the pointer to the rest of the chain, so just this one link
				// is freed.
				delete next;
				// The iterator stays where it is, so the successor gets its chance in this same
				// pass.
				continue;
			}
			i = _eventList.erase(i);
		} else if (result == kEvStContinue) {
			++i;
		} else {
			// Ends the pass: events behind a waiting or running immediate event are held back.
			break;
		}
	}
}

double EventList::progress(Event *event, bool &finished) {
	// The part of the duration that has passed. With duration 400, a time of 500 gives -0.25,
	// still in the delay; 300 gives 0.25 and 0 gives 1. A zero duration is set to 1 to avoid the
	// division.
	double pc = event->duration == 0 ? 1.0 : (double)(event->duration - event->time) / event->duration;
	finished = pc >= 1.0;
	if (finished)
		pc = 1.0;
	if (pc < 0.0)
		return pc;
	// The first call after the delay reports 0 however late it comes, so an effect starts from its
	// beginning. The flag lets later calls report the true fraction.
	if (!(event->code & kEvFSignaled)) {
		event->code |= kEvFSignaled;
		pc = 0.0;
	}
	return pc;
}

void EventList::runPalette(Event *event, double pc) {
	Gfx *gfx = _vm ? _vm->_gfx : 0;
	const PalEntry *palette = static_cast<const PalEntry *>(event->data);
	// Without graphics or a palette the step is skipped, but the event still runs out its time.
	if (!gfx || !palette)
		return;
	if (event->op == kEventPalToBlack)
		gfx->palToBlack(palette, pc);
	else if (event->op == kEventBlackToPal)
		gfx->blackToPal(palette, pc);
}

void EventList::runTransition(Event *event, double pc) {
	Scene *scene = _vm ? _vm->_scene : 0;
	if (!scene || !_vm->_render)
		return;
	Surface *backGround = _vm->_render->getBackGroundSurface();
	if (event->op == kEventDissolve) {
		BGInfo bgInfo;
		scene->getBGInfo(bgInfo);
		if (bgInfo.buffer)
			backGround->transitionDissolve(bgInfo.buffer, Common::Rect(bgInfo.bounds.width(), bgInfo.bounds.height()), 0, pc);
	} else if (event->op == kEventDissolveBGMask) {
		int width, height;
		byte *mask;
		size_t maskLength;
		scene->getBGMaskInfo(width, height, mask, maskLength);
		const DisplayLayout &layout = _vm->getDisplayInfo();
		// Centres the mask on the logical screen: 200 by 100 on 320 by 200 gives left 60 and top
		// 50.
		const int left = (layout.logicalWidth - width) / 2;
		const int top = (layout.logicalHeight - height) / 2;
		backGround->transitionDissolve(mask, Common::Rect(left, top, left + width, top + height), 1, pc);
	}
}

int EventList::runContinuous(Event *event) {
	bool finished;
	const double pc = progress(event, finished);
	// Still in its delay. The pass goes on to later events, so continuous events can overlap,
	// unlike immediate ones.
	if (pc < 0.0)
		return kEvStContinue;
	if (eventCode(event) == kPalEvent)
		runPalette(event, pc);
	else if (eventCode(event) == kTransitionEvent)
		runTransition(event, pc);
	return finished ? kEvStDelete : kEvStContinue;
}

// Differs from runContinuous in answering kEvStBreak until it is done, which makes the events
// behind it wait their turn.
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
	// No duration was added for a one-shot event, so its time is the bare delay, and zero or less
	// means it is due.
	if (event->time > 0)
		return kEvStContinue;
	for (const OneShotRow &row : kOneShotHandlers) {
		if (row.code == eventCode(event))
			return (this->*row.handler)(event);
	}
	return kEvStDelete;
}

int EventList::oneShotBackground(Event *event) {
	Scene *scene = _vm ? _vm->_scene : 0;
	// Isometric scenes skip the whole step, the palette included.
	if (!scene || !_vm->_render || scene->isIsoScene())
		return kEvStDelete;
	Surface *backGround = _vm->_render->getBackGroundSurface();
	BGInfo bgInfo;
	scene->getBGInfo(bgInfo);
	if (bgInfo.buffer)
		backGround->blit(bgInfo.bounds, bgInfo.buffer);

	const Common::Rect &b = bgInfo.bounds;
	if (b.width() < _vm->getDisplayInfo().logicalWidth || b.height() < scene->getHeight()) {
		const int f = kBackgroundFrameWidth;
		// Strips on the left, top, right and bottom, lying outside the picture. For a picture from
		// (20, 10) to (300, 130) the left one spans x 18 to 20 and y 8 to 132.
		const Common::Rect frame[] = {
			Common::Rect(b.left - f, b.top - f, b.left, b.bottom + f),
			Common::Rect(b.left - f, b.top - f, b.right + f, b.top),
			Common::Rect(b.right, b.top - f, b.right + f, b.bottom + f),
			Common::Rect(b.left - f, b.bottom, b.right + f, b.bottom + f),
		};
		// Taken by value because clip alters the rectangle. A strip beyond the surface comes out
		// invalid or empty and is passed over.
		for (Common::Rect side : frame) {
			side.clip(Common::Rect(backGround->w, backGround->h));
			if (side.isValidRect() && !side.isEmpty())
				backGround->fillRect(side, kBackgroundFrameColor);
		}
	}
	if (event->param == kSetPalette && _vm->_gfx)
		_vm->_gfx->setPalette(scene->getBGPal());
	return kEvStDelete;
}

int EventList::oneShotInterface(Event *event) {
	Interface *panel = _vm ? _vm->_interface : 0;
	if (!panel)
		return kEvStDelete;
	switch (event->op) {
	case kEventActivate:
		panel->unlock();
		break;
	case kEventDeactivate:
		panel->lock();
		break;
	case kEventSetStatus:
		if (event->data)
			panel->showStatusText((const char *)event->data, -1);
		break;
	case kEventClearStatus:
		panel->showStatusText("", -1);
		break;
	case kEventSetFadeMode:
		panel->setFadeMode(event->param);
		panel->redraw();
		break;
	default:
		break;
	}
	return kEvStDelete;
}

int EventList::oneShotScene(Event *event) {
	if (event->op != kEventEnd || !_vm || !_vm->_scene)
		return kEvStDelete;
	_vm->_scene->next();
	// Ends the pass after the scene change instead of going on to the events behind this one.
	return kEvStBreak;
}

int EventList::oneShotText(Event *event) {
	TextListEntry *entry = static_cast<TextListEntry *>(event->data);
	if (!entry || !_vm || !_vm->_scene)
		return kEvStDelete;
	// Scripts decide when texts go: one may be taken down before the event
	// that shows it runs, and then there is nothing left to show.
	bool listed = false;
	// Compares addresses without reading through entry, which may point to a text that has been
	// removed.
	for (const TextListEntry &shown : _vm->_scene->textList())
		listed = listed || &shown == entry;
	if (!listed) {
		warning("EventList: text event for a text no longer listed");
		return kEvStDelete;
	}
	if (event->op == kEventDisplay)
		entry->display = true;
	else if (event->op == kEventRemove)
		_vm->_scene->removeTextEntry(entry);
	return kEvStDelete;
}

int EventList::oneShotScript(Event *event) {
	Script *script = _vm ? _vm->_script : 0;
	if (!script)
		return kEvStDelete;
	if (event->op == kEventExecBlocking || event->op == kEventExecNonBlocking) {
		debug(6, "Exec module number %ld script entry number %ld", (long)event->param, (long)event->param2);
		ScriptThread *thread = script->createThread((uint16)event->param, (uint16)event->param2);
		if (!thread) {
			if (GUI::Debugger *console = _vm->getDebugger())
				console->consolePrintf("Thread creation failed.\n");
			return kEvStDelete;
		}
		// The variables are filled in before any thread is run, so the script finds them set from
		// its first instruction. Each is cut to 16 bits.
		thread->_threadVars[kThreadVarAction] = (int16)event->param3;
		thread->_threadVars[kThreadVarObject] = (int16)event->param4;
		thread->_threadVars[kThreadVarWithObject] = (int16)event->param5;
		thread->_threadVars[kThreadVarActor] = (int16)event->param6;
		// A blocking call finishes the script work inside this event; otherwise the new thread is
		// left to run later.
		if (event->op == kEventExecBlocking)
			script->runThreadsToEnd();
	} else if (event->op == kEventThreadWake) {
		script->wakeThreads(event->param);
	}
	return kEvStDelete;
}

int EventList::oneShotCursor(Event *event) {
	Gfx *gfx = _vm ? _vm->_gfx : 0;
	if (!gfx)
		return kEvStDelete;
	switch (event->op) {
	case kEventShow:
		gfx->showCursor(true);
		break;
	case kEventHide:
		gfx->showCursor(false);
		break;
	case kEventSetNormalCursor:
		// The two cursor shapes are set for the second game alone; in the first these operations
		// do nothing.
		if (_vm->getGameType() == kGameTypeSecond)
			gfx->setCursor(kCursorNormal);
		break;
	case kEventSetBusyCursor:
		if (_vm->getGameType() == kGameTypeSecond)
			gfx->setCursor(kCursorBusy);
		break;
	default:
		break;
	}
	return kEvStDelete;
}

int EventList::oneShotAnimation(Event *event) {
	Anim *anim = _vm ? _vm->_anim : 0;
	if (!anim)
		return kEvStDelete;
	// Keeps the low 16 bits as a signed number, so a stored 0xFFFF becomes -1.
	const int animId = (int16)event->param;
	switch (event->op) {
	case kEventPlay:
		// time is zero or negative by now, so step is told how late the event is.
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
	// Every music event ends the song playing; a play event then starts its own.
	music->stop();
	if (event->op == kEventPlay)
		music->play((uint32)event->param, (uint32)event->param2);
	return kEvStDelete;
}

int EventList::oneShotPalAnim(Event *event) {
	PalAnim *palanim = _vm ? _vm->_palanim : 0;
	if (!palanim)
		return kEvStDelete;
	if (event->op == kEventCycleStart)
		palanim->cycleStart();
	else if (event->op == kEventCycleStep)
		palanim->cycleStep(event->time);
	return kEvStDelete;
}

int EventList::oneShotVoice(Event *event) {
	if (_vm && _vm->_sndRes)
		_vm->_sndRes->playVoice(event->param);
	return kEvStDelete;
}

int EventList::oneShotSound(Event *event) {
	if (!_vm)
		return kEvStDelete;
	// Comes before the check of op, so a sound event with an operation other than kEventPlay
	// simply stops the current sound.
	if (_vm->_sound)
		_vm->_sound->stopSound();
	if (event->op == kEventPlay && _vm->_sndRes)
		_vm->_sndRes->playSound(event->param, event->param2, event->param3 != 0);
	return kEvStDelete;
}

int EventList::oneShotGraphics(Event *event) {
	// For these two operations param is a render flag; for the fill further down it is the colour.
	if (event->op == kEventSetFlag || event->op == kEventClearFlag) {
		if (_vm && _vm->_render) {
			if (event->op == kEventSetFlag)
				_vm->_render->setFlag(event->param);
			else
				_vm->_render->clearFlag(event->param);
		}
		return kEvStDelete;
	}
	if (event->op != kEventFillRect)
		return kEvStDelete;
	Graphics::Surface *surface = static_cast<Graphics::Surface *>(event->data);
	// The colour is written as a single byte, so surfaces with wider pixels are refused.
	if (!surface || !surface->pixels || surface->bytesPerPixel != 1) {
		warning("EventList: rectangle fill without an 8-bit surface");
		return kEvStDelete;
	}
	Common::Rect rect;
	// param2 to param5 hold top, bottom, left and right, in that order. Each is limited to the
	// surface: on one 200 lines high, -5 becomes 0 and 250 becomes 200.
	rect.top = (int16)CLIP<int32>(event->param2, 0, surface->h);
	rect.bottom = (int16)CLIP<int32>(event->param3, 0, surface->h);
	rect.left = (int16)CLIP<int32>(event->param4, 0, surface->w);
	rect.right = (int16)CLIP<int32>(event->param5, 0, surface->w);
	// Limiting the edges does not reorder them, so a left beyond the right is still caught here
	// and nothing is drawn.
	if (rect.isValidRect())
		surface->fillRect(rect, (byte)event->param);
	return kEvStDelete;
}

} // End of namespace Saga
