#include <gtest/gtest.h>

#include "common/array.h"
#include "common/str.h"

using Common::Array;
using Common::String;

TEST(Array, GrowsByThirtyTwoPlaces) {
	Array<int> a;
	EXPECT_EQ(a.capacity(), 0u);
	for (int i = 0; i < 33; ++i)
		a.push_back(i);
	EXPECT_EQ(a.capacity(), 33u);
	a.push_back(33);
	EXPECT_EQ(a.capacity(), 66u);
	for (int i = 0; i < 34; ++i)
		EXPECT_EQ(a[i], i);
}
