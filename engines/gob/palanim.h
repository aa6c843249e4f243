#ifndef GOB_PALANIM_H
#define GOB_PALANIM_H

#include "common/types.h"

namespace Gob {

class GobEngine;
struct PaletteDesc;

// Palette fades: from the current colours to a palette or to black, in
// small steps with a frame shown after each.
class PalAnim {
public:
	explicit PalAnim(GobEngine *vm);

	void fade(PaletteDesc *palDesc, int16 fadeV, int16 allColors);
	bool fadeStep(int16 oper);
	bool fadeStepColor(int color);
	byte fadeColor(int16 from, int16 to) const;

private:
	int16 _fadeValue;
	byte _toFadeRed[256];
	byte _toFadeGreen[256];
	byte _toFadeBlue[256];
	byte *_palArray[3];
	byte *_fadeArray[3];
	GobEngine *_vm;
};

} // End of namespace Gob

#endif
