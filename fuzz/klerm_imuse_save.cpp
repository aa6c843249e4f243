// The Klerm MIDI music engine's saved state over arbitrary bytes: the input
// is the music record of a saved game, loaded into an engine that holds the
// saved song, which then plays for a bounded number of ticks. A refused
// load or a fatal error is a right answer to a bad save; a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "common/stream.h"
#include "engines/klerm/saveload.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/imuse_kit.h"
#include "test/engines/klerm/sound_writer.h"

namespace {

std::vector<byte> song() {
	using namespace KlermTest;
	return midiDeviceBlock("ROL ", smfFile({{0, {0xC0, 1}}, {0, {0x90, 60, 100}}, markerEvent(480, 1),
	                                        {480, {0x80, 60, 0}}, {0, {0x90, 62, 100}}, {480, {0x80, 62, 0}}}));
}

void writeSeeds(const char *dir) {
	TestSystem system;
	KlermTest::ImuseBench rig(&system);
	rig.add(1, song());
	rig.engine->startSound(1);
	for (int i = 0; i < 60; i++)
		rig.engine->on_timer(rig.device);
	Klerm::MemoryWriteStream out;
	Klerm::Serializer s(0, &out, Klerm::CURRENT_VER);
	rig.engine->save_or_load(&s, nullptr);
	KlermFuzz::writeSeed(dir, "playing_song", std::vector<byte>(out.data(), out.data() + out.size()));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::runInReusedChild(data, size, [&] {
		TestSystem system;
		KlermTest::ImuseBench rig(&system);
		rig.add(1, song());
		Common::MemoryReadStream in(data, (uint32)size);
		Klerm::Serializer s(&in, 0, Klerm::CURRENT_VER);
		rig.engine->save_or_load(&s, nullptr);
		for (int i = 0; i < 200; i++)
			rig.engine->on_timer(rig.device);
		int status[8] = {13, 1};
		rig.engine->doCommand(2, status);
		rig.engine->stopAllSounds();
	});
}
