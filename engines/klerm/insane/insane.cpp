// The action-sequence host of "ft": its tables, its auxiliary files and
// fonts, the movie positions it gives the player, scene switches and the
// engine services of the sequence logic.

#include "engines/klerm/insane/insane.h"

#include "common/debug.h"
#include "common/endian.h"
#include "common/codes.h"
#include "common/util.h"
#include "engines/klerm/actor.h"
#include "engines/klerm/debugger.h"
#include "engines/klerm/file.h"
#include "engines/klerm/imuse_digi/dimuse.h"
#include "engines/klerm/resource.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/nut_renderer.h"
#include "engines/klerm/smush/chunk.h"
#include "engines/klerm/smush/smush_font.h"
#include "engines/klerm/smush/smush_player.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace Klerm {

namespace {

// The source named in the messages of failed checks.
const char *const kInsaneSource = "../../../engines/klerm/insane/insane";

// The position in this list is the slot in _ripData and _ripSize, so a new name goes at the end
// unless the code that uses the slots changes too.
const char *const kRipNames[Insane::kRipFiles] = {"roadrash.rip", "roadrsh2.rip", "roadrsh3.rip", "goglpalt.rip"};
const char *const kFluNames[Insane::kFluFiles] = {"tovista1.flu", "tovista2.flu", "toranch.flu", "minedriv.flu",
                                                  "minefite.flu"};
// These values index kFluNames, _fluData and _fluSize alike. The order here must match the order
// of the names, or a movie would be looked up in the index file of another one.
enum { kFluTovista1, kFluTovista2, kFluToranch, kFluMinedriv, kFluMinefite };

// Each entry is the _sceneProps index where one scene's records begin, and it must agree with the
// header positions written by initSceneProps. For example, entry 3 is 18, the first header of the
// six-scene loop there, and entry 57 is 137, the last header.
const int kPropSceneStarts[Insane::kPropScenes] = {
    0,  12, 14, 18, 20, 22, 24, 26, 28, 30, 34, 36, 38, 40, 42, 44, 46, 48, 50, 55, 57, 59, 61, 63, 65, 67, 71, 73, 75,
    77, 79, 81, 83, 86, 89, 93, 95, 97, 99, 101, 103, 105, 107, 109, 111, 113, 115, 117, 119, 121, 123, 125, 127, 129,
    131, 133, 135, 137};

// Weapon numbers 0 to 7 index this table and the next two. Weapon 1, for example, reaches from 40
// to 125 and does 300 damage. Numbers outside the tables get the fallbacks in weaponMaxRange,
// weaponMinRange and weaponDamage.
const int32 kWeaponMaxRange[8] = {135, 125, 130, 125, 120, 104, 104, 104};
const int32 kWeaponMinRange[8] = {80, 40, 80, 40, 80, 80, 40, 50};
const int32 kWeaponDamage[8] = {20, 300, 25, 40, 15, 10, 10, 5};
// Indexed by tilt + 3, so the middle entry belongs to an upright tilt of 0.
const int32 kTiltShift[7] = {-5, -4, -2, 0, 2, 4, 5};

const int32 kSpanA[] = {0, 34, 39, 73, 89, 90, 92, 93, 99, 100, 117};
// Entries must stay in ascending order, because spanBelow stops at the first one that is not below
// the state. Each entry ends a span, itself included, and the flag alternates from span to span.
const int32 kSpanB[] = {0, 2, 34, 35, 39, 69, 98, 100, 117};
const int32 kSpanC[] = {0,   10,  14,  34,  39,  73,  75,  79,  81,  90,  93,  94,  98,  100, 117, 133, 136,
                        153, 158, 200, 202, 209, 212, 213, 217, 219, 236, 256, 259, 272, 277, 311, 312, 315,
                        317, 328, 331, 332, 336, 338, 355, 379, 382, 391, 396, 440, 441, 447, 450, 451, 455,
                        457, 474, 502, 505, 510, 515, 549, 553, 566, 569, 570, 574, 576, 593, 601, 604, 629,
                        634, 680, 682, 685, 688, 689, 693, 695, 712, 716, 718, 748, 753, 787, 788, 804, 807,
                        808, 812, 814, 831, 863, 866, 867, 872, 920, 922, 923, 926, 927, 931, 933, 950};

// The toggling flag of the spans that lie below the state.
int spanBelow(const int32 *table, int n, int32 state) {
	// Starting at 1 makes the first toggle give 0, the flag for states up to the first entry. With
	// kSpanB, state 1 passes entry 0 and stops at 2 with flag 1, while state 20 passes 0 and 2 and
	// stops at 34 with flag 0.
	int flag = 1;
	for (int i = 0; i < n; i++) {
		flag ^= 1;
		if (table[i] >= state)
			return flag;
	}
	// Reached when the state lies above the last entry. The two tables passed in have an odd
	// number of entries, so the result here is 0; adding a single entry would turn it into 1.
	return flag;
}

} // End of anonymous namespace

// The tables are cleared before anything is loaded, so slots that the PC demo leaves unfilled stay
// null. initState can run ahead of the loading because the movie table it builds stores the
// addresses of the _fluData slots, not their contents.
Insane::Insane(KlermEngine_v7 *vm) : _vm(vm) {
	memset(_ripData, 0, sizeof(_ripData));
	memset(_ripSize, 0, sizeof(_ripSize));
	memset(_fluData, 0, sizeof(_fluData));
	memset(_fluSize, 0, sizeof(_fluSize));
	memset(_fonts, 0, sizeof(_fonts));
	initState();
	// The PC demo goes without the rip and flu files and the first two fonts. Code that uses these
	// slots has to cope with null, as drawIcon and queueFluConfigSwitch do.
	if (!isPcDemo()) {
		for (int i = 0; i < kRipFiles; i++)
			readFileToMemory(kRipNames[i], &_ripData[i], &_ripSize[i]);
		for (int i = 0; i < kFluFiles; i++)
			readFileToMemory(kFluNames[i], &_fluData[i], &_fluSize[i]);
		_fonts[1] = new NutRenderer(_vm, "bensgogg.nut");
		_fonts[0] = new NutRenderer(_vm, "bencut.nut");
	}
	_fonts[2] = new NutRenderer(_vm, "icons.nut");
	_fonts[3] = new NutRenderer(_vm, "icons2.nut");
}

// The files were allocated with malloc and the fonts with new, hence the two ways of release. Null
// slots of the demo pass through both without effect.
Insane::~Insane() {
	for (int i = 0; i < kRipFiles; i++)
		free(_ripData[i]);
	for (int i = 0; i < kFluFiles; i++)
		free(_fluData[i]);
	for (int i = 0; i < kFonts; i++)
		delete _fonts[i];
}

// Many methods branch on this, since the demo has its own movies, array entries, inventory and
// chunk layout. Both conditions are needed: skipScene treats the Macintosh demo differently.
bool Insane::isPcDemo() const {
	return (_vm->_game.features & GF_DEMO) && _vm->_game.platform == Common::kPlatformPC;
}

// The buffer belongs to the caller, and for the member tables the destructor frees it. An empty
// file still gets one byte, so its pointer does not depend on what malloc(0) returns. The size
// finally stored is the count of bytes read, which later bounds checks on the index files rely on.
void Insane::readFileToMemory(const char *name, byte **data, uint32 *size) {
	KlermFile file;
	if (!_vm->openFile(file, name))
		error("Cannot open file %s", name);
	*size = file.size();
	*data = (byte *)malloc(MAX<uint32>(*size, 1));
	*size = file.read(*data, *size);
}

// Fills one row of the enemy table and resets its timesMet and isEmpty, so readScriptParameters
// has to come after this to put the game's values in. Handler and initializer both take the row
// number.
void Insane::setEnemy(int n, int32 maxDamage, int32 weapon, int32 sound, const char *filename, int32 costumeA,
                      int32 costumeB, int32 costumeC, int16 costumeVar, int32 maxFrame, int32 approachAnim) {
	EnemyInfo &e = _enemies[n];
	e.handler = n;
	e.initializer = n;
	e.timesMet = 0;
	e.maxDamage = maxDamage;
	e.isEmpty = 0;
	e.weapon = weapon;
	e.sound = sound;
	// The name must leave room for its terminating zero in the fixed buffer; a longer one stops
	// the game before strcpy could run past the end.
	if (strlen(filename) >= sizeof(e.filename))
		error("Assertion failed strlen(filename) < 20 (%s, %d)", kInsaneSource, 461);
	memset(e.filename, 0, sizeof(e.filename));
	strcpy(e.filename, filename);
	e.costumeA = costumeA;
	e.costumeB = costumeB;
	e.costumeC = costumeC;
	e.costumeVar = costumeVar;
	e.maxFrame = maxFrame;
	e.approachAnim = approachAnim;
}

// Note the argument order: next comes before the colours and after maxCounter. The next value
// counts from the start of the scene, not from the start of the table, and 0 ends the chain.
void Insane::setProp(int n, int32 actor, int32 sound, int32 textId, int32 maxCounter, int32 next, byte r, byte g,
                     byte b) {
	ScenePropRecord &p = _sceneProps[n];
	p.actor = actor;
	p.sound = sound;
	p.textId = textId;
	p.red = r;
	p.green = g;
	p.blue = b;
	p.counter = 0;
	p.maxCounter = maxCounter;
	p.next = next;
}

// A header is the first record of a scene: it has actor -1, no sound or text, a counter limit of
// 0, and points on to step 1.
void Insane::setPropHeader(int n, byte r, byte g, byte b) {
	setProp(n, -1, 0, 0, 0, 1, r, g, b);
}

// Record numbers are written out by hand and have to match kPropSceneStarts. In the scene at 14,
// the header leads to step 1 (record 15), which leads to 2 (16) and 3 (17), where next is 0.
void Insane::initSceneProps() {
	setProp(0, 0, 0, 0, 0, 1, 0, 0, 0);
	// Columns are actor, sound, text, counter limit and next step. The rows become records 1 to 11
	// of the scene that starts at 0.
	static const int32 kIntro[11][5] = {{1, 128, 2001, 56, 2}, {0, 125, 1002, 35, 3}, {1, 129, 2002, 23, 4},
	                                    {1, 130, 2003, 40, 5}, {0, 126, 1005, 46, 6}, {1, 131, 2004, 39, 7},
	                                    {1, 132, 2005, 45, 8}, {1, 133, 2006, 14, 9}, {0, 127, 1009, 15, 10},
	                                    {1, 134, 501, 25, 11},  {1, 135, 502, 15, 0}};
	for (int i = 0; i < 11; i++)
		setProp(1 + i, kIntro[i][0], kIntro[i][1], kIntro[i][2], kIntro[i][3], kIntro[i][4], 0, 0, 0);

	setPropHeader(12, 255, 255, 255);
	setProp(13, 0, 291, 135, 25, 0, 255, 255, 255);

	setPropHeader(14, 252, 0, 252);
	setProp(15, 1, 277, 17, 56, 2, 252, 0, 252);
	setProp(16, 0, 288, 18, 56, 3, 255, 255, 255);
	setProp(17, 1, 278, 19, 56, 0, 252, 0, 252);
	// Makes six scenes of a header and one line each: k = 0 gives records 18 and 19 with sound 282
	// and text 23, k = 5 gives 28 and 29 with sound 287 and text 28.
	for (int k = 0; k < 6; k++) {
		setPropHeader(18 + 2 * k, 252, 0, 252);
		setProp(19 + 2 * k, 1, 282 + k, 23 + k, 56, 0, 252, 0, 252);
	}

	setPropHeader(30, 252, 0, 0);
	setProp(31, 1, 261, 1, 40, 2, 252, 0, 0);
	setProp(32, 1, 262, 2, 40, 3, 252, 0, 0);
	setProp(33, 1, 263, 3, 40, 0, 252, 0, 0);
	// Two runs of three scenes are filled side by side: records 34 to 39 with sounds 263 to 265,
	// and 40 to 45 with sounds 266 to 268.
	for (int k = 0; k < 3; k++) {
		setPropHeader(34 + 2 * k, 252, 0, 0);
		setProp(35 + 2 * k, 1, 263 + k, 3 + k, 30, 0, 252, 0, 0);
		setPropHeader(40 + 2 * k, 252, 0, 0);
		setProp(41 + 2 * k, 1, 266 + k, 6 + k, 30, 0, 252, 0, 0);
	}
	setPropHeader(46, 252, 0, 0);
	setProp(47, 1, 274, 14, 30, 0, 252, 0, 0);
	setPropHeader(48, 252, 0, 0);
	setProp(49, 1, 270, 10, 30, 0, 252, 0, 0);

	setPropHeader(50, 252, 252, 84);
	setProp(51, 0, 289, 45, 40, 2, 255, 255, 255);
	setProp(52, 1, 177, 49, 40, 3, 252, 252, 84);
	setProp(53, 1, 178, 50, 40, 4, 252, 252, 84);
	setProp(54, 0, 290, 47, 40, 0, 255, 255, 255);
	static const int32 kBikers[6][2] = {{179, 51}, {183, 55}, {184, 56}, {186, 58}, {191, 63}, {192, 64}};
	for (int k = 0; k < 6; k++) {
		setPropHeader(55 + 2 * k, 252, 252, 84);
		setProp(56 + 2 * k, 1, kBikers[k][0], kBikers[k][1], 40, 0, 252, 252, 84);
	}

	setPropHeader(67, 188, 120, 72);
	setProp(68, 1, 220, 93, 40, 2, 188, 120, 72);
	setProp(69, 1, 221, 94, 40, 3, 188, 120, 72);
	// Here the line precedes the header, because record 70 still belongs to the scene that starts
	// at 67, as its third line. Every header written in the loop is followed by its line from the
	// next round, and the header at 79 by record 80 after the loop.
	for (int k = 0; k < 5; k++) {
		setProp(70 + 2 * k, 1, 222 + k, 95 + k, 40, 0, 188, 120, 72);
		setPropHeader(71 + 2 * k, 188, 120, 72);
	}
	setProp(80, 1, 228, 101, 40, 0, 188, 120, 72);
	setPropHeader(81, 188, 120, 72);
	setProp(82, 1, 229, 102, 40, 0, 188, 120, 72);

	setPropHeader(83, 168, 168, 168);
	setProp(84, 1, 233, 106, 40, 2, 168, 168, 168);
	setProp(85, 1, 234, 107, 40, 0, 168, 168, 168);
	setPropHeader(86, 168, 168, 168);
	setProp(87, 1, 241, 114, 40, 2, 168, 168, 168);
	setProp(88, 1, 242, 115, 40, 0, 168, 168, 168);
	setPropHeader(89, 168, 168, 168);
	setProp(90, 1, 237, 110, 40, 2, 168, 168, 168);
	setProp(91, 1, 238, 111, 40, 3, 168, 168, 168);
	setProp(92, 1, 239, 112, 40, 0, 168, 168, 168);
	static const int32 kTruckers[5][2] = {{258, 131}, {260, 133}, {252, 125}, {254, 127}, {236, 109}};
	for (int k = 0; k < 5; k++) {
		setPropHeader(93 + 2 * k, 168, 168, 168);
		setProp(94 + 2 * k, 1, kTruckers[k][0], kTruckers[k][1], 40, 0, 168, 168, 168);
	}

	static const int32 kGreen[9][2] = {{174, 42}, {167, 36}, {160, 29}, {161, 30}, {163, 32},
	                                   {164, 33}, {170, 39}, {166, 35}, {175, 43}};
	for (int k = 0; k < 9; k++) {
		setPropHeader(103 + 2 * k, 4, 188, 0);
		setProp(104 + 2 * k, 1, kGreen[k][0], kGreen[k][1], 40, 0, 4, 188, 0);
	}
	static const int32 kBlue[8][2] = {{203, 75}, {194, 66}, {195, 67}, {199, 71},
	                                  {205, 77}, {212, 85}, {201, 73}, {198, 70}};
	for (int k = 0; k < 8; k++) {
		setPropHeader(121 + 2 * k, 64, 64, 252);
		setProp(122 + 2 * k, 1, kBlue[k][0], kBlue[k][1], 40, 0, 64, 64, 252);
	}
	setPropHeader(137, 64, 64, 252);
	setProp(138, 0, 59, 134, 30, 0, 255, 255, 255);
}

// Puts all play state back to its starting values and rebuilds the enemy, prop, actor and movie
// tables. The loaded files and fonts are left alone. It also drops _player and _scriptArray, so
// these must be set again after a call.
void Insane::initState() {
	_player = 0;
	_speed = 12;
	_sequenceRunning = 0;
	_scriptArray = 0;
	_currSceneId = 1;
	_nextSceneId = 0;
	_prevSceneId = 0;
	_sceneSwitchQueued = 0;
	_sceneRetryA = _sceneRetryB = 0;
	_sceneHoldA = _sceneHoldB = 0;
	_framesHeld = 0;
	_cutsceneFlag = 0;
	_sanSetupPending = 0;
	_playState = 0;
	_roadResumeFrame = _roadResumeFrameB = 0;
	_fluSlot = 0;
	_sanParam = 0;
	_sanFlags = 0;
	_sanExtra = 0;
	_fluActive = 0;
	_frameStep = _curFrame = _frameLimit = _frameAnchor = 0;
	memset(_fluHeader, 0, sizeof(_fluHeader));
	memset(_iactBits, 0, sizeof(_iactBits));
	_scenePropIndex = _scenePropStep = 0;
	_scenePropText = 0;
	// -1 means no current enemy, since 0 is a valid row of the enemy table.
	_currEnemy = -1;
	memset(_costumeQueue, 0, sizeof(_costumeQueue));
	memset(_soundQueue, 0, sizeof(_soundQueue));
	_costumeQueueWrite = _costumeQueueRead = 0;
	_soundQueueWrite = _soundQueueRead = _soundQueueWrapped = 0;
	_approachAnim = -1;
	_pointerX = _pointerY = 0;
	_keyDirX = _keyDirY = _keyStepX = _keyStepY = _keyAccX = _keyAccY = 0;
	_skipDraw = 0;
	_fightOnlyMode = 0;
	_noticeCounter = 0;
	_offeredBranch = 0;
	_exitAvailable = _sideExitA = _sideExitB = _sceneExitAvailable = _itemUseAvailable = _hudTextSuppress = 0;
	_jolted = _bumped = 0;
	_fishFearCount = 0;
	_playerInputOn = 1;
	memset(_metEnemiesList, 0, sizeof(_metEnemiesList));
	_metEnemiesListTail = 0;
	memset(_attackLatch, 0, sizeof(_attackLatch));
	memset(_switchLatch, 0, sizeof(_switchLatch));
	_contactCounter = 0;
	memset(_enemyVars, 0, sizeof(_enemyVars));
	memset(_tauntUsed, 0, sizeof(_tauntUsed));
	_killKeyUsed = 0;
	_defeatScene = 0;
	_defeatMovie = 0;

	// Row 0 is the one that differs in the PC demo, with less damage to take and its own movie,
	// sound and costumes.
	if (isPcDemo())
		setEnemy(0, 60, 2, 63, "endcrshr.san", 25, 15, 16, 26, 13, 3);
	else
		setEnemy(0, 160, 2, 90, "wr2_rott.san", 26, 16, 17, 27, 11, 3);
	setEnemy(1, 250, 3, 90, "wr2_rott.san", 28, 16, 17, 42, 11, 3);
	setEnemy(2, 120, 6, 90, "wr2_rott.san", 15, 16, 17, 43, 11, 3);
	setEnemy(3, 60, 6, 91, "wr2_vltp.san", 29, 33, 32, 37, 12, 4);
	setEnemy(4, 100, 0, 91, "wr2_vltc.san", 30, 33, 32, 36, 12, 4);
	setEnemy(5, 250, 1, 91, "wr2_vlts.san", 31, 33, 32, 35, 12, 4);
	setEnemy(6, 900, 5, 91, "wr2_rott.san", 34, 33, 32, 45, 16, 4);
	setEnemy(7, 60, 7, 92, "wr2_cave.san", 39, 0, 0, 41, 13, 2);
	setEnemy(8, 900, 6, 93, "wr2_vltp.san", 57, 0, 0, 37, 12, 1);

	initSceneProps();
	initActors();
	_actorRoom = _actorRoomB = 0;
	_scriptParam322 = _scriptParam323 = _scriptParam325 = _scriptParam326 = _scriptParam328 = 0;
	_scriptParam324 = _scriptParam327 = 0;

	// Indexes without a row below, namely 0, 6, 7, 13 and 14, stay zeroed, and
	// queueFluConfigSwitch turns them down.
	memset(_fluConfig, 0, sizeof(_fluConfig));
	struct FluRow {
		int index, sceneId, file;
		const char *movie;
		int32 startFrame, numFrames;
	};
	// The index is a base plus _fluSlot, as used in skipScene: base 0 for scene 7, base 7 for
	// scene 8 and base 14 for scene 2. Slot 1 therefore means row 1, 8 or 15. Moving a row means
	// changing those bases as well.
	static const FluRow kFluRows[] = {
	    {1, 1, kFluMinedriv, "minedriv.san", 235, 1300},  {2, 1, kFluMinedriv, "minedriv.san", 355, 1300},
	    {3, 1, kFluMinedriv, "minedriv.san", 1255, 1300}, {4, 1, kFluMinedriv, "minedriv.san", 565, 1300},
	    {5, 1, kFluMinedriv, "minedriv.san", 1040, 1300}, {8, 1, kFluMinedriv, "minedriv.san", 1040, 1300},
	    {9, 1, kFluMinedriv, "minedriv.san", 655, 1300},  {10, 1, kFluMinedriv, "minedriv.san", 115, 1300},
	    {11, 1, kFluMinedriv, "minedriv.san", 315, 1300}, {12, 1, kFluMinedriv, "minedriv.san", 235, 1300},
	    {15, 6, kFluToranch, "toranch.san", 115, 530},    {16, 5, kFluTovista2, "tovista2.san", 235, 290},
	    {17, 4, kFluTovista1, "tovista1.san", 175, 230},  {18, 4, kFluTovista1, "tovista1.san", 175, 230},
	    {19, 6, kFluToranch, "toranch.san", 115, 530},    {20, 6, kFluToranch, "toranch.san", 115, 530}};
	for (const FluRow &r : kFluRows) {
		FluConfig &c = _fluConfig[r.index];
		c.sceneId = r.sceneId;
		// The address of the slot is kept, not the pointer in it, because the constructor calls
		// this before the files are loaded. Readers have to dereference twice and check for null
		// at both levels.
		c.fluData = &_fluData[r.file];
		c.filename = r.movie;
		c.startFrame = r.startFrame;
		c.numFrames = r.numFrames;
	}
}

// Gives both riders the same start values first and then sets what differs. The memset covers
// fields not named here, such as the damage taken.
void Insane::initActors() {
	memset(_actor, 0, sizeof(_actor));
	// Engine actors of the bike, body, weapon arm and head; arm and head are
	// one actor.
	static const int32 kEngineActors[2][4] = {{11, 12, 1, 1}, {14, 15, 13, 13}};
	// Row 0 is the player and row 1 the opponent.
	for (int i = 0; i < 2; i++) {
		InsaneActor &a = _actor[i];
		a.bodyAnim = 1;
		a.x = 160;
		a.shakeY = a.shakeX = -1;
		a.weaponClass = 2;
		a.weapon = 6;
		a.probability = 5;
		for (int j = 0; j < 4; j++) {
			a.acts[j].engineActor = kEngineActors[i][j];
			a.acts[j].state = 1;
			a.acts[j].shown = 1;
		}
	}
	_actor[0].maxDamage = isPcDemo() ? 60 : 80;
	_actor[0].itemClass = 2;
	_actor[0].inventory[4] = _actor[0].inventory[5] = _actor[0].inventory[6] = 1;
	_actor[0].behaviour = 9;
	// The opponent's limit and behaviour stay at -1 here, as no enemy has been chosen yet.
	_actor[1].maxDamage = -1;
	_actor[1].inventory[2] = 1;
	_actor[1].behaviour = -1;
}

// All movie changes of this class go through here. The name may be null, which
// smush_rewindCurrentSan uses to stay with the current movie. Without a player the request is
// dropped, though the callers still update their own state.
void Insane::smush_setupSanFile(const char *filename, int32 offset, int32 frame) {
	debugChannelMessage(kDebugInsane, "Insane::smush_setupSanFile(%s, %x, %d)", filename ? filename : "(null)", offset,
	             frame);
	if (_player)
		_player->seekMovie(filename, offset, frame);
}

// Plays a movie from offset 0 without a frame index. _curFrame is not touched, so the anchor taken
// by setFrameSteps is the frame that was current before the call.
void Insane::smush_setupFromStart(const char *filename, int32 flags, int16 step1, int16 step2, int32 param) {
	debugChannelMessage(kDebugInsane, "Insane::smush_setupFromStart(%s)", filename);
	_sanFlags = (int16)flags;
	_sanParam = param;
	smush_setupSanFile(filename, 0, 0);
	_sanSetupPending = 1;
	setFrameSteps(step1, step2);
	if (_player)
		_player->requestMouseWarp(160, 100, -1);
}

void Insane::smush_rewindCurrentSan(int32 flags, int16 step1, int16 step2) {
	debugChannelMessage(kDebugInsane, "smush_rewindCurrentSan(%d, %d, %d)", flags, step1, step2);
	_sanFlags = (int16)flags;
	smush_setupSanFile(0, 0, 0);
	_sanSetupPending = 1;
	setFrameSteps(step1, step2);
	// Cleared after setFrameSteps, so _frameAnchor keeps the frame at which the rewind was asked
	// for.
	_curFrame = 0;
}

// Finds the length by comparing pointers, so it works for the start of a buffer held in _fluData
// and not for a pointer into the middle of one. Null or an unknown pointer gives 0, which makes
// smush_setupSanWithFlu fall back to the movie's start.
uint32 Insane::fluSize(const byte *fluData) const {
	for (int i = 0; i < kFluFiles; i++) {
		if (fluData && fluData == _fluData[i])
			return _fluSize[i];
	}
	return 0;
}

// Starts a movie at a given frame by looking up that frame's file offset in the index. Returns the
// offset used, or 0 when the index is unusable and the movie starts from the beginning.
int32 Insane::smush_setupSanWithFlu(const char *filename, int32 flags, int16 step1, int16 step2, int32 param,
                                    const byte *fluData, int32 frame) {
	debugChannelMessage(kDebugInsane, "smush_setupSanWithFlu(%s, %d, %d, %d, %d, %p, %d)", filename, flags, step1, step2,
	             param, (const void *)fluData, frame);
	_sanParam = param;
	_sanFlags = (int16)flags;
	// The index comes with the game: its head, its header copy and the frame's
	// entry must all lie within the file, else the movie plays from its start.
	const uint32 size = fluSize(fluData);
	// Works out where the header copy begins: an optional 8-byte head marked FLUP, then two more
	// bytes. That gives 10 with the head and 2 without it.
	uint32 pos = 0;
	if (size >= 8 && !memcmp(fluData, "FLUP", 4))
		pos = 8;
	pos += 2;
	// The first byte of the header tells the two layouts apart, and the layout decides how far the
	// table of offsets lies behind it.
	const bool old = size > pos && fluData[pos] < 2;
	const uint32 headerSize = old ? kOldFluHeaderSize : kFluHeaderSize;
	// Offsets are 4 bytes each, so frame 30 lies 120 bytes after the header. The sum is made in 64
	// bits so that a huge frame number cannot wrap round and pass the size check; a negative one
	// is rejected separately below.
	const uint64 entry = (uint64)pos + headerSize + (uint64)MAX<int32>(frame, 0) * 4;
	int32 offset = 0;
	if (size <= pos || frame < 0 || entry + 4 > size) {
		warning("The frame index of %s has no frame %d: the movie plays from its start", filename, frame);
		frame = 0;
		smush_setupSanFile(filename, 0, 0);
	} else {
		// Offsets are stored in little-endian order, whatever the machine's own order is.
		offset = (int32)READ_LE_UINT32(fluData + entry);
		smush_setupSanFile(filename, offset, frame);
		if (old) {
			memcpy(_fluHeader, fluData + pos, kOldFluHeaderSize);
			// After the copy of an old header, these bytes and the four at 782 are zeroed so that
			// nothing remains there from a header copied earlier.
			_fluHeader[774] = _fluHeader[775] = 0;
			memset(_fluHeader + 782, 0, 4);
		} else {
			memcpy(_fluHeader, fluData + pos, kFluHeaderSize);
		}
	}
	_fluActive = 1;
	// Set before setFrameSteps, which copies it into _frameAnchor. In the fallback case frame has
	// already been put back to 0.
	_curFrame = (int16)frame;
	_sanSetupPending = 1;
	setFrameSteps(step1, step2);
	if (_player)
		_player->requestMouseWarp(160, 100, -1);
	return offset;
}

void Insane::setFrameSteps(int16 step1, int16 step2) {
	_frameStep = step1;
	_frameLimit = step2;
	_frameAnchor = _curFrame;
}

// Asks for a movie and notes which scene comes with it. The first request wins: while one is
// queued or a hold is set, later ones are dropped without notice. With no index data the movie
// starts at its beginning, and startFrame and numFrames have no effect. The extra value is merely
// logged.
void Insane::queueSceneSwitch(int32 sceneId, const byte *fluData, const char *filename, int32 flags, int32 extra,
                              int32 startFrame, int32 numFrames) {
	debugChannelMessage(kDebugInsane, "queueSceneSwitch(%d, *, %s, %d, %d, %d, %d)", sceneId, filename, flags, extra,
	             startFrame, numFrames);
	if (_sceneSwitchQueued || _sceneHoldA || _sceneHoldB)
		return;
	if (!fluData) {
		smush_setupFromStart(filename, flags | 0x20, -1, -1, 0);
	} else {
		// Moves on to the next multiple of 30, even from an exact multiple: 235 gives 240, 120
		// gives 150 and 0 gives 30. Near the end it wraps, as 1290 would give 1320, which is past
		// 1300 and so becomes 0.
		int32 frame = (startFrame / 30) * 30 + 30;
		if (frame >= numFrames)
			frame = 0;
		smush_setupSanWithFlu(filename, flags | 0x20, -1, -1, 0, fluData, frame);
	}
	_nextSceneId = (byte)sceneId;
	_sceneSwitchQueued = 1;
}

void Insane::queueFluConfigSwitch(int n) {
	// Entries without an index file or movie lead nowhere.
	if (n < 0 || n >= kFluConfigs || !_fluConfig[n].fluData || !*_fluConfig[n].fluData || !_fluConfig[n].filename) {
		debugChannelMessage(kDebugInsane, "Insane: no movie for branch %d", n);
		return;
	}
	const FluConfig &c = _fluConfig[n];
	queueSceneSwitch(c.sceneId, *c.fluData, c.filename, 64, 0, c.startFrame, c.numFrames);
}

// Decides whether the player skips the next piece of the movie, based on the action flags. The
// mark is cleared first, so a decision from an earlier SKIP chunk does not carry over.
void Insane::handleSkipChunk(Chunk &b) {
	if (!_player)
		return;
	_player->setSkipNext(false);
	if (isPcDemo()) {
		_player->checkChunk(b, MKTAG('S', 'K', 'I', 'P'), 2);
		const int a = b.readUint16LE();
		if (isBitSet(a))
			_player->setSkipNext(true);
		return;
	}
	_player->checkChunk(b, MKTAG('S', 'K', 'I', 'P'), 4);
	const int a = b.readUint16LE();
	const int c = b.readUint16LE();
	// A second number of 0 means that the first flag decides alone. Otherwise the two flags are
	// compared and the skip happens when exactly one is set: with numbers 5 and 9, flag 5 set and
	// flag 9 clear skips, both set does not. Flag 0 can thus not serve as the second one.
	if (c == 0) {
		if (isBitSet(a))
			_player->setSkipNext(true);
	} else if (isBitSet(a) != isBitSet(c)) {
		_player->setSkipNext(true);
	}
}

// Passes no index data, so the movie begins at its start and numFrames has no influence on where
// it begins.
void Insane::switchFromStart(int32 sceneId, const char *filename, int32 numFrames) {
	queueSceneSwitch(sceneId, 0, filename, 64, 0, 0, numFrames);
}

// Resumes the road movie near startFrame. The 1300 is the frame count also used in the minedriv
// rows of the movie table, and the two should be kept equal. If the index file is not loaded, the
// road starts from its beginning.
void Insane::switchToRoad(int32 sceneId, int32 startFrame) {
	queueSceneSwitch(sceneId, _fluData[kFluMinedriv], "minedriv.san", 64, 0, startFrame, 1300);
}

// Chooses what follows when the current scene is cut short. Without a running sequence, or in the
// Macintosh demo, the movie simply ends. Scenes without a case here cannot be skipped.
void Insane::skipScene() {
	if (((_vm->_game.features & GF_DEMO) && _vm->_game.platform == Common::kPlatformMacintosh) || !_sequenceRunning) {
		smush_setToFinish();
		return;
	}
	// A switch already on its way, or held frames, must finish first; otherwise the array writes
	// and damage resets below would happen a second time or too early.
	if (_sceneSwitchQueued || _framesHeld)
		return;
	debugChannelMessage(kDebugInsane, "scene: %d", _currSceneId);
	const bool demo = isPcDemo();
	switch (_currSceneId) {
	case 1:
		if (demo) {
			switchFromStart(1, "minedriv.san");
		} else {
			switchToRoad(1, _roadResumeFrameB);
			writeArray(9, 0);
		}
		break;
	case 2:
		if (demo)
			switchFromStart(4, "tovista.san");
		else
			queueFluConfigSwitch(14 + _fluSlot);
		break;
	case 3:
		switchToRoad(1, _roadResumeFrame);
		break;
	case 4:
	case 5:
	case 6:
		leaveRoad();
		break;
	case 7:
	case 8:
		if (demo)
			switchFromStart(1, "minedriv.san");
		else
			queueFluConfigSwitch((_currSceneId == 8 ? 7 : 0) + _fluSlot);
		break;
	case 9:
		// The player returns to the road unhurt. Scenes 9 and 10 differ in which of the two resume
		// frames they use.
		_actor[0].damage = 0;
		switchToRoad(1, _roadResumeFrame);
		break;
	case 10:
		_actor[0].damage = 0;
		switchToRoad(1, _roadResumeFrameB);
		break;
	case 13:
		if (demo)
			switchFromStart(1, "minedriv.san");
		else
			switchToRoad(1, _roadResumeFrame);
		break;
	// The way on depends on the scene before: from 5 it goes to 6, from 6 to 4. After any other
	// scene the skip does nothing.
	case 15:
		if (_prevSceneId == 5)
			switchFromStart(6, "toranch.san", 530);
		else if (_prevSceneId == 6)
			switchFromStart(4, "tovista1.san", 230);
		break;
	case 16:
		// Hands results back to the game array before the movie ends: entries 1 and 3 receive the
		// values that readScriptParameters took from entries 326 and 322.
		writeArray(4, 0);
		writeArray(5, 1);
		writeArray(1, _scriptParam326);
		writeArray(3, _scriptParam322);
		smush_setToFinish();
		break;
	case 18:
		switchToRoad(17, _roadResumeFrameB);
		writeArray(9, 1);
		break;
	// Scene 23 restarts the fight with the damage cleared, while 24 goes to the same movie and
	// keeps it.
	case 23:
		_actor[0].damage = 0;
		switchFromStart(21, "rottfite.san");
		break;
	case 24:
		switchFromStart(21, "rottfite.san");
		break;
	default:
		break;
	}
}

// Copies the game's array into the inventory, rooms and enemy records. It has to run after
// initState, whose setEnemy calls would wipe timesMet and isEmpty, and _scriptArray must be set by
// then. The PC demo uses fixed values and does not read the array.
void Insane::readScriptParameters() {
	InsaneActor &player = _actor[0];
	if (isPcDemo()) {
		static const byte kDemoInventory[8] = {0, 0, 0, 0, 1, 0, 1, 0};
		memcpy(player.inventory, kDemoInventory, sizeof(kDemoInventory));
		_actorRoomB = 13;
		return;
	}
	// Array entries 50 to 54 become inventory slots 0 to 4, and 55 becomes slot 7. Slots 5 and 6
	// are not stored in the array and are granted every time. Entry 56 belongs to enemy 7 instead.
	for (int i = 0; i < 5; i++)
		player.inventory[i] = readArray(50 + i) != 0;
	player.inventory[7] = readArray(55) != 0;
	player.inventory[5] = player.inventory[6] = 1;
	_actorRoom = readArray(320);
	_actorRoomB = readArray(321);
	_scriptParam322 = (int16)readArray(322);
	_scriptParam323 = (int16)readArray(323);
	_scriptParam324 = readArray(324);
	_scriptParam325 = (int16)readArray(325);
	_scriptParam326 = (int16)readArray(326);
	_scriptParam327 = readArray(327);
	_scriptParam328 = (int16)readArray(328);
	for (int i = 0; i < kEnemies; i++)
		_enemies[i].timesMet = (int16)readArray(329 + i);
	_enemies[5].isEmpty = readArray(339);
	_enemies[6].isEmpty = readArray(340);
	_enemies[7].isEmpty = readArray(56);

	// Two facts are held twice in the array. Where they disagree, entry 7 wins over 340, and
	// inventory slot 1 wins over 339. If 340 holds 0 and entry 7 holds 1, a warning is printed and
	// enemy 6 ends up with 1.
	const int32 vultm2 = readArray(7);
	if (_enemies[6].isEmpty != vultm2) {
		warning("Wrong INSANE parameters for EN_VULTM2 (%d %d)", _enemies[6].isEmpty, vultm2);
		_enemies[6].isEmpty = vultm2;
	}
	if (_enemies[5].isEmpty != player.inventory[1]) {
		warning("Wrong INSANE parameters for EN_VULTF2 (%d %d)", _enemies[5].isEmpty, player.inventory[1]);
		_enemies[5].isEmpty = player.inventory[1];
	}
}

// Just raises a flag in the engine; the call returns at once and the caller goes on running.
void Insane::smush_setToFinish() {
	debugChannelMessage(kDebugInsane, "Video is set to finish");
	_vm->_movieShouldFinish = 1;
}

// Flag numbers run from 0 to 0x7f. Any other stops the game here and in setBit and clearBit, so a
// bad number from movie data cannot reach memory beside the table.
bool Insane::isBitSet(int n) const {
	if (n < 0 || n >= kActionFlags)
		error("Assertion failed n < 0x80 (%s, %d)", kInsaneSource, 1344);
	return _iactBits[n] != 0;
}

void Insane::setBit(int n) {
	if (n < 0 || n >= kActionFlags)
		error("Assertion failed n < 0x80 (%s, %d)", kInsaneSource, 1350);
	_iactBits[n] = 1;
}

void Insane::clearBit(int n) {
	if (n < 0 || n >= kActionFlags)
		error("Assertion failed n < 0x80 (%s, %d)", kInsaneSource, 1356);
	_iactBits[n] = 0;
}

// Returns null when there is no player, so callers have to be ready for that.
const char *Insane::handleTrsTag(int32 textId) {
	debugChannelMessage(kDebugInsane, "Insane::handleTrsTag(%d)", textId);
	return _player ? _player->lookupString(textId) : 0;
}

// Reads the codes at the front of a text and returns the place where the visible part begins. Font
// and colour keep the caller's values if no code sets them. "^f01^c010Hi" gives font 1, colour 10
// and "Hi": the first digit after the letter is skipped over in both codes.
const char *Insane::statusEscapes(const char *text, int *font, byte *colour) {
	while (text[0] == '^') {
		// The characters are tested from left to right, so a text that ends early stops the test
		// at its terminating zero and lands in the error below.
		if (text[1] == 'c' && text[2] && text[3] && text[4]) {
			*colour = (byte)((text[3] - '0') * 10 + (text[4] - '0'));
			text += 5;
		} else if (text[1] == 'f' && text[2] && text[3]) {
			*font = text[3] - '0';
			text += 4;
		} else {
			error("invalid escape code in text string");
		}
	}
	return text;
}

void Insane::smlayer_showStatusMsg(int32, byte *frame, int, int x, int y, int, int, int flags, const char *format,
                                   const char *text) {
	// Leading slashes are dropped before formatting, so they are not drawn.
	while (*text == '/')
		text++;
	// Large enough for a format that inserts the text once. A format that grows beyond this is cut
	// off by snprintf instead of overrunning the buffer.
	const size_t size = strlen(format) + strlen(text) + 16;
	char *buf = (char *)malloc(size);
	snprintf(buf, size, format, text);
	int font = 0;
	byte colour = 1;
	// Points into buf, which therefore has to live until the drawing is done.
	const char *shown = statusEscapes(buf, &font, &colour);
	SmushFont *sf = _player ? _player->getFont(font) : 0;
	// A missing player ends up here too, so the lines below may use _player without checking it
	// again.
	if (!sf)
		error("Assertion failed sf != NULL (%s, %d)", kInsaneSource, 1289);
	sf->setColor(colour);
	const int w = _player->width(), h = _player->height();
	switch (flags) {
	case 0:
		sf->drawString(shown, frame, w, h, x, y, false);
		break;
	case 1:
		// A negative y is raised to 0 in this mode, but not in the other two.
		sf->drawString(shown, frame, w, h, x, MAX(y, 0), true);
		break;
	case 5:
		sf->drawStringWrap(shown, frame, w, h, x, y, 10, 300, true);
		break;
	default:
		free(buf);
		error("Insane::smlayer_showStatusMsg. Not handled flags: %d", flags);
	}
	free(buf);
}

// The array is used as a single row: the first index is fixed at 0 here and in writeArray.
int32 Insane::readArray(int n) {
	return _vm->readArray(_scriptArray, 0, n);
}

void Insane::writeArray(int n, int32 value) {
	_vm->writeArray(_scriptArray, 0, n, value);
}

// Translates a rider and one of its parts into the engine's actor. The operation name is passed
// along to derefActor.
Actor *Insane::engineActor(int actor, int act, const char *operation) {
	return _vm->derefActor(_actor[actor].acts[act].engineActor, operation);
}

void Insane::smlayer_setActorLayer(int actor, int act, int layer) {
	engineActor(actor, act, "smlayer_setActorLayer")->_drawLayer = (int16)layer;
}

void Insane::smlayer_putActor(int actor, int act, int x, int y, int room) {
	engineActor(actor, act, "smlayer_putActor")->putActor(x, y, (byte)room);
}

// A new costume starts out facing 180 with animation 1, and the part's frame count goes back to 0
// to match.
void Insane::smlayer_setActorCostume(int actor, int act, int costume) {
	Actor *a = engineActor(actor, act, "smlayer_setActorCostume");
	a->setActorCostume(costume);
	a->setDirection(180);
	a->startAnim(1);
	_actor[actor].acts[act].frame = 0;
}

void Insane::smlayer_setActorFacing(int actor, int act, int animation, int direction) {
	// Hidden parts ignore new animations. After resetPointerState this holds for the player's
	// parts 0 and 1, so weapon animations have no effect until resetPlayerActor shows them again.
	if (!_actor[actor].acts[act].shown)
		return;
	Actor *a = engineActor(actor, act, "smlayer_setActorFacing");
	a->setDirection(direction);
	a->startAnim(animation);
	_actor[actor].acts[act].frame = 0;
}

bool Insane::smlayer_actorNeedRedraw(int actor, int act) {
	return engineActor(actor, act, "smlayer_actorNeedRedraw")->_redrawNeeded;
}

// Both riders are placed at the position of rider 0; the second one's own x and shakeY are not
// used. Part 3 is left out because it shares its engine actor with part 2.
void Insane::placeAllActs() {
	const int x = _actor[0].x, y = _actor[0].shakeY;
	static const int kActs[3] = {2, 0, 1};
	for (int actor = 0; actor < 2; actor++) {
		for (int act : kActs)
			smlayer_putActor(actor, act, x, y, _actorRoom);
	}
}

void Insane::setWeaponAnim(int actor, int animation, int extra) {
	// The arm's animations 6 to 12 of each carriage: low, raised, resting.
	static const int kFirst[3] = {20, 13, 6};
	if (animation > 12)
		return;
	// The carriage picks one of three blocks of seven animations: class 2 gives 6 to 12, class 1
	// gives 13 to 19 and class 0 gives 20 to 26. Class 1 with animation 8 plays 13 + 8 - 6 = 15.
	// Numbers above 12 were dropped quietly before this point, while those below 6 cause a
	// warning.
	const int weaponClass = _actor[actor].weaponClass;
	if (weaponClass < 0 || weaponClass > 2 || animation < 6) {
		warning("Insane: no weapon animation %d for carriage %d", animation, weaponClass);
		return;
	}
	smlayer_setActorFacing(actor, 1, kFirst[weaponClass] + animation - 6 + extra, 180);
}

// Enemy 4 uses a second set that lies 14 animations higher, so a resting arm with animation 6
// plays 20 instead of 6.
void Insane::setEnemyWeaponAnim(int actor, int animation) {
	setWeaponAnim(actor, animation, _currEnemy == 4 ? 14 : 0);
}

void Insane::setPlayerWeaponAnim(int actor, int animation) {
	setWeaponAnim(actor, animation, 0);
}

// Dresses the player from the game array and resets the riding state. The array has to be
// available, since the costume numbers come from it, and in the PC demo they lie one entry lower.
// Damage and inventory are not changed.
void Insane::resetPlayerActor() {
	const bool demo = isPcDemo();
	smlayer_setActorCostume(0, 2, readArray(demo ? 11 : 12));
	smlayer_setActorCostume(0, 0, readArray(demo ? 13 : 14));
	smlayer_setActorCostume(0, 1, readArray(demo ? 12 : 13));
	smlayer_setActorLayer(0, 1, 1);
	smlayer_setActorLayer(0, 2, 5);
	smlayer_setActorLayer(0, 0, 10);
	InsaneActor &p = _actor[0];
	p.weapon = 6;
	p.weaponClass = 2;
	p.prevWeaponClass = 0;
	p.itemClass = 2;
	p.prevItemClass = 0;
	p.tilt = 0;
	p.bodyAnim = 1;
	p.steer = 0;
	p.acts[0].state = 0;
	p.acts[1].state = 1;
	p.acts[2].state = 1;
	for (int i = 0; i < 3; i++)
		p.acts[i].shown = 1;
	p.acts[2].lastTilt = 1;
}

// Prepares a scene steered by the pointer: of the first three parts just part 2 stays visible, the
// current enemy is forgotten, and the pointer is moved to the middle of the movie's width.
void Insane::resetPointerState() {
	InsaneActor &p = _actor[0];
	p.x = 160;
	p.y = 200;
	p.frameCount = 0;
	p.tilt = 0;
	p.bodyAnim = 1;
	p.steer = 0;
	p.defunct = 0;
	p.acts[0].state = 1;
	p.acts[0].shown = 0;
	p.acts[1].state = 0;
	p.acts[1].shown = 0;
	p.acts[2].state = 1;
	p.acts[2].shown = 1;
	_approachAnim = -1;
	_currEnemy = -1;
	setPointer(160, 100, -1);
}

void Insane::setUsage(int type, int resource) {
	// The number comes from the game array: one the game does not have stops
	// the game instead of marking memory beside the table.
	_vm->_res->validateResource("Insane: marking", type, resource);
	_vm->_res->setResourceCounter(type, resource, 1);
}

// The argument is an entry of the game array, not a costume number; the number found there is
// returned, and 0 means that there is none. Phase 1 also queues the request.
int32 Insane::loadSceneCostume(int n, int phase) {
	const int32 resource = readArray(n);
	if (!resource)
		return 0;
	_vm->ensureResourceLoaded(rtCostume, resource);
	setUsage(rtCostume, resource);
	if (phase == 1) {
		// The index moves before the store, so it names the newest request, and after initState
		// the first one lands in slot 1. The queue holds the array entry, not the costume number.
		_costumeQueueWrite++;
		if (_costumeQueueWrite >= kCostumeQueue)
			_costumeQueueWrite = 0;
		_costumeQueue[_costumeQueueWrite] = n;
	}
	return resource;
}

// Phase 1 marks and queues the sound without loading it, phase 2 loads it at once, and other
// phases merely mark it. The result is the sound number, or 0 if the entry is empty or the queue
// has no room. The second argument has no effect.
int32 Insane::loadSceneSound(int n, int, int phase) {
	if (phase == 1) {
		// Once the write index has wrapped, it must not pass the read index. If nothing is read,
		// the 100th request puts the write index back to 0 and the 101st is refused here.
		if (_soundQueueWrapped && _soundQueueRead >= _soundQueueWrite)
			return 0;
		const int32 resource = readArray(n);
		if (resource)
			setUsage(rtSound, resource);
		_soundQueueWrite++;
		if (_soundQueueWrite > 99) {
			_soundQueueWrite = 0;
			_soundQueueWrapped = 1;
		}
		_soundQueue[_soundQueueWrite] = n;
		return resource;
	}
	const int32 resource = readArray(n);
	if (!resource)
		return 0;
	if (phase == 2)
		_vm->ensureResourceLoaded(rtSound, resource);
	setUsage(rtSound, resource);
	return resource;
}

// Loads the sound before starting it, so it can be called without preparing anything. Returns
// false for an empty array entry or when there is no digital sound.
bool Insane::startSceneSound(int n, int priority) {
	if (!loadSceneSound(n, 0, 2) || !_vm->_imuseDigital)
		return false;
	_vm->_imuseDigital->startSfx(readArray(n), priority);
	return true;
}

bool Insane::startSound(int n) {
	return startSceneSound(n, 40);
}

// Voices get priority 126 against 40 for the effects of startSound.
bool Insane::startVoice(int n) {
	return startSceneSound(n, 126);
}

void Insane::stopSound(int n) {
	if (_vm->_imuseDigital)
		_vm->_imuseDigital->stopSound(readArray(n));
}

bool Insane::isSoundRunning(int n) {
	return _vm->_imuseDigital && _vm->_imuseDigital->getSoundStatus(readArray(n)) != 0;
}

// Unlike stopSound and isSoundRunning, this method and setSoundPriority take the sound number
// itself, not an entry of the game array.
void Insane::setSoundPan(int sound, int pan) {
	if (_vm->_imuseDigital)
		_vm->_imuseDigital->setPan(sound, pan);
}

void Insane::setSoundPriority(int sound, int priority) {
	if (_vm->_imuseDigital)
		_vm->_imuseDigital->setPriority(sound, priority);
}

// Copies the mouse position into the pointer fields as a side effect. The result has bit 1 for the
// left button and bit 2 for the right; readKeyDirections returns its two keys in the same form.
int32 Insane::readMouseButtons() {
	_pointerX = (int16)_vm->_mousePos.x;
	_pointerY = (int16)_vm->_mousePos.y;
	int32 buttons = 0;
	if (_vm->varRef(_vm->VAR_LEFTBTN_HOLD, "_vm->VAR_LEFTBTN_HOLD", kInsaneSource, 525))
		buttons |= 1;
	if (_vm->varRef(_vm->VAR_RIGHTBTN_HOLD, "_vm->VAR_RIGHTBTN_HOLD", kInsaneSource, 526))
		buttons |= 2;
	return buttons;
}

void Insane::setPointer(int x, int y, int buttons) {
	if (_player)
		_player->requestMouseWarp(x, y, buttons);
}

// The font may be null, as the first two are in the PC demo, and then nothing is drawn.
void Insane::drawIcon(byte *frame, int x, int y, NutRenderer *font, int glyph) {
	if (font)
		font->drawFrame(frame, glyph, x, y);
}

void Insane::setScenePalette(const byte *palette) {
	if (!isPcDemo() && _player)
		_player->setPalette(palette);
}

// Moves the pointer from the keyboard, faster the longer a direction is held. It adds to the
// position already in _pointerX and _pointerY and does not limit the result, so bounds are the
// caller's concern.
int32 Insane::readKeyDirections() {
	int dx = 0, dy = 0;
	// The codes form a block of three rows: 327 to 329 move up, 335 to 337 move down, and the
	// outer columns move left and right. The corner codes do both. Opposite directions held
	// together cancel out to 0.
	if (_vm->getKeyState(335) || _vm->getKeyState(331) || _vm->getKeyState(327))
		dx = -1;
	if (_vm->getKeyState(337) || _vm->getKeyState(333) || _vm->getKeyState(329))
		dx++;
	if (_vm->getKeyState(327) || _vm->getKeyState(328) || _vm->getKeyState(329))
		dy = -1;
	if (_vm->getKeyState(335) || _vm->getKeyState(336) || _vm->getKeyState(337))
		dy++;

	// Speeds are in quarter pixels. A new direction starts slowly, and each further call in the
	// same direction adds 4 up to the limit. Holding right from rest gives steps of 3, 7 and 11,
	// which move the pointer by 0, 2 and 3 pixels.
	_keyStepX = dx == _keyDirX ? MIN<int32>(_keyStepX + 4, 48) : 3;
	_keyStepY = dy == _keyDirY ? MIN<int32>(_keyStepY + 4, 32) : 2;
	_keyAccX += dx * _keyStepX;
	_keyAccY += dy * _keyStepY;
	const int32 qx = _keyAccX / 4, qy = _keyAccY / 4;
	// The rest below a whole pixel is kept for the next call, so slow movement is not lost.
	// Division rounds towards zero, which makes left and right behave alike.
	_keyAccX -= qx * 4;
	_keyAccY -= qy * 4;
	_keyDirX = dx;
	_keyDirY = dy;
	if (qx || qy) {
		_pointerX = (int16)(_pointerX + qx);
		_pointerY = (int16)(_pointerY + qy);
	}
	int32 keys = 0;
	if (_vm->getKeyState(13))
		keys |= 1;
	if (_vm->getKeyState(9))
		keys |= 2;
	return keys;
}

// Some values are commands, not states: 2 switches between 0 and 1, with any nonzero state going
// to 0; 4 changes to 3, but not from 0; 5 just asks for the current state. Other values are stored
// as they are.
int32 Insane::changePlayState(int32 state) {
	switch (state) {
	case 2:
		_playState = _playState ? 0 : 1;
		break;
	case 4:
		if (_playState)
			_playState = 3;
		break;
	case 5:
		break;
	default:
		_playState = state;
		break;
	}
	return _playState;
}

// A tilt of -3 gives -5 and a tilt of 2 gives 4. Anything outside -3 to 3 counts as no shift.
int32 Insane::tiltToShift(int32 tilt) {
	return (tilt >= -3 && tilt <= 3) ? kTiltShift[tilt + 3] : 0;
}

// Numbers outside the table get the shortest of the listed maximum ranges, so they do not read
// past its end.
int32 Insane::weaponMaxRange(int32 weapon) {
	return (weapon >= 0 && weapon < 8) ? kWeaponMaxRange[weapon] : 104;
}

int32 Insane::weaponMinRange(int32 weapon) {
	return (weapon >= 0 && weapon < 8) ? kWeaponMinRange[weapon] : 40;
}

int32 Insane::weaponDamage(int32 weapon) {
	return (weapon >= 0 && weapon < 8) ? kWeaponDamage[weapon] : 10;
}

int Insane::spanFlagA(int32 state) {
	int flag = 0;
	for (int32 entry : kSpanA) {
		flag ^= 1;
		if (entry <= state)
			return flag;
	}
	return flag;
}

int Insane::spanFlagB(int32 state) {
	return spanBelow(kSpanB, ARRAYSIZE(kSpanB), state);
}

int Insane::spanFlagC(int32 state) {
	return spanBelow(kSpanC, ARRAYSIZE(kSpanC), state);
}

// Returns -1 for an unknown scene, which the caller must check before using the result as an index
// into _sceneProps.
int32 Insane::propSceneStart(int n) {
	return (n >= 0 && n < kPropScenes) ? kPropSceneStarts[n] : -1;
}

} // End of namespace Klerm
