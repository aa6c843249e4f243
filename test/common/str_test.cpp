#include <gtest/gtest.h>

#include <string>

#include "common/str.h"

using Common::String;

namespace {

// True when the characters live inside the String object itself.
bool isInline(const String &s) {
	const char *begin = reinterpret_cast<const char *>(&s);
	return s.c_str() >= begin && s.c_str() < begin + sizeof(String);
}

std::string repeat(char c, size_t n) {
	return std::string(n, c);
}

} // namespace

TEST(String, ConstructsFromTextAndLength) {
	struct Case {
		const char *text;
		uint32 len;
		const char *expected;
	};
	const Case cases[] = {
		{"abc", 2, "ab"},
		{"abc", 0, "abc"},
		{"abc", 3, "abc"},
		{nullptr, 0, ""},
		{"", 0, ""},
	};
	for (const Case &c : cases) {
		String s(c.text, c.len);
		EXPECT_STREQ(s.c_str(), c.expected) << (c.text ? c.text : "(null)") << " len " << c.len;
		EXPECT_EQ(s.size(), strlen(c.expected));
		EXPECT_TRUE(isInline(s));
	}
}
