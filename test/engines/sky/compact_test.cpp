// The compact database over made-up compact files: ids, links, names,
// script field numbers, differences, reset data, and the files that stop
// the game.

#include <gtest/gtest.h>

#include "common/events.h"
#include "engines/sky/compact.h"
#include "engines/sky/sky.h"
#include "test/engines/sky/data_writer.h"
#include "test/engines/sky/sky_system.h"
#include "test/support/engine_env.h"
#include "test/support/failing_saves.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <stdio.h>

using namespace SkyFixture;

namespace {

// Each test changes a copy of a minimal compact file, writes it as sky.cpt into the temporary
// directory and loads it, either through open() or, where the load must fail, inside an exit
// check.
class SkyCompactTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		// The version is static and outlives a test, so it is set anew each time. 368 is a version
		// to which the file's differences don't apply.
		Sky::SkyEngine::_state.dataVersion = 368;
	}

	// The former database is deleted here, so references and compact pointers from an earlier
	// open() end with the next one.
	Sky::CompactDatabase &open(const CompactFile &cpt) {
		_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		_db.reset(new Sky::CompactDatabase());
		return *_db;
	}

	TempGameDir _dir{ "sky-cpt" };
	std::unique_ptr<Sky::CompactDatabase> _db;
};

TEST_F(SkyCompactTest, CompactsAreFoundByIdNameAndPointer) {
	CompactFile cpt = minimalCompactFile();
	// This becomes list 1 with two empty slots. An id holds the list in its top four bits and the
	// slot below them, so 0x1001 is slot 1 of list 1.
	cpt.lists.push_back({ CompactSlot(), CompactSlot() });
	cpt.links.push_back({ 0x1001, 0x0001, "list alias" });
	Sky::CompactDatabase &db = open(cpt);

	// 0xFFFF stands for no compact and gives null instead of failing the range check.
	EXPECT_EQ(nullptr, db.compactAt(0xFFFF));
	Sky::Compact *foster = db.compactAt(0);
	ASSERT_NE(nullptr, foster);
	EXPECT_EQ(1, foster->logic);
	EXPECT_EQ(100, foster->x);
	EXPECT_EQ(80, foster->y);
	EXPECT_EQ(nullptr, db.compactAt(2)) << "an empty slot";
	EXPECT_EQ(db.compactAt(1), db.compactAt(0x1001)) << "a link is its target";
	EXPECT_EQ(1, db.getId(db.compactAt(0x1001))) << "the first id in list order";
	// Names are compared without regard to case.
	EXPECT_EQ(0x1001, db.idOfCompact("LIST ALIAS"));
	// An unknown name gives 0, which is also the id of a real compact here, so 0 alone doesn't
	// tell whether the name was found.
	EXPECT_EQ(0, db.idOfCompact("nobody"));
	EXPECT_TRUE(db.isCompactId(foster, 0));
	EXPECT_EQ(2, db.dataListCount());
	EXPECT_EQ(4, db.dataListLength(0));
	EXPECT_EQ(0, db.dataListLength(9));

	uint16 size, type;
	char name[256];
	db.compactInfo(3, &size, &type, name);
	EXPECT_EQ(25, size);
	EXPECT_STREQ("TURNTABLE", Sky::CompactDatabase::typeName(type));
	EXPECT_STREQ("turntable", name);
	db.compactInfo(2, &size, &type, name);
	EXPECT_STREQ("(null)", name);
	EXPECT_STREQ("unknown", Sky::CompactDatabase::typeName(8));

	// List 0 has slots 0 to 3, so slot 4 is the first id past its end. The next check asks for
	// list 2, where only lists 0 and 1 exist.
	EXPECT_EXIT(db.compactAt(0x0004), ::testing::ExitedWithCode(1), "Assertion failed.*_numDataLists");
	EXPECT_EXIT(db.compactAt(0x2000), ::testing::ExitedWithCode(1), "Assertion failed");
}

TEST_F(SkyCompactTest, ScriptFieldNumbersReachTheRecordTheMegaSetsAndTheTurnTables) {
	CompactFile cpt = minimalCompactFile();
	// The second mega set's turn table is slot 3 too.
	cpt.lists[0][0].words[(110 + 28 + 26) / 2] = 3;
	// Sets are 144 numbers apart, so 144 selects the second one.
	cpt.lists[0][0].words[108 / 2] = 144;
	Sky::CompactDatabase &db = open(cpt);
	Sky::Compact *c = db.compactAt(0);
	const uint16 *turn = (const uint16 *)db.compactAt(3);
	struct Case {
		uint16 field;
		const uint16 *expected;
	};
	// Each mega set spans 144 field numbers from 114 on, and from 158 its turn table has four
	// numbers to a word: 158 + 4 * 24 is word 24, and 159 is still word 0. A number that names no
	// field falls back to the start: logic in the record, walkWidth in a mega set.
	const Case cases[] = {
		{ 0, &c->logic }, { 1, &c->logic }, { 3, &c->logic }, { 10, &c->getToTable }, { 12, &c->logic },
		{ 14, &c->x }, { 46, &c->mood }, { 48, &c->animListId }, { 50, &c->logic }, { 52, &c->offset }, { 98, &c->turnListId },
		{ 100, &c->logic }, { 102, &c->blockedBy }, { 108, &c->routeBufferId }, { 110, &c->logic },
		{ 112, &c->megaSet },
		{ 114, &c->megaSets[0].walkWidth }, { 122, &c->megaSets[0].walkUpAnim }, { 126, &c->megaSets[0].walkDownAnim },
		{ 154, &c->megaSets[0].standTalkAnim }, { 124, &c->megaSets[0].walkWidth },
		{ 114 + 144, &c->megaSets[1].walkWidth }, { 114 + 3 * 144 + 40, &c->megaSets[3].standTalkAnim },
		{ 158, turn }, { 158 + 4 * 24, turn + 24 }, { 159, turn },
		{ 158 + 144 + 8, turn + 2 },
	};
	for (const Case &k : cases)
		EXPECT_EQ(k.expected, db.fieldPointer(c, k.field)) << "field " << k.field;
	// 690 is 114 + 4 * 144, the first number after the four mega sets.
	EXPECT_EXIT(db.fieldPointer(c, 690), ::testing::ExitedWithCode(1), "Offset 2B2 out of bounds of compact");

	EXPECT_EQ(&c->megaSets[1], db.megaSetOf(c));
	// Each direction has five words in the 25-word table, so direction 2 starts at word 10 and
	// direction 5 doesn't exist.
	EXPECT_EQ(turn + 10, db.turnTableOf(c, 2));
	EXPECT_EQ(&c->level2Resume, db.getSub(c, 10));
	EXPECT_EXIT(db.getSub(c, 16), ::testing::ExitedWithCode(1), "Invalid Mode \\(16\\)");
	// The change is made in the database's own record. 100 is not a multiple of 144, so no set
	// matches it.
	c->megaSet = 100;
	EXPECT_EXIT(db.megaSetOf(c), ::testing::ExitedWithCode(1), "Invalid MegaSet \\(100\\)");
	c->megaSet = 0;
	EXPECT_EXIT(db.turnTableOf(c, 5), ::testing::ExitedWithCode(1), "No TurnTable \\(5\\) in MegaSet \\(0\\)");

	c->animListId = 1;
	c->animListPos = 2;
	// The position counts 16-bit words from the start of the list.
	EXPECT_EQ((uint16 *)db.compactAt(1) + 2, db.animListPointer(c));
	c->animListId = 0xFFFF;
	EXPECT_EQ(nullptr, db.animListPointer(c));
}

TEST_F(SkyCompactTest, DifferencesApplyOnlyToVersion288) {
	CompactFile cpt = minimalCompactFile();
	CompactDiff d;
	d.id = 0;
	d.offset = 6;  // x
	// The words replace consecutive fields, so the second one lands on y.
	d.words = { 222, 333 };
	cpt.diffs.push_back(d);
	// The version must be set before open(), because the differences are applied while the file is
	// loaded.
	for (uint32 version : { 288u, 368u }) {
		Sky::SkyEngine::_state.dataVersion = version;
		Sky::CompactDatabase &db = open(cpt);
		EXPECT_EQ(version == 288 ? 222 : 100, db.compactAt(0)->x) << version;
		EXPECT_EQ(version == 288 ? 333 : 80, db.compactAt(0)->y) << version;
	}
}

TEST_F(SkyCompactTest, ResetDataIsTheBaseWithTheVersionsPatch) {
	CompactFile cpt = minimalCompactFile();
	// Each pair is a word index and its new value.
	cpt.patches[0].pairs = { { 1, 11 }, { 7, 77 }, { 40, 1 } };  // 288; the last lies outside
	Sky::CompactDatabase &db = open(cpt);
	uint16 size = 0;
	uint16 *data = db.buildResetData(288, &size);
	// The size stays at the base's 8 words, so the pair for word 40 is left out and doesn't make
	// the data grow.
	ASSERT_EQ(8, size);
	EXPECT_EQ(7, data[0]);
	EXPECT_EQ(11, data[1]);
	EXPECT_EQ(77, data[7]);
	// The caller owns the array and frees it with delete[].
	delete[] data;
	// The version comes from the argument and not from the engine's state. Word 1 is 7 again,
	// which shows that the patch for 288 went into a copy and not into the base.
	data = db.buildResetData(372);
	EXPECT_EQ(7, data[1]);
	delete[] data;
	EXPECT_EXIT(db.buildResetData(999), ::testing::ExitedWithCode(1),
	            "Unable to find reset data for Beneath a Steel Sky Version 0.0999");
}

TEST_F(SkyCompactTest, DamagedCompactFilesStopTheGameWithTheirReason) {
	struct Case {
		const char *what;
		CompactFile cpt;
		const char *message;
	};
	std::vector<Case> cases;
	auto add = [&](const char *what, const char *message, std::function<void(CompactFile &)> change) {
		// Every case starts from a fresh good file with one thing changed, so the message can only
		// come from that change.
		Case c{ what, minimalCompactFile(), message };
		change(c.cpt);
		cases.push_back(c);
	};
	add("version", "unknown \"sky.cpt\" version", [](CompactFile &c) { c.version = 1; });
	add("size", "Incorrect sky.cpt size \\(419428, expected: 419427\\)", [](CompactFile &c) { c.padTo = 419428; });
	add("link out of range", "Assertion failed.*_compacts\\[dlincId", [](CompactFile &c) { c.links.push_back({ 0x0009, 0, "x" }); });
	add("link onto a full slot", "Assertion failed.*_compacts\\[dlincId", [](CompactFile &c) { c.links.push_back({ 0x0001, 0, "x" }); });
	// Slot 2 is empty and may take a link, so what fails here is the target.
	add("link to nothing", "link 0002 leads to 0100", [](CompactFile &c) { c.links.push_back({ 0x0002, 0x0100, "x" }); });
	// Four bits of an id can tell 16 lists apart, so 17 is the first count that can't be right.
	add("too many lists", "damaged: 17 data lists", [](CompactFile &c) { c.lists.resize(17); });
	add("differences not ending at their size", "Assertion failed diffPos == \\(diffBuf \\+ diffSize\\)", [](CompactFile &c) {
		CompactDiff d;
		d.words = { 1 };
		c.diffs.push_back(d);
		c.diffSizeOverride = 6;
	});
	add("difference outside its compact", "difference for compact 0001 lies outside it", [](CompactFile &c) {
		CompactDiff d;
		d.id = 1;
		// Two words from offset 2 would need a compact of at least four words.
		d.offset = 2;
		d.words = { 1, 2 };
		c.diffs.push_back(d);
	});
	for (Case &c : cases) {
		// Only version 288 applies the differences; with another version the cases about them
		// would not reach their checks.
		Sky::SkyEngine::_state.dataVersion = 288;
		_dir.writeFile("sky.cpt", compactFileBytes(c.cpt));
		// The key press is queued within the child process. It closes the dialog that some of
		// these errors show first, which would otherwise wait for the player.
		EXPECT_EXIT(
		    {
			    sharedSystem().pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
			    Sky::CompactDatabase db;
		    },
		    ::testing::ExitedWithCode(1), c.message)
		    << c.what;
	}
}

// Bytes of the file itself that lie: counts and sizes larger than the file.
TEST_F(SkyCompactTest, CountsBeyondTheFileAreRefused) {
	const Bytes good = compactFileBytes(minimalCompactFile());
	struct Case {
		const char *what;
		size_t at;
		std::vector<byte> bytes;
		const char *message;
	};
	// 2 version, 2 lists, 2 length, then the raw size at 6.
	const Case cases[] = {
		{ "raw size", 6, { 0xFF, 0xFF, 0xFF, 0x7F }, "damaged: .* data words" },
		{ "descriptor size", 10, { 0xFF, 0xFF, 0xFF, 0x7F }, "damaged: its descriptors run past its end" },
		{ "list length", 4, { 0xFF, 0x0F }, "damaged" },
		{ "compact size", 14, { 0xF0, 0x00 }, "damaged: compact 0,0 runs past the data" },
	};
	for (const Case &c : cases) {
		// Each case damages its own copy, and the file keeps its length, so only the false number
		// can be refused.
		Bytes b = good;
		for (size_t i = 0; i < c.bytes.size(); i++)
			b[c.at + i] = c.bytes[i];
		_dir.writeFile("sky.cpt", b);
		EXPECT_EXIT({ Sky::CompactDatabase db; }, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

// The player reads the dialog (it goes to the error output here), closes
// it, and the game stops with its reason.
TEST_F(SkyCompactTest, AMissingOrWronglySizedFileSaysWhereToGetIt) {
	struct Case {
		const char *what;
		bool present;
		const char *expected;
	};
	const Case cases[] = {
		{ "missing", false,
		  "dialog: Unable to find \"sky.cpt\" file!\nPlease download it from www.zivezez.org\n.*"
		  "Unable to find \"sky.cpt\" file\nPlease download it from www.zivezez.org!" },
		{ "one byte too long", true,
		  "dialog: The \"sky.cpt\" file has an incorrect size.\nPlease \\(re\\)download it from www.zivezez.org\n.*"
		  "Incorrect sky.cpt size \\(419428, expected: 419427\\)" },
	};
	for (const Case &c : cases) {
		// The directory is emptied for each case, or the first could find a file left there
		// earlier.
		_dir.clear();
		if (c.present) {
			CompactFile cpt = minimalCompactFile();
			cpt.padTo = 419428;
			_dir.writeFile("sky.cpt", compactFileBytes(cpt));
		}
		EXPECT_EXIT(
		    {
			    TestSystem &system = sharedSystem();
			    MessageWatch messages(system);
			    system.setDelayHook([&](uint) {
				    // The count before and after onWait() tells whether a new dialog came up, so
				    // each is printed once. It goes to stderr because the exit check matches the
				    // child's error output, and the pattern wants the dialog before the final
				    // error.
				    const size_t before = messages.seen.size();
				    messages.onWait();
				    if (messages.seen.size() > before)
					    fprintf(stderr, "dialog: %s\n", messages.seen.back().c_str());
			    });
			    Sky::CompactDatabase db;
		    },
		    ::testing::ExitedWithCode(1), c.expected)
		    << c.what;
	}
}

} // End of anonymous namespace
