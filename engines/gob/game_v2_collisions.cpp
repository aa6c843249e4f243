/*
 * Re-evaluates the script expressions that give some collision areas their rectangles and stores
 * the results as inclusive edges, walking the table until its end or an entry whose left is -1.
 */
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/parse.h"

namespace Gob {

namespace {

enum {
	kBlockGroup = 0x8000,
	kGroupBits = 0xC000,
	kAreaCount = 150,
	kRectsOnBackOffset = 0x08
};

} // End of anonymous namespace

void Game_v2::refreshCollisionRects() {
	Global &global = *_vm->_global;
	const Draw &draw = *_vm->_draw;
	if (!_areas || !_totData)
		return;
	for (int i = 0; i < kAreaCount && _areas[i].left != -1; i++) {
		Collision &area = _areas[i];
		if (((uint16)area.id & kGroupBits) != kBlockGroup || area.funcRect == 0)
			continue;
		if (area.funcRect >= _totSize) {
			warning("Game_v2::refreshCollisionRects(): a rectangle at %d lies beyond the script's end", area.funcRect);
			continue;
		}
		// Parsing moves the shared script pointer, so the running script's position is put back
		// after the four values.
		const byte *saved = global._scriptPtr;
		global._scriptPtr = _totData + area.funcRect;
		int16 left = _vm->_parse->parseValExpr();
		int16 top = _vm->_parse->parseValExpr();
		const int16 width = _vm->_parse->parseValExpr();
		const int16 height = _vm->_parse->parseValExpr();
		global._scriptPtr = saved;
		if ((draw._drawFlags & kRectsOnBackOffset) && left != -1) {
			left += draw._backOffsetX;
			top += draw._backOffsetY;
		}
		area.left = left;
		area.top = top;
		// Edges are inclusive: left 10 and width 20 give right 29.
		area.right = left + width - 1;
		area.bottom = top + height - 1;
	}
}

} // End of namespace Gob
