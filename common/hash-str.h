#ifndef COMMON_HASH_STR_H
#define COMMON_HASH_STR_H

// Hash and equality function objects for String keys, and the String to
// String map of configuration domains, descriptors and the command line.

#include "common/hashmap.h"
#include "common/str.h"

namespace Common {

// Letter case counts.
struct CaseSensitiveString_EqualTo {
	bool operator()(const String &x, const String &y) const { return x.equals(y); }
};

struct CaseSensitiveString_Hash {
	uint operator()(const String &x) const { return hashString(x.c_str()); }
};

// Letter case does not count: Path and path are one key.
struct IgnoreCase_EqualTo {
	bool operator()(const String &x, const String &y) const { return x.equalsIgnoreCase(y); }
};

struct IgnoreCase_Hash {
	uint operator()(const String &x) const { return hashStringLowercase(x.c_str()); }
};

typedef HashMap<String, String, IgnoreCase_Hash, IgnoreCase_EqualTo> StringMap;

} // End of namespace Common

#endif
