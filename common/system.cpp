/*
 * Gives backends their inherited defaults: choosing a graphics mode by name, 565 colour packing,
 * event manager creation and timed messages. The platform pointer and both hooks start null; the
 * hooks are looked up when needed, not at startup.
 */
#include "common/system.h"

#include "backends/events/default/default_events.h"
#include "common/debug.h"

#include <ctype.h>

OSystem *g_system = 0;
EventManagerFactory g_eventManagerFactory = 0;
TimedMessageRunner g_timedMessageRunner = 0;

namespace {

// One event manager for the whole run, whichever system asked first.
Common::EventManager *s_eventManager = 0;

bool equalsIgnoreCase(const char *a, const char *b) {
	while (*a && *b) {
		if (tolower((unsigned char)*a) != tolower((unsigned char)*b))
			return false;
		a++;
		b++;
	}
	// True only when both texts end together, so "norm" does not match "normal".
	return *a == *b;
}

} // End of anonymous namespace

bool OSystem::setGraphicsMode(const char *name) {
	if (!name)
		return false;

	if (equalsIgnoreCase(name, "normal") || equalsIgnoreCase(name, "default"))
		return setGraphicsMode(getDefaultGraphicsMode());

	const GraphicsMode *gm = getSupportedGraphicsModes();
	for (; gm && gm->name; gm++) {
		if (equalsIgnoreCase(gm->name, name))
			return setGraphicsMode(gm->id);
	}
	return false;
}

// The low bits are lost: (255, 128, 64) packs to 0xFC08, which colorToRGB expands to (248, 128,
// 64).
OverlayColor OSystem::RGBToColor(uint8 r, uint8 g, uint8 b) {
	return (OverlayColor)(((r << 8) & 0xF800) | ((g << 3) & 0x07E0) | (b >> 3));
}

void OSystem::colorToRGB(OverlayColor color, uint8 &r, uint8 &g, uint8 &b) {
	uint16 c = (uint16)color;
	r = (uint8)((c >> 11) << 3);
	g = (uint8)(((c >> 5) << 2) & 0xFC);
	b = (uint8)(c << 3);
}

OverlayColor OSystem::ARGBToColor(uint8 a, uint8 r, uint8 g, uint8 b) {
	return RGBToColor(r, g, b);
}

void OSystem::colorToARGB(OverlayColor color, uint8 &a, uint8 &r, uint8 &g, uint8 &b) {
	colorToRGB(color, r, g, b);
	// ARGBToColor drops alpha, so every colour reads back opaque.
	a = 255;
}

Common::EventManager *OSystem::getEventManager() {
	if (!s_eventManager) {
		// A factory set once a manager exists has no effect.
		if (g_eventManagerFactory)
			s_eventManager = g_eventManagerFactory(this);
		else
			s_eventManager = new DefaultEventManager(this);
	}
	return s_eventManager;
}

void OSystem::displayMessageOnOSD(const char *msg) {
	if (g_timedMessageRunner)
		g_timedMessageRunner(msg, 1500);
}
