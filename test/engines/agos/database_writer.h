#ifndef TEST_ENGINES_AGOS_DATABASE_WRITER_H
#define TEST_ENGINES_AGOS_DATABASE_WRITER_H

// The game database ("gamepc") and the table files, big-endian as the
// games keep them, and the script code of their lines:
//
//   Database db(AGOS::kGameTypeElvira1);
//   db.strings = { "room", "lamp" };
//   ItemRecord &room = db.item(2);                  // item numbers from 2 up
//   room.properties.push_back(db.roomE1(1, 2, 3));
//   db.item(3).parent = 2;                     // links as item numbers
//   Script s(AGOS::kGameTypeElvira1);
//   s.op(64).word(5).word(42).end();          // o_let variable 5 = 42
//   db.subroutines.push_back({ 101, { Line(s) } });
//   std::vector<uint8_t> bytes = db.bytes();
//
//   std::vector<uint8_t> table = tableFile(type, subroutines);   // TABLESnn
//   std::vector<uint8_t> list = elvira1TableList({ { 200, 299, 1 } });
//   std::vector<uint8_t> names = tableNameList({ { "TABLES01", { { 200, 299 } } } });

#include <cstdint>
#include <string>
#include <vector>

class ByteWriter;

namespace AGOSFixture {

// A property record as it lies in the file: its type and its bytes.
struct PropertyRecord {
	uint16_t type;
	std::vector<uint8_t> bytes;
};

struct ItemRecord {
	uint16_t nameText = 0;  // Elvira 1 and 2 only
	uint16_t adjective = 0;
	uint16_t noun = 0;
	int16_t state = 0;
	uint16_t next = 0, child = 0, parent = 0;  // item numbers, 0 none
	uint16_t classBits = 0;
	std::vector<PropertyRecord> properties;
};

// Script code in a table file's form, one opcode after another. Elvira 1
// writes 16-bit opcodes and ends lines with 10000, the later games bytes
// ending with 255.
class Script {
public:
	explicit Script(int gameType);

	Script &op(unsigned opcode);
	Script &negate();
	Script &word(unsigned value);         // N, F and the other word letters
	Script &byteArg(unsigned value);      // B in the later games
	Script &item(unsigned number);        // I: an item number, 0 none
	Script &itemValue(unsigned kind);     // I: 1, 3, 5, 7 or 9, the command items
	Script &text(unsigned id);            // T: a string id
	Script &raw(const std::vector<uint8_t> &bytes);
	Script &end();

	const std::vector<uint8_t> &bytes() const { return _bytes; }

private:
	bool _elvira1;
	std::vector<uint8_t> _bytes;
};

struct Line {
	Line(const Script &s, int16_t verb = -1, int16_t noun1 = -1, int16_t noun2 = -1)
		: verb(verb), noun1(noun1), noun2(noun2), code(s.bytes()) {}
	int16_t verb, noun1, noun2;
	std::vector<uint8_t> code;  // ended by the script's end mark
};

struct SubroutineRecord {
	uint16_t id;
	std::vector<Line> lines;
};

class Database {
public:
	explicit Database(int gameType) : _gameType(gameType) {}

	// Item n (2 and up); the items between are made empty.
	ItemRecord &item(unsigned n);
	// Links item n first among the children of parent (item 2 or up).
	void place(unsigned n, unsigned parent);

	// Property records in this game's layout.
	PropertyRecord roomE1(unsigned a, unsigned b, unsigned c) const;
	// Later games: value and one destination per direction (0 no exit;
	// states gives each present exit's 2-bit state, 1 when not given).
	PropertyRecord room(unsigned value, const std::vector<unsigned> &exits, const std::vector<unsigned> &states = {}) const;
	PropertyRecord objectE1(unsigned nameText, unsigned containerSize, unsigned weight, unsigned flags) const;
	// Later games: one value per set bit of mask among 0 to 15, in bit order.
	PropertyRecord object(uint32_t mask, const std::vector<int> &params, unsigned nameText) const;
	PropertyRecord genExitE1(const std::vector<unsigned> &targets) const;
	PropertyRecord superRoom(unsigned value, unsigned x, unsigned y, unsigned z, const std::vector<unsigned> &exits) const;
	PropertyRecord container(unsigned volume, unsigned flags) const;
	PropertyRecord chain(unsigned item) const;
	PropertyRecord inherit(unsigned item) const;
	// Four flags, and in Elvira 1 four more and the user item.
	PropertyRecord userFlags(const std::vector<int> &flags, unsigned userItem = 0) const;

	std::vector<std::string> strings;
	std::vector<SubroutineRecord> subroutines;
	// Items of the header beyond those written (rooms loaded later).
	unsigned extraItems = 0;

	std::vector<uint8_t> bytes() const;
	// One item's record as the database and the rooms files hold it.
	static void writeItem(::ByteWriter &w, int gameType, const ItemRecord &item);

private:
	int _gameType;
	std::vector<ItemRecord> _items;
};

// A 32-bit item reference as the files hold it: item n is n - 2, none -1.
// Item 1, the player, has none: scripts name it by the value 5 (itemValue).
uint32_t itemReference(unsigned number);

// The subroutine block (also the whole of a table file).
std::vector<uint8_t> tableFile(int gameType, const std::vector<SubroutineRecord> &subroutines);

// Elvira 1 and 2: a 32-byte head, then first id, last id, file number.
struct TableListEntry {
	uint16_t first, last;
	uint8_t file;
};
std::vector<uint8_t> elvira1TableList(const std::vector<TableListEntry> &entries);

// Waxworks on, and every extra table list: names with id ranges.
struct NamedRanges {
	std::string name;
	std::vector<std::pair<uint16_t, uint16_t>> ranges;
};
std::vector<uint8_t> tableNameList(const std::vector<NamedRanges> &files);

// A rooms file (Waxworks): the items of its rooms, each its number and its
// record, loaded when the player first goes there. The rooms list naming
// it is a tableNameList of item numbers less 2.
std::vector<uint8_t> roomsFile(int gameType, const std::vector<std::pair<unsigned, ItemRecord>> &items);

// The strip list: file names each with the bound of its ids.
std::vector<uint8_t> stripList(const std::vector<std::pair<std::string, uint16_t>> &files);

// Zero-terminated texts one after another, as a text file holds them.
std::vector<uint8_t> textFile(const std::vector<std::string> &texts);

} // namespace AGOSFixture

#endif
