#ifndef BACKENDS_FS_WINDOWS_WIN32_FILE_API_H
#define BACKENDS_FS_WINDOWS_WIN32_FILE_API_H

// The few Windows file functions and types that the Windows file-system
// nodes use. On Windows they are the platform's own; on other hosts a small
// layer over POSIX stands in for them, with Windows paths ("\" separators,
// one root) mapped onto the host's ("\" becomes "/", so the root is "/").

#ifdef _WIN32

#include <windows.h>

#else

#include "common/types.h"

typedef uint32 DWORD;
typedef int BOOL;
typedef void *HANDLE;
typedef wchar_t WCHAR;

#ifndef MAX_PATH
#define MAX_PATH 260
#endif

#define INVALID_HANDLE_VALUE ((HANDLE)(intptr_t)-1)
#define INVALID_FILE_ATTRIBUTES ((DWORD)0xFFFFFFFF)
#define FILE_ATTRIBUTE_DIRECTORY 0x10
#define FILE_ATTRIBUTE_NORMAL 0x80
#define CP_ACP 0

struct WIN32_FIND_DATAW {
	DWORD dwFileAttributes;
	WCHAR cFileName[MAX_PATH];
};

// INVALID_FILE_ATTRIBUTES when the path does not exist.
DWORD GetFileAttributesW(const WCHAR *path);

// The pattern is a directory, a separator and a name pattern ("*" for every
// entry). The first match goes to data; INVALID_HANDLE_VALUE when the
// directory cannot be searched or nothing matches. Like Windows, the
// listing includes "." and "..".
HANDLE FindFirstFileW(const WCHAR *pattern, WIN32_FIND_DATAW *data);
// False when there are no more matches.
BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW *data);
BOOL FindClose(HANDLE search);

// Conversions between 8-bit and wide text, NUL-terminated sources only
// (srcLength -1). The 8-bit side is taken byte for byte, so any file name
// of the host survives the round trip. Return the characters written,
// terminator included, or 0 when dst is too small (dst then holds "").
int MultiByteToWideChar(uint codePage, DWORD flags, const char *src, int srcLength, WCHAR *dst, int dstLength);
int WideCharToMultiByte(uint codePage, DWORD flags, const WCHAR *src, int srcLength, char *dst, int dstLength,
	const char *defaultChar, BOOL *usedDefault);

#endif

// The current directory in Windows form, into buf of size characters;
// an empty text when it cannot be had.
void getWindowsCurrentDirectory(char *buf, int size);

#endif
