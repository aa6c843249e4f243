#ifndef QUEEN_COMMAND_H
#define QUEEN_COMMAND_H

#include "common/str.h"
#include "common/types.h"
#include "engines/queen/structs.h"

namespace Queen {

class QueenEngine;

enum Verb {
	VERB_NONE = 0,
	VERB_OPEN = 1,
	VERB_CLOSE = 2,
	VERB_MOVE = 3,
	VERB_GIVE = 5,
	VERB_USE = 6,
	VERB_PICK_UP = 7,
	VERB_TALK_TO = 8,
	VERB_LOOK_AT = 9,
	VERB_WALK_TO = 10,
	VERB_SCROLL_UP = 11,
	VERB_SCROLL_DOWN = 12,
	VERB_DIGIT_1 = 13,
	VERB_DIGIT_4 = 16,
	VERB_USE_JOURNAL = 20,
	VERB_SKIP_TEXT = 101
};

struct CommandEntry {
	uint16 verb;
	int16 subject1, subject2;
	int16 song;
	bool setAreas, setObjects, setItems, setConditions;
	int16 newImage;
	int16 specialAction;
	void readFromBE(TableReader &r);
};

struct CommandAreaChange {
	int16 command, area;
	uint16 room;
	void readFromBE(TableReader &r);
};

struct CommandObjectChange {
	int16 command, dstObj, srcObj;
	void readFromBE(TableReader &r);
};

struct CommandItemChange {
	int16 command, dstItem, srcItem;
	void readFromBE(TableReader &r);
};

struct CommandCondition {
	int16 command, gameStateSlot, gameStateValue, speakDescription;
	void readFromBE(TableReader &r);
};

struct CommandState {
	int32 lastHoverVerb;
	int32 verb;
	int32 action;
	int16 lastHoverNoun;
	int16 noun;
	int32 level;
	int16 subject[2];
	int32 selectedAction;
	int16 selectedNoun;
	void init();
};

// The sentence line at the bottom of the room.
class CommandText {
public:
	enum { COMMAND_Y_POS = 151, TEXT_SIZE = 256 };

	CommandText();
	// y: the screen row of the text, the command line unless told.
	void init(QueenEngine *vm, bool reversed, uint8 y = COMMAND_Y_POS);

	void clear();
	bool isEmpty() const { return _text[0] == 0; }
	void setVerbWord(int v);
	void appendLinkWord(int v);
	void appendObjectName(const char *name);
	void show(int ink);
	void showWithObject(int ink, const char *name, bool outlined);
	void showVerbAndObject(int ink, int v, const char *name, bool outlined);
	const char *text() const { return _text; }
	bool reversed() const { return _reversed; }

private:
	// Adds word behind the text (in front of it when reversed), a blank
	// between; what does not fit in the buffer is dropped.
	void addWord(const char *word);
	const char *verbWord(int v) const;
	void place(int ink, const char *text, bool outlined);

	uint8 _y;
	bool _reversed;
	char _text[TEXT_SIZE];
	QueenEngine *_vm;
};

// What the command tables do outside the tables themselves: Joe's speech
// and poses, the inventory, cutaways and dialogues. The engine's objects
// provide what they can; a test or the engine overrides the rest.
class CommandHooks {
public:
	explicit CommandHooks(QueenEngine *vm) : _vm(vm) {}
	virtual ~CommandHooks() {}
	virtual void joeSays(int num, bool isObjectDescription) {}
	virtual void joeFace() {}
	virtual void playJoeGrabPose(uint16 pose) {}
	virtual int joeWalkMode();
	virtual void setJoeWalkMode(int mode);
	virtual uint16 itemInSlot(int slot);
	virtual void scrollInventory(int count, bool up) {}
	virtual void addItemToInventory(uint16 item, bool refresh) {}
	virtual void removeItemFromInventory(uint16 item, bool refresh) {}
	virtual void copyObjectRecord(int from, int to);
	virtual int bobForObject(uint16 obj) { return 0; }
	virtual void openJournal() {}
	virtual void dressJoeInDress(bool showCut) {}
	virtual void dressJoeInClothes(bool showCut) {}
	virtual void dressJoeInUnderwear() {}
	// next receives the name of what to play afterwards (empty: nothing).
	virtual void runCutawayFile(const char *name, char *next) { next[0] = 0; }
	virtual void talkToPerson(const char *name, int personInRoom, char *next) { next[0] = 0; }
	virtual void playSong(int16 song);
	virtual uint32 random(uint32 max);

protected:
	QueenEngine *_vm;
};

class Command {
public:
	enum { MAX_MATCHING_CMDS = 50, MAX_DEFERRED_CONDITIONS = 21, CUTAWAY_NAME_SIZE = 20 };

	// hooks may be null: the engine's own objects are used.
	explicit Command(QueenEngine *vm, CommandHooks *hooks = 0);
	~Command();

	// The command section of QUEEN.JAS. False (with a warning) when a table
	// is cut short; the tables are then empty.
	bool readTables(TableReader &r);

	void pollInput();
	// One frame's input: what pollInput reads from the input object.
	void processInput(int16 mouseX, int16 mouseY, int keyVerb, int mouseButton);
	void executeCurrentAction();
	void clear(bool eraseTextRows);
	int16 makeJoeWalkTo(int16 x, int16 y, int16 objNum, uint16 verb, bool mustWalk);
	uint16 nextObjectDescription(ObjectDescription *objDesc, uint16 firstDesc);

	CommandText &commandText() { return _commandText; }
	CommandState &state() { return _state; }
	bool sentenceComplete() const { return _sentenceComplete; }

	uint16 numCommands() const { return _numCmdList; }
	uint16 numAreaChanges() const { return _numCmdArea; }
	uint16 numObjectChanges() const { return _numCmdObject; }
	uint16 numItemChanges() const { return _numCmdInventory; }
	uint16 numConditions() const { return _numCmdGameState; }
	const CommandEntry *commandEntry(int i) const { return (i >= 0 && i <= _numCmdList) ? &_cmdList[i] : 0; }
	const CommandCondition *condition(int i) const { return (i >= 0 && i <= _numCmdGameState) ? &_cmdGameState[i] : 0; }

private:
	void freeTables();
	void endAction();
	bool handleWalkOrBlocked();
	int16 setConditions(uint16 command, bool isLast);
	int16 executeCommand(uint16 comId, int16 condResult);
	void setAreas(uint16 command);
	void setObjects(uint16 command);
	void setItems(uint16 command);
	void updateObjectState(int action, int16 obj, int16 song, bool cutDone);
	void openOrCloseAssociatedObject(int action, int16 obj);
	void replyToUnmatchedAction(int action, int16 subj1, int16 subj2);
	void lookAtSelectedObject();
	bool playIfCutaway(const char *text);
	bool playIfDialogue(const char *text);
	void playCutaways(char *next);

	void hoverObject(int16 x, int16 y);
	void hoverIcon(int16 x, int16 y);
	void handleClick(int16 x, int16 y);
	void pickVerb();
	void pickRoomObject();
	void pickInventoryItem();
	void addSubject(int16 subject, uint16 state, const char *name);

	// Lookups that give null (or empty text) for numbers outside the tables.
	ObjectData *object(int n) const;
	ItemData *item(int n) const;
	ObjectDescription *description(int n) const;
	const char *objectName(int16 name) const;
	const char *descriptionText(int n) const;
	int16 gameState(int slot) const;
	void setGameState(int slot, int16 value);
	bool isPerson(int16 subject) const;
	uint16 roomBase() const;
	uint16 roomObjectCount() const;
	void eraseCommandRow();
	void joeSays(int num, bool isObjectDescription) { _hooks->joeSays(num, isObjectDescription); }

	CommandEntry *_cmdList;
	uint16 _numCmdList;
	CommandAreaChange *_cmdArea;
	uint16 _numCmdArea;
	CommandObjectChange *_cmdObject;
	uint16 _numCmdObject;
	CommandItemChange *_cmdInventory;
	uint16 _numCmdInventory;
	CommandCondition *_cmdGameState;
	uint16 _numCmdGameState;

	CommandText _commandText;
	bool _sentenceComplete;
	CommandState _state;
	int32 _mouseButton;
	int32 _clickX, _clickY;
	bool _keyVerbPending;

	QueenEngine *_vm;
	CommandHooks *_hooks;
	CommandHooks *_ownHooks;
};

} // End of namespace Queen

#endif
