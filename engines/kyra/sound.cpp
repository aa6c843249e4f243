/*
 * Plays speech through the mixer and turns the engine's music and effect commands into calls on a
 * Sound object. A voice number becomes a file name, which voicePlay tries as compressed speech and
 * then as VOC; compressed streams keep reading from the shared _compressHandle, so the voice must
 * stop before that handle closes. Music commands pass through a score table, or on FM-Towns
 * through number ranges, and _curSfxFile and _lastScoreCommand prevent needless reloads and
 * restarts. MixedSoundDriver splits the work between a music half and an effects half, copying its
 * enable switches to both before it forwards playback calls.
 */
#include "engines/kyra/sound.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/stream.h"
#include "common/system.h"
#include "engines/kyra/kyra.h"
#include "engines/kyra/resource.h"
#include "sound/audiostream.h"
#include "sound/mp3.h"
#include "sound/voc.h"
#include "sound/vorbis.h"

#include <stdio.h>

namespace Kyra {

// The callback is installed only after a successful open. A null driver gives 255; otherwise the
// result is the driver's own code.
int openWithTimer(MidiDriver *driver, void *owner, Common::TimerManager::TimerProc proc) {
	if (!driver)
		return 255;
	const int ret = driver->open();
	if (ret == MERR_NONE)
		driver->setTimerCallback(owner, proc);
	return ret;
}

namespace {

// Compressed speech, tried in this order before the plain VOC file.
struct CompressedSpeech {
	const char *extension;
	Audio::AudioStream *(*makeStream)(Common::SeekableReadStream *stream, uint32 size);
};

const CompressedSpeech kCompressedSpeech[] = {
	{ ".VOG", &Audio::makeVorbisStream },
	{ ".VO3", &Audio::makeMP3Stream }
};

// The wander score: a theme file (-1 leaves the theme) and a track for
// each music command.
struct WanderScore {
	// Zero-based, while snd_playTheme is called with this number plus one. Signed so that -1 fits.
	int8 file;
	uint8 track;
};

// Indexed by command, 0 to 55. Command 8 is { 1, 92 }: theme file 2, track 92.
const WanderScore kWanderScores[] = {
	{ -1, 0 }, { -1, 1 }, { 0, 3 }, { 0, 2 }, { 0, 4 }, { 1, 2 }, { 1, 3 }, { 1, 4 },
	{ 1, 92 }, { 1, 6 }, { 1, 7 }, { 2, 2 }, { 2, 3 }, { 2, 4 }, { 2, 5 }, { 2, 6 },
	{ 2, 7 }, { 3, 3 }, { 3, 4 }, { 1, 8 }, { 1, 9 }, { 4, 2 }, { 4, 3 }, { 4, 4 },
	{ 4, 5 }, { 4, 6 }, { 4, 7 }, { 4, 8 }, { 1, 11 }, { 1, 12 }, { 1, 14 }, { 1, 13 },
	{ 4, 9 }, { 5, 12 }, { 6, 2 }, { 6, 6 }, { 6, 7 }, { 6, 8 }, { 6, 9 }, { 6, 3 },
	{ 6, 4 }, { 6, 5 }, { 7, 2 }, { 7, 3 }, { 7, 4 }, { 7, 5 }, { 7, 6 }, { 7, 7 },
	{ 7, 8 }, { 7, 9 }, { 8, 2 }, { 8, 3 }, { 8, 4 }, { 8, 5 }, { 6, 11 }, { 5, 11 }
};

// On FM-Towns, commands 35 to 38 become sound effects 15 to 18 by subtracting 20, and effect 49 is
// played as music command 56.
enum {
	kWanderFadeOut = 1,
	kTownsEffectAsMusic = 49,
	kTownsEffectMusicCommand = 56,
	kTownsFirstEffectCommand = 35,
	kTownsLastEffectCommand = 38,
	kTownsEffectCommandOffset = 20
};

} // End of anonymous namespace

Sound::Sound(KyraEngine *engine, Audio::Mixer *mixer)
	: _musicEnabled(1), _sfxEnabled(true), _engine(engine), _mixer(mixer), _soundFileList(0), _soundFileListSize(0),
	  _currentVocFile(0), _vocHandle() {
}

Sound::~Sound() {
	// A compressed voice reads from the handle on the audio thread: it may
	// not outlive this object.
	if (_compressHandle.isOpen())
		voiceStop();
	_compressHandle.close();
}

// Keeps the pointer without copying the list, so the list must outlive its use here.
void Sound::setSoundFileList(const char *const *list, int size) {
	_soundFileList = list;
	_soundFileListSize = size;
}

const char *Sound::soundFilename(uint file) const {
	// The size is tested for being positive before the cast, since a negative one would turn into
	// a huge unsigned limit. An index outside the list gives an empty string.
	return _soundFileListSize > 0 && file < (uint)_soundFileListSize ? _soundFileList[file] : "";
}

void Sound::voicePlay(const char *file) {
	Audio::AudioStream *stream = 0;
	bool found = false;
	for (const CompressedSpeech &speech : kCompressedSpeech) {
		const Common::String name = Common::String(file) + speech.extension;
		// A playing compressed voice reads from the handle: it stops before
		// the handle closes. A voice from a VOC file plays on until a new
		// one is found.
		if (_compressHandle.isOpen())
			voiceStop();
		_compressHandle.close();
		uint32 size = 0;
		// The stream gets the address of the member handle, not of a local one, because it goes on
		// reading after this method returns.
		if (_engine->resource()->getFileHandle(name.c_str(), &size, _compressHandle) && _compressHandle.isOpen()) {
			stream = speech.makeStream(&_compressHandle, size);
			found = true;
			break;
		}
	}
	if (!found) {
		const Common::String name = Common::String(file) + ".VOC";
		uint32 size = 0;
		// If the VOC file is missing too, the method returns with _currentVocFile unchanged and a
		// running VOC voice undisturbed. A compressed voice has already been stopped by the loop.
		byte *data = _engine->resource()->fileData(name.c_str(), &size);
		if (!data)
			return;
		Common::MemoryReadStream in(data, size);
		stream = Audio::makeVOCStream(in);
		delete[] data;
	}
	_currentVocFile = stream;
	if (!stream)
		return;
	// Without sound output nobody would free the stream.
	if (!_mixer) {
		delete stream;
		_currentVocFile = 0;
		return;
	}
	// One handle serves all speech, so the previous voice ends before the handle is reused. From
	// the next call on, the mixer owns the stream and frees it.
	_mixer->stopHandle(_vocHandle);
	_mixer->playInputStream(Audio::Speech, &_vocHandle, stream, -1, 255, 0, true, false, false);
}

bool Sound::voiceIsPlaying() {
	return _mixer && _mixer->isSoundHandleActive(_vocHandle);
}

// voiceIsPlaying is false without a mixer, so the pointer is not used when null.
void Sound::voiceStop() {
	if (voiceIsPlaying())
		_mixer->stopHandle(_vocHandle);
}

// The engine's sound operations.

void KyraEngine::snd_playTheme(int file, int track) {
	debugChannel(9, kDebugMain | kDebugSound, "KyraEngine::snd_playTheme(%d)", file);
	// Remembered so that snd_playWanderScoreViaMap can tell whether a score's theme is already
	// loaded.
	_curSfxFile = _curMusicTheme = file;
	_sound->loadSoundFile(file);
	_sound->playTrack((uint8)track);
}

void KyraEngine::snd_playSoundEffect(int track) {
	debugChannel(9, kDebugMain | kDebugSound, "KyraEngine::snd_playSoundEffect(%d)", track);
	// The restart flag makes the track play even if command 56 was also the last one. That command
	// lies outside the effect range, so the two methods do not call each other endlessly.
	if (_flags.platform == Common::kPlatformFMTowns && track == kTownsEffectAsMusic) {
		snd_playWanderScoreViaMap(kTownsEffectMusicCommand, 1);
		return;
	}
	_sound->playSoundEffect((uint8)track);
}

// Lets a caller test a command first, as snd_playWanderScoreViaMap raises an error for one outside
// the table. FM-Towns does not use the table and accepts any number.
bool KyraEngine::snd_isWanderCommand(int command) const {
	return _flags.platform == Common::kPlatformFMTowns || (command >= 0 && command < ARRAYSIZE(kWanderScores));
}

void KyraEngine::snd_playWanderScoreViaMap(int command, int restart) {
	debugChannel(9, kDebugMain | kDebugSound, "KyraEngine::snd_playWanderScoreViaMap(%d, %d)", command, restart);
	// Forgetting the last command lets the same one start again; without restart, repeating it
	// leaves the music running.
	if (restart)
		_lastScoreCommand = -1;
	if (_flags.platform == Common::kPlatformFMTowns) {
		if (command == kWanderFadeOut)
			_sound->beginFadeOut();
		else if (command >= kTownsFirstEffectCommand && command <= kTownsLastEffectCommand)
			snd_playSoundEffect(command - kTownsEffectCommandOffset);
		else if (command <= 0)
			_sound->haltTrack();
		else if (command != _lastScoreCommand)
			_sound->playTrack((uint8)command);
		// Effects and fades are remembered as well, so command 10, then 36, then 10 starts track
		// 10 a second time.
		_lastScoreCommand = (int16)command;
		return;
	}
	// With 56 scores, command 55 gives 111 < 112 and passes, while 56 gives 113 and fails.
	if (command < 0 || command * 2 + 1 >= ARRAYSIZE(kWanderScores) * 2)
		error("Assertion failed command*2+1 < ARRAYSIZE(soundTable) (%s, %d)", __FILE__, __LINE__);
	const WanderScore &score = kWanderScores[command];
	// Loading a theme also starts its track 0, which the halt below ends before the wanted track
	// begins.
	if (score.file != -1 && _curSfxFile != score.file + 1)
		snd_playTheme(score.file + 1, 0);
	if (command == kWanderFadeOut) {
		_sound->beginFadeOut();
	} else if (command != _lastScoreCommand) {
		_sound->haltTrack();
		_sound->playTrack(score.track);
	}
	_lastScoreCommand = (int16)command;
}

void KyraEngine::snd_playVoiceFile(int id) {
	debugChannel(9, kDebugMain | kDebugSound, "KyraEngine::snd_playVoiceFile(%d)", id);
	// The limit keeps the number to four digits, which fit name with the terminator. Shorter ones
	// are padded to three: 7 becomes "007", 1234 stays "1234".
	if (id < 0 || id >= 9999)
		error("Assertion failed id >= 0 && id < 9999 (%s, %d)", __FILE__, __LINE__);
	char name[8];
	snprintf(name, sizeof(name), "%03d", id);
	_sound->voicePlay(name);
}

void KyraEngine::snd_voiceWaitForFinish(bool ingame) {
	debugChannel(9, kDebugMain | kDebugSound, "KyraEngine::snd_voiceWaitForFinish(%d)", ingame);
	// Polls in steps of 10 ms. A skip or quit request ends the wait but does not stop the voice.
	while (_sound->voiceIsPlaying() && !_skipRequested && !_quitRequested) {
		if (ingame)
			delay(10, true);
		else
			_system->delayMillis(10);
	}
}

void KyraEngine::snd_stopVoice() {
	debugChannel(9, kDebugMain | kDebugSound, "KyraEngine::snd_stopVoice()");
	if (_sound)
		_sound->voiceStop();
}

bool KyraEngine::snd_voiceIsPlaying() {
	debugChannel(9, kDebugMain | kDebugSound, "KyraEngine::snd_voiceIsPlaying()");
	return _sound->voiceIsPlaying();
}

// Setting 0 means text alone, 1 voice alone and 2 both. Without speech in the game, textEnabled is
// true whatever the setting.
bool KyraEngine::speechEnabled() const {
	debugChannel(9, kDebugMain, "KyraEngine::speechEnabled()");
	return _flags.speech && (_voiceSetting == 1 || _voiceSetting == 2);
}

bool KyraEngine::textEnabled() const {
	debugChannel(9, kDebugMain, "KyraEngine::textEnabled()");
	return !_flags.speech || _voiceSetting == 0 || _voiceSetting == 2;
}

// Both halves are owned by this object.
MixedSoundDriver::~MixedSoundDriver() {
	delete _music;
	delete _sfx;
}

// The switches are plain fields that can change without a call, so they are copied to the halves
// before each forwarded operation that may depend on them.
void MixedSoundDriver::passSwitches() {
	Sound *const halves[] = { _music, _sfx };
	for (Sound *half : halves) {
		half->_musicEnabled = _musicEnabled;
		half->_sfxEnabled = _sfxEnabled;
	}
}

bool MixedSoundDriver::init() {
	// Both results are stored first, so a successful music half does not keep the effects half
	// from being initialised. One working half is enough for success.
	const bool music = _music->init();
	const bool sfx = _sfx->init();
	return music || sfx;
}

void MixedSoundDriver::process() {
	passSwitches();
	_music->process();
	_sfx->process();
}

void MixedSoundDriver::setVolume(int volume) {
	_music->setVolume(volume);
	_sfx->setVolume(volume);
}

int MixedSoundDriver::getVolume() {
	// setVolume gives both halves the same value, so the music half answers for the pair.
	return _music->getVolume();
}

void MixedSoundDriver::setSoundFileList(const char *const *list, int size) {
	_music->setSoundFileList(list, size);
	_sfx->setSoundFileList(list, size);
}

void MixedSoundDriver::loadSoundFile(uint file) {
	// Both halves load the file, since tracks and effects are later requested from different
	// halves.
	passSwitches();
	_music->loadSoundFile(file);
	_sfx->loadSoundFile(file);
}

void MixedSoundDriver::playTrack(uint8 track) {
	passSwitches();
	_music->playTrack(track);
}

void MixedSoundDriver::haltTrack() {
	passSwitches();
	_music->haltTrack();
}

void MixedSoundDriver::playSoundEffect(uint8 track) {
	passSwitches();
	_sfx->playSoundEffect(track);
}

void MixedSoundDriver::beginFadeOut() {
	passSwitches();
	_music->beginFadeOut();
}

} // End of namespace Kyra
