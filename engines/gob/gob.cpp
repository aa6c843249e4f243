/*
 * Builds and runs the engine: init detects the release and hands over to initDetected, and go
 * starts the game through the Init component. The shared components are made first, then the set
 * chosen by the first matching feature bit, then AdLib, the screen, and the video and language
 * settings. Components reach each other through the engine's pointers, so the destructor takes
 * them down in a fixed order, silencing the mixer first. Languages are mapped here to the Gob
 * codes that the scripts use.
 */
#include "engines/gob/gob.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug-channels.h"
#include "common/debug.h"
#include "common/system.h"
#include "engines/gob/cdrom.h"
#include "engines/gob/dataio.h"
#include "engines/gob/detection.h"
#include "engines/gob/draw.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/goblin.h"
#include "engines/gob/imd.h"
#include "engines/gob/init.h"
#include "engines/gob/inter.h"
#include "engines/gob/map.h"
#include "engines/gob/palanim.h"
#include "engines/gob/parse.h"
#include "engines/gob/mult.h"
#include "engines/gob/saveload.h"
#include "engines/gob/scenery.h"
#include "engines/gob/music.h"
#include "engines/gob/sound.h"
#include "engines/gob/util.h"
#include "engines/gob/video.h"
#include "sound/mididrv.h"
#include "sound/mixer.h"

namespace Gob {

namespace {

const struct {
	uint32 mask;
	const char *option;
	const char *description;
} kDebugChannels[] = {
	{ kDebugFuncOp, "FuncOpcodes", "Script FuncOpcodes debug level" },
	{ kDebugDrawOp, "DrawOpcodes", "Script DrawOpcodes debug level" },
	{ kDebugGobOp, "GoblinOpcodes", "Script GoblinOpcodes debug level" },
	{ kDebugMusic, "Music", "CD, Adlib and Infogrames music debug level" },
	{ kDebugParser, "Parser", "Parser debug level" },
	{ kDebugGameFlow, "Gameflow", "Gameflow debug level" },
	{ kDebugFileIO, "FileIO", "File Input/Output debug level" },
	{ kDebugGraphics, "Graphics", "Graphics debug level" },
	{ kDebugCollisions, "Collisions", "Collisions debug level" }
};

// Gob language codes: what the scripts and text files number the languages
// by. Every language not listed plays as British English.
enum GobLanguage {
	// The codes also index kGobLanguageNames, so a new one needs its entry there at the same
	// position.
	kGobFrench = 0,
	kGobGerman = 1,
	kGobBritish = 2,
	kGobSpanish = 3,
	kGobItalian = 4,
	kGobAmerican = 5,
	kGobDutch = 6,
	kGobKorean = 7,
	kGobHebrew = 8
};

// Russian shares the French code. British English has no entry because gobLanguageCode falls back
// to it.
const struct {
	int32 language;
	int16 code;
} kGobLanguages[] = {
	{ Common::FR_FRA, kGobFrench }, { Common::RU_RUS, kGobFrench },
	{ Common::DE_DEU, kGobGerman },
	{ Common::ES_ESP, kGobSpanish },
	{ Common::IT_ITA, kGobItalian },
	{ Common::EN_USA, kGobAmerican },
	{ Common::NL_NLD, kGobDutch },
	{ Common::KO_KOR, kGobKorean },
	{ Common::HB_ISR, kGobHebrew }
};

// The language validateLanguage names for each Gob code.
const int32 kGobLanguageNames[] = {
	Common::FR_FRA, Common::DE_DEU, Common::EN_GRB, Common::ES_ESP, Common::IT_ITA,
	Common::EN_USA, Common::NL_NLD, Common::KO_KOR, Common::HB_ISR
};

// The engine versions in the order their feature bits are tested; the
// first set bit decides.
const uint32 kEngineVersions[] = { kFeatures_v1, kFeatures_v2, kFeaturesBargon, kFeatures_v3 };

// The component classes of each version, in the order they are made: one
// line for each component of each version.
void createVersionComponents(GobEngine &vm, uint32 version, const char *target) {
	switch (version) {
	case kFeatures_v1:
		// No _saveLoad is made for version 1: it stays null, so shared code has to test it before
		// use.
		vm._init = new Init_v1(&vm);
		vm._video = new Video_v1(&vm);
		vm._inter = new Inter_v1(&vm);
		vm._parse = new Parse_v1(&vm);
		vm._mult = new Mult_v1(&vm);
		vm._draw = new Draw_v1(&vm);
		vm._game = new Game_v1(&vm);
		vm._map = new Map_v1(&vm);
		vm._goblin = new Goblin_v1(&vm);
		vm._scenery = new Scenery_v1(&vm);
		break;
	case kFeatures_v2:
		vm._init = new Init_v2(&vm);
		vm._video = new Video_v2(&vm);
		vm._inter = new Inter_v2(&vm);
		vm._parse = new Parse_v2(&vm);
		vm._mult = new Mult_v2(&vm);
		vm._draw = new Draw_v2(&vm);
		vm._game = new Game_v2(&vm);
		vm._map = new Map_v2(&vm);
		vm._goblin = new Goblin_v2(&vm);
		vm._scenery = new Scenery_v2(&vm);
		vm._saveLoad = new SaveLoad_v2(&vm, target);
		break;
	case kFeaturesBargon:
		// Everything but Inter and Draw is the version 2 set.
		vm._init = new Init_v2(&vm);
		vm._video = new Video_v2(&vm);
		vm._inter = new Inter_Bargon(&vm);
		vm._parse = new Parse_v2(&vm);
		vm._mult = new Mult_v2(&vm);
		vm._draw = new Draw_Bargon(&vm);
		vm._game = new Game_v2(&vm);
		vm._map = new Map_v2(&vm);
		vm._goblin = new Goblin_v2(&vm);
		vm._scenery = new Scenery_v2(&vm);
		vm._saveLoad = new SaveLoad_v2(&vm, target);
		break;
	case kFeatures_v3:
		// Version 3 has its own Init, Inter, Goblin and SaveLoad; the rest is the version 2 set.
		vm._init = new Init_v3(&vm);
		vm._video = new Video_v2(&vm);
		vm._inter = new Inter_v3(&vm);
		vm._parse = new Parse_v2(&vm);
		vm._mult = new Mult_v2(&vm);
		vm._draw = new Draw_v2(&vm);
		vm._game = new Game_v2(&vm);
		vm._map = new Map_v2(&vm);
		vm._goblin = new Goblin_v3(&vm);
		vm._scenery = new Scenery_v2(&vm);
		vm._saveLoad = new SaveLoad_v3(&vm, target);
		break;
	default:
		break;
	}
}

enum {
	kVideoModeVGA = 0x13,
	kVideoModeWide = 0x14,
	kReportedAmiga = 0x11,
	kReportedAtari = 0x10,
	kSoundFlags = 0x400D,
	kScreenWidth = 320,
	kScreenHeight = 200
};

} // End of anonymous namespace

// Every component pointer starts null so that the destructor can also run on an engine whose init
// stopped at detection.
GobEngine::GobEngine(OSystem *syst)
	: Engine(syst), _vm(0), _features(0), _language(Common::UNK_LANG), _platform(Common::kPlatformUnknown),
	  _noMusic(false), _quitRequested(false), _global(0), _dataIO(0), _video(0), _util(0), _game(0), _parse(0), _inter(0), _draw(0), _scenery(0), _map(0), _goblin(0), _mult(0), _palAnim(0), _init(0), _snd(0), _adlib(0), _cdrom(0), _imdPlayer(0), _saveLoad(0) {
	if (!_mixer->isReady())
		warning("Sound initialization failed.");
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_mixer->setVolumeForSoundType(Audio::SFX, conf.getInt("sfx_volume"));
	_mixer->setVolumeForSoundType(Audio::Music, conf.getInt("music_volume"));
	for (size_t i = 0; i < ARRAYSIZE(kDebugChannels); i++)
		Common::addEngineDebugLevel(kDebugChannels[i].mask, kDebugChannels[i].option, kDebugChannels[i].description);
}

GobEngine::~GobEngine() {
	// The channels are this engine's: the next game declares its own.
	Common::clearEngineDebugLevels();
	// All streams stop before any component is deleted, because the mixer may be reading samples
	// they own.
	_mixer->stopAll();
	// The players go first: the mixer's thread must not read a sound slot
	// that the game-flow component frees.
	delete _imdPlayer;
	_imdPlayer = 0;
	delete _saveLoad;
	_saveLoad = 0;
	// The animation player frees its mults through the game-flow, scenery,
	// drawing and sound components, so it goes before any of them.
	delete _mult;
	_mult = 0;
	// Null when playsAdlib said no; deleting a null pointer does nothing, and the same holds for
	// _saveLoad in version 1.
	delete _adlib;
	_adlib = 0;
	delete _snd;
	_snd = 0;
	// The scenery gives its sprites back to the drawing component.
	delete _scenery;
	delete _goblin;
	delete _map;
	delete _game;
	delete _draw;
	delete _palAnim;
	delete _init;
	delete _cdrom;
	delete _global;
	delete _dataIO;
	delete _inter;
	delete _parse;
	delete _util;
	delete _video;
}

int16 GobEngine::gobLanguageCode(int32 language) {
	for (size_t i = 0; i < ARRAYSIZE(kGobLanguages); i++)
		if (kGobLanguages[i].language == language)
			return kGobLanguages[i].code;
	return kGobBritish;
}

bool GobEngine::playsAdlib(uint32 features, int32 platform, bool noMusic) {
	if (noMusic || platform == Common::kPlatformAmiga || platform == Common::kPlatformAtariST)
		return false;
	// A release whose only version bit is Bargon's passes neither this test nor the last one, so
	// it plays no AdLib music.
	if (features & (kFeatures_v2 | kFeatures_v3))
		return true;
	// Of the first version only the Macintosh release plays its music on
	// the AdLib player; the PC releases play CD tracks.
	return (features & kFeatures_v1) && platform == Common::kPlatformMacintosh;
}

int GobEngine::init() {
	// A failed detection returns before any component is made here. As go needs _init, it may only
	// run after init has returned 0.
	if (!detectGame()) {
		showErrorDialog("No valid games were found in the specified directory.");
		return -1;
	}
	return initDetected();
}

int GobEngine::initDetected() {
	_saveLoad = 0;
	_adlib = 0;
	// Made for every version, and before the version's own classes, whose constructors can then
	// find them through the engine.
	_global = new Global(this);
	_util = new Util(this);
	_dataIO = new DataIO(this);
	_palAnim = new PalAnim(this);
	_imdPlayer = new ImdPlayer(this);
	_cdrom = new CDROM(this);
	_snd = new Snd(this);

	// The lowest index wins: a release with both the version 2 and version 3 bits gets the version
	// 2 classes. With no bit set the loop ends at the array's size, and error does not return, so
	// the table is not read past its end.
	size_t version = 0;
	while (version < ARRAYSIZE(kEngineVersions) && !(_features & kEngineVersions[version]))
		version++;
	if (version == ARRAYSIZE(kEngineVersions))
		error("GobEngine::init(): Unknown version of game engine");
	createVersionComponents(*this, kEngineVersions[version], _target.c_str());

	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// Has to be known before playsAdlib is asked; with the null music driver no Adlib object is
	// made and _adlib stays null.
	_noMusic = MidiDriver::driverIdFromName(conf.get("music_driver")) == MD_NULL;
	if (playsAdlib(_features, _platform, _noMusic))
		_adlib = new Adlib(this);
	_vm = this;
	_map->init();

	_system->beginGFXTransaction();
	initCommonGraphics(false);
	_system->initSize(kScreenWidth, kScreenHeight);
	_system->endGFXTransaction();

	if (_features & kFeaturesCD)
		checkCD();
	const int cd = conf.getInt("cdrom");
	if (cd >= 0)
		_system->openCD(cd);

	_video->_rangeClamp = true;

	// The reported mode follows the platform, 0x11 on the Amiga and 0x10 on the Atari ST, while
	// the mode set below is VGA on all of them. Game_v2::playOneTot passes the reported one to
	// runTot.
	_global->_reportedVideoMode = _platform == Common::kPlatformAmiga ? kReportedAmiga
		: _platform == Common::kPlatformAtariST ? kReportedAtari : kVideoModeVGA;
	_global->_videoMode = kVideoModeVGA;
	_global->_useMouse = 1;
	_global->_soundFlags = kSoundFlags;

	// The configured language, if there is one, overrides the detected one. The two Gob codes then
	// start equal, so validateLanguage stays silent until one of them changes.
	if (conf.hasKey("language"))
		_language = Common::parseLanguage(conf.get("language"));
	_global->_language = gobLanguageCode(_language);
	_global->_requestedLanguage = _global->_language;

	_system->setFeatureState(OSystem::kFeatureAutoDirtyRects, true);
	return 0;
}

int GobEngine::go() {
	_init->initGame();
	return 0;
}

void GobEngine::validateLanguage() {
	if (_global->_language == _global->_requestedLanguage)
		return;
	warning("Your game version doesn't support the requested language");
	// Codes outside the table are named as British English: 1 names German, while kLanguageUnset,
	// negative as an int16, falls back to index 2.
	const int16 code = _global->_language;
	const int32 named = code >= 0 && code < (int16)ARRAYSIZE(kGobLanguageNames) ? kGobLanguageNames[code]
		: kGobLanguageNames[kGobBritish];
	warning("Using the first language available: %s", Common::getLanguageDescription(named));
	// Making the two equal again keeps later calls from repeating the warnings.
	_global->_requestedLanguage = _global->_language;
}

void GobEngine::validateVideoMode(int16 videoMode) {
	if (videoMode != kVideoModeVGA && videoMode != kVideoModeWide)
		error("Video mode 0x%X is not supported!", videoMode);
}

} // End of namespace Gob
