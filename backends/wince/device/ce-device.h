#ifndef BACKENDS_WINCE_DEVICE_CE_DEVICE_H
#define BACKENDS_WINCE_DEVICE_CE_DEVICE_H

// What the handheld port asks of the device, on a Linux machine that stands
// in for it: the screen's metrics and platform, the user's registry, power
// and backlight requests, the idle timers, the tick count, and a display that
// shows the program's logical picture turned for the device's orientation.
//
// The device is chosen by the environment variable ZIVEZEZ_CE_DEVICE:
// "240x320" (Pocket PC, the default), "176x220" (Smartphone), "240x240",
// "480x640", or any other "<width>x<height>"; a trailing ":smartphone" or
// ":pocketpc" names the platform, else a screen narrower than 240 pixels is a
// Smartphone. Tests set everything directly and reset it between cases.

#include <SDL.h>

#include "common/str.h"
#include "common/types.h"

namespace CEDevice {

// Forgets every setting, record and injected failure; reads the device from
// the environment again.
void reset();

// Screen metrics and platform.
int screenWidth();
int screenHeight();
void setScreen(int width, int height);
// The platform type text ("PocketPC", "SmartPhone"); a query that fails
// returns false with the error code (5 is access denied).
bool platformType(char *buffer, int size, int &errorCode);
void setPlatformType(const char *text);
void setPlatformTypeError(int errorCode);

// The current user's registry: 32-bit values under a key.
bool registryOpen(const char *key);
bool registryRead(const char *key, const char *value, uint32 &result);
bool registryWrite(const char *key, const char *value, uint32 data);
void registrySet(const char *key, const char *value, uint32 data);
bool registryHas(const char *key, const char *value);
// The registry kept in a text file as well ("key\value=data" lines, written
// after every change), so that what a process left behind can be read after
// it ended.
void setRegistryFile(const char *path);
void registryFailOpen(const char *key);
void registryFailRead(const char *key, const char *value);
void registryFailWrite(const char *key, const char *value);

// Libraries and their entry points; missing ones are simply absent.
void setLibraryMissing(const char *library, bool missing);
bool libraryPresent(const char *library);

// Power requirements on a device by name; the handle is 0 when refused.
uint32 setPowerRequirement(const char *device, int state);
void releasePowerRequirement(uint32 handle);
int activePowerRequirements();
int powerRequirementState(const char *device);

// System parameters (251 sets and 252 reads the battery idle time-out).
bool systemParameter(int action, uint32 value, uint32 *result, int flags);
uint32 batteryIdleTimeout();

// The backlight-change event, signalled after the time-outs change.
bool signalBacklightChange();
int backlightChangeSignals();
void setBacklightEventMissing(bool missing);

// Idle timers.
void systemIdleTimerReset();
void shellIdleReset();
int systemIdleResets();
int shellIdleResets();

// The tick count in milliseconds: SDL's ticks, or a clock the test moves.
uint32 tickCount();
void setManualClock(bool manual);
void setTicks(uint32 ms);
void advanceTicks(uint32 ms);

// Local date and time.
struct LocalTime {
	int year, month, day, hour, minute, second;
};
LocalTime localTime();
void setLocalTime(const LocalTime *time);

// The program file's full path (the running executable unless set).
Common::String moduleFileName();
void setModuleFileName(const char *path);

// Flags of the video mode request that name the orientation.
enum {
	kOrientationFlagPortrait = 0x100000,
	kOrientationFlagLandscape = 0x200000,
	kOrientationFlagInverse = 0x400000
};

// The display. setVideoMode opens a window of the device's size and returns
// a 16-bit 565 surface of the requested logical size, owned by the caller
// (free it with SDL_FreeSurface); the orientation flag turns the picture:
// landscape and inverse landscape show a w x h picture turned a quarter to
// the right or to the left in an h x w device. Null when the logical size does not
// fit the device either way or SDL refuses the window; a picture that fits
// only the other way turns the display (read back with videoModeOrientation).
SDL_Surface *setVideoMode(int w, int h, uint32 flags);
// The orientation the display took (kOrientationFlag*).
uint32 videoModeOrientation();
// Shows the logical rectangles on the device.
void updateRects(SDL_Surface *logical, int count, const SDL_Rect *rects);
// A device position (window pixel) in logical coordinates, and back.
void deviceToLogical(int dx, int dy, int &x, int &y);
void logicalToDevice(int x, int y, int &dx, int &dy);

} // End of namespace CEDevice

#endif
