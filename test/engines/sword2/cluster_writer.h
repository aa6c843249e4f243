#ifndef TEST_ENGINES_SWORD2_CLUSTER_WRITER_H
#define TEST_ENGINES_SWORD2_CLUSTER_WRITER_H

// Writers of the index files "resource.inf", "resource.tab", "cd.inf" and
// of the cluster files they name, a struct in and bytes out:
//
//   Sword2Fixture::GameData game;                  // one cluster, "general.clu"
//   game.resource(1) = globalsResource(1300);      // resource 1 in cluster 0
//   game.resource(8, 1) = objectResource(player);  // resource 8 in cluster 1
//   Sword2Fixture::writeGame(dir, game);
//
// A resource number without data is a hole (cluster 0xffff in the table).

#include "common/types.h"

#include <map>
#include <string>
#include <vector>

class TempDir;

namespace Sword2Fixture {

typedef std::vector<byte> Bytes;

struct Cluster {
	std::string name;
	// The byte of "cd.inf": 0x08 on the hard disk, 0x01 or 0x02 a CD.
	uint8 cdFlags = 0x08;
	bool writeFile = true;
};

struct Placed {
	uint32 cluster = 0;
	Bytes data;
};

struct GameData {
	std::vector<Cluster> clusters{ Cluster{ "general.clu" } };
	std::map<uint32, Placed> resources;
	// resource.tab holds at least this many records.
	uint32 minimumResources = 0;

	// The data of resource n, placed in the given cluster.
	Bytes &resource(uint32 n, uint32 cluster = 0);
};

Bytes resourceInfBytes(const GameData &game);
Bytes resourceTabBytes(const GameData &game);
Bytes cdInfBytes(const GameData &game);
// A cluster: the table's offset, the resources in number order, the table
// of {offset, length} per entry.
Bytes clusterBytes(const GameData &game, uint32 cluster);
// All of them, into the directory (its sub-folder, when given).
void writeGame(const TempDir &dir, const GameData &game, const std::string &sub = "");

// The 44-byte header that starts every resource.
Bytes resourceHeader(uint8 fileType, const char *name);
// A resource of its header and the data after it.
Bytes resourceOf(uint8 fileType, const char *name, const Bytes &data);
// Resource 1: count global variables, all 0 but the given ones.
Bytes globalsResource(uint32 count, const std::map<uint32, int32> &values = {});
// A text resource: the line count, the offsets from the resource's start,
// each line's 2-byte reference (its number) and its zero-ended text; lines
// not given are empty.
Bytes textResource(const std::map<uint32, std::string> &lines);
// A run list: the ids, then 0.
Bytes runListResource(const std::vector<uint32> &ids);

} // End of namespace Sword2Fixture

#endif
