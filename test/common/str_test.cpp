/*
 * Checks Common::String from the outside, through its text, its size and above all the address
 * that c_str() returns, and then the hash and trim helpers for plain C strings. The address tells
 * where the text is held: inside the object when a fresh text has up to 31 characters, otherwise
 * in a heap buffer that copies share until one of them writes. Many tests run a table of cases
 * through one loop, and death tests match the text of the failed assertion. The last test drives a
 * String and a std::string through the same random edits and compares them after each step.
 */
#include <gtest/gtest.h>

#include <stdint.h>
#include <string.h>

#include <string>
#include <vector>

#include "common/str.h"

using Common::String;

namespace {

// True when the characters live inside the String object itself.
bool isInline(const String &s) {
	const char *begin = reinterpret_cast<const char *>(&s);
	return s.c_str() >= begin && s.c_str() < begin + sizeof(String);
}

std::string repeat(char c, size_t n) {
	return std::string(n, c);
}

// How many characters the string's present buffer holds: appends that fit
// keep the buffer, the first one that does not moves the text. Works on a
// copy of a unique string, so the original is untouched.
size_t observedCapacity(const String &s) {
	// Built from the characters, not copied from s: a String copy of heap text would share the
	// buffer, and its first append would move the text however much room was left. The answer is
	// therefore the capacity of a fresh string with this text, not of a larger buffer that s may
	// have kept.
	String probe(s.c_str());
	const char *buffer = probe.c_str();
	size_t len = probe.size();
	while (probe.c_str() == buffer) {
		probe += 'x';
		++len;
	}
	// The append that moved the text has been counted too, so it is taken off again. For 32
	// characters, 31 appends reach 63, the next one moves the text with len at 64, and the result
	// is 63.
	return len - 1;
}

} // namespace

TEST(String, ConstructsFromTextAndLength) {
	struct Case {
		const char *text;
		uint32 len;
		const char *expected;
	};
	// A length of 0 means "measure the text", so "abc" with 0 gives the whole "abc", not an empty
	// string. With a null text the length is ignored: 5 still gives "".
	const Case cases[] = {
		{"abc", 2, "ab"},
		{"abc", 0, "abc"},
		{"abc", 3, "abc"},
		{nullptr, 0, ""},
		{nullptr, 5, ""},
		{"", 0, ""},
	};
	for (const Case &c : cases) {
		String s(c.text, c.len);
		EXPECT_STREQ(s.c_str(), c.expected) << (c.text ? c.text : "(null)") << " len " << c.len;
		EXPECT_EQ(s.size(), strlen(c.expected));
		EXPECT_EQ(s.empty(), c.expected[0] == 0);
		EXPECT_TRUE(isInline(s));
	}
	String byDefault;
	EXPECT_STREQ(byDefault.c_str(), "");
	EXPECT_TRUE(String::emptyString.empty());
	EXPECT_STREQ(String::emptyString.c_str(), "");
}

TEST(String, TakesAPrefixOfAnUnterminatedBuffer) {
	// Only the first len bytes are looked at.
	const char raw[4] = {'w', 'x', 'y', 'z'};
	String s(raw, 3);
	// The source has no terminator, so the one that ends the text after 'y' has to come from the
	// String.
	EXPECT_STREQ(s.c_str(), "wxy");
}

TEST(StringDeathTest, LengthBeyondTheTextIsFatal) {
	// The statement runs in a child process, whose error output must match the pattern. "abc" has
	// 3 characters, so a length of 4 asks for more than there is.
	EXPECT_DEATH(String("abc", 4), "len <= tmp");
}

TEST(String, ThirtyOneCharactersStayInline) {
	struct Case {
		size_t len;
		bool inlineExpected;
	};
	// 31 characters and their terminator take 32 bytes. 32 characters are the first length that
	// goes to the heap.
	const Case cases[] = {{1, true}, {31, true}, {32, false}, {40, false}};
	for (const Case &c : cases) {
		std::string text = repeat('q', c.len);
		String s(text.c_str());
		EXPECT_EQ(isInline(s), c.inlineExpected) << c.len;
		EXPECT_EQ(s.size(), c.len);
		EXPECT_EQ(std::string(s.c_str()), text);
	}
}

TEST(String, HeapCapacityRoundsToBlocksOf32Bytes) {
	struct Case {
		uint32 needed;
		uint32 capacity;
	};
	// The rows fit one rule: add 16, round up to a multiple of 32, then take off 1 for the
	// terminator. 48 gives 64 and so 63, while 49 gives 65, rounded up to 96, and so 95. The pairs
	// 48/49 and 80/81 stand on both sides of a step.
	const Case cases[] = {
		{32, 63}, {46, 63}, {47, 63}, {48, 63}, {49, 95}, {80, 95}, {81, 127}, {100, 127}, {200, 223},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(String::computeCapacity(c.needed), c.capacity) << c.needed;
		// Whole 32-byte blocks, with room to spare beyond the length.
		EXPECT_EQ((c.capacity + 1) % 32, 0u);
		// The tightest rows meet this exactly: 48 + 15 is 63 and 80 + 15 is 95.
		EXPECT_GE(c.capacity, c.needed + 15);
	}
	// A 32-character string really gets 63 places: 31 appends later the
	// text still has not moved.
	EXPECT_EQ(observedCapacity(String(repeat('a', 32).c_str())), 63u);
	EXPECT_EQ(observedCapacity(String(repeat('a', 100).c_str())), 127u);
	// Inline strings hold 31.
	EXPECT_EQ(observedCapacity(String("abc")), 31u);
}

TEST(String, CopiesShareLongTextUntilOneWrites) {
	std::string text = repeat('k', 40);
	String *first = new String(text.c_str());
	String *second = new String(*first);
	// Equal addresses prove the sharing; equal text alone would also hold for two separate
	// buffers.
	EXPECT_EQ(first->c_str(), second->c_str());

	second->toUppercase();
	// The writer is the one that moves away. If it changed the common buffer in place, first would
	// turn to capitals as well.
	EXPECT_NE(first->c_str(), second->c_str());
	EXPECT_EQ(std::string(first->c_str()), text);
	EXPECT_EQ(std::string(second->c_str()), repeat('K', 40));

	// Each buffer is freed exactly once (the sanitizer checks).
	delete first;
	delete second;
}

TEST(String, ShortCopiesAreIndependentAtOnce) {
	String a("short");
	String b(a);
	// Inline text lies within its own object, so a copy cannot point at it and has to take the
	// characters.
	EXPECT_NE(a.c_str(), b.c_str());
	EXPECT_TRUE(isInline(b));
	b += '!';
	EXPECT_STREQ(a.c_str(), "short");
	EXPECT_STREQ(b.c_str(), "short!");
}

TEST(String, UnsharingAShortTextMovesIntoTheInlineBuffer) {
	String a(repeat('h', 40).c_str());
	const char *heapBuffer = a.c_str();
	// Assigning a text that fits keeps the heap buffer.
	std::string shorter = repeat('s', 21);
	a = shorter.c_str();
	EXPECT_EQ(a.c_str(), heapBuffer);
	EXPECT_FALSE(isInline(a));

	// Sharing depends on where the text is held, not on how long it is: 21 characters would fit
	// inline, but they sit in a heap buffer, so the copy points to that buffer.
	String b(a);
	EXPECT_EQ(a.c_str(), b.c_str());

	// The deletion has to leave the shared buffer before it writes. The text fits in the object,
	// so b goes back to inline storage instead of getting a heap buffer of its own.
	b.deleteChar(0);
	EXPECT_TRUE(isInline(b));
	EXPECT_EQ(std::string(b.c_str()), repeat('s', 20));
	EXPECT_EQ(a.c_str(), heapBuffer);
	EXPECT_EQ(std::string(a.c_str()), shorter);
}

TEST(String, EveryWriterLeavesSharersAlone) {
	struct Case {
		const char *name;
		// Lambdas without captures convert to a plain function pointer, so a row can hold its edit
		// directly.
		void (*write)(String &s);
		const char *expected;
	};
	// 40 characters: heap-held, so copies share.
	static const char *const kText = "0123456789abcdefghijABCDEFGHIJ0123456789";
	const Case cases[] = {
		{"toLowercase", [](String &s) { s.toLowercase(); }, "0123456789abcdefghijabcdefghij0123456789"},
		{"toUppercase", [](String &s) { s.toUppercase(); }, "0123456789ABCDEFGHIJABCDEFGHIJ0123456789"},
		{"insertChar", [](String &s) { s.insertChar('_', 10); }, "0123456789_abcdefghijABCDEFGHIJ0123456789"},
		{"deleteChar", [](String &s) { s.deleteChar(39); }, "0123456789abcdefghijABCDEFGHIJ012345678"},
		{"deleteLastChar", [](String &s) { s.deleteLastChar(); }, "0123456789abcdefghijABCDEFGHIJ012345678"},
		{"append char", [](String &s) { s += '+'; }, "0123456789abcdefghijABCDEFGHIJ0123456789+"},
		{"append text", [](String &s) { s += "xy"; }, "0123456789abcdefghijABCDEFGHIJ0123456789xy"},
		{"append String", [](String &s) { s += String("xy"); }, "0123456789abcdefghijABCDEFGHIJ0123456789xy"},
		{"assign text", [](String &s) { s = "new"; }, "new"},
		{"assign char", [](String &s) { s = 'c'; }, "c"},
		{"assign String", [](String &s) { s = String("other"); }, "other"},
		{"clear", [](String &s) { s.clear(); }, ""},
	};
	for (const Case &c : cases) {
		String original(kText);
		String sharer(original);
		// Stops the test if the two do not share, because the checks on the original below would
		// then prove nothing about unsharing.
		ASSERT_EQ(original.c_str(), sharer.c_str());
		c.write(sharer);
		EXPECT_STREQ(sharer.c_str(), c.expected) << c.name;
		EXPECT_EQ(sharer.size(), strlen(c.expected)) << c.name;
		EXPECT_STREQ(original.c_str(), kText) << c.name;
		EXPECT_EQ(original.size(), strlen(kText)) << c.name;
	}
}

TEST(String, AssignmentMovesBetweenStorages) {
	String longText(repeat('L', 50).c_str());
	String shortText("tiny");

	String s(shortText);
	s = longText;
	EXPECT_EQ(s.c_str(), longText.c_str());
	EXPECT_EQ(s.size(), 50u);

	// s gives up its share of the heap buffer here, which must stay alive for longText; t is
	// copied from it further down.
	s = shortText;
	EXPECT_TRUE(isInline(s));
	EXPECT_STREQ(s.c_str(), "tiny");

	const String &sameS = s;
	s = sameS;
	EXPECT_STREQ(s.c_str(), "tiny");
	String t(longText);
	const String &sameT = t;
	// Self-assignment of heap text must keep the very same buffer. A version that copied the
	// characters would have the right text but another address.
	t = sameT;
	EXPECT_EQ(t.c_str(), longText.c_str());

	// Assigning a String that shares the buffer already changes nothing.
	t = longText;
	EXPECT_EQ(t.c_str(), longText.c_str());

	// Assigning null is allowed and empties the string, unlike comparing with null, which
	// MisuseIsFatal expects to die.
	s = static_cast<const char *>(nullptr);
	EXPECT_TRUE(s.empty());

	s.clear();
	// t still shares with longText, so clearing may only drop the share and return to the inline
	// buffer; writing a terminator into the shared text would empty longText too.
	t.clear();
	EXPECT_TRUE(isInline(t));
	EXPECT_STREQ(t.c_str(), "");
	EXPECT_EQ(std::string(longText.c_str()), repeat('L', 50));
}

TEST(String, HandlesItsOwnTextAsArgument) {
	struct Case {
		size_t len;
	};
	// Inline, heap with room to spare, and heap that must grow.
	const Case cases[] = {{10}, {33}, {62}};
	for (const Case &c : cases) {
		std::string text;
		for (size_t i = 0; i < c.len; ++i)
			text += (char)('a' + i % 26);

		String s(text.c_str());
		// The first appended character lands on the terminator of the text being read. A copy that
		// looked for that terminator as it went would not find it, so the length has to be known
		// beforehand.
		s += s;
		EXPECT_EQ(std::string(s.c_str()), text + text) << c.len;

		String t(text.c_str());
		// The argument points into the string's own buffer. When the append needs a larger one,
		// the old buffer must not be released before the characters have been read from it.
		t += t.c_str() + 1;
		EXPECT_EQ(std::string(t.c_str()), text + text.substr(1)) << c.len;

		String u(text.c_str());
		// Source and target overlap, with the source two characters ahead; 10 characters become 8.
		u = u.c_str() + 2;
		EXPECT_EQ(std::string(u.c_str()), text.substr(2)) << c.len;

		String shared(text.c_str());
		String v(shared);
		// For the heap lengths the argument lies in a buffer that shared also uses, so v has to
		// read from it without shifting the text there.
		v = v.c_str() + 3;
		EXPECT_EQ(std::string(v.c_str()), text.substr(3)) << c.len;
		EXPECT_EQ(std::string(shared.c_str()), text) << c.len;
	}
}

TEST(String, AppendsAndConcatenates) {
	String s("ab");
	s += 'c';
	s += "";
	s += String();
	s += "de";
	s += String("fg");
	EXPECT_STREQ(s.c_str(), "abcdefg");
	EXPECT_EQ(s.size(), 7u);

	EXPECT_STREQ((String("x") + String("y")).c_str(), "xy");
	EXPECT_STREQ((String("layout") + ".x").c_str(), "layout.x");
	// With a literal on the left no member of String can be called, so this needs a free operator.
	EXPECT_STREQ(("pre" + String("fix")).c_str(), "prefix");

	// Growing past the inline buffer and across heap buffers keeps the text.
	String grown;
	std::string expected;
	// 300 characters go past the 31 inline places and then through several heap sizes, so the text
	// is carried over many times.
	for (int i = 0; i < 300; ++i) {
		char c = (char)('A' + i % 26);
		grown += c;
		expected += c;
		ASSERT_EQ(grown.size(), expected.size());
	}
	EXPECT_EQ(std::string(grown.c_str()), expected);
}

TEST(String, ComparesBytesAndIgnoringCase) {
	struct Case {
		const char *a;
		const char *b;
		int sign;           // of compareTo
		int ignoreCaseSign; // of compareToIgnoreCase
	};
	// Plain comparison goes by byte value, where capitals come before small letters: 'Z' (90) is
	// less than 'a' (97), so "Zeta" sorts before "alpha". Ignoring case, z comes after a and the
	// sign turns round.
	const Case cases[] = {
		{"ABC", "abd", -1, -1},
		{"ABC", "abc", -1, 0},
		{"abc", "abc", 0, 0},
		{"abc", "ab", 1, 1},
		{"", "", 0, 0},
		{"", "a", -1, -1},
		{"Zeta", "alpha", -1, 1},
	};
	// Reduces a result to -1, 0 or 1, so that the tests rely on its sign and not on its size.
	auto sign = [](int v) { return (v > 0) - (v < 0); };
	for (const Case &c : cases) {
		String a(c.a), b(c.b);
		EXPECT_EQ(sign(a.compareTo(b)), c.sign) << c.a << " " << c.b;
		EXPECT_EQ(sign(a.compareTo(c.b)), c.sign) << c.a << " " << c.b;
		EXPECT_EQ(sign(a.compareToIgnoreCase(b)), c.ignoreCaseSign) << c.a << " " << c.b;
		EXPECT_EQ(sign(a.compareToIgnoreCase(c.b)), c.ignoreCaseSign) << c.a << " " << c.b;
		EXPECT_EQ(a.equals(b), c.sign == 0);
		EXPECT_EQ(a.equals(c.b), c.sign == 0);
		EXPECT_EQ(a.equalsIgnoreCase(b), c.ignoreCaseSign == 0);
		EXPECT_EQ(a.equalsIgnoreCase(c.b), c.ignoreCaseSign == 0);
		EXPECT_EQ(a == b, c.sign == 0);
		EXPECT_EQ(a == c.b, c.sign == 0);
		EXPECT_EQ(c.b == a, c.sign == 0);
		EXPECT_EQ(a != b, c.sign != 0);
		EXPECT_EQ(c.b != a, c.sign != 0);
		EXPECT_EQ(a < b, c.sign < 0);
		EXPECT_EQ(a <= b, c.sign <= 0);
		EXPECT_EQ(a > b, c.sign > 0);
		EXPECT_EQ(a >= b, c.sign >= 0);
	}
}

TEST(String, FindsPrefixesSuffixesAndInnerText) {
	struct Case {
		const char *text;
		const char *arg;
		bool prefix;
		bool suffix;
		bool contains;
	};
	// Empty text counts as prefix, suffix and content of any string, even of an empty one. The
	// arguments longer than "abc" must be turned down without looking before the start of the
	// text.
	const Case cases[] = {
		{"monkey.000", "", true, true, true},
		{"", "", true, true, true},
		{"monkey.000", "monkey", true, false, true},
		{"monkey.000", ".000", false, true, true},
		{"monkey.000", "key", false, false, true},
		{"monkey.000", "MONKEY", false, false, false},
		{"abc", "abcd", false, false, false},
		{"abc", "xabc", false, false, false},
		{"abc", "abc", true, true, true},
	};
	for (const Case &c : cases) {
		String s(c.text);
		EXPECT_EQ(s.hasPrefix(c.arg), c.prefix) << c.text << " / " << c.arg;
		EXPECT_EQ(s.hasSuffix(c.arg), c.suffix) << c.text << " / " << c.arg;
		EXPECT_EQ(s.contains(c.arg), c.contains) << c.text << " / " << c.arg;
	}
}

TEST(String, InsertsAndDeletesCharacters) {
	struct Case {
		const char *text;
		char insertWhat; // 0: delete instead
		uint32 pos;
		const char *expected;
	};
	// Insertion accepts the position equal to the length, as in "ab" with 'c' at 2, which appends.
	// Deletion stops one earlier: 3 is the last valid position in "abcx".
	const Case cases[] = {
		{"bc", 'a', 0, "abc"},
		{"ac", 'b', 1, "abc"},
		{"ab", 'c', 2, "abc"},
		{"", 'z', 0, "z"},
		{"xabc", 0, 0, "abc"},
		{"abxc", 0, 2, "abc"},
		{"abcx", 0, 3, "abc"},
		{"x", 0, 0, ""},
	};
	for (const Case &c : cases) {
		String s(c.text);
		if (c.insertWhat)
			s.insertChar(c.insertWhat, c.pos);
		else
			s.deleteChar(c.pos);
		EXPECT_STREQ(s.c_str(), c.expected) << c.text << " at " << c.pos;
		EXPECT_EQ(s.size(), strlen(c.expected));
	}

	// Inserting into a full inline buffer moves the text to the heap.
	std::string text = repeat('i', 31);
	String full(text.c_str());
	full.insertChar('!', 31);
	EXPECT_FALSE(isInline(full));
	EXPECT_EQ(std::string(full.c_str()), text + "!");

	String s("abc");
	s.deleteLastChar();
	EXPECT_STREQ(s.c_str(), "ab");
	EXPECT_EQ(s.lastChar(), 'b');
}

TEST(String, ReadsCharacters) {
	String s("xyz");
	EXPECT_EQ(s[0], 'x');
	EXPECT_EQ(s[2], 'z');
	EXPECT_EQ(s.lastChar(), 'z');
	// An empty string has no last character and answers 0, whereas indexing past the end is fatal.
	EXPECT_EQ(String().lastChar(), 0);
	EXPECT_NE(String().c_str(), nullptr);
}

TEST(String, ChangesLetterCaseOnly) {
	String s("Hello, World 42!");
	s.toLowercase();
	EXPECT_STREQ(s.c_str(), "hello, world 42!");
	s.toUppercase();
	EXPECT_STREQ(s.c_str(), "HELLO, WORLD 42!");
}

TEST(StringDeathTest, MisuseIsFatal) {
	struct Case {
		const char *name;
		void (*misuse)();
		const char *message;
	};
	// The messages are regular expressions, hence the escaped parentheses around int. Position 2
	// in "ab" is already too far for deleteChar, but insertChar only refuses from 3 on.
	const Case cases[] = {
		{"deleteLastChar on empty", [] { String s; s.deleteLastChar(); }, "_len > 0|p < _len"},
		{"deleteChar at length", [] { String s("ab"); s.deleteChar(2); }, "p < _len"},
		{"insertChar past length", [] { String s("ab"); s.insertChar('c', 3); }, "p <= _len"},
		{"index past end", [] { String s("ab"); (void)s[2]; }, "idx < \\(int\\)_len"},
		{"negative index", [] { String s("ab"); (void)s[-1]; }, "idx >= 0"},
		{"null compare", [] { String s("ab"); (void)s.compareTo(static_cast<const char *>(nullptr)); }, "x != 0"},
		{"null hasPrefix", [] { String s("ab"); (void)s.hasPrefix(nullptr); }, "x != 0"},
		{"null hasSuffix", [] { String s("ab"); (void)s.hasSuffix(nullptr); }, "x != 0"},
		{"null contains", [] { String s("ab"); (void)s.contains(nullptr); }, "x != 0"},
		{"null equalsIgnoreCase", [] { String s("ab"); (void)s.equalsIgnoreCase(static_cast<const char *>(nullptr)); }, "x != 0"},
	};
	for (const Case &c : cases)
		EXPECT_DEATH(c.misuse(), c.message) << c.name;
}

// Deleting the last character is deleting the character at length - 1: on
// an empty string that position is out of range and is reported so.
TEST(StringDeathTest, DeletingTheLastCharOfAnEmptyStringIsAPositionOutOfRange) {
	EXPECT_DEATH(
		{
			String s;
			s.deleteLastChar();
		},
		"Assertion failed p < _len");
	// Three deletions use up "abc" and the fourth one dies, so a string emptied by edits must
	// behave like one that was created empty.
	EXPECT_DEATH(
		{
			String s("abc");
			s.deleteLastChar();
			s.deleteLastChar();
			s.deleteLastChar();
			s.deleteLastChar();
		},
		"Assertion failed p < _len");
}

TEST(String, HashesBytesTimes31) {
	struct Case {
		const char *text;
		uint hash;
		uint hashLowercase;
	};
	// Each step multiplies by 31 and adds the byte: "ab" is 97 * 31 + 98 = 3105, and "abc" is 3105
	// * 31 + 99 = 96354. "Abc" starts from 65 and gives 65602, but 96354 once lowercased. The last
	// row calls tolower itself because its result for 255 depends on the locale.
	const Case cases[] = {
		{"", 0, 0},
		{"a", 97, 97},
		{"ab", 3105, 3105},
		{"abc", 96354, 96354},
		{"Abc", 65602, 96354},
		// Bytes above 127 count as unsigned.
		{"\xff", 255, (uint)tolower(255)},
	};
	for (const Case &c : cases) {
		EXPECT_EQ(Common::hashString(c.text), c.hash) << c.text;
		EXPECT_EQ(Common::hashStringLowercase(c.text), c.hashLowercase) << c.text;
	}
	// The value wraps modulo 2^32.
	uint32 expected = 0;
	std::string longText = repeat('z', 20);
	for (char ch : longText)
		expected = expected * 31 + (uint8)ch;
	EXPECT_EQ(Common::hashString(longText.c_str()), expected);
	EXPECT_EQ(Common::Hash<String>()(String("abc")), 96354u);
}

TEST(String, TrimsPlainBuffers) {
	struct Case {
		const char *input;
		const char *ltrimmed;
		const char *rtrimmed;
		const char *trimmed;
	};
	const Case cases[] = {
		{"  key = value  ", "key = value  ", "  key = value", "key = value"},
		{"   ", "", "", ""},
		{"", "", "", ""},
		{"\t\r\n\v\fx\t\r\n\v\f", "x\t\r\n\v\f", "\t\r\n\v\fx", "x"},
		{"plain", "plain", "plain", "plain"},
	};
	for (const Case &c : cases) {
		// A writable copy, terminator included, since rtrim shortens the text in place and a
		// literal must not be written to.
		std::vector<char> buf(c.input, c.input + strlen(c.input) + 1);
		char *l = Common::ltrim(buf.data());
		EXPECT_STREQ(l, c.ltrimmed);
		EXPECT_EQ(strlen(buf.data()), strlen(c.input)) << "ltrim writes nothing";

		buf.assign(c.input, c.input + strlen(c.input) + 1);
		// rtrim returns the pointer it was given, while ltrim returns one further into the buffer.
		// Code that owns the buffer must therefore keep its own start pointer when it uses ltrim.
		EXPECT_EQ(Common::rtrim(buf.data()), buf.data());
		EXPECT_STREQ(buf.data(), c.rtrimmed);

		// Filled again because rtrim has cut off the trailing blanks that trim is meant to deal
		// with.
		buf.assign(c.input, c.input + strlen(c.input) + 1);
		EXPECT_STREQ(Common::trim(buf.data()), c.trimmed);
	}
	// A buffer of blanks: ltrim ends at its terminator.
	char blanks[] = "    ";
	EXPECT_EQ(Common::ltrim(blanks), blanks + 4);
}

TEST(String, MatchesAStandardStringThroughMixedEditsAndCopies) {
	// A fixed pseudo-random walk over the writers, with copies taken along
	// the way; every copy must keep the text it had when it was taken.
	uint32 seed = 12345;
	// Takes the upper 16 bits, since the low bits of such a generator repeat after short periods.
	// The range must not be 0, or the remainder divides by zero; this is why the cases below test
	// for an empty model or an empty list, or add 1.
	auto next = [&seed](uint32 range) {
		seed = seed * 1103515245u + 12345u;
		return (seed >> 16) % range;
	};
	String s;
	std::string model;
	std::vector<String> copies;
	std::vector<std::string> copyModels;
	for (int step = 0; step < 2000; ++step) {
		char c = (char)('a' + next(26));
		switch (next(9)) {
		case 0:
		case 1:
			s += c;
			model += c;
			break;
		case 2: {
			std::string chunk = repeat(c, next(20));
			s += chunk.c_str();
			model += chunk;
			break;
		}
		case 3:
			if (!model.empty()) {
				uint32 p = next((uint32)model.size());
				s.deleteChar(p);
				model.erase(p, 1);
			}
			break;
		case 4: {
			// The added 1 makes the position just behind the last character a possible draw.
			uint32 p = next((uint32)model.size() + 1);
			s.insertChar(c, p);
			model.insert(model.begin() + p, c);
			break;
		}
		case 5:
			// The copy shares heap text with s, so later edits of s put the unsharing to the test.
			// Growth of the vector copies and destroys Strings as well.
			copies.push_back(s);
			copyModels.push_back(model);
			break;
		case 6:
			// Keeps the text from growing without limit: at 81 characters the half from position
			// 40 stays, which is 41 characters.
			if (model.size() > 80) {
				std::string tail = model.substr(model.size() / 2);
				s = tail.c_str();
				model = tail;
			}
			break;
		case 7:
			if (!copies.empty()) {
				size_t i = next((uint32)copies.size());
				// Goes back to an earlier text and shares its buffer if that is on the heap, so
				// the next edit of s must not reach the stored copy.
				s = copies[i];
				model = copyModels[i];
			}
			break;
		case 8:
			s.toUppercase();
			for (char &ch : model)
				ch = (char)toupper((unsigned char)ch);
			break;
		}
		// Compared after each step and fatal, so the message names the step that went wrong and
		// not a later one that inherited the damage.
		ASSERT_EQ(std::string(s.c_str()), model) << "step " << step;
		ASSERT_EQ(s.size(), model.size()) << "step " << step;
	}
	// Checked only after the walk, when the later edits have had their chance to disturb a stored
	// copy.
	for (size_t i = 0; i < copies.size(); ++i)
		ASSERT_EQ(std::string(copies[i].c_str()), copyModels[i]) << "copy " << i;
}
