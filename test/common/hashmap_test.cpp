#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/str.h"

using Common::HashMap;
using Common::String;
using Common::StringMap;

namespace {

// The key is its own hash: slots are key modulo the table size, so a test
// can lay out probe chains by hand.
struct IdentityHash {
	uint operator()(uint key) const { return key; }
};

typedef HashMap<uint, int, IdentityHash> SlotMap;

// Few distinct hash values: long probe chains that wrap around the table.
struct ClusteringHash {
	uint operator()(uint key) const { return (key % 5) * 11 + 40; }
};

typedef HashMap<uint, int, ClusteringHash> ClusterMap;

String keyName(uint i) {
	return String(("key" + std::to_string(i)).c_str());
}

std::vector<uint> keysInIterationOrder(const SlotMap &map) {
	std::vector<uint> keys;
	for (SlotMap::const_iterator it = map.begin(); it != map.end(); ++it)
		keys.push_back(it->_key);
	return keys;
}

} // namespace

TEST(HashMap, TableSizesComeFromThePrimeTable) {
	struct Case {
		uint arg;
		uint next;
	};
	const Case cases[] = {
		{0, 53}, {52, 53}, {53, 97}, {96, 97}, {97, 193}, {193, 389}, {389, 769},
		{1610612741u, 3221225473u}, {3221225473u, 4294967291u}, {4294967290u, 4294967291u},
	};
	for (const Case &c : cases)
		EXPECT_EQ(Common::nextHashTableSize(c.arg), c.next) << c.arg;
}

TEST(HashMapDeathTest, NoTableSizeBeyondTheLastPrime) {
	EXPECT_DEATH(Common::nextHashTableSize(4294967291u), "nextHashTableSize");
}

TEST(HashMap, GrowsThroughThePrimeTableAtThreeQuartersFull) {
	struct Case {
		uint keys;
		uint tableSize;
	};
	// Limits: 53 * 75 / 100 = 39, 97 -> 72, 193 -> 144, 389 -> 291.
	const Case cases[] = {
		{0, 53}, {39, 53}, {40, 97}, {72, 97}, {73, 193}, {144, 193}, {145, 389}, {291, 389}, {292, 769},
	};
	for (const Case &c : cases) {
		// String keys, so that growth rehashes real hash values.
		HashMap<String, int> map;
		for (uint i = 0; i < c.keys; ++i)
			map[keyName(i)] = (int)i;
		EXPECT_EQ(map.tableSize(), c.tableSize) << c.keys << " keys";
		EXPECT_EQ(map.size(), c.keys);
		for (uint i = 0; i < c.keys; ++i) {
			ASSERT_TRUE(map.contains(keyName(i))) << i << " of " << c.keys;
			ASSERT_EQ(map.getVal(keyName(i)), (int)i);
		}
	}
}

TEST(HashMap, ProbesLinearlyAndIteratesInSlotOrder) {
	SlotMap map;
	// 0, 53 and 106 all start at slot 0; 52 and 105 start at the last slot,
	// so 105 wraps to the front behind the chain of 0.
	const uint keys[] = {106, 52, 0, 5, 53, 105};
	for (uint k : keys)
		map[k] = (int)k + 1000;
	EXPECT_EQ(keysInIterationOrder(map), (std::vector<uint>{106, 0, 53, 105, 5, 52}));
	for (uint k : keys)
		EXPECT_EQ(map.getVal(k), (int)k + 1000) << k;
}

TEST(HashMap, ErasingKeepsTheRestOfEveryProbeChainReachable) {
	struct Case {
		std::vector<uint> inserted; // in this order
		uint erased;
		std::vector<uint> order;    // iteration order afterwards
	};
	const Case cases[] = {
		// Middle of a chain: 106 moves up into the hole.
		{{0, 53, 106}, 53, {0, 106}},
		// Head of a chain.
		{{0, 53, 106}, 0, {53, 106}},
		// A chain member whose home lies behind the hole stays put: 1 is at
		// home in slot 1 and 54 moved on to slot 3, behind 53 in slot 2.
		{{0, 1, 53, 54}, 0, {53, 1, 54}},
		// Chain wrapping past the last slot: 105 and 158 move back.
		{{52, 105, 158}, 52, {158, 105}},
		{{52, 105, 158}, 105, {158, 52}},
		// A key at home right after a wrapped chain stays at home.
		{{52, 105, 2}, 52, {2, 105}},
		// Missing key: nothing changes.
		{{0, 53}, 106, {0, 53}},
	};
	for (const Case &c : cases) {
		SlotMap map;
		for (uint k : c.inserted)
			map[k] = (int)k;
		bool present = map.contains(c.erased);
		map.erase(c.erased);
		EXPECT_FALSE(map.contains(c.erased));
		EXPECT_EQ(map.size(), c.inserted.size() - (present ? 1 : 0));
		EXPECT_EQ(keysInIterationOrder(map), c.order) << "erasing " << c.erased;
		for (uint k : c.inserted) {
			if (k != c.erased) {
				EXPECT_TRUE(map.contains(k)) << k << " after erasing " << c.erased;
				EXPECT_EQ(map.getVal(k), (int)k);
			}
		}
	}
}

TEST(HashMap, MatchesAStandardMapUnderHeavyCollisions) {
	// Five hash values for hundreds of keys: every operation runs through
	// long chains that wrap, and the table grows on the way.
	ClusterMap map;
	std::map<uint, int> model;
	uint32 seed = 99;
	auto next = [&seed](uint32 range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % range;
	};
	for (int step = 0; step < 4000; ++step) {
		uint key = next(300);
		if (next(3) == 0) {
			map.erase(key);
			model.erase(key);
		} else {
			map[key] = step;
			model[key] = step;
		}
		ASSERT_EQ(map.size(), model.size()) << "step " << step;
		if (step % 100 == 0) {
			for (uint k = 0; k < 300; ++k) {
				ASSERT_EQ(map.contains(k), model.count(k) == 1) << k << " at step " << step;
				if (model.count(k)) {
					ASSERT_EQ(map.getVal(k), model[k]);
				}
			}
		}
	}
	std::set<uint> seen;
	for (ClusterMap::iterator it = map.begin(); it != map.end(); ++it)
		EXPECT_TRUE(seen.insert(it->_key).second) << "visited twice: " << it->_key;
	EXPECT_EQ(seen.size(), model.size());
}

TEST(HashMap, ErasingEverythingKeepsTheTableUntilAShrinkingClear) {
	SlotMap map;
	for (uint k = 0; k < 100; ++k)
		map[k] = 1;
	EXPECT_EQ(map.tableSize(), 193u);
	for (uint k = 0; k < 100; ++k) {
		map.erase(k);
		EXPECT_EQ(map.size(), 99 - k);
	}
	EXPECT_TRUE(map.empty());
	EXPECT_TRUE(map.begin() == map.end());
	EXPECT_EQ(map.tableSize(), 193u);

	map[7] = 7;
	map.clear();
	EXPECT_TRUE(map.empty());
	EXPECT_FALSE(map.contains(7));
	EXPECT_EQ(map.tableSize(), 193u);

	map[7] = 7;
	map.clear(true);
	EXPECT_TRUE(map.empty());
	EXPECT_EQ(map.tableSize(), 53u);
	map[8] = 8;
	EXPECT_EQ(map.getVal(8), 8);

	// Shrinking a table that never grew changes nothing.
	SlotMap small;
	small.clear(true);
	EXPECT_EQ(small.tableSize(), 53u);
}

TEST(HashMap, StringMapKeysIgnoreCase) {
	StringMap map;
	map["Path"] = "/games";
	EXPECT_TRUE(map.contains("path"));
	EXPECT_EQ(map["PATH"], String("/games"));
	map.setVal("pAtH", "/other");
	EXPECT_EQ(map.size(), 1u);
	EXPECT_EQ(map.getVal("path"), String("/other"));
	// The key keeps the spelling it was first inserted with.
	StringMap::const_iterator it = map.begin();
	ASSERT_TRUE(it != map.end());
	EXPECT_STREQ(it->_key.c_str(), "Path");
	++it;
	EXPECT_TRUE(it == map.end());
}

TEST(HashMap, StringKeysCompareExactlyByDefault) {
	HashMap<String, int> exact;
	HashMap<String, int, Common::CaseSensitiveString_Hash, Common::CaseSensitiveString_EqualTo> explicitExact;
	HashMap<String, int, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo> folded;
	const char *names[] = {"Path", "path", "PATH", "other"};
	for (const char *n : names) {
		exact[n]++;
		explicitExact[n]++;
		folded[n]++;
	}
	EXPECT_EQ(exact.size(), 4u);
	EXPECT_EQ(explicitExact.size(), 4u);
	EXPECT_EQ(folded.size(), 2u);
	EXPECT_EQ(folded.getVal("PaTh"), 3);
	EXPECT_EQ(exact.getVal("PaTh"), 0);
	EXPECT_EQ(Common::IgnoreCase_Hash()(String("Abc")), 96354u);
	EXPECT_EQ(Common::CaseSensitiveString_Hash()(String("Abc")), 65602u);
}

TEST(HashMap, StringMapIteratesInSlotOrderOfTheLowercaseHash) {
	// The configuration writer's key order: ascending slot of
	// hashStringLowercase(key) modulo 53, here with no two keys colliding.
	const char *keys[] = {"path", "gameid", "Language", "music_volume", "subtitles"};
	StringMap map;
	std::vector<std::pair<uint, std::string>> expected;
	for (const char *k : keys) {
		map[k] = "x";
		expected.push_back({Common::hashStringLowercase(k) % 53, k});
	}
	std::sort(expected.begin(), expected.end());
	for (size_t i = 1; i < expected.size(); ++i)
		ASSERT_NE(expected[i - 1].first, expected[i].first) << "fixture keys collide";
	std::vector<std::string> order;
	for (StringMap::iterator it = map.begin(); it != map.end(); ++it)
		order.push_back(it->_key.c_str());
	ASSERT_EQ(order.size(), expected.size());
	for (size_t i = 0; i < order.size(); ++i)
		EXPECT_EQ(order[i], expected[i].second);
}

TEST(HashMap, ReadOnlyLookupsNeverInsert) {
	StringMap map;
	const StringMap &view = map;
	EXPECT_TRUE(view["missing"].empty());
	EXPECT_TRUE(map.getVal("missing").empty());
	EXPECT_FALSE(map.contains("missing"));
	EXPECT_EQ(map.size(), 0u);
	EXPECT_TRUE(map.find("missing") == map.end());

	// The writable operator inserts an empty value.
	EXPECT_TRUE(map["missing"].empty());
	EXPECT_TRUE(map.contains("missing"));
	EXPECT_EQ(map.size(), 1u);
	EXPECT_TRUE(map.find("MISSING") != map.end());

	HashMap<String, int> numbers;
	EXPECT_EQ(numbers.getVal("n"), 0);
	EXPECT_EQ(numbers["n"], 0);
	HashMap<String, int *> pointers;
	EXPECT_EQ(pointers["p"], nullptr);
}

TEST(HashMap, ValuesStayInPlaceWhileTheTableGrows) {
	HashMap<String, String> map;
	String &first = map["first"];
	first = "value";
	for (uint i = 0; i < 500; ++i)
		map[keyName(i)] = "x";
	EXPECT_GT(map.tableSize(), 53u);
	// The reference still names the stored value.
	EXPECT_EQ(&first, &map["first"]);
	EXPECT_STREQ(first.c_str(), "value");
}

TEST(HashMap, CopiesAreDeepAndKeepTheSlotOrder) {
	SlotMap source;
	const uint keys[] = {106, 52, 0, 5, 53, 105};
	for (uint k : keys)
		source[k] = (int)k;
	for (uint k = 200; k < 260; ++k)
		source[k] = (int)k;

	SlotMap copy(source);
	EXPECT_EQ(copy.size(), source.size());
	EXPECT_EQ(copy.tableSize(), source.tableSize());
	EXPECT_EQ(keysInIterationOrder(copy), keysInIterationOrder(source));

	copy[0] = -1;
	copy.erase(5);
	EXPECT_EQ(source.getVal(0), 0);
	EXPECT_TRUE(source.contains(5));

	SlotMap assigned;
	assigned[999] = 1;
	assigned = source;
	EXPECT_FALSE(assigned.contains(999));
	EXPECT_EQ(keysInIterationOrder(assigned), keysInIterationOrder(source));

	const SlotMap &self = assigned;
	assigned = self;
	EXPECT_EQ(assigned.size(), source.size());

	// String values share their buffers between the copies but stay apart
	// when one is changed.
	StringMap names;
	names["long"] = "a value long enough to live on the heap, not inline";
	StringMap other(names);
	other["long"] += "!";
	EXPECT_STREQ(names["long"].c_str(), "a value long enough to live on the heap, not inline");
}

TEST(HashMap, ErasesWhileIterating) {
	struct Case {
		const char *name;
		std::vector<uint> keys;
		bool (*doomed)(uint key);
	};
	const Case cases[] = {
		{"every other key, no collisions", {1, 2, 3, 4, 5, 6, 7, 8}, [](uint k) { return k % 2 == 0; }},
		// The chain of slot 0: erasing 0 pulls 53 and 106 back into slots
		// the iterator has not passed yet.
		{"a chain's head", {0, 53, 106, 7}, [](uint k) { return k == 0; }},
		{"a whole chain", {0, 53, 106, 159, 7}, [](uint k) { return k % 53 == 0; }},
		// A chain wrapping past the last slot: erasing 52 near the end
		// moves keys from the front, which the iterator has passed.
		{"a wrapped chain", {52, 105, 158, 1}, [](uint k) { return k % 53 == 52 || k == 1; }},
		{"everything", {0, 53, 52, 105, 9, 10}, [](uint) { return true; }},
		{"nothing", {0, 53, 52, 105}, [](uint) { return false; }},
	};
	for (const Case &c : cases) {
		SlotMap map;
		for (uint k : c.keys)
			map[k] = (int)k;
		std::set<uint> visited;
		for (SlotMap::iterator it = map.begin(); it != map.end();) {
			visited.insert(it->_key);
			if (c.doomed(it->_key))
				it = map.erase(it);
			else
				++it;
		}
		size_t kept = 0;
		for (uint k : c.keys) {
			EXPECT_TRUE(visited.count(k)) << c.name << ": never visited " << k;
			EXPECT_EQ(map.contains(k), !c.doomed(k)) << c.name << ": key " << k;
			if (!c.doomed(k))
				++kept;
		}
		EXPECT_EQ(map.size(), kept) << c.name;
	}
}

TEST(HashMap, ErasesWhileIteratingThroughClusters) {
	// Many keys in few chains: whatever moves during erasing, every key is
	// visited and the predicate's keys are gone.
	ClusterMap map;
	for (uint k = 0; k < 120; ++k)
		map[k] = (int)k;
	std::set<uint> visited;
	for (ClusterMap::iterator it = map.begin(); it != map.end();) {
		visited.insert(it->_key);
		if (it->_key % 3 == 0)
			it = map.erase(it);
		else
			++it;
	}
	EXPECT_EQ(visited.size(), 120u);
	EXPECT_EQ(map.size(), 80u);
	for (uint k = 0; k < 120; ++k)
		EXPECT_EQ(map.contains(k), k % 3 != 0) << k;
}

TEST(HashMapDeathTest, DereferencingEndIsFatal) {
	SlotMap map;
	EXPECT_DEATH((void)map.end()->_key, "node != 0");
	map[1] = 1;
	EXPECT_DEATH((void)(*map.end())._value, "node != 0");
}
