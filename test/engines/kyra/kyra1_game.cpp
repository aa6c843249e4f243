#include "test/engines/kyra/kyra1_game.h"

#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"

Kyra1Game::Kyra1Game() {
	characterImages = { "BRANDON.CPS", "BRANDON2.CPS" };
	for (int i = 0; i < 115; ++i) {
		KyraDatWriter::ShapeRow row;
		row.imageIndex = (i == 114) ? 0xFF : (byte)(i / 60);
		row.x = (byte)((i % 10) * 3);
		row.y = (byte)((i / 10 % 6) * 24);
		row.w = 3;
		row.h = 24;
		row.xOffset = (byte)-12;
		row.yOffset = (byte)-24;
		defaultShapes.push_back(row);
	}
	for (int i = 0; i < 107; ++i)
		itemHeights.push_back((byte)(8 + i % 9));
	for (int i = 0; i < 768; ++i)
		mainPalette.push_back((byte)((i * 5) % 64));
	const char *const names[] = { "MOUSE.CPS", "EFFECTS.CPS", "JEWELS3.CPS", "ITEMS.CPS", "BUTTONS2.CPS",
	                              "BRANDON.CPS", "BRANDON2.CPS", "MAIN15.CPS", "MAIN_ENG.CPS", "MAIN_GER.CPS" };
	uint32 seed = 100;
	for (const char *name : names)
		_pictureSeeds[name] = seed++;
}

std::vector<byte> Kyra1Game::picture(const std::string &name) const {
	std::vector<byte> pixels = roomPicture(_pictureSeeds.at(name));
	// Shapes with a colour table hold at most 15 colours.
	if (name == "EFFECTS.CPS" || name == "BUTTONS2.CPS" || name.compare(0, 7, "BRANDON") == 0)
		for (byte &p : pixels)
			p = (byte)(160 + p % 15);
	return pixels;
}

KyraDatWriter Kyra1Game::dat() const {
	KyraDatWriter dat;
	dat.index(17, 0, datFeatures, datSuffix);
	dat.shapes("SHAPES-DEFAULT.SHP" + datSuffix, defaultShapes);
	dat.strings("CHAR-IMAGE.TXT" + datSuffix, characterImages);
	std::vector<KyraDatWriter::RoomRow> rooms;
	for (int i = 0; i < 8; ++i)
		rooms.push_back({ (byte)i, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF });
	dat.rooms("ROOM-TABLE.ROOM" + datSuffix, rooms);
	return dat;
}

void Kyra1Game::write(TempGameDir &dir) const {
	dir.writeFile("KYRA.DAT", dat().bytes());
	PakWriter pak;
	for (const auto &p : _pictureSeeds) {
		CpsWriter cps;
		if (p.first == "MAIN15.CPS")
			cps.palette = mainPalette;
		pak.add(p.first, cps.bytes(picture(p.first)));
	}
	pak.add("_ITEM_HT.DAT", itemHeights);
	dir.writeFile("STARTUP.PAK", pak.bytes());
}
