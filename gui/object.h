#ifndef GUI_OBJECT_H
#define GUI_OBJECT_H

#include "common/str.h"
#include "common/types.h"

namespace GUI {

class CommandSender;
class Widget;

// Commands are four characters packed into 32 bits, the first one in the
// most significant byte; 0 is no command and is never delivered.
enum {
	kCloseCmd = MKTAG('c', 'l', 'o', 's')
};

class CommandReceiver {
public:
	virtual ~CommandReceiver() {}
	virtual void handleCommand(CommandSender *sender, uint32 cmd, uint32 data) {}
};

class CommandSender {
public:
	CommandSender(CommandReceiver *target) : _target(target) {}
	virtual ~CommandSender() {}

	void setTarget(CommandReceiver *target) { _target = target; }
	CommandReceiver *getTarget() const { return _target; }

	virtual void sendCommand(uint32 cmd, uint32 data) {
		if (_target && cmd)
			_target->handleCommand(this, cmd, data);
	}

protected:
	CommandReceiver *_target;
};

// A rectangle that owns a chain of child widgets, newest first. With a
// layout name, relayout reads the geometry from the variables name.x,
// name.y, name.w and name.h of the current theme.
class GuiObject : public CommandReceiver {
	friend class Widget;

public:
	GuiObject(int x, int y, int w, int h) : _x(x), _y(y), _w(w), _h(h), _firstWidget(0) {}
	GuiObject(const Common::String &name) : _x(-1000), _y(-1000), _w(0), _h(0), _name(name), _firstWidget(0) {}
	~GuiObject() override;

	virtual int16 getAbsoluteX() const { return _x; }
	virtual int16 getAbsoluteY() const { return _y; }
	virtual int16 getChildOriginX() const { return getAbsoluteX(); }
	virtual int16 getChildOriginY() const { return getAbsoluteY(); }
	virtual uint16 getWidth() const { return _w; }
	virtual uint16 getHeight() const { return _h; }

	virtual bool isVisible() const = 0;
	virtual void draw() = 0;
	virtual void relayout();
	virtual void releaseFocus() = 0;

	const Common::String &getName() const { return _name; }
	Widget *firstChild() const { return _firstWidget; }

	int16 _x, _y;
	uint16 _w, _h;

protected:
	Common::String _name;
	Widget *_firstWidget;
};

} // End of namespace GUI

#endif
