// The host of "ft"'s action sequences on a started "ft" game: the auxiliary
// files it reads, its tables, the movie positions it finds through the frame
// indexes, scene switches, SKIP chunks, the action flags, and the keyboard
// pointer and lookup tables of the sequence logic.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/insane/insane.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/chunk.h"
#include "engines/klerm/smush/smush_player.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/smush_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

using Klerm::Insane;
using KlermTest::StackAssembler;

const int kMovieFrames = 1300;
const int kGameArray = 233;

uint32 frameOffset(int frame) {
	return 0x1000 + (uint32)frame * 0x40;
}

std::vector<uint32> frameOffsets(int frames) {
	std::vector<uint32> offsets;
	for (int i = 0; i < frames; i++)
		offsets.push_back(frameOffset(i));
	return offsets;
}

const char *const kRipFiles[] = {"roadrash.rip", "roadrsh2.rip", "roadrsh3.rip", "goglpalt.rip"};

// A started "ft" game with the auxiliary files the host reads; the index of
// "minedriv.flu" is of the old version with 1300 frames, that of
// "tovista1.flu" has the "FLUP" head and version 2.
struct InsaneRig {
	StackGame g{"ft", 7};
	Klerm::KlermEngine_v7 *vm = nullptr;
	std::unique_ptr<Insane> insane;

	explicit InsaneRig(const char *leaveOut = nullptr) {
		g.start(g.game(StackAssembler().stopObjectCode()));
		if (!g.e)
			return;
		vm = static_cast<Klerm::KlermEngine_v7 *>(g.e);
		g.t.dir.writeFile("minedriv.flu", KlermTest::frameIndex(1, false, frameOffsets(kMovieFrames)));
		g.t.dir.writeFile("tovista1.flu", KlermTest::frameIndex(2, true, frameOffsets(230)));
		if (leaveOut)
			remove((std::string(g.t.dir.c_str()) + "/" + leaveOut).c_str());
		vm->defineArray(kGameArray, Klerm::KlermEngine_v6::kIntArray, 0, 400);
		insane.reset(new Insane(vm));
		insane->setPlayer(vm->_smushPlayer);
		insane->_scriptArray = kGameArray;
	}
	const byte *flu(int n) const { return insane->_fluData[n]; }
};

enum { kTovista1 = 0, kMinedriv = 3 };

TEST(KlermInsane, ReadsTheAuxiliaryFilesWholeAndStartsFromItsTables) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	for (int i = 0; i < Insane::kRipFiles; i++) {
		ASSERT_EQ(3u, in._ripSize[i]) << kRipFiles[i];
		EXPECT_EQ((byte)kRipFiles[i][0], in._ripData[i][2]) << kRipFiles[i];
	}
	EXPECT_EQ(2u + 774 + 4 * kMovieFrames, in._fluSize[kMinedriv]);
	for (int i = 0; i < Insane::kFonts; i++)
		EXPECT_NE(nullptr, in._fonts[i]) << i;
	EXPECT_EQ(12, in._speed);
	EXPECT_EQ(1, in._currSceneId);
	EXPECT_EQ(-1, in._currEnemy);

	// Enemies: their damage, weapon, sound, movie and costumes by row.
	EXPECT_STREQ("wr2_rott.san", in._enemies[0].filename);
	EXPECT_EQ(160, in._enemies[0].maxDamage);
	EXPECT_EQ(27, in._enemies[0].costumeVar);
	EXPECT_STREQ("wr2_vltp.san", in._enemies[8].filename);
	EXPECT_EQ(57, in._enemies[8].costumeA);
	EXPECT_EQ(1, in._enemies[8].approachAnim);
	for (int i = 0; i < Insane::kEnemies; i++)
		EXPECT_EQ(i, in._enemies[i].handler);

	// Every prop scene starts at a header; the step after it is a text
	// with its sound, and the runs end where the next scene begins.
	for (int n = 1; n < Insane::kPropScenes; n++) {
		const int first = Insane::propSceneStart(n);
		const Insane::ScenePropRecord &hdr = in._sceneProps[first];
		EXPECT_EQ(-1, hdr.actor) << "prop scene " << n;
		EXPECT_EQ(1, hdr.next) << "prop scene " << n;
		const Insane::ScenePropRecord &step = in._sceneProps[first + 1];
		EXPECT_NE(-1, step.actor) << "prop scene " << n;
		EXPECT_NE(0, step.textId) << "prop scene " << n;
		const int end = n + 1 < Insane::kPropScenes ? Insane::propSceneStart(n + 1) : Insane::kSceneProps;
		EXPECT_EQ(0, in._sceneProps[end - 1].next) << "prop scene " << n;
	}
	EXPECT_EQ(0, in._sceneProps[0].actor);
	EXPECT_EQ(2001, in._sceneProps[1].textId);
	EXPECT_EQ(134, in._sceneProps[138].textId);
	EXPECT_EQ(255, in._sceneProps[138].red);
	EXPECT_EQ(64, in._sceneProps[137].red);

	// The branches of the frame indexes; 0, 6, 7, 13 and 14 lead nowhere.
	for (int n : {0, 6, 7, 13, 14})
		EXPECT_EQ(nullptr, in._fluConfig[n].filename) << n;
	EXPECT_STREQ("toranch.san", in._fluConfig[15].filename);
	EXPECT_EQ(in._fluData[kMinedriv], *in._fluConfig[3].fluData);
	EXPECT_EQ(1255, in._fluConfig[3].startFrame);
}

TEST(KlermInsaneDeathTest, AMissingAuxiliaryFileStopsTheGame) {
	EXPECT_DEATH(InsaneRig r("minefite.flu"), "Cannot open file minefite.flu");
}

TEST(KlermInsane, SceneSwitchesResumeAtTheNextWholeSecondOfTheIndex) {
	struct Case {
		int32 startFrame;
		int32 frame;  // where the new movie position lies
	};
	const Case cases[] = {{29, 30}, {0, 30}, {1260, 1290}, {1290, 0}, {1299, 0}};
	for (const Case &c : cases) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in.queueSceneSwitch(17, r.flu(kMinedriv), "minedriv.san", 64, 0, c.startFrame, kMovieFrames);
		EXPECT_EQ(c.frame, in._curFrame) << c.startFrame;
		EXPECT_EQ(1, in._sceneSwitchQueued);
		EXPECT_EQ(17, in._nextSceneId);
		EXPECT_EQ(64 | 0x20, in._sanFlags);
		EXPECT_EQ(1, in._fluActive);
		EXPECT_EQ(1, in._sanSetupPending);
		EXPECT_EQ(-1, in._frameStep);

		// A second request while one is queued is dropped.
		in.queueSceneSwitch(3, nullptr, "other.san", 0, 0, 0, 0);
		EXPECT_EQ(17, in._nextSceneId);
	}

	InsaneRig held;
	ASSERT_TRUE(held.insane);
	held.insane->_sceneHoldB = 1;
	held.insane->queueSceneSwitch(4, nullptr, "tovista1.san", 64, 0, 0, 230);
	EXPECT_EQ(0, held.insane->_sceneSwitchQueued);
}

TEST(KlermInsane, AQueuedSwitchIsCarriedOutOnceItsMovieHasStartedAndRetriesItsCostumes) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in.queueSceneSwitch(2, nullptr, "tovista1.san", 64, 0, 0, 230);

	// The new position has not been played yet: the old scene goes on.
	in.carryOutSceneSwitch();
	EXPECT_EQ(1, in._currSceneId);
	EXPECT_EQ(1, in._sceneSwitchQueued);

	in._sanSetupPending = 0;
	in.carryOutSceneSwitch();
	EXPECT_EQ(2, in._currSceneId);
	EXPECT_EQ(1, in._prevSceneId);
	EXPECT_EQ(0, in._sceneSwitchQueued);
	EXPECT_EQ(0, in._sceneRetryA | in._sceneRetryB | in._sceneHoldA | in._sceneHoldB);
	EXPECT_EQ(0, in._cutsceneFlag);

	// A fight without its enemy cannot load its data: the costumes are set
	// up again once the hold that loading left is lifted.
	in._currEnemy = -1;
	in.queueSceneSwitch(3, nullptr, "wr2_rott.san", 64, 0, 0, 0);
	in._sanSetupPending = 0;
	in.carryOutSceneSwitch();
	EXPECT_EQ(3, in._currSceneId);
	EXPECT_EQ(2, in._prevSceneId);
	EXPECT_EQ(1, in._sceneRetryA);
	EXPECT_EQ(0, in._sceneRetryB);
	EXPECT_EQ(1, in._cutsceneFlag);
	EXPECT_NE(0, in._sceneHoldA | in._sceneHoldB);

	in.carryOutSceneSwitch();
	EXPECT_EQ(1, in._sceneRetryA);
	in._sceneHoldA = in._sceneHoldB = 0;
	in.carryOutSceneSwitch();
	EXPECT_EQ(0, in._sceneRetryA | in._sceneRetryB);
	EXPECT_EQ(3, in._currSceneId);
}

TEST(KlermInsane, FrameIndexesGiveTheFramesOffsetAndTheMoviesHeader) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;

	// Old version: offsets behind 774 header bytes; the header's extension
	// bytes 774, 775 and 782 to 785 are cleared, the others kept.
	memset(in._fluHeader, 0xEE, sizeof(in._fluHeader));
	EXPECT_EQ((int32)frameOffset(90), in.smush_setupSanWithFlu("minedriv.san", 0, -1, -1, 0, r.flu(kMinedriv), 90));
	EXPECT_EQ(1, in._fluHeader[0]);
	EXPECT_EQ(5, in._fluHeader[5]);
	EXPECT_EQ(0, in._fluHeader[774]);
	EXPECT_EQ(0, in._fluHeader[775]);
	EXPECT_EQ(0xEE, in._fluHeader[776]);
	EXPECT_EQ(0, in._fluHeader[785]);
	EXPECT_EQ(0xEE, in._fluHeader[786]);
	EXPECT_EQ(90, in._curFrame);
	EXPECT_EQ(90, in._frameAnchor);

	// "FLUP" head and version 2: behind 794 header bytes, all copied.
	EXPECT_EQ((int32)frameOffset(175), in.smush_setupSanWithFlu("tovista1.san", 0, -1, -1, 0, r.flu(kTovista1), 175));
	EXPECT_EQ(2, in._fluHeader[0]);
	EXPECT_EQ((byte)790, in._fluHeader[790]);

	// A frame beyond the index plays the movie from its start.
	testing::internal::CaptureStderr();
	EXPECT_EQ(0, in.smush_setupSanWithFlu("tovista1.san", 0, -1, -1, 0, r.flu(kTovista1), 230));
	const std::string err = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, err.find("has no frame 230")) << err;
	EXPECT_EQ(0, in._curFrame);
}

TEST(KlermInsane, BranchesWithoutAMovieAreIgnored) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	for (int n : {-1, 0, 6, 7, 13, 14, 21, 1000}) {
		in.queueFluConfigSwitch(n);
		EXPECT_EQ(0, in._sceneSwitchQueued) << n;
	}
	in.queueFluConfigSwitch(17);
	EXPECT_EQ(1, in._sceneSwitchQueued);
	EXPECT_EQ(4, in._nextSceneId);
	EXPECT_EQ(180, in._curFrame) << "the next whole second after frame 175";
}

TEST(KlermInsane, SkipChunksIgnoreTheNextPictureByTheActionFlags) {
	struct Case {
		int a, b;
		bool setA, setB;
		bool skip;
	};
	const Case cases[] = {
	    {3, 4, false, false, false}, {3, 4, true, false, true}, {3, 4, false, true, true},
	    {3, 4, true, true, false},   {5, 0, true, false, true}, {5, 0, false, false, false},
	};
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	for (const Case &c : cases) {
		memset(in._iactBits, 0, sizeof(in._iactBits));
		if (c.setA)
			in.setBit(c.a);
		if (c.setB)
			in.setBit(c.b);
		std::vector<byte> chunk = KlermTest::skipChunk(c.a, c.b);
		Klerm::MemoryChunk b(chunk.data());
		r.vm->_smushPlayer->setSkipNext(true);
		in.handleSkipChunk(b);
		EXPECT_EQ(c.skip, r.vm->_smushPlayer->skipNext()) << c.a << " " << c.setA << " " << c.b << " " << c.setB;
	}
	in.setBit(127);
	EXPECT_TRUE(in.isBitSet(127));
	in.clearBit(127);
	EXPECT_FALSE(in.isBitSet(127));
}

TEST(KlermInsaneDeathTest, ActionFlagsBeyond127StopTheGame) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	EXPECT_DEATH(r.insane->setBit(128), "Assertion failed n < 0x80");
	EXPECT_DEATH(r.insane->isBitSet(-1), "Assertion failed n < 0x80");
	// Each check names the host's source and its own line.
	EXPECT_DEATH(r.insane->clearBit(0x80), "n < 0x80 \\(\\.\\./\\.\\./\\.\\./engines/klerm/insane/insane, 1356\\)");
}

TEST(KlermInsane, TheKeyboardPointerSpeedsUpWhileAKeyIsHeld) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	const int kKeypadRight = 262;  // answers for the right direction key
	r.vm->_keyDownTable[kKeypadRight] = 1;
	const int moves[] = {0, 2, 3, 4, 4, 6, 7, 8, 8, 10, 11, 12, 12, 12};
	for (int move : moves) {
		const int16 before = in._pointerX;
		EXPECT_EQ(0, in.readKeyDirections());
		EXPECT_EQ(move, in._pointerX - before);
		EXPECT_EQ(0, in._pointerY);
	}
	r.vm->_keyDownTable[kKeypadRight] = 0;
	r.vm->_keyDownTable[13] = 1;
	const int16 stopped = in._pointerX;
	EXPECT_EQ(1, in.readKeyDirections());
	EXPECT_EQ(stopped, in._pointerX);
	r.vm->_keyDownTable[13] = 0;
	r.vm->_keyDownTable[kKeypadRight] = 1;
	in.readKeyDirections();
	in.readKeyDirections();
	EXPECT_EQ(2, in._pointerX - stopped) << "the steps start again at 3";
}

TEST(KlermInsane, ThePlayStateAndTheLookupTables) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	EXPECT_EQ(1, in.changePlayState(2));
	EXPECT_EQ(0, in.changePlayState(2));
	EXPECT_EQ(0, in.changePlayState(4));
	EXPECT_EQ(3, in.changePlayState(3));
	EXPECT_EQ(0, in.changePlayState(2));
	EXPECT_EQ(7, in.changePlayState(7));
	EXPECT_EQ(3, in.changePlayState(4));
	EXPECT_EQ(3, in.changePlayState(5));

	struct Span {
		int (*flag)(int32);
		int32 state;
		int value;
	};
	const Span spans[] = {{Insane::spanFlagB, 35, 1}, {Insane::spanFlagB, 36, 0}, {Insane::spanFlagB, 200, 0},
	                      {Insane::spanFlagB, 0, 0},  {Insane::spanFlagB, 1, 1},  {Insane::spanFlagC, 951, 0},
	                      {Insane::spanFlagC, 950, 0}, {Insane::spanFlagC, 5, 1}, {Insane::spanFlagA, -5, 1},
	                      {Insane::spanFlagA, 50, 1}};
	for (const Span &s : spans)
		EXPECT_EQ(s.value, s.flag(s.state)) << s.state;

	EXPECT_EQ(104, Insane::weaponMaxRange(-1));
	EXPECT_EQ(40, Insane::weaponMinRange(-1));
	EXPECT_EQ(10, Insane::weaponDamage(-1));
	EXPECT_EQ(300, Insane::weaponDamage(1));
	EXPECT_EQ(50, Insane::weaponMinRange(7));
	EXPECT_EQ(-5, Insane::tiltToShift(-3));
	EXPECT_EQ(5, Insane::tiltToShift(3));
	EXPECT_EQ(0, Insane::tiltToShift(4));

	in.writeArray(52, 9);
	EXPECT_EQ(9, in.readArray(52));
}

TEST(KlermInsane, TheSkipKeyLeavesEachSceneForItsNextMovieOrEndsTheSequence) {
	struct Case {
		int scene, prev;
		int a4, a5, a6;
		int next;            // the scene switched to, -1 none
		int32 frame;         // the new position's frame in its index, -1 without index
		bool finished;       // the movie ends
		int element, value;  // an array element written, -1 none
	};
	const int kResumeA = 400, kResumeB = 700;
	const Case cases[] = {
	    {1, 0, 0, 0, 0, 1, 720, false, 9, 0},
	    {3, 0, 0, 0, 0, 1, 420, false, -1, 0},
	    {4, 0, 0, 0, 0, 14, -1, false, -1, 0},  // "hitdust3.san"
	    {4, 0, 1, 0, 0, 14, -1, false, -1, 0},  // "hitdust1.san"
	    {5, 0, 0, 0, 0, -1, -1, true, 1, 323},
	    {5, 0, 1, 0, 0, 15, -1, false, -1, 0},
	    {6, 0, 1, 0, 0, 15, -1, false, -1, 0},
	    {6, 0, 0, 1, 0, -1, -1, true, 1, 324},
	    {6, 0, 0, 0, 0, 15, -1, false, 4, 1},
	    {7, 0, 0, 0, 0, -1, -1, false, -1, 0},  // branch 0 leads nowhere
	    {8, 0, 0, 0, 0, -1, -1, false, -1, 0},  // nor does branch 7
	    {10, 0, 0, 0, 0, 1, 720, false, -1, 0},
	    {15, 5, 0, 0, 0, 6, -1, false, -1, 0},
	    {15, 6, 0, 0, 0, 4, -1, false, -1, 0},
	    {15, 7, 0, 0, 0, -1, -1, false, -1, 0},
	    {16, 0, 1, 0, 0, -1, -1, true, 3, 322},
	    {18, 0, 0, 0, 0, 17, 720, false, 9, 1},
	    {23, 0, 0, 0, 0, 21, -1, false, -1, 0},
	    {12, 0, 0, 0, 0, -1, -1, false, -1, 0},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "scene " << c.scene << " after " << c.prev);
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._sequenceRunning = 1;
		in._currSceneId = (byte)c.scene;
		in._prevSceneId = (byte)c.prev;
		in._roadResumeFrame = kResumeA;
		in._roadResumeFrameB = kResumeB;
		in._scriptParam322 = 322;
		in._scriptParam323 = 323;
		in._scriptParam324 = 324;
		in._scriptParam326 = 326;
		in._actor[0].damage = 50;
		in.writeArray(4, c.a4);
		in.writeArray(5, c.a5);
		in.writeArray(6, c.a6);
		in.writeArray(9, 77);
		r.vm->_movieShouldFinish = 0;
		in.skipScene();
		EXPECT_EQ(c.next >= 0, in._sceneSwitchQueued != 0);
		if (c.next >= 0) {
			EXPECT_EQ(c.next, in._nextSceneId);
			EXPECT_EQ(c.frame >= 0, in._fluActive != 0);
			if (c.frame >= 0) {
				EXPECT_EQ(c.frame, in._curFrame);
			}
		}
		EXPECT_EQ(c.finished, r.vm->_movieShouldFinish != 0);
		if (c.element >= 0) {
			EXPECT_EQ(c.value, in.readArray(c.element));
		}
		if (c.scene == 10 || c.scene == 23) {
			EXPECT_EQ(0, in._actor[0].damage);
		}
	}

	// Held frames and queued switches keep the scene; without a sequence
	// the key ends the movie.
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._sequenceRunning = 1;
	in._currSceneId = 3;
	in._framesHeld = 1;
	in.skipScene();
	EXPECT_EQ(0, in._sceneSwitchQueued);
	in._sequenceRunning = 0;
	in.skipScene();
	EXPECT_EQ(1, r.vm->_movieShouldFinish);
}

TEST(KlermInsane, TheScriptsParametersComeFromTheGameArrayAndMendTheEnemyTable) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	for (int n = 50; n <= 55; n++)
		in.writeArray(n, n == 51 || n == 55 ? 3 : 0);
	for (int n = 320; n <= 337; n++)
		in.writeArray(n, n);
	in.writeArray(339, 0);  // enemy 5 present although the player holds slot 1
	in.writeArray(340, 1);
	in.writeArray(7, 0);    // enemy 6 disagrees with element 7
	in.writeArray(56, 1);
	testing::internal::CaptureStderr();
	in.readScriptParameters();
	const std::string err = testing::internal::GetCapturedStderr();
	const byte inventory[8] = {0, 1, 0, 0, 0, 1, 1, 1};
	for (int i = 0; i < 8; i++)
		EXPECT_EQ(inventory[i], in._actor[0].inventory[i]) << i;
	EXPECT_EQ(320, in._actorRoom);
	EXPECT_EQ(321, in._actorRoomB);
	EXPECT_EQ(323, in._scriptParam323);
	EXPECT_EQ(328, in._scriptParam328);
	EXPECT_EQ(329, in._enemies[0].timesMet);
	EXPECT_EQ(337, in._enemies[8].timesMet);
	EXPECT_EQ(1, in._enemies[7].isEmpty);
	EXPECT_EQ(0, in._enemies[6].isEmpty);
	EXPECT_EQ(1, in._enemies[5].isEmpty);
	EXPECT_NE(std::string::npos, err.find("Wrong INSANE parameters for EN_VULTM2 (1 0)")) << err;
	EXPECT_NE(std::string::npos, err.find("Wrong INSANE parameters for EN_VULTF2 (0 1)")) << err;
}

TEST(KlermInsane, StatusTextsTakeTheirColourAndFontFromTheirLeadingEscapes) {
	struct Case {
		const char *text;
		int font;
		int colour;
		const char *shown;
	};
	const Case cases[] = {
	    {"^c015Hello", 0, 15, "Hello"},
	    {"^f02^c001Hi", 2, 1, "Hi"},
	    {"ab^c015", 0, 1, "ab^c015"},
	};
	for (const Case &c : cases) {
		int font = 0;
		byte colour = 1;
		EXPECT_STREQ(c.shown, Insane::statusEscapes(c.text, &font, &colour)) << c.text;
		EXPECT_EQ(c.font, font) << c.text;
		EXPECT_EQ(c.colour, colour) << c.text;
	}
}

TEST(KlermInsaneDeathTest, StatusTextsOfAnUnknownEscapeOrLayoutStopTheGame) {
	int font = 0;
	byte colour = 1;
	for (const char *text : {"^x", "^c1"})
		EXPECT_DEATH(Insane::statusEscapes(text, &font, &colour), "invalid escape code in text string") << text;

	InsaneRig r;
	ASSERT_TRUE(r.insane);
	// The movie font the status texts use by default.
	KlermTest::NutFont movieFont;
	movieFont.glyphs.resize(2);
	for (KlermTest::NutGlyph &g : movieFont.glyphs)
		g.picture = KlermTest::Picture(2, 2);
	r.g.t.dir.writeFile("klermfnt.nut", KlermTest::nutFont(movieFont));
	std::vector<byte> frame(320 * 200, 0);
	EXPECT_DEATH(r.insane->smlayer_showStatusMsg(0, frame.data(), 0, 10, 10, 1, 0, 3, "%s", "///text"),
	             "Insane::smlayer_showStatusMsg. Not handled flags: 3");
}

TEST(KlermInsane, TheBikersActsArePlacedTogetherAndFacedOnlyWhenShown) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._actor[0].x = 120;
	in._actor[0].shakeY = 7;
	in._actorRoom = 1;
	in.placeAllActs();
	for (int actor = 0; actor < 2; actor++) {
		for (int act = 0; act < 3; act++) {
			Klerm::Actor *a = r.vm->derefActor(in._actor[actor].acts[act].engineActor, "test");
			EXPECT_EQ(120, a->_position.x) << actor << " " << act;
			EXPECT_EQ(7, a->_position.y) << actor << " " << act;
			EXPECT_EQ(1, a->_roomNum) << actor << " " << act;
		}
	}
	in.smlayer_setActorLayer(0, 0, 10);
	EXPECT_EQ(10, r.vm->derefActor(11, "test")->_drawLayer);

	in.resetPointerState();
	EXPECT_EQ(160, in._actor[0].x);
	EXPECT_EQ(200, in._actor[0].y);
	EXPECT_EQ(-1, in._approachAnim);
	EXPECT_EQ(0, in._actor[0].acts[1].shown);
	// The body act is hidden now: facing it changes nothing.
	in._actor[0].acts[1].frame = 9;
	in.setPlayerWeaponAnim(0, 6);
	EXPECT_EQ(9, in._actor[0].acts[1].frame);
}

TEST(KlermInsaneDeathTest, ActsOfActorsTheGameHasNotStopTheGame) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	r.insane->_actor[1].acts[0].engineActor = 999;
	EXPECT_DEATH(r.insane->smlayer_putActor(1, 0, 0, 0, 1), "Invalid actor 999 in smlayer_putActor");
	r.insane->writeArray(60, 30000);
	EXPECT_DEATH(r.insane->loadSceneSound(60, 0, 1), "Illegal Glob type");
}

TEST(KlermInsane, SoundsRegisteredBeforeAScenesStartStopOnceTheQueueHasWrapped) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in.writeArray(60, 1);
	for (int i = 0; i < 100; i++)
		ASSERT_EQ(1, in.loadSceneSound(60, 0, 1)) << i;
	EXPECT_EQ(1, in._soundQueueWrapped);
	EXPECT_EQ(0, in.loadSceneSound(60, 0, 1));
	// Elements without a resource give none in any phase.
	EXPECT_EQ(0, in.loadSceneSound(61, 0, 2));
	EXPECT_EQ(0, in.loadSceneCostume(61, 1));
}

TEST(KlermInsane, TheMouseButtonsComeFromTheGamesVariables) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	r.vm->_mousePos.x = 33;
	r.vm->_mousePos.y = 44;
	r.vm->VAR(r.vm->VAR_LEFTBTN_HOLD) = 0;
	r.vm->VAR(r.vm->VAR_RIGHTBTN_HOLD) = 1;
	EXPECT_EQ(2, in.readMouseButtons());
	EXPECT_EQ(33, in._pointerX);
	EXPECT_EQ(44, in._pointerY);
	r.vm->VAR(r.vm->VAR_LEFTBTN_HOLD) = 1;
	EXPECT_EQ(3, in.readMouseButtons());
}

// Hands action data to the host as the movie player does: the four leading
// values read, the stream behind them.
void actionData(Insane &in, int par1, int par2, int par3, int par4, const std::vector<int> &values = {}) {
	std::vector<byte> chunk = KlermTest::actionData(par1, par2, par3, par4, values);
	Klerm::MemoryChunk b(chunk.data());
	for (int i = 0; i < 4; i++)
		b.readUint16LE();
	in.handleActionData(nullptr, 0, 0, 0, b, 0, 0, par1, par2, par3, par4);
}

TEST(KlermInsane, TheMineRoadsEdgesHurtTheBikeAndItsCurvesPushIt) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currSceneId = 1;
	// Edges at 70 and 250, outer limits at 20 and 300.
	const std::vector<int> edges = {0, 0, 20, 0, 300, 0, 250, 0, 70};
	struct Case {
		int x, damage;
	};
	for (const Case &c : {Case{250, 0}, Case{70, 0}, Case{160, 0}, Case{251, 1}, Case{69, 1}, Case{301, 5},
	                      Case{19, 5}}) {
		in._actor[0].x = c.x;
		in._actor[0].damage = 0;
		in._actor[0].shakeX = -1;
		in._bumped = 0;
		actionData(in, 5, 13, 0, 0, edges);
		EXPECT_EQ(c.damage, in._actor[0].damage) << c.x;
		EXPECT_EQ(c.damage != 0, in._bumped != 0) << c.x;
		EXPECT_EQ(c.damage ? 1 : -1, in._actor[0].shakeX) << c.x;
	}
	for (const Case &c : {Case{160, 160}, Case{170, 159}, Case{150, 161}, Case{260, 150}}) {
		in._actor[0].x = 160;
		actionData(in, 7, 0, 0, 1, {c.x});
		EXPECT_EQ(c.damage, in._actor[0].x) << "curve " << c.x;
	}

	// While the scene's data is held back, action data changes nothing.
	in._framesHeld = 1;
	in._actor[0].x = 160;
	actionData(in, 7, 0, 0, 1, {260});
	EXPECT_EQ(160, in._actor[0].x);
}

TEST(KlermInsane, TheMineRoadBringsEnemyEightFirstThenNoneTwiceWithinItsMemory) {
	{
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._currSceneId = 1;
		in.resetPointerState();
		// An enemy's approach: the first is the one never met.
		actionData(in, 2, 0, 1, 1, {5});
		EXPECT_EQ(8, in._currEnemy);
		EXPECT_EQ(1, in._approachAnim);
		EXPECT_FALSE(in.isBitSet(5)) << "its approach animation matched";
		actionData(in, 3, 0, 1, 0, {6});
		EXPECT_EQ(-1, in._approachAnim);
		EXPECT_TRUE(in.isBitSet(6));
		// Passed by without its fight again and again, it stays listed once.
		for (int i = 0; i < 20; i++) {
			actionData(in, 2, 0, 1, 1, {5});
			actionData(in, 3, 0, 1, 0, {6});
		}
		EXPECT_EQ(8, in._currEnemy);
		EXPECT_EQ(1, in._metEnemiesListTail);
	}
	{
		// The game has done away with enemy 8: another comes.
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in.writeArray(58, 1);
		in.pickEnemy();
		EXPECT_NE(8, in._currEnemy);
		EXPECT_EQ(1, in._enemies[8].isEmpty);
	}
	{
		// Nine enemies to meet: five in a row are all different.
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._enemies[8].timesMet = 1;
		std::vector<int> chosen;
		for (int i = 0; i < 60; i++) {
			in.pickEnemy();
			chosen.push_back(in._currEnemy);
		}
		for (size_t i = 0; i + 5 <= chosen.size(); i++) {
			std::vector<int> window(chosen.begin() + i, chosen.begin() + i + 5);
			std::sort(window.begin(), window.end());
			EXPECT_EQ(window.end(), std::adjacent_find(window.begin(), window.end())) << "from choice " << i;
		}
	}
	{
		// Four left: the list forgets each at once.
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._enemies[8].timesMet = 1;
		for (int n : {0, 1, 2, 3, 4})
			in._enemies[n].isEmpty = 1;
		for (int i = 0; i < 20; i++) {
			in.pickEnemy();
			EXPECT_GE(in._currEnemy, 5);
			EXPECT_EQ(0, in._metEnemiesListTail);
		}
	}
}

TEST(KlermInsaneDeathTest, FewerThanFourEnemiesLeftStopTheGame) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	r.insane->_enemies[8].timesMet = 1;
	for (int n = 0; n < 6; n++)
		r.insane->_enemies[n].isEmpty = 1;
	EXPECT_DEATH(r.insane->pickEnemy(), "Assertion failed en >= 0");
}

TEST(KlermInsane, SwingsLandWithinTheWeaponsReachAndARecoilingTargetBlocks) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currEnemy = 0;
	struct Case {
		int gap;
		bool recoiling, blockable;
		int32 result;
		int damage;
	};
	// The player's mace (weapon 2) reaches from 80 to 130 and does 25.
	const Case cases[] = {{130, false, true, 1, 25}, {131, false, true, 0, 0}, {80, false, true, 1, 25},
	                      {79, false, true, 0, 0},   {100, true, true, 1000, 0}, {100, true, false, 1, 25}};
	for (const Case &c : cases) {
		in._actor[0].x = 100;
		in._actor[0].weapon = 2;
		in._actor[1].x = 100 + c.gap;
		in._actor[1].recoiling = c.recoiling;
		in._actor[1].damage = 0;
		EXPECT_EQ(c.result, in.playerHitsEnemy(true, c.blockable)) << c.gap << " " << c.recoiling;
		EXPECT_EQ(c.damage, in._actor[1].damage) << c.gap << " " << c.recoiling;
		EXPECT_EQ(c.damage ? 52 : 1, in._actor[1].acts[3].state) << "the pain shows in the head";
		in._actor[1].acts[3].state = 1;
	}
	// The enemy's swing at the player uses the enemy's weapon.
	in._actor[1].weapon = 1;
	in._actor[1].x = 100 + 125;
	in._actor[0].damage = 0;
	EXPECT_EQ(1, in.enemyHitsPlayer(true, true));
	EXPECT_EQ(300, in._actor[0].damage);
	EXPECT_EQ(0, in.enemyHitsPlayer(false, false) - 1) << "a test without effect";
	EXPECT_EQ(300, in._actor[0].damage);
}

TEST(KlermInsane, FightBikesSlowDownUprightAndTheEnemyIsHurtAtTheRightEdge) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	Insane::InsaneActor &e = in._actor[1];
	e.behaviour = 8;
	e.tilt = 0;
	e.speed = 8;
	e.x = 250;
	in._actor[0].x = 0;
	std::vector<int32> speeds;
	for (int i = 0; i < 11; i++) {
		in.fightMotion(1);
		speeds.push_back(e.speed);
	}
	EXPECT_EQ((std::vector<int32>{7, 6, 5, 4, 3, 2, 1, 0, -1, 0, -1}), speeds);

	e.tilt = 1;
	e.speed = 8;
	e.x = 320;
	e.damage = 0;
	for (int i = 0; i < 3; i++) {
		in.fightMotion(1);
		EXPECT_EQ(320, e.x);
		EXPECT_EQ(2 * (i + 1), e.damage);
	}
}

// Only the enemy's own defeat lets it come closer than 90 pixels: a beaten
// player is still kept at that distance.
TEST(KlermInsane, TheEnemyKeepsItsDistanceFromABeatenPlayer) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	Insane::InsaneActor &e = in._actor[1];
	e.behaviour = 8;
	e.tilt = 0;
	e.speed = 0;
	e.x = 100;
	in._actor[0].x = 60;
	in._actor[0].defunct = 1;
	in.fightMotion(1);
	EXPECT_EQ(150, e.x);
}

TEST(KlermInsane, ThePlayersPointerSteersAndItsLeanMovesTheBikeOnTheRoad) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	struct Steer {
		int mouseX, steer;
	};
	for (const Steer &c : {Steer{319, 159}, Steer{320, 160}, Steer{500, 160}, Steer{160, 0}, Steer{0, -160}}) {
		r.vm->_mousePos.x = (int16)c.mouseX;
		in.readPlayerInput();
		EXPECT_EQ(c.steer, in._actor[0].steer) << c.mouseX;
	}

	in._currSceneId = 1;
	struct Lean {
		int steer, tilt;
	};
	for (const Lean &c : {Lean{154, 7}, Lean{153, 6}, Lean{-154, -7}, Lean{21, 0}, Lean{160, 7}}) {
		in.resetPointerState();
		in._actor[0].steer = c.steer;
		in.updatePlayer(false);
		EXPECT_EQ(c.tilt, in._actor[0].tilt) << c.steer;
	}

	// A lean of -3 rides 4 pixels to the left each frame.
	in._actor[0].tilt = -3;
	in._actor[0].x = 160;
	r.vm->_mousePos.x = 160;
	in.roadMotion(true);
	EXPECT_EQ(156, in._actor[0].x);
}

TEST(KlermInsane, TheDetourToTheFishIsTakenThreeTimesAtMost) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currSceneId = 4;
	in.writeArray(4, 1);
	r.vm->VAR(r.vm->VAR_LEFTBTN_HOLD) = 1;
	for (int i = 0; i < 5; i++) {
		in.resetPointerState();
		in._sceneSwitchQueued = 0;
		in._exitAvailable = 1;
		in._offeredBranch = 3 + i;
		in.updatePlayer(true);
		EXPECT_EQ(1, in._sceneSwitchQueued) << i;
		EXPECT_EQ(8, in._nextSceneId) << i;
		EXPECT_EQ(3 + i, in._fluSlot) << i;
		EXPECT_EQ(std::min(i + 1, 3), in._fishFearCount) << i;
	}
}

TEST(KlermInsane, EnemyEightLeavesThePlayerNeitherSwingNorWeaponSwitch) {
	for (int enemy : {0, 8}) {
		for (bool attack : {true, false}) {
			InsaneRig r;
			ASSERT_TRUE(r.insane);
			Insane &in = *r.insane;
			in._currSceneId = 3;
			in._currEnemy = enemy;
			in._actor[0].acts[2].state = 1;
			r.vm->VAR(r.vm->VAR_LEFTBTN_HOLD) = attack;
			r.vm->VAR(r.vm->VAR_RIGHTBTN_HOLD) = !attack;
			in.updatePlayer(true);
			if (attack) {
				// The bare fists' swing has begun against any other enemy.
				EXPECT_EQ(enemy == 8 ? 1 : 3, in._actor[0].acts[2].state) << enemy;
			} else {
				// The next weapon the player owns is the chain (4).
				EXPECT_EQ(enemy == 8 ? 6 : 4, in._actor[0].weapon) << enemy;
			}
		}
	}
}

TEST(KlermInsane, EnemiesDecideTheirMoodAtTheirLeadAndTheKillKeyWorksOnceAFight) {
	struct Mood {
		int enemy, lead;
		bool redrawn;  // -1 kept, else drawn anew
		bool certain;
	};
	for (const Mood &c : {Mood{0, 29, false, false}, Mood{0, 30, true, false}, Mood{3, 29, true, true}}) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._currEnemy = c.enemy;
		in._actor[1].propFlag = 0;
		in._actor[1].defunct = 1;  // no taunts
		in._actor[1].damage = c.lead;
		in._enemyVars[c.enemy][0] = 7;
		in._enemyVars[c.enemy][1] = 1;
		in._enemyVars[c.enemy][2] = 0;
		in.runBehaviour(c.enemy, 1, 0, 5);
		const int32 mood = in._enemyVars[c.enemy][0];
		if (!c.redrawn)
			EXPECT_EQ(7, mood) << c.enemy << " " << c.lead;
		else if (c.certain)
			EXPECT_EQ(1, mood) << c.enemy << " " << c.lead;
		else
			EXPECT_TRUE(mood == 0 || mood == 1) << c.enemy << " " << c.lead;
	}

	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currEnemy = 0;
	in._actor[1].maxDamage = 160;
	in.runEnemySetup(0);
	r.vm->_keyDownTable[86] = 1;
	in.runBehaviour(0, 1, 0, 5);
	EXPECT_EQ(170, in._actor[1].damage);
	in._actor[1].damage = 0;
	in.runBehaviour(0, 1, 0, 5);
	EXPECT_EQ(0, in._actor[1].damage) << "once a fight";
	in.runEnemySetup(0);
	in.runBehaviour(0, 1, 0, 5);
	EXPECT_EQ(170, in._actor[1].damage) << "the next fight";

	// Enemy 6 gives its item up instead.
	in._currEnemy = 6;
	in.runEnemySetup(6);
	in._actor[1].damage = 0;
	in.runBehaviour(6, 1, 0, 5);
	EXPECT_EQ(97, in._actor[0].acts[2].state);
	EXPECT_EQ(97, in._actor[1].acts[2].state);
	EXPECT_EQ(0, in._actor[0].acts[0].shown);
	EXPECT_EQ(0, in._actor[1].damage);
}

TEST(KlermInsane, EnemySevenKeepsAwayForSixHundredFramesThenClosesIn) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currEnemy = 7;
	in.runEnemySetup(7);
	in._actor[0].x = 0;
	in._actor[0].weapon = 6;
	in._actor[1].x = 300;
	in._actor[1].weapon = 7;
	for (int i = 0; i < 600; i++) {
		in.runBehaviour(7, 1, 0, 5);
		ASSERT_EQ(0, in._actor[1].steer) << i;
	}
	in.runBehaviour(7, 1, 0, 5);
	EXPECT_EQ(-101, in._actor[1].steer);
}

TEST(KlermInsane, AnExchangeSpeaksItsLinesInTurnAndGivesThePlayerBack) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currSceneId = 26;
	in._playerInputOn = 0;
	// Prop scene 2: the enemy, the player, the enemy again, without sound.
	EXPECT_TRUE(in.loadPropSceneSounds(Insane::propSceneStart(2)));
	in.prepareScenePropScene(2, 0, 1);
	EXPECT_EQ(1, in._actor[1].propFlag);
	EXPECT_EQ(117, in._actor[1].acts[3].state);
	std::vector<int> speakers;
	std::vector<byte> frame(320 * 200);
	for (int n = 0; n < 400 && in._scenePropIndex; n++) {
		for (int a = 0; a < 2; a++) {
			if (in._actor[a].propActive && (speakers.empty() || speakers.back() != a))
				speakers.push_back(a);
			in.updateHeadAct(a);
		}
		in.postFrame(frame.data(), 0, 0, 0, n, 1000);
	}
	EXPECT_EQ((std::vector<int>{1, 0, 1}), speakers);
	EXPECT_EQ(0, in._scenePropIndex);
	EXPECT_EQ(1, in._playerInputOn);
	EXPECT_EQ(0, in._actor[1].propFlag);
	for (int n = 0; n < 5; n++) {
		in.updateHeadAct(1);
		in.postFrame(frame.data(), 0, 0, 0, n, 1000);
	}
	EXPECT_EQ(1, in._actor[1].acts[3].state) << "the head at rest";
}

TEST(KlermInsane, OnlyTheFightStartedAloneEndsAtItsLiftMovie) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._fightOnlyMode = 1;  // left by an earlier fight
	in.writeArray(0, 7);    // a mode that plays nothing
	in.runScene(kGameArray);
	EXPECT_EQ(0, in._fightOnlyMode);
	in._currSceneId = 12;
	std::vector<byte> frame(320 * 200);
	in.postFrame(frame.data(), 0, 0, 0, 5, 5);
	EXPECT_EQ(1, in._sceneSwitchQueued) << "back to the road";
	EXPECT_EQ(1, in._nextSceneId);
}

TEST(KlermInsane, TheGogglesRoadCountsItsFramesToTenAndOffersItsExitFromActionData) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currSceneId = 17;
	// The movie font of the instrument numbers the road prints.
	KlermTest::NutFont techFont;
	techFont.glyphs.resize(2);
	for (KlermTest::NutGlyph &g : techFont.glyphs)
		g.picture = KlermTest::Picture(2, 2);
	r.g.t.dir.writeFile("techfnt.nut", KlermTest::nutFont(techFont));
	std::vector<byte> frame(320 * 200);
	std::vector<int32> counts;
	for (int n = 0; n < 12; n++) {
		in.postFrame(frame.data(), 0, 0, 0, n, 1000);
		counts.push_back(in._noticeCounter);
	}
	EXPECT_EQ((std::vector<int32>{1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2}), counts);
	EXPECT_EQ(11, in._roadResumeFrameB);

	// The exit sign of the goggles' road: the exit is offered until the
	// frame's procedure has run.
	actionData(in, 6, 10, 0, 0);
	EXPECT_EQ(1, in._sceneExitAvailable);
	EXPECT_EQ(1, in._hudTextSuppress);
	actionData(in, 6, 38, 0, 9);
	EXPECT_EQ(9, in._offeredBranch);
	EXPECT_EQ(1, in._exitAvailable);
	in.postFrame(frame.data(), 0, 0, 0, 12, 1000);
	EXPECT_EQ(0, in._sceneExitAvailable);
	EXPECT_EQ(0, in._exitAvailable);
	EXPECT_EQ(0, in._hudTextSuppress);
}

TEST(KlermInsane, AnEnemysDefeatMovieLeadsToItsWeaponOrBackToTheRoad) {
	struct Case {
		int owned;  // the player already has the enemy's weapon
		int next;
		bool road;
	};
	for (const Case &c : {Case{0, 12, false}, Case{1, 1, true}}) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._currSceneId = 11;
		in._currEnemy = 0;
		in._roadResumeFrame = 400;
		in._actor[0].inventory[2] = (byte)c.owned;
		in._actor[0].damage = 30;
		std::vector<byte> frame(320 * 200);
		in.postFrame(frame.data(), 0, 0, 0, 3, 5);
		EXPECT_EQ(0, in._sceneSwitchQueued) << "not before the end";
		in.postFrame(frame.data(), 0, 0, 0, 5, 5);
		EXPECT_EQ(1, in._sceneSwitchQueued);
		EXPECT_EQ(c.next, in._nextSceneId);
		EXPECT_EQ(1, in._actor[0].inventory[2]);
		EXPECT_EQ(0, in._actor[0].damage);
		EXPECT_EQ(c.road, in._fluActive != 0);
		if (c.road) {
			EXPECT_EQ(420, in._curFrame) << "the road's next whole second";
		}
	}
}

TEST(KlermInsane, TheApproachingEnemysOwnChunkOffersNoItem) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currSceneId = 1;
	in.writeArray(8, 1);  // an item to use
	std::vector<byte> frame(320 * 200);
	auto approach = [&](int par4) {
		std::vector<byte> chunk = KlermTest::actionData(2, 0, 1, par4, {5});
		Klerm::MemoryChunk b(chunk.data());
		for (int i = 0; i < 4; i++)
			b.readUint16LE();
		in._itemUseAvailable = 0;
		in.handleActionData(frame.data(), 0, 0, 0, b, 0, 0, 2, 0, 1, par4);
	};
	in._approachAnim = 6;
	approach(6);
	EXPECT_FALSE(in.isBitSet(5));
	EXPECT_EQ(0, in._itemUseAvailable) << "the chunk ends at the enemy's approach";
	approach(7);
	EXPECT_TRUE(in.isBitSet(5));
	EXPECT_EQ(1, in._itemUseAvailable);
}

TEST(KlermInsane, EnemyFiveTauntsOnlyWhileNotSpeaking) {
	for (int speaking : {1, 0}) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._currEnemy = 5;
		in.runEnemySetup(5);
		in._actor[0].x = 40;
		in._actor[1].x = 300;
		int used = 0;
		for (int i = 0; i < 400; i++) {
			in._actor[1].propActive = speaking;
			in._actor[1].propFlag = 0;
			in.runBehaviour(5, 1, 0, 5);
		}
		for (int n = 12; n <= 17; n++)
			used += in._tauntUsed[n];
		if (speaking)
			EXPECT_EQ(0, used);
		else
			EXPECT_GT(used, 0);
	}
}

TEST(KlermInsane, EnemySixHeldForTalkStillStrikesAtThePlayersDefaultWeapon) {
	struct Case {
		int playerWeapon, propIndex, propStep, buttons;
	};
	for (const Case &c : {Case{1, 0, 1, 1}, Case{6, 0, 1, 0}, Case{6, 50, 3, 1}, Case{6, 50, 2, 0}}) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._currEnemy = 6;
		in.runEnemySetup(6);
		in._actor[1].propFlag = 1;
		in._actor[0].weapon = c.playerWeapon;
		in._actor[0].x = 100;
		in._actor[1].x = 250;
		in._scenePropIndex = c.propIndex;
		in._scenePropStep = c.propStep;
		EXPECT_EQ(c.buttons, in.runBehaviour(6, 1, 0, 5)) << c.playerWeapon << " " << c.propIndex << " " << c.propStep;
	}
}

TEST(KlermInsane, EnemySixKeepsOutOfReachUntilHitThenOpensOnceAndStrikes) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currEnemy = 6;
	in.runEnemySetup(6);
	Klerm::Insane::InsaneActor &me = in._actor[1], &player = in._actor[0];
	player.weapon = 6;  // reaches 104
	me.x = 250;
	struct Case {
		int playerX, steer;
	};
	for (const Case &c : {Case{145, 0}, Case{146, 101}, Case{200, 101}}) {
		player.x = c.playerX;
		me.steer = 7;
		EXPECT_EQ(0, in.runBehaviour(6, 1, 0, 5)) << c.playerX;
		EXPECT_EQ(c.steer, me.steer) << c.playerX;
	}
	EXPECT_EQ(0, me.damage);

	me.damage = 1;
	EXPECT_EQ(0, in.runBehaviour(6, 1, 0, 5)) << "the opening line first";
	EXPECT_EQ(10, me.damage);
	int lines = 0;
	for (int n = 19; n <= 22; n++)
		lines += in._tauntUsed[n];
	EXPECT_EQ(1, lines);
	for (int i = 0; i < 3; i++) {
		me.propActive = 0;
		me.damage = 40;
		EXPECT_EQ(1, in.runBehaviour(6, 1, 0, 5)) << i;
		EXPECT_EQ(10, me.damage) << "held at 10";
	}
	lines = 0;
	for (int n = 19; n <= 24; n++)
		lines += in._tauntUsed[n];
	EXPECT_EQ(1, lines) << "one opening, no taunts once opened";
}

TEST(KlermInsane, TheItemStateOfThePlayersArmIsNoneOfTheEnemys) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	for (int actor : {0, 1}) {
		Klerm::Insane::InsaneActor &a = in._actor[actor];
		a.acts[2].state = 104;
		a.attacking = 1;
		a.weaponClass = 2;
		in.updateWeaponAct(actor, 0);
		if (actor) {
			EXPECT_EQ(104, a.acts[2].state);
			EXPECT_EQ(1, a.attacking);
			EXPECT_EQ(2, a.weaponClass);
		} else {
			EXPECT_EQ(105, a.acts[2].state);
			EXPECT_EQ(0, a.attacking);
			EXPECT_EQ(1, a.weaponClass);
		}
	}
}

// Arm state 62 is the player's rest after weapon 4's swing; an enemy's arm in
// it is only placed, so it keeps the drawing layer it had.
TEST(KlermInsane, TheRestAfterTheFourthWeaponsSwingIsThePlayersOnly) {
	struct Case {
		int actor;
		int layer;  // the arm's drawing layer after the frame
	};
	for (const Case &c : {Case{0, 5}, Case{1, 25}}) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		Klerm::Insane::InsaneActor &a = in._actor[c.actor];
		in.smlayer_setActorLayer(c.actor, 2, 25);
		a.acts[2].state = 62;
		in.updateWeaponAct(c.actor, 0);
		EXPECT_EQ(62, a.acts[2].state) << "actor " << c.actor;
		EXPECT_EQ(c.layer, r.vm->derefActor(a.acts[2].engineActor, "test")->_drawLayer) << "actor " << c.actor;
	}
}

// An enemy still without a weapon (the first frame of its fight) takes one,
// but its buttons are read all the same: an attack latch left over from an
// earlier frame is released by the attack button being up.
TEST(KlermInsane, AnEnemyTakingItsFirstWeaponStillReleasesItsAttackLatch) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currEnemy = 0;
	Klerm::Insane::InsaneActor &e = in._actor[1];
	e.weapon = -1;
	memset(e.inventory, 0, sizeof(e.inventory));
	e.inventory[2] = 1;
	in._attackLatch[1] = 1;
	in.handleButtons(1, 2);
	EXPECT_EQ(2, e.weapon) << "the weapon it owns";
	EXPECT_EQ(0, in._attackLatch[1]);
}

// Enemy 7's idle arm (states 98 and 99) sets its pose while its last tilt is
// not 0, and then clears the last tilt: set on every frame, the animation would
// start again each frame and never play.
TEST(KlermInsane, EnemySevensIdleArmSetsItsPoseOnceSoItsAnimationPlays) {
	for (byte state : {98, 99}) {
		SCOPED_TRACE(state);
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._currEnemy = 7;
		in._jolted = state == 99;  // no change of state
		Klerm::Insane::InsaneAct &arm = in._actor[1].acts[2];
		arm.shown = 1;
		arm.state = state;
		arm.lastTilt = 1;
		arm.frame = 2;
		in.updateWeaponAct(1, 0);
		EXPECT_EQ(state, arm.state);
		EXPECT_EQ(0, arm.frame) << "the pose is set";
		EXPECT_EQ(0, arm.lastTilt);
		arm.frame = 2;
		in.updateWeaponAct(1, 0);
		EXPECT_EQ(state, arm.state);
		EXPECT_EQ(2, arm.frame) << "the animation plays on";
	}
}

// Each "r(n) = k" line of an enemy's taunts is a draw of its own, while a line
// that lists several outcomes of one r(n) draws once: the number of draws a
// frame of taunting takes decides which lines can play together.
TEST(KlermInsane, TauntLinesDrawOnceEachUnlessTheyShareADraw) {
	struct Case {
		int enemy;
		byte head;
		int attacking;
		int playerX;  // the enemy stands at 200; the player's weapon reaches 104
		int draws;
	};
	const Case cases[] = {
	    {0, 54, 0, 100, 2}, {0, 1, 0, 100, 1}, {1, 54, 0, 100, 2}, {1, 1, 0, 100, 1}, {2, 54, 0, 100, 1},
	    {2, 1, 1, 100, 1},  {3, 1, 0, 100, 1}, {4, 54, 0, 100, 2}, {4, 1, 1, 100, 2}, {4, 1, 0, 150, 2},
	    {4, 1, 0, 40, 2},   {5, 54, 0, 40, 2}, {5, 1, 0, 40, 2},   {5, 1, 1, 40, 3},  {6, 1, 0, 40, 2},
	};
	for (const Case &c : cases) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		in._currEnemy = c.enemy;
		in.runEnemySetup(c.enemy);
		// Lines used up: only the lines that may repeat can still start.
		memset(in._tauntUsed, 1, sizeof(in._tauntUsed));
		Klerm::Insane::InsaneActor &me = in._actor[1], &player = in._actor[0];
		me.x = 200;
		me.damage = 0;
		me.weapon = 6;
		me.acts[3].state = c.head;
		me.attacking = (byte)c.attacking;
		player.x = c.playerX;
		player.weapon = 6;
		Common::RandomSource expected = r.vm->_randomSource;
		in.runBehaviour(c.enemy, 1, 0, 5);
		for (int i = 0; i < c.draws; i++)
			expected.getRandomNumber(9);
		EXPECT_EQ(expected.getRandomNumber(0xFFFFFFFE), r.vm->_randomSource.getRandomNumber(0xFFFFFFFE))
		    << "enemy " << c.enemy << " head " << (int)c.head << " attacking " << c.attacking << " player at "
		    << c.playerX;
	}
}

// The frame enemy 6 opens with its line ends its behaviour there: neither
// the fight's bounds nor the kill key act on it.
TEST(KlermInsane, EnemySixsOpeningFrameDoesNothingMore) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	in._currEnemy = 6;
	in.runEnemySetup(6);
	Klerm::Insane::InsaneActor &me = in._actor[1], &player = in._actor[0];
	player.weapon = 6;
	player.x = 100;
	me.x = 300;  // beyond 280: the bounds would steer it back
	me.steer = 0;
	me.damage = 1;
	r.vm->_keyDownTable[86] = 1;
	in.runBehaviour(6, 1, 0, 5);
	EXPECT_EQ(1, in._enemyVars[6][1]) << "opened";
	EXPECT_EQ(0, me.steer);
	EXPECT_EQ(0, in._killKeyUsed);
	EXPECT_NE(97, me.acts[2].state);
}

// Against enemy 7 the player's swings of weapons 2 and 4 start its line at
// the moment they would strike, near or far; only weapon 6's swing and the
// one of weapon 0 wait for the enemy to be within reach.
TEST(KlermInsane, SwingsAtEnemySevenStartItsLineWithoutAReachTestOnlyWhereStated) {
	struct Case {
		int weapon;
		byte state;
		int frame;
		bool line;
	};
	for (const Case &c : {Case{2, 20, 1, true}, Case{4, 28, 3, true}, Case{0, 12, 1, false}, Case{6, 3, 2, false}}) {
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		ASSERT_TRUE(in.loadPropSceneSounds(Insane::propSceneStart(1)));
		in._currEnemy = 7;
		Klerm::Insane::InsaneActor &player = in._actor[0], &enemy = in._actor[1];
		player.x = 60;
		player.weapon = c.weapon;
		enemy.x = 310;  // beyond every weapon's reach
		enemy.weapon = 7;
		player.acts[2].state = c.state;
		player.acts[2].frame = c.frame;
		in.updateWeaponAct(0, 0);
		EXPECT_EQ(c.line ? Insane::propSceneStart(1) : 0, in._scenePropIndex) << "state " << (int)c.state;
	}
}

// A sequence started by the script's kernel function 6: array 233 holds its
// mode and parameters and, once the script goes on, its outcome.
struct SequenceGame {
	StackGame g{"ft", 7};
	std::vector<int> scenes;  // the scenes the sequence went through, in order
	std::vector<byte> paletteSeen;  // colour 77's red on the screen, wait by wait
	std::vector<int> framesSeen;    // the movie's frame, wait by wait
	std::vector<std::pair<int, byte>> iconSeen;  // the scene and the pixel at (6, 161), wait by wait
	bool holdKillKey = false;
	// The PC demo, whose sequences use game array 232.
	bool pcDemo = false;
	int array() const { return pcDemo ? 232 : kGameArray; }

	// Files written over the game's own before it starts (movies, the
	// auxiliary files).
	std::vector<std::pair<std::string, std::vector<byte>>> files;
	// Run at every wait of the sequence with its scene; the game quits once
	// until holds.
	std::function<void(int scene)> during;
	std::function<bool()> until;

	GameDriver::Result run(int mode, const std::vector<std::pair<int, int>> &elements) {
		StackAssembler boot;
		boot.setVar(kVarCutsceneExitKey, kEscape);
		boot.dimArray(KlermTest::kDimInt, array(), 400);
		boot.arrayWrite(array(), 0, mode);
		for (const std::pair<int, int> &e : elements)
			boot.arrayWrite(array(), e.first, e.second);
		boot.list({6, 1}).call(kOpKernelSet).setVar(kSequenceDone, 1).stopObjectCode();
		writeStackGame(g.t.dir, g.stem, g.game(boot));
		for (const auto &f : files)
			g.t.dir.writeFile(f.first, f.second);
		g.e = static_cast<Klerm::KlermEngine_v6 *>(g.t.start());
		if (!g.e)
			return GameDriver::Result();
		if (pcDemo) {
			g.e->_game.features |= Klerm::GF_DEMO;
			g.e->_game.platform = Common::kPlatformPC;
		}
		g.t.driver.setQuitAction([this] { g.e->quitGame(); });
		g.t.driver.setEveryWait([this] {
			Klerm::KlermEngine_v7 *vm = static_cast<Klerm::KlermEngine_v7 *>(g.e);
			if (!vm->_insane || !vm->_insane->_sequenceRunning)
				return;
			if (holdKillKey)
				vm->_keyDownTable[kKillKey] = 1;
			const int scene = vm->_insane->_currSceneId;
			if (scenes.empty() || scenes.back() != scene)
				scenes.push_back(scene);
			paletteSeen.push_back(g.t.system.palette()[4 * 77]);
			framesSeen.push_back(vm->_smushPlayer->frame());
			iconSeen.push_back({scene, g.t.system.screenPixel(6, 161)});
			if (during)
				during(scene);
		});
		return g.t.driver.play({g.t.driver.when(
		                           [this] { return g.var(kSequenceDone) == 1 || (until && until()); },
		                           [this] { g.e->quitGame(); })},
		                       60000);
	}
	int32 element(int n) { return g.e->readArray(array(), 0, n); }

	static const byte kOpKernelSet = 0xC9;
	static const int kSequenceDone = 200;
	static const int kKillKey = 86;
	// The games' scripts make Escape the skip key.
	static const int kVarCutsceneExitKey = 62;
	static const int kEscape = 27;
};

// The icons font: each weapon's icon (11 + weapon) a 4 x 4 block of colour
// 71 + weapon.
std::vector<byte> weaponIcons() {
	KlermTest::NutFont font;
	font.glyphs.resize(24);
	for (size_t i = 0; i < font.glyphs.size(); i++) {
		font.glyphs[i].picture = KlermTest::Picture(4, 4);
		for (byte &p : font.glyphs[i].picture.pixels)
			p = (byte)(i >= 11 && i <= 18 ? 71 + (i - 11) : 0);
	}
	return KlermTest::nutFont(font);
}

KlermTest::Movie emptyMovie(int frames) {
	KlermTest::Movie movie;
	movie.frames.resize(frames);
	return movie;
}

// Frames of one colour (3) that fill the screen.
KlermTest::Movie flatMovie(int frames) {
	KlermTest::Picture flat(320, 200);
	for (byte &p : flat.pixels)
		p = 3;
	KlermTest::Movie movie;
	movie.frames.assign(frames, {KlermTest::codec1Object(flat)});
	return movie;
}

// The mine fight's movie: a flash of the second road palette at frame 5,
// the first again at frame 8, the bikes jolted at frame 10; the movies of
// enemy 0's defeat and of its mace.
void writeFightMovies(SequenceGame &s) {
	KlermTest::Movie fight = flatMovie(40);
	fight.frames[5].push_back(KlermTest::actionData(6, 9, 0, 0, {0, 3}));
	fight.frames[8].push_back(KlermTest::actionData(6, 9, 0, 0, {2, 3}));
	fight.frames[10].push_back(KlermTest::actionData(6, 25, 0, 0));
	s.files = {{"minefite.san", KlermTest::movieFile(fight)},
	           {"wr2_rott.san", KlermTest::movieFile(flatMovie(6))},
	           {"liftmace.san", KlermTest::movieFile(flatMovie(6))},
	           {"roadrash.rip", std::vector<byte>(768, 10)},
	           {"roadrsh3.rip", std::vector<byte>(768, 200)},
	           {"icons.nut", weaponIcons()}};
}

TEST(KlermInsaneSequence, TheKillKeyBeatsTheMineFightsEnemyWhoseMaceIsThenTaken) {
	SequenceGame s;
	writeFightMovies(s);
	s.holdKillKey = true;
	GameDriver::Result r = s.run(4, {{1, 77}, {52, 0}, {329, 2}});
	ASSERT_TRUE(r.ok()) << r.failure << s.g.t.lastError();
	Klerm::KlermEngine_v7 *vm = static_cast<Klerm::KlermEngine_v7 *>(s.g.e);

	// The enemy rides in (13), is fought (3) and beaten, its defeat movie
	// plays (11) and the mace is taken (12); the fight alone ends there.
	EXPECT_EQ((std::vector<int>{13, 3, 11, 12}), s.scenes);
	EXPECT_EQ(1, s.g.var(SequenceGame::kSequenceDone));
	EXPECT_FALSE(vm->_insane->_sequenceRunning);
	EXPECT_EQ(1, s.element(52)) << "the mace";
	EXPECT_EQ(3, s.element(329)) << "enemy 0 met once more";
	EXPECT_EQ(77, s.element(1)) << "the fight alone gives no outcome";
	EXPECT_EQ(1, vm->_insane->_actor[1].defunct);
	EXPECT_EQ(160 + 10, vm->_insane->_actor[1].damage);

	// The fight shows the player's weapon, the bare fists (icon 6 + 11).
	bool iconShown = false;
	for (const auto &seen : s.iconSeen) {
		if (seen.first == 3 || seen.first == 13)
			iconShown = iconShown || seen.second == 77;
		else
			EXPECT_NE(77, seen.second) << "scene " << seen.first;
	}
	EXPECT_TRUE(iconShown);

	// The action data's palettes reached the screen: the flash, then the
	// road's own again.
	const std::vector<byte> &seen = s.paletteSeen;
	const auto flash = std::find(seen.begin(), seen.end(), 200);
	ASSERT_NE(seen.end(), flash);
	EXPECT_NE(seen.end(), std::find(flash, seen.end(), 10));
}

// The movie's frame index: where each FRME chunk starts in the file.
std::vector<byte> indexOf(const std::vector<byte> &movie) {
	std::vector<uint32> offsets;
	for (uint32 pos = 8; pos + 8 <= movie.size();) {
		const uint32 size = (uint32)movie[pos + 4] << 24 | movie[pos + 5] << 16 | movie[pos + 6] << 8 | movie[pos + 7];
		if (!memcmp(&movie[pos], "FRME", 4))
			offsets.push_back(pos);
		pos += 8 + size + (size & 1);
	}
	return KlermTest::frameIndex(1, false, offsets);
}

TEST(KlermInsaneSequence, RoadsEndWithTheOutcomesTheGameGaveForThem) {
	// The vista road entered at its second part, frame 60 of its index; it
	// ends with element 4 clear, so the outcome is element 323's code.
	{
		SequenceGame s;
		const std::vector<byte> vista = KlermTest::movieFile(emptyMovie(70));
		s.files = {{"tovista2.san", vista}, {"tovista2.flu", indexOf(vista)}};
		GameDriver::Result r = s.run(2, {{2, 555}, {322, 1}, {326, 555}, {323, 4242}, {4, 0}});
		ASSERT_TRUE(r.ok()) << r.failure << s.g.t.lastError();
		EXPECT_EQ((std::vector<int>{5}), s.scenes);
		EXPECT_EQ(4242, s.element(1));
		EXPECT_GE(s.framesSeen.front(), 60) << "the index's frame 60 first";
		EXPECT_LE(s.framesSeen.front(), 61);
	}
	// The mine road: its action data brings enemy 8, never met, and asks
	// for the fight; it rides in and ends the sequence with element 328's
	// code.
	{
		SequenceGame s;
		KlermTest::Movie road = emptyMovie(10);
		road.frames[3].push_back(KlermTest::actionData(2, 0, 1, 1, {5}));
		road.frames[4].push_back(KlermTest::actionData(6, 11, 0, 0));
		const std::vector<byte> fight = KlermTest::movieFile(emptyMovie(40));
		s.files = {{"minedriv.san", KlermTest::movieFile(road)},
		           {"minefite.san", fight},
		           {"minefite.flu", indexOf(fight)}};
		GameDriver::Result r = s.run(1, {{328, 3131}, {337, 0}});
		ASSERT_TRUE(r.ok()) << r.failure << s.g.t.lastError();
		Klerm::KlermEngine_v7 *vm = static_cast<Klerm::KlermEngine_v7 *>(s.g.e);
		// The fight proper begins in the frame that ends it.
		EXPECT_EQ((std::vector<int>{1, 13}), s.scenes);
		EXPECT_EQ(3, vm->_insane->_currSceneId);
		EXPECT_EQ(8, vm->_insane->_currEnemy);
		EXPECT_EQ(3131, s.element(1));
		EXPECT_EQ(1, s.element(337)) << "enemy 8 met once";
	}
}

TEST(KlermInsaneSequence, ThePcDemosFightLeavesItsGameArrayAsItWas) {
	SequenceGame s;
	s.pcDemo = true;
	writeFightMovies(s);
	s.holdKillKey = true;
	GameDriver::Result r = s.run(4, {{1, 77}, {52, 0}, {329, 2}});
	ASSERT_TRUE(r.ok()) << r.failure << s.g.t.lastError();
	// The same fight, the mace taken (the demo's player has none); nothing
	// is written back.
	EXPECT_EQ((std::vector<int>{13, 3, 11, 12}), s.scenes);
	EXPECT_EQ(1, s.g.var(SequenceGame::kSequenceDone));
	EXPECT_EQ(0, s.element(52));
	EXPECT_EQ(2, s.element(329));
	EXPECT_EQ(77, s.element(1));
	// The demo's palettes are its movies' own.
	EXPECT_EQ(s.paletteSeen.end(), std::find(s.paletteSeen.begin(), s.paletteSeen.end(), 200));
}

TEST(KlermInsaneSequence, TheSkipKeyLeavesTheMineFightForTheRoad) {
	SequenceGame s;
	s.files = {{"minefite.san", KlermTest::movieFile(flatMovie(40))},
	           {"minedriv.san", KlermTest::movieFile(flatMovie(10))}};
	bool pressed = false;
	s.during = [&s, &pressed](int scene) {
		if (scene == 13 && !pressed) {
			s.g.t.driver.key(Common::KEYCODE_ESCAPE, SequenceGame::kEscape);
			pressed = true;
		}
	};
	s.until = [&s] { return std::find(s.scenes.begin(), s.scenes.end(), 1) != s.scenes.end(); };
	testing::internal::CaptureStderr();
	GameDriver::Result r = s.run(4, {});
	const std::string err = testing::internal::GetCapturedStderr();
	ASSERT_TRUE(r.ok()) << r.failure << s.g.t.lastError();
	EXPECT_EQ((std::vector<int>{13, 1}), s.scenes);
	// The road resumes through its index, which has no such frame here.
	EXPECT_NE(std::string::npos, err.find("The frame index of minedriv.san has no frame 30")) << err;
}

TEST(KlermInsaneSequenceDeathTest, AnUnknownModeStopsTheGame) {
	EXPECT_DEATH(
	    {
		    SequenceGame s;
		    s.run(99, {});
	    },
	    "Unknown FT_INSANE mode 99");
}

} // End of anonymous namespace

namespace {

TEST(KlermInsane, AFightWhoseEnemyIsUnknownHoldsItsFramesUntilItsDataIsConfirmed) {
	InsaneRig r;
	ASSERT_TRUE(r.insane);
	Insane &in = *r.insane;
	// What each scene loads is confirmed, except for unlisted scenes and a
	// fight against an enemy the table does not have.
	struct Case {
		int scene, enemy, result;
	} cases[] = {{1, 0, 1}, {2, 0, 1}, {13, 0, 1}, {3, 8, 1}, {13, 9, 0}, {3, -1, 0}, {21, 9, 1}, {26, 0, 0}, {27, 0, 0}};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "scene " << c.scene << " enemy " << c.enemy);
		in._currEnemy = c.enemy;
		in._sceneHoldA = 0;
		in._sceneHoldB = 1;
		EXPECT_EQ(c.result, in.loadSceneData(c.scene, 0, 2));
		EXPECT_EQ(1, in._sceneHoldB) << "only the first phase holds the frames";
		EXPECT_EQ(c.result, in.loadSceneData(c.scene, 0, 1));
		EXPECT_EQ(1, in._sceneHoldA);
		EXPECT_EQ(0, in._sceneHoldB);
	}

	in._sceneHoldA = in._sceneHoldB = 0;
	in._currEnemy = 9;
	in._currSceneId = 1;
	EXPECT_EQ(1, in.initScene(13));
	EXPECT_EQ(13, in._currSceneId);
	EXPECT_EQ(1, in._sceneRetryA);
	EXPECT_EQ(1, in._sceneHoldA);

	// While the hold lasts no frame is drawn and the scene's procedure, the
	// spoken texts and the actors' counters wait.
	in._roadResumeFrame = 7;
	in._actor[0].frameCount = 3;
	std::vector<byte> frame(320 * 200);
	in.preFrame();
	EXPECT_EQ(1, in._skipDraw);
	EXPECT_EQ(1, in._framesHeld);
	in.postFrame(frame.data(), 0, 0, 0, 40, 1000);
	EXPECT_EQ(7, in._roadResumeFrame);
	EXPECT_EQ(3, in._actor[0].frameCount);

	in._sceneHoldA = 0;
	in.preFrame();
	EXPECT_EQ(0, in._skipDraw);
	EXPECT_EQ(0, in._framesHeld);
	in.postFrame(frame.data(), 0, 0, 0, 41, 1000);
	EXPECT_EQ(41, in._roadResumeFrame) << "the fight's procedure runs again";
	EXPECT_EQ(4, in._actor[0].frameCount);
}

TEST(KlermInsane, EachEnemyIsSetUpForItsFightAndThePlayerStartsAfresh) {
	struct Case {
		int enemy;
		byte state;
		bool bodyShown;
	} cases[] = {{7, 98, false}, {8, 1, false}, {0, 1, true}, {3, 1, true}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.enemy);
		InsaneRig r;
		ASSERT_TRUE(r.insane);
		Insane &in = *r.insane;
		Insane::InsaneActor &e = in._actor[1], &p = in._actor[0];
		in._currEnemy = c.enemy;
		const int met = in._enemies[c.enemy].timesMet;
		e.inventory[5] = 1;
		e.speed = p.speed = 3;
		e.propActive = p.runningSound = 9;
		p.weapon = 2;
		p.damage = 50;
		in.setEnemyCostumes();
		EXPECT_EQ(c.state, e.bodyAnim);
		for (int a = 0; a < 3; a++)
			EXPECT_EQ(c.state, e.acts[a].state) << "act " << a;
		EXPECT_EQ(1, e.acts[2].shown);
		EXPECT_EQ(c.bodyShown, e.acts[0].shown != 0);
		EXPECT_EQ(c.bodyShown, e.acts[1].shown != 0);
		EXPECT_EQ(met + 1, in._enemies[c.enemy].timesMet);
		EXPECT_EQ(in._enemies[c.enemy].maxDamage, e.maxDamage);
		EXPECT_EQ(in._enemies[c.enemy].handler, e.behaviour);
		for (int slot = 0; slot < 8; slot++)
			EXPECT_EQ(slot == in._enemies[c.enemy].weapon, e.inventory[slot] != 0) << "slot " << slot;
		EXPECT_EQ(250, e.x);
		EXPECT_EQ(300, e.y);
		EXPECT_EQ(-1, e.weapon);
		EXPECT_EQ(0, e.propActive);
		EXPECT_EQ(3, e.speed) << "the speed is kept";

		EXPECT_EQ(100, p.x);
		EXPECT_EQ(200, p.y);
		EXPECT_EQ(6, p.weapon);
		EXPECT_EQ(0, p.damage);
		EXPECT_EQ(0, p.runningSound);
		EXPECT_EQ(0, p.acts[0].state);
		EXPECT_EQ(1, p.acts[1].state);
		EXPECT_EQ(1, p.acts[2].state);
		EXPECT_EQ(3, p.speed);
	}
}

} // namespace
