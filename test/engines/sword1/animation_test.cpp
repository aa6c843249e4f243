// The cut-scenes' subtitle files: lines in frame order, comments, and the
// lines that are refused.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/sword1/animation.h"

#include <string>

using namespace Sword1;

namespace {

TEST(Sword1MovieTexts, LinesInFrameOrderAreKeptAndTheOthersWarned) {
	const std::string file =
	    "# intro subtitles\n"
	    "10 20 In Paris\n"
	    "\n"
	    "30 25 backwards\n"
	    "20 22 at the end frame of the one before\n"
	    "5 15 before the one before\n"
	    "21 21 never seen\n"
	    "  40   50   spaced out\r\n"
	    "60 70 the last one, without an end";
	Common::MemoryReadStream in((const byte *)file.data(), (uint32)file.size());
	Common::Array<MovieText> texts;
	testing::internal::CaptureStderr();
	readMovieTexts(in, "intro.txt", texts);
	const std::string warnings = testing::internal::GetCapturedStderr();
	ASSERT_EQ(4u, texts.size());
	struct Expected {
		uint16 start, end;
		const char *text;
	} expected[] = {
		{ 10, 20, "In Paris" },
		{ 21, 21, "never seen" },
		{ 40, 50, "spaced out" },
		{ 60, 70, "the last one, without an end" },
	};
	for (int i = 0; i < 4; i++) {
		SCOPED_TRACE(i);
		EXPECT_EQ(expected[i].start, texts[i].startFrame);
		EXPECT_EQ(expected[i].end, texts[i].endFrame);
		EXPECT_STREQ(expected[i].text, texts[i].text.c_str());
	}
	// Comments and empty lines count for the line numbers.
	EXPECT_NE(std::string::npos, warnings.find("intro.txt:4: startFrame (30) > endFrame (25)")) << warnings;
	EXPECT_NE(std::string::npos, warnings.find("intro.txt:5 startFrame (20) <= lastEnd (20)")) << warnings;
	EXPECT_NE(std::string::npos, warnings.find("intro.txt:6 startFrame (5) <= lastEnd (20)")) << warnings;
}

} // End of anonymous namespace
