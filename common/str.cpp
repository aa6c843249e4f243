#include "common/str.h"

#include "common/debug.h"

#include <ctype.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace Common {

const String String::emptyString;

uint32 String::computeCapacity(uint32 len) {
	// A length this close to 4 GiB would wrap the rounding below.
	assert(len <= 0xFFFFFFFFu - 47);
	return ((len + 16 + 31) & ~(uint32)31) - 1;
}

String::String(const char *str, uint32 len) : _len(0), _str(_storage) {
	_storage[0] = 0;
	initWithCStr(str, len);
}

void String::initWithCStr(const char *str, uint32 len) {
	if (str == 0 || *str == 0)
		return;

	if (len == 0) {
		len = (uint32)strlen(str);
	} else {
		// Looks no further than len bytes, so that a text need not be
		// terminated right after the part taken.
		const void *terminator = memchr(str, 0, len);
		uint32 tmp = terminator ? (uint32)((const char *)terminator - str) : len;
		assert(len <= tmp);
	}

	if (len > kInternalCapacity) {
		uint32 capacity = computeCapacity(len);
		char *newStorage = (char *)malloc(capacity + 1);
		assert(newStorage);
		_str = newStorage;
		_extern._refCount = 0;
		_extern._capacity = capacity;
	}
	memcpy(_str, str, len);
	_str[len] = 0;
	_len = len;
}

String::String(const String &str) : _len(str._len) {
	if (str.isStorageIntern()) {
		memcpy(_storage, str._storage, sizeof(_storage));
		_str = _storage;
	} else {
		str.incRefCount();
		_extern._refCount = str._extern._refCount;
		_extern._capacity = str._extern._capacity;
		_str = str._str;
	}
}

String::~String() {
	decRefCount(isStorageIntern() ? 0 : _extern._refCount);
}

void String::incRefCount() const {
	assert(!isStorageIntern());
	if (_extern._refCount == 0) {
		_extern._refCount = new int(2);
	} else {
		++(*_extern._refCount);
	}
}

void String::decRefCount(int *oldRefCount) {
	if (isStorageIntern())
		return;
	if (oldRefCount) {
		--(*oldRefCount);
		if (*oldRefCount > 0)
			return;
	}
	delete oldRefCount;
	free(_str);
	// The caller points _str at its new storage next.
}

void String::ensureCapacity(uint32 newLen, bool keepOld) {
	bool isShared;
	uint32 curCapacity;
	if (isStorageIntern()) {
		isShared = false;
		curCapacity = kInternalCapacity;
	} else {
		isShared = (_extern._refCount && *_extern._refCount > 1);
		curCapacity = _extern._capacity;
	}

	if (!isShared && newLen <= curCapacity)
		return;

	char *newStorage;
	uint32 newCapacity;
	if (newLen <= kInternalCapacity) {
		newStorage = 0;
		newCapacity = kInternalCapacity;
	} else {
		newCapacity = computeCapacity(newLen);
		newStorage = (char *)malloc(newCapacity + 1);
		assert(newStorage);
	}

	// Reusing _storage overwrites the heap bookkeeping, so keep it first.
	int *oldRefCount = isStorageIntern() ? 0 : _extern._refCount;
	bool wasIntern = isStorageIntern();

	if (newStorage == 0) {
		// Only a shared heap buffer gets here: its other sharers keep it
		// alive, so it can be read after _storage is written.
		newStorage = _storage;
	}

	if (keepOld) {
		assert(_len <= newCapacity);
		memcpy(newStorage, _str, _len + 1);
	} else {
		_len = 0;
		newStorage[0] = 0;
	}

	// _str still points at the old buffer, which decRefCount lets go.
	if (!wasIntern)
		decRefCount(oldRefCount);

	_str = newStorage;
	if (newStorage != _storage) {
		_extern._refCount = 0;
		_extern._capacity = newCapacity;
	}
}

String &String::operator=(const char *str) {
	if (str == 0)
		str = "";
	uint32 len = (uint32)strlen(str);
	// str may be a tail of our own text: a buffer that is not shared is
	// large enough and kept, and a shared one stays alive with its other
	// sharers, so the characters are still there to move.
	ensureCapacity(len, false);
	memmove(_str, str, len + 1);
	_len = len;
	return *this;
}

String &String::operator=(const String &str) {
	if (&str == this || str._str == _str)
		return *this;

	if (str.isStorageIntern()) {
		decRefCount(isStorageIntern() ? 0 : _extern._refCount);
		_str = _storage;
		_len = str._len;
		memcpy(_str, str._str, _len + 1);
	} else {
		str.incRefCount();
		decRefCount(isStorageIntern() ? 0 : _extern._refCount);
		_extern._refCount = str._extern._refCount;
		_extern._capacity = str._extern._capacity;
		_len = str._len;
		_str = str._str;
	}
	return *this;
}

String &String::operator=(char c) {
	ensureCapacity(1, false);
	_len = 1;
	_str[0] = c;
	_str[1] = 0;
	return *this;
}

String &String::operator+=(const String &str) {
	uint32 otherLen = str._len;
	if (otherLen == 0)
		return *this;
	if (&str == this) {
		// Appending to itself: the copy shares or copies the text, so it
		// stays valid while this string grows.
		String copy(str);
		return *this += copy;
	}
	ensureCapacity(_len + otherLen, true);
	memcpy(_str + _len, str._str, otherLen + 1);
	_len += otherLen;
	return *this;
}

String &String::operator+=(const char *str) {
	assert(str != 0);
	if (*str == 0)
		return *this;
	if (pointsIntoText(str)) {
		// Growing may free the buffer the text lives in.
		String copy(str);
		return *this += copy;
	}
	uint32 len = (uint32)strlen(str);
	ensureCapacity(_len + len, true);
	memcpy(_str + _len, str, len + 1);
	_len += len;
	return *this;
}

String &String::operator+=(char c) {
	ensureCapacity(_len + 1, true);
	_str[_len++] = c;
	_str[_len] = 0;
	return *this;
}

int String::compareTo(const String &x) const {
	return compareTo(x.c_str());
}

int String::compareTo(const char *x) const {
	assert(x != 0);
	return strcmp(c_str(), x);
}

int String::compareToIgnoreCase(const String &x) const {
	return compareToIgnoreCase(x.c_str());
}

int String::compareToIgnoreCase(const char *x) const {
	assert(x != 0);
	return strcasecmp(c_str(), x);
}

bool String::equals(const String &x) const {
	return compareTo(x) == 0;
}

bool String::equals(const char *x) const {
	return compareTo(x) == 0;
}

bool String::equalsIgnoreCase(const String &x) const {
	return compareToIgnoreCase(x) == 0;
}

bool String::equalsIgnoreCase(const char *x) const {
	return compareToIgnoreCase(x) == 0;
}

bool String::hasPrefix(const char *x) const {
	assert(x != 0);
	const char *y = c_str();
	while (*x && *x == *y) {
		++x;
		++y;
	}
	return *x == 0;
}

bool String::hasSuffix(const char *x) const {
	assert(x != 0);
	uint32 xLen = (uint32)strlen(x);
	if (xLen > _len)
		return false;
	return memcmp(_str + _len - xLen, x, xLen) == 0;
}

bool String::contains(const char *x) const {
	assert(x != 0);
	return strstr(c_str(), x) != 0;
}

char String::operator[](int idx) const {
	assert(_str && idx >= 0 && idx < (int)_len);
	return _str[idx];
}

void String::toLowercase() {
	ensureCapacity(_len, true);
	for (uint32 i = 0; i < _len; ++i)
		_str[i] = (char)tolower((unsigned char)_str[i]);
}

void String::toUppercase() {
	ensureCapacity(_len, true);
	for (uint32 i = 0; i < _len; ++i)
		_str[i] = (char)toupper((unsigned char)_str[i]);
}

void String::insertChar(char c, uint32 p) {
	assert(p <= _len);
	ensureCapacity(_len + 1, true);
	// Moves the terminator too.
	memmove(_str + p + 1, _str + p, _len - p + 1);
	_str[p] = c;
	++_len;
}

void String::deleteChar(uint32 p) {
	assert(p < _len);
	ensureCapacity(_len, true);
	memmove(_str + p, _str + p + 1, _len - p);
	--_len;
}

// On an empty string the position _len - 1 is out of range, which
// deleteChar reports.
void String::deleteLastChar() {
	deleteChar(_len - 1);
}

void String::clear() {
	decRefCount(isStorageIntern() ? 0 : _extern._refCount);
	_str = _storage;
	_storage[0] = 0;
	_len = 0;
}

String operator+(const String &x, const String &y) {
	String temp(x);
	temp += y;
	return temp;
}

String operator+(const char *x, const String &y) {
	String temp(x);
	temp += y;
	return temp;
}

String operator+(const String &x, const char *y) {
	String temp(x);
	temp += y;
	return temp;
}

bool operator==(const char *x, const String &y) {
	return y.equals(x);
}

bool operator!=(const char *x, const String &y) {
	return !y.equals(x);
}

char *ltrim(char *t) {
	while (isspace((unsigned char)*t))
		++t;
	return t;
}

char *rtrim(char *t) {
	size_t len = strlen(t);
	while (len > 0 && isspace((unsigned char)t[len - 1]))
		t[--len] = 0;
	return t;
}

char *trim(char *t) {
	return rtrim(ltrim(t));
}

uint hashString(const char *str) {
	uint32 hash = 0;
	while (*str)
		hash = hash * 31 + (byte)*str++;
	return hash;
}

uint hashStringLowercase(const char *str) {
	uint32 hash = 0;
	while (*str)
		hash = hash * 31 + (uint32)tolower((byte)*str++);
	return hash;
}

} // End of namespace Common
