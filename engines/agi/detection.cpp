// The plugin of the AGI games: the table of known releases, the plugin
// functions around the shared detector, and the engine factory.

#include "engines/agi/detection.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/debug.h"
#include "engines/agi/agi.h"

namespace Agi {

namespace {

// The releases' checksums have yet to be collected; a row carrying this one
// never matches, since no digest is empty.
const char *const kNoChecksumYet = "";

// Pairs of game id and title, closed by a pair of nulls. The array is handed on as a bare pointer
// without a count, in detectionParams() and in registerPlugin(), so the null pair must stay last
// and new ids go above it. Each id used by a row of kGameDescriptions has an entry here; keep it
// that way when adding a release under a new id. The reverse does not hold: "agi" has no release
// row of its own and serves as the common engine id in detectionParams().
const GameIdEntry kGameIds[] = {
	{ "agi", "Sierra AGI game" },
	{ "agi-fanmade", "Fanmade AGI game" },
	{ "agidemo", "AGI Demo" },
	{ "bc", "The Black Cauldron" },
	{ "caitlyn", "Caitlyn's Destiny" },
	{ "ddp", "Donald Duck's Playground" },
	{ "goldrush", "Gold Rush!" },
	{ "kq1", "King's Quest I: Quest for the Crown" },
	{ "kq2", "King's Quest II: Romancing the Throne" },
	{ "kq3", "King's Quest III: To Heir Is Human" },
	{ "kq4", "King's Quest IV: The Perils of Rosella" },
	{ "lsl1", "Leisure Suit Larry in the Land of the Lounge Lizards" },
	{ "mixedup", "Mixed-Up Mother Goose" },
	{ "mh1", "Manhunter 1: New York" },
	{ "mh2", "Manhunter 2: San Francisco" },
	{ "pq1", "Police Quest I: In Pursuit of the Death Angel" },
	{ "serguei1", "Serguei's Destiny 1" },
	{ "serguei2", "Serguei's Destiny 2" },
	{ "sq0", "Space Quest 0: Replicated" },
	{ "sq1", "Space Quest I: The Sarien Encounter" },
	{ "sq2", "Space Quest II: Vohaul's Revenge" },
	{ "sqx", "Space Quest X: The Lost Chapter" },
	{ "tetris", "AGI Tetris" },
	{ "xmascard", "Xmas Card" },
	{ nullptr, nullptr }
};

// Columns after the detector's row: game number, game type, feature bits,
// interpreter version. Version 2 rows name "logdir", version 3 rows their
// combined directory file.
const GameDescription kGameDescriptions[] = {
	{ { "agidemo", "Demo 1 1987-05-20", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 0, kGameTypeV2, 0, 0x2440 },
	{ { "agidemo", "Demo 2 1987-11-24 1.0C", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 0, kGameTypeV2, 0, 0x2917 },
	{ { "agidemo", "Demo 2 1987-11-24 3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 0, kGameTypeV2, 0, 0x2917 },
	{ { "agidemo", "Demo 2 1987-11-24 [version 1] 5.25\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 0, kGameTypeV2, 0, 0x2917 },
	{ { "agidemo", "Demo 2 1988-01-25 [version 2] 5.25\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 0, kGameTypeV2, 0, 0x2917 },
	{ { "agidemo", "Demo 3 1988-09-13", { { "dmdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 0, kGameTypeV3, 0, 0x3149 },
	{ { "bc", "2.00 1987-06-14", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 1, kGameTypeV2, 0, 0x2440 },
	{ { "bc", "1.0O 1989-02-24 (CE)", { { "bcdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 1, kGameTypeV3, 0, 0x3149 },
	{ { "bc", "2.00 1987-06-14", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 1, kGameTypeV2, 0, 0x2440 },
	{ { "bc", "2.10 1988-11-10 5.25\"", { { "bcdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 1, kGameTypeV3, 0, 0x3149 },
	{ { "goldrush", "1.01 1989-01-13 aka 2.05 1989-03-09", { { "dirs", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 3, kGameTypeV3, 0, 0x3149 },
	{ { "goldrush", "1.0M 1989-02-28 (CE) aka 2.01 1988-12-22", { { "grdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 3, kGameTypeV3, 0, 0x3149 },
	{ { "goldrush", "1.01 1989-01-13 aka 2.01 1988-12-22", { { "grdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAtariST, 0 }, 3, kGameTypeV3, 0, 0x3149 },
	{ { "goldrush", "2.01 1988-12-22 5.25\"", { { "grdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 3, kGameTypeV3, 0, 0x3149 },
	{ { "goldrush", "2.01 1988-12-22 3.5\"", { { "grdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 3, kGameTypeV3, 0, 0x3149 },
	{ { "goldrush", "2.01 1988-12-22", { { "grdir", 0, kNoChecksumYet, 2399 }, { "vol.0", 0, kNoChecksumYet, 25070 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 3, kGameTypeV3, 0x20, 0x3149 },
	{ { "kq1", "1.0U 1986", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 4, kGameTypeV2, 0, 0x2440 },
	{ { "kq1", "1.0V 1986", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAtariST, 0 }, 4, kGameTypeV2, 0, 0x2272 },
	{ { "kq1", "1.0S 1988-02-23", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 4, kGameTypeV2, 0, 0x2272 },
	{ { "kq1", "2.0C 1987-03-26", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 4, kGameTypeV2, 0, 0x2440 },
	{ { "kq1", "2.0F 1987-05-05 5.25\"/3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 4, kGameTypeV2, 0, 0x2917 },
	{ { "kq2", "2.0A 1988-06-16 (CE)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 5, kGameTypeV2, 0, 0x2917 },
	{ { "kq2", "2.0J 1987-01-29 [OBJECT decrypted]", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 5, kGameTypeV2, 0, 0x2440 },
	{ { "kq2", "2.0R 1988-03-23", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 5, kGameTypeV2, 0, 0x2440 },
	{ { "kq2", "2.1 1987-04-10", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 5, kGameTypeV2, 0, 0x2440 },
	{ { "kq2", "2.2 1987-05-07 5.25\"/3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 5, kGameTypeV2, 0, 0x2917 },
	{ { "kq3", "1.01 1986-11-08", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 6, kGameTypeV2, 0, 0x2440 },
	{ { "kq3", "1.02 1986-11-18", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAtariST, 0 }, 6, kGameTypeV2, 0, 0x2272 },
	{ { "kq3", "2.14 1988-03-15", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 6, kGameTypeV2, 0, 0x2440 },
	{ { "kq3", "2.0A 1988-08-28 (CE)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 6, kGameTypeV2, 0, 0x2917 },
	{ { "kq3", "2.15 1989-11-15", { { "dirs", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 6, kGameTypeV3, 0, 0x3086 },
	{ { "kq3", "1.01 1986-11-08", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 6, kGameTypeV2, 0, 0x2272 },
	{ { "kq3", "2.00 1987-05-25 5.25\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 6, kGameTypeV2, 0, 0x2440 },
	{ { "kq3", "2.14 1988-03-15 5.25\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 6, kGameTypeV2, 0, 0x2440 },
	{ { "kq3", "2.14 1988-03-15 3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 6, kGameTypeV2, 0, 0x2936 },
	{ { "kq4", "2.3 1988-09-27", { { "kq4dir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 7, kGameTypeV3, 0, 0x3086 },
	{ { "kq4", "1.0K 1988-11-22", { { "kq4dir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 7, kGameTypeV3, 0, 0x3086 },
	{ { "kq4", "2.0 1988-07-27 3.5\"", { { "kq4dir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 7, kGameTypeV3, 0, 0x3086 },
	{ { "kq4", "2.2 1988-09-27 3.5\"", { { "kq4dir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 7, kGameTypeV3, 0, 0x3086 },
	{ { "kq4", "Demo 1988-12-20", { { "dmdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 7, kGameTypeV3, 0, 0x3149 },
	{ { "lsl1", "1.00 1987-06-01 5.25\"/3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 8, kGameTypeV2, 0, 0x2440 },
	{ { "lsl1", "1.04 1987-06-18", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAtariST, 0 }, 8, kGameTypeV2, 0, 0x2440 },
	{ { "lsl1", "1.05 1987-06-26", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 8, kGameTypeV2, 0, 0x2440 },
	{ { "lsl1", "1.0E 1987", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 8, kGameTypeV2, 0, 0x2440 },
	{ { "lsl1", "1.05 1987-06-26", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 8, kGameTypeV2, 0, 0x2440 },
	{ { "mh1", "1.03 1988-10-20", { { "mhdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAtariST, 0 }, 9, kGameTypeV3, 0, 0x3149 },
	{ { "mh1", "2.0E 1988-10-05 (CE)", { { "mhdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 9, kGameTypeV3, 0, 0x3149 },
	{ { "mh1", "1.06 1989-03-18", { { "dirs", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 9, kGameTypeV3, 0, 0x3149 },
	{ { "mh1", "1.22 1988-08-31", { { "mhdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 9, kGameTypeV3, 0, 0x3149 },
	{ { "mh1", "1.22 1988-08-31", { { "mhdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 9, kGameTypeV3, 0, 0x3149 },
	{ { "mh2", "1.0 1989-07-29", { { "mh2dir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAtariST, 0 }, 9, kGameTypeV3, 0, 0x3149 },
	{ { "mh2", "3.06 1989-08-17", { { "dirs", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 10, kGameTypeV3, 0, 0x3086 },
	{ { "mh2", "3.03 1989-08-17 5.25\"", { { "mh2dir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 10, kGameTypeV3, 0, 0x3149 },
	{ { "mh2", "3.02 1989-07-26 3.5\"", { { "mh2dir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 10, kGameTypeV3, 0, 0x3149 },
	{ { "mixedup", "1.1 1986-12-10", { { "dirs", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 11, kGameTypeV3, 0, 0x3086 },
	{ { "mixedup", "1987", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 11, kGameTypeV2, 0, 0x2917 },
	{ { "mixedup", "1987-11-10", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 11, kGameTypeV2, 0, 0x2917 },
	{ { "pq1", "2.0E 1987-11-17", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 12, kGameTypeV2, 0, 0x2917 },
	{ { "pq1", "2.0G 1987-12-03", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 12, kGameTypeV2, 0, 0x2440 },
	{ { "pq1", "2.0B 1988-04-21", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 12, kGameTypeV2, 0, 0x2917 },
	{ { "pq1", "2.0B 1989-02-22", { { "dirs", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 12, kGameTypeV3, 0, 0x3149 },
	{ { "pq1", "2.0A 1988-03-18", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 12, kGameTypeV2, 0, 0x2917 },
	{ { "pq1", "2.0A 1987-10-23", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 12, kGameTypeV2, 0, 0x2917 },
	{ { "pq1", "2.0G 1987-12-03 5.25\"/ST", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 12, kGameTypeV2, 0, 0x2440 },
	{ { "pq1", "2.0G 1987-12-03", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 12, kGameTypeV2, 0, 0x2917 },
	{ { "sq1", "1.1A 1986-02-06", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAtariST, 0 }, 13, kGameTypeV2, 0, 0x2440 },
	{ { "sq1", "1.1A 1986-11-13", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 13, kGameTypeV2, 0, 0x2272 },
	{ { "sq1", "1.2 1986", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 13, kGameTypeV2, 0, 0x2440 },
	{ { "sq1", "1.5D 1987-04-02", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 13, kGameTypeV2, 0, 0x2440 },
	{ { "sq1", "2.2 1987", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 13, kGameTypeV2, 0, 0x2917 },
	{ { "sq1", "1.0X 1986-09-24", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 13, kGameTypeV2, 0, 0x2089 },
	{ { "sq1", "1.1A 1986-11-13", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 13, kGameTypeV2, 0, 0x2272 },
	{ { "sq1", "2.2 1987-05-07 5.25\"/3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 13, kGameTypeV2, 0, 0x2440 },
	{ { "sq2", "2.0D 1988-03-14 3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 14, kGameTypeV2, 0, 0x2936 },
	{ { "sq2", "2.0A 1988-07-25 (CE)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformApple2GS, 0 }, 14, kGameTypeV2, 0, 0x2936 },
	{ { "sq2", "2.0F 1986-12-09 [VOL.2->PICTURE.16 broken]", { { "logdir", 0, kNoChecksumYet, 426 }, { "object", 0, kNoChecksumYet, 372 } }, Common::EN_ANY, Common::kPlatformAmiga, 0 }, 14, kGameTypeV2, 0, 0x2936 },
	{ { "sq2", "2.0D 1988-04-04", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformMacintosh, 0 }, 14, kGameTypeV2, 0, 0x2936 },
	{ { "sq2", "2.0A 1987-11-06 5.25\"", { { "logdir", 0, kNoChecksumYet, 423 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 14, kGameTypeV2, 0, 0x2917 },
	{ { "sq2", "2.0A 1987-11-06 3.5\"", { { "logdir", 0, kNoChecksumYet, 423 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 14, kGameTypeV2, 0, 0x2917 },
	{ { "sq2", "2.0C/A 5.25\"/ST", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 14, kGameTypeV2, 0, 0x2917 },
	{ { "sq2", "2.0F 1989-01-05 3.5\"", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 14, kGameTypeV2, 0, 0x2936 },
	{ { "xmascard", "1986-11-13 [version 1]", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 15, kGameTypeV2, 0, 0x2272 },
	{ { "tetris", nullptr, { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "caitlyn", "Demo", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "caitlyn", nullptr, { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "serguei1", "(v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "serguei1", "v1.1 2002 Sep 5", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "serguei1", "v1.1 2003 Apr 10", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "serguei2", "v0.1.1 Demo", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "sq0", "v1.03", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "sq0", "v1.04", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "sqx", "v10.0 Feb 05", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "sqx", "v10.0 Jul 18", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "2 Player Demo", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "AGI Contest 1 Template", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI Contest 2 Template", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI Mouse Demo 0.60 demo 1", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI Mouse Demo 0.60 demo 2", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI Mouse Demo 0.70", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI Mouse Demo 1.00", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "AGI Mouse Demo 1.10", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "agi-fanmade", "AGI Piano (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI Quest (v1.46-TJ0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI Trek (Demo)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2440 },
	{ { "agi-fanmade", "AGI256 Demo", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "AGI256-2 Demo", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Abrah: L'orphelin de l'espace (v1.2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x50, 0x2917 },
	{ { "agi-fanmade", "Acidopolis", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Agent 0055 (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Agent 06 vs. The Super Nazi", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Agent Quest", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Al Pond - On Holiday (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Al Pond - On Holiday (v1.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Al Pond - On Holiday (v1.3)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Al Pond 1 - Al Lives Forever (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Al Pond 1 - Al Lives Forever (v1.3)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Apocalyptic Quest (v0.03 Teaser)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Apocalyptic Quest (v4.00 Alpha 1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Apocalyptic Quest (v4.00 Alpha 2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Band Quest (Demo)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Band Quest (Early Demo)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Beyond the Titanic 2", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Biri Quest 1", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Bob The Farmboy", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Boring Man 1: The Toad to Robinland", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Boring Man 2: Ho Man! This Game Sucks!", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Botz", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Brian's Quest (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "CPU-21 (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Car Driver (v1.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Coco Coq (English) - Coco Coq In Grostesteing's Base (v.1.0.3)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Coco Coq (French) - Coco Coq Dans la Base de Grostesteing (v1.0.2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Corby's Murder Mystery (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "DG: The AGIMouse Adventure (English v1.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "agi-fanmade", "DG: The AGIMouse Adventure (French v1.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "agi-fanmade", "DG: The Adventure Game (English v1.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "DG: The Adventure Game (French v1.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Dashiki (16 Colors)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Dashiki (256 Colors)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Date Quest 1 (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Date Quest 2 (v1.0 Demo)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Date Quest 2 (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Dave's Quest (v0.07)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Dave's Quest (v0.17)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Disco Nights (Demo)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Dogs Quest - The Quest for the Golden Bone (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Dr. Jummybummy's Space Adventure", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Ed Ward", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Elfintard", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Enclosure (v1.01)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Epic Fighting (v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Escape Quest (v0.0.3)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Escape from the Desert (beta 1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Escape from the Salesman", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Fu$k Quest 1 (final)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Fu$k Quest 1", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Fu$k Quest 2 - Romancing the Bone (Teaser)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Fu$k Quest 2 - Romancing the Bone", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Gennadi Tahab Autot - Mission Pack 1 - Kuressaare", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Get Outta Space Quest", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Go West, Young Hippie", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Good Man (demo v3.41)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Groza (russian) [AGDS sample]", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::RU_RUS, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x2, 0x2440 },
	{ { "agi-fanmade", "Half-Death - Terror At White-Mesa", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Hank's Quest (v1.0 English) - Victim of Society", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Hank's Quest (v1.1 English) - Victim of Society", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Hank's Quest (v1.81 Dutch) - Slachtoffer Van Het Gebeuren", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::NL_NLD, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Hank's Quest (v1.81 English) - Victim of Society", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Herbao (v0.2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Hitler's Legacy (v.0004q)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Hobbits", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Isabella Coq - A Present For My Dad", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Jack & Julia - VAMPYR", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jeff's Quest (v.5 alpha Jun 1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jeff's Quest (v.5 alpha May 31)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jen's Quest (Demo 1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jen's Quest (Demo 2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jiggy Jiggy Uh! Uh!", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jimmy In: The Alien Attack (v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Joe McMuffin In \"What's Cooking, Doc\" (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jolimie, le Village Maudit (v0.5)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x11, 0x2976 },
	{ { "agi-fanmade", "Jolimie, le Village Maudit (v1.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x11, 0x2976 },
	{ { "agi-fanmade", "Journey Of Chef", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Jukebox (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Justin Quest (v1.0 in development)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "J\xf5""ulumaa (v0.05) (Estonian)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Kings Quest 2  - Breast Intentions (v2.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Lasse Holm: The Quest for Revenge (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Lawman for Hire", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Lefty Goes on Vacation (Not in The Right Place)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Les Ins\xe3""parables (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Little Pirate (Demo 2 v0.6)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Lost Eternity (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "MD Quest - The Search for Michiel (v0.10)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Maale Adummin Quest", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Monkey Man", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Napalm Quest (v0.5)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Naturette 1 (English v1.2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Naturette 1 (English v1.3)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Naturette 1 (French v1.2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Naturette 2: Daughter of the Moon (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "agi-fanmade", "Naturette 3: Adventure in Treeworld (v1.0a)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Naturette 4: From a Planet to Another Planet (Not Finished)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "New AGI Hangman Test", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Nick's Quest - In Pursuit of QuakeMovie (v2.1 Gold)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Open Mic Night (v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x51, 0x2917 },
	{ { "agi-fanmade", "Operation: Recon", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Patrick's Quest (Demo v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Phantasmagoria", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Pharaoh Quest (v0.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Phil's Quest - the Search for Tolbaga", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Pinkun Maze Quest (v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Pirate Quest", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Pothead (v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "President's Quest", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Prince Quest", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Professor (English) - The Professor is Missing (Mar 17)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Professor (English) - The Professor is Missing (Mar 22)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Professor (French) - Le Professeur a Disparu", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::FR_FRA, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Quest for Glory VI - Hero's Adventure", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Quest for Home", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Quest for Ladies (demo v1.1 Apr 1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Quest for Ladies (demo v1.1 Apr 6)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Quest for Piracy 1 - Enter the Silver Pirate (v0.15)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Quest for a Record Deal", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Ralph's Quest (v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Residence 44 Quest (Dutch v0.99)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Residence 44 Quest (English v0.99)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Residence 44 Quest (English v1.0a)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.3)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.41)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.42)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.43)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.44)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.45)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.46)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.47)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.48)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.481)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.482)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.483)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.484)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.485)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "SQ2Eye (v0.486)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Save Santa (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Save Santa (v1.3)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Schiller (preview 1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Schiller (preview 2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Shifty (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Sliding Tile Game (v1.00)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x41, 0x2917 },
	{ { "agi-fanmade", "Snowboarding Demo (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Solar System Tour", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Sorceror's Appraisal", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Space Trek (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Special Delivery", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Speeder Bike Challenge (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Star Commander 1 - The Escape (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Star Pilot: Bigger Fish", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Street Quest (Demo)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x50, 0x2917 },
	{ { "agi-fanmade", "Tales of the Tiki", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Tex McPhilip 1 - Quest For The Papacy", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Tex McPhilip 2 - Road To Divinity (v1.5)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Tex McPhilip 3 - A Destiny of Sin (Demo v0.25)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The 13th Disciple (v1.00)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Adventures of a Crazed Hermit", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Grateful Dead", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Legend of Shay-Larah 1 - The Lost Prince", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Legend of Zelda: The Fungus of Time (Demo v1.00)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Legendary Harry Soupsmith (Demo 1998 Apr 2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Legendary Harry Soupsmith (Demo 1998 Aug 19)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Long Haired Dude: Encounter of the 18-th Kind", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Lost Planet (v0.9)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Lost Planet (v1.0)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The New Adventure of Roger Wilco (v1.00)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Ruby Cast (v0.02)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "The Shadow Plan", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Time Quest (Demo v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Time Quest (Demo v0.2)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Tonight The Shrieking Corpses Bleed (Demo v0.11)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Tonight The Shrieking Corpses Bleed (v1.01)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Turks' Quest - Heir to the Planet", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "URI Quest (v0.173 Feb 27)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "URI Quest (v0.173 Jan 29)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Voodoo Girl - Queen of the Darned (v1.2 2002 Jan 1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Voodoo Girl - Queen of the Darned (v1.2 2002 Mar 29)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { "agi-fanmade", "Wizaro (v0.1)", { { "logdir", 0, kNoChecksumYet, -1 } }, Common::EN_ANY, Common::kPlatformPC, 0 }, 16, kGameTypeV2, 0x40, 0x2917 },
	{ { nullptr, nullptr, { { nullptr, 0, nullptr, 0 } }, Common::UNK_LANG, Common::kPlatformUnknown, 0 }, 0, 0, 0, 0 }
};

// The table that detection currently works on. It starts at the built-in rows and is changed only
// by useDetectionTable(). The initial value is a constant address, so it is already set before any
// run-time initialiser of the program executes. Only the pointer is kept, with no row count beside
// it: the end of the built-in table is marked by its last row, whose game id is null, and a
// release added below that row would lie past the end mark.
const GameDescription *g_table = kGameDescriptions;

// Collects what the shared detector needs to know about this engine. Every plugin function below
// that calls the detector gets its parameters here, so listing, lookup, detection and start-up
// work from the same tables and settings. The structure is built anew on each call and picks up
// g_table at that moment: a table chosen with useDetectionTable() counts from the next call on,
// while a structure built earlier still points to the former table.
Common::DetectionParams detectionParams() {
	Common::DetectionParams params;
	// The detector is shared between engines and does not know GameDescription, so it gets the
	// table as raw bytes. That works because each row starts with the detector's own part, the
	// member desc: the start of a row is also the start of an entry the detector can read. A
	// member placed before desc would break this, and also the cast back in detectGameForTarget().
	params.descriptions = (const byte *)g_table;
	// The distance from one row to the next. It has to be the size of the whole GameDescription
	// and not of the detector's part alone, or the second step through the table would land among
	// the game number, type, features and version of the first row. As it is taken with sizeof,
	// new columns at the end of GameDescription are accounted for without a change here.
	params.rowSize = sizeof(GameDescription);
	// Sets how many bytes of a file go into its checksum. Checksums in the table and this length
	// belong together: a digest taken over another length of a longer file comes out different, so
	// changing the number means computing the checksums of such files again. Files no longer than
	// this, such as the 423-byte "logdir" listed for one sq2 release, are covered whole.
	params.md5Bytes = 5000;
	// Supplies the titles that belong to the ids in the rows. It stays the same when
	// useDetectionTable() switches the rows, so a substitute table should use ids that are listed
	// in kGameIds.
	params.gameIds = kGameIds;
	// No id has been renamed, so there is no mapping from old ids to new ones. The call to
	// replaceObsoleteGameId() in pluginCreateInstance() therefore has nothing to translate until a
	// list is given here.
	params.obsoleteIds = nullptr;
	// One id stands for the whole engine, whatever release is found; which game it is then follows
	// from the matched row, through accessors such as gameNumber(). The string has to stay equal
	// to the "agi" entry of kGameIds, where its title is found.
	params.singleid = "agi";
	// With neither file name patterns here nor a callback in the next line, the rows of the table
	// are the only source of matches. A game that fits no row is not guessed at from the look of
	// its files.
	params.fileNameFallbacks = nullptr;
	params.fallbackDetect = nullptr;
	// Has the detector add details such as platform and language to the target name it proposes.
	// Many releases share an id and differ only in these, for example kq1 on the Amiga, the Atari
	// ST and the Macintosh, and would otherwise be offered under the same name.
	params.flags = Common::kDetectionFlagAugmentPreferredTarget;
	return params;
}

} // End of anonymous namespace

// Replaces the rows used by all later detection calls; null brings the built-in table back, so
// g_table itself never becomes null. The rows are not copied: the caller keeps ownership and has
// to keep them alive while they are in use, which includes the time an engine holds a description
// taken from them. A substitute must have the same row type and end with a row whose game id is
// null, as no length is passed along. Engines that already have a description are not touched by
// the switch.
void useDetectionTable(const GameDescription *table) {
	g_table = table ? table : kGameDescriptions;
}

// Gives the table now in use, built-in or substituted, and never null. A caller that wants to
// switch tables for a while can keep this pointer, call useDetectionTable() with its own rows and
// later pass the kept pointer back, which restores whatever was active before and not just the
// built-in table.
const GameDescription *detectionTable() {
	return g_table;
}

// Asks the detector for its list, so the answer is shaped by the parameters, the single engine id
// among them. The record made by registerPlugin() does not go through here: it builds its list
// straight from kGameIds.
GameList pluginGameList() {
	return Common::AdvancedDetector::listGameIds(detectionParams());
}

// Looks an id up by name alone. No files are passed in, so an answer says that the id is known and
// not that the game is present. What comes back for an unknown id is decided by the detector.
GameDescriptor pluginFindGame(const char *gameid) {
	return Common::AdvancedDetector::findGameDescriptor(gameid, detectionParams());
}

// Compares the files the caller has listed with the rows of the current table. It works on that
// list and needs no engine, unlike detectGameForTarget(), which passes no files and attaches its
// result to an engine. The result is a list because a set of files may fit several rows: some rows
// of the table differ only in their description text.
GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	return Common::AdvancedDetector::detectAllGames(fslist, detectionParams());
}

// Creates the engine for the current target, but only after the detector has confirmed the
// target's game data. On success the new engine is stored in *engine and belongs to the caller. On
// failure *engine is left as it was, so the caller must go by the returned code and not by the
// pointer. No table row is attached here; detectGameForTarget() does that in a separate step on
// the finished engine.
PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	assert(syst);
	// Unlike the assert above, which disappears when NDEBUG is defined, this check is present in
	// every build. It stands before any detection work, and error() ends the program, so the
	// assignment further down is reached only with a valid place to store the engine.
	if (!engine)
		error("Assertion failed %s (%s, %d)", "AGI", __FILE__, __LINE__);
	// Built once and used for both calls below, so that the renaming and the verification work
	// from the same table and the same id lists.
	Common::DetectionParams params = detectionParams();
	// Has to come before the verification: a target saved under an old id must first be brought to
	// the current one, or the check would look for an id the table no longer has. The order starts
	// to matter as soon as obsoleteIds names a list.
	Common::AdvancedDetector::replaceObsoleteGameId(params);
	// Verifying before construction means that a target with missing or unknown data costs no
	// engine: nothing has been allocated yet that would have to be freed on the error path.
	int code = Common::AdvancedDetector::verifyTargetGameData(params);
	if (code == kPluginNoError)
		*engine = new AgiEngine(syst);
	// The detector reports a plain int that already uses the PluginError values, as the comparison
	// with kPluginNoError relies on. The cast only changes the type, so the caller sees the
	// detector's own reason for a failure.
	return (PluginError)code;
}

// Finds the row for the current target and attaches it to the engine. Until this has succeeded,
// gameNumber(), featureBits(), gamePlatform() and descriptionVersion() have no row to read and
// return their fallback values, so it has to run before any code that depends on them. It repeats
// the matching because pluginCreateInstance() keeps only an error code from its check and not the
// row.
bool detectGameForTarget(AgiEngine *engine) {
	// The result points to the detector's part of a table row, or is null when nothing fits. The
	// table is the one active at this moment, so a substitute must be chosen before this call.
	const Common::DetectionEntry *row = Common::AdvancedDetector::detectBestMatchingGame(detectionParams());
	// Going from the detector's entry back to the full row is valid because desc is the first
	// member of GameDescription and both share one address. It also requires that the entry lies
	// inside a table of such rows, which holds for the table given in detectionParams(). Null
	// stays null through the cast and is passed on too, so the call is made whether or not a row
	// was found. What the engine receives is a pointer into the table, and the table must outlive
	// its use.
	engine->setGameDescription((const GameDescription *)row);
	// The result tells the caller whether the engine now has a row. On false the description
	// handed over was null, and the accessors below would answer with fallback values that can
	// look like real ones, so the result should be checked before the game is started.
	return row != nullptr;
}

// Builds the record through which the program reaches this engine. The functions are only stored,
// not called, so no detection takes place here and a table chosen later with useDetectionTable()
// still takes effect. Each call allocates a new record and passes it to the caller, who owns it;
// nothing here keeps a second pointer to it or enters it in a list.
EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "AGI v2 + v3 Engine";
	record->_copyright = "Zivezez AGI engine; the games are copyright Sierra On-Line";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	// Every game id of the table is listed as supported, while detection
	// reports each match under the one engine id.
	record->_games = GameList(kGameIds);
	return record;
}

// The number from the matched row, which in the built-in table runs from 0 to 16. Zero is not
// proof of a missing description, because the agidemo rows carry 0 as well. Nor does a number
// always single out one game: 16 is shared by the agi-fanmade rows and by tetris, caitlyn,
// serguei1, serguei2, sq0 and sqx. Code that must tell those apart needs more than this value.
int AgiEngine::gameNumber() const {
	return _gameDescription ? _gameDescription->gameID : 0;
}

// Several bits can be set in one value, so test single bits with & and do not compare the whole:
// 0x51, as in the serguei1 rows, is 0x40, 0x10 and 0x01 together, while the serguei2 row has 0x41
// and so lacks 0x10. Zero is returned without a description, but many rows, such as those of kq1,
// have no bits set either. Code testing a bit can therefore call this at any time and simply finds
// it clear when no row is attached.
uint32 AgiEngine::featureBits() const {
	return _gameDescription ? _gameDescription->features : 0;
}

// The platform sits in desc, the part of the row the detector reads, because it describes the
// release and is not one of this engine's own columns. In the built-in table kPlatformUnknown
// appears only in the closing row, so this answer means that no release has been attached. The
// enum value is widened to int32 for the caller.
int32 AgiEngine::gamePlatform() const {
	return _gameDescription ? _gameDescription->desc.platform : Common::kPlatformUnknown;
}

// The version is packed in hex digits, the major number on top: 0x2440 is 2.440 and 0x3086 belongs
// to major version 3. Values can thus be compared as plain numbers, 0x2936 being later than 0x2917
// and every version 3 row of the built-in table above every version 2 row. No release there has
// version 0, so 0 means that no description is attached. Such a 0 would pass any "older than"
// test, so code choosing behaviour by version should run after detectGameForTarget() has
// succeeded.
uint16 AgiEngine::descriptionVersion() const {
	return _gameDescription ? _gameDescription->version : 0;
}

} // End of namespace Agi
