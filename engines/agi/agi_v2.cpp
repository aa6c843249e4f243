/*
 * Reads game resources from four separate directory files and numbered volume files.
 * loadDirectories fills the tables in the game state, and loadResource depends on them: it looks
 * up an entry, lets loadVolumeResource fetch the bytes and hands the buffer to storeResource. The
 * directory entry is the shared state, as its flags tell whether a load is needed, its offset
 * where to read, and its length is filled in from the volume header on the way.
 */
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "engines/agi/loader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

namespace {

// The order is shared: loadDirectories pairs these names by index with its table array, and
// directoryNameOf uses fixed indices.
const char *const kDirectoryFiles[] = { "logdir", "picdir", "viewdir", "snddir" };

// Reads a whole small file into a zeroed buffer with the padding behind it.
uint8 *readWholeFile(Common::File &file, uint32 *length) {
	uint32 size = file.size();
	// The caller releases this with free. The length reported is what was actually read, and it
	// stays untouched when the allocation fails.
	uint8 *data = (uint8 *)calloc(size + kResourcePadding, 1);
	if (!data)
		return nullptr;
	*length = file.read(data, size);
	return data;
}

} // End of anonymous namespace

int AgiLoader_v2::detectGame() {
	static const char *const kNeeded[] = { "logdir", "picdir", "snddir", "viewdir" };
	for (const char *name : kNeeded) {
		Common::File f;
		if (!f.open(name))
			return errInvalidAGIFile;
	}
	_emulatedVersion = 0x2917;
	return setupVersion2(_vm, this);
}

Common::String AgiLoader_v2::directoryNameOf(int type) const {
	switch (type) {
	case kResourcePicture:
		return kDirectoryFiles[1];
	case kResourceView:
		return kDirectoryFiles[2];
	case kResourceSound:
		return kDirectoryFiles[3];
	default:
		return kDirectoryFiles[0];
	}
}

Common::String AgiLoader_v2::volumeNameOf(int volume) const {
	// Sixteen bytes fit the longest int: 4 for "vol.", 11 for a negative ten-digit number and 1
	// for the terminator.
	char name[16];
	snprintf(name, sizeof(name), "vol.%i", volume);
	return name;
}

int AgiLoader_v2::loadDirectory(ResourceDirEntry *dir, const char *fileName) {
	printf("Loading directory: %s\n", fileName);
	Common::File file;
	if (!file.open(fileName))
		return errBadFileOpen;
	uint32 length = 0;
	uint8 *data = readWholeFile(file, &length);
	if (!data)
		return errNotEnoughMemory;
	// An entry takes three bytes, so a 770-byte file has 770 % 3 = 2 left over. That is only
	// reported, and parsing goes on.
	if (length % 3)
		warning("AGI directory %s ends inside an entry (%u bytes)", fileName, length);
	parseDirectory(dir, data, length);
	free(data);
	return errOK;
}

int AgiLoader_v2::loadDirectories() {
	GameState &game = _vm->_game;
	ResourceDirEntry *const dirs[] = { game.dirLogic, game.dirPic, game.dirView, game.dirSound };
	for (int i = 0; i < 4; i++) {
		int result = loadDirectory(dirs[i], kDirectoryFiles[i]);
		if (result != errOK)
			return result;
	}
	return errOK;
}

uint8 *AgiLoader_v2::loadVolumeResource(ResourceDirEntry *entry, int type, int number) {
	const Common::String name = volumeNameOf(entry->volume);
	const char *path = name.c_str();
	debugChannel(3, kDebugLevelResources, "Vol res: path = %s", path);
	// An entry of no place: the directory does not list the resource, or
	// its volume file was found missing before.
	if (entry->offset == kNoOffset) {
		warning("AGI resource %d of type %d has no place in %s", number, type, directoryNameOf(type).c_str());
		return nullptr;
	}
	Common::File file;
	if (!file.open(path)) {
		warning("AGI resource at offset %u: its volume file %s is missing", entry->offset, path);
		// Marks this entry alone, so its next load stops at the test above without trying the file
		// again. Other entries of the same volume find out for themselves.
		entry->offset = kNoOffset;
		return nullptr;
	}
	debugChannel(3, kDebugLevelResources, "loading resource at offset %d", entry->offset);
	file.seek(entry->offset, SEEK_SET);
	uint8 header[5];
	if (file.read(header, 5) != 5) {
		warnPastEnd(name, type, number, entry->offset, 0, 0);
		return nullptr;
	}
	// The signature is stored high byte first, but the length below low byte first: bytes 0x10
	// 0x02 give 0x0210, or 528. header[2] is not looked at.
	uint16 signature = (header[0] << 8) | header[1];
	if (signature != 0x1234) {
		printf("Error: bad signature %04x\n", signature);
		return nullptr;
	}
	entry->length = header[3] | (header[4] << 8);
	uint8 *data = (uint8 *)calloc(entry->length + kResourcePadding, 1);
	if (!data)
		error("Abort (%s, %d)", "engines/agi/agi_v2", __LINE__);
	// On a short read entry->length keeps the header's value, which the zeroed buffer still
	// covers.
	uint32 got = file.read(data, entry->length);
	if (got != entry->length) {
		// The rest stays zero, which every decoder reads as an end.
		warnPastEnd(name, type, number, entry->offset, got, entry->length);
	}
	return data;
}

int AgiLoader_v2::loadResource(int type, int number) {
	debugChannel(2, kDebugLevelResources, "(t = %d, n = %d)", type, number);
	ResourceDirEntry *entry = directoryEntry(type, number);
	if (!entry)
		return errBadResource;

	if (type == kResourceLogic) {
		int result = errOK;
		if (!(entry->flags & kResLoaded)) {
			debugChannel(2, kDebugLevelResources, "loading logic resource %d", number);
			unloadResource(kResourceLogic, number);
			uint8 *data = loadVolumeResource(entry, type, number);
			result = data ? storeResource(type, number, data, entry->length) : errBadResource;
		}
		AgiLogic &logic = _vm->_game.logics[number];
		// Runs on every path, also when the logic was already loaded or the read failed, so a
		// repeated load rewinds the logic to its start.
		logic.currentIP = logic.startIP;
		return result;
	}
	if (type == kResourceSound)
		debugChannel(2, kDebugLevelResources, "loading sound resource %d", number);
	else if (type == kResourcePicture)
		debugChannel(2, kDebugLevelResources, "loading picture resource %d", number);
	if (entry->flags & kResLoaded)
		return errOK;
	if (type == kResourceView)
		debugChannel(2, kDebugLevelResources, "loading view resource %d", number);
	// A sound is read over what it holds; the others are let go first.
	if (type != kResourceSound)
		unloadResource(type, number);
	uint8 *data = loadVolumeResource(entry, type, number);
	if (!data)
		return errBadResource;
	// entry->length is valid only now, since loadVolumeResource has just set it.
	return storeResource(type, number, data, entry->length);
}

int AgiLoader_v2::unloadResource(int type, int number) {
	debugChannel(2, kDebugLevelResources, "unload resource");
	return AgiLoader::unloadResource(type, number);
}

} // End of namespace Agi
