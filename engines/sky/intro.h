#ifndef ENGINES_SKY_INTRO_H
#define ENGINES_SKY_INTRO_H

#include "common/types.h"
#include "sound/mixer.h"

class OSystem;

namespace Sky {

class Disk;
class MusicBase;
class Screen;
class Sound;
class Text;

// The game's introduction: pictures, fades, sequences, texts, narration
// and background sound from built-in command lists on a time schedule,
// broken off with Escape.
class Intro {
public:
	enum {
		// A rendered text of 10 lines of 12 rows, 128 pixels wide, and its
		// header: the buffers hold the largest text there is.
		kTextBufferSize = 22 + 128 * 120 + 4,
		kVoiceId = 3,
		kBackgroundId = 2
	};

	Intro(Disk *disk, Screen *screen, MusicBase *music, Sound *sound, Text *text, Audio::Mixer *mixer, OSystem *system);
	~Intro();

	bool playIntro(bool floppy);
	bool quitRequested() const { return _quitProg; }

	bool delayOrSkip(uint32 ms);

private:
	bool runList(const uint16 *list);
	bool runCommand(const uint16 *&p);
	bool timedSequence(uint16 file, const uint16 *&p);
	bool floppyScroll();
	void showText(uint16 x, uint16 y);
	void restoreText();
	void playVoice(uint16 file);
	void playBackground(bool loop);

	bool _quitProg;
	Disk *_disk;
	Screen *_screen;
	MusicBase *_music;
	Sound *_sound;
	Text *_text;
	Audio::Mixer *_mixer;
	OSystem *_system;
	byte *_textBuf;
	byte *_saveBuf;
	byte *_backgroundBuffer;
	uint32 _backgroundSize;
	Audio::SoundHandle _voice;
	Audio::SoundHandle _bgSfx;
	uint32 _nextDue;
};

} // End of namespace Sky

#endif
