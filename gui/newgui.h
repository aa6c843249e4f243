#ifndef GUI_NEWGUI_H
#define GUI_NEWGUI_H

#include "common/singleton.h"
#include "common/stack.h"
#include "common/str.h"
#include "common/system.h"
#include "gui/theme.h"

namespace GUI {

class Dialog;

enum {
	kNormalWidgetSize = 1,
	kBigWidgetSize = 2
};

enum {
	kButtonWidth = 72,
	kButtonHeight = 16,
	kBigButtonWidth = 108,
	kBigButtonHeight = 24
};

// The GUI manager: the theme, the stack of open dialogs and the modal loop
// that drives the top one. Dialogs push themselves with open() and run the
// loop with runModal().
class NewGui : public Common::Singleton<NewGui> {
	friend class Dialog;
	friend class Common::Singleton<NewGui>;

public:
	// Switches to the theme of that style; a failed switch brings the
	// previous theme back and answers false.
	bool loadThemeStyle(const Common::String &style);

	Theme *theme() { return _theme; }
	LayoutEvaluator *evaluator() { return _theme->_evaluator; }

	// Hands the manager another theme, which it then owns. The old theme is
	// deleted; the new one is initialised and becomes active at the next
	// event of the run loop, as with loadThemeStyle. False (and the new theme
	// deleted) when its init fails.
	bool setTheme(Theme *theme);

	void openDialog(Dialog *dialog);
	// Takes the current system when no dialog is open.
	void followSystem();
	void closeTopDialog();
	Dialog *topDialog() const { return _dialogStack.empty() ? 0 : _dialogStack.top(); }
	int dialogCount() const { return _dialogStack.size(); }

	void runLoop();
	void redraw();
	void screenChanged();

	// The top dialog forgets its drag widget, so that no widget gets the
	// release of the current press.
	void dropTopDragWidget();

	int getWidgetSize();
	// Button size of the current widget size: 108 x 24 for big widgets,
	// else 72 x 16.
	void getButtonSize(int &w, int &h);
	uint32 getMillis() { return _system->getMillis(); }

	// Whether a full redraw is asked for; a dialog's draw asks for one.
	bool needsRedraw() const { return _needRedraw; }
	void requestRedraw() { _needRedraw = true; }
	bool ownCursorInUse() const { return _useStdCursor; }
	// Whether the overlay size differs from the one the theme was last set
	// up for.
	bool themeOverlaySizeChanged() const;

protected:
	NewGui();
	~NewGui() override {}

	void saveState();
	void restoreState();
	void setupCursor();
	void animateCursor();
	void enableTheme();
	void dropOwnCursor();
	void restoreTheme(const Common::String &style);
	bool initTheme();
	void refreshTheme();
	void rememberThemeOverlaySize();

	OSystem *_system;
	Theme *_theme;
	bool _needRedraw;
	int _lastScreenChangeID;
	Common::FixedStack<Dialog *, 10> _dialogStack;
	bool _stateIsSaved;
	bool _useStdCursor;

	struct {
		int16 x, y;
		uint32 time;
		int count;
	} _lastClick;

	int _cursorAnimateCounter;
	uint32 _cursorAnimateTimer;
	byte _cursor[16 * 16];
	bool _themeChange;
	int _themeOverlayWidth, _themeOverlayHeight;
	// Dialogs closed so far: a loop sees by it that a dialog opened over
	// its own has closed.
	uint32 _closedDialogs;
};

} // End of namespace GUI

#define g_gui (::GUI::NewGui::instance())

#endif
