/*
 * Builds script byte code bottom-up: token helpers emit a token byte and its operand, expr ends
 * tokens with 99, cmd puts an opcode byte before its joined arguments, and block and
 * collisionBlock add counts around finished pieces. Each helper returns its own buffer, so calls
 * nest. Numbers wider than a byte go out low byte first.
 */
#include "test/engines/gob/script_writer.h"

#include "test/support/byte_writer.h"

#include <string.h>

namespace GobFixture {

Bytes join(const std::vector<Bytes> &parts) {
	Bytes all;
	for (const Bytes &p : parts)
		all.insert(all.end(), p.begin(), p.end());
	return all;
}

Bytes join(std::initializer_list<Bytes> parts) {
	// Naming the vector type selects the overload above; passing parts as it is would call this
	// function again without end.
	return join(std::vector<Bytes>(parts));
}

Bytes imm(int16 v) {
	return { 20, (byte)(v & 0xFF), (byte)((uint16)v >> 8) };
}

Bytes imm32(int32 v) {
	return { 19, (byte)v, (byte)(v >> 8), (byte)(v >> 16), (byte)((uint32)v >> 24) };
}

Bytes str(const char *s) {
	Bytes b = { 22 };
	b.reserve(strlen(s) + 2);
	// The + 1 copies the terminating zero too: "AB" gives 22, 65, 66, 0.
	b.insert(b.end(), s, s + strlen(s) + 1);
	return b;
}

Bytes var(uint16 n) {
	return { 23, (byte)(n & 0xFF), (byte)(n >> 8) };
}

Bytes strVar(uint16 n) {
	return { 25, (byte)(n & 0xFF), (byte)(n >> 8) };
}

Bytes op(byte token) {
	return { token };
}

Bytes expr(std::initializer_list<Bytes> tokens) {
	Bytes b = join(tokens);
	b.push_back(99);
	return b;
}

Bytes val(int16 v) {
	return expr({ imm(v) });
}

Bytes w16(int16 v) {
	return { (byte)(v & 0xFF), (byte)((uint16)v >> 8) };
}

Bytes drawOp(byte op, std::initializer_list<Bytes> args) {
	return cmd(1, 14, { Bytes({ op }), join(args) });
}

Bytes u8(byte v) {
	return { v };
}

byte funcOpcode(int i, int j) {
	// j must fit in four bits. Examples: 0.9 gives 0x90, 1.14 gives 0xFE, 2.5 gives 0xE5.
	return i == 0 ? (byte)(j << 4) : (byte)(((16 - i) << 4) | j);
}

Bytes cmd(int i, int j, std::initializer_list<Bytes> args) {
	Bytes b = { funcOpcode(i, j) };
	const Bytes rest = join(args);
	b.insert(b.end(), rest.begin(), rest.end());
	return b;
}

Bytes goblinCall(int16 number, const std::vector<int16> &params) {
	Bytes out = join({ w16(number), w16((int16)params.size()) });
	for (int16 p : params) {
		const Bytes w = w16(p);
		out.insert(out.end(), w.begin(), w.end());
	}
	return cmd(2, 5, { out });
}

Bytes block(const std::vector<Bytes> &commands) {
	const Bytes body = join(commands);
	ByteWriter w;
	// The size word counts its own two bytes but not the two before it: a 3-byte body gives 1, 1,
	// 5, 0.
	w.u8(1).u8((unsigned)commands.size()).le16((unsigned)(body.size() + 2));
	w.raw(body);
	return w.bytes();
}

Bytes collisionBlock(const CollisionBlock &b) {
	ByteWriter w;
	w.u8(2).u8((unsigned)b.areas.size()).u8(b.mouseMode).u8(b.timeLimit);
	w.u8(b.pickWhenIdle).u8(b.pickWithHandler).u8(b.pickAtTimeOut).u8(0);
	for (const AreaDecl &a : b.areas) {
		if (a.rectExprs.empty()) {
			w.u8(a.kind);
			w.le16((uint16)a.left).le16((uint16)a.top).le16((uint16)a.width).le16((uint16)a.height);
		} else {
			// Bit 7 of the kind marks expressions instead of four words, so kind 2 is written as
			// 0x82.
			w.u8(a.kind | 0x80);
			for (const Bytes &e : a.rectExprs)
				w.raw(e);
		}
		if (a.kind == 11 || a.kind == 12) {
			// Six zero bytes fill the place of the key, value and buttons words.
			w.fill(0, 6);
			w.raw(a.first);
			continue;
		}
		if (a.kind == 0) {
			w.fill(0, 6);
			w.raw(a.first).raw(a.second);
			continue;
		}
		if (a.kind >= 3 && a.kind <= 10) {
			w.raw(strVar(a.fieldVar)).le16((uint16)a.font).u8(a.bgColor).u8(a.textColor);
			if (a.kind >= 5 && a.kind <= 8) {
				// The length counts its own two bytes in version 1.
				size_t length = b.laterVersion ? 0 : 2;
				// Each answer counts its terminating zero: "YES" and "NO" give 7, or 9 in version
				// 1.
				for (const std::string &answer : a.answers)
					length += answer.size() + 1;
				w.le16((unsigned)length);
				for (const std::string &answer : a.answers)
					w.raw(answer.c_str(), answer.size() + 1);
			}
			if (!(a.kind & 1))
				w.raw(a.second);
			continue;
		}
		w.le16((uint16)a.key).le16((uint16)a.value).le16((uint16)a.buttons);
		if (a.kind == 1 || a.kind == 21)
			w.raw(a.first);
		if (a.kind != 21)
			w.raw(a.second);
	}
	return w.bytes();
}

Bytes var16(uint16 n) {
	return { 17, (byte)(n & 0xFF), (byte)(n >> 8) };
}

Bytes var8(uint16 offset) {
	return { 18, (byte)(offset & 0xFF), (byte)(offset >> 8) };
}

Bytes storeRepeated(const Bytes &dest, const std::vector<Bytes> &exprs) {
	// dest comes without an end token, since 99 is added here; each expression must bring its own.
	std::vector<Bytes> parts = { dest, u8(99), u8((byte)exprs.size()) };
	parts.insert(parts.end(), exprs.begin(), exprs.end());
	return cmd(0, 9, { join(parts) });
}

Bytes totSub(const char *name, byte flags) {
	const size_t n = strlen(name);
	// Unlike str, the name has a length byte and no terminating zero.
	return drawOp(0x40, { u8((byte)n), Bytes(name, name + n), u8(flags) });
}

} // End of namespace GobFixture
