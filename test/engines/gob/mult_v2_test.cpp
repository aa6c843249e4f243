// The later games' animation player: eight mults, channels playing ranges
// of a mult's frames on their own, video keys stepping IMD videos, the
// background pictures, the drawing pass that hides, orders and leaves
// unchanged objects alone; and the scenery and mult opcodes of their
// scripts.

#include <gtest/gtest.h>

#include "engines/gob/detection.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/goblin.h"
#include "engines/gob/gob.h"
#include "engines/gob/imd.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/music.h"
#include "engines/gob/mult.h"
#include "engines/gob/parse.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/video.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "sound/mixer.h"
#include "test/engines/gob/adl_writer.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/mult_writer.h"
#include "test/engines/gob/program_fixture.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/scenery_writer.h"
#include "test/engines/gob/script_writer.h"
#include "test/engines/gob/sound_writer.h"
#include "test/engines/gob/sprite_writer.h"
#include "test/engines/gob/tot_writer.h"
#include "test/support/engine_env.h"
#include "test/support/game_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace GobFixture;

namespace {

// Resource ids of the test scene.
enum {
	kSpriteA = 0,     // 4x2, colours 1-4 over 5-8
	kSpriteB = 1,     // 2x2 of colour 9
	kPiecesA = 2,
	kPiecesB = 3,
	kStatic = 4,      // layer 0: sprite A at (0, 0); layer 1: sprite B at (102, 50), order 5
	kAnim = 5,        // layer 0: sprite A, one frame; layer 1 at (40, 30): A's top row, then B
	kBackground = 6,  // 8x4 of colour 12
	kSound = 7
};

const std::vector<PictureDecl> kPictures = { { kPiecesA, 4, 2, kSpriteA }, { kPiecesB, 2, 2, kSpriteB } };
// The objects' x and y variables, then their animation data, 40 bytes each
// (variables 18 to 22 are the channels').
const int kObjectX = 100;
const int kObjectY = 110;
const int kObjectVars = 130;
const int kVideoColour = 20; // video frame n is of colour 20 + n
const int kClean = 5;

std::vector<TotResource> sceneResources() {
	AnimLayerDecl still;
	still.frames = { { { 1, 0, 0, 0 } } };
	AnimLayerDecl changing;
	changing.posX = 40;
	changing.posY = 30;
	changing.frames = { { { 1, 1, 0, 0 } }, { { 2, 0, 0, 0 } } };
	return {
		{ rawSprite({ 1, 2, 3, 4, 5, 6, 7, 8 }), 4, 2 },
		{ rawSprite(Bytes(4, 9)), 2, 2 },
		{ pieceTable({ { 0, 3, 0, 1 }, { 0, 3, 0, 0 } }) },
		{ pieceTable({ { 0, 1, 0, 1 } }) },
		{ staticResource({ { { 1, 0, 0, 0, 0, 0 } }, { { 2, 0, 5, 102, 50, 0 } } }) },
		{ animResource({ still, changing }) },
		{ rawSprite(Bytes(32, 12)), 8, 4 },
		{ writeSnd(Bytes(2000, 64), 8000) },
	};
}

// The data slot byte and the descriptions of a mult of one static and one
// animation, as o1_loadMult reads them.
Bytes loadMultCommand(int16 extId, int slot, const Bytes &tail = Bytes()) {
	return drawOp(0, { w16((int16)(0x8000 | extId)), u8((byte)slot), staticDescription(0, {}, kPictures, kStatic),
	                   animDescription(0, kPictures, kAnim), tail });
}

MultFile sceneMult() {
	MultFile m;
	m.version2 = true;
	m.staticCount = 1;
	m.animCount = 1;
	return m;
}

// A version-2 engine on the rig.
class GobMultV2Test : public ::testing::Test {
protected:
	void SetUp() override {
		ASSERT_NE(nullptr, _rig.engine);
		Gob::GobEngine &vm = *_rig.engine;
		vm._game->_areas = new Gob::Game::Collision[Gob::Game::kCollisionCount];
		vm._game->clearCollisions();
		vm._scenery->_captureCounterPtr = &_captures;
		vm._scenery->clearTables();
		_rig.startDrawing();
		_rig.giveVariables(1000);
		vm._global->_varRecordSize = 10;
		clearBack(kClean);
	}
	void TearDown() override {
		Gob::GobEngine &vm = *_rig.engine;
		if (vm._imdPlayer)
			vm._imdPlayer->closeImd();
		vm._mult->freeMult();
		vm._scenery->_captureCounterPtr = nullptr;
	}

	Gob::Inter &inter() { return *_rig.engine->_inter; }
	Gob::Game &game() { return *_rig.engine->_game; }
	Gob::Mult_v2 &mult() { return *static_cast<Gob::Mult_v2 *>(_rig.engine->_mult); }
	Gob::Scenery &scenery() { return *_rig.engine->_scenery; }
	Gob::Draw &draw() { return *_rig.engine->_draw; }
	Gob::SurfaceDesc *back() { return draw()._backSurface; }
	byte at(int x, int y) { return back()->_vidMem[y * back()->_width + x]; }
	void put(int x, int y, byte c) { back()->_vidMem[y * back()->_width + x] = c; }
	void clearBack(byte color) { _rig.engine->_video->fillRect(back(), 0, 0, 319, 199, color); }
	int32 v(int n) { return (int32)inter().variable(n); }

	// One TOT of the given version byte whose script holds the blocks, and
	// an EXT file of the mults; nothing runs yet.
	void load(const std::vector<Bytes> &blocks, const std::vector<Bytes> &mults, char version = '3') {
		TotFile tot;
		tot.version = version;
		tot.resources = sceneResources();
		_blocks.clear();
		for (const Bytes &b : blocks) {
			_blocks.push_back((uint32)tot.script.size());
			tot.script.insert(tot.script.end(), b.begin(), b.end());
		}
		std::vector<ExtItem> items;
		for (const Bytes &m : mults)
			items.push_back({ m });
		_rig.game->writeFile("scene.tot", writeTot(tot));
		_rig.game->writeFile("scene.ext", writeExt(items));
		Gob::Game &g = game();
		strcpy(g._totName, "scene.tot");
		strcpy(g._extName, "scene.ext");
		ASSERT_GT(g.readTotFile("scene.tot"), 0);
		g.loadTotTables();
		g.openExtTable();
		inter().initControlVars(1);
	}
	void runBlock(size_t i) {
		_rig.engine->_global->_scriptPtr = game()._totData + totScriptOffset() + _blocks[i];
		inter().callSub(Gob::Inter::kBlockSubroutine);
	}
	static Bytes initObjects(int count) {
		return drawOp(0x14, { w16(0), w16(0), w16(320), w16(200), w16((int16)count), var(kObjectX),
		                      var(kObjectY), var(kObjectVars) });
	}

	Gob::Mult::MultObject &object(int i) { return mult()._multObjects[i]; }
	Gob::Mult::MultAnimData &anim(int i) { return *object(i).animData; }
	void show(int i, int32 x, int32 y, int16 animLayer = 0, int8 order = 0) {
		inter().writeVariable(kObjectX + i, (uint32)x);
		inter().writeVariable(kObjectY + i, (uint32)y);
		anim(i).animation = 0;
		anim(i).layer = (byte)animLayer;
		anim(i).frame = 0;
		anim(i).still = 0;
		anim(i).order = order;
	}

	std::string warningsOf(const std::function<void()> &f) {
		testing::internal::CaptureStderr();
		f();
		return testing::internal::GetCapturedStderr();
	}

	GobFixture::Rig _rig{ GobFixture::kVersion2 };
	int16 _captures = 0;
	std::vector<uint32> _blocks;
};

// A video of four frames at (200, 100), each frame of one colour.
Bytes fourFrameVideo() {
	ImdVideo video;
	video.x = 200;
	video.y = 100;
	video.width = 4;
	video.height = 2;
	for (int n = 0; n < 4; n++)
		video.frames.push_back(imdPicture(2, Bytes(8, (byte)(kVideoColour + n))));
	return writeImd(video);
}

TEST_F(GobMultV2Test, AVideoKeyPlaysItsRangeOfFramesOneAChannelFrame) {
	_rig.game->writeFile("movie.imd", fourFrameVideo());
	struct Case {
		int16 startFrame, lastFrame, flags;
		// The video frame each channel step shows, -1 when the video closed.
		std::vector<int> frames;
	} cases[] = {
		{ 0, 3, 0, { 0, 1, 2, 3, -1 } },
		{ 1, 2, 0x4000, { 1, 2, 1, 2, 1 } },  // played on past its last frame: it wraps
		{ -1, -1, 0, { 0, 1, 2, 3, 0 } },     // the whole video, round again
		{ 2, 3, 0, { 2, 3, -1, -1, -1 } },
	};
	for (const Case &c : cases) {
		MultFile m = sceneMult();
		m.imdSection = true;
		m.textKeys = { { 9, 0 } };
		m.imdKeys[0] = { { 0, -2, 0, 0, c.flags, c.startFrame, c.lastFrame, 0, 0 } };
		load({ block({ loadMultCommand(30000, 0, multVideoScript({ kBackground }, { "movie.imd" })), initObjects(4),
		               drawOp(0x13, { val(0), val(-1), val(-1), val(-1), val(0) }) }) },
		     { writeMult(m) });
		runBlock(0);
		ASSERT_NE(nullptr, mult()._curData);
		EXPECT_EQ(0, v(18));
		for (size_t step = 0; step < c.frames.size(); step++) {
			clearBack(kClean);
			mult().animate();
			const int expect = c.frames[step] < 0 ? kClean : kVideoColour + c.frames[step];
			EXPECT_EQ(expect, at(201, 101)) << c.startFrame << " step " << step;
			EXPECT_EQ(c.frames[step] < 0, _rig.engine->_imdPlayer->_imd == nullptr) << c.startFrame << " " << step;
			EXPECT_EQ((int32)step, v(22));
			EXPECT_EQ((int32)step + 1, v(18));
		}
		_rig.engine->_imdPlayer->closeImd();
		mult().freeMultKeys();
	}
}

TEST_F(GobMultV2Test, AVideoKeyOfNoFramesIsRefused) {
	_rig.game->writeFile("movie.imd", fourFrameVideo());
	MultFile m = sceneMult();
	m.imdSection = true;
	m.textKeys = { { 9, 0 } };
	// Played on past its end, a range from frame 3 to frame 2 would divide
	// by its length of 0.
	m.imdKeys[0] = { { 0, -2, 0, 0, 0x4000, 3, 2, 0, 0 } };
	load({ block({ loadMultCommand(30000, 0, multVideoScript({}, { "movie.imd" })), initObjects(4),
	               drawOp(0x13, { val(0), val(-1), val(-1), val(-1), val(0) }) }) },
	     { writeMult(m) });
	runBlock(0);
	const std::string w = warningsOf([&] { mult().animate(); });
	EXPECT_NE(std::string::npos, w.find("video key of \"movie.imd\" plays frames 3 to 2, none")) << w;
	EXPECT_EQ(kClean, at(201, 101));
	EXPECT_EQ(1, v(18)) << "the channel goes on";
	mult().freeMultKeys();
}

TEST_F(GobMultV2Test, AChannelPlaysARangeUpToTheNextTextKeyAndGivesItsObjectsBack) {
	struct Case {
		uint16 word;
		int16 start;
		std::vector<int16> textKeys;
		int channelVar;
		int16 first, last;
	} cases[] = {
		{ 0x2105, 10, { 5, 30, 20 }, 20, 10, 20 },  // slot 2, channel 2, object 5
		{ 0x2305, 10, { 5, 30, 20 }, 21, 10, 20 },  // bit 0x200 wins: channel 3
		{ 0x2480, 25, { 5, 12, 30 }, 19, 25, 12 },  // backward on channel 1
		{ 0x2400, 3, { 30 }, 18, 3, 0 },            // backward with no key below
	};
	for (const Case &c : cases) {
		MultFile m = sceneMult();
		for (int16 f : c.textKeys)
			m.textKeys.push_back({ f, 0 });
		m.animKeys[0] = { { 11, 0, 100, 50, 7 } };
		load({ block({ loadMultCommand(30000, 2, Bytes()), initObjects(6) }),
		       block({ drawOp(0x13, { val((int16)c.word), val(-1), val(-1), val(-1), val(c.start) }) }) },
		     { writeMult(m) });
		runBlock(0);
		ASSERT_EQ(mult()._dataSlots[2], mult()._curData);
		anim(5).animationType = Gob::Mult::kTypeStill;
		runBlock(1);
		EXPECT_EQ(c.start, v(c.channelVar));
		const bool forward = !(c.word & 0x400);
		if (forward) {
			EXPECT_EQ(Gob::Mult::kTypeStill, anim(5).savedAnimationType) << "object 5 is driven";
		}

		std::vector<int32> played;
		for (int step = 0; step < 40 && v(c.channelVar) != -1; step++) {
			mult().animate();
			played.push_back(v(22));
			if (v(22) == 11 && c.word == 0x2105) {
				// The animation key of frame 11 drove object 5, not its order.
				EXPECT_EQ(100, v(kObjectX + 5));
				EXPECT_EQ(50, v(kObjectY + 5));
				EXPECT_EQ(1, anim(5).animationType);
				EXPECT_EQ(0, anim(5).order);
			}
		}
		const int16 step = c.last > c.first ? 1 : -1;
		std::vector<int32> expect;
		for (int16 f = c.first; f != c.last + step; f += step)
			expect.push_back(f);
		EXPECT_EQ(expect, played) << std::hex << c.word;
		EXPECT_EQ(-1, v(c.channelVar));
		EXPECT_EQ(Gob::Mult::kTypeStill, anim(5).animationType) << "given back at the end, or never taken";
		mult().freeMultKeys();
		mult().freeMult();
	}
}

// Frame 32000 only stands in when no text key lies above the start: a key
// past it still ends the range.
TEST_F(GobMultV2Test, AForwardRangeRunsToTheNextTextKeyPastFrame32000) {
	struct Case {
		std::vector<int16> textKeys;
		int16 last;
	} cases[] = {
		{ { 32002 }, 32002 },
		{ { 31990, 32005, 32001 }, 32001 },
	};
	const int16 start = 31996;
	for (const Case &c : cases) {
		MultFile m = sceneMult();
		for (int16 f : c.textKeys)
			m.textKeys.push_back({ f, 0 });
		load({ block({ loadMultCommand(30000, 2, Bytes()), initObjects(6) }),
		       block({ drawOp(0x13, { val(0x2105), val(-1), val(-1), val(-1), val(start) }) }) },
		     { writeMult(m) });
		runBlock(0);
		runBlock(1);
		EXPECT_EQ(c.last, mult()._curData->channelStop[2]);
		std::vector<int32> played;
		for (int step = 0; step < 20 && v(20) != -1; step++) {
			mult().animate();
			played.push_back(v(22));
		}
		std::vector<int32> expect;
		for (int32 f = start; f <= c.last; f++)
			expect.push_back(f);
		EXPECT_EQ(expect, played) << c.last;
		EXPECT_EQ(-1, v(20));
		mult().freeMultKeys();
		mult().freeMult();
	}
}

TEST_F(GobMultV2Test, AStartFrameOfMinusOneStopsAChannelAndGivesItsObjectsBack) {
	MultFile m = sceneMult();
	m.textKeys = { { 20, 0 } };
	m.animKeys[0] = { { 11, 0, 100, 50, 7 } };
	auto range = [](int16 start) {
		return block({ drawOp(0x13, { val(0x2105), val(-1), val(-1), val(-1), val(start) }) });
	};
	load({ block({ loadMultCommand(30000, 2, Bytes()), initObjects(6) }), range(10), range(-1) }, { writeMult(m) });
	runBlock(0);
	anim(5).animationType = Gob::Mult::kTypeStill;
	runBlock(1);
	for (int step = 0; step < 3; step++)
		mult().animate();
	EXPECT_EQ(12, v(22));
	EXPECT_EQ(13, v(20));
	EXPECT_EQ(Gob::Mult::kTypeMovingLoop, anim(5).animationType) << "driven by the key of frame 11";

	runBlock(2);
	EXPECT_EQ(-1, v(20));
	EXPECT_EQ(-1, mult()._curData->channelFrame[2]);
	EXPECT_EQ(Gob::Mult::kTypeStill, anim(5).animationType) << "given back when stopped";
	mult().animate();
	EXPECT_EQ(12, v(22)) << "an idle channel plays no frame";
	EXPECT_EQ(-1, v(20));
	mult().freeMultKeys();
	mult().freeMult();
}

TEST_F(GobMultV2Test, StaticKeysDrawScenesOrTheMultsBackgroundPictures) {
	MultFile m = sceneMult();
	m.imdSection = true;
	m.staticKeys = { { 0, 1 }, { 1, -2 } };
	m.textKeys = { { 1, 0 } };
	load({ block({ loadMultCommand(30000, 0, multVideoScript({ kBackground }, {})) }) }, { writeMult(m) });
	runBlock(0);
	mult().playMult(-1, 0, 0, 0);
	EXPECT_EQ(9, at(102, 50));  // the static's second layer
	EXPECT_EQ(kClean, at(0, 0));
	EXPECT_EQ(0, scenery()._shownStatic);
	EXPECT_EQ(1, scenery()._shownStaticLayer);
	mult().playMult(1, 1, 0, 0);
	EXPECT_EQ(12, at(7, 3));  // background picture 0 over the back surface
	EXPECT_EQ(-1, scenery()._shownStatic);
	const Gob::SurfaceDesc *clean = draw().sprite(Gob::Draw::kAnimSurface);
	ASSERT_NE(nullptr, clean);
	EXPECT_EQ(12, clean->_vidMem[0]) << "the new background is also the clean one";
	EXPECT_EQ(320, mult()._animWidth);
	EXPECT_EQ(200, mult()._animHeight);
	mult().freeMultKeys();
}

TEST_F(GobMultV2Test, APlayedMultAnimatesOverTheWholeSurface) {
	Gob::Video &video = *_rig.engine->_video;
	Gob::Draw::setSurface(draw()._backSurface, video.createSurface(_rig.engine->_global->_videoMode, 400, 200, 0));
	draw().setSprite(Gob::Draw::kBackSurface, draw()._backSurface);
	video._surfWidth = 400;
	video.fillRect(back(), 0, 0, 399, 199, kClean);
	MultFile m = sceneMult();
	m.animKeys[0] = { { 0, 0, 350, 50, 0 } };
	load({ block({ loadMultCommand(30000, 0) }) }, { writeMult(m) });
	runBlock(0);
	mult().playMult(-1, 0, 0, 0);
	video._surfWidth = 320;
	EXPECT_EQ(400, mult()._animWidth);
	EXPECT_EQ(1, at(350, 50)) << "beyond the first games' 320 pixels";
	EXPECT_EQ(8, at(353, 51));
	const Gob::SurfaceDesc *clean = draw().sprite(Gob::Draw::kAnimSurface);
	ASSERT_NE(nullptr, clean);
	EXPECT_EQ(400, clean->_width);
	mult().freeMultKeys();
}

TEST_F(GobMultV2Test, AMovedObjectIsWipedWhereItWas) {
	load({ block({ drawOp(16, { animDescription(0, kPictures, kAnim) }), initObjects(1) }) }, {});
	runBlock(0);
	show(0, 100, 50);
	mult().animate();
	EXPECT_EQ(1, at(100, 50));
	inter().writeVariable(kObjectX, 200);
	mult().animate();
	EXPECT_EQ(kClean, at(100, 50));
	EXPECT_EQ(1, at(200, 50));
}

TEST_F(GobMultV2Test, HiddenObjectsStayAsTheyAreAndGoblinsStandInFrontOfHigherFeet) {
	load({ block({ drawOp(16, { animDescription(0, kPictures, kAnim) }), initObjects(2) }) }, {});
	runBlock(0);
	show(0, 100, 50);
	mult().animate();
	EXPECT_EQ(1, at(100, 50));
	anim(0).still = Gob::Mult_v2::kStillHidden;
	show(0, 200, 50);
	anim(0).still = Gob::Mult_v2::kStillHidden;
	anim(0).frame = 0;
	mult().animate();
	EXPECT_EQ(1, at(100, 50)) << "not wiped";
	EXPECT_EQ(kClean, at(200, 50)) << "not drawn";
	EXPECT_EQ(0, anim(0).frame) << "not advanced";

	struct Case {
		int32 yA, yB;
		bool goblins;
		byte busyA;
		int x, y;
		byte pixel;
	} cases[] = {
		// Object B (right of A by one) drawn after A in list order...
		{ 51, 50, false, 0, 101, 51, 5 },
		// ... unless goblins are about: A's feet are lower, A is in front.
		{ 51, 50, true, 0, 101, 51, 2 },
		{ 50, 51, true, 0, 101, 51, 1 },
		// Feet on one row: a busy A stands in front.
		{ 50, 50, true, 0, 101, 50, 1 },
		{ 50, 50, true, 1, 101, 50, 2 },
	};
	for (const Case &c : cases) {
		mult().freeMult();
		scenery().freeAnim(0);
		load({ block({ drawOp(16, { animDescription(0, kPictures, kAnim) }), initObjects(2) }) }, {});
		clearBack(kClean);
		runBlock(0);
		_rig.engine->_goblin->_goblinCount = c.goblins ? 2 : -1;
		show(0, 100, c.yA);
		show(1, 101, c.yB);
		anim(0).busy = c.busyA;
		mult().animate();
		EXPECT_EQ(c.pixel, at(c.x, c.y)) << c.yA << " " << c.yB << " " << c.goblins << " " << (int)c.busyA;
	}
}

TEST_F(GobMultV2Test, ObjectsShowingWhatTheyShowedAreLeftAloneInTheLaterScripts) {
	struct Case {
		char version;
		byte pixel;
	} cases[] = { { '3', 77 }, { '2', 1 } };
	for (const Case &c : cases) {
		mult().freeMult();
		scenery().freeAnim(0);
		load({ block({ drawOp(16, { animDescription(0, kPictures, kAnim) }), initObjects(1) }) }, {}, c.version);
		clearBack(kClean);
		runBlock(0);
		show(0, 100, 50);
		mult().animate();
		ASSERT_EQ(1, at(100, 50));
		put(100, 50, 77);
		mult().animate();  // the one-frame layer loops onto the frame it shows
		EXPECT_EQ(c.pixel, at(100, 50)) << c.version;
	}
}

TEST_F(GobMultV2Test, TheEndOfACycleHoldsOrTakesThePendingLayer) {
	load({ block({ drawOp(16, { animDescription(0, kPictures, kAnim) }), initObjects(1) }) }, {});
	runBlock(0);
	struct Case {
		byte type, frame;
		int8 pending;
		byte expectFrame, expectLayer, paused, cycleEnded;
	} cases[] = {
		{ 0, 1, -1, 0, 1, 0, 1 },   // loops
		{ 7, 1, -1, 1, 1, 1, 1 },   // holds its last frame
		{ 8, 0, -1, 0, 1, 0, 0 },   // the frame stands
		{ 4, 1, -1, 0, 1, 1, 0 },   // stopped: back to frame 0, paused
	};
	for (const Case &c : cases) {
		show(0, 100, 50, 1);
		anim(0).animationType = c.type;
		anim(0).frame = c.frame;
		anim(0).pendingState = c.pending;
		anim(0).paused = 0;
		anim(0).cycleEnded = 0;
		mult().advanceAnim(object(0));
		EXPECT_EQ(c.expectFrame, anim(0).frame) << (int)c.type;
		EXPECT_EQ(c.expectLayer, anim(0).layer) << (int)c.type;
		EXPECT_EQ(c.paused, anim(0).paused) << (int)c.type;
		EXPECT_EQ(c.cycleEnded, anim(0).cycleEnded) << (int)c.type;
	}
	// A held object takes its pending layer in the next pass.
	show(0, 100, 50, 1);
	anim(0).animationType = 7;
	anim(0).paused = 1;
	anim(0).pendingState = 0;
	anim(0).frame = 1;
	mult().animate();
	EXPECT_EQ(0, anim(0).layer);
	EXPECT_EQ(-1, anim(0).pendingState);
	EXPECT_EQ(0, anim(0).frame) << "and holds the last frame of that one";
}

TEST_F(GobMultV2Test, GoblinObjectsArePlacedByTheirStateInTheirCell) {
	struct Case {
		int16 index, x, y;
		byte type, state;
		bool tallCells;
		int32 expectX, expectY;
		byte layer;
		int8 cellX, cellY;
	} cases[] = {
		// State 1 shows layer 0; its feet stand in cell (3, 4) of 12 x 6,
		// measured on layer 1 (the state's number), one row high.
		{ 0, 3, 4, 100, 1, false, 36, 30, 0, 3, 4 },
		{ 0, 3, 4, 100, 1, true, 36, 28, 0, 3, 4 },
		// An animated goblin at 1000, 1000 takes its layer's own place.
		{ 1, 1000, 1000, 101, 2, false, 40, 30, 1, 1, 1 },
		{ 2, 3, 4, 100, 1, false, 3, 4, 1, 1, 1 },  // not a goblin
		{ 1, 3, 4, 100, 9, false, 3, 4, 9, 1, 1 },  // no such state
	};
	std::vector<Bytes> blocks = { block({ drawOp(16, { animDescription(0, kPictures, kAnim) }), initObjects(3) }) };
	for (const Case &c : cases)
		blocks.push_back(block({ drawOp(0x17, { val(c.index), val(c.x), val(c.y), val(0), val(c.state), val(0),
		                                        val(c.type), val(0), val(0), val(0), val(0), val(7), val(0),
		                                        val(0) }) }));
	load(blocks, {});
	runBlock(0);
	for (int i = 0; i < 2; i++) {
		Gob::Mult::MultObject &o = object(i);
		o.goblinStates = new Gob::Mult::GobStateEntry *[Gob::Map_v2::kMaxGoblinStates + 1]();
		o.goblinStateList = new Gob::Mult::GobStateEntry[2]();
		o.goblinStateList[1].layer = 1;
		o.goblinStates[1] = &o.goblinStateList[0];
		o.goblinStates[2] = &o.goblinStateList[1];
	}
	_rig.engine->_goblin->_goblinCount = 2;
	Gob::Map &map = *_rig.engine->_map;
	map._cellWidth = 12;
	map._cellHeight = 6;
	for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); i++) {
		const Case &c = cases[i];
		map._tallCells = c.tallCells;
		object(c.index).cellX = object(c.index).cellY = 1;
		const std::string w = warningsOf([&] { runBlock(i + 1); });
		const Gob::Mult::MultAnimData &a = anim(c.index);
		EXPECT_EQ(c.expectX, v(kObjectX + c.index)) << i;
		EXPECT_EQ(c.expectY, v(kObjectY + c.index)) << i;
		EXPECT_EQ(c.layer, a.layer) << i;
		EXPECT_EQ(c.cellX, object(c.index).cellX) << i;
		EXPECT_EQ(c.cellY, object(c.index).cellY) << i;
		if (c.type == 100 && c.index < 2 && c.state != 9) {
			EXPECT_EQ(c.state, a.state);
			EXPECT_EQ(7, a.holdLeft);
			EXPECT_EQ(-1, a.pendingState);
			EXPECT_EQ(0xFF, a.nextState);
			EXPECT_EQ(3, object(c.index).goalX);
		}
		EXPECT_EQ(c.state == 9, w.find("goblin 1 has no state 9") != std::string::npos) << w;
	}
}

TEST_F(GobMultV2Test, ScriptsRenderStaticLayersAndChooseTheShownOnes) {
	struct Case {
		bool shown;
		byte pixel;  // at (102, 50): the static's plane of order 5, or the object of order 0
	} cases[] = { { true, 9 }, { false, 3 } };
	for (const Case &c : cases) {
		mult().freeMult();
		scenery().freeStatic(0);
		scenery().freeAnim(0);
		clearBack(kClean);
		load({ block({ drawOp(26, { staticDescription(0, {}, kPictures, kStatic) }),
		               drawOp(16, { animDescription(0, kPictures, kAnim) }), drawOp(0x1C, { val(0), val(1) }),
		               drawOp(0x1D, { val(c.shown ? 0 : -1), val(1) }), initObjects(1) }) },
		     {});
		runBlock(0);
		EXPECT_EQ(9, at(103, 51));
		EXPECT_EQ(kClean, at(0, 0)) << "only layer 1";
		show(0, 100, 50);
		mult().animate();
		EXPECT_EQ(1, at(100, 50));
		EXPECT_EQ(c.pixel, at(102, 50)) << c.shown;
	}
}

TEST_F(GobMultV2Test, PlayMultChoosesItsDataSlotAndFreeingEmptiesIt) {
	MultFile first = sceneMult(), second = sceneMult();
	first.staticKeys = { { 0, 0 } };
	second.staticKeys = { { 0, 1 } };
	// A mult loaded over another in slot 0 takes its place.
	load({ block({ loadMultCommand(30001, 0), loadMultCommand(30000, 0), loadMultCommand(30001, 1) }),
	       block({ cmd(0, 9, { var(57), expr({ imm(-1) }) }), drawOp(0x01, { w16(2) }) }),
	       block({ cmd(0, 9, { var(57), expr({ imm(-1) }) }), drawOp(0x01, { w16(0) }) }),
	       block({ drawOp(0x02, { w16(0) }) }) },
	     { writeMult(first), writeMult(second) });
	runBlock(0);
	ASSERT_NE(nullptr, mult()._dataSlots[0]);
	ASSERT_NE(nullptr, mult()._dataSlots[1]);
	runBlock(1);
	EXPECT_EQ(9, at(102, 50));
	EXPECT_EQ(kClean, at(0, 0));
	EXPECT_EQ(-1, v(57));
	runBlock(2);
	EXPECT_EQ(1, at(0, 0));
	EXPECT_EQ(mult()._dataSlots[0], mult()._curData);
	runBlock(3);
	EXPECT_EQ(nullptr, mult()._dataSlots[0]);
	EXPECT_EQ(nullptr, mult()._curData);
	EXPECT_NE(nullptr, mult()._dataSlots[1]);
}

TEST_F(GobMultV2Test, TheFirstCountByteSaysHowManyStaticsAndWhetherVideosFollow) {
	struct Case {
		byte first;
		int statics;
		bool videos;
	} cases[] = { { 0x81, 2, true }, { 0x01, 2, false }, { 0xFF, 0, false }, { 0x80, 1, true } };
	for (const Case &c : cases) {
		MultFile m = sceneMult();
		m.staticCount = c.statics;
		m.imdSection = c.videos;
		m.animCount = 0;
		Bytes item = writeMult(m);
		item[0] = c.first;
		Bytes descriptions;
		for (int i = 0; i < c.statics; i++)
			descriptions = join({ descriptions, staticDescription(0, {}, kPictures, kStatic) });
		if (c.videos)
			descriptions = join({ descriptions, multVideoScript({ kBackground, kSpriteA }, {}) });
		load({ block({ drawOp(0, { w16(30000), descriptions }), cmd(0, 9, { var(40), expr({ imm(7) }) }) }) },
		     { item });
		runBlock(0);
		ASSERT_NE(nullptr, mult()._curData) << std::hex << (int)c.first;
		EXPECT_EQ(c.statics, mult()._curData->staticCount) << std::hex << (int)c.first;
		EXPECT_EQ(c.videos, mult()._curData->hasImds) << std::hex << (int)c.first;
		EXPECT_EQ(c.videos ? 2u : 0u, mult()._curData->backgroundIds.size());
		EXPECT_EQ(7, v(40)) << "the script goes on after the mult's data";
		mult().freeMultKeys();
	}
}

TEST_F(GobMultV2Test, OldScriptsCarryOnlyTheBackgroundsOfTheVideoSection) {
	_rig.game->writeFile("movie.imd", fourFrameVideo());
	MultFile m = sceneMult();
	m.imdSection = true;
	m.imdRecordsWritten = false;
	m.textKeys = { { 9, 0 } };
	load({ block({ loadMultCommand(30000, 0, multVideoScript({ kBackground }, {}, false)), initObjects(4),
	               drawOp(0x13, { val(0), val(-1), val(-1), val(-1), val(0) }),
	               cmd(0, 9, { var(40), expr({ imm(7) }) }) }) },
	     { writeMult(m) }, '2');
	runBlock(0);
	EXPECT_EQ(7, v(40));
	EXPECT_EQ(1u, mult()._curData->backgroundIds.size());
	EXPECT_EQ(0u, mult()._curData->imdFiles.size());
	mult().animate();
	EXPECT_EQ(nullptr, _rig.engine->_imdPlayer->_imd);
	mult().freeMultKeys();
}

TEST_F(GobMultV2Test, SoundKeysLoadTheirSoundsOnceAndUnknownCommandsWarn) {
	MultFile m = sceneMult();
	m.imdSection = true;
	m.soundKeys = { { 0, 1, 8000, 0, 1 }, { 2, 4, 8000, 0, 1 }, { 3, 7, 0, 0, 0 }, { 4, 3, 0, 0, 0 },
		            { 5, -1, 0, 2, 0 } };
	// Two keys of one sound: one slot, the second word passed over; a
	// key of command 3 passes over two words.
	const Bytes words = join({ w16(kSound), w16(kSound), w16(0), w16(0) });
	load({ block({ loadMultCommand(30000, 0, join({ words, multVideoScript({}, {}) })),
	               cmd(0, 9, { var(40), expr({ imm(7) }) }) }) },
	     { writeMult(m) });
	const std::string w = warningsOf([&] { runBlock(0); });
	EXPECT_NE(std::string::npos, w.find("Mult_v2::loadMult(): Unknown sound key command (7)")) << w;
	EXPECT_EQ(7, v(40));
	ASSERT_NE(nullptr, mult()._curData);
	EXPECT_EQ(1, mult()._curData->soundSlotsCount);
	// The sound goes into the highest free slot, both keys play it.
	const int16 slot = mult()._curData->sndKeys[0].soundIndex;
	EXPECT_EQ(Gob::Game::kSoundSlots - 1, slot);
	EXPECT_EQ(slot, mult()._curData->sndKeys[1].soundIndex);
	EXPECT_FALSE(game()._sounds[slot].empty());
	mult().freeMultKeys();
	EXPECT_TRUE(game()._sounds[slot].empty());
}

TEST_F(GobMultV2Test, DataSlotsOutsideTheEightAreFatal) {
	load({ block({ loadMultCommand(30000, 8) }) }, { writeMult(sceneMult()) });
	EXPECT_DEATH(runBlock(0), "Multindex out of range");
	EXPECT_DEATH(mult().switchMult(8), "Multindex out of range");
	EXPECT_DEATH(mult().multSub(0x8000), "Multindex out of range");
	// An empty slot: the four values are read, nothing else changes.
	load({ block({ drawOp(0x13, { val(0x3000), val(1), val(2), val(3), val(4) }),
	               cmd(0, 9, { var(40), expr({ imm(7) }) }) }) },
	     {});
	runBlock(0);
	EXPECT_EQ(7, v(40));
	EXPECT_EQ(nullptr, mult()._curData);
}

TEST_F(GobMultV2Test, StopSoundAndTheVideoSurfaceOpcodes) {
	load({ block({ cmd(3, 10, { val(19), w16(kSound) }) }), block({ cmd(3, 9, { val(0) }) }),
	       block({ drawOp(0x87), drawOp(0x88) }) },
	     {});
	runBlock(0);
	Gob::Snd &snd = *_rig.engine->_snd;
	snd.playSample(game()._sounds[19], 1, 8000);
	ASSERT_TRUE(snd._sampleActive);
	runBlock(1);
	EXPECT_FALSE(snd._sampleActive);
	// A negative argument stops the music instead.
	if (!_rig.engine->_adlib)
		_rig.engine->_adlib = new Gob::Adlib(_rig.engine.get());
	Gob::Adlib *adlib = _rig.engine->_adlib;
	AdlMusic music;
	music.instruments.push_back(audibleInstrument());
	music.events = { 0x00, 0x90, 0x3C, 0x80, 0x10, 0xFF };
	Bytes adl = writeAdl(music);
	adlib->loadData(adl.data(), (uint32)adl.size());
	adlib->startMusic();
	ASSERT_TRUE(adlib->isPlaying());
	load({ block({ cmd(3, 9, { val(-1) }) }) }, {});
	runBlock(0);
	EXPECT_FALSE(adlib->isPlaying());
	adlib->unloadMusic();
	load({ block({}), block({}), block({ drawOp(0x87), drawOp(0x88) }) }, {});

	// Outside the wide mode the videos stay on the back surface, which
	// the front's picture then replaces; in it they go to the front, which
	// the back's picture replaces afterwards.
	struct Case {
		int16 mode;
		byte pixelAfter;  // of the back surface
		byte frontAfter;
	} cases[] = { { 0x13, 33, 33 }, { 0x14, 44, 44 } };
	Gob::SurfaceDesc *front = draw()._frontSurface;
	Gob::ImdPlayer &player = *_rig.engine->_imdPlayer;
	for (const Case &c : cases) {
		_rig.engine->_global->_videoMode = c.mode;
		_rig.engine->_video->fillRect(front, 0, 0, 319, 199, 33);
		clearBack(44);
		player._frontPixels = nullptr;
		runBlock(2);
		_rig.engine->_global->_videoMode = 0x13;
		EXPECT_EQ(Gob::Draw::kBackSurface, player._targetSlot) << c.mode;
		EXPECT_EQ(Gob::Draw::kBackSurface, player._frontSlot) << c.mode;
		EXPECT_EQ(c.mode == 0x14 ? front->_vidMem : nullptr, player._frontPixels) << c.mode;
		EXPECT_EQ(c.pixelAfter, at(10, 10)) << c.mode;
		EXPECT_EQ(c.frontAfter, front->_vidMem[10 * front->_width + 10]) << c.mode;
	}
	player._frontPixels = nullptr;
}

// In the wide mode the video opcodes point the player's front slot, the
// sprite that a video sharing the screen draws into and whose pixels the
// shown frames toggle, at the front surface and back again; the slot that
// openImd picks for each file stays the opener's.
TEST_F(GobMultV2Test, TheWideModeVideoOpcodesMoveThePlayersFrontSlot) {
	load({ block({ drawOp(0x87) }), block({ drawOp(0x88) }) }, {});
	Gob::ImdPlayer &player = *_rig.engine->_imdPlayer;
	Gob::SurfaceDesc *front = draw()._frontSurface;
	ASSERT_NE(nullptr, front);
	ASSERT_EQ(front, draw().sprite(Gob::Draw::kFrontSurface));
	_rig.engine->_global->_videoMode = 0x14;
	runBlock(0);
	EXPECT_EQ(Gob::Draw::kFrontSurface, player._frontSlot);
	EXPECT_EQ(front->_vidMem, player._frontPixels);

	// A video that shares the screen (flags 0x100 of 0x2100) now draws
	// into the front surface.
	ImdVideo v;
	v.width = 4;
	v.height = 2;
	v.videoFlags = 0x100;
	v.frames = { imdPicture(2, Bytes(8, 9)), imdEnd() };
	_rig.game->writeFile("shared.imd", writeImd(v));
	ASSERT_EQ(1, player.openImd("shared.imd", -1, -1, 0, 0));
	ASSERT_NE(nullptr, player._imd);
	EXPECT_EQ(front, player._imd->surface);
	player.closeImd();

	runBlock(1);
	EXPECT_EQ(Gob::Draw::kBackSurface, player._frontSlot);
	_rig.engine->_global->_videoMode = 0x13;
	player._frontPixels = nullptr;
}

TEST_F(GobMultV2Test, NewObjectsStartOnTheFirstCellWithTheirDataUntagged) {
	load({ block({ initObjects(2) }), block({ initObjects(2) }) }, {});
	memset(&_rig.variableSizes[4 * kObjectVars], 1, 80);
	const int oldLevel = gDebugLevel;
	const uint32 oldMask = gEngineDebugMask;
	gDebugLevel = 4;
	gEngineDebugMask = Gob::kDebugGraphics;
	testing::internal::CaptureStdout();
	runBlock(0);
	const std::string lines = testing::internal::GetCapturedStdout();
	gDebugLevel = oldLevel;
	gEngineDebugMask = oldMask;
	EXPECT_NE(std::string::npos, lines.find("o2_initMult: x = 0, y = 0, w = 320, h = 200")) << lines;
	for (int i = 0; i < 2; i++) {
		EXPECT_EQ(1, object(i).cellX) << i;
		EXPECT_EQ(1, object(i).cellY) << i;
		EXPECT_EQ(1, anim(i).still) << i;
	}
	EXPECT_EQ(Bytes(80, 0), Bytes(&_rig.variableSizes[4 * kObjectVars], &_rig.variableSizes[4 * kObjectVars] + 80));
	// The same count keeps the objects as they are.
	object(1).cellX = 7;
	memset(&_rig.variableSizes[4 * kObjectVars], 1, 80);
	runBlock(1);
	EXPECT_EQ(7, object(1).cellX);
	EXPECT_EQ(1, _rig.variableSizes[4 * kObjectVars]);
}

// A version-2 game through the plugin: its first script loads a mult with
// a video section, starts a channel over its video key and plays it.
TEST(GobMultV2GameTest, AMultOfTheLaterGamesPlaysItsVideoAndObjectsOnTheScreen) {
	enum { kPalette, kSprite, kPieces, kStaticRes, kBackgroundRes, kAnimRes };
	TestSystem system(320, 200);
	std::unique_ptr<Audio::Mixer> mixer(new Audio::Mixer());
	system.setMixer(mixer.get());
	TempGameDir dir("gob");
	Bytes sprite(8 * 4);
	for (size_t i = 0; i < sprite.size(); i++)
		sprite[i] = (byte)(40 + i);
	AnimLayerDecl layer;
	layer.deltaX = 20;  // moved after each cycle of its two frames
	layer.frames = { { { 1, 0, 0, 0 } }, { { 1, 0, 0, 0 } } };
	TotFile intro;
	intro.version = '3';
	intro.resources = {
		{ rampPalette(), 0, 0 },
		{ rawSprite(sprite), 8, 4 },
		{ pieceTable({ { 0, 7, 0, 3 } }) },
		{ staticResource({ { { 1, 0, 0, 250, 150, 0 } } }) },
		{ rawSprite(Bytes(32 * 16, 7)), 32, 16 },
		{ animResource({ layer }) },
	};
	const std::vector<PictureDecl> pictures = { { kPieces, 8, 4, kSprite } };
	intro.script = block({
		cmd(1, 3, { u8(0x80 | 53), w16(kPalette) }),
		drawOp(0, { w16((int16)(0x8000 | 30000)), u8(0), staticDescription(0, { kBackgroundRes }, pictures, kStaticRes),
		            animDescription(0, pictures, kAnimRes), multVideoScript({}, { "movie.imd" }) }),
		// Channel 1 of data slot 0; its column 1 drives no object.
		drawOp(0x13, { val(0x80), val(1024), val(-1), val(-1), val(0) }),
		cmd(0, 9, { var(57), expr({ imm(-1) }) }),
		drawOp(0x01, { w16(0) }),
		cmd(1, 4, { w16(100) }),
	});
	MultFile m = sceneMult();
	m.imdSection = true;
	// The static keys keep the mult going to frame 6; the channel's range
	// would end at frame 10.
	m.staticKeys = { { 0, 0 }, { 6, -1 } };
	m.animKeys[0] = { { 1, 0, 100, 50, 0 } };
	m.textKeys = { { 10, 0 } };
	m.imdKeys[1] = { { 0, -2, 0, 0, 0x4000, -1, -1, 0, 0 } };
	StkArchive stk;
	stk.entries.push_back({ "intro.tot", writeTot(intro), false });
	stk.entries.push_back({ "intro.ext", writeExt({ { writeMult(m) } }), false });
	dir.writeFile("intro.stk", writeStk(stk));
	dir.writeFile("movie.imd", fourFrameVideo());
	resetEngineEnvironment(dir.path());
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.addGameDomain("gobgame");
	conf.setActiveDomain("gobgame");
	conf.set("gameid", "gob", "gobgame");
	conf.set("path", dir.path().c_str(), "gobgame");

	GameDriver driver(system);
	Gob::GobEngine *engine = static_cast<Gob::GobEngine *>(driver.start(Gob::registerPlugin, dir.path()));
	ASSERT_NE(nullptr, engine) << driver.lastError();
	driver.setQuitAction([engine] { engine->_quitRequested = true; });
	std::vector<int> channelFrames;
	driver.setEveryWait([&] {
		if (engine->_global->_variables) {
			const int f = (int32)engine->_inter->variable(22);
			if (engine->_mult->_curData && (channelFrames.empty() || channelFrames.back() != f))
				channelFrames.push_back(f);
		}
	});
	const GameDriver::Result r = driver.play({}, 60000);
	EXPECT_TRUE(r.ok()) << r.failure;
	EXPECT_EQ(std::vector<int>({ 0, 1, 2, 3, 4, 5, 6 }), channelFrames);
	EXPECT_EQ(7, system.screenPixel(5, 5));       // the static's background
	EXPECT_EQ(40, system.screenPixel(250, 150));  // and its plane
	// Video frame 6 of a range of 4 round again: frame 2.
	EXPECT_EQ(kVideoColour + 2, system.screenPixel(201, 101));
	// Object 0 from frame 1, moved by 20 after each cycle, last drawn at
	// frame 6 at x 140 and wiped where it was.
	EXPECT_EQ(40 + 9, system.screenPixel(141, 51));
	EXPECT_EQ(system.screenPixel(300, 100), system.screenPixel(101, 51));
	EXPECT_EQ(system.screenPixel(300, 100), system.screenPixel(121, 51));
	driver.endEngine();
	system.setMixer(nullptr);
}

} // End of anonymous namespace

namespace {

// The animation window is copied into its surface by the drawing
// component's sprite copy, so the copy reads the back surface where the
// drawing component's back offsets place it.
TEST_F(GobMultV2Test, TheAnimationWindowIsCopiedThroughTheSpriteCopyWithItsBackOffsets) {
	load({ block({ initObjects(2) }) }, {});
	put(0, 0, 0x11);
	put(8, 3, 0x55);
	draw()._drawFlags |= Gob::Draw::kBackOffsets;
	draw()._backOffsetX = 8;
	draw()._backOffsetY = 3;
	runBlock(0);
	draw()._drawFlags &= ~Gob::Draw::kBackOffsets;
	draw()._backOffsetX = draw()._backOffsetY = 0;
	ASSERT_NE(nullptr, mult()._animSurface);
	EXPECT_EQ(0x55, mult()._animSurface->_vidMem[0]);
}

} // End of anonymous namespace

// The player's end frees what every loaded mult loaded, the current one and
// those waiting in the other data slots: their scenes and their sounds.
TEST_F(GobMultV2Test, DestroyingThePlayerFreesTheScenesAndSoundsOfEveryLoadedMult) {
	MultFile m = sceneMult();
	m.soundKeys = { { 0, 1, 8000, 0, 1 } };
	load({ block({ loadMultCommand(30000, 1, w16(kSound)) }) }, { writeMult(m) });
	runBlock(0);
	ASSERT_NE(nullptr, mult()._dataSlots[1]);
	const int16 staticSlot = mult()._dataSlots[1]->staticIndices[0];
	const int16 animSlot = mult()._dataSlots[1]->animIndices[0];
	const int16 sound = mult()._dataSlots[1]->sndKeys[0].soundIndex;
	ASSERT_NE(-1, scenery()._staticPicCount[staticSlot]);
	ASSERT_NE(0, scenery()._animPicCount[animSlot]);
	ASSERT_GE(sound, 0);
	ASSERT_FALSE(game()._sounds[sound].empty());
	// The mult waits in its slot; none is current.
	mult().switchMult(0);
	ASSERT_EQ(nullptr, mult()._curData);

	Gob::GobEngine &vm = *_rig.engine;
	delete vm._mult;
	vm._mult = new Gob::Mult_v2(&vm);

	EXPECT_EQ(-1, scenery()._staticPicCount[staticSlot]);
	EXPECT_EQ(0, scenery()._animPicCount[animSlot]);
	EXPECT_TRUE(game()._sounds[sound].empty());
}
