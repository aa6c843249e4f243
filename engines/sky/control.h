#ifndef ENGINES_SKY_CONTROL_H
#define ENGINES_SKY_CONTROL_H

#include "common/str.h"
#include "common/types.h"

class OSystem;

namespace Common {
class SaveFileManager;
}

namespace Sky {

class CompactDatabase;
class Disk;
class Logic;
class Mouse;
class MusicBase;
class Screen;
class Sound;
class Text;

// The saved games of the control panel: slot files, their name list, the
// autosave, restoring and restarting.
class Control {
public:
	enum {
		GAME_SAVED = 102,
		GAME_RESTORED = 106,
		RESTORE_FAILED = 107,
		SAVE_FAILED = 108,
		kSaveRevision = 6,
		kOldestRevision = 5,
		kSaveBufferSize = 131072,
		kSlots = 999,
		kNameLength = 80,
		kHeaderSize = 32,
		kCompactsAt = 3624
	};

	Control(Common::SaveFileManager *saveFileMan, Screen *screen, Disk *disk, Mouse *mouse, Text *text, MusicBase *music,
	        Logic *logic, Sound *sound, CompactDatabase *compacts, OSystem *system);

	// Saving is refused during a choice and in the rooms that cannot be
	// restored into.
	bool canSaveNow() const;
	uint16 writeSlotFile();
	void writeAutosave();
	bool hasAutosave();
	uint16 restoreFromSlotFile(bool autosave);
	uint16 restoreSlotDirect(uint32 slot);
	void restartFromStart();
	void readSlotNames(char *names);
	void writeSlotNames(const char *names);

	// The save data; 0 when it does not fit the buffer.
	uint32 packSaveData(byte *buffer);
	uint16 unpackSaveData(const byte *data, uint32 size);

	static Common::String slotFileName(uint32 slot);
	static Common::String autosaveName();

	uint32 _selectedSlot;
	uint32 _savedFont;
	uint32 _savedPointer;

private:
	// Checks the whole of the data (apply false), or restores it (true).
	bool parseCompacts(const byte *data, uint32 size, uint32 revision, uint32 &pos, bool apply, Common::String &problem);
	void message(const Common::String &text);

	Common::SaveFileManager *_saveFileMan;
	Screen *_screen;
	Disk *_disk;
	Mouse *_mouse;
	Text *_text;
	MusicBase *_music;
	Logic *_logic;
	Sound *_sound;
	CompactDatabase *_compacts;
	OSystem *_system;
};

} // End of namespace Sky

#endif
