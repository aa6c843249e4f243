// IMD videos of arbitrary bytes: opened, every frame read into the back
// surface (and looked at ahead), some reached by seeking, played as the
// start-up plays its logo, and copied to the front surface; and the frame
// unpacker over the raw bytes. Input: a mode byte (bit 0: play the frames
// through playFrame, bit 1: seek backwards from the end, bit 2: in the wide
// mode, with a range played as Bargon Attack plays them), then the file. A
// fatal error is a right answer to bad data (one child runs input after input); a
// crash, a sanitizer report or a hang is not.
//
// Seeds: GOB_SEEDS=<dir> fuzz_gob_imd -runs=0

#include <stddef.h>
#include <stdint.h>

#include "engines/gob/draw.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/imd.h"
#include "fuzz/fork_kit.h"
#include "fuzz/fuzz_kit.h"
#include "fuzz/gob_fuzz.h"
#include "test/engines/gob/imd_writer.h"
#include "test/engines/gob/rig.h"
#include "test/engines/gob/script_writer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <vector>

namespace {

using namespace GobFixture;

Bytes input(byte mode, const Bytes &imd) {
	Bytes out = { mode };
	out.insert(out.end(), imd.begin(), imd.end());
	return out;
}

void writeSeeds(const char *dir) {
	ImdVideo v;
	v.x = 4;
	v.y = 6;
	v.width = 16;
	v.height = 8;
	v.format = 4;
	v.commonRects = 1;
	v.commonLeft = 4;
	v.commonTop = 6;
	v.commonWidth = 8;
	v.commonHeight = 4;
	v.frameRects = { { -1, -1, -1, -1 }, { 6, 7, 9, 9 } };
	Bytes pixels(16 * 8);
	for (size_t i = 0; i < pixels.size(); i++)
		pixels[i] = (byte)(i * 7);
	const Bytes sparse = sparseRow({ { 3, { 1, 2, 3 } }, { 10, {} } });
	v.frames = { imdPicture(2, pixels),
		         imdPicture(1, join({ sparse, sparse, sparse })),
		         imdPicture(0x42, Bytes(16, 9)),
		         join({ imdPalette(Bytes(768, 20)), imdPicture(0x22, Bytes(64, 3)) }),
		         imdPicture(0x03, join({ sparse, sparse })),
		         imdPicture(0x82, packLzss(pixels)),
		         imdBigPicture(2, pixels),
		         imdJump(8),
		         imdEmpty(),
		         imdEnd() };
	writeSeedFile(dir, "video", input(7, writeImd(v)));

	ImdVideo s;
	s.width = s.height = 4;
	s.sound = true;
	s.rate = 8000;
	s.sliceBytes = 400;
	s.sliceCount = 2;
	s.frames = { join({ imdAllSlices(Bytes(800, 200)), imdPicture(2, Bytes(16, 1)) }) };
	for (int i = 0; i < 4; i++)
		s.frames.push_back(join({ imdSlice(Bytes(400, 60)), imdPicture(2, Bytes(16, (byte)i)) }));
	writeSeedFile(dir, "sound", input(1, writeImd(s)));

	ImdVideo old = s;
	old.format = 2;
	old.sound = false;
	old.frames = { imdPicture(2, Bytes(16, 1)), imdPicture(2, Bytes(16, 2)), imdPicture(2, Bytes(16, 3)) };
	writeSeedFile(dir, "version2", input(2, writeImd(old)));
}

const int16 kPlayedFrames = 64;

GobFixture::Rig &rig() {
	static GobFixture::Rig *r = new GobFixture::Rig();
	return *r;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	GobFuzz::writeSeedsOnRequest(writeSeeds);
	GobFixture::Rig &r = rig();
	fuzzCheck(r.engine != nullptr);
	if (size < 1)
		return 0;
	const byte mode = data[0];
	const Bytes file(data + 1, data + size);
	return ForkFuzz::runInReusedChild(1, [&] {
		r.system->setQuitHook(ForkFuzz::publishCounters);
		r.startDrawing();
		r.giveVariables();
		writeFileAnew(*r.game, "video.imd", file);
		Gob::ImdPlayer &player = *r.engine->_imdPlayer;
		// Every frame played is shown on the screen and waited for: a
		// movie of thousands of frames played for minutes, so a long one
		// plays its first frames only.
		int16 count = 0;
		if (player.openImd("video.imd", 20, 30, 0, 0)) {
			count = player._imd->frameCount;
			player.closeImd();
		}
		if (mode & 4) {
			r.engine->_global->_videoMode = 0x14;
			if (count > kPlayedFrames)
				player.playRange("video.imd", 20, 30, 0, kPlayedFrames, true, false);
			else
				player.playRange("video.imd", 20, 30, 0, -2, true, false);
		}

		// The frame unpacker over the raw bytes, into a small buffer.
		std::vector<byte> out(2048);
		Gob::ImdPlayer::unpackFrame(file.data(), (uint32)file.size(), out.data(), (uint32)out.size());

		if (!player.openImd("video.imd", 2, 3, 0, 0))
			return;
		Gob::ImdFile *imd = player._imd;
		const int16 frames = imd->frameCount < 64 ? imd->frameCount : 64;
		for (int16 i = 0; i < frames && player._imd; i++) {
			player.peekFrame(imd, i);
			if (mode & 1)
				player.playFrame(i, (int16)(i == 0 ? 8 : 4), 0, 255, 0, (int16)(frames - 1));
			else
				player.readFrame(imd, i);
			player.blitFrame(imd, i, 10, 10);
		}
		if (mode & 2 && player._imd) {
			player.seekImdFrame(imd, 1, 2, true);
			player.seekImdFrame(imd, 0, 0);
			player.readFrame(imd, 0);
		}
		player.moveImd(player._imd, 50, 60);
		player.closeImd();
		// The start-up's way: the whole file at once.
		if (count <= kPlayedFrames)
			player.playFile("video.imd", -1, -1, false);
	}, data, size);
}
