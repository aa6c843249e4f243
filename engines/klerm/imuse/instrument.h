#ifndef KLERM_IMUSE_INSTRUMENT_H
#define KLERM_IMUSE_INSTRUMENT_H

// The instrument a part or a global AdLib slot holds: a program number of
// the MT-32 or the General MIDI set, a 30-byte AdLib definition, or a whole
// MT-32 timbre; each sends itself to a driver channel.

#include "common/types.h"

class MidiChannel;

namespace Klerm {

class Instrument;
class Serializer;

class InstrumentInternal {
public:
	virtual ~InstrumentInternal() {}
	virtual void saveOrLoad(Serializer *s) = 0;
	virtual void send(MidiChannel *mc) = 0;
	virtual void copyTo(Instrument *dest) = 0;
	virtual bool isValid() = 0;
	virtual int programNumber() { return 255; }
};

class Instrument {
public:
	enum { itNone = 0, itProgram = 1, itAdlib = 2, itRoland = 3 };
	enum { kAdlibSize = 30, kRolandSize = 254 };

	Instrument() : _type(itNone), _instrument(0) {}
	~Instrument() { delete _instrument; }
	Instrument(const Instrument &) = delete;
	Instrument &operator=(const Instrument &) = delete;

	// Whether the output device is a real MT-32, for every instrument.
	static void setNativeMT32(bool native);
	static bool nativeMT32();

	void clear();
	void setProgram(byte program, bool mt32);
	void setAdlib(const byte *instrument);
	void setRoland(const byte *instrument);

	byte getType() const { return _type; }
	bool isValid() { return _instrument ? _instrument->isValid() : false; }
	void copyTo(Instrument *dest) {
		if (_instrument)
			_instrument->copyTo(dest);
		else
			dest->clear();
	}
	void send(MidiChannel *mc) {
		if (_instrument)
			_instrument->send(mc);
	}
	// False when the saved type is none of the known ones.
	bool saveOrLoad(Serializer *s);

private:
	byte _type;
	InstrumentInternal *_instrument;
};

// The General MIDI program of an MT-32 timbre that has one, else 255.
byte findGmProgram(const char *timbreName);

} // End of namespace Klerm

#endif
