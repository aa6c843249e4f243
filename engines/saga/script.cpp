#include "engines/saga/script.h"

#include "common/debug.h"
#include "engines/saga/saga.h"

namespace Saga {

namespace {

struct VerbNumbers {
	int firstGame;
	int secondGame;
};

// By verb kind. The second game has no open or close verb: -2 matches none.
const VerbNumbers kVerbNumbers[kVerbTypesCount] = {
	{ 0, 0 },    // none
	{ 3, 1 },    // walk to
	{ 7, 7 },    // give
	{ 8, 4 },    // use
	{ 10, 10 },  // enter (stepping into a zone)
	{ 2, 2 },    // look at
	{ 1, 3 },    // pick up
	{ 5, -2 },   // open
	{ 6, -2 },   // close
	{ 4, 5 },    // talk to
	{ 13, 13 },  // walk only (zone verb)
	{ 14, 14 },  // look only (zone verb)
	{ 9, 9 },    // options
};

} // End of anonymous namespace

Script::Script(SagaEngine *vm) : _vm(vm) {
}

int Script::getVerbType(int verbType) const {
	if (verbType < 0 || verbType >= kVerbTypesCount)
		error("Script::getVerbType() unknown verb type %d", verbType);
	const VerbNumbers &numbers = kVerbNumbers[verbType];
	return _vm->getGameType() == kGameTypeFirst ? numbers.firstGame : numbers.secondGame;
}

} // End of namespace Saga
