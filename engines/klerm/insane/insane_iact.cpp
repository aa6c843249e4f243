// The action data of the sequences' movies: road edges, curves, exits,
// icons and palette flashes frame by frame, and the choice of the enemy the
// mine road brings next.

#include "engines/klerm/insane/insane.h"

#include "common/debug.h"
#include "engines/klerm/klerm.h"
#include "engines/klerm/smush/chunk.h"

namespace Klerm {

namespace {

const char *const kIactSource = "../../../engines/klerm/insane/insane_iact";

// The values behind the chunk's head: 16-bit, low byte first; a chunk
// shorter than its values reads zeros for the missing ones.
int16 readValue(Chunk &b) {
	if (b.eos())
		return 0;
	const byte lo = b.readByte();
	const byte hi = b.eos() ? 0 : b.readByte();
	return (int16)(lo | (hi << 8));
}

// The approach animations of the enemies who can still be met, and no
// enemy chosen yet (-1), compared as unsigned numbers.
bool itemsMayShow(int32 approachAnim) {
	return (uint32)approachAnim >= 5;
}

enum { kFluMinefite = 4 };

} // End of anonymous namespace

void Insane::handleActionData(byte *renderBitmap, int32, int32, int32, Chunk &b, int32, int32, int32 par1,
                              int32 par2, int32 par3, int32 par4) {
	if (_framesHeld)
		return;
	switch (_currSceneId) {
	case 1:
		actionDataScene1(renderBitmap, b, par1, par2, par3, par4);
		break;
	case 3:
	case 13:
		actionDataScene3(b, par1, par2);
		break;
	case 4:
	case 5:
		actionDataScene4(renderBitmap, b, par1, par2, par3, par4);
		break;
	case 6:
		actionDataScene6(renderBitmap, b, par1, par2, par3, par4);
		break;
	case 17:
		actionDataScene17(renderBitmap, b, par1, par2, par3, par4);
		break;
	default:
		break;
	}
}

void Insane::actionDataScene1(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4) {
	InsaneActor &p = _actor[0];
	if (par1 == 2 && par3 == 1) {
		const int n = readValue(b);
		if (p.bodyAnim != 112) {
			if (_approachAnim == -1) {
				pickEnemy();
				if (_currEnemy >= 0 && _currEnemy < kEnemies)
					_approachAnim = _enemies[_currEnemy].approachAnim;
			}
			// The enemy's own approach: its flag off, and nothing more of
			// this chunk (no item icon beside the approaching enemy).
			if (_approachAnim == par4) {
				clearBit(n);
				return;
			}
		}
		setBit(n);
	} else if (par1 == 3 && par3 == 1) {
		setBit(readValue(b));
		_approachAnim = -1;
	} else if (par1 == 4 && par3 == 1) {
		if (itemsMayShow(_approachAnim))
			setBit(readValue(b));
	} else if (par1 == 5 && par2 == 13) {
		int16 e[9];
		for (int16 &v : e)
			v = readValue(b);
		if (p.x < e[8] || p.x > e[6]) {
			p.shakeX = -p.shakeX;
			p.damage += 1;
			_bumped = 1;
		}
		if (p.x > e[4] || p.x < e[2]) {
			p.damage += 4;
			_bumped = 1;
		}
	} else if (par1 == 6) {
		switch (par2) {
		case 9: {
			const int16 a = readValue(b), c = readValue(b);
			installPalette(kRoadrsh3);
			if (a == c - 1)
				installPalette(kRoadrash);
			break;
		}
		case 11:
			if (_approachAnim >= 1 && _approachAnim <= 4 && !_sceneSwitchQueued)
				queueSceneSwitch(13, _fluData[kFluMinefite], "minefite.san", 64, 0, _roadResumeFrameB, 1300);
			break;
		case 25:
			p.shakeY = -p.shakeY;
			_jolted = 1;
			break;
		case 38:
			drawIcon(renderBitmap, 31, 7, _fonts[2], 7);
			_exitAvailable = 1;
			_offeredBranch = par4;
			break;
		default:
			break;
		}
	} else if (par1 == 7 && par4 == 1) {
		const int16 w = readValue(b);
		p.x -= (w - 160) / 10;
	} else if (par1 == 7 && par4 == 2) {
		const int16 w = readValue(b);
		if (p.x >= w - 8 && p.x <= w + 8)
			startIfStopped(86);
		else
			stopIfRunning(86);
	}
	if (itemsMayShow(_approachAnim) && readArray(8)) {
		drawIcon(renderBitmap, 251, 2, _fonts[2], 20);
		_itemUseAvailable = 1;
	}
}

void Insane::actionDataScene3(Chunk &b, int32 par1, int32 par2) {
	if (par1 != 6)
		return;
	if (par2 == 9) {
		const int16 a = readValue(b), c = readValue(b);
		if (a == 0)
			installPalette(kRoadrsh3);
		else if (a == c - 1)
			installPalette(kRoadrash);
	} else if (par2 == 25) {
		_actor[0].shakeY = -_actor[0].shakeY;
		_actor[1].shakeY = -_actor[1].shakeY;
		_jolted = 1;
	}
}

void Insane::actionDataScene4(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4) {
	actionDataRoadSigns(renderBitmap, b, par1, par2, par3, par4);
}

void Insane::actionDataScene6(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4) {
	actionDataRoadSigns(renderBitmap, b, par1, par2, par3, par4);
}

// The road signs of the vista and ranch roads (scenes 4, 5 and 6); only
// scene 6 has the sign that holds the bike back.
void Insane::actionDataRoadSigns(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4) {
	if (par1 == 2 || par1 == 4) {
		const int n = readValue(b);
		bool clear;
		if (par3 == 1 && par4 == 1)
			clear = readArray(6) == 0;
		else if (par3 == 1)
			clear = readArray(6) != 0;
		else if (par3 == 2)
			clear = readArray(5) != 0;
		else
			return;
		if (clear)
			clearBit(n);
		else
			setBit(n);
	} else if (par1 == 6) {
		switch (par2) {
		case 7:
			if (!readArray(4)) {
				drawIcon(renderBitmap, 147, 10, _fonts[3], 8);
				_sideExitA = 1;
			}
			break;
		case 8:
			if (readArray(4) && readArray(6)) {
				writeArray(1, _scriptParam322);
				writeArray(3, _currSceneId == 6 ? (int32)_scriptParam323 : _scriptParam324);
				smush_setToFinish();
			}
			break;
		case 11:
		case 38:
			drawIcon(renderBitmap, 251, 7, _fonts[3], 10);
			_offeredBranch = par4;
			_exitAvailable = 1;
			break;
		case 25:
			if (readArray(5)) {
				_sideExitB = 1;
				drawIcon(renderBitmap, 147, 10, _fonts[3], 8);
			}
			break;
		default:
			break;
		}
	} else if (par1 == 7 && _currSceneId == 6) {
		const int16 w = readValue(b);
		if (par4 == 3 && w < _actor[0].x)
			_actor[0].x = w;
	}
}

void Insane::actionDataScene17(byte *renderBitmap, Chunk &b, int32 par1, int32 par2, int32 par3, int32 par4) {
	if ((par1 == 2 || par1 == 3 || par1 == 4) && par3 == 1) {
		setBit(readValue(b));
		_approachAnim = -1;
	} else if (par1 == 6 && (par2 == 10 || par2 == 38)) {
		drawIcon(renderBitmap, 28, 48, _fonts[2], 6);
		if (par2 == 38) {
			_offeredBranch = par4;
			_exitAvailable = 1;
		}
		if (_noticeCounter < 5) {
			if (_noticeCounter == 4)
				startSound(94);
			showText(renderBitmap, par2 == 10 ? 5001 : 5000, 24, 167);
		}
		if (par2 == 10)
			_sceneExitAvailable = 1;
		_hudTextSuppress = 1;
	}
}

void Insane::pickEnemy() {
	if (isPcDemo()) {
		_currEnemy = 0;
		return;
	}
	if (readArray(58))
		_enemies[8].isEmpty = 1;
	auto listed = [this](int n) {
		for (int i = 1; i <= _metEnemiesListTail; i++)
			if (_metEnemiesList[i] == n)
				return true;
		return false;
	};
	// Enemy 8 comes first, unless the game has done away with it. Chosen
	// again before it was fought (the road left before its fight), it is
	// listed once: the list would otherwise fill up with it.
	if (_enemies[8].timesMet == 0 && !_enemies[8].isEmpty) {
		if (!listed(8)) {
			if (_metEnemiesListTail + 1 >= kMetEnemies)
				error("Assertion failed _metEnemiesListTail < ARRAYSIZE(_metEnemiesList) (%s, %d)", kIactSource, 259);
			_metEnemiesList[++_metEnemiesListTail] = 8;
		}
		_currEnemy = 8;
		return;
	}
	dropEmptyMetEnemies();
	int available = 0;
	for (int i = 0; i < kEnemies; i++)
		if (!_enemies[i].isEmpty)
			available++;
	const int memory = available - 4;
	if (memory < 0)
		error("Assertion failed en >= 0 (%s, %d)", kIactSource, 208);

	int chosen = -1;
	while (chosen < 0) {
		for (int tries = 0; tries < 13 && chosen < 0; tries++) {
			int r = _vm->_randomSource.getRandomNumber(10);
			if (r == 9)
				r = 6;
			else if (r == 10)
				r = 7;
			if (!_enemies[r].isEmpty && !listed(r))
				chosen = r;
		}
		if (chosen >= 0)
			break;
		for (int i = 0; i < kEnemies && chosen < 0; i++)
			if (!listed(i))
				chosen = i;
		if (chosen < 0)
			_metEnemiesListTail = 0;
	}
	_metEnemiesListTail++;
	if (_metEnemiesListTail >= kMetEnemies)
		error("Assertion failed _metEnemiesListTail < ARRAYSIZE(_metEnemiesList) (%s, %d)", kIactSource, 259);
	_metEnemiesList[_metEnemiesListTail] = chosen;
	if (_metEnemiesListTail >= memory)
		dropMetEnemy(0);
	_currEnemy = chosen;
}

void Insane::dropEmptyMetEnemies() {
	// The position stands for the enemy here, as the game's logic has it.
	for (int i = 0; i < _metEnemiesListTail; i++) {
		if (i < kEnemies && _enemies[i].isEmpty == 1)
			dropMetEnemy(i);
	}
}

void Insane::dropMetEnemy(int i) {
	if (i < 0 || i >= _metEnemiesListTail)
		return;
	for (int k = i; k < _metEnemiesListTail; k++) {
		if (k + 1 >= kMetEnemies)
			error("Assertion failed en + 1 < ARRAYSIZE(_metEnemiesList) (%s, %d)", kIactSource, 288);
		_metEnemiesList[k] = _metEnemiesList[k + 1];
	}
	_metEnemiesListTail--;
}

} // End of namespace Klerm
