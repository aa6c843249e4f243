/*
 * Renders music on an emulated OPL chip whenever the mixer asks for samples, with the sample count
 * as its clock. locateTables finds the driver's tables for the data version in use; createChannels
 * and initDriver rely on what it stores, so it has to run before them. readSamples then alternates
 * polls of the channels with stretches of generated sound.
 */
#include "engines/sky/music/adlibmusic.h"

#include "common/debug.h"
#include "engines/sky/sky.h"
#include "sound/fmopl.h"

#include <string.h>

namespace Sky {

namespace {

// Where the driver's tables lie in a release's AdLib music file; the
// directory and the note-to-instrument map are named by words at the
// given places.
struct AdlibLayout {
	uint32 version;  // 0: every other release
	uint16 directoryWord;
	uint16 initSequence;
	uint16 noteInstrumentMapWord;
	uint16 noteFrequencies;
	uint16 operatorTable;
	uint16 volumeTable;
	uint16 registerCache;
};

// Searched in order, and the entry with version 0 matches everything, so it must stay last.
const AdlibLayout kLayouts[] = {
	{ 109, 0x1200, 0xEFB, 0x1204, 0x868, 0xE68, 0xE7A, 0xF7D },
	{ 267, 0x11F7, 0xE87, 0x11FB, 0x7F4, 0xDF4, 0xE06, 0xF55 },
	{ 0, 0x1201, 0xE91, 0x1205, 0x7FE, 0xDFE, 0xE10, 0xF5F }
};

const AdlibLayout &layoutOf(uint32 version) {
	for (const AdlibLayout &l : kLayouts) {
		if (l.version == version || l.version == 0)
			return l;
	}
	return kLayouts[ARRAYSIZE(kLayouts) - 1];
}

} // End of anonymous namespace

AdlibMusic::AdlibMusic(Audio::Mixer *mixer, Disk *disk)
	: MusicBase(disk), _opl(0), _mixer(mixer), _initSequence(0), _sampleRate(22050), _nextMusicPoll(0) {
	memset(&_tables, 0, sizeof(_tables));
	_firstMusicFile = kFirstMusicFile;
	if (_mixer)
		_sampleRate = _mixer->getOutputRate();
	// Created before the stream starts, since the mixer may call readSamples from then on.
	_opl = createAdlibOPL((int)_sampleRate);
	if (_mixer)
		_mixer->playInputStream(Audio::Music, &_soundHandle, this, -1, 255, 0, false, true);
}

// The stream stops first, so that no more samples are pulled during the teardown. The chip goes
// last, because a channel with a keyed note writes to it when destroyed.
AdlibMusic::~AdlibMusic() {
	if (_mixer)
		_mixer->stopHandle(_soundHandle);
	stopMusic();
	if (_opl)
		oplDestroy(_opl);
}

void AdlibMusic::setVolume(uint16 volume) {
	_musicVolume = volume;
	// A volume of 127 becomes 254. AdlibChannel ignores applyVolume, so the scaling is left to the
	// mixer.
	if (_mixer)
		_mixer->setVolumeForSoundType(Audio::Music, 2 * volume);
}

void AdlibMusic::locateTables() {
	const MusicData music = sectionData();
	const AdlibLayout &layout = layoutOf(SkyEngine::_state.dataVersion);
	_pieceDirectoryPos = music.wordAt(layout.directoryWord);
	_initSequence = layout.initSequence;
	_tables.noteInstrumentMap = music.wordAt(layout.noteInstrumentMapWord);
	// The map has one byte for each of 128 notes, and the instrument records follow it.
	_tables.instruments = _tables.noteInstrumentMap + 128;
	_tables.noteFrequencies = layout.noteFrequencies;
	_tables.operatorTable = layout.operatorTable;
	_tables.volumeTable = layout.volumeTable;
	_tables.registerCache = layout.registerCache;
	_nextMusicPoll = 0;
}

void AdlibMusic::createChannels(uint32 channelData) {
	const MusicData music = sectionData();
	uint8 count = music.byteAt(channelData);
	if (count > kMaxChannels) {
		warning("Music piece with %d channels: only %d play", count, kMaxChannels);
		count = kMaxChannels;
	}
	_channelCount = count;
	for (uint16 i = 0; i < count; i++) {
		// After the count byte come 16-bit starts relative to the directory: the word for channel
		// 2 lies at channelData + 5.
		const uint16 start = (uint16)(_pieceDirectoryPos + music.wordAt(channelData + 1 + 2 * i));
		_channels[i] = new AdlibChannel(_opl, _sectionMusic, _sectionMusicSize, _tables, start);
	}
}

void AdlibMusic::initDriver() {
	const MusicData music = sectionData();
	for (uint32 pos = _initSequence; music.holds(pos, 2); pos += 2) {
		const uint8 reg = music.byteAt(pos), value = music.byteAt(pos + 1);
		// Both bytes must be 0 to end the list; a pair with a single 0 is still written.
		if (!reg && !value)
			break;
		oplWriteRegister(_opl, reg, value);
	}
}

int AdlibMusic::readSamples(int16 *buffer, const int numSamples) {
	if (!_sectionMusic || !_opl) {
		memset(buffer, 0, numSamples * sizeof(int16));
		return numSamples;
	}
	if (!_currentMusic || !_channelCount) {
		memset(buffer, 0, numSamples * sizeof(int16));
		pollChannels();
		_nextMusicPoll = _sampleRate / kPollsPerSecond;
		return numSamples;
	}
	int left = numSamples;
	while (left > 0) {
		if (_nextMusicPoll == 0) {
			pollChannels();
			_nextMusicPoll = _sampleRate / kPollsPerSecond;
		}
		// Rendering stops at each poll and the remainder carries over. With 441 samples between
		// polls, a request for 1000 renders 441, 441 and 118 and leaves 323 for the next call, so
		// the tempo does not depend on the buffer size.
		const int k = (int)_nextMusicPoll < left ? (int)_nextMusicPoll : left;
		_nextMusicPoll -= k;
		oplGenerate(_opl, buffer, k);
		buffer += k;
		left -= k;
		if (_nextMusicPoll == 0) {
			pollChannels();
			_nextMusicPoll = _sampleRate / kPollsPerSecond;
		}
	}
	return numSamples;
}

} // End of namespace Sky
