#ifndef KLERM_SMUSH_CHANNEL_H
#define KLERM_SMUSH_CHANNEL_H

// The sound tracks of movies, cut into one piece a frame: each channel
// joins its track's pieces, walks the track's chunks as far as the data
// received allow, and hands the samples it found to the movie's mixer.

#include "common/types.h"

namespace Klerm {

class Chunk;

class SmushChannel {
public:
	explicit SmushChannel(int32 track);
	virtual ~SmushChannel();

	virtual bool appendData(Chunk &b, int32 size) = 0;
	virtual bool setParameters(int32 a, int32 b, int32 c, int32 d, int32 e) = 0;
	virtual bool checkParameters(int32 a, int32 b, int32 c, int32 d, int32 e) = 0;
	virtual bool isTerminated() const = 0;
	// The samples found, handed over: the caller frees them with delete[].
	virtual byte *getAvailableSoundData();
	virtual int32 getRate() = 0;
	virtual bool getParameters(bool &stereo, bool &is16bit, int32 &vol, int32 &pan) = 0;

	int32 getAvailableSoundDataSize() const { return _sbufferSize; }
	int32 getTrackIdentifier() const { return _track; }

protected:
	// One chunk of the track buffer at offset; false: wait for more data
	// or the samples start.
	virtual bool handleSubTags(int32 &offset) = 0;
	void processBuffer();
	// Joins size bytes of the chunk to what is left of the track.
	void appendToTrack(Chunk &b, int32 size);

	int32 _track;
	byte *_tbuffer;
	int32 _tbufferSize;
	byte *_sbuffer;
	int32 _sbufferSize;
	int32 _dataSize;
	bool _inData;
	int32 _volume;
	int32 _pan;
};

// 8-bit unsigned mono at 22050 Hz: "SAUD" with its "STRK", "SMRK", "SHDR"
// and "SDAT" chunks.
class SaudChannel : public SmushChannel {
public:
	explicit SaudChannel(int32 track);

	bool appendData(Chunk &b, int32 size) override;
	bool setParameters(int32 nbframes, int32 flags, int32 vol, int32 pan, int32 index) override;
	bool checkParameters(int32 index, int32 nbframes, int32 flags, int32 vol, int32 pan) override;
	bool isTerminated() const override;
	int32 getRate() override { return 22050; }
	bool getParameters(bool &stereo, bool &is16bit, int32 &vol, int32 &pan) override;

protected:
	bool handleSubTags(int32 &offset) override;

private:
	int32 _nbframes;
	bool _markReached;
	int32 _flags;
	int32 _index;
	bool _keepSize;
};

// "iMUS" tracks: the format in "MAP", the samples in "DATA"; 12-bit data
// reach the mixer unpacked to 16 bits.
class ImuseChannel : public SmushChannel {
public:
	explicit ImuseChannel(int32 track);

	bool appendData(Chunk &b, int32 size) override;
	bool setParameters(int32 a, int32 b, int32 flags, int32 d, int32 e) override;
	bool checkParameters(int32 a, int32 b, int32 c, int32 d, int32 e) override { return true; }
	bool isTerminated() const override;
	int32 getRate() override { return _rate; }
	bool getParameters(bool &stereo, bool &is16bit, int32 &vol, int32 &pan) override;

protected:
	bool handleSubTags(int32 &offset) override;

private:
	// The "MAP " chunk at chunk, with size bytes of data.
	void handleMap(const byte *chunk, int32 size);
	// Keeps the bytes past the last whole sample frame for the next piece.
	void keepPartialFrame(int32 frameBytes);

	int32 _bitsize;
	int32 _rate;
	int32 _channels;
};

} // End of namespace Klerm

#endif
