#ifndef COMMON_DEBUG_H
#define COMMON_DEBUG_H

// Diagnostics for the whole system: levelled and channelled debug output,
// warnings and the fatal error path. Every message is formatted into a
// buffer of kDebugBufferSize bytes; longer messages are cut.

#include "common/types.h"

// The standard header is taken first so that our assert below replaces it.
#include <assert.h>

enum {
	kDebugBufferSize = 1024
};

// Verbosity of the levelled debug output; -1 prints no levelled message.
extern int gDebugLevel;

// Prints the message and a newline when gDebugLevel >= level.
void debug(int level, const char *s, ...) GCC_PRINTF(2, 3);

// Prints the message and a newline whatever the level.
void debug(const char *s, ...) GCC_PRINTF(1, 2);

// As debug(level, ...) without the newline.
void debugNoNewline(int level, const char *s, ...) GCC_PRINTF(2, 3);
void debugN(int level, const char *s, ...) GCC_PRINTF(2, 3);

// Prints the message and a newline when gDebugLevel >= level and one of the
// bits of channelMask belongs to an enabled engine debug channel.
void debugChannel(int level, uint32 channelMask, const char *s, ...) GCC_PRINTF(3, 4);

// Writes "WARNING: <message>!" to standard error and returns.
void warning(const char *s, ...) GCC_PRINTF(1, 2);

// True from the moment a fatal error starts to be handled until the
// process ends (the debugger console may be open on it meanwhile).
bool isFatalErrorInProgress();
// Ends the fatal error in progress, for a caller that goes on after it: a
// fuzz harness whose debugger hook threw past error() to its next input.
void endFatalErrorInProgress();

// Prints "<message>!" to standard error, lets the running engine's debugger
// show it, tells the platform to quit and ends the process with exit code 1.
void error(const char *s, ...) GCC_PRINTF(1, 2) NORETURN_POST;

// The running engine's part in the messages. The engine layer installs
// these hooks while an engine runs; while they are unset, messages stay as
// they are and a fatal error opens no debugger.
//
// Writes the engine's form of message in into out, of outSize bytes.
typedef void (*MessageDecorator)(const char *in, char *out, int outSize);
extern MessageDecorator g_messageDecorator;

// Shows a fatal error's (decorated) message in the engine's debugger, if it
// has one that is not open yet, and returns when the debugger closes. Called
// on the game thread only, before the platform is told to quit.
typedef void (*FatalErrorDebugger)(const char *message);
extern FatalErrorDebugger g_fatalErrorDebugger;

// Prints len bytes to standard output: offset, bytes in hexadecimal and as
// characters, bytesPerLine (1 to 32) bytes a line.
void hexdump(const byte *data, int len, int bytesPerLine = 16);

// A failed assertion is fatal through error(); it stays on in every build.
#undef assert
#define assert(expr) \
	((expr) ? (void)0 : error("Assertion failed %s (%s, %d)", #expr, __FILE__, __LINE__))

#endif
