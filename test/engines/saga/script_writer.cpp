/*
 * Turns test descriptions of Saga script modules into bytes. The free functions write the module
 * table, a module's code resource and its voice table in either byte order, while ScriptAssembler
 * builds byte code with its numbers low byte first. Its instruction writers append to _code, and
 * target() leaves two zero bytes and a fixup for each label used; code() fills these in at the
 * end, so a label may be placed after its use.
 */
#include "test/engines/saga/script_writer.h"

#include "test/support/byte_writer.h"

namespace SagaFixture {

namespace {

const unsigned kModuleHeaderSize = kModuleCodeStart;

void le16(Bytes &code, unsigned v) {
	code.push_back((byte)v);
	code.push_back((byte)(v >> 8));
}

void put16(ByteWriter &w, unsigned v, bool bigEndian) {
	if (bigEndian)
		w.be16(v);
	else
		w.le16(v);
}

} // End of anonymous namespace

Bytes moduleTableBytes(const std::vector<ModuleRow> &modules, int entrySize, bool bigEndian, byte filler) {
	ByteWriter w;
	for (const ModuleRow &m : modules) {
		put16(w, m.codeResource, bigEndian);
		put16(w, m.textResource, bigEndian);
		put16(w, m.voiceResource, bigEndian);
		// The three numbers took 6 bytes, so an entry of 16 gets 10 filler bytes and one of 22
		// gets 16.
		for (int i = 6; i < entrySize; ++i)
			w.u8(filler);
	}
	return w.bytes();
}

Bytes moduleCodeBytes(const ModuleCodeSpec &module, bool bigEndian) {
	ByteWriter w;
	// The entry table follows the code directly: with 4 code bytes it starts at 14.
	const unsigned tableOffset = kModuleHeaderSize + (unsigned)module.code.size();
	put16(w, (unsigned)module.entryOffsets.size(), bigEndian);
	put16(w, 0, bigEndian);
	put16(w, tableOffset, bigEndian);
	put16(w, 0, bigEndian);
	put16(w, module.staticBytes, bigEndian);
	w.raw(module.code);
	// Offsets come in counted from the code and go out counted from the header, so 2 is written as
	// 12, once for the name and once for the code.
	for (uint16 offset : module.entryOffsets) {
		put16(w, kModuleHeaderSize + offset, bigEndian);
		put16(w, kModuleHeaderSize + offset, bigEndian);
	}
	return w.bytes();
}

Bytes voiceTableBytes(const std::vector<uint16> &voices, bool bigEndian) {
	ByteWriter w;
	for (uint16 v : voices)
		put16(w, v, bigEndian);
	return w.bytes();
}

ScriptAssembler &ScriptAssembler::op(byte opcode) {
	_code.push_back(opcode);
	return *this;
}

ScriptAssembler &ScriptAssembler::constint(int16 value, byte opcode) {
	op(opcode);
	le16(_code, (uint16)value);
	return *this;
}

ScriptAssembler &ScriptAssembler::var(byte opcode, byte mode, int16 offset) {
	op(opcode);
	_code.push_back(mode);
	le16(_code, (uint16)offset);
	return *this;
}

void ScriptAssembler::target(const std::string &name) {
	// The position is noted before the placeholder is appended, as it must point at the first of
	// the two bytes.
	_fixups.push_back({ _code.size(), name });
	le16(_code, 0);
}

ScriptAssembler &ScriptAssembler::jump(byte opcode, const std::string &to) {
	op(opcode);
	target(to);
	return *this;
}

ScriptAssembler &ScriptAssembler::call(byte argumentCount, const std::string &to, byte mode) {
	op(Op::kCall);
	_code.push_back(argumentCount);
	_code.push_back(mode);
	target(to);
	return *this;
}

ScriptAssembler &ScriptAssembler::ccall(byte opcode, byte argumentCount, uint16 function) {
	op(opcode);
	_code.push_back(argumentCount);
	le16(_code, function);
	return *this;
}

ScriptAssembler &ScriptAssembler::enter(int16 frameBytes) {
	return constint(frameBytes, Op::kEnter);
}

ScriptAssembler &ScriptAssembler::switchOn(const std::vector<std::pair<uint16, std::string>> &cases,
	const std::string &otherwise) {
	// The default target comes last and has no value before it: three cases take 1 + 2 + 3 * 4 + 2
	// = 17 bytes.
	op(Op::kJmpSwitch);
	le16(_code, (unsigned)cases.size());
	for (const auto &c : cases) {
		le16(_code, c.first);
		target(c.second);
	}
	target(otherwise);
	return *this;
}

ScriptAssembler &ScriptAssembler::random(int16 total, const std::vector<std::pair<int16, std::string>> &weights) {
	// No count of pairs is written and the sum is not checked here, so the caller must keep the
	// weights adding up to total, as 2 and 3 do for 5.
	op(Op::kJmpRandom);
	le16(_code, 0);
	le16(_code, (uint16)total);
	for (const auto &w : weights) {
		le16(_code, (uint16)w.first);
		target(w.second);
	}
	return *this;
}

ScriptAssembler &ScriptAssembler::speak(byte stringsCount, uint16 actor, byte flags) {
	op(Op::kSpeak);
	_code.push_back(stringsCount);
	le16(_code, actor);
	_code.push_back(flags);
	le16(_code, 0);
	return *this;
}

ScriptAssembler &ScriptAssembler::reply(byte number, byte flags, int16 flagNumber) {
	op(Op::kReply);
	_code.push_back(number);
	_code.push_back(flags);
	if (flags & 1)
		le16(_code, (uint16)flagNumber);
	return *this;
}

ScriptAssembler &ScriptAssembler::animate(byte step) {
	op(Op::kAnimate);
	le16(_code, 0);
	le16(_code, 0);
	_code.push_back(step);
	return *this;
}

ScriptAssembler &ScriptAssembler::bytes(const Bytes &raw) {
	_code.insert(_code.end(), raw.begin(), raw.end());
	return *this;
}

ScriptAssembler &ScriptAssembler::label(const std::string &name) {
	// Placing a name again moves it, also for jumps written earlier, since they are resolved only
	// in code().
	_labels[name] = here();
	return *this;
}

Bytes ScriptAssembler::code() const {
	// Patches a copy, so more can be assembled afterwards. A label at 13 becomes the bytes 0D 00,
	// and a name never placed makes at() throw.
	Bytes result = _code;
	for (const auto &f : _fixups) {
		const uint16 to = _labels.at(f.second);
		result[f.first] = (byte)to;
		result[f.first + 1] = (byte)(to >> 8);
	}
	return result;
}

} // End of namespace SagaFixture
