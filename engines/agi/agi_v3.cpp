/*
 * Reads game resources from one combined directory file and from volumes that may carry the game's
 * name as a prefix and hold compressed data. detectGame must come first, because it takes that
 * prefix from a volume file and keeps it in game.name, from which the other file names are built.
 * loadDirectories then cuts the combined file into the four tables. On a load, loadVolumeResource
 * expands LZW data itself but only flags a packed picture, which loadResource unpacks before
 * storeResource gets it.
 */
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/util.h"
#include "engines/agi/detection.h"
#include "engines/agi/loader.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Agi {

int AgiLoader_v3::detectGame() {
	Common::String path = Common::ConfigManager::instance().get("path");
	FilesystemNode dir(path);
	FilesystemNodeList files;
	if (!dir.listDir(files, FilesystemNode::kListFilesOnly))
		error("AgiEngine: invalid game path '%s'", path.c_str());

	for (uint i = 0; i < files.size(); i++) {
		Common::String name = files[i].displayName();
		name.toLowercase();
		if (!name.hasSuffix("vol.0"))
			continue;
		// Cuts the five characters of "vol.0": "xyvol.0" has 7, so 2 remain and the name is "xy".
		// A bare "vol.0" is kept whole, so the name is not empty here.
		Common::String gameName = name.size() > 5 ? Common::String(name.c_str(), name.size() - 5) : name;
		GameState &game = _vm->_game;
		// At most seven characters are kept. strncpy adds no terminator when it fills its count,
		// hence the next line.
		strncpy(game.name, gameName.c_str(), sizeof(game.name) - 1);
		game.name[sizeof(game.name) - 1] = 0;
		debugChannel(3, kDebugLevelMain, "game.name = %s", game.name);
		_emulatedVersion = 0x3149;
		return setupVersion3(_vm, this);
	}
	debugChannel(3, kDebugLevelMain, "not found");
	return errInvalidAGIFile;
}

Common::String AgiLoader_v3::directoryFileName() const {
	if (_vm->gamePlatform() == Common::kPlatformAmiga)
		return "dirs";
	if (_vm->featureBits() & kFeatureMacGoldRush)
		return "grdir";
	return Common::String(_vm->_game.name) + "dir";
}

int AgiLoader_v3::loadDirectories() {
	// Built before the name is cleared below. With an empty name, volumeNameOf gives plain
	// "vol.0", "vol.1" and so on.
	Common::String fileName = directoryFileName();
	// The directory file itself carries no game name in these releases.
	if (fileName == "dirs" || fileName == "grdir")
		_vm->_game.name[0] = 0;
	Common::File file;
	if (!file.open(fileName)) {
		printf("Failed to open \"%s\"\n", fileName.c_str());
		return errBadFileOpen;
	}
	uint32 fileSize = file.size();
	uint8 header[8];
	if (file.read(header, 8) != 8) {
		warning("AGI directory file %s is shorter than its header", fileName.c_str());
		return errInvalidAGIFile;
	}
	// The header holds four start offsets, low byte first, and the fifth slot is the file size,
	// which gives the last directory an end. Starts of 8 and 776, for example, make the first one
	// 768 bytes long, which is 256 entries of three bytes.
	uint32 offsets[5];
	for (int i = 0; i < 4; i++)
		offsets[i] = header[i * 2] | (header[i * 2 + 1] << 8);
	offsets[4] = fileSize;

	GameState &game = _vm->_game;
	ResourceDirEntry *const dirs[] = { game.dirLogic, game.dirPic, game.dirView, game.dirSound };
	for (int i = 0; i < 4; i++) {
		// Each directory runs to the next one's start; one that starts
		// outside the file or ends before it begins is taken as empty.
		uint32 start = offsets[i];
		uint32 end = offsets[i + 1];
		if (start > fileSize || end > fileSize || end < start) {
			warning("AGI directory %d of %s lies outside the file", i, fileName.c_str());
			start = end = 0;
		}
		uint32 length = end - start;
		// The tables have kMaxDirs entries, so anything beyond that many is not read.
		if (length > kMaxDirs * 3)
			length = kMaxDirs * 3;
		uint8 *data = (uint8 *)calloc(length + kResourcePadding, 1);
		if (!data)
			return errNotEnoughMemory;
		file.seek(start, SEEK_SET);
		// Only the bytes really read are parsed, so a short read does not turn the zero padding
		// into entries.
		length = file.read(data, length);
		parseDirectory(dirs[i], data, length);
		free(data);
	}
	return errOK;
}

Common::String AgiLoader_v3::volumeNameOf(int volume) const {
	char name[16];
	snprintf(name, sizeof(name), "vol.%i", volume);
	return Common::String(_vm->_game.name) + name;
}

uint8 *AgiLoader_v3::loadVolumeResource(ResourceDirEntry *entry, int type, int number) {
	const Common::String path = volumeNameOf(entry->volume);
	debugChannel(3, kDebugLevelResources, "(%p)", (void *)entry);
	if (entry->offset == kNoOffset)
		return nullptr;
	Common::File file;
	if (!file.open(path)) {
		warning("AGI resource at offset %u: its volume file %s is missing", entry->offset, path.c_str());
		entry->offset = kNoOffset;
		return nullptr;
	}
	file.seek(entry->offset, SEEK_SET);
	// Seven bytes: the signature, a byte whose top bit marks packed data, the expanded length and
	// the stored length, both low byte first.
	uint8 header[7];
	if (file.read(header, 7) != 7) {
		warnPastEnd(path, type, number, entry->offset, 0, 0);
		return nullptr;
	}
	if (header[0] != 0x12 || header[1] != 0x34) {
		// A broken volume entry loses only this resource.
		debugChannel(3, kDebugLevelResources, "path = %s", path.c_str());
		debugChannel(3, kDebugLevelResources, "offset = %d", entry->offset);
		debugChannel(3, kDebugLevelResources, "x = %x %x", header[0], header[1]);
		warning("ACK! BAD RESOURCE %s at offset %u", path.c_str(), entry->offset);
		return nullptr;
	}
	entry->length = header[3] | (header[4] << 8);
	entry->packedLength = header[5] | (header[6] << 8);
	uint8 *stored = (uint8 *)calloc(entry->packedLength + kResourcePadding, 1);
	if (!stored)
		return nullptr;
	uint32 got = file.read(stored, entry->packedLength);
	if (got != entry->packedLength)
		warnPastEnd(path, type, number, entry->offset, got, entry->packedLength);

	// The entry outlives a single load, so bits from an earlier read must go before this header
	// sets them anew.
	entry->flags &= ~(kResCompressed | kResPackedPicture);
	if (header[2] & 0x80) {
		entry->flags |= kResPackedPicture;
		// loadResource passes this on as the input size for unpacking, so it must count the bytes
		// that arrived, not those the header promised.
		entry->packedLength = got;
		// Only a picture is unpacked from these bytes; any other type is
		// them as they are, and no more of them than the buffer holds.
		if (type != kResourcePicture)
			entry->length = MIN<uint32>(entry->length, got);
		return stored;
	}
	// Equal lengths mean the data is stored plain: 1000 and 1000 is returned as it is, while 1000
	// and 600 goes through expandLzw.
	if (entry->length == entry->packedLength)
		return stored;
	uint8 *data = (uint8 *)calloc(entry->length + kResourcePadding, 1);
	if (!data) {
		free(stored);
		return nullptr;
	}
	// The input is limited to the bytes read. A failed expansion is not fatal: the buffer is still
	// returned, with zeros wherever nothing was written.
	if (!expandLzw(stored, got, data, entry->length))
		warning("lzw: error in code expansion. (%s at offset %u)", path.c_str(), entry->offset);
	free(stored);
	entry->flags |= kResCompressed;
	return data;
}

int AgiLoader_v3::loadResource(int type, int number) {
	ResourceDirEntry *entry = directoryEntry(type, number);
	if (!entry)
		return errBadResource;

	if (type == kResourceLogic) {
		int result = errOK;
		if (!(entry->flags & kResLoaded)) {
			unloadResource(kResourceLogic, number);
			uint8 *data = loadVolumeResource(entry, type, number);
			result = data ? storeResource(type, number, data, entry->length) : errBadResource;
		}
		AgiLogic &logic = _vm->_game.logics[number];
		// Done even if the logic was in memory already, so loading it again starts it from the
		// beginning.
		logic.currentIP = logic.startIP;
		return result;
	}
	if (entry->flags & kResLoaded)
		return errOK;
	if (type != kResourceSound)
		unloadResource(type, number);
	uint8 *data = loadVolumeResource(entry, type, number);
	if (!data)
		return errBadResource;
	// Unpacking gets a pointer to this copy, so entry->length keeps the header's value while
	// storeResource is given the unpacked size.
	uint32 length = entry->length;
	if (type == kResourcePicture && (entry->flags & kResPackedPicture)) {
		data = unpackV3Picture(data, entry->packedLength, &length);
		if (!data)
			return errBadResource;
	}
	return storeResource(type, number, data, length);
}

} // End of namespace Agi
