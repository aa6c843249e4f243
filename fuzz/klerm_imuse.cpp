// The Klerm MIDI music engine over an arbitrary sequence: the input is the
// track of a MIDI file, played as one music sound for a bounded number of
// driver ticks with the scripts' usual commands on it, then stopped. A
// fatal error is a right answer to bad music; a crash, a sanitizer report or
// a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/imuse_kit.h"
#include "test/engines/klerm/sound_writer.h"
#include "test/support/byte_writer.h"

namespace {

const int kTicks = 400;

std::vector<byte> trackOf(const std::vector<byte> &midi) {
	// The track's bytes behind the two headers.
	return std::vector<byte>(midi.begin() + 22, midi.end());
}

void writeSeeds(const char *dir) {
	using namespace KlermTest;
	KlermFuzz::writeSeed(dir, "marker_loop",
	                     trackOf(smfFile({{0, {0xC0, 1}}, {0, {0x90, 60, 100}}, markerEvent(480, 1),
	                                      loopEvent(0, 2, 1, 0, 3, 0), {480, {0x80, 60, 0}}, {0, {0xB0, 7, 90}},
	                                      {0, {0x99, 30, 100}}, {240, {0x89, 30, 0}}})));
	KlermFuzz::writeSeed(dir, "adlib_song", trackOf(adlibSineSong({69, 72, 76})));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return KlermFuzz::runInReusedChild(data, size, [&] {
		TestSystem system;
		ByteWriter midi;
		midi.tag("MThd").be32(6).be16(0).be16(1).be16(480).tag("MTrk").be32((uint32)size).raw(data, size);
		KlermTest::ImuseBench rig(&system, size && (data[0] & 1) ? 12 : 10);
		rig.add(1, KlermTest::midiDeviceBlock("ROL ", midi.bytes()));
		rig.add(2, KlermTest::midiDeviceBlock("ADL ", midi.bytes()));
		rig.engine->startSound(1);
		int queue[8] = {0x10E, 1, 1};
		rig.engine->doCommand(3, queue);
		int command[8] = {0x10F, 0x102, 1, 50};
		rig.engine->doCommand(4, command);
		int end[8] = {0x10F, -1};
		rig.engine->doCommand(2, end);
		for (int i = 0; i < kTicks; i++) {
			rig.engine->on_timer(rig.device);
			if (i == kTicks / 2) {
				int scan[8] = {0x108, 1, 0, 2, 0};
				rig.engine->doCommand(5, scan);
			}
		}
		rig.engine->stopAllSounds();
	});
}
