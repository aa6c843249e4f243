#ifndef GUI_EVAL_H
#define GUI_EVAL_H

#include "common/hash-str.h"
#include "common/str.h"

namespace GUI {

enum {
	// A variable that does not exist, or was marked undefined.
	kLayoutUndefined = -13375,
	// How far a theme's margin may reach either way (see getMargin).
	kLayoutMarginLimit = 8191,
	// eval() found a quoted string; its text is the current token.
	kLayoutString = -13376
};

// Every error in a layout is fatal: the message goes to error(). A handler
// set here sees the message first; it must not return (a test harness
// jumps back to its own frame from it). Null restores the default.
typedef void (*LayoutErrorHandler)(const char *message);
void setLayoutErrorHandler(LayoutErrorHandler handler);
void layoutError(const char *format, ...) GCC_PRINTF(1, 2) NORETURN_POST;

// The integer layout variables of a theme and the evaluator of the small
// expressions that define them ("(w - 2 * 10)", "prev.y2", a quoted text).
// "w" and "h" always answer the overlay size. Errors in an expression are
// fatal: a layout that cannot be read leaves nothing to draw.
class LayoutEvaluator {
public:
	LayoutEvaluator();

	// The value of text, or kLayoutString for a quoted string (getStringToken
	// then holds its text). section, key and start only name the place of
	// the expression in error messages.
	int eval(const Common::String &text, const Common::String &section, const Common::String &key, int start);

	// kLayoutUndefined when there is no such variable. With resolveAliases an
	// alias name stands for its target (one step).
	int getVar(const Common::String &name, bool resolveAliases = true) const;
	int getVar(const Common::String &name, int defaultValue) const;
	// A size, padding or style a theme may set: defaultValue when it is not
	// set, and a value outside minValue .. maxValue is brought into that
	// range with a warning.
	int getVarInRange(const Common::String &name, int defaultValue, int minValue, int maxValue) const;
	// A margin, padding or spacing a theme may set, 0 when it is not set. It
	// is taken as given, below zero too; only a value whose box would no
	// longer fit the 16-bit coordinates of a rectangle is cut (with
	// getVarInRange's warning). minValue raises the lower end where a
	// smaller value would turn a box inside out.
	int getMargin(const Common::String &name, int minValue = -kLayoutMarginLimit) const;
	void setVar(const Common::String &name, int value);

	// Sets the variable named by key without its first four characters
	// ("def_") to the value of text.
	void defineVar(const Common::String &section, const Common::String &key, const Common::String &text);

	// A missing string variable reads as empty.
	Common::String getStringVar(const Common::String &name);
	void setStringVar(const Common::String &name, const Common::String &value);

	void setAlias(const Common::String &name, const Common::String &target);

	// Empties the variables and aliases (string variables stay) and enters
	// the built-in constants again.
	void reset();
	void loadConstants();

	uint getNumVars() const { return _vars.size(); }

	// While on, every variable set is marked as a theme file's own value:
	// a value a user may have written, which the GUI clamps with a warning
	// where a value of the built-in layout that does not fit is fatal.
	void setThemeFileValues(bool on) { _settingThemeFileValues = on; }
	// Whether a theme file set the variable (aliases resolved as getVar does).
	bool isThemeFileValue(const Common::String &name) const;
	bool hasThemeFileValues() const { return !_themeFileVars.empty(); }

	const char *getStringToken() const { return _token; }

private:
	enum TokenType {
		kTokenNone = 0,
		kTokenDelimiter = 1,
		kTokenVariable = 2,
		kTokenNumber = 3,
		kTokenString = 4
	};

	enum ErrorCode {
		kSyntaxError = 0,
		kUnbalancedParenthesis = 1,
		kMissingParenthesis = 2,
		kNoExpression = 3,
		kUndefinedVariable = 4,
		kMissingQuote = 5,
		kDivisionByZero = 6
	};

	enum {
		kInputSize = 256
	};

	void getToken();
	int level2();
	int level3();
	int level4();
	int level5();
	bool tokenIs(char c) const;
	int primitive();
	void exprError(ErrorCode error) NORETURN_POST;

	static bool isDelimiter(char c);

	typedef Common::HashMap<Common::String, int, Common::CaseSensitiveString_Hash, Common::CaseSensitiveString_EqualTo> VariablesMap;
	typedef Common::HashMap<Common::String, Common::String, Common::CaseSensitiveString_Hash, Common::CaseSensitiveString_EqualTo> StringsMap;

	// One byte beyond the copied text keeps the input terminated.
	char _input[kInputSize + 1];
	Common::String _section;
	Common::String _name;
	int _startPos;
	TokenType _tokenType;
	int _pos;
	bool _pastEnd; // the end was read as a token after blanks
	char _token[kInputSize + 1];

	StringsMap _aliases;
	VariablesMap _vars;
	VariablesMap _themeFileVars;
	bool _settingThemeFileValues;
	StringsMap _strings;
};

} // End of namespace GUI

#endif
