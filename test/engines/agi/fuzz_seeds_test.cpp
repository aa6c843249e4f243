// The fuzz seeds are inputs the engine reads without complaint; with
// ZZ_WRITE_AGI_SEEDS set to the corpus folder they are written there.

#include <gtest/gtest.h>

#include "common/savefile.h"
#include "common/system.h"
#include "engines/agi/agi.h"
#include "engines/agi/picture.h"
#include "test/engines/agi/agi_rig.h"
#include "test/engines/agi/fuzz_seeds.h"
#include "test/support/temp_dir.h"

#include <stdlib.h>
#include <string.h>

using namespace AgiFixture;

namespace {

TEST(AgiFuzzSeedsTest, SeedsAreGoodInputs) {
	auto seeds = fuzzSeeds();
	// A saved game of a fixture game is the restore harness's seed.
	{
		GameRig rig;
		GameSpec game;
		game.logics[0].code = { 0x00 };
		game.objects = { { "lamp", 0 }, { "key", 255 } };
		rig.write(game);
		testing::internal::CaptureStdout();
		Agi::AgiEngine *vm = rig.create();
		ASSERT_TRUE(vm);
		vm->initGameState();
		vm->setVar(30, 4);
		ASSERT_EQ(Agi::errOK, vm->saveGame("kq1.001", "seed"));
		Common::InSaveFile *in = g_system->getSavefileManager()->openForLoading("kq1.001");
		ASSERT_TRUE(in);
		Bytes save;
		byte b[1024];
		uint32 n;
		while ((n = in->read(b, sizeof(b))) > 0)
			save.insert(save.end(), b, b + n);
		delete in;
		EXPECT_EQ(Agi::errOK, vm->loadGame("kq1.001", true));
		testing::internal::GetCapturedStdout();
		seeds["agi_save"] = { { "fixture_game", save } };
	}
	for (const auto &p : seeds["agi_picture"]) {
		uint8 buffer[160 * 168];
		memset(buffer, 0x4F, sizeof(buffer));
		Agi::PictureDecoder decoder(nullptr, nullptr);
		decoder.drawStream(buffer, p.second.data(), (uint32)p.second.size());
		int changed = 0;
		for (byte v : buffer)
			changed += v != 0x4F;
		EXPECT_GT(changed, 0) << p.first;
	}
	// A small game for a look at the program itself.
	if (const char *dir = getenv("ZZ_WRITE_AGI_GAME")) {
		GameSpec game;
		game.logics[0].code = { 0x03, 50, 1, 0x18, 50, 0x19, 50, 0x1A, 0x65, 1, 0x86, 1, 0x00 };
		game.logics[0].messages = { "A fixture room." };
		game.pictures[1] = { 0xF0, 4, 0xF6, 10, 10, 100, 10, 100, 60, 10, 60, 10, 10, 0xF0, 1, 0xF8, 50, 30, 0xFF };
		writeGame(dir, game);
	}
	if (const char *dir = getenv("ZZ_WRITE_AGI_SEEDS")) {
		for (const auto &h : seeds)
			for (const auto &s : h.second) {
				std::string path = std::string(dir) + "/" + h.first + "/" + s.first;
				FILE *f = fopen(path.c_str(), "wb");
				ASSERT_TRUE(f) << path;
				fwrite(s.second.data(), 1, s.second.size(), f);
				fclose(f);
			}
	}
}

} // namespace
