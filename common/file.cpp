#include "common/file.h"

#include <ctype.h>
#include <errno.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <unistd.h>
#ifndef _WIN32
#include <dirent.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#endif


#include "common/config-manager.h"
#include "common/debug.h"
#include "common/fs.h"
#include "common/line_reader.h"

namespace Common {

String toHostPath(const String &path) {
#ifdef _WIN32
	return path;
#else
	if (!strchr(path.c_str(), '\\'))
		return path;
	String hostPath;
	for (const char *p = path.c_str(); *p; p++)
		hostPath += (*p == '\\') ? '/' : *p;
	return hostPath;
#endif
}

bool isNameInsideFolder(const String &name) {
	const char *p = name.c_str();
	if (!*p || *p == '/' || *p == '\\' || strchr(p, ':'))
		return false;
	while (*p) {
		const size_t length = strcspn(p, "/\\");
		if (length == 2 && p[0] == '.' && p[1] == '.')
			return false;
		p += length;
		if (*p)
			p++;
	}
	return true;
}

namespace {

// Screenshots, the default configuration file, the handheld's logs.
const char *const kProgramFilePrefix = "zivezez";
const char *const kFontCacheExtension = ".fcc";

const char *lastNamePart(const char *name) {
	for (const char *p = name; *p; p++) {
		if (*p == '/' || *p == '\\')
			name = p + 1;
	}
	return name;
}

bool startsWithIgnoringCase(const char *text, const char *prefix) {
	return strncasecmp(text, prefix, strlen(prefix)) == 0;
}

bool endsWithIgnoringCase(const char *text, const char *suffix) {
	const size_t length = strlen(text), suffixLength = strlen(suffix);
	return length >= suffixLength && strcasecmp(text + length - suffixLength, suffix) == 0;
}

long creatorOfFileBeside(const char *name);

} // End of anonymous namespace

bool isNameOfProgramFile(const String &name) {
	const char *last = lastNamePart(name.c_str());
	if (startsWithIgnoringCase(last, kProgramFilePrefix) || endsWithIgnoringCase(last, kFontCacheExtension) ||
	    creatorOfFileBeside(last) != 0)
		return true;
	// A configuration file named on the command line; the files it is
	// replaced through carry its name and a suffix.
	const char *config = lastNamePart(ConfigManager::instance().getConfigFileName().c_str());
	if (!*config || !startsWithIgnoringCase(last, config))
		return false;
	const char next = last[strlen(config)];
	return next == 0 || next == '.';
}

FILE *openRuntimeFile(const char *path, const char *mode) {
	if (!path || !*path)
		return 0;
	return fopen(toHostPath(path).c_str(), mode);
}

char *getCurrentDirectory(char *buf, int size) {
	if (!buf || size <= 0)
		return 0;
	return getcwd(buf, size);
}

FILE *createFileBeside(const String &path, String &tempPath) {
	// The process id keeps programs started side by side apart, the count
	// the files of one process; a name left behind by a killed program is
	// passed over, since the file is only ever created new ("x").
	static uint32 count = 0;
	for (int attempt = 0; attempt < 100; ++attempt) {
		char suffix[48];
		snprintf(suffix, sizeof(suffix), ".%ld-%u.new", (long)getpid(), (unsigned)count++);
		tempPath = path + suffix;
		FILE *f = fopen(tempPath.c_str(), "wbx");
		if (f)
			return f;
		if (errno != EEXIST)
			break;
	}
	// The caller may want to tell the user why.
	const int reason = errno;
	tempPath.clear();
	errno = reason;
	return 0;
}

namespace {

// The process id in a name createFileBeside made ("<name>.<pid>-<n>.new"),
// or 0.
long creatorOfFileBeside(const char *name) {
	const size_t length = strlen(name);
	if (length < 4 || strcmp(name + length - 4, ".new") != 0)
		return 0;
	const char *p = name + length - 4;
	const char *countStart = p;
	while (countStart > name && isdigit((unsigned char)countStart[-1]))
		--countStart;
	if (countStart == p || countStart == name || countStart[-1] != '-')
		return 0;
	const char *pidEnd = countStart - 1, *pidStart = pidEnd;
	while (pidStart > name && isdigit((unsigned char)pidStart[-1]))
		--pidStart;
	// A name of its own before the ".".
	if (pidStart == pidEnd || pidEnd - pidStart > 9 || pidStart - name < 2 || pidStart[-1] != '.')
		return 0;
	return strtol(pidStart, 0, 10);
}

} // End of anonymous namespace

void removeFilesLeftBeside(const String &directory) {
#ifndef _WIN32
	String folder;
	for (const char *p = directory.c_str(); *p; p++)
		folder += (*p == '\\') ? '/' : *p;
	if (folder.empty())
		folder = ".";
	DIR *dir = opendir(folder.c_str());
	if (!dir)
		return;
	while (struct dirent *entry = readdir(dir)) {
		const long pid = creatorOfFileBeside(entry->d_name);
		// A process that runs under another user answers EPERM: it runs.
		if (pid <= 0 || pid == (long)getpid() || kill((pid_t)pid, 0) == 0 || errno != ESRCH)
			continue;
		const String path = folder + "/" + entry->d_name;
		struct stat st;
		if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
			unlink(path.c_str());
	}
	closedir(dir);
#endif
}

HashMap<String, int> *File::_defaultDirectories = 0;
StringMap *File::_filesMap = 0;

namespace {

enum CaseChange {
	kUpperCase,
	kLowerCase,
	kCapitalised
};

String changeCase(const String &name, CaseChange change) {
	String result;
	for (uint i = 0; i < name.size(); i++) {
		int c = (unsigned char)name.c_str()[i];
		if (change == kUpperCase || (change == kCapitalised && i == 0))
			c = toupper(c);
		else
			c = tolower(c);
		result += (char)c;
	}
	return result;
}

// The spellings of a name tried first, in their order: as given, in upper
// case, in lower case, capitalised.
const int kCaseVariantCount = 4;
void caseVariantsOf(const String &name, String (&variants)[kCaseVariantCount]) {
	variants[0] = name;
	variants[1] = changeCase(name, kUpperCase);
	variants[2] = changeCase(name, kLowerCase);
	variants[3] = changeCase(name, kCapitalised);
}

// A file of the directory whose name matches in any letter case, for names
// that none of the usual case variants reach on a file system that tells
// letter case apart.
FILE *openIgnoringCase(const String &directory, const String &name, const char *mode) {
	if (name.contains("/") || name.contains("\\"))
		return 0;
	FilesystemNode dir(directory);
	FilesystemNodeList entries;
	if (!dir.isDirectory() || !dir.listDir(entries, FilesystemNode::kListFilesOnly))
		return 0;
	for (uint i = 0; i < entries.size(); i++) {
		if (entries[i].name().equalsIgnoreCase(name))
			return openRuntimeFile(entries[i].path().c_str(), mode);
	}
	return 0;
}

#ifndef _WIN32

// The names of a folder, read once and used again while the folder stays
// as it was read: a name found in no letter case (detection tries dozens
// that a game does not ship, each with and without a final dot) then costs
// one stat of the folder instead of four opens and a listing. Creating,
// removing or renaming an entry moves the folder's modification time. A
// change in the same tick of the file system's clock as the last one would
// not move it, so a folder modified shortly before it was read is read
// again at the next look. A held pass (FolderListingsHeld) reads each folder
// once.
struct FolderListing {
	dev_t device;
	ino_t inode;
	struct timespec modified;
	// Modified long enough before it was read that any later change shows.
	bool settled;
	// The held pass that read it or found it unchanged, 0 for none.
	uint32 heldPass;
	// Every spelling under its lowercased form, in the order the folder
	// lists them.
	HashMap<String, Array<String>, CaseSensitiveString_Hash, CaseSensitiveString_EqualTo> spellings;
};

// Longer than the tick of the coarsest clock of a usual file system (two
// seconds, on FAT-formatted cards).
const time_t kSettledSeconds = 2;
// A bound on what the cache holds; past it, it starts afresh.
const uint kMaxListedFolders = 32;

// File::open may run on the audio or timer thread as well as the game's.
pthread_mutex_t g_listingsLock = PTHREAD_MUTEX_INITIALIZER;
HashMap<String, FolderListing *, CaseSensitiveString_Hash, CaseSensitiveString_EqualTo> *g_listings = 0;
uint32 g_heldPassDepth = 0;
uint32 g_heldPass = 0;

struct timespec modificationTime(const struct stat &st) {
#ifdef __APPLE__
	return st.st_mtimespec;
#else
	return st.st_mtim;
#endif
}

bool sameTime(const struct timespec &a, const struct timespec &b) {
	return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool stillAsRead(const FolderListing &listing, const struct stat &st) {
	return listing.settled && listing.device == st.st_dev && listing.inode == st.st_ino &&
	       sameTime(listing.modified, modificationTime(st));
}

void forgetListings() {
	for (auto it = g_listings->begin(); it != g_listings->end(); ++it)
		delete it->_value;
	g_listings->clear();
}

// The listing of the host folder, read again when it may have changed; null
// when the folder cannot be read. Called with g_listingsLock held.
const FolderListing *listingOf(const String &folder) {
	if (!g_listings)
		g_listings = new HashMap<String, FolderListing *, CaseSensitiveString_Hash, CaseSensitiveString_EqualTo>();
	FolderListing *known = g_listings->contains(folder) ? g_listings->getVal(folder) : 0;
	// A held pass takes the folder as it read it, without a look at its time.
	if (known && g_heldPassDepth > 0 && known->heldPass == g_heldPass)
		return known;
	struct stat st;
	if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
		return 0;
	if (known) {
		if (stillAsRead(*known, st)) {
			if (g_heldPassDepth > 0)
				known->heldPass = g_heldPass;
			return known;
		}
		delete known;
		g_listings->erase(folder);
	}

	// The clock first, then the folder's time: a change after the time was
	// taken carries a later one, unless it falls in the same tick.
	struct timespec now;
	clock_gettime(CLOCK_REALTIME, &now);
	DIR *dir = opendir(folder.c_str());
	if (!dir)
		return 0;
	if (fstat(dirfd(dir), &st) != 0) {
		closedir(dir);
		return 0;
	}
	FolderListing *listing = new FolderListing();
	listing->device = st.st_dev;
	listing->inode = st.st_ino;
	listing->modified = modificationTime(st);
	listing->settled = listing->modified.tv_sec + kSettledSeconds <= now.tv_sec;
	listing->heldPass = g_heldPassDepth > 0 ? g_heldPass : 0;
	while (struct dirent *entry = readdir(dir)) {
		String key(entry->d_name);
		key.toLowercase();
		listing->spellings.getOrCreateVal(key).push_back(entry->d_name);
	}
	closedir(dir);

	if (g_listings->size() >= kMaxListedFolders)
		forgetListings();
	g_listings->setVal(folder, listing);
	return listing;
}

// What openWithCaseVariants opens, found through the folder's listing: the
// variants in their order where the folder has them, then the first other
// spelling that is no folder (a dangling link counts as a file).
FILE *openListed(const FolderListing &listing, const String &base, const String &name, const char *mode) {
	String key(name);
	key.toLowercase();
	if (!listing.spellings.contains(key))
		return 0;
	const Array<String> &spellings = listing.spellings.getVal(key);
	String variants[kCaseVariantCount];
	caseVariantsOf(name, variants);
	for (const String &variant : variants) {
		for (uint i = 0; i < spellings.size(); i++) {
			if (spellings[i] != variant)
				continue;
			if (FILE *handle = openRuntimeFile((base + variant).c_str(), mode))
				return handle;
			break;
		}
	}
	for (uint i = 0; i < spellings.size(); i++) {
		const String path = base + spellings[i];
		struct stat st;
		if (stat(toHostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode))
			continue;
		return openRuntimeFile(path.c_str(), mode);
	}
	return 0;
}

// Whether the listing answers for a name read from the directory: a name
// with a folder part of its own, or a directory the base is not made by
// appending "/" to, takes the way without it.
bool listable(const String &directory, const String &name) {
	if (name.contains("/") || name.contains("\\"))
		return false;
	return directory.empty() || directory.lastChar() != ':';
}

#endif

// The name as given, then in upper case, in lower case and capitalised, in
// one directory ("" for the current one); the directory part is never
// changed. Reading also finds the name in any other letter case.
FILE *openWithCaseVariants(const String &directory, const String &name, const char *mode, bool forReading) {
	String base(directory);
	if (!base.empty()) {
		char last = base.lastChar();
		if (last != ':' && last != '/' && last != '\\')
			base += '/';
	}

#ifndef _WIN32
	if (forReading && listable(directory, name)) {
		pthread_mutex_lock(&g_listingsLock);
		const FolderListing *listing = listingOf(directory.empty() ? String(".") : toHostPath(directory));
		FILE *handle = listing ? openListed(*listing, base, name, mode) : 0;
		pthread_mutex_unlock(&g_listingsLock);
		if (listing)
			return handle;
	}
#endif

	String variants[kCaseVariantCount];
	caseVariantsOf(name, variants);
	FILE *handle = 0;
	for (int i = 0; i < kCaseVariantCount && !handle; i++)
		handle = openRuntimeFile((base + variants[i]).c_str(), mode);
	if (!handle && forReading)
		handle = openIgnoringCase(directory, name, mode);
	return handle;
}

} // End of anonymous namespace

FolderListingsHeld::FolderListingsHeld() {
#ifndef _WIN32
	pthread_mutex_lock(&g_listingsLock);
	if (g_heldPassDepth++ == 0)
		++g_heldPass;
	pthread_mutex_unlock(&g_listingsLock);
#endif
}

FolderListingsHeld::~FolderListingsHeld() {
#ifndef _WIN32
	pthread_mutex_lock(&g_listingsLock);
	--g_heldPassDepth;
	pthread_mutex_unlock(&g_listingsLock);
#endif
}

File::File() : _handle(0), _ioFailed(false) {
}

File::~File() {
	close();
}

bool File::exists(const String &filename) {
	if (FilesystemNode(filename).isDirectory())
		return false;
	File file;
	return file.open(filename, kFileReadMode);
}

void File::addDefaultDirectory(const String &directory) {
	addDefaultDirectoryRecursive(FilesystemNode(directory), 1, "");
}

void File::addDefaultDirectory(const FilesystemNode &directory) {
	addDefaultDirectoryRecursive(directory, 1, "");
}

void File::addDefaultDirectoryRecursive(const String &directory, int level, const String &prefix) {
	addDefaultDirectoryRecursive(FilesystemNode(directory), level, prefix);
}

void File::addDefaultDirectoryRecursive(const FilesystemNode &directory, int level, const String &prefix) {
	if (level <= 0)
		return;

	FilesystemNodeList entries;
	if (!directory.listDir(entries, FilesystemNode::kListAll))
		return;

	if (!_defaultDirectories)
		_defaultDirectories = new HashMap<String, int>();
	String path = directory.path();
	if (_defaultDirectories->contains(path) && _defaultDirectories->getVal(path) >= level)
		return;
	_defaultDirectories->setVal(path, level);

	if (!_filesMap)
		_filesMap = new StringMap();

	for (uint i = 0; i < entries.size(); i++) {
		const FilesystemNode &entry = entries[i];
		if (entry.isDirectory()) {
			addDefaultDirectoryRecursive(entry, level - 1, prefix + entry.name() + "/");
		} else {
			String key = prefix + entry.name();
			key.toLowercase();
			// The first file found under a key wins.
			if (!_filesMap->contains(key))
				_filesMap->setVal(key, entry.path());
		}
	}
}

void File::resetDefaultDirectories() {
	delete _defaultDirectories;
	delete _filesMap;
	_defaultDirectories = 0;
	_filesMap = 0;
}

bool File::open(const String &filename, AccessMode mode) {
	assert(mode == kFileReadMode || mode == kFileWriteMode);

	if (filename.empty())
		error("File::open: No filename was specified");
	if (_handle)
		error("File::open: This file object already is opened (%s), won't open '%s'", _name.c_str(), filename.c_str());

	_name.clear();
	clearIOFailed();

	const bool reading = mode == kFileReadMode;
	const char *modeStr = reading ? "rb" : "wb";

	if (reading) {
		String key(filename);
		key.toLowercase();
		String dottedKey = key + ".";
		if (_filesMap && (_filesMap->contains(key) || _filesMap->contains(dottedKey))) {
			// A cached file is looked for nowhere else.
			const String &path = _filesMap->contains(key) ? _filesMap->getVal(key) : _filesMap->getVal(dottedKey);
			debug(3, "Opening hashed: %s", path.c_str());
			_handle = openRuntimeFile(path.c_str(), "rb");
		} else {
			if (_defaultDirectories) {
				HashMap<String, int>::const_iterator it;
				for (it = _defaultDirectories->begin(); it != _defaultDirectories->end() && !_handle; ++it)
					_handle = openWithCaseVariants(it->_key, filename, modeStr, true);
			}
			if (!_handle)
				_handle = openWithCaseVariants("", filename, modeStr, true);
		}
	} else {
		_handle = openWithCaseVariants("", filename, modeStr, false);
	}

	if (!_handle) {
		debug(2, reading ? "File %s not found" : "File %s not opened", filename.c_str());
		return false;
	}
	_name = filename;
	return true;
}

FILE *File::createBeside(const String &filename, String &targetPath, String &tempPath) {
	targetPath.clear();
	tempPath.clear();
	if (filename.empty()) {
		errno = ENOENT;
		return 0;
	}
	String variants[kCaseVariantCount];
	caseVariantsOf(filename, variants);
	int reasonForName = 0;
	for (int i = 0; i < kCaseVariantCount; i++) {
		const String path = toHostPath(variants[i]);
		if (FILE *f = createFileBeside(path, tempPath)) {
			targetPath = path;
			return f;
		}
		if (i == 0)
			reasonForName = errno;
	}
	errno = reasonForName;
	return 0;
}

bool File::open(const FilesystemNode &node, AccessMode mode) {
	assert(mode == kFileReadMode || mode == kFileWriteMode);

	if (!node.isValid()) {
		warning("File::open: Trying to open an invalid FilesystemNode object");
		return false;
	}
	if (node.isDirectory()) {
		warning("File::open: Trying to open a FilesystemNode which is a directory");
		return false;
	}
	String filename = node.name();
	if (_handle)
		error("File::open: This file object already is opened (%s), won't open '%s'", _name.c_str(), filename.c_str());

	clearIOFailed();
	_name.clear();

	const bool reading = mode == kFileReadMode;
	_handle = openRuntimeFile(node.path().c_str(), reading ? "rb" : "wb");
	if (!_handle) {
		debug(2, reading ? "File %s not found" : "File %s not opened", filename.c_str());
		return false;
	}
	_name = filename;
	return true;
}

void File::close() {
	if (_handle)
		fclose(_handle);
	_handle = 0;
}

bool File::eof() const {
	if (!_handle)
		error("File::eof: File is not open!");
	return feof(_handle) != 0;
}

uint32 File::pos() const {
	if (!_handle)
		error("File::pos: File is not open!");
	long p = ftell(_handle);
	return p < 0 ? 0 : (uint32)p;
}

uint32 File::size() const {
	if (!_handle)
		error("File::size: File is not open!");
	long oldPos = ftell(_handle);
	fseek(_handle, 0, SEEK_END);
	long length = ftell(_handle);
	fseek(_handle, oldPos, SEEK_SET);
	return length < 0 ? 0 : (uint32)length;
}

void File::seek(int32 offs, int whence) {
	if (!_handle)
		error("File::seek: File is not open!");
	// Readers of chunked files seek to where they stand before most reads;
	// the runtime library asks the system where the file is at every
	// seek, even one inside its buffer. A seek to the place the stream
	// stands, with no end of file to clear, changes nothing.
	if (whence != SEEK_END && !feof(_handle)) {
		const long here = ftell(_handle);
		if (here >= 0 && (whence == SEEK_SET ? (long)offs : here + offs) == here)
			return;
	}
	if (fseek(_handle, offs, whence) != 0)
		clearerr(_handle);
}

uint32 File::read(void *dataPtr, uint32 dataSize) {
	if (!_handle)
		error("File::read: File is not open!");
	if (dataSize == 0)
		return 0;
	uint32 n = (uint32)fread(dataPtr, 1, dataSize, _handle);
	if (n < dataSize)
		_ioFailed = true;
	return n;
}

namespace {

// A file's bytes from the runtime library's buffer, as a read of one byte
// would give them, without a call through the stream per byte. A seek
// back over bytes read ahead would cost a system call per line.
class RuntimeFileLineSource {
public:
	RuntimeFileLineSource(FILE *handle, bool &ioFailed) : _handle(handle), _ioFailed(ioFailed), _last(0) {
#ifndef _WIN32
		flockfile(_handle);
#endif
	}
	~RuntimeFileLineSource() {
#ifndef _WIN32
		funlockfile(_handle);
#endif
	}

	bool next(byte &c) {
#ifndef _WIN32
		const int got = getc_unlocked(_handle);
#else
		const int got = getc(_handle);
#endif
		if (got == EOF) {
			_ioFailed = true;
			return false;
		}
		c = _last = (byte)got;
		return true;
	}
	void putBack() { ungetc(_last, _handle); }
	void finish() {}

private:
	FILE *_handle;
	bool &_ioFailed;
	byte _last;
};

} // End of anonymous namespace

char *File::readLine(char *buf, uint32 bufSize) {
	// As every stream's line reader, it checks the buffer, then the end
	// (which a closed file fails), before it takes the file's lock.
	assert(buf != 0 && bufSize > 0);
	if (eos())
		return 0;
	RuntimeFileLineSource src(_handle, _ioFailed);
	return readLineFrom(*this, src, buf, bufSize);
}

uint32 File::readAt(uint32 offs, void *dataPtr, uint32 dataSize) {
	if (!_handle)
		error("File::readAt: File is not open!");
	uint32 n = 0;
	// The system may hand over less than asked (a signal, a file that
	// ends): the rest is asked for again.
	while (n < dataSize) {
		const ssize_t got = pread(fileno(_handle), (uint8 *)dataPtr + n, dataSize - n, (off_t)offs + n);
		if (got < 0 && errno == EINTR)
			continue;
		if (got <= 0)
			break;
		n += (uint32)got;
	}
	if (n < dataSize)
		_ioFailed = true;
	return n;
}

uint32 File::write(const void *dataPtr, uint32 dataSize) {
	if (!_handle)
		error("File::write: File is not open!");
	if (dataSize == 0)
		return 0;
	if (fwrite(dataPtr, 1, dataSize, _handle) != dataSize)
		_ioFailed = true;
	return dataSize;
}

} // End of namespace Common
