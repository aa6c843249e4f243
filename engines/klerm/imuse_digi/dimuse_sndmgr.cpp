/*
 * Opens digital sounds from game resources or bundle files, reads their maps into regions, jumps
 * and sync blocks, and hands out sample data region by region. Each open sound fills one slot of a
 * fixed array: openSound takes the slot, the getters and getDataFromRegion accept its pointer as a
 * handle, and releaseSound empties it again. The tables pass through checkTables before a handle
 * is returned, so a jump that is kept leads to a region that exists. Resource sounds keep a
 * pointer into a locked resource, while bundle sounds keep their own bundle open and read from it
 * on demand.
 */
#include "engines/klerm/imuse_digi/dimuse_sndmgr.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/text_field.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/imuse_digi/bundle_codecs.h"
#include "engines/klerm/imuse_digi/bundle_mgr.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "sound/audiostream.h"
#include "sound/mp3.h"
#include "sound/voc.h"
#include "sound/vorbis.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace Klerm {

namespace {

// What the header of a bundle sound is read from: its first block.
const int32 kBundleHeaderBytes = 8192;
const int kRmapVersion = 2;

// A null src gives an empty name.
void copyName(char *dst, const char *src, size_t size) {
	Common::copyTerminated(dst, src ? src : "", size);
}

// buf needs five bytes: the four characters of the tag, which big-endian order puts in reading
// order, and the closing zero. The result points into buf.
const char *tagName(uint32 tag, char *buf) {
	WRITE_BE_UINT32(buf, tag);
	buf[4] = 0;
	return buf;
}

// The bundle files by game: music, voice, whether the name takes the disk
// number, and whether a missing music or voice bundle is fatal.
struct BundleFiles {
	int gameId;
	bool demo;
	const char *music;
	const char *voice;
	bool musicFatal;
	bool voiceFatal;
};

// A game without a row for its demo flag is a fatal error in openBundle. The names are printed
// into 20 bytes there, so a longer one needs a larger buffer.
const BundleFiles kBundleFiles[] = {
	{GID_CMI, true, "music.bun", "voice.bun", false, false},
	{GID_CMI, false, "musdisk%d.bun", "voxdisk%d.bun", true, false},
	{GID_DIG, false, "digmusic.bun", "digvoice.bun", true, false},
	{GID_DIG, true, "digmusic.bun", "digvoice.bun", true, false},
};

// An RMAP read from a bundle entry: bounded by the entry.
struct RmapReader {
	BaseKlermFile *file;
	int32 left;
	bool ok = true;

	// Reads one value and takes it off the bytes left. With fewer than four left it gives 0 and
	// clears ok, which nothing sets again, so a caller can read several values and test ok once.
	uint32 u32() {
		if (left < 4) {
			ok = false;
			return 0;
		}
		left -= 4;
		return file->readUint32BE();
	}
};

} // End of anonymous namespace

ImuseDigiSndMgr::ImuseDigiSndMgr(KlermEngine *vm) : _vm(vm), _lastDisk(0) {
	// A zeroed slot is a free slot: inUse is false and the pointers are null.
	memset(_sounds, 0, sizeof(_sounds));
	_cacheBundleDir = new BundleDirCache(vm);
	if (!_cacheBundleDir)
		error("Assertion failed _cacheBundleDir");
	BundleCodecs::buildWidthTable();
}

ImuseDigiSndMgr::~ImuseDigiSndMgr() {
	// The bundles were given the directory cache, so they are closed before it is deleted.
	for (SoundDesc &s : _sounds)
		if (s.inUse)
			releaseSound(&s);
	delete _cacheBundleDir;
}

// The slot comes back zeroed and already in use. openSound can therefore hand it to releaseSound
// after a failure at any step, as whatever was not set yet is null. Running out of slots is fatal.
ImuseDigiSndMgr::SoundDesc *ImuseDigiSndMgr::allocSlot() {
	for (SoundDesc &s : _sounds) {
		if (!s.inUse) {
			memset(&s, 0, sizeof(s));
			s.inUse = true;
			return &s;
		}
	}
	error("ImuseDigiSndMgr::openSound() can't alloc free sound slot");
	return 0;
}

// Compares addresses without following the pointer, so a null or foreign handle ends in the error
// before anything is read through it.
void ImuseDigiSndMgr::checkForProperHandle(SoundDesc *soundHandle) const {
	for (const SoundDesc &s : _sounds)
		if (soundHandle == &s && s.inUse)
			return;
	error("Assertion failed checkForProperHandle(soundHandle)");
}

// Also works on half-filled tables, because numSyncBlocks counts just the blocks whose data is
// set, and sync stays null for a voice file. Pointers and counts are cleared, so a second call
// finds nothing to delete.
void ImuseDigiSndMgr::freeTables(SoundDesc *sound) {
	for (int i = 0; i < sound->numSyncBlocks && sound->sync; i++)
		delete[] sound->sync[i].data;
	delete[] sound->region;
	delete[] sound->jump;
	delete[] sound->sync;
	sound->region = 0;
	sound->jump = 0;
	sound->sync = 0;
	sound->numRegions = sound->numJumps = sound->numSyncBlocks = 0;
}

// Counts the chunks so that prepareSound can size its arrays. The chunks start at byte 16, each
// with a tag, a length and a body, and DATA ends the list. prepareSound walks them by the same
// steps, so a new tag has to be added in both places.
void ImuseDigiSndMgr::countElements(const byte *ptr, uint32 size, int &numRegions, int &numJumps, int &numSyncs) {
	numRegions = numJumps = numSyncs = 0;
	uint32 pos = 16;
	while (pos + 8 <= size) {
		const uint32 tag = READ_BE_UINT32(ptr + pos);
		const uint32 len = READ_BE_UINT32(ptr + pos + 4);
		switch (tag) {
		case MKTAG('R', 'E', 'G', 'N'):
			numRegions++;
			break;
		case MKTAG('J', 'U', 'M', 'P'):
			numJumps++;
			break;
		case MKTAG('S', 'Y', 'N', 'C'):
			numSyncs++;
			break;
		case MKTAG('F', 'R', 'M', 'T'):
		case MKTAG('T', 'E', 'X', 'T'):
		case MKTAG('S', 'T', 'O', 'P'):
			break;
		case MKTAG('D', 'A', 'T', 'A'):
			return;
		default: {
			char buf[5];
			error("ImuseDigiSndMgr::countElements() Unknown sfx header '%s'", tagName(tag, buf));
		}
		}
		// The chunk is already counted here, so one that is cut short costs a spare array entry.
		// The test subtracts from size because pos + 8 + len could overflow with a huge len.
		if (len > size - pos - 8)
			return;
		pos += 8 + len;
	}
}

// Turns a voice file into the tables an iMUS sound has: a region for each sound block and at most
// one loop, kept as jump 0. headerSize stays 0, so the offsets count from the start of the file.
void ImuseDigiSndMgr::prepareVoc(const byte *ptr, uint32 size, SoundDesc *sound) {
	sound->bits = 8;
	sound->channels = 1;
	sound->region = new Region[kMaxVocRegions];
	sound->jump = new Jump[1];
	sound->numRegions = sound->numJumps = sound->numSyncBlocks = 0;
	memset(sound->jump, 0, sizeof(Jump));
	// The offset of the first block lies at bytes 20 and 21. A shorter file leaves the sound
	// without regions.
	if (size < 22)
		return;
	uint32 pos = READ_LE_UINT16(ptr + 20);
	bool loopStarted = false;
	while (pos + 4 <= size) {
		// The low byte is the block type and the upper three bytes are the length of what follows.
		// Type 0 ends the file.
		const uint32 word = READ_LE_UINT32(ptr + pos);
		const byte code = word & 0xFF;
		const uint32 len = word >> 8;
		if (code == 0)
			break;
		if (len > size - pos - 4) {
			warning("ImuseDigiSndMgr: sound %d: a voice block runs past the sound's end", sound->soundId);
			break;
		}
		switch (code) {
		case 1:
			// A rate byte and one more byte come before the samples. A block at 26 with len 1002
			// gives a region at 32 of 1000 bytes, and the next block starts at 1032.
			if (len < 2)
				break;
			if (sound->numRegions >= kMaxVocRegions) {
				warning("ImuseDigiSndMgr: sound %d: more than %d voice regions, the rest ignored", sound->soundId,
				        (int)kMaxVocRegions);
				return;
			}
			// The sound has one rate, so the last sound block decides it.
			sound->freq = (uint16)Audio::getSampleRateFromVOCRate(ptr[pos + 4]);
			sound->region[sound->numRegions].offset = (int32)(pos + 6);
			sound->region[sound->numRegions].length = (int32)(len - 2);
			sound->numRegions++;
			break;
		case 6:
			if (loopStarted) {
				warning("ImuseDigiSndMgr: sound %d: a second loop ignored", sound->soundId);
				break;
			}
			loopStarted = true;
			// The jump leads to the samples of the next block. A loop block at 26 takes 4 + 2
			// bytes, so a sound block after it starts at 32 and its samples at 38, which is 26 +
			// 12. If no region starts there, checkTables drops the jump.
			sound->jump[0].dest = (int32)(pos + 4 + 8);
			sound->jump[0].hookId = 0;
			sound->jump[0].fadeDelay = 0;
			break;
		case 7:
			if (sound->numJumps >= 1 || !loopStarted) {
				warning("ImuseDigiSndMgr: sound %d: a loop end without its own loop ignored", sound->soundId);
				break;
			}
			if (sound->numRegions >= kMaxVocRegions) {
				warning("ImuseDigiSndMgr: sound %d: more than %d voice regions, the rest ignored", sound->soundId,
				        (int)kMaxVocRegions);
				return;
			}
			// A loop end has no samples, but getJumpIdByRegionAndHookId finds a jump by the offset
			// of a region. An empty region is therefore placed at the jump's own offset.
			sound->jump[0].offset = (int32)pos;
			sound->numJumps++;
			sound->region[sound->numRegions].offset = (int32)pos;
			sound->region[sound->numRegions].length = 0;
			sound->numRegions++;
			break;
		default:
			error("Invalid code in VOC file : %d", code);
		}
		pos += 4 + len;
	}
}

// Fills the tables from a voice file or an iMUS sound, told apart by the first four bytes; any
// other start is fatal. For an iMUS sound ptr need not reach past the header of the DATA chunk, so
// the first block of a bundle entry can be enough.
void ImuseDigiSndMgr::prepareSound(const byte *ptr, uint32 size, SoundDesc *sound) {
	if (size >= 4 && READ_BE_UINT32(ptr) == MKTAG('C', 'r', 'e', 'a')) {
		prepareVoc(ptr, size, sound);
		return;
	}
	if (size < 16 || READ_BE_UINT32(ptr) != MKTAG('i', 'M', 'U', 'S'))
		error("ImuseDigiSndMgr::prepareSound(): Unknown sound format");

	int numRegions, numJumps, numSyncs;
	countElements(ptr, size, numRegions, numJumps, numSyncs);
	sound->region = new Region[MAX(numRegions, 1)];
	sound->jump = new Jump[MAX(numJumps, 1)];
	sound->sync = new Sync[MAX(numSyncs, 1)];
	sound->numRegions = sound->numJumps = sound->numSyncBlocks = 0;

	uint32 pos = 16;
	bool ended = false;
	while (pos + 8 <= size) {
		const uint32 tag = READ_BE_UINT32(ptr + pos);
		const uint32 len = READ_BE_UINT32(ptr + pos + 4);
		const byte *body = ptr + pos + 8;
		if (tag == MKTAG('D', 'A', 'T', 'A')) {
			// Region offsets count from the start of the sound, header included. getDataFromRegion
			// takes this size off to get a position among the samples.
			sound->headerSize = (int32)(pos + 8);
			ended = true;
			break;
		}
		if (len > size - pos - 8) {
			warning("ImuseDigiSndMgr::prepareSound(%d/%s): the map runs past the sound's data", sound->soundId,
			        sound->name);
			break;
		}
		switch (tag) {
		case MKTAG('F', 'R', 'M', 'T'):
			if (len >= 20) {
				sound->bits = (byte)READ_BE_UINT32(body + 8);
				sound->freq = (uint16)READ_BE_UINT32(body + 12);
				sound->channels = (byte)READ_BE_UINT32(body + 16);
			}
			break;
		case MKTAG('R', 'E', 'G', 'N'):
			// numRegions is what countElements found and the size of the array, so the test keeps
			// the write inside it. A chunk too short for its fields is passed over.
			if (len >= 8 && sound->numRegions < numRegions) {
				Region &r = sound->region[sound->numRegions++];
				r.offset = (int32)READ_BE_UINT32(body);
				r.length = (int32)READ_BE_UINT32(body + 4);
			}
			break;
		case MKTAG('J', 'U', 'M', 'P'):
			if (len >= 16 && sound->numJumps < numJumps) {
				Jump &j = sound->jump[sound->numJumps++];
				j.offset = (int32)READ_BE_UINT32(body);
				j.dest = (int32)READ_BE_UINT32(body + 4);
				j.hookId = (byte)READ_BE_UINT32(body + 8);
				j.fadeDelay = (int16)READ_BE_UINT32(body + 12);
			}
			break;
		case MKTAG('S', 'Y', 'N', 'C'):
			if (sound->numSyncBlocks < numSyncs) {
				Sync &s = sound->sync[sound->numSyncBlocks++];
				s.size = (int32)len;
				// The bytes are copied because openSound frees a bundle sound's buffer right after
				// this method returns.
				s.data = new byte[MAX<uint32>(len, 1)];
				memcpy(s.data, body, len);
			}
			break;
		case MKTAG('T', 'E', 'X', 'T'):
		case MKTAG('S', 'T', 'O', 'P'):
			break;
		default: {
			char buf[5];
			error("ImuseDigiSndMgr::prepareSound(%d/%s) Unknown sfx header '%s'", sound->soundId, sound->name,
			      tagName(tag, buf));
		}
		}
		pos += 8 + len;
	}
	if (!ended) {
		warning("ImuseDigiSndMgr::prepareSound(%d/%s): no sample data", sound->soundId, sound->name);
		// Without a DATA chunk the header is taken to fill the whole buffer, so checkTables drops
		// the regions that begin inside it.
		sound->headerSize = (int32)size;
	}
}

// Drops bad entries by moving the good ones down over them: the order stays, but the numbers of
// later entries can change. A dataSize of 0 means the end is not known and skips the tests against
// it. Regions go first, because jumps are tested against the regions that were kept.
void ImuseDigiSndMgr::checkTables(SoundDesc *sound, uint32 dataSize) {
	// Regions begin after the header; a resource bounds their ends too. A
	// bundle entry's end is found while it is read.
	int kept = 0;
	for (int i = 0; i < sound->numRegions; i++) {
		Region r = sound->region[i];
		if (r.offset < sound->headerSize || r.length < 0 || (dataSize && (uint32)r.offset > dataSize)) {
			warning("ImuseDigiSndMgr: sound %d: region %d (%d, %d) lies outside its data, dropped", sound->soundId, i,
			        r.offset, r.length);
			continue;
		}
		// With 1000 bytes of data, a region of 300 bytes at 900 is cut to 100.
		if (dataSize && (uint32)r.length > dataSize - (uint32)r.offset)
			r.length = (int32)(dataSize - (uint32)r.offset);
		sound->region[kept++] = r;
	}
	sound->numRegions = kept;
	kept = 0;
	for (int i = 0; i < sound->numJumps; i++) {
		const Jump &j = sound->jump[i];
		bool destFound = false;
		for (int r = 0; r < sound->numRegions; r++)
			destFound = destFound || sound->region[r].offset == j.dest;
		if (!destFound) {
			warning("ImuseDigiSndMgr: sound %d: jump %d leads to no region, dropped", sound->soundId, i);
			continue;
		}
		sound->jump[kept++] = j;
	}
	sound->numJumps = kept;
}

// Opens a sound and returns its slot, or 0 if the sound cannot be had or its map is cut short.
// soundType 1 is a resource and must come without a name; 2 is a bundle sound, with volGroupId 1
// for voice and 3 for music. A disk of -1 means the current one. The caller gives the slot back
// through releaseSound.
ImuseDigiSndMgr::SoundDesc *ImuseDigiSndMgr::openSound(int32 soundId, const char *soundName, int soundType,
                                                       int volGroupId, int disk) {
	if (!(soundId >= 0))
		error("Assertion failed soundId >= 0");
	if (!soundType)
		error("Assertion failed soundType");
	SoundDesc *sound = allocSlot();
	if (!soundName)
		soundName = "";

	if (soundType == 1) {
		if (soundName[0] != 0)
			error("Assertion failed soundName[0] == 0");
		if (soundId >= _vm->_res->num[rtSound]) {
			warning("ImuseDigiSndMgr::openSound(): no sound %d", soundId);
			releaseSound(sound);
			return 0;
		}
		_vm->ensureResourceLoaded(rtSound, soundId);
		byte *ptr = _vm->getResourceAddress(rtSound, soundId);
		if (!ptr) {
			releaseSound(sound);
			return 0;
		}
		// resData points straight into the resource, so the resource stays locked until the last
		// slot that uses it is released.
		_vm->_res->lock(rtSound, soundId);
		sound->resData = ptr;
		sound->resSize = _vm->getResourceSize(rtSound, soundId);
		copyName(sound->name, soundName, sizeof(sound->name));
		sound->soundId = (int16)soundId;
		sound->type = soundType;
		sound->volGroupId = volGroupId;
		sound->disk = _lastDisk;
		prepareSound(ptr, sound->resSize, sound);
		checkTables(sound, sound->resSize);
		return sound;
	}
	if (soundType != 2)
		error("ImuseDigiSndMgr::openSound() Unknown soundType %d (trying to load sound %d)", soundType, soundId);

	bool opened;
	if (volGroupId == 1)
		opened = openVoiceBundle(sound, disk);
	else if (volGroupId == 3)
		opened = openMusicBundle(sound, disk);
	else
		error("ImuseDigiSndMgr::openSound() Don't know how load sound: %d", soundId);
	if (!opened) {
		releaseSound(sound);
		return 0;
	}
	copyName(sound->name, soundName, sizeof(sound->name));
	sound->soundId = (int16)soundId;
	sound->type = soundType;
	sound->volGroupId = volGroupId;
	sound->disk = _lastDisk;

	// A compressed bundle keeps the map in an entry of its own, "name.map", and the samples in one
	// entry per region. headerSize stays 0 here.
	if (sound->compressed) {
		char fileName[24];
		snprintf(fileName, sizeof(fileName), "%s.map", soundName);
		int32 offset = 0, size = 0;
		BaseKlermFile *file = sound->bundle->findEntry(fileName, offset, size);
		if (!file) {
			releaseSound(sound);
			return 0;
		}
		RmapReader r{file, size};
		file->seek(offset, SEEK_SET);
		if (r.u32() != MKTAG('R', 'M', 'A', 'P'))
			error("Assertion failed tag == MKID_BE('RMAP')");
		const uint32 version = r.u32();
		if (version != kRmapVersion)
			error("ImuseDigiSndMgr::prepareSoundFromRMAP: Wrong version number, expected 2, but it's: %d.", version);
		sound->bits = (byte)r.u32();
		sound->freq = (uint16)r.u32();
		sound->channels = (byte)r.u32();
		const uint32 numRegions = r.u32(), numJumps = r.u32(), numSyncs = r.u32();
		// Each table entry takes at least 8 bytes of the entry.
		const uint32 room = (uint32)MAX<int32>(r.left, 0) / 8 + 1;
		// The counts are tested before memory is asked for. With 80 bytes left room is 11, enough
		// for the ten regions that could fit. A sync block may be no more than its 4-byte length,
		// so twice as many are let through.
		if (!r.ok || numRegions > room || numJumps > room || numSyncs > room * 2) {
			warning("ImuseDigiSndMgr::openSound(%s): its map is cut short", fileName);
			releaseSound(sound);
			return 0;
		}
		sound->region = new Region[MAX<uint32>(numRegions, 1)];
		sound->jump = new Jump[MAX<uint32>(numJumps, 1)];
		sound->sync = new Sync[MAX<uint32>(numSyncs, 1)];
		// Past the end of the entry the reader gives zeros; the test of ok after the loops then
		// throws the whole sound away.
		for (uint32 i = 0; i < numRegions; i++) {
			sound->region[i].offset = (int32)r.u32();
			sound->region[i].length = (int32)r.u32();
		}
		sound->numRegions = (int32)numRegions;
		for (uint32 i = 0; i < numJumps; i++) {
			Jump &j = sound->jump[i];
			j.offset = (int32)r.u32();
			j.dest = (int32)r.u32();
			j.hookId = (byte)r.u32();
			j.fadeDelay = (int16)r.u32();
		}
		sound->numJumps = (int32)numJumps;
		for (uint32 i = 0; i < numSyncs && r.ok; i++) {
			Sync &s = sound->sync[i];
			const uint32 n = r.u32();
			if (!r.ok || n > (uint32)r.left) {
				r.ok = false;
				break;
			}
			s.size = (int32)n;
			s.data = new byte[MAX<uint32>(n, 1)];
			file->read(s.data, n);
			r.left -= (int32)n;
			// Raised block by block: freeTables deletes as many data pointers as this says, and
			// the later ones are not set yet.
			sound->numSyncBlocks = (int32)i + 1;
		}
		if (!r.ok) {
			warning("ImuseDigiSndMgr::openSound(%s): its map is cut short", fileName);
			releaseSound(sound);
			return 0;
		}
		checkTables(sound, 0);
		return sound;
	}

	byte *ptr = 0;
	int32 size;
	// Without a name, soundId is the entry's index. The first block is read for the map alone. The
	// samples come later through decompressSampleByCurIndex, which is given neither name nor
	// index, so this bundle object must stay with the sound.
	if (soundName[0] == 0)
		size = sound->bundle->decompressSampleByIndex(soundId, 0, kBundleHeaderBytes, &ptr, 0, false);
	else
		size = sound->bundle->decompressSampleByName(soundName, 0, kBundleHeaderBytes, &ptr, false);
	if (size <= 0 || !ptr) {
		free(ptr);
		releaseSound(sound);
		return 0;
	}
	prepareSound(ptr, (uint32)size, sound);
	free(ptr);
	checkTables(sound, 0);
	return sound;
}

// Opens the same sound a second time in another slot and leaves the first one open, so each handle
// needs its own releaseSound. Like openSound it can return 0.
ImuseDigiSndMgr::SoundDesc *ImuseDigiSndMgr::reopenSound(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	char name[15];
	copyName(name, soundHandle->name, sizeof(name));
	return openSound(soundHandle->soundId, name, soundHandle->type, soundHandle->volGroupId, soundHandle->disk);
}

// Gives back what the slot holds, whether the sound was opened fully or openSound stopped halfway.
// The handle is no longer valid afterwards.
void ImuseDigiSndMgr::releaseSound(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	if (soundHandle->resData) {
		// After reopenSound two slots can point into one resource, and unlocking it for the first
		// would leave the other's resData unprotected. Slots without resData do not count, since a
		// bundle sound may have the same id.
		bool shared = false;
		for (const SoundDesc &s : _sounds)
			if (&s != soundHandle && s.inUse && s.resData && s.soundId == soundHandle->soundId)
				shared = true;
		if (!shared)
			_vm->_res->unlock(rtSound, soundHandle->soundId);
	}
	// The decoder reads from the file that the bundle gave out, so it goes before the bundle.
	delete soundHandle->compressedStream;
	if (soundHandle->bundle) {
		soundHandle->bundle->close();
		delete soundHandle->bundle;
	}
	freeTables(soundHandle);
	memset(soundHandle, 0, sizeof(SoundDesc));
}

// Opens the running game's music or voice bundle and reports success to the scripts in a variable.
// The bundle is put in the slot before it is opened, so releaseSound deletes it after a failure as
// well.
bool ImuseDigiSndMgr::openBundle(SoundDesc *sound, int disk, bool music) {
	sound->bundle = new BundleMgr(_cacheBundleDir);
	if (!sound->bundle)
		error("Assertion failed sound->bundle");
	const BundleFiles *files = 0;
	const bool demo = (_vm->_game.features & GF_DEMO) != 0;
	for (const BundleFiles &row : kBundleFiles)
		if (row.gameId == _vm->_game.id && row.demo == demo)
			files = &row;
	if (!files) {
		if (music)
			error("ImuseDigiSndMgr::openMusicBundle() Don't know which bundle file to load");
		error("ImuseDigiSndMgr::openVoiceBundle() Don't know which bundle file to load");
	}
	char name[20];
	const char *pattern = music ? files->music : files->voice;
	// Disk 2 turns "musdisk%d.bun" into "musdisk2.bun". Names without a % are the same for every
	// disk, and the disk argument is then not used.
	if (strchr(pattern, '%')) {
		if (disk == -1)
			disk = _vm->VAR(_vm->VAR_CURRENTDISK);
		snprintf(name, sizeof(name), pattern, disk);
	} else {
		snprintf(name, sizeof(name), "%s", pattern);
	}
	bool compressed = false;
	const bool result = sound->bundle->open(name, compressed, music ? files->musicFatal : files->voiceFatal);
	sound->compressed = result && compressed;
	if (strchr(pattern, '%'))
		_lastDisk = (byte)_vm->VAR(_vm->VAR_CURRENTDISK);
	if (music)
		_vm->VAR(_vm->VAR_MUSIC_BUNDLE_LOADED) = result ? 1 : 0;
	else
		_vm->VAR(_vm->VAR_VOICE_BUNDLE_LOADED) = result ? 1 : 0;
	return result;
}

bool ImuseDigiSndMgr::openMusicBundle(SoundDesc *sound, int disk) {
	return openBundle(sound, disk, true);
}

bool ImuseDigiSndMgr::openVoiceBundle(SoundDesc *sound, int disk) {
	return openBundle(sound, disk, false);
}

int ImuseDigiSndMgr::getSampleRate(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	return soundHandle->freq;
}

int ImuseDigiSndMgr::getSampleBits(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	return soundHandle->bits;
}

int ImuseDigiSndMgr::getChannelCount(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	return soundHandle->channels;
}

int ImuseDigiSndMgr::getRegionCount(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	return soundHandle->numRegions;
}

int ImuseDigiSndMgr::getJumpCount(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	return soundHandle->numJumps;
}

bool ImuseDigiSndMgr::hasCompressedRegions(SoundDesc *soundHandle) {
	checkForProperHandle(soundHandle);
	return soundHandle->compressed;
}

// Tells how the last getDataFromRegion call on this sound ended, so it has to be asked right after
// that call. There is one flag per sound: region is tested for its range but selects nothing.
bool ImuseDigiSndMgr::reachedRegionEnd(SoundDesc *soundHandle, int region) {
	checkForProperHandle(soundHandle);
	if (!(region >= 0 && region < soundHandle->numRegions))
		error("Assertion failed region >= 0 && region < soundHandle->numRegions");
	return soundHandle->endOfRegion;
}

// The offset counts from the start of the sound, unlike the offset getDataFromRegion takes, which
// counts from the start of the region.
int ImuseDigiSndMgr::getRegionOffset(SoundDesc *soundHandle, int region) {
	checkForProperHandle(soundHandle);
	if (!(region >= 0 && region < soundHandle->numRegions))
		error("Assertion failed region >= 0 && region < soundHandle->numRegions");
	return soundHandle->region[region].offset;
}

int ImuseDigiSndMgr::getJumpHookId(SoundDesc *soundHandle, int number) {
	checkForProperHandle(soundHandle);
	if (!(number >= 0 && number < soundHandle->numJumps))
		error("Assertion failed number >= 0 && number < soundHandle->numJumps");
	return soundHandle->jump[number].hookId;
}

int ImuseDigiSndMgr::getJumpFade(SoundDesc *soundHandle, int number) {
	checkForProperHandle(soundHandle);
	if (!(number >= 0 && number < soundHandle->numJumps))
		error("Assertion failed number >= 0 && number < soundHandle->numJumps");
	return soundHandle->jump[number].fadeDelay;
}

// A jump belongs to the region that starts at the jump's own offset. The first one with this hook
// is returned, or -1 if the region has none.
int ImuseDigiSndMgr::getJumpIdByRegionAndHookId(SoundDesc *soundHandle, int region, int hookId) {
	checkForProperHandle(soundHandle);
	if (!(region >= 0 && region < soundHandle->numRegions))
		error("Assertion failed region >= 0 && region < soundHandle->numRegions");
	const int32 offset = soundHandle->region[region].offset;
	for (int i = 0; i < soundHandle->numJumps; i++)
		if (soundHandle->jump[i].offset == offset && soundHandle->jump[i].hookId == hookId)
			return i;
	return -1;
}

// Finds where a jump lands: the first region that starts at its dest. checkTables dropped the
// jumps that have no such region.
int ImuseDigiSndMgr::getRegionIdByJumpId(SoundDesc *soundHandle, int jumpId) {
	checkForProperHandle(soundHandle);
	if (!(jumpId >= 0 && jumpId < soundHandle->numJumps))
		error("Assertion failed jumpId >= 0 && jumpId < soundHandle->numJumps");
	const int32 dest = soundHandle->jump[jumpId].dest;
	for (int i = 0; i < soundHandle->numRegions; i++)
		if (soundHandle->region[i].offset == dest)
			return i;
	return -1;
}

// The data still belongs to the sound and goes away with releaseSound. A number past the last
// block is no error: it gives size 0 and null data.
void ImuseDigiSndMgr::getSyncBlock(SoundDesc *soundHandle, int number, int32 &size, byte **data) {
	checkForProperHandle(soundHandle);
	if (!(number >= 0))
		error("Assertion failed number >= 0");
	if (number < soundHandle->numSyncBlocks) {
		size = soundHandle->sync[number].size;
		*data = soundHandle->sync[number].data;
	} else {
		size = 0;
		*data = 0;
	}
}

// Reads up to size bytes, starting at offset within the region, and returns how many it got. buf
// receives an array from new[] that passes to the caller, even when the count is 0; it is null if
// the sound has no source to read from. The call also sets the flag that reachedRegionEnd returns.
int32 ImuseDigiSndMgr::getDataFromRegion(SoundDesc *soundHandle, int region, byte **buf, int32 offset, int32 size) {
	checkForProperHandle(soundHandle);
	if (!(buf && offset >= 0 && size >= 0))
		error("Assertion failed buf && offset >= 0 && size >= 0");
	if (!(region >= 0 && region < soundHandle->numRegions))
		error("Assertion failed region >= 0 && region < soundHandle->numRegions");
	debug(5, "getDataFromRegion() region:%d, offset:%d, size:%d, numRegions:%d", region, offset, size,
	      soundHandle->numRegions);
	*buf = 0;
	const int32 regionOffset = soundHandle->region[region].offset;
	const int32 regionLength = soundHandle->region[region].length;
	const int32 start = regionOffset - soundHandle->headerSize;
	// A request that runs past the region's end is cut there. (Counting the
	// header's size in too would end every region that much early and
	// hand out more than was asked.)
	if ((int64)offset + size > regionLength) {
		// In a region of 1000 bytes, 200 asked for at 900 become 100 and the flag is set. 100 at
		// 900 fit exactly and leave it clear, so the end shows on the next request, which gets 0
		// bytes.
		size = MAX<int32>(regionLength - offset, 0);
		soundHandle->endOfRegion = true;
	} else {
		soundHandle->endOfRegion = false;
	}
	const bool headerOutside = _vm->_game.id == GID_CMI && !(_vm->_game.features & GF_DEMO);

	if (soundHandle->bundle && !soundHandle->compressed) {
		byte *data = 0;
		const int32 got =
		    size ? soundHandle->bundle->decompressSampleByCurIndex(start + offset, size, &data, soundHandle->headerSize,
		                                                           headerOutside)
		         : 0;
		// An entry that ends before its region does ends the region there.
		if (got < size)
			soundHandle->endOfRegion = true;
		*buf = new byte[MAX<int32>(got, 1)];
		// The bundle's buffer goes back through free while the caller's array comes from new[], so
		// the bytes are copied and the caller can treat all sources alike.
		if (got > 0)
			memcpy(*buf, data, got);
		free(data);
		return MAX<int32>(got, 0);
	}
	if (soundHandle->resData) {
		*buf = new byte[MAX<int32>(size, 1)];
		// resData begins with the header, so the full regionOffset is used here and not start.
		// checkTables has cut the region to the size of the resource, which bounds the copy.
		memcpy(*buf, soundHandle->resData + regionOffset + offset, size);
		return size;
	}
	if (soundHandle->bundle && soundHandle->compressed) {
		*buf = new byte[MAX<int32>(size, 1)];
		char fileName[sizeof(soundHandle->openRegionFile)];
		// Region 7 of a sound called "name" is looked for as "name_reg007.mp3", then as
		// "name_reg007.ogg"; having neither is fatal. fileName is as large as openRegionFile, so a
		// long name is cut alike in both and still compares equal.
		snprintf(fileName, sizeof(fileName), "%s_reg%03d", soundHandle->name, region);
		if (strcasecmp(fileName, soundHandle->openRegionFile) != 0) {
			char entry[sizeof(fileName) + 8];
			int32 entryOffset = 0, entrySize = 0;
			bool ogg = false;
			snprintf(entry, sizeof(entry), "%s.mp3", fileName);
			BaseKlermFile *file = soundHandle->bundle->findEntry(entry, entryOffset, entrySize);
			if (!file) {
				snprintf(entry, sizeof(entry), "%s.ogg", fileName);
				file = soundHandle->bundle->findEntry(entry, entryOffset, entrySize);
				ogg = true;
			}
			if (!file || !entrySize)
				error("Assertion failed len");
			// A decoder still open is read on to its end, even into the
			// next region's request.
			if (!soundHandle->compressedStream) {
				file->seek(entryOffset, SEEK_SET);
				soundHandle->compressedStream =
				    ogg ? Audio::makeVorbisStream(file, entrySize) : Audio::makeMP3Stream(file, entrySize);
				if (!soundHandle->compressedStream)
					error("Assertion failed soundHandle->compressedStream");
			}
			copyName(soundHandle->openRegionFile, fileName, sizeof(soundHandle->openRegionFile));
		}
		// The decoder goes on from where it stopped. offset counts for the cut at the region's end
		// but does not move the decoder, so a compressed region has to be read in order. Half of
		// size is the number of 16-bit samples.
		const int32 samples = soundHandle->compressedStream->readSamples((int16 *)*buf, size / 2);
		// The decoder writes native samples; the track reads them as
		// little-endian.
		for (int32 i = 0; i < samples; i++) {
			const int16 v = ((int16 *)*buf)[i];
			WRITE_LE_UINT16(*buf + 2 * i, (uint16)v);
		}
		if (soundHandle->compressedStream->endOfData()) {
			// The name is cleared together with the decoder. If it stayed, the next request for
			// this region would match it, skip the opening and read through a null pointer.
			delete soundHandle->compressedStream;
			soundHandle->compressedStream = 0;
			soundHandle->openRegionFile[0] = 0;
		}
		return samples * 2;
	}
	return 0;
}

} // End of namespace Klerm
