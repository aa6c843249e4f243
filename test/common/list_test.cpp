/*
 * Checks Common::List by building short lists, changing them and reading them back. Two helpers
 * copy a list into a vector, one walking up from begin and one walking down from end, so a change
 * that repairs the links in just one direction shows up as a mismatch. Misuse comes last, in child
 * processes that have to die with the expected message.
 */
#include <gtest/gtest.h>

#include <vector>

#include "common/list.h"
#include "common/str.h"

using Common::List;
using Common::String;

namespace {

std::vector<int> forwards(const List<int> &l) {
	std::vector<int> v;
	for (List<int>::const_iterator it = l.begin(); it != l.end(); ++it)
		v.push_back(*it);
	return v;
}

// Steps down before each read, because end holds no value, and stops once the element at begin has
// been read. For an empty list end equals begin, so the result is empty.
std::vector<int> backwards(const List<int> &l) {
	std::vector<int> v;
	List<int>::const_iterator it = l.end();
	while (it != l.begin()) {
		--it;
		v.push_back(*it);
	}
	return v;
}

List<int> listOf(std::initializer_list<int> values) {
	List<int> l;
	for (int v : values)
		l.push_back(v);
	return l;
}

} // namespace

TEST(List, KeepsOrderBothWays) {
	List<int> l = listOf({1, 2, 3});
	EXPECT_EQ(forwards(l), (std::vector<int>{1, 2, 3}));
	EXPECT_EQ(backwards(l), (std::vector<int>{3, 2, 1}));
	EXPECT_EQ(l.size(), 3u);
	EXPECT_EQ(l.front(), 1);
	EXPECT_EQ(l.back(), 3);

	List<int> empty;
	EXPECT_TRUE(empty.empty());
	EXPECT_TRUE(empty.begin() == empty.end());
	EXPECT_EQ(empty.size(), 0u);
}

TEST(List, InsertsBeforeAPosition) {
	struct Case {
		int stepsFromBegin;
		std::vector<int> expected;
	};
	const Case cases[] = {
		{0, {9, 1, 2, 3}},
		{1, {1, 9, 2, 3}},
		{3, {1, 2, 3, 9}}, // before end: appends
	};
	for (const Case &c : cases) {
		List<int> l = listOf({1, 2, 3});
		List<int>::iterator pos = l.begin();
		for (int i = 0; i < c.stepsFromBegin; ++i)
			++pos;
		// The new element goes in front of pos, and the returned iterator stands on it. One step
		// from begin in 1, 2, 3 is the 2, so the 9 lands between 1 and 2.
		List<int>::iterator inserted = l.insert(pos, 9);
		EXPECT_EQ(*inserted, 9);
		EXPECT_EQ(forwards(l), c.expected) << c.stepsFromBegin;
		EXPECT_EQ(backwards(l), std::vector<int>(c.expected.rbegin(), c.expected.rend()));
	}
	List<int> l;
	l.push_front(2);
	l.push_front(1);
	EXPECT_EQ(forwards(l), (std::vector<int>{1, 2}));
}

TEST(List, ErasesAndReturnsTheFollowingElement) {
	struct Case {
		int stepsFromBegin;
		std::vector<int> expected;
		bool nextIsEnd;
		// Compared only when nextIsEnd is false; the 0 in the last row is a filler, since end must
		// not be dereferenced.
		int next;
	};
	const Case cases[] = {
		{0, {2, 3}, false, 2},
		{1, {1, 3}, false, 3},
		{2, {1, 2}, true, 0},
	};
	for (const Case &c : cases) {
		List<int> l = listOf({1, 2, 3});
		List<int>::iterator pos = l.begin();
		for (int i = 0; i < c.stepsFromBegin; ++i)
			++pos;
		// pos is dead after this call, so the returned iterator is the way to go on from here.
		List<int>::iterator next = l.erase(pos);
		EXPECT_EQ(forwards(l), c.expected);
		EXPECT_EQ(backwards(l), std::vector<int>(c.expected.rbegin(), c.expected.rend()));
		EXPECT_EQ(next == l.end(), c.nextIsEnd);
		if (!c.nextIsEnd) {
			EXPECT_EQ(*next, c.next);
		}
	}
}

TEST(List, ErasingTheOnlyElementRelinksTheSentinel) {
	List<int> l;
	l.push_back(7);
	List<int>::iterator next = l.erase(l.begin());
	EXPECT_TRUE(next == l.end());
	EXPECT_TRUE(l.empty());
	EXPECT_TRUE(l.begin() == l.end());
	// Stepping from end in either direction stays on the sentinel.
	List<int>::iterator it = l.end();
	// This holds only if erase linked the sentinel back to itself; a link left on the removed node
	// would lead there instead.
	++it;
	EXPECT_TRUE(it == l.end());
	--it;
	EXPECT_TRUE(it == l.end());
	l.push_back(8);
	EXPECT_EQ(forwards(l), (std::vector<int>{8}));
}

TEST(List, ErasesWhileIterating) {
	List<int> l = listOf({1, 2, 3, 4, 5, 6});
	// The loop header has no step of its own: erase already returns the following element, and a
	// further step would pass over it unchecked.
	for (List<int>::iterator it = l.begin(); it != l.end();) {
		if (*it % 2 == 0)
			it = l.erase(it);
		else
			++it;
	}
	EXPECT_EQ(forwards(l), (std::vector<int>{1, 3, 5}));

	// Covers a match at the front and two matches side by side, where stepping on after a removal
	// would miss the second one.
	List<int> r = listOf({4, 1, 4, 4, 2});
	r.remove(4);
	EXPECT_EQ(forwards(r), (std::vector<int>{1, 2}));
}

TEST(List, ErasesRangesAndEnds) {
	List<int> l = listOf({1, 2, 3, 4, 5});
	List<int>::iterator first = l.begin();
	++first;
	List<int>::iterator last = first;
	++last;
	++last;
	// The range is half open: first stands on 2 and last on 4, so 2 and 3 go while last stays
	// valid and is returned.
	EXPECT_TRUE(l.erase(first, last) == last);
	EXPECT_EQ(forwards(l), (std::vector<int>{1, 4, 5}));

	l.pop_front();
	EXPECT_EQ(forwards(l), (std::vector<int>{4, 5}));
	l.pop_back();
	EXPECT_EQ(forwards(l), (std::vector<int>{4}));
	l.clear();
	EXPECT_TRUE(l.empty());
	l.clear();
	EXPECT_TRUE(l.empty());
}

TEST(List, CopiesAreDeep) {
	List<String> source;
	source.push_back("first");
	source.push_back("a string long enough to be kept on the heap");
	List<String> copy(source);
	// One short and one long string are changed through the copy; nodes or text shared with the
	// source would show in the checks below.
	copy.front() = "changed";
	copy.back() += "!";
	copy.push_back("third");
	EXPECT_STREQ(source.front().c_str(), "first");
	EXPECT_STREQ(source.back().c_str(), "a string long enough to be kept on the heap");
	EXPECT_EQ(source.size(), 2u);
	EXPECT_EQ(copy.size(), 3u);

	List<String> assigned;
	assigned.push_back("old");
	assigned = source;
	EXPECT_EQ(assigned.size(), 2u);
	EXPECT_STREQ(assigned.front().c_str(), "first");
	// Going through a reference keeps the self-assignment from being obvious to the compiler,
	// which may warn about it. An assignment that emptied its target before copying would end with
	// 0 elements.
	const List<String> &self = assigned;
	assigned = self;
	EXPECT_EQ(assigned.size(), 2u);
}

// The lambdas capture nothing, so they convert to plain function pointers. The messages are
// regular expressions, hence the escaped parentheses.
TEST(ListDeathTest, MisuseIsFatal) {
	struct Case {
		const char *name;
		void (*misuse)();
		const char *message;
	};
	const Case cases[] = {
		{"erase at end", [] { List<int> l; l.push_back(1); l.erase(l.end()); }, "pos != end\\(\\)"},
		{"pop_front of empty", [] { List<int> l; l.pop_front(); }, "pos != end\\(\\)"},
		{"dereference a null iterator", [] { List<int>::iterator it; (void)*it; }, "_node"},
		{"step a null iterator", [] { List<int>::iterator it; ++it; }, "_node"},
		{"front of empty", [] { List<int> l; (void)l.front(); }, "empty"},
	};
	for (const Case &c : cases)
		EXPECT_DEATH(c.misuse(), c.message) << c.name;
}
