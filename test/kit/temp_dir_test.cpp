#include <gtest/gtest.h>

#include "common/file.h"
#include "test/support/temp_dir.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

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
