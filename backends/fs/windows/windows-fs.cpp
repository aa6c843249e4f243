#include "backends/fs/windows/windows-fs.h"

#include "backends/fs/windows/win32-file-api.h"
#include "common/debug.h"

namespace {

// Paths of MAX_PATH characters or more do not fit the platform's buffers;
// such a path converts to "", which names nothing.
struct WideText {
	WCHAR text[MAX_PATH];

	explicit WideText(const Common::String &str) {
		if (MultiByteToWideChar(CP_ACP, 0, str.c_str(), -1, text, MAX_PATH) == 0) {
			warning("WindowsFilesystemNode: path too long: '%s'", str.c_str());
			text[0] = 0;
		}
	}
};

Common::String toEightBit(const WCHAR *str) {
	char buf[MAX_PATH];
	if (WideCharToMultiByte(CP_ACP, 0, str, -1, buf, MAX_PATH, 0, 0) == 0)
		buf[0] = 0;
	return Common::String(buf);
}

// A path stored in the host's form ("/" separators, Common::toHostPath)
// names the same node as the one with backslashes.
bool isSeparator(char c) {
	return c == '\\' || c == '/';
}

// Everything after the last separator that comes before the final
// character, so that a final separator stays part of the component.
Common::String lastPathComponent(const Common::String &str) {
	const char *text = str.c_str();
	int i = (int)str.size() - 2;
	while (i >= 0 && !isSeparator(text[i]))
		i--;
	return Common::String(text + i + 1);
}

DWORD attributesOf(const Common::String &path) {
	WideText wide(path);
	return GetFileAttributesW(wide.text);
}

Common::String withFinalBackslash(const Common::String &path) {
	if (isSeparator(path.lastChar()))
		return path;
	return path + "\\";
}

} // End of anonymous namespace

WindowsFilesystemNode::WindowsFilesystemNode()
	: _displayName("Root"), _isDirectory(true), _isValid(true), _isPseudoRoot(false), _path("\\") {
}

WindowsFilesystemNode::WindowsFilesystemNode(const Common::String &p)
	: _isDirectory(false), _isValid(false), _isPseudoRoot(false) {
	assert(p.size() > 0);
	_path = p;
	_displayName = lastPathComponent(_path);
	DWORD attributes = attributesOf(_path);
	if (attributes != INVALID_FILE_ATTRIBUTES) {
		_isValid = true;
		_isDirectory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	}
}

AbstractFilesystemNode *WindowsFilesystemNode::getParent() const {
	if (_isPseudoRoot)
		return 0;
	if (_path.size() <= 3)
		return new WindowsFilesystemNode();

	Common::String component = lastPathComponent(_path);
	// A relative name without any backslash lies in the current directory.
	if (component.size() == _path.size())
		return makeCurrentDirectoryNode();
	Common::String parentPath(_path.c_str(), _path.size() - component.size());
	WindowsFilesystemNode *parent = new WindowsFilesystemNode();
	parent->_path = parentPath;
	parent->_displayName = lastPathComponent(parentPath);
	parent->_isDirectory = true;
	parent->_isValid = true;
	// The parent of a node that exists exists too; for one that does not,
	// the parent is asked instead of assumed.
	if (!_isValid) {
		DWORD attributes = attributesOf(parentPath);
		parent->_isValid = attributes != INVALID_FILE_ATTRIBUTES;
		parent->_isDirectory = parent->_isValid && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
	}
	return parent;
}

AbstractFilesystemNode *WindowsFilesystemNode::getChild(const Common::String &n) const {
	assert(_isDirectory);
	Common::String newPath = withFinalBackslash(_path) + n;
	if (attributesOf(newPath) == INVALID_FILE_ATTRIBUTES)
		return 0;
	return new WindowsFilesystemNode(newPath);
}

bool WindowsFilesystemNode::listDir(AbstractFilesystemNodeList &list, ListMode mode) const {
	assert(_isDirectory);
	if (_isPseudoRoot)
		return true;

	Common::String base = withFinalBackslash(_path);
	WideText pattern(base + "*");
	WIN32_FIND_DATAW entry;
	HANDLE search = FindFirstFileW(pattern.text, &entry);
	if (search == INVALID_HANDLE_VALUE)
		return false;

	do {
		Common::String entryName = toEightBit(entry.cFileName);
		if (entryName.empty() || entryName == "." || entryName == "..")
			continue;
		bool isDirectory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
		if (isDirectory && mode == FilesystemNode::kListFilesOnly)
			continue;
		if (!isDirectory && mode == FilesystemNode::kListDirectoriesOnly)
			continue;

		WindowsFilesystemNode *node = new WindowsFilesystemNode();
		node->_displayName = entryName;
		node->_path = base + entryName;
		if (isDirectory)
			node->_path += "\\";
		node->_isDirectory = isDirectory;
		node->_isValid = true;
		list.push_back(node);
	} while (FindNextFileW(search, &entry));

	FindClose(search);
	return true;
}

AbstractFilesystemNode *AbstractFilesystemNode::makeNodeForPath(const Common::String &path) {
	return new WindowsFilesystemNode(path);
}

AbstractFilesystemNode *AbstractFilesystemNode::makeCurrentDirectoryNode() {
	char buf[MAX_PATH];
	getWindowsCurrentDirectory(buf, MAX_PATH);
	Common::String path(buf);
	if (path.empty()) {
		warning("Assertion failed p.size() > 0 (%s, %d)", __FILE__, __LINE__);
		path = ".";
	}
	return new WindowsFilesystemNode(withFinalBackslash(path));
}
