#include <gtest/gtest.h>

#include "common/stack.h"

using Common::FixedStack;
using Common::Stack;

TEST(Stack, FixedStackPushesAndPopsInOrder) {
	FixedStack<int, 3> s;
	s.push(1);
	s.push(2);
	EXPECT_EQ(s.top(), 2);
	EXPECT_EQ(s.pop(), 2);
	EXPECT_EQ(s.size(), 1);
	Stack<int> t;
	t.push(5);
	EXPECT_EQ(t.pop(), 5);
	EXPECT_TRUE(t.empty());
}
