// The script functions that queue and change effects, fade the screen,
// steer the scroll, collect what the next cutscene shows, write the mouse
// areas of the floor and the scroll edges, and ask for speech.

#include <gtest/gtest.h>

#include "common/endian.h"
#include "engines/sword2/logic.h"
#include "engines/sword2/memory.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/screen.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"
#include "test/engines/sword2/audio_writer.h"
#include "test/engines/sword2/game_files.h"

#include <vector>

using namespace Sword2Fixture;

namespace {

enum {
	kFnInitFloorMouse = 33,
	kFnFadeDown = 43,
	kFnRequestSpeech = 51,
	kFnPlayFx = 54,
	kFnStopFx = 55,
	kFnSetScrollCoordinate = 72,
	kFnSetScrollLeftMouse = 74,
	kFnSetScrollRightMouse = 75,
	kFnFadeUp = 91,
	kFnAddSequenceText = 94,
	kFnSmackerLeadIn = 103,
	kFnSmackerLeadOut = 104,
	kFnStopAllFx = 105,
	kFnCheckMusicPlaying = 108,
	kFnSetScrollSpeedNormal = 110,
	kFnSetScrollSpeedSlow = 111,
	kFnSetFxVolAndPan = 113,
	kFnSetFxVol = 114
};

const uint32 kEffect = 1200;

class Sword2MediaFunctionTest : public ::testing::Test {
protected:
	void SetUp() override {
		_rig.files.game.resource(kEffect) = wavResource(std::vector<int16>(2205, 3000));
		_e = _rig.start();
		ASSERT_NE(nullptr, _e);
		_logic = _e->_logic;
	}

	int32 call(int function, std::vector<int32> args) {
		return _logic->callFunction(function, args.data(), (int)args.size());
	}

	Rig _rig;
	Sword2::Sword2Engine *_e = nullptr;
	Sword2::Logic *_logic = nullptr;
};

TEST_F(Sword2MediaFunctionTest, EffectFunctionsAnswerTheirSlotAndChangeIt) {
	Sword2::Sound *sound = _e->_sound;
	EXPECT_EQ(Sword2::IR_CONT, call(kFnPlayFx, { (int32)kEffect, Sword2::kEffectSpot, 0, 8, -8 }));
	EXPECT_EQ(0, _logic->getVar(1));
	EXPECT_EQ(127, sound->effect(0).volume);
	EXPECT_EQ(-63, sound->effect(0).pan);
	call(kFnPlayFx, { (int32)kEffect, Sword2::kEffectLooped, 0, 16, 0 });
	EXPECT_EQ(1, _logic->getVar(1));

	// The volume alone keeps the pan; both change both.
	call(kFnSetFxVol, { 0, 16 });
	EXPECT_EQ(255, sound->effect(0).volume);
	EXPECT_EQ(-63, sound->effect(0).pan);
	call(kFnSetFxVolAndPan, { 0, 4, 16 });
	EXPECT_EQ(63, sound->effect(0).volume);
	EXPECT_EQ(127, sound->effect(0).pan);

	EXPECT_EQ(Sword2::IR_CONT, call(kFnStopFx, { 0 }));
	EXPECT_EQ(0u, sound->effect(0).resource);
	EXPECT_EQ(kEffect, sound->effect(1).resource);
	// Stopping a free slot is no error of the script.
	EXPECT_EQ(Sword2::IR_CONT, call(kFnStopFx, { 0 }));
	call(kFnStopAllFx, {});
	EXPECT_EQ(0u, sound->effect(1).resource);
	// No music plays.
	_logic->setVar(1, 9);
	call(kFnCheckMusicPlaying, {});
	EXPECT_EQ(0, _logic->getVar(1));
}

TEST_F(Sword2MediaFunctionTest, FadesStartOnlyFromRestOrBlack) {
	Sword2::Screen *screen = _e->_screen;
	// A fade down during a fade up is refused.
	screen->fadeIn(0.75f);
	call(kFnFadeDown, {});
	EXPECT_EQ(Sword2::RDFADE_UP, screen->fadeState());
	screen->awaitFade();
	// At rest a fade down starts; a fade up waits for it and then rises
	// from black.
	call(kFnFadeDown, {});
	EXPECT_EQ(Sword2::RDFADE_DOWN, screen->fadeState());
	call(kFnFadeUp, {});
	EXPECT_EQ(Sword2::RDFADE_UP, screen->fadeState());
	screen->awaitFade();
	// Not black: a fade up does nothing.
	call(kFnFadeUp, {});
	EXPECT_EQ(Sword2::RDFADE_NONE, screen->fadeState());
}

TEST_F(Sword2MediaFunctionTest, ScrollSpeedAndFootPositionSteerTheScroll) {
	Sword2::RoomInfo &room = _e->_screen->_roomInfo;
	call(kFnSetScrollCoordinate, { 300, 200 });
	EXPECT_EQ(300, room.targetFootX);
	EXPECT_EQ(200, room.targetFootY);
	// 40 pixels behind the player's place: 3 at the normal speed, 2 slow.
	const struct {
		int function;
		uint16 step;
	} cases[] = { { kFnSetScrollSpeedSlow, 2 }, { kFnSetScrollSpeedNormal, 3 } };
	for (const auto &c : cases) {
		SCOPED_TRACE(c.function);
		call(c.function, {});
		room.scrollMode = 1;
		room.maxScrollX = 500;
		room.maxScrollY = 0;
		room.scrollX = 0;
		room.playerFootX = 340;
		_e->_screen->updateScroll();
		EXPECT_EQ(c.step, room.scrollX);
	}
}

TEST_F(Sword2MediaFunctionTest, CutsceneTextsAndMusicAreCollectedOutsideTheDemo) {
	call(kFnSmackerLeadIn, { 221 });
	call(kFnSmackerLeadOut, { 222 });
	EXPECT_EQ(221u, _logic->_movieLeadIn);
	EXPECT_EQ(222u, _logic->_movieLeadOut);
	call(kFnAddSequenceText, { (int32)(3000 << 16 | 4), 10, 40 });
	ASSERT_EQ(1u, _logic->_sequenceTextLines);
	EXPECT_EQ((uint32)(3000 << 16 | 4), _logic->_sequenceTexts[0].textNumber);
	EXPECT_EQ(10, _logic->_sequenceTexts[0].startFrame);
	EXPECT_EQ(40, _logic->_sequenceTexts[0].endFrame);
	// The demo's cutscenes show no texts.
	_logic->setVar(1153, 1);
	call(kFnAddSequenceText, { 5, 1, 2 });
	EXPECT_EQ(1u, _logic->_sequenceTextLines);
}

TEST_F(Sword2MediaFunctionTest, FloorAndScrollEdgesGetTheirMouseAreas) {
	Sword2::RoomInfo &room = _e->_screen->_roomInfo;
	room.roomWidth = 1280;
	room.roomHeight = 800;
	room.maxScrollX = 640;
	const struct {
		int function;
		uint16 scrollX;
		int32 area[6];
	} cases[] = {
		{ kFnInitFloorMouse, 0, { 0, 0, 1279, 799, 9, 17 } },
		// The left edge points left only once the room has scrolled.
		{ kFnSetScrollLeftMouse, 0, { 0, 0, 20, 799, 0, 0 } },
		{ kFnSetScrollLeftMouse, 100, { 0, 0, 120, 799, 0, 1440 } },
		{ kFnSetScrollRightMouse, 100, { 720, 0, 1279, 799, 0, 1441 } },
		// Scrolled to its end the right edge points nowhere.
		{ kFnSetScrollRightMouse, 640, { 1260, 0, 1279, 799, 0, 0 } },
	};
	Sword2::ResourceManager *res = _e->_resman;
	byte *mouse = res->openResource(kPlayer) + kLocalVarsAt;
	const int32 record = (int32)_e->_memory->encodePointer(mouse);
	for (const auto &c : cases) {
		SCOPED_TRACE(c.function * 1000 + c.scrollX);
		room.scrollX = c.scrollX;
		memset(mouse, 0xee, 24);
		EXPECT_EQ(Sword2::IR_CONT, call(c.function, { record }));
		for (int i = 0; i < 6; i++)
			EXPECT_EQ(c.area[i], (int32)READ_LE_UINT32(mouse + 4 * i)) << "field " << i;
	}
	res->releaseResource(kPlayer);
}

TEST_F(Sword2MediaFunctionTest, ASpeechRequestAsksTheTargetsScriptSix) {
	call(kFnRequestSpeech, { 130 });
	EXPECT_EQ(1, _logic->eventCount());
	EXPECT_EQ(130u, _logic->event(0).id);
	EXPECT_EQ(130u * 0x10000 + 6, _logic->event(0).interact_id);
}

void addSixteenSequenceTexts() {
	Rig rig;
	Sword2::Sword2Engine *e = rig.start();
	const int32 text[3] = { 5, 1, 2 };
	for (int i = 0; i < 16; i++)
		e->_logic->callFunction(kFnAddSequenceText, text, 3);
}

TEST(Sword2MediaFunctionDeathTest, ASixteenthSequenceTextIsFatal) {
	EXPECT_DEATH(addSixteenSequenceTexts(), "Assertion failed _sequenceTextLines < MAX_SEQUENCE_TEXT_LINES");
}

} // End of anonymous namespace
