#ifndef QUEEN_ACTIONSCENE_H
#define QUEEN_ACTIONSCENE_H

#include "common/types.h"

namespace Queen {

struct Bob;
class QueenEngine;

// Where one of the scene's bobs stands in one step and which frame it shows.
struct ActionBobStep {
	int16 x, y;
	int16 frame;
};

// One step of a scene: actor 1, actor 2 and the effect, then what else
// happens in that step.
struct ActionStep {
	ActionBobStep bob[3];
	int16 code;
};

// The car chase (room 74) and the fight (room 69) are played from built-in
// step tables, one row per frame, rather than from the game's data.
class ActionScene {
public:
	enum {
		FLAG_STOPPED = 0,
		FLAG_PLAYING = 1,
		FLAG_STOP_REQUESTED = 2
	};

	enum {
		CODE_NONE = 0,
		CODE_SHAKE = 1,
		CODE_SFX = 2,
		CODE_SFX_SHAKE = 3,
		CODE_LAST_STEP = 99
	};

	enum {
		CAR_STEP_COUNT = 75,
		PC_FIGHT_TABLE_COUNT = 3,
		AMIGA_FIGHT_STEP_COUNT = 49,
		// A scene sound plays at most once in this many steps.
		SFX_STEP_GAP = 8
	};

	explicit ActionScene(QueenEngine *vm);

	// Bobs 5, 6 and 7 become the actors and the effect, cleared and active.
	void prepare();
	void updateCar();
	void updateFight();
	void playSceneSfx();

	// The flag as a big-endian u16 at the cursor; the cursor moves on 2.
	void saveState(byte *&ptr);
	void loadState(uint32 ver, byte *&ptr);

	uint16 flag() const { return _flag; }
	void flag(uint16 value) { _flag = value; }
	uint16 stepIndex() const { return _stepIndex; }

	// The built-in tables; each ends with a CODE_LAST_STEP row.
	static const ActionStep *carTable();
	static const ActionStep *pcFightTable(int n);
	static const ActionStep *amigaFightTable();
	static uint16 tableLength(const ActionStep *table);

protected:
	// Binds bobs 5 to 7 when no prepare did (a game loaded while a scene
	// played).
	void bindBobs();
	static void placeBob(Bob *bob, const ActionBobStep &step, uint16 frameBase, bool mirrorNegative);
	void startSongForCode(int16 code);

	uint16 _flag;
	uint16 _stepIndex;
	Bob *_actor1;
	Bob *_actor2;
	Bob *_effect;
	bool _screenShaken;
	const ActionStep *_fightTable;
	uint16 _lastSoundIndex;
	QueenEngine *_vm;
};

} // End of namespace Queen

#endif
