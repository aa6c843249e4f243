#ifndef AGOS_MOVIE_H
#define AGOS_MOVIE_H

// The Feeble Files' DXA cut-scenes: found by name (or their short "~1"
// form), played centred on the game screen with their own or a translated
// sound, paced by the sound or the clock and skipped by the player; and
// the background movie that runs a frame a tick inside the room.

#include "graphics/dxa_player.h"
#include "sound/mixer.h"

namespace AGOS {

class AGOSEngine;

class MoviePlayer : public Graphics::DXAPlayer {
public:
	MoviePlayer(AGOSEngine *vm, Audio::Mixer *mixer);
	~MoviePlayer() override;

	void setPalette(byte *pal) override;

	// The file name's last four characters are its extension. A name that
	// is no plain file name of the game directory, or a movie that cannot
	// be found, is fatal.
	bool load(const char *filename);
	void play();
	// One step of a playing background movie.
	void nextFrame();

	bool backgroundMovie() const { return _backgroundMovie; }
	const char *baseName() const { return _baseName; }
	byte sequenceNum() const { return _sequenceNum; }
	bool isOpen() const { return _input != nullptr; }

private:
	void startBackgroundMovie();
	void startSound();
	void handleNextFrame();
	void processFrame();
	// The frame the sound has reached.
	int soundFrame();
	// Closes the movie when its frames do not fit where they go.
	bool framesFit(uint x, uint y, uint pitch, uint rows);

	AGOSEngine *_vm;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _movieSoundHandle;
	Audio::AudioStream *_movieSoundStream;
	bool _backgroundMovie;
	bool _leftButtonHeld, _rightButtonHeld;
	uint32 _ticks;
	char _baseName[40];
	byte _sequenceNum;
};

} // End of namespace AGOS

#endif
