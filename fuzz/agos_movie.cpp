// The Feeble Files' movie player over arbitrary bytes: the front byte picks
// the release (Windows, where bit 40 makes a background movie, or the
// French Macintosh, whose movies take their sound from "audio.wav"), then
// comes a movie name as the scripts give it (up to a 0 byte) and the rest
// is the movie file of that name, with a fixed "audio.wav" beside it. The
// player loads and plays the movie, or steps the background movie through
// its frames. A fatal error is a right answer (a name that is no plain file
// name, a movie that cannot be found); a crash, a sanitizer report, an
// unbounded allocation or a hang is not, so the inputs run in a child, one
// after another, each on an engine of its own.
//
// The seeds in fuzz/corpus/agos_movie/ are the builder's movies;
//   AGOS_SEEDS=<dir> fuzz_agos_movie -runs=0
// writes them again.

#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

#include "common/codes.h"
#include "engines/agos/agos.h"
#include "engines/agos/movie.h"
#include "fuzz/agos_fuzz.h"
#include "fuzz/fork_kit.h"
#include "test/engines/agos/game_fixture.h"
#include "test/engines/agos/release_fixture.h"
#include "test/support/byte_writer.h"
#include "test/support/dxa_writer.h"
#include "test/support/engine_env.h"
#include "test/support/temp_dir.h"
#include "test/support/wav_writer.h"

namespace {

using namespace AGOSFixture;

enum { kWindows, kWindowsBackground, kMacintoshFrench, kReleaseCount };
const size_t kMaxName = 64;
// Frames a movie plays: enough for the dropped and forced frames of a
// movie of ten frames a second or fewer; each costs a copy of the screen.
const int kFramePolls = 100;

AGOS::AGOSGameDescription releaseOf(int which) {
	AGOS::AGOSGameDescription row =
		*releaseRow(AGOS::kGameIdFeeble, which == kMacintoshFrench ? Common::kPlatformMacintosh : Common::kPlatformWindows);
	if (which == kMacintoshFrench)
		row.desc.language = Common::FR_FRA;
	// The zones (none are read) from files of their own.
	row.features = (row.features | AGOS::kFeatureOldBundle) & ~(uint32)AGOS::kFeatureZlibCompressed;
	return row;
}

std::vector<uint8_t> tone() {
	std::vector<int16> samples(1100);
	for (size_t i = 0; i < samples.size(); i++)
		samples[i] = (i / 8) % 2 ? 9000 : -9000;
	return TestSupport::wavFile(samples, 11025);
}

// Two entries: sequence 0 and 1 ("Airlock"), each the tone.
std::vector<uint8_t> audioFile() {
	const std::vector<uint8_t> wav = tone();
	ByteWriter w;
	w.le32(16).le32((uint32)wav.size()).le32(16 + (uint32)wav.size()).le32((uint32)wav.size());
	w.raw(wav).raw(wav);
	return w.bytes();
}

std::vector<uint8_t> seedMovie(bool sound) {
	DxaMovie m(16, 8, 0, 10, 2);
	if (sound)
		m.wave(tone());
	else
		m.soundTag("NULL");
	m.palette(3).rawFrame(2, dxaDeflate(std::vector<byte>(128, 1)), true);
	m.frame(2, std::vector<byte>(128, 2));
	return m.bytes();
}

std::vector<uint8_t> seed(int release, const char *name, bool sound) {
	std::vector<uint8_t> s(1, (uint8_t)release);
	s.insert(s.end(), name, name + strlen(name) + 1);
	const std::vector<uint8_t> movie = seedMovie(sound);
	s.insert(s.end(), movie.begin(), movie.end());
	return s;
}

// The file the player opens for a name: its base and ".dxa", when the
// name is one the harness may write.
std::string fileFor(const std::string &name) {
	if (name.size() <= 4 || name.size() > kMaxName || name.find_first_of("/\\:") != std::string::npos ||
		name.find("..") != std::string::npos)
		return std::string();
	return name.substr(0, name.size() - 4) + ".dxa";
}

struct Rig {
	TempGameDir dir{ "agos-movie-fuzz" };
};

Rig &rig() {
	static Rig *r = nullptr;
	if (!r) {
		r = new Rig();
		// Once for the run: the engines read the configuration and never
		// change it, and the game's folder stays the one searched.
		resetEngineEnvironment(r->dir.path());
		AGOSFuzz::writeSeedsOnRequest({ seed(kWindows, "scene.smk", true), seed(kWindowsBackground, "screen.smk", false),
			seed(kMacintoshFrench, "Airlock.smk", true), seed(kWindows, "longflight.smk", false) });
	}
	return *r;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	Rig &r = rig();
	FuzzInput input(data, size);
	const int release = input.frontByte() % kReleaseCount;
	std::string name;
	for (size_t i = 0; i < kMaxName + 1 && input.remaining_bytes() > 0; i++) {
		const uint8_t c = input.frontByte();
		if (c == 0)
			break;
		name += (char)c;
	}
	const std::vector<byte> movie = input.rest();
	const std::string file = fileFor(name);
	return ForkFuzz::runInReusedChild(1, [&] {
		// The folder holds the sound file and this input's movie only: the
		// movies of earlier inputs, under names of their own, go.
		static const std::vector<uint8_t> audio = audioFile();
		r.dir.clearOnRewrite();
		r.dir.writeFile("audio.wav", audio);
		if (!file.empty())
			r.dir.writeFile(file, movie);
		r.dir.removeNotRewritten();
		AGOSFuzz::PatientPlayer &system = AGOSFuzz::patientPlayer();
		// The player polls once a frame: a movie's first frames show what
		// a long one would, and frames of the whole screen cost a copy each.
		system.startOver(kFramePolls);
		system.setQuitHook(ForkFuzz::publishCounters);
		const AGOS::AGOSGameDescription row = releaseOf(release);
		std::unique_ptr<AGOS::AGOSEngine> e = makeEngine(&system, &row);
		if (release == kWindowsBackground)
			e->changeBitFlag(40, 1);
		AGOS::MoviePlayer *player = e->moviePlayer();
		player->load(name.c_str());
		player->play();
		for (int t = 0; t < 40 && player->backgroundMovie(); t++)
			player->nextFrame();
	}, data, size);
}
