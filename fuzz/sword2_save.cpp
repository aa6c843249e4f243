// The Sword2 saved-game reader over arbitrary bytes: the input is a control
// byte and the 212-byte head of the file of slot 0 of a builder's game (its
// run list and location exist); the game's own global variables follow it
// in the file, and with the control's bit 0 the checksum is made right. The
// checks must refuse what is not a save of this game; what passes them is
// restored and run for a cycle. A fatal error is a right answer to a save
// that names the wrong things (one child runs input after input); a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "common/events.h"
#include "common/savefile.h"
#include "engines/sword2/sword2.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/sword2_fuzz.h"
#include "test/engines/sword2/cluster_writer.h"
#include "test/engines/sword2/game_files.h"
#include "test/engines/sword2/screen_writer.h"
#include "test/support/test_system.h"

namespace {

using namespace Sword2Fixture;

const uint32 kRoom = 2000;
const size_t kHeadSize = 212;

void prepare(Rig &rig) {
	ScreenSpec room;
	room.background = Picture(640, 400, 1);
	rig.files.game.resource(kRoom) = screenResource(room);
	rig.files.game.resource(300) = runListResource({ kPlayer });
	rig.files.game.resource(341) = fontResource(builderGlyphs());
	rig.files.bootScript = Script().pushInt(kRoom).pushInt(0).call(3, 2).pushInt(300).call(4, 1).endScript().code();
}

void writeSeeds(const char *dir) {
	Rig rig;
	prepare(rig);
	if (!rig.start())
		return;
	rig.engine->saveToSlot(0, "seed");
	std::unique_ptr<Common::InSaveFile> in(sword2System().getSavefileManager()->openForLoading("sword2.000"));
	std::vector<byte> bytes(1, 1);
	byte b;
	while (in && in->read(&b, 1) == 1 && bytes.size() < 1 + kHeadSize)
		bytes.push_back(b);
	Sword2Fuzz::writeSeed(dir, "builder_save_head", bytes);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Sword2Fuzz::writeSeedsOnRequest(writeSeeds);
	Sword2Fuzz::makeGuiOnce();
	FuzzInput input(data, size);
	const uint8_t control = input.frontByte();
	std::vector<byte> save = input.front(kHeadSize);
	save.resize(kHeadSize, 0);
	// The game's own globals, the same for every input.
	static const std::vector<byte> globals = globalsResource(kGlobalCount);
	save.insert(save.end(), globals.begin(), globals.end());
	if (control & 1) {
		const uint32 sum = Sword2::Sword2Engine::saveChecksum(save.data() + 4, (uint32)save.size() - 4);
		for (int i = 0; i < 4; i++)
			save[i] = (byte)(sum >> (8 * i));
	}
	// The game is started once per run; one child of it restores input
	// after input, as a player loads one save after another.
	static Rig *rig = nullptr;
	if (!rig) {
		// A refused save's message fades in and out, the same whatever the
		// bytes, and its frames cost more than the restore: the clock runs
		// thirty times as fast in every wait, so that a fade of 0.75 s takes
		// three frames of 0.6 s (the first and the second partly faded).
		sword2System().setDelayHook([](uint msecs) { sword2System().advanceMillis(29 * msecs); });
		rig = new Rig();
		prepare(*rig);
		fuzzCheck(rig->start() != nullptr);
	}
	Sword2::Sword2Engine *e = rig->engine.get();
	return ForkFuzz::runInReusedChild(1, [&] {
		sword2System().setQuitHook(ForkFuzz::publishCounters);
		writeFileAnew(rig->saves, "sword2.000", save);
		// A refused save shows its message until a click.
		sword2System().pushEvent(TestSystem::mouseEvent(Common::kEventLeftButtonDown, 10, 10));
		if (e->restoreFromSlot(0) == Sword2::SR_OK)
			e->gameCycle();
	}, data, size);
}
