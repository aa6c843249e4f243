#ifndef AGI_SPRITE_H
#define AGI_SPRITE_H

// The sprite lists: screen objects are drawn straight into the picture
// buffer, each over a saved copy of the background under it, in two groups
// (updating every cycle, and standing still), back to front.

#include "common/types.h"

namespace Agi {

class AgiEngine;
class GraphicsManager;
struct AgiCel;
struct ViewTableEntry;

struct Sprite {
	ViewTableEntry *entry;
	int16 xPos;
	int16 yPos;
	int16 xSize;
	int16 ySize;
	uint8 *buffer;
};

class SpriteLists {
public:
	SpriteLists(AgiEngine *vm, GraphicsManager *gfx);
	~SpriteLists();

	void eraseUpdating();
	void eraseNonUpdating();
	void eraseBoth();
	void blitUpdating();
	void blitNonUpdating();
	void blitBoth();
	void commitUpdating();
	void commitNonUpdating();
	void commitBoth();
	void commitBlock(int x1, int y1, int x2, int y2);

	// Draws a cel into the picture buffer at (x, y), top-left, pixel by
	// pixel against the priority layer; 1 when no pixel was drawn.
	int blitCel(int x, int y, int priority, const AgiCel *cel);
	void addToPicture(int view, int loop, int cel, int x, int y, int priority, int margin);
	void showObjectView(int view);

private:
	enum { kPoolSize = 68000, kMaxSprites = 255 };
	// Fixed arrays rather than linked lists: a cycle allocates nothing.
	struct SpriteList {
		Sprite *sprites[kMaxSprites];
		int count;
	};

	uint8 *poolAlloc(int size);
	void poolRelease(uint8 *p);
	void buildList(SpriteList &list, bool updating);
	void blitList(SpriteList &list);
	void eraseList(SpriteList &list);
	void commitList(SpriteList &list);
	void saveBackground(Sprite *s);
	void restoreBackground(Sprite *s);
	int sortKey(const ViewTableEntry &v) const;

	AgiEngine *_vm;
	GraphicsManager *_gfx;
	uint8 *_pool;
	uint8 *_poolTop;
	SpriteList _updating;
	SpriteList _nonUpdating;
};

} // End of namespace Agi

#endif
