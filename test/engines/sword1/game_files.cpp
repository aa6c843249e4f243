/*
 * Fills a directory with a game that the engine's tests can start, and supplies the one system
 * they run on. writeGameFiles() completes a copy of the test's cluster set with whatever the start
 * of a game needs, writes the description and the cluster files from it, and then gives each
 * remaining file name of the release a small placeholder. Resources the test has set are kept, and
 * names in leaveOut are skipped at each writing step.
 */
#include "test/engines/sword1/game_files.h"

#include "test/engines/sword1/room_writer.h"
#include "test/engines/sword1/sound_writer.h"
#include "engines/sword1/sound.h"
#include "sound/mixer.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

#include <algorithm>
#include <cctype>

namespace Sword1Fixture {

namespace {

// The character goes through unsigned char because tolower() is undefined for negative values,
// which a plain char can hold.
std::string lower(std::string s) {
	std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return (char)std::tolower(c); });
	return s;
}

} // End of anonymous namespace

Bytes startRoomCompacts(bool bigEndian) {
	// A floor: scale (0 x y + 65536) / 256 = 256, full size.
	CompactWords floor;
	floor.set(0, 1).set(24, 1).set(96, 65536);
	return compactSectionBytes({ floor.words }, bigEndian);
}

std::vector<std::string> releaseFiles(Release release) {
	const char *const demoClusters[] = { "compacts", "general", "maps", "paris1", "scripts", "text" };
	const char *const fullOnly[] = { "paris2", "ireland", "paris3", "paris4", "scotland", "spain", "syria", "train" };
	const bool mac = release == kMacFull || release == kMacDemo;
	const bool full = release == kPcFull || release == kMacFull;
	const std::string ext = mac ? ".clm" : ".clu";
	std::vector<std::string> files = { "swordres.rif" };
	for (const char *c : demoClusters)
		files.push_back(c + ext);
	if (full)
		for (const char *c : fullOnly)
			files.push_back(c + ext);
	if (release == kPcDemo)
		files.push_back("cows.mad");
	return files;
}

void writeGameFiles(const TempDir &dir, const GameFiles &files) {
	ClusterSet set = files.clusters;
	const bool mac = files.release == kMacFull || files.release == kMacDemo;
	// The release decides the byte order, whatever the test's set says, and it must be settled
	// before the helpers below build resources in that order.
	set.bigEndian = mac;
	if (files.residentSections)
		addResidentSections(set);
	if (files.startRoom) {
		const Room room = room1(set.bigEndian);
		if (!set.has(room.row.layerIds[0]))
			addRoom(set, room);
		if (!set.has(0x02030000))
			set.resource(0x02030000) = startRoomCompacts(set.bigEndian);
	}
	// Room 1's ambience plays its effects at random moments: a game that
	// has the room has their samples too, or a test would stop on the one
	// frame that chance picks.
	if (set.has(room1(set.bigEndian).row.layerIds[0])) {
		// The list may be null, and it ends at a zero or after TOTAL_FX_PER_ROOM entries,
		// whichever comes first.
		const uint16 *effects = Sword1::Sound::roomFx(1);
		for (int i = 0; effects && i < Sword1::TOTAL_FX_PER_ROOM && effects[i]; i++) {
			const uint32 sample = Sword1::Sound::fxEntry(effects[i]).sampleId;
			if (sample && !set.has(sample))
				set.resource(sample) = waveBytes(Bytes(64, 128), 8, 1);
		}
	}
	// Names are kept in lower case to match releaseFiles(), as the cluster files' own names have
	// an upper-case extension. Entries of leaveOut must therefore be in lower case too.
	std::set<std::string> written;
	if (!files.leaveOut.count("swordres.rif")) {
		dir.writeFile((files.clusterFolder.empty() ? "" : files.clusterFolder + "/") + "swordres.rif", descriptionBytes(set));
		written.insert("swordres.rif");
	}
	const std::string prefix = files.clusterFolder.empty() ? "" : files.clusterFolder + "/";
	for (const auto &f : clusterFiles(set)) {
		if (files.leaveOut.count(lower(f.first)))
			continue;
		dir.writeFile(prefix + f.first, f.second);
		written.insert(lower(f.first));
	}
	std::vector<std::string> all = releaseFiles(files.release);
	all.insert(all.end(), files.extra.begin(), files.extra.end());
	for (const std::string &name : all) {
		if (written.count(name) || files.leaveOut.count(name))
			continue;
		dir.writeFile(prefix + name, std::vector<byte>(4, 0));
		written.insert(name);
	}
}

// Made on first use and never deleted, so anything a test sets on it, such as a delay hook, stays
// for the next test.
TestSystem &sword1System() {
	static TestSystem *system = nullptr;
	if (!system) {
		system = new TestSystem(640, 480);
		system->setMixer(new Audio::Mixer());
	}
	return *system;
}

} // End of namespace Sword1Fixture
