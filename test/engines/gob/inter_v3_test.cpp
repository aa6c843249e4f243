// The version-3 opcodes: parts of a text item into a string, and sprite
// copies to the screen shown now and then.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/savefile.h"

#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/video.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/byte_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>
#include <string>

using namespace GobFixture;

namespace {

const uint32 kVariables = 100;

class GobInterV3Test : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		_rig.useLaterVersion(new Gob::Inter_v3(_rig.engine.get()), kVariables * 4);
	}
	void TearDown() override { _rig.endLaterVersion(); }

	Gob::Inter &inter() { return *_rig.engine->_inter; }

	// Runs script as the entry of a version-3 TOT with the texts.
	void run(const Bytes &script, const std::vector<Bytes> &texts = {}, bool hasTexts = true) {
		TotFile tot;
		tot.version = '3';
		tot.variables = kVariables;
		tot.script = script;
		tot.texts = texts;
		tot.hasTexts = hasTexts;
		_rig.runTot(tot);
	}

	std::string stringAt(uint16 n) {
		char text[64];
		inter().readVarString(n * 4, text, sizeof(text));
		return text;
	}

	GobFixture::Rig _rig;
};

// A text item of the later versions: one rectangle, its end mark, the
// commands, the item's end.
Bytes textItem(const Bytes &commands) {
	ByteWriter w;
	w.le16(10).le16(10).le16(100).le16(100).u8(0);
	w.le16(0xFFFF);
	w.raw(commands);
	w.u8(1);
	return w.bytes();
}

Bytes chars(const char *s) {
	return Bytes(s, s + strlen(s));
}

Bytes moveTo(int16 x, int16 y) {
	ByteWriter w;
	w.u8(2).le16((uint16)x).le16((uint16)y);
	return w.bytes();
}

// Commands before the text that the walk passes over: a colour, two
// one-byte commands.
Bytes noise() {
	return { 3, 5, 7, 9 };
}

Bytes getPart(int16 item, uint16 dest, int16 part) {
	return cmd(1, 10, { w16(item), strVar(dest), val(part) });
}

TEST_F(GobInterV3Test, APartOfATextItemIsARunOfTextOnOneRowOrACollisionsText) {
	// "HELLO" continued one pixel lower by "WORLD"; "SECOND" on another
	// row; a collision with id 2 whose text is "YES".
	const Bytes item = textItem(join({ moveTo(0, 10), noise(), chars("HELLO"), moveTo(50, 11), chars("WORLD"),
	                                   moveTo(0, 30), chars("SECOND"), Bytes{ 6, 0x81, 2, 0 }, chars("YES"),
	                                   moveTo(0, 60), chars("LAST") }));
	struct Case {
		const char *what;
		int16 part;
		const char *text;
	} cases[] = {
		{ "the first run joins the rows one pixel apart", 0, "HELLOWORLD" },
		{ "the second run", 1, "SECOND" },
		{ "the collision's text is a run of its own too", 2, "YES" },
		{ "the last run", 3, "LAST" },
		{ "no such part", 9, "" },
		{ "the collision with id 2", -3, "YES" },
		{ "no collision with id 4", -5, "" },
	};
	for (const Case &c : cases) {
		run(block({ cmd(0, 9, { strVar(60), expr({ str("OLD") }) }), getPart(0, 60, c.part) }), { item });
		EXPECT_EQ(c.text, stringAt(60)) << c.what;
	}
}

TEST_F(GobInterV3Test, ACoordinateGroupGivesItsPositionAndOffset) {
	ByteWriter group;
	group.u8(10).u8(2).le16(1).le16(2);
	const Bytes item = textItem(join({ moveTo(0, 10), chars("AB"), moveTo(40, 50), group.bytes(), moveTo(41, 51),
	                                   chars("CD"), moveTo(0, 90), chars("EF") }));
	run(block({ getPart(0, 60, 1) }), { item });
	const Gob::Game::TotTexts &texts = *_rig.engine->_game->_textTable;
	const uint32 groupAt = (uint32)texts.items[0].offset + 11 + 5 + 2 + 5;
	const byte *record = &_rig.variables[240];
	EXPECT_EQ(0xFF, record[0]);
	EXPECT_EQ(40, record[1] | record[2] << 8);
	EXPECT_EQ(50, record[3] | record[4] << 8);
	EXPECT_EQ(groupAt, (uint32)(record[5] | record[6] << 8));
	EXPECT_EQ(0, record[7]);

	// The group's text one pixel off its row belongs to it; the next run
	// is the third part.
	run(block({ getPart(0, 60, 2) }), { item });
	EXPECT_EQ("EF", stringAt(60));
}

TEST_F(GobInterV3Test, BytesThatAreNoCommandArePassedOverAndTheStringStaysInTheVariables) {
	// 0 and 11 to 31 are no command: the walk would stand still on them.
	const Bytes item = textItem(join({ chars("A"), Bytes{ 0, 11, 31 }, chars("B") }));
	run(block({ getPart(0, 60, 1) }), { item });
	EXPECT_EQ("B", stringAt(60));

	// A text longer than the variables left after the target is cut there.
	const Bytes longItem = textItem(chars("ABCDEFGHIJKLMNOPQRSTUVWXYZ"));
	run(block({ getPart(0, kVariables - 2, 0) }), { longItem });
	EXPECT_EQ("ABCDEFG", std::string((const char *)&_rig.variables[(kVariables - 2) * 4], 7));
	EXPECT_EQ(0, _rig.variables.back());

	// No text table: an empty string.
	run(block({ cmd(0, 9, { strVar(60), expr({ str("OLD") }) }), getPart(0, 60, 0) }), {}, false);
	EXPECT_EQ("", stringAt(60));
}

TEST_F(GobInterV3Test, CopiesToTheScreenAreShownNowAndThen) {
	for (int16 dest : { 21, 20 }) {
		const int before = _rig.system->updateScreenCount();
		std::vector<Bytes> copies;
		for (int i = 0; i < 50; i++)
			copies.push_back(cmd(3, 2, { w16(21), w16(dest), val(0), val(0), val(10), val(10), val(5), val(5), w16(0) }));
		run(block(copies));
		const int shown = _rig.system->updateScreenCount() - before;
		if (dest == 21) {
			EXPECT_EQ(0, shown) << "the back surface is not shown";
		} else {
			EXPECT_GE(shown, 1);
			EXPECT_LE(shown, 3) << "one frame for about twenty copies";
		}
	}
}

// The version-3 saves as the scripts make them: "cat.inf" hides the saves
// at its first size request, and once "ima.inf" was asked for, a slot is
// written only with its screenshot.
TEST(GobInterV3Saves, ScriptsSaveWithTheirScreenshotAndLoadBack) {
	const uint32 kV = 1200;
	GobFixture::Rig rig(GobFixture::kVersion3);
	ASSERT_NE(nullptr, rig.engine);
	TempDir saves("gob-saves");
	DefaultSaveFileManager manager;
	Common::ConfigManager::instance().set("savepath", saves.path().c_str(), Common::ConfigManager::kTransientDomain);
	rig.system->setSavefileManager(&manager);
	rig.useLaterVersion(new Gob::Inter_v3(rig.engine.get()), kV);
	Gob::Draw &draw = *rig.engine->_draw;
	draw.createSpriteSurface(25, 160, 120, 0);
	memset(draw.sprite(25)->_vidMem, 44, 160 * 120);

	// The script's commands; each request stores its results.
	std::vector<Bytes> script;
	auto checkData = [&](const char *name, uint16 resultVar, uint16 sizeVar) {
		script.push_back(cmd(3, 15, { expr({ str(name) }), var(resultVar) }));
		script.push_back(cmd(0, 9, { var(sizeVar), expr({ var(16) }) }));
	};
	auto dataOp = [&](int j, const char *name, uint16 dest, int16 size, int32 offset, uint16 statusVar) {
		script.push_back(cmd(4, j, { expr({ str(name) }), var(dest), val(size), expr({ imm32(offset) }) }));
		script.push_back(cmd(0, 9, { var(statusVar), expr({ var(1) }) }));
	};
	const int32 slot2 = (int32)(1700 + kV * 2);
	checkData("cat.inf", 20, 21);
	checkData("cat.inf", 22, 23);
	checkData("ima.inf", 24, 25);
	script.push_back(cmd(0, 9, { strVar(150), expr({ str("BY THE LAKE") }) }));
	dataOp(14, "cat.inf", 150, 40, 500 + 2 * 40, 26);  // the index entry of slot 2
	script.push_back(cmd(0, 9, { var(200), expr({ imm(62) }) }));
	dataOp(14, "cat.inf", 0, 0, slot2, 27);
	std::vector<Bytes> first;
	first.swap(script);
	dataOp(14, "ima.inf", 0, -26 - 1000, 80 + 19968 * 2, 28);  // sprite 25 with the palette
	script.push_back(cmd(0, 9, { var(200), expr({ imm(0) }) }));
	dataOp(13, "cat.inf", 0, 0, slot2, 29);
	TotFile tot;
	tot.version = '3';
	tot.variables = kV / 4;
	{
		// A save of an earlier run in slot 4.
		std::unique_ptr<Common::OutSaveFile> out(manager.openForSaving("gob.s04"));
		const Bytes old(1040 + 2 * kV, 0);
		out->write(old.data(), (uint32)old.size());
		out->finalize();
	}
	tot.script = block(first);
	rig.runTot(tot);
	EXPECT_EQ(nullptr, std::unique_ptr<Common::InSaveFile>(manager.openForLoading("gob.s02")))
	    << "the slot waits for its screenshot";
	tot.script = block(script);
	rig.runTot(tot);
	Gob::Inter &inter = *rig.engine->_inter;
	EXPECT_EQ(-1, (int32)inter.variable(20));
	EXPECT_EQ(-1, (int32)inter.variable(21)) << "the first request hides the saves";
	EXPECT_EQ(1700 + (int32)kV * 5, (int32)inter.variable(23)) << "the next one shows the slots up to the last";
	EXPECT_EQ(80 + 19968 * 5, (int32)inter.variable(25));
	EXPECT_EQ(0u, inter.variable(26));
	EXPECT_EQ(0u, inter.variable(27));
	EXPECT_EQ(0u, inter.variable(28));
	EXPECT_EQ(0u, inter.variable(29));
	EXPECT_EQ(62u, inter.variable(200)) << "loaded back";

	std::unique_ptr<Common::InSaveFile> in(manager.openForLoading("gob.s02"));
	ASSERT_TRUE(in != nullptr);
	EXPECT_EQ(1040 + 2 * kV + 19968, in->size()) << "with its screenshot";
	rig.endLaterVersion();
	rig.system->setSavefileManager(nullptr);
}

} // End of anonymous namespace
