// Engine-variable numbering and start values.

#include "common/codes.h"
#include "engines/klerm/klerm.h"

namespace Klerm {

namespace {

// One row of a numbering table. The pointer to member names the engine field that receives the
// number, so one loop can fill any set of fields.
struct VariableNumber {
	byte KlermEngine::*variable;
	byte number;
	// The first version that has the variable at this number.
	byte fromVersion;
};

#define KLERM_VARIABLE(name, number, version) { &KlermEngine::name, number, version }

// The numbering of versions 3 to 6 and the early HE games.
const VariableNumber kCommonVariableNumbers[] = {
	KLERM_VARIABLE(VAR_KEYPRESS, 0, 3), KLERM_VARIABLE(VAR_EGO, 1, 3), KLERM_VARIABLE(VAR_CAMERA_POS_X, 2, 3),
	KLERM_VARIABLE(VAR_HAVE_MSG, 3, 3), KLERM_VARIABLE(VAR_ROOM, 4, 3), KLERM_VARIABLE(VAR_OVERRIDE, 5, 3),
	KLERM_VARIABLE(VAR_MACHINE_SPEED, 6, 3), KLERM_VARIABLE(VAR_TMR_1, 11, 3), KLERM_VARIABLE(VAR_TMR_2, 12, 3),
	KLERM_VARIABLE(VAR_TMR_3, 13, 3), KLERM_VARIABLE(VAR_MUSIC_TIMER, 14, 3),
	KLERM_VARIABLE(VAR_ACTOR_RANGE_MIN, 15, 3), KLERM_VARIABLE(VAR_ACTOR_RANGE_MAX, 16, 3),
	KLERM_VARIABLE(VAR_CAMERA_MIN_X, 17, 3), KLERM_VARIABLE(VAR_CAMERA_MAX_X, 18, 3),
	KLERM_VARIABLE(VAR_TIMER_NEXT, 19, 3), KLERM_VARIABLE(VAR_VIRT_MOUSE_X, 20, 3),
	KLERM_VARIABLE(VAR_VIRT_MOUSE_Y, 21, 3), KLERM_VARIABLE(VAR_ROOM_RESOURCE, 22, 3),
	KLERM_VARIABLE(VAR_LAST_SOUND, 23, 3), KLERM_VARIABLE(VAR_CUTSCENEEXIT_KEY, 24, 3),
	KLERM_VARIABLE(VAR_TALK_ACTOR, 25, 3), KLERM_VARIABLE(VAR_CAMERA_FAST_X, 26, 3),
	KLERM_VARIABLE(VAR_ENTRY_SCRIPT, 28, 3), KLERM_VARIABLE(VAR_ENTRY_SCRIPT2, 29, 3),
	KLERM_VARIABLE(VAR_EXIT_SCRIPT, 30, 3), KLERM_VARIABLE(VAR_EXIT_SCRIPT2, 31, 3),
	KLERM_VARIABLE(VAR_VERB_SCRIPT, 32, 3), KLERM_VARIABLE(VAR_SENTENCE_SCRIPT, 33, 3),
	KLERM_VARIABLE(VAR_INVENTORY_SCRIPT, 34, 3), KLERM_VARIABLE(VAR_CUTSCENE_START_SCRIPT, 35, 3),
	KLERM_VARIABLE(VAR_CUTSCENE_END_SCRIPT, 36, 3), KLERM_VARIABLE(VAR_CHARINC, 37, 3),
	KLERM_VARIABLE(VAR_WALKTO_OBJ, 38, 3), KLERM_VARIABLE(VAR_HEAPSPACE, 40, 3),
	KLERM_VARIABLE(VAR_RESTART_KEY, 42, 3), KLERM_VARIABLE(VAR_PAUSE_KEY, 43, 3),
	KLERM_VARIABLE(VAR_MOUSE_X, 44, 3), KLERM_VARIABLE(VAR_MOUSE_Y, 45, 3), KLERM_VARIABLE(VAR_TIMER, 46, 3),
	KLERM_VARIABLE(VAR_TMR_4, 47, 3), KLERM_VARIABLE(VAR_SOUNDCARD, 48, 3), KLERM_VARIABLE(VAR_VIDEOMODE, 49, 3),
	KLERM_VARIABLE(VAR_SCROLL_SCRIPT, 27, 4), KLERM_VARIABLE(VAR_DEBUGMODE, 39, 4),
	KLERM_VARIABLE(VAR_MAINMENU_KEY, 50, 4), KLERM_VARIABLE(VAR_FIXEDDISK, 51, 4),
	KLERM_VARIABLE(VAR_CURSORSTATE, 52, 4), KLERM_VARIABLE(VAR_USERPUT, 53, 4),
	KLERM_VARIABLE(VAR_SOUNDRESULT, 56, 5), KLERM_VARIABLE(VAR_TALKSTOP_KEY, 57, 5),
	KLERM_VARIABLE(VAR_FADE_DELAY, 59, 5), KLERM_VARIABLE(VAR_SOUNDPARAM, 64, 5),
	KLERM_VARIABLE(VAR_SOUNDPARAM2, 65, 5), KLERM_VARIABLE(VAR_INPUTMODE, 67, 5),
	KLERM_VARIABLE(VAR_VIDEO_PERFORMANCE, 69, 5), KLERM_VARIABLE(VAR_ROOM_FLAG, 70, 5),
	KLERM_VARIABLE(VAR_GAME_LOADED, 71, 5), KLERM_VARIABLE(VAR_NEW_ROOM, 72, 5)
};

// Versions 3 to 5 on top of the common numbering.
const VariableNumber kClassicVariableNumbers[] = {
	KLERM_VARIABLE(VAR_CURRENT_LIGHTS, 9, 3), KLERM_VARIABLE(VAR_V5_TALK_STRING_Y, 54, 4),
	KLERM_VARIABLE(VAR_SUBTITLES_OFF, 60, 5)
};

#undef KLERM_VARIABLE

// Rows newer than the given version are skipped and their fields keep the value they had. For
// version 4, VAR_SCROLL_SCRIPT becomes 27, while VAR_SOUNDRESULT, which starts at version 5, is
// left alone.
void assignNumbers(KlermEngine *engine, const VariableNumber *table, int count, int version) {
	for (int i = 0; i < count; i++) {
		if (version >= table[i].fromVersion)
			engine->*(table[i].variable) = table[i].number;
	}
}

} // End of anonymous namespace

// The base class has no numbering of its own; an engine class supplies one by defining this and
// resetVariables(), as KlermEngine_v5 does below.
void KlermEngine::setupVariableNumbers() {
	unsupportedVersion();
}

void KlermEngine::resetVariables() {
	unsupportedVersion();
}

void KlermEngine::setupCommonVariableNumbers() {
	assignNumbers(this, kCommonVariableNumbers, ARRAYSIZE(kCommonVariableNumbers), _game.version);
}

// Writes start values through the numbers, so the numbering must be set up before this runs. A
// variable that not every version has is written behind a version test or VAR_EXISTS.
void KlermEngine::resetCommonVariables() {
	if (_game.version <= 6 && _game.heversion < 70) {
		VAR(VAR_SOUNDCARD) = soundCardValue();
		// The platform is tested before the render mode, so an FM-TOWNS game gets 42 whatever mode
		// is chosen. Only the other platforms reach the render mode tests, with 19 when none of
		// them matches.
		if (_game.platform == Common::kPlatformFMTowns)
			VAR(VAR_VIDEOMODE) = 42;
		else if (_game.platform == Common::kPlatformMacintosh)
			VAR(VAR_VIDEOMODE) = 50;
		else if (_game.platform == Common::kPlatformAmiga)
			VAR(VAR_VIDEOMODE) = 82;
		else if (_renderMode == Common::kRenderCGA)
			VAR(VAR_VIDEOMODE) = 4;
		else if (_renderMode == Common::kRenderHercG || _renderMode == Common::kRenderHercA)
			VAR(VAR_VIDEOMODE) = 30;
		else if (_renderMode == Common::kRenderEGA)
			VAR(VAR_VIDEOMODE) = 13;
		else
			VAR(VAR_VIDEOMODE) = 19;
		// Loom is named because it gets the value below version 4 too.
		if (_game.id == GID_LOOM || _game.version >= 4)
			VAR(VAR_HEAPSPACE) = 1400;
		// This test and the next match the first versions in the common table: VAR_FIXEDDISK is
		// numbered from 4, VAR_INPUTMODE from 5. Lowering either test would write through a number
		// that was not assigned.
		if (_game.version >= 4)
			VAR(VAR_FIXEDDISK) = 1;
		if (_game.version >= 5)
			VAR(VAR_INPUTMODE) = 3;
	}
	// These two are not in the tables of this file, so they are written only where some other
	// numbering has provided both.
	if (VAR_EXISTS(VAR_ROOM_WIDTH) && VAR_EXISTS(VAR_ROOM_HEIGHT)) {
		VAR(VAR_ROOM_WIDTH) = _screenWidth;
		VAR(VAR_ROOM_HEIGHT) = _screenHeight;
	}
	if (VAR_EXISTS(VAR_DEBUGMODE))
		VAR(VAR_DEBUGMODE) = _debugMode;
	if (VAR_EXISTS(VAR_FADE_DELAY))
		VAR(VAR_FADE_DELAY) = 3;
	// Written without a test: the common table numbers it from version 3 on, and any other
	// numbering used with this method must provide it as well.
	VAR(VAR_CHARINC) = 4;
}

// The common numbers go in first and the classic ones are added to them, for versions 3 to 5
// alike; the rows' own versions sort out the differences.
void KlermEngine_v5::setupVariableNumbers() {
	setupCommonVariableNumbers();
	assignNumbers(this, kClassicVariableNumbers, ARRAYSIZE(kClassicVariableNumbers), _game.version);
	// The table gives this number only from version 5, so Loom of version 4 is added by hand.
	if (_game.version == 4 && _game.id == GID_LOOM)
		VAR_SUBTITLES_OFF = 60;
}

void KlermEngine_v5::resetVariables() {
	resetCommonVariables();
	// The talk line's variable has no number in version 3. The start value is -80 in decimal.
	if (_game.version >= 4)
		VAR(VAR_V5_TALK_STRING_Y) = -0x50;
	VAR(VAR_CURRENT_LIGHTS) = 11;
	// Slot 74 is addressed directly, as no named variable in the tables here has that number.
	if (_game.id == GID_MONKEY_CD)
		_klermVars[74] = 1225;
}

} // End of namespace Klerm
