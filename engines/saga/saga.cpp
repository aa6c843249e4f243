/*
 * Builds the engine's subsystems, runs the main loop and answers lookups that many of them share.
 * init reads the settings, detects the game and creates the subsystems; go then needs them all.
 * Each pass of the loop measures the elapsed time, hands the same amount to actors, puzzle, events
 * and scripts, and draws a frame, during which input is handled too. The rest turns resource bytes
 * into string lists and finds names, interface texts, colours and fonts for the game and language
 * in use.
 */
#include "engines/saga/saga.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "common/events.h"
#include "common/file.h"
#include "common/system.h"
#include "engines/saga/actor.h"
#include "engines/saga/animation.h"
#include "engines/saga/console.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/gfx.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/render.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/scene.h"
#include "engines/saga/script.h"
#include "engines/saga/sndres.h"
#include "engines/saga/sound.h"
#include "engines/saga/music.h"
#include "engines/saga/palanim.h"
#include "engines/saga/puzzle.h"
#include "sound/mididrv.h"
#include "engines/saga/sprite.h"
#include "gui/debugger.h"
#include "sound/mixer.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

// Beside the game directory the data files may lie in these folders of it.
const char *const kDataSubdirectories[] = {
	"itedata/", "graphics/", "music/", "sound/", "game/itedata/", "patch/"
};

// The talk speed setting runs from 0 to 255 and the reading speed from 0 to 3; readReadingSpeed
// and storeReadingSpeed convert between them.
enum {
	kNoColor = -1,
	kKnownColorsCount = 7,
	kTalkSpeedScale = 255,
	kReadingSpeedMax = 3,
	// A driver on a real MT-32, which needs no program mapping.
	kMidiDriverMT32 = 12,
	// Channels 1 to 9: the MT-32's melodic parts and its rhythm part.
	kMT32ChannelMask = 0x03FE
};

// Palette index of each known colour, by game type; kNoColor is fatal.
const int kKnownColorIds[kKnownColorsCount][2] = {
	{ 0, 0 },           // transparent
	{ 1, kNoColor },    // bright white: scene-change titles
	{ 15, 250 },        // black: outlines, filled backgrounds
	{ 255, kNoColor },  // subtitle text
	{ 147, 253 },       // verb text
	{ 15, 15 },         // verb text shadow
	{ 96, 252 },        // selected verb text
};

// The German texts are in code page 437, as the games' fonts draw it:
// 0x99 is a capital O with diaeresis, 0x94 a small one and '$' the sharp s.
struct InterfaceText {
	// A null German text means the English one is used in both languages.
	const char *english;
	const char *german;
};

// A text's number is its position here, and kVerbExcuses refers to 45 to 49, so new texts belong
// at the end. German strings are split after a hex escape where an f follows, because the compiler
// would take the f as another hex digit.
const InterfaceText kInterfaceTexts[] = {
	{ "Walk to", "Gehe zu" },
	{ "Look At", "Schau an" },
	{ "Pick Up", "Nimm" },
	{ "Talk to", "Rede mit" },
	{ "Open", "\x99" "ffne" },
	{ "Close", "Schlie$e" },
	{ "Use", "Benutze" },
	{ "Give", "Gib" },
	{ "Options", "Optionen" },
	{ "Test", "Test" },
	{ "Demo", "Demo" },
	{ "Help", "Hilfe" },
	{ "Quit Game", "Spiel beenden" },
	{ "Fast", "S" },
	{ "Slow", "L" },
	{ "On", "An" },
	{ "Off", "Aus" },
	{ "Continue Playing", "Weiterspielen" },
	{ "Load", "Laden" },
	{ "Save", "Sichern" },
	{ "Game Options", "Spieleoptionen" },
	{ "Reading Speed", "Lesegeschw." },
	{ "Music", "Musik" },
	{ "Sound", "Sound" },
	{ "Cancel", "Abbr." },
	{ "Quit", "Beenden" },
	{ "OK", 0 },
	{ "Mid", "M" },
	{ "Click", "Klick" },
	{ "10%", "10%" },
	{ "20%", "20%" },
	{ "30%", "30%" },
	{ "40%", "40%" },
	{ "50%", "50%" },
	{ "60%", "60%" },
	{ "70%", "70%" },
	{ "80%", "80%" },
	{ "90%", "90%" },
	{ "Max", "Max" },
	{ "Quit the Game?", "Spiel beenden?" },
	{ "Load Successful!", "Spielstand geladen!" },
	{ "Enter Save Game Name", "Bitte Namen eingeben" },
	{ "Give %s to %s", "Gib %s zu %s" },
	{ "Use %s with %s", "Benutze %s mit %s" },
	{ "[New Save Game]", "[Neuer Spielstand]" },
	{ "I can't pick that up.", "Das kann ich nicht aufnehmen." },
	{ "I see nothing special about it.", "Ich sehe nichts besonderes." },
	{ "There's no place to open it.", "Das kann man nicht \x94" "ffnen." },
	{ "There's no opening to close.", "Hier ist keine \x99" "ffnung zum Schlie$en." },
	{ "I don't know how to do that.", "Ich wei$ nicht, wie ich das machen soll." },
	{ "Show Dialog", "Text zeigen" },
	{ "The game could not be saved.", "Nicht gesichert." },
};

// Ties a verb type to its refusal: an index into kInterfaceTexts and the number of the spoken
// line.
struct VerbExcuse {
	int verbType;
	int textNumber;
	int voiceResource;
};

// What the protagonist answers when a verb does not apply.
const VerbExcuse kVerbExcuses[] = {
	{ kVerbPickUp, 45, 246 },
	{ kVerbLookAt, 46, 245 },
	{ kVerbOpen, 47, 239 },
	{ kVerbClose, 48, 241 },
	{ kVerbUse, 49, 244 },
};

} // End of anonymous namespace

// The result points into the list's own buffer and lasts until freeList; a bad index is fatal.
const char *StringList::getString(int index) const {
	if (index < 0 || index >= stringsCount)
		error("StringList::getString wrong index 0x%X (%d)", index, stringsCount);
	return strings[index];
}

// Both blocks go together, since the pointers in one lead into the other. Clearing the fields lets
// loadStrings reuse the list and makes a repeated call harmless.
void StringList::freeList() {
	free(strings);
	free(stringsPointer);
	strings = 0;
	stringsPointer = 0;
	stringsCount = 0;
}

// Creates no subsystem, only null pointers, so the destructor also works when init gives up early.
SagaEngine::SagaEngine(OSystem *syst)
	: Engine(syst), _resource(0), _sndRes(0), _events(0), _font(0), _sprite(0), _anim(0), _script(0), _gfx(0), _scene(0), _palanim(0),
	  _render(0), _sound(0), _music(0), _driver(0), _console(0), _actor(0), _interface(0), _puzzle(0), _isoMap(0), _soundVolume(0), _musicVolume(0), _subtitlesEnabled(false),
	  _readingSpeed(0), _previousTicks(0), _barometer(0), _globalFlags(0), _framesEsc(0), _leftMouseButtonPressed(false),
	  _rightMouseButtonPressed(false), _quit(false), _gameDescription(0), _saveFilesMaxCount(0), _saveFilesCount(0) {
	_frameCount = 0;
	memset(_saveFiles, 0, sizeof(_saveFiles));
	memset(_saveMarks, 0, sizeof(_saveMarks));
	memset(&_saveHeader, 0, sizeof(_saveHeader));
	memset(&_newSaveEntry, 0, sizeof(_newSaveEntry));
	_saveFileName[0] = 0;
	memset(_chapterPoints, 0, sizeof(_chapterPoints));
	// Registered here so that the folders are known before init opens the resource files.
	Common::File::addDefaultDirectory(_gamePath);
	for (const char *subdirectory : kDataSubdirectories)
		Common::File::addDefaultDirectory(_gamePath + subdirectory);
	// A mixer that isn't ready gives a warning and the game goes on.
	if (_mixer && !_mixer->isReady())
		warning("Sound initialization failed.");
}

// The scene is ended first, while the other subsystems still exist; the resources go last.
SagaEngine::~SagaEngine() {
	if (_scene && _scene->isSceneLoaded())
		_scene->endScene();
	delete _puzzle;
	delete _sndRes;
	delete _events;
	delete _font;
	delete _sprite;
	delete _anim;
	delete _script;
	delete _interface;
	delete _actor;
	delete _palanim;
	delete _scene;
	delete _isoMap;
	delete _render;
	// The music streams from the resource files, so it ends before them.
	delete _music;
	// Music was given this driver, so the driver outlives it.
	delete _driver;
	delete _sound;
	delete _gfx;
	delete _console;
	delete _resource;
}

// Returns 0 on success and -1 when no game is detected, its files can't be opened or the renderer
// isn't ready. What was created by then is left to the destructor.
int SagaEngine::init() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	// Brings 0 to 255 down to steps from 0 to 10: 192 gives 7, and a setting below 25 gives 0,
	// which counts as disabled.
	_soundVolume = conf.getInt("sfx_volume") / 25;
	_musicVolume = conf.getInt("music_volume") / 25;
	_subtitlesEnabled = conf.getBool("subtitles");
	_readingSpeed = readReadingSpeed();
	// A setting above the usual range falls back to 0: 400 would give 5.
	if (_readingSpeed > kReadingSpeedMax)
		_readingSpeed = 0;

	// Must exist before detection, which opens the resource files through it.
	_resource = new Resource(this);
	if (!detectGameForTarget()) {
		showErrorDialog("Error loading game resources.");
		return -1;
	}

	_sndRes = new SndRes(this);
	_events = new EventList(this);
	_font = new Font(this);
	_sprite = new Sprite(this);
	_anim = new Anim(this);
	_script = new Script(this);
	_interface = new Interface(this);
	_scene = new Scene(this);
	_actor = new Actor(this);
	_palanim = new PalAnim(this);
	_isoMap = new IsoMap(this);
	_puzzle = new Puzzle(this);
	_previousTicks = _system->getMillis();
	const DisplayLayout &layout = getDisplayInfo();
	_gfx = new Gfx(this, _system, layout.logicalWidth, layout.logicalHeight);
	_console = new Console(this);
	const int midiDriver = MidiDriver::detectMusicDriver(MDT_ADLIB | MDT_MIDI | MDT_PREFER_MIDI);
	// Either the driver number or the setting is enough to treat the synthesizer as a real MT-32.
	const bool nativeMT32 = midiDriver == kMidiDriverMT32 || conf.getBool("native_mt32");
	_driver = MidiDriver::createMidi(midiDriver);
	// The driver can be null here, so the channel mask is set only when there is one.
	if (_driver && nativeMT32)
		_driver->property(MidiDriver::PROP_CHANNEL_MASK, kMT32ChannelMask);
	_music = new Music(this, _mixer, _driver, _musicVolume);
	_music->setNativeMT32(nativeMT32);
	_music->setAdlib(midiDriver == MD_ADLIB);
	if (_musicVolume == 0)
		debug(1, "Music disabled.");
	_render = new Render(this, _system);
	if (!_render->initialized())
		return -1;
	_sound = new Sound(this, _mixer, _soundVolume);
	if (_soundVolume == 0)
		debug(1, "Sound disabled.");
	_script->setVerb(_script->getVerbType(kVerbWalkTo));
	_music->setVolume(-1, 1);
	_gfx->initPalette();
	if (getGameType() == kGameTypeFirst)
		_system->setFeatureState(OSystem::kFeatureAutoDirtyRects, true);
	return 0;
}

GUI::Debugger *SagaEngine::getDebugger() {
	return _console;
}

int SagaEngine::go() {
	// Drops the time spent since init, so that loading doesn't count as play.
	_previousTicks = _system->getMillis();
	startGame();
	while (!_quit) {
		if (GUI::Debugger *console = getDebugger())
			console->onFrame();
		if (_render->getFlags() & RF_RENDERPAUSE) {
			// Keeps the clock current during a pause, so the paused time isn't handed out
			// afterwards. Drawing goes on below, and drawScene also processes input, so the player
			// can still act.
			_previousTicks = _system->getMillis();
		} else {
			const uint32 msec = takeFrameMillis();
			// The actors act only in the game itself, not in its opening, and
			// hold still while a dialog or the map is up.
			const int mode = _interface->getMode();
			// While the jigsaw is open only speech advances; the actors themselves stand still.
			if (_puzzle->isActive())
				_actor->updateSpeech(msec);
			else if (_scene->isInGame() && (mode == kPanelNull || mode == kPanelMain || mode == kPanelConverse ||
					mode == kPanelChapterSelection || mode == kPanelCutaway))
				_actor->tick(msec);
			_puzzle->tick(msec);
			_events->process(msec);
			_script->scheduleThreads(msec);
		}
		_render->drawScene();
		_frameCount++;
		// This wait comes on top of the time the frame itself took, which is why the elapsed time
		// is measured and not assumed.
		_system->delayMillis(kFrameDelayMillis);
	}
	return 0;
}

// Chooses the start from the settings, and the first key present wins: start_scene, then
// boot_param, then save_slot. Without them the game opens normally.
void SagaEngine::startGame() {
	Common::ConfigManager &conf = Common::ConfigManager::instance();
	if (conf.hasKey("start_scene")) {
		_scene->changeScene((int16)conf.getInt("start_scene"), 0, kTransitionNoFade);
	} else if (conf.hasKey("boot_param")) {
		if (getGameType() == kGameTypeFirst)
			_interface->addItem(kObjectIdBase);
		_scene->changeScene((int16)conf.getInt("boot_param"), 0, kTransitionNoFade);
	} else if (conf.hasKey("save_slot")) {
		// The start scene is entered and events get one pass with no time elapsed before the load,
		// so a failed load still has a scene to stay in.
		_scene->changeScene((int16)getStartSceneNumber(), 0, kTransitionNoFade);
		_events->process(0);
		const int slot = conf.getInt("save_slot");
		// A slot that cannot be loaded leaves the game at its start.
		if (slot >= 0 && slot < (int)kMaxSaveFiles)
			load(calcSaveFileName(slot));
		else
			warning("save_slot %d is not a slot", slot);
		_interface->setMode(kPanelMain);
	} else {
		_framesEsc = 0;
		_scene->start();
	}
}

// Gives the time since the last call and restarts the count, so it should be called once per
// frame; a second call would take time away from the subsystems.
uint32 SagaEngine::takeFrameMillis() {
	const uint32 now = _system->getMillis();
	// A wrapped counter gives one frame of no time rather than a jump.
	uint32 msec = now < _previousTicks ? 0 : now - _previousTicks;
	// Stored before the limit is applied: time beyond kMaxFrameMillis is dropped, not carried into
	// the next frame.
	_previousTicks = now;
	if (msec > kMaxFrameMillis)
		msec = kMaxFrameMillis;
	return msec;
}


// The description is stored first because openContexts asks the engine for its file and patch
// lists. False means no match or a resource file that failed to load.
bool SagaEngine::detectGameForTarget() {
	_gameDescription = detectBestMatchingDescription();
	if (!_gameDescription)
		return false;
	const DisplayLayout &layout = getDisplayInfo();
	_displayClip = Common::Rect(layout.logicalWidth, layout.logicalHeight);
	return _resource->openContexts();
}

// Adding 127, about half the scale, rounds to the nearest step: 42 gives 253 / 255 = 0, while 43
// gives 256 / 255 = 1.
int SagaEngine::readReadingSpeed() const {
	return (Common::ConfigManager::instance().getInt("talkspeed") * kReadingSpeedMax + 127) / kTalkSpeedScale;
}

// Speeds 0 to 3 are stored as 0, 85, 170 and 255, and readReadingSpeed turns each back into the
// same speed.
void SagaEngine::storeReadingSpeed(int speed) {
	Common::ConfigManager::instance().set("talkspeed", (speed * kTalkSpeedScale + 1) / kReadingSpeedMax);
}

// Copies a string resource, a table of 16-bit offsets followed by zero-ended texts, and builds
// pointers into the copy. The caller keeps its own buffer, which must not be the list's, because
// the old contents are freed before the copy is made.
void SagaEngine::loadStrings(StringList &stringList, const byte *stringsPointer, size_t stringsLength) {
	if (stringsLength == 0)
		error("SagaEngine::loadStrings() Error loading strings list resource");
	// The first offset also counts the offset slots; a single byte holds none.
	stringList.freeList();
	stringList.stringsPointer = (byte *)malloc(stringsLength + 1);
	memcpy(stringList.stringsPointer, stringsPointer, stringsLength);
	// The last string may lack its zero byte; one past the copy ends it.
	stringList.stringsPointer[stringsLength] = 0;

	MemoryReadStreamEndian scriptS(stringList.stringsPointer, stringsLength, isBigEndian());
	// The texts start right after the table, so the first offset is the table's size in bytes: 6
	// means three slots.
	const uint32 slots = stringsLength >= 2 ? scriptS.readUint16() / 2 : 0;
	scriptS.seek(0);
	stringList.strings = (const char **)malloc((slots ? slots : 1) * sizeof(const char *));

	// This check must come before the loop below, which turns offsets into pointers without
	// testing them.
	if (!isStringsTable(stringsPointer, stringsLength))
		error("SagaEngine::loadStrings wrong strings table");
	uint32 count = 0;
	for (; count < slots; ++count) {
		const uint32 offset = scriptS.readUint16();
		// An offset equal to the length ends the list early: offsets 6, 12 and 20 in a 20-byte
		// resource give two strings.
		if (offset == stringsLength)
			break;
		stringList.strings[count] = (const char *)stringList.stringsPointer + offset;
		debug(9, "string[%i]=%s", (int)count, stringList.strings[count]);
	}
	stringList.stringsCount = count;
}

// Walks the offsets as loadStrings does, but changes nothing and reports a bad table instead of
// stopping the game. No bytes at all is not a table; a single byte passes as one without strings.
bool SagaEngine::isStringsTable(const byte *stringsPointer, size_t stringsLength) const {
	if (stringsLength == 0)
		return false;
	MemoryReadStreamEndian scriptS(stringsPointer, stringsLength, isBigEndian());
	const uint32 slots = stringsLength >= 2 ? scriptS.readUint16() / 2 : 0;
	scriptS.seek(0);
	for (uint32 count = 0; count < slots; ++count) {
		// The first offset may promise more slots than there are bytes: 100 in a 40-byte resource
		// means 50 slots, but only 20 fit.
		if (scriptS.pos() + 2 > stringsLength)
			return false;
		const uint32 offset = scriptS.readUint16();
		if (offset == stringsLength)
			break;
		if (offset > stringsLength)
			return false;
	}
	return true;
}

// The game type serves directly as the column, so the two types must be numbered 0 and 1. Known
// colour 4, the verb text, gives 147 in the first column and 253 in the second. Other game types
// get 0.
int SagaEngine::KnownColor2ColorId(int knownColor) const {
	const int gameType = getGameType();
	if (gameType != kGameTypeFirst && gameType != kGameTypeSecond)
		return 0;
	// A number outside the table and a colour the game lacks end the same way, in a fatal error.
	const int colorId = knownColor >= 0 && knownColor < kKnownColorsCount ? kKnownColorIds[knownColor][gameType] : kNoColor;
	if (colorId == kNoColor)
		error("SagaEngine::KnownColor2ColorId unknown color %i", knownColor);
	return colorId;
}

// The id itself tells the kind of thing it names, and that decides which string list is used. The
// result can be null, so callers must test it before printing.
const char *SagaEngine::getObjectName(uint16 objectId) const {
	switch (objectTypeId(objectId)) {
	case kGameObjectHitZone: {
		const HitZone *hitZone = _scene->_objectMap->getHitZone(objectIdToIndex(objectId));
		// A zone whose name the scene lacks is pointed at without one.
		if (hitZone->getNameIndex() < 0 || hitZone->getNameIndex() >= _scene->sceneStrings().stringsCount) {
			warning("SagaEngine::getObjectName no name %d for 0x%X", hitZone->getNameIndex(), objectId);
			return 0;
		}
		return _scene->getSceneString(hitZone->getNameIndex());
	}
	case kGameObjectActor:
		return _actor->actorName(_actor->getActor(objectId)->_nameNumber);
	case kGameObjectObject: {
		const ObjectEntry *obj = _actor->getObj(objectId);
		// The second game's object names come with its chapters.
		if (getGameType() != kGameTypeFirst) {
			const StringList &names = _actor->_objectNames;
			// A missing name here gives null without the warning that the first game's branch
			// prints.
			return obj->_nameNumber >= 0 && obj->_nameNumber < names.stringsCount ? names.getString(obj->_nameNumber) : 0;
		}
		if (obj->_nameNumber < 0 || obj->_nameNumber >= _script->_mainTexts.stringsCount) {
			warning("SagaEngine::getObjectName no name %d for 0x%X", obj->_nameNumber, objectId);
			return 0;
		}
		return _script->_mainTexts.getString(obj->_nameNumber);
	}
	default:
		warning("SagaEngine::getObjectName name not found for 0x%X", objectId);
		return 0;
	}
}

// A wrong number is fatal. Text 26, "OK", has no German version and comes out in English there
// too.
const char *SagaEngine::interfaceText(int textNumber) const {
	if (textNumber < 0 || textNumber >= (int)ARRAYSIZE(kInterfaceTexts))
		error("SagaEngine::interfaceText wrong text number %d", textNumber);
	const InterfaceText &text = kInterfaceTexts[textNumber];
	if (getLanguage() == Common::DE_DEU && text.german)
		return text.german;
	return text.english;
}

// When no excuse fits, the text is empty and voiceResource keeps the caller's value, so the caller
// should set it beforehand.
void SagaEngine::verbExcuse(int verb, Common::String &text, int &voiceResource) const {
	text = "";
	// -2 is the second game's number of the verbs it lacks.
	if (verb == -2)
		return;
	for (const VerbExcuse &excuse : kVerbExcuses) {
		// The table holds general verb types, while verb is the running game's own number, so each
		// type is translated before comparing.
		if (verb == _script->getVerbType(excuse.verbType)) {
			text = interfaceText(excuse.textNumber);
			voiceResource = excuse.voiceResource;
			return;
		}
	}
}

// Gives the resource description of a font by its position in the detected release's list; an
// index outside that list is fatal.
int SagaEngine::getFontDescription(int index) const {
	if (index < 0 || index >= _gameDescription->fontsCount)
		error("Assertion failed %s (%s, %d)", "index < _gameDescription->fontsCount", "engines/saga/detection", 64);
	return _gameDescription->fontDescriptions[index];
}

} // End of namespace Saga
