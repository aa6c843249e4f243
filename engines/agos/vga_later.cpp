// The VGA opcodes of Elvira 2 and the games after it: bit flags, window
// palettes and dissolves, effects, the Waxworks pictures and fast fades,
// Simon's walking paths and sprite variables, Simon 2's music sequencer,
// variable tests and marks.

#include "engines/agos/agos.h"
#include "engines/agos/sound.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

const char *const kFile = "engines/agos/vga_later";

// The Feeble Files' VGA scripts use the second variable bank while this
// bit is set.
const uint kFeebleVgaBankFlag = 82;
// A path list stops at the first point whose x equals this mark, so a real point cannot use that
// x.
const uint16 kPathEndMark = 999, kFeeblePathEndMark = 9999;
const int32 kHebrew = Common::HB_ISR;

// Waxworks' raw pictures in its images file.
enum {
	// The offsets depend on each other: 800 + 320 * 200 = 64800 starts the blocks, a block is 800
	// + 144 * 177 = 26288 bytes, and the last strip lies at 64800 + 4 * 26288 + 800 + 208 * 17 +
	// 800 = 175088. Changing one size moves what follows it.
	kPicturePalette = 32,
	kPictureData = 800,
	kPictureBlocks = 64800,
	kPictureBlockSize = 26288,
	kPictureBlockHead = 800,
	kPanelWidth = 144,
	kPanelHeight = 177,
	kStripWidth = 208,
	kStripHeight = 17,
	kLastStrip = 175088
};

} // End of anonymous namespace

// ---------------------------------------------------------------------------
// Elvira 2 on
// ---------------------------------------------------------------------------

void AGOSEngine::vc43_ifBitSet() {
	// Operands are read before _vgaScriptPos is tested, because a null position means the script
	// has ended and must not act. The same order recurs in the handlers below.
	const uint bit = vcReadNextWord();
	if (_vgaScriptPos && !testBitFlag(bit))
		vcSkipNextInstruction();
}

void AGOSEngine::vc44_ifBitClear() {
	const uint bit = vcReadNextWord();
	if (_vgaScriptPos && testBitFlag(bit))
		vcSkipNextInstruction();
}

// Replaces the high nibble of the window's pixels and keeps the low one, which moves the picture
// to another group of 16 colours without redrawing it.
void AGOSEngine::vc45_setWindowPalette() {
	const uint num = vcReadNextWord();
	const uint16 colour = vcReadNextWord();
	if (!_vgaScriptPos || num >= kVideoWindowCount)
		return;
	const VideoWindow &w = _videoWindows[num];
	// Two pixels are handled as one big-endian word. Colour 0x303 becomes 0x3030, so the pixels
	// 0x15 0x2A turn into 0x35 0x3A. Bits 4 to 7 of the colour land in the left pixel's low
	// nibble, so they have to be zero for that pixel to keep its shade.
	const uint16 high = (uint16)((colour & 0xFFF) << 4);
	auto recolour = [&](byte *row, uint bytes) {
		for (uint i = 0; i + 1 < bytes; i += 2) {
			const uint16 word = (uint16)((READ_BE_UINT16(row + i) & 0x0F0F) | high);
			WRITE_BE_UINT16(row + i, word);
		}
	};
	// Window 4 is recoloured in its own back buffer, whose rows are as long as the window is wide.
	// The loop stops before a row that would run past the buffer.
	if (num == 4) {
		const uint pitch = w.width * 16;
		for (uint row = 0; row < w.height && (row + 1) * pitch <= _window4BufferSize; row++)
			recolour(_window4BackScn + row * pitch, pitch);
		return;
	}
	int x = w.x * 16, width = w.width * 16;
	if (getGameType() == kGameTypeElvira2 && num == 7) {
		x -= 8;
		width += 8;
	}
	x = MAX(x, 0);
	// The width turns zero or negative for a window that starts past the right edge; the loop
	// condition below then skips the drawing.
	width = MIN(width, (int)_screenWidth - x);
	byte *screen = screenBuffer();
	for (uint row = w.y; width > 0 && row < (uint)w.y + w.height && row < _screenHeight; row++)
		recolour(screen + row * _screenWidth + x, (uint)width);
}

// Loads 16 colours from the zone's script data into one 16-entry slot of _displayPalette. Slot 2,
// for example, fills entries 32 to 47.
void AGOSEngine::setPaletteSlot(uint slot) {
	const uint16 number = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	const uint32 size = (uint32)(_zoneScriptsEnd - _zoneScripts);
	// The word at offset 6 of the zone gives the start of the palettes, 32 bytes apiece. A zone
	// too short to hold that word gets an offset equal to its size, so the check below rejects it
	// as well.
	const uint32 at = size >= 8 ? READ_BE_UINT16(_zoneScripts + 6) + (uint32)number * 32 : size;
	if (at + 32 > size) {
		warning("setPaletteSlot: palette %d lies outside zone %d", number, _vgaScriptZone);
		return;
	}
	for (uint i = 0; i < 16; i++) {
		const uint16 c = READ_BE_UINT16(_zoneScripts + at + 2 * i);
		byte *p = _displayPalette + (slot * 16 + i) * 4;
		// The channels are expected to run from 0 to 7: 7 becomes 224, while 8 * 32 = 256 would
		// wrap to 0 in a byte.
		p[0] = (byte)(((c >> 8) & 0xF) * 32);
		p[1] = (byte)(((c >> 4) & 0xF) * 32);
		p[2] = (byte)((c & 0xF) * 32);
		p[3] = 0;
	}
	_pictureChangeCount++;
	// The code here that edits _displayPalette also sets this state; a new writer should do the
	// same.
	_paletteState = 2;
}

void AGOSEngine::vc46_setPaletteSlot1() {
	setPaletteSlot(1);
}

void AGOSEngine::vc47_setPaletteSlot2() {
	setPaletteSlot(2);
}

void AGOSEngine::vc48_setPaletteSlot3() {
	setPaletteSlot(3);
}

void AGOSEngine::vc49_setBit() {
	const uint bit = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// The variable bank changes along with the bit, and the bit itself is still stored below
	// because vc82_getpathvalue and checkScrollX test it later.
	if (getGameType() == kGameTypeFeeble && bit == kFeebleVgaBankFlag)
		_activeVariables = _variables2;
	changeBitFlag(bit, 1);
}

void AGOSEngine::vc50_clearBit() {
	const uint bit = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	if (getGameType() == kGameTypeFeeble && bit == kFeebleVgaBankFlag)
		_activeVariables = _variables;
	changeBitFlag(bit, 0);
}

void AGOSEngine::vc51_enableBox() {
	const uint id = vcReadNextWord();
	if (_vgaScriptPos)
		enableHitArea(id);
}

// The sign of the operand selects the kind of sound and its absolute value the number. In the
// pixel games a negative number passes type 2 instead of 1; in Simon 2 it plays as ambient sound.
void AGOSEngine::vc52_playEffect() {
	int16 effect = (int16)vcReadNextWord();
	const bool negative = effect < 0;
	if (negative)
		effect = (int16)-effect;
	if (getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack) {
		// These two words belong to the instruction in the pixel games, so they are read before
		// the test whether to play; otherwise the script would continue in the middle of its
		// operands.
		const int16 pan = (int16)vcReadNextWord();
		const int16 vol = (int16)vcReadNextWord();
		if (_vgaScriptPos)
			loadSound((uint16)effect, pan, vol, negative ? 2 : 1);
		return;
	}
	if (!_vgaScriptPos || !_sound)
		return;
	if (getGameType() == kGameTypeSimon2) {
		if (negative)
			_sound->playAmbient((uint16)effect);
		else
			_sound->playEffects((uint16)effect);
	} else if (getFeatures() & kFeatureTalkie) {
		_sound->playEffects((uint16)effect);
	} else if (getGameId() == kGameIdSimon1Dos) {
		playSting((uint16)effect);
	}
}

// Plots random points together with their mirror images in the other three quarters of the window.
// Fading out writes one colour; fading in takes the low nibbles from window 4's back buffer, read
// with rows of 224 bytes.
void AGOSEngine::dissolve(uint num, bool in, uint16 colour, uint speed) {
	if (num >= kVideoWindowCount)
		return;
	const VideoWindow &w = _videoWindows[num];
	const int dX = (w.width & 0x1FFF) * 8, dY = (w.height + 1) / 2;
	const int x0 = w.x * 16, y0 = w.y;
	if (dX == 0 || dY == 0)
		return;
	// The step count follows the quarter's area. A window 14 units wide and 127 high has dX 112
	// and dY 64, so check is 7168 and steps 57344. Speed 0 gives an interval of 57344 steps
	// between screen updates, speed 7 one of 7168.
	const uint check = (uint)(dX * dY) & 0x3FFF;
	uint steps = ((check * 4) & 0x7FFF) * 2;
	uint interval = (check * 8) / (speed + 1);
	uint countdown = interval;
	byte *screen = screenBuffer();
	// Sampled before the first pixel is written, so a dissolve out stays in the colour group that
	// the window's corner had at the start.
	const byte top = screen[y0 * _screenWidth + x0] & 0xF0;
	bool first = true;
	auto pixel = [&](int x, int y) -> byte * {
		// Mirrored points can miss the screen: with dY 1 and y 1 the mirrored row is 2 - 1 - 2 =
		// -1.
		if (x < 0 || y < 0 || x0 + x >= (int)_screenWidth || y0 + y >= (int)_screenHeight)
			return nullptr;
		return screen + (y0 + y) * _screenWidth + x0 + x;
	};
	while (steps-- && !_quitRequested) {
		// The random limits are inclusive, so x can equal dX. With dX 112 that is column 112, and
		// its mirror is column 111.
		const int x = (int)_rnd.getRandomNumber(dX), y = (int)_rnd.getRandomNumber(dY);
		const int xs[4] = { x, 2 * dX - x - 1, x, 2 * dX - x - 1 };
		const int ys[4] = { y, y, 2 * dY - y - 2, 2 * dY - y - 2 };
		for (int k = 0; k < 4; k++) {
			byte *p = pixel(xs[k], ys[k]);
			if (!p)
				continue;
			if (!in) {
				*p = (byte)(top | colour);
				continue;
			}
			const uint32 from = (uint32)ys[k] * 224 + (uint32)xs[k];
			const byte low = from < _window4BufferSize && xs[k] < 224 ? (_window4BackScn[from] & 0x0F) : 0;
			// The first step drops the high nibble of its two upper points; the other points keep
			// the one on the screen.
			const byte keep = first && k < 2 ? 0 : (*p & 0xF0);
			*p = (byte)(keep | low);
		}
		first = false;
		// A high speed can make the interval 0, and testing for 0 before decrementing keeps the
		// unsigned counter from wrapping; the screen is then updated after that step.
		if (countdown == 0 || --countdown == 0) {
			// During the first half of the steps the interval grows by one per update, so the
			// updates gradually come further apart.
			if (steps >= check * 4)
				interval++;
			countdown = interval;
			_system->copyRectToScreen(screen, _screenWidth, 0, 0, _screenWidth, _screenHeight);
			_system->updateScreen();
			delay(0);
		}
	}
}

void AGOSEngine::vc53_dissolveIn() {
	// This operand is read just to step over it; the window is fixed at 4 in the call below.
	vcReadNextWord();
	const uint speed = vcReadNextWord();
	if (_vgaScriptPos)
		dissolve(4, true, 0, speed);
}

void AGOSEngine::vc54_dissolveOut() {
	const uint num = vcReadNextWord();
	const uint16 colour = vcReadNextWord();
	const uint speed = vcReadNextWord();
	if (_vgaScriptPos)
		dissolve(num, false, colour, speed);
}

void AGOSEngine::vc55_moveBox() {
	const uint id = vcReadNextWord();
	const int16 dx = (int16)vcReadNextWord();
	const int16 dy = (int16)vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	if (HitArea *ha = findHitArea(id)) {
		// The sum is cut to 16 bits, so a negative offset moves the box left or up: x 10 with dx
		// -3 gives 7.
		ha->x = (uint16)(ha->x + dx);
		ha->y = (uint16)(ha->y + dy);
	}
	_hitAreaChangeCount++;
}

// Sends a palette straight to the system without touching _displayPalette. Entries from count on
// become black, as do all 256 when rgb is null. A multiplier of 4 widens 6-bit channels, so 63
// becomes 252.
void AGOSEngine::setSystemPaletteFrom(const byte *rgb, uint count, uint multiply) {
	byte palette[256 * 4];
	memset(palette, 0, sizeof(palette));
	for (uint i = 0; i < count && i < 256; i++) {
		for (int c = 0; c < 3; c++)
			palette[i * 4 + c] = rgb ? (byte)(rgb[i * 3 + c] * multiply) : 0;
	}
	_system->setPalette(palette, 0, 256);
}

void AGOSEngine::vc56_fullScreen() {
	const uint32 size = (uint32)(_zoneImagesEnd - _zoneImages);
	const uint32 pixels = (uint32)_screenWidth * _screenHeight;
	// The picture follows 32 bytes of header and 256 * 3 bytes of palette, which together make the
	// 800 of kPictureData.
	if (!_zoneImages || size < kPictureData + pixels) {
		warning("vc56_fullScreen: zone %d holds no whole picture", _vgaScriptZone);
		return;
	}
	memcpy(screenBuffer(), _zoneImages + kPictureData, pixels);
	setSystemPaletteFrom(_zoneImages + kPicturePalette, 256, 4);
}

void AGOSEngine::vc57_blackPalette() {
	setSystemPaletteFrom(nullptr, 256, 0);
}

void AGOSEngine::vc59_ifEga() {
	// The condition counts as false on every call, so the instruction after this one is skipped.
	vcSkipNextInstruction();
}

// ---------------------------------------------------------------------------
// Waxworks on
// ---------------------------------------------------------------------------

void AGOSEngine::vc61_showPicture() {
	const uint16 n = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// Numbers 1 to 4 draw a panel, 5 draws a strip, and 6 builds the full screen, then the fourth
	// panel and the last strip on top of it.
	if (n < 1 || n > 6) {
		warning("vc61_showPicture: no picture %d", n);
		return;
	}
	const byte *file = _zoneImages;
	const uint32 size = file ? (uint32)(_zoneImagesEnd - _zoneImages) : 0;
	// Copies one rectangle into the front buffer, or warns and returns false without writing when
	// the source or the target would run out of bounds. A missing zone has size 0 and so fails
	// here too.
	auto copy = [&](uint32 from, uint x, uint y, uint width, uint height) {
		if (from + (uint32)width * height > size || x + width > _screenWidth || y + height > _screenHeight) {
			warning("vc61_showPicture: picture %d lies outside zone %d", n, _vgaScriptZone);
			return false;
		}
		for (uint row = 0; row < height; row++)
			memcpy(_frontBuf + (y + row) * _screenWidth + x, file + from + row * width, width);
		_pictureChangeCount++;
		return true;
	};
	// Picture 6 begins with the background. If that fails nothing else is drawn, and the palette
	// stays as it was.
	if (n == 6 && !copy(kPictureData, 0, 0, 320, 200))
		return;
	const uint block = n == 6 ? 3 : n - 1;
	const uint32 blockPicture = kPictureBlocks + kPictureBlockSize * block + kPictureBlockHead;
	if (n <= 4 || n == 6)
		copy(blockPicture, 88, 23, kPanelWidth, kPanelHeight);
	// This strip is the picture of the fifth block, at 64800 + 4 * 26288 + 800 = 170752.
	if (n == 5)
		copy(kPictureBlocks + kPictureBlockSize * 4 + kPictureBlockHead, 56, 157, kStripWidth, kStripHeight);
	// The palette is set after the last copy has succeeded, so a picture 6 without its strip keeps
	// the old colours.
	if (n == 6 && copy(kLastStrip, 56, 157, kStripWidth, kStripHeight))
		setSystemPaletteFrom(file + kPicturePalette, 256, 4);
}

void AGOSEngine::vc62_fastFadeOut() {
	vc29_stopAllSounds();
	const int type = getGameType();
	const bool simon = type == kGameTypeSimon1 || type == kGameTypeSimon2;
	const bool pixel = type == kGameTypeFeeble || type == kGameTypePuzzlePack;
	if (!_skipFadeOut) {
		// Simon's window 4 fades 208 entries and leaves the upper 48 alone. The count is kept in a
		// member and is passed to setPalette below.
		_fadeEntryCount = simon && _windowNum == 4 ? 208 : 256;
		uint steps = 64, amount = 4;
		if (pixel) {
			const bool quick = type == kGameTypeFeeble && testBitFlag(75);
			// Steps times amount is 256 in each variant (64 * 4, 32 * 8, 4 * 64), enough to bring
			// a channel of 255 down to zero.
			steps = quick ? 4 : 32;
			amount = quick ? 64 : 8;
		}
		byte work[256 * 4];
		// The fade darkens a private copy, so _currentPalette still holds the full colours
		// afterwards.
		memcpy(work, _currentPalette, sizeof(work));
		for (uint step = 0; step < steps && !_quitRequested; step++) {
			for (uint i = 0; i < _fadeEntryCount; i++) {
				for (int c = 0; c < 3; c++)
					work[i * 4 + c] = (byte)(work[i * 4 + c] > amount ? work[i * 4 + c] - amount : 0);
			}
			_system->setPalette(work, 0, _fadeEntryCount);
			delay(5);
		}
		// The buffers are cleared once the fade has ended, so the picture does not vanish before
		// it has darkened.
		if (pixel)
			clearSurfaces(_screenHeight);
		else if (type == kGameTypeWaxworks || _windowNum != 4)
			memset(_frontBuf, 0, (uint32)_screenWidth * _screenHeight);
	}
	// Runs even when the fade was skipped; -1 means that no track is waiting.
	if (type == kGameTypeSimon2 && _nextMusic != -1)
		loadMusic((uint)_nextMusic);
}

// Does not fade by itself: it leaves the number of colours in _fadeInRequest. Clearing
// _skipFadeOut lets the next vc62_fastFadeOut fade again.
void AGOSEngine::vc63_fastFadeIn() {
	const int type = getGameType();
	if (type == kGameTypeFeeble || type == kGameTypePuzzlePack)
		_fadeInRequest = 256;
	else if (type == kGameTypeSimon1 || type == kGameTypeSimon2)
		_fadeInRequest = _windowNum == 4 ? 208 : 256;
	if (type == kGameTypePuzzlePack) {
		if (testBitFlag(100))
			puzzleBoardFadeIn();
		else if (testBitFlag(103))
			printf("NameAndTime\n");
		else if (testBitFlag(104))
			printf("HiScoreTable\n");
	}
	_skipFadeOut = false;
}

// ---------------------------------------------------------------------------
// Simon 1 on
// ---------------------------------------------------------------------------

uint16 AGOSEngine::pathEndMark() const {
	return getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack ? kFeeblePathEndMark : kPathEndMark;
}

// Looks up one point of a path; paths count from 1, points from 0. On failure it returns false and
// leaves x and y as they were, so callers must not use them then.
bool AGOSEngine::pathPoint(uint path, uint point, int16 &x, int16 &y) const {
	if (path < 1 || path > kPathCount || !_pathPoints[path - 1])
		return false;
	const byte *p = _pathPoints[path - 1] + point * 4;
	// A point is two words, x and y. A path of three points takes 12 bytes plus a 2-byte mark, so
	// point 3 would need bytes 12 to 15 of 14 and is refused.
	if (p + 4 > _pathEnds[path - 1] || readGameWord(p) == pathEndMark())
		return false;
	x = (int16)readGameWord(p);
	y = (int16)readGameWord(p + 2);
	return true;
}

void AGOSEngine::vc11_clearPathfindArray() {
	memset(_pathPoints, 0, sizeof(_pathPoints));
	memset(_pathEnds, 0, sizeof(_pathEnds));
}

void AGOSEngine::vc17_setPathfindItem() {
	const uint16 number = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// The path is not copied. The table keeps a pointer into the script, so it is valid just as
	// long as that script data stays in memory; vc11_clearPathfindArray drops the pointers.
	const byte *start = _vgaScriptPos;
	// The points run to the end mark; a list without one ends the script.
	while (vgaCodeAvailable(2) && readGameWord(_vgaScriptPos) != pathEndMark()) {
		if (!vgaCodeAvailable(4))
			return;
		_vgaScriptPos += 4;
	}
	if (!_vgaScriptPos)
		return;
	// Steps over the end mark before the number is checked, so a bad path number still leaves the
	// script at its next instruction.
	_vgaScriptPos += 2;
	if (number < 1 || number > kPathCount) {
		warning("vc17_setPathfindItem: no path %d", number);
		return;
	}
	_pathPoints[number - 1] = start;
	_pathEnds[number - 1] = _vgaScriptPos;
}

void AGOSEngine::setLaterPalette() {
	const uint16 slot = vcReadNextWord();
	const uint16 number = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	const bool pixel = getGameType() == kGameTypeFeeble || getGameType() == kGameTypePuzzlePack;
	// The pixel games load all 256 colours and ignore the slot for placement. Elsewhere slot 0
	// takes 32 colours and other slots 16.
	uint colours = pixel ? 256 : slot == 0 ? 32 : 16;
	const uint first = pixel || slot == 0 ? 0 : slot * 16;
	// A palette record holds 32 colours of three bytes. Palette 2 for slot 3 starts at 6 + 2 * 96
	// = 198 and fills entries 48 to 63 with the first half of that record.
	const uint32 at = 6 + (uint32)number * (pixel ? 768 : 96);
	const uint32 size = (uint32)(_zoneScriptsEnd - _zoneScripts);
	if (first + colours > 256 || at + colours * 3 > size) {
		warning("vc22_setPalette: palette %d of slot %d lies outside zone %d", number, slot, _vgaScriptZone);
		return;
	}
	for (uint i = 0; i < colours; i++) {
		byte *p = _displayPalette + (first + i) * 4;
		for (int c = 0; c < 3; c++)
			p[c] = (byte)(_zoneScripts[at + i * 3 + c] * 4);
		p[3] = 0;
	}
	_pictureChangeCount++;
	_paletteState = 2;
}

void AGOSEngine::vc32_copyVar() {
	const uint a = vcReadNextWord();
	const uint b = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	if (b >= (uint)_numVars)
		error("Assertion failed var < _numVars (%s, %d)", kFile, __LINE__);
	// The first operand is the source and the second the target.
	vcWriteVar(b, (int16)vcReadVar(a));
}

void AGOSEngine::vc37_setSpriteOffsetY() {
	const uint var = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	VgaSprite *sprite = findCurSprite();
	sprite->y = (int16)(sprite->y + (int16)vcReadVar(var));
	markSpriteChanged(sprite);
}

void AGOSEngine::vc45_setSpriteX() {
	const uint var = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	VgaSprite *sprite = findCurSprite();
	sprite->x = (int16)vcReadVar(var);
	markSpriteChanged(sprite);
}

void AGOSEngine::vc46_setSpriteY() {
	const uint var = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	VgaSprite *sprite = findCurSprite();
	sprite->y = (int16)vcReadVar(var);
	_pictureChangeCount++;
}

void AGOSEngine::vc47_addVarF() {
	const uint a = vcReadNextWord();
	const uint b = vcReadNextWord();
	// The sum goes back into the first variable, cut to 16 bits.
	if (_vgaScriptPos)
		vcWriteVar(a, (int16)(vcReadVar(a) + vcReadVar(b)));
}

// Splits the height differences along a path into pairs of half steps, written from variable 20
// on. Variable 12 holds the path, 13 the starting point and 14 the number of steps, whose sign
// gives the direction.
void AGOSEngine::vc48_computeYofs() {
	if (isPixelGame()) {
		computeFeebleYofs();
		return;
	}
	const uint path = vcReadVar(12);
	const int16 count = (int16)vcReadVar(14);
	const int dir = count < 0 ? -1 : 1;
	int point = (int)vcReadVar(13);
	uint var = 20;
	int16 x, y, nx, ny;
	// Each step writes two variables, so the loop also stops when a pair would no longer fit.
	for (int step = 0; step < ABS(count) && var + 1 < (uint)_numVars; step++, point += dir) {
		// The sign is tested before the cast, since a point of -1 would turn into a huge unsigned
		// index.
		if (!pathPoint(path, (uint)point, x, y) || point + dir < 0 || !pathPoint(path, (uint)(point + dir), nx, ny)) {
			warning("vc48_computeYofs: path %d has no point %d", path, point + dir);
			return;
		}
		const int d = ny - y;
		// The second half takes the remainder, so a pair adds up to the whole difference: 7 gives
		// 3 and 4, -7 gives -3 and -4.
		vcWriteVar(var++, (int16)(d / 2));
		vcWriteVar(var++, (int16)(d - d / 2));
	}
}

void AGOSEngine::vc59_ifSpeech() {
	if (!_sound || !_sound->isVoiceActive())
		vcSkipNextInstruction();
}

void AGOSEngine::vc61_mask() {
	const int16 image = vcReadVarOrWord();
	const int16 dx = (int16)vcReadNextWord();
	const int16 dy = (int16)vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	VgaSprite *sprite = findCurSprite();
	sprite->image = image;
	sprite->x = (int16)(sprite->x + dx);
	sprite->y = (int16)(sprite->y + dy);
	sprite->flags = 0x24;
	markSpriteChanged(sprite);
}

// ---------------------------------------------------------------------------
// Simon 2 on
// ---------------------------------------------------------------------------

void AGOSEngine::vc56_waitBig() {
	const uint16 count = (uint16)vcReadVarOrWord();
	if (!_vgaScriptPos)
		return;
	// The event carries the position, sprite and zone, so it has to be queued before the position
	// is cleared. Clearing it ends this run, and the script goes on when the event falls due.
	addVgaEvent((uint16)(_displayPeriod * count + _vgaDelayStep), _vgaScriptPos, _vgaCurSpriteId, _vgaScriptZone, kContinueScriptEvent);
	_vgaScriptPos = nullptr;
}

void AGOSEngine::vc58_setPriorities() {
	const uint16 zone = vcReadNextWord();
	const uint16 sprite = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// Sprite and zone are swapped for the target's, because vc23_setPriority works on the current
	// sprite and reads the priority word from the script itself.
	const uint16 savedId = _vgaCurSpriteId, savedZone = _vgaScriptZone;
	_vgaCurSpriteId = sprite;
	_vgaScriptZone = zone;
	if (!vgaCodeAvailable(2))
		return;
	// Remembered beforehand, so the script goes on right after the priority word whatever the call
	// does to the position.
	const byte *after = _vgaScriptPos + 2;
	if (isSpriteLoaded(sprite, zone))
		vc23_setPriority();
	else
		vcReadNextWord();
	_vgaScriptPos = after;
	_vgaCurSpriteId = savedId;
	_vgaScriptZone = savedZone;
}

void AGOSEngine::vc59_stopAnimations() {
	const uint16 zone = vcReadNextWord();
	const uint16 first = vcReadNextWord();
	const uint16 last = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// The counter is wider than 16 bits so that the loop ends when last is 0xFFFF; a 16-bit one
	// would wrap to 0.
	for (uint id = first; id <= last && id <= 0xFFFF; id++)
		stopAnimate(zone, (uint16)id);
}

void AGOSEngine::vc64_ifSpeech() {
	// With subtitles on, Simon 2 counts as not speaking even while a voice plays, except in
	// Hebrew.
	if (getGameType() == kGameTypeSimon2 && _subtitles && _language != kHebrew) {
		vcSkipNextInstruction();
		return;
	}
	vc59_ifSpeech();
}

void AGOSEngine::vc65_slowFadeIn() {
	_fadeEntryCount = _windowNum == 4 ? 208 : 256;
	// The high bit tells this request from the plain 208 or 256 of vc63_fastFadeIn: 256 colours
	// give 0x8300, 208 give 0x8270.
	_fadeInRequest = (uint16)(0x8000 + 3 * _fadeEntryCount);
	_skipFadeOut = false;
}

void AGOSEngine::vc66_ifVarEqual() {
	const uint a = vcReadNextWord();
	const uint b = vcReadNextWord();
	if (_vgaScriptPos && vcReadVar(a) != vcReadVar(b))
		vcSkipNextInstruction();
}

void AGOSEngine::vc67_ifVarLe() {
	const uint a = vcReadNextWord();
	const uint b = vcReadNextWord();
	// Equal values skip the next instruction; it runs for a strictly smaller first variable.
	if (_vgaScriptPos && !(vcReadVar(a) < vcReadVar(b)))
		vcSkipNextInstruction();
}

void AGOSEngine::vc68_ifVarGe() {
	const uint a = vcReadNextWord();
	const uint b = vcReadNextWord();
	// Equal values skip here as well; the first variable must be strictly greater.
	if (_vgaScriptPos && !(vcReadVar(a) > vcReadVar(b)))
		vcSkipNextInstruction();
}

void AGOSEngine::vc69_playSeq() {
	const uint16 track = vcReadNextWord();
	const uint16 loop = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// The loop setting is applied even when the track is already playing, so repeating the
	// instruction changes the looping without a restart.
	_midi.setLoop(loop != 0);
	if (_midi.currentTrack() != (int)track)
		_midi.startTrack(track);
}

void AGOSEngine::vc70_joinSeq() {
	const uint16 track = vcReadNextWord();
	const uint16 loop = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	// Both values stand for no track: the loop setting changes and nothing is queued. In
	// vc72_seque the same values stop the music.
	if (track == 0xFFFF || track == 999)
		_midi.setLoop(loop != 0);
	else
		_midi.queueTrack(track, loop != 0);
}

void AGOSEngine::vc71_ifSeqWaiting() {
	if (!_midi.trackQueued())
		vcSkipNextInstruction();
}

void AGOSEngine::vc72_seque() {
	const uint16 track = vcReadNextWord();
	const uint16 loop = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	if (track == 0xFFFF || track == 999) {
		_midi.stop();
		return;
	}
	_midi.setLoop(loop != 0);
	if (_midi.currentTrack() != (int)track)
		_midi.startTrack(track);
}

void AGOSEngine::vc73_setMark() {
	// The operand takes two bytes and the mark is in the second, so the first has to be read past.
	// Marks 0 to 15 are bits of _marks; higher numbers change nothing.
	vcReadNextByte();
	const uint mark = vcReadNextByte();
	if (_vgaScriptPos && mark < 16)
		_marks |= (uint16)(1 << mark);
}

void AGOSEngine::vc74_clearMark() {
	vcReadNextByte();
	const uint mark = vcReadNextByte();
	if (_vgaScriptPos && mark < 16)
		_marks &= (uint16)~(1 << mark);
}

} // End of namespace AGOS

namespace AGOS {

// ---------------------------------------------------------------------------
// The Feeble Files and the Puzzle Pack
// ---------------------------------------------------------------------------

namespace {

// The bank flag is the same bit 82 as kFeebleVgaBankFlag above; the two must stay equal.
const uint kFeebleHoldScrollFlag = 80, kFeebleBankFlag = 82, kFeebleCentreFlag = 74, kFeebleWalkFlag = 85;
const uint kPuzzleSwapFlag = 120, kPuzzleBoardFlag = 100;
// A layer is 20 by 15 cells with one variable per cell: 1000 to 1299 for the first layer and 1300
// to 1599 for the second.
const uint kBoardZoneVar = 999, kBoardTiles = 1000, kBoardSecondLayer = 1300, kBoardCells = 300;

} // End of anonymous namespace

// Scales a step by the distance from _baseY: larger below it, smaller above. With scale 0.005 and
// offset 10, fifty lines below give 12.5, cut to 12, and forty lines above give 8.
int16 AGOSEngine::scaledStep(int16 offset, int16 y) const {
	if (y > _baseY)
		return (int16)(offset * (1.0f + (float)(y - _baseY) * _scale));
	// Zero has to leave here, or the minimum at the end would turn it into a step of -2.
	if (offset == 0)
		return 0;
	const float r = (float)offset * (1.0f - (float)(_baseY - y) * _scale);
	const double wide = r;
	// Above the base a step is rounded and kept at two pixels or more, so a small offset far up
	// still moves the sprite.
	if (offset > 0)
		return (int16)MAX(2, (int)(wide + 0.5));
	return (int16)MIN(-2, (int)(wide - 0.5));
}

// A scroll under way in the other direction gives way; one in this
// direction, or a step still running, leaves the request alone.
bool AGOSEngine::scrollMayStart(int direction) {
	if (_scrollFlag == 0 && _scrollLastStep != 0)
		return false;
	if ((direction > 0 && _scrollFlag > 0) || (direction < 0 && _scrollFlag < 0))
		return false;
	// A scroll in the other direction is cancelled here even if the caller then finds that the
	// sprite is not near enough to an edge.
	_scrollFlag = 0;
	return true;
}

void AGOSEngine::checkScrollX(int16 offset, int16 x) {
	if (_scrollXMax == 0 || offset == 0)
		return;
	if (getGameType() == kGameTypeFeeble && (testBitFlag(kFeebleHoldScrollFlag) || testBitFlag(kFeebleBankFlag)))
		return;
	if (!scrollMayStart(offset))
		return;
	// Compares the position on the screen, not in the room, and scrolls no further than the room
	// reaches: with _scrollX 200, maximum 400 and x 700 the distance is 500, and the request is
	// 200 instead of 320.
	if (offset > 0 && x - _scrollX >= 480)
		_scrollFlag = (int16)MIN<int>(320, _scrollXMax - _scrollX);
	else if (offset < 0 && x - _scrollX < 161)
		_scrollFlag = (int16)(_scrollX < 320 ? -_scrollX : -320);
}

void AGOSEngine::checkScrollY(int16 offset, int16 y) {
	if (_scrollYMax == 0 || offset == 0)
		return;
	if (getGameType() == kGameTypeFeeble && testBitFlag(kFeebleHoldScrollFlag))
		return;
	if (!scrollMayStart(offset))
		return;
	if (offset < 0 && y - _scrollY < 100)
		_scrollFlag = (int16)(_scrollY < 240 ? -_scrollY : -240);
	else if (offset > 0 && y - _scrollY >= 440)
		_scrollFlag = (int16)MIN<int>(240, _scrollYMax - _scrollY);
}

void AGOSEngine::vc75_setscale() {
	const int16 baseY = (int16)vcReadNextWord();
	const uint16 factor = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	_baseY = baseY;
	// The script gives the scale in millionths, so 5000 means 0.005 per line.
	_scale = (float)factor / 1000000.0f;
}

void AGOSEngine::vc76_setscalexoffs() {
	if (getGameType() == kGameTypePuzzlePack && testBitFlag(kPuzzleSwapFlag)) {
		const uint a = vcReadNextWord(), b = vcReadNextWord();
		// The swap needs just two operands, but the third is read so that the instruction has the
		// same length as in scaledMove.
		vcReadNextWord();
		if (!_vgaScriptPos)
			return;
		VgaSprite *first = nullptr, *second = nullptr;
		for (VgaSprite &s : _vgaSprites) {
			// An id of 0 ends the sprite list, which is why freeBoardSprite keeps the last entry
			// unused.
			if (s.id == 0)
				break;
			if (s.zoneNum == _vgaScriptZone && s.id == vcReadVar(a))
				first = &s;
			if (s.zoneNum == _vgaScriptZone && s.id == vcReadVar(b))
				second = &s;
		}
		if (first && second) {
			SWAP(first->x, second->x);
			SWAP(first->y, second->y);
			_pictureChangeCount++;
		}
		return;
	}
	scaledMove(false);
}

void AGOSEngine::vc77_setscaleyoffs() {
	scaledMove(true);
}

void AGOSEngine::scaledMove(bool vertical) {
	const int16 image = (int16)vcReadNextWord();
	const int16 offset = (int16)vcReadNextWord();
	const uint var = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	VgaSprite *sprite = findCurSprite();
	sprite->image = image;
	int16 &at = vertical ? sprite->y : sprite->x;
	// The step is worked out from y before the move. For a vertical move at refers to that same y,
	// so the order matters.
	at = (int16)(at + scaledStep(offset, sprite->y));
	vcWriteVar(var, at);
	if (vertical)
		checkScrollY(offset, at);
	else
		checkScrollX(offset, at);
	sprite->flags = 0x40;
}

// Puts the sprite on the point given by variables 12 and 13 and stores the coordinates in 15 and
// 16. A missing point leaves sprite and variables unchanged.
void AGOSEngine::vc78_computexy() {
	const uint path = vcReadVar(12), point = vcReadVar(13);
	int16 x, y;
	if (!pathPoint(path, point, x, y)) {
		warning("vc78_computexy: path %d has no point %d", path, point);
		return;
	}
	VgaSprite *sprite = findCurSprite();
	vcWriteVar(15, x);
	vcWriteVar(16, y);
	sprite->x = x;
	sprite->y = y;
	if (getGameType() == kGameTypeFeeble) {
		changeBitFlag(kFeebleWalkFlag, 0);
		if (testBitFlag(kFeebleCentreFlag))
			centreScroll();
	}
}

// Counts the points from the start of the path up to the first one lower than the limit in
// variable 16. Heights 10, 20 and 30 with limit 20 store 2 in variable 13.
void AGOSEngine::vc79_computeposnum() {
	const uint path = vcReadVar(12);
	const int16 limit = (int16)vcReadVar(16);
	uint count = 0;
	int16 x, y;
	while (pathPoint(path, count, x, y) && y <= limit)
		count++;
	vcWriteVar(13, (int16)count);
}

void AGOSEngine::vc80_setoverlayimage() {
	const int16 image = vcReadVarOrWord();
	const int16 dx = (int16)vcReadNextWord();
	const int16 dy = (int16)vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	VgaSprite *sprite = findCurSprite();
	sprite->image = image;
	sprite->x = (int16)(sprite->x + dx);
	sprite->y = (int16)(sprite->y + dy);
	sprite->flags = 0x10;
	_pictureChangeCount++;
}

void AGOSEngine::vc81_setrandom() {
	const uint var = vcReadNextWord();
	const uint16 range = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	if (var >= (uint)_numVars)
		error("Assertion failed var < _numVars (%s, %d)", kFile, __LINE__);
	// The random limit is inclusive, so range 5 gives 0 to 4. Range 0 is handled apart because
	// range - 1 would be negative.
	_variables[var] = range ? (uint16)_rnd.getRandomNumber(range - 1) : 0;
}

void AGOSEngine::vc82_getpathvalue() {
	const uint var = vcReadNextWord();
	if (!_vgaScriptPos)
		return;
	if (var >= (uint)_numVars)
		error("Assertion failed var < _numVars (%s, %d)", kFile, __LINE__);
	// Two buffers with separate read positions; Feeble reads the second while its variable bank
	// flag is set. Past the end the variable gets 0.
	const uint buffer = getGameType() == kGameTypeFeeble && testBitFlag(kFeebleBankFlag) ? 1 : 0;
	byte value = 0;
	if (_pathValueRead[buffer] < kPathValueBytes)
		value = _pathValues[buffer][_pathValueRead[buffer]++];
	else
		warning("vc82_getpathvalue: read past the end of path-value buffer %d", buffer + 1);
	vcWriteVar(var, value);
}

void AGOSEngine::vc83_playsoundloop() {
	const uint16 sound = vcReadNextWord();
	// Volume comes before pan here, the reverse of the order in vc52_playEffect.
	const int16 vol = (int16)vcReadNextWord();
	const int16 pan = (int16)vcReadNextWord();
	if (_vgaScriptPos)
		loadSound(sound, pan, vol, 3);
}

void AGOSEngine::vc84_stopsoundloop() {
	if (_sound)
		_sound->stopSoundLoop();
}

// Finds the path segment under the sprite's x and sets its y on the line between the two points.
// At or past the last point it changes nothing.
void AGOSEngine::computeFeebleYofs() {
	VgaSprite *sprite = findCurSprite();
	const uint path = vcReadVar(12);
	int16 x, y, nx, ny;
	uint passed = 0;
	if (!pathPoint(path, 0, x, y))
		return;
	while (pathPoint(path, passed + 1, nx, ny) && nx <= sprite->x) {
		passed++;
		x = nx;
		y = ny;
	}
	if (!pathPoint(path, passed + 1, nx, ny))
		return;
	// Counts on points 8 pixels apart with x at multiples of 8, as x & 7 is taken as the distance
	// into the segment. Between (16, 100) and (24, 108), a sprite at x 20 gets 100 + 4 * 8 / 8 =
	// 104.
	sprite->y = (int16)(y + ((sprite->x & 7) * (ny - y)) / 8);
	vcWriteVar(11, x);
	vcWriteVar(13, (int16)passed);
}

// The entry returned is claimed only once its id is set, so the caller has to fill it before
// asking for another.
VgaSprite *AGOSEngine::freeBoardSprite() {
	for (VgaSprite &s : _vgaSprites) {
		if (&s == &_vgaSprites[kVgaSpriteCount - 1])
			break;
		if (s.id == 0)
			return &s;
	}
	warning("The puzzle board has no free sprite");
	return nullptr;
}

void AGOSEngine::placeBoardTile(VgaSprite *s, uint16 id, int cell, uint16 priority) {
	s->id = id;
	// The id is also the number of the variable that holds the tile's image.
	s->image = (int16)readVariable(id);
	s->palette = 0;
	s->flags = 0;
	s->priority = priority;
	s->windowNum = 4;
	s->zoneNum = (uint16)readVariable(kBoardZoneVar);
	// The board has 20 cells of 32 pixels in a row: cell 45 lies at column 5, row 2, so x is 160
	// and y 64.
	s->x = (int16)((cell % 20) * 32);
	s->y = (int16)((cell / 20) * 32);
}

void AGOSEngine::puzzleBoardFadeIn() {
	for (uint c = 0; c < 2 * kBoardCells; c++) {
		const uint16 id = (uint16)(kBoardTiles + c);
		// Values up to 99 stand for a cell without a tile and take no sprite.
		if ((uint16)readVariable(id) <= 99)
			continue;
		VgaSprite *s = freeBoardSprite();
		if (!s)
			return;
		placeBoardTile(s, id, c % kBoardCells, 4);
	}
}

// Returns false before reading an operand when the board is not active, so the caller can still
// handle the instruction. Otherwise it consumes all six words.
bool AGOSEngine::puzzleTileSprite() {
	if (getGameType() != kGameTypePuzzlePack || !testBitFlag(kPuzzleBoardFlag))
		return false;
	for (int i = 0; i < 6; i++) {
		const uint16 w = vcReadNextWord();
		if (i == 2 && _vgaScriptPos) {
			// The third word names a variable whose value is the tile's variable number. Tile 1045
			// is cell 45 of the first layer with priority 10, tile 1345 the same cell of the
			// second with priority 20.
			const uint16 t = vcReadVar(w);
			if (t >= (uint)_numVars) {
				warning("vc3_newSprite: tile variable %d is past the variables", t);
				continue;
			}
			VgaSprite *s = freeBoardSprite();
			if (!s)
				continue;
			const bool second = t >= kBoardSecondLayer;
			placeBoardTile(s, t, (int)t - (int)(second ? kBoardSecondLayer : kBoardTiles), second ? 20 : 10);
			s->image = (int16)vcReadVar(t);
			// Into the priority order as if it ran its own script.
			const byte *savedPos = _vgaScriptPos;
			const uint16 savedId = _vgaCurSpriteId, savedZone = _vgaScriptZone;
			byte priority[2];
			WRITE_LE_UINT16(priority, s->priority);
			_vgaCurSpriteId = s->id;
			_vgaScriptZone = s->zoneNum;
			const byte *savedScripts = _zoneScripts, *savedEnd = _zoneScriptsEnd;
			// The two bytes on the stack act as a tiny zone script, with the bounds set to match,
			// so vc23_setPriority can read the priority. The real pointers must be back before the
			// buffer goes out of scope.
			_zoneScripts = _vgaScriptPos = priority;
			_zoneScriptsEnd = priority + 2;
			vc23_setPriority();
			_zoneScripts = savedScripts;
			_zoneScriptsEnd = savedEnd;
			_vgaScriptPos = savedPos;
			_vgaCurSpriteId = savedId;
			_vgaScriptZone = savedZone;
		}
	}
	return true;
}

} // End of namespace AGOS
