// The player's biker: pointer and keys become steering and two buttons,
// the bike rides the road, takes its exits and uses items, and fights.

#include "engines/klerm/insane/insane.h"

#include "common/debug.h"
#include "common/util.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

// Turns raw input into steering and a two-bit button mask, then applies both to actor 0 according
// to the current scene. readPlayerInput stores the steering in the actor, while updatePlayer sends
// its work down a fight path or a road path. On the road, roadMotion supplies the buttons and
// roadActions uses them for exits and items, then works out the lean. Scene changes are mostly
// queued under the shared _sceneSwitchQueued guard, so a pending switch isn't replaced.
int32 Insane::readPlayerInput() {
	// The mouse position first: the direction keys move on from it.
	int32 buttons = readMouseButtons();
	buttons |= readKeyDirections();
	buttons &= 3;
	_actor[0].steer = CLIP<int32>(_pointerX - 160, -160, 160);
	setPointer(_pointerX, _pointerY, -1);
	return buttons;
}

int32 Insane::roadMotion(bool inputOn) {
	InsaneActor &p = _actor[0];
	const int32 buttons = runBehaviour(p.behaviour == -1 ? 8 : p.behaviour, 0, 1, p.probability);
	if (inputOn) {
		p.speed = CLIP<int32>(p.tilt, -8, 8);
		// Sideways movement is one and a half times the speed, with the half truncated toward
		// zero: 7 gives 7 + 3 = 10, and -7 gives -10.
		p.x = CLIP<int32>(p.x + p.speed + p.speed / 2, 0, 320);
	}
	return buttons;
}

void Insane::updatePlayer(bool inputOn) {
	InsaneActor &p = _actor[0];
	const InsaneActor &e = _actor[1];
	int32 buttons = 0;
	switch (_currSceneId) {
	case 3:
	case 13:
	case 21:
	case 25:
		// A player at full damage stays in play if the enemy went defunct first. The defunct flag
		// also makes the losing branch run only once.
		if (p.damage < p.maxDamage || (!p.defunct && e.defunct)) {
			p.defunct = 0;
			if (inputOn) {
				buttons = fightMotion(0);
				// Masking after fightMotion drops button 1 but leaves the motion itself untouched.
				if (_currSceneId == 13)
					buttons &= 2;
				if (_currEnemy == 8)
					buttons = 0;
			}
		} else if (!p.defunct) {
			p.defunct = 1;
			p.acts[0].shown = p.acts[1].shown = 0;
			p.acts[0].state = p.acts[1].state = p.acts[2].state = 36;
			stopIfRunning(isPcDemo() ? 59 : 95);
		}
		debug(5, "00:%d 01:%d 02:%d 03:%d", p.acts[0].state, p.acts[1].state, p.acts[2].state, p.acts[3].state);
		handleButtons(0, buttons);
		updateBodyAct(0);
		updateWeaponAct(0, buttons);
		updateHeadAct(0);
		updateBikeAct(0);
		return;
	// No damage check here, and x stays put because roadMotion gets false.
	case 17:
		buttons = roadMotion(false);
		break;
	default:
		if (p.damage < p.maxDamage || (!p.defunct && e.defunct)) {
			p.defunct = 0;
			if (inputOn)
				buttons = roadMotion(true);
		} else if (!p.defunct) {
			queueSceneSwitch(10, 0, "wr2_ben.san", 64, 0, 0, 0);
			p.defunct = 1;
			for (int i = 0; i < 3; i++) {
				p.acts[i].shown = 0;
				p.acts[i].state = 36;
			}
		}
		break;
	}
	// Runs even with no buttons, so the lean and arm still follow the steering.
	roadActions(buttons);
}

void Insane::roadActions(int32 buttons) {
	InsaneActor &p = _actor[0];
	if (p.bodyAnim < 1)
		return;
	if (p.bodyAnim == 112) {
		if (p.frameCount >= 18 && !_sceneSwitchQueued)
			switchFromStart(18, "fishgogg.san");
		return;
	}
	if (p.bodyAnim != 1)
		return;
	const int scene = _currSceneId;
	if (scene == 1 || scene == 4 || scene == 5 || scene == 6) {
		// Steering within 21 of centre gives no lean; the full 160 / 22 gives 7.
		p.tilt = CLIP<int32>((int16)p.steer / 22, -7, 7);
		updateRoadWeaponAct();
	}
	const bool attack = (buttons & 1) != 0, use = (buttons & 2) != 0;
	switch (scene) {
	case 1:
		if (attack && _exitAvailable && !_sceneSwitchQueued) {
			_fluSlot = _offeredBranch;
			switchFromStart(2, "mineexit.san");
		}
		if (use && _itemUseAvailable) {
			p.bodyAnim = 112;
			p.frameCount = 0;
			smlayer_setActorFacing(0, 2, 26, 180);
		}
		break;
	case 4:
	case 5:
	case 6: {
		const int exitScene = scene == 6 ? 7 : 8;
		const int32 code = scene == 6 ? (int32)_scriptParam323 : _scriptParam324;
		if (attack && _exitAvailable && !_sceneSwitchQueued) {
			_fluSlot = _offeredBranch;
			// Counts 0 to 2 choose the fishfear scene when array entry 4 is set; once the count
			// reaches 3, tomine is used.
			if (!readArray(4) || _fishFearCount > 2) {
				switchFromStart(exitScene, "tomine.san");
			} else {
				_fishFearCount++;
				switchFromStart(exitScene, "fishfear.san");
			}
		}
		if (attack) {
			if (_sideExitA) {
				// Both array entries are written before the video is told to finish.
				writeArray(1, _scriptParam322);
				writeArray(3, code);
				smush_setToFinish();
			} else if (_sideExitB) {
				writeArray(1, _scriptParam326);
				writeArray(3, code);
				smush_setToFinish();
			}
		}
		break;
	}
	case 17:
		if (attack) {
			if (_sceneExitAvailable) {
				writeArray(1, _scriptParam325);
				smush_setToFinish();
			} else if (_exitAvailable && !_sceneSwitchQueued) {
				_fluSlot = _offeredBranch;
				switchFromStart(2, "mineexit.san");
			}
		}
		if (use && !_sceneSwitchQueued)
			switchFromStart(19, "fishgog2.san");
		break;
	default:
		break;
	}
}

void Insane::updateRoadWeaponAct() {
	// Arm animation and state by the lean, from -7 to 7.
	static const byte kRoadArm[15][2] = {{13, 47}, {11, 44}, {10, 43}, {9, 42}, {8, 41},  {7, 40},  {6, 39}, {22, 1},
	                                     {14, 55}, {15, 56}, {16, 57}, {17, 58}, {18, 59}, {19, 60}, {21, 50}};
	InsaneActor &p = _actor[0];
	InsaneAct &act = p.acts[2];
	// Tilt -7 picks row 0, upright picks row 7 and 7 picks row 14.
	const byte *row = kRoadArm[CLIP<int32>(p.tilt, -7, 7) + 7];
	// The facing is set only when the state changes, but a shown arm is repositioned on each call.
	if (act.state != row[1]) {
		smlayer_setActorFacing(0, 2, row[0], 180);
		act.state = row[1];
	}
	if (act.shown)
		smlayer_putActor(0, 2, p.x + p.shakeX, p.y + p.shakeY, _actorRoomB);
}

} // End of namespace Klerm
