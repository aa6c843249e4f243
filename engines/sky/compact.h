#ifndef ENGINES_SKY_COMPACT_H
#define ENGINES_SKY_COMPACT_H

#include "common/types.h"

#include "common/str.h"

namespace Common {
class SeekableReadStream;
}

namespace Sky {

struct MegaSet {
	uint16 walkWidth;
	uint16 hitOffsetX;
	uint16 hitWidth;
	uint16 sideReach;
	uint16 walkUpAnim;
	uint16 walkDownAnim;
	uint16 walkLeftAnim;
	uint16 walkRightAnim;
	uint16 standUpAnim;
	uint16 standDownAnim;
	uint16 standLeftAnim;
	uint16 standRightAnim;
	uint16 standTalkAnim;
	uint16 turnTable;
};

// A game object: 55 words and four mega sets, as stored in "sky.cpt" and in
// saved games. Compacts of the other types are lists of words read through
// the same pointer.
struct Compact {
	uint16 logic;
	uint16 status;
	uint16 sync;
	uint16 screen;
	uint16 place;
	uint16 getToTable;
	uint16 x;
	uint16 y;
	uint16 frame;
	uint16 hoverTextId;
	uint16 enterScript;
	uint16 leaveScript;
	uint16 clickScript;
	int16 hotRelX;
	int16 hotRelY;
	uint16 hotWidth;
	uint16 hotHeight;
	uint16 useScript;
	uint16 requestWord;
	uint16 resultWord;
	uint16 arrivalWord;
	uint16 flag;
	uint16 mood;
	uint16 animListId;
	uint16 animListPos;
	uint16 offset;
	uint16 mode;
	uint16 level0Script;
	uint16 level0Resume;
	uint16 level1Script;
	uint16 level1Resume;
	uint16 level2Script;
	uint16 level2Resume;
	uint16 level3Script;
	uint16 level3Resume;
	uint16 dir;
	uint16 stopScript;
	uint16 bumpScript;
	uint16 leaving;
	uint16 watchedVar;
	uint16 watchedValue;
	uint16 altScript;
	uint16 request;
	uint16 talkWidth;
	uint16 talkColour;
	uint16 talkTextId;
	uint16 talkTime;
	uint16 walkAnimIndex;
	uint16 turnListId;
	uint16 turnListPos;
	uint16 blockedBy;
	uint16 routeTargetX;
	uint16 routeTargetY;
	uint16 routeBufferId;
	uint16 megaSet;
	MegaSet megaSets[4];
};

enum CompactType {
	kCptNull = 0,
	kCptCompact = 1,
	kCptTurnTable = 2,
	kCptAnimSeq = 3,
	kCptUnknown = 4,
	kCptGetToTable = 5,
	kCptArBuffer = 6,
	kCptMainList = 7
};

enum CompactStatus {
	ST_BACKGROUND = 1 << 0,
	ST_FOREGROUND = 1 << 1,
	ST_SORT = 1 << 2,
	ST_RECREATE = 1 << 3,
	ST_MOUSE = 1 << 4,
	ST_COLLISION = 1 << 5,
	ST_LOGIC = 1 << 6,
	ST_GRID_PLOT = 1 << 7,
	ST_AR_PRIORITY = 1 << 8
};

// Every compact of the game, loaded once from "sky.cpt" into one writable
// buffer: the live state of the game's objects.
class CompactDatabase {
public:
	enum {
		kCompactFileSize = 419427,
		kCompactWords = sizeof(Compact) / 2,
		kNoCompact = 0xFFFF
	};

	// Loads "sky.cpt"; a missing or damaged file stops the game.
	CompactDatabase();
	// Loads from the stream, which it takes over; problem is empty when
	// the stream held a good compact file, else what is wrong with it (the
	// database then holds what was read before).
	CompactDatabase(Common::SeekableReadStream *source, Common::String &problem);
	~CompactDatabase();

	Compact *compactAt(uint16 cptId);
	// Any output may be null; a slot without a name gives "(null)". name
	// must hold 256 bytes.
	Compact *compactInfo(uint16 cptId, uint16 *size, uint16 *type, char *name);
	bool isCompactId(Compact *cpt, uint16 id) { return cpt == compactAt(id); }
	uint16 getId(const Compact *cpt) const;
	uint16 idOfCompact(const char *name) const;
	uint16 dataListCount() const { return _numDataLists; }
	uint16 dataListLength(uint16 list) const { return list < _numDataLists ? _dataListLen[list] : 0; }
	// The size in words of a compact slot, 0 for an empty or unknown one.
	uint16 compactSize(uint16 cptId) const;

	uint16 *getSub(Compact *cpt, uint16 mode);
	uint16 *animListPointer(Compact *cpt);
	MegaSet *megaSetOf(Compact *cpt);
	uint16 *turnTableOf(Compact *cpt, uint16 dir);
	// Script field numbers run up to this one.
	enum { kLastFieldNumber = 689 };
	uint16 *fieldPointer(Compact *cpt, uint16 fieldNo);

	uint16 *buildResetData(uint16 dataVersion, uint16 *sizeOut = 0);
	uint16 savedIdCount() const { return _savedIdCount; }
	const uint16 *savedIds() const { return _savedIds; }

	static const char *typeName(uint16 type);

private:
	bool validId(uint16 cptId) const;
	Common::String load();

	uint16 _savedIdCount;
	uint16 *_savedIds;
	uint16 _numDataLists;
	uint16 *_dataListLen;
	uint16 *_compactData;
	uint32 _compactDataWords;
	char *_nameText;
	Compact ***_compacts;
	const char ***_cptNames;
	uint16 **_sizes;
	uint16 **_types;
	Common::SeekableReadStream *_sourceFile;
	uint32 _resetDataOffset;
	// A word for field reads that lead nowhere (a turn table that is not
	// there).
	uint16 _nowhere;
};

} // End of namespace Sky

#endif
