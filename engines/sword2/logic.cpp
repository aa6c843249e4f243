/*
 * Gives each object of a run list its turn by running its scripts, and keeps the state those
 * scripts share: variables, save areas, events and syncs. processSession points _curObjectHub at
 * the object's hub and runs the script of its current logic level until one yields or level 0
 * ends. callScript and jumpScript run nothing themselves; they rewrite the hub, which the loop
 * reads again on its next pass. They need a current hub, so they fail outside an object's turn.
 * changeSession stops the loop through _listIndex.
 */
#include "engines/sword2/logic.h"

#include "common/endian.h"
#include "engines/sword2/defs.h"
#include "engines/sword2/object.h"
#include "engines/sword2/resman.h"
#include "engines/sword2/router.h"
#include "engines/sword2/sound.h"
#include "engines/sword2/sword2.h"

#include <string.h>

namespace Sword2 {

namespace {

const char *const kFile = "engines/sword2/logic";

enum {
	MAX_LOGIC_LEVELS = 3,
	// Script changes of one object in one turn; game scripts need a few,
	// more is a loop of scripts that replace each other.
	MAX_SCRIPT_CHANGES_PER_TURN = 1000
};

} // End of anonymous namespace

// An id of 0 marks a free event or sync slot, so these arrays must start cleared. With no script
// variables yet, getVar and setVar end in an error.
Logic::Logic(Sword2Engine *vm)
	: _vm(vm), _kills(0), _runList(0), _listIndex(0), _curObjectHub(nullptr), _scriptVars(nullptr), _numScriptVars(0),
	  _movieLeadIn(0), _movieLeadOut(0), _sequenceTextLines(0), _speechCycles(0), _speechAnim(0), _speechAnimOnce(0),
	  _leftSkipDelay(0), _rightSkipDelay(0), _speechTextX(0), _speechTextY(0), _spokenLine(0), _speechTextBlock(0), _speechRunning(false), _cycleSkipped(false) {
	memset(_killList, 0, sizeof(_killList));
	memset(_events, 0, sizeof(_events));
	memset(_syncs, 0, sizeof(_syncs));
	memset(_sequenceTexts, 0, sizeof(_sequenceTexts));
	memset(_saveLogic, 0, sizeof(_saveLogic));
	memset(_saveGraphic, 0, sizeof(_saveGraphic));
	memset(_saveMega, 0, sizeof(_saveMega));
	memset(_playerMega, 0, sizeof(_playerMega));
	_routeFinder = new Router(vm);
	initScriptFunctions();
}

Logic::~Logic() {
	delete _routeFinder;
}

// The buffers must be as large as the save arrays, which are copied as raw bytes.
void Logic::copySaveAreas(byte *logic, byte *graphic, byte *mega) const {
	memcpy(logic, _saveLogic, sizeof(_saveLogic));
	memcpy(graphic, _saveGraphic, sizeof(_saveGraphic));
	memcpy(mega, _saveMega, sizeof(_saveMega));
}

void Logic::restoreSaveAreas(const byte *logic, const byte *graphic, const byte *mega) {
	memcpy(_saveLogic, logic, sizeof(_saveLogic));
	memcpy(_saveGraphic, graphic, sizeof(_saveGraphic));
	memcpy(_saveMega, mega, sizeof(_saveMega));
}

// Variables are stored as 4 little-endian bytes each: number 3 starts at byte 12.
int32 Logic::getVar(uint32 n) const {
	if (n >= _numScriptVars)
		error("Script variable %u is beyond the %u of the game", n, _numScriptVars);
	return (int32)READ_LE_UINT32(_scriptVars + 4 * n);
}

void Logic::setVar(uint32 n, int32 value) {
	if (n >= _numScriptVars)
		error("Script variable %u is beyond the %u of the game", n, _numScriptVars);
	WRITE_LE_UINT32(_scriptVars + 4 * n, (uint32)value);
}

// The hub is set just during an object's turn in processSession.
uint32 Logic::hubField(int offset) const {
	if (!_curObjectHub)
		error("A script function reaches for its object's hub outside a session");
	return READ_LE_UINT32(_curObjectHub + offset);
}

void Logic::setHubField(int offset, uint32 value) {
	if (!_curObjectHub)
		error("A script function reaches for its object's hub outside a session");
	WRITE_LE_UINT32(_curObjectHub + offset, value);
}

// The level indexes the hub's script ids and offsets, so it is checked before such use: 0 to 2 are
// valid.
uint32 Logic::logicLevel() const {
	const uint32 level = hubField(ObjectHub::LOGIC_LEVEL);
	if (level >= MAX_LOGIC_LEVELS)
		error("Object %d is at logic level %u", getVar(ID), level);
	return level;
}

int Logic::processSession() {
	ResourceManager *resman = _vm->_resman;
	// Scripts may choose another run list; this session finishes the old one.
	const uint32 runList = _runList;
	_listIndex = 0;

	while (_listIndex != END_OF_SESSION) {
		const byte *list = resman->openResource(runList);
		if (resman->fetchType(list) != RUN_LIST)
			error("Assertion failed _vm->_resman->fetchType(run_list) == RUN_LIST (%s, %d)", kFile, __LINE__);
		const uint32 listLen = resman->fetchLen(runList);
		uint32 id = 0;
		// A list that stops without a zero is treated as if it ended here.
		if ((uint64)RESOURCE_HEADER_SIZE + 4 * (uint64)_listIndex + 4 <= listLen)
			id = READ_LE_UINT32(list + RESOURCE_HEADER_SIZE + 4 * _listIndex);
		else
			warning("Run list %u has no end", runList);
		// Advanced before any script runs, so that it cannot overwrite the END_OF_SESSION that
		// changeSession sets.
		_listIndex++;
		setVar(ID, (int32)id);
		resman->releaseResource(runList);

		// 0 reports a list run to its end; the return of 1 below reports a change of session.
		if (id == 0)
			return 0;

		if (!resman->resourceExists(id))
			error("Run list %u names object %u, which does not exist", runList, id);
		byte *objectData = resman->openResource(id);
		const ScriptResource object = { objectData, resman->fetchLen(id) };
		if (resman->fetchType(objectData) != GAME_OBJECT)
			error("Assertion failed _vm->_resman->fetchType(id) == GAME_OBJECT (%s, %d)", kFile, __LINE__);
		if (object.size < RESOURCE_HEADER_SIZE + OBJECT_HUB_SIZE)
			error("Object %u is too short for its hub", id);
		_curObjectHub = objectData + RESOURCE_HEADER_SIZE;
		debug(5, "Level %d id(%d) pc(%d)", logicLevel(), hubField(ObjectHub::SCRIPT_ID + 4 * logicLevel()),
		      hubField(ObjectHub::SCRIPT_PC + 4 * logicLevel()));

		// Set when the object's own script 0, at level 0, ended this turn.
		bool scriptZeroEnded = false;
		for (int changes = 0;; changes++) {
			if (changes == MAX_SCRIPT_CHANGES_PER_TURN)
				error("Object %u changes its script without end", id);
			// Read again on each pass, because the script before may have changed level or script.
			const uint32 level = logicLevel();
			// The high 16 bits name the resource, the low 16 the script: 0x00050002 is script 2 of
			// resource 5.
			const uint32 key = hubField(ObjectHub::SCRIPT_ID + 4 * level);
			byte *resumeCell = _curObjectHub + ObjectHub::SCRIPT_PC + 4 * level;
			int result;
			if ((key >> 16) == (uint32)getVar(ID)) {
				debug(5, "Run script %d pc=%d", key & 0xffff, READ_LE_UINT32(resumeCell));
				result = executeScript(object, object, resumeCell);
			} else {
				const uint32 scriptRes = key >> 16;
				if (!resman->resourceExists(scriptRes))
					error("Object %u runs a script of resource %u, which does not exist", id, scriptRes);
				byte *scriptData = resman->openResource(scriptRes);
				const uint8 type = resman->fetchType(scriptData);
				if (!(type == GAME_OBJECT || type == SCREEN_MANAGER))
					error("Assertion failed type == GAME_OBJECT || type == SCREEN_MANAGER (%s, %d)", kFile, __LINE__);
				const ScriptResource script = { scriptData, resman->fetchLen(scriptRes) };
				// The resume cell lies in the object's hub, so objects that share a script each
				// keep their own place in it.
				result = executeScript(script, object, resumeCell);
				resman->releaseResource(scriptRes);
			}

			if (result == SCRIPT_ENDED) {
				if (level > 0) {
					// The level below goes on from the offset kept in its own cell.
					setHubField(ObjectHub::LOGIC_LEVEL, level - 1);
					continue;
				}
				debug(5, "object %d script 0 terminated", id);
				// Script 0 starts afresh next cycle.
				setHubField(ObjectHub::SCRIPT_PC, hubField(ObjectHub::SCRIPT_ID) & 0xffff);
				scriptZeroEnded = (key >> 16) == id && (key & 0xffff) == 0;
				break;
			}
			// The level or its script was replaced, so the new one runs in the same turn.
			if (result == SCRIPT_HUB_CHANGED)
				continue;
			if (result == SCRIPT_YIELDED)
				break;
			error("processSession: illegal script return type %d", result);
		}

		// Syncs last until the end of the receiver's turn, whether it looked at them or not.
		clearSyncsFor((uint32)getVar(ID));
		// While the session stands, script 0 (the object's service script)
		// runs from its entry on a cell of its own, so that an object busy
		// at a higher level is still drawn; the hub keeps what the level
		// scripts left in it. A script 0 that has just ended at level 0
		// starts again only in the next cycle: running it here would restart
		// it in the cycle it ended.
		if (_listIndex != END_OF_SESSION && !scriptZeroEnded)
			runScriptAt(object, object, 0);
		// The object opened above; a script may have written another id
		// into variable 0.
		resman->releaseResource(id);
		_curObjectHub = nullptr;
	}

	// Resources on the kill list are expelled when the session has changed and no object's turn is
	// in progress.
	for (uint32 i = 0; i < _kills; i++)
		_vm->_resman->expelResource(_killList[i]);
	_kills = 0;
	return 1;
}

// The session does not change at once: the current object finishes its turn, then processSession
// leaves its loop, and its next call uses the new list.
void Logic::changeSession(uint32 runList) {
	_listIndex = END_OF_SESSION;
	_runList = runList;
	setVar(EXIT_FADING, 0);
	memset(_syncs, 0, sizeof(_syncs));
	_routeFinder->clearWalkGrids();
	_vm->_sound->clearEffectQueue(false);
	_routeFinder->freeRouteMemory();
}

// The level must rise first, as jumpScript writes to the current level. The caller's id and offset
// stay untouched one level below.
void Logic::callScript(uint32 key) {
	debug(5, "new pc = %d", key & 0xffff);
	setHubField(ObjectHub::LOGIC_LEVEL, hubField(ObjectHub::LOGIC_LEVEL) + 1);
	if (hubField(ObjectHub::LOGIC_LEVEL) >= MAX_LOGIC_LEVELS)
		error("Assertion failed _curObjectHub.getLogicLevel() < 3 (%s, %d)", kFile, __LINE__);
	jumpScript(key);
}

void Logic::jumpScript(uint32 key) {
	const uint32 level = logicLevel();
	setHubField(ObjectHub::SCRIPT_ID + 4 * level, key);
	setHubField(ObjectHub::SCRIPT_PC + 4 * level, key & 0xffff);
}

// Whatever ran at level 1 or 2 is abandoned; level 0 keeps its script.
void Logic::jumpScriptAtLevelOne(uint32 key) {
	setHubField(ObjectHub::LOGIC_LEVEL, 1);
	jumpScript(key);
}

// Takes the first slot that holds this id or is free; an event found waiting there is replaced.
// Running out of slots is fatal.
void Logic::sendEvent(uint32 id, uint32 interact_id) {
	for (int i = 0; i < MAX_EVENTS; i++) {
		if (_events[i].id == id || _events[i].id == 0) {
			_events[i].id = id;
			_events[i].interact_id = interact_id;
			return;
		}
	}
	error("sendEvent() ran out of event slots");
}

// Builds the key of script 2 of the resource: resource 5 gives 0x00050002.
void Logic::queuePlayerAction(uint32 id, uint32 resource) {
	sendEvent(id, resource * 0x10000 + 2);
}

// Frees the slot before the jump, so the event starts once. The current object must have one
// waiting, which eventWaiting tells.
void Logic::startEvent() {
	const uint32 id = (uint32)getVar(ID);
	for (int i = 0; i < MAX_EVENTS; i++) {
		if (_events[i].id == id) {
			const uint32 key = _events[i].interact_id;
			_events[i].id = 0;
			jumpScriptAtLevelOne(key);
			return;
		}
	}
	error("startEvent() can't find event for id %d", id);
}

void Logic::clearOneEvent(uint32 id) {
	for (int i = 0; i < MAX_EVENTS; i++) {
		if (_events[i].id == id) {
			_events[i].id = 0;
			return;
		}
	}
}

// Frees every slot of the id, where clearOneEvent stops at the first.
void Logic::clearEventsFor(uint32 id) {
	for (int i = 0; i < MAX_EVENTS; i++)
		if (_events[i].id == id)
			_events[i].id = 0;
}

int Logic::eventCount() const {
	int count = 0;
	for (int i = 0; i < MAX_EVENTS; i++)
		if (_events[i].id)
			count++;
	return count;
}

int Logic::eventWaiting() const {
	const uint32 id = (uint32)getVar(ID);
	for (int i = 0; i < MAX_EVENTS; i++)
		if (_events[i].id == id)
			return 1;
	return 0;
}

// Unlike an event, a sync does not replace an earlier one for the same id. When all slots are
// taken it is dropped with a warning.
void Logic::postSync(uint32 id, uint32 sync) {
	for (int i = 0; i < MAX_SYNCS; i++) {
		if (_syncs[i].id == 0) {
			debug(5, "%d sends sync %d to %d", getVar(ID), sync, id);
			_syncs[i].id = id;
			_syncs[i].sync = sync;
			return;
		}
	}
	warning("No free sync slot");
}

// Gives a slot index, not the sync value, and -1 when there is none. Slot order decides between
// several.
int Logic::findSync() const {
	const uint32 id = (uint32)getVar(ID);
	for (int i = 0; i < MAX_SYNCS; i++)
		if (_syncs[i].id == id)
			return i;
	return -1;
}

void Logic::clearSyncsFor(uint32 id) {
	for (int i = 0; i < MAX_SYNCS; i++) {
		if (_syncs[i].id == id) {
			debug(5, "removing sync %d for %d", i, id);
			_syncs[i].id = 0;
		}
	}
}

} // End of namespace Sword2
