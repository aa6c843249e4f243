#include "engines/gob/sound.h"

#include "common/debug.h"
#include "common/util.h"

namespace Gob {

namespace {

enum {
	kSndHeaderSize = 6,
	kLowestRate = 4700,
	kDefaultFlag = 8
};

} // End of anonymous namespace

bool SoundSample::load(int16 newType, int16 newSource, byte *newData, uint32 dataSize) {
	free();
	source = newSource;
	if (newType == kTypeAdlib) {
		set(newType, newSource, newData, dataSize);
		return true;
	}
	if (newType != kTypeSnd)
		return false;
	if (!newData || dataSize <= kSndHeaderSize) {
		// A header without a single sample is no sound; the game goes on
		// without it.
		warning("SoundSample::load(): a sound of %u bytes has no samples", dataSize);
		if (newData && newSource != kSourceBorrowed)
			delete[] newData;
		return false;
	}
	type = kTypeSnd;
	data = newData;
	samples = newData + kSndHeaderSize;
	const int16 rate = (int16)((newData[4] << 8) | newData[5]);
	frequency = MAX<int16>(rate, kLowestRate);
	flag = newData[0] & 0x7F;
	if (flag == 0)
		flag = kDefaultFlag;
	newData[0] = 0;
	const uint32 declared = ((uint32)newData[0] << 24) | (newData[1] << 16) | (newData[2] << 8) | newData[3];
	size = MIN<uint32>(declared, dataSize - kSndHeaderSize);
	return true;
}

void SoundSample::set(int16 newType, int16 newSource, byte *newData, uint32 dataSize) {
	free();
	type = newType;
	source = newSource;
	data = samples = newData;
	size = dataSize;
}

void SoundSample::free() {
	if (source != kSourceBorrowed)
		delete[] data;
	id = 0;
	data = 0;
	samples = 0;
}

void SoundSample::toSigned() {
	if (type != kTypeSnd || !samples)
		return;
	for (uint32 i = 0; i < size; i++)
		samples[i] ^= 0x80;
}

} // End of namespace Gob
