#ifndef KLERM_HE_SPRITE_HE_H
#define KLERM_HE_SPRITE_HE_H

// The sprites of the HE games from version 90: a fixed table of numbered
// sprites, each showing one state of a Wiz image at a position, and a table
// of groups that offset, scale, clip and order their members. The scripts
// reach them only through the operations below; the engine runs the frame
// passes around its actor drawing and the hit test for the pointer.
//
// Sprite, group and class numbers from scripts go through the engine's
// range check. Loaded tables are checked before anything indexes with them.

#include "common/rect.h"
#include "common/types.h"
#include "engines/klerm/he/wiz_he.h"

namespace Klerm {

class KlermEngine_v90he;
class Serializer;

// The bits of a sprite's flags.
enum SpriteFlags {
	kSFRestorePending = 0x1,     // the next resetBackground restores under bounds
	kSFRedrawPending = 0x2,      // renderSprites draws it and clears the bit
	kSFZoomed = 0x10,            // zoom applies
	kSFRotated = 0x20,           // angle applies
	kSFDrawToBackground = 0x1000,
	kSFFlipY = 0x2000,
	kSFFlipX = 0x4000,
	kSFActive = 0x8000,          // listed every frame
	kSFRemapPalette = 0x80000,
	kSFAutoAnimate = 0x200000,
	kSFUpdateWhereDirty = 0x400000, // redrawn only where the screen became dirty
	kSFRestoreAlone = 0x2000000,    // its background is restored by itself, not merged
	kSFEraseOff = 0x40000000,       // the background under it is never restored

	// Marking a sprite: restore under it and draw it again.
	kSFMarked = kSFRestorePending | kSFRedrawPending
};

// Where nothing was drawn; not a valid rectangle, so every test that wants
// one skips it.
enum { kEmptyBoundsTopLeft = 1234, kEmptyBoundsBottomRight = -1234 };

struct SpriteInfo {
	int32 id;
	int32 combinedPriority;
	int32 flags;
	int32 image;
	int32 imageState;
	int32 group;
	int32 palette;
	int32 priority;
	Common::Rect bounds;
	int32 stepX;
	int32 stepY;
	int16 drawX, drawY;
	int32 x;
	int32 y;
	int32 userValue;
	int32 drawnState;
	int32 drawnImage;
	int32 reserved18;
	int32 shadow;
	int32 imageStateCount;
	int32 angle;
	int32 zoom;
	int32 animCountdown;
	int32 drawnAngle;
	int32 drawnZoom;
	int32 drawnDrawFlags;
	int32 reserved27;
	int32 animSpeed;
	int32 sourceImage;
	int32 maskImage;
	int32 drawExtra;
	int32 classFlags;
	int32 extraDrawFlags;
	int32 generalValue;
};

struct SpriteGroup {
	Common::Rect bounds;
	int32 priority;
	int32 flags; // bit 0: members are clipped to bounds
	int32 x;
	int32 y;
	int32 dstResNum;
	int32 isScaled;
	int32 xMul;
	int32 xDiv;
	int32 yMul;
	int32 yDiv;
};

class Sprite {
public:
	explicit Sprite(KlermEngine_v90he *vm);
	virtual ~Sprite();

	Sprite(const Sprite &) = delete;
	Sprite &operator=(const Sprite &) = delete;

	// Life cycle.
	void allocTables(int numSprites, int numGroups);
	void resetTables(bool restoreScreen);
	// Fails the load (the game goes on as it was) when a loaded sprite or
	// group would index outside the tables or the images.
	void saveOrLoadSpriteData(Serializer *s);

	// The frame passes, in their order in a frame.
	void resetBackground();
	void buildActiveList();
	void setRedrawFlags(bool onlyNonNegative);
	void renderSprites(bool negativeOnly);
	void updateAnimations();

	// The sprite under a point, 0 for none; classes holds num class values.
	int findSprite(int x, int y, int spriteGroup, int type, int num, const int *classes);
	// The screen area the sprite's current image would cover.
	void getSpriteBounds(int spriteId, bool useGroup, Common::Rect &bound);

	// Sprite getters.
	int getSpriteClass(int spriteId, int num, const int *classes);
	int getSpriteFlagDrawToBackground(int spriteId);
	int getSpriteFlagYFlipped(int spriteId);
	int getSpriteFlagXFlipped(int spriteId);
	int getSpriteFlagActive(int spriteId);
	int getSpriteFlagRemapPalette(int spriteId);
	int getSpriteFlagAutoAnimate(int spriteId);
	int getSpriteFlagUpdateType(int spriteId);
	int getSpriteFlagEraseType(int spriteId);
	int getSpriteImage(int spriteId);
	int getSpriteImageState(int spriteId);
	int getSpriteGroup(int spriteId);
	int getSpritePalette(int spriteId);
	int getSpritePriority(int spriteId);
	int getSpriteUserValue(int spriteId);
	int getSpriteShadow(int spriteId);
	int getSpriteImageStateCount(int spriteId);
	int getSpriteZoom(int spriteId);
	int getSpriteAnimSpeed(int spriteId);
	int getSpriteSourceImage(int spriteId);
	int getSpriteMaskImage(int spriteId);
	int getSpriteDisplayX(int spriteId);
	int getSpriteDisplayY(int spriteId);
	void getSpritePosition(int spriteId, int32 &x, int32 &y);
	void getSpriteStep(int spriteId, int32 &dx, int32 &dy);
	void getSpriteImageDim(int spriteId, int32 &w, int32 &h);
	int getSpriteGeneralProperty(int spriteId, int type);

	// Sprite setters.
	void setSpritePalette(int spriteId, int value);
	void setSpriteSourceImage(int spriteId, int value);
	void setSpriteMaskImage(int spriteId, int value);
	void setSpritePosition(int spriteId, int x, int y);
	void moveSprite(int spriteId, int dx, int dy);
	void setSpriteGroup(int spriteId, int value);
	void setSpriteStep(int spriteId, int dx, int dy);
	void setSpriteShadow(int spriteId, int value);
	void setSpriteUserValue(int spriteId, int ignored, int value);
	void setSpritePriority(int spriteId, int value);
	void setSpriteZoom(int spriteId, int value);
	void setSpriteAngle(int spriteId, int value);
	void setSpriteFlagDrawToBackground(int spriteId, int value);
	void setSpriteFlagYFlipped(int spriteId, int value);
	void setSpriteFlagXFlipped(int spriteId, int value);
	void setSpriteFlagRemapPalette(int spriteId, int value);
	void setSpriteFlagActive(int spriteId, int value);
	void setSpriteFlagAutoAnimate(int spriteId, int value);
	void setSpriteFlagUpdateType(int spriteId, int value);
	void setSpriteFlagEraseType(int spriteId, int value);
	void setSpriteAnimSpeed(int spriteId, int value);
	void setSpriteSetClass(int spriteId, int classId, int toggle);
	void setSpriteResetClass(int spriteId);
	void setSpriteDrawExtra(int spriteId, int value);
	void setSpriteImageState(int spriteId, int value);
	void setSpriteImage(int spriteId, int imageNum);
	void resetSprite(int spriteId);
	void setSpriteGeneralProperty(int spriteId, int type, int value);

	// Group getters.
	int getGroupPriority(int spriteGroupId);
	int getGroupDstResNum(int spriteGroupId);
	int getGroupXMul(int spriteGroupId);
	int getGroupXDiv(int spriteGroupId);
	int getGroupYMul(int spriteGroupId);
	int getGroupYDiv(int spriteGroupId);
	void getGroupPosition(int spriteGroupId, int32 &x, int32 &y);

	// Group setters.
	void redrawSpriteGroup(int spriteGroupId);
	void setGroupBounds(int spriteGroupId, int x1, int y1, int x2, int y2);
	void resetGroupBounds(int spriteGroupId);
	void setGroupPriority(int spriteGroupId, int value);
	void setGroupPosition(int spriteGroupId, int x, int y);
	void moveGroup(int spriteGroupId, int dx, int dy);
	void setGroupDstResNum(int spriteGroupId, int value);
	void setGroupXMul(int spriteGroupId, int value);
	void setGroupXDiv(int spriteGroupId, int value);
	void setGroupYMul(int spriteGroupId, int value);
	void setGroupYDiv(int spriteGroupId, int value);
	void resetGroup(int spriteGroupId);

	// Operations on every member of a group.
	void moveGroupMembers(int spriteGroupId, int dx, int dy);
	void setGroupMembersPriority(int spriteGroupId, int value);
	void setGroupMembersGroup(int spriteGroupId, int value);
	void setGroupMembersUpdateType(int spriteGroupId, int value);
	void resetGroupMembers(int spriteGroupId);
	void setGroupMembersAnimSpeed(int spriteGroupId, int value);
	void setGroupMembersAutoAnimFlag(int spriteGroupId, int value);
	void setGroupMembersShadow(int spriteGroupId, int value);

	// The tables, for the engine's group array and for inspection; records
	// 0 to numSprites() and 0 to numGroups().
	int numSprites() const { return _numSprites; }
	int numGroups() const { return _numGroups; }
	int activeCount() const { return _activeCount; }
	const SpriteInfo &sprite(int spriteId) const { return _spriteTable[spriteId]; }
	const SpriteGroup &group(int spriteGroupId) const { return _groupTable[spriteGroupId]; }

private:
	SpriteInfo *_spriteTable;
	SpriteGroup *_groupTable;
	SpriteInfo **_activeList;
	int32 _activeCount;
	int32 _numGroups;
	int32 _numSprites;
	KlermEngine_v90he *_vm;
	// The draw request of the render pass, kept to spare clearing its
	// strings for every sprite.
	WizParameters _drawParams;

	SpriteInfo &checkedSprite(int spriteId);
	SpriteGroup &checkedGroup(int spriteGroupId);
	// Sets or clears one flag bit; marks the sprite when it has an image
	// and the flags changed.
	void setImageFlag(int spriteId, int32 mask, int on);
	void updateGroupScale(SpriteGroup &g);
	// The drawn top-left corner of the sprite's image, group included when
	// useGroup.
	void spriteOrigin(const SpriteInfo &spi, bool useGroup, int32 &px, int32 &py);
	void imageBounds(const SpriteInfo &spi, int32 px, int32 py, Common::Rect &bound);
	bool passesClassTests(const SpriteInfo &spi, int num, const int *classes, bool stopAtFirstFailure);
	bool hitTest(const SpriteInfo &spi, int x, int y, int type);
	void drawSprite(SpriteInfo &spi);
	// Whether a loaded record indexes only images, states and groups there are.
	bool groupDrawsSprites(int group) const;
	bool loadedSpriteFits(const SpriteInfo &spi) const;
	void freeTables();
	// Every record all zero.
	void clearTables();
};

} // End of namespace Klerm

#endif
