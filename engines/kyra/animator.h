#ifndef KYRA_ANIMATOR_H
#define KYRA_ANIMATOR_H

#include "common/types.h"

class OSystem;

namespace Kyra {

class KyraEngine;
class Screen;

// One drawable thing of a room: a character, a room sprite or an item.
struct AnimObject {
	uint8 index;
	int32 active;
	int32 refreshFlag;
	int32 bkgdChangeFlag;
	uint8 disable;
	int32 flags;
	int16 sortY;
	const uint8 *shape;
	uint16 frameNumber;
	uint8 *background;
	uint16 bkgdSize;
	// Bytes the background buffer really holds; the saved block never
	// exceeds it, whatever sizes the scripts give the object.
	uint32 bkgdCapacity;
	int16 x1, y1;
	int16 x2, y2;
	uint16 width;
	uint16 height;
	uint16 extraWidth;
	uint16 extraHeight;
	AnimObject *next;
};

enum {
	kAnimActors = 5,
	kAnimSprites = 11,
	kAnimItems = 12,
	kBrandonFormFirst = 113,
	kBrandonFormLast = 121
};

// Draws the room's characters, sprites and items in depth order on page
// 2 over saved backgrounds and copies what changed to page 0.
class ScreenAnimator {
public:
	ScreenAnimator(KyraEngine *vm, OSystem *system);
	virtual ~ScreenAnimator();

	void init(int actors, int anims, int items);
	void close();
	bool ready() const { return _ready; }

	void setupAnimObjects();

	AnimObject *objectQueue(AnimObject *queue, AnimObject *object);
	AnimObject *objectAddHead(AnimObject *queue, AnimObject *object);
	AnimObject *objectRemoveQueue(AnimObject *queue, AnimObject *object);
	void addObjectToQueue(AnimObject *object);
	void refreshObject(AnimObject *object);
	// The player's object of a fresh room list, taken from the player's
	// record as it stands; the queue is emptied and the object queued.
	void setupScenePlayerObject();

	void preserveOrRestoreBackground(AnimObject *obj, bool restore);
	void preserveAnyChangedBackgrounds();
	void restoreAllObjectBackground();
	void preserveAllBackgrounds();
	void flagAllObjectsForBkgdChange();
	void flagAllObjectsForRefresh();

	virtual void prepDrawAllObjects();
	void copyChangedObjectsForward(bool forceAll);
	void updateAllObjectShapes();

	void animAddNPC(int character);
	void animRefreshNPC(int character);
	void makeBrandonFaceMouse();
	void setBrandonAnimSeqSize(int width, int height);
	void resetBrandonAnimSeqSize();
	void setCharactersHeight();
	void setCharacterDefaultFrame(int character);
	// A script's scale for the player: the last scale and the one the
	// player is drawn at until its next scaled refresh.
	void setBrandonScale(int scaleX, int scaleY);

	void animRemoveGameItem(int index);
	void animPlaceGameItem(int index, int room);
	// Sets up and queues the object of an item place, saving and
	// restoring no background.
	void setupGameItemObject(int index, int room);

	int fetchAnimWidth(const uint8 *shape, int16 mult) const;
	int8 fetchAnimHeight(const uint8 *shape, int16 mult) const;

	AnimObject *objects() { return _screenObjects; }
	AnimObject *actors() { return _actors; }
	AnimObject *sprites() { return _sprites; }
	AnimObject *items() { return _items; }
	AnimObject *queue() { return _objectQueue; }
	void setQueue(AnimObject *queue) { _objectQueue = queue; }

	int _drawingSuspended;
	bool _updateScreen;
	uint16 _brandonFormFrame;
	int _lastPlayerScaleX, _lastPlayerScaleY;

private:
	// The object's place from the character's feet and its frame's offsets.
	void placeCharacterObject(AnimObject *obj, int character, bool scaled);
	void setMirroring(AnimObject *obj, int facing);
	int objectCount() const { return _actorCount + _spriteCount + _itemCount; }

	KyraEngine *_vm;
	Screen *_screen;
	bool _ready;
	AnimObject *_screenObjects;
	AnimObject *_actors;
	AnimObject *_sprites;
	AnimObject *_items;
	int _actorCount, _spriteCount, _itemCount;
	AnimObject *_objectQueue;
	uint8 *_charBkgdBuffers[2];
	// The scale the player is drawn at: its own, so that another
	// character's refresh between the player's and the drawing does not
	// change the player's size.
	int _brandonScaleX, _brandonScaleY;
	uint16 _savedWidth, _savedHeight;
};

} // End of namespace Kyra

#endif
