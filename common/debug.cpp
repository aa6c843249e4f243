#include "common/debug.h"

#include "common/debug-channels.h"
#include "common/system.h"

#include <atomic>
#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <thread>

int gDebugLevel = -1;

Common::Array<Common::EngineDebugLevel> gEngineDebugLevels;
uint32 gEngineDebugMask = 0;

MessageDecorator g_messageDecorator = 0;
FatalErrorDebugger g_fatalErrorDebugger = 0;

namespace {

// Static initialisation runs on the main thread, which is also the game
// thread: only it may open the debugger or call into the platform on error.
const std::thread::id s_mainThread = std::this_thread::get_id();

// Set by the first error(); a second one (from another thread, or from the
// debugger or the platform while the first is being handled) ends at once.
std::atomic<bool> s_inError(false);

// Ends the process with the exit code of a fatal error, also when it is
// reached through exit() inside OSystem::quit, whatever code quit passed.
[[noreturn]] void endWithErrorCode() {
	fflush(stdout);
	fflush(stderr);
	_Exit(1);
}

// Lets the running engine decorate a formatted message.
void decorate(const char *in, char *out) {
	out[0] = '\0';
	if (g_messageDecorator)
		g_messageDecorator(in, out, kDebugBufferSize);
	else
		snprintf(out, kDebugBufferSize, "%s", in);
	out[kDebugBufferSize - 1] = '\0';
}

void debugHelper(const char *s, va_list va, bool newline) {
	char buf[kDebugBufferSize];
	char out[kDebugBufferSize];
	vsnprintf(buf, sizeof(buf), s, va);
	decorate(buf, out);
	fputs(out, stdout);
	if (newline)
		fputc('\n', stdout);
	fflush(stdout);
}

} // End of anonymous namespace

void debug(int level, const char *s, ...) {
	if (gDebugLevel < level)
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, true);
	va_end(va);
}

void debug(const char *s, ...) {
	va_list va;
	va_start(va, s);
	debugHelper(s, va, true);
	va_end(va);
}

void debugNoNewline(int level, const char *s, ...) {
	if (gDebugLevel < level)
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, false);
	va_end(va);
}

// The short name of debugNoNewline.
void debugN(int level, const char *s, ...) {
	if (gDebugLevel < level)
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, false);
	va_end(va);
}

void debugChannel(int level, uint32 channelMask, const char *s, ...) {
	if (gDebugLevel < level || !(channelMask & gEngineDebugMask))
		return;
	va_list va;
	va_start(va, s);
	debugHelper(s, va, true);
	va_end(va);
}

bool isFatalErrorInProgress() {
	return s_inError.load();
}

void endFatalErrorInProgress() {
	s_inError.store(false);
}

void warning(const char *s, ...) {
	char buf[kDebugBufferSize];
	va_list va;
	va_start(va, s);
	vsnprintf(buf, sizeof(buf), s, va);
	va_end(va);
	fprintf(stderr, "WARNING: %s!\n", buf);
}

void error(const char *s, ...) {
	char buf[kDebugBufferSize];
	va_list va;
	va_start(va, s);
	vsnprintf(buf, sizeof(buf), s, va);
	va_end(va);

	if (s_inError.exchange(true)) {
		// Already ending: print without touching the engine or the platform.
		fprintf(stderr, "%s!\n", buf);
		_Exit(1);
	}

	char out[kDebugBufferSize];
	decorate(buf, out);
	fprintf(stderr, "%s!\n", out);

	if (std::this_thread::get_id() != s_mainThread) {
		// The game thread may hold locks that the debugger or the platform
		// would take (standard output's too): end without them.
		_Exit(1);
	}

	if (g_fatalErrorDebugger)
		g_fatalErrorDebugger(out);

	if (g_system) {
		atexit(endWithErrorCode);
		g_system->quit();
	}

	endWithErrorCode();
}

#ifdef __GLIBC__
// Code that includes <assert.h> after common/debug.h, and the libraries we
// link, get the C library's assert, which reports through this function:
// send those failures down the same fatal path.
extern "C" void __assert_fail(const char *assertion, const char *file, unsigned int line,
                              const char *function) noexcept {
	error("Assertion failed %s (%s, %u)", assertion, file, line);
}
#endif

void hexdump(const byte *data, int len, int bytesPerLine) {
	assert(1 <= bytesPerLine && bytesPerLine <= 32);
	if (!data || len <= 0)
		return;
	int offset = 0;
	while (offset < len) {
		int present = len - offset;
		if (present > bytesPerLine)
			present = bytesPerLine;
		printf("%06x: ", offset);
		for (int i = 0; i < bytesPerLine; i++) {
			if (i < present)
				printf("%02x ", data[offset + i]);
			else
				printf("   ");
			if ((i & 3) == 3)
				printf(" ");
		}
		printf(" |");
		for (int i = 0; i < present; i++) {
			byte c = data[offset + i];
			putchar((c >= 32 && c <= 126) ? c : '.');
		}
		for (int i = present; i < bytesPerLine; i++)
			putchar(' ');
		printf("|\n");
		offset += present;
	}
	fflush(stdout);
}

namespace Common {

namespace {

EngineDebugLevel *findEngineDebugLevel(const String &option) {
	for (uint i = 0; i < gEngineDebugLevels.size(); i++) {
		if (gEngineDebugLevels[i].option.equalsIgnoreCase(option))
			return &gEngineDebugLevels[i];
	}
	return 0;
}

} // End of anonymous namespace

bool addEngineDebugLevel(uint32 level, const String &option, const String &description) {
	EngineDebugLevel *existing = findEngineDebugLevel(option);
	if (existing) {
		warning("Declared engine debug level '%s' again", option.c_str());
		*existing = EngineDebugLevel(level, option, description);
		// The replaced entry may have been enabled: its bits must not keep
		// its messages printing.
		gEngineDebugMask = 0;
		for (uint i = 0; i < gEngineDebugLevels.size(); i++) {
			if (gEngineDebugLevels[i].enabled)
				gEngineDebugMask |= gEngineDebugLevels[i].level;
		}
	} else {
		gEngineDebugLevels.push_back(EngineDebugLevel(level, option, description));
	}
	return true;
}

bool enableEngineDebugLevel(const String &option) {
	EngineDebugLevel *channel = findEngineDebugLevel(option);
	if (!channel)
		return false;
	channel->enabled = true;
	gEngineDebugMask |= channel->level;
	return true;
}

bool disableEngineDebugLevel(const String &option) {
	EngineDebugLevel *channel = findEngineDebugLevel(option);
	if (!channel)
		return false;
	channel->enabled = false;
	gEngineDebugMask &= ~channel->level;
	return true;
}

void enableEngineDebugLevelList(const String &list) {
	const char *p = list.c_str();
	while (*p) {
		const char *end = p;
		while (*end && *end != ',')
			end++;
		// An empty piece names no channel (and String takes length 0 as
		// "the whole text").
		if (end > p) {
			String name(p, (uint32)(end - p));
			if (!enableEngineDebugLevel(name))
				warning("Engine does not support debug level '%s'", name.c_str());
		}
		p = *end ? end + 1 : end;
	}
}

void clearEngineDebugLevels() {
	gEngineDebugLevels.clear();
	gEngineDebugMask = 0;
}

const Array<EngineDebugLevel> &listEngineDebugLevels() {
	return gEngineDebugLevels;
}

uint32 getEnabledEngineDebugLevels() {
	return gEngineDebugMask;
}

} // End of namespace Common
