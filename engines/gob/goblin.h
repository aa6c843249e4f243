#ifndef GOB_GOBLIN_H
#define GOB_GOBLIN_H

#include "common/types.h"
#include "engines/gob/mult.h"
#include "engines/gob/scenery.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"

namespace Gob {

class GobEngine;

// The goblin world of the version-1 games: three playable goblins, a
// fourth whose states serve the others as a library of extra animations,
// the objects of the room, the list they are all drawn in, and the goblin
// samples.
class Goblin {
public:
	enum {
		kGoblins = 4,
		kPlayableGoblins = 3,
		kObjects = 20,
		kSounds = 16,
		kItems = 20,
		kStateColumns = 6,
		kStateRows = 40,
		kLibraryStateRows = 70,
		kPickUpSound = 14,
		kForcedStates = 10,
		// A queued state from here on is one of the borrowed table's.
		kBorrowedStates = 40,
		kItemNotSet = 100,
		kSoundSlots = 60
	};

	enum Kind {
		kKindShown = 0,
		kKindHidden = 1,
		kKindPickedUp = 3
	};

	struct GobState {
		int16 animation;
		int16 layer;
		int16 spare1;
		int16 spare2;
		int16 soundItem;
		int16 frequency;
		int16 repeatCount;
		int16 soundFrame;
	};

	typedef GobState *StateRow[kStateColumns];

	struct GobObject {
		int16 animation;
		int16 state;
		int16 stateVariant;
		int16 frame;
		int16 x, y;
		int16 dirtyLeft, dirtyTop, dirtyRight, dirtyBottom;
		int16 left, top, right, bottom;
		int16 nextState;
		int16 queuedState;
		int16 startState;
		int16 facing;
		int16 pickable;
		int16 idleTime;
		StateRow *stateTable;
		StateRow *ownStateTable;
		byte animated;
		int8 order;
		byte frozen;
		byte needsRedraw;
		byte kind;
		byte tickPeriod;
		byte tickCount;
		byte borrowedGoblin;
		byte loops;
		byte visible;
	};

	explicit Goblin(GobEngine *vm);
	virtual ~Goblin();

	// Version 1 walks its goblin records, the later games their goblins'
	// mult objects; each takes the arguments of its own kind. The later
	// games' idle animations and climbing are handleGoblins.
	virtual void handleGoblins() {}
	virtual void placeObject(GobObject *object, byte animated, int16 index = 0, int16 cellX = 0, int16 cellY = 0,
	                         int16 state = -1) = 0;
	virtual void freeObjects() = 0;
	virtual void initiateMove(Mult::MultObject *obj = 0) = 0;
	virtual void moveAdvance(Mult::MultObject *obj, GobObject *object = 0, int16 nextAction = 0, int16 frameCount = 0) = 0;
	// The states that move a goblin object one cell, and that move.
	virtual bool isMovementState(int16 state) const { return false; }
	virtual void advanceMovement(Mult::MultObject *obj, int16 state) {}
	virtual void movePathFind(Mult::MultObject *obj, GobObject *object, int16 nextAction) = 0;

	// The later games' goblin objects.
	// Sends goblin object index to a cell; (-1, -1) for a busy goblin is
	// the cell under the mouse.
	void moveToTarget(int16 goalX, int16 goalY, int16 index);
	void setMultGoblinState(int16 index, int16 state);
	// One frame of a goblin object that only animates.
	void animateMultGoblin(Mult::MultObject *obj);
	void playStateSounds(Mult::MultObject *obj);
	// The goblin object index, null when there is none.
	Mult::MultObject *goblinObject(int16 index) const;
	// The first entry of a goblin object's list for state, null none.
	static Mult::GobStateEntry *stateList(const Mult::MultObject *obj, int16 state);
	// A loaded scenery animation's layer, null when there is none.
	Scenery::AnimLayer *animLayer(int16 animation, int16 layer) const;
	// Frame count of a scenery animation's layer, 0 when there is none.
	int16 layerFrames(int16 animation, int16 layer) const;

	void animateObjects();
	void drawObjects();
	int16 setStateAnim(GobObject *object);
	int16 getObjectMaxFrame(GobObject *object);
	bool objectsIntersect(const GobObject *a, const GobObject *b) const;
	void playGoblinSound(SoundSample &sample, int16 repeatCount, int16 frequency);
	// Loads a map data file and places its goblins and objects.
	void loadObjects(const char *fileName);
	void freeAllObjects();
	// Whether the record is in the drawing list already.
	bool isListed(const GobObject *object) const;
	void createObjectList();
	void clearObjectSlots();
	void sortObjectsForDrawing();
	void borrowStateTable(GobObject *object);

	// The script variables bound to the goblins: the current goblin's fields
	// from 60, the action object's from 82.
	enum {
		kVarResult = 59,
		kVarCurrent = 60,
		kVarCurrentPickable = 80,
		kVarAction = 82,
		kVarActionPickable = 102,
		kVarActionLastFrame = 105,
		kVarCurrentGoblin = 106,
		kVarValue = 107,
		kVarCellX = 108,
		kVarCellY = 109,
		kVarCurrentLastFrame = 110,
		kVarPocket = 114
	};
	// The fields of a record in their variables' order.
	enum RecordVar {
		kRecState, kRecFrame, kRecQueuedState, kRecNextState, kRecX, kRecY, kRecLeft, kRecTop, kRecRight,
		kRecBottom, kRecAnimated, kRecOrder, kRecFrozen, kRecKind, kRecTickPeriod, kRecTickCount,
		kRecStartState, kRecFacing, kRecordVars
	};
	void bindScriptVariables();
	void writeGoblinToVars(int16 cellX, int16 cellY, int16 value);
	void readGoblinFromVars();
	// One field of the current goblin into its bound variable.
	void writeCurrentVar(RecordVar field, int32 value);
	void switchGoblin(int16 n);
	int16 goblinUnderMouse(GobObject *object);
	void playIdleState(int16 n);
	// The state that turns a goblin from one facing to another.
	int16 turnState(int16 from, int16 to) const;
	// One walking step of the current goblin record; the 1-based index of
	// a playable goblin clicked on, or 0.
	int16 moveGoblinStep(GobObject *object, int16 continueWalk, int16 action);
	// What goblin 0's action does with the items once a walk has reached
	// them: -1 when goblin 0 starts a use, the action item when another
	// goblin is at its target, else 0.
	int16 treatItem(int16 action);
	void handleItemExchange(int16 itemId);
	void pickUpItem(int16 index, int16 itemId);
	void putDownItem(int16 index, int16 itemId);
	void exchangeItems(int16 index, int16 itemId);
	// Moves an object put down so that it lies at goblin 0's feet, to the
	// right of them when toRight; it is measured by the layer of the entry
	// in column of its state row.
	void placeBesideGoblin0(GobObject *object, bool toRight, int16 column);
	// The object index an item id has, -1 when none (kItemNotSet too).
	int16 objectOfItem(int16 itemId) const;
	GobObject *objectAt(int16 index) const {
		return index >= 0 && index < kObjects ? _objects[index] : 0;
	}
	// Places the goblin so that its feet stand in the map cell.
	void placeInCell(GobObject *object, int16 cellX, int16 cellY, int16 layer);

	// The state entry in column 0 of the record's current row, if any.
	GobState *currentEntry(GobObject *object, int column = 0) const;
	// A new zero-filled record with a table of rows empty rows.
	static GobObject *newRecord(int16 rows);
	// The record's own table, its entries and the record go.
	static void freeRecord(GobObject *object, int16 rows);

	GobObject *_goblins[kGoblins];
	int16 _currentGoblin;
	SoundSample _sounds[kSounds];
	int16 _itemObject[kItems];
	GobObject *_objects[kObjects];
	int16 _objectCount;
	int16 _goblinCount;
	int16 _pocketObject;
	int16 _pocketItem;
	int16 _targetItem;
	int16 _actionItem;
	GobObject *_actionObject;
	int16 _forcedStates[kForcedStates];
	int16 _placedGoblin;
	byte _cells[kPlayableGoblins][2];
	byte _pathState;
	int16 _clickX, _clickY;
	Util::List *_objectList;
	byte _readyToAct;
	byte _atTarget;
	int16 _action;
	int16 _walkLayer;
	byte _idleCounter;
	byte _itemLayer;
	byte _pickingOff;
	int16 _turnStates[4][4];
	int16 _targetX, _targetY;
	// The later games' goblin sounds (game sound slots, -1 none) and
	// what the scripts say of goblins 1 and 2 (the variable numbers of
	// their idle counters).
	int16 _soundSlotCount;
	int16 _soundSlots[kSoundSlots];
	byte _goblin1Busy, _goblin2Busy;
	int16 _goblin1IdleVar, _goblin2IdleVar;
	byte _goblin1NoTurn, _goblin2NoTurn;
	// What the action object was at the last writeGoblinToVars.
	byte _actionKind;
	int16 _actionState;

protected:
	GobEngine *_vm;

	// Puts a goblin object's feet in its cell, its layer measured at
	// frame 0 (and drawn there when draw).
	void placeInMultCell(Mult::MultObject *obj, bool draw = false);

	// Rows of the state table the record uses now, as the loader made it.
	int16 rowsOf(const GobObject *object) const;
	// Rows of the record's own table: goblin 3 carries the library's 70.
	int16 ownRowsOf(const GobObject *object) const;
	// Enters a state by its script number: below 40 a row of the record's
	// own table, from 40 on a row of the table of goblin borrowedGoblin.
	bool enterStateNumber(GobObject *object, int16 number);
	const Scenery::AnimLayer *stateLayer(GobObject *object, int column);
	void writeVar(int n, int32 value);
	int32 readVar(int n) const;
	void writeRecordVars(GobObject *object, int first, int extra);
	void readRecordVars(GobObject *object, int first, int extra);
	// The parts of a step that starts a walk toward the mouse.
	void startWalkStep(int16 frameCount, int16 action, int16 continueWalk, GobObject *object, int16 &clickedGoblin,
	                   int16 &nextAction);
	void clickToCell(int16 pointX, int16 pointY);
	void snapToPassableCell(int16 pointX, int16 pointY);
	void markWalkTarget(GobObject *object);
	void checkClickOnGoblin(int16 frameCount, GobObject *object, int16 &clickedGoblin, int16 &nextAction);
	void forceClimbStates(GobObject *object);
	// Aiming an action at an object and the item cells around it.
	void aimAtObject(int16 &pointX, int16 &pointY);
	void snapToItemCell();
	void targetItemCell();
	// The walk's end for an action: goblin 0 turns to act on its item.
	void actionStep(GobObject *object);
	void clampClick();
};

class Goblin_v1 : public Goblin {
public:
	explicit Goblin_v1(GobEngine *vm);
	~Goblin_v1() override;

	void placeObject(GobObject *object, byte animated, int16 index = 0, int16 cellX = 0, int16 cellY = 0,
	                 int16 state = -1) override;
	void freeObjects() override;
	void initiateMove(Mult::MultObject *obj = 0) override;
	void moveAdvance(Mult::MultObject *obj, GobObject *object, int16 nextAction, int16 frameCount) override;
	void movePathFind(Mult::MultObject *obj, GobObject *object, int16 nextAction) override;
};

// The later games' goblins: mult objects walking over the map's cells.
class Goblin_v2 : public Goblin {
public:
	explicit Goblin_v2(GobEngine *vm);

	void handleGoblins() override;
	// Places goblin object index in a cell with a state (-1 keeps its
	// animation) and starts its walk; the record and flag are not used.
	void placeObject(GobObject *object, byte animated, int16 index = 0, int16 cellX = 0, int16 cellY = 0,
	                 int16 state = -1) override;
	void freeObjects() override;
	void initiateMove(Mult::MultObject *obj = 0) override;
	void moveAdvance(Mult::MultObject *obj, GobObject *object = 0, int16 nextAction = 0,
	                 int16 frameCount = 0) override;
	bool isMovementState(int16 state) const override;
	void advanceMovement(Mult::MultObject *obj, int16 state) override;
	void movePathFind(Mult::MultObject *obj, GobObject *object = 0, int16 nextAction = 0) override;

protected:
	// Enters state's first entry: animation, layer, frame 0.
	bool enterMultState(Mult::MultObject *obj, int16 state);
	// The state the next step takes in direction, standing when none.
	int16 stateForDirection(Mult::MultObject *obj, int16 direction);
	void climbLayer(Mult::MultObject *obj, int goblin);
	void moveGoalOffClimbing(Mult::MultObject *obj, int16 index);
};

// Goblins 3: its maps 640 pixels wide add the moves up and down a ladder
// and over two rows.
class Goblin_v3 : public Goblin_v2 {
public:
	explicit Goblin_v3(GobEngine *vm) : Goblin_v2(vm) {}

	void placeObject(GobObject *object, byte animated, int16 index = 0, int16 cellX = 0, int16 cellY = 0,
	                 int16 state = -1) override;
	bool isMovementState(int16 state) const override;
	void advanceMovement(Mult::MultObject *obj, int16 state) override;
};

} // End of namespace Gob

#endif
