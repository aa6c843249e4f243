/*
 * Runs one scene at a time, from its resources to the events that show it, and takes it down
 * again. changeScene ends the current scene and calls loadScene, which finds the descriptor
 * through a table of scene numbers, loads the listed resources, hands each to the part of the
 * engine that uses it and queues the fades, scripts and music. start, next and skip do the same
 * for the opening, walking _sceneQueue. _sceneLoaded guards the order: endScene must run before
 * another scene is loaded. The remaining methods answer questions about the walk mask and doors,
 * and draw the background and the scene's texts.
 */
#include "engines/saga/scene.h"

#include "common/debug.h"
#include "common/file.h"
#include "common/util.h"
#include "engines/saga/actor.h"
#include "engines/saga/animation.h"
#include "engines/saga/events.h"
#include "engines/saga/font.h"
#include "engines/saga/interface.h"
#include "engines/saga/isomap.h"
#include "engines/saga/objectmap.h"
#include "engines/saga/palanim.h"
#include "engines/saga/puzzle.h"
#include "engines/saga/render.h"
#include "engines/saga/rscfile.h"
#include "engines/saga/script.h"
#include "engines/saga/sound.h"
#include "graphics/iff.h"
#include "gui/debugger.h"

#include <stdlib.h>
#include <string.h>

namespace Saga {

namespace {

const int kPortraitResetChapter = 6;

// The second game's last chapter, also reached as chapter -1, is the choice
// of the next character's story.
bool isChapterSelection(int chapter) {
	return chapter == -1 || chapter == 8;
}

// By type number, what each game's scene lists mean.
const int kFirstGameResourceTypes[] = {
	SAGA_ACTOR, SAGA_OBJECT, SAGA_BG_IMAGE, SAGA_BG_MASK, SAGA_UNKNOWN, SAGA_STRINGS, SAGA_OBJECT_MAP,
	SAGA_ACTION_MAP, SAGA_ISO_IMAGES, SAGA_ISO_MAP, SAGA_ISO_PLATFORMS, SAGA_ISO_METATILES, SAGA_ENTRY,
	SAGA_UNKNOWN, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM,
	SAGA_ISO_MULTI, SAGA_PAL_ANIM, SAGA_FACES, SAGA_PALETTE
};

// The two lists agree on most numbers up to 21, but 1 is unknown here, and 22 and 23 are two more
// animations. The types after them therefore sit two higher: the palette is 27 here and 25 in the
// first game.
const int kSecondGameResourceTypes[] = {
	SAGA_ACTOR, SAGA_UNKNOWN, SAGA_BG_IMAGE, SAGA_BG_MASK, SAGA_UNKNOWN, SAGA_STRINGS, SAGA_OBJECT_MAP,
	SAGA_ACTION_MAP, SAGA_ISO_IMAGES, SAGA_ISO_MAP, SAGA_ISO_PLATFORMS, SAGA_ISO_METATILES, SAGA_ENTRY,
	SAGA_UNKNOWN, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM, SAGA_ANIM,
	SAGA_ANIM, SAGA_ANIM, SAGA_ISO_MULTI, SAGA_PAL_ANIM, SAGA_FACES, SAGA_PALETTE
};

// Indexed by the SAGA_ value, not by the number in a scene list, so the order here must follow
// that enumeration.
const char *const kResourceTypeNames[] = {
	"SAGA_UNKNOWN", "SAGA_ACTOR", "SAGA_OBJECT", "SAGA_BG_IMAGE", "SAGA_BG_MASK", "SAGA_STRINGS",
	"SAGA_OBJECT_MAP", "SAGA_ACTION_MAP", "SAGA_ISO_IMAGES", "SAGA_ISO_MAP", "SAGA_ISO_PLATFORMS",
	"SAGA_ISO_METATILES", "SAGA_ENTRY", "SAGA_ANIM", "SAGA_ISO_MULTI", "SAGA_PAL_ANIM", "SAGA_FACES", "SAGA_PALETTE"
};

// Mask types 1 and 10 to 15 block until a script opens them.
const int kInitialDoorsState[kSceneDoorsCount] = {
	0, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF
};

const char kDummyResourceMark[] = "DUMMY!";
// The mark is compared without its terminator, so a resource of exactly these six bytes matches
// too.
const size_t kDummyResourceMarkLength = 6;
const int32 kSceneFadeMillis = 320;
// The first game's jigsaw puzzle is played in this scene.
const int kPuzzleSceneNumber = 26;
const int32 kDefaultMusicFlags = 0xFFFF;

// The demos show a picture and a few words in place of the scenes they
// leave out.
struct SceneSubstitute {
	int sceneNumber;
	const char *image;
	const char *title;
	const char *message;
};

const SceneSubstitute kSceneSubstitutes[] = {
	{ 7, "tycho.bbm", "The Home of Tycho Northpaw",
		"Tycho says he knows much about the northern lands. Can Rif convince the Dog to share this knowledge?" },
	{ 27, "sanctuar.bbm", "The Sanctuary of the Orb",
		"The scene of the crime may hold many clues, but will the servants of the Sanctuary trust Rif?" },
	{ 5, "ratdoor.bbm", "The Rat Complex",
		"The Rats hold many secrets that could guide Rif on his quest -- assuming he can get past the doorkeeper." },
	{ 2, "ferrets.bbm", "The Ferret Village",
		"The Ferrets enjoy making things and have the materials to do so. How can that help Rif?" },
	{ 67, "elkenter.bbm", "The Realm of the Forest King",
		"What aid can the noble King of the Elks provide to Rif and his companions?" },
	{ 3, "boarhall.bbm", "The Great Hall of the Boar King",
		"The King holds Rif's sweetheart hostage. Will the Boar provide any assistance to Rif?" },
};

const int kSubstituteTitleTop = 7;
const int kSubstituteTitleBottom = 27;
const int kSubstituteMessageLeft = 24;
const int kSubstituteMessageRightMargin = 11;
const int kSubstituteMessageHeight = 33;
// The hint under a substitute picture stands out from the usual status colour.
const int kSubstituteStatusColour = 96;

// The picture decoder, telling how many colours the picture brought.
class SubstitutePicture : public Graphics::PBMDecoder {
public:
	// colors is a reference to the caller's pointer: the decoder sets it to the array it
	// allocates, and the caller deletes that array.
	SubstitutePicture(Common::ReadStream &input, Graphics::Surface &surface, byte *&colors)
		: Graphics::PBMDecoder(input, surface, colors) {}
	uint32 colorCount() const { return _colorCount; }
};

struct ResourceTypeLoadMessage {
	int type;
	const char *message;
};

const ResourceTypeLoadMessage kIsometricResourceMessages[] = {
	{ SAGA_ISO_IMAGES, "Loading isometric images resource." },
	{ SAGA_ISO_MAP, "Loading isometric map resource." },
	{ SAGA_ISO_PLATFORMS, "Loading isometric platforms resource." },
	{ SAGA_ISO_METATILES, "Loading isometric metatiles resource." },
	{ SAGA_ISO_MULTI, "Loading isometric multi resource." },
};

// Sets the fields that nearly all events here need. Callers add duration, data or param2
// themselves before queueing the event.
Event makeEvent(uint32 type, uint32 code, int op, int32 param = 0) {
	Event event;
	event.type = type;
	event.code = code;
	event.op = op;
	event.param = param;
	return event;
}

// Forgets the pointers without freeing them, so free the pixel buffer first, as freeBackgrounds
// does. resourceBuffer merely points into an entry of the resource list, which frees it.
void clearImage(SceneImage &image) {
	image.loaded = false;
	image.w = image.h = 0;
	image.buffer = 0;
	image.bufferLength = 0;
	image.resourceBuffer = 0;
	image.resourceLength = 0;
	memset(image.pal, 0, sizeof(image.pal));
}

} // End of anonymous namespace

// The list pointer is dropped, not freed: _resourceList holds the same list, and endScene decides
// whether to free it.
void SceneDescription::reset() {
	flags = 0;
	resourceListResourceId = 0;
	endSlope = 0;
	beginSlope = 0;
	scriptModuleNumber = 0;
	sceneScriptEntrypointNumber = 0;
	startScriptEntrypointNumber = 0;
	musicResourceId = 0;
	resourceList = 0;
	resourceListCount = 0;
}

Scene::Scene(SagaEngine *vm)
	: _actionMap(0), _objectMap(0), _vm(vm), _sceneContext(0), _sceneLUT(0), _sceneCount(0), _sceneLoaded(false),
	  _sceneNumber(0), _chapterNumber(0), _outsetSceneNumber(0), _sceneResourceId(0), _inGame(false),
	  _loadDescription(false), _resourceListCount(0), _resourceList(0), _entryListCount(0), _entryList(0) {
	memset(_doorsState, 0, sizeof(_doorsState));
	memset(_fadePalette, 0, sizeof(_fadePalette));
	clearImage(_bg);
	clearImage(_bgMask);

	_sceneContext = _vm->_resource->findContext(kFileTypeResources, 0);
	if (!_sceneContext)
		error("Scene::Scene() scene context not found");

	const int lutResourceId = _vm->_resource->convertMacResourceId(_vm->getResourceDescription()->sceneTable);
	debug(3, "Loading scene LUT from resource %i", lutResourceId);
	byte *sceneLUTPointer;
	size_t sceneLUTLength;
	_vm->_resource->loadResource(_sceneContext, lutResourceId, sceneLUTPointer, sceneLUTLength);
	if (sceneLUTLength == 0)
		error("Scene::Scene() sceneLUTLength == 0");
	// The table holds one 16-bit resource id per scene, and its index is the scene number. 200
	// bytes make 100 scenes; an odd last byte is ignored.
	_sceneCount = (int)(sceneLUTLength / 2);
	// The extra byte keeps the request above zero when the table is too short for one entry, so a
	// null result can be taken as a failed allocation.
	_sceneLUT = (int *)malloc(_sceneCount * sizeof(int) + 1);
	if (!_sceneLUT)
		error("%s Memory allocation error.", "Scene::Scene()");
	MemoryReadStreamEndian readS(sceneLUTPointer, (uint32)sceneLUTLength, _sceneContext->isBigEndian);
	for (int i = 0; i < _sceneCount; i++) {
		_sceneLUT[i] = readS.readUint16();
		debug(8, "sceneNumber %i has resourceId %i", i, _sceneLUT[i]);
	}
	free(sceneLUTPointer);

	// This must come after the table is filled and while no scene is loaded, because the dump uses
	// the members that hold the current scene's description and list.
	if (gDebugLevel >= 10)
		dumpScenes();

	debug(3, "LUT has %d entries.", _sceneCount);
	_actionMap = new ObjectMap(_vm);
	_objectMap = new ObjectMap(_vm);
}

Scene::~Scene() {
	// A list read from resources is the scene's; one handed in with a
	// loaded scene's description is not.
	if (_loadDescription || !_sceneLoaded)
		free(_resourceList);
	delete _actionMap;
	delete _objectMap;
	free(_sceneLUT);
	free(_entryList);
	_sceneStrings.freeList();
	_textList.clear();
	_sceneQueue.clear();
}

void Scene::dumpScenes() {
	const int *types;
	int typesCount;
	getResourceTypes(types, typesCount);
	for (int i = 0; i < _sceneCount; i++) {
		// What loading the lists prints would hide the dump.
		const int debugLevel = gDebugLevel;
		// The level is put back before the debug calls below, which print at level 10 and would
		// otherwise be silent too.
		gDebugLevel = -1;
		loadSceneDescriptor(_sceneLUT[i]);
		loadSceneResourceList(_sceneDescription.resourceListResourceId);
		gDebugLevel = debugLevel;
		debug(10, "Dump Scene: number %i, descriptor resourceId %i, resourceList resourceId %i", i, _sceneLUT[i],
			_sceneDescription.resourceListResourceId);
		debug(10, "\tresourceListCount %i", (int)_resourceListCount);
		for (size_t j = 0; j < _resourceListCount; j++) {
			if (_resourceList[j].resourceType >= typesCount)
				error("wrong resource type %i", _resourceList[j].resourceType);
			// Two lookups: the number in the list gives the SAGA_ type through the game's own
			// table, and that type gives the name.
			debug(10, "\t%s resourceId %i", kResourceTypeNames[types[_resourceList[j].resourceType]],
				(int)_resourceList[j].resourceId);
		}
		// Freeing and clearing the list after each scene, and resetting the description at the
		// end, leaves no trace of the dump for the first real scene. No resource buffers were
		// loaded, so there are none to free.
		free(_resourceList);
		_resourceList = 0;
		_resourceListCount = 0;
	}
	_sceneDescription.reset();
}

int Scene::getHeight() const {
	// The second game's chapter selection has no panel: its room is the whole screen.
	const DisplayLayout &layout = _vm->getDisplayInfo();
	if (_vm->_interface && _vm->_interface->getMode() == kPanelChapterSelection)
		return layout.logicalHeight;
	return layout.sceneHeight;
}

const SceneEntry *Scene::getEntry(int index) const {
	if (index < 0 || index >= _entryListCount)
		error("Scene::getEntry wrong index (%d)", index);
	return &_entryList[index];
}

// ---- Changing scenes ----

void Scene::changeScene(int16 sceneNumber, int actorsEntrance, int transitionType, int chapter) {
	debug(5, "Scene::changeScene(%d, %d, %d, %d)", sceneNumber, actorsEntrance, transitionType, chapter);
	if (_vm->getFeatures() & kGameFeatureSceneSubstitutes) {
		for (const SceneSubstitute &substitute : kSceneSubstitutes) {
			if (substitute.sceneNumber == sceneNumber) {
				// This leaves before endScene, so the scene the player came from stays loaded
				// behind the picture.
				showSceneSubstitute(substitute.image, substitute.title, substitute.message);
				return;
			}
		}
	}
	LoadSceneParams sceneParams;
	sceneParams.sceneDescriptor = sceneNumber;
	sceneParams.loadFlag = kLoadBySceneNumber;
	sceneParams.transitionType = transitionType;
	sceneParams.actorsEntrance = actorsEntrance;
	sceneParams.chapter = chapter;
	// With kChapterOnlyScene loadScene changes the chapter and returns without loading a scene, so
	// the current one must not be taken down for it.
	if (sceneNumber != kChapterOnlyScene)
		endScene();
	loadScene(sceneParams);
}

void Scene::loadIsoResource(int resourceType, const byte *data, size_t length) {
	IsoMap *map = _vm->_isoMap;
	switch (resourceType) {
	case SAGA_ISO_IMAGES:
		map->loadImages(data, length);
		break;
	case SAGA_ISO_MAP:
		map->loadMap(data, length);
		break;
	case SAGA_ISO_PLATFORMS:
		map->loadPlatforms(data, length);
		break;
	case SAGA_ISO_METATILES:
		map->loadMetaTiles(data, length);
		break;
	// processSceneResources calls this for five isometric types, so SAGA_ISO_MULTI is the one left
	// for this branch.
	default:
		map->loadMulti(data, length);
		break;
	}
}

void Scene::showSceneSubstitute(const char *image, const char *title, const char *message) {
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	// The picture stays, with the scene kept under it, until the player
	// clicks; the palette of the scene comes back then.
	_vm->_interface->setMode(kPanelSceneSubstitute);
	Common::File file;
	// When the picture is missing or does not decode, the words are still drawn, over whatever the
	// back buffer holds.
	if (file.open(image)) {
		Graphics::Surface picture;
		byte *colors = 0;
		SubstitutePicture decoder(file, picture, colors);
		if (decoder.decode()) {
			backBuffer.blit(Common::Rect(picture.w, picture.h), (const byte *)picture.pixels);
			PalEntry palette[kPaletteColors];
			memset(palette, 0, sizeof(palette));
			// A picture of fewer colours leaves the rest black.
			const int colorCount = MIN<int>(decoder.colorCount(), kPaletteColors);
			for (int i = 0; i < colorCount && colors; i++) {
				palette[i].red = colors[i * 3];
				palette[i].green = colors[i * 3 + 1];
				palette[i].blue = colors[i * 3 + 2];
			}
			_vm->_gfx->setPalette(palette);
		}
		// Deleted on both paths, as a failed decode may or may not have set it; deleting null does
		// nothing.
		delete[] colors;
		picture.free();
	}
	const int fontId = _vm->_font->fontIdFor(kKnownFontMedium);
	const int color = _vm->KnownColor2ColorId(kKnownColorBrightWhite);
	const int effectColor = _vm->KnownColor2ColorId(kKnownColorBlack);
	const int width = _vm->getDisplayInfo().logicalWidth;
	const int height = getHeight();
	// The title is confined to a band at the top and the message to the 33 rows at the bottom. On
	// a display 320 wide the message runs from x 24 to x 309.
	_vm->_font->drawTextInRect(fontId, backBuffer, title, Common::Rect(0, kSubstituteTitleTop, width, kSubstituteTitleBottom),
		color, effectColor, kFontOutline);
	_vm->_font->drawTextInRect(fontId, backBuffer, message,
		Common::Rect(kSubstituteMessageLeft, height - kSubstituteMessageHeight, width - kSubstituteMessageRightMargin, height),
		color, effectColor, kFontOutline);
	_vm->_interface->showStatusText("Click or Press Return to continue. Press Q to quit.", kSubstituteStatusColour);
}

void Scene::start() {
	if (_sceneLoaded)
		error("Scene::start(): Error: Can't start game...scene already loaded");
	if (_inGame)
		error("Scene::start(): Error: Can't start game...game already started");
	_vm->_events->queueEvent(makeEvent(kEvTOneshot, kCursorEvent, kEventHide));
	switch (_vm->getGameType()) {
	case kGameTypeFirst:
		queueFirstGameIntro();
		break;
	case kGameTypeSecond:
		queueSecondGameIntro();
		break;
	default:
		error("Scene::start(): Error: Can't start game... gametype not supported");
	}
	// Loads the first scene and no more. It stays at the front of the queue while it plays, and
	// next removes it.
	if (!_sceneQueue.empty())
		loadScene(_sceneQueue.front());
}

void Scene::next() {
	if (!_sceneLoaded)
		error("Scene::next(): Error: Can't advance scene...no scene loaded");
	if (_inGame)
		error("Scene::next(): Error: Can't advance scene...game already started");
	// The scene is ended before its entry is removed and the next one loaded. After the last entry
	// the method returns with no scene loaded and an empty queue.
	endScene();
	if (_sceneQueue.empty())
		return;
	_sceneQueue.pop_front();
	if (!_sceneQueue.empty())
		loadScene(_sceneQueue.front());
}

void Scene::skip() {
	if (!_sceneLoaded)
		error("Scene::skip(): Error: Can't skip scene...no scene loaded");
	if (_inGame)
		error("Scene::skip(): Error: Can't skip scene...game already started");
	if (_sceneQueue.empty())
		error("Scene::skip(): Error: Can't skip scene...no scenes in queue");
	// The search starts behind the playing scene, so a scene that is itself a skip target can be
	// skipped. With A playing, then B, then C marked as a target, A and B are dropped and C is
	// loaded. Without a later target nothing changes and the scene plays on.
	SceneQueueList::iterator target = _sceneQueue.begin();
	for (++target; target != _sceneQueue.end(); ++target) {
		if (target->sceneSkipTarget)
			break;
	}
	if (target == _sceneQueue.end())
		return;
	while (_sceneQueue.begin() != target)
		_sceneQueue.pop_front();
	endScene();
	loadScene(_sceneQueue.front());
}

// Loads and starts the scene the parameters name, after the change of chapter if the second game
// asks for one. Most of the visible effects are queued as events and happen after this returns.
// The parameters are taken by reference and the scene number may be filled in, so a queue entry
// can be altered.
void Scene::loadScene(LoadSceneParams &loadSceneParams) {
	_vm->_events->queueEvent(makeEvent(kEvTOneshot, kCursorEvent, kEventSetBusyCursor));

	// The panel, items and chapter resources are replaced here, before any scene is touched. The
	// items are cleared before the chapter's first object is added, or that object would be lost
	// as well.
	if (_vm->getGameType() == kGameTypeSecond && loadSceneParams.chapter != kNoChapterChange) {
		if (loadSceneParams.loadFlag != kLoadBySceneNumber)
			error("loadScene wrong usage");
		// The sixth chapter's protagonist starts with the first face.
		if (loadSceneParams.chapter == kPortraitResetChapter) {
			_vm->_interface->setLeftPortrait(0);
			_vm->_interface->redraw();
		}
		_vm->_anim->clearCutaway();
		// The new chapter's modules take the static space of the old ones.
		_vm->_script->unloadModulesWhenIdle();
		_vm->_interface->clearItems();
		_vm->_resource->loadGlobalResources(loadSceneParams.chapter, loadSceneParams.actorsEntrance);
		// Every chapter starts with the first object of its list carried.
		_vm->_interface->addItem(kObjectIdBase);
		_vm->_interface->unlock();
		_vm->_interface->setMode(isChapterSelection(loadSceneParams.chapter) ? kPanelChapterSelection : kPanelMain);
		_inGame = true;
		_vm->_script->setVerb(_vm->_script->getVerbType(kVerbWalkTo));
		// Returning before the _sceneLoaded check is what lets a chapter change while a scene is
		// still loaded.
		if (loadSceneParams.sceneDescriptor == kChapterOnlyScene)
			return;
	}

	if (_sceneLoaded)
		error("Scene::loadScene(): Error, a scene is already loaded");

	// True means the resource list is read here and belongs to this object. kLoadByDescription
	// sets it to false, and endScene and the destructor then leave the list to its owner.
	_loadDescription = true;
	// The second game names no scene when it starts a chapter: the chapter's record does.
	if (_vm->getGameType() == kGameTypeSecond && loadSceneParams.loadFlag == kLoadBySceneNumber &&
			loadSceneParams.sceneDescriptor <= 0)
		loadSceneParams.sceneDescriptor = _vm->_resource->chapterRecord().protagonistScene;
	switch (loadSceneParams.loadFlag) {
	case kLoadByResourceId:
		// Scenes loaded by id or from a description have no number. The 0 here and the -1 below
		// both fail the test further down for numbers above 0, so the actors are not updated for
		// them.
		_sceneNumber = 0;
		_sceneResourceId = loadSceneParams.sceneDescriptor;
		break;
	case kLoadBySceneNumber:
		if (loadSceneParams.sceneDescriptor < 0 || loadSceneParams.sceneDescriptor >= _sceneCount)
			error("Scene::loadScene(): scene number %d is not in the scene table (%d scenes)",
				(int)loadSceneParams.sceneDescriptor, _sceneCount);
		_sceneNumber = loadSceneParams.sceneDescriptor;
		_sceneResourceId = _sceneLUT[_sceneNumber];
		break;
	case kLoadByDescription:
		_sceneNumber = -1;
		_sceneResourceId = -1;
		if (!loadSceneParams.sceneDescription)
			error("Assertion failed %s (%s, %d)", "loadSceneParams->sceneDescription != NULL", "engines/saga/scene", __LINE__);
		if (!loadSceneParams.sceneDescription->resourceList)
			error("Assertion failed %s (%s, %d)", "loadSceneParams->sceneDescription->resourceList != NULL",
				"engines/saga/scene", __LINE__);
		// The list is borrowed, but the buffers that get loaded into its entries are not: endScene
		// frees those in either case.
		_loadDescription = false;
		_sceneDescription = *loadSceneParams.sceneDescription;
		_resourceList = loadSceneParams.sceneDescription->resourceList;
		_resourceListCount = loadSceneParams.sceneDescription->resourceListCount;
		break;
	default:
		break;
	}

	debug(3, "Loading scene number %d:", _sceneNumber);
	if (_loadDescription) {
		debug(3, "Loading scene resource %i", _sceneResourceId);
		loadSceneDescriptor(_sceneResourceId);
		loadSceneResourceList(_sceneDescription.resourceListResourceId);
	} else {
		debug(3, "Loading memory scene resource");
	}

	// All buffers are loaded before any is processed. They stay in the list until endScene,
	// because the background and mask keep pointers to them.
	for (size_t i = 0; i < _resourceListCount; i++) {
		SceneResourceData &entry = _resourceList[i];
		if (entry.invalid)
			continue;
		_vm->_resource->loadResource(_sceneContext, entry.resourceId, entry.buffer, entry.size);
		// The size is tested first so that a shorter resource is not read past its end. A marked
		// entry is skipped by processSceneResources, while its buffer is still freed with the
		// list.
		if (entry.size >= kDummyResourceMarkLength && memcmp(entry.buffer, kDummyResourceMark, kDummyResourceMarkLength) == 0) {
			entry.invalid = true;
			warning("DUMMY resource %i", (int)entry.resourceId);
		}
	}

	// This has to precede the code below: getBGInfo takes the size of the background that is
	// decoded here.
	processSceneResources();

	const int displayWidth = _vm->getDisplayInfo().logicalWidth;
	if (isIsoScene()) {
		_outsetSceneNumber = _sceneNumber;
		_sceneClip = Common::Rect(0, 0, displayWidth, getHeight());
	} else {
		BGInfo backGroundInfo;
		getBGInfo(backGroundInfo);
		_sceneClip = backGroundInfo.bounds;
		// Only a picture that covers the scene area becomes the outset scene. A smaller one is an
		// inset, so the number of the scene around it is kept, and save writes both numbers.
		if (backGroundInfo.bounds.width() >= displayWidth && backGroundInfo.bounds.height() >= getHeight())
			_outsetSceneNumber = _sceneNumber;
	}

	_sceneLoaded = true;
	// Everything in a chain runs in the order it was chained. Without a fade this event heads the
	// chain; with one, the fade to black becomes the head instead and the later events are chained
	// to that.
	Event *chainHead = _vm->_events->chainEvent(0, makeEvent(kEvTOneshot, kGraphicsEvent, kEventClearFlag, RF_PLACARD));

	const bool fade = loadSceneParams.transitionType == kTransitionFade;
	if (fade) {
		// The panel goes dark with the old scene; the chain lifts this
		// once the screen is black.
		if (_vm->_interface) {
			_vm->_interface->setFadeMode(kFadeOut);
			_vm->_interface->redraw();
		}
		if (_vm->_gfx)
			_vm->_gfx->getCurrentPal(_fadePalette);
		Event toBlack = makeEvent(kEvTImmediate, kPalEvent, kEventPalToBlack);
		toBlack.duration = kSceneFadeMillis;
		// The event keeps a pointer and runs after this method has returned, so the palette has to
		// be a member. The same goes for _bg.pal in the fade back in.
		toBlack.data = _fadePalette;
		chainHead = _vm->_events->queueEvent(toBlack);
		_vm->_events->chainEvent(chainHead, makeEvent(kEvTImmediate, kInterfaceEvent, kEventSetFadeMode, kNoFade));
		// The new background is put up without its palette, so the swap happens while the screen
		// is black.
		_vm->_events->chainEvent(chainHead, makeEvent(kEvTImmediate, kBgEvent, kEventDisplay, kKeepPalette));
	}

	// The start script is chained between the two halves of the fade, so with a fade it begins
	// while the screen is dark. Entry point 0 means there is none.
	if (_sceneDescription.startScriptEntrypointNumber > 0) {
		_vm->_events->chainEvent(chainHead, scriptEvent(kEventExecBlocking, _sceneDescription.scriptModuleNumber,
			_sceneDescription.startScriptEntrypointNumber, 0, _sceneNumber, loadSceneParams.actorsEntrance));
	}

	if (fade) {
		_vm->_events->chainEvent(chainHead, makeEvent(kEvTImmediate, kInterfaceEvent, kEventSetFadeMode, kFadeIn));
		Event fromBlack = makeEvent(kEvTImmediate, kPalEvent, kEventBlackToPal);
		fromBlack.duration = kSceneFadeMillis;
		fromBlack.data = _bg.pal;
		_vm->_events->chainEvent(chainHead, fromBlack);
		_vm->_events->chainEvent(chainHead, makeEvent(kEvTImmediate, kInterfaceEvent, kEventSetFadeMode, kNoFade));
	}

	// A scene with its own procedure, such as one of the opening, builds its events there. The
	// music, background, palette cycling and scene script below are then left to it.
	if (loadSceneParams.sceneProc) {
		loadSceneParams.sceneProc(kSceneProcBegin, this);
	} else {
		// The interface's main panel follows once the interface exists.
		if (!_inGame && _vm->getGameType() == kGameTypeFirst) {
			_inGame = true;
			if (_vm->_interface)
				_vm->_interface->setMode(kPanelMain);
		}
		if (_vm->_sound)
			_vm->_sound->stopAll();
		if (_vm->getGameType() == kGameTypeFirst) {
			// A negative number means silence and stops the music that is still playing from the
			// previous scene.
			if (_sceneDescription.musicResourceId >= 0) {
				Event music = makeEvent(kEvTOneshot, kMusicEvent, kEventPlay, _sceneDescription.musicResourceId);
				music.param2 = kDefaultMusicFlags;
				_vm->_events->queueEvent(music);
			} else {
				_vm->_events->queueEvent(makeEvent(kEvTOneshot, kMusicEvent, kEventStop));
			}
		}
		_vm->_events->queueEvent(makeEvent(kEvTOneshot, kBgEvent, kEventDisplay, kSetPalette));
		_vm->_events->queueEvent(makeEvent(kEvTOneshot, kPalAnimEvent, kEventCycleStart));
		// Unlike the start script this one does not block, and it is queued after the background
		// event instead of being part of the chain.
		if (_sceneDescription.sceneScriptEntrypointNumber > 0) {
			_vm->_events->queueEvent(scriptEvent(kEventExecNonBlocking, _sceneDescription.scriptModuleNumber,
				_sceneDescription.sceneScriptEntrypointNumber, _vm->_script->getVerbType(kVerbEnter), _sceneNumber,
				loadSceneParams.actorsEntrance));
		}
		debug(3, "Scene started");
	}

	// Runs last among the loading steps because the entrance refers to the entry list that
	// processSceneResources has filled.
	if (_sceneNumber > 0 && _sceneNumber != kPuzzleSceneNumber && _vm->_actor && _vm->_actor->actorCount() > 0)
		_vm->_actor->updateActorsScene(loadSceneParams.actorsEntrance);
	if (_sceneNumber == kPuzzleSceneNumber && _vm->getGameType() == kGameTypeFirst && _vm->_puzzle)
		_vm->_puzzle->execute();

	if (_sceneDescription.flags & kSceneFlagShowCursor)
		_vm->_events->queueEvent(makeEvent(kEvTOneshot, kInterfaceEvent, kEventActivate));
	_vm->_events->queueEvent(makeEvent(kEvTOneshot, kCursorEvent, kEventSetNormalCursor));
}

// Takes down the loaded scene in an order that matters: threads stop first, the picture is copied
// before it is freed, and _sceneLoaded is cleared last. Without a loaded scene it does nothing, so
// changeScene can call it each time.
void Scene::endScene() {
	if (!_sceneLoaded)
		return;
	debug(3, "Ending scene...");
	_vm->_script->stopAllThreads();
	_vm->_script->_skipSpeech = false;

	// An inset scene loaded next is drawn over what this one leaves.
	Surface *backGround = _vm->_render->getBackGroundSurface();
	// An isometric scene has no background picture, and the opening may have drawn over its own,
	// so for these the back buffer is kept. Otherwise the clean picture is copied, without the
	// actors.
	if (isIsoScene() || !_inGame) {
		Surface &backBuffer = _vm->_gfx->getBackBuffer();
		backGround->blit(Common::Rect(backBuffer.w, backBuffer.h), (const byte *)backBuffer.pixels);
	} else {
		BGInfo bgInfo;
		getBGInfo(bgInfo);
		if (bgInfo.buffer)
			backGround->blit(bgInfo.bounds, bgInfo.buffer);
	}

	// This must follow the copy above, since bgInfo.buffer points at the pixels freed here.
	freeBackgrounds();
	for (size_t i = 0; i < _resourceListCount; i++) {
		// Entries that were never loaded hold null from calloc, which free accepts. Clearing the
		// pointer matters for a borrowed list, which outlives the scene.
		free(_resourceList[i].buffer);
		_resourceList[i].buffer = 0;
	}
	if (_loadDescription)
		free(_resourceList);
	_resourceList = 0;
	_resourceListCount = 0;
	_sceneDescription.reset();

	_vm->_anim->dropAll();
	if (_vm->_palanim)
		_vm->_palanim->freePalAnim();
	_objectMap->freeMem();
	_actionMap->freeMem();
	_vm->_isoMap->freeMem();
	free(_entryList);
	// loadSceneEntryList stops the game when it finds a list already here, so the pointer must be
	// null before the next scene.
	_entryList = 0;
	_entryListCount = 0;
	_sceneStrings.freeList();
	// Left in the queue, the old scene's events would run against the next one, with its
	// background and its scripts.
	_vm->_events->clearEvents();
	// The events just dropped may hold the end of a fade; the panel must
	// not stay faded out for the next scene.
	if (_vm->_interface)
		_vm->_interface->setFadeMode(kNoFade);
	// addTextEntry gave out pointers into this list, which end here; the script is told to forget
	// its placard text in the same step.
	_textList.clear();
	if (_vm->_script)
		_vm->_script->forgetPlacardText();
	_sceneLoaded = false;
}

// Frees the decoded pixels only. The raw resources behind them belong to the resource list and are
// freed with it.
void Scene::freeBackgrounds() {
	free(_bg.buffer);
	free(_bgMask.buffer);
	clearImage(_bg);
	clearImage(_bgMask);
}

// ---- Resources ----

void Scene::getResourceTypes(const int *&types, int &typesCount) const {
	if (_vm->getGameType() == kGameTypeSecond) {
		types = kSecondGameResourceTypes;
		typesCount = ARRAYSIZE(kSecondGameResourceTypes);
	} else {
		types = kFirstGameResourceTypes;
		typesCount = ARRAYSIZE(kFirstGameResourceTypes);
	}
}

void Scene::loadSceneDescriptor(uint32 resourceId) {
	// Resetting first means that id 0, or a resource of the wrong size, leaves a description of
	// zeros. Its list id is then 0 as well, and loadSceneResourceList gives an empty list for
	// that.
	_sceneDescription.reset();
	if (resourceId == 0)
		return;
	byte *sceneDescriptorData;
	size_t sceneDescriptorDataLength;
	_vm->_resource->loadResource(_sceneContext, resourceId, sceneDescriptorData, sceneDescriptorDataLength);
	if (sceneDescriptorDataLength == kSceneDescriptorSize) {
		MemoryReadStreamEndian readS(sceneDescriptorData, (uint32)sceneDescriptorDataLength, _sceneContext->isBigEndian);
		// The fields are read in the order they are stored, so the order of these lines is part of
		// the file format.
		_sceneDescription.flags = readS.readSint16();
		_sceneDescription.resourceListResourceId = readS.readSint16();
		_sceneDescription.endSlope = readS.readSint16();
		_sceneDescription.beginSlope = readS.readSint16();
		_sceneDescription.scriptModuleNumber = readS.readUint16();
		_sceneDescription.sceneScriptEntrypointNumber = readS.readUint16();
		_sceneDescription.startScriptEntrypointNumber = readS.readUint16();
		_sceneDescription.musicResourceId = readS.readSint16();
	}
	free(sceneDescriptorData);
}

void Scene::loadSceneResourceList(uint32 resourceId) {
	// A list read while another is loaded replaces it with what it loaded.
	for (size_t i = 0; i < _resourceListCount; i++)
		free(_resourceList[i].buffer);
	free(_resourceList);
	_resourceList = 0;
	_resourceListCount = 0;
	if (resourceId == 0)
		return;
	byte *resourceListData;
	size_t resourceListDataLength;
	_vm->_resource->loadResource(_sceneContext, resourceId, resourceListData, resourceListDataLength);
	// A length that is not a whole number of entries is taken as no list at all instead of being
	// cut short.
	if (resourceListDataLength % kSceneResourceEntrySize == 0 && resourceListDataLength > 0) {
		MemoryReadStreamEndian readS(resourceListData, (uint32)resourceListDataLength, _sceneContext->isBigEndian);
		_resourceListCount = resourceListDataLength / kSceneResourceEntrySize;
		debug(3, "Scene resource list contains %i entries", (int)_resourceListCount);
		// calloc leaves each buffer null, so the list can be freed before, or without, its
		// resources being loaded.
		_resourceList = (SceneResourceData *)calloc(_resourceListCount, sizeof(SceneResourceData));
		if (!_resourceList)
			error("%s Memory allocation error.", "Scene::loadSceneResourceList");
		debug(3, "Loading scene resource list");
		for (size_t i = 0; i < _resourceListCount; i++) {
			_resourceList[i].resourceId = readS.readUint16();
			_resourceList[i].resourceType = readS.readUint16();
			// Demo data lists resources their files do not hold.
			_resourceList[i].invalid = _resourceList[i].resourceId >= _sceneContext->count;
		}
	}
	free(resourceListData);
}

void Scene::loadSceneEntryList(const byte *resourcePointer, size_t resourceLength) {
	// One entry list per scene: a second one in the same resource list ends up here and is fatal.
	if (_entryList)
		error("Scene::loadSceneEntryList entryList != NULL");
	_entryListCount = (int)(resourceLength / kSceneEntrySize);
	// Asking for at least one element keeps the pointer non-null for an empty resource, so a
	// second list is still noticed by the check above.
	_entryList = (SceneEntry *)calloc(_entryListCount ? _entryListCount : 1, sizeof(SceneEntry));
	if (!_entryList)
		error("%s Memory allocation error.", "Scene::loadSceneEntryList");
	MemoryReadStreamEndian readS(resourcePointer, (uint32)resourceLength, _sceneContext->isBigEndian);
	for (int i = 0; i < _entryListCount; i++) {
		_entryList[i].x = readS.readSint16();
		_entryList[i].y = readS.readSint16();
		_entryList[i].z = readS.readSint16();
		_entryList[i].facing = readS.readUint16();
	}
}

// Passes each loaded resource to its user in list order. The number in the list is turned into a
// SAGA_ type first, because the two games number some types differently.
void Scene::processSceneResources() {
	const int *types;
	int typesCount;
	getResourceTypes(types, typesCount);

	for (size_t i = 0; i < _resourceListCount; i++) {
		SceneResourceData &entry = _resourceList[i];
		if (entry.invalid)
			continue;
		const byte *resourceData = entry.buffer;
		const size_t resourceDataLength = entry.size;
		// The number indexes the type table in the next step, so one outside the table has to stop
		// here.
		if (entry.resourceType < 0 || entry.resourceType >= typesCount)
			error("Scene::processSceneResources() wrong resource type %i", entry.resourceType);
		const int resourceType = types[entry.resourceType];

		switch (resourceType) {
		case SAGA_UNKNOWN:
			warning("UNKNOWN resourceType %i", entry.resourceType);
			break;
		case SAGA_ACTOR:
			warning("STUB: unimplemeted handler of SAGA_ACTOR resource");
			break;
		case SAGA_OBJECT:
			break;
		case SAGA_BG_IMAGE: {
			if (_bg.loaded)
				error("Scene::processSceneResources() Multiple background resources encountered");
			debug(3, "Loading background resource.");
			_bg.resourceBuffer = entry.buffer;
			_bg.resourceLength = entry.size;
			// The player sees the dialog the other damaged files show.
			if (_vm->decodeBGImage(_bg.resourceBuffer, _bg.resourceLength, &_bg.buffer, &_bg.bufferLength, &_bg.w, &_bg.h) != 0) {
				_vm->showErrorDialog("Error loading game resources.");
				error("Scene::processSceneResources() Error loading background resource %i", (int)entry.resourceId);
			}
			_bg.loaded = true;
			// Without a palette in the picture the loop does not run, and _bg.pal keeps the black
			// that clearImage gave it.
			const byte *palette = _vm->getImagePal(_bg.resourceBuffer, _bg.resourceLength);
			for (int c = 0; c < kPaletteColors && palette; c++) {
				_bg.pal[c].red = palette[c * 3 + 0];
				_bg.pal[c].green = palette[c * 3 + 1];
				_bg.pal[c].blue = palette[c * 3 + 2];
			}
			break;
		}
		case SAGA_BG_MASK:
			if (_bgMask.loaded)
				error("Scene::ProcessSceneResources(): Duplicate background mask resource encountered");
			debug(3, "Loading BACKGROUND MASK resource.");
			_bgMask.resourceBuffer = entry.buffer;
			_bgMask.resourceLength = entry.size;
			// A mask that does not decode leaves the scene without one, so
			// everywhere is walkable rather than the game stopping.
			if (_vm->decodeBGImage(_bgMask.resourceBuffer, _bgMask.resourceLength, &_bgMask.buffer, &_bgMask.bufferLength,
					&_bgMask.w, &_bgMask.h, true) != 0) {
				warning("Scene::processSceneResources() the walk mask %i does not decode", (int)entry.resourceId);
				// The loaded flag stays false, which is what canWalk, getBGMaskType and
				// offscreenPath go by. The null pointer gives freeBackgrounds nothing to free.
				_bgMask.buffer = 0;
				break;
			}
			_bgMask.loaded = true;
			// The mask keeps its own row length; only the part on screen counts.
			_bgMask.w = MIN(_bgMask.w, _vm->getDisplayInfo().logicalWidth);
			_bgMask.h = MIN(_bgMask.h, getHeight());
			debug(4, "BACKGROUND MASK width=%d height=%d length=%d", _bgMask.w, _bgMask.h, (int)_bgMask.bufferLength);
			break;
		case SAGA_STRINGS:
			debug(3, "Loading scene strings resource...");
			_vm->loadStrings(_sceneStrings, resourceData, resourceDataLength);
			break;
		case SAGA_OBJECT_MAP:
			debug(3, "Loading object map resource...");
			_objectMap->load(resourceData, resourceDataLength);
			break;
		case SAGA_ACTION_MAP:
			debug(3, "Loading action map resource...");
			_actionMap->load(resourceData, resourceDataLength);
			break;
		case SAGA_ISO_IMAGES:
		case SAGA_ISO_MAP:
		case SAGA_ISO_PLATFORMS:
		case SAGA_ISO_METATILES:
		case SAGA_ISO_MULTI:
			// The scene's flags decide whether the map or the background is drawn, so isometric
			// data in a scene without the flag is treated as damage.
			if (!(_sceneDescription.flags & kSceneFlagISO))
				error("Scene::ProcessSceneResources(): not Iso mode");
			for (const ResourceTypeLoadMessage &row : kIsometricResourceMessages) {
				if (row.type == resourceType)
					debug(3, "%s", row.message);
			}
			loadIsoResource(resourceType, resourceData, resourceDataLength);
			break;
		case SAGA_ENTRY:
			debug(3, "Loading entry list resource...");
			loadSceneEntryList(resourceData, resourceDataLength);
			break;
		case SAGA_ANIM: {
			// The animation's slot comes from its type number, not from its position in the list,
			// so a list may leave slots out or name them in any order.
			const int animId = entry.resourceType - kSceneAnimationTypeBase;
			debug(3, "Loading animation resource animId=%i", animId);
			_vm->_anim->load(animId, resourceData, resourceDataLength);
			break;
		}
		case SAGA_PAL_ANIM:
			debug(3, "Loading palette animation resource.");
			_vm->_palanim->loadPalAnim(resourceData, resourceDataLength);
			break;
		case SAGA_FACES:
			// The portraits are loaded by resource id, not from the buffer read here. The second
			// game's entry is accepted and ignored.
			if (_vm->getGameType() == kGameTypeFirst)
				_vm->_interface->loadSpeakerPortraits((int)entry.resourceId);
			break;
		case SAGA_PALETTE: {
			if (resourceDataLength < kScenePaletteBytes)
				error("Too small scene palette %i", (int)resourceDataLength);
			PalEntry palette[kPaletteColors];
			for (int c = 0; c < kPaletteColors; c++) {
				palette[c].red = resourceData[c * 3 + 0];
				palette[c].green = resourceData[c * 3 + 1];
				palette[c].blue = resourceData[c * 3 + 2];
			}
			// Sets the palette at once instead of through an event, and leaves _bg.pal as it is,
			// so a later fade in still uses the background's own colours.
			_vm->_gfx->setPalette(palette);
			break;
		}
		default:
			break;
		}
	}
}

// ---- Walk mask, doors and drawing ----

void Scene::getBGInfo(BGInfo &bgInfo) {
	bgInfo.buffer = _bg.buffer;
	bgInfo.bufferLength = _bg.bufferLength;
	// A picture smaller than the scene area is centred in it. One 200 wide on a display 320 wide
	// starts at x 60 and ends at 260; one at least as wide starts at 0. The buffer is lent and
	// lasts until endScene.
	int x = 0, y = 0;
	const int displayWidth = _vm->getDisplayInfo().logicalWidth;
	if (_bg.w < displayWidth)
		x = (displayWidth - _bg.w) / 2;
	if (_bg.h < getHeight())
		y = (getHeight() - _bg.h) / 2;
	bgInfo.bounds = Common::Rect(x, y, x + _bg.w, y + _bg.h);
}

void Scene::getBGMaskInfo(int &width, int &height, byte *&buffer, size_t &bufferLength) {
	// Callers must know that there is a mask before they ask; the other mask methods answer
	// without one. The buffer is lent, not copied.
	if (!_bgMask.loaded)
		error("Scene::getBGMaskInfo _bgMask not loaded");
	width = _bgMask.w;
	height = _bgMask.h;
	buffer = _bgMask.buffer;
	bufferLength = _bgMask.bufferLength;
}

int Scene::getBGMaskType(const Common::Point &testPoint) {
	if (!_bgMask.loaded)
		return 0;
	// Points off the mask have no type rather than reading past it.
	if (testPoint.x < 0 || testPoint.y < 0 || testPoint.x >= _bgMask.w || testPoint.y >= _bgMask.h)
		return 0;
	const size_t offset = (size_t)testPoint.y * _bgMask.w + testPoint.x;
	if (offset >= _bgMask.bufferLength)
		return 0;
	// The type is the upper half of the byte: 0xB2 gives 11, which kInitialDoorsState starts as
	// closed.
	return (_bgMask.buffer[offset] >> 4) & 0xF;
}

// Turns the mask's type into an answer through _doorsState, where 0 is open. A point of type 1 is
// blocked after initDoorsState and becomes walkable after setDoorState(1, 0). Points off the mask,
// and all points when there is none, are walkable.
bool Scene::canWalk(const Common::Point &testPoint) {
	if (!_bgMask.loaded)
		return true;
	if (testPoint.x < 0 || testPoint.y < 0 || testPoint.x >= _bgMask.w || testPoint.y >= _bgMask.h)
		return true;
	return _doorsState[getBGMaskType(testPoint)] == 0;
}

// Pulls a point outside the mask back onto it and returns true if it had to move. On a mask of 320
// by 137, (-5, 200) is clamped to (0, 136) and then raised to (0, 135), as a moved point is kept
// off the last row. A point already inside is left alone, even on that row.
bool Scene::offscreenPath(Common::Point &testPoint) {
	if (!_bgMask.loaded)
		return false;
	Common::Point point;
	point.x = CLIP<int>(testPoint.x, 0, _bgMask.w - 1);
	point.y = CLIP<int>(testPoint.y, 0, _bgMask.h - 1);
	if (point == testPoint)
		return false;
	if (point.y >= _bgMask.h - 1)
		point.y = _bgMask.h - 2;
	testPoint = point;
	return true;
}

void Scene::getSlopes(int &beginSlope, int &endSlope) {
	// The description counts slopes up from the bottom of the scene, and callers get rows counted
	// from the top: in a scene 137 high a stored 20 becomes 117.
	beginSlope = getHeight() - _sceneDescription.beginSlope;
	endSlope = getHeight() - _sceneDescription.endSlope;
}

void Scene::initDoorsState() {
	// loadScene and endScene do not call this themselves, so a change of scene alone does not
	// close the doors again.
	memcpy(_doorsState, kInitialDoorsState, sizeof(_doorsState));
}

void Scene::setDoorState(int doorNumber, int doorState) {
	if (doorNumber < 0 || doorNumber >= kSceneDoorsCount)
		error("Scene::setDoorState wrong doorNumber");
	_doorsState[doorNumber] = doorState;
}

int Scene::getDoorState(int doorNumber) const {
	if (doorNumber < 0 || doorNumber >= kSceneDoorsCount)
		error("Scene::getDoorState wrong doorNumber");
	return _doorsState[doorNumber];
}

void Scene::draw() {
	if (isIsoScene()) {
		_vm->_isoMap->adjustScroll(false);
		_vm->_isoMap->draw(_vm->_gfx->getBackBuffer());
		return;
	}
	// The background surface is drawn, not _bg.buffer: around an inset it still holds what
	// endScene copied there from the scene before.
	Surface *backGround = _vm->_render->getBackGroundSurface();
	Common::Rect rect(backGround->w, backGround->h);
	// Cutting the rectangle at the scene's height keeps the copy off the rows below it. The width
	// is unchanged, so the source rows still line up.
	if (_sceneClip.bottom < backGround->h)
		rect.bottom = getHeight();
	_vm->_gfx->getBackBuffer().blit(rect, (const byte *)backGround->pixels);
}

void Scene::drawTextList() {
	Surface &backBuffer = _vm->_gfx->getBackBuffer();
	for (const TextListEntry &entry : _textList) {
		// An entry can be in the list without being shown, either because it is switched off or
		// because it has no text yet.
		if (!entry.display || !entry.text)
			continue;
		const int fontId = _vm->_font->fontIdFor(entry.font);
		const int color = _vm->KnownColor2ColorId(entry.knownColor);
		const int effectColor = _vm->KnownColor2ColorId(entry.effectKnownColor);
		if (entry.useRect)
			_vm->_font->drawTextInRect(fontId, backBuffer, entry.text, entry.rect, color, effectColor, entry.flags);
		else
			_vm->_font->drawText(fontId, backBuffer, entry.text, entry.point, color, effectColor, entry.flags);
	}
}

TextListEntry *Scene::addTextEntry(const TextListEntry &entry) {
	// Returns the address of the list's own copy, through which the caller can change the text
	// later and which removeTextEntry needs. It holds until that call or endScene.
	return &*_textList.insert(_textList.end(), entry);
}

void Scene::removeTextEntry(const TextListEntry *entry) {
	for (TextList::iterator i = _textList.begin(); i != _textList.end(); ++i) {
		// Entries are matched by address, not by content, so of two equal texts the right one
		// goes. An address that is not in the list is ignored.
		if (&*i == entry) {
			_textList.erase(i);
			return;
		}
	}
}

// ---- Console ----

void Scene::cmdSceneChange(int argc, const char **argv) {
	GUI::Debugger *console = _vm->getDebugger();
	// A missing argument and a word that is not a number both become 0, which the check below
	// refuses.
	const int sceneNumber = argc > 1 ? atoi(argv[1]) : 0;
	if (sceneNumber < 1 || sceneNumber >= _sceneCount) {
		if (console)
			console->consolePrintf("Invalid scene number.\n");
		return;
	}
	// The queue is emptied so that what is left of the opening does not follow the scene chosen
	// here.
	clearSceneQueue();
	changeScene((int16)sceneNumber, 0, kTransitionNoFade);
}

void Scene::cmdActionMapInfo() {
	_actionMap->cmdInfo();
}

void Scene::cmdObjectMapInfo() {
	_objectMap->cmdInfo();
}

} // End of namespace Saga
