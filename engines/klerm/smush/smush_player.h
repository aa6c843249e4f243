#ifndef KLERM_SMUSH_SMUSH_PLAYER_H
#define KLERM_SMUSH_SMUSH_PLAYER_H

// The movies of the version 7 and 8 games: a file of one header chunk and
// one chunk per frame, each frame's pictures, palettes and texts handled in
// file order, played on the game thread until it ends or is interrupted,
// paced against the clock.
//
//   _smushPlayer->play("intro.san", 12);   // returns when the movie is over

#include "common/str.h"
#include "common/types.h"
#include "sound/mixer.h"

namespace Audio {
class AppendableAudioStream;
}

namespace Klerm {

class Chunk;
class Codec37Decoder;
class Codec47Decoder;
class FileChunk;
class KlermEngine_v7;
class SmushFont;
class SmushMixer;
class StringResource;

class SmushPlayer {
public:
	explicit SmushPlayer(KlermEngine_v7 *vm);
	~SmushPlayer();

	// offset: a frame's position in the file (0: from the start), at which
	// frame startFrame begins.
	void play(const char *filename, int32 speed, int32 offset = 0, int32 startFrame = 0);
	void pause();
	void unpause();
	void release();

	// The action sequences' hold on the playback.
	void setActionSequenceMode(bool on) { _insanity = on; }
	void seekMovie(const char *file, int32 pos, int32 frame);
	void requestMouseWarp(int32 x, int32 y, int32 buttons);
	void setPalette(const byte *palette);
	void setPaletteEntry(int n, byte r, byte g, byte b);
	const char *lookupString(int id);
	SmushFont *getFont(int font);
	// The movie fonts of the game.
	int movieFontCount() const;

	// The action sequences' SKIP chunks: the frame's next picture object is
	// ignored.
	void setSkipNext(bool on) { _skipNext = on; }
	bool skipNext() const { return _skipNext; }
	void checkChunk(Chunk &b, uint32 type, uint32 minSize);

	// One packet of the packed stereo stream, its length word first, as
	// 1024 stereo frames of big-endian 16-bit samples (4096 bytes).
	static void decodePackedStereo(const byte *packet, byte *out);

	int32 frame() const { return _frame; }
	// The size of the frame being drawn.
	int32 width() const { return _width; }
	int32 height() const { return _height; }
	int32 frameCount() const { return _frameCount; }

private:
	enum { kBigFrameWidth = 384, kBigFrameHeight = 242 };

	void startPlayback(int32 speed);
	void stepFrame();
	void parseNextChunk();
	void handleAnimHeader(Chunk &b);
	void handleFrame(Chunk &b);
	void handleFrameObject(Chunk &b);
	void handleZlibFrameObject(Chunk &b);
	void drawFrameObject(int codec, const byte *data, uint32 dataSize, int left, int top, int width, int height);
	void handleNewPalette(Chunk &b);
	void handleDeltaPalette(Chunk &b);
	void handleStore(Chunk &b);
	void handleFetch(Chunk &b);
	void handleIACT(Chunk &b);
	void handleSoundFrame(Chunk &b);
	void handleTextResource(Chunk &b);
	void loadMovieTexts(const char *filename);
	bool loadTextResourceFor(const char *filename);
	void handleSoundBuffer(int32 track, int32 index, int32 maxFrames, int32 flags, int32 vol, int32 pan, Chunk &b,
	                       int32 size);
	// The packed stereo stream of one game, in pieces of any length.
	void handlePackedStereo(Chunk &b, int32 size);
	void queuePackedStereo();
	void openCompressedAudio(const char *filename);
	// Ends the movie's sound: its tracks, its packed and compressed streams.
	void stopSound();
	void readPalette(Chunk &b);
	void markPaletteDirty(int first, int last);
	void updateScreen();
	// The bytes of the buffer _dst points into.
	uint32 targetSize() const;

	KlermEngine_v7 *_vm;
	Audio::Mixer *_mixer;
	int32 _frameCount;
	SmushMixer *_smixer;
	int16 _deltaPalette[768];
	byte _palette[768];
	enum { kFonts = 5 };
	SmushFont *_sf[kFonts];
	StringResource *_strings;
	Codec37Decoder *_codec37;
	Codec47Decoder *_codec47;
	FileChunk *_base;
	byte *_storedFrame;
	// The bytes the last STOR kept: frames of the big buffer and of the
	// screen may both be stored in one playback.
	uint32 _storedFrameSize;
	byte *_bigFrameBuffer;
	Common::String _seekFile;
	int32 _startFrame;
	uint32 _startTime;
	int32 _seekPos;
	int32 _seekFrame;
	bool _skipNext;
	int32 _frame;
	Audio::SoundHandle _iactHandle;
	Audio::AppendableAudioStream *_iactStream;
	Audio::SoundHandle _compressedHandle;
	bool _compressedMode;
	enum { kIactBufferSize = 4096 };
	byte _iactBuffer[kIactBufferSize];
	int32 _iactPos;
	// Bytes of a packet too long for the buffer still to be passed over.
	int32 _iactDrop;
	bool _storeFrame;
	int32 _speed;
	bool _endOfFile;
	byte *_dst;
	bool _updateNeeded;
	bool _warpNeeded;
	int32 _warpX, _warpY, _warpButtons;
	int32 _palDirtyMin, _palDirtyMax;
	bool _insanity;
	bool _middleAudio;
	bool _skipPalette;
	bool _parsedSincePresent;
	uint16 _unpresentedCount;
	int16 _forceRedrawCount;
	int32 _width, _height;
	int _origPitch, _origNumStrips;
	bool _paused;
	uint32 _pauseStartTime;
	uint32 _pauseTime;
};

} // End of namespace Klerm

#endif
