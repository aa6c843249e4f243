#ifndef ENGINES_SKY_SCREEN_H
#define ENGINES_SKY_SCREEN_H

#include "common/mutex.h"
#include "common/rect.h"
#include "common/types.h"

#include <atomic>

class OSystem;

namespace Sky {

class CompactDatabase;
class Disk;
struct Compact;

// The game picture: the room being built from its layers and sprites, the
// palette with its fades, the scrolls between rooms, the transfer of
// changed blocks to the platform, and the full-screen sequences that the
// timer draws.
class Screen {
public:
	enum {
		kWidth = 320,
		kHeight = 200,
		kRoomHeight = 192,
		kRoomSize = kWidth * kRoomHeight,
		kGridWidth = 20,
		kGridHeight = 24,
		kGridSize = kGridWidth * kGridHeight,
		kBlockWidth = 16,
		kBlockHeight = 8,
		kBlockSize = kBlockWidth * kBlockHeight,
		kGamePaletteEntries = 240,
		kPaletteSize = 256 * 3,
		kMaxSortedSprites = 30,
		kScrollFromRight = 123,
		kScrollFromLeft = 321,
		// Block flags: rebuild from layer 0, and send to the platform.
		kBlockRebuild = 0x80,
		kBlockSend = 0x01
	};

	Screen(OSystem *system, Disk *disk, CompactDatabase *compacts);
	~Screen();

	void setPalette(const byte *palette);
	void setPalette(uint16 fileNr);
	// The palette a compact holds (paletteId); false, with a warning, when
	// the compact is no palette.
	bool setCompactPalette(uint32 compactId);
	void dimPalette();
	void paletteFadeUp(const byte *palette);
	void paletteFadeUp(uint16 fileNr);
	void fnFadeDown(uint32 scroll);
	void fnFadeUp(uint32 paletteId, uint32 scroll);
	void fnDrawScreen(uint32 paletteId, uint32 scroll);

	void showScreen(uint16 fileNr);
	void showScreen(const byte *picture);
	void clearScreen();
	// The non-zero pixels of a width x height block over the current
	// picture, cut to the picture.
	void drawOverPicture(const byte *pixels, uint16 width, uint16 height, int x, int y);
	void setFocusRectangle(const Common::Rect &rect);

	void recreate();
	void drawAllSprites();
	void flip(bool doUpdate = true);
	// 24 rows of 40 cells, one bit each, from the top bit of each word.
	void showWalkGrid(const uint32 *gridBits);
	// Every block is rebuilt from layer 0 at the next recreate.
	void forceRefresh();

	void playSequence(uint16 fileNr);
	void playSequenceItem(uint16 itemNr);
	void waitSequenceEnd();
	void abortSequence();
	bool sequenceRunning() const { return _sequence.running; }
	uint32 sequenceFramesLeft() const { return _sequence.framesLeft; }

	void onTimerTick();
	void waitTick();

	const byte *picture() const { return _currentScreen; }
	const byte *palette() const { return _palette; }

private:
	struct SpriteItem {
		const byte *data;
		uint32 size;
	};
	struct SortedSprite {
		uint16 key;
		Compact *object;
		SpriteItem sprite;
	};
	// One draw list walk: the ids of a list, following its links.
	template<class Visit> void forEachListedObject(uint16 listId, Visit visit);
	template<class Visit> void forEachDrawList(Visit visit);

	void convertPalette(const byte *palette, byte *out) const;
	void setGamePalette(const byte *rgbx);
	void showRoom(const byte *picture);
	void waitUntil(uint32 start, uint32 stepMillis, int step);
	bool spriteOf(Compact *object, SpriteItem &sprite) const;
	bool onCurrentScreen(const Compact *object) const;
	void drawSpriteList(uint16 statusBit, bool mask);
	void drawSortedSprites();
	void drawSprite(const SpriteItem &sprite, Compact *object);
	void markSpriteBlocks(byte value);
	void maskSprite();
	void maskColumn(const uint16 *grid, uint32 gridSize, uint32 block, const byte *layer, uint32 layerSize);
	void stepSequence();
	void endSequence();
	void discardEvents();

	OSystem *_system;
	Disk *_disk;
	CompactDatabase *_compacts;
	byte *_blockGrid;
	byte *_currentScreen;
	byte *_scrollScreen;
	byte _palette[256 * 4];

	int _drawX, _drawY, _drawW, _drawH;
	int _skipLeft, _skipRight;

	struct Sequence {
		std::atomic<uint32> framesLeft;
		uint32 delay;
		byte *data;
		uint32 size;
		uint32 position;
		std::atomic<bool> running;
		bool fromItem;
	} _sequence;
	byte _sequenceBlocks[12 * kGridWidth];
	std::atomic<bool> _gotTick;
	// The timer thread draws sequence frames into the picture the game
	// thread builds: both draw under this lock.
	Common::Mutex _pictureLock;
};

} // End of namespace Sky

#endif
