#include "engines/queen/queen.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/file.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/system.h"
#include "sound/mixer.h"
#include "engines/queen/bankman.h"
#include "engines/queen/display.h"
#include "engines/queen/graphics.h"
#include "engines/queen/grid.h"
#include "engines/queen/input.h"
#include "engines/queen/logic.h"
#include "engines/queen/resource.h"
#include "engines/queen/sound.h"
#include "engines/queen/walk.h"

namespace Queen {

namespace {

const char *const kGameId = "queen";
const char *const kGameDescription = "Zizare vo ved Erudid Evizi";

GameList gameList() {
	GameList games;
	games.push_back(GameDescriptor(kGameId, kGameDescription));
	return games;
}

GameDescriptor findGame(const char *gameid) {
	if (Common::String(kGameId).equalsIgnoreCase(gameid))
		return GameDescriptor(kGameId, kGameDescription);
	return GameDescriptor();
}

const char *releaseKind(const DetectedGameVersion &version) {
	if (version.features & GF_DEMO)
		return "Demo";
	if (version.features & GF_INTERVIEW)
		return "Interview";
	if (version.features & GF_FLOPPY)
		return "Floppy";
	if (version.features & GF_TALKIE)
		return "Talkie";
	return 0;
}

GameList detectGames(const FilesystemNodeList &fslist) {
	GameList detectedGames;
	for (uint i = 0; i < fslist.size(); ++i) {
		const FilesystemNode &node = fslist[i];
		if (node.isDirectory())
			continue;
		Common::String name = node.name();
		if (!name.equalsIgnoreCase("queen.1") && !name.equalsIgnoreCase("queen.1c"))
			continue;
		Common::File dataFile;
		if (!dataFile.open(node))
			continue;
		DetectedGameVersion version;
		if (Resource::identifyRelease(&version, &dataFile)) {
			GameDescriptor dg(kGameId, kGameDescription, version.language, version.platform);
			dg.updateDescription(releaseKind(version));
			detectedGames.push_back(dg);
			break;
		}
	}
	return detectedGames;
}

PluginError createEngine(OSystem *syst, Engine **engine) {
	assert(engine);
	*engine = new QueenEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = kGameDescription;
	record->_copyright = "Zivezez Queen engine";
	record->_qf = findGame;
	record->_ef = createEngine;
	record->_df = detectGames;
	record->_games = gameList();
	return record;
}

QueenEngine::QueenEngine(OSystem *syst)
	: Engine(syst), _talkSpeed(12), _subtitles(true), _quit(false), _lastSaveTime(0), _lastUpdateTime(0),
	  _actionScene(0), _bankMan(0), _command(0), _debugger(0), _display(0), _graphics(0), _grid(0),
	  _input(0), _logic(0), _resource(0), _sound(0), _walk(0) {
}

QueenEngine::~QueenEngine() {
	// The components that the engine does not have yet (action scenes,
	// commands, console) stay null.
	delete _resource;
	delete _bankMan;
	delete _display;
	delete _graphics;
	delete _grid;
	delete _input;
	delete _logic;
	delete _sound;
	delete _walk;
}

GUI::Debugger *QueenEngine::getDebugger() {
	return 0;
}

bool QueenEngine::saveAllowed() const {
	return !_input->cutawayRunning() && !_resource->isDemo() && !_resource->isInterview();
}

void QueenEngine::registerDefaults() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.registerDefault("talkspeed", 21);
	conf.registerDefault("subtitles", true);
	_subtitles = true;
}

void QueenEngine::loadSettings() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	_sound->setVolume(conf.getInt("music_volume"));
	_sound->musicToggle(!conf.getBool("music_mute"));
	_sound->sfxToggle(!conf.getBool("sfx_mute"));
	_sound->speechToggle(!conf.getBool("speech_mute"));
	_talkSpeed = (conf.getInt("talkspeed") * (MAX_TEXT_SPEED - MIN_TEXT_SPEED) + 255 / 2) / 255 + MIN_TEXT_SPEED;
	_subtitles = conf.getBool("subtitles");
	normaliseSettings();
}

void QueenEngine::normaliseSettings() {
	if (_talkSpeed < MIN_TEXT_SPEED)
		_talkSpeed = MIN_TEXT_SPEED;
	else if (_talkSpeed > MAX_TEXT_SPEED)
		_talkSpeed = MAX_TEXT_SPEED;
	if (_sound->speechOn() && (_resource->isDemo() || _resource->isInterview()))
		_sound->speechToggle(false);
	if (!_sound->speechOn())
		_subtitles = true;
}

void QueenEngine::storeSettings() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	conf.set("music_volume", _sound->getVolume());
	conf.set("music_mute", !_sound->musicOn());
	conf.set("sfx_mute", !_sound->sfxOn());
	conf.set("talkspeed", ((_talkSpeed - MIN_TEXT_SPEED) * 255 + (MAX_TEXT_SPEED - MIN_TEXT_SPEED) / 2) / (MAX_TEXT_SPEED - MIN_TEXT_SPEED));
	conf.set("speech_mute", !_sound->speechOn());
	conf.set("subtitles", _subtitles);
	conf.writeConfigFile();
}

int QueenEngine::init() {
	_system->beginGFXTransaction();
	initCommonGraphics(false);
	_system->initSize(GAME_SCREEN_WIDTH, GAME_SCREEN_HEIGHT);
	_system->endGFXTransaction();

	_resource = new Resource();
	_bankMan = new BankManager(_resource, _resource->getPlatform());
	_display = new Display(this, _system);
	_graphics = new Graphics(this);
	_grid = new Grid(this);
	_input = new Input(_resource->getLanguage(), _system);
	_logic = new Logic(this);

	if (_mixer && !_mixer->isReady())
		warning("Sound initialisation failed");
	if (_mixer) {
		Common::ConfigManager &conf = Common::ConfigManager::instance();
		_mixer->setVolumeForSoundType(Audio::SFX, conf.getInt("sfx_volume"));
		_mixer->setVolumeForSoundType(Audio::Music, Audio::Mixer::kMaxMixerVolume);
	}
	_sound = Sound::makeSoundInstance(_mixer, this, _resource->getCompression());
	_walk = new Walk(this);

	registerDefaults();
	loadSettings();
	return 0;
}

void QueenEngine::enterRoom() {
	// What entering a room shows until its objects, persons and bobs are
	// part of the engine: the room's picture in its colours.
	const uint16 room = _logic->currentRoom();
	_display->loadRoomPicture(_logic->roomNameText(room).c_str(), room);
	_display->palFadeIn(room);
}

void QueenEngine::runFrame(bool checkPlayerInput) {
	_graphics->update(_logic->currentRoom());

	int32 wait = (int32)(_lastUpdateTime + FRAME_PERIOD - _system->getMillis());
	_input->delay(wait > 0 ? wait : 1);
	_lastUpdateTime = _system->getMillis();

	if (!_resource->isInterview())
		_display->palCustomScroll(_logic->currentRoom());
	Bob *joe = _graphics->bob(0);
	_display->update(joe->active, joe->x, joe->y);

	_input->checkKeys();
	// A console request needs the console, and the save requests the saved
	// games; until the engine has them the requests stay pending.

	if (!_input->cutawayRunning()) {
		if (_input->idleTime() >= Input::IDLE_TIME_MAX)
			_display->blankScreen();
	}

	_sound->updateMusic();
}

void QueenEngine::runMainLoopPass() {
	if (_logic->newRoom() > 0) {
		_logic->oldRoom(_logic->currentRoom());
		_logic->currentRoom(_logic->newRoom());
		enterRoom();
		_display->fullscreen(false);
		_display->requestFullRefresh();
		if (_logic->currentRoom() == _logic->newRoom())
			_logic->newRoom(0);
	} else if (_logic->joeWalk() == WALK_EXECUTE) {
		// Running the chosen action needs the command tables.
		_logic->joeWalk(WALK_NORMAL);
	} else {
		_logic->joeWalk(WALK_NORMAL);
		runFrame(true);
	}
}

int QueenEngine::go() {
	_lastSaveTime = _lastUpdateTime = _system->getMillis();
	_quit = false;
	while (!_quit)
		runMainLoopPass();
	return 0;
}

} // End of namespace Queen
