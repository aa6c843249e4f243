#include "backends/fs/windows/win32-file-api.h"

#include "common/file.h"

#ifndef _WIN32

#include <dirent.h>
#include <fnmatch.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/str.h"

namespace {

// A Windows path as the host sees it.
Common::String hostPathOf(const WCHAR *path) {
	Common::String result;
	for (; *path; path++) {
		WCHAR c = *path;
		if (c == '\\')
			c = '/';
		result += (char)(c <= 0xFF ? c : '?');
	}
	return result;
}

bool copyToWide(const char *src, WCHAR *dst, int dstLength) {
	int len = (int)strlen(src);
	if (len >= dstLength) {
		if (dstLength > 0)
			dst[0] = 0;
		return false;
	}
	for (int i = 0; i <= len; i++)
		dst[i] = (WCHAR)(unsigned char)src[i];
	return true;
}

DWORD attributesOf(const Common::String &hostPath) {
	struct stat st;
	if (stat(hostPath.c_str(), &st) != 0)
		return INVALID_FILE_ATTRIBUTES;
	return S_ISDIR(st.st_mode) ? FILE_ATTRIBUTE_DIRECTORY : FILE_ATTRIBUTE_NORMAL;
}

struct FindState {
	DIR *dir;
	Common::String directory;
	Common::String namePattern;
};

// The handheld's file system has no links; the host's may. A link to a
// directory on the way down to the listed one (itself, a parent, through
// other links too) would make every walk down the tree (the mass add, a
// search for game files) go round without end, finding the same games
// again under ever longer paths, so it is left out of the listing.
bool linksBackUp(const FindState *state, const Common::String &entryPath) {
	struct stat st;
	if (lstat(entryPath.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
		return false;
	char target[PATH_MAX];
	if (!realpath(entryPath.c_str(), target))
		return false;

	// The listed directory's path as it was reached, each step resolved.
	Common::String way = state->directory;
	if (way.empty() || way[0] != '/') {
		char cwd[PATH_MAX];
		if (!getcwd(cwd, sizeof(cwd)))
			return false;
		way = Common::String(cwd) + "/" + way;
	}
	char resolved[PATH_MAX];
	const char *path = way.c_str();
	for (const char *p = path;; p++) {
		if (*p == '/' || *p == 0) {
			const Common::String step = p == path ? Common::String("/") : Common::String(path, p - path);
			if (realpath(step.c_str(), resolved) && strcmp(resolved, target) == 0)
				return true;
			if (*p == 0)
				return false;
		}
	}
}

// Moves to the next entry that matches and fills data; false at the end.
bool findNextMatch(FindState *state, WIN32_FIND_DATAW *data) {
	while (struct dirent *entry = readdir(state->dir)) {
		if (fnmatch(state->namePattern.c_str(), entry->d_name, 0) != 0)
			continue;
		if (!copyToWide(entry->d_name, data->cFileName, MAX_PATH))
			continue;
		const Common::String entryPath = state->directory + "/" + entry->d_name;
		if (linksBackUp(state, entryPath))
			continue;
		// A dangling link or a vanished entry still shows, as a file.
		DWORD attributes = attributesOf(entryPath);
		data->dwFileAttributes = attributes == INVALID_FILE_ATTRIBUTES ? FILE_ATTRIBUTE_NORMAL : attributes;
		return true;
	}
	return false;
}

} // End of anonymous namespace

DWORD GetFileAttributesW(const WCHAR *path) {
	if (!path || !*path)
		return INVALID_FILE_ATTRIBUTES;
	return attributesOf(hostPathOf(path));
}

HANDLE FindFirstFileW(const WCHAR *pattern, WIN32_FIND_DATAW *data) {
	if (!pattern || !*pattern || !data)
		return INVALID_HANDLE_VALUE;
	Common::String hostPattern = hostPathOf(pattern);
	const char *text = hostPattern.c_str();
	const char *slash = strrchr(text, '/');

	FindState *state = new FindState;
	if (!slash) {
		state->directory = ".";
		state->namePattern = hostPattern;
	} else {
		state->directory = slash == text ? Common::String("/") : Common::String(text, slash - text);
		state->namePattern = slash + 1;
	}
	state->dir = opendir(state->directory.c_str());
	if (!state->dir) {
		delete state;
		return INVALID_HANDLE_VALUE;
	}
	if (!findNextMatch(state, data)) {
		closedir(state->dir);
		delete state;
		return INVALID_HANDLE_VALUE;
	}
	return state;
}

BOOL FindNextFileW(HANDLE search, WIN32_FIND_DATAW *data) {
	if (!search || search == INVALID_HANDLE_VALUE || !data)
		return false;
	return findNextMatch((FindState *)search, data);
}

BOOL FindClose(HANDLE search) {
	if (!search || search == INVALID_HANDLE_VALUE)
		return false;
	FindState *state = (FindState *)search;
	closedir(state->dir);
	delete state;
	return true;
}

int MultiByteToWideChar(uint codePage, DWORD flags, const char *src, int srcLength, WCHAR *dst, int dstLength) {
	if (!src || srcLength != -1 || !dst)
		return 0;
	if (!copyToWide(src, dst, dstLength))
		return 0;
	return (int)strlen(src) + 1;
}

int WideCharToMultiByte(uint codePage, DWORD flags, const WCHAR *src, int srcLength, char *dst, int dstLength,
		const char *defaultChar, BOOL *usedDefault) {
	if (!src || srcLength != -1 || !dst || dstLength <= 0)
		return 0;
	int len = 0;
	while (src[len])
		len++;
	if (len >= dstLength) {
		dst[0] = 0;
		return 0;
	}
	for (int i = 0; i <= len; i++)
		dst[i] = (char)(src[i] <= 0xFF ? src[i] : '?');
	return len + 1;
}

#endif

void getWindowsCurrentDirectory(char *buf, int size) {
	if (size <= 0)
		return;
	if (!Common::getCurrentDirectory(buf, size)) {
		buf[0] = 0;
		return;
	}
#ifndef _WIN32
	for (char *p = buf; *p; p++) {
		if (*p == '/')
			*p = '\\';
	}
#endif
}
