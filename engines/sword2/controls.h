#ifndef SWORD2_CONTROLS_H
#define SWORD2_CONTROLS_H

// The control panel's own toolkit: dialogs painted into the game screen
// with the game's animations as panels and buttons and the game's fonts,
// run by a modal loop over the engine's mouse and key records.

#include "common/rect.h"
#include "common/types.h"
#include "engines/sword2/screen.h"

namespace Audio {
class Mixer;
}

namespace Sword2 {

class Sword2Engine;
struct KeyboardEvent;

enum TextAlignment {
	kTextLeft = 0,
	kTextRight = 1,
	kTextCentre = 2
};

enum {
	// Labels and slot texts, with their NUL.
	kControlTextSize = 64,
	kMaxDialogWidgets = 25,
	kSliderKnobWidth = 38,
	// The tune played under the panel.
	kPanelMusic = 221
};

// A font of the control panel: one frame per character from code 32 on.
class ControlFont {
public:
	ControlFont(Sword2Engine *vm, uint32 fontRes);
	~ControlFont();

	// Copies line (textId & 0xffff) of text resource (textId >> 16) into
	// buf (kControlTextSize bytes), cut short when longer.
	void loadText(uint32 textId, byte *buf);
	int charWidth(byte ch) const { return ch < 32 ? 0 : _glyphs[ch - 32].width; }
	int charHeight(byte ch) const { return ch < 32 ? 0 : _glyphs[ch - 32].height; }
	int textWidth(const byte *text) const;
	int textWidth(uint32 textId);
	void drawText(const byte *text, int x, int y, int alignment = kTextLeft);
	void drawText(uint32 textId, int x, int y, int alignment = kTextLeft);

private:
	enum { kGlyphs = 224 };
	struct Glyph {
		Surface surface;
		int width, height;
	};
	Sword2Engine *_vm;
	Glyph _glyphs[kGlyphs];
};

class Widget;

class Dialog {
public:
	explicit Dialog(Sword2Engine *vm);
	virtual ~Dialog();

	// A 26th widget is refused and stays the caller's.
	bool addWidget(Widget *widget);
	virtual void paint();
	virtual void finish(int result);
	virtual int runModal();
	virtual void widgetAction(Widget *widget, int value) {}

	Sword2Engine *engine() const { return _vm; }
	bool isFinished() const { return _finished; }
	int result() const { return _result; }

protected:
	Widget *widgetAt(int x, int y) const;

	int _numWidgets;
	Widget *_widgets[kMaxDialogWidgets];
	bool _finished;
	int _result;
	Sword2Engine *_vm;
};

class Widget {
public:
	Widget(Dialog *parent, int states);
	virtual ~Widget();

	virtual void paint(const Common::Rect *clipRect = nullptr);
	virtual void mouseEntered() {}
	virtual void mouseLeft() {}
	virtual void mouseMoved(int x, int y) {}
	virtual void mousePressed(int x, int y) {}
	virtual void mouseReleased(int x, int y) {}
	virtual void wheelUp(int x, int y) {}
	virtual void wheelDown(int x, int y) {}
	virtual void keyPressed(const KeyboardEvent &key) {}
	virtual void tick() {}
	virtual void mouseReleasedAnywhere(int x, int y) {}

	void makeStateImage(int state, uint32 animRes, int x, int y, uint32 frame);
	void makeStateImages(uint32 animRes, int x, int y);
	void shareStateImage(const Widget *other, int state, int x, int y);
	void shareStateImages(const Widget *other, int x, int y);
	void setHitArea(int x, int y, int width, int height);
	bool containsPoint(int x, int y) const;
	void setState(int state);
	int getState() const { return _state; }
	int stateCount() const { return _numStates; }
	SpriteDesc &image(int state) { return _images[state]; }
	const Common::Rect hitArea() const;
	// Moves every image and the hit area to row y.
	void moveTo(int y);

protected:
	void action(int value) { _parent->widgetAction(this, value); }

	struct StateSurface {
		Surface surface;
		bool owned;
	};
	Sword2Engine *_vm;
	Dialog *_parent;
	SpriteDesc *_images;
	StateSurface *_surfaces;
	int _numStates;
	int _state;
	int16 _top, _left, _bottom, _right;
};

class Button : public Widget {
public:
	explicit Button(Dialog *parent) : Widget(parent, 2) {}
	void mouseLeft() override { setState(0); }
	void mousePressed(int x, int y) override { setState(1); }
	void mouseReleased(int x, int y) override;
};

// Repeats its action while held.
class ScrollButton : public Widget {
public:
	explicit ScrollButton(Dialog *parent) : Widget(parent, 2), _holdCounter(0) {}
	void mouseLeft() override { setState(0); }
	void mousePressed(int x, int y) override;
	void mouseReleased(int x, int y) override { setState(0); }
	void tick() override;

private:
	int _holdCounter;
};

class Switch : public Widget {
public:
	explicit Switch(Dialog *parent) : Widget(parent, 2), _holding(false), _value(false), _upState(0), _downState(1) {}
	// The image of the on position is frame 0.
	void reverseStates() {
		_upState = 1;
		_downState = 0;
	}
	void setValue(bool value);
	bool getValue() const { return _value; }
	void mouseLeft() override;
	void mousePressed(int x, int y) override;
	void mouseReleased(int x, int y) override;

private:
	bool _holding;
	bool _value;
	int _upState, _downState;
};

class Slider : public Widget {
public:
	Slider(Dialog *parent, Widget *background, int maxValue, int x, int y, int width, int height, int step);
	void paint(const Common::Rect *clipRect = nullptr) override;
	void mouseMoved(int x, int y) override;
	void mousePressed(int x, int y) override;
	void tick() override;
	void mouseReleasedAnywhere(int x, int y) override { _dragging = false; }

	// Value and target, with the knob placed at the value.
	void setValue(int value);
	int getValue() const { return _value; }
	int getTargetValue() const { return _targetValue; }
	int knobX() const { return _images[0].x; }
	int posFromValue(int value) const;
	int valueFromPos(int x) const;

private:
	Widget *_background;
	bool _dragging;
	int _value, _targetValue;
	int _maxValue, _valueStep;
	int _dragOffset;
};

// One line of the save or restore list.
class Slot : public Widget {
public:
	enum Mode { kSave = 0, kRestore = 1 };
	enum Action {
		kSelected = -1,
		kDeselected = -2,
		kWheelDown = -3,
		kWheelUp = -4,
		kStartEditing = -5,
		kCursorTick = -6,
		kBackspace = 8
	};

	Slot(Dialog *parent, int mode);
	void paint(const Common::Rect *clipRect = nullptr) override;
	void mousePressed(int x, int y) override;
	void wheelUp(int x, int y) override { action(kWheelUp); }
	void wheelDown(int x, int y) override { action(kWheelDown); }
	void keyPressed(const KeyboardEvent &key) override;
	void tick() override;

	void setFont(ControlFont *font) { _font = font; }
	void setText(const char *text);
	const char *getText() const { return (const char *)_text; }
	void setClickable(bool clickable) { _clickable = clickable; }
	void setEditable(bool editable) { _editable = editable; }
	bool isEditable() const { return _editable; }

private:
	int _mode;
	ControlFont *_font;
	byte _text[kControlTextSize];
	bool _clickable;
	bool _editable;
};

// The yes/no panel of quitting, restarting and starting.
class MiniDialog : public Dialog {
public:
	MiniDialog(Sword2Engine *vm, uint32 headerTextId, uint32 okTextId, uint32 cancelTextId);
	~MiniDialog() override;
	void paint() override;
	void widgetAction(Widget *widget, int value) override;

protected:
	uint32 _headerTextId, _okTextId, _cancelTextId;
	ControlFont *_font;
	Widget *_panel;
	Button *_okButton, *_cancelButton;
};

class QuitDialog : public MiniDialog {
public:
	explicit QuitDialog(Sword2Engine *vm);
	int runModal() override;
};

class RestartDialog : public MiniDialog {
public:
	explicit RestartDialog(Sword2Engine *vm);
	int runModal() override;
};

// Asks whether to start a new game or restore one. 1: start a new game.
class StartDialog : public MiniDialog {
public:
	explicit StartDialog(Sword2Engine *vm);
	int runModal() override;
};

enum {
	kSaveSlots = 100,
	kVisibleSlots = 8,
	// The last first visible slot.
	kLastFirstSlot = kSaveSlots - kVisibleSlots
};

class SaveRestoreDialog : public Dialog {
public:
	SaveRestoreDialog(Sword2Engine *vm, int mode);
	~SaveRestoreDialog() override;
	void paint() override;
	void finish(int result) override;
	int runModal() override;
	void widgetAction(Widget *widget, int value) override;

	int selectedSlot() const { return _selectedSlot; }
	const char *editBuffer() const { return (const char *)_editBuffer; }
	int cursorPos() const { return _editPos; }
	int firstEditablePos() const { return _firstPos; }
	// The first save slot shown, kept from one dialog to the next.
	static int firstVisibleSlot();
	static void setFirstVisibleSlot(int slot);

private:
	void placeSlots();
	void drawEditBuffer();
	void deselectOthers(Widget *keep);
	void scrollTo(int first);

	int _mode;
	int _selectedSlot;
	byte _editBuffer[kControlTextSize];
	int _editPos;
	int _firstPos;
	int _cursorTick;
	ControlFont *_fontRenderer;
	ControlFont *_redFontRenderer;
	Widget *_panel;
	Slot *_slotButton[kVisibleSlots];
	ScrollButton *_zupButton, *_upButton, *_downButton, *_zdownButton;
	Button *_okButton, *_cancelButton;
};

class SaveDialog : public SaveRestoreDialog {
public:
	explicit SaveDialog(Sword2Engine *vm) : SaveRestoreDialog(vm, Slot::kSave) {}
};

class RestoreDialog : public SaveRestoreDialog {
public:
	explicit RestoreDialog(Sword2Engine *vm) : SaveRestoreDialog(vm, Slot::kRestore) {}
};

class OptionsDialog : public Dialog {
public:
	explicit OptionsDialog(Sword2Engine *vm);
	~OptionsDialog() override;
	void paint() override;
	void finish(int result) override;
	void widgetAction(Widget *widget, int value) override;

	Switch *musicSwitch() const { return _musicSwitch; }
	Slider *musicSlider() const { return _musicSlider; }
	Slider *gfxSlider() const { return _gfxSlider; }

private:
	// The switches, the sliders and the detail level into the engine and
	// the configuration file.
	void storeSettings();

	ControlFont *_fontRenderer;
	Widget *_panel;
	Switch *_objectLabelsSwitch, *_subtitlesSwitch, *_reverseStereoSwitch;
	Switch *_musicSwitch, *_speechSwitch, *_fxSwitch;
	Slider *_musicSlider, *_speechSlider, *_fxSlider, *_gfxSlider;
	Widget *_gfxPreview;
	Button *_okButton, *_cancelButton;
	Audio::Mixer *_mixer;
};

} // End of namespace Sword2

#endif
