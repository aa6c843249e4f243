// The handheld audio: the output rate chosen per game, the audio output
// opened with our callback, and the master sound switch.

#include "backends/wince/wince-sdl.h"

#include "backends/wince/missing/missing.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "sound/mixer.h"

#include <tremor/ivorbisfile.h>

#include <stdio.h>
#include <string.h>

namespace {

enum {
	kLowRate = 11025,
	kHighRate = 22050,
	kSamplesPerBuffer = 128
};

} // End of anonymous namespace

int OSystem_WINCE3::getOutputSampleRate() const {
	return _sampleRate;
}

void OSystem_WINCE3::setWindowCaption(const char *caption) {
	checkMappings();
	computeSampleRate();
	const bool opened = setSoundCallback(Audio::Mixer::mixCallback, _mixer);
	if (_mixer)
		_mixer->setReady(opened);
	OSystem_SDL::setWindowCaption(caption);
}

void OSystem_WINCE3::computeSampleRate() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	const Common::String gameid = conf.get("gameid");

	if (gameid == "queen") {
		const bool high = conf.hasKey("FM_high_quality") && conf.getBoolOr("FM_high_quality", Common::String(), false);
		const bool medium = conf.hasKey("FM_medium_quality") && conf.getBoolOr("FM_medium_quality", Common::String(), false);
		if (!high && !medium) {
			conf.set("FM_medium_quality", true);
			conf.writeConfigFile();
		}
	}

	if (gameid == "ft" || gameid == "dig" || gameid == "comi" || gameid == "queen" || gameid == "agi" ||
	    gameid.hasPrefix("sword"))
		_sampleRate = kHighRate;
	else if (conf.hasKey("high_sample_rate") && conf.getBoolOr("high_sample_rate", Common::String(), false))
		_sampleRate = kHighRate;
	else
		_sampleRate = hasOggTracks() ? kHighRate : kLowRate;
}

bool OSystem_WINCE3::hasOggTracks() {
	// A game directory stored without its closing separator still finds
	// its track.
	const Common::String &directory = Common::ConfigManager::instance().get("path");
	const char last = directory.lastChar();
	const char *separator = "";
	if (!directory.empty() && last != '/' && last != '\\')
		separator = strchr(directory.c_str(), '\\') ? "\\" : "/";
	char path[CELib::kMaxPath];
	snprintf(path, sizeof(path), "%s%sTrack1.ogg", directory.c_str(), separator);
	FILE *f = CELib::fopen(path, "rb");
	if (!f)
		return false;
	OggVorbis_File vf;
	// On success the Ogg file owns the stream and closes it.
	if (ov_open(f, &vf, NULL, 0) != 0) {
		fclose(f);
		return false;
	}
	const vorbis_info *info = ov_info(&vf, -1);
	const bool result = info && info->rate == kHighRate;
	ov_clear(&vf);
	return result;
}

bool OSystem_WINCE3::setSoundCallback(SoundProc proc, void *param) {
	if (_sampleRate == 0)
		warning("setSoundCallback called with 0 _sampleRate. Audio will not work.");

	SDL_AudioSpec desired;
	memset(&desired, 0, sizeof(desired));
	desired.freq = _sampleRate;
	desired.format = AUDIO_S16SYS;
	desired.channels = 2;
	desired.samples = kSamplesPerBuffer;
	desired.callback = soundCallback;
	desired.userdata = param;
	// "sound_thread_priority" belongs to the device's own audio library;
	// SDL on this host has no such field and the setting is not used.

	SDL_CloseAudio();
	_mixerFillProc = proc;
	if (SDL_OpenAudio(&desired, NULL) != 0) {
		warning("Could not open audio device: %s", SDL_GetError());
		return false;
	}
	debug(1, "Sound opened OK, mixing at %d Hz", _sampleRate);
	SDL_PauseAudio(0);
	return true;
}

void OSystem_WINCE3::soundCallback(void *param, byte *buf, int len) {
	if (_mixerFillProc)
		_mixerFillProc(param, buf, len);
	if (!_soundOn)
		memset(buf, 0, len);
}

void OSystem_WINCE3::swapSound() {
	_soundOn = !_soundOn;
	if (toolbarActiveName() == "MainPanel")
		toolbarForceRedraw();
}
