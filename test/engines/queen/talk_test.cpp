#include "engines/queen/talk.h"

#include "common/codes.h"
#include "engines/queen/graphics.h"
#include "engines/queen/logic.h"
#include "engines/queen/walk.h"
#include "test/engines/queen/dog_writer.h"
#include "test/engines/queen/scene_game.h"
#include "test/engines/queen/world_rig.h"
#include "test/support/byte_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Queen::DialogueNode;
using Queen::Talk;
using QueenWorld::WorldRig;
using QueenWorld::WorldTables;

WorldTables talkTables() {
	WorldTables t;
	t.roomEnds = { 1 };
	t.objects.push_back({ 1, 100, 100, 1, 0 });
	return t;
}

typedef QueenFixture::DogFile::Node NodeSpec;
typedef QueenFixture::DogFile::Line Line;

// A .DOG file, its 20-byte header included. levels[l][n] is node n of
// level l + 1; Joe's list starts with his first line (id 0).
std::vector<byte> dogFile(const std::vector<std::vector<NodeSpec> > &levels, const std::vector<Line> &joe,
                          const std::vector<Line> &person, int16 cutSlot = 0, int16 cutValue = 1,
                          const std::string &cutaway = "", int16 uniqueKey = 3) {
	QueenFixture::DogFile d;
	d.levels = levels;
	d.joe = joe;
	d.person = person;
	d.cutSlot = cutSlot;
	d.cutValue = cutValue;
	d.cutaway = cutaway;
	d.uniqueKey = uniqueKey;
	return QueenFixture::dogBytes(d);
}

// A conversation with scripted input: the key verbs are handed out one per
// frame while the options are on the panel (or the frame reads the player's
// input); voices and Joe's replies are noted.
class ScriptedTalk : public Talk {
public:
	explicit ScriptedTalk(WorldRig *rig) : Talk(rig), rig(rig) {
		actor.bobNum = 1;
		actor.color = 5;
		actor.bankNum = 15;
		actor.x = 100;
		actor.y = 120;
	}

	std::vector<int> verbs;
	std::vector<std::string> voices;
	std::vector<int> replies;
	std::vector<int> grabs;
	std::vector<std::pair<int, int> > joeMoves;
	std::vector<std::string> panelRows;
	std::vector<bool> downArrow;
	std::string quitOnVoice;
	int updates = 0;
	int verb = 0;
	bool quit = false;
	bool noPerson = false;
	int lang = Common::EN_ANY;
	Queen::ActorData actor = {};
	WorldRig *rig;

	using Talk::findDialogueString;

protected:
	void update(bool checkPlayerInput) override {
		// A conversation that never ends is a fault: quit it so the test fails.
		if (++updates > 5000)
			quit = true;
		const bool optionsShown = !rig->display()->textAt(156).empty();
		if ((checkPlayerInput || optionsShown) && !verbs.empty()) {
			panelRows.push_back(rig->display()->textAt(156).c_str());
			panelRows.push_back(rig->display()->textAt(166).c_str());
			downArrow.push_back(rig->graphics()->bob(Talk::ARROW_BOB_DOWN)->active);
			verb = verbs.front();
			verbs.erase(verbs.begin());
		}
	}
	bool talkQuit() const override { return quit; }
	void talkQuitReset() override { quit = false; }
	bool cutawayQuit() const override { return false; }
	bool cutawayRunning() const override { return false; }
	int keyVerb() const override { return verb; }
	void clearKeyVerb() override { verb = 0; }
	int mouseButton() const override { return 0; }
	void clearMouseButton() override {}
	Common::Point mousePos() const override { return Common::Point(0, 0); }
	void playSpeech(const char *name) override {
		voices.push_back(name);
		if (quitOnVoice == name)
			quit = true;
	}
	void stopSpeech() override {}
	bool speechActive() const override { return false; }
	bool speechOn() const override { return false; }
	bool speechFileExists() const override { return false; }
	bool preparePerson(uint16, Queen::Person *out) override {
		if (noPerson)
			return false;
		out->actor = &actor;
		out->name = "BOB";
		out->anim = 0;
		out->bobFrame = 0;
		return true;
	}
	uint16 personObject(uint16) override { return 1; }
	void joeFace() override {}
	void playJoeGrabPose(int pose) override { grabs.push_back(pose); }
	void joeSays(int reply) override { replies.push_back(reply); }
	void moveJoe(int16 x, int16 y) override { joeMoves.push_back({ x, y }); }
	void addItem(int16 item) override { items.push_back(item); }
	void removeItem(int16 item) override { items.push_back(-item); }

public:
	std::vector<int> items;

protected:
	int language() const override { return lang; }
};

const std::vector<Line> kJoeLines = { { 0, "Hi" }, { 10, "Ask" }, { 11, "Leave" }, { 12, "Secret" }, { 13, "Thanks" } };
const std::vector<Line> kPersonLines = { { 1, "Hello there" }, { 10, "About that" }, { 11, "Goodbye" } };

// Level 1: option 1 leads to level 2 and sets state 5, option 2 ends the
// talk, option 3 shows only while state 6 holds 2. Level 2: one option
// that ends the talk.
std::vector<std::vector<NodeSpec> > kTree = {
	{ { 1, 0, 0, 0 }, { 10, 20, 5, 1 }, { 11, -1, 0, 0 }, { 12, 0, -6, 2 } },
	{ { 10, 0, 0, 0 }, { 13, -1, 0, 0 } },
};

TEST(QueenTalk, CountedStringsAdvanceByLengthAndAlignment) {
	struct Case {
		std::vector<byte> data;
		uint32 start;
		int maxLength, align;
		bool ok;
		const char *text;
		uint32 next;
	} cases[] = {
		{ { 0, 9, 9 }, 0, 20, 4, true, "", 1 },                 // empty: its length byte only
		{ { 2, 'a', 'b', 0, 9 }, 0, 20, 4, true, "ab", 4 },
		{ { 3, 'a', 'b', 'c', 9 }, 0, 20, 2, true, "abc", 4 },
		{ { 9, 1, 'x', 0 }, 1, 20, 2, true, "x", 4 },          // aligned from the data's start
		{ { 5, 'a', 'b' }, 0, 20, 2, false, "", 3 },             // reaches past the end
		{ { 3, 'a', 'b', 'c' }, 0, 2, 2, false, "", 4 },         // longer than allowed
		{ { 1 }, 4, 20, 2, false, "", 4 },                       // starts past the end
	};
	for (const Case &c : cases) {
		char buf[Talk::MAX_STRING_SIZE] = "junk";
		uint32 at = c.start;
		EXPECT_EQ(c.ok, Talk::readCountedString(c.data.data(), (uint32)c.data.size(), at, buf, c.maxLength, c.align)) << c.text;
		EXPECT_STREQ(c.text, buf);
		EXPECT_EQ(c.next, at) << c.text;
	}
}

TEST(QueenTalk, SpeechRowsAreFoundByNameStateAndFacing) {
	struct Case {
		const char *name;
		int state, facing;
		int body, bf, rf;
	} cases[] = {
		{ "JOE", 0, 1, 1, 10, 2 },
		{ "joe", 0, 3, 3, 28, 2 },      // names compare without case
		{ "JOE", 0, 4, 5, 38, 1 },
		{ "JOE", 1, 1, 1, 45, -1 },
		{ "LOLA", 6, 0, 31, 0, 0 },
		{ "NAOMI", 7, 0, 1, 12, -1 },
		{ "NOBODY", 0, 0, 0, 0, 0 },    // the closing row
		{ "JOE", 0, 2, 0, 0, 0 },       // facings compare exactly
	};
	for (const Case &c : cases) {
		const Queen::SpeechParameters *p = Talk::findSpeechParameters(c.name, c.state, c.facing);
		EXPECT_EQ(c.body, p->body) << c.name << " " << c.state << " " << c.facing;
		EXPECT_EQ(c.bf, p->bf) << c.name;
		EXPECT_EQ(c.rf, p->rf) << c.name;
	}
	EXPECT_STREQ("*", Talk::findSpeechParameters("NOBODY", 0, 0)->name);
	EXPECT_STREQ("T047,048,049,050,051,000", Talk::findSpeechParameters("WITCH", 3, 0)->animation);
}

TEST(QueenTalk, SentencesAreCutIntoVoicedSegmentsAtCommands) {
	struct Case {
		const char *sentence;
		int lang;
		std::vector<std::string> voices;
	} cases[] = {
		{ "Hello", Common::EN_ANY, { "PRE1" } },
		{ "One*00Two*00Three", Common::EN_ANY, { "PRE1", "PRE2", "PRE3" } },
		{ "*GDTaken", Common::EN_ANY, { "PRE2" } },               // the grab has no segment
		{ "*QQRest", Common::EN_ANY, { "PRE1", "PRE2" } },        // unknown command counts as 0
		{ "A*00B", Common::FR_FRA, { "c30e_101" } },              // never plays c30e_102
		{ "A*00B", Common::EN_ANY, { "c30e_101", "c30e_102" } },
		{ "Cut*X", Common::EN_ANY, { "PRE1" } },                  // a command cut short
		{ "Walk*XY01(12", Common::EN_ANY, { "PRE1" } },           // a walk cut short
		{ "", Common::EN_ANY, {} },
	};
	WorldRig rig(talkTables());
	rig.talkSpeed(30);
	for (const Case &c : cases) {
		ScriptedTalk t(&rig);
		t.lang = c.lang;
		const char *prefix = c.lang == Common::FR_FRA || std::string(c.sentence) == "A*00B" ? "c30e_10" : "PRE";
		EXPECT_FALSE(t.speakSentence(c.sentence, 0, prefix));
		EXPECT_EQ(c.voices, t.voices) << c.sentence;
		EXPECT_EQ(Queen::WALK_SPEAK, rig.logic()->joeWalk());
	}
}

TEST(QueenTalk, CommandsWaitWalkGrabAndTurn) {
	WorldRig rig(talkTables());
	rig.talkSpeed(30);

	ScriptedTalk pause(&rig);
	pause.speakSentence("Wait*WT", 0, "W");
	EXPECT_EQ(std::vector<std::string>({ "W1" }), pause.voices);
	EXPECT_EQ(10, pause.updates);

	ScriptedTalk walk(&rig);
	walk.speakSentence("*XY01(123,045)Go", 0, "P");
	ASSERT_EQ(1u, walk.joeMoves.size());
	EXPECT_EQ(std::make_pair(123, 45), walk.joeMoves[0]);
	EXPECT_EQ(std::vector<std::string>({ "P1", "P2" }), walk.voices);

	ScriptedTalk grab(&rig);
	grab.speakSentence("*GD*GMx", 0, "P");
	EXPECT_EQ(std::vector<int>({ 1, 3 }), grab.grabs);

	ScriptedTalk turn(&rig);
	rig.logic()->joeFacing(3);
	turn.speakSentence("Left*FL", 0, "P");
	EXPECT_EQ(1, rig.logic()->joeFacing());
	turn.speakSentence("Back*FB", 0, "P");
	EXPECT_EQ(4, rig.logic()->joeFacing());
}

TEST(QueenTalk, PersonsShowTheirSpeechFrameAndTurn) {
	WorldRig rig(talkTables());
	rig.talkSpeed(30);
	rig.subtitles(true);
	ScriptedTalk t(&rig);
	Queen::Person p = { &t.actor, "BOB", 0, 0 };
	Queen::Bob *bob = rig.graphics()->bob(1);
	bob->animating = true;
	// A speaker far off the screen still gets its text inside it.
	bob->x = 1000;
	bob->y = 500;
	t.speakSentence("Look*FL", &p, "B");
	EXPECT_FALSE(bob->animating);
	EXPECT_EQ(32, bob->frameNum);
	EXPECT_TRUE(bob->xflip);
	EXPECT_EQ(-3, rig.logic()->objectData(1)->image);
	t.speakSentence("Right*FR", &p, "B");
	EXPECT_FALSE(bob->xflip);
	EXPECT_EQ(-4, rig.logic()->objectData(1)->image);
	EXPECT_EQ(std::vector<std::string>({ "B1", "B1" }), t.voices);
}

// The logic's own lookup of the room's persons, not the fixed object above.
class RoomPersonTalk : public ScriptedTalk {
public:
	explicit RoomPersonTalk(WorldRig *rig) : ScriptedTalk(rig) {}

protected:
	uint16 personObject(uint16 n) override { return Talk::personObject(n); }
};

TEST(QueenTalk, PersonFacingIsReadAndSetOnTheObjectOfItsBob) {
	// Two persons in room 1: object 1 (bob 1) faces left, object 2 (bob 2)
	// faces right. The speaker is bob 1; its actor's name text is number 2.
	WorldTables t;
	t.roomEnds = { 2 };
	t.objects.push_back({ 1, 100, 100, 1, -3 });
	t.objects.push_back({ 2, 150, 100, 1, -4 });
	WorldRig rig(t);
	rig.logic()->currentRoom(1);
	rig.talkSpeed(30);
	RoomPersonTalk talk(&rig);
	talk.actor.name = 2;
	Queen::Person p = { &talk.actor, "BOB", 0, 0 };
	Queen::Bob *bob = rig.graphics()->bob(1);

	talk.speakSentence("Look", &p, "B");
	EXPECT_TRUE(bob->xflip) << "object 1 faces left";

	talk.speakSentence("Right*FR", &p, "B");
	EXPECT_FALSE(bob->xflip);
	EXPECT_EQ(-4, rig.logic()->objectData(1)->image);
	talk.speakSentence("Left*FL", &p, "B");
	EXPECT_EQ(-3, rig.logic()->objectData(1)->image);
	EXPECT_EQ(-4, rig.logic()->objectData(2)->image) << "the other person keeps its facing";
}

// Notes where the first text line stands while the sentence is said.
class TextWatchTalk : public ScriptedTalk {
public:
	explicit TextWatchTalk(WorldRig *rig) : ScriptedTalk(rig) {}
	int textX = -1, textY = -1, textColour = -1;
	int plat = Common::kPlatformPC;

protected:
	void update(bool checkPlayerInput) override {
		ScriptedTalk::update(checkPlayerInput);
		for (int y = 0; y < Queen::GAME_SCREEN_HEIGHT && textY < 0; ++y) {
			if (!rig->display()->textAt(y).empty()) {
				textY = y;
				textX = rig->display()->textXAt(y);
				textColour = rig->display()->textCurrentColor();
			}
		}
	}
	int platform() const override { return plat; }
};

TEST(QueenTalk, TalkingHeadsSpeakAtFixedPlaces) {
	WorldTables tables = talkTables();
	tables.roomEnds.resize(108, 1);  // rooms 2 to 108 hold no objects
	WorldRig rig(tables);
	rig.talkSpeed(30);
	rig.subtitles(true);
	const int amiga = Common::kPlatformAmiga, pc = Common::kPlatformPC;
	struct Case {
		const char *speaker;  // null: Joe
		uint16 room;
		int platform;
		int x, y, colour;
	} cases[] = {
		{ nullptr, 37, pc, 15, 30, 14 },
		{ nullptr, 37, amiga, 15, 30, 15 },
		{ nullptr, 106, amiga, 15, 30, 6 },
		{ nullptr, 107, amiga, 150, 30, 17 },
		{ "FAYE-H", 37, amiga, 15, 60, 29 },
		{ "FAYE-H", 106, amiga, 15, 60, 30 },
		{ "FAYE-H", 106, pc, 15, 60, 5 },
		{ "X3_RITA", 50, amiga, 150, 60, 17 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.speaker ? c.speaker : "JOE") + " in room " + std::to_string(c.room));
		rig.logic()->currentRoom(c.room);
		TextWatchTalk t(&rig);
		t.plat = c.platform;
		Queen::Person p = { &t.actor, c.speaker, 0, 0 };
		t.speakSentence("Hi", c.speaker ? &p : 0, "H");
		EXPECT_EQ(c.x, t.textX);
		EXPECT_EQ(c.y, t.textY);
		EXPECT_EQ(c.colour, t.textColour);
	}
}

TEST(QueenTalk, TheTextStandsAboveTheSpeaker) {
	WorldRig rig(talkTables());
	rig.talkSpeed(30);
	rig.subtitles(true);
	rig.graphics()->bob(0)->setPosition(40, 140);
	rig.graphics()->bob(1)->setPosition(240, 120);
	struct Case {
		const char *what;
		bool joe;
		int centreX, y;  // the speaker's position
	} cases[] = {
		{ "a person", false, 240, 120 },
		{ "Joe", true, 40, 140 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		TextWatchTalk t(&rig);
		Queen::Person p = { &t.actor, "BOB", 0, 0 };
		t.speakSentence("Hi", c.joe ? 0 : &p, "S");
		const int width = rig.display()->textWidth("Hi.");
		// One line, centred on the speaker (kept 4 pixels inside the
		// screen), above a frame of no height.
		EXPECT_EQ(std::max(4, c.centreX - width / 2), t.textX);
		EXPECT_EQ(c.y - 9 - 16, t.textY);
	}
}

TEST(QueenTalk, TheOracleSpeaksOnItsOwnAnimationFrames) {
	// Frame k of the bank is all colour k.
	WorldRig rig(talkTables(), { { "BOB.BBK", QueenWorld::solidBank(10, 2, 2) } });
	rig.bankMan()->load("BOB.BBK", 15);
	rig.talkSpeed(30);
	ScriptedTalk t(&rig);
	// The person's animation of frames 1 and 2 takes slots 101 and 102.
	rig.graphics()->setupPersonAnim(&t.actor, "1   4   2   4   0   0   ", 100);
	ASSERT_EQ(101, rig.graphics()->personFrameBase(1));
	Queen::Person p = { &t.actor, "BOB", 0, 0 };
	t.speakSentence("Behold*AO", &p, "O");
	// Frames 1 to 4 are back in the person's slots; Joe's slots are untouched.
	for (int i = 0; i < 4; ++i) {
		SCOPED_TRACE(i);
		const Queen::BobFrame *bf = rig.bankMan()->fetchFrame(101 + i);
		ASSERT_NE(nullptr, bf->data);
		EXPECT_EQ(1 + i, bf->data[0]);
		EXPECT_EQ(nullptr, rig.bankMan()->fetchFrame(i)->data);
	}
}

TEST(QueenTalk, SpaceCountFollowsLengthAndTalkSpeed) {
	WorldRig rig(talkTables());
	ScriptedTalk t(&rig);
	struct Case {
		int speed;
		const char *text;
		uint frames;
	} cases[] = {
		{ 30, "short", 2 }, { 30, "twenty characters!!!", 4 }, { 6, "short", 10 }, { 1, "short", 20 },
	};
	for (const Case &c : cases) {
		rig.talkSpeed(c.speed);
		EXPECT_EQ(c.frames, t.spaceCount(c.text)) << c.speed << " " << c.text;
	}
}

TEST(QueenTalk, RandomHeadFramesReachTheLastOfTheirRange) {
	// A row's rf random head frames run from bf to bf + rf, both included:
	// Joe's rows put their alternate frames right behind them.
	WorldRig rig(talkTables());
	struct DrawingTalk : ScriptedTalk {
		using ScriptedTalk::ScriptedTalk;
		uint draw(uint max) { return Talk::random(max); }
	} t(&rig);
	std::set<uint> seen;
	for (int i = 0; i < 400; ++i)
		seen.insert(t.draw(2));
	EXPECT_EQ(std::set<uint>({ 0, 1, 2 }), seen);
}

// A voiced sentence: the voice plays for a number of frames, and the
// frame in Joe's speech slot is noted after every frame.
class VoicedTalk : public ScriptedTalk {
public:
	VoicedTalk(WorldRig *rig, int voiceFrames) : ScriptedTalk(rig), voiceFrames(voiceFrames) {}
	int voiceFrames;
	int slot = 31;  // the speaker's speech slot: 31 + its bob
	std::vector<int> shown;

protected:
	void update(bool checkPlayerInput) override {
		ScriptedTalk::update(checkPlayerInput);
		const Queen::BobFrame *bf = rig->bankMan()->fetchFrame(slot);
		shown.push_back(bf->data ? bf->data[0] : -1);
	}
	bool speechOn() const override { return true; }
	bool speechFileExists() const override { return true; }
	bool speechActive() const override { return updates < voiceFrames; }
	uint random(uint) override { return 0; }
};

TEST(QueenTalk, MouthFramesAlternateWhileTheVoicePlays) {
	// Frame k of the bank is all colour k; Joe's row for state 0 facing
	// left has head frames from 10 with alternates 3 further on.
	WorldRig rig(talkTables(), { { "JOE.BBK", QueenWorld::solidBank(20, 4, 4) } });
	rig.bankMan()->load("JOE.BBK", 7);
	rig.talkSpeed(30);
	rig.logic()->joeFacing(Queen::DIR_LEFT);
	VoicedTalk t(&rig, 12);
	t.speakSentence("Hello", 0, "V");
	// Each drawn frame is followed by two frames of waiting.
	std::vector<int> heads;
	for (size_t i = 0; i + 1 < t.shown.size() && i < 12; i += 2)
		heads.push_back(t.shown[i]);
	EXPECT_EQ(std::vector<int>({ 13, 10, 13, 10, 13, 10 }), heads);
}

TEST(QueenTalk, JoeSpeaksWithTheRowsOfHisRoomAndFacing) {
	WorldTables tables = talkTables();
	tables.roomEnds.resize(108, 1);
	WorldRig rig(tables, { { "JOE.BBK", QueenWorld::solidBank(40, 4, 4) } });
	rig.bankMan()->load("JOE.BBK", 7);
	rig.talkSpeed(30);
	struct Case {
		uint16 room, facing;
		int firstHead;  // the first head frame drawn (no random offset)
	} cases[] = {
		{ 1, Queen::DIR_LEFT, 10 + 3 },   // "JOE", alternate frames 3 on
		{ 1, Queen::DIR_RIGHT, 10 + 3 },  // right is asked as left
		{ 1, Queen::DIR_FRONT, 28 + 3 },
		{ 1, Queen::DIR_BACK, 38 },
		{ 108, Queen::DIR_FRONT, 2 },     // "JOE-E"
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::to_string(c.room) + " " + std::to_string(c.facing));
		rig.logic()->currentRoom(c.room);
		rig.logic()->joeFacing(c.facing);
		VoicedTalk t(&rig, 4);
		t.speakSentence("Hello", 0, "V");
		ASSERT_FALSE(t.shown.empty());
		EXPECT_EQ(c.firstHead, t.shown[0]);
	}
}

TEST(QueenTalk, AStepStringDrawsItsFramesOverTheBody) {
	WorldRig rig(talkTables(), { { "BOB.BBK", QueenWorld::solidBank(60, 2, 2) } });
	rig.bankMan()->load("BOB.BBK", 15);
	rig.talkSpeed(30);
	VoicedTalk t(&rig, 0);
	t.slot = 32;
	Queen::Person p = { &t.actor, "WITCH", 0, 0 };
	t.speakSentence("Boo*03", &p, "W");
	// "T047,048,049,050,051,000": one frame each, then the segment ends.
	ASSERT_LE(5u, t.shown.size());
	EXPECT_EQ(std::vector<int>({ 47, 48, 49, 50, 51 }), std::vector<int>(t.shown.begin(), t.shown.begin() + 5));
}

// A torso string draws its body frame over what the speech slot holds, as
// it does the frames after it: the slot keeps its size and hot spots.
TEST(QueenTalk, ATorsoStepStringDrawsTheBodyOverTheSlot) {
	WorldRig rig(talkTables(), { { "BOB.BBK", QueenWorld::solidBank(60, 2, 2) },
	                             { "BIG.BBK", QueenWorld::solidBank(60, 4, 4) } });
	rig.bankMan()->load("BOB.BBK", 15);
	rig.bankMan()->load("BIG.BBK", 3);
	rig.bankMan()->unpack(1, 32, 3);
	rig.talkSpeed(30);
	VoicedTalk t(&rig, 0);
	t.slot = 32;
	Queen::Person p = { &t.actor, "WITCH", 0, 0 };
	t.speakSentence("Boo*03", &p, "W");
	EXPECT_EQ(4, rig.bankMan()->fetchFrame(32)->width);
	EXPECT_EQ(4, rig.bankMan()->fetchFrame(32)->height);
}

// Frame numbers above 500 in an animation string stand for the number less
// 500 and play the room's sound effect, in a step string as in a head
// string.
TEST(QueenTalk, FramesAbove500PlayTheRoomsSoundInEveryAnimationString) {
	struct SfxTalk : public ScriptedTalk {
		explicit SfxTalk(WorldRig *rig) : ScriptedTalk(rig) {}
		int sounds = 0;
		using Talk::playHeadString;
		using Talk::playStepString;

	protected:
		void playRoomSfx() override { ++sounds; }
	};
	struct Case {
		const char *animation;
		bool head;
		uint16 slot;  // where the frame lands: the speech slot or the first free one
	};
	WorldRig rig(talkTables(), { { "BOB.BBK", QueenWorld::solidBank(10, 2, 2) } });
	rig.bankMan()->load("BOB.BBK", 15);
	const uint16 freeSlot = rig.graphics()->numFrames();
	const Case cases[] = { { "503,000", false, 32 }, { "E503,000", true, freeSlot } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.animation);
		SfxTalk t(&rig);
		const Queen::SpeechParameters row = { "BOB", 0, 0, 0, 0, 0, 0, c.animation, 0 };
		if (c.head)
			t.playHeadString(&row, 1, 15);
		else
			t.playStepString(&row, 32, 15);
		EXPECT_EQ(1, t.sounds);
		const Queen::BobFrame *bf = rig.bankMan()->fetchFrame(c.slot);
		ASSERT_NE(nullptr, bf->data);
		EXPECT_EQ(3, bf->data[0]);
	}
}

// Only a few speakers have speech rows; anyone else (and a known speaker in
// a state without a row) says the line with no frame in the speech slot.
TEST(QueenTalk, ASpeakerWithoutASpeechRowShowsNoFrame) {
	struct Case {
		const char *speaker, *sentence;
		int firstFrame;  // -1: the slot stays empty
	} cases[] = {
		{ "BOB", "Hello", -1 },
		{ "NAOMI", "Hello", -1 },   // her row is state 7's
		{ "WITCH", "Boo*03", 47 },  // the witch's row of state 3
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.speaker);
		WorldRig rig(talkTables(), { { "BOB.BBK", QueenWorld::solidBank(60, 2, 2) } });
		rig.bankMan()->load("BOB.BBK", 15);
		rig.talkSpeed(30);
		VoicedTalk t(&rig, 4);
		t.slot = 32;
		Queen::Person p = { &t.actor, c.speaker, 0, 0 };
		t.speakSentence(c.sentence, &p, "S");
		ASSERT_FALSE(t.shown.empty());
		if (c.firstFrame < 0) {
			EXPECT_EQ(std::vector<int>(t.shown.size(), -1), t.shown);
		} else {
			EXPECT_EQ(c.firstFrame, t.shown[0]);
		}
	}
}

TEST(QueenTalk, LoadingReadsTheTreeAndRejectsBadHeaders) {
	WorldRig rig(talkTables());
	std::vector<byte> dog = dogFile(kTree, kJoeLines, kPersonLines);
	ScriptedTalk t(&rig);
	byte *copy = new byte[dog.size() - 20];
	memcpy(copy, dog.data() + 20, dog.size() - 20);
	ASSERT_TRUE(t.loadData(copy, (uint32)dog.size() - 20));
	EXPECT_EQ(2, t.levelCount());
	EXPECT_EQ(7, t.talkKey());
	EXPECT_EQ(3, t.uniqueKey());
	EXPECT_EQ(10, t.node(1, 1).head);
	EXPECT_EQ(20, t.node(1, 1).dialogueNodeValue1);
	EXPECT_EQ(-6, t.node(1, 3).gameStateIndex);
	EXPECT_EQ(2, t.node(1, 3).gameStateValue);
	EXPECT_EQ(13, t.node(2, 1).head);
	EXPECT_EQ(0, t.node(0, 0).head);

	char line[Talk::MAX_STRING_SIZE];
	t.findDialogueString(32 + 2 * 96, 12, 5, line);
	EXPECT_STREQ("Secret", line);
	t.findDialogueString(32 + 2 * 96, 12, 3, line);   // beyond the record count
	EXPECT_STREQ("", line);
	t.findDialogueString(32 + 2 * 96, 99, 50, line);  // more records asked than exist
	EXPECT_STREQ("", line);

	struct Bad {
		const char *what;
		std::vector<byte> data;
	} bad[] = {
		{ "short header", std::vector<byte>(10, 0) },
		{ "eighteen levels", [] { std::vector<byte> d(32 + 18 * 96, 0); d[1] = 18; return d; }() },
		{ "tree past the end", [] { std::vector<byte> d(100, 0); d[1] = 2; return d; }() },
	};
	for (const Bad &b : bad) {
		ScriptedTalk bt(&rig);
		byte *data = new byte[b.data.size()];
		memcpy(data, b.data.data(), b.data.size());
		EXPECT_FALSE(bt.loadData(data, (uint32)b.data.size())) << b.what;
	}

	// A negative level count stands for its absolute value.
	std::vector<byte> neg = dogFile(kTree, kJoeLines, kPersonLines);
	neg[20] = 0xFF;
	neg[21] = 0xFE;
	ScriptedTalk nt(&rig);
	byte *negCopy = new byte[neg.size() - 20];
	memcpy(negCopy, neg.data() + 20, neg.size() - 20);
	ASSERT_TRUE(nt.loadData(negCopy, (uint32)neg.size() - 20));
	EXPECT_EQ(2, nt.levelCount());
}

TEST(QueenTalk, LanguageOverrideDialoguesComeFromTheGameDirectory) {
	// The data file holds talk key 7; the file beside it talk key 9.
	const std::vector<byte> packed = dogFile(kTree, kJoeLines, kPersonLines);
	std::vector<byte> loose = packed;
	loose[20 + 5] = 9;
	WorldRig rig(talkTables(), { { "CHIEF1.DOG", packed }, { "BUD1.DOG", packed }, { "OTHER.DOG", packed } });
	rig.gameDir().writeFile("CHIEF1.DOG", loose);
	rig.gameDir().writeFile("BUD1.DOG", loose);
	rig.gameDir().writeFile("OTHER.DOG", loose);
	struct Case {
		const char *name;
		int lang;
		int talkKey;
	} cases[] = {
		{ "CHIEF1.DOG", Common::FR_FRA, 9 },
		{ "CHIEF1.DOG", Common::EN_ANY, 7 },
		{ "BUD1.DOG", Common::IT_ITA, 9 },
		{ "BUD1.DOG", Common::FR_FRA, 7 },
		{ "OTHER.DOG", Common::FR_FRA, 7 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(std::string(c.name) + " " + std::to_string(c.lang));
		ScriptedTalk t(&rig);
		t.lang = c.lang;
		ASSERT_TRUE(t.load(c.name));
		EXPECT_EQ(c.talkKey, t.talkKey());
	}
}

struct TalkRun {
	std::vector<int> items;
	std::vector<std::string> voices;
	std::vector<std::string> panelRows;
	std::vector<int> replies;
	std::string cutaway;
};

TalkRun runConversation(WorldRig &rig, std::vector<int> verbs, const std::string &quitOnVoice = "") {
	ScriptedTalk t(&rig);
	t.verbs = verbs;
	t.quitOnVoice = quitOnVoice;
	char cutaway[Talk::MAX_STRING_SIZE] = "junk";
	if (t.load("TEST.DOG"))
		t.runTalk(1, cutaway);
	return { t.items, t.voices, t.panelRows, t.replies, cutaway };
}

TEST(QueenTalk, AConversationRunsThroughItsTree) {
	WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(kTree, kJoeLines, kPersonLines) } });
	rig.talkSpeed(30);
	TalkRun run = runConversation(rig, { 13 });
	// Joe's first line, the person's line, the chosen option, the person's
	// line of level 2 and its only option, said without the panel.
	EXPECT_EQ(std::vector<std::string>({ " 7SSSSJ1", " 7   1P1", " 7   aJ1", " 7   aP1", " 7   dJ1" }), run.voices);
	ASSERT_EQ(2u, run.panelRows.size());
	EXPECT_EQ("Ask", run.panelRows[0]);
	EXPECT_EQ("Leave", run.panelRows[1]);   // option 3 stays hidden: state 6 is not 2
	EXPECT_EQ(1, rig.logic()->gameState(5));
	Queen::TalkSelected *ts = rig.logic()->talkSelected(3);
	EXPECT_TRUE(ts->hasTalkedTo);
	EXPECT_EQ(-1, ts->values[0]);
	EXPECT_TRUE(run.replies.empty());
	EXPECT_EQ("", run.cutaway);
	EXPECT_EQ(Queen::WALK_NORMAL, rig.logic()->joeWalk());

	// Held before: the second-time lines, and the used-up option leaves
	// only "Leave", which is said without the panel.
	TalkRun again = runConversation(rig, {});
	EXPECT_EQ(std::vector<std::string>({ " 7XXXXJ1", " 7XXXXP1", " 7   bJ1", " 7   bP1" }), again.voices);
	EXPECT_TRUE(again.panelRows.empty());
}

TEST(QueenTalk, AStateShowsAHiddenOption) {
	WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(kTree, kJoeLines, kPersonLines) } });
	rig.talkSpeed(30);
	rig.logic()->gameState(6, 2);
	TalkRun run = runConversation(rig, { 15 });   // the third option shown
	ASSERT_LE(3u, run.voices.size());
	EXPECT_EQ(" 7   cJ1", run.voices[2]);
}

TEST(QueenTalk, QuittingRestoresTheChangedOptionAndJoeReplies) {
	WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(kTree, kJoeLines, kPersonLines) } });
	rig.talkSpeed(30);
	TalkRun run = runConversation(rig, { 13 }, " 7   aP1");
	Queen::TalkSelected *ts = rig.logic()->talkSelected(3);
	EXPECT_EQ(0, ts->values[0]);
	EXPECT_FALSE(ts->hasTalkedTo);
	EXPECT_EQ(std::vector<int>({ 15 }), run.replies);
	EXPECT_EQ(1, rig.logic()->gameState(5));   // the state change stays
}

TEST(QueenTalk, TheCutawaySectionNamesWhatFollows) {
	struct Case {
		int16 state;
		const char *name;
		const char *expected;
	} cases[] = {
		{ 1, "C12.CUT", "C12.CUT" },
		{ 0, "C12.CUT", "" },
		{ 1, "THIS-NAME-IS-FAR-TOO-LONG.CUT", "" },   // longer than 20: refused
	};
	for (const Case &c : cases) {
		WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(kTree, kJoeLines, kPersonLines, 7, 1, c.name) } });
		rig.talkSpeed(30);
		rig.logic()->gameState(7, c.state);
		TalkRun run = runConversation(rig, { 14 });
		EXPECT_EQ(c.expected, run.cutaway) << c.name;
	}
}

// The name of the cutaway that follows goes into the caller's buffer of 20
// bytes, its closing zero included, whatever length the file gives it: a
// name that fits is handed over whole, a longer one is refused.
TEST(QueenTalk, TheNextCutawaysNameStaysWithinTheCallersTwentyBytes) {
	struct Case {
		const char *name;
		const char *handedOver;
	};
	const Case cases[] = {
		{ "ABCDEFGHIJKLMNO.CUT", "ABCDEFGHIJKLMNO.CUT" },  // 19 characters
		{ "ABCDEFGHIJKLMNOP.CUT", "" },                    // 20
	};
	for (const Case &c : cases) {
		const char *name = c.name;
		SCOPED_TRACE(name);
		WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(kTree, kJoeLines, kPersonLines, 7, 1, name) } });
		rig.talkSpeed(30);
		rig.logic()->gameState(7, 1);
		ScriptedTalk t(&rig);
		t.verbs = { 14 };
		char cutaway[32];
		memset(cutaway, 'X', sizeof(cutaway));
		ASSERT_TRUE(t.load("TEST.DOG"));
		t.runTalk(1, cutaway);
		ASSERT_NE(nullptr, memchr(cutaway, 0, 20));
		EXPECT_STREQ(c.handedOver, cutaway);
		EXPECT_EQ(std::string(12, 'X'), std::string(cutaway + 20, 12));
	}
}

void setWord(std::vector<byte> &dog, size_t offset, int16 value) {
	dog[20 + offset] = (uint16)value >> 8;
	dog[20 + offset + 1] = value & 0xFF;
}

TEST(QueenTalk, ItemRulesGiveAndTakeItemsWhenTheirStateHolds) {
	struct Case {
		int16 slot, test, item;
		int16 state;
		std::vector<int> items;
	} cases[] = {
		{ 8, 3, 12, 3, { 12 } },    // a positive item is given
		{ 8, 3, -12, 3, { -12 } },  // a negative one is taken
		{ 8, 3, 0, 3, { 0 } },      // zero takes item 0, which the inventory refuses
		{ 8, 3, 12, 2, {} },        // the state does not hold
		{ 0, 0, 12, 0, {} },        // no slot, no rule
		{ 999, 0, 12, 0, {} },      // a slot past the game state
	};
	for (const Case &c : cases) {
		std::vector<byte> dog = dogFile(kTree, kJoeLines, kPersonLines);
		setWord(dog, 16, c.slot);
		setWord(dog, 18, c.test);
		setWord(dog, 20, c.item);
		WorldRig rig(talkTables(), { { "TEST.DOG", dog } });
		rig.talkSpeed(30);
		if (c.slot > 0 && c.slot < Queen::GAME_STATE_COUNT)
			rig.logic()->gameState(c.slot, c.state);
		TalkRun run = runConversation(rig, { 14 });
		EXPECT_EQ(c.items, run.items) << c.slot << " " << c.item << " " << c.state;
	}
}

TEST(QueenTalk, BadDialogueKeysAndMissingFilesEndQuietly) {
	WorldRig rig(talkTables(), { { "BAD.DOG", dogFile(kTree, kJoeLines, kPersonLines, 0, 1, "", 500) } });
	ScriptedTalk t(&rig);
	char cutaway[Talk::MAX_STRING_SIZE] = "junk";
	ASSERT_TRUE(t.load("BAD.DOG"));
	t.runTalk(1, cutaway);
	EXPECT_STREQ("", cutaway);
	EXPECT_TRUE(t.voices.empty());
	ScriptedTalk missing(&rig);
	EXPECT_FALSE(missing.load("NONE.DOG"));
	for (const char *name : { "", "A-NAME-TOO-LONG.DOG" }) {
		ScriptedTalk bad(&rig);
		EXPECT_FALSE(bad.load(name)) << name;
	}
}

TEST(QueenTalk, APersonWithoutAnActorIsNotTalkedTo) {
	// The game state may leave the person without an actor record.
	WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(kTree, kJoeLines, kPersonLines) } });
	ScriptedTalk t(&rig);
	t.noPerson = true;
	char cutaway[Talk::MAX_STRING_SIZE] = "junk";
	ASSERT_TRUE(t.load("TEST.DOG"));
	testing::internal::CaptureStderr();
	t.runTalk(1, cutaway);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("Invalid person object"));
	EXPECT_STREQ("", cutaway);
	EXPECT_TRUE(t.voices.empty());
	EXPECT_FALSE(rig.logic()->talkSelected(3)->hasTalkedTo);
}

TEST(QueenTalk, OptionsBeyondFourLinesShowTheDownArrow) {
	std::string longLine;
	for (int i = 0; i < 12; ++i)
		longLine += "wordy ";
	const std::vector<Line> joe = { { 0, "Hi" }, { 10, longLine + "ask" }, { 11, longLine + "leave" }, { 12, "Short" } };
	std::vector<std::vector<NodeSpec> > tree = {
		{ { 1, 0, 0, 0 }, { 10, -1, 0, 0 }, { 11, -1, 0, 0 }, { 12, -1, 0, 0 } },
	};
	for (int lang : { (int)Common::EN_ANY, (int)Common::DE_DEU }) {
		WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(tree, joe, kPersonLines) } });
		rig.talkSpeed(30);
		ScriptedTalk t(&rig);
		t.lang = lang;
		t.verbs = { 16, 13 };   // no fourth option is shown: the key is ignored
		char cutaway[Talk::MAX_STRING_SIZE];
		ASSERT_TRUE(t.load("TEST.DOG"));
		t.runTalk(1, cutaway);
		ASSERT_EQ(2u, t.downArrow.size()) << lang;
		EXPECT_EQ(lang != Common::EN_ANY, t.downArrow[0]) << lang;
		const Queen::Bob *down = rig.graphics()->bob(Talk::ARROW_BOB_DOWN);
		EXPECT_FALSE(down->active);
		// The arrows stand at the panel's edge with their own frames.
		EXPECT_EQ(303, down->x);
		EXPECT_EQ(375, down->y);
		EXPECT_EQ(4, down->frameNum);
		EXPECT_EQ(3, rig.graphics()->bob(Talk::ARROW_BOB_UP)->frameNum);
		ASSERT_LE(3u, t.voices.size());
		EXPECT_EQ(" 7   aJ1", t.voices[2]) << lang;
	}
}

TEST(QueenTalk, AnOptionStartingOnTheLastRowIsOfferedInItsPlace) {
	// Three lines, three lines and one: the second option starts on the
	// fourth row and is the second one offered, cut short; the third waits
	// below the down arrow.
	WorldRig sizing(talkTables());
	ScriptedTalk measure(&sizing);
	measure.lang = Common::DE_DEU;
	char lines[5][Talk::MAX_STRING_SIZE];
	std::string threeLines = "wordy";
	while (measure.wrapOption(threeLines.c_str(), lines) < 3)
		threeLines += " wordy";
	ASSERT_EQ(3, measure.wrapOption(threeLines.c_str(), lines));

	const std::vector<Line> joe = { { 0, "Hi" }, { 10, threeLines + " ask" }, { 11, threeLines + " leave" }, { 12, "Short" } };
	std::vector<std::vector<NodeSpec> > tree = {
		{ { 1, 0, 0, 0 }, { 10, -1, 0, 0 }, { 11, -1, 0, 0 }, { 12, -1, 0, 0 } },
	};
	WorldRig rig(talkTables(), { { "TEST.DOG", dogFile(tree, joe, kPersonLines) } });
	rig.talkSpeed(30);
	ScriptedTalk t(&rig);
	t.lang = Common::DE_DEU;
	t.verbs = { 15, 14 };   // no third option is shown: the first key is ignored
	char cutaway[Talk::MAX_STRING_SIZE];
	ASSERT_TRUE(t.load("TEST.DOG"));
	t.runTalk(1, cutaway);
	ASSERT_EQ(2u, t.downArrow.size());
	EXPECT_TRUE(t.downArrow[0]);
	ASSERT_LE(3u, t.voices.size());
	EXPECT_EQ(" 7   bJ1", t.voices[2]);
}

TEST(QueenTalk, EnglishOptionsAreNeverSplit) {
	WorldRig rig(talkTables());
	ScriptedTalk t(&rig);
	char lines[5][Talk::MAX_STRING_SIZE];
	std::string longText;
	for (int i = 0; i < 30; ++i)
		longText += "word ";
	EXPECT_EQ(1, t.wrapOption((longText + "*rest").c_str(), lines));
	EXPECT_EQ(longText, lines[0]);
	t.lang = Common::DE_DEU;
	uint16 n = t.wrapOption(longText.c_str(), lines);
	EXPECT_GT(n, 1);
	EXPECT_LE(n, 5);
	for (uint16 i = 0; i < n; ++i)
		EXPECT_LE(rig.display()->textWidth(lines[i]), 303) << i;
}


// A conversation in a whole engine that the player has quit before it
// starts; Joe's closing reply is his own, through the logic.
class QuitBeforeTalk : public Talk {
public:
	explicit QuitBeforeTalk(Queen::QueenEngine *vm) : Talk(vm) {
		actor.bobNum = 1;
		actor.color = 5;
		actor.bankNum = 15;
		actor.x = 100;
		actor.y = 120;
	}
	Queen::ActorData actor = {};

protected:
	bool talkQuit() const override { return true; }
	bool preparePerson(uint16, Queen::Person *out) override {
		out->actor = &actor;
		out->name = "BOB";
		out->anim = 0;
		out->bobFrame = 0;
		return true;
	}
};

class QueenTalkInGame : public QueenScene::SceneTest {};

TEST_F(QueenTalkInGame, QuittingEmptiesTheCommandLineForJoesReply) {
	start("PEM10", QueenScene::SceneTables::small(8));
	engine()->addCommand();
	engine()->command()->commandText().setVerbWord(Queen::VERB_LOOK_AT);
	ASSERT_FALSE(engine()->command()->commandText().isEmpty());

	const std::vector<byte> dog = dogFile(kTree, kJoeLines, kPersonLines);
	byte *data = new byte[dog.size() - 20];
	std::copy(dog.begin() + 20, dog.end(), data);
	QuitBeforeTalk t(engine());
	ASSERT_TRUE(t.loadData(data, (uint32)(dog.size() - 20)));
	char cutaway[Talk::MAX_STRING_SIZE] = "";
	t.runTalk(1, cutaway);
	// Reply 15 is said like every reply of Joe's: the sentence being built
	// goes first.
	EXPECT_TRUE(engine()->command()->commandText().isEmpty());
}

} // namespace
