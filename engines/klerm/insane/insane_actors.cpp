// The two bikers of a fight: their motion, reach and hits, pain sounds,
// and the bike, body, head and weapon-arm acts, the arm's state machine
// shared by the player and the enemies.

#include "engines/klerm/insane/insane.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

#include <initializer_list>

namespace Klerm {

namespace {

// The sounds a swing's hit gives: landed and blocked, then the same in the
// demo (0: none).
struct HitSounds {
	int landed, blocked, demoLanded, demoBlocked;
};

// Both ends count as inside. With lo above hi nothing matches, so an inverted range always answers
// false.
bool within(int32 v, int32 lo, int32 hi) {
	return v >= lo && v <= hi;
}

bool oneOf(int32 v, std::initializer_list<int32> values) {
	for (int32 w : values)
		if (v == w)
			return true;
	return false;
}

} // End of anonymous namespace

// Returns 0 out of range, 1 for a hit and 1000 for a blocked one, so a caller that tests only for
// non-zero counts a block as contact. The distance is signed, enemy minus player, since the enemy
// rides on the right. With apply false it only asks: no pain and no damage.
int32 Insane::enemyHitsPlayer(bool apply, bool blockable) {
	InsaneActor &p = _actor[0];
	const InsaneActor &e = _actor[1];
	if (!within(e.x - p.x, weaponMinRange(e.weapon), weaponMaxRange(e.weapon)))
		return 0;
	// The block is tested before apply, so a blocked strike never costs damage. An unblockable
	// strike skips this test and lands even on a recoiling biker.
	if (p.recoiling && blockable)
		return 1000;
	if (apply) {
		playPainSound(0);
		p.damage += weaponDamage(e.weapon);
	}
	return 1;
}

// The mirror of enemyHitsPlayer: the same signed distance, but measured against the player's
// weapon, with the enemy's recoil as the block.
int32 Insane::playerHitsEnemy(bool apply, bool blockable) {
	const InsaneActor &p = _actor[0];
	InsaneActor &e = _actor[1];
	if (!within(e.x - p.x, weaponMinRange(p.weapon), weaponMaxRange(p.weapon)))
		return 0;
	if (e.recoiling && blockable)
		return 1000;
	if (apply) {
		playPainSound(1);
		e.damage += weaponDamage(p.weapon);
	}
	return 1;
}

// True while the player is swinging and stands within the range of the enemy's weapon. The enemy's
// arm asks this in mid-swing to choose between striking and clashing; the player's recoil plays no
// part.
bool Insane::enemyInReach() {
	const InsaneActor &p = _actor[0], &e = _actor[1];
	return within(e.x - p.x, weaponMinRange(e.weapon), weaponMaxRange(e.weapon)) && p.attacking;
}

// The player's counterpart: the range is that of the player's weapon and the swing is the enemy's.
bool Insane::playerInReach() {
	const InsaneActor &p = _actor[0], &e = _actor[1];
	return within(e.x - p.x, weaponMinRange(p.weapon), weaponMaxRange(p.weapon)) && e.attacking;
}

int32 Insane::hitOther(int actor, bool apply, bool blockable) {
	return actor ? enemyHitsPlayer(apply, blockable) : playerHitsEnemy(apply, blockable);
}

// Range alone, whatever either biker's arm is doing. The distance is still enemy minus player for
// both actors; only the weapon whose range is used changes.
bool Insane::inOwnReach(int actor) {
	const InsaneActor &p = _actor[0], &e = _actor[1];
	const int32 weapon = _actor[actor].weapon;
	return within(e.x - p.x, weaponMinRange(weapon), weaponMaxRange(weapon));
}

// Besides starting a voice, this puts the head act in state 52. The next updateHeadAct then cuts
// off what the biker was saying and shuts a running prop scene.
void Insane::playPainSound(int actor) {
	InsaneActor &a = _actor[actor];
	a.acts[3].state = 52;
	Common::RandomSource &rnd = _vm->_randomSource;
	int sound;
	if (isPcDemo()) {
		sound = actor ? 55 : 54;
	} else if (!actor) {
		static const int kPlayer[4] = {315, 316, 317, 98};
		sound = kPlayer[rnd.getRandomNumber(3)];
	} else {
		switch (_currEnemy) {
		case 0: {
			static const int kSounds[3] = {216, 217, 218};
			sound = kSounds[rnd.getRandomNumber(2)];
			break;
		}
		case 1: {
			static const int kSounds[3] = {243, 244, 245};
			sound = kSounds[rnd.getRandomNumber(2)];
			break;
		}
		case 3:
			// Weapon 7 has its own cry and takes no random number; otherwise one draw picks 279
			// for 1 and 280 for 0.
			sound = _actor[0].weapon == 7 ? 287 : (rnd.getRandomNumber(1) ? 279 : 280);
			break;
		case 4:
			sound = 162;
			break;
		case 5:
			sound = 271;
			break;
		case 6:
			sound = 180;
			break;
		default:
			sound = 99;
			break;
		}
	}
	startVoice(sound);
}

// Moves one biker by a frame and returns the buttons its behaviour pressed. Speed follows the
// lean, position follows speed, and then the screen edges and the other biker correct the result.
// It can also change the other biker: rubbing swaps their speeds.
int32 Insane::fightMotion(int actor) {
	InsaneActor &me = _actor[actor];
	InsaneActor &other = _actor[1 - actor];
	const int32 buttons =
	    runBehaviour(me.behaviour == -1 ? 8 : me.behaviour, actor, 1 - actor, me.probability);
	// Upright, the speed falls by one a frame and then flickers between 0 and -1: 2, 1, 0, -1, 0.
	// Leaning adds steer / 40, so a steer of 100 adds 2 and one below 40 in size adds nothing.
	if (me.tilt == 0)
		me.speed += me.speed < 0 ? 1 : -1;
	else
		me.speed += me.steer / 40;
	me.speed = CLIP<int32>(me.speed, -8, 8);
	me.x += me.speed;
	// Each biker drifts one pixel a frame back to its own place, the enemy at 250 and the player
	// at 100.
	const int32 home = actor ? 250 : 100;
	if (me.x < home)
		me.x++;
	else if (me.x > home)
		me.x--;

	if (actor) {
		// Past 320 the enemy takes 2 damage and returns at once, so the spacing below is not
		// applied in that frame.
		if (me.x > 320) {
			me.damage += 2;
			me.x = 320;
			me.shakeX = -me.shakeX;
			return buttons;
		}
		// A fighting enemy is kept at least 90 pixels to the right of the player. A defunct one is
		// let go, so its fall can drift across the player.
		if (!me.defunct)
			me.x = MAX(me.x, other.x + 90);
		if (me.x < 0) {
			me.damage += 1;
			me.x = 0;
			me.shakeX = -me.shakeX;
		} else if (me.x > 310) {
			me.damage += 1;
			me.shakeX = -me.shakeX;
		}
		return buttons;
	}

	const int scrape = isPcDemo() ? 59 : 95;
	if (me.x < 0) {
		// The left edge: hurt twice, as the rubbing below is not checked.
		me.x = 0;
		me.damage += 1;
	} else {
		// The bikes rub once the gap is 90 pixels or less: with the enemy at 250, the player
		// touches it from 160 on. A defunct biker on either side ends the contact.
		if (me.x < other.x - 90 || me.defunct || other.defunct) {
			stopIfRunning(scrape);
			_contactCounter = 0;
		} else {
			_contactCounter++;
			// The two speeds are swapped like a bounce, and the player is set back to exactly 90
			// pixels from the enemy.
			const int32 speed = me.speed;
			me.speed = other.speed;
			other.speed = speed;
			me.x = other.x - 90;
			// On the 51st frame of contact in a row the player is steered hard left, which breaks
			// up a pair that would otherwise stay stuck together.
			if (_contactCounter > 50) {
				me.steer = -320;
				_contactCounter = 0;
			}
			startIfStopped(scrape);
		}
		if (me.x > 320)
			me.x = 320;
		// Only positions from 10 to 310 are free of harm. A player set back to 320 above is
		// therefore still hurt below.
		if (me.x >= 10 && me.x <= 310)
			return buttons;
	}
	me.damage += 1;
	me.shakeX = -me.shakeX;
	_bumped = 1;
	return buttons;
}

// Bit 1 of buttons attacks and bit 2 changes weapon. The latches turn a held button into one
// action; releasing the button, or being barred from using it, clears the latch.
void Insane::handleButtons(int actor, int32 buttons) {
	InsaneActor &me = _actor[actor];
	const InsaneActor &other = _actor[1 - actor];
	InsaneAct &arm = me.acts[2];
	// An enemy stops attacking once the player is defunct; the player can neither attack nor
	// change weapon against enemy 8.
	const bool noAttack = actor ? other.defunct != 0 : _currEnemy == 8;
	const bool attackUp = !(buttons & 1) || noAttack;
	const bool switchUp = !(buttons & 2) || (!actor && _currEnemy == 8);
	if (attackUp)
		_attackLatch[actor] = 0;
	if (switchUp)
		_switchLatch[actor] = 0;
	// An enemy without a weapon yet takes its first one instead of pressing.
	if (actor && me.weapon == -1) {
		nextWeapon(actor);
		return;
	}
	// The weapon test must come first, as it keeps the index into the flags from going negative.
	// Each weapon has 119 states: weapon 3 in state 66 reads entry 357 + 66 = 423.
	if (!attackUp && !_attackLatch[actor] && me.weapon >= 0 && me.weapon <= 7 &&
	    spanFlagC(arm.state + 119 * me.weapon) == 1) {
		// The first state of the swing, by weapon. The tables differ for weapons 5 and 7, because
		// in updateWeaponAct states 6 to 9 and 30 to 33 act only for the player, and 93 and 89
		// only for the enemy.
		static const byte kPlayerAttack[8] = {10, 14, 18, 22, 26, 6, 2, 30};
		static const byte kEnemyAttack[8] = {10, 14, 18, 22, 26, 93, 2, 89};
		arm.state = (actor ? kEnemyAttack : kPlayerAttack)[me.weapon];
		if (!actor)
			me.attacking = 1;
		// Latched only when a swing really starts, so a button held while the arm is busy still
		// fires as soon as the arm is ready.
		_attackLatch[actor] = 1;
	}
	if (!switchUp && !_switchLatch[actor]) {
		// With both buttons down in one frame, this judges the state the attack has just set. The
		// enemy may switch from any state but the two of drawing and putting away.
		const bool allowed = actor ? (arm.state != 34 && arm.state != 35) : spanFlagB(arm.state) == 1;
		if (allowed) {
			// Weapons 0 to 4 are put away first: state 35 plays the animation, and updateWeaponAct
			// calls nextWeapon when it is over. The others change at once.
			if (me.weapon >= 0 && me.weapon <= 4) {
				arm.state = 35;
				smlayer_setActorFacing(actor, 2, 24, 180);
			} else {
				arm.state = 0;
				nextWeapon(actor);
			}
			_switchLatch[actor] = 1;
		}
	}
}

// Takes the next held weapon and sets the arm's costume and state for it. Weapons 0 to 4 go
// through the drawing state 34, the others mostly straight to rest.
void Insane::nextWeapon(int actor) {
	InsaneActor &me = _actor[actor];
	int weapon = me.weapon;
	bool found = false;
	// Eight steps wrap round to the current weapon last, so a biker holding only that one draws it
	// again. From 6 with only 2 held it tries 7, 0, 1, 2; from -1 it starts at 0.
	for (int i = 0; i < 8 && !found; i++) {
		weapon = (weapon + 1) & 7;
		found = me.inventory[weapon] != 0;
	}
	// An empty inventory leaves weapon, costume and arm state as they were.
	if (!found)
		return;
	me.weapon = weapon;
	InsaneAct &arm = me.acts[2];
	if (actor) {
		const EnemyInfo *info = (_currEnemy >= 0 && _currEnemy < kEnemies) ? &_enemies[_currEnemy] : 0;
		if (weapon <= 4 || weapon == 6) {
			if (info)
				setActCostume(1, 2, info->costumeA);
			if (weapon == 6) {
				me.weaponClass = 2;
				arm.state = 1;
			} else {
				smlayer_setActorFacing(1, 2, 18, 180);
				me.weaponClass = 1;
				arm.state = 34;
			}
		} else if (weapon == 5) {
			me.weaponClass = 2;
			arm.state = 1;
		} else {
			weaponIdle(1);
		}
		return;
	}
	const bool demo = isPcDemo();
	if (weapon <= 4) {
		static const int kCostumes[5] = {20, 24, 23, 19, 25};
		static const int kDemoCostumes[5] = {19, 23, 22, 18, 24};
		int element = demo ? kDemoCostumes[weapon] : kCostumes[weapon];
		if (weapon == 3 && !demo && _currEnemy == 7)
			element = 38;
		setActCostume(0, 2, element);
		smlayer_setActorFacing(0, 2, 18, 180);
		me.weaponClass = 1;
		arm.state = 34;
	} else {
		setActCostume(0, 2, demo ? 11 : 12);
		me.weaponClass = 2;
		arm.state = 1;
	}
}

// Puts the arm at rest with the weapon in hand. A defunct enemy is left alone, so its fall is not
// interrupted.
void Insane::weaponIdle(int actor) {
	InsaneActor &me = _actor[actor];
	if (actor && me.defunct)
		return;
	InsaneAct &arm = me.acts[2];
	// No lean has this value, so the rest states see a change and send their animation again.
	arm.lastTilt = -1000;
	// Enemy 7 rests in its own pair of states, one for each value of _jolted.
	if (actor && _currEnemy == 7) {
		me.weaponClass = 2;
		arm.state = _jolted ? 99 : 98;
		return;
	}
	static const byte kIdle[5] = {63, 64, 65, 66, 62};
	if (me.weapon >= 0 && me.weapon <= 4) {
		me.weaponClass = 1;
		arm.state = kIdle[me.weapon];
	} else {
		me.weaponClass = 2;
		arm.state = 1;
	}
}

// Sends a new animation only when the lean has changed, but places the bike every frame, since
// position and shake change all the time.
void Insane::updateBikeAct(int actor) {
	static const byte kBike[7][2] = {{6, 41}, {7, 40}, {8, 39}, {9, 1}, {10, 55}, {11, 56}, {12, 57}};
	InsaneActor &me = _actor[actor];
	InsaneAct &act = me.acts[0];
	// Each row holds an animation and the state that marks it, from lean -3 to 3. A lean of -1
	// gives row 2: animation 8, state 39.
	const byte *row = kBike[CLIP<int32>(me.tilt, -3, 3) + 3];
	if (act.state != row[1]) {
		smlayer_setActorFacing(actor, 0, row[0], 180);
		act.state = row[1];
	}
	placeAct(actor, 0, me.x + me.shakeX, me.y + me.shakeY);
}

// Steps the lean by at most one a frame. bodyAnim remembers the direction: 46 and 49 go out to the
// left and right, 48 and 51 come back from them. Steering 150 from upright gives leans 1, 2, 3 and
// holds there.
void Insane::updateBodyAct(int actor) {
	InsaneActor &me = _actor[actor];
	InsaneAct &act = me.acts[1];
	auto pose = [&](int animation, byte state) {
		// The class of weapon held is part of the pose, so a change of it, made by the arm's
		// states, sends the animation again even at the same lean.
		if (act.state != state || me.weaponClass != me.prevWeaponClass) {
			if (actor)
				setEnemyWeaponAnim(actor, animation);
			else
				setPlayerWeaponAnim(actor, animation);
			act.state = state;
		}
	};
	const int32 tilt = me.tilt;
	switch (tilt) {
	case 0:
		pose(9, 1);
		me.bodyAnim = 1;
		// Steering must pass 100 either way to start a lean. Once started, it runs out to 3
		// whatever the steering does, as the steps between look only at bodyAnim.
		if (me.steer < -100) {
			pose(8, 39);
			me.bodyAnim = 46;
			me.tilt = -1;
		} else if (me.steer > 100) {
			pose(10, 55);
			me.bodyAnim = 49;
			me.tilt = 1;
		}
		break;
	case 1:
		pose(10, 55);
		me.tilt = me.bodyAnim == 51 ? 0 : 2;
		break;
	case 2:
		pose(11, 56);
		me.tilt = me.bodyAnim == 51 ? 1 : 3;
		break;
	case 3:
		pose(12, 57);
		// The full lean is held only while the steering stays above 100; then 51 brings the bike
		// back through 2 and 1 to upright.
		if (me.steer < 101) {
			pose(11, 56);
			me.bodyAnim = 51;
			me.tilt = 2;
		}
		break;
	case -1:
		pose(8, 39);
		me.tilt = me.bodyAnim == 48 ? 0 : -2;
		break;
	case -2:
		pose(7, 40);
		me.tilt = me.bodyAnim == 48 ? -1 : -3;
		break;
	case -3:
		pose(6, 41);
		if (me.steer > -101) {
			pose(7, 40);
			me.bodyAnim = 48;
			me.tilt = -2;
		}
		break;
	default:
		// Leans beyond a fight's come from the road: back upright.
		me.tilt = CLIP<int32>(tilt, -3, 3);
		break;
	}
	// This uses the lean from the start of the call, so the enemy begins to slide one frame after
	// its lean starts. A steer of 320 moves it 10 pixels a frame, on top of its speed.
	if (actor && tilt != 0)
		me.x += me.steer / 32;
	if (!actor && me.itemClass != me.prevItemClass) {
		smlayer_setActorFacing(0, 1, me.itemClass == 1 ? 27 : 28, 180);
		me.prevItemClass = me.itemClass;
	}
	// Stored only after the poses above, which compare against the old value; set earlier, a
	// change of weapon class would go unnoticed.
	me.prevWeaponClass = me.weaponClass;
	placeAct(actor, 1, actor ? me.x : me.x + me.shakeX, me.y + me.shakeY);
}

// The head's state machine has two paths. Pain runs 52, 53, 54 and stays there; speech runs 117,
// 69, 70, 72 for each line, then 118 and 71 back to rest in 1.
void Insane::updateHeadAct(int actor) {
	InsaneActor &me = _actor[actor];
	InsaneAct &act = me.acts[3];
	auto anim = [&](int n) { smlayer_setActorFacing(actor, 3, n, 180); };
	switch (act.state) {
	case 1:
		me.propActive = 0;
		break;
	case 52:
		if (me.runningSound)
			stopSound(me.runningSound);
		// Pain interrupts speech: the line is stopped above and the whole prop scene is shut, not
		// just this biker's part in it.
		if (propSceneRunning())
			shutCurrentScene();
		me.propFlag = 0;
		me.propActive = me.runningSound = 0;
		anim(15);
		act.state = 53;
		break;
	case 53:
		if (actor)
			me.propActive = 0;
		if (act.frame > 1) {
			anim(16);
			act.state = 54;
		}
		break;
	case 54:
		if (actor)
			me.propActive = 0;
		break;
	case 117:
		if (!actor)
			resetPlayerActor();
		anim(13);
		if (actor)
			me.propActive = 1;
		act.state = 69;
		break;
	case 69:
		if (act.frame > 1)
			act.state = 70;
		break;
	case 70: {
		// No step is waiting, so the speech ends here. After each line state 72 sets propStep to 0
		// and returns to 70, where a newly set step would start the next line.
		if (me.propStep == 0) {
			act.state = 118;
			break;
		}
		anim(4);
		const int index = _scenePropIndex + me.propStep;
		const int sound = index >= 0 && index < kSceneProps ? _sceneProps[index].sound : 0;
		// If the voice does not start, runningSound stays 0 and state 72 times the line by the
		// step's counter instead.
		me.runningSound = sound && startVoice(sound) ? sound : 0;
		act.state = 72;
		break;
	}
	case 72: {
		bool done;
		if (me.runningSound) {
			done = !isSoundRunning(me.runningSound);
		} else {
			// An index outside the table counts as finished, so the head cannot hang in this
			// state.
			const int index = _scenePropIndex + me.propStep;
			done = index < 0 || index >= kSceneProps || _sceneProps[index].counter >= _sceneProps[index].maxCounter;
		}
		if (done) {
			anim(5);
			act.state = 70;
			me.propStep = 0;
		}
		break;
	}
	case 118:
		anim(14);
		act.state = 71;
		break;
	case 71:
		me.propActive = 0;
		if (act.frame > 1)
			act.state = 1;
		break;
	default:
		break;
	}
}

// Keeps the switch so that state 38 can ask for it again. Only the pointer to the name is stored,
// so the string must outlive the call, as literals and the enemy table's names do.
void Insane::queueDefeat(int sceneId, const char *movie) {
	_defeatScene = sceneId;
	_defeatMovie = movie;
	queueSceneSwitch(sceneId, 0, movie, 64, 0, 0, 0);
}

// One frame of the arm: the flags and layer are set by state, then the state acts, then the arm is
// placed. Sounds, hits, weapon changes and the end of the fight are started from here.
void Insane::updateWeaponAct(int actor, int32 buttons) {
	InsaneActor &me = _actor[actor];
	InsaneActor &other = _actor[1 - actor];
	InsaneAct &arm = me.acts[2];
	const bool enemy = actor != 0;
	const bool demo = isPcDemo();
	const int32 frame = arm.frame;
	// A copy taken at entry: go() does not change which case runs, so a new state takes effect on
	// the next call.
	const int state = arm.state;
	const int32 otherWeapon = other.weapon;
	auto anim = [&](int n) { smlayer_setActorFacing(actor, 2, n, 180); };
	auto go = [&](int n) { arm.state = (byte)n; };
	auto shift = [&]() { arm.tiltShift = tiltToShift(me.tilt); };
	auto sound = [&](int n) {
		if (n)
			startSound(n);
	};
	// Strikes the other biker with damage applied and plays the matching sound; a miss is silent.
	// Calls with blockable false can never get 1000, so their blocked sounds are 0.
	auto hit = [&](bool blockable, const HitSounds &s) {
		const int32 r = hitOther(actor, true, blockable);
		if (r == 1)
			sound(demo ? s.demoLanded : s.landed);
		else if (r == 1000)
			sound(demo ? s.demoBlocked : s.blocked);
		return r;
	};
	auto talking = [&]() { return propSceneRunning(); };
	// Ten above the maximum, so the enemy counts as beaten whatever damage it had.
	auto beatEnemy = [&]() { _actor[1].damage = _actor[1].maxDamage + 10; };
	auto enemyFile = [&]() {
		return (_currEnemy >= 0 && _currEnemy < kEnemies) ? (const char *)_enemies[_currEnemy].filename : "";
	};
	auto playerDefeat = [&]() {
		if (_currSceneId == 21) {
			queueDefeat(23, "benflip.san");
		} else if (_currEnemy >= 0 && _currEnemy <= 2) {
			queueDefeat(9, "wr2_benr.san");
		} else if (_currEnemy >= 3 && _currEnemy <= 6) {
			queueDefeat(9, "wr2_benv.san");
		} else if (_currEnemy == 7) {
			queueDefeat(9, "wr2_benc.san");
		} else {
			queueDefeat(9, "wr2_ben.san");
		}
	};

	// The carriage of the arm and the biker's swing, by the state.
	if (within(state, 73, 84)) {
		me.attacking = 0;
		me.weaponClass = state >= 83 ? 0 : 1;
		// The odd states are the block itself and the even ones the way back from it, so only odd
		// states turn a blockable strike into 1000.
		me.recoiling = state & 1;
	} else if (oneOf(state, {2, 3, 10, 11, 12, 14, 15, 16, 18, 19, 20, 26, 27, 28}) || (enemy && state == 4) ||
	           (!enemy && state == 97)) {
		me.weaponClass = 1;
		me.attacking = 1;
	} else if (within(state, 22, 24)) {
		me.weaponClass = 0;
		me.attacking = 1;
	} else if (state == 25) {
		me.weaponClass = 0;
		me.attacking = 0;
	} else if ((!enemy && oneOf(state, {4, 33, 62, 104, 105})) || oneOf(state, {13, 17, 21, 29, 93}) ||
	           within(state, 63, 66) || within(state, 106, 111) || (enemy && oneOf(state, {89, 94}))) {
		me.weaponClass = 1;
		me.attacking = 0;
	} else if (state == 1 || (!enemy && within(state, 6, 9)) || (enemy && state == 90)) {
		me.weaponClass = 2;
		me.attacking = 0;
	} else if (within(state, 34, enemy ? 38 : 37) || oneOf(state, {91, 92, 95}) ||
	           (enemy && (within(state, 98, 103) || within(state, 113, 116)))) {
		me.attacking = 0;
	} else if (!enemy && within(state, 30, 32)) {
		me.weaponClass = 1;
	}

	// The drawing layer of the state (the enemy has no row for 62: it only places the act).
	int layer = -1;
	if (oneOf(state, {1, 4, 5, 9, 13, 17, 21, 25, 29, 33, 34, 35, 92}) || within(state, enemy ? 63 : 62, 66) ||
	    within(state, 98, 101) || within(state, 104, 109))
		layer = 5;
	else if (oneOf(state, {2, 3, 6, 7, 8, 10, 11, 12, 18, 19, 20, 24, 26, 27, 28, 30, 31, 32, 93, 94, 95, 110, 111}))
		layer = 4;
	else if (within(state, 14, 16))
		layer = 8;
	else if (state == 22 || state == 23)
		layer = enemy ? 4 : 6;
	else if (within(state, 73, 84))
		layer = 6;
	else if (oneOf(state, {89, 90, 91}))
		layer = 26;
	else if (oneOf(state, {102, 103}) || within(state, 113, 116))
		layer = 25;
	else if (state == 36 || state == 97)
		layer = enemy ? 25 : 5;
	else if (state == 37 && !enemy)
		layer = 25;
	else if (state == 38 && enemy)
		layer = 25;
	// States without a row keep the layer they had.
	if (layer >= 0)
		smlayer_setActorLayer(actor, 2, layer);

	switch (state) {
	case 1: {
		struct Rest {
			int animation;
			bool when;
		};
		// One row for each lean from -3 to 3. Upright and full lean are sent when lastTilt shows a
		// change. Between them, going out sends only step 1 and coming back only step 2, as
		// bodyAnim tells.
		const Rest rests[7] = {{6, arm.lastTilt != -3}, {7, me.bodyAnim == 48}, {8, me.bodyAnim == 46},
		                       {9, arm.lastTilt != 0},  {10, me.bodyAnim == 49}, {11, me.bodyAnim == 51},
		                       {12, arm.lastTilt != 3}};
		if (within(me.tilt, -3, 3) && rests[me.tilt + 3].when)
			anim(rests[me.tilt + 3].animation);
		arm.lastTilt = me.tilt;
		arm.tiltShift = 0;
		break;
	}
	case 2:
		anim(17);
		me.weaponClass = 1;
		me.attacking = 1;
		if (!demo)
			sound(63);
		go(3);
		shift();
		break;
	case 3:
		if (enemy) {
			if (frame > 5) {
				hit(true, {60, 62, 50, 0});
				anim(20);
				go(4);
			}
		} else {
			// The test is for one exact frame because the state lasts beyond it; a "from frame 2
			// on" test would strike more than once in a swing.
			if (frame == 2) {
				if (_currEnemy == 7) {
					if (inOwnReach(0) && !talking())
						prepareScenePropScene(1, 0, 0);
				} else {
					hit(true, {60, 62, 50, 0});
				}
			}
			if (frame > 3) {
				anim(20);
				go(4);
			}
		}
		break;
	case 4:
		if (frame > 1) {
			anim(9);
			go(1);
			me.weaponClass = 2;
			arm.lastTilt = -1000;
			me.attacking = 0;
		}
		break;
	case 6:
		if (!enemy) {
			me.itemClass = 1;
			me.weaponClass = 2;
			setActCostume(0, 2, 22);
			anim(19);
			go(7);
			sound(66);
		}
		break;
	case 7:
		if (!enemy && frame > 0) {
			anim(20);
			go(8);
		}
		break;
	case 8:
		if (!enemy) {
			if (frame == 3 && playerHitsEnemy(false, false) == 1) {
				other.damage = weaponDamage(me.weapon);
				sound(64);
				// More than the 100 that starts a lean to the right, and in fightMotion it adds
				// 320 / 40 = 8 a frame, the full speed limit.
				other.steer = 320;
			}
			if (frame > 4) {
				anim(21);
				go(9);
			}
		}
		break;
	case 9:
		if (!enemy && frame > 2) {
			setActCostume(0, 2, 12);
			me.itemClass = 2;
			go(1);
		}
		break;
	// Weapon 0 shows the pattern of the swings: 10 raises the arm, 11 chooses between the strike
	// and the clash state 79, 12 strikes, and 13 returns to rest in 63.
	case 10:
		anim(19);
		go(11);
		sound(75);
		break;
	case 11:
		if (frame <= 1)
			break;
		if (enemy) {
			if (enemyInReach()) {
				anim(22);
				go(79);
			} else {
				anim(20);
				go(12);
			}
		} else if (_currEnemy == 6 && inOwnReach(0) && playerHitsEnemy(false, false)) {
			// The enemy's item is taken from its hands.
			anim(20);
			// The player's bike, body and arm are hidden during the grab and the enemy is shown by
			// its arm act alone. State 97 then runs for both: the player's shows the acts again,
			// the enemy's leaves for the next scene.
			for (int i = 0; i < 3; i++)
				me.acts[i].shown = 0;
			go(97);
			smlayer_setActorLayer(0, 2, 25);
			setActCostume(1, 2, 45);
			other.acts[2].shown = 1;
			smlayer_setActorFacing(1, 2, 6, 180);
			sound(101);
			other.acts[2].state = 97;
			other.acts[0].shown = other.acts[1].shown = 0;
			other.defunct = 1;
		} else {
			anim(20);
			go(12);
		}
		break;
	case 12:
		if (frame <= 0)
			break;
		if (enemy) {
			if (otherWeapon == 6) {
				if (hitOther(actor, true, false))
					sound(73);
			} else {
				hit(true, {73, 74, 73, 74});
			}
		} else if (_currEnemy == 7) {
			if (inOwnReach(0) && !talking())
				prepareScenePropScene(1, 0, 0);
		} else if (oneOf(otherWeapon, {0, 1, 2, 3, 7})) {
			hit(true, {73, 74, 73, 74});
		} else {
			hit(false, {73, 0, 73, 0});
		}
		anim(21);
		go(13);
		break;
	case 13:
		if (frame > 2) {
			anim(25);
			go(63);
		}
		break;
	case 14:
		anim(19);
		go(15);
		sound(78);
		break;
	case 15:
		if (enemy) {
			if (frame > 4) {
				if (otherWeapon < 5 && enemyInReach()) {
					anim(22);
					go(81);
				} else {
					anim(20);
					go(16);
				}
			}
		} else if (frame > 1) {
			if ((otherWeapon == 0 || otherWeapon == 1) && playerInReach()) {
				anim(22);
				go(81);
			} else if (otherWeapon == 2 && (!other.attacking || other.recoiling) && playerHitsEnemy(false, false)) {
				anim(20);
				go(106);
			} else {
				anim(20);
				go(16);
			}
		}
		break;
	case 16:
		if (enemy) {
			if (frame > 2) {
				if (otherWeapon < 5)
					hit(true, {76, 77, 76, 77});
				else
					hitOther(actor, true, false);
				anim(21);
				go(17);
			}
		} else if (frame > 0) {
			if (otherWeapon == 0 || otherWeapon == 1) {
				hit(true, {76, 77, 76, 77});
			} else if (otherWeapon == 5) {
				playerHitsEnemy(false, true);
			} else if (otherWeapon == 7) {
				if (inOwnReach(0)) {
					sound(76);
					other.damage = weaponDamage(me.weapon);
				}
			} else if (hitOther(actor, true, false)) {
				sound(76);
			}
			anim(21);
			go(17);
		}
		break;
	case 17:
		if (frame > (enemy ? 0 : 1)) {
			anim(26);
			go(64);
			stopSound(76);
		}
		break;
	case 18:
		anim(19);
		go(19);
		sound(enemy && demo ? 53 : 69);
		if (enemy && !demo && !talking()) {
			const uint r = _vm->_randomSource.getRandomNumber(4);
			if (r == 1)
				sound(213);
			else if (r == 3)
				sound(215);
		}
		break;
	case 19:
		if (frame <= (enemy ? 2 : 0))
			break;
		if (enemy) {
			// Weapon 2 catches a swing of weapon 0. The other arm is forced into 108 and this one
			// into 110: a player who is caught loses weapon 0, while an enemy who is caught is
			// beaten.
			if (otherWeapon == 0 && other.attacking) {
				other.acts[2].state = 108;
				go(110);
			} else if (otherWeapon == 1 && (other.attacking || other.recoiling)) {
				go(106);
			} else if ((otherWeapon < 0 || otherWeapon > 7 || oneOf(otherWeapon, {2, 3, 4, 6})) && enemyInReach()) {
				anim(22);
				go(77);
			} else {
				anim(20);
				go(20);
			}
		} else {
			if (otherWeapon == 0 && other.attacking) {
				other.acts[2].state = 108;
				go(110);
			} else if (otherWeapon == 1) {
				if (!other.attacking && !other.recoiling)
					anim(20);
				go(20);
			} else if ((otherWeapon == 2 || otherWeapon == 3) && playerInReach()) {
				anim(22);
				go(77);
			} else {
				anim(20);
				go(20);
			}
		}
		break;
	case 20:
		if (frame <= 0)
			break;
		if (enemy) {
			if (oneOf(me.weapon, {1, 2, 3, 5}))
				hit(true, {67, 68, 52, 56});
			else
				hitOther(actor, true, false);
		} else if (_currEnemy == 7) {
			prepareScenePropScene(1, 0, 0);
		} else if (oneOf(otherWeapon, {1, 2, 3, 5})) {
			hit(true, {67, 68, 52, 56});
		} else {
			hit(false, {67, 0, 67, 0});
		}
		anim(21);
		go(21);
		break;
	case 21:
		if (frame > (enemy ? 4 : 5)) {
			anim(25);
			go(65);
		}
		break;
	case 22:
		me.weaponClass = 0;
		anim(19);
		go(23);
		sound(81);
		break;
	case 23:
		if (enemy) {
			if (frame > 2) {
				if (enemyInReach()) {
					anim(22);
					go(83);
				} else {
					anim(20);
					go(24);
					if (!talking())
						sound(246);
				}
			}
		} else if (frame > 3) {
			if (oneOf(otherWeapon, {0, 1, 2, 3, 5, 7}) && playerInReach()) {
				anim(22);
				go(83);
			} else {
				anim(20);
				go(24);
			}
		}
		break;
	case 24:
		if (frame <= 0)
			break;
		if (enemy) {
			hit(true, {79, 80, 79, 80});
		} else if (oneOf(otherWeapon, {0, 1, 2, 3, 5, 7})) {
			const int32 r = hit(true, {79, 80, 79, 80});
			// One unblocked hit with weapon 3 finishes enemy 7. State 102 then plays its fall and
			// queues the movie.
			if (r == 1 && _currEnemy == 7) {
				other.defunct = 1;
				other.acts[2].state = 102;
				other.damage = other.maxDamage + 10;
			}
		} else if (hitOther(actor, true, false) == 0) {
			sound(79);
		}
		anim(21);
		go(25);
		break;
	case 25:
		if (frame > (enemy ? 2 : 5)) {
			anim(25);
			go(66);
			me.weaponClass = 1;
		}
		break;
	case 26:
		anim(19);
		go(27);
		if (enemy || !demo)
			sound(72);
		break;
	case 27:
		if (frame <= 0)
			break;
		if ((enemy && enemyInReach()) || (!enemy && oneOf(otherWeapon, {0, 1, 2, 3, 5, 7}) && playerInReach())) {
			anim(22);
			go(75);
		} else {
			anim(20);
			go(28);
		}
		break;
	case 28:
		if (frame <= 2)
			break;
		if (enemy) {
			hit(true, {70, 71, 57, 0});
		} else if (_currEnemy == 7) {
			prepareScenePropScene(1, 0, 0);
		} else if (oneOf(otherWeapon, {0, 1, 2, 3, 5, 7})) {
			hit(true, {70, 71, 58, 56});
		} else if (otherWeapon == 6) {
			if (hitOther(actor, true, false) == 0)
				sound(70);
		}
		anim(21);
		go(29);
		break;
	case 29:
		if (frame > 5) {
			anim(25);
			go(62);
		}
		break;
	case 30:
		if (!enemy) {
			setActCostume(0, 2, 21);
			anim(18);
			go(31);
			sound(84);
		}
		break;
	case 31:
		if (!enemy && frame > 5) {
			anim(20);
			go(32);
		}
		break;
	case 32:
		if (!enemy && frame > 4) {
			// Enemies 2 and 5 are not damaged by weapon 7 but sent into falls of their own, states
			// 115 and 113, which queue the defeat movie themselves.
			if (_currEnemy == 2) {
				if (playerHitsEnemy(false, false))
					other.acts[2].state = 115;
			} else if (_currEnemy == 5) {
				if (playerHitsEnemy(false, false))
					other.acts[2].state = 113;
			} else {
				hit(true, {82, 83, 82, 83});
			}
			anim(21);
			go(33);
		}
		break;
	case 33:
		if (!enemy && frame > 4) {
			setActCostume(0, 2, 12);
			go(1);
		}
		break;
	case 34:
	case 35:
		// Waits for the draw or put-away animation to finish; then 34 leads to rest and 35 to the
		// next weapon.
		if (!smlayer_actorNeedRedraw(actor, 2)) {
			if (state == 34)
				weaponIdle(actor);
			else
				nextWeapon(actor);
			arm.tiltShift = 0;
		}
		break;
	case 36:
		if (enemy) {
			me.steer = 0;
			me.propActive = 1;
			// Being defunct frees the enemy from the 90-pixel spacing and ends the rubbing in
			// fightMotion.
			me.defunct = 1;
			if (_currEnemy >= 0 && _currEnemy < kEnemies)
				setActCostume(1, 2, _enemies[_currEnemy].costumeVar);
			anim(6);
			go(37);
			if (!demo) {
				sound(96);
				// Indexed by enemy; 0 means no line.
				static const int kDeathLines[kEnemies] = {212, 259, 232, 281, 0, 276, 0, 0, 0};
				if (_currEnemy >= 0 && _currEnemy < kEnemies && kDeathLines[_currEnemy])
					startVoice(kDeathLines[_currEnemy]);
			}
		} else {
			setActCostume(0, 2, demo ? 17 : 18);
			anim(6);
			sound(96);
			Common::RandomSource &rnd = _vm->_randomSource;
			switch (_currEnemy) {
			case 0:
				prepareScenePropScene(33, 0, 0);
				break;
			case 1: {
				// The draw runs from 0 to 4, so each of the two scenes comes up one time in five
				// and three times in five nothing is said.
				const uint r = rnd.getRandomNumber(4);
				if (r == 0)
					prepareScenePropScene(35, 0, 0);
				else if (r == 3)
					prepareScenePropScene(36, 0, 0);
				break;
			}
			case 3:
				prepareScenePropScene(6, 0, 0);
				break;
			case 4: {
				const uint r = rnd.getRandomNumber(4);
				if (r == 0)
					prepareScenePropScene(40, 0, 0);
				else if (r == 3)
					prepareScenePropScene(41, 0, 0);
				break;
			}
			default:
				break;
			}
			go(37);
		}
		break;
	case 37:
		me.steer = 0;
		if (enemy) {
			const int32 maxFrame = (_currEnemy >= 0 && _currEnemy < kEnemies) ? _enemies[_currEnemy].maxFrame : 0;
			// The fall normally plays to maxFrame, but from half of it on it is cut short near a
			// screen edge. With a maxFrame of 20, an enemy at x 40 ends at frame 10 and one at x
			// 100 at frame 20.
			if (frame < maxFrame && (within(me.x, 50, 270) || frame < maxFrame / 2))
				break;
			if (_currSceneId == 21)
				queueDefeat(22, "rottflip.san");
			else
				queueDefeat(11, enemyFile());
			go(38);
		} else if (demo) {
			if (frame > 27) {
				queueDefeat(9, "bencrshe.san");
				go(38);
			}
		} else {
			// The same rule for the player with fixed lengths: 18 frames, or 10 near an edge.
			if (frame < 18 && (within(me.x, 50, 270) || frame < 10))
				break;
			playerDefeat();
			go(38);
		}
		break;
	case 38:
		if (enemy) {
			const int32 maxFrame = (_currEnemy >= 0 && _currEnemy < kEnemies) ? _enemies[_currEnemy].maxFrame : 0;
			// While the movie runs on, the switch is asked for again; setting the frame to 0
			// starts a new wait before the next request.
			if (frame >= maxFrame + 20) {
				arm.frame = 0;
				if (_defeatMovie)
					queueDefeat(_defeatScene, _defeatMovie);
			}
		} else if (frame >= 36) {
			arm.frame = 0;
			playerDefeat();
		}
		break;
	case 62:
	case 63:
	case 64:
	case 65:
	case 66:
		if (enemy && state == 62)
			break;
		// In these rest states lastTilt only tells whether the animation was sent: weaponIdle's
		// -1000 sends it once, and 0 then keeps it from restarting every frame.
		if (arm.lastTilt != 0) {
			anim(state == 64 ? 26 : 25);
			arm.lastTilt = 0;
		}
		shift();
		break;
	case 73:
	case 74:
	case 75:
	case 76:
	case 77:
	case 78:
	case 79:
	case 80:
	case 81:
	case 82:
	case 83:
	case 84: {
		// Struck or blocking, then back to the arm's rest: the frames to
		// wait (enemy, player), the buttons that must be up (enemy, player),
		// the animation and the state that follow.
		struct Recoil {
			byte afterE, afterP, upE, upP, animation, next;
		};
		static const Recoil kRecoils[12] = {
		    {1, 1, 1, 1, 19, 74}, {1, 1, 0, 0, 9, 1},  {3, 3, 3, 3, 23, 76}, {3, 3, 0, 0, 25, 62},
		    {0, 1, 3, 0, 23, 78}, {4, 4, 0, 0, 25, 65}, {0, 1, 3, 0, 23, 80}, {5, 5, 0, 0, 25, 63},
		    {1, 1, 3, 3, 23, 82}, {2, 2, 0, 0, 26, 64}, {1, 1, 3, 3, 23, 84}, {4, 4, 0, 0, 25, 66}};
		const Recoil &rc = kRecoils[state - 73];
		// Some states also wait for the buttons. A player in 75 leaves after frame 3 with both
		// buttons up, so holding one prolongs the block; in 79 the buttons do not matter and frame
		// 2 is enough.
		if (frame > (enemy ? rc.afterE : rc.afterP) && !(buttons & (enemy ? rc.upE : rc.upP))) {
			anim(rc.animation);
			go(rc.next);
			if (state == 74)
				me.weaponClass = 2;
		}
		break;
	}
	case 89:
		if (enemy) {
			anim(_jolted ? 13 : 12);
			sound(100);
			go(90);
			shift();
		}
		break;
	case 90:
		if (enemy) {
			// This adds 90 on every call from frame 5 until the state ends, not once per swing, so
			// a player who stays closer than 126 pixels is hurt again and again.
			if (frame > 4 && me.x - other.x < 126)
				other.damage += 90;
			if (frame > 11) {
				weaponIdle(1);
				smlayer_setActorLayer(1, 2, 5);
			}
		}
		break;
	case 93:
		if (enemy) {
			anim(18);
			go(94);
			shift();
		}
		break;
	case 94:
		if (enemy && frame > 14) {
			setActCostume(1, 2, 44);
			anim(6);
			me.acts[0].shown = me.acts[1].shown = 0;
			go(95);
		}
		break;
	case 95:
		if (enemy && frame > 18) {
			// State 96 has no case here, so the switch back to the road is queued only once.
			switchToRoad(1, _roadResumeFrameB);
			go(96);
		}
		break;
	case 97:
		if (enemy) {
			me.defunct = 1;
			// The state does not change here, so the same values and the same switch are set again
			// on each later frame while the fight still runs.
			if (frame > 17) {
				writeArray(7, 1);
				_enemies[6].isEmpty = 1;
				queueSceneSwitch(12, 0, "getnitro.san", 0, 0, 0, 0);
			}
		} else if (frame > 4) {
			for (int i = 0; i < 3; i++)
				me.acts[i].shown = 1;
			anim(21);
			go(13);
			// 116 pixels is beyond the 90 at which the bikes rub, so the player returns clear of
			// the enemy.
			me.x = other.x - 116;
		}
		break;
	case 98:
	case 99:
		if (!enemy)
			break;
		if (arm.lastTilt != 0) {
			anim(state == 98 ? 6 : 9);
			arm.lastTilt = 0;
		}
		// 98 and 99 are the two rests, for _jolted clear and set; 100 and 101 play the change from
		// one to the other when the flag changes.
		if (state == 98 && _jolted) {
			anim(7);
			go(100);
		} else if (state == 99 && !_jolted) {
			anim(8);
			go(101);
		}
		break;
	case 100:
	case 101:
		if (enemy && frame > 3) {
			anim(state == 100 ? 9 : 6);
			go(state == 100 ? 99 : 98);
		}
		break;
	case 102:
		if (enemy) {
			me.steer = 0;
			me.defunct = 1;
			setActCostume(1, 2, 40);
			anim(6);
			go(103);
		}
		break;
	case 103:
		if (enemy) {
			// Cut short near an edge like the other falls: 18 frames, or 9 when x is outside 50 to
			// 270.
			if (frame < 18 && (within(me.x, 50, 270) || frame < 9))
				break;
			_enemies[7].isEmpty = 1;
			queueDefeat(20, "wr2_cvko.san");
			go(38);
		}
		break;
	case 104:
		if (!enemy) {
			anim(28);
			go(105);
		}
		break;
	case 105:
		if (!enemy && frame > 4) {
			// Rest is set first because nextWeapon changes nothing when no weapon is left. Weapon
			// 2 must leave the inventory before the search, or it could be picked again.
			go(1);
			me.inventory[2] = 0;
			sound(318);
			nextWeapon(0);
		}
		break;
	case 106:
		anim(29);
		go(107);
		break;
	case 107:
		if (enemy && frame > 7) {
			beatEnemy();
		} else if (!enemy && frame > 8) {
			go(1);
			me.inventory[2] = 0;
			sound(318);
			nextWeapon(0);
		}
		break;
	case 108:
		anim(28);
		go(109);
		break;
	case 109:
		if (enemy && frame > 5) {
			beatEnemy();
		} else if (!enemy && frame >= 5) {
			go(1);
			me.inventory[0] = 0;
			sound(318);
			nextWeapon(0);
		}
		break;
	case 110:
		anim(30);
		go(111);
		break;
	case 111:
		// The end of a catch, with weapon 2 back at rest in 65. A player who caught the swing
		// keeps weapon 0; an enemy gains nothing.
		if (frame > 6) {
			anim(25);
			go(65);
			if (enemy)
				smlayer_setActorLayer(1, 2, 5);
			else
				me.inventory[0] = 1;
		}
		break;
	case 113:
	case 115:
		if (enemy) {
			me.defunct = 1;
			setActCostume(1, 2, state == 113 ? 46 : 47);
			anim(6);
			// From here the arm act alone draws the whole fall, so the bike and body are hidden.
			me.acts[0].shown = me.acts[1].shown = 0;
			me.steer = 0;
			if (state == 113)
				_enemies[5].isEmpty = 1;
			sound(state == 113 ? 275 : 232);
			go(state + 1);
		}
		break;
	case 114:
	case 116:
		if (enemy) {
			const int32 needed = state == 114 ? 16 : 17;
			// The fall needs 16 or 17 frames, but from frame 8 on it may end early near an edge.
			if (frame >= needed || (frame >= 8 && !within(me.x, 50, 270))) {
				queueDefeat(11, enemyFile());
				go(38);
			}
		}
		break;
	default:
		break;
	}

	// The arm sits 98 pixels above the bike's point and 17 to the side, to the left for the enemy
	// and to the right for the player, so each reaches toward the other. Only the player's arm
	// follows the sideways shake.
	if (enemy)
		placeAct(actor, 2, me.x + arm.tiltShift - 17, me.y + me.shakeY - 98);
	else
		placeAct(actor, 2, me.x + arm.tiltShift + me.shakeX + 17, me.y + me.shakeY - 98);
}

} // End of namespace Klerm
