// The movie frame codecs over arbitrary bytes: the first byte chooses codec
// 37 or 47 and a frame size (whole blocks or not), the rest is cut into
// frames at the 0xFF 0x00 0xFF markers, each decoded in turn into a frame
// of that size. A fatal error is a right answer to bad data; a crash, a
// sanitizer report or a hang is not.

#include <stddef.h>
#include <stdint.h>

#include <algorithm>
#include <vector>

#include "engines/klerm/smush/codec37.h"
#include "engines/klerm/smush/codec47.h"
#include "fuzz/klerm_fuzz.h"
#include "test/engines/klerm/image_writer.h"
#include "test/engines/klerm/smush_writer.h"

namespace {

const struct FrameSize {
	int width, height;
} kSizes[] = {{320, 200}, {16, 8}, {13, 7}, {640, 480}};

const byte kMarker[] = {0xFF, 0x00, 0xFF};

// The codec data inside a frame object chunk.
std::vector<byte> codecData(const std::vector<byte> &frameObject) {
	return std::vector<byte>(frameObject.begin() + 8 + 14, frameObject.end());
}

void writeSeeds(const char *dir) {
	const KlermTest::Picture p = KlermTest::detailedPicture(16, 8, 6, 2);
	for (int codec : {37, 47}) {
		std::vector<byte> seed = {(byte)(codec == 37 ? 0x01 : 0x81)};
		for (int n = 0; n < 3; n++) {
			const std::vector<byte> frame =
			    codecData(codec == 37 ? KlermTest::codec37Object(p, 2 * n + 1) : KlermTest::codec47Object(p, n));
			seed.insert(seed.end(), frame.begin(), frame.end());
			seed.insert(seed.end(), kMarker, kMarker + 3);
		}
		KlermFuzz::writeSeed(dir, codec == 37 ? "codec37" : "codec47", seed);
	}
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
		const FrameSize &fs = kSizes[data[0] & 3];
		const bool use47 = (data[0] & 0x80) != 0;
		std::vector<byte> out(fs.width * fs.height);
		Klerm::Codec37Decoder c37;
		c37.init(fs.width, fs.height);
		Klerm::Codec47Decoder c47(fs.width, fs.height);
		const uint8_t *p = data + 1, *end = data + size;
		while (p < end) {
			const uint8_t *next = std::search(p, end, kMarker, kMarker + 3);
			// Each frame in a buffer of its own length, so that a read
			// past it is seen.
			std::vector<byte> frame(p, next);
			if (use47)
				c47.decode(out.data(), frame.data(), (uint32)frame.size());
			else
				c37.decode(out.data(), frame.data(), (uint32)frame.size());
			p = next == end ? end : next + 3;
		}
	});
}
