#include "backends/wince/missing/missing.h"

#include "backends/wince/device/ce-device.h"
#include "test/support/temp_dir.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// Resets on both sides of a test, so neither a module name nor a clock setting carries over in
// either direction.
class MissingTest : public ::testing::Test {
protected:
	TempDir _temp{ "ce-missing" };
	// Initialised from _temp, so it has to stay declared after it.
	std::string dir = _temp.path();
	void SetUp() override {
		CEDevice::reset();
		CELib::resetProgramDirectory();
	}
	void TearDown() override {
		CEDevice::reset();
		CELib::resetProgramDirectory();
	}
};

// Zero means equal. The difference has to fit in an int, which holds for the small values used
// here.
int compareInts(const void *a, const void *b) {
	return *(const int *)a - *(const int *)b;
}

} // End of anonymous namespace

// The directory is what precedes the last separator of either kind. A module in the Start Menu
// folder maps to \Apps instead, and a name without a separator comes back whole.
TEST_F(MissingTest, ProgramDirectory) {
	const struct {
		const char *module;
		const char *directory;
	} cases[] = {
	    {"\\Storage Card\\Games\\zivezez.exe", "\\Storage Card\\Games"},
	    {"\\Windows\\Start Menu\\zivezez.exe", "\\Apps"},
	    {"/usr/lib/zivezez/zivezez-ce", "/usr/lib/zivezez"},
	    {"zivezez.exe", "zivezez.exe"},
	};
	for (const auto &c : cases) {
		char out[CELib::kMaxPath];
		CELib::programDirectoryOf(c.module, out, sizeof(out));
		EXPECT_STREQ(c.directory, out) << c.module;
	}

	CEDevice::setModuleFileName("\\Windows\\Start Menu\\zivezez.exe");
	char small[4];
	// The returned string is complete even though the four-byte buffer only has room for three
	// characters and the terminator.
	EXPECT_STREQ("\\Apps", CELib::getProgramDirectory(small, sizeof(small)));
	EXPECT_STREQ("\\Ap", small);
	char cwd[32];
	EXPECT_STREQ("\\Apps", CELib::getcwd(sizeof(cwd), cwd));
	EXPECT_STREQ("\\Apps", cwd);
}

TEST_F(MissingTest, RunningExecutableGivesTheDirectory) {
	char exe[4096];
	// readlink does not terminate its result, so one byte is held back for the terminator written
	// below.
	const ssize_t len = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
	ASSERT_GT(len, 0);
	exe[len] = '\0';
	std::string expected(exe);
	expected = expected.substr(0, expected.rfind('/'));
	// No module name has been set since the reset, so the answer comes from the running
	// executable.
	EXPECT_EQ(expected, CELib::getProgramDirectory());
}

// The joining separator follows the style of the directory. A path starting with either slash
// replaces the directory, and an empty or null path fails with an empty result.
TEST_F(MissingTest, ComposePath) {
	const struct {
		const char *directory;
		const char *path;
		bool ok;
		const char *result;
	} cases[] = {
	    {"\\Storage Card\\Games", "games\\a.dat", true, "\\Storage Card\\Games\\games\\a.dat"},
	    {"\\Storage Card\\Games", "\\My Documents\\a.dat", true, "\\My Documents\\a.dat"},
	    {"\\Storage Card\\Games", "/abs/a.dat", true, "/abs/a.dat"},
	    {"/opt/zz", "data/a.dat", true, "/opt/zz/data/a.dat"},
	    {"\\Storage Card\\Games", "", false, ""},
	    {"\\Storage Card\\Games", nullptr, false, ""},
	};
	for (const auto &c : cases) {
		char out[CELib::kMaxPath];
		EXPECT_EQ(c.ok, CELib::composePath(c.directory, c.path, out, sizeof(out)));
		EXPECT_STREQ(c.result, out);
	}
	// Long paths are cut at 259 characters.
	std::string longName(400, 'x');
	char out[CELib::kMaxPath];
	// Uncut, this would be 2 + 1 + 400 = 403 characters; cutting it still counts as success.
	EXPECT_TRUE(CELib::composePath("\\D", longName.c_str(), out, sizeof(out)));
	EXPECT_EQ(259u, strlen(out));
}

TEST_F(MissingTest, OpenAndStatBesideTheProgram) {
	// Makes the temporary directory the program directory, so the relative names below resolve
	// inside it. The module file itself is never created.
	CEDevice::setModuleFileName((dir + "/zivezez-ce").c_str());
	ASSERT_EQ(0, mkdir((dir + "/games").c_str(), 0755));
	FILE *f = ::fopen((dir + "/games/a.dat").c_str(), "wb");
	ASSERT_TRUE(f);
	fputs("hello", f);
	fclose(f);

	FILE *in = CELib::fopen("games/a.dat", "rb");
	ASSERT_TRUE(in);
	char buf[8] = {0};
	EXPECT_EQ(5u, fread(buf, 1, sizeof(buf), in));
	fclose(in);
	EXPECT_EQ(nullptr, CELib::fopen("", "rb"));
	EXPECT_EQ(nullptr, CELib::fopen(nullptr, "rb"));
	EXPECT_EQ(nullptr, CELib::fopen("games/none.dat", "rb"));

	struct ::stat st;
	EXPECT_EQ(0, CELib::stat((dir + "/games/a.dat").c_str(), &st));
	EXPECT_EQ(5, st.st_size);
	EXPECT_EQ(0u, st.st_mode & CELib::kDirectoryBit);
	EXPECT_EQ(0, CELib::stat((dir + "/games").c_str(), &st));
	EXPECT_EQ((unsigned)CELib::kDirectoryBit, st.st_mode);
	EXPECT_EQ(-1, CELib::stat((dir + "/none").c_str(), &st));
	EXPECT_EQ(-1, CELib::stat(nullptr, &st));
	EXPECT_EQ(-1, CELib::stat("x", nullptr));
	// A parent reference is a directory without asking the file system.
	EXPECT_EQ(0, CELib::stat("\\No Such Card\\..", &st));
	EXPECT_EQ((unsigned)CELib::kDirectoryBit, st.st_mode);
	EXPECT_EQ(1024, st.st_size);
}

// The clock fields convert without any time zone shift: 2000-03-01 is day 11017, and 11017 * 86400
// + 45015 seconds for 12:30:15 gives 951913815. Its yday is 31 + 29 = 60, counting from zero in a
// leap year.
TEST_F(MissingTest, TimeAndLocalTime) {
	const struct {
		CEDevice::LocalTime t;
		long long seconds;
		int wday, yday;
	} cases[] = {
	    {{1970, 1, 1, 0, 0, 0}, 0, 4, 0},
	    {{2000, 3, 1, 12, 30, 15}, 951913815, 3, 60},
	    {{2024, 12, 31, 23, 59, 59}, 1735689599, 2, 365},
	};
	for (const auto &c : cases) {
		CEDevice::setLocalTime(&c.t);
		time_t stored = 0;
		EXPECT_EQ(c.seconds, (long long)CELib::time(&stored));
		EXPECT_EQ(c.seconds, (long long)stored);
		const struct tm *tm = CELib::localtime(&stored);
		ASSERT_TRUE(tm);
		EXPECT_EQ(c.t.year - 1900, tm->tm_year);
		EXPECT_EQ(c.t.month - 1, tm->tm_mon);
		EXPECT_EQ(c.t.day, tm->tm_mday);
		EXPECT_EQ(c.t.hour, tm->tm_hour);
		EXPECT_EQ(c.t.minute, tm->tm_min);
		EXPECT_EQ(c.t.second, tm->tm_sec);
		EXPECT_EQ(c.wday, tm->tm_wday);
		EXPECT_EQ(c.yday, tm->tm_yday);
	}
	EXPECT_EQ(nullptr, CELib::localtime(nullptr));
	EXPECT_EQ(0, CELib::atexit(nullptr));
}

TEST_F(MissingTest, LinearSearchInAnUnsortedArray) {
	// The 3 occurs twice and the first one must be found. A binary search would miss the final 1,
	// since it is smaller than the middle 7 but lies to its right.
	const int values[] = {9, 3, 7, 3, 1};
	const int key = 3, absent = 4;
	EXPECT_EQ(&values[1], CELib::bsearch(&key, values, 5, sizeof(int), compareInts));
	EXPECT_EQ(nullptr, CELib::bsearch(&absent, values, 5, sizeof(int), compareInts));
	const int last = 1;
	EXPECT_EQ(&values[4], CELib::bsearch(&last, values, 5, sizeof(int), compareInts));
}

// Only a relative path is put under the program directory and cut to the
// device's path length; an absolute one reaches the file system as given,
// however long.
TEST_F(MissingTest, AbsolutePathsOpenUnchangedWhateverTheirLength) {
	CEDevice::setModuleFileName((dir + "/zivezez-ce").c_str());
	std::string deep = dir;
	// Three levels add 303 characters, each name staying within usual file name limits. mkdir
	// creates one level at a time, hence the call in each pass.
	for (int i = 0; i < 3; ++i) {
		deep += "/" + std::string(100, 'd' + i);
		ASSERT_EQ(0, mkdir(deep.c_str(), 0755));
	}
	const std::string file = deep + "/track.dat";
	ASSERT_GT(file.size(), (size_t)CELib::kMaxPath);
	FILE *f = ::fopen(file.c_str(), "wb");
	ASSERT_TRUE(f);
	fputs("deep", f);
	fclose(f);

	FILE *in = CELib::fopen(file.c_str(), "rb");
	ASSERT_TRUE(in) << "a path of " << file.size() << " characters";
	char buf[8] = {0};
	EXPECT_EQ(4u, fread(buf, 1, sizeof(buf), in));
	EXPECT_STREQ("deep", buf);
	fclose(in);
}

// The device's current-directory query is the program directory query with
// its arguments turned round: its answer is the directory itself, also when
// no buffer is given or the buffer holds only the start of it.
TEST_F(MissingTest, CurrentDirectoryQueryAnswersWithTheWholeProgramDirectory) {
	CEDevice::setModuleFileName("\\Storage Card\\Games\\zivezez.exe");
	const char *withoutBuffer = CELib::getcwd(0, nullptr);
	ASSERT_NE(nullptr, withoutBuffer);
	EXPECT_STREQ("\\Storage Card\\Games", withoutBuffer);

	char small[8];
	const char *answer = CELib::getcwd(sizeof(small), small);
	ASSERT_NE(nullptr, answer);
	EXPECT_STREQ("\\Storage Card\\Games", answer);
	// Seven characters and the terminator fill the eight bytes.
	EXPECT_STREQ("\\Storag", small);
}
