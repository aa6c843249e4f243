/*
 * Turns requests for effects, speech and songs into mixer calls. makeSoundInstance picks the
 * variant: an Amiga data file gets AmigaSound, otherwise the compression byte chooses among the
 * PCSound classes. PCSound finds a sample's entry in the data file and hands it to the virtual
 * playSoundData, which knows one format; its songs go to a MidiMusic player instead. AmigaSound
 * takes a song number through three tables and ends at a raw effect or a module. Both remember the
 * last song in _lastOverride, which is also the state that gets saved.
 */
#include "engines/queen/sound.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/util.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/music.h"
#include "engines/queen/queen.h"
#include "engines/queen/resource.h"
#include "sound/audiostream.h"
#include "sound/mididrv.h"
#include "sound/mods/rjp1.h"
#include "sound/mp3.h"
#include "sound/vorbis.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Queen {

namespace {

// The driver type that stands for a native MT-32 device.
const int kNativeMT32DriverType = 12;

// A boolean setting; an absent one counts as false.
bool settingOn(const char *key) {
	const Common::String &value = Common::ConfigManager::instance().get(key);
	// The emptiness test comes first so that getBool is not asked to parse an unset key.
	return !value.empty() && Common::ConfigManager::instance().getBool(key);
}

} // namespace

Sound::Sound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic)
	: _mixer(mixer), _resource(resource), _input(input), _logic(logic), _sfxToggle(true), _speechToggle(true),
	  _musicToggle(true), _speechSfxExists(false), _lastOverride(0), _musicVolume(0) {
}

void Sound::playRoomSfx() {
	if (!_logic || !_logic->hasRoomSounds())
		return;
	const uint16 room = _logic->currentRoom();
	if (room <= _logic->numRooms())
		playSfx(_logic->roomSound(room));
}

Sound *Sound::makeSoundInstance(Audio::Mixer *mixer, QueenEngine *vm, uint8 compression) {
	return makeSoundInstance(mixer, vm->resource(), vm->input(), vm->logic(), compression);
}

// The platform is tested before the compression byte, so an Amiga file gets AmigaSound whatever
// that byte says. Compression 3 and unknown values end in SilentSound, which drops samples but is
// still a PCSound and so goes on playing MIDI music.
Sound *Sound::makeSoundInstance(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic,
                                uint8 compression) {
	if (resource && resource->getPlatform() == Common::kPlatformAmiga)
		return new AmigaSound(mixer, resource, input, logic);

	switch (compression) {
	case 0:
		return new SBSound(mixer, resource, input, logic);
	case 1:
		return new MP3Sound(mixer, resource, input, logic);
	case 2:
		return new OGGSound(mixer, resource, input, logic);
	case 3:
		warning("Using FLAC compressed datafile, but FLAC support not compiled in");
		return new SilentSound(mixer, resource, input, logic);
	default:
		warning("Unknown compression type");
		return new SilentSound(mixer, resource, input, logic);
	}
}

// Only the music level comes from the caller. The effect and speech levels are read from the
// settings again, so a call also applies changes made there.
void Sound::setVolume(int vol) {
	_musicVolume = vol;
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_mixer->setVolumeForSoundType(Audio::Music, _musicVolume);
	_mixer->setVolumeForSoundType(Audio::SFX, conf.getInt("sfx_volume"));
	_mixer->setVolumeForSoundType(Audio::Speech, conf.getInt("speech_volume"));
}

void Sound::saveState(byte *&ptr) {
	WRITE_BE_UINT16(ptr, (uint16)_lastOverride);
	ptr += 2;
}

// Restores the number only; no song is started here. The cursor must move by the same 2 bytes as
// in saveState, or whatever is read next is misaligned.
void Sound::loadState(uint32 ver, byte *&ptr) {
	_lastOverride = (int16)READ_BE_UINT16(ptr);
	ptr += 2;
}

// ---------------------------------------------------------------------------

PCSound::PCSound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic)
	: Sound(mixer, resource, input, logic), _music(0), _driver(0) {
	const int midiDriver = MidiDriver::detectMusicDriver(MDT_MIDI | MDT_PREFER_MIDI | MDT_ADLIB);
	const bool nativeMT32 = midiDriver == kNativeMT32DriverType || settingOn("native_mt32");
	MidiDriver *driver = MidiDriver::createMidi(midiDriver);
	// 0x03FE has bits 1 to 9 set and bit 0 clear. createMidi may give null, hence the test.
	if (driver && nativeMT32)
		driver->property(MidiDriver::PROP_CHANNEL_MASK, 0x03FE);
	initMusic(driver, nativeMT32);
}

PCSound::PCSound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic, MidiDriver *driver,
                 bool nativeMT32)
	: Sound(mixer, resource, input, logic), _music(0), _driver(0) {
	initMusic(driver, nativeMT32);
}

void PCSound::initMusic(MidiDriver *driver, bool nativeMT32) {
	_driver = driver;
	_music = new MidiMusic(driver, _resource);
	_music->setNativeMT32(nativeMT32);
}

// The player was built on the driver, so it has to go first.
PCSound::~PCSound() {
	delete _music;
	delete _driver;
}

// Effects count from 1: sfx 1 is kSfxName[0], and 0 means no effect.
void PCSound::playSfx(uint16 sfx) {
	if (!sfxOn() || sfx == 0)
		return;
	if (sfx > kSfxNameCount) {
		warning("PCSound::playSfx: no effect %d", sfx);
		return;
	}
	playSound(kSfxName[sfx - 1], false);
}

void PCSound::playSpeech(const char *base) {
	if (speechOn())
		playSound(base, true);
}

void PCSound::playSong(int16 songNum) {
	if (songNum <= 0) {
		_music->stopMusic();
		return;
	}

	const bool demo = _resource && _resource->isDemo();
	// The demo stops its music with song 17.
	if (demo && songNum == 17) {
		_music->stopMusic();
		return;
	}

	const SongData *songs = demo ? kSongDemo : kSongFull;
	const int songCount = demo ? kSongDemoCount : kSongFullCount;
	const TuneData *tunes = demo ? kTuneDemo : kTuneFull;
	const int tuneCount = demo ? kTuneDemoCount : kTuneFullCount;
	if (songNum > songCount) {
		warning("PCSound::playSong: no song %d", songNum);
		return;
	}
	const SongData &song = songs[songNum - 1];
	// Both numbers count from 1 in the data: song 5 is songs[4], and a tuneList of 3 there means
	// tunes[2]. A tuneList of 0 becomes -1 and is caught by the range test.
	const int16 tuneList = (int16)(song.tuneList - 1);
	if (tuneList < 0 || tuneList >= tuneCount) {
		warning("PCSound::playSong: song %d names no tune list", songNum);
		return;
	}

	// Some songs are really effects. They are handled before the musicOn test, so the effect
	// switch governs them and not the music switch, and _lastOverride stays as it was.
	if (tunes[tuneList].sfx != 0) {
		playSfx(tunes[tuneList].sfx);
		return;
	}

	if (!musicOn())
		return;

	// Override 1 replaces the music and is remembered as the last song; 2 only toggles the volume
	// of what is playing. Other values do nothing.
	switch (song.override) {
	case 1:
		_lastOverride = songNum;
		_music->queueTuneList(tuneList);
		_music->playMusic();
		break;
	case 2:
		_music->toggleVolume();
		break;
	default:
		break;
	}
}

void PCSound::stopSong() {
	_music->stopMusic();
}

void PCSound::setVolume(int vol) {
	// The base call has to come first: it sets the mixer's music level to vol, which the next line
	// raises to the maximum. In the other order the volume would be applied twice, by the mixer
	// and by the player.
	Sound::setVolume(vol);
	// The music player scales its channels itself.
	_mixer->setVolumeForSoundType(Audio::Music, Audio::Mixer::kMaxMixerVolume);
	_music->setVolume(vol);
}

// Speech and effects have separate handles, so speech waits only for speech and an effect only for
// an effect.
void PCSound::waitFinished(bool isSpeech) {
	if (!_input)
		return;
	Audio::SoundHandle &handle = isSpeech ? _speechHandle : _sfxHandle;
	while (_mixer->isSoundHandleActive(handle))
		_input->delay(10);
}

void PCSound::playSound(const char *base, bool isSpeech) {
	char name[13];
	// strncpy adds no terminator to a base of 8 or more characters, so one is set by hand. 8
	// characters, ".SB" and the terminator make 12 bytes, which fit in name.
	strncpy(name, base, 8);
	name[8] = 0;
	for (int i = 0; i < 8 && name[i]; ++i) {
		if (name[i] == ' ')
			name[i] = '0';
	}
	strcat(name, ".SB");

	// The wait comes before the entry is opened. openSoundEntry returns the shared data file
	// positioned at the sample, and another read during the wait would move that position.
	waitFinished(isSpeech);

	uint32 size = 0;
	Common::File *f = _resource ? _resource->openSoundEntry(name, &size) : 0;
	if (f) {
		playSoundData(f, size, isSpeech ? &_speechHandle : &_sfxHandle);
		// The flag means "a speech entry was found", so an effect clears it even when its own
		// entry exists. It does not tell whether playSoundData could use the data.
		_speechSfxExists = isSpeech;
	} else {
		_speechSfxExists = false;
	}
}

void SBSound::playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) {
	if (size < 4) {
		warning("SBSound::playSoundData: entry of %u bytes holds no header", size);
		return;
	}
	// These two steps consume 4 bytes of the header, which is why only headerSize - 4 are skipped
	// later. For version 104 that is 106 more bytes, and an entry of 5110 bytes leaves 5000
	// samples.
	f->seek(2, SEEK_CUR);
	const uint16 version = f->readUint16LE();
	uint32 headerSize;
	switch (version) {
	case 104:
		headerSize = SB_HEADER_SIZE_V104;
		break;
	case 110:
		headerSize = SB_HEADER_SIZE_V110;
		break;
	default:
		warning("Unhandled SB file version %d, defaulting to 104\n", version);
		headerSize = SB_HEADER_SIZE_V104;
		break;
	}
	// size is unsigned, so without this test the subtraction below would wrap to a huge length.
	if (size <= headerSize) {
		warning("SBSound::playSoundData: entry of %u bytes holds no samples", size);
		return;
	}
	f->seek(headerSize - 4, SEEK_CUR);
	size -= headerSize;
	byte *sound = (byte *)malloc(size);
	if (!sound)
		return;
	const uint32 got = f->read(sound, size);
	if (got != size) {
		warning("SBSound::playSoundData: read %u of %u bytes", got, size);
		// A short read still plays what arrived. The buffer is freed here only when nothing did;
		// otherwise AutoFree passes it to the mixer, which is why it comes from malloc.
		if (!got) {
			free(sound);
			return;
		}
	}
	_mixer->playRaw(Audio::SFX, soundHandle, sound, got, 11025, Audio::Unsigned | Audio::AutoFree);
}

namespace {

typedef Audio::AudioStream *(*StreamDecoder)(Common::SeekableReadStream *stream, uint32 size);

// Decodes size bytes from the file's position and plays them as an effect.
void playDecoded(Audio::Mixer *mixer, StreamDecoder decode, Common::File *f, uint32 size,
                 Audio::SoundHandle *soundHandle) {
	// A size of 0 would make the decoder read to the end of the data file.
	if (!size)
		return;
	Audio::AudioStream *stream = decode(f, size);
	if (stream)
		mixer->playInputStream(Audio::SFX, soundHandle, stream);
}

} // namespace

void MP3Sound::playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) {
	playDecoded(_mixer, &Audio::makeMP3Stream, f, size, soundHandle);
}

void OGGSound::playSoundData(Common::File *f, uint32 size, Audio::SoundHandle *soundHandle) {
	playDecoded(_mixer, &Audio::makeVorbisStream, f, size, soundHandle);
}

// ---------------------------------------------------------------------------

namespace {

// Apart from 83, which maps to itself, no target is also a source, so one lookup is enough.
struct SongMap {
	int16 from;
	int16 to;
};

// Songs that the Amiga version plays with another module or effect.
const SongMap kAmigaSongMap[] = {
	{ 1, 39 }, { 2, 39 }, { 7, 11 }, { 9, 11 }, { 10, 11 }, { 20, 34 }, { 33, 34 }, { 24, 117 },
	{ 158, 117 }, { 29, 36 }, { 35, 36 }, { 30, 43 }, { 37, 90 }, { 52, 90 }, { 196, 90 }, { 38, 3 },
	{ 89, 3 }, { 53, 44 }, { 204, 44 }, { 62, 69 }, { 65, 69 }, { 71, 133 }, { 72, 133 }, { 73, 133 },
	{ 75, 133 }, { 76, 27 }, { 83, 83 }, { 98, 83 }, { 122, 83 }, { 180, 83 }, { 101, 188 }, { 102, 188 },
	{ 143, 188 }, { 110, 94 }, { 111, 95 }, { 118, 137 }, { 119, 137 }, { 121, 137 }, { 171, 137 },
	{ 130, 59 }, { 131, 59 }, { 136, 86 }, { 142, 86 }, { 179, 86 }, { 138, 28 }, { 149, 28 },
	{ 170, 28 }, { 145, 140 }, { 174, 57 }, { 175, 57 }, { 194, 32 }, { 195, 32 }, { 203, 67 }
};

struct SongSfx {
	int16 song;
	const char *sfx;  // null: an effect that plays nothing
};

const SongSfx kAmigaSongSfx[] = {
	{ 5, 0 }, { 14, 0 }, { 15, 0 },
	{ 25, "116BSSSS" }, { 26, "105ASSSS" }, { 27, "135SSSSS" }, { 28, "1005SSSS" }, { 56, "27SSSSSS" },
	{ 57, "96SSSSSS" }, { 58, "97SSSSSS" }, { 59, "105SSSSS" }, { 63, "132SSSSS" }, { 68, "138SSSSS" },
	{ 69, "137ASSSS" }, { 70, "61SSSSSS" }, { 83, "18SSSSSS" }, { 85, "138BSSSS" }, { 86, "1001SSSS" },
	{ 94, "3SSSSSSS" }, { 95, "4SSSSSSS" }, { 117, "70SSSSSS" }, { 124, "103SSSSS" }, { 127, "128SSSSS" },
	{ 128, "129SSSSS" }, { 133, "71SSSSSS" }, { 137, "88SSSSSS" }, { 140, "55BSSSSS" }, { 141, "55SSSSSS" },
	{ 151, "115SSSSS" }, { 152, "56SSSSSS" }, { 153, "85SSSSSS" }, { 165, "1007SSSS" }, { 166, "1008SSSS" },
	{ 182, "1023SSSS" }, { 188, "1002SSSS" }
};

// One module file holds several songs, told apart by subsong: HOTEL serves songs 19, 34, 36 and
// 39.
struct SongModule {
	int16 song;
	const char *module;
	int subsong;
	int fanfare;  // frames before the previous song returns, 0 for none
};

const SongModule kAmigaModules[] = {
	{ 3, "JUNG", 2, 0 }, { 6, "BOB", 1, 0 }, { 11, "TEMPLE", 3, 0 }, { 12, "TEMPLE", 2, 0 },
	{ 13, "FLODA", 3, 0 }, { 16, "FLODA", 1, 0 }, { 17, "FLODA", 2, 0 }, { 19, "HOTEL", 3, 0 },
	{ 21, "FORT", 1, 0 }, { 31, "TEMPLE", 4, 80 }, { 32, "ROCKET", 1, 0 }, { 34, "HOTEL", 2, 0 },
	{ 36, "HOTEL", 4, 60 }, { 39, "HOTEL", 1, 0 }, { 40, "JUNG", 1, 80 }, { 41, "FLODA", 4, 60 },
	{ 43, "FLODA", 5, 0 }, { 44, "AZURA", 1, 0 }, { 46, "FRANK", 1, 0 }, { 54, "TEMPLE", 1, 0 },
	{ 67, "TITLE", 1, 0 }, { 88, "TITLE", 1, 0 }, { 90, "AWESTRUK", 1, 0 }, { 91, "'JUNGLE'", 1, 0 },
	{ 92, "ROBOT", 1, 0 }
};

} // namespace

AmigaSound::AmigaSound(Audio::Mixer *mixer, Resource *resource, Input *input, Logic *logic)
	: Sound(mixer, resource, input, logic), _fanfareRestore(0), _fanfareCount(0) {
}

uint16 AmigaSound::currentRoom() const {
	return _logic ? _logic->currentRoom() : 0;
}

void AmigaSound::playSfx(uint16 sfx) {
	// The only effect of the Amiga version that is not a song.
	if (currentRoom() == 111)
		playSound("88SSSSSS");
}

void AmigaSound::playSong(int16 song) {
	debug(2, "Sound::playSong %d override %d", song, _lastOverride);

	// A negative number stops the music. 0 is in none of the tables and changes nothing, unlike in
	// PCSound, where it stops the song.
	if (song < 0) {
		stopSong();
		return;
	}

	if (song >= 1 && song <= 204) {
		for (int i = 0; i < ARRAYSIZE(kAmigaSongMap); ++i) {
			if (kAmigaSongMap[i].from == song) {
				song = kAmigaSongMap[i].to;
				break;
			}
		}
	}

	// The rocket and Azura modules keep playing over these effects.
	if (_lastOverride != 32 && _lastOverride != 44) {
		// No number is in both this table and kAmigaModules. When the test above skips the lookup,
		// an effect song therefore finds no module either and nothing is played.
		for (int i = 0; i < ARRAYSIZE(kAmigaSongSfx); ++i) {
			if (kAmigaSongSfx[i].song == song) {
				if (kAmigaSongSfx[i].sfx)
					playSound(kAmigaSongSfx[i].sfx);
				return;
			}
		}
	}

	// The number compared is the mapped one: song 7 becomes 11, so it does not restart a playing
	// 11. The handle is tested too because stopSong and loadState leave _lastOverride naming a
	// song that is not playing.
	if (_lastOverride == song && _mixer->isSoundHandleActive(_modHandle))
		return;

	for (int i = 0; i < ARRAYSIZE(kAmigaModules); ++i) {
		const SongModule &m = kAmigaModules[i];
		if (m.song != song)
			continue;
		playModule(m.module, m.subsong);
		// The order matters: playModule clears _fanfareCount, so the count is set after it, and
		// the previous song is read before _lastOverride is replaced. With song 11 playing, song
		// 31 stores 11 and 80, and the 80th updateMusic call starts 11 again.
		if (m.fanfare) {
			_fanfareRestore = _lastOverride;
			_fanfareCount = m.fanfare;
		}
		_lastOverride = song;
		return;
	}
}

void AmigaSound::stopSong() {
	_mixer->stopHandle(_modHandle);
	_fanfareCount = _fanfareRestore = 0;
}

// Counts calls, not time, so it has to be called once per frame. A restore value of 0 matches no
// table entry and starts nothing.
void AmigaSound::updateMusic() {
	if (_fanfareCount > 0) {
		--_fanfareCount;
		if (_fanfareCount == 0)
			playSong(_fanfareRestore);
	}
}

void AmigaSound::playSound(const char *base) {
	debug(7, "AmigaSound::playSound(%s)", base);
	char name[20];
	snprintf(name, sizeof(name), "%s.AMR", base);
	uint32 soundSize = 0;
	Common::File *f = _resource ? _resource->openSoundEntry(name, &soundSize) : 0;
	if (!f || !soundSize)
		return;
	byte *soundData = (byte *)malloc(soundSize);
	if (!soundData)
		return;
	const uint32 got = f->read(soundData, soundSize);
	if (!got) {
		free(soundData);
		return;
	}
	// Without the Unsigned flag that SBSound passes, the bytes are taken as signed samples. The
	// mixer frees the buffer.
	_mixer->playRaw(Audio::SFX, &_sfxHandle, soundData, got, 11025, Audio::AutoFree);
}

void AmigaSound::playModule(const char *base, int song) {
	debug(7, "AmigaSound::playModule(%s, %d)", base, song);
	char name[20];

	snprintf(name, sizeof(name), "%s.SNG", base);
	uint32 sngDataSize = 0;
	// loadFile ends the program on a missing entry, so fileExists is asked first. A damaged entry
	// still gives null, which is handled below like a missing one.
	byte *sngData = _resource && _resource->fileExists(name) ? _resource->loadFile(name, 0, &sngDataSize) : 0;

	snprintf(name, sizeof(name), "%s.INS", base);
	uint32 insDataSize = 0;
	byte *insData = _resource && _resource->fileExists(name) ? _resource->loadFile(name, 0, &insDataSize) : 0;

	// The old module is stopped even if the new one cannot be loaded, so a missing module leaves
	// silence.
	_mixer->stopHandle(_modHandle);
	if (sngData && insData) {
		Common::MemoryReadStream sngStr(sngData, sngDataSize);
		Common::MemoryReadStream insStr(insData, insDataSize);
		Audio::AudioStream *s = Audio::makeRjp1Stream(&sngStr, &insStr, song, _mixer->getOutputRate(), true);
		if (s)
			_mixer->playInputStream(Audio::Music, &_modHandle, s);
	} else {
		warning("AmigaSound::playModule: module %s is missing", base);
	}
	delete[] sngData;
	delete[] insData;
	_fanfareCount = 0;
}

} // End of namespace Queen
