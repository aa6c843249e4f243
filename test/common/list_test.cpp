#include <gtest/gtest.h>

#include "common/list.h"

using Common::List;

TEST(List, ErasingTheOnlyElementLeavesItEmpty) {
	List<int> l;
	l.push_back(7);
	List<int>::iterator next = l.erase(l.begin());
	EXPECT_TRUE(next == l.end());
	EXPECT_TRUE(l.empty());
	EXPECT_TRUE(l.begin() == l.end());
}
