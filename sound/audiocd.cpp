#include "sound/audiocd.h"

#include "common/debug.h"
#include "common/str.h"
#include "common/system.h"
#include "sound/audiostream.h"

#include <stdio.h>

DECLARE_SINGLETON(Audio::AudioCDManager);

namespace Audio {

AudioCDManager::AudioCDManager() : _handleMixer(0) {
	_cd.emulating = false;
	_cd.track = 0;
	_cd.start = 0;
	_cd.duration = 0;
	_cd.numLoops = 0;
}

Mixer *AudioCDManager::currentMixer() {
	return g_system ? g_system->getMixer() : 0;
}

Mixer *AudioCDManager::emulatingMixer() {
	if (_cd.emulating && (!_handleMixer || _handleMixer != currentMixer())) {
		_cd.emulating = false;
		_handleMixer = 0;
	}
	return _cd.emulating ? _handleMixer : 0;
}

void AudioCDManager::play(int track, int numLoops, int startFrame, int duration) {
	if (numLoops == 0 && startFrame == 0)
		return;

	_cd.track = track;
	_cd.numLoops = numLoops;
	_cd.start = startFrame;
	_cd.duration = duration;

	char trackName[2][16];
	snprintf(trackName[0], sizeof(trackName[0]), "track%d", track);
	snprintf(trackName[1], sizeof(trackName[1]), "track%02d", track);

	// A CD frame is 1/75 s. A game's data may give any frame count: the
	// product is taken in 64 bits.
	const uint32 startMillis = (uint32)((int64)startFrame * 40 / 3);
	const uint32 durationMillis = (uint32)((int64)duration * 40 / 3);
	// -1 (for ever) becomes the streams' 0, and 0 becomes one pass.
	const uint streamLoops = (uint)(numLoops > 0 ? numLoops : numLoops + 1);

	Mixer *mixer = currentMixer();
	AudioStream *stream = 0;
	for (int i = 0; mixer && !stream && i < 2; i++)
		stream = AudioStream::openCompressedFile(Common::String(trackName[i]), startMillis, durationMillis, streamLoops);

	// Only the kind of playback of the previous request is stopped: a real
	// CD still playing when an emulated track starts goes on.
	if (Mixer *previous = emulatingMixer())
		previous->stopHandle(_handle);

	if (stream) {
		_cd.emulating = true;
		_handleMixer = mixer;
		mixer->playInputStream(Music, &_handle, stream, -1, Mixer::kMaxChannelVolume, 0, true, false, false);
	} else {
		_cd.emulating = false;
		_handleMixer = 0;
		if (g_system)
			g_system->playCD(track, numLoops, startFrame, duration);
	}
}

void AudioCDManager::stop() {
	if (Mixer *mixer = emulatingMixer()) {
		mixer->stopHandle(_handle);
		_cd.emulating = false;
		_handleMixer = 0;
	} else if (g_system) {
		g_system->stopCD();
	}
}

bool AudioCDManager::isPlaying() {
	if (Mixer *mixer = emulatingMixer())
		return mixer->isSoundHandleActive(_handle);
	return g_system && g_system->isCDPlaying();
}

void AudioCDManager::update() {
	if (Mixer *mixer = emulatingMixer()) {
		if (!mixer->isSoundHandleActive(_handle)) {
			_cd.emulating = false;
			_handleMixer = 0;
		}
	} else if (g_system) {
		g_system->updateCD();
	}
}

AudioCDManager::Status AudioCDManager::getStatus() {
	Status info;
	info.playing = isPlaying();
	info.track = _cd.track;
	info.start = _cd.start;
	info.duration = _cd.duration;
	info.numLoops = _cd.numLoops;
	return info;
}

} // End of namespace Audio
