#ifndef GOB_GAME_H
#define GOB_GAME_H

#include "common/rect.h"
#include "common/types.h"

namespace Gob {

class GobEngine;

// The game-flow component: the running TOT's script, texts and resources,
// its EXT items and the shared IM file.
class Game {
public:
	struct TotResourceItem {
		int32 offset;
		uint16 size;
		int16 width;
		int16 height;
	};

	struct TotResourceTable {
		int16 count;
		TotResourceItem *items;
		// The table's start inside the TOT data.
		const byte *data;
	};

	struct TotTextEntry {
		int16 offset;
		int16 size;
	};

	struct TotTexts {
		int16 count;
		TotTextEntry *items;
		const byte *data;
		// The bytes the table lies in: the TOT's own, or a language file the
		// table owns.
		uint32 dataSize;
		byte *ownedData;
	};

	struct ExtResourceItem {
		int32 offset;
		uint16 size;
		uint16 width;
		int16 height;
	};

	struct ExtResourceTable {
		int16 count;
		ExtResourceItem *items;
	};

	// A hotspot of the running screen; left -1 marks a free record.
	struct Collision {
		int16 id;
		int16 left;
		int16 top;
		int16 right;
		int16 bottom;
		int16 flags;
		int16 key;
		uint16 funcEnter;
		uint16 funcLeave;
		uint16 funcRect;
	};

	enum {
		kCollisionCount = 250,
		kMaxCaptures = 20,
		kTotVersion = 0x29,
		kTotVariablesCount = 0x2C,
		kTotTextsOffset = 0x30,
		kTotResourcesOffset = 0x34,
		kTotVarRecordSize = 0x38,
		kTotImNumber = 0x3B,
		kTotExtNumber = 0x3C,
		kTotImSwitch = 0x3D,
		kTotEntryPoint = 0x64,
		kTotCenterFunction = 0x7E,
		kTotHeaderSize = 0x80,
		kResourceItemSize = 10,
		kExtIdBase = 30000,
		kExtReadPiece = 32000,
		kNameSize = 14,
		kImaNameSize = 18,
		kLanguageCount = 10
	};

	explicit Game(GobEngine *vm);
	virtual ~Game();

	// Bytes of resource id inside the TOT or IM data (not a copy), or null
	// with a warning when the table, the id or the offset is bad.
	const byte *loadTotResource(int16 id, int16 *dataSize = 0);
	// A new buffer with EXT item id (from 30000), owned by the caller.
	byte *loadExtData(int16 id, int16 *pResWidth, int16 *pResHeight, int32 *dataSize = 0);
	// The bytes of text id and their count inside the text table, or null.
	const byte *textData(int16 id, uint32 *size) const;

	int32 readTotFile(const char *path);
	void loadTotTables();
	void openExtTable();
	void closeExtTable();
	void readImFile();
	int16 openLanguageFile(char *name, int16 language);
	byte *readLanguageTexts(uint32 *size);
	void freeTotTables();

	// One input poll: processes events, stops a timed sample, reads the
	// mouse; returns the translated key, 0 for none.
	int16 checkKeys(int16 *pMouseX, int16 *pMouseY, int16 *pButtons, char handleMouse);
	// Scrolls a wide screen when the mouse touches its edge.
	void scrollToMouse(int16 x, int16 y);

	void capturePush(int16 left, int16 top, int16 width, int16 height);
	void capturePop(char doDraw);

	// The TOT header's fields, zero when the file is shorter.
	byte totByte(uint32 offset) const;
	uint16 totUint16(uint32 offset) const;
	uint32 totUint32(uint32 offset) const;

	byte *_totData;
	uint32 _totSize;
	TotResourceTable *_resTable;
	TotTexts *_textTable;
	byte *_imData;
	uint32 _imSize;
	ExtResourceTable *_extItemTable;
	int16 _extFileHandle;

	char _totName[kNameSize];
	char _extName[kNameSize];
	char _imaName[kImaNameSize];
	byte _langFileFound;
	// The mouse buttons as the scripts see them, and when the script began.
	int16 _buttonState;
	uint32 _startTime;

	byte _scrollOff;
	byte _scrollActive;
	int32 _functionDepth;

	Collision *_areas;
	Common::Rect _capturedRects[kMaxCaptures];
	int16 _captureDepth;

protected:
	GobEngine *_vm;

	// Version 1 points a text offset of 0 at the file's start; version 2
	// reads the texts from the language file.
	virtual bool textsFromLanguageFile() const { return false; }

	void freeTextAndResourceTables();
};

} // End of namespace Gob

#endif
