#include "test/engines/sword1/panel_writer.h"

namespace Sword1Fixture {

namespace {

// A frame set of count frames of one size, frame n in colour first + n.
Bytes flatFrames(int count, int width, int height, int first, bool bigEndian) {
	std::vector<Frame> frames;
	for (int n = 0; n < count; n++) {
		Frame f;
		f.width = width;
		f.height = height;
		f.pixels = Bytes((size_t)width * (size_t)height, (byte)(first + n));
		frames.push_back(f);
	}
	return frameSetBytes(frames, bigEndian);
}

} // End of anonymous namespace

Bytes panelFontBytes(int colour, bool bigEndian, int glyphWidth) {
	std::vector<Frame> frames;
	// Frame 0 is character 32, so character c is found at frame c - 32; 'A' (65) is frame 33.
	for (int c = 32; c < 256; c++) {
		Frame f;
		f.width = glyphWidth;
		f.height = kPanelGlyphHeight;
		f.pixels = Bytes((size_t)glyphWidth * kPanelGlyphHeight, (byte)(c == ' ' ? 0 : colour));
		frames.push_back(f);
	}
	return frameSetBytes(frames, bigEndian);
}

void addPanelResources(ClusterSet &set) {
	const bool be = set.bigEndian;
	const uint32 base = 0x04050000;
	// Must come before the assignments below, which replace most of these entries. Entries 0x09,
	// 0x0B to 0x0D and 0x1C keep their single 1x1 frame, so the group has no gaps.
	for (uint32 n = 0; n < 29; n++)
		set.resource(base + n) = flatFrames(1, 1, 1, 1, be);
	set.resource(base + 0x00) = panelFontBytes(kPanelFontColour, be);
	set.resource(base + 0x01) = flatFrames(2, kPanelButtonWidth, kPanelButtonHeight, kPanelButtonColour, be);
	set.resource(base + 0x02) = panelFontBytes(kPanelRedFontColour, be);
	Bytes palette;
	// Three bytes per colour, each held to 0 to 63. Colour 200 becomes 8, 36, 50: 200 & 63, 100 &
	// 63 and 50 & 63.
	for (int c = 0; c < 256; c++) {
		palette.push_back((byte)(c & 63));
		palette.push_back((byte)((c >> 1) & 63));
		palette.push_back((byte)((c >> 2) & 63));
	}
	set.resource(base + 0x03) = palette;
	// The five languages get colours 100 to 104, which stay below kPanelDeathColour at 110.
	for (uint32 language = 0; language < 5; language++)
		set.resource(base + 0x04 + language) = flatFrames(1, 120, 80, kPanelMainColour + (int)language, be);
	set.resource(base + 0x0A) = flatFrames(2, kPanelButtonWidth, kPanelButtonHeight, kPanelButtonColour, be);
	set.resource(base + 0x0E) = flatFrames(1, 120, 80, kPanelConfirmColour, be);
	set.resource(base + 0x0F) = flatFrames(1, 120, 80, kPanelVolumeColour, be);
	// Frames take consecutive colours, here 150 to 166 for 17 frames, so a new colour constant
	// must stay clear of such ranges.
	set.resource(base + 0x10) = flatFrames(17, 16, 8, kPanelLightColour, be);
	set.resource(base + 0x11) = flatFrames(9, kPanelKnobSize, kPanelKnobSize, kPanelKnobColour, be);
	set.resource(base + 0x12) = flatFrames(1, 120, 80, kPanelWindowColour, be);
	for (uint32 n = 0x13; n <= 0x16; n++)
		set.resource(base + n) = flatFrames(2, kPanelSlabWidth, kPanelSlabHeight, kPanelSlabColour, be);
	for (uint32 n = 0x17; n <= 0x1A; n++)
		set.resource(base + n) = flatFrames(2, 16, 16, kPanelScrollColour, be);
	set.resource(base + 0x1B) = flatFrames(1, 120, 80, kPanelDeathColour, be);
}

} // End of namespace Sword1Fixture
