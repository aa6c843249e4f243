#include <gtest/gtest.h>

#include "common/file.h"
#include "test/support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

bool exists(const std::string &path) {
	struct stat st;
	return stat(path.c_str(), &st) == 0;
}

std::string parentOf(const std::string &path) {
	return path.substr(0, path.rfind('/'));
}

TEST(TempDir, WritesFilesAtRelativePathsAndTakesEverythingAlong) {
	std::string path;
	{
		TempDir dir("kit");
		path = dir.path();
		EXPECT_EQ(dir.file("a/b/c.bin"), dir.writeFile("a/b/c.bin", std::vector<byte>{ 1, 2, 3 }));
		dir.writeFile("text.txt", "hello");
		dir.writeSparse("big.bin", 100000, 50000, { 7 });
		EXPECT_EQ((std::vector<byte>{ 1, 2, 3 }), dir.readFile("a/b/c.bin"));
		EXPECT_EQ((std::vector<byte>{ 'h', 'e', 'l', 'l', 'o' }), dir.readFile("text.txt"));
		const std::vector<byte> big = dir.readFile("big.bin");
		ASSERT_EQ(100000u, big.size());
		EXPECT_EQ(7, big[50000]);
		EXPECT_EQ(0, big[49999]);
		EXPECT_TRUE(dir.readFile("missing").empty());
		// A folder the test took every right from goes too.
		dir.makeDir("locked/inner");
		dir.writeFile("locked/inner/x", "x");
		chmod(dir.file("locked/inner").c_str(), 0);
		chmod(dir.file("locked").c_str(), 0);
	}
	EXPECT_FALSE(exists(path));
}

TEST(TempDir, ClearEmptiesAndKeepsTheDirectory) {
	TempDir dir("kit");
	dir.writeFile("a/b", "x");
	dir.clear();
	EXPECT_TRUE(exists(dir.path()));
	EXPECT_FALSE(dir.exists("a"));
}

// A file written again holds exactly its new bytes, in the same entry.
TEST(TempDir, AFileWrittenAgainHoldsItsNewBytesInTheSameEntry) {
	struct Case {
		const char *name;
		std::string before, after;
	};
	const Case cases[] = {
		{"longer", "old", "new bytes"},
		{"shorter", "a long text", "ab"},
		{"same", "as it was", "as it was"},
		{"emptied", "x", ""},
		{"filled", "", "x"},
	};
	TempDir dir("kit");
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		dir.writeFile(c.name, c.before);
		struct stat before, after;
		ASSERT_EQ(0, stat(dir.file(c.name).c_str(), &before));
		dir.writeFile(c.name, c.after);
		ASSERT_EQ(0, stat(dir.file(c.name).c_str(), &after));
		EXPECT_EQ(before.st_ino, after.st_ino);
		const std::vector<byte> bytes = dir.readFile(c.name);
		EXPECT_EQ(c.after, std::string(bytes.begin(), bytes.end()));
	}
}

// A folder written anew under the same names keeps its entries, so that a
// cache of its listing stays valid; what is not written again still goes.
TEST(TempDir, ClearOnRewriteKeepsTheEntriesWrittenAgainAndRemovesTheRest) {
	struct Case {
		const char *name;
		std::string before, after;
		int writes;
	};
	// Longer than a piece of the comparison, changed in its last byte only.
	const std::string big(20000, 'a');
	const Case cases[] = {
		{"longer", "old", "new bytes", 1},
		{"shorter", "a long text", "ab", 1},
		{"same", "as it was", "as it was", 1},
		{"emptied", "x", "", 1},
		{"filled", "", "x", 1},
		{"twice", "old", "the second", 2},
		{"changed at the end", big, big.substr(1) + "b", 1},
		{"grown past the old end", big, big + "b", 1},
	};
	TempDir dir("kit");
	std::vector<ino_t> inodes;
	for (const Case &c : cases) {
		dir.writeFile(c.name, c.before);
		struct stat st;
		ASSERT_EQ(0, stat(dir.file(c.name).c_str(), &st));
		inodes.push_back(st.st_ino);
	}
	dir.writeFile("dropped", "x");
	dir.writeFile("sub/inner", "x");

	dir.clearOnRewrite();
	EXPECT_FALSE(dir.exists("sub"));
	for (const Case &c : cases)
		for (int i = 0; i < c.writes; i++)
			dir.writeFile(c.name, i + 1 < c.writes ? std::string("the first, longer") : c.after);
	dir.writeFile("added", "x");
	dir.removeNotRewritten();

	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		SCOPED_TRACE(cases[i].name);
		struct stat st;
		ASSERT_EQ(0, stat(dir.file(cases[i].name).c_str(), &st));
		EXPECT_EQ(inodes[i], st.st_ino);
		const std::vector<byte> bytes = dir.readFile(cases[i].name);
		EXPECT_EQ(cases[i].after, std::string(bytes.begin(), bytes.end()));
	}
	EXPECT_TRUE(dir.exists("added"));
	EXPECT_FALSE(dir.exists("dropped"));

	// A plain clear in between forgets what was left to rewrite.
	dir.clearOnRewrite();
	dir.clear();
	dir.writeFile("late", "x");
	dir.removeNotRewritten();
	EXPECT_TRUE(dir.exists("late"));
}

TEST(TempDir, KeptDirectoriesStayForALook) {
	std::string kept;
	{
		TempDir dir("kit");
		dir.writeFile("look.txt", "x");
		dir.keep();
		kept = dir.path();
	}
	EXPECT_TRUE(exists(kept + "/look.txt"));
	unlink((kept + "/look.txt").c_str());
	rmdir(kept.c_str());
}

TEST(TempDirDeathTest, AChildNeverRemovesItsParentsDirectoriesAndLeavesItsOwnToTheParent) {
	TempDir parent("kit");
	TempDir *doomed = new TempDir("kit-doomed");
	const std::string doomedPath = doomed->path();
	const std::string record = parent.file("child-made");
	// The child removes a directory of the parent's and makes one of its
	// own, then dies without unwinding.
	EXPECT_DEATH({
		delete doomed;
		TempDir child("kit-child");
		FILE *f = fopen(record.c_str(), "w");
		fputs(child.path().c_str(), f);
		fclose(f);
		abort();
	}, "");
	EXPECT_TRUE(exists(doomedPath));
	delete doomed;
	const std::vector<byte> made = parent.readFile("child-made");
	const std::string childPath(made.begin(), made.end());
	ASSERT_FALSE(childPath.empty());
	// What the child left lies in the program's own folder, which goes when
	// the program ends.
	EXPECT_EQ(parentOf(parent.path()), parentOf(childPath));
}

TEST(TempGameDir, IsInTheFileSearchPathWhileItLives) {
	std::unique_ptr<TempGameDir> game(new TempGameDir("kit-game"));
	game->writeFile("GAME.DAT", "data");
	Common::File f;
	EXPECT_TRUE(f.open("GAME.DAT"));
	f.close();
	game.reset();
	EXPECT_FALSE(f.open("GAME.DAT"));
}

} // namespace
