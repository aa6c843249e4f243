#ifndef TEST_ENGINES_SAGA_CHAPTER_WRITER_H
#define TEST_ENGINES_SAGA_CHAPTER_WRITER_H

// Writers of a second-game chapter: its record and the actor, object and
// leader-state lists it names, and a whole chapter put into a game:
//
//   ChapterSpec chapter;                        // one actor, one object
//   chapter.actors[0].scene = 5;
//   addChapter(game, 3, chapter);                // record 677 and the rest
//
// The lists are little-endian whatever the release's byte order.

#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/sprite_writer.h"

#include <string>
#include <vector>

namespace SagaFixture {

struct SecondActorSpec {
	byte flags = 0;
	uint16 nameIndex = 0;
	int32 scene = 0;
	uint16 x = 100, y = 200, z = 0;
	int32 spriteList = 0, frameList = 0;
	int32 scriptEntry = 0;
	byte speechColor = 1;
	byte action = 0, facing = 0, actionDirection = 0;
	uint16 targetObject = 0, motionFlags = 0;
	// The walk state a list must hold blank; a test can spoil it.
	int16 movementSpeed = 0;
	byte walkData[128] = {};
	byte walkStepCount = 0, walkStepIndex = 0;
	byte tail[6] = {};
};

struct SecondObjectSpec {
	byte flags = 0;
	uint16 nameIndex = 0;
	int32 scene = 0;
	uint16 x = 0, y = 0, z = 0;
	int32 spriteNumber = 0;
	int32 frameList = 0;
	int32 scriptEntry = 0;
	uint16 useFlags = 0;
};

struct LeaderStateSpec {
	// Right, left, back, front: first frame and frame count.
	uint16 frames[4][2] = {};
};

struct ChapterRecordSpec {
	int16 protagonistScene = 0;
	int16 objectCount = 0;
	uint32 objectNames = 0, inventorySprites = 0, mainSprites = 0, objectList = 0;
	int16 actorCount = 0;
	uint32 actorNames = 0, actorList = 0, portraitSprites = 0;
	int16 leaderStateCount = 0;
	uint32 leaderStates = 0, cutawayList = 0, songTable = 0;
};

Bytes chapterRecordBytes(const ChapterRecordSpec &record);
Bytes secondActorListBytes(const std::vector<SecondActorSpec> &actors);
Bytes secondObjectListBytes(const std::vector<SecondObjectSpec> &objects);
Bytes leaderStatesBytes(const std::vector<LeaderStateSpec> &states);

struct ChapterSpec {
	// Two actors, one object, and two leader states: 0 without frames, 1
	// with frames 4 and 5 in every direction.
	ChapterSpec();

	int16 protagonistScene = 1;
	std::vector<SecondActorSpec> actors;
	std::vector<SecondObjectSpec> objects;
	std::vector<LeaderStateSpec> leaderStates;
	std::vector<std::string> actorNames = { "Gorrister", "Benny" };
	std::vector<std::string> objectNames = { "key" };
	// Per effect: resource number and volume.
	std::vector<std::pair<int16, int16>> effects = { { 3, 100 } };
	std::vector<uint32> songs = { 7, 8 };
	// Records of four words: background, animation, cycles, frame rate.
	std::vector<uint16> cutaways = { 1, 2, 3, 4 };
	std::vector<uint16> voices = { 11, 12 };
	std::vector<SpriteImageSpec> inventorySprites = { { 0, 0, 2, 1, { 5, 6 } } };
	std::vector<SpriteImageSpec> mainSprites = { { 0, 0, 1, 1, { 7 } }, { 0, 0, 1, 1, { 8 } } };
	// The protagonist's faces: 2 x 2 blocks of colours 20 and 21.
	std::vector<SpriteImageSpec> portraits = { { 0, 0, 2, 2, Bytes(4, 20) }, { 0, 0, 2, 2, Bytes(4, 21) } };
};

// The record of the chapter (at its fixed number) and its lists, tables and
// names from `first` on; the effect tables go into the effects file, with
// the effect-table numbers of all nine chapters.
void addChapter(GameSpec &game, int chapter, const ChapterSpec &spec, size_t first = 300);

// A full release of the second game, with a voice file for each chapter.
int fullSecondGameRow();

// The full second game with one room: the opening's three movies (for
// Escape to skip, which leads to the chapter selection, the last chapter),
// then that chapter and the one given, whose records both name scene 3: a 640 x 480 room of colour 7, the protagonist
// (a 20 x 30 block of colour 98, its feet on the point) at the entry
// (500, 250) and actor 1 (colour 99) at (300, 250) with script entry 1. The
// test gives the module.
namespace Selection {
enum { kScene = 3, kHeroColour = 98, kOtherColour = 99 };
}
// With an action map, the room's hit zones are its zones.
GameSpec secondGameRoom(int chapter, const Bytes *actionMap = nullptr);
// The room as the last chapter, the chapter selection.
GameSpec selectionGame(const Bytes *actionMap = nullptr);

} // End of namespace SagaFixture

#endif
