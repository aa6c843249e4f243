// The fixture programs' detection: zivezez-fixtures recognises a game whose
// writer names a release of its engine, with the game's own checksums,
// where the real program, whose tables know real files only, finds none;
// without a named release, or with one it cannot hash, it is the real
// program.

#include <gtest/gtest.h>

#include "engines/agos/detection.h"
#include "engines/kyra/detection.h"
#include "engines/saga/detection.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/programs/fixture_release.h"
#include "test/support/program_run.h"
#include "test/support/temp_dir.h"

#include <stdio.h>
#include <string.h>

#include <string>

using namespace ProgramTest;

namespace {

int agosElvira1Row() {
	return (int)(AGOSFixture::elvira1Row() - AGOS::releaseTable());
}

int kyraFloppyRow() {
	for (int row = 0; Kyra::detectionTable()[row].desc.gameid; row++) {
		if (!strcmp(Kyra::detectionTable()[row].desc.files[0].md5, Kyra1Game::releaseChecksum()))
			return row;
	}
	return -1;
}

int sagaFirstRow() {
	return 0;
}

const Common::DetectionEntry &agosEntry(int row) {
	return AGOS::releaseTable()[row].desc;
}
const Common::DetectionEntry &kyraEntry(int row) {
	return Kyra::detectionTable()[row].desc;
}
const Common::DetectionEntry &sagaEntry(int row) {
	return Saga::description(row).desc;
}

struct Engine {
	const char *name;
	const char *target;
	const char *gameid;  // as the detector reports it
	int (*row)();
	const Common::DetectionEntry &(*entry)(int row);
};

void PrintTo(const Engine &e, std::ostream *os) {
	*os << e.name;
}

const Engine kEngines[] = {
	{ "agos", "elvira1", "elvira1", agosElvira1Row, agosEntry },
	{ "saga", "ruz", "saga", sagaFirstRow, sagaEntry },
	{ "kyra", "kyra1", "kyra1", kyraFloppyRow, kyraEntry },
};

// Every file of the row, with contents no release has (of the row's size
// where it asks for one): longer than the 5000 bytes that some detectors
// hash, so that hashing more or fewer than the engine does tells.
void writeRowFiles(const TempDir &dir, const Common::DetectionEntry &row) {
	for (int f = 0; row.files[f].fileName; f++) {
		std::vector<byte> bytes(row.files[f].fileSize >= 0 ? (size_t)row.files[f].fileSize : 6000 + f);
		for (size_t i = 0; i < bytes.size(); i++)
			bytes[i] = (byte)(i * 7 + f);
		dir.writeFile(row.files[f].fileName, bytes);
	}
}

class FixtureProgramTest : public ::testing::TestWithParam<Engine> {
protected:
	// The detector test's verdict on the game's directory.
	std::string detectorVerdict(const std::string &program) {
		const Engine &e = GetParam();
		writeFile(_run.file("zz.ini"), std::string("[") + e.target + "]\ngameid=" + e.gameid + "\npath=" + _game.path() + "\n");
		ProgramRun run(ZZ_BINARY_DIR "/" + program, _run.path());
		run.environment = std::string(FixtureRelease::kGamesVariable) + "='" + _game.path() + "'";
		EXPECT_EQ(0, run.exitCode("--config='" + _run.file("zz.ini") + "' --test-detector"));
		return readFile(_run.file("out.txt"));
	}
	std::string errors() const { return readFile(_run.file("err.txt")); }

	TempDir _game{ "fixture-game" };
	TempDir _run{ "fixture-run" };
};

TEST_P(FixtureProgramTest, TheNamedReleaseIsRecognisedByTheGamesChecksums) {
	const Engine &e = GetParam();
	const int row = e.row();
	ASSERT_GE(row, 0);
	writeRowFiles(_game, e.entry(row));
	FixtureRelease::nameFixtureRelease(_game, e.name, row);

	const std::string fixture = detectorVerdict("zivezez-fixtures");
	EXPECT_NE(std::string::npos, fixture.find("SUCCESS: Game was detected correctly")) << fixture << errors();
	EXPECT_NE(std::string::npos, fixture.find(std::string("gameid '") + e.gameid + "'")) << fixture;
	const std::string real = detectorVerdict("zivezez");
	EXPECT_NE(std::string::npos, real.find("FAILURE: No games detected")) << real;
}

TEST_P(FixtureProgramTest, WithoutAReleaseItCanHashItKnowsRealReleasesOnly) {
	const Engine &e = GetParam();
	const int row = e.row();
	ASSERT_GE(row, 0);
	const Common::DetectionEntry &entry = e.entry(row);
	const struct {
		const char *what;
		bool named;
		int namedRow;
		bool allFiles;
		const char *message;
	} cases[] = {
		{ "no release named", false, row, true, "no release named" },
		{ "a row the table lacks", true, 100000, true, "has no row 100000" },
		{ "a file of the row missing", true, row, false, "no file" },
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.what);
		_game.clear();
		writeRowFiles(_game, entry);
		if (!c.allFiles) {
			ASSERT_EQ(0, remove(_game.file(entry.files[0].fileName).c_str()));
		}
		if (c.named)
			FixtureRelease::nameFixtureRelease(_game, e.name, c.namedRow);
		const std::string verdict = detectorVerdict("zivezez-fixtures");
		EXPECT_NE(std::string::npos, verdict.find("FAILURE: No games detected")) << verdict;
		EXPECT_NE(std::string::npos, errors().find(c.message)) << errors();
	}
}

INSTANTIATE_TEST_SUITE_P(EachEngine, FixtureProgramTest, ::testing::ValuesIn(kEngines),
                         [](const ::testing::TestParamInfo<Engine> &info) { return std::string(info.param.name); });

} // End of anonymous namespace
