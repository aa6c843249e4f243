/*
 * Holds the steps that do not depend on how a game's files are laid out. Raw directory bytes
 * become tables of volume and offset in the engine's game state, and a type and number then select
 * an entry there. Bytes read for a resource are attached to its record and passed on to the engine
 * for any decoding, and unloading goes back through the engine by the same type and number. The
 * setup functions settle the emulated version first, since the argument counts of the commands
 * depend on it.
 */
#include "engines/agi/loader.h"

#include "common/debug-channels.h"
#include "common/debug.h"
#include "engines/agi/interpreter.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

// Entries without data stay marked as absent, and one or two leftover bytes at the end are dropped
// by the division. The top four bits are the volume and the other 20 the offset: bytes 12 34 56
// (hex) give volume 1, offset 0x23456.
void AgiLoader::parseDirectory(ResourceDirEntry *dir, const uint8 *data, uint32 length) {
	for (int i = 0; i < kMaxDirs; i++) {
		dir[i].volume = kNoVolume;
		dir[i].offset = kNoOffset;
	}
	// Entries past 255 would name resources no command can reach.
	uint32 count = length / 3;
	if (count > kMaxDirs) {
		warning("AGI directory holds %u entries; entries beyond 255 are ignored", count);
		count = kMaxDirs;
	}
	for (uint32 i = 0; i < count; i++) {
		const uint8 *p = data + i * 3;
		dir[i].volume = p[0] >> 4;
		dir[i].offset = ((p[0] << 16) | (p[1] << 8) | p[2]) & 0xFFFFF;
		debugChannel(3, kDebugLevelResources, "%d: volume %d, offset 0x%05x", i, dir[i].volume, dir[i].offset);
	}
}

ResourceDirEntry *AgiLoader::directoryEntry(int type, int number) {
	if (number < 0 || number >= kMaxDirs)
		return nullptr;
	switch (type) {
	case kResourceLogic:
		return &_vm->_game.dirLogic[number];
	case kResourceSound:
		return &_vm->_game.dirSound[number];
	case kResourceView:
		return &_vm->_game.dirView[number];
	case kResourcePicture:
		return &_vm->_game.dirPic[number];
	default:
		return nullptr;
	}
}

// A number out of range or an unknown type counts as success, as there is nothing to unload.
int AgiLoader::unloadResource(int type, int number) {
	if (number < 0 || number >= kMaxDirs)
		return errOK;
	switch (type) {
	case kResourceLogic:
		_vm->unloadLogic(number);
		break;
	case kResourceSound:
		_vm->unloadSound(number);
		break;
	case kResourceView:
		_vm->unloadView(number);
		break;
	case kResourcePicture:
		_vm->unloadPicture(number);
		break;
	default:
		break;
	}
	return errOK;
}

// Data and length go into the record first because the decoders look them up there by number. The
// number itself is not checked here, so it must already be a valid index. An unknown type has no
// record to own the buffer, so it is freed.
int AgiLoader::storeResource(int type, int number, uint8 *data, uint32 length) {
	GameState &game = _vm->_game;
	switch (type) {
	case kResourceLogic: {
		AgiLogic &logic = game.logics[number];
		logic.data = data;
		logic.dataLength = (int)length;
		// The loaded flag is not set here for a logic: prepareLogic sets it on success, and on
		// failure frees the data itself.
		int result = _vm->prepareLogic(number);
		logic.startIP = 2;
		return result;
	}
	case kResourceSound:
		game.sounds[number].data = data;
		game.sounds[number].length = length;
		game.dirSound[number].flags |= kResLoaded;
		_vm->prepareSound(number);
		return errOK;
	case kResourceView:
		game.views[number].data = data;
		game.views[number].length = length;
		game.dirView[number].flags |= kResLoaded;
		return _vm->decodeView(number);
	case kResourcePicture:
		game.pictures[number].data = data;
		game.pictures[number].length = length;
		game.dirPic[number].flags |= kResLoaded;
		return errOK;
	default:
		free(data);
		return errBadResource;
	}
}

void AgiLoader::warnPastEnd(const Common::String &volume, int type, int number, uint32 offset, uint32 got,
                            uint32 wanted) const {
	static const char *const kTypeNames[] = { "resource", "logic", "sound", "view", "picture" };
	// The type indexes the names directly, so their order matters; entry 0 also serves types
	// outside the table.
	const char *kind = type >= 0 && type < ARRAYSIZE(kTypeNames) ? kTypeNames[type] : kTypeNames[0];
	if (wanted == 0)
		warning("%s: %s %d at 0x%X runs past the end of the file", volume.c_str(), kind, number, offset);
	else
		warning("%s: %s %d at 0x%X runs past the end of the file: %u of its %u bytes are there", volume.c_str(),
		        kind, number, offset, got, wanted);
}

int AgiLoader::loadObjects(const char *fileName) {
	return _vm->loadObjectFile(fileName);
}

int AgiLoader::loadWords(const char *fileName) {
	return _vm->loadDictionary(fileName);
}

// The emulated version is the row's; 0 stays 0 in the state record so that
// the first cycle warns that the version was guessed.
static int takeDescriptionVersion(AgiEngine *vm, AgiLoader *loader) {
	int v = vm->descriptionVersion();
	vm->_game.ver = v;
	debugChannel(2, kDebugLevelMain, "game.ver = 0x%x", v);
	loader->setEmulatedVersion(v);
	return v;
}

int setupVersion2(AgiEngine *vm, AgiLoader *loader) {
	int v = takeDescriptionVersion(vm, loader);
	if (v == 0) {
		printf("Unknown v2 Sierra game: %08x\n\n", 0);
		v = 0x2917;
		loader->setEmulatedVersion(v);
	}
	// These games run as 0x2440 whatever version was found above, and return before the argument
	// counts are adjusted.
	if (vm->featureBits() & kFeatureAgds) {
		loader->setEmulatedVersion(0x2440);
		printf("Seting up for version 0x%04X\n", 0x2440);
		return errOK;
	}
	printf("Seting up for version 0x%04X\n", v);
	vm->setupCommandArgCounts(v);
	return errOK;
}

int setupVersion3(AgiEngine *vm, AgiLoader *loader) {
	int v = takeDescriptionVersion(vm, loader);
	// The fallback goes to the loader only, so _game.ver keeps its 0 while commands are set up for
	// 0x3149.
	if (v == 0) {
		printf("Unknown v3 Sierra game: %08x\n\n", 0);
		v = 0x3149;
		loader->setEmulatedVersion(v);
	}
	printf("Seting up for version 0x%04X\n", v);
	vm->setupCommandArgCounts(v);
	return errOK;
}

} // End of namespace Agi
