#ifndef COMMON_STR_H
#define COMMON_STR_H

// The one string type of the system: a zero-terminated byte string. Up to
// 31 characters live inside the object; longer texts live in a heap buffer
// that copies share through a reference count until one of them writes
// (copy on write). The count is a plain integer: a String and every copy
// that shares its buffer belong to one thread at a time.

#include "common/types.h"
#include "common/array.h"
#include "common/func.h"

namespace Common {

class String {
public:
	// Characters held inside the object, not counting the terminator.
	static const uint32 kInternalCapacity = 31;

	// The program-wide empty string, returned by functions that must hand
	// out a reference to a missing value.
	static const String emptyString;

	// str may be null (the empty string). len 0 takes the whole text;
	// otherwise len must not exceed the text's length.
	String(const char *str = "", uint32 len = 0);
	String(const String &str);
	virtual ~String();

	String &operator=(const String &str);
	String &operator=(const char *str);
	String &operator=(char c);

	String &operator+=(const String &str);
	String &operator+=(const char *str);
	String &operator+=(char c);

	int compareTo(const String &x) const;
	int compareTo(const char *x) const;
	int compareToIgnoreCase(const String &x) const;
	int compareToIgnoreCase(const char *x) const;

	bool equals(const String &x) const;
	bool equals(const char *x) const;
	bool equalsIgnoreCase(const String &x) const;
	bool equalsIgnoreCase(const char *x) const;

	bool operator==(const String &x) const { return equals(x); }
	bool operator==(const char *x) const { return equals(x); }
	bool operator!=(const String &x) const { return !equals(x); }
	bool operator!=(const char *x) const { return !equals(x); }
	bool operator<(const String &x) const { return compareTo(x) < 0; }
	bool operator<=(const String &x) const { return compareTo(x) <= 0; }
	bool operator>(const String &x) const { return compareTo(x) > 0; }
	bool operator>=(const String &x) const { return compareTo(x) >= 0; }

	bool hasPrefix(const char *x) const;
	bool hasSuffix(const char *x) const;
	bool contains(const char *x) const;

	const char *c_str() const { return _str; }
	uint size() const { return _len; }
	bool empty() const { return _len == 0; }
	char lastChar() const { return (_len > 0) ? _str[_len - 1] : 0; }
	char operator[](int idx) const;

	// These make the buffer unique first, so that sharers keep the old text.
	void toLowercase();
	void toUppercase();
	void insertChar(char c, uint32 p);
	void deleteChar(uint32 p);
	void deleteLastChar();
	void clear();

	// Heap capacity for a needed length: ((len + 16 + 31) rounded down to a
	// multiple of 32) - 1, so the allocated block (capacity + 1 bytes) is a
	// multiple of 32 bytes with at least 15 spare characters.
	static uint32 computeCapacity(uint32 len);

	bool isStorageIntern() const { return _str == _storage; }

protected:
	// Makes room for newLen characters in a buffer this string may write.
	// A buffer that already fits and is not shared is kept as it is; a
	// shared one is always replaced. Without keepOld the new buffer holds
	// the empty string. Callers that write set _len themselves.
	void ensureCapacity(uint32 newLen, bool keepOld);
	void incRefCount() const;
	void decRefCount(int *oldRefCount);
	void initWithCStr(const char *str, uint32 len);

private:
	bool pointsIntoText(const char *p) const {
		return (uintptr_t)p >= (uintptr_t)_str && (uintptr_t)p <= (uintptr_t)(_str + _len);
	}

	uint32 _len;
	char *_str;
	union {
		char _storage[kInternalCapacity + 1];
		struct {
			// Null while the buffer has had a single owner.
			mutable int *_refCount;
			uint32 _capacity;
		} _extern;
	};
};

String operator+(const String &x, const String &y);
String operator+(const char *x, const String &y);
String operator+(const String &x, const char *y);

bool operator==(const char *x, const String &y);
bool operator!=(const char *x, const String &y);

// Trimming of plain writable character buffers.
char *ltrim(char *t);
char *rtrim(char *t);
char *trim(char *t);

// h = h * 31 + byte over the bytes up to the terminator, modulo 2^32.
uint hashString(const char *str);
uint hashStringLowercase(const char *str);

typedef Array<String> StringList;

// Strings hash by their bytes, letter case counting.
template<>
struct Hash<String> {
	uint operator()(const String &s) const { return hashString(s.c_str()); }
};

template<>
struct Hash<const char *> {
	uint operator()(const char *s) const { return hashString(s); }
};

} // End of namespace Common

#endif
