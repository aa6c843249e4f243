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

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/queen/command.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "sound/mixer.h"
#include "test/engines/queen/fixture.h"
#include "test/engines/queen/picture_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/sound_fixtures.h"
#include "test/support/test_system.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace QueenGame {

using QueenFixture::Entry;

const size_t kJasVersionOffset = 74884;
const int kSlotDoorOpened = 5;
const int kDoorSong = 1;
const int kSlotGuardTalked = 6;
const int kSlotGuardAsked = 8;
const char *const kDoorSays = "The door creaks open";

// Room pictures: room 1 a pattern of 8x8 squares, room 2 stripes.
inline byte room1Pixel(int x, int y) {
	return QueenPictures::roomPixel(x, y);
}
inline byte room2Pixel(int x, int y) {
	return (byte)(y / 5 % 20 + 60);
}
// The panel picture (rows 10 to 49 of the panel).
inline byte panelPixel(int x, int y) {
	return (byte)(150 + (x / 16 + y / 4) % 8);
}

inline std::vector<byte> pcx(int width, int height, byte (*pixel)(int, int)) {
	return QueenPictures::pcxPicture(width, height, pixel, 1);
}

// A PC bank: frames of w x h, every pixel of frame k in colour base + k,
// the hot spot at the bottom centre.
inline std::vector<byte> bank(int frames, int w, int h, int base) {
	return QueenPictures::colourBank(frames, base, w, h);
}

// QUEEN.JAS: the tables in the order the logic reads them, the version id
// right behind the last table, where the data file check also finds it.
inline std::vector<byte> jasFile(const char *version, uint16 guardBob = 1) {
	ByteWriter w;
	w.fill(0, 20);
	w.be16(2).be16(5).be16(4).be16(6);  // rooms, names, objects, descriptions
	// objects: name, x, y, description, entry object, room, state, image
	// the closed door; with the guard on bob 2, a person on bob 1 stands in
	// the doorway instead
	w.be16(1).be16(220).be16(110).be16(1).be16(0).be16(1).be16(0x0100).be16(guardBob == 2 ? (uint16)-4 : 0);
	w.be16(4).be16(300).be16(120).be16(4).be16(4).be16(1).be16(0).be16(0);       // the way to room 2
	// the guard: a person (image -4) who talks (bit 9), "talk to" by default
	w.be16(5).be16(150).be16(120).be16(6).be16(0).be16(1).be16(0x0290).be16((uint16)-4);
	w.be16(2).be16(60).be16(120).be16(2).be16(0).be16(2).be16(1).be16(0);  // the lamp, picked up with grab pose 1
	w.be16(0).be16(3).be16(4);  // room r owns objects roomData(r) + 1 ...
	w.be16(0).be16(0);          // room sounds
	w.be16(2);                  // items: name, description, state, frame, effect description
	w.be16(3).be16(2).be16(0).be16(1).be16(0);
	w.be16(0xFFFE).be16(2).be16(0).be16(2).be16(0);
	w.be16(0);  // graphics
	// areas: object slots and areas of each room, then the object boxes
	w.be16(3).be16(2);
	w.be16(1).be16(0).be16(0).be16(100).be16(140).be16(100).be16(100).be16(0);
	w.be16(2).be16(100).be16(100).be16(300).be16(140).be16(100).be16(100).be16(0);
	w.be16(1).be16(1);
	w.be16(0).be16(0).be16(0).be16(319).be16(149).be16(100).be16(100).be16(0);
	w.be16(200).be16(40).be16(240).be16(95);
	w.be16(302).be16(60).be16(319).be16(140);
	w.be16(170).be16(60).be16(190).be16(99);
	w.be16(50).be16(50).be16(70).be16(70);
	// walk-offs: who arrives at the lamp comes in from (10, 120)
	w.be16(1).be16(4).be16(10).be16(120);
	w.be16(0);  // object descriptions
	// commands: verb, subjects, song, set areas/objects/items/conditions,
	// new image, special action; "open door" and "talk to guard" test and
	// set conditions
	w.be16(3);
	w.be16(1).be16(1).be16(0).be16(kDoorSong).be16(0).be16(0).be16(0).be16(1).be16(0).be16(0);
	w.be16(8).be16(3).be16(0).be16(0).be16(0).be16(0).be16(0).be16(1).be16(0).be16(0);
	// "pick up lamp" changes objects and items
	w.be16(7).be16(4).be16(0).be16(0).be16(0).be16(1).be16(1).be16(0).be16(0).be16(0);
	w.be16(0).fill(0, 6);                                // area changes: none, one stored record
	w.be16(1).be16(3).be16(4).be16((uint16)-1);          // object changes: command 3 takes the lamp away
	w.be16(1).be16(3).be16(2).be16(0);                   // item changes: command 3 gives item 2
	// conditions: command 1 sets slot 5 to 1 and says description 3, whose
	// text is Joe's line; command 2 "says" description 5, a dialogue file
	w.be16(2);
	w.be16(1).be16((uint16)-kSlotDoorOpened).be16(1).be16(3);
	w.be16(2).be16((uint16)-kSlotGuardTalked).be16(1).be16(5);
	w.be16(1);  // entry object: the door, so the game starts in room 1
	// Furniture of no room (and, for the last two bytes, a second unused
	// room animation) fills the file up to the version id.
	const uint16 actors = guardBob == 2 ? 2 : 1;
	size_t left = kJasVersionOffset - w.size() - 2 - 8 - 24 * actors - 2;
	const unsigned animations = left % 4 ? 0 : 2;
	left -= animations ? 12 : 6;
	w.be16((unsigned)(left / 4));
	for (size_t i = 0; i < left / 4; ++i)
		w.be16(0).be16(0);
	// one actor: the guard in room 1, on bob guardBob, name text 1, shown
	// while game state 0 is 0, colour 5, standing frame 1, at (180, 130), no
	// animation, bank slot 11 from file text 1
	w.be16(actors).be16(0).be16(1).be16(1);  // actors, their animations, names and files
	if (guardBob == 2)  // the one in the doorway, bob 1, at (220, 95)
		w.be16(1).be16(1).be16(1).be16(0).be16(0).be16(5).be16(1).be16(220).be16(95).be16(0).be16(11).be16(1);
	w.be16(1).be16(guardBob).be16(1).be16(0).be16(0).be16(5).be16(1).be16(180).be16(130).be16(0).be16(11).be16(1);
	w.be16(animations).fill(0, animations ? 12 : 6);
	EXPECT_EQ(kJasVersionOffset, w.size());
	w.text(version, 6);
	return w.bytes();
}

inline std::vector<byte> textFile() {
	std::string t = "A plain wooden door\r\nA small brass key\r\n";
	t += std::string(kDoorSays) + "\r\nThe way out\r\nGUARD.DOG\r\nA bored guard\r\n";
	t += "Door\r\nLamp\r\nKey\r\nExit\r\nGuard\r\nROOM1\r\nROOM2\r\n";
	const char *verbs[12] = { "Open", "Close", "Move", "", "Give", "Use", "Pick up", "Talk to", "Look at", "Walk to", "with", "to" };
	for (int i = 0; i < 12; ++i)
		t += std::string(verbs[i]) + "\r\n";
	for (int i = 1; i <= 40; ++i)
		t += "Response " + std::to_string(i) + "\r\n";
	t += "GUARD\r\nGUARD.BBK";  // the actor's name and bank file
	return std::vector<byte>(t.begin(), t.end());
}

// A raw voice: the 110-byte header of version 104, then seconds of an
// unsigned 8-bit square wave at 11025 Hz.
inline std::vector<byte> sbVoice(double seconds) {
	ByteWriter w;
	w.le16(0).le16(104);
	w.fill(0, 106);
	const int samples = (int)(seconds * 11025);
	for (int i = 0; i < samples; ++i)
		w.u8((i / 25) % 2 ? 0xE0 : 0x20);
	return w.bytes();
}

// A one-track MIDI file: one note of the song's own pitch for a quarter.
inline std::vector<byte> smfSong(int song) {
	ByteWriter t;
	t.u8(0).u8(0xC0).u8(5);
	t.u8(0).u8(0xB0).u8(7).u8(100);
	t.u8(0).u8(0x90).u8(20 + song).u8(100);
	t.u8(96).u8(0x80).u8(20 + song).u8(0);
	t.u8(0).u8(0xFF).u8(0x2F).u8(0);
	ByteWriter w;
	w.tag("MThd").be32(6).be16(0).be16(1).be16(96);
	w.tag("MTrk").be32((uint32)t.size()).raw(t.bytes());
	return w.bytes();
}

// The music file: the song count, each song's offset as a low and a high
// word (offset = low | high << 4), then the songs.
inline std::vector<byte> musicFile(int songs) {
	std::vector<std::vector<byte>> data;
	for (int i = 0; i < songs; ++i)
		data.push_back(smfSong(i));
	ByteWriter w;
	w.le16((unsigned)songs);
	uint32 offset = 2 + 4 * (uint32)songs;
	for (const std::vector<byte> &s : data) {
		w.le16(offset & 0x0F).le16(offset >> 4);
		offset += (uint32)s.size();
	}
	for (const std::vector<byte> &s : data)
		w.raw(s);
	return w.bytes();
}

// The guard's dialogue (a .DOG file with its 20-byte header): Joe opens
// with "Hi", the guard answers "Hello there"; the options are "Ask" (on to
// level 2, setting game state 8 to 1, where the guard says "About that"
// and Joe's only answer is "Thanks") and "Leave" (the guard says
// "Goodbye").
inline std::vector<byte> guardDialogue() {
	struct Line {
		int16 id;
		std::string text;
	};
	auto lines = [](ByteWriter &w, const std::vector<Line> &list) {
		for (const Line &l : list) {
			w.be16(0).be16((uint16)l.id).u8((unsigned)l.text.size()).raw(l.text.data(), l.text.size());
			while (w.size() % 4)
				w.u8(0);
		}
	};
	// node: head, value, game-state index, game-state value
	const int16 tree[2][3][4] = {
		{ { 1, 0, 0, 0 }, { 10, 20, kSlotGuardAsked, 1 }, { 11, -1, 0, 0 } },
		{ { 10, 0, 0, 0 }, { 13, -1, 0, 0 }, { 0, 0, 0, 0 } },
	};
	ByteWriter w;
	w.fill(0, 20);
	const size_t base = w.size();
	w.be16(2).be16(3).be16(7);  // levels, conversation slot, voice key
	w.be16(4).be16(3);          // Joe's lines, the guard's lines
	w.fill(0, 12);              // no item rules
	const size_t offsets = w.size();
	w.fill(0, 10);
	for (int level = 0; level < 2; ++level)
		for (int n = 0; n < 6; ++n) {
			const int16 *node = n < 3 ? tree[level][n] : tree[1][2];
			w.be16(0).be16((uint16)node[0]).be16(0).be16((uint16)node[1]);
			w.be16(0).be16((uint16)node[2]).be16(0).be16((uint16)node[3]);
		}
	lines(w, { { 0, "Hi" }, { 10, "Ask" }, { 11, "Leave" }, { 13, "Thanks" } });
	const size_t personAt = w.size() - base;
	lines(w, { { 1, "Hello there" }, { 10, "About that" }, { 11, "Goodbye" } });
	const size_t secondAt = w.size() - base;
	w.u8(10).tag("Back again").u8(0).u8(8).tag("Me again").u8(0);
	const size_t cutAt = w.size() - base;
	w.be16(0).be16(1).u8(0).fill(0, 2);  // no cutaway afterwards
	std::vector<byte> &b = w.bytes();
	const uint16 values[3] = { (uint16)personAt, (uint16)cutAt, (uint16)secondAt };
	for (int i = 0; i < 3; ++i) {
		b[offsets + i * 2] = values[i] >> 8;
		b[offsets + i * 2 + 1] = values[i] & 0xFF;
	}
	return b;
}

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
		{ "QUEEN.JAS", jasFile(version, guardBob) },
		{ "QUEEN2.JAS", textFile() },
		{ "ROOM1.PCX", pcx(320, 150, room1Pixel) },
		{ "ROOM2.PCX", pcx(320, 150, room2Pixel) },
		{ "ROOM1.BBK", bank(0, 0, 0, 0) },
		{ "ROOM2.BBK", bank(0, 0, 0, 0) },
		{ "PANEL.PCX", pcx(320, 40, panelPixel) },
		{ "CONTROL.BBK", bank(4, 6, 6, 240) },
		{ "OBJECTS.BBK", bank(2, 32, 32, 220) },
		{ "JOE_A.BBK", bank(21, 8, 24, 100) },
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

// The game waits for the player: Joe stands, no room is pending, no speech
// plays and no sentence is being carried out (a sentence keeps its action
// until the command ends).
inline bool gameLooksIdle(Queen::QueenEngine *engine) {
	if (!engine || !engine->logic() || !engine->sound())
		return false;
	Queen::Logic *logic = engine->logic();
	return logic->joeWalk() == Queen::WALK_NORMAL && logic->newRoom() == 0 && logic->currentRoom() != 0 &&
	       !engine->sound()->isSpeechActive() && engine->command()->state().selectedAction == Queen::VERB_NONE;
}

// One system for the whole test program, with a mixer: the program-wide
// event manager stays bound to the first system that asked for it.
inline TestSystem &gameSystem() {
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem();
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

} // namespace QueenGame

#endif
