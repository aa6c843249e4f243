#ifndef GUI_DEBUGGER_H
#define GUI_DEBUGGER_H

#include "common/types.h"

namespace GUI {

class ConsoleDialog;

// The base of the engines' debug consoles: a console window, a table of
// named commands and one of named variables. attach() opens the console at
// the start of the next frame (onFrame); "exit" returns to the game. The
// fatal error path attaches it with the error message.
class Debugger {
public:
	enum VarType {
		DVAR_BYTE = 0,
		DVAR_INT = 1,
		DVAR_BOOL = 2,
		DVAR_INTARRAY = 3,
		DVAR_STRING = 4
	};

	// A command handler: answers whether the console stays open.
	class Debuglet {
	public:
		virtual ~Debuglet() {}
		virtual bool invoke(int argc, const char **argv) = 0;
	};

	template<class T>
	class DelegateDebuglet : public Debuglet {
	public:
		typedef bool (T::*Method)(int argc, const char **argv);
		DelegateDebuglet(T *delegate, Method method) : _delegate(delegate), _method(method) {}
		bool invoke(int argc, const char **argv) override { return (_delegate->*_method)(argc, argv); }

	private:
		T *_delegate;
		Method _method;
	};

	Debugger();
	virtual ~Debugger();

	virtual void onFrame();
	// Opens the console at the next frame; entry, when given, is copied and
	// shown as an error first.
	virtual void attach(const char *entry = 0);
	bool isAttached() const { return _isAttached; }

	int consolePrintf(const char *format, ...) GCC_PRINTF(2, 3);

	ConsoleDialog *console();

	// Runs a typed line; answers whether the console stays open.
	bool parseCommandLine(const char *input);
	// The remainder that completes a command name, as a new[] string; false
	// when there is none.
	bool completeCommand(const char *input, char *&completion);

protected:
	enum {
		kMaxNameLength = 31,
		kMaxEntries = 256,
		kMaxWords = 256
	};

	struct DVar {
		char name[kMaxNameLength + 1];
		void *variable;
		int type;
		int optional;
	};

	struct DCmd {
		char name[kMaxNameLength + 1];
		Debuglet *debuglet;
	};

	virtual void preEnter() {}
	virtual void postEnter() {}
	// Runs the command named argv[0]; false when there is none.
	virtual bool runCommand(int argc, const char **argv, bool &result);

	void detach();
	void enter();

	void registerCommand(const char *name, Debuglet *debuglet);
	template<class T>
	void registerCommand(const char *name, T *delegate, bool (T::*method)(int, const char **)) {
		registerCommand(name, new DelegateDebuglet<T>(delegate, method));
	}
	void registerVariable(const char *name, void *pointer, int type, int optional = 0);

	bool Cmd_Exit(int argc, const char **argv);
	bool Cmd_Help(int argc, const char **argv);
	bool Cmd_DebugFlagsList(int argc, const char **argv);
	bool Cmd_DebugFlagEnable(int argc, const char **argv);
	bool Cmd_DebugFlagDisable(int argc, const char **argv);

	int _frame_countdown;
	bool _detach_now;

	int _dvar_count;
	DVar _dvars[kMaxEntries];

	int _dcmd_count;
	DCmd _dcmds[kMaxEntries];

	bool _isAttached;
	// The pending error message, owned.
	char *_errStr;
	bool _firstTime;
	ConsoleDialog *_debuggerDialog;

private:
	bool switchDebugFlag(int argc, const char **argv, bool enable);
	// Prints names separated by blanks, wrapped at the console's width.
	void printWrapped(const char *name, int &column);

	static bool debuggerInputCallback(ConsoleDialog *console, const char *input, void *refCon);
	static bool debuggerCompletionCallback(ConsoleDialog *console, const char *input, char *&completion, void *refCon);

	Debugger(const Debugger &);
	Debugger &operator=(const Debugger &);
};

} // End of namespace GUI

#endif
