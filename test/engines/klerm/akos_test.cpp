// AKOS costumes of a "dig" game built here: the cels of codecs 1, 5 and 16
// on the pixels they belong on, mirrored facing left and scaled; the step
// interpreter's sequences and commands; the queue of what the steps ask.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/akos.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/resource.h"
#include "test/engines/klerm/akos_writer.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/temp_dir.h"

#include <string>

namespace {

using KlermTest::StackAssembler;

const int kX = 100, kY = 100;
const int kRelX = -8, kRelY = -20;
const int kLeft = 270, kRight = 90;

// A cel of 16 x 16 whose colours are 1 to 15 in a pattern, with a
// transparent (0) corner; codecs 5 and 16 draw 255 as transparent instead.
// The BOMP cels are made of runs four pixels wide: mirrored BOMP keeps the
// order inside a run of literal bytes.
KlermTest::Picture celPicture(int codec) {
	KlermTest::Picture pic(16, 16);
	const byte transparent = codec == 1 ? 0 : 255;
	for (int y = 0; y < 16; y++)
		for (int x = 0; x < 16; x++) {
			const int column = codec == 5 ? x / 4 : x;
			pic.at(x, y) = (x < 4 && y < 3) ? transparent : (byte)(1 + (column * 7 + y * 3) % 15);
		}
	return pic;
}

// A costume whose animation 1 shows cel 0 on limb 0.
KlermTest::AkosCostume celCostume(int codec) {
	KlermTest::AkosCostume c;
	c.codec = codec;
	for (int i = 0; i < 16; i++)
		c.palette[i] = (byte)(i * 10);
	c.cels = {{celPicture(codec), kRelX, kRelY, 0, 0}};
	c.sequences = {0x00};
	for (int dir = 0; dir < 4; dir++)
		c.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 0}}});
	return c;
}

struct AkosGame : StackGame {
	explicit AkosGame(const char *gameid = "dig", int version = 7) : StackGame(gameid, version) {}

	void startWith(const KlermTest::AkosCostume &costume, const StackAssembler &boot = StackAssembler().stopObjectCode()) {
		KlermTest::Game game = this->game(boot);
		game.akosCostumes.push_back(costume);
		start(game);
		ASSERT_TRUE(e) << t.lastError();
	}

	// The costume's game in a room of 640 x 480 as the HE games have them,
	// entered.
	void startInHeRoom(const KlermTest::AkosCostume &costume) {
		KlermTest::Game game = this->game(StackAssembler().stopObjectCode());
		game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 4));
		game.rooms[0].entryCode = game.rooms[0].exitCode = {0x65};
		game.akosCostumes.push_back(costume);
		start(game);
		if (e)
			e->startScene(1, 0, 0);
	}

	// Actor 1 in the costume, facing dir, its animation 1 started.
	Klerm::Actor *actor(int dir, int scale = 255) {
		Klerm::Actor *a = e->derefActor(1, "test");
		a->setActorCostume(1);
		a->_ignoreBoxes = true;
		a->_position = Common::Point(kX, kY);
		a->_direction = dir;
		a->_scaleH = a->_scaleV = scale;
		e->_costumeLoader->decodeAnimation(a, 1, 0xFFFF);
		return a;
	}

	void draw(Klerm::Actor *a) {
		a->_redrawNeeded = true;
		a->drawActorCostume();
	}

	byte screen(int x, int y) const {
		const Klerm::VirtScreen &vs = e->_virtscr[Klerm::kMainVirtScreen];
		return vs.getPixels(x, y)[0];
	}
};

TEST(KlermAkos, CelsOfEachCodecLandOnTheirPixelsAndMirrorFacingLeft) {
	struct Case {
		int codec;
		int dir;
	};
	const Case cases[] = {{1, kRight}, {1, kLeft}, {5, kRight}, {5, kLeft}, {16, kRight}, {16, kLeft}};
	for (const Case &c : cases) {
		AkosGame g;
		g.startWith(celCostume(c.codec));
		if (!g.e)
			return;
		Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.pixels, 7, vs.pitch * vs.h);
		Klerm::Actor *a = g.actor(c.dir);
		g.draw(a);
		const KlermTest::Picture pic = celPicture(c.codec);
		int wrong = 0;
		std::string first;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++) {
				const byte p = pic.at(x, y);
				const bool transparent = c.codec == 1 ? p == 0 : p == 255;
				// Codec 1 colours go through the costume's palette.
				const byte want = transparent ? 7 : c.codec == 1 ? (byte)(p * 10) : p;
				const int sx = c.dir == kRight ? kX + kRelX + x : kX - kRelX - x;
				const byte got = g.screen(sx, kY + kRelY + y);
				if (got != want && wrong++ == 0)
					first = "(" + std::to_string(x) + ", " + std::to_string(y) + ") " + std::to_string(got) + " not " +
					        std::to_string(want);
			}
		EXPECT_EQ(0, wrong) << "codec " << c.codec << " facing " << c.dir << ": " << first;
		// Nothing outside the cel.
		EXPECT_EQ(7, g.screen(kX + 40, kY));
		EXPECT_EQ(kY + kRelY, a->_drawnTop) << c.codec;
		EXPECT_EQ(kY + kRelY + 16, a->_drawnBottom) << c.codec;
	}
}

// A cel list puts each of its cels at the entry's place: the cel's own
// offset and move are those of a cel drawn alone. The HE cels of codec 32
// come in lists and are drawn as they are stored.
TEST(KlermAkos, ACelListPlacesEachCelAtItsEntry) {
	const int kEntryX = 5, kEntryY = 6;
	for (int codec : {1, 32}) {
		KlermTest::AkosCostume costume = celCostume(codec);
		costume.sequences = {0xC0, 0x20, 1, kEntryX, 0, kEntryY, 0, 0x00};
		AkosGame g;
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.pixels, 7, vs.pitch * vs.h);
		Klerm::Actor *a = g.actor(kRight);
		g.draw(a);
		const KlermTest::Picture pic = celPicture(codec);
		int wrong = 0;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++) {
				const byte p = pic.at(x, y);
				const bool transparent = codec == 1 ? p == 0 : p == 255;
				const byte want = transparent ? 7 : codec == 1 ? (byte)(p * 10) : p;
				wrong += g.screen(kX + kEntryX + x, kY + kEntryY + y) != want;
			}
		EXPECT_EQ(0, wrong) << "codec " << codec;
		EXPECT_EQ(kY + kEntryY, a->_drawnTop) << "codec " << codec;
	}
}

// A Wiz cel standing alone is not a costume the renderer can draw.
TEST(KlermAkosDeathTest, ACodec32CelOutsideACelListIsFatal) {
	AkosGame g;
	g.startWith(celCostume(32));
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.actor(kRight);
	EXPECT_DEATH(g.draw(a), "akos_drawLimb: invalid _codec 32");
}

// A limb standing on a command instead of a cel or a cel list has nothing
// the renderer can draw: the cel checks stop the game.
TEST(KlermAkosDeathTest, ALimbStandingOnACommandIsFatalToDraw) {
	const std::vector<byte> sequences[] = {{0xC0, 0x30, 0x00, 0x00, 0x00}, {0xC0, 0x60, 0x00}};
	for (const std::vector<byte> &sequence : sequences) {
		KlermTest::AkosCostume costume = celCostume(1);
		costume.sequences = sequence;
		costume.anims.clear();
		costume.anims.push_back({KlermTest::akosAnimIndex(1, 1), {{0, 2, 0, (int)sequence.size() - 1}}});
		AkosGame g;
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		ASSERT_EQ(0, a->_limbState.stepPos[0]);
		EXPECT_EXIT(g.draw(a), testing::ExitedWithCode(1), "Assertion failed \\(code & 0x") << std::hex << (int)sequence[1];
	}
}

// The BOMP and bit-packed cels know no hit test: a hit test of such a
// costume stops the game with the codec's message.
TEST(KlermAkosDeathTest, AHitTestOfABompOrBitPackedCelIsFatal) {
	const struct Case {
		int codec;
		const char *message;
	} cases[] = {{5, "codec5: _actorHitMode not yet implemented"}, {16, "codec16: _actorHitMode not yet implemented"}};
	for (const Case &c : cases) {
		AkosGame g;
		g.startWith(celCostume(c.codec));
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		EXPECT_EXIT(a->hitTest(kX, kY), testing::ExitedWithCode(1), c.message) << "codec " << c.codec;
	}
}

TEST(KlermAkos, ACodec1CelIsScaledDown) {
	AkosGame g;
	g.startWith(celCostume(1));
	ASSERT_TRUE(g.e);
	Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
	memset(vs.pixels, 7, vs.pitch * vs.h);
	g.draw(g.actor(kRight, 128));
	int drawn = 0, minX = 999, maxX = -1, minY = 999, maxY = -1;
	for (int y = 60; y < 120; y++)
		for (int x = 70; x < 130; x++)
			if (g.screen(x, y) != 7) {
				drawn++;
				minX = std::min(minX, x);
				maxX = std::max(maxX, x);
				minY = std::min(minY, y);
				maxY = std::max(maxY, y);
			}
	// Half the size each way: the cel's offsets shrink with it.
	EXPECT_EQ(8, maxX - minX + 1);
	EXPECT_EQ(8, maxY - minY + 1);
	EXPECT_EQ(kX + kRelX / 2, minX);
	EXPECT_EQ(kY + kRelY / 2, minY);
	EXPECT_GT(drawn, 50);
	EXPECT_LE(drawn, 64);
}

// The sequences of one limb, stepped by the interpreter.
struct StepCase {
	const char *what;
	int mode;
	std::vector<byte> sequence;
	int length;
	// The steps' positions after each turn, and whether each changed.
	std::vector<int> positions;
	std::vector<bool> changed;
};

TEST(KlermAkos, LimbsStepThroughTheirSequencesAndCommands) {
	const StepCase cases[] = {
		{"a loop wraps", 2, {0x00, 0x01, 0x02}, 2, {1, 2, 0, 1}, {true, true, true, true}},
		{"played once, it stays", 3, {0x00, 0x01}, 1, {1, 1, 1}, {true, false, false}},
		// Command mode: var 3 = 5, then a failed test skips a jump up to the
		// end of its block, then cel 2.
		{"a failed test skips to its end",
		 6,
		 {0x00, 0xC0, 0x10, 5, 0, 3, 0xC0, 0x92, 4, 0, 3, 0xC0, 0x30, 0, 0, 0xC0, 0x9F, 0x02, 0xC0, 0xFF},
		 19,
		 {17},
		 {true}},
		// The variable is set: cleared, and the jump goes to cel 1.
		{"a set variable jumps once", 6, {0x00, 0xC0, 0x31, 7, 0, 3, 0x02, 0x01, 0xC0, 0xFF}, 8, {7, 8}, {true, true}},
		// A cel list with a final offset (3, 0) and one entry: its count
		// follows the offset.
		{"a cel list with a final offset is passed over whole",
		 6,
		 {0x00, 0xC0, 0x25, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0x01, 0x02},
		 13,
		 {1, 13},
		 {true, true}},
	};
	for (const StepCase &c : cases) {
		KlermTest::AkosCostume costume = celCostume(1);
		costume.cels.push_back(costume.cels[0]);
		costume.cels.push_back(costume.cels[0]);
		costume.sequences = c.sequence;
		costume.anims.clear();
		for (int dir = 0; dir < 4; dir++)
			costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, c.mode, 0, c.length}}});
		AkosGame g;
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		a->setAnimVar(3, 1);
		Klerm::AkosCostumeLoader &loader = static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader);
		for (size_t i = 0; i < c.positions.size(); i++) {
			const bool changed = loader.increaseAnim(a, 0);
			EXPECT_EQ(c.positions[i], a->_limbState.stepPos[0]) << c.what << " turn " << i;
			EXPECT_EQ(c.changed[i], changed) << c.what << " turn " << i;
		}
		if (std::string(c.what) == "a failed test skips to its end") {
			EXPECT_EQ(5, a->getAnimVar(3));
		}
		if (std::string(c.what) == "a set variable jumps once") {
			EXPECT_EQ(0, a->getAnimVar(3)) << "the variable is cleared before the jump";
		}
	}
}

// An animation starts the limbs its mask names (bit 15 limb 0), each in its
// mode: a sequence looped or played once, a stop that only holds the limb.
TEST(KlermAkos, AnAnimationStartsTheLimbsItsMaskNames) {
	KlermTest::AkosCostume costume = celCostume(1);
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++)
		costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 0}, {3, 3, 0, 0}, {9, 4, 0, 0}}});
	AkosGame g;
	g.startWith(costume);
	ASSERT_TRUE(g.e);
	const Klerm::Actor *a = g.actor(kRight);
	const Klerm::LimbAnimState &ls = a->_limbState;
	for (int limb = 0; limb < 16; limb++) {
		const int mode = limb == 0 ? 2 : limb == 3 ? 3 : 0;
		EXPECT_EQ(mode, ls.limbMode[limb]) << "limb " << limb;
		EXPECT_EQ(mode ? 1 : 0xFFFF, ls.animNum[limb]) << "limb " << limb;
	}
	EXPECT_EQ(1 << 9, ls.stoppedLimbs);
}

// The sound command with parameters has two more bytes before HE 61 than
// from it: a limb of commands passes over the whole of it.
TEST(KlermAkos, TheSoundParameterCommandIsPassedOverByItsVersionsLength) {
	const struct {
		const char *game;
		int version;
		int next;
	} cases[] = {{"dig", 7, 9}, {"airport", 6, 7}};
	for (const auto &c : cases) {
		KlermTest::AkosCostume costume = celCostume(1);
		costume.cels.push_back(costume.cels[0]);
		costume.sequences = {0x00, 0xC0, 0x89, 0, 0, 0, 0, 0x01, 0x01, 0x01};
		costume.anims.clear();
		for (int dir = 0; dir < 4; dir++)
			costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 6, 0, 8}}});
		AkosGame g(c.game, c.version);
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		ASSERT_EQ(c.next == 7, g.e->_game.heversion >= 61) << c.game;
		Klerm::Actor *a = g.actor(kRight);
		static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader).increaseAnim(a, 0);
		EXPECT_EQ(c.next, a->_limbState.stepPos[0]) << c.game;
	}
}

// The queue runs after the frame's drawing, the newest request first.
TEST(KlermAkos, QueuedRequestsRunNewestFirst) {
	AkosGame g;
	KlermTest::AkosCostume costume = celCostume(1);
	// Command mode: the z-plane 3, then 5, then cel 0.
	costume.sequences = {0x00, 0xC0, 0x83, 3, 0xC0, 0x83, 5, 0x00, 0xC0, 0xFF};
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++)
		costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 6, 0, 8}}});
	g.startWith(costume);
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.actor(kRight);
	Klerm::AkosCostumeLoader &loader = static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader);
	loader.increaseAnim(a, 0);
	EXPECT_EQ(2, g.e->_akosQueuePos);
	g.e->akos_processQueue();
	EXPECT_EQ(0, g.e->_akosQueuePos);
	EXPECT_EQ(3, a->_forcedZPlane) << "the first request runs last";
}

TEST(KlermAkos, BadSequencesAndCelsAreClearErrorsOrSkipped) {
	// A loop of commands without a cel stops after its bound.
	{
		KlermTest::AkosCostume costume = celCostume(1);
		costume.sequences = {0xC0, 0x60, 0xC0, 0x60};
		costume.anims.clear();
		costume.anims.push_back({KlermTest::akosAnimIndex(1, 1), {{0, 2, 0, 2}}});
		AkosGame g;
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		Klerm::AkosCostumeLoader &loader = static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader);
		EXPECT_FALSE(loader.increaseAnim(a, 0));
		EXPECT_EQ(0, a->_limbState.stepPos[0]);
	}
	struct Case {
		const char *what;
		std::vector<byte> sequence;
		int mode;
		const char *message;
	};
	const Case cases[] = {
		{"an unknown command", {0x00, 0xC0, 0x77}, 6, "Undefined uSweat token C077"},
		{"a table jump without its table", {0x00, 0xC0, 0x88, 1}, 6, "akos_increaseAnim: no AKFO table"},
		{"a cel past the offsets", {0x85, 0x00}, 2, "\\(code & 0xFFF\\) \\* 6 <"},
	};
	for (const Case &c : cases) {
		KlermTest::AkosCostume costume = celCostume(1);
		costume.sequences = c.sequence;
		costume.anims.clear();
		costume.anims.push_back({KlermTest::akosAnimIndex(1, 1), {{0, c.mode, 0, (int)c.sequence.size() - 1}}});
		AkosGame g;
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		if (c.mode == 2) {
			a->_limbState.stepPos[0] = 0;
			EXPECT_EXIT(g.draw(a), testing::ExitedWithCode(1), c.message) << c.what;
		} else {
			Klerm::AkosCostumeLoader &loader = static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader);
			EXPECT_EXIT(loader.increaseAnim(a, 0), testing::ExitedWithCode(1), c.message) << c.what;
		}
	}
}

} // End of anonymous namespace

#include "test/engines/klerm/box_writer.h"

namespace {

// An AKOS actor walks across a room of version 7: its walk frames step in
// turn, and its cels take the scale of the box's scale slot.
TEST(KlermAkos, AnActorWalksAnimatedAndScaledByItsBox) {
	const int kFrameCounter = 100, kVarTimerNext = 97;
	KlermTest::AkosCostume costume = celCostume(1);
	KlermTest::Picture second = celPicture(1);
	for (byte &p : second.pixels)
		p = p ? (byte)(16 - p) : 0;
	costume.cels.push_back({second, kRelX, kRelY, 0, 0});
	// Frames 1 and 3 stand on cel 0; frame 2 walks through cels 0 and 1.
	costume.sequences = {0x00, 0x00, 0x01};
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++) {
		for (int frame : {1, 3})
			costume.anims.push_back({KlermTest::akosAnimIndex(frame, dir), {{0, 2, 0, 0}}});
		costume.anims.push_back({KlermTest::akosAnimIndex(2, dir), {{0, 2, 1, 1}}});
	}
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(320, 200, 4, 3));
	room.entryCode = room.exitCode = {0x65};
	KlermTest::Box floor = KlermTest::rectangleBox(0, 100, 319, 190);
	floor.scale = 0x8000;  // scale slot 1
	room.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), floor};
	room.scales = {{128, 100, 128, 190}};

	StackAssembler boot;
	boot.setVar(kVarTimerNext, 4).loadRoom(1).call(0x9A);  // o6_createBoxMatrix
	boot.call(KlermTest::kOpActorOps, {1}, 197).call(KlermTest::kOpActorOps, {1}, 76);
	boot.call(0x7F, {1, 60, 150, 1}).call(0x7E, {1, 250, 150});  // put, then walk
	const size_t top = boot.here();
	boot.breakHere().incVar(kFrameCounter).jumpTo(top);
	StackGame walking("dig", 7);
	KlermTest::Game game = walking.game(boot);
	game.rooms[0] = room;
	game.akosCostumes.push_back(costume);
	walking.start(game);
	ASSERT_TRUE(walking.e) << walking.t.lastError();
	Klerm::Actor *a = walking.e->derefActor(1, "test");
	int drawnHeight = 0;
	walking.t.driver.setQuitAction([&] { walking.e->quitGame(); });
	GameDriver::Result r = walking.t.driver.play(
	    {walking.t.driver.when([&] { return walking.var(kFrameCounter) >= 8; },
	                           [&] {
		                           drawnHeight = a->_drawnBottom - a->_drawnTop;
		                           walking.e->quitGame();
	                           })},
	    20000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_GT(a->_position.x, 60) << "the actor walked";
	EXPECT_EQ(2, a->_limbState.animNum[0]) << "on its walk frame";
	EXPECT_EQ(128, a->_scaleH) << "the box's slot gives the scale";
	EXPECT_NEAR(8, drawnHeight, 1) << "sixteen rows at half size";
}

} // End of anonymous namespace

namespace {

void hitTestWithCodec(int codec);

// Version 8's kernel functions on an AKOS actor: a limb stepped at the
// actor's speed, and the hit test of its shown pixels (the transparent
// corner and the space around it are no hit). The hit test of the other
// codecs is AHitTestOfABompOrBitPackedCelIsFatal.
TEST(KlermAkos, Version8StepsALimbAndHitTestsTheShownPixels) {
	hitTestWithCodec(1);
}

void hitTestWithCodec(int codec) {
	SCOPED_TRACE("codec " + std::to_string(codec));
	KlermTest::AkosCostume costume = celCostume(codec);
	costume.cels.push_back(costume.cels[0]);
	costume.sequences = {0x00, 0x01};
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++)
		costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 1}}});
	const int kResult = 200;
	StackAssembler s(8);
	s.pushWord(1).raw({0xAC, 0x7A}).pushWord(1).raw({0xAC, 0x64}).raw({0xAC, 0x76});
	s.pushWord(1).pushWord(kX).pushWord(kY).pushWord(1).raw({0xA1});  // put actor 1 at (kX, kY) in room 1
	s.pushWord(90).raw({0xAC, 0x81});                                 // facing right
	s.list({23, 1, 1, 0, 1}).raw({0xBA});                               // animation 1, limb 0 one step on
	const struct {
		int x, y;
		int hit;
	} points[] = {{kX + kRelX + 8, kY + kRelY + 8, 1}, {kX + kRelX, kY + kRelY, 0}, {kX + 40, kY, 0}};
	for (size_t i = 0; i < ARRAYSIZE(points); i++)
		s.list({217, 1, points[i].x, points[i].y}).raw({0xD8}).writeVar(kResult + (int)i);
	s.stopObjectCode();
	AkosGame g("comi", 8);
	g.startWith(costume, s);
	ASSERT_TRUE(g.e);
	g.e->runBootscript();
	const Klerm::Actor *a = g.e->derefActor(1, "test");
	EXPECT_EQ(1, a->_currentAnim);
	EXPECT_EQ(1, a->_limbState.stepPos[0]) << "one step past the animation's start";
	for (size_t i = 0; i < ARRAYSIZE(points); i++)
		EXPECT_EQ(points[i].hit, g.var(kResult + (int)i)) << "point " << i;
	EXPECT_TRUE(a->_redrawNeeded) << "a hit test leaves the actor's drawing to the frame";
}

} // End of anonymous namespace

namespace {

// Actors are drawn in the order of y less 2000 rows a layer; version 8
// leaves an actor of a layer below 0 to the upper-layer pass.
TEST(KlermAkos, LayersOrderTheActorsAndVersion8DrawsTheNegativeLayerApart) {
	const struct Case {
		const char *what;
		int layer1, layer2;
		bool secondOnTop;
		bool upperPass;
	} cases[] = {
		{"same layer: the later in the loop's order", 0, 0, true, false},
		{"the second a layer up goes first", 0, 1, false, false},
		{"the first a layer up goes first", 1, 0, true, false},
		{"a layer below 0 waits for the upper pass", 0, -1, false, false},
		{"which draws it over the others", 0, -1, true, true},
	};
	for (const Case &c : cases) {
		KlermTest::AkosCostume first = celCostume(1), second = celCostume(1);
		second.number = 2;
		for (int i = 0; i < 16; i++)
			second.palette[i] = (byte)(i * 10 + 1);
		AkosGame g("comi", 8);
		KlermTest::Game game = g.game(StackAssembler(8).stopObjectCode());
		game.akosCostumes = {first, second};
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a[2];
		for (int n = 0; n < 2; n++) {
			a[n] = g.e->derefActor(n + 1, "test");
			a[n]->setActorCostume(n + 1);
			a[n]->putActor(kX, kY, 1);
			a[n]->_direction = kRight;
			a[n]->_drawLayer = n == 0 ? c.layer1 : c.layer2;
			g.e->_costumeLoader->decodeAnimation(a[n], 1, 0xFFFF);
			a[n]->_redrawNeeded = true;
		}
		g.e->_currentRoom = 1;
		Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.pixels, 7, vs.pitch * vs.h);
		g.e->processActors();
		if (c.upperPass)
			g.e->drawUpperLayerActors();
		// A pixel of colour 6 in the cel: 60 in the first costume, 61 in
		// the second.
		EXPECT_EQ(c.secondOnTop ? 61 : 60, g.screen(kX + kRelX + 8, kY + kRelY + 8)) << c.what;
	}
}

} // End of anonymous namespace

namespace {

// A costume of two 8 x 8 cels of one colour each (costume colours 3 and 5).
KlermTest::AkosCostume twoColourCostume() {
	KlermTest::AkosCostume c = celCostume(1);
	c.cels.clear();
	for (byte colour : {3, 5}) {
		KlermTest::Picture p(8, 8);
		for (byte &b : p.pixels)
			b = colour;
		c.cels.push_back({p, 0, 0, 0, 0});
	}
	return c;
}

// The HE cel lists of conditions: each entry names a condition of the
// limb's part of the condition table; "all" needs every bit of it in the
// actor's conditions, "none" none of them, the other kinds any.
TEST(KlermAkos, HeCelListsShowTheEntriesTheActorsConditionsAllow) {
	const uint32 kUser1 = 0x10000;  // user condition 1
	const uint32 kAll = 1u << 30, kNone = 2u << 30;
	const struct Case {
		const char *what;
		uint32 first, second;
		bool userCondition;
		bool firstShown, secondShown;
	} cases[] = {
		{"all of it, unset: hidden; none of it: shown", kAll | kUser1, kNone | kUser1, false, false, true},
		{"set, the other way round", kAll | kUser1, kNone | kUser1, true, true, false},
		{"any of talk condition 1 (the start's)", 1, 0, false, true, true},
		{"0 shows always, any of an unset one hides", 0, kUser1, false, true, false},
	};
	for (const Case &c : cases) {
		KlermTest::AkosCostume costume = twoColourCostume();
		// C021: its length, two indexes (the second entry tests condition
		// 0, the first condition 1), then the count and the cel list.
		costume.sequences = {0xC0, 0x21, 17, 2, 1, 0, 2, 0, 0, 0, 0, 0x00, 20, 0, 0, 0, 0x01};
		costume.conditions = {c.second, c.first};
		costume.conditionStarts = {{0, 0, 0}};
		AkosGame g("airport", 6);
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.pixels, 7, vs.pitch * vs.h);
		Klerm::Actor *a = g.actor(kRight);
		if (c.userCondition)
			a->setUserCondition(1, true);
		g.draw(a);
		EXPECT_EQ(c.firstShown ? 30 : 7, g.screen(kX + 2, kY + 2)) << c.what;
		EXPECT_EQ(c.secondShown ? 50 : 7, g.screen(kX + 22, kY + 2)) << c.what;
	}
}

// The HE commands of the steps: talk and user conditions to and from the
// animation variables, the jump while talking, the table jump (from HE 80
// through the limb's part of the table), a queued line of the actor's talk
// queue spoken after the drawing, and an auxiliary frame passed over.
TEST(KlermAkos, HeStepsSetConditionsJumpAndQueueLinesAndFrames) {
	const struct Case {
		const char *game;
		bool talking;
		int position;
	} cases[] = {{"airport", false, 27}, {"freddi2", false, 28}, {"airport", true, 28}};
	for (const Case &c : cases) {
		KlermTest::AkosCostume costume = twoColourCostume();
		costume.cels.push_back(costume.cels[0]);
		costume.sequences = {0x00,                          // 0: a cel, passed over
		                     0xC0, 0x47, 4, 3,              // 1: talk condition 3
		                     0xC0, 0x48, 5, 3, 2,           // 5: var 2 = talk condition 3
		                     0xC0, 0x45, 5, 2, 2,           // 10: user condition 2 = var 2
		                     0xC0, 0x46, 5, 2, 3,           // 15: var 3 = user condition 2
		                     0xC0, 0xA1, 28, 0,             // 20: to 28 while talking
		                     0xC0, 0x88, 4,                 // 24: table jump by var 4
		                     0x01, 0x02};                   // 27, 28: cels
		// Before HE 80 value 1 is entry 1; from HE 80 it is the limb's entry
		// 2 plus two entries a value: entry 4.
		costume.jumpTable = {0, 27, 0, 0, 28};
		costume.jumpStarts = {{0, 2, 2}};
		costume.anims.clear();
		for (int dir = 0; dir < 4; dir++)
			costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 6, 0, 28}}});
		AkosGame g(c.game, 6);
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		a->setAnimVar(4, 2);
		a->_heIsTalking = c.talking;
		Klerm::AkosCostumeLoader &loader = static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader);
		loader.increaseAnim(a, 0);
		EXPECT_EQ(c.position, a->_limbState.stepPos[0]) << c.game << (c.talking ? " talking" : "");
		EXPECT_EQ(1, a->getAnimVar(2)) << c.game;
		EXPECT_EQ(1, a->getAnimVar(3)) << c.game;
		EXPECT_EQ(0x4u | 0x20000u, a->_heCondMask) << c.game << ": talk condition 3 and user condition 2";
	}

	// Command mode: a frame passed over and a line of the talk queue.
	KlermTest::AkosCostume costume = twoColourCostume();
	costume.sequences = {0x00, 0xC0, 0x8E, 9, 0, 0xC0, 0xA0, 1, 0, 0x01};
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++)
		costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 6, 0, 9}}});
	AkosGame g("airport", 6);
	KlermTest::Game game = g.game(StackAssembler().stopObjectCode());
	game.akosCostumes.push_back(costume);
	game.charsets.push_back(KlermTest::simpleFont("Hi ther"));
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->_textSlots[0]._default.charset = 1;
	Klerm::Actor *a = g.actor(kRight);
	a->_heSpeechQueue[1].x = 5;
	a->_heSpeechQueue[1].y = -30;
	a->_heSpeechQueue[1].color = 12;
	memcpy(a->_heSpeechQueue[1].text, "Hi there", 9);
	Klerm::AkosCostumeLoader &loader = static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader);
	loader.increaseAnim(a, 0);
	loader.increaseAnim(a, 0);
	g.e->akos_processQueue();
	Klerm::KlermEngine_v71he *he = static_cast<Klerm::KlermEngine_v71he *>(g.e);
	ASSERT_EQ(1, he->_auxEntriesNum);
	EXPECT_EQ(1, he->_auxEntries[0].actorNum);
	EXPECT_EQ(9, he->_auxEntries[0].subIndex);
	EXPECT_EQ(1, g.e->_printActor);
	EXPECT_EQ(-30, a->_speechOffsetY);
	EXPECT_EQ(12, a->_speechColor);
	EXPECT_EQ(std::string("Hi there"), std::string((const char *)g.e->_charsetBuffer));
}


// From HE 80 a table jump reads the jump table as 16-bit entries: the limb's
// part starts at the entry its table offset names, and the value v picks
// the entry 2 x v further on.
TEST(KlermAkos, AnHe80TableJumpPicksTheEntryTwiceTheValueFromTheLimbsPartOfTheTable) {
	const struct Case {
		int var;
		int position;
	} cases[] = {{1, 4}, {2, 6}};
	for (const Case &c : cases) {
		KlermTest::AkosCostume costume = twoColourCostume();
		costume.sequences = {0x00,              // 0: a cel, passed over
		                     0xC0, 0x88, 4,     // 1: table jump by var 4
		                     0x01, 0x01, 0x01,  // 4, 5, 6: cels
		                     0x01, 0x01};       // 7, 8: cels
		// The limb's part of the table starts at entry 2 and has 2 entries;
		// the entries between name no step of the sequence's cels.
		costume.jumpTable = {0, 0, 4, 7, 6, 8, 5};
		costume.jumpStarts = {{0, 2, 2}};
		costume.anims.clear();
		for (int dir = 0; dir < 4; dir++)
			costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 6, 0, 8}}});
		AkosGame g("freddi2", 6);
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		a->setAnimVar(4, c.var);
		static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader).increaseAnim(a, 0);
		EXPECT_EQ(c.position, a->_limbState.stepPos[0]) << "var " << c.var;
	}
}
} // End of anonymous namespace

namespace {

// An HE sequence that its tables do not list stops the game.
TEST(KlermAkos, AnHeSequenceMissingFromItsTablesIsFatal) {
	for (bool conditions : {true, false}) {
		KlermTest::AkosCostume costume = celCostume(1);
		if (conditions)
			costume.conditionStarts = {{5, 0, 0}};
		else
			costume.jumpStarts = {{5, 0, 0}};
		AkosGame g("airport", 6);
		g.startWith(costume);
		ASSERT_TRUE(g.e);
		EXPECT_EXIT(g.actor(kRight), testing::ExitedWithCode(1), "Sequence not found in actor .* costume 1") << conditions;
	}
}

} // End of anonymous namespace

// HE 70 rooms remap the actors' colours through their REMP table (the
// identity without one); other HE versions leave them alone.
TEST(KlermAkos, AnHE70RoomRemapsTheActorsColours) {
	const struct Case {
		int heversion;
		bool remp;
		byte colour;
	} cases[] = {{70, true, 255 - 30}, {70, false, 30}, {71, true, 30}};
	for (const Case &c : cases) {
		AkosGame g("freddi", 6);
		KlermTest::Game game = g.game(StackAssembler().stopObjectCode());
		game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 4));
		game.rooms[0].entryCode = game.rooms[0].exitCode = {0x65};
		if (c.remp) {
			std::vector<byte> remap(256);
			for (int i = 0; i < 256; i++)
				remap[i] = (byte)(255 - i);
			game.rooms[0].blocks.push_back(KlermTest::block("REMP", remap));
		}
		game.akosCostumes.push_back(twoColourCostume());
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->_game.heversion = (byte)c.heversion;
		g.e->startScene(1, 0, 0);
		Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.pixels, 7, vs.pitch * vs.h);
		g.draw(g.actor(kRight));
		// Cel 0 is colour 3, 30 through the costume's palette.
		EXPECT_EQ(c.colour, g.screen(kX + 2, kY + 2)) << c.heversion << " " << c.remp;
	}
}

// The bit-packed cels keep the colours they store, and in an HE 70 room
// those colours too go through the room's remap table.
TEST(KlermAkos, AnHE70RoomRemapsTheColoursOfBitPackedCels) {
	AkosGame g("freddi", 6);
	KlermTest::Game game = g.game(StackAssembler().stopObjectCode());
	game.rooms[0] = KlermTest::pictureRoom(1, KlermTest::detailedPicture(640, 480, 4, 4));
	game.rooms[0].entryCode = game.rooms[0].exitCode = {0x65};
	std::vector<byte> remap(256);
	for (int i = 0; i < 256; i++)
		remap[i] = (byte)(255 - i);
	game.rooms[0].blocks.push_back(KlermTest::block("REMP", remap));
	KlermTest::AkosCostume costume = twoColourCostume();
	costume.codec = 16;
	game.akosCostumes.push_back(costume);
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->_game.heversion = 70;
	g.e->startScene(1, 0, 0);
	Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
	memset(vs.pixels, 7, vs.pitch * vs.h);
	g.draw(g.actor(kRight));
	// Cel 0 stores colour 3.
	EXPECT_EQ(255 - 3, g.screen(kX + 2, kY + 2));
}

// A shadow mode the cel's codec has no rule for stops the game with its
// codec's message.
TEST(KlermAkosDeathTest, AShadowModeTheCodecDoesNotKnowIsFatal) {
	const struct Case {
		int codec;
		const char *message;
	} cases[] = {{1, "codec1_spec2"}, {16, "Unknown shadow mode 2"}};
	for (const Case &c : cases) {
		AkosGame g;
		g.startWith(celCostume(c.codec));
		ASSERT_TRUE(g.e);
		Klerm::Actor *a = g.actor(kRight);
		a->_shadowKind = 2;
		EXPECT_DEATH(g.draw(a), c.message) << "codec " << c.codec;
	}
}

namespace {

// The HE costume frames drawn over the actors: frame 0 paints a 4 x 2
// image (a run of colour 50, then a skipped pixel, two of the background
// and one of colour 60), marks its rows to be shown and leaves its area to
// restore; frame 1 draws nothing.
const byte kAuxColour = 50, kAuxColour2 = 60, kScreen = 7, kBack = 9;

KlermTest::AkosCostume auxCostume() {
	KlermTest::AkosCostume c = twoColourCostume();
	KlermTest::AkosAuxFrame frame;
	frame.axfd = KlermTest::auxImage(-40, -3, 4, 2, {{14, kAuxColour}, {3, 4, 2, kAuxColour2}});
	frame.updates = {{-40, -3, -37, -2}};
	frame.erase = {-40, -3, -36, -1};
	KlermTest::AkosAuxFrame nothing;
	nothing.axfd = {0, 0};
	c.auxFrames = {frame, nothing};
	return c;
}

struct AuxGame : AkosGame {
	Klerm::KlermEngine_v71he *he = nullptr;
	Klerm::Actor *a = nullptr;
	int dx = 0, dy = 0;

	explicit AuxGame(const KlermTest::AkosCostume &costume, const char *gameid = "airport") : AkosGame(gameid, 6) {
		startWith(costume);
		if (!e)
			return;
		he = static_cast<Klerm::KlermEngine_v71he *>(e);
		a = actor(kRight);
		a->_heDrawOffsetX = 10;
		a->_heDrawOffsetY = 4;
		a->_elevation = 2;
		dx = kX + 10;
		// From HE 72 the frame rises with the actor.
		dy = kY + 4 - (e->_game.heversion >= 72 ? 2 : 0);
		Klerm::VirtScreen &vs = e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.getPixels(0, 0), kScreen, vs.pitch * vs.h);
		memset(vs.getBackPixels(0, 0), kBack, vs.pitch * vs.h);
		vs.setDirtyRange(vs.h, 0);
	}
	std::vector<int> auxBlock() const {
		const Common::Rect &r = a->_auxBlock.r;
		return {a->_auxBlock.visible, r.left, r.top, r.right, r.bottom};
	}
};

TEST(KlermAkos, AnHeAuxFrameDrawsOverTheActorsAndLeavesItsAreaToRestore) {
	AuxGame g(auxCostume());
	ASSERT_TRUE(g.e);
	g.he->queueAuxFrame(1, 0);
	g.he->postProcessAuxQueue();
	EXPECT_EQ(0, g.he->_auxEntriesNum);
	const int x = g.dx - 40, y = g.dy - 3;
	const std::vector<byte> row0 = {kScreen, kAuxColour, kAuxColour, kAuxColour, kAuxColour, kScreen};
	const std::vector<byte> row1 = {kScreen, kScreen, kBack, kBack, kAuxColour2, kScreen};
	for (int r = 0; r < 2; r++) {
		std::vector<byte> shown;
		for (int i = -1; i < 5; i++)
			shown.push_back(g.screen(x + i, y + r));
		EXPECT_EQ(r ? row1 : row0, shown) << "row " << r;
	}
	EXPECT_EQ(kScreen, g.screen(x, y + 2));
	const Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
	EXPECT_EQ(y, vs.tdirty[x / 8]);
	EXPECT_EQ(y + 2, vs.bdirty[x / 8]);
	EXPECT_EQ(std::vector<int>({1, x, y, g.dx - 36, g.dy - 1}), g.auxBlock());

	// A frame of compression 0 draws nothing and leaves the area as it was.
	g.he->queueAuxFrame(1, 1);
	g.he->postProcessAuxQueue();
	EXPECT_EQ(std::vector<int>({1, x, y, g.dx - 36, g.dy - 1}), g.auxBlock());

	// While the actors are not drawn, neither are their frames.
	memset(g.e->_virtscr[Klerm::kMainVirtScreen].getPixels(0, 0), kScreen, vs.pitch * vs.h);
	g.he->_noActorDrawing = true;
	g.he->queueAuxFrame(1, 0);
	g.he->postProcessAuxQueue();
	EXPECT_EQ(0, g.he->_auxEntriesNum);
	EXPECT_EQ(kScreen, g.screen(x, y));
}

TEST(KlermAkos, AnHe71AuxFrameStaysAtTheActorsFeet) {
	AuxGame g(auxCostume(), "freddi");
	ASSERT_TRUE(g.e);
	ASSERT_EQ(71, g.e->_game.heversion);
	g.he->queueAuxFrame(1, 0);
	g.he->processActors();
	EXPECT_EQ(kAuxColour, g.screen(g.dx - 40, g.dy - 3));
	EXPECT_EQ(std::vector<int>({1, g.dx - 40, g.dy - 3, g.dx - 36, g.dy - 1}), g.auxBlock());
}

// The costume's step command queues the frame; the engine's actor pass
// draws it after the actors.
TEST(KlermAkos, TheCostumesAuxCommandDrawsItsFrameInTheActorPass) {
	KlermTest::AkosCostume costume = auxCostume();
	costume.sequences = {0x00, 0xC0, 0x8E, 0, 0, 0x01};
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++)
		costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 6, 0, 5}}});
	AuxGame g(costume);
	ASSERT_TRUE(g.e);
	Klerm::AkosCostumeLoader &loader = static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader);
	// From the cel at 0 to the command after it.
	loader.increaseAnim(g.a, 0);
	loader.increaseAnim(g.a, 0);
	g.e->akos_processQueue();
	ASSERT_EQ(1, g.he->_auxEntriesNum);
	g.e->processActors();
	EXPECT_EQ(0, g.he->_auxEntriesNum);
	EXPECT_EQ(kAuxColour, g.screen(g.dx - 40, g.dy - 3));
	EXPECT_TRUE(g.a->_auxBlock.visible);
}

// Kernel function 24 stops the actors' drawing, and their frames' with it.
TEST(KlermAkos, WithoutActorDrawingNeitherActorsNorTheirFramesAreDrawn) {
	AuxGame g(auxCostume());
	ASSERT_TRUE(g.e);
	g.a->putActor(kX, kY, g.e->_currentRoom);
	g.a->_shown = true;
	for (bool skip : {true, false}) {
		SCOPED_TRACE(skip);
		g.he->_noActorDrawing = skip;
		g.a->_redrawNeeded = true;
		g.he->queueAuxFrame(1, 0);
		g.e->processActors();
		EXPECT_EQ(0, g.he->_auxEntriesNum);
		// Around the actor's cel, right of its frame.
		int changed = 0;
		for (int y = kY - 30; y < kY + 30; y++) {
			for (int x = kX - 20; x < kX + 30; x++)
				changed += g.screen(x, y) != kScreen;
		}
		EXPECT_EQ(skip, changed == 0);
		EXPECT_EQ(skip ? kScreen : kAuxColour, g.screen(g.dx - 40, g.dy - 3));
	}
}

// Where an actor's frame goes away: a new costume and leaving the room
// queue its area to be restored; the init frame only forgets it.
TEST(KlermAkos, AnActorsAuxBlockIsQueuedAndResetWhenItsFrameGoes) {
	struct Case {
		const char *what;
		void (*act)(Klerm::Actor *a);
		bool queued;
	} cases[] = {
		{"a new costume", [](Klerm::Actor *a) { a->setActorCostume(1); }, true},
		{"no costume", [](Klerm::Actor *a) { a->setActorCostume(0); }, true},
		{"another room", [](Klerm::Actor *a) { a->putActor(5, 5, 2); }, true},
		{"the init frame", [](Klerm::Actor *a) { a->startAnim(a->_initAnim); }, false},
		{"hidden", [](Klerm::Actor *a) { a->hideActor(); }, false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		AuxGame g(auxCostume());
		ASSERT_TRUE(g.e);
		g.a->putActor(kX, kY, g.e->_currentRoom);
		g.a->_shown = true;
		g.he->queueAuxFrame(1, 0);
		g.he->postProcessAuxQueue();
		const std::vector<int> drawn = g.auxBlock();
		ASSERT_EQ(1, drawn[0]);
		g.he->_auxBlocksNum = 0;
		c.act(g.a);
		EXPECT_EQ(std::vector<int>({0, 0, 0, -1, -1}), g.auxBlock());
		ASSERT_EQ(c.queued ? 1 : 0, g.he->_auxBlocksNum);
		if (c.queued) {
			const Common::Rect &r = g.he->_auxBlocks[0].rect;
			EXPECT_EQ(std::vector<int>({1, r.left, r.top, r.right, r.bottom}), drawn);
		}
	}
}

// The frames are not saved: a loaded game redraws its screen whole, its
// actors without a frame and nothing queued.
TEST(KlermAkos, ALoadedHeGameStartsWithoutAuxFrames) {
	TempDir saves{"klermauxsaves"};
	DefaultSaveFileManager manager;
	Common::ConfigManager::instance().set("savepath", saves.c_str(), Common::ConfigManager::kTransientDomain);
	AuxGame g(auxCostume());
	ASSERT_TRUE(g.e);
	g.t.system.setSavefileManager(&manager);
	g.he->queueAuxFrame(1, 0);
	g.he->postProcessAuxQueue();
	g.he->queueAuxBlock(g.a);
	g.he->queueAuxFrame(1, 0);
	ASSERT_TRUE(g.e->saveState(1, false));
	ASSERT_TRUE(g.e->loadState(1, false));
	EXPECT_EQ(0, g.he->_auxBlocksNum);
	EXPECT_EQ(0, g.he->_auxEntriesNum);
	EXPECT_EQ(std::vector<int>({0, 0, 0, -1, -1}), g.auxBlock());
	g.t.driver.endEngine();
	g.t.system.setSavefileManager(nullptr);
}

TEST(KlermAkosDeathTest, AnHeAuxFrameTheEngineCannotDrawIsFatal) {
	KlermTest::AkosCostume costume = auxCostume();
	KlermTest::AkosAuxFrame frel, disp, noAxfd, packed;
	frel.otherBlocks = {"FREL"};
	disp.otherBlocks = {"DISP"};
	noAxfd.withAxfd = false;
	packed.axfd = {2, 0};
	costume.auxFrames = {frel, disp, noAxfd, packed};
	struct Case {
		int frame;
		const char *message;
	} cases[] = {
		{0, "unhandled FREL block"},       {1, "unhandled DISP block"},
		{2, "Assertion failed axfd"},      {3, "unimplemented compression type 2"},
		{4, "Assertion failed auxd"},      {-1, "Assertion failed auxd"},
	};
	AuxGame g(costume);
	ASSERT_TRUE(g.e);
	for (const Case &c : cases) {
		g.he->_auxEntriesNum = 0;
		g.he->queueAuxFrame(1, c.frame);
		EXPECT_DEATH(g.he->postProcessAuxQueue(), c.message) << c.frame;
	}
	// A costume without frames.
	g.a->setActorCostume(0);
	g.he->_auxEntriesNum = 0;
	g.he->queueAuxFrame(1, 0);
	EXPECT_DEATH(g.he->postProcessAuxQueue(), "Assertion failed akax");
}

} // End of anonymous namespace

namespace {

// From HE 71 an actor draws within its clip rectangle, moved by its drawing
// offset; codec 1 cels and codec 16 cels alike.
TEST(KlermAkos, AnHe71ActorDrawsWithinItsClipRectangleAtItsDrawOffset) {
	const int kOffsetX = 3, kOffsetY = 2, kClipLeft = kX - 4, kClipRight = kX + 5;
	for (int codec : {1, 16}) {
		AkosGame g("freddi", 6);
		g.startInHeRoom(celCostume(codec));
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.pixels, 7, vs.pitch * vs.h);
		Klerm::Actor *a = g.actor(kRight);
		a->_heDrawOffsetX = kOffsetX;
		a->_heDrawOffsetY = kOffsetY;
		a->_clipRect = Common::Rect(kClipLeft, 0, kClipRight, 480);
		g.draw(a);
		const KlermTest::Picture pic = celPicture(codec);
		int wrong = 0, shown = 0;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++) {
				const int sx = kX + kOffsetX + kRelX + x, sy = kY + kOffsetY + kRelY + y;
				const byte p = pic.at(x, y);
				// The HE games' codec 16 takes the palette's first colour (0
				// here) as transparent, so the corner of 255 shows.
				const bool transparent = p == 0;
				const bool inside = sx >= kClipLeft && sx < kClipRight;
				const byte want = transparent || !inside ? 7 : codec == 1 ? (byte)(p * 10) : p;
				wrong += g.screen(sx, sy) != want;
				shown += g.screen(sx, sy) != 7;
			}
		EXPECT_EQ(0, wrong) << "codec " << codec;
		EXPECT_GT(shown, 50) << "codec " << codec;
	}
}

} // End of anonymous namespace

namespace {

// From HE 80 each drawing of an actor at the start of its animation tick
// sets its talk condition: the talking actor's mouth one of ten shapes
// while its line has talk animation, every other actor's closed (1).
TEST(KlermAkos, AnHe80TalkingActorsMouthMovesWhileTheOthersStayClosed) {
	struct Case {
		const char *what;
		bool talking, noTalkAnim;
	};
	const Case cases[] = {
		{"the talking actor", true, false},
		{"a line without talk animation", true, true},
		{"an actor who is not talking", false, false},
	};
	for (const Case &c : cases) {
		AkosGame g("freddi2", 6);
		g.startInHeRoom(celCostume(1));
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a = g.actor(kRight);
		a->_heCondMask = 0;
		a->_animTick = 0;
		g.e->_textSlots[0].noTalkAnim = c.noTalkAnim;
		g.e->VAR(g.e->VAR_TALK_ACTOR) = c.talking ? 1 : 0;
		g.draw(a);
		int set = 0, shape = 0;
		for (int n = 1; n <= 10; n++)
			if (a->isTalkConditionSet(n)) {
				set++;
				shape = n;
			}
		EXPECT_EQ(1, set) << c.what;
		if (!c.talking || c.noTalkAnim) {
			EXPECT_EQ(1, shape) << c.what;
		}
	}
}

// A script that set the condition itself keeps it for one drawing; the
// drawing after that sets it again.
TEST(KlermAkos, AnHe80ActorKeepsTheTalkConditionItsScriptSetForOneDrawing) {
	AkosGame g("freddi2", 6);
	g.startInHeRoom(celCostume(1));
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::Actor *a = g.actor(kRight);
	g.e->VAR(g.e->VAR_TALK_ACTOR) = 0;
	a->setTalkCondition(4);
	a->_heSkipTalkCondition = 1;
	a->_animTick = 0;
	g.draw(a);
	EXPECT_TRUE(a->isTalkConditionSet(4));
	EXPECT_EQ(0, a->_heSkipTalkCondition);
	a->_animTick = 0;
	g.draw(a);
	EXPECT_FALSE(a->isTalkConditionSet(4));
	EXPECT_TRUE(a->isTalkConditionSet(1));
}

} // End of anonymous namespace

namespace {

// Costume -1 of an HE game hides every limb: the actor draws nothing until
// costume -2 shows them again.
TEST(KlermAkos, AnHeActorWhoseLimbsAreHiddenDrawsNothing) {
	AkosGame g("freddi2", 6);
	g.startInHeRoom(celCostume(1));
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
	Klerm::Actor *a = g.actor(kRight);
	auto drawnPixels = [&] {
		memset(vs.pixels, 7, vs.pitch * vs.h);
		g.draw(a);
		int drawn = 0;
		for (int y = 0; y < 16; y++)
			for (int x = 0; x < 16; x++)
				drawn += g.screen(kX + kRelX + x, kY + kRelY + y) != 7;
		return drawn;
	};
	ASSERT_GT(drawnPixels(), 0);
	a->setActorCostume(-1);
	EXPECT_EQ(0, drawnPixels());
	a->setActorCostume(-2);
	EXPECT_GT(drawnPixels(), 0);
}

// An HE actor whose flag bit 0x01 is set leaves what it drew: its strips
// keep its usage bit and their pixels when its background would be reset.
TEST(KlermAkos, AnHeActorWithItsKeepFlagIsNotRestoredFromTheBackground) {
	for (bool keeps : {false, true}) {
		AkosGame g("freddi", 6);
		g.startInHeRoom(celCostume(1));
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a = g.actor(kRight);
		g.draw(a);
		const int strip = (kX + kRelX + 8) / 8, x = kX + kRelX + 8, y = kY + kRelY + 8;
		const byte drawn = g.screen(x, y);
		ASSERT_TRUE(g.e->testGfxUsageBit(strip, 1));
		a->_heFlagBits = keeps ? 1 : 0;
		a->_redrawNeeded = true;
		g.e->resetActorBackgrounds();
		EXPECT_EQ(keeps, g.e->testGfxUsageBit(strip, 1)) << keeps;
		EXPECT_EQ(keeps, g.screen(x, y) == drawn) << keeps;
	}
}

} // End of anonymous namespace

namespace {

// An HE actor drawn into the background at a new place shows there in both
// buffers, and the area to restore later spans its old drawing and the new.
TEST(KlermAkos, AnHeActorDrawnIntoTheBackgroundKeepsBothPlacesToRestore) {
	const int kDown = 100;
	AkosGame g("freddi", 6);
	g.startInHeRoom(celCostume(1));
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::Actor *a = g.actor(kRight);
	a->_roomNum = (byte)g.e->_currentRoom;
	g.draw(a);
	ASSERT_EQ(kY + kRelY, a->_drawnTop);
	a->drawToBackgroundBuffer(kX, kY + kDown);
	EXPECT_EQ(kY + kRelY, a->_drawnTop);
	EXPECT_EQ(kY + kDown + kRelY + 16, a->_drawnBottom);
	EXPECT_FALSE(a->_redrawNeeded);
	// A pixel of the cel, through the costume's palette, in both buffers.
	const KlermTest::Picture pic = celPicture(1);
	const int cx = 8, cy = 8;
	const Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
	const byte want = (byte)(pic.at(cx, cy) * 10);
	EXPECT_EQ(want, *vs.getPixels(kX + kRelX + cx, kY + kDown + kRelY + cy));
	EXPECT_EQ(want, *vs.getBackPixels(kX + kRelX + cx, kY + kDown + kRelY + cy));
}

} // End of anonymous namespace

namespace {

// From HE 90 a cel list's entry whose condition has the shadow bit 0x8000
// blends with what lies under it through the colour table of the image
// the actor's shadow names; below HE 99 the entries after it keep the
// blend. The earlier games, and an actor without such an image, draw the
// cels' own colours.
TEST(KlermAkos, AnHe90ShadowedEntryBlendsThroughTheActorsColourTable) {
	const int kXmapImage = 2;
	const byte kBlend = 99, kUnder = 7, kFirst = 30, kSecond = 50;
	const struct Case {
		const char *what;
		const char *gameid;
		int shadowImage;
		bool shadowFirst;
		byte first, second;
	} cases[] = {
	    {"HE 90, the second entry shadowed", "spyfox", kXmapImage, false, kFirst, kBlend},
	    {"HE 90, the first: the second keeps it", "spyfox", kXmapImage, true, kBlend, kBlend},
	    {"HE 99 starts each entry unshadowed", "mustard", kXmapImage, true, kBlend, kSecond},
	    {"HE 90 without a colour table", "spyfox", 0, false, kFirst, kSecond},
	    {"HE 72 keeps the colours", "airport", kXmapImage, false, kFirst, kSecond},
	};
	for (const Case &c : cases) {
		KlermTest::AkosCostume costume = twoColourCostume();
		// C021 with two indexes: the first entry tests condition 1, the
		// second condition 0; both hold (any of talk condition 1).
		costume.sequences = {0xC0, 0x21, 17, 2, 1, 0, 2, 0, 0, 0, 0, 0x00, 20, 0, 0, 0, 0x01};
		const uint32 shadowed = 0x8000 | 1, plain = 1;
		costume.conditions = {c.shadowFirst ? plain : shadowed, c.shadowFirst ? shadowed : plain};
		costume.conditionStarts = {{0, 0, 0}};
		// Every colour over every background blends to one colour.
		const std::vector<byte> xmap(256 * 256, kBlend);
		AkosGame g(c.gameid, 6);
		KlermTest::Game game = g.game(StackAssembler().stopObjectCode());
		game.akosCostumes.push_back(costume);
		game.images.push_back({kXmapImage, 1, KlermTest::block("AWIZ", KlermTest::block("XMAP", xmap))});
		g.start(game);
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::VirtScreen &vs = g.e->_virtscr[Klerm::kMainVirtScreen];
		memset(vs.pixels, kUnder, vs.pitch * vs.h);
		Klerm::Actor *a = g.actor(kRight);
		a->_heColorMapNum = c.shadowImage;
		g.draw(a);
		EXPECT_EQ(c.first, g.screen(kX + 2, kY + 2)) << c.what;
		EXPECT_EQ(c.second, g.screen(kX + 22, kY + 2)) << c.what;
	}
}

} // End of anonymous namespace

namespace {

// The HE games from 61 scale AKOS cels by the classic costumes' table; the
// others by the bit-reversal table. At scale 48 the 16 rows of a cel 20
// rows above its actor meet entries 108 to 123: the classic table keeps 4
// of them (0x27, 0x07, 0x2F, 0x0F), the bit-reversal 3 (0x0E, 0x2E, 0x1E).
TEST(KlermAkos, TheHEGamesScaleByTheClassicTable) {
	const struct Case {
		const char *gameid;
		int version;
		int rows;
	} cases[] = {{"dig", 7, 3}, {"freddi", 6, 4}};
	for (const Case &c : cases) {
		AkosGame g(c.gameid, c.version);
		if (c.version == 7)
			g.startWith(celCostume(1));
		else
			g.startInHeRoom(celCostume(1));
		ASSERT_TRUE(g.e) << g.t.lastError();
		Klerm::Actor *a = g.actor(kRight, 48);
		g.draw(a);
		EXPECT_EQ(c.rows, a->_drawnBottom - a->_drawnTop) << c.gameid;
	}
	// A game's own table, a string it names: all zeros keep every row.
	AkosGame g;
	g.startWith(celCostume(1));
	ASSERT_TRUE(g.e) << g.t.lastError();
	const int kTableString = 5;
	g.e->_res->createResource(Klerm::rtString, kTableString, 768);
	g.e->VAR(g.e->VAR_CUSTOMSCALETABLE) = kTableString;
	Klerm::Actor *a = g.actor(kRight, 48);
	g.draw(a);
	EXPECT_EQ(16, a->_drawnBottom - a->_drawnTop);
}

} // End of anonymous namespace

namespace {

// A script may step a limb any number of times in one call: every step is
// taken, however many it asks for.
TEST(KlermAkos, AnimateLimbTakesEveryStepTheScriptAsksFor) {
	KlermTest::AkosCostume costume = celCostume(1);
	costume.cels.push_back(costume.cels[0]);
	costume.cels.push_back(costume.cels[0]);
	costume.sequences = {0x00, 0x01, 0x02};
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++)
		costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 2, 0, 2}}});
	AkosGame g;
	g.startWith(costume);
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.actor(kRight);
	a->_animDelay = 0;
	a->_animTick = 0;
	ASSERT_EQ(0, a->_limbState.stepPos[0]);
	a->animateLimb(0, 1500);
	EXPECT_EQ(0, a->_limbState.stepPos[0]) << "1500 steps round a loop of three cels end where they began";
}

// A hit test draws the costume as a frame would: a costume cut by the
// screen's edge changes the actor's redraw mark the same way (from version
// 7 it is cleared).
TEST(KlermAkos, AHitTestOfAClippedCostumeUpdatesTheRedrawMarkAsADrawingDoes) {
	AkosGame g;
	g.startWith(celCostume(1));
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.actor(kRight);
	a->_position = Common::Point(4, kY);  // the cel starts 4 columns left of the screen
	a->_redrawNeeded = true;
	EXPECT_TRUE(a->hitTest(6, kY + kRelY + 8));
	EXPECT_FALSE(a->_redrawNeeded) << "the clipped drawing of version 7 leaves no redraw pending";
}

} // End of anonymous namespace

namespace {

// A limb played once moves on like a looping one until it stands at its
// end: a step that passes the end (the end falls inside a two-byte cel
// code) goes back to the sequence's start.
TEST(KlermAkos, ALimbPlayedOnceThatPassesItsEndGoesBackToItsStart) {
	KlermTest::AkosCostume costume = celCostume(1);
	costume.cels.push_back(costume.cels[0]);
	costume.sequences = {0x80, 0x00, 0x80, 0x01};
	costume.anims.clear();
	for (int dir = 0; dir < 4; dir++)
		costume.anims.push_back({KlermTest::akosAnimIndex(1, dir), {{0, 3, 0, 1}}});
	AkosGame g;
	g.startWith(costume);
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.actor(kRight);
	ASSERT_EQ(1, a->_limbState.loopEnd[0]);
	static_cast<Klerm::AkosCostumeLoader &>(*g.e->_costumeLoader).increaseAnim(a, 0);
	EXPECT_EQ(0, a->_limbState.stepPos[0]) << "the step past the end wraps to the start";
}

// A negative count asks for no step, but the call still counts the actor's
// tick; only a count of 0 does nothing at all.
TEST(KlermAkos, AnimateLimbWithANegativeCountStillCountsTheTick) {
	KlermTest::AkosCostume costume = celCostume(1);
	AkosGame g;
	g.startWith(costume);
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.actor(kRight);
	a->_animDelay = 5;
	a->_animTick = 2;
	a->animateLimb(0, 0);
	EXPECT_EQ(2, a->_animTick) << "no steps asked: nothing happens";
	a->animateLimb(0, -1);
	EXPECT_EQ(3, a->_animTick) << "a negative count steps nothing but the tick still advances";
}

// Version 8 tells whether the line on screen animates its speaker by its
// message variable: a line that did not (2) gets no stop animation, even
// when the text slot of the next line asks for talk animations.
TEST(KlermAkos, Version8StopTalkGivesNoStopAnimationAfterALineWithoutTalkAnimations) {
	KlermTest::AkosCostume costume = celCostume(1);
	for (int frame : {2, 3})
		for (int dir = 0; dir < 4; dir++)
			costume.anims.push_back({KlermTest::akosAnimIndex(frame, dir), {{0, 2, 0, 0}}});
	AkosGame g("comi", 8);
	g.startWith(costume);
	ASSERT_TRUE(g.e);
	Klerm::Actor *a = g.actor(kRight);
	a->_talkAnimScript = 0;
	a->_talkStopAnim = 3;
	a->_currentAnim = 1;
	g.e->VAR(g.e->VAR_TALK_ACTOR) = 1;
	g.e->VAR(g.e->VAR_HAVE_MSG) = 2;
	g.e->_textSlots[0].noTalkAnim = false;
	g.e->stopTalk();
	EXPECT_EQ(1, a->_currentAnim) << "the speaker of a line without talk animations is not stopped";
	EXPECT_EQ(0, g.e->VAR(g.e->VAR_HAVE_MSG));
	EXPECT_EQ(0, g.e->VAR(g.e->VAR_TALK_ACTOR));
}

} // End of anonymous namespace
