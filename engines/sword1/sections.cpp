/*
 * Turns a section number into the id of the resource that holds its scripts, compacts or texts.
 * Scripts and compacts go through one lookup over tables of section runs, while a text id is put
 * together from the language and the section's place in a list. The tables are constant, so the
 * lookups keep no state and may be called in any order.
 */
#include "engines/sword1/sections.h"

namespace Sword1 {

namespace {

// Consecutive sections whose resources are consecutive too: sections first
// to last hold firstId, firstId + 1, ...; or all firstId when shared.
struct SectionRun {
	// Both ends belong to the run, so a single section has first equal to last.
	uint16 first, last;
	uint32 firstId;
	bool shared;
};

const SectionRun kScriptRuns[] = {
	{ 0, 0, 0x01000000 },
	{ 1, 8, 0x01030000 },
	{ 9, 18, 0x01040000 },
	{ 19, 26, 0x01070000 },
	{ 27, 29, 0x01050000 },
	{ 31, 35, 0x01050003 },
	{ 36, 43, 0x01060000 },
	{ 45, 45, 0x01090000 },
	{ 46, 46, 0x0104000A },
	{ 47, 47, 0x01090001 },
	{ 48, 48, 0x01060008 },
	{ 49, 50, 0x01090002 },
	{ 54, 55, 0x01090004 },
	{ 56, 62, 0x01080000 },
	{ 63, 63, 0x010A0000 },
	{ 65, 67, 0x010A0001 },
	{ 69, 69, 0x010A0004 },
	{ 71, 74, 0x010B0000 },
	{ 80, 80, 0x01020000 },
	{ 86, 86, 0x01020001 },
	{ 90, 90, 0x01020002 },
	{ 128, 131, 0x01010000 },
	{ 133, 134, 0x01010004 },
	{ 145, 146, 0x01010006 },
};

// Sections 87 and 88 both get 0x02060008, the id that section 48 has too.
const SectionRun kCompactRuns[] = {
	{ 1, 8, 0x02030000 },
	{ 9, 18, 0x02040000 },
	{ 19, 26, 0x02070000 },
	{ 27, 35, 0x02050000 },
	{ 36, 43, 0x02060000 },
	{ 45, 45, 0x02090000 },
	{ 46, 46, 0x0204000B },
	{ 47, 47, 0x02090001 },
	{ 48, 48, 0x02060008 },
	{ 49, 50, 0x02090002 },
	{ 53, 55, 0x02090004 },
	{ 56, 62, 0x02080000 },
	{ 63, 63, 0x020A0000 },
	{ 65, 67, 0x020A0001 },
	{ 69, 69, 0x020A0004 },
	{ 71, 79, 0x020B0000 },
	{ 80, 80, 0x02020000 },
	{ 81, 81, 0x0204000A },
	{ 82, 82, 0x02090006 },
	{ 86, 86, 0x02020001 },
	{ 87, 88, 0x02060008, true },
	{ 90, 91, 0x02020002 },
	{ 92, 93, 0x02040008, true },
	{ 94, 94, 0x02050002 },
	{ 95, 95, 0x02060002 },
	{ 96, 96, 0x02060006 },
	{ 99, 99, 0x02020004 },
	{ 128, 128, 0x02010000 },
	{ 129, 129, 0x02010019 },
	{ 130, 130, 0x0201001D },
	{ 131, 131, 0x0201001F },
	{ 133, 133, 0x02010022 },
	{ 134, 134, 0x02010013 },
	{ 145, 146, 0x02010023 },
	{ 149, 149, 0x02000000 },
};

// The sections that have texts, in the order of their text resources.
const uint8 kTextSections[] = {
	0, 1, 2, 3, 4, 5, 6, 7, 9, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
	27, 28, 29, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43, 45, 47, 48, 49, 50,
	54, 55, 56, 57, 58, 59, 60, 61, 63, 65, 66, 69, 71, 72, 73, 74, 90, 99, 129, 131, 133, 145, 146,
};

// Script section 33 falls in the run 31 to 35 and gets 0x01050003 + 2 = 0x01050005; section 30
// lies between two runs and gets 0.
uint32 idFromRuns(const SectionRun *runs, int count, uint32 section) {
	for (int i = 0; i < count; i++)
		if (section >= runs[i].first && section <= runs[i].last)
			return runs[i].shared ? runs[i].firstId : runs[i].firstId + (section - runs[i].first);
	return 0;
}

} // End of anonymous namespace

uint32 compactListId(uint32 section) {
	return idFromRuns(kCompactRuns, sizeof(kCompactRuns) / sizeof(kCompactRuns[0]), section);
}

uint32 textListId(uint32 section, uint32 language) {
	if (language > 6)
		return 0;
	// The place in the list, not the section number, forms the low bits: section 9 stands at place
	// 8, so its id in language 2 is 0x03020008. Inserting a section shifts the ids of those after
	// it.
	for (uint32 k = 0; k < sizeof(kTextSections); k++)
		if (kTextSections[k] == section)
			return 0x03000000 | (language << 16) | k;
	return 0;
}

uint32 scriptListId(uint32 section) {
	return idFromRuns(kScriptRuns, sizeof(kScriptRuns) / sizeof(kScriptRuns[0]), section);
}

} // End of namespace Sword1
