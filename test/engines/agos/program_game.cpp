/*
 * Draws a small room in code and writes it out as a game folder for three AGOS games. Each pixel
 * starts as sky or ground, then the house and the tree may replace the colour they are handed. The
 * three writers give this picture to their game's own bitmap and palette form, and a room script
 * in the zone sets the palette and draws the bitmap. Start subroutine 101 asks for the picture by
 * number, so the number in zone.images and the one in the start script must agree. Naming the
 * folder's release comes last, after its files are written.
 */
#include "test/engines/agos/program_game.h"

#include "engines/agos/detection.h"
#include "test/engines/agos/database_writer.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/engines/agos/vga_writer.h"
#include "test/programs/fixture_release.h"
#include "test/support/temp_dir.h"

namespace AGOSFixture {

namespace {

enum { kRoomWidth = 224, kRoomHeight = 127 };
enum { opPicture = 224, opLaterPicture = 96, opMouseOn = 180 };
enum { vcDraw = 10, vcSetPalette = 23 };
// Palette 0 of the zone with all 16 colours (1000 and up: no panel colours).
const unsigned kFullPalette = 1000;

enum Colour {
	kBlack, kSkyDark, kSkyLight, kHillDark, kHillLight, kPath, kWall, kRoof, kWindow, kDoor, kTrunk, kLeafDark,
	kLeafLight, kCloud, kStone, kOutline
};

// The 4x4 ordered dither, 0 to 15.
int dither(int x, int y) {
	// Holds each of 0 to 15 once, so a test "dither < n" picks n of every 16 pixels, spread
	// evenly.
	static const int kBayer[4][4] = { { 0, 8, 2, 10 }, { 12, 4, 14, 6 }, { 3, 11, 1, 9 }, { 15, 7, 13, 5 } };
	return kBayer[y & 3][x & 3];
}

uint8_t skyAt(int x, int y) {
	// A cloud, and the sky lighter towards the horizon.
	const int cx = x - 60, cy = y - 22;
	// The limit runs from 220 to 280 with the column, which makes the cloud's edge ragged.
	if (cx * cx / 6 + cy * cy * 2 < 220 + (x * 37 % 11) * 6)
		return kCloud;
	// At y = 0 the level is 0 and no pixel is light, at 35 it is 8 and half are, from 70 on all
	// are.
	return (uint8_t)(dither(x, y) < y * 16 / 70 ? kSkyLight : kSkyDark);
}

uint8_t groundAt(int x, int y, int horizon) {
	// A winding path to the door, stones on the hill, shading by depth.
	const int pathCentre = 150 + (y - 90) * (y - 90) / 40 - (127 - y) / 3;
	// The half width grows with depth, from 4 pixels at y = 93 to 15 at y = 126.
	if (y > 92 && x > pathCentre - (y - 80) / 3 && x < pathCentre + (y - 80) / 3)
		return (uint8_t)(((x * 13 + y * 7) % 17) ? kPath : kStone);
	// Tested after the path, so these scattered stones appear on the hill alone.
	if ((x * 31 + y * 17) % 97 == 0)
		return kStone;
	// Expects y at or below the horizon: all light there, half dark 20 rows down, all dark from 40
	// rows down.
	return (uint8_t)(dither(x, y) < (y - horizon) * 16 / 40 ? kHillDark : kHillLight);
}

uint8_t houseAt(int x, int y, uint8_t behind) {
	const int left = 130, right = 190, eaves = 62, floor = 98;
	// The roof: a triangle over the walls, outlined.
	const int roofHalf = (y - 36) * 38 / 26;
	const int mid = (left + right) / 2;
	// The roof widens from a point at y = 36 to 36 pixels each side of x = 160 at y = 61, so it
	// overhangs the walls, which start at x = 130.
	if (y >= 36 && y < eaves && x >= mid - roofHalf && x <= mid + roofHalf)
		return (uint8_t)((x == mid - roofHalf || x == mid + roofHalf || y == eaves - 1) ? kOutline
		                 : ((x + y) % 6 == 0 ? kStone : kRoof));
	if (y < eaves || y >= floor || x < left || x >= right)
		return behind;
	if (x == left || x == right - 1 || y == floor - 1)
		return kOutline;
	// Two lit windows with crossbars, and the door.
	for (int wx : { 138, 170 }) {
		if (x >= wx && x < wx + 12 && y >= 68 && y < 80)
			return (uint8_t)((x == wx + 6 || y == 74) ? kOutline : kWindow);
	}
	// The windows end above row 80 and the outline has taken row 97, so the door fills rows 80 to
	// 96; the pixel at 160, 90 is its knob.
	if (x >= 154 && x < 166 && y >= 80)
		return (uint8_t)((x == 160 && y == 90) ? kWindow : kDoor);
	// Joints lie every 6 rows, and each course shifts its upright joints by 5 of 10 pixels: x =
	// 140 in the first course, 145 in the second.
	return (uint8_t)(((y - eaves) % 6 == 0 || (x + ((y - eaves) / 6) * 5) % 10 == 0) ? kStone : kWall);
}

uint8_t treeAt(int x, int y, uint8_t behind) {
	const int dx = x - 50, dy = y - 52;
	// The crown reaches 23 pixels sideways and 16 up and down. It is tested before the trunk, so
	// leaves cover the trunk's top rows.
	if (dx * dx + dy * dy * 2 < 24 * 24)
		return (uint8_t)(((x * 7 + y * 5) % 9 < 4) ? kLeafLight : kLeafDark);
	if (x >= 46 && x < 54 && y >= 60 && y < 104)
		return (uint8_t)((x == 46 || x == 53) ? kOutline : kTrunk);
	return behind;
}

} // End of anonymous namespace

std::vector<uint8_t> programRoomPixels() {
	std::vector<uint8_t> pixels(kRoomWidth * kRoomHeight);
	for (int y = 0; y < kRoomHeight; y++) {
		for (int x = 0; x < kRoomWidth; x++) {
			// Rolling hills meet the sky.
			const int horizon = 70 + (x * 3 % 40 < 20 ? x * 3 % 40 : 40 - x * 3 % 40) / 2 - x / 16;
			// At x = 10 the wave gives 30, folded back to 10 and halved to 5, so the horizon is 75
			// and rows 0 to 74 are sky.
			uint8_t c = y < horizon ? skyAt(x, y) : groundAt(x, y, horizon);
			c = houseAt(x, y, c);
			c = treeAt(x, y, c);
			pixels[y * kRoomWidth + x] = c;
		}
	}
	return pixels;
}

// The entries stand in the order of Colour, since a pixel's value is its index here: kSkyDark is 1
// and so 0x237.
std::vector<uint16_t> programRoomPalette() {
	return { 0x000, 0x237, 0x467, 0x241, 0x362, 0x653, 0x654, 0x522, 0x771, 0x321, 0x421, 0x030, 0x152, 0x777,
		     0x444, 0x111 };
}

void writeProgramGame(const TempDir &dir) {
	Elvira1Files game;
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeElvira1;
	zone.palettes = { programRoomPalette() };
	// The width is counted in units of 16 pixels, here 14, so kRoomWidth must stay a multiple of
	// 16.
	zone.bitmaps = { VgaBitmap::fromPixels(programRoomPixels(), kRoomWidth / 16, kRoomHeight, true) };
	VgaScript room(AGOS::kGameTypeElvira1);
	room.op(vcSetPalette).word(kFullPalette).op(vcDraw).word(1).word(0).word(0).word(0).end();
	zone.images = { { 101, 0, room.bytes() } };
	game.extraFiles["011.VGA"] = scriptsFile(zone);
	game.extraFiles["012.VGA"] = imagesFile(zone);
	// The room in the room window (mode 4).
	game.database.subroutines = { { 101, { Line(Script(AGOS::kGameTypeElvira1).op(opPicture).word(101).word(4).end()) } } };
	// The assignment above replaces the whole subroutine list, so anything added to the list has
	// to come after it.
	showPointerAtStart(game);

	const AGOS::AGOSGameDescription *row = elvira1Row();
	std::map<std::string, std::vector<uint8_t>> files = game.files();
	// The row's files that the game does not read get contents of their own.
	for (int f = 0; row->desc.files[f].fileName; f++) {
		// Files the game made keep their bytes. The filler differs in length and value from file
		// to file: the row's third file gets 102 bytes of 3.
		if (!files.count(row->desc.files[f].fileName))
			files[row->desc.files[f].fileName] = std::vector<uint8_t>(100 + f, (uint8_t)(f + 1));
	}
	for (const auto &file : files)
		dir.writeFile(file.first, file.second);
	// The release is passed as its index in the table, so row must point into releaseTable() and
	// not to a copy.
	FixtureRelease::nameFixtureRelease(dir, "agos", (int)(row - AGOS::releaseTable()));
}

namespace {

// The room's palette as RGB triples of 0 to 63, colours from entry first on.
std::vector<uint8_t> rgbPalette(unsigned entries, unsigned first) {
	std::vector<uint8_t> rgb(entries * 3, 0);
	const std::vector<uint16_t> palette = programRoomPalette();
	// Entries before first and after the 16 colours stay black; colours that would pass the end
	// are dropped.
	for (unsigned i = 0; i < palette.size() && first + i < entries; i++) {
		// Shifts of 8, 4 and 0 take red, green and blue. The room's channels go no higher than 7,
		// and 7 * 9 is the limit of 63: 0x237 becomes 18, 27, 63.
		for (unsigned c = 0; c < 3; c++)
			rgb[(first + i) * 3 + c] = (uint8_t)(((palette[i] >> (8 - 4 * c)) & 0xF) * 9);
	}
	return rgb;
}

// The row's files, the room in zone 2, and the release named for the
// fixture programs.
void writeLaterProgramGame(const TempDir &dir, ReleaseFiles &game, const VgaZoneFiles &zone, const char *scripts,
	const char *images) {
	// Both zone files must be in extraFiles before game.files() collects what is written.
	game.extraFiles[scripts] = scriptsFile(zone);
	game.extraFiles[images] = imagesFile(zone);
	for (const auto &file : game.files())
		dir.writeFile(file.first, file.second);
	FixtureRelease::nameFixtureRelease(dir, "agos", (int)(game.row - AGOS::releaseTable()));
}

} // End of anonymous namespace

void writeSimon1ProgramGame(const TempDir &dir) {
	// Hides the outer vcSetPalette, whose 23 is Elvira 1's number for it.
	enum { vcSetPalette = 22, vcSetWindow = 31 };
	ReleaseFiles game(simon1Row());
	game.database.strings = { "" };
	game.database.item(2);
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypeSimon1;
	// Palette 1 of the drawing: the colours of slot 0's 32, from 16 on.
	zone.rgbPalettes = rgbPalette(32, 16);
	zone.bitmaps = { VgaBitmap::fromPixels(programRoomPixels(), kRoomWidth / 16, kRoomHeight, true) };
	VgaScript room(AGOS::kGameTypeSimon1);
	room.op(vcSetPalette).word(0).word(0).op(vcSetWindow).word(4);
	room.op(vcDraw).word(1).word(1).word(6).word(3).word(0).end();
	zone.images = { { 201, 0, room.bytes() } };
	Script start(AGOS::kGameTypeSimon1);
	// The window is a byte here, where Elvira 1's opPicture takes a word, and the script shows the
	// pointer itself.
	start.op(opLaterPicture).word(201).byteArg(4).op(opMouseOn);
	game.database.subroutines = { { 101, { Line(start.end()) } } };
	writeLaterProgramGame(dir, game, zone, "0021.VGA", "0022.VGA");
}

void writeDimpProgramGame(const TempDir &dir) {
	enum { vcSetPalette = 22 };
	ReleaseFiles game(releaseRow(AGOS::kGameIdDimp));
	game.database.strings = { "" };
	game.database.item(2);
	VgaZoneFiles zone;
	zone.gameType = AGOS::kGameTypePuzzlePack;
	// The pixels index the palette directly, so the colours start at entry 0 and entries 16 to 255
	// stay black.
	zone.rgbPalettes = rgbPalette(256, 0);
	// One byte a pixel, with the width in pixels rather than in units of 16.
	zone.bitmaps = { VgaBitmap::fromBytes(programRoomPixels(), kRoomWidth, kRoomHeight, true) };
	VgaScript room(AGOS::kGameTypePuzzlePack);
	// 136 is both (496 - 224) / 2 and (400 - 127) / 2 rounded down, which centres the room on the
	// game's screen.
	room.op(vcSetPalette).word(0).word(0).op(vcDraw).word(1).byteArg(0).byteArg(0).word(136).word(136).byteArg(0).end();
	zone.images = { { 201, 0, room.bytes() } };
	Script start(AGOS::kGameTypePuzzlePack);
	start.op(opLaterPicture).word(201).byteArg(0).op(opMouseOn);
	game.database.subroutines = { { 101, { Line(start.end()) } } };
	writeLaterProgramGame(dir, game, zone, "0021.VGA", "0022.VGA");
}

} // namespace AGOSFixture
