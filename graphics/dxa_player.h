#ifndef GRAPHICS_DXA_PLAYER_H
#define GRAPHICS_DXA_PLAYER_H

// Decodes the frames of a DXA movie, one per call, into a frame buffer.
// Engines derive their movie players from it: they supply the palette,
// the timing, the sound and the copying to the screen.

#include "common/file.h"
#include "common/str.h"
#include "common/stream.h"

namespace Graphics {

class DXAPlayer {
public:
	DXAPlayer();
	// Closes the file object only: a derived player calls closeFile first.
	virtual ~DXAPlayer();

	// The 256 colours (red, green, blue) of a palette record.
	virtual void setPalette(byte *pal) = 0;

	// Reads the header and allocates the frame buffers. False when the file
	// cannot be opened or is no usable movie (with a warning).
	bool loadFile(const char *filename);
	// As loadFile, then doubles the picture when the screen holds it twice.
	bool loadFileForScreen(const char *filename, int screenWidth, int screenHeight);
	// The movie read from a stream the caller keeps until closeFile.
	bool loadStream(Common::SeekableReadStream &stream);
	void closeFile();

	// Decodes the next frame record into drawBuffer. False, with a warning,
	// when the record is damaged or the movie has ended; the picture then
	// stays the last good one.
	bool decodeFrame();
	// Copies the finished picture (getWidth x getHeight bytes) to (x, y) of
	// a buffer whose rows are pitch bytes apart.
	void copyFrameToBuffer(byte *dst, uint x, uint y, uint pitch);

	int getWidth() const;
	int getHeight() const;
	int getCurFrame() const;
	int getFrameCount() const;

protected:
	Common::File _file;
	Common::SeekableReadStream *_input;

	byte *_currentFrame;
	byte *_workFrame;
	byte *_rowScaledFrame;
	byte *_drawBuffer;
	byte *_doubledFrame;
	// The inflated frame data, and the coded data of the frame record.
	byte *_inflated;
	uint32 _inflatedCapacity;
	byte *_coded;
	uint32 _codedCapacity;

	uint16 _width;
	uint16 _height;
	uint16 _codedHeight;
	uint16 _frameCount;
	int _frameTicks;
	uint16 _frameNumber;
	int _frameSize;
	uint16 _framesSkipped;
	int _frameRate;
	int _scaleMode;
	int _scaleFactor;

private:
	bool readHeader();
	void releaseBuffers();
	bool readFrameData(uint32 size);
	// Inflates the coded data; false when it is no complete zlib stream that
	// fits the buffer. outSize receives the inflated length.
	bool decodeZlib(uint32 codedSize, uint32 &outSize);
	bool decode12(uint32 inflatedSize);
	bool decode13(uint32 inflatedSize);
	// Whole 4 x 4 blocks cover the coded picture.
	bool blocksFit() const;
	void finishPicture();
};

} // End of namespace Graphics

#endif
