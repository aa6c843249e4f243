/*
 * Declares a flat set of free functions in namespace Agi that share one shape: each takes the
 * engine and a pointer to constant bytes, and returns nothing. Because the shape is the same, the
 * address of any of them fits one function pointer type, so a table can hold them side by side and
 * call an entry without knowing which one it has. Whatever a handler works on has to be reached
 * through those two pointers or through state outside the call. The header holds no data and sets
 * no order of calls.
 */
#ifndef AGI_OPCODES_H
#define AGI_OPCODES_H

// The handlers of the logic commands that the command table names.

#include "common/types.h"

namespace Agi {

// A forward declaration is enough here, since the parameters are only pointers to the class. A
// source file that reaches into the engine still needs the full definition, while one that just
// takes the address of a handler does not.
class AgiEngine;

// The void result leaves a handler no return value with which to report a failure, so any outcome
// has to be left where the caller can find it, such as in the engine.
void cmd_acceptInput(AgiEngine *vm, const uint8 *p);
// The pointer p comes without a length, so the parameters do not tell a handler how many bytes it
// may read. The caller must supply at least as many as that handler uses.
void cmd_addToPic(AgiEngine *vm, const uint8 *p);
// This has the same parameters as cmd_addToPic, so swapping the two in a table still compiles. The
// same holds for the other pairs that differ only by a final V: check the spelling, as the
// compiler cannot help.
void cmd_addToPicV(AgiEngine *vm, const uint8 *p);
// The list is sorted by name with capitals before small letters, which is why cmd_addToPic stands
// before cmd_addn. The order means nothing to the compiler.
void cmd_addn(AgiEngine *vm, const uint8 *p);
void cmd_addv(AgiEngine *vm, const uint8 *p);
void cmd_adjEgoMoveToXy(AgiEngine *vm, const uint8 *p);
void cmd_animateObj(AgiEngine *vm, const uint8 *p);
void cmd_assignn(AgiEngine *vm, const uint8 *p);
void cmd_assignv(AgiEngine *vm, const uint8 *p);
void cmd_block(AgiEngine *vm, const uint8 *p);
void cmd_call(AgiEngine *vm, const uint8 *p);
void cmd_callV(AgiEngine *vm, const uint8 *p);
void cmd_configureScreen(AgiEngine *vm, const uint8 *p);
void cmd_currentCel(AgiEngine *vm, const uint8 *p);
void cmd_currentLoop(AgiEngine *vm, const uint8 *p);
void cmd_currentView(AgiEngine *vm, const uint8 *p);
void cmd_cycleTime(AgiEngine *vm, const uint8 *p);
void cmd_decrement(AgiEngine *vm, const uint8 *p);
void cmd_discardPic(AgiEngine *vm, const uint8 *p);
void cmd_discardView(AgiEngine *vm, const uint8 *p);
void cmd_discardViewV(AgiEngine *vm, const uint8 *p);
void cmd_distance(AgiEngine *vm, const uint8 *p);
void cmd_divN(AgiEngine *vm, const uint8 *p);
void cmd_divV(AgiEngine *vm, const uint8 *p);
void cmd_draw(AgiEngine *vm, const uint8 *p);
void cmd_drawPic(AgiEngine *vm, const uint8 *p);
void cmd_drop(AgiEngine *vm, const uint8 *p);
void cmd_endOfLoop(AgiEngine *vm, const uint8 *p);
void cmd_erase(AgiEngine *vm, const uint8 *p);
void cmd_fixLoop(AgiEngine *vm, const uint8 *p);
void cmd_followEgo(AgiEngine *vm, const uint8 *p);
void cmd_forceUpdate(AgiEngine *vm, const uint8 *p);
void cmd_get(AgiEngine *vm, const uint8 *p);
void cmd_getDir(AgiEngine *vm, const uint8 *p);
void cmd_getPosn(AgiEngine *vm, const uint8 *p);
void cmd_getPriority(AgiEngine *vm, const uint8 *p);
void cmd_getRoomV(AgiEngine *vm, const uint8 *p);
void cmd_getV(AgiEngine *vm, const uint8 *p);
void cmd_ignoreBlocks(AgiEngine *vm, const uint8 *p);
void cmd_ignoreHorizon(AgiEngine *vm, const uint8 *p);
void cmd_ignoreObjs(AgiEngine *vm, const uint8 *p);
void cmd_increment(AgiEngine *vm, const uint8 *p);
void cmd_lastCel(AgiEngine *vm, const uint8 *p);
void cmd_lindirectn(AgiEngine *vm, const uint8 *p);
void cmd_lindirectv(AgiEngine *vm, const uint8 *p);
void cmd_loadLogics(AgiEngine *vm, const uint8 *p);
void cmd_loadLogicsV(AgiEngine *vm, const uint8 *p);
void cmd_loadPic(AgiEngine *vm, const uint8 *p);
void cmd_loadSound(AgiEngine *vm, const uint8 *p);
void cmd_loadView(AgiEngine *vm, const uint8 *p);
void cmd_loadViewV(AgiEngine *vm, const uint8 *p);
void cmd_moveObj(AgiEngine *vm, const uint8 *p);
void cmd_moveObjV(AgiEngine *vm, const uint8 *p);
// The suffix is a capital here and in cmd_divN but a small letter in cmd_addn and cmd_subn. Names
// are case-sensitive, so cmd_muln would be an undeclared function.
void cmd_mulN(AgiEngine *vm, const uint8 *p);
void cmd_mulV(AgiEngine *vm, const uint8 *p);
void cmd_newRoom(AgiEngine *vm, const uint8 *p);
void cmd_newRoomV(AgiEngine *vm, const uint8 *p);
void cmd_normalCycle(AgiEngine *vm, const uint8 *p);
void cmd_normalMotion(AgiEngine *vm, const uint8 *p);
void cmd_numberOfLoops(AgiEngine *vm, const uint8 *p);
void cmd_objectOnAnything(AgiEngine *vm, const uint8 *p);
void cmd_objectOnLand(AgiEngine *vm, const uint8 *p);
void cmd_objectOnWater(AgiEngine *vm, const uint8 *p);
void cmd_observeBlocks(AgiEngine *vm, const uint8 *p);
void cmd_observeHorizon(AgiEngine *vm, const uint8 *p);
void cmd_observeObjs(AgiEngine *vm, const uint8 *p);
void cmd_overlayPic(AgiEngine *vm, const uint8 *p);
void cmd_playerControl(AgiEngine *vm, const uint8 *p);
void cmd_position(AgiEngine *vm, const uint8 *p);
void cmd_positionV(AgiEngine *vm, const uint8 *p);
void cmd_preventInput(AgiEngine *vm, const uint8 *p);
void cmd_programControl(AgiEngine *vm, const uint8 *p);
void cmd_put(AgiEngine *vm, const uint8 *p);
void cmd_putV(AgiEngine *vm, const uint8 *p);
void cmd_quit(AgiEngine *vm, const uint8 *p);
void cmd_random(AgiEngine *vm, const uint8 *p);
void cmd_releaseLoop(AgiEngine *vm, const uint8 *p);
void cmd_releasePriority(AgiEngine *vm, const uint8 *p);
void cmd_reposition(AgiEngine *vm, const uint8 *p);
void cmd_repositionTo(AgiEngine *vm, const uint8 *p);
void cmd_repositionToV(AgiEngine *vm, const uint8 *p);
void cmd_reset(AgiEngine *vm, const uint8 *p);
void cmd_resetScanStart(AgiEngine *vm, const uint8 *p);
void cmd_resetV(AgiEngine *vm, const uint8 *p);
void cmd_reverseCycle(AgiEngine *vm, const uint8 *p);
void cmd_reverseLoop(AgiEngine *vm, const uint8 *p);
void cmd_rindirect(AgiEngine *vm, const uint8 *p);
void cmd_set(AgiEngine *vm, const uint8 *p);
void cmd_setCel(AgiEngine *vm, const uint8 *p);
void cmd_setCelV(AgiEngine *vm, const uint8 *p);
void cmd_setDir(AgiEngine *vm, const uint8 *p);
void cmd_setGameId(AgiEngine *vm, const uint8 *p);
void cmd_setHorizon(AgiEngine *vm, const uint8 *p);
void cmd_setLoop(AgiEngine *vm, const uint8 *p);
void cmd_setLoopV(AgiEngine *vm, const uint8 *p);
void cmd_setPriBase(AgiEngine *vm, const uint8 *p);
void cmd_setPriority(AgiEngine *vm, const uint8 *p);
void cmd_setPriorityV(AgiEngine *vm, const uint8 *p);
void cmd_setScanStart(AgiEngine *vm, const uint8 *p);
void cmd_setV(AgiEngine *vm, const uint8 *p);
void cmd_setView(AgiEngine *vm, const uint8 *p);
void cmd_setViewV(AgiEngine *vm, const uint8 *p);
void cmd_showPic(AgiEngine *vm, const uint8 *p);
void cmd_startCycling(AgiEngine *vm, const uint8 *p);
void cmd_startMotion(AgiEngine *vm, const uint8 *p);
void cmd_startUpdate(AgiEngine *vm, const uint8 *p);
void cmd_stepSize(AgiEngine *vm, const uint8 *p);
void cmd_stepTime(AgiEngine *vm, const uint8 *p);
void cmd_stopCycling(AgiEngine *vm, const uint8 *p);
void cmd_stopMotion(AgiEngine *vm, const uint8 *p);
void cmd_stopUpdate(AgiEngine *vm, const uint8 *p);
void cmd_subn(AgiEngine *vm, const uint8 *p);
void cmd_subv(AgiEngine *vm, const uint8 *p);
void cmd_toggle(AgiEngine *vm, const uint8 *p);
void cmd_toggleV(AgiEngine *vm, const uint8 *p);
void cmd_unanimateAll(AgiEngine *vm, const uint8 *p);
void cmd_unblock(AgiEngine *vm, const uint8 *p);
// It has the common signature too, so its address can stand in any table slot that takes a
// handler.
void cmd_unsupported(AgiEngine *vm, const uint8 *p);
// A new handler needs exactly these parameter types and this result. With another signature its
// address would not convert to the shared pointer type without a cast.
void cmd_wander(AgiEngine *vm, const uint8 *p);

} // End of namespace Agi

#endif
