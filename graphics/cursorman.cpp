/*
 * Keeps one stack of cursors and one of cursor palettes, and passes changes of the top entry to
 * g_system. Entries own heap copies of their pixels or colours, so popping can bring back the
 * entry below without its creator's help. The two stacks move independently: popping a cursor
 * leaves the palettes alone. Replacing reuses the top entry's buffer where it is large enough, and
 * pushes when there is no entry yet.
 */
#include "graphics/cursorman.h"

#include "common/debug.h"
#include "common/system.h"

#include <stdlib.h>
#include <string.h>

DECLARE_SINGLETON(Graphics::CursorManager);

namespace Graphics {

CursorManager::Cursor::Cursor(const byte *buf, uint w, uint h, int hotX, int hotY, byte key, int scale)
	: visible(false), width(w), height(h), hotspotX(hotX), hotspotY(hotY), keycolor(key), targetScale(scale) {
	// One byte per pixel. An empty bitmap still gets a one-byte buffer below, because malloc(0)
	// may return null and trip the assert.
	size = w * h;
	// Pixels of a cursor made without a bitmap are the key colour.
	data = static_cast<byte *>(malloc(size ? size : 1));
	assert(data);
	if (buf)
		memcpy(data, buf, size);
	else
		memset(data, key, size);
}

CursorManager::Cursor::~Cursor() {
	free(data);
}

CursorManager::Palette::Palette(const byte *colors, uint s, uint n) : data(0), start(s), num(n), disabled(false) {
	// Four bytes per colour: 16 colours take 64. With n at 0 data stays null, which the
	// destructor's free() accepts.
	size = 4 * n;
	if (n) {
		data = static_cast<byte *>(malloc(size));
		assert(data);
		memcpy(data, colors, size);
	}
}

CursorManager::Palette::~Palette() {
	free(data);
}

// The stacks hold plain pointers, so the entries must be deleted here.
CursorManager::~CursorManager() {
	for (uint i = 0; i < _cursorStack.size(); ++i)
		delete _cursorStack[i];
	for (uint i = 0; i < _cursorPaletteStack.size(); ++i)
		delete _cursorPaletteStack[i];
}

bool CursorManager::hasCursorPalette() const {
	return g_system->hasFeature(OSystem::kFeatureCursorPalette);
}

// The stack must not be empty; callers check or have just pushed.
void CursorManager::showTopCursor() {
	Cursor *cur = _cursorStack.back();
	g_system->setMouseCursor(cur->data, cur->width, cur->height, cur->hotspotX, cur->hotspotY, cur->keycolor, cur->targetScale);
}

bool CursorManager::isVisible() {
	if (_cursorStack.empty())
		return false;
	return _cursorStack.back()->visible;
}

bool CursorManager::showMouse(bool visible) {
	if (_cursorStack.empty())
		return false;
	_cursorStack.back()->visible = visible;
	return g_system->showMouse(visible);
}

void CursorManager::pushCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor, int targetScale) {
	Cursor *cur = new Cursor(buf, w, h, hotspotX, hotspotY, keycolor, targetScale);
	// Must be read before the push: afterwards isVisible() would look at the new cursor itself,
	// which starts hidden.
	cur->visible = isVisible();
	_cursorStack.push_back(cur);
	if (buf)
		showTopCursor();
}

void CursorManager::popCursor() {
	if (_cursorStack.empty())
		return;
	delete _cursorStack.back();
	_cursorStack.remove_at(_cursorStack.size() - 1);
	if (!_cursorStack.empty())
		showTopCursor();
	// Applies the uncovered cursor's own visibility; on an empty stack isVisible() gives false,
	// which hides the mouse.
	g_system->showMouse(isVisible());
}

void CursorManager::replaceCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, byte keycolor, int targetScale) {
	if (_cursorStack.empty()) {
		pushCursor(buf, w, h, hotspotX, hotspotY, keycolor, targetScale);
		return;
	}

	Cursor *cur = _cursorStack.back();
	const uint32 size = w * h;
	// The buffer only grows, so size is its capacity and may exceed width * height: replacing
	// 32x32 by 16x16 keeps size at 1024 with 256 bytes in use.
	if (cur->size < size) {
		free(cur->data);
		cur->data = static_cast<byte *>(malloc(size ? size : 1));
		assert(cur->data);
		cur->size = size;
		if (!buf)
			memset(cur->data, keycolor, size);
	}
	if (buf)
		memcpy(cur->data, buf, size);
	cur->targetScale = targetScale;
	cur->keycolor = keycolor;
	cur->width = w;
	cur->height = h;
	cur->hotspotX = hotspotX;
	cur->hotspotY = hotspotY;
	showTopCursor();
}

void CursorManager::pushCursorPalette(const byte *colors, uint start, uint num) {
	if (!hasCursorPalette())
		return;
	Palette *pal = new Palette(colors, start, num);
	// An entry without colours is stacked too, so that each push has its matching pop.
	_cursorPaletteStack.push_back(pal);
	if (num)
		g_system->setCursorPalette(colors, start, num);
	else
		g_system->disableCursorPalette(true);
}

void CursorManager::popCursorPalette() {
	if (!hasCursorPalette() || _cursorPaletteStack.empty())
		return;
	delete _cursorPaletteStack.back();
	_cursorPaletteStack.remove_at(_cursorPaletteStack.size() - 1);

	if (_cursorPaletteStack.empty()) {
		g_system->disableCursorPalette(true);
		return;
	}
	Palette *pal = _cursorPaletteStack.back();
	// The platform holds the popped palette's state, so the uncovered entry's is sent again,
	// including its being empty or disabled.
	if (pal->num && !pal->disabled)
		g_system->setCursorPalette(pal->data, pal->start, pal->num);
	else
		g_system->disableCursorPalette(true);
}

void CursorManager::replaceCursorPalette(const byte *colors, uint start, uint num) {
	if (!hasCursorPalette())
		return;
	if (_cursorPaletteStack.empty()) {
		pushCursorPalette(colors, start, num);
		return;
	}

	Palette *pal = _cursorPaletteStack.back();
	const uint32 size = 4 * num;
	// As with cursors, size is a capacity that never shrinks; num tells how many colours are
	// valid.
	if (pal->size < size) {
		free(pal->data);
		pal->data = static_cast<byte *>(malloc(size));
		assert(pal->data);
		pal->size = size;
	}
	pal->start = start;
	pal->num = num;

	if (num) {
		memcpy(pal->data, colors, size);
		g_system->setCursorPalette(pal->data, pal->start, pal->num);
	} else {
		g_system->disableCursorPalette(true);
	}
}

void CursorManager::disableCursorPalette(bool disable) {
	if (!hasCursorPalette() || _cursorPaletteStack.empty())
		return;
	// Remembered in the entry so that a later push and pop above it restores the same state.
	_cursorPaletteStack.back()->disabled = disable;
	g_system->disableCursorPalette(disable);
}

} // End of namespace Graphics
