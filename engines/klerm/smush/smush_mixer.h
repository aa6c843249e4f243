#ifndef KLERM_SMUSH_SMUSH_MIXER_H
#define KLERM_SMUSH_SMUSH_MIXER_H

// The sound tracks of the movie playing: a slot and a mixer stream for each,
// into which the samples its pieces brought are moved after every frame.

#include "common/types.h"
#include "sound/mixer.h"

namespace Audio {
class AppendableAudioStream;
}

namespace Klerm {

class SmushChannel;

class SmushMixer {
public:
	enum { kChannels = 16 };

	explicit SmushMixer(Audio::Mixer *mixer);
	virtual ~SmushMixer();

	SmushChannel *findChannel(int32 track);
	// Takes the channel; more tracks than slots at once is fatal.
	void addChannel(SmushChannel *c);
	void handleFrame();
	// Frees the slots whose streams have played out.
	void flush();
	// Ends every track; what was queued plays out.
	void stop();

private:
	struct Slot {
		int id;
		SmushChannel *chan;
		Audio::SoundHandle handle;
		Audio::AppendableAudioStream *stream;
	};
	void freeSlot(Slot &slot);

	Audio::Mixer *_mixer;
	Slot _channels[kChannels];
};

} // End of namespace Klerm

#endif
