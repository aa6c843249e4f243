#ifndef TEST_SUPPORT_TEMP_DIR_H
#define TEST_SUPPORT_TEMP_DIR_H

// A temporary directory that takes everything in it along when it goes, and
// a temporary game directory that is in the file search path while it
// lives:
//
//   TempDir dir("saves");                      // /tmp/zz-test-<pid>/saves-XXXXXX
//   dir.writeFile("sub/A.BIN", { 1, 2, 3 });   // folders made on the way
//   std::string full = dir.file("sub/A.BIN");  // dir.path() + "/sub/A.BIN"
//
//   TempGameDir game("queen");                 // Common::File finds its files
//   game.writeFile("queen.1c", bytes);
//   game.writeSparse("queen.1", 22677657);     // that size, a hole inside
//
// What it keeps to:
// - The directory is made in the constructor (a failure is a fatal error,
//   since no test can go on without it) and removed, with its files and
//   folders, in the destructor.
// - Every directory of a test program lies in one folder of its own
//   (/tmp/zz-test-<pid>), removed when the program ends. So what a death
//   test's child made, even one that died by abort, goes when its parent
//   ends; a child never removes a directory its parent made.
// - The write helpers return the file's full path; a file that cannot be
//   written is a fatal error. A file that is there already is written over
//   in place, so its entry and the folder's time stay as they were.
// - TempGameDir puts its path into the file search path (as the only
//   entry) and clears the search path again when it goes.

#include "common/types.h"

#include <set>
#include <string>
#include <vector>

class TempDir {
public:
	explicit TempDir(const std::string &prefix = "test");
	virtual ~TempDir();

	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	const std::string &path() const { return _path; }
	const char *c_str() const { return _path.c_str(); }
	// The full path of a file or folder given relative to the directory.
	std::string file(const std::string &relative) const;

	std::string writeFile(const std::string &relative, const std::vector<byte> &data) const;
	std::string writeFile(const std::string &relative, const std::string &text) const;
	std::string writeFile(const std::string &relative, const void *data, size_t size) const;
	// A file of exactly size bytes that holds nothing but data at offset at;
	// the rest is a hole.
	std::string writeSparse(const std::string &relative, uint32 size, uint32 at = 0,
	                        const std::vector<byte> &data = {}) const;
	// A folder with its parents.
	std::string makeDir(const std::string &relative) const;

	bool exists(const std::string &relative) const;
	// The file's bytes; empty when it cannot be read.
	std::vector<byte> readFile(const std::string &relative) const;
	// Everything inside the directory goes; the directory stays.
	void clear() const;
	// The same, but a file written again before removeNotRewritten() keeps
	// its entry, written over in place: a folder whose files are written
	// anew under the same names keeps its modification time, so a cache of
	// its listing stays valid. Folders inside go at once.
	void clearOnRewrite() const;
	// The files that clearOnRewrite() left and that were not written since.
	void removeNotRewritten() const;
	// The directory stays after the test for a look: it moves out of the
	// program's folder (its path changes; the new one is printed).
	void keep();

private:
	std::string _path;
	int _creator;
	// What clearOnRewrite() left, until it is written or removed.
	mutable std::set<std::string> _notRewritten;
};

class TempGameDir : public TempDir {
public:
	explicit TempGameDir(const std::string &prefix = "game");
	~TempGameDir() override;
};

#endif
