/*
 * Turns the images of the loaded zones into pixels and brings them to the screen. animate and
 * setImage load a zone and start its scripts; composeFrame redraws the sprite list those scripts
 * change, and displayScreen copies the result out and applies palette changes. On the way an image
 * passes through prepareImageDraw, which finds its bitmap and converts or mirrors it, then
 * drawImage, which clips it and picks a buffer, then a blit routine. These steps share _drawState,
 * the current zone's image pointers and _windowNum, so zone and window must be set before a draw.
 * For windows 4 and 6 a copy state of 1 means drawn into and 2 means ready for displayScreen,
 * which sets it back to 0.
 */
#include "engines/agos/agos.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"

#include <string.h>

namespace AGOS {

namespace {

// Bits of an image's drawing flags.
enum {
	kDrawFlipped = 0x01,
	kDrawOpaque = 0x02,
	// A sprite with this bit gets no restore record, so composeFrame does not put the background
	// back under it.
	kDrawNotRestored = 0x04,
	kDrawCompressed = 0x08,
	// Two readings: in the column games a packed image that must be mirrored while it is unpacked;
	// in the Feeble drawing, together with kDrawCompressed, an overlay for the scale buffer.
	kDrawFlippedCompressed = 0x10,
	// In Simon the image's own colours are ignored and its non-zero pixels let the second surface
	// show through. In the Feeble Files it ties a packed image to the rectangle of the last scaled
	// one, and sorts the sprite by its lower edge.
	kDrawMasked = 0x20,
	// blitImage moves a packed, non-opaque image sideways by variable 252. In the Feeble drawing,
	// together with kDrawCompressed, it marks the base picture of a scaled sprite.
	kDrawShifted = 0x40
};

// Bit 7 of a bitmap entry's flags byte: run-length coded columns.
const byte kBitmapCompressed = 0x80;

// The Feeble Files writes pixel 0xDC as 0xF4 with its flag 0x80.
const uint16 kDrawFeebleSwap = 0x80;
const byte kFeebleSwappedColour = 0xDC, kFeebleSwapColour = 0xF4;
// With it clear, a Feeble overlay is drawn only over the last scaled image.
const uint kFeebleOverlayFlag = 81;
// Simon 1 masks only the pixels behind the scenery with this flag set.
const uint kMaskBehindFlag = 88;
// Palette 12 arrives in the drawing state as 12 * 16 = 0xC0, which is how planeCount tells a
// 16-colour sprite in a 32-colour release.
const byte kColours32Palette = 0xC0;

// Simon 2's screen is 20 units of 16 pixels, 40 strips of 8.
const uint kSimon2ScreenUnits = 20, kSimon2ScreenStrips = 40;
const uint16 kScrolledDirtyWidth = 320;
// The scroll position the scripts keep, and the variable that says so.
const uint kScrollFromVar = 34, kScrollXVar = 251, kScrollYVar = 250;
const uint16 kDefaultScrollHeight = 134;
// The longest wait for the frames after a window picture.
const uint32 kPictureWaitMillis = 1000;

// The Feeble Files draws its sprites by depth with this flag set.
const uint kDepthOrderFlag = 84;
// Marks a sprite already drawn in the depth loop, so it has to stay outside the range of real
// depth keys.
const int16 kDepthDone = 9999;

// A fade request with this bit fades in step by step.
const uint16 kSlowFade = 0x8000;
// slowFadeIn takes 64 steps (thresholds 255 down to 3, by 4), so a whole fade waits at least 64 *
// 5 = 320 ms.
const uint kFadeStepMillis = 5;

// The stars '#' puts on every box above the room picture's foot.
const byte kStarColour = 225, kSimon2StarColour = 236;
const uint kStarLimit = 134;
// A star reaches 4 pixels to each side of its centre, so these limits keep it within columns 0 to
// 318.
const int kStarRounds = 5, kStarLeft = 4, kStarRight = 314;
// Waited twice a round, once with the stars and once without: five rounds take about a second.
const uint kStarMillis = 100;
// 9 by 9, bit 8 the left column.
const uint16 kStarRows[9] = { 0x010, 0x092, 0x054, 0x028, 0x1C7, 0x028, 0x054, 0x092, 0x010 };

// The Elvira 1 panel below this row takes the second half of the palette.
const int kElvira1PanelTop = 133;

// Where Elvira 1's window 6 (the 48-pixel map) lies on the screen.
const int kWindow6X = 0, kWindow6Y = 51, kWindow6Width = 48, kWindow6Height = 80;

// The Elvira special walls: the area of window 4 they cover and redraw.
const int kWallWidth = 224, kWallHeight = 127, kWallBackgroundOffset = 504;

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// Buffers and the dirty rectangle
// ---------------------------------------------------------------------------

byte *AGOSEngine::getFrontBuf() {
	// Tells the timer tick that the front buffer is being written directly and must be copied to
	// the screen. Code that uses _frontBuf without this call has to see to the copy itself.
	_frontBufferHandedOut = true;
	return _frontBuf;
}

// With a back buffer no flag is needed, since displayScreen copies that buffer out. Otherwise the
// pointer comes from getFrontBuf, whose flag is cleared once the picture is shown, so ask again
// for each round of writing.
byte *AGOSEngine::screenBuffer() {
	return _backBuf ? _backBuf : getFrontBuf();
}

// Null for a row below the screen, so that a caller copying a tall window can stop there instead
// of writing past the buffer.
byte *AGOSEngine::backGroundRow(uint row) {
	return row < _screenHeight ? _backGroundBuf + row * _screenWidth : nullptr;
}

// Grows the rectangle to cover the new area too. displayScreen resets it to left and top 0xFFFF
// and right and bottom 0, so the first call afterwards sets it exactly. Coordinates count from
// window 4's corner, and right and bottom are exclusive.
void AGOSEngine::updateDirtyRect(uint16 left, uint16 top, uint16 right, uint16 bottom) {
	_dirtyLeft = MIN(_dirtyLeft, left);
	_dirtyTop = MIN(_dirtyTop, top);
	_dirtyRight = MAX(_dirtyRight, right);
	_dirtyBottom = MAX(_dirtyBottom, bottom);
}

// Fills a rectangle of a buffer, clipped to it.
static void fillRect(byte *buf, uint pitch, uint rows, int x, int y, int w, int h, byte colour) {
	// Both edges are clipped separately, so a rectangle that starts outside loses its hidden part
	// and does not shift: x -16 with w 48 fills columns 0 to 31.
	const int x0 = MAX(x, 0), y0 = MAX(y, 0);
	const int x1 = MIN(x + w, (int)pitch), y1 = MIN(y + h, (int)rows);
	for (int row = y0; row < y1; row++) {
		// A rectangle wholly beside the buffer leaves x1 at or below x0; without the test a
		// negative width would become a huge memset size.
		if (x1 > x0)
			memset(buf + row * pitch + x0, colour, x1 - x0);
	}
}

// Windows refused here keep their contents when clearVideoWindow is called. In Elvira 2, for
// instance, window 3 is refused while 4, 10 and above are cleared.
bool AGOSEngine::clearsVideoWindow(uint num) const {
	switch (getGameType()) {
	case kGameTypeElvira1:
		return num != 2 && num != 6;
	case kGameTypeElvira2:
	case kGameTypeWaxworks:
		return num == 4 || num >= 10;
	case kGameTypeSimon1:
		return num == 4;
	default:
		return true;
	}
}

// Clears the buffer the window is drawn in and leaves the copy to the screen to a later
// displayScreen. Elvira 1's window 3 has no such buffer: there the whole front buffer is wiped.
void AGOSEngine::clearVideoWindow(uint num, uint colour) {
	if (!clearsVideoWindow(num))
		return;
	debug(0, "clearVideoWindow: num %d color %d", num, colour);
	// A number past the table borrows the geometry of window 0, but num itself still decides which
	// branch below is taken.
	const VideoWindow &w = _videoWindows[num < kVideoWindowCount ? num : 0];
	const VideoWindow &w4 = _videoWindows[4];
	if (getGameType() == kGameTypeSimon2) {
		updateDirtyRect(0, 0, w.width * 16, w.height);
		const uint pitch = w4.width * 16;
		if (_window4BackScn && pitch)
			fillRect(_window4BackScn, pitch, _window4BufferSize / pitch, w.x * 16, w.y, w.width * 16, w.height, (byte)colour);
		_window4CopyState = 1;
	} else if (getGameType() == kGameTypeElvira1 && num == 3) {
		memset(getFrontBuf(), (byte)colour, (uint32)_screenWidth * _screenHeight);
	} else if (num == 4 && _window4BackScn) {
		updateDirtyRect(0, 0, w4.width * 16, w4.height);
		// The window's size and the buffer's size are kept apart; the smaller one bounds the fill.
		memset(_window4BackScn, (byte)colour, MIN<uint32>((uint32)w4.width * 16 * w4.height, _window4BufferSize));
		_window4CopyState = 1;
	}
}

// Works on the background picture in screen coordinates. Window x and width count 16 pixels, so x
// 2 and width 18 fill columns 32 to 319. No dirty rectangle or copy state is set, so the change
// shows only when something copies the background.
void AGOSEngine::clearVideoBackGround(uint num, uint colour) {
	debug(0, "clearVideoBackGround: num %d color %d", num, colour);
	const VideoWindow &w = _videoWindows[num < kVideoWindowCount ? num : 0];
	fillRect(_backGroundBuf, _screenWidth, _screenHeight, w.x * 16, w.y, w.width * 16, w.height, (byte)colour);
}

// ---------------------------------------------------------------------------
// Starting sprites and image scripts
// ---------------------------------------------------------------------------

void AGOSEngine::ensureZoneLoaded(uint16 zoneNum, bool vgaScript) {
	if (zoneNum >= kZoneCount)
		error("Assertion failed %s (%s, %d)", "(uint)(zoneNum) < ARRAYSIZE(_vgaBufferPointers)", __FILE__, __LINE__);
	// A running script loads a zone only when its scripts are absent, and _currentZoneNum stays as
	// it was. _keepZone names that current zone just for the length of the load. A request from
	// outside a script makes the zone current and calls loadZone each time.
	if (vgaScript) {
		if (!_vgaBufferPointers[zoneNum].vgaFile1) {
			if (zoneNum != _currentZoneNum)
				_keepZone = _currentZoneNum;
			loadZone(zoneNum);
			_keepZone = 0xFFFF;
		}
	} else {
		_currentZoneNum = zoneNum;
		loadZone(zoneNum);
	}
}

// Starts a sprite without drawing it: takes the first free slot, fills it, finds the script in the
// zone and queues its first step. A sprite with the same id and zone that is already running is
// left as it is.
void AGOSEngine::animate(uint16 windowNum, uint16 zoneNum, uint16 vgaSpriteId, int16 x, int16 y, uint16 palette, bool vgaScript) {
	// The earlier games number sprites by zone, so the caller's zone is ignored: sprite 1203
	// belongs to zone 12.
	if (getGameType() < kGameTypeSimon2)
		zoneNum = vgaSpriteId / 100;
	if (isSpriteLoaded(vgaSpriteId, zoneNum))
		return;
	VgaSprite *sprite = _vgaSprites;
	// A zero id ends the list. The last slot is never filled here, so loops that stop at a zero id
	// find their end.
	while (sprite->id && sprite < _vgaSprites + kVgaSpriteCount - 1)
		sprite++;
	if (sprite == _vgaSprites + kVgaSpriteCount - 1) {
		warning("animate: no room for sprite %d", vgaSpriteId);
		return;
	}
	const bool paletted = getGameType() >= kGameTypeSimon1;
	sprite->id = vgaSpriteId;
	sprite->image = 0;
	sprite->palette = paletted ? palette : 0;
	sprite->x = x;
	sprite->y = y;
	sprite->flags = 0;
	sprite->priority = 0;
	sprite->windowNum = windowNum;
	sprite->zoneNum = zoneNum;

	// Only the scripts file changes: a script that starts a sprite of
	// another zone goes on drawing its own zone's images and playing its
	// own effects.
	ensureZoneLoaded(zoneNum, vgaScript);
	selectZoneScripts(zoneNum);
	const byte *script = findAnimationScript(vgaSpriteId);
	if (!script)
		zoneEntryMissing(true);
	if (_dumpStartedScripts)
		dumpVgaScript(script, zoneNum, vgaSpriteId);
	// The slot is already in the list while the script waits for this event. Its image is still 0,
	// which prepareImageDraw skips, so the sprite stays unseen until the script gives it one.
	addVgaEvent((uint16)_vgaDelayStep, script, vgaSpriteId, zoneNum, kContinueScriptEvent);
}

// Runs an image script at once, where animate queues one. The zone is the resource number divided
// by 100, and its scripts and images are selected before the entry is looked up.
void AGOSEngine::setImage(uint16 vgaResId, bool vgaScript) {
	const uint16 zoneNum = vgaResId / 100;
	ensureZoneLoaded(zoneNum, vgaScript);
	selectZoneScripts(zoneNum);
	selectZoneImages(zoneNum);
	// A called image script keeps the effects of the script that called it.
	if (!vgaScript)
		selectZoneSfx(zoneNum);
	const byte *entry = findImageEntry(vgaResId);
	if (!entry)
		zoneEntryMissing(false);
	// In these games bytes 2 and 3 of the entry hold the colour the window is cleared to before
	// the picture is drawn. An image script called by another script must not do this: it would
	// wipe what its caller has drawn.
	if (getGameType() <= kGameTypeWaxworks && !vgaScript)
		clearVideoWindow(_windowNum, READ_BE_UINT16(entry + 2));
	// A running script can call setImage, and runVgaScript works on these members. Without saving
	// them the caller would continue in the wrong script or with the wrong sprite.
	const byte *savedPos = _vgaScriptPos;
	const uint16 savedId = _vgaCurSpriteId, savedZone = _vgaScriptZone;
	if (_dumpStartedScripts)
		dumpVgaScript(imageEntryScript(entry), zoneNum, vgaResId);
	_vgaScriptPos = imageEntryScript(entry);
	_vgaScriptZone = zoneNum;
	runVgaScript();
	_vgaScriptPos = savedPos;
	_vgaCurSpriteId = savedId;
	_vgaScriptZone = savedZone;
}

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

void AGOSEngine::prepareImageDraw(int16 image, uint16 palette, int16 x, int16 y, uint16 flags) {
	// Image 0 stands for a sprite with nothing to show.
	if (image == 0)
		return;
	// A negative number names a variable that holds the image: -30 draws the image whose number is
	// in variable 30.
	if (image < 0)
		image = (int16)vcReadVar((uint)-image);
	ImageDrawState &state = _drawState;
	state.image = image;
	state.flags = flags;
	// The palette number becomes the upper four bits of each pixel: with palette 3, pixel 5 is
	// written as 0x35.
	state.palette = (uint8)(palette * 16);
	state.paletteMod = 0;
	// Scripts give positions within the whole picture; taking off the scroll gives the place in
	// the visible part.
	state.x = (int16)(x - _scrollX);
	state.y = (int16)(y - _scrollY);
	const uint32 imagesSize = _zoneImages ? (uint32)(_zoneImagesEnd - _zoneImages) : 0;
	BitmapEntry bitmap;
	if (!readBitmapEntry((uint16)image, bitmap)) {
		// An images file without a single entry is an empty or damaged file:
		// the room would stay black under the pointer.
		if (imagesSize < 8) {
			const Common::String file = (getFeatures() & kFeatureOldBundle) ? vgaFileName(_imagesZoneNum, 2) : Common::String("the game file");
			error("prepareImageDraw: the images file of zone %d (%s) holds no image", _imagesZoneNum, file.c_str());
		}
		warning("prepareImageDraw: image %d is not in zone %d", image, _vgaScriptZone);
		return;
	}
	state.height = bitmap.height;
	state.width = bitmap.width;
	if (state.width == 0 || state.height == 0)
		return;
	// The offset comes from the data file. After this check srcPtr lies inside the zone, and the
	// decoders and blits need only watch srcEnd.
	if (bitmap.offset >= imagesSize) {
		warning("prepareImageDraw: the bitmap of image %d lies outside zone %d", image, _vgaScriptZone);
		return;
	}
	state.srcPtr = _zoneImages + bitmap.offset;
	state.srcEnd = _zoneImagesEnd;
	state.drawWidth = state.width;
	state.drawHeight = state.height;
	state.xSkip = state.ySkip = 0;
	state.runLeft = 0;
	state.surf2X = state.surf2Y = 0;
	if (_dumpDrawnImages) {
		// The dump gets its own copy, with flags that describe the stored data and not the way the
		// sprite asks for it to be drawn.
		ImageDrawState dumped = state;
		dumped.flags = bitmap.compressed ? kDrawCompressed : 0;
		dumpSingleBitmap(_imagesZoneNum, (uint16)image, dumped, state.palette);
	}
	const bool pixelGame = isPixelGame();
	// Planes are converted first, because the flips and blits below expect whole pixels in nibbles
	// or bytes.
	if (getFeatures() & kFeaturePlanar) {
		if (!convertImage(state, bitmap.compressed))
			return;
		// The converted rows are plain; a flip asked of packed data stays.
		if (state.flags & kDrawFlippedCompressed)
			state.flags = (uint16)((state.flags & ~kDrawFlippedCompressed) | kDrawFlipped);
		state.flags &= ~kDrawCompressed;
	} else if (pixelGame) {
		// Here bit 0x10 means a scaled overlay, so a flip is not turned into it as it is for the
		// column games below.
		if (bitmap.compressed)
			state.flags |= kDrawCompressed;
	} else if (bitmap.compressed) {
		// Mirroring and unpacking are merged into one flag: flags 0x01 become 0x10, while an
		// unflipped packed image goes from 0x00 to 0x08. The blits must not find both forms set.
		if (state.flags & kDrawFlipped) {
			state.flags &= ~kDrawFlipped;
			state.flags |= kDrawFlippedCompressed;
		} else {
			state.flags |= kDrawCompressed;
		}
	}
	// Backgrounds wider (or, in the Feeble Files, taller) than the screen
	// scroll.
	const bool wide = (getGameType() == kGameTypeSimon2 && state.width > kSimon2ScreenUnits) ||
		(getGameType() == kGameTypeFeeble && state.width > _screenWidth);
	// Scrolling backgrounds bypass clipping and the choice of window. Their routines keep pointers
	// to the data and decode only the strips in view. For Simon 2 the limit of 20 units is 20 * 16
	// = 320 pixels.
	if (wide) {
		drawBackGroundImage(state);
		return;
	}
	if (getGameType() == kGameTypeFeeble && state.height > _screenHeight) {
		drawVertImage(state);
		return;
	}
	if (!pixelGame && (state.flags & (kDrawFlippedCompressed | kDrawFlipped))) {
		const bool bytePixels = !(state.flags & kDrawFlippedCompressed) && hasBytePixels(state);
		// A unit is 16 pixels, so 8 bytes at two pixels a byte or 16 at one: a row of 20 units
		// takes 160 or 320 bytes.
		const uint32 rowBytes = (uint32)state.width * (bytePixels ? 16 : 8);
		// The flip buffer has a fixed size, and neither flip routine checks its writes against it.
		if (rowBytes * state.height > sizeof(_flipBuffer)) {
			warning("prepareImageDraw: image %d is too large to flip", image);
			return;
		}
		if (state.flags & kDrawFlippedCompressed)
			uncompressFlip(state);
		else
			flipImage(state, bytePixels);
		// The mirrored copy is plain data whichever form it came from. All three bits must go, or
		// the blit would try to unpack it.
		state.srcPtr = _flipBuffer;
		state.srcEnd = _flipBuffer + rowBytes * state.height;
		state.flags &= ~(kDrawFlippedCompressed | kDrawFlipped | kDrawCompressed);
	}
	// The second surface is what masked images let through; Simon's drawImage adjusts it for its
	// windows. surfAddr serves the Feeble drawing, while the column games choose their buffer from
	// the window number.
	state.surf2Addr = _frontBuf;
	state.surf2Pitch = _screenWidth;
	state.surfAddr = pixelGame && _backBuf ? _backBuf : _backGroundBuf;
	state.surfPitch = _screenWidth;
	drawImage(&state);
}

// Returns 0 for an image that is not rendered text. The width is taken unshifted from the entry,
// because readBitmapEntry drops its low four bits: a text 100 pixels wide counts there as 6 units,
// and rows stepped by 96 bytes would slant.
uint AGOSEngine::renderedTextWidth(const ImageDrawState &state) const {
	if ((_imagesZoneNum != 2 && _imagesZoneNum != 3) || state.image < 0 || state.image >= kRenderedTextImages ||
		!_renderedText[_imagesZoneNum - 2][state.image])
		return 0;
	const uint32 entryAt = (uint32)state.image * 8;
	if (!_zoneImages || entryAt + 8 > (uint32)(_zoneImagesEnd - _zoneImages))
		return 0;
	return READ_BE_UINT16(_zoneImages + entryAt + 6);
}

// The images file starts with a table of 8-byte entries; image 12 needs bytes 96 to 103. When the
// entry does not fit, false is returned and bitmap is left unset.
bool AGOSEngine::readBitmapEntry(uint16 image, BitmapEntry &bitmap) const {
	const uint32 entryAt = (uint32)image * 8;
	const uint32 imagesSize = _zoneImages ? (uint32)(_zoneImagesEnd - _zoneImages) : 0;
	if (entryAt + 8 > imagesSize)
		return false;
	const byte *entry = _zoneImages + entryAt;
	if (isPixelGame()) {
		// Little-endian, with sizes in pixels. The top bit of the height word is the packing flag:
		// 0x80C8 means packed and 200 rows high.
		bitmap.offset = READ_LE_UINT32(entry);
		bitmap.height = READ_LE_UINT16(entry + 4) & 0x7FFF;
		bitmap.compressed = (entry[5] & kBitmapCompressed) != 0;
		bitmap.width = READ_LE_UINT16(entry + 6);
	} else {
		bitmap.offset = readGameLong(entry);
		// The flag has a byte of its own here, the height is one byte, and the width is stored in
		// pixels but kept in units of 16: 320 becomes 20.
		bitmap.compressed = (entry[4] & kBitmapCompressed) != 0;
		bitmap.height = entry[5];
		bitmap.width = READ_BE_UINT16(entry + 6) >> 4;
	}
	return true;
}

// Unpacks the next column of dh rows and returns it from row ySkip on. A run can continue into the
// following column, so its state stays in the ImageDrawState and columns must be decoded in order,
// including those that are not shown. The result lasts until the next call.
const byte *AGOSEngine::decodeColumn(ImageDrawState &state) {
	byte *dst = state.depackDest;
	const uint height = MIN<uint>(state.dh, sizeof(state.depackDest));
	const byte *src = state.srcPtr;
	for (uint row = 0; row < height; row++) {
		if (state.runLeft == 0) {
			if (src >= state.srcEnd) {
				// Damaged data: the rest of the image is transparent.
				memset(dst + row, 0, height - row);
				break;
			}
			const byte control = *src++;
			// Control 0x03 repeats the next byte 4 times; control 0xFD is followed by 256 - 253 =
			// 3 separate bytes.
			state.runLiteral = control >= 0x80;
			state.runLeft = state.runLiteral ? 256 - control : control + 1;
		}
		if (src >= state.srcEnd) {
			memset(dst + row, 0, height - row);
			state.runLeft = 0;
			break;
		}
		dst[row] = *src;
		// A repeated byte is passed only at its last use, while separate bytes are passed one by
		// one.
		if (state.runLiteral || state.runLeft == 1)
			src++;
		state.runLeft--;
	}
	state.srcPtr = src;
	return state.depackDest + state.ySkip;
}

// Unpacks and mirrors in one pass: with 16 byte columns, column 0 lands in column 15. Each byte
// holds two pixels, so its halves change places too. The work is done on a copy, which leaves the
// caller's read position alone.
void AGOSEngine::uncompressFlip(ImageDrawState &state) {
	const uint columns = state.width * 8, rows = state.height;
	ImageDrawState decoder = state;
	decoder.dh = (uint16)rows;
	decoder.ySkip = 0;
	decoder.runLeft = 0;
	for (uint c = 0; c < columns; c++) {
		const byte *column = decodeColumn(decoder);
		const uint to = columns - 1 - c;
		for (uint r = 0; r < rows; r++) {
			const byte b = column[r];
			_flipBuffer[r * columns + to] = (byte)((b >> 4) | (b << 4));
		}
	}
}

void AGOSEngine::flipImage(ImageDrawState &state, bool bytePixels) {
	// Two pixels a byte swap their nibbles as well.
	const uint rowBytes = state.width * (bytePixels ? 16 : 8);
	const uint32 available = (uint32)(state.srcEnd - state.srcPtr);
	for (uint r = 0; r < state.height; r++) {
		for (uint i = 0; i < rowBytes; i++) {
			const uint32 from = r * rowBytes + (rowBytes - 1 - i);
			// Bytes missing at the end of the data read as 0, which is transparent.
			const byte b = from < available ? state.srcPtr[from] : 0;
			_flipBuffer[r * rowBytes + i] = bytePixels ? b : (byte)((b >> 4) | (b << 4));
		}
	}
}

// True when plain Simon data hold one byte a pixel: in the 32-colour release, or for a palette 0
// picture drawn while setWindowImage holds its lock bit. The answer therefore depends on when it
// is asked as well as on the image.
bool AGOSEngine::hasBytePixels(const ImageDrawState &state) const {
	if (getGameType() != kGameTypeSimon1 && getGameType() != kGameTypeSimon2)
		return false;
	return (getFeatures() & kFeature32Colours) || ((_lockWord & kLockWindowImage) && state.palette == 0);
}

uint AGOSEngine::planeCount(const ImageDrawState &state) const {
	if (getGameType() != kGameTypeSimon1)
		return 4;
	// Simon 1's 32-colour sprites keep their fifth plane; the 16-colour ones
	// of that release use the colours from 0xC0.
	const bool windowPicture = (_lockWord & kLockWindowImage) && state.palette == 0;
	const bool colours32 = (getFeatures() & kFeature32Colours) && state.palette != kColours32Palette;
	// The data do not state their plane count, and convertImage finds every word by it, so a wrong
	// answer here scrambles the whole image.
	return windowPicture || colours32 ? 5 : 4;
}

namespace {

// One plane of a packed bit-plane image, a word at a time: a control byte
// with bit 7 set is followed by that many words (its negative), any other
// by one word given control + 1 times.
struct PlaneWords {
	const byte *pos, *end;
	uint left;
	bool literal;
	uint16 word;

	// A run that is still going counts as data even when pos has reached the end, since its words
	// come from the stored one.
	bool ended() const { return left == 0 && pos >= end; }

	// Bytes 02 12 34 give 0x1234 three times; FE is followed by two separate words. After the end
	// it returns 0, so planes of unequal length can still be read side by side.
	uint16 next() {
		if (left == 0) {
			if (pos >= end)
				return 0;
			const int8 control = (int8)*pos++;
			literal = control < 0;
			// The control byte is widened to int before the sign changes, so 0x80 correctly gives
			// 128 words.
			left = literal ? (uint)-control : (uint)control + 1;
			if (!literal)
				word = readWord();
		}
		left--;
		return literal ? readWord() : word;
	}

	uint16 readWord() {
		// A single leftover byte makes no word; moving pos to the end lets ended() become true.
		if (end - pos < 2) {
			pos = end;
			return 0;
		}
		const uint16 w = READ_BE_UINT16(pos);
		pos += 2;
		return w;
	}
};

const uint kMaxPlanes = 5;
const uint kGroupPixels = 16;

} // End of anonymous namespace

// Rewrites a bit-plane image as rows of whole pixels and points state at the result. The buffer is
// shared and reused, so the pixels last until the next conversion. False means the image cannot be
// drawn.
bool AGOSEngine::convertImage(ImageDrawState &state, bool compressed) {
	const uint planes = planeCount(state);
	const bool colours32 = (getFeatures() & kFeature32Colours) != 0;
	// The 32-colour release draws one byte a pixel, its 16-colour sprites too.
	const bool bytePixels = planes == 5 || colours32;
	const byte base = planes == 4 && colours32 ? kColours32Palette : 0;
	const uint units = state.width, rows = state.height;
	const uint pixelWidth = units * kGroupPixels;
	const uint32 size = (uint32)pixelWidth * rows;
	if (size > _planarBufferSize) {
		delete[] _planarBuffer;
		_planarBuffer = new byte[size];
		_planarBufferSize = size;
	}
	// Groups the data do not reach are never written below, so they must already be transparent.
	memset(_planarBuffer, 0, size);
	const byte *src = state.srcPtr;
	const uint32 available = (uint32)(state.srcEnd - src);
	PlaneWords packed[kMaxPlanes];
	if (compressed) {
		// Packed data begin with one 32-bit offset per plane: 16 bytes for four planes, 20 for
		// five.
		if (available < planes * 4) {
			warning("convertImage: image %d is cut short", state.image);
			return false;
		}
		for (uint p = 0; p < planes; p++) {
			const uint32 at = READ_BE_UINT32(src + p * 4);
			// An offset beyond the data is held to their end, and that plane then reads as zeros.
			packed[p].pos = src + MIN(at, available);
			packed[p].end = state.srcEnd;
			packed[p].left = 0;
			packed[p].literal = false;
			packed[p].word = 0;
		}
	}
	// Simon 1 keeps its plain 16-colour images a whole plane after another.
	const bool wholePlanes = !compressed && planes == 4 && getGameType() == kGameTypeSimon1;
	const uint32 planeWords = (uint32)units * rows;
	// Groups past the end of the data stay empty: a damaged size costs no
	// more work than the data hold.
	uint32 groups = planeWords;
	// Rounded up, so that a group cut short is still visited: 13 bytes in 4 planes give (13 + 7) /
	// 8 = 2 groups. Its missing words read as 0 below.
	if (!compressed)
		groups = MIN<uint32>(groups, wholePlanes ? (available + 1) / 2 : (available + planes * 2 - 1) / (planes * 2));
	for (uint32 g = 0; g < groups; g++) {
		if (compressed) {
			// The loop stops when every plane has run out; while one still has words, the finished
			// ones supply zeros.
			bool ended = true;
			for (uint p = 0; p < planes && ended; p++)
				ended = packed[p].ended();
			if (ended)
				break;
		}
		// Packed images are stored a column of groups after another.
		const uint row = compressed ? g % rows : g / units;
		// With 10 rows and 2 units, group 13 is row 3, column 1 in packed data, but row 6, column
		// 1 in plain data.
		const uint column = compressed ? g / rows : g % units;
		uint16 words[kMaxPlanes];
		for (uint p = 0; p < planes; p++) {
			if (compressed) {
				words[p] = packed[p].next();
				continue;
			}
			// Usually the planes alternate word by word, so group 2 of a four-plane image uses
			// words 8 to 11. With whole planes, plane p starts p * planeWords words in.
			const uint32 index = wholePlanes ? p * planeWords + g : g * planes + p;
			words[p] = (uint64)index * 2 + 2 <= available ? READ_BE_UINT16(src + index * 2) : 0;
		}
		if (bytePixels) {
			byte *out = _planarBuffer + row * pixelWidth + column * kGroupPixels;
			for (uint bit = 0; bit < kGroupPixels; bit++) {
				byte value = 0;
				// Bit 15 is the leftmost pixel, and plane p supplies bit p of its colour: a pixel
				// set in planes 0 and 2 has colour 1 + 4 = 5.
				for (uint p = 0; p < planes; p++)
					value |= (byte)(((words[p] >> (15 - bit)) & 1) << p);
				// Colour 0 must stay 0 to remain transparent, so the base goes only on other
				// colours: 5 becomes 0xC5.
				out[bit] = value ? (byte)(value | base) : 0;
			}
		} else {
			byte *out = _planarBuffer + row * units * 8 + column * 8;
			for (uint bit = 0; bit < kGroupPixels; bit += 2) {
				byte left = 0, right = 0;
				for (uint p = 0; p < planes; p++) {
					left |= (byte)(((words[p] >> (15 - bit)) & 1) << p);
					right |= (byte)(((words[p] >> (14 - bit)) & 1) << p);
				}
				out[bit / 2] = (byte)(left << 4 | right);
			}
		}
	}
	state.srcPtr = _planarBuffer;
	state.srcEnd = _planarBuffer + size;
	return true;
}

// Cuts the image to the visible area and stores what is left in state; false means nothing is
// visible. Afterwards x and y still count in the game's own units, while the skips and drawWidth
// count source bytes.
bool AGOSEngine::drawImageClip(ImageDrawState &state) {
	const VideoWindow &w = _videoWindows[_windowNum < kVideoWindowCount ? _windowNum : 0];
	// The column games clip in 8-pixel units to the window, the pixel games
	// in pixels to the screen.
	const bool pixelGame = isPixelGame();
	int drawWidth = pixelGame ? state.width : state.width * 2;
	int drawHeight = state.height;
	const int maxWidth = pixelGame ? _screenWidth : w.width * 2, maxHeight = pixelGame ? _screenHeight : w.height;
	int x = state.x, y = state.y;
	int xSkip = 0, ySkip = 0;
	if (x < 0) {
		xSkip = -x;
		if (xSkip >= drawWidth)
			return false;
		drawWidth -= xSkip;
		x = 0;
	}
	if (x + drawWidth > maxWidth) {
		drawWidth = maxWidth - x;
		if (drawWidth <= 0)
			return false;
	}
	if (y < 0) {
		ySkip = -y;
		if (ySkip >= drawHeight)
			return false;
		drawHeight -= ySkip;
		y = 0;
	}
	if (y + drawHeight > maxHeight) {
		drawHeight = maxHeight - y;
		if (drawHeight <= 0)
			return false;
	}
	state.x = (int16)x;
	state.y = (int16)y;
	// Eight pixels are four bytes of two-pixel data. An image of 3 units is 6 columns wide; at x
	// -2 two of them are hidden, giving xSkip 8 and drawWidth 16, which is 32 pixels.
	const int bytesPerUnit = pixelGame ? 1 : 4;
	state.xSkip = (uint16)(xSkip * bytesPerUnit);
	state.ySkip = (uint16)ySkip;
	state.drawWidth = (uint16)(drawWidth * bytesPerUnit);
	state.drawHeight = (uint16)drawHeight;
	return state.drawWidth && state.drawHeight;
}

// Chooses between window 4's own buffer, which waits for displayScreen, and drawing elsewhere. The
// default covers Waxworks too, where numbers above 27 do not go to window 4.
bool AGOSEngine::drawsIntoWindow4(uint windowNum) const {
	switch (getGameType()) {
	case kGameTypeElvira1:
		return windowNum != 2 && windowNum != 3 && windowNum != 6;
	case kGameTypeElvira2:
		return windowNum == 4 || windowNum >= 10;
	default:
		return windowNum == 4 || (windowNum >= 10 && windowNum <= 27);
	}
}

// Places a clipped image relative to window 4's corner and marks the area for copying. Window x
// counts 16 pixels and image x counts 8: windows at 4 and 2 with image x 3 give (3 + 2 * 2) * 8 =
// 56.
AGOSEngine::DrawTarget AGOSEngine::window4Target(const ImageDrawState &state, uint pitch) {
	const VideoWindow &w = _videoWindows[_windowNum < kVideoWindowCount ? _windowNum : 0];
	const VideoWindow &w4 = _videoWindows[4];
	DrawTarget t;
	t.dst = _window4BackScn;
	t.pitch = pitch;
	t.rows = pitch ? _window4BufferSize / pitch : 0;
	t.x = (state.x + (w.x - w4.x) * 2) * 8;
	t.y = state.y + w.y - w4.y;
	// drawWidth counts bytes of two pixels, hence the doubling. Negative edges are raised to 0
	// before the cast, as -8 would turn into 65528 and ruin the rectangle.
	updateDirtyRect((uint16)MAX(t.x, 0), (uint16)MAX(t.y, 0), (uint16)MAX(t.x + state.drawWidth * 2, 0),
		(uint16)MAX(t.y + state.drawHeight, 0));
	_window4CopyState = 1;
	return t;
}

// Gives screen coordinates and marks nothing as dirty. For the front buffer the copy to the screen
// depends on the flag set by getFrontBuf.
AGOSEngine::DrawTarget AGOSEngine::screenTarget(const ImageDrawState &state, byte *buffer) const {
	const VideoWindow &w = _videoWindows[_windowNum < kVideoWindowCount ? _windowNum : 0];
	DrawTarget t;
	t.dst = buffer;
	t.pitch = _screenWidth;
	t.rows = _screenHeight;
	t.x = (state.x + w.x * 2) * 8;
	t.y = w.y + state.y;
	return t;
}

void AGOSEngine::drawImage(ImageDrawState *state) {
	if (!drawImageClip(*state))
		return;
	DrawTarget t;
	if (drawsIntoWindow4(_windowNum) && _window4BackScn) {
		t = window4Target(*state, _videoWindows[4].width * 16);
	} else if (getGameType() == kGameTypeElvira1 && _windowNum == 6 && _window6BackScn) {
		t.dst = _window6BackScn;
		t.pitch = kWindow6Width;
		t.rows = kWindow6Height;
		// The buffer holds this window alone, so the window's own position is not added;
		// displayScreen adds it when copying.
		t.x = state->x * 8;
		t.y = state->y;
		_window6CopyState = 1;
	} else {
		t = screenTarget(*state, getFrontBuf());
	}
	if (getGameType() == kGameTypeElvira1 && t.y > kElvira1PanelTop && (state->flags & kDrawOpaque))
		state->paletteMod = 16;
	// The sprite takes its palette from the pixel already under its top left corner: 0x37 there
	// gives palette 0x30. With the corner outside the buffer, the palette it came with stays.
	if ((getGameType() == kGameTypeElvira2 || getGameType() == kGameTypeWaxworks) && t.x >= 0 && t.y >= 0 &&
		(uint)t.x < t.pitch && (uint)t.y < t.rows)
		state->palette = t.dst[t.y * t.pitch + t.x] & 0xF0;
	blitImage(*state, t.dst, t.pitch, t.rows, t.x, t.y);
}

// Handles three kinds of source: background bytes being put back, packed columns, and plain rows
// of two-pixel bytes. Each pixel is tested against the destination because the clipping used
// window sizes and a shift may still move x.
void AGOSEngine::blitImage(ImageDrawState &state, byte *dst, uint pitch, uint rows, int px, int py) {
	const bool opaque = (state.flags & kDrawOpaque) != 0;
	const uint widthPixels = state.drawWidth * 2;
	// Writes one pixel when it lies inside the destination.
	auto put = [&](int x, int y, byte value) {
		if (x >= 0 && y >= 0 && (uint)x < pitch && (uint)y < rows)
			dst[y * pitch + x] = value;
	};
	if (_restoreInProgress) {
		// The background bytes come back as they are.
		for (uint r = 0; r < state.drawHeight; r++) {
			// This source has one byte a pixel, while xSkip and drawWidth count bytes of two, so
			// both are doubled. Colour 0 is copied like any other.
			const byte *src = state.srcPtr + (r + state.ySkip) * state.srcPitch + state.xSkip * 2;
			for (uint i = 0; i < widthPixels; i++) {
				if (src + i < state.srcEnd)
					put(px + (int)i, py + (int)r, (byte)(src[i] + state.paletteMod));
			}
		}
		return;
	}
	// Simon's mask: where the image has a pixel the second surface shows
	// through (with bit flag 88, only over the pixels of colours 32 to 47).
	const bool masked = (state.flags & kDrawMasked) && (getGameType() == kGameTypeSimon1 || getGameType() == kGameTypeSimon2);
	const bool maskOnlyBehind = getGameType() == kGameTypeSimon1 && testBitFlag(kMaskBehindFlag);
	const bool colours32 = (getFeatures() & kFeature32Colours) != 0;
	auto unmask = [&](int x, int y) {
		if (x < 0 || y < 0 || (uint)x >= pitch || (uint)y >= rows || !state.surf2Addr)
			return;
		// The destination may be window 4's buffer while the second surface is a full screen;
		// surf2X and surf2Y bridge the two coordinate systems.
		const int sx = x + state.surf2X, sy = y + state.surf2Y;
		if (sx < 0 || sy < 0 || (uint)sx >= state.surf2Pitch || (uint)sy >= _screenHeight)
			return;
		byte &d = dst[y * pitch + x];
		// In the 32-colour release bit 0x10 marks the pixels that may be replaced. Elsewhere it is
		// an upper half of 2: 0x25 is replaced and 0x35 stays.
		if (maskOnlyBehind && (colours32 ? !(d & 0x10) : (d & 0xF0) != 0x20))
			return;
		d = state.surf2Addr[sy * state.surf2Pitch + sx];
	};
	if (state.flags & kDrawCompressed) {
		int shift = 0;
		if ((state.flags & kDrawShifted) && !opaque)
			shift = (int16)_variables[252];
		// Columns are decoded at full height even when rows are clipped. With fewer rows the runs
		// would fall out of step and the following columns would start in the wrong place.
		state.dh = state.height;
		// Packed data have no index of columns, so those hidden on the left must be decoded and
		// dropped.
		for (uint c = 0; c < state.xSkip; c++)
			decodeColumn(state);
		for (uint c = 0; c < state.drawWidth; c++) {
			const byte *column = decodeColumn(state);
			for (uint r = 0; r < state.drawHeight; r++) {
				const byte b = column[r];
				const int x = px + (int)c * 2 + shift, y = py + (int)r;
				if (masked) {
					if (b >> 4)
						unmask(x, y);
					if (b & 15)
						unmask(x + 1, y);
					continue;
				}
				// Colour 0 is transparent; an opaque image writes it as the bare palette value.
				if ((b >> 4) || opaque)
					put(x, y, (byte)((b >> 4) | state.palette));
				if ((b & 15) || opaque)
					put(x + 1, y, (byte)((b & 15) | state.palette));
			}
		}
		return;
	}
	const uint rowBytes = state.width * 8;
	for (uint r = 0; r < state.drawHeight; r++) {
		const byte *src = state.srcPtr + (r + state.ySkip) * rowBytes + state.xSkip;
		for (uint i = 0; i < state.drawWidth; i++) {
			if (src + i >= state.srcEnd)
				return;
			const byte b = src[i];
			// paletteMod is added before the test for 0, so a raised palette also draws colour 0,
			// as colour 16.
			const byte left = (byte)(state.paletteMod + (b >> 4)), right = (byte)(state.paletteMod + (b & 15));
			if (masked) {
				if (b >> 4)
					unmask(px + (int)i * 2, py + (int)r);
				if (b & 15)
					unmask(px + (int)i * 2 + 1, py + (int)r);
				continue;
			}
			if (left || opaque)
				put(px + (int)i * 2, py + (int)r, (byte)(left | state.palette));
			if (right || opaque)
				put(px + (int)i * 2 + 1, py + (int)r, (byte)(right | state.palette));
		}
	}
}

// Serves both Simon games: picks the buffer from the window, then the blit from the form of the
// data.
void AGOSEngine_Simon1::drawImage(ImageDrawState *state) {
	const bool simon2 = getGameType() == kGameTypeSimon2;
	if (!drawImageClip(*state))
		return;
	DrawTarget t;
	if (!simon2 && (getFeatures() & kFeatureDemo)) {
		// The demo puts its images where Waxworks does.
		t = drawsIntoWindow4(_windowNum) && _window4BackScn ? window4Target(*state, _videoWindows[4].width * 16)
			: screenTarget(*state, getFrontBuf());
	} else if (simon2 || (_windowNum == 3 || _windowNum == 4 || _windowNum >= 10)) {
		// With window 3 in use the images go straight into the background picture, and
		// setWindowImage then has no window buffer to copy from.
		if (!simon2 && _window3Used == 1) {
			t = screenTarget(*state, _backGroundBuf);
		} else {
			const VideoWindow &w4 = _videoWindows[4];
			// Simon 2 keeps window 4's buffer at screen pitch, Simon 1 at the window's own width.
			// Mixing them up would shear the picture.
			t = window4Target(*state, simon2 ? _screenWidth : w4.width * 16);
			if (simon2) {
				// In Simon 2 a mask reveals the background picture. In Simon 1 it reveals the
				// front buffer, a whole screen, so window 4's position has to be added.
				state->surf2Addr = _backGroundBuf;
			} else {
				state->surf2X = (int16)(w4.x * 16);
				state->surf2Y = (int16)w4.y;
			}
		}
	} else {
		t = screenTarget(*state, getFrontBuf());
	}
	if (!t.dst)
		return;
	const bool bytePixels = hasBytePixels(*state);
	if (getFeatures() & kFeature32Colours)
		state->palette = kColours32Palette;
	if (_restoreInProgress) {
		blitImage(*state, t.dst, t.pitch, t.rows, t.x, t.y);
		return;
	}
	const bool compressed = (state->flags & kDrawCompressed) != 0;
	// Rendered text has one byte a pixel and a row length of its own, so it is sorted out ahead of
	// the byte pictures, whose rows are whole units of 16.
	const uint textWidth = renderedTextWidth(*state);
	if (compressed && (getFeatures() & kFeature32Colours))
		blitPacked32(*state, t.dst, t.pitch, t.rows, t.x, t.y);
	else if (!compressed && textWidth)
		blitBytes(*state, t.dst, t.pitch, t.rows, t.x, t.y, textWidth);
	else if (!compressed && bytePixels)
		blitBytes(*state, t.dst, t.pitch, t.rows, t.x, t.y, state->width * 16);
	else
		blitImage(*state, t.dst, t.pitch, t.rows, t.x, t.y);
}

// The source bytes are final colours, so no palette is added. rowBytes comes from the caller
// because rendered text need not fill whole units.
void AGOSEngine::blitBytes(ImageDrawState &state, byte *dst, uint pitch, uint rows, int px, int py, uint rowBytes) {
	// One byte a pixel: x and the clipped sizes count bytes of 4-bit data.
	const bool opaque = (state.flags & kDrawOpaque) != 0;
	const uint skip = state.xSkip * 2, width = state.drawWidth * 2;
	for (uint r = 0; r < state.drawHeight; r++) {
		const int y = py + (int)r;
		if (y < 0 || (uint)y >= rows)
			continue;
		const byte *src = state.srcPtr + (r + state.ySkip) * rowBytes + skip;
		for (uint i = 0; i < width; i++) {
			const int x = px + (int)i;
			if (src + i >= state.srcEnd)
				return;
			if ((src[i] || opaque) && x >= 0 && (uint)x < pitch)
				dst[y * pitch + x] = src[i];
		}
	}
}

void AGOSEngine::blitPacked32(ImageDrawState &state, byte *dst, uint pitch, uint rows, int px, int py) {
	// Rows of 5 bytes to 8 pixels, the leftmost pixel in the top 5 bits.
	const bool opaque = (state.flags & kDrawOpaque) != 0;
	// A unit of 16 pixels at 5 bits each takes 80 bits, or 10 bytes.
	const uint32 rowBytes = (uint32)state.width * 10;
	const uint skip = state.xSkip * 2, width = state.drawWidth * 2;
	const uint32 available = (uint32)(state.srcEnd - state.srcPtr);
	for (uint r = 0; r < state.drawHeight; r++) {
		const int y = py + (int)r;
		const uint32 rowAt = (r + state.ySkip) * rowBytes;
		for (uint i = 0; i < width; i++) {
			const uint pixel = skip + i;
			// Pixel 11 lies in the second group of 5 bytes, at place 3 within it, so the shift is
			// 35 - 15 = 20.
			const uint32 groupAt = rowAt + pixel / 8 * 5;
			if (groupAt + 5 > available)
				return;
			const byte *g = state.srcPtr + groupAt;
			const uint64 bits = (uint64)g[0] << 32 | (uint64)g[1] << 24 | (uint64)g[2] << 16 | (uint64)g[3] << 8 | g[4];
			const byte value = (byte)((bits >> (35 - pixel % 8 * 5)) & 31);
			const int x = px + (int)i;
			if ((value || opaque) && x >= 0 && y >= 0 && (uint)x < pitch && (uint)y < rows)
				dst[y * pitch + x] = value;
		}
	}
}

// Draws into surfAddr with one byte a pixel and x in pixels. Packed images with a scaling bit
// leave for the scale buffer before clipping, since their final size is not yet known.
void AGOSEngine_Feeble::drawImage(ImageDrawState *state) {
	// A scaled sprite stands on its foot point and is clipped as drawn.
	if ((state->flags & kDrawCompressed) && (state->flags & (kDrawFlippedCompressed | kDrawShifted))) {
		drawScaleBufferImage(*state);
		return;
	}
	if (!drawImageClip(*state))
		return;
	byte *dst = state->surfAddr;
	const uint pitch = state->surfPitch, rows = _screenHeight;
	const int px = state->x, py = state->y;
	const bool opaque = (state->flags & kDrawOpaque) != 0;
	if (!dst)
		return;
	auto put = [&](int x, int y, byte v) {
		if (x >= 0 && y >= 0 && (uint)x < pitch && (uint)y < rows)
			dst[y * pitch + x] = v;
	};
	if (!(state->flags & kDrawCompressed)) {
		for (uint r = 0; r < state->drawHeight; r++) {
			const byte *src = state->srcPtr + (r + state->ySkip) * state->width + state->xSkip;
			for (uint i = 0; i < state->drawWidth; i++) {
				if (src + i >= state->srcEnd)
					return;
				byte v = src[i];
				if (v == kFeebleSwappedColour && (state->flags & kDrawFeebleSwap))
					v = kFeebleSwapColour;
				if (v)
					put(px + (int)i, py + (int)r, v);
			}
		}
		return;
	}
	// An overlay drawn only where the last scaled image stands.
	if (getGameType() == kGameTypeFeeble && (state->flags & kDrawMasked) && !testBitFlag(kFeebleOverlayFlag)) {
		// Only the bounding rectangles are compared, and an overlay that touches is drawn whole.
		// _lastScaledRect comes from the latest drawScaledImage, so the result depends on the
		// order of the sprites.
		const int right = px + state->drawWidth, bottom = py + state->drawHeight;
		if (right <= _lastScaledRect.left || px >= _lastScaledRect.right || bottom <= _lastScaledRect.top ||
			py >= _lastScaledRect.bottom)
			return;
	}
	state->dh = state->height;
	for (uint c = 0; c < state->xSkip; c++)
		decodeColumn(*state);
	for (uint c = 0; c < state->drawWidth; c++) {
		const byte *column = decodeColumn(*state);
		for (uint r = 0; r < state->drawHeight; r++) {
			if (column[r] || opaque)
				put(px + (int)c, py + (int)r, column[r]);
		}
	}
}

// A scaled figure is built over several calls. The base picture is decoded at the buffer's corner
// and its place kept in _pendingScaled; overlays are then decoded on top. The call whose priority
// ends in 9 scales the whole onto the surface, at once if that is the base itself.
void AGOSEngine::drawScaleBufferImage(ImageDrawState &state) {
	if (!_scaleBuf)
		return;
	// The sprite of priority 9 (of each ten) is the last overlay of a
	// scaled image: the whole is drawn with it.
	const bool last = _vgaCurSpritePriority % 10 == 9;
	if (state.flags & kDrawFlippedCompressed) {
		// An overlay's position counts within the base picture, not on the screen, so the scroll
		// that prepareImageDraw took off is added back.
		decodeIntoScaleBuffer(state, state.x + _scrollX, state.y + _scrollY, false);
		if (last)
			drawScaledImage(state.surfAddr, _pendingScaled.x, _pendingScaled.y, _pendingScaled.width, _pendingScaled.height);
		return;
	}
	decodeIntoScaleBuffer(state, 0, 0, true);
	if (last) {
		drawScaledImage(state.surfAddr, state.x, state.y, state.width, state.height);
		return;
	}
	_pendingScaled.x = state.x;
	_pendingScaled.y = state.y;
	_pendingScaled.width = state.width;
	_pendingScaled.height = state.height;
}

void AGOSEngine::decodeIntoScaleBuffer(ImageDrawState &state, int x, int y, bool opaque) {
	const int pitch = _screenWidth, rows = _screenHeight;
	state.dh = state.height;
	// decodeColumn returns its result from ySkip on; here whole columns are wanted, and y does the
	// clipping.
	state.ySkip = 0;
	for (int c = 0; c < state.width; c++) {
		const byte *column = decodeColumn(state);
		const int dx = x + c;
		// Tested only after the column is decoded, since a hidden column must still move the data
		// on.
		if (dx < 0 || dx >= pitch)
			continue;
		const int height = MIN<int>(state.height, sizeof(state.depackDest));
		for (int r = MAX(0, -y); r < height && y + r < rows; r++) {
			// The opaque base also writes its zeros, which clears the previous figure out of the
			// area it covers.
			if (column[r] || opaque)
				_scaleBuf[(y + r) * pitch + dx] = column[r];
		}
	}
}

namespace {

// Truncates towards zero, held to the range of the rectangle's fields.
int16 truncateToInt16(float v) {
	// Written as a negated test so that a NaN, which fails every comparison, ends here as well.
	if (!(v > -32768.0f))
		return -32768;
	if (!(v < 32767.0f))
		return 32767;
	return (int16)v;
}

// Where the last scaled image stands, for the scripts.
enum { kScaledTopVar = 20, kScaledLeftVar = 21, kScaledBottomVar = 22, kScaledRightVar = 23 };
// The widest screen a scaled image is drawn on.
const int kMaxScaledColumns = 640;

} // End of anonymous namespace

void AGOSEngine::drawScaledImage(byte *dst, int16 x, int16 y, uint16 width, uint16 height) {
	if (width == 0 || height == 0)
		return;
	// The lower on the screen, the nearer and the larger.
	const float factor = 1.0f + (float)(y + _scrollY - _baseY) * _scale;
	// x is the middle of the image and y its foot. With a factor of 1.5, a 100 by 200 image at
	// 320, 400 spans columns 245 to 395 and starts at row 100.
	const int16 left = truncateToInt16(x - width * factor / 2);
	const int16 right = truncateToInt16(x + width * factor / 2);
	const int16 top = truncateToInt16(y - height * factor);
	const int16 bottom = y;
	const int screenWidth = _screenWidth, screenHeight = _screenHeight;
	if (left >= screenWidth || top >= screenHeight)
		return;
	// Set before the drawing and kept even if nothing is then drawn. An image beyond the right or
	// lower edge returns earlier and leaves the old values standing.
	_lastScaledRect.top = top;
	_lastScaledRect.left = left;
	_lastScaledRect.bottom = bottom;
	_lastScaledRect.right = right;
	writeVariable(kScaledTopVar, (uint16)top);
	writeVariable(kScaledLeftVar, (uint16)left);
	writeVariable(kScaledBottomVar, (uint16)bottom);
	writeVariable(kScaledRightVar, (uint16)right);
	debug(5, "Left %d Right %d Top %d Bottom %d", left, right, top, bottom);
	// Both edges belong to the image: columns 245 to 395 are 151.
	const int rows = bottom - top + 1, columns = right - left + 1;
	if (!dst || rows <= 0 || columns <= 0)
		return;
	const int firstRow = MAX(0, -top), endRow = MIN(rows, screenHeight - top);
	const int firstColumn = MAX(0, -left);
	int endColumn = MIN(MIN(columns, screenWidth - left), firstColumn + kMaxScaledColumns);
	// The source column of each destination column, worked out once.
	uint16 sourceColumns[kMaxScaledColumns];
	for (int j = firstColumn; j < endColumn; j++) {
		// Truncation keeps the source inside the image: for width 100 and 151 columns, the last
		// column reads 100 * 150 / 151 = 99.
		const int column = width * j / columns;
		// The scale buffer is one screen wide, so columns past that have no source.
		if (column >= screenWidth) {
			endColumn = j;
			break;
		}
		sourceColumns[j - firstColumn] = (uint16)column;
	}
	const int visible = endColumn - firstColumn;
	for (int i = firstRow; i < endRow; i++) {
		const int from = height * i / rows;
		if (from >= screenHeight)
			break;
		const byte *src = _scaleBuf + from * screenWidth;
		byte *to = dst + (top + i) * screenWidth + left + firstColumn;
		for (int j = 0; j < visible; j++) {
			const byte v = src[sourceColumns[j]];
			if (v)
				to[j] = v;
		}
	}
}

// Records a wide picture for later scrolling and decodes the part in view. The stored pointers
// lead into the image data, which must stay in memory while scrollScreen can still ask for strips.
void AGOSEngine::drawBackGroundImage(ImageDrawState &state) {
	const bool feeble = getGameType() == kGameTypeFeeble;
	// The Feeble Files count the scroll in pixels, Simon 2 in strips of 8: a picture of 40 units
	// can move 40 * 2 - 40 = 40 strips.
	_scrollXMax = (int16)(feeble ? state.width - _screenWidth : state.width * 2 - kSimon2ScreenStrips);
	_scrollImage = state.srcPtr;
	_scrollImageEnd = state.srcEnd;
	_scrollHeight = state.height;
	int16 x = state.x;
	// A negative value in variable 34 says that the scripts chose the starting position
	// themselves; otherwise the image's own x is used.
	if ((int16)readVariable(kScrollFromVar) < 0)
		x = (int16)readVariable(kScrollXVar);
	_scrollX = x;
	writeVariable(kScrollXVar, (uint16)x);
	byte *dst = feeble ? _backBuf : _window4BackScn;
	if (!dst)
		return;
	const uint pitch = _screenWidth;
	const uint rows = MIN<uint>(state.height, feeble ? _screenHeight : _window4BufferSize / pitch);
	const uint first = feeble ? (uint16)_scrollX / 8 : (uint16)_scrollX;
	const uint strips = _screenWidth / 8;
	for (uint n = 0; n < strips; n++)
		decodeStrip(first + n, dst + n * 8, pitch, rows, !feeble, state.palette);
	updateDirtyRect(0, 0, kScrolledDirtyWidth, state.height);
	_window4CopyState = 1;
}

// Prepares a fresh decoder for one strip. Every strip starts its own runs, so strips, unlike the
// columns of an ordinary image, can be decoded in any order.
bool AGOSEngine::startStrip(uint strip, uint rows, ImageDrawState &decoder) const {
	// The image begins with the place of each strip of 8 pixels.
	const uint32 size = (uint32)(_scrollImageEnd - _scrollImage);
	if ((uint64)strip * 4 + 4 > size)
		return false;
	// Each entry counts from itself.
	const uint64 at = (uint64)strip * 4 + readGameLong(_scrollImage + strip * 4);
	if (at >= size)
		return false;
	memset(&decoder, 0, sizeof(decoder));
	decoder.srcPtr = _scrollImage + at;
	decoder.srcEnd = _scrollImageEnd;
	decoder.dh = (uint16)rows;
	return true;
}

void AGOSEngine::decodeStrip(uint strip, byte *dst, uint pitch, uint rows, bool nibbles, byte palette) {
	ImageDrawState decoder;
	if (!startStrip(strip, rows, decoder))
		return;
	// Eight pixels are four columns of two-pixel bytes in Simon 2, or eight of single pixels in
	// the Feeble Files. When startStrip fails, the destination keeps what it had.
	const uint columns = nibbles ? 4 : 8;
	for (uint c = 0; c < columns; c++) {
		const byte *column = decodeColumn(decoder);
		for (uint r = 0; r < rows; r++) {
			const byte b = column[r];
			if (nibbles) {
				dst[r * pitch + c * 2] = (byte)((b >> 4) | palette);
				dst[r * pitch + c * 2 + 1] = (byte)((b & 15) | palette);
			} else {
				dst[r * pitch + c] = b;
			}
		}
	}
}

void AGOSEngine::drawVertImage(ImageDrawState &state) {
	// Zero here is what makes scrollScreen move the picture up and down instead of sideways.
	_scrollXMax = 0;
	_scrollYMax = (int16)(state.height - _screenHeight);
	_scrollWidth = state.width;
	_scrollImage = state.srcPtr;
	_scrollImageEnd = state.srcEnd;
	int16 y = state.y;
	if ((int16)readVariable(kScrollFromVar) < 0)
		y = (int16)readVariable(kScrollYVar);
	_scrollY = y;
	writeVariable(kScrollYVar, (uint16)y);
	if (!_backBuf || state.width > _screenWidth)
		return;
	for (uint n = 0; n < (uint)_screenHeight / 8; n++)
		decodeRowStrip((uint16)_scrollY / 8 + n, _backBuf + n * 8 * _screenWidth, _screenWidth, state.width);
}

void AGOSEngine::decodeRowStrip(uint strip, byte *dst, uint pitch, uint width) {
	// 8 rows, one column of them after another.
	ImageDrawState decoder;
	// A height of 8 makes each decodeColumn call deliver the 8 pixels of one screen column.
	if (!startStrip(strip, 8, decoder))
		return;
	for (uint x = 0; x < width && x < pitch; x++) {
		const byte *column = decodeColumn(decoder);
		for (uint r = 0; r < 8; r++)
			dst[r * pitch + x] = column[r];
	}
}

// ---------------------------------------------------------------------------
// Window images
// ---------------------------------------------------------------------------

void AGOSEngine::setWindowImageEx(uint16 mode, uint16 vgaResId) {
	// Clears the way for a new picture, waits until the frames of the previous one are composed,
	// and then hands over to setWindowImage.
	_window3Used = 0;
	if (mode == 4) {
		vc29_stopAllSounds();
		// With variable 299 (or 70 in Elvira 2) at 0 the special wall ends with the old room. Both
		// the script's variable and _wallState are cleared, so composeFrame neither draws the wall
		// nor paints over it.
		if (getGameType() == kGameTypeElvira1 && _variables[299] == 0) {
			_variables[293] = 0;
			_wallState = 0;
		} else if (getGameType() == kGameTypeElvira2 && _variables[70] == 0) {
			_variables[71] = 0;
			_wallState = 0;
		}
	}
	// While this bit is set the timer tick runs no VGA events, so the wait below would see no
	// frame composed.
	if (_lockWord & kLockDisplay)
		error("setWindowImageEx: _lockWord & 0x10");
	const bool waxworksOwnModes = getGameType() == kGameTypeWaxworks && (mode == 6 || mode == 8 || mode == 9);
	if (getGameType() != kGameTypeFeeble && getGameType() != kGameTypePuzzlePack && !waxworksOwnModes) {
		// The frames of the display timer count it down; without that
		// timer (before the game's loop runs) it would never reach 0.
		const uint32 start = _system->getMillis();
		while (_partialCopyCountdown != 0 && !_quitRequested) {
			if (_system->getMillis() - start >= kPictureWaitMillis) {
				_partialCopyCountdown = 0;
				break;
			}
			// The wait must go through delay: it runs the ticks, and each composed frame takes one
			// off the countdown.
			delay(1);
		}
	}
	setWindowImage(mode, vgaResId);
}

void AGOSEngine::setWindowImage(uint16 mode, uint16 vgaResId) {
	// hasBytePixels and planeCount read this bit to recognise a window picture, so it must be set
	// before setImage, and every way out has to clear it.
	_lockWord |= kLockWindowImage;
	_windowNum = mode;
	for (VgaTimer &t : _vgaTimers) {
		// A delay of 0 ends the timer list. The display event is set to 2 so that the next frame
		// is not due before the new picture is in place.
		if (t.delay == 0)
			break;
		if (t.type == kDisplayEvent)
			t.delay = 2;
	}
	const bool pixelGame = isPixelGame();
	if (pixelGame)
		vc27_reset();
	if (getGameType() == kGameTypeSimon2 || getGameType() == kGameTypeFeeble) {
		// The old scroll belongs to the old picture. It has to be cleared before setImage, whose
		// script may draw a wide image and set new limits.
		_scrollX = _scrollY = _scrollXMax = _scrollYMax = _scrollFlag = _scrollLastStep = 0;
		_scrollHeight = kDefaultScrollHeight;
		_activeVariables = _variables;
		if ((int16)readVariable(kScrollFromVar) >= 0) {
			writeVariable(kScrollXVar, 0);
			if (getGameType() == kGameTypeFeeble)
				writeVariable(kScrollYVar, 0);
		}
	}
	setImage(vgaResId, false);
	if (pixelGame) {
		// The picture, drawn into the back buffer, is the background from
		// now on, and the whole screen.
		const uint32 screenSize = (uint32)_screenWidth * _screenHeight;
		if (_backBuf)
			memcpy(_backGroundBuf, _backBuf, screenSize);
		memcpy(_frontBuf, _backGroundBuf, screenSize);
		_fullCopyState = 2;
		// The next tick turns the phase to 0, which makes it run the timer list and compose a
		// frame.
		_feebleTickPhase = 1;
		_lockWord &= ~kLockWindowImage;
		return;
	}
	// Two frames must be composed before setWindowImageEx lets another picture in; the change
	// count makes composeFrame work even if no sprite has moved.
	_partialCopyCountdown = 2;
	_pictureChangeCount++;
	if (_window3Used == 1) {
		clearVideoBackGround(3, 0);
		_lockWord &= ~kLockWindowImage;
		return;
	}
	const VideoWindow &w = _videoWindows[mode < kVideoWindowCount ? mode : 0];
	const byte *src;
	uint srcPitch;
	// The picture is copied into the background because the restore list takes its pixels from
	// there; without it the first sprite to move would uncover the old room.
	if (windowImageSource(mode, src, srcPitch)) {
		if (src == _window6BackScn)
			_window6CopyState = 1;
		const uint width = MIN<uint>(w.width * 16, srcPitch);
		for (uint row = 0; row < w.height; row++) {
			byte *to = backGroundRow(w.y + row);
			if (!to || w.x * 16 + width > _screenWidth)
				break;
			const byte *from = src + row * srcPitch;
			if (!windowImageRowInside(from, width))
				break;
			memcpy(to + w.x * 16, from, width);
		}
		_roomPictureHeight = w.height;
		if (getGameType() == kGameTypeElvira1 && mode == 3 && _panelColourShift) {
			// The picture on the screen is moved to the second half of the palette, colour 5
			// becoming 21. The background has been copied already and keeps the unshifted values.
			for (uint row = kElvira1PanelTop; row < _screenHeight; row++) {
				byte *p = _frontBuf + row * _screenWidth;
				for (uint i = 0; i < _screenWidth; i++)
					p[i] = (byte)(p[i] + 16);
			}
		}
		_feebleTickPhase = 1;
		_tickSkipCount = 0;
	}
	_lockWord &= ~kLockWindowImage;
}

// Accepts a row only if it lies wholly inside one of the three buffers windowImageSource can name,
// so a window larger than its buffer ends the copy early.
bool AGOSEngine::windowImageRowInside(const byte *from, uint width) const {
	const byte *buffers[3][2] = {
		{ _window4BackScn, _window4BackScn ? _window4BackScn + _window4BufferSize : nullptr },
		{ _window6BackScn, _window6BackScn ? _window6BackScn + kWindow6Width * kWindow6Height : nullptr },
		{ _frontBuf, _frontBuf + (uint32)_screenWidth * _screenHeight },
	};
	for (const auto &b : buffers) {
		if (b[0] && from >= b[0] && from + width <= b[1])
			return true;
	}
	return false;
}

// Names the buffer a window's picture was drawn in and the length of its rows. False means the
// window has none, and setWindowImage then leaves the background as it is.
bool AGOSEngine::windowImageSource(uint16 mode, const byte *&src, uint &pitch) const {
	const VideoWindow &w = _videoWindows[mode < kVideoWindowCount ? mode : 0];
	const VideoWindow &w4 = _videoWindows[4];
	const byte *front = _frontBuf + w.y * _screenWidth + w.x * 16;
	const uint w4Pitch = w4.width * 16;
	const bool demo = (getFeatures() & kFeatureDemo) != 0;
	src = nullptr;
	pitch = 0;
	switch (getGameType()) {
	case kGameTypeSimon2:
		src = _window4BackScn;
		pitch = _screenWidth;
		break;
	case kGameTypeSimon1:
		if (demo) {
			if (mode == 4 || mode >= 10) {
				src = _window4BackScn;
				pitch = w4Pitch;
			} else if (mode == 3 || mode == 9) {
				src = front;
				pitch = _screenWidth;
			}
		} else if (mode == 4) {
			src = _window4BackScn;
			pitch = w4Pitch;
		} else if (mode >= 10) {
			src = _window4BackScn ? _window4BackScn + w.x * 16 + w.y * _screenWidth : nullptr;
			pitch = w4Pitch;
		} else if (mode == 0) {
			src = front;
			pitch = _screenWidth;
		}
		break;
	case kGameTypeWaxworks:
	case kGameTypeElvira2:
		if (mode == 4 || mode >= 10) {
			src = _window4BackScn;
			pitch = w4Pitch;
		} else if (mode == 3 || (getGameType() == kGameTypeWaxworks && mode == 9)) {
			src = front;
			pitch = _screenWidth;
		}
		break;
	default:
		if (mode == 6) {
			src = _window6BackScn;
			pitch = kWindow6Width;
		} else if (mode == 2 || mode == 3) {
			src = front;
			pitch = _screenWidth;
		} else {
			src = _window4BackScn;
			pitch = w4Pitch;
		}
		break;
	}
	return src != nullptr && pitch != 0;
}

// ---------------------------------------------------------------------------
// Frame composition and the screen
// ---------------------------------------------------------------------------

void AGOSEngine::addToRestoreList(const VgaSprite &sprite) {
	// Notes where a sprite is about to be drawn, so that the next frame can put the background
	// back. The place is stored by value, because the script may move the sprite before then.
	if ((sprite.flags & kDrawNotRestored) || sprite.image == 0)
		return;
	RestoreRecord *r = _restoreList;
	// A null background ends the list and the last slot is kept empty as its end. A sprite that
	// finds no room is drawn but not restored.
	while (r->background && r < _restoreList + kRestoreListCount - 1)
		r++;
	if (r == _restoreList + kRestoreListCount - 1)
		return;
	const uint32 entryAt = (uint32)(uint16)sprite.image * 8;
	if (!_zoneImages || entryAt + 8 > (uint32)(_zoneImagesEnd - _zoneImages))
		return;
	// This is the column games' entry layout, read directly; the Feeble composeFrame passes
	// restored as false and does not come here.
	const byte *entry = _zoneImages + entryAt;
	const VideoWindow &w = _videoWindows[(sprite.windowNum & 0x7FFF) < kVideoWindowCount ? sprite.windowNum & 0x7FFF : 0];
	r->x = (uint16)(sprite.x - _scrollX);
	r->y = (uint16)(sprite.y - _scrollY);
	const int offset = ((w.x * 2 + (int16)r->x) * 8) + (w.y + (int16)r->y) * _screenWidth;
	r->background = _window3Used ? _window4BackScn : _backGroundBuf + MAX(offset, 0);
	// In units of 16 pixels, with one more for masked or packed sprites: 48 pixels give 3 or 4.
	r->width = (uint16)(READ_BE_UINT16(entry + 6) / 16 + ((sprite.flags & (kDrawMasked | kDrawCompressed)) ? 1 : 0));
	r->height = entry[5];
	r->windowNum = sprite.windowNum;
	r->id = sprite.id;
}

// Works from the newest record back to the first and empties the list. _restoreInProgress makes
// blitImage copy finished background bytes instead of decoding an image, while drawImage still
// does the clipping and marks the area.
void AGOSEngine::restoreBackgroundList() {
	RestoreRecord *last = _restoreList;
	while (last->background && last < _restoreList + kRestoreListCount - 1)
		last++;
	_restoreInProgress = true;
	while (last > _restoreList) {
		RestoreRecord &r = *--last;
		r.windowNum &= 0x7FFF;
		_windowNum = r.windowNum;
		ImageDrawState &state = _drawState;
		// _drawState still holds the last image drawn; a leftover paletteMod or skip would distort
		// the background.
		memset(&state, 0, sizeof(state));
		state.flags = kDrawOpaque;
		state.width = r.width;
		state.height = r.height;
		state.x = (int16)r.x;
		state.y = (int16)r.y;
		state.srcPtr = r.background;
		state.srcEnd = _window3Used ? _window4BackScn + _window4BufferSize : _backGroundBuf + (uint32)_screenWidth * _screenHeight;
		state.srcPitch = _window3Used ? _videoWindows[4].width * 16 : _screenWidth;
		drawImage(&state);
		// Zeroing the record also makes its background null, which frees the slot.
		memset(&r, 0, sizeof(r));
	}
	_restoreInProgress = false;
}

// Builds a frame if something has changed: scroll, background, sprites in list order (later ones
// on top), then the special wall. It leaves the result in the off-screen buffers and sets
// _frameReady for the tick to show it.
void AGOSEngine::composeFrame() {
	// A countdown of frames: each composed frame takes one step of it.
	if (_partialCopyCountdown) {
		_partialCopyCountdown--;
		_pictureChangeCount++;
	}
	const bool elvira1 = getGameType() == kGameTypeElvira1, elvira2 = getGameType() == kGameTypeElvira2;
	// The wall was up and the scripts have switched it off, so the background is copied back over
	// its 14 units by 127 rows.
	if (_wallState && ((elvira1 && _variables[293] == 0) || (elvira2 && _variables[71] == 0))) {
		_windowNum = 4;
		ImageDrawState &state = _drawState;
		memset(&state, 0, sizeof(state));
		state.flags = kDrawOpaque;
		state.width = kWallWidth / 16;
		state.height = kWallHeight;
		state.srcPtr = _backGroundBuf + kWallBackgroundOffset;
		state.srcEnd = _backGroundBuf + (uint32)_screenWidth * _screenHeight;
		state.srcPitch = _screenWidth;
		_restoreInProgress = true;
		drawImage(&state);
		_restoreInProgress = false;
		_pictureChangeCount++;
	}
	if (_scrollLastStep == 0 && _pictureChangeCount == 0)
		return;
	// displayScreen applies the palette at 1, so new colours wait until a frame has been composed
	// to go with them.
	if (_paletteState == 2)
		_paletteState = 1;
	_pictureChangeCount = 0;
	// The scroll comes first because the sprites drawn below are placed by the new _scrollX.
	if (getGameType() == kGameTypeSimon2 && _scrollLastStep)
		scrollScreen();
	restoreBackgroundList();
	for (VgaSprite &sprite : _vgaSprites) {
		if (sprite.id == 0)
			break;
		drawSprite(sprite, true);
	}
	if ((elvira1 && _variables[293] != 0) || (elvira2 && (_variables[71] & 2))) {
		debug(0, "Using special wall");
		_wallState = 2;
		drawSpecialWall();
	}
	if (_window6CopyState == 1)
		_window6CopyState = 2;
	if (_window4CopyState == 1)
		_window4CopyState = 2;
	_frameReady = true;
}

// Zone, window, id and priority go into members because prepareImageDraw and the routines under it
// read them there.
void AGOSEngine::drawSprite(VgaSprite &sprite, bool restored) {
	sprite.windowNum &= 0x7FFF;
	makeZoneCurrent(sprite.zoneNum);
	_windowNum = sprite.windowNum;
	_vgaCurSpriteId = sprite.id;
	_vgaCurSpritePriority = sprite.priority;
	// Needs the zone made current above, since the size in the record comes from that zone's image
	// table.
	if (restored)
		addToRestoreList(sprite);
	prepareImageDraw(sprite.image, sprite.palette, sprite.x, sprite.y, sprite.flags);
}

// Needs no restore list: after showing a frame displayScreen refills the back buffer from the
// front buffer (except in dimp), and every sprite is drawn anew on that.
void AGOSEngine_Feeble::composeFrame() {
	if (_paletteState == 2)
		_paletteState = 1;
	if (_scrollFlag)
		scrollEvent();
	const uint count = vgaSpriteCount();
	if (!testBitFlag(kDepthOrderFlag)) {
		for (uint i = 0; i < count; i++)
			drawSprite(_vgaSprites[i], false);
		_frameReady = true;
		return;
	}
	// Depth order: by the foot of the image, its top, or the priority.
	int16 keys[kVgaSpriteCount];
	for (uint i = 0; i < count; i++) {
		const VgaSprite &sprite = _vgaSprites[i];
		if (sprite.flags & kDrawShifted) {
			// A scaled sprite's y is already its foot; a masked one needs its height added, so y
			// 100 and height 50 sort as 150.
			keys[i] = sprite.y;
		} else if (sprite.flags & kDrawMasked) {
			makeZoneCurrent(sprite.zoneNum);
			BitmapEntry bitmap;
			const uint16 height = readBitmapEntry((uint16)sprite.image, bitmap) ? bitmap.height : 0;
			keys[i] = (int16)(sprite.y + height);
		} else {
			keys[i] = (int16)sprite.priority;
		}
	}
	for (;;) {
		int best = -1;
		for (uint i = 0; i < count; i++) {
			// Takes the smallest key, the farthest sprite, first. Of equal keys the later in the
			// list is drawn first, so the earlier one ends up on top.
			if (keys[i] != kDepthDone && (best < 0 || keys[i] <= keys[best]))
				best = (int)i;
		}
		if (best < 0)
			break;
		keys[best] = kDepthDone;
		drawSprite(_vgaSprites[best], false);
	}
	_frameReady = true;
}

// Moves the picture by one strip of 8 pixels, decodes the strip that comes into view into the gap,
// and only then advances the scroll position.
void AGOSEngine::scrollScreen() {
	const bool simon2 = getGameType() == kGameTypeSimon2;
	const uint width = _screenWidth;
	if (_scrollXMax != 0) {
		byte *picture = simon2 ? _backGroundBuf : _frontBuf;
		const uint rows = MIN<uint>(_scrollHeight, _screenHeight);
		const bool left = _scrollLastStep > 0;
		for (uint r = 0; r < rows; r++) {
			byte *row = picture + r * width;
			if (left)
				memmove(row, row + 8, width - 8);
			else
				memmove(row + 8, row, width - 8);
		}
		// Found from the position before the step. Simon 2 at 5 needs strip 45 on the right or 4
		// on the left; the Feeble Files at pixel 80 on a 640-pixel screen need strip 90 or 9.
		int strip;
		if (simon2)
			strip = left ? _scrollX + kSimon2ScreenStrips : _scrollX - 1;
		else
			strip = left ? (_scrollX + (int)width) / 8 : (_scrollX - 8) / 8;
		if (strip >= 0)
			decodeStrip((uint)strip, picture + (left ? width - 8 : 0), width, rows, simon2, 0);
		_scrollX = (int16)(_scrollX + _scrollLastStep);
		writeVariable(kScrollXVar, (uint16)_scrollX);
		if (simon2) {
			// The whole visible picture is copied, which wipes the sprites from window 4;
			// composeFrame draws them again right after.
			if (_window4BackScn)
				memcpy(_window4BackScn, _backGroundBuf, MIN<uint32>((uint32)rows * width, _window4BufferSize));
		} else if (_backBuf) {
			memcpy(_backBuf, _frontBuf, (uint32)width * _screenHeight);
			memcpy(_backGroundBuf, _backBuf, (uint32)rows * width);
		}
		updateDirtyRect(0, 0, kScrolledDirtyWidth, rows);
		_window4CopyState = 1;
	} else {
		const uint rowWidth = MIN<uint>(_scrollWidth, width);
		const bool up = _scrollLastStep > 0;
		const uint moved = (uint)(_screenHeight - 8) * width;
		if (up)
			memmove(_frontBuf, _frontBuf + 8 * width, moved);
		else
			memmove(_frontBuf + 8 * width, _frontBuf, moved);
		// At row 16 of the picture on a 480-row screen, moving on needs row 496, which is strip
		// 62; moving back needs row 8, strip 1.
		const int row = up ? _scrollY + _screenHeight : _scrollY - 8;
		if (row >= 0)
			decodeRowStrip((uint)row / 8, _frontBuf + (up ? (uint)(_screenHeight - 8) * width : 0), width, rowWidth);
		_scrollY = (int16)(_scrollY + _scrollLastStep);
		writeVariable(kScrollYVar, (uint16)_scrollY);
		if (_backBuf) {
			memcpy(_backBuf, _frontBuf, (uint32)width * _screenHeight);
			memcpy(_backGroundBuf, _backBuf, (uint32)width * _screenHeight);
		}
	}
	// One request moves one step; left standing, it would scroll again with every frame.
	_scrollLastStep = 0;
}

void AGOSEngine::fastFadeIn() {
	if (_fadeInRequest & kSlowFade) {
		slowFadeIn();
		return;
	}
	// The palette is set here, so displayScreen has no pending change left to apply.
	_paletteState = 0;
	memcpy(_currentPalette, _displayPalette, kPaletteBytes);
	_system->setPalette(_currentPalette, 0, MIN<uint>(_fadeInRequest, 256));
	_fadeInRequest = 0;
}

// Raises the colours from black so that all arrive together. A component starts when the threshold
// falls to its value and gains 4 a step: 131 starts with 33 steps left, reaches 132 and is held to
// 131.
void AGOSEngine::slowFadeIn() {
	_fadeInRequest &= ~kSlowFade;
	_paletteState = 0;
	memcpy(_currentPalette, _displayPalette, kPaletteBytes);
	byte target[kPaletteBytes];
	memcpy(target, _displayPalette, kPaletteBytes);
	byte working[kPaletteBytes];
	memset(working, 0, sizeof(working));
	const uint entries = MIN<uint>(_fadeInRequest / 3, 256);
	for (int threshold = 255; threshold >= 3 && !_quitRequested; threshold -= 4) {
		for (uint i = 0; i < entries; i++) {
			for (uint c = 0; c < 3; c++) {
				// Never past the target: 64 steps of 4 would take full white
				// round to black.
				if (target[i * 4 + c] >= threshold)
					working[i * 4 + c] = (byte)MIN<uint>(working[i * 4 + c] + 4u, target[i * 4 + c]);
			}
		}
		_system->setPalette(working, 0, MIN<uint>(_fadeEntryCount, 256));
		// Lets a quit request in, which the loop tests at each step. When the fade is reached from
		// a tick, _inVgaTick keeps delay from starting another tick inside it.
		delay(kFadeStepMillis);
	}
	_fadeInRequest = 0;
}

// Blanks the top rows at once, without waiting for a frame. It does nothing in games without a
// back buffer, and the front buffer keeps its picture.
void AGOSEngine::clearSurfaces(uint height) {
	if (!_backBuf)
		return;
	height = MIN<uint>(height, _screenHeight);
	memset(_backBuf, 0, (uint32)height * _screenWidth);
	if (height)
		_system->copyRectToScreen(_backBuf, _screenWidth, 0, 0, _screenWidth, height);
}

// Blinks a star on every usable box. The stars go into the front buffer only, so copying window 4
// over them removes them again.
void AGOSEngine::displayHitAreaStars() {
	const bool simon2 = getGameType() == kGameTypeSimon2;
	const byte colour = simon2 ? kSimon2StarColour : kStarColour;
	const uint limit = simon2 ? _roomPictureHeight : kStarLimit;
	// The scripts' own halt: the pending sprite steps wait out the stars.
	o_haltAnimation();
	for (int round = 0; round < kStarRounds && !_quitRequested; round++) {
		byte *front = getFrontBuf();
		for (uint i = 0; i < kHitAreaCount; i++) {
			const HitArea &ha = _hitAreas[i];
			// In use and not disabled. The same test is repeated for the earlier boxes below, so a
			// hidden box never suppresses a visible one.
			if ((ha.flags & (kBoxInUse | kBoxDisabled)) != kBoxInUse || ha.id == 0 || ha.y >= limit)
				continue;
			// Of boxes with one number, or one item, only the first.
			bool seen = false;
			for (uint j = 0; j < i && !seen; j++) {
				const HitArea &o = _hitAreas[j];
				if ((o.flags & (kBoxInUse | kBoxDisabled)) != kBoxInUse || o.id == 0 || o.y >= limit)
					continue;
				seen = ((ha.flags & kBoxNumbered) && (o.flags & kBoxNumbered) && (ha.flags >> 8) == (o.flags >> 8)) ||
					(ha.item && ha.item == o.item);
			}
			if (seen)
				continue;
			// The scroll counts strips of 8 pixels here: at scroll 5 the centre moves 40 pixels to
			// the left.
			const int cx = ha.x + ha.width / 2 - 8 * _scrollX, cy = ha.y + ha.height / 2;
			if (cx < kStarLeft || cx > kStarRight)
				continue;
			for (int r = 0; r < 9; r++) {
				for (int c = 0; c < 9; c++) {
					const int x = cx - 4 + c, y = cy - 4 + r;
					if ((kStarRows[r] & (0x100 >> c)) && x >= 0 && y >= 0 && x < (int)_screenWidth && y < (int)_screenHeight)
						front[y * _screenWidth + x] = colour;
				}
			}
		}
		delay(kStarMillis);
		// composeFrame would normally raise the copy state from 1 to 2; set to 2 here, the room is
		// copied by the displayScreen call that follows and covers the stars.
		updateDirtyRect(0, 0, kScrolledDirtyWidth, (uint16)limit);
		_window4CopyState = 2;
		displayScreen();
		delay(kStarMillis);
	}
	o_restartAnimation();
}

void AGOSEngine::drawSpecialWall() {
	if (!_window4BackScn)
		return;
	byte *dst = _window4BackScn;
	const bool elvira1 = getGameType() == kGameTypeElvira1;
	if (elvira1) {
		// Every second pixel, alternating by row, so the room shows through; bit 0 of variable 293
		// selects the colour.
		const byte colour = (_variables[293] & 1) ? 13 : 15;
		for (int row = 0; row < kWallHeight; row++) {
			for (int x = row & 1; x < kWallWidth; x += 2)
				dst[row * kWallWidth + x] = colour;
		}
	} else {
		// A thinner pattern: one pixel in four on every third row. Row 0 has columns 0, 4, 8, and
		// row 3 has 2, 6, 10.
		for (int row = 0; row < kWallHeight; row += 3) {
			for (int x = (row / 3) & 1 ? 2 : 0; x < kWallWidth; x += 4)
				dst[row * kWallWidth + x] = 1;
		}
	}
	_window4CopyState = 1;
	updateDirtyRect(0, 0, kWallWidth, kWallHeight);
}

// Shows the composed frame: a pending palette, then the changed parts of windows 4 and 6 into the
// front buffer, then the whole screen. The pixel games show their back buffer instead.
void AGOSEngine::displayScreen() {
	// While a fade is requested the new palette is held back, because fastFadeIn will set it once
	// the picture is out.
	if (_fadeInRequest == 0 && _paletteState == 1) {
		_paletteState = 0;
		if (memcmp(_displayPalette, _currentPalette, kPaletteBytes) != 0) {
			memcpy(_currentPalette, _displayPalette, kPaletteBytes);
			_system->setPalette(_currentPalette, 0, 256);
		}
	}
	if (isPixelGame()) {
		if (_backBuf)
			_system->copyRectToScreen(_backBuf, _screenWidth, 0, 0, _screenWidth, _screenHeight);
		_system->updateScreen();
		// The front buffer holds the picture without sprites, so this gives the next frame a clean
		// start.
		if (getGameId() != kGameIdDimp && _backBuf)
			memcpy(_backBuf, _frontBuf, (uint32)_screenWidth * _screenHeight);
		if (getGameType() == kGameTypeFeeble && _scrollLastStep)
			scrollScreen();
		if (_fadeInRequest)
			fastFadeIn();
		return;
	}
	const VideoWindow &w4 = _videoWindows[4];
	if (_window4CopyState == 2) {
		_window4CopyState = 0;
		if (_dirtyLeft < _dirtyRight && _dirtyTop < _dirtyBottom) {
			const byte *src = _window3Used ? _backGroundBuf : _window4BackScn;
			const uint srcPitch = w4.width * 16;
			const uint srcRows = srcPitch ? (_window3Used ? (uint32)_screenWidth * _screenHeight : _window4BufferSize) / srcPitch : 0;
			for (uint row = _dirtyTop; row < _dirtyBottom && row < srcRows; row++) {
				// The dirty rectangle counts from window 4's corner: with the window at x 2 and a
				// left edge of 16, the copy starts at screen column 48.
				const uint y = w4.y + row;
				const uint x = w4.x * 16 + _dirtyLeft;
				if (y >= _screenHeight || x >= _screenWidth)
					break;
				const uint width = MIN<uint>(MIN<uint>(_dirtyRight, srcPitch) - _dirtyLeft, _screenWidth - x);
				// With the left edge past the row, the subtraction above wraps round, so the copy
				// must not take place.
				if (_dirtyLeft < srcPitch)
					memcpy(_frontBuf + y * _screenWidth + x, src + row * srcPitch + _dirtyLeft, width);
			}
		}
		// An empty rectangle, which the next updateDirtyRect call replaces entirely.
		_dirtyLeft = _dirtyTop = 0xFFFF;
		_dirtyRight = _dirtyBottom = 0;
	}
	if (_window6CopyState == 2 && _window6BackScn) {
		_window6CopyState = 0;
		for (int row = 0; row < kWindow6Height; row++)
			memcpy(_frontBuf + (kWindow6Y + row) * _screenWidth + kWindow6X, _window6BackScn + row * kWindow6Width, kWindow6Width);
	}
	_system->copyRectToScreen(_frontBuf, _screenWidth, 0, 0, _screenWidth, _screenHeight);
	_system->updateScreen();
	_frontBufferHandedOut = false;
	// Comes after the copy, so the colours rise on the new picture and not on the old one.
	if (_fadeInRequest)
		fastFadeIn();
}

} // End of namespace AGOS
