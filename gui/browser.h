#ifndef GUI_BROWSER_H
#define GUI_BROWSER_H

#include "common/fs.h"
#include "common/str.h"
#include "gui/dialog.h"

namespace GUI {

class ListWidget;
class StaticTextWidget;

enum {
	kChooseCmd = MKTAG('C', 'h', 'o', 's'),
	kGoUpCmd = MKTAG('G', 'o', 'U', 'p')
};

// Picks a directory (directories-only mode) or a file. The directory shown
// last is remembered in "browser_lastpath" and kept between runs of the same
// object. runModal answers 1 for a choice, 0 for Cancel and -1 for Escape.
class BrowserDialog : public Dialog {
public:
	BrowserDialog(const char *title, bool dirBrowser);
	~BrowserDialog() override;

	void open() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	const FilesystemNode &getChoice() const { return _choice; }
	const FilesystemNode &getDirectory() const { return _dir; }
	ListWidget *list() const { return _list; }

protected:
	// Shows _dir; one that cannot be listed (removed, unmounted, no
	// permission) shows empty, and Go up still leads out of it.
	void refreshListing();
	void enterDirectory(const FilesystemNode &dir);

	ListWidget *_list;
	StaticTextWidget *_pathText;
	FilesystemNode _dir;
	FilesystemNodeList _entries;
	FilesystemNode _choice;
	bool _directoriesOnly;
};

// Runs a browser for one pick; true, with the chosen path, after a choice.
bool runBrowserFor(const char *title, bool directoriesOnly, Common::String &path);

// Logs that a node a browser gave cannot be listed as a directory.
void warnNotADirectory(const FilesystemNode &dir);
// The same, and tells the user that the directory cannot be read (removed,
// unmounted, no permission).
void reportUnreadableDirectory(const FilesystemNode &dir);

// Lists sorted by FilesystemNode::operator<, stable for equal names.
void sortNodes(FilesystemNodeList &nodes);

} // End of namespace GUI

#endif
