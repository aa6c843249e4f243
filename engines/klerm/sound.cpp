// The sound front end: the play queue and the command queue of a frame, the
// choice of mixer, CD or music engine for each sound, the spoken lines of the
// voice file with their mouth sync, and the CD tracks with the music timer.

#include "engines/klerm/sound.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/system.h"
#include "common/timer.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/file.h"
#include "engines/klerm/imuse/imuse.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/saveload.h"
#include "sound/audiocd.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "sound/mp3.h"
#include "sound/voc.h"
#include "sound/vorbis.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The id of the mixer channel of a voiced effect of two games: this plus
// its channel byte.
const int kVoicedEffectId = 777777;
// The CD timer's period: 6 units of the music timer each.
const int32 kCDTimerInterval = 100700;

// The Amiga versions' sounds name their CD track through this table,
// indexed by byte 9 of the resource minus 0x23.
const byte kAmigaTracks[16] = {13, 14, 10, 3, 4, 9, 16, 5, 1, 8, 2, 15, 6, 7, 11, 12};

// Runs from the timer started by startCDTimer, which passes the engine as refCon. The script
// variable grows by 6 a call, so at the interval of 100700 microseconds it gains roughly 60 a
// second.
void cdTimerHandler(void *refCon) {
	KlermEngine *klerm = (KlermEngine *)refCon;
	klerm->VAR(klerm->VAR_MUSIC_TIMER) += 6;
}

// Base names under which the voice file is looked for.
void voiceBaseNames(const Common::String &baseName, Common::String names[2]) {
	// Cuts after the first dot and keeps it, since callers append a bare extension: "game.000"
	// becomes "game.", and a name without a dot gets one added.
	const char *dot = strchr(baseName.c_str(), '.');
	names[0] = dot ? Common::String(baseName.c_str(), dot - baseName.c_str() + 1) : baseName + ".";
	names[1] = "monster.";
}

// The index's order; offsets far apart compare without overflowing.
int compareOffsetEntries(const void *a, const void *b) {
	// bsearch in startTalkSound relies on this order, and openVoiceFile fills the table as the
	// file lists it without sorting, so the index must already be ascending by origOffset.
	const int32 x = ((const VoiceOffsetEntry *)a)->origOffset, y = ((const VoiceOffsetEntry *)b)->origOffset;
	return x < y ? -1 : x > y ? 1 : 0;
}

} // End of anonymous namespace

// No voice file is open after construction. Until setupSound runs, startTalkSound warns and
// returns for the games that read their speech from that file.
Sound::Sound(KlermEngine *vm, Audio::Mixer *mixer)
	: _paused(false), _cdTrackSound(0), _musicSound(0), _voiceFlags(0), _mouthTalking(false),
	  _mouthSyncEnded(false), _mouthSyncPos(0), _vm(vm), _mixer(mixer), _soundQuePos(0), _soundQue2Pos(0),
	  _sfxFile(0), _voiceEncoding(kVoiceVOC), _offsetTable(0), _offsetTableCount(0), _talkQueueKinds(0),
	  _talkQueueChannel(0) {
	memset(_soundQue, 0, sizeof(_soundQue));
	memset(_soundQue2, 0, sizeof(_soundQue2));
	memset(_mouthSyncTimes, 0, sizeof(_mouthSyncTimes));
	memset(_talkQueueOffset, 0, sizeof(_talkQueueOffset));
	memset(_talkQueueLength, 0, sizeof(_talkQueueLength));
}

Sound::~Sound() {
	// The timer goes first because its handler writes to the engine's variables through a stored
	// pointer.
	stopCDTimer();
	delete _sfxFile;
	delete[] _offsetTable;
}

// --- Queues ---

void Sound::addSoundToQueue(int sound, int heOffset, int heChannel, int heFlags) {
	if (VAR_EXISTS(_vm->VAR_LAST_SOUND))
		_vm->VAR(_vm->VAR_LAST_SOUND) = sound;
	// The resource is loaded now so that playSound finds its address later. A number outside these
	// bounds is still queued but not loaded here.
	if (sound > 0 && sound <= _vm->_numSounds && sound < _vm->_res->num[rtSound])
		_vm->ensureResourceLoaded(rtSound, sound);
	addSoundToQueue2(sound, heOffset, heChannel, heFlags);
}

void Sound::addSoundToQueue2(int sound, int heOffset, int heChannel, int heFlags) {
	if (_soundQue2Pos >= kPlayQueueSize) {
		// More sounds than a frame can start: the late ones are dropped.
		warning("Sound queue full: sound %d dropped", sound);
		return;
	}
	PlayQueueEntry &e = _soundQue2[_soundQue2Pos++];
	e.sound = sound;
	e.offset = heOffset;
	e.channel = heChannel;
	e.flags = heFlags;
}

// Version 7 and up handle only the speech queues here, HE 60 and up only the play and command
// queues, and the other games do both, speech first.
void Sound::processSound() {
	if (_vm->_game.version >= 7) {
		processSfxQueues();
		return;
	}
	if (_vm->_game.heversion >= 60) {
		processSoundQues();
		return;
	}
	processSfxQueues();
	processSoundQues();
}

void Sound::processSoundQues() {
	// The queue is emptied from its end, so sounds 5 and 9 queued in that order start as 9, then
	// 5. The position drops before playSound is called, so the sound being started no longer
	// counts as queued. A 0 is an entry that stopSound cleared.
	while (_soundQue2Pos > 0) {
		_soundQue2Pos--;
		const int sound = _soundQue2[_soundQue2Pos].sound;
		if (sound)
			playSound(sound);
	}

	int i = 0;
	// Each record is a count followed by that many values. The values 0x10F, 8, 42 are stored as
	// 3, 0x10F, 8, 42: i moves to 1 after the count and to 4 after the values. soundKludge keeps
	// the count within the size of data.
	while (i < _soundQuePos) {
		const int num = _soundQue[i++];
		if (i + num > _soundQuePos)
			error("processSoundQues: invalid num value");
		int data[kMaxCommandValues];
		memset(data, 0, sizeof(data));
		if (num > 0) {
			for (int j = 0; j < num; j++)
				data[j] = _soundQue[i + j];
			i += num;
			debugChannelMessage(kDebugIMuse, "processSoundQues(%d,%d,%d,%d,%d,%d,%d,%d,%d)", data[0] >> 8,
			                    data[0] & 0xFF, data[1], data[2], data[3], data[4], data[5], data[6], data[7]);
			// Each command overwrites the result, so scripts see that of the last one, cut to a
			// signed 16-bit value.
			if (_vm->_imuse)
				_vm->VAR(_vm->VAR_SOUNDRESULT) = (int16)_vm->_imuse->doCommand(num, data);
		}
	}
	_soundQuePos = 0;
}

// Digital iMUSE gets the command at once, padded with zeros to eight values. Otherwise the command
// waits in the queue until processSoundQues passes it on.
void Sound::soundKludge(int *values, int count) {
	if (_vm->_imuseDigital) {
		int v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
		for (int i = 0; i < count && i < 8; i++)
			v[i] = values[i];
		_vm->_imuseDigital->doCommand(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
		return;
	}
	// A first value of -1 is no command to store: it runs the pending queues immediately.
	if (values[0] == -1) {
		processSound();
		return;
	}
	// A record longer than a command, or one past the queue, is refused: the
	// queue is the scripts' and the values are theirs.
	if (count < 0 || count > kMaxCommandValues) {
		warning("soundKludge: a command of %d values refused", count);
		return;
	}
	// The extra 1 is for the count word. A record goes in whole or not at all, because
	// processSoundQues treats a truncated one as a fatal error.
	if (_soundQuePos + count + 1 > kCommandQueueSize) {
		warning("soundKludge: the command queue is full");
		return;
	}
	_soundQue[_soundQuePos++] = count;
	for (int i = 0; i < count; i++)
		_soundQue[_soundQuePos++] = values[i];
}

bool Sound::isSoundQueued(int sound) const {
	// A sound also counts as queued when its start command still waits in the command queue, so
	// both queues are searched.
	for (int i = _soundQue2Pos - 1; i >= 0; i--) {
		if (_soundQue2[i].sound == sound)
			return true;
	}
	int i = 0;
	while (i < _soundQuePos) {
		const int num = _soundQue[i++];
		if (num > 0) {
			// The start command's three values lie inside this record.
			if (num >= 3 && i + 2 < _soundQuePos && _soundQue[i] == 0x10F && _soundQue[i + 1] == 8 &&
			    _soundQue[i + 2] == sound)
				return true;
			i += num;
		}
	}
	return false;
}

// --- Playing ---

uint32 Sound::resourceSize(int sound) const {
	return _vm->getResourceSize(rtSound, sound);
}

void Sound::playRawSound(int sound, const byte *data, uint32 size, uint rate, byte flags, byte volume,
                         uint32 loopStart, uint32 loopEnd) {
	if (!_mixer || !size || !rate)
		return;
	// The mixer goes on reading the samples after this call returns, so it gets its own copy, and
	// AutoFree makes it release that copy. The sound number serves as the mixer id, by which
	// isSoundRunning and stopSound find it again.
	byte *copy = (byte *)malloc(size);
	memcpy(copy, data, size);
	_mixer->playRaw(Audio::SFX, 0, copy, size, rate, flags | Audio::AutoFree, sound, volume, 0, loopStart,
	                loopEnd);
}

// Picks the player by the resource's tag first, then by platform and game. Whatever no case claims
// goes to the music engine at the end, so the order of the tests matters.
void Sound::playSound(int sound) {
	const GameSettings &game = _vm->_game;
	if (game.id == GID_LOOM && game.platform == Common::kPlatformPCEngine)
		return;
	if (sound <= 0 || sound >= _vm->_res->num[rtSound])
		return;
	debugChannelMessage(kDebugSound, "playSound #%d (room %d)", sound, _vm->getResourceRoomNr(rtSound, sound));
	const byte *ptr = _vm->getResourceAddress(rtSound, sound);
	if (!ptr)
		return;
	const uint32 size = resourceSize(sound);
	const uint32 tag = size >= 4 ? READ_BE_UINT32(ptr) : 0;

	if (tag == MKTAG('M', 'a', 'c', '1')) {
		if (size < 0x72) {
			warning("playSound: Mac1 sound %d is too short", sound);
			return;
		}
		const uint32 n = READ_BE_UINT32(ptr + 0x60);
		// The length is compared with what remains after the header instead of being added to an
		// offset, so a huge value cannot wrap around. The test above keeps the subtraction from
		// going below zero.
		if (n > size - 0x72) {
			warning("playSound: Mac1 sound %d holds %u bytes, not %u", sound, size - 0x72, n);
			return;
		}
		playRawSound(sound, ptr + 0x72, n, READ_BE_UINT16(ptr + 0x64), Audio::Unsigned);
		return;
	}
	if (tag == 0x460E200D) {
		if (sound != 39)
			warning("playSound: sound %d has the form of sound 39", sound);
		// The size test must come first: it keeps both the read at offset 4 and the subtraction
		// within the resource.
		if (size < 0x26 || READ_BE_UINT32(ptr + 4) > size - 0x26) {
			warning("playSound: sound %d is shorter than it says", sound);
			return;
		}
		playRawSound(sound, ptr + 0x26, READ_BE_UINT32(ptr + 4), 6849, Audio::Unsigned);
		return;
	}
	if (tag == MKTAG('S', 'B', 'L', ' ')) {
		debugChannelMessage(kDebugSound, "Using SBL sound effect");
		if (size < 0x21) {
			warning("playSound: SBL sound %d is too short", sound);
			return;
		}
		byte *body = const_cast<byte *>(ptr);
		// The body is decoded in place, in the loaded resource itself. A byte of 1 at 0x1B marks
		// it as already plain, which keeps a second playing from decoding it again.
		if (game.platform == Common::kPlatformSegaCD && body[0x1B] != 1) {
			const uint32 stated = READ_BE_UINT32(ptr + 4);
			const uint32 n = stated >= 27 ? MIN<uint32>(stated - 27, size - 0x1B) : 0;
			for (uint32 i = 0; i < n; i++) {
				// For example, 0x17 becomes 0x01 and stays so, while 0x96 becomes 0x80, which is
				// above 0x7E and is turned into 0x7E and then 0xFE.
				byte b = body[0x1B + i] ^ 0x16;
				if (b > 0x7E)
					b = (0xFE - b) ^ 0x80;
				body[0x1B + i] = b;
			}
		}
		if (body[0x1B] != 1 || body[0x20] != 0) {
			warning("playSound: SBL sound %d is not one plain block", sound);
			return;
		}
		// The block is laid out as in a VOC file: type at 0x1B, a 24-bit size at 0x1C, rate at
		// 0x1F, codec at 0x20, samples from 0x21. The mask drops the rate byte read along with the
		// size. The size counts the rate and codec bytes too, so a block of 1026 holds 1024
		// samples.
		const uint32 blockSize = READ_LE_UINT32(ptr + 0x1C) & 0xFFFFFF;
		if (blockSize < 2 || blockSize - 2 > size - 0x21) {
			warning("playSound: SBL sound %d holds %u bytes, its block says %u", sound, size - 0x21, blockSize);
			return;
		}
		playRawSound(sound, ptr + 0x21, blockSize - 2, Audio::getSampleRateFromVOCRate(ptr[0x1F]),
		             Audio::Unsigned);
		return;
	}
	if ((game.platform == Common::kPlatformFMTowns && game.version == 3) || tag == MKTAG('S', 'O', 'U', 'N') ||
	    tag == MKTAG('T', 'O', 'W', 'S')) {
		playTownsSound(sound, ptr, size);
		return;
	}
	if (game.id == GID_LOOM && game.platform == Common::kPlatformMacintosh)
		return;
	// Only a 0 at byte 0x1A marks a sampled sound; the others fall through to the music engine.
	if (game.platform == Common::kPlatformMacintosh && game.id == GID_INDY3 && size > 0x1A && ptr[0x1A] == 0) {
		const uint32 start = READ_BE_UINT16(ptr + 8);
		const uint32 n = READ_BE_UINT16(ptr + 0x0C);
		const uint32 period = READ_BE_UINT16(ptr + 0x14);
		if (!period || start > size || n > size - start) {
			warning("playSound: sampled sound %d lies past its resource", sound);
			return;
		}
		// The rate is the constant divided by the stored period, so 325 gives 11013, and a period
		// of 0 has to be refused above. The volume byte is scaled by 4: 63 becomes 252.
		playRawSound(sound, ptr + start, n, 3579545 / period, 0, (byte)(ptr[0x18] * 4));
		return;
	}
	if ((game.id == GID_MONKEY_EGA || game.id == GID_MONKEY_VGA) && game.platform == Common::kPlatformAmiga) {
		playAmigaTrack(sound, ptr, size);
		return;
	}
	// In these games a new sound first silences what iMUSE is playing, unless it is tagged ASFX,
	// which plays alongside.
	if (((game.id == GID_MONKEY_EGA || game.id == GID_MONKEY_VGA) ||
	     (game.id == GID_MONKEY_CD && game.platform == Common::kPlatformMacintosh)) &&
	    _vm->_imuse && tag != MKTAG('A', 'S', 'F', 'X'))
		_vm->_imuse->stopAllSounds();
	if (_vm->_musicEngine)
		_vm->_musicEngine->startSound(sound);
}

void Sound::playTownsSound(int sound, const byte *ptr, uint32 size) {
	const bool tows = size >= 4 && READ_BE_UINT32(ptr) == MKTAG('T', 'O', 'W', 'S');
	const byte *body;
	int32 left;
	// Version 3 resources start with a little-endian size. The others have a tag and a big-endian
	// size, and starting the body 2 bytes in lets both forms share the field offsets below. A
	// stated 100 gives 98 bytes left, or 106 for TOWS.
	if (_vm->_game.version == 3) {
		if (size < 4)
			return;
		left = (int32)READ_LE_UINT32(ptr);
		body = ptr;
	} else {
		if (size < 8)
			return;
		left = (int32)READ_BE_UINT32(ptr + 4) - 2 + (tows ? 8 : 0);
		body = ptr + 2;
	}
	// Every size below is checked against what the resource holds.
	const int32 held = (int32)(ptr + size - body);
	if (left > held)
		left = held;
	// Byte 0x1D is the highest one read from the header by any of the types below, so this one
	// test covers them all.
	if (held < 0x1E) {
		warning("playSound: FM-TOWNS sound %d is too short", sound);
		return;
	}
	const int type = tows ? 0 : body[0x0D];
	if (type == 0) {
		int count = tows ? 1 : body[0x14];
		const byte *instr = body + 0x16;
		// From here left counts what the stated size still allows, while the pointer test in the
		// loop guards the real end of the resource. Each instrument is a 0x20-byte header followed
		// by its wave.
		left -= 0x16;
		bool loop = false;
		while (count-- > 0) {
			if (left < 0x20 || instr + 0x20 > ptr + size) {
				warning("playSound: FM-TOWNS sound %d: instrument past the resource", sound);
				return;
			}
			int32 waveSize = (int32)READ_LE_UINT32(instr + 0x0C);
			const uint32 loopStart = READ_LE_UINT32(instr + 0x10) * 2;
			// A stored end of 0 wraps to 0xFFFFFFFF and a stored 1 gives 0; neither of these turns
			// looping on below.
			const uint32 loopEnd = READ_LE_UINT32(instr + 0x14) - 1;
			// A stored value of 980 gives a rate of 10000.
			const uint32 rate = READ_LE_UINT32(instr + 0x18) * 1000 / 0x62;
			instr += 0x20;
			left -= 0x20;
			if (waveSize > left || waveSize < 0) {
				warning("Wrong wave size in sound #%i: %i", sound, waveSize);
				waveSize = left;
			}
			byte *samples = (byte *)malloc(waveSize ? waveSize : 1);
			// Converts sign-and-magnitude bytes to unsigned ones: 0x00 becomes 0x7F and 0x7F
			// becomes 0x00, while 0x80 to 0xFF stay as they are.
			for (int32 i = 0; i < waveSize; i++)
				samples[i] = instr[i] < 0x80 ? 0x7F - instr[i] : instr[i];
			instr += waveSize;
			left -= waveSize;
			if (loopEnd > 0 && loopEnd != 0xFFFFFFFF)
				loop = true;
			uint32 ls = loop ? MIN<uint32>(loopStart, waveSize) : 0;
			uint32 le = loop ? MIN<uint32>(loopEnd, waveSize) : 0;
			// Only playRaw takes over the buffer, so a wave that is not played must be freed here.
			if (!_mixer || !waveSize || !rate) {
				free(samples);
				continue;
			}
			_mixer->playRaw(Audio::SFX, 0, samples, waveSize, rate,
			                Audio::Unsigned | Audio::AutoFree | (loop && le > ls ? Audio::Loop : 0), sound, 255, 0,
			                ls, le);
		}
	} else if (type == 1) {
		if (_vm->_musicEngine)
			_vm->_musicEngine->startSound(sound);
	} else if (type == 2) {
		// Asking again for the track that is already playing must not restart it.
		if (sound == _cdTrackSound && isCDTrackPlaying())
			return;
		const int track = body[0x16];
		const int loops = body[0x17] == 0xFF ? -1 : body[0x17];
		// Minutes, seconds and frames become CD frames, 75 to the second: 1, 2 and 10 give (60 +
		// 2) * 75 + 10 = 4660.
		const int start = (body[0x18] * 60 + body[0x19]) * 75 + body[0x1A];
		const int end = (body[0x1B] * 60 + body[0x1C]) * 75 + body[0x1D];
		playCDTrack(track, loops, start, end > start ? end - start : 0);
		_cdTrackSound = sound;
	}
}

void Sound::playAmigaTrack(int sound, const byte *ptr, uint32 size) {
	int track;
	int loops = 1;
	// Sound 50 and a byte 9 of 0x0E have tracks of their own outside the table. For the rest, 0x25
	// is index 2 and gives track 10, which repeats without end, and 0x26 gives track 3, which
	// plays once.
	if (sound == 50) {
		track = 17;
	} else {
		if (size < 10 || ptr[6] != 0x7F || ptr[7] != 0x00 || ptr[8] != 0x80)
			return;
		if (ptr[9] == 0x0E) {
			track = 18;
		} else {
			if (ptr[9] < 0x23 || ptr[9] > 0x32) {
				warning("playSound: Amiga sound %d names no track (0x%02X)", sound, ptr[9]);
				return;
			}
			track = kAmigaTracks[ptr[9] - 0x23];
			loops = (track >= 5 && track <= 16) ? -1 : 1;
		}
	}
	playCDTrack(track, loops, 0, 0);
	// The music timer of these versions does not follow the tracks.
	stopCDTimer();
	// Ties the sound number to the CD, so that later queries and stops for this number reach the
	// drive instead of the mixer.
	_cdTrackSound = sound;
}

// --- Queries and stops ---

int Sound::isSoundRunning(int sound) const {
	if (_vm->_imuseDigital)
		return _vm->_imuseDigital->getSoundStatus(sound) != 0 ? 1 : 0;
	if (sound == _cdTrackSound)
		return isCDTrackPlaying();
	if ((_mixer && _mixer->isSoundIDActive(sound)) || isSoundQueued(sound))
		return 1;
	// A sound whose resource is not loaded is reported as stopped without asking the music engine.
	if (sound <= 0 || sound > _vm->_numSounds || sound >= _vm->_res->num[rtSound] ||
	    !_vm->_res->isResourceLoaded(rtSound, sound))
		return 0;
	return _vm->_musicEngine ? _vm->_musicEngine->getSoundStatus(sound) : 0;
}

bool Sound::isSoundInUse(int sound) const {
	if (_vm->_imuseDigital)
		return _vm->_imuseDigital->getSoundStatus(sound) != 0;
	if (sound == _cdTrackSound)
		return isCDTrackPlaying() != 0;
	if (isSoundQueued(sound))
		return true;
	if (sound <= 0 || sound >= _vm->_res->num[rtSound] || !_vm->_res->isResourceLoaded(rtSound, sound))
		return false;
	// Unlike isSoundRunning, this asks iMUSE whenever it is there and the mixer only without it,
	// and it requires a loaded resource for both.
	if (_vm->_imuse)
		return _vm->_imuse->get_sound_active(sound) != 0;
	return _mixer && _mixer->isSoundIDActive(sound);
}

void Sound::stopSound(int sound) {
	// The test for 0 is needed because a _cdTrackSound of 0 means that no sound owns the CD.
	if (sound != 0 && sound == _cdTrackSound) {
		_cdTrackSound = 0;
		stopCDAudio();
		stopCDTimer();
	}
	if (_vm->_game.version < 7 && _mixer)
		_mixer->stopID(sound);
	if (_vm->_musicEngine)
		_vm->_musicEngine->stopSound(sound);
	// Entries are zeroed where they stand, not removed, so the positions of the others hold;
	// processSoundQues skips the zeros.
	for (int i = 0; i < kPlayQueueSize; i++) {
		if (_soundQue2[i].sound == sound)
			memset(&_soundQue2[i], 0, sizeof(_soundQue2[i]));
	}
}

void Sound::stopAllSounds() {
	if (_cdTrackSound != 0) {
		_cdTrackSound = 0;
		stopCDAudio();
		stopCDTimer();
	}
	_soundQue2Pos = 0;
	memset(_soundQue2, 0, sizeof(_soundQue2));
	if (_vm->_musicEngine)
		_vm->_musicEngine->stopAllSounds();
	// With digital iMUSE the mixer is left alone here; the music engine's own stop is relied on.
	if (_mixer && !_vm->_imuseDigital)
		_mixer->stopAll();
}

void Sound::pauseSounds(bool pause) {
	// iMUSE is paused even when there is no room resource; everything below, including the _paused
	// flag, is then left unchanged.
	if (_vm->_imuse)
		_vm->_imuse->pause(pause);
	if (!_vm->_roomResource)
		return;
	_paused = pause;
	if (_vm->_imuseDigital)
		_vm->_imuseDigital->pause(pause);
	if (_mixer)
		_mixer->pauseAll(pause);
	// A timer variable above 0 shows that the music timer has been counting. Without this test,
	// resuming would start it for a game that has played no track.
	if ((_vm->_game.features & GF_AUDIOTRACKS) && VAR_EXISTS(_vm->VAR_MUSIC_TIMER) &&
	    _vm->VAR(_vm->VAR_MUSIC_TIMER) > 0) {
		if (pause)
			stopCDTimer();
		else
			startCDTimer();
	}
}

bool Sound::effectsFinished() const {
	// Without a mixer effects count as finished, so processSfxQueues can still clear
	// kEffectPlaying.
	return !_mixer || !_mixer->hasActiveChannelOfType(Audio::SFX);
}

// --- Speech ---

void Sound::queueTalkSound(uint32 offset, uint32 length, int kind, int channel) {
	if (_vm->_game.version >= 6 && Common::ConfigManager::instance().getBool("speech_mute"))
		return;
	// There is one slot for kind 1 and one for the rest, so a second line of the same kind queued
	// before the next processSfxQueues replaces the first.
	if (kind == 1) {
		_talkQueueOffset[0] = offset;
		_talkQueueLength[0] = length;
		_talkQueueChannel = (byte)channel;
	} else {
		_talkQueueOffset[1] = offset;
		_talkQueueLength[1] = length;
	}
	_talkQueueKinds |= kind;
}

void Sound::processSfxQueues() {
	if (_talkQueueKinds) {
		// The request bits are copied and cleared before anything starts, so each request is
		// handled once even if its start fails.
		const byte kinds = _talkQueueKinds;
		_talkQueueKinds = 0;
		if (kinds & 1)
			startTalkSound(_talkQueueOffset[0], _talkQueueLength[0], 1, 0);
		if (kinds & 2)
			startTalkSound(_talkQueueOffset[1], _talkQueueLength[1], 2, &_talkHandle);
	}

	const int act = _vm->getTalkingActor();
	// The end of a line is looked up where it was started: in digital iMUSE, as sound 1 in the HE
	// games, or through the mixer handle.
	if ((_voiceFlags & kSpeechPlaying) && act != 0) {
		bool finished;
		if (_vm->_imuseDigital)
			finished = !isSoundRunning(IMuseDigital::kTalkSoundId);
		else if (_vm->_game.heversion >= 60)
			finished = !isSoundRunning(1);
		else
			finished = !_mixer || !_mixer->isSoundHandleActive(_talkHandle);

		if (act < 0x80 && (_vm->_game.version == 8 || (_vm->_game.version <= 7 && !_vm->_textSlots[0].noTalkAnim))) {
			Actor *a = _vm->derefActor(act, "processSfxQueues");
			if (a->inCurrentRoom()) {
				// The test of _mouthSyncEnded must follow this call, which sets it. Setting
				// _mouthTalking below keeps the start animation from being restarted on each pass
				// while the mouth is open.
				if (mouthClosedAt(_mouthSyncPos) && !_mouthTalking) {
					if (!_mouthSyncEnded)
						a->runActorTalkScript(a->_talkStopAnim);
				} else if (!mouthClosedAt(_mouthSyncPos) && !_mouthTalking) {
					a->runActorTalkScript(a->_talkStartAnim);
					_mouthTalking = true;
				}
				if (_vm->_game.version < 7 && finished)
					a->runActorTalkScript(a->_talkStopAnim);
			}
		}
		// A finished voice normally waits for the text's delay to run out. Up to version 6, with
		// subtitles off, the line ends as soon as the voice does.
		if (finished && (_vm->_talkDelay == 0 ||
		                 (_vm->_game.version <= 6 && !Common::ConfigManager::instance().getBool("subtitles")))) {
			if (!(_vm->_game.version == 8 && _vm->VAR(_vm->VAR_HAVE_MSG) == 0))
				_vm->stopTalk();
		}
	}
	if ((_voiceFlags & kEffectPlaying) && effectsFinished())
		_voiceFlags &= ~kEffectPlaying;
}

// The times are the points where the mouth changes, starting open. With 10, 20 and the end mark,
// position 5 stops at the first entry and is open, and 15 stops at the second and is closed. Past
// the last time the number of entries decides the state, and _mouthSyncEnded is set.
bool Sound::mouthClosedAt(uint32 position) {
	_mouthSyncEnded = false;
	bool closed = true;
	for (int i = 0; i < kMaxSyncTimes; i++) {
		closed = !closed;
		// The end mark has to be tested first, since 0xFFFF would otherwise pass as a time not yet
		// reached.
		if (_mouthSyncTimes[i] == 0xFFFF) {
			_mouthSyncEnded = true;
			break;
		}
		if (_mouthSyncTimes[i] >= position)
			break;
	}
	return closed;
}

void Sound::startTalkSound(uint32 offset, uint32 b, int kind, Audio::SoundHandle *handle) {
	// Their speech is digital iMUSE's, started from the message's tag.
	if (_vm->_game.id == GID_CMI || _vm->_game.id == GID_DIG) {
		_voiceFlags |= kind;
		// The demo's lines have no mouth-sync times.
		if (_vm->_game.id == GID_DIG && (_vm->_game.features & GF_DEMO) && openDigDemoLine(offset, b))
			playTalkStream(handle, -1, 0, kVoiceVOC);
		return;
	}
	if (!_sfxFile || !_sfxFile->isOpen()) {
		warning("startTalkSound: SFX file is not open");
		return;
	}
	int id = -1;
	// These effects play under an id made from their channel, so a new one cuts off the one before
	// it on that channel: channel 3 uses 777780.
	if (kind == 1 && (_vm->_game.id == GID_SAMNMAX || _vm->_game.id == GID_TENTACLE)) {
		id = kVoicedEffectId + _talkQueueChannel;
		if (_mixer)
			_mixer->stopID(id);
	}
	// The value b counts an 8-byte header and two bytes per sync time, so 28 means 10 times.
	uint32 num = b > 8 ? (b - 8) / 2 : 0;
	uint32 size = 0;
	if (_offsetTable) {
		VoiceOffsetEntry key;
		key.origOffset = (int32)offset;
		const VoiceOffsetEntry *found = (const VoiceOffsetEntry *)bsearch(
			&key, _offsetTable, _offsetTableCount, sizeof(VoiceOffsetEntry), compareOffsetEntries);
		if (!found) {
			warning("startTalkSound: did not find sound at offset %d", offset);
			return;
		}
		if ((uint32)found->numTags != 2 * num) {
			warning("startTalkSound: number of tags do not match (%d - %d)", b, found->numTags);
			num = (uint32)found->numTags;
		}
		// The table's offset already points at the sync times in the compressed file, so the
		// 8-byte header is skipped only in the branch without a table.
		offset = (uint32)found->newOffset;
		size = (uint32)found->compressedSize;
	} else {
		offset += 8;
	}
	_sfxFile->seek(offset, SEEK_SET);
	// The table holds 63 times and the end mark; a line with more is cut.
	if (num >= (uint32)kMaxSyncTimes - 1) {
		warning("startTalkSound: %u sync times cut to %d", num, kMaxSyncTimes - 1);
		for (int i = 0; i < kMaxSyncTimes - 1; i++)
			_mouthSyncTimes[i] = _sfxFile->readUint16BE();
		// The samples follow all the times, however many there were.
		const uint64 skip = 2ull * (num - (kMaxSyncTimes - 1));
		const uint32 left = _sfxFile->size() - MIN(_sfxFile->pos(), _sfxFile->size());
		_sfxFile->seek((int32)MIN<uint64>(skip, left), SEEK_CUR);
		num = kMaxSyncTimes - 1;
	} else {
		for (uint32 i = 0; i < num; i++)
			_mouthSyncTimes[i] = _sfxFile->readUint16BE();
	}
	// At most 63 times were kept, so the end mark always fits; mouthClosedAt depends on it to
	// stop.
	_mouthSyncTimes[num] = 0xFFFF;
	_voiceFlags |= kind;
	_mouthSyncPos = 0;
	_mouthTalking = true;

	playTalkStream(handle, id, size, _voiceEncoding);
}

bool Sound::openDigDemoLine(uint32 room, uint32 line) {
	static const struct {
		uint32 room;
		const char *folder;
	} kFolders[] = {{1, "logo"},     {15, "canyon"}, {17, "pig"},   {18, "derelict"},
	                {19, "wreck"},   {20, "grave"},  {23, "nexus"}, {79, "newton"}};
	const char *folder = 0;
	for (const auto &f : kFolders)
		if (f.room == room)
			folder = f.folder;
	if (!folder) {
		warning("startTalkSound: dig demo: unknown room number: %d", room);
		return false;
	}
	// The file object that otherwise holds the voice file is reused here and reopened for each
	// line.
	if (!_sfxFile)
		_sfxFile = new KlermFile();
	_sfxFile->close();
	char name[64];
	snprintf(name, sizeof(name), "audio/%s.%u/%u.voc", folder, room, line);
	if (_vm->openFile(*_sfxFile, name))
		return true;
	snprintf(name, sizeof(name), "%u.%u.voc", room, line);
	if (_vm->openFile(*_sfxFile, name))
		return true;
	warning("startTalkSound: dig demo: voc file not found");
	return false;
}

void Sound::playTalkStream(Audio::SoundHandle *handle, int id, uint32 size, int encoding) {
	// The file must already stand at the first sample. While sounds are paused the line is
	// dropped, not postponed.
	if (_paused || !_mixer || !_mixer->isReady())
		return;
	const uint32 offset = _sfxFile->pos();
	Audio::AudioStream *input = 0;
	switch (encoding) {
	case kVoiceMP3:
	case kVoiceVorbis:
		// A size of 0 would copy the rest of the file: no line is that.
		if (size == 0) {
			warning("startTalkSound: the line at offset %d is empty", offset);
			return;
		}
		input = _voiceEncoding == kVoiceMP3 ? Audio::makeMP3Stream(_sfxFile, size)
		                                    : Audio::makeVorbisStream(_sfxFile, size);
		break;
	default:
		// VOC data states its own block lengths, so the size, 0 for lines without an offset table,
		// is not needed here.
		input = Audio::makeVOCStream(*_sfxFile);
		break;
	}
	if (!input) {
		warning("startSfxSound failed to load sound");
		return;
	}
	if (_vm->_imuseDigital) {
		_vm->_imuseDigital->startVoiceStream(IMuseDigital::kTalkSoundId, input);
		return;
	}
	// The first true gives the stream to the mixer, which deletes it when it ends.
	_mixer->playInputStream(Audio::SFX, handle, input, id, 255, 0, true, false, false);
}

void Sound::stopTalkSound() {
	if (!(_voiceFlags & kSpeechPlaying))
		return;
	if (_vm->_imuseDigital)
		_vm->_imuseDigital->stopSound(IMuseDigital::kTalkSoundId);
	else if (_vm->_game.heversion >= 60)
		stopSound(1);
	else if (_mixer)
		_mixer->stopHandle(_talkHandle);
	// Only the speech bit is cleared; an effect of kind 1 keeps playing and keeps its own bit.
	_voiceFlags &= ~kSpeechPlaying;
}

// The caller owns the returned object, which is never null but may not be open. The old offset
// table is dropped first because it belongs to the previous file.
KlermFile *Sound::openVoiceFile() {
	KlermFile *file = new KlermFile();
	delete[] _offsetTable;
	_offsetTable = 0;
	_offsetTableCount = 0;
	_voiceEncoding = kVoiceVOC;

	Common::String names[2];
	voiceBaseNames(_vm->generateFilename(0), names);
	const GameSettings &game = _vm->_game;
	if (game.heversion >= 60) {
		// The HE games' speech file, scrambled before HE 74. Of the HE 60s
		// only the first two Macintosh releases name it as their other files.
		const bool generated =
			game.heversion >= 70 || (game.heversion <= 61 && game.platform == Common::kPlatformMacintosh);
		if (file->open(generated ? _vm->generateFilename(-2) : names[0] + "tlk") && game.heversion < 74)
			file->setEnc(0x69);
		return file;
	}
	struct Extension {
		const char *ext;
		int encoding;
	};
	static const Extension kExtensions[] = {{"sou", kVoiceVOC}, {"sog", kVoiceVorbis}, {"so3", kVoiceMP3}};
	// The first name that opens wins: all three extensions of the game's own name are tried before
	// those of "monster.".
	for (const Common::String &base : names) {
		for (const Extension &e : kExtensions) {
			if (file->isOpen())
				break;
			if (_vm->openFile(*file, base + e.ext))
				_voiceEncoding = e.encoding;
		}
	}
	if (file->isOpen() && _voiceEncoding != kVoiceVOC) {
		const uint32 indexSize = file->readUint32BE();
		// Only whole entries inside the file are read.
		uint32 count = indexSize / 16;
		// A file too short for the index's size holds no entries at all.
		const uint32 room = file->size() < 4 ? 0 : (file->size() - 4) / 16;
		if (file->size() < 4 || count > room) {
			warning("openVoiceFile: the index of %u bytes runs past the file", indexSize);
			count = room;
		}
		// Having a table at all is what makes startTalkSound look offsets up, so one is allocated
		// even when the index is empty.
		_offsetTable = new VoiceOffsetEntry[count ? count : 1];
		_offsetTableCount = (int32)count;
		for (uint32 i = 0; i < count; i++) {
			_offsetTable[i].origOffset = (int32)file->readUint32BE();
			// Stored offsets count from the end of the index. With an index of 160 bytes, a stored
			// 0 becomes 164.
			_offsetTable[i].newOffset = (int32)(file->readUint32BE() + indexSize + 4);
			_offsetTable[i].numTags = (int32)file->readUint32BE();
			_offsetTable[i].compressedSize = (int32)file->readUint32BE();
		}
	}
	return file;
}

void Sound::setupSound() {
	delete _sfxFile;
	_sfxFile = openVoiceFile();
	if (_vm->_game.id == GID_FT)
		_vm->VAR(_vm->VAR_VOICE_BUNDLE_LOADED) = _sfxFile->isOpen() ? 1 : 0;
}

// --- CD audio and the music timer ---

void Sound::playCDTrack(int track, int numLoops, int startFrame, int duration) {
	// Scripts read this variable as the time since the track began, so it is zeroed before the
	// timer starts.
	_vm->VAR(_vm->VAR_MUSIC_TIMER) = 0;
	if (!_paused)
		AudioCD.play(track, numLoops, startFrame, duration);
	startCDTimer();
}

void Sound::stopCDAudio() {
	AudioCD.stop();
}

int Sound::isCDTrackPlaying() const {
	return AudioCD.isPlaying() ? 1 : 0;
}

void Sound::updateCDAudio() {
	AudioCD.update();
}

void Sound::startCDTimer() {
	Common::TimerManager *timer = g_system->getTimerManager();
	// Removing the handler first keeps it from being installed twice, which would make the
	// variable run at double speed.
	timer->removeTimerProc(&cdTimerHandler);
	timer->installTimerProc(&cdTimerHandler, kCDTimerInterval, _vm);
}

void Sound::stopCDTimer() {
	// The destructor also comes through here, when the system object may already be gone.
	if (g_system)
		g_system->getTimerManager()->removeTimerProc(&cdTimerHandler);
}

} // End of namespace Klerm
