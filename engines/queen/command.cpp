/*
 * Turns mouse and key input into a sentence of one verb and up to two subjects, then carries it
 * out through tables read from the game data. Input arrives in processInput(), where hovering
 * redraws the sentence on screen and clicks go to the pick methods, which end in addSubject(); a
 * complete sentence sets the walk mode to WALK_EXECUTE. executeCurrentAction() then walks Joe,
 * looks up matching commands, tests their conditions and applies their changes to areas, objects
 * and items. All these steps share _state, in which a positive subject is an object number and a
 * negative one an item number. The tables are numbered from 1, and readTables() has to succeed
 * before a command can match.
 */
#include "engines/queen/command.h"
#include "common/codes.h"
#include "common/debug.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "engines/queen/walk.h"

#include <stdlib.h>
#include <string.h>

namespace Queen {

// The order of the reads is the record layout: ten 16-bit values make the 20 bytes that
// readTables() passes as record size, so adding a field means changing that number too.
void CommandEntry::readFromBE(TableReader &r) {
	verb = r.readUint16();
	subject1 = r.readSint16();
	subject2 = r.readSint16();
	song = r.readSint16();
	setAreas = r.readUint16() != 0;
	setObjects = r.readUint16() != 0;
	setItems = r.readUint16() != 0;
	setConditions = r.readUint16() != 0;
	newImage = r.readSint16();
	specialAction = r.readSint16();
}

void CommandAreaChange::readFromBE(TableReader &r) {
	command = r.readSint16();
	area = r.readSint16();
	room = r.readUint16();
}

void CommandObjectChange::readFromBE(TableReader &r) {
	command = r.readSint16();
	dstObj = r.readSint16();
	srcObj = r.readSint16();
}

void CommandItemChange::readFromBE(TableReader &r) {
	command = r.readSint16();
	dstItem = r.readSint16();
	srcItem = r.readSint16();
}

// Four 16-bit values, 8 bytes. The sign of gameStateSlot decides in setConditions() whether the
// record is a test or an assignment.
void CommandCondition::readFromBE(TableReader &r) {
	command = r.readSint16();
	gameStateSlot = r.readSint16();
	gameStateValue = r.readSint16();
	speakDescription = r.readSint16();
}

// Level 1 means the first subject is awaited, level 2 the second. _sentenceComplete lives outside
// this struct, so Command::clear() resets it separately.
void CommandState::init() {
	lastHoverVerb = verb = action = 0;
	lastHoverNoun = noun = 0;
	level = 1;
	subject[0] = subject[1] = 0;
	selectedAction = 0;
	selectedNoun = 0;
}

// Until init() supplies an engine, verb words come out empty and place() draws nothing.
CommandText::CommandText() : _y(COMMAND_Y_POS), _reversed(false), _vm(0) {
	clear();
}

void CommandText::init(QueenEngine *vm, bool reversed, uint8 y) {
	_vm = vm;
	_reversed = reversed;
	_y = y;
	clear();
}

void CommandText::clear() {
	memset(_text, 0, sizeof(_text));
}

// Out-of-range verbs and a missing logic give an empty word, so callers can join the result
// without testing it.
const char *CommandText::verbWord(int v) const {
	if (!_vm || !_vm->logic() || v < 0 || v > 12)
		return "";
	return _vm->logic()->verbText(v).c_str();
}

// clear() zeroes the whole buffer first; as at most TEXT_SIZE - 1 characters are copied, the last
// byte stays zero and ends even a clipped word.
void CommandText::setVerbWord(int v) {
	clear();
	strncpy(_text, verbWord(v), TEXT_SIZE - 1);
}

namespace {

// dst = a, a blank, b; clipped to size bytes with the terminating zero.
void joinWords(char *dst, size_t size, const char *a, const char *b) {
	// The test n + 1 < size keeps one byte free for the terminator, so size must be at least 1.
	// With size 8, "Open" and "door" give "Open do": seven characters and the zero. The blank is
	// added even if a word is empty.
	size_t n = 0;
	for (const char *p = a; *p && n + 1 < size; ++p)
		dst[n++] = *p;
	if (n + 1 < size)
		dst[n++] = ' ';
	for (const char *p = b; *p && n + 1 < size; ++p)
		dst[n++] = *p;
	dst[n] = 0;
}

} // namespace

// Joined in a separate buffer because _text is also one of the two sources. In a reversed sentence
// each new word goes in front of the earlier ones.
void CommandText::addWord(const char *word) {
	char joined[TEXT_SIZE];
	if (_reversed)
		joinWords(joined, sizeof(joined), word, _text);
	else
		joinWords(joined, sizeof(joined), _text, word);
	memcpy(_text, joined, sizeof(_text));
}

// Link words between two subjects are stored among the verb texts; addSubject() passes the numbers
// of the two scroll verbs to get them.
void CommandText::appendLinkWord(int v) {
	addWord(verbWord(v));
}

void CommandText::appendObjectName(const char *name) {
	addWord(name ? name : "");
}

void CommandText::place(int ink, const char *text, bool outlined) {
	if (!_vm || !_vm->display())
		return;
	Display *display = _vm->display();
	// An ink outside 0..INK_COUNT - 1 leaves the display's current text colour in force instead of
	// indexing with it.
	if (ink >= 0 && ink < INK_COUNT)
		display->textCurrentColor(display->getInkColor(ink));
	display->placeCentredText(_y, text, outlined);
}

void CommandText::show(int ink) {
	place(ink, _text, false);
}

// The name is joined in a temporary buffer and _text stays as it is, so moving the cursor from
// object to object shows each name after the same sentence start.
void CommandText::showWithObject(int ink, const char *name, bool outlined) {
	char temp[TEXT_SIZE];
	if (_reversed)
		joinWords(temp, sizeof(temp), name, _text);
	else
		joinWords(temp, sizeof(temp), _text, name);
	place(ink, temp, outlined);
}

// Works from the verb number alone and neither reads nor changes _text. A null name shows the verb
// without a trailing blank.
void CommandText::showVerbAndObject(int ink, int v, const char *name, bool outlined) {
	char temp[TEXT_SIZE];
	const char *verb = verbWord(v);
	if (!name) {
		strncpy(temp, verb, sizeof(temp) - 1);
		// strncpy writes no terminator when the word fills the space, so the last byte is set by
		// hand.
		temp[sizeof(temp) - 1] = 0;
	} else if (_reversed) {
		joinWords(temp, sizeof(temp), name, verb);
	} else {
		joinWords(temp, sizeof(temp), verb, name);
	}
	place(ink, temp, outlined);
}

int CommandHooks::joeWalkMode() {
	return (_vm && _vm->logic()) ? _vm->logic()->joeWalk() : WALK_NORMAL;
}

void CommandHooks::setJoeWalkMode(int mode) {
	if (_vm && _vm->logic())
		_vm->logic()->joeWalk(mode);
}

// 0 stands for an empty slot; Command::item() turns it into a null pointer, which the callers
// test.
uint16 CommandHooks::itemInSlot(int slot) {
	if (!_vm || !_vm->logic() || slot < 0 || slot > 3)
		return 0;
	return _vm->logic()->inventoryItem(slot);
}

void CommandHooks::copyObjectRecord(int from, int to) {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || from <= 0 || to <= 0 || from > logic->numObjects() || to > logic->numObjects())
		return;
	*logic->objectData(to) = *logic->objectData(from);
}

void CommandHooks::playSong(int16 song) {
	if (_vm && _vm->sound())
		_vm->sound()->playSong(song);
}

uint32 CommandHooks::random(uint32 max) {
	return _vm ? _vm->randomizer().getRandomNumber(max) : 0;
}

namespace {

// What the game's commands do to the rest of the engine: the logic's Joe,
// inventory, cutaways and dialogues.
class LogicHooks : public CommandHooks {
public:
	// These overrides use _vm->logic() without testing it, unlike the base class, so the engine's
	// logic has to exist before the first hook is called.
	explicit LogicHooks(QueenEngine *vm) : CommandHooks(vm) {}
	void joeSays(int num, bool isObjectDescription) override { _vm->logic()->joeSays((uint16)num, isObjectDescription); }
	void joeFace() override { _vm->logic()->joeFace(); }
	void playJoeGrabPose(uint16 pose) override { _vm->logic()->playJoeGrabPose(pose); }
	void setJoeWalkMode(int mode) override { _vm->logic()->setJoeWalkMode(mode); }
	uint16 itemInSlot(int slot) override { return (slot >= 0 && slot <= 3) ? _vm->logic()->itemInSlot(slot) : 0; }
	void scrollInventory(int count, bool up) override { _vm->logic()->scrollInventory(count, up); }
	void addItemToInventory(uint16 item, bool refresh) override { _vm->logic()->addItemToInventory((int16)item, refresh); }
	void removeItemFromInventory(uint16 item, bool refresh) override { _vm->logic()->removeItemFromInventory((int16)item, refresh); }
	void copyObjectRecord(int from, int to) override { _vm->logic()->copyObjectRecord((int16)from, (int16)to); }
	// A result of 0 is taken by setObjects() as having no bob to clear.
	int bobForObject(uint16 obj) override {
		if (obj > _vm->logic()->numObjects()) {
			warning("Command: there is no object %d", obj);
			return 0;
		}
		return _vm->logic()->bobForObject(obj);
	}
	void openJournal() override { _vm->logic()->openJournal(); }
	void dressJoeInDress(bool showCut) override { _vm->logic()->dressJoeInDress(showCut); }
	void dressJoeInClothes(bool showCut) override { _vm->logic()->dressJoeInClothes(showCut); }
	void dressJoeInUnderwear() override { _vm->logic()->dressJoeInUnderwear(); }
	void runCutawayFile(const char *name, char *next) override { _vm->logic()->runCutawayFile(name, next); }
	void talkToPerson(const char *name, int personInRoom, char *next) override {
		_vm->logic()->talkToPerson(name, personInRoom, next);
	}
};

} // End of anonymous namespace

Command::Command(QueenEngine *vm, CommandHooks *hooks)
	: _cmdList(0), _numCmdList(0), _cmdArea(0), _numCmdArea(0), _cmdObject(0), _numCmdObject(0),
	  _cmdInventory(0), _numCmdInventory(0), _cmdGameState(0), _numCmdGameState(0),
	  _sentenceComplete(false), _mouseButton(0), _clickX(0), _clickY(0), _keyVerbPending(false),
	  _vm(vm), _hooks(hooks), _ownHooks(0) {
	// _ownHooks is set only when the caller gave no hooks. The destructor deletes that pointer
	// alone, so hooks passed in remain the caller's to free.
	if (!_hooks)
		_hooks = _ownHooks = new LogicHooks(vm);
	// Hebrew is read from right to left, so its sentences are assembled in reverse word order.
	const bool hebrew = vm && vm->resource() && vm->resource()->getLanguage() == Common::HB_ISR;
	_commandText.init(vm, hebrew);
	_state.init();
}

Command::~Command() {
	freeTables();
	delete _ownHooks;
}

// Pointers and counts are reset together, which allows repeated calls: readTables() frees on entry
// and again on failure, and the destructor frees once more. With counts of 0 the loops over the
// tables do nothing.
void Command::freeTables() {
	delete[] _cmdList;
	delete[] _cmdArea;
	delete[] _cmdObject;
	delete[] _cmdInventory;
	delete[] _cmdGameState;
	_cmdList = 0;
	_cmdArea = 0;
	_cmdObject = 0;
	_cmdInventory = 0;
	_cmdGameState = 0;
	_numCmdList = _numCmdArea = _numCmdObject = _numCmdInventory = _numCmdGameState = 0;
}

namespace {

// A count and max(count, 1) records; element 0 is zeroed unless the count
// is 0, in which case the one stored record lands there.
template <class T>
T *readCommandTable(TableReader &r, uint16 &count, uint32 recordSize, const char *what) {
	// A count of 3 with 20-byte records needs 60 bytes in the stream, and four elements are
	// allocated so that command numbers 1 to 3 index the list directly. A count of 0 still
	// consumes one record, which leaves the reader at the start of the next table.
	count = r.readUint16();
	const uint32 stored = count ? count : 1;
	// Checked before allocating and reading. The null result marks a failure, whereas a valid
	// empty table is a non-null list with count 0; readTables() relies on that difference.
	if (!r.holds(stored, recordSize)) {
		warning("Command::readTables() - the %s table (%d records) is cut short", what, count);
		r.fail();
		count = 0;
		return 0;
	}
	T *list = new T[count + 1];
	memset(list, 0, sizeof(T) * (count + 1));
	if (count == 0) {
		list[0].readFromBE(r);
	} else {
		for (uint32 i = 1; i <= count; ++i)
			list[i].readFromBE(r);
	}
	return list;
}

} // namespace

// The tables follow one another in the stream, so this order is fixed. Each one is read only if
// the one before it succeeded, so a null _cmdGameState at the end reveals a failure at any stage,
// and everything is then freed so that no partial set remains.
bool Command::readTables(TableReader &r) {
	freeTables();
	_cmdList = readCommandTable<CommandEntry>(r, _numCmdList, 20, "command");
	if (_cmdList)
		_cmdArea = readCommandTable<CommandAreaChange>(r, _numCmdArea, 6, "area change");
	if (_cmdArea)
		_cmdObject = readCommandTable<CommandObjectChange>(r, _numCmdObject, 6, "object change");
	if (_cmdObject)
		_cmdInventory = readCommandTable<CommandItemChange>(r, _numCmdInventory, 6, "item change");
	if (_cmdInventory)
		_cmdGameState = readCommandTable<CommandCondition>(r, _numCmdGameState, 8, "condition");
	if (!_cmdGameState) {
		freeTables();
		return false;
	}
	return true;
}

// Object numbers run from 1 to numObjects(). Zero, negative item subjects and numbers past the end
// give null, so a subject can be passed in unchecked as long as the result is tested.
ObjectData *Command::object(int n) const {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || n <= 0 || n > logic->numObjects())
		return 0;
	return logic->objectData(n);
}

ItemData *Command::item(int n) const {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || n <= 0 || n > logic->numItems())
		return 0;
	return logic->itemData(n);
}

ObjectDescription *Command::description(int n) const {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || n <= 0 || n > logic->numObjectDescriptions())
		return 0;
	return logic->objectDescription(n);
}

// A name of 0 or below belongs to a removed or hidden object and gives an empty text.
const char *Command::objectName(int16 name) const {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || name <= 0)
		return "";
	return logic->objectNameText(name).c_str();
}

const char *Command::descriptionText(int n) const {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || n <= 0)
		return "";
	return logic->objectDescriptionText(n).c_str();
}

// A slot that does not exist reads as 0 after the warning, so a condition that expects 0 there
// counts as met.
int16 Command::gameState(int slot) const {
	if (!_vm || !_vm->logic() || slot < 0 || slot >= GAME_STATE_COUNT) {
		warning("Command: game state slot %d does not exist", slot);
		return 0;
	}
	return _vm->logic()->gameState(slot);
}

void Command::setGameState(int slot, int16 value) {
	if (!_vm || !_vm->logic() || slot < 0 || slot >= GAME_STATE_COUNT) {
		warning("Command: game state slot %d does not exist", slot);
		return;
	}
	_vm->logic()->gameState(slot, value);
}

// Image values -3 and -4 mark a person. An item subject is negative, finds no object and therefore
// gives false.
bool Command::isPerson(int16 subject) const {
	const ObjectData *od = object(subject);
	return od && (od->image == -3 || od->image == -4);
}

// The base is the offset from room-local to global object numbers. With a base of 40, noun 3 under
// the cursor is object 43, and subtracting the base leads back to the grid's zone 3.
uint16 Command::roomBase() const {
	Logic *logic = _vm ? _vm->logic() : 0;
	if (!logic || logic->currentRoom() > logic->numRooms() + 1)
		return 0;
	return logic->roomData(logic->currentRoom());
}

uint16 Command::roomObjectCount() const {
	if (!_vm || !_vm->grid() || !_vm->logic())
		return 0;
	return _vm->grid()->objMax(_vm->logic()->currentRoom());
}

void Command::eraseCommandRow() {
	if (_vm && _vm->display())
		_vm->display()->eraseTextRows(CommandText::COMMAND_Y_POS, CommandText::COMMAND_Y_POS);
}

// Drops the sentence, both subjects and the selected action. The click position and the mouse
// button are kept, because a walk started after this still needs them.
void Command::clear(bool eraseTextRows) {
	debug(6, "Command::clear(%d)", eraseTextRows);
	_commandText.clear();
	if (eraseTextRows)
		eraseCommandRow();
	_sentenceComplete = false;
	_state.init();
}

// Zeroing the last hovered noun and verb makes whatever is under the cursor count as new, so the
// next hover draws its text again.
void Command::endAction() {
	_hooks->joeFace();
	_state.lastHoverNoun = 0;
	_state.lastHoverVerb = 0;
}

void Command::executeCurrentAction() {
	Logic *logic = _vm->logic();
	logic->entryObj(0);

	// A right click on an object replaces the chosen action with the object's default verb, or
	// walking if it has none. Item subjects are negative and keep the action set by
	// pickInventoryItem().
	if (_mouseButton == 2 && _state.subject[0] > 0) {
		const ObjectData *od = object(_state.subject[0]);
		if (!od || od->name <= 0) {
			endAction();
			return;
		}
		const int verb = StateWord::defaultVerb(od->state);
		_state.selectedAction = verb ? verb : VERB_WALK_TO;
		_commandText.setVerbWord(verb);
		_commandText.appendObjectName(objectName(od->name));
	}

	_commandText.show(INK_CMD_SELECT);
	// Kept as the room-local number: handleWalkOrBlocked() compares it with the room's object
	// count and playIfDialogue() passes it on as the person to talk to.
	_state.selectedNoun = _state.noun;
	_state.level = 1;

	if (handleWalkOrBlocked()) {
		endAction();
		return;
	}

	uint16 matches[MAX_MATCHING_CMDS];
	int comMax = 0;
	for (uint16 i = 1; i <= _numCmdList; ++i) {
		const CommandEntry &ce = _cmdList[i];
		// Verb and both subjects have to be equal, in this order; a command for a single subject
		// has subject2 equal to 0. Several commands can match and differ in their conditions.
		if (ce.verb == _state.selectedAction && ce.subject1 == _state.subject[0] && ce.subject2 == _state.subject[1]) {
			if (comMax >= MAX_MATCHING_CMDS)
				error("Assertion failed comMax < MAX_MATCHING_CMDS (%s, %d)", "engines/queen/command.cpp", 186);
			matches[comMax++] = i;
		}
	}
	debug(6, "Command::executeCurrentAction() - comMax=%d subj1=%X subj2=%X", comMax, _state.subject[0], _state.subject[1]);

	if (comMax == 0) {
		replyToUnmatchedAction(_state.selectedAction, _state.subject[0], _state.subject[1]);
		clear(true);
		endAction();
		return;
	}

	int16 cond = 0;
	const CommandEntry *last = 0;
	for (int i = 0; i < comMax; ++i) {
		const uint16 num = matches[i];
		if (num == 649)
			continue;
		last = &_cmdList[num];
		// A command without conditions runs at once and ends the search, so table order is
		// priority: an unconditional entry hides the matches behind it.
		if (!last->setConditions) {
			cond = executeCommand(num, cond);
			break;
		}
		// With three matches whose tests all fail, the first two fail silently with -1, and the
		// third may explain the refusal because no alternative is left.
		const bool isLast = (i == comMax - 1);
		cond = setConditions(num, isLast);
		// -2 says the refusal was already spoken or played, so neither a general description nor a
		// song follows.
		if (cond == -2) {
			endAction();
			return;
		}
		if (cond == -1 && isLast)
			break;
		// Zero or more means the tests passed; the value is the number of a description to speak,
		// with 0 for none.
		if (cond >= 0) {
			cond = executeCommand(num, cond);
			break;
		}
	}

	// executeCommand() switches the action to this verb after opening the journal. Joe is not
	// turned in this case, as endAction() is skipped.
	if (_state.selectedAction == VERB_USE_JOURNAL) {
		clear(true);
		return;
	}
	// A look that produced no text of its own falls back to the general description of the
	// subject.
	if (cond <= 0 && _state.selectedAction == VERB_LOOK_AT) {
		lookAtSelectedObject();
	} else {
		// A negative song is held back until the command is done: -5 plays song 5 here.
		if (last && last->song < 0)
			_hooks->playSong(-last->song);
		clear(true);
	}
	endAction();
}

// Returns true when nothing is left to execute: Joe just walks, a subject is hidden, the walk did
// not succeed or the way is closed. It may change selectedAction, so it has to run before the
// commands are matched.
bool Command::handleWalkOrBlocked() {
	const uint16 objMax = roomObjectCount();
	const uint16 base = roomBase();

	// No object of the room was chosen, since nouns above the object count are not objects, so Joe
	// goes to the clicked point itself.
	if ((_state.selectedAction == VERB_NONE || _state.selectedAction == VERB_WALK_TO) &&
	    (_state.selectedNoun == 0 || _state.selectedNoun > objMax)) {
		if (_state.selectedAction == VERB_NONE)
			eraseCommandRow();
		if (_vm->walk())
			_vm->walk()->moveJoe(0, _clickX, _clickY, false);
		return true;
	}

	for (int i = 0; i < 2; ++i) {
		if (_state.subject[i] > 0) {
			const ObjectData *od = object(_state.subject[i]);
			if (!od || od->name <= 0)
				return true;
		}
	}

	// Using an object that leads to another object, such as an open door, becomes walking through
	// it.
	if (_state.selectedAction == VERB_USE && _state.subject[0] > 0) {
		const ObjectData *od = object(_state.subject[0]);
		if (od && od->entryObj > 0)
			_state.selectedAction = VERB_WALK_TO;
	}

	if (_state.selectedNoun > 0 && _state.selectedNoun <= objMax) {
		const int16 objNum = (int16)(base + _state.selectedNoun);
		if (makeJoeWalkTo(_clickX, _clickY, objNum, _state.selectedAction, true) != 0)
			return true;
		// A negative entryObj is a closed way, as updateObjectState() leaves it after closing, so
		// the walk ends in front of it.
		const ObjectData *od = object(objNum);
		if (_state.selectedAction == VERB_WALK_TO && od && od->entryObj < 0)
			return true;
	}
	return false;
}

// The target is chosen in steps: the click, then the object's own position unless that is 0,0,
// then the walk-off point of an exit. A nonzero result comes from moveJoe() and tells the caller
// to give up the action.
int16 Command::makeJoeWalkTo(int16 x, int16 y, int16 objNum, uint16 verb, bool mustWalk) {
	Logic *logic = _vm->logic();
	const ObjectData *od = object(objNum);
	if (!od) {
		warning("Command::makeJoeWalkTo() - object %d does not exist", objNum);
		return 0;
	}
	if (od->x != 0 || od->y != 0) {
		x = od->x;
		y = od->y;
	}

	if (verb == VERB_WALK_TO) {
		logic->entryObj(od->entryObj);
		// The new room is the one that holds the object at the other end. It is stored before Joe
		// moves and taken back below if he does not arrive.
		if (od->entryObj > 0) {
			const ObjectData *target = object(od->entryObj);
			const uint16 room = target ? target->room : 0;
			if (room > logic->numRooms())
				error("Assertion failed room <= _numRooms (%s, %d)", "engines/queen/command.cpp", 360);
			logic->newRoom(room);
			for (uint16 i = 1; i <= logic->numWalkOffs(); ++i) {
				const WalkOffData *wod = logic->walkOffData(i);
				if (wod->entryObj == objNum) {
					x = wod->x;
					y = wod->y;
					break;
				}
			}
		}
	} else {
		// Other verbs never change the room, so any exit left from an earlier walk is cancelled.
		logic->entryObj(0);
		logic->newRoom(0);
	}
	debug(6, "Command::makeJoeWalkTo() - x=%d y=%d newRoom=%d", x, y, logic->newRoom());

	int16 result = 0;
	if (mustWalk) {
		const uint16 facing = StateWord::facing(od->state);
		Graphics *graphics = _vm->graphics();
		const Bob *joe = graphics ? graphics->bob(0) : 0;
		// Bob 0 is Joe. When he already stands on the spot he is only turned to face the object,
		// and the result stays 0.
		if (joe && joe->x == x && joe->y == y) {
			logic->joeFacing(facing);
			_hooks->joeFace();
		} else {
			result = _vm->walk() ? _vm->walk()->moveJoe(facing, x, y, false) : 0;
			// A failed or interrupted walk must not lead to a room change, so the pending room is
			// cleared.
			if (result != 0)
				logic->newRoom(0);
		}
	}
	return result;
}

// Positive slots are tests, the others assignments: slot 12 with value 1 asks whether state 12
// equals 1, slot -12 with value 1 sets it. Returns -1 for a silent refusal, -2 for one already
// voiced, otherwise a description number or 0.
int16 Command::setConditions(uint16 command, bool isLast) {
	debug(9, "Command::setConditions(%d, %d)", command, isLast);
	uint16 deferred[MAX_DEFERRED_CONDITIONS];
	int numDeferred = 0;
	int failed = 0;
	for (uint16 i = 1; i <= _numCmdGameState; ++i) {
		const CommandCondition &cc = _cmdGameState[i];
		if (cc.command != (int16)command)
			continue;
		if (cc.gameStateSlot > 0) {
			const int16 value = gameState(cc.gameStateSlot);
			if (value != cc.gameStateValue) {
				debug(6, "Command::setConditions() - GS[%d] == %d (should be %d)", cc.gameStateSlot, value, cc.gameStateValue);
				failed = i;
				break;
			}
		} else if (numDeferred < MAX_DEFERRED_CONDITIONS) {
			// Assignments wait until every test has passed, because a failing test may come later
			// in the table and a refused command must leave the game state alone.
			deferred[numDeferred++] = i;
		} else {
			warning("Command::setConditions() - command %d has more than %d assignments", command, MAX_DEFERRED_CONDITIONS);
		}
	}

	if (failed) {
		const CommandCondition &cc = _cmdGameState[failed];
		// The description may be the name of a cutaway or dialogue file; it is spoken only if it
		// is neither.
		if (cc.speakDescription != 0 && isLast) {
			const char *text = descriptionText(cc.speakDescription);
			if (!playIfCutaway(text) && !playIfDialogue(text))
				joeSays(cc.speakDescription, true);
			return -2;
		}
		return -1;
	}
	int16 result = 0;
	for (int i = 0; i < numDeferred; ++i) {
		const CommandCondition &cc = _cmdGameState[deferred[i]];
		setGameState(-cc.gameStateSlot, cc.gameStateValue);
		// The last assignment decides the description, even if its value is 0. A command with
		// tests alone returns 0.
		result = cc.speakDescription;
	}
	return result;
}

// The order matters: cutaway or dialogue run before objects and items change, and Joe speaks last,
// when the room already shows the result. Returns the description number, or 0 if it was played as
// a file.
int16 Command::executeCommand(uint16 comId, int16 condResult) {
	const CommandEntry &ce = _cmdList[comId];
	debug(6, "Command::executeCommand() - cond = %X, com = %X", condResult, comId);

	if (ce.setAreas)
		setAreas(comId);

	if (_state.selectedAction != VERB_TALK_TO && _state.selectedAction != VERB_WALK_TO) {
		for (int i = 0; i < 2; ++i) {
			const ObjectData *od = object(_state.subject[i]);
			if (_state.subject[i] > 0 && od)
				_hooks->playJoeGrabPose(StateWord::grabPose(od->state));
		}
	}

	// cutDone is set for a cutaway but not for a dialogue. updateObjectState() then leaves opening
	// and closing alone.
	bool cutDone = false;
	if (condResult > 0) {
		const char *text = descriptionText(condResult);
		if (playIfCutaway(text)) {
			cutDone = true;
			condResult = 0;
		} else if (playIfDialogue(text)) {
			condResult = 0;
		}
	}

	ObjectData *subj = _state.subject[0] > 0 ? object(_state.subject[0]) : 0;
	// Remembered before setObjects(), which may overwrite the subject's record; the comparison
	// below then finds a changed image and redraws the object.
	const int16 oldImage = subj ? subj->image : 0;

	if (ce.setObjects)
		setObjects(comId);
	if (ce.setItems)
		setItems(comId);

	if (subj) {
		if (ce.newImage > 0) {
			subj->image = ce.newImage;
			if (_vm->graphics())
				_vm->graphics()->refreshObject(_state.subject[0]);
		} else if (ce.newImage < 0) {
			// An image is hidden by a negative value beyond 10: 5 becomes -15. Even image 1 gives
			// -11, so the result cannot be mistaken for the person marks -3 and -4. An image that
			// is already negative is not changed again.
			if (subj->image > 0)
				subj->image = -(subj->image + 10);
			if (_vm->graphics())
				_vm->graphics()->refreshObject(_state.subject[0]);
		} else if (subj->image != oldImage && _vm->graphics()) {
			_vm->graphics()->refreshObject(_state.subject[0]);
		}
	}

	// Songs of open and close commands are left to updateObjectState(), which starts them only if
	// the object really changes.
	if (_state.selectedAction > VERB_CLOSE && ce.song > 0)
		_hooks->playSong(ce.song);

	switch (ce.specialAction) {
	case 1:
		_hooks->openJournal();
		_state.selectedAction = VERB_USE_JOURNAL;
		// Leaves before the state update and the speech; the changed action tells
		// executeCurrentAction() to stop as well.
		return condResult;
	case 2:
		_hooks->dressJoeInDress(true);
		break;
	case 3:
		_hooks->dressJoeInClothes(true);
		break;
	case 4:
		_hooks->dressJoeInUnderwear();
		break;
	default:
		break;
	}

	if (subj)
		updateObjectState(_state.selectedAction, _state.subject[0], ce.song, cutDone);

	if (condResult > 0)
		joeSays(condResult, true);
	return condResult;
}

// The sign of the area number switches the area on or off through the sign of its mask. Area -3
// turns a mask of 6 into -6, and area 3 turns it back. Testing the sign first makes a repeated
// command harmless.
void Command::setAreas(uint16 command) {
	debug(9, "Command::setAreas(%d)", command);
	for (uint16 i = 1; i <= _numCmdArea; ++i) {
		const CommandAreaChange &cac = _cmdArea[i];
		if (cac.command != (int16)command)
			continue;
		Area *a = _vm->grid() ? _vm->grid()->area(cac.room, abs(cac.area)) : 0;
		if (!a) {
			warning("Command::setAreas() - room %d has no area %d", cac.room, abs(cac.area));
			continue;
		}
		if (cac.area > 0) {
			if (a->neighbourMask < 0)
				a->neighbourMask = -a->neighbourMask;
		} else if (a->neighbourMask > 0) {
			a->neighbourMask = -a->neighbourMask;
		}
	}
}

// A positive dstObj shows the object, a negative one hides it by negating its name, which can be
// undone. With a positive dstObj, srcObj -1 removes the object, a positive srcObj copies that
// record over it, and 0 leaves it merely shown.
void Command::setObjects(uint16 command) {
	debug(9, "Command::setObjects(%d)", command);
	Logic *logic = _vm->logic();
	for (uint16 i = 1; i <= _numCmdObject; ++i) {
		const CommandObjectChange &coc = _cmdObject[i];
		if (coc.command != (int16)command)
			continue;
		const int16 dstObj = (int16)abs(coc.dstObj);
		ObjectData *od = object(dstObj);
		if (!od) {
			warning("Command::setObjects() - object %d does not exist", dstObj);
			continue;
		}
		debug(6, "Command::setObjects() - dstObj=%X srcObj=%X _state.subject[0]=%X", coc.dstObj, coc.srcObj, _state.subject[0]);
		if (coc.dstObj > 0) {
			if (od->name < 0)
				od->name = -od->name;
			if (coc.srcObj == -1 && od->name != 0) {
				// Unlike a negated name, 0 cannot be turned back by a sign change; it takes a
				// copied record to give the object a name again.
				od->name = 0;
				if (od->room == logic->currentRoom()) {
					if (dstObj != _state.subject[0] && od->image != -3 && od->image != -4)
						od->image = -(od->image + 10);
					const uint16 base = roomBase();
					// The grid counts zones within the room, hence the subtraction. The zone
					// shrinks to the top left corner so that the removed object no longer answers
					// to the cursor at its old place.
					if (_vm->grid() && dstObj > base)
						_vm->grid()->setZone(GS_ROOM, dstObj - base, 0, 0, 1, 1);
				}
			} else if (coc.srcObj > 0) {
				const ObjectData *src = object(coc.srcObj);
				if (!src) {
					warning("Command::setObjects() - object %d does not exist", coc.srcObj);
					continue;
				}
				// The bob the object showed is found before the copy: an
				// object without an image has none.
				const bool clearsBob = od->image != 0 && src->image == 0 && od->room == logic->currentRoom();
				const int bobNum = clearsBob ? _hooks->bobForObject(dstObj) : 0;
				_hooks->copyObjectRecord(coc.srcObj, dstObj);
				// Bob 0 is Joe and also the answer for no bob, so it must not be cleared.
				if (bobNum > 0 && bobNum < MAX_BOBS_NUMBER && _vm->graphics())
					_vm->graphics()->bob(bobNum)->clear();
			}
			// The command's own subject is left to executeCommand(), which may still replace its
			// image.
			if (dstObj != _state.subject[0] && _vm->graphics())
				_vm->graphics()->refreshObject(dstObj);
		} else if (od->name > 0) {
			od->name = -od->name;
			if (_vm->graphics())
				_vm->graphics()->refreshObject(dstObj);
		}
	}
}

// A positive dstItem gives Joe the item, a negative one takes it away; a positive srcItem also
// copies that item's record over it. The sign of an item's name tells whether it can be used from
// the inventory.
void Command::setItems(uint16 command) {
	debug(9, "Command::setItems(%d)", command);
	for (uint16 i = 1; i <= _numCmdInventory; ++i) {
		const CommandItemChange &cic = _cmdInventory[i];
		if (cic.command != (int16)command)
			continue;
		const int16 dstItem = (int16)abs(cic.dstItem);
		ItemData *dst = item(dstItem);
		const ItemData *src = cic.srcItem > 0 ? item(cic.srcItem) : 0;
		if (!dst || (cic.srcItem > 0 && !src)) {
			warning("Command::setItems() - item %d or %d does not exist", dstItem, cic.srcItem);
			continue;
		}
		if (cic.dstItem > 0) {
			if (src) {
				*dst = *src;
				// The source may be an item Joe does not hold, with a negative name, so the sign
				// is forced to positive here.
				dst->name = (int16)abs(dst->name);
			}
			_hooks->addItemToInventory(dstItem, true);
		} else {
			// The item is removed before the copy, since this test needs the name it has now.
			// Afterwards the copied name is forced negative so that the new record counts as not
			// held.
			if (dst->name > 0)
				_hooks->removeItemFromInventory(dstItem, true);
			if (src) {
				*dst = *src;
				dst->name = (int16)-abs(dst->name);
			}
		}
	}
}

// Keeps three things in step: the on bit, the default verb offered by a right click, and the sign
// of entryObj, which is positive while the way is open. Opening a door with entryObj -12 also
// opens object 12 and leaves entryObj at 12.
void Command::updateObjectState(int action, int16 obj, int16 song, bool cutDone) {
	ObjectData *od = object(obj);
	if (!od)
		return;
	if (action == VERB_OPEN && !cutDone) {
		// An object that is already open gets a spoken reply, with no song and no change to the
		// object at its other end.
		if (StateWord::isOn(od->state) == 1) {
			joeSays(9, false);
		} else {
			StateWord::setOn(od->state, 1);
			StateWord::setDefaultVerb(od->state, VERB_NONE);
			if (song != 0)
				_hooks->playSong((int16)abs(song));
			if (od->entryObj != 0) {
				openOrCloseAssociatedObject(action, (int16)abs(od->entryObj));
				od->entryObj = (int16)abs(od->entryObj);
			}
		}
	} else if (action == VERB_CLOSE && !cutDone) {
		if (StateWord::isOn(od->state) == 0) {
			joeSays(10, false);
		} else {
			StateWord::setOn(od->state, 0);
			StateWord::setDefaultVerb(od->state, VERB_OPEN);
			if (song != 0)
				_hooks->playSong((int16)abs(song));
			if (od->entryObj != 0) {
				openOrCloseAssociatedObject(action, (int16)abs(od->entryObj));
				od->entryObj = (int16)-abs(od->entryObj);
			}
		}
	} else if (action == VERB_MOVE) {
		StateWord::setOn(od->state, 1);
	}
}

// Brings the other side of a door into line. The command for the same verb on that object is
// looked up just for its image; its other effects are not run. The other object's own entryObj is
// not followed, so two doors that name each other cause no endless loop.
void Command::openOrCloseAssociatedObject(int action, int16 otherObj) {
	const CommandEntry *found = 0;
	uint16 com = 0;
	for (uint16 i = 1; i <= _numCmdList && !found; ++i) {
		const CommandEntry &ce = _cmdList[i];
		if (ce.verb != action || ce.subject1 != otherObj || ce.subject2 != 0)
			continue;
		if (!ce.setConditions) {
			found = &ce;
			com = i;
			break;
		}
		for (uint16 j = 1; j <= _numCmdGameState; ++j) {
			const CommandCondition &cc = _cmdGameState[j];
			// One test that holds is enough to accept the entry here, whereas setConditions()
			// needs all of them to hold.
			if (cc.command == (int16)i && cc.gameStateSlot > 0 && gameState(cc.gameStateSlot) == cc.gameStateValue) {
				found = &ce;
				com = i;
				break;
			}
		}
	}
	if (!found)
		return;
	debug(6, "Command::openOrCloseAssociatedObject() com=%X", com);
	ObjectData *od = object(otherObj);
	if (!od)
		return;
	if (found->newImage != 0)
		od->image = found->newImage;
	if (action == VERB_OPEN) {
		// Changing the state only when it differs keeps a side that is already open, or closed in
		// the branch below, as it was.
		if (StateWord::isOn(od->state) == 0) {
			StateWord::setOn(od->state, 1);
			StateWord::setDefaultVerb(od->state, VERB_NONE);
			od->entryObj = (int16)abs(od->entryObj);
		}
	} else if (action == VERB_CLOSE) {
		if (StateWord::isOn(od->state) == 1) {
			StateWord::setOn(od->state, 0);
			StateWord::setDefaultVerb(od->state, VERB_OPEN);
			od->entryObj = (int16)-abs(od->entryObj);
		}
	}
}

// Gives a stock reply when no command matches. The small numbers are Joe's general replies, hence
// the false argument; true is used for texts from the object descriptions.
void Command::replyToUnmatchedAction(int action, int16 subj1, int16 subj2) {
	switch (action) {
	case VERB_OPEN:
		joeSays(1, false);
		break;
	case VERB_CLOSE:
		joeSays(2, false);
		break;
	case VERB_MOVE:
		joeSays((isPerson(subj1) || isPerson(subj2)) ? 18 : 3, false);
		break;
	case VERB_GIVE:
		if (subj1 < 0) {
			// random() includes its upper bound, so this picks one of the replies 27 to 29.
			// Offering an item to an existing object that is no person draws no reply.
			if (isPerson(subj2))
				joeSays(27 + _hooks->random(2), false);
			else if (subj2 <= 0 || !object(subj2))
				joeSays(11, false);
		} else {
			joeSays(12, false);
		}
		break;
	case VERB_USE: {
		// An item can bring its own refusal text, which takes the place of the general reply.
		const ItemData *id = subj1 < 0 ? item(-subj1) : 0;
		if (id && id->refusalDescription != 0)
			joeSays(id->refusalDescription, true);
		else
			joeSays(2, false);
		break;
	}
	case VERB_PICK_UP:
		// A negative subject is already in the inventory, a person cannot be picked up, and any
		// other subject gets one of the replies 5 to 8.
		if (subj1 < 0)
			joeSays(14, false);
		else if (isPerson(subj1))
			joeSays(20, false);
		else
			joeSays(5 + _hooks->random(3), false);
		break;
	case VERB_TALK_TO:
		joeSays(24 + _hooks->random(2), false);
		break;
	case VERB_LOOK_AT:
		lookAtSelectedObject();
		break;
	default:
		break;
	}
}

// The description in the item or object record is the starting point; a matching description
// record can replace it with a varying one. With a final number of 0 Joe just turns.
void Command::lookAtSelectedObject() {
	uint16 desc = 0;
	const int16 subj = _state.subject[0];
	if (subj < 0) {
		const ItemData *id = item(-subj);
		desc = id ? id->description : 0;
	} else {
		const ObjectData *od = object(subj);
		if (!od || od->name <= 0)
			return;
		desc = od->description;
	}
	Logic *logic = _vm->logic();
	for (uint16 i = 1; i <= logic->numObjectDescriptions(); ++i) {
		ObjectDescription *objDesc = logic->objectDescription(i);
		// An item is a negative subject: no record of an object names it.
		if ((int)objDesc->object == (int)subj) {
			desc = nextObjectDescription(objDesc, desc);
			break;
		}
	}
	debug(6, "Command::lookAtSelectedObject() - desc = %X, _state.subject[0] = %X", desc, subj);
	if (desc != 0)
		joeSays(desc, true);
	_hooks->joeFace();
}

// Picks a text from firstDesc to endDescription and stores it in lastShown for the next look. Type
// 0 begins with the first text and then draws at random, type 1 draws at random from the start,
// type 2 goes round in a circle and type 3 stops at the last text.
uint16 Command::nextObjectDescription(ObjectDescription *objDesc, uint16 firstDesc) {
	const uint16 endDesc = objDesc->endDescription;
	const int diff = (int)endDesc - (int)firstDesc;
	debug(6, "Command::nextObjectDescription() - diff = %d, type = %d", diff, objDesc->type);
	uint16 last = objDesc->lastShown;
	switch (objDesc->type) {
	case 0:
		if (last == 0) {
			last = firstDesc;
			break;
		}
		// fall through
	case 1:
		if (diff <= 0) {
			// One description (or a reversed range): nothing else to draw.
			last = firstDesc;
		} else {
			uint16 n;
			// Draws again until the text differs from the previous one. As random() includes diff,
			// even a difference of 1 offers two numbers, so another one can be found.
			do {
				n = (uint16)(firstDesc + _hooks->random(diff));
			} while (n == last);
			last = n;
		}
		break;
	case 2:
		// For the range 40 to 42, a last text of 42 becomes 43 and wraps to 40. A lastShown of 0
		// becomes 1, lies below the range and also starts at 40.
		++last;
		if (last > endDesc || last < firstDesc)
			last = firstDesc;
		break;
	case 3:
		// For the range 40 to 42 this goes 40, 41, 42 and then stays at 42.
		if (last < endDesc)
			++last;
		if (last < firstDesc)
			last = firstDesc;
		break;
	default:
		break;
	}
	objDesc->lastShown = last;
	return last;
}

namespace {

// ext has to be four characters long. The length test asks for at least one character before it,
// so ".CUT" alone does not count as a file name, and upper and lower case are treated alike.
bool endsWith(const char *text, const char *ext) {
	const size_t len = strlen(text);
	return len > 4 && strncasecmp(text + len - 4, ext, 4) == 0;
}

} // namespace

// next is both input and output and must have room for CUTAWAY_NAME_SIZE bytes, since that many
// are copied and cleared.
void Command::playCutaways(char *next) {
	// A cutaway chain that does not end is cut after this many files.
	for (int guard = 0; next[0] && guard < 1000; ++guard) {
		char name[CUTAWAY_NAME_SIZE];
		memcpy(name, next, CUTAWAY_NAME_SIZE);
		name[CUTAWAY_NAME_SIZE - 1] = 0;
		// Cleared before the call, so the chain ends unless the cutaway writes a following name.
		memset(next, 0, CUTAWAY_NAME_SIZE);
		_hooks->runCutawayFile(name, next);
		next[CUTAWAY_NAME_SIZE - 1] = 0;
	}
}

// Returns false without touching anything if the text names no cutaway, so callers can try the
// dialogue next and speak the text last. Returns only after the whole chain has been played.
bool Command::playIfCutaway(const char *text) {
	if (!endsWith(text, ".CUT"))
		return false;
	eraseCommandRow();
	char next[CUTAWAY_NAME_SIZE];
	memset(next, 0, sizeof(next));
	_hooks->runCutawayFile(text, next);
	next[CUTAWAY_NAME_SIZE - 1] = 0;
	playCutaways(next);
	return true;
}

// A dialogue can name a cutaway to follow it, so next is handed to playCutaways() here too.
bool Command::playIfDialogue(const char *text) {
	if (!endsWith(text, ".DOG"))
		return false;
	eraseCommandRow();
	char next[CUTAWAY_NAME_SIZE];
	memset(next, 0, sizeof(next));
	_hooks->talkToPerson(text, _state.selectedNoun, next);
	next[CUTAWAY_NAME_SIZE - 1] = 0;
	playCutaways(next);
	return true;
}

void Command::pollInput() {
	Input *input = _vm->input();
	if (!input)
		return;
	Common::Point mouse = input->getMousePos();
	// Key verb and mouse button are cleared as soon as they are read, so one press is not handled
	// again by the next poll.
	const int keyVerb = input->keyVerb();
	input->clearKeyVerb();
	const int button = input->mouseButton();
	input->clearMouseButton();
	processInput(mouse.x, mouse.y, keyVerb, button);
}

void Command::processInput(int16 mouseX, int16 mouseY, int keyVerb, int mouseButton) {
	// While Joe is moving, hovering is off and the sentence being carried out stays on screen.
	if (_hooks->joeWalkMode() != WALK_MOVE) {
		hoverObject(mouseX, mouseY);
		hoverIcon(mouseX, mouseY);
	}

	if (keyVerb != VERB_NONE) {
		// Lets pickInventoryItem() tell a key press from a click, as no mouse button belongs to
		// it. It is reset below, before the click is handled.
		_keyVerbPending = true;
		if (keyVerb == VERB_USE_JOURNAL) {
			_hooks->openJournal();
		} else if (keyVerb != VERB_SKIP_TEXT) {
			_state.verb = keyVerb;
			if (keyVerb >= VERB_DIGIT_1 && keyVerb <= VERB_DIGIT_4) {
				// The key selects an item, so the object under the cursor must not take part;
				// zeroing the hover values has its text drawn again later.
				_state.noun = _state.selectedNoun = 0;
				_state.lastHoverNoun = 0;
				_state.lastHoverVerb = 0;
				pickInventoryItem();
			} else {
				pickVerb();
			}
		}
		_keyVerbPending = false;
	}

	// Stored in a member because executeCurrentAction() later needs to know whether the sentence
	// came from a right click.
	_mouseButton = mouseButton;
	if (_mouseButton > 0)
		handleClick(mouseX, mouseY);
}

void Command::hoverObject(int16 x, int16 y) {
	Grid *grid = _vm->grid();
	if (!grid)
		return;
	_state.noun = (int16)grid->findObjectNumber(grid->objectAtCursor(x, y));
	// Nothing is redrawn while the cursor stays on the same object; resetting lastHoverNoun
	// elsewhere forces a redraw.
	if (_state.noun == _state.lastHoverNoun)
		return;
	const ObjectData *od = _state.noun > 0 ? object(roomBase() + _state.noun) : 0;
	// Empty ground and hidden objects remove the name from the row; if a verb is already chosen,
	// the sentence so far is shown without it.
	if (!od || od->name <= 0) {
		_state.lastHoverNoun = _state.noun;
		eraseCommandRow();
		if (_state.action != VERB_NONE)
			_commandText.show(INK_CMD_NORMAL);
		return;
	}
	// The default verb is offered only while the player has chosen none; otherwise the name is
	// added to the sentence already begun.
	if (_state.action == VERB_NONE) {
		const int verb = StateWord::defaultVerb(od->state);
		_commandText.setVerbWord(verb ? verb : VERB_WALK_TO);
	}
	_commandText.showWithObject(INK_CMD_NORMAL, objectName(od->name), false);
	_state.lastHoverNoun = _state.noun;
}

void Command::hoverIcon(int16 x, int16 y) {
	Grid *grid = _vm->grid();
	if (!grid)
		return;
	_state.verb = grid->verbAtCursor(x, y);
	if (_state.verb == _state.lastHoverVerb)
		return;
	if (_state.action == VERB_NONE)
		_commandText.clear();
	eraseCommandRow();
	if (_state.verb >= VERB_DIGIT_1 && _state.verb <= VERB_DIGIT_4) {
		// Digit verbs map to slots counted from 0: VERB_DIGIT_1 is slot 0 and VERB_DIGIT_4 slot 3.
		const ItemData *id = item(_hooks->itemInSlot(_state.verb - VERB_DIGIT_1));
		if (id && id->name > 0) {
			if (_state.action == VERB_NONE) {
				const int verb = StateWord::defaultVerb(id->state);
				_commandText.setVerbWord(verb ? verb : VERB_LOOK_AT);
			}
			_commandText.showWithObject(INK_CMD_NORMAL, objectName(id->name), false);
		}
	} else if (_state.verb >= VERB_OPEN && _state.verb <= VERB_WALK_TO) {
		_commandText.showVerbAndObject(INK_CMD_NORMAL, _state.verb, 0, false);
	} else if (_state.verb == VERB_NONE) {
		_commandText.show(INK_CMD_NORMAL);
	}
	_state.lastHoverVerb = _state.verb;
}

void Command::handleClick(int16 x, int16 y) {
	Grid *grid = _vm->grid();
	_clickX = x;
	_clickY = y;
	// Looked up again at the click, because the hover methods are skipped while Joe moves and
	// their values may be old.
	_state.noun = grid ? (int16)grid->findObjectNumber(grid->objectAtCursor(x, y)) : 0;
	_state.verb = grid ? grid->verbAtCursor(x, y) : 0;
	if (_vm->display())
		_clickX += _vm->display()->horizontalScroll();

	if (_state.verb >= VERB_OPEN && _state.verb <= VERB_SCROLL_DOWN) {
		pickVerb();
	} else if (_state.verb >= VERB_DIGIT_1 && _state.verb <= VERB_DIGIT_4) {
		pickInventoryItem();
	} else if (_state.noun != 0) {
		pickRoomObject();
	} else if (y < 150 && _state.verb == VERB_NONE) {
		// clear() leaves no action and no noun, so the execution takes the click as a plain walk
		// to the stored position.
		clear(true);
		_hooks->setJoeWalkMode(WALK_EXECUTE);
	}
}

void Command::pickVerb() {
	// Scrolling returns early and leaves a half-built sentence intact. The right button moves four
	// items at once.
	if (_state.verb == VERB_SCROLL_UP || _state.verb == VERB_SCROLL_DOWN) {
		_hooks->scrollInventory(_mouseButton == 2 ? 4 : 1, _state.verb == VERB_SCROLL_UP);
		return;
	}
	// A new verb starts the sentence over: both subjects are dropped and the first one is awaited
	// again. If Joe is walking, the mode goes back to normal.
	_state.action = _state.verb;
	_state.subject[0] = _state.subject[1] = 0;
	if (_hooks->joeWalkMode() == WALK_MOVE && _state.verb != VERB_NONE)
		_hooks->setJoeWalkMode(WALK_NORMAL);
	_state.level = 1;
	_state.lastHoverVerb = 0;
	_state.lastHoverNoun = 0;
	_commandText.setVerbWord(_state.verb);
	_commandText.show(INK_CMD_NORMAL);
}

void Command::pickRoomObject() {
	const ObjectData *od = _state.noun > 0 ? object(roomBase() + _state.noun) : 0;
	// A hidden object is treated like bare ground, so the click becomes a walk.
	if (!od || od->name <= 0) {
		clear(true);
		_state.noun = 0;
		_hooks->setJoeWalkMode(WALK_EXECUTE);
		return;
	}
	if (_state.verb == VERB_NONE) {
		if (_mouseButton == 1) {
			// A left click without a verb means walking. A two-subject sentence that is complete
			// but not yet executed also gives way to a new walk, whereas one still waiting for its
			// second subject keeps its verb.
			if ((_state.level != 2 && _state.action == VERB_NONE) || (_state.level == 2 && _sentenceComplete)) {
				_state.verb = _state.action = VERB_WALK_TO;
				_commandText.setVerbWord(VERB_WALK_TO);
			}
		} else if (_mouseButton == 2) {
			if (_commandText.isEmpty()) {
				// Nothing was hovered (Joe was walking). The sentence goes
				// over without an action: the execution of a right click
				// takes the object's default verb again.
				_state.verb = StateWord::defaultVerb(od->state);
				_state.selectedAction = _state.verb ? _state.verb : VERB_WALK_TO;
				_commandText.setVerbWord(_state.verb);
				_commandText.appendObjectName(objectName(od->name));
			} else {
				// A verb already chosen is kept, so a right click can supply the second subject;
				// only without one does the object's default verb apply.
				if (_state.level == 2 && !_sentenceComplete)
					_state.verb = _state.action;
				else if (_state.action != VERB_NONE)
					_state.verb = _state.action;
				else
					_state.verb = StateWord::defaultVerb(od->state);
				_state.action = _state.verb ? _state.verb : VERB_WALK_TO;
				_state.verb = VERB_NONE;
			}
		}
	}
	// Cleared until executeCurrentAction() copies the new noun, so a number from the previous
	// sentence is not used.
	_state.selectedNoun = 0;
	addSubject((int16)(roomBase() + _state.noun), od->state, objectName(od->name));
}

void Command::pickInventoryItem() {
	const uint16 itemNum = _hooks->itemInSlot(_state.verb - VERB_DIGIT_1);
	const ItemData *id = item(itemNum);
	if (!id || id->name <= 0)
		return;
	// A key press with no verb chosen takes the item's default verb, or looking if there is none,
	// while a left click without a verb looks at the item. A verb already chosen is kept in both
	// cases.
	if (_mouseButton == 1 || (_keyVerbPending && _state.verb != VERB_NONE)) {
		if (_state.action == VERB_NONE) {
			if (_keyVerbPending) {
				_state.action = StateWord::defaultVerb(id->state);
				if (_state.action == VERB_NONE) {
					_state.action = VERB_LOOK_AT;
					_commandText.setVerbWord(VERB_LOOK_AT);
				}
			} else {
				_state.action = VERB_LOOK_AT;
				_commandText.setVerbWord(VERB_LOOK_AT);
			}
		}
		_state.verb = VERB_NONE;
	} else {
		if (_commandText.isEmpty()) {
			_state.verb = _state.action = VERB_LOOK_AT;
			_commandText.setVerbWord(VERB_LOOK_AT);
		} else {
			// A right click normally switches to the item's default verb, and falls back to
			// looking at the item when it has none.
			if (_state.level == 2 && _sentenceComplete)
				_state.verb = _state.action;
			else
				_state.verb = StateWord::defaultVerb(id->state);
			if (_state.verb == VERB_NONE) {
				_state.action = VERB_LOOK_AT;
				_commandText.setVerbWord(VERB_LOOK_AT);
			} else {
				_state.action = _state.verb;
			}
			_state.verb = VERB_NONE;
		}
	}
	// The minus sign marks the subject as an item; the command table uses the same convention.
	addSubject((int16)-itemNum, id->state, objectName(id->name));
}

// Using item 7, whose state asks for a second subject, stores -7, adds a link word and waits at
// level 2. A click on object 43 then completes the pair -7 and 43. Giving waits for a second
// subject whatever the state says.
void Command::addSubject(int16 subject, uint16 state, const char *name) {
	if (_state.action != VERB_NONE)
		_commandText.appendObjectName(name);
	const int idx = _state.level == 2 ? 1 : 0;
	_state.subject[idx] = subject;
	bool complete = true;
	if (_state.action == VERB_USE && _state.level == 1) {
		if (StateWord::usesSecondSubject(state) == 1) {
			_state.level = 2;
			_commandText.appendLinkWord(VERB_SCROLL_UP);
			complete = false;
		}
	} else if (_state.action == VERB_GIVE && _state.level == 1) {
		_state.level = 2;
		_commandText.appendLinkWord(VERB_SCROLL_DOWN);
		complete = false;
	}
	if (!complete) {
		_commandText.show(INK_CMD_NORMAL);
		_sentenceComplete = false;
		return;
	}
	_sentenceComplete = true;
	_state.verb = VERB_NONE;
	_hooks->setJoeWalkMode(WALK_EXECUTE);
	// The action moves to selectedAction for the execution and is cleared, so that hovering starts
	// from default verbs again. The level stays at 2 until then, which together with
	// _sentenceComplete tells the pick methods that the pair is finished.
	_state.selectedAction = _state.action;
	_state.action = VERB_NONE;
}

} // End of namespace Queen
