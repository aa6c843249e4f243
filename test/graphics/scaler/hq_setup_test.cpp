#include "graphics/scaler.h"

#include "test/graphics/scaler/scaler_fixture.h"

#include <gtest/gtest.h>

using namespace ScalerTest;

namespace {

// This file's tests run in a process where nothing has called
// setupScalerTables yet: the format is 565 and there is no colour table.
TEST(HQSetupTest, MagnifyingBeforeAnySetupBuildsTheTableForTheStoredFormat) {
	EXPECT_EQ(scalerPixelFormat, 565);
	Picture p(1, 1, 1, 0xFFFF);
	p.set(0, 0, 0x0000);
	EXPECT_EQ(runScaler(scaleHQ2x, p, 2), uniformGrid(2, 2, 0x18E3));
	EXPECT_EQ(runScaler(scaleHQ3x, p, 3)[0][0], 0x7BEF);
}

} // namespace
