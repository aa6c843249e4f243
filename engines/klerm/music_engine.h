#ifndef KLERM_MUSIC_ENGINE_H
#define KLERM_MUSIC_ENGINE_H

#include "common/types.h"

namespace Klerm {

class KlermEngine;

// The loaded sound resource nr of the engine and its size; false (data
// null, size 0) when the number lies outside the table or nothing loads.
bool soundResourceOf(KlermEngine *vm, int nr, byte *&data, uint32 &size);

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
