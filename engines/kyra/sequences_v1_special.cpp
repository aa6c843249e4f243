// The first game's special animations of the player (healing, poison,
// invisibility, the wisp, the flute, the winter scroll, magic, stone, the
// flask and the potions) and the drawing of the amulet's jewels.

#include "engines/kyra/kyra.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"
#include "engines/kyra/animator.h"
#include "engines/kyra/screen.h"
#include "engines/kyra/sprites.h"
#include "engines/kyra/staticres.h"

#include <string.h>

namespace Kyra {

namespace {

// The first game's sequences, as their failed checks name them.
const char kSequencesSource[] = "engines/kyra/sequences_v1.cpp";

enum {
	kFirstTransformFrame = 123,
	kLastTransformFrame = 172,
	kDefaultRecordOfFirstTransform = 116,
	kStandingFrame = 7,
	kWispFrame = 113,
	// The same 8 that the final scene stores in _deathHandler when the player turns to stone.
	// While it is set, the invisibility, wisp and dispelling animations return without doing
	// anything.
	kNoDeathHandlerActive = 8,
	kInvisibleLevelStep = 16,
	kInvisibleLevelFull = 256,
	kInvisibleTimerTicks = 2700,
	kPotionColour = 254,
	kFlagFluteKnown = 134,
	kFlagFluteMastered = 133,
	kFlagWispMade = 0x9E,
	kFlagMagicDispelled = 238,
	kFlagWinterScrollRoom41 = 162,
	kFlagWinterScrollRoom117 = 179,
	kFlagAmuletRecovering = 241,
	kFirstJewelFlag = 85,
	kJewelSound = 95,
	kJewelPressSound = 69,
	kEmptySocket = 328,
	kEmptySocketPressed = 334,
	kJewelInPlace = 323,
	kJewelPressed = 329,
	kEndOfShapes = 0xFFFF
};

// The rooms where magic takes longer or the palette is the winter's.
struct RoomRange {
	int first, last;
};

const RoomRange kFarRooms = { 109, 198 };
const RoomRange kWinterRooms = { 229, 245 };
const RoomRange kCaveRooms = { 118, 186 };

bool inRooms(const RoomRange &range, int room) {
	return room >= range.first && room <= range.last;
}

// Potion colours in percent of full red, green and blue.
struct PotionColour {
	int firstItem, lastItem;
	int red, green, blue;
};

// Items outside these ranges, which don't overlap, take kOtherPotion. The percentages are scaled
// to 6-bit levels when the potion is drunk.
const PotionColour kPotionColours[] = {
	{ 60, 61, 63, 6, 6 }, { 62, 63, 0, 0, 67 }, { 64, 65, 84, 78, 14 }, { 66, 66, 0, 48, 0 },
	{ 67, 67, 100, 48, 23 }, { 68, 68, 73, 0, 89 }, { 69, 69, 73, 73, 86 }
};
const PotionColour kOtherPotion = { 0, 0, 33, 66, 100 };

// The flask filled with each of the four waters, from an empty flask of
// either kind.
const int kFilledFlask[2][4] = { { 70, 72, 74, 76 }, { 71, 73, 75, 77 } };
const int kFullFlaskVoices[4] = { 8000, 8001, 8002, 8005 };

// The amulet's jewels 1 to 4: place and shape lists ending with 0xFFFF.
struct JewelPlace {
	int x, y;
};

// Indexed by the jewel number itself. Entries 0 and 5 are fillers that keep an index clamped to 0
// to 5 inside the table.
const JewelPlace kJewelPlaces[6] = { { 0, 0 }, { 253, 159 }, { 231, 170 }, { 253, 181 }, { 275, 170 }, { 0, 0 } };
// Drawn first when a jewel is created, and the same for each jewel. The jewel's own row of
// kJewelGrowing follows.
const uint16 kJewelsAppear[] = { 359, 354, 349, 344, 339, kEndOfShapes };
const uint16 kJewelGrowing[4][6] = {
	{ 335, 340, 345, 350, 355, kEndOfShapes },
	{ 336, 341, 346, 351, 356, kEndOfShapes },
	{ 337, 342, 347, 352, 357, kEndOfShapes },
	{ 338, 343, 348, 353, 358, kEndOfShapes }
};
// The game's lists of jewels 3 and 4 have 353 and 352 in their second
// places.
const uint16 kJewelFading[4][6] = {
	{ 355, 350, 345, 340, 335, kEndOfShapes },
	{ 356, 351, 346, 341, 336, kEndOfShapes },
	{ 357, 353, 347, 342, 337, kEndOfShapes },
	{ 358, 352, 348, 343, 338, kEndOfShapes }
};
// Follows the individual fading lists and ends on 328, the empty socket.
const uint16 kJewelsFadeEnd[] = { 339, 344, 349, 354, 328, kEndOfShapes };
const int kJewelFadeOrder[4] = { 2, 4, 1, 3 };

// The two longer recoveries are each 900 ticks above the countdown seq_makeBrandonWisp sets for
// the same rooms: 18900 against 18000, and 8100 against 7200.
enum {
	kAmuletRecoveryTicks = 3600,
	kWispJewelRecoveryFar = 18900,
	kWispJewelRecovery = 8100
};

// The names the game's checks give the static tables these procedures
// cannot go without.
struct TableName {
	int table;
	const char *name;
};

// A table listed here stops the game with its name when it is missing. The flute's shapes are left
// out on purpose, so setupShapes123 only warns about them.
const TableName kRequiredTables[] = {
	{ kHealing1Shapes, "_healingShapeTable" },      { kHealing2Shapes, "_healingShape2Table" },
	{ kPoisonDeathShapes, "_posionDeathShapeTable" }, { kWinter1Shapes, "_winterScrollTable" },
	{ kWinter2Shapes, "_winterScroll1Table" },      { kWinter3Shapes, "_winterScroll2Table" },
	{ kDrinkAnimationShapes, "_drinkAnimationTable" }, { kWispShapes, "_brandonToWispTable" },
	{ kMagicAnimShapes, "_magicAnimationTable" },   { kBranStoneShapes, "_brandonStoneTable" },
	{ kPoisonGoneString, "_poisonGone" },           { kThePoisonStrings, "_thePoison" },
	{ kFluteStrings, "_fluteString" },              { kFlaskFullString, "_flaskFull" },
	{ kFullFlaskString, "_fullFlask" },             { kVeryCleverString, "_veryClever" }
};

const char *requiredTableName(int table) {
	for (const TableName &t : kRequiredTables)
		if (t.table == table)
			return t.name;
	return 0;
}

} // End of anonymous namespace

// Frames and shapes.

void KyraEngine::setupShapes123(int table, int count, int flags) {
	debugChannel(9, kDebugMain, "KyraEngine::setupShapes123(%d, %d, %d)", table, count, flags);
	int entries = 0;
	const Shape *shapes = _staticres->loadShapeTable(table, entries);
	for (int i = kFirstTransformFrame; i <= kLastTransformFrame; ++i) {
		delete[] _shapeTable[i];
		_shapeTable[i] = 0;
	}
	if (!shapes) {
		const char *name = requiredTableName(table);
		if (name)
			error("Assertion failed %s (%s, %d)", name, kSequencesSource, __LINE__);
		// The flute's frames are not checked by the game: the tune plays
		// without them.
		warning("shape table %d is missing", table);
		return;
	}
	// Limits count to the records the table has and to the 50 slots between 123 and 172.
	count = MIN(count, MIN(entries, kLastTransformFrame - kFirstTransformFrame + 1));
	const int oldPage = _screen->setCurPage(8);
	int loaded = -1;
	for (int i = 0; i < count; ++i) {
		const Shape &shape = shapes[i];
		// A record without a picture of its own cuts from the one loaded
		// last.
		if (shape.imageIndex != 0xFF && shape.imageIndex != loaded) {
			KYRA_ASSERT(shape.imageIndex < _characterImageTableSize);
			_screen->loadBitmap(_characterImageTable[shape.imageIndex], 8, 8, 0);
			loaded = shape.imageIndex;
		}
		// A record's x and w are in units of 8 pixels, while y and h are in pixels. A record with
		// x 5 and w 3 is cut at pixel 40 with a width of 24.
		_shapeTable[kFirstTransformFrame + i] = _screen->encodeShape(shape.x * 8, shape.y, shape.w * 8, shape.h, flags ? 3 : 2);
		// A frame's record in the default table is its number less 7, so frame 123 uses record
		// 116. Records beyond the table's end are skipped.
		const int record = kDefaultRecordOfFirstTransform + i;
		if (record < _defaultShapeTableSize) {
			Shape &dst = _defaultShapeTable[record];
			dst.xOffset = shape.xOffset;
			dst.yOffset = shape.yOffset;
			dst.w = shape.w;
			dst.h = shape.h;
		}
	}
	_screen->setCurPage(oldPage);
}

void KyraEngine::freeShapes123() {
	debugChannel(9, kDebugMain, "KyraEngine::freeShapes123()");
	for (int i = kFirstTransformFrame; i <= kLastTransformFrame; ++i) {
		delete[] _shapeTable[i];
		_shapeTable[i] = 0;
	}
}

// Makes the frame the player's current one and redraws it. The frame's shape must still be loaded
// at this point.
void KyraEngine::showPlayerFrame(int frame) {
	debugChannel(9, kDebugMain, "KyraEngine::showPlayerFrame(%d)", frame);
	_characterList[0].animFrame = (uint16)frame;
	_animator->animRefreshNPC(0);
	_animator->updateAllObjectShapes();
}

// Plays from one frame to the other, both included, backwards when to is the smaller; equal
// numbers show one frame. A quit ends it after the current frame, so callers need no test of their
// own.
void KyraEngine::playPlayerFrames(int from, int to, int ticks) {
	debugChannel(9, kDebugMain, "KyraEngine::playPlayerFrames(%d, %d, %d)", from, to, ticks);
	const int step = to < from ? -1 : 1;
	for (int frame = from;; frame += step) {
		showPlayerFrame(frame);
		waitTicks(ticks);
		if (frame == to || _quitRequested)
			return;
	}
}

// Opens an animation: mouse hidden, frames loaded, drawing area sized. Most callers pair it with
// endSpecialAnimation; those that must not end on the standing player undo these steps themselves.
void KyraEngine::beginSpecialAnimation(int table, int count, int width, int height, bool checkFlags, int flags) {
	debugChannel(9, kDebugMain, "KyraEngine::beginSpecialAnimation(%d, %d, %d, %d, %d, %d)",
	             table, count, width, height, checkFlags, flags);
	_screen->hideMouse();
	if (checkFlags)
		checkSpecialAnimFlags();
	setupShapes123(table, count, flags);
	_animator->setBrandonAnimSeqSize(width, height);
}

void KyraEngine::endSpecialAnimation(bool standAgain) {
	debugChannel(9, kDebugMain, "KyraEngine::endSpecialAnimation(%d)", standAgain);
	_animator->resetBrandonAnimSeqSize();
	// The standing frame is shown before the shapes are freed, so the player's object no longer
	// refers to a picture that is about to be deleted.
	if (standAgain)
		showPlayerFrame(kStandingFrame);
	freeShapes123();
	_screen->showMouse();
}

// True in the final room while the bead is diving at the player or about to be drawn at rest.
// Changing the player or the bead then would disturb an outcome that is being decided.
bool KyraEngine::finalSceneBlocksMagic() const {
	debugChannel(9, kDebugMain, "KyraEngine::finalSceneBlocksMagic()");
	return _currentRoom == kFinalScene && (_beadState == 4 || _beadState == 6);
}

void KyraEngine::playerSays(int table, int index, int voice) {
	debugChannel(9, kDebugMain, "KyraEngine::playerSays(%d, %d, %d)", table, index, voice);
	characterSays(voice, listString(table, index), 0, -2);
}

// Fetches one line of a string table. It either returns an entry inside the table or stops the
// game through error(), so callers use the result without a test.
const char *KyraEngine::listString(int table, int index) {
	debugChannel(9, kDebugMain, "KyraEngine::listString(%d, %d)", table, index);
	int count = 0;
	const char *const *strings = _staticres->loadStrings(table, count);
	const char *name = requiredTableName(table);
	if (!strings && name)
		error("Assertion failed %s (%s, %d)", name, kSequencesSource, __LINE__);
	// A list too short for the line asked for would be read past its end.
	if (!strings || index < 0 || index >= count) {
		if (name)
			error("Assertion failed %s (string %d) (%s, %d)", name, index, kSequencesSource, __LINE__);
		error("Assertion failed string %d of table %d (%s, %d)", index, table, kSequencesSource, __LINE__);
	}
	return strings[index];
}

// The procedures.

void KyraEngine::seq_brandonHealing() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_brandonHealing()");
	// Healing needs bit 3 of _deathHandler. The 3 that seq_poisonDeathNow stores has that bit
	// clear, so a player dead of poison isn't healed.
	if (!(_deathHandler & 8) || finalSceneBlocksMagic())
		return;
	// The count matches the frames played: 22 records fill 123 to 144, the last frame shown below.
	// Raising a range without raising the count would reach empty slots.
	beginSpecialAnimation(kHealing1Shapes, 22, 3, 48);
	snd_playSoundEffect(83);
	playPlayerFrames(123, 144, 8);
	playPlayerFrames(125, 123, 8);
	endSpecialAnimation(true);
}

void KyraEngine::seq_brandonHealing2() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_brandonHealing2()");
	beginSpecialAnimation(kHealing2Shapes, 30, 3, 48);
	resetBrandonPoisonFlags();
	snd_playSoundEffect(80);
	playPlayerFrames(123, 152, 8);
	endSpecialAnimation(true);
	playerSays(kPoisonGoneString, 0, 2010);
	playerSays(kPoisonGoneString, 1, 2011);
}

// The poison acts in two stages. With the counter at 0, a first call without now speaks a warning
// and returns; the second call, or one with now set, plays the death and sets _deathHandler to 3.
// A player who isn't poisoned is left alone.
void KyraEngine::seq_poisonDeathNow(int now) {
	debugChannel(9, kDebugMain, "KyraEngine::seq_poisonDeathNow(%d)", now);
	if (!(_brandonStatusBits & kBrandonPoisoned))
		return;
	_poisonDeathCounter = (uint8)(_poisonDeathCounter + 1);
	if (now)
		_poisonDeathCounter = 2;
	if (!now && _poisonDeathCounter <= 1) {
		playerSays(kThePoisonStrings, 2, 7002);
		playerSays(kThePoisonStrings, 3, 7004);
		return;
	}
	snd_playWanderScoreViaMap(1, 0);
	playerSays(kThePoisonStrings, 0, 7000);
	playerSays(kThePoisonStrings, 1, 7001);
	seq_poisonDeathNowAnim();
	_deathHandler = 3;
}

void KyraEngine::seq_poisonDeathNowAnim() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_poisonDeathNowAnim()");
	beginSpecialAnimation(kPoisonDeathShapes, 20, 8, 48);
	playPlayerFrames(124, 124, 30);
	playPlayerFrames(123, 123, 30);
	playPlayerFrames(125, 139, 8);
	waitTicks(60);
	playPlayerFrames(140, 142, 8);
	waitTicks(60);
	// This does the work of endSpecialAnimation without the standing frame. The backgrounds are
	// restored before the player's coordinates become -1 and preserved again afterwards, so the
	// dead player isn't part of them.
	_animator->resetBrandonAnimSeqSize();
	freeShapes123();
	_animator->restoreAllObjectBackground();
	Character &player = _characterList[0];
	player.x1 = player.y1 = player.x2 = player.y2 = -1;
	// The player's object lets go of the freed frame.
	_animator->animRefreshNPC(0);
	_animator->preserveAllBackgrounds();
	_screen->showMouse();
}

void KyraEngine::seq_playFluteAnimation() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_playFluteAnimation()");
	beginSpecialAnimation(kFluteShapes, 36, 3, 75);
	playPlayerFrames(123, 130, 2);
	int wait = 2, said = -1;
	if (queryGameFlag(kFlagFluteMastered)) {
		snd_playSoundEffect(99);
		wait = 9;
	} else if (queryGameFlag(kFlagFluteKnown)) {
		snd_playSoundEffect(98);
		said = 1;
	} else {
		snd_playSoundEffect(97);
		setGameFlag(kFlagFluteKnown);
		said = 0;
	}
	playPlayerFrames(131, 158, wait);
	playPlayerFrames(126, 123, wait);
	endSpecialAnimation(true);
	if (said >= 0)
		playerSays(kFluteStrings, said, 1000 + said);
}

// Uses the same shapes as seq_winterScroll1 but turns back after frame 128: the frames are held
// for 120 ticks and then played in reverse.
void KyraEngine::seq_winterScroll2() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_winterScroll2()");
	beginSpecialAnimation(kWinter1Shapes, 7, 5, 66);
	playPlayerFrames(123, 128, 8);
	waitTicks(120);
	playPlayerFrames(127, 123, 8);
	endSpecialAnimation(true);
}

void KyraEngine::seq_winterScroll1() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_winterScroll1()");
	beginSpecialAnimation(kWinter1Shapes, 7, 5, 66);
	playPlayerFrames(123, 129, 8);
	freeShapes123();
	snd_playSoundEffect(32);
	// Games with speech have a shorter middle part. It runs 123 to 135 and 136 to 140 from 18
	// shapes, instead of 123 to 146 and 147 to 157 from 35. Counts and ranges have to change
	// together.
	const bool shortScroll = _flags.speech;
	setupShapes123(kWinter2Shapes, shortScroll ? 18 : 35, 0);
	playPlayerFrames(123, shortScroll ? 135 : 146, 8);
	// Rooms 41 and 117 react once each, guarded by their own flag: room 41 stops its first
	// animation, room 117 stops eight and changes the palette. Elsewhere, or on a later use, a
	// pause of 120 ticks stands in for the effect.
	if (_currentRoom == 41 && !queryGameFlag(kFlagWinterScrollRoom41)) {
		snd_playSoundEffect(32);
		_sprites->_anims[0].play = 0;
		_animator->sprites()[0].active = 0;
		setGameFlag(kFlagWinterScrollRoom41);
	} else if (_currentRoom == 117 && !queryGameFlag(kFlagWinterScrollRoom117)) {
		for (int i = 0; i < 8; ++i) {
			_sprites->_anims[i].play = 0;
			_animator->sprites()[i].active = 0;
		}
		_screen->fadeSpecialPalette(29, 228, 20, 4);
		setGameFlag(kFlagWinterScrollRoom117);
	} else {
		waitTicks(120);
	}
	playPlayerFrames(shortScroll ? 136 : 147, shortScroll ? 140 : 157, 8);
	// The middle set has to go before the last one, as both use the slots from 123 on.
	freeShapes123();
	setupShapes123(kWinter3Shapes, 4, 0);
	playPlayerFrames(123, 126, 8);
	endSpecialAnimation(true);
}

void KyraEngine::setInvisibleLevel(int level) {
	debugChannel(9, kDebugMain, "KyraEngine::setInvisibleLevel(%d)", level);
	_brandonTint = (int16)level;
	_animator->animRefreshNPC(0);
	_animator->updateAllObjectShapes();
	waitTicks(10);
}

void KyraEngine::seq_makeBrandonInv() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_makeBrandonInv()");
	if (_deathHandler == kNoDeathHandlerActive || finalSceneBlocksMagic())
		return;
	_screen->hideMouse();
	checkSpecialAnimFlags();
	// This bit is what turns the bead in the final scene away from the player. It is set before
	// the fading starts and stays until seq_makeBrandonNormal clears it.
	_brandonStatusBits |= kBrandonSpecialForm2;
	setTimerCountdown(kTimerSpecialForm2, kInvisibleTimerTicks);
	_brandonStatusBits |= kBrandonFading;
	snd_playSoundEffect(119);
	// Goes from 0 to 256 in steps of 16, which is 17 levels of 10 ticks each. A quit cuts the loop
	// short, but the tint and flags below still get their final values.
	for (int level = 0; level <= kInvisibleLevelFull && !_quitRequested; level += kInvisibleLevelStep)
		setInvisibleLevel(level);
	// The resting value is 272, one step past the last level of the fade.
	_brandonTint = kInvisibleLevelFull + kInvisibleLevelStep;
	_brandonStatusBits &= ~kBrandonFading;
	// Every special animation ends on the player standing.
	showPlayerFrame(kStandingFrame);
	_screen->showMouse();
}

// Runs the fade of seq_makeBrandonInv backwards, from 256 to 0. The bit for the special form is
// dropped only at the end, together with the fading bit.
void KyraEngine::seq_makeBrandonNormal() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_makeBrandonNormal()");
	_screen->hideMouse();
	_brandonStatusBits |= kBrandonFading;
	snd_playSoundEffect(119);
	for (int level = kInvisibleLevelFull; level >= 0 && !_quitRequested; level -= kInvisibleLevelStep)
		setInvisibleLevel(level);
	_brandonTint = 0;
	_brandonStatusBits &= ~(kBrandonSpecialForm2 | kBrandonFading);
	showPlayerFrame(kStandingFrame);
	_screen->showMouse();
}

// Winter rooms, 229 to 245, take the palette passed in: 30 on becoming a wisp and 31 on changing
// back. Cave rooms, 118 to 186, fade to palette 14 both ways, and other rooms keep their colours.
void KyraEngine::wispPalette(int winterPalette) {
	debugChannel(9, kDebugMain, "KyraEngine::wispPalette(%d)", winterPalette);
	if (inRooms(kWinterRooms, _currentRoom))
		_screen->fadeSpecialPalette(winterPalette, 234, 13, 4);
	else if (inRooms(kCaveRooms, _currentRoom))
		_screen->fadeSpecialPalette(14, 228, 15, 4);
}

void KyraEngine::seq_makeBrandonNormal2() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_makeBrandonNormal2()");
	beginSpecialAnimation(kWispShapes, 26, 5, 48, false);
	_brandonStatusBits &= ~kBrandonSpecialForm1;
	snd_playSoundEffect(108);
	// The same 16 frames as in seq_makeBrandonWisp, played in reverse.
	playPlayerFrames(138, 123, 8);
	_animator->resetBrandonAnimSeqSize();
	_animator->setBrandonAnimSeqSize(4, 48);
	showPlayerFrame(kStandingFrame);
	freeShapes123();
	wispPalette(31);
	_screen->showMouse();
}

void KyraEngine::seq_makeBrandonWisp() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_makeBrandonWisp()");
	if (_deathHandler == kNoDeathHandlerActive || finalSceneBlocksMagic())
		return;
	beginSpecialAnimation(kWispShapes, 26, 5, 48);
	snd_playSoundEffect(108);
	playPlayerFrames(123, 138, 8);
	_brandonStatusBits |= kBrandonSpecialForm1;
	// The form lasts 18000 ticks when the player's scene is between 109 and 198, and 7200
	// elsewhere.
	setTimerCountdown(kTimerSpecialForm1, inRooms(kFarRooms, _characterList[0].sceneId) ? 18000 : 7200);
	_animator->_brandonFormFrame = kWispFrame;
	_statusBit1StepPending = 1;
	// Frame 113 lies outside the slots 123 to 172, so the player can keep it after freeShapes123
	// below.
	_characterList[0].animFrame = kWispFrame;
	_animator->animRefreshNPC(0);
	_animator->updateAllObjectShapes();
	wispPalette(30);
	_animator->resetBrandonAnimSeqSize();
	freeShapes123();
	_screen->showMouse();
}

void KyraEngine::seq_dispelMagicAnimation() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_dispelMagicAnimation()");
	if (_deathHandler == kNoDeathHandlerActive || finalSceneBlocksMagic())
		return;
	beginSpecialAnimation(kMagicAnimShapes, 5, 8, 49);
	// When the bead is hovering and Malcolm waits for it, the spell defeats it: bead state 6 draws
	// it once at rest and then clears it, while Malcolm's state 10 waits for that, shows his
	// remark and returns to state 3.
	if (_malcolmFlag == 7 && _beadState == 3) {
		_malcolmFlag = 10;
		_beadState = 6;
		_beadOutcome = 2;
	}
	setGameFlag(kFlagMagicDispelled);
	snd_playSoundEffect(21);
	playPlayerFrames(123, 127, 8);
	waitTicks(120);
	playPlayerFrames(127, 123, 10);
	endSpecialAnimation(true);
}

void KyraEngine::seq_brandonToStone() {
	debugChannel(9, kDebugMain, "KyraEngine::seq_brandonToStone()");
	beginSpecialAnimation(kBranStoneShapes, 14, 5, 51, false);
	// Frames 123 to 136 aren't freed afterwards, because the player's object keeps showing 136.
	// The next setupShapes123 or freeShapes123 releases them.
	playPlayerFrames(123, 136, 8);
	// The player stays stone: no standing frame.
	_animator->resetBrandonAnimSeqSize();
	_screen->showMouse();
}

void KyraEngine::seq_playDrinkPotionAnim(int item, int unused, int flags) {
	debugChannel(9, kDebugMain, "KyraEngine::seq_playDrinkPotionAnim(%d, %d, %d)", item, unused, flags);
	const PotionColour *colour = &kOtherPotion;
	for (const PotionColour &c : kPotionColours)
		if (item >= c.firstItem && item <= c.lastItem)
			colour = &c;
	// Percentages become levels of 0 to 63, rounded down. Item 67 with 100, 48 and 23 gives 63, 30
	// and 14. The colour is set before the first frame appears and goes back to 30, 30, 30 at the
	// end.
	_screen->setPaletteIndex(kPotionColour, (uint8)(colour->red * 63 / 100), (uint8)(colour->green * 63 / 100),
	                         (uint8)(colour->blue * 63 / 100));
	beginSpecialAnimation(kDrinkAnimationShapes, 9, 5, 54, true, flags);
	_characterList[0].facing = 5;
	_animator->animRefreshNPC(0);
	playPlayerFrames(123, 131, 5);
	snd_playSoundEffect(52);
	// Frames 130 and 131 are repeated twice for the drinking itself, between raising the flask and
	// lowering it.
	for (int i = 0; i < 2; ++i)
		playPlayerFrames(130, 131, 7);
	playPlayerFrames(131, 123, 5);
	endSpecialAnimation(true);
	_screen->setPaletteIndex(kPotionColour, 30, 30, 30);
}

void KyraEngine::seq_fillFlaskWithWater(int item, int type) {
	debugChannel(9, kDebugMain, "KyraEngine::seq_fillFlaskWithWater(%d, %d)", item, type);
	// Items 60 to 77 count as full flasks and give a remark instead of being filled. Only 78 and
	// 79 go on, which keeps item - 78 within the two rows of kFilledFlask.
	if (item >= 60 && item <= 77) {
		playerSays(kFlaskFullString, 0, 8006);
		return;
	}
	if (item != 78 && item != 79)
		return;
	// The water comes from the game's scripts: an unknown one fills nothing
	// rather than stopping the game.
	if (type < 0 || type > 3) {
		warning("water %d out of range", type);
		return;
	}
	const int filled = kFilledFlask[item - 78][type];
	setMouseItem(filled);
	// The cursor's picture and the held item are separate and must change together.
	_mouseItem = (int8)filled;
	playerSays(kFullFlaskString, type, kFullFlaskVoices[type]);
}

// The amulet's jewels.

void KyraEngine::drawJewelShapes(const uint16 *shapes, int jewel, int page) {
	debugChannel(9, kDebugMain, "KyraEngine::drawJewelShapes(%p, %d, %d)", (const void *)shapes, jewel, page);
	const JewelPlace &place = kJewelPlaces[CLIP(jewel, 0, 5)];
	for (int i = 0; shapes[i] != kEndOfShapes && !_quitRequested; ++i) {
		_screen->drawShape(page, shapeTableEntry(shapes[i]), place.x, place.y, 0, 0);
		_screen->updateScreen();
		waitTicks(3);
	}
}

// Puts a jewel into the amulet, growing it first unless drawOnly is set, and sets its flag, 85 +
// jewel. The fading methods look at that flag to decide which jewels to draw.
void KyraEngine::seq_createAmuletJewel(int jewel, int page, int noSound, int drawOnly) {
	debugChannel(9, kDebugMain, "KyraEngine::seq_createAmuletJewel(%d, %d, %d, %d)", jewel, page, noSound, drawOnly);
	if (jewel < 0 || jewel > 5) {
		warning("amulet jewel %d out of range", jewel);
		return;
	}
	if (!noSound)
		snd_playSoundEffect(kJewelSound);
	_screen->hideMouse();
	if (!drawOnly) {
		drawJewelShapes(kJewelsAppear, jewel, page);
		if (jewel >= 1 && jewel <= 4)
			drawJewelShapes(kJewelGrowing[jewel - 1], jewel, page);
	}
	const JewelPlace &place = kJewelPlaces[jewel];
	// The finished picture is drawn in both modes, so the jewel ends up complete even if a quit
	// cut the growing short. Jewel 2 uses shape 325.
	_screen->drawShape(page, shapeTableEntry(kJewelInPlace + jewel), place.x, place.y, 0, 0);
	_screen->updateScreen();
	_screen->showMouse();
	setGameFlag(kFirstJewelFlag + jewel);
}

// Shows the pressed picture for 2 ticks and then the resting one. Jewel 1 goes from 330 to 324, an
// empty socket from 334 to 328.
void KyraEngine::drawJewelPress(int jewel, int empty) {
	debugChannel(9, kDebugMain, "KyraEngine::drawJewelPress(%d, %d)", jewel, empty);
	const JewelPlace &place = kJewelPlaces[CLIP(jewel, 0, 5)];
	_screen->hideMouse();
	snd_playSoundEffect(kJewelPressSound);
	_screen->drawShape(0, shapeTableEntry(empty ? kEmptySocketPressed : kJewelPressed + jewel), place.x, place.y, 0, 0);
	_screen->updateScreen();
	waitTicks(2);
	_screen->drawShape(0, shapeTableEntry(empty ? kEmptySocket : kJewelInPlace + jewel), place.x, place.y, 0, 0);
	_screen->updateScreen();
	_screen->showMouse();
}

void KyraEngine::drawJewelsFadeOutStart() {
	debugChannel(9, kDebugMain, "KyraEngine::drawJewelsFadeOutStart()");
	// The outer loop runs over the stages and the inner one over the jewels present. The screen is
	// updated once per stage, so the jewels fade together rather than one after another.
	for (int k = 0; kJewelFading[1][k] != kEndOfShapes && !_quitRequested; ++k) {
		for (int jewel : kJewelFadeOrder)
			if (queryGameFlag(kFirstJewelFlag + jewel))
				_screen->drawShape(0, shapeTableEntry(kJewelFading[jewel - 1][k]), kJewelPlaces[jewel].x, kJewelPlaces[jewel].y, 0, 0);
		_screen->updateScreen();
		waitTicks(3);
	}
}

void KyraEngine::drawJewelsFadeOutEnd(int jewel) {
	debugChannel(9, kDebugMain, "KyraEngine::drawJewelsFadeOutEnd(%d)", jewel);
	int recovery = kAmuletRecoveryTicks;
	if (jewel == 3)
		recovery = inRooms(kFarRooms, _characterList[0].sceneId) ? kWispJewelRecoveryFar : kWispJewelRecovery;
	// The flag and the countdown are set before the drawing, so the recovery is counted from the
	// start of the fade and is in place even if a quit ends the loop early.
	setGameFlag(kFlagAmuletRecovering);
	setTimerCountdown(kTimerAmulet, recovery);
	_screen->hideMouse();
	// Picks up where drawJewelsFadeOutStart stops, now with one shape shared by the present jewels
	// at each stage. The jewels' own flags aren't cleared here.
	for (int i = 0; kJewelsFadeEnd[i] != kEndOfShapes && !_quitRequested; ++i) {
		for (int j : kJewelFadeOrder)
			if (queryGameFlag(kFirstJewelFlag + j))
				_screen->drawShape(0, shapeTableEntry(kJewelsFadeEnd[i]), kJewelPlaces[j].x, kJewelPlaces[j].y, 0, 0);
		_screen->updateScreen();
		waitTicks(3);
	}
	_screen->showMouse();
}

} // End of namespace Kyra
