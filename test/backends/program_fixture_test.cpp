// The fixture programs' detection: zivezez-fixtures recognises a game whose
// writer names a release of its engine, with the game's own checksums,
// where the real program, whose tables know real files only, finds none;
// without a named release, or with one it cannot hash, it is the real
// program. Started on a game, it shows the room that the game's writer drew.

#include <gtest/gtest.h>

#include "engines/agos/detection.h"
#include "engines/kyra/detection.h"
#include "engines/saga/detection.h"
#include "test/backends/program_games.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/program_game.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/saga/program_game.h"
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

namespace {

// A 24-bit screenshot of the 320x200 game screen, rows bottom-up as the
// backend saves them.
class Screenshot {
public:
	explicit Screenshot(const std::string &bmp) : _bmp(bmp) {}
	bool valid() const { return _bmp.size() >= 54 + 320 * 200 * 3 && word(28) == 24 && word(18) == 320 && word(22) == 200; }
	// 0xRRGGBB at (x, y); black off the picture.
	uint32 at(int x, int y) const {
		if (!valid() || x < 0 || y < 0 || x >= 320 || y >= 200)
			return 0;
		const size_t p = 54 + (size_t)(199 - y) * 320 * 3 + (size_t)x * 3;
		return (uint32)(byte)_bmp[p + 2] << 16 | (uint32)(byte)_bmp[p + 1] << 8 | (byte)_bmp[p];
	}

private:
	uint32 word(size_t at) const { return (byte)_bmp[at] | (byte)_bmp[at + 1] << 8; }
	std::string _bmp;
};

// The screen's colours may lose their low bits on the way through a 16-bit
// surface.
bool nearly(uint32 shown, uint32 expected) {
	for (int shift = 0; shift < 24; shift += 8) {
		const int a = (shown >> shift) & 0xFF, b = (expected >> shift) & 0xFF;
		if (a - b > 8 || b - a > 8)
			return false;
	}
	return true;
}

// A room that a game's writer draws, where it lies on the screen, and the
// colour of each of its pixels.
struct Room {
	const char *gameId;
	int left, top, width, height;
	uint32 (*colour)(int x, int y);
};

uint32 elvira1Colour(int x, int y) {
	static const std::vector<uint8_t> pixels = AGOSFixture::programRoomPixels();
	static const std::vector<uint16_t> palette = AGOSFixture::programRoomPalette();
	// 0x0RGB, 32 steps a unit.
	const uint16_t c = palette[pixels[y * 224 + x]];
	return (uint32)((c >> 8) & 0xF) * 32 << 16 | (uint32)((c >> 4) & 0xF) * 32 << 8 | (uint32)(c & 0xF) * 32;
}

uint32 ruzColour(int x, int y) {
	static const SagaFixture::Bytes pixels = SagaFixture::programRoomPixels();
	static const SagaFixture::Bytes palette = SagaFixture::programRoomPalette();
	const byte index = pixels[y * 320 + x];
	return (uint32)palette[index * 3] << 16 | (uint32)palette[index * 3 + 1] << 8 | palette[index * 3 + 2];
}

// Elvira 1's room window lies at (48, 3); the first game's scene fills the
// top 137 lines.
const Room kRooms[] = {
	{ "elvira1", 48, 3, 224, 127, elvira1Colour },
	{ "ruz", 0, 0, 320, 137, ruzColour },
};

void PrintTo(const Room &room, std::ostream *os) {
	*os << room.gameId;
}

const Game *gameRow(const char *gameId) {
	for (const Game &game : kGames) {
		if (!strcmp(game.gameId, gameId))
			return &game;
	}
	return nullptr;
}

class FixtureProgramScreenTest : public ::testing::TestWithParam<Room> {
protected:
	TempDir _game{ "fixture-screen-game" };
	TempDir _run{ "fixture-screen-run" };
};

TEST_P(FixtureProgramScreenTest, TheCommandLineRunShowsTheWritersRoom) {
	const Room &room = GetParam();
	const Game *game = gameRow(room.gameId);
	ASSERT_NE(nullptr, game);
	game->write(_game);
	writeFile(_run.file("zz.ini"), std::string("[") + game->gameId + "]\ngameid=" + game->gameId + "\npath=" + _game.path() +
	                                   "\nsavepath=" + _run.path() + "\n" + game->settings);
	ProgramRun run(ZZ_BINARY_DIR "/" + programFor(*game, "zivezez"), _run.path());
	run.environment = environmentFor(*game, _game.path());
	run.script << "wait 2500;" << game->firstSteps << "shot " << _run.file("screen.bmp") << ";quit";
	EXPECT_EQ(0, run.exitCode("--config='" + _run.file("zz.ini") + "' " + game->gameId)) << readFile(_run.file("err.txt"));

	const Screenshot shot(readFile(_run.file("screen.bmp")));
	ASSERT_TRUE(shot.valid());
	// Every pixel of the room, but for a few under the pointer.
	int wrong = 0;
	for (int y = 0; y < room.height; y++)
		for (int x = 0; x < room.width; x++)
			wrong += !nearly(shot.at(room.left + x, room.top + y), room.colour(x, y));
	EXPECT_LT(wrong, 200) << "of " << room.width * room.height;
}

INSTANTIATE_TEST_SUITE_P(WritersRooms, FixtureProgramScreenTest, ::testing::ValuesIn(kRooms),
                         [](const ::testing::TestParamInfo<Room> &info) { return std::string(info.param.gameId); });

} // End of anonymous namespace
