#ifndef KLERM_INSANE_INSANE_H
#define KLERM_INSANE_INSANE_H

// The host of "ft"'s action sequences: movies that react to the player,
// played by the movie player in its action-sequence mode. It owns the tables
// the sequence logic works on (enemies, prop scenes, the movies' frame
// indexes), the auxiliary files and fonts of the game, places the player in
// the movie files, queues and carries out switches between scenes, keeps 128
// action flags, and gives the scene logic its engine services: the game
// array shared with the scripts, sounds, keyboard pointer and lookup tables.
// The scenes, the movies' action data, the enemies, the player's biker and
// the two bikers' acts and weapons are in the other files of this folder.
//
//   Insane insane(vm);           // reads the auxiliary files; fatal if one is missing
//   insane.setSmushParams(12);
//   insane.runScene(233);        // element 0 of game array 233 is the mode;
//                                // the outcome is left in the array

#include "common/types.h"

#include <initializer_list>
#include <utility>

namespace Klerm {

class Actor;
class Chunk;
class KlermEngine_v7;
class NutRenderer;
class SmushPlayer;

class Insane {
public:
	enum {
		kRipFiles = 4,
		kFluFiles = 5,
		kFonts = 4,
		kEnemies = 9,
		kSceneProps = 139,
		kPropScenes = 58,
		kFluConfigs = 21,
		kActionFlags = 0x80,
		kFluHeaderSize = 794,
		kOldFluHeaderSize = 774
	};

	struct FluConfig {
		int32 sceneId;
		byte **fluData;
		const char *filename;
		int32 startFrame;
		int32 numFrames;
	};

	struct EnemyInfo {
		int32 handler;
		int32 initializer;
		int16 timesMet;
		int32 maxDamage;
		int32 isEmpty;
		int32 weapon;
		int32 sound;
		char filename[20];
		int32 costumeA, costumeB, costumeC;
		int16 costumeVar;
		int32 maxFrame;
		int32 approachAnim;
	};

	struct ScenePropRecord {
		int32 actor;
		int32 sound;
		int32 textId;
		byte red, green, blue;
		int32 counter;
		int32 maxCounter;
		int32 next;
	};

	// One biker: four engine actors (bike, body, weapon arm, head) and the
	// state of its fight.
	struct InsaneAct {
		int32 engineActor;
		byte state;
		int32 shown;
		int32 lastTilt;
		int32 tiltShift;
		int32 frame;
	};
	struct InsaneActor {
		int32 damage;
		int32 maxDamage;
		int32 bodyAnim;
		int32 frameCount;
		int32 tilt;
		int32 steer;
		int32 speed;
		int32 x, y;
		int32 shakeY, shakeX;
		int16 weaponClass, prevWeaponClass;
		int16 itemClass, prevItemClass;
		byte defunct, attacking, recoiling, spare;
		byte propFlag;
		int32 propStep, propActive, runningSound;
		int32 weapon;
		byte inventory[8];
		int32 probability;
		int32 behaviour;
		InsaneAct acts[4];
	};

	explicit Insane(KlermEngine_v7 *vm);
	~Insane();

	// Runs one action sequence whose parameters and outcome are in game
	// array arrayNum; returns when its chain of movies has ended.
	void runScene(int32 arrayNum);
	// The movie player's hooks around every frame of a sequence's movie.
	void preFrame();
	void postFrame(byte *renderBitmap, int32 codecParam, int32 setupFlags12, int32 setupFlags13, int32 curFrame,
	               int32 maxFrame);
	// An IACT chunk that is not sound: the movie's action data, the stream
	// behind its four leading values.
	void handleActionData(byte *renderBitmap, int32 codecParam, int32 setupFlags12, int32 setupFlags13, Chunk &b,
	                      int32 size, int32 flags, int32 par1, int32 par2, int32 par3, int32 par4);

	void setSmushParams(int speed) { _speed = speed; }
	// The movie player the sequence drives (the engine's).
	void setPlayer(SmushPlayer *player) { _player = player; }

	// The first movie of a scene, from its start or from a frame of its
	// index; a, b, c and d are kept for the callers and change nothing.
	void playMovie(const char *filename, int32 a, int32 b, int32 c, int32 d, const byte *fluData, int32 frame);
	void carryOutSceneSwitch();
	void prepareScenePropScene(int32 propSceneNumber, int32 flagA, int32 flagB);

	// Scenes.
	int initScene(int sceneId);
	void stopSceneSounds(int sceneId);
	int loadSceneData(int sceneId, int flag, int phase);
	void setSceneCostumes(int sceneId);
	void setEnemyCostumes();
	void shutCurrentScene();

	// The met enemies and the next one.
	void pickEnemy();
	void dropEmptyMetEnemies();
	void dropMetEnemy(int i);

	// Enemies.
	int runEnemySetup(int index);
	int32 runBehaviour(int32 behaviour, int actor, int target, int32 probability);
	void updateEnemy(bool ai);
	bool loadPropSceneSounds(int first);

	// The player.
	int32 readPlayerInput();
	int32 roadMotion(bool inputOn);
	void updatePlayer(bool inputOn);

	// Both bikers.
	int32 enemyHitsPlayer(bool apply, bool blockable);
	int32 playerHitsEnemy(bool apply, bool blockable);
	bool enemyInReach();
	bool playerInReach();
	void playPainSound(int actor);
	int32 fightMotion(int actor);
	void handleButtons(int actor, int32 buttons);
	void updateBikeAct(int actor);
	void updateBodyAct(int actor);
	void updateHeadAct(int actor);
	void updateWeaponAct(int actor, int32 buttons);
	void nextWeapon(int actor);
	void weaponIdle(int actor);

	// Movie positions.
	void smush_setupSanFile(const char *filename, int32 offset, int32 frame);
	void smush_setupFromStart(const char *filename, int32 flags, int16 step1, int16 step2, int32 param);
	void smush_rewindCurrentSan(int32 flags, int16 step1, int16 step2);
	int32 smush_setupSanWithFlu(const char *filename, int32 flags, int16 step1, int16 step2, int32 param,
	                            const byte *fluData, int32 frame);
	void setFrameSteps(int16 step1, int16 step2);
	void queueSceneSwitch(int32 sceneId, const byte *fluData, const char *filename, int32 flags, int32 extra,
	                      int32 startFrame, int32 numFrames);
	// A switch to the frame index entry n; an empty or unknown entry is
	// ignored.
	void queueFluConfigSwitch(int n);
	void handleSkipChunk(Chunk &b);
	// The skip key while a movie of the game plays.
	void skipScene();
	void readScriptParameters();
	void smush_setToFinish();

	// The action flags.
	bool isBitSet(int n) const;
	void setBit(int n);
	void clearBit(int n);

	const char *handleTrsTag(int32 textId);
	// A status text in the frame: format with text, led by colour ("^c" and
	// three digits) and font ("^f" and two digits) escapes. flags 0 draws at
	// (x, y), 1 centred, 5 centred and wrapped between columns 10 and 300.
	void smlayer_showStatusMsg(int32 a, byte *frame, int b, int x, int y, int c, int d, int flags, const char *format,
	                           const char *text);
	// The leading escapes of a status text: the font and colour they set,
	// the text behind them.
	static const char *statusEscapes(const char *text, int *font, byte *colour);

	// Engine services.
	int32 readArray(int n);
	void writeArray(int n, int32 value);
	void smlayer_setActorLayer(int actor, int act, int layer);
	void smlayer_putActor(int actor, int act, int x, int y, int room);
	void smlayer_setActorCostume(int actor, int act, int costume);
	void smlayer_setActorFacing(int actor, int act, int animation, int direction);
	bool smlayer_actorNeedRedraw(int actor, int act);
	void placeAllActs();
	void setEnemyWeaponAnim(int actor, int animation);
	void setPlayerWeaponAnim(int actor, int animation);
	void resetPlayerActor();
	void resetPointerState();
	int32 loadSceneCostume(int n, int phase);
	int32 loadSceneSound(int n, int flag, int phase);
	bool startSound(int n);
	bool startVoice(int n);
	void stopSound(int n);
	bool isSoundRunning(int n);
	void setSoundPan(int sound, int pan);
	void setSoundPriority(int sound, int priority);
	int32 readMouseButtons();
	void setPointer(int x, int y, int buttons);
	void drawIcon(byte *frame, int x, int y, NutRenderer *font, int glyph);
	void drawOverlay() {}
	void setScenePalette(const byte *palette);
	int32 readKeyDirections();
	int32 changePlayState(int32 state);
	static int32 tiltToShift(int32 tilt);
	static int32 weaponMaxRange(int32 weapon);
	static int32 weaponMinRange(int32 weapon);
	static int32 weaponDamage(int32 weapon);
	static int spanFlagA(int32 state);
	static int spanFlagB(int32 state);
	static int spanFlagC(int32 state);
	static int32 propSceneStart(int n);

	KlermEngine_v7 *_vm;
	SmushPlayer *_player;
	int32 _speed;
	byte _sequenceRunning;
	int32 _scriptArray;
	byte _currSceneId, _nextSceneId, _prevSceneId;
	byte _sceneSwitchQueued;
	byte _sceneRetryA, _sceneRetryB;
	byte _sceneHoldA, _sceneHoldB;
	int16 _framesHeld;
	byte _cutsceneFlag;
	byte _sanSetupPending;
	int32 _playState;
	int32 _roadResumeFrame, _roadResumeFrameB;
	int32 _fluSlot;
	int32 _sanParam;
	int16 _sanFlags;
	int32 _sanExtra;
	int32 _fluActive;
	int16 _frameStep, _curFrame, _frameLimit, _frameAnchor;
	byte _fluHeader[kFluHeaderSize];
	byte _iactBits[kActionFlags];
	int32 _scenePropIndex, _scenePropStep;
	const char *_scenePropText;
	int32 _currEnemy;
	byte *_ripData[kRipFiles];
	uint32 _ripSize[kRipFiles];
	byte *_fluData[kFluFiles];
	uint32 _fluSize[kFluFiles];
	// bencut, bensgogg, icons, icons2.
	NutRenderer *_fonts[kFonts];
	EnemyInfo _enemies[kEnemies];
	ScenePropRecord _sceneProps[kSceneProps];
	FluConfig _fluConfig[kFluConfigs];

	InsaneActor _actor[2];
	int32 _actorRoom, _actorRoomB;
	int16 _scriptParam322, _scriptParam323, _scriptParam325, _scriptParam326, _scriptParam328;
	int32 _scriptParam324, _scriptParam327;

	enum { kCostumeQueue = 100, kSoundQueue = 101 };
	int32 _costumeQueue[kCostumeQueue];
	int32 _costumeQueueWrite, _costumeQueueRead;
	int32 _soundQueue[kSoundQueue];
	int32 _soundQueueWrite, _soundQueueRead, _soundQueueWrapped;
	int32 _approachAnim;

	int16 _pointerX, _pointerY;
	int32 _keyDirX, _keyDirY, _keyStepX, _keyStepY, _keyAccX, _keyAccY;

	// Scene state.
	byte _skipDraw;
	int32 _fightOnlyMode;
	int32 _noticeCounter;
	int32 _offeredBranch;
	byte _exitAvailable, _sideExitA, _sideExitB, _sceneExitAvailable, _itemUseAvailable, _hudTextSuppress;
	byte _jolted, _bumped;
	int32 _fishFearCount;
	int32 _playerInputOn;
	enum { kMetEnemies = 12 };
	int32 _metEnemiesList[kMetEnemies];
	int32 _metEnemiesListTail;
	// Per biker: the attack and switch buttons were down last frame.
	byte _attackLatch[2], _switchLatch[2];
	// Frames the player's bike has rubbed against the enemy's.
	int32 _contactCounter;
	// Each enemy's behaviour variables and its taunts used this fight (by
	// prop scene).
	int32 _enemyVars[kEnemies][9];
	byte _tauntUsed[kPropScenes];
	byte _killKeyUsed;
	// The switch a beaten enemy's last frames ask for, asked again while
	// the movie runs on.
	int32 _defeatScene;
	const char *_defeatMovie;

private:
	enum { kRoadrash, kRoadrsh2, kRoadrsh3, kGoglpalt };
	// A palette of the auxiliary files; one too short to hold one is left
	// out.
	void installPalette(int rip);
	// The other biker's hit test by the biker that strikes.
	int32 hitOther(int actor, bool apply, bool blockable);
	bool inOwnReach(int actor);
	void stopIfRunning(int n);
	void startIfStopped(int n);
	void setActCostume(int actor, int act, int element);
	void placeAct(int actor, int act, int x, int y);
	void taunt(int propScene, bool once = true);
	// One draw of random(0..max), returned; the taunt paired with the value
	// drawn.
	uint tauntOnDraw(uint max, std::initializer_list<std::pair<uint, int>> taunts, bool once = true);
	// A draw of random(0..max) for each taunt, which plays when its own draw
	// gives its value: several such lines can start in one frame.
	void tauntOnEachDraw(uint max, std::initializer_list<std::pair<uint, int>> taunts, bool once = true);
	void killKey(int weaponState);
	// Steering back from the fight's edges: the right one, the left one
	// given, and with holdBack the stretch beyond 280.
	void keepInFight(InsaneActor &me, int32 left, bool holdBack);
	void steerToward(InsaneActor &me, const InsaneActor &target, bool closeIn);
	int32 enemyBehaviour(int n, int32 probability);
	int32 enemy5Behaviour(int32 probability);
	int32 enemy6Behaviour(int32 probability);
	int32 enemy7Behaviour();
	void enemyTaunts(int n, int32 dist);
	void roadActions(int32 buttons);
	void updateRoadWeaponAct();
	void queueDefeat(int sceneId, const char *movie);
	bool propSceneRunning() const { return _scenePropIndex != 0; }
	void drawPropSceneText(byte *renderBitmap, int32 curFrame);
	// The line of the running prop scene's current step starts.
	void startPropStep();
	void drawWeaponIcon(byte *renderBitmap);
	void sceneFrame(byte *renderBitmap, int32 curFrame, int32 maxFrame);
	// The roads to the vista (4, 5) and the ranch (6), and how each is left
	// at its end or by the skip key.
	void sceneFrameRoad(int32 curFrame, int32 maxFrame);
	void leaveRoad();
	void sceneFrame11(int32 curFrame, int32 maxFrame);
	void sceneFrame13(int32 curFrame, int32 maxFrame);
	void sceneFrame17(byte *renderBitmap, int32 curFrame, int32 maxFrame);
	void sceneSounds();
	void showText(byte *renderBitmap, int32 textId, int x, int y);
	void actionDataScene1(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4);
	void actionDataScene3(Chunk &b, int32 par1, int32 par2);
	void actionDataScene4(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4);
	void actionDataScene6(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4);
	void actionDataRoadSigns(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4);
	void actionDataScene17(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4);
	void initState();
	bool isPcDemo() const;
	void initActors();
	Actor *engineActor(int actor, int act, const char *operation);
	void setWeaponAnim(int actor, int animation, int extra);
	bool startSceneSound(int n, int priority);
	void setUsage(int type, int resource);
	// A switch to a movie played from its start.
	void switchFromStart(int32 sceneId, const char *filename, int32 numFrames = 0);
	void switchToRoad(int32 sceneId, int32 startFrame);
	void readFileToMemory(const char *name, byte **data, uint32 *size);
	// The size of a frame index file held by the host, or 0 when fluData is
	// none of its files.
	uint32 fluSize(const byte *fluData) const;
	void setEnemy(int n, int32 maxDamage, int32 weapon, int32 sound, const char *filename, int32 costumeA,
	              int32 costumeB, int32 costumeC, int16 costumeVar, int32 maxFrame, int32 approachAnim);
	void setProp(int n, int32 actor, int32 sound, int32 textId, int32 maxCounter, int32 next, byte r, byte g, byte b);
	void setPropHeader(int n, byte r, byte g, byte b);
	void initSceneProps();
};

} // End of namespace Klerm

#endif
