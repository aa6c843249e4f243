/*
 * Writes game folders for runs of the whole program and names the release each one stands for.
 * Both writers put the game's files in place, look up a row of the engine's detection table and
 * pass it to nameFixtureRelease; the first game is matched by checksum, the demo by file name. The
 * demo's package is assembled in memory from generated pictures, movies and fonts, all fixed by
 * constant seeds.
 */
#include "test/engines/kyra/program_game.h"

#include "engines/kyra/detection.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/pak_writer.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/wsa_writer.h"
#include "test/programs/fixture_release.h"
#include "test/support/temp_dir.h"

#include <string.h>

namespace KyraFixture {

void writeProgramGame(const TempDir &dir) {
	Kyra1Game game;
	game.writeStartable(dir);
	int row = 0;
	// The row without a gameid ends the table, so it is tested before the checksum is compared.
	while (Kyra::detectionTable()[row].desc.gameid && strcmp(Kyra::detectionTable()[row].desc.files[0].md5, Kyra1Game::releaseChecksum()))
		row++;
	FixtureRelease::nameFixtureRelease(dir, "kyra", row);
}

namespace {

// A palette of eight ramps of 32 shades.
std::vector<byte> rampPalette() {
	std::vector<byte> pal(768);
	// The three weights 1, 2 and 3 rotate from ramp to ramp, and no component exceeds 62. Colour
	// 33, shade 1 of ramp 1, becomes 1, 2, 0.
	for (int c = 0; c < 256; ++c)
		for (int k = 0; k < 3; ++k)
			pal[c * 3 + k] = (byte)(((c % 32) * 2) * (((c / 32 + k) % 3) + 1) / 3);
	return pal;
}

// Frames of a detailed room, the block at the top left of frame f in
// colour + f.
std::vector<byte> movie(int width, int height, int frames, int colour, uint32 seed) {
	const std::vector<byte> room = roomPicture(seed);
	WsaWriter wsa(width, height);
	wsa.version = 2;
	wsa.palette = rampPalette();
	for (int f = 0; f < frames; ++f) {
		std::vector<byte> frame(width * height);
		// The room has rows of 320 pixels, so a movie may be at most 320 x 200. Only the 8 x 8
		// block changes from frame to frame.
		for (int y = 0; y < height; ++y)
			for (int x = 0; x < width; ++x)
				frame[y * width + x] = x < 8 && y < 8 ? (byte)(colour + f) : room[y * 320 + x];
		wsa.frames.push_back(frame);
	}
	return wsa.bytes();
}

// The release row of a file the detector knows a release by.
int detectionRow(const char *file) {
	// Compares the first file of each row only, and returns the first match.
	int row = 0;
	while (Kyra::detectionTable()[row].desc.gameid && strcmp(Kyra::detectionTable()[row].desc.files[0].fileName, file))
		row++;
	return row;
}

} // End of anonymous namespace

std::vector<byte> demo2GeneralPak() {
	CpsWriter cps;
	cps.palette = rampPalette();
	PakWriter pak;
	const char *const pictures[] = { "virgin.cps", "over.cps", "library.cps", "hand.cps" };
	for (int i = 0; i < 4; ++i)
		pak.add(pictures[i], cps.bytes(roomPicture(40 + i)));
	pak.add("westwood.wsa", movie(320, 200, 20, 100, 50)).add("title.wsa", movie(320, 200, 20, 130, 51));
	const char *const scenes[] = { "over1.wsa", "over2.wsa", "forest.wsa", "dragon.wsa", "library.wsa", "darm.wsa", "marco.wsa",
		                           "hand1a.wsa", "hand1b.wsa", "hand1c.wsa", "hand2.wsa", "hand3.wsa", "hand4.wsa" };
	// These scenes share one seed and differ in name alone; their block runs through colours 160
	// to 173.
	for (const char *scene : scenes)
		pak.add(scene, movie(16, 8, 14, 160, 52));
	pak.add("8FAT.FNT", FntWriter().bytes()).add("GOLDFONT.FNT", FntWriter().bytes());
	return pak.bytes();
}

void writeDemo2ProgramGame(const TempDir &dir) {
	dir.writeFile("GENERAL.PAK", demo2GeneralPak());
	FixtureRelease::nameFixtureRelease(dir, "kyra", detectionRow("GENERAL.PAK"));
}

} // End of namespace KyraFixture
