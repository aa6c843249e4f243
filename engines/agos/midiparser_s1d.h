#ifndef AGOS_MIDIPARSER_S1D_H
#define AGOS_MIDIPARSER_S1D_H

#include "sound/midiparser.h"

namespace AGOS {

// The compact one-track songs of the PC Elvira games, Waxworks and the
// Simon 1 demo. The data stay the caller's.
class MidiParser_S1D : public MidiParser {
public:
	MidiParser_S1D() : _data(nullptr), _noDelta(false) {}
	~MidiParser_S1D() override { allNotesOff(); }

	bool loadMusic(byte *data, uint32 size) override;

protected:
	void resetTracking() override;
	void parseNextEvent(EventInfo &info) override;

private:
	uint32 readDelta(byte *&pos, const byte *end);

	byte *_data;
	bool _noDelta;
};

MidiParser *createS1DParser();

} // End of namespace AGOS

#endif
