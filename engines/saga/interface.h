#ifndef SAGA_INTERFACE_H
#define SAGA_INTERFACE_H

#include "common/rect.h"
#include "common/types.h"

namespace Common {
class ReadStream;
class WriteStream;
}

namespace Saga {

class SagaEngine;

enum PanelModes {
	kPanelNull = 0,
	kPanelMain = 1,
	kPanelOption = 2,
	kPanelSave = 3,
	kPanelQuit = 4,
	kPanelLoad = 6,
	kPanelConverse = 7,
	kPanelPlacard = 9,
	kPanelMap = 10,
	kPanelSceneSubstitute = 11,
	kPanelChapterSelection = 12,
	kPanelCutaway = 13,
	kPanelVideo = 14,
	kPanelBoss = 15
};

enum {
	kStatusTextLength = 128,
	kInventorySize = 24,
	kInventoryColumns = 4
};

enum MouseFlags {
	kMouseMoved = 1,
	kMouseLeftClick = 2,
	kMouseRightClick = 4
};

// The player's side of the game: the panel mode, the status line under the
// room and where the mouse goes. The panels themselves (verbs, inventory,
// dialogs) are drawn over this.
class Interface {
public:
	explicit Interface(SagaEngine *vm);

	void setMode(int mode);
	int getMode() const { return _currentMode; }
	void showStatusText(const char *text, int colour);
	const char *statusText() const { return _statusText; }
	void drawStatusLine();
	void onMouse(const Common::Point &mousePoint, int flags);
	// Scripts take the interface away for their scenes and give it back.
	void lock();
	void unlock();
	bool isLocked() const { return !_unlocked; }
	void setFadeMode(int fadeMode) { _fadeMode = fadeMode; }

	// The objects the protagonist carries, the newest first.
	void addItem(uint16 objectId);
	void removeItem(uint16 objectId);
	void clearItems();
	int itemIndex(uint16 objectId) const;
	int itemCount() const { return _inventoryCount; }
	uint16 item(int index) const { return _inventory[index]; }
	int itemWindowStart() const { return _inventoryStart; }
	int itemWindowEnd() const { return _inventoryEnd; }
	// Moves the shown part of the inventory by change items, within its ends.
	void scrollItems(int change);
	void fitItemWindow(int position);
	// The inventory in a saved game: its count, then the ids.
	void saveState(Common::WriteStream &out) const;
	// The items of a saved game, checked by its reader.
	void restoreItems(const uint16 *items, int count);

private:
	SagaEngine *_vm;
	int _currentMode;
	int _modeWhileLocked;
	bool _unlocked;
	int _fadeMode;
	char _statusText[kStatusTextLength];
	int _statusColour;
	Common::Point _previousMouse;
	uint16 _inventory[kInventorySize];
	int _inventoryCount;
	int _inventoryStart;
	int _inventoryEnd;
	int _inventoryPos;
};

} // End of namespace Saga

#endif
