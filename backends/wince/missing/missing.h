#ifndef BACKENDS_WINCE_MISSING_MISSING_H
#define BACKENDS_WINCE_MISSING_MISSING_H

// The C library functions the device lacks, under names of our own so that
// they never stand in for the host's. The device has no current directory:
// relative paths are taken from the directory of the program file.

#include <stddef.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>

namespace CELib {

enum {
	kMaxPath = 260,
	kDirectoryBit = 0x4000,
	kDotDotDirectorySize = 1024
};

// The program file's directory without the trailing separator, filled on
// first use; also copied into buffer (at most size characters with the
// terminator) when one is given.
const char *getProgramDirectory(char *buffer = 0, size_t size = 0);
// The device's current-directory query: size first.
char *getcwd(size_t size, char *buffer);
// Forgets the directory found on first use (tests move the program file).
void resetProgramDirectory();

// The directory of a program file's path: cut at the last separator; a
// program in "\windows\start menu" sees "\Apps". Written into out (size
// characters with the terminator).
void programDirectoryOf(const char *modulePath, char *out, size_t size);

// A relative path (one that begins with neither '\' nor '/') put under the
// directory, with the directory's own separator; at most kMaxPath - 1
// characters. False for a null or empty path.
bool composePath(const char *directory, const char *path, char *out, size_t size);

FILE *fopen(const char *path, const char *mode);
// 0 and the size and directory bit, or -1.
int stat(const char *path, struct ::stat *record);
time_t time(time_t *result);
struct tm *localtime(const time_t *value);
void *bsearch(const void *key, const void *base, size_t count, size_t size,
              int (*compare)(const void *, const void *));
int atexit(void (*function)());

} // End of namespace CELib

#endif
