// The item tree: moving items keeps the sibling links whole, inherited
// records reach one level, user flags past the eighth, deep nesting, and
// the broken links that end the game.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/engine_env.h"
#include "test/support/test_system.h"

#include <memory>
#include <vector>

// The script words that stand for the command's items go by their script
// names. Stand-ins with other values are found only where the engine does
// not name them so.
namespace ScriptItemNameStandIns {
enum { SUBJECT_ITEM = 1, OBJECT_ITEM = 3, ME_ITEM = 5, ACTOR_ITEM = 7, ITEM_A_PARENT = 9 };
}

namespace AGOS {
namespace ScriptItemNameProbe {
using namespace ::ScriptItemNameStandIns;
inline std::vector<int> values() { return { SUBJECT_ITEM, OBJECT_ITEM, ME_ITEM, ACTOR_ITEM, ITEM_A_PARENT }; }
} // namespace ScriptItemNameProbe
} // namespace AGOS

using namespace AGOSFixture;

namespace {

enum { opCarried = 6 };

class AgosItemTreeTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(); }

	AGOS::AGOSEngine *load(Database &db) {
		_engine = makeEngine(&_system, releaseRow(AGOS::kGameIdElvira1));
		const std::vector<uint8_t> bytes = db.bytes();
		Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
		EXPECT_TRUE(_engine->readGameDatabase(in)) << _engine->dataFault().c_str();
		return _engine.get();
	}

	// Room 2 holds 5, 4 and 3 in that order.
	AGOS::AGOSEngine *room() {
		Database db(AGOS::kGameTypeElvira1);
		db.strings = { "x" };
		db.item(2);
		db.place(3, 2);
		db.place(4, 2);
		db.place(5, 2);
		db.item(6);
		return load(db);
	}

	std::vector<unsigned> children(unsigned parent) {
		std::vector<unsigned> out;
		for (unsigned c = _engine->derefItem(parent)->child; c && out.size() < 10; c = _engine->derefItem(c)->next)
			out.push_back(c);
		return out;
	}

	TestSystem _system;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

TEST_F(AgosItemTreeTest, MovingAnItemKeepsTheSiblingsLinked) {
	AGOS::AGOSEngine *e = room();
	ASSERT_EQ((std::vector<unsigned>{ 5, 4, 3 }), children(2));
	AGOS::Item *middle = e->derefItem(4);
	e->setItemParent(middle, nullptr);
	EXPECT_EQ((std::vector<unsigned>{ 5, 3 }), children(2));
	EXPECT_EQ(0, middle->parent);
	EXPECT_EQ(0, middle->next);
	// An item moved to the parent it has goes first among its siblings.
	e->setItemParent(e->derefItem(3), e->derefItem(2));
	EXPECT_EQ((std::vector<unsigned>{ 3, 5 }), children(2));
	EXPECT_EQ(nullptr, e->derefItem(0));
	EXPECT_EQ(nullptr, e->derefItem(e->itemArraySize()));
}

TEST_F(AgosItemTreeTest, InheritedRecordsReachOneLevel) {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "x" };
	db.item(2).properties = { db.inherit(3) };
	db.item(3).properties = { db.inherit(4), db.chain(2) };
	db.item(4).properties = { db.objectE1(0, 0, 1, 0) };
	AGOS::AGOSEngine *e = load(db);
	EXPECT_NE(nullptr, e->findProperty(e->derefItem(3), AGOS::kObjectType));
	EXPECT_NE(nullptr, e->findProperty(e->derefItem(2), AGOS::kChainType));
	EXPECT_EQ(nullptr, e->findProperty(e->derefItem(2), AGOS::kObjectType));
}

TEST_F(AgosItemTreeTest, AUserFlagPastTheEighthMakesTheRecordButKeepsNothing) {
	AGOS::AGOSEngine *e = room();
	AGOS::Item *item = e->derefItem(3);
	e->writeUserFlag(item, 8, 99);
	EXPECT_NE(nullptr, e->findProperty(item, AGOS::kUserFlagType));
	EXPECT_EQ(0, e->readUserFlag(item, 8));
	e->writeUserFlag(item, 7, 99);
	EXPECT_EQ(99, e->readUserFlag(item, 7));
	EXPECT_EQ(-1, e->readUserFlagChecked(nullptr, 7));
}

TEST_F(AgosItemTreeTest, WeightCountsNothingBelowThirtyTwoLevels) {
	// Items 2 to 41 each inside the one before, each weighing 1.
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "x" };
	db.item(2).properties = { db.objectE1(0, 0, 1, 0) };
	for (unsigned n = 3; n <= 41; n++) {
		db.place(n, n - 1);
		db.item(n).properties = { db.objectE1(0, 0, 1, 0) };
	}
	AGOS::AGOSEngine *e = load(db);
	EXPECT_EQ(33, e->totalWeight(e->derefItem(2)));
	EXPECT_EQ(1, e->totalWeight(e->derefItem(41)));
}

TEST_F(AgosItemTreeTest, BrokenLinksEndTheGame) {
	struct Case {
		const char *name;
		void (*damage)(AGOS::AGOSEngine *e);
		const char *message;
	} cases[] = {
		{ "own parent", [](AGOS::AGOSEngine *e) { e->setItemParent(e->derefItem(3), e->derefItem(3)); },
			"setItemParent: Trying to set item as its own parent" },
		{ "parent without children",
			[](AGOS::AGOSEngine *e) {
				e->derefItem(6)->parent = 3;
				e->setItemParent(e->derefItem(6), nullptr);
			},
			"unlinkItem: parent empty" },
		{ "parent without that child",
			[](AGOS::AGOSEngine *e) {
				e->derefItem(6)->parent = 2;
				e->setItemParent(e->derefItem(6), nullptr);
			},
			"unlinkItem: parent does not contain child" },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = room();
		EXPECT_DEATH(c.damage(e), c.message) << c.name;
	}
}

TEST_F(AgosItemTreeTest, TheActorValueIsFatalWhereAnItemIsRequired) {
	Database db(AGOS::kGameTypeElvira1);
	db.strings = { "x" };
	db.item(2);
	Script code(AGOS::kGameTypeElvira1);
	db.subroutines = { { 101, { Line(code.op(opCarried).itemValue(7).end()) } } };
	AGOS::AGOSEngine *e = load(db);
	EXPECT_DEATH(e->runSubroutine(e->getSubroutineByID(101)), "actor: is this code ever used\\?");
}

// A script that gives an item its first user flag record on a full heap
// ends the game, as the database loader does; the flag is not dropped
// silently.
TEST_F(AgosItemTreeTest, ARecordMadeDuringPlayOnAFullItemHeapEndsTheGame) {
	struct Case {
		const char *name;
		void (*write)(AGOS::AGOSEngine *e, AGOS::Item *item);
	} cases[] = {
		{ "user flag", [](AGOS::AGOSEngine *e, AGOS::Item *item) { e->writeUserFlag(item, 1, 5); } },
		{ "user item", [](AGOS::AGOSEngine *e, AGOS::Item *item) { e->writeUserItem(item, 0, 2); } },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = room();
		AGOS::Item *item = e->derefItem(3);
		ASSERT_EQ(nullptr, e->findProperty(item, AGOS::kUserFlagType)) << c.name;
		ASSERT_TRUE(e->allocateItem(e->itemHeapSize() - e->itemHeapUsed())) << c.name;
		EXPECT_DEATH(c.write(e, item), "allocateItem: Itemheap overflow") << c.name;
	}
}

} // namespace

// The sanitizer's allocation hook, where the build has one: it sees every
// block the engine takes, so a test can look for one of a given size.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void *, size_t),
	void (*)(const volatile void *)) __attribute__((weak));

namespace {

size_t gWatchedBlockSize = 0;
bool gWatchedBlockTaken = false;

void watchBlock(const volatile void *, size_t size) {
	if (gWatchedBlockSize && size == gWatchedBlockSize)
		gWatchedBlockTaken = true;
}

void ignoreFree(const volatile void *) {
}

// The start-up takes the table heap as one block of the game's size, so
// that exhausted memory stops the game at once with the heap's own message.
// (The item records live beside a counted budget instead, so the item heap
// has no block of its own.)
TEST(AgosHeapTest, TheStartUpTakesTheTableHeapAsOneBlockOfTheGamesSize) {
	if (!__sanitizer_install_malloc_and_free_hooks)
		GTEST_SKIP() << "needs the sanitizer's allocation hook";
	static const bool installed = __sanitizer_install_malloc_and_free_hooks(watchBlock, ignoreFree) != 0;
	ASSERT_TRUE(installed);
	resetEngineEnvironment();
	// Waxworks: an item heap of 80000 bytes and a table heap of 50000, a
	// size no other buffer of its start-up has.
	TestSystem system;
	gWatchedBlockTaken = false;
	gWatchedBlockSize = 50000;
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, waxworksRow());
	gWatchedBlockSize = 0;
	ASSERT_NE(nullptr, e.get());
	EXPECT_EQ(80000u, e->itemHeapSize());
	EXPECT_EQ(50000u, e->tableHeapSize());
	EXPECT_TRUE(gWatchedBlockTaken);
}

TEST(AgosScriptItemNamesTest, TheCommandsItemsGoByTheirScriptNames) {
	const std::vector<int> expected = { -1, -3, -5, -7, -9 };
	EXPECT_EQ(expected, AGOS::ScriptItemNameProbe::values());
}

} // namespace
