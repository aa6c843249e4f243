#include "engines/klerm/smush/channel.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/chunk.h"

#include <string.h>

namespace Klerm {

namespace {

// The data size before the track's header was read, and after it.
const int32 kNoHeader = -1;
const int32 kHeaderRead = -2;

const char *tagString(uint32 tag, char *buf) {
	WRITE_BE_UINT32(buf, tag);
	buf[4] = 0;
	return buf;
}

byte *copyOf(const byte *data, int32 size) {
	byte *copy = new byte[MAX<int32>(size, 1)];
	if (size > 0)
		memcpy(copy, data, size);
	return copy;
}

} // End of anonymous namespace

SmushChannel::SmushChannel(int32 track)
    : _track(track), _tbuffer(0), _tbufferSize(0), _sbuffer(0), _sbufferSize(0), _dataSize(kNoHeader),
      _inData(false), _volume(0), _pan(0) {
}

SmushChannel::~SmushChannel() {
	delete[] _tbuffer;
	delete[] _sbuffer;
}

void SmushChannel::appendToTrack(Chunk &b, int32 size) {
	byte *joined = new byte[_tbufferSize + size];
	if (_tbufferSize)
		memcpy(joined, _tbuffer, _tbufferSize);
	b.read(joined + _tbufferSize, size);
	delete[] _tbuffer;
	_tbuffer = joined;
	_tbufferSize += size;
}

void SmushChannel::processBuffer() {
	// One piece a frame and track: the mixer has taken the last samples
	// before the next piece comes.
	const char *source = "../../../engines/klerm/smush/channel";
	if (!(_tbuffer != 0))
		error("Assertion failed _tbuffer != 0 (%s, %d)", source, 46);
	if (!(_tbufferSize != 0))
		error("Assertion failed _tbufferSize != 0 (%s, %d)", source, 47);
	if (!(_sbuffer == 0))
		error("Assertion failed _sbuffer == 0 (%s, %d)", source, 48);
	if (!(_sbufferSize == 0))
		error("Assertion failed _sbufferSize == 0 (%s, %d)", source, 49);
	// Samples of the data chunk go to the sound buffer as they come; the
	// chunks around them are parsed once they are whole. What is left
	// waits for the next piece. The data size counts the samples of the
	// chunk not yet moved, so that it reaches 0 when all were. The parse
	// stays in data past the chunk's end until the next chunk is read.
	byte *sound = new byte[_tbufferSize];
	int32 soundSize = 0;
	int32 pos = 0;
	while (pos < _tbufferSize) {
		if (_inData && _dataSize > 0) {
			const int32 n = MIN(_dataSize, _tbufferSize - pos);
			memcpy(sound + soundSize, _tbuffer + pos, n);
			soundSize += n;
			pos += n;
			_dataSize -= n;
			continue;
		}
		if (!handleSubTags(pos) && !(_inData && _dataSize > 0))
			break;
	}
	byte *rest = pos < _tbufferSize ? copyOf(_tbuffer + pos, _tbufferSize - pos) : 0;
	const int32 restSize = _tbufferSize - pos;
	delete[] _tbuffer;
	_tbuffer = rest;
	_tbufferSize = rest ? restSize : 0;
	_sbuffer = soundSize ? sound : 0;
	_sbufferSize = soundSize;
	if (!soundSize)
		delete[] sound;
}

byte *SmushChannel::getAvailableSoundData() {
	byte *data = _sbuffer;
	_sbuffer = 0;
	_sbufferSize = 0;
	return data;
}

// --- SAUD ---

SaudChannel::SaudChannel(int32 track)
    : SmushChannel(track), _nbframes(0), _markReached(false), _flags(0), _index(0), _keepSize(false) {
}

bool SaudChannel::isTerminated() const {
	return _markReached && _dataSize == 0 && !_sbuffer;
}

bool SaudChannel::handleSubTags(int32 &offset) {
	if (_tbufferSize - offset < 8)
		return false;
	const uint32 type = READ_BE_UINT32(_tbuffer + offset);
	const uint32 size = READ_BE_UINT32(_tbuffer + offset + 4);
	switch (type) {
	case MKTAG('S', 'T', 'R', 'K'):
	case MKTAG('S', 'M', 'R', 'K'):
	case MKTAG('S', 'H', 'D', 'R'):
		_inData = false;
		if (size > (uint32)(_tbufferSize - offset - 8))
			return false;
		if (type == MKTAG('S', 'T', 'R', 'K') && size != 14 && size != 10)
			error("STRK has an invalid size : %d", size);
		if (type == MKTAG('S', 'H', 'D', 'R') && size != 4)
			error("SHDR has an invalid size : %d", size);
		if (type == MKTAG('S', 'M', 'R', 'K'))
			_markReached = true;
		offset += size + 8;
		return true;
	case MKTAG('S', 'D', 'A', 'T'):
		if (size > 0x7FFFFFFF)
			error("SDAT has an invalid size : %u", size);
		_dataSize = (int32)size;
		_inData = size > 0;
		offset += 8;
		return false;
	default: {
		char buf[5];
		error("unknown Chunk in SAUD track : %s ", tagString(type, buf));
	}
	}
	return false;
}

bool SaudChannel::appendData(Chunk &b, int32 size) {
	if (_dataSize == kNoHeader && !_keepSize) {
		if (!(size > 8))
			error("Assertion failed size > 8 (%s, %d)", "../../../engines/klerm/smush/saud_channel", 0);
		const uint32 type = b.readUint32BE();
		if (type != MKTAG('S', 'A', 'U', 'D'))
			error("Invalid Chunk for SaudChannel : %X", type);
		b.readUint32BE();
		_dataSize = kHeaderRead;
		size -= 8;
	}
	// An empty later piece brings nothing to add.
	if (size <= 0)
		return true;
	appendToTrack(b, size);
	if (_keepSize) {
		// Joined in the middle: every piece is raw samples.
		byte *joined = new byte[_sbufferSize + _tbufferSize];
		if (_sbufferSize)
			memcpy(joined, _sbuffer, _sbufferSize);
		memcpy(joined + _sbufferSize, _tbuffer, _tbufferSize);
		delete[] _sbuffer;
		_sbuffer = joined;
		_sbufferSize += _tbufferSize;
		delete[] _tbuffer;
		_tbuffer = 0;
		_tbufferSize = 0;
		return true;
	}
	processBuffer();
	return true;
}

bool SaudChannel::setParameters(int32 nbframes, int32 flags, int32 vol, int32 pan, int32 index) {
	_nbframes = nbframes;
	_flags = flags;
	_volume = vol;
	_pan = pan;
	_index = index;
	if (index != 0) {
		_inData = true;
		_dataSize = kHeaderRead;
		_keepSize = true;
	}
	return true;
}

bool SaudChannel::checkParameters(int32 index, int32 nbframes, int32 flags, int32 vol, int32 pan) {
	if (++_index != index)
		error("invalid index in SaudChannel::checkParameters()");
	if (_nbframes != nbframes)
		error("invalid duration in SaudChannel::checkParameters()");
	if (_flags != flags)
		error("invalid flags in SaudChannel::checkParameters()");
	_volume = vol;
	_pan = pan;
	return true;
}

bool SaudChannel::getParameters(bool &stereo, bool &is16bit, int32 &vol, int32 &pan) {
	stereo = false;
	is16bit = false;
	vol = _volume;
	pan = _pan;
	return true;
}

// --- iMUS ---

ImuseChannel::ImuseChannel(int32 track) : SmushChannel(track), _bitsize(8), _rate(22050), _channels(1) {
}

bool ImuseChannel::isTerminated() const {
	// Before its data chunk (a header still coming in pieces) a track has
	// not ended.
	return _dataSize == 0 && !_sbuffer;
}

bool ImuseChannel::setParameters(int32 a, int32 b, int32 flags, int32 d, int32 e) {
	if (flags >= 1 && flags <= 3)
		_volume = 127;
	else if (flags >= 100 && flags <= 163)
		_volume = flags * 2 - 200;
	else if (flags >= 200 && flags <= 263)
		_volume = flags * 2 - 400;
	else if (flags >= 300 && flags <= 363)
		_volume = flags * 2 - 600;
	else
		error("ImuseChannel::setParameters(): bad flags: %d", flags);
	_pan = 0;
	return true;
}

void ImuseChannel::handleMap(const byte *chunk, int32 size) {
	// The chunk reader takes the map's own header too.
	MemoryChunk map(chunk, (uint32)size + 8);
	while (!map.eos()) {
		HeldChunk sub(map.subBlock());
		const uint32 type = sub->getType();
		const uint32 subSize = sub->size();
		switch (type) {
		case MKTAG('F', 'R', 'M', 'T'):
			if (subSize != 20)
				error("invalid size for FRMT Chunk");
			sub->readUint32BE();
			sub->readUint32BE();
			_bitsize = (int32)sub->readUint32BE();
			_rate = (int32)sub->readUint32BE();
			_channels = (int32)sub->readUint32BE();
			if (!(_channels == 1 || _channels == 2))
				error("Assertion failed _channels == 1 || _channels == 2 (%s, %d)",
				      "../../../engines/klerm/smush/imuse_channel", 116);
			if (_rate <= 0 || _rate > 65535)
				error("ImuseChannel: a rate of %d Hz", _rate);
			break;
		case MKTAG('R', 'E', 'G', 'N'):
			if (subSize != 8)
				error("invalid size for REGN Chunk");
			break;
		case MKTAG('S', 'T', 'O', 'P'):
			if (subSize != 4)
				error("invalid size for STOP Chunk");
			break;
		case MKTAG('T', 'E', 'X', 'T'):
			break;
		default: {
			char buf[5];
			error("Unknown iMUS subChunk found : %s, %d", tagString(type, buf), subSize);
		}
		}
	}
}

bool ImuseChannel::handleSubTags(int32 &offset) {
	if (_tbufferSize - offset < 8)
		return false;
	const uint32 type = READ_BE_UINT32(_tbuffer + offset);
	const uint32 size = READ_BE_UINT32(_tbuffer + offset + 4);
	switch (type) {
	case MKTAG('M', 'A', 'P', ' '):
		_inData = false;
		if (size > (uint32)(_tbufferSize - offset - 8))
			return false;
		handleMap(_tbuffer + offset, (int32)size);
		offset += size + 8;
		return true;
	case MKTAG('D', 'A', 'T', 'A'): {
		if (size > 0x7FFFFFFF)
			error("DATA has an invalid size : %u", size);
		_dataSize = (int32)size;
		_inData = size > 0;
		offset += 8;
		const int32 frame = _bitsize == 16 ? 2 * _channels : (_bitsize == 12 ? 3 : _channels);
		if (size % frame != 0)
			debugChannelMessage(kDebugSmush, "Invalid iMUS sound data size : (%d %% %d) != 0, correcting...", size,
			                    frame);
		return false;
	}
	default: {
		char buf[5];
		error("unknown Chunk in iMUS track : %s ", tagString(type, buf));
	}
	}
	return false;
}

void ImuseChannel::keepPartialFrame(int32 frameBytes) {
	const int32 extra = _sbufferSize % frameBytes;
	if (!extra)
		return;
	// The bytes of a sample cut between two pieces wait for the rest. A
	// track buffer already waiting is not what tracks are made of: it
	// follows them.
	if (_tbufferSize)
		debugChannelMessage(kDebugSmush, "impossible ! : %p, %d, %d, %p(%d), %p(%d, %d)", (void *)this, extra,
		                    _dataSize, (void *)_tbuffer, _tbufferSize, (void *)_sbuffer, _sbufferSize, _inData);
	byte *kept = new byte[extra + _tbufferSize];
	memcpy(kept, _sbuffer + _sbufferSize - extra, extra);
	if (_tbufferSize)
		memcpy(kept + extra, _tbuffer, _tbufferSize);
	delete[] _tbuffer;
	_tbuffer = kept;
	_tbufferSize += extra;
	_sbufferSize -= extra;
	_dataSize += extra;
	_inData = true;
	if (!_sbufferSize) {
		delete[] _sbuffer;
		_sbuffer = 0;
	}
}

bool ImuseChannel::appendData(Chunk &b, int32 size) {
	if (_dataSize == kNoHeader) {
		if (!(size > 8))
			error("Assertion failed size > 8 (%s, %d)", "../../../engines/klerm/smush/imuse_channel", 0);
		const uint32 type = b.readUint32BE();
		if (type != MKTAG('i', 'M', 'U', 'S'))
			error("Invalid Chunk for imuse_channel");
		b.readUint32BE();
		_dataSize = kHeaderRead;
		size -= 8;
	}
	// An empty later piece brings nothing to add.
	if (size <= 0)
		return true;
	appendToTrack(b, size);
	processBuffer();
	if (_sbuffer) {
		if (_bitsize == 12) {
			// Only the end of a piece cuts a group of samples: a data chunk
			// whose own length is not in whole groups is not a track.
			if (_sbufferSize % 3 && !_inData)
				error("Assertion failed _inData (%s, %d)", "../../../engines/klerm/smush/imuse_channel", 141);
			keepPartialFrame(3);
			if (_sbuffer) {
				const int32 groups = _sbufferSize / 3;
				byte *unpacked = new byte[groups * 4];
				for (int32 i = 0; i < groups; i++) {
					const byte *p = _sbuffer + i * 3;
					const int s1 = (p[1] & 0x0F) << 8 | p[0];
					const int s2 = (p[1] >> 4) << 8 | p[2];
					WRITE_BE_UINT16(unpacked + i * 4, (uint16)((s1 << 4) - 0x8000));
					WRITE_BE_UINT16(unpacked + i * 4 + 2, (uint16)((s2 << 4) - 0x8000));
				}
				delete[] _sbuffer;
				_sbuffer = unpacked;
				_sbufferSize = groups * 4;
			}
		} else if (_dataSize > 0) {
			// A sample cut by the end of a piece waits for its rest; once
			// the data chunk has ended, what is left plays as it stands.
			keepPartialFrame(_bitsize == 16 ? 2 * _channels : _channels);
		}
	}
	return true;
}

bool ImuseChannel::getParameters(bool &stereo, bool &is16bit, int32 &vol, int32 &pan) {
	stereo = _channels == 2;
	is16bit = _bitsize > 8;
	vol = _volume;
	pan = _pan;
	return true;
}

} // End of namespace Klerm
