/*
 * Runs the sprite table of an engine that the image rig owns, one frame step at a time. Pictures
 * are encoded in memory and added to the rig, and the number returned is what sprites refer to. A
 * frame restores the background and lists the active sprites, draws them in two passes, empties
 * the dirty range and then advances animation, so callers can paint or check pixels between steps.
 */
#include "test/engines/klerm/he_sprite_rig.h"

#include "common/stream.h"
#include "engines/klerm/gfx.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/saveload.h"
#include "test/engines/klerm/wiz_writer.h"

HESpriteRig::HESpriteRig(int heversion, int numSprites, int width, int height, int images)
	: image(heversion, width, height, images) {
	// Unchecked cast: heversion must make the image rig build a v90he engine.
	e = static_cast<Klerm::KlermEngine_v90he *>(image.e.get());
	// Sprites draw at once, as outside the enter script.
	e->_fullRedraw = false;
	sprites = e->_sprite;
	// Never fewer than 64 groups: 16 sprites give 64, 400 give 100.
	sprites->allocTables(numSprites, numSprites / 4 > 64 ? numSprites / 4 : 64);
	sprites->resetTables(false);
}

int HESpriteRig::addBox(int w, int h, byte color, int holeW, int holeH, int spotX, int spotY) {
	KlermTest::Picture p(w, h);
	for (int y = 0; y < h; y++) {
		for (int x = 0; x < w; x++) {
			// Half the leftover goes before the hole: width 10 with a hole of 4 clears columns 3
			// to 6. Size 0 matches no pixel.
			const bool hole = x >= (w - holeW) / 2 && x < (w - holeW) / 2 + holeW && y >= (h - holeH) / 2 &&
			                  y < (h - holeH) / 2 + holeH;
			p.at(x, y) = hole ? kTransparent : color;
		}
	}
	KlermTest::WizImage wiz(p);
	wiz.rle(kTransparent);
	if (spotX || spotY)
		wiz.withSpot(spotX, spotY);
	return image.addImage(wiz.bytes());
}

int HESpriteRig::addStates(const std::vector<KlermTest::Picture> &states) {
	std::vector<std::vector<byte>> blocks;
	for (const KlermTest::Picture &p : states)
		blocks.push_back(KlermTest::WizImage(p).rle(kTransparent).bytes());
	return image.addImage(KlermTest::multImage(blocks));
}

void HESpriteRig::drawBackground() {
	sprites->resetBackground();
	sprites->buildActiveList();
}

void HESpriteRig::drawSprites() {
	sprites->setRedrawFlags(false);
	sprites->renderSprites(true);
	sprites->setRedrawFlags(true);
	sprites->renderSprites(false);
}

void HESpriteRig::showScreen() {
	Klerm::VirtScreen &vs = e->_virtScreens[Klerm::kMainVirtScreen];
	// Top at the height and bottom at 0 make an empty range.
	vs.setDirtyRange(vs.h, 0);
}

void HESpriteRig::frame() {
	drawBackground();
	drawSprites();
	showScreen();
	sprites->updateAnimations();
}

std::vector<byte> HESpriteRig::save(int version) {
	Klerm::MemoryWriteStream out;
	// A negative version selects the current one.
	Klerm::Serializer s(0, &out, version < 0 ? Klerm::CURRENT_VER : version);
	sprites->saveOrLoadSpriteData(&s);
	return std::vector<byte>(out.data(), out.data() + out.size());
}

const char *HESpriteRig::load(const std::vector<byte> &bytes, int version) {
	Common::MemoryReadStream in(bytes.data(), (uint32)bytes.size());
	Klerm::Serializer s(&in, 0, version < 0 ? Klerm::CURRENT_VER : version);
	sprites->saveOrLoadSpriteData(&s);
	return s.failed() ? s.whyFailed() : nullptr;
}
