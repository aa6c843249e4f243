// The check of the game's data files before the engine starts.

#include "common/debug.h"
#include "common/file.h"
#include "common/str.h"
#include "engines/sword1/sword1.h"
#include "gui/message.h"

#include <stdio.h>

namespace Sword1 {

namespace {

// The values are bit numbers in an entry's flags: kind n belongs to the bit 1 << n. KIND_SLOTS
// covers the eight bits of the flags byte, so arrays indexed by kind need that size.
enum { KIND_CD1 = 0, KIND_CD2 = 1, KIND_DEMO = 2, KIND_ESSENTIAL = 3, KIND_SPEECH1 = 4, KIND_SPEECH2 = 5, KIND_SLOTS = 8 };

// A file may belong to several kinds at once, and its absence then counts against each of them.
// The speech files appear in three formats, of which one per disc is enough.
const DataFileEntry _pcDataFiles[] = {
	{ "paris2.clu", FILE_CD1 },
	{ "ireland.clu", FILE_CD2 },
	{ "paris3.clu", FILE_CD1 },
	{ "paris4.clu", FILE_CD1 },
	{ "scotland.clu", FILE_CD2 },
	{ "spain.clu", FILE_CD2 },
	{ "syria.clu", FILE_CD2 },
	{ "train.clu", FILE_CD2 },
	{ "compacts.clu", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "general.clu", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "maps.clu", FILE_CD1 | FILE_DEMO },
	{ "paris1.clu", FILE_CD1 | FILE_DEMO },
	{ "scripts.clu", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "swordres.rif", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "text.clu", FILE_CD1 | FILE_DEMO },
	{ "cows.mad", FILE_DEMO },
	{ "speech1.clu", FILE_SPEECH1 },
	{ "speech2.clu", FILE_SPEECH2 },
	{ "speech1.cl3", FILE_SPEECH1 },
	{ "speech2.cl3", FILE_SPEECH2 },
	{ "speech1.clv", FILE_SPEECH1 },
	{ "speech2.clv", FILE_SPEECH2 },
};

const DataFileEntry _macDataFiles[] = {
	{ "paris2.clm", FILE_CD1 },
	{ "ireland.clm", FILE_CD2 },
	{ "paris3.clm", FILE_CD1 },
	{ "paris4.clm", FILE_CD1 },
	{ "scotland.clm", FILE_CD2 },
	{ "spain.clm", FILE_CD2 },
	{ "syria.clm", FILE_CD2 },
	{ "train.clm", FILE_CD2 },
	{ "compacts.clm", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "general.clm", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "maps.clm", FILE_CD1 | FILE_DEMO },
	{ "paris1.clm", FILE_CD1 | FILE_DEMO },
	{ "scripts.clm", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "swordres.rif", FILE_CD1 | FILE_DEMO | FILE_ESSENTIAL },
	{ "text.clm", FILE_CD1 | FILE_DEMO },
	{ "speech1.clu", FILE_SPEECH1 },
	{ "speech2.clu", FILE_SPEECH2 },
	{ "speech1.cl3", FILE_SPEECH1 },
	{ "speech2.cl3", FILE_SPEECH2 },
	{ "speech1.clv", FILE_SPEECH1 },
	{ "speech2.clv", FILE_SPEECH2 },
};

// Sizes the fileExists array for either platform, so the PC list must not become shorter than the
// Mac list: at present they have 22 and 21 entries.
const int kMaxDataFiles = sizeof(_pcDataFiles) / sizeof(_pcDataFiles[0]);

int cdOf(const DataFileEntry &entry) {
	return (entry.flags & FILE_CD2) ? 2 : 1;
}

} // End of anonymous namespace

// Returns the list for the platform in _state.isMac and its length. Indices into fileExists are
// valid only for the same list, so that setting must not change during the check.
const DataFileEntry *SwordEngine::dataFiles(int &count) const {
	if (_state.isMac) {
		count = sizeof(_macDataFiles) / sizeof(_macDataFiles[0]);
		return _macDataFiles;
	}
	count = kMaxDataFiles;
	return _pcDataFiles;
}

// Sets a mark for each bit in flags and leaves other marks alone, so calls for several files add
// up.
void SwordEngine::markFileKinds(uint8 flags, bool *kinds) {
	for (int n = 0; n < KIND_SLOTS; n++)
		if (flags & (1 << n))
			kinds[n] = true;
}

// Looks for each listed file, sorts out which absences matter for this edition, and reports the
// most serious one. It may not return if files essential to the game are missing.
void SwordEngine::verifyDataFiles() {
	bool foundTypes[KIND_SLOTS] = { false };
	bool missingTypes[KIND_SLOTS] = { false };
	bool fileExists[kMaxDataFiles] = { false };
	bool isFullVersion = false, cd2FilesFound = false;
	_state.fromCd = false;

	int count;
	const DataFileEntry *files = dataFiles(count);
	for (int i = 0; i < count; i++) {
		if (Common::File::exists(files[i].name)) {
			fileExists[i] = true;
			markFileKinds(files[i].flags, foundTypes);
			// One file that the demo does not have is enough to treat the data as the full game.
			if (!(files[i].flags & FILE_DEMO))
				isFullVersion = true;
			if (files[i].flags & FILE_CD2)
				cd2FilesFound = true;
		} else {
			markFileKinds(files[i].flags, missingTypes);
		}
	}

	const bool startedAsDemo = (_variantFlags & GF_DEMO) != 0;
	// A mismatch only gives a warning. The file rules below follow what was found on disk, while
	// _state.isDemo follows how the game was started.
	if (isFullVersion != !startedAsDemo)
		warning("Your Broken Sword 1 version looks like a %s version but you are starting it as a %s version",
		        isFullVersion ? "full" : "demo", startedAsDemo ? "demo" : "full");

	// Any one format found satisfies the disc's speech: with speech1.clu present, the absent
	// speech1.cl3 and speech1.clv no longer count.
	if (foundTypes[KIND_SPEECH1])
		missingTypes[KIND_SPEECH1] = false;
	if (foundTypes[KIND_SPEECH2])
		missingTypes[KIND_SPEECH2] = false;
	// The full game does not need files that only the demo has, such as cows.mad. The demo in turn
	// is not asked for CD or speech files.
	if (isFullVersion) {
		missingTypes[KIND_DEMO] = false;
	} else {
		missingTypes[KIND_CD1] = missingTypes[KIND_CD2] = false;
		missingTypes[KIND_SPEECH1] = missingTypes[KIND_SPEECH2] = false;
	}

	bool somethingMissing = false;
	for (int n = 0; n < KIND_SLOTS; n++)
		somethingMissing |= missingTypes[n];
	if (somethingMissing) {
		for (int i = 0; i < count; i++) {
			if (fileExists[i])
				continue;
			// From here on fileExists means "need not be reported": an absent file is set to true
			// if none of its kinds is still missing. This must follow the corrections above, or
			// unneeded speech formats would be listed.
			bool stillMissing = false;
			for (int n = 0; n < KIND_SLOTS; n++)
				if ((files[i].flags & (1 << n)) && missingTypes[n])
					stillMissing = true;
			fileExists[i] = !stillMissing;
		}
		// Only the first rule that applies is reported, from the gravest down. The list in the
		// dialog still names each file that remains missing, not just those of the kind that
		// triggered it.
		if (missingTypes[KIND_ESSENTIAL]) {
			reportMissingFiles(KIND_ESSENTIAL, fileExists);
		} else if (missingTypes[KIND_CD1]) {
			reportMissingFiles(KIND_CD1, fileExists);
		} else if (!cd2FilesFound && isFullVersion) {
			// A demo never has CD-2 data; its own missing files are the last
			// rule's, so it is not sent to the CDs for them.
			warning("CD2 data files not found. I hope you know what you're doing and that\n"
			        "you have set up the extrapath and additional data correctly.\n"
			        "If you didn't, you should better read the Zivezez readme file");
			// Set only when the essential and first-disc files are complete and no file of the
			// second disc was found.
			_state.fromCd = true;
		} else if (missingTypes[KIND_CD2]) {
			reportMissingFiles(KIND_CD1, fileExists);
		} else if (missingTypes[KIND_SPEECH1] && missingTypes[KIND_SPEECH2]) {
			warning("Unable to find the speech files. The game will work, but you won't hear any voice output.\n"
			        "Please copy the SPEECH.CLU files from both CDs and rename them to SPEECH1.CLU and SPEECH2.CLU,\n"
			        "corresponding to the CD number.\n"
			        "Please read the Zivezez Readme file for more information");
		} else if (missingTypes[KIND_SPEECH1] || missingTypes[KIND_SPEECH2]) {
			warning("Unable to find the speech file from CD %d.\n"
			        "You won't hear any voice output in that part of the game.\n"
			        "Please read the Zivezez Readme file for more information",
			        missingTypes[KIND_SPEECH1] ? 1 : 2);
		} else if (missingTypes[KIND_DEMO]) {
			// A demo cannot run without its own files, so they are reported as essential, which
			// ends the program.
			reportMissingFiles(KIND_ESSENTIAL, fileExists);
		}
	}
	_state.isDemo = startedAsDemo;
}

// Shows the missing files in a dialog and in the log. fileExists must already be adjusted by
// verifyDataFiles. The kind decides only between the fatal and the milder wording, and whether the
// program stops.
void SwordEngine::reportMissingFiles(int kind, const bool *fileExists) {
	int count;
	const DataFileEntry *files = dataFiles(count);
	int missing = 0, lastMissing = -1;
	for (int i = 0; i < count; i++)
		if (!fileExists[i]) {
			missing++;
			lastMissing = i;
		}
	warning("%d files missing", missing);

	const bool essential = kind == KIND_ESSENTIAL;
	char buf[1024];
	Common::String text;
	// A single file is named in the sentence itself, through the index kept in lastMissing. For
	// more files the text gets a line for each.
	if (missing == 1) {
		// Both wordings take the file name and then the disc number, so either can be chosen with
		// the same arguments. The plural wordings below likewise share the count.
		snprintf(buf, sizeof(buf),
		         essential ? "The file \"%s\" is missing and the game doesn't work without it.\n"
		                     "Please copy it from CD %d and try starting the game again.\n"
		                     "The Readme file also contains further information."
		                   : "The file \"%s\" is missing.\n"
		                     "Even though the game may initially seem to\n"
		                     "work fine, it will crash when it needs the\n"
		                     "data from this file and you will be thrown back to your last savegame.\n"
		                     "Please copy the file from CD %d and start the game again.",
		         files[lastMissing].name, cdOf(files[lastMissing]));
		text = buf;
		warning("%s", text.c_str());
	} else {
		snprintf(buf, sizeof(buf),
		         essential ? "%d important files are missing, the game can't start without them.\n"
		                     "Please copy these files from their corresponding CDs:\n"
		                   : "%d files are missing.\n"
		                     "Even though the game may initially seem to\n"
		                     "work fine, it will crash when it needs the\n"
		                     "data from these files and you will be thrown back to your last savegame.\n"
		                     "Please copy these files from their corresponding CDs:\n",
		         missing);
		text = buf;
		warning("%s", text.c_str());
		for (int i = 0; i < count; i++) {
			if (fileExists[i])
				continue;
			warning("\"%s\" (CD %d)", files[i].name, cdOf(files[i]));
			snprintf(buf, sizeof(buf), "\"%s\" (CD %d)\n", files[i].name, cdOf(files[i]));
			// The dialog text grows in a String because the list can exceed buf, which only ever
			// holds one piece.
			text += buf;
		}
	}
	GUI::MessageDialog dialog(text, "OK");
	dialog.runModal();
	// The player sees the dialog before error() ends the program. The text is passed as an
	// argument, so a percent sign in it is not read as a format.
	if (essential)
		error("%s", text.c_str());
}

} // End of namespace Sword1
