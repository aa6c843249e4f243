#include <gtest/gtest.h>

#include "engines/queen/cutaway.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "test/engines/queen/fixture.h"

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

TEST_F(QueenCutawayTest, FatalDataErrors) {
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
		EXPECT_DEATH(Cutaway("C1A.CUT", _engine.get()), k.message);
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
	EXPECT_DEATH(c.makeComplexAnimation(start, many.data(), 30), "count < 30");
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
		if (k.escape) {
			_system.pushEvent(TestSystem::keyDown(Common::KEYCODE_ESCAPE, 27));
			_system.pushEvent(TestSystem::keyUp(Common::KEYCODE_ESCAPE, 27));
		}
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

} // namespace
