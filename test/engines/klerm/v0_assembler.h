#ifndef TEST_ENGINES_KLERM_V0_ASSEMBLER_H
#define TEST_ENGINES_KLERM_V0_ASSEMBLER_H

// The byte code of version 0: operands are single bytes (a variable number
// where the opcode's operand bit asks for one), jump offsets 16-bit.
//
//   KlermTest::V0Assembler a;
//   a.op(0x1A, {100, 7});                 // move var 100 = 7
//   KlermTest::V0Assembler::Label l = a.jumpUnless(0x48, {100, 7});
//   a.op(0x1A, {101, 1});
//   a.bind(l);

#include "common/types.h"

#include <vector>

namespace KlermTest {

class V0Assembler {
public:
	typedef size_t Label;

	// An opcode and its operand bytes.
	V0Assembler &op(byte opcode, const std::vector<byte> &operands = std::vector<byte>());
	// A conditional opcode and its operands, then the offset bind fills in.
	Label jumpUnless(byte opcode, const std::vector<byte> &operands);
	// The unconditional jump.
	Label jump();
	void bind(Label label);
	// The unconditional jump back (or on) to a position of this code.
	V0Assembler &jumpTo(size_t position);
	// A text of the print opcodes: 7-bit characters, "/" a new line,
	// ended by 0.
	V0Assembler &text(const char *s);
	size_t here() const { return _code.size(); }

	const std::vector<byte> &code() const { return _code; }

private:
	std::vector<byte> _code;
};

} // End of namespace KlermTest

#endif
