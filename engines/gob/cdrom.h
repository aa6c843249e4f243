#ifndef GOB_CDROM_H
#define GOB_CDROM_H

#include "common/types.h"

namespace Gob {

class GobEngine;

// The named CD tracks of a LIC list, played as ranges of the disc's first
// track; the end of a range is reckoned on the engine's clock.
class CDROM {
public:
	enum {
		kEntrySize = 22,
		kNameSize = 12,
		kCurTrackSize = 16
	};

	explicit CDROM(GobEngine *vm);
	~CDROM();

	void resetDisc(bool substitution, const char *label);
	void readLIC(const char *fname);
	void freeTrackList();
	void startTrack(const char *trackName);
	void play(uint32 from, uint32 to);
	void stop();
	void stopPlaying();
	int32 getTrackPos() const;
	bool isPlaying() const { return _cdPlaying; }
	const char *getCurTrack() const { return _curTrack; }
	void startTotTrack();
	void startSceneMusic();
	// The music track of a scene's script, or null.
	static const char *sceneMusicTrack(const char *totName);

	uint16 _numTracks;

private:
	GobEngine *_vm;
	bool _cdPlaying;
	byte *_LICbuffer;
	char _curTrack[kCurTrackSize];
	uint32 _startTime;
	uint32 _trackStop;
};

} // End of namespace Gob

#endif
