#ifndef AGOS_INTERN_H
#define AGOS_INTERN_H

#include "common/types.h"

namespace AGOS {

// Property record types of an item's chain.
enum ItemPropertyType {
	kRoomType = 1,
	kObjectType = 2,
	kPlayerType = 3,
	kGenExitType = 4,
	kSuperRoomType = 4,
	kContainerType = 7,
	kChainType = 8,
	kUserFlagType = 9,
	kInheritType = 255
};

// The byte sizes the records take in the item heap of the games' own
// 32-bit layout: the heap is charged these, whatever the records cost here.
enum ItemRecordSize {
	kItemSize = 20,
	kRoomE1Size = 20,
	kRoomBaseSize = 18,
	kObjectE1Size = 24,
	kObjectBaseSize = 22,
	kPlayerSize = 24,
	kGenExitSize = 24,
	kSuperRoomBaseSize = 18,
	kContainerSize = 16,
	kChainSize = 12,
	kUserFlagSize = 28,
	kInheritSize = 12
};

enum {
	kDirectionCount = 6,
	kUserFlagCount = 8,
	kObjectParamCount = 16
};

// One record of an item's property chain; the newest record comes first.
struct ItemProperty {
	ItemProperty *next = nullptr;
	uint16 type = 0;
	virtual ~ItemProperty() {}
};

// Elvira 1 rooms carry three values the scripts read directly.
struct RoomPropertyE1 : ItemProperty {
	uint16 values[3] = {};
};

// Later rooms: two bits of exitStates per direction; exits holds one
// destination per direction whose state is not 0, in direction order.
struct RoomProperty : ItemProperty {
	uint16 roomValue = 0;
	uint16 exitStates = 0;
	uint16 exits[kDirectionCount] = {};
	uint16 exitCount = 0;  // entries of exits the database gave
};

struct ObjectPropertyE1 : ItemProperty {
	uint16 nameText = 0;
	uint16 containerSize = 0;
	uint16 weight = 0;
	uint32 attributeBits = 0;
};

// params holds one value per set bit among bits 0 to 15 of attributeBits.
struct ObjectProperty : ItemProperty {
	uint16 nameText = 0;
	uint32 attributeBits = 0;
	int16 params[kObjectParamCount] = {};
};

struct PlayerProperty : ItemProperty {
	int16 size = 0;
	int16 weight = 0;
	int16 carryFactor = 0;
	int16 value1 = 0;
	int16 value2 = 0;
	uint32 score = 0;
};

struct GenExitProperty : ItemProperty {
	uint16 targets[kDirectionCount] = {};
};

struct SuperRoomProperty : ItemProperty {
	uint16 roomValue = 0;
	uint16 gridWidth = 0, gridHeight = 0, gridDepth = 0;
	uint16 *exits = nullptr;
	uint32 exitCount = 0;
	~SuperRoomProperty() override { delete[] exits; }
};

struct ContainerProperty : ItemProperty {
	uint16 capacity = 0;
	uint16 containerFlags = 0;
};

struct ChainProperty : ItemProperty {
	uint16 chainItem = 0;
};

struct UserFlagProperty : ItemProperty {
	int16 flagValues[kUserFlagCount] = {};
	uint16 flagItem = 0;
};

struct InheritProperty : ItemProperty {
	uint16 inheritItem = 0;
};

// A thing of the game world; the links are item numbers (0 = none).
struct Item {
	uint16 parent = 0;
	uint16 child = 0;
	uint16 next = 0;
	uint16 noun = 0;
	uint16 adjective = 0;
	int16 state = 0;
	uint16 classBits = 0;
	uint16 nameText = 0;
	ItemProperty *properties = nullptr;
};

// The script words that stand for the command's items.
enum ScriptItemValue {
	SUBJECT_ITEM = -1,
	OBJECT_ITEM = -3,
	ME_ITEM = -5,
	ACTOR_ITEM = -7,
	ITEM_A_PARENT = -9
};

// A subroutine as it lies in the table heap: 8 bytes at a multiple of 4.
// firstLine and a line's next are offsets from the subroutine's start.
struct Subroutine {
	uint16 id;
	uint16 firstLine;
	uint32 nextSubroutine;
};

// The head of one line; the verb and nouns exist only in subroutine 0.
struct ScriptLine {
	uint16 nextLine;
	int16 verb;
	int16 noun1;
	int16 noun2;
};

enum {
	kNoSubroutine = 0xFFFFFFFF,
	kSubroutineSize = 8,
	kShortLineHeadSize = 2,
	kLongLineHeadSize = 8,
	kLineBufferSize = 2048
};

struct IconEntry {
	Item *item;
	uint16 hitArea;
};

enum { kIconEntryCount = 64 };

// The icons a window shows of a container's children.
struct IconArray {
	uint16 line;
	Item *itemRef;
	IconEntry entries[kIconEntryCount];
	int16 upArrow, downArrow;
	uint16 classMask;
};

// A window of text; units are 8-pixel columns and text rows in the column
// games, pixels in the pixel games.
struct WindowRecord {
	uint8 mode;   // 0 free, 2 open
	uint8 flags;
	uint16 x, y;
	uint16 width, height;
	uint16 textColumn, textRow;
	uint16 textColumnOffset;
	uint16 textLength, textMaxLength;
	uint16 scrollY;
	uint8 fillColour, textColour;
	IconArray *iconArray;
};

// Bits of a window's flags.
enum {
	kWindowKeepsAnimating = 0x01,
	kWindowRestoresOnClose = 0x08,
	kWindowRestoresOnClear = 0x10,
	kWindowClearsForMessage = 0x80
};

enum {
	kWindowPoolSize = 16,
	kWindowTableSize = 80,
	kScriptWindowCount = 8,
	kColumnGlyphCount = 98,
	kProportionalWidthCount = 208,
	kProportionalGlyphCount = 195,
	kProportionalGlyphRows = 13
};

extern const byte kEnglishFont[kColumnGlyphCount * 8];
extern const byte kProportionalFont[kProportionalGlyphCount * kProportionalGlyphRows];

// The 8 rows of a column game's glyph in the font of a language code, or
// none for a language that has no font.
const byte *columnFontGlyph(int32 language, byte c);
extern const byte kProportionalWidths[kProportionalWidthCount];

// A rectangle the player can point at.
struct HitArea {
	uint16 x, y, width, height;
	uint16 flags;   // the high byte is the area's number with kBoxNumbered
	uint16 id;
	uint16 data;
	WindowRecord *window;
	Item *item;
	uint16 verb;    // kVerbPicksObject with the verb in the low 14 bits
	uint16 priority;
};

enum {
	kBoxNumbered = 0x01,
	kBoxHighlighted = 0x02,
	kBoxRefreshesVerbs = 0x04,
	kBoxHighlightsUnderPointer = 0x08,
	kBoxDragSource = 0x10,
	kBoxInUse = 0x20,
	kBoxDisabled = 0x40,
	kBoxSelectsFirst = 0x80,
	kVerbPicksObject = 0x4000,
	kHitAreaCount = 250
};

// The operand letters of a run of opcodes; "" is an opcode without
// operands, null an opcode the game does not have. A game's table is its
// base table with its own runs laid over it.
struct FormatRun {
	uint16 first, last;
	const char *letters;
};

struct FormatTable {
	const FormatRun *runs;
	uint count;
	const FormatTable *base;
};

// Fills out[0 .. size - 1] from the table, the base first.
void layFormats(const FormatTable &table, const char **out, uint size);

} // End of namespace AGOS

#endif
