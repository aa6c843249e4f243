// The data file of a room that is missing: version 8 asks for its disc and
// looks again when the player answers OK, and stops when the player quits.
// An engine that never started reports instead of reading through nothing.

#include <gtest/gtest.h>

#include "common/config-manager.h"
#include "common/file.h"
#include "engines/klerm/dialogs.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "gui/message.h"
#include "gui/newgui.h"
#include "gui/widget.h"
#include "test/engines/klerm/stack_game.h"

#include <stdio.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The lines of a message box, joined by blanks.
std::string messageText(GUI::Dialog *d) {
	std::vector<std::string> lines;
	for (GUI::Widget *w = d->firstChild(); w; w = w->next())
		if (w->getType() == GUI::kStaticTextWidget)
			lines.insert(lines.begin(), static_cast<GUI::StaticTextWidget *>(w)->getLabel().c_str());
	std::string text;
	for (const std::string &line : lines)
		text += (text.empty() ? "" : " ") + line;
	return text;
}

// A version-8 game started, its room 1 not loaded and its disk file gone.
struct DiscGame {
	StackGame g{"comi", 8};
	std::vector<byte> disk;
	bool start() {
		Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
		g.start(g.game(KlermTest::StackAssembler(8).stopObjectCode()));
		if (!g.e)
			return false;
		disk = g.t.dir.readFile("comi.la1");
		g.e->closeRoom();
		g.e->_res->nukeResource(Klerm::rtRoom, 1);
		return remove(g.t.dir.file("comi.la1").c_str()) == 0;
	}
};

TEST(KlermRoomFiles, VersionEightAsksForTheDiscAndLooksAgainOnOK) {
	DiscGame d;
	ASSERT_TRUE(d.start()) << d.g.t.lastError();
	std::string shown;
	int asked = 0;
	d.g.t.system.setDelayHook([&](uint32) {
		if (GUI::MessageDialog *m = dynamic_cast<GUI::MessageDialog *>(g_gui.topDialog())) {
			// The disc goes in once the question has been asked twice.
			if (++asked == 2) {
				shown = messageText(m);
				d.g.t.dir.writeFile("comi.la1", d.disk);
			}
			d.g.t.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		}
	});
	d.g.e->VAR(d.g.e->VAR_CURRENTDISK) = 0;
	EXPECT_TRUE(d.g.e->getResourceAddress(Klerm::rtRoom, 1));
	d.g.t.system.setDelayHook(nullptr);
	EXPECT_EQ(2, asked);
	EXPECT_EQ(0u, shown.find("Cannot find file: 'comi.la1' Insert disc 1 into drive ")) << shown;
	EXPECT_NE(std::string::npos, shown.find("Press OK to retry, Quit to exit")) << shown;
	// The scripts learn which disc the room is on.
	EXPECT_EQ(1, d.g.e->VAR(d.g.e->VAR_CURRENTDISK));
}

TEST(KlermRoomFilesDeathTest, VersionEightEndsWhenThePlayerQuitsAtTheDiscQuestion) {
	DiscGame d;
	ASSERT_TRUE(d.start()) << d.g.t.lastError();
	d.g.t.system.setDelayHook([&](uint32) {
		if (dynamic_cast<GUI::MessageDialog *>(g_gui.topDialog()))
			d.g.t.system.pushEvent(TestSystem::keyDown(27, 27));
	});
	EXPECT_EXIT(d.g.e->getResourceAddress(Klerm::rtRoom, 1), testing::ExitedWithCode(1),
	            "Cannot find file: 'comi.la1'");
	d.g.t.system.setDelayHook(nullptr);
}

} // End of anonymous namespace

namespace {

// An engine made by a test and never started: no game file object, no
// sound yet.
struct UnstartedEngine {
	TempGameDir dir{"klermunstarted"};
	TestSystem system;
	std::unique_ptr<Klerm::KlermEngine> e;
	UnstartedEngine() {
		Klerm::DetectorResult r = KlermTarget::unstartedGame("monkey2", Klerm::GID_MONKEY2, 5, 0, Common::kPlatformPC);
		Common::File::addDefaultDirectory(dir.path().c_str());
		e.reset(new Klerm::KlermEngine_v5(&system, r));
	}
};

TEST(KlermRoomFilesDeathTest, OpeningWithoutAGameFileStopsWithAReason) {
	UnstartedEngine u;
	u.dir.writeFile("game.000", std::vector<byte>(16, 0x69));
	EXPECT_EXIT(u.e->openResourceFile("game.000", 0x69), testing::ExitedWithCode(1),
	            "no game file is set up to open 'game.000'");
}

// The report of a missing file comes before the engine's sound is made.
TEST(KlermRoomFilesDeathTest, AMissingIndexIsReportedBeforeTheSoundIsMade) {
	UnstartedEngine u;
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	u.e->setupGameFile();
	EXPECT_FALSE(u.e->openResourceFile("game.000", 0x69));
	u.system.setDelayHook([&](uint32) {
		if (dynamic_cast<Klerm::InfoDialog *>(g_gui.topDialog())) {
			fprintf(stderr, "a message is shown\n");
			u.system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		}
	});
	EXPECT_EXIT(u.e->openRoom(0), testing::ExitedWithCode(1), "a message is shown.*Cannot find file: 'game.000'");
	u.system.setDelayHook(nullptr);
}

// A game whose data files lie in one container stops when the container
// cannot be opened: there is no room file of its own to look for instead,
// and the file beside it of the room's name is not read.
TEST(KlermRoomFilesDeathTest, AContainerThatCannotBeOpenedStopsTheGame) {
	UnstartedEngine u;
	u.dir.writeFile("game.000", std::vector<byte>(16, 0x69));
	u.e->setupGameFile();
	u.e->_containerFile = "gone.dat";
	EXPECT_EXIT(u.e->openFile(*u.e->_fileHandle, "game.000"), testing::ExitedWithCode(1),
	            "Assertion failed file.isOpen\\(\\)");
}

} // End of anonymous namespace
