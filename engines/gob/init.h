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

// The later games' screen: the primary surface of the video component's
// size, 16 colours but on the PC and the Macintosh in the 256-colour modes.
class Init_v2 : public Init_v1 {
public:
	explicit Init_v2(GobEngine *vm) : Init_v1(vm) {}
	void initVideo() override;
};

// As version 2, the screen scrolling with the mouse.
class Init_v3 : public Init_v2 {
public:
	explicit Init_v3(GobEngine *vm) : Init_v2(vm) {}
	void initVideo() override;
};

} // End of namespace Gob

#endif
