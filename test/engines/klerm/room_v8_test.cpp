// Rooms of version 8 on the 640 x 480 screen: the "comi" of the
// whole-program runs with its picture and mask plane, its door found by
// name, its actors in front of and behind the mask, a blast object and a
// translated line of text in the NUT font.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/object.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/stack_game.h"

#include <string>

namespace {

using KlermTest::Picture;

struct ComiGame {
	KlermTarget t{"comi"};
	Klerm::KlermEngine_v8 *e = nullptr;

	explicit ComiGame(const char *language = "en") {
		Common::ConfigManager::instance().set("language", language);
		Common::ConfigManager::instance().set("sfx_volume", 201);
		KlermTest::writeComiProgramGame(t.dir);
		e = static_cast<Klerm::KlermEngine_v8 *>(t.start());
		if (e)
			t.driver.setQuitAction([this] { e->quitGame(); });
	}

	// Plays until the scripts have counted the frames, then checks.
	void playUntil(int frames, const std::function<void()> &check) {
		GameDriver::Result r = t.driver.play({t.driver.when([&] { return e->_klermVars[KlermTest::kComiFramesVar] >= frames; },
		                                                    [&] {
			                                                    check();
			                                                    e->quitGame();
		                                                    })},
		                                     20000);
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

// Where a pixel of the screen differs from what should be there.
struct Mismatch {
	int count = 0;
	std::string first;
	void check(int x, int y, int got, int want) {
		if (got != want && count++ == 0)
			first = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(got) + " not " +
			        std::to_string(want);
	}
};

bool inside(int x, int y, int left, int top, int width, int height) {
	return x >= left && x < left + width && y >= top && y < top + height;
}

TEST(KlermRoomsV8, TheProgramsComiShowsItsRoomObjectsActorsBehindTheMaskAndBlasts) {
	ComiGame g;
	ASSERT_TRUE(g.e) << g.t.lastError();
	const Picture room = KlermTest::detailedPicture(640, 480, 4, 21);
	const Picture door = KlermTest::comiDoorPicture();
	const Picture blast = KlermTest::comiBlastPicture();
	const Picture ego = KlermTest::egoCel();
	g.playUntil(3, [&] {
		EXPECT_EQ(640, g.t.system.getWidth());
		EXPECT_EQ(480, g.t.system.getHeight());
		// The door's record comes from its image, named as in the index.
		const int i = g.e->getObjectIndex(KlermTest::kComiDoor);
		ASSERT_GE(i, 0);
		EXPECT_EQ(KlermTest::kComiDoorX, g.e->_objs[i].x);
		EXPECT_EQ(KlermTest::kComiDoorY, g.e->_objs[i].y);
		EXPECT_EQ(32, g.e->_objs[i].width);
		Mismatch roomPixels, doorPixels, blastPixels, egoPixels;
		for (int y = 0; y < 480; y++)
			for (int x = 0; x < 640; x++) {
				const int got = g.t.system.screenPixel(x, y);
				const int ex = x - (KlermTest::kComiEgoX - 8), ey = y - (KlermTest::kComiEgoY - 24);
				if (inside(x, y, KlermTest::kComiTextX, KlermTest::kComiTextY - 20, 100, 60))
					continue;  // the text's, below
				if (inside(x, y, KlermTest::kComiDoorX, KlermTest::kComiDoorY, 32, 24))
					doorPixels.check(x, y, got, door.at(x - KlermTest::kComiDoorX, y - KlermTest::kComiDoorY));
				else if (inside(x, y, KlermTest::kComiBlastX, KlermTest::kComiBlastY, 16, 16))
					blastPixels.check(x, y, got, blast.at(x - KlermTest::kComiBlastX, y - KlermTest::kComiBlastY));
				else if (inside(ex, ey, 0, 0, 16, 24) && ego.at(ex, ey) != 0)
					egoPixels.check(x, y, got, 64 + ego.at(ex, ey));
				else
					roomPixels.check(x, y, got, room.at(x, y));
			}
		// The second actor stands wholly behind the mask: the room shows.
		EXPECT_EQ(0, roomPixels.count) << roomPixels.first;
		EXPECT_EQ(0, doorPixels.count) << doorPixels.first;
		EXPECT_EQ(0, blastPixels.count) << blastPixels.first;
		EXPECT_EQ(0, egoPixels.count) << egoPixels.first;
		EXPECT_EQ(100, g.e->_klermVars[KlermTest::kComiSfxVar]) << "the registry's SFX Volume is half of sfx_volume";
	});
}

// The blast text is the tagged line: in English as written, in German
// from "language.tab", drawn in the NUT font's glyphs at the slot's place.
TEST(KlermRoomsV8, TheBlastTextIsTheTranslatedLineInTheNutFont) {
	struct Case {
		const char *language;
		int letters;
	};
	for (const Case &c : {Case{"en", 5}, Case{"de", 2}}) {
		ComiGame g(c.language);
		ASSERT_TRUE(g.e) << g.t.lastError();
		const Picture room = KlermTest::detailedPicture(640, 480, 4, 21);
		g.playUntil(3, [&] {
			// Each glyph's ring of colour 7 stands at its top row and first
			// column; past the last letter the room shows.
			const int top = KlermTest::kComiTextY, w = KlermTest::kComiGlyphWidth;
			for (int i = 0; i < c.letters; i++) {
				EXPECT_EQ(7, g.t.system.screenPixel(KlermTest::kComiTextX + i * w, top + 3)) << c.language << " letter " << i;
				EXPECT_EQ(KlermTest::kComiTextColor, g.t.system.screenPixel(KlermTest::kComiTextX + i * w + 2, top + 3))
				    << c.language << " letter " << i;
			}
			const int after = KlermTest::kComiTextX + c.letters * w + 2;
			EXPECT_EQ(room.at(after, top + 3), g.t.system.screenPixel(after, top + 3)) << c.language;
		});
	}
}

} // End of anonymous namespace
