/*
 * Checks the fixed-capacity FixedStack and the growing Stack: order of removal, access by index
 * from the bottom, and reuse after clear. Misuse has to end the process with a message naming the
 * broken condition.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/stack.h"
#include "common/str.h"

using Common::FixedStack;
using Common::Stack;
using Common::String;

TEST(Stack, FixedStackIsLastInFirstOut) {
	FixedStack<int, 3> s;
	EXPECT_TRUE(s.empty());
	s.push(1);
	s.push(2);
	s.push(3);
	EXPECT_EQ(s.size(), 3);
	EXPECT_EQ(s.top(), 3);
	EXPECT_EQ(s[0], 1);
	EXPECT_EQ(s.pop(), 3);
	EXPECT_EQ(s.pop(), 2);
	EXPECT_EQ(s.top(), 1);
	// top returns a reference; with one element left it is also index 0.
	s.top() = 5;
	EXPECT_EQ(s[0], 5);
	s.clear();
	EXPECT_TRUE(s.empty());
	EXPECT_EQ(s.size(), 0);
	// After clear the places are free again.
	s.push(7);
	s.push(8);
	s.push(9);
	EXPECT_EQ(s.top(), 9);
}

TEST(Stack, GrowingStackHoldsStrings) {
	// Strings show whether elements survive growth intact, which plain ints would test less
	// strictly.
	Stack<String> s;
	for (int i = 0; i < 40; ++i)
		s.push(String(("a pushed string long enough for the heap " + std::to_string(i)).c_str()));
	EXPECT_EQ(s.size(), 40);
	EXPECT_STREQ(s.top().c_str(), "a pushed string long enough for the heap 39");
	EXPECT_STREQ(s[0].c_str(), "a pushed string long enough for the heap 0");
	for (int i = 39; i >= 0; --i)
		EXPECT_STREQ(s.pop().c_str(), ("a pushed string long enough for the heap " + std::to_string(i)).c_str());
	EXPECT_TRUE(s.empty());
}

TEST(StackDeathTest, MisuseIsFatal) {
	struct Case {
		const char *name;
		void (*misuse)();
		const char *message;
	};
	// The index is checked against the capacity, not the size: with room for 2, index 2 is the
	// first one refused above the range.
	const Case cases[] = {
		{"push onto full", [] { FixedStack<int, 2> s; s.push(1); s.push(2); s.push(3); }, "_size < MAX_SIZE"},
		{"pop empty", [] { FixedStack<int, 2> s; s.pop(); }, "_size > 0"},
		{"top of empty", [] { FixedStack<int, 2> s; (void)s.top(); }, "_size > 0"},
		{"index at capacity", [] { FixedStack<int, 2> s; (void)s[2]; }, "0 <= i && i < MAX_SIZE"},
		{"negative index", [] { FixedStack<int, 2> s; (void)s[-1]; }, "0 <= i && i < MAX_SIZE"},
		{"pop empty growing stack", [] { Stack<int> s; s.pop(); }, "empty"},
	};
	for (const Case &c : cases)
		EXPECT_DEATH(c.misuse(), c.message) << c.name;
}
