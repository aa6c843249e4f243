/*
 * Assembles stack byte code for several engine versions from one set of calls. Callers use version
 * 6 opcode numbers, and opcodeOf swaps them for those of the chosen version as they are written.
 * Most methods push their operands first, then append the opcode and its inline operands to the
 * shared code buffer. Forward jumps reserve an operand and return a label that bind fills in
 * later, while jumpTo takes a position that is already known.
 */
#include "test/engines/klerm/stack_assembler.h"

namespace KlermTest {

namespace {

enum : byte {
	kOpPushByte = 0x00,
	kOpPushWord = 0x01,
	kOpPushWordVar = 0x03,
	kOpWordArrayRead = 0x07,
	kOpWordArrayIndexedRead = 0x0B,
	kOpWriteWordVar = 0x43,
	kOpWordArrayWrite = 0x47,
	kOpWordArrayIndexedWrite = 0x4B,
	kOpWordVarInc = 0x4F,
	kOpWordVarDec = 0x57,
	kOpIf = 0x5C,
	kOpIfNot = 0x5D,
	kOpJump = 0x73,
	kOpArrayOps = 0xA4,
	kOpDimArray = 0xBC,
	kOpDim2dimArray = 0xC0
};

// Indexed by StackOp, so both lists must keep the same order: kMul is number 9 and finds 0x16.
const byte kStackOps[] = {0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0xD6, 0xD7, 0xC4, 0x0C, 0x1A};

enum : byte {
	kArrayAssignString = 205,
	kArrayAssignIntList = 208,
	kArrayAssignRow = 212
};

// Version 8's numbers of the instructions the assembler writes.
const struct V8Opcode {
	byte v6, v8;
} kV8Opcodes[] = {
	{kOpPushWord, 0x01}, {kOpPushWordVar, 0x02}, {kOpWordArrayRead, 0x03}, {kOpWordArrayIndexedRead, 0x04},
	{0x0C, 0x05}, {0x1A, 0x06}, {0x0D, 0x07}, {0x0E, 0x08}, {0x0F, 0x09}, {0x10, 0x0A}, {0x11, 0x0B},
	{0x12, 0x0C}, {0x13, 0x0D}, {0x14, 0x0E}, {0x15, 0x0F}, {0x16, 0x10}, {0x17, 0x11}, {0x18, 0x12},
	{0x19, 0x13}, {0xD6, 0x14}, {0xD7, 0x15}, {kOpIf, 0x64}, {kOpIfNot, 0x65}, {kOpJump, 0x66},
	{kOpBreakHere, 0x67}, {kOpDelayFrames, 0x68}, {kOpWriteWordVar, 0x6D}, {kOpWordVarInc, 0x6E},
	{kOpWordVarDec, 0x6F}, {kOpDimArray, 0x70}, {kOpWordArrayWrite, 0x71}, {kOpDim2dimArray, 0x74},
	{kOpWordArrayIndexedWrite, 0x75}, {kOpArrayOps, 0x76}, {kOpStartScript, 0x79}, {kOpStopObjectCode, 0x7B},
	{kOpSetState, 0x8A}, {kOpLoadRoom, 0x9D},
};

// The HE 100 games' numbers of the instructions the assembler writes.
const struct HE100Opcode {
	byte v6, he100;
} kHE100Opcodes[] = {
	{kOpPushByte, 0x5C}, {kOpPushWord, 0x5F}, {0x02, 0x5D}, {kOpPushWordVar, 0x60}, {0x04, 0x5E},
	{kOpWordArrayRead, 0x40}, {kOpWordArrayIndexedRead, 0x41}, {kOpWriteWordVar, 0x84},
	{kOpWordArrayWrite, 0x85}, {kOpWordArrayIndexedWrite, 0x86}, {kOpWordVarInc, 0x39}, {kOpWordVarDec, 0x1B},
	{kOpIf, 0x35}, {kOpIfNot, 0x36}, {kOpJump, 0x3B}, {kOpBreakHere, 0x07}, {kOpStopObjectCode, 0x2B},
	{kOpLoadRoom, 0x0E}, {kOpStartScript, 0x7C}, {0x0D, 0x4A}, {0x0E, 0x2D}, {0x0F, 0x46}, {0x10, 0x33},
	{0x11, 0x43}, {0x12, 0x3E}, {0x13, 0x30}, {0x14, 0x01}, {0x15, 0x87}, {0x16, 0x45}, {0x17, 0x20},
	{0x18, 0x3D}, {0x19, 0x42}, {0xD6, 0x05}, {0xD7, 0x06}, {0xC4, 0x93}, {0x0C, 0x28}, {0x1A, 0x19},
	{kOpDelayFrames, 0x08},
};

// Version 8's type codes of the dimension opcodes and its array operations.
byte v8Code(byte v6) {
	switch (v6) {
	case kDimInt:
		return 10;
	case kDimString:
		return 11;
	case kDimFree:
		return 12;
	case kArrayAssignString:
		return 20;
	case kArrayAssignIntList:
		return 21;
	case kArrayAssignRow:
		return 22;
	default:
		return v6;
	}
}

} // End of anonymous namespace

byte StackAssembler::v8Or(byte v6) const {
	return _version == 8 ? v8Code(v6) : v6;
}

// Translates through the table of the chosen version, so loadRoom's 0x7B becomes 0x9D in version 8
// and 0x0E in HE 100. A number without a row is written as it stands, so a newly used instruction
// needs a row wherever its number differs.
byte StackAssembler::opcodeOf(byte v6) const {
	if (_version == kHE100) {
		for (const HE100Opcode &o : kHE100Opcodes) {
			if (o.v6 == v6)
				return o.he100;
		}
		return v6;
	}
	if (_version != 8)
		return v6;
	for (const V8Opcode &o : kV8Opcodes) {
		if (o.v6 == v6)
			return o.v8;
	}
	return v6;
}

StackAssembler &StackAssembler::byte_(int b) {
	_code.push_back((byte)b);
	return *this;
}

StackAssembler &StackAssembler::word(int w) {
	// Low byte first, in two's complement: -1 is FF FF, or four FF bytes in version 8. Variable
	// numbers and jump offsets go through here as well and widen with it.
	byte_(w & 0xFF).byte_((w >> 8) & 0xFF);
	if (_version == 8)
		byte_((w >> 16) & 0xFF).byte_((w >> 24) & 0xFF);
	return *this;
}

StackAssembler &StackAssembler::raw(const std::vector<byte> &bytes) {
	_code.insert(_code.end(), bytes.begin(), bytes.end());
	return *this;
}

// push(7) gives 00 07 in version 6, 5C 07 in HE 100 and 01 07 00 00 00 in version 8. Negative
// values and those above 255 take the word form.
StackAssembler &StackAssembler::push(int value) {
	// Version 8 pushes no bytes.
	if (value >= 0 && value <= 255 && _version != 8)
		return opcode(kOpPushByte).byte_(value);
	return pushWord(value);
}

StackAssembler &StackAssembler::pushWord(int value) {
	return opcode(kOpPushWord).word(value);
}

StackAssembler &StackAssembler::pushDWord(int value) {
	opcode(0x02);
	// Four bytes in any version, which is why word() is not used. The cast makes the shifts of a
	// negative value well defined.
	for (int i = 0; i < 4; i++)
		byte_(((uint32)value >> (8 * i)) & 0xFF);
	return *this;
}

StackAssembler &StackAssembler::pushString(const std::string &s) {
	return opcode(0x04).text(s);
}

StackAssembler &StackAssembler::pushVar(int var) {
	return opcode(kOpPushWordVar).word(var);
}

StackAssembler &StackAssembler::writeVar(int var) {
	return opcode(kOpWriteWordVar).word(var);
}

StackAssembler &StackAssembler::incVar(int var) {
	return opcode(kOpWordVarInc).word(var);
}

StackAssembler &StackAssembler::decVar(int var) {
	return opcode(kOpWordVarDec).word(var);
}

StackAssembler &StackAssembler::op(StackOp o) {
	return opcode(kStackOps[o]);
}

// The count ends on top of the stack. An empty list still pushes its 0.
StackAssembler &StackAssembler::list(const std::vector<int> &items) {
	for (int v : items)
		push(v);
	return push((int)items.size());
}

StackAssembler &StackAssembler::call(byte opcode, const std::vector<int> &pushes, int sub) {
	for (int v : pushes)
		push(v);
	// The parameter hides the opcode() method here, so the translation is called directly. The
	// sub-opcode below is not translated: callers pass the one that fits their version.
	byte_(opcodeOf(opcode));
	if (sub >= 0 && sub <= 255)
		byte_(sub);
	return *this;
}

StackAssembler &StackAssembler::startScript(int script, const std::vector<int> &args, int flags) {
	// The flags travel on the stack below the script number. In startScriptHE they are a byte
	// behind the opcode instead.
	push(flags).push(script).list(args);
	return opcode(kOpStartScript);
}

StackAssembler &StackAssembler::startScriptHE(int script, const std::vector<int> &args, int flags) {
	push(script).list(args);
	return opcode(kOpStartScript).byte_(flags);
}

StackAssembler &StackAssembler::dimArray(DimCode code, int var, int size) {
	// Freeing an array takes no size, so nothing is pushed that would stay behind on the stack.
	if (code != kDimFree)
		push(size);
	return opcode(kOpDimArray).byte_(v8Or(code)).word(var);
}

StackAssembler &StackAssembler::dim2dimArray(DimCode code, int var, int dim2, int dim1) {
	// The order of the pushes is part of the instruction: dim1 ends on top. The array writes below
	// likewise leave the value on top, above the base and any index.
	push(dim2).push(dim1);
	return opcode(kOpDim2dimArray).byte_(v8Or(code)).word(var);
}

StackAssembler &StackAssembler::arrayWrite(int var, int base, int value) {
	push(base).push(value);
	return opcode(kOpWordArrayWrite).word(var);
}

StackAssembler &StackAssembler::arrayWriteIndexed(int var, int idx, int base, int value) {
	push(idx).push(base).push(value);
	return opcode(kOpWordArrayIndexedWrite).word(var);
}

StackAssembler &StackAssembler::arrayRead(int var, int base) {
	push(base);
	return opcode(kOpWordArrayRead).word(var);
}

StackAssembler &StackAssembler::arrayReadIndexed(int var, int idx, int base) {
	push(idx).push(base);
	return opcode(kOpWordArrayIndexedRead).word(var);
}

StackAssembler &StackAssembler::text(const std::string &s) {
	raw(std::vector<byte>(s.begin(), s.end()));
	// The zero ends the inline text, so a zero inside s would end it early and leave the rest to
	// be read as code.
	return byte_(0);
}

StackAssembler &StackAssembler::assignString(int var, int base, const std::string &s) {
	push(base);
	opcode(kOpArrayOps).byte_(v8Or(kArrayAssignString)).word(var);
	return text(s);
}

StackAssembler &StackAssembler::assignIntList(int var, int base, const std::vector<int> &values) {
	// Version 8 takes a counted list before the base.
	if (_version == 8)
		list(values).push(base);
	else {
		for (int v : values)
			push(v);
		push((int)values.size()).push(base);
	}
	return opcode(kOpArrayOps).byte_(v8Or(kArrayAssignIntList)).word(var);
}

StackAssembler &StackAssembler::assignRow(int var, int idx, int base, const std::vector<int> &values) {
	// From the bottom up the stack holds the index, the values, their count and the base.
	push(idx).list(values).push(base);
	return opcode(kOpArrayOps).byte_(v8Or(kArrayAssignRow)).word(var);
}

StackAssembler &StackAssembler::pickVarRandom(int var, const std::vector<int> &items) {
	list(items);
	return opcode(kOpPickVarRandom).word(var);
}

StackAssembler::Label StackAssembler::jumpPlaceholder(byte op) {
	opcode(op);
	// Taken after the opcode, so the label is the position of the operand. The zero word reserves
	// its room, and a label that is never bound leaves a jump to the next instruction.
	const Label at = _code.size();
	word(0);
	return at;
}

StackAssembler::Label StackAssembler::jump() {
	return jumpPlaceholder(kOpJump);
}

StackAssembler::Label StackAssembler::jumpUnless() {
	return jumpPlaceholder(kOpIfNot);
}

StackAssembler::Label StackAssembler::jumpIf() {
	return jumpPlaceholder(kOpIf);
}

void StackAssembler::bind(Label label) {
	const int width = _version == 8 ? 4 : 2;
	// The offset counts from the end of the operand. In version 6, with the opcode at 10, the
	// label is 11 and the operand ends at 13, so binding at 20 writes 7. The width must match what
	// word() reserved, or neighbouring code would be overwritten.
	const int offset = (int)_code.size() - (int)(label + width);
	for (int i = 0; i < width; i++)
		_code[label + i] = (byte)((offset >> (8 * i)) & 0xFF);
}

StackAssembler &StackAssembler::jumpTo(size_t position) {
	opcode(kOpJump);
	// The opcode is already in the buffer, so only the operand's width is added to reach the same
	// base as in bind. A version 6 jump at 10 back to 0 gives 0 - 13, written as F3 FF.
	return word((int)position - (int)(_code.size() + (_version == 8 ? 4 : 2)));
}

} // End of namespace KlermTest
