#ifndef TEST_SUPPORT_CONSOLE_REPLY_H
#define TEST_SUPPORT_CONSOLE_REPLY_H

// What an engine's debug console prints for one command line:
//
//   std::string reply = consoleReply(engine->getDebugger(), "level 11");
//   EXPECT_EQ("Not a valid debug level (0 - 10)\n", reply);
//   std::string all = consoleText(engine->getDebugger()->console());
//
// The console lays itself out on the overlay, so the system needs one
// (TestSystem::setOverlaySize) and a theme ("gui_theme" "classic (builtin)").
// The lines the command printed come joined by "\n", without the spaces
// that fill them out; staysOpen receives what the command answered.

#include "gui/console.h"
#include "gui/debugger.h"

#include <string>

// The console's lines first to end - 1, each ended by "\n".
inline std::string consoleLines(GUI::ConsoleDialog *c, int first, int end) {
	std::string out;
	for (int l = first; l < end; ++l) {
		std::string text = c->bufferLine(l).c_str();
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		out += text + "\n";
	}
	return out;
}

// Everything the console shows, the line being typed included.
inline std::string consoleText(GUI::ConsoleDialog *c) {
	return consoleLines(c, 0, c->currentLine() + 1);
}

inline std::string consoleReply(GUI::Debugger *debugger, const char *line, bool *staysOpen = nullptr) {
	GUI::ConsoleDialog *c = debugger->console();
	const int first = c->currentLine();
	const bool open = debugger->parseCommandLine(line);
	if (staysOpen)
		*staysOpen = open;
	return consoleLines(c, first, c->currentLine());
}

#endif
