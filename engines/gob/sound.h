#ifndef GOB_SOUND_H
#define GOB_SOUND_H

#include "common/types.h"

namespace Gob {

// A sample or a piece of music data, as the game's sound slots keep them.
class SoundSample {
public:
	enum Type {
		kTypeSnd = 0,
		kTypeAdlib = 1
	};

	enum Source {
		kSourceOwned = 0,
		// The buffer lies inside a loaded resource: not freed here.
		kSourceBorrowed = 1,
		kSourceExt = 2
	};

	SoundSample()
		: repeatLeft(0), frequency(0), flag(0), id(0), data(0), samples(0), size(0), type(kTypeSnd),
		  source(kSourceOwned) {}

	// An SND buffer (type 0) or music data (type 1); false for an SND
	// buffer too short for its header, which leaves the sample empty.
	bool load(int16 newType, int16 newSource, byte *newData, uint32 dataSize);
	void set(int16 newType, int16 newSource, byte *newData, uint32 dataSize);
	void free();
	void toSigned();
	bool empty() const { return samples == 0; }

	int16 repeatLeft;
	int16 frequency;
	int16 flag;
	int16 id;
	byte *data;
	byte *samples;
	uint32 size;
	int16 type;
	int16 source;
};

} // End of namespace Gob

#endif
