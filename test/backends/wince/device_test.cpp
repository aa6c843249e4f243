/*
 * Checks the platform layer against a simulated device: screen classes, platform detection, power
 * settings, idle timers and key names. CEDevice plays the hardware, and the tests change its
 * screen, registry, clock and failures, then call CEPlatform and read the effects back from
 * CEDevice. init() replaces the power timeouts and remembers the old ones, wakeUp() resets the
 * idle timers at intervals, and end() restores what was remembered. Both sides keep their state
 * between calls, so the fixture resets them around each test.
 */
#include "backends/wince/CEDevice.h"
#include "backends/wince/device/ce-device.h"

#include <gtest/gtest.h>

namespace {

const char *const kBacklight = "ControlPanel\\BackLight";
const char *const kPower = "ControlPanel\\Power";

class DeviceTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The variable is removed before reset(), because reset() takes the screen and platform
		// from it.
		unsetenv("ZIVEZEZ_CE_DEVICE");
		CEDevice::reset();
		CEPlatform::resetState();
		// With the manual clock, time moves only through setTicks() and advanceTicks(), so
		// intervals can be tested to the millisecond.
		CEDevice::setManualClock(true);
		CEDevice::setTicks(1000);
		// The three values differ, so a value restored to the wrong place would be noticed.
		CEDevice::registrySet(kBacklight, "BatteryTimeout", 30);
		CEDevice::registrySet(kBacklight, "ACTimeout", 60);
		CEDevice::registrySet(kPower, "Display", 90);
	}
	void TearDown() override {
		CEPlatform::resetState();
		CEDevice::reset();
	}
	// A failed read is reported as a test failure and yields 0, which none of the callers expects.
	uint32 registryValue(const char *key, const char *value) {
		uint32 v = 0;
		EXPECT_TRUE(CEDevice::registryRead(key, value, v));
		return v;
	}
};

} // End of anonymous namespace

TEST_F(DeviceTest, ScreenClasses) {
	// The classes may overlap and ignore the orientation: 240x240 is both square and Pocket PC,
	// and 480x640 is both VGA and high resolution, as is 640x480.
	const struct {
		int w, h;
		bool square, vga, pocket, high, smartphone;
	} cases[] = {
	    {240, 320, false, false, true, false, false}, {320, 240, false, false, true, false, false},
	    {480, 640, false, true, false, true, false},  {640, 480, false, true, false, true, false},
	    {176, 220, false, false, false, false, true}, {240, 240, true, false, true, false, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
		CEDevice::setScreen(c.w, c.h);
		EXPECT_EQ(c.square, CEPlatform::hasSquareScreen());
		EXPECT_EQ(c.vga, CEPlatform::hasVGAResolution());
		EXPECT_EQ(c.pocket, CEPlatform::hasPocketPCResolution());
		EXPECT_EQ(c.high, CEPlatform::hasHighResolution());
		EXPECT_EQ(c.smartphone, CEPlatform::hasSmartphoneResolution());
	}
}

TEST_F(DeviceTest, DeviceFromTheEnvironment) {
	// A size of 176x220 implies a smartphone, the suffix makes one of any other size shown, and
	// text that cannot be parsed gives a 240x320 Pocket PC.
	const struct {
		const char *setting;
		int w, h;
		bool smartphone;
	} cases[] = {
	    {"240x320", 240, 320, false}, {"176x220", 176, 220, true},         {"240x240", 240, 240, false},
	    {"480x640", 480, 640, false}, {"240x320:smartphone", 240, 320, true}, {"nonsense", 240, 320, false},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.setting);
		setenv("ZIVEZEZ_CE_DEVICE", c.setting, 1);
		// The new setting takes effect only through reset().
		CEDevice::reset();
		EXPECT_EQ(c.w, CEDevice::screenWidth());
		EXPECT_EQ(c.h, CEDevice::screenHeight());
		EXPECT_EQ(c.smartphone, CEPlatform::isSmartphone());
	}
	unsetenv("ZIVEZEZ_CE_DEVICE");
}

TEST_F(DeviceTest, PlatformQuery) {
	// The name is matched without regard to case and may have more text after it.
	CEDevice::setPlatformType("smartphone 2003");
	EXPECT_TRUE(CEPlatform::isSmartphone());
	CEDevice::setPlatformType("PocketPC");
	EXPECT_FALSE(CEPlatform::isSmartphone());
	// When the query fails the error code decides: 5 counts as a smartphone, 87 does not.
	CEDevice::setPlatformTypeError(5);
	EXPECT_TRUE(CEPlatform::isSmartphone());
	CEDevice::setPlatformTypeError(87);
	EXPECT_FALSE(CEPlatform::isSmartphone());
}

TEST_F(DeviceTest, InitTakesPowerAndEndGivesTheUserValuesBack) {
	// Sets the idle timeout to 300, the user value that end() has to bring back.
	CEDevice::systemParameter(251, 300, 0, 2);
	CEPlatform::init();
	EXPECT_EQ(0, CEDevice::powerRequirementState("BKL1:"));
	// The registry values become 7200000 while the idle timeout below becomes 7200, a factor of
	// 1000 between them.
	EXPECT_EQ(7200000u, registryValue(kBacklight, "BatteryTimeout"));
	EXPECT_EQ(7200000u, registryValue(kBacklight, "ACTimeout"));
	EXPECT_EQ(7200000u, registryValue(kPower, "Display"));
	EXPECT_EQ(7200u, CEDevice::batteryIdleTimeout());
	EXPECT_EQ(1, CEDevice::backlightChangeSignals());

	CEPlatform::end();
	EXPECT_EQ(0, CEDevice::activePowerRequirements());
	EXPECT_EQ(30u, registryValue(kBacklight, "BatteryTimeout"));
	EXPECT_EQ(60u, registryValue(kBacklight, "ACTimeout"));
	EXPECT_EQ(90u, registryValue(kPower, "Display"));
	EXPECT_EQ(300u, CEDevice::batteryIdleTimeout());
	// One signal comes from init() and one from end(), so the backlight change is announced on
	// restoring as well.
	EXPECT_EQ(2, CEDevice::backlightChangeSignals());

	// A second end (the fatal path after a normal one) changes nothing.
	CEDevice::registrySet(kBacklight, "ACTimeout", 61);
	CEPlatform::end();
	EXPECT_EQ(61u, registryValue(kBacklight, "ACTimeout"));
}

TEST_F(DeviceTest, FailingRegistryValuesAreLeftAlone) {
	// One value cannot be read and another cannot be written. Neither may keep the rest from being
	// changed and restored.
	CEDevice::registryFailRead(kBacklight, "ACTimeout");
	CEDevice::registryFailWrite(kPower, "Display");
	CEDevice::registryFailOpen("Missing\\Key");
	CEPlatform::init();
	EXPECT_EQ(7200000u, registryValue(kBacklight, "BatteryTimeout"));
	CEPlatform::end();
	EXPECT_EQ(30u, registryValue(kBacklight, "BatteryTimeout"));
	EXPECT_EQ(90u, registryValue(kPower, "Display"));
	// When the key cannot be opened, the value passed in comes back and nothing is created.
	EXPECT_EQ(123u, CEPlatform::swapRegistryValue("Missing\\Key", "Value", 123));
	EXPECT_FALSE(CEDevice::registryHas("Missing\\Key", "Value"));
}

TEST_F(DeviceTest, MissingLibrariesAndEventAreSkipped) {
	CEDevice::setLibraryMissing("coredll.dll", true);
	CEDevice::setLibraryMissing("aygshell.dll", true);
	CEDevice::setBacklightEventMissing(true);
	CEPlatform::init();
	EXPECT_EQ(0, CEDevice::activePowerRequirements());
	EXPECT_EQ(0, CEDevice::backlightChangeSignals());
	// 10000 is past the interval of wakeUp(), so the one reset that does not need the missing
	// libraries must happen.
	CEDevice::advanceTicks(10000);
	CEPlatform::wakeUp();
	EXPECT_EQ(1, CEDevice::systemIdleResets());
	EXPECT_EQ(0, CEDevice::shellIdleResets());
	CEPlatform::end();
	// The registry part works without the libraries, so the user value still returns.
	EXPECT_EQ(30u, registryValue(kBacklight, "BatteryTimeout"));
}

TEST_F(DeviceTest, WakeUpEveryNineSeconds) {
	CEPlatform::init();
	// The interval must be exceeded, not just reached. The clock starts at 1000, so wakeUp() does
	// nothing at 10000 and resets the timers at 10001. The next interval counts from that reset,
	// so another 9000 is again not enough.
	CEDevice::advanceTicks(9000);
	CEPlatform::wakeUp();
	EXPECT_EQ(0, CEDevice::systemIdleResets());
	CEDevice::advanceTicks(1);
	CEPlatform::wakeUp();
	EXPECT_EQ(1, CEDevice::systemIdleResets());
	EXPECT_EQ(1, CEDevice::shellIdleResets());
	CEDevice::advanceTicks(9000);
	CEPlatform::wakeUp();
	EXPECT_EQ(1, CEDevice::systemIdleResets());
	CEPlatform::end();
}

TEST_F(DeviceTest, KeyNames) {
	const struct {
		unsigned int key;
		const char *name;
	} cases[] = {
	    {0, "None"},          {13, "Action"},        {27, "Back"},     {276, "Left"},
	    {282, "Softkey A"},   {288, "Volume Down"},  {300, "Red Key"}, {321, "Home"},
	    {340, "Application 1"}, {345, "Application 6"}, {100000, "unknown key"},
	};
	for (const auto &c : cases)
		EXPECT_STREQ(c.name, CEPlatform::getKeyName(c.key).c_str()) << c.key;
}
