#ifndef SAGA_ACTOR_H
#define SAGA_ACTOR_H

#include "common/array.h"
#include "common/rect.h"
#include "common/types.h"
#include "engines/saga/saga.h"
#include "engines/saga/sprite.h"

#include <string.h>

namespace Common {
class SeekableReadStream;
class WriteStream;
}

namespace Saga {

struct ResourceContext;
class HitZone;

enum {
	kProtagonistId = 1,
	kActorIdBase = 0x2000,
	kObjectIdBase = 0x4000,
	kHitZoneIdBase = 0x6000,
	kFirstGameActorCount = 181,
	kFirstGameObjectCount = 39,
	kActorActionRate = 15,
	kMaxBarriers = 16,
	// The scene of the first game's world map, where only the protagonist shows.
	kWorldMapSceneResource = 226,
	// The first game's pursuer, which walks by rules of its own.
	kPursuerIndex = 133
};

enum ActorFlags {
	kActorProtagonist = 0x01,
	kActorFollower = 0x02,
	kActorCycle = 0x04,
	kActorFast = 0x08,
	kActorFaster = 0x10,
	kActorExtended = 0x20
};

enum ActorMotionFlags {
	kMotionNoCollision = 0x001,
	kMotionNoFollow = 0x002,
	kMotionCollision = 0x004,
	kMotionBackwards = 0x008,
	kMotionLoop = 0x010,
	kMotionFaceAtEnd = 0x020,
	kMotionFacingMask = 0x1C0,
	kMotionRandom = 0x400
};

enum ActorActions {
	kActionWait = 0,
	kActionWalkToPoint = 1,
	kActionWalkToLink = 2,
	kActionWalkDir = 3,
	kActionSpeak = 4,
	kActionCycleFrames = 8,
	kActionPongFrames = 9,
	kActionFreeze = 10,
	kActionFall = 11,
	kActionClimb = 12
};

enum FacingDirections {
	kDirUp = 0,
	kDirUpRight = 1,
	kDirRight = 2,
	kDirDownRight = 3,
	kDirDown = 4,
	kDirDownLeft = 5,
	kDirLeft = 6,
	kDirUpLeft = 7
};

enum GenericFrameTypes {
	kFrameStand = 0,
	kFrameWalk = 1,
	kFrameSpeak = 2,
	kFrameGive = 3,
	kFrameGesture = 4,
	kFrameWait = 5,
	kFramePickUp = 6,
	kFrameLook = 7
};

struct WorldPos {
	int32 x, y, z;
	WorldPos() : x(0), y(0), z(0) {}
	WorldPos(int32 x_, int32 y_, int32 z_) : x(x_), y(y_), z(z_) {}
	bool operator==(const WorldPos &o) const { return x == o.x && y == o.y && z == o.z; }
	// The screen point of an ordinary scene: quarter pixels, lifted by z.
	Common::Point toScreenPointXY() const { return Common::Point((int16)(x / 4), (int16)(y / 4)); }
};

struct FrameRange {
	int32 frameIndex;
	int32 frameCount;
};

// One frame range for each of right, left, back and front.
struct FrameSet {
	FrameRange directions[4];
};

struct GameObjectEntry {
	bool _isDisabled = false;
	int32 _listIndex = 0;
	uint16 _objectId = 0;
	int32 _scriptEntry = 0;
	uint16 _recordFlags = 0;
	int32 _nameNumber = 0;
	int32 _homeScene = 0;
	int32 _spriteResource = 0;
	WorldPos _place;
	Common::Point _screenPoint;
	int32 _depth = 0;
	int32 _scale = 256;
};

struct ObjectEntry : GameObjectEntry {
	uint16 _useFlags = 0;
};

struct ActorEntry : GameObjectEntry {
	ActorEntry() = default;
	ActorEntry(const ActorEntry &) = delete;
	ActorEntry &operator=(const ActorEntry &) = delete;
	~ActorEntry() { _sprites.freeMem(); }

	SpriteSet _sprites;
	Common::Array<FrameSet> _ownFrames;
	// The frame table in use: the actor's own, or a leader state's.
	const FrameSet *_frameSets = 0;
	int32 _frameSetCount = 0;
	int32 _frameListResourceId = 0;
	byte _textColor = 0;
	bool _isPresent = false;
	uint16 _motionFlags = 0;
	int32 _actionKind = 0;
	int32 _facing = 0;
	int32 _moveDirection = 0;
	int32 _actionStep = 0;
	uint16 _watchedObject = 0;
	const HitZone *_zoneUnder = 0;
	int32 _cycleSequence = 0;
	byte _cyclePause = 0, _cycleCountdown = 0, _cycleMode = 0;
	int16 _fallSpeed = 0, _fallGravity = 0, _fallHeight = 0;
	byte _pursuerBaseFrame = 0, _pursuerStepCycle = 0, _pursuerMoveType = 0;
	int32 _shownFrame = 0;
	Common::Array<Common::Point> _walkSteps;
	int32 _walkStepsCount = 0;
	int32 _walkStepIndex = 0;
	WorldPos _walkGoal, _stepGoal;
	int32 _walkFrameSet = 0;
	// The directions of a walk across isometric tiles.
	Common::Array<byte> _tileDirections;

	void addWalkStep(const Common::Point &point) {
		if ((size_t)_walkStepsCount >= _walkSteps.size())
			_walkSteps.resize(_walkStepsCount + 1);
		_walkSteps[_walkStepsCount++] = point;
	}
};

// The state of an actor as a saved game holds it, read whole and checked
// before it replaces the running game's.
struct SavedActorRecord {
	GameObjectEntry object;
	uint16 motionFlags = 0;
	int32 actionKind = 0, facing = 0, moveDirection = 0, actionStep = 0;
	uint16 watchedObject = 0;
	int32 cycleSequence = 0;
	byte cyclePause = 0, cycleCountdown = 0, cycleMode = 0;
	int16 fallSpeed = 0, fallGravity = 0, fallHeight = 0;
	byte pursuerBaseFrame = 0, pursuerStepCycle = 0, pursuerMoveType = 0;
	int32 shownFrame = 0;
	Common::Array<byte> tileDirections;
	Common::Array<Common::Point> walkSteps;
	int32 walkStepsCount = 0, walkStepIndex = 0;
	WorldPos walkGoal, stepGoal;
	int32 walkFrameSet = 0;
};

struct SavedActorState {
	int16 leaderState = 0;
	Common::Array<SavedActorRecord> actors;
	Common::Array<GameObjectEntry> objects;
};

enum SpeechFlags {
	kSpeakNoAnimate = 0x01,
	kSpeakAsync = 0x02,
	kSpeakSlow = 0x04
};

enum {
	kActorSpeechLinesMax = 16,
	kActorSpeakersMax = 8
};

struct ActiveSpeech {
	int32 lineColor[kActorSpeakersMax];
	int32 edgeColor[kActorSpeakersMax];
	int32 speechMode;
	const char *lines[kActorSpeechLinesMax];
	Common::Rect layoutBox;
	Common::Rect textRect;
	int32 stringsCount;
	int32 typeOutIndex;
	uint16 speakers[kActorSpeakersMax];
	int32 speakerCount;
	int32 voiceResource;
	bool showing;
	int32 timeLeft;

	ActiveSpeech()
		: speechMode(0), stringsCount(0), typeOutIndex(0), speakerCount(0), voiceResource(-1), showing(false), timeLeft(0) {
		memset(lineColor, 0, sizeof(lineColor));
		memset(edgeColor, 0, sizeof(edgeColor));
		memset(lines, 0, sizeof(lines));
		memset(speakers, 0, sizeof(speakers));
	}
};

struct CornerNode {
	Common::Point point;
	int32 link;
};

class Actor {
public:
	explicit Actor(SagaEngine *vm);
	~Actor();

	bool validActorId(uint16 id) const {
		return id == kProtagonistId || (id >= kActorIdBase && id < kActorIdBase + (_actorCount & 0x1FFF));
	}
	bool validObjId(uint16 id) const { return id >= kObjectIdBase && id < kObjectIdBase + (_objectCount & 0x1FFF); }
	ActorEntry *getActor(uint16 actorId);
	ObjectEntry *getObj(uint16 objId);
	int getObjectScriptEntrypointNumber(uint16 id);
	int getObjectFlags(uint16 id);
	int actorCount() const { return _actorCount; }
	int objectCount() const { return _objectCount; }
	ActorEntry *actorAt(int index) { return _actorList[index]; }
	ActorEntry *protagonist() const { return _protagonist; }
	void setProtagonist(ActorEntry *actor) { _protagonist = _cameraActor = actor; }
	void setCameraActor(ActorEntry *actor) { _cameraActor = actor; }
	ActorEntry *cameraActor() const { return _cameraActor; }
	// The second game's protagonist takes the state's frame table.
	void setLeaderState(int state);
	int leaderState() const { return _leaderState; }
	const char *actorName(int nameNumber) const {
		return nameNumber >= 0 && nameNumber < _actorNames.stringsCount ? _actorNames.getString(nameNumber) : 0;
	}

	int getFrameType(int genericType) const;
	const FrameRange &getActorFrameRange(uint16 actorId, int frameType);
	void faceTowardsPoint(uint16 actorId, const WorldPos &position);
	void faceTowardsObject(uint16 actorId, uint16 objectId);
	void realLocation(WorldPos &position, uint16 objectId, uint16 walkFlags);

	bool placeOnScreen(GameObjectEntry *record);
	bool getSpriteParams(GameObjectEntry *record, int &frameNumber, SpriteSet *&spriteList);
	void buildDrawList();
	void drawAll();
	// Actions per second of the actors' walking and animation.
	int actionRate() const { return _actionRate; }
	void setActionRate(int rate) { _actionRate = rate; }
	uint16 pickAt(const Common::Point &point, bool skipProtagonist);
	bool loadActorResources(ActorEntry *actor);
	void loadSpriteListFor(ActorEntry *actor);
	void freeActors();
	void freeObjects();
	// The second game's cast and objects, brought by each chapter.
	void loadActorList(int protagonistIndex, int actorCount, int actorsResourceId, int leaderStateCount,
		int leaderStatesResourceId);
	void loadObjList(int objectCount, int objectsResourceId);
	int leaderStateCount() const { return _leaderStateCount; }
	StringList _objectNames;
	StringList &actorNames() { return _actorNames; }

	void tick(uint32 msec);
	void updateActions(uint32 msec, bool setup);
	void updateActorsScene(int entrance);
	// The first game's pursuer: one step of its hunt for the protagonist
	// across the isometric map, and its catch script when it reaches him.
	void movePursuer(ActorEntry *actor);

	// Speech.
	void speak(uint16 actorId, const char **lines, int count, int voiceResource, int speechMode);
	void speakPlain(const Common::Rect &box, const char **lines, int count, int voiceResource, int speechMode);
	void speakTogether(const char *text, const uint16 *speakers, int count, int speechMode, int voiceResource);
	void stopSpeech();
	void stopAllSpeech();
	void updateSpeech(uint32 msec);
	void drawSpeechText();
	bool isSpeaking() const { return _speech.stringsCount > 0; }
	// The colours of speech that no actor says.
	void setSpeechColor(int color, int edgeColor) {
		_speech.lineColor[0] = color;
		_speech.edgeColor[0] = edgeColor;
	}
	const ActiveSpeech &speech() const { return _speech; }
	Common::Rect _scriptSpeechBox;

	// Walking.
	bool walkTo(uint16 actorId, const WorldPos &target);
	bool endWalk(uint16 actorId, bool recurse);
	bool followLeader(ActorEntry *actor);
	void planPath(ActorEntry *actor, const Common::Point &from, const Common::Point &to);
	bool scanLine(const Common::Point &point1, const Common::Point &point2);
	int fillPathArray(const Common::Point &from, const Common::Point &to, Common::Point &best);
	void setActorPath(ActorEntry *actor, const Common::Point &from, const Common::Point &to);
	bool isFollowerSpot(const WorldPos &position);
	void zoneStep(ActorEntry *actor, const HitZone *zone, bool leaving, bool stopped);
	void leaveByExit(uint16 actorId, const HitZone *zone);
	void cmActorWalkTo(int argc, const char **argv);

	// Saved games: the leader state, every actor, then every object, in
	// table order. readState checks what it reads and changes nothing;
	// false, with a warning, for a state this game cannot take.
	void saveState(Common::WriteStream &out) const;
	bool readState(Common::SeekableReadStream &in, uint32 version, SavedActorState &state) const;
	void restoreState(const SavedActorState &state);
	// The barrier cells of the last search, for tests and the path overlay.
	byte pathCell(int x, int y) const { return _pathCells[cellIndex(x, y)]; }
	int numBarriers() const { return _numBarriers; }
	const Common::Rect &barrier(int index) const { return _barriers[index]; }
	void drawPathOverlay() {}

private:
	void walkStep(ActorEntry *actor);
	void walkIsoStep(ActorEntry *actor);
	void advanceWalkFrame(ActorEntry *actor);
	void checkZones(ActorEntry *actor);
	const HitZone *actionZoneAt(const Common::Point &point) const;
	int traceLine(const Common::Point &point1, const Common::Point &point2);
	void buildNodes();
	void pruneNodes();
	void compactNodes();
	void expandNodes();
	void shortcutPath();
	void wakeWalkers(ActorEntry *actor);
	void addActorRecord(int index, uint16 flags, int name, int scene, int x, int y, int z, int sprites, int frames,
		int entry, int color, int action, int facing, int direction);

	SagaEngine *_vm;
	ResourceContext *_resContext;
	int _actorCount;
	ActorEntry **_actorList;
	int _objectCount;
	ObjectEntry **_objectList;
	int32 _tickAccumulator;
	Common::Array<GameObjectEntry *> _paintOrder;
	ActorEntry *_cameraActor;
	ActorEntry *_protagonist;
	int _actionRate;
	StringList _actorNames;
	int _leaderState;
	Common::Array<FrameSet> _leaderStateFrames;
	int32 _leaderStateCount;
	bool _pursuerArmed;
	ActiveSpeech _speech;
	void layOutSpeechText();
	// Around the actor's screen x, within the screen's margins.
	void placeSpeechBox(const ActorEntry &actor);

	// Path search storage, kept between walks. The cells have a border of
	// barrier one cell wide all round, so the search never tests whether
	// a neighbour lies on the grid.
	byte *_pathCells;
	int _cellColumns, _cellRows, _cellStride;
	size_t cellIndex(int x, int y) const { return (size_t)(y + 1) * _cellStride + (size_t)(x + 1); }
	// The grids the walk mask and the door states make, with what made
	// them: every plan starts from one, and followers plan at every step.
	// The protagonist and the followers see different doors, so the grids
	// of the last two door states are kept; a grid serves every door state
	// that agrees with its own on the types its cells were made of.
	struct MaskGrid {
		Common::Array<byte> mask;
		bool hasMask = false;
		int maskWidth = 0, maskHeight = 0;
		struct Cells {
			bool made = false;
			byte barrierOfType[16] = {};
			uint16 typesUsed = 0;
			Common::Array<byte> cells;
		} grids[2];
		int lastUsed = 0;
	};
	MaskGrid _maskGrid;
	const Common::Array<byte> &maskGridFor(const byte *mask, size_t maskLength, int maskWidth, int maskHeight,
		const byte barrierOfType[16]);
	uint16 fillMaskGrid(const byte *mask, size_t maskLength, int maskWidth, int maskHeight, const byte barrierOfType[16],
		Common::Array<byte> &cells) const;
	Common::Rect _pathArea;
	struct QueueEntry {
		byte direction;
		Common::Point point;
		uint32 cell;
	};
	Common::Array<QueueEntry> _searchQueue;
	// The open cells as runs along the rows, joined into areas where they
	// touch, and where each row's runs begin.
	struct OpenRun {
		int16 y, left, right;
		int32 joinedTo;
	};
	Common::Array<OpenRun> _openRuns;
	Common::Array<int32> _rowFirstRun;
	int32 openArea(int32 run);
	int nearestOpenDistance(const Common::Point &from, const Common::Point &to);
	Common::Array<Common::Point> _pathPoints;
	Common::Array<CornerNode> _nodes, _newNodes;
	Common::Rect _barriers[kMaxBarriers];
	int _numBarriers;
};

} // End of namespace Saga

#endif
