/*
 * Runs the backslash-path filesystem nodes over real files and directories of the host. The
 * fixture builds a small tree through std::filesystem and keeps its location in two spellings:
 * root for the host's own calls and winRoot for the nodes and the paths expected from them. Nodes
 * that come back from listDir, getParent, getChild or the factory functions belong to the caller,
 * so they are deleted or held in a unique_ptr. Tests that change the working directory put it
 * back, since it is shared by the whole process.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "backends/fs/windows/windows-fs.h"
#include "test/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Takes the path by value, so the caller keeps its host spelling while the copy is changed:
// "/tmp/t/a" becomes "\tmp\t\a".
std::string windowsForm(std::string path) {
	std::replace(path.begin(), path.end(), '/', '\\');
	return path;
}

// Gives the comparisons a std::string, which EXPECT_EQ compares by content and prints when they
// differ.
std::string str(const Common::String &s) {
	return s.c_str();
}

// A temporary tree: a\x.dat, a\y.txt, a\sub\, a\sub\deep.dat.
class WindowsNodesTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Makes a and a/sub in one call. This has to come before the files, because ofstream does
		// not create missing directories.
		fs::create_directories(root + "/a/sub");
		// The unnamed stream closes at the end of the statement, so the file is complete on disk
		// before a node looks at it.
		std::ofstream(root + "/a/x.dat") << "x";
		std::ofstream(root + "/a/y.txt") << "y";
		std::ofstream(root + "/a/sub/deep.dat") << "deep";
		winRoot = windowsForm(root);
	}

	std::vector<std::string> list(const std::string &path, AbstractFilesystemNode::ListMode mode) {
		WindowsFilesystemNode node(Common::String(path.c_str()));
		AbstractFilesystemNodeList nodes;
		EXPECT_TRUE(node.listDir(nodes, mode));
		std::vector<std::string> result;
		for (uint i = 0; i < nodes.size(); i++) {
			result.push_back(str(nodes[i]->path()) + (nodes[i]->isDirectory() ? " dir " : " file ") + str(nodes[i]->name()));
			// The list holds plain pointers, so the node is freed here, after its details have
			// been copied out.
			delete nodes[i];
		}
		// The host gives directory entries in no fixed order; sorting makes the expected lists
		// stable.
		std::sort(result.begin(), result.end());
		return result;
	}

	// Must stay declared before root, whose initializer calls temp.path(): members are initialized
	// in declaration order.
	TempDir temp{ "winfs" };
	std::string root = temp.path();
	std::string winRoot;
};

TEST(WindowsNodes, RootIsADirectoryThatIsItsOwnParent) {
	WindowsFilesystemNode rootNode;
	EXPECT_EQ(str(rootNode.path()), "\\");
	EXPECT_EQ(str(rootNode.displayName()), "Root");
	EXPECT_EQ(str(rootNode.name()), "Root");
	EXPECT_TRUE(rootNode.isDirectory());
	EXPECT_TRUE(rootNode.isValid());
	// The parent of the root describes the same place but has to be a separate heap object, as the
	// unique_ptr deletes it while rootNode lives on the stack.
	std::unique_ptr<AbstractFilesystemNode> parent(rootNode.getParent());
	ASSERT_TRUE(parent != nullptr);
	EXPECT_EQ(str(parent->path()), "\\");
	EXPECT_EQ(str(parent->displayName()), "Root");

	// The root lists the host's root directory.
	AbstractFilesystemNodeList nodes;
	EXPECT_TRUE(rootNode.listDir(nodes, FilesystemNode::kListDirectoriesOnly));
	// Needs a host with a /tmp directory. Listed directories carry a final backslash, hence
	// "\tmp\" below.
	bool sawTmp = false;
	for (uint i = 0; i < nodes.size(); i++) {
		if (str(nodes[i]->path()) == "\\tmp\\")
			sawTmp = true;
		delete nodes[i];
	}
	EXPECT_TRUE(sawTmp);
}

TEST(WindowsNodes, NamesAndParentsFollowTheBackslashes) {
	struct Case {
		const char *path;
		const char *name;
		const char *parentPath;
		const char *parentName;
	};
	// The name is the last part of the path together with its final separator, if it has one:
	// "games\" against "games". Slash and backslash both separate parts, and the path keeps the
	// spelling it was given. A node built from the text "\" is named "\", unlike the default-built
	// root, which is named "Root".
	const Case cases[] = {
		{"\\Storage Card\\games\\", "games\\", "\\Storage Card\\", "Storage Card\\"},
		{"\\Storage Card\\games", "games", "\\Storage Card\\", "Storage Card\\"},
		{"\\ab\\", "ab\\", "\\", "\\"},
		{"\\a\\", "a\\", "\\", "Root"},
		{"\\", "\\", "\\", "Root"},
		// Paths the configuration holds in the host's form.
		{"/games/q/", "q/", "/games/", "games/"},
		{"/games/q", "q", "/games/", "games/"},
		{"/games\\q\\", "q\\", "/games\\", "games\\"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		WindowsFilesystemNode node((Common::String(c.path)));
		EXPECT_EQ(str(node.path()), c.path);
		EXPECT_EQ(str(node.name()), c.name);
		EXPECT_EQ(str(node.displayName()), c.name);
		std::unique_ptr<AbstractFilesystemNode> parent(node.getParent());
		ASSERT_TRUE(parent != nullptr);
		EXPECT_EQ(str(parent->path()), c.parentPath);
		EXPECT_EQ(str(parent->displayName()), c.parentName);
	}
}

TEST_F(WindowsNodesTest, NodesKnowWhetherTheyExist) {
	struct Case {
		std::string path;
		bool valid, directory;
	};
	// A final backslash makes no difference to a directory. A file is valid without being a
	// directory, and a missing entry is neither.
	const Case cases[] = {
		{winRoot + "\\a", true, true},
		{winRoot + "\\a\\", true, true},
		{winRoot + "\\a\\x.dat", true, false},
		{winRoot + "\\a\\missing", false, false},
		// Too long for the platform's buffers: names nothing.
		{winRoot + "\\" + std::string(300, 'q'), false, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		WindowsFilesystemNode node(Common::String(c.path.c_str()));
		EXPECT_EQ(node.isValid(), c.valid);
		EXPECT_EQ(node.isDirectory(), c.directory);
	}
}

TEST_F(WindowsNodesTest, ParentOfAListedDirectoryIsValid) {
	// The final backslash must not count as an empty last part: the parent of "\a\sub\" is "\a\",
	// not "\a\sub\" again.
	WindowsFilesystemNode node(Common::String((winRoot + "\\a\\sub\\").c_str()));
	std::unique_ptr<AbstractFilesystemNode> parent(node.getParent());
	EXPECT_EQ(str(parent->path()), winRoot + "\\a\\");
	EXPECT_TRUE(parent->isValid());
	EXPECT_TRUE(parent->isDirectory());

	// A node that does not exist has a parent that is looked at, not assumed.
	WindowsFilesystemNode missing(Common::String((winRoot + "\\nothing\\deeper").c_str()));
	std::unique_ptr<AbstractFilesystemNode> missingParent(missing.getParent());
	EXPECT_EQ(str(missingParent->path()), winRoot + "\\nothing\\");
	EXPECT_FALSE(missingParent->isValid());
}

TEST_F(WindowsNodesTest, ChildWithOrWithoutAFinalBackslash) {
	// Both spellings must lead to the same child path, so the joining backslash is added only
	// where it is missing.
	for (const std::string &dir : {winRoot + "\\a", winRoot + "\\a\\"}) {
		SCOPED_TRACE(dir);
		WindowsFilesystemNode node(Common::String(dir.c_str()));
		std::unique_ptr<AbstractFilesystemNode> child(node.getChild("x.dat"));
		ASSERT_TRUE(child != nullptr);
		EXPECT_EQ(str(child->path()), winRoot + "\\a\\x.dat");
		EXPECT_EQ(str(child->name()), "x.dat");
		EXPECT_FALSE(child->isDirectory());
		// A missing child gives a null pointer, whereas constructing a node from a missing path
		// gives an object that reports itself invalid.
		EXPECT_TRUE(node.getChild("missing.dat") == nullptr);
	}
}

TEST_F(WindowsNodesTest, ListingGivesFilesAndDirectoriesWithoutDots) {
	const std::string a = winRoot + "\\a\\";
	// Kept in sorted order, as list() returns it, with the directory first: the checks below take
	// all[0] as the directory and the rest as the files. A listed directory has a final backslash
	// in its path but not in its name.
	const std::vector<std::string> all = {
		a + "sub\\ dir sub",
		a + "x.dat file x.dat",
		a + "y.txt file y.txt",
	};
	EXPECT_EQ(list(winRoot + "\\a", FilesystemNode::kListAll), all);
	EXPECT_EQ(list(winRoot + "\\a\\", FilesystemNode::kListAll), all);
	EXPECT_EQ(list(winRoot + "\\a", FilesystemNode::kListFilesOnly), std::vector<std::string>(all.begin() + 1, all.end()));
	EXPECT_EQ(list(winRoot + "\\a", FilesystemNode::kListDirectoriesOnly), std::vector<std::string>({all[0]}));
	EXPECT_EQ(list(winRoot + "\\a\\sub\\", FilesystemNode::kListAll), std::vector<std::string>({a + "sub\\deep.dat file deep.dat"}));
}

// The host's links: one to a directory on the way down to the listed one is
// left out (a walk down would never end), one to a directory beside it lists
// as that directory.
TEST_F(WindowsNodesTest, LinksBackUpTheTreeAreLeftOut) {
	fs::create_directories(root + "/b");
	fs::create_directory_symlink(root + "/a", root + "/a/sub/toA");
	// A relative target is resolved from the directory that holds the link, so ".." here means a,
	// and "." below means a/sub itself.
	fs::create_directory_symlink("..", root + "/a/sub/up");
	fs::create_directory_symlink("/", root + "/a/sub/top");
	fs::create_directory_symlink(".", root + "/a/sub/self");
	fs::create_directory_symlink(root + "/b", root + "/a/sub/toB");
	// Closes a longer loop, a/sub to toB to toSub and back to a/sub, which shows only when the
	// listing goes through a link.
	fs::create_directory_symlink(root + "/a/sub", root + "/b/toSub");
	const std::string sub = winRoot + "\\a\\sub\\";
	EXPECT_EQ(list(winRoot + "\\a\\sub", FilesystemNode::kListAll),
	          std::vector<std::string>({sub + "deep.dat file deep.dat", sub + "toB\\ dir toB"}));

	// A walk down the whole tree ends and meets each directory once.
	std::vector<std::string> pending = {winRoot + "\\a"};
	// The limit of 100 makes a loop that is not cut off end in a wrong count instead of a test
	// that never finishes.
	int directories = 0;
	while (!pending.empty() && directories < 100) {
		// The node is built before pop_back, which destroys the string it is built from.
		WindowsFilesystemNode node(Common::String(pending.back().c_str()));
		pending.pop_back();
		AbstractFilesystemNodeList nodes;
		ASSERT_TRUE(node.listDir(nodes, FilesystemNode::kListDirectoriesOnly));
		directories++;
		for (uint i = 0; i < nodes.size(); i++) {
			pending.push_back(str(nodes[i]->path()));
			delete nodes[i];
		}
	}
	// a, a\sub and a\sub\toB, whose link back to a\sub is left out.
	EXPECT_EQ(directories, 3);
}

TEST_F(WindowsNodesTest, ListingAVanishedDirectoryFails) {
	WindowsFilesystemNode node(Common::String((winRoot + "\\a\\sub").c_str()));
	// The directory goes after the node was made, so listDir has to notice the loss on disk itself
	// and leave the list empty.
	fs::remove_all(root + "/a/sub");
	AbstractFilesystemNodeList nodes;
	EXPECT_FALSE(node.listDir(nodes, FilesystemNode::kListAll));
	EXPECT_EQ(nodes.size(), 0u);
}

TEST_F(WindowsNodesTest, CurrentDirectoryEndsWithABackslash) {
	char saved[1024];
	ASSERT_TRUE(getcwd(saved, sizeof(saved)) != nullptr);
	ASSERT_EQ(chdir((root + "/a").c_str()), 0);
	std::unique_ptr<AbstractFilesystemNode> cwd(AbstractFilesystemNode::makeCurrentDirectoryNode());
	EXPECT_EQ(str(cwd->path()), winRoot + "\\a\\");
	EXPECT_TRUE(cwd->isDirectory());
	// A relative name lies in the current directory.
	std::unique_ptr<AbstractFilesystemNode> relative(AbstractFilesystemNode::makeNodeForPath("x.dat"));
	EXPECT_TRUE(relative->isValid());
	// The parent of the bare name "x.dat" can be this full path only if the node was resolved
	// against the current directory.
	std::unique_ptr<AbstractFilesystemNode> parent(relative->getParent());
	EXPECT_EQ(str(parent->path()), winRoot + "\\a\\");
	// Goes back before the fixture is destroyed, so that later tests do not start inside the
	// temporary tree.
	ASSERT_EQ(chdir(saved), 0);
}

TEST_F(WindowsNodesTest, UnknownCurrentDirectoryWarnsWithTheEmptyPathCheck) {
	// A current directory longer than the platform's paths reads as empty:
	// the node for it would have an empty path, which the path constructor
	// refuses. The run goes on with "." and says which check it passed by.
	char saved[4096];
	ASSERT_TRUE(getcwd(saved, sizeof(saved)) != nullptr);
	// Three names of 120 characters and their separators add 363 characters to root: the path as a
	// whole is too long, while no single name is unusual for the host.
	const std::string deep = root + "/" + std::string(120, 'd') + "/" + std::string(120, 'e') + "/" + std::string(120, 'f');
	fs::create_directories(deep);
	ASSERT_EQ(chdir(deep.c_str()), 0);
	testing::internal::CaptureStderr();
	std::unique_ptr<AbstractFilesystemNode> cwd(AbstractFilesystemNode::makeCurrentDirectoryNode());
	const std::string warnings = testing::internal::GetCapturedStderr();
	// Restored before the checks, so a failing one still leaves the process in its old directory.
	ASSERT_EQ(chdir(saved), 0);
	EXPECT_NE(std::string::npos, warnings.find("Assertion failed p.size() > 0 (")) << warnings;
	EXPECT_EQ(str(cwd->path()), ".\\");
}

} // End of anonymous namespace
