/*
 * Calls the cutaway script functions on a running second-game engine and checks the picture,
 * palette, panel mode, cursor and animation slots after them. The fixture writes a release that
 * holds one picture and two animations, starts the engine on it and hands its animation object a
 * table of two cutaways. The test is a single sequence in which each call builds on the state the
 * earlier ones left, so its steps cannot be reordered.
 */
#include "common/events.h"
#include "engines/saga/animation.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/render.h"
#include "engines/saga/script.h"

#include "test/engines/saga/animation_writer.h"
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/image_writer.h"
#include "test/engines/saga/saga_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/recording_midi_driver.h"

using namespace SagaFixture;

namespace {

// Past the numbers the second game loads at its start.
enum : size_t { kCutawayBackground = 40, kCutawayAnimation, kSceneAnimation };
enum { kStartCutAway = 76, kReturnFromCutAway = 77, kEndCutAway = 78 };
const int kPictureWidth = 16, kPictureHeight = 8;
const byte kPictureColor = 44, kFrameColor = 99;

// Packs each record into eight bytes, four little-endian 16-bit values: background resource,
// animation resource, steps wanted and frames per second. The record { 40, 41, 5, 10 } later shows
// up as 5 steps of 100 ms.
Bytes cutawayTable(const std::vector<std::array<uint16, 4>> &records) {
	ByteWriter w;
	for (const std::array<uint16, 4> &r : records)
		w.le16(r[0]).le16(r[1]).le16(r[2]).le16(r[3]);
	return w.bytes();
}

// The second game with a cutaway's picture and animation in its game
// resources, and an animation of its own scene.
class SagaCutawayTest : public SagaEngineTest {
protected:
	void SetUp() override {
		const int row = rowOf(Saga::kGameTypeSecond, Common::EN_ANY);
		GameSpec game;
		game.row = row;
		// Only the first byte of each three-byte entry is set, so entry 7 holds 255 - 7 = 248. The
		// test finds that value at index 7 * 4, as the engine's current palette has four bytes to
		// an entry.
		Bytes palette(768);
		for (int i = 0; i < 256; ++i)
			palette[i * 3] = (byte)(255 - i);
		game.resources[kCutawayBackground] = imageBytes(kPictureWidth, kPictureHeight, palette,
			Bytes(kPictureWidth * kPictureHeight, kPictureColor), false, true);
		AnimFrame f(true);
		f.start(2, 1).fill(3, kFrameColor).end();
		game.resources[kCutawayAnimation] = animationBytes(640, 480, { f.bytes, f.bytes, f.bytes }, 1, false);
		game.resources[kSceneAnimation] = animationBytes(640, 480, { f.bytes, f.bytes }, 0, false);
		game.module = idleModuleSpec();
		writeRelease(row, gameFiles(game));
		engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		anim = engine->_anim;
		const Bytes table = cutawayTable({ { (uint16)kCutawayBackground, (uint16)kCutawayAnimation, 5, 10 },
			{ (uint16)kCutawayBackground, (uint16)kCutawayAnimation, 2, 0 } });
		anim->readCutawayTable(table.data(), table.size());
	}
	void call(int number, std::vector<int16> args) { callScriptFunction(engine, number, args); }
	byte background(int x, int y) {
		Saga::Surface *s = engine->_render->getBackGroundSurface();
		// Rows are pitch bytes apart, which need not equal the width.
		return ((const byte *)s->pixels)[y * s->pitch + x];
	}

	Saga::SagaEngine *engine = nullptr;
	Saga::Anim *anim = nullptr;
};

TEST_F(SagaCutawayTest, ACutawayShowsItsPictureAndPlaysInACutawaySlotUntilTheScriptReturns) {
	byte *resource;
	size_t size;
	// The buffer belongs to the caller, so it is freed here once the animation is loaded from it.
	engine->_resource->loadResource(engine->_resource->findContext(Saga::kFileTypeResources), kSceneAnimation, resource, size);
	anim->load(0, resource, size);
	free(resource);
	// A high step count keeps the scene's two-frame animation running throughout, so a frame that
	// stands still means it is held and not finished.
	anim->setStepCount(0, 100);
	anim->step(0, 0, true);
	engine->_interface->setMode(Saga::kPanelMain);
	engine->_interface->showStatusText("Walk to", -1);

	// The first argument is the index of the table record.
	call(kStartCutAway, { 0, 0, 1 });
	EXPECT_TRUE(anim->isCutawayActive());
	EXPECT_EQ(Saga::kPanelCutaway, engine->_interface->getMode()) << "the interface steps aside";
	EXPECT_STREQ("", engine->_interface->statusText());
	EXPECT_TRUE(engine->_interface->onKey(Common::KEYCODE_ESCAPE));
	EXPECT_NE(0, engine->_framesEsc) << "Escape asks the script to skip";
	EXPECT_FALSE(sagaSystem().cursor().visible);
	EXPECT_EQ(kPictureColor, background(kPictureWidth - 1, kPictureHeight - 1)) << "the picture at the top left";
	EXPECT_EQ(kFrameColor, background(3, 1)) << "the cutaway's first frame";
	EXPECT_EQ(255 - 7, engine->_gfx->getCurrentPalette()[7 * 4]) << "the picture's palette";
	// Of two free slots the later one is taken.
	ASSERT_TRUE(anim->hasAnimation(11));
	EXPECT_FALSE(anim->hasAnimation(10));
	EXPECT_EQ(5, anim->slot(11)->stepsWanted);
	EXPECT_EQ(100, anim->slot(11)->stepDelay) << "ten frames a second";
	const int sceneFrame = anim->frameOf(0);
	anim->step(0, 0, false);
	EXPECT_EQ(sceneFrame, anim->frameOf(0)) << "the scene's animations wait";

	// Record 1 wants 2 steps at rate 0. Starting it while the first cutaway is still active checks
	// that the two share the pair of slots 10 and 11.
	call(kStartCutAway, { 1, 0, 0 });
	ASSERT_TRUE(anim->hasAnimation(10)) << "the second cutaway takes the other slot";
	EXPECT_EQ(Saga::kAnimStatePause, anim->slot(11)->state) << "and holds the first one";
	EXPECT_EQ(Saga::kDefaultStepDelay, anim->slot(10)->stepDelay) << "a rate of 0 keeps the usual pace";

	// Slots that are stopping are neither taken nor held: no slot is left,
	// and the picture shows without an animation.
	for (int id = 10; id <= 11; ++id)
		const_cast<Saga::AnimationSlot *>(anim->slot(id))->state = Saga::kAnimStateStopping;
	expectWarning([&] { call(kStartCutAway, { 0, 0, 0 }); }, "Could not allocate cutaway animation slot");
	EXPECT_EQ(Saga::kAnimStateStopping, anim->slot(10)->state);
	EXPECT_EQ(Saga::kAnimStateStopping, anim->slot(11)->state);
	EXPECT_EQ(kPictureColor, background(kPictureWidth - 1, kPictureHeight - 1));

	// Valid indices are 0 and 1. Index 2 only warns, and the cutaway already showing stays active.
	expectWarning([&] { call(kStartCutAway, { 2, 0, 0 }); }, "cutaway 2 is not in the table of 2");
	call(kEndCutAway, {});
	EXPECT_TRUE(anim->isCutawayActive()) << "ending only notes it";

	call(kReturnFromCutAway, {});
	EXPECT_FALSE(anim->isCutawayActive());
	// The second start ran while the mode was already kPanelCutaway. The mode to go back to must
	// therefore come from the first start, or the return would leave the cutaway panel up.
	EXPECT_EQ(Saga::kPanelMain, engine->_interface->getMode()) << "the mode before the cutaway";
	EXPECT_FALSE(anim->hasAnimation(10));
	EXPECT_FALSE(anim->hasAnimation(11));
	EXPECT_TRUE(sagaSystem().cursor().visible);
	// The test makes no step call of its own after the return, so the return itself has to set
	// slot 0 going.
	EXPECT_NE(sceneFrame, anim->frameOf(0)) << "the scene's playing animation goes on";
}

} // End of anonymous namespace
