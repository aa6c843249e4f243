#ifndef BACKENDS_WINCE_CEGUI_PANELKEYBOARD_H
#define BACKENDS_WINCE_CEGUI_PANELKEYBOARD_H

#include "backends/wince/CEActions.h"
#include "backends/wince/CEgui/GUIElement.h"

namespace CEGUI {

// The on-screen keyboard: two rows of keys on one bitmap; a tap sends the
// key under the stylus, pressed or released as the tap.
class PanelKeyboard : public Toolbar {
public:
	PanelKeyboard(uint16 resourceNumber);
	~PanelKeyboard() override;
	bool action(int x, int y, bool pushed) override;

	// The key value of the cell under a point in keyboard coordinates, 0
	// for a gap.
	int keyAt(int x, int y) const;

private:
	GUI::MappedKey _key;
};

} // End of namespace CEGUI

#endif
