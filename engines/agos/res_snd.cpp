/*
 * Turns the game's requests for music, sound effects and speech into data for the MIDI player, the
 * CD, the mixer or the sound manager. Game type, platform and feature flags choose the source: an
 * entry in the open game file, a numbered file, a packed entry or a zone already in memory.
 * Buffers read here belong to the method that reads them and are freed once the player has been
 * called. Speech goes further, as playSpeech and skipSpeech also drive the talk animations,
 * sharing bit flags 14 and 28 and waiting for syncs from the animation scripts.
 */
#include "engines/agos/agos.h"

#include "common/codes.h"
#include "common/debug.h"
#include "common/endian.h"
#include "common/file.h"
#include "common/stream.h"
#include "common/util.h"
#include "engines/agos/sound.h"
#include "sound/audiocd.h"
#include "sound/mixer.h"
#include "sound/mods/protracker.h"

#include <stdio.h>
#include <string.h>

namespace AGOS {

namespace {

// The letters GMF and the value 1 that begin a GMF song.
const byte kGmfTag[4] = { 'G', 'M', 'F', 1 };
const byte kFormTag[4] = { 'F', 'O', 'R', 'M' };
// Simon 1's CD releases have no music 35.
const uint kSimon1SilentMusic = 35;

// dimp's sounds 1 to 32, each "%s.wav".
const char *const kDimpSoundNames[32] = {
	"Beep", "Birth", "Boiling", "Burp", "Cough", "Die1", "Die2", "Fart", "Inject", "Killchik", "Puke", "Lights",
	"Shock", "Snore", "Snotty", "Whip", "Whistle", "Work1", "Work2", "Yawn", "And0w", "And0x", "And0y", "And0z",
	"And10", "And11", "And12", "And13", "And14", "And15", "And16", "And17"
};

enum { kSoundLoopType = 3, kAmbientType = 2 };
const uint kPuzzlePackStopVoice = 99;
// The packed releases number a zone's sounds from 22 times the zone on.
const uint kZoneSoundStride = 22;

// What the talk animations of speech start and wait for, per game.
struct TalkSprites {
	// Fields follow the order of the initialisers below. For Simon 1, speech 9999 sets variable
	// 100 to 15, starts sprite 130 of zone 1 and waits for sync 130.
	uint16 endSpeech;       // the speech number that ends a talk
	uint16 endVar, endVarValue;
	uint16 endSprite, endZone, endSync;
	uint16 subtitleSprite, subtitleSync;   // the text box of subtitles after sync 200
	uint16 talkSpriteBase;  // sprite of speaker n: base + n
};
const TalkSprites kSimon1Talk = { 9999, 100, 15, 130, 1, 130, 204, 204, 201 };
const TalkSprites kLaterTalk = { 65535, 100, 5, 30, 1, 130, 5, 205, 2 };

// What skipping a line starts, per game.
struct SkipSpeech {
	int gameType;
	uint16 var, value, sprite, zone, sync;
	// True stops sprite 1 within zone 2; false stops it by sprite number alone.
	bool zonedStop;
};
// The Simon 2 row repeats the end values of kLaterTalk, and the fallback row those of kSimon1Talk,
// so a change to one usually needs the other.
const SkipSpeech kSkipSpeech[] = {
	{ kGameTypeFeeble, 103, 5, 13, 2, 213, true },
	{ kGameTypeSimon2, 100, 5, 30, 1, 130, true },
};
// Used when no row above matches; its game type is never compared.
const SkipSpeech kOtherSkipSpeech = { 0, 100, 15, 130, 1, 130, false };

// Flag 14 records that the closing animation has been started; flag 28 suppresses that animation.
const uint kTalkFlag = 14, kNoTalkAnimationFlag = 28;

} // End of anonymous namespace

// Reads whole files into memory and hands them to the player that wants
// them; each reads its own piece of the game file.
bool AGOSEngine::seekBundleEntry(uint entry, byte *head) {
	// The check must precede the table lookup, because the entry number comes from the caller's
	// arithmetic.
	if (!_gameFile || entry >= _gameOffsetCount) {
		warning("loadMusic: music entry %d is not in the game file", entry);
		return false;
	}
	_gameFile->seek(_gameOffsets[entry]);
	// Zeroing first means a short read leaves a tag that matches no known format.
	memset(head, 0, 4);
	_gameFile->read(head, 4);
	// Going back lets the loader read the song from its very first byte, tag included.
	_gameFile->seek(_gameOffsets[entry]);
	return true;
}

// Simon 2 loads its song without starting it and just records it as the last music. The other MIDI
// paths start track 0 themselves.
void AGOSEngine::loadMusic(uint music) {
	const int type = getGameType();
	const int platform = getPlatform();
	byte head[4];
	if (type == kGameTypeSimon2) {
		_midi.stop();
		if (!seekBundleEntry(_musicIndexBase + music - 1, head))
			return;
		if (memcmp(head, kFormTag, 4) == 0)
			_midi.loadXMIDI(*_gameFile);
		else
			_midi.loadMultipleSMF(*_gameFile);
		_lastMusic = (uint16)music;
		_nextMusic = -1;
		return;
	}
	if (type == kGameTypeSimon1) {
		_midi.stop();
		_midi.setLoop(true);
		AudioCD.stop();
		// The CD is tried first, with music 0 on track 1. If nothing plays, control goes on to the
		// file-based sources.
		AudioCD.play(music + 1, -1, 0, 0);
		if (AudioCD.isPlaying())
			return;
		if (getGameId() == kGameIdSimon1Acorn)
			return;
		if (platform == Common::kPlatformAmiga) {
			loadModule(music);
			return;
		}
		// A talkie release ends inside this block; other Simon 1 releases fall through to the MOD
		// file below.
		if (getFeatures() & kFeatureTalkie) {
			if (music == kSimon1SilentMusic || !seekBundleEntry(_musicIndexBase + music, head))
				return;
			if (memcmp(head, kGmfTag, 4) == 0)
				_midi.loadSMF(*_gameFile, (int)music);
			else
				_midi.loadMultipleSMF(*_gameFile);
			_midi.startTrack(0);
			return;
		}
	} else if (platform == Common::kPlatformAmiga) {
		loadModule(music);
		return;
	} else if (platform == Common::kPlatformAtariST) {
		return;
	} else {
		_midi.stop();
		_midi.setLoop(true);
	}
	char name[16];
	snprintf(name, sizeof(name), "MOD%d.MUS", music);
	Common::File f;
	if (!f.open(name))
		error("loadMusic: Can't load music from '%s'", name);
	bool loaded;
	if (type == kGameTypeSimon1 && !(getFeatures() & kFeatureDemo))
		loaded = _midi.loadSMF(f, (int)music);
	else
		loaded = _midi.loadS1D(f);
	if (loaded)
		_midi.startTrack(0);
}

// Stops the module now playing, then loads and loops the new one. A packed module is unpacked into
// memory first.
void AGOSEngine::loadModule(uint track) {
	if (_mixer)
		_mixer->stopHandle(_moduleHandle);
	const bool elvira1Demo = getGameType() == kGameTypeElvira1 && (getFeatures() & kFeatureDemo);
	char name[32];
	if (elvira1Demo)
		snprintf(name, sizeof(name), "elvira2");
	else if (getPlatform() == Common::kPlatformAcorn)
		snprintf(name, sizeof(name), "%dtune.DAT", track);
	else
		snprintf(name, sizeof(name), "%dtune", track);
	Common::File f;
	if (!f.open(name))
		error("loadModule: Can't load module from '%s'", name);
	Audio::AudioStream *module;
	const uint rate = _mixer ? _mixer->getOutputRate() : 44100;
	if ((getFeatures() & kFeatureCrunched) && !elvira1Demo) {
		const uint32 size = f.size();
		byte *packed = new byte[MAX<uint32>(size, 1)];
		if (f.read(packed, size) != size) {
			delete[] packed;
			error("loadModule: Read failed");
		}
		const uint32 unpacked = crunchedUnpackedSize(packed, size);
		// The claimed size comes from the file itself, so it is bounded before it decides an
		// allocation.
		if (size < 8 || unpacked == 0 || unpacked > crunchedSizeLimit(size)) {
			delete[] packed;
			warning("loadModule: %s is not a packed module of a plausible size", name);
			return;
		}
		byte *data = new byte[unpacked];
		const bool ok = unpackCrunched(packed, data, size);
		delete[] packed;
		if (!ok) {
			delete[] data;
			warning("loadModule: %s failed to unpack", name);
			return;
		}
		Common::MemoryReadStream in(data, unpacked);
		module = Modules::makeProtrackerStream(&in, (int)rate, true);
		// Freeing here relies on makeProtrackerStream having read the whole module before it
		// returns; the stream must not refer back to this buffer.
		delete[] data;
	} else {
		module = Modules::makeProtrackerStream(&f, (int)rate, true);
	}
	// The mixer takes ownership of the stream it plays. Without a mixer the stream is deleted
	// here.
	if (module && _mixer)
		_mixer->playInputStream(Audio::Music, &_moduleHandle, module, -1, 255, 0, true, false);
	else
		delete module;
}

void AGOSEngine::playSting(uint sting) {
	if (!_midi.sfxEnabled())
		return;
	char name[32];
	snprintf(name, sizeof(name), "STINGS%i.MUS", _stingFileNumber);
	Common::File f;
	if (!f.open(name))
		error("playSting: Can't load sound effect from '%s'", name);
	// The file opens with 16-bit offsets, so sting 3 has its offset at byte 6. That offset counts
	// from the start of the file.
	f.seek(sting * 2);
	const uint16 offset = f.readUint16LE();
	if (f.eos() || f.ioFailed())
		error("playSting: Can't read sting %d offset", sting);
	f.seek(offset);
	_midi.loadSMF(f, (int)sting, true);
	_midi.startTrack(0);
}

void AGOSEngine::loadSound(const char *fileName) {
	Common::File f;
	if (!f.open(fileName))
		error("loadSound: Can't load %s", fileName);
	const uint32 size = f.size();
	// At least one byte is allocated, even for an empty file.
	byte *data = new byte[MAX<uint32>(size, 1)];
	if (f.read(data, size) != size) {
		delete[] data;
		error("loadSound: Read failed");
	}
	// The sound manager keeps a copy of what it plays.
	_sound->playEffectsData(data, size, 0, 0, 0);
	delete[] data;
}

// Finds the sound in a named wave file, a packed entry or the current zone, then plays it by type.
// Only the first two allocate, so owned stays null for zone data and the final delete[] does
// nothing.
void AGOSEngine::loadSound(uint sound, int pan, int vol, uint type) {
	byte *owned = nullptr;
	const byte *image = nullptr;
	uint32 size = 0;
	if (getGameId() == kGameIdDimp) {
		if (sound < 1 || sound > ARRAYSIZE(kDimpSoundNames)) {
			warning("Assertion failed sound >= 1 && sound <= 32 (%s, %d)", "engines/agos/res_snd", __LINE__);
			return;
		}
		char name[32];
		snprintf(name, sizeof(name), "%s.wav", kDimpSoundNames[sound - 1]);
		owned = readWholeFile(name, size, false);
		if (!owned)
			error("loadSound: Can't load %s", name);
		image = owned;
	} else if (getFeatures() & kFeatureZlibCompressed) {
		const bool amiga = getPlatform() == Common::kPlatformAmiga;
		// Sound 5 of zone 3 is entry 5 + 22 * 3 = 71.
		owned = readPackedEntry(amiga ? "sfxindex.dat" : "effects.wav", amiga ? "sfx%d.wav" : "effects.wav",
			sound + kZoneSoundStride * _currentZoneNum, size);
		if (!owned)
			return;
		image = owned;
	} else {
		const VgaZone &zone = _vgaBufferPointers[_currentZoneNum < kZoneCount ? _currentZoneNum : 0];
		if (!zone.sfxFile)
			error("loadSound: Can't load sound data file '%d3.VGA'", _currentZoneNum);
		// Sound 5 has its offset in bytes 20 to 23, so the zone must hold at least 24 bytes. The
		// 64-bit sum below cannot wrap for a huge sound number.
		const uint32 zoneSize = (uint32)(zone.sfxFileEnd - zone.sfxFile);
		// A table of 32-bit offsets at the start of the zone's sounds.
		if ((uint64)sound * 4 + 4 > zoneSize) {
			warning("loadSound: zone %d has no sound %d", _currentZoneNum, sound);
			return;
		}
		const uint32 offset = READ_LE_UINT32(zone.sfxFile + sound * 4);
		if (offset >= zoneSize) {
			warning("loadSound: sound %d lies outside zone %d", sound, _currentZoneNum);
			return;
		}
		image = zone.sfxFile + offset;
		// The table gives no lengths, so the size runs to the end of the zone: offset 300 in a
		// 1000-byte zone gives 700.
		size = zoneSize - offset;
	}
	if (type == kSoundLoopType)
		_sound->playSoundLoopData(image, size, sound, pan, vol);
	else if (type == kAmbientType)
		_sound->playAmbientData(image, size, sound, pan, vol);
	else
		_sound->playEffectsData(image, size, sound, pan, vol);
	delete[] owned;
}

void AGOSEngine::loadVoice(uint speech) {
	if (getGameType() == kGameTypePuzzlePack && speech == kPuzzlePackStopVoice) {
		_sound->stopVoice();
		return;
	}
	if (getFeatures() & kFeatureZlibCompressed) {
		const bool amiga = getPlatform() == Common::kPlatformAmiga;
		uint32 size;
		byte *data = readPackedEntry(amiga ? "spindex.dat" : "speech.wav", amiga ? "sp%d.wav" : "speech.wav", speech, size);
		// A missing entry is tolerated: the line goes unspoken and the game continues.
		if (!data) {
			debug(0, "loadVoice: speechId %d removed", speech);
			return;
		}
		_sound->playVoiceData(data, size, speech);
		delete[] data;
		return;
	}
	_sound->playVoice(speech);
}

// Plays a line and animates its speaker, or, for the end number, starts the closing animation.
void AGOSEngine::playSpeech(uint speech, uint vgaSpriteId) {
	const bool simon1 = getGameType() == kGameTypeSimon1;
	const TalkSprites &t = simon1 ? kSimon1Talk : kLaterTalk;
	if (speech == t.endSpeech) {
		if (_subtitles)
			return;
		// Setting flag 14 before animating keeps a second end number from starting the animation
		// again.
		if (!testBitFlag(kTalkFlag) && !testBitFlag(kNoTalkAnimationFlag)) {
			changeBitFlag(kTalkFlag, 1);
			writeVariable(t.endVar, t.endVarValue);
			animate(4, t.endZone, t.endSprite, 0, 0, 0);
			waitForSync(t.endSync);
		}
		// Set even when the flags held the animation back.
		_skipSpeechWait = true;
		return;
	}
	// Here the voice plays alone, with neither text box nor speaker animation.
	if (getGameType() == kGameTypeSimon2 && _subtitles && _language != Common::HB_ISR) {
		loadVoice(speech);
		return;
	}
	if (_subtitles && _waitingForSpeechSync) {
		// The box's animation must reach its sync before it is stopped and the speaker starts.
		animate(4, 2, t.subtitleSprite, 0, 0, 0);
		waitForSync(t.subtitleSync);
		if (simon1)
			stopAnimation(t.subtitleSprite);
		else
			stopAnimate(2, t.subtitleSprite);
	}
	if (simon1) {
		// Speaker 5 uses sprite 206. Numbers from 100 up have no talk sprite, so just the voice
		// plays.
		if (vgaSpriteId < 100) {
			stopAnimation((uint16)(t.talkSpriteBase + vgaSpriteId));
			loadVoice(speech);
			animate(4, 2, (uint16)(t.talkSpriteBase + vgaSpriteId), 0, 0, 0);
		} else {
			loadVoice(speech);
		}
		return;
	}
	// Stopping the sprite first lets its animation begin afresh with the new line; speaker 5 is
	// sprite 7 here.
	stopAnimate(2, (uint16)(vgaSpriteId + t.talkSpriteBase));
	loadVoice(speech);
	animate(4, 2, (uint16)(vgaSpriteId + t.talkSpriteBase), 0, 0, 0);
}

// Cuts the voice even when flag 28 then prevents the animation. Flag 14 is set without being
// tested, so a later end number will not repeat the closing animation.
void AGOSEngine::skipSpeech() {
	_sound->stopVoice();
	if (testBitFlag(kNoTalkAnimationFlag))
		return;
	changeBitFlag(kTalkFlag, 1);
	const SkipSpeech *s = &kOtherSkipSpeech;
	for (const SkipSpeech &g : kSkipSpeech) {
		if (g.gameType == getGameType())
			s = &g;
	}
	writeVariable(s->var, s->value);
	animate(4, s->zone, s->sprite, 0, 0, 0);
	waitForSync(s->sync);
	if (s->zonedStop)
		stopAnimate(2, 1);
	else
		stopAnimation(1);
}

} // End of namespace AGOS
