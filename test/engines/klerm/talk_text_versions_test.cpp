// Talk text of the later versions and of the HE games: pages of version 7
// gathered as subtitle lines, the 32-bit escapes of version 8, and the HE
// messages with their code character that start the lines of the speech
// file.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/sound.h"
#include "test/engines/klerm/charset_writer.h"
#include "test/engines/klerm/nut_font_writer.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/engines/klerm/stack_game.h"

#include <string>
#include <string.h>
#include <vector>

namespace {

using KlermTest::StackAssembler;

const int kNarrator = 255;
const int kHETalkSound = 1;

// A game of one room, its text charset 1 loaded by the boot script.
void startTextGame(StackGame &g, const std::vector<std::pair<std::string, std::vector<byte>>> &files = {}) {
	StackAssembler boot(g.version);
	boot.call(KlermTest::kOpCursorCommand, {1}, 156).loadRoom(1).stopObjectCode();
	KlermTest::Game game = g.game(boot);
	const bool he = g.heversion != 0;
	KlermTest::Room room = KlermTest::pictureRoom(1, KlermTest::detailedPicture(he ? 640 : 320, he ? 480 : 200, 4, 6));
	room.entryCode = room.exitCode = {0x65};
	game.rooms[0] = room;
	game.charsets.push_back(KlermTest::simpleFont("HiHoab"));
	for (const auto &f : files)
		g.t.dir.writeFile(f.first, f.second);
	if (g.version == 8) {
		// Version 8 draws its text in the NUT fonts beside the game.
		KlermTest::NutFont font;
		font.glyphs.resize(128);
		for (KlermTest::NutGlyph &glyph : font.glyphs)
			glyph.picture = KlermTest::Picture(6, 8);
		for (int n = 0; n < 2; n++)
			g.t.dir.writeFile("font" + std::to_string(n) + ".nut", KlermTest::nutFont(font));
	}
	g.start(game);
	ASSERT_TRUE(g.e) << g.t.lastError();
	g.e->runBootscript();
	// The camera stands still, as after the room's first frame: talk text
	// waits while it moves.
	g.e->camera._previous = g.e->camera._cur;
}

std::vector<byte> bytesOf(const std::string &s) {
	std::vector<byte> v(s.begin(), s.end());
	v.push_back(0);
	return v;
}

// The narrator says msg: the first page is printed at once.
void say(Klerm::KlermEngine *e, const std::vector<byte> &msg) {
	// As a print opcode starts: the text slot's defaults, charset 1.
	e->_textSlots[0].loadDefault();
	e->_printActor = kNarrator;
	e->actorTalk(msg.data());
}

std::vector<std::string> subtitleLines(Klerm::KlermEngine_v7 *e) {
	std::vector<std::string> lines;
	for (int i = 0; i < e->_subtitleQueuePos; i++)
		lines.push_back((const char *)e->_subtitleQueue[i].text);
	return lines;
}

TEST(KlermTalkText, AVersion7MessageOfTwoPagesShowsBothInTurn) {
	StackGame g("dig", 7);
	startTextGame(g);
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	say(e, bytesOf("Hi\xFF\x03Ho"));
	EXPECT_EQ(std::vector<std::string>{"Hi"}, subtitleLines(e));
	// Still printing: the next page waits for the delay.
	EXPECT_EQ(1, e->_haveMsg);
	EXPECT_GT(e->_talkDelay, 0);
	e->_talkDelay = 0;
	e->CHARSET_1();
	EXPECT_EQ(std::vector<std::string>{"Ho"}, subtitleLines(e));
	EXPECT_EQ(2, e->_haveMsg);
	// The last page's delay ends the message.
	e->_talkDelay = 0;
	e->CHARSET_1();
	EXPECT_EQ(0, e->_haveMsg);
	EXPECT_TRUE(subtitleLines(e).empty());
}

TEST(KlermTalkText, FromVersion7TheByte254IsACharacter) {
	StackGame g("dig", 7);
	startTextGame(g);
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	say(e, bytesOf("a\xFE" "b"));
	EXPECT_EQ(std::vector<std::string>{"a\xFE" "b"}, subtitleLines(e));
}

TEST(KlermTalkText, Version8EscapesCarryTheirArgumentsIn32Bits) {
	StackGame g("comi", 8);
	startTextGame(g);
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	const int kVar = 200;
	e->_klermVars[kVar] = -12;
	struct Case {
		const char *what;
		std::vector<byte> message;
		std::vector<byte> converted;
	};
	const Case cases[] = {
		{"a variable", {'a', 255, 4, kVar, 0, 0, 0, 'b', 0}, {'a', '-', '1', '2', 'b'}},
		{"a colour", {'a', 255, 12, 7, 0, 0, 0, 'b', 0}, {'a', 255, 12, 7, 0, 0, 0, 'b'}},
	};
	for (const Case &c : cases) {
		byte out[64];
		const int n = e->convertMessageToString(c.message.data(), out, sizeof(out));
		EXPECT_EQ(c.converted, std::vector<byte>(out, out + n)) << c.what;
	}
	// The talk text reads the colour's four bytes and goes on after them.
	say(e, cases[1].message);
	EXPECT_EQ(std::vector<std::string>{"ab"}, subtitleLines(e));
	// Version 8 leaves nobody talking once the line has gone.
	e->stopTalk();
	EXPECT_EQ(0, e->VAR(e->VAR_TALK_ACTOR));
	EXPECT_EQ(0, e->VAR(e->VAR_HAVE_MSG));
}

TEST(KlermTalkText, HEMessagesDropTheirNotesForTranslators) {
	const uint32 kLocalizedText = 0x2000;
	struct Case {
		const char *gameid;
		uint32 features;
		std::string message;
		std::string converted;
	};
	const Case cases[] = {
		{"airport", 0, "a(Px)b", "a(Px)b"},
		{"airport", 0, "a[x]b", "a[x]b"},
		{"airport", kLocalizedText, "a[x]b", "ab"},
		{"airport", 0, "a\xFF\x04" "b@", "a\xFF\x04" "b@"},
		{"freddi2", 0, "a(Px)b", "ab"},
		{"freddi2", 0, "a(px)b(Qy)", "ab(Qy)"},
		{"freddi2", 0, "a(Pxx", "a"},
		{"freddi2", kLocalizedText, "a[xx", "a"},
	};
	for (const Case &c : cases) {
		StackGame g(c.gameid);
		startTextGame(g);
		g.e->_game.features |= c.features;
		byte out[64];
		const std::vector<byte> msg = bytesOf(c.message);
		const int n = g.e->convertMessageToString(msg.data(), out, sizeof(out));
		EXPECT_EQ(c.converted, std::string((const char *)out, n)) << c.gameid << " " << c.message;
	}
}

// An HE game with a speech file of one line; where the line starts.
struct SpeakingHEGame {
	StackGame g;
	std::vector<byte> line = KlermTest::heDigiSound(std::vector<byte>(900, 0xC0), 11025, 0, {}, "TALK");
	uint32 at = 0;

	explicit SpeakingHEGame(const char *gameid) : g(gameid) {
		KlermTest::HESpeechFile speech;
		speech.add(KlermTest::heDigiSound(std::vector<byte>(100, 0x40), 11025, 0, {}, "TALK"));
		at = speech.add(line);
		// The games below HE 74 keep their speech scrambled.
		startTextGame(g, {{std::string(gameid) + ".he2", g.heversion < 74 ? speech.scrambled() : speech.bytes}});
	}
	// Whether the talk sound holds the line.
	bool lineLoaded() const {
		const byte *p = g.e->_res->dataAddress(Klerm::rtSound, kHETalkSound);
		return p && std::vector<byte>(p, p + g.e->getResourceSize(Klerm::rtSound, kHETalkSound)) == line;
	}
};

TEST(KlermTalkText, AnHELineStartsTheSpeechItNames) {
	struct Case {
		const char *gameid;
		std::string before, after;
		bool subtitles;
	};
	const Case cases[] = {
		{"airport", "@t", "@Hi", true},
		{"airport", "@T", ",99@Hi", true},
		{"freddi2", "\x7Ft", "\x7FHi", true},
		{"freddi2", "\x7FT", ",7\x7FHi", true},
		{"freddi2", "\x7Ft", "\x7FHi", false},
	};
	for (const Case &c : cases) {
		SpeakingHEGame h(c.gameid);
		ASSERT_TRUE(h.g.e);
		Common::ConfigManager::instance().set("subtitles", c.subtitles);
		const std::string msg = c.before + std::to_string(h.at) + c.after;
		say(h.g.e, bytesOf(msg));
		const std::string what = std::string(c.gameid) + " " + c.before + (c.subtitles ? "" : " without subtitles");
		EXPECT_TRUE(h.lineLoaded()) << what;
		EXPECT_EQ(1, h.g.e->_haveMsg) << what;
		// The digits are not printed: two letters of 6 pixels moved the pen. Without
		// subtitles the spoken line is not drawn at all.
		EXPECT_EQ(c.subtitles ? 2 * 6 : 0, h.g.e->_nextLeft - h.g.e->_textSlots[0].xpos) << what;
	}
}

TEST(KlermTalkText, AnHE71LineStartsItsSpeechFromTheEscape) {
	SpeakingHEGame h("freddi");
	ASSERT_TRUE(h.g.e);
	std::string msg;
	for (int half = 0; half < 4; half++) {
		const uint32 value = half < 2 ? h.at : (uint32)h.line.size();
		const uint16 word = half % 2 == 0 ? (uint16)(value & 0xFFFF) : (uint16)(value >> 16);
		msg += std::string("\xFF\x0A") + (char)(word & 0xFF) + (char)(word >> 8);
	}
	say(h.g.e, bytesOf(msg + "Hi"));
	EXPECT_TRUE(h.lineLoaded());
	EXPECT_FALSE(h.g.e->_haveActorSpeechMsg);
}

TEST(KlermTalkText, HELetterCodesEndPagesAndMessages) {
	struct Case {
		const char *what;
		const char *message;
		int haveMsg;
		bool keepText;
	};
	const Case cases[] = {
		{"the end of a page", "Hi@wHo", 0xFF, false},
		{"the end of a message, kept", "Hi@h", 0, true},
		{"a new line", "Hi@nHo", 1, false},
	};
	for (const Case &c : cases) {
		StackGame g("airport");
		startTextGame(g);
		say(g.e, bytesOf(c.message));
		EXPECT_EQ(c.haveMsg, g.e->_haveMsg) << c.what;
		EXPECT_EQ(c.keepText, g.e->_keepText) << c.what;
	}
	StackGame g("airport");
	startTextGame(g);
	EXPECT_EXIT(say(g.e, bytesOf("Hi@x")), testing::ExitedWithCode(1), "handleNextCharsetCode: invalid code 120");
}

TEST(KlermTalkText, TheEndOfAnHESpeechEndsItsLine) {
	SpeakingHEGame h("freddi2");
	ASSERT_TRUE(h.g.e);
	Klerm::KlermEngine *e = h.g.e;
	say(e, bytesOf("\x7Ft" + std::to_string(h.at) + "\x7FHi"));
	e->_talkDelay = 0;
	// Printed, and waiting for its speech.
	e->CHARSET_1();
	EXPECT_EQ(1, e->_haveMsg);
	// The sound tells the text of the speech's end.
	e->_haveMsg = 3;
	e->_talkDelay = 10;
	e->CHARSET_1();
	EXPECT_EQ(0, e->_haveMsg);
	EXPECT_EQ(0, e->_talkDelay);
	// From HE 60 nobody talks once a line has gone.
	EXPECT_EQ(0, e->VAR(e->VAR_TALK_ACTOR));
}

TEST(KlermTalkText, HE72TextTakesTheColourOfItsTextSlot) {
	const int kActor = 1, kSlotColour = 9, kActorColour = 200;
	StackGame g("airport");
	startTextGame(g);
	Klerm::KlermEngine *e = g.e;
	Klerm::Actor *a = e->derefActor(kActor, "test");
	a->_roomNum = (byte)e->_currentRoom;
	a->_speechColor = kActorColour;
	e->_textSlots[0].loadDefault();
	e->_textSlots[0].color = kSlotColour;
	e->_printActor = kActor;
	e->actorTalk(bytesOf("Hi").data());
	EXPECT_EQ(kSlotColour, e->_charsetColor);
	EXPECT_TRUE(a->_heIsTalking);
	e->stopTalk();
	EXPECT_FALSE(a->_heIsTalking);
}

TEST(KlermTalkText, HE80CharsetsAreToldToTheScripts) {
	StackGame g("freddi2");
	startTextGame(g);
	EXPECT_EQ(1, g.e->VAR(g.e->VAR_CURRENT_CHARSET));
}

// Pixels of the colour in the main screen's front and back buffers, in
// the rows and columns the text slot's line may cover.
struct TextPixels {
	int front = 0, back = 0;
};
TextPixels textPixels(Klerm::KlermEngine *e, int x, int y, byte color) {
	const Klerm::VirtScreen &vs = e->_virtScreens[Klerm::kMainVirtScreen];
	TextPixels n;
	for (int row = y; row < y + 16; row++)
		for (int col = x; col < x + 40; col++) {
			n.front += *vs.getPixels(col, row) == color;
			n.back += *vs.getBackPixels(col, row) == color;
		}
	return n;
}

TEST(KlermTalkText, AScriptLineOfSlot1StaysInTheRoomPictureUnlessItAnimates) {
	const int kX = 100, kY = 50, kColour = 200;
	for (bool noTalkAnim : {false, true}) {
		StackGame g;
		startTextGame(g);
		Klerm::KlermEngine *e = g.e;
		Klerm::TextSlot &slot = e->_textSlots[1];
		slot.loadDefault();
		slot.xpos = kX;
		slot.ypos = kY;
		slot.color = kColour;
		slot.noTalkAnim = noTalkAnim;
		e->drawString(1, bytesOf("Hi").data());
		const TextPixels n = textPixels(e, kX, kY + e->_screenTop - e->_virtScreens[Klerm::kMainVirtScreen].topline, kColour);
		EXPECT_GT(n.front, 10) << noTalkAnim;
		EXPECT_EQ(noTalkAnim ? 0 : n.front, n.back) << noTalkAnim;
	}
}

TEST(KlermTalkText, HELinesBreakAtTheirNewLineCode) {
	struct Case {
		const char *gameid;
		std::string message;
		bool newLine;
	};
	const Case cases[] = {
		{"airport", "H@ni", true},
		{"freddi2", "H\x7Fni", true},
		{"airport", "H@xi", false},
		{"airport", "H\xFF\x01i", false},
	};
	for (const Case &c : cases) {
		StackGame g(c.gameid);
		startTextGame(g);
		Klerm::KlermEngine *e = g.e;
		Klerm::TextSlot &slot = e->_textSlots[1];
		slot.loadDefault();
		slot.xpos = 100;
		slot.ypos = 50;
		e->drawString(1, bytesOf(c.message).data());
		Klerm::CharsetRenderer *r = e->_charsetRenderer;
		const int lineHeight = r->getFontHeight();
		EXPECT_EQ(e->_screenTop + 50 + (c.newLine ? lineHeight : 0), r->_top) << c.gameid << " " << c.message;
		// The letter after the code starts the new line.
		if (c.newLine) {
			EXPECT_EQ(100 + 6, r->_left) << c.gameid << " " << c.message;
		}
	}
}

// The spoken lines handed to the sound object, kept.
class LineSound : public Klerm::Sound {
public:
	explicit LineSound(Klerm::KlermEngine *vm) : Klerm::Sound(vm, nullptr) {}
	void queueTalkSound(uint32 offset, uint32 length, int kind, int) override {
		queued.push_back({offset, length, (uint32)kind});
	}
	std::vector<std::vector<uint32>> queued;
};

TEST(KlermTalkText, ADebugLineWithASampleIsSilentInSamnmaxsSubtitleMode) {
	// Offset 0x04030201 and size 0x08070605, in four escapes of 16 bits.
	const std::string sample = "\xFF\x0A\x01\x02\xFF\x0A\x03\x04\xFF\x0A\x05\x06\xFF\x0A\x07\x08";
	struct Case {
		const char *gameid;
		int soundMode;
		bool heard;
	};
	const Case cases[] = {{"samnmax", 2, false}, {"samnmax", 0, true}, {"tentacle", 2, true}};
	for (const Case &c : cases) {
		StackGame g(c.gameid);
		startTextGame(g);
		LineSound *sound = new LineSound(g.e);
		delete g.e->_sound;
		g.e->_sound = sound;
		if (VAR_EXISTS(g.e->VAR_V6_SOUNDMODE))
			g.e->VAR(g.e->VAR_V6_SOUNDMODE) = c.soundMode;
		g.e->printString(2, bytesOf(sample).data());
		const std::vector<std::vector<uint32>> want = {{0x04030201u, 0x08070605u, 1u}};
		EXPECT_EQ(c.heard ? want : std::vector<std::vector<uint32>>(), sound->queued) << c.gameid << " " << c.soundMode;
	}
}

// Version 8 lays a wrapped message out as a block that keeps 10 pixels
// from the screen's sides; its lines are subtitles, shown only with the
// setting on, and a line of one space is none.
TEST(KlermTalkText, Version8LaysAWrappedMessageOutInsideTheScreen) {
	StackGame g("comi", 8);
	startTextGame(g);
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	ASSERT_EQ(640, e->_screenWidth);
	ASSERT_EQ(480, e->_screenHeight);
	struct Case {
		const char *what;
		int xpos, ypos;
		bool center;
		std::vector<int> xs, ys;
	};
	// Each line of two 6-pixel glyphs measures 13; the font is 8 high, so
	// the block of 3 lines is 28.
	const Case cases[] = {
		{"in the middle", 300, 200, false, {300, 300, 300}, {200, 208, 216}},
		{"at the bottom right", 630, 470, false, {617, 617, 617}, {442, 450, 458}},
		{"centred at the top left", 5, 0, true, {10, 10, 10}, {10, 18, 26}},
	};
	for (const Case &c : cases) {
		Klerm::TextSlot &slot = e->_textSlots[0];
		slot._default.xpos = (int16)c.xpos;
		slot._default.ypos = (int16)c.ypos;
		slot._default.center = c.center;
		slot._default.overhead = false;
		say(e, bytesOf("Hi\xFF\x01Ho\xFF\x01" "ab"));
		EXPECT_EQ((std::vector<std::string>{"Hi", "Ho", "ab"}), subtitleLines(e)) << c.what;
		for (int i = 0; i < e->_subtitleQueuePos && i < 3; i++) {
			EXPECT_EQ(c.xs[i], e->_subtitleQueue[i].xpos) << c.what << " line " << i;
			EXPECT_EQ(c.ys[i], e->_subtitleQueue[i].ypos) << c.what << " line " << i;
		}
		// The slot's own place is kept for the next message.
		EXPECT_EQ(c.xpos, slot.xpos) << c.what;
		if (c.center)
			break;
		e->stopTalk();
	}

	const int queued = e->_subtitleQueuePos;
	e->addSubtitleToQueue((const byte *)" ", Common::Point(20, 20), 1, 1);
	EXPECT_EQ(queued, e->_subtitleQueuePos);
	e->VAR(e->VAR_VOICE_MODE) = 1;
	for (bool subtitles : {true, false}) {
		Common::ConfigManager::instance().set("subtitles", subtitles);
		e->_blastTextQueuePos = 0;
		e->processSubtitleQueue();
		EXPECT_EQ(subtitles ? queued : 0, e->_blastTextQueuePos) << (subtitles ? "with" : "without") << " subtitles";
	}
	Common::ConfigManager::instance().set("subtitles", true);
	e->_blastTextQueuePos = 0;
}

// A charset change inside a version 8 message holds for the subtitle lines
// queued after it: each line takes the charset current when it is queued
// (a wrapped message queues all its lines once the message is read).
TEST(KlermTalkText, Version8SubtitleLinesTakeTheCharsetCurrentWhenTheyAreQueued) {
	StackGame g("comi", 8);
	startTextGame(g);
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	// "Hi", a new line, charset 0 (four argument bytes and the byte the
	// charset code passes over), "Ho".
	const std::vector<byte> message = {'H', 'i', 255, 1, 255, 14, 0, 0, 0, 0, 'X', 'H', 'o', 0};
	Klerm::TextSlot &slot = e->_textSlots[0];
	slot._default.charset = 1;
	slot._default.xpos = 100;
	slot._default.ypos = 100;
	slot._default.overhead = false;
	slot._default.center = false;

	// Laid out line by line: the first line before the change, the second after.
	slot.loadDefault();
	slot.wrapping = false;
	e->_printActor = kNarrator;
	e->setTalkingActor(kNarrator);
	e->_charsetColor = 7;
	memcpy(e->_charsetBuffer, message.data(), message.size());
	e->_charsetBufPos = 0;
	e->_haveMsg = 1;
	e->_talkDelay = 0;
	e->_keepText = false;
	e->VAR(e->VAR_HAVE_MSG) = 0;
	e->CHARSET_1();
	ASSERT_EQ((std::vector<std::string>{"Hi", "Ho"}), subtitleLines(e));
	EXPECT_EQ(1, e->_subtitleQueue[0].charset);
	EXPECT_EQ(0, e->_subtitleQueue[1].charset) << "the line after the change is in the new charset";
	e->stopTalk();

	// Wrapped: every line is queued after the whole message was read.
	say(e, message);
	ASSERT_EQ((std::vector<std::string>{"Hi", "Ho"}), subtitleLines(e));
	EXPECT_EQ(0, e->_subtitleQueue[0].charset);
	EXPECT_EQ(0, e->_subtitleQueue[1].charset);
}

// A centred blast text never starts left of column 0, on every line; the
// byte 11 is not drawn.
TEST(KlermTalkText, ACentredBlastTextStaysOnTheScreen) {
	StackGame g("dig", 7);
	startTextGame(g);
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	e->_blastTextQueuePos = 0;
	e->enqueueBlastText((const byte *)"Hi\nHoab", 5, 20, 7, 1, true);
	e->enqueueBlastText((const byte *)"H\x0Bi", 100, 60, 7, 1, false);
	e->drawBlastTexts();
	const Common::Rect centred = e->_blastTextQueue[0].rect;
	EXPECT_EQ(0, centred.left);
	// Two lines of the 7-row glyphs, one font height apart.
	EXPECT_EQ(e->_screenTop + 20, centred.top);
	EXPECT_EQ(e->_screenTop + 20 + e->_charsetRenderer->getFontHeight() + 7, centred.bottom);
	EXPECT_EQ(4 * 6, centred.right);
	EXPECT_EQ(100 + 2 * 6, e->_blastTextQueue[1].rect.right);
	e->clearBlastTexts();
	EXPECT_EQ(0, e->_blastTextQueuePos);
}

} // End of anonymous namespace
