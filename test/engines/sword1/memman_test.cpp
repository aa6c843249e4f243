/*
 * Drives MemMan through handles the tests own and checks its byte count, each handle's condition
 * and its warnings on stderr. A block starts locked, becomes a candidate for freeing once it is
 * set COND_FREEABLE, and is freed by a later alloc over the limit or by flush.
 */
#include <gtest/gtest.h>

#include "engines/sword1/memman.h"

#include <string>

using namespace Sword1;

namespace {

const uint32 kMiB = 1024 * 1024;

struct Handles {
	explicit Handles(MemMan &mem) {
		// Handles are cleared before their first alloc, so no call reads indeterminate fields.
		for (MemHandle &h : h)
			mem.clearHandle(&h);
	}
	MemHandle h[10];
};

} // End of anonymous namespace

TEST(Sword1MemMan, LockedBlocksStayAboveTheLimitWithoutAWarning) {
	MemMan mem;
	Handles hs(mem);
	testing::internal::CaptureStderr();
	for (int i = 0; i < 7; i++)
		mem.alloc(&hs.h[i], kMiB);
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	EXPECT_EQ(7 * kMiB, mem.allocated());
	for (int i = 0; i < 7; i++) {
		EXPECT_EQ(COND_LOCKED, hs.h[i].cond);
		// A locked block can be dropped directly, without being made freeable first.
		mem.dropBlock(&hs.h[i]);
	}
	EXPECT_EQ(0u, mem.allocated());
}

TEST(Sword1MemMan, TheNextAllocationFreesTheOldestReleasedBlocksDownToTheLimit) {
	MemMan mem;
	Handles hs(mem);
	MemHandle &a = hs.h[4], &b = hs.h[5], &c = hs.h[6], &d = hs.h[7];
	for (int i = 0; i < 4; i++)
		mem.alloc(&hs.h[i], kMiB);
	mem.alloc(&a, kMiB);
	mem.alloc(&b, kMiB);
	mem.alloc(&c, kMiB);
	// The order of these calls sets the age: a is the oldest, c the newest.
	mem.setCondition(&a, COND_FREEABLE);
	mem.setCondition(&b, COND_FREEABLE);
	mem.setCondition(&c, COND_FREEABLE);
	// Releasing alone frees nothing.
	EXPECT_EQ(7 * kMiB, mem.allocated());
	// This brings the total to 8 MiB; freeing a and then b leaves 6, so c survives.
	mem.alloc(&d, kMiB);
	EXPECT_EQ(6 * kMiB, mem.allocated());
	EXPECT_EQ(COND_FREED, a.cond);
	EXPECT_EQ(nullptr, a.data);
	EXPECT_EQ(COND_FREED, b.cond);
	EXPECT_EQ(COND_FREEABLE, c.cond);
	EXPECT_NE(nullptr, c.data);
	// Locking c again takes it off the list: flush leaves it alone.
	mem.setCondition(&c, COND_LOCKED);
	testing::internal::CaptureStderr();
	mem.flush();
	// Six locked blocks remain, the four fillers, c and d: 6 * 1048576 = 6291456.
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("still 6291456 bytes alloced"));
	EXPECT_EQ(COND_LOCKED, c.cond);
	for (int i = 0; i < 4; i++)
		mem.dropBlock(&hs.h[i]);
	mem.dropBlock(&c);
	mem.dropBlock(&d);
	EXPECT_EQ(0u, mem.allocated());
}

TEST(Sword1MemMan, FlushFreesReleasedBlocksAndTheSameConditionChangesNothing) {
	MemMan mem;
	Handles hs(mem);
	mem.alloc(&hs.h[0], 100);
	mem.alloc(&hs.h[1], 200);
	mem.setCondition(&hs.h[1], COND_FREEABLE);
	mem.setCondition(&hs.h[1], COND_FREEABLE);  // not linked in twice
	// Already locked by alloc, so this changes nothing.
	mem.setCondition(&hs.h[0], COND_LOCKED);
	mem.setCondition(&hs.h[0], COND_FREEABLE);
	testing::internal::CaptureStderr();
	mem.flush();
	EXPECT_EQ("", testing::internal::GetCapturedStderr());
	EXPECT_EQ(0u, mem.allocated());
	EXPECT_EQ(COND_FREED, hs.h[0].cond);
	EXPECT_EQ(COND_FREED, hs.h[1].cond);
	EXPECT_EQ(nullptr, hs.h[0].next);
	EXPECT_EQ(nullptr, hs.h[1].prev);
	// Dropping a freed block is harmless.
	mem.dropBlock(&hs.h[0]);
	EXPECT_EQ(0u, mem.allocated());
}

TEST(Sword1MemManDeathTest, AnIllegalConditionIsFatal) {
	// COND_FREED results from freeing and cannot be requested. The statement runs in a child
	// process, so the fatal error doesn't end the test run.
	EXPECT_DEATH({
		MemMan mem;
		MemHandle h;
		mem.clearHandle(&h);
		mem.alloc(&h, 10);
		mem.setCondition(&h, COND_FREED);
	}, "program tried to set illegal memory condition");
}
