/*
 * Keeps a section's music file in memory and advances one of its pieces. startMusic only leaves a
 * request, which the next pollChannels turns into channels through beginPiece; stopMusic and
 * switchSection remove the channels directly. The channels are built on the section file's buffer,
 * so they have to be gone before it is replaced or freed.
 */
#include "engines/sky/music/musicbase.h"

#include "common/debug.h"
#include "engines/sky/disk.h"

#include <string.h>

namespace Sky {

uint8 MusicData::readStreamByte(uint16 &pos, uint8 &active, const char *channelKind) const {
	if (pos >= size) {
		if (active)
			warning("%s channel runs past the music file", channelKind);
		active = 0;
		return 0xFF;
	}
	return data[pos++];
}

int32 MusicData::readStreamDelta(uint16 &pos, uint8 &active, const char *channelKind) const {
	int32 delta = 0;
	// 0x81 0x00 gives 1 * 128 + 0 = 128. Where the file ends inside a delta, the missing bytes
	// read as 0xFF and the result is -1.
	for (int i = 0; i < 4; i++) {
		const uint8 b = readStreamByte(pos, active, channelKind);
		delta = (delta << 7) | (b & 0x7F);
		if (!(b & 0x80))
			return delta;
	}
	return -1;
}

MusicBase::MusicBase(Disk *disk)
	: _disk(disk), _sectionMusic(0), _sectionMusicSize(0), _pieceDirectoryPos(0), _firstMusicFile(0), _musicVolume(127),
	  _channelCount(0), _currentMusic(0), _activeSection(0), _tempoFactorA(120), _tempoFactorB(192), _tempo(0x10001),
	  _tickAccumulator(0x10001), _requestedPiece(0) {
	memset(_channels, 0, sizeof(_channels));
}

MusicBase::~MusicBase() {
	stopMusic();
	delete[] _sectionMusic;
}

uint32 MusicBase::tempoOf(uint8 factorA, uint8 factorB) {
	// Factors 120 and 192 give 23040: 7 whole ticks and a fraction of 44732 / 65536, about 7.68
	// ticks per poll.
	const uint32 m = (uint32)factorA * factorB;
	const uint32 q = m / 2999, r = m % 2999;
	return q * 65536 + (r * 65536 + q) / 2999;
}

void MusicBase::haltChannels() {
	for (uint16 i = 0; i < _channelCount && i < kMaxChannels; i++) {
		delete _channels[i];
		_channels[i] = 0;
	}
	_channelCount = 0;
}

void MusicBase::stopMusic() {
	Common::StackLock lock(_mutex);
	haltChannels();
}

void MusicBase::switchSection(uint8 section) {
	Common::StackLock lock(_mutex);
	if (_currentMusic)
		haltChannels();
	delete[] _sectionMusic;
	_activeSection = section;
	_sectionMusic = _disk->loadFile((uint16)(_firstMusicFile + 4 * section));
	_sectionMusicSize = _sectionMusic ? _disk->lastFileSize() : 0;
	_tempoFactorA = 120;
	_tempoFactorB = 192;
	_tempo = 0x10001;
	_tickAccumulator = 0x10001;
	_channelCount = 0;
	_requestedPiece = 0;
	_currentMusic = 0;
	if (!_sectionMusic) {
		warning("Section %d has no music file: it stays silent", section);
		return;
	}
	// The MT-32 player's initDriver reads the upload position that its locateTables sets, so this
	// order matters.
	locateTables();
	initDriver();
}

void MusicBase::beginPiece() {
	const MusicData music = sectionData();
	const uint32 l = _pieceDirectoryPos;
	const uint8 pieces = music.byteAt(l);
	const uint8 number = _requestedPiece;
	if (number > pieces)
		error("Music %d requested but doesn't exist in file.", number);
	if (_currentMusic)
		haltChannels();
	_currentMusic = number;
	if (!number)
		return;
	const uint16 directory = music.wordAt(l + 1);
	// Pieces count from 1, and both the directory and its entries are relative to l: with l = 2000
	// and directory = 3, the entry of piece 2 is at 2005.
	const uint16 piece = (uint16)(l + music.wordAt((uint16)(l + directory + 2 * (number - 1))));
	_tempoFactorA = music.byteAt(piece);
	_tempoFactorB = music.byteAt(piece + 1);
	createChannels(piece + 2u);
	_tempo = tempoOf(_tempoFactorA, _tempoFactorB);
}

void MusicBase::pollChannels() {
	{
		Common::StackLock lock(_mutex);
		if (!_sectionMusic)
			return;
		if (_requestedPiece != _currentMusic)
			beginPiece();
		_tickAccumulator += _tempo;
		// Only whole ticks go to the channels. A new tempo reported by a channel counts from the
		// next poll on, since ticks is already fixed for this one.
		const uint16 ticks = (uint16)(_tickAccumulator >> 16);
		for (uint16 i = 0; i < _channelCount && i < kMaxChannels; i++) {
			const uint8 newTempo = _channels[i]->process(ticks);
			if (newTempo) {
				_tempoFactorB = newTempo;
				_tempo = tempoOf(_tempoFactorA, _tempoFactorB);
			}
		}
	}
	_tickAccumulator &= 0xFFFF;
}

bool MusicBase::isPlayingMusic() {
	for (uint16 i = 0; i < _channelCount && i < kMaxChannels; i++) {
		if (_channels[i]->isActive())
			return true;
	}
	return false;
}

} // End of namespace Sky
