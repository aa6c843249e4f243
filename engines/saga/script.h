#ifndef SAGA_SCRIPT_H
#define SAGA_SCRIPT_H

#include "common/types.h"
#include "engines/saga/saga.h"

namespace Saga {

struct ResourceContext;

// The engine's own verb kinds; the games number their verbs differently.
enum VerbTypes {
	kVerbNone = 0,
	kVerbWalkTo = 1,
	kVerbGive = 2,
	kVerbUse = 3,
	kVerbEnter = 4,
	kVerbLookAt = 5,
	kVerbPickUp = 6,
	kVerbOpen = 7,
	kVerbClose = 8,
	kVerbTalkTo = 9,
	kVerbWalkOnly = 10,
	kVerbLookOnly = 11,
	kVerbOptions = 12,
	kVerbTypesCount = 13
};

enum {
	kScriptCommonBufferSize = 1024,
	kScriptMaxEntryPoints = 5000
};

struct ModuleEntryPoint {
	uint16 nameOffset;
	uint16 offset;
};

struct VoiceTable {
	uint16 count;
	uint16 *voices;

	VoiceTable() : count(0), voices(0) {}
	void freeMem();
};

struct ScriptModule {
	bool isLoaded;
	int32 codeResource;
	int32 textResource;
	int32 voiceResource;
	byte *code;
	uint16 codeSize;
	uint16 staticBytes;
	int32 staticStart;
	uint16 entryTableOffset;
	uint16 entryCount;
	ModuleEntryPoint *entries;
	StringList texts;
	VoiceTable voices;

	ScriptModule()
		: isLoaded(false), codeResource(0), textResource(0), voiceResource(0), code(0), codeSize(0), staticBytes(0),
		  staticStart(0), entryTableOffset(0), entryCount(0), entries(0) {}
	void freeMem();
};

class Script {
public:
	explicit Script(SagaEngine *vm);
	~Script();

	// The running game's number of a verb kind.
	int getVerbType(int verbType) const;

	void loadModule(int scriptModuleNumber);
	void loadModuleBase(ScriptModule &module, const byte *resourcePointer, size_t resourceLength);
	void loadVoiceLUT(VoiceTable &voiceTable, const byte *resourcePointer, size_t resourceLength);
	void unloadModules();

	int moduleCount() const { return _moduleCount; }
	const ScriptModule &module(int number) const { return _moduleTable[number]; }
	int staticSize() const { return _staticSize; }

	StringList _mainTexts;
	uint16 _moduleEntrySize;
	bool _skipSpeech;
	bool _skipAllowed;
	bool _haveFirstObject;
	bool _needSecondObject;
	uint16 _pointedObjects[2];
	uint16 _pointedFlags[2];
	int32 _activeVerb;
	int32 _defaultVerb;
	int32 _leftVerb;
	int32 _rightVerb;
	uint16 _queuedObjects[2];
	int32 _queuedVerb;
	uint16 _hoverObject;
	VoiceTable _chapterVoices;

private:
	SagaEngine *_vm;
	ResourceContext *_codeContext;
	ScriptModule *_moduleTable;
	int32 _moduleCount;
	byte *_staticArea;
	int32 _commonBufferSize;
	int32 _staticSize;
};

} // End of namespace Saga

#endif
