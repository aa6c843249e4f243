#ifndef SOUND_MIXER_H
#define SOUND_MIXER_H

// The single sink of all sound: up to 16 channels, each converting one
// AudioStream to the output rate and adding it, scaled by its volumes, into
// the interleaved 16-bit stereo output the backend's audio thread pulls.

#include "common/types.h"

class OSystem;

namespace Common {
class Mutex;
}

namespace Audio {

class AudioStream;
class Channel;

// Indexes the per-type volumes.
enum SoundType {
	Plain = 0,  // outside the user volumes (the software synthesizers)
	Music = 1,  // "music_volume"
	SFX = 2,    // "sfx_volume"
	Speech = 3  // "speech_volume"
};

// Names one channel for as long as it plays: slot number plus 16 times the
// mixer's handle seed when the channel was inserted. A handle that was never
// filled holds 0xFFFFFFFF and matches no channel.
class SoundHandle {
public:
	SoundHandle() : _val(0xFFFFFFFF) {}
	explicit SoundHandle(uint32 val) : _val(val) {}

	uint32 value() const { return _val; }
	bool operator==(const SoundHandle &other) const { return _val == other._val; }
	bool operator!=(const SoundHandle &other) const { return _val != other._val; }

private:
	uint32 _val;
};

class Mixer {
public:
	enum {
		kNumChannels = 16,
		kMaxChannelVolume = 255,
		kMaxMixerVolume = 256
	};

	// Takes g_system, which must exist, and creates the mixer mutex.
	Mixer();
	// Deletes every channel (and the auto-free streams); takes no lock.
	~Mixer();

	// The backend stores whether its audio output opened. Every mix pass
	// sets the flag too.
	void setReady(bool ready) { _ready = ready; }
	bool isReady() const { return _ready; }

	// The backend's audio callback: s is the mixer, samples the output
	// buffer of len bytes (len / 4 stereo frames are written).
	static void mixCallback(void *s, byte *samples, int len);

	// The backend's output rate in Hz, asked anew on every call.
	uint getOutputRate() const;

	// Plays sound (size bytes of raw PCM at rate Hz, described by flags of
	// RawFlags) through makeLinearInputStream; the stream is auto-free, the
	// buffer is free()d only with the AutoFree bit.
	void playRaw(SoundType type, SoundHandle *handle, void *sound, uint32 size, uint rate, byte flags,
	             int id = -1, byte volume = 255, int8 balance = 0, uint32 loopStart = 0, uint32 loopEnd = 0);

	// Plays input in a new channel and writes its handle (handle may be
	// null). id -1 is no id; another id plays at most once at a time. With
	// autoFree the mixer owns the stream from this call on, also when it
	// refuses it. Permanent channels survive stopAll.
	void playInputStream(SoundType type, SoundHandle *handle, AudioStream *input, int id = -1,
	                     byte volume = 255, int8 balance = 0, bool autoFree = true, bool permanent = false,
	                     bool reverseStereo = false);

	void stopAll();
	// Stops every channel with this id, permanent ones too.
	void stopID(int id);
	void stopHandle(SoundHandle handle);

	void pauseAll(bool paused);
	// Only the lowest-slot channel with this id.
	void pauseID(int id, bool paused);
	void pauseHandle(SoundHandle handle, bool paused);

	// Paused channels count as active.
	bool isSoundHandleActive(SoundHandle handle);
	bool isSoundIDActive(int id);
	// 0 when the handle names no channel.
	int getSoundID(SoundHandle handle);
	bool hasActiveChannelOfType(SoundType type);

	void setChannelVolume(SoundHandle handle, byte volume);
	void setChannelBalance(SoundHandle handle, int8 balance);

	// Milliseconds the channel has played, 0 when there is no such channel.
	uint32 getSoundElapsedTime(SoundHandle handle);

	// The lock the mixer holds while it mixes (recursive). A stream whose
	// owner changes it from the game thread takes it around the change, so
	// that no mix pass sees it half done.
	Common::Mutex &mutex() const { return *_mutex; }

	// Clamped to 0..256. No lock.
	void setVolumeForSoundType(SoundType type, int volume);
	int getVolumeForSoundType(SoundType type) const;

private:
	void insertChannel(SoundHandle *handle, Channel *chan);
	// The channel the handle names, or null; called with the lock held.
	Channel *findChannel(SoundHandle handle) const;
	void mix(int16 *buf, uint len);

	OSystem *_syst;
	Common::Mutex *_mutex;
	int _volumeForSoundType[4];
	int _handleSeed;
	Channel *_channels[kNumChannels];
	bool _ready;

	Mixer(const Mixer &);
	Mixer &operator=(const Mixer &);
};

} // End of namespace Audio

#endif
