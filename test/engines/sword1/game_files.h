#ifndef TEST_ENGINES_SWORD1_GAME_FILES_H
#define TEST_ENGINES_SWORD1_GAME_FILES_H

// A Broken Sword 1 game directory for the engine's tests: the cluster set
// of cluster_writer.h as "swordres.rif" and its cluster files, and every
// other data file of the release as a small stand-in:
//
//   Sword1Fixture::GameFiles files;            // the PC full game
//   files.release = Sword1Fixture::kMacFull;
//   files.leaveOut = { "ireland.clm" };
//   files.extra = { "speech1.clu" };
//   Sword1Fixture::writeGameFiles(dir, files);

#include "test/engines/sword1/cluster_writer.h"

class TestSystem;

#include <set>
#include <string>
#include <vector>

namespace Sword1Fixture {

enum Release { kPcFull, kPcDemo, kMacFull, kMacDemo };

struct GameFiles {
	Release release = kPcFull;
	ClusterSet clusters;
	// Data files not written.
	std::set<std::string> leaveOut;
	// Written besides the release's files (speech clusters, ...).
	std::vector<std::string> extra;
	// The folder that takes the cluster files ("" for the game directory).
	std::string clusterFolder;
	// The sections every game has live from its start (addResidentSections),
	// in the release's byte order.
	bool residentSections = true;
	// Room 1 (where a new game starts) with its section: the picture and
	// layers of room1(), a floor as object 0x010000. Left as the test's own
	// where the test gave those resources.
	bool startRoom = true;
};

// The section 1 compacts of the start room: its floor, scale 1.
Bytes startRoomCompacts(bool bigEndian);

// The data files of a release, speech excluded.
std::vector<std::string> releaseFiles(Release release);

void writeGameFiles(const TempDir &dir, const GameFiles &files);

// The one headless 640x480 system (with a mixer) of the engine's tests.
TestSystem &sword1System();

} // End of namespace Sword1Fixture

#endif
