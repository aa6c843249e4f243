/*
 * Builds the files of a small startable game release in memory and writes them into a folder. The
 * constructor fills the tables with repeating patterns, callers may then change the public fields,
 * and the const builders turn the current state into bytes, so changes have to come before the
 * write. dat() and picturesPak() feed both write(), which stores just their output, and
 * writeStartable(), which adds scripts, room files and intro data. Pixels depend on fixed seeds,
 * so picture() recomputes what a file holds.
 */
#include "test/engines/kyra/kyra1_game.h"

#include "test/engines/kyra/emc_writer.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/room_dat_writer.h"
#include "test/engines/kyra/seq_writer.h"
#include "test/support/byte_writer.h"

#include <algorithm>

Kyra1Game::Kyra1Game() {
	characterImages = { "BRANDON.CPS", "BRANDON2.CPS" };
	// Records 0 to 59 come from the first character picture, 60 to 113 from the second; 114 is
	// unset. x counts 8-pixel columns, y lines, in a grid of ten by six cells that starts again at
	// record 60: record 73 is image 1, x 9, y 24. The offsets are minus half the width and minus
	// the full height.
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
	// 0xFFFF marks a side without an exit. dat() puts firstRoomExits into row 5 of a copy, so
	// exits set in that row here never reach KYRA.DAT.
	for (int i = 0; i < 211; ++i)
		rooms.push_back({ (byte)i, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF });
	for (int i = 0; i < 107; ++i)
		itemHeights.push_back((byte)(8 + i % 9));
	for (int i = 0; i < 768; ++i)
		mainPalette.push_back((byte)((i * 5) % 64));
	// Colour 0 is black. The components of the other 255 stay between 16 and 63, so none is that
	// dark: colour 1 becomes 19, 37, 55.
	introPalette.assign(3, 0);
	for (int c = 1; c < 256; ++c)
		for (int k = 0; k < 3; ++k)
			introPalette.push_back((byte)(16 + (c * (3 + 2 * k) + 16 * k) % 48));
	const char *const names[] = { "MOUSE.CPS", "EFFECTS.CPS", "JEWELS3.CPS", "ITEMS.CPS", "BUTTONS2.CPS",
	                              "BRANDON.CPS", "BRANDON2.CPS", "MAIN15.CPS", "MAIN_ENG.CPS", "MAIN_GER.CPS",
	                              "FOREST1.CPS", "TOP.CPS", "BOTTOM.CPS", "FOREST2.CPS", "AMULET3.CPS" };
	// Seeds follow the list's order, from MOUSE.CPS at 100 to AMULET3.CPS at 114. A name inserted
	// in the middle would change the pixels of every picture after it.
	uint32 seed = 100;
	for (const char *name : names)
		_pictureSeeds[name] = seed++;
}

std::vector<byte> Kyra1Game::picture(const std::string &name) const {
	const uint32 seed = _pictureSeeds.at(name);
	std::vector<byte> pixels = roomPicture(seed);
	// The control panels of the languages differ where they are shown.
	if (name.compare(0, 4, "MAIN") == 0)
		for (size_t at = 136 * 320; at < pixels.size(); ++at)
			pixels[at] = (byte)(128 + (pixels[at] - 128 + seed * 5) % 64);
	// The main screens' empty inventory slots: 16 x 16 in colour 12, as
	// the game fills a slot it empties.
	if (name.compare(0, 4, "MAIN") == 0)
		for (int slot = 0; slot < 10; ++slot)
			for (int y = 0; y < 16; ++y)
				for (int x = 0; x < 16; ++x)
					pixels[(160 + slot / 5 * 21 + y) * 320 + 95 + slot % 5 * 20 + x] = 12;
	// Shapes with a colour table hold at most 15 colours.
	if (name == "EFFECTS.CPS" || name == "BUTTONS2.CPS" || name.compare(0, 7, "BRANDON") == 0)
		for (byte &p : pixels)
			p = (byte)(160 + p % 15);
	// Has to follow the folding into 15 colours, which would turn 0 into 160. With 320 pixels a
	// line, steps of two clear the same columns on each line.
	if (name == "EFFECTS.CPS" && seeThroughEffects)
		for (size_t at = 0; at < pixels.size(); at += 2)
			pixels[at] = 0;
	return pixels;
}

// Texts are found by position, so no entry may move: "Yes" is 22 and "No" is 23. The loop fills up
// from "GUI 29" to "GUI 83".
std::vector<std::string> Kyra1Game::guiStrings() {
	std::vector<std::string> g = { "Main Menu",
		                           "Load a Game",
		                           "Save this Game",
		                           "Game Controls",
		                           "Quit playing",
		                           "Resume game",
		                           "Game Controls",
		                           "Select a position to load from",
		                           "Select a position to save to",
		                           "[ EMPTY SLOT ]",
		                           "Cancel",
		                           "Enter a description of your saved game:",
		                           "Save",
		                           "Restore a game?",
		                           "Are you sure you want to quit playing?",
		                           "GUI 15",
		                           "GUI 16",
		                           "GUI 17",
		                           "GUI 18",
		                           "Main Menu",
		                           "On",
		                           "Off",
		                           "Yes",
		                           "No",
		                           "Walk speed",
		                           "Text speed",
		                           "Music is",
		                           "Sounds are",
		                           "Voice" };
	// The speech release's lists lie further in.
	while (g.size() < 84)
		g.push_back("GUI " + std::to_string(g.size()));
	return g;
}

std::vector<std::string> Kyra1Game::configStrings() {
	return { "Slowest", "Slow", "Normal", "Fast", "Fastest", "Text only", "Voice only", "Voice & Text", "Clickable",
		     "Config 9", "Config 10", "Wait for a click" };
}

// Returns the writer instead of bytes, so that writeStartable() can add members before the file is
// made. The names carry datSuffix, except those of the special palettes.
KyraDatWriter Kyra1Game::dat() const {
	KyraDatWriter dat;
	dat.index(17, 0, datFeatures, datSuffix);
	dat.shapes("SHAPES-DEFAULT.SHP" + datSuffix, defaultShapes);
	dat.strings("CHAR-IMAGE.TXT" + datSuffix, characterImages);
	std::vector<KyraDatWriter::RoomRow> rooms = this->rooms;
	rooms[5] = { 5, firstRoomExits[0], firstRoomExits[1], firstRoomExits[2], firstRoomExits[3] };
	dat.rooms("ROOM-TABLE.ROOM" + datSuffix, rooms);
	std::vector<std::string> items;
	for (int i = 0; i < 145; ++i)
		items.push_back(itemName(i));
	dat.strings("ITEMLIST.ENG" + datSuffix, items);
	dat.strings("TAKEN.ENG" + datSuffix, { " taken.", " picked up." });
	dat.strings("DROPPED.ENG" + datSuffix, { " dropped." });
	dat.strings("NODROP.ENG" + datSuffix, { "The room is full.", "Not here." });
	dat.strings("PLACED.ENG" + datSuffix, { " placed." });
	dat.strings("GUISTRINGS.ENG" + datSuffix, guiStrings());
	dat.strings("CONFIGSTRINGS.ENG" + datSuffix, configStrings());
	dat.strings("NEWGAME.ENG" + datSuffix, { "[ START A NEW GAME ]" });
	// The player's lines of the amulet and the special animations.
	const char *const lines[] = { "PUTDOWN", "WAITAMUL", "BLACKJEWEL", "HEALINGTIP", "WISPJEWEL", "MAGICJEWEL", "POISONGONE",
	                              "THEPOISON", "FLUTE", "FLASKFULL", "FULLFLASK", "VERYCLEVER" };
	for (const char *name : lines)
		if (std::find(omittedTextLists.begin(), omittedTextLists.end(), name) == omittedTextLists.end())
			dat.strings(std::string(name) + ".ENG" + datSuffix, { std::string(name) + " 0", std::string(name) + " 1",
			                                                      std::string(name) + " 2", std::string(name) + " 3" });
	// The transformation shape sets, cut from the first character picture.
	struct ShapeSet {
		const char *name;
		int count;
	};
	const ShapeSet sets[] = { { "HEALING.SHP", 22 }, { "HEALING2.SHP", 30 }, { "POISONDEATH.SHP", 20 }, { "FLUTE.SHP", 36 },
	                          { "WINTER1.SHP", 7 },  { "WINTER2.SHP", 35 },  { "WINTER3.SHP", 4 },      { "DRINK.SHP", 9 },
	                          { "WISP.SHP", 26 },    { "MAGICANIM.SHP", 5 }, { "BRANSTONE.SHP", 14 } };
	for (const ShapeSet &set : sets) {
		// Compared before datSuffix is added, so a set is omitted as "FLUTE.SHP" in the speech
		// release too.
		if (std::find(omittedShapeSets.begin(), omittedShapeSets.end(), set.name) != omittedShapeSets.end())
			continue;
		std::vector<KyraDatWriter::ShapeRow> rows;
		for (int i = 0; i < set.count; ++i)
			rows.push_back({ 0, (byte)((i % 10) * 3), (byte)((i / 10 % 6) * 24), 3, 24, (byte)-12, (byte)-24 });
		dat.shapes(set.name + datSuffix, rows);
	}
	for (size_t i = 0; i < paletteTable.size(); ++i)
		dat.raw("PALTABLE" + std::to_string(i + 1) + ".PAL", paletteTable[i]);
	return dat;
}

PakWriter Kyra1Game::picturesPak() const {
	PakWriter pak;
	for (const auto &p : _pictureSeeds) {
		CpsWriter cps;
		if (p.first == "MAIN15.CPS")
			cps.palette = mainPalette;
		if (p.first == "BOTTOM.CPS" && !bigEndianArchives)
			cps.palette = introPalette;
		pak.add(p.first, cps.bytes(picture(p.first)));
	}
	pak.add("_ITEM_HT.DAT", itemHeights);
	return pak;
}

void Kyra1Game::write(const TempDir &dir) const {
	dir.writeFile("KYRA.DAT", dat().bytes());
	dir.writeFile("STARTUP.PAK", picturesPak().bytes(bigEndianArchives));
}

namespace {

// Used for both the written file and its checksum, so the two agree. The bytes run 5, 16, 27 and
// so on, modulo 256.
std::vector<byte> releaseFile() {
	std::vector<byte> release(3000);
	for (size_t i = 0; i < release.size(); ++i)
		release[i] = (byte)(i * 11 + 5);
	return release;
}

std::vector<byte> script(const EmcAssembler &a, const std::vector<std::string> &text = {}) {
	EmcFile file;
	file.ordr = a.ordr();
	file.data = a.words();
	file.text = text;
	return file.bytes();
}

} // End of anonymous namespace

// These fields belong together: datSuffix also selects the sequences' end byte and the 32-bit
// shape offsets in writeStartable(), and speechArchives makes it write the further archives. Call
// this before writing anything or taking dat().
void Kyra1Game::makeSpeechRelease() {
	Kyra::GameVariantFlags speech = KyraRig::flags();
	speech.speech = true;
	datFeatures = KyraRig::datFeatures(speech);
	datSuffix = ".CD";
	speechArchives = true;
	releaseFileName = "GEMCUT.PAK";
	releaseMd5 = "fac399fe62f98671e56a005c5e94e39f";
}

std::string Kyra1Game::releaseFileChecksum() const {
	return md5OfFirstMegabyte(releaseFile());
}

void Kyra1Game::writeStartable(const TempDir &dir) const {
	KyraDatWriter d = dat();
	const byte endOfSequence = Seq::endOfScript(datSuffix == ".CD");
	for (const char *seq : { "WESTWOOD-LOGO.SEQ", "KYRANDIA-LOGO.SEQ", "FOREST.SEQ", "MALCOLM-TREE.SEQ", "KALLAK-WRITING.SEQ",
	                         "KALLAK-MALCOLM.SEQ" })
		d.raw(seq + datSuffix, { endOfSequence });
	// Every room except 6 is named FOREST1 and so shares one set of files. The room table needs at
	// least seven rows here.
	std::vector<std::string> roomNames(rooms.size(), "FOREST1");
	roomNames[6] = "FOREST2";
	d.strings("ROOM-FILENAMES.TXT" + datSuffix, roomNames);
	dir.writeFile("KYRA.DAT", d.bytes());
	dir.writeFile(releaseFileName, releaseFile());

	EmcAssembler startup;
	startup.function(0);
	for (const PlacedItem &placed : firstRoomItems)
		startup.callGame(71, { placed.item, placed.x, placed.y, 5 });
	startup.ret();
	EmcAssembler npc;
	npc.function(0).ret();
	EmcAssembler room;
	// Flag 200 is set before the spoken line, so Kyra1Run::inFirstRoom() does not tell that the
	// line is over; flag 204 follows the speech call.
	room.function(0).callGame(5, { 200 });
	std::vector<std::string> roomText;
	if (firstRoomSpeech.voice != -1) {
		roomText.push_back(firstRoomSpeech.text);
		room.callGame(1, { firstRoomSpeech.voice, 0, 0, firstRoomSpeech.duration }).callGame(5, { 204 });
	}
	room.ret();
	room.function(2).ret();
	room.function(3).ret();
	room.function(5).ret();
	room.function(6).callGame(5, { 203 }).ret();
	if (clickWalksEast)
		room.function(1).callGame(11, { 315, 60, 0, 1 }).callGame(5, { 202 }).ret();
	EmcAssembler secondRoom;
	secondRoom.function(0).callGame(5, { 201 }).ret();
	secondRoom.function(2).ret();
	secondRoom.function(3).ret();
	secondRoom.function(5).ret();

	// The entries run north, east, south, west. Each room changes its own copy below, so the first
	// room's sprites and animations stay out of the second.
	RoomDatWriter roomDat;
	roomDat.entries[0] = { 160, 60 };
	roomDat.entries[1] = { 304, 60 };
	roomDat.entries[2] = { 160, 120 };
	roomDat.entries[3] = { 16, 60 };
	CpsWriter mask;
	mask.coding = CpsWriter::kPlain;
	// The start-up palette is the one the main screen's picture carries:
	// a reloaded room rebuilds the screen from MAIN15.CPS.
	PakWriter pak = picturesPak();
	pak.add("PALETTE.COL", mainPalette);
	pak.add("_STARTUP.EMC", script(startup));
	pak.add("_NPC.EMC", script(npc));
	pak.add("FOREST1.EMC", script(room, roomText));
	RoomDatWriter firstRoomDat = roomDat;
	firstRoomDat.sprites = firstRoomSprites;
	firstRoomDat.anims = firstRoomAnims;
	pak.add("FOREST1.DAT", firstRoomDat.bytes());
	pak.add("FOREST1.MSC", mask.bytes(roomMask));
	pak.add("FOREST2.EMC", script(secondRoom));
	RoomDatWriter secondRoomDat = roomDat;
	for (int i = 0; i < 4; ++i)
		secondRoomDat.entries[i] = secondRoomEntries[i];
	pak.add("FOREST2.DAT", secondRoomDat.bytes());
	pak.add("FOREST2.MSC", mask.bytes(roomMask));
	pak.add("8FAT.FNT", FntWriter().bytes());
	CpsWriter story;
	if (!bigEndianArchives)
		story.palette = introPalette;
	pak.add("TEXT.CPS", story.bytes(picture("TOP.CPS")));
	// The writing hand: a shape collection with 16-bit offsets, or in the
	// speech and FM-Towns releases 32-bit ones and shapes with the two
	// leading bytes of their header.
	const bool altShapes = datSuffix == ".CD" || datSuffix == ".TNS";
	ByteWriter hand;
	if (altShapes)
		hand.le16(0);
	// One shape, 3 pixels wide and 1 high: ten header bytes and the pixels 4, 5, 6 give the stored
	// size 13. The two leading bytes are not counted in it, though they make the shape 15 bytes
	// long.
	hand.le16(2).u8(1).le16(3).u8(1).le16(13).le16(3).u8(4).u8(5).u8(6);
	ByteWriter writing;
	writing.le16(3);
	// The first shape follows a 2-byte count and three offsets: 2 + 3 * 2 = 8, or 2 + 3 * 4 = 14.
	// The hand has to be complete by now, since its length is the stride: the third shape lies at
	// 8 + 2 * 13 = 34, or at 14 + 2 * 15 = 44.
	const uint32 firstShape = altShapes ? 14 : 8;
	for (uint32 k = 0; k < 3; ++k) {
		const uint32 at = firstShape + k * (uint32)hand.bytes().size();
		if (altShapes)
			writing.le32(at);
		else
			writing.le16((uint16)at);
	}
	writing.raw(hand.bytes()).raw(hand.bytes()).raw(hand.bytes());
	std::vector<byte> writingPage = writing.bytes();
	writingPage.resize(64000, 0);
	CpsWriter plain;
	plain.coding = CpsWriter::kPlain;
	pak.add("WRITING.CPS", plain.bytes(writingPage));
	// The final room's bead: 20 plain shapes of 8 x 5, shape i in colour
	// 100 + i.
	ByteWriter bead;
	// The count and 20 two-byte offsets take 42 bytes. Each shape takes 50, ten of header and 8 *
	// 5 = 40 pixels, so shape 19 starts at 992.
	bead.le16(20);
	for (int i = 0; i < 20; ++i)
		bead.le16(42 + 50 * i);
	for (int i = 0; i < 20; ++i) {
		bead.le16(2).u8(5).le16(8).u8(5).le16(50).le16(40);
		bead.fill((byte)(100 + i), 40);
	}
	std::vector<byte> beadPage = bead.bytes();
	beadPage.resize(64000, 0);
	pak.add("BEAD.CPS", plain.bytes(beadPage));
	dir.writeFile("STARTUP.PAK", pak.bytes(bigEndianArchives));
	if (speechArchives) {
		// The list includes STARTUP.PAK, which was written just above with its real contents; a
		// one-byte placeholder must not take its place.
		for (const std::string &name : speechArchiveNames())
			if (name != "STARTUP.PAK")
				dir.writeFile(name, PakWriter().add(name + ".IN", { 1 }).bytes(bigEndianArchives));
		// The intro's voices, opened while it plays.
		dir.writeFile("INTRO.VRM", PakWriter().add("INTRO.VRM.IN", { 1 }).bytes(bigEndianArchives));
	}
}

const std::vector<std::string> &Kyra1Game::speechArchiveNames() {
	static const std::vector<std::string> names = { "ADL.PAK",    "CHAPTER1.VRM", "COL.PAK",     "FINALE.PAK",
	                                                "INTRO1.PAK", "INTRO2.PAK",   "INTRO3.PAK",  "INTRO4.PAK",
	                                                "MISC.PAK",   "SND.PAK",      "STARTUP.PAK", "XMI.PAK",
	                                                "CAVE.APK",   "DRAGON1.APK",  "DRAGON2.APK", "LAGOON.APK" };
	return names;
}
