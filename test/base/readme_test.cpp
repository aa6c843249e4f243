// The README names the engines the program carries (every engine folder
// that the build links in, and no other), and what the program does not do
// where the sources can tell.

#include <gtest/gtest.h>

#include <ctype.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace {

std::string lower(std::string s) {
	for (char &c : s)
		c = (char)tolower((unsigned char)c);
	return s;
}

std::string readAll(const std::string &path) {
	std::ifstream in(path);
	return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string readme() {
	return readAll(ZZ_SOURCE_DIR "/README.md");
}

// An engine is built from its folder's own CMakeLists.txt.
std::set<std::string> carriedEngines() {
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
	return built;
}

// The sources of a folder and its subfolders, by path.
void readSources(const std::string &dir, std::map<std::string, std::string> &sources) {
	DIR *d = opendir(dir.c_str());
	if (!d)
		return;
	while (dirent *e = readdir(d)) {
		const std::string name = e->d_name;
		if (name[0] == '.')
			continue;
		const std::string path = dir + "/" + name;
		struct stat st;
		if (stat(path.c_str(), &st) != 0)
			continue;
		if (S_ISDIR(st.st_mode))
			readSources(path, sources);
		else if (name.size() > 4 && (name.substr(name.size() - 4) == ".cpp" || name.substr(name.size() - 2) == ".h"))
			sources[path] = readAll(path);
	}
	closedir(d);
}

// The carried engines a text names, as whole words in any letter case.
std::set<std::string> enginesNamedIn(const std::string &text, const std::set<std::string> &engines) {
	std::set<std::string> named;
	std::string word;
	for (size_t i = 0; i <= text.size(); i++) {
		if (i < text.size() && isalnum((unsigned char)text[i])) {
			word += (char)tolower((unsigned char)text[i]);
			continue;
		}
		if (engines.count(word))
			named.insert(word);
		word.clear();
	}
	return named;
}

// The bullet of the "What the program does not do" section that starts so.
std::string doesNotDoItem(const std::string &start) {
	const std::string text = readme();
	const size_t section = text.find("## What the program does not do\n");
	if (section == std::string::npos)
		return "";
	const size_t sectionEnd = text.find("\n## ", section + 1);
	const size_t at = text.find("\n- " + start, section);
	if (at == std::string::npos || at > sectionEnd)
		return "";
	const size_t end = std::min(text.find("\n- ", at + 1), sectionEnd);
	return text.substr(at + 3, end - at - 3);
}

TEST(Readme, NamesTheEnginesTheProgramCarries) {
	const std::string text = readme();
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

	const std::set<std::string> built = carriedEngines();
	EXPECT_FALSE(built.empty());
	EXPECT_EQ(built, named);
}

TEST(Readme, SaysWhichEnginesDoNotStartEveryGameYet) {
	// An engine that refuses some of its games says they are "not supported
	// yet" when it ends; the README names exactly those engines.
	const std::set<std::string> engines = carriedEngines();
	std::set<std::string> refusing;
	for (const std::string &engine : engines) {
		std::map<std::string, std::string> sources;
		readSources(ZZ_SOURCE_DIR "/engines/" + engine, sources);
		for (const auto &source : sources) {
			std::istringstream lines(source.second);
			for (std::string line; std::getline(lines, line);)
				if (line.find("error(\"") != std::string::npos && line.find("not supported yet") != std::string::npos)
					refusing.insert(engine);
		}
	}
	const std::string item = doesNotDoItem("Start every game");
	ASSERT_FALSE(item.empty());
	EXPECT_EQ(refusing, enginesNamedIn(item, engines)) << item;
}

TEST(Readme, TheFilesItCannotShipAreOnesTheEnginesAskFor) {
	std::map<std::string, std::string> sources;
	readSources(ZZ_SOURCE_DIR "/engines", sources);
	const std::string item = doesNotDoItem("Ship the files");
	ASSERT_FALSE(item.empty());
	int files = 0;
	for (size_t at = item.find('"'); at != std::string::npos; at = item.find('"', item.find('"', at + 1) + 1)) {
		const std::string quoted = item.substr(at, item.find('"', at + 1) - at + 1);
		bool asked = false;
		for (const auto &source : sources)
			asked = asked || source.second.find(quoted) != std::string::npos;
		EXPECT_TRUE(asked) << quoted << " is named by no engine";
		files++;
	}
	EXPECT_EQ(3, files);
}

TEST(Readme, AgiReleasesAreNotRecognisedWhileItsRowsCarryNoChecksum) {
	// A checksum is 32 hex digits in the table.
	const std::string table = readAll(ZZ_SOURCE_DIR "/engines/agi/detection.cpp");
	ASSERT_FALSE(table.empty());
	int digits = 0;
	bool checksum = false;
	for (char c : table) {
		digits = isxdigit((unsigned char)c) && !isupper((unsigned char)c) ? digits + 1 : 0;
		checksum = checksum || digits == 32;
	}
	const std::string item = doesNotDoItem("Recognise");
	ASSERT_FALSE(item.empty());
	EXPECT_EQ(!checksum, item.find("no Agi release") != std::string::npos) << item;
}

} // End of anonymous namespace
