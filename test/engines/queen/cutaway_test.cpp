#include <gtest/gtest.h>

#include "engines/queen/cutaway.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/sound.h"
#include "engines/queen/walk.h"
#include "test/engines/queen/cutaway_world.h"
#include "test/engines/queen/dog_writer.h"
#include "test/engines/queen/fixture.h"
#include "test/engines/queen/scene_game.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace QueenFixture;
using Queen::Cutaway;

namespace {

// One object record of a .CUT file: its 17 words, its person list, its
// animation frames (10 words each, the list end added) and its sentence.
struct CutObject {
	std::vector<int> words;  // 17
	std::vector<int> persons;
	std::vector<std::vector<int>> frames;  // header + 9 words
	std::string sentence;
	bool endFrames = false;
};

std::vector<int> objectWords(int objectNumber, int animList = 0, int execute = 0, int fromObject = 0, int limitX1 = 0) {
	return { objectNumber, 0, 0, 0, animList, execute, limitX1, 0, 0, 0, 0, 0, fromObject, 0, 0, 0, 0 };
}

void counted(ByteWriter &w, const std::string &s) {
	w.u8((unsigned)s.size());
	w.raw(s.data(), s.size());
	if (!s.empty() && (w.size() & 1))
		w.u8(0);
}

// A whole .CUT file; the offsets are filled in as the sections are laid out.
struct CutFile {
	int comPanel = 1;
	int count = 0;  // 0: the number of objects
	int flags = 0;
	std::vector<CutObject> objects;
	std::string entry;
	std::vector<std::string> banks;
	std::string talkFile;
	int talkTo = 0;
	std::vector<std::vector<int>> gameStates;
	std::vector<int> finalPosition = { 0, 0, 0 };
	std::vector<std::vector<int>> quitRecords;
	int quitSpecialMove = 0;
	int lastSong = 0;

	std::vector<byte> bytes(size_t *quitSectionStart = nullptr) const {
		ByteWriter body;  // offsets count from here
		body.be16(comPanel).be16(count ? count : (int)objects.size()).be16(flags).be16(0).be16(0).be16(0);
		for (const CutObject &o : objects) {
			for (int v : o.words)
				body.be16(v & 0xFFFF);
			body.be16((unsigned)o.persons.size());
			for (int p : o.persons)
				body.be16(p & 0xFFFF);
			for (const std::vector<int> &f : o.frames)
				for (int v : f)
					body.be16(v & 0xFFFF);
			if (!o.frames.empty() || o.endFrames)
				body.be16(0xFFFE);
		}
		std::vector<byte> &b = body.bytes();
		auto patch = [&](size_t at, size_t value) {
			b[at] = (byte)(value >> 8);
			b[at + 1] = (byte)value;
		};
		patch(8, body.size());
		counted(body, entry);
		for (const CutObject &o : objects)
			counted(body, o.sentence);
		if (body.size() & 1)
			body.u8(0);
		patch(10, body.size());
		body.be16((unsigned)banks.size());
		for (const std::string &name : banks)
			counted(body, name);
		counted(body, talkFile);
		body.be16(talkTo & 0xFFFF);
		patch(6, body.size());
		body.be16((unsigned)gameStates.size());
		for (const std::vector<int> &g : gameStates)
			for (int v : g)
				body.be16(v & 0xFFFF);
		for (int v : finalPosition)
			body.be16(v & 0xFFFF);
		if (quitSectionStart)
			*quitSectionStart = body.size() + 20;
		body.be16((unsigned)quitRecords.size());
		for (const std::vector<int> &q : quitRecords)
			for (int v : q)
				body.be16(v & 0xFFFF);
		body.be16(quitSpecialMove & 0xFFFF).be16(lastSong & 0xFFFF);
		std::vector<byte> file(20, 0);
		file.reserve(file.size() + b.size());
		file.insert(file.end(), b.begin(), b.end());
		return file;
	}
};

class QueenCutawayTest : public QueenTestBase {
protected:
	// An engine whose data file holds the given cutaway files.
	void start(const std::vector<Entry> &cutaways) {
		std::vector<Entry> entries = defaultEntries("PEM10");
		entries.insert(entries.end(), cutaways.begin(), cutaways.end());
		_game.writeRebuilt("PEM10", entries);
		_engine.reset(startEngineOnWrittenGame());
		_engine->input()->fastMode(true);
	}
	void start(const CutFile &file, const char *name = "C1A.CUT") { start({ { name, file.bytes() } }); }

	std::unique_ptr<Queen::QueenEngine> _engine;
};

CutFile fullFile() {
	CutFile f;
	f.comPanel = 2;
	f.flags = -7;
	CutObject text;
	text.words = objectWords(-4);
	text.sentence = "Shown";
	CutObject anim;
	anim.words = objectWords(0, 1, 1, 0, -9);
	anim.persons = { -1, 2 };
	anim.frames = {
		{ 0, -3, 7, 0, 0, 0, 10, 20, 100, 5 },
		{ -1, 4, 2, 13, 0, 0, 0, 0, 0, 0 },
		{ 0, 5, 0, 1, 0, 0, 0, 0, 0, 0 },
	};
	anim.sentence = "";
	CutObject quiet;
	quiet.words = objectWords(1, 0, 0, 1);
	quiet.sentence = "Odd";
	f.objects = { text, anim, quiet };
	f.entry = "*FR";
	f.banks = { "", "BANK.BBK", "TWO.BBK" };
	f.talkFile = "TALK.DOG";
	f.talkTo = 2;
	f.gameStates = { { 3, 0, 1, 0, 0, 0 }, { -4, 9, -2, 0, 0, 0 } };
	f.finalPosition = { 1, 55, 66 };
	f.quitRecords = { { 1, 0, 10, 20, 1, 5, 13 } };
	f.quitSpecialMove = 3;
	f.lastSong = 12;
	return f;
}

TEST_F(QueenCutawayTest, FileIsReadWhole) {
	start(fullFile());
	_engine->logic()->joeFacing(3);
	Cutaway c("C1A.CUT", _engine.get());
	ASSERT_TRUE(c.loaded());
	EXPECT_EQ(2, c.comPanel());
	EXPECT_EQ(3, c.objectCount());
	EXPECT_TRUE(c.canQuit());
	EXPECT_EQ(7, c.finalRoom());
	EXPECT_FALSE(c.anotherCutaway());
	EXPECT_EQ(0, _engine->logic()->entryObj());
	EXPECT_EQ("C1A", std::string(c.basename().c_str()));
	EXPECT_EQ("*FR", std::string(c.entryString().c_str()));
	EXPECT_EQ(2, _engine->logic()->joeCutFacing());
	// The empty bank name is skipped.
	EXPECT_EQ("BANK.BBK", std::string(c.bankName(0).c_str()));
	EXPECT_EQ("TWO.BBK", std::string(c.bankName(1).c_str()));
	EXPECT_EQ("TALK.DOG", std::string(c.talkFile().c_str()));
	EXPECT_EQ(2, c.talkTo());

	// Sentences: the empty one takes one byte, so "Odd" starts at an odd
	// offset and is still found.
	EXPECT_EQ("Shown", std::string(c.sentence(0).c_str()));
	EXPECT_EQ("", std::string(c.sentence(1).c_str()));
	EXPECT_EQ("Odd", std::string(c.sentence(2).c_str()));

	const Cutaway::CutawayObject &anim = c.object(1);
	EXPECT_EQ(9, anim.song);
	EXPECT_EQ(0, anim.limitBobX1);
	ASSERT_EQ(2, anim.personCount);
	EXPECT_EQ(-1, anim.person[0]);
	EXPECT_EQ(2, anim.person[1]);
	EXPECT_EQ(0u, c.animCount(0));
	EXPECT_EQ(0u, c.animCount(2));
	ASSERT_EQ(3u, c.animCount(1));
	struct FrameCase {
		int unpackFrame, speed, bank;
		bool flip;
		int cx, cy, scale, song;
	};
	const FrameCase frames[] = {
		{ 3, 7 / 3 + 1, 15, true, 10, 20, 100, 5 },  // bank 0: the default bank
		{ 4, 2 / 3 + 1, 7, false, 0, 0, 0, 0 },      // bank 13: Joe's
		{ 5, 1, 8, false, 0, 0, 0, 0 },              // a named bank
	};
	for (int i = 0; i < 3; ++i) {
		SCOPED_TRACE(i);
		const Cutaway::CutawayAnim &a = c.anim(1, i);
		EXPECT_EQ(frames[i].unpackFrame, a.unpackFrame);
		EXPECT_EQ(frames[i].speed, a.speed);
		EXPECT_EQ(frames[i].bank, a.bank);
		EXPECT_EQ(frames[i].flip, a.flip);
		EXPECT_EQ(frames[i].cx, a.cx);
		EXPECT_EQ(frames[i].cy, a.cy);
		EXPECT_EQ(frames[i].scale, a.scale);
		EXPECT_EQ(frames[i].song, a.song);
	}

	ASSERT_EQ(2u, c.gameStateCount());
	EXPECT_EQ(-4, c.gameState(1).stateIndex);
	EXPECT_EQ(1, c.finalPositionRoom());
	EXPECT_EQ(55, c.finalPositionX());
	EXPECT_EQ(66, c.finalPositionY());
	ASSERT_EQ(1u, c.quitRecordCount());
	EXPECT_EQ(13, c.quitRecord(0).bank);  // the quit section keeps 13 as it is
	EXPECT_EQ(3, c.quitSpecialMove());
	EXPECT_EQ(12, c.lastSong());
}

TEST_F(QueenCutawayTest, JoesRecordsCarryNoFramesWithOrWithoutAFade) {
	// Joe without a frame list is a person, -1 (Joe with a fade) as much as
	// 0: the words after his records are the next record's.
	CutFile f;
	for (int joe : { -1, 0 }) {
		CutObject o;
		o.words = objectWords(joe, 0, 1);
		o.sentence = "*";
		f.objects.push_back(o);
	}
	CutObject text;
	text.words = objectWords(-4);
	text.sentence = "After";
	f.objects.push_back(text);
	start(f);
	Cutaway c("C1A.CUT", _engine.get());
	ASSERT_TRUE(c.loaded());
	EXPECT_EQ(0u, c.animCount(0));
	EXPECT_EQ(0u, c.animCount(1));
	EXPECT_EQ(0, c.object(1).objectNumber);
	EXPECT_EQ(-4, c.object(2).objectNumber);
	EXPECT_EQ("After", std::string(c.sentence(2).c_str()));
}

TEST_F(QueenCutawayTest, AnUnknownNegativeObjectThatRunsCarriesItsFrames) {
	// Below -4 a number names no text and no person: a record that runs is
	// an animation, so its frame list follows it in the file.
	CutFile f;
	CutObject odd;
	odd.words = objectWords(-5, 1, 1);
	odd.frames = { { 0, 3, 0, 0, 0, 0, 0, 0, 0, 0 } };
	f.objects.push_back(odd);
	CutObject text;
	text.words = objectWords(-4);
	text.sentence = "After";
	f.objects.push_back(text);
	start(f);
	Cutaway c("C1A.CUT", _engine.get());
	ASSERT_TRUE(c.loaded());
	EXPECT_EQ(Cutaway::OBJECT_TYPE_ANIMATION, c.classifyObject(c.object(0)));
	EXPECT_EQ(1u, c.animCount(0));
	EXPECT_EQ(-4, c.object(1).objectNumber);
	EXPECT_EQ("After", std::string(c.sentence(1).c_str()));
}

TEST_F(QueenCutawayTest, AZeroByteEndsACountedTextButNotItsSpace) {
	CutFile f = fullFile();
	f.objects[0].sentence = std::string("Sh\0wn", 5);
	f.banks[1] = std::string("\0ANK.BBK", 8);  // an empty name: skipped
	start(f);
	Cutaway c("C1A.CUT", _engine.get());
	ASSERT_TRUE(c.loaded());
	EXPECT_EQ("Sh", std::string(c.sentence(0).c_str()));
	EXPECT_EQ("Odd", std::string(c.sentence(2).c_str()));
	EXPECT_EQ("TWO.BBK", std::string(c.bankName(0).c_str()));
	EXPECT_EQ("TALK.DOG", std::string(c.talkFile().c_str()));
}

TEST_F(QueenCutawayTest, HeaderFlagsAndEntryStrings) {
	struct Case {
		int count, flags;
		const char *entry;
		bool canQuit, another;
		int finalRoom, cutFacing;
	};
	const Case cases[] = {
		{ -1, 1, "*FL", false, true, 0, 1 },
		{ 0, 0, "*FB", true, false, 0, 4 },
		{ 0, 0, "*FF", true, false, 0, 3 },
		{ 0, 0, "*FLX", true, false, 0, 2 },  // four characters: Joe keeps his facing
		{ 0, -3, "", true, false, 3, 2 },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.entry);
		CutFile f;
		CutObject o;
		o.words = objectWords(-4);
		o.sentence = "Hi";
		f.objects = { o };
		f.count = k.count;
		f.flags = k.flags;
		f.entry = k.entry;
		start(f);
		_engine->logic()->joeFacing(2);
		Cutaway c("C1A.CUT", _engine.get());
		ASSERT_TRUE(c.loaded());
		EXPECT_EQ(1, c.objectCount());
		EXPECT_EQ(k.canQuit, c.canQuit());
		EXPECT_EQ(k.another, c.anotherCutaway());
		EXPECT_EQ(k.finalRoom, c.finalRoom());
		EXPECT_EQ(k.cutFacing, _engine->logic()->joeCutFacing());
	}
}

TEST_F(QueenCutawayTest, EveryCutShortFileIsRefusedSafely) {
	size_t quitStart = 0;
	const std::vector<byte> whole = fullFile().bytes(&quitStart);
	std::vector<Entry> entries;
	for (size_t n = 20; n < whole.size(); ++n)
		entries.push_back({ "C" + std::to_string(n) + ".CUT", std::vector<byte>(whole.begin(), whole.begin() + n) });
	start(entries);
	for (size_t n = 20; n < whole.size(); ++n) {
		SCOPED_TRACE(n);
		const std::string name = "C" + std::to_string(n) + ".CUT";
		Cutaway c(name.c_str(), _engine.get());
		// Only a cut in the quit section keeps the cutaway, without it.
		EXPECT_EQ(n >= quitStart, c.loaded());
		if (c.loaded()) {
			EXPECT_EQ(0u, c.quitRecordCount());
			EXPECT_EQ(0, c.lastSong());
		}
	}
	Cutaway missing("NONE.CUT", _engine.get());
	EXPECT_FALSE(missing.loaded());
	char next[20] = "x";
	missing.run(next);
	EXPECT_EQ('\0', next[0]);
	// A dialogue may name its closing cutaway with up to 20 characters;
	// the data file has no such names.
	for (const char *name : { "", "A-NAME-TOO-LONG.CUT" }) {
		SCOPED_TRACE(name);
		Cutaway c(name, _engine.get());
		EXPECT_FALSE(c.loaded());
	}
}

TEST_F(QueenCutawayTest, OffsetsOutsideTheFileAreRefused) {
	struct Case {
		size_t at;  // word of the header to break
		const char *why;
	};
	const Case cases[] = {
		{ 6, "game-state section" },
		{ 8, "string area" },
		{ 10, "bank names" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.why);
		std::vector<byte> b = fullFile().bytes();
		b[20 + k.at] = 0x7F;
		b[20 + k.at + 1] = 0xF0;
		start({ { "C1A.CUT", b } });
		Cutaway c("C1A.CUT", _engine.get());
		EXPECT_FALSE(c.loaded());
	}
}

TEST_F(QueenCutawayTest, AnObjectCountPastTheRecordsIsRefusedWhateverItsSign) {
	// The sign of the count only says whether the scene may be skipped;
	// -32768 has no positive twin in 16 bits. Reading stops where the
	// records run out.
	for (uint16 count : { 0x8000, 0x7FFF, 0x8001 }) {
		SCOPED_TRACE(count);
		std::vector<byte> b = fullFile().bytes();
		b[20 + 2] = count >> 8;
		b[20 + 3] = count & 0xFF;
		start({ { "C1A.CUT", b } });
		testing::internal::CaptureStderr();
		Cutaway c("C1A.CUT", _engine.get());
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(c.loaded());
		EXPECT_NE(std::string::npos, err.find("records reach past the end")) << err;
		EXPECT_GE(c.objectCount(), 0);
	}
}

TEST_F(QueenCutawayTest, DataErrorsRefuseTheFileWithAWarning) {
	struct Case {
		const char *why;
		const char *message;
	};
	const Case cases[] = {
		{ "persons", "personCount > MAX_PERSON_COUNT" },
		{ "header", "Header too large" },
		{ "string", "String too long" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.why);
		CutFile f = fullFile();
		if (std::string(k.why) == "persons")
			f.objects[1].persons = { 1, 2, 3, 4, 5, 6, 7 };
		else if (std::string(k.why) == "header")
			f.objects[1].frames[0][0] = 1001;
		else
			f.banks[1] = "THIRTEENCHARS";
		start(f);
		testing::internal::CaptureStderr();
		Cutaway c("C1A.CUT", _engine.get());
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_FALSE(c.loaded());
		EXPECT_NE(std::string::npos, err.find(k.message)) << err;
	}
}

TEST_F(QueenCutawayTest, FramesFromBanksThatCannotBeNamedRefuseTheFile) {
	// Banks 1 to 5 are the file's names, 0 the room's, 13 Joe's.
	for (int bank : { 6, 12, 14, -1 }) {
		SCOPED_TRACE(bank);
		CutFile f = fullFile();
		f.objects[1].frames[2][3] = bank;
		start(f);
		Cutaway c("C1A.CUT", _engine.get());
		EXPECT_FALSE(c.loaded());
	}
}

TEST_F(QueenCutawayTest, GameStatesApplyWhenTheirConditionHolds) {
	CutFile f;
	CutObject o;
	o.words = objectWords(-4);
	o.sentence = "Hi";
	f.objects = { o };
	// Objects of the fixture: 1 shown (name 1), 2 hidden (name -2), 3 shown.
	f.gameStates = {
		{ 8, 0, 1, 0, 0, 2 },    // the hidden object 2 copied over object 1, which stays shown
		{ 5, 1, -1, 0, 0, 0 },   // slot 5 holds 0: not applied
		{ 6, 0, 2, 0, 0, 0 },    // slot 6 holds 0: object 2 appears
		{ -7, 4, -3, 0, 0, 0 },  // sets slot 7 and hides object 3
	};
	start(f);
	Queen::Logic *logic = _engine->logic();
	ASSERT_GT(logic->objectData(1)->name, 0);
	ASSERT_LT(logic->objectData(2)->name, 0);
	Cutaway c("C1A.CUT", _engine.get());
	ASSERT_TRUE(c.loaded());
	c.applyGameStates();
	EXPECT_GT(logic->objectData(1)->name, 0);
	EXPECT_EQ(2, logic->objectData(1)->name);
	EXPECT_GT(logic->objectData(2)->name, 0);
	EXPECT_LT(logic->objectData(3)->name, 0);
	EXPECT_EQ(4, logic->gameState(7));
}

TEST_F(QueenCutawayTest, ObjectTypes) {
	struct Case {
		std::vector<int> words;
		Cutaway::ObjectType type;
	};
	const Case cases[] = {
		{ objectWords(0), Cutaway::OBJECT_TYPE_PERSON },
		{ objectWords(0, 1, 1), Cutaway::OBJECT_TYPE_ANIMATION },
		{ objectWords(0, 1, 0), Cutaway::OBJECT_TYPE_NO_ANIMATION },
		{ objectWords(1, 0, 0, 1), Cutaway::OBJECT_TYPE_NO_ANIMATION },
		{ objectWords(-2), Cutaway::OBJECT_TYPE_TEXT_SPEAK },
		{ objectWords(-3), Cutaway::OBJECT_TYPE_TEXT_DISPLAY_AND_SPEAK },
		{ objectWords(-4), Cutaway::OBJECT_TYPE_TEXT_DISPLAY },
	};
	CutFile f;
	for (const Case &k : cases) {
		CutObject o;
		o.words = k.words;
		o.endFrames = k.type == Cutaway::OBJECT_TYPE_ANIMATION;
		f.objects.push_back(o);
	}
	start(f);
	Cutaway c("C1A.CUT", _engine.get());
	ASSERT_TRUE(c.loaded());
	for (size_t i = 0; i < f.objects.size(); ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(cases[i].type, c.classifyObject(c.object((int)i)));
	}
}

TEST_F(QueenCutawayTest, TextSceneShowsItsTextAndEnds) {
	CutFile f;
	CutObject o;
	o.words = objectWords(-4);
	o.sentence = "Meanwhile";
	f.objects = { o };
	f.gameStates = { { -9, 3, 0, 0, 0, 0 } };
	f.finalPosition = { 1, 40, 50 };
	start(f);
	_engine->logic()->currentRoom(1);
	char next[20] = "junk";
	Cutaway::run("C1A.CUT", next, _engine.get());
	EXPECT_EQ('\0', next[0]);
	EXPECT_EQ(3, _engine->logic()->gameState(9));
	EXPECT_EQ(40, _engine->graphics()->bob(0)->x);
	EXPECT_EQ(50, _engine->graphics()->bob(0)->y);
	EXPECT_FALSE(_engine->input()->cutawayRunning());
	for (int y = 0; y < 199; ++y)
		ASSERT_EQ("", std::string(_engine->display()->textAt(y).c_str())) << y;
}

Cutaway::CutawayAnim joeFrame(int unpackFrame, int speed) {
	Cutaway::CutawayAnim a = {};
	a.header = 0;
	a.unpackFrame = (int16)unpackFrame;
	a.speed = (int16)speed;
	a.bank = 7;
	return a;
}

TEST_F(QueenCutawayTest, ComplexAnimationNumbersItsDistinctFrames) {
	CutFile f;
	CutObject o;
	o.words = objectWords(-4);
	f.objects = { o };
	start(f);
	_engine->bankMan()->load("JOE_A.BBK", 7);
	Cutaway c("C1A.CUT", _engine.get());
	ASSERT_TRUE(c.loaded());
	const Cutaway::CutawayAnim frames[] = { joeFrame(2, 3), joeFrame(1, 4), joeFrame(2, 5) };
	const uint16 start = 100;
	EXPECT_EQ(start + 2, c.makeComplexAnimation(start, frames, 3));
	// Bank frame 1 (3 pixels wide) went to the first slot, frame 2 to the
	// second.
	EXPECT_EQ(3, _engine->bankMan()->fetchFrame(start + 1)->width);
	EXPECT_EQ(2, _engine->bankMan()->fetchFrame(start + 2)->width);
	const Queen::Bob *joe = _engine->graphics()->bob(0);
	ASSERT_NE(nullptr, joe->anim.anim);
	const int expected[][2] = { { start + 2, 3 }, { start + 1, 4 }, { start + 2, 5 }, { 0, 0 } };
	for (int i = 0; i < 4; ++i) {
		SCOPED_TRACE(i);
		EXPECT_EQ(expected[i][0], joe->anim.anim[i].frame);
		EXPECT_EQ(expected[i][1], joe->anim.anim[i].speed);
	}
	// Frames that would run past the last frame slot are refused.
	EXPECT_EQ(254, c.makeComplexAnimation(254, frames, 3));

	std::vector<Cutaway::CutawayAnim> many(30, joeFrame(1, 1));
	EXPECT_DEATH(c.makeComplexAnimation(start, many.data(), 30), "frameCount < 30");
}

TEST_F(QueenCutawayTest, ScaleOfARecord) {
	CutFile f;
	CutObject o;
	o.words = objectWords(-4);
	f.objects = { o };
	start(f);
	Cutaway c("C1A.CUT", _engine.get());
	struct Case {
		int objectNumber, scale, bobStartX;
		int expected;
	};
	// The fixture's room has no areas: Joe outside every area is 100.
	const Case cases[] = { { 0, 40, 0, 40 }, { 2, 0, 0, 100 }, { 0, 0, 0, 100 }, { 0, 0, 30, 100 } };
	for (const Case &k : cases) {
		Cutaway::CutawayObject object = c.object(0);
		object.objectNumber = (int16)k.objectNumber;
		object.scale = (int16)k.scale;
		object.bobStartX = (int16)k.bobStartX;
		EXPECT_EQ(k.expected, c.scaleForObject(object));
	}
}

// Escape pressed once the scene plays: a key pressed earlier is taken by
// the frame in which Joe turns to face the scene, as the player's would be.
class EscapeOnceTheSceneRuns {
public:
	EscapeOnceTheSceneRuns(TestSystem &system, Queen::QueenEngine *engine) : _system(system) {
		_system.setDelayHook([this, engine](uint) {
			if (_pressed || !engine->input()->cutawayRunning())
				return;
			_pressed = true;
			_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
			_system.pushEvent(TestSystem::keyUp(Common::KEYCODE_ESCAPE, 27));
		});
	}
	~EscapeOnceTheSceneRuns() { _system.setDelayHook(nullptr); }

private:
	TestSystem &_system;
	bool _pressed = false;
};

TEST_F(QueenCutawayTest, EscapeSkipsOnlyWhatMayBeSkipped) {
	struct Case {
		int count;  // negative: cannot be skipped
		bool escape;
		bool shortened;
	};
	const Case cases[] = {
		{ 0, false, false },
		{ 0, true, true },
		{ -2, true, false },
	};
	int fullDelays = 0;
	for (const Case &k : cases) {
		SCOPED_TRACE(k.count);
		CutFile f;
		CutObject o;
		o.words = objectWords(-4);
		o.sentence = "First";
		CutObject p = o;
		p.sentence = "Second";
		f.objects = { o, p };
		f.count = k.count;
		f.gameStates = { { -9, 3, 0, 0, 0, 0 } };
		f.quitRecords = { { 2, 2, 0, 0, 1, 0, 0 } };  // object 2 appears when skipped
		start(f);
		ASSERT_LT(_engine->logic()->objectData(2)->name, 0);
		std::unique_ptr<EscapeOnceTheSceneRuns> escape;
		if (k.escape)
			escape.reset(new EscapeOnceTheSceneRuns(_system, _engine.get()));
		const int before = _system.delayCount();
		char next[20];
		Cutaway::run("C1A.CUT", next, _engine.get());
		const int delays = _system.delayCount() - before;
		if (!k.escape)
			fullDelays = delays;
		else if (k.shortened)
			EXPECT_LT(delays * 4, fullDelays);
		else
			EXPECT_GE(delays * 4, fullDelays * 3);
		// A skipped scene still makes its game-state changes.
		EXPECT_EQ(3, _engine->logic()->gameState(9));
		EXPECT_EQ(k.shortened, _engine->logic()->objectData(2)->name > 0);
		EXPECT_FALSE(_engine->input()->cutawayQuit());
		EXPECT_FALSE(_engine->input()->cutawayRunning());
	}
}

// The world of cutaway_world.h; the lamp is bob 20 with frame slot 39.
using QueenCutawayWorld::colourBank;
using QueenCutawayWorld::kTalks;
using QueenCutawayWorld::kWorld;
using QueenCutawayWorld::kWorldObjects;
using QueenCutawayWorld::kWorldRooms;
using QueenCutawayWorld::worldJas;
using QueenCutawayWorld::worldTexts;
const int kLampBob = 20, kLampFrame = 39;
const int kCutBankBase = 60, kRoomBankBase = 230, kStandBase = 200;

// One record of a scene: object, walk target, start point, room, persons.
CutObject record(int objectNumber, int moveX = 0, int moveY = 0, int startX = 0, int startY = 0, int room = 0) {
	CutObject o;
	o.words = objectWords(objectNumber);
	o.words[1] = moveX;
	o.words[2] = moveY;
	o.words[13] = startX;
	o.words[14] = startY;
	o.words[15] = room;
	return o;
}

// An animated record of a room object: its frames are
// { header, frame, speed, bank, mx, my, cx, cy, scale, song }.
CutObject animation(int objectNumber, std::vector<std::vector<int>> frames, int animType = 0) {
	CutObject o;
	o.words = objectWords(objectNumber, 1, 1);
	o.words[11] = animType;
	o.frames = frames;
	return o;
}

// What a scene printed: the debug lines (level 6) and the warnings.
struct Output {
	std::string out, err;
	bool has(const std::string &s) const { return out.find(s) != std::string::npos || err.find(s) != std::string::npos; }
};

class QueenCutawayWorldTest : public QueenTestBase {
protected:
	void SetUp() override { QueenTestBase::SetUp(); }

	void start(const std::vector<Entry> &extra) {
		std::vector<Entry> entries = {
			{ "QUEEN.JAS", worldJas(_editJas) },
			{ "QUEEN2.JAS", worldTexts() },
			{ "PANEL.PCX", pcxPicture(320, 50) },
			{ "CONTROL.BBK", colourBank(4, 10, 8, 8) },
			{ "ROOM1.PCX", pcxPicture(320, 200) },
			{ "ROOM2.PCX", pcxPicture(320, 200) },
			{ "ROOM3.PCX", pcxPicture(320, 200) },
			{ "ROOM1.BBK", colourBank(30, kRoomBankBase, 8, 8) },
			{ "ROOM2.BBK", colourBank(30, kRoomBankBase, 8, 8) },
			{ "ROOM3.BBK", colourBank(30, kRoomBankBase, 8, 8) },
			{ "JOE_A.BBK", colourBank(30, 100) },
			{ "JOE_B.BBK", colourBank(9, kStandBase) },
			{ "OBJECTS.BBK", colourBank(6, 150, 32, 32) },
			{ "CUT.BBK", colourBank(6, kCutBankBase, 6, 6) },
			{ "TWO.BBK", colourBank(6, kCutBankBase + 10, 6, 6) },
		};
		entries.insert(entries.end(), extra.begin(), extra.end());
		_game.writeRebuilt("PEM10", entries);
		_engine.reset(startEngineOnWrittenGame());
		_logic = _engine->logic();
		ASSERT_TRUE(_logic->tablesComplete());
		_engine->input()->fastMode(true);
		_logic->startGame();
		_logic->entryObj(1);
		_logic->displayRoom(1, Queen::RDM_FADE_JOE, 100, 1, false);
		_logic->gameState(Queen::VAR_HOTEL_ITEMS_REMOVED, 1);
	}
	void start(const CutFile &file) { start({ { "C1A.CUT", file.bytes() } }); }
	// A one-record cutaway of CUT.BBK as a case edits it, every object given
	// a sentence, started.
	void startEdited(const std::function<void(CutFile &)> &edit) {
		CutFile f;
		f.banks = { "CUT.BBK" };
		f.objects = { record(-4) };
		edit(f);
		for (CutObject &o : f.objects)
			if (o.sentence.empty())
				o.sentence = "*";
		start(f);
	}

	// Plays C1A.CUT; next receives the cutaway that follows.
	Output play(char *next = nullptr) {
		char scratch[20];
		if (!next)
			next = scratch;
		const int level = gDebugLevel;
		gDebugLevel = 6;
		testing::internal::CaptureStdout();
		testing::internal::CaptureStderr();
		Cutaway::run("C1A.CUT", next, _engine.get());
		Output o;
		o.out = testing::internal::GetCapturedStdout();
		o.err = testing::internal::GetCapturedStderr();
		gDebugLevel = level;
		return o;
	}

	Queen::Bob *bob(int i) { return _engine->graphics()->bob(i); }
	int frameColour(int slot) {
		const Queen::BobFrame *bf = _engine->bankMan()->fetchFrame(slot);
		return bf->data ? bf->data[0] : -1;
	}

	std::unique_ptr<Queen::QueenEngine> _engine;
	Queen::Logic *_logic = nullptr;
	// Changes a test makes to the world's tables, before start.
	std::function<void(QueenFixture::JasTables &)> _editJas;
};

TEST_F(QueenCutawayWorldTest, AnObjectsAnimationPlaysOnItsOwnBobAndFrameSlot) {
	CutFile f;
	f.banks = { "CUT.BBK" };
	f.objects = {
		animation(3, { { 3, 2, 3, 1, 0, 0, 50, 60, 0, 0 }, { 3, -4, 0, 1, 0, 0, 0, 0, 0, 0 } }),
		animation(3, { { 3, -5, 0, 1, 80, 60, 0, 0, 0, 0 } }),
	};
	start(f);
	ASSERT_EQ(kLampBob, _logic->bobForObject(3));
	ASSERT_EQ(kLampFrame, _logic->frameForObject(3));
	const int joeFrame = frameColour(31);
	const int joeX = bob(0)->x;
	play();
	// The last frame shown is bank frame 5, mirrored; the second record
	// moved the lamp from where the first left it to (80, 60).
	EXPECT_EQ(kCutBankBase + 5, frameColour(kLampFrame));
	const Queen::Bob *lamp = bob(kLampBob);
	EXPECT_TRUE(lamp->active);
	EXPECT_EQ(kLampFrame, lamp->frameNum);
	EXPECT_TRUE(lamp->xflip);
	EXPECT_EQ(80, lamp->x);
	EXPECT_EQ(60, lamp->y);
	EXPECT_FALSE(lamp->moving);
	// Joe was left alone.
	EXPECT_EQ(joeFrame, frameColour(31));
	EXPECT_EQ(joeX, bob(0)->x);
}

TEST_F(QueenCutawayWorldTest, ARecordThatMakesAPersonAnObjectGivesTheNextRecordsFrames) {
	// The guard (a person) takes the lamp's record; the next record about
	// him then carries frames in the file, and a text follows them.
	CutFile f;
	f.banks = { "CUT.BBK" };
	CutObject copy = record(2);
	copy.words[12] = 3;  // from object: the lamp
	CutObject text = record(-4);
	text.sentence = "After";
	CutObject frames = animation(2, { { 2, 2, 0, 1, 0, 0, 50, 60, 0, 0 } });
	frames.words[4] = 0;  // no frame list of its own: a person's record would have no frames
	f.objects = { copy, frames, text };
	start(f);
	const Output o = play();
	EXPECT_EQ(1, _logic->objectData(2)->image);
	ASSERT_EQ(kLampBob, _logic->bobForObject(2));
	ASSERT_EQ(kLampFrame, _logic->frameForObject(2));
	const Queen::Bob *guard = bob(kLampBob);
	EXPECT_EQ(50, guard->x);
	EXPECT_EQ(60, guard->y);
	EXPECT_EQ(kCutBankBase + 2, frameColour(kLampFrame));
	EXPECT_FALSE(o.has("Unhandled object type"));
	EXPECT_FALSE(o.has("records reach past the end"));
}

TEST_F(QueenCutawayWorldTest, ABobSwitchedOffWhileMovingDoesNotHoldTheScene) {
	CutFile f;
	f.banks = { "CUT.BBK" };
	// The lamp starts towards (80, 60) and its frame 0 switches it off.
	f.objects = { animation(3, { { 3, 0, 0, 1, 80, 60, 0, 0, 0, 0 } }) };
	start(f);
	// Only Escape would end a scene that waits for the lamp.
	Common::Event escape = TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27);
	_system.pushEventAfterDelays(400, escape);
	const int before = _system.delayCount();
	play();
	EXPECT_LT(_system.delayCount() - before, 100);
	EXPECT_FALSE(bob(kLampBob)->active);
	_system.pushEventAfterDelays(0, escape);
}

TEST_F(QueenCutawayWorldTest, FramesComeFromTheBankTheirRecordNames) {
	struct Case {
		int bank;
		int colour;
	};
	const Case cases[] = {
		{ 1, kCutBankBase + 2 },
		{ 2, kCutBankBase + 10 + 2 },
		{ 0, kRoomBankBase + 2 },  // the room's own bank
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.bank);
		CutFile f;
		f.banks = { "CUT.BBK", "TWO.BBK" };
		f.objects = { animation(3, { { 3, 2, 0, k.bank, 0, 0, 0, 0, 0, 0 } }) };
		start(f);
		play();
		EXPECT_EQ(k.colour, frameColour(kLampFrame));
		// The cutaway bank is closed after the scene.
		EXPECT_FALSE(_engine->bankMan()->isLoaded(8));
	}
}

TEST_F(QueenCutawayWorldTest, AComplexAnimationGivesTheObjectsBobAFrameList) {
	CutFile f;
	f.banks = { "CUT.BBK" };
	f.objects = { animation(3, { { 3, 3, 0, 1, 0, 0, 0, 0, 0, 0 }, { 3, 1, 3, 1, 0, 0, 0, 0, 0, 0 } }, 1) };
	f.objects[0].words[13] = 90;  // the bob starts at (90, 70)
	f.objects[0].words[14] = 70;
	start(f);
	const uint16 firstFree = _engine->graphics()->numFrames();
	play();
	const Queen::Bob *lamp = bob(kLampBob);
	ASSERT_NE(nullptr, lamp->anim.anim);
	EXPECT_EQ(firstFree + 2, lamp->anim.anim[0].frame);  // bank frame 3 is the second used
	EXPECT_EQ(firstFree + 1, lamp->anim.anim[1].frame);
	EXPECT_EQ(2, lamp->anim.anim[1].speed);
	EXPECT_EQ(0, lamp->anim.anim[2].frame);
	EXPECT_EQ(kCutBankBase + 1, frameColour(firstFree + 1));
	EXPECT_EQ(kCutBankBase + 3, frameColour(firstFree + 2));
	EXPECT_EQ(90, lamp->x);
	EXPECT_EQ(70, lamp->y);
}

TEST_F(QueenCutawayWorldTest, PeopleWalkAndSpeak) {
	CutFile f;
	CutObject joe = record(0, 200, 140);
	joe.sentence = "Hello";
	CutObject guard = record(2, 60, 130, 250, 130);
	guard.sentence = "Halt";
	CutObject silent = record(0, 220, 140);
	silent.sentence = "*";
	CutObject credits = record(0);
	credits.sentence = "#ROLL.CRD";
	f.objects = { joe, guard, silent, credits };
	start(f);
	const Output o = play();
	EXPECT_TRUE(o.has("Starting credits 'ROLL.CRD'"));
	EXPECT_FALSE(o.has("C1A__04"));
	EXPECT_EQ(220, bob(0)->x);
	EXPECT_EQ(140, bob(0)->y);
	EXPECT_EQ(60, bob(1)->x);
	EXPECT_EQ(130, bob(1)->y);
	// The voice is the file's name padded to five, then the record number.
	EXPECT_TRUE(o.has("'Hello' is said by person 'JOE' and voice files with prefix 'C1A__01'")) << o.out;
	EXPECT_TRUE(o.has("'Halt' is said by person 'Guard' and voice files with prefix 'C1A__02'")) << o.out;
	EXPECT_FALSE(o.has("C1A__03"));
}

TEST_F(QueenCutawayWorldTest, ARoomChangeShowsOnlyThePeopleListed) {
	struct Case {
		std::vector<int> persons;
		int finalRoom;
		bool clerkShown;
		int joeX;
	};
	const Case cases[] = {
		{ { 4, -1 }, 3, true, 120 },
		{ {}, 3, false, -1 },
		{ {}, 2, true, -1 },  // the room the scene ends in keeps its people
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.persons.size() * 10 + k.finalRoom);
		CutFile f;
		f.flags = -k.finalRoom;
		CutObject o = record(0, 0, 0, 120, 130, 2);
		o.persons = k.persons;
		o.sentence = "*";
		f.objects = { o };
		start(f);
		play();
		EXPECT_EQ(2, _logic->currentRoom());
		EXPECT_EQ(1, _logic->oldRoom());
		EXPECT_EQ(0, _logic->newRoom());
		EXPECT_EQ(0, _logic->entryObj());
		EXPECT_EQ(k.clerkShown, bob(1)->active);
		// The clerk's name is what it was before the scene.
		EXPECT_EQ(4, _logic->objectData(4)->name);
		if (k.joeX >= 0) {
			EXPECT_TRUE(bob(0)->active);
			EXPECT_EQ(k.joeX, bob(0)->x);
		}
	}
}

TEST_F(QueenCutawayWorldTest, ARoomChangeHidesOnlyThePeopleOfTheRoomsObjectSlots) {
	// Room 2 gives a zone to its first object only; the crate after it is
	// made a second person (bob 2) who is not among the room's object slots,
	// so the scene leaves it as it is.
	_editJas = [](QueenFixture::JasTables &t) {
		t.objects[4].name = 5;
		t.objects[4].image = -4;
		t.grid[1].objMax = 1;
		t.actors.push_back({ 2, 2, 2, 5, 0, 0, 2, 250, 130, 0, 0, 0 });
	};
	CutFile f;
	f.flags = -3;
	CutObject o = record(0, 0, 0, 120, 130, 2);
	o.sentence = "*";
	f.objects = { o };
	start(f);
	play();
	EXPECT_EQ(2, _logic->currentRoom());
	EXPECT_FALSE(bob(1)->active);  // the clerk, not listed
	EXPECT_TRUE(bob(2)->active);
	EXPECT_EQ(5, _logic->objectData(5)->name);
}

TEST_F(QueenCutawayWorldTest, AfterARoomChangeTheSceneReturnsToTheStartRoom) {
	CutFile f;
	CutObject o = record(0, 0, 0, 120, 130, 2);
	o.persons = { -1 };
	o.sentence = "*";
	f.objects = { o };
	start(f);
	_logic->entryObj(0);
	const int x = bob(0)->x, y = bob(0)->y;
	play();
	EXPECT_EQ(1, _logic->currentRoom());
	EXPECT_EQ(x, bob(0)->x);
	EXPECT_EQ(y, bob(0)->y);
	EXPECT_FALSE(_engine->display()->fullscreen());
	EXPECT_EQ(0, _logic->joeCutFacing());
}

TEST_F(QueenCutawayWorldTest, JoeStandsTheWayHeFacesBeforeTheSceneStarts) {
	// The scene leaves Joe alone: what frame 31 shows afterwards is the
	// standing pose he was turned to when the file was read.
	CutFile f;
	f.objects = { record(3) };
	start(f);
	struct Case {
		uint16 facing;
		int standingFrame;
		bool mirrored;
	} const cases[] = {
		{ Queen::DIR_BACK, 5, false },
		{ Queen::DIR_FRONT, 3, false },
		{ Queen::DIR_LEFT, 1, true },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.facing);
		_logic->joeFacing(c.facing);
		_logic->joePrevFacing(c.facing);
		bob(0)->xflip = !c.mirrored;
		_engine->bankMan()->unpack(7, 31, 7);
		play();
		EXPECT_EQ(kStandBase + c.standingFrame, frameColour(31));
		EXPECT_EQ(c.mirrored, bob(0)->xflip);
		EXPECT_EQ(31, bob(0)->frameNum);
	}
}

TEST_F(QueenCutawayWorldTest, AFullScreenSceneEndingInItsRoomBringsThePanelBack) {
	// Room 1's picture is 200 rows high: panel mode 2 shows its bottom rows
	// over the panel while the scene plays.
	CutFile f;
	f.comPanel = 2;
	CutObject o = record(-4);
	o.sentence = "Meanwhile";
	f.objects = { o };
	start(f);
	play();
	EXPECT_EQ(1, _logic->currentRoom());
	EXPECT_FALSE(_engine->display()->fullscreen());
	_engine->runFrame(false);
	_engine->runFrame(false);

	// The panel picture fills rows 160 to 199 (its first 10 rows hold the
	// verbs' text): the room's own rows are gone from there.
	int panelPixels = 0, roomPixels = 0;
	for (int y = 160; y < 200; ++y)
		for (int x = 0; x < 320; ++x) {
			const byte shown = _system.screenPixel(x, y);
			panelPixels += shown == QueenPictures::roomPixel(x, y - 160);
			roomPixels += shown == QueenPictures::roomPixel(x, y);
		}
	EXPECT_GT(panelPixels, 320 * 40 * 9 / 10);
	EXPECT_LT(roomPixels, 320 * 40 / 10);
}

TEST_F(QueenCutawayWorldTest, TheFinalPositionMovesJoeOrChangesTheRoom) {
	struct Case {
		std::vector<int> position;
		int room, x, y;
	};
	const Case cases[] = {
		{ { 1, 60, 140 }, 1, 60, 140 },
		{ { 3, 40, 120 }, 3, 40, 120 },  // flags name room 3 as the last
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.room);
		CutFile f;
		f.flags = k.room == 1 ? 0 : -k.room;
		CutObject o = record(-4);
		o.sentence = "Later";
		f.objects = { o };
		f.finalPosition = k.position;
		start(f);
		play();
		EXPECT_EQ(k.room, _logic->currentRoom());
		EXPECT_EQ(k.x, bob(0)->x);
		EXPECT_EQ(k.y, bob(0)->y);
	}
}

TEST_F(QueenCutawayWorldTest, SpecialMovesAreAskedForByNumber) {
	CutFile f;
	CutObject before = record(0);
	before.words[10] = 7;  // no walk: run before the record
	before.sentence = "*";
	CutObject text = record(-4);
	text.words[10] = 9;  // a text's colour, not a move
	text.sentence = "Hi";
	f.objects = { before, text };
	start(f);
	const Output o = play();
	EXPECT_TRUE(o.has("Special move: 7"));
	EXPECT_FALSE(o.has("Special move: 9"));
}

TEST_F(QueenCutawayWorldTest, SpokenTextEndsWithItsVoice) {
	struct Case {
		bool voiceThere;
		bool quick;
	};
	const Case cases[] = { { true, true }, { false, false } };
	for (const Case &k : cases) {
		SCOPED_TRACE(k.voiceThere);
		CutFile f;
		CutObject o = record(-3, 0, 0, 100, 50);
		o.sentence = "A line long enough to be read for a while";
		f.objects = { o };
		std::vector<Entry> entries = { { "C1A.CUT", f.bytes() } };
		// A voice file whose header leaves no samples: found, and over at once.
		if (k.voiceThere)
			entries.push_back({ "C1A__011.SB", { 0, 0, 104, 0, 0, 0 } });
		start(entries);
		_engine->sound()->speechToggle(true);
		_engine->talkSpeed(30);
		const int before = _system.delayCount();
		play();
		const int frames = _system.delayCount() - before;
		EXPECT_EQ(k.voiceThere, _engine->sound()->speechSfxExists());
		// Without the voice the text stays 50 * 2 / (30 / 3) frames.
		if (k.quick)
			EXPECT_LT(frames, 5);
		else
			EXPECT_GE(frames, 10);
	}
}

TEST_F(QueenCutawayWorldTest, EscapeAppliesTheQuitSection) {
	CutFile f;
	f.banks = { "CUT.BBK" };
	CutObject first = record(-4);
	first.sentence = "First";
	CutObject second = record(-4);
	second.sentence = "Second";
	f.objects = { first, second };
	f.gameStates = { { -9, 3, 0, 0, 0, 0 } };
	// The lamp ends at (70, 80) showing bank frame 2 mirrored; the crate
	// appears.
	f.quitRecords = { { 3, 0, 70, 80, 1, -2, 1 }, { 5, 5, 0, 0, 2, 0, 0 } };
	f.quitSpecialMove = 11;
	f.lastSong = 4;
	start(f);
	EscapeOnceTheSceneRuns escape(_system, _engine.get());
	const Output o = play();
	const Queen::Bob *lamp = bob(kLampBob);
	EXPECT_EQ(70, lamp->x);
	EXPECT_EQ(80, lamp->y);
	EXPECT_EQ(kLampFrame, lamp->frameNum);
	EXPECT_TRUE(lamp->xflip);
	EXPECT_EQ(kCutBankBase + 2, frameColour(kLampFrame));
	EXPECT_EQ(5, _logic->objectData(5)->name);
	EXPECT_TRUE(o.has("Special move: 11"));
	EXPECT_EQ(3, _logic->gameState(9));
	EXPECT_FALSE(_engine->input()->cutawayQuit());
	EXPECT_FALSE(_engine->input()->cutawayRunning());

	// Played through, the quit section is left alone.
	start(f);
	const Output whole = play();
	EXPECT_NE(70, bob(kLampBob)->x);
	EXPECT_EQ(-5, _logic->objectData(5)->name);
	EXPECT_FALSE(whole.has("Special move: 11"));
}

TEST_F(QueenCutawayWorldTest, APanelModeOfZeroOrTwoIsAScene) {
	struct Case {
		int comPanel, flags;
		int scenesDuring, scenesAfter;
	};
	const Case cases[] = {
		{ 0, 0, 1, 0 },
		{ 1, 0, 0, 0 },
		{ 2, 0, 1, 0 },
		{ 2, 1, 1, 1 },  // another cutaway follows and ends the scene
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.comPanel * 10 + k.flags);
		CutFile f;
		f.comPanel = k.comPanel;
		f.flags = k.flags;
		CutObject o = record(-4);
		o.sentence = "Meanwhile";
		f.objects = { o };
		start(f);
		const Output out = play();
		EXPECT_EQ(k.scenesDuring > 0, out.has("[Logic::sceneStart] _scene = 0"));
		EXPECT_EQ(k.scenesAfter, _logic->scene());
	}
}

TEST_F(QueenCutawayWorldTest, ARecordKeepsItsObjectsBobInsideItsBox) {
	CutFile f;
	CutObject o = record(3);
	o.words[6] = 10;
	o.words[7] = 20;
	o.words[8] = 30;
	o.words[9] = 40;
	o.sentence = "*";
	f.objects = { o };
	start(f);
	play();
	const Queen::BobClipBox expected = { 10, 20, 30, 40 };
	EXPECT_TRUE(bob(kLampBob)->box == expected);
}

TEST_F(QueenCutawayWorldTest, SongsPlayWhereTheFileNamesThem) {
	// Song numbers past the song table show up as warnings.
	for (bool skip : { false, true }) {
		SCOPED_TRACE(skip);
		CutFile f;
		f.banks = { "CUT.BBK" };
		CutObject text = record(-4);
		text.words[6] = -901;  // a record's song rides on its limit box
		text.sentence = "Music";
		CutObject anim = animation(3, { { 3, 1, 0, 1, 0, 0, 0, 0, 0, 902 } });
		f.objects = { text, anim };
		f.lastSong = 903;
		start(f);
		std::unique_ptr<EscapeOnceTheSceneRuns> escape;
		if (skip)
			escape.reset(new EscapeOnceTheSceneRuns(_system, _engine.get()));
		const Output o = play();
		EXPECT_TRUE(o.has("no song 901"));
		EXPECT_EQ(!skip, o.has("no song 902"));
		EXPECT_EQ(skip, o.has("no song 903"));
	}
}

TEST_F(QueenCutawayWorldTest, ATalkFileIsHandedOnToThePerson) {
	struct Case {
		int talkTo;
		const char *expected;
	};
	const Case cases[] = {
		{ 2, "dialogue 'TALK.DOG' could not be loaded" },  // the guard talks
		{ 1, "person 'JOE' and voice files with prefix 'JOE002" },  // the door is mute: Joe answers
		{ 4, "not in room 1" },                            // the clerk is elsewhere
		{ 0, "not in room 1" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.talkTo);
		CutFile f;
		CutObject o = record(-4);
		o.sentence = "Hi";
		f.objects = { o };
		f.talkFile = "TALK.DOG";
		f.talkTo = k.talkTo;
		start(f);
		char next[20] = "junk";
		const Output out = play(next);
		EXPECT_TRUE(out.has(k.expected)) << out.out << out.err;
		EXPECT_EQ('\0', next[0]);
		EXPECT_FALSE(_engine->display()->fullscreen());
	}
}

TEST_F(QueenCutawayWorldTest, ATalkWithAPersonTheSceneLeftWithoutAnActorIsDropped) {
	CutFile f;
	CutObject o = record(-4);
	o.sentence = "Hi";
	f.objects = { o };
	// The guard's actor needs game state 5 at 0.
	f.gameStates = { { -5, 3, 0, 0, 0, 0 } };
	f.talkFile = "TALK.DOG";
	f.talkTo = 2;
	start({ { "C1A.CUT", f.bytes() }, { "TALK.DOG", std::vector<byte>(20 + 32, 0) } });
	char next[20] = "junk";
	const Output out = play(next);
	EXPECT_TRUE(out.has("Invalid person object")) << out.err;
	EXPECT_EQ('\0', next[0]);
	EXPECT_EQ(1, _logic->currentRoom());
	EXPECT_FALSE(_engine->input()->cutawayRunning());
}

TEST_F(QueenCutawayWorldTest, BadNumbersInTheFileWarnAndPlayNothingHarmful) {
	struct Case {
		const char *why;
		std::function<void(CutFile &)> edit;
		const char *warning;
	};
	const Case cases[] = {
		{ "frames of an object past the tables", [](CutFile &f) { f.objects = { animation(99, { { 99, 1, 0, 0, 0, 0, 5, 5, 0, 0 } }) }; },
		  "frames for object 99" },
		{ "frames of an object without a bob", [](CutFile &f) { f.objects = { animation(1, { { 1, 1, 0, 0, 0, 0, 5, 5, 0, 0 } }) }; },
		  "object 1 has no bob" },
		{ "a person past the tables", [](CutFile &f) { f.objects = { record(99, 10, 140) }; }, "no object 99" },
		{ "a person of another room", [](CutFile &f) { f.objects = { record(4, 10, 140) }; }, "object 4 is no person of room 1" },
		{ "a limit box on an object past the tables",
		  [](CutFile &f) { f.objects = { record(-4) }; f.objects[0].words[0] = 99; f.objects[0].words[6] = 5; },
		  "Failed to find bob" },
		{ "a limit box on an object without a bob",
		  [](CutFile &f) { f.objects = { record(1) }; f.objects[0].words[6] = 5; },
		  "Failed to find bob" },
		{ "a room past the last", [](CutFile &f) { f.objects = { record(0, 0, 0, 0, 0, 50) }; }, "room 50, past the last room" },
		{ "a final room past the last", [](CutFile &f) { f.finalPosition = { 40, 10, 10 }; }, "ends in room 40" },
		{ "a game state past the slots", [](CutFile &f) { f.gameStates = { { -300, 1, 0, 0, 0, 0 } }; }, "no game state 300" },
		{ "the lowest game state number", [](CutFile &f) { f.gameStates = { { -32768, 1, 0, 0, 0, 0 } }; }, "no game state 32768" },
		{ "a bank name that is not there", [](CutFile &f) { f.objects = { animation(3, { { 3, 1, 0, 4, 0, 0, 0, 0, 0, 0 } }) }; },
		  "no bank name 4" },
		{ "a talk partner past the tables", [](CutFile &f) { f.talkFile = "T.DOG"; f.talkTo = 99; }, "not in room 1" },
		{ "credits without a script name", [](CutFile &f) { f.objects = { record(0) }; f.objects[0].sentence = "#"; },
		  "credits script '' cannot be a file name" },
		{ "credits with a name too long", [](CutFile &f) { f.objects = { record(0) }; f.objects[0].sentence = "#ROLL-THE-CREDITS.CRD"; },
		  "cannot be a file name" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.why);
		startEdited(k.edit);
		const int joeFrame = frameColour(31);
		const int joeX = bob(0)->x;
		const Output o = play();
		EXPECT_TRUE(o.has(k.warning)) << o.err;
		EXPECT_EQ(1, _logic->currentRoom());
		EXPECT_EQ(joeFrame, frameColour(31));
		EXPECT_EQ(joeX, bob(0)->x);
		EXPECT_FALSE(_engine->input()->cutawayRunning());
	}
}

TEST_F(QueenCutawayWorldTest, BadNumbersNameTheBoundTheyBreak) {
	struct Case {
		const char *why;
		std::function<void(CutFile &)> edit;
		const char *text;
	};
	const Case cases[] = {
		{ "a room past the last", [](CutFile &f) { f.objects = { record(0, 0, 0, 0, 0, 50) }; },
		  "Assertion failed room <= _numRooms" },
		{ "a talk partner of 0", [](CutFile &f) { f.talkFile = "T.DOG"; f.talkTo = 0; }, "Assertion failed _talkTo > 0" },
		{ "a bank number past the names", [](CutFile &f) { f.objects = { animation(3, { { 3, 1, 0, 6, 0, 0, 0, 0, 0, 0 } }) }; },
		  "Assertion failed anim.bank - 1 < MAX_BANK_NAME_COUNT" },
	};
	for (const Case &k : cases) {
		SCOPED_TRACE(k.why);
		startEdited(k.edit);
		const Output o = play();
		EXPECT_TRUE(o.has(k.text)) << o.err;
		EXPECT_FALSE(_engine->input()->cutawayRunning());
	}
}

TEST_F(QueenCutawayWorldTest, ALongSceneIsPlayedToItsLastRecord) {
	// 120 quiet records; the last shows the hidden crate.
	CutFile f;
	for (int i = 0; i < 119; ++i)
		f.objects.push_back(record(1));
	f.objects.back().words[12] = 1;
	CutObject crate = record(5);
	crate.words[12] = 5;
	f.objects.push_back(crate);
	for (CutObject &o : f.objects)
		o.sentence = "*";
	start(f);
	ASSERT_LT(_logic->objectData(5)->name, 0);
	play();
	EXPECT_GT(_logic->objectData(5)->name, 0);
}

TEST_F(QueenCutawayWorldTest, AFrameListTooLongForOneBobNamesItsBound) {
	std::vector<std::vector<int>> frames(30, { 3, 1, 0, 1, 0, 0, 0, 0, 0, 0 });
	startEdited([&](CutFile &f) { f.objects = { animation(3, frames, 1) }; });
	const Output o = play();
	EXPECT_TRUE(o.has("Assertion failed frameCount < 30")) << o.err;
}

TEST_F(QueenCutawayWorldTest, EscapeWithBadQuitRecordsWarns) {
	CutFile f;
	CutObject o = record(-4);
	o.sentence = "First";
	f.objects = { o };
	// Object 1 has no bob: Joe's must not take its place.
	f.quitRecords = { { 99, 3, 1, 1, 1, 1, 0 }, { 3, 99, 0, 0, 1, 0, 0 }, { 3, 0, 0, 0, 1, 2, 7 },
	                  { 1, 0, 33, 44, 1, 1, 0 } };
	start(f);
	const int joeX = bob(0)->x, joeFrame = bob(0)->frameNum;
	EscapeOnceTheSceneRuns escape(_system, _engine.get());
	const Output out = play();
	EXPECT_TRUE(out.has("quit section names object 99"));
	EXPECT_TRUE(out.has("no bank name 7"));
	EXPECT_EQ(3, _logic->objectData(3)->name);
	EXPECT_EQ(joeX, bob(0)->x);
	EXPECT_EQ(joeFrame, bob(0)->frameNum);
}

class QueenSpecialAreaSceneTest : public QueenScene::SceneTest {};

TEST_F(QueenSpecialAreaSceneTest, Room73sPiecesPlayTheCutawaysTheirDialogueHandsOverTo) {
	// Room 73 holds a talking person; each of its pieces is a scene that
	// ends in a dialogue with him, which names the cutaway to follow.
	QueenScene::SceneTables t = QueenScene::SceneTables::game();
	t.objects[595].room = 73;
	t.objects[595].image = -3;
	t.objects[595].state = 1 << 9;  // not mute
	t.actors = { { 73, 1, 0, 0, 0, 0, 1, 150, 130, 0, 0, 0 } };
	QueenFixture::DogFile dog;
	dog.levels = { { { 1, 0, 0, 0 }, { 10, -1, 0, 0 } } };  // one choice, which ends the talk
	dog.joe = { { 0, "Hi" }, { 10, "Bye" } };
	dog.person = { { 1, "Hello" } };
	dog.cutSlot = 7;
	dog.cutaway = "C73Z.CUT";
	CutFile scene;
	scene.talkFile = "C73.DOG";
	scene.talkTo = 595;
	start("PEM10", t, { { "C73A.CUT", scene.bytes() }, { "C73B.CUT", scene.bytes() }, { "C73C.CUT", scene.bytes() },
	                    { "C73.DOG", QueenFixture::dogBytes(dog) } });
	Queen::Logic *l = logic();
	l->startGame();
	engine()->input()->fastMode(true);
	for (int16 progress = 0; progress <= 2; ++progress) {
		SCOPED_TRACE(progress);
		l->currentRoom(73);
		l->gameState(93, progress);
		l->gameState(7, 1);
		testing::internal::CaptureStderr();
		l->handleSpecialArea(Queen::DIR_FRONT, 1, 1);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(std::vector<std::string>({ "C73Z.CUT" }), QueenScene::cutawaysAskedFor(err)) << err;
		EXPECT_EQ(progress == 2 ? 2 : progress + 1, l->gameState(93));
	}
}

} // namespace
