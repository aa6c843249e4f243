#ifndef TEST_ENGINES_SWORD2_PANEL_WRITER_H
#define TEST_ENGINES_SWORD2_PANEL_WRITER_H

// The control panel's resources for a test game: its palette, the control
// font, the label texts and every panel, button, switch, knob and slot
// image, each frame a block of one colour:
//
//   Sword2Fixture::Rig rig;
//   Sword2Fixture::addControlPanel(rig.files.game);
//   Sword2::OptionsDialog options(rig.start());
//
// Frame n of an image has colour panelColour(image, n).

#include "test/engines/sword2/cluster_writer.h"

#include <string>

namespace Sword2Fixture {

const uint32 kPanelTexts = 2283;
const uint32 kControlFont = 2005;

// The label texts: line n reads "Ln" unless given.
void addControlPanel(GameData &game, const std::map<uint32, std::string> &lines = {});
byte panelColour(uint32 image, int frame);

} // End of namespace Sword2Fixture

#endif
