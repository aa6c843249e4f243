/*
 * Plays named stretches of CD audio. readLIC loads a list of names with their start and end
 * sectors; startTrack looks a name up there, hands the stretch to the audio CD manager and notes
 * the clock, from which getTrackPos later computes the position without asking the drive.
 * startTotTrack and startSceneMusic turn the current script's name into a track name through two
 * fixed tables. While no list is loaded, starting a track does nothing.
 */
#include "engines/gob/cdrom.h"

#include "common/debug.h"
#include "common/str.h"
#include "common/util.h"
#include "engines/gob/dataio.h"
#include "engines/gob/game.h"
#include "engines/gob/global.h"
#include "engines/gob/gob.h"
#include "engines/gob/util.h"
#include "sound/audiocd.h"

#include <string.h>

namespace Gob {

namespace {

enum {
	kLicVersion = 3,
	kLicBlocksOffset = 50,
	// Both are little-endian sector numbers inside a list entry; the end sector is itself played.
	kTrackStartOffset = 12,
	kTrackEndOffset = 16,
	kLanguages = 5,
	kEnglishColumn = 2
};

// Gobliiins CD: the speech of a script in each language (French, German,
// English, Spanish, Italian).
const struct {
	const char *tot;
	const char *tracks[kLanguages];
} kSpeechTracks[] = {
	{ "avt005.tot", { "fra1", "all1", "ang1", "esp1", "ita1" } },
	{ "avt006.tot", { "fra2", "all2", "ang2", "esp2", "ita2" } },
	{ "avt012.tot", { "fra3", "all3", "ang3", "esp3", "ita3" } },
	{ "avt016.tot", { "fra4", "all4", "ang4", "esp4", "ita4" } },
	{ "avt019.tot", { "fra5", "all5", "ang5", "esp5", "ita5" } },
	{ "avt022.tot", { "fra6", "all6", "ang6", "esp6", "ita6" } }
};

// Gobliiins CD: the music of each scene.
const struct {
	const char *tot;
	const char *track;
} kSceneMusic[] = {
	{ "avt00.tot", "mine" }, { "avt001.tot", "nuit" }, { "avt002.tot", "campagne" },
	{ "avt003.tot", "extsor1" }, { "avt004.tot", "interieure" }, { "avt005.tot", "zombie" },
	{ "avt006.tot", "zombie" }, { "avt007.tot", "campagne" }, { "avt008.tot", "campagne" },
	{ "avt009.tot", "extsor1" }, { "avt010.tot", "extsor1" }, { "avt011.tot", "interieure" },
	{ "avt012.tot", "zombie" }, { "avt014.tot", "nuit" }, { "avt015.tot", "interieure" },
	{ "avt016.tot", "statue" }, { "avt017.tot", "zombie" }, { "avt018.tot", "statue" },
	{ "avt019.tot", "mine" }, { "avt020.tot", "statue" }, { "avt021.tot", "mine" }, { "avt022.tot", "zombie" }
};

uint32 readLE32(const byte *p) {
	// The top byte is cast first, since shifting a value of 128 or more by 24 would overflow a
	// signed int.
	return p[0] | (p[1] << 8) | (p[2] << 16) | ((uint32)p[3] << 24);
}

bool sameName(const char *a, const char *b) {
	return Common::String(a).equalsIgnoreCase(b);
}

} // End of anonymous namespace

CDROM::CDROM(GobEngine *vm)
	: _numTracks(0), _vm(vm), _cdPlaying(false), _LICbuffer(0), _startTime(0), _trackStop(0) {
	_curTrack[0] = 0;
}

CDROM::~CDROM() {
	freeTrackList();
}

void CDROM::resetDisc(bool substitution, const char *) {
	if (!substitution)
		error("CDROM track substitution is not supported");
	_cdPlaying = false;
	freeTrackList();
}

void CDROM::freeTrackList() {
	delete[] _LICbuffer;
	_LICbuffer = 0;
	_numTracks = 0;
}

void CDROM::readLIC(const char *fname) {
	// The old list goes first, so a file that fails to open or has another version leaves none
	// behind.
	freeTrackList();
	_curTrack[0] = 0;
	DataIO &io = *_vm->_dataIO;
	const int16 handle = io.openData(fname);
	if (handle < 0)
		return;
	const uint16 version = io.readDataUint16(handle);
	const uint16 blocks = io.readDataUint16(handle);
	const uint16 tracks = io.readDataUint16(handle);
	if (version != kLicVersion) {
		// The game plays on without its CD music.
		warning("%s: Unknown version %d", fname, version);
		io.closeData(handle);
		return;
	}
	io.seekData(handle, kLicBlocksOffset, SEEK_SET);
	// Each block is a 16-bit length followed by that many bytes, skipped here to reach the track
	// entries; a zero length ends the blocks early.
	for (uint16 i = 0; i < blocks; i++) {
		const uint16 length = io.readDataUint16(handle);
		if (!length)
			break;
		io.seekData(handle, length, SEEK_CUR);
	}
	const uint32 size = (uint32)tracks * kEntrySize;
	// At least one byte is allocated, so a list of zero tracks still counts as loaded and a lookup
	// in it warns instead of returning silently.
	byte *entries = new byte[size > 0 ? size : 1]();
	uint32 read = 0;
	while (read < size) {
		// The count is passed as 16 bits while the list can be larger, hence the pieces of at most
		// 16384 bytes.
		const int32 n = io.readData(handle, entries + read, (uint16)MIN<uint32>(size - read, 16384));
		if (n <= 0)
			break;
		read += (uint32)n;
	}
	io.closeData(handle);
	// A list cut short keeps the entries that are there.
	if (read < size)
		warning("%s: %u tracks listed, %u there", fname, tracks, read / kEntrySize);
	_LICbuffer = entries;
	// The division drops an entry that was only partly read.
	_numTracks = (uint16)(read / kEntrySize);
}

void CDROM::startTrack(const char *trackName) {
	if (!_LICbuffer)
		return;
	debugChannel(1, kDebugMusic, "CDROM::startTrack(%s)", trackName);
	const byte *found = 0;
	for (uint16 i = 0; i < _numTracks && !found; i++) {
		const byte *entry = _LICbuffer + i * kEntrySize;
		// A name that fills its whole field has no terminator, so it is copied and ended here
		// before comparing.
		char name[kNameSize + 1];
		memcpy(name, entry, kNameSize);
		name[kNameSize] = 0;
		if (sameName(name, trackName))
			found = entry;
	}
	// An unknown name leaves the current track playing and _curTrack unchanged.
	if (!found) {
		warning("Track \"%s\" not found", trackName);
		return;
	}
	snprintf(_curTrack, sizeof(_curTrack), "%s", trackName);
	stopPlaying();
	const uint32 start = readLE32(found + kTrackStartOffset);
	const uint32 end = readLE32(found + kTrackEndOffset);
	play(start, end);
	_startTime = _vm->_util->getTime();
	// At 75 sectors a second, one lasts 40/3 ms. The 6040 adds the inclusive last sector (40) and
	// two seconds of margin (6000): sectors 0 to 749 give (29960 + 6040) / 3 = 12000 ms, for 10
	// seconds of sound.
	_trackStop = _startTime + (uint32)(((int64)(int32)(end - start) * 40 + 6040) / 3);
}

void CDROM::play(uint32 from, uint32 to) {
	debugChannel(1, kDebugMusic, "CDROM::play(%d, %d)", from, to);
	Audio::AudioCDManager::instance().play(1, 1, (int)from, (int)(to - from + 1));
	_cdPlaying = true;
}

void CDROM::stop() {
	debugChannel(1, kDebugMusic, "CDROM::stop()");
	// Stopped whether or not a range of ours is known to play: a reset
	// list forgets the range, not the disc that still turns.
	Audio::AudioCDManager::instance().stop();
	_cdPlaying = false;
}

void CDROM::stopPlaying() {
	stop();
}

// Gives the sectors elapsed since the start, 75 after 1000 ms, or -1 once stopped or past
// _trackStop. During the margin it runs beyond the track's real length.
int32 CDROM::getTrackPos() const {
	const uint32 now = _vm->_util->getTime();
	if (!_cdPlaying || now >= _trackStop)
		return -1;
	return (int32)((now - _startTime) * 3 / 40);
}

void CDROM::startTotTrack() {
	const char *tot = _vm->_game->_totName;
	int16 language = _vm->_global->_language;
	if (language < 0 || language >= kLanguages)
		language = kEnglishColumn;
	for (size_t i = 0; i < ARRAYSIZE(kSpeechTracks); i++)
		if (sameName(tot, kSpeechTracks[i].tot)) {
			startTrack(kSpeechTracks[i].tracks[language]);
			return;
		}
}

// Returns null for a script without an entry, such as avt013.tot; startSceneMusic then leaves
// whatever is playing alone.
const char *CDROM::sceneMusicTrack(const char *totName) {
	for (size_t i = 0; i < ARRAYSIZE(kSceneMusic); i++)
		if (sameName(totName, kSceneMusic[i].tot))
			return kSceneMusic[i].track;
	return 0;
}

void CDROM::startSceneMusic() {
	if (const char *track = sceneMusicTrack(_vm->_game->_totName))
		startTrack(track);
}

} // End of namespace Gob
