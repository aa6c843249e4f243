/*
 * Evaluates the scripts' byte code expressions, reading tokens at the global script pointer and
 * leaving it behind what was read. evalExpr works in 32 bits and also handles strings, comparisons
 * and truth values, evalValExpr yields a 16-bit number, evalVarIndex yields the byte offset of a
 * store target, and skipExpr passes over an expression without computing it. Operators wait with
 * their operands on a small stack until they can be folded. evalExpr's result goes to the global
 * result integer or string, which a nested evaluation can overwrite. Parse_v1 and Parse_v2 differ
 * in the Version table they pass.
 */
#include "engines/gob/parse.h"

#include "common/debug.h"
#include "common/text_field.h"
#include "common/util.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/util.h"

#include <ctype.h>
#include <string.h>

namespace Gob {

namespace {

// A string reference holds its block in the top four bits and the offset in the lower 28, so
// offset 0x123 in the variables is 0x10000123. As kRefTot is 0, a plain script offset is already a
// reference.
enum {
	kRefTot = 0,
	kRefVariables = 1,
	kRefResult = 2,
	kRefOffsetMask = 0x0FFFFFFF
};

// The bitwise and ranks with multiplication. The range test needs tokens 5 to 8 to stay
// contiguous.
bool isMultiplicative(byte k) {
	return k >= Parse::kTokMultiply && k <= Parse::kTokAnd;
}

bool isAdditive(byte k) {
	return k == Parse::kTokPlus || k == Parse::kTokMinus || k == Parse::kTokOr;
}

bool isComparison(byte k) {
	return k >= Parse::kTokLess && k <= Parse::kTokNotEqual;
}

// Script arithmetic never faults: division and remainder by zero give 0.
// Sums and differences wrap in 32 bits, as the games' machines gave them.
int32 wrappingSum(int32 a, int32 b) {
	// Signed overflow is undefined in C++, so the sum is formed unsigned: 0x7FFFFFFF + 1 becomes
	// -2147483648.
	return (int32)((uint32)a + (uint32)b);
}

int32 wrappingDifference(int32 a, int32 b) {
	return (int32)((uint32)a - (uint32)b);
}

int32 arith32(byte op, int32 a, int32 b) {
	switch (op) {
	case Parse::kTokMultiply:
		return (int32)((uint32)a * (uint32)b);
	case Parse::kTokDivide:
		// INT32_MIN / -1 has no 32-bit result and can trap, so it gives 0 like a division by zero.
		return b == 0 || (a == INT32_MIN && b == -1) ? 0 : a / b;
	case Parse::kTokModulo:
		// A remainder by -1 is 0 for any dividend; answering it here keeps INT32_MIN % -1 from
		// being computed.
		return b == 0 || b == -1 ? 0 : a % b;
	case Parse::kTokAnd:
		return a & b;
	default:
		return a;
	}
}

// The operands widen to int, so only the final cast wraps: 300 * 300 is 90000 and comes out as
// 24464.
int16 arith16(byte op, int16 a, int16 b) {
	switch (op) {
	case Parse::kTokMultiply:
		return (int16)(a * b);
	case Parse::kTokDivide:
		return b == 0 ? 0 : (int16)(a / b);
	case Parse::kTokModulo:
		return b == 0 ? 0 : (int16)(a % b);
	case Parse::kTokAnd:
		return a & b;
	default:
		return a;
	}
}

// Newton's iteration from 1: for 10 it runs 1, 5, 3, 3 and stops on the repeat. Some inputs swing
// between two neighbours instead; 3 runs 1, 2, 1, and the comparison with the value two steps back
// ends that.
int32 integerSqrt(int32 n) {
	if (n <= 0)
		return 0;
	int32 cur = 1, prev = 1, before;
	do {
		before = prev;
		prev = cur;
		cur = (cur + n / cur) / 2;
	} while (cur != prev && cur != before && cur != 0);
	return cur;
}

// A token outside this set is not skipped with its arguments: evalExpr gives the byte an entry of
// kind 0 and reads what follows as further tokens.
bool v1ExprOperand(byte t) {
	return t == 19 || t == 20 || t == 22 || t == 23 || t == 25 || t == 26 || t == 28 || t == 29;
}
bool v2ExprOperand(byte t) {
	return t >= 16 && t <= 29;
}
bool v1ValOperand(byte t) {
	return t >= 19 && t <= 29;
}
// These count as the number 0, and the byte after them is read as the next token.
bool v1EmptyValOperand(byte t) {
	return t == 21 || t == 22 || t == 24 || t == 27;
}
bool v2EmptyValOperand(byte t) {
	return t == 22;
}
bool v1VarIndexToken(byte t) {
	return t == 23 || t == 25 || t == 26 || t == 28;
}
// Immediates (19 to 22) and functions (29) are left out, as they name no variable to store into.
bool v2VarIndexToken(byte t) {
	return (t >= 16 && t <= 18) || (t >= 23 && t <= 28);
}

} // End of anonymous namespace

Parse::Parse(GobEngine *vm) : _vm(vm), _nesting(0), _inValExpr(false) {
}

// Also true without a script or with the pointer outside its data, so the fetch functions need no
// other test before they read.
bool Parse::scriptAtEnd() const {
	const Game *game = _vm->_game;
	const byte *ptr = _vm->_global->_scriptPtr;
	return !ptr || !game || !game->_totData || ptr < game->_totData || ptr >= game->_totData + game->_totSize;
}

// At the end the pointer stays put and further calls keep giving kTokEnd, which lets the
// evaluators finish on a truncated script.
byte Parse::fetchByte() {
	if (scriptAtEnd())
		return kTokEnd;
	return *_vm->_global->_scriptPtr++;
}

byte Parse::peekByte() const {
	return scriptAtEnd() ? (byte)kTokEnd : *_vm->_global->_scriptPtr;
}

int16 Parse::fetchInt16() {
	// The low byte has its own statement because C++ leaves the order of two calls in one
	// expression open. Bytes 34 12 (hex) give 0x1234.
	const byte lo = fetchByte();
	return (int16)(lo | (fetchByte() << 8));
}

int32 Parse::fetchInt32() {
	// Kept unsigned so that the low half does not spread its sign into the high half: FF FF 01 00
	// gives 0x0001FFFF.
	const uint16 lo = (uint16)fetchInt16();
	return (int32)(lo | ((uint32)(uint16)fetchInt16() << 16));
}

uint32 Parse::fetchString() {
	if (scriptAtEnd())
		return _vm->_game && _vm->_game->_totData ? _vm->_game->_totSize : 0;
	const byte *start = _vm->_global->_scriptPtr;
	const byte *end = _vm->_game->_totData + _vm->_game->_totSize;
	const byte *nul = (const byte *)memchr(start, 0, end - start);
	if (!nul) {
		warning("Parse: a string literal runs to the end of the script");
		_vm->_global->_scriptPtr = end;
		// An offset equal to the script's size fails the range check in copyString, so this
		// literal reads as empty.
		return _vm->_game->_totSize;
	}
	_vm->_global->_scriptPtr = nul + 1;
	return (uint32)(start - _vm->_game->_totData);
}

// Bounds the recursion among the evaluators and skipExpr. After true the caller must lower
// _nesting on its way out; after false it must not, since nothing was counted. Moving the pointer
// to the script's end makes the outer levels run out of tokens and unwind as well.
bool Parse::enterNesting() {
	if (_nesting >= kMaxNesting) {
		warning("Parse: expressions nested too deeply; the script ends here");
		if (_vm->_game && _vm->_game->_totData)
			_vm->_global->_scriptPtr = _vm->_game->_totData + _vm->_game->_totSize;
		return false;
	}
	_nesting++;
	return true;
}

// Takes the low byte first. An offset that is negative or too near the block's end gives 0;
// callers depend on this because their 16-bit offsets can wrap below zero.
int32 Parse::readVar32(int32 offset) const {
	const Global &g = *_vm->_global;
	if (!g._variables || offset < 0 || (uint32)offset + 4 > g._variablesSize)
		return 0;
	const byte *p = g._variables + offset;
	return (int32)(p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24));
}

int16 Parse::readVar16(int32 offset) const {
	const Global &g = *_vm->_global;
	if (!g._variables || offset < 0 || (uint32)offset + 2 > g._variablesSize)
		return 0;
	return (int16)(g._variables[offset] | (g._variables[offset + 1] << 8));
}

byte Parse::readVar8(int32 offset) const {
	const Global &g = *_vm->_global;
	if (!g._variables || offset < 0 || (uint32)offset >= g._variablesSize)
		return 0;
	return g._variables[offset];
}

int32 Parse::encodePtr(const byte *ptr, int type) {
	const byte *base = 0;
	switch (type) {
	case kRefTot:
		base = _vm->_game->_totData;
		break;
	case kRefVariables:
		base = _vm->_global->_variables;
		break;
	case kRefResult:
		base = (const byte *)_vm->_global->_resultString;
		break;
	default:
		error("Parse::encodePtr(): Unknown pointer type");
	}
	const uint32 offset = (uint32)(ptr - base);
	// The offset must leave the four type bits free. A pointer just below its base wraps to a huge
	// unsigned offset and is caught here too.
	if (offset & 0xF0000000)
		error("Assertion failed (offset & 0xF0000000) == 0 (%s, %d)", __FILE__, __LINE__);
	return (int32)(((uint32)type << 28) | offset);
}

// Reverses encodePtr. The shift keeps the sign, so a reference with its top bit set gives a
// negative type and ends in the default case.
byte *Parse::decodePtr(int32 n) {
	switch (n >> 28) {
	case kRefTot:
		return _vm->_game->_totData + (n & kRefOffsetMask);
	case kRefVariables:
		return _vm->_global->_variables + (n & kRefOffsetMask);
	case kRefResult:
		return (byte *)_vm->_global->_resultString + (n & kRefOffsetMask);
	default:
		error("Parse::decodePtr(): Unknown pointer type");
	}
}

// Copying stops at the NUL, at the end of the block or after size - 1 characters, whichever comes
// first. size must be at least 1, as the terminator is written even for an empty string.
void Parse::copyString(int32 ref, char *out, uint32 size) {
	const uint32 offset = (uint32)(ref & kRefOffsetMask);
	const byte *base = 0;
	uint32 avail = 0;
	switch (ref >> 28) {
	case kRefTot:
		base = _vm->_game->_totData;
		avail = _vm->_game->_totSize;
		break;
	case kRefVariables:
		base = _vm->_global->_variables;
		avail = _vm->_global->_variablesSize;
		break;
	case kRefResult:
		base = (const byte *)_vm->_global->_resultString;
		avail = Global::kResultStringSize;
		break;
	default:
		// An and-also or or-else moves a string kind without its value, so
		// a script can make a reference of no kind: it reads as empty.
		warning("Parse: a string reference of unknown kind %d", ref >> 28);
		break;
	}
	uint32 n = 0;
	if (base && offset < avail)
		while (n + 1 < size && offset + n < avail && base[offset + n]) {
			out[n] = (char)base[offset + n];
			n++;
		}
	out[n] = 0;
}

// True for a reference to the start of the result string (0x20000000). Callers then leave out the
// copy into that buffer, since the text is already in place.
bool Parse::refersToResult(int32 ref) const {
	return (ref >> 28) == kRefResult && (ref & kRefOffsetMask) == 0;
}

// Appends right to left in the result string and makes left refer to it: "ab" and "cd" leave
// "abcd" there. The right text is copied out first because it may itself lie in the result string,
// which the left copy overwrites.
void Parse::concatenate(int32 &left, int32 right) {
	char *result = _vm->_global->_resultString;
	char rightText[Global::kResultStringSize];
	copyString(right, rightText, sizeof(rightText));
	if (!refersToResult(left)) {
		char leftText[Global::kResultStringSize];
		copyString(left, leftText, sizeof(leftText));
		strcpy(result, leftText);
		left = encodePtr((const byte *)result, kRefResult);
	}
	// The result string holds 200 bytes: a longer result is cut there.
	const size_t have = strlen(result);
	Common::copyTerminated(result + have, rightText, Global::kResultStringSize - have);
}

// Gives the truth of the comparison, but also leaves the left text in the result string and turns
// left into a reference to it.
bool Parse::compareStrings(const Version &version, byte op, int32 &left, int32 right) {
	char *result = _vm->_global->_resultString;
	// The right operand is read first: a joined string lives in the result
	// string, which the left operand's copy overwrites.
	char rightText[Global::kResultStringSize];
	copyString(right, rightText, sizeof(rightText));
	if (!refersToResult(left)) {
		char leftText[Global::kResultStringSize];
		copyString(left, leftText, sizeof(leftText));
		strcpy(result, leftText);
		left = encodePtr((const byte *)result, kRefResult);
	}
	int cmp;
	// Only the not-equal operator can ignore case; equality still compares exactly. With the flag
	// set, "Ab" and "ab" are therefore neither equal nor unequal.
	if (op == kTokNotEqual && version.caseInsensitiveNotEqual) {
		const char *a = result, *b = rightText;
		// No test for the end of b is needed: its NUL differs from any character of a and stops
		// the loop.
		while (*a && tolower((byte)*a) == tolower((byte)*b)) {
			a++;
			b++;
		}
		cmp = tolower((byte)*a) - tolower((byte)*b);
	} else {
		cmp = strcmp(result, rightText);
	}
	switch (op) {
	case kTokLess:
		return cmp < 0;
	case kTokLessOrEqual:
		return cmp <= 0;
	case kTokGreater:
		return cmp > 0;
	case kTokGreaterOrEqual:
		return cmp >= 0;
	case kTokEqual:
		return cmp == 0;
	default:
		return cmp != 0;
	}
}

// The script holds the dimension count, then the sizes, then one subscript expression per
// dimension. They combine row by row: sizes 4 and 5 with subscripts 2 and 3 give (0 * 4 + 2) * 5 +
// 3 = 13. The first size multiplies 0 and so has no effect.
int16 Parse::fetchArrayElement(const Version &version) {
	const byte dimensions = fetchByte();
	byte sizes[kMaxDimensions];
	for (int i = 0; i < dimensions; i++)
		sizes[i] = fetchByte();
	int16 element = 0;
	for (int i = 0; i < dimensions; i++) {
		const int16 subscript = evalValExpr(version, kTokEndSubscript);
		element = (int16)(element * sizes[i] + subscript);
	}
	return element;
}

int16 Parse::fetchCharIndex(const Version &version) {
	return evalValExpr(version, kTokEndSubscript);
}

int16 Parse::fetchTargetCharIndex(const Version &version) {
	if (peekByte() != kTokCharIndex)
		return 0;
	fetchByte();
	// Only a store target names the byte it picks: operands read theirs
	// silently.
	const int16 index = fetchCharIndex(version);
	debugChannel(5, kDebugParser, "parse subscript = %d", index);
	return index;
}

// Functions 0, 1 and 6 take the square root for evalExpr but hand the argument back unchanged in a
// value expression. Function 5 squares with wrapping, 7 gives the absolute value, and unknown
// numbers return the argument.
int32 Parse::callFunction(byte function, int32 arg, bool inValExpr) {
	switch (function) {
	case 0:
	case 1:
	case 6:
		return inValExpr ? arg : integerSqrt(arg);
	case 5:
		return (int32)((uint32)arg * (uint32)arg);
	case 7:
		return arg < 0 ? (int32)(0u - (uint32)arg) : arg;
	case 10:
		return _vm->_util->getRandom((int16)arg);
	default:
		return arg;
	}
}

// Reads the arguments of an operand token and sets its kind and value. Scaled offsets are cut to
// 16 bits: index 10000 of a 32-bit variable becomes 40000, wraps to -25536 and reads as 0.
void Parse::readOperand(const Version &version, byte token, byte &kind, int32 &value) {
	kind = kKindInteger;
	value = 0;
	int16 index;
	switch (token) {
	case kTokArray8:
		index = fetchInt16();
		// The index precedes the array descriptor in the script, so it must be fetched before
		// fetchArrayElement runs. The int8 cast sign-extends the byte: 0xFF reads as -1.
		value = (int8)readVar8((int16)(index + fetchArrayElement(version)));
		break;
	case kTokVar16:
		value = readVar16((int16)(fetchInt16() * 2));
		break;
	case kTokVar8:
		value = (int8)readVar8(fetchInt16());
		break;
	case kTokImm32:
		value = fetchInt32();
		break;
	case kTokImm16:
		value = fetchInt16();
		break;
	case kTokImm8:
		value = (int8)fetchByte();
		break;
	case kTokString:
		kind = kKindString;
		// The cap keeps the offset out of the type bits, so the value stays a script reference.
		value = (int32)MIN<uint32>(fetchString(), kRefOffsetMask);
		break;
	case kTokVar32:
		value = readVar32((int16)(fetchInt16() * 4));
		break;
	case kTokVar32Low16:
		value = readVar16((int16)(fetchInt16() * 4));
		break;
	case kTokVarString:
	case kTokArrayString: {
		index = fetchInt16();
		// String arrays step in records of _varRecordSize 32-bit variables: index 10, element 2
		// and a record size of 5 give 40 + 2 * 5 * 4 = 80.
		int32 offset = (int16)(index * 4);
		if (token == kTokArrayString)
			offset = (int16)(offset + fetchArrayElement(version) * _vm->_global->_varRecordSize * 4);
		// With a character index the operand is a single unsigned byte and counts as an integer;
		// without one it is a reference to the string.
		if (peekByte() == kTokCharIndex) {
			fetchByte();
			value = readVar8(offset + fetchCharIndex(version));
		} else {
			kind = kKindString;
			// An offset outside the variables is replaced by 0, because a negative one would spill
			// into the type bits.
			const uint32 inBlock = offset >= 0 && (uint32)offset < _vm->_global->_variablesSize ? offset : 0;
			value = (int32)(((uint32)kRefVariables << 28) | inBlock);
		}
		break;
	}
	case kTokArray32:
		index = fetchInt16();
		value = readVar32((int16)((index + fetchArrayElement(version)) * 4));
		break;
	case kTokArray16:
		index = fetchInt16();
		value = readVar16((int16)((index + fetchArrayElement(version)) * 2));
		break;
	case kTokFunction: {
		const byte function = fetchByte();
		// The argument comes back through the global result integer, which then takes the
		// function's own result.
		evalExpr(version, kTokCloseParen, 0);
		value = callFunction(function, _vm->_global->_resultValue, false);
		_vm->_global->_resultValue = value;
		break;
	}
	default:
		break;
	}
}

// Operands sit on the stack with their kind, operators with their token as kind. Multiplications
// and string joins fold as soon as the right operand is read, while sums wait: in 2 + 3 * 4 the 12
// replaces the 3 before the plus is applied. The return value is 0 in all cases; the result is
// entry 0, passed on through the global state and resultType.
int16 Parse::evalExpr(const Version &version, byte stopToken, byte *resultType) {
	if (!enterNesting()) {
		if (resultType)
			*resultType = kKindInteger;
		_vm->_global->_resultValue = 0;
		return 0;
	}
	byte kinds[kStackSize];
	int32 values[kStackSize];
	memset(kinds, 0, sizeof(kinds));
	memset(values, 0, sizeof(values));
	int p = -1;
	byte t;

	for (;;) {
		// From here p is the free entry for the next token; the last complete operand is at p - 1.
		p++;
		if (p >= kStackSize) {
			warning("Parse::parseExpr(): the expression is too long");
			skipExpr(stopToken);
			break;
		}
		t = fetchByte();
		// When the script has run out, a byte that is no operand counts as the stop token,
		// otherwise the loop would go on collecting kTokEnd.
		if (scriptAtEnd() && t != stopToken && !version.isExprOperand(t))
			t = stopToken;

		if (version.isExprOperand(t)) {
			readOperand(version, t, kinds[p], values[p]);
			// Signs fold before the multiplication below, so that -2 * 3 uses the finished -2. The
			// result takes the sign's entry.
			if (p > 0 && kinds[p - 1] == kTokNegate) {
				kinds[p - 1] = kKindInteger;
				values[p - 1] = (int32)(0u - (uint32)values[p]);
				p--;
			}
			if (p > 0 && kinds[p - 1] == kTokNot) {
				kinds[p - 1] = kinds[p] == kKindFalse ? kKindTrue : kKindFalse;
				p--;
			}
			if (p >= 2) {
				const byte op = kinds[p - 1];
				if (op == kTokPlus && kinds[p - 2] == kKindString) {
					concatenate(values[p - 2], values[p]);
					p -= 2;
				} else if (isMultiplicative(op)) {
					values[p - 2] = arith32(op, values[p - 2], values[p]);
					p -= 2;
				}
			}
			continue;
		}

		if (t == stopToken || t == kTokLogicalOr || t == kTokLogicalAnd || t == kTokCloseParen) {
			// Folds backwards from the top: the right operand is at p - 1, its operator at p - 2.
			// For 2 * (3 + 4) the sum gives 7, the 7 takes the parenthesis' entry, and the waiting
			// multiplication then makes 14.
			while (p >= 2) {
				if (kinds[p - 2] == kTokOpenParen && (t == kTokCloseParen || t == stopToken)) {
					kinds[p - 2] = kinds[p - 1];
					if (kinds[p - 1] == kKindInteger || kinds[p - 1] == kKindString)
						values[p - 2] = values[p - 1];
					p--;
					if (p >= 2 && kinds[p - 2] == kTokNegate) {
						kinds[p - 2] = kKindInteger;
						values[p - 2] = (int32)(0u - (uint32)values[p - 1]);
						p--;
					} else if (p >= 2 && kinds[p - 2] == kTokNot) {
						kinds[p - 2] = kinds[p - 1] == kKindFalse ? kKindTrue : kKindFalse;
						p--;
					}
					if (p > 2 && isMultiplicative(kinds[p - 2])) {
						values[p - 3] = arith32(kinds[p - 2], values[p - 3], values[p - 1]);
						p -= 2;
					}
					// A closing parenthesis ends one group, while the stop token goes on folding,
					// even through groups that were left open.
					if (t != stopToken || p < 2)
						break;
				}
				if (p < 3)
					break;
				// Finds the first operand of the current run, behind the nearest comparison,
				// connective or open parenthesis. Additive operators fold into it from the right:
				// 10 - 3 + 4 becomes 14 - 3 = 11, where folding into the neighbour would give 10 -
				// 7.
				int b = p - 2;
				while (b > 0 && kinds[b] < kTokLogicalOr && kinds[b] != kTokOpenParen)
					b--;
				if (kinds[b] >= kTokLogicalOr || kinds[b] == kTokOpenParen)
					b++;
				const byte op = kinds[p - 2];
				if (op == kTokPlus) {
					if (kinds[b] == kKindInteger)
						values[b] = wrappingSum(values[b], values[p - 1]);
					else if (kinds[b] == kKindString)
						concatenate(values[b], values[p - 1]);
				} else if (op == kTokMinus) {
					values[b] = wrappingDifference(values[b], values[p - 1]);
				} else if (op == kTokOr) {
					values[b] |= values[p - 1];
				} else if (isMultiplicative(op)) {
					values[p - 3] = arith32(op, values[p - 3], values[p - 1]);
				} else if (op == kTokLogicalOr) {
					if (kinds[p - 3] == kKindFalse)
						kinds[p - 3] = kinds[p - 1];
				} else if (op == kTokLogicalAnd) {
					if (kinds[p - 3] == kKindTrue)
						kinds[p - 3] = kinds[p - 1];
				} else if (isComparison(op)) {
					// The left operand's kind decides between number and string comparison; its
					// entry then becomes the truth value.
					const byte k = kinds[p - 3];
					kinds[p - 3] = kKindFalse;
					bool holds = false;
					if (k == kKindInteger) {
						const int32 a = values[p - 3], c = values[p - 1];
						holds = op == kTokLess ? a < c : op == kTokLessOrEqual ? a <= c : op == kTokGreater ? a > c
							: op == kTokGreaterOrEqual ? a >= c : op == kTokEqual ? a == c : a != c;
					} else if (k == kKindString) {
						holds = compareStrings(version, op, values[p - 3], values[p - 1]);
					}
					if (holds)
						kinds[p - 3] = kKindTrue;
				} else {
					break;
				}
				p -= 2;
			}

			if (t == kTokLogicalOr || t == kTokLogicalAnd) {
				// A connective needs a truth value on its left, so an integer becomes true unless
				// it is 0.
				if (p >= 1 && kinds[p - 1] == kKindInteger)
					kinds[p - 1] = values[p - 1] ? kKindTrue : kKindFalse;
				// True before an or, and false before an and, settle the result. The rest is
				// skipped unevaluated, so functions called in it do not run.
				const bool decided = p >= 1 && ((t == kTokLogicalOr && kinds[p - 1] == kKindTrue) ||
				                                (t == kTokLogicalAnd && kinds[p - 1] == kKindFalse));
				if (decided) {
					if (p >= 2 && kinds[p - 2] == kTokOpenParen) {
						// The group's value takes the parenthesis' entry and
						// becomes the top of the stack, so that a not in
						// front of the group applies to it.
						skipExpr(kTokCloseParen);
						kinds[p - 2] = kinds[p - 1];
						p -= 2;
						t = kTokCloseParen;
					} else {
						skipExpr(stopToken);
						t = stopToken;
					}
					if (p > 0 && kinds[p - 1] == kTokNot) {
						kinds[p - 1] = kinds[p] == kKindFalse ? kKindTrue : kKindFalse;
						p--;
					}
					if (t == stopToken)
						break;
					continue;
				}
				// Still undecided: the connective keeps its entry until the right side is
				// complete.
				kinds[p] = t;
			}
			// The closing token takes no entry of its own; stepping back lets the next token reuse
			// it.
			if (t == stopToken || t == kTokCloseParen)
				p--;
			if (t == stopToken)
				break;
			continue;
		}

		// A sum on the left has to be finished before the comparison is stacked: in 1 + 2 < 4 the
		// backward folding would otherwise compare 2 with 4 first.
		if (isComparison(t) && p > 2 && isAdditive(kinds[p - 2])) {
			const byte op = kinds[p - 2];
			if (op == kTokPlus) {
				if (kinds[p - 3] == kKindString)
					concatenate(values[p - 3], values[p - 1]);
				else
					values[p - 3] = wrappingSum(values[p - 3], values[p - 1]);
			} else if (op == kTokMinus) {
				values[p - 3] = wrappingDifference(values[p - 3], values[p - 1]);
			} else {
				values[p - 3] |= values[p - 1];
			}
			p -= 2;
		}
		// Bytes that are no token still take their entry.
		kinds[p] = (t >= kTokNegate && t <= kTokNot) || isComparison(t) ? t : 0;
	}

	if (resultType)
		*resultType = kinds[0];
	switch (kinds[0]) {
	// A not that still stands in the bottom entry is reported as a kind of its own, and the result
	// integer stays as it was.
	case kTokNot:
		if (resultType)
			*resultType = kKindNotResult;
		break;
	case kKindInteger:
		_vm->_global->_resultValue = values[0];
		break;
	case kKindString:
		if (!refersToResult(values[0])) {
			char text[Global::kResultStringSize];
			copyString(values[0], text, sizeof(text));
			strcpy(_vm->_global->_resultString, text);
		}
		break;
	// Truth values go out through resultType alone; the result integer is not set for them.
	case kKindFalse:
	case kKindTrue:
		break;
	default:
		_vm->_global->_resultValue = 0;
		if (resultType)
			*resultType = kKindInteger;
		break;
	}
	_nesting--;
	return 0;
}

// The 16-bit counterpart of evalExpr returns its value directly and has no strings, comparisons or
// connectives. An empty expression gives 0 because the stack starts cleared.
int16 Parse::evalValExpr(const Version &version, byte stopToken) {
	if (!enterNesting())
		return 0;
	const bool outermost = !_inValExpr;
	if (outermost)
		printExpr(stopToken);
	_inValExpr = true;
	byte kinds[kStackSize];
	int16 values[kStackSize];
	memset(kinds, 0, sizeof(kinds));
	memset(values, 0, sizeof(values));
	int p = -1;

	for (;;) {
		p++;
		if (p >= kStackSize) {
			warning("Parse::parseValExpr(): the expression is too long");
			skipExpr(stopToken);
			break;
		}
		byte t = fetchByte();
		if (scriptAtEnd() && t != stopToken && !version.isValOperand(t))
			t = stopToken;

		if (version.isValOperand(t)) {
			kinds[p] = kKindInteger;
			if (version.isEmptyValOperand(t)) {
				values[p] = 0;
			} else if (t == kTokVarString || t == kTokArrayString) {
				int32 offset = (int16)(fetchInt16() * 4);
				if (t == kTokArrayString)
					offset = (int16)(offset + fetchArrayElement(version) * _vm->_global->_varRecordSize * 4);
				// Strings have no 16-bit value, so a string variable must be followed by a
				// character index here; its marker is consumed without a test.
				fetchByte();
				values[p] = readVar8(offset + fetchCharIndex(version));
			} else if (t == kTokFunction) {
				const byte function = fetchByte();
				evalExpr(version, kTokCloseParen, 0);
				const int32 result = callFunction(function, _vm->_global->_resultValue, true);
				_vm->_global->_resultValue = result;
				values[p] = (int16)result;
			} else {
				byte kind;
				int32 value;
				readOperand(version, t, kind, value);
				values[p] = (int16)value;
			}
			if (p > 0 && kinds[p - 1] == kTokNegate) {
				kinds[p - 1] = kKindInteger;
				values[p - 1] = (int16)-values[p];
				p--;
			}
			if (p >= 2 && isMultiplicative(kinds[p - 1])) {
				values[p - 2] = arith16(kinds[p - 1], values[p - 2], values[p]);
				p -= 2;
			}
			continue;
		}
		// Tokens 1 to 9 wait as operators. Any other byte starts the folding below and, unless it
		// is a closing parenthesis, ends the expression.
		if (t >= kTokNegate && t <= kTokOpenParen) {
			kinds[p] = t;
			continue;
		}

		while (p >= 2) {
			if (kinds[p - 2] == kTokOpenParen) {
				kinds[p - 2] = kinds[p - 1];
				values[p - 2] = values[p - 1];
				p--;
				if (p >= 2 && kinds[p - 2] == kTokNegate) {
					kinds[p - 2] = kKindInteger;
					values[p - 2] = (int16)-values[p - 1];
					p--;
				}
				if (p > 2 && isMultiplicative(kinds[p - 2])) {
					values[p - 3] = arith16(kinds[p - 2], values[p - 3], values[p - 1]);
					p -= 2;
				}
				if (t == kTokCloseParen || p < 2)
					break;
			}
			// At p = 2 the operator is the bottom entry: an additive one
			// folds into it (its value starts at 0), the others would
			// need an entry below the bottom.
			if (p < 3 && !isAdditive(kinds[p - 2]))
				break;
			// As in evalExpr, sums fold into the first operand of their run. A lone + 5 has its
			// operator there, whose value 0 makes the result 5.
			int b = p - 2;
			while (b > 0 && kinds[b] < kTokLogicalOr && kinds[b] != kTokOpenParen)
				b--;
			if (kinds[b] >= kTokLogicalOr || kinds[b] == kTokOpenParen)
				b++;
			const byte op = kinds[p - 2];
			if (op == kTokPlus)
				values[b] = (int16)wrappingSum(values[b], values[p - 1]);
			else if (op == kTokMinus)
				values[b] = (int16)wrappingDifference(values[b], values[p - 1]);
			else if (op == kTokOr)
				values[b] |= values[p - 1];
			else if (isMultiplicative(op))
				values[p - 3] = arith16(op, values[p - 3], values[p - 1]);
			else
				break;
			p -= 2;
		}
		if (t == kTokCloseParen) {
			p--;
			continue;
		}
		if (t != stopToken)
			debugChannel(5, kDebugParser, "stoptoken error: %d != %d", t, stopToken);
		break;
	}
	// Puts back the state found on entry: false for the outermost expression, true for a nested
	// one.
	_inValExpr = !outermost;
	_nesting--;
	return values[0];
}

// A byte outside the version's set gives offset 0 and consumes nothing after itself. Otherwise the
// index is scaled by the variable's width and the result cut to 16 bits.
int16 Parse::evalVarIndex(const Version &version) {
	if (!enterNesting())
		return 0;
	const byte t = fetchByte();
	debugChannel(5, kDebugParser, "var parse = %d", t);
	int16 offset = 0;
	if (version.isVarIndexToken(t)) {
		const int16 index = fetchInt16();
		switch (t) {
		case kTokVar32:
		case kTokVar32Low16:
		case kTokVarString:
			offset = (int16)(index * 4);
			debugChannel(5, kDebugParser, "oper = %d", peekByte());
			if (t == kTokVarString)
				offset = (int16)(offset + fetchTargetCharIndex(version));
			break;
		case kTokArray32:
			offset = (int16)((index + fetchArrayElement(version)) * 4);
			break;
		case kTokArrayString:
			offset = (int16)(index * 4 + fetchArrayElement(version) * _vm->_global->_varRecordSize * 4);
			offset = (int16)(offset + fetchTargetCharIndex(version));
			break;
		case kTokArray8:
			offset = (int16)(index + fetchArrayElement(version));
			break;
		case kTokVar16:
			offset = (int16)(index * 2);
			break;
		case kTokVar8:
			offset = index;
			break;
		case kTokArray16:
			offset = (int16)((index + fetchArrayElement(version)) * 2);
			break;
		default:
			break;
		}
	}
	_nesting--;
	return offset;
}

// Consumes everything up to and including the stop token. The operand layouts are repeated here
// from readOperand, so a change to one must be made in both or the skip loses its place in the
// script.
void Parse::skipExpr(byte stopToken) {
	if (!enterNesting())
		return;
	int16 depth = 0;
	while (!scriptAtEnd()) {
		const byte t = fetchByte();
		if (t >= kTokArray8 && t <= kTokFunction) {
			switch (t) {
			case kTokVar16:
			case kTokVar8:
			case kTokImm16:
			case kTokVar32:
			case kTokVar32Low16:
				fetchInt16();
				break;
			case kTokImm32:
				fetchInt32();
				break;
			case kTokImm8:
				fetchByte();
				break;
			case kTokString:
				fetchString();
				break;
			case kTokVarString:
				fetchInt16();
				if (peekByte() == kTokCharIndex) {
					fetchByte();
					skipExpr(kTokEndSubscript);
				}
				break;
			case kTokFunction:
				fetchByte();
				skipExpr(kTokCloseParen);
				break;
			default: {
				// The arrays: index, dimensions, their sizes and subscripts.
				fetchInt16();
				const byte dimensions = fetchByte();
				for (int i = 0; i < dimensions; i++)
					fetchByte();
				for (int i = 0; i < dimensions && !scriptAtEnd(); i++)
					skipExpr(kTokEndSubscript);
				if (t == kTokArrayString && peekByte() == kTokCharIndex) {
					fetchByte();
					skipExpr(kTokEndSubscript);
				}
				break;
			}
			}
			continue;
		}
		if (t == kTokOpenParen) {
			depth++;
			continue;
		}
		if (t == kTokCloseParen) {
			// When a closing parenthesis is the stop token, only one without a partner in the
			// skipped part ends the skip.
			depth--;
			if (stopToken == kTokCloseParen && depth < 0)
				break;
			continue;
		}
		if (t == stopToken && stopToken != kTokCloseParen)
			break;
	}
	_nesting--;
}

namespace {

// The initializers follow the field order of Parse::Version. Version 2 uses one operand set for
// both kinds of expression.
const Parse::Version kVersion1 = { v1ExprOperand, v1ValOperand, v1EmptyValOperand, v1VarIndexToken, false };
const Parse::Version kVersion2 = { v2ExprOperand, v2ExprOperand, v2EmptyValOperand, v2VarIndexToken, true };

} // End of anonymous namespace

int16 Parse_v1::parseVarIndex() {
	return evalVarIndex(kVersion1);
}

int16 Parse_v1::parseValExpr(byte stopToken) {
	return evalValExpr(kVersion1, stopToken);
}

int16 Parse_v1::parseExpr(byte stopToken, byte *resultType) {
	return evalExpr(kVersion1, stopToken, resultType);
}

// Parse_v2 derives from Parse_v1 but overrides all three evaluations, so the version 1 table plays
// no part in it.
int16 Parse_v2::parseVarIndex() {
	return evalVarIndex(kVersion2);
}

int16 Parse_v2::parseValExpr(byte stopToken) {
	return evalValExpr(kVersion2, stopToken);
}

int16 Parse_v2::parseExpr(byte stopToken, byte *resultType) {
	return evalExpr(kVersion2, stopToken, resultType);
}

} // End of namespace Gob
