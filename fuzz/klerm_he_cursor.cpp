// The Klerm HE cursor extraction over arbitrary bytes: byte 0 picks a
// Windows executable or a Macintosh resource fork, the rest is the
// program's file; an HE 70 engine makes a few of its cursors current, some
// twice. A fatal error is a right answer to a bad file; a crash, a
// sanitizer report, an unbounded allocation or a hang is not.
//
//   KLERM_SEEDS=<dir> fuzz_klerm_he_cursor -runs=0     writes the seeds

#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <vector>

#include "common/file.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/he_cursor_writer.h"

namespace {

KlermTest::Picture arrow(int side) {
	KlermTest::Picture p(side, side);
	for (int y = 0; y < side; y++)
		for (int x = 0; x <= y; x++)
			p.at(x, y) = 1;
	return p;
}

KlermTest::MacCursor colourCursor(int id) {
	KlermTest::MacCursor c;
	c.id = 1000 + id;
	for (int y = 0; y < 16; y++) {
		c.image[y] = (uint16)(0xF0F0 >> (y % 4));
		c.mask[y] = 0xFFFF;
	}
	c.hotspotX = c.hotspotY = 4;
	c.bitsPerPixel = 4;
	for (int i = 0; i < 256; i++)
		c.pixels.push_back((byte)(i % 16));
	for (int i = 0; i < 16 * 3; i++)
		c.colors.push_back((byte)(i * 5));
	return c;
}

void writeSeeds(const char *dir) {
	std::vector<uint8_t> windows(1, 0);
	const std::vector<byte> pe = KlermTest::windowsProgram({{1, 10, 2, 3, arrow(16)}, {2, 20, 0, 0, arrow(32)}});
	windows.insert(windows.end(), pe.begin(), pe.end());
	KlermFuzz::writeSeed(dir, "windows", windows);
	std::vector<uint8_t> mac(1, 1);
	const std::vector<byte> fork = KlermTest::macBinary(KlermTest::macResourceFork({colourCursor(1), colourCursor(2)}));
	mac.insert(mac.end(), fork.begin(), fork.end());
	KlermFuzz::writeSeed(dir, "macintosh", mac);
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 1)
		return 0;
	return KlermFuzz::runInReusedChild(data, size, [&] {
		KlermTarget t;
		t.system.setQuitHook(KlermFuzz::publishCounters);
		const bool mac = data[0] & 1;
		const Common::Platform platform = mac ? Common::kPlatformMacintosh : Common::kPlatformWindows;
		t.dir.writeFile(mac ? "game" : "game.he3", std::vector<byte>(data + 1, data + size));
		Klerm::DetectorResult result = KlermTarget::unstartedGame("game", Klerm::GID_HEGAME, 6, mac ? 72 : 70, platform);
		// The one child plays many inputs: only this one's folder is searched.
		Common::File::resetDefaultDirectories();
		Common::File::addDefaultDirectory(t.dir.path().c_str());
		std::unique_ptr<Klerm::KlermEngine_v70he> e(new Klerm::KlermEngine_v70he(&t.system, result));
		e->_filenameGenMethod = mac ? Klerm::kGenHEMacSpace : Klerm::kGenHEPCFile;
		e->_filenamePattern = "game";
		for (int id : {1, 2, 1, 3})
			e->setCursorFromImg(id, 0, 0);
	});
}
