#ifndef KLERM_IMUSE_DIGI_DIMUSE_SNDMGR_H
#define KLERM_IMUSE_DIGI_DIMUSE_SNDMGR_H

// The sounds digital iMUSE plays: opened from a sound resource or a bundle
// entry, their format and their tables of regions, jumps and lip-sync blocks,
// and any byte range of a region on demand.

#include "common/types.h"

namespace Audio {
class AudioStream;
}

namespace Klerm {

class BundleDirCache;
class BundleMgr;
class KlermEngine;

class ImuseDigiSndMgr {
public:
	enum { kMaxSounds = 16 };
	// A Creative Voice sound holds at most this many regions and one loop.
	enum { kMaxVocRegions = 70 };

	struct Region {
		int32 offset;
		int32 length;
	};
	struct Jump {
		int32 offset;
		int32 dest;
		byte hookId;
		int16 fadeDelay;
	};
	struct Sync {
		int32 size;
		byte *data;
	};

	struct SoundDesc {
		uint16 freq;
		byte channels;
		byte bits;
		int32 numJumps;
		int32 numRegions;
		int32 numSyncBlocks;
		Region *region;
		Jump *jump;
		Sync *sync;
		bool endOfRegion;
		bool inUse;
		int32 headerSize;
		byte *resData;
		// The bytes of resData that belong to the sound.
		uint32 resSize;
		char name[15];
		int16 soundId;
		BundleMgr *bundle;
		int32 type;
		int32 volGroupId;
		int32 disk;
		Audio::AudioStream *compressedStream;
		bool compressed;
		// Room for the longest name, "_reg" and any region number.
		char openRegionFile[32];
	};

	explicit ImuseDigiSndMgr(KlermEngine *vm);
	~ImuseDigiSndMgr();

	// type 1: a sound resource; 2: an entry of the voice (group 1) or music
	// (group 3) bundle. Null when it cannot be opened.
	SoundDesc *openSound(int32 soundId, const char *soundName, int soundType, int volGroupId, int disk);
	SoundDesc *reopenSound(SoundDesc *soundHandle);
	void releaseSound(SoundDesc *soundHandle);

	int getSampleRate(SoundDesc *soundHandle);
	int getSampleBits(SoundDesc *soundHandle);
	int getChannelCount(SoundDesc *soundHandle);
	int getRegionCount(SoundDesc *soundHandle);
	int getJumpCount(SoundDesc *soundHandle);
	bool hasCompressedRegions(SoundDesc *soundHandle);
	bool reachedRegionEnd(SoundDesc *soundHandle, int region);
	int getRegionOffset(SoundDesc *soundHandle, int region);
	int getJumpHookId(SoundDesc *soundHandle, int number);
	int getJumpFade(SoundDesc *soundHandle, int number);
	int getJumpIdByRegionAndHookId(SoundDesc *soundHandle, int region, int hookId);
	int getRegionIdByJumpId(SoundDesc *soundHandle, int jumpId);
	void getSyncBlock(SoundDesc *soundHandle, int number, int32 &size, byte **data);
	// size bytes of the region from offset in *buf, allocated with new[] and
	// owned by the caller; returns the bytes delivered.
	int32 getDataFromRegion(SoundDesc *soundHandle, int region, byte **buf, int32 offset, int32 size);

	bool openMusicBundle(SoundDesc *sound, int disk);
	bool openVoiceBundle(SoundDesc *sound, int disk);

private:
	SoundDesc *allocSlot();
	void checkForProperHandle(SoundDesc *soundHandle) const;
	// The header of the first size bytes of the sound's data.
	void prepareSound(const byte *ptr, uint32 size, SoundDesc *sound);
	void prepareVoc(const byte *ptr, uint32 size, SoundDesc *sound);
	void countElements(const byte *ptr, uint32 size, int &numRegions, int &numJumps, int &numSyncs);
	// Refuses what points outside the data: regions, jumps without their
	// destination region.
	void checkTables(SoundDesc *sound, uint32 dataSize);
	void freeTables(SoundDesc *sound);
	bool openBundle(SoundDesc *sound, int disk, bool music);

	SoundDesc _sounds[kMaxSounds];
	KlermEngine *_vm;
	byte _lastDisk;
	BundleDirCache *_cacheBundleDir;
};

} // End of namespace Klerm

#endif
