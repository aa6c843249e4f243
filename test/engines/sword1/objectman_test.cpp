/*
 * Exercises ObjectMan against real cluster files written to a temporary game directory. Each test
 * first calls open(), which writes the resources gathered in _set and builds a ResMan and then an
 * ObjectMan on top of it, so changes to _set must be made before that call. Ids carry the section
 * in their upper 16 bits and the object or text number in the lower 16, so 0x050001 is object 1 of
 * section 5. Fatal errors are checked with EXPECT_DEATH, whose statement runs in a child process
 * and leaves the test's own objects as they were.
 */
#include <gtest/gtest.h>

#include "engines/sword1/objectman.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"
#include "test/engines/sword1/cluster_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>

using namespace Sword1;
using namespace Sword1Fixture;

namespace {

class Sword1ObjectManTest : public ::testing::Test {
protected:
	// The environment and the language are global state, so both are set again before each test;
	// otherwise a test that switched to French could change the texts of the next one.
	void SetUp() override {
		resetEngineEnvironment(_game.path());
		SwordEngine::_state.language = 0;
		addResidentSections(_set);
		// Section 5: two objects, the second with type 7 at x 300.
		_set.resource(0x02030004) = compactSectionBytes({ { 5 }, { 7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 300 } }, false);
		// Section 0's texts in English, section 1's in French.
		_set.resource(0x03000000) = textResourceBytes({ "Hello", nullptr, "George" }, false);
		_set.resource(0x03010001) = textResourceBytes({ "Bonjour" }, false);
	}

	ObjectMan &open() {
		writeClusters(_game, _set);
		_res.reset(new ResMan("swordres.rif", false));
		_objects.reset(new ObjectMan(_res.get()));
		_objects->initialize();
		return *_objects;
	}
	// ObjectMan was given a plain pointer to the ResMan, so it goes first, while that pointer is
	// still valid.
	void TearDown() override {
		_objects.reset();
		_res.reset();
	}

	TempGameDir _game{ "sword1" };
	ClusterSet _set;
	std::unique_ptr<ResMan> _res;
	std::unique_ptr<ObjectMan> _objects;
};

} // End of anonymous namespace

TEST_F(Sword1ObjectManTest, SectionsLiveWhileCharactersAreInThem) {
	ObjectMan &om = open();
	EXPECT_EQ(1, om.fetchObject(PLAYER_OBJECT)->type);
	EXPECT_FALSE(om.isSectionLoaded(5));
	// Entering is counted: after two entries the first departure leaves the section loaded and
	// only the second closes it.
	om.enterSection(5);
	om.enterSection(5);
	EXPECT_EQ(2u, om.fetchNoObjects(5));
	Compact *cpt = om.fetchObject(0x050001);
	EXPECT_EQ(7, cpt->type);
	EXPECT_EQ(300, cpt->posX);
	om.leaveSection(5, 0x050000);
	EXPECT_TRUE(om.isSectionLoaded(5));
	om.leaveSection(5, 0x050001);
	EXPECT_FALSE(om.isSectionLoaded(5));
	// The player leaving keeps its section's objects until the release.
	om.enterSection(5);
	om.leaveSection(5, PLAYER_OBJECT);
	EXPECT_FALSE(om.isSectionLoaded(5));
	EXPECT_EQ(300, om.fetchObject(0x050001)->posX);
	om.releaseSection(5);
	EXPECT_DEATH(om.fetchObject(0x050001), "fetchObject: section 5 is not open!");
	// Entering again opens it again.
	om.enterSection(5);
	EXPECT_EQ(300, om.fetchObject(0x050001)->posX);
}

TEST_F(Sword1ObjectManTest, ASectionThePlayerLeftGivesItsObjectsButNoLongerItsCount) {
	ObjectMan &om = open();
	om.enterSection(5);
	om.leaveSection(5, PLAYER_OBJECT);
	// Still loaded until the room change releases it, but no longer live.
	EXPECT_EQ(300, om.fetchObject(0x050001)->posX);
	EXPECT_DEATH(om.fetchNoObjects(5), "fetchNoObjects: section 5 is not open!");
}

TEST_F(Sword1ObjectManTest, SectionUseIsStoredAndRestored) {
	ObjectMan &om = open();
	om.enterSection(5);
	// The buffer holds two bytes for each section, which is why section 44 is patched at byte 2 *
	// 44 = 88 further down.
	byte use[ObjectMan::SECTION_USE_SIZE];
	om.storeSectionUse(use);
	// The only character leaves, so the section closes here, and the restore has to load it again
	// rather than merely set its count.
	om.leaveSection(5, 0x050000);
	om.restoreSectionUse(use);
	EXPECT_TRUE(om.isSectionLoaded(5));
	EXPECT_EQ(300, om.fetchObject(0x050001)->posX);
	// The same counts again close and reopen every live section.
	om.restoreSectionUse(use);
	EXPECT_EQ(1, om.fetchObject(PLAYER_OBJECT)->type);
	// A count for a section without compacts is dropped.
	use[2 * 44] = 1;
	testing::internal::CaptureStderr();
	om.restoreSectionUse(use);
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("section 44 has no compacts"));
	EXPECT_FALSE(om.isSectionLoaded(44));
}

TEST_F(Sword1ObjectManTest, TextsComeFromTheSectionInTheCurrentLanguage) {
	ObjectMan &om = open();
	struct Case {
		const char *name;
		uint8 language;
		uint32 textId;
		const char *line;
		const char *warning;  // null: none
		int checked;           // fnCheckForTextLine
	} cases[] = {
		{ "first line", 0, 0x000000, "Hello", nullptr, 1 },
		{ "third line", 0, 0x000002, "George", nullptr, 1 },
		{ "number equal to the count gives line 0", 0, 0x000003, "Hello", "lockText(3): only 3 texts in file", 0 },
		{ "empty entry", 0, 0x000001, "Error: Text not found.", "text number has no text lines", 0 },
		{ "French, section 1", 1, 0x010000, "Bonjour", nullptr, 1 },
		{ "section without texts", 0, 0x080000, "Error: Text not found.", "text number has no text lines", 0 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		SwordEngine::_state.language = c.language;
		// Capturing starts anew for each case, so a warning from one lookup can't be taken for the
		// next one's.
		testing::internal::CaptureStderr();
		const char *line = om.lockText(c.textId);
		const std::string warnings = testing::internal::GetCapturedStderr();
		EXPECT_STREQ(c.line, line);
		if (c.warning)
			EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
		else
			EXPECT_EQ("", warnings);
		// Gives back what lockText took, and only after the line has been compared.
		om.dropTextLine(c.textId);
		EXPECT_EQ(c.checked, om.fnCheckForTextLine(c.textId));
	}
	SwordEngine::_state.language = 0;
	// Three entries are numbered 0 to 2, and the null one in the middle counts too.
	EXPECT_EQ(2, om.highestTextNumber(0));
}

TEST_F(Sword1ObjectManTest, BadAccessIsAClearError) {
	// The numbers in the messages are the decimal forms of the ids: 0x960000 is section 150,
	// 0x800001 is object 1 of section 128, and mega 327680 is 0x050000.
	struct Case {
		const char *name;
		std::function<void(ObjectMan &)> act;
		const char *message;
	} cases[] = {
		{ "section not live", [](ObjectMan &om) { om.fetchObject(0x010000); }, "fetchObject: section 1 is not open!" },
		{ "section past the table", [](ObjectMan &om) { om.fetchObject(0x960000); }, "section 150 is not open" },
		{ "object past the count", [](ObjectMan &om) { om.fetchObject(0x800001); }, "object 1 does not exist in section 128" },
		{ "count of a closed section", [](ObjectMan &om) { om.fetchNoObjects(5); }, "fetchNoObjects: section 5 is not open!" },
		{ "leaving an empty section", [](ObjectMan &om) { om.leaveSection(5, 0x050000); }, "mega 327680 is leaving empty section 5" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// open() is part of the dying statement, so each case starts with newly built managers and
		// the parent process never holds any.
		EXPECT_DEATH({ c.act(open()); }, c.message);
	}
	// An object whose offset points past its section.
	Bytes section = compactSectionBytes({ { 1 } }, false);
	// Byte 24 is the low byte of the first object's offset, as the section is built little-endian.
	// It makes the offset at least 240, beyond this one-object section.
	section[24] = 0xF0;
	_set.resource(0x02030004) = section;
	EXPECT_DEATH({
		ObjectMan &om = open();
		om.enterSection(5);
		om.fetchObject(0x050000);
	}, "lies outside its section");
}
