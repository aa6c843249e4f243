/*
 * Plays the game's sound effects and voice lines through the mixer. Effects wait in a queue that
 * update() counts down, starts and clears, holding a resource lock on each queued sample. Speech
 * comes from a cluster file per CD: findSpeechCluster() must have loaded its index before
 * startSpeech() can find a line, unpack it and play it. Unpacking also fills a table of mouth
 * positions, which mouthOpenNow() then reads one entry per call. The effect and room tables are
 * shared by the whole program and are filled on first use.
 */
#include "engines/sword1/sound.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/util.h"
#include "engines/sword1/logic.h"
#include "engines/sword1/resman.h"
#include "engines/sword1/sword1.h"
#include "sound/audiostream.h"
#include "sound/mp3.h"
#include "sound/vorbis.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Sword1 {

namespace {

// The WAV names are byte offsets into a plain 44-byte wave header, which effect samples are taken
// to have. Speech lines search for their "data" tag instead, within the first DATA_TAG_SEARCH
// bytes.
enum {
	WAV_CHANNELS = 22,
	WAV_BITS = 34,
	WAV_DATA_SIZE = 40,
	WAV_SAMPLES = 44,
	DATA_TAG_SEARCH = 100,
	// No voice line is longer than five minutes.
	MAX_SPEECH_SAMPLES = SOUND_RATE * 60 * 5,
	// Limit on the packed size of a line, checked before any buffer is allocated for it.
	MAX_SPEECH_BYTES = 16 * 1024 * 1024,
	// Brings the small volumes of the effect rows up to the mixer's range. At an effects volume of
	// 255 a row may hold at most 25, giving 250; 26 would give 260 and wrap in the uint8.
	VOLUME_SCALE = 10
};

// The effects the game is known to have; the other rows are left empty for
// a later release of the list.
const struct {
	// Used as the index into g_fxList, so it must stay below FX_LIST_SIZE.
	uint32 fxNo;
	FxEntry entry;
} kFxRows[] = {
	{ 1, { 0x0C000007, FX_SPOT, 7, { { 45, 4, 2 }, { 0, 0, 0 } } } },
	{ 2, { 0x06000012, FX_LOOP, 0, { { 1, 12, 12 }, { 2, 1, 1 }, { 3, 1, 1 }, { 4, 13, 13 }, { 5, 1, 1 }, { 8, 7, 7 }, { 0, 0, 0 } } } },
	{ 3, { 0x06000007, FX_RANDOM, 1200, { { 1, 3, 3 }, { 3, 1, 1 }, { 4, 1, 1 }, { 5, 2, 2 }, { 8, 4, 4 }, { 18, 2, 3 }, { 0, 0, 0 } } } },
};

// The rooms' ambience the game is known to have.
const struct {
	uint32 room;
	// A zero ends the list early; a room with all places taken, such as room 6, has no zero, so
	// readers must check the count as well.
	uint16 fx[TOTAL_FX_PER_ROOM];
} kRoomFxRows[] = {
	{ 1, { 2, 3, 4, 5, 0, 0, 0 } },
	{ 6, { 9, 11, 12, 13, 44, 45, 47 } },
	{ 19, { 120, 121, 122, 243, 0, 0, 0 } },
};

// Working copies of the constant rows. fxEntry() and roomFx() hand out writable access to them, so
// a change lasts until restoreTables().
FxEntry g_fxList[FX_LIST_SIZE];
uint16 g_roomFx[TOTAL_ROOMS_FX][TOTAL_FX_PER_ROOM];
bool g_tablesReady = false;

// Clearing first makes this a true reset: rows that were changed or added at run time vanish, and
// an effect without a row has sampleId 0, which queueFx() takes as "no such effect".
void fillTables() {
	memset(g_fxList, 0, sizeof(g_fxList));
	memset(g_roomFx, 0, sizeof(g_roomFx));
	for (const auto &row : kFxRows)
		g_fxList[row.fxNo] = row.entry;
	for (const auto &row : kRoomFxRows)
		memcpy(g_roomFx[row.room], row.fx, sizeof(row.fx));
	g_tablesReady = true;
}

// The speech clusters in the order they are looked for, with their kind.
const struct {
	// Filled in with the CD number, so CD 2 gives SPEECH2.CLV; a pattern without %d ignores the
	// number.
	const char *pattern;
	VoiceFormat format;
	const char *message;
} kSpeechClusters[] = {
	{ "SPEECH%d.CLV", SPEECH_VORBIS, "Using Vorbis compressed Speech Cluster" },
	{ "SPEECH%d.CL3", SPEECH_MP3, "Using MP3 compressed Speech Cluster" },
	{ "SPEECH%d.CLU", SPEECH_WAV, "Using uncompressed Speech Cluster" },
	{ "speech.clu", SPEECH_WAV, "Using uncompressed Speech Cluster" },
	{ "cows.mad", SPEECH_COWS, 0 },
};

} // End of anonymous namespace

FxEntry &Sound::fxEntry(uint32 fxNo) {
	if (!g_tablesReady)
		fillTables();
	if (fxNo >= FX_LIST_SIZE)
		error("Sound: effect %d lies outside the effect list", fxNo);
	return g_fxList[fxNo];
}

uint16 *Sound::roomFx(uint32 room) {
	if (!g_tablesReady)
		fillTables();
	// Null for a room past the table, which update() treats as a room without ambience.
	return room < TOTAL_ROOMS_FX ? g_roomFx[room] : 0;
}

void Sound::restoreTables() {
	fillTables();
}

Sound::Sound(const char *, Audio::Mixer *mixer, ResMan *pResMan)
	: _fxVolumeLeft(192), _fxVolumeRight(192), _speechVolumeLeft(192), _speechVolumeRight(192), _waveVolPos(0),
	  _voiceIndex(0), _voiceIndexSize(0), _openVoiceCd(0), _voiceFormat(SPEECH_WAV), _queueLen(0), _mixer(mixer),
	  _resMan(pResMan) {
	if (!g_tablesReady)
		fillTables();
	memset(_waveVolTab, 0, sizeof(_waveVolTab));
}

Sound::~Sound() {
	if (_mixer)
		_mixer->stopAll();
	for (uint8 i = 0; i < _queueLen; i++)
		if (_fxQueue[i].delay == 0)
			_resMan->release(fxEntry(_fxQueue[i].id).sampleId);
	_queueLen = 0;
	closeVoiceFiles();
}

// --- Effects ---------------------------------------------------------------------

bool Sound::queueFx(uint32 fxNo) {
	if (fxNo >= FX_LIST_SIZE || !fxEntry(fxNo).sampleId) {
		debug(5, "Sound: effect %d has no row in the effect list", fxNo);
		return false;
	}
	// An effect is queued at most once, which lets fnStopFx() end its search at the first match.
	for (uint8 i = 0; i < _queueLen; i++)
		if (_fxQueue[i].id == fxNo)
			return false;
	if (_queueLen >= MAX_FXQ_LENGTH) {
		warning("Sound queue overflow");
		return false;
	}
	const FxEntry &fx = fxEntry(fxNo);
	// The lock is taken here, not when the sample starts, so it covers the waiting time too;
	// whoever removes the entry has to release it.
	_resMan->acquire(fx.sampleId);
	QueuedFx &entry = _fxQueue[_queueLen++];
	entry.id = fxNo;
	// update() decrements before it tests, hence the 1 added: effect 1 with a delay of 7 gets 8
	// and starts on the eighth update. A delay of 0 marks an entry as already started, so even an
	// immediate effect needs 1.
	entry.delay = fx.type == FX_SPOT ? fx.delay + 1 : 1;
	entry.handle = Audio::SoundHandle();
	return true;
}

// Fills the gap with the last entry, so the queue's order is not kept and an index or reference to
// an entry may mean another one afterwards.
void Sound::removeQueueEntry(int index) {
	if (index != _queueLen - 1)
		_fxQueue[index] = _fxQueue[_queueLen - 1];
	_queueLen--;
}

// The voice and the effect numbered SPEECH_ID compete for one mixer id. The caller gets it when it
// is free or already held by its own kind; otherwise it gets -1, the mixer's value for a sound
// without an id. An effect starting while the voice holds the id therefore plays under -1 and can
// be reached only by its handle.
int Sound::sharedMixerId(bool voice) const {
	if (!_mixer || !_mixer->isSoundIDActive(SPEECH_ID))
		return SPEECH_ID;
	const bool voiceHoldsId =
	    _mixer->isSoundHandleActive(_speechHandle) && _mixer->getSoundID(_speechHandle) == SPEECH_ID;
	return voiceHoldsId == voice ? SPEECH_ID : -1;
}

void Sound::fnStopFx(int32 fxNo) {
	// Effect 1 is stopped by its handle: its id may be the voice's.
	if (_mixer && fxNo != SPEECH_ID)
		_mixer->stopID(fxNo);
	for (int i = 0; i < _queueLen; i++) {
		if (_fxQueue[i].id != (uint32)fxNo)
			continue;
		if (_mixer && fxNo == SPEECH_ID)
			_mixer->stopHandle(_fxQueue[i].handle);
		// An effect stopped before it started keeps no lock either.
		_resMan->release(fxEntry(_fxQueue[i].id).sampleId);
		removeQueueEntry(i);
		return;
	}
	debug(8, "fnStopFx: id not found in queue");
}

void Sound::closeRoom() {
	// The id comes from entry 0, so each call finds a match and shortens the queue, which ends the
	// loop.
	while (_queueLen)
		fnStopFx((int32)_fxQueue[0].id);
}

void Sound::update() {
	const uint32 room = Logic::_scriptVars[SV_ROOM];
	if (const uint16 *ambience = roomFx(room))
		for (int i = 0; i < TOTAL_FX_PER_ROOM && ambience[i]; i++) {
			const uint32 fxNo = ambience[i];
			if (fxNo >= FX_LIST_SIZE)
				continue;
			const FxEntry &fx = fxEntry(fxNo);
			// Rolled anew on each update: a delay of 1200 means a chance of about 1 in 1200 per
			// update. An effect queued here has delay 1, so the loop below starts it in this same
			// update.
			if (fx.type == FX_RANDOM && _rnd.getRandomNumber(fx.delay) == 0)
				queueFx(fxNo);
		}
	for (int i = 0; i < _queueLen; i++) {
		QueuedFx &entry = _fxQueue[i];
		if (entry.delay) {
			if (--entry.delay == 0)
				startFxSample(entry);
		} else if (!_mixer || !_mixer->isSoundHandleActive(entry.handle)) {
			// Reached once the sample has ended, and also when startFxSample() played nothing,
			// since the handle is inactive then too.
			_resMan->release(fxEntry(entry.id).sampleId);
			removeQueueEntry(i);
		}
	}
}

void Sound::startFxSample(QueuedFx &entry) {
	const FxEntry &fx = fxEntry(entry.id);
	byte *data = (byte *)_resMan->fetchRes(fx.sampleId);
	const uint32 length = _resMan->resourceLength(fx.sampleId);
	// Must come before the header is read, and also keeps length - WAV_SAMPLES below from wrapping
	// under zero.
	if (length < WAV_SAMPLES) {
		warning("Sound: effect %d's sample is too short for its header", entry.id);
		return;
	}
	uint32 size = READ_LE_UINT32(data + WAV_DATA_SIZE);
	if (size > length - WAV_SAMPLES) {
		warning("Sound: effect %d's sample claims %d bytes, it holds %d", entry.id, size, length - WAV_SAMPLES);
		size = length - WAV_SAMPLES;
	}
	byte flags = READ_LE_UINT16(data + WAV_BITS) == 16 ? (Audio::Bits16 | Audio::LittleEndian) : Audio::Unsigned;
	if (READ_LE_UINT16(data + WAV_CHANNELS) == 2)
		flags |= Audio::Stereo;
	if (fx.type == FX_LOOP)
		flags |= Audio::Loop;
	const uint32 room = Logic::_scriptVars[SV_ROOM];
	// The list ends at room 0, and room -1 fits every room. When no row fits the current room
	// nothing is played, and the next update drops the entry.
	for (int i = 0; i < TOTAL_FX_PER_ROOM && fx.roomVolList[i].room; i++) {
		const RoomVolume &rv = fx.roomVolList[i];
		if (rv.room != (int32)room && rv.room != -1)
			continue;
		// Effect 1 in room 45 has volumes 4 and 2: at an effects volume of 192 that makes 4 * 10 *
		// 192 / 255 = 30 on the left and 15 on the right, so pan is -7 and volume 22.
		const uint8 volL = (uint8)((rv.left * VOLUME_SCALE * _fxVolumeLeft) / 255);
		const uint8 volR = (uint8)((rv.right * VOLUME_SCALE * _fxVolumeRight) / 255);
		const int8 pan = (int8)(((int)volR - (int)volL) / 2);
		const uint8 volume = (uint8)((volR + volL) / 2);
		if (_mixer)
			_mixer->playRaw(Audio::SFX, &entry.handle, data + WAV_SAMPLES, size, SOUND_RATE, flags,
			                entry.id == SPEECH_ID ? sharedMixerId(false) : (int)entry.id, volume, pan);
	}
}

// --- Speech --------------------------------------------------------------------------

void Sound::findSpeechCluster() {
	// The index is kept while the CD stays the same; after a failed opening _voiceIndex is null,
	// so the next call tries again.
	if (_openVoiceCd == SwordEngine::_state.currentCd && _voiceIndex)
		return;
	closeVoiceFiles();
	initCowSystem();
}

// Opens the first cluster in the table's order that exists, so compressed speech wins over
// uncompressed, and loads its index. On failure _voiceIndex stays null, which startSpeech()
// checks.
void Sound::initCowSystem() {
	const uint32 cd = SwordEngine::_state.currentCd;
	for (const auto &cluster : kSpeechClusters) {
		if (_voiceFile.isOpen())
			break;
		char name[20];
		snprintf(name, sizeof(name), cluster.pattern, cd);
		if (_voiceFile.open(name)) {
			_voiceFormat = cluster.format;
			if (cluster.message)
				debug(1, "%s", cluster.message);
		}
	}
	if (!_voiceFile.isOpen()) {
		warning("Sound::initCowSystem: Can't open SPEECH%d.CLU", cd);
		return;
	}
	// The file's first word is the size of the index in bytes and counts itself, hence the "- 1"
	// wherever the size is turned into words. It is not stored, so _voiceIndex[i] is word i + 1 of
	// the file.
	_voiceIndexSize = _voiceFile.readUint32LE();
	if (_voiceIndexSize % 4)
		error("Unexpected cow header size %d", _voiceIndexSize);
	if (_voiceIndexSize < 4 || _voiceIndexSize > _voiceFile.size()) {
		warning("Sound: the speech cluster's index of %d bytes does not fit the file", _voiceIndexSize);
		_voiceFile.close();
		return;
	}
	const uint32 words = _voiceIndexSize / 4 - 1;
	// An index with no words still gets a block, because a null pointer means that no cluster is
	// open.
	_voiceIndex = (uint32 *)malloc(words ? words * 4 : 4);
	for (uint32 i = 0; i < words; i++)
		_voiceIndex[i] = _voiceFile.readUint32LE();
	_openVoiceCd = (uint8)cd;
}

void Sound::closeVoiceFiles() {
	_voiceFile.close();
	free(_voiceIndex);
	_voiceIndex = 0;
	_voiceIndexSize = 0;
	_openVoiceCd = 0;
}

bool Sound::startSpeech(uint16 section, uint16 line) {
	if (!_voiceIndex) {
		warning("Sound::startSpeech: COW file isn't open");
		return false;
	}
	const uint32 words = _voiceIndexSize / 4 - 1;
	if (section >= words) {
		warning("Sound::startSpeech: section %d lies outside the speech index", section);
		return false;
	}
	const uint32 locIndex = _voiceIndex[section] / 4;
	const uint64 sizeAt = (uint64)locIndex + 2 * line;
	if (sizeAt >= words || sizeAt < 1) {
		warning("Sound::startSpeech: line %d of section %d lies outside the speech index", line, section);
		return false;
	}
	const uint32 sampleSize = _voiceIndex[sizeAt];
	const uint32 index = _voiceIndex[sizeAt - 1];
	debug(6, "startSpeech(%d, %d): locIndex %d, sampleSize %d, index %d", section, line, locIndex, sampleSize, index);
	if (!sampleSize)
		return false;
	const int8 pan = (int8)(((int)_speechVolumeRight - (int)_speechVolumeLeft) / 2);
	const uint8 volume = (uint8)((_speechVolumeRight + _speechVolumeLeft) / 2);
	if (_voiceFormat == SPEECH_MP3 || _voiceFormat == SPEECH_VORBIS) {
		_voiceFile.seek((int32)index);
		Audio::AudioStream *stream = _voiceFormat == SPEECH_MP3 ? Audio::makeMP3Stream(&_voiceFile, sampleSize)
		                                                        : Audio::makeVorbisStream(&_voiceFile, sampleSize);
		if (!stream)
			return false;
		if (_mixer)
			_mixer->playInputStream(Audio::Speech, &_speechHandle, stream, sharedMixerId(true), volume, pan, true,
			                        false);
		else
			delete stream;
		// Compressed lines are never unpacked here, so there are no samples to measure: the mouth
		// is simply held open for the whole table.
		memset(_waveVolTab, 1, sizeof(_waveVolTab));
		_waveVolPos = 0;
		return true;
	}
	uint32 size = 0;
	// In uncompressed clusters the position counts from the end of the index, whereas the
	// compressed ones above seek to it directly.
	int16 *data = uncompressSpeech(index + _voiceIndexSize, sampleSize, &size);
	// No samples came back (a damaged line): no voice, so the subtitle shows.
	if (!data)
		return false;
	if (_mixer)
		_mixer->playRaw(Audio::Speech, &_speechHandle, data, size, SOUND_RATE,
		                Audio::Bits16 | Audio::LittleEndian | Audio::AutoFree, sharedMixerId(true), volume, pan);
	else
		free(data);
	return true;
}

// Returns a calloc'd buffer that the caller owns, with its length in bytes in size, or null with
// size 0. The mouth table is rebuilt only on success.
int16 *Sound::uncompressSpeech(uint32 index, uint32 cSize, uint32 *size) {
	*size = 0;
	if (cSize > MAX_SPEECH_BYTES) {
		warning("Sound::uncompressSpeech(): a line of %d bytes is no voice line", cSize);
		return 0;
	}
	// A line that claims to run past the file reads only what the file
	// holds: the buffer needs no more than that (and the header's spare
	// words past it, read as zeros).
	const uint32 fileSize = _voiceFile.size();
	const uint32 readable = index < fileSize ? MIN<uint32>(cSize, fileSize - index) : 0;
	// The tag may end on the last byte read, and the size fields after it reach up to 8 bytes
	// further; these spare bytes keep such reads inside the buffer.
	byte *fBuf = (byte *)malloc(readable + 8);
	if (!fBuf)
		return 0;
	_voiceFile.seek((int32)index);
	const uint32 got = _voiceFile.read(fBuf, readable);
	memset(fBuf + got, 0, readable + 8 - got);
	uint32 headerPos = 0;
	bool found = false;
	for (; headerPos < DATA_TAG_SEARCH && headerPos + 4 <= got; headerPos++)
		if (!memcmp(fBuf + headerPos, "data", 4)) {
			found = true;
			break;
		}
	if (!found) {
		warning("Sound::uncompressSpeech(): DATA tag not found in wave header");
		free(fBuf);
		return 0;
	}
	headerPos += 4;
	uint32 resSize;
	// Sizes are stored in bytes, and halving them gives samples. For SPEECH_COWS headerPos stays
	// on the size words, so the loop below unpacks them as if they were sound.
	if (_voiceFormat == SPEECH_COWS) {
		if (READ_LE_UINT16(fBuf + headerPos) == 1)
			resSize = (READ_LE_UINT16(fBuf + headerPos + 2) | (uint32)READ_LE_UINT16(fBuf + headerPos + 6) << 16) / 2;
		else
			resSize = READ_LE_UINT32(fBuf + headerPos + 2) / 2;
	} else {
		resSize = READ_LE_UINT32(fBuf + headerPos) / 2;
		headerPos += 4;
	}
	// The packed words of a sound line start at an even byte; a line whose
	// header puts them elsewhere is damaged and has no voice.
	if (headerPos & 1) {
		warning("Assertion failed !(headerPos & 1) (engines/sword1/sound, %d)", __LINE__);
		free(fBuf);
		return 0;
	}
	if (resSize > MAX_SPEECH_SAMPLES) {
		warning("Sound::uncompressSpeech(): %d samples are more than a voice line holds", resSize);
		resSize = MAX_SPEECH_SAMPLES;
	}
	// Zeroed, so whatever a short line leaves unfilled plays as silence.
	int16 *dstData = (int16 *)calloc(resSize ? resSize : 1, sizeof(int16));
	if (!dstData) {
		free(fBuf);
		return 0;
	}
	const uint32 srcWords = got > headerPos ? (got - headerPos) / 2 : 0;
	const byte *src = fBuf + headerPos;
	uint32 srcPos = 0, dstPos = 0;
	// A negative word repeats the next word that many times, and a positive one copies that many
	// words: -3, 5, 2, 7, 9 unpacks to 5, 5, 5, 7, 9. Counts are cut to the room left in the
	// buffer and, for copies, to the words left in the source.
	while (srcPos < srcWords && dstPos < resSize) {
		const int16 length = (int16)READ_LE_UINT16(src + 2 * srcPos++);
		if (length < 0) {
			if (srcPos >= srcWords)
				break;
			const int16 value = (int16)READ_LE_UINT16(src + 2 * srcPos++);
			const uint32 count = MIN<uint32>((uint32)(-(int32)length), resSize - dstPos);
			for (uint32 i = 0; i < count; i++)
				dstData[dstPos++] = value;
		} else {
			const uint32 count = MIN<uint32>(MIN<uint32>((uint32)length, resSize - dstPos), srcWords - srcPos);
			for (uint32 i = 0; i < count; i++)
				dstData[dstPos++] = (int16)READ_LE_UINT16(src + 2 * srcPos++);
			if (count < (uint32)length && srcPos >= srcWords)
				break;
		}
	}
	// Silences the first samples, which come from the size words unpacked above.
	if (_voiceFormat == SPEECH_COWS && resSize >= 2)
		dstData[0] = dstData[1] = 0;
	free(fBuf);
	*size = resSize * 2;
	buildLipSyncTable(dstData, resSize, dstPos);
	return dstData;
}

// Marks the blocks loud enough for an open mouth by summing each sample's distance from the
// block's average, so a constant offset in the sound does not count. Block b goes to entry b - 1:
// block 0 is not measured and the table runs one block ahead of the sound. A last incomplete block
// of the line is left out.
void Sound::buildLipSyncTable(const int16 *samples, uint32 count, uint32 unpacked) {
	memset(_waveVolTab, 0, sizeof(_waveVolTab));
	_waveVolPos = 0;
	const uint32 blocks = count / LIP_SYNC_BLOCK;
	if (blocks < 2)
		return;
	const uint32 tabled = MIN<uint32>(blocks, WAVE_VOL_TAB_LENGTH);
	// Past the unpacked samples a damaged line is silence, whose blocks
	// keep the mouth shut: only the blocks that hold samples are measured.
	const uint32 measured = MIN<uint32>(tabled, unpacked / LIP_SYNC_BLOCK + (unpacked % LIP_SYNC_BLOCK ? 1 : 0));
	for (uint32 b = 1; b < measured; b++) {
		const int16 *block = samples + b * LIP_SYNC_BLOCK;
		int32 sum = 0;
		for (int i = 0; i < LIP_SYNC_BLOCK; i++)
			sum += block[i];
		const int32 average = sum / LIP_SYNC_BLOCK;
		uint32 deviation = 0;
		for (int i = 0; i < LIP_SYNC_BLOCK; i++)
			deviation += (uint32)abs((int16)(block[i] - average));
		if (deviation > WAVE_VOL_THRESHOLD)
			_waveVolTab[b - 1] = 1;
	}
	if (blocks > WAVE_VOL_TAB_LENGTH)
		warning("Wave vol tab too small.");
}

bool Sound::voiceFinished() {
	return !_mixer || !_mixer->isSoundHandleActive(_speechHandle);
}

// Each call moves on by one block, so it has to be called once per block of playing time to stay
// in step with the voice. Past the table's end the mouth stays shut.
uint8 Sound::mouthOpenNow() {
	if (_waveVolPos >= WAVE_VOL_TAB_LENGTH)
		return 0;
	return _waveVolTab[_waveVolPos++];
}

void Sound::stopSpeech() {
	// Stopping by handle leaves alone an effect that may be holding SPEECH_ID.
	if (_mixer)
		_mixer->stopHandle(_speechHandle);
}

} // End of namespace Sword1
