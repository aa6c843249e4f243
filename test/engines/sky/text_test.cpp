// Texts decoded with a test tree from made-up text files, and rendered with
// a made-up font: lines, outlines, centring, the pointer text's place and
// the limits that stop the game.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sky/compact.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/sky.h"
#include "engines/sky/text.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <memory>

using namespace SkyFixture;

namespace {

// The tree is built from these characters, and the texts that open() packs with it are spelled
// from them.
const char *const kCharacters = " ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789.,!-";

// Every character 6 pixels wide (7 in font 1 with its spacing); rows:
// data in the first 4 pixels, mask over 5, so the fifth is the outline.
Bytes testFont() {
	// 0xF000 sets the four leftmost bits and 0xF800 the five leftmost; the sixth pixel is in
	// neither, so it stays transparent. The 12 is the height that the line tests count with.
	return fontFile(12, [](int) { return 6; }, [](int, int) { return std::make_pair<uint16, uint16>(0xF000, 0xF800); });
}

std::string textOf(int n) {
	return "text " + std::to_string(n);
}

// SetUp() installs the tree, open() writes the files and builds disk, compacts and text in that
// order, and TearDown() takes them down the other way round. The tree, the items and the script
// variables are static engine state, so they are reset by hand.
class SkyTextTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Sky::SkyEngine::_state.dataVersion = 368;
		Sky::SkyEngine::_state.language = 0;
		memset(Sky::Logic::_scriptVariables, 0, sizeof(Sky::Logic::_scriptVariables));
		_tree = textTree(kCharacters);
		// The count is in nodes, and a node takes four elements of the array.
		Sky::Text::installHuffmanTree(368, _tree.nodes.data(), (uint32)(_tree.nodes.size() / 4));
	}
	void TearDown() override {
		_text.reset();
		_compacts.reset();
		_disk.reset();
		// The nodes belong to _tree, which goes with the fixture, so the engine must not be left
		// with them.
		Sky::Text::installHuffmanTree(368, nullptr, 0);
		for (uint i = 0; i < Sky::SkyEngine::kItemSlots; i++) {
			// Text sprites are handed to these slots and nobody else frees them. Zeroing the slot
			// keeps the next test from deleting it a second time; an empty slot is harmless to
			// delete[].
			delete[] Sky::SkyEngine::_items[i];
			Sky::SkyEngine::_items[i] = 0;
		}
	}

	void open() {
		DataDisk d;
		std::vector<std::string> section0 = { "HELLO WORLD", "A", "", "ABCDEFGHIJ" };
		std::vector<std::string> section1;
		// 565 texts, so the last is 564 = 17 x 32 + 20, the one that number 0x1234 asks for.
		for (int i = 0; i < 17 * 32 + 21; i++)
			section1.push_back(textOf(i));
		section1[5] = std::string(200, 'x');  // a length in units of 8
		d.add(60600, textFileBytes(_tree, section0));
		d.add(60601, textFileBytes(_tree, section1));
		// One font in all the font files, so a difference in width between fonts comes from the
		// engine's own spacing.
		d.add(60150, testFont());
		d.add(60521, testFont());
		d.add(60520, testFont());
		writeGame(_dir, d, nullptr);
		CompactFile cpt = minimalCompactFile();
		cpt.lists[0].resize(40);
		// 23 to 33 are the eleven objects a shown text can take; 34 is the thing the pointer
		// hovers over.
		for (int id = 23; id <= 33; id++) {
			cpt.lists[0][id].type = 1;
			cpt.lists[0][id].words = objectRecord();
			cpt.lists[0][id].name = "text object";
		}
		cpt.lists[0][34].type = 1;
		// Word 18 holds text number 3 of section 0, "ABCDEFGHIJ": ten characters of 6 pixels.
		cpt.lists[0][34].words = objectRecord({ { 18, 0x0003 } });  // hover text: 60 pixels wide
		cpt.lists[0][34].name = "door";
		_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		_compacts.reset(new Sky::CompactDatabase());
		_text.reset(new Sky::Text(_disk.get(), _compacts.get()));
	}

	// The buffer belongs to the Text object, so it is copied into a string before the next text is
	// unpacked.
	std::string decode(uint32 textNr) {
		_text->unpackText(textNr);
		return _text->textBuffer();
	}

	TempGameDir _dir{ "sky-text" };
	TextTree _tree;
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Text> _text;
};

TEST_F(SkyTextTest, TextNumbersNameSectionBlockAndText) {
	open();
	EXPECT_EQ("HELLO WORLD", decode(0x0000));
	EXPECT_EQ("A", decode(0x0001));
	EXPECT_EQ("", decode(0x0002));
	// The low 12 bits 0x234 are 564; the lowest five of them give text 20, the rest block 17.
	EXPECT_EQ(textOf(17 * 32 + 20), decode(0x1234)) << "section 1, block 17, text 20";
	EXPECT_EQ(std::string(200, 'x'), decode(0x1005)) << "a length in units of 8";
	EXPECT_EQ(textOf(6), decode(0x1006)) << "the text behind it";
	// 0x28 is 40, so block 1, text 8: the whole of block 0, with its long text, has to be stepped
	// over.
	EXPECT_EQ(textOf(40), decode(0x1028));
	Sky::SkyEngine::_state.language = 4;
	EXPECT_EQ("Endast text", decode(0x7023)) << "replaced without a file for section 7";
}

TEST_F(SkyTextTest, AReleaseWithoutItsTreeShowsEmptyTexts) {
	open();
	// Taken away after open(), so the text files are in place and only the tree is lacking.
	Sky::Text::installHuffmanTree(368, nullptr, 0);
	testing::internal::CaptureStderr();
	EXPECT_EQ("", decode(0x0000));
	EXPECT_EQ("", decode(0x0001));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("v0.0368"));
	EXPECT_EQ(err.find("v0.0368"), err.rfind("v0.0368")) << "warned once";
}

TEST_F(SkyTextTest, RenderingSplitsOutlinesAndCentres) {
	open();
	// "HELLO WORLD": 11 characters of 6 pixels; in 48 pixels it breaks at
	// the space.
	Sky::Text::DisplayedText t = _text->renderText("HELLO WORLD", nullptr, false, 48, 5);
	ASSERT_NE(nullptr, t.sprite);
	// The sprite's header has its width at byte 6 and its height at byte 8, and the pixels start
	// at byte 22.
	EXPECT_EQ(48, READ_LE_UINT16(t.sprite + 6));
	EXPECT_EQ(24, READ_LE_UINT16(t.sprite + 8)) << "two lines of 12";
	// "WORLD" is 5 x 6 pixels; the space it broke at is not counted.
	EXPECT_EQ(30, t.lastLineWidth);
	const byte *pixels = t.sprite + 22;
	EXPECT_EQ(5, pixels[0]);
	EXPECT_EQ(5, pixels[3]);
	EXPECT_EQ(Sky::Text::kOutlineColour, pixels[4]) << "mask without data: the outline";
	EXPECT_EQ(0, pixels[5]) << "outside the mask: transparent";
	EXPECT_EQ(5, pixels[12 * 48]) << "the second line";
	// renderText() hands the sprite to its caller.
	delete[] t.sprite;

	// A 120-pixel line centred in 128 starts 4 pixels in.
	t = _text->renderText((std::string(16, 'A') + "AAAA").c_str(), nullptr, true, 128, 5);
	EXPECT_EQ(120, t.lastLineWidth);
	EXPECT_EQ(0, t.sprite[22 + 3]);
	EXPECT_EQ(5, t.sprite[22 + 4]) << "(128 - 120) / 2";
	delete[] t.sprite;

	// In font 1 (7 pixels with spacing) a character of 200 breaks like a space.
	_text->selectFont(1);
	// The literal is split because F is a hex digit and would be read into the escape. Both halves
	// with the break between them need 77 pixels, more than the 60 allowed.
	t = _text->renderText("ABCDE\xC8" "FGHIJ", nullptr, false, 60, 5);
	EXPECT_EQ(24, READ_LE_UINT16(t.sprite + 8));
	delete[] t.sprite;
	_text->selectFont(0);

	// Ten characters need 60 pixels and have no space to break at.
	EXPECT_EXIT(_text->renderText("ABCDEFGHIJ", nullptr, false, 30, 5), ::testing::ExitedWithCode(1), "line width exceeded!");
	// In 8 pixels one character fits a line, so this asks for twelve lines.
	EXPECT_EXIT(_text->renderText("A A A A A A A A A A A A", nullptr, false, 8, 5), ::testing::ExitedWithCode(1),
	            "Maximum no. of lines exceeded!");
	EXPECT_EXIT(_text->selectFont(3), ::testing::ExitedWithCode(1), "Tried to set invalid font \\(3\\)");
}

TEST_F(SkyTextTest, ThePointerTextStandsBesideThePointer) {
	open();
	// At x 200 the 60-pixel text stands left of the pointer: 200 + 120 - 60.
	_text->pointerText(34, 200, 5);
	Sky::Compact *shown = _compacts->compactAt(23);
	EXPECT_EQ(0x4A, shown->status);
	EXPECT_EQ(23u, Sky::Logic::_scriptVariables[22]) << "cursor_id";
	EXPECT_EQ(260, shown->x);
	EXPECT_EQ(136, shown->y) << "at least 136";
	ASSERT_NE(nullptr, Sky::SkyEngine::fetchItem(23 + 251));
	// The sprite's item number is the object's number plus 251, here 274.
	EXPECT_EQ(shown->flag, 23 + 251);

	Sky::Logic::_scriptVariables[Sky::MENU] = 1;
	_text->pointerText(34, 20, 50);
	// The first text still holds object 23, so the search goes on to 24.
	Sky::Compact *second = _compacts->compactAt(24);
	EXPECT_EQ(20 + 152, second->x) << "the next free object, menu offsets";
	EXPECT_EQ(50 + 134, second->y);

	// Nine more after the two pointer texts fill the objects up to 33.
	for (int id = 25; id <= 33; id++)
		_text->showTextSprite(0x0001, 64, 1, 7, false);
	EXPECT_EQ(0x4A, _compacts->compactAt(33)->status) << "all eleven text objects are used";
	// With no object left the call gives back an empty result, so there is no sprite to free.
	const Sky::Text::DisplayedText none = _text->showTextSprite(0x0001, 64, 1, 7, false);
	EXPECT_EQ(0, none.object);
	EXPECT_EQ(nullptr, none.sprite);
}

} // End of anonymous namespace
