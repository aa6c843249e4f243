#include "test/engines/sky/room_game.h"

#include "engines/sky/logic.h"
#include "test/engines/sky/data_writer.h"
#include "test/support/room_pictures.h"

#include <iterator>

namespace SkyFixture {

uint16 roomPaletteWord(int i) {
	// Two 6-bit colour components a word, as the palette compacts hold them.
	const int a = (2 * i * 13) % 64, b = ((2 * i + 1) * 13) % 64;
	return (uint16)(a | b << 8);
}

byte roomPixel(int x, int y) {
	return (byte)(1 + (x * 5 + y * 11 + (x / 16) * (y / 8)) % 220);
}

void writeRoomGame(const TempDir &dir) {
	static const char kText[] = "english text";
	// The room's palette, a compact of its own that the script sets.
	const uint16 kPaletteCompact = 156;
	const uint16 kRoomScript[] = { PUSH_NUMBER, kPaletteCompact, CALL_MCODE, 1, 81 * 4,
	                               PUSH_NUMBER, 49, POP_VAR, 41 * 4, PUSH_NUMBER, 152, POP_VAR, 8 * 4,
	                               PUSH_NUMBER, 1, POP_VAR, 1 * 4, PUSH_NUMBER, 1000, CALL_MCODE, 1, 60 * 4,
	                               SCRIPT_EXIT };
	CompactFile cpt = gameCompactFile({ 150 });
	cpt.lists[0].resize(157);
	CompactSlot palette;
	palette.type = 0;
	for (int i = 0; i < 384; i++)
		palette.words.push_back(roomPaletteWord(i));
	palette.name = "room palette";
	cpt.lists[0][kPaletteCompact] = palette;
	// A restart (Escape in the introduction) starts in the room: its layer,
	// draw list and screen, in its colours.
	SaveData reset;
	reset.variables = { { Sky::LOGIC_LIST_NO, 141 }, { 41, 49 }, { 8, 152 }, { 1, 1 } };
	reset.paletteId = kPaletteCompact;
	reset.resident = { 49, 50 };
	reset.compacts = { cpt.lists[0][0].words };
	cpt.resetData = asWords(saveDataBytes(reset));
	CompactSlot director;
	director.type = 1;
	director.words = objectRecord({ { 0, 1 }, { 2, 1 << 6 } });
	director.name = "director";
	cpt.lists[0][150] = director;
	CompactSlot drawList;
	drawList.type = 7;
	drawList.words = { 153, 154, 155, 0 };
	drawList.name = "draw list";
	cpt.lists[0][152] = drawList;
	// Two sorted sprites overlapping (bottoms 150 and 120) and one in the
	// foreground.
	const uint16 kSprite = 50 << 6;
	const std::pair<uint16, uint16> places[] = { { 128 + 40, 136 + 110 }, { 128 + 44, 136 + 80 }, { 128 + 200, 136 + 10 } };
	const uint16 statuses[] = { 4, 4, 2 };
	for (int i = 0; i < 3; i++) {
		CompactSlot o;
		o.type = 1;
		o.words = objectRecord({ { 2, statuses[i] }, { 6, 1 }, { 12, places[i].first }, { 14, places[i].second },
		                         { 16, (uint16)(kSprite | i) } });
		o.name = "sprite";
		cpt.lists[0][153 + i] = o;
	}
	DataDisk d;
	d.entries = 5099;
	d.add(60600, Bytes(kText, kText + sizeof(kText) - 1));
	d.add(60400, scriptModuleBytes({ std::vector<uint16>(std::begin(kRoomScript), std::end(kRoomScript)) }));
	d.add(49, layerFile(roomPixel));
	d.add(50, spriteFile(16, 40, 3, 0, 0, [](int x, int y, int f) { return (byte)(x == 0 ? 0 : 230 + f); }));
	Bytes startPalette(768);
	for (int i = 0; i < 768; i++)
		startPalette[i] = (byte)((i * 13) % 64);
	d.add(60111, startPalette);
	// The introduction's first pictures, each a 320 x 192 screen and its
	// palette of 6-bit components; the rest of it is missing and passes.
	const struct {
		uint16 screen, palette;
		RoomPictures::Kind kind;
	} kIntroPictures[] = {
		{ 60112, 60113, RoomPictures::kDitheredGradients },
		{ 60114, 60115, RoomPictures::kDetailedShapes },
		{ 60081, 60080, RoomPictures::kCharacterOnBackground },
	};
	for (const auto &picture : kIntroPictures) {
		const RoomPictures::IndexedRoom room = RoomPictures::indexedRoom(picture.kind, 320, 192);
		d.add(picture.screen, Bytes(room.pixels.begin(), room.pixels.end()));
		Bytes palette(room.palette.size());
		for (size_t i = 0; i < palette.size(); i++)
			palette[i] = (byte)(room.palette[i] >> 2);
		d.add(picture.palette, palette);
	}
	// The control panel (F5) with its font.
	addPanelFiles(d);
	writeGame(dir, d, &cpt);
}

} // End of namespace SkyFixture
