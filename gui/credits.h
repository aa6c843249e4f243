#ifndef GUI_CREDITS_H
#define GUI_CREDITS_H

// The credits of the about dialog. Every line starts with its alignment and
// colour escapes: \c1 for headings, \c0 for names and blank lines, \c2 for
// notes on a role.
static const char *const credits[] = {
"\\C\\c1""The Zivezez Team",
"\\C\\c0""",
"\\C\\c1""Program driver and configuration",
"\\C\\c0""The Zivezez team",
"\\C\\c2""Command line, plugins, settings and the main loop",
"\\C\\c0""",
"\\C\\c1""Platform backends",
"\\C\\c0""The Zivezez team",
"\\C\\c2""Desktop and handheld ports, timers, events and the mixer",
"\\C\\c0""",
"\\C\\c1""Sound and music",
"\\C\\c0""The Zivezez team",
"\\C\\c2""Audio streams, MIDI drivers and module players",
"\\C\\c0""",
"\\C\\c1""Graphics and scalers",
"\\C\\c0""The Zivezez team",
"\\C\\c2""Fonts, cursors and picture filters",
"\\C\\c0""",
"\\C\\c1""GUI toolkit and launcher",
"\\C\\c0""The Zivezez team",
"\\C\\c2""Widgets, themes, dialogs and the game list",
"\\C\\c0""",
"\\C\\c1""Game engines",
"\\C\\c0""The Zivezez team",
"\\C\\c2""Interpreters for each supported family of games",
"\\C\\c0""",
"\\C\\c1""Special thanks to",
"\\C\\c0""Everyone who reported a fault, tested a build",
"\\C\\c0""or sent in a correction",
"\\C\\c0""",
"\\C\\c0""And to the makers of the games, without whom",
"\\C\\c0""there would be nothing to play",
"\\C\\c0""",
};

#endif
