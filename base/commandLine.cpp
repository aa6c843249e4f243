/*
 * Turns the program's arguments into a command or game name plus a map of settings, then acts on
 * both. parseCommandLine walks the arguments, matchOption finds each one in the option table and
 * extracts its value, and the value is checked before the next argument is read. processSettings
 * must run after it, on its result: it either prints what a command asks for and returns false, or
 * selects the game, copies the settings into the configuration manager and returns true. Bad input
 * at any stage ends in usage, which exits the process, so the code after such a call relies on it
 * not returning.
 */
#include "base/commandLine.h"

#include "base/plugins.h"
#include "base/program.h"
#include "base/version.h"

#include "common/codes.h"
#include "common/config-manager.h"
#include "common/debug.h"
#include "common/fs.h"
#include "common/game.h"
#include "common/system.h"
#include "sound/mididrv.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

#ifndef ConfMan
#define ConfMan Common::ConfigManager::instance()
#endif

// Used until parseCommandLine finds a non-empty argv[0]; from then on it points into that
// argument, so the argument strings must outlive every use of the name.
const char *gAppName = "zivezez";

// This is a printf format whose one conversion receives the program name. A literal percent sign
// added to the text must be doubled.
static const char s_helpString[] =
	"Zivezez - Graphical Adventure Game Interpreter\n"
	"Usage: %s [OPTIONS]... [GAME]\n"
	"  -v, --version            Display Zivezez version information and exit\n"
	"  -h, --help               Display a brief help text and exit\n"
	"  -z, --list-games         Display list of supported games and exit\n"
	"  -t, --list-targets       Display list of configured targets and exit\n"
	"\n"
	"  -c, --config=CONFIG      Use alternate configuration file\n"
	"  -p, --path=PATH          Path to where the game is installed\n"
	"  -x, --save-slot[=NUM]    Save game slot to load (default: autosave)\n"
	"  -f, --fullscreen         Force full-screen mode\n"
	"  -F, --no-fullscreen      Force windowed mode\n"
	"  -g, --gfx-mode=MODE      Select graphics scaler (1x,2x,3x,2xsai,super2xsai,\n"
	"                           supereagle,advmame2x,advmame3x,hq2x,hq3x,tv2x,\n"
	"                           dotmatrix)\n"
	"  --gui-theme=THEME        Select GUI theme (default, modern, classic)\n"
	"  --themepath=PATH         Path to where GUI themes are stored\n"
	"  -e, --music-driver=MODE  Select music driver (see README for details)\n"
	"  -q, --language=LANG      Select language (en,de,fr,it,pt,es,jp,zh,kr,se,gb,\n"
	"                           hb,ru,cz)\n"
	"  -m, --music-volume=NUM   Set the music volume, 0-255 (default: 192)\n"
	"  -s, --sfx-volume=NUM     Set the sfx volume, 0-255 (default: 192)\n"
	"  -r, --speech-volume=NUM  Set the speech volume, 0-255 (default: 192)\n"
	"  --midi-gain=NUM          Set the gain for MIDI playback, 0-1000 (default:\n"
	"                           100) (only supported by some MIDI drivers)\n"
	"  -n, --subtitles          Enable subtitles (use with games that have voice)\n"
	"  -b, --boot-param=NUM     Pass number to the boot script (boot param)\n"
	"  -d, --debuglevel=NUM     Set debug verbosity level\n"
	"  --debugflags=FLAGS       Enables engine specific debug flags\n"
	"                           (separated by commas)\n"
	"  -u, --dump-scripts       Enable script dumping if a directory called 'dumps'\n"
	"                           exists in the current directory\n"
	"\n"
	"  --cdrom=NUM              CD drive to play CD audio from (default: 0 = first\n"
	"                           drive)\n"
	"  --joystick[=NUM]         Enable input with joystick (default: 0 = first\n"
	"                           joystick)\n"
	"  --platform=WORD          Specify platform of game (allowed values: 2gs, 3do,\n"
	"                           acorn, amiga, atari, c64, fmtowns, nes, mac, pc,\n"
	"                           pce, segacd, windows)\n"
	"  --savepath=PATH          Path to where savegames are stored\n"
	"  --soundfont=FILE         Select the SoundFont for MIDI playback (only\n"
	"                           supported by some MIDI drivers)\n"
	"  --multi-midi             Enable combination Adlib and native MIDI\n"
	"  --native-mt32            True Roland MT-32 (disable GM emulation)\n"
	"  --enable-gs              Enable Roland GS mode for MIDI playback\n"
	"  --output-rate=RATE       Select output sample rate in Hz (e.g. 22050)\n"
	"  --aspect-ratio           Enable aspect ratio correction\n"
	"  --render-mode=MODE       Enable additional render modes (cga, ega, hercGreen,\n"
	"                           hercAmber, amiga)\n"
	"\n"
	"  --alt-intro              Use alternative intro for CD versions of Beneath a\n"
	"                           Steel Sky and Zizare vo ved Erudid Evizi\n"
	"  --talkspeed=NUM          Set talk speed for games (default: 60)\n"
	"  --demo-mode              Start demo mode of Maniac Mansion\n"
	"  --tempo=NUM              Set music tempo (in percent, 50-200) for KLERM games\n"
	"                           (default: 100)\n"
	"\n"
	"The meaning of boolean long options can be inverted by prefixing them with\n"
	"\"no-\", e.g. \"--no-aspect-ratio\".\n";

// The first run of dashes is as wide as the "%-20s" column that both listings print, so the two
// must change together.
static const char s_listDashes[] = "-------------------- ------------------------------------------------------";

// The kind decides how matchOption obtains a value: a command has none and ends parsing, a switch
// yields "true" or "false", and the other three take text from the argument. Of those, just
// kOptionNumber is tested for being numeric.
enum OptionKind {
	kOptionCommand,
	kOptionText,
	kOptionNumber,
	kOptionOptional,  // a short form without a value gives "0"
	kOptionSwitch
};

// Selects the lookup that checkValue runs on the value, in addition to the numeric test that the
// kind may bring.
enum ValueCheck {
	kCheckNone,
	kCheckMusicDriver,
	kCheckGraphicsMode,
	kCheckLanguage,
	kCheckPlatform,
	kCheckRenderMode
};

// One row of the option table. The long name does double duty as the key in the settings map, or
// as the command string that processSettings compares against.
struct CommandLineOption {
	const char *longName;
	char letter;  // 0: no short form
	OptionKind kind;
	ValueCheck check;
};

// Letters are stored in lower case because matchOption lowers the typed letter before comparing,
// and each may appear once. The row with a null long name ends the search, so new rows go before
// it. Renaming a command here also requires changing the matching string in processSettings.
static const CommandLineOption s_options[] = {
	{ "help", 'h', kOptionCommand, kCheckNone },
	{ "version", 'v', kOptionCommand, kCheckNone },
	{ "list-targets", 't', kOptionCommand, kCheckNone },
	{ "list-games", 'z', kOptionCommand, kCheckNone },
	{ "test-detector", 0, kOptionCommand, kCheckNone },
	{ "config", 'c', kOptionText, kCheckNone },
	{ "boot-param", 'b', kOptionNumber, kCheckNone },
	{ "debuglevel", 'd', kOptionOptional, kCheckNone },
	{ "debugflags", 0, kOptionText, kCheckNone },
	{ "music-driver", 'e', kOptionText, kCheckMusicDriver },
	{ "output-rate", 0, kOptionNumber, kCheckNone },
	{ "fullscreen", 'f', kOptionSwitch, kCheckNone },
	{ "gfx-mode", 'g', kOptionText, kCheckGraphicsMode },
	{ "music-volume", 'm', kOptionNumber, kCheckNone },
	{ "subtitles", 'n', kOptionSwitch, kCheckNone },
	{ "path", 'p', kOptionText, kCheckNone },
	{ "language", 'q', kOptionText, kCheckLanguage },
	{ "sfx-volume", 's', kOptionNumber, kCheckNone },
	{ "speech-volume", 'r', kOptionNumber, kCheckNone },
	{ "midi-gain", 0, kOptionNumber, kCheckNone },
	{ "dump-scripts", 'u', kOptionSwitch, kCheckNone },
	{ "save-slot", 'x', kOptionOptional, kCheckNone },
	{ "cdrom", 0, kOptionNumber, kCheckNone },
	{ "joystick", 0, kOptionText, kCheckNone },
	{ "platform", 0, kOptionText, kCheckPlatform },
	{ "soundfont", 0, kOptionText, kCheckNone },
	{ "disable-sdl-parachute", 0, kOptionSwitch, kCheckNone },
	{ "multi-midi", 0, kOptionSwitch, kCheckNone },
	{ "native-mt32", 0, kOptionSwitch, kCheckNone },
	{ "enable-gs", 0, kOptionSwitch, kCheckNone },
	{ "aspect-ratio", 0, kOptionSwitch, kCheckNone },
	{ "render-mode", 0, kOptionText, kCheckRenderMode },
	{ "savepath", 0, kOptionText, kCheckNone },
	{ "talkspeed", 0, kOptionNumber, kCheckNone },
	{ "gui-theme", 0, kOptionText, kCheckNone },
	{ "themepath", 0, kOptionText, kCheckNone },
	{ "target-md5", 0, kOptionText, kCheckNone },
	{ "tempo", 0, kOptionNumber, kCheckNone },
	{ "demo-mode", 0, kOptionSwitch, kCheckNone },
	{ "alt-intro", 0, kOptionSwitch, kCheckNone },
	{ 0, 0, kOptionCommand, kCheckNone }
};

// Takes a printf-style message, prints it with a short usage hint and exits with status 1.
// Messages longer than the buffer are cut off by vsnprintf rather than overrunning it.
void usage(const char *s, ...) {
	char buf[kDebugBufferSize];
	va_list va;

	va_start(va, s);
	vsnprintf(buf, sizeof(buf), s, va);
	va_end(va);

	printf("%s: %s\nUsage: %s [OPTIONS]... [GAME]\n\nTry '%s --help' for more options.\n",
	       gAppName, buf, gAppName, gAppName);
	exit(1);
}

static bool isValidNumber(const char *value) {
	// An empty value passes, so "--tempo=" is accepted and stored as an empty string.
	if (!*value)
		return true;
	char *end = 0;
	// Base 0 lets the prefix choose the base: "0x10" is 16 and "010" is 8. The whole text must be
	// consumed, so "12abc" stops at 'a' and is rejected. Range is not tested here; an overflowing
	// number still consumes its digits and passes.
	strtol(value, &end, 0);
	return end && *end == 0;
}

// The driver lookup falls back to the first row for a name that begins no
// row: the name is known when it found another row, or does begin the first.
static bool isKnownMusicDriver(const Common::String &value) {
	const MidiDriverDescription *first = MidiDriver::getAvailableDrivers();
	if (MidiDriver::findDriverRow(value) != first)
		return true;
	// Only the part before a colon is compared, so with "abc:1" three characters count. The length
	// test keeps a value longer than the row's name from matching, while a shorter one matches as
	// a prefix, ignoring case.
	const char *colon = strchr(value.c_str(), ':');
	const size_t len = colon ? (size_t)(colon - value.c_str()) : value.size();
	return strlen(first->name) >= len && strncasecmp(value.c_str(), first->name, len) == 0;
}

static bool isKnownGraphicsMode(const Common::String &value) {
	// These two names are accepted without consulting the backend; other names need g_system to be
	// set already.
	if (value.equalsIgnoreCase("normal") || value.equalsIgnoreCase("default"))
		return true;
	const OSystem::GraphicsMode *mode = g_system->getSupportedGraphicsModes();
	// The mode list ends at an entry with a null name, and a null list simply matches nothing.
	for (; mode && mode->name; ++mode) {
		if (value.equalsIgnoreCase(mode->name))
			return true;
	}
	return false;
}

// Returns normally just when the value is acceptable. The language, platform and render mode cases
// treat the parser's unknown or default result as a failed lookup.
static void checkValue(const CommandLineOption &option, const Common::String &value) {
	switch (option.check) {
	case kCheckNone:
		break;
	case kCheckMusicDriver:
		if (!isKnownMusicDriver(value))
			usage("Unrecognized music driver '%s'", value.c_str());
		break;
	case kCheckGraphicsMode:
		if (!isKnownGraphicsMode(value))
			usage("Unrecognized graphics mode '%s'", value.c_str());
		break;
	case kCheckLanguage:
		if (Common::parseLanguage(value) == Common::UNK_LANG)
			usage("Unrecognized language '%s'", value.c_str());
		break;
	case kCheckPlatform:
		if (Common::parsePlatform(value) == Common::kPlatformUnknown)
			usage("Unrecognized platform '%s'", value.c_str());
		break;
	case kCheckRenderMode:
		if (Common::parseRenderMode(value) == Common::kRenderDefault)
			usage("Unrecognized render mode '%s'", value.c_str());
		break;
	}
}

// The option of the table that the argument names, with its value; null
// when none does. May consume the next argument (advancing *index).
static const CommandLineOption *matchOption(int *index, int argc, const char *const *argv, Common::String &value) {
	// The argument must begin with '-'. A lone "-" has a zero second character and matches no row,
	// since rows without a letter are skipped; a lone "--" matches no long name. Both give null.
	const char *arg = argv[*index];
	const bool isLong = arg[1] == '-';

	for (const CommandLineOption *option = s_options; option->longName; ++option) {
		if (isLong) {
			const char *text = arg + 2;
			const size_t nameLen = strlen(option->longName);
			switch (option->kind) {
			case kOptionCommand:
				// The comparison is exact, so a command given with a value, such as "--help=x", is
				// not recognized.
				if (strcmp(text, option->longName) == 0)
					return option;
				break;
			case kOptionSwitch:
				if (strcmp(text, option->longName) == 0) {
					value = "true";
					return option;
				}
				// "--no-subtitles" skips three characters, matches "subtitles" and stores "false"
				// under the same key as the positive form.
				if (strncmp(text, "no-", 3) == 0 && strcmp(text + 3, option->longName) == 0) {
					value = "false";
					return option;
				}
				break;
			default:
				// The character after the name must end the text or be '=', so "--pathx" does not
				// match "path". For "--path=/games" the name length is 4, text[4] is '=', and the
				// value is "/games".
				if (strncmp(text, option->longName, nameLen) == 0 && (text[nameLen] == 0 || text[nameLen] == '=')) {
					// Without '=' the value is empty. The long form does not take the next
					// argument, so in "--path /games" the second word is read as the game name.
					value = text[nameLen] ? text + nameLen + 1 : "";
					return option;
				}
				break;
			}
			continue;
		}

		// The typed letter's case is ignored for the search and matters afterwards just for
		// switches. The test for a zero letter must come first, or a lone "-" would match a row
		// that has no short form.
		if (!option->letter || tolower((unsigned char)arg[1]) != option->letter)
			continue;

		// Letters are unique: a short form that matches but is malformed
		// names no other option either.
		const char *attached = arg + 2;
		switch (option->kind) {
		case kOptionCommand:
			// Letters cannot be bundled: "-hv" is rejected instead of being read as two options.
			if (*attached)
				usage("Unrecognized option '%s'", arg);
			return option;
		case kOptionSwitch:
			if (*attached)
				usage("Unrecognized option '%s'", arg);
			// The case of the letter carries the value: "-f" gives "true" and "-F" gives "false"
			// for the same row.
			value = islower((unsigned char)arg[1]) ? "true" : "false";
			return option;
		case kOptionText:
		case kOptionNumber:
		case kOptionOptional:
			// Everything after the letter is the value, with no '=' removed. "-m100" gives "100",
			// but "-m=100" gives "=100", which then fails the number check.
			if (*attached) {
				value = attached;
			} else if (*index + 1 < argc) {
				// Taken whatever it looks like, also when it begins with '-'.
				++*index;
				// The index belongs to the loop in parseCommandLine, so advancing it keeps this
				// argument from being parsed again as an option or a game.
				value = argv[*index];
			} else if (option->kind == kOptionOptional) {
				value = "0";
			} else {
				usage("Option '%s' requires an argument", arg);
			}
			return option;
		}
	}
	return 0;
}

// Fills the settings and returns a command's long name, a game name, or an empty string when
// neither was given. The caller passes both results to processSettings. If an option is repeated,
// its last value wins.
Common::String parseCommandLine(Common::StringMap &settings, int argc, const char *const *argv) {
	if (argc > 0 && argv && argv[0] && argv[0][0]) {
		// Keeps just the part after the last '/', so "/usr/bin/game" becomes "game".
		const char *slash = strrchr(argv[0], '/');
		gAppName = slash ? slash + 1 : argv[0];
	}

	for (int i = 1; i < argc; ++i) {
		const char *arg = argv[i];

		// A word without a leading dash is the game and must be the last argument; options placed
		// after it make it a stray argument.
		if (arg[0] != '-') {
			if (i < argc - 1)
				usage("Stray argument '%s'", arg);
			return arg;
		}

		Common::String value;
		const CommandLineOption *option = matchOption(&i, argc, argv, value);
		if (!option)
			usage("Unrecognized option '%s'", arg);

		// A command ends parsing at once: later arguments are neither read nor checked.
		if (option->kind == kOptionCommand)
			return option->longName;

		// Short and long forms share the long name as key. Storing before the checks does no harm,
		// because a failed check exits.
		settings[option->longName] = value;

		// Optional values such as those of "debuglevel" and "save-slot" are of another kind and
		// pass through without this test.
		if (option->kind == kOptionNumber && !isValidNumber(value.c_str()))
			usage("--%s: Invalid number '%s'", option->longName, value.c_str());
		checkValue(*option, value);

		// The value moves to another key, so "--joystick=1" leaves "joystick_num" set to "1" and
		// no "joystick" entry for processSettings to copy.
		if (strcmp(option->longName, "joystick") == 0) {
			settings["joystick_num"] = value;
			settings.erase("joystick");
		}
	}

	return Common::String();
}

// Prints one row for each configured game domain, preferring the description stored there over the
// title found by name.
static void listTargets() {
	printf("Target               Description                                           \n"
	       "%s\n", s_listDashes);

	const Common::ConfigManager::DomainMap &domains = ConfMan.getGameDomains();
	for (Common::ConfigManager::DomainMap::const_iterator i = domains.begin(); i != domains.end(); ++i) {
		const Common::String &name = i->_key;
		Common::String description = i->_value.get("description");

		if (description.empty()) {
			// The target name itself, not its "gameid": a target named after
			// its game finds the game's title.
			GameDescriptor g = findGame(name);
			if (!g.description().empty())
				description = g.description();
		}

		printf("%-20s %s\n", name.c_str(), description.c_str());
	}
}

// Works from the plugins, unlike listTargets, which works from the configuration, so games appear
// here whether or not they are configured.
static void listGames() {
	printf("Game ID              Full Title                                            \n"
	       "%s\n", s_listDashes);

	const PluginList &plugins = PluginMan.getPlugins();
	for (uint p = 0; p < plugins.size(); ++p) {
		GameList games = plugins[p]->getSupportedGames();
		for (uint g = 0; g < games.size(); ++g)
			printf("%-20s %s\n", games[g].gameid().c_str(), games[g].description().c_str());
	}
}

// Passing a null pointer to printf's "%s" is undefined, so a missing language or platform code is
// printed as empty text.
static const char *codeOrEmpty(const char *code) {
	return code ? code : "";
}

// Runs game detection on the directory of each configured target and compares the outcome with the
// target's game id. A success needs exactly one candidate with the right id.
void runDetectorTest() {
	const Common::ConfigManager::DomainMap &domains = ConfMan.getGameDomains();
	int success = 0, failure = 0;

	for (Common::ConfigManager::DomainMap::const_iterator i = domains.begin(); i != domains.end(); ++i) {
		const Common::String &name = i->_key;
		// Held as a copy, unlike the name, because an empty id is replaced below.
		Common::String gameid = i->_value.get("gameid");
		const Common::String &path = i->_value.get("path");

		printf("Looking at target '%s', gameid '%s', path '%s' ...\n", name.c_str(), gameid.c_str(), path.c_str());
		// Targets without a path or with an unreadable directory leave both counters alone, which
		// is how they come to be counted as skipped.
		if (path.empty()) {
			printf(" ... no path specified, skipping\n");
			continue;
		}
		// A target without an id is taken to be named after its game. This comes after the
		// progress line, which therefore shows the configured, possibly empty, id.
		if (gameid.empty())
			gameid = name;

		FilesystemNode dir(path);
		FilesystemNodeList files;
		if (!dir.listDir(files, FilesystemNode::kListAll)) {
			printf(" ... invalid path, skipping\n");
			continue;
		}

		GameList candidates = PluginMan.detectGames(files);
		// Becomes true as soon as one candidate's id differs, ignoring case. It stays false for an
		// empty list, so the empty case has to be tested before this flag is used to declare
		// success.
		bool gameidDiffers = false;
		for (uint c = 0; c < candidates.size(); ++c)
			gameidDiffers |= !gameid.equalsIgnoreCase(candidates[c].gameid());

		if (candidates.empty()) {
			printf(" FAILURE: No games detected\n");
			failure++;
		} else if (candidates.size() > 1) {
			if (gameidDiffers)
				printf(" FAILURE: Multiple games detected, some/all with wrong gameid\n");
			else
				printf(" FAILURE: Multiple games detected, but all have the same gameid\n");
			// Several candidates count as a failure even when all ids agree, because detection did
			// not settle on one.
			failure++;
		} else if (gameidDiffers) {
			printf(" FAILURE: Wrong gameid detected\n");
			failure++;
		} else {
			printf(" SUCCESS: Game was detected correctly\n");
			success++;
		}

		// The candidates are listed after the verdict for successes and failures alike; with no
		// candidates nothing is printed.
		for (uint c = 0; c < candidates.size(); ++c) {
			const GameDescriptor &g = candidates[c];
			printf("    gameid '%s', desc '%s', language '%s', platform '%s'\n",
			       g.gameid().c_str(), g.description().c_str(),
			       codeOrEmpty(Common::getLanguageCode(g.language())),
			       codeOrEmpty(Common::getPlatformCode(g.platform())));
		}
	}

	// Skipped targets are derived, not counted: 10 domains with 2 failures and 7 successes leave 1
	// skipped. A new outcome that updates neither counter would be reported as skipped.
	const int total = domains.size();
	printf("Detector test run: %d fail, %d success, %d skipped, out of %d\n",
	       failure, success, total - failure - success, total);
}

// The command names are tested before game names, so a target called "version" could not be
// selected this way. On a false result the settings have not been copied to the configuration
// manager.
bool processSettings(Common::String &command, Common::StringMap &settings) {
	if (command == "list-targets") {
		listTargets();
		return false;
	} else if (command == "list-games") {
		listGames();
		return false;
	} else if (command == "version") {
		printf("%s\n", gFullVersion);
		printf("Features compiled in: %s\n", gFeatures);
		return false;
	} else if (command == "help") {
		printf(s_helpString, gAppName);
		return false;
	} else if (command == "test-detector") {
		runDetectorTest();
		return false;
	} else if (!command.empty()) {
		GameDescriptor gd = findGame(command);
		// Either a configured target or a known game id will do, so a game can be named before it
		// has a domain. An empty command skips this block and leaves the active domain unchanged.
		if (ConfMan.hasGameDomain(command) || !gd.gameid().empty())
			ConfMan.setActiveDomain(command);
		else
			usage("Unrecognized game target '%s'", command.c_str());
	}

	for (Common::StringMap::const_iterator i = settings.begin(); i != settings.end(); ++i) {
		Common::String key;
		// Option names use dashes and configuration keys use underscores: "music-volume" is stored
		// as "music_volume". Values are copied unchanged, and they go to the transient domain
		// rather than to the selected game's own.
		for (const char *c = i->_key.c_str(); *c; ++c)
			key += (*c == '-') ? '_' : *c;
		ConfMan.set(key, i->_value, Common::ConfigManager::kTransientDomain);
	}

	return true;
}
