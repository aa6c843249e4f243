/*
 * Runs the scripted background animations of a room. loadDat() reads the room's data file and
 * keeps pointers into it, loadSceneShapes() cuts the shapes out of page 3, and setupSceneAnims()
 * takes in each animation's header and moves its script on to the first command. After that, each
 * updateSceneAnims() call runs at most one command per animation, through a table of handlers
 * indexed by the command code. The handlers change the animation's own state, the animator's
 * objects, the player or the sound. Scripts, loop heads and sprite definitions all point into
 * _dat, so they are valid only until the next loadDat().
 */
#include "engines/kyra/sprites.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "engines/kyra/screen.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	kDatLayerTable = 0x0D,
	kDatWalkLimits = 0x15,
	kDatColours = 0x17,
	kDatDefinitionLength = 0x6B,
	kDatDefinitions = 0x6D,
	// Where the entry points start when the definitions length is 2 or less, just behind one
	// 16-bit word at 0x6D.
	kDatNoDefinitionsEntries = 0x6F,
	kDatEntryBytes = 12,
	kRoomColoursOffset = 684,
	kRoomColoursBytes = 60,
	// Counted from the start code: the last field, kHeaderPlay, is a word at 56, so the first
	// command is at 58.
	kAnimHeaderSize = 58,
	kFlagRoomPalette = 0xA0,

	kCodeIgnored1 = 0xFF81,
	kCodeIgnored2 = 0xFF82,
	kCodeEnd = 0xFF83,
	kCodeSprites = 0xFF84,
	kCodeSpritesEnd = 0xFF85,
	kCodeAnim = 0xFF86,
	kCodeAnimEnd = 0xFF87,
	kFirstAnimCommand = 0xFF88
};

// The header of an animation, counted from its start code.
enum AnimHeaderField {
	kHeaderDisable = 4,
	kHeaderLayered = 8,
	kHeaderSortY = 12,
	kHeaderX = 20,
	kHeaderY = 24,
	kHeaderWidth = 28,
	kHeaderHeight = 32,
	kHeaderSprite = 36,
	kHeaderMirrored = 40,
	kHeaderExtraWidth = 44,
	kHeaderExtraHeight = 48,
	kHeaderLayerFlag = 52,
	kHeaderPlay = 56
};

} // End of anonymous namespace

// From code 0xFF88 on: the number of 16-bit parameters and the handler.
#define CMD(n, x) { n, &Sprites::x, #x }
// The null handler makes updateSceneAnims() warn and step over the code word alone, so words that
// follow it are taken as codes in later calls.
#define UNSUPPORTED { 0, 0, 0 }
// The row is the code minus 0xFF88, so the order is fixed and unused codes need their placeholder
// rows. The parameter count sets how far the script advances: 0xFF8D is row 5 with 4 parameters, 2
// + 2 * 4 = 10 bytes. A wrong count would make the next read start in the middle of a command.
const Sprites::AnimCommandEntry Sprites::kAnimCommands[] = {
	CMD(4, a_setImage),                  // 0xFF88
	UNSUPPORTED,                         // 0xFF89
	CMD(1, a_setDelay),                  // 0xFF8A
	CMD(0, a_restart),                   // 0xFF8B
	CMD(0, a_wait),                      // 0xFF8C
	CMD(4, a_setImageMirrored),          // 0xFF8D
	CMD(1, a_loopStart),                 // 0xFF8E
	CMD(0, a_loopEnd),                   // 0xFF8F
	CMD(1, a_setImageAtDefault),         // 0xFF90
	CMD(1, a_setImageAtDefaultMirrored), // 0xFF91
	CMD(1, a_addX),                      // 0xFF92
	CMD(1, a_addY),                      // 0xFF93
	CMD(1, a_subX),                      // 0xFF94
	CMD(1, a_subY),                      // 0xFF95
	CMD(1, a_stopAnim),                  // 0xFF96
	CMD(1, a_setX),                      // 0xFF97
	CMD(1, a_setY),                      // 0xFF98
	CMD(0, a_layerOn),                   // 0xFF99
	CMD(0, a_layerOff),                  // 0xFF9A
	UNSUPPORTED, UNSUPPORTED, UNSUPPORTED, UNSUPPORTED, UNSUPPORTED, UNSUPPORTED,  // 0xFF9B to 0xFFA0
	UNSUPPORTED, UNSUPPORTED, UNSUPPORTED, UNSUPPORTED, UNSUPPORTED, UNSUPPORTED,  // 0xFFA1 to 0xFFA6
	CMD(1, a_startAnim),                 // 0xFFA7
	UNSUPPORTED,                         // 0xFFA8
	UNSUPPORTED,                         // 0xFFA9
	CMD(0, a_playerHideAndRedraw),       // 0xFFAA
	CMD(0, a_playerRedraw),              // 0xFFAB
	UNSUPPORTED,                         // 0xFFAC
	CMD(1, a_playerX),                   // 0xFFAD
	CMD(1, a_playerY),                   // 0xFFAE
	CMD(1, a_playerFrame),               // 0xFFAF
	CMD(1, a_playSound),                 // 0xFFB0
	CMD(0, a_beaconOn),                  // 0xFFB1
	CMD(0, a_beaconOff),                 // 0xFFB2
	CMD(2, a_randomDelay),               // 0xFFB3
	CMD(2, a_randomSound)                // 0xFFB4
};
#undef CMD
#undef UNSUPPORTED

Sprites::Sprites(KyraEngine *vm) : _sceneAnimatorBeacon(0), _vm(vm), _dat(0), _datSize(0), _spriteDefs(0), _spriteDefsEnd(0), _stay(false) {
	memset(_anims, 0, sizeof(_anims));
	memset(_sceneShapes, 0, sizeof(_sceneShapes));
	memset(_drawLayerTable, 0, sizeof(_drawLayerTable));
}

Sprites::~Sprites() {
	delete[] _dat;
	for (uint8 *&shape : _sceneShapes) {
		delete[] shape;
		shape = 0;
	}
	for (Sprite &anim : _anims) {
		delete[] anim.background;
		anim.background = 0;
	}
}

void Sprites::setDrawLayerTable(const uint8 table[8]) {
	memcpy(_drawLayerTable, table, sizeof(_drawLayerTable));
}

// Takes the highest index whose table entry is not zero and not below the screen line y, then
// limits the result to 1 to 6. With the table 1, 50, 80, 100, 0, 0, 0, 0, a y of 90 gives layer 2,
// while 20 matches only index 0 and gives 1.
int Sprites::getDrawLayer(int y) const {
	int layer = 0;
	for (int i = 0; i < 8; ++i)
		if (_drawLayerTable[i] && _drawLayerTable[i] <= y)
			layer = i;
	if (layer == 0)
		return 1;
	return layer > 6 ? 6 : layer;
}

// Replaces the room's data and fills all four entry points. It leaves each animation's script at
// its start code, so setupSceneAnims() has to run before updateSceneAnims(), which would otherwise
// take header words for commands.
void Sprites::loadDat(const char *filename, RoomEntry entries[4]) {
	delete[] _dat;
	_dat = 0;
	_spriteDefs = 0;
	uint32 fileSize = 0;
	_dat = _vm->resource()->fileData(filename, &fileSize);
	_datSize = _dat ? fileSize : 0;
	for (Sprite &anim : _anims) {
		// The background has to be freed first, because the memset wipes the only pointer to it.
		delete[] anim.background;
		memset(&anim, 0, sizeof(anim));
	}
	KYRA_ASSERT(fileSize > 0x6D);

	memcpy(_drawLayerTable, _dat + kDatLayerTable, 8);
	uint16 walkLimits = READ_LE_UINT16(_dat + kDatWalkLimits);
	// Rounds an odd lower limit up to an even one: 0x8831 becomes 0x8832.
	if (walkLimits & 1)
		++walkLimits;
	_vm->setWalkLimits(walkLimits);
	_vm->_roomColoursLoaded = 1;

	Screen *screen = _vm->screen();
	if (_vm->gameFlags().platform == Common::kPlatformAmiga) {
		memcpy(screen->getPalette(3), screen->getPalette(_vm->queryGameFlag(kFlagRoomPalette) ? 4 : 0), kAmigaPaletteSize);
	} else {
		// The base palette is copied first and the room's own colours are laid over it. At three
		// bytes a colour, offset 684 and 60 bytes are colours 228 to 247.
		memcpy(screen->getPalette(1), screen->getPalette(_vm->queryGameFlag(kFlagRoomPalette) ? 3 : 0), kPaletteSize);
		memcpy(screen->getPalette(1) + kRoomColoursOffset, _dat + kDatColours, kRoomColoursBytes);
	}

	const uint16 length = READ_LE_UINT16(_dat + kDatDefinitionLength);
	uint32 at = kDatNoDefinitionsEntries;
	// The length counts from 0x6D, and the entry points follow directly. A length of 0x40 puts
	// them at 0xAD, so the file has to be 0xAD + 12 = 0xB9 bytes long, which the assertion after
	// the loop checks.
	if (length > 2) {
		KYRA_ASSERT(length < fileSize);
		const uint32 end = MIN<uint32>(kDatDefinitions + length, fileSize);
		uint32 pos = kDatDefinitions;
		int nextAnim = 0;
		while (pos + 2 <= end) {
			const uint16 code = READ_LE_UINT16(_dat + pos);
			if (code == kCodeEnd)
				break;
			if (code == kCodeIgnored1 || code == kCodeIgnored2) {
				pos += 2;
			} else if (code == kCodeSprites) {
				// Points at the first definition, behind the code word. loadSceneShapes() reads
				// the list later; here it is only skipped, word by word, up to its end code.
				_spriteDefs = _dat + pos + 2;
				pos += 2;
				while (pos + 2 <= fileSize && READ_LE_UINT16(_dat + pos) != kCodeSpritesEnd)
					pos += 2;
				_spriteDefsEnd = pos;
				pos += 2;
			} else if (code == kCodeAnim) {
				KYRA_ASSERT(nextAnim < MAX_NUM_ANIMS);
				Sprite &anim = _anims[nextAnim++];
				anim.play = 1;
				anim.sprite = 0xFF;
				// Still at the start code, which setupSceneAnims() checks before it reads the
				// header.
				anim.script = anim.scriptPos = _dat + pos;
				uint32 animEnd = pos;
				while (animEnd + 2 <= fileSize && READ_LE_UINT16(_dat + animEnd) != kCodeAnimEnd)
					animEnd += 2;
				KYRA_ASSERT_NAMED(animEnd + 2 <= fileSize, "(uint16)(data - _dat) < fileSize");
				// Includes the start code and the header but not the end code. An animation of
				// length 70 therefore has 70 - 58 = 12 bytes of commands.
				anim.length = (uint16)(animEnd - pos);
				pos = animEnd + 2;
			} else {
				warning("Unknown code in DAT file '%s' offset %d: %x", filename, pos, code);
				pos += 2;
			}
		}
		at = kDatDefinitions + length;
	}
	KYRA_ASSERT_NAMED(at <= fileSize && fileSize - at == kDatEntryBytes, "fileSize - (data - _dat) == 0xC");
	for (int i = 0; i < 4; ++i) {
		// An entry is three bytes, a 16-bit x and an 8-bit y. x is rounded down to a multiple of 4
		// and y to an even line: 311 and 77 become 308 and 76.
		entries[i].x = READ_LE_UINT16(_dat + at + 3 * i) & ~3;
		entries[i].y = _dat[at + 3 * i + 2] & ~1;
	}
}

void Sprites::freeSceneShapes() {
	for (uint8 *&shape : _sceneShapes) {
		delete[] shape;
		shape = 0;
	}
}

// Encodes the shapes from whatever page 3 holds at the time, so the room's picture has to be there
// before the call. A file without definitions just leaves every shape null.
void Sprites::loadSceneShapes() {
	freeSceneShapes();
	if (!_spriteDefs)
		return;
	Screen *screen = _vm->screen();
	const int previousPage = screen->setCurPage(3);
	// A definition is five words: shape number, x, y, width and height. x and width count units of
	// 8 pixels, so an x of 5 is pixel 40. The size test keeps a list without an end code from
	// being read past the file.
	for (const uint8 *def = _spriteDefs; def + 10 <= _dat + _datSize && READ_LE_UINT16(def) != kCodeSpritesEnd; def += 10) {
		const uint16 spriteNum = READ_LE_UINT16(def);
		KYRA_ASSERT(spriteNum < ARRAYSIZE(_sceneShapes));
		const int x = READ_LE_UINT16(def + 2) * 8, y = READ_LE_UINT16(def + 4);
		const int w = READ_LE_UINT16(def + 6) * 8, h = READ_LE_UINT16(def + 8);
		// A number defined twice keeps its last shape; the earlier one is freed here.
		delete[] _sceneShapes[spriteNum];
		_sceneShapes[spriteNum] = screen->encodeShape(x, y, w, h, 2);
	}
	screen->setCurPage(previousPage);
}

// Works once per loadDat(): it moves script past the header, so a second call would no longer find
// the start code and would fail the assertion. Unused slots have a null script and are passed
// over.
void Sprites::setupSceneAnims() {
	const uint16 topLimit = _vm->_walkLimits & 0xFF;
	for (Sprite &anim : _anims) {
		delete[] anim.background;
		anim.background = 0;
		if (!anim.script)
			continue;
		const uint8 *data = anim.script;
		KYRA_ASSERT(READ_LE_UINT16(data) == 0xFF86);
		KYRA_ASSERT(anim.length >= kAnimHeaderSize);
		auto field = [&](int offset) { return READ_LE_UINT16(data + offset); };
		anim.disable = field(kHeaderDisable) != 0;
		anim.layered = field(kHeaderLayered);
		anim.sortY = field(kHeaderSortY);
		// The low byte of the walk limits is the smallest sortY allowed: with limits of 0x8832, a
		// sortY of 40 is raised to 50.
		if (anim.sortY < topLimit)
			anim.sortY = topLimit;
		anim.x = field(kHeaderX);
		anim.y = field(kHeaderY);
		// This field and the other sizes, like the sprite number, keep only the low byte of their
		// word: 0x0104 is read as 4.
		anim.width = data[kHeaderWidth];
		anim.height = data[kHeaderHeight];
		anim.sprite = data[kHeaderSprite];
		anim.mirrored = field(kHeaderMirrored) != 0;
		anim.extraWidth = data[kHeaderExtraWidth];
		anim.extraHeight = data[kHeaderExtraHeight];
		anim.layerFlag = field(kHeaderLayerFlag) != 0;
		anim.play = field(kHeaderPlay) != 0;
		anim.script = anim.scriptPos = data + kAnimHeaderSize;
		// width counts columns of 8 pixels, but extraWidth counts pixels and is converted, with
		// one column added. A width of 4 and an extraWidth of 10 give 4 + (1 + 1) + 1 = 7 columns.
		const int columns = anim.width + (anim.extraWidth ? anim.extraWidth / 8 + 1 : 0) + 1;
		const int size = Screen::getRectSize(columns, anim.height + anim.extraHeight);
		anim.background = new uint8[size];
		KYRA_ASSERT(anim.background);
		memset(anim.background, 0, size);
	}
}

uint16 Sprites::param(const uint8 *params, int n) const {
	return READ_LE_UINT16(params + 2 * n);
}

// One command per animation and call keeps a script that loops without any delay from holding up
// the game. The slots are visited in order, so a start or stop aimed at a higher slot works in the
// same call, and one aimed at a lower slot in the next.
void Sprites::updateSceneAnims() {
	const uint32 now = _vm->system()->getMillis();
	for (int i = 0; i < MAX_NUM_ANIMS; ++i) {
		Sprite &anim = _anims[i];
		// A dueTime of 0 means that no delay was set. A pending delay holds back the whole script,
		// not just a wait command.
		if (!anim.script || !anim.play || (anim.dueTime && anim.dueTime > now))
			continue;
		KYRA_ASSERT_NAMED((anim.scriptPos - anim.script) < anim.length, "(data - _anims[i].script) < _anims[i].length");
		// The length counts from the start code, so the commands end at the
		// end code, 58 bytes before script + length.
		const uint8 *end = anim.script + anim.length - kAnimHeaderSize;
		if (anim.scriptPos > end) {
			// Started again after it ran its end code: what follows belongs
			// to the next animation or the entry points.
			anim.play = 0;
			continue;
		}
		const uint16 code = READ_LE_UINT16(anim.scriptPos);
		const int row = code - kFirstAnimCommand;
		const AnimCommandEntry *entry = (row >= 0 && row < ARRAYSIZE(kAnimCommands) && kAnimCommands[row].proc) ? &kAnimCommands[row] : 0;
		if (!entry) {
			warning("Unsupported anim command %X in script %i", code, i);
			anim.scriptPos += 2;
		} else if (anim.scriptPos + 2 + 2 * entry->params > end) {
			// A command cut by the animation's end ends the animation.
			warning("anim command %X in script %i runs past its end", code, i);
			// scriptPos stays on the cut command, so starting the animation again ends it here
			// once more.
			anim.play = 0;
			continue;
		} else {
			const uint8 *params = anim.scriptPos + 2;
			const uint8 *before = anim.scriptPos;
			// A handler that jumps or waits sets _stay. Comparing positions alone is not enough: a
			// restart that is the script's first command leaves scriptPos unchanged and would be
			// stepped over.
			_stay = false;
			(this->*entry->proc)(i, params, now);
			if (!_stay && anim.scriptPos == before)
				anim.scriptPos += 2 + 2 * entry->params;
		}
		// Stops as soon as the end code is next, so a script that does not jump back plays once.
		if (anim.scriptPos + 2 > end || READ_LE_UINT16(anim.scriptPos) == kCodeAnimEnd)
			anim.play = 0;
	}
}

// Passes the image to the animator's object of the same number and marks it for redrawing; the
// drawing itself happens elsewhere.
void Sprites::refreshSceneAnimObject(uint8 animNum, uint8 shapeNum, uint16 x, uint16 y, bool flipX, bool unkFlag) {
	AnimObject &obj = _vm->animator()->sprites()[animNum];
	obj.refreshFlag = 1;
	obj.bkgdChangeFlag = 1;
	if (unkFlag)
		obj.flags |= 0x200;
	else
		obj.flags &= 0xFD00;
	if (flipX)
		obj.flags |= 1;
	else
		obj.flags &= 0x00FE;
	obj.x1 = (int16)x;
	obj.y1 = (int16)y;
	obj.frameNumber = 0xFFFF;
	// The object only borrows the shape, which _sceneShapes still owns. A number out of range,
	// such as 0xFF, gives the object no shape.
	obj.shape = shapeNum < kSceneShapes ? _sceneShapes[shapeNum] : 0;
}

void Sprites::showImage(int anim, uint16 sprite, uint16 x, uint16 y, bool mirrored, uint32 now) {
	Sprite &a = _anims[anim];
	a.sprite = (uint8)sprite;
	a.mirrored = mirrored ? 1 : 0;
	// Delays count from this moment, see a_setDelay().
	a.lastImageTime = now;
	refreshSceneAnimObject((uint8)anim, a.sprite, x, y, mirrored, a.layerFlag != 0);
}

// The second parameter, param(params, 1), is not used. The position applies to this image only and
// leaves the animation's own x and y alone.
void Sprites::a_setImage(int anim, const uint8 *params, uint32 now) {
	showImage(anim, param(params, 0), param(params, 2), param(params, 3), false, now);
}

void Sprites::a_setImageMirrored(int anim, const uint8 *params, uint32 now) {
	showImage(anim, param(params, 0), param(params, 2), param(params, 3), true, now);
}

void Sprites::a_setImageAtDefault(int anim, const uint8 *params, uint32 now) {
	showImage(anim, param(params, 0), _anims[anim].x, _anims[anim].y, false, now);
}

void Sprites::a_setImageAtDefaultMirrored(int anim, const uint8 *params, uint32 now) {
	showImage(anim, param(params, 0), _anims[anim].x, _anims[anim].y, true, now);
}

void Sprites::a_setDelay(int anim, const uint8 *params, uint32 now) {
	Sprite &a = _anims[anim];
	// The two uses of now cancel out, leaving lastImageTime plus the delay. An image shown at 1000
	// with a delay of 80 milliseconds is due at 1080, however late this command runs, so late
	// updates do not add up.
	a.dueTime = now + param(params, 0) * _vm->tickMillis() - (now - a.lastImageTime);
}

void Sprites::a_randomDelay(int anim, const uint8 *params, uint32 now) {
	Sprite &a = _anims[anim];
	const uint16 minimum = param(params, 0);
	// The random part runs from 0 to minimum + 2, so a minimum of 10 waits between 10 and 22
	// ticks, counted from the last image as in a_setDelay().
	const uint32 r = _rnd.getRandomNumber(minimum + 2);
	a.dueTime = now + (minimum + r) * _vm->tickMillis() - (now - a.lastImageTime);
}

void Sprites::a_restart(int anim, const uint8 *params, uint32 now) {
	(void)params;
	_anims[anim].scriptPos = _anims[anim].script;
	// Drops what is left of a delay, so the first command can run in the next update.
	_anims[anim].dueTime = now;
	_stay = true;
}

void Sprites::a_wait(int anim, const uint8 *params, uint32 now) {
	(void)params;
	// updateSceneAnims() already skips the animation while dueTime lies ahead, so this holds the
	// script only when now equals dueTime.
	if (now <= _anims[anim].dueTime)
		_stay = true;
}

void Sprites::a_loopStart(int anim, const uint8 *params, uint32 now) {
	(void)now;
	_anims[anim].loopCount = param(params, 0);
	// Just behind the single parameter, at the first command of the loop. There is one count and
	// one head per animation, so an inner loop would overwrite the outer one.
	_anims[anim].loopHead = params + 2;
}

void Sprites::a_loopEnd(int anim, const uint8 *params, uint32 now) {
	(void)params;
	(void)now;
	Sprite &a = _anims[anim];
	// The count is the number of jumps back, so the body runs once more than that: a count of 2
	// gives three passes. An end without a start is stepped over.
	if (a.loopCount == 0 || !a.loopHead)
		return;
	--a.loopCount;
	a.scriptPos = a.loopHead;
	_stay = true;
}

// The moves change only the stored position. It reaches the screen with the next
// a_setImageAtDefault() or a_setImageAtDefaultMirrored().
void Sprites::a_addX(int anim, const uint8 *params, uint32 now) { (void)now; _anims[anim].x += param(params, 0); }
void Sprites::a_addY(int anim, const uint8 *params, uint32 now) { (void)now; _anims[anim].y += param(params, 0); }
void Sprites::a_subX(int anim, const uint8 *params, uint32 now) { (void)now; _anims[anim].x -= param(params, 0); }
void Sprites::a_subY(int anim, const uint8 *params, uint32 now) { (void)now; _anims[anim].y -= param(params, 0); }
void Sprites::a_setX(int anim, const uint8 *params, uint32 now) { (void)now; _anims[anim].x = param(params, 0); }
void Sprites::a_setY(int anim, const uint8 *params, uint32 now) { (void)now; _anims[anim].y = param(params, 0); }
void Sprites::a_layerOn(int anim, const uint8 *params, uint32 now) { (void)params; (void)now; _anims[anim].layerFlag = 1; }
void Sprites::a_layerOff(int anim, const uint8 *params, uint32 now) { (void)params; (void)now; _anims[anim].layerFlag = 0; }

void Sprites::a_stopAnim(int anim, const uint8 *params, uint32 now) {
	(void)anim;
	(void)now;
	const uint16 other = param(params, 0);
	if (other >= MAX_NUM_ANIMS)
		return;
	_anims[other].sprite = 0xFF;
	// The script position is kept, so a_startAnim() continues where the animation stopped and does
	// not begin again.
	_anims[other].play = 0;
}

void Sprites::a_startAnim(int anim, const uint8 *params, uint32 now) {
	(void)anim;
	(void)now;
	const uint16 other = param(params, 0);
	if (other < MAX_NUM_ANIMS)
		_anims[other].play = 1;
}

void Sprites::a_playerHideAndRedraw(int anim, const uint8 *params, uint32 now) {
	(void)anim;
	(void)params;
	(void)now;
	ScreenAnimator *animator = _vm->animator();
	AnimObject &player = animator->actors()[0];
	player.refreshFlag = 1;
	player.bkgdChangeFlag = 1;
	// Without a shape the player is left out when the objects are redrawn. The backgrounds are
	// restored first, so that the old picture is gone before the objects are flagged and drawn
	// again.
	player.shape = 0;
	animator->restoreAllObjectBackground();
	animator->flagAllObjectsForRefresh();
	animator->updateAllObjectShapes();
}

void Sprites::a_playerRedraw(int anim, const uint8 *params, uint32 now) {
	(void)anim;
	(void)params;
	(void)now;
	ScreenAnimator *animator = _vm->animator();
	// The player's place and frame may have been set by the commands before.
	animator->animRefreshNPC(0);
	animator->flagAllObjectsForRefresh();
	animator->updateAllObjectShapes();
}

// This and the next two commands change only the character's data; a_playerRedraw() then brings
// the player's object up to date.
void Sprites::a_playerX(int anim, const uint8 *params, uint32 now) { (void)anim; (void)now; _vm->character(0).x1 = (int16)param(params, 0); }
void Sprites::a_playerY(int anim, const uint8 *params, uint32 now) { (void)anim; (void)now; _vm->character(0).y1 = (int16)param(params, 0); }
void Sprites::a_playerFrame(int anim, const uint8 *params, uint32 now) { (void)anim; (void)now; _vm->character(0).animFrame = param(params, 0); }
void Sprites::a_playSound(int anim, const uint8 *params, uint32 now) { (void)anim; (void)now; _vm->snd_playSoundEffect(param(params, 0)); }
void Sprites::a_beaconOn(int anim, const uint8 *params, uint32 now) { (void)anim; (void)params; (void)now; _sceneAnimatorBeacon = 1; }
void Sprites::a_beaconOff(int anim, const uint8 *params, uint32 now) { (void)anim; (void)params; (void)now; _sceneAnimatorBeacon = 0; }

void Sprites::a_randomSound(int anim, const uint8 *params, uint32 now) {
	(void)anim;
	(void)now;
	// Draws from 0 to 100 inclusive, so a second parameter of 100 or more plays the sound every
	// time.
	if (_rnd.getRandomNumber(100) <= param(params, 1))
		_vm->snd_playSoundEffect(param(params, 0));
}

} // End of namespace Kyra
