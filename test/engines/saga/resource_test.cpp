/*
 * Tests how the engine recognises a release, opens its resource files and hands out resources by
 * file type, number and serial. A typical test builds files in memory, has writeRelease put them
 * down as a given row, starts the engine and compares loaded bytes with those written. Broken
 * files are expected to stop detection, the factory, init or a single read, and the tests tell
 * these apart by the driver's last error, by the error dialog or by the process dying. Tests that
 * start several engines in a loop end each one before the next round.
 */
#include "test/engines/saga/game_writer.h"
#include "test/engines/saga/saga_fixture.h"

#include <stdio.h>

using namespace SagaFixture;

namespace {

class SagaResourceTest : public SagaEngineTest {
protected:
	// The overlay as the error dialog shows it at its first wait; a key
	// then closes the dialog. Empty when no dialog waited. Set after the
	// engine is made: making one forgets the driver's every-wait function.
	void watchForTheErrorDialog() {
		// A picture left from an earlier dialog would make the function below return at once, and
		// no key would ever close the new dialog.
		_dialog.clear();
		_driver.setEveryWait([this] {
			TestSystem &system = sagaSystem();
			if (!_dialog.empty() || !system.overlayVisible())
				return;
			// Copied row by row before the key is sent, while the dialog is still up. Two pictures
			// are equal only if every overlay pixel agrees.
			for (int y = 0; y < system.getOverlayHeight(); y++)
				for (int x = 0; x < system.getOverlayWidth(); x++)
					_dialog.push_back(system.overlayPixel(x, y));
			system.pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		});
	}

	// What the error dialog with this text shows, through an engine of no game.
	std::vector<OverlayColor> errorDialogOf(const char *text) {
		// The smallest engine that can be made: init and go are overridden only so that the class
		// is not abstract, and neither is called here.
		struct NoGame : public Engine {
			explicit NoGame(OSystem *system) : Engine(system) {}
			int init() override { return 0; }
			int go() override { return 0; }
		} engine(&sagaSystem());
		// This clears _dialog and fills it again, so a caller that wants to compare with an
		// earlier picture must copy that one first.
		watchForTheErrorDialog();
		engine.showErrorDialog(text);
		return _dialog;
	}

	std::vector<OverlayColor> _dialog;
};

TEST_F(SagaResourceTest, TheFirstDemoIsReportedUnderTheEngineIdAndOnlyWithItsChecksums) {
	for (const GameFile &f : firstDemoFiles())
		_game.writeFile(f.name, f.bytes);
	// The same files are found further down once writeRelease has put them there as row 0, so
	// names alone do not make a match.
	EXPECT_TRUE(GameDriver::detect(Saga::registerPlugin, _game.path()).empty()) << "files unlike the release's";

	writeRelease(0, firstDemoFiles());
	const GameList games = GameDriver::detect(Saga::registerPlugin, _game.path());
	ASSERT_EQ(1u, games.size());
	EXPECT_EQ("saga", games[0].gameid());
	EXPECT_EQ("ruz", games[0].getVal("preferredtarget"));

	// A release whose checksums the table lacks is never recognised.
	Saga::setTestDescription(0, nullptr, 0);
	for (const char *name : { "sounds.rsc", "music.rsc" })
		_game.writeFile(name, resourceFileBytes({ { 1 } }, false));
	EXPECT_TRUE(GameDriver::detect(Saga::registerPlugin, _game.path()).empty());
}

TEST_F(SagaResourceTest, TheOldGameIdIsUpgradedWhenTheEngineIsMade) {
	writeRelease(0, firstDemoFiles());
	// The arguments are key, value and target: the target "ruz" gets the old id "ruz". Only the id
	// is upgraded; the target keeps its name, as the read below shows.
	Common::ConfigManager::instance().set("gameid", "ruz", "ruz");
	ASSERT_NE(nullptr, start()) << _driver.lastError();
	EXPECT_EQ("saga", Common::ConfigManager::instance().get("gameid", "ruz"));
}

TEST_F(SagaResourceTest, ResourcesComeBackFromTheirContexts) {
	writeRelease(0, firstDemoFiles());
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	EXPECT_EQ(Bytes({ 1, 2, 3 }), load(engine, Saga::kFileTypeResources, kFirstFreeResource));
	EXPECT_EQ(Bytes({ 4 }), load(engine, Saga::kFileTypeResources, kFirstFreeResource + 1));
	EXPECT_EQ(Bytes({ 9, 9 }), load(engine, Saga::kFileTypeScripts, 0));
	// One file holds voices and effects.
	EXPECT_EQ(Bytes({ 7, 7, 7 }), load(engine, Saga::kFileTypeEffects, 1));
	EXPECT_EQ(Bytes(), load(engine, Saga::kFileTypeVoices, 0));
	// The last argument is the serial. This release has one voice context, number 0, so 1 finds
	// none.
	EXPECT_EQ(nullptr, engine->_resource->findContext(Saga::kFileTypeVoices, 1));
}

// The factory checks the files against the table before any engine exists,
// so a missing one never reaches init.
TEST_F(SagaResourceTest, AMissingDataFileMakesNoEngine) {
	writeRelease(0, firstDemoFiles());
	// The assertion on remove makes sure the file was there, so the failure below comes from its
	// loss and not from a wrong name.
	ASSERT_EQ(0, ::remove((_game.path() + "/voices.rsc").c_str()));
	EXPECT_EQ(nullptr, start());
	EXPECT_EQ("the plugin made no engine (error 2)", _driver.lastError());
}

// The player's case: the target was added, then a data file went missing.
TEST_F(SagaResourceTest, AFileLostAfterTheTargetWasAddedStopsInitWithTheErrorDialog) {
	writeRelease(0, firstDemoFiles());
	ASSERT_EQ(1u, GameDriver::detect(Saga::registerPlugin, _game.path()).size());
	for (const GameFile &lost : firstDemoFiles()) {
		SCOPED_TRACE(lost.name);
		// Puts back the file the previous round removed, so that exactly one is missing each time.
		writeRelease(0, firstDemoFiles());
		// The engine has to be made before the file goes: with the file already missing the
		// factory would refuse, and init would never run.
		ASSERT_NE(nullptr, _driver.create(Saga::registerPlugin, _game.path())) << _driver.lastError();
		ASSERT_EQ(0, ::remove((_game.path() + "/" + lost.name).c_str()));
		watchForTheErrorDialog();
		EXPECT_FALSE(_driver.init());
		EXPECT_EQ("init answered -1", _driver.lastError());
		EXPECT_EQ(nullptr, _driver.engine()) << "the engine that failed is gone";
		const std::vector<OverlayColor> shown = _dialog;
		ASSERT_FALSE(shown.empty()) << "no dialog waited for the player";
		EXPECT_TRUE(shown == errorDialogOf("Error loading game resources."));
		// The two texts differ by one letter, which shows that the comparison above would notice
		// even a small change in the message.
		EXPECT_FALSE(shown == errorDialogOf("Error loading game resource.")) << "the picture tells texts apart";
	}
	// Put back, the files start the game again.
	writeRelease(0, firstDemoFiles());
	EXPECT_NE(nullptr, start()) << _driver.lastError();
}

TEST_F(SagaResourceTest, AMalformedDataFileStopsTheStart) {
	std::vector<GameFile> files = firstDemoFiles();
	// The damage is done before writeRelease, so the release is still recognised and the engine is
	// made; it is init that turns the file down.
	files[2].bytes.back() ^= 1;  // the count no longer puts the table before the trailer
	writeRelease(0, files);
	// The error dialog waits for a key.
	sagaSystem().pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
	EXPECT_EQ(nullptr, start());
	EXPECT_EQ("init answered -1", _driver.lastError());
	EXPECT_EQ("Error", sagaSystem().windowCaption()) << "the error dialog was shown";
}

TEST_F(SagaResourceTest, TheTableReaderAcceptsOnlyATableRightBeforeTheTrailer) {
	struct Case {
		const char *what;
		Bytes file;
		bool loads;
	};
	// One data byte, an 8-byte table entry (offset, then size) and an 8-byte trailer (table
	// offset, then count). The table fits when offset + 8 * count + 8 is the file size: here 1 + 8
	// + 8 = 17.
	Bytes smallest = resourceFileBytes({ { 5 } }, false);  // 17 bytes
	Bytes tooSmall = resourceFileBytes({ {} }, false);     // 16 bytes
	Bytes tableMoved = resourceFileBytes({ { 5, 6 } }, false);
	// The low byte of the table offset in the trailer. The file has 18 bytes and its table starts
	// at 2; with 1 the sum is 1 + 8 + 8 = 17, one short.
	tableMoved[tableMoved.size() - 8] = 1;
	Bytes sizeBeyondRegion = resourceFileBytes({ { 5 } }, false);
	// Byte 5 is the low byte of the entry's size, after one data byte and the 4-byte offset. A
	// size of 100 exceeds the 17 bytes of the file.
	sizeBeyondRegion[5] = 100;
	Bytes runsPastEnd = resourceFileBytes({ { 5 } }, false);
	// 16 + 10 = 26 lies past the end, yet the start is expected to succeed. The test does not read
	// this resource.
	runsPastEnd[1] = 16;  // offset and size each within the file's 17 bytes, their sum past it
	runsPastEnd[5] = 10;
	const Case cases[] = {
		{ "17 bytes", smallest, true },
		{ "16 bytes", tooSmall, false },
		{ "table not before the trailer", tableMoved, false },
		{ "size beyond the file", sizeBeyondRegion, false },
		{ "offset plus size past the end", runsPastEnd, true },
	};
	for (const Case &c : cases) {
		std::vector<GameFile> files = firstDemoFiles();
		// The other files stay good, so this one alone decides whether the engine starts.
		files[1].bytes = c.file;
		writeRelease(0, files);
		sagaSystem().pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		Saga::SagaEngine *engine = start();
		EXPECT_EQ(c.loads, engine != nullptr) << c.what;
		_driver.endEngine();
	}
}

TEST_F(SagaResourceTest, AMacintoshReleaseReadsBigEndianMacBinaryAndItsMidiFork) {
	// The fork below lists id 3 before id 1, and a "snd " resource shares id 1. Songs must
	// therefore be found by type and id, not by their position.
	Bytes song = { 'M', 'T', 'h', 'd' };
	const std::vector<MacResource> kVersion = { { "vers", 1, { 1 } } };
	const std::vector<GameFile> files = {
		{ "ruz resources.bin", macBinaryBytes(resourceFileBytes(gameResources(3, { { 1 }, { 2, 2 } }), true), kVersion) },
		{ "ruz scripts.bin", macBinaryBytes(resourceFileBytes({ { 3 } }, true), kVersion) },
		{ "ruz sounds.bin", macBinaryBytes(resourceFileBytes({ { 4 } }, true), kVersion) },
		{ "ruz music.bin", macBinaryBytes(Bytes(20, 0), { { "snd ", 1, { 9 } }, { "Midi", 3, song }, { "Midi", 1, { 1, 1 } } }) },
		{ "ruz voices.bin", macBinaryBytes(resourceFileBytes({ { 5 } }, true), kVersion) },
	};
	writeRelease(3, files);
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	EXPECT_EQ(Bytes({ 2, 2 }), load(engine, Saga::kFileTypeResources, 1)) << "a number no font uses";
	EXPECT_EQ(Bytes({ 5 }), load(engine, Saga::kFileTypeVoices, 0));
	EXPECT_EQ(song, load(engine, Saga::kFileTypeMidiMusic, 3));
	EXPECT_EQ(Bytes({ 1, 1 }), load(engine, Saga::kFileTypeMidiMusic, 1));
	EXPECT_EQ(Bytes(), load(engine, Saga::kFileTypeMidiMusic, 2)) << "an unused id below the highest";

	// Only 1538 moves, down by two to 1536; the other three numbers come back unchanged, so the
	// mapping is not one shift for all.
	struct Case {
		int number, expected;
	} numbers[] = { { 1538, 1536 }, { 1537, 1537 }, { 1534, 1534 }, { 10, 10 } };
	for (const Case &c : numbers)
		EXPECT_EQ(c.expected, engine->_resource->convertMacResourceId(c.number)) << c.number;
	// The death test runs the call in a child process, so the engine here lives on and can be
	// ended normally.
	EXPECT_DEATH(engine->_resource->convertMacResourceId(1535), "Wrong resource number 1535 for Mac RUZ");
	_driver.endEngine();

	// A song whose length runs past the file loads with the release; only
	// reading it fails. Its length word opens the fork's data, after the
	// 20-byte data fork (rounded to 128) and the fork's 16-byte header.
	std::vector<GameFile> damaged = files;
	// The "snd " resource is left out here so that the song is the first data in the fork and its
	// length word is the one damaged.
	damaged[3].bytes = macBinaryBytes(Bytes(20, 0), { { "Midi", 3, song }, { "Midi", 1, { 1, 1 } } });
	// The length is big-endian, so this sets its highest byte: 4 becomes 0x7F000004, over two
	// thousand million bytes.
	damaged[3].bytes[128 + 128 + 16] = 0x7F;
	writeRelease(3, damaged);
	engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	EXPECT_EQ(Bytes({ 1, 1 }), load(engine, Saga::kFileTypeMidiMusic, 1));
	EXPECT_DEATH(load(engine, Saga::kFileTypeMidiMusic, 3), "Resource::loadResource\\(\\) failed to read");
}

TEST_F(SagaResourceTest, OnlyASoundMacBinaryWrapperLoads) {
	const std::vector<MacResource> kVersion = { { "vers", 1, { 1 } } };
	const Bytes good = macBinaryBytes(resourceFileBytes({ { 3 } }, true), kVersion);
	// MacBinary keeps the data fork's length big-endian in bytes 83 to 86. The resource fork
	// starts at the next multiple of 128: 17 bytes of data give 128 + ((17 + 127) & ~127) = 256.
	const uint32 dataLength = (uint32)good[83] << 24 | (uint32)good[84] << 16 | (uint32)good[85] << 8 | good[86];
	const size_t forkStart = 128 + ((dataLength + 127) & ~127u);
	// Changes one byte in a fresh copy, so each case has a single fault. At the fork's start lies
	// the big-endian offset of its data and four bytes on that of its map; 0x7F in the high byte
	// sends either far past the file.
	auto with = [&](size_t at, byte value) {
		Bytes b = good;
		b[at] = value;
		return b;
	};
	struct Case {
		const char *what;
		Bytes file;
		bool loads;
	} cases[] = {
		{ "sound", good, true },
		{ "a header byte no check reads", with(1, 1), true },
		{ "byte 0 set", with(0, 1), false },
		{ "byte 74 set", with(74, 1), false },
		{ "byte 82 set", with(82, 1), false },
		{ "144 bytes", Bytes(good.begin(), good.begin() + 144), false },
		{ "fork data past the file", with(forkStart, 0x7F), false },
		{ "fork map past the file", with(forkStart + 4, 0x7F), false },
	};
	for (const Case &c : cases) {
		const std::vector<GameFile> files = {
			{ "ruz resources.bin", macBinaryBytes(resourceFileBytes(gameResources(3, { { 1 } }), true), kVersion) },
			{ "ruz scripts.bin", c.file },
			{ "ruz sounds.bin", macBinaryBytes(resourceFileBytes({ { 4 } }, true), kVersion) },
			{ "ruz music.bin", macBinaryBytes(Bytes(20, 0), { { "Midi", 0, { 1 } } }) },
			{ "ruz voices.bin", macBinaryBytes(resourceFileBytes({ { 5 } }, true), kVersion) },
		};
		writeRelease(3, files);
		sagaSystem().pushEvent(TestSystem::keyDown(Common::KEYCODE_RETURN, 13));
		Saga::SagaEngine *engine = start();
		EXPECT_EQ(c.loads, engine != nullptr) << c.what;
		// EXPECT_EQ does not stop the test, so a missing engine has to be skipped here before the
		// script is read.
		if (engine && c.loads) {
			EXPECT_EQ(Bytes({ 3 }), load(engine, Saga::kFileTypeScripts, 0)) << c.what;
		}
		_driver.endEngine();
	}
}

// The second game's voice files are told apart by their serials, in the
// order the release lists them; a release without "voices4.res" has six.
TEST_F(SagaResourceTest, TheSecondGamesVoiceFilesTakeSerialsInListOrder) {
	const struct Case {
		int row, voiceFiles;
	} cases[] = { { 22, 7 }, { 23, 6 }, { 26, 6 } };
	for (const Case &c : cases) {
		GameSpec game;
		game.row = c.row;
		game.module = idleModuleSpec();
		std::vector<GameFile> files = gameFiles(game);
		const Common::DetectionFileEntry *entries = Saga::description(c.row).desc.files;
		int voices = 0;
		// Relies on gameFiles returning the files in the order of the description's list, as entry
		// i decides what file i holds. Voice files get 10, 11, 12 and so on, so the byte read back
		// minus 10 is the serial.
		for (size_t i = 0; i < files.size(); ++i)
			if (entries[i].fileType == Saga::kFileTypeVoices)
				files[i].bytes = resourceFileBytes({ { (byte)(10 + voices++) } }, false);
		ASSERT_EQ(c.voiceFiles, voices) << "row " << c.row;
		writeRelease(c.row, files);
		Saga::SagaEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		for (int serial = 0; serial < c.voiceFiles; ++serial)
			EXPECT_EQ(Bytes({ (byte)(10 + serial) }), load(engine, Saga::kFileTypeVoices, 0, serial)) << "row " << c.row << " serial " << serial;
		// One past the last serial: the number of contexts must match the list exactly.
		EXPECT_EQ(nullptr, engine->_resource->findContext(Saga::kFileTypeVoices, c.voiceFiles)) << "row " << c.row;
		_driver.endEngine();
	}
}

// Music whose resource fork holds no "Midi" type keeps the data fork's
// table, its offsets counted from the data fork's start.
TEST_F(SagaResourceTest, MacintoshMusicWithoutMidiResourcesReadsItsDataFork) {
	const std::vector<MacResource> kVersion = { { "vers", 1, { 1 } } };
	const std::vector<GameFile> files = {
		{ "ruz resources.bin", macBinaryBytes(resourceFileBytes(gameResources(3, { { 1 } }), true), kVersion) },
		{ "ruz scripts.bin", macBinaryBytes(resourceFileBytes({ { 3 } }, true), kVersion) },
		{ "ruz sounds.bin", macBinaryBytes(resourceFileBytes({ { 4 } }, true), kVersion) },
		{ "ruz music.bin", macBinaryBytes(resourceFileBytes({ { 7, 7 }, { 8 } }, true), { { "snd ", 1, { 9 } } }) },
		{ "ruz voices.bin", macBinaryBytes(resourceFileBytes({ { 5 } }, true), kVersion) },
	};
	writeRelease(3, files);
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	// Offset 0 in the table means byte 128 of the file, right after the MacBinary header. Counted
	// from the file's start it would read header bytes instead of 7, 7.
	EXPECT_EQ(Bytes({ 7, 7 }), load(engine, Saga::kFileTypeMidiMusic, 0));
	EXPECT_EQ(Bytes({ 8 }), load(engine, Saga::kFileTypeMidiMusic, 1));
}

TEST_F(SagaResourceTest, APatchFileReplacesItsResource) {
	const std::vector<GameFile> files = {
		{ "ited.rsc", resourceFileBytes(gameResources(1, { {}, { 1 } }), true) },
		{ "scriptsd.rsc", resourceFileBytes({ { 2 } }, true) },
		{ "soundsd.rsc", resourceFileBytes({ { 3 } }, true) },
		{ "voicesd.rsc", resourceFileBytes({ {}, {}, {}, {}, { 4 }, { 6 } }, true) },
		{ "musicd.rsc", resourceFileBytes({ { 5 } }, true) },
	};
	writeRelease(1, files);
	// Replaces voice 4; the four empty resources before it only bring the numbering that far. The
	// patch is longer than the one byte it replaces, so the size has to come from the patch file.
	// Voice 5 and resource 1 check that nothing else is touched.
	_game.writeFile("p2_a.iaf", Bytes({ 8, 8, 8, 8 }));
	Saga::SagaEngine *engine = start();
	ASSERT_NE(nullptr, engine) << _driver.lastError();
	EXPECT_EQ(Bytes({ 8, 8, 8, 8 }), load(engine, Saga::kFileTypeVoices, 4));
	EXPECT_EQ(Bytes({ 6 }), load(engine, Saga::kFileTypeVoices, 5));
	EXPECT_EQ(Bytes({ 1 }), load(engine, Saga::kFileTypeResources, 1));
}

// The second game's "patch.re_" carries its own table: its last resource
// lists pairs (resource of the game file, resource of the patch file).
TEST_F(SagaResourceTest, APatchContextsTableReplacesResourcesOfItsSubject) {
	int row = -1;
	// Takes the first row that lists a patch file for resources, so the test does not depend on a
	// fixed row number. Each file list ends with an entry without a name.
	for (int r = 0; r < Saga::descriptionCount() && row < 0; ++r) {
		const Saga::SagaGameDescription &d = Saga::description(r);
		for (const Common::DetectionFileEntry *f = d.desc.files; f->fileName; ++f)
			if (f->fileType == (Saga::kFileTypePatch | Saga::kFileTypeResources))
				row = r;
	}
	ASSERT_GE(row, 0);
	// Appends the value low byte first: 100000 is 0x186A0 and becomes A0 86 01 00.
	auto le32 = [](Bytes &b, uint32 v) {
		for (int i = 0; i < 4; ++i)
			b.push_back((byte)(v >> (8 * i)));
	};
	struct Case {
		uint32 subject, patch;
		const char *death;
	};
	// The patch file holds resource 0, the replacement, and resource 1, the table with its single
	// pair. The second case names a subject the game file lacks, the third a patch resource that
	// does not exist; either must end the process with the number in its message.
	const Case cases[] = {
		{ (uint32)kFirstFreeResource, 0, nullptr },
		{ 100000, 0, "wrong resourceId 100000" },
		{ (uint32)kFirstFreeResource, 7, "wrong resourceId 7" },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.subject);
		_rig.startOver();
		GameSpec game;
		game.row = row;
		game.module = idleModuleSpec();
		std::vector<GameFile> files = gameFiles(game);
		Bytes table;
		le32(table, c.subject);
		le32(table, c.patch);
		// The patch is swapped in before writeRelease, so that the release is recognised with
		// these contents.
		for (GameFile &f : files)
			if (f.name == "patch.re_")
				f.bytes = resourceFileBytes({ { 9, 9, 9 }, table }, false);
		writeRelease(row, files);
		// The engine starts only in the death test's child process, so this round has none to read
		// from.
		if (c.death) {
			EXPECT_DEATH(start(), c.death);
			continue;
		}
		Saga::SagaEngine *engine = start();
		ASSERT_NE(nullptr, engine) << _driver.lastError();
		EXPECT_EQ(Bytes({ 9, 9, 9 }), load(engine, Saga::kFileTypeResources, kFirstFreeResource));
	}
}

} // End of anonymous namespace
