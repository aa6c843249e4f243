/*
 * Plays XMIDI music and sound effects through one MIDI driver. Two parsers, one for music and one
 * for effects, send their events back to this object, where send() scales volumes, translates
 * programs and maps the 16 MIDI channels to driver channels allocated on first use. The driver's
 * timer calls onTimer(), which advances a fade and then runs the parsers; _eventFromMusic tells
 * metaEvent() which of them is speaking. _mutex keeps timer ticks and game calls apart. A file
 * must be loaded before playTrack() or playSoundEffect() does anything.
 */
#include "engines/kyra/sound.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "sound/midiparser.h"

#include <string.h>

namespace Kyra {

namespace {

enum {
	kFadeMillis = 2000,
	kLockedChannels = 16,
	kPercussion = 9,
	// The one channel whose volume starts at 100 rather than 50, until a
	// track sets it.
	kLoudChannel = 10,
	kCtrlVolume = 7,
	kCtrlLockFirst = 110,
	kCtrlLockSecond = 111,
	kCtrlLoop = 116,
	kCtrlAllNotesOff = 123,
	kMetaEndOfTrack = 0x2F
};

} // End of anonymous namespace

SoundMidiPC::SoundMidiPC(KyraEngine *engine, Audio::Mixer *mixer, MidiDriver *driver)
	: Sound(engine, mixer), _driver(driver), _nativeMT32(false), _useC55(false), _musicVolume(0), _isPlaying(false),
	  _sfxIsPlaying(false), _fadeStartTime(0), _fadeMusicOut(false), _eventFromMusic(false), _parser(0), _parserSource(0),
	  _soundEffect(0), _soundEffectSource(0) {
	// Slots 0 to 15 of _channel serve the MIDI channels directly, slots 16 to 31 serve them once
	// locked. _virChannel names the slot in use for each.
	memset(_channel, 0, sizeof(_channel));
	for (int i = 0; i < 16; ++i) {
		_virChannel[i] = i;
		_channelVolume[i] = 50;
	}
	_channelVolume[kLoudChannel] = 100;
	const int ret = open();
	if (ret != MERR_NONE && ret != MERR_ALREADY_OPEN)
		error("couldn't open midi driver");
}

SoundMidiPC::~SoundMidiPC() {
	unloadMusic();
	unloadSoundEffect();
	Common::StackLock lock(_mutex);
	// The callback is removed before the driver closes, so that no tick reaches an object being
	// destroyed.
	if (_driver)
		_driver->setTimerCallback(0, 0);
	close();
}

int SoundMidiPC::open() {
	return openWithTimer(_driver, this, &onTimer);
}

void SoundMidiPC::close() {
	if (_driver)
		_driver->close();
	_driver = 0;
}

byte SoundMidiPC::scaledVolume(int channel) const {
	// A channel at 100 under a music volume of 128 gets 100 * 128 / 255 = 50.
	return (byte)(_channelVolume[channel] * _musicVolume / 255);
}

void SoundMidiPC::setVolume(int volume) {
	Common::StackLock lock(_mutex);
	volume = CLIP(volume, 0, 255);
	if (volume == _musicVolume)
		return;
	_musicVolume = (uint8)volume;
	// Locked slots share the volume of their MIDI channel: slot 26 takes that of channel 10.
	for (int i = 0; i < 32; ++i)
		if (_channel[i])
			_channel[i]->setVolume(scaledVolume(i & 15));
}

void SoundMidiPC::send(uint32 b) {
	const int channel = b & 0x0F;
	const uint32 command = b & 0xF0;
	const int data1 = (b >> 8) & 0x7F;
	if (command == 0xB0 && data1 == kCtrlLoop) {
		debugChannel(3, kDebugSound, "SoundMidiPC: Looping song");
		// playTrack() turns looping off, so a track repeats only once it has sent this controller.
		if (_parser)
			_parser->property(MidiParser::MP_AUTO_LOOP, 1);
		return;
	}
	if (command == 0xB0 && (data1 == kCtrlLockFirst || data1 == kCtrlLockSecond) && channel != kPercussion) {
		// Either controller moves the channel to the slot 16 higher, where it stays until the
		// music's end of track restores the map. A second one changes nothing.
		if (_virChannel[channel] == channel) {
			const int locked = channel + kLockedChannels;
			_virChannel[channel] = locked;
			if (!_channel[locked] && _driver)
				_channel[locked] = _driver->allocateChannel();
			if (_channel[locked])
				_channel[locked]->setVolume(scaledVolume(channel));
		}
		return;
	}
	if (command == 0xB0 && data1 == kCtrlVolume) {
		// The unscaled value is kept so that setVolume() can scale it anew; the driver gets the
		// scaled one.
		_channelVolume[channel] = (byte)((b >> 16) & 0x7F);
		b = (b & 0xFF00FFFF) | ((uint32)scaledVolume(channel) << 16);
	} else if (command == 0xC0 && !_nativeMT32 && !_useC55) {
		b = (b & 0xFFFF00FF) | ((uint32)MidiDriver::mt32ToGm[data1] << 8);
	} else if (command == 0xB0 && data1 == kCtrlAllNotesOff) {
		// Dropped when the channel's own slot is empty: going on could allocate a driver channel
		// merely to silence it.
		if (!_channel[channel])
			return;
	}

	const int target = _virChannel[channel];
	// When allocation fails the event is lost, and the next one tries again.
	if (!_channel[target] && _driver) {
		_channel[target] = channel == kPercussion ? _driver->getPercussionChannel() : _driver->allocateChannel();
		if (_channel[target])
			_channel[target]->setVolume(scaledVolume(channel));
	}
	if (_channel[target])
		_channel[target]->send(b);
}

void SoundMidiPC::metaEvent(byte type, byte *data, uint16 length) {
	if (type == kMetaEndOfTrack) {
		if (_eventFromMusic) {
			for (int i = 0; i < 16; ++i)
				_virChannel[i] = i;
		} else {
			_sfxIsPlaying = false;
		}
		return;
	}
	if (_driver)
		_driver->metaEvent(type, data, length);
}

void SoundMidiPC::loadSoundFile(uint file) {
	const Common::String name = Common::String(soundFilename(file)) + (_useC55 ? ".C55" : ".XMI");
	uint32 size = 0;
	byte *data = _engine->resource()->fileData(name.c_str(), &size);
	if (!data) {
		warning("couldn't load '%s'", name.c_str());
		return;
	}
	loadMusic(data, size);
	// Read a second time because each parser has its own buffer, freed separately when it is
	// unloaded.
	data = _engine->resource()->fileData(name.c_str(), &size);
	if (!data) {
		warning("couldn't load '%s'", name.c_str());
		return;
	}
	loadSoundEffect(data, size);
}

MidiParser *SoundMidiPC::makeParser(byte *data, uint32 size, const char *role) {
	MidiParser *parser = MidiParser::createXMIDIParser();
	KYRA_ASSERT_NAMED(parser, role);
	// On failure the data is not freed here: the caller has already stored the pointer, and its
	// unload method deletes it.
	if (!parser->loadMusic(data, size)) {
		warning("Error reading track");
		delete parser;
		return 0;
	}
	parser->setMidiDriver(this);
	parser->setTimerRate(getBaseTempo());
	parser->setTempo(0);
	return parser;
}

void SoundMidiPC::loadMusic(byte *data, uint32 size) {
	unloadMusic();
	Common::StackLock lock(_mutex);
	_parserSource = data;
	_parser = makeParser(data, size, "_parser");
}

void SoundMidiPC::loadSoundEffect(byte *data, uint32 size) {
	unloadSoundEffect();
	Common::StackLock lock(_mutex);
	_soundEffectSource = data;
	_soundEffect = makeParser(data, size, "_soundEffect");
	if (_soundEffect)
		_soundEffect->property(MidiParser::MP_AUTO_LOOP, 0);
}

void SoundMidiPC::unloadMusic() {
	Common::StackLock lock(_mutex);
	_isPlaying = false;
	if (_parser) {
		_parser->unloadMusic();
		// The parser goes before the data it reads.
		delete _parser;
		_parser = 0;
		_fadeMusicOut = false;
		_fadeStartTime = 0;
		setVolume(255);
	}
	// A parser that failed to load leaves its data behind.
	delete[] _parserSource;
	_parserSource = 0;
}

void SoundMidiPC::unloadSoundEffect() {
	Common::StackLock lock(_mutex);
	_sfxIsPlaying = false;
	if (_soundEffect) {
		_soundEffect->unloadMusic();
		delete _soundEffect;
		_soundEffect = 0;
	}
	delete[] _soundEffectSource;
	_soundEffectSource = 0;
}

// The timer's fade calls setVolume with the lock held; the lock is
// recursive, and taking it here keeps the game thread's changes from
// landing in the middle of a tick.
void SoundMidiPC::playTrack(uint8 track) {
	Common::StackLock lock(_mutex);
	if (!_parser || (track == 0 && !_nativeMT32) || !_musicEnabled)
		return;
	_isPlaying = true;
	// Both fade fields must be cleared. A start time left over with the flag off is what onTimer()
	// takes for a finished fade, and it would stop the new track at the next tick.
	_fadeMusicOut = false;
	_fadeStartTime = 0;
	setVolume(255);
	_parser->setTrack(track);
	_parser->jumpToTick(0);
	_parser->setTempo(1);
	_parser->property(MidiParser::MP_AUTO_LOOP, 0);
}

void SoundMidiPC::haltTrack() {
	Common::StackLock lock(_mutex);
	if (!_parser)
		return;
	_isPlaying = false;
	_fadeMusicOut = false;
	_fadeStartTime = 0;
	setVolume(255);
	_parser->setTrack(0);
	_parser->jumpToTick(0);
	_parser->setTempo(0);
}

void SoundMidiPC::playSoundEffect(uint8 track) {
	Common::StackLock lock(_mutex);
	if (!_soundEffect || !_sfxEnabled)
		return;
	_sfxIsPlaying = true;
	_soundEffect->setTrack(track);
	_soundEffect->jumpToTick(0);
	_soundEffect->setTempo(1);
	_soundEffect->property(MidiParser::MP_AUTO_LOOP, 0);
}

void SoundMidiPC::beginFadeOut() {
	Common::StackLock lock(_mutex);
	_fadeMusicOut = true;
	_fadeStartTime = _engine->system()->getMillis();
}

void SoundMidiPC::onTimer(void *refCon) {
	static_cast<SoundMidiPC *>(refCon)->onTimer();
}

void SoundMidiPC::onTimer() {
	Common::StackLock lock(_mutex);
	if (_fadeMusicOut) {
		const uint32 now = _engine->system()->getMillis();
		// 500 ms into the fade this gives 1500 * 255 / 2000 = 191.
		if (now < _fadeStartTime + kFadeMillis)
			setVolume((int)((kFadeMillis - (now - _fadeStartTime)) * 255 / kFadeMillis));
		else
			_fadeMusicOut = false;
	}
	// The flag is off but the start time still set: the fade has just ended. Clearing the time
	// makes this run once. The volume stays down until the next start, halt or unload sets 255.
	if (!_fadeMusicOut && _fadeStartTime) {
		_fadeStartTime = 0;
		_isPlaying = false;
		_eventFromMusic = true;
		for (int channel = 0; channel < 16; ++channel)
			for (int note = 0; note < 128; ++note)
				send(0x80 | channel | (note << 8));
		for (int channel = 0; channel < 16; ++channel)
			send(0xB0 | channel | (kCtrlAllNotesOff << 8));
	}
	if (_isPlaying && _parser) {
		// Set right before the parser runs, since metaEvent() is reached from inside it.
		_eventFromMusic = true;
		_parser->onTimer();
	}
	if (_sfxIsPlaying && _soundEffect) {
		_eventFromMusic = false;
		_soundEffect->onTimer();
	}
}

} // End of namespace Kyra
