// The music set-up: which kind of output the configured driver gives this
// game, the MIDI options, and the music engine: one of the players of the
// early sound hardware, or the MIDI music engine with its drivers.

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/system.h"
#include "engines/klerm/imuse/imuse.h"
#include "engines/klerm/music_engine.h"
#include "engines/klerm/player_nes.h"
#include "engines/klerm/player_v1.h"
#include "engines/klerm/player_v2a.h"
#include "engines/klerm/player_v3a.h"
#include "engines/klerm/resource.h"
#include "gui/message.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

namespace {

// A native MT-32 device among the MIDI drivers.
const int kNativeMT32Driver = 12;

// The music type each driver gives; any driver not listed plays MIDI.
struct DriverMusicType {
	int driver;
	int musicType;
};

const DriverMusicType kDriverMusicTypes[] = {
	{MD_NULL, MDT_NONE},
	{MD_ADLIB, MDT_ADLIB},
	{MD_PCSPK, MDT_PCSPK},
	{MD_PCJR, MDT_PCSPK},
	{MD_TOWNS, MDT_TOWNS},
};

// Where each game's native MIDI data lies; the first file missing is named.
struct RolandUpgrade {
	byte gameId;
	byte version;  // 0: any
	const char *files[3];
};

const RolandUpgrade kRolandUpgrades[] = {
	{GID_MONKEY_EGA, 0, {"DISK09.LEC", 0, 0}},
	{GID_LOOM, 3, {"82.LFL", "83.LFL", "84.LFL"}},
};

} // End of anonymous namespace

void KlermEngine::setupMusic(int midiFlags) {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	int driver = MidiDriver::detectMusicDriver(midiFlags);
	if (driver == kNativeMT32Driver) {
		_nativeMT32 = 1;
		_musicType = MDT_MIDI;
	} else {
		_nativeMT32 = conf.getBool("native_mt32");
		_musicType = MDT_MIDI;
		for (const DriverMusicType &row : kDriverMusicTypes) {
			if (row.driver == driver)
				_musicType = row.musicType;
		}
	}
	checkRolandUpgrade();
	// These two games' MIDI music is written for a device without GS.
	_enableGS = (_game.id == GID_SAMNMAX || _game.id == GID_TENTACLE) ? 0 : conf.getBool("enable_gs");

	if (!_mixer || !_mixer->isReady()) {
		warning("Sound mixer initialization failed");
		if (_musicType == MDT_PCSPK || _musicType == MDT_ADLIB) {
			_musicType = MDT_NONE;
			warning("MIDI driver depends on sound mixer, switching to null MIDI driver\n");
			driver = MD_NULL;
		}
	}
	debug(1, "setupMusic: driver %d, music type %d", driver, _musicType);
	if (_game.version <= 6)
		createMusicEngine(driver, midiFlags);
}

bool soundResourceOf(KlermEngine *vm, int nr, byte *&data, uint32 &size) {
	data = 0;
	size = 0;
	if (nr <= 0 || nr >= vm->_res->num[rtSound])
		return false;
	data = vm->getResourceAddress(rtSound, nr);
	if (data)
		size = vm->getResourceSize(rtSound, nr);
	return data != 0;
}

void KlermEngine::createMusicEngine(int driver, int midiFlags) {
	// A set-up made again replaces the engine of the one before.
	if (_musicEngine) {
		_musicEngine->terminate();
		delete _musicEngine;
		_musicEngine = 0;
		_imuse = 0;
	}
	const int platform = _game.platform;
	if (platform == Common::kPlatformC64 || platform == Common::kPlatformApple2GS ||
	    platform == Common::kPlatformPCEngine)
		return;
	if (platform == Common::kPlatformNES) {
		if (_mixer)
			_musicEngine = new Player_NES(this, _mixer);
		return;
	}
	if (platform == Common::kPlatformAmiga && _game.version < 5) {
		if (_mixer && _game.version == 2)
			_musicEngine = new Player_V2A(this, _mixer);
		else if (_mixer && _game.version == 3)
			_musicEngine = new Player_V3A(this, _mixer);
		return;
	}
	// The earliest games play their own byte code on the speaker or the
	// PCjr chip; the PCjr unless the speaker itself was chosen.
	const bool pcjr = driver != MD_PCSPK;
	if (_game.id == GID_MANIAC && _game.version == 1) {
		if (_mixer)
			_musicEngine = new Player_V1(this, _mixer, pcjr);
		return;
	}
	if (_game.version < 3 || (_musicType == MDT_PCSPK && _game.version <= 4)) {
		if (_mixer)
			_musicEngine = new Player_V2(this, _mixer, pcjr);
		return;
	}
	if (_game.heversion > 61 || platform == Common::kPlatform3DO)
		return;

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	MidiDriver *nativeDriver = 0;
	if (_musicType != MDT_ADLIB) {
		nativeDriver = MidiDriver::createMidi(driver);
		if (nativeDriver && _nativeMT32)
			nativeDriver->property(MidiDriver::PROP_CHANNEL_MASK, 0x03FE);
	}
	const bool multiMidi = conf.getBool("multi_midi") && _musicType != MDT_NONE && (midiFlags & MDT_ADLIB);
	MidiDriver *adlibDriver = 0;
	if (_musicType == MDT_ADLIB || multiMidi) {
		adlibDriver = createAdlibMidiDriver(_mixer);
		adlibDriver->property(MidiDriver::PROP_LEGACY_ADLIB, (_game.features & GF_SMALL_HEADER) ? 1 : 0);
	}
	_imuse = IMuse::create(_system, nativeDriver, adlibDriver);
	_musicEngine = _imuse;
	if (!_imuse)
		return;
	_imuse->addSysexHandler(0x7D, _game.id == GID_SAMNMAX ? &sysexHandlerTriggers : &sysexHandler);
	_imuse->property(IMuse::PROP_GAME_ID, _game.id);
	if (conf.hasKey("tempo"))
		_imuse->property(IMuse::PROP_TEMPO_BASE, conf.getInt("tempo"));
	if (midiFlags != MDT_TOWNS && midiFlags != 0) {
		_imuse->property(IMuse::PROP_NATIVE_MT32, _nativeMT32);
		if (driver != kNativeMT32Driver)
			_imuse->property(IMuse::PROP_GS, _enableGS);
	}
	if (_game.heversion >= 60 || midiFlags == MDT_TOWNS) {
		_imuse->property(IMuse::PROP_LIMIT_PLAYERS, 1);
		_imuse->property(IMuse::PROP_RECYCLE_PLAYERS, 1);
	}
	if (midiFlags == MDT_TOWNS)
		_imuse->property(IMuse::PROP_DIRECT_PASSTHROUGH, 1);
}

void KlermEngine::checkRolandUpgrade() {
	if (_game.platform != Common::kPlatformPC || _musicType != MDT_MIDI)
		return;
	for (const RolandUpgrade &row : kRolandUpgrades) {
		if (_game.id != row.gameId || (row.version && _game.version != row.version))
			continue;
		for (const char *file : row.files) {
			if (!file || Common::File::exists(file))
				continue;
			GUI::MessageDialog dialog(Common::String("Native MIDI support requires the Roland Upgrade from LucasArts,\nbut ") +
			                              file + " is missing. Using Adlib instead.",
			                          "Ok");
			runDialog(dialog);
			_musicType = MDT_ADLIB;
			return;
		}
	}
}

} // End of namespace Klerm
