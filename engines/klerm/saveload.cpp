// Saved games: the file's header, thumbnail and information block, and the
// engine state in the order the save versions fix.

#include "engines/klerm/saveload.h"

#include "common/array.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/savefile.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/charset.h"
#include "engines/klerm/imuse/imuse.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/he/sprite_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/verbs.h"
#include "gui/message.h"
#include "sound/audiocd.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

namespace Klerm {

namespace {

const uint32 kSaveTag = MKTAG('Q', 'N', 'D', 'L');
const uint32 kInfoTag = MKTAG('I', 'N', 'F', 'O');
// The last resource type in the saved resource lists, and the end marker.
const int kLastSavedResourceType = rtSpoolBuffer;
const uint16 kEndOfList = 0xFFFF;
// A loaded state must not exceed these: the tables hold no more.
const int kMaxLoadedNesting = kMaxNestedScripts - 1;
const int kMaxLoadedCutsceneLevel = kMaxCutsceneLevels - 1;

enum SaveHeaderCheck {
	kHeaderOk,
	kHeaderInvalid,
	kHeaderBadVersion
};

// The header of a save, its version put right and checked.
SaveHeaderCheck readSaveHeader(Common::SeekableReadStream *in, uint32 &version, char *description) {
	SaveGameHeader header;
	const bool read = KlermEngine::loadSaveGameHeader(in, header);
	memcpy(description, header.description, kSaveDescriptionSize);
	description[kSaveDescriptionSize - 1] = 0;
	version = header.version;
	if (!read)
		return kHeaderInvalid;
	// Some old saves have the version the other way round.
	if (version >= 0x1000000)
		version = SWAP_BYTES_32(version);
	if (version < (uint32)kOldestSaveVersion || version > (uint32)CURRENT_VER)
		return kHeaderBadVersion;
	return kHeaderOk;
}

// The date and time as the INFO section packs them.
void packSaveDate(const struct tm &local, InfoStuff *infos) {
	infos->date = ((uint32)local.tm_mday << 24) | ((uint32)(local.tm_mon + 1) << 16) | (uint32)(local.tm_year + 1900);
	infos->time = (uint16)((local.tm_hour << 8) | local.tm_min);
}

// A game variable that keeps its value when a save is loaded.
struct KeptVariable {
	byte gameId;
	int variable;
};

const KeptVariable kKeptVariables[] = {
	{GID_TENTACLE, 120},
	{GID_ATLANTIS, 98}
};

// The message state of a talking actor's line in saves up to version 60.
const byte kOldActorSpeechMessage = 254;

Common::String md5Text(const byte *md5) {
	char text[33];
	for (int i = 0; i < 16; i++)
		snprintf(text + 2 * i, 3, "%02x", md5[i]);
	return text;
}

// What a temporary save or load tells the scripts.
const int kGameSavedTemporarily = 201;
const int kGameLoadedTemporarily = 203;
const int kGameLoadedTemporarilyV8 = 1;

// How long the report of a save stays.
const uint32 kSavedMessageMillis = 1500;
// The chooser names HE saves before this version unsupported; the later HE
// games refuse to load those up to the second.
const uint32 kFirstHESaveVersion = 57;
const uint32 kLastUnreadHESaveVersion = 49;
// Saves carry a picture from this version on, and their INFO section from
// the next but three.
const uint32 kFirstThumbnailVersion = 52;
const uint32 kFirstInfoVersion = 56;
const uint32 kLastReversedThumbnailTagVersion = 54;

// Whether the tag opens a save's picture block: some saves up to version
// 54 have it the wrong way round.
bool isThumbnailTag(uint32 tag, uint32 version) {
	return tag == kThumbnailTag || (version <= kLastReversedThumbnailTagVersion && tag == kThumbnailTagReversed);
}

// The script slots' local variables by save version: how many slots, how
// many variables each, their file type and the unused words after them.
struct LocalVariableLayout {
	byte first, last;
	int slots, variables;
	SaveFileType type;
	int padding;
};

const LocalVariableLayout kLocalVariableLayouts[] = {
	{8, 8, 25, 17, sleUint16, 0},
	{9, 14, 40, 17, sleUint16, 0},
	{15, 17, 38, 26, sleUint16, 12},
	{18, 19, 40, 26, sleUint32, 0},
	{20, CURRENT_VER, kNumScriptSlots, kNumLocalVariables, sleUint32, 0},
};

// The built-in cursors of versions up to 5 and the rows of each in a save.
const int kBuiltinCursors = 4;
const int kSavedCursorRows = 16;

// The script slots older saves hold.
const int kScriptSlotsUpToVersion8 = 25;
const int kScriptSlotsUpToVersion19 = 40;
const uint32 kMaxSavedResourceSize = 0x1000000;
// The HE games' talk sound, and the save version from which it (and the
// spool buffers) go into the file with their data. Older saves kept them
// only by their mode, and still read that way.
const int kHETalkSound = 1;
const uint32 kFirstHERuntimeSoundVersion = 66;

// An object of the VGA release that old saves leave in a state its room
// cannot draw.
const int kMonkeyVGAResetObject = 819;
const int kOldDefaultTalkDelay = 60;
const uint32 kFirstNESCostumeSetVersion = 47;
// The first maniac releases' saves up to this version get the talk
// colours of the release back.
const uint32 kLastUnsetTalkColorVersion = 34;
// Saves up to this version scaled actors by tables of 200 rows, not slots.
const uint32 kLastScaleTableVersion = 21;

// Before save version 28 the camera settings of version 8 stood in plain
// variables from 101 on, in this order.
const int kFirstOldCameraVariable = 101;
byte KlermEngine::*const kOldCameraVariables[] = {
	&KlermEngine::VAR_CAMERA_MIN_X, &KlermEngine::VAR_CAMERA_MAX_X, &KlermEngine::VAR_CAMERA_MIN_Y,
	&KlermEngine::VAR_CAMERA_MAX_Y, &KlermEngine::VAR_CAMERA_THRESHOLD_X, &KlermEngine::VAR_CAMERA_THRESHOLD_Y,
	&KlermEngine::VAR_CAMERA_SPEED_X, &KlermEngine::VAR_CAMERA_SPEED_Y, &KlermEngine::VAR_CAMERA_ACCEL_X,
	&KlermEngine::VAR_CAMERA_ACCEL_Y};

// The saved members of the engine's records, in file order.
const SaveLoadEntry kObjectEntries[] = {
	KLERM_SAVE_MEMBER(ObjectData, OBIMoffset, sleUint32, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, OBCDoffset, sleUint32, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, walkX, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, walkY, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, objectNumber, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, x, sleInt16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, y, sleInt16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, width, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, height, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, facing, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, parentState, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, parent, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, state, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, flObjectIndex, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ObjectData, flags, sleByte, 46, CURRENT_VER),
	KLERM_SAVE_END
};

const SaveLoadEntry kNestedScriptEntries[] = {
	KLERM_SAVE_MEMBER(NestedScript, number, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(NestedScript, where, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(NestedScript, slot, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_END
};

const SaveLoadEntry kSentenceEntries[] = {
	KLERM_SAVE_MEMBER(KlermEngine::SentenceTab, verb, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(KlermEngine::SentenceTab, preposition, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(KlermEngine::SentenceTab, objectA, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(KlermEngine::SentenceTab, objectB, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(KlermEngine::SentenceTab, freezeCount, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_END
};

const SaveLoadEntry kColorCycleEntries[] = {
	KLERM_SAVE_MEMBER(ColorCycle, delay, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ColorCycle, counter, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ColorCycle, flags, sleUint16, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ColorCycle, start, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_MEMBER(ColorCycle, end, sleByte, 8, CURRENT_VER),
	KLERM_SAVE_END
};

// The slots' two points and scales, 32 bits each, in 16 bits of the file.
const SaveLoadEntry kScaleSlotEntries[] = {
	KLERM_SAVE_MEMBER(ScaleSlot, x1, sleUint16, 13, CURRENT_VER),
	KLERM_SAVE_MEMBER(ScaleSlot, y1, sleUint16, 13, CURRENT_VER),
	KLERM_SAVE_MEMBER(ScaleSlot, scale1, sleUint16, 13, CURRENT_VER),
	KLERM_SAVE_MEMBER(ScaleSlot, x2, sleUint16, 13, CURRENT_VER),
	KLERM_SAVE_MEMBER(ScaleSlot, y2, sleUint16, 13, CURRENT_VER),
	KLERM_SAVE_MEMBER(ScaleSlot, scale2, sleUint16, 13, CURRENT_VER),
	KLERM_SAVE_END
};

} // End of anonymous namespace

Serializer::Serializer(Common::SeekableReadStream *in, Common::WriteStream *out, uint32 version)
	: _in(in), _out(out), _memoryOut(0), _version(version), _failed(false) {
	if (MemoryWriteStream *memory = dynamic_cast<MemoryWriteStream *>(out))
		_memoryOut = &memory->bytes();
}

void Serializer::fail(const char *why) {
	if (!_failed)
		_why = why;
	_failed = true;
}

Serializer::FileTypeLayout Serializer::badFileType(SaveFileType type, const char *what) {
	error("%s: invalid filetype %d", what, type);
	return {0, 0, 0};
}

uint32 Serializer::readFromStream(byte *to, uint32 size) {
	uint32 got = 0;
	while (got < size) {
		if (_aheadPos == _aheadSize) {
			// A stream that gave nothing at its end gives nothing after:
			// the rest of a short save reads as zeros without asking it
			// again for every value.
			if (_inEnded)
				return got;
			const uint32 at = _in->pos(), end = _in->size();
			const uint32 left = end > at ? end - at : 0;
			// A read no smaller than the window, and every read once the
			// stream's end is reached, go to the stream as they are.
			if (left == 0 || size - got >= kReadAheadBytes) {
				const uint32 last = _in->read(to + got, size - got);
				if (left == 0 && last == 0)
					_inEnded = true;
				return got + last;
			}
			_aheadSize = _in->read(_ahead, left < kReadAheadBytes ? left : kReadAheadBytes);
			_aheadPos = 0;
			if (_aheadSize == 0)
				return got + _in->read(to + got, size - got);
		}
		const uint32 n = size - got < _aheadSize - _aheadPos ? size - got : _aheadSize - _aheadPos;
		memcpy(to + got, _ahead + _aheadPos, n);
		_aheadPos += n;
		got += n;
	}
	return got;
}

void Serializer::writeBytes(const byte *from, uint32 size) {
	if (_memoryOut)
		_memoryOut->append(from, size);
	else
		_out->write(from, size);
}

int64 Serializer::readValue(SaveFileType type) {
	const FileTypeLayout layout = layoutOf(type, "loadArrayOf");
	uint32 raw;
	if (layout.width <= _aheadSize - _aheadPos) {
		raw = littleEndian32(_ahead + _aheadPos);
		_aheadPos += layout.width;
	} else {
		byte bytes[4] = {0, 0, 0, 0};
		readFromStream(bytes, layout.width);
		raw = littleEndian32(bytes);
	}
	return valueOf(raw, layout);
}

void Serializer::writeValue(int64 value, SaveFileType type) {
	const FileTypeLayout layout = layoutOf(type, "saveArrayOf");
	if (_memoryOut) {
		_memoryOut->appendValue((uint32)value, layout.width);
		return;
	}
	byte bytes[4];
	putLittleEndian32(bytes, (uint32)value);
	_out->write(bytes, layout.width);
}

void Serializer::placeholder(uint32 count, SaveFileType type, byte first, byte last) {
	if (!inVersions(first, last) || !count)
		return;
	// The values go as one run of bytes: zeros, or the file's, passed over.
	const uint32 width = layoutOf(type, isSaving() ? "saveArrayOf" : "loadArrayOf").width;
	byte run[kPieceValues * 4];
	memset(run, 0, sizeof(run));
	for (uint32 left = count * width; left > 0;) {
		const uint32 n = left < sizeof(run) ? left : (uint32)sizeof(run);
		if (isSaving())
			writeBytes(run, n);
		else
			readBytes(run, n);
		left -= n;
	}
}

void Serializer::syncBytes(byte *data, uint32 size, byte first, byte last) {
	if (!inVersions(first, last))
		return;
	if (isSaving())
		writeBytes(data, size);
	else if (readBytes(data, size) != size)
		fail("the file ends early");
}

namespace {

// A member's value in memory of size bytes, signed when the file type is:
// a signed member goes to a wider signed field with its sign.
int64 memoryValue(const byte *at, uint32 size, bool isSigned) {
	switch (size) {
	case 0:
		return 0;
	case 1:
		return *at;
	case 2: {
		uint16 v;
		memcpy(&v, at, 2);
		return isSigned ? (int64)(int16)v : (int64)v;
	}
	case 4: {
		uint32 v;
		memcpy(&v, at, 4);
		return isSigned ? (int64)(int32)v : (int64)v;
	}
	default:
		error("saveArrayOf: invalid size %d", size);
	}
	return 0;
}

void storeMemoryValue(byte *at, uint32 size, int64 value) {
	switch (size) {
	case 0:
		break;
	case 1:
		*at = (byte)value;
		break;
	case 2: {
		const uint16 v = (uint16)value;
		memcpy(at, &v, 2);
		break;
	}
	case 4: {
		const uint32 v = (uint32)value;
		memcpy(at, &v, 4);
		break;
	}
	default:
		error("loadArrayOf: invalid size %d", size);
	}
}

} // End of anonymous namespace

void Serializer::loadBytes(void *data, uint32 count) {
	const uint32 got = readBytes((byte *)data, count);
	// Past the stream's end the bytes read as 0.
	memset((byte *)data + got, 0, count - got);
	if (got != count)
		fail("the file ends early");
}

void Serializer::saveArrayOf(const void *values, uint32 count, uint32 size, byte type) {
	if (size != 0 && size != 1 && size != 2 && size != 4)
		error("saveArrayOf: invalid size %d", size);
	if (type < sleByte || type > sleUint32)
		error("saveArrayOf: invalid filetype %d", type);
	if (size == 1 && type == sleByte) {
		saveBytes(values, count);
		return;
	}
	const bool isSigned = type == sleInt16 || type == sleInt32;
	const byte *at = (const byte *)values;
	for (uint32 i = 0; i < count; i++, at += size)
		writeValue(memoryValue(at, size, isSigned), (SaveFileType)type);
}

void Serializer::loadArrayOf(void *values, uint32 count, uint32 size, byte type) {
	if (type < sleByte || type > sleUint32)
		error("loadArrayOf: invalid filetype %d", type);
	if (size != 0 && size != 1 && size != 2 && size != 4)
		error("loadArrayOf: invalid size %d", size);
	if (size == 1 && type == sleByte) {
		loadBytes(values, count);
		return;
	}
	byte *at = (byte *)values;
	for (uint32 i = 0; i < count; i++, at += size)
		storeMemoryValue(at, size, readValue((SaveFileType)type));
}

void Serializer::saveLoadArrayOf(void *values, uint32 count, uint32 size, byte type) {
	if (isSaving())
		saveArrayOf(values, count, size, type);
	else
		loadArrayOf(values, count, size, type);
}

namespace {

// The members of a structure, row by row, in both directions: the rows of
// the serializer's version, each as a run of one or more arrays.
template<class Sync>
void walkEntries(const SaveLoadEntry *table, uint32 version, Sync sync) {
	for (const SaveLoadEntry *e = table; e->offset != kEndOfSaveEntries; e++) {
		uint32 count = 1, rows = 1, stride = 0;
		if (e->type & kSaveArrayRow) {
			const SaveLoadEntry &shape = e[1];
			count = shape.offset;
			rows = shape.size ? shape.size : 1;
			stride = shape.minVersion | (shape.maxVersion << 8);
		}
		const bool inRange = version >= e->minVersion && version <= e->maxVersion;
		if (inRange) {
			for (uint32 r = 0; r < rows; r++)
				sync(e->offset + r * stride, count, e->size, (byte)(e->type & ~kSaveArrayRow));
		}
		if (e->type & kSaveArrayRow)
			e++;
	}
}

} // End of anonymous namespace

void Serializer::saveEntries(const void *data, const SaveLoadEntry *table) {
	const byte *base = (const byte *)data;
	walkEntries(table, _version, [&](uint32 offset, uint32 count, uint32 size, byte type) {
		saveArrayOf(size ? base + offset : 0, count, size, type);
	});
}

void Serializer::loadEntries(void *data, const SaveLoadEntry *table) {
	byte *base = (byte *)data;
	walkEntries(table, _version, [&](uint32 offset, uint32 count, uint32 size, byte type) {
		loadArrayOf(size ? base + offset : 0, count, size, type);
	});
}

void Serializer::saveLoadEntries(void *data, const SaveLoadEntry *table) {
	if (isSaving())
		saveEntries(data, table);
	else
		loadEntries(data, table);
}

void Serializer::saveLoadArrayOfStructs(void *data, uint32 count, uint32 stride, const SaveLoadEntry *table) {
	byte *at = (byte *)data;
	for (uint32 i = 0; i < count; i++, at += stride)
		saveLoadEntries(at, table);
}

uint32 GrowingBytes::append(const void *bytes, uint32 count) {
	if (!count || count > 0xFFFFFFFFu - size)
		return 0;
	if (size + count > capacity) {
		uint32 grown = capacity ? capacity : 4096;
		while (grown < size + count)
			grown = grown > 0x7FFFFFFFu ? 0xFFFFFFFFu : grown * 2;
		byte *larger = new byte[grown];
		if (size)
			memcpy(larger, data, size);
		delete[] data;
		data = larger;
		capacity = grown;
	}
	memcpy(data + size, bytes, count);
	size += count;
	return count;
}

Common::String KlermEngine::makeSavegameName(int slot, bool temporary) const {
	char name[256];
	snprintf(name, sizeof(name), "%s.%c%.2d", Common::ConfigManager::instance().getActiveDomainName().c_str(),
	         temporary ? 'c' : 's', slot);
	return name;
}

void KlermEngine::requestSave(int slot, const char *description, bool temporary) {
	assert(description);
	_saveLoadSlot = slot;
	_saveLoadRequest = 1;
	_saveLoadTemporary = temporary;
	char text[kSaveDescriptionSize];
	snprintf(text, sizeof(text), "%s", description);
	_saveLoadDescription = text;
}

void KlermEngine::requestLoad(int slot) {
	_saveLoadSlot = slot;
	_saveLoadRequest = 2;
	_saveLoadTemporary = false;
}

bool KlermEngine::loadSaveGameHeader(Common::SeekableReadStream *in, SaveGameHeader &header) {
	memset(&header, 0, sizeof(header));
	header.tag = in->readUint32BE();
	header.size = in->readUint32LE();
	header.version = in->readUint32LE();
	const uint32 got = in->read(header.description, sizeof(header.description));
	return !in->ioFailed() && got == sizeof(header.description) && header.tag == kSaveTag;
}

void KlermEngine::saveInfos(Common::WriteStream *out) {
	out->writeUint32BE(kInfoTag);
	out->writeUint32BE(kInfoVersion);
	out->writeUint32BE(kInfoSize);
	const time_t now = time(0);
	out->writeUint32BE((uint32)now);
	out->writeUint32BE(_system->getMillis() / 1000 - _engineStartTime);
	struct tm local;
	memset(&local, 0, sizeof(local));
	localtime_r(&now, &local);
	InfoStuff infos;
	packSaveDate(local, &infos);
	out->writeUint32BE(infos.date);
	out->writeUint16BE(infos.time);
}

bool KlermEngine::loadInfos(Common::SeekableReadStream *in, InfoStuff *infos) {
	memset(infos, 0, sizeof(*infos));
	if (in->readUint32BE() != kInfoTag)
		return false;
	const uint32 version = in->readUint32BE();
	const uint32 size = in->readUint32BE();
	if (version == kInfoVersion && size != kInfoSize) {
		warning("Info section is corrupt");
		in->seek(size, SEEK_CUR);
		return false;
	}
	const time_t savedAt = (time_t)in->readUint32BE();
	infos->playtime = in->readUint32BE();
	if (version == 1) {
		// The first form kept only the clock's value.
		struct tm local;
		memset(&local, 0, sizeof(local));
		localtime_r(&savedAt, &local);
		packSaveDate(local, infos);
	} else if (version >= 2) {
		infos->date = in->readUint32BE();
		infos->time = in->readUint16BE();
	}
	if (size > (uint32)kInfoSize)
		in->seek(size - kInfoSize, SEEK_CUR);
	return !in->ioFailed();
}

bool KlermEngine::saveState(int slot, bool temporary) {
	const Common::String name = makeSavegameName(slot, temporary);
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::OutSaveFile *out = saves ? saves->openForSaving(name.c_str()) : 0;
	if (!out)
		return false;
	out->writeUint32BE(kSaveTag);
	out->writeUint32LE(0);
	out->writeUint32LE(CURRENT_VER);
	char description[kSaveDescriptionSize];
	memset(description, 0, sizeof(description));
	strncpy(description, _saveLoadDescription.c_str(), sizeof(description) - 1);
	out->write(description, sizeof(description));
	saveThumbnail(out);
	saveInfos(out);
	Serializer s(0, out, CURRENT_VER);
	saveOrLoad(&s);
	out->finalize();
	const bool ok = !out->ioFailed();
	delete out;
	if (!ok) {
		debug(1, "State save as '%s' FAILED", name.c_str());
		return false;
	}
	debug(1, "State saved as '%s'", name.c_str());
	return true;
}

namespace {

// Whether a block of the game's kind starts at offset in a resource of size
// bytes and ends inside it.
bool blockInside(const KlermEngine &e, const byte *resource, uint32 size, uint32 offset) {
	// The oldest games point at the data itself, which has no header.
	if (e._game.features & GF_OLD_BUNDLE)
		return offset < size;
	if (offset > size || size - offset < (uint32)kBlockHeaderSize)
		return false;
	const uint32 blockSize = (e._game.features & GF_SMALL_HEADER) ? READ_LE_UINT32(resource + offset)
	                                                               : READ_BE_UINT32(resource + offset + 4);
	return blockSize <= size - offset;
}

// Why the loaded objects of the current room cannot be drawn or run, or
// null. They find their images and code by the offsets the save holds, into
// the room's resources (or a floating object's): each must lie inside its
// resource, with the block header read there.
const char *objectOutsideItsRoom(KlermEngine &e) {
	if (!e._currentRoom)
		return 0;
	e.ensureResourceLoaded(rtRoom, e._roomResource);
	const int codeType = e._game.version == 8 ? rtRoomScripts : rtRoom;
	const byte *room = e.getResourceAddress(rtRoom, e._roomResource);
	const byte *code = e.getResourceAddress(codeType, e._roomResource);
	for (int i = 1; i < e._numLocalObjects; i++) {
		const ObjectData &od = e._objs[i];
		if (!od.objectNumber)
			continue;
		const byte *images = room;
		uint32 imagesSize = room ? e.getResourceSize(rtRoom, e._roomResource) : 0;
		if (od.flObjectIndex) {
			if (od.flObjectIndex >= e._res->num[rtFlObject] || !e._res->address[rtFlObject][od.flObjectIndex])
				return "an object's floating image that is not there";
			images = e.getResourceAddress(rtFlObject, od.flObjectIndex);
			imagesSize = e.getResourceSize(rtFlObject, od.flObjectIndex);
		}
		if (od.OBIMoffset && (!images || !blockInside(e, images, imagesSize, od.OBIMoffset)))
			return "an object's image outside its room";
		if (!od.flObjectIndex && code && !blockInside(e, code, e.getResourceSize(codeType, e._roomResource), od.OBCDoffset))
			return "an object's code outside its room";
	}
	return 0;
}

// Why a loaded image verb cannot be drawn, or null: it draws the image
// block its resource (from the save) holds.
const char *verbImageOutsideItsResource(KlermEngine &e) {
	for (int i = 0; i < e._numVerbs; i++) {
		if (e._verbs[i].type != kImageVerbType || i >= e._res->num[rtVerb] || !e._res->address[rtVerb][i])
			continue;
		if (!blockInside(e, e.getResourceAddress(rtVerb, i), e.getResourceSize(rtVerb, i), 0))
			return "a verb's image that is no image";
	}
	return 0;
}

} // End of anonymous namespace

bool KlermEngine::loadState(int slot, bool temporary) {
	const Common::String name = makeSavegameName(slot, temporary);
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::InSaveFile *in = saves ? saves->openForLoading(name.c_str()) : 0;
	if (!in)
		return false;

	uint32 version;
	char description[kSaveDescriptionSize];
	const SaveHeaderCheck header = readSaveHeader(in, version, description);
	if (header == kHeaderInvalid) {
		warning("Invalid savegame '%s'", name.c_str());
		delete in;
		return false;
	}
	if (header == kHeaderBadVersion) {
		warning("Invalid version of '%s'", name.c_str());
		delete in;
		return false;
	}
	if (version <= kLastUnreadHESaveVersion && _game.heversion > 70) {
		warning("Unsupported version of '%s'", name.c_str());
		delete in;
		return false;
	}
	InfoStuff infos;
	memset(&infos, 0, sizeof(infos));
	if (version >= kFirstThumbnailVersion) {
		const uint32 thumbTag = in->readUint32BE();
		const uint32 thumbSize = in->readUint32BE();
		if (in->ioFailed() || !isThumbnailTag(thumbTag, version) || thumbSize < 8) {
			warning("Can not load thumbnail");
			delete in;
			return false;
		}
		in->seek(thumbSize - 8, SEEK_CUR);
	}
	if (version >= kFirstInfoVersion && !loadInfos(in, &infos)) {
		warning("Info section could not be found");
		delete in;
		return false;
	}
	if (version == 7)
		version = 8;

	// The state as it stands, to come back to when the file turns out bad
	// after the running game was taken down.
	MemoryWriteStream before;
	{
		Serializer keep(0, &before, CURRENT_VER);
		saveOrLoad(&keep);
	}
	const int32 startTimeBefore = _engineStartTime;

	const uint32 now = _system->getMillis() / 1000;
	_engineStartTime = now - infos.playtime;
	_loadStartTime = now;
	_saveLoadDescription = description;

	// A temporary load the scripts asked for keeps the sounds in memory
	// unless they were saved too; with the MIDI music engine, whose state
	// such a load leaves alone, they play on.
	const bool keepSounds = !_saveSound && temporary;
	if (!(_imuse && keepSounds))
		_sound->stopAllSounds();
	_sound->stopCDAudio();
	_sound->pauseSounds(true);
	takeDownForLoad(keepSounds);
	Serializer s(in, 0, version);
	saveOrLoad(&s);
	bool failed = s.failed();
	const char *why = s.whyFailed();
	delete in;
	if (!failed) {
		// The settings come first: an old save's fix-ups override some.
		applySoundSettings();
		upgradeLoadedState(version);
		why = objectOutsideItsRoom(*this);
		if (!why)
			why = verbImageOutsideItsResource(*this);
		failed = why != 0;
	}
	if (failed) {
		warning("Could not load '%s' (%s): the game goes on as it was", name.c_str(), why);
		takeDownForLoad(keepSounds);
		Common::MemoryReadStream back(before.data(), before.size());
		Serializer restore(&back, 0, CURRENT_VER);
		saveOrLoad(&restore);
		if (restore.failed())
			error("The game state kept during a load could not be restored");
		_engineStartTime = startTimeBefore;
		_loadStartTime = 0;
		applySoundSettings();
		rebuildAfterLoad();
		_sound->pauseSounds(false);
		return false;
	}
	rebuildAfterLoad();
	if (version >= 20) {
		// The saved cursor is the cursor again, and the pointer goes where it was.
		updateCursor();
		_system->warpMouse(_mousePos.x, _mousePos.y);
	}
	debug(1, "State loaded from '%s'", name.c_str());
	_sound->pauseSounds(false);
	_engineStartTime += _system->getMillis() / 1000 - _loadStartTime;
	_loadStartTime = 0;
	return true;
}

void KlermEngine::takeDownForLoad(bool keepSounds) {
	closeRoom();
	memset(_inventory, 0, sizeof(uint16) * _numInventory);
	memset(_newNames, 0, sizeof(uint16) * _numNewNames);
	memset(gfxUsageBits, 0, sizeof(gfxUsageBits));
	for (int type = rtFirst; type <= kLastSavedResourceType; type++) {
		if (type == rtBuffer || type == rtTemp || (keepSounds && type == rtSound))
			continue;
		for (int i = 0; i < _res->num[type]; i++)
			_res->nukeResource(type, i);
	}
	resetVariables();
	// The old-bundle games print with charset 0 before any script loads one.
	if (_game.features & GF_OLD_BUNDLE)
		loadCharset(0);
}

void KlermEngine::upgradeLoadedState(uint32 version) {
	// Saves before the costume set was saved were made in the first set.
	if (_game.platform == Common::kPlatformNES && version < kFirstNESCostumeSetVersion)
		_nesCostumeSet = 0;
	if (_game.id == GID_MONKEY_VGA && kMonkeyVGAResetObject < _numGlobalObjects)
		putState(kMonkeyVGAResetObject, 0);
	if (version <= 32 && (_game.version == 7 || _game.version == 8)) {
		VAR(VAR_DEFAULT_TALK_DELAY) = kOldDefaultTalkDelay;
		if (_game.version == 7)
			VAR(VAR_NUM_GLOBAL_OBJS) = _numGlobalObjects - 1;
	}
	// Old saves counted the text delay in finer steps; the talk speed
	// setting has replaced it already, and is not divided down.
	if (version <= 29 && _game.version == 8)
		VAR(VAR_CHARINC) = (_game.features & GF_DEMO) ? 3 : 1;
	if (version <= 27 && _game.version == 8) {
		for (int i = 0; i < (int)ARRAYSIZE(kOldCameraVariables); i++) {
			const byte variable = this->*kOldCameraVariables[i];
			if (VAR_EXISTS(variable) && kFirstOldCameraVariable + i < _numVariables)
				VAR(variable) = _klermVars[kFirstOldCameraVariable + i];
		}
	}
	// Older saves of the first maniac releases take the releases' own talk
	// colours, which no script sets.
	if (version <= kLastUnsetTalkColorVersion && _game.id == GID_MANIAC && _game.version <= 1)
		resetActorTalkColors();
	if (version <= kLastScaleTableVersion) {
		for (int slot = 1; slot < _res->num[rtScaleTable] && slot <= kNumScaleSlots; slot++)
			convertScaleTableToScaleSlot(slot);
	}
}

void KlermEngine::rebuildAfterLoad() {
	if (_screenTop < 0)
		_screenTop = 0;
	resetPalette();
	if (_currentRoom) {
		ensureResourceLoaded(rtRoom, _roomResource);
		initRoomSubBlocks();
	}
	if (_game.version <= 6)
		camera._previous.x = camera._cur.x;
	// The sprite tiles and colours are not in the save: they come with the set.
	if (_game.platform == Common::kPlatformNES)
		loadNESCostumeSet(_nesCostumeSet);
	// The picture of the game left behind goes at once: a black screen in
	// black colours until the loaded room is drawn.
	const int savedTop = _mainScreenTop, savedBottom = _mainScreenBottom;
	initScreens(0, _screenHeight);
	updateDirtyScreen(kMainVirtScreen);
	static const byte kBlack[256 * 4] = {};
	_system->setPalette(kBlack, 0, 256);
	markPaletteRangeDirty(0, 255);
	initScreens(savedTop, savedBottom);
	_completeScreenRedraw = true;
	_fullRedraw = true;
	_charsetRenderer->_hasMask = false;
	clearTextSurface();
	_lastCodePtr = 0;
	_drawObjectQueNr = 0;
	_highlightedVerb = 0;
	updateCameraPosition();
	if (_currentRoom)
		initRoomBuffers(_roomHeight);
	if (VAR_EXISTS(VAR_ROOM_FLAG))
		VAR(VAR_ROOM_FLAG) = 1;
	if (VAR_EXISTS(VAR_VOICE_MODE))
		VAR(VAR_VOICE_MODE) = Common::ConfigManager::instance().getBool("subtitles");
}

void KlermEngine::handleSaveLoadRequest() {
	if (!_saveLoadRequest)
		return;
	const Common::String name = makeSavegameName(_saveLoadSlot, _saveLoadTemporary);
	if (_game.version == 8 && _saveLoadTemporary)
		VAR(VAR_GAME_LOADED) = 0;
	if (_saveLoadRequest == 1) {
		if (!saveState(_saveLoadSlot, _saveLoadTemporary)) {
			displayMessage(0, "Failed to save game state to file:\n\n%s", name.c_str());
		} else {
			if (_saveLoadTemporary && _game.version < 8 && VAR_EXISTS(VAR_GAME_LOADED))
				VAR(VAR_GAME_LOADED) = kGameSavedTemporarily;
			if (_saveLoadSlot != 0 && !_saveLoadTemporary) {
				char text[256];
				snprintf(text, sizeof(text), "Successfully saved game state in file:\n\n%s", name.c_str());
				GUI::TimedMessageDialog dialog(text, kSavedMessageMillis);
				runDialog(dialog);
			}
		}
	} else {
		if (!loadState(_saveLoadSlot, _saveLoadTemporary)) {
			displayMessage(0, "Failed to load game state from file:\n\n%s", name.c_str());
		} else {
			if (_saveLoadTemporary && VAR_EXISTS(VAR_GAME_LOADED))
				VAR(VAR_GAME_LOADED) = _game.version == 8 ? kGameLoadedTemporarilyV8 : kGameLoadedTemporarily;
			clearClickedStatus();
		}
	}
	_saveLoadRequest = 0;
	_lastSaveTime = _system->getMillis();
}

namespace {

// A script names only a plain file beside the saved games: no folders, no
// way up out of the save directory, none of the program's own files there
// (its settings among them).
bool isSafeScriptFileName(const char *name) {
	return Common::isNameInsideFolder(name) && !strchr(name, '/') && !strchr(name, '\\') && !strstr(name, "..") &&
	       !Common::isNameOfProgramFile(name);
}

// The largest file a script may read into a string: far above any string a
// game writes, but a file put there by someone else must not take memory
// without end.
const uint32 kMaxScriptFileSize = 4 * 1024 * 1024;

} // End of anonymous namespace

void KlermEngine::saveStringToFile(int string, const char *filename) {
	if (!isSafeScriptFileName(filename)) {
		warning("Script file name '%s' refused", filename);
		return;
	}
	const byte *text = string >= 0 && string < _numArray ? getStringAddress(string) : 0;
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::OutSaveFile *out = saves ? saves->openForSaving(filename) : 0;
	if (!out)
		return;
	if (text)
		out->write(text, strlen((const char *)text) + 1);
	out->finalize();
	delete out;
	VAR(VAR_SOUNDRESULT) = 0;
}

void KlermEngine::loadStringFromFile(int string, const char *filename) {
	if (!isSafeScriptFileName(filename)) {
		warning("Script file name '%s' refused", filename);
		return;
	}
	if (string < 0 || string >= _numArray) {
		warning("String %d is not a string of this game", string);
		return;
	}
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::InSaveFile *in = saves ? saves->openForLoading(filename) : 0;
	if (!in)
		return;
	Common::Array<byte> data;
	byte buf[256];
	uint32 n;
	while (data.size() < kMaxScriptFileSize &&
	       (n = in->read(buf, MIN<uint32>(sizeof(buf), kMaxScriptFileSize - data.size()))) > 0)
		data.appendGrowing(buf, n);
	if (data.size() == kMaxScriptFileSize && in->read(buf, 1) > 0)
		warning("Script file '%s' is longer than %u bytes: only those are read", filename, kMaxScriptFileSize);
	delete in;
	const byte end = 0;
	data.appendGrowing(&end, 1);
	byte *res = _res->createResource(rtString, string, data.size());
	memcpy(res, data.begin(), data.size());
}

void Sound::saveOrLoad(Serializer *s) {
	s->sync(_cdTrackSound, sleInt16, 35);
	s->sync(_musicSound, sleInt16, 35);
}

void Actor::saveOrLoad(Serializer *s) {
	// What an older save does not hold takes its default.
	if (s->isLoading())
		initActor(-1);
	s->sync(_position.x, sleInt16);
	s->sync(_position.y, sleInt16);
	s->sync(_heDrawOffsetX, sleInt16, 32);
	s->sync(_heDrawOffsetY, sleInt16, 32);
	s->sync(_drawnTop, sleInt16);
	s->sync(_drawnBottom, sleInt16);
	s->sync(_elevation, sleInt16);
	s->sync(_actorWidth, sleUint16);
	s->sync(_direction, sleUint16);
	s->sync(_costumeNum, sleUint16);
	s->sync(_roomNum, sleByte);
	s->sync(_speechColor, sleByte);
	s->sync(_speechFrequency, sleInt16, 16);
	s->sync(_speechPan, sleInt16, 24);
	s->sync(_speechVolume, sleInt16, 29);
	s->sync(_boxScaleValue, sleUint16, 34);
	s->sync(_scaleH, sleByte);
	s->sync(_scaleV, sleByte);
	s->sync(_charsetNum, sleByte);
	s->sync(_soundList, 8, sleByte, 8, 36);
	s->sync(_soundList, 32, sleByte, 37, 61);
	s->sync(_soundList, 32, sleUint16, 62);
	s->sync(_animVar, 8, sleUint16, 8, 40);
	s->sync(_animVar, kNumAnimVariables, sleUint16, 41);
	s->sync(_wantedDirection, sleUint16);
	s->sync(_walkState, sleByte);
	s->sync(_ignoreBoxes, sleByte);
	s->sync(_forcedZPlane, sleByte);
	s->sync(_initAnim, sleByte);
	s->sync(_walkAnim, sleByte);
	s->sync(_standAnim, sleByte);
	s->sync(_talkStartAnim, sleByte);
	s->sync(_talkStopAnim, sleByte);
	s->sync(_walkSpeedX, sleUint16);
	s->sync(_walkSpeedY, sleUint16);
	s->sync(_limbState.markerCount, sleUint16);
	s->sync(_limbState.soundRequest, sleByte);
	s->sync(_drawIntoBackground, sleByte, 32);
	s->sync(_mirrorFlip, sleByte, 32);
	s->sync(_heHideLimbs, sleByte, 32);
	s->sync(_colorMap, 64, sleByte, 8, 9);
	s->sync(_colorMap, 256, sleByte, 10);
	s->placeholder(1, sleByte, 8, 9);
	s->sync(_shadowKind, sleByte);
	s->sync(_shown, sleByte);
	s->sync(_currentAnim, sleByte);
	s->sync(_animDelay, sleByte);
	s->sync(_animTick, sleByte);
	s->sync(_currentBox, sleByte);
	s->sync(_redrawNeeded, sleByte);
	s->sync(_bgRestoreNeeded, sleByte);
	s->sync(_initAnimPending, sleByte);
	s->sync(_heCondMask, sleUint32, 38);
	s->sync(_heRenderPalette, sleUint32, 59);
	s->sync(_heColorMapNum, sleUint32, 59);
	s->sync(_speechOffsetY, sleInt16);
	s->sync(_speechOffsetX, sleInt16);
	s->sync(_noTurning, sleByte);
	s->sync(_drawLayer, sleByte, 8, 57);
	s->sync(_drawLayer, sleInt32, 58);
	s->sync(_talkAnimScript, sleUint16);
	s->sync(_walkAnimScript, sleUint16);
	WalkPlan &w = _walkPlan;
	s->sync(w.walkTarget.x, sleInt16);
	s->sync(w.walkTarget.y, sleInt16);
	s->sync(w.targetBox, sleByte);
	s->sync(w.targetDirection, sleUint16);
	s->sync(w.legBox, sleByte);
	s->sync(w.legStart.x, sleInt16);
	s->sync(w.legStart.y, sleInt16);
	s->sync(w.legEnd.x, sleInt16);
	s->sync(w.legEnd.y, sleInt16);
	s->sync(w.stepX, sleInt32);
	s->sync(w.stepY, sleInt32);
	s->sync(w.fracX, sleUint16);
	s->sync(w.fracY, sleUint16);
	s->sync(w.pendingPoint.x, sleUint16, 42);
	s->sync(w.pendingPoint.y, sleUint16, 42);
	s->sync(_limbState.limbMode, kNumLimbs, sleByte);
	s->sync(_limbState.stoppedLimbs, sleUint16);
	s->sync(_limbState.stepPos, kNumLimbs, sleUint16);
	s->sync(_limbState.loopStart, kNumLimbs, sleUint16);
	s->sync(_limbState.loopEnd, kNumLimbs, sleUint16);
	s->sync(_limbState.animNum, kNumLimbs, sleUint16);
	s->sync(_limbState.jumpTableOffset, kNumLimbs, sleUint16, 65);
	s->sync(_limbState.jumpTableSize, kNumLimbs, sleUint16, 65);
	s->sync(_limbState.conditionTableOffset, kNumLimbs, sleUint32, 65);

	// Saves before version 70 kept the positions of the oldest games in
	// pixels; those games count in units of 8 by 2.
	if (s->isLoading() && s->version() < 70 && _vm->_game.version <= 2) {
		_position.x >>= 3;
		_position.y >>= 1;
		_walkSpeedX >>= 3;
		_walkSpeedY >>= 1;
		_elevation >>= 1;
		if (w.walkTarget.x != -1) {
			w.walkTarget.x >>= 3;
			w.walkTarget.y >>= 1;
		}
		w.legStart.x >>= 3;
		w.legStart.y >>= 1;
		w.legEnd.x >>= 3;
		w.legEnd.y >>= 1;
		if (w.pendingPoint.x != kNoPendingPoint) {
			w.pendingPoint.x >>= 3;
			w.pendingPoint.y >>= 1;
		}
	}
}

void KlermEngine::saveOrLoad(Serializer *s) {
	byte md5[16];
	memcpy(md5, _gameMD5, sizeof(md5));
	s->syncBytes(md5, 16, 39);
	s->placeholder(2, sleUint16, 8, 50);
	s->placeholder(4, sleUint32, 8, 50);
	s->placeholder(1, sleUint32, 8, 9);
	s->placeholder(1, sleUint32, 8, 50);
	s->sync(_currentPaletteIndex, sleByte);
	s->sync(_currentRoom, sleByte);
	s->sync(_roomResource, sleByte);
	s->sync(_numObjectsInRoom, sleByte);
	s->sync(_currentScript, sleByte);
	s->placeholder(_numLocalScripts, sleUint32, 8, 50);
	for (const LocalVariableLayout &l : kLocalVariableLayouts) {
		if (!s->inVersions(l.first, l.last))
			continue;
		for (int slot = 0; slot < l.slots; slot++)
			s->sync(vm_localvar[slot], l.variables, l.type, l.first, l.last);
		s->placeholder(l.padding, sleUint16, l.first, l.last);
	}
	s->syncBytes(_resourceMapper, 128);
	s->syncBytes(_charsetColorMap, 16);
	s->syncBytes(&_charsetData[0][0], 160, 8, 9);
	s->syncBytes(&_charsetData[0][0], 240, 10, 66);
	s->syncBytes(&_charsetData[0][0], 368, 67);
	s->placeholder(1, sleUint16, 8, 62);
	s->sync(camera._dest.x, sleInt16);
	s->sync(camera._dest.y, sleInt16);
	s->sync(camera._cur.x, sleInt16);
	s->sync(camera._cur.y, sleInt16);
	s->sync(camera._previous.x, sleInt16);
	s->sync(camera._previous.y, sleInt16);
	s->sync(camera._accel.x, sleInt16);
	s->sync(camera._accel.y, sleInt16);
	s->sync(_screenStartStrip, sleInt16);
	s->sync(_screenEndStrip, sleInt16);
	s->sync(camera._mode, sleByte);
	s->sync(camera._followedActor, sleByte);
	s->sync(camera._scrollLeftStrip, sleInt16);
	s->sync(camera._scrollRightStrip, sleInt16);
	s->sync(camera._catchingUp, sleUint16);
	s->sync(_printActor, sleByte);
	s->sync(_charsetColor, sleByte);
	s->sync(_charsetBufPos, sleByte, 8, 9);
	s->sync(_charsetBufPos, sleInt16, 10);
	s->sync(_haveMsg, sleByte);
	s->sync(_haveActorSpeechMsg, sleByte, 61);
	s->sync(_useTalkAnims, sleByte);
	s->sync(_talkDelay, sleInt16);
	s->sync(_charDelay, sleInt16);
	s->placeholder(1, sleInt16, 8, 27);
	s->sync(_sentenceNum, sleByte);
	s->sync(vm_cutScene.stackPointer, sleByte);
	s->sync(vm_cutScene.scriptOffs, kMaxCutsceneLevels, sleUint32);
	s->sync(vm_cutScene.script, kMaxCutsceneLevels, sleByte);
	s->sync(vm_cutScene.data, kMaxCutsceneLevels, sleInt16);
	int16 cutsceneValue = 0;
	s->sync(cutsceneValue, sleInt16);
	s->sync(_numNestedScripts, sleByte);
	s->sync(_userPut, sleByte);
	// Versions 0 to 2 keep their interface state here.
	uint16 engineWord = 0;
	uint16 &userState = _game.version <= 2 ? static_cast<KlermEngine_v2 *>(this)->_userState : engineWord;
	s->sync(userState, sleUint16, 17);
	s->sync(_cursorState, sleByte);
	s->placeholder(1, sleByte, 8, 20);
	s->sync(_builtinCursorNumber, sleByte);
	if (s->isLoading() && _builtinCursorNumber >= 4)
		s->fail("a built-in cursor past the four");
	s->syncBytes(_cursorImage, kMaxCursorBytes, 20);
	s->sync(_cursor.width, sleInt16, 20);
	s->sync(_cursor.height, sleInt16, 20);
	s->sync(_cursor.hotspotX, sleInt16, 20);
	s->sync(_cursor.hotspotY, sleInt16, 20);
	if (s->isLoading() && s->inVersions(20, CURRENT_VER) &&
	    (_cursor.width < 0 || _cursor.height < 0 || _cursor.width * _cursor.height > kMaxCursorBytes))
		s->fail("the cursor is larger than 8192 bytes");
	s->sync(_cursor.animate, sleByte, 20);
	s->sync(_cursor.animationStep, sleByte, 20);
	s->sync(_mousePos.x, sleInt16, 20);
	s->sync(_mousePos.y, sleInt16, 20);
	s->syncBytes(_colorInCycle, 256, 60);
	s->sync(_doEffect, sleByte);
	s->sync(_roomExitEffect, sleByte);
	s->sync(_nextFadeInEffect, sleByte);
	s->sync(_roomEntryEffect, sleByte);
	s->sync(_bgNeedsRedraw, sleByte);
	s->sync(_paletteFadeStart, sleByte, 10);
	s->sync(_paletteFadeEnd, sleByte, 10);
	s->sync(_paletteFadeSteps, sleUint16, 10);
	if (s->isLoading() && s->version() <= 9)
		_paletteFadeSteps = 0;
	s->sync(gfxUsageBits, 200, sleUint32, 8, 9);
	s->sync(gfxUsageBits, 410, sleUint32, 10, 13);
	s->sync(gfxUsageBits, kNumUsageStrips * 3, sleUint32, 14);
	if (s->isLoading() && s->version() <= 13)
		upgradeGfxUsageBits();
	s->placeholder(1, sleByte, 8, 50);
	s->syncBytes(_currentPalette, 768);
	// The palette the darkening starts from; older saves darkened from the
	// palette on the screen.
	s->syncBytes(_savedPalette, sizeof(_savedPalette), 53);
	if (s->isLoading() && s->version() <= 52)
		memcpy(_savedPalette, _currentPalette, sizeof(_savedPalette));
	s->placeholder(256, sleByte, 8, 33);
	// The message buffer's first 256 bytes are what the save format holds.
	s->syncBytes(_charsetBuffer, 256);
	s->sync(_egoPositioned, sleByte);
	s->placeholder(4, sleUint16, 8, 9);
	s->placeholder(5, sleUint16, 10, 26);
	s->placeholder(1, sleByte, 8, 26);
	s->sync(_screenFadedIn, sleByte);
	s->placeholder(2, sleUint32, 8, 9);
	s->sync(_shakeEnabled, sleInt16, 8, 9);
	s->sync(_shakeEnabled, sleByte, 10);
	s->sync(_shakeFrame, sleUint32, 10);
	s->sync(_keepText, sleByte);
	s->sync(_mainScreenTop, sleUint16);
	s->sync(_mainScreenBottom, sleUint16);
	s->sync(_nesCostumeSet, sleUint16, kFirstNESCostumeSetVersion);
	s->placeholder(4, sleInt16, 9, 9);

	if (s->isLoading()) {
		debug(2, "Save version: %d", s->version());
		const bool hasMD5 = s->inVersions(39, CURRENT_VER);
		debug(2, "Saved game MD5: %s", hasMD5 ? md5Text(md5).c_str() : "unknown");
		if (hasMD5 && memcmp(md5, _gameMD5, sizeof(md5))) {
			warning("Game was saved with different gamedata - you may encounter problems");
			debug(1, "You have %s and save is %s.", md5Text(_gameMD5).c_str(), md5Text(md5).c_str());
		}
		if (s->version() <= 60) {
			// Older saves marked a talking actor's line by a message state of its own.
			_haveActorSpeechMsg = _haveMsg != kOldActorSpeechMessage;
			if (_haveMsg == kOldActorSpeechMessage)
				_haveMsg = 0xFF;
		}
	}
	// Counts the tables of this engine cannot hold end the load.
	if (s->isLoading()) {
		if (_numNestedScripts > kMaxLoadedNesting)
			s->fail("more than 15 nested scripts");
		if (vm_cutScene.stackPointer < 0 || vm_cutScene.stackPointer > kMaxLoadedCutsceneLevel)
			s->fail("a cutscene level above 4");
		if (_sentenceNum < 0 || _sentenceNum > kNumSentences)
			s->fail("more than 6 sentences");
		if (_charsetBufPos < 0 || _charsetBufPos >= kCharsetBufferSize)
			s->fail("a message position past the message");
		if (_currentRoom && _roomResource >= _numRooms)
			s->fail("a room past the index");
		for (int i = 0; i < kMaxCutsceneLevels; i++) {
			if (vm_cutScene.script[i] < 0 || vm_cutScene.script[i] >= kNumScriptSlots)
				s->fail("a cutscene's script slot past the table");
		}
		if (_currentScript != 0xFF && _currentScript >= kNumScriptSlots)
			s->fail("a script slot past the table");
		_charsetBuffer[kCharsetBufferSize - 1] = 0;
	}

	for (int i = 0; i < _numActors; i++)
		_actors[i]->saveOrLoad(s);
	_sound->saveOrLoad(s);

	const int savedSlots = s->version() <= 8 ? kScriptSlotsUpToVersion8
	                      : s->version() <= 19 ? kScriptSlotsUpToVersion19 : kNumScriptSlots;
	for (int i = 0; i < savedSlots; i++) {
		ScriptSlot &ss = vm_slot[i];
		s->sync(ss.codeOffset, sleUint32);
		s->sync(ss.delay, sleInt32);
		s->sync(ss.number, sleUint16);
		s->sync(ss.frameDelayCount, sleUint16);
		s->sync(ss.status, sleByte);
		s->sync(ss.where, sleByte);
		s->sync(ss.freezeResistant, sleByte);
		s->sync(ss.recursive, sleByte);
		s->sync(ss.freezeCount, sleByte);
		s->sync(ss.executedThisCycle, sleByte);
		s->sync(ss.cutsceneOverrideCount, sleByte);
		s->sync(ss.cycle, sleByte, 46);
		s->placeholder(1, sleByte, 8, 10);
	}
	if (s->isLoading() && s->version() <= 45) {
		// Older saves knew no cycles: every script ran in the first.
		for (int i = 0; i < kNumScriptSlots; i++)
			vm_slot[i].cycle = 1;
	}
	s->saveLoadArrayOfStructs(_objs, _numLocalObjects, sizeof(ObjectData), kObjectEntries);
	for (int i = 0; i < _numLocalObjects && s->isLoading(); i++) {
		if (_objs[i].parent >= _numLocalObjects)
			s->fail("an object's parent past the table");
	}
	if (s->isLoading() && s->version() <= 12) {
		// Those saves left the entries past the room's objects as they were.
		for (int i = _numObjectsInRoom; i < _numLocalObjects; i++)
			_objs[i].objectNumber = 0;
	}
	for (int i = 0; i < _numVerbs; i++) {
		VerbSlot &vs = _verbs[i];
		s->sync(vs.rect.left, sleInt16);
		s->sync(vs.rect.top, sleInt16);
		s->sync(vs.rect.right, sleInt16);
		s->sync(vs.rect.bottom, sleInt16);
		s->sync(vs.oldRect.left, sleInt16);
		s->sync(vs.oldRect.top, sleInt16);
		s->sync(vs.oldRect.right, sleInt16);
		s->sync(vs.oldRect.bottom, sleInt16);
		s->sync(vs.verbId, sleByte, 8, 11);
		s->sync(vs.verbId, sleInt16, 12);
		byte colors[7] = {vs.color, vs.highlightColor, vs.dimColor, vs.backColor, vs.type, vs.charset, vs.mode};
		s->sync(colors, 7, sleByte);
		vs.color = colors[0];
		vs.highlightColor = colors[1];
		vs.dimColor = colors[2];
		vs.backColor = colors[3];
		vs.type = colors[4];
		vs.charset = colors[5];
		vs.mode = colors[6];
		s->sync(vs.saveId, sleByte);
		s->sync(vs.key, sleByte);
		s->sync(vs.centered, sleByte);
		s->sync(vs.preposition, sleByte);
		s->sync(vs.imageObject, sleUint16);
	}
	s->saveLoadArrayOfStructs(vm_nest, kMaxNestedScripts, sizeof(NestedScript), kNestedScriptEntries);
	s->saveLoadArrayOfStructs(_sentence, kNumSentences, sizeof(SentenceTab), kSentenceEntries);
	for (int i = 0; i < kNumTextSlots; i++) {
		TextSlot &t = _textSlots[i];
		s->sync(t.xpos, sleInt16);
		s->sync(t._default.xpos, sleInt16);
		s->sync(t.ypos, sleInt16);
		s->sync(t._default.ypos, sleInt16);
		s->sync(t.right, sleInt16);
		s->sync(t._default.right, sleInt16);
		s->sync(t.color, sleByte);
		s->sync(t._default.color, sleByte);
		s->sync(t.charset, sleByte);
		s->sync(t._default.charset, sleByte);
		s->sync(t.center, sleByte);
		s->sync(t._default.center, sleByte);
		s->sync(t.overhead, sleByte);
		s->sync(t._default.overhead, sleByte);
		s->sync(t.noTalkAnim, sleByte);
		s->sync(t._default.noTalkAnim, sleByte);
		s->sync(t.wrapping, sleByte, 71);
		s->sync(t._default.wrapping, sleByte, 71);
		if (s->isLoading() && (t.charset >= ARRAYSIZE(_charsetData) || t._default.charset >= ARRAYSIZE(_charsetData)))
			s->fail("a text slot's charset past the table");
	}
	s->saveLoadArrayOfStructs(_colorCycles, kNumColorCycles, sizeof(ColorCycle), kColorCycleEntries);
	s->saveLoadArrayOfStructs(_scaleSlots, kNumScaleSlots, sizeof(ScaleSlot), kScaleSlotEntries);
	saveOrLoadResources(s);

	s->syncBytes(_objectOwnerTable, _numGlobalObjects);
	s->syncBytes(_objectStateTable, _numGlobalObjects);
	if (_objectRoomTable)
		s->syncBytes(_objectRoomTable, _numGlobalObjects);
	if (_shadowPalette) {
		// All of it: from version 7 the scripts build eight tables of shades.
		s->syncBytes(_shadowPalette, _shadowPaletteSize);
		if (_game.version <= 4)
			s->syncBytes(_roomPalette, 256, 21);
	}
	if (_paletteFadeSteps) {
		// A running fade goes on where it was: its targets and its colours
		// on the way.
		makePaletteFadeTables();
		s->syncBytes(_paletteFadeTarget, 768);
		s->sync(_paletteFadeCurrent, 768, sleUint16);
	}
	if (s->isLoading() && s->version() < 60)
		memset(_colorInCycle, 0, sizeof(_colorInCycle));
	s->sync(_classData, _numGlobalObjects, sleUint32);
	s->sync(_roomVars, _numRoomVariables, sleInt32, 38);
	const KeptVariable *kept = 0;
	for (const KeptVariable &k : kKeptVariables) {
		if (k.gameId == _game.id && k.variable < _numVariables)
			kept = &k;
	}
	const int32 keptValue = kept ? _klermVars[kept->variable] : 0;
	s->sync(_klermVars, _numVariables, sleInt16, 8, 14);
	s->sync(_klermVars, _numVariables, sleInt32, 15);
	if (kept && s->isLoading())
		_klermVars[kept->variable] = keptValue;
	s->syncBytes(_bitVars, _numBitVariables / 8);

	// Locked resources: type and index, up to a 0xFF.
	if (s->isSaving()) {
		for (int type = rtFirst; type < rtNumTypes; type++) {
			for (int i = 1; i < _res->num[type]; i++) {
				if (_res->isLocked(type, i)) {
					s->saveByte(type);
					s->saveUint16(i);
				}
			}
		}
		s->saveByte(0xFF);
	} else {
		for (int guard = 0; guard < 0x10000 && !s->failed(); guard++) {
			const byte type = s->loadByte();
			if (type == 0xFF)
				break;
			const uint16 idx = s->loadUint16();
			if (type < rtFirst || type >= rtNumTypes || idx >= _res->num[type]) {
				s->fail("a locked resource past the index");
				break;
			}
			_res->lock(type, idx);
		}
	}
	saveOrLoadCDStatus(s);
	if (_imuse && (_saveSound || !_saveLoadTemporary))
		_imuse->save_or_load(s, this);

	// Version 0 saves no cursor shapes of its own.
	if (_game.version <= 5 && _game.version != 0) {
		KlermEngine_v5 *v5 = static_cast<KlermEngine_v5 *>(this);
		// Sixteen rows of each shape; the row below them, which only a glyph
		// cursor fills, is not in the file.
		for (int i = 0; i < kBuiltinCursors; i++)
			s->sync(v5->_builtinCursorShapes[i], kSavedCursorRows, sleUint16, 44);
		s->syncBytes(&v5->_builtinCursorHotspots[0][0], sizeof(v5->_builtinCursorHotspots), 44);
	}
}

void KlermEngine::saveOrLoadCDStatus(Serializer *s) {
	// Whether a track plays, then the track, start, duration and loops.
	uint32 status[5] = {0, 0, 0, 0, 0};
	if (s->isSaving()) {
		const Audio::AudioCDManager::Status cd = AudioCD.getStatus();
		status[0] = cd.playing;
		status[1] = (uint32)cd.track;
		status[2] = (uint32)cd.start;
		status[3] = (uint32)cd.duration;
		status[4] = (uint32)cd.numLoops;
	}
	s->sync(status, 5, sleUint32, 24);
	// An endless track that played goes on; one that was to end is left.
	if (s->isLoading() && status[0] && (int32)status[4] < 0 && (int32)status[1] >= 0 && (int32)status[1] < 100)
		AudioCD.play((int)status[1], (int)status[4], (int)status[2], (int)status[3]);
}

void KlermEngine_v7::saveOrLoad(Serializer *s) {
	KlermEngine::saveOrLoad(s);
	if (_imuseDigital) {
		if (s->isLoading())
			_imuseDigital->resetState();
		_imuseDigital->saveOrLoad(s);
	}
	for (int i = 0; i < kSubtitleLines; i++) {
		SubtitleEntry &st = _subtitleQueue[i];
		s->syncBytes(st.text, sizeof(st.text), 61);
		s->sync(st.charset, sleByte, 61);
		s->sync(st.color, sleByte, 61);
		s->sync(st.xpos, sleInt16, 61);
		s->sync(st.ypos, sleInt16, 61);
		s->placeholder(1, sleByte, 61, CURRENT_VER);
	}
	s->sync(_subtitleQueuePos, sleInt32, 61);
	if (_subtitleQueuePos < 0 || _subtitleQueuePos > kSubtitleLines)
		s->fail("a subtitle queue longer than its table");
	s->placeholder(1, sleInt32, 68, 68);
	s->sync(_verbLineSpacing, sleInt32, 68);
}

void KlermEngine_v60he::saveOrLoad(Serializer *s) {
	KlermEngine::saveOrLoad(s);
	// Which script slot (or the room, 255) owns each array.
	s->syncBytes(_arraySlot, _numArray);
}

void KlermEngine_v70he::saveOrLoad(Serializer *s) {
	KlermEngine_v60he::saveOrLoad(s);
	s->sync(_heSndPending.sound, sleInt32, 51);
	s->sync(_heSndPending.offset, sleInt32, 51);
	s->sync(_heSndPending.channel, sleInt32, 51);
	s->sync(_heSndPending.flags, sleInt32, 51);
}

void KlermEngine_v71he::saveOrLoad(Serializer *s) {
	KlermEngine_v70he::saveOrLoad(s);
	for (int i = 0; i < Wiz::NUM_POLYGONS; i++) {
		WizPolygon &p = _wiz->_polygons[i];
		for (int v = 0; v < 5; v++) {
			s->sync(p.vert[v].x, sleInt16, 40);
			s->sync(p.vert[v].y, sleInt16, 40);
		}
		s->sync(p.bound.left, sleInt16, 40);
		s->sync(p.bound.top, sleInt16, 40);
		s->sync(p.bound.right, sleInt16, 40);
		s->sync(p.bound.bottom, sleInt16, 40);
		s->sync(p.id, sleInt16, 40);
		s->sync(p.numVerts, sleInt16, 40);
		s->sync(p.flag, sleByte, 40);
		// A loaded polygon is walked by its vertex count.
		if (p.numVerts < 0 || p.numVerts > 5)
			s->fail("a Wiz polygon of more than five vertices");
	}
	// The aux frames are not saved: a loaded game redraws the whole
	// screen, and its actors start without one.
	if (s->isLoading()) {
		_auxBlocksNum = _auxEntriesNum = 0;
		for (int i = 0; i < _numActors; i++)
			_actors[i]->_auxBlock.reset();
	}
}

void KlermEngine_v90he::saveOrLoad(Serializer *s) {
	KlermEngine_v80he::saveOrLoad(s);
	_sprite->saveOrLoadSpriteData(s);
	s->sync(_floodFillParams.box.left, sleInt32, 51);
	s->sync(_floodFillParams.box.top, sleInt32, 51);
	s->sync(_floodFillParams.box.right, sleInt32, 51);
	s->sync(_floodFillParams.box.bottom, sleInt32, 51);
	s->sync(_floodFillParams.x, sleInt32, 51);
	s->sync(_floodFillParams.y, sleInt32, 51);
	s->sync(_floodFillParams.flags, sleInt32, 51);
	s->placeholder(1, sleInt32, 51, 62);
	s->sync(_curSpriteFirst, sleInt32, 51);
	s->sync(_curSpriteLast, sleInt32, 51);
	s->sync(_curSpriteGroup, sleInt32, 51);
	s->placeholder(1, sleInt32, 51, 63);
	s->sync(_heObject, sleInt32, 51);
	s->sync(_heObjectNum, sleInt32, 51);
	s->sync(_hePaletteNum, sleInt32, 51);
	if (!s->isLoading())
		return;
	// The sprite range and the object's index name records of the tables.
	const int sprites = _sprite->numSprites();
	if (_curSpriteFirst < 0 || _curSpriteFirst > sprites || _curSpriteLast < 0 || _curSpriteLast > sprites)
		s->fail("a sprite range outside the sprite table");
	if (_curSpriteGroup < 0 || _curSpriteGroup > _sprite->numGroups())
		s->fail("a sprite group outside the group table");
	if (_heObjectNum < -1 || _heObjectNum >= _numLocalObjects)
		s->fail("an object index outside the room's objects");
	if (_hePaletteNum < 0 || _hePaletteNum > (_game.heversion >= 99 ? _numPalettes : 0))
		s->fail("a palette slot the game does not have");
}

void KlermEngine_v99he::saveOrLoad(Serializer *s) {
	KlermEngine_v90he::saveOrLoad(s);
	s->syncBytes(_hePalettes, (_numPalettes + 1) * kPaletteSlotSize);
}

void KlermEngine_v100he::saveOrLoad(Serializer *s) {
	KlermEngine_v99he::saveOrLoad(s);
	s->sync(_heResType, sleInt32, 51);
	s->sync(_heResId, sleInt32, 51);
}

void KlermEngine::saveOrLoadResources(Serializer *s) {
	if (s->isSaving() && s->inVersions(26, CURRENT_VER)) {
		for (int type = rtFirst; type <= kLastSavedResourceType; type++) {
			if (type == rtBuffer || type == rtTemp || _res->mode[type] == 1)
				continue;
			s->saveUint16(type);
			for (int idx = 0; idx < _res->num[type]; idx++) {
				if (!_res->address[type] || !_res->address[type][idx])
					continue;
				s->saveUint16(idx);
				saveResource(s, type, idx);
			}
			s->saveUint16(kEndOfList);
		}
		s->saveUint16(kEndOfList);
		return;
	}
	if (!s->inVersions(26, CURRENT_VER)) {
		saveOrLoadOldResources(s);
		return;
	}
	for (int guard = 0; guard < rtNumTypes + 1 && !s->failed(); guard++) {
		const uint16 type = s->loadUint16();
		if (type == kEndOfList)
			return;
		if (type < rtFirst || type > kLastSavedResourceType) {
			s->fail("a resource type past the index");
			return;
		}
		for (int count = 0; count < 0x10000 && !s->failed(); count++) {
			const uint16 idx = s->loadUint16();
			if (idx == kEndOfList)
				break;
			if (idx >= _res->num[type]) {
				s->fail("a resource past the index");
				return;
			}
			if (!loadResourceFromSave(s, type, idx))
				return;
		}
	}
}

bool KlermEngine::isSavedWithData(int type, int idx, uint32 version) const {
	// The HE games make their talk sound (from the speech file) and their
	// spool buffers at run time: the game files cannot give them back.
	if (_game.heversion >= 60 && version >= kFirstHERuntimeSoundVersion &&
	    ((type == rtSound && idx == kHETalkSound) || type == rtSpoolBuffer))
		return true;
	return _res->mode[type] == 0;
}

void KlermEngine::saveResource(Serializer *s, int type, int idx) {
	if (!_res->address[type] || !_res->address[type][idx])
		error("saveResource: resource %d of type %d is not loaded", idx, type);
	if (!isSavedWithData(type, idx, s->version()))
		return;
	const uint32 size = getResourceSize(type, idx);
	s->saveUint32(size);
	syncResourceBody(s, type, idx, size);
}

bool KlermEngine::loadResourceFromSave(Serializer *s, int type, int idx) {
	if (isSavedWithData(type, idx, s->version())) {
		const uint32 size = s->loadUint32();
		if (size == 0) {
			s->fail("a resource of a size no game has");
			return false;
		}
		return syncResourceBody(s, type, idx, size);
	}
	// The HE talk sound of older saves is not in the file, nor in the game
	// files under its number.
	if (_res->mode[type] == 2 && !(_game.heversion >= 60 && type == rtSound && idx == kHETalkSound))
		ensureResourceLoaded(type, idx);
	return true;
}

bool KlermEngine::syncResourceBody(Serializer *s, int type, int idx, uint32 size) {
	if (s->isLoading()) {
		// A resource is never larger than the heap the games use.
		if (size > kMaxSavedResourceSize) {
			s->fail("a resource of a size no game has");
			return false;
		}
		_res->createResource(type, idx, size);
	}
	s->syncBytes(getResourceAddress(type, idx), size);
	if (type == rtInventory) {
		s->sync(_inventory[idx], sleUint16);
		if (s->isLoading() && _inventory[idx] >= _numGlobalObjects) {
			s->fail("an inventory object past the object table");
			return false;
		}
	}
	// The new name's object came into the record with the numbered form's
	// last predecessor.
	if (type == rtObjectName && s->inVersions(25, CURRENT_VER)) {
		uint16 obj = idx < _numNewNames ? _newNames[idx] : 0;
		s->sync(obj, sleUint16);
		if (idx < _numNewNames)
			_newNames[idx] = obj;
	}
	return !s->failed();
}

void KlermEngine::saveOrLoadOldResources(Serializer *s) {
	for (int type = rtFirst; type <= kLastSavedResourceType; type++) {
		if (type == rtBuffer || type == rtTemp || _res->mode[type] == 1)
			continue;
		if (type == rtObjectName && _game.version <= 5)
			continue;
		for (int idx = 1; idx < _res->num[type] && !s->failed(); idx++)
			saveLoadResource(s, type, idx);
	}
}

void KlermEngine::saveLoadResource(Serializer *s, int type, int idx) {
	const bool present = _res->address[type] && _res->address[type][idx];
	if (_res->mode[type] == 2) {
		// Such a resource comes back from the game files: only whether it
		// was in memory, and only from version 23.
		if (!s->inVersions(23, CURRENT_VER))
			return;
		uint16 flag = present ? 1 : 0;
		s->sync(flag, sleUint16);
		if (s->isLoading() && flag == 1)
			ensureResourceLoaded(type, idx);
		return;
	}
	if (_res->mode[type] != 0)
		return;
	uint32 size = present ? getResourceSize(type, idx) : 0;
	s->sync(size, sleUint32);
	if (size)
		syncResourceBody(s, type, idx, size);
}

void KlermEngine::upgradeGfxUsageBits() {
	// The old table had one word per strip, with bits 31 and 30 for the two
	// highest usage bits. From the top down, so every old word is read
	// before a converted strip overwrites it.
	for (int strip = kNumUsageStrips - 1; strip >= 0; strip--) {
		const uint32 old = gfxUsageBits[strip];
		gfxUsageBits[3 * strip] = old & 0x3FFFFFFF;
		gfxUsageBits[3 * strip + 1] = 0;
		gfxUsageBits[3 * strip + 2] = 0;
		if (old & 0x80000000)
			setGfxUsageBit(strip, 96);
		if (old & 0x40000000)
			setGfxUsageBit(strip, 95);
	}
}

void KlermEngine::listSavegames(bool *marks, int count) {
	Common::String prefix = makeSavegameName(99, false);
	prefix = Common::String(prefix.c_str(), prefix.size() - 2);
	Common::SaveFileManager *saves = _system->getSavefileManager();
	for (int i = 0; i < count; i++)
		marks[i] = false;
	if (saves)
		saves->listSavefiles(prefix.c_str(), marks, count);
}

bool KlermEngine::getSavegameName(int slot, char *description) {
	description[0] = 0;
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::InSaveFile *in = saves ? saves->openForLoading(makeSavegameName(slot, false).c_str()) : 0;
	if (!in)
		return false;
	uint32 version;
	const SaveHeaderCheck header = readSaveHeader(in, version, description);
	delete in;
	if (header == kHeaderInvalid) {
		strcpy(description, "Invalid savegame");
		return false;
	}
	if (header == kHeaderBadVersion) {
		strcpy(description, "Invalid version");
		return false;
	}
	if (_game.heversion >= 60 && version < kFirstHESaveVersion) {
		strcpy(description, "Unsupported version");
		return false;
	}
	return true;
}

namespace {

// Opens a slot's save and reads past its header; null when it is no save of
// a version that has the part asked for.
Common::InSaveFile *openSaveAfterHeader(OSystem *system, const Common::String &name, uint32 firstVersion,
                                        uint32 *versionRead = 0) {
	Common::SaveFileManager *saves = system->getSavefileManager();
	Common::InSaveFile *in = saves ? saves->openForLoading(name.c_str()) : 0;
	if (!in)
		return 0;
	uint32 version;
	char description[kSaveDescriptionSize];
	if (versionRead)
		*versionRead = 0;
	if (readSaveHeader(in, version, description) != kHeaderOk || version < firstVersion) {
		delete in;
		return 0;
	}
	if (versionRead)
		*versionRead = version;
	return in;
}


} // End of anonymous namespace

Graphics::Surface *KlermEngine::loadThumbnailFromSlot(int slot) {
	Common::InSaveFile *in = openSaveAfterHeader(_system, makeSavegameName(slot, false), kFirstThumbnailVersion);
	if (!in)
		return 0;
	Graphics::Surface *thumb = loadThumbnail(in);
	delete in;
	return thumb;
}

bool KlermEngine::loadInfosFromSlot(int slot, InfoStuff *infos) {
	uint32 version;
	Common::InSaveFile *in = openSaveAfterHeader(_system, makeSavegameName(slot, false), kFirstInfoVersion, &version);
	if (!in)
		return false;
	// Past the picture.
	const uint32 thumbTag = in->readUint32BE();
	const uint32 thumbSize = in->readUint32BE();
	bool ok = false;
	if (!in->ioFailed() && isThumbnailTag(thumbTag, version) && thumbSize >= 8) {
		in->seek(thumbSize - 8, SEEK_CUR);
		ok = loadInfos(in, infos);
	}
	delete in;
	return ok;
}

namespace {

// indy3 keeps its IQ points in a string: the episode's (saved) and the
// series' (loaded).
const int kIndy3EpisodeIQ = 7, kIndy3SeriesIQ = 9;

} // End of anonymous namespace

Common::String KlermEngine::iqPointsFileName() const {
	return Common::ConfigManager::instance().getActiveDomainName() + ".iq";
}

void KlermEngine::saveIQPoints() {
	const byte *points = getResourceAddress(rtString, kIndy3EpisodeIQ);
	if (!points)
		return;
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::OutSaveFile *out = saves ? saves->openForSaving(iqPointsFileName().c_str()) : 0;
	if (!out)
		return;
	out->write(points, getResourceSize(rtString, kIndy3EpisodeIQ));
	out->finalize();
	delete out;
}

void KlermEngine::loadIQPoints() {
	byte *points = getResourceAddress(rtString, kIndy3SeriesIQ);
	if (!points)
		return;
	const uint32 size = getResourceSize(rtString, kIndy3SeriesIQ);
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::InSaveFile *in = saves ? saves->openForLoading(iqPointsFileName().c_str()) : 0;
	if (!in)
		return;
	// Only a whole set of points replaces the ones the game has.
	byte *buffer = (byte *)malloc(size);
	const uint32 got = buffer ? in->read(buffer, size) : 0;
	delete in;
	if (buffer && got == size)
		memcpy(getResourceAddress(rtString, kIndy3SeriesIQ), buffer, size);
	free(buffer);
}

void KlermEngine::fillStringsWithSaveNames(int first, int last) {
	int slot = 1;
	for (int string = first; string <= last; string++, slot++) {
		byte *text = string >= 0 && string < _numArray ? getResourceAddress(rtString, string) : 0;
		if (!text)
			continue;
		const uint32 size = getResourceSize(rtString, string);
		if (size < 2)
			continue;
		char name[kSaveDescriptionSize];
		if (!getSavegameName(slot, name))
			name[0] = 0;
		uint32 i = 0;
		for (; name[i] && i < size - 2; i++) {
			const byte c = (byte)name[i];
			// The games' fonts have letters for these characters only.
			text[i] = (c < 32 || c > 122 || c == '@') ? '_' : c;
		}
		text[i] = 0;
	}
}

bool KlermEngine::isSaveSlotUsed(int slot, int count) {
	if (slot < 0 || slot >= count)
		return false;
	bool *listed = new bool[count];
	listSavegames(listed, count);
	bool used = listed[slot];
	delete[] listed;
	if (!used)
		return false;
	Common::SaveFileManager *saves = _system->getSavefileManager();
	Common::InSaveFile *in = saves ? saves->openForLoading(makeSavegameName(slot, false).c_str()) : 0;
	delete in;
	return in != 0;
}

} // End of namespace Klerm
