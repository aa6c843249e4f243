/*
 * Builds the index bytes of the old versions in memory from one OldIndex, so that a test can
 * describe a game once and write it in several layouts. Small helpers append lists and object
 * records to a ByteWriter, and the public functions put them in the order and framing of their
 * layout. The index bytes come out plain except for room names; a caller passes them through
 * scrambled where the version needs it.
 */
#include "test/engines/klerm/old_index_writer.h"

#include "test/support/byte_writer.h"

namespace KlermTest {

namespace {

// Rooms and offsets lie in two runs, not in pairs: {1, 0} and {2, 0xFFFE} give 02, 01 02, 00 00 FE
// FF.
void splitList(ByteWriter &w, const std::vector<OldIndexEntry> &list) {
	w.u8(list.size());
	for (const OldIndexEntry &e : list)
		w.u8(e.room);
	for (const OldIndexEntry &e : list)
		w.le16(e.offset);
}

void splitRooms(ByteWriter &w, const std::vector<uint32> &rooms, bool counted) {
	if (counted)
		w.u8(rooms.size());
	for (size_t i = 0; i < rooms.size(); i++)
		w.u8(i);
	for (uint32 offset : rooms)
		w.le16(offset);
}

void objectRecords(ByteWriter &w, const std::vector<OldIndexObject> &objects, bool withClasses) {
	for (const OldIndexObject &o : objects) {
		if (withClasses)
			w.le24(o.classes);
		// State 2 and owner 5 give 0x25.
		w.u8((o.state << 4) | (o.owner & 0x0F));
	}
}

std::vector<byte> blockList(const std::vector<OldIndexEntry> &list) {
	ByteWriter w;
	w.le16(list.size());
	for (const OldIndexEntry &e : list)
		w.u8(e.room).le32(e.offset);
	return w.bytes();
}

} // End of anonymous namespace

// No count is stored, so the reader must know the length of each list beforehand.
std::vector<byte> classicIndex(const OldIndex &index, uint16 magic) {
	ByteWriter w;
	w.le16(magic);
	objectRecords(w, index.objects, false);
	splitRooms(w, index.rooms, false);
	for (const std::vector<OldIndexEntry> *list : {&index.costumes, &index.scripts, &index.sounds}) {
		for (const OldIndexEntry &e : *list)
			w.u8(e.room);
		for (const OldIndexEntry &e : *list)
			w.le16(e.offset);
	}
	return w.bytes();
}

namespace {

std::vector<byte> splitIndex(const OldIndex &index, bool withClasses) {
	ByteWriter w;
	w.le16(kEnhancedMagic).le16(index.objects.size());
	objectRecords(w, index.objects, withClasses);
	splitRooms(w, index.rooms, true);
	splitList(w, index.costumes);
	splitList(w, index.scripts);
	splitList(w, index.sounds);
	return w.bytes();
}

} // End of anonymous namespace

std::vector<byte> enhancedIndex(const OldIndex &index) {
	return splitIndex(index, false);
}

std::vector<byte> oldBundleIndex(const OldIndex &index) {
	return splitIndex(index, true);
}

std::vector<byte> oldBlock(const char *tag, const std::vector<byte> &data) {
	ByteWriter w;
	// The size includes the 6 header bytes: two bytes of data give 8.
	w.le32(data.size() + 6).u8(tag[0]).u8(tag[1]).raw(data);
	return w.bytes();
}

std::vector<byte> blockIndex(const OldIndex &index, int extraObjectBytes) {
	ByteWriter w;
	if (!index.roomNames.empty()) {
		ByteWriter names;
		for (const std::pair<int, std::string> &n : index.roomNames) {
			names.u8(n.first);
			// Names are cut or padded to 9 bytes; the padding zeros become 0xFF.
			for (size_t i = 0; i < 9; i++)
				names.u8((i < n.second.size() ? (byte)n.second[i] : 0) ^ 0xFF);
		}
		names.u8(0);
		w.raw(oldBlock("RN", names.bytes()));
	}
	std::vector<OldIndexEntry> rooms;
	for (size_t i = 0; i < index.rooms.size(); i++)
		rooms.push_back({i < index.roomDisks.size() ? index.roomDisks[i] : (int)i, index.rooms[i]});
	w.raw(oldBlock("0R", blockList(rooms)));
	w.raw(oldBlock("0S", blockList(index.scripts)));
	ByteWriter objects;
	objects.le16(index.objects.size());
	objectRecords(objects, index.objects, true);
	std::vector<byte> objectBlock = oldBlock("0O", objects.bytes());
	// Added after the size was set, so the size field does not cover these bytes.
	objectBlock.insert(objectBlock.end(), extraObjectBytes, 0xEE);
	w.raw(objectBlock);
	w.raw(oldBlock("0C", blockList(index.costumes)));
	w.raw(oldBlock("0N", blockList(index.sounds)));
	return w.bytes();
}

void objectVerbsAndName(ByteWriter &w, size_t tableAt, bool wideOffsets, const std::string &name,
                        const std::vector<std::pair<int, std::vector<byte>>> &verbs) {
	const size_t entrySize = wideOffsets ? 3 : 2;
	// The name's offset is the byte just before tableAt, and the 1 is for the zero that ends the
	// table. With tableAt 15, one verb, narrow offsets and the name "key", the name is at 18 and
	// the code at 22.
	const size_t nameAt = tableAt + entrySize * verbs.size() + 1;
	w.u8(nameAt);
	size_t codeAt = nameAt + name.size() + 1;
	for (const auto &v : verbs) {
		w.u8(v.first);
		if (wideOffsets)
			w.le16(codeAt);
		else
			w.u8(codeAt);
		codeAt += v.second.size();
	}
	w.u8(0);
	w.text(name.c_str(), name.size() + 1);
	for (const auto &v : verbs)
		w.raw(v.second);
}

// Overwrites the first two bytes, which must already be there as a placeholder, once the block is
// complete.
void patchOldBlockSize(std::vector<byte> &block) {
	block[0] = block.size() & 0xFF;
	block[1] = (block.size() >> 8) & 0xFF;
}

// Works on a copy; applying the same key twice gives the input back.
std::vector<byte> scrambled(std::vector<byte> bytes, byte key) {
	for (byte &b : bytes)
		b ^= key;
	return bytes;
}

} // End of namespace KlermTest
