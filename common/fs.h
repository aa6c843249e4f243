#ifndef COMMON_FS_H
#define COMMON_FS_H

// Platform-independent names of files and directories: a reference-counted
// handle on the backend's node object, cheap to copy and return by value.

#include "common/array.h"
#include "common/str.h"

class AbstractFilesystemNode;
class FilesystemNode;

typedef Common::Array<FilesystemNode> FilesystemNodeList;

class FilesystemNode {
public:
	enum ListMode {
		kListFilesOnly = 1,
		kListDirectoriesOnly = 2,
		kListAll = 3
	};

	// An empty node: not valid, not a directory, lists nothing.
	FilesystemNode();
	// Takes ownership of the backend node.
	explicit FilesystemNode(AbstractFilesystemNode *realNode);
	// An empty path or "." stands for the current directory.
	FilesystemNode(const Common::String &path);
	FilesystemNode(const FilesystemNode &node);
	FilesystemNode &operator=(const FilesystemNode &node);
	virtual ~FilesystemNode();

	// Replaces the list's contents with the entries that the mode admits;
	// false, with the list untouched, for an empty node, a file or a failed
	// listing.
	virtual bool listDir(FilesystemNodeList &fslist, ListMode mode) const;
	virtual bool isDirectory() const;
	// These three need a node that is not empty.
	virtual Common::String displayName() const;
	virtual Common::String name() const;
	virtual Common::String path() const;

	bool isValid() const;
	// The top of the tree is its own parent; an empty node stays empty.
	FilesystemNode getParent() const;
	// Asked of directories; a child that does not exist answers like an
	// empty node.
	FilesystemNode getChild(const Common::String &name) const;

	// Directories first, then by display name ignoring letter case.
	bool operator<(const FilesystemNode &node) const;

private:
	// Out of line: inlined twice into one caller, it makes the compiler fear
	// a use after free that the count rules out.
	__attribute__((noinline)) void release();

	AbstractFilesystemNode *_realNode;
	int *_refCount;
};

#endif
