/*
 * Mixes the playing streams into one stereo buffer. playInputStream wraps a stream in a Channel
 * and insertChannel gives it a slot and a handle; from then on the backend's calls to mixCallback
 * reach mix, which lets the unpaused channels add their converted samples and deletes those whose
 * stream has ended. The slots are shared between the callback and the callers of the play, stop,
 * pause and query methods, so these hold _mutex while they touch them. Handles are looked up by
 * slot and then compared, so a stale one finds nothing.
 */
#include "sound/mixer.h"

#include "common/debug.h"
#include "common/mutex.h"
#include "common/system.h"
#include "sound/audiostream.h"
#include "sound/rate.h"

#include <string.h>

namespace Audio {

// One playing stream: its converter to the output rate, its volume and
// balance. The mixer owns every channel and works on its fields directly,
// always under the mixer mutex.
class Channel {
public:
	Channel(Mixer *mixer, SoundType type, AudioStream *input, bool autoFree, bool reverseStereo, int id,
	        bool permanent);
	virtual ~Channel();

	void mix(int16 *data, uint len);
	uint32 getElapsedTime();

	const SoundType _type;
	SoundHandle _handle;
	Mixer *const _mixer;
	// When set, the destructor deletes _input along with the channel.
	const bool _autoFree;
	const bool _permanent;
	byte _volume;
	// Negative values turn down the right side, positive ones the left.
	int8 _balance;
	bool _paused;
	const int _id;
	// Output frames handed out before the latest mix pass; _samplesDecoded includes that pass as
	// well.
	uint32 _samplesConsumed;
	uint32 _samplesDecoded;
	// Clock reading at the latest mix pass, or 0 while the channel has not been mixed yet.
	uint32 _mixerTimeStamp;
	RateConverter *_converter;
	AudioStream *const _input;

private:
	// A copy would delete the same converter, and perhaps the same stream, a second time, so
	// copying is closed off.
	Channel(const Channel &);
	Channel &operator=(const Channel &);
};

namespace {

// Refuses, with a warning, a stream rate no converter can be made for at
// this output rate; true when the stream can be played. The rate comes from
// the stream's data, which is untrusted, and the converters would end the
// program on it.
bool checkPlayableRate(int rate, uint outputRate) {
	if (outputRate == 0) {
		warning("rate effect needs an output rate above 0");
		return false;
	}
	// A negative rate is, as the converters take it, far above their limit.
	if (const char *refusal = rateConverterRefusal((uint)rate, outputRate)) {
		warning("%s", refusal);
		return false;
	}
	return true;
}

} // End of anonymous namespace

Mixer::Mixer() : _syst(g_system), _mutex(0), _handleSeed(0), _ready(false) {
	assert(_syst);
	_mutex = new Common::Mutex();
	for (int i = 0; i < 4; i++)
		_volumeForSoundType[i] = kMaxMixerVolume;
	for (int i = 0; i < kNumChannels; i++)
		_channels[i] = 0;
}

// The backend must have stopped calling mixCallback by now, since a pass still running would use
// deleted channels and a deleted mutex.
Mixer::~Mixer() {
	for (int i = 0; i < kNumChannels; i++) {
		delete _channels[i];
		_channels[i] = 0;
	}
	delete _mutex;
}

uint Mixer::getOutputRate() const {
	return (uint)_syst->getOutputSampleRate();
}

// Takes the lowest free slot; the caller holds the lock. With no slot free the channel is deleted,
// which also deletes an auto-free stream, and *handle keeps its old value.
void Mixer::insertChannel(SoundHandle *handle, Channel *chan) {
	int index = -1;
	for (int i = 0; i < kNumChannels; i++) {
		if (_channels[i] == 0) {
			index = i;
			break;
		}
	}
	if (index == -1) {
		warning("Mixer::out of mixer slots");
		delete chan;
		return;
	}

	// Slot 3 with seed 5 gives 3 + 5 * 16 = 83, and 83 % 16 leads back to slot 3. The seed then
	// moves on, so the next channel in that slot gets another value and old handles stop matching.
	chan->_handle = SoundHandle((uint32)index + (uint32)_handleSeed * kNumChannels);
	_handleSeed++;
	_channels[index] = chan;
	if (handle)
		*handle = chan->_handle;
}

// The stream is built before the id is looked at, so a repeat of an id that is still playing makes
// a stream that playInputStream deletes at once.
void Mixer::playRaw(SoundType type, SoundHandle *handle, void *sound, uint32 size, uint rate, byte flags, int id,
                    byte volume, int8 balance, uint32 loopStart, uint32 loopEnd) {
	AudioStream *input = makeLinearInputStream((const byte *)sound, size, (int)rate, flags, loopStart, loopEnd);
	playInputStream(type, handle, input, id, volume, balance, true, false, (flags & ReverseStereo) != 0);
}

void Mixer::playInputStream(SoundType type, SoundHandle *handle, AudioStream *input, int id, byte volume,
                            int8 balance, bool autoFree, bool permanent, bool reverseStereo) {
	// Held from the id check to the insertion, so two callers cannot both find the same id free.
	Common::StackLock lock(*_mutex);

	if (input == 0) {
		warning("input stream is 0");
		return;
	}

	// The channel already playing goes on untouched; the new stream is dropped and *handle is not
	// written.
	if (id != -1) {
		for (int i = 0; i < kNumChannels; i++) {
			if (_channels[i] != 0 && _channels[i]->_id == id) {
				if (autoFree)
					delete input;
				return;
			}
		}
	}

	// A rate the converters cannot handle would end the program; a decoder
	// that read a bad header gets a refusal instead.
	const uint outputRate = getOutputRate();
	if (!checkPlayableRate(input->getRate(), outputRate)) {
		if (autoFree)
			delete input;
		return;
	}

	Channel *chan = new Channel(this, type, input, autoFree, reverseStereo, id, permanent);
	chan->_volume = volume;
	chan->_balance = balance;
	insertChannel(handle, chan);
}

void Mixer::mixCallback(void *s, byte *samples, int len) {
	assert(s);
	assert(samples);
	// A negative length from a broken backend would turn into a huge count.
	if (len < 0)
		return;
	((Mixer *)s)->mix((int16 *)samples, (uint)(len >> 2));
}

void Mixer::mix(int16 *buf, uint len) {
	Common::StackLock lock(*_mutex);

	_ready = true;
	// Channels add to what the buffer holds, so it must start as silence. A frame is two 16-bit
	// samples, hence 4 bytes.
	memset(buf, 0, 4 * len);

	for (int i = 0; i < kNumChannels; i++) {
		Channel *chan = _channels[i];
		if (!chan)
			continue;
		// Tested before the pause flag, so a paused channel whose stream has ended is removed too.
		// Until the pass that finds the end, the channel still counts as active.
		if (chan->_input->endOfStream()) {
			delete chan;
			_channels[i] = 0;
		} else if (!chan->_paused) {
			chan->mix(buf, len);
		}
	}
}

// The slot alone is not enough, as it may have been reused: the stored handle must match too. An
// unfilled handle, 0xFFFFFFFF, leads to slot 15 and fails the comparison there.
Channel *Mixer::findChannel(SoundHandle handle) const {
	Channel *chan = _channels[handle.value() % kNumChannels];
	return (chan && chan->_handle == handle) ? chan : 0;
}

void Mixer::stopAll() {
	Common::StackLock lock(*_mutex);
	for (int i = 0; i < kNumChannels; i++) {
		if (_channels[i] != 0 && !_channels[i]->_permanent) {
			delete _channels[i];
			_channels[i] = 0;
		}
	}
}

void Mixer::stopID(int id) {
	Common::StackLock lock(*_mutex);
	for (int i = 0; i < kNumChannels; i++) {
		if (_channels[i] != 0 && _channels[i]->_id == id) {
			delete _channels[i];
			_channels[i] = 0;
		}
	}
}

void Mixer::stopHandle(SoundHandle handle) {
	Common::StackLock lock(*_mutex);
	const uint index = handle.value() % kNumChannels;
	if (findChannel(handle)) {
		delete _channels[index];
		_channels[index] = 0;
	}
}

// The flag is a plain switch, not a count: resuming everything also resumes channels that were
// paused one by one.
void Mixer::pauseAll(bool paused) {
	Common::StackLock lock(*_mutex);
	for (int i = 0; i < kNumChannels; i++) {
		if (_channels[i] != 0)
			_channels[i]->_paused = paused;
	}
}

void Mixer::pauseID(int id, bool paused) {
	Common::StackLock lock(*_mutex);
	for (int i = 0; i < kNumChannels; i++) {
		if (_channels[i] != 0 && _channels[i]->_id == id) {
			_channels[i]->_paused = paused;
			return;
		}
	}
}

void Mixer::pauseHandle(SoundHandle handle, bool paused) {
	Common::StackLock lock(*_mutex);
	if (Channel *chan = findChannel(handle))
		chan->_paused = paused;
}

bool Mixer::isSoundHandleActive(SoundHandle handle) {
	Common::StackLock lock(*_mutex);
	return findChannel(handle) != 0;
}

bool Mixer::isSoundIDActive(int id) {
	Common::StackLock lock(*_mutex);
	for (int i = 0; i < kNumChannels; i++) {
		if (_channels[i] != 0 && _channels[i]->_id == id)
			return true;
	}
	return false;
}

int Mixer::getSoundID(SoundHandle handle) {
	Common::StackLock lock(*_mutex);
	Channel *chan = findChannel(handle);
	return chan ? chan->_id : 0;
}

bool Mixer::hasActiveChannelOfType(SoundType type) {
	Common::StackLock lock(*_mutex);
	for (int i = 0; i < kNumChannels; i++) {
		if (_channels[i] != 0 && _channels[i]->_type == type)
			return true;
	}
	return false;
}

// Takes effect with the next mix pass, where Channel::mix works out its two volumes anew.
void Mixer::setChannelVolume(SoundHandle handle, byte volume) {
	Common::StackLock lock(*_mutex);
	if (Channel *chan = findChannel(handle))
		chan->_volume = volume;
}

void Mixer::setChannelBalance(SoundHandle handle, int8 balance) {
	Common::StackLock lock(*_mutex);
	if (Channel *chan = findChannel(handle))
		chan->_balance = balance;
}

uint32 Mixer::getSoundElapsedTime(SoundHandle handle) {
	Common::StackLock lock(*_mutex);
	Channel *chan = findChannel(handle);
	return chan ? chan->getElapsedTime() : 0;
}

void Mixer::setVolumeForSoundType(SoundType type, int volume) {
	// The type is used directly as an index into the four volumes.
	assert(0 <= (int)type && (int)type < 4);
	if (volume > kMaxMixerVolume)
		volume = kMaxMixerVolume;
	else if (volume < 0)
		volume = 0;
	_volumeForSoundType[type] = volume;
}

int Mixer::getVolumeForSoundType(SoundType type) const {
	assert(0 <= (int)type && (int)type < 4);
	return _volumeForSoundType[type];
}

Channel::Channel(Mixer *mixer, SoundType type, AudioStream *input, bool autoFree, bool reverseStereo, int id,
                 bool permanent)
	: _type(type), _mixer(mixer), _autoFree(autoFree), _permanent(permanent), _volume(Mixer::kMaxChannelVolume),
	  _balance(0), _paused(false), _id(id), _samplesConsumed(0), _samplesDecoded(0), _mixerTimeStamp(0),
	  _converter(0), _input(input) {
	assert(mixer);
	assert(input);
	// makeRateConverter must get a rate it can handle, so playInputStream runs checkPlayableRate
	// before it constructs a channel.
	_converter = makeRateConverter((uint)_input->getRate(), mixer->getOutputRate(), _input->isStereo(), reverseStereo);
}

Channel::~Channel() {
	delete _converter;
	if (_autoFree)
		delete _input;
}

void Channel::mix(int16 *data, uint len) {
	assert(_input);

	// Out of data for now is not the end of the stream: the channel adds nothing in this pass but
	// keeps its slot until endOfStream().
	if (_input->endOfData())
		return;

	// Full volumes give 256 * 255 = 65280, and 65280 / 255 = 256 per side. A balance of -64 leaves
	// the left at 256 and brings the right to 63 * 65280 / (255 * 127) = 126.
	const int vol = _mixer->getVolumeForSoundType(_type) * _volume;
	uint16 volLeft, volRight;
	if (_balance == 0) {
		volLeft = (uint16)(vol / Mixer::kMaxChannelVolume);
		volRight = (uint16)(vol / Mixer::kMaxChannelVolume);
	} else if (_balance < 0) {
		volLeft = (uint16)(vol / Mixer::kMaxChannelVolume);
		volRight = (uint16)(((127 + _balance) * vol) / (Mixer::kMaxChannelVolume * 127));
	} else {
		volLeft = (uint16)(((127 - _balance) * vol) / (Mixer::kMaxChannelVolume * 127));
		volRight = (uint16)(vol / Mixer::kMaxChannelVolume);
	}

	// Must precede the addition below: the new block is only starting to play, so getElapsedTime
	// covers it by the clock instead of counting it in full.
	_samplesConsumed = _samplesDecoded;
	_mixerTimeStamp = g_system->getMillis();

	_converter->flow(*_input, data, len, volLeft, volRight);

	// Counted in frames at the output rate, whatever the stream's own rate, which is why
	// getElapsedTime divides by the output rate.
	_samplesDecoded += len;
}

// At 22050 Hz, 55125 consumed frames give 2 seconds and a rest of 11025 frames, or 500 ms; 12 ms
// after the latest pass the result is 2512.
uint32 Channel::getElapsedTime() {
	if (_mixerTimeStamp == 0)
		return 0;

	const uint32 rate = _mixer->getOutputRate();
	if (rate == 0)
		return 0;
	// Splitting off whole seconds keeps 1000 * consumed from overflowing.
	const uint32 seconds = _samplesConsumed / rate;
	const uint32 milliseconds = (1000 * (_samplesConsumed % rate)) / rate;
	const uint32 delta = g_system->getMillis() - _mixerTimeStamp;

	return 1000 * seconds + milliseconds + delta;
}

} // End of namespace Audio
