#ifndef TEST_ENGINES_GOB_SCENERY_WRITER_H
#define TEST_ENGINES_GOB_SCENERY_WRITER_H

// Scenery resources (static pictures, animations, piece tables) and the
// script descriptions that load them:
//
//   using namespace GobFixture;
//   Bytes pieces = pieceTable({ { 0, 3, 0, 1 } });             // left right top bottom
//   Bytes scene = staticResource({ { { 1, 0, 0, 10, 20, 0 } } }); // layer 0: one plane
//   AnimLayerDecl layer; layer.frames = { { { 1, 0, -5, 3 } } };
//   Bytes anim = animResource({ layer });
//   tot.script = staticDescription(2, { -1 }, { { 1, 4, 2, 0 } }, 3);

#include "test/engines/gob/stk_writer.h"

#include <vector>

namespace GobFixture {

struct PieceDecl {
	int16 left, right, top, bottom;
};
Bytes pieceTable(const std::vector<PieceDecl> &pieces);

struct PlaneDecl {
	int8 picture;  // 1-based
	int8 piece;
	int8 drawOrder;
	int16 x, y;
	byte transparent;
};
// One list of planes per layer.
Bytes staticResource(const std::vector<std::vector<PlaneDecl>> &layers);

// A frame piece; x and y from -512 to 511 are split into the low byte and
// the two high bits the format keeps.
struct FramePieceDecl {
	byte picture;  // 1-based, 4 bits
	byte piece;
	int16 x, y;
};

struct AnimLayerDecl {
	int16 tag = 0;
	int16 posX = 0, posY = 0;
	int16 deltaX = 0, deltaY = 0;
	byte transparent = 0;
	// Written instead of frames.size() when 0 or more.
	int16 framesCount = -1;
	std::vector<std::vector<FramePieceDecl>> frames;
};
Bytes animResource(const std::vector<AnimLayerDecl> &layers);

struct PictureDecl {
	int16 pieceTableId;
	int16 width, height;
	int16 spriteId;
};
// The descriptions o1_loadStatic and o1_loadAnim read (slot as a value).
Bytes staticDescription(int16 slot, const std::vector<int16> &backgrounds, const std::vector<PictureDecl> &pictures,
                        int16 resId);
Bytes animDescription(int16 slot, const std::vector<PictureDecl> &pictures, int16 resId);

} // End of namespace GobFixture

#endif
