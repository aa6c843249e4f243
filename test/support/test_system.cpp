/*
 * Implements the platform interface with memory buffers, call counters and one shared clock.
 * Drawing calls store palette indices in the screen buffer, and the palette turns them into
 * colours when the overlay is filled from the screen; after that the overlay is drawn on
 * separately. Waits, screen updates and empty polls can all move the clock, and tickTimers is the
 * place where timer callbacks run along with it. Events leave the queue one per poll. The system's
 * own managers are built on first request and must be gone before the previous system is restored.
 */
#include "test/support/test_system.h"

#include "backends/events/default/default_events.h"
#include "backends/timer/default/default-timer.h"
#include "common/debug.h"
#include "graphics/surface.h"

#include <algorithm>
#include <mutex>
#include <string.h>

namespace {

// The entry with a null name ends the table; setGraphicsMode walks until it meets it.
const OSystem::GraphicsMode s_graphicsModes[] = {
	{"1x", "Normal (no scaling)", 0},
	{"2x", "2x", 1},
	{"3x", "3x", 2},
	{0, 0, 0}
};

// Undoes the cast made in createMutex, so only handles from there may be passed in.
std::recursive_mutex *toMutex(OSystem::MutexRef ref) {
	return reinterpret_cast<std::recursive_mutex *>(ref);
}

} // End of anonymous namespace

namespace {

TestSystem::Options sizedOptions(int width, int height) {
	TestSystem::Options options;
	options.width = width;
	options.height = height;
	return options;
}

} // End of anonymous namespace

TestSystem::TestSystem(int width, int height) : TestSystem(sizedOptions(width, height)) {}

// g_system is switched last, once the buffers have their sizes. initSize also sizes the overlay
// here, since no fixed overlay size can have been set yet.
TestSystem::TestSystem(const Options &options)
	: _previousSystem(g_system), _options(options), _millis(0), _palette(256 * 4, 0), _liveMutexes(0),
	  _heldLocks(0) {
	for (uint i = 0; i < 256; i++)
		_palette[i * 4 + 3] = 255;
	initSize(options.width, options.height);
	g_system = this;
}

TestSystem::~TestSystem() {
	// The managers' mutexes go back through this system.
	_ownEventManager.reset();
	_ownTimerManager.reset();
	// This has to follow the explicit resets: members left to automatic destruction go only after
	// the destructor's body, when g_system would already point elsewhere.
	g_system = _previousSystem;
}

// The hook gets the wait that was asked for, not the raised one: with a minimum of 10, a wait of 0
// moves the clock by 10 and passes 0 to the hook.
void TestSystem::delayMillis(uint msecs) {
	const uint32 ms = std::max<uint32>(msecs, _options.minimumDelayMillis);
	if (_options.runTimersOnDelay)
		tickTimers(ms);
	else
		_millis += ms;
	if (_delayHook)
		_delayHook(msecs);
}

void TestSystem::updateScreen() {
	_updateCount++;
	_millis += _options.millisPerScreenUpdate;
	if (_updateHook)
		_updateHook();
}

void TestSystem::quit() {
	// The trap comes before the count and the hook, so neither happens when it is on.
	if (_options.trapOnQuit)
		__builtin_trap();
	_quitCount++;
	if (_quitHook)
		_quitHook();
}

// A call with 25 makes steps of 10, 10 and 5 and runs the handler three times. If the system's own
// manager was never requested, or another one has been set, only the clock moves.
void TestSystem::tickTimers(uint32 ms) {
	DefaultTimerManager *timer = _ownTimerManager.get();
	bool ours = timer && (_timerManager == nullptr || _timerManager == timer);
	while (ms > 0) {
		uint32 step = ms < 10 ? ms : 10;
		_millis += step;
		ms -= step;
		if (ours)
			timer->handler();
	}
}

Common::Event TestSystem::keyDown(int keycode, uint16 ascii, byte flags) {
	Common::Event event;
	event.type = Common::kEventKeyDown;
	event.kbd.keycode = keycode;
	event.kbd.ascii = ascii;
	event.kbd.flags = flags;
	return event;
}

Common::Event TestSystem::keyUp(int keycode, uint16 ascii, byte flags) {
	Common::Event event = keyDown(keycode, ascii, flags);
	event.type = Common::kEventKeyUp;
	return event;
}

Common::Event TestSystem::mouseEvent(Common::EventType type, int16 x, int16 y) {
	Common::Event event;
	event.type = type;
	event.mouse = Common::Point(x, y);
	return event;
}

Common::Event TestSystem::simpleEvent(Common::EventType type) {
	Common::Event event;
	event.type = type;
	return event;
}

// Marks the size as fixed, so that later initSize calls leave the overlay's size and contents
// alone.
void TestSystem::setOverlaySize(int width, int height) {
	_overlaySizeFixed = true;
	_overlayWidth = width;
	_overlayHeight = height;
	_overlay.assign((size_t)width * height, 0);
}

// Looks up with find rather than the index operator, so asking adds no entry; a feature never set
// reads as off.
bool TestSystem::getFeatureState(Feature f) {
	std::map<int, bool>::const_iterator it = _features.find(f);
	return it != _features.end() && it->second;
}

const OSystem::GraphicsMode *TestSystem::getSupportedGraphicsModes() const {
	return s_graphicsModes;
}

// An id that is not in the table leaves the current mode as it was.
bool TestSystem::setGraphicsMode(int mode) {
	for (const GraphicsMode *gm = s_graphicsModes; gm->name; gm++) {
		if (gm->id == mode) {
			_graphicsMode = mode;
			return true;
		}
	}
	return false;
}

void TestSystem::initSize(uint width, uint height) {
	_width = width;
	_height = height;
	_screen.assign((size_t)width * height, 0);
	if (!_overlaySizeFixed) {
		_overlayWidth = width;
		_overlayHeight = height;
		// Cleared in one sweep: assign stores the 16-bit pixels one at a
		// time, and every engine start clears a screen's worth.
		_overlay.resize((size_t)width * height);
		memset(_overlay.data(), 0, _overlay.size() * sizeof(OverlayColor));
	}
}

void TestSystem::setPalette(const byte *colors, uint start, uint num) {
	// Written as a subtraction because start + num could wrap around in unsigned arithmetic; the
	// first test keeps 256 - start from wrapping.
	assert(start <= 256 && num <= 256 - start);
	// Byte by byte: a fade uploads the palette every frame, and a call of
	// memcpy for each colour cost more than the copy.
	byte *to = &_palette[start * 4];
	for (uint i = 0; i < num; i++, to += 4, colors += 4) {
		to[0] = colors[0];
		to[1] = colors[1];
		to[2] = colors[2];
		to[3] = 255;
	}
}

void TestSystem::grabPalette(byte *colors, uint start, uint num) {
	assert(start <= 256 && num <= 256 - start);
	memcpy(colors, &_palette[start * 4], num * 4);
}

// The pitch is in bytes, which equals pixels here, and may exceed w when the source is part of a
// wider picture.
void TestSystem::copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) {
	assert(x >= 0 && y >= 0 && w > 0 && h > 0);
	assert(x + w <= _width && y + h <= _height);
	for (int row = 0; row < h; row++)
		memcpy(&_screen[(size_t)(y + row) * _width + x], buf + (size_t)row * pitch, w);
}

bool TestSystem::grabScreen(Graphics::Surface *surf) {
	assert(surf);
	surf->create((uint16)_width, (uint16)_height, 1);
	// One copy for the whole picture relies on the surface's rows being exactly _width bytes
	// apart.
	memcpy(surf->pixels, _screen.data(), _screen.size());
	return true;
}

void TestSystem::clearScreen() {
	std::fill(_screen.begin(), _screen.end(), 0);
}

void TestSystem::setFocusRectangle(const Common::Rect &rect) {
	_hasFocusRect = true;
	_focusRect = rect;
}

// Nearest-pixel scaling by integer division: with a 320-pixel screen and a 640-pixel overlay,
// overlay column 101 reads screen column 101 * 320 / 640 = 50. An empty screen leaves the overlay
// unchanged.
void TestSystem::fillOverlayFromScreen() {
	if (_width <= 0 || _height <= 0)
		return;
	// Each colour and each overlay column's screen column once: a dialog
	// fills the overlay several times as it opens.
	OverlayColor colors[256];
	for (int c = 0; c < 256; c++)
		colors[c] = RGBToColor(_palette[c * 4], _palette[c * 4 + 1], _palette[c * 4 + 2]);
	std::vector<int> columns(_overlayWidth);
	for (int ox = 0; ox < _overlayWidth; ox++)
		columns[ox] = ox * _width / _overlayWidth;
	for (int oy = 0; oy < _overlayHeight; oy++) {
		const byte *row = &_screen[(size_t)(oy * _height / _overlayHeight) * _width];
		OverlayColor *out = &_overlay[(size_t)oy * _overlayWidth];
		for (int ox = 0; ox < _overlayWidth; ox++)
			out[ox] = colors[row[columns[ox]]];
	}
}

// Showing the overlay replaces whatever was drawn on it before, even if it was already visible.
void TestSystem::showOverlay() {
	_overlayVisible = true;
	fillOverlayFromScreen();
}

void TestSystem::clearOverlay() {
	fillOverlayFromScreen();
}

// The pitch counts overlay pixels, not bytes, as the pointer arithmetic on buf scales by the pixel
// size.
void TestSystem::grabOverlay(OverlayColor *buf, int pitch) {
	for (int row = 0; row < _overlayHeight; row++)
		memcpy(buf + (size_t)row * pitch, &_overlay[(size_t)row * _overlayWidth], _overlayWidth * sizeof(OverlayColor));
}

void TestSystem::copyRectToOverlay(const OverlayColor *buf, int pitch, int x, int y, int w, int h) {
	// Cutting the left edge also advances the source: x = -3 with w = 10 becomes x = 0 with w = 7,
	// starting 3 pixels into each row. The right edge is cut afterwards because its limit depends
	// on the corrected x.
	if (x < 0) {
		w += x;
		buf -= x;
		x = 0;
	}
	if (y < 0) {
		h += y;
		buf -= (ptrdiff_t)y * pitch;
		y = 0;
	}
	if (w > _overlayWidth - x)
		w = _overlayWidth - x;
	if (h > _overlayHeight - y)
		h = _overlayHeight - y;
	if (w <= 0 || h <= 0)
		return;
	for (int row = 0; row < h; row++)
		memcpy(&_overlay[(size_t)(y + row) * _overlayWidth + x], buf + (size_t)row * pitch, w * sizeof(OverlayColor));
}

bool TestSystem::showMouse(bool visible) {
	// Taken before the hook runs, so a hook that calls showMouse itself does not alter the
	// returned state.
	bool last = _cursor.visible;
	_cursor.visible = visible;
	if (_showMouseHook)
		_showMouseHook(visible);
	return last;
}

void TestSystem::warpMouse(int x, int y) {
	_cursor.x = x;
	_cursor.y = y;
}

void TestSystem::setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY,
                                byte keycolor, int cursorTargetScale) {
	// The pixels are copied as w * h bytes without gaps between rows, so the caller may reuse buf
	// afterwards.
	_cursor.image.assign(buf, buf + (size_t)w * h);
	_cursor.w = w;
	_cursor.h = h;
	_cursor.hotspotX = hotspotX;
	_cursor.hotspotY = hotspotY;
	_cursor.keycolor = keycolor;
	_cursor.targetScale = cursorTargetScale;
}

void TestSystem::setCursorPalette(const byte *colors, uint start, uint num) {
	assert(start <= 256 && num <= 256 - start);
	memcpy(&_cursor.palette[start * 4], colors, num * 4);
	_cursor.paletteDisabled = false;
}

bool TestSystem::pollEvent(Common::Event &event) {
	// Scripted events are delivered first, even during a fatal error; the forced quit appears once
	// the queue is empty.
	if (_events.empty()) {
		// A fatal error may open the engine's console, which waits for a
		// user no test has: the user quits, and the error ends the process.
		if (isFatalErrorInProgress()) {
			event.type = Common::kEventQuit;
			return true;
		}
		_millis += _options.millisPerEmptyPoll;
		return false;
	}
	// A copy, because pop_front destroys the queued element.
	const Common::Event next = _events.front();
	_events.pop_front();
	// As a real backend does, only the fields of the event's type are
	// written; the rest of the caller's record stays as it was.
	event.type = next.type;
	switch (next.type) {
	case Common::kEventKeyDown:
	case Common::kEventKeyUp:
		event.kbd.keycode = next.kbd.keycode;
		event.kbd.ascii = next.kbd.ascii;
		event.kbd.flags = next.kbd.flags;
		break;
	case Common::kEventMouseMove:
	case Common::kEventLeftButtonDown:
	case Common::kEventLeftButtonUp:
	case Common::kEventRightButtonDown:
	case Common::kEventRightButtonUp:
	case Common::kEventWheelUp:
	case Common::kEventWheelDown:
		event.mouse = next.mouse;
		break;
	case Common::kEventScreenChanged:
		// Counted on delivery, so an event still waiting in the queue does not show in
		// getScreenChangeCount.
		_screenChangeCount++;
		break;
	default:
		break;
	}
	return true;
}

Common::TimerManager *TestSystem::getTimerManager() {
	if (_timerManager)
		return _timerManager;
	if (!_ownTimerManager)
		_ownTimerManager.reset(new DefaultTimerManager());
	return _ownTimerManager.get();
}

// Pointers obtained earlier from the system's own event manager are invalid after this. The timer
// manager, the screen and the counters are kept.
void TestSystem::startOver() {
	_events.clear();
	_ownEventManager.reset();
	_millis = 0;
}

// A manager that was set wins over the system's own, which stays alive and is returned again once
// the set one is cleared to null.
Common::EventManager *TestSystem::getEventManager() {
	if (_eventManager)
		return _eventManager;
	if (!_ownEventManager)
		_ownEventManager.reset(g_eventManagerFactory ? g_eventManagerFactory(this) : new DefaultEventManager(this));
	return _ownEventManager.get();
}

OSystem::MutexRef TestSystem::createMutex() {
	_liveMutexes++;
	return reinterpret_cast<MutexRef>(new std::recursive_mutex());
}

// Counted only after the lock is obtained, so a waiting thread does not show. Nested locks by one
// thread each count: two locks need two unlocks to reach 0.
void TestSystem::lockMutex(MutexRef mutex) {
	toMutex(mutex)->lock();
	_heldLocks++;
}

void TestSystem::unlockMutex(MutexRef mutex) {
	// Lowered while the mutex is still held, mirroring lockMutex.
	_heldLocks--;
	toMutex(mutex)->unlock();
}

void TestSystem::deleteMutex(MutexRef mutex) {
	_liveMutexes--;
	delete toMutex(mutex);
}

void TestSystem::playCD(int track, int numLoops, int startFrame, int duration) {
	_cd.playing = true;
	_cd.track = track;
	_cd.numLoops = numLoops;
	_cd.startFrame = startFrame;
	_cd.duration = duration;
	_cd.playCount++;
}

// Keeps the track and the other values of the last playCD, so they can still be read after the
// stop.
void TestSystem::stopCD() {
	_cd.playing = false;
	_cd.stopCount++;
}
