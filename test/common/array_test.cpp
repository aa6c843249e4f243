/*
 * Pins down what Common::Array holds after each operation, and also its capacity and when its
 * storage moves. Small int arrays are built and read back through the two helpers, while string
 * lists cover elements that own memory, where a shallow copy or a missed construction would show.
 * Many expected numbers follow from the growth rule of 32 spare places, so a change to that rule
 * breaks tests throughout.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/array.h"
#include "common/str.h"

using Common::Array;
using Common::String;
using Common::StringList;

namespace {

std::vector<int> contents(const Array<int> &a) {
	return std::vector<int>(a.begin(), a.end());
}

// Pushes one value at a time, so a short list already has 33 places and a following insert does
// not reallocate.
Array<int> arrayOf(std::initializer_list<int> values) {
	Array<int> a;
	for (int v : values)
		a.push_back(v);
	return a;
}

} // namespace

TEST(Array, StartsEmptyWithoutStorage) {
	Array<int> a;
	EXPECT_TRUE(a.empty());
	EXPECT_EQ(a.size(), 0u);
	EXPECT_EQ(a.capacity(), 0u);
	EXPECT_TRUE(a.begin() == a.end());
}

TEST(Array, GrowsByThirtyTwoPlacesBeyondTheNeed) {
	struct Case {
		int pushes;
		uint capacity;
	};
	// A push that finds no room makes the capacity the needed size plus 32. The first push needs 1
	// and gets 33, the 34th gets 66, the 67th gets 99 and the 100th gets 132.
	const Case cases[] = {{1, 33}, {33, 33}, {34, 66}, {66, 66}, {67, 99}, {100, 132}};
	for (const Case &c : cases) {
		Array<int> a;
		for (int i = 0; i < c.pushes; ++i)
			a.push_back(i * 3);
		EXPECT_EQ(a.capacity(), c.capacity) << c.pushes << " pushes";
		ASSERT_EQ(a.size(), (uint)c.pushes);
		for (int i = 0; i < c.pushes; ++i)
			ASSERT_EQ(a[i], i * 3);
	}
}

TEST(Array, GrowingOnceFor33Pushes) {
	// The storage moves only when the capacity is exceeded.
	Array<int> a;
	a.push_back(0);
	const int *storage = a.begin();
	for (int i = 1; i < 33; ++i)
		a.push_back(i);
	EXPECT_EQ(a.begin(), storage);
	a.push_back(33);
	EXPECT_EQ(a.capacity(), 66u);
	EXPECT_EQ(a[33], 33);
}

TEST(Array, InsertsAtAnyPlace) {
	struct Case {
		int idx;
		std::vector<int> expected;
	};
	// Index 3 equals the size, which is allowed and appends.
	const Case cases[] = {
		{0, {9, 1, 2, 3}},
		{1, {1, 9, 2, 3}},
		{3, {1, 2, 3, 9}},
	};
	for (const Case &c : cases) {
		Array<int> a = arrayOf({1, 2, 3});
		a.insert_at(c.idx, 9);
		EXPECT_EQ(contents(a), c.expected) << "at " << c.idx;
	}
	// Into an empty array, and across a reallocation.
	Array<int> a;
	// The 5 goes in first and is moved up by each of the 40 inserts, ending at index 40. The last
	// value inserted, 39, is in front. The storage runs out on the way, when the 34th element
	// comes in.
	a.insert_at(0, 5);
	for (int i = 0; i < 40; ++i)
		a.insert_at(0, i);
	EXPECT_EQ(a.size(), 41u);
	EXPECT_EQ(a[0], 39);
	EXPECT_EQ(a[39], 0);
	EXPECT_EQ(a[40], 5);
}

TEST(Array, RemovesAndReturnsElements) {
	Array<int> a = arrayOf({1, 2, 3, 4});
	EXPECT_EQ(a.remove_at(1), 2);
	EXPECT_EQ(contents(a), (std::vector<int>{1, 3, 4}));
	EXPECT_EQ(a.remove_at(a.size() - 1), 4);
	EXPECT_EQ(a.remove_at(0), 1);
	EXPECT_EQ(contents(a), (std::vector<int>{3}));
	EXPECT_EQ(a.front(), 3);
	EXPECT_EQ(a.back(), 3);
}

TEST(Array, PushesItsOwnElementWhileGrowing) {
	StringList list;
	for (int i = 0; i < 33; ++i)
		list.push_back(String(("element number " + std::to_string(i) + " with a long text").c_str()));
	// The storage must be exactly full here, or the next push would not reallocate and the case
	// would go untested.
	ASSERT_EQ(list.capacity(), 33u);
	// The argument lives in the storage that the push replaces.
	list.push_back(list[0]);
	// This time nothing reallocates, as 34 elements sit in 66 places. The argument refers to place
	// 33, which the shift overwrites with element 32, so the value has to be taken before the
	// elements move.
	list.insert_at(0, list[33]);
	EXPECT_STREQ(list[34].c_str(), "element number 0 with a long text");
	EXPECT_STREQ(list[0].c_str(), "element number 0 with a long text");
}

TEST(Array, CopiesAreDeepWithThirtyTwoSparePlaces) {
	StringList source;
	source.push_back("alpha");
	source.push_back("a string long enough to be kept on the heap");
	StringList copy(source);
	EXPECT_EQ(copy.size(), 2u);
	// A copy gets its size plus 32 places, here 2 + 32, whereas the source built by pushes has 33.
	EXPECT_EQ(copy.capacity(), 34u);
	EXPECT_TRUE(copy == source);

	// One element is replaced and one is changed in place; either would show in the source if the
	// two lists shared elements or characters.
	copy[0] = "changed";
	copy[1] += "!";
	copy.push_back("third");
	EXPECT_STREQ(source[0].c_str(), "alpha");
	EXPECT_STREQ(source[1].c_str(), "a string long enough to be kept on the heap");
	EXPECT_EQ(source.size(), 2u);
	EXPECT_TRUE(copy != source);

	StringList assigned;
	assigned.push_back("old");
	assigned = source;
	EXPECT_EQ(assigned.size(), 2u);
	EXPECT_EQ(assigned.capacity(), 34u);
	EXPECT_STREQ(assigned[0].c_str(), "alpha");

	const StringList &self = assigned;
	// An assignment that released its old storage before copying would lose the elements here.
	assigned = self;
	EXPECT_EQ(assigned.size(), 2u);
	EXPECT_STREQ(assigned[1].c_str(), "a string long enough to be kept on the heap");
}

TEST(Array, ClearReleasesTheStorage) {
	StringList list;
	for (int i = 0; i < 50; ++i)
		list.push_back("a string long enough to be kept on the heap, again");
	list.clear();
	EXPECT_TRUE(list.empty());
	EXPECT_EQ(list.capacity(), 0u);
	list.push_back("again");
	// The 50 pushes had left 66 places; 33 shows that growth starts over from nothing.
	EXPECT_EQ(list.capacity(), 33u);
	EXPECT_STREQ(list[0].c_str(), "again");
}

TEST(Array, ResizeFillsNewPlacesWithDefaultValues) {
	struct Case {
		const char *what;
		std::vector<int> start;
		uint shrinkTo, growTo;
		std::vector<int> expected;
	};
	// Each case resizes twice, first to shrinkTo and then to growTo. In the shrunk case places 1
	// and 2 once held 2 and 3 and must now read 0.
	const Case cases[] = {
		{"from empty", {}, 0, 4, {0, 0, 0, 0}},
		{"grown in place", {7, 8}, 2, 5, {7, 8, 0, 0, 0}},
		{"shrunk, then grown over the old places", {1, 2, 3, 4}, 1, 3, {1, 0, 0}},
		{"grown past the storage", {5, 6, 7}, 3, 40, {}},
		{"to nothing", {1, 2}, 0, 0, {}},
	};
	for (const Case &c : cases) {
		Array<int> a;
		for (int v : c.start)
			a.push_back(v);
		a.resize(c.shrinkTo);
		a.resize(c.growTo);
		ASSERT_EQ(a.size(), c.growTo) << c.what;
		std::vector<int> expected = c.expected;
		// An empty expectation with a nonzero growTo stands for the start values padded with
		// zeros, which spares the table a row of 40 numbers.
		if (expected.empty() && c.growTo) {
			expected = c.start;
			expected.resize(c.growTo, 0);
		}
		EXPECT_EQ(contents(a), expected) << c.what;
	}
}

TEST(Array, ShrinkingLetsGoOfTheElementsButKeepsTheStorage) {
	StringList list;
	for (int i = 0; i < 3; ++i)
		list.push_back("a string long enough to be kept on the heap, once more");
	const String *storage = list.begin();
	list.resize(1);
	EXPECT_EQ(list.size(), 1u);
	EXPECT_EQ(list.capacity(), 33u);
	list.resize(3);
	// Three elements fit in the 33 places kept, so the storage stays put and the two regained
	// strings are new, empty ones.
	EXPECT_EQ(list.begin(), storage);
	EXPECT_STREQ(list[0].c_str(), "a string long enough to be kept on the heap, once more");
	EXPECT_TRUE(list[1].empty());
	EXPECT_TRUE(list[2].empty());
}

TEST(Array, AppendingPiecesDoublesTheStorageAndKeepsTheOrder) {
	Common::Array<int> a;
	const int piece[5] = { 1, 2, 3, 4, 5 };
	a.appendGrowing(piece, 5);
	EXPECT_EQ(a.size(), 5u);
	EXPECT_EQ(a.capacity(), 5u) << "an empty array takes what the piece needs";
	a.appendGrowing(piece, 1);
	EXPECT_EQ(a.capacity(), 10u);
	a.appendGrowing(piece, 0);
	EXPECT_EQ(a.size(), 6u);
	// A piece larger than the doubled storage gets what it needs.
	int big[40];
	for (int i = 0; i < 40; ++i)
		big[i] = 100 + i;
	// 46 elements are needed and doubling 10 gives only 20, so the capacity becomes exactly 46.
	a.appendGrowing(big, 40);
	EXPECT_EQ(a.capacity(), 46u);
	// Byte by byte, 10000 elements reallocate some 10 times, not 300.
	Common::Array<byte> bytes;
	int moves = 0;
	const byte *storage = nullptr;
	for (int i = 0; i < 10000; ++i) {
		const byte b = (byte)i;
		bytes.appendGrowing(&b, 1);
		if (bytes.begin() != storage)
			moves++;
		storage = bytes.begin();
	}
	// Doubling from 1 reaches 16384 places in 15 allocations, the first of which counts as a move
	// because storage starts out null.
	EXPECT_LE(moves, 15);
	for (int i = 0; i < 10000; ++i)
		ASSERT_EQ(bytes[i], (byte)i) << i;
	// Index 5 is the lone 1 of the second append; 6 and 45 are the first and last elements of the
	// big piece.
	const int expected[] = { 1, 2, 3, 4, 5, 1, 100, 139 };
	const int at[] = { 0, 1, 2, 3, 4, 5, 6, 45 };
	for (int i = 0; i < 8; ++i)
		EXPECT_EQ(a[at[i]], expected[i]) << at[i];
}

TEST(Array, RangeFunctions) {
	int src[] = {1, 2, 3, 4, 5};
	int dst[5] = {0, 0, 0, 0, 0};
	EXPECT_EQ(Common::copy(src, src + 3, dst), dst + 3);
	EXPECT_EQ(std::vector<int>(dst, dst + 5), (std::vector<int>{1, 2, 3, 0, 0}));

	// Overlapping, shifted up by one: must run last to first.
	EXPECT_EQ(Common::copy_backward(src, src + 4, src + 5), src + 1);
	// Place 0 is not written and keeps its 1. Copying first to last would have spread that 1 over
	// all five places.
	EXPECT_EQ(std::vector<int>(src, src + 5), (std::vector<int>{1, 1, 2, 3, 4}));

	StringList order;
	order.push_back("zivezez");
	order.push_back("game1");
	order.push_back("game2");
	EXPECT_EQ(Common::find(order.begin(), order.end(), String("game1")), order.begin() + 1);
	EXPECT_EQ(Common::find(order.begin(), order.end(), String("nope")), order.end());
}

TEST(ArrayDeathTest, OutOfRangeIsFatal) {
	struct Case {
		const char *name;
		void (*misuse)();
		const char *message;
	};
	// Each message is a pattern looked for in the error output of the dying process, so rewording
	// an assertion in the array breaks its row. Insert allows an index equal to the size, hence
	// its "<=" where the others have "<".
	const Case cases[] = {
		{"index at size", [] { Array<int> a = arrayOf({1}); (void)a[1]; }, "idx >= 0 && idx < _size"},
		{"negative index", [] { Array<int> a = arrayOf({1}); (void)a[-1]; }, "idx >= 0 && idx < _size"},
		{"index into empty", [] { const Array<int> a; (void)a[0]; }, "idx >= 0 && idx < _size"},
		{"insert past size", [] { Array<int> a = arrayOf({1}); a.insert_at(2, 0); }, "idx >= 0 && idx <= _size"},
		{"insert before 0", [] { Array<int> a; a.insert_at(-1, 0); }, "idx >= 0 && idx <= _size"},
		{"remove at size", [] { Array<int> a = arrayOf({1}); a.remove_at(1); }, "idx >= 0 && idx < _size"},
		{"back of empty", [] { Array<int> a; (void)a.back(); }, "_size > 0"},
	};
	for (const Case &c : cases)
		EXPECT_DEATH(c.misuse(), c.message) << c.name;
}
