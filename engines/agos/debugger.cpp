/*
 * Adds commands to the debug console that inspect and change the running game through the
 * AGOSEngine pointer. The constructor ties each command word to its method, which reads its
 * arguments and then prints or changes something in the engine. Numbers go through atoi, so text
 * that is no number counts as 0. Returning true keeps the console open; only Cmd_Continue, which
 * hands over to Cmd_Exit, lets play go on.
 */
#include "engines/agos/debugger.h"

#include "common/debug.h"
#include "engines/agos/agos.h"
#include "engines/agos/sound.h"

#include <stdlib.h>

namespace AGOS {

// The highest music, effect and speech numbers, Simon 2 and the others,
// and the message a number past them prints.
struct SoundRange {
	// Both numbers are the last valid ones, not counts, and the message must hold exactly one %d
	// to print them.
	uint simon2, others;
	const char *outOfRange;
};

namespace {

const int kHighestDebugLevel = 10;

const SoundRange kMusicRange = { 93, 34, "Music out of range (0 - %d)\n" };
const SoundRange kSoundRange = { 222, 127, "Sound out of range (0 - %d)\n" };
const SoundRange kVoiceRange = { 3632, 1996, "Voice out of range (0 - %d)\n" };

} // End of anonymous namespace

Debugger::Debugger(AGOSEngine *vm) : _vm(vm) {
	registerCommand("continue", this, &Debugger::Cmd_Continue);
	registerCommand("level", this, &Debugger::Cmd_DebugLevel);
	registerCommand("music", this, &Debugger::Cmd_PlayMusic);
	registerCommand("sound", this, &Debugger::Cmd_PlaySound);
	registerCommand("voice", this, &Debugger::Cmd_PlayVoice);
	registerCommand("bit", this, &Debugger::Cmd_SetBit);
	registerCommand("var", this, &Debugger::Cmd_SetVar);
	registerCommand("obj", this, &Debugger::Cmd_SetObjectFlag);
	registerCommand("sub", this, &Debugger::Cmd_StartSubroutine);
}

bool Debugger::Cmd_Continue(int argc, const char **argv) {
	return Cmd_Exit(argc, argv);
}

// A negative argument arrives as a huge unsigned value, so -1 is turned down like any number past
// the end.
bool Debugger::inRange(const SoundRange &range, uint value) {
	const uint highest = _vm->getGameType() == kGameTypeSimon2 ? range.simon2 : range.others;
	if (value <= highest)
		return true;
	consolePrintf(range.outOfRange, highest);
	return false;
}

// Levels 0 to 10 switch debugging on at that level, a negative one switches it off, and 11 or more
// changes nothing.
bool Debugger::Cmd_DebugLevel(int argc, const char **argv) {
	if (argc == 1) {
		if (_vm->debugMode())
			consolePrintf("Debugging is currently set at level %d\n", gDebugLevel);
		else
			consolePrintf("Debugging is not enabled at this time\n");
		return true;
	}
	const int level = atoi(argv[1]);
	if (level > kHighestDebugLevel) {
		consolePrintf("Not a valid debug level (0 - 10)\n");
	} else if (level >= 0) {
		gDebugLevel = level;
		_vm->setDebugMode(true);
		consolePrintf("Debug level set to level %d\n", level);
	} else {
		gDebugLevel = level;
		_vm->setDebugMode(false);
		consolePrintf("Debugging is now disabled\n");
	}
	return true;
}

bool Debugger::Cmd_PlayMusic(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: music <musicnum>\n");
		return true;
	}
	const uint music = (uint)atoi(argv[1]);
	if (!inRange(kMusicRange, music))
		return true;
	_vm->loadMusic(music);
	// Simon 2 is the only game whose track is started explicitly after the load.
	if (_vm->getGameType() == kGameTypeSimon2)
		_vm->midi().startTrack(0);
	return true;
}

bool Debugger::Cmd_PlaySound(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: sound <soundnum>\n");
		return true;
	}
	const uint sound = (uint)atoi(argv[1]);
	// Without a sound object a valid number does nothing and prints nothing.
	if (inRange(kSoundRange, sound) && _vm->sound())
		_vm->sound()->playEffects(sound);
	return true;
}

bool Debugger::Cmd_PlayVoice(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: voice <voicenum>\n");
		return true;
	}
	const uint voice = (uint)atoi(argv[1]);
	if (inRange(kVoiceRange, voice) && _vm->sound())
		_vm->sound()->playVoice(voice);
	return true;
}

bool Debugger::Cmd_SetBit(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: bit <bitnum> <value>\n");
		return true;
	}
	const uint bit = (uint)atoi(argv[1]);
	// A missing value counts as 0 so that a plain query passes the value check; argc then tells
	// the query from a set.
	const int value = argc > 2 ? atoi(argv[2]) : 0;
	if (value != 0 && value != 1) {
		consolePrintf("Bit value out of range (0 - 1)\n");
		return true;
	}
	// The game's flags end with its bit arrays: a number past them is no
	// flag to show or set.
	if (bit >= _vm->bitFlagCount()) {
		// A count of zero has its own message, since the range would have no last number to print.
		if (_vm->bitFlagCount() == 0)
			consolePrintf("This game has no bit flags\n");
		else
			consolePrintf("Bit out of range (0 - %d)\n", _vm->bitFlagCount() - 1);
		return true;
	}
	if (argc == 2) {
		consolePrintf("Bit %d is %d\n", bit, _vm->testBitFlag(bit));
		return true;
	}
	_vm->changeBitFlag(bit, value);
	consolePrintf("Set bit %d to %d\n", bit, value);
	return true;
}

bool Debugger::Cmd_SetVar(int argc, const char **argv) {
	if (argc < 2) {
		consolePrintf("Syntax: var <varnum> <value>\n");
		return true;
	}
	const uint var = (uint)atoi(argv[1]);
	if (var >= (uint)_vm->numVars()) {
		consolePrintf("Var out of range (0 - %d)\n", _vm->numVars() - 1);
		return true;
	}
	if (argc == 2) {
		consolePrintf("Var %d is %d\n", var, _vm->readVariable(var));
		return true;
	}
	const int value = atoi(argv[2]);
	// Only the low 16 bits are passed on, so -1 goes in as 65535.
	_vm->writeVariable(var, (uint)value & 0xFFFF);
	consolePrintf("Set var %d to %d\n", var, value);
	return true;
}

bool Debugger::Cmd_SetObjectFlag(int argc, const char **argv) {
	if (argc < 3) {
		consolePrintf("Syntax: obj <itemnum> <flag> <value>\n");
		return true;
	}
	const int itemNum = atoi(argv[1]);
	// Item 0 is refused; valid numbers run from 1 to itemArraySize() - 1.
	if (itemNum < 1 || itemNum >= (int)_vm->itemArraySize()) {
		consolePrintf("Item out of range (1 - %d)\n", _vm->itemArraySize() - 1);
		return true;
	}
	ItemProperty *record = _vm->findProperty(_vm->derefItem(itemNum), kObjectType);
	if (!record) {
		consolePrintf("Item isn't an object\n");
		return true;
	}
	// Elvira 1's object records hold no attribute values, only their bits:
	// none of its flags has a value to show or set.
	ObjectProperty *o = _vm->getGameType() == kGameTypeElvira1 ? nullptr : static_cast<ObjectProperty *>(record);
	const uint flag = (uint)atoi(argv[2]);
	// The order matters: o is null for Elvira 1, and the flag must be below kObjectParamCount
	// before it can be a shift count. A flag whose attribute bit is clear has no value in this
	// object, so it is refused as well.
	if (!o || flag >= kObjectParamCount || !(o->attributeBits & (1u << flag))) {
		consolePrintf("Object flag out of range\n");
		return true;
	}
	// The reference points into the object's own record, so the assignment below changes the live
	// item. Its position is looked up by attribute bit, not taken from the flag number.
	int16 &param = o->params[AGOSEngine::getObjectParamOffset(o, 1u << flag)];
	if (argc == 3) {
		consolePrintf("Object %d Flag %d is %d\n", itemNum, flag, param);
		return true;
	}
	const int value = atoi(argv[3]);
	param = (int16)value;
	consolePrintf("Object %d Flag %d set to %d\n", itemNum, flag, value);
	return true;
}

bool Debugger::Cmd_StartSubroutine(int argc, const char **argv) {
	if (argc == 1) {
		consolePrintf("Subroutine %d\n", _vm->lastSubroutineId());
		return true;
	}
	// An id that getSubroutineByID does not find is ignored without a message.
	if (Subroutine *sub = _vm->getSubroutineByID((uint)atoi(argv[1])))
		_vm->runSubroutine(sub);
	return true;
}

} // End of namespace AGOS
