#ifndef SWORD2_ANIMATION_H
#define SWORD2_ANIMATION_H

#include "common/types.h"
#include "engines/sword2/screen.h"
#include "graphics/dxa_player.h"
#include "sound/mixer.h"

namespace Sword2 {

class Sword2Engine;
struct SequenceTextInfo;

struct MovieInfo {
	const char *name;
	uint32 frames;
	bool seamless;
};

struct MovieText {
	byte *textMem;
	SpriteDesc textSprite;
	uint16 speechId;
};

// A cutscene: its frames at twelve a second, the subtitles with their
// speech, the lead-in and lead-out sounds and the palette around it.
class MoviePlayer {
public:
	MoviePlayer(Sword2Engine *vm, const char *name);
	virtual ~MoviePlayer();

	virtual bool load();
	void play(SequenceTextInfo *textList, uint32 numLines, int32 leadIn, int32 leadOut);

	uint32 frameCount() const { return _numFrames; }
	uint32 leadOutFrame() const { return _leadOutFrame; }
	bool seamless() const { return _seamless; }
	uint32 currentFrame() const { return _currentFrame; }

protected:
	virtual void onScreenChanged() {}
	virtual void blankFrame();
	virtual void updateScreen();
	virtual bool decodeFrame() = 0;
	virtual bool waitFrameTime();
	virtual void drawFrame();
	virtual void showSubtitle();
	virtual void hideSubtitle();

	void applyPalette(const byte *pal);
	void openTextObject(const SequenceTextInfo &t);
	void closeTextObject();
	bool textReachesOutOfFrame() const;

	Sword2Engine *_vm;
	Audio::Mixer *_mixer;
	char *_name;
	byte _originalPalette[1024];
	uint32 _numLines;
	uint32 _firstText;
	MovieText _text;
	Surface _textSurface;
	bool _hasTextSurface;
	Audio::SoundHandle _bgSoundHandle;
	bool _hasBgSound;
	uint32 _ticks;
	uint32 _currentFrame;
	byte *_frameBuffer;
	int _frameWidth, _frameHeight;
	int _frameX, _frameY;
	byte _black, _white;
	uint32 _numFrames;
	uint32 _leadOutFrame;
	bool _seamless;
	int _framesSkipped;
	bool _forceFrame;
	uint32 _textLine;
	SequenceTextInfo *_textList;
};

class MoviePlayerDXA : public MoviePlayer, public Graphics::DXAPlayer {
public:
	MoviePlayerDXA(Sword2Engine *vm, const char *name);
	~MoviePlayerDXA() override;
	bool load() override;

protected:
	bool decodeFrame() override;
	void setPalette(byte *pal) override;
};

// Without the movie file: a notice, then the subtitles and speech over a
// still screen.
class MoviePlayerDummy : public MoviePlayer {
public:
	MoviePlayerDummy(Sword2Engine *vm, const char *name);
	bool load() override;

protected:
	bool decodeFrame() override;
	bool waitFrameTime() override;
	void drawFrame() override {}
	void showSubtitle() override;
	void hideSubtitle() override;
};

MoviePlayer *makeMoviePlayer(Sword2Engine *vm, const char *name);
// The row of the movie table, or null.
const MovieInfo *findMovie(const char *name);
// The notice of the player without pictures.
const char *narrationNotice();

} // End of namespace Sword2

#endif
