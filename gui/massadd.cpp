/*
 * Scans a directory tree in short steps, then registers the games it found. The constructor seeds
 * the pending list with the start directory; each tickle takes directories off it, collects games
 * and adds subdirectories, until the list is empty. Only then is OK enabled, and its command
 * passes the collected games to registerDetectedGame.
 */
#include "gui/massadd.h"

#include "base/plugins.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/system.h"
#include "gui/browser.h"
#include "gui/launcher.h"
#include "gui/message.h"
#include "gui/widget.h"

#include <stdio.h>

namespace GUI {

namespace {

enum {
	kSliceMillis = 49
};

} // End of anonymous namespace

MassAddDialog::MassAddDialog(const FilesystemNode &startDir)
	: Dialog("massadddialog"), _dirCount(0), _failedDirCount(0) {
	new StaticTextWidget(this, "massadddialog_caption", "Mass Add Dialog");
	_dirProgress = new StaticTextWidget(this, "massadddialog_dirprogress", "... progress ...");
	_gameProgress = new StaticTextWidget(this, "massadddialog_gameprogress", "... progress ...");

	_okButton = new ButtonWidget(this, "massadddialog_ok", "OK", kOkCmd, '\n');
	_okButton->clearFlags(kWidgetEnabled);
	new ButtonWidget(this, "massadddialog_cancel", "Cancel", kCancelCmd, 23);

	_pending.push_back(startDir);
}

MassAddDialog::~MassAddDialog() {
}

void MassAddDialog::open() {
	relayout();
	Dialog::open();
}

void MassAddDialog::handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {
	switch (cmd) {
	case kOkCmd:
		for (uint i = 0; i < _found.size(); ++i) {
			if (!registerDetectedGame(_found[i]).empty())
				printf("  Added gameid '%s', desc '%s'\n", _found[i].gameid().c_str(), _found[i].description().c_str());
		}
		// Registering changes only the configuration in memory, so one write after the loop saves
		// all the new targets.
		Common::ConfigManager::instance().writeConfigFile();
		close();
		break;
	case kCancelCmd:
		close();
		break;
	default:
		Dialog::handleCommand(sender, cmd, data);
	}
}

void MassAddDialog::handleTickle() {
	// An empty list means the scan has ended and the final labels are set, so later ticks do
	// nothing.
	if (_pending.empty())
		return;

	const uint32 start = g_system->getMillis();
	// The clock is read only between directories, so a slow one can overrun the slice. With start
	// at 1000, another directory is begun at 1049 but not at 1050.
	while (!_pending.empty() && g_system->getMillis() - start <= kSliceMillis) {
		// A copy, since the element is removed next. Taking from the back makes the walk
		// depth-first.
		const FilesystemNode dir = _pending.back();
		_pending.remove_at(_pending.size() - 1);

		FilesystemNodeList files;
		if (!dir.listDir(files, FilesystemNode::kListAll)) {
			warnNotADirectory(dir);
			_failedDirCount++;
			_dirCount++;
			continue;
		}

		const GameList candidates = PluginManager::instance().detectGames(files);
		if (!candidates.empty()) {
			// Only the first candidate is kept, with its path set to the directory just scanned.
			GameDescriptor game = candidates[0];
			game["path"] = Common::toHostPath(dir.path());
			_found.push_back(game);
		}

		for (uint i = 0; i < files.size(); ++i) {
			if (files[i].isDirectory())
				_pending.push_back(files[i]);
		}
		_dirCount++;
	}

	char buf[256];
	if (_pending.empty()) {
		_okButton->setFlags(kWidgetEnabled);
		if (_failedDirCount)
			snprintf(buf, sizeof(buf), "Scan complete! %d directories could not be read.", _failedDirCount);
		else
			snprintf(buf, sizeof(buf), "Scan complete!");
		_dirProgress->setLabel(buf);
		snprintf(buf, sizeof(buf), "Discovered %d games.", (int)_found.size());
		_gameProgress->setLabel(buf);
	} else {
		snprintf(buf, sizeof(buf), "Scanned %d directories ...", _dirCount);
		_dirProgress->setLabel(buf);
		snprintf(buf, sizeof(buf), "Discovered %d games ...", (int)_found.size());
		_gameProgress->setLabel(buf);
	}

	drawDialog();
}

} // End of namespace GUI
