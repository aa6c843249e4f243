// The block search of the HE resources over arbitrary bytes: the input is
// an image resource (an AWIZ, or a MULT with its WRAP, OFFS, states and
// DEFA) searched for its blocks in every state it claims. Sizes, offsets
// and the state count come from the input; every block found must lie
// inside the resource. A fatal error is a right answer to a damaged block;
// a crash, a read outside the input, or a hang is not.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "engines/klerm/he/wiz_he.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/wiz_writer.h"

namespace {

const uint32 kTags[] = {MKTAG('W', 'I', 'Z', 'H'), MKTAG('W', 'I', 'Z', 'D'), MKTAG('R', 'G', 'B', 'S'),
                        MKTAG('S', 'P', 'O', 'T'), MKTAG('T', 'E', 'X', 'T'), MKTAG('X', 'X', 'X', 'X')};
const int kStates = 8;

void writeSeeds(const char *dir) {
	KlermTest::Picture p = KlermTest::detailedPicture(12, 6, 8, 1);
	const std::vector<byte> awiz = KlermTest::WizImage(p).rle(5).withSpot(2, 3).bytes();
	KlermFuzz::writeSeed(dir, "awiz", awiz);
	std::vector<byte> rgbs(8 + 768, 0);
	memcpy(rgbs.data(), "RGBS", 4);
	rgbs[6] = (768 + 8) >> 8;
	rgbs[7] = (768 + 8) & 0xFF;
	KlermFuzz::writeSeed(dir, "mult", KlermTest::multImage({awiz, KlermTest::WizImage(p).raw().bytes()}, rgbs));
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
	KlermFuzz::writeSeedsOnRequest(writeSeeds);
	return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	// A copy of exactly the input's size: a read past it is the sanitizer's.
	const std::vector<byte> resource(data, data + size);
	return KlermFuzz::runInReusedChild(data, size, [&] {
		const auto inside = [&](const Klerm::WizBlock &b) {
			if (b && (b.data < resource.data() || b.data + b.size > resource.data() + resource.size()))
				abort();
		};
		for (uint32 tag : kTags)
			inside(Klerm::Wiz::findResourceData(tag, resource.data(), (uint32)resource.size()));
		// A state past the image's last is fatal: the later states come last.
		for (int state = 0; state < kStates; state++)
			for (uint32 tag : kTags)
				inside(Klerm::Wiz::findImageStateBlock(tag, resource.data(), (uint32)resource.size(), state));
	});
}
