/*
 * Keeps a handheld awake with its backlight on during a game, and answers questions about its
 * screen, platform and keys. init exchanges the user's timeouts for long ones and remembers the
 * old values in static members, wakeUp resets the idle timers in between, and end exchanges the
 * values back. Each init needs its end before the next one, since it takes whatever it finds for
 * the user's settings. The screen tests and key names use none of this state.
 */
#include "backends/wince/CEDevice.h"

#include "backends/wince/device/ce-device.h"

#include <SDL.h>

#include <stdio.h>
#include <strings.h>

namespace {

enum {
	kUnchangedTimeout = 7200000,
	kGameBatteryIdleTimeout = 7200,
	kWakeUpInterval = 9000,
	kAccessDenied = 5,
	kSetBatteryIdleTimeout = 251,
	kGetBatteryIdleTimeout = 252,
	kBroadcastChange = 2
};

const char *const kBacklightKey = "ControlPanel\\BackLight";
const char *const kPowerKey = "ControlPanel\\Power";

} // End of anonymous namespace

bool CEPlatform::_hasShellIdleReset = false;
bool CEPlatform::_hasSetPowerRequirement = false;
bool CEPlatform::_hasReleasePowerRequirement = false;
uint32 CEPlatform::_powerRequirement = 0;
uint32 CEPlatform::_savedBatteryTimeout = kUnchangedTimeout;
uint32 CEPlatform::_savedACTimeout = kUnchangedTimeout;
uint32 CEPlatform::_savedDisplayTimeout = kUnchangedTimeout;
uint32 CEPlatform::_savedBatteryIdleTimeout = 0;
uint32 CEPlatform::_lastWakeUp = 0;
bool CEPlatform::_active = false;

void CEPlatform::init() {
	_hasShellIdleReset = CEDevice::libraryPresent("aygshell.dll");
	const bool core = CEDevice::libraryPresent("coredll.dll");
	_hasSetPowerRequirement = core && CEDevice::libraryPresent("SetPowerRequirement");
	_hasReleasePowerRequirement = core && CEDevice::libraryPresent("ReleasePowerRequirement");

	if (_hasSetPowerRequirement)
		_powerRequirement = CEDevice::setPowerRequirement("BKL1:", 0);

	_lastWakeUp = CEDevice::tickCount();

	// The exchange writes whatever these members hold, so the long timeout must be in them first;
	// after an earlier end they contain what the registry had then.
	_savedBatteryTimeout = kUnchangedTimeout;
	_savedACTimeout = kUnchangedTimeout;
	_savedDisplayTimeout = kUnchangedTimeout;
	swapBacklightSettings();

	CEDevice::systemParameter(kGetBatteryIdleTimeout, 0, &_savedBatteryIdleTimeout, 0);
	CEDevice::systemParameter(kSetBatteryIdleTimeout, kGameBatteryIdleTimeout, 0, kBroadcastChange);
	_active = true;
}

void CEPlatform::end() {
	// The fatal-error path and the normal end may both get here; the user's
	// values go back once.
	if (!_active)
		return;
	_active = false;
	if (_hasReleasePowerRequirement && _powerRequirement) {
		CEDevice::releasePowerRequirement(_powerRequirement);
		_powerRequirement = 0;
	}
	// The same exchange as in init: the members now hold the user's values, so those are written
	// back.
	swapBacklightSettings();
	CEDevice::systemParameter(kSetBatteryIdleTimeout, _savedBatteryIdleTimeout, 0, kBroadcastChange);
}

void CEPlatform::wakeUp() {
	const uint32 now = CEDevice::tickCount();
	// Unsigned subtraction keeps the interval right when the tick counter wraps: from 4294963200
	// to 5000 gives 9096, which is over 9000 and resets the timers.
	if (now - _lastWakeUp > kWakeUpInterval) {
		_lastWakeUp = now;
		CEDevice::systemIdleTimerReset();
		if (_hasShellIdleReset)
			CEDevice::shellIdleReset();
	}
}

void CEPlatform::swapBacklightSettings() {
	_savedBatteryTimeout = swapRegistryValue(kBacklightKey, "BatteryTimeout", _savedBatteryTimeout);
	_savedACTimeout = swapRegistryValue(kBacklightKey, "ACTimeout", _savedACTimeout);
	_savedDisplayTimeout = swapRegistryValue(kPowerKey, "Display", _savedDisplayTimeout);
	CEDevice::signalBacklightChange();
}

// Serves both directions of the exchange. With 30 in the registry and 7200000 passed in, the
// registry gets 7200000 and 30 is returned; passing 30 later restores it. When a step fails,
// returning newValue leaves the caller's member as it was.
uint32 CEPlatform::swapRegistryValue(const char *key, const char *value, uint32 newValue) {
	if (!CEDevice::registryOpen(key))
		return newValue;
	uint32 old;
	if (!CEDevice::registryRead(key, value, old))
		return newValue;
	if (!CEDevice::registryWrite(key, value, newValue))
		return newValue;
	return old;
}

bool CEPlatform::hasSquareScreen() {
	return CEDevice::screenWidth() == 240 && CEDevice::screenHeight() == 240;
}

// Either side may reach 640, so 480 x 640 counts as well as 640 x 480.
bool CEPlatform::hasVGAResolution() {
	return CEDevice::screenWidth() >= 640 || CEDevice::screenHeight() >= 640;
}

// Width alone decides here and in the next two tests, which split it into 240 to 320, above 320
// and below 240. A 240 x 240 screen passes this test and hasSquareScreen.
bool CEPlatform::hasPocketPCResolution() {
	const int w = CEDevice::screenWidth();
	return w >= 240 && w <= 320;
}

bool CEPlatform::hasHighResolution() {
	return CEDevice::screenWidth() > 320;
}

bool CEPlatform::hasSmartphoneResolution() {
	return CEDevice::screenWidth() < 240;
}

bool CEPlatform::isSmartphone() {
	char text[200];
	int errorCode = 0;
	if (!CEDevice::platformType(text, sizeof(text), errorCode))
		// Only SmartPhone platforms refuse the query; any other failure says
		// nothing about the platform, and the touch-screen handling is the
		// safer guess.
		return errorCode == kAccessDenied;
	// Compares the first ten characters without regard to case, so longer names starting with
	// SmartPhone match too.
	return strncasecmp(text, "SmartPhone", 10) == 0;
}

Common::String CEPlatform::getKeyName(unsigned int key) {
	static const struct {
		unsigned int code;
		const char *name;
	} names[] = {
	    {0, "None"},         {13, "Action"},       {27, "Back"},      {273, "Up"},         {274, "Down"},
	    {275, "Right"},      {276, "Left"},        {282, "Softkey A"}, {283, "Softkey B"}, {284, "Talk"},
	    {285, "End"},        {287, "Volume Up"},   {288, "Volume Down"}, {289, "Star"},    {290, "Pound"},
	    {291, "Record"},     {292, "Symbol"},      {297, "Speaker"},  {298, "Flip"},       {299, "Power"},
	    {300, "Red Key"},    {321, "Home"},
	};
	for (uint i = 0; i < ARRAYSIZE(names); ++i)
		if (names[i].code == key)
			return names[i].name;
	if (key >= 340 && key <= 345) {
		char name[16];
		// 340 gives Application 1 and 345 gives Application 6.
		snprintf(name, sizeof(name), "Application %u", key - 339);
		return name;
	}
	// Stored mappings may hold any number; SDL's table ends at SDLK_LAST.
	if (key >= SDLK_LAST)
		return "unknown key";
	return SDL_GetKeyName((SDLKey)key);
}

void CEPlatform::resetState() {
	_hasShellIdleReset = _hasSetPowerRequirement = _hasReleasePowerRequirement = false;
	_powerRequirement = 0;
	_savedBatteryTimeout = _savedACTimeout = _savedDisplayTimeout = kUnchangedTimeout;
	_savedBatteryIdleTimeout = 0;
	_lastWakeUp = 0;
	_active = false;
}
