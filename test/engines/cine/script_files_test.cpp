// The global script, relation and message files.

#include <gtest/gtest.h>

#include "engines/cine/msg.h"
#include "engines/cine/part.h"
#include "engines/cine/prc.h"
#include "engines/cine/rel.h"
#include "test/engines/cine/data_writer.h"
#include "test/engines/cine/rig.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <functional>

using namespace CineFixture;

namespace {

// Builds script, relation and message files in memory, packs them into a part bundle, loads them
// through the engine and checks the global tables they fill. Tests first write and load a part,
// then call loadPrc, loadRel or loadMsg by entry name, and read Cine::scriptTable, Cine::relTable
// or messageText. Those tables are global, so a second load in the same test also shows what
// happens to the entries of the first.
class CineScriptFilesTest : public ::testing::Test {
protected:
	// Rewrites PART01 and loads it again, so a later call in the same test replaces the entries of
	// an earlier one.
	void bundle(const std::vector<BundleEntryData> &entries) {
		Bundle part;
		part.entries = entries;
		_rig.game->writeFile("PART01", bundleBytes(part));
		Cine::loadPart("PART01");
	}
	// A null script also comes back as empty Bytes, so tests that care about the difference check
	// ptr itself.
	Bytes code(int i) const {
		const Cine::ScriptStruct &s = Cine::scriptTable[i];
		return s.ptr ? Bytes(s.ptr, s.ptr + s.size) : Bytes();
	}
	Rig _rig{ Cine::GType_FW, Common::kPlatformAmiga };
};

TEST_F(CineScriptFilesTest, GlobalScriptsComeFromTheBundleOrTheDisk) {
	ScriptAssembler labelled;
	labelled.op(kOpLabel).u8(2).op(kOpBreak);
	Prc prc;
	prc.scripts = { Bytes(10, 0), Bytes(), labelled.bytes() };
	bundle({ plainEntry("PART01.PRC", prcBytes(prc)) });
	Cine::loadPrc("PART01.PRC");
	EXPECT_EQ(Bytes(10, 0), code(0));
	EXPECT_EQ(nullptr, Cine::scriptTable[1].ptr);
	EXPECT_EQ(0, Cine::scriptTable[1].size);
	EXPECT_EQ(labelled.bytes(), code(2)) << "script 2 starts after the 10 bytes of script 0";
	// The label opcode and its number take bytes 0 and 1, so label 2 points at offset 2, the
	// opcode after them.
	EXPECT_EQ(2, Cine::scriptTable[2].stack[2]) << "labels are computed at load";
	EXPECT_EQ(-1, Cine::scriptTable[2].stack[0]);
	EXPECT_EQ(nullptr, Cine::scriptTable[3].ptr);

	// Future Wars reads AUTO00.PRC from the disk, whatever its letter case.
	Prc boot;
	// Script 0 is empty here, so the 10 bytes loaded into that slot earlier must be gone
	// afterwards.
	boot.scripts = { Bytes(), Bytes { 0x50 } };
	_rig.game->writeFile("AUTO00.PRC", prcBytes(boot));
	Cine::loadPrc("auto00.prc");
	EXPECT_EQ(nullptr, Cine::scriptTable[0].ptr) << "the old scripts are released";
	EXPECT_EQ(Bytes { 0x50 }, code(1));
}

// Operation Stealth has no loose script files: its boot script file comes
// from the part bundle like every other.
TEST(CineScriptFilesOSTest, TheBootScriptFileComesFromTheBundle) {
	// Needs its own rig because the fixture's is set up for Future Wars. The disk and the bundle
	// hold the same name with different code, so the bytes loaded show which one was read.
	Rig rig(Cine::GType_OS, Common::kPlatformAmiga, Common::EN_GRB, Cine::GFeature_Demo);
	Prc onDisk, inBundle;
	onDisk.scripts = { Bytes { 0x50 } };
	inBundle.scripts = { Bytes { 0x4F, 0x50 } };
	rig.game->writeFile("AUTO00.PRC", prcBytes(onDisk));
	Bundle part;
	part.entries = { plainEntry("AUTO00.PRC", prcBytes(inBundle)) };
	rig.game->writeFile("PART01", bundleBytes(part));
	Cine::loadPart("PART01");
	Cine::loadPrc("AUTO00.PRC");
	// Stops the test on null, as the next line builds a range from this pointer.
	ASSERT_NE(nullptr, Cine::scriptTable[0].ptr);
	EXPECT_EQ((Bytes { 0x4F, 0x50 }), Bytes(Cine::scriptTable[0].ptr, Cine::scriptTable[0].ptr + Cine::scriptTable[0].size));
}

TEST_F(CineScriptFilesTest, RelationsKeepTheirCommandsAndCode) {
	Rel rel;
	// Each entry is the code, then verb, obj1 and obj2.
	rel.relations = { { Bytes { 1, 2 }, 0, 5, 0 }, { Bytes(), 3, 7, 8 }, { Bytes { 9 }, 1, 2, 3 } };
	bundle({ plainEntry("A.REL", relBytes(rel)) });
	Cine::loadRel("A.REL");
	EXPECT_EQ(2, Cine::relTable[0].size);
	EXPECT_EQ(5, Cine::relTable[0].obj1);
	EXPECT_EQ(nullptr, Cine::relTable[1].data);
	EXPECT_EQ(8, Cine::relTable[1].obj2);
	// Relation 1 has no code, so the code of relation 2 starts right after the two bytes of
	// relation 0.
	EXPECT_EQ(9, Cine::relTable[2].data[0]) << "code follows without gaps";

	Rel shorter;
	shorter.relations = { { Bytes { 4 }, 9, 9, 9 } };
	bundle({ plainEntry("B.REL", relBytes(shorter)) });
	Cine::loadRel("B.REL");
	EXPECT_EQ(9, Cine::relTable[0].verb);
	EXPECT_EQ(nullptr, Cine::relTable[2].data) << "higher entries lose their code";
	EXPECT_EQ(1, Cine::relTable[2].verb) << "but keep their command";
}

TEST_F(CineScriptFilesTest, MessagesAreZeroTerminatedTexts) {
	Msg msg;
	msg.texts = { "Hello", "", "World" };
	bundle({ plainEntry("A.MSG", msgBytes(msg)) });
	Cine::loadMsg("A.MSG");
	EXPECT_EQ(3, Cine::messageCount);
	EXPECT_STREQ("Hello", Cine::messageText(0));
	// An empty text reads as null, not as "", yet it still counts towards the three messages.
	EXPECT_EQ(nullptr, Cine::messageText(1));
	EXPECT_STREQ("World", Cine::messageText(2));
	// An index past the count gives null too.
	EXPECT_EQ(nullptr, Cine::messageText(300));

	Msg empty;
	bundle({ plainEntry("E.MSG", msgBytes(empty)) });
	Cine::loadMsg("E.MSG");
	EXPECT_EQ(0, Cine::messageCount);
	EXPECT_EQ(nullptr, Cine::messageText(0));
}

TEST_F(CineScriptFilesTest, FilesShorterThanTheirTablesKeepWhatTheyHold) {
	Msg unterminated;
	unterminated.texts = { "abc" };
	unterminated.raw = true;
	Msg overCount;
	overCount.texts = { "x" };
	// The header claims 40 messages although one text is supplied; message 0 is then expected to
	// be null rather than "x".
	overCount.declaredCount = 40;
	Prc cutPrc;
	cutPrc.scripts = { Bytes(20, 0x50) };
	Bytes cut = prcBytes(cutPrc);
	// Code sits at the end of the file, so dropping 5 bytes shortens the 20 byte script to 15. The
	// relation below goes from 30 to 20 the same way.
	cut.resize(cut.size() - 5);
	Rel cutRel;
	cutRel.relations = { { Bytes(30, 1), 0, 1, 0 } };
	Bytes cutRelBytes = relBytes(cutRel);
	cutRelBytes.resize(cutRelBytes.size() - 10);
	bundle({ plainEntry("RAW.MSG", msgBytes(unterminated)), plainEntry("OVER.MSG", msgBytes(overCount)),
	         plainEntry("CUT.PRC", cut), plainEntry("CUT.REL", cutRelBytes) });
	Cine::loadMsg("RAW.MSG");
	EXPECT_STREQ("abc", Cine::messageText(0)) << "a text without its terminator still ends";
	Cine::loadMsg("OVER.MSG");
	EXPECT_EQ(nullptr, Cine::messageText(0));
	Cine::loadPrc("CUT.PRC");
	EXPECT_EQ(15, Cine::scriptTable[0].size);
	Cine::loadRel("CUT.REL");
	EXPECT_EQ(20, Cine::relTable[0].size);
	// Nothing is checked after these two calls: the test only needs them to return. A missing
	// script file is fatal instead, as the death test shows.
	Cine::loadRel("MISSING.REL");
	Cine::loadMsg("MISSING.MSG");
}

TEST(CineScriptFilesDeathTest, CountsBeyondTheTablesAreFatal) {
	struct Case {
		const char *what;
		Bytes file;
		std::function<void()> load;
		const char *message;
	};
	// Counts are stored high byte first, so this is 51, followed by a two-byte zero size for each
	// script: 104 bytes in all.
	Bytes manyScripts = { 0, 51 };
	manyScripts.resize(2 + 51 * 2, 0);
	// The bytes 1, 0 give a count of 256. In the last case the file's content doesn't matter,
	// because the name asked for isn't in the bundle.
	const Case cases[] = {
		{ "scripts", manyScripts, [] { Cine::loadPrc("X"); }, "Assertion failed numScripts <= NUM_MAX_SCRIPT" },
		{ "relations", { 1, 0 }, [] { Cine::loadRel("X"); }, "Assertion failed numEntry <= NUM_MAX_REL" },
		{ "messages", { 1, 0 }, [] { Cine::loadMsg("X"); }, "Assertion failed messageCount <= NUM_MAX_MESSAGE" },
		{ "missing script file", { 0, 0 }, [] { Cine::loadPrc("NOPE"); }, "Assertion failed scriptPtr" },
	};
	for (const Case &c : cases) {
		// The block runs in a child process, so the rig is built inside it and the exit leaves the
		// parent's tables alone. The child must exit with code 1 and its error output must match
		// the message, which is taken as a regular expression.
		EXPECT_EXIT({
			Rig rig(Cine::GType_FW, Common::kPlatformAmiga);
			Bundle part;
			part.entries = { plainEntry("X", c.file) };
			rig.game->writeFile("P", bundleBytes(part));
			Cine::loadPart("P");
			c.load();
		}, ::testing::ExitedWithCode(1), c.message) << c.what;
	}
}

} // End of anonymous namespace
