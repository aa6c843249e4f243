#ifndef KLERM_MUSIC_ENGINE_H
#define KLERM_MUSIC_ENGINE_H

namespace Klerm {

// What every music player of the engine answers: the MIDI music engine, the
// digital one and the players of the early games.
class MusicEngine {
public:
	virtual ~MusicEngine() {}

	virtual void setMusicVolume(int volume) = 0;
	virtual void startSound(int sound) = 0;
	virtual void stopSound(int sound) = 0;
	virtual void stopAllSounds() = 0;
	// 0: the sound does not play; anything else: it plays.
	virtual int getSoundStatus(int sound) = 0;
	virtual int getMusicTimer() { return 0; }
	// Called before the engine destroys the player.
	virtual void terminate() {}
};

} // End of namespace Klerm

#endif
