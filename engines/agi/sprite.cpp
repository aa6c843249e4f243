/*
 * Keeps the picture buffer and the screen in step with the objects of the view table. A blit
 * builds a sorted list from the table, saves the background under each sprite and draws its cel
 * into the buffer; an erase puts the backgrounds back in the reverse order; a commit sends the
 * changed rectangles to the graphics manager. Both lists share one pool used as a stack, so the
 * updating list, blitted last, has to be erased first. Each buffer byte holds a colour in its low
 * four bits and a priority or control value in its high four. Code that changes an object's flags
 * or the picture does so between an erase and a blit.
 */
#include "engines/agi/sprite.h"

#include "common/debug-channels.h"
#include "common/array.h"
#include "common/debug.h"
#include "engines/agi/agi.h"
#include "engines/agi/graphics.h"

#include <stdlib.h>
#include <string.h>

namespace Agi {

SpriteLists::SpriteLists(AgiEngine *vm, GraphicsManager *gfx) : _vm(vm), _gfx(gfx) {
	_pool = (uint8 *)malloc(kPoolSize);
	_poolTop = _pool;
	_updating.count = _nonUpdating.count = 0;
}

SpriteLists::~SpriteLists() {
	free(_pool);
}

// Takes the next piece off the pool stack, or returns null when the pool is missing or the piece
// would reach its end. With an alignment of 8, a request for 13 bytes takes 16.
uint8 *SpriteLists::poolAlloc(int size) {
	// Sprites and their saved backgrounds alternate in the pool: every
	// piece keeps the next one aligned for a sprite.
	const int align = (int)alignof(Sprite);
	size = (size + align - 1) & ~(align - 1);
	if (!_pool || _poolTop + size >= _pool + kPoolSize) {
		debugChannel(1, kDebugLevelSprites, "not enough memory");
		return nullptr;
	}
	uint8 *p = _poolTop;
	_poolTop += size;
	return p;
}

// Frees p and everything allocated after it, so pieces must be released newest first. Null changes
// nothing.
void SpriteLists::poolRelease(uint8 *p) {
	if (p)
		_poolTop = p;
}

// Gives the row by which an object is sorted, smaller keys being drawn first. A free object uses
// its baseline. One with a fixed priority uses the lowest screen row whose table priority is below
// its own: if row 59 is the last one below 5, priority 5 gives key 59.
int SpriteLists::sortKey(const ViewTableEntry &v) const {
	if (!(v.flags & fFixedPriority))
		return v.yPos;
	if (v.priority == 0)
		return -1;
	for (int row = kPictureHeight - 1; row >= 0; row--) {
		if (_vm->_game.priTable[row] < v.priority)
			return row;
	}
	return -1;
}

// Fills the list from the drawn, animated objects whose updating flag matches. The list must have
// been erased before, because the count is reset here without releasing any pool memory. An object
// that finds no room in the pool is left out, and smaller ones after it may still fit.
void SpriteLists::buildList(SpriteList &list, bool updating) {
	GameState &game = _vm->_game;
	int keys[kMaxViewTable];
	ViewTableEntry *entries[kMaxViewTable];
	int count = 0;
	for (int i = 0; i < kMaxViewTable; i++) {
		ViewTableEntry &v = game.viewTable[i];
		if (!v.viewData || !v.celData || !(game.dirView[v.currentView].flags & kResLoaded))
			continue;
		const uint16 want = fAnimated | fDrawn | (updating ? fUpdating : 0);
		// All three flags are compared, so an updating object fails the test for the non-updating
		// list.
		if ((v.flags & (fAnimated | fDrawn | fUpdating)) != want)
			continue;
		entries[count] = &v;
		keys[count] = sortKey(v);
		count++;
	}
	list.count = 0;
	// Selection by smallest key; equal keys keep table order.
	bool taken[kMaxViewTable] = { false };
	for (int n = 0; n < count; n++) {
		int best = -1;
		for (int i = 0; i < count; i++) {
			if (!taken[i] && (best < 0 || keys[i] < keys[best]))
				best = i;
		}
		taken[best] = true;
		ViewTableEntry *v = entries[best];
		Sprite *s = (Sprite *)poolAlloc(sizeof(Sprite));
		if (!s)
			continue;
		s->entry = v;
		s->xPos = v->xPos;
		// The object's yPos is its bottom row, the sprite's is its top: a baseline of 100 and a
		// height of 20 give 81.
		s->yPos = (int16)(v->yPos - v->ySize + 1);
		s->xSize = v->xSize;
		s->ySize = v->ySize;
		s->buffer = poolAlloc(s->xSize * s->ySize);
		if (!s->buffer) {
			// Gives back the sprite record, so that the stack holds only complete pairs of record
			// and background.
			poolRelease((uint8 *)s);
			continue;
		}
		v->sprite = s;
		list.sprites[list.count++] = s;
	}
}

namespace {

// The part of a sprite's rectangle inside the picture.
struct ClippedRect {
	int x, y, w, h, skipX, skipY;
};

// Cuts the rectangle to the picture and returns false when nothing is left. With x = -3 and a
// width of 10, r.x becomes 0, r.w 7 and r.skipX 3.
bool clipToPicture(const Sprite *s, ClippedRect &r) {
	r.x = s->xPos;
	r.y = s->yPos;
	r.w = s->xSize;
	r.h = s->ySize;
	r.skipX = r.skipY = 0;
	if (r.x < 0) {
		r.skipX = -r.x;
		r.w += r.x;
		r.x = 0;
	}
	if (r.y < 0) {
		r.skipY = -r.y;
		r.h += r.y;
		r.y = 0;
	}
	if (r.x + r.w > kPictureWidth)
		r.w = kPictureWidth - r.x;
	if (r.y + r.h > kPictureHeight)
		r.h = kPictureHeight - r.y;
	return r.w > 0 && r.h > 0;
}

} // End of anonymous namespace

// Packs the visible part in rows of r.w bytes. restoreBackground computes the same clip again from
// the sprite, so its position and size must not change in between.
void SpriteLists::saveBackground(Sprite *s) {
	ClippedRect r;
	if (!clipToPicture(s, r))
		return;
	const uint8 *src = _vm->_game.sbuf;
	for (int y = 0; y < r.h; y++)
		memcpy(s->buffer + y * r.w, src + (r.y + y) * kPictureWidth + r.x, r.w);
}

void SpriteLists::restoreBackground(Sprite *s) {
	ClippedRect r;
	if (!clipToPicture(s, r))
		return;
	uint8 *dst = _vm->_game.sbuf;
	// The picture starts lineMinPrint text rows down the screen, at 8 pixels a row.
	const int offset = 8 * _vm->_game.lineMinPrint;
	for (int y = 0; y < r.h; y++) {
		uint8 *row = dst + (r.y + y) * kPictureWidth + r.x;
		memcpy(row, s->buffer + y * r.w, r.w);
		_gfx->putPictureRow(r.x, offset + r.y + y, r.w, row);
	}
}

void SpriteLists::blitList(SpriteList &list) {
	for (int i = 0; i < list.count; i++) {
		Sprite *s = list.sprites[i];
		ViewTableEntry *v = s->entry;
		// Saved just before this cel is drawn, so the copy includes the earlier sprites it
		// overlaps.
		saveBackground(s);
		debugChannel(8, kDebugLevelSprites, "s->v->entry = %d (prio %d)", v->entry, v->priority);
		int hidden = blitCel(s->xPos, s->yPos, v->priority, v->celData);
		if (AgiEngine::isEgoEntry(v))
			_vm->setFlag(fEgoInvisible, hidden);
	}
}

void SpriteLists::eraseList(SpriteList &list) {
	// Last drawn goes first: a later sprite's copy holds pixels of earlier ones, and restoring it
	// afterwards would bring them back.
	for (int i = list.count - 1; i >= 0; i--)
		restoreBackground(list.sprites[i]);
	for (int i = list.count - 1; i >= 0; i--) {
		Sprite *s = list.sprites[i];
		s->entry->sprite = nullptr;
		// The background was allocated after its record and is therefore released before it.
		poolRelease(s->buffer);
		poolRelease((uint8 *)s);
	}
	list.count = 0;
}

// Sends the area covering both the old and the new place of each object, using the larger of the
// two cel sizes. Moving from x 10 to 13 with a width of 8 commits columns 10 to 20, which also
// clears the trail.
void SpriteLists::commitList(SpriteList &list) {
	for (int i = 0; i < list.count; i++) {
		ViewTableEntry *e = list.sprites[i]->entry;
		const AgiCel *cur = e->celData;
		// The entry's view was unloaded since the blit: no cel to measure.
		if (!cur)
			continue;
		const AgiCel *prev = e->prevCelData ? e->prevCelData : cur;
		int w = cur->width > prev->width ? cur->width : prev->width;
		int h = cur->height > prev->height ? cur->height : prev->height;
		e->prevCelData = e->celData;
		int x1 = e->xPos < e->prevX ? e->xPos : e->prevX;
		int x2 = (e->xPos > e->prevX ? e->xPos : e->prevX) + w - 1;
		int y1 = (e->yPos < e->prevY ? e->yPos : e->prevY) - h + 1;
		int y2 = e->yPos > e->prevY ? e->yPos : e->prevY;
		commitBlock(x1, y1, x2, y2);
		// The old position is compared and replaced only in a cycle where the step countdown
		// stands at its full interval; in other cycles the flag and the old position stay.
		if (e->stepCountdown == e->stepInterval) {
			if (e->xPos == e->prevX && e->yPos == e->prevY) {
				e->flags |= fDidNotMove;
			} else {
				e->prevX = e->xPos;
				e->prevY = e->yPos;
				e->flags &= ~fDidNotMove;
			}
		}
	}
}

void SpriteLists::eraseUpdating() {
	eraseList(_updating);
}

void SpriteLists::eraseNonUpdating() {
	eraseList(_nonUpdating);
}

// Updating sprites lie on top of the pool and over the others in the picture, so they must go
// first.
void SpriteLists::eraseBoth() {
	eraseUpdating();
	eraseNonUpdating();
}

void SpriteLists::blitUpdating() {
	debugChannel(7, kDebugLevelSprites, "blit updating");
	buildList(_updating, true);
	blitList(_updating);
}

void SpriteLists::blitNonUpdating() {
	debugChannel(7, kDebugLevelSprites, "blit non-updating");
	buildList(_nonUpdating, false);
	blitList(_nonUpdating);
}

// The reverse of eraseBoth. With the updating list last, it can be erased and redrawn alone.
void SpriteLists::blitBoth() {
	blitNonUpdating();
	blitUpdating();
}

void SpriteLists::commitUpdating() {
	commitList(_updating);
}

void SpriteLists::commitNonUpdating() {
	commitList(_nonUpdating);
}

void SpriteLists::commitBoth() {
	commitUpdating();
	commitNonUpdating();
}

// Copies a block with inclusive corners to the screen; nothing happens while no picture is shown.
// Corners outside the picture are moved to its nearest edge.
void SpriteLists::commitBlock(int x1, int y1, int x2, int y2) {
	GameState &game = _vm->_game;
	if (!game.pictureShown || !game.sbuf)
		return;
	x1 = x1 < 0 ? 0 : (x1 > kPictureWidth - 1 ? kPictureWidth - 1 : x1);
	x2 = x2 < 0 ? 0 : (x2 > kPictureWidth - 1 ? kPictureWidth - 1 : x2);
	y1 = y1 < 0 ? 0 : (y1 > kPictureHeight - 1 ? kPictureHeight - 1 : y1);
	y2 = y2 < 0 ? 0 : (y2 > kPictureHeight - 1 ? kPictureHeight - 1 : y2);
	if (x1 > x2 || y1 > y2)
		return;
	debugChannel(7, kDebugLevelSprites, "%d, %d, %d, %d", x1, y1, x2, y2);
	const int offset = 8 * game.lineMinPrint;
	for (int y = y1; y <= y2; y++)
		_gfx->putPictureRow(x1, y + offset, x2 - x1 + 1, game.sbuf + y * kPictureWidth + x1);
	_gfx->copyPictureArea(x1, y1 + offset, x2, y2 + offset);
}

int SpriteLists::blitCel(int x, int y, int priority, const AgiCel *cel) {
	uint8 *buffer = _vm->_game.sbuf;
	if (!cel || !cel->data || !buffer)
		return 1;
	// A position left of or above the picture is moved in, not cut: x = -3 draws the whole cel
	// from column 0.
	x = x < 0 ? 0 : (x > kPictureWidth - 1 ? kPictureWidth - 1 : x);
	y = y < 0 ? 0 : (y > kPictureHeight - 1 ? kPictureHeight - 1 : y);

	const int s = (priority & 0x0F) << 4;
	const uint8 *run = cel->data;
	const uint8 *end = cel->dataEnd;
	const uint8 transparent = cel->transparency;
	const int bufferSize = kPictureWidth * kPictureHeight;
	bool hidden = true;

	for (int row = 0; row < cel->height; row++) {
		const int rowY = y + row;
		// The row's pixels stay inside the cel's own columns: runs that
		// claim more pixels than the cel is wide are cut there.
		int col = 0;
		// A run byte holds the colour above and the length below: 0x53 is three pixels of colour
		// 5. A zero byte ends the row, and columns not reached stay untouched.
		while (run < end && *run) {
			const uint8 colour = *run >> 4;
			int count = *run & 0x0F;
			run++;
			for (; count > 0 && col < cel->width; count--, col++) {
				if (colour == transparent)
					continue;
				// Mirrored cels are drawn from the right: column 0 of a cel 10 wide lands at x +
				// 9.
				const int px = cel->mirrored ? x + cel->width - 1 - col : x + col;
				if (px >= kPictureWidth || rowY >= kPictureHeight)
					continue;
				const int p = rowY * kPictureWidth + px;
				int pr = buffer[p] & 0xF0;
				int effective = pr;
				// Values below 3 are control lines without a depth of their own. They take the
				// priority of the first pixel further down the column that has one, or 4 if there
				// is none.
				if (pr < 0x30) {
					effective = 0x40;
					for (int q = p + kPictureWidth; q < bufferSize; q += kPictureWidth) {
						if ((buffer[q] & 0xF0) >= 0x30) {
							effective = buffer[q] & 0xF0;
							break;
						}
					}
				}
				if (s >= effective) {
					// A control value survives under the sprite; elsewhere the sprite leaves its
					// own priority, against which later cels are tested.
					buffer[p] = (uint8)(colour | (pr < 0x30 ? pr : s));
					hidden = false;
				}
			}
		}
		if (run < end)
			run++;
	}
	return hidden ? 1 : 0;
}

// Draws a cel into the picture for good, with an optional box of control values around its base.
void SpriteLists::addToPicture(int view, int loop, int cel, int x, int y, int priority, int margin) {
	debugChannel(4, kDebugLevelSprites, "v=%d, l=%d, c=%d, x=%d, y=%d, p=%d, m=%d", view, loop, cel, x, y, priority, margin);
	_vm->logDrawing(kDrawingAddToPicture, view, loop, cel, x, y, priority, margin);

	GameState &game = _vm->_game;
	if (view < 0 || view >= kMaxDirs || !(game.dirView[view].flags & kResLoaded) || !game.sbuf)
		return;
	const AgiView &v = game.views[view];
	if (loop < 0 || loop >= v.numLoops || cel < 0 || cel >= v.loops[loop].numCels) {
		warning("AGI add.to.pic of view %d loop %d cel %d, which it does not have", view, loop, cel);
		return;
	}
	const AgiCel *c = &v.loops[loop].cels[cel];
	// A baseline below the picture keeps its place (the rows past the
	// bottom are not drawn); only the priority table is read on the picture.
	if (priority == 0)
		priority = game.priTable[y < 0 ? 0 : (y > kPictureHeight - 1 ? kPictureHeight - 1 : y)];

	// The box moves inward just as blitCel moves the cel: a baseline of 5 and a height of 10 give
	// rows 0 to 9.
	int x1 = x, y1 = y - c->height + 1, x2 = x + c->width - 1, y2 = y;
	if (x1 < 0) {
		x2 -= x1;
		x1 = 0;
	}
	if (y1 < 0) {
		y2 -= y1;
		y1 = 0;
	}
	// With the sprites off the buffer the cel becomes background, and the blit below saves it
	// along with the rest. Drawn over them, it would be wiped by their next erase.
	eraseBoth();
	debugChannel(4, kDebugLevelSprites, "blit_cel (%d, %d, %d, c)", x, y, priority);
	blitCel(x1, y1, priority, c);
	if (x2 > kPictureWidth - 1)
		x2 = kPictureWidth - 1;
	if (y2 > kPictureHeight - 1)
		y2 = kPictureHeight - 1;

	enum { kNoMarginBox = 4 };
	// Margins 0 to 3 are control values written around the base; 4 and above mean no box.
	if (margin < kNoMarginBox && x1 <= x2) {
		// The box begins at the top of the 12-row band holding the baseline: 96 for a baseline of
		// 100.
		int y3 = (y2 / 12) * 12;
		if (_vm->gameNumber() == kGameSq1)
			y3++;
		if (y3 > y2)
			y3 = y2;
		uint8 *b = game.sbuf;
		auto mark = [&](int px, int py) {
			uint8 &p = b[py * kPictureWidth + px];
			// Control values already in the picture are kept, as is the colour of every pixel.
			if ((p >> 4) >= 4)
				p = (uint8)((margin << 4) | (p & 0x0F));
		};
		for (int yy = y3; yy <= y2; yy++) {
			mark(x1, yy);
			mark(x2, yy);
		}
		debugChannel(4, kDebugLevelSprites, "pri box: %d %d %d %d (%d)", x1, y3, x2, y2, margin);
		for (int xx = x1; xx <= x2; xx++) {
			mark(xx, y3);
			mark(xx, y2);
		}
	}
	blitBoth();
	debugChannel(4, kDebugLevelSprites, "commit_block (%d, %d, %d, %d)", x1, y1, x2, y2);
	commitBlock(x1, y1, x2, y2);
}

void SpriteLists::showObjectView(int view) {
	enum { kObjectViewTop = 112, kObjectViewPriority = 15 };
	GameState &game = _vm->_game;
	if (view < 0 || view >= kMaxDirs || _vm->loadGameResource(kResourceView, view) != errOK || !game.sbuf)
		return;
	const AgiView &v = game.views[view];
	if (v.numLoops < 1 || !v.loops[0].cels || v.loops[0].numCels < 1)
		return;
	const AgiCel *cel = &v.loops[0].cels[0];
	Sprite s;
	s.entry = nullptr;
	s.xPos = (int16)((kPictureWidth - cel->width) / 2);
	s.yPos = kObjectViewTop;
	s.xSize = cel->width;
	s.ySize = cel->height;
	// The message box below erases and draws the sprite lists anew, which
	// moves the pool top under anything taken from the pool here.
	Common::Array<uint8> background;
	background.resize(s.xSize * s.ySize);
	s.buffer = background.begin();
	saveBackground(&s);
	// Priority 15 passes every test in blitCel, so each opaque pixel is drawn.
	blitCel(s.xPos, s.yPos, kObjectViewPriority, cel);
	commitBlock(s.xPos, s.yPos, s.xPos + cel->width - 1, s.yPos + cel->height - 1);
	_vm->showMessageAndWait(v.description);
	restoreBackground(&s);
	commitBlock(s.xPos, s.yPos, s.xPos + cel->width - 1, s.yPos + cel->height - 1);
}

} // End of namespace Agi
