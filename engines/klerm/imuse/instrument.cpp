/*
 * Keeps one instrument of any of three kinds behind a common interface and turns it into what the
 * output device understands. An Instrument owns a single implementation object, created by its
 * setters or by a load, together with a type byte that must match it. Sending consults one flag,
 * shared by all instruments, that tells whether the device is a real MT-32; it decides between
 * translating a program, looking a timbre up by name and uploading the timbre. Set the flag before
 * timbres are stored or loaded, because their names are checked against it at that moment.
 */
#include "engines/klerm/imuse/instrument.h"

#include "common/debug.h"
#include "common/endian.h"
#include "engines/klerm/saveload.h"
#include "sound/mididrv.h"

#include <string.h>

namespace Klerm {

namespace {

bool gNativeMT32 = false;

struct TimbreMapping {
	char name[11];
	byte program;
};

// The MT-32 timbres of the games that have a General MIDI sound like them.
const TimbreMapping kRolandToGm[] = {
	{"badspit   ", 62}, {"Big Drum  ", 116}, {"burp      ", 58},  {"foghorn   ", 60},  {"glop      ", 39},
	{"LeshBass  ", 33}, {"ML explosn", 127}, {"ReggaeBass", 32},  {"rumble    ", 89},  {"SdTrk Bend", 97},
	{"spitting  ", 62}, {"Swell 1   ", 95},  {"Swell 2   ", 95},  {"thnderclap", 127}};

// Bit 7 marks the absence of a program: the constructor turns 200 into 255, and both sending and
// the validity test look at that bit before they index the translation tables.
class Instrument_Program : public InstrumentInternal {
public:
	Instrument_Program(byte program, bool mt32) : _program(program & 0x80 ? 255 : program), _mt32(mt32) {}
	explicit Instrument_Program(Serializer *s) : _program(255), _mt32(false) {
		if (s->isLoading())
			saveOrLoad(s);
	}
	void saveOrLoad(Serializer *s) override {
		if (s->isSaving()) {
			s->saveByte(_program);
			s->saveByte(_mt32 ? 1 : 0);
		} else {
			_program = s->loadByte();
			_mt32 = s->loadByte() != 0;
		}
	}
	void send(MidiChannel *mc) override {
		if (_program & 0x80)
			return;
		byte program = _program;
		// A program is translated only when its set differs from the device's; a table result of
		// 128 or more sends nothing.
		if (_mt32 != gNativeMT32)
			program = gNativeMT32 ? MidiDriver::gmToMt32[program] : MidiDriver::mt32ToGm[program];
		if (program < 128)
			mc->programChange(program);
	}
	void copyTo(Instrument *dest) override { dest->setProgram(_program, _mt32); }
	bool isValid() override {
		if (_program & 0x80)
			return false;
		if (_mt32 != gNativeMT32 && !gNativeMT32)
			return MidiDriver::mt32ToGm[_program] < 128;
		return MidiDriver::gmToMt32[_program] < 128;
	}

private:
	byte _program;
	bool _mt32;
};

class Instrument_Adlib : public InstrumentInternal {
public:
	explicit Instrument_Adlib(const byte *data) { memcpy(_instrument, data, sizeof(_instrument)); }
	explicit Instrument_Adlib(Serializer *s) {
		memset(_instrument, 0, sizeof(_instrument));
		if (s->isLoading())
			saveOrLoad(s);
	}
	void saveOrLoad(Serializer *s) override { s->syncBytes(_instrument, sizeof(_instrument)); }
	void send(MidiChannel *mc) override { mc->setCustomInstrument(MKTAG('A', 'D', 'L', ' '), _instrument); }
	// The destination deletes its own instrument before it reads these bytes, so it must not be
	// the Instrument that holds this object.
	void copyTo(Instrument *dest) override { dest->setAdlib(_instrument); }
	bool isValid() override { return true; }

private:
	byte _instrument[Instrument::kAdlibSize];
};

class Instrument_Roland : public InstrumentInternal {
public:
	explicit Instrument_Roland(const byte *data) {
		memcpy(_timbre, data, sizeof(_timbre));
		takeName(0, "MT-32 instrument \"%s\" not supported yet");
	}
	explicit Instrument_Roland(Serializer *s) {
		memset(_timbre, 0, sizeof(_timbre));
		_name[0] = 0;
		if (s->isLoading())
			saveOrLoad(s);
	}
	void saveOrLoad(Serializer *s) override {
		s->syncBytes(_timbre, sizeof(_timbre));
		if (s->isLoading())
			takeName(2, "MT-32 custom instrument \"%s\" not supported");
	}
	void send(MidiChannel *mc) override {
		if (!gNativeMT32) {
			const byte program = findGmProgram(_name);
			if (program < 128)
				mc->programChange(program);
			return;
		}
		const byte channel = mc->getNumber();
		if (channel > 8)
			return;
		_timbre[1] = channel;
		// The timbre memory address 0x008000 in three 7-bit groups.
		_timbre[4] = 2;
		_timbre[5] = 0;
		_timbre[6] = 0;
		// The sum may wrap in a byte, since only its low seven bits count: 0x85 gives 0x7B, and
		// the two add up to 0x100, whose low seven bits are zero.
		byte sum = 0;
		for (int i = 4; i < 253; i++)
			sum += _timbre[i];
		_timbre[253] = (byte)(0 - sum) & 0x7F;
		mc->getDriver()->sysEx(_timbre, sizeof(_timbre));
	}
	void copyTo(Instrument *dest) override { dest->setRoland(_timbre); }
	bool isValid() override { return gNativeMT32 || _name[0] != 0; }

private:
	// The ten name bytes at offset 7 get a terminator. Without an MT-32, a name that has no
	// General MIDI program is blanked, which makes isValid false.
	void takeName(int level, const char *message) {
		memcpy(_name, _timbre + 7, 10);
		_name[10] = 0;
		if (!gNativeMT32 && findGmProgram(_name) >= 128) {
			debug(level, message, _name);
			_name[0] = 0;
		}
	}

	byte _timbre[Instrument::kRolandSize];
	char _name[11];
};

} // End of anonymous namespace

// Exactly ten bytes are compared, padding spaces included, so the caller must supply that many.
byte findGmProgram(const char *timbreName) {
	for (const TimbreMapping &m : kRolandToGm) {
		if (!memcmp(m.name, timbreName, 10))
			return m.program;
	}
	return 255;
}

void Instrument::setNativeMT32(bool native) {
	gNativeMT32 = native;
}

bool Instrument::nativeMT32() {
	return gNativeMT32;
}

void Instrument::clear() {
	delete _instrument;
	_instrument = 0;
	_type = itNone;
}

// Clearing first means that a program of 128 or more, like a null pointer in the two setters
// below, leaves the slot empty.
void Instrument::setProgram(byte program, bool mt32) {
	clear();
	if (program >= 128)
		return;
	_type = itProgram;
	_instrument = new Instrument_Program(program, mt32);
}

void Instrument::setAdlib(const byte *instrument) {
	clear();
	if (!instrument)
		return;
	_type = itAdlib;
	_instrument = new Instrument_Adlib(instrument);
}

void Instrument::setRoland(const byte *instrument) {
	clear();
	if (!instrument)
		return;
	_type = itRoland;
	_instrument = new Instrument_Roland(instrument);
}

// The type byte comes first, since it alone tells the loader what follows. An unknown type leaves
// the slot empty and returns false, as the length of its data cannot be known.
bool Instrument::saveOrLoad(Serializer *s) {
	if (s->isSaving()) {
		s->saveByte(_type);
		if (_instrument)
			_instrument->saveOrLoad(s);
		return true;
	}
	clear();
	_type = s->loadByte();
	switch (_type) {
	case itNone:
		return true;
	case itProgram:
		_instrument = new Instrument_Program(s);
		return true;
	case itAdlib:
		_instrument = new Instrument_Adlib(s);
		return true;
	case itRoland:
		_instrument = new Instrument_Roland(s);
		return true;
	default:
		warning("No known instrument classification #%d", _type);
		_type = itNone;
		return false;
	}
}

} // End of namespace Klerm
