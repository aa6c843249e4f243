#ifndef TEST_SUPPORT_CONSOLE_REPLY_H
#define TEST_SUPPORT_CONSOLE_REPLY_H

// What an engine's console prints for one typed line:
//
//   debugger->console();                              // the dialog, made once
//   EXPECT_EQ("Info text on\n", consoleReply(debugger, "info"));
//
// The reply is the console's new lines, each without its trailing blanks
// and ended by "\n"; staysOpen, when given, receives the command's answer.

#include "gui/console.h"
#include "gui/debugger.h"

#include <string>

inline std::string consoleReply(GUI::Debugger *debugger, const char *line, bool *staysOpen = nullptr) {
	GUI::ConsoleDialog *c = debugger->console();
	const int first = c->currentLine();
	const bool open = debugger->parseCommandLine(line);
	if (staysOpen)
		*staysOpen = open;
	std::string out;
	for (int l = first; l < c->currentLine(); ++l) {
		std::string text = c->bufferLine(l).c_str();
		while (!text.empty() && text.back() == ' ')
			text.pop_back();
		out += text + "\n";
	}
	return out;
}

#endif
