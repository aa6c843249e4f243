/*
 * Lets several handles share one backend node through a heap-allocated count, and forwards queries
 * to that node. Copies raise the count, and release(), called by the destructor and by assignment,
 * lowers it and deletes node and count together at zero. Nodes that the backend returns from
 * listings, getParent and getChild are wrapped in new handles, which then own them.
 */
#include "common/fs.h"

#include "backends/fs/abstract-fs.h"
#include "common/debug.h"

FilesystemNode::FilesystemNode() : _realNode(0), _refCount(0) {
}

FilesystemNode::FilesystemNode(AbstractFilesystemNode *realNode) : _realNode(realNode), _refCount(new int(1)) {
}

FilesystemNode::FilesystemNode(const Common::String &path) : _realNode(0), _refCount(new int(1)) {
	if (path.empty() || path == ".")
		_realNode = AbstractFilesystemNode::makeCurrentDirectoryNode();
	else
		_realNode = AbstractFilesystemNode::makeNodeForPath(path);
}

FilesystemNode::FilesystemNode(const FilesystemNode &node) : _realNode(node._realNode), _refCount(node._refCount) {
	if (_refCount)
		++(*_refCount);
}

FilesystemNode &FilesystemNode::operator=(const FilesystemNode &node) {
	// Taking the other's count first makes assigning a node to itself harmless.
	AbstractFilesystemNode *realNode = node._realNode;
	int *refCount = node._refCount;
	if (refCount)
		++(*refCount);
	release();
	_realNode = realNode;
	_refCount = refCount;
	return *this;
}

FilesystemNode::~FilesystemNode() {
	release();
}

void FilesystemNode::release() {
	if (!_refCount)
		return;
	assert(*_refCount > 0);
	if (--(*_refCount) == 0) {
		delete _refCount;
		delete _realNode;
	}
	// Clearing both pointers leaves an empty handle, so another release() returns at once instead
	// of lowering a count it no longer holds.
	_refCount = 0;
	_realNode = 0;
}

bool FilesystemNode::listDir(FilesystemNodeList &fslist, ListMode mode) const {
	if (!_realNode || !_realNode->isDirectory())
		return false;

	AbstractFilesystemNodeList tmp;
	if (!_realNode->listDir(tmp, mode)) {
		// A failed listing may already have added nodes; no handle owns them yet, so they are
		// deleted here.
		for (uint i = 0; i < tmp.size(); i++)
			delete tmp[i];
		return false;
	}

	fslist.clear();
	for (uint i = 0; i < tmp.size(); i++) {
		// This handle starts the count at 1; the list's copy shares it, so the node outlives the
		// local handle.
		FilesystemNode node(tmp[i]);
		fslist.push_back(node);
	}
	return true;
}

bool FilesystemNode::isDirectory() const {
	return _realNode && _realNode->isDirectory();
}

Common::String FilesystemNode::displayName() const {
	assert(_realNode);
	return _realNode->displayName();
}

Common::String FilesystemNode::name() const {
	assert(_realNode);
	return _realNode->name();
}

Common::String FilesystemNode::path() const {
	assert(_realNode);
	return _realNode->path();
}

bool FilesystemNode::isValid() const {
	return _realNode && _realNode->isValid();
}

FilesystemNode FilesystemNode::getParent() const {
	if (_realNode) {
		AbstractFilesystemNode *parent = _realNode->getParent();
		if (parent)
			return FilesystemNode(parent);
	}
	// Without a parent the result is another handle on the same node, sharing its count.
	return *this;
}

FilesystemNode FilesystemNode::getChild(const Common::String &name) const {
	if (!_realNode)
		return *this;
	assert(_realNode->isDirectory());
	return FilesystemNode(_realNode->getChild(name));
}

bool FilesystemNode::operator<(const FilesystemNode &node) const {
	bool thisDir = isDirectory();
	bool otherDir = node.isDirectory();
	// When the kinds differ, names are not compared: a directory "zoo" sorts before a file "abc".
	if (thisDir != otherDir)
		return thisDir;
	return displayName().compareToIgnoreCase(node.displayName()) < 0;
}
