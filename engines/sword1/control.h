#ifndef SWORD1_CONTROL_H
#define SWORD1_CONTROL_H

#include "common/types.h"

class OSystem;

namespace Common {
class SaveFileManager;
}

namespace Sword1 {

class Mouse;
class Music;
class ObjectMan;
class ResMan;
class Sound;
struct Compact;

enum {
	MAX_SAVE_SLOTS = 64,
	SAVE_NAME_LENGTH = 32,  // 31 characters and the terminator
	SAVEGAME_SIZE = 5356,
	SAVE_SECTIONS_SIZE = 300,
	SAVE_VARS_SIZE = 1179 * 4,
	SAVE_PLAYER_SIZE = 340,
	NO_SLOT = 255
};

// The control panel's saved games: the list of names in "SAVEGAME.INF",
// one file per slot, and the restore of a read save into the running game.
class Control {
public:
	Control(Common::SaveFileManager *saveFileMan, ResMan *pResMan, ObjectMan *pObjMan, OSystem *system, Mouse *pMouse,
	        Sound *pSound, Music *pMusic);
	~Control();

	bool anySavedGames();
	void loadSlotNames();
	// False when the list could not be written.
	bool storeSlotNames();
	// Saves the selected slot under its name; false when nothing is
	// selected, the name is empty or the save could not be written (the
	// list then stays as it was).
	bool saveSlot();
	bool restoreSlot();
	bool readSaveFile(uint8 slot);
	// False when the file could not be written whole.
	bool writeSaveFile(uint8 slot);
	void applyRestoredGame();

	// A message dialog with "OK" and, when given, a second button; its result.
	int displayMessage(const char *altButton, const char *format, ...);

	// The list as the save and restore panels keep it.
	uint8 _saveFiles;
	uint8 _saveScrollPos;
	uint8 _selectedSavegame;
	char _saveNames[MAX_SAVE_SLOTS][SAVE_NAME_LENGTH];
	char _oldName[SAVE_NAME_LENGTH];

private:
	const char *savePath() const;
	void setEntryFromPlayer(const Compact *player);

	Common::SaveFileManager *_saveFileMan;
	ResMan *_resMan;
	ObjectMan *_objMan;
	OSystem *_system;
	Mouse *_mouse;
	Sound *_sound;
	Music *_music;
	byte *_restoreBuf;
};

} // End of namespace Sword1

#endif
