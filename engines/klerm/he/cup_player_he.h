#ifndef KLERM_HE_CUP_PLAYER_HE_H
#define KLERM_HE_CUP_PLAYER_HE_H

// The player of the HE cutscene files: a header with the picture size, the
// frame time, a palette and a bank of sound effects, then frames of blocks
// that draw run-length coded rows (maybe LZSS-packed), change the palette
// and the frame time, queue effects and give control codes.
//
// Every size and offset of the file is checked against the block it lies
// in and the picture it draws into.

#include "common/file.h"
#include "common/types.h"
#include "sound/mixer.h"

class OSystem;

namespace Klerm {

class KlermEngine_vCUPhe;

class CupPlayer {
public:
	enum { kSfxChannels = 8, kSfxQueueSize = 16, kDefaultFrameTime = 66, kDefaultWidth = 640, kDefaultHeight = 480 };

	struct SfxChannel {
		Audio::SoundHandle handle;
		int16 sfxNum; // -1: none
		uint32 flags;
	};
	struct SfxSlot {
		int16 num;
		uint32 flags;
	};

	CupPlayer(KlermEngine_vCUPhe *vm, OSystem *sys, Audio::Mixer *mixer);
	~CupPlayer();

	bool open(const char *filename);
	void play();
	void close();

	// Public for the tests: what the file set.
	int32 _playbackRate;
	int32 _width, _height;
	byte _paletteData[256 * 4];
	bool _paletteChanged;
	byte *_offscreenBuffer;
	int32 _dataSize;
	int32 _sfxCount;
	byte *_sfxBuffer;
	uint32 _sfxBufferSize;
	SfxChannel _sfxChannels[kSfxChannels];
	SfxSlot _sfxQueue[kSfxQueueSize];
	int32 _sfxQueuePos;
	int32 _lastSfxChannel;

private:
	KlermEngine_vCUPhe *_vm;
	Audio::Mixer *_mixer;
	OSystem *_system;
	Common::File _fileStream;
	byte *_inLzssBuffer;
	uint32 _inLzssBufferSize;
	byte *_outLzssBuffer;
	uint32 _outLzssBufferSize;

	// Reads one block of the stream; true at the end of a frame; ok false
	// on a read failure.
	bool parseNextBlockTag(Common::SeekableReadStream &dataStream, bool &ok);
	void parseHeaderTags();
	void handleHEAD(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleSFXB(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleRGBS(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleFRAM(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleSRLE(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleLZSS(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleRATE(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleSNDE(Common::SeekableReadStream &dataStream, uint32 dataSize);
	void handleTOIL(Common::SeekableReadStream &dataStream, uint32 dataSize);
	// The picture's rectangle (inclusive), cut to the picture, to the screen.
	void copyRectToScreen(int left, int top, int right, int bottom);
	void updateSfx();
	void waitForSfxChannel(int channel);
	// Decodes LZSS data of srcSize bytes into dst (dstSize bytes); whether
	// the end mark was reached.
	bool decompressLZSS(const byte *src, uint32 srcSize, byte *dst, uint32 dstSize);
	// Reads data bytes the stream holds into a grown buffer; false when the
	// size is refused.
	bool growBuffer(byte *&buffer, uint32 &capacity, uint32 size);
	void allocatePicture(int w, int h);
};

} // End of namespace Klerm

#endif
