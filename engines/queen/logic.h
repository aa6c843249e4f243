#ifndef QUEEN_LOGIC_H
#define QUEEN_LOGIC_H

#include "common/str.h"
#include "common/types.h"
#include "engines/queen/structs.h"

namespace Queen {

class Credits;
class Journal;
class QueenEngine;

enum {
	GAME_STATE_COUNT = 211,
	JOE_RESPONSE_MAX = 40,
	TALK_SELECTED_COUNT = 86
};

// A person of the current room, as preparePerson finds it.
struct Person {
	const ActorData *actor;
	const char *name;
	const char *anim;
	uint16 bobFrame;
};

enum RoomDisplayMode {
	RDM_FADE_NOJOE = 0,  // Joe not placed
	RDM_FADE_JOE = 1,    // Joe placed, entry position from the entry object
	RDM_NOFADE_JOE = 2,  // as 1, the caller fades the palette in
	RDM_FADE_JOE_XY = 3  // Joe at the entry position already set
};

enum {
	MAX_ROOM_FURNITURE = 8,
	MAX_CHAINED_CUTAWAYS = 50,
	ITEM_CLOTHES = 56,
	ITEM_DRESS = 58,
	VAR_HOTEL_ITEMS_REMOVED = 3,
	VAR_JOE_DRESSING_MODE = 19
};

enum JoeWalkMode {
	WALK_NORMAL = 0,
	WALK_MOVE = 1,
	WALK_EXECUTE = 2,
	WALK_SPEAK = 3
};

class Logic;

// The moments of the game that its tables cannot describe, by number; an
// empty slot does nothing.
struct SpecialMoveTable {
	typedef void (Logic::*Move)();
	enum { SLOT_COUNT = 40 };

	SpecialMoveTable() { clear(); }
	void clear() {
		for (int i = 0; i < SLOT_COUNT; ++i)
			slot[i] = 0;
	}

	Move slot[SLOT_COUNT];
};

// The game's tables from QUEEN.JAS and texts from QUEEN2.JAS, and the game
// state that the command tables test and set. The full game, the demo and
// the interview differ in the journal key, the room that opens the game and
// their special moves: each is a subclass.
class Logic {
public:
	explicit Logic(QueenEngine *vm);
	virtual ~Logic();

	virtual void openJournal() = 0;
	// True when the variant showed the current room itself, so that the
	// normal display is skipped.
	virtual bool roomEntryHook() = 0;
	virtual void fillSpecialMoves() = 0;

	uint16 currentRoom() const { return _currentRoom; }
	void currentRoom(uint16 room);
	uint16 oldRoom() const { return _oldRoom; }
	void oldRoom(uint16 room);
	uint16 newRoom() const { return _newRoom; }
	void newRoom(uint16 room);

	uint16 numRooms() const { return _numRooms; }
	uint16 numObjects() const { return _numObjects; }
	uint16 numItems() const { return _numItems; }
	uint16 numGraphics() const { return _numGraphics; }
	uint16 numObjectDescriptions() const { return _numObjDesc; }
	uint16 numActors() const { return _numActors; }
	uint16 numWalkOffs() const { return _numWalkOffs; }
	uint16 numFurniture() const { return _numFurniture; }
	uint16 numGraphicAnims() const { return _numGraphicAnim; }
	uint16 numNames() const { return _numNames; }
	uint16 numDescriptions() const { return _numDescriptions; }

	// room r owns objects roomData(r) + 1 to roomData(r + 1).
	uint16 roomData(uint16 room) const;
	uint16 roomSound(uint16 room) const;
	bool hasRoomSounds() const { return _sfxName != 0; }

	ObjectData *objectData(int index);
	ItemData *itemData(int index);
	GraphicData *graphicData(int index);
	ObjectDescription *objectDescription(int index);
	ActorData *actorData(int index);
	WalkOffData *walkOffData(int index);
	FurnitureData *furnitureData(int index);
	GraphicAnim *graphicAnim(int index);

	uint16 entryObj() const { return _entryObj; }
	void entryObj(uint16 obj) { _entryObj = obj; }

	int16 gameState(int index) const;
	void gameState(int index, int16 newValue);

	TalkSelected *talkSelected(int index);

	const Common::String &objectName(uint16 objNum) const { return objectNameText(objNum); }
	const Common::String &objectNameText(uint16 objNum) const;
	const Common::String &objectDescriptionText(uint16 objNum) const;
	const Common::String &roomNameText(uint16 roomNum) const;
	const Common::String &verbText(int v) const;
	const Common::String &joeResponseText(int i) const;
	const Common::String &actorAnimText(uint16 num) const;
	const Common::String &actorNameText(uint16 num) const;
	const Common::String &actorBankFileText(uint16 num) const;
	uint textLineCount() const { return _jasStringList.size(); }

	uint16 joeX() const { return _joe.x; }
	uint16 joeY() const { return _joe.y; }
	void joePos(uint16 x, uint16 y) { _joe.x = x; _joe.y = y; }
	uint16 joeFacing() const { return _joe.facing; }
	void joeFacing(uint16 dir) { _joe.facing = dir; }
	uint16 joeCutFacing() const { return _joe.cutFacing; }
	void joeCutFacing(uint16 dir) { _joe.cutFacing = dir; }
	uint16 joePrevFacing() const { return _joe.prevFacing; }
	void joePrevFacing(uint16 dir) { _joe.prevFacing = dir; }
	int joeWalk() const { return _joe.walk; }
	// Also tells the input whether a dialogue runs (Escape ends it then).
	void joeWalk(int walking);
	uint16 joeScale() const { return _joe.scale; }
	void joeScale(uint16 scale) { _joe.scale = scale; }

	uint16 inventoryItem(int slot) const { return _inventoryItem[slot]; }
	void inventoryItem(int slot, uint16 item) { _inventoryItem[slot] = item; }
	uint8 puzzleAttemptCount() const { return _puzzleAttemptCount; }
	void puzzleAttemptCount(uint8 count) { _puzzleAttemptCount = count; }

	// Room entry and display.
	void startGame();
	void enterNewRoom();
	void displayRoom(uint16 room, int mode, uint16 scale, int comPanel, bool inCutaway);
	void leaveRoom();
	void buildRoom(const char *roomName, int comPanel, bool inCutaway);
	void setupJoeInRoom(bool autoPosition, uint16 scale);
	uint16 joeFace();
	void prepareJoe();
	void loadJoeOutfitBanks(const char *walkBank, const char *standBank);
	void dressJoeInClothes(bool showCutaway);
	void dressJoeInDress(bool showCutaway);
	void dressJoeInUnderwear();
	void playJoeGrabPose(int pose);
	void setJoeWalkMode(int mode);
	void sceneStart();
	void sceneStop();
	int scene() const { return _scene; }
	void restoreAfterLoad();

	// Inventory.
	uint16 itemInSlot(int slot) const;
	uint16 nextCarriedItem(int16 first) const;
	uint16 previousCarriedItem(int16 first) const;
	uint16 countCarriedItems() const;
	void addItemToInventory(int16 item, bool refresh);
	void removeItemFromInventory(int16 item, bool refresh);
	void scrollInventory(int count, bool backwards);
	void drawInventorySlots();
	void initInventory();
	void dropHotelItems();

	// Objects and persons.
	uint16 personNumberInRoom(uint16 obj, uint16 room) const;
	const WalkOffData *exitPointOfObject(uint16 obj) const;
	uint16 bobForObject(uint16 obj);
	uint16 frameForObject(uint16 obj);
	uint16 personObject(uint16 personNum);
	void copyObjectRecord(int16 dummy, int16 real);
	const ActorData *findActor(uint16 noun, const char *name = 0);
	bool preparePerson(uint16 noun, const char *name, bool loadBank, Person *out);

	// Scripted pieces.
	void joeSays(uint16 number, bool objectDescription = false);
	void personSays(const char *sentence, const Person *person, const char *voice);
	// A dialogue with the person'th object of the room; next receives the
	// cutaway the dialogue hands over to (20 bytes), or an empty name.
	void talkToPerson(const char *filename, int personInRoom, char *next);
	void runCutawayFile(const char *filename, char *nextFilename = 0);
	// Cutaways name the moments that the tables cannot describe by number.
	void runSpecialMove(uint16 sm);
	// Room 7: the player picks a destination on a scrolling map.
	void runDestinationPanorama();
	void handleSpecialArea(int facing, uint16 areaNum, uint16 walkDataNum);
	void runCredits(const char *filename);
	void endCredits();
	bool creditsRunning() const;
	Journal *journal() const { return _journal; }
	void frameHook();

	// False while the game data could not be read whole (a warning said why).
	bool tablesComplete() const { return _tablesComplete; }

protected:
	void readQueenJas();
	bool readJasTables(TableReader &r);
	bool readWalkOffsAndDescriptions(TableReader &r);
	// The tables after the command tables: entry object, furniture, actors,
	// room animations, and the version id that ends the file.
	bool readRoomTables(TableReader &r);
	// Steps over the five command tables, which the command part owns.
	bool skipCommandTables(TableReader &r);
	// The graphic of an object image (5000 and up stamp graphic image - 5000);
	// null with a warning when the tables have no such graphic.
	const GraphicData *graphicForImage(int16 image);
	uint16 graphicFrameCount(const GraphicData *pgd) const;
	void removeDuplicateItems();
	bool itemCarried(int item) const;
	// Unpacks a frame when its bank is there; a warning otherwise.
	void unpackFrame(uint32 src, uint32 dst, uint32 bank);
	void fadeRoomIn();
	// Plays the cutaways that nextCut names one after the other (20 bytes).
	void playChainedCutaways(char *nextCut);
	void setupTextSections();
	const Common::String &textLine(int start, int n) const;

	uint16 _currentRoom;
	uint16 _oldRoom;
	uint16 _newRoom;
	uint16 _numRooms;
	uint16 *_roomData;
	uint16 *_sfxName;

	ItemData *_itemData;
	uint16 _numItems;
	GraphicData *_graphicData;
	uint16 _numGraphics;
	ObjectData *_objectData;
	uint16 _numObjects;
	ObjectDescription *_objectDescription;
	uint16 _numObjDesc;
	ActorData *_actorData;
	uint16 _numActors;
	WalkOffData *_walkOffData;
	uint16 _numWalkOffs;
	FurnitureData *_furnitureData;
	uint16 _numFurniture;
	GraphicAnim *_graphicAnim;
	uint16 _numGraphicAnim;

	uint16 _entryObj;

	Common::StringList _jasStringList;
	enum {
		JSO_OBJECT_DESCRIPTION,
		JSO_OBJECT_NAME,
		JSO_ROOM_NAME,
		JSO_VERB_NAME,
		JSO_JOE_RESPONSE,
		JSO_ACTOR_ANIM,
		JSO_ACTOR_NAME,
		JSO_ACTOR_FILE,
		JSO_COUNT
	};
	int _jasStringOffset[JSO_COUNT];

	uint16 _numDescriptions;
	uint16 _numNames;
	uint16 _numAAnim;
	uint16 _numAName;
	uint16 _numAFile;

	struct {
		uint16 x, y;
		uint16 facing, cutFacing, prevFacing;
		int walk;
		uint16 scale;
	} _joe;

	int16 _gameState[GAME_STATE_COUNT];
	TalkSelected _talkSelected[TALK_SELECTED_COUNT];
	uint16 _inventoryItem[4];
	uint8 _puzzleAttemptCount;
	int _scene;
	bool _tablesComplete;
	Credits *_credits;
	// Lives as long as the logic, so that it opens again at the page and
	// slot the player last chose.
	Journal *_journal;

	QueenEngine *_vm;

	SpecialMoveTable _specialMoves;

	// The special moves; frames are whole engine frames. Moves that pan
	// the screen stop early when the player asks a cutaway to end.
	void moveDressJoeInDress();
	void moveDressJoeInClothes();
	void moveDressJoeInUnderwear();
	void movePalClothesDress();
	void movePalClothesNormal();
	void moveStartCarScene();
	void moveStopCarScene();
	void moveStartFightScene();
	void moveWaitForFightEnd();
	void moveRaiseBob5ThenSwapObjects();
	void moveRaiseBob5ThenHideObjects();
	void moveShrinkBob6();
	void moveQuitAfterDelay();
	void moveQuitNow();
	void moveScrollRightToBob1();
	void moveCameraOnJoe();
	void movePanRightSlowly();
	void movePanLeftToStart();
	void moveSetGameState167();
	void moveScrollRight();
	void moveLightsOff();
	void moveLightsOn();
	void moveOpenArea7OfRoom103();
	void moveScrollToJoe();
	void moveSetGameState85();
	void moveScrollLeftTo144();
	void moveBobs5And6CloseInAmiga();
	void moveBobs5And6CloseIn();
	void moveBob5FliesIn();
	void moveBob7Recedes();
	void moveBob20GrowsThenFadeOut();
	void moveWaitForActionStep60();
	void moveShakeOnce();
	void moveCountPuzzleAttempt();
	void moveBob5RisesAmiga();
	void moveBob5Rises();
	void movePanParallaxRight();
	void moveFlash();
	void movePanRightWithBobs();
	void movePanLeftWithBobs();
	void moveInterviewFlight();

	// Helpers of the moves.
	void raiseBob5FromBank15();
	// Bob n moves dx to the right (left when negative).
	void moveBobX(int bobNum, int16 dx);
	void showObject(uint16 obj, bool shown);
	// Scroll steps of size step towards target, one frame each.
	void scrollTowards(int16 target, int16 step);
	bool cutawayQuitRequested() const;
	void runFrames(int count);
	// Frames while bob n moves and the player lets it.
	void framesWhileMoving(int bobNum);
	void unpackIntoBobFrame(uint32 srcFrame, int bobNum);
	void startOpeningRoom(uint16 room, const char *cutaway, int gameStateIndex);
};

// The full game.
class LogicGame : public Logic {
public:
	explicit LogicGame(QueenEngine *vm) : Logic(vm) {}
	void openJournal() override;
	bool roomEntryHook() override;
	void fillSpecialMoves() override;

protected:
	void playIntroduction();
};

// The demo: no saved games, a short introduction, a few moves.
class LogicDemo : public Logic {
public:
	explicit LogicDemo(QueenEngine *vm) : Logic(vm) {}
	void openJournal() override;
	bool roomEntryHook() override;
	void fillSpecialMoves() override;
};

// The interview: no journal, its own opening and two moves.
class LogicInterview : public Logic {
public:
	explicit LogicInterview(QueenEngine *vm) : Logic(vm) {}
	void openJournal() override;
	bool roomEntryHook() override;
	void fillSpecialMoves() override;
};

} // End of namespace Queen

#endif
