#include "engines/sword2/debug.h"

namespace Sword2 {

Debugger::Debugger(Sword2Engine *vm)
	: _waitingFor(0), _rectangleMode(false), _logicTestMode(false), _rectLeft(0), _rectTop(0), _rectRight(0),
	  _rectBottom(0), _draggingRectangle(0), _vm(vm) {
}

} // End of namespace Sword2
