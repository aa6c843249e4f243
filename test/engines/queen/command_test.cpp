/*
 * Drives Command from both ends: raw input that builds a sentence, and finished sentences that are
 * executed against command tables. CommandRig is a small engine over a generated game directory,
 * with a door and a lamp in room 1, and Recorder stands in for the hooks so that speech, songs,
 * walking and inventory changes end up in plain fields. A typical test makes a rig, loads tables
 * with section() and tables(), calls key(), click() or run(), and then compares the recorder, the
 * sentence state and the game data. Tests that execute a sentence read their tables first.
 */
#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/queen/command.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "test/engines/queen/fixture.h"
#include "test/support/engine_env.h"
#include "test/support/byte_writer.h"
#include "test/support/test_system.h"

#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Queen::Command;

// Object 1 "Door" (closed, opens by default), object 2 "Lamp" (on, use
// takes a second subject), both in room 1 at boxes (10,10)-(40,40) and
// (100,10)-(140,40). Item 1 "Lamp" (use takes no second subject), item 2
// "Door" with refusal description 1. One description record for object 1.
std::vector<byte> commandJas(unsigned numDescriptions) {
	// The state words carry the behaviour the tests lean on: 0x0110 is the closed door that opens
	// by default, 0x0000 the lamp that is on and has no default verb, and 0x0400 the item that can
	// be used alone.
	QueenFixture::JasTables t;
	t.rooms = 2;
	t.names = 2;
	t.descriptions = (uint16)numDescriptions;
	t.objects = { { 1, 0, 0, 1, 0, 1, 0x0110, 0 }, { 2, 0, 0, 1, 0, 1, 0x0000, 0 } };
	t.roomData = { 0, 2, 2 };
	// name, description, state, frame, refusal
	t.items = { { 2, 1, 0x0400, 0, 0 }, { 1, 1, 0x0000, 0, 1 } };
	t.grid = { { 2, {} } };
	t.boxes = { { 10, 10, 40, 40 }, { 100, 10, 140, 40 } };
	t.objectDescriptions = { { 1, 2, 1, 0 } };
	t.versionBehindTables = false;
	return QueenFixture::jasBytes(t);
}

TestSystem &commandSystem() {
	return QueenFixture::sharedSystem();
}

// Notes what Command asks of the game instead of doing it, and answers its questions from public
// fields that a test can set beforehand. Nothing is cleared between sentences, so a rig that is
// reused keeps its old walk mode and lists.
class Recorder : public Queen::CommandHooks {
public:
	explicit Recorder(Queen::QueenEngine *vm) : Queen::CommandHooks(vm) {}
	void joeSays(int num, bool isDesc) override { said.push_back(isDesc ? -num : num); }
	int joeWalkMode() override { return walkMode; }
	void setJoeWalkMode(int mode) override { walkMode = mode; }
	// Key 13 reaches slot 0 and key 14 slot 1, hence items 1 and 2. Slots 2 and 3 are empty, and a
	// slot out of range reads as empty too.
	uint16 itemInSlot(int slot) override { return slot >= 0 && slot < 4 ? slots[slot] : 0; }
	void scrollInventory(int count, bool up) override { scrolled += up ? count : -count; }
	void addItemToInventory(uint16 item, bool) override { added.push_back(item); }
	void removeItemFromInventory(uint16 item, bool) override { removed.push_back(item); }
	void playSong(int16 song) override { songs.push_back(song); }
	void openJournal() override { ++journals; }
	void runCutawayFile(const char *name, char *next) override {
		played.push_back(name);
		if (!strcmp(name, "C1.CUT"))
			strcpy(next, "C2.CUT");
	}
	void talkToPerson(const char *name, int, char *next) override {
		played.push_back(std::string("talk ") + name);
		strcpy(next, "C3.CUT");
	}
	// A counter in place of chance keeps the draws repeatable: with max 3 the answers run 0, 1, 2,
	// 3, 0. The bound itself can be drawn, and max 0 gives 0 without moving the counter.
	uint32 random(uint32 max) override { return max ? randomCalls++ % (max + 1) : 0; }
	// The logic's answer where the rig has bobs.
	int bobForObject(uint16 obj) override { return _vm->graphics() ? _vm->logic()->bobForObject(obj) : 0; }

	std::vector<int> said;  // object descriptions negative
	int walkMode = 0;
	uint16 slots[4] = { 1, 2, 0, 0 };
	int scrolled = 0;
	std::vector<int> added, removed, songs;
	int journals = 0;
	std::vector<std::string> played;
	uint32 randomCalls = 0;
};

// The engine's parts are made by hand in the constructor. Graphics are left out unless
// withGraphics() is called, and until then the recorder answers 0 for the bob of an object.
class CommandRig : public Queen::QueenEngine {
public:
	// extraDescriptions: texts of object descriptions 2 and up.
	explicit CommandRig(const std::vector<std::string> &extraDescriptions = {}) : Queen::QueenEngine(&commandSystem()) {
		resetEngineEnvironment(_game.path());
		std::vector<byte> text = QueenFixture::textFile();
		std::string extra;
		for (const std::string &d : extraDescriptions)
			extra += d + "\r\n";
		// The first line of the text file is description 1, so the extra texts go right behind its
		// line end and become descriptions 2, 3 and so on. Two extras make numDescriptions 3, and
		// QUEEN.JAS gets that count so that both files agree.
		const size_t firstLineEnd = std::string(text.begin(), text.end()).find("\r\n") + 2;
		text.insert(text.begin() + firstLineEnd, extra.begin(), extra.end());
		const unsigned numDescriptions = 1 + (unsigned)extraDescriptions.size();
		_game.writeRebuilt("PEM10", { { "QUEEN.JAS", commandJas(numDescriptions) }, { "QUEEN2.JAS", text } });
		_resource = new Queen::Resource();
		_display = new Queen::Display(this, &commandSystem());
		_grid = new Queen::Grid(this);
		_logic = new Queen::LogicGame(this);
		_logic->currentRoom(1);
		_grid->setupNewRoom(1, 0);
		hooks.reset(new Recorder(this));
		cmd.reset(new Command(this, hooks.get()));
		cmd->clear(false);
	}
	~CommandRig() override {
		// Command was given a raw pointer to the hooks, so it goes first.
		cmd.reset();
		hooks.reset();
		Common::File::resetDefaultDirectories();
	}

	// Reads a command section made of the given words.
	void tables(const std::vector<unsigned> &words) {
		ByteWriter w;
		for (unsigned v : words)
			w.be16(v);
		Queen::TableReader r(w.bytes().data(), (uint32)w.bytes().size());
		// ASSERT_TRUE only returns from tables(); a test whose section fails to load is marked as
		// failed but runs on.
		ASSERT_TRUE(cmd->readTables(r));
	}
	std::string line() const { return cmd->commandText().text(); }
	// The point (200, 190) is outside both boxes, so no object lies under the cursor and the key
	// alone counts.
	void key(int verb) { cmd->processInput(200, 190, verb, 0); }
	void click(int x, int y, int button) { cmd->processInput(x, y, 0, button); }
	// Hands a finished sentence to the execution as the input would.
	void run(int verb, int16 subj1, int16 subj2, int16 noun) {
		// Subjects are signed: a positive number is an object, a negative one an inventory item,
		// so -2 means item 2. The noun is the object's number, or 0 when the first subject is an
		// item.
		cmd->state().selectedAction = verb;
		cmd->state().subject[0] = subj1;
		cmd->state().subject[1] = subj2;
		cmd->state().noun = noun;
		cmd->executeCurrentAction();
	}
	Queen::ObjectData *obj(int n) { return _logic->objectData(n); }
	// Bobs for the room's objects (frames are not drawn here).
	void withGraphics() { _graphics = new Queen::Graphics(this); }

	std::unique_ptr<Recorder> hooks;
	std::unique_ptr<Command> cmd;

private:
	QueenFixture::QueenGameDir _game;
};

// Five empty tables: each count 0 followed by its one stored record.
std::vector<unsigned> emptySection() {
	// The section has 28 words: 11 for commands, 4 for each of the next three tables and 5 for
	// conditions. The record behind a count of 0 cannot be left out, because the reader expects
	// it.
	std::vector<unsigned> w = { 0 };
	w.insert(w.end(), 10, 0);
	for (int t = 0; t < 3; ++t) {
		w.push_back(0);
		w.insert(w.end(), 3, 0);
	}
	w.push_back(0);
	w.insert(w.end(), 4, 0);
	return w;
}

// A section from command entries, area, object and item changes and conditions.
std::vector<unsigned> section(const std::vector<std::vector<unsigned>> &cmds, const std::vector<std::vector<unsigned>> &areas,
                              const std::vector<std::vector<unsigned>> &objs, const std::vector<std::vector<unsigned>> &items,
                              const std::vector<std::vector<unsigned>> &conds) {
	// Words of a command record, as the tests use them: verb, first subject, a word left 0 here,
	// song, four flags for area, object, item and condition records, image and special action.
	// Records in the other tables begin with the number of the command they belong to, counted
	// from 1.
	std::vector<unsigned> w;
	const std::vector<std::vector<unsigned>> *tabs[5] = { &cmds, &areas, &objs, &items, &conds };
	const size_t sizes[5] = { 10, 3, 3, 3, 4 };
	for (int t = 0; t < 5; ++t) {
		w.push_back((unsigned)tabs[t]->size());
		if (tabs[t]->empty())
			w.insert(w.end(), sizes[t], 0);
		for (const auto &rec : *tabs[t]) {
			std::vector<unsigned> r = rec;
			// Lets a test write only the leading words: { 3, 1 } becomes 3, 1 and eight zeros.
			r.resize(sizes[t], 0);
			w.insert(w.end(), r.begin(), r.end());
		}
	}
	return w;
}

// Turns -6 into 0xFFFA, the 16-bit word that signed table fields read back as -6; numbers from 0
// to 32767 pass unchanged.
unsigned neg(int v) { return (unsigned)(uint16)(int16)v; }

TEST(QueenCommandTables, CountsDecideWhatIsReadAndWhereTheStreamStops) {
	// Commands: count 0 with its record in element 0; areas: count 3.
	ByteWriter w;
	w.be16(0).be16(7);
	for (int i = 1; i < 10; ++i)
		w.be16(1);
	w.be16(3);
	for (int i = 1; i <= 3; ++i)
		w.be16(i).be16(neg(-i)).be16(i + 10);
	w.be16(0).be16(1).be16(2).be16(3);              // object changes
	w.be16(1).be16(4).be16(neg(-5)).be16(6);        // item changes
	w.be16(1).be16(9).be16(neg(-8)).be16(7).be16(6);  // conditions
	// A marker: if a table took one record too many or too few, the read at the end would not
	// return it.
	w.be16(0xBEEF);                                 // the next section
	Queen::TableReader r(w.bytes().data(), (uint32)w.bytes().size());
	Command cmd(0);
	ASSERT_TRUE(cmd.readTables(r));
	EXPECT_EQ(0, cmd.numCommands());
	const Queen::CommandEntry *e = cmd.commandEntry(0);
	EXPECT_EQ(7, e->verb);
	EXPECT_TRUE(e->setAreas && e->setObjects && e->setItems && e->setConditions);
	EXPECT_EQ(1, e->specialAction);
	EXPECT_EQ(3, cmd.numAreaChanges());
	EXPECT_EQ(1, cmd.numItemChanges());
	ASSERT_EQ(1, cmd.numConditions());
	// With a count of 1 the record goes to element 1 and element 0 stays zeroed; a count of 0 puts
	// its record in element 0, as the commands above show.
	EXPECT_EQ(0, cmd.condition(0)->command);
	EXPECT_EQ(9, cmd.condition(1)->command);
	EXPECT_EQ(-8, cmd.condition(1)->gameStateSlot);
	EXPECT_EQ(0xBEEF, r.readUint16());
	EXPECT_EQ(0, cmd.commandEntry(1));
}

TEST(QueenCommandTables, ACutShortSectionLeavesEmptyTables) {
	struct Case {
		const char *what;
		size_t keep;  // bytes of a valid section kept
	} cases[] = { { "no count", 0 }, { "half a command", 12 }, { "no conditions", 22 + 18 }, { "half a condition", 22 + 18 + 4 } };
	// The command table alone takes 22 bytes, a count and ten words, so a cut at 12 bytes falls
	// after the fifth word of its record.
	std::vector<unsigned> words = emptySection();
	ByteWriter w;
	for (unsigned v : words)
		w.be16(v);
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		Queen::TableReader r(w.bytes().data(), (uint32)c.keep);
		Command cmd(0);
		EXPECT_FALSE(cmd.readTables(r));
		// Commands that were read before the data ran out must not stay behind, so even element 0
		// is gone.
		EXPECT_EQ(0, cmd.commandEntry(0));
		EXPECT_EQ(0, cmd.condition(0));
	}
	// A huge count with few bytes behind it.
	ByteWriter big;
	// At 20 bytes each, 65535 records would need 1,310,700 bytes, and only 40 follow. The count
	// has to be given up along with the table.
	big.be16(0xFFFF).fill(0, 40);
	Queen::TableReader r(big.bytes().data(), (uint32)big.bytes().size());
	Command cmd(0);
	EXPECT_FALSE(cmd.readTables(r));
	EXPECT_EQ(0, cmd.numCommands());
}

TEST(QueenCommandText, WordsGoBehindOrInFrontAndStayInTheBuffer) {
	CommandRig rig;
	Queen::CommandText normal, reversed;
	normal.init(&rig, false);
	reversed.init(&rig, true);
	normal.setVerbWord(Queen::VERB_USE);
	normal.appendObjectName("Lamp");
	normal.appendLinkWord(Queen::VERB_LOOK_AT);
	EXPECT_STREQ("Use Lamp Look at", normal.text());
	reversed.setVerbWord(Queen::VERB_USE);
	reversed.appendObjectName("Lamp");
	EXPECT_STREQ("Lamp Use", reversed.text());
	EXPECT_TRUE(reversed.reversed());

	// The text already holds a few words, so the 300 characters must be cut to leave 255 and the
	// terminator. showWithObject() gets the same name and is only required to come through it.
	std::string longName(300, 'x');
	normal.appendObjectName(longName.c_str());
	EXPECT_EQ(255u, strlen(normal.text()));
	normal.showWithObject(Queen::INK_CMD_NORMAL, longName.c_str(), false);
	normal.clear();
	EXPECT_TRUE(normal.isEmpty());
}

TEST(QueenCommandSentence, VerbsObjectsAndItemsBuildTheSentence) {
	CommandRig rig;
	// open + Door: one subject completes it.
	rig.key(Queen::VERB_OPEN);
	EXPECT_EQ("Open", rig.line());
	rig.click(20, 20, 1);
	EXPECT_EQ("Open Door", rig.line());
	EXPECT_TRUE(rig.cmd->sentenceComplete());
	EXPECT_EQ(Queen::VERB_OPEN, rig.cmd->state().selectedAction);
	EXPECT_EQ(1, rig.cmd->state().subject[0]);
	// A complete sentence has its verb in selectedAction, and action is back at 0 for the next
	// one.
	EXPECT_EQ(0, rig.cmd->state().action);
	EXPECT_EQ(Queen::WALK_EXECUTE, rig.hooks->walkMode);

	// use + Lamp (needs a second subject): the link word waits for it.
	rig.cmd->clear(true);
	rig.hooks->walkMode = 0;
	rig.key(Queen::VERB_USE);
	rig.click(120, 20, 1);
	EXPECT_EQ("Use Lamp ", rig.line());
	EXPECT_FALSE(rig.cmd->sentenceComplete());
	// Level 2 means that a second subject is awaited; until it comes Joe must not set off.
	EXPECT_EQ(2, rig.cmd->state().level);
	EXPECT_EQ(0, rig.hooks->walkMode);
	rig.click(20, 20, 1);
	EXPECT_TRUE(rig.cmd->sentenceComplete());
	EXPECT_EQ(2, rig.cmd->state().subject[0]);
	EXPECT_EQ(1, rig.cmd->state().subject[1]);
	EXPECT_EQ(Queen::VERB_USE, rig.cmd->state().selectedAction);

	// give + item always waits.
	rig.cmd->clear(true);
	rig.key(Queen::VERB_GIVE);
	rig.key(13);
	EXPECT_EQ(-1, rig.cmd->state().subject[0]);
	EXPECT_FALSE(rig.cmd->sentenceComplete());
	EXPECT_EQ(2, rig.cmd->state().level);

	// use + item 1 (no second subject) completes at once.
	rig.cmd->clear(true);
	rig.key(Queen::VERB_USE);
	// Item 1 has state 0x0400, unlike the lamp in the room, which shares its name but waited for a
	// second subject.
	rig.key(13);
	EXPECT_TRUE(rig.cmd->sentenceComplete());
	EXPECT_EQ(-1, rig.cmd->state().subject[0]);
}

TEST(QueenCommandSentence, ClicksWithoutAVerb) {
	struct Case {
		const char *what;
		int x, y, button, key;
		int action;    // selectedAction expected
		int16 subject; // first subject expected
		bool walks;    // Joe's walk mode becomes execute
		const char *line;
	} cases[] = {
		{ "right click on the door: its default verb", 20, 20, 2, 0, Queen::VERB_OPEN, 1, true, "Open Door" },
		{ "right click on the lamp: walk to", 120, 20, 2, 0, Queen::VERB_WALK_TO, 2, true, "Walk to Lamp" },
		{ "left click on the door: walk to", 20, 20, 1, 0, Queen::VERB_WALK_TO, 1, true, "Walk to Door" },
		{ "inventory key: look at the item", 0, 0, 0, 14, Queen::VERB_LOOK_AT, -2, true, "Look at Door" },
		{ "click in the room on nothing: a plain walk", 200, 100, 1, 0, 0, 0, true, "" },
		{ "click below the room on nothing: nothing", 200, 190, 1, 0, 0, 0, false, "" },
	};
	// In the inventory case item 2 and the object under the cursor are both called Door, so only
	// the subject, -2 and not 1, shows that the key won. The two clicks on nothing differ in y
	// alone: 100 is inside the room, 190 below it.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CommandRig rig;
		if (c.key)
			rig.cmd->processInput(20, 20, c.key, 0);  // the cursor rests on the door
		else
			rig.click(c.x, c.y, c.button);
		EXPECT_EQ(c.action, rig.cmd->state().selectedAction);
		EXPECT_EQ(c.subject, rig.cmd->state().subject[0]);
		EXPECT_EQ(c.walks ? Queen::WALK_EXECUTE : 0, rig.hooks->walkMode);
		EXPECT_EQ(c.line, rig.line());
	}
}

TEST(QueenCommandSentence, ARightClickWhileJoeWalksRunsTheDefaultVerb) {
	// While Joe walks nothing is hovered, so the command line is empty when
	// the click comes. The sentence goes over without an action; running it
	// takes the object's default verb from the right button.
	struct Case {
		int x;
		const char *line;
		std::vector<int> songs;
	} cases[] = {
		{ 20, "Open Door", { 3 } },
		{ 120, " Lamp", { 5 } },  // no default verb: walk to it
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.line);
		CommandRig rig;
		rig.tables(section({ { Queen::VERB_OPEN, 1, 0, 3 }, { Queen::VERB_WALK_TO, 2, 0, 5 } }, {}, {}, {}, {}));
		rig.hooks->walkMode = Queen::WALK_MOVE;
		rig.click(c.x, 20, 2);
		// No verb is chosen yet, even where the line already reads Open Door;
		// executeCurrentAction() settles it, and the song tells which command ran.
		EXPECT_EQ(Queen::VERB_NONE, rig.cmd->state().selectedAction);
		EXPECT_TRUE(rig.cmd->sentenceComplete());
		EXPECT_EQ(Queen::WALK_EXECUTE, rig.hooks->walkMode);
		EXPECT_EQ(c.line, rig.line());
		rig.cmd->executeCurrentAction();
		EXPECT_EQ(c.songs, rig.hooks->songs);
	}
}

TEST(QueenCommandSentence, AScrolledRoomIsHitWhereTheCursorLiesInIt) {
	// The door spans x 10 to 40 of the room, the lamp 100 to 140.
	struct Case {
		int16 scroll;
		int16 subject;
		const char *line;
	} cases[] = {
		{ 0, 1, "Walk to Door" },
		{ 100, 2, "Walk to Lamp" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.scroll);
		CommandRig rig;
		rig.display()->horizontalScroll(c.scroll);
		// With the room scrolled by 100, screen x 10 is room x 110, inside the lamp's box.
		// Unscrolled it is 10, the door's left edge, which counts as a hit.
		rig.click(10, 20, 1);
		EXPECT_EQ(c.subject, rig.cmd->state().subject[0]);
		EXPECT_EQ(c.line, rig.line());
	}
}

TEST(QueenCommandSentence, HoverShowsTheNameAndScrollArrowsMoveTheInventory) {
	CommandRig rig;
	rig.cmd->processInput(20, 20, 0, 0);
	// The stored text holds only the default verb while hovering; lastHoverNoun remembers which
	// object it belongs to.
	EXPECT_EQ("Open", rig.line());
	EXPECT_EQ(1, rig.cmd->state().lastHoverNoun);
	rig.cmd->state().verb = Queen::VERB_SCROLL_DOWN;
	rig.click(300, 300, 2);  // sets the right button, off every zone
	rig.key(Queen::VERB_SCROLL_UP);
	EXPECT_EQ(4, rig.hooks->scrolled);
	rig.key(Queen::VERB_USE_JOURNAL);
	EXPECT_EQ(1, rig.hooks->journals);
}

TEST(QueenCommandExecute, ConditionsTestThenAssign) {
	struct Case {
		const char *what;
		int16 slot5;
		int16 expectSlot6, expectSlot7;
		std::vector<int> said;
	} cases[] = {
		{ "the test fails: nothing is assigned", 0, 0, 0, {} },
		{ "the test passes: both assigned, the second description said", 3, 4, 9, { -1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CommandRig rig;
		// Command 1: move Lamp; GS[6] = 4, GS[5] == 3, GS[7] = 9 (say 1).
		rig.tables(section({ { 3, 2, 0, 0, 0, 0, 0, 1 } }, {}, {}, {},
		                   { { 1, neg(-6), 4, 0 }, { 1, 5, 3, 0 }, { 1, neg(-7), 9, 1 } }));
		// The assignment to GS[6] stands before the test of GS[5] in the table. With slot 5 at 0,
		// slot 6 must stay 0 all the same, so the tests have to pass before the first assignment
		// is made.
		rig.logic()->gameState(5, c.slot5);
		rig.run(Queen::VERB_MOVE, 2, 0, 2);
		EXPECT_EQ(c.expectSlot6, rig.logic()->gameState(6));
		EXPECT_EQ(c.expectSlot7, rig.logic()->gameState(7));
		EXPECT_EQ(c.said, rig.hooks->said);
		EXPECT_EQ("", rig.line());
	}
}

TEST(QueenCommandExecute, AFailedTestWithADescriptionIsSaid) {
	CommandRig rig;
	rig.tables(section({ { 3, 2, 0, 0, 0, 0, 0, 1 } }, {}, {}, {}, { { 1, 5, 3, 1 } }));
	rig.run(Queen::VERB_MOVE, 2, 0, 2);
	// GS[5] starts at 0 and the test wants 3. The failed test's description is all that is heard,
	// without the usual refusal for move.
	EXPECT_EQ(std::vector<int>({ -1 }), rig.hooks->said);
}

// Any description number on a failed test, not only a positive one, ends
// the sentence with that description: the look at is not made.
TEST(QueenCommandExecute, AFailedTestWithANegativeDescriptionEndsTheSentence) {
	CommandRig rig;
	rig.tables(section({ { 9, 1, 0, 0, 0, 0, 0, 1 } }, {}, {}, {}, { { 1, 5, 3, neg(-4) } }));
	rig.run(Queen::VERB_LOOK_AT, 1, 0, 1);
	// The recorder notes a description as minus its number.
	EXPECT_EQ(std::vector<int>({ 4 }), rig.hooks->said);
}

TEST(QueenCommandExecute, DescriptionsNamingCutawaysAndDialoguesArePlayed) {
	struct Case {
		const char *what;
		unsigned slot5;  // the test wants GS[5] == 0
		std::vector<std::string> played;
	} cases[] = {
		{ "a passed command's description: cutaway and the one it names", 0, { "C1.CUT", "C2.CUT" } },
		{ "a failed test's description: dialogue, then its cutaway", 1, { "talk t1.Dog", "C3.CUT" } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CommandRig rig({ "C1.CUT", "t1.Dog" });  // the ending in any case
		// Description 2 is C1.CUT and 3 is t1.Dog. With slot 5 at 0 the test passes and the
		// assignment's description 2 plays C1.CUT, which names C2.CUT. At 1 the test fails and its
		// description 3 starts the dialogue, which names C3.CUT. Neither may be spoken as text.
		rig.tables(section({ { 3, 2, 0, 0, 0, 0, 0, 1 } }, {}, {}, {}, { { 1, 5, 0, 3 }, { 1, neg(-6), 1, 2 } }));
		rig.logic()->gameState(5, (int16)c.slot5);
		rig.run(Queen::VERB_MOVE, 2, 0, 2);
		EXPECT_EQ(c.played, rig.hooks->played);
		EXPECT_TRUE(rig.hooks->said.empty());
	}
}

TEST(QueenCommandExecute, TheJournalActionEndsTheSentence) {
	CommandRig rig;
	rig.tables(section({ { 6, 1, 0, 0, 0, 0, 0, 0, 0, 1 } }, {}, {}, {}, {}));
	rig.run(Queen::VERB_USE, 1, 0, 1);
	EXPECT_EQ(1, rig.hooks->journals);
	EXPECT_EQ(0, rig.cmd->state().selectedAction);
	EXPECT_EQ("", rig.line());
}

TEST(QueenCommandExecute, WalkingThroughAnExitSetsTheNextRoom) {
	CommandRig rig;
	rig.tables(emptySection());
	// A positive entryObj names the object on the other side of an open exit, and that object's
	// room becomes the new room. A negative one, as below, marks the exit as closed.
	rig.obj(1)->entryObj = 2;
	rig.obj(2)->room = 2;
	rig.run(Queen::VERB_WALK_TO, 1, 0, 1);
	EXPECT_EQ(2, rig.logic()->entryObj());
	EXPECT_EQ(2, rig.logic()->newRoom());

	// A closed exit takes Joe nowhere.
	CommandRig closed;
	closed.tables(emptySection());
	closed.obj(1)->entryObj = -2;
	closed.run(Queen::VERB_WALK_TO, 1, 0, 1);
	EXPECT_EQ(0, closed.logic()->newRoom());
}

TEST(QueenCommandExecuteDeathTest, TooManyMatchesOrABadRoomAreFatal) {
	// Each block builds its own rig, so the whole engine lives and dies in the child process. The
	// first gives the sentence 51 matching commands; the second sends Joe to room 9 where only two
	// rooms exist.
	EXPECT_DEATH({
		CommandRig rig;
		rig.tables(section(std::vector<std::vector<unsigned>>(51, { 3, 1 }), {}, {}, {}, {}));
		rig.run(Queen::VERB_MOVE, 1, 0, 1);
	}, "comMax < MAX_MATCHING_CMDS");
	EXPECT_DEATH({
		CommandRig rig;
		rig.tables(emptySection());
		rig.obj(1)->entryObj = 2;
		rig.obj(2)->room = 9;
		rig.run(Queen::VERB_WALK_TO, 1, 0, 1);
	}, "room <= _numRooms");
}

TEST(QueenCommandExecute, Command649IsNeverRun) {
	// Commands are numbered from 1, so index 648 is command 649, the one entry that fits the
	// sentence. Had it run, its object record would have turned the lamp's name into -2.
	std::vector<std::vector<unsigned>> cmds(649, std::vector<unsigned>{ 0 });
	cmds[648] = { 3, 2, 0, 0, 0, 1 };  // move Lamp: would hide the lamp
	CommandRig rig;
	rig.tables(section(cmds, {}, { { 649, neg(-2), 0 } }, {}, {}));
	rig.run(Queen::VERB_MOVE, 2, 0, 2);
	EXPECT_EQ(2, rig.obj(2)->name);
	EXPECT_TRUE(rig.hooks->said.empty());
}

TEST(QueenCommandExecute, OpenAndCloseChangeTheStateOnce) {
	struct Case {
		const char *what;
		int verb;
		uint16 state;
		int16 song;
		std::vector<int> said;
		int isOn;
		std::vector<int> songs;
	} cases[] = {
		{ "open a closed door", Queen::VERB_OPEN, 0x0110, 0, {}, 1, {} },
		{ "open an open door", Queen::VERB_OPEN, 0x0000, 0, { 9 }, 1, {} },
		{ "close an open door, song played", Queen::VERB_CLOSE, 0x0000, 4, {}, 0, { 4 } },
		{ "close a closed door", Queen::VERB_CLOSE, 0x0110, 0, { 10 }, 0, {} },
		{ "song after the command", Queen::VERB_MOVE, 0x0110, -6, {}, 1, { 6 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CommandRig rig;
		rig.tables(section({ { (unsigned)c.verb, 1, 0, neg(c.song) } }, {}, {}, {}, {}));
		rig.obj(1)->state = c.state;
		rig.run(c.verb, 1, 0, 1);
		EXPECT_EQ(c.said, rig.hooks->said);
		EXPECT_EQ(c.isOn, Queen::StateWord::isOn(rig.obj(1)->state));
		EXPECT_EQ(c.songs, rig.hooks->songs);
	}
}

TEST(QueenCommandExecute, ARightClickRunsTheObjectsDefaultVerb) {
	struct Case {
		const char *what;
		int x;
		int16 name;
		std::vector<int> songs;
		int isOn;
	} const cases[] = {
		{ "the door opens by default", 20, 1, { 3 }, 1 },
		{ "the lamp has no default verb: Joe walks to it", 120, 2, { 5 }, 0 },
		{ "a door hidden meanwhile: nothing runs", 20, -1, {}, 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CommandRig rig;
		rig.tables(section({ { Queen::VERB_OPEN, 1, 0, 3 }, { Queen::VERB_WALK_TO, 2, 0, 5 } }, {}, {}, {}, {}));
		rig.click(c.x, 20, 2);
		// A negative name hides an object. The click has already fixed the sentence, so this
		// change falls between the choice and its execution.
		rig.obj(1)->name = c.name < 0 ? c.name : rig.obj(1)->name;
		rig.cmd->executeCurrentAction();
		EXPECT_EQ(c.songs, rig.hooks->songs);
		EXPECT_EQ(c.isOn, Queen::StateWord::isOn(rig.obj(1)->state));
		EXPECT_TRUE(rig.hooks->said.empty());
	}
}

TEST(QueenCommandExecute, OpeningADoorOpensItsOtherSide) {
	CommandRig rig;
	// Door 1 leads to the lamp (a closed door of its own).
	rig.obj(1)->entryObj = -2;
	rig.obj(2)->state = 0x0110;
	rig.obj(2)->entryObj = -1;
	// Both sides start with a negative entryObj, meaning closed, and opening door 1 has to flip
	// both signs. The second command, open for object 2, supplies image 7 for the far side
	// although the sentence never named it.
	rig.tables(section({ { 1, 1, 0, 0, 0, 0, 0, 0, 0 }, { 1, 2, 0, 0, 0, 0, 0, 0, 7 } }, {}, {}, {}, {}));
	rig.run(Queen::VERB_OPEN, 1, 0, 1);
	EXPECT_EQ(2, rig.obj(1)->entryObj);
	EXPECT_EQ(1, Queen::StateWord::isOn(rig.obj(2)->state));
	EXPECT_EQ(1, rig.obj(2)->entryObj);
	EXPECT_EQ(7, rig.obj(2)->image);
}

TEST(QueenCommandExecute, ObjectAndItemChanges) {
	CommandRig rig;
	// pick up Door: hide the lamp, add item 2 as a copy of item 1, remove item 1.
	rig.tables(section({ { 7, 1, 0, 0, 0, 1, 1, 0, 5 } }, {}, { { 1, neg(-2), 0 }, { 1, 99, 0 } }, { { 1, 2, 1 }, { 1, neg(-1), 0 } }, {}));
	rig.run(Queen::VERB_PICK_UP, 1, 0, 1);
	EXPECT_EQ(-2, rig.obj(2)->name);
	EXPECT_EQ(5, rig.obj(1)->image);
	EXPECT_EQ(std::vector<int>({ 2 }), rig.hooks->added);
	EXPECT_EQ(std::vector<int>({ 1 }), rig.hooks->removed);
	// Item 2 started with name 1 and state 0; as it is added it takes over the name and state of
	// item 1, the source in its record.
	EXPECT_EQ(2, rig.logic()->itemData(2)->name);
	EXPECT_EQ(0x0400, rig.logic()->itemData(2)->state);

	// Deleting: the name goes and the zone no longer hits.
	CommandRig del;
	// A third word of -1 deletes the object instead of copying another one over it. Its name
	// becomes 0, whereas hiding keeps the number with a minus sign.
	del.tables(section({ { 3, 1, 0 , 0, 0, 1 } }, {}, { { 1, 2, neg(-1) } }, {}, {}));
	del.run(Queen::VERB_MOVE, 1, 0, 1);
	EXPECT_EQ(0, del.obj(2)->name);
	EXPECT_EQ(0, del.grid()->objectAtCursor(120, 20));
}

TEST(QueenCommandExecute, DeletingAnObjectHidesEveryImageButAPersons) {
	struct Case {
		int16 image;
		int16 after;
	} const cases[] = {
		{ 4, -14 },
		{ 0, -10 },
		{ -3, -3 },
		{ -4, -4 },
	};
	// An image of 0 or 4 becomes -(image + 10), that is -10 or -14. The values -3 and -4 mark
	// persons and must stay as they are.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.image);
		CommandRig rig;
		rig.obj(2)->image = c.image;
		rig.tables(section({ { 3, 1, 0, 0, 0, 1 } }, {}, { { 1, 2, neg(-1) } }, {}, {}));
		rig.run(Queen::VERB_MOVE, 1, 0, 1);
		EXPECT_EQ(0, rig.obj(2)->name);
		EXPECT_EQ(c.after, rig.obj(2)->image);
	}
}

TEST(QueenCommandExecute, AreasSwitchAndObjectsAreCopied) {
	CommandRig rig;
	// The sign of neighbourMask is the switch: negative means off, and the mask behind it
	// survives, so 5 becomes -5 and -6 becomes 6.
	rig.grid()->area(1, 1)->neighbourMask = 5;
	rig.grid()->area(1, 2)->neighbourMask = -6;
	rig.obj(2)->image = 9;
	rig.obj(2)->x = 77;
	// move Door: area 1 off, area 2 on, the lamp copied over the door.
	rig.tables(section({ { 3, 1, 0, 0, 1, 1 } }, { { 1, neg(-1), 1 }, { 1, 2, 1 } }, { { 1, 1, 2 } }, {}, {}));
	rig.run(Queen::VERB_MOVE, 1, 0, 1);
	EXPECT_EQ(-5, rig.grid()->area(1, 1)->neighbourMask);
	EXPECT_EQ(6, rig.grid()->area(1, 2)->neighbourMask);
	EXPECT_EQ(77, rig.obj(1)->x);
	EXPECT_EQ(9, rig.obj(1)->image);
	EXPECT_EQ(2, rig.obj(1)->name);
}

TEST(QueenCommandExecute, AnObjectGivenARecordWithoutAnImageLosesItsBob) {
	CommandRig rig;
	rig.withGraphics();
	rig.obj(1)->image = 4;  // the door shows a picture on its own bob
	// The bob number is fetched while the door still has its picture, because the copy below sets
	// the door's image to 0.
	const int doorBob = rig.logic()->bobForObject(1);
	ASSERT_GT(doorBob, 0);
	rig.graphics()->bob(doorBob)->setPosition(20, 30);
	// move Lamp: the lamp's record, which has no image, copied over the door.
	rig.tables(section({ { 3, 2, 0, 0, 0, 1 } }, {}, { { 1, 1, 2 } }, {}, {}));
	rig.run(Queen::VERB_MOVE, 2, 0, 2);
	EXPECT_EQ(0, rig.obj(1)->image);
	EXPECT_FALSE(rig.graphics()->bob(doorBob)->active);
}

TEST(QueenCommandExecute, UnmatchedSentencesGetRefusals) {
	struct Case {
		const char *what;
		int verb;
		int16 s1, s2;
		std::vector<int> said;
	} cases[] = {
		{ "open", Queen::VERB_OPEN, 1, 0, { 1 } },
		{ "close", Queen::VERB_CLOSE, 1, 0, { 2 } },
		{ "move", Queen::VERB_MOVE, 1, 0, { 3 } },
		{ "give an object", Queen::VERB_GIVE, 1, 2, { 12 } },
		{ "give an item to nothing", Queen::VERB_GIVE, -1, 0, { 11 } },
		{ "give an item to a thing", Queen::VERB_GIVE, -1, 2, {} },
		{ "use an item with a refusal", Queen::VERB_USE, -2, 0, { -1 } },
		{ "use an item without", Queen::VERB_USE, -1, 0, { 2 } },
		{ "pick up an item", Queen::VERB_PICK_UP, -1, 0, { 14 } },
		{ "pick up a thing", Queen::VERB_PICK_UP, 1, 0, { 5 } },
		{ "talk to", Queen::VERB_TALK_TO, 1, 0, { 24 } },
		{ "look at a door: its description", Queen::VERB_LOOK_AT, 1, 0, { -1 } },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CommandRig rig;
		rig.tables(emptySection());
		rig.run(c.verb, c.s1, c.s2, c.s1 > 0 ? c.s1 : 0);
		EXPECT_EQ(c.said, rig.hooks->said);
	}
}

// Description records name objects by unsigned number: one whose number
// reads as negative in 16 bits must not be taken for an inventory item.
TEST(QueenCommandExecute, LookingAtAnItemNeverUsesAnObjectsDescriptionRecord) {
	CommandRig rig;
	rig.tables(emptySection());
	Queen::ObjectDescription *d = rig.logic()->objectDescription(1);
	// Read as signed 16 bits, 0xFFFF is -1, the very number that stands for item 1 in the
	// sentence. The -1 expected below is item 1's own description 1.
	d->object = 0xFFFF;
	d->type = 7;
	d->lastShown = 0;
	rig.run(Queen::VERB_LOOK_AT, -1, 0, 0);
	EXPECT_EQ(std::vector<int>({ -1 }), rig.hooks->said);
}

TEST(QueenCommandExecute, BadNumbersInTheTablesAreSkipped) {
	CommandRig rig;
	// Area of a room that does not exist, an object and items that do not
	// exist, a game-state slot far outside the state.
	rig.tables(section({ { 3, 1, 0, 0, 1, 1, 1, 1 } }, { { 1, 5, 40 } }, { { 1, 300, 301 } }, { { 1, 50, 60 }, { 1, neg(-70), 0 } },
	                   { { 1, neg(-900), 1, 0 } }));
	rig.run(Queen::VERB_MOVE, 1, 0, 1);
	EXPECT_TRUE(rig.hooks->added.empty());
	EXPECT_TRUE(rig.hooks->removed.empty());
	// The door's 0x0110 counts as off and a completed move turns it on, so 1 shows that the
	// command ran through in spite of the bad records.
	EXPECT_EQ(1, Queen::StateWord::isOn(rig.obj(1)->state));
}

TEST(QueenCommandDescriptions, TheNextDescriptionFollowsTheType) {
	struct Case {
		const char *what;
		uint16 type, end, last;
		uint16 expect;
	} cases[] = {
		{ "type 0, first time", 0, 8, 0, 5 },
		{ "type 1 draws another", 1, 8, 8, 8 - 0 },
		{ "type 1 with one description does not loop", 1, 5, 5, 5 },
		{ "type 2 steps", 2, 8, 6, 7 },
		{ "type 2 wraps", 2, 8, 8, 5 },
		{ "type 3 stays at the end", 3, 8, 8, 8 },
		{ "other types keep it", 7, 8, 6, 6 },
	};
	// The descriptions run from 5 to end. Type 2 goes 5, 6, 7, 8 and back to 5. Type 1 must draw a
	// number other than the last, which a single description cannot offer, so that case has to
	// stop by itself.
	for (const Case &c : cases) {
		SCOPED_TRACE(c.what);
		CommandRig rig;
		Queen::ObjectDescription d = { 1, c.type, c.end, c.last };
		uint16 got = rig.cmd->nextObjectDescription(&d, 5);
		if (c.type == 1 && c.end > 5) {
			EXPECT_NE(c.last, got);
			EXPECT_GE(got, 5);
			EXPECT_LE(got, c.end);
		} else {
			EXPECT_EQ(c.expect, got);
		}
		// The choice is stored in the record, where the next call finds it as the last one shown.
		EXPECT_EQ(got, d.lastShown);
	}
}

} // namespace
