// Actors of the stack-machine games, versions 6 to 8 and the HE releases:
// a new AKOS costume on a walking actor, the saved record, the HE costume
// numbers and talk rules, the partial resets, the box fitting of version 7
// and the HE pick of the actor under the pointer.

#include <gtest/gtest.h>

#include "common/stream.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <string.h>
#include <vector>

namespace {

using KlermTest::StackAssembler;

// An AKOS costume whose animation 1 shows one cel on limb 0, every facing.
KlermTest::AkosCostume oneCelCostume() {
	KlermTest::AkosCostume c;
	KlermTest::Picture p(8, 8);
	for (byte &b : p.pixels)
		b = 3;
	c.cels = {{p, 0, 0, 0, 0}};
	c.sequences = {0x00};
	for (int frame = 1; frame <= 3; frame++)
		for (int dir = 0; dir < 4; dir++)
			c.anims.push_back({KlermTest::akosAnimIndex(frame, dir), {{0, 2, 0, 0}}});
	return c;
}

// A game of gameid with that costume in room 1, whose floor is one box;
// the boot script loads the room and then only waits. The room is as large
// as the largest screen. Script 2 waits
// forever, for a test to name as an actor's walk script.
struct LaterActorGame : StackGame {
	Klerm::Actor *a = nullptr;

	LaterActorGame(const char *gameid, int version) : StackGame(gameid, version) {
		StackAssembler boot(version);
		boot.loadRoom(1);
		const size_t top = boot.here();
		boot.breakHere().jumpTo(top);
		StackAssembler waiting(version);
		const size_t loop = waiting.here();
		waiting.breakHere().jumpTo(loop);
		KlermTest::Game g = game(boot);
		g.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 3));
		g.rooms[0].boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 100, 319, 190)};
		// No room code: the writer stops it in the version's own byte code.
		g.rooms[0].entryCode.clear();
		g.rooms[0].exitCode.clear();
		g.scripts.push_back({2, 1, waiting.code()});
		g.akosCostumes.push_back(oneCelCostume());
		start(g);
		if (!e)
			return;
		e->runBootscript();
		a = e->derefActor(1, "test");
	}
};

// What the old code did: the actor hidden and shown again, put back on
// its box, its walk ended.
TEST(KlermLaterActors, AnAkosActorThatChangesCostumeWalksOnFromWhereItStands) {
	const struct Case {
		const char *game;
		int version;
	} cases[] = {{"tentacle", 6}, {"dig", 7}, {"comi", 8}, {"airport", 6}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.game);
		LaterActorGame g(c.game, c.version);
		ASSERT_TRUE(g.e) << g.t.lastError();
		if (!(g.e->_game.features & Klerm::GF_NEW_COSTUMES)) {
			// The classic costumes of the same version: the actor is hidden
			// and shown, which ends its walk.
			Klerm::Actor *a = g.a;
			a->putActor(100, 150, 1);
			a->startWalkActor(250, 150, -1);
			a->walkStep();
			ASSERT_NE(0, a->_walkState);
			a->setActorCostume(0);
			EXPECT_EQ(0, a->_walkState);
			continue;
		}
		Klerm::Actor *a = g.a;
		a->setActorCostume(1);
		a->putActor(100, 150, 1);
		ASSERT_TRUE(a->_shown);
		a->startWalkActor(250, 150, -1);
		for (int i = 0; i < 3; i++)
			a->walkStep();
		const Common::Point walkedTo = a->_position;
		const byte state = a->_walkState;
		ASSERT_GT(walkedTo.x, 100);
		ASSERT_NE(0, state & Klerm::kWalkInLeg);
		a->setAnimVar(3, 7);
		a->_colorMap[40] = 3;
		a->setActorCostume(1);
		EXPECT_EQ(walkedTo, a->_position);
		EXPECT_EQ(state, a->_walkState);
		EXPECT_TRUE(a->_shown);
		EXPECT_EQ(0, a->getAnimVar(3));
		EXPECT_EQ(a->_initAnim, a->_currentAnim) << "the new costume's init animation runs";
		for (int i : {0, 31, 40, 255})
			EXPECT_EQ(0xFF, a->_colorMap[i]) << i;
		a->walkStep();
		EXPECT_GT(a->_position.x, walkedTo.x) << "and the walk goes on";
	}
}

// Every field of the record the save holds, each set to a value of its
// own, comes back; the older saves read what their versions hold.
TEST(KlermLaterActors, AnActorsSavedFieldsComeBackFromASave) {
	LaterActorGame g("airport", 6);
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::Actor saved(g.e, 5);
	saved._position = Common::Point(-12, 345);
	saved._heDrawOffsetX = -7;
	saved._heDrawOffsetY = 9;
	saved._speechFrequency = 300;
	saved._speechPan = 20;
	saved._speechVolume = 90;
	saved._boxScaleValue = 0x8003;
	saved._drawIntoBackground = true;
	saved._mirrorFlip = true;
	saved._heHideLimbs = true;
	saved._heRenderPalette = 4;
	saved._heColorMapNum = 6;
	saved._heCondMask = 0x30001;
	saved._drawLayer = -3;
	saved._soundList[31] = 0x1234;
	saved._animVar[26] = 0xFFFE;
	saved._colorMap[200] = 77;
	saved._walkPlan.pendingPoint = Common::Point(40, 50);
	for (int i = 0; i < Klerm::kNumLimbs; i++) {
		saved._limbState.jumpTableOffset[i] = (uint16)(100 + i);
		saved._limbState.jumpTableSize[i] = (uint16)(3 + i);
		saved._limbState.conditionTableOffset[i] = 0x10000u + i;
		saved._limbState.animNum[i] = (uint16)i;
	}
	const struct Case {
		uint32 version;
		int layer;
		bool heTables;
		bool palettes;
		// Sounds of one byte before version 62.
		int sound;
	} cases[] = {
	    {Klerm::CURRENT_VER, -3, true, true, 0x1234},
	    // A layer of one byte, read back unsigned.
	    {57, 253, false, false, 0x34},
	    {64, -3, false, true, 0x1234},
	    {65, -3, true, true, 0x1234},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		Klerm::Actor loaded(g.e, 5);
		std::vector<byte> buffer(4096);
		Common::MemoryWriteStream out(buffer.data(), (uint32)buffer.size());
		Klerm::Serializer writer(0, &out, c.version);
		saved.saveOrLoad(&writer);
		Common::MemoryReadStream in(buffer.data(), (uint32)buffer.size());
		Klerm::Serializer reader(&in, 0, c.version);
		loaded.saveOrLoad(&reader);
		ASSERT_FALSE(reader.failed());
		EXPECT_EQ(saved._position, loaded._position);
		EXPECT_EQ(-7, loaded._heDrawOffsetX);
		EXPECT_EQ(9, loaded._heDrawOffsetY);
		EXPECT_EQ(300, loaded._speechFrequency);
		EXPECT_EQ(20, loaded._speechPan);
		EXPECT_EQ(90, loaded._speechVolume);
		EXPECT_EQ(0x8003, loaded._boxScaleValue);
		EXPECT_TRUE(loaded._drawIntoBackground);
		EXPECT_TRUE(loaded._mirrorFlip);
		EXPECT_TRUE(loaded._heHideLimbs);
		EXPECT_EQ(0x30001u, loaded._heCondMask);
		EXPECT_EQ(c.palettes ? 4 : 0, loaded._heRenderPalette);
		EXPECT_EQ(c.palettes ? 6 : 0, loaded._heColorMapNum);
		EXPECT_EQ(c.layer, loaded._drawLayer);
		EXPECT_EQ(c.sound, loaded._soundList[31]);
		EXPECT_EQ(-2, loaded.getAnimVar(26));
		EXPECT_EQ(77, loaded._colorMap[200]);
		EXPECT_EQ(Common::Point(40, 50), loaded._walkPlan.pendingPoint);
		for (int i = 0; i < Klerm::kNumLimbs; i++) {
			EXPECT_EQ(i, loaded._limbState.animNum[i]);
			EXPECT_EQ(c.heTables ? 100 + i : 0, loaded._limbState.jumpTableOffset[i]) << i;
			EXPECT_EQ(c.heTables ? 3 + i : 0, loaded._limbState.jumpTableSize[i]) << i;
			EXPECT_EQ(c.heTables ? 0x10000u + i : 0u, loaded._limbState.conditionTableOffset[i]) << i;
		}
	}
}

TEST(KlermLaterActors, HeCostumeNumbersHideOrShowTheLimbsAndHE61CountsModulo256) {
	{
		LaterActorGame g("airport", 6);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a = g.a;
		a->setActorCostume(1);
		a->_redrawNeeded = false;
		a->_initAnimPending = false;
		a->setActorCostume(-1);
		EXPECT_TRUE(a->_heHideLimbs);
		EXPECT_TRUE(a->_redrawNeeded);
		EXPECT_EQ(1, a->_costumeNum) << "the costume stays";
		EXPECT_FALSE(a->_initAnimPending) << "nothing else changes";
		a->setActorCostume(-2);
		EXPECT_FALSE(a->_heHideLimbs);
		EXPECT_EQ(1, a->_costumeNum);
		// A reset of mode 2 shows the limbs again too.
		a->setActorCostume(-1);
		a->initActor(2);
		EXPECT_FALSE(a->_heHideLimbs);
	}
	const struct Case {
		const char *game;
		int costume, expected;
	} cases[] = {{"fbear", 257, 1}, {"airport", 257, 257}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.game);
		StackGame g(c.game, 6);
		g.boot(StackAssembler().stopObjectCode());
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a = g.e->derefActor(2, "test");
		a->setActorCostume(c.costume);
		EXPECT_EQ(c.expected, a->_costumeNum);
	}
}

TEST(KlermLaterActors, AnHeActorThatChangesCostumeEndsItsTalkUnlessTheGameKeepsIt) {
	const int kTalker = 1;
	const struct Case {
		const char *game;
		int heversion;
		int skipVariable;
		int talkerAfter;
	} cases[] = {
	    {"freddi", 71, 0, 0},  {"spyfox", 90, 0, 0}, {"spyfox", 96, 0, kTalker},
	    {"spyfox", 97, 0, kTalker}, {"mustard", 99, 0, 0}, {"mustard", 99, 1, kTalker},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.game << " " << c.heversion << " " << c.skipVariable);
		LaterActorGame g(c.game, 6);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->_game.heversion = (byte)c.heversion;
		if (VAR_EXISTS(g.e->VAR_SKIP_RESET_TALK_ACTOR))
			g.e->VAR(g.e->VAR_SKIP_RESET_TALK_ACTOR) = c.skipVariable;
		g.e->setTalkingActor(kTalker);
		g.a->setActorCostume(1);
		EXPECT_EQ(c.talkerAfter, g.e->getTalkingActor());
		// Another actor's costume leaves the talker alone.
		g.e->setTalkingActor(kTalker);
		g.e->derefActor(2, "test")->setActorCostume(1);
		EXPECT_EQ(kTalker, g.e->getTalkingActor());
	}
}

// A reset of any mode but -1, 1 and 2 keeps the costume, the room, the
// place and the facing; every mode resets scales, talk settings, frames
// and speeds, and stops the walk and its script. The facing flip of the
// costume's steps survives up to HE 61.
TEST(KlermLaterActors, APartialResetKeepsCostumePlaceAndFacing) {
	const struct Case {
		const char *game;
		int version;
		bool flipKept;
	} cases[] = {{"tentacle", 6, true}, {"dig", 7, true}, {"fbear", 6, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.game);
		LaterActorGame g(c.game, c.version);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a = g.a;
		a->putActor(120, 150, 1);
		a->_costumeNum = 1;
		a->_direction = 90;
		a->_scaleH = a->_scaleV = 100;
		a->_speechColor = 3;
		a->_speechVolume = 5;
		a->_walkAnim = 9;
		a->setWalkSpeed(4, 4);
		a->_mirrorFlip = true;
		a->_drawIntoBackground = true;
		a->startWalkActor(250, 150, -1);
		a->_walkAnimScript = 2;
		const int noArgs[Klerm::kNumLocalVariables] = {};
		g.e->runScript(2, false, false, noArgs);
		ASSERT_TRUE(g.e->isScriptRunning(2));
		a->initActor(0);
		EXPECT_EQ(1, a->_costumeNum);
		EXPECT_EQ(1, a->_roomNum);
		EXPECT_EQ(Common::Point(120, 150), a->_position);
		EXPECT_EQ(90, a->_direction);
		EXPECT_EQ(90, a->_wantedDirection);
		EXPECT_EQ(255, a->_scaleH);
		EXPECT_EQ(15, a->_speechColor);
		EXPECT_EQ(127, a->_speechVolume);
		EXPECT_EQ(2, a->_walkAnim);
		EXPECT_EQ(8u, a->_walkSpeedX);
		EXPECT_EQ(2u, a->_walkSpeedY);
		EXPECT_EQ(0, a->_walkState);
		EXPECT_EQ(0, a->_walkAnimScript);
		EXPECT_FALSE(g.e->isScriptRunning(2)) << "the walk script is stopped";
		EXPECT_EQ(c.flipKept, a->_mirrorFlip);
		EXPECT_TRUE(a->_drawIntoBackground);
		a->initActor(1);
		EXPECT_EQ(0, a->_costumeNum);
		EXPECT_EQ(0, a->_roomNum);
		EXPECT_EQ(180, a->_direction);
		a->initActor(-1);
		EXPECT_FALSE(a->_mirrorFlip);
		EXPECT_FALSE(a->_drawIntoBackground);
	}
}

// The full reset clears the whole limb state to zero, the HE tables with
// it; only the costume's own reset marks the limbs' steps as none.
TEST(KlermLaterActors, AFullResetZeroesTheWholeLimbState) {
	LaterActorGame g("tentacle", 6);
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::LimbAnimState &ls = g.a->_limbState;
	for (int i = 0; i < Klerm::kNumLimbs; i++) {
		ls.limbMode[i] = 2;
		ls.stepPos[i] = ls.loopStart[i] = ls.loopEnd[i] = ls.animNum[i] = (uint16)(i + 3);
		ls.jumpTableOffset[i] = ls.jumpTableSize[i] = 7;
		ls.conditionTableOffset[i] = 9;
	}
	ls.stoppedLimbs = 0x1234;
	ls.markerCount = 5;
	ls.soundRequest = 1;
	g.a->initActor(-1);
	for (int i = 0; i < Klerm::kNumLimbs; i++) {
		EXPECT_EQ(0, ls.limbMode[i]) << "limb " << i;
		EXPECT_EQ(0, ls.stepPos[i]) << "limb " << i;
		EXPECT_EQ(0, ls.loopStart[i]) << "limb " << i;
		EXPECT_EQ(0, ls.loopEnd[i]) << "limb " << i;
		EXPECT_EQ(0, ls.animNum[i]) << "limb " << i;
		EXPECT_EQ(0, ls.jumpTableOffset[i] | ls.jumpTableSize[i]) << "limb " << i;
		EXPECT_EQ(0u, ls.conditionTableOffset[i]) << "limb " << i;
	}
	EXPECT_EQ(0, ls.stoppedLimbs);
	EXPECT_EQ(0, ls.markerCount);
	EXPECT_EQ(0, ls.soundRequest);
}

// The oldest classes of an actor: class 21 forces its z-plane, class 22
// lets it ignore the boxes.
TEST(KlermLaterActors, ObjectClassesOfAnActorSetItsZPlaneAndBoxes) {
	LaterActorGame g("tentacle", 6);
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::Actor *a = g.a;
	const struct Case {
		int cls, value;
		int zPlane;
		bool ignoresBoxes;
	} cases[] = {{21, 3, 3, false}, {22, 1, 3, true}, {22, 0, 3, false}, {21, 0, 0, false}, {5, 1, 0, false}};
	for (const Case &c : cases) {
		a->applyObjectClass(c.cls, c.value);
		EXPECT_EQ(c.zPlane, a->_forcedZPlane) << c.cls << " " << c.value;
		EXPECT_EQ(c.ignoresBoxes, a->_ignoreBoxes) << c.cls << " " << c.value;
	}
	g.e->putClass(1, 7, true);
	EXPECT_TRUE(a->hasObjectClass(7));
	EXPECT_FALSE(a->hasObjectClass(8));
	// Up to version 4 setting the class of an actor's number sets it.
	for (int version : {4, 6}) {
		const Klerm::GameSettings game = g.e->_game;
		g.e->_game.version = (byte)version;
		a->_ignoreBoxes = false;
		g.e->putClass(1, 22, true);
		EXPECT_EQ(version <= 4, a->_ignoreBoxes) << version;
		g.e->putClass(1, 22, false);
		g.e->_game = game;
	}
}

// A colour of the costume's palette (its AKPL entries) remapped in the
// actor's: the first entry of that colour only, nothing for a colour the
// costume lacks or an actor without a costume.
TEST(KlermLaterActors, AnAkosActorsCostumeColourIsRemappedInItsPalette) {
	LaterActorGame g("airport", 6);
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::Actor *a = g.a;
	a->setActorCostume(1);
	g.e->ensureResourceLoaded(Klerm::rtCostume, 1);
	const byte *akos = g.e->getResourceAddress(Klerm::rtCostume, 1);
	ASSERT_TRUE(akos);
	const byte *akpl = g.e->findResourceData(MKTAG('A', 'K', 'P', 'L'), akos);
	ASSERT_TRUE(akpl);
	std::vector<byte> before(a->_colorMap, a->_colorMap + 256);
	// The writer's palette is all 0: its first entry takes the colour.
	ASSERT_EQ(0, akpl[0]);
	a->remapActorPaletteColor(0, 99);
	before[0] = 99;
	EXPECT_EQ(before, std::vector<byte>(a->_colorMap, a->_colorMap + 256));
	a->remapActorPaletteColor(200, 98);
	EXPECT_EQ(before, std::vector<byte>(a->_colorMap, a->_colorMap + 256));
	a->setActorCostume(0);
	before.assign(a->_colorMap, a->_colorMap + 256);
	a->remapActorPaletteColor(0, 97);
	EXPECT_EQ(before, std::vector<byte>(a->_colorMap, a->_colorMap + 256));
}

// Version 8 leaves the actors of a layer below 0 out of the actors' pass
// and draws them with the dirty parts of the screen, over the blasts;
// version 7 draws them in the pass.
TEST(KlermLaterActors, Version8DrawsTheActorsBelowLayer0WithTheDirtyParts) {
	const struct Case {
		const char *game;
		int version;
		bool drawnInThePass;
	} cases[] = {{"dig", 7, true}, {"comi", 8, false}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.game);
		LaterActorGame g(c.game, c.version);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a = g.a;
		a->setActorCostume(1);
		a->putActor(100, 150, 1);
		a->_drawLayer = -1;
		a->_redrawNeeded = true;
		g.e->processActors();
		EXPECT_EQ(!c.drawnInThePass, a->_redrawNeeded) << "the actors' pass";
		a->_redrawNeeded = true;
		g.e->drawDirtyScreenParts();
		EXPECT_EQ(c.drawnInThePass, a->_redrawNeeded) << "the dirty parts";
	}
}

// The HE flag bits are set for clear = 0 and cleared otherwise; the HE
// kernel's actor switches draw every actor again over its background.
TEST(KlermLaterActors, HeFlagBitsAreSetOrClearedAndEveryActorCanBeRedrawn) {
	LaterActorGame g("airport", 6);
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::Actor *a = g.a;
	const struct Case {
		int bits, clear;
		int after;
	} cases[] = {{0x01, 0, 0x01}, {0x04, 0, 0x05}, {0x01, 1, 0x04}, {0x06, 7, 0x00}};
	a->_heFlagBits = 0;
	for (const Case &c : cases) {
		a->setHEFlag(c.bits, c.clear);
		EXPECT_EQ(c.after, a->_heFlagBits) << c.bits << " " << c.clear;
	}
	for (int n = 1; n < g.e->_numActors; n++)
		g.e->_actors[n]->_redrawNeeded = g.e->_actors[n]->_bgRestoreNeeded = false;
	g.e->redrawAllActors();
	for (int n = 1; n < g.e->_numActors; n++) {
		EXPECT_TRUE(g.e->_actors[n]->_redrawNeeded) << n;
		EXPECT_TRUE(g.e->_actors[n]->_bgRestoreNeeded) << n;
	}
}

// After a user condition is set or cleared, the start's talk condition
// (bit 0) is there only while no other talk condition bit is set; it does
// not go away because it is set itself.
TEST(KlermLaterActors, AUserConditionLeavesTheStartTalkConditionOnlyWithNoTalkBitSet) {
	LaterActorGame g("airport", 6);
	ASSERT_TRUE(g.e) << g.t.lastError();
	const struct Case {
		uint32 before;
		int n;
		bool set;
		uint32 after;
	} cases[] = {
		{0x00001, 1, true, 0x10001},
		{0x10001, 1, false, 0x00001},
		{0x10000, 2, true, 0x30001},
		{0x00004, 1, true, 0x10004},
		{0x30000, 1, false, 0x20001},
	};
	for (const Case &c : cases) {
		g.a->_heCondMask = c.before;
		g.a->setUserCondition(c.n, c.set);
		EXPECT_EQ(c.after, g.a->_heCondMask) << std::hex << c.before << " user condition " << c.n;
	}
}

// A point far from the only box: up to version 6 a squared distance past
// 0xFFFF finds no box and the point stays; from version 7 the box is
// found and the point moves onto it.
TEST(KlermLaterActors, Version7FitsAPointToABoxFartherThanVersion6Reaches) {
	const struct Case {
		const char *game;
		int version;
		bool found;
	} cases[] = {{"tentacle", 6, false}, {"dig", 7, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.game);
		LaterActorGame g(c.game, c.version);
		ASSERT_TRUE(g.e) << g.t.lastError();
		// Box 1 is the floor from row 100: (0, 0) is 100 rows away, so
		// squared 10000; a point 300 rows up is 90000 away.
		byte box = 0;
		const Common::Point fitted = g.a->adjustToNearestBox(10, -200, &box);
		if (c.found) {
			EXPECT_EQ(1, box);
			EXPECT_EQ(Common::Point(10, 100), fitted);
		} else {
			EXPECT_EQ(Klerm::Actor::kNoBox, box);
			EXPECT_EQ(Common::Point(10, -200), fitted);
		}
		// A nearer point is fitted in both.
		EXPECT_EQ(Common::Point(10, 100), g.a->adjustToNearestBox(10, 0, &box));
		EXPECT_EQ(1, box);
		// More than 4095 rows away no box can be measured: the point stays.
		EXPECT_EQ(Common::Point(10, -5000), g.a->adjustToNearestBox(10, -5000, &box));
		EXPECT_EQ(Klerm::Actor::kNoBox, box);
	}
}

// Two actors drawn over the same strip and row: the first number wins,
// from HE 70 the one standing lower, the lower number among equals.
TEST(KlermLaterActors, FromHE70ThePointerPicksTheActorNearestTheViewer) {
	const struct Case {
		const char *game;
		int y1, y2;
		int picked;
	} cases[] = {{"tentacle", 100, 120, 1}, {"freddi", 100, 120, 2}, {"freddi", 130, 120, 1},
	             {"freddi", 120, 120, 1}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.game << " " << c.y1 << " " << c.y2);
		LaterActorGame g(c.game, 6);
		ASSERT_TRUE(g.e) << g.t.lastError();
		const int ys[] = {c.y1, c.y2};
		for (int n = 1; n <= 2; n++) {
			Klerm::Actor *a = g.e->derefActor(n, "test");
			a->_position = Common::Point(80, ys[n - 1]);
			a->_drawnTop = 40;
			a->_drawnBottom = 140;
			g.e->setGfxUsageBit(10, n);
		}
		EXPECT_EQ(c.picked, g.e->getActorFromPos(84, 60));
		EXPECT_EQ(0, g.e->getActorFromPos(84, 150)) << "below both";
		EXPECT_EQ(0, g.e->getActorFromPos(100, 60)) << "another strip";
	}
}

} // End of anonymous namespace
