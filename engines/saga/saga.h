#ifndef SAGA_SAGA_H
#define SAGA_SAGA_H

#include "common/array.h"
#include "common/codes.h"
#include "common/detector.h"
#include "common/random.h"
#include "common/rect.h"
#include "common/str.h"
#include "engines/engine.h"
#include "engines/saga/detection.h"

struct EnginePluginRecord;
class MidiDriver;

namespace Saga {

class Resource;
class EventList;
class Script;
class SndRes;
class Anim;
class Font;
class Sprite;
class Gfx;
class Scene;
class PalAnim;
class Render;
class Sound;
class Music;
class Console;
class Actor;
class Interface;
class Puzzle;
class IsoMap;

// A strings table: the resource's bytes, copied, and the strings in them.
struct StringList {
	byte *stringsPointer;
	int stringsCount;
	const char **strings;

	StringList() : stringsPointer(0), stringsCount(0), strings(0) {}
	~StringList() { freeList(); }

	const char *getString(int index) const;
	void freeList();
};

// The palette indices the interface asks for by name.
enum KnownColor {
	kKnownColorTransparent = 0,
	kKnownColorBrightWhite = 1,
	kKnownColorBlack = 2,
	kKnownColorSubtitleTextColor = 3,
	kKnownColorVerbText = 4,
	kKnownColorVerbTextShadow = 5,
	kKnownColorVerbTextActive = 6
};

// An object id keeps its kind in the top three bits and its index below.
enum GameObjectTypes {
	kGameObjectNone = 0,
	kGameObjectActor = 1,
	kGameObjectObject = 2,
	kGameObjectHitZone = 3,
	kGameObjectStepZone = 4
};

inline int objectTypeId(uint16 objectId) { return objectId >> 13; }
inline int16 objectIdToIndex(uint16 objectId) { return (int16)(objectId & 0x1FFF); }

enum {
	kMaxChapterPoints = 8,
	// The most game time one frame advances, however long it took.
	kMaxFrameMillis = 100,
	kFrameDelayMillis = 10
};

enum {
	kMaxSaveFiles = 96,
	kSaveNameLength = 28,
	kSaveTitleLength = 80,
	kCurrentSaveVersion = 5,
	kEmptySaveSlot = 0xFFFFFFFF
};

// One line of the saved games found: a name kept with a terminator even
// when the file fills all its bytes, and the slot (kEmptySaveSlot: none).
struct SaveFileData {
	char name[kSaveNameLength + 1];
	uint32 slotNumber;
};

struct SaveGameHeader {
	uint32 type;
	uint32 size;
	uint32 version;
	char name[kSaveNameLength + 1];
};

EnginePluginRecord *registerPlugin();

class SagaEngine : public Engine {
public:
	explicit SagaEngine(OSystem *syst);
	~SagaEngine() override;

	int init() override;
	int go() override;
	GUI::Debugger *getDebugger() override;

	bool detectGameForTarget();

	int readReadingSpeed() const;
	void storeReadingSpeed(int speed);

	// Fills the table from a strings resource; bad offsets are fatal.
	void loadStrings(StringList &stringList, const byte *stringsPointer, size_t stringsLength);
	// Whether loadStrings would take the table.
	bool isStringsTable(const byte *stringsPointer, size_t stringsLength) const;
	int KnownColor2ColorId(int knownColor) const;
	// The name of an actor, object or hit zone of the scene; null when it
	// has none.
	const char *getObjectName(uint16 objectId) const;
	const char *interfaceText(int textNumber) const;
	void verbExcuse(int verb, Common::String &text, int &voiceResource) const;

	// A full-screen picture into a new buffer from malloc; -1 on a bad
	// stream. flip keeps the second game's pictures as stored (its masks).
	int decodeBGImage(const byte *image, size_t imageSize, byte **outBuffer, size_t *outBufferLength, int *outWidth,
		int *outHeight, bool flip = false);
	const byte *getImagePal(const byte *image, size_t imageSize);
	static int decodeBGImageRLE(const byte *inbuf, size_t inbufLength, byte *outbuf, size_t outbufLength);
	static void deinterleaveBGImage(byte *destination, const byte *source, int columns, int rows);
	static int flipImage(byte *buffer, int columns, int rows);

	// The game time of one frame from the clock, and the new clock reading.
	uint32 takeFrameMillis();

	// The running release, read by every part of the engine.
	const SagaGameDescription *getGameDescription() const { return _gameDescription; }
	int getGameType() const { return _gameDescription->gameType; }
	int getGameNumber() const { return _gameDescription->gameNumber; }
	uint32 getFeatures() const { return _gameDescription->features; }
	int32 getLanguage() const { return _gameDescription->desc.language; }
	int32 getPlatform() const { return _gameDescription->desc.platform; }
	int getStartSceneNumber() const { return _gameDescription->startSceneNumber; }
	const GameResourceNumbers *getResourceDescription() const { return _gameDescription->resourceNumbers; }
	int getFontsCount() const { return _gameDescription->fontsCount; }
	int getFontDescription(int index) const;
	const SoundFormatInfo *getVoiceInfo() const { return _gameDescription->voiceInfo; }
	const SoundFormatInfo *getSfxInfo() const { return _gameDescription->sfxInfo; }
	const SoundFormatInfo *getMusicInfo() const { return _gameDescription->musicInfo; }
	int getPatchesCount() const { return _gameDescription->patchesCount; }
	const PatchFileDescription *getPatchDescriptions() const { return _gameDescription->patchDescriptions; }
	const Common::DetectionFileEntry *getFilesDescriptions() const { return _gameDescription->desc.files; }
	bool isBigEndian() const { return (_gameDescription->features & kGameFeatureBigEndianData) != 0; }
	bool isMacResources() const { return getPlatform() == Common::kPlatformMacintosh; }
	const DisplayLayout &getDisplayInfo() const { return displayLayout(getGameType()); }

	Resource *_resource;
	SndRes *_sndRes;
	EventList *_events;
	Font *_font;
	Sprite *_sprite;
	Anim *_anim;
	Script *_script;
	Gfx *_gfx;
	Scene *_scene;
	PalAnim *_palanim;
	Render *_render;
	Sound *_sound;
	Music *_music;
	// The music's output; the engine owns it.
	MidiDriver *_driver;
	Console *_console;
	Actor *_actor;
	Interface *_interface;
	Puzzle *_puzzle;
	IsoMap *_isoMap;

	Common::RandomSource _rnd;
	Common::Rect _displayClip;
	int _soundVolume;
	int _musicVolume;
	bool _subtitlesEnabled;
	int _readingSpeed;
	uint32 _previousTicks;
	int16 _chapterPoints[kMaxChapterPoints];
	int _barometer;
	// The second game's flags 0 to 31, kept by its scripts.
	uint32 _globalFlags;
	uint16 _framesEsc;
	bool _leftMouseButtonPressed;
	bool _rightMouseButtonPressed;
	// Frames run since the start; script threads can wait for it.
	int32 _frameCount;
	bool _quit;

	// Hands the system's events to the interface; the renderer calls it
	// every frame.
	void processInput();

	// Saved games: "<target>.sNN" in the save folder.
	const char *calcSaveFileName(uint slot);
	void fillSaveList();
	const SaveFileData *getSaveFileName(uint displayIndex);
	bool locateSaveFile(const char *saveName, uint &displayIndex) const;
	uint getNewSaveSlotNumber() const;
	bool isSaveListFull() const { return _saveFilesCount == _saveFilesMaxCount; }
	uint saveFilesCount() const { return _saveFilesCount; }
	// False, with a warning, when the game could not be written whole.
	bool save(const char *fileName, const char *saveName);
	// A save that cannot be read whole is refused with a warning and the
	// game goes on as it was.
	bool load(const char *fileName);
	const SaveGameHeader &saveHeader() const { return _saveHeader; }

private:
	// How the game begins: a configured scene, or the opening.
	void startGame();

	const SagaGameDescription *_gameDescription;

	uint _saveFilesMaxCount;
	uint _saveFilesCount;
	SaveFileData _saveFiles[kMaxSaveFiles];
	bool _saveMarks[kMaxSaveFiles];
	SaveGameHeader _saveHeader;
	SaveFileData _newSaveEntry;
	// Written into saves; the engine never fills it.
	Common::String _gameTitle;
	char _saveFileName[64];

	// The last two pictures decoded and the bytes they came from: a scene
	// entered again, or a save loaded in it, finds its background and its
	// mask here instead of decoding them again.
	struct DecodedPicture {
		Common::Array<byte> source;
		bool flip = false;
		Common::Array<byte> picture;
		int width = 0, height = 0;
	};
	DecodedPicture _decodedPictures[2];
	int _lastDecodedPicture = 0;
};

} // End of namespace Saga

#endif
