// Directories, volumes and the version 3 packed forms, on fixture files.

#include <gtest/gtest.h>

#include "engines/agi/agi.h"
#include "engines/agi/loader.h"
#include "test/engines/agi/agi_rig.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

using namespace AgiFixture;

namespace {

// Opens with "wb", so a file the fixture wrote under the same path is replaced whole. An empty
// vector leaves a file of length zero, and its data pointer, which may be null, never reaches
// fwrite. ASSERT_TRUE returns from this helper only; a failed open marks the test failed, but the
// caller runs on.
void writeBytes(const std::string &path, const Bytes &bytes) {
	FILE *f = fopen(path.c_str(), "wb");
	ASSERT_TRUE(f);
	if (!bytes.empty())
		fwrite(bytes.data(), 1, bytes.size(), f);
	fclose(f);
}

// Logic 0 holds a single return (0x00), enough for a game to be set up while a test puts its own
// resources or directories beside it.
GameSpec minimalGame(int version = 2) {
	GameSpec game;
	game.version = version;
	game.logics[0].code = { 0x00 };
	return game;
}

// googletest allows one stdout capture at a time, so call this before starting another. The engine
// may come back null, which the callers check before they use it.
Agi::AgiEngine *createQuietly(GameRig &rig) {
	testing::internal::CaptureStdout();
	Agi::AgiEngine *vm = rig.create();
	testing::internal::GetCapturedStdout();
	return vm;
}

// Loads resource 0 of the type from offset of a volume 1 of our own
// bytes (or of the entry's volume, which may be missing): the result, and
// the warnings it gave.
int loadFromOwnVolume(int version, int type, uint32 offset, const Bytes &volume, std::string *warnings,
                      int entryVolume = 1) {
	// The real directories are loaded first and one entry is then pointed at the crafted bytes;
	// loading them afterwards would overwrite that entry. A result of -1 means the setup failed,
	// not the load under test, and when no engine could be made *warnings is left as it was.
	GameRig rig;
	GameSpec game = minimalGame(version);
	game.pictures[0] = { 0xFF };
	rig.write(game, version == 3 ? 0x3149 : 0x2917);
	Agi::AgiEngine *vm = createQuietly(rig);
	if (!vm)
		return -1;
	testing::internal::CaptureStdout();
	const int directories = vm->loader()->loadDirectories();
	// Any type other than picture or view falls through to logic, so a sound would patch the wrong
	// directory here.
	Agi::ResourceDirEntry &entry = type == Agi::kResourcePicture ? vm->_game.dirPic[0]
	                               : type == Agi::kResourceView  ? vm->_game.dirView[0]
	                                                             : vm->_game.dirLogic[0];
	entry.volume = (uint8)entryVolume;
	entry.offset = offset;
	entry.flags = 0;
	// A resource that is already loaded is answered without reading its volume, so it is dropped
	// first to force a read of the new file.
	vm->loader()->unloadResource(type, 0);
	// The file is always volume 1. An entryVolume of 2 therefore points at a file this helper does
	// not write.
	writeBytes(rig.path() + (version == 3 ? "/tstvol.1" : "/vol.1"), volume);
	testing::internal::CaptureStderr();
	const int result = directories == Agi::errOK ? vm->loadGameResource(type, 0) : -1;
	*warnings = testing::internal::GetCapturedStderr();
	testing::internal::GetCapturedStdout();
	return result;
}

TEST(AgiDirectoryTest, EntriesComeThreeBytesEachAndTheRestStayEmpty) {
	struct Case {
		size_t bytes;
		int filled;
	};
	// 300 bytes make 100 entries and 768 exactly 256. 900 bytes would make 300, but the table
	// stops at 256, and 2 bytes are less than one entry.
	const Case cases[] = { { 300, 100 }, { 768, 256 }, { 900, 256 }, { 2, 0 } };
	for (const Case &c : cases) {
		SCOPED_TRACE(c.bytes);
		GameRig rig;
		rig.write(minimalGame());
		Bytes dir(c.bytes);
		// Writing the bound as i + 2 < c.bytes avoids a subtraction that would wrap for small
		// sizes and skips an incomplete last entry. Entry 99 starts at i = 297 (0x129), so its
		// bytes 12 01 29 read back as volume 1, offset 0x20129.
		for (size_t i = 0; i + 2 < c.bytes; i += 3) {
			dir[i] = 0x12;  // volume 1, offset 0x2xxxx
			dir[i + 1] = (byte)(i >> 8);
			dir[i + 2] = (byte)i;
		}
		writeBytes(rig.path() + "/picdir", dir);
		Agi::AgiEngine *vm = createQuietly(rig);
		ASSERT_TRUE(vm);
		testing::internal::CaptureStdout();
		ASSERT_EQ(Agi::errOK, vm->loader()->loadDirectories());
		testing::internal::GetCapturedStdout();
		for (int i = 0; i < 256; i++) {
			const Agi::ResourceDirEntry &e = vm->_game.dirPic[i];
			if (i < c.filled) {
				EXPECT_EQ(1, e.volume);
				EXPECT_EQ((uint32)(0x20000 | (i * 3)), e.offset);
			} else {
				// Entries the file does not reach must hold the empty markers, not zeros, since
				// volume 0 at offset 0 is a valid place.
				EXPECT_EQ(Agi::kNoVolume, e.volume);
				EXPECT_EQ((uint32)Agi::kNoOffset, e.offset);
			}
		}
	}
}

TEST(AgiDirectoryTest, MissingFilesAndEmptyEntriesGiveTheirCodes) {
	GameRig rig;
	GameSpec game = minimalGame();
	game.views[3] = ViewSpec();
	rig.write(game);
	// View 2 is FF FF FF: volume 15, no resource.
	Bytes viewdir(12, 0xFF);
	// Twelve bytes are four entries, so this also wipes out the entry of view 3 that the fixture
	// wrote.
	writeBytes(rig.path() + "/viewdir", viewdir);
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	testing::internal::CaptureStdout();
	ASSERT_EQ(Agi::errOK, vm->loader()->loadDirectories());
	EXPECT_EQ(15, vm->_game.dirView[2].volume);
	EXPECT_EQ(Agi::errBadResource, vm->loadGameResource(Agi::kResourceView, 2));
	// An index past the 256 entries and an unknown type number get the same code as an empty
	// entry.
	EXPECT_EQ(Agi::errBadResource, vm->loadGameResource(Agi::kResourceView, 300));
	EXPECT_EQ(Agi::errBadResource, vm->loadGameResource(7, 1));
	// A logic the directory does not list fails, and still restarts.
	vm->_game.logics[9].currentIP = 7;
	EXPECT_EQ(Agi::errBadResource, vm->loadGameResource(Agi::kResourceLogic, 9));
	EXPECT_EQ(2, vm->_game.logics[9].currentIP);
	// Done last, because the checks above need a complete set of directories. The same missing
	// file gives one code from loading and another from detection.
	unlink((rig.path() + "/snddir").c_str());
	EXPECT_EQ(Agi::errBadFileOpen, vm->loader()->loadDirectories());
	EXPECT_EQ(Agi::errInvalidAGIFile, vm->loader()->detectGame());
	testing::internal::GetCapturedStdout();
}

TEST(AgiVolumeTest, BadSignaturesAndShortVolumesLoseOnlyTheirResource) {
	struct Case {
		const char *name;
		int version;
		Bytes volume;
		int result;
	};
	// A version 2 header is five bytes: 12 34, a volume byte and the length, low byte first.
	// Version 3 has seven, with the unpacked length before the packed one. A bad signature or an
	// incomplete header loses the resource, while a length of 0xFFFF with two bytes behind it
	// still loads.
	const Case cases[] = {
		{ "v2 signature", 2, { 0x12, 0x35, 0, 4, 0, 1, 2, 3, 4 }, Agi::errBadResource },
		{ "v2 short header", 2, { 0x12, 0x34 }, Agi::errBadResource },
		{ "v2 length past the end", 2, { 0x12, 0x34, 0, 0xFF, 0xFF, 0xF0, 0x01 }, Agi::errOK },
		{ "v3 signature", 3, { 0x12, 0x00, 0, 4, 0, 4, 0, 1, 2, 3, 4 }, Agi::errBadResource },
		{ "v3 packed length past the end", 3, { 0x12, 0x34, 0, 0x00, 0x10, 0xFF, 0xFF, 1, 2 }, Agi::errOK },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string warnings;
		EXPECT_EQ(c.result, loadFromOwnVolume(c.version, Agi::kResourcePicture, 0, c.volume, &warnings));
	}
}

// In the volume byte 0x81 the high bit is the packing bit and the rest is volume 1. The packed
// length is 8, which is just what follows the header.
TEST(AgiVolumeTest, ThePackingBitOnAViewOrALogicKeepsItToTheBytesStored) {
	// The picture packing bit keeps the stored bytes as they are; on
	// another type the header's unpacked length (0x4000 here) would claim
	// bytes the buffer does not hold, and the view's loop at 0x3000 would
	// be read from outside it.
	const Bytes volume = { 0x12, 0x34, 0x81, 0x00, 0x40, 0x08, 0x00, 0, 0, 1, 0, 0, 0x00, 0x30, 0 };
	std::string warnings;
	EXPECT_EQ(Agi::errOK, loadFromOwnVolume(3, Agi::kResourceView, 0, volume, &warnings));
	EXPECT_NE(std::string::npos, warnings.find("loop 0 lies outside the resource")) << warnings;
	// Only the setup failure is ruled out: the point is that the load returns, whichever code it
	// gives.
	EXPECT_NE(-1, loadFromOwnVolume(3, Agi::kResourceLogic, 0, volume, &warnings));
}

TEST(AgiVolumeTest, ABrokenCompressedResourceIsKeptAsFarAsItExpanded) {
	// 32 bytes compressed into 6 whose code table loops back on itself.
	const Bytes volume = { 0x12, 0x34, 0x00, 0x20, 0x00, 0x06, 0x00, 0x41, 0x06, 0x0A, 0x1C, 0x22, 0x10 };
	// The unpacked length 0x20 differs from the stored length 6, which sends the bytes through the
	// LZW expander. Its error becomes a warning that names the file and offset, and the load still
	// succeeds.
	std::string warnings;
	EXPECT_EQ(Agi::errOK, loadFromOwnVolume(3, Agi::kResourcePicture, 0, volume, &warnings));
	EXPECT_NE(std::string::npos, warnings.find("lzw: error in code expansion. (tstvol.1 at offset 0)")) << warnings;
}

TEST(AgiVolumeTest, AResourcePastTheEndOfItsVolumeIsNamedWithItsFile) {
	struct Case {
		const char *name;
		int version;
		int type;
		uint32 offset;
		Bytes volume;
		int result;
		const char *warning;
		// Rows that leave this out use the volume the helper writes; the last row sets 2 to name a
		// missing one.
		int entryVolume = 1;
	};
	// Both headers promise 0x10 bytes and one follows, hence "1 of its 16" in the warnings. The
	// version 2 file is six bytes long, so a header at offset 3 finds three of its five bytes.
	const Bytes v2Cut = { 0x12, 0x34, 0, 0x10, 0x00, 0xFF };
	const Bytes v3Cut = { 0x12, 0x34, 0, 0x10, 0x00, 0x10, 0x00, 0xFF };
	const Case cases[] = {
		{ "v2 header past the end", 2, Agi::kResourcePicture, 0x20, v2Cut, Agi::errBadResource,
		  "vol.1: picture 0 at 0x20 runs past the end of the file" },
		{ "v2 header cut", 2, Agi::kResourceView, 3, v2Cut, Agi::errBadResource,
		  "vol.1: view 0 at 0x3 runs past the end of the file" },
		{ "v2 bytes cut", 2, Agi::kResourcePicture, 0, v2Cut, Agi::errOK,
		  "vol.1: picture 0 at 0x0 runs past the end of the file: 1 of its 16 bytes are there" },
		{ "v2 logic bytes cut", 2, Agi::kResourceLogic, 0, v2Cut, Agi::errOK,
		  "vol.1: logic 0 at 0x0 runs past the end of the file: 1 of its 16 bytes are there" },
		{ "v3 header past the end", 3, Agi::kResourcePicture, 0x40, v3Cut, Agi::errBadResource,
		  "tstvol.1: picture 0 at 0x40 runs past the end of the file" },
		{ "v3 bytes cut", 3, Agi::kResourcePicture, 0, v3Cut, Agi::errOK,
		  "tstvol.1: picture 0 at 0x0 runs past the end of the file: 1 of its 16 bytes are there" },
		{ "v3 volume missing", 3, Agi::kResourcePicture, 0, v3Cut, Agi::errBadResource,
		  "AGI resource at offset 0: its volume file tstvol.2 is missing", 2 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string warnings;
		EXPECT_EQ(c.result, loadFromOwnVolume(c.version, c.type, c.offset, c.volume, &warnings, c.entryVolume));
		EXPECT_NE(std::string::npos, warnings.find(c.warning)) << warnings;
	}
}

// A missing volume is remembered in the directory entry of the picture asked for, not for the
// volume as a whole. Both pictures share one place, so the second shows whether the first failure
// spread.
TEST(AgiVolumeTest, AVolumeFoundMissingLosesOnlyTheResourcesLookedFor) {
	GameRig rig;
	rig.write(minimalGame());
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	// Needed after each loadDirectories, which refills the entries from the files.
	const auto pointIntoVolumeOne = [&] {
		for (int i = 0; i < 2; i++) {
			vm->_game.dirPic[i].volume = 1;
			vm->_game.dirPic[i].offset = 0;
		}
	};
	testing::internal::CaptureStdout();
	ASSERT_EQ(Agi::errOK, vm->loader()->loadDirectories());
	pointIntoVolumeOne();
	testing::internal::CaptureStderr();
	EXPECT_EQ(Agi::errBadResource, vm->loadGameResource(Agi::kResourcePicture, 0));
	// The picture looked for has no place from now on; the volume appears,
	// and the other picture in it is found.
	EXPECT_EQ((uint32)Agi::kNoOffset, vm->_game.dirPic[0].offset);
	writeBytes(rig.path() + "/vol.1", { 0x12, 0x34, 1, 1, 0, 0xFF });
	EXPECT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourcePicture, 1));
	// The file exists by now, but the entry of picture 0 has lost its offset, so it still fails.
	EXPECT_EQ(Agi::errBadResource, vm->loadGameResource(Agi::kResourcePicture, 0));
	const std::string warnings = testing::internal::GetCapturedStderr();
	EXPECT_NE(std::string::npos, warnings.find("offset 0: its volume file vol.1 is missing")) << warnings;
	// Fresh directories and a new place make picture 0 loadable, so the earlier failure does not
	// outlast its entry.
	ASSERT_EQ(Agi::errOK, vm->loader()->loadDirectories());
	pointIntoVolumeOne();
	EXPECT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourcePicture, 0));
	testing::internal::GetCapturedStdout();
}

TEST(AgiVolumeTest, LoadedResourcesAreNotReadAgainAndLogicsRestart) {
	GameRig rig;
	GameSpec game = minimalGame();
	game.logics[5].code = { 0x01, 10, 0x00 };
	game.pictures[2] = { 0xF0, 1, 0xFF };
	rig.write(game);
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	testing::internal::CaptureStdout();
	ASSERT_EQ(Agi::errOK, vm->initGameState());
	testing::internal::GetCapturedStdout();
	ASSERT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourcePicture, 2));
	// Kept to show below that the second load hands back the same buffer, not a new copy.
	const uint8 *data = vm->_game.pictures[2].data;
	// Even with the volume gone, a loaded resource answers at once.
	unlink((rig.path() + "/vol.0").c_str());
	EXPECT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourcePicture, 2));
	EXPECT_EQ(data, vm->_game.pictures[2].data);
	// Position 2 is the start of a logic's code. Loading a logic again must move it back there
	// even though nothing is read.
	vm->_game.logics[0].currentIP = 1;
	EXPECT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourceLogic, 0));
	EXPECT_EQ(2, vm->_game.logics[0].currentIP);
}

TEST(AgiVolumeTest, VersionThreeNamesItsFilesAfterTheVolumeFile) {
	GameRig rig;
	GameSpec game = minimalGame(3);
	game.name = "kq4";
	rig.write(game, 0x3086);
	// The directory is listed with the volume file in capitals.
	rename((rig.path() + "/kq4vol.0").c_str(), (rig.path() + "/KQ4VOL.0").c_str());
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	// The name comes out in lower case although the volume file is now in capitals.
	EXPECT_STREQ("kq4", vm->_game.name);
	EXPECT_EQ(3, vm->loaderVersion());
	EXPECT_EQ(0x3086, vm->emulatedVersion());
	// The static_cast is unchecked and relies on the version 3 loader expected above.
	EXPECT_STREQ("kq4dir", static_cast<Agi::AgiLoader_v3 *>(vm->loader())->directoryFileName().c_str());
	// hold.key and hide.mouse take an argument in 3.086.
	EXPECT_EQ(1, vm->commandArgCount(173));
	EXPECT_EQ(1, vm->commandArgCount(176));
}

TEST(AgiVolumeTest, VersionThreeResourcesComeBackAsTheyWereStored) {
	GameRig rig;
	GameSpec game = minimalGame(3);
	game.logics[1].code = { 0x00 };
	game.logics[1].messages = { "Plain words" };
	// The arguments after 0xF0 and 0xF2 are below 16, so each fits the half byte the packed form
	// gives it.
	const Bytes picture = { 0xF0, 0x0A, 0xF1, 0xF2, 0x03, 0xF6, 1, 2, 3, 4, 0xFF };
	game.pictures[2] = picture;
	game.views[3] = ViewSpec();
	game.views[3].loops = { { { solidCel(2, 2, 1) } } };
	rig.write(game, 0x3149);
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	testing::internal::CaptureStdout();
	ASSERT_EQ(Agi::errOK, vm->initGameState());
	testing::internal::GetCapturedStdout();
	// The LZW logic is expanded and its plain messages are not descrambled.
	ASSERT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourceLogic, 1));
	EXPECT_TRUE(vm->_game.dirLogic[1].flags & Agi::kResCompressed);
	// ASSERT rather than EXPECT, so that texts[0] is not read when no message was loaded.
	ASSERT_EQ(1, vm->_game.logics[1].numTexts);
	EXPECT_STREQ("Plain words", vm->_game.logics[1].texts[0]);
	// The nibble-packed picture unpacks to its stream.
	ASSERT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourcePicture, 2));
	const Agi::AgiPicture &p = vm->_game.pictures[2];
	// The lengths must agree before the bytes are compared, since the next line reads p.length
	// bytes from p.data.
	ASSERT_EQ(picture.size(), p.length);
	EXPECT_EQ(picture, Bytes(p.data, p.data + p.length));
	// Equal lengths without the packing bit: the bytes as stored.
	ASSERT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourceView, 3));
	EXPECT_FALSE(vm->_game.dirView[3].flags & Agi::kResCompressed);
	EXPECT_EQ(1, vm->_game.views[3].numLoops);
	EXPECT_EQ(2, vm->_game.views[3].loops[0].cels[0].width);
}

TEST(AgiVolumeTest, TheMacintoshGoldRushReadsItsOwnDirectoryFile) {
	GameRig rig;
	GameSpec game = minimalGame(3);
	game.name = "";  // its volume files are plain vol.0, vol.1, ...
	game.pictures[1] = { 0xF0, 1, 0xFF };
	// The feature flag, not the files present, selects grdir: the plain dir file stays beside the
	// copy made below.
	rig.write(game, 0x3149, Agi::kFeatureMacGoldRush);
	std::vector<byte> dir;
	{
		FILE *f = fopen((rig.path() + "/dir").c_str(), "rb");
		ASSERT_TRUE(f);
		// c is an int so that a 0xFF byte, common in directories, is not taken for EOF.
		for (int c; (c = fgetc(f)) != EOF;)
			dir.push_back((byte)c);
		fclose(f);
	}
	rig.tempWrite("grdir", dir);
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	testing::internal::CaptureStdout();
	ASSERT_EQ(Agi::errOK, vm->initGameState());
	testing::internal::GetCapturedStdout();
	EXPECT_STREQ("grdir", static_cast<Agi::AgiLoader_v3 *>(vm->loader())->directoryFileName().c_str());
	EXPECT_STREQ("", vm->_game.name);
	EXPECT_EQ(Agi::errOK, vm->loadGameResource(Agi::kResourcePicture, 1));
	EXPECT_EQ(3u, vm->_game.pictures[1].length);
}

TEST(AgiVolumeTest, VersionSetupAdjustsTheArgumentCounts) {
	struct Case {
		uint16 version;
		uint32 features;
		int emulated;
		int quitArgs;
		int printAtArgs;
	};
	// Command 134 is quit, and 151 and 152 are the print.at pair. At 0x2089 quit takes no argument
	// and print.at three; from 0x2272 on they take one and four. A version of 0 falls back to
	// 0x2917.
	const Case cases[] = {
		{ 0x2089, 0, 0x2089, 0, 3 },
		{ 0x2272, 0, 0x2272, 1, 4 },
		{ 0x2917, 0, 0x2917, 1, 4 },
		{ 0x2440, Agi::kFeatureAgds, 0x2440, 1, 4 },
		{ 0, 0, 0x2917, 1, 4 },
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.version);
		GameRig rig;
		rig.write(minimalGame(), c.version, c.features);
		Agi::AgiEngine *vm = createQuietly(rig);
		ASSERT_TRUE(vm);
		EXPECT_EQ(c.emulated, vm->emulatedVersion());
		EXPECT_EQ(c.quitArgs, vm->commandArgCount(134));
		EXPECT_EQ(c.printAtArgs, vm->commandArgCount(151));
		EXPECT_EQ(c.printAtArgs, vm->commandArgCount(152));
	}
}

TEST(AgiVolumeTest, VersionThreeSoundDirectoryIsCutTo256Entries) {
	GameRig rig;
	rig.write(minimalGame(3), 0x3149);
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	// Logic directory of one entry at 8, pictures and views empty, then a
	// sound directory of 900 bytes: 300 entries, of which 256 are read.
	Bytes dir = { 8, 0, 11, 0, 11, 0, 11, 0, 0x00, 0x00, 0x00 };
	// The header's four offsets fill bytes 0 to 7 and the logic entry bytes 8 to 10, so the sounds
	// start at 11 and run to the end of the file. Each offset equals its index, which shows up any
	// shifted entry.
	for (int i = 0; i < 300; i++) {
		dir.push_back(0x10);  // volume 1
		dir.push_back((byte)(i >> 8));
		dir.push_back((byte)i);
	}
	// Replaces the fixture's directory only after the engine exists, so detection saw a regular
	// game.
	writeBytes(rig.path() + "/tstdir", dir);
	testing::internal::CaptureStdout();
	EXPECT_EQ(Agi::errOK, vm->loader()->loadDirectories());
	testing::internal::GetCapturedStdout();
	EXPECT_EQ(0u, vm->_game.dirLogic[0].offset);
	EXPECT_EQ((uint32)Agi::kNoOffset, vm->_game.dirLogic[1].offset);
	EXPECT_EQ((uint32)Agi::kNoOffset, vm->_game.dirPic[0].offset);
	for (int i = 0; i < 256; i++) {
		EXPECT_EQ(1, vm->_game.dirSound[i].volume);
		EXPECT_EQ((uint32)i, vm->_game.dirSound[i].offset);
	}
}

TEST(AgiVolumeTest, VersionThreeDirectoryOffsetsOutsideTheFileGiveEmptyDirectories) {
	GameRig rig;
	GameSpec game = minimalGame(3);
	game.views[1] = ViewSpec();
	rig.write(game, 0x3149);
	Agi::AgiEngine *vm = createQuietly(rig);
	ASSERT_TRUE(vm);
	// Logic directory at 8, picture directory far past the end.
	writeBytes(rig.path() + "/tstdir", { 8, 0, 0xFF, 0x7F, 11, 0, 11, 0, 0x00, 0x00, 0x00 });
	testing::internal::CaptureStdout();
	// Bad offsets cost the entries, not the load, which still reports success.
	EXPECT_EQ(Agi::errOK, vm->loader()->loadDirectories());
	testing::internal::GetCapturedStdout();
	// The logic directory would end where the picture directory starts,
	// outside the file: both are empty, and so are the others.
	for (int i = 0; i < 256; i++) {
		EXPECT_EQ((uint32)Agi::kNoOffset, vm->_game.dirLogic[i].offset);
		EXPECT_EQ((uint32)Agi::kNoOffset, vm->_game.dirPic[i].offset);
		EXPECT_EQ((uint32)Agi::kNoOffset, vm->_game.dirView[i].offset);
	}
}

} // namespace
