#include "engines/klerm/player_mod.h"

#include "common/mutex.h"
#include "common/util.h"
#include "sound/rate.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The resampler takes rates below 65536 Hz, which a channel's 16-bit rate
// holds too; a period in bad sound data can ask for more, and an output rate
// configured above that limit leaves nothing it can convert.
bool resampledRate(int rate, uint outputRate) {
	if (rate <= 0 || rate > 0xFFFF)
		return false;
	if (const char *refusal = Audio::rateConverterRefusal((uint)rate, outputRate)) {
		warning("%s", refusal);
		return false;
	}
	return true;
}

} // End of anonymous namespace

Player_MOD::Player_MOD(Audio::Mixer *mixer)
    : _mixer(mixer), _mixAmount(0), _mixPos(0), _sampleRate(mixer->getOutputRate()), _masterVolume(0),
      _playerProc(0), _playerProcParam(0) {
	memset(_channels, 0, sizeof(_channels));
	_mixer->playInputStream(Audio::Plain, &_soundHandle, this, -1, 255, 0, false, true);
}

Player_MOD::~Player_MOD() {
	_mixer->stopHandle(_soundHandle);
	for (SoundChannel &c : _channels) {
		if (!c.id)
			continue;
		delete c.converter;
		delete c.input;
	}
}

int Player_MOD::readSamples(int16 *buffer, const int numSamples) {
	do_mix(buffer, numSamples / 2);
	return numSamples;
}

int Player_MOD::channelsInUse() const {
	int n = 0;
	for (const SoundChannel &c : _channels)
		n += c.id != 0;
	return n;
}

// Every change below takes the mixer's lock: the game thread makes them
// while the audio thread mixes the channels (and the update procedure,
// which runs there with the lock held, makes them too).

void Player_MOD::setMusicVolume(int volume) {
	Common::StackLock lock(_mixer->mutex());
	_masterVolume = (uint8)volume;
}

void Player_MOD::startChannel(int id, void *data, int size, int rate, uint8 vol, int loopStart, int loopEnd,
                              int8 pan) {
	if (id == 0)
		error("player_mod - attempted to start channel id 0");
	Common::StackLock lock(_mixer->mutex());
	SoundChannel *c = 0;
	for (SoundChannel &candidate : _channels) {
		if (!candidate.id) {
			c = &candidate;
			break;
		}
	}
	if (!c) {
		warning("player_mod - too many music channels playing (%i max)", kMaxChannels);
		// The owners hand the buffer over for good: it is ours to free.
		free(data);
		return;
	}
	// A loop end of 0 runs the loop to the end of the sample.
	const int lastLoopByte = loopEnd ? loopEnd : size;
	if (size < 0 || !resampledRate(rate, _mixer->getOutputRate()) || loopStart < 0 || loopEnd < 0 || loopStart > lastLoopByte || loopEnd > size) {
		warning("player_mod - sample of %d bytes at %d Hz with loop %d..%d refused", size, rate, loopStart, loopEnd);
		free(data);
		return;
	}
	c->id = id;
	c->vol = vol;
	c->pan = pan;
	c->freq = (uint16)rate;
	const byte flags = loopStart == loopEnd ? Audio::AutoFree : Audio::AutoFree | Audio::Loop;
	c->input = Audio::makeLinearInputStream((const byte *)data, size, rate, flags, loopStart, loopEnd);
	c->converter = Audio::makeRateConverter(rate, _mixer->getOutputRate(), false, false);
}

void Player_MOD::stopChannel(int id) {
	if (id == 0)
		error("player_mod - attempted to stop channel id 0");
	Common::StackLock lock(_mixer->mutex());
	for (SoundChannel &c : _channels) {
		if (c.id != id)
			continue;
		delete c.converter;
		delete c.input;
		c.converter = 0;
		c.input = 0;
		c.id = 0;
		c.vol = 0;
		c.freq = 0;
	}
}

void Player_MOD::setChannelVol(int id, uint8 vol) {
	if (id == 0)
		error("player_mod - attempted to set volume for channel id 0");
	Common::StackLock lock(_mixer->mutex());
	for (SoundChannel &c : _channels) {
		if (c.id == id) {
			c.vol = vol;
			return;
		}
	}
}

void Player_MOD::setChannelPan(int id, int8 pan) {
	if (id == 0)
		error("player_mod - attempted to set pan for channel id 0");
	Common::StackLock lock(_mixer->mutex());
	for (SoundChannel &c : _channels) {
		if (c.id == id) {
			c.pan = pan;
			return;
		}
	}
}

void Player_MOD::setChannelFreq(int id, int freq) {
	if (id == 0)
		error("player_mod - attempted to set frequency for channel id 0");
	Common::StackLock lock(_mixer->mutex());
	for (SoundChannel &c : _channels) {
		if (c.id != id)
			continue;
		if (!resampledRate(freq, _mixer->getOutputRate())) {
			warning("player_mod - frequency %d refused", freq);
			return;
		}
		c.freq = (uint16)freq;
		delete c.converter;
		c.converter = Audio::makeRateConverter(freq, _mixer->getOutputRate(), false, false);
		return;
	}
}

void Player_MOD::setUpdateProc(ModUpdateProc *proc, void *param, int frequency) {
	// A mix amount of 0 frames would call the procedure for ever.
	if (frequency <= 0 || (uint32)frequency > _sampleRate) {
		warning("player_mod - update frequency %d refused (output at %u Hz)", frequency, _sampleRate);
		return;
	}
	Common::StackLock lock(_mixer->mutex());
	_playerProc = proc;
	_playerProcParam = param;
	_mixAmount = _sampleRate / frequency;
}

void Player_MOD::clearUpdateProc() {
	Common::StackLock lock(_mixer->mutex());
	_playerProc = 0;
	_playerProcParam = 0;
	_mixAmount = 0;
}

void Player_MOD::do_mix(int16 *data, unsigned frames) {
	memset(data, 0, frames * 4);
	unsigned pos = 0;
	while (frames) {
		unsigned chunk;
		if (_playerProc) {
			chunk = _mixAmount - _mixPos;
			if (!_mixPos)
				_playerProc(_playerProcParam);
			if (chunk <= frames) {
				_mixPos = 0;
				frames -= chunk;
			} else {
				chunk = frames;
				_mixPos += chunk;
				frames = 0;
			}
		} else {
			chunk = frames;
			frames = 0;
		}
		for (SoundChannel &c : _channels) {
			if (!c.id)
				continue;
			const uint16 left = (uint16)(c.vol * (127 - c.pan) / 127);
			const uint16 right = (uint16)(c.vol * (127 + c.pan) / 127);
			c.converter->flow(*c.input, data + pos * 2, chunk, left, right);
		}
		pos += chunk;
	}
}

} // End of namespace Klerm
