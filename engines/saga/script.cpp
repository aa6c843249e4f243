/*
 * Reads the table of script modules when a Script is made, loads modules on demand and releases
 * them together. The constructor only notes each module's resource numbers; loadModule later fills
 * an entry through loadModuleBase and loadVoiceLUT and gives it a slice of one shared variable
 * buffer. unloadModules empties the loaded entries but keeps their resource numbers, so loadModule
 * can fill them again. Threads run module code, so unloadModulesWhenIdle puts the release off
 * while one still runs. Separately, getVerbType turns the engine's verb kinds into the running
 * game's numbers.
 */
#include "engines/saga/script.h"

#include "common/debug.h"
#include "engines/saga/rscfile.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// getVerbType finds a row by its position, so the rows must stay in the order of VerbTypes.
struct VerbNumbers {
	int firstGame;
	int secondGame;
};

// By verb kind. The second game has no open or close verb: -2 matches none.
const VerbNumbers kVerbNumbers[kVerbTypesCount] = {
	{ 0, 0 },    // none
	{ 3, 1 },    // walk to
	{ 7, 7 },    // give
	{ 8, 4 },    // use
	{ 10, 10 },  // enter (stepping into a zone)
	{ 2, 2 },    // look at
	{ 1, 3 },    // pick up
	{ 5, -2 },   // open
	{ 6, -2 },   // close
	{ 4, 5 },    // talk to
	{ 13, 13 },  // walk only (zone verb)
	{ 14, 14 },  // look only (zone verb)
	{ 9, 9 },    // options
};

} // End of anonymous namespace

// May be called on an empty table or twice over: free accepts null, and the pointer and the count
// are cleared together.
void VoiceTable::freeMem() {
	free(voices);
	voices = 0;
	count = 0;
}

// Ends by assigning a fresh ScriptModule, which clears isLoaded and the pointers but also the
// three resource numbers; a caller that wants to load the module again must save those first.
void ScriptModule::freeMem() {
	texts.freeList();
	free(code);
	voices.freeMem();
	free(entries);
	*this = ScriptModule();
}

Script::Script(SagaEngine *vm)
	: _moduleEntrySize(0), _skipSpeech(false), _skipAllowed(true), _haveFirstObject(false), _needSecondObject(false),
	  _hoverObject(0), _vm(vm), _codeContext(0), _moduleTable(0), _moduleCount(0), _staticArea(0),
	  _commonBufferSize(kScriptCommonBufferSize), _staticSize(0), _unloadModulesPending(false), _scriptFunctionsList(0), _scriptFunctionsCount(0) {
	memset(_pointedObjects, 0, sizeof(_pointedObjects));
	memset(_pointedFlags, 0, sizeof(_pointedFlags));
	memset(_queuedObjects, 0, sizeof(_queuedObjects));
	// These fields hold the running game's verb numbers, not VerbTypes values. The lookup asks _vm
	// for the game type, so _vm has to be set before this point.
	_queuedVerb = _activeVerb = _leftVerb = _rightVerb = getVerbType(kVerbNone);
	_defaultVerb = getVerbType(kVerbWalkTo);
	// The zeroed memory makes every script variable start at 0.
	_staticArea = (byte *)calloc(_commonBufferSize, 1);
	initOpcodes();
	setupScriptFunctions();
	_activeSpeeches = 0;
	_talkThread = 0;

	debug(8, "Initializing scripting subsystem");
	_codeContext = _vm->_resource->findContext(kFileTypeScripts, 0);
	if (!_codeContext)
		error("Script::Script() script context not found");
	ResourceContext *resourceContext = _vm->_resource->findContext(kFileTypeResources, 0);
	if (!resourceContext)
		error("Script::Script() resource context not found");

	const int lutNumber = _vm->getResourceDescription()->scriptModuleTable;
	debug(3, "Loading module LUT from resource %i", lutNumber);
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(resourceContext, lutNumber, resource, length);
	// 22 wins where both sizes divide the table.
	if (length % 22 == 0)
		_moduleEntrySize = 22;
	else if (length % 16 == 0)
		_moduleEntrySize = 16;
	else
		error("Script::Script() Invalid script lookup table length (%i)", (int)length);

	// A table of 352 bytes divides by both sizes and so counts as 16 entries of 22 bytes, not 22
	// of 16.
	_moduleCount = (int32)(length / _moduleEntrySize);
	debug(3, "LUT has %i entries", _moduleCount);
	_moduleTable = new ScriptModule[_moduleCount ? _moduleCount : 1];
	MemoryReadStreamEndian readS(resource, length, resourceContext->isBigEndian);
	for (int i = 0; i < _moduleCount; i++) {
		// The three numbers fill bytes 0 to 5 of an entry; the rest is read only to warn when it
		// is not zero.
		readS.seek(i * _moduleEntrySize);
		_moduleTable[i].codeResource = readS.readUint16();
		_moduleTable[i].textResource = readS.readUint16();
		_moduleTable[i].voiceResource = readS.readUint16();
		for (int position = 6; position < _moduleEntrySize; position++) {
			if (readS.readByte() != 0)
				warning("Unused scriptLUT part isn't really unused for LUT %d (pos: %d)", i, position);
		}
	}
	// The stream reads out of this buffer, so it can go only after the loop; the variable then
	// serves for the main strings.
	free(resource);

	_vm->_resource->loadResource(resourceContext, _vm->getResourceDescription()->mainStrings, resource, length);
	_vm->loadStrings(_mainTexts, resource, length);
	free(resource);
}

// The threads go before the modules whose code they run, and unloadModules must come before the
// table is deleted, because it walks the table to free what the entries hold.
Script::~Script() {
	debug(8, "Shutting down scripting subsystem.");
	for (ScriptThread *thread : _threads)
		delete thread;
	_threads.clear();
	_mainTexts.freeList();
	unloadModules();
	delete[] _moduleTable;
	free(_staticArea);
	_chapterVoices.freeMem();
}

void Script::loadModule(int scriptModuleNumber) {
	if (scriptModuleNumber < 0 || scriptModuleNumber >= _moduleCount)
		error("Script::loadScript() Invalid script module number");
	ScriptModule &module = _moduleTable[scriptModuleNumber];
	if (module.isLoaded)
		return;
	debug(3, "Loading script module #%d", scriptModuleNumber);

	byte *resource;
	size_t length;
	_vm->_resource->loadResource(_codeContext, module.codeResource, resource, length);
	loadModuleBase(module, resource, length);
	free(resource);

	_vm->_resource->loadResource(_codeContext, module.textResource, resource, length);
	_vm->loadStrings(module.texts, resource, length);
	free(resource);

	// Resource number 0 means the module has no voices; its voice table then stays empty.
	if (module.voiceResource > 0) {
		_vm->_resource->loadResource(_codeContext, module.voiceResource, resource, length);
		loadVoiceLUT(module.voices, resource, length);
		free(resource);
	}

	// Static areas are stacked in load order: modules of 100 and 40 static bytes start at 0 and
	// 100 and leave _staticSize at 140. A module's start therefore depends on what was loaded
	// before it.
	module.staticStart = _staticSize;
	_staticSize += module.staticBytes;
	if (_staticSize > _commonBufferSize)
		error("Script::loadModule() _staticSize > _commonBufferSize");
	module.isLoaded = true;
}

// Works on a copy that the module owns, so the caller still frees its own resource.
void Script::loadModuleBase(ScriptModule &module, const byte *resourcePointer, size_t resourceLength) {
	debug(3, "Loading module base...");
	module.codeSize = (uint16)resourceLength;
	module.code = (byte *)malloc(module.codeSize ? module.codeSize : 1);
	memcpy(module.code, resourcePointer, module.codeSize);

	// The header's ten bytes come first; a table starting past the code
	// cannot hold its entries either.
	if (module.codeSize < 10)
		error("Script::loadModuleBase() Invalid table offset");
	MemoryReadStreamEndian scriptS(module.code, module.codeSize, _codeContext->isBigEndian);
	module.entryCount = scriptS.readUint16();
	scriptS.readUint16();
	module.entryTableOffset = scriptS.readUint16();
	scriptS.readUint16();
	// The first test keeps the subtraction from going below zero. With 100 bytes of code and a
	// table at 60, 40 bytes remain, enough for 10 entries of 4 bytes.
	if (module.entryTableOffset > module.codeSize ||
			(uint32)(module.codeSize - module.entryTableOffset) < (uint32)module.entryCount * 4)
		error("Script::loadModuleBase() Invalid table offset");
	if (module.entryCount > kScriptMaxEntryPoints)
		error("Script::loadModuleBase()Script limit exceeded");

	module.entries = (ModuleEntryPoint *)malloc((module.entryCount ? module.entryCount : 1) * sizeof(ModuleEntryPoint));
	if (!module.entries)
		error("%s Memory allocation error.", "Script::loadModuleBase");
	// This is the header's fifth word, at byte 8, and must be read before the seek moves the
	// stream to the entry table.
	module.staticBytes = scriptS.readUint16();
	scriptS.seek(module.entryTableOffset);
	for (int i = 0; i < module.entryCount; i++) {
		module.entries[i].nameOffset = scriptS.readUint16();
		module.entries[i].offset = scriptS.readUint16();
		if (module.entries[i].nameOffset >= module.codeSize || module.entries[i].offset >= module.codeSize)
			error("Script::loadModuleBase() Invalid offset encountered in script entrypoint table");
	}
}

// Replaces whatever the table held. Each voice number takes two bytes, so an odd last byte is
// ignored: 7 bytes give 3 numbers.
void Script::loadVoiceLUT(VoiceTable &voiceTable, const byte *resourcePointer, size_t resourceLength) {
	voiceTable.freeMem();
	voiceTable.count = (uint16)(resourceLength / 2);
	voiceTable.voices = (uint16 *)malloc((voiceTable.count ? voiceTable.count : 1) * sizeof(uint16));
	if (!voiceTable.voices)
		error("Script::loadVoiceLUT() not enough memory");
	MemoryReadStreamEndian scriptS(resourcePointer, resourceLength, _codeContext->isBigEndian);
	for (int i = 0; i < voiceTable.count; i++)
		voiceTable.voices[i] = scriptS.readUint16();
}

void Script::unloadModules() {
	for (int i = 0; i < _moduleCount; i++) {
		if (_moduleTable[i].isLoaded) {
			// The resource numbers stay, so that the module can be loaded again.
			const int32 code = _moduleTable[i].codeResource;
			const int32 text = _moduleTable[i].textResource;
			const int32 voice = _moduleTable[i].voiceResource;
			_moduleTable[i].freeMem();
			_moduleTable[i].codeResource = code;
			_moduleTable[i].textResource = text;
			_moduleTable[i].voiceResource = voice;
		}
	}
	// The next module loaded starts at offset 0 again. The shared buffer itself is not cleared, so
	// old variable values stay in it.
	_staticSize = 0;
	_unloadModulesPending = false;
}

bool Script::anyThreadRuns() const {
	// The second game keeps its ended threads as stopped records: they run
	// no module code any more.
	for (Common::List<ScriptThread *>::const_iterator it = _threads.begin(); it != _threads.end(); ++it)
		if (!((*it)->_flags & kTFlagAborted))
			return true;
	return false;
}

void Script::unloadModulesWhenIdle() {
	if (!anyThreadRuns())
		unloadModules();
	else
		_unloadModulesPending = true;
}

// For example, kVerbUse gives 8 in the first game and 4 in the second. A kind outside the table is
// an error.
int Script::getVerbType(int verbType) const {
	if (verbType < 0 || verbType >= kVerbTypesCount)
		error("Script::getVerbType() unknown verb type %d", verbType);
	const VerbNumbers &numbers = kVerbNumbers[verbType];
	return _vm->getGameType() == kGameTypeFirst ? numbers.firstGame : numbers.secondGame;
}

} // End of namespace Saga
