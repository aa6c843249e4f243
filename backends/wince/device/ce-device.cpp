/*
 * Simulates the handheld device in memory: screen, platform name, registry, power requirements,
 * idle timers, clock and turned display. All of it lives in one DeviceState, which ensureLoaded()
 * fills with defaults on first use and reset() returns to them. Setters plant values and failures
 * that the matching queries then report. For video, setVideoMode() chooses an orientation and
 * creates the logical picture, updateRects() copies that picture turned into the window, and
 * deviceToLogical() maps device points back.
 */
#include "backends/wince/device/ce-device.h"

#include "common/hash-str.h"
#include "common/hashmap.h"

#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace CEDevice {

namespace {

typedef Common::HashMap<Common::String, uint32, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo> ValueMap;
typedef Common::HashMap<Common::String, bool, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo> FlagMap;

struct DeviceState {
	bool loaded;
	int width, height;
	Common::String platform;
	int platformError;

	ValueMap registry;
	// These maps are tested with contains(), so the presence of a name is the flag and the stored
	// bool is not read. failOpen is keyed by registry key alone, the other two by key and value
	// name joined.
	FlagMap failOpen, failRead, failWrite;
	FlagMap missingLibraries;

	// The state last required for each device by name; powerHandles remembers which device a
	// handle stands for, so that a release can find it.
	ValueMap powerByDevice;
	uint32 nextPowerHandle;
	Common::HashMap<uint32, Common::String> powerHandles;

	uint32 batteryIdle;
	int backlightSignals;
	bool backlightEventMissing;
	int systemIdleResets, shellIdleResets;

	bool manualClock;
	uint32 ticks;

	bool fixedTime;
	LocalTime time;

	Common::String moduleName;
	Common::String registryFile;

	// Set by the last successful setVideoMode(); both coordinate mappings depend on them.
	uint32 orientation;
	int logicalW, logicalH;
};

DeviceState &state() {
	// Static storage is zeroed before construction, so loaded starts out false although no
	// constructor sets it.
	static DeviceState s;
	return s;
}

// Joins key and value name with a backslash: "Software\App" and "Volume" give
// "Software\App\Volume". The maps compare such names without regard to case.
Common::String valueName(const char *key, const char *value) {
	Common::String name(key);
	name += "\\";
	name += value;
	return name;
}

// Reads an optional WIDTHxHEIGHT, then an optional platform after a colon. "176x220" gives a
// SmartPhone because the width is below 240, while "176x220:pocketpc" stays a PocketPC because an
// explicit suffix switches that guess off. A size that does not parse or has a side outside 1 to
// 4096 leaves 240 x 320, but the suffix still counts.
void readEnvironment(DeviceState &s) {
	s.width = 240;
	s.height = 320;
	s.platform = "PocketPC";
	const char *env = getenv("ZIVEZEZ_CE_DEVICE");
	if (env && *env) {
		int w = 0, h = 0;
		if (sscanf(env, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 && h <= 4096) {
			s.width = w;
			s.height = h;
		}
		const char *platform = strchr(env, ':');
		if (platform && !strcasecmp(platform + 1, "smartphone"))
			s.platform = "SmartPhone";
		else if (!platform && s.width < 240)
			s.platform = "SmartPhone";
	}
}

// Rewrites the whole file each time, one "name=value" line per entry. With no file name set the
// registry stays in memory only, and a file that cannot be opened is skipped silently.
void saveRegistry(const DeviceState &s) {
	if (s.registryFile.empty())
		return;
	FILE *f = fopen(s.registryFile.c_str(), "w");
	if (!f)
		return;
	for (ValueMap::const_iterator it = s.registry.begin(); it != s.registry.end(); ++it)
		fprintf(f, "%s=%u\n", it->_key.c_str(), (unsigned)it->_value);
	fclose(f);
}

void ensureLoaded() {
	DeviceState &s = state();
	if (s.loaded)
		return;
	// Only plain values and the platform name are set below. The maps and the other names start
	// empty, and reset() clears them itself before it loads again.
	s.loaded = true;
	readEnvironment(s);
	s.platformError = 0;
	s.nextPowerHandle = 1;
	s.batteryIdle = 180;
	s.backlightSignals = 0;
	s.backlightEventMissing = false;
	s.systemIdleResets = s.shellIdleResets = 0;
	s.manualClock = false;
	s.ticks = 0;
	s.fixedTime = false;
	s.orientation = kOrientationFlagPortrait;
	s.logicalW = s.width;
	s.logicalH = s.height;
}

} // End of anonymous namespace

// Clearing loaded makes ensureLoaded() restore the defaults and read the environment again. A
// registry file on disk is left as it is; only its name is forgotten.
void reset() {
	DeviceState &s = state();
	s.loaded = false;
	s.registry.clear();
	s.failOpen.clear();
	s.failRead.clear();
	s.failWrite.clear();
	s.missingLibraries.clear();
	s.powerByDevice.clear();
	s.powerHandles.clear();
	s.moduleName.clear();
	s.registryFile.clear();
	ensureLoaded();
}

int screenWidth() {
	ensureLoaded();
	return state().width;
}

int screenHeight() {
	ensureLoaded();
	return state().height;
}

// The window, the orientation and the logical size do not change here; the new size takes effect
// at the next setVideoMode().
void setScreen(int width, int height) {
	ensureLoaded();
	state().width = width;
	state().height = height;
}

// On failure the buffer is left alone and errorCode holds the planted error. On success the text
// is cut to fit size, and a null buffer just skips the copy.
bool platformType(char *buffer, int size, int &errorCode) {
	ensureLoaded();
	const DeviceState &s = state();
	if (s.platformError) {
		errorCode = s.platformError;
		return false;
	}
	errorCode = 0;
	if (buffer && size > 0)
		snprintf(buffer, size, "%s", s.platform.c_str());
	return true;
}

void setPlatformType(const char *text) {
	ensureLoaded();
	state().platform = text;
	state().platformError = 0;
}

void setPlatformTypeError(int errorCode) {
	ensureLoaded();
	state().platformError = errorCode;
}

bool registryOpen(const char *key) {
	ensureLoaded();
	return !state().failOpen.contains(key);
}

bool registryRead(const char *key, const char *value, uint32 &result) {
	ensureLoaded();
	const DeviceState &s = state();
	const Common::String name = valueName(key, value);
	// A planted read failure hides a value that exists. Either way of failing leaves result
	// unchanged.
	if (s.failRead.contains(name) || !s.registry.contains(name))
		return false;
	result = s.registry[name];
	return true;
}

// A planted failure changes neither the map nor the file. Otherwise the file is rewritten at once,
// and the result is true even if that could not be done.
bool registryWrite(const char *key, const char *value, uint32 data) {
	ensureLoaded();
	DeviceState &s = state();
	const Common::String name = valueName(key, value);
	if (s.failWrite.contains(name))
		return false;
	s.registry[name] = data;
	saveRegistry(s);
	return true;
}

// Writes the current values out straight away, replacing what the file held without reading it. A
// null path turns saving off.
void setRegistryFile(const char *path) {
	ensureLoaded();
	state().registryFile = path ? path : "";
	saveRegistry(state());
}

// Plants a value past any write failure and without saving; the next successful registryWrite()
// puts it in the file as well.
void registrySet(const char *key, const char *value, uint32 data) {
	ensureLoaded();
	state().registry[valueName(key, value)] = data;
}

bool registryHas(const char *key, const char *value) {
	ensureLoaded();
	return state().registry.contains(valueName(key, value));
}

void registryFailOpen(const char *key) {
	ensureLoaded();
	state().failOpen[key] = true;
}

void registryFailRead(const char *key, const char *value) {
	ensureLoaded();
	state().failRead[valueName(key, value)] = true;
}

void registryFailWrite(const char *key, const char *value) {
	ensureLoaded();
	state().failWrite[valueName(key, value)] = true;
}

void setLibraryMissing(const char *library, bool missing) {
	ensureLoaded();
	if (missing)
		state().missingLibraries[library] = true;
	else
		state().missingLibraries.erase(library);
}

bool libraryPresent(const char *library) {
	ensureLoaded();
	return !state().missingLibraries.contains(library);
}

uint32 setPowerRequirement(const char *device, int deviceState) {
	ensureLoaded();
	DeviceState &s = state();
	// Handles count up from 1 and are not reused after a release. A second requirement for the
	// same device replaces its recorded state but gets a handle of its own.
	const uint32 handle = s.nextPowerHandle++;
	s.powerHandles[handle] = device;
	s.powerByDevice[device] = (uint32)deviceState;
	return handle;
}

void releasePowerRequirement(uint32 handle) {
	ensureLoaded();
	DeviceState &s = state();
	if (!s.powerHandles.contains(handle))
		return;
	s.powerByDevice.erase(s.powerHandles[handle]);
	s.powerHandles.erase(handle);
}

int activePowerRequirements() {
	ensureLoaded();
	return (int)state().powerHandles.size();
}

int powerRequirementState(const char *device) {
	ensureLoaded();
	const DeviceState &s = state();
	// -1 stands for a device without a requirement.
	if (!s.powerByDevice.contains(device))
		return -1;
	return (int)s.powerByDevice[device];
}

bool systemParameter(int action, uint32 value, uint32 *result, int flags) {
	ensureLoaded();
	DeviceState &s = state();
	// Action 251 stores the battery idle value and 252 reads it back. Other actions are refused,
	// and flags has no effect.
	switch (action) {
	case 251:
		s.batteryIdle = value;
		return true;
	case 252:
		if (result)
			*result = s.batteryIdle;
		return true;
	default:
		return false;
	}
}

uint32 batteryIdleTimeout() {
	ensureLoaded();
	return state().batteryIdle;
}

bool signalBacklightChange() {
	ensureLoaded();
	DeviceState &s = state();
	if (s.backlightEventMissing)
		return false;
	s.backlightSignals++;
	return true;
}

int backlightChangeSignals() {
	ensureLoaded();
	return state().backlightSignals;
}

void setBacklightEventMissing(bool missing) {
	ensureLoaded();
	state().backlightEventMissing = missing;
}

void systemIdleTimerReset() {
	ensureLoaded();
	state().systemIdleResets++;
}

void shellIdleReset() {
	ensureLoaded();
	state().shellIdleResets++;
}

int systemIdleResets() {
	ensureLoaded();
	return state().systemIdleResets;
}

int shellIdleResets() {
	ensureLoaded();
	return state().shellIdleResets;
}

// The manual clock stands still between setTicks() and advanceTicks() calls. Switching it on does
// not copy the running time, so the count can jump, for example to 0 after a reset.
uint32 tickCount() {
	ensureLoaded();
	const DeviceState &s = state();
	if (s.manualClock)
		return s.ticks;
	return SDL_GetTicks();
}

void setManualClock(bool manual) {
	ensureLoaded();
	state().manualClock = manual;
}

void setTicks(uint32 ms) {
	ensureLoaded();
	state().ticks = ms;
}

void advanceTicks(uint32 ms) {
	ensureLoaded();
	state().ticks += ms;
}

LocalTime localTime() {
	ensureLoaded();
	const DeviceState &s = state();
	if (s.fixedTime)
		return s.time;
	const time_t now = ::time(0);
	struct tm broken;
	localtime_r(&now, &broken);
	LocalTime t;
	// The C library counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
	t.year = broken.tm_year + 1900;
	t.month = broken.tm_mon + 1;
	t.day = broken.tm_mday;
	t.hour = broken.tm_hour;
	t.minute = broken.tm_min;
	t.second = broken.tm_sec;
	return t;
}

// Copies the given time and holds it until the next call; null goes back to the system clock.
void setLocalTime(const LocalTime *time) {
	ensureLoaded();
	DeviceState &s = state();
	s.fixedTime = time != 0;
	if (time)
		s.time = *time;
}

Common::String moduleFileName() {
	ensureLoaded();
	const DeviceState &s = state();
	if (!s.moduleName.empty())
		return s.moduleName;
	char path[PATH_MAX];
	// readlink() does not terminate the text, so one byte is kept free for the zero added below.
	const ssize_t len = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (len <= 0)
		return Common::String();
	path[len] = '\0';
	return Common::String(path);
}

void setModuleFileName(const char *path) {
	ensureLoaded();
	state().moduleName = path ? path : "";
}

// The window takes the full device size, while the picture has the size asked for. No reference to
// the returned surface is kept here, so freeing it is up to the caller. If both orientation flags
// are set, landscape wins.
SDL_Surface *setVideoMode(int w, int h, uint32 flags) {
	ensureLoaded();
	DeviceState &s = state();
	uint32 orientation = kOrientationFlagPortrait;
	if (flags & kOrientationFlagLandscape)
		orientation = kOrientationFlagLandscape;
	else if (flags & kOrientationFlagInverse)
		orientation = kOrientationFlagInverse;

	// A picture that does not fit the way asked is turned the other way, as
	// the device's own library does; the caller reads the orientation back.
	const bool fitsUpright = w > 0 && h > 0 && w <= s.width && h <= s.height;
	// On a 240 x 320 screen, 320 x 200 is too wide upright but fits turned, so a portrait request
	// becomes landscape. A picture that fits both ways keeps the orientation asked for.
	const bool fitsTurned = w > 0 && h > 0 && w <= s.height && h <= s.width;
	if (orientation == kOrientationFlagPortrait && !fitsUpright && fitsTurned)
		orientation = kOrientationFlagLandscape;
	else if (orientation != kOrientationFlagPortrait && !fitsTurned && fitsUpright)
		orientation = kOrientationFlagPortrait;
	if (!fitsUpright && !fitsTurned) {
		SDL_SetError("%dx%d does not fit the %dx%d screen", w, h, s.width, s.height);
		return 0;
	}

	if (!SDL_SetVideoMode(s.width, s.height, 16, SDL_SWSURFACE))
		return 0;

	SDL_Surface *logical = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 16, 0xF800, 0x07E0, 0x001F, 0);
	if (!logical)
		return 0;
	// Recorded only once both surfaces exist, so a failed call leaves the previous orientation and
	// logical size in force.
	s.orientation = orientation;
	s.logicalW = w;
	s.logicalH = h;
	return logical;
}

uint32 videoModeOrientation() {
	ensureLoaded();
	return state().orientation;
}

// In landscape with a 320 x 200 picture, (0, 0) lands on (199, 0) and (319, 199) on (0, 319).
// Nothing is clipped here; updateRects() checks the results against the window.
void logicalToDevice(int x, int y, int &dx, int &dy) {
	ensureLoaded();
	const DeviceState &s = state();
	switch (s.orientation) {
	case kOrientationFlagLandscape:
		// A quarter turn to the right: the logical top row is the device's
		// right column.
		dx = s.logicalH - 1 - y;
		dy = x;
		break;
	case kOrientationFlagInverse:
		dx = y;
		dy = s.logicalW - 1 - x;
		break;
	default:
		dx = x;
		dy = y;
		break;
	}
}

// Exact inverse of logicalToDevice(), so the two must change together. Points outside the picture
// give values out of range: in landscape with a logical height of 200, device x 239 gives y -40.
void deviceToLogical(int dx, int dy, int &x, int &y) {
	ensureLoaded();
	const DeviceState &s = state();
	switch (s.orientation) {
	case kOrientationFlagLandscape:
		x = dy;
		y = s.logicalH - 1 - dx;
		break;
	case kOrientationFlagInverse:
		x = s.logicalW - 1 - dy;
		y = dx;
		break;
	default:
		x = dx;
		y = dy;
		break;
	}
}

void updateRects(SDL_Surface *logical, int count, const SDL_Rect *rects) {
	ensureLoaded();
	const DeviceState &s = state();
	SDL_Surface *window = SDL_GetVideoSurface();
	// Pixels are copied as 16-bit values below, so surfaces of any other depth are refused.
	if (!window || !logical || count <= 0 || window->format->BytesPerPixel != 2 ||
	    logical->format->BytesPerPixel != 2)
		return;

	// The window may have another 16-bit layout than the 565 picture.
	const bool same = window->format->Rmask == logical->format->Rmask && window->format->Gmask == logical->format->Gmask;

	SDL_LockSurface(window);
	SDL_LockSurface(logical);
	for (int i = 0; i < count; ++i) {
		int x0 = rects[i].x, y0 = rects[i].y;
		int x1 = x0 + rects[i].w, y1 = y0 + rects[i].h;
		if (x1 > logical->w)
			x1 = logical->w;
		if (y1 > logical->h)
			y1 = logical->h;
		for (int y = y0; y < y1; ++y) {
			const uint16 *src = (const uint16 *)((const byte *)logical->pixels + y * logical->pitch);
			for (int x = x0; x < x1; ++x) {
				int dx, dy;
				logicalToDevice(x, y, dx, dy);
				if (dx < 0 || dy < 0 || dx >= window->w || dy >= window->h)
					continue;
				uint16 pixel = src[x];
				if (!same) {
					// Widens the 565 fields to eight bits by shifting, so white 0xFFFF becomes
					// 248, 252, 248, and lets SDL pack them in the window's layout.
					const uint8 r = (pixel >> 11) << 3, g = ((pixel >> 5) & 0x3F) << 2, b = (pixel & 0x1F) << 3;
					pixel = (uint16)SDL_MapRGB(window->format, r, g, b);
				}
				*(uint16 *)((byte *)window->pixels + dy * window->pitch + dx * 2) = pixel;
			}
		}
	}
	// Both locks are released before SDL_UpdateRects(), which must not be called on a locked
	// screen.
	SDL_UnlockSurface(logical);
	SDL_UnlockSurface(window);

	SDL_Rect shown[100];
	int n = 0;
	for (int i = 0; i < count && n < 100; ++i) {
		int ax, ay, bx, by;
		logicalToDevice(rects[i].x, rects[i].y, ax, ay);
		// Maps the last pixel inside the rectangle, hence the - 1. Turning can swap the corners,
		// so they are sorted below: in landscape with a logical height of 200, a 30 x 40 rectangle
		// at (10, 20) maps to corners (179, 10) and (140, 39), giving 40 x 30 at (140, 10).
		logicalToDevice(rects[i].x + rects[i].w - 1, rects[i].y + rects[i].h - 1, bx, by);
		int left = ax < bx ? ax : bx, right = ax < bx ? bx : ax;
		int top = ay < by ? ay : by, bottom = ay < by ? by : ay;
		// SDL does not clip update rectangles itself, so they are cut to the window here, and
		// those left with no area are dropped.
		if (left < 0)
			left = 0;
		if (top < 0)
			top = 0;
		if (right >= window->w)
			right = window->w - 1;
		if (bottom >= window->h)
			bottom = window->h - 1;
		if (right < left || bottom < top)
			continue;
		shown[n].x = (Sint16)left;
		shown[n].y = (Sint16)top;
		shown[n].w = (Uint16)(right - left + 1);
		shown[n].h = (Uint16)(bottom - top + 1);
		n++;
	}
	(void)s;
	if (n)
		SDL_UpdateRects(window, n, shown);
}

} // End of namespace CEDevice
