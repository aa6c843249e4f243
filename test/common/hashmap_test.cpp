#include <gtest/gtest.h>

#include <string>

#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/str.h"

using Common::HashMap;
using Common::String;
using Common::StringMap;

TEST(HashMap, StringMapKeysIgnoreCase) {
	StringMap map;
	map["Path"] = "/games";
	EXPECT_TRUE(map.contains("path"));
	EXPECT_EQ(map["PATH"], String("/games"));
	EXPECT_EQ(map.size(), 1u);
	StringMap::const_iterator it = map.begin();
	ASSERT_TRUE(it != map.end());
	EXPECT_STREQ(it->_key.c_str(), "Path");
}
