#ifndef GOB_SAVELOAD_H
#define GOB_SAVELOAD_H

#include "common/types.h"

namespace Common {
class ReadStream;
class WriteStream;
class InSaveFile;
}

namespace Gob {

class GobEngine;
class SurfaceDesc;

// The saved games of the version-2 and version-3 games: the scripts read
// and write byte ranges of a few files of fixed names ("cat.inf" and the
// like) and ask their sizes; here those become slot files named after the
// target in the save directory, the notes file, and pieces kept in memory
// (the index, the temporary sprite, the property area).
class SaveLoad {
public:
	enum SaveType {
		kSaveNone = -1,
		kSaveGame = 0,
		kSaveTempSprite = 1,
		kSaveNotes = 2,
		kSaveScreenshot = 3,
		kSaveIgnore = 4
	};

	enum {
		kPaletteSize = 768,
		kDescriptionSize = 40,
		kSpriteSlots = 50,
		kPaletteCodeShift = 1000
	};

	SaveLoad(GobEngine *vm, const char *targetName);
	virtual ~SaveLoad();

	virtual SaveType getSaveType(const char *fileName) = 0;

	int32 getSize(SaveType type);
	bool load(SaveType type, int16 dataVar, int32 size, int32 offset);
	bool save(SaveType type, int16 dataVar, int32 size, int32 offset);

	const char *getSlotFile(int slot);
	bool saveSprite(Common::WriteStream &out, int32 code);
	bool loadSprite(Common::ReadStream &in, int32 code);
	bool loadVarsTagged(Common::ReadStream &in, int32 dataVar, uint32 n);
	bool saveVarsTagged(Common::WriteStream &out, int32 dataVar, uint32 n);
	// Converts the values that the tags mark as 32-bit (3) and 16-bit (1)
	// between little-endian and the machine's order; another tag, or a
	// value running past the end, is a corrupted block.
	static bool fromEndian(byte *values, const byte *tags, uint32 n);
	static bool toEndian(byte *values, const byte *tags, uint32 n);

	// The bytes of the variables a saved game holds: four a variable of
	// the current script.
	uint32 varSize() const;

	int32 _curSlot;
	char *_saveFiles[5];
	byte **_buffer;
	int _bufferCount;
	SurfaceDesc *_tempSprite;
	byte _tempSpritePalette[kPaletteSize];
	int32 _tempSpriteSize;

protected:
	GobEngine *_vm;

	virtual uint32 getSaveGameSize() = 0;
	virtual int32 getSizeGame() = 0;
	virtual int32 getSizeNotes() = 0;
	virtual int32 getSizeScreenshot() = 0;
	virtual bool loadGame(int16 dataVar, int32 size, int32 offset) = 0;
	virtual bool loadNotes(int16 dataVar, int32 size, int32 offset) = 0;
	virtual bool loadScreenshot(int16 dataVar, int32 size, int32 offset) = 0;
	virtual bool saveGame(int16 dataVar, int32 size, int32 offset) = 0;
	virtual bool saveNotes(int16 dataVar, int32 size, int32 offset) = 0;
	virtual bool saveScreenshot(int16 dataVar, int32 size, int32 offset) = 0;

	// Whether the slot's file opens; its stream when asked for.
	bool slotExists(int slot);
	Common::InSaveFile *openSlot(int slot);
	// The highest slot below count whose file exists, -1 none; the cached
	// slot name is put back.
	int highestSlot(int count);
	// Whether n bytes at the variable offset lie inside the variables.
	bool varsInside(int32 dataVar, uint32 n, const char *what) const;
	// The slot a request's offset names behind first, slots of step bytes
	// each, -1 (with the warning, its offset, size, slot and remainder)
	// unless it names one exactly and its size fits.
	static int slotOfRequest(int32 offset, int32 size, int32 first, uint32 step, int slots, bool sizeFits,
	                         const char *format);
	// The sprite slot of a sprite code, -1 (with the warning) for none.
	int spriteSlot(int32 code, const char *invalid, const char *range) const;

private:
	bool saveTempSprite(int32 code);
	bool loadTempSprite(int32 code);
};

class SaveLoad_v2 : public SaveLoad {
public:
	enum { kSlots = 15, kIndexSize = 600 };

	SaveLoad_v2(GobEngine *vm, const char *targetName);

	SaveType getSaveType(const char *fileName) override;

protected:
	uint32 getSaveGameSize() override;
	int32 getSizeGame() override;
	int32 getSizeNotes() override;
	int32 getSizeScreenshot() override;
	bool loadGame(int16 dataVar, int32 size, int32 offset) override;
	bool loadNotes(int16 dataVar, int32 size, int32 offset) override;
	bool loadScreenshot(int16 dataVar, int32 size, int32 offset) override;
	bool saveGame(int16 dataVar, int32 size, int32 offset) override;
	bool saveNotes(int16 dataVar, int32 size, int32 offset) override;
	bool saveScreenshot(int16 dataVar, int32 size, int32 offset) override;
};

class SaveLoad_v3 : public SaveLoad_v2 {
public:
	enum {
		kSlots = 30,
		kPropertySize = 500,
		kIndexSize = 1200,
		kIndexOffset = 500,
		kSlotsOffset = 1700,
		kScreenshotIndexOffset = 80,
		kScreenshotSize = kPaletteSize + 19200
	};

	SaveLoad_v3(GobEngine *vm, const char *targetName);

	SaveType getSaveType(const char *fileName) override;

	bool _screenshotsUsed;
	bool _hideSavesOnce;
	int8 _pendingSlot;

protected:
	uint32 getSaveGameSize() override;
	int32 getSizeGame() override;
	int32 getSizeNotes() override;
	int32 getSizeScreenshot() override;
	bool loadGame(int16 dataVar, int32 size, int32 offset) override;
	bool loadNotes(int16 dataVar, int32 size, int32 offset) override;
	bool loadScreenshot(int16 dataVar, int32 size, int32 offset) override;
	bool saveGame(int16 dataVar, int32 size, int32 offset) override;
	bool saveNotes(int16 dataVar, int32 size, int32 offset) override;
	bool saveScreenshot(int16 dataVar, int32 size, int32 offset) override;

private:
	// Writes the prepared save; with a screenshot's sprite code in
	// screenshot mode.
	bool writeSlotFile(int32 screenshotCode);
	void freePrepared();
	// Whether the slot file's size is one this game can load, and whether
	// it carries a screenshot.
	bool slotSizeFits(uint32 size, bool &withScreenshot);
};

} // End of namespace Gob

#endif
