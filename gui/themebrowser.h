#ifndef GUI_THEMEBROWSER_H
#define GUI_THEMEBROWSER_H

#include "common/array.h"
#include "common/fs.h"
#include "common/str.h"
#include "gui/dialog.h"

namespace GUI {

class ListWidget;

// Lists the built-in theme and the usable theme files of the theme path,
// the extra path (four levels deep) and the current directory; the choice
// is the theme's file name without its extension.
class ThemeBrowser : public Dialog {
public:
	struct ThemeEntry {
		Common::String name;
		Common::String file;
	};

	ThemeBrowser();
	~ThemeBrowser() override;

	void open() override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	const Common::String &getChosenTheme() const { return _chosen; }
	const Common::Array<ThemeEntry> &themes() const { return _themes; }
	ListWidget *list() const { return _list; }

	// The file name without its last extension; empty when it has none.
	static Common::String stripExtension(const Common::String &fileName);

protected:
	void refreshListing();
	void scanDirectory(const Common::String &path, int depth);
	bool readThemeEntry(const FilesystemNode &node, ThemeEntry &entry);

	ListWidget *_list;
	Common::String _chosen;
	Common::Array<ThemeEntry> _themes;
};

} // End of namespace GUI

#endif
