#ifndef COMMON_FILE_H
#define COMMON_FILE_H

// The disk file of the stream family. Game data is opened by bare name: the
// file is looked up in the default directories through a cache of the names
// found when they were added, in any letter case, so that a game works
// whatever the case of its copied files.

#include <stdio.h>

#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/str.h"
#include "common/stream.h"

class FilesystemNode;

namespace Common {

// The runtime library's fopen and getcwd. Every path the program opens or
// asks for goes through these two, so that a platform that needs its own
// versions (the handheld's resolve relative paths against the program's
// directory) puts them in this one place. On hosts whose separator is "/"
// a "\" in a path is taken as a separator.
FILE *openRuntimeFile(const char *path, const char *mode);
// A stored path (the configuration's, a file-system node's) in the form the
// host's runtime library opens: on hosts whose separator is "/" every "\"
// becomes "/", so that paths written with backslashes (by the handheld's
// nodes, or by earlier builds on this host) open here too.
String toHostPath(const String &path);
// Whether a file name that data gives (a game's script, a theme) names a
// file inside the folder it is looked up in, whatever the host: "/" and "\"
// both separate its parts, and it is refused when it is empty, starts with
// a separator, has a ".." part, or holds a ":" (a drive prefix, or a device
// or a stream on the hosts that have them).
bool isNameInsideFolder(const String &name);
// Whether the last part of name is that of a file the program itself keeps
// in its folders: the configuration file (the one in use and the default
// one, in any letter case), screenshots and the other files named after the
// program, font caches, and the files that saves and settings are written
// through before they take the old file's place. Data is never given one.
bool isNameOfProgramFile(const String &name);
// Fills buf (size characters) with the current directory; null on failure.
char *getCurrentDirectory(char *buf, int size);

// Creates a new, empty file for writing in the directory of path, under a
// name that no other file has and that no other process is handed at the
// same time, for text that is to be renamed over path once it is complete.
// tempPath receives the name; null when no such file can be created.
FILE *createFileBeside(const String &path, String &tempPath);

// Removes from directory ("" for the current one) the files createFileBeside
// made for processes that no longer run: a program killed before it renamed
// such a file leaves it behind for ever. The files of programs still
// running and every other file stay.
void removeFilesLeftBeside(const String &directory);

// While one lives, File::open reads each folder it searches once and takes
// the names it found there for the rest of the pass, even those of a folder
// modified an instant before (which is otherwise read again at every look,
// since a change in the same tick of the file system's clock would not show
// in its time): for a pass of lookups that sees the folders at one moment,
// such as a detection trying every file name of an engine's table. Files
// created, renamed or removed during the pass are seen after it. Passes
// nest.
class FolderListingsHeld {
public:
	FolderListingsHeld();
	~FolderListingsHeld();

	FolderListingsHeld(const FolderListingsHeld &) = delete;
	FolderListingsHeld &operator=(const FolderListingsHeld &) = delete;
};

class File : public SeekableReadStream, public WriteStream {
public:
	enum AccessMode {
		kFileReadMode = 1,
		kFileWriteMode = 2
	};

	File();
	~File() override;

	// True when the name opens for reading, as open would find it; false
	// for a directory.
	static bool exists(const String &filename);

	// Adds one directory to the default directories.
	static void addDefaultDirectory(const String &directory);
	static void addDefaultDirectory(const FilesystemNode &directory);
	// Also level - 1 levels of subdirectories; the files below the top are
	// found under their relative path ("subdir/name"). A directory added
	// again as deep or shallower is not scanned again.
	static void addDefaultDirectoryRecursive(const String &directory, int level, const String &prefix = "");
	static void addDefaultDirectoryRecursive(const FilesystemNode &directory, int level, const String &prefix = "");
	static void resetDefaultDirectories();

	// False when the file is not found; opening an open file is fatal.
	// Writing ignores the default directories: the file is created under
	// the name as given.
	virtual bool open(const String &filename, AccessMode mode = kFileReadMode);
	virtual bool open(const FilesystemNode &node, AccessMode mode = kFileReadMode);
	// For text that is to replace a file as a whole: a new file beside the
	// one open(filename, kFileWriteMode) writes (createFileBeside), tried in
	// the same spellings of the name, "\" taken as a separator alike, so
	// that the file put in place is the one open finds again for reading.
	// targetPath receives the path to rename the new file over, tempPath
	// the new file's; null when none can be created (errno tells why, as
	// for the name as given).
	static FILE *createBeside(const String &filename, String &targetPath, String &tempPath);
	virtual void close();

	bool isOpen() const { return _handle != 0; }
	// The name of the last successful open.
	const char *name() const { return _name.c_str(); }

	bool ioFailed() const override { return _ioFailed; }
	void clearIOFailed() override { _ioFailed = false; }

	// The runtime library's end indicator, which turns true only after a
	// read has failed.
	bool eof() const;
	bool eos() const override { return eof(); }
	uint32 pos() const override;
	uint32 size() const override;
	// SEEK_END adds the offset to the size, as the runtime library does.
	void seek(int32 offs, int whence = SEEK_SET) override;
	uint32 read(void *dataPtr, uint32 dataSize) override;
	// Takes the line's bytes straight from the runtime library's buffer.
	char *readLine(char *buf, uint32 bufSize) override;
	// Reads dataSize bytes at offs of a file open for reading in one
	// request to the system, past the runtime library's buffer (which
	// splits a large read into several); the position stays where it was.
	// Fewer bytes than asked set the failure state.
	uint32 readAt(uint32 offs, void *dataPtr, uint32 dataSize);
	// Returns the count asked for even after a short write; the failure
	// state carries it.
	uint32 write(const void *dataPtr, uint32 dataSize) override;

protected:
	FILE *_handle;
	bool _ioFailed;
	String _name;

private:
	File(const File &);
	File &operator=(const File &);

	static HashMap<String, int> *_defaultDirectories;
	static StringMap *_filesMap;
};

} // End of namespace Common

#endif
