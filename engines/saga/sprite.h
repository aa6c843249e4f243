#ifndef SAGA_SPRITE_H
#define SAGA_SPRITE_H

#include "common/rect.h"
#include "common/types.h"

namespace Graphics {
struct Surface;
}

namespace Saga {

class SagaEngine;
struct ResourceContext;

enum {
	kSpriteDecodeBufferLength = 64000
};

struct SpriteImage {
	byte *pixels;  // width x height, row by row; 0 is transparent
	int width;
	int height;
	int offsetX;  // from the drawing point to the top-left corner
	int offsetY;
};

struct SpriteSet {
	int resourceId;
	int count;
	SpriteImage *images;

	SpriteSet() : resourceId(0), count(0), images(0) {}
	void freeMem();
};

// A room's depth mask: one byte a pixel, the depth in its low nibble.
struct DepthMask {
	const byte *data;
	int width;
	int height;
};

class Sprite {
public:
	explicit Sprite(SagaEngine *vm);
	~Sprite();

	// Appends the images of a sprite-list resource to the set.
	void loadList(int resourceId, SpriteSet &spriteSet);
	// The same for a resource already in memory.
	void loadListData(const byte *resource, size_t length, int resourceId, SpriteSet &spriteSet);

	void getScaledImage(const SpriteSet &spriteSet, int index, int scale, int &width, int &height,
		int &offsetX, int &offsetY, const byte *&pixels);
	void drawAt(Graphics::Surface &surface, const Common::Rect &clipRect, const SpriteSet &spriteSet,
		int index, const Common::Point &point, int scale);
	void drawCentred(Graphics::Surface &surface, const Common::Rect &clipRect, const SpriteSet &spriteSet,
		int index, const Common::Rect &rect, int scale);
	bool isOpaqueAt(const SpriteSet &spriteSet, int index, const Common::Point &point, int scale,
		const Common::Point &testPoint);
	// Draws only where the mask lies deeper than depth; with no mask, as drawAt.
	void drawBehindMask(Graphics::Surface &surface, const Common::Rect &clipRect, const SpriteSet &spriteSet,
		int index, const Common::Point &point, int scale, int depth, const DepthMask *mask);

	SpriteSet _mainSet;
	SpriteSet *_reminderSet;
	SpriteSet *_arrowSet;
	SpriteSet *_inventorySet;
	// The second game's inventory pictures of the current chapter.
	SpriteSet _chapterInventorySet;

private:
	void decodeRLEBuffer(const byte *input, size_t inputLength, size_t outputLength);
	void scaleBuffer(const byte *pixels, int width, int height, int scale);
	void drawClipped(Graphics::Surface &surface, const Common::Rect &clipRect, int x, int y, int width,
		int height, const byte *pixels, int depth, const DepthMask *mask);

	SagaEngine *_vm;
	ResourceContext *_spriteContext;
	byte *_decodeBuf;
	size_t _decodeBufLen;
	// The second game's own arrow and reminder lists.
	SpriteSet _secondArrowSet;
	SpriteSet _secondReminderSet;
};

} // End of namespace Saga

#endif
