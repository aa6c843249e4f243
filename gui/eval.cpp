#include "gui/eval.h"

#include "common/debug.h"
#include "common/system.h"
#include "common/util.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace GUI {

namespace {

const char *const kErrorText[] = {
	"Syntax error",
	"Extra ')'",
	"Missing ')'",
	"Bad expression",
	"Undefined variable",
	"Missing '\"'",
	"Division by zero"
};

struct BuiltinConstant {
	const char *name;
	int value;
};

const BuiltinConstant kBuiltinConstants[] = {
	{"kButtonWidth", 72},
	{"kButtonHeight", 16},
	{"kSliderWidth", 85},
	{"kSliderHeight", 12},
	{"kBigButtonWidth", 108},
	{"kBigButtonHeight", 24},
	{"kBigSliderWidth", 128},
	{"kBigSliderHeight", 18},
	{"kNormalWidgetSize", 1},
	{"kBigWidgetSize", 2},
	{"kThumbnailWidth", 160},
	{"kTextAlignLeft", 0},
	{"kTextAlignRight", 2},
	{"kTextAlignCenter", 1},
	{"kFontStyleBold", 0},
	{"kFontStyleNormal", 1},
	{"kFontStyleItalic", 2},
	{"kFontStyleFixedBold", 4},
	{"kFontStyleFixedNormal", 3},
	{"kFontStyleFixedItalic", 5},
	{"kShadingNone", 0},
	{"kShadingDim", 1},
	{"kShadingLuminance", 2},
	{"false", 0},
	{"true", 1}
};

// Layout arithmetic is 32-bit and wraps on overflow instead of being
// undefined.
int wrapped(uint32 value) {
	return (int)value;
}

bool isBlank(char c) {
	return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

LayoutErrorHandler s_errorHandler = 0;

} // End of anonymous namespace

void setLayoutErrorHandler(LayoutErrorHandler handler) {
	s_errorHandler = handler;
}

void layoutError(const char *format, ...) {
	char message[kDebugBufferSize];
	va_list va;
	va_start(va, format);
	vsnprintf(message, sizeof(message), format, va);
	va_end(va);
	if (s_errorHandler)
		s_errorHandler(message);
	error("%s", message);
}

LayoutEvaluator::LayoutEvaluator() : _startPos(0), _tokenType(kTokenNone), _pos(0), _pastEnd(false), _settingThemeFileValues(false) {
	memset(_input, 0, sizeof(_input));
	memset(_token, 0, sizeof(_token));
	loadConstants();
}

void LayoutEvaluator::loadConstants() {
	for (int i = 0; i < ARRAYSIZE(kBuiltinConstants); ++i)
		_vars.setVal(kBuiltinConstants[i].name, kBuiltinConstants[i].value);
}

void LayoutEvaluator::reset() {
	_vars.clear();
	_themeFileVars.clear();
	_aliases.clear();
	loadConstants();
}

bool LayoutEvaluator::isDelimiter(char c) {
	return strchr(" ;,+-<>/*%^=()", c) != 0 || c == '\t' || c == '\n' || c == '\0';
}

int LayoutEvaluator::eval(const Common::String &text, const Common::String &section, const Common::String &key, int start) {
	debug(5, "%s=%s", key.c_str(), text.c_str());

	memset(_input, 0, sizeof(_input));
	strncpy(_input, text.c_str(), kInputSize);
	_section = section;
	_name = key;
	_startPos = start;
	_pos = 0;
	_pastEnd = false;

	getToken();
	if (_tokenType == kTokenString)
		return kLayoutString;
	if (_tokenType == kTokenDelimiter && !*_token)
		exprError(kNoExpression);

	const int result = level2();
	debug(5, "Result: %d", result);
	return result;
}

// Operators and the closing bracket go by the token's text, whatever its
// type: a quoted "+" adds. Only "(" and the "+" sign must be delimiters.
bool LayoutEvaluator::tokenIs(char c) const {
	return _token[0] == c && !_token[1];
}

// sum: product { ("+" | "-") product }
int LayoutEvaluator::level2() {
	int result = level3();
	while (tokenIs('+') || tokenIs('-')) {
		const char op = _token[0];
		getToken();
		const int hold = level3();
		result = op == '-' ? wrapped((uint32)result - (uint32)hold) : wrapped((uint32)result + (uint32)hold);
	}
	return result;
}

// product: unary { ("*" | "/" | "%") unary }
int LayoutEvaluator::level3() {
	int result = level4();
	while (tokenIs('*') || tokenIs('/') || tokenIs('%')) {
		const char op = _token[0];
		getToken();
		const int hold = level4();
		if (op == '*') {
			result = wrapped((uint32)result * (uint32)hold);
		} else {
			if (hold == 0)
				exprError(kDivisionByZero);
			if (hold == -1)
				result = op == '/' ? wrapped(0u - (uint32)result) : 0;
			else
				result = op == '/' ? result / hold : result % hold;
		}
	}
	return result;
}

// unary: [ "+" | "-" ] bracketed; only one sign. A "+" counts only as a
// delimiter, while any token beginning with "-" (a quoted one too) is a minus.
int LayoutEvaluator::level4() {
	if ((_tokenType == kTokenDelimiter && tokenIs('+')) || _token[0] == '-') {
		const char op = _token[0];
		getToken();
		const int result = level5();
		return op == '-' ? wrapped(0u - (uint32)result) : result;
	}
	return level5();
}

// bracketed: "(" sum ")" | primitive
int LayoutEvaluator::level5() {
	if (_tokenType == kTokenDelimiter && tokenIs('(')) {
		getToken();
		const int result = level2();
		if (!tokenIs(')'))
			exprError(kMissingParenthesis);
		getToken();
		return result;
	}
	return primitive();
}

int LayoutEvaluator::primitive() {
	if (tokenIs(')'))
		exprError(kUnbalancedParenthesis);

	int result;
	if (_tokenType == kTokenVariable) {
		result = getVar(_token);
		if (result == kLayoutUndefined)
			exprError(kUndefinedVariable);
	} else if (_tokenType == kTokenNumber) {
		// The leading digits; a number too big for 32 bits wraps like the
		// arithmetic does.
		uint32 value = 0;
		for (const char *p = _token; *p >= '0' && *p <= '9'; ++p)
			value = value * 10 + (uint32)(*p - '0');
		result = wrapped(value);
	} else {
		exprError(kSyntaxError);
	}
	getToken();
	return result;
}

void LayoutEvaluator::getToken() {
	char *temp = _token;
	*temp = '\0';
	_tokenType = kTokenNone;

	if (_pastEnd || !_input[_pos]) {
		_tokenType = kTokenDelimiter;
		return;
	}

	while (isBlank(_input[_pos]))
		_pos++;

	if (!_input[_pos]) {
		// Reached over blanks, the end is a one-character delimiter like any
		// other: an error there is placed one past the text. Nothing past
		// the end is read again.
		_pos++;
		_pastEnd = true;
		_tokenType = kTokenDelimiter;
		return;
	}

	if (_input[_pos] == '"') {
		_pos++;
		while (_input[_pos] != '"') {
			if (!_input[_pos] || _input[_pos] == '\n') {
				*temp = '\0'; // the message names the text read so far
				exprError(kMissingQuote);
			}
			*temp++ = _input[_pos++];
		}
		_pos++;
		*temp = '\0';
		_tokenType = kTokenString;
		return;
	}

	if (isdigit((byte)_input[_pos])) {
		while (!isDelimiter(_input[_pos]))
			*temp++ = _input[_pos++];
		*temp = '\0';
		_tokenType = kTokenNumber;
		return;
	}

	if (isalpha((byte)_input[_pos])) {
		while (!isDelimiter(_input[_pos]))
			*temp++ = _input[_pos++];
		*temp = '\0';
		_tokenType = kTokenVariable;
		return;
	}

	if (isDelimiter(_input[_pos])) {
		*temp++ = _input[_pos++];
		*temp = '\0';
		_tokenType = kTokenDelimiter;
		return;
	}
	// Anything else (an underscore or a dot in front of a name) is no token;
	// the primitive that meets it reports the syntax error.
}

void LayoutEvaluator::exprError(ErrorCode err) {
	layoutError("%s in section [%s] expression: \"%s\" start is at: %d near token '%s'",
	      kErrorText[err], _section.c_str(), _name.c_str(), _pos + _startPos, _token);
}

int LayoutEvaluator::getVar(const Common::String &s, bool resolveAliases) const {
	if (s == "w")
		return g_system->getOverlayWidth();
	if (s == "h")
		return g_system->getOverlayHeight();

	if (resolveAliases && _aliases.contains(s)) {
		const Common::String &target = _aliases.getVal(s);
		return _vars.contains(target) ? _vars.getVal(target) : (int)kLayoutUndefined;
	}
	return _vars.contains(s) ? _vars.getVal(s) : (int)kLayoutUndefined;
}

int LayoutEvaluator::getVar(const Common::String &s, int defaultValue) const {
	const int value = getVar(s, true);
	return value == kLayoutUndefined ? defaultValue : value;
}

int LayoutEvaluator::getVarInRange(const Common::String &name, int defaultValue, int minValue, int maxValue) const {
	const int value = getVar(name, defaultValue);
	const int kept = CLIP<int>(value, minValue, maxValue);
	if (kept != value)
		warning("Layout value %s = %d is out of range; %d is used", name.c_str(), value, kept);
	return kept;
}

int LayoutEvaluator::getMargin(const Common::String &name, int minValue) const {
	// A box may lose a margin on each side, and a row may add three of them
	// to its position: a quarter of the 16-bit range keeps every edge in it.
	return getVarInRange(name, 0, minValue, kLayoutMarginLimit);
}

void LayoutEvaluator::setVar(const Common::String &name, int value) {
	_vars.setVal(name, value);
	if (_settingThemeFileValues)
		_themeFileVars.setVal(name, 1);
	else if (_themeFileVars.contains(name))
		_themeFileVars.erase(name);
}

bool LayoutEvaluator::isThemeFileValue(const Common::String &name) const {
	if (_aliases.contains(name))
		return _themeFileVars.contains(_aliases.getVal(name));
	return _themeFileVars.contains(name);
}

void LayoutEvaluator::defineVar(const Common::String &section, const Common::String &key, const Common::String &text) {
	const char *name = key.c_str();
	name += key.size() >= 4 ? 4 : key.size();
	setVar(name, eval(text, section, key, 0));
}

Common::String LayoutEvaluator::getStringVar(const Common::String &name) {
	return _strings[name];
}

void LayoutEvaluator::setStringVar(const Common::String &name, const Common::String &value) {
	_strings.setVal(name, value);
}

void LayoutEvaluator::setAlias(const Common::String &name, const Common::String &target) {
	_aliases.setVal(name, target);
}

} // End of namespace GUI
