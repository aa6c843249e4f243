#ifndef SOUND_AUDIOCD_H
#define SOUND_AUDIOCD_H

// Plays a game's CD audio tracks: from a compressed copy among the game's
// files ("track%d" or "track%02d" with ".ogg" or ".mp3") through the mixer
// as music when there is one, else from the drive through the platform.
// Positions and lengths are CD frames of 1/75 second.
//
// The manager lives for the whole program but plays through the mixer of
// the current system at each call, so a system or mixer made later (a new
// engine, a test) is the one it uses. A track that plays through a mixer
// the system no longer has is forgotten: that mixer may be gone.

#include "common/singleton.h"
#include "common/types.h"
#include "sound/mixer.h"

namespace Audio {

class AudioCDManager : public Common::Singleton<AudioCDManager> {
public:
	struct Status {
		bool playing;
		int track;
		int start;
		int duration;
		int numLoops;
	};

	// numLoops -1 repeats for ever; duration 0 plays to the end of the
	// track. numLoops and startFrame both 0 does nothing at all.
	void play(int track, int numLoops, int startFrame, int duration);
	void stop();
	bool isPlaying();
	// Called by engines once per frame.
	void update();
	// Whether it plays, and the last request as it was made.
	Status getStatus();

	~AudioCDManager() override {}

private:
	friend class Common::Singleton<AudioCDManager>;
	AudioCDManager();

	// The last request, and whether it plays from a file.
	struct {
		bool emulating;
		int track;
		int start;
		int duration;
		int numLoops;
	} _cd;
	SoundHandle _handle;
	// The mixer the emulated track plays through; compared with the
	// system's, never used once they differ.
	Mixer *_handleMixer;

	static Mixer *currentMixer();
	// The mixer of an emulated track still in reach, or null.
	Mixer *emulatingMixer();
};

} // End of namespace Audio

#define AudioCD Audio::AudioCDManager::instance()

#endif
