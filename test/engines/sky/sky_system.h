#ifndef TEST_ENGINES_SKY_SKY_SYSTEM_H
#define TEST_ENGINES_SKY_SKY_SYSTEM_H

// The headless system of the Sky tests that open the GUI (the console,
// message dialogs through the engine): the GUI keeps the system it was
// first made with, so every such test of the folder shares this one.
//
//   TestSystem &system = SkyFixture::sharedSystem();

class TestSystem;

namespace SkyFixture {

TestSystem &sharedSystem();

} // End of namespace SkyFixture

#endif
