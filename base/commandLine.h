#ifndef BASE_COMMANDLINE_H
#define BASE_COMMANDLINE_H

#include "common/hash-str.h"
#include "common/str.h"
#include "common/types.h"

// The program name for the help and error texts: "zivezez" until
// parseCommandLine takes it from the argument vector.
extern const char *gAppName;

// Fills settings with the options under their long names and returns the
// command: "help", "version", "list-targets", "list-games",
// "test-detector", a target or game id given as the last argument, or
// empty. A bad command line ends the process through usage.
Common::String parseCommandLine(Common::StringMap &settings, int argc, const char *const *argv);

// Answers an informational command (false: the program ends), or makes
// the named target the active domain and stores the settings in the
// transient domain (true). An unknown target ends the process through usage.
bool processSettings(Common::String &command, Common::StringMap &settings);

// Prints the message with the usage hint and ends the process with code 1.
void usage(const char *s, ...) GCC_PRINTF(1, 2) NORETURN_POST;

// Checks the detection code against every configured target.
void runDetectorTest();

#endif
