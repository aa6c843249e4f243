#ifndef TEST_SUPPORT_ENGINE_ENV_H
#define TEST_SUPPORT_ENGINE_ENV_H

// What an engine reads from the program around it, put back into one known
// state before a test makes an engine:
//
//   TempGameDir game("queen");               // the game's files
//   resetEngineEnvironment(game.path());     // then a blank program around them
//   Engine *e = new MyEngine(&sys);          // reads only what the test set
//
// After the call:
// - the configuration is blank: it comes from a file that does not exist,
//   so no game domain, no application setting and no transient setting
//   is left from an earlier test;
// - the program's defaults are registered, as the program does at start;
// - "music_driver" is "null" in the transient domain, so that no test
//   opens a sound device by accident (one that plays music sets its driver
//   afterwards);
// - random sources made afterwards start from one fixed seed, so a run
//   comes out the same every time;
// - the file search path is empty, or holds only gameDirectory when one is
//   given.

#include <string>

void resetEngineEnvironment(const std::string &gameDirectory = std::string());

#endif
