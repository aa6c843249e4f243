#ifndef BACKENDS_WINCE_CEDEVICE_H
#define BACKENDS_WINCE_CEDEVICE_H

// What the handheld port asks of the device: keep the backlight on and the
// device awake while a game runs and give the user's power settings back at
// the end, classify the screen, tell a SmartPhone from a Pocket PC, and name
// the hardware keys.

#include "common/str.h"
#include "common/types.h"

class CEPlatform {
public:
	static void init();
	// Gives back what init changed; a second call does nothing.
	static void end();
	// Resets the idle timers at most every 9 seconds.
	static void wakeUp();

	static void swapBacklightSettings();
	// Writes newValue and returns the value it replaced; newValue when the
	// value cannot be read or written.
	static uint32 swapRegistryValue(const char *key, const char *value, uint32 newValue);

	static bool hasSquareScreen();
	static bool hasVGAResolution();
	static bool hasPocketPCResolution();
	static bool hasHighResolution();
	static bool hasSmartphoneResolution();

	static bool isSmartphone();
	static Common::String getKeyName(unsigned int key);

	// Forgets everything init did (tests start each case afresh).
	static void resetState();

private:
	static bool _hasShellIdleReset;
	static bool _hasSetPowerRequirement;
	static bool _hasReleasePowerRequirement;
	static uint32 _powerRequirement;
	static uint32 _savedBatteryTimeout;
	static uint32 _savedACTimeout;
	static uint32 _savedDisplayTimeout;
	static uint32 _savedBatteryIdleTimeout;
	static uint32 _lastWakeUp;
	static bool _active;
};

#endif
