#ifndef SAGA_PALANIM_H
#define SAGA_PALANIM_H

#include "common/array.h"
#include "common/types.h"
#include "engines/saga/gfx.h"

namespace Saga {

class SagaEngine;

enum {
	// Steps follow one another this far apart, counted from when each was due.
	kPalAnimStepMillis = 100
};

// One colour cycle: the palette entries it rewrites and the colours that
// run through them.
struct PalanimEntry {
	uint16 cycle;
	Common::Array<byte> palIndex;
	Common::Array<PalEntry> colors;

	PalanimEntry() : cycle(0) {}
};

// The colour cycling of a scene of the first game.
class PalAnim {
public:
	explicit PalAnim(SagaEngine *vm);
	~PalAnim();

	// 0 when loaded (the second game loads nothing), -1 without data or when
	// the data is damaged.
	int loadPalAnim(const byte *resdata, size_t resdataLength);
	int cycleStart();
	// Sets the next colours; vectortime is how late the step is (0 or less).
	int cycleStep(int vectortime);
	int freePalAnim();

	bool isLoaded() const { return _loaded; }

private:
	void queueStep(int time);

	SagaEngine *_vm;
	bool _loaded;
	Common::Array<PalanimEntry> _entries;
	PalEntry _workPalette[kPaletteColors];
};

} // End of namespace Saga

#endif
