#ifndef GOB_PARSE_H
#define GOB_PARSE_H

#include "common/types.h"

namespace Gob {

class GobEngine;

// The expression byte code of the scripts, evaluated in place at the
// script pointer; results go to the state record's result integer and
// string.
class Parse {
public:
	// Tokens of the expression byte code.
	enum Token {
		kTokNegate = 1, kTokPlus = 2, kTokMinus = 3, kTokOr = 4, kTokMultiply = 5, kTokDivide = 6,
		kTokModulo = 7, kTokAnd = 8, kTokOpenParen = 9, kTokCloseParen = 10, kTokNot = 11,
		kTokEndSubscript = 12, kTokCharIndex = 13,
		kTokArray8 = 16, kTokVar16 = 17, kTokVar8 = 18, kTokImm32 = 19, kTokImm16 = 20, kTokImm8 = 21,
		kTokString = 22, kTokVar32 = 23, kTokVar32Low16 = 24, kTokVarString = 25, kTokArray32 = 26,
		kTokArray16 = 27, kTokArrayString = 28, kTokFunction = 29,
		kTokLogicalOr = 30, kTokLogicalAnd = 31, kTokLess = 32, kTokLessOrEqual = 33, kTokGreater = 34,
		kTokGreaterOrEqual = 35, kTokEqual = 36, kTokNotEqual = 37, kTokEnd = 99
	};

	// Result kinds.
	enum Kind {
		kKindNotResult = 10,
		kKindInteger = 20,
		kKindString = 22,
		kKindFalse = 23,
		kKindTrue = 24
	};

	enum {
		kStackSize = 20,
		kMaxNesting = 32
	};

	explicit Parse(GobEngine *vm);

	// The evaluations come first in the virtual table, the destructors after.
	virtual int16 parseVarIndex() = 0;
	virtual int16 parseValExpr(byte stopToken = kTokEnd) = 0;
	virtual int16 parseExpr(byte stopToken, byte *resultType) = 0;
	virtual ~Parse() {}

	int32 encodePtr(const byte *ptr, int type);
	byte *decodePtr(int32 n);
	void skipExpr(byte stopToken);
	void printExpr(byte) {}

	// What tells the versions' token sets and comparisons apart.
	struct Version {
		// Tokens read as operands by parseExpr and parseValExpr.
		bool (*isExprOperand)(byte token);
		bool (*isValOperand)(byte token);
		// Tokens parseValExpr takes as operands but reads nothing for.
		bool (*isEmptyValOperand)(byte token);
		bool (*isVarIndexToken)(byte token);
		// Operator 37 compares strings ignoring letter case.
		bool caseInsensitiveNotEqual;
	};

protected:
	int16 evalExpr(const Version &version, byte stopToken, byte *resultType);
	int16 evalValExpr(const Version &version, byte stopToken);
	int16 evalVarIndex(const Version &version);

	GobEngine *_vm;

private:
	enum { kMaxDimensions = 255 };

	bool scriptAtEnd() const;
	byte fetchByte();
	int16 fetchInt16();
	int32 fetchInt32();
	byte peekByte() const;
	// The TOT offset of the literal at the script pointer (the end of the
	// TOT for one without its NUL); moves past it.
	uint32 fetchString();
	// Offset of an array element: the descriptor and its subscripts.
	int16 fetchArrayElement(const Version &version);
	int16 fetchCharIndex(const Version &version);
	// A store target's optional character index (0 without the marker).
	int16 fetchTargetCharIndex(const Version &version);
	bool enterNesting();

	int32 readVar32(int32 offset) const;
	int16 readVar16(int32 offset) const;
	byte readVar8(int32 offset) const;
	// Copies the string a reference names into out (size bytes, always
	// terminated).
	void copyString(int32 ref, char *out, uint32 size);
	bool refersToResult(int32 ref) const;
	void concatenate(int32 &left, int32 right);
	bool compareStrings(const Version &version, byte op, int32 &left, int32 right);

	void readOperand(const Version &version, byte token, byte &kind, int32 &value);
	int32 callFunction(byte function, int32 arg, bool inValExpr);

	int _nesting;
	// Set while a value expression is evaluated: only the outermost one of
	// nested value expressions reaches the debug hook.
	bool _inValExpr;
};

class Parse_v1 : public Parse {
public:
	explicit Parse_v1(GobEngine *vm) : Parse(vm) {}
	int16 parseVarIndex() override;
	int16 parseValExpr(byte stopToken = kTokEnd) override;
	int16 parseExpr(byte stopToken, byte *resultType) override;
};

class Parse_v2 : public Parse_v1 {
public:
	explicit Parse_v2(GobEngine *vm) : Parse_v1(vm) {}
	int16 parseVarIndex() override;
	int16 parseValExpr(byte stopToken = kTokEnd) override;
	int16 parseExpr(byte stopToken, byte *resultType) override;
};

} // End of namespace Gob

#endif
