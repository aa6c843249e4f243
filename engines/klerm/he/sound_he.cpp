/*
 * Plays the sounds, speech lines and music of the HE games on eight mixer channels and runs the
 * small programs that some sounds carry. A request waits in a queue or, with flag 16, goes
 * straight to playHESound, which finds the data as a resource or a music track and lets playHEData
 * choose a player by the leading tag. playDigi notes in _channels what it starts, and
 * processSoundCode uses that record and the channel's timer to run due steps and retire finished
 * sounds. Sampled sounds of this kind stream straight from resource memory, so a channel has to
 * stop before its data is replaced.
 */
#include "engines/klerm/he/sound_he.h"

#include "common/config-manager.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/klerm/file.h"
#include "engines/klerm/he/wiz_he.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/util.h"
#include "sound/adpcm.h"
#include "sound/audiostream.h"
#include "sound/mixer.h"
#include "sound/wave.h"

#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// Sounds 10000 + n name mixer channel n.
const int kChannelSoundBase = 10000;
// The sound a speech line is loaded into.
const int kTalkSound = 1;
// The sound code counts time in samples of 11025 Hz.
const int kCodeRate = 11025;
// Where the blocks of an HE sound resource stand.
const uint32 kHshdPriority = 18;
// Little-endian, unlike the block tags and sizes, which are big-endian.
const uint32 kHshdRate = 22;
const uint32 kFirstBlock = 32;
// The variable the sound code's opcode 16 sets.
const int kCodeVariable = 19;
// The message state of a speech that ended.
const byte kSpeechEnded = 3;
// A music track larger than this is not read.
const int32 kMaxTrackSize = 64 * 1024 * 1024;

// The sound code's operations (bits 4..11 of the opcode word, mode bits
// cleared) and how many arguments follow.
enum SoundCodeOp {
	kCodeNop = 0,
	kCodeSetVar19 = 16,
	kCodeSet = 32,
	kCodeAdd = 48,
	kCodeSub = 56,
	kCodeMul = 64,
	kCodeDiv = 80,
	kCodeInc = 96,
	kCodeDec = 104
};

// An opcode without a row stops the game with an error in runSoundOpcodes, so a new operation
// needs a row here as well as a case there.
struct SoundCodeRow {
	int op;
	int args;
};
const SoundCodeRow kSoundCodeOps[] = {
    {kCodeNop, 0}, {kCodeSetVar19, 1}, {kCodeSet, 2}, {kCodeAdd, 2}, {kCodeSub, 2},
    {kCodeMul, 2}, {kCodeDiv, 2},      {kCodeInc, 1}, {kCodeDec, 1},
};

// The blocks of a DIGI or TALK resource: the sound code (codeOffset, -1
// without) and the samples, inside size bytes; false without an SDAT.
struct DigiLayout {
	int32 codeOffset;
	uint32 codeEnd;
	uint32 samples, sampleCount;
};

// Offsets count from the start of data, and stored block sizes include their own 8-byte headers.
// Example: in 1000 bytes with a 40-byte SBNG at 32, the code runs from 40 to 72, SDAT stands at 72
// and at most 920 samples start at 80.
bool digiLayout(const byte *data, uint32 size, DigiLayout *l) {
	if (size < kFirstBlock + 8)
		return false;
	uint32 pos = kFirstBlock;
	l->codeOffset = -1;
	l->codeEnd = 0;
	if (READ_BE_UINT32(data + pos) == MKTAG('S', 'B', 'N', 'G')) {
		const uint32 sbng = READ_BE_UINT32(data + pos + 4);
		// Comparing with what is left, rather than adding to pos, keeps a huge stored size from
		// wrapping the sum.
		if (sbng < 8 || sbng > size - pos)
			return false;
		l->codeOffset = (int32)(pos + 8);
		l->codeEnd = pos + sbng;
		pos += sbng;
	}
	if (size - pos < 8 || READ_BE_UINT32(data + pos) != MKTAG('S', 'D', 'A', 'T'))
		return false;
	const uint32 sdat = READ_BE_UINT32(data + pos + 4);
	l->samples = pos + 8;
	// A block that claims more than the resource holds is cut to the bytes present; one smaller
	// than its own header counts as empty instead of underflowing.
	l->sampleCount = sdat < 8 ? 0 : MIN<uint32>(sdat - 8, size - pos - 8);
	return true;
}

} // End of anonymous namespace

SoundHE::SoundHE(KlermEngine *vm, Audio::Mixer *mixer)
	: Sound(vm, mixer), _heVm((KlermEngine_v60he *)vm), _overrideRate(0), _musicTracks(0), _musicTrackCount(0) {
	// A zeroed record is a free channel. Its codeOffset is then 0, not -1, but processSoundCode
	// tests sound first and never reads it as code.
	memset(_channels, 0, sizeof(_channels));
}

SoundHE::~SoundHE() {
	// The channels play from the engine's resources.
	if (_mixer) {
		for (int i = 0; i < kChannels; i++)
			_mixer->stopHandle(_channelHandles[i]);
	}
	free(_musicTracks);
}

// Channels 0 to 7 use entries 4 to 11 of the engine's timer table.
void SoundHE::startChannelTimer(int channel) {
	_heVm->_heTimers[channel + 4] = (int32)g_system->getMillis();
}

// The unsigned difference stays right when the millisecond counter wraps: started at 0xFFFFFFF0
// and read at 0x10, it gives 32.
int32 SoundHE::channelTime(int channel) const {
	return (int32)(g_system->getMillis() - (uint32)_heVm->_heTimers[channel + 4]);
}

// Does not stop at the first match, so the highest channel wins. A record can outlast its
// playback, which is why the getters below also ask the mixer.
int SoundHE::channelOf(int sound) const {
	int found = -1;
	for (int i = 0; i < kChannels; i++) {
		if (_channels[i].sound == sound)
			found = i;
	}
	return found;
}

void SoundHE::addSoundToQueue(int sound, int heOffset, int heChannel, int heFlags) {
	if (VAR_EXISTS(_vm->VAR_LAST_SOUND))
		_vm->VAR(_vm->VAR_LAST_SOUND) = sound;
	if (heFlags & 16)
		playHESound(sound, heOffset, heChannel, heFlags);
	else
		Sound::addSoundToQueue(sound, heOffset, heChannel, heFlags);
}

// Flag 2 allows the same sound to wait in the queue more than once.
void SoundHE::addSoundToQueue2(int sound, int heOffset, int heChannel, int heFlags) {
	if (!(heFlags & 2)) {
		for (int i = 0; i < _soundQue2Pos; i++) {
			if (_soundQue2[i].sound == sound)
				return;
		}
	}
	Sound::addSoundToQueue2(sound, heOffset, heChannel, heFlags);
}

// From HE 70 on, 10003 asks which sound the mixer plays on channel 3. Before that, -2 stands for
// the sound of channel 0 and -1 for the current music. Other numbers come back unchanged while
// they run, and as 0 when they do not.
int SoundHE::isSoundRunning(int sound) const {
	if (_vm->_game.heversion >= 70) {
		if (sound >= kChannelSoundBase) {
			const int n = sound - kChannelSoundBase;
			if (n >= kChannels || !_mixer)
				return 0;
			return _mixer->getSoundID(_channelHandles[n]);
		}
	} else {
		if (sound == -2)
			sound = _channels[0].sound;
		else if (sound == -1)
			sound = _musicSound;
	}
	return Sound::isSoundRunning(sound) ? sound : 0;
}

void SoundHE::stopSound(int sound) {
	if (_vm->_game.heversion >= 70) {
		if (sound >= kChannelSoundBase) {
			const int n = sound - kChannelSoundBase;
			if (n < kChannels)
				stopHEChannel(n);
			else
				warning("stopSound: no sound channel %d", n);
		}
	} else {
		if (sound == -2)
			sound = _channels[0].sound;
		else if (sound == -1)
			sound = _musicSound;
	}
	Sound::stopSound(sound);
	for (int i = 0; i < kChannels; i++) {
		if (_channels[i].sound == sound)
			memset(&_channels[i], 0, sizeof(_channels[i]));
	}
	if (_vm->_game.heversion >= 70 && sound == kTalkSound)
		speechEnded();
}

// Shared by stopping the speech by number and by channel, so a cut-off line leaves the same
// message state either way.
void SoundHE::speechEnded() {
	_vm->_haveMsg = kSpeechEnded;
	_vm->_talkDelay = 0;
}

void SoundHE::stopAllSounds() {
	memset(_channels, 0, sizeof(_channels));
	Sound::stopAllSounds();
}

// Also cancels waiting starts for the channel. Their queue entries are zeroed in place, so
// _soundQue2Pos stays valid and processSoundQues passes over them as sound 0.
void SoundHE::stopHEChannel(int channel) {
	if (channel < 0 || channel >= kChannels)
		return;
	// Has to come before the record is cleared, which loses the sound number.
	if (_channels[channel].sound == kTalkSound)
		speechEnded();
	if (_mixer)
		_mixer->stopHandle(_channelHandles[channel]);
	memset(&_channels[channel], 0, sizeof(_channels[channel]));
	for (int i = 0; i < kPlayQueueSize; i++) {
		if (_soundQue2[i].channel == channel)
			memset(&_soundQue2[i], 0, sizeof(_soundQue2[i]));
	}
}

// From HE 70 on, also reads the music file's directory into _musicTracks. It may run again, since
// the old table is freed first; without the file the table stays empty and findMusicTrack finds
// nothing.
void SoundHE::setupSound() {
	Sound::setupSound();
	if (_vm->_game.heversion < 70)
		return;
	free(_musicTracks);
	_musicTracks = 0;
	_musicTrackCount = 0;
	Common::File f;
	if (!f.open(_vm->generateFilename(-4)))
		return;
	const uint32 fileSize = f.size();
	f.seek(16, SEEK_SET);
	// Just the low 16 bits count, as a signed number: 0xFFFF becomes -1 and fails the check below.
	int32 count = (int16)f.readUint32LE();
	// Entries begin with id, offset and size in both layouts; the start of the directory and the
	// length of an entry differ.
	const uint32 dirStart = _vm->_game.heversion >= 80 ? 56 : 20;
	const uint32 entrySize = _vm->_game.heversion >= 80 ? 21 : 25;
	// Only whole entries inside the file are read.
	if (count < 0 || fileSize < dirStart || (uint32)count > (fileSize - dirStart) / entrySize) {
		warning("The music file's %d tracks do not fit it", count);
		// Falls back to as many entries as there is room for: with 21-byte entries from 56, a file
		// of 266 bytes holds (266 - 56) / 21 = 10.
		count = fileSize < dirStart ? 0 : (int32)((fileSize - dirStart) / entrySize);
		// _musicTrackCount has 16 bits.
		count = MIN<int32>(count, 0x7FFF);
	}
	_musicTracks = (MusicTrack *)calloc(count + 1, sizeof(MusicTrack));
	_musicTrackCount = (int16)count;
	f.seek(dirStart, SEEK_SET);
	for (int i = 0; i < count; i++) {
		_musicTracks[i].id = (int32)f.readUint32LE();
		_musicTracks[i].offset = (int32)f.readUint32LE();
		_musicTracks[i].size = (int32)f.readUint32LE();
		f.seek(entrySize - 12, SEEK_CUR);
	}
	debug(5, "Total music tracks %d", count);
}

// The outputs stay untouched when the id is unknown, so callers must test the result before using
// them.
bool SoundHE::findMusicTrack(int id, int32 *offset, int32 *size) const {
	for (int i = 0; i < _musicTrackCount; i++) {
		if (_musicTracks[i].id == id) {
			*offset = _musicTracks[i].offset;
			*size = _musicTracks[i].size;
			return true;
		}
	}
	return false;
}

void SoundHE::processSoundQues() {
	// Before HE 72 the sounds of a frame start last first.
	const int count = _soundQue2Pos;
	PlayQueueEntry queue[kPlayQueueSize];
	// The loop works on a copy with the queue already emptied, so a sound queued while these start
	// lands in a fresh queue and does not disturb the order.
	memcpy(queue, _soundQue2, sizeof(queue));
	_soundQue2Pos = 0;
	for (int k = 0; k < count; k++) {
		const PlayQueueEntry &e = queue[_vm->_game.heversion >= 72 ? k : count - 1 - k];
		if (e.sound)
			playHESound(e.sound, e.offset, e.channel, e.flags);
	}
	Sound::processSoundQues();
}

// Returns the first silent channel above the reserved ones; with 3 reserved it looks at 3 to 7. If
// all are busy it returns the first of them, and playDigi then decides by priority whether the new
// sound may have it.
int SoundHE::findFreeHEChannel() {
	int min = _vm->VAR(_vm->VAR_RESERVED_SOUND_CHANNELS);
	if (min == 0) {
		// After this, further calls take the branch for 8 or more and answer channel 1 until
		// something writes another value.
		_vm->VAR(_vm->VAR_RESERVED_SOUND_CHANNELS) = 8;
		return 1;
	}
	if (min >= 8)
		return 1;
	if (min < 0)
		min = 0;
	for (int i = min; i < kChannels; i++) {
		if (!_mixer || !_mixer->isSoundHandleActive(_channelHandles[i]))
			return i;
	}
	return min;
}

// Numbers above _numSounds are music tracks and the others sound resources. A channel of -1 asks
// for one to be chosen, and the numbers that name channels have nothing to play.
void SoundHE::playHESound(int sound, int heOffset, int heChannel, int heFlags) {
	const bool music = sound > _vm->_numSounds;
	const Audio::SoundType type = music ? Audio::Music : (sound == kTalkSound ? Audio::Speech : Audio::SFX);
	heFlags &= 0xFF;
	if (heChannel == -1)
		heChannel = VAR_EXISTS(_vm->VAR_RESERVED_SOUND_CHANNELS) ? findFreeHEChannel() : 1;
	debug(5, "playHESound: soundID %d heOffset %d heChannel %d heFlags %d", sound, heOffset, heChannel, heFlags);
	if (sound >= kChannelSoundBase)
		return;
	if (heChannel < 0 || heChannel >= kChannels) {
		warning("playHESound: sound %d asks for channel %d of %d", sound, heChannel, (int)kChannels);
		return;
	}
	if (music) {
		playMusicTrack(sound, heChannel, heOffset, heFlags);
		return;
	}
	if (sound <= 0 || sound >= _vm->_res->num[rtSound])
		return;
	const byte *data = _vm->getResourceAddress(rtSound, sound);
	if (!data)
		return;
	playHEData(sound, data, _vm->getResourceSize(rtSound, sound), heOffset, heChannel, heFlags, false, type);
}

// WSOU is a WAV behind 8 more bytes. Just DIGI and TALK honour the start offset, priority and
// sound code. An unknown tag is passed over silently.
void SoundHE::playHEData(int sound, const byte *data, uint32 size, int heOffset, int heChannel, int heFlags,
                         bool music, Audio::SoundType type) {
	if (size < 8)
		return;
	const uint32 tag = READ_BE_UINT32(data);
	if (tag == MKTAG('R', 'I', 'F', 'F'))
		playWav(sound, data, size, heChannel, heFlags, type);
	else if (tag == MKTAG('W', 'S', 'O', 'U'))
		playWav(sound, data + 8, size - 8, heChannel, heFlags, type);
	else if (tag == MKTAG('D', 'I', 'G', 'I') || tag == MKTAG('T', 'A', 'L', 'K'))
		playDigi(sound, data, size, heOffset, heChannel, heFlags, music, type);
	else if (tag == MKTAG('M', 'R', 'A', 'W')) {
		if (size < 40 || READ_BE_UINT32(data + kFirstBlock) != MKTAG('S', 'D', 'A', 'T')) {
			warning("playHESound: raw music %d has no samples", sound);
			return;
		}
		const uint32 rate = READ_LE_UINT16(data + kHshdRate);
		const uint32 sdat = READ_BE_UINT32(data + kFirstBlock + 4);
		const uint32 count = sdat < 8 ? 0 : MIN<uint32>(sdat - 8, size - 40);
		if (!_mixer)
			return;
		// One raw track plays at a time. _musicSound changes even if the new track is empty, so
		// the old one stays stopped.
		_mixer->stopID(_musicSound);
		_musicSound = sound;
		// Empty samples end at once; a rate of 0 cannot be played.
		if (!rate || !count)
			return;
		// The raw samples are signed, while those of playDigi are unsigned. No channel handle is
		// kept, which is why the track is stopped by its number above.
		_mixer->playInputStream(Audio::Music, 0, Audio::makeLinearInputStream(data + 40, count, rate, 0), sound);
	} else if (tag == MKTAG('M', 'I', 'D', 'I')) {
		if (_vm->_imuse) {
			_vm->_musicEngine->stopSound(_musicSound);
			_musicSound = sound;
			_vm->_musicEngine->startSound(sound);
		}
	}
}

// Loads the track into the spool buffer of its channel and plays it from there, so each channel
// can hold one track.
void SoundHE::playMusicTrack(int sound, int channel, int heOffset, int heFlags) {
	const Common::String name = _vm->generateFilename(-4);
	Common::File f;
	if (!f.open(name)) {
		warning("playHESound: Can't open music file %s", name.c_str());
		return;
	}
	int32 offset, size;
	if (!findMusicTrack(sound, &offset, &size)) {
		debug(0, "playHESound: musicID %d not found", sound);
		return;
	}
	// The size is compared with what is left behind offset, so no sum of the two can overflow.
	if (offset < 0 || size <= 0 || size > kMaxTrackSize || (uint32)offset > f.size() ||
	    (uint32)size > f.size() - (uint32)offset || channel >= _vm->_res->num[rtSpoolBuffer]) {
		warning("playHESound: music track %d (%d bytes at %d) lies outside its file", sound, size, offset);
		return;
	}
	f.seek(offset, SEEK_SET);
	// The stream may still be reading the spool buffer that is about to be replaced.
	if (_mixer)
		_mixer->stopHandle(_channelHandles[channel]);
	byte *data = _vm->_res->createResource(rtSpoolBuffer, channel, size);
	if (f.read(data, size) != (uint32)size) {
		warning("playHESound: music track %d is cut short", sound);
		return;
	}
	f.close();
	// Tracks of HE 70 are bare samples without a tag and leave the channel's record alone; in
	// other versions the tag decides.
	if (_vm->_game.heversion == 70) {
		if (_mixer)
			_mixer->playInputStream(Audio::Music, &_channelHandles[channel],
			                        Audio::makeLinearInputStream(data, size, kCodeRate, Audio::Unsigned), sound);
		return;
	}
	playHEData(sound, data, (uint32)size, heOffset, channel, heFlags, true, Audio::Music);
}

// Plays from its own buffer, which the mixer frees through AutoFree, so the sound does not depend
// on its resource staying loaded. The channel's record is not filled in.
void SoundHE::playWav(int sound, const byte *data, uint32 size, int channel, int heFlags, Audio::SoundType type) {
	Common::MemoryReadStream stream(data, size);
	int wavSize, rate;
	byte flags;
	uint16 wavType = 0;
	int blockAlign = 0;
	if (!Audio::getWavInfo(stream, wavSize, rate, flags, &wavType, &blockAlign))
		error("playHESound: Not a valid WAV file (%d)", sound);
	byte *samples;
	uint32 bytes;
	if (wavType == 17) {
		const int channels = (flags & Audio::Stereo) ? 2 : 1;
		Audio::AudioStream *adpcm = Audio::makeADPCMStream(&stream, wavSize, Audio::ADPCM_MS_IMA, rate, channels,
		                                                   blockAlign);
		// A byte of IMA ADPCM holds two 4-bit samples, so 1000 bytes need room for at most 2000.
		// Block headers make the real number, got, smaller.
		const int count = wavSize * 2;
		int16 *decoded = (int16 *)malloc(MAX(count, 1) * sizeof(int16));
		const int got = adpcm->readSamples(decoded, count);
		delete adpcm;
		samples = (byte *)decoded;
		bytes = (uint32)MAX(got, 0) * 2;
		// Rewrites the decoder's native-order samples in place to match the LittleEndian flag set
		// below.
		for (int i = 0; i < got; i++)
			WRITE_LE_UINT16(samples + i * 2, (uint16)decoded[i]);
		flags = Audio::Bits16 | Audio::LittleEndian | (channels == 2 ? Audio::Stereo : 0);
	} else {
		bytes = (uint32)wavSize;
		samples = (byte *)malloc(MAX<uint32>(bytes, 1));
		stream.read(samples, bytes);
	}
	flags |= Audio::AutoFree;
	if (heFlags & 1)
		flags |= Audio::Loop;
	if (!_mixer || !bytes || rate <= 0) {
		// The buffer belongs to this method until playRaw takes it over.
		free(samples);
		return;
	}
	_mixer->stopHandle(_channelHandles[channel]);
	_mixer->playRaw(type, &_channelHandles[channel], samples, bytes, rate, flags, sound, 255);
}

// First weighs the new sound against the channel's old record, then overwrites that record, then
// swaps the streams. Taking the steps in another order would compare the sound with itself.
void SoundHE::playDigi(int sound, const byte *data, uint32 size, int heOffset, int channel, int heFlags, bool music,
                       Audio::SoundType type) {
	// A header too short to hold its priority gives the lowest.
	const int priority = music ? 255 : size > kHshdPriority ? data[kHshdPriority] : 0;
	int rate = size > kHshdRate + 1 ? READ_LE_UINT16(data + kHshdRate) : 0;
	if (_mixer && _mixer->isSoundHandleActive(_channelHandles[channel])) {
		const Channel &c = _channels[channel];
		// Speech is never interrupted; a lower priority waits its turn.
		if (c.sound == kTalkSound && sound != kTalkSound)
			return;
		// The request is dropped, not kept. While a sound of priority 100 plays, another of 80 is
		// refused and one of 100 takes over; speech and a restart of the same sound get through.
		if (c.sound != sound && sound != kTalkSound && c.priority > priority)
			return;
	}
	DigiLayout l;
	if (!digiLayout(data, size, &l)) {
		warning("playHESound: sound %d has no samples", sound);
		return;
	}
	uint32 count = l.sampleCount;
	// An offset counts samples of one byte each; one beyond the end plays the sound from its
	// start.
	if (heOffset < 0 || (uint32)heOffset > count)
		heOffset = 0;
	count -= heOffset;
	// An override serves one sound. A request refused above does not use it up.
	if (_overrideRate) {
		rate = _overrideRate;
		_overrideRate = 0;
	}
	// The sound's length in ms, set below, is measured against this clock: 22050 samples at 11025
	// Hz give 2000.
	startChannelTimer(channel);
	Channel &c = _channels[channel];
	c.hasCode = l.codeOffset != -1;
	c.priority = priority;
	c.sound = sound;
	c.codeOffset = l.codeOffset;
	memset(c.vars, 0, sizeof(c.vars));
	// A sound of rate 0 cannot say when it ends: it stays until stopped.
	c.timer = ((heFlags & 1) || rate <= 0) ? 0 : (int32)((uint64)count * 1000 / rate);
	// The record is complete by now, so the sound code and the timer run even without a mixer.
	if (!_mixer)
		return;
	_mixer->stopHandle(_channelHandles[channel]);
	if (rate <= 0 || !count)
		return;
	_mixer->playInputStream(type, &_channelHandles[channel],
	                        Audio::makeLinearInputStream(data + l.samples + heOffset, count, rate,
	                                                     Audio::Unsigned | ((heFlags & 1) ? Audio::Loop : 0)),
	                        sound);
}

// Loads one line of the speech file as sound resource 1 and queues it. The size at offset + 4
// covers the whole block, so reading starts at its tag.
void SoundHE::startHETalkSound(uint32 offset) {
	if (Common::ConfigManager::instance().getBool("speech_mute"))
		return;
	if (!_sfxFile || !_sfxFile->isOpen()) {
		warning("startHETalkSound: Speech file is not open");
		return;
	}
	_voiceFlags |= kSpeechPlaying;
	// The line plays from its resource: it stops before the resource goes.
	for (int i = 0; i < kChannels; i++) {
		if (_channels[i].sound == kTalkSound && _mixer)
			_mixer->stopHandle(_channelHandles[i]);
	}
	// Catches a stream of the line that no channel record names.
	if (_mixer)
		_mixer->stopID(kTalkSound);
	_vm->_res->nukeResource(rtSound, kTalkSound);
	const uint32 fileSize = _sfxFile->size();
	_sfxFile->seek(offset + 4, SEEK_SET);
	const uint32 size = _sfxFile->readUint32BE();
	// Testing offset first keeps the subtraction from underflowing.
	if (offset > fileSize || size < 8 || size > fileSize - offset) {
		warning("startHETalkSound: the line at %u (%u bytes) lies outside the speech file", offset, size);
		return;
	}
	_sfxFile->seek(offset, SEEK_SET);
	byte *data = _vm->_res->createResource(rtSound, kTalkSound, size);
	_sfxFile->read(data, size);
	addSoundToQueue2(kTalkSound, 0, VAR_EXISTS(_vm->VAR_TALK_CHANNEL) ? _vm->VAR(_vm->VAR_TALK_CHANNEL) : 0, 0);
}

// Music lives in the spool buffer numbered like the channel, other sounds in the resource numbered
// like the sound. The address is asked for anew on each call because the data may have gone; the
// size is then 0.
const byte *SoundHE::channelData(int channel, uint32 *size) {
	const int sound = _channels[channel].sound;
	*size = 0;
	int type, index;
	if (sound > _vm->_numSounds) {
		type = rtSpoolBuffer;
		index = channel;
	} else {
		type = rtSound;
		index = sound;
	}
	if (index < 0 || index >= _vm->_res->num[type])
		return 0;
	const byte *data = _vm->_res->dataAddress(type, index);
	if (data)
		*size = _vm->getResourceSize(type, index);
	return data;
}

// Runs the operations of one step. Each has a first word that is just tested for 0, which ends the
// step, then the opcode word and its 16-bit arguments.
void SoundHE::runSoundOpcodes(int channel, const byte *data, uint32 pos, uint32 end) {
	int32 *vars = _channels[channel].vars;
	while (pos + 4 <= end && READ_LE_UINT16(data + pos) != 0) {
		// Example: 0x0220 gives 0x22, which is operation 32 (set) in mode 2, so the second
		// argument names the variable to copy from.
		const int word = (READ_LE_UINT16(data + pos + 2) & 0xFFF) >> 4;
		pos += 4;
		const int mode = word & 3;
		const int op = word & ~3;
		int args = -1;
		for (const SoundCodeRow &r : kSoundCodeOps) {
			if (r.op == op)
				args = r.args;
		}
		if (args < 0)
			error("Illegal sound %d opcode %d", _channels[channel].sound, op);
		if (pos + 2 * args > end)
			return;
		const int arg1 = args >= 1 ? READ_LE_UINT16(data + pos) : 0;
		const int arg2 = args >= 2 ? READ_LE_UINT16(data + pos + 2) : 0;
		pos += 2 * args;
		debug(5, "processSoundOpcodes: sound %d opcode %d", _channels[channel].sound, op);
		// Variables the code names outside the channel's are ignored;
		// arithmetic wraps.
		int32 value = arg2;
		if (mode == 2 && op >= kCodeSet && op <= kCodeDiv)
			value = arg2 < kChannelVars ? vars[arg2] : 0;
		if (op == kCodeNop)
			continue;
		if (op == kCodeSetVar19) {
			vars[kCodeVariable] = arg1;
			continue;
		}
		if (arg1 >= kChannelVars)
			continue;
		// Unsigned, because signed overflow is undefined.
		uint32 v = (uint32)vars[arg1];
		switch (op) {
		case kCodeSet:
			v = (uint32)value;
			break;
		case kCodeAdd:
			v += (uint32)value;
			break;
		case kCodeSub:
			v -= (uint32)value;
			break;
		case kCodeMul:
			v *= (uint32)value;
			break;
		case kCodeDiv:
			// Dividing the lowest number by -1 gives 0 as well, since the true quotient does not
			// fit.
			v = (value == 0 || (value == -1 && (int32)v == (int32)0x80000000)) ? 0 : (uint32)((int32)v / value);
			break;
		case kCodeInc:
			v += 1;
			break;
		case kCodeDec:
			v -= 1;
			break;
		}
		vars[arg1] = (int32)v;
	}
}

// Runs the due code on all channels before retiring finished sounds, so the last steps of an
// ending sound still take effect.
void SoundHE::processSoundCode() {
	for (int ch = 0; ch < kChannels; ch++) {
		Channel &c = _channels[ch];
		if (!c.sound || c.codeOffset == -1)
			continue;
		// 2000 ms become 22050. The product needs 64 bits, as it leaves 32 after about 195
		// seconds.
		int32 tmr = (int32)((int64)channelTime(ch) * kCodeRate / 1000);
		if (VAR_EXISTS(_vm->VAR_SOUNDCODE_TMR))
			tmr += _vm->VAR(_vm->VAR_SOUNDCODE_TMR);
		if (tmr < 0)
			tmr = 0;
		uint32 size;
		const byte *data = channelData(ch, &size);
		if (!data) {
			c.codeOffset = -1;
			continue;
		}
		while (c.codeOffset != -1) {
			const uint32 pos = (uint32)c.codeOffset;
			// A step starts with a 16-bit size and a 32-bit time, 6 bytes in all; a size of 0 ends
			// the code.
			if (pos + 6 > size) {
				c.codeOffset = -1;
				break;
			}
			const uint32 stepSize = READ_LE_UINT16(data + pos);
			if (!stepSize) {
				c.codeOffset = -1;
				break;
			}
			const int32 time = (int32)READ_LE_UINT32(data + pos + 2);
			debug(5, "Channel %d Timer %d Time %d", ch, tmr, time);
			// The step waits until the clock has passed its time, and codeOffset stays on it for
			// the next call.
			if (time >= tmr)
				break;
			runSoundOpcodes(ch, data, pos + 6, MIN<uint32>(pos + stepSize, size));
			// Moves by the stored size, not by what was run, so a step that ended early does not
			// throw off the next.
			c.codeOffset = (int32)(pos + stepSize);
		}
	}
	for (int ch = 0; ch < kChannels; ch++) {
		Channel &c = _channels[ch];
		if (!c.sound || !c.timer || channelTime(ch) <= c.timer)
			continue;
		if (c.sound == kTalkSound)
			_vm->stopTalk();
		c.sound = c.priority = c.timer = c.hasCode = 0;
		c.codeOffset = 0;
		c.vars[0] = 0;
	}
}

// Stays 1 after the last step has run, as long as the sound plays.
int SoundHE::getSoundCodeValue(int sound) const {
	const int ch = channelOf(sound);
	if (ch < 0 || !_mixer || !_mixer->isSoundHandleActive(_channelHandles[ch]))
		return 0;
	return _channels[ch].hasCode;
}

// Counts at 11025 Hz whatever the sound's own rate: after one second a 22050 Hz sound answers
// 11025. The start offset is not included.
int SoundHE::getSoundPosition(int sound) const {
	const int ch = channelOf(sound);
	if (ch < 0 || !_mixer || !_mixer->isSoundHandleActive(_channelHandles[ch]))
		return 0;
	return (int)((int64)channelTime(ch) * kCodeRate / 1000);
}

// Variable 26 is no stored value from HE 90 on but asks whether the sound has code.
int SoundHE::getSoundVar(int sound, int var) {
	if (_vm->_game.heversion >= 90 && var == 26)
		return getSoundCodeValue(sound);
	checkRange(0, var, 25, "sound variable");
	const int ch = channelOf(sound);
	if (ch < 0 || !_mixer || !_mixer->isSoundHandleActive(_channelHandles[ch]))
		return 0;
	debug(5, "getSoundVar: sound %d var %d result %d", sound, var, _channels[ch].vars[var]);
	return _channels[ch].vars[var];
}

// Needs a channel record but, unlike getSoundVar, no playing stream.
void SoundHE::setSoundVar(int sound, int var, int value) {
	checkRange(0, var, 25, "sound variable");
	const int ch = channelOf(sound);
	if (ch < 0)
		return;
	debug(5, "setSoundVar: sound %d var %d val %d", sound, var, value);
	_channels[ch].vars[var] = value;
}

// The engine's side: the size of a sound's samples and appending one
// sound to another that may be playing.

int KlermEngine_v60he::getSoundResourceSize(int id) {
	if (id > _numSounds) {
		int32 offset, size;
		if (!((SoundHE *)_sound)->findMusicTrack(id, &offset, &size)) {
			debug(0, "getSoundResourceSize: musicID %d not found", id);
			return 0;
		}
		return size;
	}
	// The number of the sounds itself is no track: it meets the resource
	// store's range check.
	const byte *ptr = getResourceAddress(rtSound, id);
	if (!ptr)
		return 0;
	const uint32 resSize = getResourceSize(rtSound, id);
	if (resSize >= 4 && READ_BE_UINT32(ptr) == MKTAG('R', 'I', 'F', 'F')) {
		Common::MemoryReadStream stream(ptr, resSize);
		int size, rate;
		byte flags;
		if (!Audio::getWavInfo(stream, size, rate, flags))
			error("getSoundResourceSize: Not a valid WAV file");
		return size;
	}
	// The first sub-block, an optional SBNG, then SDAT: all inside the
	// resource.
	if (resSize < 16)
		error("Assertion failed READ_BE_UINT32(ptr) == MKID_BE('SDAT') (sound %d)", id);
	// The size at byte 12 belongs to the sub-block at byte 8, so 24 there puts the next block at
	// 32.
	uint32 pos = 8 + READ_BE_UINT32(ptr + 12);
	if (pos + 8 <= resSize && READ_BE_UINT32(ptr + pos) == MKTAG('S', 'B', 'N', 'G')) {
		const uint32 sbng = READ_BE_UINT32(ptr + pos + 4);
		// An oversized block moves pos to the end, where the check below reports it.
		pos = sbng > resSize ? resSize : pos + sbng;
	}
	if (pos < 16 || pos + 8 > resSize || READ_BE_UINT32(ptr + pos) != MKTAG('S', 'D', 'A', 'T'))
		error("Assertion failed READ_BE_UINT32(ptr) == MKID_BE('SDAT') (sound %d)", id);
	return (int32)(READ_BE_UINT32(ptr + pos + 4) - 8);
}

// Treats the samples of sound1 as a ring and writes those of sound2 where the last call stopped.
// _sndPtrOffs keeps that place and _sndTmrOffs the samples appended so far; a new target or a
// sound2 of -1 sets both back to 0.
void KlermEngine_v80he::appendSound(int sound1, int sound2) {
	if (sound2 == -1) {
		_sndPtrOffs = 0;
		_sndTmrOffs = 0;
		return;
	}
	if (sound1 != _sndAppendTarget) {
		_sndAppendTarget = sound1;
		_sndPtrOffs = 0;
		_sndTmrOffs = 0;
	}
	// A number outside the sounds has no resource either.
	if (sound1 <= 0 || sound1 >= _res->num[rtSound])
		error("Assertion failed snd1Ptr (sound %d)", sound1);
	if (sound2 <= 0 || sound2 >= _res->num[rtSound])
		error("Assertion failed snd2Ptr (sound %d)", sound2);
	byte *snd1 = getResourceAddress(rtSound, sound1);
	if (!snd1)
		error("Assertion failed snd1Ptr (sound %d)", sound1);
	// Fetching sound2 may have to load it; the lock keeps snd1 valid meanwhile.
	_res->lock(rtSound, sound1);
	const byte *snd2 = getResourceAddress(rtSound, sound2);
	_res->unlock(rtSound, sound1);
	if (!snd2)
		error("Assertion failed snd2Ptr (sound %d)", sound2);
	const uint32 size1 = getResourceSize(rtSound, sound1), size2 = getResourceSize(rtSound, sound2);
	SoundHE *sound = (SoundHE *)_sound;
	const int ch = sound->channelOf(sound1);

	// The blocks' data as the block search gives it, cut to the resource.
	const WizBlock sbng1 = Wiz::findResourceData(MKTAG('S', 'B', 'N', 'G'), snd1, size1);
	const WizBlock sbng2 = Wiz::findResourceData(MKTAG('S', 'B', 'N', 'G'), snd2, size2);
	if (sbng1 && sbng2) {
		const uint32 entries1 = (uint32)(sbng1.data - snd1);
		const uint32 end1 = entries1 + sbng1.size;
		uint32 d = entries1;
		if (ch != -1 && sound->_channels[ch].codeOffset > 0) {
			// The rest of the running code moves to the front.
			const uint32 c = (uint32)sound->_channels[ch].codeOffset;
			if (c >= entries1 && c < end1) {
				memmove(snd1 + entries1, snd1 + c, end1 - c);
				d = entries1;
				// Follows the step sizes to the end mark of the moved code, which the first new
				// step then overwrites.
				while (d + 2 <= end1 && READ_LE_UINT16(snd1 + d) != 0)
					d += READ_LE_UINT16(snd1 + d);
			}
		}
		if (ch != -1)
			sound->_channels[ch].codeOffset = (int32)entries1;
		// The other's entries, its end included, as far as they fit.
		const uint32 entries2 = (uint32)(sbng2.data - snd2);
		const uint32 end2 = entries2 + sbng2.size;
		uint32 s = entries2;
		while (s + 2 <= end2 && d + 2 <= end1) {
			const uint32 step = READ_LE_UINT16(snd2 + s);
			if (step == 0) {
				WRITE_LE_UINT16(snd1 + d, 0);
				break;
			}
			if (step < 6 || s + step > end2 || d + step > end1)
				break;
			memcpy(snd1 + d, snd2 + s, step);
			// Times in sound2 count from its own start. After 22050 appended samples, a step at
			// 1000 becomes 23050.
			WRITE_LE_UINT32(snd1 + d + 2, READ_LE_UINT32(snd1 + d + 2) + _sndTmrOffs);
			s += step;
			d += step;
		}
	}
	const WizBlock sdat1 = Wiz::findResourceData(MKTAG('S', 'D', 'A', 'T'), snd1, size1);
	const WizBlock sdat2 = Wiz::findResourceData(MKTAG('S', 'D', 'A', 'T'), snd2, size2);
	if (!sdat1)
		error("Assertion failed sdat1Ptr (sound %d)", sound1);
	if (!sdat2)
		error("Assertion failed sdat2Ptr (sound %d)", sound2);
	byte *samples1 = snd1 + (sdat1.data - snd1);
	const int32 count1 = (int32)MIN<uint32>(sdat1.size, INT32_MAX);
	const int32 len = (int32)MIN<uint32>(sdat2.size, INT32_MAX);
	if (count1 <= 0 || len <= 0)
		return;
	// The copy below can leave the place at exactly count1, which is the start of the ring.
	if (_sndPtrOffs >= count1)
		_sndPtrOffs = 0;
	// Example: in a ring of 1000 at 900, 300 new samples put 100 at the end and 200 at the start,
	// and the next call begins at 200.
	const int32 room = count1 - _sndPtrOffs;
	if (len < room) {
		memcpy(samples1 + _sndPtrOffs, sdat2.data, len);
		_sndPtrOffs += len;
	} else {
		memcpy(samples1 + _sndPtrOffs, sdat2.data, room);
		// The ring wraps; what is more than the whole ring once more is not
		// written, so the copy stays inside the target.
		const int32 rest = MIN(len - room, count1);
		memcpy(samples1, sdat2.data + room, rest);
		_sndPtrOffs = rest;
	}
	_sndTmrOffs += len;
}

} // End of namespace Klerm
