#ifndef GOB_INIT_H
#define GOB_INIT_H

#include "common/types.h"

namespace Gob {

class GobEngine;
struct PaletteDesc;

// The game from its first file to its end: the main archive, the screen
// and palette, the fonts, the script variables, the maker's logo, then the
// play loop; afterwards it frees what it set up.
class Init {
public:
	enum {
		kFontSlots = 4,
		kStartTotLength = 19
	};

	explicit Init(GobEngine *vm) : _palDesc(0), _vm(vm) {}
	virtual ~Init() {}

	virtual void initVideo() = 0;
	void initGame();
	void cleanup();

protected:
	PaletteDesc *_palDesc;
	GobEngine *_vm;

private:
	void loadFonts();
	void showLogo();
	bool exists(const char *name);
	// Ends the game with a clear error when the first script is missing or
	// damaged; else its variable count.
	uint16 checkFirstScript(const char *name);
};

class Init_v1 : public Init {
public:
	explicit Init_v1(GobEngine *vm) : Init(vm) {}
	void initVideo() override;
};

} // End of namespace Gob

#endif
