#ifndef BACKENDS_FS_WINDOWS_WINDOWS_FS_H
#define BACKENDS_FS_WINDOWS_WINDOWS_FS_H

// File-system nodes over the Windows file functions. Paths use "\" as the
// separator under one root, "\". A node is a snapshot: whether it exists and
// is a directory is read when it is made and never refreshed.

#include "backends/fs/abstract-fs.h"
#include "common/str.h"

class WindowsFilesystemNode : public AbstractFilesystemNode {
public:
	// The root: "\", shown as "Root".
	WindowsFilesystemNode();
	// The path is kept as given; its last component becomes the name.
	explicit WindowsFilesystemNode(const Common::String &path);

	AbstractFilesystemNode *getParent() const override;
	AbstractFilesystemNode *getChild(const Common::String &name) const override;

	Common::String name() const override { return _displayName; }
	Common::String displayName() const override { return _displayName; }
	bool isValid() const override { return _isValid; }
	bool isDirectory() const override { return _isDirectory; }
	// Directory paths made by listing, by getParent and for the current
	// directory end with "\".
	Common::String path() const override { return _path; }
	bool listDir(AbstractFilesystemNodeList &list, ListMode mode) const override;

private:
	Common::String _displayName;
	bool _isDirectory;
	bool _isValid;
	// A node above the root that only lists; never set here, where the
	// root is a real directory.
	bool _isPseudoRoot;
	Common::String _path;
};

#endif
