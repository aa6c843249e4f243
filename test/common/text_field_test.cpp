#include <gtest/gtest.h>

#include <string.h>

#include <string>

#include "common/text_field.h"

namespace {

// The fixed name fields: zeros after the text, a text of the field's length
// without a terminator, a longer one cut; the terminated form keeps its
// last byte for the terminator.
TEST(TextField, CopiesIntoFixedFieldsPaddedWithZeros) {
	struct Case {
		const char *text;
		std::string field, terminated;
	};
	const Case cases[] = {
		{"", std::string(6, '\0'), std::string(6, '\0')},
		{"ab", std::string("ab\0\0\0\0", 6), std::string("ab\0\0\0\0", 6)},
		{"abcdef", "abcdef", std::string("abcde\0", 6)},
		{"abcdefgh", "abcdef", std::string("abcde\0", 6)},
	};
	for (const Case &c : cases) {
		char field[8];
		memset(field, 'x', sizeof(field));
		Common::copyToField(field, c.text, 6);
		EXPECT_EQ(c.field, std::string(field, 6)) << c.text;
		EXPECT_EQ(std::string("xx"), std::string(field + 6, 2)) << c.text << ": past the field";
		memset(field, 'x', sizeof(field));
		Common::copyTerminated(field, c.text, 6);
		EXPECT_EQ(c.terminated, std::string(field, 6)) << c.text;
		EXPECT_EQ(std::string("xx"), std::string(field + 6, 2)) << c.text << ": past the buffer";
	}
}

} // namespace
