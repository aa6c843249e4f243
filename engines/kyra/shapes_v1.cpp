// The first game's fixed shape sets, cut at start-up from full-screen
// pictures, and its control panel.

#include "engines/kyra/kyra.h"

#include "common/codes.h"
#include "common/debug.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

// A rectangle of a picture that becomes one shape-table entry.
struct ShapeCut {
	// An index into _shapeTable. The rectangle below is in pixels and reaches encodeShape
	// unscaled.
	int entry;
	int x, y, w, h;
};

const ShapeCut kMouseShapes[] = {
	{ 0, 0, 0, 8, 10 },     // the pointer
	{ 1, 0, 23, 32, 7 },
	{ 2, 80, 18, 16, 9 },   // north arrow
	{ 3, 96, 18, 16, 11 },  // east arrow
	{ 4, 112, 18, 16, 9 },  // south arrow
	{ 5, 128, 18, 16, 11 }, // west arrow
	{ 6, 144, 18, 16, 10 }, // blocked
	{ 360, 40, 0, 16, 13 }
};

// Rows of equal effect pictures: entries from first, one every step pixels.
struct ShapeRow {
	// size is both the width and the distance between neighbours. Effects use it as the height
	// too, while jewels take kJewelHeight.
	int firstEntry, count, y, size;
};

// The rows fill entries 173 to 205 without a gap.
const ShapeRow kEffectRows[] = {
	{ 173, 10, 0, 24 },
	{ 183, 7, 24, 24 },
	{ 190, 11, 48, 24 },
	{ 201, 5, 106, 16 }
};

// Jewels of the amulet, 32 x 17 each, five to a row.
const ShapeRow kJewelRows[] = {
	{ 324, 5, 0, 32 },
	{ 330, 5, 102, 32 },
	{ 335, 5, 17, 32 },
	{ 340, 5, 34, 32 },
	{ 345, 5, 51, 32 },
	{ 350, 5, 68, 32 },
	{ 355, 5, 85, 32 }
};

// Character shapes occupy entries 7 to 121 (7 + 115 - 1), directly after mouse shapes 0 to 6. The
// sets share _shapeTable, so a changed base or count must be checked against the entry numbers in
// the tables above.
enum {
	kCharacterShapeFirst = 7,
	kCharacterShapeCount = 115,
	kItemShapeFirst = 216,
	kJewelHeight = 17,
	kButtonW = 24,
	kButtonH = 14
};

// The control-panel picture by language; the English floppy release on
// PC and Amiga has its own with a palette.
struct MainScreenFile {
	int32 language;
	const char *name;
};

const MainScreenFile kMainScreenFiles[] = {
	{ Common::EN_ANY, "MAIN_ENG.CPS" },
	{ Common::EN_GRB, "MAIN_ENG.CPS" },
	{ Common::EN_USA, "MAIN_ENG.CPS" },
	{ Common::JA_JPN, "MAIN_ENG.CPS" },
	{ Common::FR_FRA, "MAIN_FRE.CPS" },
	{ Common::DE_DEU, "MAIN_GER.CPS" },
	{ Common::IT_ITA, "MAIN_ITA.CPS" },
	{ Common::ES_ESP, "MAIN_SPA.CPS" }
};

} // End of anonymous namespace

bool isEnglish(int32 language) {
	return language == Common::EN_ANY || language == Common::EN_GRB || language == Common::EN_USA;
}

void KyraEngine::loadMouseShapes() {
	debugChannel(9, kDebugMain, "KyraEngine::loadMouseShapes()");
	_screen->loadBitmap("MOUSE.CPS", 3, 3, 0);
	// encodeShape has no page argument, so its source is chosen through _curPage. The page is
	// still 2 when this method returns.
	_screen->_curPage = 2;
	for (const ShapeCut &cut : kMouseShapes)
		_shapeTable[cut.entry] = _screen->encodeShape(cut.x, cut.y, cut.w, cut.h, 0);
	_screen->setMouseCursor(1, 1, 0);
	// Needs entry 0, so the cursor can be set only after the loop has cut the pointer.
	_screen->setMouseCursor(1, 1, _shapeTable[0]);
	_screen->setShapePages(5, 3);
}

void KyraEngine::loadCharacterShapes() {
	debugChannel(9, kDebugMain, "KyraEngine::loadCharacterShapes()");
	const int previousPage = _screen->_curPage;
	_screen->_curPage = 2;
	// -1 equals no image index, so the first used shape loads its picture.
	int loadedImage = -1;
	for (int i = 0; i < kCharacterShapeCount; ++i) {
		if (i >= _defaultShapeTableSize)
			error("Assertion failed i < _defaultShapeTableSize (%s, %d)", __FILE__, __LINE__);
		const Shape &shape = _defaultShapeTable[i];
		// 0xFF marks a slot without a picture. It must be tested before the range check below, and
		// it leaves loadedImage alone, so the next shape can still use the picture already loaded.
		if (shape.imageIndex == 0xFF) {
			_shapeTable[kCharacterShapeFirst + i] = 0;
			continue;
		}
		// A picture is loaded only when the index changes. Any table order gives the right shapes,
		// but grouping them by picture saves loads.
		if (shape.imageIndex != loadedImage) {
			if (shape.imageIndex >= _characterImageTableSize)
				error("Assertion failed shape->imageIndex < _characterImageTableSize (%s, %d)", __FILE__, __LINE__);
			_screen->loadBitmap(_characterImageTable[shape.imageIndex], 3, 3, 0);
			loadedImage = shape.imageIndex;
		}
		// x and w are stored in units of 8 pixels, y and h in single pixels: x = 5, w = 3 cuts 24
		// pixels from column 40.
		_shapeTable[kCharacterShapeFirst + i] = _screen->encodeShape(shape.x * 8, shape.y, shape.w * 8, shape.h, 1);
	}
	_screen->_curPage = previousPage;
}

void KyraEngine::loadSpecialEffectShapes() {
	debugChannel(9, kDebugMain, "KyraEngine::loadSpecialEffectShapes()");
	_screen->loadBitmap("EFFECTS.CPS", 3, 3, 0);
	_screen->_curPage = 2;
	// For the row { 183, 7, 24, 24 }, k = 2 fills entry 185 from the 24 x 24 square at (48, 24).
	for (const ShapeRow &row : kEffectRows)
		for (int k = 0; k < row.count; ++k)
			_shapeTable[row.firstEntry + k] = _screen->encodeShape(row.size * k, row.y, row.size, row.size, 1);
}

void KyraEngine::loadItems() {
	debugChannel(9, kDebugMain, "KyraEngine::loadItems()");
	_screen->loadBitmap("JEWELS3.CPS", 3, 3, 0);
	_screen->_curPage = 2;
	_shapeTable[323] = 0;
	for (const ShapeRow &row : kJewelRows)
		for (int k = 0; k < row.count; ++k)
			_shapeTable[row.firstEntry + k] = _screen->encodeShape(row.size * k, row.y, row.size, kJewelHeight, 0);

	// This goes to the same page as the jewel picture, so the jewels must be cut before it.
	_screen->loadBitmap("ITEMS.CPS", 3, 3, 0);
	_screen->_curPage = 2;
	for (int item = 0; item < kItemShapeCount; ++item) {
		const int shares = itemShapeAlias(item);
		// An aliased item copies the pointer, so two entries share one shape and it must not be
		// freed twice. The item it refers to needs a lower number, as the loop fills entries in
		// ascending order. Others come from a grid of 20 per row: item 47 lies at (112, 32).
		if (shares >= 0)
			_shapeTable[kItemShapeFirst + item] = _shapeTable[kItemShapeFirst + shares];
		else
			_shapeTable[kItemShapeFirst + item] = _screen->encodeShape((item % 20) * 16, (item / 20) * 16, 16, 16, 0);
	}

	uint32 size = 0;
	// The file is required, and the returned array belongs to this method, which frees it after
	// copying the heights.
	uint8 *heights = _res->fileData("_ITEM_HT.DAT", &size);
	if (!heights)
		error("Assertion failed fileData (%s, %d)", __FILE__, __LINE__);
	// A short file leaves the heights it does not hold at 0.
	for (int item = 0; item < kItemShapeCount; ++item) {
		_itemTable[item].unk0 = 0;
		_itemTable[item].unk2 = 0;
		_itemTable[item].height = (uint32)item < size ? heights[item] : 0;
	}
	delete[] heights;
}

void KyraEngine::loadButtonShapes() {
	debugChannel(9, kDebugMain, "KyraEngine::loadButtonShapes()");
	_screen->loadBitmap("BUTTONS2.CPS", 3, 3, 0);
	_screen->_curPage = 2;
	// Shapes from an earlier call are freed first, so the pointers must be null or valid on entry.
	// State 2 is cut at x = 48, with the up arrow at y = 0 and the down arrow at y = 15.
	for (int state = 0; state < 3; ++state) {
		delete[] _scrollUpButtonShapes[state];
		delete[] _scrollDownButtonShapes[state];
		_scrollUpButtonShapes[state] = _screen->encodeShape(kButtonW * state, 0, kButtonW, kButtonH, 1);
		_scrollDownButtonShapes[state] = _screen->encodeShape(kButtonW * state, 15, kButtonW, kButtonH, 1);
	}
	// The buttons hold copies of these pointers, so they must be set again after every reload,
	// which frees the old shapes.
	_scrollUpButton.shape0 = _scrollUpButtonShapes[0];
	_scrollUpButton.shape1 = _scrollUpButtonShapes[1];
	_scrollUpButton.shape2 = _scrollUpButtonShapes[2];
	_scrollDownButton.shape0 = _scrollDownButtonShapes[0];
	_scrollDownButton.shape1 = _scrollDownButtonShapes[1];
	_scrollDownButton.shape2 = _scrollDownButtonShapes[2];
	_screen->_curPage = 0;
}

void KyraEngine::loadMainScreen(int page) {
	debugChannel(9, kDebugMain, "KyraEngine::loadMainScreen(%d)", page);
	_screen->clearPage(page);
	const char *name = 0;
	uint8 *palette = 0;
	// Only this picture is loaded with a palette; for the others the pointer stays null.
	if (isEnglish(_flags.lang) && !_flags.speech && (_flags.platform == Common::kPlatformPC || _flags.platform == Common::kPlatformAmiga)) {
		name = "MAIN15.CPS";
		palette = _screen->getPalette(0);
	} else {
		for (const MainScreenFile &file : kMainScreenFiles)
			if (file.language == _flags.lang)
				name = file.name;
	}
	if (name)
		_screen->loadBitmap(name, page, page, palette);
	else
		warning("no main graphics file found");
	// Copies the first 32 colours, three bytes each, from palette 0 to palette 1. It follows the
	// load because that may have just filled palette 0.
	if (_flags.platform == Common::kPlatformAmiga)
		memcpy(_screen->getPalette(1), _screen->getPalette(0), 32 * 3);
	// Runs even if no picture was found; page 0 then receives the cleared page.
	_screen->copyRegion(0, 0, 0, 0, 320, 200, page, 0, 0);
}

} // End of namespace Kyra
