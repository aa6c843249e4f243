// The MIDI music engine: its drivers and their timer ticks, the players and
// parts it lends, the volumes, the sound type tests, and its saved state.

#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/imuse/imuse_internal.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/saveload.h"

#include <string.h>

namespace Klerm {

// The result of initialize is dropped because it is 0 whenever initialize returns; a driver that
// does not open goes to error() instead.
IMuse *IMuse::create(OSystem *syst, MidiDriver *nativeMidiDriver, MidiDriver *adlibMidiDriver) {
	IMuseInternal *engine = new IMuseInternal();
	engine->initialize(syst, nativeMidiDriver, adlibMidiDriver);
	return engine;
}

IMuseInternal::IMuseInternal()
	: _sysex(0), _native_mt32(false), _enable_gs(false), _sc55(false), _midi_adlib(0), _midi_native(0),
	  _game_id(0), _base_sounds(0), _num_sounds(0), _system(0), _paused(false), _initialized(false), _tempoFactor(0),
	  _player_limit(kNumPlayers), _recycle_players(false), _direct_passthrough(false), _queue_end(0),
	  _queue_pos(0), _queue_sound(0), _queue_adding(false), _queue_marker(0), _queue_cleared(false),
	  _master_volume(0), _music_volume(0), _trigger_count(0), _snm_trigger_index(0) {
	memset(&_timer_info_adlib, 0, sizeof(_timer_info_adlib));
	memset(&_timer_info_native, 0, sizeof(_timer_info_native));
	// Zeroed tables mean nothing is pending: a trigger with sound or id 0 is skipped, and a
	// deferred command with timeLeft 0 is idle.
	memset(_snm_triggers, 0, sizeof(_snm_triggers));
	memset(_channel_volume, 0, sizeof(_channel_volume));
	memset(_channel_volume_eff, 0, sizeof(_channel_volume_eff));
	memset(_volchan_table, 0, sizeof(_volchan_table));
	memset(_cmd_queue, 0, sizeof(_cmd_queue));
	memset(_deferredCommands, 0, sizeof(_deferredCommands));
}

IMuseInternal::~IMuseInternal() {
	// The drivers are the engine's until terminate; one never terminated is
	// closed here so that no timer calls into a gone engine.
	if (_midi_adlib || _midi_native)
		terminate();
}

// The drivers take a plain function and one data pointer, so the pointer leads to a binding that
// names both the engine and the driver that ticked. on_timer needs the driver to know which
// players to advance.
void IMuseInternal::midiTimerCallback(void *data) {
	TimerBinding *info = (TimerBinding *)data;
	info->engine->on_timer(info->driver);
}

int IMuseInternal::initialize(OSystem *syst, MidiDriver *native, MidiDriver *adlib) {
	_system = syst;
	_midi_native = native;
	_midi_adlib = adlib;
	if (native) {
		// The binding is filled before setTimerCallback is given its address. It is a member, so
		// the pointer stays good for as long as the engine lives.
		_timer_info_native.engine = this;
		_timer_info_native.driver = native;
		const int result = native->open();
		if (result)
			error("IMuse initialization - %s", MidiDriver::getErrorName(result));
		native->setTimerCallback(&_timer_info_native, &midiTimerCallback);
	}
	if (adlib) {
		_timer_info_adlib.engine = this;
		_timer_info_adlib.driver = adlib;
		const int result = adlib->open();
		if (result)
			error("IMuse initialization - %s", MidiDriver::getErrorName(result));
		adlib->setTimerCallback(&_timer_info_adlib, &midiTimerCallback);
	}
	// Zero means that no factor has been set, so a factor already stored through property is kept.
	if (!_tempoFactor)
		_tempoFactor = 100;
	_master_volume = 255;
	// A limit of 127 in _volchan_table is above the eight players there are, so setVolumeChannel
	// starts out treating each channel as unlimited.
	for (int i = 0; i < 8; i++)
		_channel_volume[i] = _channel_volume_eff[i] = _volchan_table[i] = 127;
	initPlayers();
	initQueue();
	initParts();
	// Set last: the timers are already hooked up above, and on_timer returns at once until this is
	// true, so no tick meets half-built players or queue state.
	_initialized = true;
	return 0;
}

void IMuseInternal::initPlayers() {
	for (int i = 0; i < kNumPlayers; i++) {
		_players[i].setEngine(this);
		_players[i].clear();
	}
}

void IMuseInternal::initParts() {
	for (int i = 0; i < kNumParts; i++) {
		_parts[i].init();
		_parts[i]._se = this;
		_parts[i]._slot = i;
	}
}

// Equal positions make the ring empty. The entries themselves stay, since only those from
// _queue_pos up to _queue_end are read.
void IMuseInternal::initQueue() {
	_queue_adding = false;
	_queue_pos = 0;
	_queue_end = 0;
	_trigger_count = 0;
}

// --- Public operations ---

void IMuseInternal::setMusicVolume(int vol) {
	Common::StackLock lock(_mutex, "IMuseInternal::setMusicVolume()");
	if (vol > 255)
		vol = 255;
	if (vol < 0)
		vol = 0;
	// An unchanged volume needs no work, as the effective volumes follow from values that did not
	// change.
	if (_music_volume == vol)
		return;
	_music_volume = (byte)vol;
	// Scaling goes in two steps, rounding down each time. With master 200 and music 128, vol
	// becomes 25600 / 255 = 100, and a channel volume of 127 then gives 12700 / 255 = 49.
	vol = _master_volume * _music_volume / 255;
	for (int i = 0; i < 8; i++)
		_channel_volume_eff[i] = (uint16)(_channel_volume[i] * vol / 255);
	// While paused, the new volume is only stored; pause(false) calls updateVolumes, which brings
	// it to the players.
	if (!_paused)
		updateVolumes();
}

void IMuseInternal::startSound(int sound) {
	Common::StackLock lock(_mutex, "IMuseInternal::startSound()");
	startSoundNow(sound);
}

void IMuseInternal::stopSound(int sound) {
	Common::StackLock lock(_mutex, "IMuseInternal::stopSound()");
	stopSoundNow(sound);
}

void IMuseInternal::stopAllSounds() {
	Common::StackLock lock(_mutex, "IMuseInternal::stopAllSounds()");
	stopAllNow();
}

int IMuseInternal::getSoundStatus(int sound) {
	Common::StackLock lock(_mutex, "IMuseInternal::getSoundStatus()");
	return soundStatus(sound, true);
}

// Several players may run at once, so the one furthest along decides. The result is 0 when nothing
// plays.
int IMuseInternal::getMusicTimer() {
	Common::StackLock lock(_mutex, "IMuseInternal::getMusicTimer()");
	int best = 0;
	for (Player &p : _players) {
		if (p.isActive()) {
			const int timer = p.getMusicTimer();
			if (timer > best)
				best = timer;
		}
	}
	return best;
}

// May be called again: the driver pointers are taken out and cleared under the lock, so a second
// call finds both null and closes nothing twice. The destructor relies on the same pointers to see
// whether this has run.
void IMuseInternal::terminate() {
	MidiDriver *adlib, *native;
	{
		Common::StackLock lock(_mutex, "IMuseInternal::terminate()");
		_initialized = false;
		// The players are cleared while the drivers still exist and are open, before the pointers
		// to them are given up.
		stopAllNow();
		adlib = _midi_adlib;
		native = _midi_native;
		_midi_adlib = _midi_native = 0;
		if (adlib)
			adlib->setTimerCallback(0, 0);
		if (native)
			native->setTimerCallback(0, 0);
	}
	// The devices are closed without the lock: closing the AdLib one stops
	// its mixer channel, and the mixer holds its own lock while it runs the
	// device's timer, which waits for this one. A timer that runs now finds
	// the engine ended and returns.
	if (adlib) {
		adlib->close();
		delete adlib;
	}
	if (native) {
		// The reset has to go out before close, while the device can still receive it. The driver
		// is passed as an argument because _midi_native is already null here.
		if (_native_mt32)
			sendMt32Reset(native);
		native->close();
		delete native;
	}
}

void IMuseInternal::on_timer(MidiDriver *midi) {
	Common::StackLock lock(_mutex, "IMuseInternal::on_timer()");
	if (_paused || !_initialized)
		return;
	// With two drivers this runs twice as often as either one ticks, so only the native driver's
	// tick counts down the deferred commands. The AdLib tick does it when there is no native
	// driver.
	if (midi == _midi_native || !_midi_native)
		runDeferredCommands(midi);
	// Each player moves only on the tick of the driver it plays through; otherwise two drivers
	// would advance it at double speed.
	for (Player &p : _players) {
		if (p.isActive() && p.getMidiDriver() == midi)
			p.onTimer();
	}
}

void IMuseInternal::pause(bool paused) {
	Common::StackLock lock(_mutex, "IMuseInternal::pause()");
	if (_paused == paused)
		return;
	// The music volume is 0 just while updateVolumes runs and is then put back, so the user's
	// setting survives the pause and the matching call with false works from the real value.
	const byte volume = _music_volume;
	if (paused)
		_music_volume = 0;
	updateVolumes();
	_music_volume = volume;
	// Controller 123 is MIDI's all notes off, sent here on each of the 16 channels. For i = 2 the
	// message has status byte 0xB2 and first data byte 123. It goes out on pausing and on
	// resuming.
	if (_midi_native && _native_mt32) {
		for (int i = 0; i < 16; i++)
			_midi_native->send((123 << 8) | 0xB0 | i);
	}
	// From here on on_timer returns early, so sequences and deferred commands stand still until
	// the pause ends.
	_paused = paused;
}

// Unlike getSoundStatus, this counts a sound that is fading out. A start still waiting in the
// queue or among the deferred commands (status 2) counts as active too.
int IMuseInternal::get_sound_active(int sound) {
	Common::StackLock lock(_mutex, "IMuseInternal::get_sound_active()");
	return soundStatus(sound, false) != 0;
}

int32 IMuseInternal::doCommand(int numargs, int a[]) {
	Common::StackLock lock(_mutex, "IMuseInternal::doCommand()");
	return runCommand(numargs, a);
}

// Does what initQueue does and also raises _queue_cleared, which initQueue leaves as it was.
int IMuseInternal::clearQueue() {
	_queue_cleared = true;
	_trigger_count = 0;
	_queue_adding = false;
	_queue_pos = 0;
	_queue_end = 0;
	return 0;
}

// The table is kept by pointer, not copied, so it must outlive its use here. Number 0 is never
// looked up, which leaves 1 to count - 1 as usable sounds.
void IMuseInternal::setBase(byte **base, int count) {
	Common::StackLock lock(_mutex, "IMuseInternal::setBase()");
	_base_sounds = base;
	_num_sounds = count;
}

uint32 IMuseInternal::property(int prop, uint32 value) {
	Common::StackLock lock(_mutex, "IMuseInternal::property()");
	switch (prop) {
	case PROP_TEMPO_BASE:
		// A value outside 50 to 200 is ignored and the earlier factor stays.
		if (value >= 50 && value <= 200)
			_tempoFactor = (int)value;
		break;
	case PROP_NATIVE_MT32:
		_native_mt32 = value != 0;
		// The instruments keep their own copy of the flag, shared by them all, so it has to change
		// together with the engine's.
		Instrument::setNativeMT32(_native_mt32);
		if (_midi_native && _native_mt32)
			sendMt32Setup(_midi_native);
		break;
	case PROP_GS:
		_enable_gs = value != 0;
		if (_midi_native) {
			// A driver not marked as MT-32 gets the setup whether GS is turned on or off. One
			// marked as MT-32 gets it only when GS is turned on, so PROP_NATIVE_MT32 has to be set
			// before PROP_GS to have a say here.
			if (!_native_mt32) {
				sendGmGsSetup(_midi_native);
			} else if (value) {
				_sc55 = true;
				sendGmGsSetup(_midi_native);
			}
		}
		break;
	case PROP_LIMIT_PLAYERS:
		// Lowering the limit stops nothing that already plays; allocatePlayer just no longer looks
		// at the players past it.
		if (value >= 1 && value <= kNumPlayers)
			_player_limit = (int)value;
		break;
	case PROP_RECYCLE_PLAYERS:
		_recycle_players = value != 0;
		break;
	case PROP_DIRECT_PASSTHROUGH:
		_direct_passthrough = value != 0;
		break;
	case PROP_GAME_ID:
		_game_id = (int)value;
		break;
	default:
		break;
	}
	return 0;
}

void IMuseInternal::addSysexHandler(byte, SysexHandler handler) {
	Common::StackLock lock(_mutex, "IMuseInternal::property()");
	_sysex = handler;
}

// --- Sounds ---


byte *IMuseInternal::findStartOfSound(int sound, uint32 *size) {
	byte *block = soundBlock(sound);
	// The table is the engine's: a sound past its count has no entry.
	if (!block) {
		debug(1, "IMuseInternal::findStartOfSound(): Sound %d doesn't exist", sound);
		return 0;
	}
	byte *data = block + ResourceManager::kBlockHeaderSize;
	const uint32 total = READ_LE_UINT32(block);
	byte *start = 0;
	// The third byte tells a bare "RO" sequence from the "ROL " tag, whose data is wrapped and
	// goes on to the search below.
	if (total >= 3 && !memcmp(data, "RO", 2) && data[2] != 'L') {
		start = data;
	} else if (total >= 6 && !memcmp(data + 4, "SO", 2)) {
		start = data + 4;
	} else {
		// A standard MIDI or IFF header is looked for at offsets 8 to 55, and only where four
		// whole bytes remain. Found at offset 24 of a 1000 byte resource, it leaves a size of 976.
		for (uint32 i = 8; i < 56 && i + 4 <= total; i++) {
			if (!memcmp(data + i, "MThd", 4) || !memcmp(data + i, "FORM", 4)) {
				start = data + i;
				break;
			}
		}
	}
	if (!start) {
		debug(3, "IMuseInternal::findStartOfSound(): Failed to align on sound %d", sound);
		return 0;
	}
	if (size)
		*size = total - (uint32)(start - data);
	return start;
}

namespace {

// The bytes of a sound's data that the type tests read: past the block's
// end they read as 0, so a short block is told by what it holds.
struct SoundBytes {
	const byte *data;
	uint32 size;
	byte operator[](uint32 i) const { return i < size ? data[i] : 0; }
	uint32 tag() const { return MKTAG((*this)[0], (*this)[1], (*this)[2], (*this)[3]); }
	bool holds(uint32 at, const char *two) const { return (*this)[at] == two[0] && (*this)[at + 1] == two[1]; }
};

} // End of anonymous namespace

// Tells whether the sound may go to the native driver. A sound without a block counts as not MIDI,
// while a tag that is not known ends in error().
bool IMuseInternal::isMidiSound(int sound) {
	byte *block = soundBlock(sound);
	if (!block)
		return false;
	const SoundBytes d = {block + ResourceManager::kBlockHeaderSize, READ_LE_UINT32(block)};
	switch (d.tag()) {
	case MKTAG('G', 'M', 'D', ' '):
	case MKTAG('M', 'A', 'C', ' '):
	case MKTAG('M', 'I', 'D', 'I'):
	case MKTAG('R', 'O', 'L', ' '):
	case MKTAG('A', 'M', 'I', ' '):
		return true;
	case MKTAG('A', 'D', 'L', ' '):
	case MKTAG('A', 'S', 'F', 'X'):
	case MKTAG('S', 'P', 'K', ' '):
		return false;
	default:
		break;
	}
	// These two layouts have no four-letter tag. "ROL " never gets this far, as the switch has
	// already answered for it.
	if (d.holds(0, "RO") || d.holds(4, "SO"))
		return true;
	error("Unknown music type: '%c%c%c%c'", d[0], d[1], d[2], d[3]);
}

// Narrower than isMidiSound: "GMD " data and the "SO" layout are MIDI but not MT-32.
bool IMuseInternal::isMt32Sound(int sound) {
	byte *block = soundBlock(sound);
	if (!block)
		return false;
	const SoundBytes d = {block + ResourceManager::kBlockHeaderSize, READ_LE_UINT32(block)};
	switch (d.tag()) {
	case MKTAG('A', 'M', 'I', ' '):
	case MKTAG('R', 'O', 'L', ' '):
	case MKTAG('M', 'A', 'C', ' '):
		return true;
	case MKTAG('A', 'D', 'L', ' '):
	case MKTAG('A', 'S', 'F', 'X'):
	case MKTAG('G', 'M', 'D', ' '):
	case MKTAG('S', 'P', 'K', ' '):
		return false;
	case MKTAG('M', 'I', 'D', 'I'):
		// The "MIDI" tag alone does not decide this one; the two letters at offset 8 do. In a
		// shorter block they read as 0 and the answer is false.
		return d.holds(8, "HS");
	default:
		break;
	}
	if (d.holds(0, "RO"))
		return true;
	if (d.holds(4, "SO"))
		return false;
	error("Unknown music type: '%c%c%c%c'", d[0], d[1], d[2], d[3]);
}

MidiDriver *IMuseInternal::pickDriver(int sound) {
	// MIDI music falls back to the AdLib driver when there is no native one. The other kinds go to
	// AdLib even when a native driver exists. The result is null if the driver chosen was never
	// given.
	if (isMidiSound(sound) && _midi_native)
		return _midi_native;
	return _midi_adlib;
}

Player *IMuseInternal::findActivePlayer(int id) {
	for (Player &p : _players) {
		// Only the low 16 bits are compared, so -5 and 65531 name the same sound.
		if (p.isActive() && (uint16)p.getID() == (uint16)id)
			return &p;
	}
	return 0;
}

bool IMuseInternal::startSoundNow(int sound) {
	// A trigger whose command 8 names this sound will deal with it later. The request is refused
	// as long as the sound that carries the trigger is playing or pending.
	for (const IMuseTrigger &t : _snm_triggers) {
		if (t.sound && t.id && t.command[0] == 8 && t.command[1] == sound && soundStatus(t.sound, true))
			return false;
	}
	if (!findStartOfSound(sound)) {
		debug(2, "IMuseInternal::startSound(): Couldn't find sound %d", sound);
		return false;
	}
	MidiDriver *driver = pickDriver(sound);
	if (!driver)
		return false;
	// A sound that already plays is restarted in its own player, so one number never takes up two
	// of them.
	Player *player = findActivePlayer(sound);
	if (!player) {
		player = allocatePlayer(128);
		if (!player)
			return false;
	}
	if (_game_id == GID_SAMNMAX && sound == 82 && soundStatus(81, false))
		clearTriggers(81, 1);
	// allocatePlayer may hand back a player that is still busy, so whatever it was playing is
	// ended before the new sound starts.
	player->clear();
	return player->startSound(sound, driver, _direct_passthrough);
}

// An idle player is taken first. Otherwise the one with the lowest priority is, the earliest among
// equals, but only if it ranks below the request or recycling is on. With a limit of 3 and
// priorities 128, 100 and 128, a request at 128 gets the second; with all three at 128 it is
// denied unless players are recycled. The caller has to clear what it gets.
Player *IMuseInternal::allocatePlayer(byte priority) {
	Player *best = 0;
	for (int i = 0; i < _player_limit; i++) {
		Player *p = &_players[i];
		if (!p->isActive())
			return p;
		if (!best || p->getPriority() < best->getPriority())
			best = p;
	}
	if (best && (best->getPriority() < priority || _recycle_players))
		return best;
	debug(1, "Denying player request");
	return 0;
}

int IMuseInternal::stopSoundNow(int sound) {
	Player *player = findActivePlayer(sound);
	if (!player)
		return -1;
	player->clear();
	return 0;
}

int IMuseInternal::stopAllNow() {
	for (Player &p : _players) {
		if (p.isActive())
			p.clear();
	}
	return 0;
}

// Returns 1 for a playing sound, 2 for one whose start is still pending and 0 for neither. For
// sound -1 it returns the number of the first playing sound instead, or 0, and leaves pending
// starts out.
int IMuseInternal::soundStatus(int sound, bool ignoreFadeouts) const {
	for (const Player &p : _players) {
		if (!p.isActive() || (ignoreFadeouts && p.isFadingOut()))
			continue;
		if (sound == -1)
			return p.getID();
		if ((uint16)p.getID() == (uint16)sound)
			return 1;
	}
	if (sound == -1)
		return 0;
	// The mask wraps the index from 63 to 0, which works because the queue size is a power of two.
	for (int i = _queue_pos; i != _queue_end; i = (i + 1) & (kCommandQueueSize - 1)) {
		const uint16 *a = _cmd_queue[i].array;
		if (a[0] == 1 && a[1] == 8 && a[2] == (uint16)sound)
			return 2;
	}
	for (const DeferredCommand &d : _deferredCommands) {
		if (d.timeLeft && d.a == 8 && d.b == sound)
			return 2;
	}
	return 0;
}

// A part without a player is free and is taken first. Failing that, the part with the lowest
// priority is taken from its owner, provided it is not above pri. For pri 80 and parts at 60, 60
// and 90, the later 60 is taken.
Part *IMuseInternal::allocatePart(byte pri, MidiDriver *midi) {
	for (Part &part : _parts) {
		if (!part._player)
			return &part;
	}
	Part *best = 0;
	for (Part &part : _parts) {
		if (part._priEff <= pri && (!best || part._priEff <= best->_priEff))
			best = &part;
	}
	if (best) {
		best->uninit();
		// Lets waiting parts compete for any channel the taken part gave up before it is handed to
		// its new owner.
		reassignChannels(midi);
		return best;
	}
	debug(1, "Denying part request");
	return 0;
}

// Gives the driver's channels to the most important parts. Each round serves the waiting part of
// highest priority, with a free channel or with that of the least important holder. If 90 waits
// while 60 and 100 hold channels, 60 loses its own; in the next round 60 faces a lowest holder of
// 90 and the loop ends.
void IMuseInternal::reassignChannels(MidiDriver *midi) {
	if (!midi)
		return;
	for (;;) {
		Part *hipart = 0;
		for (Part &part : _parts) {
			if (part._player && part._player->getMidiDriver() == midi && !part._percussion && part._on && !part._mc &&
			    (!hipart || part._priEff >= hipart->_priEff))
				hipart = &part;
		}
		if (!hipart)
			return;
		MidiChannel *mc = midi->allocateChannel();
		if (!mc) {
			Part *lopart = 0;
			for (Part &part : _parts) {
				if (part._mc && part._mc->getDriver() == midi && (!lopart || part._priEff <= lopart->_priEff))
					lopart = &part;
			}
			// The holder must rank strictly lower. Were equals allowed to swap, two parts of the
			// same priority would take the channel from each other without end.
			if (!lopart || lopart->_priEff >= hipart->_priEff)
				return;
			lopart->off();
			mc = midi->allocateChannel();
			if (!mc)
				return;
		}
		hipart->_mc = mc;
		// The channel may have served another part, so the whole state of this one is sent once
		// _mc is set.
		hipart->sendAll();
	}
}

// A channel number outside 0 to 7 means the player is in no volume channel, and only the two
// overall volumes count. Dividing by 510 brings them to the same 0 to 127 range: 255 * 255 / 510 =
// 127.
int IMuseInternal::effectiveVolume(int chan) const {
	if (chan >= 0 && chan < 8)
		return _channel_volume_eff[chan];
	return _master_volume * _music_volume / 510;
}

// A slot past the table leaves dest unchanged.
void IMuseInternal::copyGlobalAdlibInstrument(byte slot, Instrument *dest) {
	if (slot < kNumGlobalAdlibInstruments)
		_global_adlib_instruments[slot].copyTo(dest);
}

void IMuseInternal::setGlobalAdlibInstrument(byte slot, const byte *data) {
	if (slot < kNumGlobalAdlibInstruments)
		_global_adlib_instruments[slot].setAdlib(data);
}

// --- Volumes ---

int IMuseInternal::setMasterVolume(uint vol) {
	if (vol > 255)
		vol = 255;
	if (_master_volume == vol)
		return 0;
	_master_volume = (byte)vol;
	vol = _master_volume * _music_volume / 255;
	for (int i = 0; i < 8; i++)
		_channel_volume_eff[i] = (uint16)(_channel_volume[i] * vol / 255);
	if (!_paused)
		updateVolumes();
	return 0;
}

int IMuseInternal::setChannelVolume(uint channel, uint vol) {
	if (channel >= 8 || vol > 127)
		return -1;
	_channel_volume[channel] = (uint16)vol;
	// The divisor is 255 * 255, which takes both overall volumes out in one step; at full volume
	// the result equals vol.
	_channel_volume_eff[channel] = (uint16)(vol * _master_volume * _music_volume / 65025);
	updateVolumes();
	return 0;
}

// Setting each player's volume to the value it already has makes it work out its effective volume
// afresh.
void IMuseInternal::updateVolumes() {
	for (Player &p : _players) {
		if (p.isActive())
			p.setVolume((byte)p.getVolume());
	}
}

int IMuseInternal::setVolumeChannelEntry(uint channel, uint value) {
	if (channel >= 8)
		return -1;
	_volchan_table[channel] = (uint16)value;
	return 0;
}

int IMuseInternal::getVolumeChannelEntry(uint channel) const {
	if (channel < 8)
		return _volchan_table[channel];
	return -1;
}

// Moves a playing sound into a volume channel whose table entry is the number of players it may
// hold. Returns -1 if the channel is out of range, the sound is not playing or it is in that
// channel already.
int IMuseInternal::setVolumeChannel(int sound, uint channel) {
	const int r = getVolumeChannelEntry(channel);
	if (r == -1)
		return -1;
	// There are only eight players, so a limit of 8 or more can never be reached and nobody has to
	// make room.
	if (r >= 8) {
		Player *p = findActivePlayer(sound);
		if (p && (uint16)p->_vol_chan != (uint16)channel) {
			p->_vol_chan = (int)channel;
			p->setVolume((byte)p->getVolume());
			return 0;
		}
		return -1;
	}
	Player *best = 0, *sameid = 0;
	int num = 0;
	for (Player &p : _players) {
		if (!p.isActive())
			continue;
		if ((uint16)p._vol_chan == (uint16)channel) {
			num++;
			if (!best || p.getPriority() <= best->getPriority())
				best = &p;
		} else if ((uint16)p.getID() == (uint16)sound) {
			sameid = &p;
		}
	}
	if (!sameid)
		return -1;
	// A full channel gives up its least important member, the later one among equals. With a limit
	// of 1 and one player inside, that player is stopped and the new one takes its place.
	if (num >= r && best)
		best->clear();
	sameid->_vol_chan = (int)channel;
	sameid->setVolume((byte)sameid->getVolume());
	return 0;
}

// --- Saving and loading ---

int IMuseInternal::save_or_load(Serializer *s, KlermEngine *engine) {
	Common::StackLock lock(_mutex, "IMuseInternal::save_or_load()");
	if (s->isLoading())
		stopAllNow();
	// The positions are ints in the engine but bytes in the save, so they pass through locals and
	// are written back only after a load.
	byte queuePos = (byte)_queue_pos, queueEnd = (byte)_queue_end;
	s->sync(queuePos, sleByte);
	s->sync(queueEnd, sleByte);
	s->sync(_queue_sound, sleUint16);
	s->sync(_queue_adding, sleByte);
	s->sync(_queue_marker, sleByte);
	s->sync(_queue_cleared, sleByte);
	s->sync(_master_volume, sleByte);
	s->sync(_trigger_count, sleUint16);
	s->sync(_snm_trigger_index, sleUint16, 54);
	s->sync(_channel_volume, 8, sleUint16);
	s->sync(_volchan_table, 8, sleUint16);
	for (CommandQueueEntry &e : _cmd_queue)
		s->sync(e.array, 8, sleUint16, 23);
	for (IMuseTrigger &t : _snm_triggers) {
		s->sync(t.sound, sleInt16, 54);
		s->sync(t.id, sleByte, 54);
		s->sync(t.expire, sleUint16, 54);
		s->sync(t.command, 8, sleUint16, 54);
	}
	bool ok = true;
	// The call stands before ok on purpose: each player must read its own share of the stream even
	// after another has failed, or whatever follows would be read from the wrong place.
	for (Player &p : _players)
		ok = p.saveOrLoad(s) && ok;
	for (Part &part : _parts)
		ok = part.saveOrLoad(s) && ok;
	if (s->inVersions(11, CURRENT_VER)) {
		for (Part &part : _parts)
			ok = part._instrument.saveOrLoad(s) && ok;
	} else if (s->isLoading()) {
		for (Part &part : _parts)
			part._instrument.clear();
	}
	// Saves of these versions hold eight records of 13 bytes that nothing here uses. They are read
	// and dropped so that the stream stays in step.
	if (s->isLoading() && s->inVersions(8, 16)) {
		for (int i = 0; i < 8; i++) {
			s->loadUint16();
			s->loadByte();
			s->loadByte();
			s->loadUint16();
			s->loadUint16();
			s->loadByte();
			s->loadByte();
			s->loadByte();
			s->loadUint16();
		}
	}
	if (!s->isLoading())
		return 0;

	// Masking keeps any byte from a save inside the ring: 70 becomes 6.
	_queue_pos = queuePos & (kCommandQueueSize - 1);
	_queue_end = queueEnd & (kCommandQueueSize - 1);
	for (int i = 0; i < 8; i++) {
		if (_channel_volume[i] > 127)
			_channel_volume[i] = 127;
		// The effective volumes are not saved. They are rebuilt from the loaded channel and master
		// volumes and the current music volume, which is not part of the save.
		_channel_volume_eff[i] = (uint16)(_channel_volume[i] * _master_volume * _music_volume / 65025);
	}
	// The links must make lists: a part's player must own it, and a
	// player's list must hold its own parts only.
	for (Player &p : _players) {
		int guard = 0;
		// Each part links back to the one before it: a list whose links
		// disagree could not unlink its first part, and stopping its
		// sound went round for ever.
		const Part *previous = 0;
		for (Part *part = p._parts; part && ok; part = part->_next) {
			if (part->_player != &p || part->_prev != previous || ++guard > kNumParts)
				ok = false;
			previous = part;
		}
		// A playing sound the game does not have.
		if (p.isActive() && (p._id <= 0 || p._id >= _num_sounds))
			ok = false;
	}
	if (!ok) {
		// Nothing of the bad state may play.
		for (Player &p : _players) {
			// The fields are reset directly, because stopping a player in the usual way would
			// follow the links that were just found to be bad.
			p._active = false;
			p._parts = 0;
			p._id = 0;
		}
		for (Part &part : _parts)
			part.init();
		initQueue();
		memset(_snm_triggers, 0, sizeof(_snm_triggers));
		s->fail("music state that does not hold together");
		return -1;
	}
	for (Player &p : _players) {
		if (!p.isActive())
			continue;
		// The address is not used; the call is made for its effect on the resource, ahead of the
		// player's own repair.
		if (engine)
			engine->getResourceAddress(rtSound, p.getID());
		p.fixAfterLoad();
	}
	for (Part &part : _parts) {
		if (part._player)
			part.fixAfterLoad();
	}
	// Channels are shared out last, since the choice depends on each part's player, priority and
	// on state, which must all be back in place.
	if (_midi_native)
		reassignChannels(_midi_native);
	if (_midi_adlib)
		reassignChannels(_midi_adlib);
	return 0;
}

} // End of namespace Klerm
