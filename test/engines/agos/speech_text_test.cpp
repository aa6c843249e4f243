// Speech texts: the centred lines of a subtitle drawn into a text sprite's
// image, the reading time, the Feeble Files' dialogue choices, and the size
// Waxworks chooses for its text box.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/stream.h"
#include "common/config-manager.h"
#include "engines/agos/agos.h"
#include "test/engines/agos/crunch_writer.h"
#include "test/engines/agos/database_writer.h"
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

enum { kReadingTimeVar = 85, kTextSpeedVar = 86, kChoiceXVar = 251 };

class AgosSpeechTextTest : public ::testing::Test {
protected:
	void SetUp() override { resetEngineEnvironment(_dir.path()); }

	// The engine of a release with zone 2 holding the text font and an
	// animation for each of the sprite ids.
	AGOS::AGOSEngine *start(const AGOS::AGOSGameDescription *row, const std::vector<uint16_t> &sprites,
		const TextFontFile &font, bool crunched = false, const char *language = nullptr) {
		_font = font;
		VgaZoneFiles zone;
		zone.gameType = row->gameType;
		for (uint16_t id : sprites)
			zone.animations.push_back({ id, 0, VgaScript(row->gameType).end().bytes() });
		const std::string ext = crunched ? ".pkd" : ".VGA";
		_dir.writeFile("0021" + ext, crunched ? crunch(scriptsFile(zone)) : scriptsFile(zone));
		_dir.writeFile("0022" + ext, crunched ? crunch(textFontImages(font)) : textFontImages(font));
		resetEngineEnvironment(_dir.path());
		if (language)
			Common::ConfigManager::instance().set("language", language);
		_engine = makeEngine(&_system, row);
		if (_engine)
			_engine->loadZone(2);
		return _engine.get();
	}

	// Rows of the text image as '#' for the glyph's first pixel, '.' for
	// others, ' ' for nothing, one text row (every lineHeight pixel rows).
	std::vector<std::string> textRows(unsigned image, unsigned width, unsigned rows, unsigned lineHeight, byte first) {
		const byte *pixels = _engine->zone(2).vgaFile2 + textImageOffset(_font, image);
		std::vector<std::string> out;
		for (unsigned r = 0; r < rows; r++) {
			std::string row;
			for (unsigned x = 0; x < width; x++) {
				const byte v = pixels[r * lineHeight * width + x];
				row += v == 0 ? ' ' : v == first ? '#' : '.';
			}
			while (!row.empty() && row.back() == ' ')
				row.pop_back();
			out.push_back(row);
		}
		return out;
	}

	const AGOS::VgaSprite *sprite(uint16_t id) {
		for (const AGOS::VgaSprite *s = _engine->vgaSprites(); s->id; s++)
			if (s->id == id)
				return s;
		return nullptr;
	}

	// A line of columns 6 pixels apart: '#' where a character stands.
	static std::string columns(const std::string &line) {
		std::string out;
		for (char c : line) {
			out += c == ' ' ? ' ' : '#';
			out += c == ' ' ? "     " : ".    ";
		}
		while (!out.empty() && out.back() == ' ')
			out.pop_back();
		return out;
	}

	TestSystem _system;
	TempGameDir _dir{ "agos-speech" };
	TextFontFile _font;
	std::unique_ptr<AGOS::AGOSEngine> _engine;
};

// Each glyph: its first pixel in the text's colour, its second the outline
// colour 15 (always 207), five more blank; drawn 6 pixels apart.
TextFontFile markerFont(int gameType) {
	TextFontFile f;
	f.gameType = gameType;
	f.glyphWidth = 7;
	f.glyphHeight = 1;
	f.glyph = { 1, 15, 0, 0, 0, 0, 0 };
	return f;
}

TEST_F(AgosSpeechTextTest, SimonCentresEvenLinesOverTheSpeaker) {
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), { 204 },
		markerFont(AGOS::kGameTypeSimon1));
	ASSERT_NE(nullptr, e);
	// 50 characters in lines of 25: breaks at the first space from 17 on.
	const char *text = "aaaaa bbbbb ccccc ddddd eeeee fffff ggggg hhhhhhhh";
	e->printScreenText(5, 2, text, 84, 100, 150);

	EXPECT_EQ(40, e->readVariable(kReadingTimeVar)) << "17 halved at the fast speed, times 5";
	const byte *entry = e->zone(2).vgaFile2 + 5 * 8;
	EXPECT_EQ(30, entry[4] << 8 | entry[5]);
	EXPECT_EQ(150, entry[6] << 8 | entry[7]);
	const byte colour = 2 * 3 + 192 + 1;
	const std::vector<std::string> rows = textRows(5, 150, 3, 10, colour);
	EXPECT_EQ(columns("    aaaaa bbbbb ccccc"), rows[0]);
	EXPECT_EQ(columns("    ddddd eeeee fffff"), rows[1]);
	EXPECT_EQ(columns("      ggggg hhhhhhhh"), rows[2]);
	EXPECT_EQ(207, e->zone(2).vgaFile2[textImageOffset(_font, 5) + 4 * 6 + 1]);

	// Simon 1 shows text sprite n as sprite n + 199, raised a line a break.
	const AGOS::VgaSprite *s = sprite(204);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(10, s->x);
	EXPECT_EQ(80, s->y);
	EXPECT_EQ(3, s->windowNum);
	EXPECT_EQ(12, s->palette);
}

TEST_F(AgosSpeechTextTest, ReadingTimeFollowsTheTextSpeed) {
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), { 201 },
		markerFont(AGOS::kGameTypeSimon1));
	ASSERT_NE(nullptr, e);
	struct Case {
		int speed;
		int time;
	} cases[] = { { 0, 15 }, { 1, 30 }, { 2, 60 } };
	for (const Case &c : cases) {
		e->writeVariable(kTextSpeedVar, c.speed);
		// (16 + 3) / 3 = 6, five times that at the normal speed.
		e->printScreenText(2, 0, "sixteen letters.", 0, 50, 150);
		EXPECT_EQ(c.time, e->readVariable(kReadingTimeVar)) << c.speed;
	}
	// An empty text shows nothing and the game goes on.
	e->writeVariable(kReadingTimeVar, 77);
	e->printScreenText(2, 0, "", 0, 50, 150);
	EXPECT_EQ(77, e->readVariable(kReadingTimeVar));
}

// Simon 1's CD release times its text by its own speed, variable 141
// (9 when the scripts left it 0), not by the text speed.
TEST_F(AgosSpeechTextTest, Simon1sCdReleaseTimesItsTextByItsOwnSpeed) {
	enum { kCdSpeedVar = 141 };
	// Its zones as separate files; the row outlives the engine.
	static AGOS::AGOSGameDescription row;
	row = *releaseRow(AGOS::kGameIdSimon1Talkie, Common::kPlatformPC);
	row.features |= AGOS::kFeatureOldBundle;
	AGOS::AGOSEngine *e = start(&row, { 201 }, markerFont(AGOS::kGameTypeSimon1));
	ASSERT_NE(nullptr, e);
	struct Case {
		int speed, textSpeed, time;
	} cases[] = { { 0, 1, 6 * 9 }, { 4, 0, 6 * 4 }, { 4, 2, 6 * 4 } };
	for (const Case &c : cases) {
		e->writeVariable(kCdSpeedVar, c.speed);
		e->writeVariable(kTextSpeedVar, c.textSpeed);
		// (16 + 3) / 3 = 6.
		e->printScreenText(2, 0, "sixteen letters.", 0, 50, 150);
		EXPECT_EQ(c.time, e->readVariable(kReadingTimeVar)) << c.speed << " " << c.textSpeed;
	}
	EXPECT_EQ(4, e->readVariable(kCdSpeedVar));
}

TEST_F(AgosSpeechTextTest, AWordLongerThanALineIsCutAtTheLinesEnd) {
	AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), { 203 },
		markerFont(AGOS::kGameTypeSimon1));
	ASSERT_NE(nullptr, e);
	e->printScreenText(4, 0, "abcdefghijklmnop", 0, 50, 60);
	const std::vector<std::string> rows = textRows(4, 60, 2, 10, 193);
	EXPECT_EQ(columns("abcdefghij"), rows[0]);
	EXPECT_EQ(columns("  klmnop"), rows[1]);
}

// The Amiga text is four bit planes: a glyph's colour layer in the planes of
// its colour's bits, its outline in all four.
TEST_F(AgosSpeechTextTest, AmigaTextIsDrawnIntoBitPlanes) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdSimon1Amiga, Common::kPlatformAmiga, 0x46);
	ASSERT_NE(nullptr, row);
	AGOS::AGOSEngine *e = start(row, { 201 }, markerFont(AGOS::kGameTypeSimon1), true);
	ASSERT_NE(nullptr, e);
	const unsigned width = 32, height = 10;
	e->renderStringAmiga(2, 4, width, height, "II");
	const byte *planes = e->zone(2).vgaFile2 + textImageOffset(_font, 2);
	auto pixel = [&](unsigned x, unsigned y) {
		unsigned v = 0;
		for (unsigned p = 0; p < 4; p++)
			if (planes[p * (width / 8) * height + y * (width / 8) + x / 8] & (0x80 >> (x % 8)))
				v |= 1 << p;
		return v;
	};
	std::vector<unsigned> glyphColumns, outline;
	for (unsigned y = 0; y < height; y++) {
		for (unsigned x = 0; x < width; x++) {
			const unsigned v = pixel(x, y);
			EXPECT_TRUE(v == 0 || v == 4 || v == 15) << x << "," << y << " " << v;
			if (v == 4 && y == 3)
				glyphColumns.push_back(x);
			if (v == 15)
				outline.push_back(x);
		}
	}
	// The second glyph stands 6 pixels on, across the planes' byte boundary.
	// One pixel of each I's stem on that row.
	ASSERT_EQ(2u, glyphColumns.size());
	EXPECT_EQ(glyphColumns[0] + 6, glyphColumns[1]);
	EXPECT_FALSE(outline.empty());
}

TEST_F(AgosSpeechTextTest, FeebleBreaksLinesByPixelWidth) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, row);
	AGOS::AGOSEngine *e = start(row, { 9 }, markerFont(AGOS::kGameTypeFeeble));
	ASSERT_NE(nullptr, e);
	// 'a' is 7 pixels and a space 6: three words fill 96 of 100.
	e->printScreenText(9, 3, "aaaa aaaa aaaa aaaa", 200, 300, 100);
	const byte *entry = e->zone(2).vgaFile2 + 8;
	EXPECT_EQ(30, entry[4] | entry[5] << 8);
	EXPECT_EQ(100, entry[6] | entry[7] << 8);
	// The next image starts where this one ends.
	const uint32_t offset = entry[0] | entry[1] << 8;
	EXPECT_EQ((offset + 3000) & 0xFFFF, (uint32_t)(entry[8] | entry[9] << 8));
	const std::vector<std::string> rows = textRows(1, 100, 2, 15, 4);
	EXPECT_EQ(columns("aaaa aaaa aaaa"), rows[0]);
	// The rest starts at its space and gets (100 - 34) / 12 - 1 spaces before it.
	EXPECT_EQ(columns("     aaaa"), rows[1]);
	const AGOS::VgaSprite *s = sprite(9);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(200, s->x);
	EXPECT_EQ(285, s->y);
	EXPECT_EQ(4, s->windowNum);
}

TEST_F(AgosSpeechTextTest, FeebleShowsNamesCentredOverThePointer) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	ASSERT_NE(nullptr, row);
	AGOS::AGOSEngine *e = start(row, { 6 }, markerFont(AGOS::kGameTypeFeeble));
	ASSERT_NE(nullptr, e);
	Database db(AGOS::kGameTypeFeeble);
	db.strings = { "aaa" };
	const std::vector<uint8_t> bytes = db.bytes();
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	ASSERT_TRUE(e->readGameDatabase(in));
	e->setHitAreaText(3, 0);
	// Three 7-pixel letters: 21 wide, the sprite one more, half of it left
	// of the pointer.
	EXPECT_TRUE(e->printVerbName(3, 320, 100));
	const AGOS::VgaSprite *s = sprite(6);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(320 - 11, s->x);
	EXPECT_EQ(4, s->windowNum);
	const byte *entry = e->zone(2).vgaFile2 + 8;
	EXPECT_EQ(22, entry[6] | entry[7] << 8) << "the text image is as wide as the name and one";
	// A text box beyond the game's forty shows nothing.
	EXPECT_FALSE(e->printVerbName(40, 320, 100));
}

TEST_F(AgosSpeechTextTest, FeebleStacksItsDialogueChoices) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	AGOS::AGOSEngine *e = start(row, { 7, 8 }, markerFont(AGOS::kGameTypeFeeble));
	ASSERT_NE(nullptr, e);
	e->writeVariable(kChoiceXVar, 40);
	e->printInteractText(1, "aaaa aaaa");
	EXPECT_EQ(60, e->readVariable(51));
	EXPECT_EQ(385, e->readVariable(52));
	EXPECT_EQ(62, e->readVariable(53));
	EXPECT_EQ(15, e->readVariable(54));
	e->printInteractTextFormat(2, "%s %d", "aa", 7);
	EXPECT_EQ(400, e->readVariable(52));
	EXPECT_EQ(7 + 7 + 6 + 6, e->readVariable(53));
	ASSERT_NE(nullptr, sprite(7));
	ASSERT_NE(nullptr, sprite(8));
	EXPECT_EQ(385, sprite(7)->y);
	EXPECT_EQ(400, sprite(8)->y);
	EXPECT_EQ(60, sprite(8)->x);
}

TEST_F(AgosSpeechTextTest, WaxworksChoosesABoxThatHoldsItsLines) {
	// Zone 1 holds the box's picture, sprite 100.
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeWaxworks;
	zone.animations = { { 100, 0, VgaScript(AGOS::kGameTypeWaxworks).end().bytes() } };
	_dir.writeFile("011.VGA", scriptsFile(zone));
	_dir.writeFile("012.VGA", imagesFile(zone));
	resetEngineEnvironment(_dir.path());
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdWaxworks, Common::kPlatformPC));
	ASSERT_NE(nullptr, e);
	const std::string words60 = "aaaaaaaaa bbbbbbbbb ccccccccc ddddddddd eeeeeeeee fffffffff";
	struct Case {
		std::vector<std::string> lines;
		unsigned size;
	} cases[] = {
		{ { std::string(20, 'a') }, 1 },
		{ { std::string(30, 'a') }, 2 },
		{ { words60 + "g" }, 2 },
		{ { std::string(70, 'a') }, 3 },
		{ { std::string(300, 'a') }, 6 },
		{ { "short", "short" }, 2 },
		{ { std::string(40, 'a'), std::string(30, 'a') }, 3 },
		{ { "one", "two", "three" }, 3 },
		{ { "one", "two", "three", "four" }, 4 },
		{ { std::string(45, 'a'), "two", "three", "four" }, 5 },
		{ { "1", "2", "3", "4", std::string(48, 'a') }, 5 },
		{ { "1", "2", "3", "4", std::string(49, 'a') }, 6 },
		{ { "1", "2", "3", "4", "5", "6" }, 6 },
	};
	for (const Case &c : cases) {
		for (const std::string &l : c.lines)
			e->boxMessage(l.c_str());
		EXPECT_EQ(c.size, e->chooseBoxSize()) << c.lines.size() << " lines, the first " << c.lines[0].size();
		// The box empties only when printed.
		e->printBox();
	}
}

TEST_F(AgosSpeechTextTest, ALineFitsWhenItNeedsAtMostItsRows) {
	resetEngineEnvironment(_dir.path());
	std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&_system, releaseRow(AGOS::kGameIdWaxworks, Common::kPlatformPC));
	ASSERT_NE(nullptr, e);
	struct Case {
		const char *line;
		unsigned width, rows;
		bool fits;
	} cases[] = {
		{ "", 10, 1, true },
		{ "aaaaaaaaaa", 10, 1, true },
		{ "aaaaaaaaaab", 10, 1, false },
		{ "aaaa bbbb cccc", 10, 2, true },
		{ "aaaa bbbb cccc", 10, 1, false },
		// Only up to the line's end.
		{ "aaaa\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb", 10, 1, true },
		// A word longer than a row wraps where the row ends.
		{ "aaaaaaaaaaaaaaaaaaaa", 10, 2, true },
		{ "aaaaaaaaaaaaaaaaaaaaa", 10, 2, false },
	};
	for (const Case &c : cases)
		EXPECT_EQ(c.fits, e->lineFits(c.line, c.width, c.rows)) << c.line << " " << c.width << " " << c.rows;
}

} // namespace

namespace {

// The Feeble Files shows a name as text sprite 6 centred on the point.
TEST_F(AgosSpeechTextTest, FeebleShowsNamesCentredOnThePointer) {
	const AGOS::AGOSGameDescription *row = releaseRow(AGOS::kGameIdFeeble, Common::kPlatformWindows);
	AGOS::AGOSEngine *e = start(row, { 6 }, markerFont(AGOS::kGameTypeFeeble));
	ASSERT_NE(nullptr, e);
	// Four letters of 7 pixels: 28 wide.
	EXPECT_TRUE(e->showName((const byte *)"aaaa", 300, 100));
	const AGOS::VgaSprite *s = sprite(6);
	ASSERT_NE(nullptr, s);
	EXPECT_EQ(300 - 29 / 2, s->x);
	EXPECT_EQ(100, s->y);
	const byte *entry = e->zone(2).vgaFile2 + 8;
	EXPECT_EQ(29, entry[6] | entry[7] << 8);
}

} // namespace

namespace {

// Hebrew text is drawn from the right end of its row leftwards.
TEST_F(AgosSpeechTextTest, HebrewTextRunsFromTheRightEnd) {
	struct Case {
		const char *language;
		std::string row;
	} cases[] = {
		{ "en", "#." + std::string(10, ' ') + "#." },
		{ "hb", std::string(131, ' ') + "#." + std::string(10, ' ') + "#." },
	};
	for (const Case &c : cases) {
		AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), { 5 },
			markerFont(AGOS::kGameTypeSimon1), false, c.language);
		ASSERT_NE(nullptr, e);
		e->renderString(5, 200, 150, 10, "a a");
		EXPECT_EQ(c.row, textRows(5, 150, 1, 10, 201)[0]) << c.language;
	}
}

} // namespace

namespace {

// Text the game cannot show is left out with a warning that names the
// condition it fails: an empty text, and a glyph of the font whose size is
// outside 1 to 49 pixels.
TEST_F(AgosSpeechTextTest, TextThatCannotBeShownWarnsWithTheFailedCondition) {
	struct Case {
		unsigned glyphWidth;
		const char *text, *warning;
	} cases[] = {
		{ 7, "", "stringLength > 0" },
		{ 60, "a", "img_width > 0 && img_width < 50 && img_height > 0 && img_height < 50" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.warning);
		TextFontFile font = markerFont(AGOS::kGameTypeSimon1);
		font.glyphWidth = c.glyphWidth;
		font.glyph.resize(c.glyphWidth, 0);
		AGOS::AGOSEngine *e = start(releaseRow(AGOS::kGameIdSimon1Dos, Common::kPlatformPC), { 201 }, font);
		ASSERT_NE(nullptr, e);
		testing::internal::CaptureStderr();
		e->printScreenText(2, 0, c.text, 0, 50, 150);
		const std::string warned = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warned.find(c.warning)) << warned;
	}
}

} // namespace
