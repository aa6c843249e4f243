/*
 * Appends version 0 byte code to one vector; a forward jump leaves a two-byte hole that bind fills
 * once its target is reached.
 */
#include "test/engines/klerm/v0_assembler.h"

namespace KlermTest {

V0Assembler &V0Assembler::op(byte opcode, const std::vector<byte> &operands) {
	_code.push_back(opcode);
	_code.insert(_code.end(), operands.begin(), operands.end());
	return *this;
}

V0Assembler::Label V0Assembler::jumpUnless(byte opcode, const std::vector<byte> &operands) {
	op(opcode, operands);
	const Label label = _code.size();
	_code.push_back(0);
	_code.push_back(0);
	return label;
}

V0Assembler::Label V0Assembler::jump() {
	return jumpUnless(0x18, {});
}

void V0Assembler::bind(Label label) {
	// Counted from the byte after the hole: label 5 bound at size 12 stores 5, 0.
	const int offset = (int)_code.size() - (int)(label + 2);
	_code[label] = (byte)(offset & 0xFF);
	_code[label + 1] = (byte)((offset >> 8) & 0xFF);
}

V0Assembler &V0Assembler::jumpTo(size_t position) {
	// The jump's own 3 bytes are not appended yet: size 11 to position 10 gives -4, stored FC FF.
	const int offset = (int)position - (int)(_code.size() + 3);
	return op(0x18, {(byte)(offset & 0xFF), (byte)((offset >> 8) & 0xFF)});
}

V0Assembler &V0Assembler::text(const char *s) {
	for (; *s; s++)
		_code.push_back((byte)*s);
	_code.push_back(0);
	return *this;
}

} // End of namespace KlermTest
