/*
 * Reads a four-channel module from a stream into memory and converts between periods and note
 * numbers. The period table is filled at start-up, and the table of notes by period is derived
 * from it on the first load. Loading follows the order of the stream: sample headers, song table,
 * patterns, then sample data. Values that the player later uses as indexes, as a divisor or as
 * pointer offsets are brought into range on the way, and the player relies on that.
 */
#include "sound/mods/module.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"

#include <stdlib.h>
#include <string.h>

namespace Modules {

namespace {

// The ProTracker periods of the middle three octaves (notes 12..47) for each
// finetune 0..7, then -8..-1.
const int16 kBasePeriods[16][36] = {
	{856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
	 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
	{850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
	 300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
	{844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
	 298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
	{838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
	 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
	{832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
	 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
	{826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
	 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
	{820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
	 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
	{814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
	 288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
	{907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
	 320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
	{900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
	 318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
	{894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
	 316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
	{887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
	 314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
	{881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
	 312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
	{875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
	 309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
	{868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
	 307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
	{862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
	 305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};

// Five octaves: an octave below the ProTracker range (twice its periods) and
// one above (half, rounded down).
struct PeriodTable {
	int16 periods[16][60];
	PeriodTable() {
		for (int f = 0; f < 16; f++) {
			for (int n = 0; n < 12; n++)
				periods[f][n] = (int16)(kBasePeriods[f][n] * 2);
			for (int n = 0; n < 36; n++)
				periods[f][12 + n] = kBasePeriods[f][n];
			// Taken from the last octave of the base row, entries 24..35: note 48 at finetune 0 is
			// 214 / 2 = 107.
			for (int n = 0; n < 12; n++)
				periods[f][48 + n] = (int16)(kBasePeriods[f][24 + n] / 2);
		}
	}
};

const PeriodTable kPeriodTable;

// The note of every 12-bit period at finetune 0, which loading asks for each
// of the module's notes.
struct NoteTable {
	byte notes[4096];
	// Reads kPeriodTable, so that table must be filled first; as a static inside load, this one is
	// built on the first call. Period 0 gets note 59 here, so a cell's period has to be tested
	// before its note is used.
	NoteTable() {
		for (int p = 0; p < 4096; p++)
			notes[p] = Module::periodToNote(p, 0);
	}
};

} // End of anonymous namespace

// The null pointers set here let the destructor run on a module whose load failed or was never
// called.
Module::Module() {
	memset(songname, 0, sizeof(songname));
	memset(sample, 0, sizeof(sample));
	songlen = 0;
	undef = 0;
	memset(songpos, 0, sizeof(songpos));
	sig = 0;
	pattern = 0;
}

Module::~Module() {
	delete[] pattern;
	for (int i = 0; i < NUM_SAMPLES; i++)
		delete[] sample[i].data;
}

int16 Module::noteToPeriod(byte note, byte finetune) {
	if (finetune > 15)
		finetune = 15;
	// The player's arpeggio adds up to 15 to a note, so 59 + 15 = 74 can arrive here and is played
	// as 59.
	if (note > 59)
		note = 59;
	return kPeriodTable.periods[finetune][note];
}

// Periods fall along a row, so the distance to the wanted one shrinks and then grows; the search
// stops at the first growth and returns the entry before it. A tie goes to the higher note: 832 is
// 24 away from both 856 and 808 and gives note 13. Periods below the last entry end at 59.
byte Module::periodToNote(int period, byte finetune) {
	if (finetune > 15)
		finetune = 15;
	const int16 *row = kPeriodTable.periods[finetune];
	int diff1 = abs(row[0] - period);
	if (diff1 == 0)
		return 0;
	for (int i = 1; i < 60; i++) {
		int diff2 = abs(row[i] - period);
		if (diff2 == 0)
			return (byte)i;
		if (diff2 > diff1)
			return (byte)(i - 1);
		diff1 = diff2;
	}
	return 59;
}

bool Module::load(Common::ReadStream &st) {
	static const NoteTable noteTable;

	st.read(songname, 20);
	songname[20] = '\0';

	for (int i = 0; i < NUM_SAMPLES; i++) {
		st.read(sample[i].name, 22);
		sample[i].name[22] = '\0';
		// Lengths and loop points are stored in words of two bytes; a stored 100 becomes 200
		// bytes.
		sample[i].length = (uint16)(2 * st.readUint16BE());
		sample[i].finetune = st.readByte();
		if (sample[i].finetune > 15) {
			warning("Module::load: sample %d has finetune %d, taken as %d", i + 1, sample[i].finetune,
			        sample[i].finetune & 0x0F);
			sample[i].finetune &= 0x0F;
		}
		sample[i].volume = st.readByte();
		sample[i].repeatStart = (uint16)(2 * st.readUint16BE());
		sample[i].repeatLength = (uint16)(2 * st.readUint16BE());
	}

	songlen = st.readByte();
	undef = st.readByte();
	st.read(songpos, NUM_POSITIONS);
	sig = st.readUint32BE();
	// Returning here leaves the pattern pointer and all sample data null, which the destructor
	// accepts.
	if (sig != MKTAG('M', '.', 'K', '.')) {
		warning("Expected 'M.K.' in protracker module");
		return false;
	}

	// The player takes positions modulo songlen, so it must not stay 0.
	if (songlen == 0 || songlen > NUM_POSITIONS) {
		warning("Module::load: song length %d taken as %d", songlen, songlen == 0 ? 1 : (int)NUM_POSITIONS);
		songlen = songlen == 0 ? 1 : (byte)NUM_POSITIONS;
	}

	int maxpattern = 0;
	// Scans the whole table, not just the first songlen entries, because a position jump may reach
	// any of the 128 entries and each needs its pattern in memory. A highest entry of 9 means ten
	// patterns of 1024 bytes.
	for (int i = 0; i < NUM_POSITIONS; i++)
		if (songpos[i] > maxpattern)
			maxpattern = songpos[i];

	pattern = new pattern_t[maxpattern + 1];
	bool badSample = false;
	for (int i = 0; i <= maxpattern; i++) {
		// Read whole, so that a file cut short leaves empty rows.
		byte cells[64 * 4 * 4];
		memset(cells, 0, sizeof(cells));
		st.read(cells, sizeof(cells));
		for (int j = 0; j < 64; j++) {
			for (int k = 0; k < 4; k++) {
				// The sample number is split over two nibbles, bits 28..31 and 12..15. The cell
				// 0x11AC2F06 gives sample 0x12 (18), period 0x1AC (428, note 24) and effect 0xF06.
				uint32 cell = READ_BE_UINT32(cells + 16 * j + 4 * k);
				Note &n = pattern[i][j][k];
				n.sample = (byte)(((cell & 0xF0000000) >> 24) | ((cell & 0x0000F000) >> 12));
				n.period = (uint16)((cell >> 16) & 0x0FFF);
				n.effect = (uint16)(cell & 0x0FFF);
				n.note = noteTable.notes[n.period];
				// The player indexes the sample array with this number minus one, so anything
				// above 31 must become 0, meaning no sample.
				if (n.sample > NUM_SAMPLES) {
					badSample = true;
					n.sample = 0;
				}
			}
		}
	}
	if (badSample)
		warning("Module::load: sample numbers above %d are played as none", (int)NUM_SAMPLES);

	for (int i = 0; i < NUM_SAMPLES; i++) {
		Sample &s = sample[i];
		s.data = 0;
		if (s.length && st.eos()) {
			s.length = 0;
		} else if (s.length) {
			s.data = new int8[s.length];
			uint32 got = st.read(s.data, s.length);
			if (got < s.length) {
				// A file cut short: the sample keeps the bytes it has.
				warning("Module::load: sample %d has %u of its %d bytes", i + 1, got, s.length);
				// The length has to match the bytes really read, since the mixer reads up to it;
				// with none read, the data goes back to null to keep null and length 0 together.
				s.length = (uint16)got;
				if (!got) {
					delete[] s.data;
					s.data = 0;
				}
			}
		}
		// A loop must lie inside the sample that Paula reads it from.
		if (s.repeatLength > 2 &&
		    (s.repeatStart >= s.length || (uint32)s.repeatStart + s.repeatLength > s.length)) {
			warning("Module::load: loop of sample %d lies outside its %d bytes", i + 1, s.length);
			// Cuts the loop at the sample's end: start 800 and length 400 in 1000 bytes leave 200.
			// A start at or past the end gives 0, which plays without a loop, and so an empty
			// sample never has one.
			s.repeatLength = s.repeatStart < s.length ? (uint16)(s.length - s.repeatStart) : 0;
		}
	}

	// Bytes left over after the last sample only cause a warning; the module still counts as
	// loaded.
	if (!st.eos())
		warning("Expected EOS on module stream");

	return true;
}

} // End of namespace Modules
