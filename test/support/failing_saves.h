#ifndef TEST_SUPPORT_FAILING_SAVES_H
#define TEST_SUPPORT_FAILING_SAVES_H

// A save folder where no save gets written, and a watch on the message boxes
// that tell the player so:
//
//   FailingSaves saves;                        // every save fails ...
//   saves.failure = FailingSaves::kWriteFails; // ... this way
//   saves.files["game.s01"] = old;             // old saves stay readable
//   system.setSavefileManager(&saves);
//   MessageWatch messages(system);
//   driver.setEveryWait([&] { messages.onWait(); });  // or a delay hook
//   ... the game saves ...
//   EXPECT_EQ(1u, messages.seen.size());
//   EXPECT_NE(std::string::npos, messages.seen[0].find("game.s01"));
//
// Failures as the save-file manager meets them on a full disk, a read-only
// or missing folder: the file does not open, a write takes nothing, or the
// bytes were taken but finishing the file failed. A failed save never
// touches the old file of its name, as the real manager writes beside it.
// Header only: the kit's library does not link the GUI.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "gui/dialog.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/support/memory_saves.h"
#include "test/support/test_system.h"

class FailingSaves : public MemorySaves {
public:
	enum Failure { kOpenFails, kWriteFails, kFinishFails };

	Common::OutSaveFile *openForSaving(const char *name) override {
		attempts.push_back(name);
		return failure == kOpenFails ? nullptr : new Saving(failure);
	}

	Failure failure = kOpenFails;
	// The names the game tried to save, in order.
	std::vector<std::string> attempts;

private:
	class Saving : public Common::OutSaveFile {
	public:
		explicit Saving(Failure failure) : _failure(failure) {}
		uint32 write(const void *, uint32 size) override {
			if (_failure == kWriteFails) {
				_failed = true;
				return 0;
			}
			return size;
		}
		void finalize() override { _failed = true; }
		bool ioFailed() const override { return _failed; }

	private:
		Failure _failure;
		bool _failed = false;
	};
};

// The text of the GUI message box on top ("" when there is none), its lines
// joined with newlines as the player reads them, top to bottom.
inline std::string openMessageText() {
	GUI::MessageDialog *message = dynamic_cast<GUI::MessageDialog *>(g_gui.topDialog());
	if (!message)
		return "";
	std::vector<std::pair<int, std::string>> lines;
	for (GUI::Widget *w = message->firstChild(); w; w = w->next())
		if (w->getType() == GUI::kStaticTextWidget)
			lines.push_back({ w->getAbsoluteY(), static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str() });
	std::sort(lines.begin(), lines.end());
	std::string text;
	for (const auto &line : lines)
		text += (text.empty() ? "" : "\n") + line.second;
	return text;
}

// Called after each of the game's waits: a message box with a button that
// has come up is read and closed with Return, as a player would.
class MessageWatch {
public:
	explicit MessageWatch(TestSystem &system) : _system(system) {}

	void onWait() {
		GUI::Dialog *top = g_gui.topDialog();
		if (!dynamic_cast<GUI::MessageDialog *>(top) || dynamic_cast<GUI::TimedMessageDialog *>(top)) {
			// Gone: the next box may well live where this one did.
			_answered = nullptr;
			return;
		}
		if (top == _answered)
			return;
		_answered = top;
		seen.push_back(openMessageText());
		_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	}

	// The text of each message box, in the order they came.
	std::vector<std::string> seen;

private:
	TestSystem &_system;
	GUI::Dialog *_answered = nullptr;
};

#endif
