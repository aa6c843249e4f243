// The first game's special animations of the player and the amulet's
// jewels, played in the first room of a release: frames, waits, status
// bits, timers, flags and what is carried afterwards.

#include <gtest/gtest.h>

#include "engines/kyra/animator.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "test/engines/kyra/main_trace.h"
#include "engines/kyra/sprites.h"
#include "engines/kyra/text.h"
#include "test/engines/kyra/kyra1_game.h"
#include "test/engines/kyra/kyra1_run.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/support/game_driver.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// The cast is unchecked, so this works only while the engine's sound object is a SoundNullDriver.
// The tests that call it declare a NullSoundScope before the engine is started.
int lastEffect(Kyra::KyraEngine &e) {
	return static_cast<Kyra::SoundNullDriver *>(e.sound())->lastEffect();
}

// Records in frames the player's frame after every wait when it changed.
void recordPlayerFrames(Kyra1Play &g, Kyra::KyraEngine &e, std::vector<int> &frames) {
	// The hook holds references to e and frames, so both must still exist at every wait that runs
	// it.
	g.driver.setEveryWait([&e, &frames] {
		const int frame = e.character(0).animFrame;
		// Repeats are dropped: waits that show 7, 7, 123, 123, 124 are stored as 7, 123, 124. A
		// frame that is set and replaced between two waits leaves no entry, so the expected lists
		// below hold what a wait can see, not every assignment.
		if (frames.empty() || frames.back() != frame)
			frames.push_back(frame);
	});
}

// Plays act in the first room; the player's frame after every wait is
// recorded in frames when it changed.
void inFirstRoom(const std::function<void(Kyra1Play &, Kyra::KyraEngine &, std::vector<int> &)> &act) {
	// The game description comes first because the run is built from it; what a test wants changed
	// in the game has to be set before Kyra1Play is constructed. This helper leaves no room for
	// that, so tests with their own game build both objects themselves.
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	std::vector<int> frames;
	recordPlayerFrames(g, e, frames);
	// Recording began before act, so frames may already hold entries when act starts. Tests that
	// compare the list clear it just before the animation they look at.
	GameDriver::Result r = g.playInFirstRoom([&] { act(g, e, frames); });
	// A fatal assertion in a helper returns from the helper only. The tests call this as their
	// last statement, so nothing of theirs runs on after a failure.
	ASSERT_TRUE(r.ok()) << r.failure;
}

// Gives the release its special palettes, all plain but palette: the 20
// colours from 228 on, counting up from first; returns those colours.
std::vector<byte> withSpecialColours(Kyra1Game &game, int palette, int first) {
	// There are 33 palettes of 60 bytes, three bytes for each of 20 colours, so palette must lie
	// in 0 to 32. The plain ones hold 1 throughout, which keeps them distinct from the returned
	// colours.
	game.paletteTable = std::vector<std::vector<byte>>(33, std::vector<byte>(60, 1));
	std::vector<byte> colours(60);
	// The bytes climb for 40 steps and then start over: with first at 10 they run from 10 to 49
	// and then from 10 to 29. A first of up to 24 keeps every byte within 63, the largest colour
	// value a VGA palette takes.
	for (size_t i = 0; i < colours.size(); ++i)
		colours[i] = (byte)(first + i % 40);
	// The table is read from the game description, so callers do this before they construct
	// Kyra1Play.
	game.paletteTable[palette] = colours;
	return colours;
}

// Both ends are included and the direction follows from their order: range(126, 123) gives 126,
// 125, 124, 123, and equal ends give a single frame.
std::vector<int> range(int from, int to) {
	std::vector<int> out;
	for (int f = from;; f += to < from ? -1 : 1) {
		out.push_back(f);
		if (f == to)
			return out;
	}
}

TEST(Kyra1SpecialAnimTest, TheRoomsAnimationsRunDuringATickWait) {
	Kyra1Game game;
	game.firstRoomSprites = { { 0, 2, 10, 3, 24 } };
	RoomDatWriter::Anim beacon;
	beacon.x = 100;
	beacon.y = 50;
	// Image 0, two ticks, then the beacon, over and over.
	beacon.commands = { 0xFF88, 0, 0, 100, 50, 0xFF8A, 2, 0xFF8C, 0xFFB1, 0xFF8B };
	game.firstRoomAnims = { beacon };
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		// The beacon is cleared first, so a value other than zero afterwards can only have been
		// written during the wait. Ten ticks leave room for several turns of the animation's
		// two-tick loop.
		e.sprites()->_sceneAnimatorBeacon = 0;
		e.waitTicks(10);
		EXPECT_NE(0, e.sprites()->_sceneAnimatorBeacon);
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1SpecialAnimTest, InvisibilityFadesInAndOutInSeventeenSteps) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &g, Kyra::KyraEngine &e, std::vector<int> &) {
		std::vector<int> levels;
		// The tint is sampled at waits and stored only on a change, so the list shows each level
		// the player could see, once.
		g.driver.setEveryWait([&] {
			if (levels.empty() || levels.back() != e.tintValue())
				levels.push_back(e.tintValue());
		});
		const uint32 start = g.sys.getMillis();
		e.seq_makeBrandonInv();
		// The bound is 17 steps of 10 ticks at 16 ms each, 2720 ms in all. It is a lower bound
		// because the waits may take somewhat longer.
		EXPECT_GE(g.sys.getMillis() - start, 17u * 10 * 16);
		std::vector<int> in;
		// From 0 to 256 by 16 makes 17 levels, one for each step.
		for (int level = 0; level <= 256; level += 16)
			in.push_back(level);
		EXPECT_EQ(in, levels);
		// The value is raised once more after the last wait: 256 + 16 = 272. That level is
		// therefore missing from the recorded list though it is the one left behind.
		EXPECT_EQ(272, e.tintValue());
		// Masking with both bits and comparing with one of them checks two things at once: the
		// form's bit is set and the fading bit is clear again.
		EXPECT_EQ(Kyra::kBrandonSpecialForm2, e.brandonStatusBits() & (Kyra::kBrandonSpecialForm2 | Kyra::kBrandonFading));
		EXPECT_EQ(2700, e.timer(Kyra::kTimerSpecialForm2).countdown);
		EXPECT_EQ(119, lastEffect(e));

		levels.clear();
		e.seq_makeBrandonNormal();
		// The way back is the same list reversed. It begins at 256, not 272, since the level has
		// already dropped by one step when the first wait comes.
		std::vector<int> out(in.rbegin(), in.rend());
		EXPECT_EQ(out, levels);
		EXPECT_EQ(0, e.tintValue());
		EXPECT_EQ(0, e.brandonStatusBits() & (Kyra::kBrandonSpecialForm2 | Kyra::kBrandonFading));

		// Nothing while the amulet's death handler runs.
		e.setBrandonStatusBits(0);
		// The opcode is called by hand with a script state of its own. Its argument 8 lies at
		// stack[60], the place sp points to. The status bits were cleared just before, so a zero
		// after the call means that no form was taken on.
		Kyra::ScriptRunState state = {};
		state.sp = 60;
		state.stack[60] = 8;
		(*e.opcodes()[95])(&state);
		e.seq_makeBrandonInv();
		EXPECT_EQ(0, e.brandonStatusBits());
		// The hook refers to levels, which ends with this lambda, while the engine goes on waiting
		// afterwards. It must be replaced before the lambda returns.
		g.driver.setEveryWait([] {});
	});
}

// Fading out of sight and back in ends like the other special animations:
// the player stands (frame 7) and the mouse is shown again.
TEST(Kyra1SpecialAnimTest, TurningInvisibleAndBackLeavesThePlayerStanding) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &) {
		struct Case {
			const char *name;
			std::function<void()> play;
		};
		// The order matters: the second case undoes the form that the first one leaves in force.
		const Case cases[] = {
			{ "turning invisible", [&] { e.seq_makeBrandonInv(); } },
			{ "turning visible again", [&] { e.seq_makeBrandonNormal(); } },
		};
		for (const Case &c : cases) {
			// Frame 20 is planted so that the 7 checked below must have been set by the animation
			// and cannot be left over from before.
			e.character(0).animFrame = 20;
			// The count is compared with its own earlier value, so what is checked is that hiding
			// and showing balance, whatever the count was to begin with.
			const int hidden = e.screen()->mouseLockCount();
			c.play();
			EXPECT_EQ(7, e.character(0).animFrame) << c.name;
			EXPECT_EQ(hidden, e.screen()->mouseLockCount()) << c.name;
		}
	});
}

TEST(Kyra1SpecialAnimTest, TheWispLastsLongerFarAwayAndTurnsBackInReverse) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &frames) {
		frames.clear();
		e.seq_makeBrandonWisp();
		EXPECT_EQ(range(123, 138), frames);
		// Frame 113 is set after the last wait of the change, which is why it is the standing
		// frame and yet not in the recorded list that ends at 138.
		EXPECT_EQ(113, e.character(0).animFrame);
		EXPECT_EQ(7200, e.timer(Kyra::kTimerSpecialForm1).countdown);
		EXPECT_TRUE(e.brandonStatusBits() & Kyra::kBrandonSpecialForm1);
		EXPECT_EQ(108, lastEffect(e));

		frames.clear();
		e.seq_makeBrandonNormal2();
		EXPECT_EQ(range(138, 123), frames);
		EXPECT_EQ(7, e.character(0).animFrame);
		EXPECT_FALSE(e.brandonStatusBits() & Kyra::kBrandonSpecialForm1);

		// Only the player's room number is changed here; no scene is entered. The countdown is
		// chosen from that number: 18000 for room 150, against 7200 in the first call.
		e.character(0).sceneId = 150;
		e.seq_makeBrandonWisp();
		EXPECT_EQ(18000, e.timer(Kyra::kTimerSpecialForm1).countdown);
		e.character(0).sceneId = 5;
	});
}

TEST(Kyra1SpecialAnimTest, AnExpiredFormTurnsThePlayerBackAndTheAmuletGlowsLater) {
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &frames) {
		e.seq_makeBrandonWisp();
		frames.clear();
		// The timer's handler is called directly with its own timer number, which spares the test
		// the whole countdown. The form must be active first, hence the wisp above.
		e.timerCheckAnimFlag1(Kyra::kTimerSpecialForm1);
		EXPECT_EQ(range(138, 123), frames);
		EXPECT_EQ(7, e.character(0).animFrame);
		EXPECT_FALSE(e.brandonStatusBits() & Kyra::kBrandonSpecialForm1);
		EXPECT_EQ(-1, e.timer(Kyra::kTimerSpecialForm1).countdown);
		EXPECT_EQ(300, e.timer(Kyra::kTimerAmulet).countdown);

		e.seq_makeBrandonInv();
		// The amulet's countdown already stands at 300 from the first handler. Setting it to 600
		// makes sure that the 300 below is the work of the second one.
		e.setTimerCountdown(Kyra::kTimerAmulet, 600);
		e.timerCheckAnimFlag2(Kyra::kTimerSpecialForm2);
		EXPECT_EQ(0, e.tintValue());
		EXPECT_EQ(0, e.brandonStatusBits() & (Kyra::kBrandonSpecialForm2 | Kyra::kBrandonFading));
		EXPECT_EQ(-1, e.timer(Kyra::kTimerSpecialForm2).countdown);
		EXPECT_EQ(300, e.timer(Kyra::kTimerAmulet).countdown);
	});
}

TEST(Kyra1SpecialAnimTest, HealingAndTheFluteStepThroughTheirFrames) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &frames) {
		frames.clear();
		e.seq_brandonHealing();
		// The healing runs up through 22 frames and then jumps from 144 straight to 125, giving 25
		// recorded frames in all.
		std::vector<int> expected = range(123, 144);
		for (int f : { 125, 124, 123 })
			expected.push_back(f);
		EXPECT_EQ(expected, frames);
		EXPECT_EQ(7, e.character(0).animFrame);
		EXPECT_EQ(83, lastEffect(e));

		e.setBrandonPoisonFlags(true);
		frames.clear();
		e.seq_brandonHealing2();
		expected = range(123, 152);
		// The player speaks after the animation and adds frames of his own, so only the beginning
		// is compared. The size check has to be fatal, or the iterators below could run past the
		// end of a shorter list.
		ASSERT_GE(frames.size(), expected.size());
		EXPECT_EQ(expected, std::vector<int>(frames.begin(), frames.begin() + expected.size())) << "then the player speaks";
		EXPECT_EQ(0, e.brandonStatusBits() & Kyra::kBrandonPoisoned);

		// The first tune teaches the flute; the second plays another sound.
		e.seq_playFluteAnimation();
		// Flag 134 decides between the two tunes: it is set by the first call, which plays 97, and
		// the second call then plays 98.
		EXPECT_EQ(97, lastEffect(e));
		EXPECT_EQ(1, e.queryGameFlag(134));
		frames.clear();
		e.seq_playFluteAnimation();
		EXPECT_EQ(98, lastEffect(e));
		// The second tune climbs through 36 frames, 123 to 158, and then drops to 126 and steps
		// down to 123.
		expected = range(123, 158);
		for (int f : range(126, 123))
			expected.push_back(f);
		ASSERT_GE(frames.size(), expected.size());
		EXPECT_EQ(expected, std::vector<int>(frames.begin(), frames.begin() + expected.size()));
	});
}

TEST(Kyra1SpecialAnimTest, ThePoisonWarnsOnceThenKills) {
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &) {
		e.seq_poisonDeathNow(0);
		EXPECT_EQ(Kyra::kNoDeathHandler, e.deathHandler()) << "not poisoned";
		e.setBrandonPoisonFlags(true);
		// The same call is made three times with different results: without poison it does
		// nothing, the first time with poison it warns, and the next time it sets death handler 3.
		// The order of the calls is what is tested.
		e.seq_poisonDeathNow(0);
		EXPECT_EQ(Kyra::kNoDeathHandler, e.deathHandler()) << "the first time only warns";
		e.seq_poisonDeathNow(0);
		EXPECT_EQ(3, e.deathHandler());
		EXPECT_EQ(-1, e.character(0).x1) << "the player is gone";
	});
}

TEST(Kyra1SpecialAnimTest, FlasksFillByTheirWaterAndPotionsColourTheDrink) {
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &) {
		// In the cases that fill a flask, the item carried afterwards is 70 + 2 * water + (item -
		// 78): item 78 with water 3 gives 76, and item 79 with water 2 gives 70 + 4 + 1 = 75. A
		// carried value of -1 means that nothing was put in the hand.
		struct Case {
			int item, water, carried;
		};
		// An empty flask with an unknown water is left as it is.
		for (const Case &c : { Case{ 78, 0, 70 }, Case{ 78, 3, 76 }, Case{ 79, 2, 75 }, Case{ 65, 1, -1 }, Case{ 12, 1, -1 },
		                       Case{ 78, 4, -1 }, Case{ 79, -1, -1 } }) {
			// The hand is emptied for each case, so that a flask made by the case before cannot
			// pass for this one's result.
			e.destroyMouseItem();
			testing::internal::CaptureStderr();
			e.seq_fillFlaskWithWater(c.item, c.water);
			const std::string said = testing::internal::GetCapturedStderr();
			EXPECT_EQ(c.carried, e.mouseItem()) << c.item << " " << c.water;
			const bool warned = said.find("water " + std::to_string(c.water) + " out of range") != std::string::npos;
			// The warning must appear for water outside 0 to 3 and for nothing else: an item that
			// cannot be filled, such as 12, is passed over without this warning.
			EXPECT_EQ(c.water < 0 || c.water > 3, warned) << c.item << " " << c.water;
		}
		e.seq_playDrinkPotionAnim(62, 0, 0);
		const uint8 *palette = e.screen()->getPalette(0);
		// A palette entry takes three bytes, so colour 254 lies at bytes 762 to 764. After the
		// drink it is back at its grey of 30.
		EXPECT_EQ(30, palette[254 * 3]);
		EXPECT_EQ(30, palette[254 * 3 + 2]);
	});
}

TEST(Kyra1SpecialAnimTest, ThePotionsColourShowsWhileItIsDrunk) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &g, Kyra::KyraEngine &e, std::vector<int> &frames) {
		// Percent of full red, green and blue, each times 0.63 truncated.
		struct Case {
			// As an example of the scaling, 100 percent gives 63, while 48 percent gives 30.24 and
			// is kept as 30.
			int item, red, green, blue;
		};
		const Case cases[] = { { 60, 39, 3, 3 },    { 61, 39, 3, 3 },   { 62, 0, 0, 42 },   { 63, 0, 0, 42 },
		                       { 64, 52, 49, 8 },   { 65, 52, 49, 8 },  { 66, 0, 30, 0 },   { 67, 63, 30, 14 },
		                       { 68, 45, 0, 56 },   { 69, 45, 45, 54 }, { 70, 20, 41, 63 }, { 12, 20, 41, 63 } };
		for (const Case &c : cases) {
			std::vector<std::vector<int>> seen;
			// Colour and frame are sampled in the same hook, so both lists describe the same
			// waits.
			g.driver.setEveryWait([&] {
				const uint8 *pal = e.screen()->getPalette(0);
				const std::vector<int> colour = { pal[254 * 3], pal[254 * 3 + 1], pal[254 * 3 + 2] };
				if (seen.empty() || seen.back() != colour)
					seen.push_back(colour);
				const int frame = e.character(0).animFrame;
				if (frames.empty() || frames.back() != frame)
					frames.push_back(frame);
			});
			frames.clear();
			e.seq_playDrinkPotionAnim(c.item, 0, 0);
			// The hook refers to seen, which lasts for one turn of the loop only, so it is
			// replaced before the turn ends.
			g.driver.setEveryWait([] {});
			ASSERT_FALSE(seen.empty()) << c.item;
			EXPECT_EQ((std::vector<int>{ c.red, c.green, c.blue }), seen.front()) << "item " << c.item;
			// A single entry means that the colour was in place before the first wait and was put
			// back only after the last one. Grey at either end would show as a second entry.
			EXPECT_EQ(1u, seen.size()) << "item " << c.item << ": the colour holds through the drink";
			EXPECT_EQ(5, e.character(0).facing);
			// The drink goes up from 123 to 131, swings twice between 130 and 131, and comes down
			// from 130 to 123: 9 + 4 + 8 = 21 frames.
			std::vector<int> drink = range(123, 131);
			for (int f : { 130, 131, 130, 131 })
				drink.push_back(f);
			for (int f : range(130, 123))
				drink.push_back(f);
			EXPECT_EQ(drink, frames) << "item " << c.item;
			EXPECT_EQ(7, e.character(0).animFrame);
			const uint8 *pal = e.screen()->getPalette(0);
			EXPECT_EQ(30, pal[254 * 3 + 1]) << "grey again afterwards";
		}
	});
}

TEST(Kyra1SpecialAnimTest, TheScrollMagicStoneAndPoisonStepThroughTheirFrames) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &frames) {
		struct Case {
			const char *what;
			std::function<void()> play;
			std::vector<std::vector<int>> runs;
			int standing;  // the frame afterwards
		};
		// Turning to stone comes last because it leaves the player on frame 136, where the other
		// two return him to frame 7.
		const Case cases[] = {
			{ "the winter scroll read again", [&] { e.seq_winterScroll2(); }, { range(123, 128), range(127, 123) }, 7 },
			{ "dispelling", [&] { e.seq_dispelMagicAnimation(); }, { range(123, 127), range(127, 123) }, 7 },
			{ "turning to stone", [&] { e.seq_brandonToStone(); }, { range(123, 136) }, 136 },
		};
		for (const Case &c : cases) {
			frames.clear();
			c.play();
			// The runs are joined the way the recorder would see them. Dispelling goes up to 127
			// and starts down from 127, which shows as one entry; the scroll turns from 128 to 127
			// and loses none.
			std::vector<int> expected;
			for (const std::vector<int> &run : c.runs)
				for (int f : run)
					if (expected.empty() || expected.back() != f)
						expected.push_back(f);
			EXPECT_EQ(expected, frames) << c.what;
			EXPECT_EQ(c.standing, e.character(0).animFrame) << c.what;
		}
		EXPECT_EQ(1, e.queryGameFlag(238)) << "magic was dispelled";
		EXPECT_EQ(21, lastEffect(e));

		// Forced, the poison kills at once: no warning first.
		e.setBrandonPoisonFlags(true);
		frames.clear();
		// The argument 1 forces the death, where the 0 used in the poison test gives the warning
		// first.
		e.seq_poisonDeathNow(1);
		EXPECT_EQ(3, e.deathHandler());
		std::vector<int> dying = { 124, 123 };
		for (int f : range(125, 142))
			dying.push_back(f);
		// The dying frames are compared from the end of the list, since other frames may have been
		// recorded before them. The size check keeps the starting iterator inside the list.
		ASSERT_GE(frames.size(), dying.size());
		EXPECT_EQ(dying, std::vector<int>(frames.end() - dying.size(), frames.end()));
	});
}

TEST(Kyra1SpecialAnimTest, NoMagicWorksWhileTheBeadDivesOrRestsInTheFinalRoom) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &frames) {
		// The bead's states are honoured in the final room only, so the test has to enter it
		// before it sets _beadState.
		e.enterNewScene(Kyra::kFinalScene, 2, 0, 0, 0);
		Kyra::ScriptRunState state = {};
		state.sp = 60;
		state.stack[60] = 9;  // bit 3: healing works; not the death guard's 8
		(*e.opcodes()[95])(&state);
		for (int bead : { 4, 6 }) {
			e._beadState = bead;
			frames.clear();
			e.seq_makeBrandonInv();
			e.seq_makeBrandonWisp();
			e.seq_dispelMagicAnimation();
			e.seq_brandonHealing();
			// The list was just cleared, so the first wait of any kind would add the current
			// frame. An empty list therefore means that none of the four animations waited even
			// once.
			EXPECT_TRUE(frames.empty()) << "bead state " << bead;
			EXPECT_EQ(0, e.brandonStatusBits() & (Kyra::kBrandonSpecialForm1 | Kyra::kBrandonSpecialForm2));
			EXPECT_EQ(0, e.queryGameFlag(238));
		}
		// With no bead on its way they work there too.
		e._beadState = 0;
		// This is the counterpart of the loop above: same room, same call, no bead. It shows that
		// the bead, and not the room, held the magic back.
		frames.clear();
		e.seq_dispelMagicAnimation();
		EXPECT_FALSE(frames.empty());
		EXPECT_EQ(1, e.queryGameFlag(238));
	});
}

TEST(Kyra1SpecialAnimDeathTest, AMissingShapeSetStopsTheGameButTheFluteGoesOn) {
	NullSoundScope nullSound;
	Kyra1Game game;
	// The sets are left out before the game is started, as they are missing from the files the
	// engine loads.
	game.omittedShapeSets = { "HEALING2.SHP", "BRANSTONE.SHP", "FLUTE.SHP" };
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		// A death test runs its statement in a child process, so the engine here survives the
		// failed check and can be used for the next one.
		EXPECT_DEATH(e.seq_brandonHealing2(), "Assertion failed _healingShape2Table");
		EXPECT_DEATH(e.seq_brandonToStone(), "Assertion failed _brandonStoneTable");
		testing::internal::CaptureStderr();
		// The flute only warns about its missing shapes. The sound is still played and the player
		// ends on his standing frame, so the call must return normally.
		e.seq_playFluteAnimation();
		const std::string said = testing::internal::GetCapturedStderr();
		EXPECT_NE(std::string::npos, said.find("is missing")) << said;
		EXPECT_EQ(97, lastEffect(e)) << "the tune plays";
		EXPECT_EQ(7, e.character(0).animFrame);
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

// A missing text list stops the game with the check that names the list.
TEST(Kyra1SpecialAnimDeathTest, AMissingTextListStopsTheGameNamingIt) {
	NullSoundScope nullSound;
	Kyra1Game game;
	game.omittedTextLists = { "THEPOISON", "FLASKFULL" };
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		// The player must be poisoned, or the call would return before it reaches the warning and
		// its text.
		e.setBrandonPoisonFlags(true);
		// The pattern takes any file name up to the comma and any line number after it, so moving
		// the check within its source does not break the test.
		EXPECT_DEATH(e.seq_poisonDeathNow(0), "Assertion failed _thePoison \\([^()]*, [0-9]+\\)");
		EXPECT_DEATH(e.seq_fillFlaskWithWater(60, 0), "Assertion failed _flaskFull \\([^()]*, [0-9]+\\)");
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1SpecialAnimTest, JewelsAppearArePressedAndFadeWithTheAmuletsRest) {
	NullSoundScope nullSound;
	inFirstRoom([](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &) {
		Kyra::Screen &screen = *e.screen();
		e.seq_createAmuletJewel(2, 0, 0, 1);
		EXPECT_EQ(1, e.queryGameFlag(0x57));
		EXPECT_EQ(95, lastEffect(e));
		// The jewel in place is drawn at (231, 170): compare with the shape.
		memset(screen.getPagePtr(10), 0, 64000);
		// The shape is drawn alone on a cleared page to serve as the reference for the jewel on
		// page 0.
		screen.drawShape(10, e.shapeTableEntry(325), 0, 0, 0, 0);
		int same = 0, opaque = 0;
		// Only pixels other than 0 are compared: 0 is the transparent colour, and there page 0
		// shows the amulet's own background. The shape's pixel (x, y) belongs at (231 + x, 170 +
		// y).
		for (int y = 0; y < 17; ++y)
			for (int x = 0; x < 32; ++x)
				if (const uint8 p = screen.getPagePixel(10, x, y)) {
					++opaque;
					same += screen.getPagePixel(0, 231 + x, 170 + y) == p;
				}
		// Without this check an empty shape would pass, as 0 matching pixels would equal 0 opaque
		// ones.
		ASSERT_GT(opaque, 0);
		EXPECT_EQ(opaque, same);

		e.drawJewelPress(2, 0);
		EXPECT_EQ(69, lastEffect(e));
		struct Case {
			int jewel;
			uint16 room;
			int32 rest;
		};
		// The rest after jewel 3 depends on the room: 18900 and 8100 are each 900 more than the
		// wisp's two countdowns, 18000 and 7200. Jewels 1 and 4 give 3600 here, in a far room as
		// in a near one.
		for (const Case &c : { Case{ 3, 150, 18900 }, Case{ 3, 20, 8100 }, Case{ 1, 150, 3600 }, Case{ 4, 5, 3600 } }) {
			e.character(0).sceneId = c.room;
			e.drawJewelsFadeOutEnd(c.jewel);
			EXPECT_EQ(c.rest, e.timer(Kyra::kTimerAmulet).countdown) << c.jewel << " in " << c.room;
			EXPECT_EQ(1, e.queryGameFlag(0xF1));
		}
		e.character(0).sceneId = 5;
	});
}

} // End of anonymous namespace

namespace {

// A bead picture without its shapes stops the game with the check of the
// slot loop, as the game words it.
TEST(Kyra1FinalSceneDeathTest, ABeadPictureWithoutShapesStopsTheGame) {
	NullSoundScope nullSound;
	Kyra1Game game;
	CpsWriter plain;
	plain.coding = CpsWriter::kPlain;
	// The picture is a full 320 by 200 screen of zeros, so it loads as a picture but offers
	// nothing to cut a bead from.
	game.extraFiles["BEAD.CPS"] = plain.bytes(std::vector<byte>(64000, 0));
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	// The brackets and the parenthesis are escaped because the expected text is a regular
	// expression; unescaped, [i] would match the letter alone.
	GameDriver::Result r = g.playInFirstRoom([&] { EXPECT_DEATH(e.setupPanPages(), "Assertion failed _panPagesTable\\[i\\] \\("); });
	ASSERT_TRUE(r.ok()) << r.failure;
}

// The final scene's failed checks name the sequences source of the first
// game, engines/kyra/sequences_v1, with their line: the bead slots and
// Malcolm's remark alike.
TEST(Kyra1FinalSceneDeathTest, TheFinalScenesChecksNameTheFirstGamesSequencesSource) {
	NullSoundScope nullSound;
	Kyra1Game game;
	CpsWriter plain;
	plain.coding = CpsWriter::kPlain;
	game.extraFiles["BEAD.CPS"] = plain.bytes(std::vector<byte>(64000, 0));
	// Both faults are prepared in one game. Each check stops its own child process, so the first
	// does not keep the second from being reached.
	game.omittedTextLists = { "VERYCLEVER" };
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	GameDriver::Result r = g.playInFirstRoom([&] {
		EXPECT_DEATH(e.setupPanPages(), "Assertion failed _panPagesTable\\[i\\] \\([^()]*engines/kyra/sequences_v1\\.cpp, [0-9]+\\)");
		// State 10 is the one in which Malcolm makes his remark, and the remark is where the
		// omitted text list is needed.
		e._malcolmFlag = 10;
		e._beadState = 0;
		EXPECT_DEATH(e.handleMalcolmFlag(), "Assertion failed _veryClever \\([^()]*engines/kyra/sequences_v1\\.cpp, [0-9]+\\)");
	});
	ASSERT_TRUE(r.ok()) << r.failure;
}

TEST(Kyra1FinalSceneTest, TheBeadSnapsToItsDestinationWhenCloserThanItsSpeed) {
	Kyra::KyraEngine::BeadStep step;
	// The way leads from y 40 to 25 at speed 8. The first step gives 32; then only 7 are left,
	// less than the speed, so the bead lands on 25 exactly and does not overshoot to 24. The next
	// call reports the arrival.
	Kyra::KyraEngine::initBeadState(60, 40, 60, 25, 8, step);
	std::vector<int> ys = { 40 };
	int x = 60, y = 40;
	// Three calls are enough, so the limit of five only keeps a bead that never arrives from
	// hanging the test.
	for (int i = 0; i < 5; ++i) {
		int nx = -1, ny = -1;
		if (Kyra::KyraEngine::processBead(x, y, nx, ny, step))
			break;
		x = nx;
		y = ny;
		ys.push_back(y);
	}
	EXPECT_EQ(std::vector<int>({ 40, 32, 25 }), ys);
	EXPECT_EQ(60, x);

	// A slanted way moves on the longer axis every time.
	Kyra::KyraEngine::initBeadState(0, 0, 48, 24, 12, step);
	// The way is 48 across and 24 down at speed 12: x, the longer axis, moves the full 12, and y
	// moves 12 * 24 / 48 = 6.
	int nx = 0, ny = 0;
	EXPECT_FALSE(Kyra::KyraEngine::processBead(0, 0, nx, ny, step));
	EXPECT_EQ(12, nx);
	EXPECT_EQ(6, ny);
}

TEST(Kyra1FinalSceneTest, TheGemColoursStartRedAndLowerTheirBlueFirst) {
	KyraRig rig;
	Kyra::KyraEngine &e = rig.started();
	const uint8 *palette = e.screen()->getPalette(0);
	// The first call writes the colours at once, without any time having passed.
	e.updateGemFading();
	EXPECT_EQ(63, palette[228 * 3]);
	EXPECT_EQ(3, palette[228 * 3 + 1]);
	EXPECT_EQ(3, palette[228 * 3 + 2]);
	EXPECT_EQ(59, palette[229 * 3]);
	EXPECT_EQ(0, palette[229 * 3 + 2]);
	// Nothing changes before the next 4 ticks.
	e.updateGemFading();
	EXPECT_EQ(3, palette[228 * 3 + 2]);
	// The blue index comes down step by step; the step that reaches 0
	// starts a pause of 120 ticks.
	for (int step = 1; step <= 19; ++step) {
		// Four ticks of 16 ms are the shortest time after which the next step is taken, so each
		// turn of the loop makes exactly one step.
		rig.system.advanceMillis(4 * 16);
		e.updateGemFading();
	}
	EXPECT_EQ(59, palette[228 * 3 + 2]) << "index 1 was the last shown";
	// This twentieth step brings the index to 0. The pause begins here, before index 0 is shown,
	// so the blue stays at 59.
	rig.system.advanceMillis(4 * 16);
	e.updateGemFading();
	EXPECT_EQ(59, palette[228 * 3 + 2]) << "the pause";
	rig.system.advanceMillis(120 * 16);
	// Once the 120 ticks are over, index 0 is shown: blue reaches 63 and red is still full. The
	// step after this one lowers the red to 59.
	e.updateGemFading();
	EXPECT_EQ(63, palette[228 * 3 + 2]);
	EXPECT_EQ(63, palette[228 * 3]);
	rig.system.advanceMillis(4 * 16);
	e.updateGemFading();
	EXPECT_EQ(59, palette[228 * 3]) << "then the red index moves";
}

} // End of anonymous namespace

namespace {

TEST(Kyra1FinalSceneTest, InTheFinalRoomMalcolmsBeadTurnsThePlayerToStone) {
	NullSoundScope nullSound;
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	std::vector<int> malcolm, bead;
	g.driver.setEveryWait([&] {
		if (malcolm.empty() || malcolm.back() != e._malcolmFlag)
			malcolm.push_back(e._malcolmFlag);
		if (bead.empty() || bead.back() != e._beadState)
			bead.push_back(e._beadState);
	});
	bool entered = false;
	uint8 gem = 0;
	GameDriver::Result r = g.driver.play({
		g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			// One item in the inventory and one in the hand, both placed before the scene is
			// entered, so that the next step can see them taken away.
			e.character(0).inventoryItems[2] = 12;
			e.createMouseItem(7);
			e.enterNewScene(Kyra::kFinalScene, 2, 0, 0, 0);
			entered = true;
		}).within(20000),
		g.driver.when([&] { return entered; }, [&] {
			EXPECT_EQ(-1, e.mouseItem()) << "nothing carried comes in";
			EXPECT_EQ(0xFF, e.character(0).inventoryItems[2]);
			// The colour is read in a later step than the entry, after the game has had the chance
			// to run its gem fading.
			gem = e.screen()->getPalette(0)[228 * 3];
		}),
		g.driver.when([&] { return e._malcolmFlag == 8; }, [] {}).within(60000),
		g.driver.when([&] { return e.character(0).animFrame == 136; }, [] {}).within(20000),
		g.driver.after(500, [&] { g.driver.quit(); }),
	}, 200000);
	// The hook refers to the two lists, which are destroyed before the run they were declared
	// after, so it is taken off first.
	g.driver.setEveryWait([] {});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(63, gem) << "the gem colours run in the final room";
	// As seen between waits: states that last no wait do not show.
	EXPECT_EQ(std::vector<int>({ 0, 2, 3, 4, 5, 6, 7, 8, 12 }), malcolm);
	EXPECT_EQ(std::vector<int>({ 0, 2, 3, 4, 0 }), bead) << "out, hovering, the dive, gone";
	EXPECT_EQ(Kyra::kNoDeathHandler, e.deathHandler()) << "the main loop took the death";
	EXPECT_EQ(49, lastEffect(e));
}

} // End of anonymous namespace

namespace {

// The winter scroll read where it changes the room: once in room 41 it
// stops the room's first animation, once in room 117 all of them and turns
// the room's colours to winter; read again it only waits.
TEST(Kyra1SpecialAnimTest, TheWinterScrollChangesRooms41And117Once) {
	NullSoundScope nullSound;
	Kyra1Game game;
	RoomDatWriter::Anim beacon;
	beacon.x = 100;
	beacon.y = 50;
	beacon.commands = { 0xFF88, 0, 0, 100, 50, 0xFF8A, 2, 0xFF8C, 0xFFB1, 0xFF8B };
	game.firstRoomSprites = { { 0, 2, 10, 3, 24 } };
	// Eight equal animations let the test tell stopping the first one from stopping them all.
	game.firstRoomAnims = std::vector<RoomDatWriter::Anim>(8, beacon);
	const std::vector<byte> winter = withSpecialColours(game, 29, 10);
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	std::vector<int> frames;
	recordPlayerFrames(g, e, frames);
	auto playing = [&](int anim) { return e.sprites()->_anims[anim].play != 0; };
	GameDriver::Result r = g.playInFirstRoom([&] {
		// The scroll has three parts, 123 to 129, 123 to 157 and 123 to 126, which makes 7 + 35 +
		// 4 = 46 frames.
		std::vector<int> expected = range(123, 129);
		for (int f : range(123, 157))
			expected.push_back(f);
		for (int f : range(123, 126))
			expected.push_back(f);

		e.enterNewScene(41, 2, 0, 0, 0);
		ASSERT_EQ(41, e.currentRoom());
		ASSERT_TRUE(playing(0) && playing(1));
		frames.clear();
		uint32 start = g.sys.getMillis();
		e.seq_winterScroll1();
		const uint32 changing = g.sys.getMillis() - start;
		ASSERT_GE(frames.size(), expected.size());
		EXPECT_EQ(expected, std::vector<int>(frames.begin(), frames.begin() + expected.size()));
		EXPECT_EQ(32, lastEffect(e));
		EXPECT_EQ(1, e.queryGameFlag(162));
		EXPECT_FALSE(playing(0));
		EXPECT_EQ(0, e.animator()->sprites()[0].active);
		EXPECT_TRUE(playing(1)) << "only the first animation stops";

		// Read again, the room stays as it is and the scroll waits instead.
		e.sprites()->_anims[0].play = 1;
		start = g.sys.getMillis();
		e.seq_winterScroll1();
		const uint32 again = g.sys.getMillis() - start;
		EXPECT_TRUE(playing(0));
		// Both readings step through the same frames, so their difference is the extra wait of 120
		// ticks. The subtraction is done in double because an unsigned one would wrap if the
		// second reading were shorter.
		EXPECT_NEAR(120.0 * Kyra::kTickMillis, (double)again - changing, 100.0);

		e.enterNewScene(117, 2, 0, 0, 0);
		ASSERT_EQ(117, e.currentRoom());
		// The palette is copied, not pointed to, because the reading changes it in place and the
		// rest is compared with its old state below.
		const std::vector<byte> before(e.screen()->getPalette(0), e.screen()->getPalette(0) + 768);
		ASSERT_TRUE(playing(7));
		e.seq_winterScroll1();
		EXPECT_EQ(1, e.queryGameFlag(179));
		for (int anim = 0; anim < 8; ++anim) {
			EXPECT_FALSE(playing(anim)) << anim;
			EXPECT_EQ(0, e.animator()->sprites()[anim].active) << anim;
		}
		const uint8 *palette = e.screen()->getPalette(0);
		// The winter colours fill entries 228 to 247, bytes 684 to 743. The two comparisons that
		// follow cover everything before and behind them.
		EXPECT_EQ(winter, std::vector<byte>(palette + 228 * 3, palette + 248 * 3)) << "the winter colours stay";
		EXPECT_EQ(std::vector<byte>(before.begin(), before.begin() + 228 * 3), std::vector<byte>(palette, palette + 228 * 3));
		EXPECT_EQ(std::vector<byte>(before.begin() + 248 * 3, before.end()), std::vector<byte>(palette + 248 * 3, palette + 768));
	});
	g.driver.setEveryWait([] {});
	ASSERT_TRUE(r.ok()) << r.failure;
}

// The speech release's winter scroll has a shorter middle part: 18 shapes
// of its second set, frames 123 to 135, then 136 to 140, where the floppy
// releases step through 35 (123 to 146, then 147 to 157).
TEST(Kyra1SpecialAnimTest, TheSpeechReleasesWinterScrollIsShorter) {
	KyraRig rig;
	Kyra::GameVariantFlags speech = KyraRig::flags();
	speech.speech = true;
	Kyra1Game game;
	// The data file must be written for the same release as the flags the engine is started with,
	// here the speech one, so both come from the same value.
	game.datFeatures = KyraRig::datFeatures(speech);
	game.datSuffix = ".CD";
	game.speechArchives = true;
	game.writeStartable(rig.game);
	Kyra::KyraEngine &e = rig.started(speech);
	e.enterNewScene(7, 2, 0, 0, 0);
	ASSERT_EQ(7, e.currentRoom());
	std::vector<int> frames;
	rig.system.setDelayHook([&](uint) {
		const int frame = e.character(0).animFrame;
		if (frames.empty() || frames.back() != frame)
			frames.push_back(frame);
	});
	// Tick waits spend their last milliseconds reading the clock.
	rig.system.setMillisPerClockRead(1);
	e.seq_winterScroll1();
	// The hook refers to frames and e and must not outlast them.
	rig.system.setDelayHook(nullptr);
	std::vector<int> expected = range(123, 129);
	for (int f : range(123, 140))
		expected.push_back(f);
	for (int f : range(123, 126))
		expected.push_back(f);
	EXPECT_EQ(expected, frames);
	EXPECT_EQ(7, e.character(0).animFrame);
}

} // End of anonymous namespace

namespace {

// Invisible in the bead's corner when it dives, the player sends the bead
// back: it bounces off the wall, returns to Malcolm, and the winning
// sequence runs to the ending.
TEST(Kyra1FinalSceneTest, AnInvisiblePlayerInTheCornerTurnsTheBeadBackAndWins) {
	NullSoundScope nullSound;
	Kyra1Game game;
	const std::vector<byte> healed = withSpecialColours(game, 32, 5);
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	// The healed gems' room, the reunion and the credits that follow.
	CpsWriter gemHeal;
	// The two pictures get palettes of different plain values, 21 here and 17 for the reunion, so
	// a single palette byte tells which of them is in force.
	gemHeal.palette = std::vector<byte>(768, 21);
	g.dir.writeFile("GEMHEAL.CPS", gemHeal.bytes(roomPicture(81)));
	CpsWriter reunion;
	reunion.palette = std::vector<byte>(768, 17);
	const std::vector<byte> reunionPixels = roomPicture(82);
	g.dir.writeFile("REUNION.CPS", reunion.bytes(reunionPixels));
	FntWriter font;
	g.dir.writeFile("CREDITS.TXT", std::vector<byte>{ 'A', 13 });
	g.dir.writeFile("CREDIT6.FNT", font.bytes());
	g.dir.writeFile("CREDIT8.FNT", font.bytes());
	g.dir.writeFile("CHALET.CPS", CpsWriter().bytes(roomPicture(83)));
	Kyra::KyraEngine &e = *g.run.engine;
	bool gemHealShown = false, reunionShown = false; // the reunion's picture waits on page 3
	std::vector<int> malcolm, bead, effects;
	bool healedGems = false;
	g.driver.setEveryWait([&] {
		if (malcolm.empty() || malcolm.back() != e._malcolmFlag)
			malcolm.push_back(e._malcolmFlag);
		if (bead.empty() || bead.back() != e._beadState)
			bead.push_back(e._beadState);
		// Like the states, an effect is stored only when it differs from the one before, so a
		// sound played twice running shows once.
		if (effects.empty() || effects.back() != lastEffect(e))
			effects.push_back(lastEffect(e));
		const uint8 *palette = e.screen()->getPalette(0);
		if (e._endSequenceDone && std::vector<byte>(palette + 228 * 3, palette + 248 * 3) == healed)
			healedGems = true;
		if (lastEffect(e) == 64 && palette[0] == 21)
			gemHealShown = true;
		bool reunionRow = true;
		// One row of the picture, y 60 from x 8 to 311, is enough to recognise it on page 3, and
		// the loop stops at the first pixel that differs.
		for (int x = 8; x < 312 && reunionRow; ++x)
			reunionRow = e.screen()->getPagePixel(3, x, 60) == reunionPixels[60 * 320 + x];
		reunionShown = reunionShown || (e._endSequenceDone && reunionRow);
	});
	bool entered = false;
	GameDriver::Result r = g.driver.play({
		g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
			e.enterNewScene(Kyra::kFinalScene, 2, 0, 0, 0);
			// The player is moved and made invisible after the entry, since entering places him
			// itself. The bead has not dived yet, so the magic still works in this room.
			e.character(0).x1 = 260;
			e.character(0).y1 = 95;
			e.seq_makeBrandonInv();
			ASSERT_NE(0, e.brandonStatusBits() & Kyra::kBrandonSpecialForm2);
			entered = true;
		}).within(20000),
		g.driver.when([&] { return entered && e._endSequenceDone != 0; }, [] {}).within(120000),
		g.driver.when([&] { return lastEffect(e) == 14; }, [] {}).within(60000),
		g.driver.after(3000, [&] { g.driver.quit(); }),
	}, 300000);
	g.driver.setEveryWait([] {});
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(Kyra::kNoDeathHandler, e.deathHandler());
	// As seen between waits: the bead's bounce runs within one step.
	EXPECT_EQ(std::vector<int>({ 0, 2, 3, 4, 5, 6, 7, 9, 12 }), malcolm);
	EXPECT_EQ(std::vector<int>({ 0, 2, 3, 5, 0 }), bead) << "out, hovering, turned back, gone";
	const std::vector<int> won = { 11, 13, 12, 64, 62, 14 };
	// Effects before the first 11 belong to the fight and are skipped. If 11 was never played, the
	// search gives the end and the list compared is empty, which fails.
	EXPECT_EQ(won, std::vector<int>(std::find(effects.begin(), effects.end(), 11), effects.end()));
	EXPECT_TRUE(healedGems) << "the gems heal";
	EXPECT_TRUE(gemHealShown) << "then the healed room's colours";
	EXPECT_TRUE(reunionShown) << "the ending's picture is loaded after the last movie";
}

} // End of anonymous namespace

namespace {

// Plays the final room with the player standing in the open, the states
// of Malcolm and the bead recorded after every wait; act runs once when
// ready says so, and the run ends when done says so.
struct FinalRoomRun {
	std::vector<int> malcolm, bead;
	// Runs parallel to malcolm: entry i is the clock, in milliseconds, when state i was first
	// seen. Both lists must grow together.
	std::vector<uint32> malcolmAt;
	GameDriver::Result play(Kyra1Play &g, const std::function<void()> &enter, const std::function<bool()> &ready,
	                        const std::function<void()> &act, const std::function<bool()> &done) {
		Kyra::KyraEngine &e = *g.run.engine;
		g.driver.setEveryWait([&] {
			if (malcolm.empty() || malcolm.back() != e._malcolmFlag) {
				malcolm.push_back(e._malcolmFlag);
				malcolmAt.push_back(g.sys.getMillis());
			}
			if (bead.empty() || bead.back() != e._beadState)
				bead.push_back(e._beadState);
		});
		bool entered = false;
		GameDriver::Result r = g.driver.play({
			g.driver.when([&] { return g.run.inFirstRoom(); }, [&] {
				e.enterNewScene(Kyra::kFinalScene, 2, 0, 0, 0);
				e.character(0).x1 = 160;
				e.character(0).y1 = 100;
				// The caller's setup runs after the scene has placed the player and after his move
				// into the open, so it can override either.
				enter();
				entered = true;
			}).within(20000),
			g.driver.when([&] { return entered && ready(); }, act).within(60000),
			g.driver.when(done, [] {}).within(60000),
			g.driver.after(200, [&] { g.driver.quit(); }),
		}, 200000);
		g.driver.setEveryWait([] {});
		return r;
	}
};

// Index of the first run of value in states from position from on, or the
// end.
size_t findFrom(const std::vector<int> &states, size_t from, int value) {
	// The start is held to the list's size, so a position past the end gives the size and no
	// invalid iterator: three states searched from 5 give 3. Callers check the result against the
	// size before they index with it.
	return std::find(states.begin() + std::min(from, states.size()), states.end(), value) - states.begin();
}

TEST(Kyra1FinalSceneTest, TheAmuletStopsTheBeadWhichRestsOnceAndMalcolmWaitsAgain) {
	NullSoundScope nullSound;
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	FinalRoomRun run;
	bool restedAndGone = false;
	GameDriver::Result r = run.play(
	    g, [&] { e.setBrandonStatusBits(Kyra::kBrandonStatusBit2); },
	    [&] { return e._beadState == 6; },
	    [&] {
		    EXPECT_EQ(2, e._beadOutcome) << "stopped";
		    // Malcolm is in state 4 once before the bead has even been stopped, so the end
		    // condition needs this flag to wait for the second time.
		    restedAndGone = true;
	    },
	    [&] { return restedAndGone && e._malcolmFlag == 4; });
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_NE(8, e.deathHandler()) << "the player lives";
	// Out, hovering, the dive, at rest for one step, gone; then again.
	const size_t rest = findFrom(run.bead, 0, 6);
	ASSERT_LT(rest, run.bead.size());
	EXPECT_EQ(std::vector<int>({ 0, 2, 3, 4, 6 }), std::vector<int>(run.bead.begin(), run.bead.begin() + rest + 1));
	ASSERT_LT(rest + 1, run.bead.size());
	EXPECT_EQ(0, run.bead[rest + 1]);
	// Malcolm waits in state 3 anew, 180 ticks, before sending the next.
	const size_t seven = findFrom(run.malcolm, 0, 7);
	ASSERT_LT(seven + 2, run.malcolm.size());
	EXPECT_EQ(3, run.malcolm[seven + 1]);
	EXPECT_EQ(4, run.malcolm[seven + 2]);
	// The two times are the arrivals in state 3 and in state 4, so their difference is the whole
	// stay in state 3: at least 180 * 16 = 2880 ms.
	EXPECT_GE(run.malcolmAt[seven + 2] - run.malcolmAt[seven + 1], 180u * 16);
}

TEST(Kyra1FinalSceneTest, DispellingTheHoveringBeadDrawsMalcolmsRemark) {
	NullSoundScope nullSound;
	Kyra1Game game;
	Kyra1Play g(game);
	ASSERT_TRUE(g.run.engine) << g.driver.lastError();
	Kyra::KyraEngine &e = *g.run.engine;
	FinalRoomRun run;
	bool dispelled = false, remarked = false;
	GameDriver::Result r = run.play(
	    g, [] {}, [&] { return e._beadState == 3 && e._malcolmFlag == 7; },
	    [&] {
		    e.seq_dispelMagicAnimation();
		    dispelled = true;
	    },
	    [&] {
		    // The end condition also watches: it is asked again and again while the remark stands,
		    // and keeps in remarked that the text was on screen during state 11. By the time state
		    // 4 comes the text is gone.
		    remarked = remarked || (e._malcolmFlag == 11 && e.text()->talkBackgroundSaved());
		    return dispelled && e._malcolmFlag == 4;
	    });
	ASSERT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(1, e.queryGameFlag(238));
	EXPECT_TRUE(remarked) << "the remark stands while Malcolm waits";
	EXPECT_FALSE(e.text()->talkBackgroundSaved()) << "and is taken away";
	const size_t ten = findFrom(run.malcolm, 0, 10);
	ASSERT_LT(ten + 3, run.malcolm.size());
	// The dispelled bead sends Malcolm from 7 to the remark in 10, the wait in 11 and back to 3
	// and 4, instead of on towards the player's death.
	EXPECT_EQ(std::vector<int>({ 10, 11, 3, 4 }), std::vector<int>(run.malcolm.begin() + ten, run.malcolm.begin() + ten + 4));
	EXPECT_EQ(7, run.malcolm[ten - 1]) << "dispelled while the bead hovered";
	EXPECT_NE(8, e.deathHandler());
}

// The special animations' own operations name themselves on the "Main"
// channel at level 9, each one on its own.
TEST(Kyra1SpecialAnimTest, TheSpecialAnimationOperationsTraceTheirNamesOnTheMainChannel) {
	inFirstRoom([&](Kyra1Play &, Kyra::KyraEngine &e, std::vector<int> &) {
		// The pages are set up before they are freed, so the list leaves none of them allocated.
		expectEachTracesItsName({
			{ "KyraEngine::freeShapes123()", [&] { e.freeShapes123(); } },
			{ "KyraEngine::setupPanPages()", [&] { e.setupPanPages(); } },
			{ "KyraEngine::freePanPages()", [&] { e.freePanPages(); } },
		});
	});
}

} // End of anonymous namespace
