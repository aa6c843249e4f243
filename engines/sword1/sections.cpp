#include "engines/sword1/sections.h"

namespace Sword1 {

namespace {

// Consecutive sections whose resources are consecutive too: sections first
// to last hold firstId, firstId + 1, ...
struct SectionRun {
	uint16 first, last;
	uint32 firstId;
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

uint32 idFromRuns(const SectionRun *runs, int count, uint32 section) {
	for (int i = 0; i < count; i++)
		if (section >= runs[i].first && section <= runs[i].last)
			return runs[i].firstId + (section - runs[i].first);
	return 0;
}

} // End of anonymous namespace

uint32 scriptListId(uint32 section) {
	return idFromRuns(kScriptRuns, sizeof(kScriptRuns) / sizeof(kScriptRuns[0]), section);
}

} // End of namespace Sword1
