#ifndef GOB_SCENERY_H
#define GOB_SCENERY_H

#include "common/types.h"

namespace Gob {

class GobEngine;

// The layered pictures the scripts and the animation player draw from:
// static pictures (layers of sprite pieces at fixed places over an optional
// background) and scenery animations (layers of frames of pieces placed
// relative to a position), both loaded into Draw's sprite slots 0 to 19.
class Scenery {
public:
	enum {
		kMaxStatics = 10,
		kMaxAnims = 10,
		kMaxPictures = 7,
		kSpriteSlots = 20,
		kDrawOrders = 40,
		// The x or y of updateAnimLayer that stands for the layer's own.
		kLayerPosition = 1000,
		kEmptyRect = -12345
	};

	enum AnimFlags {
		kCaptureBackground = 1,
		kClipToAnimArea = 2,
		kClipToRedrawRect = 4
	};

	struct PieceRect {
		int16 left, right, top, bottom;
	};

	struct StaticPlane {
		int8 picture;
		int8 piece;
		int8 drawOrder;
		int16 destX;
		int16 destY;
		byte transparent;
	};

	struct StaticLayer {
		int16 backResId;
		int16 planesCount;
		StaticPlane *planes;
	};

	struct FramePiece {
		byte pictureByte;
		byte piece;
		int8 destX;
		int8 destY;
		byte moreInFrame;
	};

	struct AnimLayer {
		int16 layerTag;
		int16 posX;
		int16 posY;
		int16 deltaX;
		int16 deltaY;
		byte transparent;
		int16 framesCount;
		// Every frame's pieces, frame after frame.
		FramePiece *pieces;
		int32 piecesCount;
	};

	// A piece table's length is not in the data: it is what the resource
	// holding it leaves room for.
	struct PieceTable {
		const byte *data;
		int32 count;
	};

	struct StaticDesc {
		int16 layersCount;
		StaticLayer *layers;
		PieceTable *pieceTables;
		byte *pieceTableIsExt;
		// The tables above, counted with them: a reset marks the slot
		// free and keeps them, and whatever loads there next frees them.
		int16 tablesCount;
	};

	struct AnimDesc {
		int16 layersCount;
		AnimLayer *layers;
		PieceTable *pieceTables;
		byte *pieceTableIsExt;
		// The tables above, counted with them: a reset marks the slot
		// free and keeps them, and whatever loads there next frees them.
		int16 tablesCount;
	};

	explicit Scenery(GobEngine *vm);
	virtual ~Scenery();

	int16 loadStatic(char search);
	void freeStatic(int16 index);
	void renderStatic(int16 scenery, int16 layer);
	void updateStatic(int16 orderFrom, byte index, byte layer);
	void updateStatic(int16 orderFrom);

	virtual int16 loadAnim(char search);
	void freeAnim(int16 index);
	void updateAnimLayer(int16 layer, int16 frame, int16 animation, int16 flags, int16 drawDeltaX, int16 drawDeltaY,
	                     char doDraw);
	void writeAnimLayerInfo(int16 index, int16 layer, int32 varDX, int32 varDY, int32 varUnk0, int32 varFrames);

	int16 getStaticLayersCount(int16 index) const;
	int16 getAnimLayersCount(int16 index) const;
	StaticLayer *getStaticLayer(int16 index, int16 layer);
	AnimLayer *getAnimLayer(int16 index, int16 layer);

	void clearTables();

	StaticDesc _statics[kMaxStatics];
	AnimDesc _animations[kMaxAnims];
	int16 _staticPicCount[kMaxStatics];
	int16 _staticResId[kMaxStatics];
	int16 _animPicCount[kMaxAnims];
	int16 _animResId[kMaxAnims];
	int8 _staticPicSprite[kMaxStatics][kMaxPictures];
	int8 _animPicSprite[kMaxAnims][kMaxPictures];
	byte _spriteUseCount[kSpriteSlots];
	int16 _spriteResId[kSpriteSlots];

	int16 _shownStatic;
	int16 _shownStaticLayer;

	int16 _redrawLeft;
	int16 _redrawRight;
	int16 _redrawTop;
	int16 _redrawBottom;

	int16 _firstPieceLeft;
	int16 _firstPieceTop;
	int16 _firstPieceRight;
	int16 _firstPieceBottom;

	// The play loop's count of background captures the running script
	// pushed; it pops that many levels when the script ends.
	int16 *_captureCounterPtr;

protected:
	GobEngine *_vm;

private:
	// A script resource (id below 30000, owned by the script file) or an
	// EXT item (a new buffer, handed back in owned).
	const byte *loadResource(int16 id, uint32 &size, byte *&owned);
	// Reads the picture entries of a description into the piece tables and
	// sprite slots of a static or animation.
	void loadPictures(int16 count, int16 skipped, PieceTable *tables, byte *isExt, int8 *sprites);
	// The layer count of a resource with room for its offset table, else 0.
	static int16 layersCountOf(const byte *data, uint32 size, int16 resId, const char *what);
	void skipPictureEntries(int16 count);
	// Settles the slot a description loads into (statics and animations
	// have 10 each): true to load there; false with the result to return
	// (the slot that holds resId already in search mode, or -1), the
	// picture entries passed over.
	bool settleSlot(char search, bool slotGood, const int16 *picCounts, const int16 *resIds, int16 freeMark,
	                int16 resId, int16 picCount, int16 &slot, int16 &result);
	// Cuts a picture count to the 7 the tables hold; the entries beyond.
	int16 capPictures(int16 &picCount, int16 resId, const char *what);
	int8 assignSprite(int16 resId, int16 width, int16 height);
	// Gives back the sprite uses of a slot's pictures.
	void releasePictures(int16 count, const int8 *sprites);
	// Frees what a slot's record holds, its sprites aside.
	static void dropRecord(StaticDesc &desc);
	static void dropRecord(AnimDesc &desc);
	// Reads the slot expression and the picture and resource counts common
	// to both descriptions; false when the slot cannot be used.
	bool readSlot(int16 &slot, int16 limit, const char *what);
	// The piece rectangle of picture (1-based) of a table set; false when
	// the picture or the piece is not there.
	static bool piece(const PieceTable *tables, int16 pictures, int16 picture, int16 index, PieceRect &rect);
	void blitPiece(int8 sprite, int16 left, int16 top, int16 right, int16 bottom, int16 x, int16 y,
	               int16 transparent);
};

class Scenery_v1 : public Scenery {
public:
	explicit Scenery_v1(GobEngine *vm) : Scenery(vm) {}
	~Scenery_v1() override {}

	// Waits for a playing CD track to end first: the games load the next
	// scene's animations while the last words are still spoken.
	int16 loadAnim(char search) override;
};

class Scenery_v2 : public Scenery {
public:
	explicit Scenery_v2(GobEngine *vm) : Scenery(vm) {}
	~Scenery_v2() override {}

	int16 loadAnim(char search) override;
};

} // End of namespace Gob

#endif
