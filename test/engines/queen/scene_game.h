#ifndef TEST_ENGINES_QUEEN_SCENE_GAME_H
#define TEST_ENGINES_QUEEN_SCENE_GAME_H

// A whole engine over a data file with as many rooms as the scripted rooms
// of the game need (the introduction in room 95, the panorama in room 7,
// the fight in room 69, ...), with a sound that records what it was asked
// to play:
//
//   SceneTables t = SceneTables::game();      // 110 rooms, 600 objects
//   t.objects[41] = { 1, 0, 0, 0, 50, 7, 0, 0 };
//   start("PEM10", t);
//   engine()->logic()->runSpecialMove(15);
//   EXPECT_EQ(320, engine()->display()->horizontalScroll());
//
// Every room is named "ROOM1" and shows the fixture's 640-pixel picture with
// its two-frame bank; no cutaway file exists, so every cutaway asked for warns "Cutaway '<name>'
// is missing" and plays nothing (cutawaysAskedFor reads them back).

#include <gtest/gtest.h>

#include "engines/queen/command.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "test/engines/queen/fixture.h"
#include "test/engines/queen/scene_world.h"
#include "test/support/byte_writer.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace QueenScene {

class SceneTest : public QueenFixture::QueenTestBase {
protected:
	void TearDown() override {
		_engine.reset();
		QueenFixture::QueenTestBase::TearDown();
	}

	// extra: more packed files (cutaways, dialogues) beside the fixed ones.
	SceneEngine *start(const char *version, const SceneTables &t, const std::vector<QueenFixture::Entry> &extra = {}) {
		const std::vector<byte> picture = QueenFixture::pcxPicture(640, 200);
		QueenFixture::JasLayout layout;
		const size_t versionOffset = versionOffsetOf(version);
		std::vector<byte> jas = sceneJas(t, version, versionOffset, hasRoomSounds(version), &layout);
		EXPECT_LE(layout.tablesEnd + 2, versionOffset) << "the tables overrun the version id";
		std::vector<QueenFixture::Entry> entries = { { "QUEEN.JAS", jas },
		                              { "QUEEN2.JAS", sceneText(t) },
		                              { "ROOM1.PCX", picture },
		                              // Not a picture the Amiga decoder takes: it warns.
		                              { "ROOM1.LBM", picture },
		                              { "ROOM1.BBK", QueenFixture::pcBank() },
		                              // Joe's outfits.
		                              { "JOE_A.BBK", QueenFixture::pcBank() },
		                              { "JOE_B.BBK", QueenFixture::pcBank() },
		                              { "JOED_A.BBK", QueenFixture::pcBank() },
		                              { "JOED_B.BBK", QueenFixture::pcBank() },
		                              { "JOEU_A.BBK", QueenFixture::pcBank() },
		                              { "JOEU_B.BBK", QueenFixture::pcBank() },
		                              // The panel, its controls and the items.
		                              { "PANEL.PCX", QueenFixture::pcxPicture(320, 50) },
		                              { "CONTROL.BBK", QueenFixture::pcBank() },
		                              { "OBJECTS.BBK", QueenFixture::pcBank() },
		                              { "JOURNAL.PCX", QueenFixture::pcxPicture(320, 200) },
		                              { "JOURNAL.BBK", QueenFixture::pcBank() } };
		entries.insert(entries.end(), extra.begin(), extra.end());
		_game.writeRebuilt(version, entries);
		_engine.reset(new SceneEngine(&_system));
		EXPECT_EQ(0, _engine->init());
		// One frame so that the next frames take their whole period.
		_engine->runFrame(false);
		return _engine.get();
	}
	SceneEngine *engine() { return _engine.get(); }
	Queen::Logic *logic() { return _engine->logic(); }
	Queen::Bob *bob(int n) { return _engine->graphics()->bob(n); }

	// Runs f; the frames it took, counted on the manual clock (frame
	// periods of 100 ms, 10 ms in fast mode).
	int millisOf(const std::function<void()> &f) {
		const uint32 before = _system.getMillis();
		f();
		return (int)(_system.getMillis() - before);
	}

	std::unique_ptr<SceneEngine> _engine;
};

} // namespace QueenScene

#endif
