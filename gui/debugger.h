#ifndef GUI_DEBUGGER_H
#define GUI_DEBUGGER_H

namespace GUI {

// An engine's debug console. The fatal error path attaches it with the error
// message and runs one frame, which opens the console with the message shown.
class Debugger {
public:
	Debugger();
	virtual ~Debugger();

	// Marks the console to open on the next frame; entry is a message to show
	// first, or null. The text is used only until the next onFrame returns.
	void attach(const char *entry = 0);
	bool isAttached() const { return _isAttached; }

	// Runs the console when it is attached.
	virtual void onFrame();

protected:
	bool _isAttached;
	const char *_errStr;
};

} // End of namespace GUI

#endif
