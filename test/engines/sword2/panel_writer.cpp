/*
 * Fills a GameData with the resources the control panel's dialogs draw from: a grey palette, a
 * font, numbered texts and flat-coloured animations built from a size table.
 */
#include "test/engines/sword2/panel_writer.h"

#include "test/engines/sword2/screen_writer.h"

namespace Sword2Fixture {

namespace {

struct PanelImage {
	uint32 res;
	int width, height, frames;
};

// Sizes as the panel lays them out, shrunk where only the position counts.
const PanelImage kImages[] = {
	{ 1996, 40, 20, 1 }, { 2002, 24, 24, 2 }, { 2016, 16, 16, 1 }, { 2006, 384, 36, 2 }, { 2007, 384, 36, 2 },
	{ 2008, 384, 36, 2 }, { 2009, 384, 36, 2 }, { 1982, 17, 17, 2 }, { 2067, 17, 17, 2 }, { 1986, 17, 17, 2 },
	{ 1988, 17, 17, 2 }, { 3405, 16, 16, 1 }, { 3687, 53, 32, 2 }, { 3315, 40, 32, 2 }, { 3406, 38, 27, 1 },
	{ 256, 8, 8, 4 },    { 901, 53, 32, 2 },
};

} // End of anonymous namespace

// Results stay within 100 to 179, and consecutive frames of an image differ: image 2006 gives 142
// for frame 0 and 143 for frame 1.
byte panelColour(uint32 image, int frame) {
	return (byte)(100 + (image * 7 + frame) % 80);
}

void addControlPanel(GameData &game, const std::map<uint32, std::string> &lines) {
	game.resource(261) = paletteResource(greyPalette());
	// A control font the caller has already stored is kept.
	if (!game.resources.count(kControlFont))
		game.resource(kControlFont) = fontResource(builderGlyphs(255));
	std::map<uint32, std::string> texts;
	for (uint32 n = 0; n <= 21; n++)
		texts[n] = "L" + std::to_string(n);
	// The caller's lines go in after the defaults "L0" to "L21", so they replace equal numbers and
	// may add others.
	for (const auto &l : lines)
		texts[l.first] = l.second;
	game.resource(kPanelTexts) = textResource(texts);
	for (const PanelImage &image : kImages) {
		AnimSpec anim;
		anim.compression = 1;
		for (int f = 0; f < image.frames; f++)
			anim.frames.push_back({ 0, 0, 0, Picture(image.width, image.height, panelColour(image.res, f)) });
		game.resource(image.res) = animationResource(anim);
	}
}

} // End of namespace Sword2Fixture
