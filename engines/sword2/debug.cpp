#include "engines/sword2/debug.h"

namespace Sword2 {

Debugger::Debugger(Sword2Engine *vm) : _waitingFor(0), _vm(vm) {
}

} // End of namespace Sword2
