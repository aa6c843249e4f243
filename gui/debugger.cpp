#include "gui/debugger.h"

namespace GUI {

Debugger::Debugger() : _isAttached(false), _errStr(0) {
}

Debugger::~Debugger() {
}

void Debugger::attach(const char *entry) {
	_errStr = entry;
	_isAttached = true;
}

void Debugger::onFrame() {
	// The interactive console is not built yet: detach so that a later
	// attach starts a new session.
	_isAttached = false;
	_errStr = 0;
}

} // End of namespace GUI
