#include "gui/eval.h"

#include "test/support/test_system.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <setjmp.h>

#include <string>

namespace {

using GUI::LayoutEvaluator;

int evalText(LayoutEvaluator &e, const char *text) {
	return e.eval(text, "XxY", "key", 0);
}

TEST(LayoutEvaluator, Arithmetic) {
	TestSystem sys(320, 200);
	LayoutEvaluator e;
	e.setVar("ten", 10);
	struct Case { const char *text; int value; };
	const Case cases[] = {
		{"(w - 2 * 10)", 300},
		{"h", 200},
		{"10 - 2 - 3", 5},
		{"-7 / 2", -3},
		{"-7 % 2", -1},
		{"7 % -2", 1},
		{"-2 * 3", -6},
		{"+4", 4},
		{"kBigButtonWidth / 5", 21},
		{"2 + 3 * 4", 14},
		{"(2 + 3) * 4", 20},
		{"((w - ten * 2) / 2)", 150},
		{"12ab", 12},
		{"320x200", 320},
		{"5 7", 5},          // what follows a whole expression is ignored
		{"(1 + 2) 3", 3},
		{"4;5", 4},
		{"  true ", 1},
		{"\tkThumbnailWidth", 160},
		// 32-bit arithmetic that wraps instead of overflowing.
		{"2147483647 + 1", -2147483647 - 1},
		{"-2147483648 / -1", -2147483647 - 1},
		{"7 % -1", 0},
		{"65536 * 65536", 0},
		{"99999999999", 1215752191},
	};
	for (const Case &c : cases)
		EXPECT_EQ(evalText(e, c.text), c.value) << c.text;

	// The overlay size is read at every lookup.
	sys.setOverlaySize(640, 480);
	EXPECT_EQ(evalText(e, "(w - 2 * 10)"), 620);
	EXPECT_EQ(e.getVar("h"), 480);
}

TEST(LayoutEvaluator, QuotedString) {
	TestSystem sys(320, 200);
	LayoutEvaluator e;
	EXPECT_EQ(evalText(e, "\"abc\""), GUI::kLayoutString);
	EXPECT_STREQ(e.getStringToken(), "abc");
	EXPECT_EQ(evalText(e, "  \"\""), GUI::kLayoutString);
	EXPECT_STREQ(e.getStringToken(), "");
}

TEST(LayoutEvaluator, VariablesAliasesAndReset) {
	TestSystem sys(320, 200);
	LayoutEvaluator e;
	EXPECT_EQ(e.getVar("nothing"), GUI::kLayoutUndefined);
	EXPECT_EQ(e.getVar("nothing", 7), 7);
	e.setVar("browser_path.x", 10);
	e.setAlias("prev.x", "browser_path.x");
	EXPECT_EQ(e.getVar("prev.x"), 10);
	EXPECT_EQ(e.getVar("prev.x", false), GUI::kLayoutUndefined);
	EXPECT_EQ(evalText(e, "prev.x * 2"), 20);
	// One step only: an alias of an alias is not followed.
	e.setAlias("again", "prev.x");
	EXPECT_EQ(e.getVar("again"), GUI::kLayoutUndefined);
	// A target "w" is no built-in variable.
	e.setAlias("width", "w");
	EXPECT_EQ(e.getVar("width"), GUI::kLayoutUndefined);

	e.defineVar("320xY", "def_buttonWidth", "kButtonWidth + 1");
	EXPECT_EQ(e.getVar("buttonWidth"), 73);

	e.setVar("kButtonWidth", 5);
	e.setStringVar("font", "a.bdf");
	EXPECT_EQ(e.getStringVar("missing"), "");
	e.reset();
	EXPECT_EQ(e.getVar("kButtonWidth"), 72);
	EXPECT_EQ(e.getVar("buttonWidth"), GUI::kLayoutUndefined);
	EXPECT_EQ(e.getVar("prev.x"), GUI::kLayoutUndefined);
	EXPECT_EQ(e.getStringVar("font"), "a.bdf");
	EXPECT_EQ(e.getNumVars(), 25u);
}

TEST(LayoutEvaluatorDeathTest, Errors) {
	struct Case { const char *text; const char *message; };
	const Case cases[] = {
		{"1 + \"abc\"", "Syntax error in section \\[XxY\\] expression: \"key\" start is at: 9 near token 'abc'"},
		{"", "Bad expression"},
		{"   ", "Bad expression"},
		{"( 1", "Missing '\\)'"},
		{")", "Extra '\\)'"},
		{"1 + )", "Extra '\\)'"},
		{"--2", "Syntax error"},
		{"nothing + 1", "Undefined variable in section \\[XxY\\] expression: \"key\" start is at: 7 near token 'nothing'"},
		{"marked", "Undefined variable"},
		{"\"abc", "Missing '\"'"},
		{"\"ab\ncd\"", "Missing '\"'"},
		{"_x", "Syntax error"},
		{"1 / 0", "Division by zero"},
		{"1 % (2 - 2)", "Division by zero"},
	};
	for (const Case &c : cases) {
		EXPECT_DEATH({
			TestSystem sys(320, 200);
			LayoutEvaluator e;
			e.setVar("marked", GUI::kLayoutUndefined);
			evalText(e, c.text);
		}, c.message) << c.text;
	}
	// The start position is added to the place of the error.
	EXPECT_DEATH({
		TestSystem sys(320, 200);
		LayoutEvaluator e;
		e.eval("foo", "320xY", "launcher_list.w", 12);
	}, "section \\[320xY\\] expression: \"launcher_list.w\" start is at: 15 near token 'foo'");
}

jmp_buf g_errorJump;
std::string g_errorMessage;
void catchLayoutError(const char *message) {
	g_errorMessage = message;
	longjmp(g_errorJump, 1);
}

// Evaluates text with the layout error handler set: false when it reported
// an error (the message is in g_errorMessage).
bool evalCatchingErrors(const char *text, int *value) {
	LayoutEvaluator e;
	volatile bool evaluated = false;
	g_errorMessage.clear();
	GUI::setLayoutErrorHandler(catchLayoutError);
	if (setjmp(g_errorJump) == 0) {
		*value = evalText(e, text);
		evaluated = true;
	}
	GUI::setLayoutErrorHandler(0);
	return evaluated;
}

// Each text evaluates to its value without a reported error.
struct EvalCase {
	const char *text;
	int value;
};
void expectValues(std::initializer_list<EvalCase> cases) {
	for (const EvalCase &c : cases) {
		int value = 0;
		if (evalCatchingErrors(c.text, &value))
			EXPECT_EQ(value, c.value) << c.text;
		else
			ADD_FAILURE() << c.text << ": " << g_errorMessage;
	}
}

// Each text reports its error with the message given.
struct ErrorCase {
	const char *text;
	const char *message;
};
void expectErrors(std::initializer_list<ErrorCase> cases) {
	for (const ErrorCase &c : cases) {
		int value = 0;
		if (evalCatchingErrors(c.text, &value))
			ADD_FAILURE() << "\"" << c.text << "\": no error reported";
		else
			EXPECT_EQ(g_errorMessage, c.message) << "\"" << c.text << "\"";
	}
}

TEST(LayoutEvaluator, ErrorHandlerSeesTheMessageFirst) {
	TestSystem sys(320, 200);
	int value = 0;
	EXPECT_FALSE(evalCatchingErrors("1 +", &value)) << "no error reported";
	EXPECT_EQ(g_errorMessage, "Syntax error in section [XxY] expression: \"key\" start is at: 3 near token ''");
}

// A sign is any token whose text begins with a minus, a quoted one too:
// the term after it is negated.
TEST(LayoutEvaluator, AQuotedTextBeginningWithMinusIsASign) {
	TestSystem sys(320, 200);
	expectValues({
		{"2 * \"-\" 3", -6},
		{"1 + \"-\" 4", -3},
		{"10 - \"-x\" (2 + 3)", 15},
	});
}

// The operators and the closing bracket are told by their text: a quoted
// "+", "*" or ")" acts as the bare one would; only an opening bracket and a
// leading plus sign must be bare.
TEST(LayoutEvaluator, AQuotedOperatorOrClosingBracketActsByItsText) {
	TestSystem sys(320, 200);
	expectValues({
		{"1 \"+\" 2", 3},
		{"5 \"-\" 2", 3},
		{"2 \"*\" 3", 6},
		{"7 \"/\" 2", 3},
		{"7 \"%\" 2", 1},
		{"(1 + 2 \")\" * 2", 6},
	});

	// A quoted ")" where a term should stand is an extra bracket.
	int value = 0;
	EXPECT_FALSE(evalCatchingErrors("1 + \")\"", &value)) << "no error reported";
	EXPECT_EQ(g_errorMessage, "Extra ')' in section [XxY] expression: \"key\" start is at: 7 near token ')'");
}

// Blanks at the end of a text are skipped, and the end of the text is then
// read as a delimiter character like any other: an error on it is placed
// one past the end of the text.
TEST(LayoutEvaluator, AnErrorAfterTrailingBlanksIsPlacedPastTheEnd) {
	TestSystem sys(320, 200);
	expectErrors({
		{"1 + ", "Syntax error in section [XxY] expression: \"key\" start is at: 5 near token ''"},
		{"1 +\t\t", "Syntax error in section [XxY] expression: \"key\" start is at: 6 near token ''"},
		{"(1 + 2 ", "Missing ')' in section [XxY] expression: \"key\" start is at: 8 near token ''"},
		{"   ", "Bad expression in section [XxY] expression: \"key\" start is at: 4 near token ''"},
		// Without blanks the end is met before any skipping: nothing is passed.
		{"1 +", "Syntax error in section [XxY] expression: \"key\" start is at: 3 near token ''"},
		{"", "Bad expression in section [XxY] expression: \"key\" start is at: 0 near token ''"},
	});
}

// A quoted text that is not closed names, in its message, only the
// characters read of it: nothing of a longer token read before it.
TEST(LayoutEvaluator, AnUnclosedQuoteNamesOnlyTheTextReadSoFar) {
	TestSystem sys(320, 200);
	expectErrors({
		{"kButtonWidth + \"xyz", "Missing '\"' in section [XxY] expression: \"key\" start is at: 19 near token 'xyz'"},
		{"kThumbnailWidth * \"ab\ncd\"", "Missing '\"' in section [XxY] expression: \"key\" start is at: 21 near token 'ab'"},
	});
}

TEST(LayoutEvaluator, LongTextStaysTerminated) {
	TestSystem sys(320, 200);
	LayoutEvaluator e;
	// Only the first 256 characters are read: the addition beyond is lost.
	std::string text = "7" + std::string(300, ' ') + "+ 1";
	EXPECT_EQ(evalText(e, text.c_str()), 7);
	std::string name(300, 'v');
	e.setVar(name.substr(0, 256).c_str(), 3);
	EXPECT_EQ(evalText(e, name.c_str()), 3);
}

} // namespace
