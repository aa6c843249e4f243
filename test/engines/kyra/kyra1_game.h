#ifndef TEST_ENGINES_KYRA_KYRA1_GAME_H
#define TEST_ENGINES_KYRA_KYRA1_GAME_H

// The files of a first-game release as far as the engine reads them, made
// by the writers:
//
//   Kyra1Game game;                         // PC floppy, English
//   game.write(rig.game);                   // KYRA.DAT, STARTUP.PAK, ...
//   std::vector<byte> mouse = game.picture("MOUSE.CPS");  // its pixels
//
// Every picture is roomPicture(seed) with its own seed, so that each shape
// cut from it can be checked against the picture's pixels.

#include "common/types.h"

#include <map>
#include <string>
#include <vector>

#include "test/engines/kyra/kyra_dat_writer.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/room_dat_writer.h"
#include "test/support/temp_dir.h"

struct Kyra1Game {
	Kyra1Game();

	// The 115 records of the default shape table: record i cut from
	// character picture i % 2 at column (i % 10) * 3, row (i / 10) * 8 (in
	// 8-pixel columns), 3 columns wide and 24 lines high; unset records
	// have image index 0xFF.
	std::vector<KyraDatWriter::ShapeRow> defaultShapes;
	std::vector<std::string> characterImages;
	// Height of item i in _ITEM_HT.DAT.
	std::vector<byte> itemHeights;
	// The palette of MAIN15.CPS (an Amiga release wants two bytes a colour,
	// at most 256 colours).
	std::vector<byte> mainPalette;
	// The palette of the intro's pictures BOTTOM.CPS and TEXT.CPS, so that
	// the intro shows them; colour 0 is black. An Amiga release (big-endian
	// archives) takes its intro colours from INTRO.PAL: its pictures carry
	// none.
	std::vector<byte> introPalette;
	// The special palettes PALTABLE1.PAL ... PALTABLE33.PAL: palette
	// table entry i is member i + 1. Left empty, KYRA.DAT has none.
	std::vector<std::vector<byte>> paletteTable;
	uint32 datFeatures = 0x1 | 0x10;
	// The member suffix of the release (".CD" for the speech release).
	std::string datSuffix;
	// The Amiga release's archives keep their tables big-endian.
	bool bigEndianArchives = false;
	// The speech release opens every archive of its list at the start:
	// writeStartable writes those besides STARTUP.PAK, each holding one
	// entry "<name>.IN".
	bool speechArchives = false;
	static const std::vector<std::string> &speechArchiveNames();
	// The room table: 211 rooms (up to the final room 210), room i named by name index i, none with
	// an exit; firstRoomExits replaces room 5's exits.
	std::vector<KyraDatWriter::RoomRow> rooms;
	// Exits of room 5 (north, east, south, west); room 6 is "FOREST2",
	// whose function 0 sets game flag 201.
	uint16 firstRoomExits[4] = { 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF };
	// Transformation shape sets ("FLUTE.SHP", ...) that KYRA.DAT leaves out.
	std::vector<std::string> omittedShapeSets;
	// The player's text lists ("THEPOISON", ...) that KYRA.DAT leaves out.
	std::vector<std::string> omittedTextLists;
	// Entrances of room 6 (north, east, south, west), as its animation
	// file stores them.
	RoomDatWriter::Entry secondRoomEntries[4] = { { 160, 60 }, { 304, 60 }, { 160, 120 }, { 16, 60 } };
	// When set, room 5's click function walks the player to (315, 60),
	// then sets game flag 202.
	bool clickWalksEast = false;
	// Items the start-up script puts into room 5 at fixed places; room 5's
	// function 6 (after an item was taken) sets game flag 203.
	struct PlacedItem {
		int item, x, y;
	};
	std::vector<PlacedItem> firstRoomItems;
	// When voice is not -1, room 5's function 0 has the player say text
	// with that voice and duration, in the speech release's form of the
	// call, after it has set game flag 200; game flag 204 follows.
	struct Speech {
		int voice = -1;
		std::string text;
		int duration = 0;
	};
	Speech firstRoomSpeech;
	// The release's file the detector knows it by: the speech release's is
	// "GEMCUT.PAK".
	std::string releaseFileName = "GEMCUT.EMC";
	// The checksum of the real release the fixture stands in for.
	std::string releaseMd5 = releaseChecksum();
	// Item i is called "ITEM<i>"; the taken, dropped and no-drop texts.
	static std::string itemName(int item) { return "ITEM" + std::to_string(item); }
	// The sprites and animations of room 5's animation file.
	std::vector<RoomDatWriter::SpriteDef> firstRoomSprites;
	std::vector<RoomDatWriter::Anim> firstRoomAnims;
	// When set, every other column of the magic effects' pictures is
	// clear, so that what lies under an effect frame shows through it.
	bool seeThroughEffects = false;
	// The walk mask of both rooms: 0 walkable, bit 7 blocked.
	std::vector<byte> roomMask = std::vector<byte>(64000, 0);
	// The "music_driver" a run sets after the kit's default ("null"), and
	// loose files written beside the release's (music files, say).
	std::string musicDriver;
	std::map<std::string, std::vector<byte>> extraFiles;
	// Further settings a run makes ("native_mt32" "true", say).
	std::map<std::string, std::string> settings;

	// The menus' texts (entry n of GUISTRINGS and CONFIGSTRINGS); the first
	// row of the load list is "[ START A NEW GAME ]".
	static std::vector<std::string> guiStrings();
	static std::vector<std::string> configStrings();

	std::vector<byte> picture(const std::string &name) const;
	KyraDatWriter dat() const;
	void write(const TempDir &dir) const;

	// Everything the game reads from the start to its first room, room 5
	// "FOREST1": the intro's sequences (each only its end), the start-up
	// and character scripts, the room's picture, mask, animation file and
	// script, and the release file the detector knows it by. The room
	// script's function 0 sets game flag 200. The rooms' entrances: north
	// (160, 60), east (304, 60), south (160, 120), west (16, 60).
	void writeStartable(const TempDir &dir) const;
	static const char *releaseChecksum() { return "3c244298395520bb62b5edfe41688879"; }
	// The checksum of the release file that writeStartable writes.
	std::string releaseFileChecksum() const;
	// Makes this the English speech release, as the detector knows it.
	void makeSpeechRelease();

private:
	// Every picture of the release, and the item heights.
	PakWriter picturesPak() const;

	std::map<std::string, uint32> _pictureSeeds;
};

#endif
