#ifndef TEST_ENGINES_QUEEN_GAME_WORLD_H
#define TEST_ENGINES_QUEEN_GAME_WORLD_H

// The files of a small but whole game for the Queen engine (see
// game_fixture.h for the world they make; nothing here needs the test
// framework).

#include "common/types.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/game_dir.h"
#include "test/engines/queen/jas_writer.h"
#include "test/support/test_system.h"

#include <string>
#include <vector>

namespace QueenGame {

using QueenFixture::Entry;

using QueenFixture::kJasVersionOffset;
const int kSlotDoorOpened = 5;
const int kDoorSong = 1;
const int kSlotGuardTalked = 6;
const int kSlotGuardAsked = 8;
const char *const kDoorSays = "The door creaks open";

// Room pictures: room 1 a pattern of 8x8 squares, room 2 stripes.
byte room1Pixel(int x, int y);
byte room2Pixel(int x, int y);
// The panel picture (rows 10 to 49 of the panel).
byte panelPixel(int x, int y);

std::vector<byte> pcx(int width, int height, byte (*pixel)(int, int));

// A PC bank: frames of w x h, every pixel of frame k in colour base + k,
// the hot spot at the bottom centre.
std::vector<byte> bank(int frames, int w, int h, int base);

// QUEEN.JAS: the tables, the version id right behind the last table, where
// the data file check also finds it. guardBob: the bob the guard stands on
// (with 2, a person on bob 1 stands in the doorway instead of the door).
std::vector<byte> jasFile(const char *version, QueenFixture::JasLayout *layout = nullptr, uint16 guardBob = 1);

std::vector<byte> textFile();

// A raw voice: the 110-byte header of version 104, then seconds of an
// unsigned 8-bit square wave at 11025 Hz.
std::vector<byte> sbVoice(double seconds);

// A one-track MIDI file: one note of the song's own pitch for a quarter,
// after a channel volume of 100 unless the song leaves the channel's own.
std::vector<byte> smfSong(int song, bool setsVolume = true);

// The music file: the song count, each song's offset as a low and a high
// word (offset = low | high << 4), then the songs.
std::vector<byte> musicFile(int songs, bool songsSetVolume = true);

// The guard's dialogue (a .DOG file with its 20-byte header): Joe opens
// with "Hi", the guard answers "Hello there"; the options are "Ask" (on to
// level 2, setting game state 8 to 1, where the guard says "About that"
// and Joe's only answer is "Thanks") and "Leave" (the guard says
// "Goodbye").
std::vector<byte> guardDialogue();

// The game waits for the player: Joe stands, no room is pending, no speech
// plays and no sentence is being carried out (a sentence keeps its action
// until the command ends).
bool gameLooksIdle(Queen::QueenEngine *engine);

// The system the folder's tests share (see sharedSystem), with its mixer.
TestSystem &gameSystem();

} // namespace QueenGame

#endif
