#include "test/engines/sky/sky_system.h"

#include "test/support/test_system.h"

namespace SkyFixture {

TestSystem &sharedSystem() {
	// Never deleted: the GUI may still point at it when the program ends.
	static TestSystem *system = new TestSystem(320, 200);
	return *system;
}

} // End of namespace SkyFixture
