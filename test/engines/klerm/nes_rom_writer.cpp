#include "test/engines/klerm/nes_rom_writer.h"

#include "test/engines/klerm/nes_writer.h"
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

namespace {

// Patterns like a picture's: varied bits with runs of blank rows.
std::vector<byte> tilePatterns(int tiles, uint32 seed) {
	std::vector<byte> p(tiles * 16);
	for (size_t i = 0; i < p.size(); i++) {
		seed = seed * 1103515245u + 12345u;
		p[i] = (i / 16) % 5 == 0 ? 0 : (byte)(seed >> 16);
	}
	return p;
}

} // End of anonymous namespace

NESGamePieces nesGamePieces() {
	NESGamePieces g;
	g.commonTiles = tilePatterns(NESGamePieces::kCommonTiles, 7);
	g.roomTiles = tilePatterns(NESGamePieces::kRoomTiles, 11);
	g.spriteTiles.assign(256 * 16, 0);
	// The cursor: an arrow of both bit planes.
	for (int i = 0; i < 8; i++) {
		g.spriteTiles[250 * 16 + i] = (byte)(0xFF << (7 - i));
		g.spriteTiles[250 * 16 + 8 + i] = (byte)(0x80 >> i);
	}
	for (int row = 0; row < NESGamePieces::kRows; row++)
		for (int col = 0; col < NESGamePieces::kColumns; col++)
			g.nametable.push_back((byte)(NESGamePieces::kCommonTiles + (row * 7 + col * 3) % NESGamePieces::kRoomTiles));
	for (int i = 0; i < 64; i++)
		g.attributes.push_back((byte)(i * 37 + 5));
	static const byte kPalette[16] = {0x0F, 0x00, 0x10, 0x30, 0x0F, 0x06, 0x16, 0x26, 0x0F, 0x09, 0x19, 0x29, 0x0F, 0x02, 0x12, 0x22};
	static const byte kSprites[16] = {0x0F, 0x05, 0x15, 0x25, 0x0F, 0x08, 0x18, 0x28, 0x0F, 0x0B, 0x1B, 0x2B, 0x0F, 0x01, 0x11, 0x21};
	memcpy(g.palette, kPalette, 16);
	memcpy(g.spritePalette, kSprites, 16);
	for (int i = 0; i < 8; i++) {
		g.spriteTiles[3 * 16 + i] = (byte)(0xC0 >> i);
		g.spriteTiles[3 * 16 + 8 + i] = (byte)(i < 4 ? 0x0F : 0x00);
		g.spriteTiles[4 * 16 + i] = 0x81;
		g.spriteTiles[4 * 16 + 8 + i] = (byte)(1 << i);
	}
	// Costume 1 is entry 3 of the descriptions; its frames start at 0.
	g.descriptions = {9, 9, 9, 9, 9, 9, 0, 0};
	g.offsets = {0, 0};
	g.lengths = {2, 0};
	// (y 0, tile 3, x 2, group 1), then with the low bits first (y 8, tile
	// 4, x -4, group 2), and a third sprite above the screen, first.
	g.spriteData = {0x44, 3, 0x7C, 0x00, 3, 0x09, 0x88, 4, 0xF2};
	// Every animation's frame list at 48, one step.
	for (int i = 0; i < 24; i++)
		g.costume1.insert(g.costume1.end(), {48, 1});
	g.costume1.push_back(0);
	// A blank for the space, the letters from common tile 1 on.
	g.charsetMap.assign(96, 0);
	for (int c = 'A'; c <= 'Z'; c++)
		g.charsetMap[c - 32] = (byte)(1 + c - 'A');
	return g;
}

NESRom nesGame(const NESGamePieces &g, const std::vector<byte> &boot) {
	NESRom rom;
	rom.put(Klerm::kNESObjects, 0, std::vector<byte>(Klerm::KlermNESFile::kGlobalObjectBytes, 0));
	rom.put(Klerm::kNESRoomGraphics, 0, nesTiles(NESGamePieces::kCommonTiles, nesStream(g.commonTiles)));
	rom.put(Klerm::kNESRoomGraphics, 1, nesTiles(NESGamePieces::kRoomTiles, nesStream(g.roomTiles)));
	rom.put(Klerm::kNESCostumeGraphics, 0, nesTiles(0, nesStream(g.spriteTiles)));
	rom.put(Klerm::kNESCostumePalettes, 0, std::vector<byte>(g.spritePalette, g.spritePalette + 16));
	rom.put(Klerm::kNESCostumeDescriptions, 0, g.descriptions);
	rom.put(Klerm::kNESCostumeLengths, 0, g.lengths);
	rom.put(Klerm::kNESCostumeOffsets, 0, g.offsets);
	rom.put(Klerm::kNESCostumeData, 0, g.spriteData);
	rom.put(Klerm::kNESCostumes, 1, g.costume1);
	rom.put(Klerm::kNESCharsetMap, 0, g.charsetMap);
	rom.put(Klerm::kNESPrepositions, 0, nesPrepositions({"in", "with", "on", "to"}));
	// Scripts: two bytes after the length, then the code.
	std::vector<byte> code = {0, 0};
	code.insert(code.end(), boot.begin(), boot.end());
	rom.put(Klerm::kNESScripts, 1, nesSized(code));
	// The script every room change starts: a stop.
	rom.put(Klerm::kNESScripts, 5, nesSized({0, 0, 0x00}));

	// The room: the header of the oldest rooms with 16-bit sizes in tiles,
	// then the exit and entry code, an empty mask, the tiles and colours.
	const size_t kHeader = 28;
	ByteWriter gfx;
	gfx.u8(1).raw(g.palette, 16);
	for (int row = 0; row < NESGamePieces::kRows; row++) {
		const std::vector<byte> line(g.nametable.begin() + row * NESGamePieces::kColumns,
		                             g.nametable.begin() + (row + 1) * NESGamePieces::kColumns);
		gfx.raw(nesStream(line));
	}
	const size_t codeAt = kHeader, maskAt = codeAt + 1, gfxAt = maskAt + 1, attributesAt = gfxAt + gfx.size();
	const std::vector<byte> attributes = nesStream(g.attributes);
	ByteWriter room;
	room.le16(0).le16(0).le16(NESGamePieces::kColumns).le16(NESGamePieces::kRows).le16(0);
	room.le16(gfxAt).le16(attributesAt).le16(maskAt).fill(0, 4);
	room.u8(0).u8(0).u8(0).u8(0).le16(codeAt).le16(codeAt);
	room.u8(0x00).u8(0).raw(gfx.bytes()).raw(attributes);
	const std::vector<byte> &bytes = room.bytes();
	rom.put(Klerm::kNESRooms, 1, nesSized(std::vector<byte>(bytes.begin() + 2, bytes.end())));
	return rom;
}

} // End of namespace KlermTest
