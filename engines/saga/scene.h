#ifndef SAGA_SCENE_H
#define SAGA_SCENE_H

#include "common/list.h"
#include "common/rect.h"
#include "common/types.h"
#include "engines/saga/gfx.h"
#include "engines/saga/saga.h"

namespace Saga {

struct ResourceContext;
class ObjectMap;

enum SceneFlags {
	kSceneFlagISO = 1 << 0,
	kSceneFlagShowCursor = 1 << 1
};

// The engine's own kinds of scene resources; each game numbers them in
// its own way (Scene::getResourceTypes).
enum SAGAResourceTypes {
	SAGA_UNKNOWN,
	SAGA_ACTOR,
	SAGA_OBJECT,
	SAGA_BG_IMAGE,
	SAGA_BG_MASK,
	SAGA_STRINGS,
	SAGA_OBJECT_MAP,
	SAGA_ACTION_MAP,
	SAGA_ISO_IMAGES,
	SAGA_ISO_MAP,
	SAGA_ISO_PLATFORMS,
	SAGA_ISO_METATILES,
	SAGA_ENTRY,
	SAGA_ANIM,
	SAGA_ISO_MULTI,
	SAGA_PAL_ANIM,
	SAGA_FACES,
	SAGA_PALETTE
};

enum {
	kSceneDescriptorSize = 16,
	kSceneResourceEntrySize = 4,
	kSceneEntrySize = 8,
	kSceneDoorsCount = 16,
	kScenePaletteBytes = 768,
	// The first type number of the scenes' animations; the rest give their ids.
	kSceneAnimationTypeBase = 14
};

enum SceneLoadFlags {
	kLoadByResourceId = 0,
	kLoadBySceneNumber = 1,
	kLoadByDescription = 2
};

enum SceneTransitionType {
	kTransitionNoFade = 0,
	kTransitionFade = 1
};

// The chapter of a scene request that changes no chapter.
const int kNoChapterChange = -2;
// The scene of a second-game request that loads a chapter alone.
const int kChapterOnlyScene = -2;

struct SceneResourceData {
	uint32 resourceId;
	int resourceType;
	byte *buffer;
	size_t size;
	bool invalid;
};

struct SceneDescription {
	int16 flags;
	int16 resourceListResourceId;
	int16 endSlope;
	int16 beginSlope;
	uint16 scriptModuleNumber;
	uint16 sceneScriptEntrypointNumber;
	uint16 startScriptEntrypointNumber;
	int16 musicResourceId;
	SceneResourceData *resourceList;
	size_t resourceListCount;

	SceneDescription() { reset(); }
	void reset();
};

struct SceneEntry {
	int x, y, z;
	int facing;
};

struct SceneImage {
	bool loaded;
	int w;
	int h;
	byte *buffer;
	size_t bufferLength;
	byte *resourceBuffer;
	size_t resourceLength;
	PalEntry pal[kPaletteColors];
};

struct BGInfo {
	Common::Rect bounds;
	byte *buffer;
	size_t bufferLength;
};

// A text over the scene. Colours and the font are the known ones.
struct TextListEntry {
	bool display;
	bool useRect;
	Common::Point point;
	Common::Rect rect;
	int knownColor;
	int effectKnownColor;
	int flags;
	int font;
	const char *text;

	TextListEntry() : display(false), useRect(false), knownColor(0), effectKnownColor(0), flags(0), font(0), text(0) {}
};

typedef Common::List<TextListEntry> TextList;

class Scene;
// Called with 0 once its scene is loaded; it takes the place of the scene's
// own start.
typedef int (*SceneProc)(int param, void *refCon);

enum SceneProcParams {
	kSceneProcBegin = 0,
	kSceneProcEnd = 1
};

struct LoadSceneParams {
	int32 sceneDescriptor;
	int loadFlag;
	SceneDescription *sceneDescription;
	SceneProc sceneProc;
	bool sceneSkipTarget;
	int transitionType;
	int actorsEntrance;
	int chapter;

	LoadSceneParams()
		: sceneDescriptor(0), loadFlag(kLoadByResourceId), sceneDescription(0), sceneProc(0), sceneSkipTarget(false),
		  transitionType(kTransitionNoFade), actorsEntrance(0), chapter(kNoChapterChange) {}
};

typedef Common::List<LoadSceneParams> SceneQueueList;

struct Event;

// One narration line of the first game's intro.
struct IntroDialogue {
	uint32 i_voice_rn;
	const char *text;
};

enum IntroCreditType {
	kCreditHeading = 0,
	kCreditName = 1
};

// One credit line: the language (-1 every one) and the editions (a mask of
// floppy 1, CD 2, Macintosh 4, Rurovazu 8) that show it.
struct IntroCredit {
	int32 lang;
	int32 game;
	int32 type;
	const char *string;
};

enum {
	kIntroCaves = 4,
	kIntroCaveLinesMax = 4,
	kSecondGameMovies = 3
};

class Scene {
public:
	explicit Scene(SagaEngine *vm);
	~Scene();

	void changeScene(int16 sceneNumber, int actorsEntrance, int transitionType, int chapter = kNoChapterChange);
	// One of the five resources of an isometric scene into the map.
	void loadIsoResource(int resourceType, const byte *data, size_t length);
	void start();
	void next();
	void skip();
	void queueScene(const LoadSceneParams &sceneQueue) { _sceneQueue.push_back(sceneQueue); }
	void clearSceneQueue() { _sceneQueue.clear(); }
	void endScene();

	// The games' openings fill the scene queue.
	void queueFirstGameIntro();
	void queueSecondGameIntro();
	// The last event each queues or chains.
	Event *queueIntroDialogue(Event *q_event, int n_dialogues, const IntroDialogue dialogue[]);
	Event *queueCredits(int delta_time, int duration, int n_credits, const IntroCredit credits[]);
	// The narration carries no text; a test gives a line one to time it by,
	// in the English or the German narration.
	static void setIntroDialogueText(bool german, int cave, int line, const char *text);

	// The intro's scene procedures.
	static int SC_introLogoProc(int param, void *refCon);
	static int SC_introCave1Proc(int param, void *refCon);
	static int SC_introCave2Proc(int param, void *refCon);
	static int SC_introCave3Proc(int param, void *refCon);
	static int SC_introCave4Proc(int param, void *refCon);
	static int SC_introValleyProc(int param, void *refCon);
	static int SC_introTreeHouseProc(int param, void *refCon);
	static int SC_introFairPathProc(int param, void *refCon);
	static int SC_introFairTentProc(int param, void *refCon);
	static int SC_introMovieProc1(int param, void *refCon);
	static int SC_introMovieProc2(int param, void *refCon);
	static int SC_introMovieProc3(int param, void *refCon);

	// Resources
	void getResourceTypes(const int *&types, int &typesCount) const;
	void loadSceneDescriptor(uint32 resourceId);
	void loadSceneResourceList(uint32 resourceId);
	void loadSceneEntryList(const byte *resourcePointer, size_t resourceLength);
	void processSceneResources();

	// Walk mask, background and drawing
	void getBGInfo(BGInfo &bgInfo);
	void getBGMaskInfo(int &width, int &height, byte *&buffer, size_t &bufferLength);
	int getBGMaskType(const Common::Point &testPoint);
	bool canWalk(const Common::Point &testPoint);
	bool offscreenPath(Common::Point &testPoint);
	void getSlopes(int &beginSlope, int &endSlope);
	void initDoorsState();
	void setDoorState(int doorNumber, int doorState);
	int getDoorState(int doorNumber) const;
	void draw();
	void drawTextList();
	TextListEntry *addTextEntry(const TextListEntry &entry);
	void removeTextEntry(const TextListEntry *entry);
	const TextList &textList() const { return _textList; }

	// Console
	void cmdSceneChange(int argc, const char **argv);
	void cmdActionMapInfo();
	void cmdObjectMapInfo();

	// What the rest of the engine reads.
	int getFlags() const { return _sceneDescription.flags; }
	bool isIsoScene() const { return (_sceneDescription.flags & kSceneFlagISO) != 0; }
	int getScriptModuleNumber() const { return _sceneDescription.scriptModuleNumber; }
	int currentSceneNumber() const { return _sceneNumber; }
	int getOutsetSceneNumber() const { return _outsetSceneNumber; }
	int currentChapterNumber() const { return _chapterNumber; }
	void setChapterNumber(int chapter) { _chapterNumber = chapter; }
	int currentSceneResourceId() const { return _sceneResourceId; }
	// The scene table's resource of a scene number; -1 past the table.
	int sceneResourceIdOf(int sceneNumber) const {
		return sceneNumber >= 0 && sceneNumber < _sceneCount ? _sceneLUT[sceneNumber] : -1;
	}
	bool isSceneLoaded() const { return _sceneLoaded; }
	bool isBGMaskPresent() const { return _bgMask.loaded; }
	bool isInGame() const { return _inGame; }
	int sceneCount() const { return _sceneCount; }
	const Common::Rect &getSceneClip() const { return _sceneClip; }
	const PalEntry *getBGPal() const { return _bg.pal; }
	int entryListCount() const { return _entryListCount; }
	const SceneEntry *getEntry(int index) const;
	const StringList &sceneStrings() const { return _sceneStrings; }
	const char *getSceneString(int index) const { return _sceneStrings.getString(index); }
	ObjectMap *_actionMap;
	ObjectMap *_objectMap;
	const SceneQueueList &sceneQueue() const { return _sceneQueue; }
	// The scene height the layout has, or the whole screen while the
	// chapter selection shows.
	int getHeight() const;

private:
	int introLogoProc(int param);
	int introCaveProc(int param, int cave);
	int introValleyProc(int param);
	int introTreeHouseProc(int param);
	int introFairPathProc(int param);
	int introFairTentProc(int param);
	int introMovieProc1(int param);
	int introMovieProc2(int param);
	int introMovieProc3(int param);
	Event *queueSceneEnd(Event *q_event, int32 time);
	Event *queueDissolve(Event *q_event, int op, int32 time, int32 duration);
	Event *queueAnimation(Event *q_event, int op, int animId, int32 time);
	Event *queueMusic(Event *q_event, int resourceId, int flags);
	Event *queueBackground(Event *q_event, bool setPalette);
	Event *queuePaletteFade(Event *q_event, int op, const PalEntry *palette, int32 time, int32 duration);
	// The credits' edition bit of the running game.
	int runningEdition() const;
	bool takesPart(const IntroCredit &credit, int edition) const;

	static IntroDialogue _caveDialogues[2][kIntroCaves][kIntroCaveLinesMax];
	static const int kCaveLineCounts[kIntroCaves];
	static const IntroCredit kValleyCredits[];
	static const IntroCredit kTreeHouseCredits1[];
	static const IntroCredit kTreeHouseCredits2[];
	static const IntroCredit kFairPathCredits1[];
	static const IntroCredit kFairPathCredits2[];
	SceneDescription _movieDescriptions[kSecondGameMovies];
	// The palette the second game's movies fade from.
	PalEntry _moviePalette[kPaletteColors];

	void loadScene(LoadSceneParams &loadSceneParams);
	void dumpScenes();
	void showSceneSubstitute(const char *image, const char *title, const char *message);
	void freeBackgrounds();

	SagaEngine *_vm;
	ResourceContext *_sceneContext;
	int *_sceneLUT;
	int _sceneCount;
	SceneQueueList _sceneQueue;
	bool _sceneLoaded;
	int _sceneNumber;
	int _chapterNumber;
	int _outsetSceneNumber;
	int _sceneResourceId;
	bool _inGame;
	bool _loadDescription;
	SceneDescription _sceneDescription;
	size_t _resourceListCount;
	SceneResourceData *_resourceList;
	SceneImage _bg;
	SceneImage _bgMask;
	Common::Rect _sceneClip;
	int _doorsState[kSceneDoorsCount];
	int _entryListCount;
	SceneEntry *_entryList;
	StringList _sceneStrings;
	TextList _textList;
	// What the fade before a scene starts from; events point into it.
	PalEntry _fadePalette[kPaletteColors];
};

} // End of namespace Saga

#endif
