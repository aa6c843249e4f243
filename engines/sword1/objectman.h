#ifndef SWORD1_OBJECTMAN_H
#define SWORD1_OBJECTMAN_H

#include "common/types.h"
#include "engines/sword1/object.h"
#include "engines/sword1/sections.h"

namespace Sword1 {

class ResMan;

enum {
	PLAYER_OBJECT = 0x800000,
	SECOND_WALKER = 0x810000,
	TEXT_SECTION = 149
};

// The live sections' compacts by object id (section × 0x10000 + number),
// and the sections' texts in the current language.
class ObjectMan {
public:
	explicit ObjectMan(ResMan *pResourceMan);
	~ObjectMan();

	void initialize();

	Compact *fetchObject(uint32 id);
	// The bytes from the object's compact to the end of its section: its
	// fields and the walk steps that follow them.
	uint32 compactLength(uint32 id);
	// The same for a compact given by its address: the bytes up to the end
	// of the open section that holds it, or its fields alone when it lies
	// in none (a compact the engine made itself).
	uint32 recordLength(const Compact *cpt) const;
	uint32 fetchNoObjects(int section);
	bool isSectionLoaded(int section) const;
	void enterSection(int section);
	void leaveSection(int section, uint32 id);
	void releaseSection(int section);

	const char *lockText(uint32 textId);
	void dropTextLine(uint32 textId);
	int fnCheckForTextLine(uint32 textId);
	int highestTextNumber(int section);

	void storeSectionUse(byte *dest) const;
	void restoreSectionUse(const byte *src);
	// Whether stored counts keep the sections every game has live (the
	// player's among them).
	static bool validSectionUse(const byte *src);

	enum { SECTION_USE_SIZE = SECTION_COUNT * 2 };

private:
	void openSection(int section);
	void closeSection(int section);
	uint32 textResource(uint32 textId) const;
	// The line's text, or null when the resource holds none for it; number
	// is bounded to the text count first.
	const char *textLine(uint32 resId, uint32 number, bool warn);
	void checkSection(int section, const char *what) const;

	ResMan *_resMan;
	uint16 _liveList[SECTION_COUNT];
	byte *_cptData[SECTION_COUNT];
	uint32 _cptLength[SECTION_COUNT];
};

} // End of namespace Sword1

#endif
