#ifndef GRAPHICS_CURSORMAN_H
#define GRAPHICS_CURSORMAN_H

#include "common/array.h"
#include "common/singleton.h"
#include "common/types.h"

namespace Graphics {

// The one way to the mouse cursor: a stack of cursors and a stack of cursor
// palettes. Whoever needs a cursor of its own for a while pushes one and
// pops it afterwards; the top entries are passed on to the platform at once.
class CursorManager : public Common::Singleton<CursorManager> {
public:
	// The top cursor's visibility; false with no cursor.
	bool isVisible();

	// Sets the top cursor's visibility and answers the platform's previous
	// one; false and nothing else with no cursor.
	bool showMouse(bool visible);

	// The bitmap (w * h bytes) is copied; it may be null, and the platform
	// then keeps its image. The new cursor takes over the visibility of the
	// one it covers.
	void pushCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor = 255, int targetScale = 1);
	void popCursor();
	// Changes the top cursor (pushes one on an empty stack).
	void replaceCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor = 255, int targetScale = 1);

	// Colours of 4 bytes each. Without the platform's cursor-palette
	// feature these do nothing.
	void pushCursorPalette(const byte *colors, uint start, uint num);
	void popCursorPalette();
	void replaceCursorPalette(const byte *colors, uint start, uint num);
	void disableCursorPalette(bool disable);

private:
	friend class Common::Singleton<CursorManager>;
	CursorManager() {}
	~CursorManager() override;

	struct Cursor {
		byte *data;
		bool visible;
		uint width;
		uint height;
		int hotspotX;
		int hotspotY;
		byte keycolor;
		int targetScale;
		uint32 size;

		Cursor(const byte *buf, uint w, uint h, int hotX, int hotY, byte key, int scale);
		~Cursor();
	};

	struct Palette {
		byte *data;
		uint start;
		uint num;
		uint32 size;
		bool disabled;

		Palette(const byte *colors, uint start, uint num);
		~Palette();
	};

	bool hasCursorPalette() const;
	void showTopCursor();

	Common::Array<Cursor *> _cursorStack;
	Common::Array<Palette *> _cursorPaletteStack;
};

} // End of namespace Graphics

#define CursorMan (::Graphics::CursorManager::instance())

#endif
