// The running TOT's texts and resources, its EXT items, the IM file and the
// language files.

#include <gtest/gtest.h>

#include "engines/gob/dataio.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"

#include <memory>
#include <string.h>

using namespace GobFixture;

namespace {

Bytes bytesOf(const char *s) {
	return Bytes(s, s + strlen(s));
}

class GobResourcesTest : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_NE(nullptr, _rig.engine); }

	Gob::Game &load(const char *name) {
		Gob::Game &game = *_rig.engine->_game;
		game.freeTotTables();
		strcpy(game._totName, name);
		strcpy(game._extName, name);
		strcpy(game._extName + strlen(name) - 4, ".ext");
		EXPECT_GT(game.readTotFile(name), 0);
		game.loadTotTables();
		game.readImFile();
		game.openExtTable();
		return game;
	}

	GobFixture::Rig _rig;
};

TEST_F(GobResourcesTest, TextsAndResourcesOfTheTotAndTheImFile) {
	TotFile tot;
	tot.texts = { bytesOf("first text"), bytesOf("second") };
	tot.resources = { { bytesOf("sprite-0"), 16, 8 }, { {}, 0, 0, 2 }, { bytesOf("third"), 4, 4 } };
	tot.resources[1].data = Bytes(5, 0);
	tot.imNumber = 3;
	_rig.game->writeFile("room.tot", writeTot(tot));
	_rig.game->writeFile("commun.im3", writeIm({ bytesOf("im0"), bytesOf("im1"), bytesOf("im-2!") }));

	Gob::Game &game = load("room.tot");
	uint32 size = 0;
	const byte *text = game.textData(1, &size);
	ASSERT_NE(nullptr, text);
	EXPECT_EQ("second", std::string((const char *)text, size));
	EXPECT_EQ(nullptr, game.textData(2, &size));

	int16 resSize = 0;
	const byte *res = game.loadTotResource(2, &resSize);
	ASSERT_NE(nullptr, res);
	EXPECT_EQ("third", std::string((const char *)res, resSize));
	EXPECT_EQ(16, game._resTable->items[0].width);
	res = game.loadTotResource(1, &resSize);
	ASSERT_NE(nullptr, res);
	EXPECT_EQ("im-2!", std::string((const char *)res, resSize));

	for (int16 bad : { (int16)-1, (int16)3, (int16)29999 })
		EXPECT_EQ(nullptr, game.loadTotResource(bad)) << bad;
}

TEST_F(GobResourcesTest, ExtItemsPlainPackedLargeAndCommon) {
	TotFile tot;
	tot.extNumber = 2;
	_rig.game->writeFile("room.tot", writeTot(tot));
	Bytes big(0x31000);
	for (size_t i = 0; i < big.size(); i++)
		big[i] = (byte)(i * 13 >> 4);
	Bytes picture(300, 7);
	std::vector<ExtItem> items(4);
	items[0].data = bytesOf("plain item");
	items[0].width = 24;
	items[0].height = 9;
	items[1].data = picture;
	items[1].packed = true;
	items[1].width = 30;
	items[1].height = 10;
	items[2].data = big;
	items[2].width = 3;
	items[2].height = 0;
	items[3].data = bytesOf("common!");
	items[3].commonOffset = 0;
	items[3].sizeField = 7;
	_rig.game->writeFile("room.ext", writeExt(items));
	_rig.game->writeFile("commun.ex2", bytesOf("common! and more"));

	Gob::Game &game = load("room.tot");
	int16 w = 0, h = 0;
	int32 size = 0;
	std::unique_ptr<byte[]> plain(game.loadExtData(30000, &w, &h, &size));
	EXPECT_EQ("plain item", std::string((const char *)plain.get(), size));
	EXPECT_EQ(24, w);
	EXPECT_EQ(9, h);
	std::unique_ptr<byte[]> packed(game.loadExtData(30001, &w, &h, &size));
	EXPECT_EQ(300, size);
	EXPECT_EQ(30, w);
	EXPECT_EQ(picture, Bytes(packed.get(), packed.get() + size));
	std::unique_ptr<byte[]> large(game.loadExtData(30002, nullptr, nullptr, &size));
	EXPECT_EQ(0x31000, size);
	EXPECT_EQ(big, Bytes(large.get(), large.get() + size));
	std::unique_ptr<byte[]> common(game.loadExtData(30003, nullptr, nullptr, &size));
	EXPECT_EQ("common!", std::string((const char *)common.get(), size));
	// The TOT's own EXT file is open again afterwards.
	std::unique_ptr<byte[]> again(game.loadExtData(30000, nullptr, nullptr, &size));
	EXPECT_EQ("plain item", std::string((const char *)again.get(), size));
	EXPECT_EQ(nullptr, game.loadExtData(30004, nullptr, nullptr, &size));
	EXPECT_EQ(nullptr, game.loadExtData(100, nullptr, nullptr, &size));
}

TEST_F(GobResourcesTest, FilesCutShortNameTheItemsPastTheirEnd) {
	TotFile tot;
	tot.resources = { { {}, 0, 0, 1 } };
	tot.resources[0].data = Bytes(6, 0);
	tot.imNumber = 3;
	_rig.game->writeFile("room.tot", writeTot(tot));
	std::vector<ExtItem> items(2);
	items[0].data = bytesOf("first item");
	items[1].data = bytesOf("second item");
	const Bytes ext = writeExt(items);
	const Bytes im = writeIm({ bytesOf("im0"), bytesOf("im-one") });
	struct Case {
		const char *name;
		size_t extSize;
		int32 secondSize;  // -1: no second item
		const char *warning;
	};
	const Case cases[] = {
		{ "an item cut", ext.size() - 4, 7, "EXT item 30001 of \"room.ext\" runs past the end of the file: 7 of its 11 bytes" },
		{ "the table cut", 3 + 10 + 5, -1, "\"room.ext\" lists 2 EXT items, 1 fit" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		_rig.game->writeFile("room.ext", Bytes(ext.begin(), ext.begin() + c.extSize));
		_rig.game->writeFile("commun.im3", Bytes(im.begin(), im.end() - 2));
		testing::internal::CaptureStderr();
		Gob::Game &game = load("room.tot");
		int32 size = 0;
		std::unique_ptr<byte[]> second(game.loadExtData(30001, nullptr, nullptr, &size));
		int16 imSize = 0;
		const byte *fromIm = game.loadTotResource(0, &imSize);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
		if (c.secondSize < 0) {
			EXPECT_EQ(nullptr, second.get());
		} else {
			ASSERT_NE(nullptr, second.get());
			EXPECT_EQ("second ", std::string((const char *)second.get(), size));
		}
		EXPECT_EQ(nullptr, fromIm);
		EXPECT_NE(std::string::npos,
		          warnings.find("resource 0 of \"room.tot\" is IM entry 1, which lies beyond the end of \"commun.im3\""))
		    << warnings;
	}
}

TEST_F(GobResourcesTest, LanguageFilesFallBackOnlyUntilOneIsFound) {
	_rig.game->writeFile("room.ang", writeTextTable({ bytesOf("british") }));
	_rig.game->writeFile("next.ita", writeTextTable({ bytesOf("italiano") }));
	_rig.game->writeFile("last.ang", writeTextTable({ bytesOf("british") }));
	Gob::Game &game = *_rig.engine->_game;
	Gob::Global &global = *_rig.engine->_global;
	global._requestedLanguage = 4;

	uint32 size = 0;
	strcpy(game._totName, "room.tot");
	std::unique_ptr<byte[]> texts(game.readLanguageTexts(&size));
	ASSERT_NE(nullptr, texts);
	EXPECT_EQ(2, global._language);
	EXPECT_EQ(0, game._langFileFound);

	strcpy(game._totName, "next.tot");
	texts.reset(game.readLanguageTexts(&size));
	ASSERT_NE(nullptr, texts);
	EXPECT_EQ(4, global._language);
	EXPECT_EQ(1, game._langFileFound);

	strcpy(game._totName, "last.tot");
	texts.reset(game.readLanguageTexts(&size));
	EXPECT_EQ(nullptr, texts);

	char shortName[14] = "a.b";
	EXPECT_EQ(-1, game.openLanguageFile(shortName, 2));
}

TEST_F(GobResourcesTest, DamagedTablesLoseWhatLiesOutsideTheFile) {
	TotFile tot;
	tot.texts = { bytesOf("ok") };
	tot.resources = { { bytesOf("res"), 1, 1 } };
	Bytes file = writeTot(tot);
	// The resource table claims 500 items and a text points past the end.
	const uint32 resAt = file[0x34] | (file[0x35] << 8);
	file[resAt] = 0xF4;
	file[resAt + 1] = 0x01;
	const uint32 textAt = file[0x30] | (file[0x31] << 8);
	file[textAt + 2] = 0xF0;
	file[textAt + 3] = 0x7F;
	_rig.game->writeFile("bad.tot", file);
	Gob::Game &game = load("bad.tot");
	EXPECT_LT(game._resTable->count, 500);
	uint32 size;
	EXPECT_EQ(nullptr, game.textData(0, &size));
	game.freeTotTables();
	EXPECT_EQ(-1, game.readTotFile("none.tot"));
	EXPECT_EQ(nullptr, game._totData);
	game.loadTotTables();
	EXPECT_EQ(nullptr, game._resTable);
}

} // End of anonymous namespace

namespace {

class GobResourcesV2Test : public ::testing::Test {
protected:
	void SetUp() override { ASSERT_NE(nullptr, _rig.engine); }

	GobFixture::Rig _rig{ GobFixture::kVersion2 };
};

// A later version's TOT that carries its texts itself is played in the
// language asked for, whether or not its text table can be read.
TEST_F(GobResourcesV2Test, ATotWithTextsOfItsOwnTakesTheRequestedLanguageWhereverItsTableLies) {
	struct Case {
		const char *name;
		int32 textsPastEnd; // -1: the table the writer placed
	} cases[] = { { "own.tot", -1 }, { "past.tot", 0 }, { "far.tot", 0x1000 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		TotFile tot;
		tot.version = '2';
		tot.texts = { bytesOf("ok") };
		Bytes file = writeTot(tot);
		if (c.textsPastEnd >= 0) {
			const uint32 at = (uint32)file.size() + (uint32)c.textsPastEnd;
			for (int i = 0; i < 4; i++)
				file[0x30 + i] = (at >> (8 * i)) & 0xFF;
		}
		_rig.game->writeFile(c.name, file);

		Gob::Game &game = *_rig.engine->_game;
		Gob::Global &global = *_rig.engine->_global;
		global._requestedLanguage = 1;
		global._language = 2;
		game.freeTotTables();
		strcpy(game._totName, c.name);
		ASSERT_GT(game.readTotFile(c.name), 0);
		game.loadTotTables();
		EXPECT_EQ(1, global._language);
		game.freeTotTables();
	}
}

} // End of anonymous namespace
