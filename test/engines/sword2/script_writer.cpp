/*
 * Assembles script byte code and packs it into object resources. Script appends opcodes and
 * operands to one buffer, leaving zeros where a jump distance belongs and noting a fixup for each.
 * Labels may be bound before or after the jumps to them, but before code() fills in the distances.
 */
#include "test/engines/sword2/script_writer.h"

#include "test/engines/sword2/cluster_writer.h"
#include "test/support/byte_writer.h"

#include <string.h>

namespace Sword2Fixture {

Script &Script::u8(unsigned v) {
	_code.push_back((byte)v);
	return *this;
}

Script &Script::le16(unsigned v) {
	return u8(v & 0xff).u8((v >> 8) & 0xff);
}

Script &Script::le32(uint32 v) {
	return le16(v & 0xffff).le16(v >> 16);
}

Script &Script::callAgain(int function, const std::vector<int32> &args) {
	op(CP_SAVE_MCODE_START);
	for (int32 a : args)
		pushInt(a);
	return call(function, (int)args.size());
}

Script &Script::pushString(const char *text) {
	// The length leaves out the closing zero: "ab" is stored as 2, a, b, 0.
	op(CP_PUSH_STRING).u8((unsigned)strlen(text));
	for (const char *p = text; *p; p++)
		u8((byte)*p);
	return u8(0);
}

Script::Label Script::label() {
	_labels.push_back(-1);
	return (Label)_labels.size() - 1;
}

Script &Script::bind(Label l) {
	_labels[l] = (long)_code.size();
	return *this;
}

Script &Script::jumpTo(Label l) {
	_fixups.push_back({ _code.size(), _code.size(), l });
	return le32(0);
}

Script &Script::switchOn(const std::vector<std::pair<int32, Label>> &cases, Label otherwise) {
	op(CP_SWITCH).le32((uint32)cases.size());
	for (const auto &c : cases) {
		const size_t entry = _code.size();
		le32((uint32)c.first);
		// A case's distance counts from its value, 4 bytes before the distance itself; the
		// default's counts from its own position.
		_fixups.push_back({ _code.size(), entry, c.second });
		le32(0);
	}
	return jumpTo(otherwise);
}

Script &Script::jumpOnReturned(const std::vector<Label> &targets) {
	// All distances here count from the first table entry, just past the opcode and the count
	// byte.
	const size_t base = _code.size() + 2;
	op(CP_JUMP_ON_RETURNED).u8((unsigned)targets.size());
	for (Label l : targets) {
		_fixups.push_back({ _code.size(), base, l });
		le32(0);
	}
	return *this;
}

Bytes Script::code() const {
	// Patching a copy leaves the script open for more code and another call.
	Bytes out = _code;
	for (const Fixup &f : _fixups) {
		// A distance stored at 1 to a label at 9 is 8; backward jumps come out negative in two's
		// complement.
		const uint32 d = (uint32)(_labels[f.label] - (long)f.base);
		for (int i = 0; i < 4; i++)
			out[f.at + i] = (byte)(d >> (8 * i));
	}
	return out;
}

Bytes objectResource(const ObjectSpec &spec) {
	ByteWriter w;
	w.raw(resourceHeader(spec.fileType, spec.name));
	// The hub: type, level, three reserved words, keys, program counters.
	w.le32(0).le32(spec.logicLevel).le32(0).le32(0).le32(0);
	// A missing key selects script 0 of the object itself: resource 8 gives 0x80000.
	for (int i = 0; i < 3; i++)
		w.le32(i < (int)spec.keys.size() ? spec.keys[i] : spec.resource << 16);
	for (int i = 0; i < 3; i++)
		w.le32(i < (int)spec.pcs.size() ? spec.pcs[i] : 0);
	w.le32((uint32)spec.localVars.size()).raw(spec.localVars);
	w.le32((uint32)spec.scripts.size());
	uint32 entry = 0;
	Bytes code;
	for (const Bytes &s : spec.scripts) {
		// Entries count from the start of the joined code: scripts of 10 and 6 bytes get 0 and 10.
		w.le32(entry);
		entry += (uint32)s.size();
		code.insert(code.end(), s.begin(), s.end());
	}
	int32 sum = 0;
	for (byte b : code)
		sum += b;
	w.le32(spec.badMarker ? 87654321 : 12345678).le32((uint32)code.size()).le32((uint32)(spec.badChecksum ? sum + 1 : sum));
	w.raw(code);
	return w.bytes();
}

} // End of namespace Sword2Fixture
