#ifndef KLERM_HELP_H
#define KLERM_HELP_H

#include "common/str.h"

namespace Klerm {

enum {
	kHelpLinesPerPage = 15
};

// The key help of a game: how many pages it has, and the title and rows of
// one page. A page the game has no text for leaves the title as it was and
// gives empty rows.
int helpPageCount(int gameId);
void helpPageText(int gameId, int version, int platform, int page, Common::String &title,
                  Common::String keys[kHelpLinesPerPage], Common::String descriptions[kHelpLinesPerPage]);

} // End of namespace Klerm

#endif
