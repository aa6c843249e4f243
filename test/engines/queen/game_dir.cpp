/*
 * Builds the bytes of a tiny game's data files in memory and supplies the scripted input and
 * recording system that tests run it with. defaultEntries gathers the single files under their
 * names, and rebuiltDataFile packs such a list into one file behind a header and a table. The
 * table's offsets and the data that follows must use the same name order, so both come from one
 * sorted list.
 */
#include "test/engines/queen/game_dir.h"

#include "sound/mixer.h"
#include "test/support/byte_writer.h"

#include <algorithm>

namespace QueenFixture {

std::vector<byte> jasFile(const char *version, size_t versionOffset, unsigned numDescriptions) {
	JasTables t;
	t.rooms = 2;
	t.names = 2;
	t.descriptions = (uint16)numDescriptions;
	t.objects = {
		{ 1, 10, 20, 1, 0, 1, 0x0110, 0 },
		{ (int16)0xFFFE, 30, 40, 1, 0, 1, 0, 1 },
		{ 2, 0, 0, 1, 3, 2, 0, 5001 },
	};
	t.roomData = { 0, 2, 99 };  // the last value is replaced
	t.roomSounds = { 7, 8 };
	t.items = { { (int16)0xFFFF, 1, 0x0400, 3, 1 } };
	t.graphics = { { 5, 6, 1, 2, 10 } };
	t.version = version;
	t.versionBehindTables = false;
	t.versionOffset = versionOffset;
	return jasBytes(t);
}

std::vector<byte> textFile(unsigned numDescriptions) {
	std::string t = "A plain door\r\n";
	// Starts at 1 because the door line is already description 1: a count of 3 adds "Description
	// 2" and "Description 3", and a count of 0 still leaves one.
	for (unsigned i = 1; i < numDescriptions; ++i)
		t += "Description " + std::to_string(i + 1) + "\r\n";
	t += "Door\r\nLamp\r\nROOM1\r\nROOM2\r\n";
	const char *verbs[12] = { "Open", "Close", "Move", "", "Give", "Use", "Pick up", "Talk to", "Look at", "Walk to", "", "" };
	// Empty verbs still get a line, so later texts keep their line numbers.
	for (int i = 0; i < 12; ++i)
		t += std::string(verbs[i]) + "\r\n";
	for (int i = 1; i <= 40; ++i)
		t += "Response " + std::to_string(i) + (i < 40 ? "\r\n" : "");
	return std::vector<byte>(t.begin(), t.end());
}

std::vector<byte> pcxPicture(int width, int height) {
	return QueenPictures::pcxPicture(width, height, roomPixel, 8);
}

std::vector<byte> pcBank() {
	ByteWriter w;
	w.le16(2);
	// Four words come before the pixels, and the pixel count must equal width times height, here 3
	// * 2 = 6.
	w.le16(3).le16(2).le16(1).le16(2).u8(1).u8(2).u8(3).u8(4).u8(5).u8(6);
	w.le16(2).le16(2).le16(0).le16(0).u8(9).u8(9).u8(9).u8(9);
	return w.bytes();
}

std::vector<Entry> defaultEntries(const char *version) {
	return {
		{ "QUEEN.JAS", jasFile(version) },
		{ "QUEEN2.JAS", textFile() },
		{ "ROOM1.PCX", pcxPicture(320, 200) },
		{ "JOE_A.BBK", pcBank() },
	};
}

namespace {

// Sorts pointers, so the const list keeps its order and no data is copied. The result is valid
// only while entries lives unchanged.
std::vector<const Entry *> sortedByName(const std::vector<Entry> &entries) {
	std::vector<const Entry *> sorted;
	for (const Entry &e : entries)
		sorted.push_back(&e);
	std::sort(sorted.begin(), sorted.end(), [](const Entry *a, const Entry *b) { return a->name < b->name; });
	return sorted;
}

std::vector<byte> tableOf(const std::vector<const Entry *> &sorted, uint32 dataStart) {
	ByteWriter w;
	w.be16((unsigned)sorted.size());
	uint32 offset = dataStart;
	for (const Entry *e : sorted) {
		w.text(e->name.c_str(), 12).u8(1).be32(offset).be32((uint32)e->data.size());
		// Each entry starts where the previous one ends: with dataStart 99 and sizes 30 and 50,
		// the offsets are 99 and 129.
		offset += (uint32)e->data.size();
	}
	return w.bytes();
}

} // namespace

// Reorders the caller's vector too, so appending the data in its new order matches the offsets.
std::vector<byte> entryTable(std::vector<Entry> &entries, uint32 dataStart) {
	std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.name < b.name; });
	return tableOf(sortedByName(entries), dataStart);
}

std::vector<byte> rebuiltDataFile(const char *version, const std::vector<Entry> &entries, byte compression) {
	ByteWriter header;
	header.tag("QTBL").text(version, 6).u8(0).u8(0).u8(compression);
	// Offsets count from the start of the file, so the table's size is needed before it is built:
	// 2 bytes of count plus 21 per entry. A 13-byte header and four entries give 13 + 2 + 84 = 99.
	const uint32 dataStart = (uint32)(header.size() + 2 + 21 * entries.size());
	const std::vector<const Entry *> sorted = sortedByName(entries);
	const std::vector<byte> table = tableOf(sorted, dataStart);
	size_t size = header.size() + table.size();
	for (const Entry *e : sorted)
		size += e->data.size();
	// Built in one piece: the fuzz harnesses write a file of some 100 KB
	// for every input.
	std::vector<byte> file;
	file.reserve(size);
	file.insert(file.end(), header.bytes().begin(), header.bytes().end());
	file.insert(file.end(), table.begin(), table.end());
	for (const Entry *e : sorted)
		file.insert(file.end(), e->data.begin(), e->data.end());
	return file;
}

bool ScriptedEvents::pollEvent(Common::Event &event) {
	if (queue.empty())
		return false;
	event = queue.front();
	queue.pop_front();
	return true;
}

void ScriptedEvents::click(int x, int y) {
	queue.push_back(TestSystem::mouseEvent(Common::kEventLeftButtonDown, x, y));
}

// The cast to uint8 keeps characters above 127 from turning negative; '\r' goes in as key 13,
// which is Enter.
void ScriptedEvents::type(const std::string &s) {
	for (char c : s)
		queue.push_back(TestSystem::keyDown((uint8)c, (uint8)c));
}

void PaletteCountingSystem::setPalette(const byte *colors, uint start, uint num) {
	// Reads the first colour even if num is 0, so colors must hold at least three bytes.
	_uploads.push_back({ start, num, colors[0], colors[1], colors[2] });
	TestSystem::setPalette(colors, start, num);
}

void PaletteCountingSystem::delayMillis(uint msecs) {
	TestSystem::delayMillis(msecs);
	++_delayCount;
	// Counts down after the wait itself: with 2 set, the second wait delivers the event. At 0 the
	// countdown is off, so the event comes once, and setting 0 delivers none.
	if (_delaysLeft > 0 && --_delaysLeft == 0)
		pushEvent(_delayedEvent);
}

PaletteCountingSystem &sharedSystem() {
	// Created on first use and never deleted, so references to it stay valid until the program
	// ends.
	static PaletteCountingSystem *system = nullptr;
	if (!system) {
		system = new PaletteCountingSystem();
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

} // namespace QueenFixture
