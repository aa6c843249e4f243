// Talk text through the plugin on the headless system: a line for an actor
// shows above it in the actor's colour, in the charset the script chose,
// and goes once its delay has run out.

#include <gtest/gtest.h>

#include "common/codes.h"
#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/klerm_target.h"

#include <functional>
#include <string.h>
#include <string>
#include <vector>

namespace {

using KlermTest::Assembler;
using KlermTest::Picture;

const int kMainTop = 16;
const int kFrames = 100;
const int kEgo = 1;
const int kTalkColor = 200;

struct TextGame {
	KlermTarget t;
	Klerm::KlermEngine *e = nullptr;
	int width = 320;
	Picture room = KlermTest::detailedPicture(320, 128, 4, 6);
	KlermTest::Charset font = KlermTest::simpleFont("Hi");

	void start(const std::string &line, const std::function<void(Assembler &)> &then = {}) {
		room = KlermTest::detailedPicture(width, 128, 4, 6);
		Assembler boot;
		boot.initCharset(1).loadRoom(1).putActorInRoom(kEgo, 1).putActor(kEgo, 160, 100);
		// Talk text waits while the camera moves: the line is said once the
		// room's first frame has brought the camera to rest.
		boot.breakHere().breakHere();
		boot.actorTalkColor(kEgo, kTalkColor).print(kEgo, line);
		if (then)
			then(boot);
		size_t loop = boot.here();
		boot.breakHere().increment(kFrames).jumpTo(loop);
		KlermTest::Game game;
		KlermTest::Room r = KlermTest::pictureRoom(1, room);
		r.boxes = {KlermTest::rectangleBox(0, 0, 0, 0), KlermTest::rectangleBox(0, 60, width - 1, 127)};
		game.rooms.push_back(r);
		game.rooms.push_back(KlermTest::pictureRoom(2, room));
		game.scripts.push_back({1, 1, boot.code()});
		game.charsets.push_back(font);
		t.write(game);
		e = t.start();
		ASSERT_TRUE(e) << t.lastError();
		t.driver.setQuitAction([this] { e->quitGame(); });
	}

	// Screen pixels of the main screen that differ from the room with the
	// glyphs of text drawn from (left, top) (backend rows).
	int wrongPixels(const std::string &text, int left, int top) const {
		int wrong = 0;
		for (int y = kMainTop; y < kMainTop + 128; y++) {
			for (int x = 0; x < 320; x++) {
				byte want = room.at(x, y - kMainTop);
				int gx = left;
				for (char ch : text) {
					const Picture &g = font.glyphs.at((byte)ch).picture;
					if (x >= gx && x < gx + g.width && y >= top && y < top + g.height && g.at(x - gx, y - top))
						want = kTalkColor;
					gx += g.width;
				}
				wrong += t.system.screenPixel(x, y) != want;
			}
		}
		return wrong;
	}
};

TEST(KlermText, ATalkLineShowsAboveTheActorAndGoesAfterItsDelay) {
	TextGame g;
	g.start("Hi");
	// Centred on the actor's x: the line is 1 + 6 + 6 pixels wide. Above
	// the actor by the game's talk offset of 80 rows, at backend row 20.
	const int left = 160 - 13 / 2, top = 100 - 80;
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 2; }, [&] {
			EXPECT_EQ(0, g.wrongPixels("Hi", left, top));
			// The whole line is printed: it waits for its delay.
			EXPECT_EQ(1, g.e->VAR(g.e->VAR_HAVE_MSG));
			EXPECT_EQ(kEgo, g.e->VAR(g.e->VAR_TALK_ACTOR));
			// Small screens are told where the talk goes: 192 x 128 around
			// the actor's x, on the screen the camera shows.
			ASSERT_TRUE(g.t.system.hasFocusRectangle());
			const Common::Rect focus = g.t.system.focusRectangle();
			EXPECT_EQ(160 - 96, focus.left);
			EXPECT_EQ(192, focus.width());
			EXPECT_EQ(128, focus.height());
		}),
		// The page stays 60 ticks and 4 for each of its two letters.
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 80; }, [&] {
			EXPECT_EQ(0, g.wrongPixels("", 0, 0));
			EXPECT_EQ(0, g.e->VAR(g.e->VAR_HAVE_MSG));
			EXPECT_FALSE(g.t.system.hasFocusRectangle());
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, AnActorWhoseLastDrawingShowedNothingIsFocusedAtItsPosition) {
	TextGame g;
	g.start("Hi");
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 2; }, [&] {
			// What a drawing of the actor that covered no row leaves.
			Klerm::Actor *a = g.e->derefActor(kEgo, "test");
			a->_drawnTop = Klerm::Actor::kNoExtent;
			g.e->setTalkingActor(kEgo);
			ASSERT_TRUE(g.t.system.hasFocusRectangle());
			const Common::Rect focus = g.t.system.focusRectangle();
			EXPECT_EQ(160 - 96, focus.left);
			EXPECT_EQ(a->_position.y + g.e->_screenHeight / 2 - g.e->camera._cur.y - 64, focus.top);
			EXPECT_EQ(128, focus.height());
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, AnActorPutIntoAnotherRoomTakesItsLineWithIt) {
	TextGame g;
	g.start("Hi", [](Assembler &boot) { boot.breakHere().putActorInRoom(kEgo, 2).putActor(kEgo, 160, 100); });
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 2; }, [&] {
			EXPECT_EQ(1, g.e->_currentRoom);
			EXPECT_EQ(0, g.e->VAR(g.e->VAR_HAVE_MSG));
			EXPECT_NE(kEgo, g.e->VAR(g.e->VAR_TALK_ACTOR));
			EXPECT_EQ(0, g.wrongPixels("", 0, 0));
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, ACameraJumpEndsTheLineAtOnce) {
	const int kVarTalkActor = 25, kSeen = 120;
	TextGame g;
	g.width = 640;
	g.start("Hi", [](Assembler &boot) { boot.breakHere().setCameraAt(400).moveVar(kSeen, kVarTalkActor); });
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 2; }, [&] {
			// The script that moved the camera already sees the line gone:
			// nobody talks but the narrator.
			EXPECT_EQ(255, g.e->_klermVars[kSeen]);
			EXPECT_EQ(0, g.e->VAR(g.e->VAR_HAVE_MSG));
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, CgaAndHerculesShowTextInTheirFewColours) {
	TextGame g;
	g.start("Hi");
	struct Case {
		int renderMode;
		std::vector<int> shown;  // what colours 0 to 15 become
	};
	const Case cases[] = {
		{Common::kRenderCGA, {0, 3, 3, 3, 5, 5, 5, 15, 15, 3, 3, 3, 5, 5, 15, 15}},
		{Common::kRenderHercG, {0, 15, 2, 15, 15, 5, 15, 15, 8, 15, 15, 15, 15, 15, 15, 15}},
		{Common::kRenderHercA, {0, 15, 2, 15, 15, 5, 15, 15, 8, 15, 15, 15, 15, 15, 15, 15}},
		{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
	};
	for (const Case &c : cases) {
		g.e->_renderMode = c.renderMode;
		for (int color = 0; color < 16; color++) {
			g.e->_charsetRenderer->setColor((byte)color);
			EXPECT_EQ(c.shown[color], g.e->_charsetRenderer->_color) << "mode " << c.renderMode << ", colour " << color;
		}
	}
	g.e->_renderMode = 0;
}

TEST(KlermText, FmTownsLinesAreSpacedByTheFontAlone) {
	TextGame g;
	g.start("Hi");
	const int32 platform = g.e->_game.platform;
	g.e->_textSlots[0].height = 20;
	EXPECT_EQ(20, g.e->talkLineHeight(8));
	g.e->_game.platform = Common::kPlatformFMTowns;
	EXPECT_EQ(8, g.e->talkLineHeight(8));
	g.e->_game.platform = platform;
	g.e->_textSlots[0].height = 0;
	EXPECT_EQ(8, g.e->talkLineHeight(8));
}

// The spoken lines the text output hands to the sound object, which
// speaks each until it is stopped.
class TalkSound : public Klerm::Sound {
public:
	explicit TalkSound(Klerm::KlermEngine *vm) : Klerm::Sound(vm, nullptr) {}
	void queueTalkSound(uint32 offset, uint32 length, int kind, int) override {
		queued.push_back({offset, length, (uint32)kind});
		_voiceFlags |= kSpeechPlaying;
	}
	void stopTalkSound() override {
		stops++;
		Klerm::Sound::stopTalkSound();
	}
	// No line ends by itself: the frame's sound step has nothing to do.
	void processSound() override {}

	std::vector<std::vector<uint32>> queued;
	int stops = 0;
};

TEST(KlermText, ALineThatNamesItsSampleHandsItToTheSoundAndWaitsForItsSpeech) {
	TextGame g;
	// With subtitles the spoken line is also shown.
	Common::ConfigManager::instance().set("subtitles", true);
	// Offset 0x04030201 and size 0x08070605, in four escapes of 16 bits.
	g.start("\xFF\x0A\x01\x02\xFF\x0A\x03\x04\xFF\x0A\x05\x06\xFF\x0A\x07\x08Hi");
	TalkSound *sound = new TalkSound(g.e);
	delete g.e->_sound;
	g.e->_sound = sound;
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 2; }, [&] {
			const std::vector<std::vector<uint32>> want = {{0x04030201u, 0x08070605u, 2u}};
			EXPECT_EQ(want, sound->queued);
			// The sample's line is still shown in full.
			EXPECT_EQ(0, g.wrongPixels("Hi", 160 - 13 / 2, 100 - 80));
		}),
		// Past its delay the line waits for its speech.
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 80; }, [&] {
			EXPECT_EQ(1, g.e->VAR(g.e->VAR_HAVE_MSG));
			EXPECT_EQ(0, sound->stops);
			g.e->stopTalk();
			EXPECT_EQ(1, sound->stops);
			EXPECT_EQ(0, sound->_voiceFlags);
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, WithoutSubtitlesASpokenLineIsOnlyHeard) {
	const std::string sample = "\xFF\x0A\x01\x02\xFF\x0A\x03\x04\xFF\x0A\x05\x06\xFF\x0A\x07\x08";
	const uint32 kSpriteSubtitles = 0x10000;
	struct Case {
		const char *what;
		bool subtitles;
		bool spoken;
		uint32 features;
		bool shown;
	};
	const Case cases[] = {
		{"a spoken line with subtitles", true, true, 0, true},
		{"a spoken line without subtitles", false, true, 0, false},
		{"a silent line without subtitles", false, false, 0, true},
		{"a game that shows its lines as sprites", true, false, kSpriteSubtitles, false},
	};
	for (const Case &c : cases) {
		TextGame g;
		Common::ConfigManager::instance().set("subtitles", c.subtitles);
		g.start(c.spoken ? sample + "Hi" : std::string("Hi"));
		TalkSound *sound = new TalkSound(g.e);
		delete g.e->_sound;
		g.e->_sound = sound;
		g.e->_game.features |= c.features;
		GameDriver::Result r = g.t.driver.play({
			g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 2; }, [&] {
				EXPECT_EQ(c.spoken ? 1u : 0u, sound->queued.size()) << c.what;
				// Shown or not, the line is said to its end.
				EXPECT_EQ(1, g.e->VAR(g.e->VAR_HAVE_MSG)) << c.what;
				if (c.shown) {
					EXPECT_EQ(0, g.wrongPixels("Hi", 160 - 13 / 2, 100 - 80)) << c.what;
				} else {
					EXPECT_EQ(0, g.wrongPixels("", 0, 0)) << c.what;
				}
				g.e->quitGame();
			}),
		}, 30000);
		EXPECT_TRUE(r.ok()) << c.what << ": " << r.failure;
	}
}

// The text rules of other versions, tried on the version-5 game told to be
// one of them.
void otherVersionsTextRules(TextGame &g) {
	Klerm::KlermEngine *e = g.e;
	const Klerm::GameSettings game = e->_game;
	byte out[64];
	// Messages as bytes: an escape's argument may hold a 0.
	auto convert = [&](std::vector<byte> msg) {
		msg.push_back(0);
		e->convertMessageToString(msg.data(), out, sizeof(out));
		return std::string((const char *)out);
	};

	// Indy3 writes a letter of its font as an escaped full stop, and in
	// one script as an escaped space.
	e->_game.id = Klerm::GID_INDY3;
	e->_game.version = 3;
	EXPECT_EQ("a\xE1" "b", convert({'a', 0xFF, '.', 'b'}));
	const int slot = 3;
	e->vm_slot[slot].number = 71;
	e->_currentScript = slot;
	EXPECT_EQ("\xE1", convert({0xFF, ' '}));
	e->_currentScript = 0xFF;
	e->vm_slot[slot].number = 0;
	e->_game = game;

	// A string escape names its string directly in version 5, through a
	// variable in version 3.
	const int kVar = 30, kString = 5;
	byte *text = e->_res->createResource(Klerm::rtString, kString, 3);
	memcpy(text, "Yo", 3);
	e->_klermVars[kVar] = kString;
	const std::vector<byte> byVariable = {'<', 0xFF, 7, kVar, 0, '>'};
	EXPECT_EQ("<>", convert(byVariable));
	e->_game.version = 3;
	EXPECT_EQ("<Yo>", convert(byVariable));
	e->_game = game;

	// From version 6 talk text keeps the actor's own speech offset, scaled
	// with it.
	Klerm::Actor *ego = e->_actors[kEgo];
	ego->_speechOffsetX = 30;
	ego->_scaleH = ego->_scaleV = 128;
	for (int version : {5, 6}) {
		e->_game.version = version;
		e->_textSlots[0].overhead = true;
		e->_printActor = kEgo;
		e->actorTalk((const byte *)"Hi");
		// 128 x 30 / 255 is 15, and half the rest 7.
		EXPECT_EQ(version == 6 ? 160 + 22 : 160, e->_textSlots[0].xpos) << "version " << version;
		EXPECT_EQ(100 - 60, e->_textSlots[0].ypos) << "version " << version;
		e->stopTalk();
	}
	e->_game = game;
}

// loom says nothing for an empty line; the NES font has two talk colours
// that each new speaker takes in turn.
void gameTalkRules(TextGame &g) {
	Klerm::KlermEngine *e = g.e;
	const Klerm::GameSettings game = e->_game;
	e->_game.id = Klerm::GID_LOOM;
	e->stopTalk();
	e->_printActor = kEgo;
	e->actorTalk((const byte *)"");
	EXPECT_EQ(0, e->_haveMsg);
	EXPECT_NE(kEgo, e->getTalkingActor());
	e->_game = game;

	const int kOther = 2;
	Klerm::Actor *other = e->derefActor(kOther, "test");
	other->_roomNum = e->derefActor(kEgo, "test")->_roomNum;
	e->_game.platform = Common::kPlatformNES;
	e->_nesSpeechColor = 0;
	e->_nesLastTalker = 0;
	const struct {
		int actor;
		byte color;
	} turns[] = {{kEgo, 1}, {kEgo, 1}, {kOther, 0}, {kEgo, 1}};
	for (const auto &turn : turns) {
		e->_printActor = turn.actor;
		e->actorTalk((const byte *)"Hi");
		EXPECT_EQ(turn.color, e->_charsetColor) << "actor " << turn.actor;
		e->stopTalk();
	}
	e->_game = game;
	other->_roomNum = 0;
}

TEST(KlermText, LoomAndTheNESKeepTheirOwnTalkRules) {
	TextGame g;
	g.start("Hi");
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 1; }, [&] {
			gameTalkRules(g);
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, TheOtherVersionsKeepTheirOwnTextRules) {
	TextGame g;
	g.start("Hi");
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 1; }, [&] {
			otherVersionsTextRules(g);
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, ARoomChangeEndsTheLineBeingSaid) {
	TextGame g;
	g.start("Hi", [](Assembler &boot) { boot.breakHere().breakHere().loadRoom(2); });
	GameDriver::Result r = g.t.driver.play({
		g.t.driver.when([&] { return g.e->_klermVars[kFrames] >= 2; }, [&] {
			EXPECT_EQ(2, g.e->_currentRoom);
			EXPECT_EQ(0, g.e->VAR(g.e->VAR_HAVE_MSG));
			EXPECT_EQ(0, g.e->_talkDelay);
			EXPECT_NE(kEgo, g.e->VAR(g.e->VAR_TALK_ACTOR));
			EXPECT_EQ(0, g.wrongPixels("", 0, 0));
			g.e->quitGame();
		}),
	}, 30000);
	EXPECT_TRUE(r.ok()) << r.failure;
}

TEST(KlermText, MessagesExpandTheirEscapes) {
	TextGame g;
	g.start("Hi");
	struct Case {
		const char *what;
		std::vector<byte> message;
		std::string expanded;
	};
	g.e->_klermVars[5] = -12;
	const Case cases[] = {
		{"a variable", {'a', 'b', 255, 4, 5, 0, 0}, "ab-12"},
		{"a mark that is never printed", {'a', '@', 'b', 0}, "ab"},
		{"a kept line end", {'a', 255, 2, 0}, std::string("a\xff\x02")},
		{"a colour", {'a', 255, 12, 7, 0, 'b', 0}, std::string("a\xff\x0c\x07") + std::string(1, '\0') + "b"},
	};
	for (const Case &c : cases) {
		byte out[64];
		int n = g.e->convertMessageToString(c.message.data(), out, sizeof(out));
		EXPECT_EQ(c.expanded, std::string((const char *)out, n)) << c.what;
	}
	byte small[4];
	const std::vector<byte> tooLong = {'a', 'b', 'c', 'd', 0};
	EXPECT_EXIT(g.e->convertMessageToString(tooLong.data(), small, sizeof(small)), testing::ExitedWithCode(1),
	            "convertMessageToString: buffer overflow!");
	const std::vector<byte> badEscape = {'a', 255, 11, 0, 0, 0};
	EXPECT_EXIT(g.e->convertMessageToString(badEscape.data(), small, sizeof(small)), testing::ExitedWithCode(1),
	            "string escape sequence 11 unknown");
}

// An escape whose code is the message's end is no code the text knows.
TEST(KlermTextDeathTest, AnEscapeEndingTheMessageIsAnUnknownEscape) {
	TextGame g;
	g.start("Hi");
	byte out[16];
	const std::vector<byte> cut = {'a', 255, 0, 0, 0};
	EXPECT_EXIT(g.e->convertMessageToString(cut.data(), out, sizeof(out)), testing::ExitedWithCode(1),
	            "string escape sequence 0 unknown");
}

// A conversion that fills the buffer to its last byte leaves no room for
// the end and stops; one byte more and it fits. The oldest games keep a
// string as one character a variable.
TEST(KlermText, InsertedTextsFillTheBufferOnlyUpToItsEnd) {
	TextGame g;
	g.start("Hi");
	g.e->_klermVars[5] = -12;
	const std::vector<byte> number = {'a', 'b', 255, 4, 5, 0, 0};
	byte out[8];
	EXPECT_EQ(5, g.e->convertMessageToString(number.data(), out, 6));
	EXPECT_EQ("ab-12", std::string((const char *)out));
	EXPECT_EXIT(g.e->convertMessageToString(number.data(), out, 5), testing::ExitedWithCode(1),
	            "convertMessageToString: buffer overflow!");

	const Klerm::GameSettings game = g.e->_game;
	g.e->_game.version = 2;
	const int kFirst = 30;
	const char letters[] = {'H', '@', 'o', 0};
	for (int i = 0; i < 4; i++)
		g.e->_klermVars[kFirst + i] = 0x100 | letters[i];
	g.e->_klermVars[kFirst + 3] = 0;
	const std::vector<byte> string = {'<', 255, 7, kFirst, 0, '>', 0};
	byte text[16];
	const int n = g.e->convertMessageToString(string.data(), text, sizeof(text));
	EXPECT_EQ("<Ho>", std::string((const char *)text, n));
	g.e->_game = game;
}

} // End of anonymous namespace
