// Saved games of versions 6 to 8 load back: the arrays and names of a
// "tentacle" game, the subtitle queue of a "dig" game, a "comi" game in its
// room; the blast queues last one frame and are not in the file.

#include <gtest/gtest.h>

#include "backends/saves/default/default-saves.h"
#include "common/config-manager.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/program_game.h"
#include "test/engines/klerm/save_writer.h"
#include "test/engines/klerm/stack_game.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <memory>
#include <string.h>

#include <string>

namespace {

using KlermTest::StackAssembler;

const int kArray = 300;

TEST(KlermSavesV6, ArraysAndNamesLoadBack) {
	StackAssembler s;
	s.dimArray(KlermTest::kDimInt, kArray, 9).arrayWrite(kArray, 4, -1234).arrayWrite(kArray, 9, 77);
	s.dim2dimArray(KlermTest::kDimInt, kArray + 1, 2, 3).arrayWriteIndexed(kArray + 1, 2, 3, 55);
	s.assignString(kArray + 2, 0, "saved text");
	s.call(KlermTest::kOpActorOps, {2}, 197).call(KlermTest::kOpActorOps, {}, 88).text("Laverne");
	s.stopObjectCode();
	SavingGame g;
	g.boot(s);
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_TRUE(g.e->saveState(1, false));

	// The game goes on and changes them all.
	g.e->writeArray(kArray, 0, 4, 1);
	g.e->nukeArray(kArray + 1);
	g.e->defineArray(kArray + 2, Klerm::KlermEngine_v6::kStringArray, 0, 3);
	g.e->_res->nukeResource(Klerm::rtActorName, 2);
	ASSERT_TRUE(g.e->loadState(1, false));

	EXPECT_EQ(-1234, g.e->readArray(kArray, 0, 4));
	EXPECT_EQ(77, g.e->readArray(kArray, 0, 9));
	EXPECT_EQ(55, g.e->readArray(kArray + 1, 2, 3));
	EXPECT_EQ(std::string("saved text"), std::string((const char *)g.e->getStringAddressVar(kArray + 2)));
	const byte *name = g.e->getResourceAddress(Klerm::rtActorName, 2);
	ASSERT_TRUE(name);
	EXPECT_EQ(std::string("Laverne"), std::string((const char *)name));
}

TEST(KlermSavesV6, TheSubtitleQueueLoadsBackAndTheBlastQueuesDoNot) {
	SavingGame g("dig", 7);
	g.boot(StackAssembler().stopObjectCode());
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::KlermEngine_v7 *e = static_cast<Klerm::KlermEngine_v7 *>(g.e);
	e->addSubtitleToQueue((const byte *)"First line", Common::Point(20, 30), 14, 1);
	e->addSubtitleToQueue((const byte *)"Second", Common::Point(40, 50), 15, 2);
	e->_verbLineSpacing = 9;
	e->enqueueBlastText((const byte *)"gone", 10, 10, 1, 1, false);
	ASSERT_TRUE(e->saveState(1, false));
	e->clearSubtitleQueue();
	e->_verbLineSpacing = 0;
	e->clearBlastTexts();
	ASSERT_TRUE(e->loadState(1, false));
	ASSERT_EQ(2, e->_subtitleQueuePos);
	EXPECT_EQ(std::string("First line"), std::string((const char *)e->_subtitleQueue[0].text));
	EXPECT_EQ(30, e->_subtitleQueue[0].ypos);
	EXPECT_EQ(15, e->_subtitleQueue[1].color);
	EXPECT_EQ(2, e->_subtitleQueue[1].charset);
	EXPECT_EQ(40, e->_subtitleQueue[1].xpos);
	EXPECT_EQ(9, e->_verbLineSpacing);
	EXPECT_EQ(0, e->_blastTextQueuePos) << "the blast text of the saved frame stays gone";
}

} // End of anonymous namespace

namespace {

// The screen's transition state comes back with the save; the voice mode
// the scripts read after a load is the subtitle setting.
TEST(KlermSavesV6, TheTransitionStateAndTheVoiceModeAfterALoad) {
	struct Case {
		bool fadedIn;
		bool subtitles;
	};
	const Case cases[] = {{false, true}, {true, false}};
	for (const Case &c : cases) {
		SavingGame g;
		g.boot(StackAssembler().stopObjectCode());
		ASSERT_TRUE(g.e) << g.t.lastError();
		g.e->_screenFadedIn = c.fadedIn;
		ASSERT_TRUE(g.e->saveState(1, false));
		g.e->_screenFadedIn = !c.fadedIn;
		g.e->VAR(g.e->VAR_VOICE_MODE) = 2;
		Common::ConfigManager::instance().set("subtitles", c.subtitles);
		ASSERT_TRUE(g.e->loadState(1, false));
		EXPECT_EQ(c.fadedIn, g.e->_screenFadedIn) << c.fadedIn;
		EXPECT_EQ(c.subtitles ? 1 : 0, g.e->VAR(g.e->VAR_VOICE_MODE)) << c.subtitles;
	}
}

// From version 7 the shadow palette holds eight tables: a save keeps them
// all.
TEST(KlermSavesV6, TheWholeShadowPaletteIsSaved) {
	SavingGame g("dig", 7);
	g.boot(StackAssembler().stopObjectCode());
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_EQ(2048u, g.e->_shadowPaletteSize);
	for (uint32 i = 0; i < g.e->_shadowPaletteSize; i++)
		g.e->_shadowPalette[i] = (byte)(i * 3 + i / 256);
	ASSERT_TRUE(g.e->saveState(1, false));
	memset(g.e->_shadowPalette, 0, g.e->_shadowPaletteSize);
	ASSERT_TRUE(g.e->loadState(1, false));
	int wrong = 0;
	for (uint32 i = 0; i < g.e->_shadowPaletteSize; i++)
		wrong += g.e->_shadowPalette[i] != (byte)(i * 3 + i / 256);
	EXPECT_EQ(0, wrong);
}

// The shadow palette is kept at its whole size in every save version, so a
// file of an older version holds all eight tables as well.
TEST(KlermSavesV6, AnOlderSaveHoldsTheWholeShadowPaletteAndLoads) {
	SavingGame g("dig", 7);
	g.boot(StackAssembler().stopObjectCode());
	ASSERT_TRUE(g.e) << g.t.lastError();
	ASSERT_EQ(2048u, g.e->_shadowPaletteSize);
	for (uint32 i = 0; i < g.e->_shadowPaletteSize; i++)
		g.e->_shadowPalette[i] = (byte)(i * 3 + i / 256 + 1);
	Klerm::MemoryWriteStream older;
	{
		Klerm::Serializer s(nullptr, &older, 70);
		g.e->saveOrLoad(&s);
	}
	memset(g.e->_shadowPalette, 0, g.e->_shadowPaletteSize);
	KlermTest::SaveFile save;
	save.version = 70;
	save.state.assign(older.data(), older.data() + older.size());
	g.saves.writeFile(g.e->makeSavegameName(8, false).c_str(), KlermTest::saveFileBytes(save));
	ASSERT_TRUE(g.e->loadState(8, false));
	int wrong = 0;
	for (uint32 i = 0; i < g.e->_shadowPaletteSize; i++)
		wrong += g.e->_shadowPalette[i] != (byte)(i * 3 + i / 256 + 1);
	EXPECT_EQ(0, wrong);
}

// The talk sound of the HE games comes from the speech file, not from the
// game's sounds: a save holds its data, and a load brings it back from
// there.
TEST(KlermSavesV6, TheHETalkSoundIsSavedWithItsData) {
	SavingGame g("freddi", 6);
	g.boot(StackAssembler().stopObjectCode());
	ASSERT_TRUE(g.e) << g.t.lastError();
	byte *talk = g.e->_res->createResource(Klerm::rtSound, 1, 16);
	for (int i = 0; i < 16; i++)
		talk[i] = (byte)(0xA0 + i);
	ASSERT_TRUE(g.e->saveState(1, false));
	g.e->_res->nukeResource(Klerm::rtSound, 1);
	ASSERT_TRUE(g.e->loadState(1, false));
	const byte *loaded = g.e->_res->address[Klerm::rtSound][1] ? g.e->getResourceAddress(Klerm::rtSound, 1) : nullptr;
	ASSERT_TRUE(loaded);
	ASSERT_EQ(16u, g.e->getResourceSize(Klerm::rtSound, 1));
	for (int i = 0; i < 16; i++)
		EXPECT_EQ(0xA0 + i, loaded[i]) << i;
}

// From save version 66 the HE talk sound is in the file with its data; a
// file of an older version holds only its number, and the load leaves it
// out (the game files do not have it).
TEST(KlermSavesV6, TheHETalkSoundIsReadWithItsDataFromVersion66) {
	struct Case {
		uint32 version;
		bool restored;
	} cases[] = {{65, false}, {66, true}, {Klerm::CURRENT_VER, true}};
	for (const Case &c : cases) {
		SavingGame g("freddi", 6);
		g.boot(StackAssembler().stopObjectCode());
		ASSERT_TRUE(g.e) << g.t.lastError();
		byte *talk = g.e->_res->createResource(Klerm::rtSound, 1, 8);
		for (int i = 0; i < 8; i++)
			talk[i] = (byte)(0x50 + i);
		Klerm::MemoryWriteStream state;
		{
			Klerm::Serializer s(nullptr, &state, c.version);
			g.e->saveOrLoad(&s);
		}
		g.e->_res->nukeResource(Klerm::rtSound, 1);
		KlermTest::SaveFile save;
		save.version = c.version;
		save.state.assign(state.data(), state.data() + state.size());
		g.saves.writeFile(g.e->makeSavegameName(8, false).c_str(), KlermTest::saveFileBytes(save));
		ASSERT_TRUE(g.e->loadState(8, false)) << c.version;
		const bool loaded = g.e->_res->address[Klerm::rtSound][1] != nullptr;
		ASSERT_EQ(c.restored, loaded) << c.version;
		if (loaded) {
			ASSERT_EQ(8u, g.e->getResourceSize(Klerm::rtSound, 1));
			EXPECT_EQ(0x57, g.e->getResourceAddress(Klerm::rtSound, 1)[7]) << c.version;
		}
	}
}

// Version 8 removes the frame's blast objects at every save-load step; the
// earlier versions leave them to the screen update.
TEST(KlermSavesV6, AVersion8SaveLoadStepRemovesTheBlastObjects) {
	for (int version : {7, 8}) {
		const Klerm::DetectorResult result =
		    KlermTarget::unstartedGame(version == 8 ? "comi" : "dig", version == 8 ? Klerm::GID_CMI : Klerm::GID_DIG, version, 0,
		                               Common::kPlatformWindows);
		TestSystem system;
		std::unique_ptr<Klerm::KlermEngine_v7> e(version == 8 ? new Klerm::KlermEngine_v8(&system, result)
		                                                      : new Klerm::KlermEngine_v7(&system, result));
		e->_blastObjectQueuePos = 1;
		// An empty rectangle: nothing to restore.
		e->_blastObjectQueue[0].rect = Common::Rect();
		e->_saveLoadRequest = 0;
		e->handleSaveLoadRequest();
		EXPECT_EQ(version == 8 ? 0 : 1, e->_blastObjectQueuePos) << version;
	}
}

} // End of anonymous namespace

namespace {

// A "comi" game in its room: the 32-bit arrays, the subtitle queue, the
// door's state, and the room's pictures and code found again after the
// load.
TEST(KlermSavesV8, AComiGameLoadsBackInItsRoom) {
	const int kIntArrayVar = 310;
	SavingGame g("comi", 8);
	KlermTest::writeComiProgramGame(g.t.dir);
	g.e = static_cast<Klerm::KlermEngine_v6 *>(g.t.start());
	ASSERT_TRUE(g.e) << g.t.lastError();
	Klerm::KlermEngine_v8 *e = static_cast<Klerm::KlermEngine_v8 *>(g.e);
	e->runBootscript();
	ASSERT_EQ(1, e->_currentRoom);
	e->defineArray(kIntArrayVar, Klerm::KlermEngine_v6::kIntArray, 0, 9);
	e->writeArray(kIntArrayVar, 0, 4, 70000);
	e->addSubtitleToQueue((const byte *)"Saved line", Common::Point(30, 400), 12, 0);
	const uint32 imageOffset = e->_roomImageOffset;
	ASSERT_NE(0u, imageOffset);
	ASSERT_TRUE(e->saveState(1, false));

	e->writeArray(kIntArrayVar, 0, 4, 1);
	e->clearSubtitleQueue();
	e->putState(KlermTest::kComiDoor, 0);
	e->_roomImageOffset = 0;
	ASSERT_TRUE(e->loadState(1, false));

	EXPECT_EQ(70000, e->readArray(kIntArrayVar, 0, 4));
	ASSERT_EQ(1, e->_subtitleQueuePos);
	EXPECT_EQ(std::string("Saved line"), std::string((const char *)e->_subtitleQueue[0].text));
	EXPECT_EQ(400, e->_subtitleQueue[0].ypos);
	EXPECT_EQ(1, e->getState(KlermTest::kComiDoor));
	EXPECT_EQ(imageOffset, e->_roomImageOffset) << "the room's picture is found again";
	EXPECT_NE(0u, e->_entryCodeOffset) << "and its code in the room's code resource";
	const int door = e->getObjectIndex(KlermTest::kComiDoor);
	ASSERT_GE(door, 0);
	EXPECT_EQ(KlermTest::kComiDoorX, e->_objs[door].x);
	EXPECT_EQ(std::string("SFX Volume"), std::string((const char *)e->getStringAddressVar(300)));
}

} // End of anonymous namespace
