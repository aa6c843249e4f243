#ifndef GOB_IMD_H
#define GOB_IMD_H

#include "common/types.h"
#include "sound/mixer.h"

namespace Audio {
class AppendableAudioStream;
}

namespace Gob {

class GobEngine;
class SurfaceDesc;

// An open IMD video: its header, palettes, tables and target surface.
struct ImdFile {
	struct Rect {
		int16 left, top, right, bottom;
	};

	int16 handle;
	int16 version;
	int16 frameCount;
	int16 x, y, width, height;
	int16 videoFlags;
	int16 curFrame;
	byte *palette;
	byte *changePalette;
	// The surface frames are decoded into; the video holds a reference.
	SurfaceDesc *surface;
	int32 *framesPos;
	int32 firstFrameOffset;
	int16 commonLeft, commonTop, commonWidth, commonHeight;
	Rect *frameCoords;
	uint32 frameDataCapacity;
	uint32 videoBufferCapacity;
	// Whether a frame was found past the end of the file: the players go on
	// asking for the frames after it, which are no more there.
	bool endWarned;
};

// Plays the games' IMD videos: frames of whole, sparse, quarter-width and
// half-height pictures, packed or not, palette changes, and a sound track
// that the pictures keep pace with.
class ImdPlayer {
public:
	// Result flags of readFrame and peekFrame, over the frame's type byte.
	enum {
		kFrameBig = 0x0001,
		kFramePalette = 0x0010,
		kFrameJumped = 0x0200,
		kFrameOwnRect = 0x0400,
		kFrameEmpty = 0x0800,
		kFrameCommonRect = 0x1000,
		kFrameSeeked = 0x2000,
		kFrameEnd = 0x8000
	};

	enum {
		kMaxSlices = 40,
		kNameLength = 17,
		kBufferExtra = 500,
		kPaletteSize = 768,
		// Frame and video buffers past this are no video's: the file is
		// damaged.
		kMaxCapacity = 4 * 1024 * 1024,
		// Nor are frames wider or taller than this, whatever buffers the
		// header gives: the wide screen mode makes a surface of the frame.
		kMaxFrameSide = 2048
	};

	explicit ImdPlayer(GobEngine *vm);
	~ImdPlayer();

	ImdFile *loadImd(const char *path, SurfaceDesc *surface, int8 paletteMode);
	void holdSurface(ImdFile *imd, SurfaceDesc *surface);
	void freeImd(ImdFile *imd);
	int8 openImd(const char *path, int16 x, int16 y, int16 startFrame, int16 flags);
	void closeImd();
	void moveImd(ImdFile *imd, int16 x, int16 y);
	void seekImdFrame(ImdFile *imd, int16 frame, int16 whence, bool restart = false);
	uint16 peekFrame(ImdFile *imd, int16 frame);
	uint16 readFrame(ImdFile *imd, int16 frame);
	void blitFrame(ImdFile *imd, int16 frame, int16 x, int16 y, SurfaceDesc *dest = 0);
	void playFrame(int16 frame, int16 palCmd, int16 palStart, int16 palEnd, int16 palFrame, int16 lastFrame);
	void playRange(const char *path, int16 x, int16 y, int16 startFrame, int16 frames, bool fade, bool interruptible);
	void playFile(const char *path, int16 x, int16 y, bool interruptible);

	// Decodes the frame data in _frameData into the video's surface.
	void decodeFrame(ImdFile *imd);
	// Unpacks a packed frame into dest of capacity bytes.
	static void unpackFrame(const byte *src, uint32 srcSize, byte *dest, uint32 capacity);

	ImdFile *_imd;
	char _fileName[kNameLength + 1];
	int16 _frontSlot;
	int16 _targetSlot;
	byte *_frontPixels;
	int16 _posX, _posY;
	ImdFile::Rect _frameRect;
	byte *_frameData;
	byte *_vidBuffer;
	// The bytes of the frame data read last.
	uint32 _frameDataSize;

	byte _soundState;
	bool _soundOff;
	uint32 _soundStart;
	int16 _lateFrames;
	// How late the last paced frame ended (negative: early): the frame
	// pacing keeps it, empty frames take it back.
	int32 _lateness;
	int16 _soundRate;
	uint16 _sliceBytes;
	int16 _sliceCount;
	int16 _sliceMillis;
	Audio::AppendableAudioStream *_stream;
	Audio::SoundHandle _streamHandle;

private:
	GobEngine *_vm;
	// Whether the mixer owns the stream.
	bool _streamPlaying;

	void waitForSound(ImdFile *imd);
	// The next frame command, over the padding commands; whether a command
	// ends the video (its skipped bytes are stepped over). ended, when
	// given, tells whether the file ended before the command.
	uint16 readCommand(ImdFile *imd, bool *ended = 0);
	bool endCommand(ImdFile *imd, uint16 cmd);
	void queueSound(ImdFile *imd, uint32 size, bool skip);
	void endSound();
	// Reads size bytes of frame data, as many as the buffer takes.
	void readFrameData(ImdFile *imd, uint32 size);
	void copyPalette(ImdFile *imd, int16 first, int16 last);
	// Polls the input once; true on Escape, with the mouse buttons of
	// that poll.
	bool inputWantsOut(int16 &buttons);
	void fillVideoRect(ImdFile *imd, int16 x, int16 y);
};

} // End of namespace Gob

#endif
