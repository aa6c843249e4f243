#ifndef TEST_ENGINES_SWORD1_PANEL_WRITER_H
#define TEST_ENGINES_SWORD1_PANEL_WRITER_H

// The control panel's graphics, fonts and palette as resources 0x0405nnnn
// (all 29, so no remapping), every frame one flat colour that tells which
// graphic and which frame it is:
//
//   Sword1Fixture::addPanelResources(files.clusters);
//   EXPECT_EQ(kPanelButtonColour + 1, sys.screenPixel(150, 230));  // pressed

#include "test/engines/sword1/cluster_writer.h"

namespace Sword1Fixture {

enum PanelColours {
	kPanelFontColour = 50,
	kPanelRedFontColour = 60,
	kPanelButtonColour = 10,    // + frame
	kPanelSlabColour = 20,      // + frame
	kPanelScrollColour = 30,    // + frame
	kPanelKnobColour = 70,      // + frame (the knob's zone)
	kPanelLightColour = 150,    // + frame (the volume level)
	kPanelMainColour = 100,     // + language
	kPanelDeathColour = 110,
	kPanelConfirmColour = 111,
	kPanelVolumeColour = 112,
	kPanelWindowColour = 113
};

// Sizes of the graphics, for the tests' clicks.
enum PanelSizes {
	kPanelButtonWidth = 40,
	kPanelButtonHeight = 20,
	kPanelSlabWidth = 200,
	kPanelSlabHeight = 24,
	kPanelKnobSize = 96,
	kPanelGlyphWidth = 6,
	kPanelGlyphHeight = 8
};

void addPanelResources(ClusterSet &set);

// A panel font: characters 32 to 255, the blank a gap, the rest one block
// each of the colour.
Bytes panelFontBytes(int colour, bool bigEndian, int glyphWidth = kPanelGlyphWidth);

} // End of namespace Sword1Fixture

#endif
