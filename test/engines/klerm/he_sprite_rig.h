#ifndef TEST_ENGINES_KLERM_HE_SPRITE_RIG_H
#define TEST_ENGINES_KLERM_HE_SPRITE_RIG_H

// The image rig of an HE 90+ engine with its sprite table sized and reset,
// and the steps of an engine frame that touch the sprites:
//
//   HESpriteRig rig;                              // HE 90, 16 sprites
//   int img = rig.addBox(8, 6, 40);               // an 8 x 6 box of colour 40
//   rig.sprites->setSpriteImage(1, img);
//   rig.sprites->setSpritePosition(1, 10, 20);
//   rig.frame();
//   byte c = rig.image.screen(10, 20);            // 40
//
// Tests, benchmarks and fuzz harnesses share it; it holds no GoogleTest.

#include "engines/klerm/he/sprite_he.h"
#include "test/engines/klerm/he_image_rig.h"
#include "test/engines/klerm/image_writer.h"

#include <vector>

struct HESpriteRig {
	// The transparent colour of the rig's run-length images.
	static const int kTransparent = 5;

	HEImageRig image;
	Klerm::KlermEngine_v90he *e;
	Klerm::Sprite *sprites;

	explicit HESpriteRig(int heversion = 90, int numSprites = 16, int width = 320, int height = 200, int images = 40);

	// A w x h image of one colour with a transparent hole of holeW x holeH
	// in its middle (none when 0), and its hot spot; its number.
	int addBox(int w, int h, byte color, int holeW = 0, int holeH = 0, int spotX = 0, int spotY = 0);
	// A MULT image of the pictures as its states; its number.
	int addStates(const std::vector<KlermTest::Picture> &states);

	// The background restore and listing of the background drawing, the
	// two drawing passes around the actors, and what follows the frame.
	void drawBackground();
	void drawSprites();
	// The screen was shown: nothing on it is dirty any more.
	void showScreen();
	void frame();

	// The sprite tables as the save of a version writes them, and loaded
	// back; the load's failure reason, or null.
	std::vector<byte> save(int version = -1);
	const char *load(const std::vector<byte> &bytes, int version = -1);
};

#endif
