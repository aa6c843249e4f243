// The enemies of the action sequences: their set-ups, the behaviours that
// steer, attack, switch weapons and taunt, and their update in a fight.

#include "engines/klerm/insane/insane.h"

#include "common/debug.h"
#include "engines/klerm/klerm.h"

#include <initializer_list>
#include <stdlib.h>
#include <utility>
#include <string.h>

namespace Klerm {

namespace {

// The key that beats the current enemy at once, once a fight.
const int kKillKey = 86;

} // End of anonymous namespace

// Called last by setEnemyCostumes() with the enemy's initializer. It clears that enemy's row of
// _enemyVars, the used marks of the taunts and the mark of the kill key, so the behaviours start
// from zeros. An index out of range returns 0 and changes nothing; index 8 returns 1 and keeps
// what the last fight left.
int Insane::runEnemySetup(int index) {
	if (index < 0 || index >= kEnemies)
		return 0;
	if (index == 8)
		return 1;
	memset(_enemyVars[index], 0, sizeof(_enemyVars[index]));
	memset(_tauntUsed, 0, sizeof(_tauntUsed));
	_killKeyUsed = 0;
	return 1;
}

// Behaviours 0 to 8 return the buttons pressed this update: 1 to attack, 2 when no weapon is in
// hand, 0 for none. Behaviours 0 to 7 steer _actor[1] against _actor[0] whatever actor and target
// say; behaviour 8 uses the actor given.
int32 Insane::runBehaviour(int32 behaviour, int actor, int target, int32 probability) {
	(void)actor;
	(void)target;
	// The behaviours draw from 0 to probability - 1, so 0 would wrap to a huge unsigned range.
	// With 10, a test for 1 succeeds once in ten draws; with 1 the draw is 0 and that test fails.
	if (probability < 1)
		probability = 1;
	switch (behaviour) {
	case 0:
	case 1:
	case 2:
	case 3:
	case 4:
		return enemyBehaviour(behaviour, probability);
	case 5:
		return enemy5Behaviour(probability);
	case 6:
		return enemy6Behaviour(probability);
	case 7:
		return enemy7Behaviour();
	case 8:
		_actor[actor].steer = 0;
		return 0;
	case 9:
		return readPlayerInput();
	default:
		return 0;
	}
}

void Insane::taunt(int propScene, bool once) {
	if (propScene < 0 || propScene >= kPropScenes)
		return;
	if (once) {
		if (_tauntUsed[propScene])
			return;
		_tauntUsed[propScene] = 1;
	}
	prepareScenePropScene(propScene, 0, 0);
}

void Insane::steerToward(InsaneActor &me, const InsaneActor &target, bool closeIn) {
	const bool left = me.x <= target.x;
	me.steer = (left == closeIn) ? 101 : -101;
}

// Overrides the steering chosen before, so it has to run after it. With left 10 and holdBack, x
// from 10 to 280 leaves the choice alone, 281 to 310 gives -160, and 311 or more gives -320.
void Insane::keepInFight(InsaneActor &me, int32 left, bool holdBack) {
	if (me.x >= 311)
		me.steer = -320;
	else if (me.x < left)
		me.steer = 320;
	else if (holdBack && me.x > 280)
		me.steer = -160;
}

void Insane::killKey(int weaponState) {
	InsaneActor &me = _actor[1];
	if (!_vm->getKeyState(kKillKey) || _killKeyUsed || me.defunct || _actor[0].defunct)
		return;
	me.damage = me.maxDamage + 10;
	_killKeyUsed = 1;
	if (weaponState)
		me.acts[2].state = (byte)weaponState;
}

// One draw serves the whole list, so at most one of several distinct numbers hits: with max 14
// each has one chance in 15. The draw is returned so that enemyTaunts() can react to a number
// outside the list, as enemy 0 does with 6.
uint Insane::tauntOnDraw(uint max, std::initializer_list<std::pair<uint, int>> taunts, bool once) {
	const uint r = _vm->_randomSource.getRandomNumber(max);
	for (const std::pair<uint, int> &t : taunts) {
		if (t.first == r)
			taunt(t.second, once);
	}
	return r;
}

// Each entry gets its own draw, so two lines can hit in one call; the later one can then take over
// _scenePropIndex from the earlier.
void Insane::tauntOnEachDraw(uint max, std::initializer_list<std::pair<uint, int>> taunts, bool once) {
	for (const std::pair<uint, int> &t : taunts) {
		if (_vm->_randomSource.getRandomNumber(max) == t.first)
			taunt(t.second, once);
	}
}

void Insane::enemyTaunts(int n, int32 dist) {
	InsaneActor &me = _actor[1];
	const InsaneActor &target = _actor[0];
	const bool head54 = me.acts[3].state == 54;
	switch (n) {
	case 0:
		if (head54) {
			tauntOnEachDraw(9, {{3, 54}, {8, 52}});
		} else if (tauntOnDraw(14, {{2, 50}, {4, 51}, {9, 53}, {11, 56}}) == 6 && !_tauntUsed[55]) {
			// Its first meeting has no such line; the chance is spent all
			// the same.
			_tauntUsed[55] = 1;
			if (_enemies[0].timesMet)
				prepareScenePropScene(55, 0, 0);
		}
		break;
	case 1:
		if (head54)
			tauntOnEachDraw(9, {{3, 38}, {8, 37}});
		else
			tauntOnDraw(14, {{2, 34}, {11, 39}});
		break;
	case 2:
		if (head54)
			tauntOnDraw(9, {{5, 28}, {8, 27}, {3, 26}});
		else if (!me.attacking)
			tauntOnDraw(14, {{7, 30}});
		else
			tauntOnDraw(9, {{9, 31}});
		break;
	case 3: {
		const int32 draw = (int32)_vm->_randomSource.getRandomNumber(25);
		// Draws 0 to 5 stand for prop scenes 3 to 8, and the same draw twice running stays silent.
		// Slots 7 and 8 lie behind the 0 to 6 that enemyBehaviour() uses.
		int32 &last = _enemyVars[3][7];
		_enemyVars[3][8] = draw;
		if (draw != last && draw <= 5)
			taunt(3 + draw);
		last = draw;
		break;
	}
	case 4:
		if (head54)
			tauntOnEachDraw(9, {{4, 46}, {8, 47}});
		else if (me.attacking)
			tauntOnEachDraw(9, {{3, 44}, {9, 45}}, false);
		else if (dist < weaponMaxRange(target.weapon))
			tauntOnEachDraw(14, {{7, 48}, {11, 40}});
		else
			tauntOnEachDraw(9, {{3, 42}, {9, 43}});
		break;
	default:
		break;
	}
}

// Three timers share the row: v[1] against v[2] picks the mood v[0] (1 closes in, 0 keeps away),
// v[3] against v[4] steers, v[5] against v[6] attacks. A timer fires once its count exceeds its
// delay, then restarts with a new one: a delay of 4 fires five updates later. The counts stand
// still while propFlag is set.
int32 Insane::enemyBehaviour(int n, int32 p) {
	InsaneActor &me = _actor[1];
	const InsaneActor &target = _actor[0];
	int32 *v = _enemyVars[n];
	Common::RandomSource &rnd = _vm->_randomSource;
	const int32 dist = abs(me.x - target.x);
	int32 buttons = 0;
	if (me.propFlag) {
		if (n == 3)
			me.steer = 0;
	} else {
		if (v[1] > v[2]) {
			const int32 lead = me.damage - target.damage;
			if (n == 3)
				v[0] = (lead < 30 || rnd.getRandomNumber(p - 1) == 1) ? 1 : 0;
			else if (lead > 29)
				v[0] = rnd.getRandomNumber(p - 1) == 1;
			v[1] = 0;
			v[2] = rnd.getRandomNumber(2 * p - 1);
		}
		if (v[3] > v[4]) {
			if (v[0] == 1) {
				if (dist > weaponMaxRange(me.weapon))
					steerToward(me, target, true);
				else if (dist < weaponMinRange(me.weapon))
					steerToward(me, target, false);
				else
					me.steer = 0;
			} else if (dist > weaponMaxRange(target.weapon)) {
				me.steer = 0;
			} else {
				steerToward(me, target, false);
			}
			v[3] = 0;
			v[4] = rnd.getRandomNumber(p - 1);
		}
		bool attack = false;
		if (v[5] > v[6]) {
			const int32 reach = weaponMaxRange(target.weapon);
			if (n == 3) {
				if (v[0] == 1)
					attack = dist <= reach + 40 && rnd.getRandomNumber(p - 1) == 1;
				else
					attack = me.attacking && dist <= reach && rnd.getRandomNumber(p - 1) < 2;
			} else {
				attack = dist <= reach + 40 && rnd.getRandomNumber(p - 1) == 1;
				// For enemy 1 the test is turned round: its second chance comes at or beyond the
				// target's reach, not within it. With p 10 that chance is 2 in 20.
				const bool near = n == 1 ? dist >= reach : dist <= reach;
				if (target.attacking && near && rnd.getRandomNumber(2 * p - 1) < 2)
					attack = true;
			}
			v[5] = 0;
			v[6] = rnd.getRandomNumber(p - 1) / 2;
		}
		buttons = attack ? 1 : 0;
		if (me.weapon == -1)
			buttons = 2;
		if (!me.propActive && !me.defunct && !target.defunct)
			enemyTaunts(n, dist);
		v[1]++;
		v[3]++;
		v[5]++;
	}
	keepInFight(me, 10, true);
	killKey(0);
	return buttons;
}

int32 Insane::enemy5Behaviour(int32 p) {
	InsaneActor &me = _actor[1];
	const InsaneActor &target = _actor[0];
	int32 *v = _enemyVars[5];
	Common::RandomSource &rnd = _vm->_randomSource;
	const int32 dist = abs(me.x - target.x);
	int32 buttons = 0;
	// v[3] counts how often the target has come into reach; v[2] holds the last update's answer,
	// so staying in reach counts once. In, out and in again gives 2, which ends the peaceful
	// phase, as do damage or more than 100 updates.
	v[1] = dist <= weaponMaxRange(me.weapon);
	if (v[1] && !v[2])
		v[3]++;
	if (!me.propFlag) {
		if (v[3] <= 1 && me.damage == 0) {
			me.steer = 0;
			if (dist <= weaponMaxRange(target.weapon) && target.weapon == 1 &&
			    (target.attacking || rnd.getRandomNumber(p - 1) == 1))
				buttons = 1;
			if (v[0] > 100)
				v[3] = 3;
		} else {
			// Written on each update of this branch, so smaller hits do not add up from one update
			// to the next. killKey() must stay below it, or its damage would be overwritten.
			me.damage = 10;
			if (dist < weaponMaxRange(me.weapon))
				me.steer = 0;
			else
				steerToward(me, target, true);
			if (dist <= weaponMaxRange(me.weapon) + 20 && rnd.getRandomNumber(p - 1) == 1)
				buttons = 1;
		}
		if (!me.propActive && !me.defunct && !target.defunct) {
			if (me.acts[3].state == 54) {
				tauntOnEachDraw(9, {{4, 15}, {8, 12}});
			} else if (!me.attacking) {
				tauntOnEachDraw(14, {{3, 13}, {11, 14}});
			} else {
				tauntOnEachDraw(9, {{5, 11}, {9, 10}}, false);
				tauntOnEachDraw(9, {{2, 17}});
			}
		}
	} else {
		me.steer = 0;
		buttons = 0;
	}
	if (me.weapon == -1)
		buttons = 2;
	keepInFight(me, 10, true);
	v[0]++;
	v[2] = v[1];
	killKey(113);
	return buttons;
}

int32 Insane::enemy6Behaviour(int32 p) {
	(void)p;
	InsaneActor &me = _actor[1];
	InsaneActor &target = _actor[0];
	int32 *v = _enemyVars[6];
	Common::RandomSource &rnd = _vm->_randomSource;
	const int32 dist = abs(me.x - target.x);
	int32 buttons = target.weapon == 1 ? 1 : 0;
	if (!me.propFlag) {
		if (me.damage < 1) {
			if (dist > weaponMaxRange(target.weapon))
				me.steer = 0;
			else
				me.steer = target.x < me.x ? 101 : -101;
		} else {
			me.damage = 10;
			if (!v[1] && !me.defunct) {
				if (!me.propActive) {
					static const int kOpenings[4] = {19, 20, 21, 22};
					taunt(kOpenings[rnd.getRandomNumber(3)]);
				}
				v[1] = 1;
				return buttons;
			} else if (v[1] && !me.propActive && !me.defunct && !target.defunct) {
				buttons = 1;
			}
		}
		if (!v[1] && !me.propActive && !me.defunct && !target.defunct) {
			tauntOnEachDraw(14, {{2, 23}, {7, 24}});
		}
	} else if (_scenePropIndex == 50 && _scenePropStep == 3) {
		// The exchange that opens the fight has the enemy strike at its
		// third line.
		buttons = 1;
	}
	keepInFight(me, 219, true);
	if (me.weapon == -1)
		buttons = 2;
	if (me.defunct)
		buttons = 0;
	// Unlike killKey(), this leaves the damage alone: the target's acts 0 to 2 are hidden, and the
	// enemy goes on with act 2 in costume element 45, which enemy 6's row of kFightData loads.
	if (_vm->getKeyState(kKillKey) && !_killKeyUsed && !me.defunct && !target.defunct) {
		_killKeyUsed = 1;
		target.acts[2].state = 97;
		smlayer_setActorFacing(0, 2, 20, 180);
		for (int i = 0; i < 3; i++)
			target.acts[i].shown = 0;
		smlayer_setActorLayer(1, 2, 25);
		setActCostume(1, 2, 45);
		me.acts[2].shown = 1;
		smlayer_setActorFacing(1, 2, 6, 180);
		me.acts[2].state = 97;
		me.acts[0].shown = me.acts[1].shown = 0;
	}
	return buttons;
}

int32 Insane::enemy7Behaviour() {
	InsaneActor &me = _actor[1];
	const InsaneActor &target = _actor[0];
	int32 *v = _enemyVars[7];
	const int32 dist = abs(me.x - target.x);
	if (v[1] < 600 && v[2] == 0) {
		if (dist > weaponMaxRange(target.weapon) + 30)
			me.steer = 0;
		else
			me.steer = target.x < me.x ? 101 : -101;
	} else {
		if (v[1] >= 600 && v[2] == 0) {
			v[2] = 1;
			v[1] = 0;
		}
		if (dist < weaponMaxRange(me.weapon))
			me.steer = 0;
		else
			me.steer = target.x < me.x ? -101 : 101;
	}
	keepInFight(me, 10, false);
	int32 buttons = me.weapon == -1 ? 2 : (dist < 96 ? 1 : 0);
	v[1]++;
	v[0] = me.damage;
	killKey(102);
	return buttons;
}

// With ai false the enemy is animated but does not steer or press buttons, as during its ride-in.
// The defunct flag lets the states be set to 36 once, on the update that finds the damage at
// maxDamage; repeating it would overwrite what the act updates make of them.
void Insane::updateEnemy(bool ai) {
	InsaneActor &e = _actor[1];
	int32 buttons = 0;
	if (e.damage < e.maxDamage) {
		e.defunct = 0;
		if (ai)
			buttons = fightMotion(1);
	} else if (!e.defunct) {
		e.defunct = 1;
		e.acts[0].shown = e.acts[1].shown = 0;
		e.acts[0].state = e.acts[1].state = e.acts[2].state = 36;
	}
	debug(5, "11:%d 12:%d 13:%d 10:%d", e.acts[1].state, e.acts[2].state, e.acts[3].state, e.acts[0].state);
	handleButtons(1, buttons);
	updateBodyAct(1);
	updateWeaponAct(1, buttons);
	updateHeadAct(1);
	updateBikeAct(1);
}

bool Insane::loadPropSceneSounds(int first) {
	if (first < 0 || first >= kSceneProps)
		return false;
	if (_sceneProps[first].next == 1)
		return true;
	bool ok = true;
	int step = 0;
	do {
		const int index = first + step;
		if (index >= kSceneProps)
			break;
		// next is counted from first, not from the current record: first 40 with next 2 leads to
		// 42, and a next of 3 there to 43. The load stands before ok so that one failure does not
		// keep later sounds from loading.
		ok = loadSceneSound(_sceneProps[index].sound, 0, 2) != 0 && ok;
		step = _sceneProps[index].next;
	} while (step != 0 && step < 12);
	return ok;
}

} // End of namespace Klerm
