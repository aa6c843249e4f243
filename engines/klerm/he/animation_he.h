#ifndef KLERM_HE_ANIMATION_HE_H
#define KLERM_HE_ANIMATION_HE_H

// The video clips of the HE 90 and later games: a DXA movie opened by the
// name a script gives, one frame decoded per engine frame into an image
// resource, the room's background or the screen, its palette handed to the
// engine and its sound track played beside it.

#include "graphics/dxa_player.h"
#include "sound/mixer.h"

namespace Audio {
class AudioStream;
}

namespace Klerm {

class KlermEngine_v90he;

class MoviePlayer : public Graphics::DXAPlayer {
public:
	// Where the frames go: the room's background buffer, or an image.
	enum { kToBackground = 1, kToImage = 2 };
	// The longest base name a clip may have, and its extension's length.
	enum { kMaxBaseName = 40, kExtensionLength = 4 };

	MoviePlayer(KlermEngine_v90he *vm, Audio::Mixer *mixer);
	~MoviePlayer() override;

	void setPalette(byte *pal) override;

	// Opens the ".dxa" clip of the name (its own 4-character extension
	// replaced) and the sound track of its base name; 0, or -1 when the
	// name is refused or the clip cannot be loaded.
	int load(const char *filename, int flags, int image = 0);
	// The image receiving the frames while a clip is open, else 0.
	int getImageNum();
	// The next frame, from the engine's frame step; the clip closes after
	// its last one.
	void updateFrame();

private:
	KlermEngine_v90he *_vm;
	Audio::Mixer *_mixer;
	Audio::SoundHandle _audioHandle;
	Audio::AudioStream *_audioStream;
	char _baseName[kMaxBaseName + 1];
	int32 _flags;
	int32 _wizResNum;

	// The frame's top left rows x columns at dst, rows pitch bytes apart.
	void copyFrame(byte *dst, int columns, int rows, int pitch);
	void copyFrameToImage();
	// The size of the frame that fits on the main screen.
	void clipToScreen(int *columns, int *rows);
};

} // End of namespace Klerm

#endif
