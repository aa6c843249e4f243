// The scenes of "ft"'s action sequences: how a sequence starts and ends,
// what each scene loads and starts, what runs around every movie frame, the
// switches between scenes and the spoken exchanges over them.

#include "engines/klerm/insane/insane.h"

#include "common/config-manager.h"
#include "common/debug.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/sound.h"
#include "engines/klerm/smush/smush_player.h"

#include <initializer_list>
#include <stdio.h>
#include <string.h>

namespace Klerm {

namespace {

// Indexes into _fluData, the frame indexes that let smush_setupSanWithFlu() start a movie at a
// later frame. The action data code keeps its own copy of kFluMinefite, which must stay the same
// number.
enum { kFluTovista2 = 1, kFluToranch = 2, kFluMinedriv = 3, kFluMinefite = 4 };

// The sounds and costumes (game-array elements) a fight loads, by enemy.
struct FightData {
	// Shorter rows are padded with zeros, and loadSceneData() stops at the first 0; enemy 1 fills
	// all 18 sounds, so the loops are bounded by the array size too.
	int sounds[18];
	int costumes[5];
};
// Indexed by _currEnemy, so the order of the rows matters. The last sound of each row, 90 to 93,
// is among those stopSceneSounds() silences when a fight is left.
const FightData kFightData[Insane::kEnemies] = {
    {{201, 194, 195, 199, 205, 212, 198, 203, 213, 215, 216, 217, 218, 90}, {26, 16, 17, 27}},
    {{242, 244, 236, 238, 239, 240, 258, 259, 260, 243, 244, 245, 246, 233, 234, 241, 242, 90}, {28, 16, 17, 42}},
    {{223, 224, 225, 226, 228, 229, 230, 232, 220, 221, 222, 90}, {15, 16, 17, 43, 47}},
    {{282, 283, 284, 285, 286, 287, 279, 280, 281, 277, 288, 278, 91}, {29, 33, 32, 37}},
    {{160, 161, 174, 167, 163, 164, 170, 166, 175, 162, 91}, {30, 33, 32, 36}},
    {{263, 264, 265, 266, 267, 268, 270, 271, 275, 276, 261, 262, 263, 274, 91}, {31, 33, 32, 35, 46}},
    {{179, 183, 184, 186, 191, 192, 180, 101, 289, 177, 178, 290, 102, 91}, {34, 33, 32, 44, 45}},
    {{291, 100, 92}, {39, 40, 41}},
    {{59, 93}, {57, 37}},
};
// What every fight loads after its enemy's part.
const int kFightSounds[] = {64, 65, 66, 67, 68, 69, 70, 71, 72, 73, 74, 75, 76, 77, 78, 79,  80,  81, 82,
                            83, 84, 85, 86, 87, 62, 63, 60, 61, 315, 316, 317, 98, 318, 96, 97, 95, 89};
const int kFightCostumes[] = {12, 13, 14, 18, 22, 19, 38, 20, 21, 23, 24, 25};
// The fight with the one enemy of the flip movies.
const int kRottSounds[] = {223, 224, 225, 226, 228, 229, 230, 232, 90};
// Enemy 2's costumes without element 47; setSceneCostumes() makes enemy 2 the opponent of scene
// 21.
const int kRottCostumes[] = {15, 16, 17, 43};
const int kRottCommonSounds[] = {62, 63, 60, 61, 315, 316, 317, 98, 318, 96, 97, 95, 89};
const int kRottCommonCostumes[] = {12, 13, 14, 18, 22};

// Four pixels move the pan by one: x 0 gives 104, 160 gives 144 and 320 gives 184.
int32 panOf(int32 x) {
	return ((x + 160) >> 2) + 64;
}

} // End of anonymous namespace

void Insane::installPalette(int rip) {
	// A palette takes 256 colours of 3 bytes, 768 in all. A missing or shorter one is logged and
	// the present palette stays.
	if (!_ripData[rip] || _ripSize[rip] < 768) {
		debugChannelMessage(kDebugInsane, "Insane: palette file %d holds no palette", rip);
		return;
	}
	setScenePalette(_ripData[rip]);
}

void Insane::stopIfRunning(int n) {
	if (isSoundRunning(n))
		stopSound(n);
}

void Insane::startIfStopped(int n) {
	if (!isSoundRunning(n))
		startSound(n);
}

// element is a place in the game array, not a costume number: element 10 puts on the costume whose
// number is stored there.
void Insane::setActCostume(int actor, int act, int element) {
	smlayer_setActorCostume(actor, act, readArray(element));
}

void Insane::placeAct(int actor, int act, int x, int y) {
	smlayer_putActor(actor, act, x, y, _actor[actor].acts[act].shown ? _actorRoomB : _actorRoom);
}

// Runs one sequence from start to end. Element 0 of the game array picks the mode, which sets up
// the first scene and plays its movie; later scene changes come from the work around each frame
// while play() runs, and what follows the switch writes the outcome back.
void Insane::runScene(int32 arrayNum) {
	_player = _vm->_smushPlayer;
	_sequenceRunning = 1;
	if (_player)
		_player->setActionSequenceMode(true);
	_scriptArray = arrayNum;
	_costumeQueueWrite = _costumeQueueRead = 0;
	_soundQueueWrite = _soundQueueRead = _soundQueueWrapped = 0;
	_scenePropIndex = _scenePropStep = 0;
	_scenePropText = 0;
	// Only the fight started alone leads back to itself: a road sequence
	// after it must not end at the fight's lift movie.
	_fightOnlyMode = 0;
	setPointer(160, 100, -1);
	placeAllActs();
	// Has to come before the modes, which compare the entry in element 2 with these parameters.
	readScriptParameters();

	const bool demo = isPcDemo();
	const int32 mode = readArray(0);
	debugChannelMessage(kDebugInsane, "INSANE Arg: %d", mode);
	InsaneActor &p = _actor[0];
	switch (mode) {
	case 1:
		initScene(1);
		resetPointerState();
		setActCostume(0, 2, demo ? 9 : 10);
		smlayer_putActor(0, 2, p.x, p.shakeY + 190, _actorRoomB);
		playMovie("minedriv.san", 1, 32, 12, 0, 0, 0);
		break;
	case 2:
	case 3: {
		resetPointerState();
		setActCostume(0, 2, demo ? 10 : 11);
		smlayer_putActor(0, 2, p.x, p.shakeY + 190, _actorRoomB);
		const int16 entry = (int16)readArray(2);
		if (mode == 2) {
			if (demo) {
				initScene(5);
				playMovie("tovista.san", 1, 32, 12, 0, 0, 0);
			} else if (entry == _scriptParam322) {
				initScene(5);
				playMovie("tovista2.san", 1, 32, 12, 0, 0, 0);
			} else if (entry == _scriptParam326) {
				initScene(5);
				playMovie("tovista2.san", 1, 32, 12, 0, _fluData[kFluTovista2], 60);
			} else {
				initScene(4);
				playMovie("tovista1.san", 1, 32, 12, 0, 0, 0);
			}
		} else {
			initScene(6);
			if (entry == _scriptParam322)
				playMovie("toranch.san", 1, 32, 12, 0, _fluData[kFluToranch], 300);
			else if (entry == _scriptParam326)
				playMovie("toranch.san", 1, 32, 12, 0, _fluData[kFluToranch], 240);
			else
				playMovie("toranch.san", 1, 32, 12, 0, 0, 0);
		}
		break;
	}
	case 4:
		// Set after the reset above; scene 9 then starts the fight again and scene 12 ends the
		// sequence. _currEnemy must be valid before initScene(), as loadSceneData() fails for
		// scene 13 without an enemy.
		_fightOnlyMode = 1;
		_currEnemy = 0;
		initScene(13);
		playMovie("minefite.san", 1, 32, 12, 0, 0, 0);
		break;
	case 5:
		writeArray(1, _scriptParam327);
		initScene(24);
		playMovie("rottopen.san", 1, 32, 12, 0, 0, 0);
		break;
	case 6:
		// The same road as mode 1, entered at frame 420, where sceneFrame() installs the palette
		// just as it does at frame 0.
		initScene(1);
		resetPointerState();
		installPalette(kRoadrash);
		setActCostume(0, 2, 10);
		smlayer_putActor(0, 2, p.x, p.shakeY + 190, _actorRoomB);
		playMovie("minedriv.san", 1, 32, 12, 0, _fluData[kFluMinedriv], 420);
		break;
	case 7:
	// These play nothing yet still reach the write-back below; a number outside the list is a
	// fatal error.
	case 8:
	case 9:
		break;
	case 10:
		initScene(26);
		writeArray(1, _scriptParam327);
		playMovie("credits.san", 1, 32, 12, 0, 0, 0);
		break;
	default:
		error("Unknown FT_INSANE mode %d", mode);
	}

	placeAllActs();
	_enemies[2].maxDamage = 120;
	_sequenceRunning = 0;
	if (_player)
		_player->setActionSequenceMode(false);
	// The demo writes nothing back. Elements 329 to 336 hold timesMet of enemies 0 to 7, so enemy
	// 3 is in 332, while enemy 8 has 337, written outside the loop.
	if (!demo) {
		for (int i = 0; i < 4; i++)
			writeArray(50 + i, p.inventory[i]);
		writeArray(54, p.inventory[4]);
		writeArray(55, p.inventory[7]);
		writeArray(56, _enemies[7].isEmpty);
		writeArray(337, _enemies[8].timesMet);
		for (int i = 0; i < 8; i++)
			writeArray(329 + i, _enemies[i].timesMet);
		writeArray(339, _enemies[5].isEmpty);
		writeArray(340, _enemies[6].isEmpty);
	}
	_vm->_sound->stopAllSounds();
}

void Insane::playMovie(const char *filename, int32, int32, int32, int32, const byte *fluData, int32 frame) {
	// Cleared before the set-up, because _curFrame is read back after smush_setupSanWithFlu() to
	// learn the frame the movie really starts at.
	_fluActive = 0;
	_playState = 0;
	_sanParam = 0;
	_sanExtra = 0;
	_curFrame = 0;
	_sanSetupPending = 0;
	int32 offset = 0;
	if (fluData) {
		offset = smush_setupSanWithFlu(filename, 0, -1, -1, 0, fluData, frame);
		// An index without the frame starts the movie from its beginning.
		frame = _curFrame;
	} else {
		smush_setupFromStart(filename, 0, -1, -1, 0);
		frame = 0;
	}
	if (_player)
		_player->play(filename, _speed, offset, frame);
}

// Enters a scene at once, without the queue; if a switch is queued, that one goes first and
// nothing is done here. When loading fails the scene number still changes, _sceneHoldA from phase
// 1 stays set, and preFrame() holds the movie until carryOutSceneSwitch() can put the costumes on.
int Insane::initScene(int sceneId) {
	if (_sceneSwitchQueued)
		return 1;
	// The old scene's sounds have to stop while _currSceneId still names it.
	stopSceneSounds(_currSceneId);
	loadSceneData(sceneId, 0, 1);
	if (!loadSceneData(sceneId, 0, 2)) {
		_sceneRetryA = 1;
		_sceneRetryB = 0;
	} else {
		setSceneCostumes(sceneId);
		_sceneRetryA = _sceneRetryB = _sceneHoldA = _sceneHoldB = 0;
	}
	_currSceneId = (byte)sceneId;
	return 1;
}

int Insane::loadSceneData(int sceneId, int flag, int phase) {
	if (isPcDemo())
		return 1;
	debugChannelMessage(kDebugInsane, "Insane::loadSceneData(%d, %d, %d)", sceneId, flag, phase);
	if (phase == 1) {
		_sceneHoldB = 0;
		_sceneHoldA = 1;
	}
	// Sounds and costumes the game array names as 0 are none: nothing is
	// loaded for them.
	auto sounds = [&](const int *list, int n) {
		for (int i = 0; i < n && list[i]; i++)
			loadSceneSound(list[i], flag, phase);
	};
	auto costumes = [&](const int *list, int n) {
		for (int i = 0; i < n && list[i]; i++)
			loadSceneCostume(list[i], phase);
	};
	switch (sceneId) {
	case 1: {
		static const int kSounds[] = {88, 86, 87};
		sounds(kSounds, ARRAYSIZE(kSounds));
		static const int kCostumes[] = {10};
		costumes(kCostumes, 1);
		break;
	}
	case 3:
	case 13: {
		// Without a valid enemy the common part is loaded all the same, but the result is 0 and
		// the scene goes through the retry.
		bool known = _currEnemy >= 0 && _currEnemy < kEnemies;
		if (known) {
			sounds(kFightData[_currEnemy].sounds, ARRAYSIZE(kFightData[_currEnemy].sounds));
			costumes(kFightData[_currEnemy].costumes, ARRAYSIZE(kFightData[_currEnemy].costumes));
		}
		sounds(kFightSounds, ARRAYSIZE(kFightSounds));
		costumes(kFightCostumes, ARRAYSIZE(kFightCostumes));
		if (!known)
			return 0;
		break;
	}
	case 4:
	case 5:
	case 6: {
		static const int kSounds[] = {88};
		sounds(kSounds, 1);
		static const int kCostumes[] = {11};
		costumes(kCostumes, 1);
		break;
	}
	case 17: {
		static const int kSounds[] = {88, 94};
		sounds(kSounds, 2);
		break;
	}
	case 21:
	case 24:
	case 25:
		sounds(kRottSounds, ARRAYSIZE(kRottSounds));
		costumes(kRottCostumes, ARRAYSIZE(kRottCostumes));
		sounds(kRottCommonSounds, ARRAYSIZE(kRottCommonSounds));
		costumes(kRottCommonCostumes, ARRAYSIZE(kRottCommonCostumes));
		break;
	// Known scenes with nothing to load return 1; falling into default would return 0 and hold the
	// movie.
	case 2:
	case 7:
	case 8:
	case 9:
	case 10:
	case 11:
	case 12:
	case 14:
	case 15:
	case 16:
	case 18:
	case 19:
	case 20:
	case 22:
	case 23:
		break;
	default:
		return 0;
	}
	return 1;
}

void Insane::stopSceneSounds(int sceneId) {
	debugChannelMessage(kDebugInsane, "stopSceneSounds(%d)", sceneId);
	bool clearCostumes = false;
	bool fightStop = false;
	switch (sceneId) {
	case 1:
		stopIfRunning(88);
		stopIfRunning(86);
		stopIfRunning(87);
		clearCostumes = true;
		break;
	case 2:
	case 7:
	case 8:
		clearCostumes = true;
		break;
	case 3:
	case 21:
		fightStop = clearCostumes = true;
		break;
	// Scene 13 hands over to scene 3 with the same actors, so their costumes stay on;
	// setSceneCostumes() has no case for 3 that would put them back.
	case 13:
		fightStop = true;
		break;
	case 4:
	case 5:
	case 6:
		stopIfRunning(88);
		stopIfRunning(86);
		clearCostumes = true;
		break;
	case 17:
		stopIfRunning(88);
		stopIfRunning(94);
		clearCostumes = true;
		break;
	case 18:
	case 19:
		stopIfRunning(88);
		clearCostumes = true;
		break;
	case 24:
		// The music engine is given the sound's own number, so element 90 is looked up here;
		// stopIfRunning() takes the element itself.
		if (_vm->_musicEngine)
			_vm->_musicEngine->stopSound(readArray(90));
		break;
	default:
		break;
	}
	if (fightStop) {
		for (int i = 0; i < 2; i++) {
			if (_actor[i].runningSound)
				stopSound(_actor[i].runningSound);
			_actor[i].runningSound = 0;
		}
		if (propSceneRunning())
			shutCurrentScene();
		// shutCurrentScene() does not touch propActive, and it is called just when an exchange is
		// running, so the three fields are cleared here in either case.
		for (int i = 0; i < 2; i++) {
			_actor[i].propFlag = 0;
			_actor[i].propStep = 0;
			_actor[i].propActive = 0;
		}
		_scenePropText = 0;
		if (isPcDemo()) {
			stopIfRunning(59);
			stopIfRunning(63);
		} else {
			static const int kSounds[] = {89, 90, 91, 92, 93, 95, 87};
			for (int n : kSounds)
				stopIfRunning(n);
		}
	}
	if (clearCostumes) {
		static const int kActs[3] = {2, 0, 1};
		for (int actor = 0; actor < 2; actor++)
			for (int act : kActs)
				smlayer_setActorCostume(actor, act, 0);
	}
}

void Insane::shutCurrentScene() {
	debugChannelMessage(kDebugInsane, "shutCurrentScene()");
	_scenePropIndex = _scenePropStep = 0;
	_scenePropText = 0;
	for (int i = 0; i < 2; i++) {
		_actor[i].propStep = 0;
		_actor[i].propFlag = 0;
		if (_actor[i].runningSound) {
			stopSound(_actor[i].runningSound);
			_actor[i].runningSound = 0;
		}
	}
	// Gives the controls back: sceneFrame13() takes them away for enemy 6's first exchange, and
	// cutting that short would otherwise leave the player without them.
	_playerInputOn = 1;
}

void Insane::setSceneCostumes(int sceneId) {
	debugChannelMessage(kDebugInsane, "Insane::setSceneCostumes(%d)", sceneId);
	const bool demo = isPcDemo();
	InsaneActor &p = _actor[0];
	switch (sceneId) {
	case 1:
		setActCostume(0, 2, demo ? 9 : 10);
		smlayer_putActor(0, 2, p.x, p.shakeY + 190, _actorRoomB);
		installPalette(kRoadrash);
		resetPointerState();
		break;
	case 2:
		setActCostume(0, 2, demo ? 9 : 10);
		resetPointerState();
		break;
	case 4:
	case 5:
	case 6:
		setActCostume(0, 2, demo ? 10 : 11);
		smlayer_putActor(0, 2, p.x, p.shakeY + 190, _actorRoomB);
		resetPointerState();
		break;
	case 7:
	case 8:
		writeArray(4, 0);
		break;
	case 13:
		setEnemyCostumes();
		installPalette(kRoadrash);
		break;
	case 17:
		installPalette(kGoglpalt);
		resetPointerState();
		break;
	case 21:
		// The enemy is fixed before setEnemyCostumes() reads it, and y is set after, since that
		// call puts it at 300. Scene 21 has no ride-in to bring it to 200.
		_currEnemy = 2;
		setEnemyCostumes();
		_actor[1].y = 200;
		installPalette(kRoadrash);
		break;
	default:
		break;
	}
}

// Dresses both actors from the game array and _enemies, then puts their fight state back to its
// start: the enemy at x 250, the player at 100 with weapon 6, both without damage. Enemies 7 and 8
// show act 2 alone. Without a valid enemy, maxDamage, behaviour and inventory keep their old
// values.
void Insane::setEnemyCostumes() {
	debugChannelMessage(kDebugInsane, "setEnemyCostumes(%d)", _currEnemy);
	const bool demo = isPcDemo();
	InsaneActor &p = _actor[0];
	InsaneActor &e = _actor[1];
	setActCostume(0, 2, demo ? 11 : 12);
	setActCostume(0, 0, demo ? 13 : 14);
	setActCostume(0, 1, demo ? 12 : 13);
	smlayer_setActorLayer(0, 1, 1);
	smlayer_setActorLayer(0, 2, 5);
	smlayer_setActorLayer(0, 0, 10);
	smlayer_putActor(0, 2, p.x + 11, p.shakeY + 102, _actorRoomB);
	smlayer_putActor(0, 1, p.x, p.shakeY + 200, _actorRoomB);
	smlayer_putActor(0, 0, p.x, p.shakeY + 200, _actorRoomB);

	// A table row the game array's enemy number misses leaves the enemy as
	// it stands.
	const bool known = _currEnemy >= 0 && _currEnemy < kEnemies;
	const EnemyInfo *info = known ? &_enemies[_currEnemy] : 0;
	if (_currEnemy == 7 || _currEnemy == 8) {
		setActCostume(1, 2, info->costumeA);
		e.acts[0].shown = e.acts[1].shown = 0;
		e.acts[2].shown = 1;
		const byte state = _currEnemy == 7 ? 98 : 1;
		if (_currEnemy == 7)
			e.acts[2].lastTilt = 1;
		e.bodyAnim = state;
		e.acts[0].state = e.acts[1].state = e.acts[2].state = state;
	} else {
		for (int i = 0; i < 3; i++)
			e.acts[i].shown = 1;
		if (info) {
			if (info->costumeA)
				setActCostume(1, 2, info->costumeA);
			if (info->costumeC)
				setActCostume(1, 0, info->costumeC);
			if (info->costumeB)
				setActCostume(1, 1, info->costumeB);
		}
		e.bodyAnim = 1;
		e.acts[0].state = e.acts[1].state = e.acts[2].state = 1;
	}
	smlayer_setActorLayer(1, 1, 1);
	smlayer_setActorLayer(1, 2, 5);
	smlayer_setActorLayer(1, 0, 10);
	placeAct(1, 2, e.x + e.acts[2].tiltShift - 17, e.y + e.shakeY - 98);
	if (e.acts[1].shown)
		placeAct(1, 1, e.x, e.y + e.shakeY);
	if (e.acts[0].shown)
		placeAct(1, 0, e.x, e.y + e.shakeY);

	e.x = 250;
	e.y = 300;
	// With no weapon in hand enemyBehaviour() presses button 2 instead of attacking; the one
	// weapon the enemy owns is marked in its inventory below.
	e.weapon = -1;
	e.tilt = e.steer = e.damage = 0;
	e.weaponClass = 2;
	e.prevWeaponClass = 0;
	if (info) {
		e.maxDamage = info->maxDamage;
		// Counted before the ride-in starts, so sceneFrame13() already sees 1 at the first
		// meeting, which is why it tests for met <= 1.
		_enemies[_currEnemy].timesMet++;
		e.behaviour = info->handler;
		memset(e.inventory, 0, sizeof(e.inventory));
		if (info->weapon >= 0 && info->weapon < 8)
			e.inventory[info->weapon] = 1;
	}
	e.defunct = e.attacking = e.recoiling = e.propFlag = 0;
	e.propStep = e.propActive = e.runningSound = 0;

	p.y = 200;
	p.x = 100;
	p.weapon = 6;
	p.weaponClass = 2;
	p.prevWeaponClass = 0;
	p.itemClass = 2;
	p.prevItemClass = 0;
	p.damage = 0;
	p.bodyAnim = 1;
	p.tilt = p.steer = 0;
	for (int i = 0; i < 3; i++)
		p.acts[i].shown = 1;
	p.acts[1].state = p.acts[2].state = 1;
	p.acts[0].state = 0;
	p.acts[2].lastTilt = 1;
	p.defunct = p.attacking = p.recoiling = p.propFlag = 0;
	p.propStep = p.propActive = p.runningSound = 0;

	if (info && info->initializer != -1)
		runEnemySetup(info->initializer);
	setPointer(160, 100, -1);
}

// A queued switch goes in a fixed order: stop the old scene, change the numbers, load, dress the
// actors. When loading fails, the retry flags bring later calls past the first test, and the
// costumes go on once both holds are off.
void Insane::carryOutSceneSwitch() {
	if (_sceneSwitchQueued && !_sanSetupPending) {
		placeAllActs();
		stopSceneSounds(_currSceneId);
		_prevSceneId = _currSceneId;
		_currSceneId = _nextSceneId;
		_sceneSwitchQueued = 0;
		loadSceneData(_currSceneId, 0, 1);
		if (loadSceneData(_currSceneId, 0, 2)) {
			setSceneCostumes(_currSceneId);
			_sceneRetryA = _sceneRetryB = _sceneHoldA = _sceneHoldB = 0;
			return;
		}
		_sceneRetryA = 1;
		_sceneRetryB = 0;
		// Makes postFrame() draw an icon for as long as the fight's loading keeps the drawing off.
		if (_currSceneId == 3 || _currSceneId == 13)
			_cutsceneFlag = 1;
	} else if (!_sceneRetryA && !_sceneRetryB) {
		return;
	}
	if (_sceneHoldA || _sceneHoldB)
		return;
	setSceneCostumes(_currSceneId);
	_sceneRetryA = _sceneRetryB = 0;
}

// Starts a spoken exchange. flagA and flagB become the propFlag of the player and the enemy, at
// which enemyBehaviour() stops attacking; taunts pass 0 for both, so the fight goes on under them.
// Nothing starts in the demo or when a sound fails to load.
void Insane::prepareScenePropScene(int32 propSceneNumber, int32 flagA, int32 flagB) {
	const int first = propSceneStart(propSceneNumber);
	debugChannelMessage(kDebugInsane, "Insane::prepareScenePropScene(%d, %d, %d)", propSceneNumber, flagA, flagB);
	if (first < 0 || first + 1 >= kSceneProps)
		return;
	if (isPcDemo() || !loadPropSceneSounds(first))
		return;
	_actor[0].propFlag = (byte)flagA;
	_actor[1].propFlag = (byte)flagB;
	_scenePropIndex = first;
	// The record at first is the head of the exchange; its lines begin one record later, hence the
	// check of first + 1 above.
	_scenePropStep = 1;
	startPropStep();
}

// Begins the line at _scenePropStep. The speaker's propActive goes to 1, and drawPropSceneText()
// moves on when it finds it 0 again.
void Insane::startPropStep() {
	ScenePropRecord &step = _sceneProps[_scenePropIndex + _scenePropStep];
	step.counter = 0;
	_scenePropText = step.textId ? handleTrsTag(step.textId) : 0;
	if (step.actor == 0 || step.actor == 1) {
		InsaneActor &a = _actor[step.actor];
		a.propActive = 1;
		a.acts[3].state = 117;
		a.propStep = _scenePropStep;
	}
}

void Insane::preFrame() {
	_sanSetupPending = 0;
	// The switch comes first, as it can set or clear the holds tested next. _framesHeld remembers
	// the state so that changePlayState() is called just when it changes.
	carryOutSceneSwitch();
	if (!_sceneHoldA && !_sceneHoldB) {
		_skipDraw = 0;
		if (_framesHeld) {
			changePlayState(0);
			_framesHeld = 0;
		}
	} else {
		_skipDraw = 1;
		if (!_framesHeld) {
			changePlayState(1);
			_framesHeld = 1;
		}
	}
}

void Insane::sceneSounds() {
	const InsaneActor &p = _actor[0];
	switch (_currSceneId) {
	case 1:
		// Sounds are started and stopped by their element in the game array, while pan and
		// priority take the number stored there, hence readArray().
		startIfStopped(88);
		setSoundPan(readArray(88), panOf(p.x));
		if (_bumped)
			startIfStopped(87);
		else
			stopIfRunning(87);
		break;
	case 3:
	case 13:
	case 21: {
		const int enemySound = (_currEnemy >= 0 && _currEnemy < kEnemies) ? _enemies[_currEnemy].sound : 0;
		for (int n : {89, enemySound}) {
			if (n && !isSoundRunning(n) && startSound(n))
				setSoundPriority(readArray(n), 100);
		}
		setSoundPan(readArray(89), panOf(p.x));
		if (enemySound)
			setSoundPan(readArray(enemySound), panOf(_actor[1].x));
		if (_currSceneId == 3) {
			if (_bumped)
				startIfStopped(87);
			else
				stopIfRunning(87);
		}
		break;
	}
	case 4:
	case 5:
	case 6:
		startIfStopped(88);
		setSoundPan(readArray(88), panOf(p.x));
		break;
	case 17:
		startIfStopped(88);
		break;
	case 18:
	case 19:
		stopIfRunning(95);
		stopIfRunning(87);
		stopIfRunning(88);
		startIfStopped(88);
		break;
	case 24:
		if (!isSoundRunning(90) && startSound(90))
			setSoundPriority(readArray(90), 100);
		break;
	default:
		break;
	}
}

// Runs the scene's logic after a movie frame. sceneSounds() reads _bumped, which the action data
// sets, so the flag is cleared at the very end. While frames are held, the scene logic, the
// counters and the actors stand still.
void Insane::postFrame(byte *renderBitmap, int32, int32, int32, int32 curFrame, int32 maxFrame) {
	if (!_framesHeld) {
		sceneSounds();
		sceneFrame(renderBitmap, curFrame, maxFrame);
		if (propSceneRunning())
			drawPropSceneText(renderBitmap, curFrame);
		for (int i = 0; i < 2; i++) {
			_actor[i].frameCount++;
			for (int j = 0; j < 4; j++)
				_actor[i].acts[j].frame++;
		}
	}
	if (!_skipDraw)
		_cutsceneFlag = 0;
	else if (_cutsceneFlag)
		drawIcon(renderBitmap, 89, 56, _fonts[0], 0);
	if (!_framesHeld) {
		_vm->processActors();
		if (_currSceneId == 3 || _currSceneId == 13 || _currSceneId == 21)
			drawWeaponIcon(renderBitmap);
	}
	_bumped = 0;
}

void Insane::drawWeaponIcon(byte *renderBitmap) {
	// Weapon 6 gives icon 17, and no weapon (-1) icon 10; numbers above 7 draw nothing.
	const int32 weapon = _actor[0].weapon;
	if (weapon <= 7)
		drawIcon(renderBitmap, 5, 160, _fonts[2], weapon + 11);
}

void Insane::showText(byte *renderBitmap, int32 textId, int x, int y) {
	const char *text = handleTrsTag(textId);
	if (text)
		smlayer_showStatusMsg(-1, renderBitmap, 0xFFFF, x, y, 1, 0, 0, "%s", text);
}

// Roads and fights update the actors on every frame; the scenes in between wait for the end of
// their movie and go on to the next scene or finish. Testing _sceneSwitchQueued there keeps the
// end from queueing a second switch.
void Insane::sceneFrame(byte *renderBitmap, int32 curFrame, int32 maxFrame) {
	const bool demo = isPcDemo();
	const bool atEnd = curFrame >= maxFrame;
	switch (_currSceneId) {
	case 1:
		updatePlayer(true);
		if (curFrame == 0 || curFrame == 420)
			installPalette(kRoadrash);
		if (atEnd)
			smush_rewindCurrentSan(0x440, -1, -1);
		// Kept on every frame so that scenes 10 and 19 can return to the road where it was left.
		_roadResumeFrameB = curFrame;
		_itemUseAvailable = _sceneExitAvailable = _jolted = 0;
		break;
	case 2:
		if (atEnd && !_sceneSwitchQueued) {
			if (demo)
				switchFromStart(4, "tovista.san");
			else
				queueFluConfigSwitch(_fluSlot + 14);
		}
		break;
	case 3:
		updatePlayer(_playerInputOn != 0);
		updateEnemy(true);
		if (curFrame == 0)
			installPalette(kRoadrash);
		if (atEnd)
			smush_rewindCurrentSan(0x440, -1, -1);
		_roadResumeFrame = curFrame;
		_jolted = 0;
		break;
	case 4:
	case 5:
	case 6:
		sceneFrameRoad(curFrame, maxFrame);
		break;
	case 7:
	case 8:
		if (atEnd && !_sceneSwitchQueued) {
			// Scenes 7, 8 and 2 add 0, 7 and 14 to _fluSlot: slot 3 gives 3, 10 and 17.
			if (demo)
				switchFromStart(1, "minedriv.san");
			else
				queueFluConfigSwitch(_fluSlot + (_currSceneId == 8 ? 7 : 0));
		}
		break;
	case 9:
	case 23:
		if (atEnd && !_sceneSwitchQueued) {
			_actor[0].damage = 0;
			if (_fightOnlyMode)
				queueSceneSwitch(13, _fluData[kFluMinefite], "minefite.san", 64, 0, _roadResumeFrame, 1300);
			else if (demo)
				switchFromStart(1, "minedriv.san");
			else if (_currSceneId == 23)
				switchFromStart(21, "rottfite.san");
			else
				switchToRoad(1, _roadResumeFrame);
		}
		break;
	case 10:
		if (atEnd && !_sceneSwitchQueued) {
			_actor[0].damage = 0;
			switchToRoad(1, _roadResumeFrameB);
		}
		break;
	case 11:
	case 20:
	case 22:
		sceneFrame11(curFrame, maxFrame);
		break;
	case 12:
		if (atEnd && !_sceneSwitchQueued) {
			if (_fightOnlyMode)
				smush_setToFinish();
			else if (demo)
				switchFromStart(1, "minedriv.san");
			else
				switchToRoad(1, _roadResumeFrame);
		}
		break;
	case 13:
		sceneFrame13(curFrame, maxFrame);
		break;
	case 14:
	case 24:
		if (atEnd && !_sceneSwitchQueued) {
			if (_currSceneId == 24)
				switchFromStart(21, "rottfite.san");
			else if (readArray(6) && readArray(4))
				switchFromStart(16, "limocrsh.san");
			else
				switchFromStart(5, "tovista2.san");
		}
		break;
	case 15:
	case 16:
		if (atEnd && !_sceneSwitchQueued) {
			// Scene 16 ends the sequence. Scene 15 goes by where it came from: from 5 on to 6,
			// from 6 to 4; after another scene nothing is queued.
			if (_currSceneId == 16) {
				writeArray(4, 0);
				writeArray(5, 1);
				writeArray(1, _scriptParam326);
				writeArray(3, _scriptParam322);
				smush_setToFinish();
			} else if (_prevSceneId == 5) {
				switchFromStart(6, "toranch.san");
			} else if (_prevSceneId == 6) {
				switchFromStart(4, "tovista1.san");
			}
		}
		break;
	case 17:
		sceneFrame17(renderBitmap, curFrame, maxFrame);
		break;
	case 18:
	case 19:
		if (atEnd && !_sceneSwitchQueued) {
			switchToRoad(_currSceneId == 18 ? 17 : 1, _roadResumeFrameB);
			writeArray(9, _currSceneId == 18 ? 1 : 0);
		}
		break;
	case 21:
		updatePlayer(true);
		updateEnemy(true);
		_roadResumeFrame = curFrame;
		if (atEnd)
			smush_rewindCurrentSan(0x440, -1, -1);
		_jolted = 0;
		break;
	default:
		return;
	}
	_exitAvailable = _sideExitA = 0;
}

void Insane::leaveRoad() {
	switch (_currSceneId) {
	case 4: {
		// Element 6 picks the row and element 4 the column: 6 set and 4 clear gives hitdust4.san.
		static const char *const kDust[2][2] = {{"hitdust3.san", "hitdust1.san"}, {"hitdust4.san", "hitdust2.san"}};
		switchFromStart(14, kDust[readArray(6) != 0][readArray(4) != 0]);
		break;
	}
	case 5:
		if (!readArray(4)) {
			writeArray(1, _scriptParam323);
			smush_setToFinish();
		} else {
			switchFromStart(15, "vistthru.san");
		}
		break;
	case 6:
		if (readArray(4)) {
			switchFromStart(15, "chasthru.san");
		} else if (readArray(5)) {
			writeArray(1, _scriptParam324);
			smush_setToFinish();
		} else {
			// Has an effect later: scene 15 leads on to scene 4, whose exit then takes the second
			// column of kDust.
			writeArray(4, 1);
			switchFromStart(15, "chasout.san");
		}
		break;
	default:
		break;
	}
}

void Insane::sceneFrameRoad(int32 curFrame, int32 maxFrame) {
	updatePlayer(true);
	const int32 x = _actor[0].x;
	// Sound 86 runs while the player is on an 11-pixel strip, 158 to 168.
	if (x >= 158 && x <= 168)
		startIfStopped(86);
	else
		stopIfRunning(86);
	if (curFrame >= maxFrame && !_sceneSwitchQueued)
		leaveRoad();
	_sideExitB = 0;
	_offeredBranch = 0;
}

void Insane::sceneFrame11(int32 curFrame, int32 maxFrame) {
	if (curFrame < maxFrame || _sceneSwitchQueued)
		return;
	_actor[0].damage = 0;
	if (_currSceneId == 20) {
		writeArray(8, 1);
		queueSceneSwitch(12, 0, "liftgog.san", 0, 0, 0, 0);
	} else if (_currSceneId == 22) {
		writeArray(1, _scriptParam327);
		smush_setToFinish();
	} else {
		static const char *const kLifts[4] = {"liftchay.san", "liftsaw.san", "liftmace.san", "liftbord.san"};
		const int32 w = (_currEnemy >= 0 && _currEnemy < kEnemies) ? _enemies[_currEnemy].weapon : -1;
		// Weapons 0 to 3 each have a movie for when they are first won: with weapon 2 not yet
		// held, liftmace.san plays. One already held, or another weapon, leads straight to the
		// road. runScene() writes the inventory back at the end.
		if (w >= 0 && w <= 3 && !_actor[0].inventory[w]) {
			_actor[0].inventory[w] = 1;
			queueSceneSwitch(12, 0, kLifts[w], 0, 0, 0, 0);
		} else {
			switchToRoad(1, _roadResumeFrame);
		}
	}
}

void Insane::sceneFrame13(int32 curFrame, int32 maxFrame) {
	InsaneActor &e = _actor[1];
	const int32 met = (_currEnemy >= 0 && _currEnemy < kEnemies) ? _enemies[_currEnemy].timesMet : 0;
	if (e.y <= 200) {
		// The exchanges below must start after this call, as its stopSceneSounds() clears propFlag
		// and ends an exchange that is running.
		initScene(3);
		e.y = 200;
		switch (_currEnemy) {
		case 1:
			updatePlayer(true);
			prepareScenePropScene(met <= 1 ? 32 : 33, 0, 1);
			break;
		case 2:
			updatePlayer(true);
			if (met <= 1)
				prepareScenePropScene(25, 0, 1);
			break;
		case 3:
			updatePlayer(true);
			if (met <= 1)
				prepareScenePropScene(2, 0, 1);
			break;
		case 5:
			updatePlayer(true);
			prepareScenePropScene(met <= 1 ? 9 : 16, 0, 1);
			break;
		case 6:
			if (met <= 1) {
				updatePlayer(false);
				prepareScenePropScene(18, 0, 1);
				// No input until the exchange ends; drawPropSceneText() then sets it back to 1.
				_playerInputOn = 0;
			} else {
				updatePlayer(true);
			}
			break;
		case 8:
			updatePlayer(false);
			writeArray(1, _scriptParam328);
			smush_setToFinish();
			break;
		default:
			updatePlayer(true);
			break;
		}
	} else {
		if ((_currEnemy == 6 && met <= 1) || _currEnemy == 8) {
			updatePlayer(false);
			if (_currEnemy == 8 && e.y != 300)
				prepareScenePropScene(57, 1, 0);
		} else {
			updatePlayer(true);
		}
		// The steps shrink as y nears 200: 300 goes to 294, then to 289. The extra 1 keeps it
		// moving when the division gives 0, so 201 still reaches 200 and the next frame can begin
		// the fight.
		e.y = e.y - (e.y - 200) / 20 - 1;
	}
	updateEnemy(false);
	if (curFrame == 0)
		installPalette(kRoadrash);
	if (curFrame >= maxFrame)
		smush_rewindCurrentSan(0x440, -1, -1);
	_roadResumeFrame = curFrame;
}

void Insane::sceneFrame17(byte *renderBitmap, int32 curFrame, int32 maxFrame) {
	updatePlayer(true);
	char text[16];
	// The low six bits in octal: frame 10 shows 12 and frame 63 shows 77.
	snprintf(text, sizeof(text), "^f01%02o", curFrame & 63);
	smlayer_showStatusMsg(-1, renderBitmap, 0xFFFF, 180, 168, 1, 0, 0, "%s", text);
	// Counts down to frame 400 and after it to frame 1700, so frame 401 shows 1299.
	int32 left = 400 - curFrame;
	if (left < 0)
		left = 1700 - curFrame;
	snprintf(text, sizeof(text), "^f01%04d", left);
	smlayer_showStatusMsg(-1, renderBitmap, 0xFFFF, 202, 168, 1, 0, 0, "%s", text);
	snprintf(text, sizeof(text), "^f01%02o", curFrame & 255);
	smlayer_showStatusMsg(-1, renderBitmap, 0xFFFF, 240, 168, 1, 0, 0, "%s", text);
	smlayer_showStatusMsg(-1, renderBitmap, 0xFFFF, 170, 43, 1, 0, 0, "%s", text);
	drawIcon(renderBitmap, 0, 0, _fonts[1], 0);
	if (!_hudTextSuppress)
		drawIcon(renderBitmap, 24, 170, _fonts[2], 23);
	if (curFrame == 0)
		installPalette(kGoglpalt);
	if (curFrame >= maxFrame) {
		smush_rewindCurrentSan(0x440, -1, -1);
		installPalette(kGoglpalt);
	}
	// Runs from 0 to 9 and round again; actionDataScene17() shows its notice for counts below 5,
	// which makes it blink.
	if (++_noticeCounter > 9)
		_noticeCounter = 0;
	_roadResumeFrameB = curFrame;
	_sceneExitAvailable = _hudTextSuppress = _jolted = 0;
}

// Carries a running exchange: while the speaker's propActive is set its line is shown, and once it
// drops the next record starts. next is counted from _scenePropIndex; 0 ends the exchange, which
// clears propFlag for both actors and gives the player's input back.
void Insane::drawPropSceneText(byte *renderBitmap, int32 curFrame) {
	const int index = _scenePropIndex + _scenePropStep;
	if (index >= 0 && index < kSceneProps && _sceneProps[index].actor != -1) {
		ScenePropRecord &rec = _sceneProps[index];
		InsaneActor &speaker = _actor[rec.actor == 1 ? 1 : 0];
		if (!speaker.propActive) {
			_scenePropStep = rec.next;
			const int nextIndex = _scenePropIndex + _scenePropStep;
			if (!rec.next || !_scenePropIndex || nextIndex >= kSceneProps) {
				_actor[0].propFlag = _actor[1].propFlag = 0;
				_playerInputOn = 1;
				_scenePropIndex = _scenePropStep = 0;
				_scenePropText = 0;
			} else {
				startPropStep();
			}
		} else {
			rec.counter++;
			// With subtitles off, the text still appears for a line that has no sound running, as
			// it would otherwise be lost.
			const bool silent = speaker.runningSound && !Common::ConfigManager::instance().getBool("subtitles");
			if (!silent && speaker.acts[3].state == 72 && _scenePropText) {
				if (_player) {
					_player->setPaletteEntry(0, rec.red, rec.green, rec.blue);
					_player->setPaletteEntry(1, rec.red, rec.green, rec.blue);
					_player->setPaletteEntry(0, 0, 0, 0);
				}
				smlayer_showStatusMsg(-1, renderBitmap, 0xFFFF, 160, 20, 1, 0, 5, "^f00%s", _scenePropText);
			}
		}
	}
	_roadResumeFrame = curFrame;
	_exitAvailable = _sideExitA = 0;
}

} // End of namespace Klerm
