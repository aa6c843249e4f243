#include <gtest/gtest.h>

#include "engines/queen/actionscene.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/walk.h"
#include "test/engines/queen/fixture.h"

#include <memory>
#include <string>
#include <vector>

using namespace QueenFixture;
using Queen::Logic;

namespace {

using QueenPictures::colourBank;

const int kWalkBase = 100, kStandBase = 200, kItemBase = 150, kRoomBankBase = 230;
const int kUnderwearWalkBase = 60, kUnderwearStandBase = 170, kDressWalkBase = 30, kDressStandBase = 180;
// Walk banks hold 30 frames; Joe walks with 11 to 30 (11 to 18 sideways, 19
// to 24 towards the viewer, 25 to 30 away), each kept in the frame slot of
// its own number.
const int kWalkBankFrames = 30, kFirstWalkSlot = 11;
const uint16 kItems = 62;
// Rooms past 2 are empty; they are there for the rooms that scripted areas
// name.
const uint16 kRooms = 110;

// Facing bits of an object's state word for a facing.
uint16 stateFacing(uint16 facing) {
	static const uint16 kBits[5] = { 0, 2, 1, 3, 0 };
	return kBits[facing] << 2;
}

struct Object {
	int16 name;
	uint16 x, y;
	int16 entryObj;
	uint16 room, state;
	int16 image;
};

// Room 1: a door (to object 8), a guard, a lamp, a stamped vase and three
// more persons. Room 2: a hatch (back to the door) and a clerk.
const Object kObjects[] = {
	{ 1, 100, 120, 8, 1, stateFacing(4), 0 },
	{ 2, 150, 130, 0, 1, 0, -3 },
	{ 3, 0, 0, 0, 1, 0, 1 },
	{ 4, 0, 0, 0, 1, 0, 5003 },
	{ 5, 0, 0, 0, 1, 0, -4 },
	{ 6, 0, 0, 0, 1, 0, -3 },
	{ 7, 0, 0, 0, 1, 0, -3 },
	{ 8, 60, 110, 1, 2, stateFacing(2), 0 },
	{ 9, 0, 0, 0, 2, 0, -4 },
};
const uint16 kNumObjects = sizeof(kObjects) / sizeof(kObjects[0]);

// The tables; commandsAt receives where the command tables begin.
std::vector<byte> roomJas(size_t *commandsAt = nullptr) {
	QueenFixture::JasTables t;
	t.rooms = kRooms;
	t.names = kNumObjects;
	t.descriptions = 1;
	for (const Object &o : kObjects)
		t.objects.push_back({ o.name, o.x, o.y, 1, o.entryObj, o.room, o.state, o.image });
	t.roomData.assign(kRooms + 1, kNumObjects);
	t.roomData[0] = 0;
	t.roomData[1] = 7;
	for (uint16 i = 1; i <= kItems; ++i)  // none carried, item i shows frame i % 6 + 1
		t.items.push_back({ (int16)-(int16)i, 0, 0, (uint16)(i % 6 + 1), 0 });
	// Graphics: 1 static, 2 animated over two frames, 3 animated over four.
	t.graphics = { { 200, 60, 1, 0, 0 }, { 40, 60, 1, 2, 4 }, { 260, 60, 1, 4, 4 } };
	// Grid: room 1 has one area whose scale runs from 50 to 100, room 2 one
	// flat area.
	t.grid = {
		{ 7, { { 0, 0, 100, 319, 149, 50, 100, 0 } } },
		{ 2, { { 0, 0, 100, 319, 149, 100, 100, 0 } } },
	};
	// Walk-offs: the hatch's, then two for the vase (only the first counts).
	t.walkOffs = { { 8, 40, 140 }, { 4, 1, 1 }, { 4, 2, 2 } };
	t.areaChanges.assign(2, { 0, 0, 0 });
	t.entryObj = 1;                // the door
	t.furniture = { { 1, 1 } };    // graphic 1 in room 1
	t.actorNames = 1;
	// The guard: room 1, bob 1, name 1, game state 5 = 0, standing frame 1.
	t.actors = { { 1, 1, 1, 5, 0, 0, 1, 150, 130, 0, 0, 0 } };
	// The data file checks the version id where a full game has it too.
	QueenFixture::JasLayout layout;
	std::vector<byte> b = QueenFixture::jasBytes(t, &layout);
	if (commandsAt)
		*commandsAt = layout.commandsAt;
	return b;
}

std::vector<byte> roomTexts() {
	std::string t = "A plain thing\r\n";
	const char *names[] = { "Door", "Guard", "Lamp", "Vase", "Maid", "Cook", "Boy", "Hatch", "Clerk" };
	for (const char *n : names)
		t += std::string(n) + "\r\n";
	for (uint16 r = 1; r <= kRooms; ++r)
		t += "ROOM" + std::to_string(r) + "\r\n";
	for (int i = 0; i < 12; ++i)
		t += "Verb\r\n";
	for (int i = 1; i <= 40; ++i)
		t += "Response " + std::to_string(i) + "\r\n";
	t += "Guard";
	return std::vector<byte>(t.begin(), t.end());
}

class QueenRoomTest : public QueenTestBase {
protected:
	void SetUp() override {
		QueenTestBase::SetUp();
		_game.writeRebuilt("PEM10", {
			{ "QUEEN.JAS", roomJas() },
			{ "QUEEN2.JAS", roomTexts() },
			{ "PANEL.PCX", pcxPicture(320, 50) },
			{ "CONTROL.BBK", colourBank(4, 10, 8, 8) },
			{ "ROOM1.PCX", pcxPicture(320, 200) },
			{ "ROOM2.PCX", pcxPicture(320, 200) },
			{ "ROOM1.BBK", colourBank(4, kRoomBankBase, 8, 8) },
			{ "ROOM2.BBK", colourBank(4, kRoomBankBase, 8, 8) },
			{ "JOE_A.BBK", colourBank(kWalkBankFrames, kWalkBase) },
			{ "JOE_B.BBK", colourBank(9, kStandBase) },
			{ "JOEU_A.BBK", colourBank(kWalkBankFrames, kUnderwearWalkBase) },
			{ "JOEU_B.BBK", colourBank(9, kUnderwearStandBase) },
			{ "JOED_A.BBK", colourBank(kWalkBankFrames, kDressWalkBase) },
			{ "JOED_B.BBK", colourBank(9, kDressStandBase) },
			{ "OBJECTS.BBK", colourBank(6, kItemBase, 32, 32) },
		});
		_engine.reset(startEngineOnWrittenGame());
		_logic = _engine->logic();
		ASSERT_TRUE(_logic->tablesComplete());
	}

	Queen::Bob *joe() { return _engine->graphics()->bob(0); }
	// The colour that fills a frame slot, or -1 when the slot is empty.
	int frameColour(int slot) {
		const Queen::BobFrame *bf = _engine->bankMan()->fetchFrame(slot);
		return bf->data ? bf->data[0] : -1;
	}
	// The area of the system's screen that holds colour c: x1, y1, x2, y2.
	void screenExtent(int c, int out[4]) {
		out[0] = out[1] = out[2] = out[3] = -1;
		for (int y = 0; y < 200; ++y)
			for (int x = 0; x < 320; ++x)
				if (_system.screenPixel(x, y) == c) {
					if (out[0] < 0 || x < out[0]) out[0] = x;
					if (out[1] < 0) out[1] = y;
					if (x > out[2]) out[2] = x;
					out[3] = y;
				}
	}
	void carry(std::initializer_list<int> items) {
		for (int i : items)
			_logic->itemData(i)->name = (int16)i;
	}
	std::vector<int> slots() {
		std::vector<int> s;
		for (int i = 0; i < 4; ++i)
			s.push_back(_logic->itemInSlot(i));
		return s;
	}

	std::unique_ptr<Queen::QueenEngine> _engine;
	Logic *_logic = nullptr;
};

TEST_F(QueenRoomTest, TheWholeFileIsReadThroughToTheVersionId) {
	EXPECT_EQ(1, _logic->currentRoom());  // the entry object's room
	EXPECT_EQ(0, _logic->entryObj());
	EXPECT_EQ(1, _logic->numFurniture());
	EXPECT_EQ(1, _logic->numActors());
	EXPECT_EQ(130, _logic->actorData(1)->y);
	EXPECT_EQ(3, _logic->numWalkOffs());
	EXPECT_STREQ("Guard", _logic->actorNameText(1).c_str());
}

TEST_F(QueenRoomTest, ACutShortCommandSectionStopsTheReading) {
	// Cut inside the area-change table: the room tables stay empty.
	size_t commandsAt = 0;
	roomJas(&commandsAt);
	std::vector<byte> jas = roomJas();
	jas.resize(commandsAt + 2 + 20 + 2 + 6);
	// The Amiga release keeps no version id to pad the file out to.
	_game.writeRebuilt("aEM10", { { "QUEEN.JAS", jas }, { "QUEEN2.JAS", roomTexts() } });
	std::unique_ptr<Queen::QueenEngine> engine(startEngineOnWrittenGame());
	EXPECT_FALSE(engine->logic()->tablesComplete());
	EXPECT_EQ(0, engine->logic()->numActors());
	EXPECT_EQ(0, engine->logic()->numFurniture());
}

TEST_F(QueenRoomTest, EnteringTheRoomShowsItWithJoeInPlace) {
	testing::internal::CaptureStderr();
	_logic->startGame();
	EXPECT_EQ(1, _logic->newRoom());
	_logic->entryObj(1);
	_logic->enterNewRoom();
	_engine->runFrame(false);
	// Every walking frame asked of the walk bank is one it holds.
	EXPECT_EQ("", testing::internal::GetCapturedStderr());

	// Joe stands at the door, scaled by the area, his back to the door's
	// direction, in his clothes.
	EXPECT_EQ(100, joe()->x);
	EXPECT_EQ(120, joe()->y);
	EXPECT_EQ(70, _logic->joeScale());
	EXPECT_EQ(70, joe()->scale);
	EXPECT_EQ(Queen::DIR_FRONT, _logic->joeFacing());
	EXPECT_EQ(31, joe()->frameNum);
	EXPECT_EQ(kStandBase + 3, frameColour(31));
	EXPECT_EQ(kWalkBase + kFirstWalkSlot, frameColour(kFirstWalkSlot));
	EXPECT_EQ(kWalkBase + 30, frameColour(30));
	EXPECT_EQ(kStandBase + 1, frameColour(35));
	EXPECT_EQ(kStandBase + 3, frameColour(36));
	EXPECT_EQ(kStandBase + 5, frameColour(37));
	EXPECT_FALSE(_engine->bankMan()->isLoaded(13));
	EXPECT_TRUE(_engine->bankMan()->isLoaded(7));

	// The screen: the room picture away from the bobs, Joe's standing frame
	// at 70% above his feet, the static furniture on the backdrop.
	EXPECT_EQ(roomPixel(5, 5), _system.screenPixel(5, 5));
	EXPECT_EQ(roomPixel(300, 140), _system.screenPixel(300, 140));
	int ext[4];
	screenExtent(kStandBase + 3, ext);
	EXPECT_EQ(120 - 14, ext[1]);  // 20 rows at 70%, standing on the row above y
	EXPECT_EQ(119, ext[3]);
	EXPECT_EQ(7 - 1, ext[2] - ext[0]);
	screenExtent(kRoomBankBase + 1, ext);
	EXPECT_NE(-1, ext[0]);
	uint32 sum = 0;
	for (int y = 0; y < 150; ++y)
		for (int x = 0; x < 320; ++x)
			sum = sum * 31 + _system.screenPixel(x, y);
	EXPECT_NE(0u, sum);
	// The palette was faded in.
	ASSERT_FALSE(_system.uploads().empty());

	// Bobs of the room's objects count the furniture before them.
	EXPECT_EQ(21, _logic->bobForObject(3));
	EXPECT_EQ(40, _logic->frameForObject(3));
}

TEST_F(QueenRoomTest, EnteringThroughAWalkOffWalksJoeToTheObject) {
	_logic->startGame();
	_logic->currentRoom(2);
	_logic->entryObj(8);
	_logic->setupJoeInRoom(true, 100);
	EXPECT_EQ(40, joe()->x);
	EXPECT_EQ(140, joe()->y);
	EXPECT_EQ(60, _logic->joeX());
	EXPECT_EQ(110, _logic->joeY());
	EXPECT_EQ(Queen::DIR_LEFT, _logic->joeFacing());  // the hatch faces right
	EXPECT_TRUE(joe()->xflip);

	_logic->joePos(0, 0);
	_logic->displayRoom(2, Queen::RDM_FADE_JOE, 100, 1, false);
	EXPECT_EQ(60, joe()->x);
	EXPECT_EQ(110, joe()->y);
	EXPECT_EQ(0, _logic->joeX());
	EXPECT_EQ(0, _logic->joeY());
}

TEST_F(QueenRoomTest, ModeThreeKeepsTheSetPosition) {
	_logic->startGame();
	_logic->entryObj(8);
	_logic->displayRoom(2, Queen::RDM_FADE_JOE_XY, 100, 1, false);
	EXPECT_EQ(0, joe()->x);
	EXPECT_EQ(0, joe()->y);
	_logic->joePos(200, 130);
	_logic->displayRoom(1, Queen::RDM_FADE_JOE_XY, 100, 1, false);
	EXPECT_EQ(200, joe()->x);
	EXPECT_EQ(130, joe()->y);
	EXPECT_EQ(0, _logic->joeX());
}

TEST_F(QueenRoomTest, JoesScaleFromTheArgumentOrTheArea) {
	_logic->startGame();
	_logic->displayRoom(1, Queen::RDM_FADE_NOJOE, 100, 1, false);
	struct Case {
		uint16 x, y, scale, expected;
	} const cases[] = {
		{ 100, 120, 100, 70 },  // 100 is no fixed scale: the area's applies
		{ 100, 120, 60, 60 },
		{ 100, 100, 0, 50 },    // the area's top
		{ 100, 149, 100, 100 },
		{ 100, 50, 100, 100 },  // no area
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.y);
		_logic->joePos(c.x, c.y);
		_logic->setupJoeInRoom(false, c.scale);
		EXPECT_EQ(c.expected, _logic->joeScale());
		EXPECT_EQ(c.expected, joe()->scale);
		EXPECT_EQ(c.x, joe()->x);
		EXPECT_EQ(c.y, joe()->y);
	}
}

TEST_F(QueenRoomTest, JoesFacingOnEntry) {
	_logic->startGame();
	struct Case {
		uint16 entryFacing, doorFacing;
		uint16 expected;
		int frame;
	} const cases[] = {
		{ 1, 3, Queen::DIR_LEFT, 1 },
		{ 4, 3, Queen::DIR_BACK, 5 },
		{ 0, 1, Queen::DIR_RIGHT, 1 },
		{ 0, 2, Queen::DIR_LEFT, 1 },
		{ 0, 3, Queen::DIR_BACK, 5 },
		{ 0, 4, Queen::DIR_FRONT, 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.entryFacing * 10 + c.doorFacing);
		_logic->objectData(1)->state = stateFacing(c.doorFacing);
		_logic->entryObj(1);
		_logic->joeCutFacing(c.entryFacing);
		_logic->setupJoeInRoom(true, 100);
		EXPECT_EQ(c.expected, _logic->joeFacing());
		EXPECT_EQ(0, _logic->joeCutFacing());
		EXPECT_EQ(c.expected == Queen::DIR_LEFT, joe()->xflip);
		EXPECT_EQ(kStandBase + c.frame, frameColour(31));
	}
	// Without an entry object Joe faces front.
	_logic->entryObj(0);
	_logic->setupJoeInRoom(true, 100);
	EXPECT_EQ(Queen::DIR_FRONT, _logic->joeFacing());
}

TEST_F(QueenRoomTest, TurningShowsTheStandingFrameOfTheFacing) {
	_logic->startGame();
	struct Case {
		uint16 facing, prev;
		uint16 frame;
	} const cases[] = {
		{ 3, 4, 3 }, { 4, 3, 5 }, { 1, 2, 1 }, { 2, 1, 1 }, { 2, 2, 1 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.facing * 10 + c.prev);
		_logic->joeFacing(c.facing);
		_logic->joePrevFacing(c.prev);
		EXPECT_EQ(c.frame, _logic->joeFace());
		EXPECT_EQ(c.facing, _logic->joePrevFacing());
		EXPECT_EQ(31, joe()->frameNum);
		EXPECT_EQ(c.facing == Queen::DIR_LEFT, joe()->xflip);
		EXPECT_EQ(kStandBase + c.frame, frameColour(31));
	}
}

TEST_F(QueenRoomTest, GrabPosesUnpackTheStandingBank) {
	_logic->startGame();
	struct Case {
		int pose;
		uint16 facing;
		int frame;
	} const cases[] = {
		{ 1, 3, 8 }, { 1, 4, 9 }, { 2, 3, 7 }, { 3, 4, 6 }, { 3, 3, 4 }, { 3, 1, 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.pose * 10 + c.facing);
		_logic->joeFacing(c.facing);
		_logic->playJoeGrabPose(c.pose);
		EXPECT_EQ(kStandBase + c.frame, frameColour(31));
		EXPECT_EQ(c.facing == Queen::DIR_LEFT, joe()->xflip);
	}
	_engine->bankMan()->unpack(1, 31, 7);
	_logic->playJoeGrabPose(4);
	EXPECT_EQ(kStandBase + 1, frameColour(31));
}

TEST_F(QueenRoomTest, OutfitsLoadTheirBanksAndSwapClothesAndDress) {
	_logic->startGame();
	_logic->dressJoeInUnderwear();
	EXPECT_EQ(1, _logic->gameState(19));
	EXPECT_EQ(kUnderwearWalkBase + kFirstWalkSlot, frameColour(kFirstWalkSlot));
	EXPECT_EQ(kUnderwearStandBase + 3, frameColour(36));

	// From the clothes: the dress is given.
	carry({ 56 });
	_logic->gameState(19, 0);
	_logic->dressJoeInDress(true);
	EXPECT_EQ(2, _logic->gameState(19));
	EXPECT_EQ(kDressWalkBase + kFirstWalkSlot, frameColour(kFirstWalkSlot));
	EXPECT_EQ(kDressStandBase + 5, frameColour(37));
	EXPECT_GT(_logic->itemData(58)->name, 0);
	EXPECT_LT(_logic->itemData(56)->name, 0);

	// Already in the dress: the dress is not given again.
	_logic->itemData(58)->name = -58;
	_logic->dressJoeInDress(true);
	EXPECT_LT(_logic->itemData(58)->name, 0);

	carry({ 58 });
	_logic->dressJoeInClothes(true);
	EXPECT_EQ(0, _logic->gameState(19));
	EXPECT_EQ(kWalkBase + kFirstWalkSlot, frameColour(kFirstWalkSlot));
	EXPECT_GT(_logic->itemData(56)->name, 0);
	EXPECT_LT(_logic->itemData(58)->name, 0);
}

// The walk plays slots 11 to 30, and each holds the walk bank's frame of the
// same number.
TEST_F(QueenRoomTest, WalkingSlotsHoldTheWalkBanksFramesElevenToThirty) {
	// The colours of slots 11 to 30, and those of the bank's frames 11 to 30.
	auto walkSlots = [this] {
		std::vector<int> c;
		for (int slot = 11; slot <= 30; ++slot)
			c.push_back(frameColour(slot));
		return c;
	};
	auto bankFrames = [](int base) {
		std::vector<int> c;
		for (int frame = 11; frame <= 30; ++frame)
			c.push_back(base + frame);
		return c;
	};
	_logic->startGame();
	EXPECT_EQ(bankFrames(kWalkBase), walkSlots());
	// Another outfit fills the same slots from its own bank.
	_logic->dressJoeInDress(false);
	EXPECT_EQ(bankFrames(kDressWalkBase), walkSlots());
	// The panel's first frame (CONTROL.BBK's, colour 11) is left alone.
	EXPECT_EQ(11, frameColour(1));
}

TEST_F(QueenRoomTest, LeavingTheRoomSettlesImagesAndErasesItsFrames) {
	_logic->startGame();
	_logic->displayRoom(1, Queen::RDM_FADE_JOE, 100, 1, false);
	EXPECT_TRUE(_engine->bankMan()->isLoaded(15));
	struct Case {
		uint16 obj;
		int16 name, image, expected;
	} const cases[] = {
		{ 3, 3, -11, -1 },      // static graphic 1
		{ 4, 4, -12, -2 },      // animated graphic 2
		{ 5, 0, -4, 0 },        // gone
		{ 6, 6, -5, -5 },
		{ 7, 7, -4000, -4000 },
	};
	for (const Case &c : cases) {
		_logic->objectData(c.obj)->name = c.name;
		_logic->objectData(c.obj)->image = c.image;
	}
	_logic->objectData(8)->name = 0;  // another room's object stays
	_logic->objectData(8)->image = -11;
	EXPECT_EQ(21, _logic->bobForObject(3));  // after the room's static furniture
	_logic->leaveRoom();
	EXPECT_EQ(20, _logic->bobForObject(3));  // the furniture is forgotten with the room
	for (const Case &c : cases) {
		SCOPED_TRACE(c.obj);
		EXPECT_EQ(c.expected, _logic->objectData(c.obj)->image);
	}
	EXPECT_EQ(-11, _logic->objectData(8)->image);
	EXPECT_FALSE(_engine->bankMan()->isLoaded(15));
	EXPECT_EQ(-1, frameColour(38));
	EXPECT_EQ(kWalkBase + kFirstWalkSlot, frameColour(kFirstWalkSlot));  // Joe's frames stay
}

TEST_F(QueenRoomTest, ScenesHideTheMouseUntilTheLastEnds) {
	_logic->startGame();
	_logic->sceneStart();
	_logic->sceneStart();
	EXPECT_EQ(2, _logic->scene());
	_logic->sceneStop();
	EXPECT_EQ(1, _logic->scene());
	_logic->sceneStop();
	EXPECT_EQ(0, _logic->scene());
	EXPECT_EQ(0, _engine->display()->dirtyColourMin());
	EXPECT_EQ(255, _engine->display()->dirtyColourMax());
}

TEST_F(QueenRoomTest, WalkModeSpeakingMarksTheDialogue) {
	_logic->setJoeWalkMode(Queen::WALK_SPEAK);
	EXPECT_EQ(Queen::WALK_SPEAK, _logic->joeWalk());
	EXPECT_TRUE(_engine->input()->dialogueRunning());
	_logic->setJoeWalkMode(Queen::WALK_NORMAL);
	EXPECT_FALSE(_engine->input()->dialogueRunning());
}

TEST_F(QueenRoomTest, RestoringASavedGameDressesAndTurnsJoe) {
	_logic->startGame();
	_logic->initInventory();
	struct Case {
		int16 outfit;
		uint16 facing;
		int walkColour, standing, frame;
	} const cases[] = {
		{ 2, Queen::DIR_LEFT, kDressWalkBase + kFirstWalkSlot, 35, kDressStandBase + 1 },
		{ 1, Queen::DIR_BACK, kUnderwearWalkBase + kFirstWalkSlot, 37, kUnderwearStandBase + 5 },
		{ 0, Queen::DIR_FRONT, kWalkBase + kFirstWalkSlot, 36, kStandBase + 3 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.outfit);
		_logic->gameState(19, c.outfit);
		_logic->joeFacing(c.facing);
		_logic->entryObj(8);
		_logic->restoreAfterLoad();
		EXPECT_EQ(c.walkColour, frameColour(kFirstWalkSlot));
		EXPECT_EQ(c.standing, joe()->frameNum);
		EXPECT_EQ(c.frame, frameColour(31));
		EXPECT_EQ(c.facing == Queen::DIR_LEFT, joe()->xflip);
		EXPECT_EQ(c.facing, _logic->joeCutFacing());
		EXPECT_EQ(_logic->currentRoom(), _logic->newRoom());
		EXPECT_EQ(0, _logic->oldRoom());
		EXPECT_EQ(0, _logic->entryObj());
	}
}

TEST_F(QueenRoomTest, RestoringDuringAnActionSceneSetsUpItsBobsAgain) {
	_logic->startGame();
	_logic->initInventory();
	for (uint16 flag : { Queen::ActionScene::FLAG_STOPPED, Queen::ActionScene::FLAG_PLAYING, Queen::ActionScene::FLAG_STOP_REQUESTED }) {
		SCOPED_TRACE(flag);
		Queen::Bob *actor = _engine->graphics()->bob(5);
		actor->clear();
		actor->xflip = true;
		actor->scale = 40;
		_engine->actionScene()->flag(flag);
		_logic->restoreAfterLoad();
		const bool prepared = flag != Queen::ActionScene::FLAG_STOPPED;
		EXPECT_EQ(prepared, actor->active);
		EXPECT_EQ(!prepared, actor->xflip);
		EXPECT_EQ(prepared ? 100 : 40, actor->scale);
		EXPECT_EQ(prepared, _engine->graphics()->bob(7)->active);
	}
}

// Inventory

TEST_F(QueenRoomTest, InventoryStartsWithTheFirstTwoItems) {
	_logic->initInventory();
	EXPECT_EQ((std::vector<int>{ 1, 2, 0, 0 }), slots());
	EXPECT_TRUE(_engine->bankMan()->isLoaded(14));
	EXPECT_EQ(0, _logic->itemInSlot(4));
	EXPECT_EQ(0, _logic->itemInSlot(-1));
}

TEST_F(QueenRoomTest, TakingAndDroppingFillsTheSlots) {
	_logic->initInventory();
	carry({ 3, 9 });
	_logic->addItemToInventory(5, false);
	// Three carried: the last slot stays empty.
	EXPECT_EQ((std::vector<int>{ 5, 9, 3, 0 }), slots());
	EXPECT_EQ(3, _logic->countCarriedItems());

	carry({ 20, 30 });
	_logic->addItemToInventory(-20, false);  // the sign of the number does not matter
	EXPECT_EQ((std::vector<int>{ 20, 30, 3, 5 }), slots());

	// Dropping the first slot's item refills from the item after it.
	_logic->removeItemFromInventory(20, false);
	EXPECT_LT(_logic->itemData(20)->name, 0);
	EXPECT_EQ((std::vector<int>{ 30, 3, 5, 9 }), slots());

	// Bad item numbers change nothing.
	_logic->addItemToInventory(kItems + 1, false);
	_logic->removeItemFromInventory(0, false);
	EXPECT_EQ((std::vector<int>{ 30, 3, 5, 9 }), slots());
}

TEST_F(QueenRoomTest, ScrollingTheSlots) {
	_logic->initInventory();
	carry({ 2, 4, 6, 8 });
	_logic->addItemToInventory(2, false);
	// Exactly four: nothing moves and nothing is drawn.
	memset(_engine->display()->panelBuffer(), 0, 320 * 50);
	_logic->scrollInventory(1, false);
	EXPECT_EQ((std::vector<int>{ 2, 4, 6, 8 }), slots());
	EXPECT_EQ(0, _engine->display()->panelBuffer()[14 * 320 + 182]);

	carry({ 10, kItems });
	_logic->addItemToInventory(2, false);
	EXPECT_EQ(5, _logic->countCarriedItems());  // the last item is not counted
	_logic->scrollInventory(2, false);
	EXPECT_EQ((std::vector<int>{ 6, 8, 10, 2 }), slots());  // forwards skips the last item
	_logic->scrollInventory(1, true);
	EXPECT_EQ((std::vector<int>{ 4, 6, 8, 10 }), slots());
	_logic->scrollInventory(2, true);
	EXPECT_EQ((std::vector<int>{ kItems, 2, 4, 6 }), slots());  // backwards reaches it
	EXPECT_EQ(kItems, _logic->previousCarriedItem(2));
	EXPECT_EQ(2, _logic->nextCarriedItem(10));
}

TEST_F(QueenRoomTest, NextAndPreviousWithNothingCarried) {
	EXPECT_EQ(0, _logic->nextCarriedItem(5));
	EXPECT_EQ(0, _logic->previousCarriedItem(5));
	EXPECT_EQ(0, _logic->countCarriedItems());
	carry({ 7 });
	EXPECT_EQ(0, _logic->nextCarriedItem(7));  // the scans skip the first item itself
	EXPECT_EQ(0, _logic->previousCarriedItem(7));
	EXPECT_EQ(7, _logic->nextCarriedItem(0));
	EXPECT_EQ(7, _logic->nextCarriedItem(8));  // wraps round
	EXPECT_EQ(7, _logic->previousCarriedItem(3));
}

TEST_F(QueenRoomTest, TheSlotsAreDrawnOnThePanel) {
	_logic->initInventory();
	carry({ 3, 4 });
	memset(_engine->display()->panelBuffer(), 0x77, 320 * 50);
	_logic->addItemToInventory(3, true);
	// Item i shows frame i % 6 + 1 of the objects bank.
	const byte *panel = _engine->display()->panelBuffer();
	EXPECT_EQ(kItemBase + 4, panel[14 * 320 + 182]);
	EXPECT_EQ(kItemBase + 5, panel[45 * 320 + 217 + 31]);
	EXPECT_NE(0x77, panel[14 * 320 + 252]);  // an empty slot is cleared
	EXPECT_NE(kItemBase + 5, panel[14 * 320 + 252]);
	EXPECT_NE(0x77, panel[14 * 320 + 287]);
	EXPECT_EQ(0x77, panel[14 * 320 + 181]);
}

TEST_F(QueenRoomTest, HotelItemsAreDroppedOnceInRoomOne) {
	_logic->initInventory();
	carry({ 54, 56, 58, 59, 60, 61, 7 });
	_logic->dropHotelItems();
	for (int i : { 54, 56, 58, 59, 60, 61 })
		EXPECT_LT(_logic->itemData(i)->name, 0) << i;
	EXPECT_GT(_logic->itemData(7)->name, 0);
	EXPECT_EQ(1, _logic->gameState(3));

	carry({ 54 });
	_logic->dropHotelItems();
	EXPECT_GT(_logic->itemData(54)->name, 0);
}

// Objects and persons

TEST_F(QueenRoomTest, BobsAndFramesOfTheRoomsObjects) {
	struct Case {
		uint16 obj;
		uint16 bob, frame;
	} const cases[] = {
		{ 1, 0, 0 },    // no image
		{ 2, 1, 32 },   // the first person
		{ 3, 20, 39 },  // the first static object
		{ 4, 5, 40 },   // image 5003: graphic 3, animated
		{ 5, 2, 33 },
		{ 6, 3, 34 },
		{ 7, 4, 0 },    // a fourth person has no frame
		{ 9, 1, 32 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.obj);
		EXPECT_EQ(c.bob, _logic->bobForObject(c.obj));
		EXPECT_EQ(c.frame, _logic->frameForObject(c.obj));
	}
	// Animated graphics before an object count all their frames.
	_logic->objectData(3)->image = -12;  // graphic 2, two frames
	EXPECT_EQ(41, _logic->frameForObject(4));
	EXPECT_EQ(5, _logic->bobForObject(3));
	EXPECT_EQ(6, _logic->bobForObject(4));
	// An image naming no graphic counts as static.
	_logic->objectData(3)->image = 77;
	EXPECT_EQ(20, _logic->bobForObject(3));
	EXPECT_DEATH(_logic->bobForObject(kNumObjects + 1), "obj <= _numObjects");
	// An object whose room lies past the last one has no bob or frame.
	_logic->objectData(3)->room = kRooms + 1;
	EXPECT_EQ(0, _logic->bobForObject(3));
	EXPECT_EQ(0, _logic->frameForObject(3));
}

TEST_F(QueenRoomTest, PersonsOfTheCurrentRoom) {
	EXPECT_EQ(1, _logic->personObject(0));
	EXPECT_EQ(2, _logic->personObject(1));
	EXPECT_EQ(5, _logic->personObject(2));
	EXPECT_EQ(7, _logic->personObject(4));
	EXPECT_EQ(0, _logic->personObject(5));
	EXPECT_EQ(3, _logic->personNumberInRoom(6, 1));
	EXPECT_EQ(0, _logic->personNumberInRoom(2, 3));

	const Queen::ActorData *guard = _logic->actorData(1);
	EXPECT_EQ(guard, _logic->findActor(2));
	EXPECT_EQ(nullptr, _logic->findActor(1));          // the door is no person
	EXPECT_EQ(nullptr, _logic->findActor(5));          // bob 2 has no actor
	EXPECT_EQ(guard, _logic->findActor(5, "Guard"));   // found by name
	EXPECT_EQ(nullptr, _logic->findActor(5, "guard"));
	EXPECT_EQ(nullptr, _logic->findActor(200));

	Queen::Person p;
	ASSERT_TRUE(_logic->preparePerson(2, 0, false, &p));
	EXPECT_EQ(guard, p.actor);
	EXPECT_STREQ("Guard", p.name);
	EXPECT_EQ(nullptr, p.anim);
	EXPECT_EQ(32, p.bobFrame);

	_logic->gameState(5, 1);  // the guard is elsewhere now
	EXPECT_EQ(nullptr, _logic->findActor(2));
	EXPECT_FALSE(_logic->preparePerson(2, 0, false, &p));
}

TEST_F(QueenRoomTest, CopyingAnObjectRecord) {
	// The vase (four frames, hidden) onto the lamp (one frame): the two
	// records change places.
	_logic->objectData(4)->name = -4;
	_logic->objectData(4)->x = 44;
	_logic->objectData(3)->x = 33;
	_logic->copyObjectRecord(4, 3);
	EXPECT_EQ(4, _logic->objectData(3)->name);
	EXPECT_EQ(44, _logic->objectData(3)->x);
	EXPECT_EQ(5003, _logic->objectData(3)->image);
	EXPECT_EQ(-3, _logic->objectData(4)->name);
	EXPECT_EQ(33, _logic->objectData(4)->x);
	EXPECT_EQ(3, _logic->walkOffData(2)->entryObj);
	EXPECT_EQ(4, _logic->walkOffData(3)->entryObj);

	// A smaller dummy is copied over and stays as it was.
	_logic->objectData(6)->name = 6;
	_logic->copyObjectRecord(6, 5);
	EXPECT_EQ(6, _logic->objectData(5)->name);
	EXPECT_EQ(-3, _logic->objectData(5)->image);
	EXPECT_EQ(6, _logic->objectData(6)->name);

	_logic->copyObjectRecord(0, 5);
	_logic->copyObjectRecord(5, kNumObjects + 1);
	EXPECT_EQ(6, _logic->objectData(5)->name);
}

// Scripted areas

TEST_F(QueenRoomTest, SpecialAreasPlayTheirRoomsPieces) {
	_logic->startGame();
	_logic->displayRoom(1, Queen::RDM_FADE_JOE, 100, 1, false);
	struct Case {
		uint16 room, area, step;
		int slot, before, after;
	} const cases[] = {
		{ 50, 6, 1, 21, 0, 1 },     // the chain of cutaways, then the slot
		{ 50, 6, 1, 21, 1, 1 },
		{ 50, 5, 1, 21, 0, 0 },     // another area
		{ 73, 1, 1, 93, 0, 1 },
		{ 73, 1, 1, 93, 1, 2 },
		{ 73, 1, 1, 93, 2, 2 },
		{ 103, 3, 1, 35, 0, 1 },
		{ 103, 2, 1, 35, 0, 0 },
		{ 2, 1, 1, 35, 0, 0 },      // a room without a row
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.room * 100 + c.before);
		_logic->currentRoom(c.room);
		_logic->gameState(c.slot, (int16)c.before);
		_logic->newRoom(2);
		_logic->entryObj(8);
		joe()->animating = true;
		_logic->handleSpecialArea(Queen::DIR_BACK, c.area, c.step);
		EXPECT_EQ(c.after, _logic->gameState(c.slot));
		EXPECT_EQ(0, _logic->newRoom());
		EXPECT_EQ(0, _logic->entryObj());
		EXPECT_FALSE(joe()->animating);
	}
	// Room 73 undresses Joe the first time.
	_logic->currentRoom(73);
	_logic->gameState(93, 0);
	_logic->handleSpecialArea(Queen::DIR_FRONT, 1, 1);
	EXPECT_EQ(1, _logic->gameState(19));
	EXPECT_EQ(kUnderwearWalkBase + kFirstWalkSlot, frameColour(kFirstWalkSlot));
	EXPECT_EQ(Queen::DIR_FRONT, _logic->joeFacing());
}

} // namespace
