// The pages of the in-game key help: the keys every game shares, then each
// game's own verb, inventory and character keys.

#include "engines/klerm/help.h"

#include "common/codes.h"
#include "common/util.h"
#include "engines/klerm/detection.h"

namespace Klerm {

namespace {

// Keeps the key help as static tables of key and description pairs and copies one page of them
// into the caller's string arrays. helpPageText clears the rows, picks a title and tables by page
// number and hands the tables to addRows, which stops at kHelpLinesPerPage. Page 3 goes through
// mainControls, which chooses a verb table by game and platform; page 4 can stack two tables, the
// second starting at the row addRows returned for the first. helpPageText does not consult
// helpPageCount, so the two must be kept in step when a page is added.
struct HelpRow {
	// An empty key turns the description into a heading or a note, and a pair of empty strings
	// makes a blank line.
	const char *key;
	const char *description;
};

// Owns nothing: rows points at one of the static tables, or is null together with a count of 0.
struct HelpPage {
	const char *title;
	const HelpRow *rows;
	int count;
};

// The rows argument must be the array itself, not a pointer to it, because ARRAYSIZE works from
// the array's own size. kDigKeys, for example, gives a count of 4.
#define HELP_PAGE(title, rows) HelpPage{title, rows, ARRAYSIZE(rows)}

const char kCommonTitle[] = "Common keyboard commands:";
const char kMainTitle[] = "Main game controls:";
const char kOtherTitle[] = "Other game controls:";

// The order matters: kSkipLineRow is an index into this table, so a row inserted above the "." row
// must move that constant too.
const HelpRow kCommonKeys[] = {
	{"F5", "Save / Load dialog"},
	{".", "Skip line of text"},
	{"Esc", "Skip cutscene"},
	{"Space", "Pause game"},
	{"Ctrl 0-9", "Load game state 1-10"},
	{"Alt 0-9", "Save game state 1-10"},
	{"Alt x, Ctrl z", "Quit"},
	{"Alt Enter", "Toggle fullscreen"},
	{"[, ]", "Music volume up / down"},
	{"-, +", "Text speed slower / faster"},
	{"Enter", "Simulate left mouse button"},
	{"Tab", "Simulate right mouse button"},
};
// Games before version 5 have no key that skips a line of text.
const int kSkipLineRow = 1;
const int kFirstSkipLineVersion = 5;

// Exactly 15 rows, a full page. One more would push the last line of the closing note off the end.
const HelpRow kSpecialKeys[] = {
	{"~, #", "Show / Hide console"},
	{"Ctrl d", "Start the debugger"},
	{"Ctrl s", "Show memory consumption"},
	{"Ctrl f", "Run in fast mode (*)"},
	{"Ctrl g", "Run in really fast mode (*)"},
	{"Ctrl m", "Toggle mouse capture"},
	{"Ctrl Alt 1-8", "Switch between graphics filters"},
	{"Ctrl Alt +, -", "Increase / Decrease scale factor"},
	{"Ctrl Alt a", "Toggle aspect-ratio correction"},
	{"", ""},
	{"", ""},
	{"", "* Note that using ctrl-f and"},
	{"", "  ctrl-g are not recommended"},
	{"", "  since they may cause crashes"},
	{"", "  or incorrect game behaviour."},
};

const HelpRow kComiKeys[] = {
	{"F1", "Save / Load / Options"}, {"e", "Examine"}, {"t", "Talk to"}, {"i", "Inventory"}, {"u", "Use"},
};

const HelpRow kDigKeys[] = {
	{"e", "Examine"}, {"t", "Regular cursor"}, {"i", "Inventory"}, {"c", "Comm"},
};

const HelpRow kFtKeys[] = {
	{"e", "Eyes"}, {"t", "Tongue"}, {"i", "Inventory"}, {"p", "Punch"}, {"k", "Kick"},
};

// Fifteen verbs fill the page, as they do in kManiacKeys and kZakKeys; addRows would drop a
// sixteenth without notice.
const HelpRow kIndy3Keys[] = {
	{"q", "Push"},    {"a", "Pull"},     {"z", "Give"},    {"w", "Open"},     {"s", "Close"},
	{"x", "Look"},    {"e", "Walk to"},  {"d", "Pick up"}, {"c", "What is"},  {"r", "Use"},
	{"f", "Turn on"}, {"v", "Turn off"}, {"t", "Talk"},    {"g", "Travel"},   {"b", "To Henry / To Indy"},
};

// Two keys play each note. Case matters here: "c" is the low C next to q, while "C" is the one
// next to i.
const HelpRow kLoomKeys[] = {
	{"q, c", "play C minor on distaff"}, {"w, d", "play D on distaff"}, {"e, e", "play E on distaff"},
	{"r, f", "play F on distaff"},       {"t, g", "play G on distaff"}, {"y, a", "play A on distaff"},
	{"u, b", "play B on distaff"},       {"i, C", "play C major on distaff"},
};

const HelpRow kManiacKeys[] = {
	{"q", "Push"},     {"a", "Pull"},    {"z", "Give"},    {"w", "Open"},    {"s", "Close"},
	{"x", "Read"},     {"e", "Walk to"}, {"d", "Pick up"}, {"c", "What is"}, {"r", "Unlock"},
	{"f", "New kid"},  {"v", "Use"},     {"t", "Turn on"}, {"g", "Turn off"}, {"b", "Fix"},
};

const HelpRow kZakKeys[] = {
	{"q", "Push"},     {"a", "Pull"},    {"z", "Give"},    {"w", "Open"},    {"s", "Close"},
	{"x", "Read"},     {"e", "Walk to"}, {"d", "Pick up"}, {"c", "What is"}, {"r", "Put on"},
	{"f", "Take off"}, {"v", "Use"},     {"t", "Turn on"}, {"g", "Turn off"}, {"b", "Switch"},
};

// Serves both GID_MANIAC and GID_ZAK on the NES. The same letters mean other verbs than in their
// usual tables: "x" is "Go to" here and "Read" there.
const HelpRow kNesKeys[] = {
	{"q", "Push"}, {"a", "Pull"},   {"z", "Give"}, {"w", "Open"},    {"s", "Close"},   {"x", "Go to"},
	{"e", "Get"},  {"d", "Use"},    {"c", "Read"}, {"r", "New kid"}, {"f", "Turn on"}, {"v", "Turn off"},
};

// Used for GID_MONKEY_VGA as well as GID_MONKEY_EGA. A capital inside a word marks the key when it
// is not the first letter, as s in "puSh".
const HelpRow kMonkeyEgaKeys[] = {
	{"o", "Open"},    {"c", "Close"},   {"s", "puSh"},   {"y", "pull (Yank)"}, {"w", "Walk to"}, {"p", "Pick up"},
	{"t", "Talk to"}, {"g", "Give"},    {"u", "Use"},    {"l", "Look at"},     {"n", "turn oN"}, {"f", "turn oFf"},
};

const HelpRow kSamnmaxKeys[] = {
	{"w", "Walk"},   {"t", "Talk"},    {"u", "Use"},  {"i", "Inventory"},
	{"o", "Object"}, {"p", "Pick up"}, {"l", "Look"}, {"b", "Black and White / Color"},
};

const HelpRow kVerbKeys[] = {
	{"g", "Give"},    {"o", "Open"}, {"c", "Close"}, {"p", "Pick up"},     {"l", "Look at"},
	{"t", "Talk to"}, {"u", "Use"},  {"s", "puSh"},  {"y", "pull (Yank)"},
};

// Repeats the nine rows of kVerbKeys and adds two for dialogue, so a change to a shared verb has
// to be made in both tables.
const HelpRow kVerbKeysSegaCD[] = {
	{"g", "Give"},    {"o", "Open"}, {"c", "Close"}, {"p", "Pick up"},     {"l", "Look at"},
	{"t", "Talk to"}, {"u", "Use"},  {"s", "puSh"},  {"y", "pull (Yank)"}, {"KeyUp", "Highlight prev dialogue"},
	{"KeyDown", "Highlight next dialogue"},
};

// Page 4: the inventory keys, then for the games with several kids the keys
// that switch between them.
const HelpRow kShortInventoryKeys[] = {
	{"", "Inventory: (not yet implemented)"},
	{"u", "Scroll list up"},
	{"j", "Scroll list down"},
	{"i", "Upper left item"},
	{"k", "Lower left item"},
	{"o", "Upper right item"},
	{"l", "Lower right item"},
	{"", ""},
};

// Ten rows with the heading and the closing blank. Together with the five of kZakKids that makes
// exactly 15, so neither table can grow without losing a line of page 4.
const HelpRow kFullInventoryKeys[] = {
	{"", "Inventory:"},
	{"y", "Upper left item"},
	{"h", "Middle left item"},
	{"n", "Lower left item"},
	{"u", "Upper right item"},
	{"j", "Middle right item"},
	{"m", "Lower right item"},
	{"o", "Scroll list up"},
	{"l", "Scroll list down"},
	{"", ""},
};

const HelpRow kManiacKids[] = {
	{"", "Switching characters:"}, {"F1", "Dave"}, {"F2", "Second kid"}, {"F3", "Third kid"},
};

const HelpRow kZakKids[] = {
	{"", "Switching characters:"}, {"F1", "Zak"}, {"F2", "Annie"}, {"F3", "Melissa"}, {"F4", "Leslie"},
};

const HelpRow kIndy3Fighting[] = {
	{"7", "Step back"},    {"4", "Step back"},    {"1", "Step back"},
	{"8", "Block high"},   {"5", "Block middle"}, {"2", "Block low"},
	{"9", "Punch high"},   {"6", "Punch middle"}, {"3", "Punch low"},
	{"", ""},              {"", ""},
	{"", "These are for Indy on left."},
	{"", "When Indy is on the right,"},
	{"", "7, 4, and 1 are switched with"},
	{"", "9, 6, and 3, respectively."},
};

// The rows go down the numpad column by column: 7, 4, 1, then 8, 5, 2, then 9, 6, 3.
const HelpRow kIndy3Biplane[] = {
	{"7", "Fly to upper left"},  {"4", "Fly to left"},   {"1", "Fly to lower left"},
	{"8", "Fly upwards"},        {"5", "Fly straight"},  {"2", "Fly down"},
	{"9", "Fly to upper right"}, {"6", "Fly to right"},  {"3", "Fly to lower right"},
};

// Fills rows from `from` on; answers the next free row.
int addRows(const HelpRow *rows, int count, int from, Common::String keys[], Common::String descriptions[]) {
	// Both limits are needed: count ends the table, and kHelpLinesPerPage guards the caller's
	// arrays when a second table starts part way down the page.
	for (int i = 0; i < count && from < kHelpLinesPerPage; i++, from++) {
		keys[from] = rows[i].key;
		descriptions[from] = rows[i].description;
	}
	return from;
}

// The verb keys of page 3, or none (title only).
HelpPage mainControls(int gameId, int platform) {
	// The null rows are never read, because a count of 0 keeps the loop in addRows from running.
	const HelpPage none = {kMainTitle, 0, 0};
	const bool nes = platform == Common::kPlatformNES;
	switch (gameId) {
	case GID_CMI:
		return HELP_PAGE(kMainTitle, kComiKeys);
	case GID_DIG:
		return HELP_PAGE(kMainTitle, kDigKeys);
	case GID_FT:
		return HELP_PAGE(kMainTitle, kFtKeys);
	case GID_INDY3:
		return HELP_PAGE(kMainTitle, kIndy3Keys);
	case GID_LOOM:
		return HELP_PAGE("Spinning drafts on the keyboard:", kLoomKeys);
	case GID_MANIAC:
		return nes ? HELP_PAGE(kMainTitle, kNesKeys) : HELP_PAGE(kMainTitle, kManiacKeys);
	case GID_ZAK:
		return nes ? HELP_PAGE(kMainTitle, kNesKeys) : HELP_PAGE(kMainTitle, kZakKeys);
	case GID_MONKEY_EGA:
	case GID_MONKEY_VGA:
		return HELP_PAGE(kMainTitle, kMonkeyEgaKeys);
	case GID_SAMNMAX:
		return HELP_PAGE(kMainTitle, kSamnmaxKeys);
	case GID_ATLANTIS:
	case GID_MONKEY_CD:
	case GID_MONKEY2:
	case GID_TENTACLE:
		return platform == Common::kPlatformSegaCD ? HELP_PAGE(kMainTitle, kVerbKeysSegaCD)
		                                           : HELP_PAGE(kMainTitle, kVerbKeys);
	default:
		return none;
	}
}

} // End of anonymous namespace

int helpPageCount(int gameId) {
	if (gameId == GID_INDY3)
		return 6;
	if (gameId == GID_MANIAC || gameId == GID_ZAK)
		return 4;
	// The comparison relies on the numeric order of the GID values: a game numbered after GID_ZAK
	// gets two pages, and so no verb page, unless it is tested for above.
	if (gameId == GID_PASS || gameId > GID_ZAK)
		return 2;
	return 3;
}

void helpPageText(int gameId, int version, int platform, int page, Common::String &title,
                  Common::String keys[kHelpLinesPerPage], Common::String descriptions[kHelpLinesPerPage]) {
	// Clearing comes first because the tables rarely fill a page; without it, rows of the page
	// shown before would remain below the new ones.
	for (int i = 0; i < kHelpLinesPerPage; i++) {
		keys[i].clear();
		descriptions[i].clear();
	}
	switch (page) {
	case 1:
		title = kCommonTitle;
		if (version >= kFirstSkipLineVersion) {
			addRows(kCommonKeys, ARRAYSIZE(kCommonKeys), 0, keys, descriptions);
		} else {
			// Copies the table in two parts around the "." row. The first call writes F5 to row 0
			// and returns 1; the second starts at table index 2 and copies 12 - 1 - 1 = 10 rows,
			// so Esc lands on row 1 and no gap is left.
			const int row = addRows(kCommonKeys, kSkipLineRow, 0, keys, descriptions);
			addRows(kCommonKeys + kSkipLineRow + 1, ARRAYSIZE(kCommonKeys) - kSkipLineRow - 1, row, keys, descriptions);
		}
		break;
	case 2:
		title = "Special keyboard commands:";
		addRows(kSpecialKeys, ARRAYSIZE(kSpecialKeys), 0, keys, descriptions);
		break;
	case 3: {
		const HelpPage p = mainControls(gameId, platform);
		title = p.title;
		addRows(p.rows, p.count, 0, keys, descriptions);
		break;
	}
	case 4: {
		title = kOtherTitle;
		int row = 0;
		// The version is tested before the game, so GID_ZAK gets the short list up to version 2
		// and the full one above it. A game that matches neither test keeps row at 0, and a list
		// of kids then starts at the top of the page.
		if (version <= 2)
			row = addRows(kShortInventoryKeys, ARRAYSIZE(kShortInventoryKeys), row, keys, descriptions);
		else if (gameId == GID_INDY3 || gameId == GID_ZAK)
			row = addRows(kFullInventoryKeys, ARRAYSIZE(kFullInventoryKeys), row, keys, descriptions);
		if (gameId == GID_MANIAC)
			addRows(kManiacKids, ARRAYSIZE(kManiacKids), row, keys, descriptions);
		else if (gameId == GID_ZAK)
			addRows(kZakKids, ARRAYSIZE(kZakKids), row, keys, descriptions);
		break;
	}
	case 5:
		// For other games neither the title nor the cleared rows are touched.
		if (gameId == GID_INDY3) {
			title = "Fighting controls (numpad):";
			addRows(kIndy3Fighting, ARRAYSIZE(kIndy3Fighting), 0, keys, descriptions);
		}
		break;
	case 6:
		if (gameId == GID_INDY3) {
			title = "Biplane controls (numpad):";
			addRows(kIndy3Biplane, ARRAYSIZE(kIndy3Biplane), 0, keys, descriptions);
		}
		break;
	default:
		break;
	}
}

} // End of namespace Klerm
