// Room animation files: layers, walk limits, colours, entry points, the
// sprite shapes cut from the room picture and the animation scripts.

#include <gtest/gtest.h>

#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sound.h"
#include "engines/kyra/sprites.h"
#include "test/engines/kyra/kyra_rig.h"
#include "test/engines/kyra/picture_writer.h"
#include "test/engines/kyra/room_dat_writer.h"

#include <string.h>

#include <string>
#include <vector>

namespace {

using Kyra::SCREEN_W;

struct SpritesTest : public ::testing::Test {
	NullSoundScope nullSound;  // first: before any engine is made
	SpritesTest() : engine(rig.started()), sprites(*engine.sprites()) {
		engine.screen()->setAnimBlockPtr(3750);
		room = roomPicture(55);
		memcpy(engine.screen()->getPagePtr(3), room.data(), room.size());
	}
	void load(const RoomDatWriter &dat) {
		rig.game.writeFile("ROOM.DAT", dat.bytes());
		sprites.loadDat("ROOM.DAT", entries);
	}
	KyraRig rig;
	Kyra::KyraEngine &engine;
	Kyra::Sprites &sprites;
	std::vector<byte> room;
	Kyra::RoomEntry entries[4];
};

TEST_F(SpritesTest, AFileWithoutDefinitionsGivesLayersLimitsColoursAndEntries) {
	RoomDatWriter dat;
	const byte layers[8] = { 0, 60, 80, 0, 100, 0, 0, 0 };
	memcpy(dat.layers, layers, 8);
	dat.walkLimits = (131 << 8) | 41;
	for (int i = 0; i < 60; ++i)
		dat.colours[i] = (byte)(i % 64);
	dat.entries[0] = { 163, 41 };
	dat.entries[3] = { 12, 99 };
	load(dat);
	EXPECT_EQ(160, entries[0].x);
	EXPECT_EQ(40, entries[0].y);
	EXPECT_EQ(12, entries[3].x);
	EXPECT_EQ(98, entries[3].y);
	// The odd limits are made even.
	EXPECT_EQ((131 << 8) | 42, engine.walkLimits());
	struct Case {
		int y, layer;
	};
	for (const Case &c : { Case{ 0, 1 }, Case{ 59, 1 }, Case{ 60, 1 }, Case{ 80, 2 }, Case{ 99, 2 }, Case{ 100, 4 }, Case{ 135, 4 } })
		EXPECT_EQ(c.layer, sprites.getDrawLayer(c.y)) << c.y;
	EXPECT_EQ(5, engine.screen()->getPalette(1)[684 + 5]);
	EXPECT_EQ(1, engine.roomColoursLoaded());
	EXPECT_EQ(nullptr, sprites._anims[0].script);
}

TEST_F(SpritesTest, SpritesAreCutFromThePictureOnPageThree) {
	RoomDatWriter dat;
	dat.sprites = { { 0, 2, 10, 3, 24 }, { 49, 20, 100, 2, 16 } };
	load(dat);
	sprites.loadSceneShapes();
	ASSERT_TRUE(sprites._sceneShapes[0]);
	ASSERT_TRUE(sprites._sceneShapes[49]);
	EXPECT_EQ(nullptr, sprites._sceneShapes[1]);
	Kyra::Screen &screen = *engine.screen();
	memset(screen.getPagePtr(10), 0, 64000);
	screen.drawShape(10, sprites._sceneShapes[49], 0, 0, 0, 0);
	EXPECT_EQ(room[(100 + 7) * SCREEN_W + 160 + 9], screen.getPagePixel(10, 9, 7));

	RoomDatWriter bad;
	bad.sprites = { { 50, 0, 0, 1, 1 } };
	load(bad);
	EXPECT_DEATH(sprites.loadSceneShapes(), "spriteNum < ARRAYSIZE\\(_sceneShapes\\)");
}

TEST_F(SpritesTest, AnimationsRunOneCommandPerFrame) {
	RoomDatWriter dat;
	dat.walkLimits = (136 << 8) | 40;
	dat.sprites = { { 0, 2, 10, 3, 24 }, { 1, 6, 10, 3, 24 } };
	RoomDatWriter::Anim a;
	a.sortY = 20;  // above the top walk limit: becomes 40
	a.x = 50;
	a.y = 60;
	a.commands = { 0xFF88, 0, 0, 100, 50,  // image 0 at (100, 50)
	               0xFF8A, 5,              // five ticks
	               0xFF8C,                 // wait
	               0xFF91, 1,              // image 1 mirrored at (50, 60)
	               0xFF92, 4,              // x += 4
	               0xFF90, 1,              // image 1 at (54, 60)
	               0xFFB0, 17 };           // a sound, then the end
	dat.anims.push_back(a);
	load(dat);
	sprites.loadSceneShapes();
	sprites.setupSceneAnims();
	Kyra::Sprite &anim = sprites._anims[0];
	EXPECT_EQ(40, anim.sortY);
	EXPECT_TRUE(anim.background);
	Kyra::AnimObject &obj = engine.animator()->sprites()[0];

	sprites.updateSceneAnims();
	EXPECT_EQ(100, obj.x1);
	EXPECT_EQ(50, obj.y1);
	EXPECT_EQ(sprites._sceneShapes[0], obj.shape);
	sprites.updateSceneAnims();  // the delay
	sprites.updateSceneAnims();  // not due: nothing
	EXPECT_EQ(sprites._sceneShapes[0], obj.shape);
	rig.system.advanceMillis(5 * 16 + 1);
	sprites.updateSceneAnims();  // the wait passes
	sprites.updateSceneAnims();
	EXPECT_EQ(sprites._sceneShapes[1], obj.shape);
	EXPECT_EQ(1, obj.flags & 1);
	sprites.updateSceneAnims();
	sprites.updateSceneAnims();
	EXPECT_EQ(54, obj.x1);
	EXPECT_EQ(0, obj.flags & 1);
	EXPECT_TRUE(anim.play);
	sprites.updateSceneAnims();
	EXPECT_EQ(17, static_cast<Kyra::SoundNullDriver *>(engine.sound())->lastEffect());
	EXPECT_FALSE(anim.play) << "the end code stops it";
}

TEST_F(SpritesTest, LoopsAndRestarts) {
	RoomDatWriter dat;
	dat.sprites = { { 0, 2, 10, 3, 24 } };
	RoomDatWriter::Anim a;
	// Three passes of x += 1, then a restart.
	a.commands = { 0xFF8E, 2, 0xFF92, 1, 0xFF8F, 0xFF8B };
	dat.anims.push_back(a);
	load(dat);
	sprites.setupSceneAnims();
	Kyra::Sprite &anim = sprites._anims[0];
	for (int i = 0; i < 1 + 3 * 2 + 1; ++i)
		sprites.updateSceneAnims();
	EXPECT_EQ(3, anim.x);
	EXPECT_EQ(anim.script, anim.scriptPos);
	EXPECT_TRUE(anim.play);
}

TEST_F(SpritesTest, AnimationsMoveAndRedrawThePlayer) {
	RoomDatWriter dat;
	RoomDatWriter::Anim a;
	// The player to (120, 90) in frame 9, redrawn; then hidden.
	a.commands = { 0xFFAD, 120, 0xFFAE, 90, 0xFFAF, 9, 0xFFAB, 0xFFAA };
	dat.anims.push_back(a);
	load(dat);
	sprites.setupSceneAnims();
	Kyra::AnimObject &player = engine.animator()->actors()[0];
	for (int i = 0; i < 4; ++i)
		sprites.updateSceneAnims();
	EXPECT_EQ(120, engine.character(0).x1);
	EXPECT_EQ(9, engine.character(0).animFrame);
	EXPECT_EQ(9, player.frameNumber) << "the redraw shows the new frame";
	EXPECT_EQ(90, player.sortY) << "at the new place";
	EXPECT_EQ(engine.shapeTableEntry(9), player.shape);
	sprites.updateSceneAnims();
	EXPECT_EQ(nullptr, player.shape) << "hidden";
	EXPECT_EQ(9, player.frameNumber);
}

TEST_F(SpritesTest, BrokenFilesStopTheGameOrWarn) {
	RoomDatWriter unknown;
	RoomDatWriter::Anim a;
	a.commands = { 0xFF89, 0xFF99 };
	unknown.anims.push_back(a);
	testing::internal::CaptureStderr();
	load(unknown);
	sprites.setupSceneAnims();
	sprites.updateSceneAnims();
	sprites.updateSceneAnims();
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Unsupported anim command FF89 in script 0"));
	EXPECT_EQ(1, sprites._anims[0].layerFlag);

	// A command cut by the animation's end ends the animation.
	RoomDatWriter cut;
	RoomDatWriter::Anim c;
	c.commands = { 0xFF88, 0, 0 };
	cut.anims.push_back(c);
	load(cut);
	sprites.setupSceneAnims();
	testing::internal::CaptureStderr();
	sprites.updateSceneAnims();
	testing::internal::GetCapturedStderr();
	EXPECT_FALSE(sprites._anims[0].play);

	rig.game.writeFile("SHORT.DAT", std::vector<byte>(0x6D, 0));
	EXPECT_DEATH(sprites.loadDat("SHORT.DAT", entries), "fileSize > 0x6D");
	RoomDatWriter trailing;
	trailing.trailingBytes = 1;
	rig.game.writeFile("TRAIL.DAT", trailing.bytes());
	EXPECT_DEATH(sprites.loadDat("TRAIL.DAT", entries), "fileSize - \\(data - _dat\\) == 0xC");
	// An animation whose end code never comes.
	RoomDatWriter endless;
	RoomDatWriter::Anim e;
	e.commands = { 0xFF99 };
	endless.anims.push_back(e);
	std::vector<byte> endlessBytes = endless.bytes();
	for (size_t at = 0x6D; at + 1 < endlessBytes.size(); at += 2)
		if (endlessBytes[at] == 0x87 && endlessBytes[at + 1] == 0xFF)
			endlessBytes[at] = 0x99;
	rig.game.writeFile("ENDLESS.DAT", endlessBytes);
	EXPECT_DEATH(sprites.loadDat("ENDLESS.DAT", entries), "\\(uint16\\)\\(data - _dat\\) < fileSize");
	// An animation started again each time it has stopped runs its end code
	// once and then never reads past it: the next bytes are the other
	// animation's start code and header.
	RoomDatWriter restarted;
	RoomDatWriter::Anim ended, starter;
	ended.commands = { 0xFF99 };
	starter.commands = { 0xFFA7, 0, 0xFF8B };
	restarted.anims = { ended, starter };
	load(restarted);
	sprites.setupSceneAnims();
	testing::internal::CaptureStderr();
	for (int call = 0; call < 8; ++call)
		sprites.updateSceneAnims();
	const std::string restartWarnings = testing::internal::GetCapturedStderr();
	const uint8 *endCode = sprites._anims[0].script + 2;
	EXPECT_EQ(0xFF87, endCode[0] | endCode[1] << 8);
	EXPECT_EQ(endCode + 2, sprites._anims[0].scriptPos);
	EXPECT_NE(std::string::npos, restartWarnings.find("Unsupported anim command FF87 in script 0"));
	EXPECT_EQ(std::string::npos, restartWarnings.find("Unsupported anim command FF86 in script 0"));
	EXPECT_EQ(restartWarnings.find("in script 0"), restartWarnings.rfind("in script 0")) << restartWarnings;
	RoomDatWriter many;
	for (int i = 0; i < 12; ++i)
		many.anims.push_back(RoomDatWriter::Anim());
	rig.game.writeFile("MANY.DAT", many.bytes());
	EXPECT_DEATH(sprites.loadDat("MANY.DAT", entries), "nextAnim < MAX_NUM_ANIMS");
}

// An animation that has run to its end code and is started again by
// another stays inside its commands: its position is still one the check
// of the running commands passes (the animation's length counts from its
// start code, header included), the end code runs as an unknown command
// with its warning, and the animation stops there instead of running on.
TEST_F(SpritesTest, AnEndedAnimationStartedAgainStopsAtItsEnd) {
	RoomDatWriter dat;
	RoomDatWriter::Anim ended, starter;
	ended.commands = { 0xFF99 };
	starter.commands = { 0xFF92, 1, 0xFFA7, 0, 0xFF92, 1 };
	dat.anims = { ended, starter };
	load(dat);
	sprites.setupSceneAnims();
	sprites.updateSceneAnims();
	ASSERT_FALSE(sprites._anims[0].play);
	const uint8 *endCode = sprites._anims[0].scriptPos;
	ASSERT_EQ(0xFF87, endCode[0] | endCode[1] << 8);
	sprites.updateSceneAnims();
	ASSERT_TRUE(sprites._anims[0].play) << "started again";
	EXPECT_EXIT(
		{
			sprites.updateSceneAnims();
			const bool stopped = !sprites._anims[0].play;
			const bool stayed = sprites._anims[0].scriptPos <= endCode + 2;
			sprites.updateSceneAnims();
			exit(stopped && stayed && !sprites._anims[0].play ? 0 : 1);
		},
		testing::ExitedWithCode(0), "Unsupported anim command FF87 in script 0");
}

} // End of anonymous namespace

namespace {

// A script runs one animation to its end before it goes on: the animation
// plays from its start whatever its flag was, and its object shows.
TEST_F(SpritesTest, AScriptRunsAnAnimationUntilItsEnd) {
	enum { kFnRunSceneAnimUntilDone = 21 };
	RoomDatWriter dat;
	dat.sprites = { { 0, 2, 10, 3, 24 } };
	RoomDatWriter::Anim a;
	a.x = 50;
	a.y = 60;
	a.play = 0;
	a.commands = { 0xFF88, 0, 0, 100, 50, 0xFF8A, 3, 0xFF8C, 0xFF92, 4, 0xFF92, 4 };
	dat.anims.push_back(a);
	load(dat);
	sprites.loadSceneShapes();
	sprites.setupSceneAnims();
	engine.screen()->setShapePages(5, 3);
	Kyra::Sprite &anim = sprites._anims[0];
	Kyra::AnimObject &obj = engine.animator()->sprites()[0];
	obj.active = 0;
	ASSERT_FALSE(anim.play);

	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	const uint32 start = rig.system.getMillis();
	callGameFunction(engine, module, state, kFnRunSceneAnimUntilDone, { 0 });
	engine.scriptInterpreter()->unload(&module);
	EXPECT_FALSE(anim.play) << "the animation ran to its end";
	EXPECT_EQ(58, anim.x) << "every step of it";
	EXPECT_EQ(1, obj.active);
	EXPECT_GE(rig.system.getMillis() - start, 3u * 16) << "its own delay was waited out";
}

} // End of anonymous namespace

namespace {

// The scripts step the room's animations a number of times, one step, or
// none, and switch an animation's object on and off.
TEST_F(SpritesTest, ScriptsStepTheAnimationsAndSwitchTheirObjects) {
	enum { kFnInternalAnimOn = 37, kFnInternalAnimOff = 66, kFnRefreshSceneAnimator = 70, kFnUpdateSceneAnimations = 87 };
	RoomDatWriter dat;
	dat.sprites = { { 0, 2, 10, 3, 24 } };
	RoomDatWriter::Anim a;
	a.commands = { 0xFF92, 1, 0xFF92, 1, 0xFF92, 1, 0xFF92, 1, 0xFF92, 1, 0xFF92, 1 };
	dat.anims.push_back(a);
	load(dat);
	sprites.setupSceneAnims();
	engine.screen()->setShapePages(5, 3);
	Kyra::Sprite &anim = sprites._anims[0];
	Kyra::AnimObject &obj = engine.animator()->sprites()[0];
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	auto call = [&](int number, const std::vector<int> &arguments) { callGameFunction(engine, module, state, number, arguments); };
	const int x = anim.x;
	call(kFnUpdateSceneAnimations, { 0 });
	EXPECT_EQ(x, anim.x) << "no step";
	call(kFnUpdateSceneAnimations, { 3 });
	EXPECT_EQ(x + 3, anim.x);
	call(kFnRefreshSceneAnimator, {});
	EXPECT_EQ(x + 4, anim.x);
	call(kFnInternalAnimOff, { 0 });
	EXPECT_EQ(0, obj.active);
	call(kFnInternalAnimOn, { 0 });
	EXPECT_EQ(1, obj.active);
	testing::internal::CaptureStderr();
	call(kFnInternalAnimOn, { 11 });
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("sprite object 11 out of range"));
	engine.scriptInterpreter()->unload(&module);
}

} // End of anonymous namespace

namespace {

// A room's shape drawn by a script: onto the page it names, or for good
// into the scene and onto the screen, mirrored on request.
TEST_F(SpritesTest, ScriptsDrawTheRoomsShapesWhereTheyAsk) {
	enum { kFnDrawSceneAnimShape = 3, kFnDrawAnimShapeIntoScene = 13, kBlank = 1 };
	RoomDatWriter dat;
	dat.sprites = { { 0, 2, 10, 3, 24 } };  // 24 x 24 from 16, 10 of the room picture
	load(dat);
	sprites.loadSceneShapes();
	Kyra::Screen &screen = *engine.screen();
	screen.setShapePages(5, 3);
	for (const int page : { 0, 2, 4 })
		memset(screen.getPagePtr(page), kBlank, 64000);
	// Whether page holds the shape at x, y, as the picture has it or mirrored.
	auto holds = [&](int page, int x, int y, bool mirrored) {
		for (int row = 0; row < 24; ++row)
			for (int col = 0; col < 24; ++col) {
				const byte p = room[(10 + row) * SCREEN_W + 16 + (mirrored ? 23 - col : col)];
				if (p && screen.getPagePixel(page, x + col, y + row) != p)
					return false;
			}
		return true;
	};
	Kyra::ScriptModule module = {};
	Kyra::ScriptRunState state = {};
	callGameFunction(engine, module, state, kFnDrawSceneAnimShape, { 0, 100, 50, 0, 0x104 });
	EXPECT_TRUE(holds(4, 100, 50, false)) << "on the page of the low byte";
	EXPECT_EQ(kBlank, screen.getPagePixel(0, 110, 60));
	callGameFunction(engine, module, state, kFnDrawAnimShapeIntoScene, { 0, 200, 60, 1 });
	EXPECT_TRUE(holds(2, 200, 60, true)) << "into the scene";
	EXPECT_TRUE(holds(0, 200, 60, true)) << "and onto the screen";
	engine.scriptInterpreter()->unload(&module);
}

} // End of anonymous namespace
