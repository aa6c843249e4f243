/*
 * Plays one channel's byte code on an OPL chip. The constructor reads the first delta; process
 * then counts ticks down and carries out the events that fall due, reading a new delta after each.
 * A note gets its pitch from nextEvent, is keyed by playNote and gets its levels from
 * applyChannelVolume. Register writes pass through a mirror inside the music buffer, shared by the
 * channels on that buffer. Both buffer and chip must outlive the channel, whose destructor may
 * still write a key-off.
 */
#include "engines/sky/music/adlibchannel.h"

#include "common/debug.h"
#include "sound/fmopl.h"

namespace Sky {

namespace {

// Instrument record fields.
enum {
	// Offsets into an instrument record. Records lie 16 bytes apart, and these 13 bytes of each
	// are used.
	kModAttack = 0, kCarAttack = 1, kModSustain = 2, kCarSustain = 3, kModChar = 4, kCarChar = 5,
	kModWave = 6, kCarWave = 7, kTranspose = 8, kFeedback = 9, kModLevel = 10, kCarLevel = 11, kKeyScale = 12
};

const uint8 kKeyOn = 0x20;
const uint32 kFrequencySteps = 768;

} // End of anonymous namespace

AdlibChannel::AdlibChannel(OplChip *opl, byte *musicData, uint32 musicSize, const AdlibTables &tables, uint16 startOfData)
	: _opl(opl), _writable(musicData), _readPos(startOfData), _ticksToNext(0), _loopStart(startOfData), _oplChannel(0),
	  _lastNote(0), _isActive(1), _note(0), _modulatorSlot(0), _carrierSlot(0), _instrumentData(-1),
	  _currentInstrument(0xFF), _chanVolume(0x7F), _perNoteInstrument(0), _pitchOffset(0), _lastFrequency(0),
	  _tables(tables) {
	_music.data = musicData;
	_music.size = musicSize;
	_ticksToNext = readDelta();
}

AdlibChannel::~AdlibChannel() {
	noteOff();
}

uint8 AdlibChannel::readByte() {
	return _music.readStreamByte(_readPos, _isActive, "AdLib");
}

int32 AdlibChannel::readDelta() {
	return _music.readStreamDelta(_readPos, _isActive, "AdLib");
}

uint8 AdlibChannel::instrumentByte(uint32 n) const {
	return _instrumentData < 0 ? 0 : _music.byteAt((uint32)_instrumentData + n);
}

// A value the mirror already holds is not sent again. If the mirror position lies beyond the file,
// the write goes straight to the chip.
void AdlibChannel::writeRegister(uint8 reg, uint8 value) {
	const uint32 cache = _tables.registerCache + reg;
	if (cache < _music.size) {
		if (_writable[cache] == value)
			return;
		_writable[cache] = value;
	}
	oplWriteRegister(_opl, reg, value);
}

void AdlibChannel::noteOff() {
	if (!(_note & kKeyOn))
		return;
	// Only the key-on bit is cleared; block and frequency stay, so the note fades at its own
	// pitch.
	_note &= ~kKeyOn;
	writeRegister((uint8)(0xB0 + _oplChannel), _note);
}

void AdlibChannel::setupInstrument() {
	const uint8 mod = _modulatorSlot, car = _carrierSlot;
	writeRegister((uint8)(0x60 + mod), instrumentByte(kModAttack));
	writeRegister((uint8)(0x60 + car), instrumentByte(kCarAttack));
	writeRegister((uint8)(0x80 + mod), instrumentByte(kModSustain));
	writeRegister((uint8)(0x80 + car), instrumentByte(kCarSustain));
	writeRegister((uint8)(0xE0 + mod), instrumentByte(kModWave));
	writeRegister((uint8)(0xE0 + car), instrumentByte(kCarWave));
	writeRegister((uint8)(0xC0 + _oplChannel), instrumentByte(kFeedback));
	writeRegister((uint8)(0x20 + mod), instrumentByte(kModChar));
	writeRegister((uint8)(0x20 + car), instrumentByte(kCarChar));
}

uint16 AdlibChannel::nextEvent(uint8 note) const {
	int offset = _pitchOffset - 64;
	// Lets the bend reach two full semitones upwards: 127 gives 64, or 128 steps, just as 0 gives
	// -64. The centre is 0x40.
	if (offset > 62)
		offset = _pitchOffset - 63;
	// There are 64 steps to a semitone and 768 to an octave. Note 36 with a centred bend gives
	// 2304, which is entry 0 of octave 3, so 2 * 1024 is added for block 2.
	const int16 v = (int16)(64 * note + 2 * offset);
	// Below the table's first step the lowest step is taken.
	const int i = v < 0 ? 0 : v % (int)kFrequencySteps;
	const int16 f = (int16)_music.wordAt(_tables.noteFrequencies + 2 * i);
	// The block cannot go below 0, so the lower part of the first octave halves the table's value
	// instead.
	if (v < (int)kFrequencySteps && i < 448)
		return (uint16)(f >> 1);
	return (uint16)(((v / (int)kFrequencySteps) - 1) * 1024 + (f & 0x07FF));
}

void AdlibChannel::playNote(uint8 note) {
	uint16 frequency;
	if (_perNoteInstrument) {
		const uint8 k = _music.byteAt(_tables.noteInstrumentMap + (note & 0x7F));
		if (k != _currentInstrument) {
			_currentInstrument = k;
			_instrumentData = (int32)(_tables.instruments + 16u * k);
			setupInstrument();
		}
		// With per-note instruments the pitch is the record's transpose byte; the note only
		// selects the record.
		_lastNote = instrumentByte(kTranspose);
		frequency = nextEvent(instrumentByte(kTranspose));
	} else {
		frequency = nextEvent((uint8)(note + instrumentByte(kTranspose) - 24));
	}
	_lastFrequency = frequency;
	// The low byte goes first, because the write to 0xB0 with key-on set is what starts the note.
	writeRegister((uint8)(0xA0 + _oplChannel), (uint8)frequency);
	_note = (uint8)((frequency >> 8) | kKeyOn);
	writeRegister((uint8)(0xB0 + _oplChannel), _note);
}

void AdlibChannel::applyChannelVolume(uint8 volume) {
	auto level = [&](uint8 instrumentLevel) -> uint32 {
		// With all three inputs at 127 this is 128 * 128 * 2 = 32768, times 256, shifted down to
		// 128, the highest index allowed.
		const uint32 l = ((((uint32)(instrumentLevel + 1) * (volume + 1) * 2) & 0xFFFF) * ((_chanVolume + 1) * 2)) >> 16;
		if (!(l < 0x81))
			error("Assertion failed resVol < 0x81 (%s, %d)", "engines/sky/music/adlibchannel", __LINE__);
		return l;
	};
	// Holds two settings: bits 0 and 1 for the carrier, bits 4 and 5 for the modulator. Each pair
	// moves to the top two bits of its level register.
	const uint8 keyScale = instrumentByte(kKeyScale);
	const uint32 carLevel = level(instrumentByte(kCarLevel));
	writeRegister((uint8)(0x40 + _carrierSlot), (uint8)(_music.byteAt(_tables.volumeTable + carLevel) | (keyScale << 6)));
	// With both operators audible the modulator follows the volume too;
	// otherwise its level is the instrument's own, still through the curve.
	uint32 modLevel = instrumentByte(kModLevel);
	if (instrumentByte(kFeedback) & 1)
		modLevel = level((uint8)modLevel);
	else if (!(modLevel < 0x81))
		error("Assertion failed resVol < 0x81 (%s, %d)", "engines/sky/music/adlibchannel", __LINE__);
	writeRegister((uint8)(0x40 + _modulatorSlot),
	              (uint8)(((keyScale << 2) & 0xC0) | _music.byteAt(_tables.volumeTable + modLevel)));
}

uint8 AdlibChannel::process(uint16 ticks) {
	if (!_isActive)
		return 0;
	// An event is due once the count falls below zero. The overshoot is kept, so at -2 a delta of
	// 5 leaves 3 and no time is lost.
	_ticksToNext -= ticks;
	uint8 result = 0;
	for (uint32 events = 0; _ticksToNext < 0 && _isActive; events++) {
		if (events >= kEventsPerProcess) {
			// A loop whose deltas never advance would never let time pass.
			warning("AdLib channel plays %d events without time passing; it stops", kEventsPerProcess);
			noteOff();
			_isActive = 0;
			break;
		}
		const uint8 b = readByte();
		if (!_isActive)
			break;
		if (b < 0x80) {
			_lastNote = b;
			// Keying off first makes a repeated note start again; otherwise its 0xB0 value would
			// be unchanged and the mirror would drop the write.
			noteOff();
			if (_instrumentData >= 0 || _perNoteInstrument) {
				playNote(b);
				applyChannelVolume(readByte());
			} else {
				// The volume byte is read even when nothing sounds, to keep the stream in step.
				readByte();
			}
		} else if (b == 0xFF) {
		} else if (b < 0x90) {
			_oplChannel = b & 0x0F;
			_modulatorSlot = _music.byteAt(_tables.operatorTable + 2 * _oplChannel);
			_carrierSlot = _music.byteAt(_tables.operatorTable + 2 * _oplChannel + 1);
		} else {
			// Only the low nibble picks the opcode, so 0x92 and 0xA2 act alike. 0xFF was taken
			// above as an event that only waits.
			switch (b & 0x0F) {
			case 0:
				if (readByte() == _lastNote)
					noteOff();
				break;
			case 1:
				noteOff();
				_isActive = 0;
				break;
			case 2:
				_chanVolume = 0x7F;
				_pitchOffset = 0x40;
				_currentInstrument = readByte();
				_instrumentData = (int32)(_tables.instruments + 16u * _currentInstrument);
				setupInstrument();
				break;
			case 3:
				result = readByte();
				break;
			case 5:
				_pitchOffset = readByte();
				if (_note & kKeyOn) {
					const uint16 frequency = nextEvent((uint8)(_lastNote + instrumentByte(kTranspose) - 24));
					writeRegister((uint8)(0xA0 + _oplChannel), (uint8)frequency);
					_note = (uint8)((frequency >> 8) | kKeyOn);
					writeRegister((uint8)(0xB0 + _oplChannel), _note);
				}
				break;
			case 6:
				_chanVolume = readByte();
				break;
			case 7:
				_perNoteInstrument = readByte();
				break;
			case 8:
				// The loop start, whether the initial one or one set by opcode 12, points at a
				// delta, which is what gets read next.
				_readPos = _loopStart;
				break;
			case 9:
				noteOff();
				break;
			case 12:
				_loopStart = _readPos;
				break;
			default:
				error("AdlibChannel: Unknown music opcode 0x%02X", b);
			}
		}
		if (_isActive)
			_ticksToNext += readDelta();
	}
	return result;
}

} // End of namespace Sky
