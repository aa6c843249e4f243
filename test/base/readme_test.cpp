// The README names the engines the program carries: every engine folder
// that the build links in, and no other.

#include <gtest/gtest.h>

#include <ctype.h>
#include <dirent.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string lower(std::string s) {
	for (char &c : s)
		c = (char)tolower((unsigned char)c);
	return s;
}

TEST(Readme, NamesTheEnginesTheProgramCarries) {
	std::ifstream in(ZZ_SOURCE_DIR "/README.md");
	const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
	const std::string marker = "Engines the program carries: ";
	const size_t at = text.find(marker);
	ASSERT_NE(std::string::npos, at);
	const size_t end = text.find('.', at);
	std::set<std::string> named;
	std::istringstream list(text.substr(at + marker.size(), end - at - marker.size()));
	for (std::string name; std::getline(list, name, ',');) {
		while (!name.empty() && name[0] == ' ')
			name.erase(0, 1);
		named.insert(lower(name));
	}

	// An engine is built from its folder's own CMakeLists.txt.
	std::set<std::string> built;
	if (DIR *d = opendir(ZZ_SOURCE_DIR "/engines")) {
		while (dirent *e = readdir(d)) {
			struct stat st;
			const std::string cmake = std::string(ZZ_SOURCE_DIR "/engines/") + e->d_name + "/CMakeLists.txt";
			if (e->d_name[0] != '.' && stat(cmake.c_str(), &st) == 0)
				built.insert(e->d_name);
		}
		closedir(d);
	}
	EXPECT_FALSE(built.empty());
	EXPECT_EQ(built, named);
}

} // End of anonymous namespace
