#ifndef GOB_VIDEO_H
#define GOB_VIDEO_H

#include "common/types.h"

namespace Gob {

class GobEngine;
struct PaletteDesc;

// A count of holders; the holder that lets the last reference go deletes
// the object.
template<class T>
class ReferenceCounter {
public:
	ReferenceCounter() : _refCount(0) {}
	virtual ~ReferenceCounter() {}

	void incRef() { _refCount++; }
	// Deletes the object when this was the last reference.
	static void decRef(T *object) {
		if (object && --object->_refCount == 0)
			delete object;
	}
	uint32 refCount() const { return _refCount; }

private:
	uint32 _refCount;
};

// Pixels of 8-bit palette indexes, rows of _width bytes from the top.
class SurfaceDesc : public ReferenceCounter<SurfaceDesc> {
public:
	SurfaceDesc(int16 mode, int16 width, int16 height, byte *vidMem = 0);
	~SurfaceDesc() override;

	void resize(int16 width, int16 height);
	void borrowPixels(byte *vidMem);
	void swapContents(SurfaceDesc &other);

	int16 _mode;
	int16 _width;
	int16 _height;
	byte *_vidMem;
	bool _ownsVidMem;

private:
	void allocate();
};

// A bitmap font from a ".let" file; the font owns the file's bytes.
class Font {
public:
	// Null (with a warning) when the data is no font. name is the file's,
	// for the warnings.
	static Font *fromLetFile(byte *data, uint32 size, const char *name = "a font file");
	~Font();

	const byte *glyphs;
	int8 glyphWidth;
	int8 glyphHeight;
	byte firstChar;
	byte lastChar;
	byte glyphSize;
	int8 pixelWidth;
	const byte *charWidths;

	// The bitmap of code, or null when the font has none for it.
	const byte *glyphOf(uint16 code) const;
	// The advance width of code: the width table's, else the glyph width.
	int charWidth(byte code) const;

private:
	Font() : glyphs(0), glyphWidth(0), glyphHeight(0), firstChar(0), lastChar(0), glyphSize(0),
	         pixelWidth(0), charWidths(0), _data(0), _size(0) {}
	byte *_data;
	uint32 _size;
};

// The pixel layer: writes bytes, clipped to the surfaces it is given.
class VideoDriver {
public:
	virtual ~VideoDriver() {}
	virtual void drawSprite(SurfaceDesc *source, SurfaceDesc *dest, int16 left, int16 top, int16 right,
	                        int16 bottom, int16 x, int16 y, byte transp) = 0;
	virtual void fillRect(SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom, byte color) = 0;
	virtual void putPixel(int16 x, int16 y, byte color, SurfaceDesc *dest) = 0;
	virtual void drawLetter(const byte *glyph, int16 x, int16 y, const Font *font, byte transp, byte color1,
	                        byte color2, SurfaceDesc *dest) = 0;
	virtual void drawLine(SurfaceDesc *dest, int16 x0, int16 y0, int16 x1, int16 y1, byte color) = 0;
	virtual void drawPackedSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
	                              byte transp, SurfaceDesc *dest) = 0;
};

class VGAVideoDriver : public VideoDriver {
public:
	void drawSprite(SurfaceDesc *source, SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom,
	                int16 x, int16 y, byte transp) override;
	void fillRect(SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom, byte color) override;
	void putPixel(int16 x, int16 y, byte color, SurfaceDesc *dest) override;
	void drawLetter(const byte *glyph, int16 x, int16 y, const Font *font, byte transp, byte color1, byte color2,
	                SurfaceDesc *dest) override;
	void drawLine(SurfaceDesc *dest, int16 x0, int16 y0, int16 x1, int16 y1, byte color) override;
	void drawPackedSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y, byte transp,
	                      SurfaceDesc *dest) override;
};

class Video {
public:
	enum SurfaceFlags {
		DISABLE_SPR_ALLOC = 0x20,
		SCREEN_SURFACE = 0x80,
		UNALIGNED_WIDTH = 0x100
	};

	explicit Video(GobEngine *vm);

	// Draws a packing of this version's sprites; 0 when the data is none.
	// Every packed sprite comes with its data's size: reads stop there. It
	// comes first in the virtual table, the destructors after it.
	virtual char unpackSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
	                          int16 transp, SurfaceDesc *dest) = 0;
	virtual ~Video();

	int16 initDriver(int16 vidMode);
	void freeDriver();
	SurfaceDesc *createSurface(int16 vidMode, int16 width, int16 height, int16 flags);
	void setVideoMode(int16 mode);

	void putPixel(int16 x, int16 y, int16 color, SurfaceDesc *dest);
	void fillRect(SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom, int16 color);
	void drawLine(SurfaceDesc *dest, int16 x0, int16 y0, int16 x1, int16 y1, int16 color);
	void drawCircle(SurfaceDesc *dest, int16 x0, int16 y0, int16 radius, int16 color);
	void clearSurface(SurfaceDesc *dest);
	void drawSprite(SurfaceDesc *source, SurfaceDesc *dest, int16 left, int16 top, int16 right, int16 bottom,
	                int16 x, int16 y, int16 transp);
	void drawLetter(int16 item, int16 x, int16 y, const Font *font, int16 transp, int16 color1, int16 color2,
	                SurfaceDesc *dest);
	void drawPackedSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
	                      int16 transp, SurfaceDesc *dest);
	void drawPackedSpriteFile(const char *path, SurfaceDesc *dest, int16 width);

	void setPaletteEntry(int16 index, byte red, byte green, byte blue, int16 unused, int16 mode);
	void setPalette(const PaletteDesc *palDesc);
	void setFullPalette(const PaletteDesc *palDesc);
	void setPaletteColors(byte *colors);

	void retrace(bool mouse = true);
	void waitRetrace(bool mouse = true);
	void sparseRetrace(int max);

	bool _rangeClamp;
	int16 _surfWidth;
	int16 _surfHeight;
	int16 _scrollX;
	int16 _scrollY;
	int16 _topHeight;
	int16 _bottomHeight;
	int16 _bottomStart;
	VideoDriver *_driver;
	int32 _sparseCount;
	uint32 _sparseLast;

protected:
	GobEngine *_vm;

	// Copies sprite data laid over a borrowed surface: the raw packing.
	void drawRawSprite(const byte *pixels, int16 width, int16 height, int16 x, int16 y, int16 transp,
	                   SurfaceDesc *dest);
	void sendColors(const byte *colors, int first, int count);
};

class Video_v1 : public Video {
public:
	explicit Video_v1(GobEngine *vm) : Video(vm) {}
	char unpackSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
	                  int16 transp, SurfaceDesc *dest) override;
};

class Video_v2 : public Video_v1 {
public:
	explicit Video_v2(GobEngine *vm) : Video_v1(vm) {}
	char unpackSprite(const byte *sprBuf, uint32 size, int16 width, int16 height, int16 x, int16 y,
	                  int16 transp, SurfaceDesc *dest) override;
};

} // End of namespace Gob

#endif
