// The handheld picture in a real window on an X display of the test's own:
// a game pixel shows where the device's orientation puts it, read back from
// a dump of the X screen.

#include "wince_fixture.h"

#include "test/support/xvfb_server.h"

#include <fstream>
#include <sys/wait.h>

namespace {

// An X window dump of the root window: a big-endian header, a colour map,
// then the pixel rows.
struct XwdImage {
	uint32 width = 0, height = 0, bitsPerPixel = 0, bytesPerLine = 0, byteOrder = 0;
	uint32 redMask = 0, greenMask = 0, blueMask = 0;
	std::vector<byte> pixels;

	static uint32 be32(const byte *p) { return (uint32)p[0] << 24 | (uint32)p[1] << 16 | (uint32)p[2] << 8 | p[3]; }

	bool load(const std::string &path) {
		std::ifstream in(path, std::ios::binary);
		std::vector<byte> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
		if (data.size() < 100)
			return false;
		const uint32 headerSize = be32(&data[0]);
		width = be32(&data[16]);
		height = be32(&data[20]);
		byteOrder = be32(&data[28]);
		bitsPerPixel = be32(&data[44]);
		bytesPerLine = be32(&data[48]);
		redMask = be32(&data[56]);
		greenMask = be32(&data[60]);
		blueMask = be32(&data[64]);
		const uint32 colours = be32(&data[76]);
		const size_t start = (size_t)headerSize + (size_t)colours * 12;
		if ((bitsPerPixel != 24 && bitsPerPixel != 32) || bytesPerLine < width * (bitsPerPixel / 8) ||
		    start + (size_t)bytesPerLine * height > data.size())
			return false;
		pixels.assign(data.begin() + start, data.begin() + start + (size_t)bytesPerLine * height);
		return true;
	}

	// The green channel of a pixel, 0 to 255.
	int green(int x, int y) const {
		const int cell = bitsPerPixel / 8;
		const byte *p = &pixels[(size_t)y * bytesPerLine + x * cell];
		uint32 v = 0;
		for (int i = 0; i < cell; ++i)
			v |= (uint32)p[byteOrder ? i : cell - 1 - i] << (8 * (cell - 1 - i));
		uint32 mask = greenMask, shift = 0;
		while (mask && !(mask & 1)) {
			mask >>= 1;
			shift++;
		}
		return mask ? (int)(((v >> shift) & mask) * 255 / mask) : 0;
	}
};

class ScreenX11Test : public WinceTest {};

} // End of anonymous namespace

TEST_F(ScreenX11Test, TurnedPictureInTheDeviceWindow) {
	if (system("command -v Xvfb > /dev/null 2>&1 && command -v xwd > /dev/null 2>&1") != 0)
		GTEST_SKIP() << "Xvfb or xwd is not installed";
	XServer server;
	const std::string display = server.start();
	ASSERT_FALSE(display.empty());

	const struct {
		const char *name;
		int orientation;
		// Where the middle of the white block at game (100..103, 50..53)
		// lands in the 240 x 320 window, and a point of the toolbar band
		// (logical 160, 220).
		int x, y;
		int bandX, bandY;
	} cases[] = {
	    {"portrait", 0, 76, 51, 120, 220},
	    {"landscape", 1, 239 - 51, 101, 239 - 220, 160},
	    {"inverse landscape", 2, 51, 319 - 101, 220, 319 - 160},
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.name);
		const std::string dump = dir + "/screen-" + std::to_string(c.orientation) + ".xwd";
		const pid_t child = fork();
		ASSERT_GE(child, 0);
		if (child == 0) {
			setenv("DISPLAY", display.c_str(), 1);
			setenv("SDL_VIDEO_WINDOW_POS", "0,0", 1);
			CEDevice::setScreen(240, 320);
			CEDevice::setPlatformType("PocketPC");
			sys = new TestWinceSystem();
			g_system = sys;
			setenv("SDL_VIDEODRIVER", "x11", 1);
			sys->initBackend();
			startGame(320, 200, c.orientation);
			byte pal[3 * 4] = {0, 0, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0};
			sys->setPalette(pal, 0, 3);
			std::vector<byte> pixels(320 * 240, 1);
			for (int y = 50; y < 54; ++y)
				for (int x = 100; x < 104; ++x)
					pixels[y * 320 + x] = 2;
			sys->copyRectToScreen(pixels.data(), 320, 0, 0, 320, 240);
			sys->updateScreen();
			const std::string command = "xwd -root -silent -display " + display + " -out '" + dump + "'";
			// The X library keeps memory to the end: leave without the leak
			// check.
			_exit(system(command.c_str()) == 0 ? 0 : 2);
		}
		int status = 0;
		ASSERT_EQ(child, waitpid(child, &status, 0));
		ASSERT_TRUE(WIFEXITED(status));
		ASSERT_EQ(0, WEXITSTATUS(status));

		XwdImage image;
		ASSERT_TRUE(image.load(dump));
		ASSERT_GE(image.width, 240u);
		ASSERT_GE(image.height, 320u);
		EXPECT_GT(image.green(c.x, c.y), 200) << "at " << c.x << "," << c.y;
		// The rest of the picture is black; the toolbar band is drawn.
		EXPECT_LT(image.green(c.x + 20, c.y + 20), 30);
		int band = 0;
		for (int dy = -3; dy <= 3; ++dy)
			for (int dx = -3; dx <= 3; ++dx)
				band += image.green(c.bandX + dx, c.bandY + dy) > 20;
		EXPECT_GT(band, 0);
	}
}
