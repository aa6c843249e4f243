#ifndef GUI_CONSOLE_H
#define GUI_CONSOLE_H

#include <stdarg.h>

#include "gui/dialog.h"

namespace Graphics {
class Font;
}

namespace GUI {

class ScrollBarWidget;

// The text console of the debuggers: it slides down from the top of the
// overlay, keeps 256 lines of scroll-back, edits one input line after the
// prompt ") " with history and completion, and hands each entered line to
// the input callback.
class ConsoleDialog : public Dialog {
public:
	// Answers whether the console stays open.
	typedef bool (*InputCallbackProc)(ConsoleDialog *console, const char *input, void *refCon);
	// Answers whether a completion was made; the console frees it with
	// delete[].
	typedef bool (*CompletionCallbackProc)(ConsoleDialog *console, const char *input, char *&completion, void *refCon);

	enum {
		kBufferSize = 32768,
		kCharsPerLine = 128,
		kHistorySize = 20,
		kLineBufferSize = 256
	};

	ConsoleDialog(float widthPercent, float heightPercent);
	~ConsoleDialog() override;

	void open() override;
	void close() override;
	void drawDialog() override;

	void handleTickle() override;
	void handleMouseWheel(int x, int y, int direction) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
	void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) override;

	void relayout() override;

	int printf(const char *format, ...) GCC_PRINTF(2, 3);
	int vprintf(const char *format, va_list argptr);
	void print(const char *str);
	void printChar(int c);

	void setInputCallback(InputCallbackProc proc, void *refCon) {
		_callbackProc = proc;
		_callbackRefCon = refCon;
	}
	void setCompletionCallback(CompletionCallbackProc proc, void *refCon) {
		_completionCallbackProc = proc;
		_completionCallbackRefCon = refCon;
	}

	void slideUpAndClose();

	int getCharsPerLine() const { return _pageWidth; }
	int getLinesPerPage() const { return _linesPerPage; }
	bool isSliding() const { return _slideMode != kNoSlideMode; }

	// What the console holds, for inspection: the text of buffer line
	// `line` (trailing blanks removed), the input line, the line shown in
	// the last row and the oldest line kept.
	Common::String bufferLine(int line) const;
	Common::String inputLine() const;
	int scrollLine() const { return _scrollLine; }
	int firstLineInBuffer() const { return _firstLineInBuffer; }
	int currentLine() const { return _currentPos / kCharsPerLine; }
	// The buffer line shown in a row of the window.
	int lineInRow(int row) const { return _scrollLine - _linesPerPage + 1 + row; }

protected:
	enum SlideMode {
		kNoSlideMode = 0,
		kUpSlideMode = 1,
		kDownSlideMode = 2
	};

	char &buffer(int idx) { return _buffer[((idx % kBufferSize) + kBufferSize) % kBufferSize]; }
	char buffer(int idx) const { return _buffer[((idx % kBufferSize) + kBufferSize) % kBufferSize]; }

	void init();

	void drawLine(int row, bool restoreBg = true);
	void drawCaret(bool erase);
	void printCharIntern(int c);
	void insertIntoPrompt(char c);
	void nextLine();
	void drawInputRows();
	void killChar();
	void killLine();
	void killLastWord();
	void updateScrollBuffer();
	void scrollToCurrent();
	void specialKeys(int keycode);

	void addToHistory(const char *str);
	void historyScroll(int direction);

	Common::String promptText(int end) const;

	char _buffer[kBufferSize];
	int _linesInBuffer;

	int _pageWidth;
	int _linesPerPage;

	int _currentPos;
	int _scrollLine;
	int _firstLineInBuffer;

	int _promptStartPos;
	int _promptEndPos;

	bool _caretVisible;
	uint32 _caretTime;

	SlideMode _slideMode;
	uint32 _slideTime;

	ScrollBarWidget *_scrollBar;

	InputCallbackProc _callbackProc;
	void *_callbackRefCon;

	CompletionCallbackProc _completionCallbackProc;
	void *_completionCallbackRefCon;

	char _history[kHistorySize][kLineBufferSize];
	// What was being typed when the player went back in the history.
	char _liveLine[kLineBufferSize];
	int _historySize;
	int _historyIndex;
	int _historyLine;

	float _widthPercent, _heightPercent;

	int _leftPadding;
	int _rightPadding;
	int _topPadding;
	int _bottomPadding;

	const Graphics::Font *_font;
	int _lineHeight;
	int _charWidth;
	int _layoutOverlayW, _layoutOverlayH;
};

} // End of namespace GUI

#endif
