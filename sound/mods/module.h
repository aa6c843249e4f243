#ifndef SOUND_MODS_MODULE_H
#define SOUND_MODS_MODULE_H

// A four-channel ProTracker "M.K." module held in memory.

#include "common/types.h"

namespace Common {
class ReadStream;
}

namespace Modules {

struct Note {
	byte sample;   // 0: none; always 1..31 otherwise
	byte note;     // note number of the period at finetune 0
	uint16 period; // 0: no note
	uint16 effect; // command in bits 8..11, parameter in bits 0..7
};

typedef Note pattern_t[64][4];

struct Sample {
	char name[23];
	uint16 length;       // bytes
	byte finetune;       // 0..15; 8..15 stand for -8..-1
	byte volume;         // 0..64
	uint16 repeatStart;  // bytes, inside the sample
	uint16 repeatLength; // bytes, inside the sample
	int8 *data;          // null when the length is 0
};

class Module {
public:
	enum {
		NUM_SAMPLES = 31,
		NUM_POSITIONS = 128
	};

	char songname[21];
	Sample sample[NUM_SAMPLES];
	byte songlen;    // 1..128 once loaded
	byte undef;
	byte songpos[NUM_POSITIONS];
	uint32 sig;
	pattern_t *pattern;

	Module();
	~Module();

	// Reads the whole module; false with a warning when it is not an "M.K."
	// module. Whatever the file claims, every sample number, loop and song
	// position of a loaded module stays inside the module.
	bool load(Common::ReadStream &stream);

	// Period of a note (0..59) at a finetune (0..15); larger values are cut.
	static int16 noteToPeriod(byte note, byte finetune);
	// Nearest note of a period in a finetune's row.
	static byte periodToNote(int period, byte finetune);

private:
	Module(const Module &);
	Module &operator=(const Module &);
};

} // End of namespace Modules

#endif
