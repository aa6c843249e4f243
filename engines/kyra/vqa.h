#ifndef KYRA_VQA_H
#define KYRA_VQA_H

#include "common/file.h"
#include "common/types.h"
#include "sound/mixer.h"

class OSystem;

namespace Audio {
class AppendableAudioStream;
}

namespace Kyra {

class KyraEngine;

// The third game's full-screen movies: vector-quantised frames drawn from
// a code book of blocks, with 8-bit mono sound the movie follows. Damaged
// files warn: a bad container is refused, a bad chunk skipped.
class VQAMovie {
public:
	VQAMovie(KyraEngine *vm, OSystem *system);
	~VQAMovie();

	// A plain file of the game's folder; false (the movie stays closed)
	// when it is missing or not a movie this player can show.
	bool open(const char *filename);
	void close();
	bool opened() const { return _opened; }
	int frameCount() const { return _opened ? _header.numFrames : 0; }
	int frameRate() const { return _header.frameRate; }
	int soundFrequency() const { return _header.freq; }

	void setX(int x) { _x = x; }
	void setY(int y) { _y = y; }
	void setDrawPage(int page) { _drawPage = page; }
	int x() const { return _x; }
	int y() const { return _y; }

	// Decodes frame n (frames depend on the code book of those before) and
	// copies it to the draw page.
	void displayFrame(uint frameNum);
	// Every frame with the sound, paced by it (or by the clock); Escape
	// stops after the frame on screen.
	void play();

	// The frame buffer, width x height bytes.
	const uint8 *frameBuffer() const { return _frame; }

private:
	struct Header {
		uint16 version;
		uint16 flags;
		uint16 numFrames;
		uint16 width;
		uint16 height;
		uint8 blockW;
		uint8 blockH;
		uint8 frameRate;
		uint8 cbParts;
		uint16 colors;
		uint16 maxBlocks;
		uint16 freq;
		uint8 channels;
		uint8 bits;
		uint32 maxCBFZSize;
	};

	// A chunk tag, past the pad byte before it; false at the end of file.
	bool readTag(uint32 &tag);
	// A chunk's size, refused (with a warning) when it runs past the end.
	bool readSize(uint32 &size, uint32 end);
	bool readHeader(uint32 size);
	bool readFrameIndex(uint32 size);
	uint8 *scratch(int i, uint32 size);
	// A sound chunk appended to the stream; false for a tag that is none.
	bool handleSound(uint32 tag, uint32 size, const char *where);
	void handleFrame(uint32 size);
	void drawBlocks();
	void skip(uint32 size);

	OSystem *_system;
	KyraEngine *_vm;
	bool _opened;
	int _x, _y, _drawPage;
	uint8 *_buffer[2];
	uint32 _bufferSize[2];
	Common::File _file;
	uint32 _fileSize;
	Header _header;
	uint32 *_frameInfo;
	uint32 _codeBookSize;
	uint8 *_codeBook;
	uint8 *_partialCodeBook;
	bool _compressedCodeBook;
	uint32 _partialCodeBookSize;
	int _numPartialCodeBooks;
	uint32 _numVectorPointers;
	uint16 *_vectorPointers;
	uint8 *_frame;
	Audio::AppendableAudioStream *_stream;
	bool _streamPlaying;
	Audio::SoundHandle _sound;
};

} // End of namespace Kyra

#endif
