#ifndef GUI_MASSADD_H
#define GUI_MASSADD_H

#include "common/array.h"
#include "common/fs.h"
#include "common/game.h"
#include "gui/dialog.h"

namespace GUI {

class ButtonWidget;
class StaticTextWidget;

// Walks a directory tree in slices of the GUI loop, detecting at most one
// game per directory; OK adds every game found as a new target and saves
// the configuration, Cancel adds nothing.
class MassAddDialog : public Dialog {
public:
	MassAddDialog(const FilesystemNode &startDir);
	~MassAddDialog() override;

	void open() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;
	void handleTickle() override;

	const GameList &found() const { return _found; }
	bool scanComplete() const { return _pending.empty(); }
	int failedDirCount() const { return _failedDirCount; }

protected:
	Common::Array<FilesystemNode> _pending;
	GameList _found;
	int _dirCount;
	// Directories that could not be listed (removed or unreadable while
	// the scan ran); they are skipped.
	int _failedDirCount;
	ButtonWidget *_okButton;
	StaticTextWidget *_dirProgress;
	StaticTextWidget *_gameProgress;
};

} // End of namespace GUI

#endif
