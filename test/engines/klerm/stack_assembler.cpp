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

const byte kStackOps[] = {0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15,
                          0x16, 0x17, 0x18, 0x19, 0xD6, 0xD7, 0xC4, 0x0C, 0x1A};

enum : byte {
	kArrayAssignString = 205,
	kArrayAssignIntList = 208,
	kArrayAssignRow = 212
};

} // End of anonymous namespace

StackAssembler &StackAssembler::byte_(int b) {
	_code.push_back((byte)b);
	return *this;
}

StackAssembler &StackAssembler::word(int w) {
	return byte_(w & 0xFF).byte_((w >> 8) & 0xFF);
}

StackAssembler &StackAssembler::raw(const std::vector<byte> &bytes) {
	_code.insert(_code.end(), bytes.begin(), bytes.end());
	return *this;
}

StackAssembler &StackAssembler::push(int value) {
	if (value >= 0 && value <= 255)
		return byte_(kOpPushByte).byte_(value);
	return pushWord(value);
}

StackAssembler &StackAssembler::pushWord(int value) {
	return byte_(kOpPushWord).word(value);
}

StackAssembler &StackAssembler::pushVar(int var) {
	return byte_(kOpPushWordVar).word(var);
}

StackAssembler &StackAssembler::writeVar(int var) {
	return byte_(kOpWriteWordVar).word(var);
}

StackAssembler &StackAssembler::incVar(int var) {
	return byte_(kOpWordVarInc).word(var);
}

StackAssembler &StackAssembler::decVar(int var) {
	return byte_(kOpWordVarDec).word(var);
}

StackAssembler &StackAssembler::op(StackOp o) {
	return byte_(kStackOps[o]);
}

StackAssembler &StackAssembler::list(const std::vector<int> &items) {
	for (int v : items)
		push(v);
	return push((int)items.size());
}

StackAssembler &StackAssembler::call(byte opcode, const std::vector<int> &pushes, int sub) {
	for (int v : pushes)
		push(v);
	byte_(opcode);
	if (sub >= 0 && sub <= 255)
		byte_(sub);
	return *this;
}

StackAssembler &StackAssembler::startScript(int script, const std::vector<int> &args, int flags) {
	push(flags).push(script).list(args);
	return byte_(kOpStartScript);
}

StackAssembler &StackAssembler::dimArray(DimCode code, int var, int size) {
	if (code != kDimFree)
		push(size);
	return byte_(kOpDimArray).byte_(code).word(var);
}

StackAssembler &StackAssembler::dim2dimArray(DimCode code, int var, int dim2, int dim1) {
	push(dim2).push(dim1);
	return byte_(kOpDim2dimArray).byte_(code).word(var);
}

StackAssembler &StackAssembler::arrayWrite(int var, int base, int value) {
	push(base).push(value);
	return byte_(kOpWordArrayWrite).word(var);
}

StackAssembler &StackAssembler::arrayWriteIndexed(int var, int idx, int base, int value) {
	push(idx).push(base).push(value);
	return byte_(kOpWordArrayIndexedWrite).word(var);
}

StackAssembler &StackAssembler::arrayRead(int var, int base) {
	push(base);
	return byte_(kOpWordArrayRead).word(var);
}

StackAssembler &StackAssembler::arrayReadIndexed(int var, int idx, int base) {
	push(idx).push(base);
	return byte_(kOpWordArrayIndexedRead).word(var);
}

StackAssembler &StackAssembler::text(const std::string &s) {
	raw(std::vector<byte>(s.begin(), s.end()));
	return byte_(0);
}

StackAssembler &StackAssembler::assignString(int var, int base, const std::string &s) {
	push(base);
	byte_(kOpArrayOps).byte_(kArrayAssignString).word(var);
	return text(s);
}

StackAssembler &StackAssembler::assignIntList(int var, int base, const std::vector<int> &values) {
	for (int v : values)
		push(v);
	push((int)values.size()).push(base);
	return byte_(kOpArrayOps).byte_(kArrayAssignIntList).word(var);
}

StackAssembler &StackAssembler::assignRow(int var, int idx, int base, const std::vector<int> &values) {
	push(idx).list(values).push(base);
	return byte_(kOpArrayOps).byte_(kArrayAssignRow).word(var);
}

StackAssembler &StackAssembler::pickVarRandom(int var, const std::vector<int> &items) {
	list(items);
	return byte_(kOpPickVarRandom).word(var);
}

StackAssembler::Label StackAssembler::jumpPlaceholder(byte opcode) {
	byte_(opcode);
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
	const int offset = (int)_code.size() - (int)(label + 2);
	_code[label] = (byte)(offset & 0xFF);
	_code[label + 1] = (byte)((offset >> 8) & 0xFF);
}

StackAssembler &StackAssembler::jumpTo(size_t position) {
	byte_(kOpJump);
	return word((int)position - (int)(_code.size() + 2));
}

} // End of namespace KlermTest
