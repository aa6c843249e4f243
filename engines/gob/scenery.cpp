/*
 * Loads, draws and frees the layered static scenes and the animations that the scripts place on
 * the back surface. A load reads its operands from the script, copies the layers out of a
 * little-endian resource into the record of a slot, and then fetches a piece table and a sprite
 * for each picture. Drawing goes from a layer's plane or frame entry through the piece table to a
 * rectangle of a sprite, which Draw blits. Statics and animations share the sprites by use counts,
 * so a slot's pictures must be released before its picture count is reset. They also share the
 * redraw rectangle: updateAnimLayer measures it or clips to it, and updateStatic repaints the
 * static planes within it.
 */
#include "engines/gob/scenery.h"

#include "common/array.h"
#include "common/debug.h"
#include "common/endian.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/inter.h"
#include "engines/gob/mult.h"
#include "engines/gob/util.h"

#include <string.h>

namespace Gob {

namespace {

// Sizes of the packed records in the resources. A plane is three bytes, two 16-bit coordinates and
// a flag byte; an animation layer's header is five 16-bit values, a flag byte and the 16-bit frame
// count, 13 bytes in all. The fields are not aligned, so they are read byte by byte and never
// through a struct.
const uint32 kPlaneSize = 8;
const uint32 kPieceSize = 5;
const uint32 kPieceRectSize = 8;
const uint32 kAnimLayerHeader = 13;

int16 readS16(const byte *p) {
	return (int16)READ_LE_UINT16(p);
}

// The offset of a frame piece: the low byte plus 128 times the high bits,
// away from zero for a negative low byte.
int16 pieceOffset(int8 low, byte high) {
	// Low byte 5 with high bits 2 gives 5 + 256 = 261, low byte -3 with the same bits gives -3 -
	// 256 = -259.
	return low >= 0 ? (int16)(low + 128 * high) : (int16)(low - 128 * high);
}

} // End of anonymous namespace

Scenery::Scenery(GobEngine *vm) : _captureCounterPtr(0), _vm(vm) {
	memset(_statics, 0, sizeof(_statics));
	memset(_animations, 0, sizeof(_animations));
	memset(_staticPicCount, 0, sizeof(_staticPicCount));
	memset(_staticResId, 0, sizeof(_staticResId));
	memset(_animPicCount, 0, sizeof(_animPicCount));
	memset(_animResId, 0, sizeof(_animResId));
	memset(_staticPicSprite, 0, sizeof(_staticPicSprite));
	memset(_animPicSprite, 0, sizeof(_animPicSprite));
	memset(_spriteUseCount, 0, sizeof(_spriteUseCount));
	memset(_spriteResId, 0, sizeof(_spriteResId));
	_shownStatic = _shownStaticLayer = 0;
	_redrawLeft = _redrawRight = _redrawTop = _redrawBottom = 0;
	_firstPieceLeft = _firstPieceTop = _firstPieceRight = _firstPieceBottom = 0;
}

Scenery::~Scenery() {
	// A zeroed table holds picture counts of 0: freeing it frees nothing.
	// A slot that a reset marked free still holds its records.
	for (int i = 0; i < kMaxStatics; i++) {
		// Freeing the pictures of a loaded slot calls Draw, so Draw must still exist when the
		// scenery is destroyed.
		freeStatic(i);
		dropRecord(_statics[i]);
	}
	for (int i = 0; i < kMaxAnims; i++) {
		freeAnim(i);
		dropRecord(_animations[i]);
	}
}

// Marks the slots free without releasing their records, which stay until the slot is loaded again
// or the scenery is destroyed. The free marks differ: a static without pictures is still a loaded
// one, so its mark is -1, while an animation with 0 pictures counts as free.
void Scenery::clearTables() {
	for (int i = 0; i < kMaxStatics; i++)
		_staticPicCount[i] = -1;
	for (int i = 0; i < kMaxAnims; i++)
		_animPicCount[i] = 0;
	for (int i = 0; i < kSpriteSlots; i++) {
		_spriteUseCount[i] = 0;
		_spriteResId[i] = -1;
	}
	// With -1 here, updateStatic(orderFrom) has nothing to repaint.
	_shownStatic = -1;
	_shownStaticLayer = -1;
}

// Finds a resource in one of two places, chosen by its id. Data from loadExtData is also returned
// in owned and the caller must delete it; for data from loadTotResource owned stays null and the
// caller must leave it alone. A failed load gives null and size 0, which the callers treat as an
// empty resource.
const byte *Scenery::loadResource(int16 id, uint32 &size, byte *&owned) {
	owned = 0;
	size = 0;
	Game &game = *_vm->_game;
	if (id >= Game::kExtIdBase) {
		int32 extSize = 0;
		owned = game.loadExtData(id, 0, 0, &extSize);
		size = owned && extSize > 0 ? (uint32)extSize : 0;
		return owned;
	}
	int16 dataSize = 0;
	const byte *data = game.loadTotResource(id, &dataSize);
	// The size comes back in a signed 16-bit value; the cast reads -25536 as the 40000 bytes it
	// stands for.
	size = data ? (uint16)dataSize : 0;
	return data;
}

bool Scenery::readSlot(int16 &slot, int16 limit, const char *what) {
	// The expression is evaluated even if its result is no good, so the script pointer moves on to
	// the next operand either way.
	_vm->_inter->evalExpr(&slot);
	if (slot >= 0 && slot < limit)
		return true;
	warning("Scenery: %s slot %d does not exist", what, slot);
	return false;
}

// Returns the sprite slot that holds the resource, loading it if no picture uses it yet. A shared
// sprite keeps the size of its first request; the width and height of later ones are ignored.
int8 Scenery::assignSprite(int16 resId, int16 width, int16 height) {
	for (int i = 0; i < kSpriteSlots; i++) {
		if (_spriteUseCount[i] != 0 && _spriteResId[i] == resId) {
			if (_spriteUseCount[i] < 255)
				_spriteUseCount[i]++;
			return (int8)i;
		}
	}
	Draw &draw = *_vm->_draw;
	int slot = kSpriteSlots - 1;
	// Searches from the top down and asks Draw whether a surface is there, since a surface can
	// exist that no use count here knows of.
	while (slot >= 0 && draw.sprite(slot))
		slot--;
	if (slot < 0) {
		warning("Scenery: no free sprite slot for sprite resource %d", resId);
		// The -1 is stored like a slot; blitPiece and releasePictures pass over it, so the picture
		// is just not drawn.
		return -1;
	}
	_spriteUseCount[slot] = 1;
	_spriteResId[slot] = resId;
	draw.createSpriteSurface(slot, width, height, 2);

	draw._destSprite = slot;
	// For kOpLoadSprite the left edge carries the resource id, not a coordinate.
	draw._rectLeft = resId;
	draw._destX = 0;
	draw._destY = 0;
	draw._transparent = 0;
	draw.spriteOperation(Draw::kOpLoadSprite);
	return (int8)slot;
}

// Reads the four words a picture takes in the script: piece table, width, height and sprite. It
// must run after the other operands have been read, as the entries are the last ones of the
// instruction.
void Scenery::loadPictures(int16 count, int16 skipped, PieceTable *tables, byte *isExt, int8 *sprites) {
	Inter &inter = *_vm->_inter;
	for (int16 p = 0; p < count; p++) {
		const int16 tableId = inter.readInt16();
		const int16 width = inter.readInt16();
		const int16 height = inter.readInt16();
		const int16 spriteId = inter.readInt16();

		uint32 size = 0;
		byte *owned = 0;
		const byte *data = loadResource(tableId, size, owned);
		tables[p].data = data;
		// Bytes that don't make up a whole rectangle are left out: a table of 100 bytes has 12
		// pieces.
		tables[p].count = (int32)(size / kPieceRectSize);
		// Notes who owns the table, so that dropDesc later deletes the external ones and leaves
		// those of the game data.
		isExt[p] = owned ? 1 : 0;
		sprites[p] = assignSprite(spriteId, width, height);
	}
	skipPictureEntries(skipped);
}

int16 Scenery::layersCountOf(const byte *data, uint32 size, int16 resId, const char *what) {
	// The resource starts with the number of layers and one 16-bit offset for each, so 5 layers
	// need at least 12 bytes. If they don't fit, the answer is 0 and the caller never reads the
	// offsets.
	const int16 count = size >= 2 ? readS16(data) : 0;
	if (count >= 0 && 2 + 2 * (uint32)count <= size)
		return count;
	warning("Scenery: %s resource %d is too short for its %d layers", what, resId, count);
	return 0;
}

void Scenery::skipPictureEntries(int16 count) {
	// Past the script's end a read moves nothing: stop there rather than
	// read nothing a hundred thousand times.
	for (int32 i = 0; i < 4 * (int32)count; i++) {
		const byte *before = _vm->_global->_scriptPtr;
		_vm->_inter->readInt16();
		if (_vm->_global->_scriptPtr == before)
			break;
	}
}

// Decides which slot a load goes to. True means that slot is valid and the load goes on; false
// means that result is final and the picture entries have been skipped, so the script continues at
// its next instruction.
bool Scenery::settleSlot(char search, bool slotGood, const int16 *picCounts, const int16 *resIds, int16 freeMark,
                         int16 resId, int16 picCount, int16 &slot, int16 &result) {
	if (search) {
		for (int i = 0; i < kMaxStatics; i++) {
			// The resource is loaded already: its plain slot number is returned, while a fresh
			// load returns the slot plus 100, so a caller can tell the two apart.
			if (picCounts[i] != freeMark && resIds[i] == resId) {
				skipPictureEntries(picCount);
				result = (int16)i;
				return false;
			}
			// Moves down to the lowest free slot below the one asked for. With 9 asked for and
			// slots 0 to 2 taken, slot 3 is chosen; if none below is free, the script's own slot
			// stays.
			if (picCounts[i] == freeMark && i < slot)
				slot = (int16)i;
		}
	}
	// A bad slot number matters at once without a search; with one, a free slot may have replaced
	// it, so only the outcome is checked.
	if ((!search && !slotGood) || slot < 0 || slot >= kMaxStatics) {
		skipPictureEntries(picCount);
		result = -1;
		return false;
	}
	return true;
}

// Cuts the picture count down to what the sprite and table arrays are filled for, and returns how
// many entries remain in the script. Those must still be skipped, or the script would go on in the
// middle of them.
int16 Scenery::capPictures(int16 &picCount, int16 resId, const char *what) {
	if (picCount <= kMaxPictures)
		return 0;
	warning("Scenery: %s %d has %d pictures, only %d are loaded", what, resId, picCount, (int)kMaxPictures);
	const int16 skipped = picCount - kMaxPictures;
	picCount = kMaxPictures;
	return skipped;
}

// Looks up one piece rectangle. Pictures are numbered from 1, so 0 names none, while pieces count
// from 0. A true result also proves that picture - 1 is a valid index into the slot's sprites,
// which the drawing code relies on.
bool Scenery::piece(const PieceTable *tables, int16 pictures, int16 picture, int16 index, PieceRect &rect) {
	if (picture < 1 || picture > pictures || index < 0)
		return false;
	const PieceTable &table = tables[picture - 1];
	if (!table.data || index >= table.count)
		return false;
	const byte *p = table.data + kPieceRectSize * index;
	rect.left = readS16(p);
	// The table stores left, right, top, bottom, in that order; the right and bottom edges belong
	// to the piece.
	rect.right = readS16(p + 2);
	rect.top = readS16(p + 4);
	rect.bottom = readS16(p + 6);
	return true;
}

void Scenery::releasePictures(int16 count, const int8 *sprites) {
	for (int16 p = 0; p < count; p++) {
		const int8 slot = sprites[p];
		// Skips pictures that never got a sprite, and counts that clearTables has already set to
		// 0.
		if (slot < 0 || slot >= kSpriteSlots || _spriteUseCount[slot] == 0)
			continue;
		// Another static or animation may still draw from the sprite; the surface goes with its
		// last user.
		if (--_spriteUseCount[slot] == 0) {
			_vm->_draw->freeSprite(slot);
			_spriteResId[slot] = -1;
		}
	}
}

namespace {

// Frees a record's piece tables (the owned ones with them) and its layers
// with the array each layer owns.
template<class Desc, class Layer, class Item>
void dropDesc(Desc &desc, Item *Layer::*owned) {
	// Uses the record's own count and not the slot's picture count, which clearTables may have
	// reset while the tables were still there.
	for (int16 p = 0; p < desc.tablesCount; p++)
		if (desc.pieceTableIsExt[p])
			delete[] desc.pieceTables[p].data;
	delete[] desc.pieceTables;
	delete[] desc.pieceTableIsExt;
	// Cleared pointers and counts make a second call do nothing, which the destructor needs: it
	// calls this after freeStatic or freeAnim has done so.
	desc.pieceTables = 0;
	desc.pieceTableIsExt = 0;
	desc.tablesCount = 0;
	// The member pointer picks the planes of a static layer or the pieces of an animation layer. A
	// layer that lay outside its resource holds null here, which delete[] accepts.
	for (int16 i = 0; i < desc.layersCount; i++)
		delete[] (desc.layers[i].*owned);
	delete[] desc.layers;
	desc.layers = 0;
	desc.layersCount = 0;
}

} // End of anonymous namespace

void Scenery::dropRecord(StaticDesc &desc) {
	dropDesc(desc, &StaticLayer::planes);
}

void Scenery::dropRecord(AnimDesc &desc) {
	dropDesc(desc, &AnimLayer::pieces);
}

int16 Scenery::loadStatic(char search) {
	Inter &inter = *_vm->_inter;
	int16 slot = 0;
	// A bad slot is only remembered at this point, because the remaining operands must be read
	// before the load can give up.
	const bool slotGood = readSlot(slot, kMaxStatics, "static");

	int16 backCount = inter.readInt16();
	if (backCount < 0)
		backCount = 0;
	// Sized once: a script may ask for tens of thousands, and an array
	// grown by its fixed step copied them over and over. Past the script's
	// end a read moves nothing and gives 0, as the rest already holds.
	Common::Array<int16> backgrounds;
	backgrounds.resize(backCount);
	for (int16 i = 0; i < backCount; i++) {
		const byte *before = _vm->_global->_scriptPtr;
		backgrounds[i] = inter.readInt16();
		if (_vm->_global->_scriptPtr == before)
			break;
	}
	int16 picCount = inter.readInt16();
	const int16 resId = inter.readInt16();
	if (picCount < 0)
		picCount = 0;

	int16 result = -1;
	// For statics the free mark is -1, so a static loaded with no pictures is still found by the
	// search.
	if (!settleSlot(search, slotGood, _staticPicCount, _staticResId, -1, resId, picCount, slot, result))
		return result;
	const int16 skipped = capPictures(picCount, resId, "static");

	StaticDesc &desc = _statics[slot];
	_staticPicCount[slot] = picCount;
	_staticResId[slot] = resId;

	uint32 size = 0;
	byte *owned = 0;
	const byte *data = loadResource(resId, size, owned);
	const int16 layersCount = layersCountOf(data, size, resId, "static");
	// The slot can still hold a record, after clearTables or when a load replaces another, and it
	// must go before its pointers are overwritten.
	dropRecord(desc);
	desc.layersCount = layersCount;
	desc.layers = new StaticLayer[layersCount];
	desc.pieceTables = new PieceTable[picCount];
	desc.pieceTableIsExt = new byte[picCount];
	memset(desc.pieceTableIsExt, 0, picCount);
	desc.tablesCount = picCount;

	for (int16 i = 0; i < layersCount; i++) {
		StaticLayer &layer = desc.layers[i];
		// A layer beyond the script's list gets -1, which makes renderStatic draw its planes
		// without loading a backdrop first.
		layer.backResId = i < (int16)backgrounds.size() ? backgrounds[i] : -1;
		// Set before the checks below, so that a layer that is skipped counts as empty for drawing
		// and freeing.
		layer.planesCount = 0;
		layer.planes = 0;
		// Layer offsets count from the end of the count word.
		const int32 at = 2 + (int32)readS16(data + 2 + 2 * i);
		// An offset word of 20 leads to byte 22, where at least the 2 bytes of the plane count
		// must fit.
		if (at < 0 || (uint32)at + 2 > size) {
			warning("Scenery: layer %d of static resource %d lies outside it", i, resId);
			continue;
		}
		int16 planes = readS16(data + at);
		// In a resource of 100 bytes a layer at byte 22 has (100 - 22 - 2) / 8 = 9 planes at most;
		// a count of 12 is cut to 9.
		const uint32 room = (size - (uint32)at - 2) / kPlaneSize;
		if (planes < 0 || (uint32)planes > room) {
			warning("Scenery: layer %d of static resource %d has %d planes, room for %u", i, resId, planes, room);
			planes = planes < 0 ? 0 : (int16)room;
		}
		layer.planesCount = planes;
		layer.planes = new StaticPlane[planes];
		for (int16 j = 0; j < planes; j++) {
			const byte *p = data + at + 2 + kPlaneSize * j;
			StaticPlane &plane = layer.planes[j];
			plane.picture = (int8)p[0];
			plane.piece = (int8)p[1];
			plane.drawOrder = (int8)p[2];
			plane.destX = readS16(p + 3);
			plane.destY = readS16(p + 5);
			plane.transparent = p[7];
		}
	}

	loadPictures(picCount, skipped, desc.pieceTables, desc.pieceTableIsExt, _staticPicSprite[slot]);
	// The layers have been copied out, so an external resource can go; for game data the pointer
	// is null.
	delete[] owned;
	return slot + 100;
}

void Scenery::freeStatic(int16 index) {
	// An index of -1 means that the slot is the next expression of the script; the destructor
	// passes real slots and reads no script.
	if (index == -1)
		_vm->_inter->evalExpr(&index);
	if (index < 0 || index >= kMaxStatics) {
		warning("Scenery: static slot %d does not exist", index);
		return;
	}
	if (_staticPicCount[index] == -1)
		return;
	StaticDesc &desc = _statics[index];
	// Must come before the count is reset below, as the count tells how many sprites to release.
	releasePictures(_staticPicCount[index], _staticPicSprite[index]);
	dropRecord(desc);
	_staticPicCount[index] = -1;
}

// Sets up Draw for one blit to the back surface. The edges passed in are inclusive, while Draw
// takes a width and a height in its right and bottom fields: columns 10 to 19 become a width of
// 10.
void Scenery::blitPiece(int8 sprite, int16 left, int16 top, int16 right, int16 bottom, int16 x, int16 y,
                        int16 transparent) {
	if (sprite < 0)
		return;
	Draw &draw = *_vm->_draw;
	draw._srcSprite = sprite;
	draw._destSprite = Draw::kBackSurface;
	draw._rectLeft = left;
	draw._rectTop = top;
	draw._rectRight = right - left + 1;
	draw._rectBottom = bottom - top + 1;
	draw._destX = x;
	draw._destY = y;
	draw._transparent = transparent;
	draw.spriteOperation(Draw::kOpBlit);
}

void Scenery::renderStatic(int16 scenery, int16 layer) {
	if (scenery < 0 || scenery >= kMaxStatics || _staticPicCount[scenery] == -1)
		return;
	StaticDesc &desc = _statics[scenery];
	if (layer < 0 || layer >= desc.layersCount)
		return;
	const StaticLayer &l = desc.layers[layer];
	Draw &draw = *_vm->_draw;
	// The backdrop is loaded over the back surface at 0, 0, so it has to come before the planes.
	if (l.backResId != -1) {
		draw._destSprite = Draw::kBackSurface;
		draw._rectLeft = l.backResId;
		draw._destX = 0;
		draw._destY = 0;
		draw._transparent = 0;
		draw.spriteOperation(Draw::kOpLoadSprite);
	}
	// Goes through the planes once for each draw order, so higher orders cover lower ones and
	// planes of equal order keep the order of the resource. A plane whose order is outside the
	// range is never drawn.
	for (int order = 0; order < kDrawOrders; order++) {
		for (int16 i = 0; i < l.planesCount; i++) {
			const StaticPlane &plane = l.planes[i];
			if (plane.drawOrder != order)
				continue;
			PieceRect r;
			if (!piece(desc.pieceTables, _staticPicCount[scenery], plane.picture, plane.piece, r))
				continue;
			blitPiece(_staticPicSprite[scenery][plane.picture - 1], r.left, r.top, r.right, r.bottom,
			          plane.destX, plane.destY, plane.transparent ? 3 : 0);
		}
	}
}

// Repaints the planes of order orderFrom and above, cut to the redraw rectangle, without loading
// the backdrop again. The rectangle must have been set beforehand, for example by updateAnimLayer.
void Scenery::updateStatic(int16 orderFrom, byte index, byte layer) {
	if (index >= kMaxStatics || _staticPicCount[index] == -1)
		return;
	StaticDesc &desc = _statics[index];
	if (layer >= desc.layersCount || orderFrom > kDrawOrders - 1)
		return;
	const StaticLayer &l = desc.layers[layer];
	for (int order = orderFrom; order < kDrawOrders; order++) {
		for (int16 i = 0; i < l.planesCount; i++) {
			const StaticPlane &plane = l.planes[i];
			if (plane.drawOrder != order)
				continue;
			PieceRect r;
			if (!piece(desc.pieceTables, _staticPicCount[index], plane.picture, plane.piece, r))
				continue;
			// The clipping is done in 32 bits, so that sums of 16-bit coordinates can't overflow.
			int32 left = r.left, top = r.top;
			int32 x = plane.destX, y = plane.destY;
			if (x > _redrawRight || y > _redrawBottom)
				continue;
			// The source edge moves as far as the target: a plane at x 10 with the rectangle
			// starting at 25 skips its first 15 columns and is drawn at 25.
			if (x < _redrawLeft) {
				left += _redrawLeft - x;
				x = _redrawLeft;
			}
			if (y < _redrawTop) {
				top += _redrawTop - y;
				y = _redrawTop;
			}
			int32 width = r.right - left + 1, height = r.bottom - top + 1;
			// A plane that ends left of or above the rectangle has nothing left after the shift.
			if (width <= 0 || height <= 0)
				continue;
			// From x 25 a width of 50 with the rectangle's right edge at 60 is cut to 60 - 25 + 1
			// = 36 columns.
			if (x + width - 1 > _redrawRight)
				width = _redrawRight - x + 1;
			if (y + height - 1 > _redrawBottom)
				height = _redrawBottom - y + 1;
			blitPiece(_staticPicSprite[index][plane.picture - 1], (int16)left, (int16)top,
			          (int16)(left + width - 1), (int16)(top + height - 1), (int16)x, (int16)y,
			          plane.transparent ? 3 : 0);
		}
	}
}

void Scenery::updateStatic(int16 orderFrom) {
	// Tested before the value is taken apart, because -1 would otherwise yield two static numbers.
	if (_shownStatic == -1)
		return;
	updateStatic(orderFrom, _shownStatic & 0xFF, _shownStaticLayer & 0xFF);
	// Two statics can be shown at once. The low byte is the first, the high byte the second plus
	// 1, so that 0 means none: 0x0402 repaints static 2 and then static 3. The layer's high byte
	// is used as it is.
	if ((_shownStatic >> 8) & 0xFF)
		updateStatic(orderFrom, ((_shownStatic >> 8) & 0xFF) - 1, (_shownStaticLayer >> 8) & 0xFF);
}

int16 Scenery::loadAnim(char search) {
	Inter &inter = *_vm->_inter;
	int16 slot = 0;
	const bool slotGood = readSlot(slot, kMaxAnims, "animation");
	int16 picCount = inter.readInt16();
	const int16 resId = inter.readInt16();
	if (picCount < 0)
		picCount = 0;

	int16 result = -1;
	// The free mark is 0 here, so an animation without pictures is never found by the search and
	// its slot can be taken again.
	if (!settleSlot(search, slotGood, _animPicCount, _animResId, 0, resId, picCount, slot, result))
		return result;
	const int16 skipped = capPictures(picCount, resId, "animation");

	AnimDesc &desc = _animations[slot];
	_animPicCount[slot] = picCount;
	_animResId[slot] = resId;

	uint32 size = 0;
	byte *owned = 0;
	const byte *data = loadResource(resId, size, owned);
	const int16 layersCount = layersCountOf(data, size, resId, "animation");
	dropRecord(desc);
	desc.layersCount = layersCount;
	desc.layers = new AnimLayer[layersCount];
	desc.pieceTables = new PieceTable[picCount];
	desc.pieceTableIsExt = new byte[picCount];
	memset(desc.pieceTableIsExt, 0, picCount);
	desc.tablesCount = picCount;

	for (int16 i = 0; i < layersCount; i++) {
		AnimLayer &layer = desc.layers[i];
		// A layer skipped below keeps 0 frames and a null piece array, so updateAnimLayer turns
		// back at its frame check.
		memset(&layer, 0, sizeof(layer));
		// Unlike a static's, these offsets count from the resource's start.
		const int32 at = readS16(data + 2 + 2 * i);
		if (at < 0 || (uint32)at + kAnimLayerHeader > size) {
			warning("Scenery: layer %d of animation resource %d lies outside it", i, resId);
			continue;
		}
		const byte *h = data + at;
		layer.layerTag = readS16(h);
		layer.posX = readS16(h + 2);
		layer.posY = readS16(h + 4);
		layer.deltaX = readS16(h + 6);
		layer.deltaY = readS16(h + 8);
		layer.transparent = h[10];
		layer.framesCount = readS16(h + 11);

		// Count the pieces of every frame; a frame ends with its first
		// entry whose flag is not 1.
		const byte *entries = h + kAnimLayerHeader;
		const uint32 room = (size - (uint32)at - kAnimLayerHeader) / kPieceSize;
		uint32 count = 0;
		int16 frames = 0;
		// With the flags 1, 1, 0, 1, 0 and two frames, the first frame takes three entries and the
		// second two, so count ends at 5.
		for (; frames < layer.framesCount; frames++) {
			while (count < room && entries[count * kPieceSize + 4] == 1)
				count++;
			// The entries ran out before the frame was closed. The pieces read so far are kept,
			// and drawing stops at the end of the array.
			if (count >= room)
				break;
			count++;
		}
		if (frames < layer.framesCount)
			warning("Scenery: layer %d of animation resource %d ends inside frame %d of %d", i, resId, frames,
			        layer.framesCount);
		layer.piecesCount = (int32)count;
		// The frames lie one after another in a single array with no table of their starts;
		// updateAnimLayer finds a frame by the flags.
		layer.pieces = new FramePiece[count];
		for (uint32 j = 0; j < count; j++) {
			const byte *e = entries + j * kPieceSize;
			FramePiece &fp = layer.pieces[j];
			fp.pictureByte = e[0];
			fp.piece = e[1];
			fp.destX = (int8)e[2];
			fp.destY = (int8)e[3];
			fp.moreInFrame = e[4];
		}
	}

	loadPictures(picCount, skipped, desc.pieceTables, desc.pieceTableIsExt, _animPicSprite[slot]);
	delete[] owned;
	return slot + 100;
}

void Scenery::freeAnim(int16 index) {
	if (index == -1)
		_vm->_inter->evalExpr(&index);
	if (index < 0 || index >= kMaxAnims) {
		warning("Scenery: animation slot %d does not exist", index);
		return;
	}
	// 0 means free here, where a static has -1.
	if (_animPicCount[index] == 0)
		return;
	AnimDesc &desc = _animations[index];
	releasePictures(_animPicCount[index], _animPicSprite[index]);
	dropRecord(desc);
	_animPicCount[index] = 0;
}

// Draws one frame of a layer, or with doDraw 0 only measures it. Without kClipToRedrawRect the
// redraw rectangle is a result, the area around the pieces that remain after clipping; with it,
// the rectangle is an input that limits the drawing.
void Scenery::updateAnimLayer(int16 layer, int16 frame, int16 animation, int16 flags, int16 drawDeltaX,
                              int16 drawDeltaY, char doDraw) {
	if (animation < 0 || animation >= kMaxAnims || _animPicCount[animation] == 0)
		return;
	AnimDesc &desc = _animations[animation];
	if (layer < 0 || layer >= desc.layersCount)
		return;
	const AnimLayer &l = desc.layers[layer];
	if (frame >= l.framesCount)
		return;

	if (flags & kCaptureBackground) {
		// A first pass without flags or drawing measures the frame, so the background under it can
		// be captured before it is painted over. Passing 0 also keeps this from calling itself
		// again.
		updateAnimLayer(layer, frame, animation, 0, drawDeltaX, drawDeltaY, 0);
		// The frame shows no piece, so there is nothing to capture or draw.
		if (_redrawLeft == kEmptyRect)
			return;
		_vm->_game->capturePush(_redrawLeft, _redrawTop, _redrawRight - _redrawLeft + 1,
		                        _redrawBottom - _redrawTop + 1);
		if (_captureCounterPtr)
			(*_captureCounterPtr)++;
	}

	int32 entry = 0;
	// Steps over the earlier frames: the entries flagged 1 and then the one that closes the frame.
	// With the flags 1, 1, 0, 1, 0, frame 1 starts at entry 3.
	for (int16 f = 0; f < frame; f++) {
		while (entry < l.piecesCount && l.pieces[entry].moreInFrame == 1)
			entry++;
		entry++;
	}

	const Mult &mult = *_vm->_mult;
	const int16 areaRight = mult._animLeft + mult._animWidth - 1;
	const int16 areaBottom = mult._animTop + mult._animHeight - 1;
	// The rectangle is cut to the animation area and stays cut afterwards, so a following
	// updateStatic works with the smaller one.
	if (flags & kClipToRedrawRect) {
		if (_redrawLeft < mult._animLeft)
			_redrawLeft = mult._animLeft;
		if (_redrawTop < mult._animTop)
			_redrawTop = mult._animTop;
		if (_redrawRight > areaRight)
			_redrawRight = areaRight;
		if (_redrawBottom > areaBottom)
			_redrawBottom = areaBottom;
	} else {
		// Marks the rectangle as empty; the first visible piece below sets it anew.
		_redrawLeft = kEmptyRect;
	}

	const int16 transparent = l.transparent ? 3 : 0;
	for (; entry < l.piecesCount; entry++) {
		const FramePiece &fp = l.pieces[entry];
		// One byte holds three fields: the picture number in the low four bits, the high bits of y
		// in bits 4 and 5, and those of x in bits 6 and 7. 0x93 is picture 3 with 2 for x and 1
		// for y, so low bytes 5 and -4 give the offsets 261 and -132.
		const int16 picture = fp.pictureByte & 0x0F;
		// kLayerPosition in place of a shift means the position stored in the layer; x and y
		// choose separately.
		const int16 x = (int16)(pieceOffset(fp.destX, (fp.pictureByte >> 6) & 3) +
		                        (drawDeltaX == kLayerPosition ? l.posX : drawDeltaX));
		const int16 y = (int16)(pieceOffset(fp.destY, (fp.pictureByte >> 4) & 3) +
		                        (drawDeltaY == kLayerPosition ? l.posY : drawDeltaY));
		PieceRect r;
		if (piece(desc.pieceTables, _animPicCount[animation], picture, fp.piece, r)) {
			int32 left = r.left, right = r.right, top = r.top, bottom = r.bottom;
			int32 destX = x, destY = y;
			bool clip = true;
			int32 clipLeft = 0, clipTop = 0, clipRight = 0, clipBottom = 0;
			// If both clip flags are set, the animation area decides the clipping.
			if (flags & kClipToAnimArea) {
				clipLeft = mult._animLeft;
				clipTop = mult._animTop;
				clipRight = areaRight;
				clipBottom = areaBottom;
			} else if (flags & kClipToRedrawRect) {
				clipLeft = _redrawLeft;
				clipTop = _redrawTop;
				clipRight = _redrawRight;
				clipBottom = _redrawBottom;
			} else {
				clip = false;
			}
			if (clip) {
				if (destX < clipLeft) {
					left += clipLeft - destX;
					destX = clipLeft;
				}
				// A piece 50 columns wide at x 300 with the clip edge at 319 keeps columns 0 to
				// 19. If it starts beyond the edge, right falls below left and the check after the
				// clipping drops it.
				if (left <= right && destX + (right - left) > clipRight)
					right = left + (clipRight - destX);
				if (destY < clipTop) {
					top += clipTop - destY;
					destY = clipTop;
				}
				if (top <= bottom && destY + (bottom - top) > clipBottom)
					bottom = top + (clipBottom - destY);
			}
			if (left <= right && top <= bottom) {
				if (doDraw)
					blitPiece(_animPicSprite[animation][picture - 1], (int16)left, (int16)top, (int16)right,
					          (int16)bottom, (int16)destX, (int16)destY, transparent);
				// Runs with doDraw 0 as well, which is what makes the measuring pass work.
				if (!(flags & kClipToRedrawRect)) {
					const int16 pieceRight = (int16)(destX + right - left);
					const int16 pieceBottom = (int16)(destY + bottom - top);
					if (_redrawLeft == kEmptyRect) {
						// The first visible piece also sets the separate first-piece rectangle;
						// later pieces widen only the redraw rectangle.
						_redrawLeft = _firstPieceLeft = (int16)destX;
						_redrawTop = _firstPieceTop = (int16)destY;
						_redrawRight = _firstPieceRight = pieceRight;
						_redrawBottom = _firstPieceBottom = pieceBottom;
					} else {
						if (destX < _redrawLeft)
							_redrawLeft = (int16)destX;
						if (destY < _redrawTop)
							_redrawTop = (int16)destY;
						if (pieceRight > _redrawRight)
							_redrawRight = pieceRight;
						if (pieceBottom > _redrawBottom)
							_redrawBottom = pieceBottom;
					}
				}
			}
		}
		if (fp.moreInFrame != 1)
			break;
	}
}

int16 Scenery::getStaticLayersCount(int16 index) const {
	// The cast turns a negative index into a large number, so one comparison covers both ends of
	// the range.
	if ((uint16)index >= kMaxStatics)
		error("Assertion failed index < 10 (%s, %d)", __FILE__, __LINE__);
	return _statics[index].layersCount;
}

int16 Scenery::getAnimLayersCount(int16 index) const {
	if ((uint16)index >= kMaxAnims)
		error("Assertion failed index < 10 (%s, %d)", __FILE__, __LINE__);
	return _animations[index].layersCount;
}

// The pointer leads into the slot's record and is invalid once the slot is freed or loaded again.
Scenery::StaticLayer *Scenery::getStaticLayer(int16 index, int16 layer) {
	if ((uint16)index >= kMaxStatics)
		error("Assertion failed index < 10 (%s, %d)", __FILE__, __LINE__);
	if (layer < 0 || layer >= _statics[index].layersCount)
		error("Assertion failed layer < _statics[index].layersCount (%s, %d)", __FILE__, __LINE__);
	return &_statics[index].layers[layer];
}

Scenery::AnimLayer *Scenery::getAnimLayer(int16 index, int16 layer) {
	if ((uint16)index >= kMaxAnims)
		error("Assertion failed index < 10 (%s, %d)", __FILE__, __LINE__);
	if (layer < 0 || layer >= _animations[index].layersCount)
		error("Assertion failed layer < _animations[index].layersCount (%s, %d)", __FILE__, __LINE__);
	return &_animations[index].layers[layer];
}

void Scenery::writeAnimLayerInfo(int16 index, int16 layer, int32 varDX, int32 varDY, int32 varUnk0,
                                 int32 varFrames) {
	const AnimLayer &l = *getAnimLayer(index, layer);
	Inter &inter = *_vm->_inter;
	// Widened with the sign before the store, so a delta of -2 is still -2 when the script reads
	// the 32-bit variable.
	inter.writeVar32(varDX, (uint32)(int32)l.deltaX);
	inter.writeVar32(varDY, (uint32)(int32)l.deltaY);
	inter.writeVar32(varUnk0, (uint32)(int32)l.layerTag);
	inter.writeVar32(varFrames, (uint32)(int32)l.framesCount);
}

int16 Scenery_v1::loadAnim(char search) {
	CDROM &cd = *_vm->_cdrom;
	if (cd.isPlaying()) {
		// Lets the CD track play to its end before the resources are loaded; a request to quit
		// ends the wait early.
		while (cd.getTrackPos() != -1 && !_vm->_quitRequested)
			_vm->_util->longDelay(50);
		cd.stop();
	}
	return Scenery::loadAnim(search);
}

int16 Scenery_v2::loadAnim(char search) {
	// Loads at once, without waiting for a CD track as the version-1 method does.
	return Scenery::loadAnim(search);
}

} // End of namespace Gob
