#ifndef KLERM_VERBS_H
#define KLERM_VERBS_H

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

struct VerbRect {
	int16 top, left, bottom, right;
};

// A box of the version 0 to 2 inventory and sentence line, relative to the
// verb screen's top line: 0 to 3 the visible items, 4 and 5 the arrows,
// 6 the sentence line.
struct MouseOverBox {
	Common::Rect rect;
	byte color;
	byte highlightColor;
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
