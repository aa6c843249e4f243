// Speech driven straight through the actor manager: where the box goes,
// how long a line stays, and the type-out mode.

#include "engines/saga/actor.h"
#include "engines/saga/script.h"

#include "test/engines/saga/room_game.h"
#include "test/engines/saga/saga_fixture.h"

#include <functional>

using namespace SagaFixture;

namespace {

class SagaSpeechTimingTest : public SagaEngineTest {
protected:
	// Hands the engine to the body once the room is running. The body stays inside one callback,
	// so during it the speech clock moves only by its own updateSpeech calls.
	void playInRoom(std::function<void(Saga::SagaEngine &)> body) {
		Saga::SagaEngine *engine = startGameIn(roomGame(), 1);
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		const GameDriver::Result r = _driver.play({
			_driver.after(100, [&] { body(*engine); }),
			_driver.after(10, [&] { _driver.quit(); }),
		});
		EXPECT_TRUE(r.ok()) << r.failure;
	}
};

// Half the width, d, is the distance from the actor to the nearer of 10 and 310, but at least 60.
// At 300 it is 10, raised to 60, and the box (240, 360) moves left by 50 to (190, 310). At 5 the
// box moves right by 65 to (10, 130).
TEST_F(SagaSpeechTimingTest, TheBoxStaysTenPixelsInsideTheScreen) {
	playInRoom([](Saga::SagaEngine &engine) {
		Saga::Actor &actors = *engine._actor;
		Saga::ActorEntry *hero = actors.protagonist();
		struct Case {
			int screenX;
			int left, right;
		} cases[] = {
			{ 300, 190, 310 },  // d = 10, raised to 60, then moved left
			{ 5, 10, 130 },     // (-55, 65) moved right
			{ 160, 10, 310 },   // d = 150
			{ 100, 10, 190 },   // d = 90, box (10, 190)
		};
		const char *lines[] = { "a line" };
		for (const Case &c : cases) {
			hero->_place.x = c.screenX * 4;
			actors.speak(Saga::kProtagonistId, lines, 1, -1, 0);
			EXPECT_EQ(c.left, actors.speech().layoutBox.left) << c.screenX;
			EXPECT_EQ(c.right, actors.speech().layoutBox.right) << c.screenX;
		}
		actors.stopSpeech();
	});
}

// The text has 22 characters, and each slower speed doubles its time. Speed 0 gives 0x7FFFFF
// milliseconds, over two hours, so in practice the line stays until it is stopped.
TEST_F(SagaSpeechTimingTest, ALineWithoutVoiceLastsByItsLengthAndTheReadingSpeed) {
	playInRoom([](Saga::SagaEngine &engine) {
		Saga::Actor &actors = *engine._actor;
		const char *lines[] = { "twenty-two letters ok." };
		struct Case {
			int speed;
			int32 millis;
		} cases[] = { { 3, 1000 }, { 2, 2000 }, { 1, 4000 }, { 0, 0x7FFFFF } };
		const int before = engine._readingSpeed;
		for (const Case &c : cases) {
			engine._readingSpeed = c.speed;
			actors.speak(Saga::kProtagonistId, lines, 1, -1, Saga::kSpeakNoAnimate);
			// An update by 0 milliseconds brings the line up without using any of its time, so
			// timeLeft still holds the full value.
			actors.updateSpeech(0);
			EXPECT_TRUE(actors.speech().showing);
			EXPECT_EQ(c.millis, actors.speech().timeLeft) << "reading speed " << c.speed;
		}
		engine._readingSpeed = before;
		actors.stopSpeech();
		actors.updateSpeech(0);
	});
}

// The voices of a speech are numbered on from its first: one per line.
TEST_F(SagaSpeechTimingTest, EachLinePlaysTheVoiceAfterTheLastOnes) {
	playInRoom([](Saga::SagaEngine &engine) {
		Saga::Actor &actors = *engine._actor;
		const char *lines[] = { "one", "two", "three" };
		actors.speak(Saga::kProtagonistId, lines, 3, 100, Saga::kSpeakNoAnimate);
		for (int line = 0; line < 3; ++line) {
			// The field names the next voice to play: 100 before the first line, 101 once that
			// shows, 103 after the third.
			EXPECT_EQ(100 + line, actors.speech().voiceResource) << "before line " << line;
			actors.updateSpeech(0);
			ASSERT_TRUE(actors.speech().showing) << line;
			EXPECT_EQ(101 + line, actors.speech().voiceResource) << "line " << line << " played its voice";
			EXPECT_STREQ(lines[line], actors.speech().lines[0]);
			// The stop ends the line, and with the update after it the next line moves up to
			// lines[0] for the following round.
			actors.stopSpeech();
			actors.updateSpeech(0);
		}
		EXPECT_EQ(0, actors.speech().stringsCount);
	});
}

TEST_F(SagaSpeechTimingTest, TypeOutShowsEachLetterFor125Milliseconds) {
	playInRoom([](Saga::SagaEngine &engine) {
		Saga::Actor &actors = *engine._actor;
		const char *lines[] = { "abc", "de" };
		actors.speak(Saga::kProtagonistId, lines, 2, -1, Saga::kSpeakSlow | Saga::kSpeakNoAnimate);
		// Each round shows one letter and then lets its 125 milliseconds pass. The text stays
		// whole while typeOutIndex goes from 0 to 2, and the third update by 125 removes the line.
		for (int letter = 0; letter < 3; ++letter) {
			actors.updateSpeech(0);
			ASSERT_TRUE(actors.speech().showing) << letter;
			EXPECT_EQ(125, actors.speech().timeLeft) << letter;
			EXPECT_EQ(letter, actors.speech().typeOutIndex);
			EXPECT_STREQ("abc", actors.speech().lines[0]);
			actors.updateSpeech(125);
		}
		EXPECT_EQ(1, actors.speech().stringsCount) << "removed after its last letter's time";
		EXPECT_STREQ("de", actors.speech().lines[0]);
		actors.updateSpeech(0);
		EXPECT_EQ(0, actors.speech().typeOutIndex) << "the next line starts from its first letter";
		actors.stopSpeech();
	});
}

} // End of anonymous namespace
