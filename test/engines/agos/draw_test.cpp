// Each generation's drawing of an image: Simon's window-4 buffer and mask,
// the Feeble Files' byte-a-pixel images in screen pixels, Simon 2's
// backgrounds wider than the screen, and where each game's window picture
// goes into the background.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace AGOSFixture;

namespace {

enum { opCall = 2, opDraw = 10, opSetWindow = 31 };

class AgosDrawTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	// The engine of the row, reading zone 1 from files of its own, whose
	// image 101 runs the script.
	AGOS::AGOSEngine *start(const AGOS::AGOSGameDescription *row, const VgaScript &script,
		const std::vector<VgaBitmap> &bitmaps) {
		_row = *row;
		_row.features |= AGOS::kFeatureOldBundle;
		VgaZoneFiles zone;
		zone.gameType = row->gameType;
		zone.images = { { 101, 0, script.bytes() } };
		zone.bitmaps = bitmaps;
		_dir.writeFile("0011.VGA", scriptsFile(zone));
		_dir.writeFile("0012.VGA", imagesFile(zone));
		_engine = makeEngine(&_system, &_row);
		return _engine.get();
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-draw" };
	AGOS::AGOSGameDescription _row;
	std::unique_ptr<AGOS::AGOSEngine> _engine;

	// Starts the release and asks for an animation and an image its tables
	// do not hold: each stops the game with the message given.
	void expectMissingIdsFatal(int gameId, int platform, const std::string &animation, const std::string &image) {
		const AGOS::AGOSGameDescription *row = releaseRow(gameId, platform);
		AGOS::AGOSEngine *e = start(row, VgaScript(row->gameType).end(), {});
		ASSERT_NE(nullptr, e);
		if (row->gameType == AGOS::kGameTypeWaxworks) {
			_dir.writeFile("011.VGA", _dir.readFile("0011.VGA"));
			_dir.writeFile("012.VGA", _dir.readFile("0012.VGA"));
		}
		EXPECT_DEATH(e->animate(0, 1, 105, 0, 0, 0), animation) << gameId;
		EXPECT_DEATH(e->setImage(102), image) << gameId;
		_engine.reset();
	}
};

// An image whose script calls itself would nest without end on damaged data:
// the call past the limit stops the game with a message instead of running
// the stack out.
TEST_F(AgosDrawTest, AnImageThatCallsItselfStopsAtTheCallLimit) {
	VgaScript s(AGOS::kGameTypeSimon1);
	s.op(opCall).word(101).end();
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), s, {});
	ASSERT_NE(nullptr, e);
	EXPECT_DEATH(e->setImage(101), "vc2_call: image 101 called at a depth above 64");
	_engine.reset();
}

TEST_F(AgosDrawTest, AnIdMissingFromItsTableIsFatalInTheTablesOwnWords) {
	struct Case {
		int gameId, platform;
		const char *animation, *image;
	} cases[] = {
		{ AGOS::kGameIdWaxworks, Common::kPlatformPC, "AnimationHeader_WW \\*\\) p\\)->id\\) == vgaSpriteId",
			"ImageHeader_WW \\*\\) b\\)->id\\) == vga_res_id" },
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, "READ_BE_UINT16\\(&\\(\\(AnimationHeader_Simon",
			"READ_BE_UINT16\\(&\\(\\(ImageHeader_Simon" },
		{ AGOS::kGameIdFeeble, Common::kPlatformWindows, "READ_LE_UINT16\\(&\\(\\(AnimationHeader_Feeble",
			"READ_LE_UINT16\\(&\\(\\(ImageHeader_Feeble" },
	};
	for (const Case &c : cases)
		expectMissingIdsFatal(c.gameId, c.platform, c.animation, c.image);
}

// The missing id fails as every failed check does: "Assertion failed", the
// check as the Part words it, then file and line.
TEST_F(AgosDrawTest, AnIdMissingFromItsTableFailsAsAnAssertionWithFileAndLine) {
	const std::string fileAndLine = " \\(.+, [0-9]+\\)";
	struct Case {
		int gameId, platform;
		const char *animation, *image;
	} cases[] = {
		{ AGOS::kGameIdWaxworks, Common::kPlatformPC, "READ_BE_UINT16\\(&\\(\\(AnimationHeader_WW \\*\\) p\\)->id\\) == vgaSpriteId",
			"READ_BE_UINT16\\(&\\(\\(ImageHeader_WW \\*\\) b\\)->id\\) == vga_res_id" },
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, "READ_BE_UINT16\\(&\\(\\(AnimationHeader_Simon \\*\\) p\\)->id\\) == vgaSpriteId",
			"READ_BE_UINT16\\(&\\(\\(ImageHeader_Simon \\*\\) b\\)->id\\) == vga_res_id" },
		{ AGOS::kGameIdFeeble, Common::kPlatformWindows, "READ_LE_UINT16\\(&\\(\\(AnimationHeader_Feeble \\*\\) p\\)->id\\) == vgaSpriteId",
			"READ_LE_UINT16\\(&\\(\\(ImageHeader_Feeble \\*\\) b\\)->id\\) == vga_res_id" },
	};
	for (const Case &c : cases)
		expectMissingIdsFatal(c.gameId, c.platform, "Assertion failed " + std::string(c.animation) + fileAndLine,
		                      "Assertion failed " + std::string(c.image) + fileAndLine);
}

TEST_F(AgosDrawTest, ASpriteThatRunsIsNotStartedAgain) {
	struct Case {
		int gameId, platform;
		unsigned secondZone;  // of the second start, with the same id
		unsigned sprites;     // then running
		unsigned palette;     // the first sprite's, started with palette 3
	} cases[] = {
		// Before Simon 2 the id alone names a sprite, and its zone is id / 100.
		{ AGOS::kGameIdWaxworks, Common::kPlatformPC, 1, 1, 0 },
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 2, 1, 3 },
		{ AGOS::kGameIdSimon2, Common::kPlatformPC, 1, 1, 3 },
		{ AGOS::kGameIdSimon2, Common::kPlatformPC, 2, 2, 3 },
	};
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId, c.platform);
		AGOS::AGOSEngine *e = start(row, VgaScript(row->gameType).end(), {});
		ASSERT_NE(nullptr, e);
		VgaZoneFiles zone;
		zone.gameType = row->gameType;
		zone.animations = { { 105, 0, VgaScript(row->gameType).end().bytes() } };
		const bool twoDigits = row->gameType == AGOS::kGameTypeWaxworks;
		for (unsigned n = 1; n <= 2; n++) {
			const std::string name = (twoDigits ? "0" : "00") + std::to_string(n);
			_dir.writeFile((name + "1.VGA").c_str(), scriptsFile(zone));
			_dir.writeFile((name + "2.VGA").c_str(), imagesFile(zone));
		}
		e->animate(0, 1, 105, 0, 0, 3);
		e->animate(0, (uint16)c.secondZone, 105, 0, 0, 3);
		EXPECT_EQ(c.sprites, e->vgaSpriteCount()) << c.gameId << " zone " << c.secondZone;
		EXPECT_EQ(c.palette, e->vgaSprites()[0].palette) << c.gameId;
		_engine.reset();
	}
}

TEST_F(AgosDrawTest, TheFeebleFilesDrawsBytesInScreenPixels) {
	// 4 by 2: a hole, and the colour that flag 0x80 turns into 0xF4.
	const std::vector<uint8_t> pixels = { 1, 0, 0xDC, 4, 5, 6, 7, 8 };
	struct Case {
		const char *what;
		bool compressed;
		int x;
		unsigned flags;
		std::vector<int> row0;  // screen x 0 to 5 of row 20
	} cases[] = {
		{ "rows", false, 1, 0x80, { 0, 1, 0, 0xF4, 4, 0 } },
		{ "columns", true, 1, 0, { 0, 1, 0, 0xDC, 4, 0 } },
		{ "columns cut at the left", true, -2, 0, { 0xDC, 4, 0, 0, 0, 0 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		VgaScript s(AGOS::kGameTypeFeeble);
		s.op(opDraw).byteArg(1).byteArg(0).byteArg(0).byteArg(0);
		s.byteArg(c.x & 0xFF).byteArg((c.x >> 8) & 0xFF).byteArg(20).byteArg(0).byteArg(c.flags).end();
		AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows), s,
			{ VgaBitmap::fromBytes(pixels, 4, 2, c.compressed) });
		ASSERT_NE(nullptr, e);
		e->setImage(101);
		const byte *back = e->backBuffer();
		for (int x = 0; x < 6; x++)
			EXPECT_EQ(c.row0[x], back[20 * 640 + x]) << x;
		_engine.reset();
	}
}

TEST_F(AgosDrawTest, SimonDrawsIntoTheRoomBufferAndMasksWithTheScreen) {
	// One unit of 16 pixels by 2 rows: colour 3 where the pixels are set.
	std::vector<uint8_t> pixels(32, 0);
	pixels[0] = pixels[1] = pixels[17] = 3;
	struct Case {
		unsigned flags;
		int pixel0, pixel1, pixel17;
	} cases[] = {
		// The palette (2) lies over the colours.
		{ 0, 0x23, 0x23, 0x23 },
		// The mask shows the screen, here a colour of 9 everywhere.
		{ 0x20, 9, 9, 9 },
	};
	for (const Case &c : cases) {
		VgaScript s(AGOS::kGameTypeSimon1);
		s.op(opSetWindow).word(4);
		s.op(opDraw).word(1).word(2).word(1).word(3).word(c.flags).end();
		AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), s,
			{ VgaBitmap::fromPixels(pixels, 1, 2, false) });
		ASSERT_NE(nullptr, e);
		memset(e->getFrontBuf(), 9, 320 * 200);
		e->setImage(101);
		const AGOS::VideoWindow &w4 = e->videoWindow(4);
		const unsigned pitch = w4.width * 16;
		const byte *buf = e->window4Buffer();
		// x 1 is 8 pixels into the window, y 3 rows down.
		EXPECT_EQ(c.pixel0, buf[3 * pitch + 8]);
		EXPECT_EQ(c.pixel1, buf[3 * pitch + 9]);
		EXPECT_EQ(c.pixel17, buf[4 * pitch + 9]);
		EXPECT_EQ(0, buf[3 * pitch + 10]) << "transparent";
		_engine.reset();
	}
}

TEST_F(AgosDrawTest, Simon2DrawsAWideBackgroundFromItsScrollPosition) {
	// 24 units: 384 pixels, each 8-pixel strip of its own colour.
	std::vector<uint8_t> pixels(384 * 4);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (uint8_t)(((i % 384) / 8) % 16);
	VgaScript s(AGOS::kGameTypeSimon2);
	s.op(opDraw).word(1).word(0).word(3).word(0).byteArg(0).end();
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdSimon2, Common::kPlatformPC);
	AGOS::AGOSEngine *e = start(row, s, { VgaBitmap::wideBackground(pixels, 24, 4) });
	ASSERT_NE(nullptr, e);
	e->writeVariable(34, 0);
	e->setImage(101);
	EXPECT_EQ(3, e->scrollX());
	EXPECT_EQ(8, e->scrollXMax()) << "48 strips, 40 on the screen";
	EXPECT_EQ(3, e->readVariable(251));
	const byte *buf = e->window4Buffer();
	for (int x = 0; x < 320; x += 8)
		EXPECT_EQ((x / 8 + 3) % 16, buf[2 * 320 + x]) << x;

	// The scripts may keep the position in variable 251.
	_engine.reset();
	e = start(row, s, { VgaBitmap::wideBackground(pixels, 24, 4) });
	e->writeVariable(34, 0xFFFF);
	e->writeVariable(251, 5);
	e->setImage(101);
	EXPECT_EQ(5, e->scrollX());
	EXPECT_EQ(5, e->window4Buffer()[0]);
}

TEST_F(AgosDrawTest, EachGameCopiesItsWindowPictureIntoTheBackground) {
	std::vector<uint8_t> pixels(16 * 2, 5);
	struct Case {
		int gameId, platform;
		unsigned window;
		bool copied;
	} cases[] = {
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 4, true },
		{ AGOS::kGameIdSimon1Dos, Common::kPlatformPC, 5, false },
		{ AGOS::kGameIdSimon2, Common::kPlatformPC, 4, true },
		{ AGOS::kGameIdWaxworks, Common::kPlatformPC, 4, true },
		{ AGOS::kGameIdFeeble, Common::kPlatformWindows, 0, true },
	};
	for (const Case &c : cases) {
		const AGOS::AGOSGameDescription *row = releaseRow(c.gameId, c.platform);
		const bool feeble = row->gameType == AGOS::kGameTypeFeeble;
		VgaScript s(row->gameType);
		if (feeble) {
			// The palette a byte, then one not read.
			s.op(opDraw).word(1).byteArg(0).byteArg(0).word(0).word(0).byteArg(0);
		} else {
			s.op(opDraw).word(1);
			if (row->gameType == AGOS::kGameTypeSimon1 || row->gameType == AGOS::kGameTypeSimon2)
				s.word(1);
			s.word(0).word(0);
			if (row->gameType == AGOS::kGameTypeSimon2)
				s.byteArg(0);
			else
				s.word(0);
		}
		const VgaBitmap bitmap = feeble ? VgaBitmap::fromBytes(pixels, 16, 2, false) : VgaBitmap::fromPixels(pixels, 1, 2, false);
		AGOS::AGOSEngine *e = start(row, s.end(), { bitmap });
		ASSERT_NE(nullptr, e);
		// The Waxworks zone files of zone 1 have two digits.
		if (row->gameType == AGOS::kGameTypeWaxworks) {
			_dir.writeFile("011.VGA", _dir.readFile("0011.VGA"));
			_dir.writeFile("012.VGA", _dir.readFile("0012.VGA"));
		}
		e->setWindowImage((uint16)c.window, 101);
		if (feeble) {
			// The picture is the room from now on: background, screen and
			// the frame being composed.
			EXPECT_EQ(5, e->backGroundBuffer()[640 + 15]);
			EXPECT_EQ(5, e->frontBuffer()[640 + 15]);
			EXPECT_EQ(5, e->backBuffer()[640 + 15]);
			_engine.reset();
			continue;
		}
		const AGOS::VideoWindow &w = e->videoWindow(c.window);
		const byte drawn = e->backGroundBuffer()[w.y * 320 + w.x * 16];
		EXPECT_EQ(c.copied, drawn != 0) << c.gameId << " window " << c.window;
		_engine.reset();
	}
}

} // namespace
