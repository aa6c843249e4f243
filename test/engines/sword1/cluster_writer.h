#ifndef TEST_ENGINES_SWORD1_CLUSTER_WRITER_H
#define TEST_ENGINES_SWORD1_CLUSTER_WRITER_H

// Writers of the cluster description "swordres.rif" and its cluster files,
// a struct in and bytes out:
//
//   Sword1Fixture::ClusterSet set;              // PC data; bigEndian for Mac
//   set.resource(0x01030000) = scriptBytes;     // cluster 1, group 3, number 0
//   set.absentCluster(2);                       // a cluster with no data
//   Sword1Fixture::writeClusters(gameDir, set); // "swordres.rif" + "<name>.CLU"
//
// Resource helpers build the resources' own layouts in the set's byte order.

#include "common/types.h"

#include <map>
#include <string>
#include <vector>

class TempDir;

namespace Sword1Fixture {

typedef std::vector<byte> Bytes;

struct Resource {
	bool present = false;
	Bytes data;
};

struct Group {
	bool present = false;
	std::vector<Resource> resources;
};

struct Cluster {
	bool present = false;
	std::string name;
	std::vector<Group> groups;
};

struct ClusterSet {
	bool bigEndian = false;
	std::vector<Cluster> clusters;

	// The resource of an id (cluster from 1); clusters, groups and earlier
	// resources are made present on the way, clusters named as the game's.
	Bytes &resource(uint32 id);
	// Makes a group with count resources, none present (to give a group its
	// size without data).
	void group(uint32 cluster, uint32 group, uint32 count);
};

// The game's name of cluster n (from 1): "scripts", "compacts", "text", ...
std::string clusterName(uint32 cluster);

// The description file.
Bytes descriptionBytes(const ClusterSet &set);
// Each present cluster's file: its name with ".CLU" (".CLM" for big-endian
// sets) to its bytes, resources in id order.
std::map<std::string, Bytes> clusterFiles(const ClusterSet &set);
// Writes both into the directory (clusters into sub, when given).
void writeClusters(const TempDir &dir, const ClusterSet &set, const std::string &sub = "");

// The 20-byte resource header: type, version, and the header's last value
// (a script module's script count) in the given order.
Bytes resourceHeader(const char *type, uint32 lastValue, bool bigEndian);

struct Frame {
	int width = 0, height = 0, offsetX = 0, offsetY = 0;
	const char *compression = "NONE";
	Bytes pixels;  // already in the frame's compression
};

// A frame-set resource: header, frame count, offsets, frames.
Bytes frameSetBytes(const std::vector<Frame> &frames, bool bigEndian);

// A resource made of 32-bit words after the header (compacts, scripts).
Bytes wordResource(const char *type, const std::vector<uint32> &words, uint32 lastValue, bool bigEndian);

} // End of namespace Sword1Fixture

#endif
