#include "test/engines/klerm/nes_rom_writer.h"

#include "test/support/byte_writer.h"

#include <string.h>

namespace KlermTest {

namespace {

// Some bytes before the first resource, as the cartridge's header has.
const size_t kRomHeader = 16;

Klerm::KlermNESFile::Resource *slot(Klerm::KlermNESFile::RomLayout &l, int table, int number) {
	switch (table) {
	case Klerm::kNESObjects: return &l.objects;
	case Klerm::kNESRooms: return &l.rooms[number];
	case Klerm::kNESScripts: return &l.scripts[number];
	case Klerm::kNESSounds: return &l.sounds[number];
	case Klerm::kNESCostumes: return &l.costumes[number];
	case Klerm::kNESRoomGraphics: return &l.roomGraphics[number];
	case Klerm::kNESCostumeGraphics: return &l.costumeGraphics[number];
	case Klerm::kNESCostumePalettes: return &l.costumePalettes[number];
	case Klerm::kNESCostumeDescriptions: return &l.costumeDescriptions[number];
	case Klerm::kNESCostumeLengths: return &l.costumeLengths[number];
	case Klerm::kNESCostumeOffsets: return &l.costumeOffsets[number];
	case Klerm::kNESCostumeData: return &l.costumeData[number];
	case Klerm::kNESCharsetMap: return &l.charsetMap;
	default: return &l.prepositions;
	}
}

} // End of anonymous namespace

NESRomImage nesRomImage(const NESRom &rom) {
	NESRomImage image;
	memset(&image.layout, 0, sizeof(image.layout));
	ByteWriter w;
	w.fill(0x4E, kRomHeader);
	for (auto &r : rom.resources) {
		Klerm::KlermNESFile::Resource *res = slot(image.layout, r.first.first, r.first.second);
		res->offset = (uint32)w.size();
		res->length = (uint16)r.second.size();
		w.raw(r.second);
	}
	image.bytes = w.bytes();
	return image;
}

std::vector<byte> nesSized(const std::vector<byte> &body) {
	ByteWriter w;
	w.le16((unsigned)body.size() + 2).raw(body);
	return w.bytes();
}

std::vector<byte> nesSound(int kind, int priority, const std::vector<byte> &commands) {
	std::vector<byte> body = {(byte)kind, (byte)priority};
	body.insert(body.end(), commands.begin(), commands.end());
	return nesSized(body);
}

std::vector<byte> nesMusic(int priority, const std::vector<std::pair<int, int>> &entries,
                           const std::vector<byte> &commands) {
	std::vector<byte> body = {(byte)entries.size()};
	for (const auto &e : entries)
		body.push_back((byte)e.first);
	for (const auto &e : entries)
		body.push_back((byte)e.second);
	body.insert(body.end(), commands.begin(), commands.end());
	return nesSound(2, priority, body);
}

std::vector<byte> nesTiles(byte tileCount, const std::vector<byte> &packets) {
	ByteWriter w;
	w.u8(tileCount).raw(packets);
	return w.bytes();
}

std::vector<byte> nesPrepositions(const std::vector<const char *> &words) {
	ByteWriter w;
	for (const char *word : words)
		w.tag(word).u8(0);
	return w.bytes();
}

} // End of namespace KlermTest
