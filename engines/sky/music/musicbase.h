#ifndef ENGINES_SKY_MUSIC_MUSICBASE_H
#define ENGINES_SKY_MUSIC_MUSICBASE_H

#include "common/mutex.h"
#include "common/types.h"

namespace Sky {

class Disk;

// One channel stream of a piece, interpreting its driver's byte code.
class ChannelBase {
public:
	virtual ~ChannelBase() {}
	// Runs the events that are due; 0 or a new second tempo factor.
	virtual uint8 process(uint16 ticks) = 0;
	virtual void applyVolume(uint16 volume) = 0;
	virtual bool isActive() = 0;
};

// Reads the music data of a section file within its bounds: a stream that
// runs past the file ends instead.
struct MusicData {
	const byte *data;
	uint32 size;

	byte byteAt(uint32 pos) const { return pos < size ? data[pos] : 0; }
	uint16 wordAt(uint32 pos) const { return (uint16)(byteAt(pos) | byteAt(pos + 1) << 8); }
	bool holds(uint32 pos, uint32 count) const { return pos <= size && count <= size - pos; }

	// A channel's stream: the byte at pos, which then moves on. Past the
	// file the channel stops (active cleared, warned once, naming the
	// channel kind) and the stream reads as its end mark 0xFF.
	uint8 readStreamByte(uint16 &pos, uint8 &active, const char *channelKind) const;
	// A delta time of up to four 7-bit groups, high bit meaning more; -1 when
	// a fourth group still asks for more.
	int32 readStreamDelta(uint16 &pos, uint8 &active, const char *channelKind) const;
};

// The music of a section: its pieces, each a set of channel streams
// advanced 50 times a second at the piece's tempo. The players give the
// file, where its tables are, the channels and the clock.
class MusicBase {
public:
	enum {
		kMaxChannels = 10,
		kPollsPerSecond = 50
	};

	explicit MusicBase(Disk *disk);
	virtual ~MusicBase();

	void switchSection(uint8 section);
	void startMusic(uint16 number) { _requestedPiece = (uint8)(number & 0x0F); }
	void stopMusic();
	bool isPlayingMusic();
	uint8 volumeLevel() const { return (uint8)_musicVolume; }
	uint8 currentPiece() const { return _currentMusic; }
	virtual void setVolume(uint16 volume) = 0;

	void pollChannels();
	uint32 tempo() const { return _tempo; }
	uint16 channelCount() const { return _channelCount; }

	// Ticks per poll in 16.16 fixed point for the two tempo factors.
	static uint32 tempoOf(uint8 factorA, uint8 factorB);

protected:
	virtual void locateTables() = 0;
	virtual void createChannels(uint32 channelData) = 0;
	virtual void initDriver() = 0;

	MusicData sectionData() const {
		MusicData d = { _sectionMusic, _sectionMusicSize };
		return d;
	}

	Disk *_disk;
	byte *_sectionMusic;
	uint32 _sectionMusicSize;
	uint16 _pieceDirectoryPos;
	uint16 _firstMusicFile;
	uint16 _musicVolume;
	uint16 _channelCount;
	uint8 _currentMusic;
	uint8 _activeSection;
	uint8 _tempoFactorA;
	uint8 _tempoFactorB;
	uint32 _tempo;
	uint32 _tickAccumulator;
	volatile uint8 _requestedPiece;
	ChannelBase *_channels[kMaxChannels];
	Common::Mutex _mutex;

private:
	void haltChannels();
	void beginPiece();
};

} // End of namespace Sky

#endif
