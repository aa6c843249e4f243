#ifndef SAGA_SNDRES_H
#define SAGA_SNDRES_H

#include "common/array.h"
#include "common/types.h"

namespace Saga {

class SagaEngine;
struct ResourceContext;
struct SoundFormatInfo;

struct SoundBuffer {
	uint16 frequency;
	int sampleBits;
	bool stereo;
	bool isSigned;
	byte *buffer;  // from malloc, the receiver's; none when only the header was asked for
	uint32 size;
	bool isBigEndian;
};

struct SoundEffect {
	int resourceNumber;
	int volume;
};

class SndRes {
public:
	explicit SndRes(SagaEngine *vm);
	~SndRes();

	void selectVoiceBank(int serial);
	// Decodes one resource; -1 and files that are not sounds give false.
	bool load(ResourceContext *context, int resourceNumber, SoundBuffer &buffer, bool onlyHeader);
	int voiceLengthMs(int resourceNumber);
	// Decode a resource and hand it to the engine's sound channels; a
	// resource that does not decode only warns.
	void playVoice(int resourceNumber);
	void playSound(int resourceNumber, int volume, bool loop);

	ResourceContext *voiceContext() const { return _voiceContext; }
	ResourceContext *effectsContext() const { return _sfxContext; }
	int voiceSerial() const { return _voiceSerial; }

	const SoundEffect *_fxTable;
	int _fxTableLen;
	int16 *_fxTableIDs;
	int _fxTableIDsLen;
	// The second game's effects of the current chapter; _fxTable points here.
	Common::Array<SoundEffect> _chapterEffects;

private:
	SagaEngine *_vm;
	ResourceContext *_sfxContext;
	ResourceContext *_voiceContext;
	int _voiceSerial;
};

} // End of namespace Saga

#endif
