#ifndef SWORD2_DEBUG_H
#define SWORD2_DEBUG_H

#include "common/types.h"
#include "gui/debugger.h"

namespace Sword2 {

class Sword2Engine;

// The engine's console, and what the on-screen debug display reads.
class Debugger : public GUI::Debugger {
public:
	explicit Debugger(Sword2Engine *vm);

	// The message shown when the console opens next, or null.
	const char *pendingMessage() const { return _errStr; }

	// The object the running script waits for (0 = none).
	uint32 _waitingFor;
	// The display switches that other parts of the engine read.
	bool _rectangleMode;
	bool _logicTestMode;
	// The rectangle dragged out with the pointer, and the drag's state.
	int _rectLeft, _rectTop, _rectRight, _rectBottom;
	int _draggingRectangle;

private:
	Sword2Engine *_vm;
};

} // End of namespace Sword2

#endif
