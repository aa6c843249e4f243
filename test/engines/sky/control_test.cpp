// The control panel played by pointer and keys on the headless system: its
// buttons and sliders, the save and restore panel with its list of names,
// the yes/no box and the game-over message.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "common/endian.h"
#include "common/events.h"
#include "common/file.h"
#include "engines/sky/compact.h"
#include "engines/sky/control.h"
#include "engines/sky/disk.h"
#include "engines/sky/logic.h"
#include "engines/sky/mouse.h"
#include "engines/sky/music/midimusic.h"
#include "engines/sky/screen.h"
#include "engines/sky/sky.h"
#include "engines/sky/text.h"
#include "test/engines/sky/data_writer.h"
#include "test/engines/sky/sky_system.h"
#include "test/support/engine_env.h"
#include "test/support/failing_saves.h"
#include "test/support/recording_midi_driver.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <string.h>

#include <functional>
#include <memory>
#include <string>

using namespace SkyFixture;

namespace {

// Screen places of the panel's buttons (the middle of each).
struct Point {
	// Plain int coordinates keep the tables short; move(), click() and drag() narrow them to int16
	// when they build the events.
	int x, y;
};
// kMusicOrText is one place with two meanings: the releases with speech cycle text and speech
// there, while the floppy release the toggle test opens has a music switch.
const Point kRestore = { 138, 37 }, kSave = { 138, 57 }, kQuit = { 138, 77 }, kRestart = { 138, 97 },
            kFx = { 138, 117 }, kMusicOrText = { 138, 137 }, kExit = { 96, 143 };
// kSaveOk is pressed in restore runs as well, because the slot panel puts its restore button in
// the place of its save button.
const Point kSaveOk = { 69, 157 }, kCancel = { 112, 157 }, kPageDown = { 240, 138 }, kLineDown = { 240, 128 },
            kLineUp = { 240, 45 };
const Point kYes = { 90, 95 }, kNo = { 170, 95 };
// Both sliders stand in this column, so a drag picks speed or volume by its y alone.
const int kKnobX = 83;
// A pixel of the save and restore panel's picture that the list leaves.
const Point kSlotPanelPixel = { 25, 25 };

// Fixture that writes a small game to a temporary folder, builds the real engine objects on it and
// plays the panel through the event queue. SetUp prepares what lasts for the whole test; open()
// builds the objects, and a test may call it again for another release.
class SkyControlTest : public ::testing::Test {
protected:
	void SetUp() override {
		resetEngineEnvironment(_dir.path());
		Common::ConfigManager::instance().set("savepath", _saves.path().c_str(), Common::ConfigManager::kTransientDomain);
		_system.setEventManager(nullptr);
		// The panel and the checks go through the same save manager, so what the panel writes is
		// read back from the folder that savepath names.
		_system.setSavefileManager(&_saveManager);
		// The alphabet lists the characters that textFileBytes() can encode with this tree. The
		// same tree is installed for releases 368 and 331, and the calls pass pointers into _tree,
		// so TearDown takes them out again while _tree still exists.
		_tree = textTree(" ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789:");
		Sky::Text::installHuffmanTree(368, _tree.nodes.data(), (uint32)(_tree.nodes.size() / 4));
		Sky::Text::installHuffmanTree(331, _tree.nodes.data(), (uint32)(_tree.nodes.size() / 4));
	}
	void TearDown() override {
		// The engine objects go first, while the system, the save manager and the trees they were
		// built with are still in place.
		close();
		Sky::Text::installHuffmanTree(368, nullptr, 0);
		Sky::Text::installHuffmanTree(331, nullptr, 0);
		_system.setDelayHook(nullptr);
		_system.setSavefileManager(nullptr);
		Common::File::resetDefaultDirectories();
	}
	void close() {
		// The exact reverse of the order in open(). Later objects were given raw pointers to
		// earlier ones, so Control, which got nearly all of them, goes first and the disk last. On
		// a fixture that was never opened the pointers are empty and the resets do nothing.
		_control.reset();
		_logic.reset();
		_music.reset();
		_mouse.reset();
		_text.reset();
		_screen.reset();
		_compacts.reset();
		_disk.reset();
	}

	// Builds a complete game whose number of disk entries decides which release determineVersion()
	// reports, for example 1445 for a floppy release and 5099 for the CD. The change callback runs
	// after the standard files are added and before anything is written, so a test can damage or
	// drop files there.
	void open(uint32 entries = 5099, std::function<void(DataDisk &)> change = nullptr) {
		close();
		DataDisk d;
		d.entries = entries;
		addPanelFiles(d);
		// With all 0x60 texts the same, a label has five letters whichever button it names, and
		// the label test can count its ink without knowing the text numbers.
		std::vector<std::string> texts(0x60, "LABEL");
		d.add(60607, textFileBytes(_tree, texts));
		d.add(60150, plainFont(6));
		if (change)
			change(d);
		CompactFile cpt = gameCompactFile();
		cpt.saveIds = { 0, 1 };
		// A restart starts from variable 702 at 31 and the first
		// compact at x 140.
		SaveData reset;
		reset.variables = { { 702, 31 } };
		// The compacts stand in the order of saveIds, 0 and then 1; saved words are matched to
		// objects by that order.
		reset.compacts = { cpt.lists[0][0].words, cpt.lists[0][1].words };
		reset.compacts[0][6] = 140;
		cpt.resetData = asWords(saveDataBytes(reset));
		writeGame(_dir, d, &cpt);
		// Taken after word 6 was changed, so a save built from this copy also starts the first
		// compact at x 140.
		_savedCompacts = reset.compacts;
		// The state is static and outlives the engine objects. Replacing it whole keeps flags,
		// introDone and quitRequested of an earlier open() or test out of this one. Allowing text
		// alone also fixes where the text and speech cycle starts.
		Sky::SkyEngine::_state = Sky::SystemState();
		Sky::SkyEngine::_state.flags = Sky::FLAG_ALLOW_TEXT;
		Sky::SkyEngine::_state.frameTime = 50;
		// Whatever the disk prints while it opens is captured and dropped, which keeps it out of
		// the test log.
		testing::internal::CaptureStdout();
		_disk.reset(new Sky::Disk());
		testing::internal::GetCapturedStdout();
		Sky::SkyEngine::_state.dataVersion = _disk->determineVersion();
		_compacts.reset(new Sky::CompactDatabase());
		_screen.reset(new Sky::Screen(&_system, _disk.get(), _compacts.get()));
		_text.reset(new Sky::Text(_disk.get(), _compacts.get()));
		_mouse.reset(new Sky::Mouse(&_system, _disk.get(), _compacts.get()));
		_music.reset(new Sky::GmMusic(new RecordingMidiDriver(), _disk.get()));
		// A known starting volume, which the slider test relies on for the place of the knob.
		_music->setVolume(64);
		_logic.reset(new Sky::Logic(_compacts.get(), _disk.get(), _screen.get(), _text.get(), _mouse.get(), nullptr,
		                            _music.get()));
		_control.reset(new Sky::Control(&_saveManager, _screen.get(), _disk.get(), _mouse.get(), _text.get(), _music.get(),
		                                _logic.get(), nullptr, _compacts.get(), &_system));
		// Logic and Control need each other. Logic is built first without a Control and gets it
		// here; the script functions that restore and restart depend on this link.
		_logic->useControlInstance(_control.get());
	}

	void move(Point p) { _system.pushEvent(TestSystem::mouseEvent(Common::kEventMouseMove, (int16)p.x, (int16)p.y)); }
	// The pointer is moved first so that the panel finds it over the button when the press
	// arrives. All three events are queued at once.
	void click(Point p) {
		move(p);
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)p.x, (int16)p.y));
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)p.x, (int16)p.y));
	}
	// Press, move and release are queued together, so the whole drag is one step for runPanel().
	void drag(int x, int fromY, int toY) {
		move({ x, fromY });
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)x, (int16)fromY));
		move({ x, toY });
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)x, (int16)toY));
	}
	void key(int keycode, uint16 ascii) {
		_system.pushEvent(TestSystem::keyDown(keycode, ascii));
		_system.pushEvent(TestSystem::keyUp(keycode, ascii));
	}
	// Works for characters whose key code equals their ASCII code. The cast through uint8 keeps a
	// char above 127 from turning negative.
	void type(const std::string &text) {
		for (char c : text)
			key((uint8)c, (uint8)c);
	}
	void escape() { key(Common::KEYCODE_ESCAPE, 27); }

	// Runs the panel; each step's input is queued 400 ms after the input
	// before it has all been taken (the panel's press animation, 300 ms,
	// takes no input). afterEachWait sees the screen as the player does. A
	// panel still open 60 s of game time after the last step counts as hung.
	typedef std::function<void()> Step;
	// The panel call blocks until the panel closes, so input can only come from inside its waits:
	// the delay hook runs on each of them and feeds the next step when the queue has been empty
	// long enough. The result is true only if the panel closed by itself, every step was played
	// and no press was left in the queue.
	bool runPanel(std::function<void()> panel, std::vector<Step> steps, std::function<void()> afterEachWait = nullptr) {
		bool hung = false;
		size_t next = 0;
		uint32 lastStep = _system.getMillis();
		_system.setDelayHook([&](uint) {
			if (afterEachWait)
				afterEachWait();
			// While events are waiting the idle clock is set back, so the 400 ms count from the
			// moment the queue was seen empty and not from when the step was queued.
			if (_system.pendingEventCount()) {
				lastStep = _system.getMillis();
				return;
			}
			const uint32 idle = _system.getMillis() - lastStep;
			// A step that queues nothing still restarts the clock, so an empty step is a pause of
			// 400 ms and a step that only reads the screen sees it at least 400 ms after the last
			// input.
			if (next < steps.size() && idle >= 400) {
				steps[next++]();
				lastStep = _system.getMillis();
			} else if (next == steps.size() && idle > 60000 && !hung) {
				// The hung flag makes the quit a one-time push; without it the hook would queue
				// another event on each later wait while the panel winds down.
				hung = true;
				Sky::SkyEngine::_state.quitRequested = true;
				// A message dialog left open ends on a quit.
				_system.pushEvent(TestSystem::simpleEvent(Common::kEventQuit));
			}
		});
		panel();
		// The hook refers to local variables of this function, so it must be gone before they are.
		_system.setDelayHook(nullptr);
		// A key or a button press left over would be input the panel lost.
		bool lostInput = false;
		// Draining the queue also keeps leftovers out of the next run. Pointer moves and
		// button-ups may remain without failing the test, since a panel can close on the press.
		Common::Event e;
		while (_system.getEventManager()->pollEvent(e))
			lostInput |= e.type == Common::kEventKeyDown || e.type == Common::kEventLeftButtonDown;
		return !hung && next == steps.size() && !lostInput;
	}
	bool runControlPanel(std::vector<Step> steps, std::function<void()> afterEachWait = nullptr) {
		return runPanel([&] { _control->runControlPanel(); }, steps, afterEachWait);
	}
	// Returns the click for later instead of queuing it now. The point is copied into the step, so
	// it may be a temporary.
	Step clickAt(Point p) {
		return [this, p] { click(p); };
	}
	Step typing(const std::string &text) {
		return [this, text] { type(text); };
	}
	Step escaping() {
		return [this] { escape(); };
	}

	// A saved file as the game reads it back (the save-file manager may
	// compress); empty when it is missing.
	std::vector<byte> savedBytes(const char *name) {
		// The manager hands out an object the caller owns, or null for a missing file, which ends
		// here as an empty vector.
		std::unique_ptr<Common::InSaveFile> in(_saveManager.openForLoading(name));
		std::vector<byte> data(in ? in->size() : 0);
		if (in)
			in->read(data.data(), (uint32)data.size());
		return data;
	}
	// Reads until a read no longer yields one byte. The 0 that ends each name is kept in the
	// string, so sizes and comparisons must count it.
	std::string savedNames() {
		std::unique_ptr<Common::InSaveFile> in(_saveManager.openForLoading("SKY-QN.SAV"));
		if (!in)
			return "";
		std::string out;
		byte b;
		while (in->read(&b, 1) == 1)
			out.push_back((char)b);
		return out;
	}
	bool saveExists(const char *name) {
		std::unique_ptr<Common::InSaveFile> in(_saveManager.openForLoading(name));
		return in != nullptr;
	}

	// Declared ahead of the engine objects and therefore destroyed after them, so the folders are
	// still there while the objects close.
	TempGameDir _dir{ "sky-control" };
	TempDir _saves{ "sky-control-saves" };
	DefaultSaveFileManager _saveManager;
	// A reference to the one system that the tests share. Hooks and managers set on it would live
	// on into the next test, which is why TearDown takes them off.
	TestSystem &_system = sharedSystem();
	TextTree _tree;
	// The words of the saved compacts as the fixture starts them.
	std::vector<std::vector<uint16>> _savedCompacts;
	std::unique_ptr<Sky::Disk> _disk;
	std::unique_ptr<Sky::CompactDatabase> _compacts;
	std::unique_ptr<Sky::Screen> _screen;
	std::unique_ptr<Sky::Text> _text;
	std::unique_ptr<Sky::Mouse> _mouse;
	std::unique_ptr<Sky::MusicBase> _music;
	std::unique_ptr<Sky::Logic> _logic;
	std::unique_ptr<Sky::Control> _control;
};

TEST_F(SkyControlTest, TheMainPanelShowsItsPicturesAndLeavesTheRoomToBeRebuilt) {
	open();
	Sky::SkyEngine::_state.flags |= Sky::FLAG_FX_OFF;
	byte panel = 0, fxButton = 0, crossPicture = 0;
	int paletteChanges = 0;
	// The first step parks the pointer away from the buttons. The second callback runs on each
	// wait before the panel closes, so the variables end up with the last picture the player saw.
	ASSERT_TRUE(runControlPanel({ [&] { move({ 300, 190 }); }, escaping() }, [&] {
		panel = _system.screenPixel(61 + 100, 11 + 100);
		fxButton = _system.screenPixel(kFx.x, kFx.y);
		crossPicture = _system.screenPixel(160, 126);
		paletteChanges++;
	}));
	EXPECT_EQ(panelColour(60500, 0), panel);
	EXPECT_EQ(panelColour(60501, 0), fxButton) << "effects off: the up frame";
	EXPECT_EQ(panelColour(60509, 1), crossPicture) << "the CD release's picture under the cross";
	// The pixel that showed the panel's picture a moment ago, 61 + 100 and 11 + 100, must now be
	// black.
	EXPECT_EQ(0, _system.screenPixel(161, 111)) << "the panel leaves a black screen";
	EXPECT_EQ(6, _mouse->currentCursor()) << "the pointer before the panel is back";
	EXPECT_EQ(0u, _text->currentFont());
}

TEST_F(SkyControlTest, TheOlderFloppiesTakeTheirPanelPaletteFromAnotherFile) {
	struct Case {
		uint32 entries;
		byte red1;  // entry 1's red as the platform gets it
	};
	// 60510 holds 3 there (12 on the platform), 60509 a sprite header's 0.
	const Case cases[] = { { 1404, 0 }, { 1413, 0 }, { 1445, 12 }, { 5099, 12 } };
	for (const Case &c : cases) {
		open(c.entries);
		// 99 is neither of the expected values, so a step that never read the palette cannot pass
		// for a 0.
		byte red1 = 99;
		// The palette has four bytes an entry, so index 4 is the red of entry 1. A stored 3
		// arrives as 12, four times as much.
		ASSERT_TRUE(runControlPanel({ [&] { red1 = _system.palette()[4]; }, escaping() })) << c.entries;
		EXPECT_EQ(c.red1, red1) << c.entries;
	}
}

TEST_F(SkyControlTest, SavingTypesANameAndWritesTheSlotAndTheList) {
	open();
	// Distinct values are planted in a variable and a compact before the save and overwritten
	// after it, so finding them again proves they came from the file.
	Sky::Logic::_scriptVariables[700] = 4321;
	_compacts->compactAt(0)->x = 77;
	bool slotPanelSeen = false;
	// Backspace takes the E off "MY GAME", and "!?" makes it "MY GAM!?", eight characters.
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), typing("MY GAME"), [&] { key(Common::KEYCODE_BACKSPACE, 8); },
	                              typing("!?"), clickAt(kSaveOk) },
	                            [&] {
		slotPanelSeen |= _system.screenPixel(kSlotPanelPixel.x, kSlotPanelPixel.y) == panelColour(60503, 0);
	}));
	EXPECT_TRUE(slotPanelSeen);
	ASSERT_TRUE(saveExists("SKY-QN.000"));
	const std::string names = savedNames();
	// 999 slots give 999 closing zeros, and the one name adds its 8 characters: 1007 bytes. The
	// empty slots are in the file too.
	ASSERT_EQ(999u + 8u, names.size()) << "every slot's name ends with its 0";
	EXPECT_EQ(std::string("MY GAM!?\0", 9), names.substr(0, 9));

	// Restoring it brings back the compacts and variables.
	Sky::Logic::_scriptVariables[700] = 1;
	_compacts->compactAt(0)->x = 1;
	// The first line, then restore, which stands where save does.
	ASSERT_TRUE(runControlPanel({ clickAt(kRestore), clickAt({ 100, 34 }), clickAt(kSaveOk) }));
	EXPECT_EQ(4321u, Sky::Logic::_scriptVariables[700]);
	EXPECT_EQ(77, _compacts->compactAt(0)->x);
	// open() left introDone unset; the restore sets it, as a restart does.
	EXPECT_TRUE(Sky::SkyEngine::_state.introDone);
	EXPECT_EQ(6, _mouse->currentCursor());
}

TEST_F(SkyControlTest, NamesKeepTheirNumberAndStopAtTheWidthOfTheLine) {
	open();
	// "  1: " is 30 pixels in the 6-pixel font: 24 letters reach 174.
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), [&] { key(Common::KEYCODE_BACKSPACE, 8); },
	                              typing(std::string(30, 'A')), typing("_~"),
	                              [&] { key(Common::KEYCODE_RETURN, 13); } }));
	// The backspace came on an empty name and must not eat into the "  1: " in front. With one
	// character of it gone, a 25th A would fit and stand where the closing 0 is expected.
	EXPECT_EQ(std::string(24, 'A') + std::string("\0", 1), savedNames().substr(0, 25));
}

TEST_F(SkyControlTest, TheListScrollsByLinesAndPagesWithinItsEnds) {
	open();
	struct Case {
		int pageDowns, lineDowns, lineUps;
		const char *file;
	};
	const Case cases[] = {
		{ 0, 0, 1, "SKY-QN.000" },      // line up at the top does nothing
		{ 1, 2, 1, "SKY-QN.010" },
		{ 108, 13, 0, "SKY-QN.985" },
		{ 109, 13, 0, "SKY-QN.990" },   // a page down from 985 stops at 990
		{ 111, 3, 0, "SKY-QN.990" },    // and nothing moves it further
	};
	// A page is 9 lines, and the steps go in the order pages, lines down, lines up. So 9 + 2 - 1
	// gives slot 10, and 108 * 9 + 13 gives 985. 109 * 9 + 13 would be 994 but is held at 990,
	// which is 999 slots less one page. The slot panel opens at the top on each run, so the counts
	// start from 0.
	for (const Case &c : cases) {
		std::vector<Step> steps = { clickAt(kSave) };
		steps.insert(steps.end(), c.pageDowns, clickAt(kPageDown));
		steps.insert(steps.end(), c.lineDowns, clickAt(kLineDown));
		steps.insert(steps.end(), c.lineUps, clickAt(kLineUp));
		steps.push_back(clickAt(kSaveOk));
		ASSERT_TRUE(runControlPanel(steps)) << c.file;
		EXPECT_TRUE(saveExists(c.file)) << c.file;
	}
}

// The button stays held while the mouse button is down: holding a scroll
// arrow goes on moving the list, line after line.
TEST_F(SkyControlTest, HoldingTheLineDownArrowKeepsScrolling) {
	open();
	// Leaves the button down, which click() cannot do; the release is a step of its own.
	auto press = [this] {
		move(kLineDown);
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)kLineDown.x, (int16)kLineDown.y));
	};
	auto release = [this] {
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)kLineDown.x, (int16)kLineDown.y));
	};
	// Queues nothing, so each wait lets 400 ms pass with the button held. Three waits and the gap
	// before the release make the 1.6 s.
	auto wait = [] {};
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), press, wait, wait, wait, release, clickAt(kSaveOk) }));
	int saved = -1;
	// The slot reached depends on how fast the list repeats, so the lowest saved slot is searched
	// for and checked against a minimum only.
	for (int slot = 0; slot < 999 && saved < 0; slot++)
		if (saveExists(Sky::Control::slotFileName(slot).c_str()))
			saved = slot;
	EXPECT_GE(saved, 2) << saved << ": about 1.6 s held on the arrow moves the list more than one line";
}

// A press in the list holds on: dragging it down the lines moves the
// selection with the pointer.
TEST_F(SkyControlTest, APressHeldInTheListSelectsTheLineUnderThePointer) {
	open();
	// Lines are 12 pixels apart, so three lines down is y 70, the fourth line, which is slot 3.
	const Point firstLine = { 100, 34 }, fourthLine = { 100, 34 + 3 * 12 };
	auto press = [&] {
		move(firstLine);
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)firstLine.x, (int16)firstLine.y));
	};
	auto dragDown = [&] { move(fourthLine); };
	auto release = [&] {
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)fourthLine.x, (int16)fourthLine.y));
	};
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), press, dragDown, release, clickAt(kSaveOk) }));
	EXPECT_TRUE(saveExists("SKY-QN.003")) << "the line the press was dragged to";
	EXPECT_FALSE(saveExists("SKY-QN.000"));
}

// The message of a failed restore takes the button-up with it: the click
// ends there and the restore is not tried again.
TEST_F(SkyControlTest, AFailedRestoreIsReportedOnceForOneClick) {
	// The failure is told in a message dialog, which is drawn on the overlay. The overlay gets a
	// size and the theme is a built-in one before the panel runs.
	_system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	open();
	std::unique_ptr<Common::OutSaveFile> out(_saveManager.openForSaving("SKY-QN.000"));
	// Four bytes are far too few for a save, whose header alone reaches past byte 28, so reading
	// it fails. The length is passed because the data contains zeros.
	out->write("\x02\0\0\0", 4);
	out->finalize();
	out.reset();
	const Step press = [this] {
		move(kSaveOk);
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, (int16)kSaveOk.x, (int16)kSaveOk.y));
	};
	// By now the press has opened the message, so the button-up reaches the dialog and not the
	// panel. Return then closes the dialog. If the panel still believed the button held, it would
	// try the restore again and report a second time.
	const Step releaseAndAnswer = [this] {
		_system.pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonUp, (int16)kSaveOk.x, (int16)kSaveOk.y));
		key(Common::KEYCODE_RETURN, 13);
	};
	testing::internal::CaptureStderr();
	ASSERT_TRUE(runControlPanel({ clickAt(kRestore), press, releaseAndAnswer, escaping(), escaping() }));
	const std::string err = testing::internal::GetCapturedStderr();
	const size_t first = err.find("Can't read from file 'SKY-QN.000'");
	ASSERT_NE(std::string::npos, first) << err;
	EXPECT_EQ(std::string::npos, err.find("Can't read from file", first + 1)) << err;
}

TEST_F(SkyControlTest, TheButtonUnderThePointerIsNamedBesideIt) {
	open();
	int labelInk = 0, labelInkAway = 0;
	// Counts the pixels of colour 255 in a box of 30 by 12, which is the width of five letters at
	// 6 pixels.
	auto inkAt = [&](int x0, int y0) {
		int ink = 0;
		for (int y = y0; y < y0 + 12; y++)
			for (int x = x0; x < x0 + 30; x++)
				ink += _system.screenPixel(x, y) == 255;
		return ink;
	};
	// Moving and measuring are separate steps, so the panel has had time to draw or remove the
	// label before the pixels are counted.
	ASSERT_TRUE(runControlPanel({ [&] { move(kSave); }, [&] { labelInk = inkAt(kSave.x + 12, kSave.y - 16); },
	                              [&] { move({ 300, 190 }); },
	                              [&] { labelInkAway = inkAt(kSave.x + 12, kSave.y - 16); }, escaping() }));
	// "LABEL" in the fixture's font: four ink pixels in each of 8 rows a letter.
	EXPECT_EQ(5 * 4 * 8, labelInk);
	EXPECT_EQ(0, labelInkAway) << "away from the buttons the label is gone";
}

TEST_F(SkyControlTest, ANameListWithTooWideNamesIsCutToTheLine) {
	open();
	// The first name has 75 letters, three times what fits, and belongs to the slot that is then
	// saved.
	std::string list(75, 'W');
	list.push_back(0);
	list += "SECOND";
	list.push_back(0);
	std::unique_ptr<Common::OutSaveFile> out(_saveManager.openForSaving("SKY-QN.SAV"));
	out->write(list.data(), (uint32)list.size());
	out->finalize();
	out.reset();
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), [&] { key(Common::KEYCODE_RETURN, 13); } }));
	// 30 pixels of "  1: " and 25 letters stay below the line's 184.
	EXPECT_EQ(std::string(25, 'W') + std::string("\0SECOND\0", 8), savedNames().substr(0, 33));
}

TEST_F(SkyControlTest, SavingOneSlotKeepsTheWholeNamesOfTheOthers) {
	open();
	// The second name is too wide for its line: it is shown cut, but the
	// list file keeps what the player once typed.
	std::string list = "FIRST";
	list.push_back(0);
	list += std::string(60, 'W');
	list.push_back(0);
	// Saving into the first slot, straight away or after the wide line was
	// selected and left again.
	for (bool visited : { false, true }) {
		// The list is written afresh in each round, because the save of the round before has
		// replaced the file.
		std::unique_ptr<Common::OutSaveFile> out(_saveManager.openForSaving("SKY-QN.SAV"));
		out->write(list.data(), (uint32)list.size());
		out->finalize();
		out.reset();
		std::vector<Step> steps = { clickAt(kSave) };
		if (visited) {
			// The y values are the list's top at 32, 12 for one line and 2 to land inside it: the
			// second line, then the first again.
			steps.push_back(clickAt({ 100, 32 + 12 + 2 }));
			steps.push_back(clickAt({ 100, 32 + 2 }));
		}
		steps.push_back([&] { key(Common::KEYCODE_RETURN, 13); });
		ASSERT_TRUE(runControlPanel(steps)) << visited;
		ASSERT_TRUE(saveExists("SKY-QN.000")) << visited;
		// Compares 67 bytes, both names with their zeros, so a single W lost from the wide name
		// shows.
		EXPECT_EQ(list, savedNames().substr(0, list.size())) << visited;
	}
}

TEST_F(SkyControlTest, ASaveThatCannotBeWrittenSaysWhere) {
	_system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	open();
	// Set after open(), so the panel starts normally and only the writing meets a folder that does
	// not exist.
	Common::ConfigManager::instance().set("savepath", "/nonexistent/saves", Common::ConfigManager::kTransientDomain);
	const Step answer = [&] { key(Common::KEYCODE_RETURN, 13); };
	// By the save button, and by Enter in the list.
	testing::internal::CaptureStderr();
	// The second round saves with Return in the list, so of the two answers in a row the first
	// starts the save and the second closes its message.
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), clickAt(kSaveOk), answer, clickAt(kSave), answer, answer, escaping() }));
	const std::string err = testing::internal::GetCapturedStderr();
	size_t first = err.find("Could not save game in directory '/nonexistent/saves'");
	ASSERT_NE(std::string::npos, first) << err;
	EXPECT_NE(std::string::npos, err.find("Could not save game in directory", first + 1)) << err;
	EXPECT_EQ(std::string::npos, err.find("Unable to store Savegame names")) << "no name list after a failed save";
}

// A folder that takes the file but not its bytes, or fails it when it is
// finished: the slot's save counts as failed, for the panel's message, and
// the autosave says which file it could not write; old saves stay.
TEST_F(SkyControlTest, ASaveWhoseBytesDoNotReachTheDiskFailsAndTheAutosaveSaysSo) {
	_system.setOverlaySize(320, 200);
	Common::ConfigManager::instance().set("gui_theme", "classic (builtin)", Common::ConfigManager::kTransientDomain);
	open();
	FailingSaves failing;
	// A second Control on the same engine objects, differing only in its save manager. The
	// fixture's own one stays in place and is not used here.
	Sky::Control control(&failing, _screen.get(), _disk.get(), _mouse.get(), _text.get(), _music.get(), _logic.get(),
	                     nullptr, _compacts.get(), &_system);
	MessageWatch messages(_system);
	// The autosave's message blocks until it is answered, and the watch can act only from the
	// waits inside it. The hook is removed at the end because it refers to a local object.
	_system.setDelayHook([&](uint) { messages.onWait(); });
	const std::string autosave = Sky::Control::autosaveName().c_str();
	for (FailingSaves::Failure failure : { FailingSaves::kWriteFails, FailingSaves::kFinishFails }) {
		SCOPED_TRACE(failure);
		failing.failure = failure;
		// Eight bytes stand for an older save. They must be unchanged after the failure, so a
		// failed write may not cost the player the earlier file.
		failing.files["SKY-QN.000"] = std::vector<byte>(8, 'o');
		messages.seen.clear();
		control._selectedSlot = 0;
		EXPECT_EQ(Sky::Control::SAVE_FAILED, control.writeSlotFile());
		EXPECT_EQ(std::vector<byte>(8, 'o'), failing.files["SKY-QN.000"]);
		// Starts from pointer 4, so that finding 1 afterwards shows the message changed it.
		_mouse->setPointerSprite(4, 0, 0);
		testing::internal::CaptureStderr();
		control.writeAutosave();
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(1, _mouse->currentCursor()) << "the pointer after a message";
		ASSERT_EQ(1u, messages.seen.size());
		EXPECT_NE(std::string::npos, messages.seen[0].find("Unable to write autosave file '" + autosave + "'"))
		    << messages.seen[0];
	}
	_system.setDelayHook(nullptr);
}

TEST_F(SkyControlTest, SavingAndRestoringAreRefusedInTheRoomsThatForbidThem) {
	open();
	Sky::Logic::_scriptVariables[Sky::SCREEN] = 83;
	bool slotPanelSeen = false;
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), clickAt(kRestore), escaping() }, [&] {
		// The hook runs on many waits, so the sightings are collected: one glimpse of the slot
		// panel would be enough to fail the check.
		slotPanelSeen |= _system.screenPixel(kSlotPanelPixel.x, kSlotPanelPixel.y) == panelColour(60503, 0);
	}));
	EXPECT_FALSE(slotPanelSeen);
	EXPECT_FALSE(saveExists("SKY-QN.000"));
}

TEST_F(SkyControlTest, TheSlidersSetSpeedAndVolume) {
	struct Case {
		bool speed;
		int toY;
		int expected;
	};
	const Case cases[] = {
		{ true, 108, 50 },   // 108 snaps to 109, the normal speed
		{ true, 110, 50 },
		{ true, 103, 2 },
		{ true, 90, 2 },
		{ true, 114, 90 },
		{ true, 150, 90 },
		{ false, 91, 0 },
		{ false, 59, 127 },
		{ false, 75, 63 },
	};
	open();
	for (const Case &c : cases) {
		// Both settings go back to their start for each case, because the place where the knob can
		// be grabbed follows from them.
		Sky::SkyEngine::_state.frameTime = 50;
		_music->setVolume(64);
		// Knobs at 109 (speed 50) and 74 (volume 64).
		const int fromY = c.speed ? 111 : 77;
		// The knob is grabbed 2 or 3 pixels below its top and keeps that distance: for 103 the
		// press is at 111 and the release at 105. Speed follows 2 + 8 * (y - 103), so 109 gives 50
		// and 114 gives 90. Volume follows 127 - 4 * (y - 59), so 75 gives 63, and at 91 the
		// result of -1 is held at 0.
		ASSERT_TRUE(runControlPanel({ [&] { drag(kKnobX, fromY, fromY + c.toY - (c.speed ? 109 : 74)); }, escaping() }))
		    << c.toY;
		if (c.speed)
			EXPECT_EQ(c.expected, Sky::SkyEngine::_state.frameTime) << c.toY;
		else
			EXPECT_EQ(c.expected, _music->volumeLevel()) << c.toY;
	}
}

TEST_F(SkyControlTest, TogglesFlipTheFlagsAndTheSettings) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	open();
	ASSERT_TRUE(runControlPanel({ clickAt(kFx), escaping() }));
	EXPECT_TRUE(Sky::SkyEngine::_state.flags & Sky::FLAG_FX_OFF);
	EXPECT_EQ("true", std::string(conf.get("sfx_mute").c_str()));

	// Text only, speech only, both, text only (a CD release).
	struct Step {
		uint32 flags;
		const char *subtitles, *speechMute;
	};
	const Step steps[] = {
		{ Sky::FLAG_ALLOW_SPEECH, "false", "false" },
		{ Sky::FLAG_ALLOW_SPEECH | Sky::FLAG_ALLOW_TEXT, "true", "false" },
		{ Sky::FLAG_ALLOW_TEXT, "true", "true" },
	};
	// No open() between the rounds, so each click goes on from the flags the last one left and
	// three clicks come back to text only.
	for (const Step &s : steps) {
		ASSERT_TRUE(runControlPanel({ clickAt(kMusicOrText), escaping() }));
		EXPECT_EQ(s.flags, Sky::SkyEngine::_state.flags & (Sky::FLAG_ALLOW_SPEECH | Sky::FLAG_ALLOW_TEXT));
		EXPECT_EQ(s.subtitles, std::string(conf.get("subtitles").c_str()));
		EXPECT_EQ(s.speechMute, std::string(conf.get("speech_mute").c_str()));
	}

	// The floppy releases have a music button instead.
	open(1445);
	ASSERT_TRUE(runControlPanel({ clickAt(kMusicOrText), escaping() }));
	EXPECT_TRUE(Sky::SkyEngine::_state.flags & Sky::FLAG_MUSIC_OFF);
	EXPECT_EQ("true", std::string(conf.get("music_mute").c_str()));
	// The same place was clicked, but on this release text and speech stay as open() set them.
	EXPECT_EQ(Sky::FLAG_ALLOW_TEXT, Sky::SkyEngine::_state.flags & (Sky::FLAG_ALLOW_SPEECH | Sky::FLAG_ALLOW_TEXT));
}

TEST_F(SkyControlTest, TheYesNoBoxGuardsRestartAndQuit) {
	open();
	bool boxSeen = false;
	// After a No the panel is still open and needs the Escape to end the run.
	ASSERT_TRUE(runControlPanel({ clickAt(kRestart), clickAt(kNo), escaping() }, [&] { boxSeen |= _system.screenPixel(70, 70) == panelColour(60504, 0); }));
	EXPECT_TRUE(boxSeen);
	EXPECT_FALSE(Sky::SkyEngine::_state.introDone) << "no restart";

	// No step follows the Yes: if the panel stayed open, runPanel() would count it as hung after
	// 60 s.
	ASSERT_TRUE(runControlPanel({ clickAt(kRestart), clickAt(kYes) })) << "a restart leaves the panel";
	EXPECT_TRUE(Sky::SkyEngine::_state.introDone);

	ASSERT_TRUE(runControlPanel({ clickAt(kQuit), clickAt(kNo), clickAt(kExit) }));
	EXPECT_FALSE(Sky::SkyEngine::_state.quitRequested);
	ASSERT_TRUE(runControlPanel({ clickAt(kQuit), clickAt(kYes) }));
	EXPECT_TRUE(Sky::SkyEngine::_state.quitRequested);
}

TEST_F(SkyControlTest, TheGameOverMessageStandsOverTheDimmedPicture) {
	open();
	// Set after open(), which resets the whole state; it selects the German texts counted below.
	Sky::SkyEngine::_state.language = 1;
	_screen->setPalette(60510);
	// The red of entry 200, at four bytes an entry, read before the message so that it can be
	// compared with the dimmed one.
	const byte before = _system.palette()[4 * 200 + 0];
	_control->showQuitScreen();
	int inkRows80 = 0, inkRows104 = 0;
	for (int x = 0; x < 320; x++) {
		inkRows80 += _system.screenPixel(x, 81) == 255;
		inkRows104 += _system.screenPixel(x, 105) == 255;
	}
	// "Das Spiel ist aus." and "SEI WACHSAM": four ink pixels a
	// character in the fixture's font.
	EXPECT_EQ(4 * 18, inkRows80);
	EXPECT_EQ(4 * 11, inkRows104);
	EXPECT_EQ(before / 2, _system.palette()[4 * 200 + 0]) << "dimmed";
}

TEST_F(SkyControlTest, DamagedPanelFilesDrawWhatTheyHoldAndThePanelStillWorks) {
	// The files are changed in place: one is cut short, the other gets a new number, so a search
	// for 60503 finds nothing while no element leaves the container during the loop.
	open(5099, [](DataDisk &d) {
		for (DiskFile &f : d.files) {
			if (f.fileNr == 60501)
				f.stored.resize(30);  // the header and a few pixels
			if (f.fileNr == 60503)
				f.fileNr = 1;  // gone
		}
	});
	// The main panel shows; the save button, cut, leads to a slot panel
	// whose picture is gone: nothing shows there and nothing is saved, and
	// Escape still leaves the panel.
	byte panel = 0;
	bool slotPanelSeen = false;
	ASSERT_TRUE(runControlPanel({ clickAt(kSave), escaping() }, [&] {
		// Keeps the first reading that is not 0, so later screens do not overwrite the main
		// panel's colour.
		if (!panel)
			panel = _system.screenPixel(61 + 100, 11 + 100);
		slotPanelSeen |= _system.screenPixel(kSlotPanelPixel.x, kSlotPanelPixel.y) == panelColour(60503, 0);
	}));
	EXPECT_EQ(panelColour(60500, 0), panel);
	EXPECT_FALSE(slotPanelSeen);
	EXPECT_FALSE(saveExists("SKY-QN.000"));
	EXPECT_EQ(0, _system.screenPixel(161, 111)) << "the panel left";
}

// Script functions by number.
enum : uint16 {
	// These go to callMcodeByNumber(), whose false result means that the script stops for this
	// turn.
	FN_LEAVE_SECTION = 92, FN_ENTER_SECTION = 93, FN_RESTORE_GAME = 94, FN_RESTART_GAME = 95, FN_START_MUSIC = 107
};

TEST_F(SkyControlTest, TheScriptsRestoreAndRestartThroughThePanel) {
	open();
	Sky::Logic::_scriptVariables[701] = 55;
	ASSERT_EQ(Sky::Control::GAME_SAVED, _control->writeSlotFile());
	// Cleared so that the 55 can only come back from the file.
	Sky::Logic::_scriptVariables[701] = 0;
	bool yielded = true;
	// The call opens the slot panel from inside the script function and blocks there, so it has to
	// run under runPanel() to get its click.
	ASSERT_TRUE(runPanel([&] { yielded = !_logic->callMcodeByNumber(FN_RESTORE_GAME, 0, 0, 0); }, { clickAt(kSaveOk) }));
	EXPECT_TRUE(yielded);
	EXPECT_EQ(55u, Sky::Logic::_scriptVariables[701]);

	// The restore has already set introDone; it is cleared to show that the restart sets it by
	// itself.
	Sky::SkyEngine::_state.introDone = false;
	EXPECT_FALSE(_logic->callMcodeByNumber(FN_RESTART_GAME, 0, 0, 0));
	EXPECT_TRUE(Sky::SkyEngine::_state.introDone);
	// The reset data names only variable 702, and a restart clears the others, so the restored 55
	// is gone.
	EXPECT_EQ(0u, Sky::Logic::_scriptVariables[701]) << "the reset data's variables";
	EXPECT_EQ(31u, Sky::Logic::_scriptVariables[702]);
	EXPECT_EQ(140, _compacts->compactAt(0)->x);
}

TEST_F(SkyControlTest, ARestoredGameWithAFontThatDoesNotExistGetsTheFirst) {
	open();
	SaveData save;
	save.font = 7;
	save.pointer = 2;
	// The compacts have to match those in saveIds, so the fixture's own words are used and the
	// font is the only thing wrong with this save.
	save.compacts = _savedCompacts;
	const Bytes data = saveDataBytes(save);
	std::unique_ptr<Common::OutSaveFile> out(_saveManager.openForSaving("SKY-QN.000"));
	out->write(data.data(), (uint32)data.size());
	out->finalize();
	out.reset();
	testing::internal::CaptureStderr();
	ASSERT_TRUE(runPanel([&] { _control->runSlotPanel(); }, { clickAt(kSaveOk) }));
	EXPECT_NE(std::string::npos, testing::internal::GetCapturedStderr().find("font 7 does not exist"));
	EXPECT_EQ(0u, _text->currentFont());
	EXPECT_EQ(2, _mouse->currentCursor()) << "the saved pointer";
}

TEST_F(SkyControlTest, TheAutosaveKeepsTheFontAndPointerTheGameUses) {
	open();
	// The panel was open once, over font 0 and the empty pointer.
	ASSERT_TRUE(runControlPanel({ escaping() }));
	// Changed after the panel has closed. The autosave must write these live values and not the
	// ones the panel noted when it was opened.
	_text->selectFont(2);
	_mouse->setPointerSprite(3, 0, 0);
	_control->writeAutosave();
	const std::vector<byte> data = savedBytes("SKY-QN-CD.ASD");
	// The last field checked starts at byte 24 and takes four bytes, so 28 are needed before the
	// reads.
	ASSERT_GE(data.size(), 28u);
	EXPECT_EQ(2u, READ_LE_UINT32(data.data() + 20)) << "the font";
	EXPECT_EQ(3u, READ_LE_UINT32(data.data() + 24)) << "the pointer frame";

	_text->selectFont(0);
	_mouse->setPointerSprite(1, 0, 0);
	// The autosave is the only file written in this test, so direct slot 0 must be reading it.
	EXPECT_EQ(Sky::Control::GAME_RESTORED, _control->restoreSlotDirect(0));
	EXPECT_EQ(2u, _text->currentFont());
	EXPECT_EQ(3, _mouse->currentCursor());
}

TEST_F(SkyControlTest, ASaveWithTheMusicMutedKeepsThePieceOfTheRoom) {
	open();
	Sky::SkyEngine::_state.flags |= Sky::FLAG_MUSIC_OFF;
	EXPECT_TRUE(_logic->callMcodeByNumber(FN_START_MUSIC, 3, 0, 0));
	EXPECT_EQ(0, _music->currentPiece()) << "muted: nothing plays";
	// Chooses the file: slot 4 is written as SKY-QN.004.
	_control->_selectedSlot = 4;
	ASSERT_EQ(Sky::Control::GAME_SAVED, _control->writeSlotFile());
	const std::vector<byte> data = savedBytes("SKY-QN.004");
	ASSERT_GE(data.size(), 20u);
	// The piece stands right before the font in the header. It is 3 although nothing plays, so the
	// save takes the piece the room asked for and not the one sounding.
	EXPECT_EQ(3u, READ_LE_UINT32(data.data() + 16)) << "the room's piece";

	Sky::SkyEngine::_state.flags &= ~Sky::FLAG_MUSIC_OFF;
	// Cleared so that the 3 afterwards must come from the file.
	Sky::SkyEngine::_state.musicPiece = 0;
	EXPECT_EQ(Sky::Control::GAME_RESTORED, _control->restoreFromSlotFile(false));
	EXPECT_EQ(3, Sky::SkyEngine::_state.musicPiece);
}

TEST_F(SkyControlTest, ADemoEndsWhereItsSectionsEndAndHasNoPanel) {
	struct Case {
		uint32 entries;
		uint16 function;
		uint32 section;
		bool ends;
	};
	// Entries 247 and 1711 are demos: they end on entering section 3 or, as checked for 247, on
	// leaving section 1, while section 2 still plays. The full CD with 5099 goes on in the same
	// places.
	const Case cases[] = {
		{ 247, FN_ENTER_SECTION, 2, false },
		{ 247, FN_ENTER_SECTION, 3, true },
		{ 1711, FN_ENTER_SECTION, 3, true },
		{ 247, FN_LEAVE_SECTION, 1, true },
		{ 5099, FN_ENTER_SECTION, 3, false },
		{ 5099, FN_LEAVE_SECTION, 1, false },
	};
	for (const Case &c : cases) {
		open(c.entries);
		const bool goesOn = _logic->callMcodeByNumber(c.function, c.section, 0, 0);
		EXPECT_EQ(c.ends, Sky::SkyEngine::_state.quitRequested) << c.entries << " " << c.function << " " << c.section;
		// When the demo ends the function also returns false, so the script does not run on after
		// the quit request.
		EXPECT_EQ(!c.ends, goesOn);
		if (!c.ends && c.function == FN_ENTER_SECTION) {
			EXPECT_EQ(c.section, Sky::Logic::_scriptVariables[Sky::CUR_SECTION]);
		}
	}
	open(247);
	// With no steps, success means that the call came back by itself; a panel that opened would
	// wait for input and be counted as hung.
	ASSERT_TRUE(runPanel([&] { _control->runSlotPanel(); }, {}));
	ASSERT_TRUE(runPanel([&] { _control->runControlPanel(); }, {}));
}

} // End of anonymous namespace
