#include "test/support/temp_dir.h"

#include "common/file.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

void fail(const char *what, const std::string &path) {
	fprintf(stderr, "TempDir: cannot %s %s: %s\n", what, path.c_str(), strerror(errno));
	abort();
}

void removeTree(const std::string &path);

void removeContents(const std::string &path) {
	DIR *d = opendir(path.c_str());
	if (!d)
		return;
	std::vector<std::string> children;
	while (struct dirent *e = readdir(d))
		if (strcmp(e->d_name, ".") && strcmp(e->d_name, ".."))
			children.push_back(path + "/" + e->d_name);
	closedir(d);
	for (const std::string &child : children) {
		struct stat st;
		if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
			removeTree(child);
		else
			unlink(child.c_str());
	}
}

void removeTree(const std::string &path) {
	// Tests take rights away from folders of theirs; give them back first.
	chmod(path.c_str(), S_IRWXU);
	removeContents(path);
	rmdir(path.c_str());
}

// A death test's child that the test framework started as a new program.
bool runsAsDeathTestChild() {
	FILE *f = fopen("/proc/self/cmdline", "rb");
	if (!f)
		return false;
	std::string cmdline;
	char buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
		cmdline.append(buffer, n);
	fclose(f);
	return cmdline.find("--gtest_internal_run_death_test") != std::string::npos;
}

// Every directory of a test program lies in one folder of the program's
// own, which the program removes when it ends. A death test's child that
// dies by a signal or an abort cannot clean up: what it made lies in its
// parent's folder and goes with the parent. The owner is fixed before any
// fork, when the program starts.
class ProcessRoot {
public:
	ProcessRoot() : _owner((int)getpid()) {
		if (runsAsDeathTestChild())
			_owner = (int)getppid();
		_path = "/tmp/zz-test-" + std::to_string(_owner);
	}
	// A child may have made the folder when the program had made none.
	~ProcessRoot() {
		if (_owner == (int)getpid())
			removeTree(_path);
	}

	const std::string &path() {
		if (!_made) {
			if (mkdir(_path.c_str(), 0700) != 0 && errno != EEXIST)
				fail("make", _path);
			_made = true;
		}
		return _path;
	}

private:
	int _owner;
	bool _made = false;
	std::string _path;
};

ProcessRoot &processRoot() {
	static ProcessRoot root;
	return root;
}

// Made when the program starts, before any test forks.
const bool s_rootOwnerFixed = (processRoot(), true);

void makeParents(const std::string &full, size_t from) {
	for (size_t slash = full.find('/', from); slash != std::string::npos; slash = full.find('/', slash + 1))
		mkdir(full.substr(0, slash).c_str(), 0755);
}

} // namespace

TempDir::TempDir(const std::string &prefix) : _creator((int)getpid()) {
	std::string pattern = processRoot().path() + "/" + prefix + "-XXXXXX";
	std::vector<char> buffer(pattern.begin(), pattern.end());
	buffer.push_back(0);
	if (!mkdtemp(buffer.data()))
		fail("make", pattern);
	_path = buffer.data();
}

TempDir::~TempDir() {
	// A forked child leaves its parent's directories alone.
	if (_creator == (int)getpid())
		removeTree(_path);
}

std::string TempDir::file(const std::string &relative) const {
	return relative.empty() ? _path : _path + "/" + relative;
}

namespace {

// Writes a file that is there already over its old bytes from the first
// piece that differs on: a write that truncates a file to nothing before it
// fills it again has some file systems allocate its blocks and start
// writing it out at its close, which made a harness rewriting its game's
// files per input wait on the disk.
bool rewriteInPlace(const std::string &full, const void *data, size_t size) {
	int fd = open(full.c_str(), O_RDWR);
	if (fd < 0)
		return false;
	struct stat st;
	if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
		close(fd);
		return false;
	}
	const byte *bytes = (const byte *)data;
	const size_t common = std::min(size, (size_t)st.st_size);
	size_t same = 0;
	byte piece[8192];
	while (same < common) {
		const size_t n = std::min(sizeof(piece), common - same);
		if (pread(fd, piece, n, (off_t)same) != (ssize_t)n || memcmp(piece, bytes + same, n) != 0)
			break;
		same += n;
	}
	const bool done = (same == size || pwrite(fd, bytes + same, size - same, (off_t)same) == (ssize_t)(size - same)) &&
	                  ((size_t)st.st_size == size || ftruncate(fd, (off_t)size) == 0);
	close(fd);
	return done;
}

} // namespace

std::string TempDir::writeFile(const std::string &relative, const void *data, size_t size) const {
	const std::string full = file(relative);
	_notRewritten.erase(relative);
	if (rewriteInPlace(full, data, size))
		return full;
	makeParents(full, _path.size() + 1);
	FILE *f = fopen(full.c_str(), "wb");
	if (!f)
		fail("write", full);
	if (size && fwrite(data, 1, size, f) != size)
		fail("write", full);
	fclose(f);
	return full;
}

std::string TempDir::writeFile(const std::string &relative, const std::vector<byte> &data) const {
	return writeFile(relative, data.data(), data.size());
}

std::string TempDir::writeFile(const std::string &relative, const std::string &text) const {
	return writeFile(relative, text.data(), text.size());
}

std::string TempDir::writeSparse(const std::string &relative, uint32 size, uint32 at,
                                 const std::vector<byte> &data) const {
	_notRewritten.erase(relative);
	const std::string full = file(relative);
	makeParents(full, _path.size() + 1);
	FILE *f = fopen(full.c_str(), "wb");
	if (!f)
		fail("write", full);
	if (!data.empty()) {
		fseek(f, at, SEEK_SET);
		fwrite(data.data(), 1, data.size(), f);
	}
	fclose(f);
	if (truncate(full.c_str(), size) != 0)
		fail("truncate", full);
	return full;
}

std::string TempDir::makeDir(const std::string &relative) const {
	const std::string full = file(relative);
	makeParents(full + "/", _path.size() + 1);
	return full;
}

bool TempDir::exists(const std::string &relative) const {
	struct stat st;
	return stat(file(relative).c_str(), &st) == 0;
}

std::vector<byte> TempDir::readFile(const std::string &relative) const {
	std::vector<byte> data;
	FILE *f = fopen(file(relative).c_str(), "rb");
	if (!f)
		return data;
	byte buffer[4096];
	size_t n;
	while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
		data.insert(data.end(), buffer, buffer + n);
	fclose(f);
	return data;
}

void TempDir::clear() const {
	_notRewritten.clear();
	removeContents(_path);
}

void TempDir::clearOnRewrite() const {
	removeNotRewritten();
	DIR *d = opendir(_path.c_str());
	if (!d)
		return;
	std::vector<std::string> folders;
	while (struct dirent *e = readdir(d)) {
		if (!strcmp(e->d_name, ".") || !strcmp(e->d_name, ".."))
			continue;
		struct stat st;
		const std::string child = _path + "/" + e->d_name;
		if (lstat(child.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
			folders.push_back(child);
		else
			_notRewritten.insert(e->d_name);
	}
	closedir(d);
	for (const std::string &folder : folders)
		removeTree(folder);
}

void TempDir::removeNotRewritten() const {
	for (const std::string &name : _notRewritten)
		unlink(file(name).c_str());
	_notRewritten.clear();
}

void TempDir::keep() {
	const std::string kept = "/tmp/zz-kept-" + _path.substr(_path.rfind('/') + 1);
	if (rename(_path.c_str(), kept.c_str()) != 0)
		fail("keep", _path);
	fprintf(stderr, "kept for a look: %s\n", kept.c_str());
	_path = kept;
	_creator = -1;
}

TempGameDir::TempGameDir(const std::string &prefix) : TempDir(prefix) {
	Common::File::resetDefaultDirectories();
	Common::File::addDefaultDirectory(Common::String(path().c_str()));
}

TempGameDir::~TempGameDir() {
	Common::File::resetDefaultDirectories();
}
