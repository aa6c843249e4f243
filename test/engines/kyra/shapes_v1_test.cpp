// The first game's fixed shape sets and control panel, cut from the
// release's pictures.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "engines/kyra/screen.h"
#include "common/endian.h"
#include "engines/kyra/staticres.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/main_trace.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

using Kyra::SCREEN_W;

// start writes the game's files and then starts an engine on them, so a test changes game first
// and calls start afterwards; a later change is not seen until the next start.
struct FixedShapesTest : public ::testing::Test {
	Kyra::KyraEngine &start(Kyra::GameVariantFlags flags = KyraRig::flags()) {
		game.write(rig.game);
		Kyra::KyraEngine &e = rig.started(flags);
		e.screen()->setAnimBlockPtr(3750);
		return e;
	}
	// Whether shape entry draws as the w x h rectangle of the picture at x, y.
	::testing::AssertionResult drawsAs(Kyra::KyraEngine &e, int entry, const std::string &picture, int x, int y, int w, int h) {
		const uint8 *shape = e.shapeTableEntry(entry);
		if (!shape)
			return ::testing::AssertionFailure() << "entry " << entry << " is empty";
		Kyra::Screen &screen = *e.screen();
		if (screen.shapeWidth(shape) != w || screen.shapeHeight(shape) != h)
			return ::testing::AssertionFailure() << "entry " << entry << " is " << screen.shapeWidth(shape) << " x " << screen.shapeHeight(shape);
		// Clears the 320 by 200 page so that transparent pixels of the shape read as 0, the value
		// they have in the picture, and the comparison covers them too.
		memset(screen.getPagePtr(10), 0, 64000);
		screen.drawShape(10, shape, 0, 0, 0, 0);
		const std::vector<byte> pixels = game.picture(picture);
		for (int row = 0; row < h; ++row)
			for (int col = 0; col < w; ++col)
				if (screen.getPagePixel(10, col, row) != pixels[(y + row) * SCREEN_W + x + col])
					return ::testing::AssertionFailure() << "entry " << entry << " differs at " << col << "," << row;
		return ::testing::AssertionSuccess();
	}
	Kyra1Game game;
	KyraRig rig;
};

TEST_F(FixedShapesTest, MouseShapesAndTheCursor) {
	Kyra::KyraEngine &e = start();
	e.loadMouseShapes();
	EXPECT_TRUE(drawsAs(e, 0, "MOUSE.CPS", 0, 0, 8, 10));
	EXPECT_TRUE(drawsAs(e, 1, "MOUSE.CPS", 0, 23, 32, 7));
	EXPECT_TRUE(drawsAs(e, 3, "MOUSE.CPS", 96, 18, 16, 11));
	EXPECT_TRUE(drawsAs(e, 6, "MOUSE.CPS", 144, 18, 16, 10));
	EXPECT_TRUE(drawsAs(e, 360, "MOUSE.CPS", 40, 0, 16, 13));
	// The pointer is the cursor: 8 + 2 columns.
	EXPECT_EQ(10u, rig.system.cursor().w);
	// Both sides are row 1, column 3. The shape's columns are not shifted in the image, so the two
	// extra columns stand to the right of its 8.
	EXPECT_EQ(game.picture("MOUSE.CPS")[SCREEN_W + 3], rig.system.cursor().image[10 + 3]);
	EXPECT_EQ(1, rig.system.cursor().hotspotX);
}

TEST_F(FixedShapesTest, CharacterShapesComeFromTheDefaultTable) {
	Kyra::KyraEngine &e = start();
	e.loadCharacterShapes();
	// Record i: picture i / 60, column (i % 10) * 3, row (i / 10 % 6) * 24.
	const int records[] = { 0, 13, 59, 60, 113 };
	// The indices sit on the borders of the layout: 59 is the last of picture 0 at (216, 120), 60
	// the first of picture 1 at (0, 0), and 113 the last record, at (72, 120).
	for (int i : records)
		EXPECT_TRUE(drawsAs(e, 7 + i, game.characterImages[i / 60], (i % 10) * 24, (i / 10 % 6) * 24, 24, 24)) << i;
	EXPECT_EQ(nullptr, e.shapeTableEntry(7 + 114));
}

TEST_F(FixedShapesTest, ATooShortDefaultTableStopsTheGame) {
	// The default table is read from the files start writes, so the resize comes first.
	// EXPECT_DEATH runs the loader in a child process and matches its message, so the assertion's
	// wording is part of the test and this process goes on.
	game.defaultShapes.resize(100);
	Kyra::KyraEngine &e = start();
	EXPECT_DEATH(e.loadCharacterShapes(), "i < _defaultShapeTableSize");
	game.defaultShapes.resize(115);
	// 115 records pass the length check, so loading gets as far as record 3, whose picture number
	// 7 lies past the image table.
	game.defaultShapes[3].imageIndex = 7;
	Kyra::KyraEngine &other = start();
	EXPECT_DEATH(other.loadCharacterShapes(), "shape->imageIndex < _characterImageTableSize");
}

TEST_F(FixedShapesTest, EffectsJewelsAndItems) {
	Kyra::KyraEngine &e = start();
	e.loadSpecialEffectShapes();
	EXPECT_TRUE(drawsAs(e, 173, "EFFECTS.CPS", 0, 0, 24, 24));
	EXPECT_TRUE(drawsAs(e, 189, "EFFECTS.CPS", 144, 24, 24, 24));
	EXPECT_TRUE(drawsAs(e, 200, "EFFECTS.CPS", 240, 48, 24, 24));
	EXPECT_TRUE(drawsAs(e, 205, "EFFECTS.CPS", 64, 106, 16, 16));

	e.loadItems();
	EXPECT_TRUE(drawsAs(e, 324, "JEWELS3.CPS", 0, 0, 32, 17));
	EXPECT_TRUE(drawsAs(e, 334, "JEWELS3.CPS", 128, 102, 32, 17));
	EXPECT_TRUE(drawsAs(e, 335, "JEWELS3.CPS", 0, 17, 32, 17));
	EXPECT_TRUE(drawsAs(e, 359, "JEWELS3.CPS", 128, 85, 32, 17));
	// The items end at entry 216 + 106 = 322 and the jewels begin at 324, so 323 stays null; 329
	// is a gap within the jewels.
	EXPECT_EQ(nullptr, e.shapeTableEntry(323));
	EXPECT_EQ(nullptr, e.shapeTableEntry(329));
	EXPECT_TRUE(drawsAs(e, 216, "ITEMS.CPS", 0, 0, 16, 16));
	// Twenty items of 16 pixels fill a picture row: item 45 is row 2, column 5, at (80, 32), and
	// item 106 is row 5, column 6, at (96, 80).
	EXPECT_TRUE(drawsAs(e, 216 + 45, "ITEMS.CPS", 80, 32, 16, 16));
	EXPECT_TRUE(drawsAs(e, 216 + 106, "ITEMS.CPS", 96, 80, 16, 16));
	// Shared pictures are one buffer.
	EXPECT_EQ(e.shapeTableEntry(216 + 70), e.shapeTableEntry(216 + 76));
	EXPECT_EQ(e.shapeTableEntry(216 + 71), e.shapeTableEntry(216 + 77));
	EXPECT_EQ(e.shapeTableEntry(216 + 90), e.shapeTableEntry(216 + 94));
	EXPECT_NE(e.shapeTableEntry(216 + 70), e.shapeTableEntry(216 + 71));
	for (int item : { 0, 50, 106 })
		EXPECT_EQ(game.itemHeights[item], e.itemRecord(item).height) << item;
}

TEST_F(FixedShapesTest, ScrollButtonsComeInThreeStates) {
	Kyra::KyraEngine &e = start();
	e.loadButtonShapes();
	for (int state = 0; state < 3; ++state) {
		ASSERT_TRUE(e.scrollButtonShapes(false)[state]);
		ASSERT_TRUE(e.scrollButtonShapes(true)[state]);
	}
	Kyra::Screen &screen = *e.screen();
	memset(screen.getPagePtr(10), 0, 64000);
	screen.drawShape(10, e.scrollButtonShapes(true)[2], 0, 0, 0, 0);
	EXPECT_EQ(game.picture("BUTTONS2.CPS")[15 * SCREEN_W + 48], screen.getPagePixel(10, 0, 0));
	// Page 0 must be current again after the loader has cut its shapes, or later drawing on the
	// current page would go elsewhere.
	EXPECT_EQ(0, screen.curPage());
}

// The control panel's button records stand ready once the engine is
// initialised, before the game starts: the menus opened ahead of it read
// them.
TEST_F(FixedShapesTest, InitInstallsTheControlPanelButtons) {
	Kyra::KyraEngine &e = start();
	// A button's index is not its value: record 1 carries 1, record 0 carries 2.
	const Kyra::Button *menuButton = e.controlPanelButton(1);
	ASSERT_TRUE(menuButton);
	EXPECT_EQ(1, menuButton->value);
	EXPECT_EQ(9, menuButton->x);
	EXPECT_EQ(164, menuButton->y);
	EXPECT_EQ(54, menuButton->width);
	EXPECT_EQ(30, menuButton->height);
	EXPECT_EQ(2, e.controlPanelButton(0)->value);
}

// The installers of the menus' built-in tables write their names on the
// "Main" channel at level 9, as the shape loaders beside them do.
TEST_F(FixedShapesTest, TheMenuTableInstallersTraceTheirNamesOnTheMainChannel) {
	Kyra::KyraEngine &e = start();
	expectEachTracesItsName({
		{ "KyraEngine::setupButtonData()", [&] { e.setupButtonData(); } },
		{ "KyraEngine::setupMenu()", [&] { e.setupMenu(); } },
	});
}

TEST_F(FixedShapesTest, TheControlPanelIsChosenByLanguageAndRelease) {
	struct Case {
		int32 language;
		int32 platform;
		const char *picture;
		bool withPalette;
	};
	const Case cases[] = {
		{ Common::EN_ANY, Common::kPlatformPC, "MAIN15.CPS", true },
		{ Common::EN_ANY, Common::kPlatformFMTowns, "MAIN_ENG.CPS", false },
		{ Common::DE_DEU, Common::kPlatformPC, "MAIN_GER.CPS", false },
	};
	for (const Case &c : cases) {
		Kyra::GameVariantFlags flags = KyraRig::flags();
		flags.lang = c.language;
		flags.platform = c.platform;
		// The data file's feature set and the archive suffix have to match the flags the engine
		// starts with, so both are set before start writes the files.
		game.datFeatures = KyraRig::datFeatures(flags);
		game.datSuffix = c.platform == Common::kPlatformFMTowns ? ".TNS" : "";
		Kyra::KyraEngine &e = start(flags);
		e.loadMainScreen(3);
		Kyra::Screen &screen = *e.screen();
		const std::vector<byte> pixels = game.picture(c.picture);
		EXPECT_EQ(pixels[170 * SCREEN_W + 100], screen.getPagePixel(0, 100, 170)) << c.picture;
		EXPECT_EQ(pixels[10 * SCREEN_W + 10], screen.getPagePixel(3, 10, 10)) << c.picture;
		// Byte 30 is the first component of colour 10. Only the MAIN15.CPS case brings a palette
		// here; in the others the entry keeps the 0 it started with.
		EXPECT_EQ(c.withPalette ? game.mainPalette[30] : 0, screen.getPalette(0)[30]) << c.picture;
		screen.updateScreen();
		EXPECT_EQ(pixels[150 * SCREEN_W + 200], rig.system.screenPixel(200, 150)) << c.picture;
	}

	// No picture is found for this language, and the loader answers with a warning and returns.
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.lang = Common::NL_NLD;
	Kyra::KyraEngine &e = start(flags);
	testing::internal::CaptureStderr();
	e.loadMainScreen(3);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("no main graphics file found"));
}

// The Amiga release reads MAIN15.CPS with its 32 two-byte colours and
// hands them on to palette 1 as well.
TEST_F(FixedShapesTest, TheAmigaControlPanelGivesItsColoursToPaletteOne) {
	enum { kAmigaBytes = 96 };
	Kyra::GameVariantFlags flags = KyraRig::flags();
	flags.platform = Common::kPlatformAmiga;
	game.datFeatures = KyraRig::datFeatures(flags);
	game.datSuffix = ".AMG";
	game.bigEndianArchives = true;
	// Red 2, green 1, blue 2 in every entry: 8, 4, 8 as 6-bit colours.
	game.mainPalette.assign(64, 0x12);
	Kyra::KyraEngine &e = start(flags);
	Kyra::Screen &screen = *e.screen();
	// The two palettes start different from each other and from the expected 8, 4, 8, so the
	// equality at the end can come only from the load.
	memset(screen.getPalette(0), 0, kAmigaBytes);
	memset(screen.getPalette(1), 0x3F, kAmigaBytes);
	e.loadMainScreen(3);
	for (int i = 0; i < kAmigaBytes; i += 3) {
		EXPECT_EQ(8, screen.getPalette(0)[i]) << i;
		EXPECT_EQ(4, screen.getPalette(0)[i + 1]) << i;
		EXPECT_EQ(8, screen.getPalette(0)[i + 2]) << i;
	}
	EXPECT_EQ(0, memcmp(screen.getPalette(0), screen.getPalette(1), kAmigaBytes));
}

} // End of anonymous namespace

namespace {

// The player's transformation frames: cut at run time from the character
// pictures by a shape table of the static data, with the cut's offsets
// written into the default records from 116 on.
TEST(TransformationShapesTest, TheFramesAreCutFromTheirPicturesAndGiveTheirOffsets) {
	KyraRig rig;
	std::vector<byte> first(64000), second(64000);
	// No value is 0, so every source pixel is opaque, and a 0 on the drawn page means that nothing
	// was drawn there.
	for (int i = 0; i < 64000; ++i) {
		first[i] = (byte)(1 + (i * 7) % 200);
		second[i] = (byte)(1 + (i * 11) % 150);
	}
	CpsWriter cps;
	cps.coding = CpsWriter::kPlain;
	rig.game.writeFile("A.CPS", cps.bytes(first));
	rig.game.writeFile("B.CPS", cps.bytes(second));
	KyraDatWriter dat;
	// The offsets go into records 116 to 118, so the default table needs at least 119 rows; 120
	// are given.
	dat.shapes("SHAPES-DEFAULT.SHP", std::vector<KyraDatWriter::ShapeRow>(120, KyraDatWriter::ShapeRow{ 0, 0, 0, 1, 1, 0, 0 }));
	dat.strings("CHAR-IMAGE.TXT", { "A.CPS", "B.CPS" });
	// In the file's order: image, x, y, width, height, x offset, y offset.
	dat.shapes("HEALING.SHP", { { 0, 1, 10, 2, 12, (byte)-4, (byte)-20 }, { 0xFF, 0, 0, 1, 1, 7, 7 }, { 1, 3, 0, 1, 8, 5, (byte)-9 } });
	rig.game.writeFile("KYRA.DAT", dat.bytes());
	Kyra::KyraEngine &e = rig.started();
	Kyra::Screen &screen = *e.screen();
	screen.setAnimBlockPtr(3750);
	screen.setCurPage(4);

	struct Cut {
		int entry;
		const std::vector<byte> *picture;
		int x, y, w, h;
	};
	// x and width of the records count 8-pixel columns, y and height lines: 1, 10, 2, 12 is a 16
	// by 12 cut at (8, 10). Picture 0xFF stands for none, so entry 124 comes from the first
	// picture, the one used by the record before.
	const Cut cuts[] = { { 123, &first, 8, 10, 16, 12 }, { 124, &first, 0, 0, 8, 1 }, { 125, &second, 24, 0, 8, 8 } };
	for (const int flags : { 0, 1 }) {
		e.setupShapes123(Kyra::kHealing1Shapes, 3, flags);
		EXPECT_EQ(4, screen.curPage()) << "the current page comes back";
		ASSERT_NE(nullptr, e.shapeTableEntry(124)) << "a record without a picture cuts from the last one";
		EXPECT_EQ(8, screen.shapeWidth(e.shapeTableEntry(124)));
		EXPECT_EQ(nullptr, e.shapeTableEntry(126)) << "only the count asked for";
		for (const Cut &c : cuts) {
			const uint8 *shape = e.shapeTableEntry(c.entry);
			ASSERT_NE(nullptr, shape) << c.entry;
			EXPECT_EQ(flags ? 3 : 2, READ_LE_UINT16(shape)) << "a colour table only when asked, never compressed";
			memset(screen.getPagePtr(10), 0, 64000);
			screen.drawShape(10, shape, 0, 0, 0, 0);
			int differing = 0;
			for (int row = 0; row < c.h; ++row)
				for (int col = 0; col < c.w; ++col)
					differing += screen.getPagePixel(10, col, row) != (*c.picture)[(c.y + row) * 320 + c.x + col];
			// A colour table holds 15 colours: only the untabled cut shows
			// every pixel as it was.
			if (!flags) {
				EXPECT_EQ(0, differing) << c.entry;
			}
			// The column just past the width stays 0, which a wider shape would have filled.
			EXPECT_EQ(0, screen.getPagePixel(10, c.w, 0)) << c.entry << " is " << c.w << " wide";
		}
	}
	const Kyra::Shape *record = e.defaultShape(116);
	// The bytes written as (byte)-4 and (byte)-20 come back as signed offsets; w stays in 8-pixel
	// columns, so 2 here is the 16-pixel shape.
	EXPECT_EQ(-4, record->xOffset);
	EXPECT_EQ(-20, record->yOffset);
	EXPECT_EQ(2, record->w);
	EXPECT_EQ(12, record->h);
	EXPECT_EQ(7, e.defaultShape(117)->xOffset) << "the record without a picture gives its offsets too";
	EXPECT_EQ(7, e.defaultShape(117)->yOffset);
	EXPECT_EQ(5, e.defaultShape(118)->xOffset);
	EXPECT_EQ(-9, e.defaultShape(118)->yOffset);
	EXPECT_EQ(1, e.defaultShape(118)->w);
	EXPECT_EQ(8, e.defaultShape(118)->h);

	e.freeShapes123();
	// The whole range of fifty entries is null afterwards, including those the count of 3 left
	// unused.
	for (int entry = 123; entry <= 172; ++entry)
		EXPECT_EQ(nullptr, e.shapeTableEntry(entry)) << entry;
}

} // End of anonymous namespace

namespace {

// An item drawn into the scene by a script: into the background page
// alone, or into the background and onto the screen, mirrored on request.
TEST_F(FixedShapesTest, AScriptDrawsItemsIntoTheBackgroundAndTheScreen) {
	enum { kFnDrawItemShapeIntoScene = 98, kItem = 3, kX = 100, kY = 100 };
	Kyra::KyraEngine &e = start();
	e.loadItems();
	Kyra::Screen &screen = *e.screen();
	screen.setShapePages(5, 3);
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	const std::vector<byte> items = game.picture("ITEMS.CPS");
	auto itemPixel = [&](int col, int row) { return items[row * SCREEN_W + kItem * 16 + col]; };
	// Whether page shows the item at kX, kY, mirrored or not.
	auto shows = [&](int page, bool mirrored) {
		// Transparent pixels are skipped because the page shows through there. The count guards
		// against an item without opaque pixels, which would otherwise pass as shown.
		int opaque = 0;
		for (int row = 0; row < 16; ++row)
			for (int col = 0; col < 16; ++col) {
				const byte p = itemPixel(mirrored ? 15 - col : col, row);
				if (!p)
					continue;
				++opaque;
				if (screen.getPagePixel(page, kX + col, kY + row) != p)
					return false;
			}
		return opaque > 0;
	};
	for (int page : { 0, 2 })
		memset(screen.getPagePtr(page), 0, 64000);

	// The last two arguments are the mirror switch and a switch for the background alone: 0, 1
	// draws the item unmirrored into page 2 only, 1, 0 mirrored into page 2 and page 0.
	callGameFunction(e, module, state, kFnDrawItemShapeIntoScene, { kItem, kX, kY, 0, 1 });
	EXPECT_TRUE(shows(2, false)) << "the background holds it";
	EXPECT_FALSE(shows(0, false)) << "the screen does not, yet";

	memset(screen.getPagePtr(2), 0, 64000);
	callGameFunction(e, module, state, kFnDrawItemShapeIntoScene, { kItem, kX, kY, 1, 0 });
	EXPECT_TRUE(shows(2, true));
	EXPECT_TRUE(shows(0, true)) << "drawn onto the screen as well";
	e.scriptInterpreter()->unload(&module);
}

} // End of anonymous namespace
