#ifndef SWORD1_ANIMATION_H
#define SWORD1_ANIMATION_H

#include "common/array.h"
#include "common/str.h"
#include "common/types.h"
#include "graphics/dxa_player.h"
#include "sound/mixer.h"

class OSystem;

namespace Audio {
class AudioStream;
}

namespace Common {
class SeekableReadStream;
}

namespace Sword1 {

enum { SEQUENCE_COUNT = 20 };

// The cut-scenes by number: the base name of their video, audio and
// subtitle files.
extern const char *const sequenceNames[SEQUENCE_COUNT];

// One subtitle of a cut-scene: shown from its start frame up to the frame
// before its end frame.
struct MovieText {
	uint16 startFrame;
	uint16 endFrame;
	Common::String text;
};

// Reads a sequence's subtitle file (fileName for the warnings): lines of
// "start end text", in frame order; empty lines and lines beginning with
// "#" are skipped, and so are lines out of order, with a warning.
void readMovieTexts(Common::SeekableReadStream &in, const char *fileName, Common::Array<MovieText> &texts);

class Screen;
class Text;

// Plays one cut-scene at 12 frames a second, in step with its sound track
// when it has one, with its subtitles; Escape skips it.
class MoviePlayer {
public:
	MoviePlayer(Screen *screen, Text *textMan, Audio::Mixer *mixer, OSystem *system);
	virtual ~MoviePlayer();

	// Reads the subtitles; true when the sequence can be played.
	virtual bool load(uint32 id);
	void play();
	// 256 colours of red, green, blue (and a fourth byte unless packed);
	// the brightest and darkest become the subtitles' colours.
	void applyPalette(const byte *pal, bool packed);

	uint8 lightColour() const { return _textLight; }
	uint8 darkColour() const { return _textDark; }
	uint32 currentFrame() const { return _frameNo; }

protected:
	virtual void onScreenChanged() {}
	// A player that draws over the video gets its overlays ready here; this
	// one has none to make.
	virtual bool prepareOverlays(uint32 id) {
		(void)id;
		return true;
	}
	virtual bool nextFrame() = 0;
	virtual void composeFrame() = 0;
	virtual bool waitForFrame();
	virtual void presentFrame() = 0;
	bool shouldSkipFrame();
	// The mixer's pace: frames the sound has played.
	uint32 soundFrames();
	// Handles pending input; true when the player asked to stop.
	bool pollEvents();

	Screen *_screen;
	Text *_textMan;
	Audio::Mixer *_mixer;
	OSystem *_system;
	Common::Array<MovieText> _movieTexts;
	byte *_textSpriteBuf;
	int _textX, _textY, _textWidth, _textHeight;
	uint8 _textDark, _textLight;
	uint32 _id;
	uint32 _frameNo;
	int _framesSkipped;
	bool _forceFrame;
	int _frameWidth, _frameHeight, _frameX, _frameY;
	Audio::SoundHandle _bgSoundHandle;
	Audio::AudioStream *_bgSoundStream;
	uint32 _ticks;
};

class MoviePlayerDXA : public MoviePlayer, public Graphics::DXAPlayer {
public:
	MoviePlayerDXA(Screen *screen, Text *textMan, Audio::Mixer *mixer, OSystem *system);
	~MoviePlayerDXA() override;

	bool load(uint32 id) override;
	void setPalette(byte *pal) override;

protected:
	bool nextFrame() override;
	void composeFrame() override;
	void presentFrame() override;
};

// The player of a sequence, or null when its "%s.dxa" is not there.
MoviePlayer *makeMoviePlayer(uint32 id, Screen *screen, Text *textMan, Audio::Mixer *mixer, OSystem *system);

} // End of namespace Sword1

#endif
