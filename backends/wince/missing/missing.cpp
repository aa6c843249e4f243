#include "backends/wince/missing/missing.h"

#include "backends/wince/device/ce-device.h"
#include "common/file.h"

#include <string.h>
#include <strings.h>
#include <sys/stat.h>

namespace CELib {

namespace {

char s_programDirectory[kMaxPath];
bool s_programDirectoryKnown = false;

bool isSeparator(char c) {
	return c == '\\' || c == '/';
}

// Days before the first of each month in a year that is not a leap year.
const int kDaysBeforeMonth[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};

bool isLeapYear(int year) {
	return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

long long daysFromCivil(int year, int month, int day) {
	long long days = 0;
	for (int y = 1970; y < year; ++y)
		days += isLeapYear(y) ? 366 : 365;
	for (int y = year; y < 1970; ++y)
		days -= isLeapYear(y) ? 366 : 365;
	if (month >= 1 && month <= 12) {
		days += kDaysBeforeMonth[month - 1];
		if (month > 2 && isLeapYear(year))
			days++;
	}
	return days + day - 1;
}

} // End of anonymous namespace

void programDirectoryOf(const char *modulePath, char *out, size_t size) {
	if (!out || size == 0)
		return;
	out[0] = '\0';
	if (!modulePath)
		return;
	char path[kMaxPath];
	snprintf(path, sizeof(path), "%s", modulePath);
	char *cut = 0;
	for (char *p = path; *p; ++p)
		if (isSeparator(*p))
			cut = p;
	if (cut)
		*cut = '\0';
	if (!strcasecmp(path, "\\windows\\start menu"))
		snprintf(path, sizeof(path), "\\Apps");
	snprintf(out, size, "%s", path);
}

const char *getProgramDirectory(char *buffer, size_t size) {
	if (!s_programDirectoryKnown) {
		programDirectoryOf(CEDevice::moduleFileName().c_str(), s_programDirectory, sizeof(s_programDirectory));
		s_programDirectoryKnown = true;
	}
	if (buffer && size > 0)
		snprintf(buffer, size, "%s", s_programDirectory);
	return s_programDirectory;
}

void resetProgramDirectory() {
	s_programDirectoryKnown = false;
	s_programDirectory[0] = '\0';
}

char *getcwd(size_t size, char *buffer) {
	// The answer is the directory itself, whole, with or without a buffer;
	// the buffer only receives as much of it as fits.
	getProgramDirectory(buffer, size);
	return s_programDirectory;
}

bool composePath(const char *directory, const char *path, char *out, size_t size) {
	if (!out || size == 0)
		return false;
	out[0] = '\0';
	if (!path || !*path)
		return false;
	const size_t limit = size < (size_t)kMaxPath ? size : (size_t)kMaxPath;
	if (isSeparator(path[0])) {
		snprintf(out, limit, "%s", path);
		return true;
	}
	// The device joins with a backslash; a directory that already uses
	// slashes (the stand-in's) is joined with one.
	char separator = '\\';
	if (directory && strchr(directory, '/') && !strchr(directory, '\\'))
		separator = '/';
	snprintf(out, limit, "%s%c%s", directory ? directory : "", separator, path);
	return true;
}

FILE *fopen(const char *path, const char *mode) {
	if (!path || !*path)
		return 0;
	// Only a path joined to the program directory is held to the device's
	// path length; an absolute one is the caller's own and is opened whole,
	// so a long name never opens another file under its cut form.
	if (isSeparator(path[0]))
		return ::fopen(Common::toHostPath(path).c_str(), mode);
	char full[kMaxPath];
	if (!composePath(getProgramDirectory(), path, full, sizeof(full)))
		return 0;
	return ::fopen(Common::toHostPath(full).c_str(), mode);
}

int stat(const char *path, struct ::stat *record) {
	if (!path || !record)
		return -1;
	const size_t len = strlen(path);
	if ((len == 2 && !strcmp(path, "..")) || (len > 2 && !strcmp(path + len - 3, "\\..")) ||
	    (len > 2 && !strcmp(path + len - 3, "/.."))) {
		memset(record, 0, sizeof(*record));
		record->st_mode = kDirectoryBit;
		record->st_size = kDotDotDirectorySize;
		return 0;
	}
	if (len >= (size_t)kMaxPath)
		return -1;
	struct ::stat found;
	if (::stat(Common::toHostPath(path).c_str(), &found) != 0)
		return -1;
	memset(record, 0, sizeof(*record));
	record->st_size = (off_t)(uint32_t)found.st_size;
	if (S_ISDIR(found.st_mode))
		record->st_mode = kDirectoryBit;
	return 0;
}

time_t time(time_t *result) {
	const CEDevice::LocalTime t = CEDevice::localTime();
	const long long seconds = daysFromCivil(t.year, t.month, t.day) * 86400LL + t.hour * 3600 + t.minute * 60 + t.second;
	const time_t value = (time_t)seconds;
	if (result)
		*result = value;
	return value;
}

struct tm *localtime(const time_t *value) {
	static struct tm record;
	if (!value)
		return 0;
	long long seconds = (long long)*value;
	long long days = seconds / 86400;
	long long rest = seconds % 86400;
	if (rest < 0) {
		rest += 86400;
		days--;
	}
	memset(&record, 0, sizeof(record));
	record.tm_sec = (int)(rest % 60);
	record.tm_min = (int)(rest / 60 % 60);
	record.tm_hour = (int)(rest / 3600);
	// 1970-01-01 was a Thursday.
	record.tm_wday = (int)(((days % 7) + 11) % 7);
	int year = 1970;
	while (days < 0) {
		year--;
		days += isLeapYear(year) ? 366 : 365;
	}
	while (days >= (isLeapYear(year) ? 366 : 365)) {
		days -= isLeapYear(year) ? 366 : 365;
		year++;
	}
	record.tm_yday = (int)days;
	record.tm_year = year - 1900;
	int month = 11;
	while (month > 0) {
		int first = kDaysBeforeMonth[month] + ((month > 1 && isLeapYear(year)) ? 1 : 0);
		if (days >= first)
			break;
		month--;
	}
	const int first = kDaysBeforeMonth[month] + ((month > 1 && isLeapYear(year)) ? 1 : 0);
	record.tm_mon = month;
	record.tm_mday = (int)(days - first) + 1;
	return &record;
}

void *bsearch(const void *key, const void *base, size_t count, size_t size,
              int (*compare)(const void *, const void *)) {
	if (!base || !compare)
		return 0;
	const char *element = (const char *)base;
	for (size_t i = 0; i < count; ++i, element += size)
		if (compare(key, element) == 0)
			return (void *)element;
	return 0;
}

int atexit(void (*function)()) {
	// The destructors of function-local statics, which the compiler's run
	// time registers here, never run on the device.
	return 0;
}

} // End of namespace CELib
