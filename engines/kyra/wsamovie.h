#ifndef KYRA_WSAMOVIE_H
#define KYRA_WSAMOVIE_H

#include "common/types.h"

namespace Kyra {

class KyraEngine;

// A WSA animation: every frame a Format 80 packed Format 40 delta from the
// frame before, kept packed in memory; a frame is reached by applying the
// deltas on the shorter way round the loop from the frame shown last.
class Movie {
public:
	explicit Movie(KyraEngine *vm) : _x(-1), _y(-1), _drawPage(-1), _vm(vm), _opened(false) {}
	virtual ~Movie() {}

	virtual bool opened() const { return _opened; }
	// The frame count, 0 when the file cannot be used.
	virtual int open(const char *filename, int offscreenDecode, uint8 *palette) = 0;
	virtual void close() = 0;
	virtual int frameCount() const = 0;
	virtual void displayFrame(int frameNum) = 0;
	virtual void setX(int x) { _x = x; }
	virtual void setY(int y) { _y = y; }
	virtual void setTargetPage(int page) { _drawPage = page; }

	int x() const { return _x; }
	int y() const { return _y; }

protected:
	virtual void processFrame(int frameNum, uint8 *dst) = 0;

	int _x, _y;
	int _drawPage;
	KyraEngine *_vm;
	bool _opened;
};

class WSAMovieV1 : public Movie {
public:
	explicit WSAMovieV1(KyraEngine *vm);
	~WSAMovieV1() override;

	int open(const char *filename, int offscreenDecode, uint8 *palette) override;
	void close() override;
	int frameCount() const override { return _opened ? _numFrames : -1; }
	void displayFrame(int frameNum) override;

	int width() const { return _width; }
	int height() const { return _height; }
	uint16 flags() const { return _flags; }

	enum {
		kOffscreen = 0x10,
		kNoFirstFrame = 0x40,
		kCountFlag = 0x80,
		kHasPalette = 0x100,
		kXorFirstFrame = 0x200
	};

protected:
	struct Header {
		uint16 numFrames;
		int16 xOrigin, yOrigin;
		uint16 width, height;
		uint16 deltaBufferSize;
		uint16 fileFlags;
		bool hasFileFlags;
		uint32 tableOffset;
	};

	// Reads the header, table, palette and frames after the header.
	int openWith(const char *filename, const Header &header, const uint8 *file, uint32 fileSize, bool alwaysFirstFrame,
	             bool offscreen, uint8 *palette);
	void processFrame(int frameNum, uint8 *dst) override;
	// The packed data of frame n, its size 0 when the table gives none.
	const uint8 *frameData(int frameNum, uint32 &size) const;
	// The page area at the movie's position, or null (and a warning) when
	// the position lies off the page.
	uint8 *targetArea(uint32 &size);
	void applyDelta(uint8 *dst, uint32 size, bool toPage, bool noXor);
	// Steps from the frame shown to frameNum, one delta at a time.
	void stepTo(int frameNum, uint8 *dst);
	// Where frameNum goes; false when it is not shown at all.
	bool frameTarget(int frameNum, uint8 *&dst, uint32 &size);
	// Steps there and shows an offscreen frame on its page.
	void finishFrame(int frameNum, uint8 *dst);

	uint16 _currentFrame;
	uint16 _numFrames;
	uint16 _width, _height;
	uint16 _flags;
	uint8 *_deltaBuffer;
	uint32 _deltaBufferSize;
	uint8 *_offscreenBuffer;
	uint32 *_frameOffsTable;
	uint8 *_frameData;
	uint32 _frameDataSize;
	// Bytes from the page area's start to the page's end.
	uint32 _targetSize;
};

class WSAMovieV2 : public WSAMovieV1 {
public:
	explicit WSAMovieV2(KyraEngine *vm) : WSAMovieV1(vm), _xOrigin(0), _yOrigin(0) {}

	int open(const char *filename, int unk1, uint8 *palette) override;
	void setX(int x) override { _x = x + _xOrigin; }
	void setY(int y) override { _y = y + _yOrigin; }

protected:
	int16 _xOrigin, _yOrigin;
};

class WSAMovieAmiga : public WSAMovieV1 {
public:
	explicit WSAMovieAmiga(KyraEngine *vm) : WSAMovieV1(vm), _buffer(0) {}
	~WSAMovieAmiga() override;

	int open(const char *filename, int offscreenDecode, uint8 *palette) override;
	void close() override;
	void displayFrame(int frameNum) override;

protected:
	void processFrame(int frameNum, uint8 *dst) override;
	// The planar delta applied to the scratch area, converted, XORed on.
	void xorPlanar(uint8 *dst, bool toPage);

	uint8 *_buffer;
};

} // End of namespace Kyra

#endif
