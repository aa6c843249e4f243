/*
 * Finds sound resources, decodes their formats into one kind of buffer and passes them to the
 * sound player. The constructor opens the effects context and voice bank 0 and sets up the effect
 * tables, which differ between the two games. Both play methods and the length query go through
 * load, which picks the decoder and reports failure by its result. Samples come from malloc and
 * belong to the caller until the sound player takes them.
 */
#include "engines/saga/sndres.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/stream.h"
#include "engines/saga/detection.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/saga.h"
#include "engines/saga/sound.h"
#include "sound/adpcm.h"
#include "sound/voc.h"
#include "sound/wave.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

enum {
	kSecondGameEffectNumbers = 265,
	kMacPCMHeaderSize = 36,
	kWavStereoFlag = 0x08
};

// The first game's effects by effect number: resource and volume.
const SoundEffect kFirstGameEffects[] = {
	{ 14, 127 }, { 15, 127 }, { 16, 63 }, { 16, 26 }, { 17, 64 }, { 18, 84 }, { 19, 64 }, { 20, 64 },
	{ 21, 64 }, { 21, 40 }, { 22, 64 }, { 23, 64 }, { 24, 64 }, { 25, 64 }, { 51, 32 }, { 27, 42 },
	{ 27, 32 }, { 28, 64 }, { 29, 84 }, { 30, 64 }, { 30, 26 }, { 31, 64 }, { 32, 127 }, { 33, 32 },
	{ 34, 84 }, { 35, 84 }, { 36, 84 }, { 37, 127 }, { 38, 127 }, { 39, 127 }, { 40, 127 }, { 41, 127 },
	{ 42, 26 }, { 43, 96 }, { 44, 64 }, { 45, 96 }, { 46, 42 }, { 47, 96 }, { 48, 127 }, { 49, 64 },
	{ 50, 96 }, { 51, 32 }, { 52, 32 }, { 53, 127 }, { 54, 64 }, { 55, 53 }, { 57, 64 }, { 58, 64 },
	{ 59, 64 }, { 60, 64 }, { 61, 64 }, { 62, 64 }, { 63, 64 }, { 64, 64 }, { 65, 64 }, { 66, 64 },
	{ 67, 64 }, { 68, 64 }, { 69, 64 }, { 70, 64 }, { 71, 64 }, { 72, 64 }, { 73, 64 },
};

} // End of anonymous namespace

// The voice serial starts at -1 so that selecting bank 0 below is not mistaken for a bank already
// open.
SndRes::SndRes(SagaEngine *vm)
	: _fxTable(0), _fxTableLen(0), _fxTableIDs(0), _fxTableIDsLen(0), _vm(vm), _voiceContext(0), _voiceSerial(-1) {
	_sfxContext = _vm->_resource->findContext(kFileTypeEffects, 0);
	if (!_sfxContext)
		error("SndRes::SndRes resource context not found");
	selectVoiceBank(0);

	if (_vm->getGameType() == kGameTypeFirst) {
		// Points at a constant table, which is why the destructor leaves _fxTable alone.
		_fxTable = kFirstGameEffects;
		_fxTableLen = ARRAYSIZE(kFirstGameEffects);
		return;
	}
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(_sfxContext, kSecondGameEffectNumbers, resource, length);
	if (length == 0)
		error("Sndres::SndRes can't read SfxIDs table");
	// The resource is a list of 16-bit little-endian numbers; an odd last byte is dropped, so 7
	// bytes give 3 entries.
	_fxTableIDsLen = (int)(length / 2);
	_fxTableIDs = (int16 *)malloc((_fxTableIDsLen ? _fxTableIDsLen : 1) * sizeof(int16));
	for (int i = 0; i < _fxTableIDsLen; i++)
		_fxTableIDs[i] = (int16)READ_LE_UINT16(resource + i * 2);
	free(resource);
}

// In the first game the pointer is still null, which free accepts.
SndRes::~SndRes() {
	free(_fxTableIDs);
}

// Does nothing when the bank is already open. A bank that cannot be found is a fatal error, so
// later loads can count on a voice context.
void SndRes::selectVoiceBank(int serial) {
	if (serial == _voiceSerial)
		return;
	_voiceSerial = serial;
	_voiceContext = _vm->_resource->findContext(kFileTypeVoices, serial);
	if (!_voiceContext)
		error("SndRes::SndRes resource context not found");
}

// With onlyHeader the same fields are filled in but buffer.buffer stays null, so there is nothing
// to free. On failure the fields may be unset and must not be read.
bool SndRes::load(ResourceContext *context, int resourceNumber, SoundBuffer &buffer, bool onlyHeader) {
	// -1 stands for no sound and fails without the warning that other numbers outside the range
	// get.
	if (resourceNumber == -1)
		return false;
	// A release may lack a sound its scripts name: that sound stays silent.
	if (resourceNumber < 0 || (uint32)resourceNumber >= context->count) {
		warning("SndRes::load sound %d is not in %s", resourceNumber, context->fileName);
		return false;
	}
	byte *resource;
	size_t length;
	_vm->_resource->loadResource(context, (uint32)resourceNumber, resource, length);

	const SoundFormatInfo *format = (context->fileType & kFileTypeVoices) ? _vm->getVoiceInfo() : _vm->getSfxInfo();
	const PatchRecord *patch = context->table[resourceNumber].patch;
	// A patch file may be in another format than the game's own sounds, so its description takes
	// precedence.
	if (patch && patch->patchDescription && patch->patchDescription->soundInfo)
		format = patch->patchDescription->soundInfo;
	buffer.isBigEndian = format->isBigEndian;
	buffer.buffer = 0;

	// The stored format is a default: a resource that opens with a VOC or RIFF signature is
	// decoded by that signature. The length test keeps the comparison inside short resources.
	int type = format->type;
	if (length >= 8 && memcmp(resource, "Creative", 8) == 0)
		type = kSoundVOC;
	else if (length >= 8 && memcmp(resource, "RIFF", 4) == 0)
		type = kSoundWAV;

	bool result = true;
	switch (type) {
	case kSoundPCM:
		buffer.frequency = (uint16)format->frequency;
		buffer.sampleBits = format->sampleBits;
		buffer.stereo = format->stereo;
		buffer.isSigned = format->isSigned;
		buffer.size = (uint32)length;
		if (onlyHeader)
			free(resource);
		else
			buffer.buffer = resource;
		// The resource itself became the sample buffer, or was just freed; clearing the pointer
		// turns the common free below into a no-op.
		resource = 0;
		break;
	case kSoundVOX: {
		buffer.frequency = (uint16)format->frequency;
		buffer.sampleBits = format->sampleBits;
		buffer.stereo = format->stereo;
		buffer.isSigned = format->isSigned;
		// Each byte holds two 4-bit samples that decode to 16 bits each: 1000 bytes become 2000
		// samples, or 4000 bytes.
		buffer.size = (uint32)length * 4;
		if (!onlyHeader) {
			Common::MemoryReadStream readS(resource, (uint32)length);
			Audio::AudioStream *voxStream = Audio::makeADPCMStream(&readS, (uint32)length, Audio::ADPCM_OKI, 22050, 2, 0);
			// The extra byte keeps the request above zero for an empty resource.
			int16 *samples = (int16 *)malloc(length * 2 * sizeof(int16) + 1);
			const int decoded = voxStream ? voxStream->readSamples(samples, (int)(length * 2)) : 0;
			delete voxStream;
			if ((size_t)decoded != length * 2)
				error("SndRes::load() wrong VOX output size");
			buffer.buffer = (byte *)samples;
		}
		break;
	}
	case kSoundVOC: {
		Common::MemoryReadStream readS(resource, (uint32)length);
		int size = 0, rate = 0;
		// The VOC loader decodes the whole sound even for a header query, so the data is freed
		// again in that case.
		byte *data = Audio::loadVOCFromStream(readS, size, rate);
		if (!data) {
			// Leaves the switch and not the method, so that the resource is still freed below.
			result = false;
			break;
		}
		buffer.frequency = (uint16)rate;
		buffer.sampleBits = 8;
		buffer.stereo = false;
		buffer.isSigned = false;
		buffer.size = (uint32)size;
		if (onlyHeader)
			free(data);
		else
			buffer.buffer = data;
		break;
	}
	case kSoundWAV: {
		Common::MemoryReadStream readS(resource, (uint32)length);
		int size = 0, rate = 0;
		byte flags = 0;
		if (!Audio::getWavInfo(readS, size, rate, flags)) {
			result = false;
			break;
		}
		buffer.frequency = (uint16)rate;
		buffer.sampleBits = 16;
		buffer.stereo = (flags & kWavStereoFlag) != 0;
		buffer.isSigned = true;
		buffer.size = (uint32)size;
		if (!onlyHeader) {
			buffer.buffer = (byte *)malloc(size ? size : 1);
			readS.read(buffer.buffer, (uint32)size);
		}
		break;
	}
	case kSoundMacPCM:
		// A resource shorter than its header holds no sound.
		if (length < kMacPCMHeaderSize) {
			warning("SndRes::load sound %d shorter than its header", resourceNumber);
			result = false;
			break;
		}
		buffer.frequency = (uint16)format->frequency;
		buffer.sampleBits = format->sampleBits;
		buffer.stereo = format->stereo;
		buffer.isSigned = format->isSigned;
		buffer.size = (uint32)(length - kMacPCMHeaderSize);
		if (!onlyHeader) {
			// Copied because the samples start inside the resource, and whoever receives them must
			// be able to pass the pointer to free.
			buffer.buffer = (byte *)malloc(buffer.size ? buffer.size : 1);
			memcpy(buffer.buffer, resource + kMacPCMHeaderSize, buffer.size);
		}
		break;
	default:
		error("SndRes::load Unknown sound type");
	}
	free(resource);
	// Rounds an odd size down, 1001 to 1000, so that 16-bit data ends on a whole sample. A failed
	// decode is left out, as its size was not set.
	if (result)
		buffer.size &= ~1u;
	return result;
}

void SndRes::playVoice(int resourceNumber) {
	debug(4, "SndRes::playVoice %i", resourceNumber);
	SoundBuffer buffer;
	if (!load(_voiceContext, resourceNumber, buffer, false)) {
		warning("Failed to load voice");
		return;
	}
	if (_vm->_sound)
		_vm->_sound->playVoice(buffer);
	// The sound player takes the samples and nulls the pointer, so this frees something just when
	// there is no player.
	free(buffer.buffer);
}

void SndRes::playSound(int resourceNumber, int volume, bool loop) {
	debug(4, "SndRes::playSound %i", resourceNumber);
	SoundBuffer buffer;
	if (!load(_sfxContext, resourceNumber, buffer, false)) {
		warning("Failed to load sound");
		return;
	}
	if (_vm->_sound)
		_vm->_sound->playSound(buffer, volume, loop);
	free(buffer.buffer);
}

// Works from the header alone: 44100 bytes of 16-bit mono at 22050 Hz are 22050 samples, or 1000
// ms. It gives -1 when the voice does not load or its rate is 0.
int SndRes::voiceLengthMs(int resourceNumber) {
	SoundBuffer buffer;
	if (!load(_voiceContext, resourceNumber, buffer, true))
		return -1;
	double ms = (double)buffer.size;
	if (buffer.sampleBits == 16)
		ms /= 2.0;
	if (buffer.stereo)
		ms /= 2.0;
	if (buffer.frequency == 0)
		return -1;
	return (int)(ms / buffer.frequency * 1000.0);
}

} // End of namespace Saga
