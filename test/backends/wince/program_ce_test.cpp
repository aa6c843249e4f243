#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "test/support/temp_dir.h"

// The handheld program itself: its output goes to two log files beside the
// program file, which a normal end removes and a failed start keeps.

namespace {

std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool exists(const std::string &path) {
	return access(path.c_str(), F_OK) == 0;
}

class HandheldProgramTest : public ::testing::Test {
protected:
	void SetUp() override {
		// The log files go beside the program file, so the program is run
		// from a copy in the test's own folder.
		ASSERT_EQ(0, system(("cp '" ZZ_BINARY_DIR "/zivezez-ce' '" + _dir + "/'").c_str()));
	}

	int run(const std::string &args) {
		const std::string cmd = "cd / && SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy '" + _dir + "/zivezez-ce' " + args +
		                        " > /dev/null 2>&1";
		const int status = system(cmd.c_str());
		return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
	}

	TempDir _temp{ "ce-program" };
	std::string _dir = _temp.path();
};

TEST_F(HandheldProgramTest, FailedStartKeepsItsLogAndANormalEndRemovesIt) {
	EXPECT_EQ(1, run("--bogus"));
	EXPECT_NE(std::string::npos, readFile(_dir + "/zivezez_stdout.txt").find("Unrecognized option '--bogus'"));
	EXPECT_TRUE(exists(_dir + "/zivezez_stderr.txt"));

	EXPECT_EQ(0, run("--version"));
	EXPECT_FALSE(exists(_dir + "/zivezez_stdout.txt"));
	EXPECT_FALSE(exists(_dir + "/zivezez_stderr.txt"));
}

} // End of anonymous namespace
