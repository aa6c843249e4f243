// The script functions called straight, as a script's IT_CALL calls them:
// frames and animations, script trees handed on and pushed, standing,
// facing and positions, walks and their shortcut to an exit, speech lines
// with their subtitles, the music and the end of the game, and the player's
// placing on entering a room.

#include <gtest/gtest.h>

#include "engines/sword1/logic.h"
#include "engines/sword1/mouse.h"
#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/router.h"
#include "engines/sword1/sections.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/game_files.h"
#include "test/engines/sword1/room_writer.h"
#include "test/engines/sword1/walk_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string>
#include <vector>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

// Builds a small game directory from hand-written resources, starts the object, mouse and logic
// managers on it, then calls single script functions on its objects and checks the fields, script
// variables and return code they leave. An object id holds its section in the upper half and its
// index in that section's list in the lower, so the ids below must follow the order in which SetUp
// lists the objects. Objects are changed in place, so looped cases see what the case before left
// and set again what they depend on. Script variables and the engine's state are static and
// outlive a test.
const int kSection = 5;
const uint32 kSpeaker = 0x50000, kMega = 0x50001, kFloor = 0x50002, kTarget = 0x50003, kWaiting = 0x50004,
             kExit = 0x50005, kProp = 0x50006;
// In the player's section: an object like an exit that never takes the
// double-click shortcut.
const uint32 kExcludedExit = 0x800002;
// SetUp writes a resource under each of these ids. Other ids the tests use, such as 0x0A000077 and
// 0x0A000099, are only markers to be found again in a field.
const uint32 kGrid = 0x0A000000, kWalkSet = 0x0A000001;
const uint32 kAnim = 0x0A000010, kTalkTable = 0x0A000011;
const uint32 kSpriteOffsetX = 0x0A000012, kSpriteBoxed = 0x0A000013, kSpritePlain = 0x0A000014;
// Script ids are built like object ids, with the section in the upper half. The tests only compare
// which id lands on an object's script stack.
const int32 kUseScript = 0x50009, kApproachScript = 0x50007;
// A floor's slope and base give a scale of (slope x y + base) / 256. The values are small and
// distinct because the tests only check that they are copied from the floor to whoever stands on
// it.
const int32 kFloorSlope = 2, kFloorBase = 100;
// Subtitles of section 5: "!!" is 13 pixels wide in the kit's font (two
// 8-pixel characters overlapping by 3) and 2 high.
const int32 kTextWidth = 13, kTextHeight = 2;

// Entry i of the animation: x 1000 + i, y 2000 + i, frame 50 + i.
Bytes animationBytes(int frames) {
	// The entry count comes first, then three words for each entry. With 12 frames the last entry
	// is number 11, which holds 1011, 2011 and 61.
	std::vector<uint32> words = { (uint32)frames };
	for (int i = 0; i < frames; i++)
		for (uint32 w : { 1000u + i, 2000u + i, 50u + i })
			words.push_back(w);
	return wordResource("Anim", words, 0, false);
}

// One 4 x 4 frame whose offsets are what matters: they decide whether a function treats the sprite
// as boxed, that is, sets ST_SCALED and draws it at the object's position instead of the
// animation's coordinates.
Bytes spriteBytes(int offsetX, int offsetY) {
	Frame f;
	f.width = 4;
	f.height = 4;
	f.offsetX = offsetX;
	f.offsetY = offsetY;
	f.pixels = Bytes(16, 9);
	return frameSetBytes({ f }, false);
}

// Runs Logic with real resources, objects and mouse, while the four other collaborators its
// constructor takes are null. A test may therefore only call script functions that get by without
// them. Every test gets a game directory and managers of its own.
class Sword1ScriptFunctionTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		SwordEngine::_state.showText = true;
		SwordEngine::_state.restoredGame = 0;
		ClusterSet set;
		CompactWords speaker, mega, floor, target, waiting, exitSpot, prop;
		// The first argument of set is a byte offset into the object: 0 is the type, 24 the
		// screen, and 52 to 64 the left, top, right and bottom of the mouse area.
		speaker.set(0, 1).set(24, kSection).set(52, 300).set(56, 300).set(60, 400).set(64, 400);
		// Type 5 marks a mega, which has a position (44, 48) and a direction (196). The prop
		// further down has type 1 and is refused where a mega is needed.
		mega.set(0, 5).set(44, 400).set(48, 300).set(196, 6);
		// A floor carries its walk grid as its resource, the script for getting to it at 88, and
		// its scale slope and base at 92 and 96.
		floor.set(32, (int32)kGrid).set(88, kApproachScript).set(92, kFloorSlope).set(96, kFloorBase);
		target.set(12, (int32)kFloor).set(84, kUseScript);
		// A wait in progress with five cycles left, so that a test can tell whether setting a
		// script cuts it short.
		waiting.set(8, LT_COUNTDOWN).set(40, 5);
		// The same words are used again for object 2 of section 128, which is kExcludedExit. The
		// two differ in nothing but their id, so a different outcome can only come from the id.
		exitSpot.set(72, 9);
		// The left and right edges add up to an odd number, so the middle has to be rounded down:
		// (100 + 201) / 2 = 150.
		prop.set(0, 1).set(52, 100).set(60, 201).set(64, 250);
		set.resource(compactListId(kSection)) = compactSectionBytes(
		    { speaker.words, mega.words, floor.words, target.words, waiting.words, exitSpot.words, prop.words }, false);
		CompactWords player;
		// Slope 0 and base 65536 give a scale of 256 at any height, which is full size. The player
		// starts at (200, 300), left of the wall in the walk grid.
		player.set(0, 5).set(12, (int32)kFloor).set(24, kSection).set(44, 200).set(48, 300).set(96, 65536);
		player.set(196, 2).set(332, (int32)kWalkSet).set(52, 300).set(56, 300).set(60, 400);
		std::vector<int32> playerWords = player.words;
		playerWords.resize(85 + 5 * 300, 0);
		set.resource(compactListId(128)) =
		    compactSectionBytes({ playerWords, CompactWords().words, exitSpot.words }, false);
		// Two characters whose separation is their own, the first scaled.
		CompactWords far, near;
		far.set(0, 5).set(4, ST_SCALED).set(44, 10).set(48, 100).set(92, 256).set(96, 25600);
		// Has the same slope and base as the other character but no ST_SCALED, so its separation
		// must come out unscaled.
		near.set(0, 5).set(44, 20).set(48, 100).set(92, 256).set(96, 25600);
		set.resource(compactListId(134)) = compactSectionBytes({ far.words }, false);
		set.resource(compactListId(131)) = compactSectionBytes({ near.words }, false);
		// Three free text objects.
		set.resource(compactListId(149)) = compactSectionBytes({ { 7 }, { 7 }, { 7 } }, false);
		// A text id is the section in the upper half and the line in the lower, so 0x50000 is "!!"
		// here, two characters long.
		set.resource(0x03000005) = textResourceBytes({ "!!", "!!!!" }, false);
		// Section 63's lines, two of which are spoken with a talking
		// animation the scripts do not give.
		set.resource(textListId(63, 0)) = textResourceBytes(std::vector<const char *>(20, "!!"), false);
		set.resource(0x0D010026) = animationBytes(3);
		set.resource(0x0D010025) = spriteBytes(2, 2);
		// A wall at x 250 from y 200 to 400.
		set.resource(kGrid) = walkGridBytes({ { 250, 200, 250, 400 } }, {}, false);
		set.resource(kWalkSet) = walkSetBytes(evenWalkSet(8));
		set.resource(kAnim) = animationBytes(12);
		std::vector<uint32> table;
		// One pair of animation and sprite for each direction, with no count in front: direction d
		// reads words 2d and 2d + 1. Only direction 3 gets the sprite with an x offset alone, so a
		// wrong index shows in the chosen sprite.
		for (uint32 d = 0; d < 8; d++) {
			table.push_back(kAnim);
			table.push_back(d == 3 ? kSpriteOffsetX : kSpriteBoxed);
		}
		set.resource(kTalkTable) = wordResource("Talk", table, 0, false);
		set.resource(kSpriteOffsetX) = spriteBytes(3, 0);
		set.resource(kSpriteBoxed) = spriteBytes(2, 2);
		set.resource(kSpritePlain) = spriteBytes(0, 0);
		// Room 25: the door and its floor, with the door's two animations.
		CompactWords door;
		// The list needs all nine entries because the door must have index 7 (0x190007) and its
		// floor index 8 (0x190008).
		set.resource(compactListId(25)) = compactSectionBytes(
		    { CompactWords().words, CompactWords().words, CompactWords().words, CompactWords().words,
		      CompactWords().words, CompactWords().words, CompactWords().words, door.words, CompactWords().words },
		    false);
		// This animation's only entry is 1000, 2000, frame 50, the one below has 700, 800, frame
		// 3. The door's fields thus show which of the two was applied.
		set.resource(0x0A07002A) = animationBytes(1);
		std::vector<uint32> closed = { 1, 700, 800, 3 };
		set.resource(0x0A07002C) = wordResource("Anim", closed, 0, false);
		set.resource(0x0A070029) = spriteBytes(0, 0);
		set.resource(0x0A07002B) = spriteBytes(0, 0);
		addResidentSections(set);
		writeClusters(_game, set);
		// The order matters from here on. The resource manager opens the clusters just written,
		// the object manager reads through it, and the section must be entered before its objects
		// can be fetched. Logic takes the mouse in its constructor, so the mouse gets its pointer
		// to Logic afterwards, through enableInput.
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		_objects->enterSection(kSection);
		_mouse.reset(new Mouse(&_system, _res.get(), _objects.get()));
		_logic.reset(new Logic(_objects.get(), _res.get(), nullptr, _mouse.get(), nullptr, nullptr, nullptr));
		_logic->initialize();
		_mouse->enableInput(_logic.get(), nullptr);
		_mouse->initialize();
	}
	// Takes the managers down in the reverse order of their construction, since each holds plain
	// pointers to those made before it. The restore flag is static and would otherwise make the
	// next test's enterRoom act as if a game had been restored.
	void TearDown() override {
		_logic.reset();
		_mouse.reset();
		_objects.reset();
		_res.reset();
		SwordEngine::_state.restoredGame = 0;
	}

	// Gives the live object, not a copy: a pointer fetched before a call shows what the call
	// changed.
	Compact *object(uint32 id) { return _objects->fetchObject(id); }
	uint32 &var(uint32 n) { return Logic::_scriptVars[n]; }

	// One frame of the mouse in which these button bits reach the scripts
	// (they arrive a frame after they happened).
	void mouseFrame(uint16 bits) {
		// The first call brings the buttons in and the second makes them visible to the scripts.
		// Without buttons one call is enough, and it also replaces what an earlier frame left.
		if (bits)
			_mouse->engine(320, 200, bits);
		_mouse->engine(320, 200, 0);
	}

	TempGameDir _game{ "sword1" };
	TestSystem &_system = sword1System();
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
	std::unique_ptr<Mouse> _mouse;
	std::unique_ptr<Logic> _logic;
};

} // End of anonymous namespace

TEST_F(Sword1ScriptFunctionTest, FramesComeFromTheirAnimationEntryAndFrame999IsTheLast) {
	struct Case {
		const char *name;
		bool full;
		int32 frame;
		int32 entry;
	} cases[] = {
		{ "set frame 0", false, 0, 0 },
		{ "set frame 999", false, 999, 11 },
		{ "full set frame 4", true, 4, 4 },
		{ "full set frame 999", true, 999, 11 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Compact *cpt = object(kMega);
		cpt->posX = 400;
		cpt->posY = 300;
		// Set beforehand, like the position, because the cases share one mega. The flag must be
		// cleared for a sprite without offsets, and the full form has moved the object in an
		// earlier case.
		cpt->status = ST_SCALED;
		const int result = c.full ? _logic->fnFullSetFrame(cpt, kMega, kAnim, kSpritePlain, c.frame, 0, 0, 0)
		                          : _logic->fnSetFrame(cpt, kMega, kAnim, kSpritePlain, c.frame, 0, 0, 0);
		EXPECT_EQ(CALL_GO_ON, result);
		EXPECT_EQ(1000 + c.entry, cpt->drawX);
		EXPECT_EQ(2000 + c.entry, cpt->drawY);
		EXPECT_EQ(50 + c.entry, cpt->frame);
		EXPECT_EQ((int32)kSpritePlain, cpt->resource);
		EXPECT_EQ(0, cpt->status & ST_SCALED);
		EXPECT_EQ(c.full ? 1000 + c.entry : 400, cpt->posX) << "only the full form moves the object";
		EXPECT_EQ(c.full ? 2000 + c.entry : 300, cpt->posY);
	}
}

TEST_F(Sword1ScriptFunctionTest, AnAnimationFromATalkTableTakesTheEntryOfTheDirectionAndOneOffsetBoxesItsSprite) {
	Compact *cpt = object(kMega);
	cpt->dir = 3;
	cpt->posX = 400;
	cpt->posY = 300;
	// A leftover value, to show that starting an animation clears it.
	cpt->sync = 7;
	EXPECT_EQ(CALL_YIELD, _logic->fnAnim(cpt, kMega, kTalkTable, 0, 0, 0, 0, 0));
	EXPECT_EQ((int32)kAnim, cpt->animRes);
	EXPECT_EQ((int32)kSpriteOffsetX, cpt->resource) << "the fourth entry, for direction 3";
	EXPECT_EQ(LT_PLAY_FRAMES, cpt->logic);
	EXPECT_EQ(0, cpt->animStep);
	EXPECT_EQ(0, cpt->sync);
	EXPECT_NE(0, cpt->status & ST_SCALED) << "an x offset alone makes the sprite boxed here";
	EXPECT_EQ(400, cpt->drawX);
	EXPECT_EQ(300, cpt->drawY);

	// Speech needs both offsets to draw the same sprite at the position.
	cpt->drawX = cpt->drawY = 0;
	EXPECT_EQ(CALL_YIELD, _logic->fnISpeak(cpt, kMega, kTalkTable, 0x50000, 0, 0, 0, 0));
	EXPECT_EQ((int32)kSpriteOffsetX, cpt->resource);
	EXPECT_EQ(0, cpt->status & ST_SCALED);
	// Direction 0 reads the table's first pair, whose sprite has both offsets.
	cpt->dir = 0;
	EXPECT_EQ(CALL_YIELD, _logic->fnAnim(cpt, kMega, kTalkTable, 0, 0, 0, 0, 0));
	EXPECT_EQ((int32)kSpriteBoxed, cpt->resource);
}

TEST_F(Sword1ScriptFunctionTest, ScriptTreesAreHandedOnOrPushed) {
	// Set and preset start the object's tree anew at level 0; a preset lets
	// a running wait finish first.
	Compact *waiting = object(kWaiting);
	waiting->scriptStack.stackLevel = 2;
	EXPECT_EQ(CALL_GO_ON, _logic->cfnPresetScript(0, 0, kWaiting, 0x50003, 0, 0, 0, 0));
	EXPECT_EQ(0, waiting->scriptStack.stackLevel);
	EXPECT_EQ(0x50003, waiting->scriptStack.scriptIds[0]);
	// The resume position of a script that has not run yet is its own id, so both stacks must be
	// written whenever a script is set or pushed.
	EXPECT_EQ(0x50003, waiting->scriptStack.resumePositions[0]);
	EXPECT_EQ(LT_COUNTDOWN, waiting->logic);
	EXPECT_EQ(5, waiting->pause);
	Compact *prop = object(kProp);
	EXPECT_EQ(CALL_GO_ON, _logic->cfnPresetScript(0, 0, kProp, 0x50004, 0, 0, 0, 0));
	EXPECT_EQ(LT_RUN_SCRIPT, prop->logic) << "an idle object runs the preset script";
	EXPECT_EQ(CALL_GO_ON, _logic->cfnSetScript(0, 0, kWaiting, 0x50005, 0, 0, 0, 0));
	EXPECT_EQ(LT_RUN_SCRIPT, waiting->logic);
	EXPECT_EQ(0x50005, waiting->scriptStack.scriptIds[0]);

	// Interacting takes the target's floor and pushes its use script.
	Compact *mega = object(kMega);
	// With level 1 running, the pushed script belongs at level 2 and the lower levels stay for the
	// return.
	mega->scriptStack.stackLevel = 1;
	EXPECT_EQ(CALL_YIELD, _logic->fnInteract(mega, kMega, kTarget, 0, 0, 0, 0, 0));
	// This step also prepares the next one: the mega had no place before, and fnGetTo finds the
	// approach script through the floor stored here.
	EXPECT_EQ((int32)kFloor, mega->place);
	EXPECT_EQ(kFloorSlope, mega->scaleSlope);
	EXPECT_EQ(kFloorBase, mega->scaleBase);
	EXPECT_EQ(2, mega->scriptStack.stackLevel);
	EXPECT_EQ(kUseScript, mega->scriptStack.scriptIds[2]);
	EXPECT_EQ(kUseScript, mega->scriptStack.resumePositions[2]);
	// Getting to a place pushes its floor's approach script.
	EXPECT_EQ(CALL_YIELD, _logic->fnGetTo(mega, kMega, 0, 0, 0, 0, 0, 0));
	EXPECT_EQ(3, mega->scriptStack.stackLevel);
	EXPECT_EQ(kApproachScript, mega->scriptStack.scriptIds[3]);

	// A click's interaction becomes the player's one script.
	Compact *player = object(PLAYER_OBJECT);
	player->scriptStack.stackLevel = 3;
	player->logic = LT_FOLLOW_ROUTE;
	// The calling object is the prop, but the script goes to the player. Its nested scripts and
	// its walk are dropped, where fnInteract would have pushed one level more.
	EXPECT_EQ(CALL_YIELD, _logic->cfnClickInteract(prop, kProp, kTarget, 0, 0, 0, 0, 0));
	EXPECT_EQ(0, player->scriptStack.stackLevel);
	EXPECT_EQ(kUseScript, player->scriptStack.scriptIds[0]);
	EXPECT_EQ(kUseScript, player->scriptStack.resumePositions[0]);
	EXPECT_EQ(LT_RUN_SCRIPT, player->logic);
}

TEST_F(Sword1ScriptFunctionTest, StandingKeepsOrTakesADirectionAndABadOneChangesNothing) {
	Compact *mega = object(kMega);
	mega->walkAnimRes = 0x0A000099;
	EXPECT_EQ(CALL_YIELD, _logic->fnStand(mega, kMega, 8, 0, 0, 0, 0, 0));
	EXPECT_EQ(6, mega->dir) << "direction 8 keeps the one it has";
	// The standing frame is 96 plus the direction: 102 for direction 6, 97 for direction 1.
	EXPECT_EQ(96 + 6, mega->frame);
	EXPECT_EQ(0x0A000099, mega->resource);
	EXPECT_NE(0, mega->status & ST_SCALED);
	EXPECT_EQ(400, mega->drawX);

	EXPECT_EQ(CALL_YIELD, _logic->fnStandAt(mega, kMega, 420, 310, 1, 0, 0, 0));
	EXPECT_EQ(420, mega->posX);
	EXPECT_EQ(310, mega->drawY);
	EXPECT_EQ(96 + 1, mega->frame);

	// The whole object is compared, so a function that moved the mega to (100, 100) before
	// checking the direction would be caught. Directions 0 to 7 are taken as they are and 8 means
	// the present one; anything else returns CALL_GO_ON instead of CALL_YIELD.
	const Compact before = *mega;
	for (int32 dir : { 9, -1 }) {
		SCOPED_TRACE(dir);
		EXPECT_EQ(CALL_GO_ON, _logic->fnStandAt(mega, kMega, 100, 100, dir, 0, 0, 0));
		EXPECT_EQ(CALL_GO_ON, _logic->fnStand(mega, kMega, dir, 0, 0, 0, 0, 0));
		EXPECT_EQ(0, memcmp(&before, mega, sizeof(before))) << "the mega is left as it was";
	}
}

TEST_F(Sword1ScriptFunctionTest, FacingCountsHowFarTheObjectLooksAwayFromTheCaller) {
	// The caller stands right of the object, on its line.
	Compact *caller = object(PLAYER_OBJECT);
	caller->posX = 500;
	caller->posY = 300;
	struct Case {
		int32 objectDir, result;
	} cases[] = { { 2, 0 }, { 6, 4 }, { 1, 1 }, { 3, 1 }, { 7, 3 }, { 0, 2 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.objectDir);
		object(kMega)->dir = c.objectDir;
		// A value no case expects, so that a result left by the case before cannot pass.
		var(SV_RESULT) = 99;
		EXPECT_EQ(CALL_YIELD, _logic->fnIsFacing(caller, PLAYER_OBJECT, kMega, 0, 0, 0, 0, 0));
		EXPECT_EQ((uint32)c.result, var(SV_RESULT));
	}
	// The prop is of type 1 and has no direction to judge by. The death check runs the call in a
	// child process, so this test's own objects are untouched.
	EXPECT_DEATH(_logic->fnIsFacing(caller, PLAYER_OBJECT, kProp, 0, 0, 0, 0, 0), "Target isn't a mega!");
}

TEST_F(Sword1ScriptFunctionTest, PositionsOfMegasAndPropsWithTheSeparationAtTheirScale) {
	struct Case {
		const char *name;
		uint32 object;
		uint32 x, y, separation;
	} cases[] = {
		// Scale (100 x 256 + 25600) / 256 = 200: 70 x 200 / 256.
		{ "the scaled mega of its own separation", 0x860000, 10, 100, 54 },
		{ "unscaled, its own separation", 0x830000, 20, 100, 61 },
		// The middle of the mouse box's x range and its bottom.
		{ "a prop", kProp, 150, 250, 42 },
	};
	// The scaled mega's 70 x 200 / 256 is 54.7 and is cut to 54. The prop has neither ST_SCALED
	// nor a position of its own, so its place is taken from the mouse area.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		object(c.object)->dir = 5;
		EXPECT_EQ(CALL_GO_ON, _logic->fnGetPos(0, 0, c.object, 0, 0, 0, 0, 0));
		EXPECT_EQ(c.x, var(SV_RESULT));
		EXPECT_EQ(c.y, var(SV_RESULT_2));
		EXPECT_EQ(5u, var(SV_RESULT_3));
		EXPECT_EQ(c.separation, var(SV_RESULT_4));
	}
}

TEST_F(Sword1ScriptFunctionTest, ThePlayersWalkSaysWhetherItStartedAndADoubleClickOnAnExitArrivesAtOnce) {
	struct Case {
		const char *name;
		int32 x;
		uint16 buttons;
		uint32 clicked;
		int result;
		int32 signal, logic, endX;
	} cases[] = {
		{ "a walk", 230, 0, 0, CALL_YIELD, 1, LT_FOLLOW_ROUTE, 200 },
		{ "onto the wall", 250, 0, 0, CALL_GO_ON, 1, LT_RUN_SCRIPT, 200 },
		{ "behind the wall", 300, 0, 0, CALL_GO_ON, 0, LT_RUN_SCRIPT, 200 },
		{ "both buttons on an exit", 230, MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN, kExit, CALL_YIELD, 1, LT_RUN_SCRIPT, 230 },
		{ "one button on an exit", 230, MOUSE_LEFT_DOWN, kExit, CALL_YIELD, 1, LT_FOLLOW_ROUTE, 200 },
		{ "both buttons on a listed hot spot", 230, MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN, kExcludedExit, CALL_YIELD, 1,
		  LT_FOLLOW_ROUTE, 200 },
		{ "both buttons with nothing clicked", 230, MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN, 0, CALL_YIELD, 1, LT_FOLLOW_ROUTE,
		  200 },
		// The scripts left the id of an object whose section has gone.
		{ "both buttons on an object of a closed section", 230, MOUSE_LEFT_DOWN | MOUSE_RIGHT_DOWN, 0x60001, CALL_YIELD, 1,
		  LT_FOLLOW_ROUTE, 200 },
	};
	// The wall at x 250 divides the cases: 230 can be reached, 250 lies on the wall and 300 behind
	// it. The return value tells whether to wait, as signalWord is 1 on the wall too although no
	// walk starts. A started walk leaves the player at 200, since fnWalk only lays the route and
	// the steps come with later cycles.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Compact *player = object(PLAYER_OBJECT);
		player->posX = 200;
		player->posY = 300;
		player->dir = 2;
		player->logic = LT_RUN_SCRIPT;
		// Neither 0 nor 1, so every case proves that fnWalk writes the signal itself. The two
		// variables below get 5 for the same reason, to show them being cleared.
		player->signalWord = 77;
		var(SV_ON_WALK_GRID) = var(SV_ROUTE_AGAIN) = 5;
		var(SV_CLICKED_OBJECT) = c.clicked;
		// Must come before fnWalk, which looks at the buttons the mouse holds at that moment. Both
		// button bits in one frame stand for the double-click.
		mouseFrame(c.buttons);
		EXPECT_EQ(c.result, _logic->fnWalk(player, PLAYER_OBJECT, c.x, 300, 2, 0, 0, 0));
		EXPECT_EQ(c.signal, player->signalWord);
		EXPECT_EQ(c.logic, player->logic);
		EXPECT_EQ(c.endX, player->posX);
		if (c.endX != 200) {
			EXPECT_EQ(96 + 2, player->frame) << "standing at the walk's end";
		}
		if (c.signal && c.result == CALL_YIELD) {
			EXPECT_EQ(0u, var(SV_ON_WALK_GRID));
			EXPECT_EQ(0u, var(SV_ROUTE_AGAIN));
		}
	}
}

TEST_F(Sword1ScriptFunctionTest, ASubtitleStandsAboveItsSpeakerWithinTheView) {
	struct Case {
		const char *name;
		uint32 speaker;
		int32 left, top, right;
		uint32 room, scrollX, scrollY;
		bool animated;
		int32 x, y;
	} cases[] = {
		{ "centred above the head", kSpeaker, 300, 300, 400, 5, 0, 0, false, 350 - kTextWidth / 2, 300 - kTextHeight - 20 },
		{ "pushed left at the right edge", kSpeaker, 900, 300, 900, 5, 0, 0, false, 764 - kTextWidth, 278 },
		{ "the same, scrolled", kSpeaker, 1000, 300, 1000, 5, 100, 0, false, 864 - kTextWidth, 278 },
		{ "pushed down at the top", kSpeaker, 300, 100, 400, 5, 0, 0, false, 344, 131 },
		{ "the player without a talking animation", PLAYER_OBJECT, 300, 300, 400, 5, 0, 0, false, 448 - kTextWidth / 2,
		  524 - kTextHeight },
		{ "the player talking in room 79", PLAYER_OBJECT, 300, 300, 400, 79, 0, 0, true, 400, 278 },
		{ "the player talking elsewhere", PLAYER_OBJECT, 300, 300, 400, 5, 0, 0, true, 344, 278 },
		{ "the second walker in room 10", SECOND_WALKER, 300, 300, 400, 10, 0, 0, false, 448 - kTextWidth / 2,
		  524 - kTextHeight },
		{ "the second walker elsewhere", SECOND_WALKER, 300, 300, 400, 11, 0, 0, false, 344, 278 },
	};
	// The text is centred on the mouse area and 20 pixels above it: x 350 - 6 = 344, y 300 - 2 -
	// 20 = 278. It is then kept inside the view, which starts at 128 plus the scroll, so the right
	// limit is 128 + 640 - 4 = 764, or 864 when scrolled by 100. Speakers not seen in the room get
	// the middle of the view's bottom instead: 128 + 320 = 448 and 128 + 400 - 4 = 524.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Compact *cpt = object(c.speaker);
		cpt->hotLeft = c.left;
		cpt->hotTop = c.top;
		cpt->hotRight = c.right;
		cpt->screen = kSection;
		cpt->resource = 0x0A000077;
		var(SV_ROOM) = c.room;
		var(SV_SCROLL_X) = c.scrollX;
		var(SV_SCROLL_Y) = c.scrollY;
		EXPECT_EQ(CALL_YIELD, _logic->fnISpeak(cpt, (int32)c.speaker, c.animated ? kAnim : 0, 0x50000,
		                                       c.animated ? (int32)kSpritePlain : 0, 0, 0, 0));
		EXPECT_EQ(LT_TALKING, cpt->logic);
		if (!c.animated) {
			EXPECT_EQ(0, cpt->animRes);
			EXPECT_EQ(0x0A000077, cpt->resource) << "a line without animation keeps the sprite";
		}
		EXPECT_EQ(2 + 5, cpt->talkCycles) << "the length of the line and five";
		Compact *text = object((uint32)cpt->talkTextId);
		EXPECT_EQ(cpt->talkTextId, text->target);
		EXPECT_EQ(kSection, text->screen);
		EXPECT_EQ(c.x, text->posX);
		EXPECT_EQ(c.y, text->posY);
		EXPECT_EQ(c.x, text->drawX);
		EXPECT_EQ(c.y, text->drawY);
		// The line ends and gives its text object back.
		cpt->talkCycles = 0;
		// With no cycles left this step ends the line. Each case has to do it, because there are
		// only three text objects for nine cases.
		_logic->speechStep(cpt);
		EXPECT_EQ(0, text->status);
	}
}

TEST_F(Sword1ScriptFunctionTest, TwoLinesWithoutATalkingAnimationAreGivenTheirs) {
	struct Case {
		int32 text, cdt, spr;
		int32 animRes, resource;
	} cases[] = {
		{ 0x3F0012, 0, 0, 0x0D010026, 0x0D010025 },
		{ 0x3F0013, 0, 0, 0x0D010026, 0x0D010025 },
		{ 0x3F0014, 0, 0, 0, 0x0A000077 },                   // another line keeps none
		{ 0x3F0012, kAnim, kSpritePlain, kAnim, kSpritePlain },  // one given its own keeps it
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << c.text << " " << c.cdt);
		Compact *cpt = object(kSpeaker);
		cpt->resource = 0x0A000077;
		cpt->posX = 345;
		cpt->posY = 355;
		EXPECT_EQ(CALL_YIELD, _logic->fnISpeak(cpt, kSpeaker, c.cdt, c.text, c.spr, 0, 0, 0));
		EXPECT_EQ(c.animRes, cpt->animRes);
		EXPECT_EQ(c.resource, cpt->resource);
		if (c.animRes == 0x0D010026) {
			EXPECT_NE(0, cpt->status & ST_SCALED) << "its sprite is boxed";
			// The boxed sprite is drawn at the speaker's position, not at the 1000 in the
			// animation's first entry.
			EXPECT_EQ(345, cpt->drawX);
		}
		cpt->talkCycles = 0;
		_logic->speechStep(cpt);
	}
}

TEST_F(Sword1ScriptFunctionTest, ALineWithoutVoiceStaysItsCyclesAndAClickEndsItOnlyAfterTheThird) {
	struct Case {
		const char *name;
		int clickAt;  // the speech step that sees a click, 0 for none
		int endsAt;
		bool subtitles = true;
	} cases[] = {
		{ "no click: the length and five cycles", 0, 8 },
		{ "a click in the first three cycles", 2, 8 },
		{ "a click on the third", 3, 8 },
		{ "a click on the fourth", 4, 4 },
		// Without a voice the text is the line, whatever the setting.
		{ "subtitles off", 0, 8, false },
	};
	// "!!" gets 2 + 5 = 7 cycles. Seven steps count them down and the eighth finds none left and
	// ends the line. A click on step 1, 2 or 3 is lost rather than remembered, so it does not end
	// the line on step 4.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SwordEngine::_state.showText = c.subtitles;
		Compact *cpt = object(kSpeaker);
		ASSERT_EQ(CALL_YIELD, _logic->fnISpeak(cpt, kSpeaker, 0, 0x50000, 0, 0, 0, 0));
		SwordEngine::_state.showText = true;
		const uint32 textId = (uint32)cpt->talkTextId;
		EXPECT_NE(0, object(textId)->status) << "the subtitle is up";
		int endedAt = 0;
		// Ten steps are more than any case needs. If the line never ends, endedAt stays 0 and the
		// check below fails instead of the loop running on.
		for (int step = 1; step <= 10 && !endedAt; step++) {
			mouseFrame(step == c.clickAt ? MOUSE_LEFT_DOWN : 0);
			EXPECT_EQ(0, _logic->speechStep(cpt));
			if (cpt->logic == LT_RUN_SCRIPT)
				endedAt = step;
		}
		EXPECT_EQ(c.endsAt, endedAt);
		EXPECT_EQ(0, object(textId)->status) << "the subtitle is gone";
	}
}

TEST_F(Sword1ScriptFunctionTest, MusicAndTheEndOfTheGameAreSetForTheEngine) {
	var(SV_MUSIC_TUNE) = 12;
	EXPECT_EQ(CALL_GO_ON, _logic->fnPlayMusic(0, 0, 153, 1, 0, 0, 0, 0));
	EXPECT_EQ(12u, var(SV_MUSIC_TUNE)) << "tune 153 is never played";
	EXPECT_EQ(CALL_GO_ON, _logic->fnPlayMusic(0, 0, 40, 1, 0, 0, 0, 0));
	EXPECT_EQ(40u, var(SV_MUSIC_TUNE)) << "a looping tune comes back after a restore";
	EXPECT_EQ(CALL_GO_ON, _logic->fnPlayMusic(0, 0, 41, 0, 0, 0, 0, 0));
	EXPECT_EQ(0u, var(SV_MUSIC_TUNE));
	var(SV_MUSIC_TUNE) = 40;
	EXPECT_EQ(CALL_GO_ON, _logic->fnStopMusic(0, 0, 0, 0, 0, 0, 0, 0));
	EXPECT_EQ(0u, var(SV_MUSIC_TUNE));

	Compact *cpt = object(kProp);
	// Script variable 1040 chooses the panel: 4 brings the end of the game, 3 the death panel. In
	// both cases the object's script is ended.
	for (uint32 state : { 3u, 4u }) {
		SCOPED_TRACE(state);
		SwordEngine::_state.panelMode = PANEL_NORMAL;
		var(1040) = state;
		cpt->logic = LT_RUN_SCRIPT;
		EXPECT_EQ(CALL_YIELD, _logic->fnDeathScreen(cpt, kProp, 0, 0, 0, 0, 0, 0));
		EXPECT_EQ(state == 4 ? PANEL_THE_END : PANEL_DEATH, SwordEngine::_state.panelMode);
		EXPECT_EQ(LT_END_SCRIPT, cpt->logic);
	}
	SwordEngine::_state.panelMode = PANEL_NORMAL;
	SwordEngine::_state.restartRequested = false;
	cpt->logic = LT_RUN_SCRIPT;
	EXPECT_EQ(CALL_YIELD, _logic->fnRestartGame(cpt, kProp, 0, 0, 0, 0, 0, 0));
	EXPECT_TRUE(SwordEngine::_state.restartRequested);
	EXPECT_EQ(LT_END_SCRIPT, cpt->logic);
	SwordEngine::_state.restartRequested = false;
}

TEST_F(Sword1ScriptFunctionTest, TheDemoEndsWithItsMessageWhereTheFullGameHasNoEnd) {
	_system.makeCurrent();
	// The flag is static and decides between the two outcomes, so it is put back before the second
	// call as well as for later tests.
	SwordEngine::_state.isDemo = true;
	SwordEngine::_state.mustQuit = false;
	// The message is answered with Enter.
	_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	Compact *cpt = object(kProp);
	cpt->logic = LT_RUN_SCRIPT;
	EXPECT_EQ(CALL_YIELD, _logic->fnQuitGame(cpt, kProp, 0, 0, 0, 0, 0, 0));
	EXPECT_TRUE(SwordEngine::_state.mustQuit);
	EXPECT_EQ(LT_END_SCRIPT, cpt->logic);
	SwordEngine::_state.isDemo = false;
	SwordEngine::_state.mustQuit = false;
	// The pattern is a regular expression, hence the escaped brackets.
	EXPECT_DEATH(_logic->fnQuitGame(cpt, kProp, 0, 0, 0, 0, 0, 0), "fnQuitGame\\(\\) called");
}

TEST_F(Sword1ScriptFunctionTest, EnteringARoomPlacesThePlayerUnlessARestoredGameKeepsItsSpot) {
	var(SV_ENTRY_X) = 320;
	var(SV_ENTRY_Y) = 330;
	var(SV_ENTRY_FACING) = 4;
	var(SV_ENTRY_STANCE) = 0;
	var(SV_ENTRY_FLOOR) = kFloor;
	var(SV_NEXT_ROOM) = kSection;
	Compact *player = object(PLAYER_OBJECT);

	// No game has been restored, so the entry variables set above place the player, and its scale
	// comes from the entry floor.
	_logic->enterRoom(kSection);
	EXPECT_EQ(kSection, player->screen);
	EXPECT_EQ(320, player->posX);
	EXPECT_EQ(330, player->posY);
	EXPECT_EQ(4, player->dir);
	EXPECT_EQ((int32)kFloor, player->place);
	EXPECT_EQ(kFloorSlope, player->scaleSlope);

	// Saved standing: the player stays where the save put it.
	player->posX = 250;
	player->logic = LT_RUN_SCRIPT;
	var(SV_PLAYER_MOVING) = 0;
	SwordEngine::_state.restoredGame = 1;
	_logic->enterRoom(kSection);
	EXPECT_EQ(250, player->posX);
	EXPECT_EQ(LT_RUN_SCRIPT, player->logic);
	// The restore flag is used up by entering one room, which is why it is set again before the
	// next call.
	EXPECT_EQ(0u, SwordEngine::_state.restoredGame);
	EXPECT_EQ(1u, var(SV_POINTER_MODE) & 1) << "the player has control again";

	// Saved during a walk: standing idle at the room's entry spot.
	player->posX = 250;
	player->logic = LT_FOLLOW_ROUTE;
	player->scriptStack.stackLevel = 2;
	var(SV_PLAYER_MOVING) = 1;
	SwordEngine::_state.restoredGame = 1;
	// The entry variables still hold 320 and 330. The interrupted walk is not taken up again: its
	// script stack and the moving flag are cleared with it.
	_logic->enterRoom(kSection);
	EXPECT_EQ(320, player->posX);
	EXPECT_EQ(330, player->posY);
	EXPECT_EQ(96 + 4, player->frame);
	EXPECT_EQ(LT_NONE, player->logic);
	EXPECT_EQ(0, player->scriptStack.stackLevel);
	EXPECT_EQ(0u, var(SV_PLAYER_MOVING));
}

TEST_F(Sword1ScriptFunctionTest, Room25SetsItsDoorByThePlayersFloorOnceTheGuardHasGone) {
	// The door can only be fetched once its section is open, and the loop does so before enterRoom
	// runs.
	_objects->enterSection(25);
	var(SV_ENTRY_FLOOR) = kFloor;
	var(SV_NEXT_ROOM) = 25;
	struct Case {
		const char *name;
		uint32 state;
		int32 place;
		int32 frame, resource, x;
	} cases[] = {
		{ "the player on the door's floor", 4, 0x190008, 50, 0x0A070029, 1000 },
		{ "the player elsewhere", 4, (int32)kFloor, 3, 0x0A07002B, 700 },
		{ "the guard still there", 3, 0x190008, 0, 0, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		Compact *door = object(0x190007);
		// Cleared each time, so that the last case shows a door left alone and not the result of
		// the case before.
		door->frame = door->resource = door->posX = 0;
		var(180) = c.state;
		object(PLAYER_OBJECT)->place = c.place;
		_logic->enterRoom(25);
		EXPECT_EQ(c.frame, door->frame);
		EXPECT_EQ(c.resource, door->resource);
		EXPECT_EQ(c.x, door->posX);
	}
}
