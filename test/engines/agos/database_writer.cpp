/*
 * Builds the bytes of AGOS data files in memory, so that tests can feed an engine without real
 * game data. A Script gathers the code of one line, lines form subroutines, and a Database holds
 * these beside its strings and items until bytes() writes them out in file order. The property
 * builders only return records; the caller adds them to an item. Script and Database each take a
 * game type, and both must be given the same one, as it decides word sizes and which fields exist.
 */
#include "test/engines/agos/database_writer.h"

#include "engines/agos/detection.h"
#include "test/support/byte_writer.h"

namespace AGOSFixture {

namespace {

const uint32_t kDatabaseVersion = 128;

bool isElvira1(int gameType) {
	return gameType == AGOS::kGameTypeElvira1;
}

std::vector<uint8_t> wordsBE(const std::vector<unsigned> &words) {
	ByteWriter w;
	for (unsigned v : words)
		w.be16(v);
	return w.bytes();
}

} // namespace

// Item 2 gives 0 and item 5 gives 3. Item 1 wraps round to 0xFFFFFFFF, the same as none.
uint32_t itemReference(unsigned number) {
	return number == 0 ? 0xFFFFFFFF : number - 2;
}

Script::Script(int gameType) : _elvira1(isElvira1(gameType)) {}

Script &Script::op(unsigned opcode) {
	if (_elvira1)
		return word(opcode);
	_bytes.push_back((uint8_t)opcode);
	return *this;
}

Script &Script::negate() {
	return op(_elvira1 ? 203 : 0);
}

Script &Script::word(unsigned value) {
	_bytes.push_back((uint8_t)(value >> 8));
	_bytes.push_back((uint8_t)value);
	return *this;
}

Script &Script::byteArg(unsigned value) {
	if (_elvira1)
		return word(value);
	_bytes.push_back((uint8_t)value);
	return *this;
}

// The leading 0 says that a 32-bit reference follows, where itemValue writes its nonzero kind
// alone. Item 5 becomes the words 0, 0, 3.
Script &Script::item(unsigned number) {
	const uint32_t reference = itemReference(number);
	return word(0).word(reference >> 16).word(reference & 0xFFFF);
}

Script &Script::itemValue(unsigned kind) {
	return word(kind);
}

Script &Script::text(unsigned id) {
	return word(1).word(id >> 16).word(id & 0xFFFF);
}

Script &Script::raw(const std::vector<uint8_t> &bytes) {
	_bytes.insert(_bytes.end(), bytes.begin(), bytes.end());
	return *this;
}

Script &Script::end() {
	return _elvira1 ? word(10000) : op(255);
}

// Item n lies at index n - 2, so n - 1 records are needed: item(5) on an empty database makes four
// and returns the last.
ItemRecord &Database::item(unsigned n) {
	if (_items.size() < n - 1)
		_items.resize(n - 1);
	return _items[n - 2];
}

void Database::place(unsigned n, unsigned parent) {
	ItemRecord &child = item(n);
	ItemRecord &holder = item(parent);
	child.parent = (uint16_t)parent;
	// The old first child must be saved as the next link before the holder's link is overwritten,
	// or the rest of the chain is lost. Children placed as 3, then 4, are listed 4, 3.
	child.next = holder.child;
	holder.child = (uint16_t)n;
}

PropertyRecord Database::roomE1(unsigned a, unsigned b, unsigned c) const {
	ByteWriter w;
	w.be32(a).be32(b).be16(c);
	return { 1, w.bytes() };
}

// Two mask bits per direction tell which exits have a destination, so absent ones take no space.
// Exits { 3, 0, 5 } without states give mask 0x11 and the references 1 and 3. States are indexed
// by direction, not by present exit, and must stay below 4 to keep out of the next direction's
// bits.
PropertyRecord Database::room(unsigned value, const std::vector<unsigned> &exits, const std::vector<unsigned> &states) const {
	unsigned mask = 0;
	ByteWriter destinations;
	for (size_t d = 0; d < exits.size() && d < 6; d++) {
		if (!exits[d])
			continue;
		mask |= (d < states.size() ? states[d] : 1) << (2 * d);
		destinations.be32(itemReference(exits[d]));
	}
	ByteWriter w;
	w.be16(value).be16(mask).raw(destinations.bytes());
	return { 1, w.bytes() };
}

PropertyRecord Database::objectE1(unsigned nameText, unsigned containerSize, unsigned weight, unsigned flags) const {
	ByteWriter w;
	w.be32(0).be32(0).be32(nameText).be16(containerSize).be16(weight).be16(flags);
	return { 2, w.bytes() };
}

// Values are taken in order, not by bit number: mask 0x12 with { -4, 9 } gives bit 1 the -4 and
// bit 4 the 9. Missing values are written as 0.
PropertyRecord Database::object(uint32_t mask, const std::vector<int> &params, unsigned nameText) const {
	ByteWriter w;
	w.be32(mask);
	size_t n = 0;
	for (int bit = 0; bit < 16; bit++) {
		if (!(mask & (1u << bit)))
			continue;
		const int value = n < params.size() ? params[n] : 0;
		n++;
		// Bit 0's value alone takes 32 bits.
		if (bit == 0)
			w.be32((uint32_t)value);
		else
			w.be16((unsigned)value);
	}
	if (_gameType != AGOS::kGameTypeElvira2)
		w.be32(nameText);
	return { 2, w.bytes() };
}

PropertyRecord Database::genExitE1(const std::vector<unsigned> &targets) const {
	ByteWriter w;
	// The record has a fixed length, so unused slots are filled with the reference for none.
	for (size_t i = 0; i < 12; i++)
		w.be32(itemReference(i < targets.size() ? targets[i] : 0));
	return { 4, w.bytes() };
}

PropertyRecord Database::superRoom(unsigned value, unsigned x, unsigned y, unsigned z, const std::vector<unsigned> &exits) const {
	ByteWriter w;
	w.be16(value).be16(x).be16(y).be16(z).raw(wordsBE(exits));
	return { 4, w.bytes() };
}

PropertyRecord Database::container(unsigned volume, unsigned flags) const {
	return { 7, wordsBE({ volume, flags }) };
}

PropertyRecord Database::chain(unsigned item) const {
	ByteWriter w;
	w.be32(itemReference(item));
	return { 8, w.bytes() };
}

PropertyRecord Database::inherit(unsigned item) const {
	ByteWriter w;
	w.be32(itemReference(item));
	return { 255, w.bytes() };
}

PropertyRecord Database::userFlags(const std::vector<int> &flags, unsigned userItem) const {
	ByteWriter w;
	const size_t count = isElvira1(_gameType) ? 8 : 4;
	for (size_t i = 0; i < count; i++)
		w.be16((unsigned)(i < flags.size() ? flags[i] : 0));
	if (isElvira1(_gameType)) {
		w.be32(itemReference(userItem));
		for (int i = 0; i < 3; i++)
			w.be32(0xFFFFFFFF);
	}
	return { 9, w.bytes() };
}

// A word 0 announces another subroutine or line and a word 1 closes the list, so an empty list is
// the single word 1.
std::vector<uint8_t> tableFile(int gameType, const std::vector<SubroutineRecord> &subroutines) {
	ByteWriter w;
	for (const SubroutineRecord &sub : subroutines) {
		w.be16(0).be16(sub.id);
		for (const Line &line : sub.lines) {
			w.be16(0);
			// Only subroutine 0 keeps its lines' verb and nouns, with -1 written as 0xFFFF.
			// Elsewhere Elvira 1 still has the three words, as zeros, and the later games have
			// none.
			if (sub.id == 0)
				w.be16((uint16_t)line.verb).be16((uint16_t)line.noun1).be16((uint16_t)line.noun2);
			else if (isElvira1(gameType))
				w.be16(0).be16(0).be16(0);
			w.raw(line.code);
		}
		w.be16(1);
	}
	w.be16(1);
	return w.bytes();
}

std::vector<uint8_t> Database::bytes() const {
	// The texts are gathered first because their total size, zero bytes included, precedes them:
	// "room" and "lamp" count as 10.
	ByteWriter text;
	for (const std::string &s : strings)
		text.raw(s.data(), s.size()).u8(0);

	ByteWriter w;
	w.be32((uint32_t)(_items.size() + extraItems)).be32(kDatabaseVersion).be32((uint32_t)_items.size());
	w.be32((uint32_t)strings.size()).be32((uint32_t)text.size()).raw(text.bytes());
	for (const ItemRecord &item : _items)
		writeItem(w, _gameType, item);
	w.raw(tableFile(_gameType, subroutines));
	return w.bytes();
}

void Database::writeItem(ByteWriter &w, int gameType, const ItemRecord &item) {
	if (gameType == AGOS::kGameTypeElvira1 || gameType == AGOS::kGameTypeElvira2)
		w.be32(item.nameText);
	w.be16(item.adjective).be16(item.noun).be16((uint16_t)item.state);
	if (isElvira1(gameType))
		w.be16(0);
	w.be32(itemReference(item.next)).be32(itemReference(item.child)).be32(itemReference(item.parent));
	if (isElvira1(gameType))
		w.be32(0);
	w.be32(item.classBits).be32(item.properties.empty() ? 0 : 1);
	// The word just written is 0 here, so neither properties nor their end mark follow.
	if (item.properties.empty())
		return;
	for (const PropertyRecord &p : item.properties)
		w.be16(p.type).raw(p.bytes);
	// Type 0 ends the properties, so no record may use it as its type.
	w.be16(0);
}

std::vector<uint8_t> roomsFile(int gameType, const std::vector<std::pair<unsigned, ItemRecord>> &items) {
	ByteWriter w;
	for (const auto &i : items) {
		// Item 2 would give 0, the same word as the end mark, so entries need higher numbers.
		w.be16((uint16_t)(i.first - 2));
		Database::writeItem(w, gameType, i.second);
	}
	w.be16(0);
	return w.bytes();
}

std::vector<uint8_t> elvira1TableList(const std::vector<TableListEntry> &entries) {
	ByteWriter w;
	w.fill(0, 32);
	for (const TableListEntry &e : entries)
		w.be16(e.first).be16(e.last).u8(e.file).u8(0);
	w.be16(0).be16(0).be16(0);
	return w.bytes();
}

// A zero word ends each file's ranges, so no range may start at 0; an empty name ends the list.
std::vector<uint8_t> tableNameList(const std::vector<NamedRanges> &files) {
	ByteWriter w;
	for (const NamedRanges &f : files) {
		w.raw(f.name.data(), f.name.size()).u8(0);
		for (const auto &r : f.ranges)
			w.be16(r.first).be16(r.second);
		w.be16(0);
	}
	w.u8(0);
	return w.bytes();
}

std::vector<uint8_t> stripList(const std::vector<std::pair<std::string, uint16_t>> &files) {
	ByteWriter w;
	for (const auto &f : files)
		w.raw(f.first.data(), f.first.size()).u8(0).be16(f.second);
	w.u8(0);
	return w.bytes();
}

std::vector<uint8_t> textFile(const std::vector<std::string> &texts) {
	ByteWriter w;
	for (const std::string &t : texts)
		w.raw(t.data(), t.size()).u8(0);
	return w.bytes();
}

} // namespace AGOSFixture
