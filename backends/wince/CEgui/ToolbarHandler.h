#ifndef BACKENDS_WINCE_CEGUI_TOOLBARHANDLER_H
#define BACKENDS_WINCE_CEGUI_TOOLBARHANDLER_H

#include "common/hash-str.h"
#include "common/hashmap.h"
#include "common/str.h"

struct SDL_Surface;
struct SDL_Rect;

namespace CEGUI {

class GUIElement;

// The named toolbar panels (not owned) and the one showing. Taps arrive in
// output coordinates; the offset is where the toolbar starts on the output
// surface, and beyond 240 the output is twice the toolbar's scale.
class ToolbarHandler {
public:
	typedef Common::HashMap<Common::String, GUIElement *, Common::IgnoreCase_Hash, Common::IgnoreCase_EqualTo> PanelMap;

	ToolbarHandler();

	bool add(const Common::String &name, GUIElement *panel);
	bool setActive(const Common::String &name);
	Common::String activeName() const { return _current; }
	GUIElement *activePanel() const { return _active; }

	bool action(int x, int y, bool pushed);
	void setVisible(bool visible);
	bool visible() const;
	void forceRedraw();
	bool drawn() const;
	// Draws the active panel; when it drew, rect holds the panel's area.
	bool draw(SDL_Surface *surface, SDL_Rect *rect);
	void setOffset(int offset) { _offset = offset; }
	int getOffset() const { return _offset; }

	virtual ~ToolbarHandler();

private:
	PanelMap _panels;
	Common::String _current;
	GUIElement *_active;
	int _offset;
};

} // End of namespace CEGUI

#endif
