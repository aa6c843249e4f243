/*
 * Draws on one-byte-per-pixel surfaces and looks after the screen mode, palette, back buffer and
 * mouse cursor. Two palettes are kept: _globalPalette holds the colours as they were set, while
 * _currentPal holds the four-byte entries that go to the system, and fades change only the latter.
 * setPalette and both fades end in sendPalette, which passes on the whole of _currentPal;
 * setPaletteColor sends its one entry itself. The game type decides how many colours a scene
 * palette replaces and which cursor is shown.
 */
#include "engines/saga/gfx.h"

#include "common/debug.h"
#include "common/system.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/scene.h"
#include "graphics/cursorman.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// The dissolve visits the pixels in the order of this 16-bit shift register.
const uint16 kDissolveTaps = 0xB400;
const int kPaletteCellSize = 8;
const int kPaletteCellMargin = 4;

const int kFirstGameCursorSize = 7;
const int kSecondGameCursorSize = 31;
const int kSecondGameCursorHotspot = 15;
// The centre of the second game's crosshair is left open this far.
const int kSecondGameCursorGap = 1;
const uint32 kSecondGameBusyCursorResource = 11;
const uint32 kSecondGamePaletteResource = 1;
const byte kMacintoshBlackColor = 255;

} // End of anonymous namespace

// Lays the colours out 16 to a row. Colour 17 is in column 1 of row 1, so its cell starts at 1 * 8
// + 4 = 12 both across and down.
void Surface::drawPalette() {
	const Common::Rect bounds(w, h);
	for (int color = 0; color < kPaletteColors; color++) {
		const int x = color % 16 * kPaletteCellSize + kPaletteCellMargin;
		const int y = color / 16 * kPaletteCellSize + kPaletteCellMargin;
		Common::Rect cell(x, y, x + kPaletteCellSize, y + kPaletteCellSize);
		cell.clip(bounds);
		if (cell.isValidRect())
			fillRect(cell, color);
	}
}

// sourceBuffer holds destRect's full width per row, even where the surface cuts the rectangle. A
// destRect 20 wide at left -5, top -2 starts reading at 2 * 20 + 5 = 45, so the visible part keeps
// its place.
void Surface::blit(const Common::Rect &destRect, const byte *sourceBuffer) {
	Common::Rect clipped = destRect;
	clipped.clip(Common::Rect(w, h));
	if (clipped.isEmpty() || !clipped.isValidRect())
		return;
	const int sourcePitch = destRect.width();
	const byte *source = sourceBuffer + (clipped.top - destRect.top) * sourcePitch + (clipped.left - destRect.left);
	byte *dest = (byte *)getBasePtr(clipped.left, clipped.top);
	const int rowBytes = clipped.width();
	for (int row = clipped.top; row < clipped.bottom; row++) {
		memcpy(dest, source, rowBytes);
		source += sourcePitch;
		dest += pitch;
	}
}

// Draws a closed outline: the last line joins the final point to the first. Fewer than three
// points draw nothing.
void Surface::drawPolyLine(const Common::Point *points, int count, int color) {
	if (count < 3)
		return;
	for (int i = 1; i < count; i++)
		drawLine(points[i].x, points[i].y, points[i - 1].x, points[i - 1].y, color);
	drawLine(points[count - 1].x, points[count - 1].y, points[0].x, points[0].y, color);
}

// Copies a share of the source's pixels in a fixed scattered order. Each call starts the order
// afresh, so a higher percent covers the pixels of a lower one and more: 0.5 takes 32767 steps.
// With flags other than 0, source colour 0 leaves the surface as it is.
void Surface::transitionDissolve(const byte *sourceBuffer, const Common::Rect &sourceRect, int flags, double percent) {
	const uint32 pixelCount = (uint32)w * h;
	const int stepLimit = (int)(65535.0 * percent);
	const int sourceWidth = sourceRect.width();
	byte *pixelsBase = (byte *)pixels;
	uint32 seq = 1;
	for (int i = 0; i < stepLimit; i++) {
		// From 1 the first step gives 0xB400 = 46080, which on a surface 320 wide is x 0, y 144;
		// the next gives 23040, x 0, y 72.
		seq = (seq & 1) ? ((seq >> 1) ^ kDissolveTaps) : (seq >> 1);
		// Back at the starting value the order would only repeat, so a percent above 1.0 ends here
		// too.
		if (seq == 1)
			return;
		// The register runs past the pixels of a small surface: 320 x 200 has 64000, and values
		// from there up have no pixel.
		if (seq >= pixelCount)
			continue;
		const int x = seq % w;
		const int y = seq / w;
		if (x < sourceRect.left || x >= sourceRect.right || y < sourceRect.top || y >= sourceRect.bottom)
			continue;
		const byte color = sourceBuffer[(x - sourceRect.left) + sourceWidth * (y - sourceRect.top)];
		if (flags == 0 || color != 0)
			pixelsBase[y * pitch + x] = color;
	}
}

// Counts the polygon's edges that lie to one side of the point; an odd count means inside. The
// first edge tested runs from the last point to the first, so the caller need not repeat a point
// to close the shape.
bool hitTestPoly(const Common::Point *points, unsigned int npoints, const Common::Point &test_point) {
	if (npoints == 0)
		return false;
	bool inside = false;
	const Common::Point *previous = &points[npoints - 1];
	bool previousFlag = previous->y >= test_point.y;
	for (unsigned int i = 0; i < npoints; i++) {
		const Common::Point &vertex = points[i];
		const bool flag = vertex.y >= test_point.y;
		// Only an edge with its ends on different sides of the point's row can count. A vertex
		// exactly on the row is classed with the larger y values, so two edges meeting there are
		// not both counted by mistake.
		if (flag != previousFlag) {
			const bool crosses = (int32)(vertex.y - test_point.y) * (previous->x - vertex.x) >=
				(int32)(vertex.x - test_point.x) * (previous->y - vertex.y);
			// For a square from (0,0) to (10,10) and the point (5,5), the left edge gives crosses
			// true with flag false and is passed over; the right edge gives true for both and
			// flips inside to true.
			if (crosses == flag)
				inside = !inside;
		}
		previous = &vertex;
		previousFlag = flag;
	}
	return inside;
}

Gfx::Gfx(SagaEngine *vm, OSystem *system, int width, int height) : _init(0), _system(system), _vm(vm) {
	memset(_currentPal, 0, sizeof(_currentPal));
	memset(_globalPalette, 0, sizeof(_globalPalette));
	_system->beginGFXTransaction();
	_vm->initCommonGraphics(width > 320);
	_system->initSize(width, height);
	_system->endGFXTransaction();
	debug(5, "Init screen %dx%d", width, height);
	_backBuffer.create(width, height, 1);
	_init = 1;
	// The normal cursor is drawn in code for both games, so this needs no resource to be loaded.
	setCursor(kCursorNormal);
	showCursor(true);
}

Gfx::~Gfx() {
	_backBuffer.free();
}

// How many colours a fade reads from the palette it is given; the rest come from _globalPalette.
int Gfx::fadeColorCount() const {
	return _vm->getGameType() == kGameTypeSecond ? kSecondGameSceneColors : kPaletteColors;
}

// An entry takes four bytes, so colour 255 starts at byte 1020. Blackening it changes _currentPal
// but not _globalPalette. While _scene is null the palette goes out unchanged.
void Gfx::sendPalette() {
	// The Macintosh interface draws its frame in colour 255, which must stay
	// black once the game proper runs.
	if (_vm->isMacResources() && _vm->_scene && _vm->_scene->isInGame())
		memset(&_currentPal[kMacintoshBlackColor * 4], 0, 4);
	_system->setPalette(_currentPal, 0, kPaletteColors);
}

// Without full, the second game replaces only its scene colours, and those above them stay as they
// were in both palettes.
void Gfx::setPalette(const PalEntry *pal, bool full) {
	const int count = (_vm->getGameType() == kGameTypeSecond && !full) ? kSecondGameSceneColors : kPaletteColors;
	for (int i = 0; i < count; i++) {
		_globalPalette[i] = pal[i];
		_currentPal[i * 4 + 0] = pal[i].red;
		_currentPal[i * 4 + 1] = pal[i].green;
		_currentPal[i * 4 + 2] = pal[i].blue;
		_currentPal[i * 4 + 3] = 0;
	}
	sendPalette();
}

void Gfx::setPaletteColor(int n, int r, int g, int b) {
	if (n < 0 || n >= kPaletteColors)
		return;
	byte *entry = &_currentPal[n * 4];
	bool changed = false;
	const int values[3] = { r, g, b };
	byte *global[3] = { &_globalPalette[n].red, &_globalPalette[n].green, &_globalPalette[n].blue };
	for (int c = 0; c < 3; c++) {
		// Compared with what was last put in _currentPal, so setting a colour to its present value
		// makes no system call.
		if (entry[c] != (byte)values[c]) {
			entry[c] = *global[c] = (byte)values[c];
			changed = true;
		}
	}
	if (entry[3] != 0) {
		entry[3] = 0;
		changed = true;
	}
	if (changed)
		_system->setPalette(entry, n, 1);
}

// Gives the colours as they stand, part-way through a fade included. src_pal must have room for
// kPaletteColors entries.
void Gfx::getCurrentPal(PalEntry *src_pal) const {
	for (int i = 0; i < kPaletteColors; i++) {
		src_pal[i].red = _currentPal[i * 4 + 0];
		src_pal[i].green = _currentPal[i * 4 + 1];
		src_pal[i].blue = _currentPal[i * 4 + 2];
	}
}

// Works from the source colours on every call, not from the last result, so rounding does not
// build up over a fade.
void Gfx::fadePalette(const PalEntry *srcPal, double percent, bool towardsBlack) {
	if (percent > 1.0)
		percent = 1.0;
	// The square makes a fade start slowly. At percent 0.5 fade is 0.75: a component of 200
	// becomes 150 on the way to black and 200 - 150 = 50 on the way back.
	const double fade = 1.0 - percent * percent;
	const int count = fadeColorCount();
	for (int i = 0; i < kPaletteColors; i++) {
		// Colours past the scene's fade as well, but from their set values, since srcPal is not
		// read beyond count.
		const PalEntry &source = i < count ? srcPal[i] : _globalPalette[i];
		const byte components[3] = { source.red, source.green, source.blue };
		for (int c = 0; c < 3; c++) {
			const double value = components[c];
			int faded = towardsBlack ? (int)(value * fade) : (int)(value - value * fade);
			if (faded < 0)
				faded = 0;
			_currentPal[i * 4 + c] = (byte)faded;
		}
		_currentPal[i * 4 + 3] = 0;
	}
	sendPalette();
}

void Gfx::palToBlack(const PalEntry *srcPal, double percent) {
	fadePalette(srcPal, percent, true);
}

void Gfx::blackToPal(const PalEntry *srcPal, double percent) {
	fadePalette(srcPal, percent, false);
}

void Gfx::initPalette() {
	if (_vm->getGameType() != kGameTypeSecond)
		return;
	ResourceContext *context = _vm->_resource->findContext(kFileTypeResources, 0);
	if (!context)
		error("Resource::loadGlobalResources() resource context not found");
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(context, kSecondGamePaletteResource, resource, length);
	Common::MemoryReadStream readS(resource, length);
	// A short resource leaves the colours it lacks black.
	for (int i = 0; i < kPaletteColors; i++) {
		_globalPalette[i].red = readS.readByte();
		_globalPalette[i].green = readS.readByte();
		_globalPalette[i].blue = readS.readByte();
	}
	// The stream reads from this buffer, so it is freed only after the loop.
	free(resource);
	// The full form is needed to bring the colours above the scene's into _currentPal as well.
	setPalette(_globalPalette, true);
}

void Gfx::showCursor(bool state) {
	Graphics::CursorManager::instance().showMouse(state);
}

// The first game has one shape whatever cursorType says. Colour 0 is passed as the transparent one
// throughout, so pixels left at 0 do not show.
void Gfx::setCursor(int cursorType) {
	Graphics::CursorManager &cursors = Graphics::CursorManager::instance();
	if (_vm->getGameType() == kGameTypeFirst) {
		// A plus sign of colour 4 with a centre of colour 2.
		byte cursor[kFirstGameCursorSize * kFirstGameCursorSize];
		memset(cursor, 0, sizeof(cursor));
		const int middle = kFirstGameCursorSize / 2;
		for (int i = 0; i < kFirstGameCursorSize; i++) {
			cursor[middle * kFirstGameCursorSize + i] = 4;
			cursor[i * kFirstGameCursorSize + middle] = 4;
		}
		cursor[middle * kFirstGameCursorSize + middle] = 2;
		cursors.replaceCursor(cursor, kFirstGameCursorSize, kFirstGameCursorSize, middle, middle, 0);
		return;
	}

	if (cursorType == kCursorBusy) {
		ResourceContext *context = _vm->_resource->findContext(kFileTypeResources, 0);
		if (!context)
			error("Resource::loadGlobalResources() resource context not found");
		byte *resource;
		size_t length;
		_vm->_resource->loadResource(context, kSecondGameBusyCursorResource, resource, length);
		byte *image = 0;
		size_t imageLength = 0;
		int width = 0, height = 0;
		if (_vm->decodeBGImage(resource, length, &image, &imageLength, &width, &height) == 0)
			cursors.replaceCursor(image, width, height, kSecondGameCursorHotspot, kSecondGameCursorHotspot, 0);
		else
			warning("Gfx::setCursor: the busy cursor does not decode");
		// If decoding gave no image the pointer is still null, which free accepts.
		free(image);
		free(resource);
		return;
	}

	byte cursor[kSecondGameCursorSize * kSecondGameCursorSize];
	memset(cursor, 0, sizeof(cursor));
	const int middle = kSecondGameCursorHotspot;
	for (int i = 0; i < kSecondGameCursorSize; i++) {
		// Skips 14 to 16, so the arms cover 0 to 13 and 17 to 30 and the hotspot pixel stays
		// clear.
		if (i >= middle - kSecondGameCursorGap && i <= middle + kSecondGameCursorGap)
			continue;
		cursor[middle * kSecondGameCursorSize + i] = 1;
		cursor[i * kSecondGameCursorSize + middle] = 1;
	}
	cursors.replaceCursor(cursor, kSecondGameCursorSize, kSecondGameCursorSize, middle, middle, 0);
}

} // End of namespace Saga
