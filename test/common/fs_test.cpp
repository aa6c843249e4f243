/*
 * Tests FilesystemNode handles against a backend held in memory, so that apart from the last test
 * no result depends on the disk. A test builds a FakeNode, hands the raw pointer to a handle,
 * which then owns it, and checks what comes back through the handle. The backend hands out new
 * nodes for parents, children and listings, and the handles must free those too. A static count of
 * live nodes ties the tests together: the fixture expects it back at zero after each of its tests.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "backends/fs/abstract-fs.h"
#include "common/fs.h"

namespace {

// A backend node that counts how many of its kind are alive, so that the
// tests see when the handles free it.
struct FakeNode : AbstractFilesystemNode {
	// Only the constructor below raises this count; a copied FakeNode would lower it on
	// destruction without having raised it.
	static int alive;

	std::string fakeName;
	bool directory;
	bool failListing;
	std::vector<std::pair<std::string, bool>> entries;
	// While false, getParent() returns null, which is how this backend reports the top of the
	// tree.
	bool hasParent;

	FakeNode(const std::string &n, bool dir) : fakeName(n), directory(dir), failListing(false), hasParent(false) { alive++; }
	~FakeNode() override { alive--; }

	AbstractFilesystemNode *getParent() const override {
		return hasParent ? new FakeNode("parent", true) : 0;
	}
	AbstractFilesystemNode *getChild(const Common::String &n) const override {
		for (auto &e : entries) {
			if (e.first == n.c_str())
				return new FakeNode(e.first, e.second);
		}
		return 0;
	}
	Common::String name() const override { return Common::String(fakeName.c_str()); }
	bool isValid() const override { return true; }
	bool isDirectory() const override { return directory; }
	Common::String path() const override { return Common::String(("/fake/" + fakeName).c_str()); }
	// Nodes appended before a failure stay in the list, so the caller has to free them even when
	// the result is false.
	bool listDir(AbstractFilesystemNodeList &list, ListMode mode) const override {
		for (auto &e : entries) {
			if ((e.second && mode == FilesystemNode::kListFilesOnly) || (!e.second && mode == FilesystemNode::kListDirectoriesOnly))
				continue;
			list.push_back(new FakeNode(e.first, e.second));
			// A backend may fail half-way, after appending some nodes.
			if (failListing)
				return false;
		}
		return !failListing;
	}
};

int FakeNode::alive = 0;

class FilesystemNodeTest : public ::testing::Test {
protected:
	// Runs after the test body has returned, when its local handles are already destroyed, so a
	// nonzero count means a leaked or doubly freed node.
	void TearDown() override { EXPECT_EQ(FakeNode::alive, 0); }
};

std::vector<std::string> namesOf(const FilesystemNodeList &list) {
	std::vector<std::string> names;
	for (uint i = 0; i < list.size(); i++)
		names.push_back(list[i].name().c_str());
	return names;
}

TEST_F(FilesystemNodeTest, CopiesShareTheBackendNodeUntilTheLastGoes) {
	FilesystemNode *first = new FilesystemNode(new FakeNode("a", false));
	FilesystemNode copy(*first);
	FilesystemNode assigned;
	assigned = copy;
	// Self-assignment must not drop the node before taking it again.
	assigned = assigned;
	delete first;
	EXPECT_EQ(FakeNode::alive, 1);
	EXPECT_EQ(std::string(copy.name().c_str()), "a");
	copy = FilesystemNode();
	EXPECT_EQ(FakeNode::alive, 1);
	EXPECT_TRUE(assigned.isValid());
	// Replacing the last handle to "a" must free it: the count stays at 1 because "b" arrives as
	// "a" goes. A leak would give 2.
	assigned = FilesystemNode(new FakeNode("b", false));
	EXPECT_EQ(FakeNode::alive, 1);
	EXPECT_EQ(std::string(assigned.name().c_str()), "b");
}

TEST_F(FilesystemNodeTest, TopOfTheTreeIsItsOwnParent) {
	// The raw pointer is kept to change the node later; it is valid only while a handle keeps the
	// node alive.
	FakeNode *top = new FakeNode("top", true);
	FilesystemNode node(top);
	FilesystemNode parent = node.getParent();
	EXPECT_EQ(std::string(parent.path().c_str()), "/fake/top");

	top->hasParent = true;
	FilesystemNode realParent = node.getParent();
	EXPECT_EQ(std::string(realParent.name().c_str()), "parent");
	// One node is "top", shared by node and parent, the other is the "parent" held by realParent.
	EXPECT_EQ(FakeNode::alive, 2);
}

TEST_F(FilesystemNodeTest, ListingReplacesTheListOnlyWhenItSucceeds) {
	FakeNode *dir = new FakeNode("dir", true);
	dir->entries = {{"x.dat", false}, {"sub", true}, {"y.dat", false}};
	FilesystemNode node(dir);
	// FakeNode::listDir() would succeed here with no entries, as it does not look at its directory
	// flag. The refusal has to come from the handle.
	FilesystemNode file(new FakeNode("file", false));

	FilesystemNodeList list;
	list.push_back(FilesystemNode(new FakeNode("old", false)));
	EXPECT_FALSE(file.listDir(list, FilesystemNode::kListAll));
	EXPECT_EQ(namesOf(list), std::vector<std::string>({"old"}));

	// The backend now appends "x.dat" and then fails. The old list must survive, and the fixture's
	// count shows whether the stray node was freed.
	dir->failListing = true;
	EXPECT_FALSE(node.listDir(list, FilesystemNode::kListAll));
	EXPECT_EQ(namesOf(list), std::vector<std::string>({"old"}));
	dir->failListing = false;

	struct Case {
		FilesystemNode::ListMode mode;
		std::vector<std::string> names;
	};
	const Case cases[] = {
		{FilesystemNode::kListAll, {"x.dat", "sub", "y.dat"}},
		{FilesystemNode::kListFilesOnly, {"x.dat", "y.dat"}},
		{FilesystemNode::kListDirectoriesOnly, {"sub"}},
	};
	// The list is carried from one pass to the next, so the names also prove replacement:
	// appending would give five names in the second pass instead of two.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.mode);
		EXPECT_TRUE(node.listDir(list, c.mode));
		EXPECT_EQ(namesOf(list), c.names);
	}
}

TEST_F(FilesystemNodeTest, ChildrenAndAMissingChild) {
	FakeNode *dir = new FakeNode("dir", true);
	dir->entries = {{"x.dat", false}};
	FilesystemNode node(dir);
	FilesystemNode child = node.getChild("x.dat");
	EXPECT_TRUE(child.isValid());
	EXPECT_EQ(std::string(child.name().c_str()), "x.dat");
	FilesystemNode missing = node.getChild("nothing");
	EXPECT_FALSE(missing.isValid());
	EXPECT_FALSE(missing.isDirectory());
	FilesystemNodeList list;
	EXPECT_FALSE(missing.listDir(list, FilesystemNode::kListAll));
}

TEST_F(FilesystemNodeTest, EmptyNodeAnswersNothing) {
	FilesystemNode empty;
	EXPECT_FALSE(empty.isValid());
	EXPECT_FALSE(empty.isDirectory());
	FilesystemNodeList list;
	EXPECT_FALSE(empty.listDir(list, FilesystemNode::kListAll));
	EXPECT_FALSE(empty.getParent().isValid());
	EXPECT_FALSE(empty.getChild("x").isValid());
	EXPECT_FALSE(empty.getChild("x").isDirectory());
}

TEST_F(FilesystemNodeTest, DirectoriesSortFirstThenNamesIgnoringCase) {
	struct Case {
		const char *a;
		bool aDir;
		const char *b;
		bool bDir;
		bool less;
	};
	// The first two rows put directory "b" before file "A.TXT" against the alphabet. "a" before
	// "B" fails under a plain byte comparison, since 'B' is 66 and 'a' is 97. Names differing only
	// in case are not less than each other.
	const Case cases[] = {
		{"b", true, "A.TXT", false, true},
		{"A.TXT", false, "b", true, false},
		{"a", false, "B", false, true},
		{"B", false, "c", false, true},
		{"c", false, "B", false, false},
		{"Same", false, "sAME", false, false},
		{"x", true, "Y", true, true},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.a) + " < " + c.b);
		FilesystemNode a(new FakeNode(c.a, c.aDir));
		FilesystemNode b(new FakeNode(c.b, c.bDir));
		EXPECT_EQ(a < b, c.less);
	}
}

// These handles are built from path strings, not from a FakeNode, so the fixture's live count has
// no part here.
TEST(FilesystemNodePaths, EmptyPathAndDotAreTheCurrentDirectory) {
	FilesystemNode empty("");
	FilesystemNode dot(".");
	char cwd[1024];
	ASSERT_TRUE(getcwd(cwd, sizeof(cwd)) != nullptr);
	EXPECT_TRUE(empty.isDirectory());
	EXPECT_TRUE(dot.isDirectory());
	EXPECT_EQ(std::string(empty.path().c_str()), std::string(dot.path().c_str()));
	FilesystemNodeList list;
	EXPECT_TRUE(dot.listDir(list, FilesystemNode::kListAll));
}

} // End of anonymous namespace
