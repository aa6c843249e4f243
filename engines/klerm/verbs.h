#ifndef KLERM_VERBS_H
#define KLERM_VERBS_H

#include "common/types.h"

namespace Klerm {

struct VerbRect {
	int16 top, left, bottom, right;
};

struct VerbSlot {
	VerbRect rect;
	VerbRect oldRect;
	uint16 verbId;
	byte color, highlightColor, dimColor, backColor;
	byte type;
	byte charset;
	byte mode;
	uint16 saveId;
	byte key;
	byte centered;
	byte preposition;
	uint16 imageObject;
};

enum VerbType {
	kTextVerbType = 0,
	kImageVerbType = 1
};

enum VerbMode {
	kVerbHidden = 0,
	kVerbShown = 1,
	kVerbDimmed = 2
};

// Where a click lands, as the input script learns it.
enum ClickArea {
	kVerbClickArea = 1,
	kSceneClickArea = 2,
	kInventoryClickArea = 3,
	kKeyClickArea = 4,
	kSentenceClickArea = 5
};

} // End of namespace Klerm

#endif
