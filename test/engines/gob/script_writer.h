#ifndef TEST_ENGINES_GOB_SCRIPT_WRITER_H
#define TEST_ENGINES_GOB_SCRIPT_WRITER_H

// Version-1 script byte code: expressions, commands, function blocks and
// collision blocks, for the script of a TotFile (tot_writer.h):
//
//   using namespace GobFixture;
//   tot.script = block({
//       cmd(3, 3, { w16(101), val(10), val(10), val(20), val(5), val(4) }),  // o1_fillRect
//       cmd(0, 9, { var(20), expr({ imm(7) }) }),                               // var 20 = 7
//   });
//
// Offsets a script names (o1_callSub, handler blocks) count from the TOT's
// start: the script itself starts at totScriptOffset().

#include "test/engines/gob/stk_writer.h"

#include <initializer_list>
#include <string>
#include <vector>

namespace GobFixture {

Bytes join(std::initializer_list<Bytes> parts);
Bytes join(const std::vector<Bytes> &parts);

// Expression tokens.
Bytes imm(int16 v);
Bytes imm32(int32 v);
Bytes str(const char *s);
Bytes var(uint16 n);     // 32-bit variable n (byte offset 4n)
Bytes strVar(uint16 n);  // the string at variable n
Bytes op(byte token);
// Tokens ended by the end token 99.
Bytes expr(std::initializer_list<Bytes> tokens);
Bytes val(int16 v);

// Plain argument bytes.
Bytes w16(int16 v);
Bytes u8(byte v);

// The opcode byte of func opcode i.j and a whole command.
byte funcOpcode(int i, int j);
Bytes cmd(int i, int j, std::initializer_list<Bytes> args = {});
// Draw opcode op with its arguments, as the command o1_drawOperations
// (1.14) runs.
Bytes drawOp(byte op, std::initializer_list<Bytes> args = {});
// A function block: type 1, the command count, the size word, commands.
Bytes block(const std::vector<Bytes> &commands);
// A goblin call (o1_goblinFunc, o2_goblinFunc): its number, the count of
// its parameters, the parameters.
Bytes goblinCall(int16 number, const std::vector<int16> &params);

// One declaration of a collision block. Kind 0 (hover) and 1 use both
// blocks, 2 and 20 the second only, 21, 11 and 12 the first only. Kinds 3 to 10 are
// text fields (width in characters): their text variable, font and
// colours, answers for 5 to 8, and the second block for the even kinds.
struct AreaDecl {
	byte kind = 2;
	int16 left = 0, top = 0, width = 0, height = 0;
	int16 key = 0;
	int16 value = 0;
	int16 buttons = 0;   // 0 left, 1 right, 2 any
	Bytes first, second;  // function blocks
	uint16 fieldVar = 0;
	int16 font = 0;
	byte bgColor = 0, textColor = 15;
	std::vector<std::string> answers;
	// When given: left, top, width and height as four expressions (each
	// ended by the end token) in place of the numbers.
	std::vector<Bytes> rectExprs;
};

struct CollisionBlock {
	byte mouseMode = 1;
	byte timeLimit = 0;
	byte pickWhenIdle = 0, pickWithHandler = 0, pickAtTimeOut = 0;
	std::vector<AreaDecl> areas;
	// The later versions' answer lists count their length without its
	// own two bytes.
	bool laterVersion = false;
};

Bytes collisionBlock(const CollisionBlock &b);

// Version-2 byte code.
// 16-bit variable n (byte offset 2n) and the byte at offset.
Bytes var16(uint16 n);
Bytes var8(uint16 offset);
// An assignment repeated over count consecutive variables, one expression
// each (o2_evaluateStore).
Bytes storeRepeated(const Bytes &dest, const std::vector<Bytes> &exprs);
// Runs TOT name (".TOT" appended) as a subroutine (o2_totSub).
Bytes totSub(const char *name, byte flags);

} // End of namespace GobFixture

#endif
