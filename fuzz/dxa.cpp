// The DXA decoder over arbitrary bytes: frames decode or are reported,
// never a read or write outside the frame buffers.

#include <stddef.h>
#include <stdint.h>

#include "common/stream.h"
#include "graphics/dxa_player.h"

namespace {

class FuzzPlayer : public Graphics::DXAPlayer {
public:
	~FuzzPlayer() override { closeFile(); }
	void setPalette(byte *pal) override { _sum += pal[0] + pal[767]; }

	// The picture's first and last byte: the sanitizer checks its size.
	void look() {
		const int n = getWidth() * getHeight();
		_sum += _drawBuffer[0] + _drawBuffer[n - 1];
	}

private:
	unsigned _sum = 0;
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Common::MemoryReadStream in(data, (uint32)size);
	FuzzPlayer player;
	if (!player.loadStream(in))
		return 0;
	for (int frame = 0; frame < 16 && player.decodeFrame(); frame++)
		player.look();
	return 0;
}
