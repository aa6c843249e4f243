#include "graphics/cursorman.h"

#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the cursor calls that reach the platform, in order.
class CursorSystem : public TestSystem {
public:
	std::vector<std::string> calls;
	bool cursorPalette = true;

	bool hasFeature(Feature f) override {
		return f == kFeatureCursorPalette ? cursorPalette : TestSystem::hasFeature(f);
	}
	bool showMouse(bool visible) override {
		calls.push_back(visible ? "show" : "hide");
		return TestSystem::showMouse(visible);
	}
	void setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor, int scale) override {
		calls.push_back("cursor " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(buf[0]) +
		                " hot " + std::to_string(hotspotX) + "," + std::to_string(hotspotY) +
		                " key " + std::to_string(keycolor) + " scale " + std::to_string(scale));
		TestSystem::setMouseCursor(buf, w, h, hotspotX, hotspotY, keycolor, scale);
	}
	void setCursorPalette(const byte *colors, uint start, uint num) override {
		calls.push_back("palette " + std::to_string(start) + "+" + std::to_string(num) + " " + std::to_string(colors[0]));
		TestSystem::setCursorPalette(colors, start, num);
	}
	void disableCursorPalette(bool disable) override {
		calls.push_back(disable ? "palette off" : "palette on");
		TestSystem::disableCursorPalette(disable);
	}
	std::vector<std::string> take() {
		std::vector<std::string> out;
		out.swap(calls);
		return out;
	}
};

typedef std::vector<std::string> Calls;

const byte kCursorA[4] = {1, 1, 1, 1};
const byte kCursorB[9] = {2, 2, 2, 2, 2, 2, 2, 2, 2};

TEST(CursorManager, PushShowPopKeepsThePlatformInStep) {
	CursorSystem sys;
	Graphics::CursorManager &cm = CursorMan;

	EXPECT_FALSE(cm.isVisible());
	EXPECT_FALSE(cm.showMouse(true)); // nothing to show
	EXPECT_EQ(sys.take(), Calls());

	// A new cursor on an empty stack is hidden; the platform's visibility stays.
	cm.pushCursor(kCursorA, 2, 2, 1, 0, 7, 2);
	EXPECT_FALSE(cm.isVisible());
	EXPECT_EQ(sys.take(), Calls({"cursor 2x2 1 hot 1,0 key 7 scale 2"}));
	EXPECT_EQ(sys.cursor().image, std::vector<byte>(kCursorA, kCursorA + 4));

	cm.showMouse(true);
	EXPECT_TRUE(sys.cursor().visible);

	// B takes A's visibility; hiding B leaves A's own flag alone.
	cm.pushCursor(kCursorB, 3, 3, 0, 0, 255, 1);
	EXPECT_TRUE(cm.isVisible());
	cm.showMouse(false);
	sys.take();

	cm.popCursor();
	EXPECT_EQ(sys.take(), Calls({"cursor 2x2 1 hot 1,0 key 7 scale 2", "show"}));
	EXPECT_TRUE(sys.cursor().visible);
	EXPECT_TRUE(cm.isVisible());

	// Popping the last cursor hides the pointer and sends no bitmap.
	cm.popCursor();
	EXPECT_EQ(sys.take(), Calls({"hide"}));
	EXPECT_FALSE(cm.isVisible());
	cm.popCursor();
	EXPECT_EQ(sys.take(), Calls());
}

TEST(CursorManager, ReplaceCursor) {
	CursorSystem sys;
	Graphics::CursorManager &cm = CursorMan;

	// On an empty stack replace pushes, hidden.
	cm.replaceCursor(kCursorB, 3, 3, 1, 1, 9, 1);
	EXPECT_FALSE(cm.isVisible());
	EXPECT_EQ(sys.take(), Calls({"cursor 3x3 2 hot 1,1 key 9 scale 1"}));
	cm.showMouse(true);
	sys.take();

	// Smaller and larger bitmaps; the visible flag is kept.
	cm.replaceCursor(kCursorA, 2, 2, 0, 1, 3, 2);
	EXPECT_EQ(sys.take(), Calls({"cursor 2x2 1 hot 0,1 key 3 scale 2"}));
	EXPECT_EQ(sys.cursor().image, std::vector<byte>(kCursorA, kCursorA + 4));
	cm.replaceCursor(kCursorB, 3, 3, 0, 0, 3, 1);
	EXPECT_EQ(sys.cursor().image, std::vector<byte>(kCursorB, kCursorB + 9));
	EXPECT_TRUE(cm.isVisible());

	// Without a bitmap the previous pixels are sent again.
	cm.replaceCursor(0, 2, 2, 0, 0, 3, 1);
	EXPECT_EQ(sys.cursor().image, std::vector<byte>(4, 2));
	sys.take();

	// A cursor pushed without a bitmap is not sent.
	cm.pushCursor(0, 4, 4, 0, 0, 5, 1);
	EXPECT_EQ(sys.take(), Calls());
	cm.popCursor();
	cm.popCursor();
	EXPECT_FALSE(cm.isVisible());
}

TEST(CursorManager, Palettes) {
	CursorSystem sys;
	Graphics::CursorManager &cm = CursorMan;
	const byte p1[8] = {10, 0, 0, 0, 11, 0, 0, 0};
	const byte p2[4] = {20, 0, 0, 0};

	cm.pushCursorPalette(p1, 0, 2);
	EXPECT_EQ(sys.take(), Calls({"palette 0+2 10"}));
	cm.disableCursorPalette(true);
	cm.pushCursorPalette(p2, 5, 1);
	EXPECT_EQ(sys.take(), Calls({"palette off", "palette 5+1 20"}));
	// P1 is the top again, but disabled: the palette is switched off.
	cm.popCursorPalette();
	EXPECT_EQ(sys.take(), Calls({"palette off"}));
	cm.disableCursorPalette(false);
	EXPECT_EQ(sys.take(), Calls({"palette on"}));

	// An empty palette switches the cursor palette off; popping it restores P1.
	cm.pushCursorPalette(0, 0, 0);
	cm.popCursorPalette();
	EXPECT_EQ(sys.take(), Calls({"palette off", "palette 0+2 10"}));

	// Replace grows the buffer when needed; 0 colours switch the palette off.
	const byte big[12] = {30, 0, 0, 0, 31, 0, 0, 0, 32, 0, 0, 0};
	cm.replaceCursorPalette(big, 1, 3);
	cm.replaceCursorPalette(p2, 2, 0);
	EXPECT_EQ(sys.take(), Calls({"palette 1+3 30", "palette off"}));

	cm.popCursorPalette();
	EXPECT_EQ(sys.take(), Calls({"palette off"}));
	cm.popCursorPalette();
	EXPECT_EQ(sys.take(), Calls());

	// replace on an empty stack pushes.
	cm.replaceCursorPalette(p2, 0, 1);
	cm.popCursorPalette();
	EXPECT_EQ(sys.take(), Calls({"palette 0+1 20", "palette off"}));
}

TEST(CursorManager, PalettesNeedThePlatformFeature) {
	CursorSystem sys;
	sys.cursorPalette = false;
	Graphics::CursorManager &cm = CursorMan;
	const byte p[4] = {1, 2, 3, 0};
	cm.pushCursorPalette(p, 0, 1);
	cm.replaceCursorPalette(p, 0, 1);
	cm.disableCursorPalette(true);
	cm.popCursorPalette();
	EXPECT_EQ(sys.take(), Calls());
	// Nothing was pushed: with the feature back, the stack is empty.
	sys.cursorPalette = true;
	cm.popCursorPalette();
	cm.disableCursorPalette(true);
	EXPECT_EQ(sys.take(), Calls());
}

} // namespace
