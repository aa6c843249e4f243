// The standard and test headers come first: one of them brings the C
// library's assert, and the tests below check the system's own macro.
#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include "common/debug.h"
#include "common/debug-channels.h"
#include "test/common/debug_fixture.h"

#if defined(__GLIBC__) && defined(NDEBUG)
// <assert.h> declares the C library's report function only while its
// assertions are on; the system defines it in every build.
extern "C" void __assert_fail(const char *assertion, const char *file, unsigned int line,
                              const char *function) noexcept __attribute__((noreturn));
#endif

namespace {

// A message passes when its level is at most gDebugLevel, compared as plain signed numbers. With
// the global level at -1, a level 0 message is dropped while a level -1 message still prints; at
// 2, level 2 prints and level 3 does not.
TEST_F(DebugTest, LevelGatesLevelledMessages) {
	struct Case {
		int globalLevel;
		int messageLevel;
		bool printed;
	} cases[] = {
		{-1, 0, false}, {-1, -1, true}, {0, 0, true}, {0, 1, false},
		{2, 0, true}, {2, 2, true}, {2, 3, false},
	};
	for (const Case &c : cases) {
		gDebugLevel = c.globalLevel;
		testing::internal::CaptureStdout();
		debug(c.messageLevel, "level %d", c.messageLevel);
		std::string out = testing::internal::GetCapturedStdout();
		// The newline comes from debug itself, since the format string has none. A gated message
		// must leave stdout empty, without even a line break.
		std::string expected = c.printed ? "level " + std::to_string(c.messageLevel) + "\n" : "";
		EXPECT_EQ(expected, out) << "global " << c.globalLevel << ", message " << c.messageLevel;
	}
}

// The global level of -1 would hide a level 0 message, so output here shows that the overload
// without a level skips the gate. The lambda must stay free of captures to convert to the function
// pointer captureDebug takes.
TEST_F(DebugTest, UnlevelledMessageAlwaysPrints) {
	gDebugLevel = -1;
	EXPECT_EQ("plain 3\n", captureDebug([] { debug("plain %d", 3); }));
}

// At global level 1 the messages of levels 1 and 0 run together as "ab", and the one of level 2 is
// dropped, so these variants obey the same gate as debug.
TEST_F(DebugTest, NoNewlineVariantsLeaveTheLineOpen) {
	gDebugLevel = 1;
	EXPECT_EQ("ab", captureDebug([] {
		debugNoNewline(1, "a");
		debugN(0, "b");
		debugN(2, "hidden");
	}));
}

// Leaves no channel behind for the next test.
class ChannelTest : public DebugTest {
protected:
	// The channel list outlives a single test, so it is emptied on both sides: here against
	// leftovers from earlier code, and in TearDown for whatever runs next.
	void SetUp() override {
		DebugTest::SetUp();
		Common::clearEngineDebugLevels();
	}
	void TearDown() override {
		Common::clearEngineDebugLevels();
		DebugTest::TearDown();
	}
};

// Each channel has its own bit, so masks can be joined with | and compared with the enabled mask
// as a whole.
enum {
	kSoundChannel = 1 << 0,
	kScriptChannel = 1 << 1,
	kGraphicsChannel = 1 << 2
};

// The order matters: DeclaringAgainOverwritesTheEntry expects "script" at index 1 of the list.
void declareChannels() {
	Common::addEngineDebugLevel(kSoundChannel, "sound", "Sound output");
	Common::addEngineDebugLevel(kScriptChannel, "script", "Script opcodes");
	Common::addEngineDebugLevel(kGraphicsChannel, "graphics", "Drawing");
}

// Level 5 and a mask with all bits set rule out the other reasons for silence, leaving only that
// declaring a channel does not enable it.
TEST_F(ChannelTest, NothingIsEnabledAtFirst) {
	gDebugLevel = 5;
	declareChannels();
	EXPECT_EQ(0u, Common::getEnabledEngineDebugLevels());
	EXPECT_EQ("", captureDebug([] { debugChannel(1, 0xFFFFFFFF, "channel"); }));
}

// Two conditions must hold: the message level, 1 here, is within gDebugLevel, and the mask shares
// at least one bit with the enabled channels. Sound together with script prints although script is
// off; a mask of 0 shares no bit and stays silent even at level 5.
TEST_F(ChannelTest, ChannelMessagesNeedLevelAndEnabledChannel) {
	declareChannels();
	// The name matches regardless of case. A failure stops the test here, because the printed rows
	// below depend on this channel being on.
	ASSERT_TRUE(Common::enableEngineDebugLevel("SOUND"));
	struct Case {
		int globalLevel;
		uint32 mask;
		bool printed;
	} cases[] = {
		{1, kSoundChannel, true}, {5, kSoundChannel | kScriptChannel, true}, {0, kSoundChannel, false},
		{-1, kSoundChannel, false}, {5, kScriptChannel, false}, {5, 0, false},
	};
	for (const Case &c : cases) {
		gDebugLevel = c.globalLevel;
		testing::internal::CaptureStdout();
		debugChannel(1, c.mask, "sound %d", 1);
		EXPECT_EQ(c.printed ? "sound 1\n" : "", testing::internal::GetCapturedStdout())
			<< "level " << c.globalLevel << ", mask " << c.mask;
	}

	ASSERT_TRUE(Common::disableEngineDebugLevel("sound"));
	gDebugLevel = 5;
	EXPECT_EQ("", captureDebug([] { debugChannel(1, kSoundChannel, "sound"); }));
	EXPECT_FALSE(Common::disableEngineDebugLevel("bogus"));
	EXPECT_FALSE(Common::enableEngineDebugLevel("bogus"));
}

// Empty items between commas are skipped silently. An unknown name gets a warning but does not
// stop the rest: "sound,bogus" still enables sound, and "a,b" warns twice in list order.
TEST_F(ChannelTest, EnableByListIgnoresCaseAndWarnsAboutUnknownNames) {
	struct Case {
		const char *list;
		uint32 mask;
		const char *warnings;
	} cases[] = {
		{"sound,Script", kSoundChannel | kScriptChannel, ""},
		{"sound,bogus", kSoundChannel, "WARNING: Engine does not support debug level 'bogus'!\n"},
		{",,graphics,", kGraphicsChannel, ""},
		{"", 0, ""},
		{"a,b", 0,
		 "WARNING: Engine does not support debug level 'a'!\n"
		 "WARNING: Engine does not support debug level 'b'!\n"},
	};
	for (const Case &c : cases) {
		// Every row starts from an empty list, so channels enabled by the previous row cannot leak
		// into its mask, and declaring them again raises no repeat warning.
		Common::clearEngineDebugLevels();
		declareChannels();
		testing::internal::CaptureStderr();
		Common::enableEngineDebugLevelList(c.list);
		EXPECT_EQ(c.warnings, testing::internal::GetCapturedStderr()) << c.list;
		EXPECT_EQ(c.mask, Common::getEnabledEngineDebugLevels()) << c.list;
		// The enabled flag of each entry and the combined mask are two views of one state and must
		// agree.
		for (const Common::EngineDebugLevel &channel : Common::listEngineDebugLevels())
			EXPECT_EQ((c.mask & channel.level) != 0, channel.enabled) << c.list << " " << channel.option.c_str();
	}
}

// Names that differ only in case count as the same channel. The new declaration takes over the old
// slot, spelling, description and bit, starts disabled, and still returns true despite the
// warning.
TEST_F(ChannelTest, DeclaringAgainOverwritesTheEntry) {
	declareChannels();
	Common::enableEngineDebugLevel("script");
	testing::internal::CaptureStderr();
	EXPECT_TRUE(Common::addEngineDebugLevel(1 << 5, "Script", "Scripts again"));
	EXPECT_EQ("WARNING: Declared engine debug level 'Script' again!\n", testing::internal::GetCapturedStderr());

	const Common::Array<Common::EngineDebugLevel> &channels = Common::listEngineDebugLevels();
	// Stops the test on a wrong size, before the entry at index 1 is read.
	ASSERT_EQ(3u, channels.size());
	EXPECT_STREQ("Script", channels[1].option.c_str());
	EXPECT_STREQ("Scripts again", channels[1].description.c_str());
	EXPECT_EQ(1u << 5, channels[1].level);
	EXPECT_FALSE(channels[1].enabled);
	// The old, enabled entry's mask goes with it.
	EXPECT_EQ(0u, Common::getEnabledEngineDebugLevels());
	// Enabling the replaced channel yields only the new bit, 32, with nothing left of the old bit
	// 2.
	EXPECT_TRUE(Common::enableEngineDebugLevel("script"));
	EXPECT_EQ(1u << 5, Common::getEnabledEngineDebugLevels());
}

// Clearing drops the names as well as the mask, so enabling "sound" fails until it is declared
// again.
TEST_F(ChannelTest, ClearForgetsChannelsAndMask) {
	declareChannels();
	Common::enableEngineDebugLevelList("sound,script");
	Common::clearEngineDebugLevels();
	EXPECT_EQ(0u, Common::listEngineDebugLevels().size());
	EXPECT_EQ(0u, Common::getEnabledEngineDebugLevels());
	EXPECT_FALSE(Common::enableEngineDebugLevel("sound"));
}

TEST_F(DebugTest, WarningLineOnStandardError) {
	testing::internal::CaptureStderr();
	warning("x is %d", 5);
	EXPECT_EQ("WARNING: x is 5!\n", testing::internal::GetCapturedStderr());
}

// The text must be longer than kDebugBufferSize, or nothing would be cut. One place goes to the
// terminator, leaving kDebugBufferSize - 1 characters; the prefix, "!" and newline are added
// outside that limit.
TEST_F(DebugTest, LongMessagesAreCutToTheBuffer) {
	std::string longText(3000, 'q');
	testing::internal::CaptureStdout();
	debug("%s", longText.c_str());
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_EQ(std::string(kDebugBufferSize - 1, 'q') + "\n", out);

	testing::internal::CaptureStderr();
	warning("%s", longText.c_str());
	std::string err = testing::internal::GetCapturedStderr();
	EXPECT_EQ("WARNING: " + std::string(kDebugBufferSize - 1, 'q') + "!\n", err);
}

// EXPECT_EXIT runs the statement in a child process, so the exit does not end the test run, and
// matches the pattern against the child's stderr.
TEST_F(DebugDeathTest, ErrorPrintsAndExitsWithCodeOne) {
	EXPECT_EXIT(error("fatal %d", 7), ::testing::ExitedWithCode(1), "^fatal 7!\n$");
}

// quit calls exit(0) here, yet the process must report 1. The pattern also fixes the order: the
// message is out before quit runs.
TEST_F(DebugDeathTest, QuitThatExitsWithZeroStillEndsWithOne) {
	EXPECT_EXIT(
		{
			MarkingSystem sys(true);
			error("quit path");
		},
		::testing::ExitedWithCode(1), "^quit path!\nsystem quit\n$");
}

// The condition appears as its source text, not its values. The pattern leaves the directory and
// line number open, so moving the file or editing above does not break it.
TEST_F(DebugDeathTest, FailedAssertionNamesConditionFileAndLine) {
	int two = 2;
	EXPECT_EXIT(assert(two == 3), ::testing::ExitedWithCode(1),
	            "^Assertion failed two == 3 \\(.*debug_test\\.cpp, [0-9]+\\)!\n$");
}

TEST_F(DebugDeathTest, CLibraryAssertionTakesTheSamePath) {
	// The C library's own macro, as code that includes <assert.h> after
	// common/debug.h gets it.
	EXPECT_EXIT(__assert_fail("n == 4", "lib.c", 12, "f"), ::testing::ExitedWithCode(1),
	            "^Assertion failed n == 4 \\(lib\\.c, 12\\)!\n$");
}

// The increment shows that the condition is evaluated exactly once: 0 would mean it was skipped, 2
// that it ran twice.
TEST_F(DebugTest, HoldingAssertionDoesNothing) {
	int calls = 0;
	assert(++calls == 1);
	EXPECT_EQ(1, calls);
}

std::string hexdumpOf(const char *text, int len, int bytesPerLine) {
	testing::internal::CaptureStdout();
	hexdump(reinterpret_cast<const byte *>(text), len, bytesPerLine);
	return testing::internal::GetCapturedStdout();
}

// An extra space follows each complete group of four bytes, which is why a width of 4 has three
// spaces before the bar and a width of 3 only two. Short rows are padded in both columns. Space
// and 0x7e are shown as themselves, 0x01 and 0x7f as dots.
TEST(HexdumpTest, Layout) {
	struct Case {
		const char *name;
		const char *data;
		int len;
		int bytesPerLine;
		const char *expected;
	} cases[] = {
		{"short line padded", "Hello", 5, 16,
		 "000000: 48 65 6c 6c  6f                                      |Hello           |\n"},
		{"full lines then rest", "ABCDEFGHIJ", 10, 4,
		 "000000: 41 42 43 44   |ABCD|\n"
		 "000004: 45 46 47 48   |EFGH|\n"
		 "000008: 49 4a         |IJ  |\n"},
		{"unprintable bytes as dots", "\x01\x7f \x7e", 4, 4,
		 "000000: 01 7f 20 7e   |.. ~|\n"},
		{"odd width", "abc", 3, 3,
		 "000000: 61 62 63  |abc|\n"},
		{"nothing for length 0", "abc", 0, 16, ""},
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.expected, hexdumpOf(c.data, c.len, c.bytesPerLine)) << c.name;
}

// Forty bytes at 32 per row give a second row at offset 0x20, whose first byte is 0x80 + 32 =
// 0xa0. The second search joins the end of the first row to the start of the next.
TEST(HexdumpTest, HighBytesAreDotsAndOffsetsCount) {
	byte data[40];
	for (int i = 0; i < 40; i++)
		data[i] = (byte)(0x80 + i);
	testing::internal::CaptureStdout();
	hexdump(data, 40, 32);
	std::string out = testing::internal::GetCapturedStdout();
	EXPECT_NE(std::string::npos, out.find("000020: a0 a1 a2 a3  a4 a5 a6 a7  "));
	EXPECT_NE(std::string::npos, out.find("|" + std::string(32, '.') + "|\n000020:"));
}

// 0 and 33 lie just outside the accepted range of 1 to 32. The patterns are not anchored, so the
// file and line that follow the condition are ignored.
TEST(HexdumpDeathTest, BytesPerLineOutOfRange) {
	const byte data[1] = {0};
	EXPECT_EXIT(hexdump(data, 1, 0), ::testing::ExitedWithCode(1),
	            "Assertion failed 1 <= bytesPerLine && bytesPerLine <= 32");
	EXPECT_EXIT(hexdump(data, 1, 33), ::testing::ExitedWithCode(1),
	            "Assertion failed 1 <= bytesPerLine && bytesPerLine <= 32");
}

} // End of anonymous namespace
