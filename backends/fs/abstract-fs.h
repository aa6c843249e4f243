#ifndef BACKENDS_FS_ABSTRACT_FS_H
#define BACKENDS_FS_ABSTRACT_FS_H

// The node object behind a FilesystemNode. Each platform provides a subclass
// and the two factories; every node that a backend returns is new and
// belongs to the caller.

#include "common/array.h"
#include "common/fs.h"
#include "common/str.h"

class AbstractFilesystemNode;

typedef Common::Array<AbstractFilesystemNode *> AbstractFilesystemNodeList;

class AbstractFilesystemNode {
public:
	typedef FilesystemNode::ListMode ListMode;

	// A new node for the parent directory, or null at the top.
	virtual AbstractFilesystemNode *getParent() const = 0;
	// A new node for a child of this directory, or null; asked of
	// directories only.
	virtual AbstractFilesystemNode *getChild(const Common::String &name) const = 0;

	virtual ~AbstractFilesystemNode() {}

	// The last component of the path.
	virtual Common::String name() const = 0;
	// The name to show to the user.
	virtual Common::String displayName() const { return name(); }
	virtual bool isValid() const = 0;
	virtual bool isDirectory() const = 0;
	// The full path, usable with the runtime library's file functions.
	virtual Common::String path() const = 0;
	// Appends a new node for each entry that the mode admits; false when the
	// directory cannot be listed.
	virtual bool listDir(AbstractFilesystemNodeList &list, ListMode mode) const = 0;

	static AbstractFilesystemNode *makeNodeForPath(const Common::String &path);
	static AbstractFilesystemNode *makeCurrentDirectoryNode();
};

#endif
