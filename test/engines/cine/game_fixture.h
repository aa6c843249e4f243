#ifndef TEST_ENGINES_CINE_GAME_FIXTURE_H
#define TEST_ENGINES_CINE_GAME_FIXTURE_H

// The little Future Wars game of the tests, benchmarks and fuzz harnesses:
//
//   TempGameDir dir("cine");
//   const std::string md5 = CineFixture::writeFixtureGame(dir);
//   Cine::setTestDetectionRow(md5.c_str(), Cine::GType_FW, Common::EN_ANY, Common::kPlatformPC, 0);
//
// Its files: "part01" (the part bundle, which the detector hashes, with
// the room's background, collision page, hero animation, objects,
// relations and messages), "PART01.PAL", the font and "AUTO00.PRC". Its
// script 1 loads the room, puts the door and the key on screen, fades the
// palette in, shows the welcome message, allows player input and then
// counts the frames in globalVars[kFrameCounterVar].
//
// The room: examining the door rings the bell (an effect that stops the
// music) and shows message kMessageDoor; taking the key carries it
// (location -2) and shows kMessageKey. The boot starts the music "THEME":
// on DOS a soundfx module of "BASESON.SND" on the AdLib, elsewhere a loose
// SoundFx module on Paula.

#include "common/types.h"

#include <string>
#include <vector>

class TempDir;

namespace CineFixture {

enum {
	kFrameCounterVar = 100,
	kDoorObject = 0,
	kKeyObject = 1,
	kDoorX = 100, kDoorY = 100,
	kKeyX = 200, kKeyY = 120,
	kSpriteWidth = 32, kSpriteHeight = 20,
	kSpriteColor = 12,
	kBellSlot = 1,
	kMessageWelcome = 0,
	kMessageDoor = 1,
	kMessageKey = 2,
	kWelcomeX = 10, kWelcomeY = 10, kWelcomeWidth = 200, kWelcomeColor = 3
};

// The room's background pixel at (x, y), before the 4-bit masking.
byte fixtureBackgroundPixel(int x, int y);
// Its 16 colours, 0x0RGB.
extern const uint16 kFixturePalette[16];

// Writes the game; the MD5 of the first 5000 bytes of "part01".
std::string writeFixtureGame(const TempDir &dir);

} // End of namespace CineFixture

#endif
