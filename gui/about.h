#ifndef GUI_ABOUT_H
#define GUI_ABOUT_H

#include "common/str.h"
#include "gui/dialog.h"

namespace GUI {

// Scrolls the program's name and version, build date, features, loaded
// engines, credits and licence notice; closes on a click or a key.
class AboutDialog : public Dialog {
public:
	AboutDialog();
	~AboutDialog() override;

	void relayout() override;
	void open() override;
	void close() override;
	void drawDialog() override;
	void handleTickle() override;
	void handleMouseUp(int x, int y, int button, int clickCount) override;
	bool handleKeyDown(uint16 ascii, int keycode, int modifiers) override;
	bool handleKeyUp(uint16 ascii, int keycode, int modifiers) override;

	const Common::StringList &textLines() const { return _textLines; }
	int scrollOffset() const { return _scrollOffset; }
	uint32 lineSpacing() const { return _lineSpacing; }

protected:
	// Sizes and centres the dialog for the current overlay and theme.
	void computeGeometry();
	void addLine(const char *str);
	void addLineAsIs(const Common::String &str) { _textLines.push_back(str); }

	int32 _scrollOffset;
	uint32 _nextScrollTime;
	Common::StringList _textLines;
	uint32 _lineSpacing;
	bool _closeOnKeyUp;
	int32 _textInsetX;
	int32 _textOffsetY;
};

} // End of namespace GUI

#endif
