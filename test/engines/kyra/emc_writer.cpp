/*
 * Builds EMC script files in memory. The assembler appends instruction words and notes function
 * starts, labels and the words that await a target; words() fills those in at the end, so a jump
 * may name a later label. EmcFile::bytes() then wraps text, entry table and code in tagged chunks.
 */
#include "test/engines/kyra/emc_writer.h"

#include "test/support/byte_writer.h"

EmcAssembler &EmcAssembler::word(uint16 w) {
	_words.push_back(w);
	return *this;
}

// push(3) gives the single word 0x4303; push(300) does not fit a signed byte and gives 0x2300,
// 0x012C.
EmcAssembler &EmcAssembler::op(int command, int operand) {
	if (command == kJump)
		return word((uint16)(0x8000 | (operand & 0x7FFF)));
	if (operand >= -128 && operand <= 127)
		return word((uint16)((command << 8) | 0x4000 | (operand & 0xFF)));
	word((uint16)((command << 8) | 0x2000));
	return word((uint16)operand);
}

EmcAssembler &EmcAssembler::function(int number) {
	_functions[number] = (uint16)_words.size();
	return *this;
}

EmcAssembler &EmcAssembler::label(const std::string &name) {
	_labels[name] = (uint16)_words.size();
	return *this;
}

EmcAssembler &EmcAssembler::jump(const std::string &target) {
	_fixups.emplace_back(_words.size(), target);
	return word(0x8000);
}

// Takes the word form even for a near target, because the target is not known yet and the fix-up
// needs a whole word to fill.
EmcAssembler &EmcAssembler::ifNotJump(const std::string &target) {
	word((uint16)((kIfNotJump << 8) | 0x2000));
	_fixups.emplace_back(_words.size(), target);
	return word(0);
}

EmcAssembler &EmcAssembler::call(int arguments, const std::string &target) {
	op(kPushRetOrPos, 1);
	jump(target);
	return addSP(arguments);
}

EmcAssembler &EmcAssembler::callGame(int number, const std::vector<int> &arguments) {
	for (size_t i = arguments.size(); i-- > 0;)
		push(arguments[i]);
	gameFunction(number);
	return addSP((int)arguments.size());
}

std::vector<uint16> EmcAssembler::words() const {
	std::vector<uint16> out = _words;
	for (const auto &f : _fixups) {
		const uint16 target = _labels.at(f.second);
		// Bit 15 of the placeholder tells a jump from a plain operand: target 7 becomes 0x8007 or
		// 7.
		out[f.first] = (out[f.first] & 0x8000) ? (uint16)(0x8000 | target) : target;
	}
	return out;
}

std::vector<uint16> EmcAssembler::ordr() const {
	int count = _functions.empty() ? 0 : _functions.rbegin()->first + 1;
	// Numbers without a function keep 0xFFFF: functions 0 and 3 alone give four entries.
	std::vector<uint16> out(count, 0xFFFF);
	for (const auto &f : _functions)
		out[f.first] = f.second;
	return out;
}

std::vector<byte> EmcFile::bytes() const {
	ByteWriter w;
	w.tag(formTag ? "FORM" : "MROF").be32(0).tag("EMC2");
	auto chunk = [&](const char *id, const std::vector<byte> &body) {
		w.tag(id).be32((uint32)body.size()).raw(body);
		// The pad byte keeps the next chunk at an even offset and is not counted in the chunk's
		// length.
		if (body.size() & 1)
			w.u8(0);
	};
	if (withText) {
		ByteWriter t;
		// Offsets count from the start of the table: "A.CPS" and "B.WSA" lie at 4 and 10.
		uint32 offset = (uint32)text.size() * 2;
		for (const std::string &s : text) {
			t.be16(offset);
			offset += (uint32)s.size() + 1;
		}
		for (const std::string &s : text)
			t.tag(s.c_str()).u8(0);
		if (!text.empty())
			chunk("TEXT", t.bytes());
	}
	auto wordsOf = [](const std::vector<uint16> &v) {
		ByteWriter b;
		for (uint16 x : v)
			b.be16(x);
		return b.bytes();
	};
	if (withOrdr)
		chunk("ORDR", wordsOf(ordr));
	if (withData)
		chunk("DATA", wordsOf(data));
	std::vector<byte> out = w.bytes();
	// The length leaves out the first tag and the length field itself, 8 bytes in all.
	const uint32 formLength = (uint32)out.size() - 8;
	out[4] = (byte)(formLength >> 24);
	out[5] = (byte)(formLength >> 16);
	out[6] = (byte)(formLength >> 8);
	out[7] = (byte)formLength;
	return out;
}
