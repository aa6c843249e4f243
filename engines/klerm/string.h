#ifndef KLERM_STRING_H
#define KLERM_STRING_H

#include "common/rect.h"
#include "common/types.h"

namespace Klerm {

struct TextParams {
	int16 xpos, ypos;
	int16 right;
	int16 height;
	byte color;
	byte charset;
	bool center;
	bool overhead;
	bool noTalkAnim;
	bool wrapping;
};

struct TextSlot : TextParams {
	TextParams _default;

	void saveDefault() { _default = *this; }
	void loadDefault() { *(TextParams *)this = _default; }
};

// A subtitle line of versions 7 and 8, queued while a movie or a talk
// plays and drawn over the frame.
struct SubtitleEntry {
	// ypos: a row relative to the screen's top.
	int16 xpos, ypos;
	byte color;
	byte charset;
	byte text[256];
};

// A text drawn once over the finished frame (versions 6 to 8) and removed
// before the next.
struct BlastText {
	int16 xpos, ypos;
	byte color;
	byte charset;
	byte text[256];
	// What the text covered when it was drawn.
	Common::Rect rect;
	bool center;
};

enum {
	kNumTextSlots = 6,
	kCharsetBufferSize = 512,
	// The talking actor of a message without an actor.
	kNarrator = 255
};

} // End of namespace Klerm

#endif
