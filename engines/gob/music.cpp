#include "engines/gob/music.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/game.h"
#include "engines/gob/gob.h"
#include "engines/gob/util.h"

#include <string.h>

namespace Gob {

namespace {

// The operators of the nine voices; each carrier is its modulator + 3.
const byte kVoiceOperators[Adlib::kVoices] = { 0, 1, 2, 8, 9, 10, 16, 17, 18 };

// The commands of the event stream (the high nibble; the low one is the
// voice).
enum AdlibCommand {
	kNoteVolume = 0x00,
	kNoteOff = 0x80,
	kNoteOn = 0x90,
	kPitchBend = 0xA0,
	kVolume = 0xB0,
	kInstrument = 0xC0,
	kSpecial = 0xF0
};

enum {
	kEndOfMusic = 0xFF,
	kLongWait = 0x80,
	kHeaderSize = 3,
	kInstrumentWords = 28,
	kOperatorWords = 13,
	kHighestNote = 95
};

const char *const kTrackFiles[] = { "musmac2.adl", "musmac3.adl", "musmac4.adl", "musmac5.adl", "musmac6.adl" };

} // End of anonymous namespace

Adlib::Adlib(GobEngine *vm)
	: _repeat(-1), _vm(vm), _opl(0), _rate(0), _data(0), _ownsData(false), _dataSize(0), _pos(0), _slot(-1),
	  _instruments(0), _wait(0), _playing(false), _starting(true), _ended(false), _stopped(false) {
	memset(_baseNote, 0, sizeof(_baseNote));
	memset(_bendShift, 0, sizeof(_bendShift));
	memset(_bendRow, 0, sizeof(_bendRow));
	memset(_keyOn, 0, sizeof(_keyOn));
	memset(_lastNote, 0, sizeof(_lastNote));
	Audio::Mixer *mixer = _vm->mixer();
	_rate = (int)mixer->getOutputRate();
	_opl = createAdlibOPL(_rate);
	setFreqTable();
	mixer->playInputStream(Audio::Music, &_handle, this, -1, 255, 0, false, true);
}

Adlib::~Adlib() {
	_vm->mixer()->stopHandle(_handle);
	Common::StackLock lock(_mutex);
	if (_opl)
		oplDestroy(_opl);
	if (_ownsData)
		delete[] _data;
}

void Adlib::setFreqTable() {
	for (int row = 0; row < kBendRows; row++) {
		int32 v = (int32)((10000 + 24 * row) * 52088LL / 250000);
		v = (int32)((int64)v * 16384 * 9 / 111875);
		for (int col = 0; col < 12; col++) {
			_freqTable[row][col] = (uint16)((v + 4) >> 3);
			v = v * 106 / 100;
		}
	}
}

void Adlib::writeOPL(byte reg, byte value) {
	debugChannel(6, kDebugMusic, "writeOPL(%02X, %02X)", reg, value);
	if (_opl)
		oplWriteRegister(_opl, reg, value);
}

uint32 Adlib::eventStart() const {
	return kHeaderSize + (uint32)_instruments * kInstrumentSize;
}

void Adlib::resetChip() {
	_starting = true;
	if (_opl)
		oplReset(_opl);
	_wait = 0;
	memset(_baseNote, 0, sizeof(_baseNote));
	memset(_bendShift, 0, sizeof(_bendShift));
	memset(_bendRow, 0, sizeof(_bendRow));
	memset(_keyOn, 0, sizeof(_keyOn));
	setFreqTable();
	for (int voice = 0; voice < kVoices; voice++) {
		writeOPL(0xA0 + voice, 0);
		writeOPL(0xB0 + voice, 0);
		writeOPL(0xE0 + kVoiceOperators[voice], 0);
		writeOPL(0xE0 + ((kVoiceOperators[voice] + 3) & 0x1F), 0);
	}
	writeOPL(0x01, 0x20);
}

void Adlib::loadInstrument(int voice, int instrument, bool set) {
	// Any instrument the data holds may be named, listed or not: the bytes
	// behind the list are read as one. Only one that ends past the data
	// is refused.
	if (voice < 0 || voice >= kVoices || !instrumentInData(instrument)) {
		warning("Adlib: instrument %d for voice %d does not exist", instrument, voice);
		return;
	}
	const byte *words = _data + kHeaderSize + instrument * kInstrumentSize;
	int channel = 0;
	for (int op = 0; op < 2; op++) {
		// The operator's 13 words and, behind them, the waveforms; words
		// past the instrument's 28 are never used and not read.
		int16 p[27];
		for (int i = 0; i < 27; i++) {
			const int word = kOperatorWords * op + i;
			p[i] = word < kInstrumentWords ? (int16)(words[2 * word] | (words[2 * word + 1] << 8)) : 0;
		}
		channel = kVoiceOperators[voice] + 3 * op;
		writeOPL(0xBD, 0);
		writeOPL(0x08, 0);
		writeOPL(0x40 + channel, (byte)(((p[0] & 3) << 6) | (p[8] & 0x3F)));
		if (op == 0)
			writeOPL(0xC0 + voice, (byte)(((p[2] & 7) << 1) | (1 - (p[12] & 1))));
		writeOPL(0x60 + channel, (byte)(((p[3] & 0xF) << 4) | (p[6] & 0xF)));
		writeOPL(0x80 + channel, (byte)(((p[4] & 0xF) << 4) | (p[7] & 0xF)));
		writeOPL(0x20 + channel, (byte)(((p[9] & 1) << 7) | ((p[10] & 1) << 6) | ((p[5] & 1) << 5) |
		                                ((p[11] & 1) << 4) | (p[1] & 0xF)));
		writeOPL(0xE0 + channel, (byte)((op == 0 ? p[26] : p[14]) & 3));
	}
	if (set)
		writeOPL(0x40 + channel, 0);
}

bool Adlib::instrumentInData(int instrument) const {
	return _data && instrument >= 0 &&
	       kHeaderSize + (uint32)(instrument + 1) * kInstrumentSize <= _dataSize;
}

void Adlib::loadInstruments() {
	// Every voice takes its instrument; short music leaves the voices
	// whose instruments would end past the data as they are.
	for (int i = 0; i < kVoices; i++) {
		if (instrumentInData(i))
			loadInstrument(i, i, true);
	}
}

void Adlib::setVoiceVolume(int voice, byte volume) {
	if (voice >= kVoices)
		return;
	writeOPL(0x40 + kVoiceOperators[voice] + 3, (byte)(63 - (volume * 126 + 127) / 254));
}

void Adlib::setNote(int voice, int value, bool keyOn, bool bend) {
	if (voice >= kVoices)
		return;
	int note;
	if (bend) {
		const int32 shifted = (value * 3200 - 204800) / 8192;
		_bendShift[voice] = (int16)(shifted >= 0 ? shifted / 25 : -((-shifted + 24) / 25));
		_bendRow[voice] = (int16)(shifted - 25 * _bendShift[voice]);
		note = _baseNote[voice];
	} else {
		_keyOn[voice] = keyOn;
		note = value - 12;
		_baseNote[voice] = (int16)note;
	}
	const int index = MIN<int>((byte)(note + _bendShift[voice]), kHighestNote);
	const int octave = index / 12;
	const uint16 f = _freqTable[_bendRow[voice]][index - 12 * octave];
	writeOPL(0xA0 + voice, f & 0xFF);
	writeOPL(0xB0 + voice, (byte)((f >> 8) | (octave << 2) | ((keyOn ? 1 : 0) << 5)));
	if (!f)
		warning("Voice %d, note %02X unknown\n", voice, index);
}

byte Adlib::fetch() {
	if (_pos >= _dataSize) {
		_ended = true;
		return kEndOfMusic;
	}
	return _data[_pos++];
}

void Adlib::nextEvent() {
	if (_pos >= _dataSize) {
		_ended = true;
		return;
	}
	if (_starting) {
		if (fetch() & kLongWait)
			fetch();
		_starting = false;
	}
	const byte command = fetch();
	if (_ended)
		return;
	if (command == kEndOfMusic) {
		_wait = 0;
		_ended = true;
		return;
	}
	const int voice = command & 0x0F;
	switch (command & 0xF0) {
	case kNoteVolume: {
		const byte note = fetch();
		setVoiceVolume(voice, fetch());
		_lastNote[voice] = note;
		setNote(voice, note, true, false);
		break;
	}
	case kNoteOff:
		setNote(voice, _lastNote[voice], false, false);
		break;
	case kNoteOn:
		_lastNote[voice] = fetch();
		setNote(voice, _lastNote[voice], true, false);
		break;
	case kPitchBend:
		setNote(voice, fetch(), voice < kVoices && _keyOn[voice], true);
		break;
	case kVolume:
		setVoiceVolume(voice, fetch());
		break;
	case kInstrument:
		loadInstrument(voice, fetch(), false);
		break;
	case kSpecial:
		warning("Unknown special command in ADL, stopping playback: %X", voice);
		_stopped = true;
		_ended = true;
		break;
	default:
		warning("Unknown command in ADL, stopping playback: %X", command & 0xF0);
		_stopped = true;
		_ended = true;
		break;
	}

	byte wait = fetch();
	if (wait == kEndOfMusic) {
		_ended = true;
		return;
	}
	uint32 units = wait;
	if (wait & kLongWait)
		units = ((wait & 3) << 8) | fetch();
	_wait = MAX<uint32>(units, 1) * (uint32)(_rate / 1000);
}

int Adlib::readSamples(int16 *buffer, const int numSamples) {
	Common::StackLock lock(_mutex);
	if (!_playing || !_data) {
		memset(buffer, 0, numSamples * sizeof(int16));
		return numSamples;
	}
	if (_starting) {
		memset(buffer, 0, numSamples * sizeof(int16));
		nextEvent();
		// The first read can already meet the end of the events.
		if (_ended)
			endRun();
		return numSamples;
	}
	int16 *out = buffer;
	int left = numSamples;
	while (left > 0 && _playing) {
		if (_wait != 0) {
			const int n = (int)MIN<uint32>(_wait, (uint32)left);
			if (_opl)
				oplGenerate(_opl, out, n);
			else
				memset(out, 0, n * sizeof(int16));
			out += n;
			left -= n;
			_wait -= n;
			continue;
		}
		nextEvent();
		if (_ended) {
			memset(out, 0, left * sizeof(int16));
			left = 0;
		} else if (_wait == 0) {
			_wait = 1;
		}
	}
	if (_ended)
		endRun();
	return numSamples;
}

void Adlib::endRun() {
	_starting = true;
	_ended = false;
	_pos = eventStart();
	_wait = 0;
	// Music without events ends here, whatever its repeats: played again
	// it would stay silent for ever.
	if (_stopped || _repeat == 0 || _pos >= _dataSize) {
		_playing = false;
	} else {
		if (_repeat > 0)
			_repeat--;
		resetChip();
		loadInstruments();
	}
}

void Adlib::loadData(byte *data, uint32 size, int16 slot) {
	unloadMusic();
	Common::StackLock lock(_mutex);
	_repeat = 0;
	_data = data;
	_dataSize = data ? size : 0;
	_slot = slot;
	_ownsData = false;
	// The events start behind every instrument the header counts; music
	// that counts more than it holds has no events at all, and only the
	// instruments it holds are loaded.
	_instruments = size >= kHeaderSize ? data[1] + 1 : 0;
	if ((uint32)_instruments * kInstrumentSize + kHeaderSize > _dataSize)
		warning("Adlib: the data lists %d instruments, %u bytes hold fewer", _instruments, _dataSize);
	_stopped = false;
	resetChip();
	loadInstruments();
	_pos = eventStart();
}

int Adlib::loadFile(const char *name) {
	unloadMusic();
	Common::File file;
	if (!file.open(name))
		return 0;
	const uint32 size = file.size();
	byte *data = new byte[size > 0 ? size : 1];
	file.read(data, size);
	file.close();
	// A file plays as often as asked before: the room music goes on
	// looping unless a sound opcode asked for a number of plays.
	const int32 repeat = _repeat;
	loadData(data, size, -1);
	Common::StackLock lock(_mutex);
	_ownsData = true;
	_repeat = repeat;
	return 1;
}

void Adlib::unloadMusic() {
	Common::StackLock lock(_mutex);
	_playing = false;
	_slot = -1;
	if (_ownsData)
		delete[] _data;
	_data = 0;
	_dataSize = 0;
	_ownsData = false;
}

void Adlib::startMusic() {
	Common::StackLock lock(_mutex);
	if (_data)
		_playing = true;
}

void Adlib::stopMusic() {
	Common::StackLock lock(_mutex);
	_playing = false;
}

void Adlib::playTrack(const char *name) {
	if (_playing)
		return;
	debugChannel(1, kDebugMusic, "Adlib::playTrack(%s)", name);
	unloadMusic();
	loadFile(kTrackFiles[_vm->_util->getRandom(ARRAYSIZE(kTrackFiles))]);
	startMusic();
}

void Adlib::playRoomMusic() {
	// The Macintosh release plays the scenes' music of the CD release.
	if (const char *track = CDROM::sceneMusicTrack(_vm->_game->_totName))
		playTrack(track);
}

} // End of namespace Gob
