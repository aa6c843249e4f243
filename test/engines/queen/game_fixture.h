#ifndef TEST_ENGINES_QUEEN_GAME_FIXTURE_H
#define TEST_ENGINES_QUEEN_GAME_FIXTURE_H

// A small but whole game for the Queen engine, played by the kit's game
// driver on one headless system:
//
//   game.writeRebuilt("CEM10", gameEntries("CEM10", 0), 0);  // queen.1c
//   GameDriver driver(gameSystem());
//   auto *e = static_cast<Queen::QueenEngine *>(driver.start(Queen::registerPlugin, game.path()));
//   driver.setQuitAction([e] { e->quitGame(); });
//   driver.setIdleCheck([e] { return gameLooksIdle(e); });
//   driver.play({ driver.whenIdle([&] { driver.click(10, 170); }), ... });
//
// The world, room 1 ("ROOM1"): the door (object 1, closed, zone
// (200,40)-(240,95), opened from (220,110)); the way out (object 2, zone
// (302,60)-(319,140), walked to at (300,120)), which leads to the lamp in
// room 2; the guard (object 3, a person on bob 1 standing at (180,130),
// zone (170,60)-(190,99), talked to from (150,120)). Joe walks in area 1,
// the strip (0,0)-(100,140), and area 2, (100,100)-(300,140), which meet at
// x = 100; the game starts with him at (0,0). Room 2 ("ROOM2"): the lamp
// (object 4, zone (50,50)-(70,70)) and one area over the whole room; who
// arrives at the lamp comes in at (10,120) and walks to (60,120).
//
// Opening the door sets game state 5 to 1, plays song 1 and makes Joe say
// description 3 ("The door creaks open") with the voice JOE00431.SB, which
// holds what the rebuilt header's compression byte says. Talking to the
// guard sets game state 6 to 1 and runs his dialogue GUARD.DOG. Picking up
// the lamp takes it out of the room and puts item 2 (frame 2 of
// OBJECTS.BBK) first in the inventory. Joe carries item 1, the key.
//
// Joe's reply 15, his goodbye when a conversation is quit, has its voice
// JOE00151.SB.

#include "test/engines/queen/game_world.h"
#include "test/support/sound_fixtures.h"

#include <vector>

namespace QueenGame {

// The voice entry for a compression byte: raw samples, MP3 or Ogg Vorbis.
inline std::vector<byte> doorVoice(byte compression) {
	switch (compression) {
	case 1:
		return readSoundFixture(SOUND_FIXTURE_MP3);
	case 2:
		return readSoundFixture(SOUND_FIXTURE_OGG);
	default:
		return sbVoice(1.0);
	}
}

// guardBob: the bob the guard stands on (the game's people stand on bobs 1
// to 3; what shows a talking head on bob 2 must leave a guard there alone).
inline std::vector<Entry> gameEntries(const char *version, byte compression, uint16 guardBob = 1) {
	return {
		{ "QUEEN.JAS", jasFile(version, nullptr, guardBob) },
		{ "QUEEN2.JAS", textFile() },
		{ "ROOM1.PCX", pcx(320, 150, room1Pixel) },
		{ "ROOM2.PCX", pcx(320, 150, room2Pixel) },
		{ "ROOM1.BBK", bank(0, 0, 0, 0) },
		{ "ROOM2.BBK", bank(0, 0, 0, 0) },
		{ "PANEL.PCX", pcx(320, 40, panelPixel) },
		{ "CONTROL.BBK", bank(4, 6, 6, 240) },
		{ "OBJECTS.BBK", bank(2, 32, 32, 220) },
		{ "JOE_A.BBK", bank(30, 8, 24, 100) },
		{ "JOE_B.BBK", bank(40, 8, 24, 160) },
		{ "JOE00431.SB", doorVoice(compression) },
		{ "JOE00151.SB", sbVoice(1.0) },  // Joe's goodbye when a talk is quit
		{ "AQ.RL", musicFile(40) },
		{ "GUARD.DOG", guardDialogue() },
		{ "GUARD.BBK", bank(20, 10, 30, 200) },
		{ "JOURNAL.PCX", pcx(320, 200, room2Pixel) },
		{ "JOURNAL.BBK", bank(20, 2, 2, 0) },
	};
}

} // namespace QueenGame

#endif
