/*
 * Describes the releases of the games this engine runs and connects them to the shared detector. A
 * static table holds one row per release: the file list the detector works with, then the engine's
 * own settings such as resource numbers, fonts, sound formats and patch files. g_params points at
 * that table, and the plugin functions hand it on to list, find, detect or verify games. A match
 * comes back as a pointer into the table and is cast to the full row. setTestDescription changes
 * slot 0 and the start pointer in g_params, so its effect lasts until the next call.
 */
#include "engines/saga/detection.h"

#include "base/plugins.h"
#include "common/codes.h"
#include "common/debug.h"
#include "common/str.h"
#include "engines/saga/saga.h"

namespace Saga {

namespace {

// The id shared by both games: kObsoleteIds maps their separate ids to it, and g_params passes it
// to the detector.
const char *const kSingleGameId = "saga";

// Pairs of id and title, closed by a row of nulls; a new id has to go before that row.
const GameIdEntry kGameIds[] = {
	{ "saga", "SAGA Engine game" },
	{ "ruz", "Vuruzed ezo Zivuv: Udidi red edi Vad" },
	{ "zire", "R Izuz Od Odovo zor U Vuzu Voduzi" },
	{ 0, 0 }
};

// An old id on the left is replaced by the one in the middle when pluginCreateInstance runs,
// before the game data is verified.
const Common::ObsoleteGameIdEntry kObsoleteIds[] = {
	{ "ruz", "saga", Common::kPlatformUnknown },
	{ "zire", "saga", Common::kPlatformUnknown },
	{ 0, 0, Common::kPlatformUnknown }
};

// Only the first release's checksums are known. A computed checksum is
// never empty, so the other releases are kept but never recognised.
const char *const kNoChecksum = "";

// The values are positional and follow the fields of GameResourceNumbers: here the scene table is
// resource 318, the script module table 146 and the actor names 9. Release 0 uses this set.
const GameResourceNumbers kFirstGameDemoResources = { 318, 146, 2, 3, 3, 5, 6, 80, 8, 9 };
// Shared by releases 1 to 20, demos included, so a change here reaches them together.
const GameResourceNumbers kFirstGameResources = { 1806, 216, 3, 4, 5, 6, 7, 125, 35, 36 };
// Shared by the second game's demo and its full releases, 21 to 26.
const GameResourceNumbers kSecondGameResources = { 1272, 29, 9, 10, 15, 12, 12, 0, 21, 0 };

// A row stores its fonts as a count and a pointer. ARRAY_AND_COUNT takes the count from the
// array's size, so adding a font here needs no second edit.
const int kFirstDemoFonts[] = { 0, 1 };
// Releases 1 to 8 use these two fonts; releases 9 to 20 use the list below, which adds a third.
const int kFirstGameTwoFonts[] = { 2, 0 };
const int kFirstGameFonts[] = { 2, 0, 1 };
// The demo's list is the beginning of the full game's list.
const int kSecondDemoFonts[] = { 2, 3, 4 };
const int kSecondGameFonts[] = { 2, 3, 4, 5, 6, 7, 8 };

//                                   type          rate  bits stereo big    signed
const SoundFormatInfo kVOC         = { kSoundVOC, -1, 8, false, false, false };
// As with kVOC, -1 leaves the rate to the file. Throughout these formats 8-bit samples are
// unsigned and 16-bit samples signed.
const SoundFormatInfo kWAV         = { kSoundWAV, -1, 16, false, false, true };
const SoundFormatInfo kVOX         = { kSoundVOX, 22050, 16, false, false, true };
const SoundFormatInfo kPCM16       = { kSoundPCM, 22050, 16, false, false, true };
// Differs from kPCM16 in byte order alone. One release can mix the two: release 9 has big-endian
// voices and little-endian effects.
const SoundFormatInfo kPCM16BE     = { kSoundPCM, 22050, 16, false, true, true };
const SoundFormatInfo kPCM8        = { kSoundPCM, 22050, 8, false, false, false };
const SoundFormatInfo kMacPCM8     = { kSoundMacPCM, 22050, 8, false, false, false };
// Digital music has a rate of 11025, half that of the speech and effect formats that fix one. This
// mono form is used by release 1; the other releases with a music format take the stereo one.
const SoundFormatInfo kMusic       = { kSoundPCM, 11025, 16, false, false, true };
const SoundFormatInfo kMusicStereo = { kSoundPCM, 11025, 16, true, false, true };

// Each row gives a loose file, the kind of data it belongs to and the number of the resource it
// supplies. The last field is a sound format, which resource rows leave null; the voice row sets
// it because the patch may be encoded differently from the release's voice file. In release 1, for
// instance, the voices are VOX but voice 4 is big-endian PCM. Releases 1, 2 and 4 use this list.
const PatchFileDescription kPatchesMacDemo[] = {
	{ "wyrm.pak", kFileTypeResources, 1529, 0 },
	{ "wyrm1.dlt", kFileTypeResources, 1530, 0 },
	{ "wyrm2.dlt", kFileTypeResources, 1531, 0 },
	{ "wyrm3.dlt", kFileTypeResources, 1532, 0 },
	{ "wyrm4.dlt", kFileTypeResources, 1533, 0 },
	{ "credit3m.dlt", kFileTypeResources, 1796, 0 },
	{ "credit4m.dlt", kFileTypeResources, 1797, 0 },
	{ "p2_a.iaf", kFileTypeVoices, 4, &kPCM16BE }
};

// Used by releases 5 and 10. Compared with the Macintosh list it has no wyrm4.dlt, other credits
// files under the same numbers 1796 and 1797, and little-endian samples for voice 4.
const PatchFileDescription kPatchesLinux[] = {
	{ "wyrm.pak", kFileTypeResources, 1529, 0 },
	{ "wyrm1.dlt", kFileTypeResources, 1530, 0 },
	{ "wyrm2.dlt", kFileTypeResources, 1531, 0 },
	{ "wyrm3.dlt", kFileTypeResources, 1532, 0 },
	{ "credit3n.dlt", kFileTypeResources, 1796, 0 },
	{ "credit4n.dlt", kFileTypeResources, 1797, 0 },
	{ "P2_A.iaf", kFileTypeVoices, 4, &kPCM16 }
};

// Used by releases 6 and 7. Its music rows are a selection from the full Windows list below, under
// the same resource numbers, and it replaces no credits.
const PatchFileDescription kPatchesWinDemo[] = {
	{ "cave.mid", kFileTypeResources, 9, 0 },
	{ "intro.mid", kFileTypeResources, 10, 0 },
	{ "fvillage.mid", kFileTypeResources, 11, 0 },
	{ "elkfanfare.mid", kFileTypeResources, 19, 0 },
	{ "bcexpl.mid", kFileTypeResources, 20, 0 },
	{ "boargtnt.mid", kFileTypeResources, 21, 0 },
	{ "explorea.mid", kFileTypeResources, 23, 0 },
	{ "sweet.mid", kFileTypeResources, 32, 0 },
	{ "wyrm.pak", kFileTypeResources, 1529, 0 },
	{ "wyrm1.dlt", kFileTypeResources, 1530, 0 },
	{ "wyrm2.dlt", kFileTypeResources, 1531, 0 },
	{ "wyrm3.dlt", kFileTypeResources, 1532, 0 },
	{ "p2_a.iaf", kFileTypeVoices, 4, &kPCM16 }
};

// Used by releases 8 and 11, so one demo takes the full list too. The music files cover the
// resource numbers 9 to 34 without a gap.
const PatchFileDescription kPatchesWin[] = {
	{ "cave.mid", kFileTypeResources, 9, 0 },
	{ "intro.mid", kFileTypeResources, 10, 0 },
	{ "fvillage.mid", kFileTypeResources, 11, 0 },
	{ "elkhall.mid", kFileTypeResources, 12, 0 },
	{ "mouse.mid", kFileTypeResources, 13, 0 },
	{ "darkclaw.mid", kFileTypeResources, 14, 0 },
	{ "birdchrp.mid", kFileTypeResources, 15, 0 },
	{ "orbtempl.mid", kFileTypeResources, 16, 0 },
	{ "spooky.mid", kFileTypeResources, 17, 0 },
	{ "catfest.mid", kFileTypeResources, 18, 0 },
	{ "elkfanfare.mid", kFileTypeResources, 19, 0 },
	{ "bcexpl.mid", kFileTypeResources, 20, 0 },
	{ "boargtnt.mid", kFileTypeResources, 21, 0 },
	{ "boarking.mid", kFileTypeResources, 22, 0 },
	{ "explorea.mid", kFileTypeResources, 23, 0 },
	{ "exploreb.mid", kFileTypeResources, 24, 0 },
	{ "explorec.mid", kFileTypeResources, 25, 0 },
	{ "sunstatm.mid", kFileTypeResources, 26, 0 },
	{ "nitstrlm.mid", kFileTypeResources, 27, 0 },
	{ "humruinm.mid", kFileTypeResources, 28, 0 },
	{ "damexplm.mid", kFileTypeResources, 29, 0 },
	{ "tychom.mid", kFileTypeResources, 30, 0 },
	{ "kitten.mid", kFileTypeResources, 31, 0 },
	{ "sweet.mid", kFileTypeResources, 32, 0 },
	{ "brutalmt.mid", kFileTypeResources, 33, 0 },
	{ "shiala.mid", kFileTypeResources, 34, 0 },
	{ "wyrm.pak", kFileTypeResources, 1529, 0 },
	{ "wyrm1.dlt", kFileTypeResources, 1530, 0 },
	{ "wyrm2.dlt", kFileTypeResources, 1531, 0 },
	{ "wyrm3.dlt", kFileTypeResources, 1532, 0 },
	{ "wyrm4.dlt", kFileTypeResources, 1533, 0 },
	{ "credit3n.dlt", kFileTypeResources, 1796, 0 },
	{ "credit4n.dlt", kFileTypeResources, 1797, 0 },
	// Without a format: the game's voice format, unless the file says its own.
	{ "p2_a.voc", kFileTypeVoices, 4, 0 }
};

// Expands to two initialisers, the count and then the array, to fill a pair of neighbouring fields
// such as fontsCount and fontDescriptions. It needs a real array: given a pointer, sizeof would
// yield the wrong count.
#define ARRAY_AND_COUNT(a) (int)(sizeof(a) / sizeof(a[0])), a
// Fills the same two fields as ARRAY_AND_COUNT does for a patch list, so a row keeps its number of
// initialisers.
#define NO_PATCHES 0, 0
// A file entry is name, type bits, checksum and size; this form puts -1 in the size field.
#define F(name, type) { name, type, kNoChecksum, -1 }
// Gives the size as well. Releases 5 and 6 have the same file names and types but differ here,
// with 2026769 against 2005074. Passing -1 produces the same entry as F.
#define FS(name, type, size) { name, type, kNoChecksum, size }
// The null name marks the end of a file list; the loop in setTestDescription stops at it.
#define END_FILES { 0, 0, 0, 0 }
#define DEMO Common::kDetectionEntryDemo
// Builds the detector's part of a row, putting the file list ahead of the language and adding the
// Common:: prefix to the language name. The file list must arrive as a single macro name: a brace
// list written out in the call would be split at its commas. The feature bits that follow in each
// row are sums of GameFeatures, for example 0xE = 0x2 + 0x4 + 0x8, a re-release with speech and
// scene substitutes but without big-endian data.
#define FIRST(extra, lang, platform, flags, files) { "ruz", extra, files, Common::lang, platform, flags }
// Takes no platform argument, as the releases of the second game are entered for the PC.
#define SECOND(extra, lang, flags, files) { "zire", extra, files, Common::lang, Common::kPlatformPC, flags }

// The type of voices.rsc is 0x000C = 0x0004 + 0x0008: one file holds both effects and voices. The
// full floppy releases use this list as well as the demo-like name suggests.
#define FILES_DEMO_FLOPPY { F("ruz.rsc", 0x0001), F("scripts.rsc", 0x0002), F("voices.rsc", 0x000C), END_FILES }
// The releases with this list also set a music format, while those with the list above leave it
// null. Keep the file list and musicInfo in step when adding a row.
#define FILES_DEMO_FLOPPY_MUSIC { F("ruz.rsc", 0x0001), F("scripts.rsc", 0x0002), F("voices.rsc", 0x000C), F("music.rsc", 0x0020), END_FILES }
// The size of the effects file is a parameter because it is what sets some of these releases
// apart.
#define FILES_DEMO_NEW(soundsSize) { F("ited.rsc", 0x0001), F("scriptsd.rsc", 0x0002), FS("soundsd.rsc", 0x0004, soundsSize), \
	F("voicesd.rsc", 0x0008), F("musicd.rsc", 0x0020), END_FILES }
// The same files without the digital music; releases 7 and 8 use it and have a null music format.
#define FILES_DEMO_NO_MUSIC(soundsSize) { F("ited.rsc", 0x0001), F("scriptsd.rsc", 0x0002), FS("soundsd.rsc", 0x0004, soundsSize), \
	F("voicesd.rsc", 0x0008), END_FILES }
// Each type includes 0x0200, the MacBinary bit. The music is 0x0240 = 0x0200 + 0x0040, that is
// MIDI rather than digital music, so release 3 has no digital music format.
#define FILES_MAC_CD { F("ruz resources.bin", 0x0201), F("ruz scripts.bin", 0x0202), F("ruz sounds.bin", 0x0204), \
	F("ruz music.bin", 0x0240), F("ruz voices.bin", 0x0208), END_FILES }
// The voice file varies in name and type. Release 9 passes 0x0408 = 0x0400 + 0x0008: voices whose
// byte order is the opposite of the game's.
#define FILES_CD_MUSIC(voices, voicesType) { F("ruz.rsc", 0x0001), F("scripts.rsc", 0x0002), F("sounds.rsc", 0x0004), \
	F(voices, voicesType), F("music.rsc", 0x0020), END_FILES }
// Has no music file, and the releases using it have a null music format.
#define FILES_CD { F("ruz.rsc", 0x0001), F("scripts.rsc", 0x0002), F("sounds.rsc", 0x0004), F("voices.rsc", 0x0008), END_FILES }
#define FILES_SECOND_DEMO { F("scream.res", 0x0001), F("scripts.res", 0x0002), F("sfx.res", 0x0004), F("voicesd.res", 0x0008), END_FILES }
// Several files may share one type: the voices are spread over voicess.res and the numbered files,
// each typed 0x0008. patch.re_ is 0x0101 = 0x0100 + 0x0001, a patch table for the resources
// context.
#define FILES_SECOND { F("musicfm.res", 0x0080), F("musicgm.res", 0x0040), F("scream.res", 0x0001), F("patch.re_", 0x0101), \
	F("scripts.res", 0x0002), F("sfx.res", 0x0004), F("voicess.res", 0x0008), F("voices1.res", 0x0008), \
	F("voices2.res", 0x0008), F("voices3.res", 0x0008), F("voices4.res", 0x0008), F("voices5.res", 0x0008), \
	F("voices6.res", 0x0008), END_FILES }
// These releases list the patch file after the scripts and have no fourth voice file.
#define FILES_SECOND_ALT { F("musicfm.res", 0x0080), F("musicgm.res", 0x0040), F("scream.res", 0x0001), F("scripts.res", 0x0002), \
	F("patch.re_", 0x0101), F("sfx.res", 0x0004), F("voicess.res", 0x0008), F("voices1.res", 0x0008), \
	F("voices2.res", 0x0008), F("voices3.res", 0x0008), F("voices5.res", 0x0008), F("voices6.res", 0x0008), END_FILES }

// Short platform names for the rows below; kDos is the general PC platform, and kAny is the
// unknown one.
const int32 kMac = Common::kPlatformMacintosh;
const int32 kDos = Common::kPlatformPC;
const int32 kWin = Common::kPlatformWindows;
const int32 kLinux = Common::kPlatformLinux;
const int32 kAny = Common::kPlatformUnknown;

// Slot 0 is free for a test's own release and ends the table unless one is
// put there; the last slot ends the table.
SagaGameDescription g_descriptions[] = {
	{ { 0, 0, { END_FILES }, Common::UNK_LANG, kAny, 0 }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NO_PATCHES },
	// 0
	{ { "ruz", "Demo", { { "ruz.rsc", 0x0001, "986c79c4d2939dbe555576529fd37932", -1 },
	                     { "scripts.rsc", 0x0002, "d5697dd3240a3ceaddaa986c47e1a2d7", -1 },
	                     { "voices.rsc", 0x000C, "c58e67c506af4ffa03fd0aac2079deb0", -1 }, END_FILES },
	    Common::EN_ANY, kDos, DEMO },
	  kGameTypeFirst, 0, 0x0, 32, &kFirstGameDemoResources, ARRAY_AND_COUNT(kFirstDemoFonts), &kVOC, &kVOC, 0, NO_PATCHES },
	// 1
	{ FIRST("Demo 2", EN_ANY, kMac, DEMO, FILES_DEMO_NEW(-1)),
	  kGameTypeFirst, 16, 0xF, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kVOX, &kPCM16BE, &kMusic, ARRAY_AND_COUNT(kPatchesMacDemo) },
	// 2
	{ FIRST("Demo 1", EN_ANY, kMac, DEMO, FILES_DEMO_NEW(-1)),
	  kGameTypeFirst, 12, 0x7, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kVOX, &kPCM16BE, &kMusicStereo, ARRAY_AND_COUNT(kPatchesMacDemo) },
	// 3
	{ FIRST("CD", EN_ANY, kMac, 0, FILES_MAC_CD),
	  kGameTypeFirst, 5, 0x5, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kMacPCM8, &kMacPCM8, 0, NO_PATCHES },
	// 4
	{ FIRST("Rurovazu CD", EN_ANY, kMac, 0, FILES_CD_MUSIC("inherit the earth voices", 0x0008)),
	  kGameTypeFirst, 8, 0x7, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kPCM16BE, &kPCM16BE, &kMusicStereo, ARRAY_AND_COUNT(kPatchesMacDemo) },
	// 5
	{ FIRST("Demo", EN_ANY, kLinux, DEMO, FILES_DEMO_NEW(2026769)),
	  kGameTypeFirst, 13, 0xE, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kVOX, &kPCM16, &kMusicStereo, ARRAY_AND_COUNT(kPatchesLinux) },
	// 6
	{ FIRST("Demo 3", EN_ANY, kWin, DEMO, FILES_DEMO_NEW(2005074)),
	  kGameTypeFirst, 15, 0xE, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kVOX, &kPCM16, &kMusicStereo, ARRAY_AND_COUNT(kPatchesWinDemo) },
	// 7
	{ FIRST("Demo 2", EN_ANY, kWin, DEMO, FILES_DEMO_NO_MUSIC(2005074)),
	  kGameTypeFirst, 14, 0xE, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kVOX, &kPCM16, 0, ARRAY_AND_COUNT(kPatchesWinDemo) },
	// 8
	{ FIRST("Demo 1", EN_ANY, kWin, DEMO, FILES_DEMO_NO_MUSIC(-1)),
	  kGameTypeFirst, 11, 0x6, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameTwoFonts), &kPCM8, &kPCM8, 0, ARRAY_AND_COUNT(kPatchesWin) },
	// 9
	{ FIRST("Multi-OS CD Version", EN_ANY, kAny, 0, FILES_CD_MUSIC("inherit the earth voices", 0x0408)),
	  kGameTypeFirst, 10, 0x6, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16BE, &kPCM16, &kMusicStereo, NO_PATCHES },
	// 10
	{ FIRST("CD Version", EN_ANY, kLinux, 0, FILES_CD_MUSIC("voices.rsc", 0x0008)),
	  kGameTypeFirst, 9, 0x6, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16, &kPCM16, &kMusicStereo, ARRAY_AND_COUNT(kPatchesLinux) },
	// 11
	{ FIRST("CD Version", EN_ANY, kWin, 0, FILES_CD),
	  kGameTypeFirst, 7, 0x6, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16, &kPCM16, 0, ARRAY_AND_COUNT(kPatchesWin) },
	// 12
	{ FIRST("CD Version", EN_ANY, kDos, 0, FILES_CD),
	  kGameTypeFirst, 3, 0x4, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16, &kPCM16, 0, NO_PATCHES },
	// 13
	{ FIRST("CD Version", EN_ANY, kDos, 0, FILES_CD_MUSIC("voices.rsc", 0x0008)),
	  kGameTypeFirst, 4, 0x4, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16, &kPCM16, &kMusicStereo, NO_PATCHES },
	// 14
	{ FIRST("CD Version", DE_DEU, kDos, 0, FILES_CD),
	  kGameTypeFirst, 22, 0x4, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16, &kPCM16, 0, NO_PATCHES },
	// 15
	{ FIRST("CD Version", DE_DEU, kDos, 0, FILES_CD_MUSIC("voices.rsc", 0x0008)),
	  kGameTypeFirst, 23, 0x4, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16, &kPCM16, &kMusicStereo, NO_PATCHES },
	// 16
	{ FIRST("CD Version", EN_ANY, kDos, 0, FILES_CD),
	  kGameTypeFirst, 6, 0x4, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kPCM16, &kPCM16, 0, NO_PATCHES },
	// 17
	{ FIRST("Floppy", DE_DEU, kDos, 0, FILES_DEMO_FLOPPY),
	  kGameTypeFirst, 17, 0x0, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kVOC, &kVOC, 0, NO_PATCHES },
	// 18
	{ FIRST("Floppy", DE_DEU, kDos, 0, FILES_DEMO_FLOPPY_MUSIC),
	  kGameTypeFirst, 18, 0x0, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kVOC, &kVOC, &kMusicStereo, NO_PATCHES },
	// 19
	{ FIRST("Floppy", EN_ANY, kDos, 0, FILES_DEMO_FLOPPY),
	  kGameTypeFirst, 1, 0x0, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kVOC, &kVOC, 0, NO_PATCHES },
	// 20
	{ FIRST("Floppy", EN_ANY, kDos, 0, FILES_DEMO_FLOPPY_MUSIC),
	  kGameTypeFirst, 2, 0x0, 32, &kFirstGameResources, ARRAY_AND_COUNT(kFirstGameFonts), &kVOC, &kVOC, &kMusicStereo, NO_PATCHES },
	// 21
	{ SECOND("Demo", EN_ANY, DEMO, FILES_SECOND_DEMO),
	  kGameTypeSecond, 26, 0x0, 0, &kSecondGameResources, ARRAY_AND_COUNT(kSecondDemoFonts), &kWAV, &kWAV, 0, NO_PATCHES },
	// 22
	{ SECOND("", EN_ANY, 0, FILES_SECOND),
	  kGameTypeSecond, 27, 0x0, 151, &kSecondGameResources, ARRAY_AND_COUNT(kSecondGameFonts), &kWAV, &kWAV, 0, NO_PATCHES },
	// 23
	{ SECOND("", DE_DEU, 0, FILES_SECOND_ALT),
	  kGameTypeSecond, 28, 0x0, 151, &kSecondGameResources, ARRAY_AND_COUNT(kSecondGameFonts), &kWAV, &kWAV, 0, NO_PATCHES },
	// 24
	{ SECOND("", ES_ESP, 0, FILES_SECOND),
	  kGameTypeSecond, 29, 0x0, 151, &kSecondGameResources, ARRAY_AND_COUNT(kSecondGameFonts), &kWAV, &kWAV, 0, NO_PATCHES },
	// 25
	{ SECOND("", RU_RUS, 0, FILES_SECOND),
	  kGameTypeSecond, 30, 0x0, 151, &kSecondGameResources, ARRAY_AND_COUNT(kSecondGameFonts), &kWAV, &kWAV, 0, NO_PATCHES },
	// 26
	{ SECOND("", FR_FRA, 0, FILES_SECOND_ALT),
	  kGameTypeSecond, 31, 0x0, 151, &kSecondGameResources, ARRAY_AND_COUNT(kSecondGameFonts), &kWAV, &kWAV, 0, NO_PATCHES },
	{ { 0, 0, { END_FILES }, Common::UNK_LANG, kAny, 0 }, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, NO_PATCHES }
};

#undef ARRAY_AND_COUNT
#undef NO_PATCHES
#undef F
#undef FS
#undef END_FILES
#undef DEMO
#undef FIRST
#undef SECOND
#undef FILES_DEMO_FLOPPY
#undef FILES_DEMO_FLOPPY_MUSIC
#undef FILES_DEMO_NEW
#undef FILES_DEMO_NO_MUSIC
#undef FILES_MAC_CD
#undef FILES_CD_MUSIC
#undef FILES_CD
#undef FILES_SECOND_DEMO
#undef FILES_SECOND
#undef FILES_SECOND_ALT

// Leaves out the test slot in front and the terminator at the end: 29 slots give 27 releases,
// numbered 0 to 26.
const int kTableRows = (int)(sizeof(g_descriptions) / sizeof(g_descriptions[0])) - 2;

//                              width height pathStartY sceneHeight
const DisplayLayout kDisplayLayouts[] = {
	{ 320, 200, 35, 137 },
	{ 640, 480, 0, 304 }
};

// The detector gets the table as raw bytes with a row size, since it steps over rows longer than
// its own DetectionEntry. The start is slot 1, which keeps the empty test slot from ending the
// search at once.
Common::DetectionParams g_params = {
	(const byte *)&g_descriptions[1],
	sizeof(SagaGameDescription),
	5000,
	kGameIds,
	kObsoleteIds,
	kSingleGameId,
	0,
	0,
	0
};

// The test release's checksums, kept alive while the row points at them.
Common::String g_testMd5s[Common::kDetectionMaxFiles];

GameList pluginGameList() {
	return Common::AdvancedDetector::listGameIds(g_params);
}

GameDescriptor pluginFindGame(const char *gameid) {
	return Common::AdvancedDetector::findGameDescriptor(gameid, g_params);
}

GameList pluginDetectGames(const FilesystemNodeList &fslist) {
	return Common::AdvancedDetector::detectAllGames(fslist, g_params);
}

PluginError pluginCreateInstance(OSystem *syst, Engine **engine) {
	if (!syst || !engine)
		error("Assertion failed %s (%s, %d)", !syst ? "syst" : "engine", "engines/saga/detection", 113);
	// Must come before the verification, so that a target stored under an old id is checked under
	// its present one.
	Common::AdvancedDetector::replaceObsoleteGameId(g_params);
	const int result = Common::AdvancedDetector::verifyTargetGameData(g_params);
	// On failure the detector's code is passed on and *engine is left as it was.
	if (result != kPluginNoError)
		return (PluginError)result;
	*engine = new SagaEngine(syst);
	return kPluginNoError;
}

} // End of anonymous namespace

// The record is allocated here and handed to the caller. It carries the plugin functions as
// pointers, while the list of games is built once, at registration.
EnginePluginRecord *registerPlugin() {
	EnginePluginRecord *record = new EnginePluginRecord();
	record->_name = "SAGA Engine";
	record->_copyright = "SAGA games (C) their authors";
	record->_qf = pluginFindGame;
	record->_ef = pluginCreateInstance;
	record->_df = pluginDetectGames;
	record->_games = pluginGameList();
	return record;
}

const DisplayLayout &displayLayout(int gameType) {
	// Any type but the second game's falls back to the first layout, 320 by 200 with a scene
	// height of 137.
	return kDisplayLayouts[gameType == kGameTypeSecond ? 1 : 0];
}

const SagaGameDescription *detectBestMatchingDescription() {
	// The cast relies on desc being the first member of SagaGameDescription: the address of the
	// detector's entry is then the address of the whole row.
	return (const SagaGameDescription *)Common::AdvancedDetector::detectBestMatchingGame(g_params);
}

int descriptionCount() {
	return kTableRows;
}

const SagaGameDescription &description(int row) {
	assert(row >= 0 && row < kTableRows);
	// Row numbers skip the test slot, so description(0) is slot 1 and description(26) is slot 27.
	// They match the numbers written above the rows.
	return g_descriptions[row + 1];
}

// Works on state shared by the whole program. Slot 0 is overwritten in place, so a description
// obtained from it earlier changes with the next call.
void setTestDescription(int like, const char *const *md5s, int md5Count) {
	if (md5Count <= 0) {
		// A zeroed slot serves as a terminator again, and the start moves back to the first real
		// release.
		g_descriptions[0] = SagaGameDescription();
		g_params.descriptions = (const byte *)&g_descriptions[1];
		return;
	}
	// The file list is an array inside the row, so this copies it too and the checksums set below
	// leave the original release untouched.
	g_descriptions[0] = description(like);
	Common::DetectionFileEntry *files = g_descriptions[0].desc.files;
	// Stops at whichever comes first: the end of the checksums, the array's capacity or the null
	// file name. With fewer checksums than files, the remaining files keep the values they were
	// copied with.
	for (int i = 0; i < md5Count && i < Common::kDetectionMaxFiles && files[i].fileName; i++) {
		// The row stores bare character pointers, so the text is first copied into a string that
		// outlives this call; the caller's array may then go away.
		g_testMd5s[i] = md5s[i];
		files[i].md5 = g_testMd5s[i].c_str();
	}
	// Moved once the slot is filled. The search now begins with the test's release and runs on
	// into the others.
	g_params.descriptions = (const byte *)&g_descriptions[0];
}

} // End of namespace Saga

