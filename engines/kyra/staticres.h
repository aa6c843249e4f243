/*
 * Declares the reader for the first game's fixed tables and the records it hands out. init checks
 * that the data fits the running game and reads the tables ahead; the load calls then return typed
 * pointers to arrays the reader owns. Those pointers hold until unloadId or the destructor frees
 * the table, so a caller that wants to change or outlive one makes its own copy.
 */
#ifndef KYRA_STATICRES_H
#define KYRA_STATICRES_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"

namespace Kyra {

class KyraEngine;

enum {
	// Must equal the first word of the index; init stops the program with an error on any other
	// version.
	kKyraDatVersion = 17,
	kRoomItemSlots = 12
};

// The file holds only the name index and the four exits. The item arrays are filled in by
// readRoomList and belong to the running game, which is why the engine works on a copy.
struct Room {
	uint8 nameIndex;
	uint16 northExit;
	uint16 eastExit;
	uint16 southExit;
	uint16 westExit;
	uint8 itemsTable[kRoomItemSlots];
	uint16 itemsXPos[kRoomItemSlots];
	uint8 itemsYPos[kRoomItemSlots];
	uint8 placePending[kRoomItemSlots];
};

// The field order differs from the stored record, so records are read field by field and can't be
// copied over as a block.
struct Shape {
	uint8 imageIndex;
	int8 xOffset, yOffset;
	uint8 x, y, w, h;
};

// The kinds of table the static-resource file holds.
enum StaticTableType {
	// A new kind needs a case in readTable, and one in releaseTable too unless its data is a
	// single byte array.
	kTypeLanguageList = 0,
	kTypeStringList = 1,
	kTypeRoomList = 2,
	kTypeShapeList = 3,
	kTypeRawData = 4,
	kTypePaletteTable = 5
};

// The first game's tables, by id.
enum StaticTableId {
	// Ids need not follow the order of kKyra1Tables, but they must be unique and not negative:
	// prefetchId and unloadId take -1 to mean all tables.
	kForestSeq = 0,
	kKallakWritingSeq = 1,
	kKyrandiaLogoSeq = 2,
	kKallakMalcolmSeq = 3,
	kMalcolmTreeSeq = 4,
	kWestwoodLogoSeq = 5,
	kDemo1Seq = 6,
	kDemo2Seq = 7,
	kDemo3Seq = 8,
	kDemo4Seq = 9,
	kAmuleteAnimSeq = 10,
	kOutroReunionSeq = 11,
	kIntroCPSStrings = 12,
	kIntroCOLStrings = 13,
	kIntroWSAStrings = 14,
	kIntroStrings = 15,
	kOutroHomeString = 16,
	kRoomFilenames = 17,
	kRoomList = 18,
	kCharacterImageFilenames = 19,
	kItemNames = 20,
	kTakenStrings = 21,
	kPlacedStrings = 22,
	kDroppedStrings = 23,
	kNoDropStrings = 24,
	kPutDownString = 25,
	kWaitAmuletString = 26,
	kBlackJewelString = 27,
	kPoisonGoneString = 28,
	kHealingTipString = 29,
	kWispJewelStrings = 30,
	kMagicJewelStrings = 31,
	kThePoisonStrings = 32,
	kFluteStrings = 33,
	kFlaskFullString = 34,
	kFullFlaskString = 35,
	kVeryCleverString = 36,
	kNewGameString = 37,
	kDefaultShapes = 38,
	kHealing1Shapes = 39,
	kHealing2Shapes = 40,
	kPoisonDeathShapes = 41,
	kFluteShapes = 42,
	kWinter1Shapes = 43,
	kWinter2Shapes = 44,
	kWinter3Shapes = 45,
	kDrinkAnimationShapes = 46,
	kWispShapes = 47,
	kMagicAnimShapes = 48,
	kBranStoneShapes = 49,
	kPaletteList = 50,
	kGUIStrings = 51,
	kConfigStrings = 52,
	kSfxTable = 53,
	kCreditsStrings = 54
};

// The first game's tables kept in "KYRA.DAT", read on first use and kept
// until unloadId.
class StaticResource {
public:
	// Reads nothing yet. The engine is not owned and has to outlive all loading, as its flags and
	// resource manager are used for each member read.
	explicit StaticResource(KyraEngine *engine) : _engine(engine) {}
	~StaticResource();

	// The plain file "KYRA.DAT" ends in the MD5 digest of all bytes before
	// those 16.
	static bool checkKyraDat();

	bool init();

	// The second argument receives the number of elements, or of bytes for raw data. A null result
	// means that the id is unknown, its table can't be read or it is of another type.
	const char *const *loadStrings(int id, int &strings);
	const uint8 *loadRawData(int id, int &size);
	const Shape *loadShapeTable(int id, int &entries);
	const Room *loadRoomTable(int id, int &entries);
	const uint8 *const *loadPaletteTable(int id, int &entries);

	bool prefetchId(int id);
	void unloadId(int id);

	// The member suffix of the running version: ".CD", ".DEM", ".TNS",
	// ".AMG" or nothing.
	const char *versionSuffix() const;

private:
	// The type tells what data points to and what size counts: strings, palettes, rooms, shapes or
	// bytes.
	struct ResidentTable {
		int id;
		int type;
		int size;
		void *data;
	};

	const void *getData(int id, int type, int &size);
	const ResidentTable *findResident(int id) const;
	bool readTable(int type, const char *name, void *&data, int &size);
	bool readStringList(const Common::String &member, void *&data, int &size);
	bool readLanguageList(const char *name, void *&data, int &size);
	bool readRoomList(const char *name, void *&data, int &size);
	bool readShapeList(const char *name, void *&data, int &size);
	bool readRawData(const char *name, void *&data, int &size);
	bool readPaletteTable(const char *name, void *&data, int &size);
	void releaseTable(ResidentTable &table);
	byte *memberData(const Common::String &name, uint32 &size);

	KyraEngine *_engine;
	// Holds at most one entry per id, in the order in which the tables were read.
	Common::Array<ResidentTable> _resident;
};

} // End of namespace Kyra

#endif
